// The platform's SysUtils unit: exceptions, string helpers, conversions, Format,
// dates, files and paths.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/System.h"

// The root of the platform's exceptions. Message is the user-visible text.
class Exception : public TObject, public std::exception {
  ZEL_DECLARE_CLASS(Exception, TObject)
  Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  explicit Exception(const String& Msg) : Message(Msg) {}
  String Message;
  int HelpContext = 0;
  const char* what() const noexcept override;

 private:
  mutable std::string FWhat;
};

#define ZEL_DECLARE_EXCEPTION(Name, Parent)                 \
  class Name : public Parent {                              \
    ZEL_DECLARE_CLASS(Name, Parent)                         \
    Name() = default;                                       \
    explicit Name(const String& Msg) : Parent(Msg) {}       \
  };

ZEL_DECLARE_EXCEPTION(EAbort, Exception)            // silent: not shown by HandleException
ZEL_DECLARE_EXCEPTION(EConvertError, Exception)
ZEL_DECLARE_EXCEPTION(EInvalidCast, Exception)
ZEL_DECLARE_EXCEPTION(EInvalidOperation, Exception)
ZEL_DECLARE_EXCEPTION(EInvalidPointer, Exception)
ZEL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
ZEL_DECLARE_EXCEPTION(EInOutError, Exception)
ZEL_DECLARE_EXCEPTION(EExternal, Exception)
ZEL_DECLARE_EXCEPTION(EIntError, EExternal)
ZEL_DECLARE_EXCEPTION(EDivByZero, EIntError)
ZEL_DECLARE_EXCEPTION(ERangeError, EIntError)
ZEL_DECLARE_EXCEPTION(EIntOverflow, EIntError)
ZEL_DECLARE_EXCEPTION(EMathError, EExternal)
ZEL_DECLARE_EXCEPTION(EInvalidOp, EMathError)
ZEL_DECLARE_EXCEPTION(EZeroDivide, EMathError)
ZEL_DECLARE_EXCEPTION(EOverflow, EMathError)
ZEL_DECLARE_EXCEPTION(EUnderflow, EMathError)
ZEL_DECLARE_EXCEPTION(EAccessViolation, EExternal)
ZEL_DECLARE_EXCEPTION(EStackOverflow, EExternal)
ZEL_DECLARE_EXCEPTION(EVariantError, Exception)
ZEL_DECLARE_EXCEPTION(EPropertyError, Exception)
ZEL_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
ZEL_DECLARE_EXCEPTION(EIntfCastError, Exception)
ZEL_DECLARE_EXCEPTION(EOSError, Exception)
ZEL_DECLARE_EXCEPTION(ENotImplemented, Exception)
ZEL_DECLARE_EXCEPTION(EAssertionFailed, Exception)

// The platform's `as`: the object itself when it is a T (or nil), else EInvalidCast.
template <class T>
T* As(TObject* Obj) {
  if (!Obj) return nullptr;
  if (!Obj->InheritsFrom(T::StaticClass()))
    throw EInvalidCast(u"Invalid class typecast");
  return static_cast<T*>(Obj);
}

// ---------------------------------------------------------------------------
// Format settings: the en-US defaults of the platform. Globals as on the
// platform; GetFormatSettings restores the defaults (run at unit start-up).
extern Char DecimalSeparator;
extern Char ThousandSeparator;
extern String CurrencyString;
extern Byte CurrencyFormat;    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
extern Byte NegCurrFormat;     // 0 "($1)" .. 15 "(1 $)", the platform's table
extern Byte CurrencyDecimals;
extern Char DateSeparator;
extern Char TimeSeparator;
extern Char ListSeparator;
extern String ShortDateFormat;
extern String LongDateFormat;
extern String ShortTimeFormat;
extern String LongTimeFormat;
extern String TimeAMString;
extern String TimePMString;
extern String ShortMonthNames[12];
extern String LongMonthNames[12];
extern String ShortDayNames[7];  // Sunday first
extern String LongDayNames[7];
extern Word TwoDigitYearCenturyWindow;
void GetFormatSettings();

// SysUtils unit start-up (format settings).
void SysUtils_Initialize();

// ---------------------------------------------------------------------------
// Integer conversions. StrToInt accepts leading blanks, a sign, decimal digits or
// hexadecimal with '$' or '0x'; anything else (trailing text, overflow) raises
// EConvertError "'%s' is not a valid integer value". Hexadecimal values wrap into
// the signed range as the platform's Val does ('$FFFFFFFF' is -1).
String IntToStr(Integer Value);
String IntToStr(Int64 Value);
inline String IntToStr(long long Value) { return IntToStr(Int64(Value)); }
inline String IntToStr(Cardinal Value) { return IntToStr(Int64(Value)); }
inline String IntToStr(Word Value) { return IntToStr(Integer(Value)); }
inline String IntToStr(SmallInt Value) { return IntToStr(Integer(Value)); }
inline String IntToStr(Byte Value) { return IntToStr(Integer(Value)); }
String UIntToStr(UInt64 Value);
Integer StrToInt(const String& S);
Integer StrToIntDef(const String& S, Integer Default);
Int64 StrToInt64(const String& S);
Int64 StrToInt64Def(const String& S, Int64 Default);
bool TryStrToInt(const String& S, Integer& Value);
bool TryStrToInt64(const String& S, Int64& Value);
// Digits is the minimum number of hex digits (upper case, no prefix).
String IntToHex(Int64 Value, Integer Digits);

// ---------------------------------------------------------------------------
// Float conversions.
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
enum TFloatValue { fvExtended, fvCurrency };

namespace zel_detail {
// A value as decimal digits: value = 0.Digits * 10^Exponent. Digits has no
// trailing zeros and is empty for zero. Special: 0 finite, 1 NaN, 2 infinity.
struct TFloatDecimal {
  std::string Digits;
  int Exponent = 0;
  bool Negative = false;
  int Special = 0;
};
// At most Precision (1..18) significant digits and at most Decimals digits after
// the point (9999: no limit), rounded as the platform rounds.
TFloatDecimal FloatToDecimal(Extended Value, Integer Precision, Integer Decimals);
}  // namespace zel_detail

// 15 significant digits, general format: "0.1", "1E20", "1.5E-5", "NAN", "INF".
String FloatToStr(Extended Value);
// Precision is the number of significant digits (clamped to 1..18); Digits is the
// minimum exponent digits for ffGeneral/ffExponent, decimals for the others.
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits);
// The platform's picture format: 0 # . , E+ E- e+ e- 'text' "text" and up to three
// sections separated by ';' (positive; negative; zero).
String FormatFloat(const String& Format, Extended Value);
// [blanks][sign]digits[DecimalSeparator digits][E[sign]digits][blanks]; raises
// EConvertError "'%s' is not a valid floating point value".
Extended StrToFloat(const String& S);
Extended StrToFloatDef(const String& S, Extended Default);
bool TryStrToFloat(const String& S, Extended& Value);
bool TryStrToFloat(const String& S, double& Value);

// ---------------------------------------------------------------------------
// Strings. UpperCase/LowerCase/CompareText/SameText fold ASCII letters only, as the
// platform's; the Ansi* forms fold all of Unicode (simple case mapping).
String UpperCase(const String& S);
String LowerCase(const String& S);
// <0, 0, >0; ordinal comparison of UTF-16 units.
Integer CompareStr(const String& S1, const String& S2);
Integer CompareText(const String& S1, const String& S2);
bool SameText(const String& S1, const String& S2);
// Remove characters <= ' ' (control characters and the blank).
String Trim(const String& S);
String TrimLeft(const String& S);
String TrimRight(const String& S);
