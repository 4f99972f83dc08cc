// The platform's Variants unit: the 16-byte tagged value that the script engine
// computes with, its conversions, comparison and arithmetic, and variant arrays.
//
// Layout (fixed; the script engine reads and writes it in place): the type word at
// offset 0, three reserved words, the 8-byte payload at offset 8. Numbers live in
// the payload and never allocate. Strings (varString and varOleStr, both our UTF-16
// text; the tag is kept as set) are a pointer to a shared TVarString with an atomic
// count: copies share, writers make it unique first. Interfaces are counted through
// _AddRef/_Release. Arrays are a PVarArray owned by the variant and copied deeply.
// By-reference variants (varByRef | type) point at data they do not own: the plain
// number of their type, a String for varString/varOleStr, a WordBool for
// varBoolean, an IInterface* for varUnknown/varDispatch, a Variant for varVariant
// and a PVarArray for array codes (see VarArrayRef). Type codes
// the platform does not define (the engine's 14 = script object and 21 = reference,
// and any other) are copied raw and never freed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

using TVarType = Word;
using WordBool = std::int16_t;
using HRESULT = std::int32_t;

// Type codes.
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varStrArg = 0x0048;
constexpr TVarType varString = 0x0100;
constexpr TVarType varAny = 0x0101;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;
// The engine's own tags (carried raw; see the file comment).
constexpr TVarType varScriptObject = 0x000E;
constexpr TVarType varReference = 0x0015;

// ---------------------------------------------------------------------------
// Errors. Texts are the platform's.
ZEL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)    // conversions
ZEL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)   // "Invalid variant operation"
ZEL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)    // "Variant overflow"
ZEL_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)  // "Invalid argument"
ZEL_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError)  // "Invalid variant type"
ZEL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)    // "Variant array bounds error"
ZEL_DECLARE_EXCEPTION(EVariantArrayLockedError, EVariantError)
ZEL_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError)
ZEL_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)
ZEL_DECLARE_EXCEPTION(EVariantInvalidNullOpError, EVariantInvalidOpError)

// ---------------------------------------------------------------------------
// Shared string payload. Value may be changed only while RefCount is 1.
struct TVarString {
  std::atomic<Integer> RefCount{1};
  String Value;
  explicit TVarString(String S) : Value(std::move(S)) {}
};

// Variant arrays. Bounds[0] is the first dimension; the first index varies fastest
// in Data (offset = sum of (index(d) - low(d)) * product of the earlier lengths).
// Elements are a typed block: 16-byte Variants for varVariant, TVarString* (nullptr
// for '') for the string types, IInterface* (counted) for varUnknown/varDispatch,
// 2-byte WordBool for varBoolean, and the plain number otherwise.
struct TVarArrayBound {
  Integer ElementCount;
  Integer LowBound;
};
struct TVarArray {
  Word DimCount;
  Word Flags;
  TVarType ElementType;  // the element's type code (varVariant, varInteger, ...)
  Integer ElementSize;
  Integer LockCount;
  Integer ElementTotal;  // product of the ElementCounts
  Pointer Data;
  TVarArrayBound Bounds[1];  // DimCount entries (allocated to fit)
};
using PVarArray = TVarArray*;

// ---------------------------------------------------------------------------
// The raw record. Plain data: copying it copies bytes and no counts; Variant adds
// the management.
struct TVarData {
  TVarType VType = varEmpty;
  Word Reserved1 = 0;
  Word Reserved2 = 0;
  Word Reserved3 = 0;
  union {
    Int64 VInt64 = 0;
    SmallInt VSmallInt;
    Integer VInteger;
    Single VSingle;
    Double VDouble;
    Currency VCurrency;
    TDateTime VDate;
    TVarString* VOleStr;
    TVarString* VString;
    IInterface* VDispatch;
    IInterface* VUnknown;
    HRESULT VError;
    WordBool VBoolean;
    ShortInt VShortInt;
    Byte VByte;
    Word VWord;
    LongWord VLongWord;
    PVarArray VArray;
    Pointer VPointer;  // by-reference data, engine object / reference words
  };
};
static_assert(sizeof(TVarData) == 16);
static_assert(offsetof(TVarData, VType) == 0);
static_assert(offsetof(TVarData, VInt64) == 8);
static_assert(offsetof(TVarData, VPointer) == 8);
static_assert(std::is_trivially_copyable_v<TVarData>);

class Variant;

namespace zel_variant_detail {
// True when the variant owns something that copy and clear must manage.
[[gnu::always_inline]] constexpr bool IsManaged(TVarType T) {
  if (T < varOleStr) return false;  // Empty, Null and the numbers: the hot case, one compare
  // The other plain codes: a bit each (OleStr, Dispatch and Unknown own theirs).
  if (T < 64) return ((std::uint64_t(1) << varOleStr | std::uint64_t(1) << varDispatch |
                       std::uint64_t(1) << varUnknown) >> T) & 1;
  // Strings, and arrays not by reference.
  return T == varString || (T & (varArray | varByRef)) == varArray;
}
}  // namespace zel_variant_detail

// Whether a code owns something (string, interface, array): readers that take raw
// 16-byte variants from outside data must refuse such codes.
[[gnu::always_inline]] constexpr bool VarTypeIsManaged(TVarType T) { return zel_variant_detail::IsManaged(T); }

// Out-of-line halves of the managed operations.
void VarClearManaged(TVarData& V) noexcept;
void VarCopyManaged(TVarData& Dest, const TVarData& Src);  // Dest raw/empty on entry

// ---------------------------------------------------------------------------
class Variant : public TVarData {
 public:
  Variant() noexcept = default;
  Variant(const Variant& Src) : TVarData(static_cast<const TVarData&>(Src)) {
    if (zel_variant_detail::IsManaged(VType)) {
      VType = varEmpty;
      VarCopyManaged(*this, Src);
    }
  }
  Variant(Variant&& Src) noexcept : TVarData(static_cast<const TVarData&>(Src)) {
    Src.VType = varEmpty;
    Src.VInt64 = 0;
  }
  ~Variant() {
    if (zel_variant_detail::IsManaged(VType)) VarClearManaged(*this);
  }
  Variant& operator=(const Variant& Src) {
    if (this != &Src) {
      if (!zel_variant_detail::IsManaged(VType) && !zel_variant_detail::IsManaged(Src.VType)) {
        static_cast<TVarData&>(*this) = Src;
      } else {
        Variant tmp(Src);
        Swap(tmp);
      }
    }
    return *this;
  }
  Variant& operator=(Variant&& Src) noexcept {
    if (this != &Src) {
      Clear();
      static_cast<TVarData&>(*this) = Src;
      Src.VType = varEmpty;
      Src.VInt64 = 0;
    }
    return *this;
  }
  void Swap(Variant& Other) noexcept { std::swap(static_cast<TVarData&>(*this), static_cast<TVarData&>(Other)); }

  // From C++ scalars: each type gives the matching code.
  Variant(bool V) noexcept { SetRaw(varBoolean); VBoolean = V ? -1 : 0; }
  Variant(signed char V) noexcept { SetRaw(varShortInt); VShortInt = V; }
  Variant(unsigned char V) noexcept { SetRaw(varByte); VByte = V; }
  Variant(short V) noexcept { SetRaw(varSmallint); VSmallInt = V; }
  Variant(unsigned short V) noexcept { SetRaw(varWord); VWord = V; }
  Variant(int V) noexcept { SetRaw(varInteger); VInteger = V; }
  Variant(unsigned V) noexcept { SetRaw(varLongWord); VLongWord = V; }
  Variant(long V) noexcept { SetRaw(varInt64); VInt64 = V; }
  Variant(long long V) noexcept { SetRaw(varInt64); VInt64 = V; }
  // Unsigned 64-bit values above the Int64 range become doubles (the code the
  // platform uses for UInt64 is the engine's reference tag here).
  Variant(unsigned long V) noexcept { SetUInt64(V); }
  Variant(unsigned long long V) noexcept { SetUInt64(V); }
  Variant(float V) noexcept { SetRaw(varSingle); VSingle = V; }
  Variant(double V) noexcept { SetRaw(varDouble); VDouble = V; }
  Variant(long double V) noexcept { SetRaw(varDouble); VDouble = double(V); }
  Variant(Currency V) noexcept { SetRaw(varCurrency); VCurrency = V; }
  // A Char is a one-character string, as the platform's assignment of a Char.
  Variant(char16_t V) : Variant(String(1, V)) {}
  Variant(const String& V) { SetRaw(varString); VString = new TVarString(V); }
  Variant(String&& V) { SetRaw(varString); VString = new TVarString(std::move(V)); }
  Variant(const char16_t* V) : Variant(V ? String(V) : String()) {}
  Variant(std::u16string_view V) : Variant(String(V)) {}
  // UTF-8 text, for code that is not hot.
  Variant(const char* V) : Variant(Utf8ToString(V ? V : "")) {}
  // An interface (varUnknown), counted; nullptr gives a varUnknown holding nil.
  Variant(IInterface* V) noexcept {
    SetRaw(varUnknown);
    VUnknown = V;
    if (V) V->_AddRef();
  }
  template <class I>
    requires(std::is_base_of_v<IInterface, I> && !std::is_same_v<I, IInterface>)
  Variant(I* V) noexcept : Variant(static_cast<IInterface*>(V)) {}
  // No silent pointer-to-bool conversion for other pointers.
  template <class T>
    requires(!std::is_base_of_v<IInterface, T>)
  Variant(T*) = delete;
  Variant(std::nullptr_t) = delete;
  Variant(char) = delete;  // ambiguous: a byte or a character? say which

  // Empties the variant (releases what it owns).
  void Clear() noexcept {
    if (zel_variant_detail::IsManaged(VType)) VarClearManaged(*this);
    VType = varEmpty;
    VInt64 = 0;
  }

  // In-place writers for the hot paths: release the old value, set code and payload.
  void SetInteger(Integer V) noexcept { Reset(varInteger); VInteger = V; }
  void SetInt64(Int64 V) noexcept { Reset(varInt64); VInt64 = V; }
  void SetDouble(Double V) noexcept { Reset(varDouble); VDouble = V; }
  void SetBoolean(bool V) noexcept { Reset(varBoolean); VBoolean = V ? -1 : 0; }
  void SetCurrency(Currency V) noexcept { Reset(varCurrency); VCurrency = V; }
  void SetDate(TDateTime V) noexcept { Reset(varDate); VDate = V; }
  void SetNull() noexcept { Reset(varNull); }
  void SetString(const String& V);
  void SetString(String&& V);
  // Raw code and payload, for the engine's own tags (14, 21) and by-reference
  // variants. Nothing is counted or owned.
  void SetRawPointer(TVarType Code, Pointer P) noexcept { Reset(Code); VPointer = P; }

  TVarType Type() const noexcept { return VType; }

  // Conversions out, by the platform's rules (see the Var* functions below).
  Integer AsInteger() const;
  Int64 AsInt64() const;
  Double AsDouble() const;
  Boolean AsBoolean() const;
  String AsString() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  explicit operator Integer() const { return AsInteger(); }
  explicit operator Int64() const { return AsInt64(); }
  explicit operator Double() const { return AsDouble(); }
  explicit operator bool() const { return AsBoolean(); }
  explicit operator String() const { return AsString(); }
  explicit operator Currency() const { return AsCurrency(); }

  Variant& operator+=(const Variant& R);
  Variant& operator-=(const Variant& R);
  Variant& operator*=(const Variant& R);
  Variant& operator/=(const Variant& R);

 private:
  void SetRaw(TVarType T) noexcept {
    VType = T;
    VInt64 = 0;
  }
  void Reset(TVarType T) noexcept {
    if (zel_variant_detail::IsManaged(VType)) VarClearManaged(*this);
    VType = T;
    VInt64 = 0;
  }
  void SetUInt64(UInt64 V) noexcept {
    if (V <= UInt64(INT64_MAX)) {
      SetRaw(varInt64);
      VInt64 = Int64(V);
    } else {
      SetRaw(varDouble);
      VDouble = double(V);
    }
  }
};
static_assert(sizeof(Variant) == 16);
static_assert(std::is_nothrow_move_constructible_v<Variant>);
static_assert(std::is_nothrow_move_assignable_v<Variant>);
using OleVariant = Variant;
using PVariant = Variant*;

// A varDate variant (TDateTime is a double, so a constructor cannot tell them apart).
inline Variant VarFromDateTime(TDateTime D) noexcept {
  Variant v;
  v.SetDate(D);
  return v;
}
inline Variant VarFromCurrency(Currency C) noexcept { return Variant(C); }
Variant Null();
Variant Unassigned();

// ---------------------------------------------------------------------------
// Type tests. All look through varByRef except VarType and VarIsByRef.
inline TVarType VarType(const Variant& V) noexcept { return V.VType; }
inline bool VarIsByRef(const Variant& V) noexcept { return (V.VType & varByRef) != 0; }
// The code of the value itself: by-reference variants give the referenced type,
// varByRef|varVariant the type of the referenced variant.
TVarType VarTypeDeref(const Variant& V) noexcept;
bool VarIsEmpty(const Variant& V) noexcept;
bool VarIsNull(const Variant& V) noexcept;
bool VarIsClear(const Variant& V) noexcept;  // Empty, or an interface holding nil
bool VarIsNumeric(const Variant& V) noexcept;  // ordinal or float
bool VarIsOrdinal(const Variant& V) noexcept;  // the integer types and Boolean
bool VarIsFloat(const Variant& V) noexcept;    // Single, Double, Currency
bool VarIsStr(const Variant& V) noexcept;      // varString, varOleStr
bool VarIsArray(const Variant& V) noexcept;
bool VarIsType(const Variant& V, TVarType T) noexcept;
bool VarIsType(const Variant& V, std::initializer_list<TVarType> Types) noexcept;
// Text name of a code as in the conversion messages: "Integer", "String",
// "Array Variant", "$000E" for codes the platform does not define.
String VarTypeAsText(TVarType T);

// A copy of the value that a by-reference variant points at (varByRef|varVariant
// yields a copy of that variant); other variants are copied as they are.
Variant VarDeref(const Variant& V);

// ---------------------------------------------------------------------------
// Copy, clear, cast.
void VarCopy(Variant& Dest, const Variant& Src);
// Raises EVariantArrayLockedError for a locked array (the destructor and
// assignment cannot raise: they leave a locked array alive for its locker).
void VarClear(Variant& V);
// Dest := Source converted to code T (a base code, varString/varOleStr, or
// varVariant for a plain copy). Raises EVariantTypeCastError when impossible,
// EVariantOverflowError when out of range.
void VarCast(Variant& Dest, const Variant& Source, TVarType T);
Variant VarAsType(const Variant& V, TVarType T);

// Conversions by the platform's rules: Empty gives 0 / '' / False; Null raises
// EVariantTypeCastError "Could not convert variant of type (Null) into type (...)"
// (except VarToStr, which gives NullAsStringValue); strings convert through
// TryStrToInt64/StrToFloat with DecimalSeparator and "True"/"False" (any case);
// floats round half to even into integers; Booleans are -1/0 as numbers and
// "True"/"False" as text; dates convert to text through DateTimeToStr.
Integer VarToInt(const Variant& V);
Int64 VarToInt64(const Variant& V);
Double VarToDouble(const Variant& V);
Boolean VarToBool(const Variant& V);
Currency VarToCurr(const Variant& V);
TDateTime VarToDateTime(const Variant& V);
String VarToStr(const Variant& V);
String VarToStrDef(const Variant& V, const String& Default);  // Default for Null

// Mutable access to a string variant's text for appending in place: makes the
// string unique first (a by-reference string variant is followed). Non-string
// variants are converted to a varString first.
String& VarStrMutable(Variant& V);
void VarStrMakeUnique(Variant& V);
// Dest := Dest + S as text, in place when Dest holds a string.
void VarStrAppend(Variant& Dest, std::u16string_view S);

// ---------------------------------------------------------------------------
// Null handling, as the platform's globals and their defaults.
enum TNullCompareRule { ncrError, ncrStrict, ncrLoose };
// Null = Null / Null <> x: loose (Null equals only Null); strict: every = with
// Null is False and every <> True; error: raise.
extern TNullCompareRule NullEqualityRule;
// <, >, <=, >= with Null: loose (Null is below every other value, equal to Null);
// strict: False; error: raise.
extern TNullCompareRule NullMagnitudeRule;
// True: converting Null to a number, Boolean or date raises (the default).
extern bool NullStrictConvert;
// The text VarToStr gives for Null.
extern String NullAsStringValue;

// ---------------------------------------------------------------------------
// Comparison.
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// Numbers compare as numbers (a numeric string against a number converts the
// string), strings as strings (case-sensitive, by UTF-16 unit), Booleans as -1/0,
// Empty as 0 or ''. vrNotEqual when the values are not ordered (Null against a
// value, NaN, interfaces that differ).
TVariantRelationship VarCompareValue(const Variant& L, const Variant& R);
// L = R by the operator rules; VarSameValue: equal types of Empty/Null, else =.
bool VarSameValue(const Variant& L, const Variant& R);

enum TVarCompareOp : Byte { vcoEq, vcoNe, vcoLt, vcoLe, vcoGt, vcoGe };
bool VarCompareSlow(const Variant& L, const Variant& R, TVarCompareOp Op);
// The comparison operators: Null follows NullEqualityRule / NullMagnitudeRule.
namespace zel_variant_detail {
template <class T>
inline bool CompareAs(T A, T B, TVarCompareOp Op) {
  switch (Op) {
    case vcoEq: return A == B;
    case vcoNe: return A != B;
    case vcoLt: return A < B;
    case vcoLe: return A <= B;
    case vcoGt: return A > B;
    case vcoGe: return A >= B;
  }
  return false;
}
}  // namespace zel_variant_detail
inline bool VarCompare(const Variant& L, const Variant& R, TVarCompareOp Op) {
  if (L.VType == R.VType) {
    if (L.VType == varInteger) return zel_variant_detail::CompareAs(L.VInteger, R.VInteger, Op);
    if (L.VType == varDouble) return zel_variant_detail::CompareAs(L.VDouble, R.VDouble, Op);
  }
  return VarCompareSlow(L, R, Op);
}
inline bool operator==(const Variant& L, const Variant& R) { return VarCompare(L, R, vcoEq); }
inline bool operator!=(const Variant& L, const Variant& R) { return VarCompare(L, R, vcoNe); }
inline bool operator<(const Variant& L, const Variant& R) { return VarCompare(L, R, vcoLt); }
inline bool operator<=(const Variant& L, const Variant& R) { return VarCompare(L, R, vcoLe); }
inline bool operator>(const Variant& L, const Variant& R) { return VarCompare(L, R, vcoGt); }
inline bool operator>=(const Variant& L, const Variant& R) { return VarCompare(L, R, vcoGe); }

// ---------------------------------------------------------------------------
// Arithmetic and logic. Each writes into Dest, which may be L or R itself.
// Result types: the integer types compute in 64 bits and give Integer when the
// result fits and neither side is Int64, else Int64, and Double when Int64
// overflows; a float side gives Double (Single op Single gives Single); Currency
// with an integer or Currency gives Currency; a date plus or minus a number gives
// a date, date minus date a Double; string + string concatenates, a string with a
// number is converted to a number first; / always gives a float; Null gives Null;
// Empty acts as 0 (and Empty op Empty gives Empty). Errors: EVariantTypeCastError
// for values that do not convert, EVariantInvalidOpError for unsupported pairs,
// EDivByZero for div/mod by zero, EZeroDivide / EInvalidOp for x/0 and 0/0.
enum TVarOp : Byte {
  opAdd, opSubtract, opMultiply, opDivide, opIntDivide, opModulus,
  opShiftLeft, opShiftRight, opAnd, opOr, opXor
};
void VarOpSlow(Variant& Dest, const Variant& L, const Variant& R, TVarOp Op);
void VarOp(Variant& Dest, const Variant& L, const Variant& R, TVarOp Op);

namespace zel_variant_detail {
// The inline fast path of + - *: two Integers that do not overflow, or two Doubles.
template <TVarOp Op>
inline void VarArith(Variant& Dest, const Variant& L, const Variant& R) {
  static_assert(Op == opAdd || Op == opSubtract || Op == opMultiply);
  if (L.VType == R.VType) {
    if (L.VType == varInteger) {
      Integer r;
      bool over = Op == opAdd        ? __builtin_add_overflow(L.VInteger, R.VInteger, &r)
                  : Op == opSubtract ? __builtin_sub_overflow(L.VInteger, R.VInteger, &r)
                                     : __builtin_mul_overflow(L.VInteger, R.VInteger, &r);
      if (!over) return Dest.SetInteger(r);
    } else if (L.VType == varDouble) {
      Double a = L.VDouble, b = R.VDouble;
      return Dest.SetDouble(Op == opAdd ? a + b : Op == opSubtract ? a - b : a * b);
    }
  }
  VarOpSlow(Dest, L, R, Op);
}
}  // namespace zel_variant_detail
inline void VarAdd(Variant& Dest, const Variant& L, const Variant& R) {
  zel_variant_detail::VarArith<opAdd>(Dest, L, R);
}
inline void VarSub(Variant& Dest, const Variant& L, const Variant& R) {
  zel_variant_detail::VarArith<opSubtract>(Dest, L, R);
}
inline void VarMul(Variant& Dest, const Variant& L, const Variant& R) {
  zel_variant_detail::VarArith<opMultiply>(Dest, L, R);
}
inline void VarDiv(Variant& Dest, const Variant& L, const Variant& R) { VarOpSlow(Dest, L, R, opDivide); }
inline void VarIntDiv(Variant& Dest, const Variant& L, const Variant& R) { VarOpSlow(Dest, L, R, opIntDivide); }
inline void VarMod(Variant& Dest, const Variant& L, const Variant& R) { VarOpSlow(Dest, L, R, opModulus); }
inline void VarShl(Variant& Dest, const Variant& L, const Variant& R) { VarOpSlow(Dest, L, R, opShiftLeft); }
inline void VarShr(Variant& Dest, const Variant& L, const Variant& R) { VarOpSlow(Dest, L, R, opShiftRight); }
inline void VarAnd(Variant& Dest, const Variant& L, const Variant& R) { VarOpSlow(Dest, L, R, opAnd); }
inline void VarOr(Variant& Dest, const Variant& L, const Variant& R) { VarOpSlow(Dest, L, R, opOr); }
inline void VarXor(Variant& Dest, const Variant& L, const Variant& R) { VarOpSlow(Dest, L, R, opXor); }
// Unary: logical not of a Boolean, bitwise not of an integer; negation.
void VarNot(Variant& Dest, const Variant& V);
void VarNeg(Variant& Dest, const Variant& V);

Variant operator+(const Variant& L, const Variant& R);
Variant operator-(const Variant& L, const Variant& R);
Variant operator*(const Variant& L, const Variant& R);
Variant operator/(const Variant& L, const Variant& R);
Variant operator%(const Variant& L, const Variant& R);  // mod
Variant operator-(const Variant& V);
Variant operator!(const Variant& V);  // not

// ---------------------------------------------------------------------------
// Variant arrays.
// Bounds: low/high pairs, one pair per dimension (VarArrayCreate({0, 9, 1, 3},
// varInteger) is a 10 x 3 array). Elements start as zero / '' / Empty.
Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType ElementType);
Variant VarArrayCreate(const Integer* Bounds, Integer BoundCount, TVarType ElementType);
// A one-dimensional 0-based array of varVariant holding copies of Values.
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(const Variant* Values, Integer Count);
// A by-reference variant (varByRef|varArray|type) that refers to A's array.
Variant VarArrayRef(Variant& A);
// The array descriptor of A (through by-reference), or EVariantNotAnArrayError.
PVarArray VarArrayDescriptor(const Variant& A);
Integer VarArrayDimCount(const Variant& A);  // 0 when A is not an array
Integer VarArrayLowBound(const Variant& A, Integer Dim);   // Dim counts from 1
Integer VarArrayHighBound(const Variant& A, Integer Dim);
TVarType VarArrayElementType(const Variant& A);
// Locks the array (resizing a locked array raises) and gives its data block.
Pointer VarArrayLock(Variant& A);
void VarArrayUnlock(Variant& A);
// Changes the high bound of the last dimension, keeping the elements that remain.
void VarArrayRedim(Variant& A, Integer HighBound);
// Element access; Indices has one entry per dimension, in the array's bounds.
// Out of range: EVariantBadIndexError; wrong index count: EVariantBadIndexError.
Variant VarArrayGet(const Variant& A, std::initializer_list<Integer> Indices);
Variant VarArrayGet(const Variant& A, const Integer* Indices, Integer Count);
void VarArrayPut(Variant& A, const Variant& Value, std::initializer_list<Integer> Indices);
void VarArrayPut(Variant& A, const Variant& Value, const Integer* Indices, Integer Count);
// The address of an element (the typed slot); for arrays of varVariant the element
// itself, which the engine reads and writes in place.
Pointer VarArrayElementPtr(Variant& A, const Integer* Indices, Integer Count);
Variant* VarArrayVariantRef(Variant& A, std::initializer_list<Integer> Indices);
Variant* VarArrayVariantRef(Variant& A, const Integer* Indices, Integer Count);
