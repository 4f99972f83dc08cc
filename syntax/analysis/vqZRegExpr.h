// TvqRegExpr: the editor's own regular-expression engine. An expression is
// compiled into a tree of nodes and matched at one given position of a text,
// forward or backward (Match: callers move the start position, as the
// tokenizer does), or searched for from a position forward (Search). After a
// match, the text of every group can be read and a replacement template
// expanded.
//
// Positions are 1-based string positions. The text is UTF-16; a surrogate pair
// is one character to "." and the classes and sets (they take both units, and
// no match ends between them); every other unit is one character. The "locale"
// classes (\d \l \w \s \h under the r modifier) are the Unicode classes of the
// basic plane (a character beyond it is in none of them); case folding is
// Unicode simple upper-casing.
//
// Matching is a backtracking continuation matcher whose cost can grow
// exponentially with the expression; every match therefore runs under a step
// budget (StepLimit, a fixed number of backtracking steps per attempt, however
// long the text) and a recursion limit, and raises ERegExprError when either is
// exhausted, so a pathological rule ends with an error instead of hanging. An
// expression that ran out of budget once raises the same error at once on every
// later match (TooComplex) until its expression, modifiers or budget change, so
// a bad rule costs one budget, not one per position.
//
// The text is a String or a TReTextSource, which hands out the text in pieces
// (the memo's buffer keeps its text in blocks and is matched without joining).
#pragma once

#include <atomic>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/rtl/SysUtils.h"

// Compile errors (the texts of the table in the header comment of the .cpp) and
// exhausted match budgets.
ZEL_DECLARE_EXCEPTION(ERegExprError, Exception)

class TvqRegExpr;
class TreRootNode;

// Text that the engine reads in contiguous pieces. Offsets are 0-based.
class TReTextSource {
 public:
  virtual ~TReTextSource() = default;
  virtual Integer TextLength() const = 0;
  // The piece holding offset Index (0 <= Index < TextLength()): its first
  // character; Start and Count receive the piece's offset and length (>= 1).
  // The pointer stays valid until the text changes.
  virtual const Char* TextPiece(Integer Index, Integer& Start, Integer& Count) const = 0;
};

// Modifier bits.
enum : Word {
  MaskModI = 1,   // letters compare without case
  MaskModR = 2,   // \d \l \w use the Unicode classes (else the ASCII \k \g \c)
  MaskModS = 4,   // "." also matches CR and LF
  MaskModG = 8,   // repeaters greedy unless followed by "?" (else all lazy)
  MaskModM = 16,  // "^" and "$" at line starts and ends (else start/end of text)
  MaskModX = 32,  // blanks and "#" comments in the expression are ignored
};

// The modifiers of a new expression: i, r, g, m and x set, s clear.
constexpr Word RegExprModifierDefault = MaskModI | MaskModR | MaskModG | MaskModM | MaskModX;

class TvqRegExpr : public TPersistent {
  ZEL_DECLARE_CLASS(TvqRegExpr, TPersistent)
  TvqRegExpr();
  ~TvqRegExpr() override;

  // Published.
  const String& Expression() const { return FExpression; }
  void SetExpression(const String& Value);
  Word ModifierFlags() const { return FModifierFlags; }
  void SetModifierFlags(Word Value);
  // "(?" set letters in "irsgmx" order, "-" and the clear letters, ")".
  String ModifierStr() const;
  // "(?...)" texts are applied with ParseModifiers; other texts are ignored.
  void SetModifierStr(const String& Value);
  // Bits that inline "(?...)" groups of the expression cannot change.
  Word ModifiersStatic() const { return FModifiersStatic; }
  void SetModifiersStatic(Word Value) { FModifiersStatic = Value; }
  // Kept for the lexer files; the text is UTF-16 already, so the code page only
  // decides whether the line-break class is CR/LF (single-byte code pages) or
  // the Unicode one (multi-byte code pages).
  Cardinal CodePage() const { return FCodePage; }
  void SetCodePage(Cardinal Value);

  void Assign(TPersistent* Source) override;

  // Frees the compiled tree; MatchOk becomes false.
  void Invalidate();
  // No tree, or a tree without alternatives.
  bool IsEmpty() const;
  // Compiles when not compiled yet (or compiled the other way); errors are kept
  // (ErrorText) and not retried until the expression or the modifiers change.
  // Answers not IsEmpty.
  bool Compile(bool Wide) { return (FCompileTried && Wide == FTriedWide) ? !IsEmpty() : CompileNow(Wide); }
  bool IsInvalid() { return !Compile(false); }
  // Compile now, raising ERegExprError (or EConvertError for a bad \x value).
  void CompileAnsi(const String& Text);
  void CompileWide(const String& WText);
  // The error of the last failed compilation, '' when it succeeded.
  const String& ErrorText() const { return FErrorText; }

  // Matches at Pos (below 1 counts as 1; beyond the end as the end). On success
  // Pos is the match's end (forward) or start (backward). Raises ERegExprError
  // when the step budget or the recursion limit runs out.
  bool Match(const String& Text, Integer& Pos, bool Backward = false);
  bool Match(const TReTextSource& Text, Integer& Pos, bool Backward = false);
  // Length of the match at Pos, 0 when none (an empty match also gives 0).
  Integer MatchLength(const String& Text, Integer Pos, bool Backward = false);
  Integer MatchLength(const TReTextSource& Text, Integer Pos, bool Backward = false);
  // The first forward match at or behind Start: on success Start is where it
  // begins and End where it ends (exclusive); the groups are those of that
  // match, as after Match at Start. The same as calling Match at Start,
  // Start + 1, ... but without the per-position work. An empty match counts.
  bool Search(const String& Text, Integer& Start, Integer& End);
  bool Search(const TReTextSource& Text, Integer& Start, Integer& End);
  // True when no forward match can start with the ASCII unit U, as the
  // compiled expression's first-character table tells; false when it cannot
  // tell (not compiled yet, compiled wide, no table, U beyond ASCII). Lets a
  // caller with many expressions pass over those that fail at once.
  bool FirstCharFails(Char U) const { return U < 128 && FFirstFilter && !FTooComplex && !FFirstFilter[U]; }
  // Counts every change of any expression's FirstCharFails answers (a
  // compilation, a new budget, a budget run out): callers that keep tables of
  // those answers rebuild them after one.
  static inline std::atomic<Cardinal> FilterGeneration{0};
  bool MatchOk() const { return FMatchOk; }
  // Text of group Index of the last match (0 the whole match); '' when unset.
  String SubExprText(const String& Text, Integer Index) const;
  String SubExprText(const TReTextSource& Text, Integer Index) const;
  // Start and end (exclusive), 1-based, of group Index; false when unset.
  bool SubExprSpan(Integer Index, Integer& Start, Integer& End) const;
  Integer SubExprCount() const;
  // Expands \0..\9, the escape letters a e f n r t, and "\x" as x.
  String Substitute(const String& Text, const String& Template) const;

  void SetModifier(Word Bits, bool On);
  // Applies a modifier text ("i-sx") to Flags; raises "Unexpected modifier".
  void ParseModifiers(const String& Text, Word& Flags) const;

  // Backtracking steps one match attempt may take; 0 (the default) means
  // 2,000,000, which no sound rule comes near: a simple repeat such as ".*"
  // costs steps only where the rest of the expression can start, not per
  // character. The budget does not depend on the text's length.
  Int64 StepLimit() const { return FStepLimit; }
  void SetStepLimit(Int64 Value) {
    FStepLimit = Value;
    FTooComplex = false;
    FilterGeneration.fetch_add(1, std::memory_order_relaxed);
  }
  // A match ran out of the budget or the recursion limit since the expression,
  // the modifiers or the budget last changed; every match raises until then.
  bool TooComplex() const { return FTooComplex; }

  bool IsWideCompiled() const { return FIsWideCompiled; }

  static void RegisterMembers();

 private:
  void CompileText(const String& Text, bool Wide);
  bool CompileNow(bool Wide);
  // The text is Flat (Len units) or, when Flat is nil, Src.
  bool DoMatch(const Char* Flat, const TReTextSource* Src, Integer Len, Integer& Pos, bool Backward);
  bool DoSearch(const Char* Flat, const TReTextSource* Src, Integer Len, Integer& Start, Integer& End);
  // Points at the tree's first-character table while a plain (not wide)
  // compilation with a known first character is in force; else nil.
  void NoteFirstFilter();
  const bool* FFirstFilter = nullptr;
  TreRootNode* FTree = nullptr;
  Word FModifierFlags = RegExprModifierDefault;
  Word FModifiersStatic = 0;
  bool FMatchOk = false;
  bool FIsWideCompiled = false;
  bool FCompileTried = false;  // a compilation ran since the last Invalidate
  bool FTriedWide = false;     // ... and whether it was asked for wide
  Cardinal FCodePage = 0;
  String FExpression;
  String FErrorText;
  Int64 FStepLimit = 0;
  bool FTooComplex = false;
  String FTooComplexText;  // the error the budget ran out with
};
