/*
 * Converts numbers, currency, booleans and dates to and from text, edits and formats strings, and
 * wraps the file system calls. The format settings are plain global variables read at the time of
 * each call by formatters and parsers alike, so changing one alters both directions at once.
 * Floating-point output first becomes decimal digits and an exponent in FloatToDecimal, and the
 * layout routines work from those digits. The TryStrToX routines do the parsing, and the raising
 * and defaulting forms wrap them. File names reach the system as UTF-8 through OSPath, and a
 * directory search keeps its state in the TSearchRec from FindFirst until FindClose.
 */
#include "platform/rtl/SysUtils.h"

ZEL_IMPLEMENT_CLASS(Exception, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EAbort, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EConvertError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EInvalidCast, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EInvalidOperation, u"Controls")
ZEL_IMPLEMENT_CLASS(EInvalidPointer, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EOutOfMemory, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EInOutError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EExternal, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EIntError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EDivByZero, u"SysUtils")
ZEL_IMPLEMENT_CLASS(ERangeError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EIntOverflow, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EMathError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EInvalidOp, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EZeroDivide, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EOverflow, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EUnderflow, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EAccessViolation, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EStackOverflow, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EVariantError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EPropertyError, u"TypInfo")
ZEL_IMPLEMENT_CLASS(EPropertyConvertError, u"TypInfo")
ZEL_IMPLEMENT_CLASS(EIntfCastError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EOSError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(ENotImplemented, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EAssertionFailed, u"SysUtils")

const char* Exception::what() const noexcept {
  // The function is noexcept, so a failure while converting or allocating has to end here or the
  // program would terminate. The text is kept in FWhat because the caller gets a bare pointer; it
  // stays valid until the next call of what() on this object or the object's end.
  try {
    FWhat = StringToUtf8(Message);
  } catch (...) {
    return "exception";
  }
  return FWhat.c_str();
}

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <cmath>
#include <cstring>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Variants.h"

// ---------------------------------------------------------------------------
// Format settings

Char DecimalSeparator = u'.';
Char ThousandSeparator = u',';
String CurrencyString = u"$";
// Selects a layout in CurrencyLayout for amounts that are not negative; 0 writes the symbol
// directly before the number, as in $1.00.
Byte CurrencyFormat = 0;
// Selects the layout for negative amounts, with its own numbering; 0 writes them in parentheses,
// as in ($1.00).
Byte NegCurrFormat = 0;
Byte CurrencyDecimals = 2;
Char DateSeparator = u'/';
Char TimeSeparator = u':';
Char ListSeparator = u',';
String ShortDateFormat = u"M/d/yyyy";
String LongDateFormat = u"dddd, MMMM dd, yyyy";
String ShortTimeFormat = u"h:mm AMPM";
String LongTimeFormat = u"h:mm:ss AMPM";
String TimeAMString = u"AM";
String TimePMString = u"PM";
String ShortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
String LongMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                             u"July",    u"August",   u"September", u"October", u"November", u"December"};
String ShortDayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
String LongDayNames[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
// How many years before the current one a two-digit year may fall when ScanDate completes it.
Word TwoDigitYearCenturyWindow = 50;

// Puts every setting back to a fixed value without asking the system's locale, so whatever a
// caller had assigned before is lost. The values repeat the initializers above, and a default
// changed in one place has to be changed in the other.
void GetFormatSettings() {
  DecimalSeparator = u'.';
  ThousandSeparator = u',';
  CurrencyString = u"$";
  CurrencyFormat = 0;
  NegCurrFormat = 0;
  CurrencyDecimals = 2;
  DateSeparator = u'/';
  TimeSeparator = u':';
  ListSeparator = u',';
  ShortDateFormat = u"M/d/yyyy";
  LongDateFormat = u"dddd, MMMM dd, yyyy";
  ShortTimeFormat = u"h:mm AMPM";
  LongTimeFormat = u"h:mm:ss AMPM";
  TimeAMString = u"AM";
  TimePMString = u"PM";
  // The defaults need tables of their own because the public name arrays can be assigned to and
  // may no longer hold their initial values.
  static const char16_t* const kShortMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  static const char16_t* const kLongMonths[12] = {u"January", u"February", u"March",     u"April",
                                                  u"May",     u"June",     u"July",      u"August",
                                                  u"September", u"October", u"November", u"December"};
  static const char16_t* const kShortDays[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  static const char16_t* const kLongDays[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                               u"Thursday", u"Friday", u"Saturday"};
  for (int i = 0; i < 12; ++i) {
    ShortMonthNames[i] = kShortMonths[i];
    LongMonthNames[i] = kLongMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    ShortDayNames[i] = kShortDays[i];
    LongDayNames[i] = kLongDays[i];
  }
  TwoDigitYearCenturyWindow = 50;
}

void SysUtils_Initialize() { GetFormatSettings(); }

// ---------------------------------------------------------------------------
// Integer conversions

String UIntToStr(UInt64 Value) {
  // The largest UInt64 has 20 digits, so the buffer cannot run out and the error code of to_chars
  // needs no check. No terminator is written; r.ptr marks the end of the text.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return String(buf, r.ptr);
}

String IntToStr(Int64 Value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return String(buf, r.ptr);
}

String IntToStr(Integer Value) { return IntToStr(Int64(Value)); }

namespace {

// The platform's Val for integers: leading blanks, a sign, then decimal digits or
// hex after '$', 'x', 'X', '0x' or '0X'. Decimal must fit in [Min, Max]; hex may use
// all Bits bits and wraps into the signed range.
bool ParseInteger(const String& S, int Bits, Int64& Out) {
  // Trailing blanks are not skipped: they reach the digit loop and fail there, so " 12" is
  // accepted and "12 " is not.
  size_t i = 0, n = S.size();
  while (i < n && S[i] == u' ') ++i;
  bool neg = false;
  if (i < n && (S[i] == u'+' || S[i] == u'-')) neg = S[i++] == u'-';
  bool hex = false;
  if (i < n && (S[i] == u'$' || S[i] == u'x' || S[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Catches the empty string, a lone sign and a prefix with no digits after it.
  if (i >= n) return false;
  UInt64 v = 0;
  // The largest value of the given width. For 64 bits it is named directly, since shifting a
  // 64-bit value by 64 is undefined.
  const UInt64 umax = Bits == 64 ? UINT64_MAX : (UInt64(1) << Bits) - 1;
  for (; i < n; ++i) {
    Char c = S[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    unsigned base = hex ? 16 : 10;
    // Tests before multiplying, because afterwards an overflow would already have wrapped. v *
    // base + d fits exactly when v is at most (umax - d) / base, rounded down.
    if (v > (umax - d) / base) return false;
    v = v * base + d;
  }
  Int64 r;
  // With 32 bits, $FFFFFFFF has its top bit set and becomes 4294967295 - 4294967296 = -1, while
  // $7FFFFFFF stays positive. A minus sign is applied after this wrap, so -$FF is -255.
  if (hex) {
    // Wrap into the signed range of Bits bits.
    if (Bits < 64 && (v >> (Bits - 1)) & 1) r = Int64(v) - (Int64(1) << Bits);
    else r = Int64(v);
    if (neg) {
      // The lowest Int64 has no positive counterpart, so negating it would overflow.
      if (Bits == 64 && r == INT64_MIN) return false;
      r = -r;
    }
  } else {
    const UInt64 pos_limit = (UInt64(1) << (Bits - 1)) - 1;
    // The negative side reaches one further than the positive: in 32 bits 2147483648 is accepted
    // with a minus sign and refused without one.
    if (v > pos_limit + (neg ? 1 : 0)) return false;
    // Subtracting from zero in unsigned arithmetic also works for the magnitude 2^63, which could
    // not be converted to Int64 first and then negated.
    r = neg ? Int64(0 - v) : Int64(v);
  }
  Out = r;
  return true;
}

}  // namespace

namespace {
// The raising and defaulting forms of a TryStrToX routine.
template <class T>
T ConvertOrRaise(bool (*Try)(const String&, T&), const String& S, const char16_t* What) {
  // The parser alone decides what is valid; this only builds the message from the whole input and
  // the kind of value expected, for example 'abc' is not a valid integer value.
  T v{};
  if (!Try(S, v)) throw EConvertError(u"'" + S + u"' is not a valid " + What);
  return v;
}
// Swallows a failed parse and hands back Default as given, so a caller cannot tell a default from
// the same value read out of S.
template <class T>
T ConvertOrDefault(bool (*Try)(const String&, T&), const String& S, T Default) {
  T v{};
  return Try(S, v) ? v : Default;
}
}  // namespace

bool TryStrToInt(const String& S, Integer& Value) {
  // Parsed into a local of the wider type, so Value keeps its old contents when the text is
  // refused.
  Int64 v;
  if (!ParseInteger(S, 32, v)) return false;
  Value = Integer(v);
  return true;
}

bool TryStrToInt64(const String& S, Int64& Value) { return ParseInteger(S, 64, Value); }

Integer StrToInt(const String& S) { return ConvertOrRaise(&TryStrToInt, S, u"integer value"); }
Integer StrToIntDef(const String& S, Integer Default) { return ConvertOrDefault(&TryStrToInt, S, Default); }
Int64 StrToInt64(const String& S) { return ConvertOrRaise(&TryStrToInt64, S, u"integer value"); }
Int64 StrToInt64Def(const String& S, Int64 Default) { return ConvertOrDefault(&TryStrToInt64, S, Default); }

// Going through Cardinal stops the sign from being extended: -1 gives FFFFFFFF here, where the
// Int64 form would give sixteen F digits.
String IntToHex(Integer Value, Integer Digits) { return IntToHex(Int64(Cardinal(Value)), Digits); }

String IntToHex(Int64 Value, Integer Digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  UInt64 v = UInt64(Value);
  String s;
  // Takes the lowest four bits first and puts each digit in front. The test comes at the end of
  // the loop so that 0 still yields one digit.
  do {
    s.insert(s.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v);
  // Digits is a minimum, not a limit: a longer number is not cut, and zero padding stops at 32
  // characters in all.
  if (Digits > 32) Digits = 32;
  if (Integer(s.size()) < Digits) s.insert(0, size_t(Digits) - s.size(), u'0');
  return s;
}

// ---------------------------------------------------------------------------
// Float conversions

namespace zel_detail {

// Gives the value as 0.digits * 10^Exponent with trailing zeros removed: 1234.5 becomes "12345"
// with exponent 4, and 0.00012 becomes "12" with exponent -3. Precision limits the significant
// digits and Decimals the digits after the point, whichever cuts sooner; 9999 means no limit on
// decimals. Zero, and a value that rounds to zero, has empty Digits, which is what the callers
// test for.
TFloatDecimal FloatToDecimal(Extended Value, Integer Precision, Integer Decimals) {
  TFloatDecimal r;
  if (std::isnan(Value)) {
    r.Special = 1;
    return r;
  }
  if (std::isinf(Value)) {
    r.Special = 2;
    r.Negative = Value < 0;
    return r;
  }
  if (Precision < 1) Precision = 1;
  if (Precision > 18) Precision = 18;
  bool neg = std::signbit(Value);
  if (Value == 0) return r;
  // 18 significant digits of the binary value (round to nearest), then the decimal
  // digits are rounded half away from zero: the two steps the platform's
  // conversion takes, so 2.5 -> "3" and 0.15 (really 0.1499..94) -> "0.1".
  char buf[64];
  // One digit before the point and 17 after it make the 18 digits. The magnitude is passed so that
  // no minus sign has to be skipped; the sign is put back at the end if anything is left of the
  // number.
  auto res = std::to_chars(buf, buf + sizeof buf, neg ? -Value : Value, std::chars_format::scientific, 17);
  *res.ptr = 0;
  char digits[20];
  int nd = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[nd++] = *p;
  // p stands on the 'e' here, and atoi reads the signed exponent behind it. Scientific form has
  // one digit before the point while the result has none, hence the one added below.
  int e10 = std::atoi(p + 1);
  int exponent = e10 + 1;  // value = 0.digits * 10^exponent
  long keep = Precision;
  // The digits to keep are the integer digits plus the decimals: 1234.567 with two decimals has
  // exponent 4 and keeps 6. The sum is negative when even the first digit lies beyond the place
  // after the last decimal.
  if (Decimals < 9999 && long(exponent) + Decimals < keep) keep = long(exponent) + Decimals;
  if (keep < 0) return r;  // rounds to zero
  if (keep < nd) {
    // keep can be 0, when the first digit only decides the rounding. For 0.6 without decimals
    // nothing is kept, but the 6 rounds up, so the carry below writes a single 1 and raises the
    // exponent from 0 to 1, giving 1.
    bool up = digits[keep] >= '5';
    nd = int(keep);
    if (up) {
      // Carries leftwards through the nines. 9.96 with one decimal keeps 99 and rounds up: both
      // digits turn to 0, the first is then set to 1 and the exponent goes from 1 to 2, which
      // reads as 10.0.
      int i = nd - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // 999.. became 1000..: one more integer digit
        digits[0] = '1';
        if (nd == 0) nd = 1;
        for (int k = 1; k < nd; ++k) digits[k] = '0';
        ++exponent;
      }
    }
  }
  while (nd > 0 && digits[nd - 1] == '0') --nd;
  if (nd == 0) return r;  // zero: no sign, exponent 0
  r.Negative = neg;
  r.Exponent = exponent;
  r.Digits.assign(digits, size_t(nd));
  return r;
}

}  // namespace zel_detail

namespace {

using zel_detail::TFloatDecimal;

String SpecialText(const TFloatDecimal& D) {
  if (D.Special == 1) return u"NAN";
  return D.Negative ? u"-INF" : u"INF";
}

// d[.ddd]E[sign]exp. MinDigits in the mantissa pads with zeros (ffExponent);
// ForceSign writes '+' for positive exponents.
String ExponentText(const TFloatDecimal& D, int MantissaDigits, int ExpDigits, bool ForceSign) {
  // The stored exponent counts from before the first digit and the written one from after it, so
  // they differ by one: digits "12345" with exponent 4 are written as 1.2345E3.
  String s;
  if (D.Negative) s += u'-';
  // Zero has no digits of its own, so a single 0 stands in; it is padded like any other mantissa
  // and gets exponent 0.
  std::string dg = D.Digits.empty() ? std::string("0") : D.Digits;
  if (int(dg.size()) < MantissaDigits) dg.append(size_t(MantissaDigits - int(dg.size())), '0');
  s += Char(dg[0]);
  if (dg.size() > 1) {
    s += DecimalSeparator;
    for (size_t i = 1; i < dg.size(); ++i) s += Char(dg[i]);
  }
  int e = D.Digits.empty() ? 0 : D.Exponent - 1;
  s += u'E';
  if (e < 0) s += u'-';
  else if (ForceSign) s += u'+';
  // Only the magnitude is padded with zeros, so the sign written before it does not count towards
  // ExpDigits.
  String es = IntToStr(Integer(e < 0 ? -e : e));
  if (int(es.size()) < ExpDigits) es.insert(0, size_t(ExpDigits) - es.size(), u'0');
  return s + es;
}

// Integer part, with thousands separators when asked, and Decimals decimals.
String FixedText(const TFloatDecimal& D, int Decimals, bool Thousands) {
  String ip;
  // The number of digits that belong before the point. Zero or less means the value is below 1 and
  // the integer part is a plain 0.
  int exp = D.Exponent;
  if (D.Digits.empty() || exp <= 0) {
    ip = u"0";
  } else {
    for (int i = 0; i < exp; ++i) ip += Char(i < int(D.Digits.size()) ? D.Digits[size_t(i)] : '0');
  }
  if (Thousands && ThousandSeparator) {
    // Works from the right, so that an insertion does not shift the places still to be filled:
    // 1234567 first becomes 1234,567 and then 1,234,567. A position of 0 ends the loop, which
    // keeps a separator from standing in front.
    for (int pos = int(ip.size()) - 3; pos > 0; pos -= 3) ip.insert(size_t(pos), 1, ThousandSeparator);
  }
  String s = ip;
  if (Decimals > 0) {
    s += DecimalSeparator;
    for (int k = 0; k < Decimals; ++k) {
      // A negative index is a zero between the point and the first digit, and one past the end is
      // a zero after the last. 0.05 has digit "5" and exponent -1, so its two decimals have
      // indexes -1 and 0 and read 05. The sign is left to the caller.
      int idx = exp + k;  // digit index of this decimal
      s += (idx >= 0 && idx < int(D.Digits.size())) ? Char(D.Digits[size_t(idx)]) : u'0';
    }
  }
  return s;
}

String GeneralText(const TFloatDecimal& D, int Precision, int ExpDigits) {
  if (D.Digits.empty()) return u"0";
  // Plain notation covers numbers whose integer digits fit the precision and those down to 0.0001.
  // That one has exponent -3 and is written out, while 0.00001 has -4 and becomes 1E-5.
  if (D.Exponent > Precision || D.Exponent < -3) return ExponentText(D, 0, ExpDigits, false);
  String s;
  if (D.Negative) s += u'-';
  int nd = int(D.Digits.size());
  if (D.Exponent <= 0) {
    s += u'0';
    s += DecimalSeparator;
    s.append(size_t(-D.Exponent), u'0');
    for (char c : D.Digits) s += Char(c);
  } else {
    for (int i = 0; i < D.Exponent; ++i) s += Char(i < nd ? D.Digits[size_t(i)] : '0');
    if (nd > D.Exponent) {
      s += DecimalSeparator;
      for (int i = D.Exponent; i < nd; ++i) s += Char(D.Digits[size_t(i)]);
    }
  }
  return s;
}

// The currency layouts of the platform: CurrencyFormat for positive amounts and
// NegCurrFormat for negative ones; Num is the amount's magnitude as text.
String CurrencyLayout(const String& Num, bool Negative) {
  // Both switches send every value without a case of its own to the default layout, so an
  // out-of-range setting still gives a readable amount.
  const String& c = CurrencyString;
  if (!Negative) {
    switch (CurrencyFormat) {
      case 1: return Num + c;
      case 2: return c + u" " + Num;
      case 3: return Num + u" " + c;
      default: return c + Num;
    }
  }
  switch (NegCurrFormat) {
    case 1: return u"-" + c + Num;
    case 2: return c + u"-" + Num;
    case 3: return c + Num + u"-";
    case 4: return u"(" + Num + c + u")";
    case 5: return u"-" + Num + c;
    case 6: return Num + u"-" + c;
    case 7: return Num + c + u"-";
    case 8: return u"-" + Num + u" " + c;
    case 9: return u"-" + c + u" " + Num;
    case 10: return Num + u" " + c + u"-";
    case 11: return c + u" " + Num + u"-";
    case 12: return c + u" -" + Num;
    case 13: return Num + u"- " + c;
    case 14: return u"(" + c + u" " + Num + u")";
    case 15: return u"(" + Num + u" " + c + u")";
    default: return u"(" + c + Num + u")";
  }
}

}  // namespace

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits) {
  if (Precision < 1) Precision = 1;
  if (Precision > 18) Precision = 18;
  if (Digits < 0) Digits = 0;
  // The general and exponent forms round by significant digits alone, and Digits is the least
  // width of the exponent. In the other forms Digits is the number of decimals and takes part in
  // the rounding.
  switch (Format) {
    case ffGeneral:
    case ffExponent: {
      if (Digits > 4) Digits = 4;
      TFloatDecimal d = zel_detail::FloatToDecimal(Value, Precision, 9999);
      if (d.Special) return SpecialText(d);
      if (Format == ffGeneral) return GeneralText(d, Precision, Digits);
      return ExponentText(d, Precision, Digits, true);
    }
    default: {
      if (Digits > 18) Digits = 18;
      TFloatDecimal d = zel_detail::FloatToDecimal(Value, Precision, Digits);
      if (d.Special) return SpecialText(d);
      // More integer digits than the precision holds: the general form.
      if (d.Exponent > Precision) return GeneralText(d, Precision, 0);
      // The fixed form alone goes without thousands separators. FixedText writes no sign, because
      // a currency layout may place it anywhere or use parentheses instead.
      String num = FixedText(d, Digits, Format != ffFixed);
      if (Format == ffCurrency) return CurrencyLayout(num, d.Negative);
      return d.Negative ? u"-" + num : num;
    }
  }
}

// Fifteen digits are few enough to hide the binary error of a Double: 0.1 stored as a Double
// prints as 0.1 and not with a tail of further digits.
String FloatToStr(Extended Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

namespace {

// One section of a FormatFloat picture, taken apart.
struct TPicture {
  String Text;            // the section, quotes included
  int IntPlaceholders = 0;  // '0' and '#' before the point
  int IntMin = 0;           // placeholders from the first '0' before the point on
  int FracPlaceholders = 0;
  int FracMin = 0;          // placeholders up to the last '0' after the point
  bool Thousands = false;
  bool Scientific = false;
  bool HasPoint = false;
};

// Splits the format into its sections at ';' outside quotes.
std::vector<String> PictureSections(const String& F) {
  // Starts with one section, so even a format without ';' has a first one, and an empty section
  // between two ';' keeps its place. The quotes are copied along because the later passes need
  // them to tell text from placeholders.
  std::vector<String> parts(1);
  Char quote = 0;
  for (Char c : F) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u';') {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

// Counts what "#,##0.00" asks for: four integer places of which the last is required, two decimals
// that are both required, and thousands separators. Quoted characters are passed over.
TPicture ParsePicture(const String& Section) {
  TPicture p;
  p.Text = Section;
  Char quote = 0;
  bool firstZeroSeen = false;
  for (size_t i = 0; i < Section.size(); ++i) {
    Char c = Section[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'\'' || c == u'"') {
      quote = c;
      continue;
    }
    if (p.Scientific) continue;  // after the exponent everything is text
    switch (c) {
      case u'0':
      case u'#':
        if (!p.HasPoint) {
          ++p.IntPlaceholders;
          if (c == u'0') firstZeroSeen = true;
          // Every placeholder after the first '0' is required, even a '#', so "0##" always shows
          // at least three integer digits. After the point it is the last '0' that counts, and
          // "0##" there requires one decimal.
          if (firstZeroSeen) ++p.IntMin;
        } else {
          ++p.FracPlaceholders;
          if (c == u'0') p.FracMin = p.FracPlaceholders;
        }
        break;
      case u'.':
        p.HasPoint = true;
        break;
      case u',':
        p.Thousands = true;
        break;
      case u'E':
      case u'e':
        // An E is an exponent only with a sign right behind it; otherwise RenderPicture copies it
        // as text.
        if (i + 1 < Section.size() && (Section[i + 1] == u'+' || Section[i + 1] == u'-')) p.Scientific = true;
        break;
      default: break;
    }
  }
  return p;
}

// Writes the picture with the digits of D (magnitude only).
String RenderPicture(const TPicture& P, Extended Magnitude, bool& IsZero) {
  const int intPh = P.IntPlaceholders;
  String intDigits, fracDigits;
  int exponent = 0;
  if (P.Scientific) {
    // All placeholders together give the significant digits, and at least one is needed to have a
    // number at all. FloatToDecimal stops at 18, so a longer mantissa is filled up with zeros.
    int mant = intPh + P.FracPlaceholders;
    if (mant < 1) mant = 1;
    TFloatDecimal d = zel_detail::FloatToDecimal(Magnitude, mant > 18 ? 18 : mant, 9999);
    IsZero = d.Digits.empty();
    std::string dg = d.Digits;
    dg.resize(size_t(mant), '0');
    int lead = intPh;
    // The mantissa shows lead digits before the point, and the exponent makes up for them. With
    // "0.00E+00", 12345 has digits 123 and exponent 5; one digit goes in front, so the written
    // exponent is 4 and the result 1.23E+04.
    if (!IsZero) exponent = d.Exponent - lead;
    for (int k = 0; k < lead; ++k) intDigits += Char(dg[size_t(k)]);
    for (size_t k = size_t(lead); k < dg.size(); ++k) fracDigits += Char(dg[k]);
    // Leading zeros of the mantissa's integer part beyond the minimum go.
    while (int(intDigits.size()) > P.IntMin && !intDigits.empty() && intDigits[0] == u'0') intDigits.erase(0, 1);
  } else {
    TFloatDecimal d = zel_detail::FloatToDecimal(Magnitude, 15, P.FracPlaceholders);
    // Judged after rounding, so 0.004 under "0.00" counts as zero. FormatFloat uses this to choose
    // the zero section and to leave out the minus sign.
    IsZero = d.Digits.empty();
    if (!IsZero) {
      // A value below 1 has an exponent of zero or less, so no integer digits arise here. With
      // "#.##" 0.5 therefore shows as .5; a '0' before the point brings the leading zero in
      // through IntMin.
      for (int k = 0; k < d.Exponent; ++k)
        intDigits += Char(k < int(d.Digits.size()) ? d.Digits[size_t(k)] : '0');
      for (int k = 0; k < P.FracPlaceholders; ++k) {
        int idx = d.Exponent + k;
        fracDigits += (idx >= 0 && idx < int(d.Digits.size())) ? Char(d.Digits[size_t(idx)]) : u'0';
      }
    } else {
      fracDigits.assign(size_t(P.FracPlaceholders), u'0');
    }
  }
  // Integer digits are filled up from the left to the required number. Decimals lose their
  // trailing zeros down to the last required place, so 2.5 under "0.###" is 2.5 and under "0.00"
  // is 2.50.
  if (int(intDigits.size()) < P.IntMin) intDigits.insert(0, size_t(P.IntMin) - intDigits.size(), u'0');
  while (int(fracDigits.size()) > P.FracMin && fracDigits.back() == u'0') fracDigits.pop_back();

  String out;
  const String& F = P.Text;
  const int L = int(intDigits.size());
  int intSeen = 0, fracSeen = 0;
  bool pointDone = false, expDone = false;
  Char quote = 0;
  // The separator is decided by the digits still to come, not by where the comma stands in the
  // picture: after the first digit of 1234 three remain, so 1,234 is written.
  auto emitIntDigit = [&](int Index) {
    out += intDigits[size_t(Index)];
    int remaining = L - 1 - Index;  // digits still to come
    if (P.Thousands && ThousandSeparator && remaining > 0 && remaining % 3 == 0) out += ThousandSeparator;
  };
  for (size_t i = 0; i < F.size(); ++i) {
    Char c = F[i];
    if (quote) {
      if (c == quote) quote = 0;
      else out += c;
      continue;
    }
    if (c == u'\'' || c == u'"') {
      quote = c;
      continue;
    }
    if (expDone) {
      out += c;
      continue;
    }
    if ((c == u'0' || c == u'#') && !pointDone) {
      if (intSeen == 0)  // digits that have no placeholder of their own come first
        for (int k = 0; k < L - intPh; ++k) emitIntDigit(k);
      // The digits are aligned to the right end of the placeholders. 1234567 under "#,##0" has
      // three digits too many, which the first placeholder writes ahead of its own; 5 under the
      // same picture gives negative indexes for the first three, and these write nothing.
      int idx = L - intPh + intSeen;
      if (idx >= 0) emitIntDigit(idx);
      ++intSeen;
    } else if (c == u'0' || c == u'#') {
      if (fracSeen < int(fracDigits.size())) out += fracDigits[size_t(fracSeen)];
      ++fracSeen;
    } else if (c == u'.') {
      if (!pointDone) {
        if (intSeen == 0)
          for (int k = 0; k < L; ++k) emitIntDigit(k);
        // Marks the integer part as written. If there was no placeholder before the point, all
        // integer digits have just gone out, so none is lost from a picture such as ".00".
        intSeen = intPh > 0 ? intPh : 1;
        pointDone = true;
        if (!fracDigits.empty()) out += DecimalSeparator;
      }
    } else if (c == u',') {
      // the thousands flag; written where the digits need it
    } else if ((c == u'E' || c == u'e') && P.Scientific && i + 1 < F.size() && (F[i + 1] == u'+' || F[i + 1] == u'-')) {
      if (intSeen == 0)
        for (int k = 0; k < L; ++k) emitIntDigit(k);
      intSeen = intPh > 0 ? intPh : 1;
      bool plus = F[i + 1] == u'+';
      size_t j = i + 2;
      // The zeros after the sign set the least number of exponent digits; they are consumed here
      // so that they are not taken for decimal places.
      int zeros = 0;
      while (j < F.size() && F[j] == u'0') {
        ++zeros;
        ++j;
      }
      out += c;
      if (exponent < 0) out += u'-';
      else if (plus) out += u'+';
      String es = IntToStr(Integer(exponent < 0 ? -exponent : exponent));
      if (int(es.size()) < zeros) es.insert(0, size_t(zeros) - es.size(), u'0');
      out += es;
      // The loop's own increment moves on to the character after the exponent. From there expDone
      // makes unquoted characters plain text, digits and points included.
      i = j - 1;
      expDone = true;
    } else {
      out += c;
    }
  }
  // A picture with no placeholders at all still shows nothing but its text.
  return out;
}

}  // namespace

String FormatFloat(const String& Format, Extended Value) {
  if (std::isnan(Value)) return u"NAN";
  if (std::isinf(Value)) return Value < 0 ? u"-INF" : u"INF";
  if (Format.empty()) return FloatToStr(Value);
  std::vector<String> sections = PictureSections(Format);
  // A negative zero counts as not negative, so it never selects the second section.
  bool negative = std::signbit(Value) && Value != 0;
  Extended mag = std::fabs(Value);
  // Too large for a picture of digits: the general form, as the platform does.
  if (mag >= 1e18L) return FloatToStrF(Value, ffGeneral, 15, 0);
  TPicture first = ParsePicture(sections[0]);
  size_t pick = 0;
  // A missing or empty negative section falls back on the first one, and the minus sign is then
  // added in front of the finished text.
  if (negative && sections.size() > 1 && !sections[1].empty()) pick = 1;
  TPicture chosen = pick ? ParsePicture(sections[1]) : first;
  bool zero = false;
  String text = RenderPicture(chosen, mag, zero);
  // The third section applies to what rounds to zero, not only to an exact 0: 0.001 with
  // "0.00;;none" gives none. An empty third section leaves the text already made.
  if (zero && sections.size() > 2 && !sections[2].empty()) {
    // Values that round to zero under the first picture use the zero section.
    bool z0 = false;
    RenderPicture(first, mag, z0);
    if (z0) return RenderPicture(ParsePicture(sections[2]), 0, zero);
  }
  // The minus sign goes in front only when no negative section says how to show
  // the value, and never in front of a zero ("-0" is not written).
  if (negative && pick == 0 && !zero) text.insert(text.begin(), u'-');
  return text;
}

namespace {

// Parses the platform's float syntax with Sep as the decimal separator.
bool ParseFloat(const String& S, Char Sep, Extended& Out) {
  size_t i = 0, n = S.size();
  while (i < n && S[i] == u' ') ++i;
  while (n > i && S[n - 1] == u' ') --n;
  // The number is copied into the form std::from_chars reads: plain characters, '.' as the
  // separator, and no leading '+', which that function rejects.
  std::string a;
  if (i < n && (S[i] == u'+' || S[i] == u'-')) {
    if (S[i] == u'-') a += '-';
    ++i;
  }
  bool any = false;
  while (i < n && S[i] >= u'0' && S[i] <= u'9') {
    a += char(S[i++]);
    any = true;
  }
  if (i < n && S[i] == Sep) {
    ++i;
    a += '.';
    while (i < n && S[i] >= u'0' && S[i] <= u'9') {
      a += char(S[i++]);
      any = true;
    }
  }
  // At least one digit is needed on either side of the separator, so "5." and ".5" pass and a lone
  // separator does not.
  if (!any) return false;
  bool negexp = false;
  if (i < n && (S[i] == u'e' || S[i] == u'E')) {
    ++i;
    a += 'e';
    if (i < n && (S[i] == u'+' || S[i] == u'-')) {
      negexp = S[i] == u'-';
      a += char(S[i++]);
    }
    // An E without digits makes the whole text invalid; it is not left over as trailing text.
    if (i >= n || S[i] < u'0' || S[i] > u'9') return false;
    while (i < n && S[i] >= u'0' && S[i] <= u'9') a += char(S[i++]);
  }
  if (i != n) return false;
  long double v = 0;
  auto r = std::from_chars(a.data(), a.data() + a.size(), v);
  if (r.ptr != a.data() + a.size()) return false;
  // from_chars reports too small and too large with the same code, so the sign of the written
  // exponent tells them apart: 1E-9999 becomes 0 and 1E9999 is refused.
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for Extended is zero; too large is an error, as on the platform.
    if (!negexp) return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  Out = v;
  return true;
}

}  // namespace

// The separator is read from the setting at each call. Thousands separators are not skipped, so
// 1,234.5 is refused with the default settings.
bool TryStrToFloat(const String& S, Extended& Value) { return ParseFloat(S, DecimalSeparator, Value); }

bool TryStrToFloat(const String& S, double& Value) {
  Extended v;
  if (!TryStrToFloat(S, v)) return false;
  Value = double(v);
  return true;
}

namespace {
// TryStrToFloat is overloaded, so the template cannot deduce its type from the bare name; the type
// of this pointer picks the Extended form.
bool (*const TryExtended)(const String&, Extended&) = &TryStrToFloat;
}

Extended StrToFloat(const String& S) { return ConvertOrRaise(TryExtended, S, u"floating point value"); }
Extended StrToFloatDef(const String& S, Extended Default) { return ConvertOrDefault(TryExtended, S, Default); }

// ---------------------------------------------------------------------------
// Strings

namespace {
// Maps the 26 ASCII letters and leaves every other character alone. UpperCase, LowerCase and
// CompareText rest on these, while the Ansi routines use CharUpper and CharLower.
inline Char AsciiUpper(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }
inline Char AsciiLower(Char c) { return (c >= u'A' && c <= u'Z') ? Char(c + 32) : c; }
}  // namespace

String UpperCase(const String& S) {
  String r = S;
  for (Char& c : r) c = AsciiUpper(c);
  return r;
}

String LowerCase(const String& S) {
  String r = S;
  for (Char& c : r) c = AsciiLower(c);
  return r;
}

Integer CompareStr(const String& S1, const String& S2) {
  size_t n = S1.size() < S2.size() ? S1.size() : S2.size();
  for (size_t i = 0; i < n; ++i)
    if (S1[i] != S2[i]) return Integer(S1[i]) - Integer(S2[i]);
  // With a common prefix the shorter string comes first. The result is a difference and can be any
  // number, so callers should look at its sign and not for -1 or 1.
  return Integer(S1.size()) - Integer(S2.size());
}

Integer CompareText(const String& S1, const String& S2) {
  size_t n = S1.size() < S2.size() ? S1.size() : S2.size();
  for (size_t i = 0; i < n; ++i) {
    Char a = AsciiUpper(S1[i]), b = AsciiUpper(S2[i]);
    if (a != b) return Integer(a) - Integer(b);
  }
  return Integer(S1.size()) - Integer(S2.size());
}

bool SameText(const String& S1, const String& S2) {
  // Strings of different length cannot be equal here, so the size test spares the character loop.
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

String Trim(const String& S) {
  // Everything up to the space counts as blank, so tabs, line breaks and other control characters
  // go as well. If nothing else is in the string, b meets e and the result is empty.
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return S.substr(b, e - b);
}

String TrimLeft(const String& S) {
  size_t b = 0;
  while (b < S.size() && S[b] <= u' ') ++b;
  return S.substr(b);
}

String TrimRight(const String& S) {
  size_t e = S.size();
  while (e > 0 && S[e - 1] <= u' ') --e;
  return S.substr(0, e);
}


// ---------------------------------------------------------------------------
// 1-based string routines

Integer Pos(const String& SubStr, const String& S) { return PosEx(SubStr, S, 1); }

Integer PosEx(const String& SubStr, const String& S, Integer Offset) {
  // An empty SubStr is never found and gives 0, where String::find would report a match at once.
  // The bounds also keep Offset - 1 from going negative.
  if (SubStr.empty() || Offset < 1 || Offset > Integer(S.size())) return 0;
  size_t p = S.find(SubStr, size_t(Offset - 1));
  return p == String::npos ? 0 : Integer(p + 1);
}

String Copy(const String& S, Integer Index, Integer Count) {
  // An Index below 1 is moved to 1 and Count stays as it was, so Copy("abc", -5, 2) is "ab".
  // Delete treats the same index differently and does nothing.
  if (Index < 1) Index = 1;
  Integer len = Integer(S.size());
  if (Index > len || Count <= 0) return String();
  // Count is compared with what is left, not added to Index, so passing the largest Integer to
  // mean "the rest" does not overflow.
  Integer avail = len - Index + 1;
  if (Count > avail) Count = avail;
  return S.substr(size_t(Index - 1), size_t(Count));
}

void Delete(String& S, Integer Index, Integer Count) {
  Integer len = Integer(S.size());
  if (Index < 1 || Index > len || Count <= 0) return;
  Integer avail = len - Index + 1;
  if (Count > avail) Count = avail;
  S.erase(size_t(Index - 1), size_t(Count));
}

void Insert(const String& Source, String& S, Integer Index) {
  if (Source.empty()) return;
  // An index outside the string is not an error: below 1 the text goes in front, and beyond the
  // end it is appended.
  if (Index < 1) Index = 1;
  if (Index > Integer(S.size())) S += Source;
  else S.insert(size_t(Index - 1), Source);
}

void SetLength(String& S, Integer NewLength) { S.resize(NewLength > 0 ? size_t(NewLength) : 0, u'\0'); }

String StringOfChar(Char Ch, Integer Count) { return Count > 0 ? String(size_t(Count), Ch) : String(); }

Char UpCase(Char C) { return AsciiUpper(C); }

String AnsiUpperCase(const String& S) { return CharUpper(S); }
String AnsiLowerCase(const String& S) { return CharLower(S); }

namespace {

// Locale-style comparison: first without regard to case, then lower case before
// upper case at the first position that differs only in case.
Integer LocaleCompare(const String& A, const String& B, bool IgnoreCase) {
  // The whole string is compared without case first, so a difference in case decides only when
  // nothing else does: "a" comes before "B", and "a" before "A". The lengths are compared in
  // between, which lets the second pass rely on both strings being equally long.
  size_t n = A.size() < B.size() ? A.size() : B.size();
  for (size_t i = 0; i < n; ++i) {
    Char a = CharLower(A[i]), b = CharLower(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  if (IgnoreCase) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (A[i] != B[i]) {
      bool al = IsCharLower(A[i]), bl = IsCharLower(B[i]);
      // Covers the usual pair of a lower and an upper case letter. If both or neither count as
      // lower case, the code units settle it, so that unequal strings never compare as equal.
      if (al != bl) return al ? -1 : 1;
      return A[i] < B[i] ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace

Integer AnsiCompareStr(const String& S1, const String& S2) { return LocaleCompare(S1, S2, false); }
Integer AnsiCompareText(const String& S1, const String& S2) { return LocaleCompare(S1, S2, true); }
bool AnsiSameText(const String& S1, const String& S2) {
  return S1.size() == S2.size() && LocaleCompare(S1, S2, true) == 0;
}
bool AnsiSameStr(const String& S1, const String& S2) { return S1 == S2; }
Integer AnsiPos(const String& SubStr, const String& S) { return Pos(SubStr, S); }

String StringReplace(const String& S, const String& OldPattern, const String& NewPattern, TReplaceFlags Flags) {
  if (OldPattern.empty()) return S;
  const bool ignore = Flags.Contains(rfIgnoreCase);
  // The upper-cased copy exists only for searching; the result is put together from S, so text
  // that is not replaced keeps its case. For an exact search the copy stays empty and S itself is
  // searched.
  const String hay = ignore ? CharUpper(S) : String();
  const String pat = ignore ? CharUpper(OldPattern) : OldPattern;
  const String& search = ignore ? hay : S;
  // Case mapping keeps the length of every UTF-16 unit, so offsets in the
  // upper-cased copy are offsets in S.
  String r;
  size_t from = 0;
  while (true) {
    size_t p = search.find(pat, from);
    if (p == String::npos) break;
    r.append(S, from, p - from);
    r += NewPattern;
    // The search goes on behind the match in the source, so the inserted text is not searched
    // again and replacing "a" by "aa" comes to an end. Replacing "aa" by "b" in "aaa" gives "ba".
    from = p + OldPattern.size();
    if (!Flags.Contains(rfReplaceAll)) break;
  }
  r.append(S, from, String::npos);
  return r;
}

String AnsiQuotedStr(const String& S, Char Quote) {
  String r;
  r.reserve(S.size() + 2);
  r += Quote;
  // A quote inside the text is written twice: it's with single quotes becomes 'it''s'.
  // AnsiExtractQuotedStr undoes this.
  for (Char c : S) {
    r += c;
    if (c == Quote) r += c;
  }
  r += Quote;
  return r;
}

String QuotedStr(const String& S) { return AnsiQuotedStr(S, u'\''); }

String AnsiExtractQuotedStr(String& Src, Char Quote) {
  // Without a quote in front nothing is taken, and Src stays as it was. Otherwise the quoted piece
  // is also removed from Src: 'a''b',c gives a'b and leaves ,c for the next call.
  if (Src.empty() || Src[0] != Quote) return String();
  String r;
  size_t i = 1;
  while (i < Src.size()) {
    if (Src[i] == Quote) {
      if (i + 1 < Src.size() && Src[i + 1] == Quote) {
        r += Quote;
        i += 2;
        continue;
      }
      ++i;  // closing quote
      Src.erase(0, i);
      return r;
    }
    r += Src[i++];
  }
  Src.clear();  // unterminated: the rest is taken
  return r;
}

String AnsiDequotedStr(const String& S, Char Quote) {
  // The extraction consumes its argument, so it works on a copy. What is left in rest then helps
  // to tell how the quoted text ended.
  String rest = S;
  String r = AnsiExtractQuotedStr(rest, Quote);
  // Not quoted, or the quote never closed: S as it is. A closed quote followed by
  // more text still gives the quoted part, as the platform does.
  if ((r.empty() || rest.empty()) && !S.empty() && (S.front() != Quote || S.back() != Quote))
    return S;
  return r;
}

bool IsValidIdent(const String& Ident, bool AllowDots) {
  if (Ident.empty()) return false;
  // True at the beginning and after each dot, where a letter or underscore must follow. This
  // refuses "a..b" and "a.1", and since it is still set at the end after a final dot, "a." as
  // well.
  bool start = true;
  for (Char c : Ident) {
    bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    bool digit = c >= u'0' && c <= u'9';
    if (start) {
      if (!letter) return false;
      start = false;
    } else if (c == u'.' && AllowDots) {
      start = true;
    } else if (!letter && !digit) {
      return false;
    }
  }
  return !start;
}

String AdjustLineBreaks(const String& S, TTextLineBreakStyle Style) {
  const String brk = Style == tlbsCRLF ? String(u"\r\n") : String(u"\n");
  String r;
  // Reserves some room for breaks that grow from one character to two; the string still grows by
  // itself if there are more.
  r.reserve(S.size() + S.size() / 16);
  for (size_t i = 0; i < S.size(); ++i) {
    Char c = S[i];
    if (c == u'\r' || c == u'\n') {
      // CR LF and LF CR are one break.
      if (i + 1 < S.size() && (S[i + 1] == u'\r' || S[i + 1] == u'\n') && S[i + 1] != c) ++i;
      r += brk;
    } else {
      r += c;
    }
  }
  return r;
}

// Copies Line in pieces, cutting after the last break character once a line has grown longer than
// MaxCol. "aaa bbb" with MaxCol 5 exceeds the limit at the sixth character, is cut after the space
// at index 3 and continues with "bbb". Nothing is cut inside quotes, and a word without a break
// character before the limit runs on past it.
String WrapText(const String& Line, const String& BreakStr, const TSet<Char>& BreakChars, Integer MaxCol) {
  if (MaxCol < 1) MaxCol = 1;
  String r;
  const size_t n = Line.size();
  size_t lineStart = 0;       // start of the current output line in Line
  size_t breakAfter = SIZE_MAX;  // index of the last break character seen on this line
  Char quote = 0;
  size_t i = 0;
  // Break characters are tested by set membership, so a character outside the set's range is
  // simply not a break.
  auto isBreak = [&](Char c) { return BreakChars.Contains(c); };
  while (i < n) {
    // An existing break ends the line as it is.
    if (quote == 0 && !BreakStr.empty() && Line.compare(i, BreakStr.size(), BreakStr) == 0) {
      i += BreakStr.size();
      // The break is copied together with its line, and counting starts afresh behind it.
      r.append(Line, lineStart, i - lineStart);
      lineStart = i;
      breakAfter = SIZE_MAX;
      continue;
    }
    Char c = Line[i];
    if (c == u'\'' || c == u'"') {
      if (quote == 0) quote = c;
      else if (quote == c) quote = 0;
    } else if (quote == 0 && isBreak(c)) {
      breakAfter = i;
    }
    ++i;
    if (quote == 0 && Integer(i - lineStart) > MaxCol && breakAfter != SIZE_MAX && breakAfter >= lineStart) {
      size_t cut = breakAfter + 1;
      // A break character just past the limit still belongs to this line.
      r.append(Line, lineStart, cut - lineStart);
      // Further break characters at the cut are dropped, so the next line does not begin with
      // blanks. If they reach to the end of the text, no break is added, since no line would
      // follow.
      size_t next = cut;
      while (next < n && isBreak(Line[next])) ++next;
      if (next < n) r += BreakStr;
      lineStart = next;
      i = next;
      breakAfter = SIZE_MAX;
    }
  }
  r.append(Line, lineStart, String::npos);
  return r;
}

String WrapText(const String& Line, Integer MaxCol) {
  return WrapText(Line, u"\r\n", TSet<Char>{u' ', u'-', u'\t'}, MaxCol);
}

Integer LastDelimiter(const String& Delimiters, const String& S) {
  // find_last_of treats Delimiters as a set of characters, not as a text to look for, and finds
  // the last place where one of them stands.
  size_t p = S.find_last_of(Delimiters);
  return p == String::npos ? 0 : Integer(p + 1);
}

bool IsDelimiter(const String& Delimiters, const String& S, Integer Index) {
  if (Index < 1 || Index > Integer(S.size())) return false;
  return Delimiters.find(S[size_t(Index - 1)]) != String::npos;
}

// ---------------------------------------------------------------------------
// Boolean and currency text

String BoolToStr(bool B, bool UseBoolStrs) {
  if (UseBoolStrs) return B ? u"True" : u"False";
  // The numeric form writes -1 for true; TryStrToBool reads that back, as it takes any number
  // other than 0 for true.
  return B ? u"-1" : u"0";
}

bool TryStrToBool(const String& S, bool& Value) {
  String t = Trim(S);
  if (SameText(t, u"True")) {
    Value = true;
    return true;
  }
  if (SameText(t, u"False")) {
    Value = false;
    return true;
  }
  // The words have been tried without regard to case; now a number decides, 0 being false. It
  // follows the rules for floats, including the current DecimalSeparator, and any other text is
  // refused with Value unchanged.
  Extended f;
  if (TryStrToFloat(S, f)) {
    Value = f != 0;
    return true;
  }
  return false;
}

bool StrToBool(const String& S) { return ConvertOrRaise(&TryStrToBool, S, u"boolean value"); }
bool StrToBoolDef(const String& S, bool Default) { return ConvertOrDefault(&TryStrToBool, S, Default); }

String CurrToStr(const Currency& Value) { return Value.ToString(DecimalSeparator); }

String CurrToStrF(const Currency& Value, TFloatFormat Format, Integer Digits) {
  // Currency has at most 19 significant digits; the value goes through Extended,
  // which holds every Currency amount exactly enough for 4 decimals.
  return FloatToStrF(Extended(Value.Raw()) / Currency::Scale, Format, 18, Digits);
}

bool TryStrToCurr(const String& S, Currency& Value) { return Currency::TryParse(S, Value, DecimalSeparator); }

Currency StrToCurr(const String& S) { return Currency::Parse(S, DecimalSeparator); }

// ---------------------------------------------------------------------------
// Format

TVarRec::TVarRec(const Currency& V) : VType(vtCurrency), VCurrency(V.Raw()) {}

// Built like any other text argument and then given another type tag. ViewOf treats the text types
// alike, so Format writes the same characters for them.
TVarRec TVarRec::ShortString(const String& V) {
  TVarRec r(V);
  r.VType = vtString;
  return r;
}

TVarRec TVarRec::WideString(const String& V) {
  TVarRec r(V);
  r.VType = vtWideString;
  return r;
}

namespace {

[[noreturn]] void FormatError(bool Missing, const String& Fmt) {
  // The platform quotes at most the first 31 characters of the format.
  String shown = Fmt.substr(0, 31);
  if (Missing) throw EConvertError(u"No argument for format '" + shown + u"'");
  throw EConvertError(u"Format '" + shown + u"' invalid or incompatible with argument");
}

// The value of an argument seen through the kinds a specifier accepts. Variants
// are read by their type: integers as integers, reals and currency as reals, the
// rest as text.
struct TArgView {
  // The variant kinds are kept apart from the plain ones because they serve more specifiers: a
  // variant holding 5 works with %d, %f and %s, while a plain Integer works only with the integer
  // ones.
  enum Kind { kInt, kFloat, kText, kPointer, kVariantOrdinal, kVariantReal, kOther } K = kOther;
  Int64 I = 0;
  bool Unsigned32 = false;  // an Integer argument: %u and %x read its 32 bits
  Extended F = 0;
  String T;
  const void* P = nullptr;
};

TArgView ViewOf(const TVarRec& A) {
  TArgView v;
  switch (A.VType) {
    case vtInteger:
      v.K = TArgView::kInt;
      v.I = A.VInteger;
      // Lets the unsigned specifiers cut the sign extension off again: an Integer of -1 is
      // FFFFFFFF under %x, and an Int64 of -1 has sixteen F digits.
      v.Unsigned32 = true;
      break;
    case vtInt64:
      v.K = TArgView::kInt;
      v.I = A.VInt64;
      break;
    case vtExtended:
      v.K = TArgView::kFloat;
      v.F = A.VExtended;
      break;
    case vtCurrency:
      v.K = TArgView::kFloat;
      v.F = Extended(A.VCurrency) / Currency::Scale;
      break;
    case vtString:
    case vtAnsiString:
    case vtWideString:
      v.K = TArgView::kText;
      v.T = A.VText;
      break;
    case vtChar:
      v.K = TArgView::kText;
      v.T = AnsiToString(AnsiString(1, A.VChar));
      break;
    case vtWideChar:
      v.K = TArgView::kText;
      v.T = String(1, A.VWideChar);
      break;
    case vtPChar:
      v.K = TArgView::kText;
      // A null pointer gives empty text under %s. P stays null in that case, and %p then refuses
      // the argument.
      if (A.VPChar) v.T = Utf8ToString(A.VPChar);
      v.P = A.VPChar;
      break;
    case vtPWideChar:
      v.K = TArgView::kText;
      if (A.VPWideChar) v.T = A.VPWideChar;
      v.P = A.VPWideChar;
      break;
    case vtPointer:
    case vtObject:
    case vtClass:
    case vtInterface:
      v.K = TArgView::kPointer;
      v.P = A.VPointer;
      break;
    case vtVariant: {
      // A variant serves every specifier its value can: ordinals the integer
      // ones, any number the real ones, and every value the text one.
      if (!A.VVariant) break;
      const Variant& var = *A.VVariant;
      switch (var.Type() & varTypeMask) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
          v.K = TArgView::kVariantOrdinal;
          v.I = var.AsInt64();
          // Set as well as I, so that a whole number in a variant can be used with %f and the
          // other real formats.
          v.F = Extended(v.I);
          break;
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate:
          v.K = TArgView::kVariantReal;
          v.F = var.AsDouble();
          break;
        default: v.K = TArgView::kText; break;
      }
      v.T = var.AsString();  // raises the variant's own conversion error
      break;
    }
    default: break;
  }
  return v;
}

// Widths, precisions and indexes beyond this are taken as a broken format rather
// than a request for gigabytes of padding.
constexpr Int64 kMaxFieldSize = 1000000;

// Copies the text between specifiers and turns each specifier into text in three steps: read its
// parts, convert the argument, pad to the width. "%-8.2f" with 3.14159 reads left, 8 and 2, makes
// "3.14" and adds four blanks behind it. Any mismatch between specifier and argument raises
// through FormatError.
String FormatArgs(const String& Fmt, const TVarRec* Args, size_t Count) {
  String r;
  r.reserve(Fmt.size() + 16);
  // Moves on with each argument taken, those for '*' included, so "%*d" uses two.
  size_t argIndex = 0;
  const size_t n = Fmt.size();
  size_t i = 0;
  auto nextArg = [&]() -> const TVarRec& {
    if (argIndex >= Count) FormatError(true, Fmt);
    return Args[argIndex++];
  };
  // A number or '*' (the next argument, which must be an Integer); kAbsent when
  // there is neither.
  constexpr Int64 kAbsent = INT64_MIN;
  auto readNumber = [&]() -> Int64 {
    if (i < n && Fmt[i] == u'*') {
      ++i;
      const TVarRec& a = nextArg();
      // Checked before use because a '*' may also be negative: for the width that means left
      // justification, for the precision zero.
      if (a.VType != vtInteger || a.VInteger > kMaxFieldSize || a.VInteger < -kMaxFieldSize) FormatError(false, Fmt);
      return a.VInteger;
    }
    if (i >= n || Fmt[i] < u'0' || Fmt[i] > u'9') return kAbsent;
    Int64 v = 0;
    while (i < n && Fmt[i] >= u'0' && Fmt[i] <= u'9') {
      v = v * 10 + (Fmt[i] - u'0');
      // Tested after each digit, so v is still small when it is multiplied and an endless row of
      // digits cannot overflow it.
      if (v > kMaxFieldSize) FormatError(false, Fmt);
      ++i;
    }
    return v;
  };
  while (i < n) {
    size_t pct = Fmt.find(u'%', i);
    if (pct == String::npos) {
      r.append(Fmt, i, String::npos);
      break;
    }
    r.append(Fmt, i, pct - i);
    i = pct + 1;
    // A lone '%' at the end of the format is an error and is not written out.
    if (i >= n) FormatError(false, Fmt);
    if (Fmt[i] == u'%') {
      r += u'%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." prec] type
    Int64 num = readNumber();
    // A number turns out to be an index only when a colon follows; otherwise it was the width. The
    // index also sets where later specifiers go on: "%1:s %s" writes arguments 1 and 2, counted
    // from 0.
    if (i < n && Fmt[i] == u':') {
      if (num < 0) FormatError(false, Fmt);
      argIndex = size_t(num);
      ++i;
      num = kAbsent;
    }
    bool left = false;
    // The minus sign comes before the width. If a number has already been read as the width, no
    // sign is looked for.
    if (num == kAbsent && i < n && Fmt[i] == u'-') {
      left = true;
      ++i;
    }
    Int64 width = num != kAbsent ? num : readNumber();
    if (width == kAbsent) width = 0;
    if (width < 0) {  // a negative width from '*' justifies left
      left = true;
      width = -width;
    }
    // A negative value stands for no precision given, which each type replaces by its own default.
    // A point without a number is different and means zero.
    Int64 prec = -1;
    if (i < n && Fmt[i] == u'.') {
      ++i;
      prec = readNumber();
      if (prec < 0) prec = 0;  // absent or negative: zero
    }
    if (i >= n) FormatError(false, Fmt);
    Char type = AsciiUpper(Fmt[i++]);
    if (!(type == u'D' || type == u'U' || type == u'E' || type == u'F' || type == u'G' || type == u'N' ||
          type == u'M' || type == u'P' || type == u'S' || type == u'X'))
      FormatError(false, Fmt);
    TArgView a = ViewOf(nextArg());
    String text;
    switch (type) {
      case u'D':
      case u'U':
      case u'X': {
        if (a.K != TArgView::kInt && a.K != TArgView::kVariantOrdinal) FormatError(false, Fmt);
        bool neg = false;
        UInt64 mag;
        if (type == u'D') {
          neg = a.I < 0;
          // Subtracting in unsigned arithmetic gives the right magnitude even for the lowest
          // Int64, which cannot be negated as a signed number.
          mag = neg ? UInt64(0) - UInt64(a.I) : UInt64(a.I);
        } else {
          mag = a.Unsigned32 ? UInt64(Cardinal(a.I)) : UInt64(a.I);
        }
        if (type == u'X') {
          text = IntToHex(Int64(mag), 1);
        } else {
          text = UIntToStr(mag);
        }
        // For integers the precision is a least number of digits, and the sign is added afterwards
        // and not counted: "%.3d" with -7 gives -007.
        if (prec > 0 && Int64(text.size()) < prec) text.insert(0, size_t(prec) - text.size(), u'0');
        if (neg) text.insert(text.begin(), u'-');
        break;
      }
      case u'E':
      case u'F':
      case u'G':
      case u'N':
      case u'M': {
        if (a.K != TArgView::kFloat && a.K != TArgView::kVariantOrdinal && a.K != TArgView::kVariantReal)
          FormatError(false, Fmt);
        // In the E and G forms the precision means significant digits, in the others decimals, so
        // it goes into different parameters of FloatToStrF. It is capped at 18 while still an
        // Int64 and then narrowed.
        switch (type) {
          case u'E': text = FloatToStrF(a.F, ffExponent, prec < 0 ? 15 : Integer(prec > 18 ? 18 : prec), 3); break;
          case u'G': text = FloatToStrF(a.F, ffGeneral, prec < 0 ? 15 : Integer(prec > 18 ? 18 : prec), 3); break;
          case u'F': text = FloatToStrF(a.F, ffFixed, 18, prec < 0 ? 2 : Integer(prec > 18 ? 18 : prec)); break;
          case u'N': text = FloatToStrF(a.F, ffNumber, 18, prec < 0 ? 2 : Integer(prec > 18 ? 18 : prec)); break;
          default:
            text = FloatToStrF(a.F, ffCurrency, 18, prec < 0 ? CurrencyDecimals : Integer(prec > 18 ? 18 : prec));
            break;
        }
        break;
      }
      case u'P': {
        // Text is accepted when it came from a character pointer that is not null; string
        // arguments have no address to show.
        if (a.K != TArgView::kPointer && !(a.K == TArgView::kText && a.P)) FormatError(false, Fmt);
        text = IntToHex(Int64(reinterpret_cast<std::uintptr_t>(a.P)), Integer(sizeof(void*) * 2));
        break;
      }
      default: {  // 'S'
        if (a.K != TArgView::kText && a.K != TArgView::kVariantOrdinal && a.K != TArgView::kVariantReal)
          FormatError(false, Fmt);
        text = std::move(a.T);
        // For text the precision is a maximum: "%.3s" with abcdef gives abc. It counts UTF-16
        // units.
        if (prec >= 0 && Int64(text.size()) > prec) text.resize(size_t(prec));
        break;
      }
    }
    if (width > 0 && Int64(text.size()) < width) {
      size_t pad = size_t(width) - text.size();
      if (left) text.append(pad, u' ');
      else text.insert(0, pad, u' ');
    }
    r += text;
  }
  return r;
}

}  // namespace

String Format(const String& Fmt, const TVarRec* Args, size_t Count) { return FormatArgs(Fmt, Args, Count); }

String Format(const String& Fmt, std::initializer_list<TVarRec> Args) {
  return FormatArgs(Fmt, Args.begin(), Args.size());
}

String Format(const String& Fmt, const std::vector<TVarRec>& Args) {
  return FormatArgs(Fmt, Args.data(), Args.size());
}

void FmtStr(String& Result, const String& Fmt, std::initializer_list<TVarRec> Args) {
  Result = Format(Fmt, Args);
}

// ---------------------------------------------------------------------------
// Dates and times

namespace {

// The first row is for common years and the second for leap years; the month is counted from 0
// here.
constexpr Word kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

TDateTime SystemNow() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm lt;
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &lt);
  // struct tm counts years from 1900 and months from 0. A leap second arrives as 60 and is lowered
  // to 59, since EncodeTime raises for anything above that.
  TDateTime d = EncodeDate(Word(lt.tm_year + 1900), Word(lt.tm_mon + 1), Word(lt.tm_mday));
  TDateTime t = EncodeTime(Word(lt.tm_hour), Word(lt.tm_min), Word(lt.tm_sec > 59 ? 59 : lt.tm_sec),
                           Word(ts.tv_nsec / 1000000));
  return d + t;
}

// While this is set it replaces the system clock for Now, and so also for Date, Time and the year
// that ScanDate fills in.
TDateTime (*g_NowProvider)() = nullptr;

// Days of 0001-01-01 .. the given date, 0001-01-01 being day 1.
Int64 DaysOf(Word Year, Word Month, Word Day) {
  // Counts the complete years before this one, with a leap day for every fourth, less the
  // hundredths, plus the four-hundredths. 1899-12-30 comes out as 693230 + 364 = 693594. The
  // arguments must already be a valid date, since Month serves as a table index.
  Int64 y = Int64(Year) - 1;
  Int64 days = y * 365 + y / 4 - y / 100 + y / 400;
  const Word* md = kMonthDays[IsLeapYear(Year) ? 1 : 0];
  for (Word m = 1; m < Month; ++m) days += md[m - 1];
  return days + Day;
}

// The inverse of DaysOf for Days >= 1.
void CivilOf(Int64 Days, Word& Year, Word& Month, Word& Day) {
  Int64 t = Days - 1;  // days since 0001-01-01
  Int64 y = 1;
  // Peels off cycles of 400, 100, 4 and 1 years, which have 146097, 36524, 1461 and 365 days. What
  // remains in t is the day within the year, counted from 0.
  Int64 n400 = t / 146097;
  t %= 146097;
  y += n400 * 400;
  Int64 n100 = t / 36524;
  // Four centuries of 36524 days are one day short of the cycle, so its last day, t = 146096,
  // divides to 4. Taken as a fifth century it would land in the next cycle; held at 3 it stays 31
  // December. The years of a four-year cycle need the same correction below.
  if (n100 == 4) n100 = 3;  // last day of a 400-year cycle
  t -= n100 * 36524;
  y += n100 * 100;
  Int64 n4 = t / 1461;
  t %= 1461;
  y += n4 * 4;
  Int64 n1 = t / 365;
  if (n1 == 4) n1 = 3;  // last day of a leap cycle
  t -= n1 * 365;
  y += n1;
  Year = Word(y);
  const Word* md = kMonthDays[IsLeapYear(Year) ? 1 : 0];
  Word m = 1;
  while (t >= md[m - 1]) {
    t -= md[m - 1];
    ++m;
  }
  Month = m;
  Day = Word(t + 1);
}

}  // namespace

void SetNowProvider(TDateTime (*Provider)()) { g_NowProvider = Provider; }

TDateTime Now() { return g_NowProvider ? g_NowProvider() : SystemNow(); }
// Cuts off the fraction, which holds the time of day.
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() {
  // The clock is read once: with two readings, midnight could fall between them and the difference
  // would be wrong.
  TDateTime n = Now();
  return n - std::trunc(n);
}

bool IsLeapYear(Word Year) { return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0)); }

Word DaysInAMonth(Word Year, Word Month) {
  // Returns 0 for an invalid month and so keeps the table index in range.
  if (Month < 1 || Month > 12) return 0;
  return kMonthDays[IsLeapYear(Year) ? 1 : 0][Month - 1];
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
  // The month is tested before the day, and the days of the month depend on the year, so 29
  // February passes in leap years only. Date is not written on failure.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month))
    return false;
  Date = TDateTime(DaysOf(Year, Month, Day) - DateDelta);
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime d;
  if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError(u"Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
  if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
  // The time of day is a fraction of a day: 6:00 is 21600000 of 86400000 milliseconds, or 0.25.
  Time = (double(Hour) * 3600000.0 + double(Min) * 60000.0 + double(Sec) * 1000.0 + double(MSec)) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime t;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t)) throw EConvertError(u"Invalid argument to time encode");
  return t;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
  // Before 1899-12-30 the whole part is negative and the time still counts
  // forward within the day.
  return Date < 0 ? Date - std::fabs(Time) : Date + std::fabs(Time);
}

TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
  TTimeStamp ts;
  if (!std::isfinite(DateTime) || std::fabs(DateTime) > 2958466.0 + 693594.0) {
    ts.Date = 0;
    return ts;
  }
  // Truncation goes towards zero for negative values too, and the fraction is taken without its
  // sign, so -1.25 gives day -1 and 21600000 ms, the reverse of ComposeDateTime.
  double whole = std::trunc(DateTime);
  Int64 days = Int64(whole);
  Int64 ms = std::llround(std::fabs(DateTime - whole) * double(MSecsPerDay));
  // 23:59:59.9996 rounds into the next day rather than to a 24th hour.
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    ++days;
  }
  ts.Date = Integer(days + DateDelta);
  ts.Time = Integer(ms);
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp) {
  // Goes through ComposeDateTime so that the time is applied in the right direction for days
  // before day 0.
  return ComposeDateTime(TDateTime(Int64(TimeStamp.Date) - DateDelta), double(TimeStamp.Time) / MSecsPerDay);
}

// Splits the date and returns whether its year is a leap year, not whether the call succeeded. A
// date outside the years 1 to 9999 sets every field to 0, and callers recognize failure by the
// zero year.
bool DecodeDateFully(TDateTime Date, Word& Year, Word& Month, Word& Day, Word& DOW) {
  TTimeStamp ts = DateTimeToTimeStamp(Date);
  if (ts.Date <= 0 || ts.Date > DaysOf(9999, 12, 31)) {
    Year = Month = Day = DOW = 0;
    return false;
  }
  CivilOf(ts.Date, Year, Month, Day);
  // Day 1, 0001-01-01, is a Monday in this calendar and gives 2, so 1 stands for Sunday. The day
  // name arrays are indexed with this number less one.
  DOW = Word(ts.Date % 7 + 1);
  return IsLeapYear(Year);
}

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day) {
  Word dow;
  DecodeDateFully(Date, Year, Month, Day, dow);
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  // Works on whole milliseconds, rounded once, so that the parts agree with each other; computing
  // each from the fraction could show 59 seconds beside a minute already rounded up.
  Integer ms = DateTimeToTimeStamp(Time).Time;
  Hour = Word(ms / 3600000);
  ms %= 3600000;
  Min = Word(ms / 60000);
  ms %= 60000;
  Sec = Word(ms / 1000);
  MSec = Word(ms % 1000);
}

Word DayOfWeek(TDateTime Date) {
  Integer d = DateTimeToTimeStamp(Date).Date;
  // The remainder of a negative number is negative in C++, so 7 is added and the remainder taken
  // again to stay within 1 to 7.
  return Word(((d % 7) + 7) % 7 + 1);
}

TDateTime IncMonth(TDateTime Date, Integer NumberOfMonths) {
  Word y, m, d;
  DecodeDate(Date, y, m, d);
  if (y == 0) return Date;
  // Counts months in one row from year 0, January being 0 within its year. One month before
  // January 2021 is 2021 * 12 - 1, which divides into 2020 and month 12.
  Int64 total = Int64(y) * 12 + (m - 1) + NumberOfMonths;
  Int64 ny = total / 12, nm = total % 12 + 1;
  if (nm <= 0) {  // total negative never happens for years >= 1 unless far back
    nm += 12;
    --ny;
  }
  if (ny < 1 || ny > 9999) throw EConvertError(u"Invalid argument to date encode");
  Word dim = DaysInAMonth(Word(ny), Word(nm));
  // A day the target month does not have becomes its last day: one month after 31 January is 28 or
  // 29 February. Going back a month afterwards does not restore the 31.
  if (d > dim) d = dim;
  TDateTime whole = std::trunc(Date);
  // The time of day is carried over without its sign, as ComposeDateTime applies it in the
  // direction that fits the new date.
  return ComposeDateTime(EncodeDate(Word(ny), Word(nm), d), std::fabs(Date - whole));
}

namespace {

String Pad(Integer V, int Width) {
  String s = IntToStr(V);
  if (int(s.size()) < Width) s.insert(0, size_t(Width) - s.size(), u'0');
  return s;
}

bool MatchesAt(const String& S, size_t I, const char16_t* Lit) {
  // Compares without regard to ASCII case and stops at the end of S, so a marker cut short at the
  // end does not match.
  for (size_t k = 0; Lit[k]; ++k)
    if (I + k >= S.size() || AsciiUpper(S[I + k]) != AsciiUpper(Lit[k])) return false;
  return true;
}

// Whether the format (outside quotes) names an AM/PM marker: then hours are 12-hour.
bool HasAmPm(const String& F) {
  // Has to look through the whole format beforehand, because the marker usually stands after the
  // hours it affects.
  Char quote = 0;
  for (size_t i = 0; i < F.size(); ++i) {
    Char c = F[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (MatchesAt(F, i, u"am/pm") || MatchesAt(F, i, u"a/p") || MatchesAt(F, i, u"ampm")) {
      return true;
    }
  }
  return false;
}

// Appends DT to Out as F describes, one specifier at a time. C, DDDDD, DDDDDD and T expand one of
// the settings by calling this again. Depth counts those calls, and from 2 on such specifiers
// write nothing, so settings that refer to themselves still come to an end.
void AppendDateTime(String& Out, const String& F, TDateTime DT, int Depth) {
  Word y, mo, d, dow, h, mi, sec, ms;
  // For a date out of range these are all 0, which is why the day and month names below are
  // written only after a test; the index would otherwise be -1.
  DecodeDateFully(DT, y, mo, d, dow);
  DecodeTime(DT, h, mi, sec, ms);
  const bool twelve = HasAmPm(F);
  bool afterHour = false;  // an m right after an hour specifier means minutes
  const size_t n = F.size();
  size_t i = 0;
  // The length of the run of Up at i (at most Max), consumed.
  auto run = [&](Char Up, size_t Max) {
    size_t k = i;
    while (k < n && k - i < Max && AsciiUpper(F[k]) == Up) ++k;
    size_t len = k - i;
    i = k;
    return len;
  };
  // One letter: no leading zero; two: two digits.
  auto number = [&](Integer V, size_t Letters) { Out += Letters == 1 ? IntToStr(V) : Pad(V, 2); };
  while (i < n) {
    Char c = F[i];
    Char up = AsciiUpper(c);
    if (c == u'\'' || c == u'"') {
      size_t close = F.find(c, i + 1);
      // An unclosed quote takes the rest of the format as text. The hour context is left as it is,
      // so in h"h"mm the mm still means minutes.
      if (close == String::npos) close = n;
      Out.append(F, i + 1, close - i - 1);
      i = close < n ? close + 1 : n;
      continue;
    }
    // Text and separators keep the hour context; every specifier ends it, and
    // the hour specifiers start it again.
    const bool hourBefore = afterHour;
    afterHour = false;
    switch (up) {
      case u'C': {
        ++i;
        if (Depth < 2) {
          AppendDateTime(Out, ShortDateFormat, DT, Depth + 1);
          // A time of exactly midnight is left out, so such a value shows the date alone.
          if (h || mi || sec) {  // milliseconds alone do not show the time
            Out += u' ';
            AppendDateTime(Out, LongTimeFormat, DT, Depth + 1);
          }
        }
        break;
      }
      case u'D': {
        size_t k = run(u'D', 6);
        switch (k) {
          case 1:
          case 2: number(d, k); break;
          case 3: if (dow) Out += ShortDayNames[dow - 1]; break;
          case 4: if (dow) Out += LongDayNames[dow - 1]; break;
          case 5: if (Depth < 2) AppendDateTime(Out, ShortDateFormat, DT, Depth + 1); break;
          default: if (Depth < 2) AppendDateTime(Out, LongDateFormat, DT, Depth + 1); break;
        }
        break;
      }
      case u'E': {
        size_t k = run(u'E', 2);
        number(y, k);
        break;
      }
      case u'M': {
        size_t k = run(u'M', 4);
        // In "h:mm" this writes minutes, in "m/d" the month. Three or four letters mean a month
        // name even after an hour, and N is minutes in any place.
        if (hourBefore && k <= 2) {
          number(mi, k);
        } else {
          switch (k) {
            case 1:
            case 2: number(mo, k); break;
            case 3: if (mo) Out += ShortMonthNames[mo - 1]; break;
            default: if (mo) Out += LongMonthNames[mo - 1]; break;
          }
        }
        break;
      }
      case u'Y': {
        size_t k = run(u'Y', 4);
        // One or two letters give the last two digits of the year, three or four the whole year in
        // at least four digits.
        Out += k <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
        break;
      }
      case u'H': {
        size_t k = run(u'H', 2);
        Word hh = h;
        if (twelve) {
          // Hours 0 and 12 both leave 0 and are written as 12; 13 becomes 1.
          hh = h % 12;
          if (hh == 0) hh = 12;
        }
        number(hh, k);
        afterHour = true;
        break;
      }
      case u'N': {
        size_t k = run(u'N', 2);
        number(mi, k);
        break;
      }
      case u'S': {
        size_t k = run(u'S', 2);
        number(sec, k);
        break;
      }
      case u'Z': {
        size_t k = run(u'Z', 3);
        if (k == 3) {
          Out += Pad(ms, 3);
        } else {
          i -= k - 1;  // "z" takes one letter; "zz" is two of them
          Out += IntToStr(Integer(ms));
        }
        break;
      }
      case u'T': {
        size_t k = run(u'T', 2);
        if (Depth < 2) AppendDateTime(Out, k == 1 ? ShortTimeFormat : LongTimeFormat, DT, Depth + 1);
        break;
      }
      case u'A': {
        bool pm = h >= 12;
        if (MatchesAt(F, i, u"am/pm")) {
          // The first two letters of "am/pm" are the morning form, and the two after the slash the
          // other.
          Out.append(F, pm ? i + 3 : i, 2);  // in the case the format writes it
          i += 5;
        } else if (MatchesAt(F, i, u"a/p")) {
          Out += F[pm ? i + 2 : i];
          i += 3;
        } else if (MatchesAt(F, i, u"ampm")) {
          Out += pm ? TimePMString : TimeAMString;
          i += 4;
        } else {
          // An A that begins no marker is ordinary text, so it keeps the hour context like any
          // other letter.
          Out += c;
          ++i;
          afterHour = hourBefore;
        }
        break;
      }
      case u'/':
        if (DateSeparator) Out += DateSeparator;
        ++i;
        afterHour = hourBefore;
        break;
      case u':':
        if (TimeSeparator) Out += TimeSeparator;
        ++i;
        afterHour = hourBefore;
        break;
      default:
        Out += c;
        ++i;
        afterHour = hourBefore;
        break;
    }
  }
}

}  // namespace

String FormatDateTime(const String& Format, TDateTime DateTime) {
  String r;
  // An empty format means "c", the short date followed by the time if there is one.
  AppendDateTime(r, Format.empty() ? String(u"c") : Format, DateTime, 0);
  return r;
}

String DateToStr(TDateTime Date) { return FormatDateTime(u"ddddd", Date); }
String TimeToStr(TDateTime Time) { return FormatDateTime(u"tt", Time); }
String DateTimeToStr(TDateTime DateTime) { return FormatDateTime(u"c", DateTime); }

namespace {

void SkipBlanks(const String& S, size_t& P) {
  while (P < S.size() && S[P] == u' ') ++P;
}

// Up to MaxDigits decimal digits; Digits receives how many were read.
bool ScanNumber(const String& S, size_t& P, Integer& Value, int& Digits) {
  SkipBlanks(S, P);
  size_t start = P;
  // At most nine digits are read, which keeps v within an Integer. Further digits stay in S and
  // make the next step or the final end test fail.
  Integer v = 0;
  while (P < S.size() && S[P] >= u'0' && S[P] <= u'9' && P - start < 9) v = v * 10 + (S[P++] - u'0');
  Digits = int(P - start);
  if (!Digits) return false;
  Value = v;
  return true;
}

bool ScanChar(const String& S, size_t& P, Char C) {
  // Looks ahead with a copy of the position, so that blanks are not consumed when the character is
  // missing.
  size_t q = P;
  SkipBlanks(S, q);
  if (q < S.size() && S[q] == C) {
    P = q + 1;
    return true;
  }
  return false;
}

enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder DateOrderOf(const String& F) {
  // The first date letter decides the order in which ScanDate takes the numbers. Quotes are not
  // considered, and a format without such a letter counts as month first.
  for (Char c : F) {
    Char u = AsciiUpper(c);
    if (u == u'D') return doDMY;
    if (u == u'Y') return doYMD;
    if (u == u'M') return doMDY;
  }
  return doMDY;
}

bool ScanDate(const String& S, size_t& P, TDateTime& Out) {
  // Reads two or three numbers divided by DateSeparator and puts them in the order of
  // ShortDateFormat. With two numbers the year is the current one.
  Integer n1, n2, n3 = 0;
  int l1, l2, l3 = 0;
  if (!ScanNumber(S, P, n1, l1) || !ScanChar(S, P, DateSeparator) || !ScanNumber(S, P, n2, l2)) return false;
  bool three = false;
  size_t save = P;
  if (ScanChar(S, P, DateSeparator)) {
    if (!ScanNumber(S, P, n3, l3)) {
      P = save;
      return false;
    }
    three = true;
  }
  Integer y, m, d;
  int ylen = 4;
  TDateOrder order = DateOrderOf(ShortDateFormat);
  Word cy, cm, cd;
  DecodeDate(Now(), cy, cm, cd);
  if (!three) {
    // Without a year only the order of day and month matters, and a format that starts with the
    // year has the month before the day.
    y = cy;
    if (order == doDMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  } else {
    switch (order) {
      case doDMY: d = n1; m = n2; y = n3; ylen = l3; break;
      case doYMD: y = n1; m = n2; d = n3; ylen = l1; break;
      default: m = n1; d = n2; y = n3; ylen = l3; break;
    }
    // The number of digits counts as well as the value, so 0099 is the year 99 and is not
    // completed.
    if (ylen <= 2 && y < 100) {
      // The century window: a two-digit year lies within the window's years
      // before this year (or after it).
      Integer base = Integer(cy) - TwoDigitYearCenturyWindow;
      // Takes the century from the start of the window and moves up one if the year would lie
      // before it. With the current year 2020 and a window of 50 the start is 1970: 80 becomes
      // 1980, while 30 gives 1930 and then 2030.
      y += base / 100 * 100;
      if (TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
    }
  }
  // Checked while the numbers are still Integers, since narrowing to Word could turn a large one
  // into a valid day. The true length of the month is left to TryEncodeDate.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  return TryEncodeDate(Word(y), Word(m), Word(d), Out);
}

// An AM/PM marker (the settings' strings, or "AM"/"PM" and "A"/"P"); -1 if none.
int ScanAmPm(const String& S, size_t& P) {
  // P moves only when a marker is found, so the caller can try before the hour and again behind
  // the time.
  size_t q = P;
  SkipBlanks(S, q);
  auto tryWord = [&](const String& W, int Result) {
    if (W.empty() || q + W.size() > S.size()) return false;
    if (!AnsiSameText(S.substr(q, W.size()), W)) return false;
    P = q + W.size();
    (void)Result;
    return true;
  };
  // Full markers are tried before the single letters; otherwise the A of "AM" would be taken and
  // the M left over. The result is the number of hours to add.
  if (tryWord(TimeAMString, 0) || tryWord(u"AM", 0)) return 0;
  if (tryWord(TimePMString, 12) || tryWord(u"PM", 12)) return 12;
  if (tryWord(u"A", 0)) return 0;
  if (tryWord(u"P", 12)) return 12;
  return -1;
}

bool ScanTime(const String& S, size_t& P, TDateTime& Out) {
  int base = ScanAmPm(S, P);
  Integer h, m = 0, s = 0, ms = 0;
  int len;
  if (!ScanNumber(S, P, h, len)) return false;
  if (ScanChar(S, P, TimeSeparator)) {
    if (!ScanNumber(S, P, m, len)) return false;
    if (ScanChar(S, P, TimeSeparator)) {
      if (!ScanNumber(S, P, s, len)) return false;
      if (ScanChar(S, P, DecimalSeparator)) {
        if (!ScanNumber(S, P, ms, len)) return false;
      }
    }
  }
  // Looks behind the time only if no marker stood in front of it.
  if (base < 0) base = ScanAmPm(S, P);
  if (base >= 0) {
    // With a marker the hour must be 1 to 12. 12 counts as 0 before the offset is added, so 12 AM
    // is 0, 12 PM is 12 and 1 PM is 13.
    if (h == 0 || h > 12) return false;
    if (h == 12) h = 0;
    h += base;
  }
  if (h > 23 || m > 59 || s > 59 || ms > 999) return false;
  return TryEncodeTime(Word(h), Word(m), Word(s), Word(ms), Out);
}

bool AtEnd(const String& S, size_t P) {
  SkipBlanks(S, P);
  return P >= S.size();
}

}  // namespace

namespace {
// The whole of S must be what Scan reads (blanks around it aside).
bool ScanWhole(const String& S, bool (*Scan)(const String&, size_t&, TDateTime&), TDateTime& Value) {
  size_t p = 0;
  // The local keeps Value unchanged when something is left over behind an otherwise valid date or
  // time.
  TDateTime v;
  if (!Scan(S, p, v) || !AtEnd(S, p)) return false;
  Value = v;
  return true;
}
}  // namespace

bool TryStrToDate(const String& S, TDateTime& Value) { return ScanWhole(S, &ScanDate, Value); }
TDateTime StrToDate(const String& S) { return ConvertOrRaise(&TryStrToDate, S, u"date"); }
TDateTime StrToDateDef(const String& S, TDateTime Default) { return ConvertOrDefault(&TryStrToDate, S, Default); }
bool TryStrToTime(const String& S, TDateTime& Value) { return ScanWhole(S, &ScanTime, Value); }
TDateTime StrToTime(const String& S) { return ConvertOrRaise(&TryStrToTime, S, u"time"); }
TDateTime StrToTimeDef(const String& S, TDateTime Default) { return ConvertOrDefault(&TryStrToTime, S, Default); }

bool TryStrToDateTime(const String& S, TDateTime& Value) {
  size_t p = 0;
  TDateTime d, t = 0;
  if (ScanDate(S, p, d)) {
    // Behind the date there must be nothing or a complete time; anything else fails the whole
    // text. With no time, t stays 0 and the result is midnight.
    if (!AtEnd(S, p) && (!ScanTime(S, p, t) || !AtEnd(S, p))) return false;
    Value = ComposeDateTime(d, t);
    return true;
  }
  // A time alone is a time on day 0.
  return TryStrToTime(S, Value);
}

TDateTime StrToDateTime(const String& S) { return ConvertOrRaise(&TryStrToDateTime, S, u"date and time"); }
TDateTime StrToDateTimeDef(const String& S, TDateTime Default) {
  return ConvertOrDefault(&TryStrToDateTime, S, Default);
}

// ---------------------------------------------------------------------------
// Files and paths

namespace {

inline bool IsDelim(Char C) { return C == u'/' || C == u'\\'; }

// The name handed to the OS: UTF-8 with the platform's '\' read as '/'.
std::string OSPath(const String& Name) {
  String n = Name;
  // Both delimiters are accepted throughout the path routines, but the system knows only '/'. The
  // conversion is done here on a copy, so names handed back to callers keep the delimiters they
  // had.
  for (Char& c : n)
    if (c == u'\\') c = u'/';
  return StringToUtf8(n);
}

// 1-based index of the last path delimiter, 0 if none.
size_t LastDelimIndex(const String& S) {
  // Because the index is 1-based it is also the number of characters up to and including the
  // delimiter, which lets the callers pass it to substr as it is. 0 then means no directory part.
  for (size_t i = S.size(); i > 0; --i)
    if (IsDelim(S[i - 1])) return i;
  return 0;
}

}  // namespace

bool IsPathDelimiter(const String& S, Integer Index) {
  return Index >= 1 && Index <= Integer(S.size()) && IsDelim(S[size_t(Index - 1)]);
}

// Keeps the trailing delimiter, so this and ExtractFileName together give the whole name again.
String ExtractFilePath(const String& FileName) { return FileName.substr(0, LastDelimIndex(FileName)); }

String ExtractFileDir(const String& FileName) {
  size_t i = LastDelimIndex(FileName);
  // Drop the delimiter itself unless it is the root or follows another one.
  if (i > 1 && !IsDelim(FileName[i - 2])) --i;
  return FileName.substr(0, i);
}

String ExtractFileName(const String& FileName) { return FileName.substr(LastDelimIndex(FileName)); }

String ExtractFileExt(const String& FileName) {
  size_t d = LastDelimIndex(FileName);
  size_t dot = FileName.find_last_of(u'.');
  // A dot before the last delimiter belongs to a directory: "a.b/c" has no extension. The dot is
  // part of the result, and a name such as ".profile" is all extension.
  if (dot == String::npos || dot < d) return String();
  return FileName.substr(dot);
}

String ExtractFileDrive(const String& FileName) {
  (void)FileName;
  // No name is treated as having a drive, so the answer is empty whatever is passed.
  return String();
}

String ChangeFileExt(const String& FileName, const String& Extension) {
  size_t d = LastDelimIndex(FileName);
  size_t dot = FileName.find_last_of(u'.');
  if (dot == String::npos || dot < d) return FileName + Extension;
  // Extension is expected to bring its own dot; an empty one removes the old extension.
  return FileName.substr(0, dot) + Extension;
}

String IncludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && IsDelim(S.back())) return S;
  return S + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && IsDelim(S.back())) return S.substr(0, S.size() - 1);
  return S;
}

String GetCurrentDir() {
  std::string buf(256, '\0');
  while (!getcwd(buf.data(), buf.size())) {
    // getcwd reports ERANGE when the buffer is too small, and the size is doubled until the path
    // fits. Other errors, or a buffer already past 1 MiB, give an empty string.
    if (errno != ERANGE || buf.size() > (1u << 20)) return String();
    buf.resize(buf.size() * 2);
  }
  return Utf8ToString(buf.c_str());
}

bool SetCurrentDir(const String& Dir) { return chdir(OSPath(Dir).c_str()) == 0; }

String ExpandFileName(const String& FileName) {
  if (FileName.empty()) return String();
  String full = FileName;
  // Only a name that does not start with a delimiter depends on the current directory.
  if (!IsDelim(full[0])) full = IncludeTrailingPathDelimiter(GetCurrentDir()) + full;
  bool trailing = IsDelim(full.back());
  std::vector<String> parts;
  size_t i = 0;
  while (i < full.size()) {
    while (i < full.size() && IsDelim(full[i])) ++i;
    size_t j = i;
    while (j < full.size() && !IsDelim(full[j])) ++j;
    if (j > i) {
      String part = full.substr(i, j - i);
      if (part == u"..") {
        // ".." removes the part before it and has no effect at the root. This works on the text
        // alone: links are not followed and the path need not exist, so /a/../b/./c/ becomes
        // /b/c/.
        if (!parts.empty()) parts.pop_back();
      } else if (part != u".") {
        parts.push_back(std::move(part));
      }
    }
    i = j;
  }
  String r;
  for (const String& p : parts) r += PathDelim + p;
  if (r.empty()) return String(1, PathDelim);
  if (trailing) r += PathDelim;
  return r;
}

String ExtractRelativePath(const String& BaseName, const String& DestName) {
  // Leaves out empty parts, so doubled and leading delimiters make no difference to the
  // comparison.
  auto split = [](const String& Path) {
    std::vector<String> parts;
    size_t i = 0;
    while (i < Path.size()) {
      size_t j = i;
      while (j < Path.size() && !IsDelim(Path[j])) ++j;
      if (j > i) parts.push_back(Path.substr(i, j - i));
      i = j + 1;
    }
    return parts;
  };
  String basePath = ExtractFilePath(BaseName), destPath = ExtractFilePath(DestName);
  bool baseAbs = !BaseName.empty() && IsDelim(BaseName[0]);
  bool destAbs = !DestName.empty() && IsDelim(DestName[0]);
  if (baseAbs != destAbs) return DestName;  // no common root
  std::vector<String> b = split(basePath), d = split(destPath);
  // Steps up once for each directory of the base that is not shared, then down into the target.
  // From /a/b/x to /a/c/y.txt only a is shared, giving ../c/y.txt. The names are compared with
  // regard to case.
  size_t common = 0;
  while (common < b.size() && common < d.size() && b[common] == d[common]) ++common;
  String r;
  for (size_t k = common; k < b.size(); ++k) r += String(u"..") + PathDelim;
  for (size_t k = common; k < d.size(); ++k) r += d[k] + PathDelim;
  return r + ExtractFileName(DestName);
}

namespace {
// One code per thread, so an error in one thread does not show up in the IOResult of another.
thread_local Integer GInOutRes = 0;
}  // namespace

Integer IOResult() {
  const Integer r = GInOutRes;
  // Reading the code also clears it: a second call gives 0, so a caller that needs the code twice
  // must keep it.
  GInOutRes = 0;
  return r;
}

void SetInOutRes(Integer Code) { GInOutRes = Code; }

Integer InOutCodeOfErrno(int Errno, const String& FileName) {
  switch (Errno) {
    case ENOENT: {
      // The system uses one error for a missing file and a missing directory on the way to it, so
      // the directory is checked to tell them apart. A name without a directory part counts as a
      // missing file.
      const String dir = ExtractFileDir(FileName);
      return !dir.empty() && !DirectoryExists(dir) ? ioPathNotFound : ioFileNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ioPathNotFound;
    default: return ioAccessDenied;  // EACCES, EPERM, EISDIR, EROFS ...
  }
}

void RaiseInOutError(Integer Code, const String& Msg) {
  // Stored before throwing, so that IOResult still has the code after the exception has been
  // caught.
  GInOutRes = Code;
  throw EInOutError(Msg, Code);
}

bool CreateDir(const String& Dir) { return mkdir(OSPath(Dir).c_str(), 0777) == 0; }

bool ForceDirectories(const String& Dir) {
  if (Dir.empty()) RaiseInOutError(ioPathNotFound, u"Unable to create directory");
  // Made absolute first, so that going up from parent to parent ends at the root. The root without
  // its delimiter is empty, which the next line takes as already there.
  String d = ExcludeTrailingPathDelimiter(ExpandFileName(Dir));
  if (d.empty() || DirectoryExists(d)) return true;
  String parent = ExtractFilePath(d);
  // Creates the missing parents from the top down; the first that cannot be made ends the whole
  // chain.
  if (!parent.empty() && parent != d && !ForceDirectories(parent)) return false;
  // The second test accepts a directory that somebody else created in the meantime.
  return CreateDir(d) || DirectoryExists(d);
}

bool RemoveDir(const String& Dir) { return rmdir(OSPath(Dir).c_str()) == 0; }

bool FileExists(const String& FileName) {
  struct stat st;
  // Follows links, so a link to a file counts and a dangling one does not. Devices and other
  // things that are not directories count as files too.
  return !FileName.empty() && stat(OSPath(FileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& Directory) {
  struct stat st;
  return !Directory.empty() && stat(OSPath(Directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const String& FileName) {
  struct stat st;
  std::string p = OSPath(FileName);
  // lstat looks at the link itself, so a link to a directory can be deleted here while a real
  // directory is refused.
  if (lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

bool RenameFile(const String& OldName, const String& NewName) {
  // The platform's rename never replaces an existing file.
  std::string to = OSPath(NewName);
  struct stat st;
  // lstat also finds a dangling link under the new name, which rename would otherwise replace.
  if (lstat(to.c_str(), &st) == 0) return false;
  return rename(OSPath(OldName).c_str(), to.c_str()) == 0;
}

String GetTempDir() {
  const char* t = std::getenv("TMPDIR");
  // A TMPDIR that is unset or empty falls back to /tmp.
  String d = (t && *t) ? Utf8ToString(t) : String(u"/tmp");
  return IncludeTrailingPathDelimiter(d);
}

Integer DateTimeToFileDate(TDateTime DateTime) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDate(DateTime, y, mo, d);
  // The packed year has seven bits counted from 1980, which reaches 2107. Other years give 0.
  if (y < 1980 || y > 2107) return 0;
  DecodeTime(DateTime, h, mi, s, ms);
  // Year, month and day take 7, 4 and 5 bits, and hour, minute and half seconds 5, 6 and 5. In the
  // year 2000, 5 March is (20 << 9) + (3 << 5) + 5 = 10341. Odd seconds are lost, as five bits
  // hold only 0 to 29 pairs.
  Cardinal date = (Cardinal(y - 1980) << 9) | (Cardinal(mo) << 5) | d;
  Cardinal time = (Cardinal(h) << 11) | (Cardinal(mi) << 5) | (s / 2);
  return Integer((date << 16) | time);
}

TDateTime FileDateToDateTime(Integer FileDate) {
  Cardinal v = Cardinal(FileDate);
  Cardinal date = v >> 16, time = v & 0xFFFF;
  // The fields are not checked here: a value with month or day 0, such as 0 itself, raises
  // EConvertError in EncodeDate.
  return EncodeDate(Word((date >> 9) + 1980), Word((date >> 5) & 15), Word(date & 31)) +
         EncodeTime(Word(time >> 11), Word((time >> 5) & 63), Word((time & 31) * 2), 0);
}

namespace {

TDateTime LocalDateTimeOf(time_t T) {
  struct tm lt;
  localtime_r(&T, &lt);
  return EncodeDate(Word(lt.tm_year + 1900), Word(lt.tm_mon + 1), Word(lt.tm_mday)) +
         EncodeTime(Word(lt.tm_hour), Word(lt.tm_min), Word(lt.tm_sec > 59 ? 59 : lt.tm_sec), 0);
}

Integer AttrOf(const String& Name, const struct stat& St, bool IsLink) {
  Integer a = 0;
  // A directory has faDirectory and anything else faArchive, so the result is never 0 for
  // something that exists.
  if (S_ISDIR(St.st_mode)) a |= faDirectory;
  else a |= faArchive;
  if (!(St.st_mode & S_IWUSR)) a |= faReadOnly;
  // A name beginning with a dot counts as hidden. The trailing delimiter goes first, because the
  // last part of "/x/.y/" would otherwise be empty.
  String base = ExtractFileName(ExcludeTrailingPathDelimiter(Name));
  if (!base.empty() && base[0] == u'.' && base != u"." && base != u"..") a |= faHidden;
  if (IsLink) a |= faSymLink;
  return a;
}

bool MaskMatch(const String& Name, size_t N, const String& Mask, size_t M) {
  // Iterative glob with one back-track point for the last '*'.
  size_t starM = String::npos, starN = 0;
  while (N < Name.size()) {
    if (M < Mask.size() && (Mask[M] == u'?' || CharUpper(Mask[M]) == CharUpper(Name[N]))) {
      ++M;
      ++N;
    } else if (M < Mask.size() && Mask[M] == u'*') {
      // The star first stands for nothing. When a later character does not fit, the star takes one
      // more and the rest of the mask is tried again: "*ab" on "abab" matches the first ab, finds
      // text left over, moves on and ends on the second. Going back to the last star alone is
      // enough.
      starM = M++;
      starN = N;
    } else if (starM != String::npos) {
      M = starM + 1;
      N = ++starN;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == u'*') ++M;
  return M == Mask.size();
}

bool MatchesMask(const String& Name, const String& Mask) {
  // "*.*" means every name, even one without a dot, which the general match would refuse.
  if (Mask == u"*.*" || Mask == u"*") return true;
  return MaskMatch(Name, 0, Mask, 0);
}

// Owned by the TSearchRec through its untyped FindHandle. FindFirst creates it, FindMatching reads
// on from it, and FindClose deletes it, which closes the directory.
struct TFindState {
  DIR* Dir = nullptr;
  String Path;  // the directory, with a trailing delimiter (or empty for ".")
  String Mask;
  ~TFindState() {
    if (Dir) closedir(Dir);
  }
};

Integer FindMatching(TSearchRec& F, Integer NoMatchCode) {
  auto* st = static_cast<TFindState*>(F.FindHandle);
  // Without an open search there is nothing to read, so FindNext after FindClose ends here and
  // does not touch freed state.
  if (!st || !st->Dir) return 18;
  while (struct dirent* e = readdir(st->Dir)) {
    String name = Utf8ToString(e->d_name);
    if (name == u"." || name == u"..") continue;
    if (!MatchesMask(name, st->Mask)) continue;
    String full = st->Path + name;
    struct stat sb;
    // Size, time and attributes are those of the target of a link, and the name is joined to the
    // searched directory because the entry holds only the last part.
    if (stat(OSPath(full).c_str(), &sb) != 0) continue;  // a dangling link
    Integer attr = AttrOf(name, sb, false);
    // One excluded attribute is enough to pass an entry over. F is filled in only for an entry
    // that is returned.
    if (attr & F.ExcludeAttr) continue;
    F.Name = name;
    F.Attr = attr;
    F.Size = S_ISDIR(sb.st_mode) ? 0 : Int64(sb.st_size);
    F.Time = DateTimeToFileDate(LocalDateTimeOf(sb.st_mtime));
    return 0;
  }
  return NoMatchCode;
}

}  // namespace

Integer FileAge(const String& FileName) {
  struct stat st;
  // A directory has no age here and gives -1, like a missing file.
  if (stat(OSPath(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return DateTimeToFileDate(LocalDateTimeOf(st.st_mtime));
}

bool FileAge(const String& FileName, TDateTime& FileDateTime) {
  struct stat st;
  if (stat(OSPath(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  FileDateTime = LocalDateTimeOf(st.st_mtime);
  return true;
}

Integer FileGetAttr(const String& FileName) {
  struct stat st, lst;
  std::string p = OSPath(FileName);
  if (stat(p.c_str(), &st) != 0) return -1;
  // The attributes come from the target and only the link mark from the name itself, so two calls
  // are needed. A dangling link has already failed above.
  bool link = lstat(p.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  return AttrOf(FileName, st, link);
}

Integer FileSetAttr(const String& FileName, Integer Attr) {
  struct stat st;
  std::string p = OSPath(FileName);
  if (stat(p.c_str(), &st) != 0) return errno;
  // Keeps the permission bits and drops the file type, which chmod does not take.
  mode_t mode = st.st_mode & 07777;
  if (Attr & faReadOnly) {
    // Read-only takes the write permission from everyone; the other attributes in Attr have no
    // effect.
    mode &= mode_t(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else if (!(mode & S_IWUSR)) {
    // Writable again: for the owner, and for the group and others as the umask allows.
    mode_t mask = umask(0);
    umask(mask);
    mode |= mode_t((S_IWUSR | S_IWGRP | S_IWOTH) & ~mask) | S_IWUSR;
  }
  return chmod(p.c_str(), mode) == 0 ? 0 : errno;
}

Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F) {
  // Releases a search still open in F, so FindHandle must be null or come from an earlier
  // FindFirst.
  FindClose(F);
  auto st = std::make_unique<TFindState>();
  String dir = ExtractFilePath(Path);
  st->Mask = ExtractFileName(Path);
  // Kept with its delimiter, so FindMatching can put names directly behind it. An empty directory
  // part searches the current directory.
  st->Path = dir;
  st->Dir = opendir(dir.empty() ? "." : OSPath(dir).c_str());
  if (!st->Dir) return 3;
  // These attributes have to be asked for: an entry that has one missing from Attr is passed over.
  // Read-only and archive are not in the list, so such files are reported in any case.
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  // Ownership passes to F here; until then the unique_ptr frees the state, also when the directory
  // cannot be opened.
  F.FindHandle = st.release();
  Integer rc = FindMatching(F, 2);
  // A search with no match is closed at once, so the caller has to call FindClose only after a
  // result of 0.
  if (rc != 0) FindClose(F);
  return rc;
}

Integer FindNext(TSearchRec& F) { return FindMatching(F, 18); }

void FindClose(TSearchRec& F) {
  // Deleting null does nothing, so closing twice, or closing after a failed FindFirst, has no
  // effect.
  delete static_cast<TFindState*>(F.FindHandle);
  F.FindHandle = nullptr;
}
