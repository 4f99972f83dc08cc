/*
 * Turns script text into tokens, one character at a time. SetSource loads a text, and the scan
 * builders fill CurrToken from it, each starting with its first character already in CurrChar and
 * looking ahead with PeekChar. Pos counts from 1 and is the place of CurrChar in Source, so
 * substrings start at Pos - 1. Directives act inside the scanner: an include saves the current
 * text on ScannerStack and puts another in its place until ScanEndOfText returns to it, while
 * DefStack decides which regions are skipped. Line breaks met in literals, templates and skipped
 * text must go through NewLine, or line numbers drift.
 */
#include "script/compiler/BASE_SCANNER.h"

#include <algorithm>

#include "platform/classes/Strings.h"
#include "script/compiler/BASE_PARSER.h"

ZEL_IMPLEMENT_CLASS(TZELScanner, u"BASE_SCANNER")

// ---- scanner stack -----------------------------------------------------------

void TScannerStack::Push(const TZELScanner& S) {
  // Saves a full copy of the text with the place reached, so that reading can go on from there
  // after the included text ends.
  FItems.push_back({S.Line, S.Column, S.CurrChar, S.Pos, S.Source});
}

// The stack must not be empty. With a null S the top record is discarded and no scanner changes.
void TScannerStack::Pop(TZELScanner* S) {
  TScannerRec& r = FItems.back();
  if (S) {
    S->Line = r.Line;
    S->Column = r.Column;
    S->CurrChar = r.CurrChar;
    S->Pos = r.Pos;
    S->Source = std::move(r.Source);
  }
  FItems.pop_back();
}

// ---- scanner -----------------------------------------------------------------

TZELScanner::TZELScanner(TZELParser* AOwner) : Owner(AOwner) {
  Reset();
}

void TZELScanner::Reset() {
  // Pos 0 means that no character has been read yet, as the first one has position 1.
  Pos = 0;
  Line = 0;
  Column = -1;
  Source.clear();
  PendingToken.Text.clear();
  InScript = 0;
  FormatNames.clear();
  DefStack.Clear();
  ScannerStack.Clear();
  Peeking = false;
}

void TZELScanner::SetSource(const String& Text) {
  Reset();
  Source = Text;
  // Three sentinels keep a look-ahead of two characters inside the text even from its last
  // character. ScanString relies on the count: for "abc" the size is 6 and the first sentinel is
  // at 6 - 2 + 1 = 5 - 1, that is position 4.
  Source.append(3, EndChar);
}

Integer TZELScanner::ModuleIndex() const {
  return Owner ? Owner->ModuleIndex : 0;
}

void TZELScanner::EmitSeparator() {
  // Marks the current line in the code buffer. Literals and templates that span lines call this at
  // each break, because no separator token reaches the parser from inside them.
  if (Scripter && Scripter->Code) Scripter->Code->Emit(OP_SEPARATOR, ModuleIndex(), Line, 0);
}

void TZELScanner::NewLine() {
  // Breaks inside an included file are not counted, so Line keeps the value the include gave it
  // until the includer's own line is restored.
  if (ScannerStack.Count() != 0 || !CountLines) return;
  ++Line;
  if (Scripter) ++Scripter->LineCount;
}

void TZELScanner::ReadToken() {
  if (Scripter && Scripter->OnCompilerProgress && Scripter->Code) {
    // N points at the last emitted instruction while the progress handler runs and goes back to 0
    // afterwards.
    Scripter->Code->N = Scripter->Code->Card;
    Scripter->OnCompilerProgress(ModuleIndex());
    Scripter->Code->N = 0;
  }
  // The position of the next character, still unread here. ScanIdentifier and ScanWord set it
  // again once their first character is in CurrChar.
  CurrToken.Position = Pos + 1;
}

// Everything a look-ahead may change. Inside an included file the end of the
// included text pops the scanner stack, so the stack and the text are saved too.
struct TZELScanner::TSavedState {
  Integer LineCount, Pos, Line, Column;
  TZELToken Token, Pending;
  Char Ch;
  Byte InScript;
  bool Included;
  String Source;
  std::vector<TScannerRec> Stack;
};

void TZELScanner::SaveState(TSavedState& S) const {
  S.LineCount = Scripter ? Scripter->LineCount : 0;
  S.Pos = Pos;
  S.Line = Line;
  S.Column = Column;
  S.Token = CurrToken;
  S.Pending = PendingToken;
  S.Ch = CurrChar;
  S.InScript = InScript;
  S.Included = ScannerStack.Count() != 0;
  // The text and the stack are copied only inside an include, which spares a copy of the whole
  // source on an ordinary look-ahead.
  if (S.Included) {
    S.Source = Source;
    S.Stack = ScannerStack.FItems;
  }
}

void TZELScanner::RestoreState(TSavedState& S) {
  // The breaks passed while looking ahead will be read again, so without this they would be
  // counted twice.
  if (Scripter) Scripter->LineCount = S.LineCount;
  Pos = S.Pos;
  Line = S.Line;
  Column = S.Column;
  CurrToken = std::move(S.Token);
  PendingToken = std::move(S.Pending);
  CurrChar = S.Ch;
  InScript = S.InScript;
  if (S.Included) {
    Source = std::move(S.Source);
    ScannerStack.FItems = std::move(S.Stack);
  }
  // A literal that was looked at is scanned again later and adds its names then. Names of the
  // current token are dropped too, so they must be used before a peek.
  FormatNames.clear();
  Peeking = false;
}

// The Count-th token ahead that is not a line break (stopping at the end of the
// text), with the scanner's state unchanged.
void TZELScanner::Peek(TZELToken& Token, Integer Count) {
  Peeking = true;
  TSavedState s;
  SaveState(s);
  try {
    for (Integer k = 0; k < Count; ++k) {
      // Stops a long look-ahead at the end of the text, so asking for the second token when none
      // is left gives the end token. With "a", a line break, "b" and "c", and "a" current, Count 2
      // passes the break, reads "b" and then "c".
      if (k > 0 && CurrToken.TokenClass == tcSeparator && CurrToken.Id == pcEndOfText) break;
      ReadToken();
      while (CurrToken.TokenClass == tcSeparator && CurrToken.Id != pcEndOfText) ReadToken();
    }
  } catch (...) {
    // A look-ahead may fail on a bad literal; the state is put back before the error goes on.
    RestoreState(s);
    throw;
  }
  Token = CurrToken;
  RestoreState(s);
}

// From and To count from 1 and are both included. The span is cut to 255 characters: 10 to 400 in
// a long text becomes 10 to 264. An empty range gives an empty string.
String TZELScanner::SourceSpan(Integer From, Integer To) const {
  if (From < 1) From = 1;
  if (To > Integer(Source.size())) To = Integer(Source.size());
  if (To - From + 1 > 255) To = From + 254;
  if (To < From) return String();
  return Source.substr(size_t(From) - 1, size_t(To - From + 1));
}

// ---- builders ----------------------------------------------------------------

void TZELScanner::ScanIdentifier() {
  CurrToken.Position = Pos;
  while (IsIdentChar(PeekChar(1))) ReadChar();
  // A name that starts at position 5 and ends at 9 is taken as five characters from offset 4.
  CurrToken.Text = Source.substr(size_t(CurrToken.Position) - 1, size_t(Pos - CurrToken.Position + 1));
  CurrToken.TokenClass = tcIdentifier;
  InScript = 1;
}

// Like ScanIdentifier, but the caller chooses the characters. The first one is taken without being
// tested against InSet.
void TZELScanner::ScanWord(const std::function<bool(Char)>& InSet) {
  CurrToken.Position = Pos;
  CurrToken.Text = String(1, CurrChar);
  while (InSet(PeekChar(1))) CurrToken.Text += ReadChar();
  CurrToken.TokenClass = tcIdentifier;
  InScript = 1;
}

static Integer BinaryValue(const String& D) {
  // 32 digits fill the whole Integer, so 32 ones give -1; one more digit is an error. The digits
  // must already be known to be 0 or 1, and an empty string gives 0.
  if (D.size() > 32) RaiseScriptFailure(u"Incorrect string in StringToBinary");
  std::uint32_t v = 0;
  for (Char c : D) v = (v << 1) | std::uint32_t(c - u'0');
  return Integer(v);
}

// CurrChar is the first digit. A leading 0 opens the other notations: the prefixes 0b and 0x, or a
// closing letter for the base. Everything else is read as a decimal integer or a float.
void TZELScanner::ScanNumber() {
  CurrToken.TokenClass = tcInteger;
  String D(1, CurrChar);
  if (CurrChar == u'0') {
    Char n = PeekChar(1);
    if (n == u'B' || n == u'b') {
      ReadChar();
      String bits;
      while (PeekChar(1) == u'0' || PeekChar(1) == u'1') bits += ReadChar();
      CurrToken.Text = u"0b" + bits;
      CurrToken.Value = Variant(BinaryValue(bits));
      InScript = 1;
      return;
    }
    if (n == u'X' || n == u'x') {
      ReadChar();
      // StrToInt64 reads a leading "$" as hexadecimal, so 0x1F becomes the text "$1F" with the
      // value 31.
      CurrChar = u'$';
      ScanHexNumber();
      return;
    }
    while (IsDigit(PeekChar(1)) || (PeekChar(1) >= u'A' && PeekChar(1) <= u'F')) D += ReadChar();
    Char s = PeekChar(1);
    // The closing letter decides how the digits already in D are read: 0101b is 5, 010d is 10 and
    // 0FFh is 255. Without such a letter D is kept and the scan goes on as decimal.
    if (s == u'B' || s == u'D' || s == u'H' || s == u'b' || s == u'd' || s == u'h') {
      ReadChar();
      Integer v = 0;
      if (s == u'b' || s == u'B') {
        for (Char c : D)
          if (c != u'0' && c != u'1') RaiseScriptFailure(u"Syntax error");
        v = BinaryValue(D);
      } else if (s == u'd' || s == u'D') {
        v = Integer(StrToInt64(D));
      } else {
        v = Integer(StrToInt64(u"$" + D));
      }
      CurrToken.Text = D + s;
      CurrToken.Value = Variant(v);
      InScript = 1;
      return;
    }
  }
  while (IsDigit(PeekChar(1))) D += ReadChar();
  Char n = PeekChar(1);
  // Two dots are a range and not a decimal point, so "1..5" yields the integer 1 and leaves both
  // dots unread.
  if ((n == u'.' && PeekChar(2) != u'.') || n == u'E' || n == u'e') {
    D += ReadChar();
    if (PeekChar(1) == u'-') D += ReadChar();
    for (Char c = PeekChar(1); IsDigit(c) || c == u'E' || c == u'e'; c = PeekChar(1)) {
      D += ReadChar();
      // The token becomes a float once something follows the point or exponent letter; until then
      // it stays an integer, which the trailing dot case below needs.
      CurrToken.TokenClass = tcFloat;
    }
  }
  // In "5.x" the dot belongs to what follows. It is taken off the number and unread by stepping
  // Pos, Column and CurrChar back together, and 5 remains an integer.
  if (D.back() == u'.') {
    D.pop_back();
    --Pos;
    --Column;
    CurrChar = Pos >= 1 ? Source[size_t(Pos) - 1] : Char(0);
  }
  CurrToken.Text = D;
  if (CurrToken.TokenClass == tcInteger) {
    Int64 v = StrToInt64(D);
    // Values up to 2147483647 are stored as Integer and larger ones as Int64, so 2147483648 is the
    // first of the wide kind.
    CurrToken.Value = v <= 2147483647 ? Variant(Integer(v)) : Variant(v);
  } else {
    String f = D;
    // StrToFloat expects the decimal separator in force, while scripts write a point.
    // CurrToken.Text keeps the point.
    std::replace(f.begin(), f.end(), u'.', DecimalSeparator);
    CurrToken.Value = Variant(double(StrToFloat(f)));
  }
  InScript = 1;
}

// CurrChar must be "$", since it becomes the first character of the text that StrToInt64 converts.
void TZELScanner::ScanHexNumber() {
  CurrToken.Text = String(1, CurrChar);
  while (IsHexDigit(PeekChar(1))) CurrToken.Text += ReadChar();
  CurrToken.TokenClass = tcInteger;
  Int64 v = StrToInt64(CurrToken.Text);
  // Unlike decimal literals, larger hexadecimal values become a double: $FFFFFFFF is stored as
  // 4294967295.0.
  CurrToken.Value = v > 0x7FFFFFFF ? Variant(double(v)) : Variant(Integer(v));
  InScript = 1;
}

// CurrChar is the opening quote. A doubled quote stands for one, so 'it''s' gives it's. With
// LongStrLiterals on, three quotes open a literal that may span lines and ends at the next three.
void TZELScanner::ScanString(Char Quote) {
  CurrToken.TokenClass = tcString;
  const bool isLong = Scripter && Scripter->LongStrLiterals && PeekChar(1) == Quote && PeekChar(2) == Quote;
  const bool escapes = (Quote == u'"' || Quote == u'\'') && Owner && Owner->Backslash;
  if (isLong) {
    ReadChar();
    ReadChar();
  }
  // T is the token's own text, and ScanFormatPlaceholder appends to that same string, so the order
  // of the pieces is kept.
  String& T = CurrToken.Text;
  T.clear();
  for (;;) {
    // The end sentinel itself is never part of a literal: a literal still open
    // there has run off the end of the text.
    if (Pos >= Integer(Source.size()) - 2) RaiseScriptFailure(u"Invalid string");
    Char c = ReadChar();
    if (c == u'\\' && escapes) {
      Char n = PeekChar(1);
      switch (n) {
        case u'"':
        case u'\'':
        case u'\\':
          ReadChar();
          T += n;
          continue;
        case u'b':
          ReadChar();
          T += Char(8);
          continue;
        case u'f':
          ReadChar();
          T += Char(12);
          continue;
        case u'n':
          ReadChar();
          T += Char(10);
          continue;
        case u'r':
          ReadChar();
          T += Char(13);
          continue;
        case u't':
          ReadChar();
          T += Char(9);
          continue;
        case u'v':
          ReadChar();
          T += Char(11);
          continue;
        case u'%':
          ScanFormatPlaceholder();
          continue;
        case u'x': {
          ReadChar();
          // A code must have at least one hex digit and stay within a byte.
          if (!IsHexDigit(PeekChar(1))) RaiseScriptFailure(u"nvalid escape sequence");
          Integer v = 0;
          while (IsHexDigit(PeekChar(1))) {
            Char d = ReadChar();
            // Setting bit 0x20 lowers the letter, so both cases work: \x41 is 4 * 16 + 1 = 65.
            // Every hex digit that follows is taken, so \x41B reaches 1051 and fails.
            v = v * 16 + (IsDigit(d) ? d - u'0' : (d | 0x20) - u'a' + 10);
            if (v > 255) RaiseScriptFailure(u"nvalid escape sequence");
          }
          T += Char(v);
          continue;
        }
        default:
          continue;  // the backslash is dropped
      }
    }
    if (c == Quote) {
      if (!isLong) {
        if (PeekChar(1) == Quote) {
          ReadChar();
          T += Quote;
          continue;
        }
        break;
      }
      if (PeekChar(1) == Quote && PeekChar(2) == Quote) {
        ReadChar();
        ReadChar();
        break;
      }
      continue;  // a single quote inside a long literal is dropped
    }
    if (c == 0 || c == 10 || c == 13) {
      // A short literal must end on its own line. A long one keeps the break characters, both of
      // them for CR LF, but counts them as one line.
      if (!isLong) RaiseScriptFailure(u"Invalid string");
      T += c;
      if (c == 13 && PeekChar(1) == 10) T += ReadChar();
      NewLine();
      Column = -1;
      EmitSeparator();
      continue;
    }
    T += c;
  }
  CurrToken.Value = Variant(T);
  InScript = 1;
}

// The next character must be "%". For %8.2f=price the text gains "%8.2f" and FormatNames gains
// "price"; the equals sign and the name stay out of the text. Names are added in the order of
// their placeholders.
void TZELScanner::ScanFormatPlaceholder() {
  ReadChar();  // "%"
  Integer p = Pos;
  if (IsDigit(PeekChar(1))) {
    // Digits are an argument index before ":", else the width (then a precision
    // or the conversion letter must follow).
    while (IsDigit(PeekChar(1))) ReadChar();
    if (PeekChar(1) == u':')
      ReadChar();
    else if (PeekChar(1) != u'.' && !IsLetter(PeekChar(1)))
      RaiseScriptFailure(u": expected");
  }
  if (PeekChar(1) == u'-') ReadChar();
  while (IsDigit(PeekChar(1))) ReadChar();
  if (PeekChar(1) == u'.') {
    ReadChar();
    while (IsDigit(PeekChar(1))) ReadChar();
  }
  ReadChar();  // the conversion letter
  CurrToken.Text += Source.substr(size_t(p) - 1, size_t(Pos - p + 1));
  if (PeekChar(1) != u'=') RaiseScriptFailure(u"= expected");
  ReadChar();
  Char c = PeekChar(1);
  if (!IsLetter(c) && c != u'_') RaiseScriptFailure(u"Identifier expected");
  ReadChar();
  Integer start = Pos;
  while (IsIdentChar(PeekChar(1))) ReadChar();
  FormatNames.push_back(Source.substr(size_t(start) - 1, size_t(Pos - start + 1)));
}

// Collects text that starts with Prefix, up to a "<?" or "<%" tag or the end of the text.
void TZELScanner::ScanTemplateText(const String& Prefix) {
  CurrToken.TokenClass = tcTemplate;
  String& T = CurrToken.Text;
  T = Prefix;
  Integer dq = 0, sq = 0;
  const bool backslash = Owner && Owner->Backslash;
  for (;;) {
    Char c = ReadChar();
    if (c == EndChar) break;
    if (c == 0 || c == 10 || c == 13) {
      T += c;
      if (c == 13 && PeekChar(1) == 10) T += ReadChar();
      NewLine();
      Column = -1;
      EmitSeparator();
    } else if (c == u'"') {
      T += c;
      ++dq;
    } else if (c == u'\'') {
      T += c;
      ++sq;
    } else if (c == u'<') {
      if (PeekChar(1) == u'?' || PeekChar(1) == u'%') {
        // Steps back so that the next read gives the "<" again and the tag can be scanned from its
        // start.
        --Pos;
        --Column;
        break;
      }
      T += c;
    } else if (c == u'\\') {
      // An odd count of either quote so far means that the text is inside quotes, where a
      // backslash is kept as written. Outside them \t becomes a tab, provided the Backslash option
      // is on.
      if ((dq & 1) || (sq & 1) || !backslash) {
        T += c;
        continue;
      }
      Char n = PeekChar(1);
      switch (n) {
        case u'%':
          ScanFormatPlaceholder();
          break;
        case u'\\':
          ReadChar();
          T += n;
          break;
        case u'b':
          ReadChar();
          T += Char(8);
          break;
        case u'f':
          ReadChar();
          T += Char(12);
          break;
        case u'n':
          ReadChar();
          T += Char(10);
          break;
        case u'r':
          ReadChar();
          T += Char(13);
          break;
        case u't':
          ReadChar();
          T += Char(9);
          break;
        case u'v':
          ReadChar();
          T += Char(11);
          break;
        // An unknown escape keeps its backslash here, whereas ScanString drops it.
        default:
          T += c;
          break;
      }
    } else {
      T += c;
    }
  }
}

void TZELScanner::ScanLineBreak() {
  if (CurrChar == 10 || CurrChar == 13) {
    NewLine();
    Column = -1;
    // A CR on its own is a line break too; only an LF right after it belongs to it.
    if (CurrChar == 13 && PeekChar(1) == 10) ReadChar();
    // Set after NewLine, so the separator carries the number of the line that begins, not of the
    // one that ended.
    CurrToken.Id = Line;
    CurrToken.TokenClass = tcSeparator;
  }
}

// Counts a break like ScanLineBreak but leaves CurrToken alone, for text passed over within
// directives and inactive regions.
void TZELScanner::SkipLineBreak() {
  if (CurrChar == 10 || CurrChar == 13) {
    NewLine();
    Column = -1;
    if (CurrChar == 13 && PeekChar(1) == 10) ReadChar();
  }
}

void TZELScanner::ScanEndOfText() {
  if (ScannerStack.Count() != 0) {
    // The end of an included file makes no token: the includer's text and position come back, and
    // scanning can go on after the directive.
    ScannerStack.Pop(this);
    return;
  }
  CurrToken.Text = u"EOF";
  CurrToken.TokenClass = tcSeparator;
  CurrToken.Id = pcEndOfText;
  InScript = 1;
}

// The closing slash is left unread for the caller. Reaching the end of the text also ends the
// body, without an error.
void TZELScanner::ScanRegExpBody(String& Text) {
  Text.clear();
  while (PeekChar(1) != u'/') {
    if (ReadChar() == EndChar) break;
    Text += CurrChar;
  }
  InScript = 1;
}

void TZELScanner::ScanPunctuation(Integer Id) {
  CurrToken.Text = String(1, CurrChar);
  CurrToken.TokenClass = tcSpecial;
  CurrToken.Id = Id;
  InScript = 1;
}

// The opcode itself serves as the Id of the operator's token.
void TZELScanner::ScanOperator(TZelOpcode Op) {
  ScanPunctuation(Op);
}

// ---- directives --------------------------------------------------------------

bool TZELScanner::ConditionsActive() const {
  // The value of each open conditional is that of its topmost record: its ELSE
  // record when it has one, else its IFDEF/IFNDEF record.
  bool active = true, current = true;
  bool any = false;
  for (Integer i = 1; i <= DefStack.Count(); ++i) {
    const TDefRec& r = DefStack.Items(i);
    // Kind 3 is an ELSE record. Any other kind opens a new conditional, so the value of the one
    // before it is final and is folded in. For the records false, ELSE true, false, the first
    // conditional counts as true and the nested one makes the result false.
    if (r.Kind != 3) {
      if (any) active = active && current;
      any = true;
    }
    current = r.Value;
  }
  // The last conditional has no successor to fold it in. With no records at all the text is
  // active.
  if (any) active = active && current;
  return active;
}

// Does nothing when CurrChar already belongs to an identifier, and stops at the sentinel if none
// follows.
void TZELScanner::SkipToIdentifier() {
  while (!IsIdentChar(CurrChar) && CurrChar != EndChar) {
    ReadChar();
    SkipLineBreak();
  }
}

static bool Contains(const String& W, const Char* Part) {
  return W.find(Part) != String::npos;
}

// Handles one directive, and if that leaves the text inactive, goes on from directive to directive
// until a conditional makes it active again. Apart from an include, which returns early in the new
// text, the token and InScript end as they were.
void TZELScanner::ScanDirective(Char OpenChar, Char SecondChar) {
  const TZELToken saved = CurrToken;
  const Byte savedInScript = InScript;
  bool skipping = false;
  for (;;) {
    String W;
    do {
      ReadChar();
      SkipLineBreak();
      // The character that ends the word is added as well. The short include form depends on it:
      // "I " is found because the blank after the letter is part of W.
      W += CurrChar;
    } while (IsIdentChar(CurrChar) || CurrChar == SecondChar);
    W = UpperCase(W);
    bool conditional = false;
    if (Contains(W, u"IFDEF") || Contains(W, u"IFNDEF") || Contains(W, u"ELSE") || Contains(W, u"ENDIF")) {
      bool isInclude = Contains(W, u"INCLUDE") || Contains(W, u"I ");
      bool isDefine = Contains(W, u"DEFINE") || Contains(W, u"UNDEF");
      conditional = !isInclude && !isDefine;
    }
    if (skipping && !conditional) {
      // Inside an inactive region only the conditionals count: any other
      // directive is passed over with the text around it.
      W.clear();
    } else if (Contains(W, u"INCLUDE") || Contains(W, u"I ")) {
      SkipToIdentifier();
      ScanIdentifier();
      String name = CurrToken.Text;
      if (PeekChar(1) == u'.') {
        ReadChar();
        ReadChar();
        ScanIdentifier();
        name += u"." + CurrToken.Text;
      }
      String text;
      bool handled = false;
      // The host is asked first. If it answers, its text must not be empty; if it declines, the
      // file is looked up, with the default extension added to a name without a dot.
      if (Scripter && Scripter->OnInclude) handled = Scripter->OnInclude(name, text);
      if (!handled) {
        String fileName = name;
        if (Owner && !Owner->IncludeFileExt.empty() && fileName.find(u'.') == String::npos)
          fileName += Owner->IncludeFileExt;
        String path = Scripter ? Scripter->ResolveFile(fileName) : String();
        if (path.empty()) RaiseScriptFailure(u"File %s not found", {fileName});
        TStringList lines;
        lines.LoadFromFile(path);
        text = lines.GetText();
      } else if (text.empty()) {
        RaiseScriptFailure(u"File %s not found", {name});
      }
      // The directive must be finished and the token restored before the push, so that the saved
      // position lies after the directive and reading does not meet it again on return.
      ConsumeClosingBrace();
      CurrToken = saved;
      // A file that includes itself (or a longer cycle) would push without end.
      if (ScannerStack.Count() >= MaxIncludeDepth) RaiseScriptFailure(u"Include files nested too deeply");
      ScannerStack.Push(*this);
      Pos = 0;
      Source = text;
      // Sentinel characters within the file are removed, since one in the middle would end the
      // text early.
      Source.erase(std::remove(Source.begin(), Source.end(), EndChar), Source.end());
      Source.append(3, EndChar);
      Line = 1;
      Column = 0;
      InScript = 1;
      return;
    } else if (Contains(W, u"DEFINE")) {
      SkipToIdentifier();
      ScanWord([](Char c) {
        return IsIdentChar(c) || c == u'(' || c == u')' || c == u',' || c == u'-' || c == u'.' || c == u'[' ||
               c == u']';
      });
      String name = UpperCase(CurrToken.Text);
      if (Scripter) Scripter->CompilerDirectives.push_back(name);
      TZELCode* code = Scripter ? Scripter->Code : nullptr;
      if (code) {
        // These names also emit an instruction at this point of the code, ahead of the OP_DEFINE
        // that follows for every name.
        static const struct {
          const Char* Name;
          TZelOpcode Op;
        } switches[] = {{u"DECLARE_ON", OP_DECLARE_ON},    {u"DECLARE_OFF", OP_DECLARE_OFF},
                        {u"UPCASE_ON", OP_UPCASE_ON},      {u"UPCASE_OFF", OP_UPCASE_OFF},
                        {u"OPTIMIZATION_ON", OP_OPTIM_ON}, {u"OPTIMIZATION_OFF", OP_OPTIM_OFF}};
        for (const auto& s : switches)
          if (name == s.Name) code->Emit(s.Op, 0, 0, 0);
      }
      if (Scripter && Scripter->OnDefine) Scripter->OnDefine(name);
      if (code && Scripter->Symbols) code->Emit(OP_DEFINE, Scripter->Symbols->AddStringConstant(name), 0, 0);
      ConsumeClosingBrace();
      break;
    } else if (Contains(W, u"UNDEF")) {
      SkipToIdentifier();
      ScanIdentifier();
      if (Scripter) Scripter->Undefine(UpperCase(CurrToken.Text));
      ConsumeClosingBrace();
      break;
    } else if (Contains(W, u"IFDEF") || Contains(W, u"IFNDEF")) {
      const bool isNot = Contains(W, u"IFNDEF");
      SkipToIdentifier();
      ScanIdentifier();
      String name = UpperCase(CurrToken.Text);
      bool defined = Scripter && Scripter->IsDefined(name);
      // The record is pushed even inside an inactive region, so that a nested ENDIF closes its own
      // conditional and not the outer one.
      DefStack.Push(isNot ? 2 : 1, name, isNot ? !defined : defined);
      ConsumeClosingBrace();
    } else if (Contains(W, u"ELSE")) {
      ConsumeClosingBrace();
      // An ELSE needs an IFDEF or IFNDEF record on top, so a second ELSE or one with nothing open
      // is an error.
      if (DefStack.Count() == 0 || DefStack.Items(DefStack.Count()).Kind == 3)
        RaiseScriptFailure(u"Invalid compiler directive");
      const TDefRec& below = DefStack.Items(DefStack.Count());
      // The opening record stays below and the inverted value goes on top, where ConditionsActive
      // takes it instead.
      DefStack.Push(3, below.Name, !below.Value);
    } else if (Contains(W, u"ENDIF")) {
      ConsumeClosingBrace();
      // Finds the opening record beneath an ELSE, then removes both: with the two records IFDEF
      // and ELSE, k goes from 2 to 1 and two are popped.
      Integer k = DefStack.Count();
      while (k > 0 && DefStack.Items(k).Kind == 3) --k;
      if (k == 0) RaiseScriptFailure(u"Invalid compiler directive");
      while (DefStack.Count() >= k) DefStack.Pop();
    } else {
      RaiseScriptFailure(u"Invalid compiler directive");
    }
    // A directive passed over in an inactive region has cleared W, so it cannot end the skipping.
    if (!W.empty() && ConditionsActive()) break;
    skipping = true;
    for (;;) {
      ReadChar();
      // The sentinel of an included file counts here too, so an inactive region must be closed in
      // the same text it began in.
      if (CurrChar == EndChar) RaiseScriptFailure(u"Missing ENDIF directive");
      SkipLineBreak();
      if (CurrChar == OpenChar && PeekChar(1) == SecondChar) break;
    }
  }
  // Scanning the directive's names overwrote CurrToken, so the caller gets back the token it had.
  CurrToken = saved;
  InScript = savedInScript;
}
