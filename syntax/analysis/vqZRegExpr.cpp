// The expression compiler and the node tree with its matcher.
//
// Matching is a recursive continuation matcher: matching a node means matching it
// with its repetitions and then everything that follows it, so backtracking over
// repetition counts and alternatives happens inside the recursion. Node results:
// 2 the node and the whole rest of the expression matched; 1 the node matched up
// to the end of its enclosing group but what follows the group did not (or was
// not tried); 0 no match. The end of a whole match is found through the groups'
// MatchStart/MatchEnd, which the last node of each alternative keeps up to date.
//
// Compile errors (ERegExprError unless noted):
//   "Invalid escape char"              \x as the last character
//   "Invalid HEX char"                 a \x value whose low 16 bits are 0
//   (EConvertError)                    \x digits that are not hexadecimal
//   "Unexpected end of expression"     the text ends inside a set or after "(?" / "(?<"
//   "Number is expected"               "{" or "," of a repeater without a digit behind
//   There is no closing "}"            "{n,m" without "}"
//   "Invalid loop specifier"           "{n" followed by neither "," nor "}", or a count too large
//   "Loop minimum must be less then loop maximum"
//   "Invalid set range"                a-b with b below a
//   "Invalid reference"                a back reference to a group not yet opened
//   "Invalid zero-width expression"    "(?<" followed by neither "=" nor "!"
//   "Do not closed sub expression"     "(" without ")"
//   "Unexpected modifier"              a modifier text with another character
//   "Expression is nested too deeply"  more nested groups than the compiler allows
#include "syntax/analysis/vqZRegExpr.h"

#include <algorithm>
#include <bitset>
#include <memory>

#include "platform/rtl/TypInfo.h"
#include "syntax/analysis/vqStrUtils.h"

ZEL_IMPLEMENT_CLASS(ERegExprError, u"vqZRegExpr")
ZEL_IMPLEMENT_CLASS(TvqRegExpr, u"vqZRegExpr")

class TreSubExpr;

namespace {

// Recursion of the matcher is bounded by the size of the expression, not by the
// text; this limit keeps a huge expression from running the stack out.
constexpr Integer kMaxMatchDepth = 4000;
// Nesting of groups and lookarounds in the compiler.
constexpr Integer kMaxNesting = 256;

struct TMatchCtx {
  const Char* Text;
  Integer Len;
  bool UnicodeBreaks;  // the Unicode line-break class, else CR and LF only
  Int64 Steps;
  Int64 Limit;
  Integer Depth;
  TreRootNode* Root;

  void Step() {
    if (++Steps > Limit)
      throw ERegExprError(u"Regular expression is too complex: the match exceeded its step limit");
  }
  bool IsBreak(Char C) const { return UnicodeBreaks ? IsLineBreakChar(C) : IsCRLF(C); }
};

struct TDepthGuard {
  TMatchCtx& C;
  explicit TDepthGuard(TMatchCtx& AC) : C(AC) {
    if (++C.Depth > kMaxMatchDepth) {
      --C.Depth;
      throw ERegExprError(u"Regular expression is too complex: the match nested too deeply");
    }
  }
  ~TDepthGuard() { --C.Depth; }
};

[[noreturn]] void CompileError(const char16_t* Text) { throw ERegExprError(String(Text)); }

}  // namespace

// ---- Nodes ---------------------------------------------------------------------

class TRENodeBase : public TObject {
 public:
  Integer MinCount = 1;
  Integer MaxCount = 1;  // -1: unlimited
  bool NonGreedy = false;
  TRENodeBase* Next = nullptr;
  TreSubExpr* Parent;  // the group whose alternative holds the node; nil in a lookaround body

  explicit TRENodeBase(TreSubExpr* AParent) : Parent(AParent) {}
  // 0 no match, 1 or 2 (see the file comment); Pos moves only on success.
  // Forward tests the text at Pos, backward the text before Pos.
  virtual Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) = 0;
  Integer MatchForward(TMatchCtx& C, Integer& Pos) { return MatchDir(C, Pos, false); }
  Integer MatchBackward(TMatchCtx& C, Integer& Pos) { return MatchDir(C, Pos, true); }
  virtual bool IsGroup() const { return false; }
  // Reverses the node order of the alternatives below (lookbehind bodies).
  virtual void ReverseInner() {}
};

namespace {

// The character a single-character node tests: at Pos forward, before Pos
// backward; false when there is none.
inline bool CharAtDir(const TMatchCtx& C, Integer Pos, bool Back, Char& Ch) {
  if (Back) {
    if (Pos < 2 || Pos > C.Len + 1) return false;
    Ch = C.Text[Pos - 2];
  } else {
    if (Pos < 1 || Pos > C.Len) return false;
    Ch = C.Text[Pos - 1];
  }
  return true;
}

// IsWordBreak over the matched text.
inline bool WordBreakAt(const TMatchCtx& C, Integer Pos) {
  if (Pos <= 1 || Pos > C.Len) return true;
  return IsWordChar(C.Text[Pos - 1]) != IsWordChar(C.Text[Pos - 2]);
}

// The character escapes of the syntax (also the substitution template's).
bool EscapeChar(Char e, Char& Ch) {
  switch (e) {
    case 'a': Ch = 7; return true;
    case 'e': Ch = 27; return true;
    case 'f': Ch = 12; return true;
    case 'n': Ch = 10; return true;
    case 'r': Ch = 13; return true;
    case 't': Ch = 9; return true;
    default: return false;
  }
}

bool InClass(Char Ch, Char Letter) {
  switch (Letter) {
    case 'd': return IsDigitChar(Ch);
    case 'l': return IsAlphaChar(Ch);
    case 'w': return IsWordChar(Ch);
    case 's': return IsSpaceChar(Ch);
    case 'h': return IsHexDigitChar(Ch);
    case 'c': return IsIdentChar(Ch);
    case 'g': return IsIdentLetter(Ch);
    case 'k': return IsAsciiDigit(Ch);
    case 'D': return !IsDigitChar(Ch);
    case 'L': return !IsAlphaChar(Ch);
    case 'W': return !IsWordChar(Ch);
    case 'S': return !IsSpaceChar(Ch);
    case 'H': return !IsHexDigitChar(Ch);
    case 'C': return !IsIdentChar(Ch);
    case 'G': return !IsIdentLetter(Ch);
    case 'K': return !IsAsciiDigit(Ch);
    default: return false;
  }
}

// c g h k s (and capitals) as they are; d l w (and capitals) with the r bit,
// else k g c; 0 for a letter that is no class.
Char CheckClassLetter(Char Letter, Word Modifiers) {
  switch (Letter) {
    case 'c': case 'g': case 'h': case 'k': case 's':
    case 'C': case 'G': case 'H': case 'K': case 'S':
      return Letter;
    case 'd': return (Modifiers & MaskModR) ? Letter : Char('k');
    case 'l': return (Modifiers & MaskModR) ? Letter : Char('g');
    case 'w': return (Modifiers & MaskModR) ? Letter : Char('c');
    case 'D': return (Modifiers & MaskModR) ? Letter : Char('K');
    case 'L': return (Modifiers & MaskModR) ? Letter : Char('G');
    case 'W': return (Modifiers & MaskModR) ? Letter : Char('C');
    default: return 0;
  }
}

}  // namespace

// A node that takes one character it accepts (upper-cased under i first).
class TCharTestNode : public TRENodeBase {
 public:
  bool IgnoreCase;
  TCharTestNode(TreSubExpr* P, bool AIgnoreCase) : TRENodeBase(P), IgnoreCase(AIgnoreCase) {}
  virtual bool Accepts(Char c) const = 0;
  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override {
    Char c;
    if (!CharAtDir(C, Pos, Back, c)) return 0;
    if (IgnoreCase) c = UpCaseChar(c);
    if (!Accepts(c)) return 0;
    Pos += Back ? -1 : 1;
    return 1;
  }
};

// One literal character (stored upper-cased under i).
class TCharSeqNode : public TCharTestNode {
 public:
  Char Ch;
  TCharSeqNode(TreSubExpr* P, Char ACh, bool AIgnoreCase)
      : TCharTestNode(P, AIgnoreCase), Ch(AIgnoreCase ? UpCaseChar(ACh) : ACh) {}
  bool Accepts(Char c) const override { return c == Ch; }
};

class TCharSetNode : public TCharTestNode {
 public:
  bool Negated = false;
  String Ranges;   // low/high pairs
  String Classes;  // class letters
  String Chars;    // single characters, no duplicates
  TCharSetNode(TreSubExpr* P, bool AIgnoreCase) : TCharTestNode(P, AIgnoreCase) {}
  void AddChar(Char c) {
    if (IgnoreCase) c = UpCaseChar(c);
    if (Chars.find(c) == String::npos) Chars.push_back(c);
  }
  void AddRange(Char Lo, Char Hi) {
    if (IgnoreCase) {
      Char ulo = UpCaseChar(Lo), uhi = UpCaseChar(Hi);
      if (ulo <= uhi) {
        Lo = ulo;
        Hi = uhi;
      }
    }
    Ranges.push_back(Lo);
    Ranges.push_back(Hi);
  }
  bool Contains(Char c) const {
    for (size_t i = 0; i + 1 < Ranges.size(); i += 2)
      if (c >= Ranges[i] && c <= Ranges[i + 1]) return true;
    for (Char k : Classes)
      if (InClass(c, k)) return true;
    return Chars.find(c) != String::npos;
  }
  bool Accepts(Char c) const override { return (c < 128 ? FAscii[c] : Contains(c)) != Negated; }
  // Caches the membership of the ASCII characters once the set is complete.
  void Seal() {
    for (Char c = 0; c < 128; ++c) FAscii[c] = Contains(c);
  }

 private:
  std::bitset<128> FAscii;
};

// Anchors, "." and the class escapes outside sets.
class TSpecCheckNode : public TRENodeBase {
 public:
  Char Check;
  TSpecCheckNode(TreSubExpr* P, Char ACheck) : TRENodeBase(P), Check(ACheck) {}
  // Not an anchor: a match takes at least one character.
  bool ConsumesChar() const {
    switch (Check) {
      case 'A': case 'Z': case '^': case '$': case 'b': case 'B':
        return false;
      default:
        return true;
    }
  }

  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override { return Back ? Left(C, Pos) : Right(C, Pos); }

 private:
  Integer Right(TMatchCtx& C, Integer& Pos) {
    if (Pos > C.Len + 1) return 0;
    const Char c = Pos <= C.Len ? C.Text[Pos - 1] : Char(0);
    const Char prev = Pos > 1 ? C.Text[Pos - 2] : Char(0);
    switch (Check) {
      case 'A': return Pos == 1 ? 1 : 0;
      case 'Z': return c == 0 ? 1 : 0;
      case '^': return (Pos == 1 || prev == 10 || (prev == 13 && c != 10)) ? 1 : 0;
      case '$': return (c == 13 || (c == 10 && prev != 13) || c == 0) ? 1 : 0;
      case 'b': return WordBreakAt(C, Pos) ? 1 : 0;
      case 'B': return WordBreakAt(C, Pos) ? 0 : 1;
      case 'z':
        if (c == 0 || !C.IsBreak(c)) return 0;
        Pos += (c == 13 && Pos < C.Len && C.Text[Pos] == 10) ? 2 : 1;
        return 1;
      case '.':
        if (c == 0) return 0;
        ++Pos;
        return 1;
      case ':':
        if (c == 0 || C.IsBreak(c)) return 0;
        ++Pos;
        return 1;
      default:
        if (c == 0 || !InClass(c, Check)) return 0;
        ++Pos;
        return 1;
    }
  }

  Integer Left(TMatchCtx& C, Integer& Pos) {
    if (Pos < 1 || Pos > C.Len + 1) return 0;
    const Char c = Pos > 1 ? C.Text[Pos - 2] : Char(0);
    const Char at = Pos <= C.Len ? C.Text[Pos - 1] : Char(0);
    switch (Check) {
      case 'A': return c == 0 ? 1 : 0;
      case 'Z': return Pos > C.Len ? 1 : 0;
      case '^': return (c == 0 || c == 10 || (c == 13 && at != 10)) ? 1 : 0;
      case '$': return (Pos > C.Len || at == 13 || (at == 10 && c != 13)) ? 1 : 0;
      case 'b': return WordBreakAt(C, Pos) ? 1 : 0;
      case 'B': return WordBreakAt(C, Pos) ? 0 : 1;
      case 'z':
        if (c == 0 || !C.IsBreak(c)) return 0;
        Pos -= (c == 10 && Pos > 2 && C.Text[Pos - 3] == 13) ? 2 : 1;
        return 1;
      case '.':
        if (c == 0) return 0;
        --Pos;
        return 1;
      case ':':
        if (c == 0 || C.IsBreak(c)) return 0;
        --Pos;
        return 1;
      default:
        if (c == 0 || !InClass(c, Check)) return 0;
        --Pos;
        return 1;
    }
  }
};

class TreListNodeBase : public TRENodeBase {
 public:
  std::vector<std::unique_ptr<TRENodeBase>> Children;
  using TRENodeBase::TRENodeBase;
  virtual void Clear() { Children.clear(); }
};

// One alternative: its children are a sequence linked by Next.
class TreBranchNode : public TreListNodeBase {
 public:
  using TreListNodeBase::TreListNodeBase;
  void AddNode(TRENodeBase* N) {
    if (!Children.empty()) Children.back()->Next = N;
    Children.emplace_back(N);
  }
  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override;
  // Reverses the sequence and relinks Next; the new last node takes over the
  // former last node's Next. Groups below are reversed too, so that a lookbehind
  // body reads its whole text from the right.
  void Reverse() {
    if (Children.empty()) return;
    TRENodeBase* tail = Children.back()->Next;
    std::reverse(Children.begin(), Children.end());
    for (size_t i = 0; i + 1 < Children.size(); ++i) Children[i]->Next = Children[i + 1].get();
    Children.back()->Next = tail;
    for (auto& n : Children) n->ReverseInner();
  }
  void ReverseInner() override { Reverse(); }
};

class TreSubExpr : public TreListNodeBase {
 public:
  Integer MatchStart = -1;
  Integer MatchEnd = -1;
  using TreListNodeBase::TreListNodeBase;
  bool IsGroup() const override { return true; }
  TreBranchNode* AddAlternative() {
    auto* b = new TreBranchNode(this);
    Children.emplace_back(b);
    return b;
  }
  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override;
  void ReverseInner() override {
    for (auto& b : Children) static_cast<TreBranchNode*>(b.get())->Reverse();
  }
};

class TreRootNode : public TreSubExpr {
 public:
  std::vector<TreSubExpr*> SubExpressions;  // the root at 0, then groups by opening parenthesis
  // When every alternative must start with one literal or set, those nodes: a
  // forward match at a position that none of them accepts fails at once.
  std::vector<TRENodeBase*> FirstNodes;
  bool FirstKnown = false;
  TvqRegExpr* Owner;
  explicit TreRootNode(TvqRegExpr* AOwner) : TreSubExpr(nullptr), Owner(AOwner) { SubExpressions.push_back(this); }
  void Clear() override {
    TreSubExpr::Clear();
    SubExpressions.assign(1, this);
    FirstNodes.clear();
    FirstKnown = false;
  }
  void FindFirstNodes() {
    FirstNodes.clear();
    FirstKnown = !Children.empty() && CollectFirst(this);
  }

 private:
  bool CollectFirst(TreSubExpr* G) {
    for (auto& alt : G->Children) {
      auto* b = static_cast<TreBranchNode*>(alt.get());
      if (b->Children.empty()) return false;
      TRENodeBase* first = b->Children.front().get();
      if (first->MinCount < 1) return false;
      auto* spec = dynamic_cast<TSpecCheckNode*>(first);
      if (spec && spec->ConsumesChar()) {
        FirstNodes.push_back(first);
      } else if (dynamic_cast<TCharSeqNode*>(first) || dynamic_cast<TCharSetNode*>(first)) {
        FirstNodes.push_back(first);
      } else if (auto* g = dynamic_cast<TreSubExpr*>(first)) {
        if (g->Children.empty() || !CollectFirst(g)) return false;
      } else {
        return false;
      }
    }
    return true;
  }
};

class TRefNode : public TRENodeBase {
 public:
  Integer Group;
  bool IgnoreCase;
  TRefNode(TreSubExpr* P, Integer AGroup, bool AIgnoreCase) : TRENodeBase(P), Group(AGroup), IgnoreCase(AIgnoreCase) {}
  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override {
    const auto& subs = C.Root->SubExpressions;
    if (Group >= static_cast<Integer>(subs.size())) return 0;
    const Integer s = subs[Group]->MatchStart, e = subs[Group]->MatchEnd;
    if (s <= 0 || e <= 0) return 0;
    const Integer lo = std::min(s, e), hi = std::min(std::max(s, e), C.Len + 1);
    const Integer len = hi - lo;
    if (len <= 0) return 0;  // an empty reference never matches
    Integer from;
    if (Back) {
      if (len >= Pos) return 0;
      from = Pos - len;
    } else {
      if (Pos + len - 1 > C.Len) return 0;
      from = Pos;
    }
    for (Integer k = 0; k < len; ++k) {
      Char a = C.Text[from - 1 + k], b = C.Text[lo - 1 + k];
      if (IgnoreCase) {
        a = UpCaseChar(a);
        b = UpCaseChar(b);
      }
      if (a != b) return 0;
    }
    Pos += Back ? -len : len;
    return 1;
  }
};

// Lookahead and lookbehind: the body is matched on a copy of Pos.
class TZeroWidth : public TRENodeBase {
 public:
  bool Behind;
  bool Negative;
  std::unique_ptr<TreBranchNode> Body;
  TZeroWidth(TreSubExpr* P, bool ABehind, bool ANegative, TreBranchNode* ABody)
      : TRENodeBase(P), Behind(ABehind), Negative(ANegative), Body(ABody) {}
  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override {
    // A lookbehind runs backward in a forward match; in a backward match the two swap.
    Integer p = Pos;  // zero width: Pos never moves
    const Integer r = Body->MatchDir(C, p, Behind != Back);
    if (Negative) return r == 0 ? 2 : 0;
    return r;
  }
};

// ---- Matcher -------------------------------------------------------------------

namespace {

TRENodeBase* GetNextNode(TRENodeBase* N) {
  while (N) {
    if (N->Next) return N->Next;
    N = N->Parent;
  }
  return nullptr;
}

// The node with its repetitions, then the rest of the expression. Forward, the
// last node of an alternative keeps its group's MatchEnd; backward, MatchStart.
Integer MatchNode(TRENodeBase* N, TMatchCtx& C, Integer& Pos, bool Back) {
  if (!N) return 2;
  TDepthGuard guard(C);
  C.Step();
  const Integer StartPos = Pos;
  Integer Result = 0, R = 0;
  for (Integer k = 0; k < N->MinCount; ++k) {
    if (k) C.Step();
    R = N->MatchDir(C, Pos, Back);
    if (R == 0) {
      Pos = StartPos;
      return 0;
    }
  }
  TreSubExpr* P = N->Parent;
  const bool IsLast = P && (!N->Next || N->Next->Parent != P);
  auto edge = [&]() -> Integer& { return Back ? P->MatchStart : P->MatchEnd; };
  Integer Count = N->MinCount, ResPos = 0, BestEnd = 0;
  for (;;) {
    const Integer Cur = Pos;
    if (IsLast) edge() = Cur;
    if (N->IsGroup()) {
      // A group's own match already ran the continuation through its last nodes.
      if (R != 2) R = MatchNode(GetNextNode(N), C, Pos, Back);
    } else if (N->Next) {
      R = MatchNode(N->Next, C, Pos, Back);
    } else if (IsLast) {
      R = MatchNode(GetNextNode(P), C, Pos, Back);
    } else {
      R = 2;
    }
    if (R == 2) {
      ResPos = Pos;
      BestEnd = Cur;
      Pos = Cur;
      Result = 2;
      if (N->NonGreedy) break;
    } else if (IsLast) {
      Pos = Cur;
      ResPos = Cur;
      Result = 1;
    } else if (R == 1) {
      Pos = Cur;
      ResPos = Cur;
      Result = 1;
      if (N->NonGreedy && !Back) break;
    } else {
      Pos = Cur;
    }
    if (N->MaxCount >= 0 && Count >= N->MaxCount) break;
    const Integer Cur2 = Pos;
    C.Step();
    R = N->MatchDir(C, Pos, Back);
    if (R != 0 && Pos != Cur2) {
      ++Count;
    } else {
      Pos = Cur2;
      break;  // a repetition that matched nothing ends the loop
    }
  }
  if (Result > 0) {
    Pos = ResPos;
    if (IsLast && BestEnd > 0) edge() = BestEnd;
  } else {
    Pos = StartPos;
    if (IsLast) edge() = 0;
  }
  return Result;
}

}  // namespace

Integer TreBranchNode::MatchDir(TMatchCtx& C, Integer& Pos, bool Back) {
  return Children.empty() ? 1 : MatchNode(Children.front().get(), C, Pos, Back);
}

Integer TreSubExpr::MatchDir(TMatchCtx& C, Integer& Pos, bool Back) {
  Integer SavedEnd = MatchEnd, SavedStart = MatchStart;
  if (Back) {
    MatchStart = 0;
    MatchEnd = Pos;
  } else {
    MatchStart = Pos;
    MatchEnd = 0;
  }
  const Integer StartPos = Pos;
  Integer Best = 0;
  for (auto& alt : Children) {
    const Integer R = alt->MatchDir(C, Pos, Back);
    if (NonGreedy) {
      if (R > 0) {
        SavedEnd = MatchEnd;
        SavedStart = MatchStart;
        Best = R;
        Pos = StartPos;
        break;
      }
    } else if (R > Best) {
      SavedEnd = MatchEnd;
      SavedStart = MatchStart;
      Best = R;
      Pos = StartPos;
      if (R == 2) break;
    }
  }
  MatchEnd = SavedEnd;
  MatchStart = SavedStart;
  if (Best > 0) {
    if (!Back && MatchEnd > 0) Pos = MatchEnd;
    if (Back && MatchStart > 0) Pos = MatchStart;
  }
  return Best;
}

// ---- Compiler ------------------------------------------------------------------

namespace {

class TReCompiler {
 public:
  TReCompiler(const TvqRegExpr& AOwner, const String& AText, TreRootNode* ARoot, bool AWide)
      : Owner(AOwner), T(AText), Root(ARoot), Wide(AWide) {
    // A character 0 ends the expression.
    const auto z = T.find(Char(0));
    Len = static_cast<Integer>(z == String::npos ? T.size() : z);
  }

  void CompileRoot(Word Mods) {
    ParseAlternatives(Root, Mods);  // a ")" that closes no group ends the expression
  }

 private:
  const TvqRegExpr& Owner;
  const String& T;
  TreRootNode* Root;
  bool Wide;
  Integer Len = 0;
  Integer P = 1;  // the next character to read
  Integer Nesting = 0;

  bool AtEnd() const { return P > Len; }
  Char Cur() const { return P <= Len ? T[P - 1] : Char(0); }
  bool IsCommentEnd(Char c) const { return Wide ? IsLineBreakChar(c) : IsCRLF(c); }

  // Under x: blanks and "#" comments up to the next line break are skipped.
  void SkipBlanks(Word Mods) {
    if (!(Mods & MaskModX)) return;
    while (P <= Len) {
      const Char c = T[P - 1];
      if (IsSpaceChar(c)) {
        ++P;
      } else if (c == '#') {
        while (P <= Len && !IsCommentEnd(T[P - 1])) ++P;
      } else {
        break;
      }
    }
  }

  struct TNestGuard {
    Integer& N;
    explicit TNestGuard(Integer& AN) : N(AN) {
      if (++N > kMaxNesting) {
        --N;
        CompileError(u"Expression is nested too deeply");
      }
    }
    ~TNestGuard() { --N; }
  };

  void ParseAlternatives(TreSubExpr* Group, Word Mods) {
    TNestGuard nest(Nesting);
    for (;;) {
      TreBranchNode* b = Group->AddAlternative();
      ParseBranch(b, b->Parent, Mods);
      if (b->Children.empty()) Group->Children.pop_back();  // an empty alternative never matches
      if (AtEnd() || Cur() == ')') break;
      ++P;  // "|"
    }
  }

  // Parent is the group that nodes of this branch report to (nil in a lookaround body).
  void ParseBranch(TreBranchNode* B, TreSubExpr* Parent, Word Mods) {
    B->Clear();
    for (;;) {
      SkipBlanks(Mods);
      if (AtEnd()) return;
      const Char c = Cur();
      if (c == ')' || c == '|') return;
      ++P;
      TRENodeBase* node = nullptr;
      bool takesRepeater = true;
      switch (c) {
        case '\\':
          node = ParseEscapeAtom(Parent, Mods);
          break;
        case '.':
          node = new TSpecCheckNode(Parent, (Mods & MaskModS) ? Char('.') : Char(':'));
          break;
        case '^':
          node = new TSpecCheckNode(Parent, (Mods & MaskModM) ? Char('^') : Char('A'));
          takesRepeater = false;
          break;
        case '$':
          node = new TSpecCheckNode(Parent, (Mods & MaskModM) ? Char('$') : Char('Z'));
          takesRepeater = false;
          break;
        case '[':
          node = ParseSet(Parent, Mods);
          break;
        case '(':
          if (Cur() == '?' && P <= Len) {
            ++P;
            if (AtEnd()) CompileError(u"Unexpected end of expression");
            const Char d = Cur();
            if (d == '=' || d == '!') {
              node = ParseLookaround(Parent, false, Mods);
              takesRepeater = false;
            } else if (d == '<') {
              ++P;
              if (AtEnd()) CompileError(u"Unexpected end of expression");
              node = ParseLookaround(Parent, true, Mods);
              takesRepeater = false;
            } else if (d == '#') {
              while (!AtEnd() && Cur() != ')') ++P;
              if (!AtEnd()) ++P;
              continue;
            } else {
              const Integer from = P;
              while (!AtEnd() && Cur() != ')') ++P;
              Owner.ParseModifiers(T.substr(static_cast<size_t>(from - 1), static_cast<size_t>(P - from)), Mods);
              if (!AtEnd()) ++P;
              continue;
            }
          } else {
            node = ParseGroup(Parent, Mods);
          }
          break;
        default:
          node = new TCharSeqNode(Parent, c, Mods & MaskModI);
          break;
      }
      B->AddNode(node);
      if (takesRepeater) ParseRepeater(node, Mods);
    }
  }

  TRENodeBase* ParseGroup(TreSubExpr* Parent, Word Mods) {
    auto* g = new TreSubExpr(Parent);
    std::unique_ptr<TreSubExpr> own(g);
    Root->SubExpressions.push_back(g);  // numbered by its opening parenthesis
    ParseAlternatives(g, Mods);
    if (AtEnd() || Cur() != ')') CompileError(u"Do not closed sub expression");
    ++P;
    return own.release();
  }

  // P stands on "=" or "!". The body may hold alternatives; it is then one
  // unnumbered group inside the body.
  TRENodeBase* ParseLookaround(TreSubExpr* Parent, bool Behind, Word Mods) {
    const Char d = Cur();
    if (d != '=' && d != '!') CompileError(u"Invalid zero-width expression");
    ++P;
    auto holder = std::make_unique<TreSubExpr>(nullptr);
    ParseAlternatives(holder.get(), Mods);
    if (AtEnd() || Cur() != ')') CompileError(u"Do not closed sub expression");
    ++P;
    auto body = std::make_unique<TreBranchNode>(nullptr);
    if (holder->Children.size() == 1) {
      // One alternative: its nodes become the body itself, reporting to no group.
      auto* alt = static_cast<TreBranchNode*>(holder->Children.front().get());
      body->Children = std::move(alt->Children);
      for (auto& n : body->Children) n->Parent = nullptr;
    } else if (holder->Children.size() > 1) {
      body->AddNode(holder.release());
    }
    if (Behind) body->Reverse();
    return new TZeroWidth(Parent, Behind, d == '!', body.release());
  }

  Char ParseHex() {
    if (AtEnd()) CompileError(u"Invalid escape char");
    String digits;
    if (Cur() == '{') {
      ++P;
      const Integer from = P;
      while (!AtEnd() && Cur() != '}') ++P;
      digits = Trim(T.substr(static_cast<size_t>(from - 1), static_cast<size_t>(P - from)));
      if (!AtEnd()) ++P;
    } else {
      digits = T.substr(static_cast<size_t>(P - 1), static_cast<size_t>(std::min<Integer>(2, Len - P + 1)));
      P += static_cast<Integer>(digits.size());
    }
    const Int64 v = StrToInt64(u"$" + digits);  // EConvertError for digits that are not hexadecimal
    const Char c = static_cast<Char>(v & 0xFFFF);
    if (c == 0) CompileError(u"Invalid HEX char");
    return c;
  }

  TRENodeBase* ParseEscapeAtom(TreSubExpr* Parent, Word Mods) {
    const bool ic = Mods & MaskModI;
    if (AtEnd()) return new TCharSeqNode(Parent, '\\', ic);
    const Char e = Cur();
    ++P;
    Char ch;
    if (EscapeChar(e, ch)) return new TCharSeqNode(Parent, ch, ic);
    if (e == 'x') return new TCharSeqNode(Parent, ParseHex(), ic);
    if (e >= '1' && e <= '9') {
      const Integer n = e - '0';
      if (n >= static_cast<Integer>(Root->SubExpressions.size())) CompileError(u"Invalid reference");
      return new TRefNode(Parent, n, ic);
    }
    if (e == 'A' || e == 'Z' || e == 'b' || e == 'B' || e == 'z') return new TSpecCheckNode(Parent, e);
    if (const Char cls = CheckClassLetter(e, Mods)) return new TSpecCheckNode(Parent, cls);
    return new TCharSeqNode(Parent, e, ic);
  }

  // One member character of a set, escapes resolved; Class is set instead for a
  // class escape. P stands behind the member.
  Char SetMember(Word Mods, Char& Class) {
    Class = 0;
    SkipBlanks(Mods);
    if (AtEnd()) CompileError(u"Unexpected end of expression");
    const Char c = Cur();
    ++P;
    if (c != '\\') return c;
    if (AtEnd()) CompileError(u"Unexpected end of expression");
    const Char e = Cur();
    ++P;
    Char ch;
    if (EscapeChar(e, ch)) return ch;
    if (e == 'x') return ParseHex();
    if (const Char cls = CheckClassLetter(e, Mods)) {
      Class = cls;
      return 0;
    }
    return e;
  }

  TRENodeBase* ParseSet(TreSubExpr* Parent, Word Mods) {
    auto set = std::make_unique<TCharSetNode>(Parent, Mods & MaskModI);
    SkipBlanks(Mods);
    if (Cur() == '^' && !AtEnd()) {
      set->Negated = true;
      ++P;
    }
    for (;;) {
      SkipBlanks(Mods);
      if (AtEnd()) CompileError(u"Unexpected end of expression");
      if (Cur() == ']') {
        ++P;
        break;
      }
      Char cls;
      const Char a = SetMember(Mods, cls);
      if (cls) {
        set->Classes.push_back(cls);
        continue;
      }
      SkipBlanks(Mods);
      if (Cur() != '-' || AtEnd()) {
        set->AddChar(a);
        continue;
      }
      const Integer dash = P;
      ++P;
      SkipBlanks(Mods);
      if (AtEnd()) CompileError(u"Unexpected end of expression");
      if (Cur() == ']') {  // "-" before "]" is a member of its own
        set->AddChar(a);
        P = dash;
        set->AddChar('-');
        ++P;
        continue;
      }
      Char cls2;
      const Char b = SetMember(Mods, cls2);
      if (cls2) {  // a "-" before a class: the character, "-" and the class
        set->AddChar(a);
        set->AddChar('-');
        set->Classes.push_back(cls2);
        continue;
      }
      if (b < a) CompileError(u"Invalid set range");
      set->AddRange(a, b);
    }
    set->Seal();
    return set.release();
  }

  Integer ReadNumber() {
    Int64 v = 0;
    while (!AtEnd() && IsAsciiDigit(Cur())) {
      v = v * 10 + (Cur() - '0');
      if (v > 0x7FFFFFFF) CompileError(u"Invalid loop specifier");
      ++P;
    }
    return static_cast<Integer>(v);
  }

  void ParseRepeater(TRENodeBase* N, Word Mods) {
    SkipBlanks(Mods);
    if (AtEnd()) return;
    switch (Cur()) {
      case '*':
        ++P;
        N->MinCount = 0;
        N->MaxCount = -1;
        break;
      case '+':
        ++P;
        N->MaxCount = -1;
        break;
      case '?':
        ++P;
        N->MinCount = 0;
        break;
      case '{': {
        ++P;
        SkipBlanks(Mods);
        if (AtEnd() || !IsAsciiDigit(Cur())) CompileError(u"Number is expected");
        const Integer lo = ReadNumber();
        Integer hi;
        SkipBlanks(Mods);
        if (!AtEnd() && Cur() == '}') {
          ++P;
          hi = lo;
        } else if (!AtEnd() && Cur() == ',') {
          ++P;
          SkipBlanks(Mods);
          if (!AtEnd() && Cur() == '}') {
            ++P;
            hi = -1;
          } else if (!AtEnd() && IsAsciiDigit(Cur())) {
            hi = ReadNumber();
            SkipBlanks(Mods);
            if (AtEnd() || Cur() != '}') CompileError(u"There is no closing \"}\"");
            ++P;
            if (hi < lo) CompileError(u"Loop minimum must be less then loop maximum");
          } else {
            CompileError(u"Number is expected");
          }
        } else {
          CompileError(u"Invalid loop specifier");
        }
        N->MinCount = lo;
        N->MaxCount = hi;
        break;
      }
      default:
        return;
    }
    SkipBlanks(Mods);
    if (!AtEnd() && Cur() == '?') {
      ++P;
      N->NonGreedy = true;
    } else {
      N->NonGreedy = !(Mods & MaskModG);
    }
  }
};

}  // namespace

// ---- TvqRegExpr ----------------------------------------------------------------

TvqRegExpr::TvqRegExpr() = default;

void TvqRegExpr::RegisterMembers() {
  Published<TvqRegExpr>()
      .Property(u"CodePage", &TvqRegExpr::CodePage, &TvqRegExpr::SetCodePage, Default(0))
      .Property(u"Expression", &TvqRegExpr::Expression, &TvqRegExpr::SetExpression)
      .Property(u"ModifierFlags", &TvqRegExpr::ModifierFlags, &TvqRegExpr::SetModifierFlags,
                Default(RegExprModifierDefault))
      .Property(u"ModifierStr", &TvqRegExpr::ModifierStr, &TvqRegExpr::SetModifierStr, Stored(false))
      .Property(u"ModifiersStatic", &TvqRegExpr::ModifiersStatic, &TvqRegExpr::SetModifiersStatic, Default(0));
}

TvqRegExpr::~TvqRegExpr() { delete FTree; }

void TvqRegExpr::SetExpression(const String& Value) {
  FExpression = Value;
  Invalidate();
}

void TvqRegExpr::SetModifierFlags(Word Value) {
  FModifierFlags = Value;
  Invalidate();
}

void TvqRegExpr::SetCodePage(Cardinal Value) {
  if (Value == FCodePage) return;
  FCodePage = Value;
  Invalidate();
}

void TvqRegExpr::SetModifier(Word Bits, bool On) {
  if (On)
    FModifierFlags |= Bits;
  else
    FModifierFlags &= static_cast<Word>(~Bits);
  Invalidate();
}

namespace {
constexpr struct {
  Char Letter;
  Word Bit;
} kModifierLetters[] = {{'i', MaskModI}, {'r', MaskModR}, {'s', MaskModS},
                        {'g', MaskModG}, {'m', MaskModM}, {'x', MaskModX}};
}  // namespace

String TvqRegExpr::ModifierStr() const {
  String on, off;
  for (const auto& m : kModifierLetters) (FModifierFlags & m.Bit ? on : off).push_back(m.Letter);
  String r = u"(?" + on;
  if (!off.empty()) r += u"-" + off;
  return r + u")";
}

void TvqRegExpr::SetModifierStr(const String& Value) {
  if (Value.size() <= 2 || Value.compare(0, 2, u"(?") != 0) return;
  Word flags = FModifierFlags;
  ParseModifiers(Value.substr(2, Value.size() - 3), flags);
  FModifierFlags = flags;
  Invalidate();
}

void TvqRegExpr::ParseModifiers(const String& Text, Word& Flags) const {
  bool on = true;
  for (Char c : Text) {
    if (c == '-') {
      on = false;
      continue;
    }
    Word bit = 0;
    const Char lc = (c >= 'A' && c <= 'Z') ? Char(c + 32) : c;
    for (const auto& m : kModifierLetters)
      if (m.Letter == lc) bit = m.Bit;
    if (!bit) CompileError(u"Unexpected modifier");
    if (bit & FModifiersStatic) continue;
    if (on)
      Flags |= bit;
    else
      Flags &= static_cast<Word>(~bit);
  }
}

void TvqRegExpr::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TvqRegExpr*>(Source)) {
    SetCodePage(src->FCodePage);
    SetExpression(src->FExpression);
    SetModifierFlags(src->FModifierFlags);
    return;
  }
  TPersistent::Assign(Source);
}

void TvqRegExpr::Invalidate() {
  delete FTree;
  FTree = nullptr;
  FMatchOk = false;
  FCompileTried = false;
}

bool TvqRegExpr::IsEmpty() const { return !FTree || FTree->Children.empty(); }

void TvqRegExpr::CompileText(const String& Text, bool Wide) {
  FMatchOk = false;
  if (FTree)
    FTree->Clear();
  else
    FTree = new TreRootNode(this);
  FIsWideCompiled = Wide;
  if (Text.empty()) return;
  try {
    TReCompiler(*this, Text, FTree, Wide).CompileRoot(FModifierFlags);
    FTree->FindFirstNodes();
  } catch (...) {
    Invalidate();
    throw;
  }
}

void TvqRegExpr::CompileAnsi(const String& Text) {
  CompileText(Text, IsMultiByteCodePage(FCodePage));
  FCompileTried = true;
}

void TvqRegExpr::CompileWide(const String& WText) {
  CompileText(WText, true);
  FCompileTried = true;
}

bool TvqRegExpr::CompileNow(bool Wide) {
  FErrorText.clear();
  try {
    if (Wide || IsMultiByteCodePage(FCodePage))
      CompileWide(FExpression);
    else
      CompileAnsi(FExpression);
  } catch (const Exception& E) {
    FErrorText = E.Message;
  } catch (const std::exception& E) {
    FErrorText = S(E.what());
  }
  // Also after a failure: the same expression is not compiled again.
  FCompileTried = true;
  FTriedWide = Wide;
  return !IsEmpty();
}

bool TvqRegExpr::Match(const String& Text, Integer& Pos, bool Backward) {
  FMatchOk = false;
  if (!Compile(false)) return false;
  const Integer len = static_cast<Integer>(std::min<size_t>(Text.size(), 0x7FFFFFFE));
  if (Pos < 1) Pos = 1;
  if (Pos > len + 1) Pos = len + 1;
  TMatchCtx c{Text.data(), len, FIsWideCompiled, 0,
              FStepLimit > 0 ? FStepLimit : 1000000 + Int64(64) * len, 0, FTree};
  if (FTree->FirstKnown && !Backward) {
    bool possible = false;
    for (TRENodeBase* n : FTree->FirstNodes) {
      Integer p = Pos;
      if (n->MatchForward(c, p)) {
        possible = true;
        break;
      }
    }
    if (!possible) return false;
  }
  for (TreSubExpr* g : FTree->SubExpressions) g->MatchStart = g->MatchEnd = -1;
  Integer p = Pos;
  const bool ok = MatchNode(FTree, c, p, Backward) > 0;
  if (ok) Pos = p;
  FMatchOk = ok;
  return ok;
}

Integer TvqRegExpr::MatchLength(const String& Text, Integer Pos, bool Backward) {
  if (Pos < 1) Pos = 1;
  if (Pos > static_cast<Integer>(Text.size()) + 1) Pos = static_cast<Integer>(Text.size()) + 1;
  Integer p = Pos;
  if (!Match(Text, p, Backward)) return 0;
  return Backward ? Pos - p : p - Pos;
}

Integer TvqRegExpr::SubExprCount() const { return FTree ? static_cast<Integer>(FTree->SubExpressions.size()) : 0; }

bool TvqRegExpr::SubExprSpan(Integer Index, Integer& Start, Integer& End) const {
  if (!FMatchOk || !FTree || Index < 0 || Index >= SubExprCount()) return false;
  const TreSubExpr* g = FTree->SubExpressions[static_cast<size_t>(Index)];
  if (g->MatchStart <= 0 || g->MatchEnd <= 0) return false;
  Start = std::min(g->MatchStart, g->MatchEnd);
  End = std::max(g->MatchStart, g->MatchEnd);
  return true;
}

String TvqRegExpr::SubExprText(const String& Text, Integer Index) const {
  Integer s, e;
  if (!SubExprSpan(Index, s, e)) return String();
  const Integer len = static_cast<Integer>(Text.size());
  if (s > len) return String();
  e = std::min(e, len + 1);
  return Text.substr(static_cast<size_t>(s - 1), static_cast<size_t>(e - s));
}

String TvqRegExpr::Substitute(const String& Text, const String& Template) const {
  String r;
  r.reserve(Template.size());
  for (size_t i = 0; i < Template.size(); ++i) {
    const Char c = Template[i];
    if (c != '\\' || i + 1 == Template.size()) {
      r.push_back(c);
      continue;
    }
    const Char e = Template[++i];
    Char ch;
    if (IsDigitChar(e) && e >= '0' && e <= '9')
      r += SubExprText(Text, e - '0');
    else if (EscapeChar(e, ch))
      r.push_back(ch);
    else
      r.push_back(e);
  }
  return r;
}
