// The platform's SysUtils unit: exceptions, string helpers, conversions, Format,
// dates, files and paths.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/rtl/Sets.h"
#include "platform/rtl/System.h"

struct Currency;
class Variant;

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
// A failed file input or output; ErrorCode is the number of the failure (the
// io... codes below), the one the thread's last I/O error code holds too.
class EInOutError : public Exception {
  ZEL_DECLARE_CLASS(EInOutError, Exception)
  EInOutError() = default;
  explicit EInOutError(const String& Msg, Integer ACode = 0) : Exception(Msg), ErrorCode(ACode) {}
  Integer ErrorCode = 0;
};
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
String UIntToStr(UInt64 Value);
inline String IntToStr(unsigned long Value) { return UIntToStr(Value); }  // size_t
inline String IntToStr(unsigned long long Value) { return UIntToStr(Value); }
inline String IntToStr(Word Value) { return IntToStr(Integer(Value)); }
inline String IntToStr(SmallInt Value) { return IntToStr(Integer(Value)); }
inline String IntToStr(Byte Value) { return IntToStr(Integer(Value)); }
Integer StrToInt(const String& S);
Integer StrToIntDef(const String& S, Integer Default);
Int64 StrToInt64(const String& S);
Int64 StrToInt64Def(const String& S, Int64 Default);
bool TryStrToInt(const String& S, Integer& Value);
bool TryStrToInt64(const String& S, Int64& Value);
// Digits is the minimum number of hex digits (upper case, no prefix). Negative
// values show the two's complement of their own width (IntToHex(-1, 2) is
// "FFFFFFFF" for an Integer, sixteen F for an Int64).
String IntToHex(Int64 Value, Integer Digits);
String IntToHex(Integer Value, Integer Digits);
inline String IntToHex(Cardinal Value, Integer Digits) { return IntToHex(Int64(Value), Digits); }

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
// sections separated by ';' (positive; negative; zero: a value that rounds to zero
// under the first section takes the third). Digits are the value's 15 significant
// ones; a magnitude of 1E18 or more is written as FloatToStr does. A value that
// rounds to zero is written without a minus sign ("0.0", not "-0.0").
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

// ---------------------------------------------------------------------------
// The platform's 1-based string routines. Positions count UTF-16 units from 1.
// Pos answers 0 when SubStr is empty or absent.
Integer Pos(const String& SubStr, const String& S);
// As Pos, searching from Offset; 0 when Offset < 1 or beyond the end.
Integer PosEx(const String& SubStr, const String& S, Integer Offset = 1);
// Index below 1 counts as 1; Index past the end or Count <= 0 gives ''; Count is
// clipped to the characters available.
String Copy(const String& S, Integer Index, Integer Count = 0x7FFFFFFF);
// Nothing happens when Index < 1, Index > Length(S) or Count <= 0; Count is
// clipped to the end.
void Delete(String& S, Integer Index, Integer Count);
// Index below 1 counts as 1; past the end appends.
void Insert(const String& Source, String& S, Integer Index);
inline Integer Length(const String& S) { return Integer(S.size()); }
// New characters are #0; a negative length empties the string.
void SetLength(String& S, Integer NewLength);
String StringOfChar(Char Ch, Integer Count);
Char UpCase(Char C);  // ASCII letters only

// The locale-aware forms: Unicode simple case mapping. The comparisons order
// case-insensitively first and then put lower case before upper case ("a" < "A"
// < "b"), as the platform's user-locale comparison does for plain letters.
String AnsiUpperCase(const String& S);
String AnsiLowerCase(const String& S);
Integer AnsiCompareStr(const String& S1, const String& S2);
Integer AnsiCompareText(const String& S1, const String& S2);
bool AnsiSameText(const String& S1, const String& S2);
bool AnsiSameStr(const String& S1, const String& S2);
Integer AnsiPos(const String& SubStr, const String& S);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;
// Replaces the first (or every, rfReplaceAll) occurrence of OldPattern; with
// rfIgnoreCase letters match in any case (Unicode). An empty OldPattern changes
// nothing.
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     TReplaceFlags Flags = {});

// 'text' with each quote doubled.
String QuotedStr(const String& S);
String AnsiQuotedStr(const String& S, Char Quote);
// Reads a quoted string at the start of Src (doubled quotes become one) and
// replaces Src by what follows the closing quote. When Src does not start with
// Quote the result is '' and Src is left unchanged. An unterminated string takes
// the rest of Src.
String AnsiExtractQuotedStr(String& Src, Char Quote);
// The dequoted text when S is quoted; S itself when it is not (or is only
// partly quoted, as "'abc").
String AnsiDequotedStr(const String& S, Char Quote);

// An ASCII Pascal identifier; with AllowDots, identifiers joined by single dots.
bool IsValidIdent(const String& Ident, bool AllowDots = false);

// Line breaks are the platform's CR LF (sLineBreak, declared with the string
// lists in Classes' Strings unit).
enum TTextLineBreakStyle { tlbsLF, tlbsCRLF };
// Every CR, LF, CR LF and LF CR becomes one line break of Style.
String AdjustLineBreaks(const String& S, TTextLineBreakStyle Style = tlbsCRLF);
// Breaks Line into lines of at most MaxCol characters where that is possible: a
// line is broken after the last character of BreakChars that fits; text inside
// single or double quotes is not broken; breaks already in Line (BreakStr) start
// a new line; break characters at the start of a new line are dropped.
String WrapText(const String& Line, const String& BreakStr, const TSet<Char>& BreakChars, Integer MaxCol);
// BreakStr CR LF; BreakChars blank, '-' and tab.
String WrapText(const String& Line, Integer MaxCol = 45);
// 1-based index of the last character of S that is one of Delimiters; 0 if none.
Integer LastDelimiter(const String& Delimiters, const String& S);
// Whether S[Index] (1-based) is one of Delimiters; false when Index is out of range.
bool IsDelimiter(const String& Delimiters, const String& S, Integer Index);

// ---------------------------------------------------------------------------
// Boolean and currency text.
// UseBoolStrs: "True"/"False"; otherwise "-1"/"0" as the platform.
String BoolToStr(bool B, bool UseBoolStrs = false);
// "True"/"False" in any case, or a number (non-zero is true); else EConvertError
// "'%s' is not a valid boolean value".
bool StrToBool(const String& S);
bool StrToBoolDef(const String& S, bool Default);
bool TryStrToBool(const String& S, bool& Value);
String CurrToStr(const Currency& Value);
String CurrToStrF(const Currency& Value, TFloatFormat Format, Integer Digits);
Currency StrToCurr(const String& S);
bool TryStrToCurr(const String& S, Currency& Value);

// ---------------------------------------------------------------------------
// Format.
//
// TVarRec is one element of an `array of const`: a kind (the platform's vt* numbers)
// and the value. Numbers, characters and text are held by value so a list built at
// run time owns its values; vtObject, vtClass, vtPointer, vtPChar, vtPWideChar,
// vtVariant and vtInterface hold pointers the caller keeps alive for the call.
constexpr Byte vtInteger = 0;
constexpr Byte vtBoolean = 1;
constexpr Byte vtChar = 2;
constexpr Byte vtExtended = 3;
constexpr Byte vtString = 4;
constexpr Byte vtPointer = 5;
constexpr Byte vtPChar = 6;
constexpr Byte vtObject = 7;
constexpr Byte vtClass = 8;
constexpr Byte vtWideChar = 9;
constexpr Byte vtPWideChar = 10;
constexpr Byte vtAnsiString = 11;
constexpr Byte vtCurrency = 12;
constexpr Byte vtVariant = 13;
constexpr Byte vtInterface = 14;
constexpr Byte vtWideString = 15;
constexpr Byte vtInt64 = 16;

struct TVarRec {
  Byte VType = vtPointer;
  union {
    Integer VInteger;
    Boolean VBoolean;
    AnsiChar VChar;
    WideChar VWideChar;
    Extended VExtended;
    Int64 VInt64;
    Int64 VCurrency;  // the Currency's raw value (amount * 10000)
    Pointer VPointer;
    const char* VPChar;  // UTF-8 text
    const char16_t* VPWideChar;
    TObject* VObject;
    TClass VClass;
    const Variant* VVariant;
    IInterface* VInterface;
  };
  String VText;  // vtString, vtAnsiString, vtWideString

  TVarRec() : VPointer(nullptr) {}
  TVarRec(int V) : VType(vtInteger), VInteger(V) {}
  TVarRec(short V) : VType(vtInteger), VInteger(V) {}
  TVarRec(unsigned short V) : VType(vtInteger), VInteger(V) {}
  TVarRec(signed char V) : VType(vtInteger), VInteger(V) {}
  TVarRec(unsigned char V) : VType(vtInteger), VInteger(V) {}
  TVarRec(long V) : VType(vtInt64), VInt64(V) {}
  TVarRec(long long V) : VType(vtInt64), VInt64(V) {}
  // Unsigned values travel as Int64 so no value changes sign; the upper half of a
  // 64-bit unsigned value wraps as on the platform.
  TVarRec(unsigned V) : VType(vtInt64), VInt64(Int64(V)) {}
  TVarRec(unsigned long V) : VType(vtInt64), VInt64(Int64(V)) {}
  TVarRec(unsigned long long V) : VType(vtInt64), VInt64(Int64(V)) {}
  TVarRec(bool V) : VType(vtBoolean), VBoolean(V) {}
  TVarRec(char V) : VType(vtChar), VChar(V) {}
  TVarRec(char16_t V) : VType(vtWideChar), VWideChar(V) {}
  TVarRec(float V) : VType(vtExtended), VExtended(V) {}
  TVarRec(double V) : VType(vtExtended), VExtended(V) {}
  TVarRec(long double V) : VType(vtExtended), VExtended(V) {}
  TVarRec(const String& V) : VType(vtAnsiString), VPointer(nullptr), VText(V) {}
  TVarRec(String&& V) : VType(vtAnsiString), VPointer(nullptr), VText(std::move(V)) {}
  TVarRec(const char16_t* V) : VType(vtPWideChar), VPWideChar(V) {}
  TVarRec(const char* V) : VType(vtPChar), VPChar(V) {}
  TVarRec(Pointer V) : VType(vtPointer), VPointer(V) {}
  TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
  TVarRec(TObject* V) : VType(vtObject), VObject(V) {}
  TVarRec(TClass V) : VType(vtClass), VClass(V) {}
  TVarRec(const Variant& V) : VType(vtVariant), VVariant(&V) {}
  TVarRec(IInterface* V) : VType(vtInterface), VInterface(V) {}
  TVarRec(const Currency& V);

  // The other text kinds, for callers that must name them.
  static TVarRec ShortString(const String& V);
  static TVarRec WideString(const String& V);

  TVarRec(const TVarRec&) = default;
  TVarRec(TVarRec&&) = default;
  TVarRec& operator=(const TVarRec&) = default;
  TVarRec& operator=(TVarRec&&) = default;
};

// The platform's Format:
//   "%" [index ":"] ["-"] [width] ["." precision] type
// index, width and precision are decimal numbers or "*" (taken from the next
// Integer argument); type is d u e f g n m p s x (either case); "%%" is "%".
// d/u/x: precision is the minimum number of digits. e/g: precision is significant
// digits (default 15); f/n/m: decimals (default 2, m CurrencyDecimals). s:
// precision is the maximum length. A vtVariant argument serves the integer
// specifiers when it holds an ordinal, the real ones when it holds any number, and
// s always (its text). A bad specifier, an argument of the wrong kind
// or a width, precision or index above 1000000 raises EConvertError "Format '%s'
// invalid or incompatible with argument";
// too few arguments raise "No argument for format '%s'".
String Format(const String& Fmt, std::initializer_list<TVarRec> Args);
String Format(const String& Fmt, const std::vector<TVarRec>& Args);
String Format(const String& Fmt, const TVarRec* Args, size_t Count);
void FmtStr(String& Result, const String& Fmt, std::initializer_list<TVarRec> Args);

// ---------------------------------------------------------------------------
// Dates and times. A TDateTime counts days from 1899-12-30; the fraction is the
// time of day. Before that day the whole part is negative and the fraction still
// adds time: -1.25 is 1899-12-29 06:00.
constexpr Integer HoursPerDay = 24;
constexpr Integer MinsPerDay = 24 * 60;
constexpr Integer SecsPerDay = 24 * 60 * 60;
constexpr Integer MSecsPerDay = SecsPerDay * 1000;
constexpr Integer DateDelta = 693594;  // days from 0001-01-01 to 1899-12-30
constexpr double UnixDateDelta = 25569;  // 1970-01-01

struct TTimeStamp {
  Integer Time = 0;  // milliseconds since midnight
  Integer Date = 0;  // days; 0001-01-01 is day 1
};

// The current local date and time. Tests replace the clock; nullptr restores the
// system clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();
void SetNowProvider(TDateTime (*Provider)());

bool IsLeapYear(Word Year);
Word DaysInAMonth(Word Year, Word Month);
// EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(Word Year, Word Month, Word Day);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time);
// Outside years 1..9999 every part is 0.
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day);
// Like DecodeDate and also the day of the week (1 = Sunday); true in a leap year.
bool DecodeDateFully(TDateTime Date, Word& Year, Word& Month, Word& Day, Word& DOW);
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec);
// Date and time joined with the platform's sign rule.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);
// 1 = Sunday .. 7 = Saturday.
Word DayOfWeek(TDateTime Date);
// Adds months, clamping the day to the target month's length; the time is kept.
TDateTime IncMonth(TDateTime Date, Integer NumberOfMonths = 1);
TTimeStamp DateTimeToTimeStamp(TDateTime DateTime);
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp);

// Specifiers (either case): c d dd ddd dddd ddddd dddddd e ee m mm mmm mmmm yy
// yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : and 'quoted' "quoted" text. An
// m right after an hour specifier means minutes; an am/pm specifier anywhere
// makes the hours 12-hour.
String FormatDateTime(const String& Format, TDateTime DateTime);
String DateToStr(TDateTime Date);
String TimeToStr(TDateTime Time);
// The date, and the long time unless it is midnight to the second.
String DateTimeToStr(TDateTime DateTime);
// Numbers separated by DateSeparator in the order of ShortDateFormat; a missing
// year is this year, a two-digit year falls in the century window. EConvertError
// "'%s' is not a valid date".
TDateTime StrToDate(const String& S);
bool TryStrToDate(const String& S, TDateTime& Value);
TDateTime StrToDateDef(const String& S, TDateTime Default);
// h[:n[:s[.z]]] with TimeSeparator and an optional AM/PM marker before or after.
// EConvertError "'%s' is not a valid time".
TDateTime StrToTime(const String& S);
bool TryStrToTime(const String& S, TDateTime& Value);
TDateTime StrToTimeDef(const String& S, TDateTime Default);
// A date, optionally followed by blanks and a time. EConvertError "'%s' is not a
// valid date and time".
TDateTime StrToDateTime(const String& S);
bool TryStrToDateTime(const String& S, TDateTime& Value);
TDateTime StrToDateTimeDef(const String& S, TDateTime Default);

// ---------------------------------------------------------------------------
// Files and paths. Paths on this machine use '/'; routines that take a path apart
// also accept '\', so names written on the platform ("a\b.txt") split the same way.
constexpr Char PathDelim = u'/';
constexpr Char PathSep = u':';
constexpr const char16_t* DriveDelim = u"";  // no drives here

constexpr Integer faReadOnly = 0x01;
constexpr Integer faHidden = 0x02;
constexpr Integer faSysFile = 0x04;
constexpr Integer faVolumeID = 0x08;
constexpr Integer faDirectory = 0x10;
constexpr Integer faArchive = 0x20;
constexpr Integer faSymLink = 0x40;
constexpr Integer faAnyFile = 0x3F;

bool IsPathDelimiter(const String& S, Integer Index);
String ExtractFilePath(const String& FileName);  // with the trailing delimiter
String ExtractFileDir(const String& FileName);   // without it, except for the root
String ExtractFileName(const String& FileName);
String ExtractFileExt(const String& FileName);   // with the dot; '' when none
String ExtractFileDrive(const String& FileName); // always '' here
String ChangeFileExt(const String& FileName, const String& Extension);
String IncludeTrailingPathDelimiter(const String& S);
String ExcludeTrailingPathDelimiter(const String& S);
// An absolute path with '/' separators and without '.', '..' or doubled
// delimiters, relative names taken from the current directory.
String ExpandFileName(const String& FileName);
// DestName relative to the directory of BaseName ("../c/d.txt"); DestName itself
// when they have no common root.
String ExtractRelativePath(const String& BaseName, const String& DestName);

// The numbers of file input/output failures.
constexpr Integer ioFileNotFound = 2;
constexpr Integer ioPathNotFound = 3;
constexpr Integer ioAccessDenied = 5;
constexpr Integer ioReadPastEnd = 100;
constexpr Integer ioDiskWriteError = 101;
constexpr Integer ioFileNotAssigned = 102;
constexpr Integer ioFileNotOpen = 103;
constexpr Integer ioNotOpenForInput = 104;
constexpr Integer ioNotOpenForOutput = 105;
constexpr Integer ioInvalidNumericInput = 106;
// The last file input/output error of the calling thread (0: none). The file
// routines set it when they fail; IOResult answers it and clears it.
Integer IOResult();
void SetInOutRes(Integer Code);
// The io... code for an errno value of a failed open or create of FileName
// (ENOENT under a missing directory is "path not found").
Integer InOutCodeOfErrno(int Errno, const String& FileName);
// Sets the thread's code and raises EInOutError with it.
[[noreturn]] void RaiseInOutError(Integer Code, const String& Msg);

String GetCurrentDir();
bool SetCurrentDir(const String& Dir);
bool CreateDir(const String& Dir);
// Creates Dir and every missing parent; EInOutError "Unable to create directory"
// for an empty name.
bool ForceDirectories(const String& Dir);
bool RemoveDir(const String& Dir);
bool FileExists(const String& FileName);  // files only, not directories
bool DirectoryExists(const String& Directory);
bool DeleteFile(const String& FileName);
bool RenameFile(const String& OldName, const String& NewName);
// The directory for temporary files, with a trailing delimiter ($TMPDIR or /tmp/).
String GetTempDir();

// DOS-packed local time stamps as the platform's file routines use them.
Integer DateTimeToFileDate(TDateTime DateTime);
TDateTime FileDateToDateTime(Integer FileDate);
// The modification time as a DOS stamp, -1 when the file does not exist.
Integer FileAge(const String& FileName);
bool FileAge(const String& FileName, TDateTime& FileDateTime);
// fa* attributes: faDirectory, faReadOnly (no write permission), faHidden (a
// name starting with '.'), faArchive (other files), faSymLink. -1 when missing.
Integer FileGetAttr(const String& FileName);
// Only faReadOnly maps: it clears (or restores) the write permissions. 0 on
// success, else the error number.
Integer FileSetAttr(const String& FileName, Integer Attr);

struct TSearchRec {
  Integer Time = 0;  // DOS stamp
  Int64 Size = 0;
  Integer Attr = 0;
  String Name;
  Integer ExcludeAttr = 0;
  void* FindHandle = nullptr;  // owned by FindFirst/FindNext until FindClose
};
// Path is a directory part and a mask with * and ? (matched without regard to
// case, "*.*" matching every name). Entries with faHidden, faSysFile or
// faDirectory are found only when Attr asks for them; "." and ".." are never
// listed. 0 on success; 2 (file not found), 3 (path not found) or 18 (no more
// files) otherwise. Every FindFirst needs a FindClose.
Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F);
Integer FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);
