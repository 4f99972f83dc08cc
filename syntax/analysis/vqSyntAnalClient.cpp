// The tokenizer, the lexer's rule passes and the client analyser's results.
#include <algorithm>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/analysis/vqSysUtils.h"

// Splits source text into tokens and turns block rules into tags, line breaks and nested ranges.
// NextToken drives the work: it settles which lexer rules at the position, has MatchToken make a
// token, records any state change, adds the token, then runs DetectTags or SelectBlock over the
// list so far. Those passes look at the newest token, so a token must be in the list before they
// run. SelectBlock hands ranges to AddRange and CloseRange, which share the list of open ranges
// and its count per rule. Token and range offsets are 0-based with an exclusive end, whereas the
// Pos given to the matching methods is 1-based. TChangeFixer translates offsets between the text
// before and after a series of edits.
ZEL_IMPLEMENT_CLASS(TSyntToken, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TSubLexerRange, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TTextRange, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TLineBreak, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TParserResults, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TClientSyntAnalyzer, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TChangeFixer, u"vqSyntAnal")

TSyntToken::TSyntToken(TRuleCollectionItem* ARule, Integer AStartPos, Integer AEndPos)
    : TRange(AStartPos, AEndPos), Rule(ARule) {
  // Rules that are not token rules, and a null rule, leave TokenType at its default.
  if (auto* t = dynamic_cast<TTokenRule*>(ARule)) TokenType = t->TokenType();
}

// Counts the enclosing ranges, so an outermost range has level 0.
Integer TTextRange::Level() const {
  Integer n = 0;
  for (TTextRange* p = Parent; p; p = p->Parent) ++n;
  return n;
}

// ---- Parser results --------------------------------------------------------------------

namespace {
// Walks the indexes of a rule array from I on: of the first 64 only those
// whose bit is set in Visit, then every index from 64 up; false when none is
// left. Visit is asked again at every step (it may change as rules go on).
inline bool NextVisited(uint64_t Visit, size_t Count, size_t& I) {
  if (I < 64) {
    // A shift by 64 is undefined in C++, hence the separate answer for 64 rules or more.
    const uint64_t present = Count >= 64 ? ~uint64_t(0) : (uint64_t(1) << Count) - 1;
    const uint64_t todo = Visit & present & (~uint64_t(0) << I);
    if (todo) {
      I = static_cast<size_t>(__builtin_ctzll(todo));
      return true;
    }
    // None of the first 64 is left, so the walk goes on at 64, where the mask has no say.
    I = 64;
  }
  return I < Count;
}

// A state change: StartPos holds the token index, EndPos the state from there on.
TRange* StateEntry(TObjectList& L, Integer I) { return static_cast<TRange*>(L.Items(I)); }
}  // namespace

TParserResults::TParserResults(TSyntAnalyzer* AOwner, IvqSyntClient* AClient, TGetSourceFunc AGetSource)
    : FOwner(AOwner), FClient(AClient), FGetSource(std::move(AGetSource)) {
  // Thrown before the object enters FClients: the destructor does not run after a failed
  // constructor, so an earlier entry would be left dangling.
  if (!FGetSource || !FGetSource()) throw EComponentError(u"Source procedure not passed from syntax server");
  if (FOwner) FOwner->FClients.push_back(this);
}

TParserResults::~TParserResults() {
  if (FOwner) {
    auto& l = FOwner->FClients;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
}

TSyntMemoStrings* TParserResults::Source() const { return FGetSource(); }

const String& TParserResults::SourceText() const { return FGetSource()->Text(); }

void TParserResults::TokenIndexError(Integer Index) {
  throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

String TParserResults::GetTokenText(Integer Index) {
  TSyntToken* t = GetToken(Index);
  // SubText takes a 1-based start and a length: a token from 4 to 7 is read as three characters
  // from position 5.
  return Source()->SubText(t->StartPos + 1, t->EndPos - t->StartPos);
}

void TParserResults::Finished() { FFinishedFlag = true; }

bool TParserResults::IsEnabled(TRuleCollectionItem* Rule, bool OnlyGlobal) { return StatesAllow(Rule, OnlyGlobal); }

void TParserResults::Clear() {
  FTokens.Clear();
  FSubLexerRanges.Clear();
  FStateChanges.Clear();
  FState = 0;
  FFinishedFlag = false;
}

Integer TParserResults::NextPos() {
  const Integer n = FTokens.Count();
  // The last token's exclusive 0-based end plus one is the 1-based position right behind it; an
  // empty list starts at 1.
  const Integer p = n == 0 ? 1 : FTokens.Items(n - 1)->EndPos + 1;
  // FLastAnalPos may lie further on, when characters behind the last token matched no rule. Taking
  // the larger value keeps them from being tried again.
  return std::max(p, FLastAnalPos);
}

// Must run before the new token is added, since the token count then equals the index that token
// will get. An entry is written only when the state differs from the last recorded one, or from 0
// when there is none.
void TParserResults::SaveState() {
  const Integer n = FStateChanges.Count();
  const Integer last = n == 0 ? 0 : StateEntry(FStateChanges, n - 1)->EndPos;
  if (FState != last) FStateChanges.Add(new TRange(FTokens.Count(), FState));
}

TSyntAnalyzer* TParserResults::LexerAtPos(Integer Pos) const {
  if (Pos < 0) return FOwner;
  TSyntAnalyzer* result = FOwner;
  for (Integer i = 0; i < SubLexerRangeCount(); ++i) {
    TSubLexerRange* r = SubLexerRanges(i);
    // Relies on the stretches being ordered by StartPos. Of several that cover Pos, the last one
    // wins, as each hit overwrites the result.
    if (r->StartPos > Pos) break;
    if (r->EndPos == -1 || r->EndPos > Pos) result = r->Rule->SyntAnalyzer();
  }
  return result;
}

// Besides finding the lexer in force at Pos, this closes an open stretch whose end condition
// matches there. It walks from the newest stretch back, so callers must ask again whenever Pos has
// moved or a stretch was opened.
TSyntAnalyzer* TParserResults::UpdateSubLexer(const String& Text, Integer Pos) {
  if (FSubLexerRanges.Count() == 0) return FOwner;
  const Integer o = Pos - 1;
  TSyntAnalyzer* cur = FOwner;
  for (Integer i = SubLexerRangeCount() - 1; i >= 0; --i) {
    TSubLexerRange* r = SubLexerRanges(i);
    if (r->StartPos > o) continue;
    if (r->EndPos == -1) {
      const Integer l = r->Rule->MatchEnd(Text, Pos);
      if (l <= 0) {
        cur = r->Rule->SyntAnalyzer();
        break;
      }
      // With Pos 11 and an end text of two characters, o is 10. If the bounds belong to the
      // stretch it ends at 12, and its own lexer still reads the end text; otherwise it ends at 10
      // and the end text falls outside. CondEndPos is 12 either way.
      if (r->Rule->GetIncludeBounds()) {
        r->EndPos = r->CondEndPos = o + l;
        cur = r->Rule->SyntAnalyzer();
      } else {
        r->EndPos = o;
        r->CondEndPos = o + l;
      }
      // Ranges opened inside the stretch must not stay open beyond it: those whose rule closes at
      // the end of the text are ended here, at the last token so far.
      CloseAtEnd(FTokens.PriorAt(r->StartPos));
      continue;
    }
    // The stretch's own lexer analyses all of it, its last character included.
    if (o < r->EndPos) {
      cur = r->Rule->SyntAnalyzer();
      break;
    }
  }
  return cur ? cur : FOwner;
}

// Returns true when R holds at Pos, whether it opens a stretch now or had one there already. In
// both cases the caller stops looking for other rules.
bool TParserResults::TrySubLexerRule(TSubAnalyzerRule* R, const String& Text, Integer Pos) {
  if (!IsEnabled(R, false) || !R->SyntAnalyzer()) return false;
  const Integer o = Pos - 1;
  Integer l = 0;
  // A rule that starts with the text needs no start condition at position 1; l then stays 0, so
  // the stretch begins at offset 0.
  bool started = R->GetFromTextBegin() && Pos == 1;
  if (!started) {
    l = R->MatchStart(Text, Pos);
    started = l > 0;
  }
  if (!started) return false;
  if (SubLexerRangeCount() > 0) {
    TSubLexerRange* last = SubLexerRanges(SubLexerRangeCount() - 1);
    // NextToken may ask twice at one position, so a stretch just opened here must not be opened
    // again. One that ended exactly here is not reopened by its own rule either, which matters
    // when start and end texts are alike.
    if (last->Rule == R && (last->EndPos == o || (last->EndPos == -1 && last->CondStartPos == o))) return true;
  }
  FState = R->ApplyStates(FState);
  auto* s = new TSubLexerRange();
  s->Rule = R;
  s->CondStartPos = o;
  // Without the bounds, the stretch begins behind the start text: at o 10 with a start of two
  // characters, StartPos is 12 while CondStartPos stays 10.
  s->StartPos = R->GetIncludeBounds() ? o : o + l;
  // An end of -1 marks the stretch as open until UpdateSubLexer finds its end condition.
  s->EndPos = s->CondEndPos = -1;
  FSubLexerRanges.Add(s);
  return true;
}

void TParserResults::CheckSubLexerStart(TSyntAnalyzer* Cur, const String& Text, Integer Pos) {
  // The lexer in force gets the first say; when it is not the owner, the owner's rules marked as
  // always enabled follow below. The first rule that holds ends the search.
  if (!Cur || (Cur == FOwner && Cur->SubAnalyzers()->Count() == 0)) return;
  for (Integer i = 0; i < Cur->SubAnalyzers()->Count(); ++i)
    if (TrySubLexerRule(Cur->SubAnalyzers()->Items(i), Text, Pos)) return;
  if (Cur != FOwner)
    for (Integer i = 0; i < FOwner->SubAnalyzers()->Count(); ++i) {
      TSubAnalyzerRule* r = FOwner->SubAnalyzers()->Items(i);
      if (r->AlwaysEnabled() && TrySubLexerRule(r, Text, Pos)) return;
    }
}

// Makes at most one token from Pos on and moves Pos behind it. Returns true once nothing but
// skipped space was left before the end of the text, in which case no token is added.
bool TParserResults::NextToken(const String& Text, Integer& Pos) {
  const Integer len = static_cast<Integer>(Text.size());
  TSyntAnalyzer* cur = UpdateSubLexer(Text, Pos);
  CheckSubLexerStart(cur, Text, Pos);
  const Integer before = Pos;
  if (cur->SkipSpaces()) {
    const bool keepBreaks = cur->ParseEndOfLine();
    while (Pos <= len) {
      const Char c = Text[static_cast<size_t>(Pos - 1)];
      // ASCII answered here, as IsSpaceChar answers it.
      if (c < 0x80 ? !(c == ' ' || (c >= 9 && c <= 13)) : !IsSpaceChar(c)) break;
      // A lexer that parses line ends needs them as text to match, so skipping stops in front of
      // them.
      if (keepBreaks && IsCRLF(c)) break;
      ++Pos;
    }
  }
  const bool end = Pos > len;
  // A stretch opened above starts here too: only a moved position is checked again.
  if (Pos != before) CheckSubLexerStart(cur, Text, Pos);
  // Asked again because the spaces may have led to the end of a stretch, or a stretch may have
  // been opened above. The token has to be matched with the lexer in force at its own start.
  cur = UpdateSubLexer(Text, Pos);
  if (!end) {
    // The owner is tried first, limited to its global rules while another lexer is in force; that
    // lexer follows if nothing matched.
    TSyntToken* token = FOwner->MatchToken(this, Text, FOwner != cur, Pos);
    if (!token && FOwner != cur) token = cur->MatchToken(this, Text, false, Pos);
    if (token) {
      for (Integer i = SubLexerRangeCount() - 1; i >= 0; --i) {
        TSubLexerRange* r = SubLexerRanges(i);
        // A token must not run across the start of a stretch. If it covers 10 to 15 and a stretch
        // begins at 12, it is cut to 10 to 12, and the next call goes on at the stretch.
        if (token->StartPos < r->StartPos && r->StartPos < token->EndPos) {
          token->EndPos = r->StartPos;
          break;
        }
      }
      SaveState();
      // Tokens only grow at the end and never overlap: the insert that takes a
      // touching neighbour without a search.
      if (!FTokens.TryInsert(token)) FTokens.Add(token);
      if (FOwner->SeparateBlockAnalysis()) {
        // With separate block analysis just the tags are settled here, as later tokens may depend
        // on them; otherwise SelectBlock does tags and ranges together. The -1 stands for all
        // tokens so far.
        FOwner->DetectTags(this, Text, FOwner != cur);
        if (FOwner != cur) cur->DetectTags(this, Text, false);
      } else {
        FOwner->SelectBlock(this, Text, -1, FOwner != cur);
        if (FOwner != cur) cur->SelectBlock(this, Text, -1, false);
      }
      Pos = token->EndPos + 1;
    } else {
      // No rule matched, so one character is passed over without a token. This guarantees progress
      // through text the rules do not know.
      ++Pos;
    }
    FLastAnalPos = Pos;
  }
  return end;
}

// ---- The lexer's rule passes --------------------------------------------------------

TSyntToken* TSyntAnalyzer::MatchToken(TParserResults* Results, const String& Text, bool OnlyGlobal, Integer Pos) {
  // A handler for this event replaces the rule list altogether; the rules below are not consulted.
  if (OnParseToken) {
    Integer length = 0;
    TTokenRule* rule = nullptr;
    OnParseToken(Results, Text, Pos, length, rule);
    // A rule with no length would make no progress: it counts as no token.
    if (!rule || length < 1) return nullptr;
    return new TSyntToken(rule, Pos - 1, Pos - 1 + length);
  }
  // The column is worked out when the first rule with column limits asks, then kept for the rest
  // of the loop.
  Integer column = -1;
  const Integer len = static_cast<Integer>(Text.size());
  const Char first = Pos >= 1 && Pos <= len ? Text[static_cast<size_t>(Pos - 1)] : Char(0);
  const std::vector<TTokenRule*>& rules = TokenRuleArray();
  const uint64_t skip = TokenRulesFailingOn(first);
  TClientSyntAnalyzer* client = Results->AsClient();
  // A rule whose expression cannot start here matches nothing whatever the
  // enabling tests say (they have no effects); one with a match event is
  // always asked, since the event may answer a length of its own.
  const uint64_t always = Results->FPassMatchLexer == this ? Results->FPassMatchAsked : TokenRulesWithEvents();
  for (size_t i = 0; NextVisited(~skip | always, rules.size(), i); ++i) {
    TTokenRule* rule = rules[i];
    // The mask covers the first 64 rules, so later ones are tested against the first character one
    // by one.
    if (i >= 64 && rule->RegExpr()->FirstCharFails(first) && !rule->OnMatchToken) continue;
    if (!(client ? client->IsEnabled(rule, OnlyGlobal) : Results->IsEnabled(rule, OnlyGlobal))) continue;
    if (rule->ColumnFrom() > 0 || rule->ColumnTo() > 0) {
      if (column < 0) {
        Integer s = Pos - 1;
        while (s > 0 && !IsCRLF(Text[static_cast<size_t>(s - 1)])) --s;
        // Columns count from 1. With Pos 8 and a line break as the fifth character, s stops at 5
        // and the column is 3. A limit of 0 or less means no limit on that side.
        column = Pos - s;
      }
      if ((rule->ColumnFrom() > 0 && column < rule->ColumnFrom()) || (rule->ColumnTo() > 0 && column > rule->ColumnTo()))
        continue;
    }
    Integer l = rule->Match(Text, Pos);
    // The event receives the length found, even when it is 0, and may change it, so acceptance is
    // decided after it.
    if (rule->OnMatchToken) rule->OnMatchToken(rule, Results, Text, Pos, l);
    if (l > 0) {
      // The state changes before the token is added, so SaveState files the new state under this
      // very token. The first rule to match wins, which makes the order of the rules their
      // priority.
      Results->SetState(rule->ApplyStates(Results->State()));
      // A null rule spares the constructor its type test; rule and type are filled in directly, as
      // the rule is known to be a token rule.
      auto* token = new TSyntToken(nullptr, Pos - 1, Pos - 1 + l);
      token->Rule = rule;
      token->TokenType = rule->TokenType();
      return token;
    }
  }
  return nullptr;
}

namespace {
// The rules of Lexer that fail on the last of the first Count tokens (see
// BlockRulesFailingOn), with that token's facts in Facts.
uint64_t RulesFailingOnLast(TSyntAnalyzer* Lexer, const String& Text, TParserResults* Results, Integer Count,
                            TTokenFacts& Facts) {
  // With no last token to judge by, no rule is ruled out and Facts stays as it was.
  if (Count < 1 || Count > Results->TokenCount()) return 0;
  TakeTokenFacts(Text, Results->GetToken(Count - 1), Count - 1, Facts);
  return Lexer->BlockRulesFailingOn(Facts.Type, Facts.First, Facts.Length);
}

// After a rule went on (it may have retyped tokens): the facts and the rules
// failing on the last token, taken again unless they still hold.
void Retake(TSyntAnalyzer* Lexer, const String& Text, TParserResults* Results, Integer Count, TTokenFacts& Facts,
            uint64_t& Skip) {
  // The facts hold as long as they describe the same last token and its type is unchanged.
  if (Count >= 1 && Count <= Results->TokenCount() && Facts.Index == Count - 1 &&
      Results->GetToken(Count - 1)->TokenType == Facts.Type)
    return;
  Skip = RulesFailingOnLast(Lexer, Text, Results, Count, Facts);
}
}  // namespace

void TSyntAnalyzer::DetectTags(TParserResults* Results, const String& Text, bool OnlyGlobal) {
  const Integer n = Results->TokenCount();
  TClientSyntAnalyzer* client = Results->AsClient();
  TTokenFacts facts;
  const std::vector<TTagBlockCondition*>& rules = BlockRuleArray();
  uint64_t skip = RulesFailingOnLast(this, Text, Results, n, facts);
  // Only tag rules take part: of the first 64 those the arrays name.
  const uint64_t tagRules = TagDetectRules();
  for (size_t i = 0; NextVisited(tagRules, rules.size(), i); ++i) {
    TTagBlockCondition* r = rules[i];
    // The mask settles the first 64 rules; from 64 on, FirstConditionFails below does the same
    // test. A rule with an event is still asked, since its handler may accept what the conditions
    // refuse.
    if (i < 64 && ((skip >> i) & 1) && !r->OnBlockCheck) continue;
    if (!r->Enabled() || r->BlockType() != btTagDetect || r->Block() || r->GrammaRule()) continue;
    if (OnlyGlobal && !r->AlwaysEnabled()) continue;
    if (!r->OnBlockCheck && r->FirstConditionFails(Text, Results, n, facts)) continue;
    Integer ref = -1;
    Boolean ok = r->Check(Text, Results, ref, n);
    if (r->OnBlockCheck) r->OnBlockCheck(r, client, Text, ref, ok);
    // A rule that went on may have retyped tokens.
    Retake(this, Text, Results, n, facts, skip);
    if (!ok) continue;
    // Without a reference to the condition's start, the token is counted back from the end: with
    // 10 tokens, one trailing and an ident index of 0, token 8 is tagged. With it, the count
    // starts at ref.
    const Integer tagged = r->RefToCondEnd() ? ref - r->IdentIndex() : n - r->TrailingCount() - r->IdentIndex() - 1;
    if (tagged >= 0 && tagged < n) {
      TSyntToken* t = Results->GetToken(tagged);
      t->Rule = r;
      // A negative token type on the rule keeps the type the token already has; its rule is
      // replaced regardless.
      if (r->TokenType() >= 0) t->TokenType = r->TokenType();
      Retake(this, Text, Results, n, facts, skip);
    }
    if (r->CancelNextRules()) return;
  }
}

// Applies the block rules to the first TokenCount tokens, or to all when it is negative. The last
// of those tokens is the one the conditions are matched against, so the caller goes through the
// tokens one count at a time.
void TSyntAnalyzer::SelectBlock(TParserResults* Results, const String& Text, Integer TokenCount, bool OnlyGlobal) {
  TClientSyntAnalyzer* client = Results->AsClient();
  if (!client) return;
  const Integer a = TokenCount < 0 ? client->TokenCount() : TokenCount;
  // Done up to a tokens (the separate pass resumes behind them).
  client->SetDeferredFrom(a);
  try {
    const bool separate = SeparateBlockAnalysis();
    TTokenFacts facts;
    const std::vector<TTagBlockCondition*>& rules = BlockRuleArray();
    uint64_t skip = RulesFailingOnLast(this, Text, client, a, facts);
    // A rule that fails on its first condition does nothing, enabled or not;
    // one with an event is always asked (the event may accept it), and so is
    // one with a grammar rule.
    const uint64_t always = client->FPassAskedLexer == this ? client->FPassAsked : AskedBlockRules();
    for (size_t i = 0; NextVisited(~skip | always, rules.size(), i); ++i) {
      TTagBlockCondition* r = rules[i];
      const bool asked = r->OnBlockCheck || r->GrammaRule();
      if (separate && r->BlockType() == btTagDetect && r->Block() && r->GrammaRule()) continue;
      if (!asked && r->FirstConditionFails(Text, client, a, facts)) continue;
      // A rule that goes on may retype tokens.
      struct TRetake {
        TSyntAnalyzer* L;
        const String& T;
        TClientSyntAnalyzer* C;
        Integer A;
        TTokenFacts& F;
        uint64_t& Skip;
        ~TRetake() { Retake(L, T, C, A, F, Skip); }
      } retake{this, Text, client, a, facts, skip};
      if (!client->IsEnabled(r, OnlyGlobal)) continue;
      Integer ref = -1;
      Boolean ok;
      if (r->GrammaRule()) {
        // A grammar rule is matched backwards from the last token; the result is the token where
        // the match begins, or -1 for none.
        ref = FGramma->MatchBackward(a - 1, r->GrammaRule(), client);
        ok = ref != -1;
      } else {
        ok = r->Check(Text, client, ref, a);
      }
      if (r->OnBlockCheck) r->OnBlockCheck(r, client, Text, ref, ok);
      if (!ok) continue;
      client->SetState(r->ApplyStates(client->State()));
      // With 20 tokens and two trailing ones, refTok is 17; an ident index of 1 then makes token
      // 16 the ident. An ident outside the tokens skips the action, though CancelNextRules still
      // counts.
      const Integer refTok = r->RefToCondEnd() ? ref : a - r->TrailingCount() - 1;
      const Integer ident = refTok - r->IdentIndex();
      if (ident >= 0 && ident < a) {
        switch (r->BlockType()) {
          case btTagDetect: {
            TSyntToken* t = client->GetToken(ident);
            t->Rule = r;
            if (r->TokenType() >= 0) t->TokenType = r->TokenType();
            break;
          }
          case btLineBreak: {
            auto* lb = new TLineBreak();
            lb->TokenIdx = ident;
            lb->Rule = r;
            TSyntToken* t = client->GetToken(ident);
            // A break at the bottom belongs to the line after the one where the token ends, any
            // other to the line where the token starts.
            lb->Line = r->LinePos() == lbBottom ? client->Source()->StrPosToCaretPos(t->EndPos).Y + 1
                                                : client->Source()->StrPosToCaretPos(t->StartPos).Y;
            client->AddLineBreak(lb);
            break;
          }
          case btRangeStart: {
            // The earlier range of this rule has to be closed before the new one is added, or the
            // new one would become its child.
            if (r->SelfClose()) client->CloseRange(r, refTok);
            const Integer s = refTok - r->BlockOffset();
            if (s >= 0 && s < a) {
              auto* range = new TTextRange(s, client->GetToken(s)->StartPos);
              range->IdentIdx = ident;
              range->Rule = r;
              range->StartCondIdx = a - 1;
              // Such a range is complete at once: the condition that found it spans the whole
              // block. Its end is set before AddRange, which therefore does not list it as open,
              // and its start is taken from ref when that gives a valid token.
              if (r->NoEndRule()) {
                range->EndIdx = a - r->TrailingCount() - 1;
                range->EndCondIdx = a - 1;
                const Integer s2 = ref - r->BlockOffset();
                if (s2 >= 0 && s2 < a) {
                  range->StartIdx = s2;
                  range->StartPos = client->GetToken(s2)->StartPos;
                }
              }
              client->AddRange(range);
            }
            break;
          }
          case btRangeEnd:
            // When no open range fits, the rule counts as not applied: the continue passes over
            // CancelNextRules, and later rules get their turn.
            if (!client->CloseRange(r, refTok)) continue;
            break;
        }
      }
      if (r->CancelNextRules()) break;
    }
  } catch (const Exception&) {
    // An exception, from an event handler for instance, ends this pass over the rules but does not
    // reach the tokenizer.
    if (Application) Application->HandleException(this);
  }
}

// ---- The client analyser: ranges ----------------------------------------------------

TClientSyntAnalyzer::TClientSyntAnalyzer(TSyntAnalyzer* AOwner, IvqSyntClient* AClient, TGetSourceFunc AGetSource)
    : TParserResults(AOwner, AClient, std::move(AGetSource)), FCollections(std::make_unique<TRangeCollections>()) {
  FAsClient = this;
  FTimer = new TTimer(nullptr);
  // Kept off until interval and handler are set; RestartTimer comes last.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(100);
  FTimer->SetOnTimer(Bind(this, &TClientSyntAnalyzer::IdleAnalyze));
  RestartTimer();
}

TClientSyntAnalyzer::~TClientSyntAnalyzer() {
  UnregisterMessageClient(this);
  // The thread is stopped before the timer and the open ranges go.
  StopThread();
  Free(FTimer);
  ClearOpen();
}

// FOpenPerRule mirrors FOpenRanges, so additions and removals must go through PushOpen, DropOpen
// and ClearOpen. A range's rule must not change while it is listed, or the count would be taken
// from the wrong rule.
void TClientSyntAnalyzer::PushOpen(TTextRange* Range) {
  FOpenRanges.Add(Range);
  ++FOpenPerRule[Range->Rule];
}

void TClientSyntAnalyzer::DropOpen(Integer Index) {
  auto it = FOpenPerRule.find(OpenRanges(Index)->Rule);
  // An entry is erased when its count reaches zero, because HasParent takes its mere presence as a
  // sign of an open range.
  if (it != FOpenPerRule.end() && --it->second <= 0) FOpenPerRule.erase(it);
  FOpenRanges.Delete(Index);
}

void TClientSyntAnalyzer::ClearOpen() {
  FOpenRanges.Clear();
  FOpenPerRule.clear();
}

// Strict asks whether the innermost open range that counts as a parent has the rule Parent;
// otherwise any open range of that rule will do, and a null Parent is met everywhere.
bool TClientSyntAnalyzer::HasParent(TRuleCollectionItem* Rule, TTagBlockCondition* Parent, bool Strict) {
  const Integer n = FOpenRanges.Count();
  if (Strict) {
    if (n == 0) return Parent == nullptr;
    Integer i = n - 1;
    // Only a block rule can be the rule of an open range.
    if (OpenRangeAt(i)->Rule == Rule && OpenRangeAt(i)->Rule->SelfClose()) --i;
    for (; i >= 0; --i) {
      TTextRange* r = OpenRangeAt(i);
      if (r->Rule && !r->Rule->IgnoreAsParent() && r->EndIdx == -1) return r->Rule == Parent;
    }
    return false;
  }
  if (!Parent) return true;
  return FOpenPerRule.count(Parent) != 0;
}

// Keeps the range in the bucket for its current reach. It has to be called after each change to
// the range's end, since Unfile finds the bucket through the reach stored at the last filing; -2
// means not filed.
void TClientSyntAnalyzer::Refile(TTextRange* Range) {
  const Integer reach = Range->Reach();
  if (Range->FiledReach == reach) return;
  const size_t to = ReachBucket(reach);
  // Still the same bucket, so updating the stored reach is enough.
  if (Range->FiledReach != -2 && ReachBucket(Range->FiledReach) == to) {
    Range->FiledReach = reach;
    return;
  }
  Unfile(Range);
  if (FByReach.size() <= to) FByReach.resize(to + 1);
  FByReach[to].push_back(Range);
  Range->FiledReach = reach;
}

void TClientSyntAnalyzer::Unfile(TTextRange* Range) {
  if (Range->FiledReach == -2) return;
  std::vector<TTextRange*>& b = FByReach[ReachBucket(Range->FiledReach)];
  const auto it = std::find(b.begin(), b.end(), Range);
  if (it != b.end()) {
    *it = b.back();
    // The last entry has taken the freed place, which avoids shifting the others but does not keep
    // the order within a bucket.
    b.pop_back();
  }
  Range->FiledReach = -2;
}

Integer TClientSyntAnalyzer::RangeIndexOf(TTextRange* Range) const {
  // Among the ranges with its start (the search meets any one of them).
  const Integer at = FRanges.PriorAt(Range->StartPos);
  for (Integer i = at; i >= 0 && i < FRanges.Count() && FRanges.At(i)->GetKey() == Range->StartPos; --i)
    if (FRanges.At(i) == Range) return i;
  for (Integer i = at + 1; i < FRanges.Count() && FRanges.At(i)->GetKey() == Range->StartPos; ++i)
    if (FRanges.At(i) == Range) return i;
  return -1;
}

void TClientSyntAnalyzer::AddRange(TTextRange* Range) {
  Range->Index = FRanges.Count();
  NoteRangeChanged(FRanges.Add(Range));
  Refile(Range);
  // The parent is read before the range itself goes on the open list; the other way round it would
  // become its own parent.
  if (FOpenRanges.Count() > 0) Range->Parent = OpenRanges(FOpenRanges.Count() - 1);
  if (Range->EndIdx == -1) PushOpen(Range);
}

// Ends the innermost open range that R can close and returns whether there was one. Idx is the
// token the condition refers to, from which the end is counted.
bool TClientSyntAnalyzer::CloseRange(TTagBlockCondition* R, Integer Idx) {
  for (Integer i = FOpenRanges.Count() - 1; i >= 0; --i) {
    TTextRange* range = OpenRanges(i);
    // Ranges closed along with an outer one below can still be listed here, so those with an end
    // are passed over.
    if (range->EndIdx != -1 || !range->Rule) continue;
    bool closes;
    if (R->BlockType() == btRangeStart)
      closes = range->Rule == R && R->SelfClose();
    else
      closes = range->Rule->BlockEndCond() == R || R->BlockEndCond() == range->Rule;
    if (!closes) continue;
    if (R->SameIdent()) {
      const Integer other = Idx - R->IdentIndex();
      if (other < 0 || other >= TokenCount() || range->IdentIdx < 0 || range->IdentIdx >= TokenCount()) continue;
      // The names are compared without regard to case. On a mismatch the search goes on outwards,
      // so an end tag can reach past inner ranges with other names.
      if (UpperCaseCopy(GetTokenText(range->IdentIdx)) != UpperCaseCopy(GetTokenText(other))) continue;
    }
    Integer e = Idx - R->BlockOffset();
    // Here the start of the next block ends the previous one, so the range stops one token
    // earlier: with Idx 12 and no offset, EndIdx is 11 while EndCondIdx stays 12.
    if (range->Rule == R && e > 0) --e;
    range->EndIdx = e;
    range->EndCondIdx = Idx;
    if (FOwner && FOwner->OnCloseTextRange) {
      Integer s = range->StartIdx;
      // The handler works on a copy of the start index, which is written back afterwards; refiling
      // waits until the handler is done.
      FOwner->OnCloseTextRange(this, range, s, range->EndIdx);
      range->StartIdx = s;
    }
    DropOpen(i);
    Refile(range);
    if (R->AutoCloseInternal() || range->Rule->AutoCloseInternal())
      for (Integer k = i; k < FOpenRanges.Count(); ++k) {
        TTextRange* inner = OpenRanges(k);
        if (inner->EndIdx != -1) continue;
        inner->EndIdx = inner->EndCondIdx = Idx;
        if (FOwner && FOwner->OnCloseTextRange) {
          Integer s = inner->StartIdx;
          FOwner->OnCloseTextRange(this, inner, s, inner->EndIdx);
          inner->StartIdx = s;
        }
        Refile(inner);
      }
    return true;
  }
  return false;
}

// Ends the open ranges whose rule allows closing at the end of the text. FromIdx 0 takes them all,
// another value just those starting at that token or later.
void TClientSyntAnalyzer::CloseAtEnd(Integer FromIdx) {
  const Integer last = TokenCount() - 1;
  // Walked backwards because DropOpen removes entries on the way.
  for (Integer i = FOpenRanges.Count() - 1; i >= 0; --i) {
    TTextRange* r = OpenRanges(i);
    if (!r->Rule || !r->Rule->EndOfTextClose() || r->EndIdx != -1) continue;
    if (FromIdx != 0 && r->StartIdx < FromIdx) continue;
    r->EndIdx = last;
    Refile(r);
    DropOpen(i);
  }
}

TTextRange* TClientSyntAnalyzer::FindRange(Integer StartPos) const {
  return static_cast<TTextRange*>(FRanges.FindItem(StartPos));
}

void TClientSyntAnalyzer::RangeBounds(TTextRange* Range, Integer& S, Integer& E) {
  S = (Range->StartIdx >= 0 && Range->StartIdx < TokenCount()) ? GetToken(Range->StartIdx)->StartPos : Range->StartPos;
  // A range without a valid end token yields E equal to S, an empty stretch.
  E = (Range->EndIdx >= 0 && Range->EndIdx < TokenCount()) ? GetToken(Range->EndIdx)->EndPos : S;
}

void TClientSyntAnalyzer::CollapseBounds(TTextRange* Range, Integer& S, Integer& E) {
  Integer si = Range->StartIdx, ei = Range->EndIdx;
  // The handler may shift the indexes for folding; they are local copies, so the range keeps its
  // own bounds.
  if (FOwner && FOwner->OnGetCollapseRange) FOwner->OnGetCollapseRange(this, Range, si, ei);
  S = (si >= 0 && si < TokenCount()) ? GetToken(si)->StartPos : Range->StartPos;
  E = (ei >= 0 && ei < TokenCount()) ? GetToken(ei)->EndPos : S;
}

Integer TClientSyntAnalyzer::TokenAtPos(Integer Pos) {
  // Tokens must exist up to Pos before they can be searched.
  AnalyzeToPos(Pos);
  return FTokens.RangeAt(Pos);
}

// ---- Edits since the collections were built -------------------------------------

Integer TChangeFixer::OldToCur(Integer P) const {
  for (const auto& c : FChanges)
    if (P >= c.Pos) {
      if (c.Count < 0 && P < c.Pos - c.Count)
        P = c.Pos;
      else
        P += c.Count;
    }
  return P;
}

// Undoes the edits from last to first. With 3 inserted at 10, offset 12 lies in the new text and
// maps to 10, and 13 maps to 10 as well. An offset exactly at an edit stays put, unlike in
// OldToCur.
Integer TChangeFixer::CurToOld(Integer P) const {
  for (auto it = FChanges.rbegin(); it != FChanges.rend(); ++it)
    if (it->Pos < P) {
      if (it->Count > 0 && P < it->Pos + it->Count)
        P = it->Pos;
      else
        P -= it->Count;
    }
  return P;
}

Integer TChangeFixer::UpperBound() const {
  Integer r = 0;
  for (const auto& c : FChanges) {
    // The bound so far is carried through each later edit. Inserting 5 at 20 gives 25; deleting 4
    // at 10 then moves it to 21, while deleting 20 at 10 would swallow it and leave 10. Without
    // edits the result is 0.
    if (c.Pos < r) r = (c.Count < 0 && r < c.Pos - c.Count) ? c.Pos : r + c.Count;
    const Integer e = c.Count > 0 ? c.Pos + c.Count : c.Pos;
    r = std::max(r, e);
  }
  return r;
}
