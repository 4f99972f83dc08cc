// The painter's queries on the range collections of a client analyser, the
// caret-driven highlight and the range text formats.
#include <algorithm>

#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"

// Answers what a painter asks about a line or a position: token and range styles, line colours,
// folds, separators and staples, and it expands the text formats of ranges. The range collections
// keep positions of the text as it stood when they were built, so queries go through
// FFixer.CurToOld before a search and stored positions return through OldToCur before they are
// compared with current ones. UpdateDynamicHighlight stores the ranges active at the caret in
// FActiveRanges, and the style and line colour queries read that list to decide which caret-driven
// ranges show.
ZEL_IMPLEMENT_CLASS(TStyledRange, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TDynoRange, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TCollapsibleRange, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TBlockStaple, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TLineBreakRange, u"vqSyntAnal")
ZEL_IMPLEMENT_CLASS(TStyleEntry, u"vqSyntAnal")

void AddStyleEntry(TStyleEntries* List, TSyntaxFormat* Style, Integer StartPos, Byte Flags, Integer EndPos) {
  List->Add(new TStyleEntry(StartPos, EndPos, Style, Flags));
}

void TClientSyntAnalyzer::LineSpan(Integer Line, Integer& S, Integer& E) {
  // S counts from zero, hence the one taken off LineStart, and is never negative. E lies one
  // behind the last character, so an empty line gives S == E; callers search one further so that
  // its span is not zero long.
  TSyntMemoStrings* src = Source();
  S = src->LineStart(Line) - 1;
  if (S < 0) S = 0;
  E = S + src->LineLength(Line);
}

// Adds the style of the token at Pos and answers where the painter must ask next: the token's end,
// the start of the next token when Pos lies in a gap, or -1 when nothing follows.
Integer TClientSyntAnalyzer::TokenStyleAt(Integer Pos, TStyleEntries* List) {
  Integer c;
  const Integer n = TokenCount();
  // Painting moves from left to right, so the token answered last, or the one behind it, usually
  // fits without a search. With tokens 0..3 and 4..7 and the first cached, Pos 3 takes the second
  // and answers 4, then Pos 4 matches its start and answers 7. Edits must reset the cache, since
  // it holds an index.
  if (FStyleCache >= 0 && FStyleCache < n && Pos == GetToken(FStyleCache)->StartPos)
    c = FStyleCache;
  else if (FStyleCache >= 0 && FStyleCache < n && Pos == GetToken(FStyleCache)->EndPos)
    c = FStyleCache + 1 < n ? FStyleCache + 1 : -1;
  else
    c = FTokens.NextAt(Pos);
  FStyleCache = c;
  Integer answer = -1;
  if (c != -1) {
    TSyntToken* t = GetToken(c);
    answer = t->StartPos;
    if (Pos >= t->StartPos) {
      answer = t->EndPos;
      if (t->Style()) AddStyleEntry(List, t->Style(), t->StartPos, 0, t->EndPos);
    }
  }
  // Behind the part analysed so far the tokens saved at the edit still give their styles, so the
  // text keeps its colours until the analysis reaches it. Their positions are those before the
  // edit.
  if (answer == -1 && FSavedTokens.Count() > 0) {
    const Integer d = FFixer.CurToOld(Pos);
    Integer i = FSavedTokens.NextAt(d);
    for (; i != -1 && i < FSavedTokens.Count(); ++i) {
      auto* t = static_cast<TSyntToken*>(FSavedTokens.Items(i));
      const Integer e = FFixer.OldToCur(t->EndPos);
      // An edit can move a saved token's end to or before Pos; answering that end would not take
      // the painter forward.
      if (e <= Pos) continue;
      const Integer s = FFixer.OldToCur(t->StartPos);
      if (d < t->StartPos) return s;
      if (t->Style()) AddStyleEntry(List, t->Style(), s, 0, e);
      return e;
    }
  }
  return answer;
}

namespace {
bool IsActive(const std::vector<TTextRange*>& Active, TTextRange* R) {
  return std::find(Active.begin(), Active.end(), R) != Active.end();
}
// Whether a range with a caret zone shows now.
bool Shows(const std::vector<TTextRange*>& Active, TStyledRange* R, bool DynamicOn) {
  // The finishing thread sets TextRange only where the rule asks for a caret position; other
  // ranges show wherever the caret is.
  if (!R->TextRange) return true;
  if (!DynamicOn) return false;
  // Flag 2 turns the test round: such a range shows while it is not among the active ones.
  const bool outside = R->Flags & 2;
  return IsActive(Active, R->TextRange) != outside;
}
}  // namespace

Integer TClientSyntAnalyzer::RangeStylesAt(Integer Pos, TStyleEntries* List, bool DynamicOn) {
  TList found;
  const Integer next = FCollections->Styles.GetRangesAtPos(&found, FFixer.CurToOld(Pos));
  for (Integer i = 0; i < found.Count(); ++i) {
    auto* r = static_cast<TStyledRange*>(found.Get(i));
    // Flag 1 marks a range that colours whole lines, which LineHighlight deals with.
    if (r->Flags & 1) continue;
    const Integer s = FFixer.OldToCur(r->StartPos), e = FFixer.OldToCur(r->EndPos);
    // The search ran on old positions. After an edit the translated range may no longer cover Pos,
    // so it is tested again in current ones.
    if (Pos < s || Pos >= e) continue;
    // The entry's flag is not the range's own Flags: it is 0 for a plain range and 1 for one that
    // depends on the caret.
    if (!r->TextRange)
      AddStyleEntry(List, r->Style, s, 0, e);
    else if (Shows(FActiveRanges, r, DynamicOn))
      AddStyleEntry(List, r->Style, s, 1, e);
  }
  return next == -1 ? -1 : FFixer.OldToCur(next);
}

// The three results are written only when a range applies, so the caller sets their defaults
// first.
void TClientSyntAnalyzer::LineHighlight(Integer Line, bool& Invert, TColor& BgColor, TColor& FontColor,
                                        bool DynamicOn) {
  Integer s, e;
  LineSpan(Line, s, e);
  TList found;
  FCollections->Styles.GetRangesInSpan(&found, FFixer.CurToOld(s), FFixer.CurToOld(e) + 1);
  for (Integer i = 0; i < found.Count(); ++i) {
    auto* r = static_cast<TStyledRange*>(found.Get(i));
    if (!(r->Flags & 1) || !r->Style || !r->Style->Enabled()) continue;
    if (r->TextRange && !Shows(FActiveRanges, r, DynamicOn)) continue;
    // Later ranges override earlier ones, value by value: Invert is taken from the last that
    // applies, while a colour of clNone leaves the one found before. Background and font colour
    // may thus come from different ranges.
    Invert = r->Flags & 4;
    if (r->Style->GetBgColor() != clNone) BgColor = r->Style->GetBgColor();
    if (r->Style->GetFont()->GetColor() != clNone && r->Style->GetFormatType() != ftBackGround)
      FontColor = r->Style->GetFont()->GetColor();
  }
}

// Answers 0 when a fold starts on the line and runs past it, -1 when one from above ends here, -2
// when one only passes through and -3 when there is none. That is also the order of precedence,
// whatever order the ranges are found in.
Integer TClientSyntAnalyzer::CollapseLineState(Integer Line) {
  Integer s, e;
  LineSpan(Line, s, e);
  s = FFixer.CurToOld(s);
  e = FFixer.CurToOld(e);
  TList found;
  FCollections->Collapsible.GetRangesInSpan(&found, s, e + 1);
  Integer result = -3;
  for (Integer i = 0; i < found.Count(); ++i) {
    auto* r = static_cast<TRange*>(found.Get(i));
    const Integer last = r->EndPos - 1;  // the range's last character
    if (r->StartPos < s) {
      if (last < e)
        result = -1;
      else if (result == -3)
        result = -2;
    } else if (last >= e) {
      return 0;
    }
  }
  return result;
}

TTextRange* TClientSyntAnalyzer::CollapsibleRangeAtLine(Integer Line) {
  Integer s, e;
  LineSpan(Line, s, e);
  s = FFixer.CurToOld(s);
  e = FFixer.CurToOld(e);
  TList found;
  FCollections->Collapsible.GetRangesInSpan(&found, s, e + 1);
  for (Integer i = 0; i < found.Count(); ++i) {
    auto* r = static_cast<TCollapsibleRange*>(found.Get(i));
    // The same test as for state 0 in CollapseLineState: the range must start on this line and run
    // past its end.
    if (r->StartPos < s || r->EndPos - 1 < e || r->RangeIndex >= RangeCount() || r->RangeIndex < 0) continue;
    TTextRange* tr = nullptr;
    for (Integer k = 0; k < RangeCount(); ++k)
      if (GetRange(k)->Index == r->RangeIndex) tr = GetRange(k);
    // An edit can delete text ranges while the collection shown stays, so the index alone is not
    // enough: the range's first token must also stand at the stored start.
    if (tr && tr->StartIdx >= 0 && tr->StartIdx < TokenCount() && GetToken(tr->StartIdx)->StartPos == r->StartPos)
      return tr;
  }
  return nullptr;
}

TTextRange* TClientSyntAnalyzer::CollapsibleRangeAt(Integer Pos) {
  TList found;
  FCollections->Collapsible.GetRangesAtPos(&found, FFixer.CurToOld(Pos));
  // The search goes from the last range found to the first, and entries whose text range no longer
  // exists are passed over.
  for (Integer i = found.Count() - 1; i >= 0; --i) {
    auto* r = static_cast<TCollapsibleRange*>(found.Get(i));
    if (r->RangeIndex < 0 || r->RangeIndex >= RangeCount()) continue;
    for (Integer k = 0; k < RangeCount(); ++k)
      if (GetRange(k)->Index == r->RangeIndex) return GetRange(k);
  }
  return nullptr;
}

// The separator above a line can come from a top break on the line itself or from a bottom break
// on the line before; the top break wins.
TLineBreakRange* TClientSyntAnalyzer::LineSeparatorAbove(Integer Line) {
  if (Line < 0 || Line >= Source()->Count()) return nullptr;
  auto search = [this](Integer L, bool Top) -> TLineBreakRange* {
    Integer s, e;
    LineSpan(L, s, e);
    s = FFixer.CurToOld(s);
    e = FFixer.CurToOld(e);
    TList found;
    FCollections->LineBreaks.GetRangesInSpan(&found, s, e + 1);
    for (Integer i = found.Count() - 1; i >= 0; --i) {
      auto* r = static_cast<TLineBreakRange*>(found.Get(i));
      if (!r->Rule) continue;
      // A token over several lines is found on each of them. The position tests let its top break
      // count only on the line where it starts and its bottom break only on the line where it
      // ends.
      if (Top && r->Rule->LinePos() == lbTop && r->StartPos >= s) return r;
      if (!Top && r->Rule->LinePos() == lbBottom && r->EndPos <= e) return r;
    }
    return nullptr;
  };
  if (TLineBreakRange* r = search(Line, true)) return r;
  return Line > 0 ? search(Line - 1, false) : nullptr;
}

void TClientSyntAnalyzer::StaplesOnLine(Integer Line, TList* List) {
  Integer s, e;
  LineSpan(Line, s, e);
  // The staples listed keep their stored positions; RangeLines turns them into current line
  // numbers.
  FCollections->Staples.GetRangesInSpan(List, FFixer.CurToOld(s), FFixer.CurToOld(e) + 1);
}

void TClientSyntAnalyzer::RangeLines(TRange* Range, Integer& FirstLine, Integer& LastLine) {
  FirstLine = Source()->StrPosToCaretPos(FFixer.OldToCur(Range->StartPos)).Y;
  LastLine = Source()->StrPosToCaretPos(FFixer.OldToCur(Range->EndPos)).Y;
}

void TClientSyntAnalyzer::ResetStaples() {
  TRangeCollection& c = FCollections->Staples;
  // The collection keeps its staples in layers, so each layer is walked. The staples stay; only
  // XPos goes back to -1.
  for (Integer k = 0; k < c.LayerCount(); ++k)
    for (Integer i = 0; i < c.Layers(k)->Count(); ++i) static_cast<TBlockStaple*>(c.Layers(k)->Items(i))->XPos = -1;
}

// Answers whether the set of active ranges changed, so that the caller can repaint only then.
bool TClientSyntAnalyzer::UpdateDynamicHighlight(Integer CaretPos, bool Exact) {
  FDynCaret = CaretPos;
  FDynExact = Exact;
  TList found;
  FCollections->Dyno.GetRangesAtPos(&found, FFixer.CurToOld(CaretPos));
  std::vector<TDynoRange*> zones;
  for (Integer i = 0; i < found.Count(); ++i) zones.push_back(static_cast<TDynoRange*>(found.Get(i)));
  std::vector<TTextRange*> now;
  for (size_t i = 0; i < zones.size(); ++i) {
    // A zone carries a rule only when that rule selects the smallest range; of the zones sharing
    // one, the last found is kept. Zones with rules A, none, A leave the second and third.
    bool later = false;
    if (zones[i]->Rule)
      for (size_t k = i + 1; k < zones.size() && !later; ++k) later = zones[k]->Rule == zones[i]->Rule;
    if (!later) now.push_back(zones[i]->TextRange);
  }
  if (now == FActiveRanges) return false;
  FActiveRanges = std::move(now);
  return true;
}

// ---- Range texts ---------------------------------------------------------------------

namespace {
bool IsDigitAt(const String& S, size_t I) { return I < S.size() && S[I] >= '0' && S[I] <= '9'; }
// Behind the end this gives 0, which matches no letter, so the parser can look ahead without
// checking the length.
Char Up(const String& S, size_t I) { return I < S.size() ? UpCaseChar(S[I]) : Char(0); }
// A signed number at I; false when there is none.
bool ReadNumber(const String& S, size_t& I, Integer& Value) {
  size_t p = I;
  bool neg = false;
  if (p < S.size() && (S[p] == '+' || S[p] == '-')) neg = S[p++] == '-';
  if (!IsDigitAt(S, p)) return false;
  // Digits stop counting once the value has nine significant digits, which keeps it within an
  // Integer; the rest are skipped. "1234567890123" reads as 123456789.
  Integer v = 0;
  while (IsDigitAt(S, p) && v < 100000000) v = v * 10 + (S[p++] - '0');
  while (IsDigitAt(S, p)) ++p;
  Value = neg ? -v : v;
  I = p;
  return true;
}
}  // namespace

// Replaces each "%" reference in Fmt by token text taken from Range or its parents. A reference
// that can't be parsed stays as it is; one that names no existing token becomes empty.
String TClientSyntAnalyzer::FormatRangeText(const String& Fmt, TTextRange* Range) {
  try {
    String result = Fmt;
    const String& text = SourceText();
    const Integer tokens = TokenCount();
    auto startRef = [](TTextRange* R) { return R->StartIdx + R->Rule->BlockOffset(); };
    // An open range, or a rule without an end condition, has no end reference and gives -1.
    auto endRef = [](TTextRange* R) -> Integer {
      if (R->EndIdx == -1 || !R->Rule->BlockEndCond()) return -1;
      return R->EndIdx + R->Rule->BlockEndCond()->BlockOffset();
    };
    // Set when a P step goes above the outermost range. The whole text is then empty, not just
    // this reference.
    bool emptyAll = false;
    // One reference (steps P.., S/E, [word], number) at I; Idx answers the token.
    auto readRef = [&](size_t& I, TTextRange* Base, Integer& Idx, bool& Word) -> bool {
      TTextRange* r = Base;
      while (Up(result, I) == 'P') {
        r = r->Parent;
        if (!r) {
          emptyAll = true;
          return false;
        }
        ++I;
      }
      const Char kind = Up(result, I);
      if (kind != 'S' && kind != 'E') return false;
      ++I;
      if (!r->Rule) return false;
      Idx = kind == 'S' ? startRef(r) : endRef(r);
      Word = false;
      if (I < result.size() && result[I] == '[') {
        size_t p = I + 1;
        String w;
        while (p < result.size() && result[p] != ']') {
          // A backslash takes the next character as it is, so a word can contain "]".
          if (result[p] == '\\' && p + 1 < result.size()) ++p;
          w += result[p++];
        }
        if (p >= result.size()) return false;
        while (!w.empty() && w.front() < 32) w.erase(w.begin());
        while (!w.empty() && w.back() < 32) w.pop_back();
        if (w.empty()) return false;
        I = p + 1;
        Word = true;
        // With S the word is looked for forwards from the start reference, with E backwards from
        // the end reference. A word that occurs twice in the range is thus found at its first or
        // its last place.
        const Integer from = Idx, s = startRef(r), e = endRef(r);
        if (e == -1 || from < 0) {
          Idx = -1;
        } else if (kind == 'S') {
          Integer k = from;
          while (k <= e && !(k < tokens && GetTokenText(k) == w)) ++k;
          Idx = k;
        } else {
          Integer k = from;
          while (k >= s && !(k >= 0 && k < tokens && GetTokenText(k) == w)) --k;
          Idx = k;
        }
      }
      // The number counts back: from token 5, "S1" names token 4 and "S-1" token 6. It may be left
      // out only after a word.
      Integer num = 0;
      if (ReadNumber(result, I, num)) {
        if (Idx != -1 || !Word) Idx -= num;
      } else if (!Word) {
        return false;
      }
      return true;
    };
    // From right to left, so that a replacement of another length does not shift the references
    // still to be read.
    for (size_t i = result.size(); i-- > 0;) {
      if (result[i] != '%') continue;
      size_t p = i + 1;
      // A part between colons after the "%" is skipped and goes away with the reference. Without
      // the closing colon the "%" stays as plain text.
      if (p < result.size() && result[p] == ':') {
        const size_t close = result.find(u':', p + 1);
        if (close == String::npos) continue;
        p = close + 1;
      }
      TTextRange* base = Range;
      Integer idx = -1;
      bool word = false;
      size_t afterFirst = p;
      // L and Z sit between the kind letter and the rest; read them by hand.
      Integer ups = 0;
      while (Up(result, p + ups) == 'P') ++ups;
      const Char kind = Up(result, p + ups);
      const Char mode = (kind == 'S' || kind == 'E') ? Up(result, p + ups + 1) : Char(0);
      bool lineMode = false;
      Char lz = 0;
      if (mode == 'L' || mode == 'Z') {
        // Rebuild the reference without the mode letter: P.., S/E, number.
        TTextRange* r = base;
        bool ok = true;
        for (Integer k = 0; k < ups; ++k) {
          r = r->Parent;
          if (!r) {
            emptyAll = true;
            ok = false;
            break;
          }
        }
        if (emptyAll) return String();
        if (!ok || !r->Rule) continue;
        idx = kind == 'S' ? startRef(r) : endRef(r);
        size_t q = p + ups + 2;
        Integer num;
        if (!ReadNumber(result, q, num)) continue;
        if (idx != -1) idx -= num;
        afterFirst = q;
        lineMode = true;
        lz = mode;
      } else {
        size_t q = p;
        if (!readRef(q, base, idx, word)) {
          if (emptyAll) return String();
          continue;
        }
        afterFirst = q;
      }
      size_t q = afterFirst;
      // -2 and -1 differ: -2 inserts the single token idx, while -1 is a span whose other end does
      // not exist, which inserts nothing.
      Integer idx2 = -2;  // no span
      Integer limit = -1;
      TTextRange* reached = base;
      for (Integer k = 0; k < ups && reached; ++k) reached = reached->Parent;
      if (!lineMode && reached && q < result.size() && result[q] == '~') {
        if (IsDigitAt(result, q + 1)) {
          // "~n": the span runs to the end reference token, n is the limit.
          idx2 = reached->Rule ? endRef(reached) : -1;
          size_t z = q + 1;
          ReadNumber(result, z, limit);
          q = z;
        } else {
          size_t z = q + 1;
          // The second reference starts from the range the first one reached, so in "%PS0~E0" both
          // belong to the parent.
          TTextRange* r = reached;
          bool w2 = false;
          if (r && readRef(z, r, idx2, w2)) {
            q = z;
            if (q < result.size() && result[q] == '~' && IsDigitAt(result, q + 1)) {
              size_t y = q + 1;
              ReadNumber(result, y, limit);
              q = y;
            }
          } else {
            if (emptyAll) return String();
            // The failed attempt may have written idx2 already. Resetting it gives the single
            // token, and the "~" stays in the text.
            idx2 = -2;
          }
        }
      }
      String insert;
      if (idx >= 0 && idx < tokens) {
        TSyntToken* t = GetToken(idx);
        if (lineMode) {
          // L takes the line from its start up to the token's end, Z from the token's start to the
          // line's end. For the token "a" in "if a then", L gives "if a" and Z gives "a then".
          if (lz == 'L') {
            Integer s = t->StartPos;
            while (s > 0 && !IsCRLF(text[static_cast<size_t>(s - 1)])) --s;
            insert = text.substr(static_cast<size_t>(s), static_cast<size_t>(t->EndPos - s));
          } else {
            Integer e = t->EndPos;
            while (e < static_cast<Integer>(text.size()) && !IsCRLF(text[static_cast<size_t>(e)])) ++e;
            insert = text.substr(static_cast<size_t>(t->StartPos), static_cast<size_t>(e - t->StartPos));
          }
        } else if (idx2 != -2) {
          if (idx2 >= 0 && idx2 < tokens) {
            // The ends may come in either order; the tokens are always inserted in text order.
            const Integer a = std::min(idx, idx2), b = std::max(idx, idx2);
            Integer taken = 0;
            for (Integer k = a; k <= b; ++k) {
              // The dots appear only when tokens are left out: with a limit of 2, "a b c" becomes
              // "a b ..." while "a b" stays whole.
              if (limit >= 0 && taken == limit) {
                insert += u" ...";
                break;
              }
              if (taken > 0) insert += u' ';
              insert += GetTokenText(k);
              ++taken;
            }
          }
        } else {
          insert = GetTokenText(idx);
        }
      }
      result.replace(i, q - i, insert);
    }
    return result;
  } catch (...) {
    // A failure while formatting gives an empty text instead of reaching the caller.
    return String();
  }
}

String TClientSyntAnalyzer::GetCollapsedText(TTextRange* Range) {
  return Range && Range->Rule ? FormatRangeText(Range->Rule->GetCollapseFmt(), Range) : String();
}

String TClientSyntAnalyzer::GetAutoCloseText(TTextRange* Range, const String& Indent) {
  if (!Range || !Range->Rule) return String();
  TStringList lines;
  // The text is split into lines after the references are filled in, so the lines of a token that
  // spans several are indented too.
  lines.SetTextStr(FormatRangeText(Range->Rule->GetAutoCloseText(), Range));
  String out;
  for (Integer i = 0; i < lines.Count(); ++i) out += Indent + lines.Strings(i) + u"\r\n";
  // Takes off the break behind the last line: "a" and "b" with an indent of one space give " a\r\n
  // b".
  if (out.size() > 2) out.resize(out.size() - 2);
  return out;
}
