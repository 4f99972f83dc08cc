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
// A greedy repeat keeps the highest count at which the rest matches. For a node
// that takes a fixed piece of text per repetition (a literal run, a set, a
// class) the counts are taken as far as they go and then tried from the highest
// down, stopping at the first that decides the result; groups try their counts
// upward. The rest of the expression is not entered at a position where its
// first node cannot take the character there. Consecutive literal characters
// are one node, so a long literal costs one level of recursion.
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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Backtracking steps of one match attempt when StepLimit is 0.
constexpr Int64 kDefaultStepLimit = 2000000;

const char16_t* const kTooManySteps = u"Regular expression is too complex: the match exceeded its step limit";
const char16_t* const kTooDeep = u"Regular expression is too complex: the match nested too deeply";

inline bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }
inline char32_t Combine(Char H, Char L) { return 0x10000 + ((char32_t(H) - 0xD800) << 10) + (char32_t(L) - 0xDC00); }

// The text being matched: a window of contiguous units, refilled from the
// source when a read falls outside it (a flat text is one window).
struct TMatchCtx {
  const Char* W = nullptr;  // units [WLo, WLo + WLen) of the text
  Integer WLo = 0;
  Integer WLen = 0;
  const TReTextSource* Src = nullptr;
  Integer Len = 0;
  bool UnicodeBreaks = false;  // the Unicode line-break class, else CR and LF only
  Int64 Steps = 0;
  Int64 Limit = 0;
  Integer Depth = 0;
  TreRootNode* Root = nullptr;

  // The unit at 0-based I; 0 <= I < Len.
  Char At(Integer I) {
    const Integer d = I - WLo;
    if (static_cast<unsigned>(d) < static_cast<unsigned>(WLen)) return W[d];
    return Load(I);
  }
  // The unit at 1-based Pos, 0 outside the text.
  Char U(Integer Pos) { return (Pos >= 1 && Pos <= Len) ? At(Pos - 1) : Char(0); }
  [[gnu::noinline, gnu::cold]] Char Load(Integer I) {
    Integer s = 0, n = 0;
    W = Src->TextPiece(I, s, n);
    WLo = s;
    WLen = n;
    return W[I - s];
  }
  void Step() {
    if (++Steps > Limit) throw ERegExprError(String(kTooManySteps));
  }
  bool IsBreak(Char C) const { return UnicodeBreaks ? IsLineBreakChar(C) : IsCRLF(C); }
};

struct TDepthGuard {
  TMatchCtx& C;
  explicit TDepthGuard(TMatchCtx& AC) : C(AC) {
    if (++C.Depth > kMaxMatchDepth) {
      --C.Depth;
      throw ERegExprError(String(kTooDeep));
    }
  }
  ~TDepthGuard() { --C.Depth; }
};

[[noreturn]] void CompileError(const char16_t* Text) { throw ERegExprError(String(Text)); }

// The character a single-character node tests: at Pos forward, before Pos
// backward; a surrogate pair is one character of two units. False when there
// is none.
inline bool CharAtDir(TMatchCtx& C, Integer Pos, bool Back, char32_t& Ch, Integer& Width) {
  Width = 1;
  if (Back) {
    if (Pos < 2 || Pos > C.Len + 1) return false;
    const Char u = C.At(Pos - 2);
    Ch = u;
    if (IsLow(u) && Pos >= 3) {
      const Char h = C.At(Pos - 3);
      if (IsHigh(h)) {
        Ch = Combine(h, u);
        Width = 2;
      }
    }
  } else {
    if (Pos < 1 || Pos > C.Len) return false;
    const Char u = C.At(Pos - 1);
    Ch = u;
    if (IsHigh(u) && Pos < C.Len) {
      const Char l = C.At(Pos);
      if (IsLow(l)) {
        Ch = Combine(u, l);
        Width = 2;
      }
    }
  }
  return true;
}

// IsWordChar, ASCII by a table.
struct TWordTable {
  bool T[128];
  TWordTable() {
    for (Char c = 0; c < 128; ++c) T[c] = IsWordChar(c);
  }
};
const TWordTable kWordTable;
inline bool IsWordUnit(Char C) { return C < 128 ? kWordTable.T[C] : IsWordChar(C); }

// IsWordBreak over the matched text.
inline bool WordBreakAt(TMatchCtx& C, Integer Pos) {
  if (Pos <= 1 || Pos > C.Len) return true;
  return IsWordUnit(C.At(Pos - 1)) != IsWordUnit(C.At(Pos - 2));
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

// A character beyond the basic plane is in no class, so in every negated one.
inline bool InClassCp(char32_t Ch, Char Letter) {
  if (Ch < 0x10000) return InClass(static_cast<Char>(Ch), Letter);
  return Letter >= 'A' && Letter <= 'Z';
}

inline char32_t FoldCp(char32_t Ch) { return Ch < 0x10000 ? UpCaseChar(static_cast<Char>(Ch)) : Ch; }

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

// ---- Nodes ---------------------------------------------------------------------

class TRENodeBase : public TObject {
 public:
  Integer MinCount = 1;
  Integer MaxCount = 1;  // -1: unlimited
  bool NonGreedy = false;
  // Each repetition takes a fixed piece of text and has no other effect, so
  // the counts can be taken first and undone one by one (StepBack).
  bool Simple = false;
  // The node consumes a first character that FirstFails can test.
  bool Testable = false;
  // A TCharTestNode.
  bool CharTest = false;
  // Takes no text at any count (an anchor or a lookaround).
  bool ZeroWidth = false;
  TRENodeBase* Next = nullptr;
  TreSubExpr* Parent;  // the group whose alternative holds the node; nil in a lookaround body

  explicit TRENodeBase(TreSubExpr* AParent) : Parent(AParent) {}
  // 0 no match, 1 or 2 (see the file comment); Pos moves only on success.
  // Forward tests the text at Pos, backward the text before Pos.
  virtual Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) = 0;
  virtual bool IsGroup() const { return false; }
  // Reverses the node order of the alternatives below (lookbehind bodies).
  virtual void ReverseInner() {}
  // Testable nodes: one match at Pos certainly fails.
  virtual bool FirstFails(TMatchCtx&, Integer, bool) { return false; }
  // Testable nodes: whether a forward match may start with the ASCII unit U.
  virtual bool MayStartWith(Char) const { return true; }
  // Simple nodes: the position before the last of the repetitions that have
  // brought the match from Start to Pos.
  virtual Integer StepBack(TMatchCtx&, Integer Pos, bool, Integer) { return Pos; }
};

// A node that takes one character it accepts (upper-cased under i first).
class TCharTestNode : public TRENodeBase {
 public:
  bool IgnoreCase;
  // Whether an ASCII unit of the text is taken (folded under i first).
  bool Ascii[128] = {};
  TCharTestNode(TreSubExpr* P, bool AIgnoreCase) : TRENodeBase(P), IgnoreCase(AIgnoreCase) {
    Simple = true;
    Testable = true;
    CharTest = true;
  }
  virtual bool Accepts(char32_t c) const = 0;
  // Fills Ascii once the node is complete.
  void Seal() {
    for (Char u = 0; u < 128; ++u) Ascii[u] = Accepts(IgnoreCase ? UpCaseChar(u) : u);
  }
  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override {
    // An ASCII unit is a whole character on either side.
    if (!Back) {
      if (Pos >= 1 && Pos <= C.Len) {
        const Char u = C.At(Pos - 1);
        if (u < 128) {
          if (!Ascii[u]) return 0;
          ++Pos;
          return 1;
        }
      }
    } else if (Pos >= 2 && Pos <= C.Len + 1) {
      const Char u = C.At(Pos - 2);
      if (u < 128) {
        if (!Ascii[u]) return 0;
        --Pos;
        return 1;
      }
    }
    char32_t c;
    Integer w;
    if (!CharAtDir(C, Pos, Back, c, w)) return 0;
    if (IgnoreCase) c = FoldCp(c);
    if (!Accepts(c)) return 0;
    Pos += Back ? -w : w;
    return 1;
  }
  bool FirstFails(TMatchCtx& C, Integer Pos, bool Back) override {
    char32_t c;
    Integer w;
    if (!CharAtDir(C, Pos, Back, c, w)) return true;
    return !Accepts(IgnoreCase ? FoldCp(c) : c);
  }
  bool MayStartWith(Char U) const override { return Ascii[U & 127]; }
  // A pair is taken whole, and the repetitions began at Start, so a pair
  // that straddles Start was not one character of theirs.
  Integer StepBack(TMatchCtx& C, Integer Pos, bool Back, Integer Start) override {
    if (Back) {
      if (Pos + 2 <= Start && IsHigh(C.At(Pos - 1)) && IsLow(C.At(Pos))) return Pos + 2;
      return Pos + 1;
    }
    if (Pos - 2 >= Start && IsLow(C.At(Pos - 2)) && IsHigh(C.At(Pos - 3))) return Pos - 2;
    return Pos - 1;
  }
};

// A run of literal characters, stored upper-cased under i. A character beyond
// the basic plane is its two units.
class TCharSeqNode : public TRENodeBase {
 public:
  bool IgnoreCase;
  String Units;
  bool HasPairs = false;
  TCharSeqNode(TreSubExpr* P, const String& AUnits, bool AIgnoreCase) : TRENodeBase(P), IgnoreCase(AIgnoreCase) {
    Simple = true;
    Testable = true;
    Append(AUnits);
  }
  void Append(const String& More) {
    for (Char c : More) {
      Units.push_back(IgnoreCase ? UpCaseChar(c) : c);
      if (IsHigh(c) || IsLow(c)) HasPairs = true;
    }
  }
  Char Fold(Char c) const { return IgnoreCase ? UpCaseChar(c) : c; }
  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override {
    const Integer n = static_cast<Integer>(Units.size());
    if (Back) {
      if (Pos - n < 1 || Pos > C.Len + 1) return 0;
      if (!HasPairs) {
        for (Integer k = 0; k < n; ++k)
          if (Fold(C.At(Pos - 2 - k)) != Units[static_cast<size_t>(k)]) return 0;
      } else {
        // Backward, the characters are taken in the expression's order from
        // the right; each keeps its own units in order.
        Integer p = Pos, k = 0;
        while (k < n) {
          const Integer w = (IsHigh(Units[static_cast<size_t>(k)]) && k + 1 < n &&
                             IsLow(Units[static_cast<size_t>(k + 1)])) ? 2 : 1;
          for (Integer j = 0; j < w; ++j)
            if (Fold(C.At(p - 1 - w + j)) != Units[static_cast<size_t>(k + j)]) return 0;
          p -= w;
          k += w;
        }
        if (IsLow(C.At(Pos - n - 1)) && Pos - n >= 2 && IsHigh(C.At(Pos - n - 2))) return 0;
      }
      Pos -= n;
      return 1;
    }
    if (Pos < 1 || Pos + n - 1 > C.Len) return 0;
    for (Integer k = 0; k < n; ++k)
      if (Fold(C.At(Pos - 1 + k)) != Units[static_cast<size_t>(k)]) return 0;
    if (HasPairs && IsHigh(Units.back()) && Pos + n <= C.Len && IsLow(C.At(Pos + n - 1))) return 0;
    Pos += n;
    return 1;
  }
  bool FirstFails(TMatchCtx& C, Integer Pos, bool Back) override {
    if (Back) {
      if (Pos < 2 || Pos > C.Len + 1) return true;
      const size_t k = (HasPairs && Units.size() >= 2 && IsHigh(Units[0]) && IsLow(Units[1])) ? 1 : 0;
      return Fold(C.At(Pos - 2)) != Units[k];
    }
    if (Pos < 1 || Pos > C.Len) return true;
    return Fold(C.At(Pos - 1)) != Units[0];
  }
  bool MayStartWith(Char U) const override { return Fold(U) == Units[0]; }
  Integer StepBack(TMatchCtx&, Integer Pos, bool Back, Integer) override {
    const Integer n = static_cast<Integer>(Units.size());
    return Back ? Pos + n : Pos - n;
  }
  void ReverseInner() override {
    if (!HasPairs) {
      std::reverse(Units.begin(), Units.end());
      return;
    }
    String r;
    for (size_t k = Units.size(); k > 0;) {
      if (k >= 2 && IsLow(Units[k - 1]) && IsHigh(Units[k - 2])) {
        r.append(Units, k - 2, 2);
        k -= 2;
      } else {
        r.push_back(Units[--k]);
      }
    }
    Units = r;
  }
};

class TCharSetNode : public TCharTestNode {
 public:
  bool Negated = false;
  String Ranges;   // low/high pairs of the basic plane
  String Classes;  // class letters
  String Chars;    // single characters, no duplicates
  std::vector<char32_t> Wide;  // low/high pairs beyond the basic plane
  TCharSetNode(TreSubExpr* P, bool AIgnoreCase) : TCharTestNode(P, AIgnoreCase) {}
  void AddChar(char32_t c) {
    if (c >= 0x10000) {
      Wide.push_back(c);
      Wide.push_back(c);
      return;
    }
    Char u = static_cast<Char>(c);
    if (IgnoreCase) u = UpCaseChar(u);
    if (Chars.find(u) == String::npos) Chars.push_back(u);
  }
  void AddRange(char32_t Lo, char32_t Hi) {
    if (Hi >= 0x10000) {
      Wide.push_back(std::max<char32_t>(Lo, 0x10000));
      Wide.push_back(Hi);
      if (Lo >= 0x10000) return;
      Hi = 0xFFFF;
    }
    Char lo = static_cast<Char>(Lo), hi = static_cast<Char>(Hi);
    if (IgnoreCase) {
      Char ulo = UpCaseChar(lo), uhi = UpCaseChar(hi);
      if (ulo <= uhi) {
        lo = ulo;
        hi = uhi;
      }
    }
    Ranges.push_back(lo);
    Ranges.push_back(hi);
  }
  bool Contains(char32_t c) const {
    if (c >= 0x10000) {
      for (size_t i = 0; i + 1 < Wide.size(); i += 2)
        if (c >= Wide[i] && c <= Wide[i + 1]) return true;
      for (Char k : Classes)
        if (InClassCp(c, k)) return true;
      return false;
    }
    const Char u = static_cast<Char>(c);
    for (size_t i = 0; i + 1 < Ranges.size(); i += 2)
      if (u >= Ranges[i] && u <= Ranges[i + 1]) return true;
    for (Char k : Classes)
      if (InClass(u, k)) return true;
    return Chars.find(u) != String::npos;
  }
  bool Accepts(char32_t c) const override { return (c < 128 ? FAscii[c] : Contains(c)) != Negated; }
  // Caches the membership of the ASCII characters once the set is complete.
  void Complete() {
    for (Char c = 0; c < 128; ++c) FAscii[c] = Contains(c);
    Seal();
  }

 private:
  std::bitset<128> FAscii;
};

// "." (any character), ":" (any but a line break) and the class escapes
// outside sets.
class TClassNode : public TCharTestNode {
 public:
  Char Check;
  bool UnicodeBreaks;
  TClassNode(TreSubExpr* P, Char ACheck, bool AUnicodeBreaks)
      : TCharTestNode(P, false), Check(ACheck), UnicodeBreaks(AUnicodeBreaks) {
    for (Char c = 0; c < 128; ++c) FAscii[c] = Test(c);
    Seal();
  }
  bool Accepts(char32_t c) const override { return c < 128 ? FAscii[c] : Test(c); }

 private:
  bool Test(char32_t c) const {
    if (c == 0) return false;  // the character behind the end of the text
    switch (Check) {
      case '.': return true;
      case ':': return c >= 0x10000 || !(UnicodeBreaks ? IsLineBreakChar(static_cast<Char>(c)) : IsCRLF(static_cast<Char>(c)));
      default: return InClassCp(c, Check);
    }
  }
  std::bitset<128> FAscii;
};

// Anchors and "\z".
class TSpecCheckNode : public TRENodeBase {
 public:
  Char Check;
  TSpecCheckNode(TreSubExpr* P, Char ACheck) : TRENodeBase(P), Check(ACheck) {
    Testable = Check == 'z';
    ZeroWidth = !Testable;
  }

  Integer MatchDir(TMatchCtx& C, Integer& Pos, bool Back) override { return Back ? Left(C, Pos) : Right(C, Pos); }
  bool FirstFails(TMatchCtx& C, Integer Pos, bool Back) override {
    const Char c = Back ? (Pos >= 2 && Pos <= C.Len + 1 ? C.At(Pos - 2) : Char(0)) : C.U(Pos);
    return c == 0 || !C.IsBreak(c);
  }
  bool MayStartWith(Char U) const override { return U >= 10 && U <= 13; }

 private:
  Integer Right(TMatchCtx& C, Integer& Pos) {
    if (Pos > C.Len + 1) return 0;
    const Char c = C.U(Pos);
    const Char prev = C.U(Pos - 1);
    switch (Check) {
      case 'A': return Pos == 1 ? 1 : 0;
      case 'Z': return c == 0 ? 1 : 0;
      case '^': return (Pos == 1 || prev == 10 || (prev == 13 && c != 10)) ? 1 : 0;
      case '$': return (c == 13 || (c == 10 && prev != 13) || c == 0) ? 1 : 0;
      case 'b': return WordBreakAt(C, Pos) ? 1 : 0;
      case 'B': return WordBreakAt(C, Pos) ? 0 : 1;
      case 'z':
        if (c == 0 || !C.IsBreak(c)) return 0;
        Pos += (c == 13 && C.U(Pos + 1) == 10) ? 2 : 1;
        return 1;
      default:
        return 0;
    }
  }

  Integer Left(TMatchCtx& C, Integer& Pos) {
    if (Pos < 1 || Pos > C.Len + 1) return 0;
    const Char c = C.U(Pos - 1);
    const Char at = C.U(Pos);
    switch (Check) {
      case 'A': return c == 0 ? 1 : 0;
      case 'Z': return Pos > C.Len ? 1 : 0;
      case '^': return (c == 0 || c == 10 || (c == 13 && at != 10)) ? 1 : 0;
      case '$': return (Pos > C.Len || at == 13 || (at == 10 && c != 13)) ? 1 : 0;
      case 'b': return WordBreakAt(C, Pos) ? 1 : 0;
      case 'B': return WordBreakAt(C, Pos) ? 0 : 1;
      case 'z':
        if (c == 0 || !C.IsBreak(c)) return 0;
        Pos -= (c == 10 && C.U(Pos - 2) == 13) ? 2 : 1;
        return 1;
      default:
        return 0;
    }
  }
};

// Lookarounds, as the tree walk of the analysis sees them.
class TZeroWidthBase : public TRENodeBase {
 public:
  using TRENodeBase::TRENodeBase;
  virtual TRENodeBase* BodyNode() const = 0;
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
  // When the alternative's first character is known: whether an ASCII unit
  // may be it (a forward match of the alternative at another fails at once).
  std::unique_ptr<bool[]> FirstAscii;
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
    Relink(tail);
    for (auto& n : Children) n->ReverseInner();
  }
  void ReverseInner() override { Reverse(); }
  // Links the children in order; the last one's Next becomes Tail.
  void Relink(TRENodeBase* Tail) {
    for (size_t i = 0; i + 1 < Children.size(); ++i) Children[i]->Next = Children[i + 1].get();
    if (!Children.empty()) Children.back()->Next = Tail;
  }
  // Joins neighbouring literal characters that are matched once into one run.
  void JoinLiterals() {
    if (Children.size() < 2) return;
    TRENodeBase* tail = Children.back()->Next;
    std::vector<std::unique_ptr<TRENodeBase>> out;
    for (auto& n : Children) {
      auto* lit = dynamic_cast<TCharSeqNode*>(n.get());
      auto* prev = out.empty() ? nullptr : dynamic_cast<TCharSeqNode*>(out.back().get());
      if (lit && prev && Once(lit) && Once(prev) && lit->IgnoreCase == prev->IgnoreCase) {
        prev->Units += lit->Units;
        prev->HasPairs = prev->HasPairs || lit->HasPairs;
        continue;
      }
      out.push_back(std::move(n));
    }
    Children = std::move(out);
    Relink(tail);
  }

 private:
  static bool Once(const TRENodeBase* N) { return N->MinCount == 1 && N->MaxCount == 1; }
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
  // When every alternative must start with one testable node, those nodes: a
  // forward match at a position that none of them accepts fails at once.
  std::vector<TRENodeBase*> FirstNodes;
  bool FirstKnown = false;
  bool FirstAscii[128] = {};  // ASCII units a forward match may start with
  // A unit every forward match contains (both cases under i, where a character
  // beyond ASCII may also fold to it), 0 when none is known.
  Char Required = 0;
  Char RequiredAlt = 0;
  bool RequiredFolds = false;
  // When the first character of every match is one of at most four ASCII
  // units and never anything else: those units (the search scans for them).
  Char FirstUnits[4] = {};
  Integer FirstUnitCount = 0;
  TvqRegExpr* Owner;
  explicit TreRootNode(TvqRegExpr* AOwner) : TreSubExpr(nullptr), Owner(AOwner) { SubExpressions.push_back(this); }
  void Clear() override {
    TreSubExpr::Clear();
    SubExpressions.assign(1, this);
    FirstNodes.clear();
    FirstKnown = false;
    Required = RequiredAlt = 0;
    Run.clear();
    RunKnown = false;
  }
  void Analyse() {
    FirstNodes.clear();
    FirstKnown = !Children.empty() && CollectFirst(this, FirstNodes);
    for (Char u = 0; u < 128; ++u) {
      FirstAscii[u] = false;
      if (FirstKnown)
        for (TRENodeBase* n : FirstNodes)
          if (n->MayStartWith(u)) FirstAscii[u] = true;
    }
    FindFirstUnits();
    LeadAnchors.clear();
    Required = RequiredAlt = 0;
    if (Children.size() == 1) {
      auto& seq = static_cast<TreBranchNode*>(Children.front().get())->Children;
      for (auto& n : seq) {
        auto* a = dynamic_cast<TSpecCheckNode*>(n.get());
        if (!a || !a->ZeroWidth || a->MinCount < 1) break;  // "\b*" may hold nowhere
        LeadAnchors.push_back(a);
      }
      if (!FirstKnown)
        for (auto& n : seq) {
          auto* lit = dynamic_cast<TCharSeqNode*>(n.get());
          if (!lit || lit->MinCount < 1) continue;
          const Char u = lit->Units[0];
          if (lit->IgnoreCase && u >= 0x80) continue;  // non-ASCII folding has many spellings
          Required = u;
          RequiredAlt = (lit->IgnoreCase && u >= 'A' && u <= 'Z') ? Char(u + 32) : u;
          RequiredFolds = lit->IgnoreCase;
          break;
        }
    }
    TableAlternatives(this);
    FindRun();
  }
  // Anchors the only alternative starts with; a search tests them first.
  std::vector<TRENodeBase*> LeadAnchors;

  // An expression that is one sequence of greedy single-character tests
  // (classes, sets, literal units), where every test behind the first
  // repeated one may also match nothing: no step of it ever needs to be
  // undone, so over ASCII text it matches in one pass (MatchRun).
  struct TRunStep {
    const bool* Ascii;  // the unit test of a class or set; nil for a literal
    Char Unit;          // the literal unit, folded under i
    bool Fold;
    Integer Min, Max;   // Max -1: unlimited
  };
  std::vector<TRunStep> Run;
  bool RunKnown = false;
  void FindRun() {
    Run.clear();
    RunKnown = false;
    if (Children.size() != 1 || SubExpressions.size() != 1 || NonGreedy || MinCount != 1 || MaxCount != 1) return;
    bool repeated = false;
    for (auto& n : static_cast<TreBranchNode*>(Children.front().get())->Children) {
      TRENodeBase* node = n.get();
      if (node->NonGreedy || node->ZeroWidth || node->MaxCount == 0) return;
      if (repeated && node->MinCount != 0) return;
      if (node->MinCount != node->MaxCount) repeated = true;
      if (node->CharTest) {
        Run.push_back({static_cast<TCharTestNode*>(node)->Ascii, 0, false, node->MinCount, node->MaxCount});
        continue;
      }
      auto* lit = dynamic_cast<TCharSeqNode*>(node);
      if (!lit || lit->Units.empty()) return;
      for (Char u : lit->Units)
        if (u >= 128) return;
      if (lit->Units.size() == 1) {
        Run.push_back({nullptr, lit->Units[0], lit->IgnoreCase, node->MinCount, node->MaxCount});
        continue;
      }
      if (node->MinCount != 1 || node->MaxCount != 1) return;
      for (Char u : lit->Units) Run.push_back({nullptr, u, lit->IgnoreCase, 1, 1});
    }
    // Long sequences stay with the matcher, which answers them as it always
    // did (its depth limit included).
    RunKnown = !Run.empty() && Run.size() <= 256;
  }
  // A forward match at Pos over Flat: 1 with End behind the match, 0 when
  // there is none, -1 when a unit beyond ASCII is met (the matcher must tell).
  int MatchRun(const Char* Flat, Integer Len, Integer Pos, Integer& End) const {
    Integer p = Pos;  // 1-based
    for (const TRunStep& s : Run) {
      Integer k = 0;
      while (s.Max < 0 || k < s.Max) {
        if (p > Len) break;
        const Char u = Flat[p - 1];
        if (u >= 128) return -1;
        const bool ok = s.Ascii ? s.Ascii[u] : ((s.Fold && u >= 'a' && u <= 'z') ? Char(u - 32) : u) == s.Unit;
        if (!ok) break;
        ++p;
        ++k;
      }
      if (k < s.Min) return 0;
    }
    End = p;
    return 1;
  }

 private:
  void FindFirstUnits() {
    FirstUnitCount = 0;
    if (!FirstKnown) return;
    Integer n = 0;
    for (Char u = 0; u < 128; ++u)
      if (FirstAscii[u]) {
        if (n == 4) return;
        FirstUnits[n++] = u;
      }
    // Only literal runs say exactly which other units they may start with.
    for (TRENodeBase* f : FirstNodes) {
      auto* lit = dynamic_cast<TCharSeqNode*>(f);
      if (!lit || lit->Units[0] >= 128) return;
      if (lit->IgnoreCase)
        for (char32_t u = 128; u < 0x10000; ++u)
          if (UpCaseChar(static_cast<Char>(u)) == lit->Units[0]) return;
    }
    FirstUnitCount = n;
  }

  // The testable nodes one of which takes the first character of every match
  // of G; false when some alternative may start otherwise. Anchors and
  // lookarounds in front take no text and are looked through.
  static bool CollectFirst(TreSubExpr* G, std::vector<TRENodeBase*>& Out) {
    for (auto& alt : G->Children)
      if (!CollectBranch(static_cast<TreBranchNode*>(alt.get()), Out)) return false;
    return true;
  }
  static bool CollectBranch(TreBranchNode* B, std::vector<TRENodeBase*>& Out) {
    for (auto& n : B->Children) {
      TRENodeBase* first = n.get();
      if (first->ZeroWidth) continue;
      if (first->MinCount < 1) return false;
      if (first->Testable) {
        Out.push_back(first);
        return true;
      }
      auto* g = dynamic_cast<TreSubExpr*>(first);
      return g && !g->Children.empty() && CollectFirst(g, Out);
    }
    return false;
  }
  // Gives every alternative below N whose first character is known its table.
  static void TableAlternatives(TRENodeBase* N) {
    if (auto* z = dynamic_cast<TZeroWidthBase*>(N)) {
      TableAlternatives(z->BodyNode());
      return;
    }
    auto* list = dynamic_cast<TreListNodeBase*>(N);
    if (!list) return;
    if (auto* b = dynamic_cast<TreBranchNode*>(N)) {
      std::vector<TRENodeBase*> first;
      b->FirstAscii.reset();
      if (CollectBranch(b, first)) {
        b->FirstAscii.reset(new bool[128]());
        for (Char u = 0; u < 128; ++u)
          for (TRENodeBase* f : first)
            if (f->MayStartWith(u)) b->FirstAscii[u] = true;
      }
    }
    for (auto& c : list->Children) TableAlternatives(c.get());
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
    const Integer s = subs[static_cast<size_t>(Group)]->MatchStart, e = subs[static_cast<size_t>(Group)]->MatchEnd;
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
      Char a = C.At(from - 1 + k), b = C.At(lo - 1 + k);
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
class TZeroWidth : public TZeroWidthBase {
 public:
  bool Behind;
  bool Negative;
  std::unique_ptr<TreBranchNode> Body;
  TZeroWidth(TreSubExpr* P, bool ABehind, bool ANegative, TreBranchNode* ABody)
      : TZeroWidthBase(P), Behind(ABehind), Negative(ANegative), Body(ABody) {
    ZeroWidth = true;
  }
  TRENodeBase* BodyNode() const override { return Body.get(); }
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

Integer MatchNode(TRENodeBase* N, TMatchCtx& C, Integer& Pos, bool Back);

// The rest of the expression from M; not entered where M cannot take the first
// character, which is exactly what entering it would find.
inline Integer MatchRest(TRENodeBase* M, TMatchCtx& C, Integer& Pos, bool Back) {
  if (!M) return 2;
  if (M->Testable && M->MinCount > 0) {
    if (M->CharTest && !Back) {
      if (Pos > C.Len) return 0;
      const Char u = C.At(Pos - 1);
      if (u < 128 && !static_cast<TCharTestNode*>(M)->Ascii[u]) return 0;
    } else if (M->FirstFails(C, Pos, Back)) {
      return 0;
    }
  }
  return MatchNode(M, C, Pos, Back);
}

// A greedy repeat of a simple node: the repetitions are taken as far as they
// go, then the rest is tried from the highest count down, which finds what
// trying the counts upward finds: the highest count at which the whole rest
// matches (2); failing that, the highest count at which the rest matched up to
// the end of its group, or for the last node of an alternative the highest
// count (1).
Integer MatchSimpleGreedy(TRENodeBase* N, TMatchCtx& C, Integer& Pos, bool Back) {
  const Integer StartPos = Pos;
  const bool* ascii = (N->CharTest && !Back) ? static_cast<TCharTestNode*>(N)->Ascii : nullptr;
  for (Integer k = 0; k < N->MinCount; ++k) {
    if (ascii && Pos <= C.Len) {
      const Char u = C.At(Pos - 1);
      if (u < 128) {
        if (!ascii[u]) {
          Pos = StartPos;
          return 0;
        }
        ++Pos;
        continue;
      }
    }
    if (!N->MatchDir(C, Pos, Back)) {
      Pos = StartPos;
      return 0;
    }
  }
  Integer Count = N->MinCount;
  const Integer Max = N->MaxCount < 0 ? 0x7FFFFFFF : N->MaxCount;
  if (ascii) {
    // ASCII units by the table over the window's units, others by the node.
    Integer p = Pos;
    while (Count < Max && p <= C.Len) {
      C.At(p - 1);  // brings the unit into the window
      const Char* w = C.W;  // w[i] is the unit at offset base + i
      const Integer base = C.WLo, end = std::min(C.WLo + C.WLen, C.Len) - base;
      const Integer i0 = p - 1 - base;
      const Integer room = Max - Count;
      const Integer lim = room < end - i0 ? i0 + room : end;
      Integer i = i0;
      while (i < lim && w[i] < 128 && ascii[w[i]]) ++i;
      Count += i - i0;
      p = base + i + 1;
      if (i == lim) {
        if (lim == end) continue;  // the window's end: on in the next one
        break;                     // the maximum count
      }
      if (w[i] < 128) break;
      Integer q = p;
      if (!N->MatchDir(C, q, Back)) break;
      p = q;
      ++Count;
    }
    Pos = p;
  } else {
    while (Count < Max) {
      const Integer before = Pos;
      if (!N->MatchDir(C, Pos, Back) || Pos == before) {
        Pos = before;
        break;
      }
      ++Count;
    }
  }
  TreSubExpr* P = N->Parent;
  const bool IsLast = P && (!N->Next || N->Next->Parent != P);
  TRENodeBase* Rest = N->Next ? N->Next : (IsLast ? GetNextNode(P) : nullptr);
  auto edge = [&]() -> Integer& { return Back ? P->MatchStart : P->MatchEnd; };
  const Integer Top = Pos;
  Integer Result = 0, ResPos = 0, BestEnd = 0;
  for (;;) {
    const Integer Cur = Pos;
    if (IsLast) edge() = Cur;
    Integer p = Cur;
    const Integer R = MatchRest(Rest, C, p, Back);
    if (R == 2) {
      BestEnd = Cur;
      Result = 2;
      ResPos = p;
      break;
    }
    if (Result == 0 && (IsLast || R == 1)) {
      Result = 1;
      ResPos = Cur;
    }
    if (Count == N->MinCount) break;
    Pos = N->StepBack(C, Pos, Back, StartPos);
    --Count;
  }
  if (Result > 0) {
    Pos = ResPos;
    if (IsLast) edge() = Result == 2 ? BestEnd : Top;
  } else {
    Pos = StartPos;
    if (IsLast) edge() = 0;
  }
  return Result;
}

// A node other than a group matched exactly once: the count loop of
// MatchNode (or MatchSimpleGreedy) run for its one count. The node's own
// result gives way to the rest's, as there.
Integer MatchSimpleOnce(TRENodeBase* N, TMatchCtx& C, Integer& Pos, bool Back) {
  const Integer StartPos = Pos;
  Integer Cur = Pos;
  if (N->CharTest && !Back && Cur <= C.Len && C.At(Cur - 1) < 128) {
    if (!static_cast<TCharTestNode*>(N)->Ascii[C.At(Cur - 1)]) return 0;
    ++Cur;
  } else if (!N->MatchDir(C, Cur, Back)) {
    Pos = StartPos;
    return 0;
  }
  TreSubExpr* P = N->Parent;
  const bool IsLast = P && (!N->Next || N->Next->Parent != P);
  TRENodeBase* Rest = N->Next ? N->Next : (IsLast ? GetNextNode(P) : nullptr);
  if (IsLast) (Back ? P->MatchStart : P->MatchEnd) = Cur;
  Integer p = Cur;
  const Integer R = MatchRest(Rest, C, p, Back);
  if (IsLast) (Back ? P->MatchStart : P->MatchEnd) = Cur;
  if (R == 2) {
    Pos = p;
    return 2;
  }
  if (IsLast || R == 1) {
    Pos = Cur;
    return 1;
  }
  Pos = StartPos;
  if (IsLast) (Back ? P->MatchStart : P->MatchEnd) = 0;
  return 0;
}

// The node with its repetitions, then the rest of the expression. Forward, the
// last node of an alternative keeps its group's MatchEnd; backward, MatchStart.
Integer MatchNode(TRENodeBase* N, TMatchCtx& C, Integer& Pos, bool Back) {
  if (!N) return 2;
  TDepthGuard guard(C);
  C.Step();
  // Matched once, laziness makes no difference.
  if (N->MinCount == 1 && N->MaxCount == 1 && !N->IsGroup()) return MatchSimpleOnce(N, C, Pos, Back);
  if (N->Simple && !N->NonGreedy) return MatchSimpleGreedy(N, C, Pos, Back);
  const Integer StartPos = Pos;
  Integer Result = 0, R = 0;
  for (Integer k = 0; k < N->MinCount; ++k) {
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
      if (R != 2) R = MatchRest(GetNextNode(N), C, Pos, Back);
    } else if (N->Next) {
      R = MatchRest(N->Next, C, Pos, Back);
    } else if (IsLast) {
      R = MatchRest(GetNextNode(P), C, Pos, Back);
    } else {
      R = 2;
    }
    // A count at which the whole rest matched is never given up for one at
    // which it matched only to the end of its group.
    if (R == 2) {
      ResPos = Pos;
      BestEnd = Cur;
      Pos = Cur;
      Result = 2;
      if (N->NonGreedy) break;
    } else if (IsLast) {
      Pos = Cur;
      if (Result != 2) {
        ResPos = Cur;
        Result = 1;
      }
    } else if (R == 1) {
      Pos = Cur;
      if (Result != 2) {
        ResPos = Cur;
        Result = 1;
      }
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
  // Forward, an alternative whose first character cannot be the one at Pos is
  // passed over (it would answer 0).
  const bool atEnd = !Back && Pos > C.Len;
  const Char u = (!Back && Pos >= 1 && !atEnd) ? C.At(Pos - 1) : Char(0xFFFF);
  for (auto& alt : Children) {
    if (!Back) {
      const bool* first = static_cast<TreBranchNode*>(alt.get())->FirstAscii.get();
      if (first && (atEnd || (u < 128 && !first[u]))) continue;
    }
    Pos = StartPos;  // every alternative starts where the group starts
    auto& seq = static_cast<TreBranchNode*>(alt.get())->Children;
    const Integer R = seq.empty() ? 1 : MatchNode(seq.front().get(), C, Pos, Back);
    if (NonGreedy) {
      if (R > 0) {
        SavedEnd = MatchEnd;
        SavedStart = MatchStart;
        Best = R;
        break;
      }
    } else if (R > Best) {
      SavedEnd = MatchEnd;
      SavedStart = MatchStart;
      Best = R;
      if (R == 2) break;
    }
  }
  Pos = StartPos;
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
    ParseNodes(B, Parent, Mods);
    B->JoinLiterals();
  }

  void ParseNodes(TreBranchNode* B, TreSubExpr* Parent, Word Mods) {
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
          node = new TClassNode(Parent, (Mods & MaskModS) ? Char('.') : Char(':'), Wide);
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
          if (IsHigh(c) && !AtEnd() && IsLow(Cur())) {  // a character beyond the basic plane
            node = new TCharSeqNode(Parent, String{c, Cur()}, Mods & MaskModI);
            ++P;
          } else {
            node = new TCharSeqNode(Parent, String(1, c), Mods & MaskModI);
          }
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
    if (AtEnd()) return new TCharSeqNode(Parent, u"\\", ic);
    const Char e = Cur();
    ++P;
    Char ch;
    if (EscapeChar(e, ch)) return new TCharSeqNode(Parent, String(1, ch), ic);
    if (e == 'x') return new TCharSeqNode(Parent, String(1, ParseHex()), ic);
    if (e >= '1' && e <= '9') {
      const Integer n = e - '0';
      if (n >= static_cast<Integer>(Root->SubExpressions.size())) CompileError(u"Invalid reference");
      return new TRefNode(Parent, n, ic);
    }
    if (e == 'A' || e == 'Z' || e == 'b' || e == 'B' || e == 'z') return new TSpecCheckNode(Parent, e);
    if (const Char cls = CheckClassLetter(e, Mods)) return new TClassNode(Parent, cls, Wide);
    return new TCharSeqNode(Parent, String(1, e), ic);
  }

  // One member character of a set, escapes resolved; Class is set instead for a
  // class escape. P stands behind the member.
  char32_t SetMember(Word Mods, Char& Class) {
    Class = 0;
    SkipBlanks(Mods);
    if (AtEnd()) CompileError(u"Unexpected end of expression");
    const Char c = Cur();
    ++P;
    if (IsHigh(c) && !AtEnd() && IsLow(Cur())) {
      const Char l = Cur();
      ++P;
      return Combine(c, l);
    }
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
      const char32_t a = SetMember(Mods, cls);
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
      const char32_t b = SetMember(Mods, cls2);
      if (cls2) {  // a "-" before a class: the character, "-" and the class
        set->AddChar(a);
        set->AddChar('-');
        set->Classes.push_back(cls2);
        continue;
      }
      if (b < a) CompileError(u"Invalid set range");
      set->AddRange(a, b);
    }
    set->Complete();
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
  FTooComplex = false;
  NoteFirstFilter();
}

void TvqRegExpr::NoteFirstFilter() {
  FilterGeneration.fetch_add(1, std::memory_order_relaxed);
  FFirstFilter = (FTree && FCompileTried && !FTriedWide && FTree->FirstKnown) ? FTree->FirstAscii : nullptr;
}

bool TvqRegExpr::IsEmpty() const { return !FTree || FTree->Children.empty(); }

void TvqRegExpr::CompileText(const String& Text, bool Wide) {
  FMatchOk = false;
  if (FTree)
    FTree->Clear();
  else
    FTree = new TreRootNode(this);
  FIsWideCompiled = Wide;
  FFirstFilter = nullptr;  // the table is being rebuilt
  FilterGeneration.fetch_add(1, std::memory_order_relaxed);
  if (Text.empty()) return;
  try {
    TReCompiler(*this, Text, FTree, Wide).CompileRoot(FModifierFlags);
    FTree->Analyse();
  } catch (...) {
    Invalidate();
    throw;
  }
}

void TvqRegExpr::CompileAnsi(const String& Text) {
  CompileText(Text, IsMultiByteCodePage(FCodePage));
  FCompileTried = true;
  NoteFirstFilter();
}

void TvqRegExpr::CompileWide(const String& WText) {
  CompileText(WText, true);
  FCompileTried = true;
  NoteFirstFilter();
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
  NoteFirstFilter();
  return !IsEmpty();
}

namespace {

// The whole text of a String as one window.
TMatchCtx FlatCtx(const Char* Text, Integer Len) {
  TMatchCtx c;
  c.W = Text;
  c.WLen = Len;
  c.Len = Len;
  return c;
}

Integer ClampLength(size_t N) { return static_cast<Integer>(std::min<size_t>(N, 0x7FFFFFFE)); }

// The first index in [I, Hi) of W whose unit is one of Units (Count 1 to 4);
// Hi when there is none.
Integer ScanUnits(const Char* W, Integer I, Integer Hi, const Char* Units, Integer Count) {
  const Char a = Units[0], b = Units[Count > 1 ? 1 : 0], c = Units[Count > 2 ? 2 : 0], d = Units[Count > 3 ? 3 : 0];
#if defined(__SSE2__)
  const __m128i ta = _mm_set1_epi16(static_cast<short>(a)), tb = _mm_set1_epi16(static_cast<short>(b));
  const __m128i tc = _mm_set1_epi16(static_cast<short>(c)), td = _mm_set1_epi16(static_cast<short>(d));
  for (; I + 8 <= Hi; I += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(W + I));
    const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, ta), _mm_cmpeq_epi16(v, tb)),
                                   _mm_or_si128(_mm_cmpeq_epi16(v, tc), _mm_cmpeq_epi16(v, td)));
    const int mask = _mm_movemask_epi8(m);
    if (mask) return I + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
  }
#endif
  for (; I < Hi; ++I) {
    const Char u = W[I];
    if (u == a || u == b || u == c || u == d) return I;
  }
  return Hi;
}

}  // namespace

bool TvqRegExpr::DoMatch(const Char* Flat, const TReTextSource* Src, Integer Len, Integer& Pos, bool Backward) {
  FMatchOk = false;
  if (!Compile(false)) return false;
  if (FTooComplex) throw ERegExprError(FTooComplexText);
  if (Pos < 1) Pos = 1;
  if (Pos > Len + 1) Pos = Len + 1;
  if (Flat && FTree->FirstKnown && !Backward && (Pos > Len || (Flat[Pos - 1] < 128 && !FTree->FirstAscii[Flat[Pos - 1]])))
    return false;
  TMatchCtx c = FlatCtx(Flat, Flat ? Len : 0);
  c.Src = Src;
  c.Len = Len;
  c.UnicodeBreaks = FIsWideCompiled;
  c.Limit = FStepLimit > 0 ? FStepLimit : kDefaultStepLimit;
  c.Root = FTree;
  if (FTree->FirstKnown && !Backward) {
    if (Pos > Len) return false;  // every match takes a character
    const Char u = c.At(Pos - 1);
    if (u < 128) {
      if (!FTree->FirstAscii[u]) return false;
    } else {
      bool possible = false;
      for (TRENodeBase* n : FTree->FirstNodes)
        if (!n->FirstFails(c, Pos, false)) {
          possible = true;
          break;
        }
      if (!possible) return false;
    }
  }
  if (Flat && !Backward && FTree->RunKnown) {
    Integer e = 0;
    const int r = FTree->MatchRun(Flat, Len, Pos, e);
    if (r == 0) return false;
    if (r > 0) {
      for (TreSubExpr* g : FTree->SubExpressions) g->MatchStart = g->MatchEnd = -1;
      FTree->MatchStart = Pos;
      FTree->MatchEnd = e;
      Pos = e;
      FMatchOk = true;
      return true;
    }
  }
  for (TRENodeBase* a : FTree->LeadAnchors) {  // the matcher would test them first
    Integer q = Pos;
    if (!a->MatchDir(c, q, Backward)) return false;
  }
  for (TreSubExpr* g : FTree->SubExpressions) g->MatchStart = g->MatchEnd = -1;
  Integer p = Pos;
  bool ok;
  try {
    // The root is not repeated and nothing follows it: its own match is the
    // whole match.
    ok = FTree->MatchDir(c, p, Backward) > 0;
  } catch (const ERegExprError& E) {
    FTooComplex = true;
    FilterGeneration.fetch_add(1, std::memory_order_relaxed);
    FTooComplexText = E.Message;
    throw;
  }
  if (ok) Pos = p;
  FMatchOk = ok;
  return ok;
}

bool TvqRegExpr::DoSearch(const Char* Flat, const TReTextSource* Src, Integer Len, Integer& Start, Integer& End) {
  FMatchOk = false;
  if (!Compile(false)) return false;
  if (FTooComplex) throw ERegExprError(FTooComplexText);
  if (Start < 1) Start = 1;
  if (Start > Len + 1) return false;
  TMatchCtx c = FlatCtx(Flat, Flat ? Len : 0);
  c.Src = Src;
  c.Len = Len;
  c.UnicodeBreaks = FIsWideCompiled;
  c.Limit = FStepLimit > 0 ? FStepLimit : kDefaultStepLimit;
  c.Root = FTree;
  TreRootNode* root = FTree;
  const bool* first = root->FirstAscii;
  // Next occurrence (0-based) of the unit every match contains; none: no match
  // can start at or before it... nor anywhere, when there is none at all.
  Integer required = -1;
  auto findRequired = [&](Integer From) {
    for (Integer i = From; i < Len; ++i) {
      const Char u = c.At(i);
      if (u == root->Required || u == root->RequiredAlt) return i;
      if (root->RequiredFolds && u >= 0x80 && UpCaseChar(u) == root->Required) return i;
    }
    return Len;
  };
  for (Integer pos = Start; pos <= Len + 1; ++pos) {
    if (root->Required) {
      if (required < pos - 1) required = findRequired(pos - 1);
      if (required >= Len) return false;
    }
    if (root->FirstKnown) {
      // Skip the positions no first node accepts: ASCII by the table, over the
      // window's units; the rest by the nodes.
      while (pos <= Len) {
        c.At(pos - 1);  // brings the unit into the window
        const Char* w = c.W;  // w[i] is the unit at offset base + i
        const Integer base = c.WLo, hi = std::min(c.WLo + c.WLen, Len) - base;
        Integer i = pos - 1 - base;
        if (root->FirstUnitCount) {
          i = ScanUnits(w, i, hi, root->FirstUnits, root->FirstUnitCount);
          pos = base + i + 1;
          if (i >= hi) continue;
          break;
        }
        while (i < hi && w[i] < 128 && !first[w[i]]) ++i;
        pos = base + i + 1;
        if (i >= hi) continue;
        if (w[i] < 128) break;
        bool any = false;
        for (TRENodeBase* n : root->FirstNodes)
          if (!n->FirstFails(c, pos, false)) {
            any = true;
            break;
          }
        if (any) break;
        ++pos;
      }
      if (pos > Len) return false;  // every first node takes a character
    }
    bool anchored = true;
    for (TRENodeBase* a : root->LeadAnchors) {
      Integer q = pos;
      if (!a->MatchDir(c, q, false)) {
        anchored = false;
        break;
      }
    }
    if (!anchored) continue;
    for (TreSubExpr* g : root->SubExpressions) g->MatchStart = g->MatchEnd = -1;
    Integer p = pos;
    c.Steps = 0;
    bool ok;
    try {
      ok = root->MatchDir(c, p, false) > 0;
    } catch (const ERegExprError& E) {
      FTooComplex = true;
      FilterGeneration.fetch_add(1, std::memory_order_relaxed);
      FTooComplexText = E.Message;
      throw;
    }
    if (ok) {
      FMatchOk = true;
      Start = pos;
      End = p;
      return true;
    }
  }
  return false;
}

bool TvqRegExpr::Match(const String& Text, Integer& Pos, bool Backward) {
  return DoMatch(Text.data(), nullptr, ClampLength(Text.size()), Pos, Backward);
}

bool TvqRegExpr::Match(const TReTextSource& Text, Integer& Pos, bool Backward) {
  const Integer len = Text.TextLength();
  return DoMatch(nullptr, &Text, len, Pos, Backward);
}

bool TvqRegExpr::Search(const String& Text, Integer& Start, Integer& End) {
  return DoSearch(Text.data(), nullptr, ClampLength(Text.size()), Start, End);
}

bool TvqRegExpr::Search(const TReTextSource& Text, Integer& Start, Integer& End) {
  return DoSearch(nullptr, &Text, Text.TextLength(), Start, End);
}

Integer TvqRegExpr::MatchLength(const String& Text, Integer Pos, bool Backward) {
  const Integer len = ClampLength(Text.size());
  Pos = std::clamp(Pos, 1, len + 1);
  // Most positions of a token rule fail on their first character: answered
  // here, as DoMatch would.
  if (FTree && FCompileTried && !FTriedWide && !FTooComplex && !Backward && FTree->FirstKnown) {
    const Char* t = Text.data();
    if (Pos > len || (t[Pos - 1] < 128 && !FTree->FirstAscii[t[Pos - 1]])) {
      FMatchOk = false;
      return 0;
    }
    if (FTree->RunKnown) {  // as DoMatch would answer it
      Integer e = 0;
      const int r = FTree->MatchRun(t, len, Pos, e);
      if (r == 0) {
        FMatchOk = false;
        return 0;
      }
      if (r > 0) {
        for (TreSubExpr* g : FTree->SubExpressions) g->MatchStart = g->MatchEnd = -1;
        FTree->MatchStart = Pos;
        FTree->MatchEnd = e;
        FMatchOk = true;
        return e - Pos;
      }
    }
  }
  Integer p = Pos;
  if (!DoMatch(Text.data(), nullptr, len, p, Backward)) return 0;
  return Backward ? Pos - p : p - Pos;
}

Integer TvqRegExpr::MatchLength(const TReTextSource& Text, Integer Pos, bool Backward) {
  Pos = std::clamp(Pos, 1, Text.TextLength() + 1);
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

String TvqRegExpr::SubExprText(const TReTextSource& Text, Integer Index) const {
  Integer s, e;
  if (!SubExprSpan(Index, s, e)) return String();
  const Integer len = Text.TextLength();
  if (s > len) return String();
  e = std::min(e, len + 1);
  String r;
  r.reserve(static_cast<size_t>(e - s));
  for (Integer i = s - 1; i < e - 1;) {
    Integer ps = 0, pn = 0;
    const Char* piece = Text.TextPiece(i, ps, pn);
    const Integer n = std::min(e - 1, ps + pn) - i;
    r.append(piece + (i - ps), static_cast<size_t>(n));
    i += n;
  }
  return r;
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
