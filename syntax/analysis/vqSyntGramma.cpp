/*
 * Turns grammar text into a tree of rules, branches and items, then matches a rule against a token
 * list from a given token downward. CompileGramma works in a fixed order: it cuts the text into
 * tokens, parses the rules, and only then resolves names, so a rule may refer to one defined
 * further down. FRules owns the named rules and everything below them; references by name are
 * borrowed pointers that die with ClearRules. MatchBackward builds a temporary node tree, takes
 * the earliest token index from it and frees it.
 */
#include "syntax/analysis/vqSyntGramma.h"

#include <algorithm>

#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqStrUtils.h"

ZEL_IMPLEMENT_CLASS(TTokenHolder, u"vqSyntGramma")
ZEL_IMPLEMENT_CLASS(TParserRuleItem, u"vqSyntGramma")
ZEL_IMPLEMENT_CLASS(TParserRuleBranch, u"vqSyntGramma")
ZEL_IMPLEMENT_CLASS(TParserRule, u"vqSyntGramma")
ZEL_IMPLEMENT_CLASS(TParserNode, u"vqSyntGramma")
ZEL_IMPLEMENT_CLASS(TParserBranchNode, u"vqSyntGramma")
ZEL_IMPLEMENT_CLASS(TParserTermNode, u"vqSyntGramma")
ZEL_IMPLEMENT_CLASS(EGrammaError, u"vqSyntGramma")
ZEL_IMPLEMENT_CLASS(TGrammaAnalyzer, u"vqSyntGramma")

TParserRuleItem::~TParserRuleItem() {
  // Only an inline group belongs to its item. A rule found by name belongs to the analyser's list,
  // and deleting it here would free it twice.
  if (OwnsRule) delete Rule;
}
TParserRuleBranch::~TParserRuleBranch() {
  for (auto* i : Items) delete i;
}
TParserRule::~TParserRule() {
  for (auto* b : Branches) delete b;
}
TParserBranchNode::~TParserBranchNode() {
  for (auto* c : FChildren) delete c;
}
// Children are added from the latest token backward, so the last child holds the earliest token: a
// match over tokens 4 to 6 has children 6, 5, 4. With no children, as when each item matched zero
// times, the answer is -1.
Integer TParserBranchNode::FirstTokenIdx() { return FChildren.empty() ? -1 : FChildren.back()->FirstTokenIdx(); }
Integer TParserBranchNode::LastTokenIdx() { return FChildren.empty() ? -1 : FChildren.front()->LastTokenIdx(); }

// ---- Tokenizing the grammar text ----------------------------------------------------

namespace {

// Token types of the grammar text.
enum : Integer { gtComment, gtDouble, gtSingle, gtType, gtWord, gtDefine, gtOr, gtEnd, gtRepeat, gtOpen, gtClose };

struct TGTok {
  Integer Type;
  String Text;
};

// The tokens of the grammar text: blanks are skipped, a character no token
// starts with is passed over.
std::vector<TGTok> TokenizeGramma(const String& S) {
  std::vector<TGTok> out;
  const size_t n = S.size();
  size_t i = 0;
  auto delimited = [&](Char Close, Integer Type) {
    // The shortest text up to Close on the same line, delimiters included.
    size_t j = i + 1;
    while (j < n && S[j] != Close && !IsCRLF(S[j])) ++j;
    if (j < n && S[j] == Close) {
      out.push_back({Type, S.substr(i, j + 1 - i)});
      i = j + 1;
    } else {
      // Without a closer on this line only the opening delimiter is dropped, and the text behind
      // it is read as tokens of its own.
      ++i;
    }
  };
  while (i < n) {
    const Char c = S[i];
    if (IsSpaceChar(c)) {
      ++i;
    } else if (c == '/' && i + 1 < n && S[i + 1] == '/') {
      size_t j = i;
      while (j < n && !IsCRLF(S[j])) ++j;
      out.push_back({gtComment, S.substr(i, j - i)});
      i = j;
    } else if (c == '/' && i + 1 < n && S[i + 1] == '*') {
      const size_t e = S.find(u"*/", i + 2);
      const size_t j = e == String::npos ? n : e + 2;
      out.push_back({gtComment, S.substr(i, j - i)});
      i = j;
    } else if (c == '"') {
      delimited(u'"', gtDouble);
    } else if (c == '\'') {
      delimited(u'\'', gtSingle);
    } else if (c == '<') {
      delimited(u'>', gtType);
    } else if (IsWordChar(c)) {
      size_t j = i;
      while (j < n && IsWordChar(S[j])) ++j;
      out.push_back({gtWord, S.substr(i, j - i)});
      i = j;
    } else {
      Integer t = -1;
      switch (c) {
        case '=': t = gtDefine; break;
        case '|': t = gtOr; break;
        case ';': t = gtEnd; break;
        case '*':
        case '+':
        case '?': t = gtRepeat; break;
        case '(': t = gtOpen; break;
        case ')': t = gtClose; break;
        default: break;
      }
      if (t >= 0) out.push_back({t, String(1, c)});
      ++i;
    }
  }
  return out;
}

// Recursive descent with one shared cursor P: ReadRule reads alternatives through ReadBranch,
// which calls ReadRule again for a group. A failure returns nullptr, frees what was built so far
// and leaves P where it stopped.
class TGrammaParser {
 public:
  explicit TGrammaParser(std::vector<TGTok> Tokens) : T(std::move(Tokens)) {}

  // A rule starting at the cursor (named, or an inline group); nullptr when none.
  TParserRule* ReadRule(bool Inline) {
    SkipComments();
    auto rule = std::make_unique<TParserRule>();
    if (Inline) {
      if (!Is(gtOpen)) return nullptr;
      ++P;
    } else if (Is(gtWord) && NextIs(gtDefine)) {
      rule->Name = T[P].Text;
      // Steps over the name, any comments behind it and the "=".
      P = NextIndex() + 1;
    } else if (Is(gtOpen)) {
      ++P;
    } else {
      return nullptr;
    }
    for (;;) {
      TParserRuleBranch* b = ReadBranch(rule.get());
      if (!b) return nullptr;
      rule->Branches.push_back(b);
      SkipComments();
      if (Is(gtOr)) {
        ++P;
        continue;
      }
      // The ";" is taken when present; a rule may also end at ")" or before the next "Name =".
      if (Is(gtEnd)) ++P;
      break;
    }
    return rule.release();
  }

 private:
  bool AtEnd() const { return P >= T.size(); }
  bool Is(Integer Type) const { return !AtEnd() && T[P].Type == Type; }
  void SkipComments() {
    while (Is(gtComment)) ++P;
  }
  size_t NextIndex() const {
    size_t q = P + 1;
    while (q < T.size() && T[q].Type == gtComment) ++q;
    return q;
  }
  bool NextIs(Integer Type) const {
    const size_t q = NextIndex();
    return q < T.size() && T[q].Type == Type;
  }

  // A branch counts as complete only at ";", "|", ")" or the start of the next named rule. Running
  // out of tokens gives nullptr, so the last rule of a text needs its ";".
  TParserRuleBranch* ReadBranch(TParserRule* Rule) {
    auto b = std::make_unique<TParserRuleBranch>(Rule);
    for (;;) {
      SkipComments();
      if (AtEnd()) return nullptr;
      const TGTok& t = T[P];
      std::unique_ptr<TParserRuleItem> item;
      if (t.Type == gtDouble || t.Type == gtSingle || t.Type == gtType) {
        // Two characters are the bare delimiters, so an empty literal or type name fails the
        // branch.
        if (t.Text.size() < 3) return nullptr;
        item = std::make_unique<TParserRuleItem>();
        item->Kind = t.Type == gtDouble ? 0 : t.Type == gtSingle ? 1 : 2;
        item->Text = t.Text.substr(1, t.Text.size() - 2);
        ++P;
      } else if (t.Type == gtWord) {
        // A word followed by "=" names the next rule: this branch ends before it.
        if (NextIs(gtDefine)) return b.release();
        item = std::make_unique<TParserRuleItem>();
        item->Kind = 3;
        item->Text = t.Text;
        ++P;
      } else if (t.Type == gtOpen) {
        TParserRule* inner = ReadRule(true);
        if (!inner) return nullptr;
        item = std::make_unique<TParserRuleItem>();
        item->Kind = 3;
        item->Rule = inner;
        // Ownership is set before the check for ")", so that a missing one frees the group along
        // with the item.
        item->OwnsRule = true;
        SkipComments();
        if (!Is(gtClose)) return nullptr;
        ++P;
      } else if (t.Type == gtEnd || t.Type == gtOr || t.Type == gtClose) {
        return b.release();
      } else {
        return nullptr;
      }
      // The default of exactly one becomes 0 to 1 for "?", 1 to unlimited for "+", and 0 to
      // unlimited for "*". A second mark in a row belongs to no item and fails the branch.
      if (Is(gtRepeat)) {
        const Char r = T[P].Text[0];
        if (r == '+' || r == '*') item->MaxCount = -1;
        if (r == '?' || r == '*') item->MinCount = 0;
        ++P;
      }
      item->Branch = b.get();
      b->Items.push_back(item.release());
    }
  }

  std::vector<TGTok> T;
  size_t P = 0;
};

// Descends into inline groups only. Named rules get their own call from CompileGramma, and
// following them here would never end for a recursive grammar.
void ResolveRule(TParserRule* Rule, TGrammaAnalyzer* G, TStrings* Names) {
  for (TParserRuleBranch* b : Rule->Branches)
    for (TParserRuleItem* i : b->Items) {
      if (i->Kind == 2) i->TokenType = Names ? Names->IndexOf(i->Text) : -1;
      if (i->Kind == 3) {
        if (i->OwnsRule)
          ResolveRule(i->Rule, G, Names);
        else
          i->Rule = G->FindRule(i->Text);
      }
    }
}

}  // namespace

// ---- The analyser -----------------------------------------------------------------

TGrammaAnalyzer::TGrammaAnalyzer() : FGramma(new TSyntMemoStrings()) {}

TGrammaAnalyzer::~TGrammaAnalyzer() {
  ClearRules();
  delete FGramma;
}

void TGrammaAnalyzer::RegisterMembers() {
  Published<TGrammaAnalyzer>().Property(u"Gramma", &TGrammaAnalyzer::GetGramma, &TGrammaAnalyzer::SetGramma);
}

String TGrammaAnalyzer::GetGramma() const { return FGramma->GetTextStr(); }

void TGrammaAnalyzer::SetGramma(const String& Value) {
  FGramma->SetTextStr(Value);
  if (OnChange) OnChange(this);
}

void TGrammaAnalyzer::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TGrammaAnalyzer*>(Source)) {
    FGramma->SetTextStr(S->GetGramma());
    return;
  }
  TPersistent::Assign(Source);
}

void TGrammaAnalyzer::ClearRules() {
  for (auto* r : FRules) delete r;
  FRules.clear();
  // Both point into the list just freed, as do pointers handed out by FindRule and Rules.
  FRoot = FSkip = nullptr;
}

void TGrammaAnalyzer::Clear() {
  ClearRules();
  FGramma->SetTextStr(String());
}

// Ignores case, and the first of several rules with one name wins. Unnamed rules cannot be found.
TParserRule* TGrammaAnalyzer::FindRule(const String& Name) const {
  if (Name.empty()) return nullptr;
  const String key = UpperCaseCopy(Name);
  for (auto* r : FRules)
    if (UpperCaseCopy(r->Name) == key) return r;
  return nullptr;
}

bool TGrammaAnalyzer::CompileGramma(TStrings* TokenTypeNames) {
  ClearRules();
  if (FGramma->Count() == 0) return true;
  TGrammaParser parser(TokenizeGramma(FGramma->GetTextStr()));
  // Reading stops at the first rule that cannot be parsed; the rules before it are kept.
  while (TParserRule* r = parser.ReadRule(false)) {
    r->Index = RuleCount();
    FRules.push_back(r);
  }
  for (auto* r : FRules) ResolveRule(r, this, TokenTypeNames);
  FRoot = FindRule(u"Root");
  FSkip = FindRule(u"Skip");
  return true;
}

namespace {

// P is the next token to test and falls to -1 once token 0 is taken. A failed branch puts P back,
// but a repeat or alternative that succeeded is never reconsidered.
class TBackwardMatcher {
 public:
  TBackwardMatcher(TTokenHolder* ATokens, TParserRule* ASkip, Integer Start) : P(Start), Tokens(ATokens), Skip(ASkip) {}

  TParserNode* MatchRule(TParserRule* Rule) {
    // Meeting the same rule again at the same token would recurse without end. Since items are
    // read from the right, "L = x L" throws here, while "L = x | L x" consumes an x before it asks
    // for L again.
    for (const auto& k : Stack)
      if (k.first == P && k.second == Rule) throw EGrammaError(u"Circular stack");
    Stack.emplace_back(P, Rule);
    // Pops the entry on every way out, exceptions included.
    struct TPop {
      std::vector<std::pair<Integer, TParserRule*>>& S;
      ~TPop() { S.pop_back(); }
    } pop{Stack};
    // The alternative written last is tried first, and the first that matches wins.
    for (auto it = Rule->Branches.rbegin(); it != Rule->Branches.rend(); ++it)
      if (TParserNode* n = MatchBranch(*it)) return n;
    return nullptr;
  }

  Integer P;

 private:
  TParserNode* MatchBranch(TParserRuleBranch* B) {
    if (B->Items.empty()) return nullptr;
    const Integer start = P;
    auto node = std::make_unique<TParserBranchNode>(B);
    for (auto it = B->Items.rbegin(); it != B->Items.rend(); ++it) {
      TParserRuleItem* item = *it;
      Integer count = 0;
      // Repeats are greedy and give nothing back: over the tokens x x, "x x*" fails, because x*
      // takes both before the first x is tried.
      while (item->MaxCount == -1 || count < item->MaxCount) {
        const Integer at = P;
        TParserNode* child = MatchItem(item);
        if (!child) break;
        node->Add(child);
        ++count;
        // A repeat that covers no token would repeat for ever.
        if (P == at) break;
      }
      if (count < item->MinCount) {
        P = start;
        return nullptr;
      }
    }
    return node.release();
  }

  TParserNode* MatchItem(TParserRuleItem* Item) {
    if (P < 0) return nullptr;
    if (Item->Kind == 3) return Item->Rule ? MatchRule(Item->Rule) : nullptr;
    bool ok;
    if (Item->Kind == 0)
      ok = Tokens->GetTokenText(P) == Item->Text;
    else if (Item->Kind == 1)
      ok = UpperCaseCopy(Tokens->GetTokenText(P)) == UpperCaseCopy(Item->Text);
    else
      ok = Item->TokenType == 0 || (Item->TokenType > 0 && Item->TokenType == Tokens->GetTokenType(P));
    if (!ok) return nullptr;
    std::unique_ptr<TParserTermNode> term(new TParserTermNode(Item, P));
    --P;
    // Skip's own terminals must not start Skip again, hence the flag. With a, comment, b at 0 to
    // 2, matching b leaves P at 1 and Skip moves it to 0, where a can match. Its nodes are
    // discarded because only the move of P matters, so skipped tokens never count as the match's
    // first token. Skip is tried once per terminal, so it needs a repeat of its own to pass
    // several comments.
    if (!Skipping && Skip) {
      Skipping = true;
      struct TReset {
        bool& F;
        ~TReset() { F = false; }
      } reset{Skipping};
      delete MatchRule(Skip);
    }
    return term.release();
  }

  TTokenHolder* Tokens;
  TParserRule* Skip;
  bool Skipping = false;
  std::vector<std::pair<Integer, TParserRule*>> Stack;
};

}  // namespace

Integer TGrammaAnalyzer::MatchBackward(Integer TokenIdx, TParserRule* Rule, TTokenHolder* Tokens) {
  if (!Rule || !Tokens || TokenIdx < 0 || TokenIdx >= Tokens->GetTokenCount()) return -1;
  TBackwardMatcher m(Tokens, FSkip, TokenIdx);
  std::unique_ptr<TParserNode> result(m.MatchRule(Rule));
  // A match that covers no token also answers -1, the same as no match.
  return result ? result->FirstTokenIdx() : -1;
}
