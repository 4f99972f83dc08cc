/*
 * Converts form streams between the binary format and readable text, in both directions, and loads
 * components from either. Text to binary goes through TParser, which holds one current token, and
 * a recursive descent that hands each recognised piece to a TWriter at once. Binary to text lets
 * the next value tag of a TReader choose the rendering and collects the result in a buffer that is
 * flushed to the output. Since both directions write while they read, input that fails halfway can
 * leave partial output behind. The functions at the end add resource headers and format detection
 * around the two converters.
 */
#include "platform/classes/FormText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/classes/Streams.h"
#include "platform/rtl/CodePages.h"

ZEL_IMPLEMENT_CLASS(TParser, u"Classes")
ZEL_IMPLEMENT_CLASS(EParserError, u"Classes")

namespace {
// Nesting of objects, lists and collections the converters accept (see Filer.cpp).
constexpr Integer MaxTextNesting = 200;

// ASCII letters and the underscore start an identifier. A dot is not part of one:
// TokenComponentIdent joins dotted names.
bool IsIdentStart(Char C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_'; }
bool IsDigit(Char C) { return C >= u'0' && C <= u'9'; }
bool IsHexDigit(Char C) { return IsDigit(C) || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f'); }
// C must have passed IsHexDigit. Lower case is tested first because its codes lie above upper
// case: 'f' gives 102 - 97 + 10 = 15.
Integer HexValue(Char C) {
  if (IsDigit(C)) return C - u'0';
  if (C >= u'a') return C - u'a' + 10;
  return C - u'A' + 10;
}

// Reads from the current position, not from the start, and leaves the stream at its end. Nothing
// left gives an empty string.
std::string ReadRest(TStream* S) {
  std::string bytes;
  Int64 n = S->GetSize() - S->GetPosition();
  if (n <= 0) return bytes;
  bytes.resize(static_cast<std::size_t>(n));
  S->ReadBuffer(bytes.data(), static_cast<Integer>(n));
  return bytes;
}
}  // namespace

// ---------------------------------------------------------------------------
// TParser

TParser::TParser(TStream* Stream) {
  // The whole text is taken in at once, so the input stream stands at its end before the first
  // token is scanned.
  std::string bytes = ReadRest(Stream);
  // The three-byte UTF-8 mark decides the encoding and is dropped from the text. Without it the
  // bytes are taken as the ANSI code page.
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
    FText = Utf8ToString(std::string_view(bytes).substr(3));
  else
    FText = AnsiToString(bytes);
  // Loads the first token, so Token() is valid as soon as the parser exists. A malformed first
  // token therefore raises from the constructor.
  NextToken();
}

// The line is the one the scan has reached. Line breaks are counted while skipping blanks before a
// token, so this is the line of the token scanned last.
void TParser::Error(const String& Message) {
  throw EParserError(Message + u" on line " + IntToStr(FSourceLine));
}

// Tests the current token without moving on. The message is chosen by what was expected, not by
// what was found. The cases need no break because Error does not return.
void TParser::CheckToken(Char T) {
  if (FToken == T) return;
  switch (T) {
    case toSymbol: Error(u"Identifier expected");
    case toString:
    case toWString: Error(u"String expected");
    case toInteger:
    case toFloat: Error(u"Number expected");
    default: Error(u"'" + String(1, T) + u"' expected");
  }
}

void TParser::CheckTokenSymbol(const String& S) {
  if (!TokenSymbolIs(S)) Error(u"'" + S + u"' expected");
}

// Keywords are ordinary symbols to the scanner; their position in the text gives them meaning. A
// quoted 'end' is a string token and does not match here.
bool TParser::TokenSymbolIs(const String& S) const {
  return FToken == toSymbol && NameKey(FTokenString) == NameKey(S);
}

// Joins a dotted name such as Font.Name. The dot must follow the identifier directly, so a blank
// before it ends the name. Afterwards the current token is still the last part ("Name"), and the
// caller has to call NextToken to get past it.
String TParser::TokenComponentIdent() {
  CheckToken(toSymbol);
  String r = FTokenString;
  while (FPos < FText.size() && FText[FPos] == u'.') {
    ++FPos;
    if (NextToken() != toSymbol) Error(u"Identifier expected");
    r += u"." + FTokenString;
  }
  return r;
}

// Every character up to and including the space counts as blank.
void TParser::SkipBlanks() {
  while (FPos < FText.size()) {
    Char c = FText[FPos];
    if (c == u'\n') {
      ++FSourceLine;
    } else if (c == u'\r') {
      // A CR directly before an LF is not counted, because the LF that follows is. CRLF, a lone LF
      // and a lone CR thus each make one line.
      if (FPos + 1 >= FText.size() || FText[FPos + 1] != u'\n') ++FSourceLine;
    } else if (c > u' ') {
      return;
    }
    ++FPos;
  }
}

// Quoted pieces and # codes that touch form one token: 'It'#39's' becomes It's. A blank between
// them ends the string, and further pieces then need a '+', which ConvertValue handles.
void TParser::ScanString() {
  String s;
  bool wide = false;
  for (;;) {
    if (FPos < FText.size() && FText[FPos] == u'\'') {
      ++FPos;
      for (;;) {
        if (FPos >= FText.size() || FText[FPos] == u'\r' || FText[FPos] == u'\n') Error(u"Unterminated string");
        Char c = FText[FPos++];
        if (c == u'\'') {
          // Two apostrophes inside quotes stand for one: the second is skipped and the first is
          // stored below. A single one closes this piece, and the outer loop then looks for
          // another piece right behind it.
          if (FPos < FText.size() && FText[FPos] == u'\'') {
            ++FPos;
          } else {
            break;
          }
        }
        if (c > 0xFF) wide = true;
        if (c > 127) (FUtf8 ? FHighCodes : FRawHigh) = true;
        s.push_back(c);
      }
    } else if (FPos < FText.size() && FText[FPos] == u'#') {
      ++FPos;
      Int64 code = 0;
      bool any = false;
      if (FPos < FText.size() && FText[FPos] == u'$') {
        ++FPos;
        while (FPos < FText.size() && IsHexDigit(FText[FPos])) {
          code = code * 16 + HexValue(FText[FPos++]);
          any = true;
          // Checked after each digit, so code stays small enough that a long run of digits cannot
          // overflow it.
          if (code > 0x10FFFF) Error(u"Invalid character code");
        }
      } else {
        while (FPos < FText.size() && IsDigit(FText[FPos])) {
          code = code * 10 + (FText[FPos++] - u'0');
          any = true;
          if (code > 0x10FFFF) Error(u"Invalid character code");
        }
      }
      if (!any) Error(u"Invalid character code");
      if (code > 127) FHighCodes = true;
      // Codes beyond 16 bits become a surrogate pair. For #$1F600 the remainder is $F600: its
      // upper bits give $D83D, its low ten bits $DE00.
      if (code > 0xFFFF) {
        code -= 0x10000;
        s.push_back(static_cast<Char>(0xD800 + (code >> 10)));
        s.push_back(static_cast<Char>(0xDC00 + (code & 0x3FF)));
        wide = true;
      } else {
        if (code > 0xFF) wide = true;
        s.push_back(static_cast<Char>(code));
      }
    } else {
      break;
    }
  }
  FTokenString = s;
  FToken = wide ? toWString : toString;
}

// The caller has seen a digit, a '$', or a sign with a digit behind it, so the first character can
// be read without a bounds check.
void TParser::ScanNumber() {
  std::size_t start = FPos;
  FFloatType = 0;
  if (FText[FPos] == u'$') {
    ++FPos;
    // Up to 64 bits; sixteen digits with the top bit set are a negative Int64.
    UInt64 v = 0;
    bool any = false;
    while (FPos < FText.size() && IsHexDigit(FText[FPos])) {
      // Any of the top four bits set means another digit would push bits out. $FFFFFFFFFFFFFFFF
      // still passes, since the test before its sixteenth digit sees fifteen digits, and it is
      // stored as -1. A seventeenth digit raises.
      if (v >> 60) Error(u"Invalid integer");
      v = v * 16 + static_cast<UInt64>(HexValue(FText[FPos++]));
      any = true;
    }
    if (!any) Error(u"Number expected");
    FTokenString = FText.substr(start, FPos - start);
    FTokenInt = static_cast<Int64>(v);
    FToken = toInteger;
    return;
  }
  if (FText[FPos] == u'-' || FText[FPos] == u'+') ++FPos;
  while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
  bool isFloat = false;
  // A point belongs to the number when a digit follows. Otherwise it is left for the next token.
  if (FPos + 1 < FText.size() && FText[FPos] == u'.' && IsDigit(FText[FPos + 1])) {
    isFloat = true;
    ++FPos;
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
  }
  if (FPos < FText.size() && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
    // Looks ahead with p and moves FPos after a digit is confirmed, so in "12e" the number stays
    // 12 and the e becomes a symbol of its own.
    std::size_t p = FPos + 1;
    if (p < FText.size() && (FText[p] == u'+' || FText[p] == u'-')) ++p;
    if (p < FText.size() && IsDigit(FText[p])) {
      isFloat = true;
      FPos = p;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
  }
  std::string ascii;
  for (std::size_t i = start; i < FPos; ++i) ascii.push_back(static_cast<char>(FText[i]));
  // Taken before the type suffix is consumed, so "1.25c" leaves "1.25" here, which is the form
  // CurrencyFromText expects.
  FTokenString = FText.substr(start, FPos - start);
  if (FPos < FText.size()) {
    Char c = FText[FPos];
    Char lower = (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c;
    // A suffix of s, c or d gives the value its type and makes it a float even without a point:
    // "12c" is a currency. It must end the word, so in "12days" the d is not taken as a suffix.
    if ((lower == u's' || lower == u'c' || lower == u'd') &&
        (FPos + 1 >= FText.size() || !(IsIdentStart(FText[FPos + 1]) || IsDigit(FText[FPos + 1])))) {
      FFloatType = lower;
      isFloat = true;
      ++FPos;
    }
  }
  if (!isFloat) {
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise be mistaken for this number's.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(ascii.c_str(), &end, 10);
    if (errno == ERANGE || end == ascii.c_str() || *end) Error(u"Invalid integer");
    FTokenInt = v;
    FTokenFloat = static_cast<Extended>(v);
    FToken = toInteger;
    return;
  }
  char* end = nullptr;
  FTokenFloat = std::strtold(ascii.c_str(), &end);
  if (end == ascii.c_str() || *end) Error(u"Number expected");
  FToken = toFloat;
}

// Scans one token and makes it current. At the end of the text it answers toEOF however often it
// is called. A character that starts nothing else becomes a token equal to itself, which is what
// lets callers write CheckToken(u'=').
Char TParser::NextToken() {
  SkipBlanks();
  FTokenString.clear();
  FFloatType = 0;
  // These flags describe one token, so whoever joins several string tokens has to collect them
  // before moving on, as ConvertValue does.
  FHighCodes = FRawHigh = false;
  if (FPos >= FText.size()) {
    FToken = toEOF;
    return FToken;
  }
  Char c = FText[FPos];
  if (IsIdentStart(c)) {
    std::size_t start = FPos;
    while (FPos < FText.size() && (IsIdentStart(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
    FTokenString = FText.substr(start, FPos - start);
    FToken = toSymbol;
  } else if (c == u'\'' || c == u'#') {
    ScanString();
  } else if (IsDigit(c) || c == u'$' ||
             ((c == u'-' || c == u'+') && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
    ScanNumber();
  } else {
    ++FPos;
    FTokenString = String(1, c);
    FToken = c;
  }
  return FToken;
}

// Called with '{' as the current token. It reads characters rather than tokens, because the
// scanner would split a run like 00FF into a number and a symbol. Blanks may stand between byte
// pairs but not inside one. On return '}' is the current token, and the bytes reach Stream once
// all have been read.
void TParser::HexToBinary(TStream* Stream) {
  std::string bytes;
  for (;;) {
    SkipBlanks();
    if (FPos >= FText.size()) Error(u"Invalid binary value");
    if (FText[FPos] == u'}') break;
    if (FPos + 1 >= FText.size() || !IsHexDigit(FText[FPos]) || !IsHexDigit(FText[FPos + 1]))
      Error(u"Invalid binary value");
    bytes.push_back(static_cast<char>(HexValue(FText[FPos]) * 16 + HexValue(FText[FPos + 1])));
    FPos += 2;
  }
  if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  NextToken();  // the '}'
}

// ---------------------------------------------------------------------------
// Text -> binary

namespace {
// Text must be the parser's current number without its suffix, since the exponent form reads
// P.TokenFloat(). For "-1.25" whole is 1 and frac is 25, padded to 2500, giving the raw value
// -12500. Without an exponent, digits after the fourth decimal are dropped, not rounded.
Currency CurrencyFromText(TParser& P, const String& Text) {
  // Exact decimal reading: a currency has four digits after the point.
  std::size_t i = 0;
  bool neg = false;
  if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+')) neg = Text[i++] == u'-';
  Int64 whole = 0, frac = 0;
  Integer fracDigits = 0;
  bool exponent = false;
  for (; i < Text.size() && IsDigit(Text[i]); ++i) {
    if (whole > 922337203685476LL) P.Error(u"Invalid currency value");
    whole = whole * 10 + (Text[i] - u'0');
  }
  if (i < Text.size() && Text[i] == u'.') {
    for (++i; i < Text.size() && IsDigit(Text[i]); ++i)
      if (fracDigits < 4) {
        frac = frac * 10 + (Text[i] - u'0');
        ++fracDigits;
      }
  }
  // The scanner allows nothing but an exponent after these digits, so any rest means a form like
  // "1.5E2". That goes through the float value and is rounded to the nearest raw unit.
  if (i < Text.size()) exponent = true;
  if (exponent) {
    long double v = P.TokenFloat() * Currency::Scale;
    // The bound lies just under the Int64 limit, so the cast below stays in range. Writing the
    // test as a negation rejects a NaN as well.
    if (!(std::fabs(v) < 9.2e18L)) P.Error(u"Invalid currency value");
    return Currency::FromRaw(static_cast<Int64>(std::nearbyint(v)));
  }
  // Scales the fraction to four digits: one digit read, as in "1.5", turns 5 into 5000.
  while (fracDigits < 4) {
    frac *= 10;
    ++fracDigits;
  }
  // In unsigned arithmetic: the most negative value has no positive twin.
  UInt64 raw = static_cast<UInt64>(whole) * Currency::Scale + static_cast<UInt64>(frac);
  if (raw > static_cast<UInt64>(INT64_MAX) + (neg ? 1 : 0)) P.Error(u"Invalid currency value");
  return Currency::FromRaw(neg ? static_cast<Int64>(UInt64(0) - raw) : static_cast<Int64>(raw));
}

// Recursive descent over the parser's tokens. Each Convert method starts with the first token of
// its construct as the current one and leaves the token after the construct current. A new value
// or object form has to keep to this, or the caller will skip or reread a token.
class TTextToBinary {
 public:
  TTextToBinary(TStream* In, TStream* Out) : P(In), W(Out) {}

  void Run() {
    W.WriteSignature();
    ConvertObject();
  }

 private:
  // Counts objects and values together, as both recurse: a list inside a property of the root is
  // already at depth 2. The 201st level raises, which bounds the use of the stack.
  struct Nest {
    explicit Nest(TTextToBinary* C) : Conv(C) {
      if (++Conv->Depth > MaxTextNesting) Conv->P.Error(u"Nesting too deep");
    }
    ~Nest() { --Conv->Depth; }
    TTextToBinary* Conv;
  };

  // These words end the property section, so a line that starts with one of them is read as a
  // child object.
  bool AtObject() const {
    return P.TokenSymbolIs(u"object") || P.TokenSymbolIs(u"inherited") || P.TokenSymbolIs(u"inline");
  }

  // Reads "object Name: TClass [3]". The stream stores prefix, class and name in that order, and
  // the position belongs to the prefix, so nothing is written until the whole header is known.
  void ConvertHeader() {
    TFilerFlags flags;
    if (P.TokenSymbolIs(u"inherited"))
      flags.Include(ffInherited);
    else if (P.TokenSymbolIs(u"inline"))
      flags.Include(ffInline);
    else
      P.CheckTokenSymbol(u"object");
    P.NextToken();
    P.CheckToken(toSymbol);
    String name = P.TokenString();
    // A lone identifier is the class. It turns out to be the name when a ':' follows; if none
    // does, the name is written empty.
    String cls = name;
    P.NextToken();
    if (P.Token() == u':') {
      P.NextToken();
      P.CheckToken(toSymbol);
      cls = P.TokenString();
      P.NextToken();
    } else {
      name.clear();
    }
    Integer pos = 0;
    if (P.Token() == u'[') {
      P.NextToken();
      P.CheckToken(toInteger);
      Int64 v = P.TokenInt();
      // TokenInt has 64 bits but the prefix holds an Integer, so a larger position is refused
      // instead of being cut off.
      if (v < INT32_MIN || v > INT32_MAX) P.Error(u"Invalid integer");
      pos = static_cast<Integer>(v);
      flags.Include(ffChildPos);
      P.NextToken();
      P.CheckToken(u']');
      P.NextToken();
    }
    W.WritePrefix(flags, pos);
    W.WriteStr(cls);
    W.WriteStr(name);
  }

  // An object is stored as two lists, properties and then children, each closed by its own end
  // mark even when empty. The text has a single "end" for both, so the first mark is written where
  // the properties stop.
  void ConvertObject() {
    Nest nest(this);
    ConvertHeader();
    while (!P.TokenSymbolIs(u"end") && !AtObject()) ConvertProperty();
    W.WriteListEnd();
    while (!P.TokenSymbolIs(u"end")) {
      // Once the children have begun, just another object or "end" may follow. A property after a
      // child raises here, and so does the end of the text, which keeps the loop finite.
      if (!AtObject()) P.CheckTokenSymbol(u"end");
      ConvertObject();
    }
    W.WriteListEnd();
    P.NextToken();
  }

  void ConvertProperty() {
    P.CheckToken(toSymbol);
    String name = P.TokenComponentIdent();
    P.NextToken();
    W.WriteStr(name);
    P.CheckToken(u'=');
    P.NextToken();
    ConvertValue(true);
  }

  // AsProperty: the value of a property, where Null is the Null variant (vaNull);
  // in a list vaNull would end it, so there Null stays an identifier.
  void ConvertValue(bool AsProperty = false) {
    Nest nest(this);
    switch (P.Token()) {
      case toString:
      case toWString: {
        String s = P.TokenWideString();
        bool codes = P.TokenHasHighCodes();
        // Joined pieces become one stored value: 'ab' + 'cd' is written as a single abcd. This is
        // how long strings that were split over several lines come back whole.
        while (P.NextToken() == u'+') {
          P.NextToken();
          if (P.Token() != toString && P.Token() != toWString) P.CheckToken(toString);
          s += P.TokenWideString();
          codes = codes || P.TokenHasHighCodes();
        }
        WriteText(s, codes);
        // Returns instead of breaking because the loop above has already moved past the string.
        // The NextToken at the end of the method would swallow the next token.
        return;
      }
      case toInteger: W.WriteInteger(P.TokenInt()); break;
      case toFloat:
        switch (P.FloatType()) {
          case u's': W.WriteSingle(static_cast<Single>(P.TokenFloat())); break;
          // Converted from the digits of the text, not from TokenFloat, so decimals with no exact
          // binary form keep their value.
          case u'c': W.WriteCurrency(CurrencyFromText(P, P.TokenString())); break;
          case u'd': W.WriteDate(static_cast<TDateTime>(P.TokenFloat())); break;
          default: W.WriteFloat(P.TokenFloat());
        }
        break;
      case toSymbol: {
        String ident = P.TokenComponentIdent();
        if (AsProperty && NameKey(ident) == u"NULL")
          W.WriteValue(vaNull);
        else
          W.WriteIdent(ident);
        break;
      }
      case u'[': {
        std::vector<String> names;
        P.NextToken();
        if (P.Token() != u']') {
          for (;;) {
            P.CheckToken(toSymbol);
            names.push_back(P.TokenString());
            P.NextToken();
            if (P.Token() == u']') break;
            P.CheckToken(u',');
            P.NextToken();
          }
        }
        W.WriteSetNames(names);
        break;
      }
      case u'(': {
        P.NextToken();
        W.WriteListBegin();
        while (P.Token() != u')') {
          // Without this check, a list cut off by the end of the text would be reported as an
          // invalid value rather than as a missing ')'.
          if (P.Token() == toEOF) P.CheckToken(u')');
          ConvertValue();
        }
        W.WriteListEnd();
        break;
      }
      case u'{': {
        // Collected in memory first, because WriteBinary needs the number of bytes along with the
        // data.
        TMemoryStream data;
        P.HexToBinary(&data);
        W.WriteBinary(data.Memory(), static_cast<Integer>(data.GetSize()));
        break;
      }
      // An item is an optional index in brackets followed by its properties up to "end". Each item
      // is written as a list, and one more end mark closes the collection.
      case u'<': {
        P.NextToken();
        W.WriteValue(vaCollection);
        while (P.Token() != u'>') {
          P.CheckTokenSymbol(u"item");
          P.NextToken();
          if (P.Token() == u'[') {
            P.NextToken();
            P.CheckToken(toInteger);
            W.WriteInteger(P.TokenInt());
            P.NextToken();
            P.CheckToken(u']');
            P.NextToken();
          }
          W.WriteListBegin();
          while (!P.TokenSymbolIs(u"end")) ConvertProperty();
          W.WriteListEnd();
          P.NextToken();
        }
        W.WriteListEnd();
        break;
      }
      default: P.Error(u"Invalid property value");
    }
    // The cases that break out of the switch leave the last token of the value current: the
    // closing bracket, the number, or the last part of a dotted identifier.
    P.NextToken();
  }

  // A string in the style its text had: without #N codes above 127 (raw bytes of
  // the ANSI code page, or ASCII) a single-byte string; with them the newer
  // writers' form, UTF-8 when that is shorter than UTF-16.
  void WriteText(const String& S, bool HighCodes) {
    if (!HighCodes) {
      W.WriteAnsiString(S);
      return;
    }
    std::string utf8 = StringToUtf8(S);
    // Compares byte counts, with two bytes per UTF-16 unit. "café" takes 5 bytes against 8 and
    // goes as UTF-8; six Cyrillic letters take 12 either way, and a tie goes to the wide form.
    if (utf8.size() < 2 * S.size())
      W.WriteUTF8Str(S);
    else
      W.WriteWideString(S);
  }

  TParser P;
  TWriter W;
  Integer Depth = 0;
};
}  // namespace

void ObjectTextToBinary(TStream* Input, TStream* Output) {
  TTextToBinary conv(Input, Output);
  conv.Run();
}

// ---------------------------------------------------------------------------
// Binary -> text

namespace {
// Floats as the platform writes them: rounded to 16 significant digits and shown
// with 18 digits after the point ("1.500000000000000000"). A value whose digits
// would not all fit that (from 10^16 up, or tiny values with more digits than the
// 18 places hold) is written in exponent form ("-1.25E300"), which keeps it.
std::string FloatText(Extended V) {
  // NaN has no spelling that ScanNumber would read back, so it raises.
  if (std::isnan(V)) throw EReadError(u"Invalid floating point value in stream");
  // The exponent lies beyond the range of Extended, so reading this text back through strtold
  // gives infinity again.
  if (std::isinf(V)) return V < 0 ? "-1E5000" : "1E5000";
  constexpr int Precision = 16, Decimals = 18;
  if (V == 0) return "0." + std::string(Decimals, '0');
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Le", Precision - 1, V);  // "-d.ddddddddddddddde+XX"
  std::string text = buf;
  bool neg = text[0] == '-';
  std::size_t at = neg ? 1 : 0;
  // Drops the point from the mantissa, leaving 16 digits whose first one has the weight 10^exp.
  // 1.5 gives a 1, a 5 and fourteen zeros, with exp 0.
  std::string digits = text.substr(at, 1) + text.substr(at + 2, Precision - 1);
  int exp = std::atoi(text.c_str() + text.find('e') + 1);
  std::string sign = neg ? "-" : "";
  // Significant digits the fixed form shows: those before the point and 18 after.
  int shown = exp + 1 + Decimals;
  // The fixed form is used if it loses no digit. With exp -5 it shows 14 of the 16 digits: 1.25E-5
  // has zeros beyond them and fits, while 1.234567890123456E-5 would lose its last two digits and
  // takes the exponent form. For very small values shown is negative, so it is clamped to check
  // from the first digit.
  bool fits = exp < Precision;
  for (int i = std::max(shown, 0); fits && i < Precision; ++i)
    if (digits[static_cast<std::size_t>(i)] != '0') fits = false;
  if (!fits) {
    std::string mantissa = digits.substr(0, 1);
    std::string rest = digits.substr(1);
    while (!rest.empty() && rest.back() == '0') rest.pop_back();
    if (!rest.empty()) mantissa += "." + rest;
    return sign + mantissa + "E" + std::to_string(exp);
  }
  std::string whole, frac;
  if (exp >= 0) {
    whole = digits.substr(0, static_cast<std::size_t>(exp) + 1);
    frac = digits.substr(static_cast<std::size_t>(exp) + 1);
  } else {
    whole = "0";
    frac = std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
  }
  // Pads short fractions and cuts long ones to 18 places. What is cut is zeros, as the check above
  // has made sure.
  frac.resize(Decimals, '0');
  return sign + whole + "." + frac;
}

// Raw counts ten-thousandths. -12500 splits into 1 and 2500 and becomes "-1.25". Negating in
// unsigned arithmetic also covers the lowest Int64, which has no positive counterpart.
std::string CurrencyText(Int64 Raw) {
  bool neg = Raw < 0;
  UInt64 u = neg ? UInt64(0) - UInt64(Raw) : UInt64(Raw);
  std::string r = std::to_string(u / 10000);
  UInt64 frac = u % 10000;
  if (frac) {
    char buf[8];
    // The leading zeros matter: raw 10050 leaves 50, which has to become "0050" so that the result
    // is 1.005 and not 1.5.
    std::snprintf(buf, sizeof buf, "%04llu", static_cast<unsigned long long>(frac));
    std::string f = buf;
    while (!f.empty() && f.back() == '0') f.pop_back();
    r += "." + f;
  }
  return (neg ? "-" : "") + r;
}

// A run of characters as quoted text and #N codes. Printable ASCII goes inside the
// quotes, control characters and the apostrophe as #N. Above 127: with Raw (a
// single-byte string, its characters bytes of the ANSI code page) the bytes go
// inside the quotes as they are; otherwise #N with the Unicode code (one per UTF-16
// unit). Raw strings hold one character per byte, each the byte's value.
std::string QuoteChars(const String& S, bool Raw) {
  std::string r;
  bool inQuote = false;
  for (Char c : S) {
    bool quoted = c >= 32 && c != u'\'' && (c <= 127 || Raw);
    if (quoted) {
      if (!inQuote) {
        r.push_back('\'');
        inQuote = true;
      }
      r.push_back(static_cast<char>(c));
    } else {
      if (inQuote) {
        r.push_back('\'');
        inQuote = false;
      }
      r += "#" + std::to_string(static_cast<unsigned>(c));
    }
  }
  if (inQuote) r.push_back('\'');
  // An empty string still needs its quotes, or the text would have no value after the "=".
  if (r.empty()) r = "''";
  return r;
}

// R and In are the same stream. The reader does no buffering, so In's position is valid for the
// length check in ReadAnsiChars. ConvertValue leaves its last line open and the caller ends it,
// while ConvertObject writes whole lines.
class TBinaryToText {
 public:
  TBinaryToText(TStream* In, TStream* Out, bool CRLF) : R(In), In(In), Out(Out), EOL(CRLF ? "\r\n" : "\n") {}

  void Run() {
    R.ReadSignature();
    ConvertObject(0);
    // Writes what is left in the buffer. A small form reaches the output here for the first time.
    Flush();
  }

 private:
  struct Nest {
    explicit Nest(TBinaryToText* C) : Conv(C) {
      if (++Conv->Depth > MaxTextNesting) throw EReadError(u"Invalid stream format: nesting too deep");
    }
    ~Nest() { --Conv->Depth; }
    TBinaryToText* Conv;
  };

  void Flush() {
    if (!Text.empty()) Out->WriteBuffer(Text.data(), static_cast<Integer>(Text.size()));
    Text.clear();
  }
  void Indent(Integer Level) { Text.append(static_cast<std::size_t>(Level) * 2, ' '); }
  void NewLine(Integer Level) {
    Text += EOL;
    Indent(Level);
  }
  // Names go out in the ANSI code page. The output carries no UTF-8 mark, so TParser reads it back
  // with the same encoding.
  void Put(const String& S) { Text += StringToAnsi(S); }

  void ConvertObject(Integer Level) {
    Nest nest(this);
    TFilerFlags flags;
    Integer pos = 0;
    R.ReadPrefix(flags, pos);
    Indent(Level);
    if (flags.Contains(ffInherited))
      Text += "inherited ";
    else if (flags.Contains(ffInline))
      Text += "inline ";
    else
      Text += "object ";
    // The stream has the class before the name and the text has them the other way round, so both
    // are read before either is written. An unnamed object shows just its class.
    String cls = R.ReadStr();
    String name = R.ReadStr();
    if (!name.empty()) {
      Put(name);
      Text += ": ";
    }
    Put(cls);
    if (flags.Contains(ffChildPos)) Text += " [" + std::to_string(pos) + "]";
    Text += EOL;
    while (!R.EndOfList()) ConvertProperty(Level + 1);
    R.ReadListEnd();
    while (!R.EndOfList()) ConvertObject(Level + 1);
    R.ReadListEnd();
    Indent(Level);
    Text += "end";
    Text += EOL;
    // Flushes after an object once more than 65536 bytes are waiting, so a form with many children
    // does not build up entirely in memory.
    if (Text.size() > 1 << 16) Flush();
  }

  void ConvertProperty(Integer Level) {
    Indent(Level);
    Put(R.ReadStr());
    Text += " = ";
    ConvertValue(Level);
    Text += EOL;
  }

  // Level is the indentation of the line the value starts on.
  void ConvertValue(Integer Level) {
    Nest nest(this);
    // NextValue leaves the tag in the stream. Most cases call a reader method that takes the tag
    // itself; lists, collections and Null have to consume it with ReadValue first.
    switch (R.NextValue()) {
      case vaList: {
        R.ReadValue();
        Text += "(";
        while (!R.EndOfList()) {
          NewLine(Level + 1);
          ConvertValue(Level + 1);
        }
        R.ReadListEnd();
        Text += ")";
        break;
      }
      case vaInt8:
      case vaInt16:
      case vaInt32: Text += std::to_string(R.ReadInteger()); break;
      case vaInt64: Text += std::to_string(R.ReadInt64()); break;
      // Both are written without a suffix, so the text does not keep them apart. The suffixes s, c
      // and d below are the ones ScanNumber recognises, and they bring those types back.
      case vaExtended:
      case vaDouble: Text += FloatText(R.ReadFloat()); break;
      case vaSingle: Text += FloatText(R.ReadFloat()) + "s"; break;
      case vaCurrency: Text += CurrencyText(R.ReadCurrency().Raw()) + "c"; break;
      case vaDate: Text += FloatText(R.ReadFloat()) + "d"; break;
      case vaString:
      case vaLString: ConvertString(ReadAnsiChars(), true, Level); break;
      case vaWString:
      case vaUTF8String: ConvertString(R.ReadString(), false, Level); break;
      case vaIdent:
      case vaFalse:
      case vaTrue:
      case vaNil: Put(R.ReadIdent()); break;
      case vaNull:  // a property's Null variant
        R.ReadValue();
        Text += "Null";
        break;
      case vaBinary: {
        std::string data = R.ReadBinary();
        static const char* hex = "0123456789ABCDEF";
        // Fewer than 32 bytes stay on the property's line; more go 32 to a line.
        Text += "{";
        for (std::size_t i = 0; i < data.size(); ++i) {
          if (i % 32 == 0 && data.size() >= 32) NewLine(Level + 1);
          unsigned char b = static_cast<unsigned char>(data[i]);
          Text.push_back(hex[b >> 4]);
          Text.push_back(hex[b & 15]);
        }
        Text += "}";
        break;
      }
      case vaSet: {
        String s = R.ReadSetText();  // "[a,b]"
        Text += "[";
        // Skips the outer brackets and puts a blank after each comma: "[a,b]" becomes "[a, b]".
        for (std::size_t i = 1; i + 1 < s.size(); ++i) {
          if (s[i] == u',')
            Text += ", ";
          else
            Text.push_back(static_cast<char>(s[i]));
        }
        Text += "]";
        break;
      }
      case vaCollection: {
        R.ReadValue();
        Text += "<";
        while (!R.EndOfList()) {
          NewLine(Level + 1);
          Text += "item";
          // An integer in front of an item's list is its optional index, shown in brackets.
          TValueType v = R.NextValue();
          if (v == vaInt8 || v == vaInt16 || v == vaInt32) Text += " [" + std::to_string(R.ReadInteger()) + "]";
          Text += EOL;
          R.ReadListBegin();
          while (!R.EndOfList()) ConvertProperty(Level + 2);
          R.ReadListEnd();
          // No line end follows this "end": the next item starts its own line, and after the last
          // one the '>' comes directly behind.
          Indent(Level + 1);
          Text += "end";
        }
        R.ReadListEnd();
        Text += ">";
        break;
      }
      default: throw EReadError(u"Invalid property value");
    }
  }

  // A single-byte string's characters one for one with its bytes (so the bytes of
  // the code page come back as they were stored).
  String ReadAnsiChars() {
    // Reads the bytes itself because the characters must stay equal to them: byte $80 stays 128
    // instead of turning into the code page's character. QuoteChars in Raw mode then writes the
    // same byte again.
    AnsiString bytes;
    // The two tags that lead here differ in their length field: one byte for vaString, four for
    // vaLString.
    if (R.ReadValue() == vaString) {
      Byte n = 0;
      R.Read(&n, 1);
      bytes.resize(n);
    } else {
      Integer n = 0;
      R.Read(&n, 4);
      // Checked before the buffer is sized, so a corrupt length raises instead of causing a huge
      // allocation.
      if (n < 0 || n > In->GetSize() - In->GetPosition()) throw EReadError(u"Stream read error");
      bytes.resize(static_cast<std::size_t>(n));
    }
    R.Read(bytes.data(), static_cast<Integer>(bytes.size()));
    String chars;
    chars.reserve(bytes.size());
    // Without the step through unsigned char, a byte such as $E9 could be sign-extended to $FFE9.
    for (char b : bytes) chars.push_back(static_cast<Char>(static_cast<unsigned char>(b)));
    return chars;
  }

  // Strings over 64 characters go in pieces of 64, each on a line of its own one
  // level deeper than the value's line, joined with " +". The value's own line
  // keeps what it had: "Name = " (with its space), or a list item's indentation.
  void ConvertString(const String& S, bool Raw, Integer Level) {
    constexpr std::size_t Piece = 64;
    if (S.size() <= Piece) {
      Text += QuoteChars(S, Raw);
      return;
    }
    // A string of 150 characters gives pieces of 64, 64 and 22. A cut through a surrogate pair
    // does no harm, since each half is written as its own # code and the parser puts them side by
    // side again.
    for (std::size_t i = 0; i < S.size(); i += Piece) {
      if (i > 0) Text += " +";
      NewLine(Level + 1);
      Text += QuoteChars(S.substr(i, Piece), Raw);
    }
  }

  TReader R;
  TStream* In;
  TStream* Out;
  std::string EOL;
  std::string Text;
  Integer Depth = 0;
};
}  // namespace

void ObjectBinaryToText(TStream* Input, TStream* Output, bool CRLF) {
  TBinaryToText conv(Input, Output, CRLF);
  conv.Run();
}

void ObjectResourceToText(TStream* Input, TStream* Output, bool CRLF) {
  Input->ReadResHeader();
  ObjectBinaryToText(Input, Output, CRLF);
}

void ObjectTextToResource(TStream* Input, TStream* Output) {
  // The resource header carries the root's class name and comes before the data, so the form is
  // converted in memory first and the name read back from there.
  TMemoryStream binary;
  ObjectTextToBinary(Input, &binary);
  binary.SetPosition(0);
  String cls;
  {
    TReader r(&binary);
    r.ReadSignature();
    TFilerFlags flags;
    Integer pos = 0;
    r.ReadPrefix(flags, pos);
    cls = r.ReadStr();
  }
  binary.SetPosition(0);
  Integer fixup = 0;
  // The size of the data is not known to the header yet. The place is remembered in fixup, and
  // FixupResourceHeader fills it in after the copy.
  Output->WriteResourceHeader(cls, fixup);
  Output->CopyFrom(&binary, 0);
  Output->FixupResourceHeader(fixup);
}

// Judges by the first 64 bytes at most and puts the position back, so the caller can go on to read
// the stream from the same place.
TStreamOriginalFormat TestStreamFormat(TStream* Stream) {
  Int64 pos = Stream->GetPosition();
  unsigned char head[64] = {};
  Integer n = Stream->Read(head, sizeof head);
  Stream->SetPosition(pos);
  if (n >= 4 && std::memcmp(head, FilerSignature, 4) == 0) return sofBinary;
  // A form wrapped in a resource header also counts as binary. ReadComponentAnyFormat tells the
  // two apart by the first byte.
  if (n >= 3 && head[0] == 0xFF && head[1] == 0x0A && head[2] == 0x00) return sofBinary;
  Integer i = 0;
  if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) i = 3;
  while (i < n && head[i] <= ' ') ++i;
  std::string word;
  while (i < n && std::isalpha(head[i])) word.push_back(static_cast<char>(std::tolower(head[i++])));
  // The keyword must be followed by a blank or by the end of the bytes read, so a text starting
  // with "objects" is not taken for a form.
  if ((word == "object" || word == "inherited" || word == "inline") && (i >= n || head[i] <= ' '))
    return sofText;
  return sofUnknown;
}

TComponent* ReadComponentAnyFormat(TStream* Stream, TComponent* Instance) {
  switch (TestStreamFormat(Stream)) {
    case sofBinary: {
      unsigned char first = 0;
      Int64 pos = Stream->GetPosition();
      Stream->ReadBuffer(&first, 1);
      Stream->SetPosition(pos);
      if (first == 0xFF) return Stream->ReadComponentRes(Instance);
      return Stream->ReadComponent(Instance);
    }
    case sofText: {
      // Text is converted completely before any component is read, so a syntax error raises while
      // Instance is still untouched.
      TMemoryStream binary;
      ObjectTextToBinary(Stream, &binary);
      binary.SetPosition(0);
      return binary.ReadComponent(Instance);
    }
    default: throw EInvalidImage(u"Invalid stream format");
  }
}

bool InitComponentRes(const String& ResName, TComponent* Instance) {
  // Asks first because TResourceStream raises for a missing resource, while here a missing one is
  // a normal result. Errors in a resource that does exist still reach the caller.
  if (!FindResourceData(ResName, u"RCDATA")) return false;
  TResourceStream s(0, ResName, u"RCDATA");
  ReadComponentAnyFormat(&s, Instance);
  return true;
}

TComponent* ReadComponentRes(const String& ResName, TComponent* Instance) {
  TResourceStream s(0, ResName, u"RCDATA");  // EResNotFound when missing
  return ReadComponentAnyFormat(&s, Instance);
}
