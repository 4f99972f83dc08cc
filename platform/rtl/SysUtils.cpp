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
  try {
    FWhat = StringToUtf8(Message);
  } catch (...) {
    return "exception";
  }
  return FWhat.c_str();
}

#include <charconv>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Format settings

Char DecimalSeparator = u'.';
Char ThousandSeparator = u',';
String CurrencyString = u"$";
Byte CurrencyFormat = 0;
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
Word TwoDigitYearCenturyWindow = 50;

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
  if (i >= n) return false;
  UInt64 v = 0;
  const UInt64 umax = Bits == 64 ? UINT64_MAX : (UInt64(1) << Bits) - 1;
  for (; i < n; ++i) {
    Char c = S[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    unsigned base = hex ? 16 : 10;
    if (v > (umax - d) / base) return false;
    v = v * base + d;
  }
  Int64 r;
  if (hex) {
    // Wrap into the signed range of Bits bits.
    if (Bits < 64 && (v >> (Bits - 1)) & 1) r = Int64(v) - (Int64(1) << Bits);
    else r = Int64(v);
    if (neg) {
      if (Bits == 64 && r == INT64_MIN) return false;
      r = -r;
    }
  } else {
    const UInt64 pos_limit = (UInt64(1) << (Bits - 1)) - 1;
    if (v > pos_limit + (neg ? 1 : 0)) return false;
    r = neg ? Int64(0 - v) : Int64(v);
  }
  Out = r;
  return true;
}

[[noreturn]] void RaiseNotInteger(const String& S) {
  throw EConvertError(u"'" + S + u"' is not a valid integer value");
}

}  // namespace

bool TryStrToInt(const String& S, Integer& Value) {
  Int64 v;
  if (!ParseInteger(S, 32, v)) return false;
  Value = Integer(v);
  return true;
}

bool TryStrToInt64(const String& S, Int64& Value) { return ParseInteger(S, 64, Value); }

Integer StrToInt(const String& S) {
  Integer v;
  if (!TryStrToInt(S, v)) RaiseNotInteger(S);
  return v;
}

Integer StrToIntDef(const String& S, Integer Default) {
  Integer v;
  return TryStrToInt(S, v) ? v : Default;
}

Int64 StrToInt64(const String& S) {
  Int64 v;
  if (!TryStrToInt64(S, v)) RaiseNotInteger(S);
  return v;
}

Int64 StrToInt64Def(const String& S, Int64 Default) {
  Int64 v;
  return TryStrToInt64(S, v) ? v : Default;
}

String IntToHex(Int64 Value, Integer Digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  UInt64 v = UInt64(Value);
  String s;
  do {
    s.insert(s.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v);
  if (Digits > 32) Digits = 32;
  if (Integer(s.size()) < Digits) s.insert(0, size_t(Digits) - s.size(), u'0');
  return s;
}

// ---------------------------------------------------------------------------
// Float conversions

namespace zel_detail {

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
  auto res = std::to_chars(buf, buf + sizeof buf, neg ? -Value : Value, std::chars_format::scientific, 17);
  *res.ptr = 0;
  char digits[20];
  int nd = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[nd++] = *p;
  int e10 = std::atoi(p + 1);
  int exponent = e10 + 1;  // value = 0.digits * 10^exponent
  long keep = Precision;
  if (Decimals < 9999 && long(exponent) + Decimals < keep) keep = long(exponent) + Decimals;
  if (keep < 0) return r;  // rounds to zero
  if (keep < nd) {
    bool up = digits[keep] >= '5';
    nd = int(keep);
    if (up) {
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
  String s;
  if (D.Negative) s += u'-';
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
  String es = IntToStr(Integer(e < 0 ? -e : e));
  if (int(es.size()) < ExpDigits) es.insert(0, size_t(ExpDigits) - es.size(), u'0');
  return s + es;
}

// Integer part, with thousands separators when asked, and Decimals decimals.
String FixedText(const TFloatDecimal& D, int Decimals, bool Thousands) {
  String ip;
  int exp = D.Exponent;
  if (D.Digits.empty() || exp <= 0) {
    ip = u"0";
  } else {
    for (int i = 0; i < exp; ++i) ip += Char(i < int(D.Digits.size()) ? D.Digits[size_t(i)] : '0');
  }
  if (Thousands && ThousandSeparator) {
    for (int pos = int(ip.size()) - 3; pos > 0; pos -= 3) ip.insert(size_t(pos), 1, ThousandSeparator);
  }
  String s = ip;
  if (Decimals > 0) {
    s += DecimalSeparator;
    for (int k = 0; k < Decimals; ++k) {
      int idx = exp + k;  // digit index of this decimal
      s += (idx >= 0 && idx < int(D.Digits.size())) ? Char(D.Digits[size_t(idx)]) : u'0';
    }
  }
  return s;
}

String GeneralText(const TFloatDecimal& D, int Precision, int ExpDigits) {
  if (D.Digits.empty()) return u"0";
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
      String num = FixedText(d, Digits, Format != ffFixed);
      if (Format == ffCurrency) return CurrencyLayout(num, d.Negative);
      return d.Negative ? u"-" + num : num;
    }
  }
}

String FloatToStr(Extended Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

namespace {

// Parses the platform's float syntax with Sep as the decimal separator.
bool ParseFloat(const String& S, Char Sep, Extended& Out) {
  size_t i = 0, n = S.size();
  while (i < n && S[i] == u' ') ++i;
  while (n > i && S[n - 1] == u' ') --n;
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
  if (!any) return false;
  bool negexp = false;
  if (i < n && (S[i] == u'e' || S[i] == u'E')) {
    ++i;
    a += 'e';
    if (i < n && (S[i] == u'+' || S[i] == u'-')) {
      negexp = S[i] == u'-';
      a += char(S[i++]);
    }
    if (i >= n || S[i] < u'0' || S[i] > u'9') return false;
    while (i < n && S[i] >= u'0' && S[i] <= u'9') a += char(S[i++]);
  }
  if (i != n) return false;
  long double v = 0;
  auto r = std::from_chars(a.data(), a.data() + a.size(), v);
  if (r.ptr != a.data() + a.size()) return false;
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

bool TryStrToFloat(const String& S, Extended& Value) { return ParseFloat(S, DecimalSeparator, Value); }

bool TryStrToFloat(const String& S, double& Value) {
  Extended v;
  if (!TryStrToFloat(S, v)) return false;
  Value = double(v);
  return true;
}

Extended StrToFloat(const String& S) {
  Extended v;
  if (!TryStrToFloat(S, v)) throw EConvertError(u"'" + S + u"' is not a valid floating point value");
  return v;
}

Extended StrToFloatDef(const String& S, Extended Default) {
  Extended v;
  return TryStrToFloat(S, v) ? v : Default;
}

// ---------------------------------------------------------------------------
// Strings

namespace {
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
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

String Trim(const String& S) {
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
