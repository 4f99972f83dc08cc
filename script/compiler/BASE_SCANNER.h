// The language-independent part of the script tokenizers: the source text of one
// module read in place by index, one builder per kind of token, and the compiler
// directives (conditional compilation, defines, included files).
//
// The scanner is not a pure lexer. It counts lines for the compile context, fires
// its progress, include and define hooks, and writes a few instructions straight
// into the code buffer: SEPARATOR for line breaks inside long string literals and
// template text, DEFINE and the switch opcodes for {$DEFINE ...}.
//
// Source is the text followed by three #255 characters; #255 marks the end, so the
// text cannot contain it. PeekChar(1) and PeekChar(2) need no bounds check inside a
// token; reads past the sentinels keep answering #255.
#pragma once

#include <functional>
#include <vector>

#include "script/compiler/BASE_CONTEXT.h"

class TZELParser;

enum TZELTokenClass : Byte {
  tcNone = 0,
  tcKeyword = 1,
  tcIdentifier = 2,
  tcSpecial = 3,
  tcSeparator = 4,
  tcInteger = 5,
  tcFloat = 6,
  tcString = 7,
  tcTemplate = 8,
};

// Punctuation codes carried in TZELToken::Id.
enum : Integer {
  pcOpenRound = -901,
  pcCloseRound = -902,
  pcOpenBracket = -903,
  pcCloseBracket = -904,
  pcSemicolon = -907,
  pcPeriod = -908,
  pcColon = -909,
  pcComma = -910,
  pcEndOfText = -911,
  pcRange = -1001,
  pcAt = -1002,
};

struct TZELToken {
  String Text;
  Integer Id = 0;
  Byte TokenClass = tcNone;
  Variant Value;
  Integer Position = 0;  // 1-based index in the source
};

struct TDefRec {
  Integer Kind = 0;  // 1 IFDEF, 2 IFNDEF, 3 ELSE
  String Name;
  bool Value = false;
};

class TDefStack {
 public:
  void Push(Integer Kind, const String& Name, bool Value) { FItems.push_back({Kind, Name, Value}); }
  void Pop() { FItems.pop_back(); }
  Integer Count() const { return Integer(FItems.size()); }
  const TDefRec& Items(Integer I) const { return FItems[size_t(I) - 1]; }  // 1-based from the bottom
  void Clear() { FItems.clear(); }

 private:
  std::vector<TDefRec> FItems;
};

class TZELScanner;
struct TScannerRec {
  Integer Line = 0, Column = 0;
  Char CurrChar = 0;
  Integer Pos = 0;
  String Source;
};
// How deep included files may nest.
inline constexpr Integer MaxIncludeDepth = 64;

class TScannerStack {
 public:
  void Push(const TZELScanner& S);
  void Pop(TZELScanner* S);  // restores into S when given
  Integer Count() const { return Integer(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  friend class TZELScanner;
  std::vector<TScannerRec> FItems;
};

class TZELScanner : public TObject {
  ZEL_DECLARE_CLASS(TZELScanner, TObject)
  static constexpr Char EndChar = Char(255);

  explicit TZELScanner(TZELParser* AOwner);
  ~TZELScanner() override = default;

  TZELCompileContext* Scripter = nullptr;
  Byte InScript = 0;
  TZELParser* Owner;
  Integer Line = 0;
  Integer Column = -1;
  TZELToken CurrToken;
  TZELToken PendingToken;
  Char CurrChar = 0;
  Integer Pos = 0;
  String Source;
  std::vector<String> FormatNames;
  TDefStack DefStack;
  TScannerStack ScannerStack;
  bool Peeking = false;
  // Off for generated text compiled on behalf of the module (its lines are not
  // the module's).
  bool CountLines = true;

  void SetScripter(TZELCompileContext* AScripter) { Scripter = AScripter; }
  void Reset();
  void SetSource(const String& Text);
  Char ReadChar() {
    ++Pos;
    ++Column;
    CurrChar = size_t(Pos) <= Source.size() && Pos > 0 ? Source[size_t(Pos) - 1] : EndChar;
    return CurrChar;
  }
  Char PeekChar(Integer N) const {
    size_t p = size_t(Pos + N);
    return Pos + N >= 1 && p <= Source.size() ? Source[p - 1] : EndChar;
  }
  virtual void ReadToken();
  void PeekToken(TZELToken& Token) { Peek(Token, 1); }
  void PeekSecondToken(TZELToken& Token) { Peek(Token, 2); }
  String SourceSpan(Integer From, Integer To) const;
  bool IsEndOfText() const { return CurrChar == EndChar; }
  void NewLine();

  // ---- Builders: each starts with CurrChar holding the token's first character
  // and leaves Pos on its last character.
  void ScanIdentifier();
  void ScanWord(const std::function<bool(Char)>& InSet);
  void ScanNumber();
  void ScanHexNumber();
  void ScanString(Char Quote);
  void ScanTemplateText(const String& Prefix);
  void ScanFormatPlaceholder();
  void ScanDirective(Char OpenChar, Char SecondChar);
  void ScanLineBreak();
  void ScanEndOfText();
  void ScanRegExpBody(String& Text);
  void ScanPunctuation(Integer Id);
  void ScanOperator(TZelOpcode Op);

  static bool IsLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
  static bool IsDigit(Char C) { return C >= u'0' && C <= u'9'; }
  static bool IsIdentChar(Char C) { return IsLetter(C) || IsDigit(C) || C == u'_'; }
  static bool IsHexDigit(Char C) {
    return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
  }

 protected:
  // A line break met while reading directives, inactive text and comments: the
  // line is counted without producing a token.
  void SkipLineBreak();
  // Index of the module being compiled (for SEPARATOR), 0 without an owner.
  Integer ModuleIndex() const;
  void EmitSeparator();

 private:
  void Peek(TZELToken& Token, Integer Count);
  bool ConditionsActive() const;
  void SkipToIdentifier();
  void ConsumeClosingBrace() {
    if (PeekChar(1) == u'}') ReadChar();
  }
  struct TSavedState;
  void SaveState(TSavedState& S) const;
  void RestoreState(TSavedState& S);
};
