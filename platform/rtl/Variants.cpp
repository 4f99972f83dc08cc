/*
 * Implements a dynamically typed value: its storage, conversions, comparison, arithmetic and
 * arrays. Operands typically pass through ValueOf, which looks behind by-reference variants, and
 * then NumOf, which turns them into a TNum whose Kind decides the arithmetic and the result type.
 * VarCopyManaged shares strings and interfaces by reference count but duplicates arrays, so a
 * writer must go through VarStrMakeUnique or VarStrMutable before changing text. VarCast, VarNot
 * and VarNeg build the result in a local and move it into Dest last, so Dest may be the operand.
 * The Null globals are read at each use, so a change takes effect at once.
 */
#include "platform/rtl/Variants.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/rtl/SysUtils.h"

ZEL_IMPLEMENT_CLASS(EVariantTypeCastError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantInvalidOpError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantOverflowError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantInvalidArgError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantBadVarTypeError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantBadIndexError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantArrayLockedError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantNotAnArrayError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantArrayCreateError, u"Variants")
ZEL_IMPLEMENT_CLASS(EVariantInvalidNullOpError, u"Variants")

TNullCompareRule NullEqualityRule = ncrLoose;
// Read by VarCompareSlow for the ordering operators, while NullEqualityRule covers equal and not
// equal.
TNullCompareRule NullMagnitudeRule = ncrLoose;
// When true, NumOf, ToBoolValue and ToText raise a cast error for Null, except where ToText is
// asked for NullAsStringValue. When false, Null converts to 0, False or an empty string.
bool NullStrictConvert = true;
// What VarToStr returns for Null, whatever NullStrictConvert says. AsString does not use it.
String NullAsStringValue;

namespace {

// ---------------------------------------------------------------------------
// Errors

[[noreturn]] void RaiseCast(TVarType From, TVarType To) {
  throw EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(From) + u") into type (" +
                              VarTypeAsText(To) + u")");
}
[[noreturn]] void RaiseConvertOverflow(TVarType From, TVarType To) {
  throw EVariantOverflowError(u"Overflow while converting variant of type (" + VarTypeAsText(From) +
                              u") into type (" + VarTypeAsText(To) + u")");
}
[[noreturn]] void RaiseInvalidOp() { throw EVariantInvalidOpError(u"Invalid variant operation"); }
[[noreturn]] void RaiseOverflow() { throw EVariantOverflowError(u"Variant overflow"); }
[[noreturn]] void RaiseBounds() { throw EVariantBadIndexError(u"Variant array bounds error"); }
[[noreturn]] void RaiseInvalidArg() { throw EVariantInvalidArgError(u"Invalid argument"); }
[[noreturn]] void RaiseLocked() { throw EVariantArrayLockedError(u"Variant or safe array is locked"); }
[[noreturn]] void RaiseArrayCreate() { throw EVariantArrayCreateError(u"Error creating variant or safe array"); }
[[noreturn]] void RaiseNullOp() { throw EVariantInvalidNullOpError(u"Invalid NULL variant operation"); }
[[noreturn]] void RaiseDivByZero() { throw EDivByZero(u"Division by zero"); }

// ---------------------------------------------------------------------------
// Strings

const String& EmptyString() {
  // A function-local static, so StrOf can return a reference that stays valid instead of one to a
  // temporary.
  static const String empty;
  return empty;
}
// A nil VString stands for an empty string, so readers come through here rather than dereference
// the pointer.
inline const String& StrOf(const TVarString* S) { return S ? S->Value : EmptyString(); }
inline void StrAddRef(TVarString* S) {
  if (S) S->RefCount.fetch_add(1, std::memory_order_relaxed);
}
inline void StrRelease(TVarString* S) {
  // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
  // acquire-release order makes the other holders' earlier writes visible before the delete.
  if (S && S->RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete S;
}
inline void IntfAddRef(IInterface* I) {
  if (I) I->_AddRef();
}
inline void IntfRelease(IInterface* I) {
  if (I) I->_Release();
}

bool IsStrCode(TVarType T) { return T == varString || T == varOleStr; }

// The codes the platform defines (as base types; flags not included).
bool IsKnownCode(TVarType T) {
  // The flags are masked off first, so an array of Integer counts as known because Integer does.
  T &= varTypeMask;
  return T <= varUnknown || (T >= varShortInt && T <= varInt64) || T == varStrArg || T == varString ||
         T == varAny;
}

// ---------------------------------------------------------------------------
// Arrays

Integer ElementSizeOf(TVarType T) {
  // Bytes one element takes in the data block; 0 marks a type that cannot be an element and makes
  // AllocArray raise. Strings and interfaces are held as 8-byte pointers.
  switch (T) {
    case varShortInt: case varByte: return 1;
    case varSmallint: case varWord: case varBoolean: return 2;
    case varInteger: case varLongWord: case varSingle: case varError: return 4;
    case varDouble: case varCurrency: case varDate: case varInt64: return 8;
    case varOleStr: case varString: case varDispatch: case varUnknown: return 8;
    case varVariant: return 16;
    default: return 0;
  }
}

// Returns an unlocked, zero-filled array that the caller owns and releases with FreeArray. Header
// and bounds share one allocation sized for DimCount; the elements live in a block of their own,
// so VarArrayRedim can replace them without moving the header.
PVarArray AllocArray(Integer DimCount, const TVarArrayBound* Bounds, TVarType ElementType) {
  Integer size = ElementSizeOf(ElementType);
  if (size == 0 || DimCount < 1 || DimCount > 64) RaiseArrayCreate();
  Int64 total = 1;
  for (Integer d = 0; d < DimCount; ++d) {
    if (Bounds[d].ElementCount < 0) RaiseArrayCreate();
    total *= Bounds[d].ElementCount;
    // Checked after each multiplication, so the running product cannot overflow 64 bits: both
    // factors are below 2^31. The limits are 2^31 - 1 elements, which keeps ElementTotal within
    // Integer, and 2^34 bytes.
    if (total > (Int64(1) << 31) - 1 || total * size > (Int64(1) << 34)) RaiseArrayCreate();
  }
  std::size_t bytes = offsetof(TVarArray, Bounds) + sizeof(TVarArrayBound) * std::size_t(DimCount);
  auto* a = static_cast<PVarArray>(::operator new(bytes));
  a->DimCount = Word(DimCount);
  a->Flags = 0;
  a->ElementType = ElementType;
  a->ElementSize = size;
  a->LockCount = 0;
  a->ElementTotal = Integer(total);
  std::memcpy(a->Bounds, Bounds, sizeof(TVarArrayBound) * std::size_t(DimCount));
  // Zero bytes are a valid empty element of every type (Empty, nil string, 0).
  a->Data = total ? std::calloc(std::size_t(total), std::size_t(size)) : nullptr;
  // An array without elements keeps Data null, so null is a failure only when total is nonzero.
  // The header has no other owner yet and must be freed before raising.
  if (total && !a->Data) {
    ::operator delete(a);
    throw EOutOfMemory(u"Out of memory");
  }
  return a;
}

// Releases elements [From, To) of a typed block.
void ReleaseElements(TVarType T, Pointer Data, Integer From, Integer To) {
  // Drops what the elements own but does not free the block. FreeArray passes the whole range,
  // VarArrayRedim the tail being cut off.
  switch (T) {
    case varVariant: {
      auto* v = static_cast<Variant*>(Data);
      for (Integer i = From; i < To; ++i) v[i].Clear();
      break;
    }
    case varString: case varOleStr: {
      auto* s = static_cast<TVarString**>(Data);
      for (Integer i = From; i < To; ++i) StrRelease(std::exchange(s[i], nullptr));
      break;
    }
    case varUnknown: case varDispatch: {
      auto* p = static_cast<IInterface**>(Data);
      for (Integer i = From; i < To; ++i) IntfRelease(std::exchange(p[i], nullptr));
      break;
    }
    default: break;
  }
}

// Does not look at LockCount, so a caller must check it first, as VarClearManaged does. The
// elements go before the blocks because releasing them reads ElementType and Data.
void FreeArray(PVarArray A) noexcept {
  if (!A) return;
  ReleaseElements(A->ElementType, A->Data, 0, A->ElementTotal);
  std::free(A->Data);
  ::operator delete(A);
}

// Elements that own something are copied one by one, so the copy can be changed or freed on its
// own. It starts with LockCount 0 even when Src is locked.
PVarArray CopyArray(const TVarArray* Src) {
  PVarArray a = AllocArray(Src->DimCount, Src->Bounds, Src->ElementType);
  Integer n = Src->ElementTotal;
  switch (Src->ElementType) {
    case varVariant: {
      auto* d = static_cast<Variant*>(a->Data);
      auto* s = static_cast<const Variant*>(Src->Data);
      try {
        for (Integer i = 0; i < n; ++i) d[i] = s[i];
      } catch (...) {
        // Elements not yet reached are still zero bytes, so FreeArray can release the half-filled
        // array.
        FreeArray(a);
        throw;
      }
      break;
    }
    case varString: case varOleStr: {
      auto* d = static_cast<TVarString**>(a->Data);
      auto* s = static_cast<TVarString* const*>(Src->Data);
      // The text is not duplicated: the new slot takes one more reference to the same TVarString,
      // and VarStrMakeUnique separates them when one side is written.
      for (Integer i = 0; i < n; ++i) StrAddRef(d[i] = s[i]);
      break;
    }
    case varUnknown: case varDispatch: {
      auto* d = static_cast<IInterface**>(a->Data);
      auto* s = static_cast<IInterface* const*>(Src->Data);
      for (Integer i = 0; i < n; ++i) IntfAddRef(d[i] = s[i]);
      break;
    }
    default:
      if (n) std::memcpy(a->Data, Src->Data, std::size_t(n) * std::size_t(a->ElementSize));
  }
  return a;
}

// ---------------------------------------------------------------------------
// Looking through by-reference variants. The result is V itself (also for a
// by-reference array: ArrayOf follows it), the referenced variant
// (varByRef|varVariant), or Tmp holding a copy of the referenced value (numbers
// never allocate; a referenced String is copied).
const Variant& ValueOf(const Variant& V, Variant& Tmp) {
  // The result may refer to V, to a variant behind it or to Tmp, so all of them must outlive its
  // use.
  if (!(V.VType & varByRef)) return V;
  TVarType base = V.VType & ~varByRef;
  const void* p = V.VPointer;
  if (!p) RaiseInvalidOp();
  // Must come before the switch: base still carries varArray here and would match no case, which
  // raises.
  if (base & varArray) return V;
  Tmp.Clear();
  switch (base) {
    // Follows chains: a reference to a Variant that itself refers to an Integer ends with that
    // integer copied into Tmp.
    case varVariant: return ValueOf(*static_cast<const Variant*>(p), Tmp);
    case varSmallint: Tmp = Variant(*static_cast<const SmallInt*>(p)); break;
    case varInteger: Tmp.SetInteger(*static_cast<const Integer*>(p)); break;
    case varSingle: Tmp = Variant(*static_cast<const Single*>(p)); break;
    case varDouble: Tmp.SetDouble(*static_cast<const Double*>(p)); break;
    case varCurrency: Tmp.SetCurrency(*static_cast<const Currency*>(p)); break;
    case varDate: Tmp.SetDate(*static_cast<const TDateTime*>(p)); break;
    case varOleStr: case varString:
      Tmp = Variant(*static_cast<const String*>(p));
      // Puts back the referenced type's own code, so a by-reference OleStr is still named OleStr
      // in errors.
      Tmp.VType = base;
      break;
    case varDispatch: case varUnknown:
      Tmp = Variant(*static_cast<IInterface* const*>(p));
      Tmp.VType = base;
      break;
    case varError: Tmp.SetRawPointer(varError, nullptr); Tmp.VError = *static_cast<const HRESULT*>(p); break;
    case varBoolean: Tmp.SetBoolean(*static_cast<const WordBool*>(p) != 0); break;
    case varShortInt: Tmp = Variant(*static_cast<const ShortInt*>(p)); break;
    case varByte: Tmp = Variant(*static_cast<const Byte*>(p)); break;
    case varWord: Tmp = Variant(*static_cast<const Word*>(p)); break;
    case varLongWord: Tmp = Variant(*static_cast<const LongWord*>(p)); break;
    case varInt64: Tmp.SetInt64(*static_cast<const Int64*>(p)); break;
    default: RaiseInvalidOp();
  }
  return Tmp;
}

PVarArray ArrayOf(const Variant& V) {
  if (!(V.VType & varArray)) return nullptr;
  if (V.VType & varByRef) {
    // A by-reference array holds the address of the owner's VArray field, as VarArrayRef sets it
    // up, so one more load finds the owner's current array.
    auto* pp = static_cast<PVarArray*>(V.VPointer);
    return pp ? *pp : nullptr;
  }
  return V.VArray;
}

// ---------------------------------------------------------------------------
// Numbers

// The numeric classes the arithmetic distinguishes.
enum TNumKind : Byte { nkInt, nkInt64, nkSingle, nkDouble, nkCurrency, nkDate };
// The order of TNumKind matters to users of this struct: they test Kind <= nkInt64 to mean an
// integer, so nkInt and nkInt64 must stay first.
struct TNum {
  TNumKind Kind;
  Int64 I = 0;      // nkInt, nkInt64
  double D = 0;     // nkSingle, nkDouble, nkDate
  Currency C{};     // nkCurrency
  double AsDouble() const {
    switch (Kind) {
      case nkInt: case nkInt64: return double(I);
      case nkCurrency: return C.ToDouble();
      default: return D;
    }
  }
};

// Folds A to Z and nothing else, so the result does not depend on the locale. B must be
// null-terminated.
bool SameTextAscii(std::u16string_view A, const char16_t* B) {
  std::size_t n = std::char_traits<char16_t>::length(B);
  if (A.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    Char a = A[i], b = B[i];
    if (a >= u'A' && a <= u'Z') a = Char(a + 32);
    if (b >= u'A' && b <= u'Z') b = Char(b + 32);
    if (a != b) return false;
  }
  return true;
}

// "True"/"False" in any case (surrounding blanks allowed).
bool TryStrToBoolean(const String& S, bool& Out) {
  std::u16string_view v(S);
  while (!v.empty() && v.front() <= u' ') v.remove_prefix(1);
  while (!v.empty() && v.back() <= u' ') v.remove_suffix(1);
  // The comma assigns Out and then yields true, so Out stays untouched when neither word matches.
  if (SameTextAscii(v, u"true")) return Out = true, true;
  if (SameTextAscii(v, u"false")) return Out = false, true;
  return false;
}

// A numeric string as a number: an integer when it reads as one, else a float
// (DecimalSeparator); "True"/"False" give -1/0.
bool TryStrToNum(const String& S, TNum& Out) {
  Int64 i;
  // Integers are tried first so that large whole numbers keep all their digits instead of passing
  // through a double. "12" gives nkInt, "3000000000" nkInt64, "1.5" nkDouble when DecimalSeparator
  // is a point.
  if (TryStrToInt64(S, i)) {
    Out.Kind = (i >= INT32_MIN && i <= INT32_MAX) ? nkInt : nkInt64;
    Out.I = i;
    return true;
  }
  double d;
  if (TryStrToFloat(S, d)) {
    Out.Kind = nkDouble;
    Out.D = d;
    return true;
  }
  bool b;
  if (TryStrToBoolean(S, b)) {
    Out.Kind = nkInt;
    Out.I = b ? -1 : 0;
    return true;
  }
  return false;
}

// The value of a non-by-reference variant as a number; Target names the type for
// the error message. Empty is 0; Null raises under NullStrictConvert.
TNum NumOf(const Variant& V, TVarType Target) {
  // Starts as integer 0, which is already the answer for Empty and, with NullStrictConvert off,
  // for Null.
  TNum n{nkInt};
  switch (V.VType) {
    case varEmpty: break;
    case varNull:
      if (NullStrictConvert) RaiseCast(varNull, Target);
      break;
    case varSmallint: n.I = V.VSmallInt; break;
    case varInteger: n.I = V.VInteger; break;
    case varShortInt: n.I = V.VShortInt; break;
    case varByte: n.I = V.VByte; break;
    case varWord: n.I = V.VWord; break;
    case varLongWord: n.I = V.VLongWord; break;
    // True counts as -1 whatever nonzero value is stored, so True + 1 gives 0.
    case varBoolean: n.I = V.VBoolean ? -1 : 0; break;
    case varInt64: n.Kind = nkInt64; n.I = V.VInt64; break;
    case varSingle: n.Kind = nkSingle; n.D = V.VSingle; break;
    case varDouble: n.Kind = nkDouble; n.D = V.VDouble; break;
    case varDate: n.Kind = nkDate; n.D = V.VDate; break;
    case varCurrency: n.Kind = nkCurrency; n.C = V.VCurrency; break;
    case varOleStr: case varString:
      if (!TryStrToNum(StrOf(V.VString), n)) RaiseCast(V.VType, Target);
      break;
    // Arrays, interfaces and error codes have no numeric value. By-reference variants would land
    // here too, which is why callers pass what ValueOf returned.
    default: RaiseCast(V.VType, Target);
  }
  return n;
}

// Float to integer, rounding half to even; out of range raises.
Int64 RoundToInt64(double D, TVarType From, TVarType To) {
  // Follows the current rounding mode; with the default one 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(D);
  // Written as a negated range test so that NaN, which fails both comparisons, also raises. The
  // upper bound is exclusive because 2^63 is a valid double but does not fit Int64.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseConvertOverflow(From, To);
  return Int64(r);
}

Int64 NumToInt64(const TNum& N, TVarType From, TVarType To) {
  switch (N.Kind) {
    case nkInt: case nkInt64: return N.I;
    case nkCurrency: return N.C.Round();
    default: return RoundToInt64(N.D, From, To);
  }
}

Int64 ToInt64Checked(const Variant& V, TVarType To) {
  Variant tmp;
  const Variant& v = ValueOf(V, tmp);
  // Uses v.VType and not V.VType, so an error names the referenced type instead of the reference.
  return NumToInt64(NumOf(v, To), v.VType, To);
}

double ToDoubleValue(const Variant& V, TVarType To) {
  Variant tmp;
  const Variant& v = ValueOf(V, tmp);
  return NumOf(v, To).AsDouble();
}

String SingleToStr(Single S) {
  // Seven significant digits, so 0.1f reads "0.1" and not the double's expansion.
  return FloatToStrF(Extended(S), ffGeneral, 7, 0);
}

String DateToText(TDateTime D) { return DateTimeToStr(D); }

// NullGivesText separates VarToStr, which turns Null into NullAsStringValue, from AsString and
// VarCast, where Null raises or gives an empty string depending on NullStrictConvert.
String ToText(const Variant& V, TVarType To, bool NullGivesText) {
  Variant tmp;
  const Variant& v = ValueOf(V, tmp);
  switch (v.VType) {
    case varEmpty: return String();
    case varNull:
      if (NullGivesText) return NullAsStringValue;
      if (NullStrictConvert) RaiseCast(varNull, To);
      return String();
    case varSmallint: return IntToStr(Integer(v.VSmallInt));
    case varInteger: return IntToStr(v.VInteger);
    case varShortInt: return IntToStr(Integer(v.VShortInt));
    case varByte: return IntToStr(Integer(v.VByte));
    case varWord: return IntToStr(Integer(v.VWord));
    // Widened to Int64 because values above 2147483647 would turn negative as Integer.
    case varLongWord: return IntToStr(Int64(v.VLongWord));
    case varInt64: return IntToStr(v.VInt64);
    case varSingle: return SingleToStr(v.VSingle);
    case varDouble: return FloatToStr(Extended(v.VDouble));
    case varCurrency: return v.VCurrency.ToString(DecimalSeparator);
    case varDate: return DateToText(v.VDate);
    case varBoolean: return v.VBoolean ? u"True" : u"False";
    case varOleStr: case varString: return StrOf(v.VString);
    default: RaiseCast(v.VType, To);
  }
}

bool ToBoolValue(const Variant& V) {
  Variant tmp;
  const Variant& v = ValueOf(V, tmp);
  switch (v.VType) {
    case varEmpty: return false;
    case varNull:
      if (NullStrictConvert) RaiseCast(varNull, varBoolean);
      return false;
    case varBoolean: return v.VBoolean != 0;
    case varOleStr: case varString: {
      const String& s = StrOf(v.VString);
      bool b;
      // The words are tried first, then numbers: "True" gives true, "0" false, "7" true, and text
      // that is neither raises.
      if (TryStrToBoolean(s, b)) return b;
      TNum n{nkInt};
      if (!TryStrToNum(s, n)) RaiseCast(v.VType, varBoolean);
      return n.Kind <= nkInt64 ? n.I != 0 : n.AsDouble() != 0;
    }
    default: {
      TNum n = NumOf(v, varBoolean);
      switch (n.Kind) {
        case nkInt: case nkInt64: return n.I != 0;
        case nkCurrency: return n.C.FValue != 0;
        default: return n.D != 0;
      }
    }
  }
}

Currency ToCurrValue(const Variant& V) {
  Variant tmp;
  const Variant& v = ValueOf(V, tmp);
  if (IsStrCode(v.VType)) {
    Currency c{};
    // Text is parsed straight into Currency first, so its decimals are not rounded through a
    // double. If that fails, NumOf gets a second try with the forms TryStrToNum accepts, "True"
    // and "False" included.
    if (Currency::TryParse(StrOf(v.VString), c, DecimalSeparator)) return c;
  }
  TNum n = NumOf(v, varCurrency);
  // Range errors from Currency are turned into the conversion error that names both types. NumOf
  // runs outside the try because its own error already does.
  try {
    switch (n.Kind) {
      case nkInt: case nkInt64: return Currency::FromInt64(n.I);
      case nkCurrency: return n.C;
      default: return Currency::FromDouble(n.D);
    }
  } catch (const EMathError&) {
    RaiseConvertOverflow(v.VType, varCurrency);
  }
}

TDateTime ToDateValue(const Variant& V) {
  Variant tmp;
  const Variant& v = ValueOf(V, tmp);
  if (IsStrCode(v.VType)) {
    const String& s = StrOf(v.VString);
    TNum n{nkInt};
    // Numeric text is read as a day count, so "2" gives the TDateTime 2.0; text that is no number
    // is then parsed as a date.
    if (TryStrToNum(s, n)) return n.AsDouble();
    TDateTime d;
    if (TryStrToDateTime(s, d)) return d;
    RaiseCast(v.VType, varDate);
  }
  return NumOf(v, varDate).AsDouble();
}

// Stores an integer result: Integer when it fits and Wide is false, else Int64.
void SetIntResult(Variant& Dest, Int64 V, bool Wide) {
  // Wide keeps the result of Int64 operands at Int64 even when it is small. Without it 5 is stored
  // as Integer and 3000000000 as Int64.
  if (!Wide && V >= INT32_MIN && V <= INT32_MAX) Dest.SetInteger(Integer(V));
  else Dest.SetInt64(V);
}

// Integer and Double, the engine's common number codes, read without the general
// machinery.
inline bool QuickNumber(const Variant& V, double& D) {
  // Compares the exact codes, so by-reference variants and the other number types return false and
  // take the general path.
  if (V.VType == varInteger) D = V.VInteger;
  else if (V.VType == varDouble) D = V.VDouble;
  else return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Management

void VarClearManaged(TVarData& V) noexcept {
  TVarType t = V.VType;
  // Tested first because a by-reference array also carries varArray, and freeing it below would
  // destroy the owner's array.
  if (t & varByRef) return;
  if (t & varArray) {
    PVarArray a = V.VArray;
    // A locked array stays alive for whoever holds its data; clearing it through
    // a path that cannot raise (destructor, assignment) detaches it instead.
    if (a && a->LockCount == 0) FreeArray(a);
  } else if (t == varString || t == varOleStr) {
    StrRelease(V.VString);
  } else if (t == varUnknown || t == varDispatch) {
    IntfRelease(V.VUnknown);
  }
  V.VType = varEmpty;
  V.VInt64 = 0;
}

// Overwrites Dest without releasing it, so Dest must own nothing when this is called.
void VarCopyManaged(TVarData& Dest, const TVarData& Src) {
  TVarType t = Src.VType;
  if ((t & varArray) && !(t & varByRef)) {
    // Copied before Dest is touched, so a failed allocation leaves Dest as it was.
    PVarArray a = Src.VArray ? CopyArray(Src.VArray) : nullptr;
    Dest = Src;
    Dest.VArray = a;
    return;
  }
  Dest = Src;
  // A by-reference code carries varByRef and matches neither test, so a copied reference stays a
  // borrowed pointer with no count taken.
  if (t == varString || t == varOleStr) StrAddRef(Dest.VString);
  else if (t == varUnknown || t == varDispatch) IntfAddRef(Dest.VUnknown);
}

void Variant::SetString(const String& V) {
  // Allocated before Reset, so V may be the very string this variant holds, and a failed
  // allocation leaves the variant unchanged.
  auto* s = new TVarString(V);
  Reset(varString);
  VString = s;
}
void Variant::SetString(String&& V) {
  auto* s = new TVarString(std::move(V));
  Reset(varString);
  VString = s;
}

Variant Null() {
  Variant v;
  v.SetNull();
  return v;
}
Variant Unassigned() { return Variant(); }

void VarCopy(Variant& Dest, const Variant& Src) { Dest = Src; }

void VarClear(Variant& V) {
  // An explicit clear of a locked array raises here, before Clear could take the silent path that
  // detaches the block. A by-reference array is exempt because clearing it frees nothing.
  if ((V.VType & (varArray | varByRef)) == varArray && V.VArray && V.VArray->LockCount > 0) RaiseLocked();
  V.Clear();
}

// ---------------------------------------------------------------------------
// Type tests

TVarType VarTypeDeref(const Variant& V) noexcept {
  // Follows references to the end and strips varByRef but keeps varArray: a reference to an
  // Integer array gives varArray|varInteger. A null reference reads as Empty, so the type tests
  // built on this do not raise.
  if (V.VType == (varByRef | varVariant)) {
    const auto* p = static_cast<const Variant*>(V.VPointer);
    return p ? VarTypeDeref(*p) : varEmpty;
  }
  return V.VType & ~varByRef;
}
bool VarIsEmpty(const Variant& V) noexcept { return VarTypeDeref(V) == varEmpty; }
bool VarIsNull(const Variant& V) noexcept { return VarTypeDeref(V) == varNull; }
bool VarIsClear(const Variant& V) noexcept {
  TVarType t = VarTypeDeref(V);
  if (t == varEmpty) return true;
  // A nil interface counts as clear. With varByRef set the payload is the address of something
  // else, so it is not read as an interface and the answer is false.
  if ((t == varUnknown || t == varDispatch) && !(V.VType & varByRef)) return V.VUnknown == nullptr;
  return false;
}
bool VarIsOrdinal(const Variant& V) noexcept {
  // An array of Integer does not match, since its code still carries varArray.
  switch (VarTypeDeref(V)) {
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: return true;
    default: return false;
  }
}
bool VarIsFloat(const Variant& V) noexcept {
  TVarType t = VarTypeDeref(V);
  // varDate is not listed, so a date is neither ordinal nor float and VarIsNumeric is false for
  // it.
  return t == varSingle || t == varDouble || t == varCurrency;
}
bool VarIsNumeric(const Variant& V) noexcept { return VarIsOrdinal(V) || VarIsFloat(V); }
bool VarIsStr(const Variant& V) noexcept { return IsStrCode(VarTypeDeref(V)); }
bool VarIsArray(const Variant& V) noexcept { return (VarTypeDeref(V) & varArray) != 0; }
bool VarIsType(const Variant& V, TVarType T) noexcept { return VarTypeDeref(V) == T; }
bool VarIsType(const Variant& V, std::initializer_list<TVarType> Types) noexcept {
  TVarType t = VarTypeDeref(V);
  for (TVarType x : Types)
    if (x == t) return true;
  return false;
}

String VarTypeAsText(TVarType T) {
  String prefix;
  if (T & varByRef) prefix += u"ByRef ";
  if (T & varArray) prefix += u"Array ";
  const char16_t* name = nullptr;
  switch (T & varTypeMask) {
    case varEmpty: name = u"Empty"; break;
    case varNull: name = u"Null"; break;
    case varSmallint: name = u"Smallint"; break;
    case varInteger: name = u"Integer"; break;
    case varSingle: name = u"Single"; break;
    case varDouble: name = u"Double"; break;
    case varCurrency: name = u"Currency"; break;
    case varDate: name = u"Date"; break;
    case varOleStr: name = u"OleStr"; break;
    case varDispatch: name = u"Dispatch"; break;
    case varError: name = u"Error"; break;
    case varBoolean: name = u"Boolean"; break;
    case varVariant: name = u"Variant"; break;
    case varUnknown: name = u"Unknown"; break;
    case varShortInt: name = u"ShortInt"; break;
    case varByte: name = u"Byte"; break;
    case varWord: name = u"Word"; break;
    case varLongWord: name = u"LongWord"; break;
    case varInt64: name = u"Int64"; break;
    case varStrArg: name = u"StrArg"; break;
    case varString: name = u"String"; break;
    case varAny: name = u"Any"; break;
    default: break;
  }
  if (name && IsKnownCode(T)) return prefix + name;
  return prefix + u"$" + IntToHex(T & varTypeMask, 4);
}

Variant VarDeref(const Variant& V) {
  if (!(V.VType & varByRef)) return V;
  if (V.VType & varArray) {
    // The referenced array is duplicated, so the result stays valid after its owner is changed or
    // gone. A reference that leads to no array gives Empty.
    PVarArray a = ArrayOf(V);
    Variant r;
    if (a) {
      r.VType = V.VType & ~varByRef;
      r.VArray = CopyArray(a);
    }
    return r;
  }
  Variant tmp;
  const Variant& v = ValueOf(V, tmp);
  // If ValueOf filled tmp, it is moved out and a copy is saved; otherwise v belongs to someone
  // else and has to be copied.
  return &v == &tmp ? std::move(tmp) : Variant(v);
}

// ---------------------------------------------------------------------------
// Conversions

Integer VarToInt(const Variant& V) {
  if (V.VType == varInteger) return V.VInteger;
  Variant tmp;
  const Variant& v = ValueOf(V, tmp);
  Int64 i = NumToInt64(NumOf(v, varInteger), v.VType, varInteger);
  // NumToInt64 accepts the whole 64-bit range, so the Integer limits are checked here, after
  // rounding: 2147483647.4 converts and 2147483647.6 raises.
  if (i < INT32_MIN || i > INT32_MAX) RaiseConvertOverflow(v.VType, varInteger);
  return Integer(i);
}
Int64 VarToInt64(const Variant& V) { return ToInt64Checked(V, varInt64); }
Double VarToDouble(const Variant& V) {
  if (V.VType == varDouble) return V.VDouble;
  return ToDoubleValue(V, varDouble);
}
Boolean VarToBool(const Variant& V) { return ToBoolValue(V); }
Currency VarToCurr(const Variant& V) { return ToCurrValue(V); }
TDateTime VarToDateTime(const Variant& V) { return ToDateValue(V); }
String VarToStr(const Variant& V) { return ToText(V, varString, true); }
String VarToStrDef(const Variant& V, const String& Default) {
  // Default replaces Null alone; Empty still gives an empty string.
  return VarIsNull(V) ? Default : ToText(V, varString, true);
}

Integer Variant::AsInteger() const { return VarToInt(*this); }
Int64 Variant::AsInt64() const { return VarToInt64(*this); }
Double Variant::AsDouble() const { return VarToDouble(*this); }
Boolean Variant::AsBoolean() const { return VarToBool(*this); }
// Passes false for NullGivesText, so unlike VarToStr it raises on Null while NullStrictConvert is
// set.
String Variant::AsString() const { return ToText(*this, varString, false); }
Currency Variant::AsCurrency() const { return VarToCurr(*this); }
TDateTime Variant::AsDateTime() const { return VarToDateTime(*this); }

void VarCast(Variant& Dest, const Variant& Source, TVarType T) {
  Variant tmp;
  const Variant& v = ValueOf(Source, tmp);
  Variant r;
  TVarType from = v.VType;
  // Rounds first and checks the target's range second, so 255.4 fits a Byte while 255.6, rounded
  // to 256, raises.
  auto ranged = [&](Int64 lo, Int64 hi) {
    Int64 i = NumToInt64(NumOf(v, T), from, T);
    if (i < lo || i > hi) RaiseConvertOverflow(from, T);
    return i;
  };
  if (T & varArray) {
    PVarArray a = ArrayOf(v);
    // Arrays are not converted element by element: the source must already have exactly this
    // element type, held directly or by reference.
    if (!a || (v.VType & ~varByRef) != T) RaiseCast(from, T);
    Dest = VarDeref(v);
    return;
  }
  switch (T) {
    case varEmpty: break;
    case varNull: r.SetNull(); break;
    case varSmallint: r.SetInteger(Integer(ranged(INT16_MIN, INT16_MAX))); r.VType = varSmallint; break;
    case varInteger: r.SetInteger(Integer(ranged(INT32_MIN, INT32_MAX))); break;
    case varShortInt: r = Variant(ShortInt(ranged(INT8_MIN, INT8_MAX))); break;
    case varByte: r = Variant(Byte(ranged(0, UINT8_MAX))); break;
    case varWord: r = Variant(Word(ranged(0, UINT16_MAX))); break;
    case varLongWord: r = Variant(LongWord(ranged(0, UINT32_MAX))); break;
    case varInt64: r.SetInt64(NumToInt64(NumOf(v, T), from, T)); break;
    case varSingle: {
      double d = NumOf(v, T).AsDouble();
      // Infinity and NaN exist in Single too and pass through. A finite 1e39 raises, as the
      // largest Single is about 3.4e38.
      if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
        RaiseConvertOverflow(from, T);
      r = Variant(float(d));
      break;
    }
    case varDouble: r.SetDouble(NumOf(v, T).AsDouble()); break;
    case varCurrency: r.SetCurrency(ToCurrValue(v)); break;
    case varDate: r.SetDate(ToDateValue(v)); break;
    case varBoolean: r.SetBoolean(ToBoolValue(v)); break;
    case varOleStr: case varString:
      // String and OleStr differ in their code and not in storage, so the value is taken over as
      // it is and retagged below.
      if (IsStrCode(from)) {
        r = v;
      } else {
        r.SetString(ToText(v, T, false));
      }
      r.VType = T;
      break;
    case varVariant: r = v; break;
    case varUnknown: case varDispatch:
      if (from == varUnknown || from == varDispatch) r = v;
      else if (from != varEmpty) RaiseCast(from, T);
      // For an Empty source r is still Empty at this point, so the tag turns it into a nil
      // interface.
      r.VType = T;
      break;
    case varError:
      if (from != varError) RaiseCast(from, T);
      r = v;
      break;
    default:
      throw EVariantBadVarTypeError(u"Invalid variant type");
  }
  Dest = std::move(r);
}

Variant VarAsType(const Variant& V, TVarType T) {
  Variant r;
  VarCast(r, V, T);
  return r;
}

// Returns the text itself for editing in place. A referenced variant or String is edited where it
// lives. Any other value is converted first, so Integer 12 becomes the string "12" in V even if
// the caller then changes nothing.
String& VarStrMutable(Variant& V) {
  if (V.VType == (varByRef | varVariant) && V.VPointer) return VarStrMutable(*static_cast<Variant*>(V.VPointer));
  if ((V.VType & varByRef) && IsStrCode(V.VType & ~varByRef)) {
    if (!V.VPointer) RaiseInvalidOp();
    return *static_cast<String*>(V.VPointer);
  }
  if (!IsStrCode(V.VType)) VarCast(V, V, varString);
  // Other variants may share this TVarString and would see the edit, so V needs its own before the
  // reference is handed out.
  VarStrMakeUnique(V);
  return V.VString->Value;
}

void VarStrMakeUnique(Variant& V) {
  if (!IsStrCode(V.VType)) return;
  TVarString* s = V.VString;
  if (!s) {
    // nil means an empty string, but callers need a Value they can write to, so a real one is
    // created.
    V.VString = new TVarString(String());
  } else if (s->RefCount.load(std::memory_order_acquire) != 1) {
    // The copy is made before the shared reference is dropped, so a failed allocation leaves V
    // with its old string.
    auto* copy = new TVarString(s->Value);
    V.VString = copy;
    StrRelease(s);
  }
}

void VarStrAppend(Variant& Dest, std::u16string_view S) { VarStrMutable(Dest).append(S); }

// ---------------------------------------------------------------------------
// Comparison

namespace {

template <class T>
TVariantRelationship Rel(const T& A, const T& B) {
  if (A < B) return vrLessThan;
  if (B < A) return vrGreaterThan;
  if (A == B) return vrEqual;
  return vrNotEqual;  // NaN
}

// Both values non-null and not by reference.
TVariantRelationship CompareValues(const Variant& A, const Variant& B) {
  TVarType ta = A.VType, tb = B.VType;
  bool sa = IsStrCode(ta), sb = IsStrCode(tb);
  // "10" against "9" is compared as text and is less. Against the number 9 it reaches NumOf
  // further down and is greater.
  if (sa && sb) {
    Integer c = CompareStr(StrOf(A.VString), StrOf(B.VString));
    return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual;
  }
  if (ta == varEmpty && tb == varEmpty) return vrEqual;
  // Empty counts as an empty string here: it equals "" and sorts below other text. Without this
  // case "abc" against Empty would reach NumOf and raise.
  if ((sa && tb == varEmpty) || (sb && ta == varEmpty)) {
    const String& s = sa ? StrOf(A.VString) : StrOf(B.VString);
    if (s.empty()) return vrEqual;
    return sa ? vrGreaterThan : vrLessThan;
  }
  if (ta == varBoolean && tb == varBoolean) return Rel(A.VBoolean != 0, B.VBoolean != 0);  // False < True
  if ((ta == varBoolean && sb) || (tb == varBoolean && sa)) {
    bool a = ToBoolValue(A), b = ToBoolValue(B);
    return Rel(a, b);
  }
  if (ta == varUnknown || ta == varDispatch || tb == varUnknown || tb == varDispatch) {
    // Two interfaces are compared for identity and have no order, so a less-than test on them is
    // false. An interface against another kind of value raises.
    if ((ta == varUnknown || ta == varDispatch) && (tb == varUnknown || tb == varDispatch))
      return A.VUnknown == B.VUnknown ? vrEqual : vrNotEqual;
    RaiseInvalidOp();
  }
  if ((ta & varArray) || (tb & varArray)) RaiseInvalidOp();
  if (ta == varError || tb == varError) {
    if (ta == tb) return A.VError == B.VError ? vrEqual : vrNotEqual;
    RaiseInvalidOp();
  }
  // Codes the platform does not define: identity of code and payload.
  if (!IsKnownCode(ta) || !IsKnownCode(tb)) {
    return (ta == tb && A.VInt64 == B.VInt64) ? vrEqual : vrNotEqual;
  }
  // Text that is not a number raises here. Empty counts as 0, so Empty equals 0.
  TNum a = NumOf(A, varDouble), b = NumOf(B, varDouble);
  if (a.Kind <= nkInt64 && b.Kind <= nkInt64) return Rel(a.I, b.I);
  if (a.Kind == nkCurrency && b.Kind == nkCurrency) return Rel(a.C.FValue, b.C.FValue);
  if ((a.Kind == nkCurrency && b.Kind <= nkInt64) || (b.Kind == nkCurrency && a.Kind <= nkInt64)) {
    // The integer is scaled up to Currency's raw units, which keeps the comparison exact. It takes
    // 128 bits because an Int64 times Scale can exceed 64.
    __int128 x = a.Kind == nkCurrency ? __int128(a.C.FValue) : __int128(a.I) * Currency::Scale;
    __int128 y = b.Kind == nkCurrency ? __int128(b.C.FValue) : __int128(b.I) * Currency::Scale;
    return Rel(x, y);
  }
  // Once a float or date is involved both sides become doubles, so integers beyond 2^53 lose low
  // digits: Int64 9007199254740993 equals the Double 9007199254740992.
  return Rel(a.AsDouble(), b.AsDouble());
}

bool FromRelationship(TVariantRelationship R, TVarCompareOp Op) {
  switch (Op) {
    case vcoEq: return R == vrEqual;
    // Includes vrNotEqual, so values without an order, such as NaN or two different interfaces,
    // are unequal yet neither less nor greater.
    case vcoNe: return R != vrEqual;
    case vcoLt: return R == vrLessThan;
    case vcoLe: return R == vrLessThan || R == vrEqual;
    case vcoGt: return R == vrGreaterThan;
    case vcoGe: return R == vrGreaterThan || R == vrEqual;
  }
  return false;
}

}  // namespace

TVariantRelationship VarCompareValue(const Variant& L, const Variant& R) {
  Variant ta, tb;
  const Variant& a = ValueOf(L, ta);
  const Variant& b = ValueOf(R, tb);
  bool na = a.VType == varNull, nb = b.VType == varNull;
  if (na || nb) return na && nb ? vrEqual : vrNotEqual;
  return CompareValues(a, b);
}

bool VarCompareSlow(const Variant& L, const Variant& R, TVarCompareOp Op) {
  double x, y;
  // Plain Integer and Double operands need neither ValueOf nor the Null rules. Comparing them as
  // doubles loses nothing, since a double holds each 32-bit Integer exactly.
  if (QuickNumber(L, x) && QuickNumber(R, y)) return zel_variant_detail::CompareAs(x, y, Op);
  if (IsStrCode(L.VType) && IsStrCode(R.VType))
    return zel_variant_detail::CompareAs(StrOf(L.VString).compare(StrOf(R.VString)), 0, Op);
  Variant ta, tb;
  const Variant& a = ValueOf(L, ta);
  const Variant& b = ValueOf(R, tb);
  bool na = a.VType == varNull, nb = b.VType == varNull;
  if (na || nb) {
    bool equality = Op == vcoEq || Op == vcoNe;
    TNullCompareRule rule = equality ? NullEqualityRule : NullMagnitudeRule;
    if (rule == ncrError) RaiseNullOp();
    // The strict rule makes even Null = Null and Null <> 1 false, so testing for Null takes
    // VarIsNull.
    if (rule == ncrStrict) return false;
    // Loose: Null equals Null only and sorts below every other value.
    TVariantRelationship rel = na && nb ? vrEqual : na ? vrLessThan : vrGreaterThan;
    // Under the loose rule Null < 0 is true and Null = 0 is false.
    return FromRelationship(rel, Op);
  }
  return FromRelationship(CompareValues(a, b), Op);
}

bool VarSameValue(const Variant& L, const Variant& R) {
  TVarType a = VarTypeDeref(L), b = VarTypeDeref(R);
  // Empty and Null are settled before VarCompare, whose looser rules let Empty equal 0 and "".
  // This also keeps the Null rules, and the error they may raise, out of play.
  if (a == varEmpty) return b == varEmpty;
  if (a == varNull) return b == varNull;
  if (b == varEmpty || b == varNull) return false;
  return VarCompare(L, R, vcoEq);
}

// ---------------------------------------------------------------------------
// Arithmetic

namespace {

bool IsNumericOperand(TVarType T) {
  // Strings are admitted by type; whether the text is a number shows later in NumOf. Null is left
  // out because VarOpSlow, VarNot and VarNeg deal with it before asking.
  switch (T) {
    case varEmpty: case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varDate: case varBoolean: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varOleStr: case varString: return true;
    default: return false;
  }
}

void IntegerOp(Variant& Dest, const Variant& A, const Variant& B, TVarOp Op) {
  // Floats and numeric text are rounded before the operation, so 7.6 div 2 is 8 div 2, which is 4.
  TNum na = NumOf(A, varInteger), nb = NumOf(B, varInteger);
  Int64 x = NumToInt64(na, A.VType, varInteger), y = NumToInt64(nb, B.VType, varInteger);
  // The work is done in 64 bits; wide decides the result type and the width of shifts. The range
  // tests catch LongWord and rounded float values beyond 32 bits, whose Kind is not nkInt64.
  bool wide = na.Kind == nkInt64 || nb.Kind == nkInt64 || x < INT32_MIN || x > INT32_MAX ||
              y < INT32_MIN || y > INT32_MAX;
  switch (Op) {
    case opIntDivide:
      if (y == 0) RaiseDivByZero();
      // The quotient 2^63 does not fit Int64 and the division is undefined in C++, so the result
      // is given as a Double.
      if (x == INT64_MIN && y == -1) return Dest.SetDouble(-double(INT64_MIN));
      return SetIntResult(Dest, x / y, wide);
    case opModulus:
      if (y == 0) RaiseDivByZero();
      // Any integer modulo -1 is 0. Answering directly avoids INT64_MIN % -1, which is undefined
      // in C++.
      if (y == -1) return SetIntResult(Dest, 0, wide);
      // C++ truncates toward zero, so the sign follows the left operand: -7 mod 2 is -1, just as
      // -7 div 2 is -3.
      return SetIntResult(Dest, x % y, wide);
    case opAnd: return SetIntResult(Dest, x & y, wide);
    case opOr: return SetIntResult(Dest, x | y, wide);
    case opXor: return SetIntResult(Dest, x ^ y, wide);
    case opShiftLeft:
    case opShiftRight:
      // Logical shifts: of 32-bit values unless a side is 64-bit; the count is
      // taken modulo the width, as the processor does.
      if (wide) {
        auto u = UInt64(x);
        unsigned c = unsigned(y) & 63;
        return Dest.SetInt64(Int64(Op == opShiftLeft ? u << c : u >> c));
      } else {
        auto u = std::uint32_t(x);
        // With an unsigned value the right shift fills with zeros: -1 shr 28 gives 15. A count of
        // 33 acts as 1, so 1 shl 33 gives 2.
        unsigned c = unsigned(y) & 31;
        return Dest.SetInteger(Integer(Op == opShiftLeft ? u << c : u >> c));
      }
    default: RaiseInvalidOp();
  }
}

// F is a plain function pointer, so the lambdas passed in must not capture. Range errors become
// the Variant overflow error, while a division by zero keeps its own class.
void CurrencyResult(Variant& Dest, Currency (*F)(Currency, Currency), Currency A, Currency B) {
  try {
    Dest.SetCurrency(F(A, B));
  } catch (const EIntError&) {
    RaiseOverflow();
  } catch (const EMathError& e) {
    if (Is<EZeroDivide>(&e)) throw;
    RaiseOverflow();
  }
}

Currency AsCurr(const TNum& N) {
  // N must be a Currency or an integer: a float kind would be read through I, which is 0 for it.
  if (N.Kind == nkCurrency) return N.C;
  try {
    return Currency::FromInt64(N.I);
  } catch (const EMathError&) {
    RaiseOverflow();
  }
}

void FloatResult(Variant& Dest, double D, TNumKind Kind) {
  if (Kind == nkSingle) Dest = Variant(float(D));
  else if (Kind == nkDate) Dest.SetDate(D);
  else Dest.SetDouble(D);
}

void NumberOp(Variant& Dest, const Variant& A, const Variant& B, TVarOp Op) {
  TNum a = NumOf(A, varDouble), b = NumOf(B, varDouble);
  if (Op == opDivide) {
    // Currency divided by Currency or an integer stays Currency. An integer divided by Currency
    // goes on to the double path and gives a Double.
    if (a.Kind == nkCurrency && (b.Kind == nkCurrency || b.Kind <= nkInt64)) {
      Currency d = AsCurr(b);
      if (d.FValue == 0) {
        if (a.C.FValue == 0) throw EInvalidOp(u"Invalid floating point operation");
        throw EZeroDivide(u"Floating point division by zero");
      }
      return CurrencyResult(Dest, [](Currency x, Currency y) { return x / y; }, a.C, d);
    }
    double x = a.AsDouble(), y = b.AsDouble();
    // C++ would quietly return infinity or NaN, so the errors are raised by hand: 0 / 0 is an
    // invalid operation, 1 / 0 a division by zero.
    if (y == 0) {
      if (x == 0 || std::isnan(x)) throw EInvalidOp(u"Invalid floating point operation");
      throw EZeroDivide(u"Floating point division by zero");
    }
    // Two integers also give a float: 7 / 2 is 3.5 and 6 / 2 is the Double 3.
    return FloatResult(Dest, x / y, a.Kind == nkSingle && b.Kind == nkSingle ? nkSingle : nkDouble);
  }
  // Integers: exact in 64 bits; Integer unless a side is Int64 or the result needs
  // more; Double when even 64 bits overflow.
  if (a.Kind <= nkInt64 && b.Kind <= nkInt64) {
    Int64 r;
    // The builtins return true on overflow, and the wrapped value in r is then dropped:
    // 9223372036854775807 + 1 is redone in doubles and gives about 9.22E18.
    bool over = Op == opAdd ? __builtin_add_overflow(a.I, b.I, &r)
              : Op == opSubtract ? __builtin_sub_overflow(a.I, b.I, &r)
                                 : __builtin_mul_overflow(a.I, b.I, &r);
    if (!over) return SetIntResult(Dest, r, a.Kind == nkInt64 || b.Kind == nkInt64);
    double x = double(a.I), y = double(b.I);
    return Dest.SetDouble(Op == opAdd ? x + y : Op == opSubtract ? x - y : x * y);
  }
  bool cura = a.Kind == nkCurrency, curb = b.Kind == nkCurrency;
  // Holds when at least one side is Currency and neither is a float or date. Currency with a
  // Double goes on to the double path and loses the Currency type.
  if ((cura || curb) && (cura || a.Kind <= nkInt64) && (curb || b.Kind <= nkInt64)) {
    Currency x = AsCurr(a), y = AsCurr(b);
    switch (Op) {
      case opAdd: return CurrencyResult(Dest, [](Currency p, Currency q) { return p + q; }, x, y);
      case opSubtract: return CurrencyResult(Dest, [](Currency p, Currency q) { return p - q; }, x, y);
      default: return CurrencyResult(Dest, [](Currency p, Currency q) { return p * q; }, x, y);
    }
  }
  double x = a.AsDouble(), y = b.AsDouble();
  double r = Op == opAdd ? x + y : Op == opSubtract ? x - y : x * y;
  TNumKind kind = nkDouble;
  if (a.Kind == nkSingle && b.Kind == nkSingle) kind = nkSingle;
  // A date moved by a number stays a date; the distance of two dates is a number.
  if (Op != opMultiply && (a.Kind == nkDate) != (b.Kind == nkDate)) kind = nkDate;
  // Date + Date also stays a date, while Date - Date and Date * 2 give a Double.
  if (Op == opAdd && a.Kind == nkDate && b.Kind == nkDate) kind = nkDate;
  FloatResult(Dest, r, kind);
}

bool IsBoolLike(const Variant& V) { return V.VType == varBoolean; }

}  // namespace

void VarOpSlow(Variant& Dest, const Variant& L, const Variant& R, TVarOp Op) {
  // Mixed Integer/Double pairs, Integer overflow and Integer division.
  double x, y;
  // Relies on the four arithmetic operators standing before the others in TVarOp. A zero divisor
  // is left to NumberOp, which raises the matching error.
  if (Op <= opDivide && QuickNumber(L, x) && QuickNumber(R, y) && !(Op == opDivide && y == 0)) {
    if (L.VType == varInteger && R.VType == varInteger && Op != opDivide) {
      Int64 a = L.VInteger, b = R.VInteger;  // 32 x 32 bits always fit in 64
      // With Wide false the value picks the type: 2147483647 + 1 becomes the Int64 2147483648,
      // while 2 + 3 stays Integer.
      return SetIntResult(Dest, Op == opAdd ? a + b : Op == opSubtract ? a - b : a * b, false);
    }
    return Dest.SetDouble(Op == opAdd ? x + y : Op == opSubtract ? x - y : Op == opMultiply ? x * y : x / y);
  }
  // Dest := Dest + text appends in place when Dest owns its string alone, so a
  // script that grows a string in a loop does not copy it each time.
  if (Op == opAdd && &Dest == &L && IsStrCode(L.VType) && L.VString &&
      L.VString->RefCount.load(std::memory_order_acquire) == 1 &&
      ((IsStrCode(R.VType) && R.VString != L.VString) || R.VType == varEmpty)) {
    // x := x + x is kept out by the test on VString: the count is 1 there although both operands
    // are the same string, so it takes the general way.
    if (R.VType != varEmpty) Dest.VString->Value.append(StrOf(R.VString));
    return;
  }
  Variant ta, tb;
  const Variant& a = ValueOf(L, ta);
  const Variant& b = ValueOf(R, tb);
  // Computed into a local so Dest may be L or R.
  Variant r;
  TVarType ka = a.VType, kb = b.VType;
  if (ka == varNull || kb == varNull) {
    // Null absorbs the operation, so Null * 5 and even Null div 0 are Null. The other side must
    // still be a type that arithmetic accepts: Null + an array raises.
    if (!IsNumericOperand(ka == varNull ? kb : ka) && (ka == varNull ? kb : ka) != varNull) RaiseInvalidOp();
    r.SetNull();
  } else if (!IsNumericOperand(ka) || !IsNumericOperand(kb)) {
    RaiseInvalidOp();
  } else if (ka == varEmpty && kb == varEmpty && Op != opDivide && Op != opIntDivide && Op != opModulus) {
    // Empty op Empty stays Empty.
  } else if (Op == opAdd && (IsStrCode(ka) || IsStrCode(kb)) && (IsStrCode(ka) || ka == varEmpty) &&
             (IsStrCode(kb) || kb == varEmpty)) {
    // Each side is text or Empty here, so "5" + "3" is "53". With a number on one side control
    // goes to NumberOp instead, where "5" + 3 is 8 and "a" + 3 raises.
    const String& x = IsStrCode(ka) ? StrOf(a.VString) : EmptyString();
    const String& y = IsStrCode(kb) ? StrOf(b.VString) : EmptyString();
    TVarType tag = IsStrCode(ka) ? ka : kb;
    TVarString* own = IsStrCode(Dest.VType) ? Dest.VString : nullptr;
    // No operand may live in the slot: for Dest := Other + Dest, assign would overwrite the
    // right-hand text before append reads it. A shared string is not reused either, as its other
    // holders would see the change.
    if (own && own != a.VString && own != b.VString && &x != &own->Value && &y != &own->Value &&
        own->RefCount.load(std::memory_order_acquire) == 1) {
      // A result slot that owns its string alone is reused, keeping its buffer.
      own->Value.assign(x).append(y);
      Dest.VType = tag;
      return;
    }
    String s;
    s.reserve(x.size() + y.size());
    s.append(x).append(y);
    r.SetString(std::move(s));
    r.VType = tag;
  } else if ((Op == opAnd || Op == opOr || Op == opXor) &&
             ((IsBoolLike(a) && (IsBoolLike(b) || IsStrCode(kb))) || (IsBoolLike(b) && IsStrCode(ka)))) {
    // Truth values are combined when a Boolean meets a Boolean or text. A Boolean with an integer
    // goes to IntegerOp and is bitwise, so True and 6 is -1 and 6, which gives 6.
    bool x = ToBoolValue(a), y = ToBoolValue(b);
    r.SetBoolean(Op == opAnd ? (x && y) : Op == opOr ? (x || y) : (x != y));
  } else if (Op == opAdd || Op == opSubtract || Op == opMultiply || Op == opDivide) {
    NumberOp(r, a, b, Op);
  } else {
    IntegerOp(r, a, b, Op);
  }
  Dest = std::move(r);
}

void VarOp(Variant& Dest, const Variant& L, const Variant& R, TVarOp Op) {
  switch (Op) {
    case opAdd: return VarAdd(Dest, L, R);
    case opSubtract: return VarSub(Dest, L, R);
    case opMultiply: return VarMul(Dest, L, R);
    default: return VarOpSlow(Dest, L, R, Op);
  }
}

void VarNot(Variant& Dest, const Variant& V) {
  Variant t;
  const Variant& v = ValueOf(V, t);
  Variant r;
  switch (v.VType) {
    case varNull: r.SetNull(); break;
    case varBoolean: r.SetBoolean(v.VBoolean == 0); break;
    case varOleStr: case varString: {
      bool b;
      // Text reading "True" or "False" is negated as a Boolean. Other text falls through and must
      // be a number, so "5" becomes -6.
      if (TryStrToBoolean(StrOf(v.VString), b)) {
        r.SetBoolean(!b);
        break;
      }
      [[fallthrough]];
    }
    default: {
      if (!IsNumericOperand(v.VType)) RaiseInvalidOp();
      TNum n = NumOf(v, varInteger);
      Int64 i = NumToInt64(n, v.VType, varInteger);
      // A bitwise complement: 0 gives -1, and so does Empty, which counts as 0. A LongWord above
      // 2147483647 is complemented in 64 bits.
      SetIntResult(r, ~i, n.Kind == nkInt64 || i < INT32_MIN || i > INT32_MAX);
    }
  }
  Dest = std::move(r);
}

void VarNeg(Variant& Dest, const Variant& V) {
  Variant t;
  const Variant& v = ValueOf(V, t);
  Variant r;
  switch (v.VType) {
    case varNull: r.SetNull(); break;
    // Leaves r Empty, so a negated Empty does not turn into 0.
    case varEmpty: break;
    default: {
      if (!IsNumericOperand(v.VType)) RaiseInvalidOp();
      TNum n = NumOf(v, varDouble);
      switch (n.Kind) {
        case nkInt: case nkInt64:
          // The negated value does not fit Int64, so it becomes the Double 2^63. The lowest
          // Integer needs no such case, as SetIntResult widens 2147483648 to Int64.
          if (n.I == INT64_MIN) r.SetDouble(-double(n.I));
          else SetIntResult(r, -n.I, n.Kind == nkInt64);
          break;
        case nkCurrency:
          // Currency has no wider type to move to, so its lowest raw value raises instead.
          if (n.C.FValue == INT64_MIN) RaiseOverflow();
          r.SetCurrency(Currency::FromRaw(-n.C.FValue));
          break;
        default: FloatResult(r, -n.D, n.Kind);
      }
    }
  }
  Dest = std::move(r);
}

Variant operator+(const Variant& L, const Variant& R) {
  Variant r;
  VarAdd(r, L, R);
  return r;
}
Variant operator-(const Variant& L, const Variant& R) {
  Variant r;
  VarSub(r, L, R);
  return r;
}
Variant operator*(const Variant& L, const Variant& R) {
  Variant r;
  VarMul(r, L, R);
  return r;
}
Variant operator/(const Variant& L, const Variant& R) {
  Variant r;
  VarDiv(r, L, R);
  return r;
}
Variant operator%(const Variant& L, const Variant& R) {
  Variant r;
  VarMod(r, L, R);
  return r;
}
Variant operator-(const Variant& V) {
  Variant r;
  VarNeg(r, V);
  return r;
}
// Follows VarNot, so on a number this is a bitwise complement and not the C++ test for zero:
// !Variant(5) is -6.
Variant operator!(const Variant& V) {
  Variant r;
  VarNot(r, V);
  return r;
}
Variant& Variant::operator+=(const Variant& R) {
  // Dest and L being the same variant is the form that VarOpSlow's in-place append looks for.
  VarAdd(*this, *this, R);
  return *this;
}
Variant& Variant::operator-=(const Variant& R) {
  VarSub(*this, *this, R);
  return *this;
}
Variant& Variant::operator*=(const Variant& R) {
  VarMul(*this, *this, R);
  return *this;
}
Variant& Variant::operator/=(const Variant& R) {
  VarDiv(*this, *this, R);
  return *this;
}

// ---------------------------------------------------------------------------
// Variant arrays

Variant VarArrayCreate(const Integer* Bounds, Integer BoundCount, TVarType ElementType) {
  // Bounds holds a low and a high value for each dimension, so the count must be even. 128 values
  // make 64 dimensions, the size of b below and the limit in AllocArray.
  if (BoundCount < 2 || (BoundCount & 1) || BoundCount > 128) RaiseArrayCreate();
  Integer dims = BoundCount / 2;
  TVarArrayBound b[64];
  for (Integer d = 0; d < dims; ++d) {
    Int64 lo = Bounds[2 * d], hi = Bounds[2 * d + 1];
    // A high bound one below the low bound makes an empty dimension, so 0..-1 has no elements;
    // anything lower raises. 1..3 gives LowBound 1 and 3 elements.
    if (hi < lo - 1) RaiseArrayCreate();
    b[d].LowBound = Integer(lo);
    // A span too large for Integer is stored as -1, which AllocArray rejects as a negative count.
    b[d].ElementCount = Integer(hi - lo + 1 > INT32_MAX ? -1 : hi - lo + 1);
  }
  Variant v;
  // VType is set after the allocation, so if AllocArray raises, v is still Empty and has no array
  // to release.
  v.VArray = AllocArray(dims, b, ElementType);
  v.VType = varArray | ElementType;
  return v;
}
Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType ElementType) {
  return VarArrayCreate(Bounds.begin(), Integer(Bounds.size()), ElementType);
}

Variant VarArrayOf(const Variant* Values, Integer Count) {
  // Count 0 gives the bounds 0..-1, an empty array whose Data is null, and the loop does not run.
  Integer bounds[2] = {0, Count - 1};
  Variant v = VarArrayCreate(bounds, 2, varVariant);
  auto* d = static_cast<Variant*>(v.VArray->Data);
  for (Integer i = 0; i < Count; ++i) d[i] = Values[i];
  return v;
}
Variant VarArrayOf(std::initializer_list<Variant> Values) {
  return VarArrayOf(Values.begin(), Integer(Values.size()));
}

Variant VarArrayRef(Variant& A) {
  if (!(A.VType & varArray)) throw EVariantNotAnArrayError(u"Variant is not an array");
  if (A.VType & varByRef) return A;
  Variant r;
  // Stores the address of A's VArray field and not of the array, so A must outlive the reference.
  // Element writes and VarArrayRedim through r act on A's own array.
  r.SetRawPointer(varByRef | A.VType, &A.VArray);
  return r;
}

PVarArray VarArrayDescriptor(const Variant& A) {
  Variant tmp;
  // ValueOf returns an array variant itself and does not copy one into tmp, so the descriptor
  // stays valid after tmp is gone. It still belongs to the variant, and callers must not free it.
  const Variant& v = (A.VType == (varByRef | varVariant)) ? ValueOf(A, tmp) : A;
  PVarArray a = ArrayOf(v);
  if (!a) throw EVariantNotAnArrayError(u"Variant is not an array");
  return a;
}

Integer VarArrayDimCount(const Variant& A) {
  if (!VarIsArray(A)) return 0;
  return VarArrayDescriptor(A)->DimCount;
}
Integer VarArrayLowBound(const Variant& A, Integer Dim) {
  PVarArray a = VarArrayDescriptor(A);
  if (Dim < 1 || Dim > a->DimCount) RaiseBounds();
  return a->Bounds[Dim - 1].LowBound;
}
Integer VarArrayHighBound(const Variant& A, Integer Dim) {
  PVarArray a = VarArrayDescriptor(A);
  if (Dim < 1 || Dim > a->DimCount) RaiseBounds();
  // An empty dimension gives LowBound - 1. The sum runs in 64 bits so that a high LowBound plus
  // the count cannot overflow midway.
  return Integer(Int64(a->Bounds[Dim - 1].LowBound) + a->Bounds[Dim - 1].ElementCount - 1);
}
TVarType VarArrayElementType(const Variant& A) { return VarArrayDescriptor(A)->ElementType; }

Pointer VarArrayLock(Variant& A) {
  PVarArray a = VarArrayDescriptor(A);
  // Locks nest, so each call needs its own VarArrayUnlock. While the count is above zero VarClear
  // and VarArrayRedim raise, which keeps the returned pointer usable. The pointer is null for an
  // array without elements.
  ++a->LockCount;
  return a->Data;
}
void VarArrayUnlock(Variant& A) {
  PVarArray a = VarArrayDescriptor(A);
  if (a->LockCount <= 0) RaiseInvalidOp();
  --a->LockCount;
}

void VarArrayRedim(Variant& A, Integer HighBound) {
  PVarArray a = VarArrayDescriptor(A);
  if (a->LockCount > 0) RaiseLocked();
  // Just the last dimension can change. The other counts are the strides that place each element,
  // so altering one would mean moving elements.
  TVarArrayBound& last = a->Bounds[a->DimCount - 1];
  Int64 count = Int64(HighBound) - last.LowBound + 1;
  if (count < 0) RaiseInvalidArg();
  // per is the number of elements in one step of the last dimension. A 3 by 4 array has 12 / 4 =
  // 3, so HighBound 5 with LowBound 0 means 6 steps and 18 elements.
  Int64 per = last.ElementCount ? a->ElementTotal / last.ElementCount : 1;
  // With an empty last dimension ElementTotal is 0 and says nothing about the others, so their
  // counts are multiplied out.
  if (last.ElementCount == 0) {
    per = 1;
    for (Integer d = 0; d + 1 < a->DimCount; ++d) per *= a->Bounds[d].ElementCount;
  }
  Int64 total = per * count;
  if (total > (Int64(1) << 31) - 1 || total * a->ElementSize > (Int64(1) << 34)) RaiseArrayCreate();
  Integer oldTotal = a->ElementTotal, newTotal = Integer(total);
  // The totals can match although count differs, when another dimension is empty, so the bound is
  // still updated.
  if (newTotal == oldTotal) {
    last.ElementCount = Integer(count);
    return;
  }
  // The last dimension varies slowest, so the elements that stay are a prefix.
  Pointer data = newTotal ? std::calloc(std::size_t(newTotal), std::size_t(a->ElementSize)) : nullptr;
  // Nothing in the array has changed yet, so it stays intact when memory runs out.
  if (newTotal && !data) throw EOutOfMemory(u"Out of memory");
  Integer keep = newTotal < oldTotal ? newTotal : oldTotal;
  // Elements being cut off are released while their block still exists. Those that stay move as
  // raw bytes, ownership included, so the old block is then freed without releasing them. calloc
  // has already made any new tail empty.
  ReleaseElements(a->ElementType, a->Data, keep, oldTotal);
  if (keep) std::memcpy(data, a->Data, std::size_t(keep) * std::size_t(a->ElementSize));
  std::free(a->Data);
  a->Data = data;
  a->ElementTotal = newTotal;
  last.ElementCount = Integer(count);
}

namespace {

Byte* ElementAddress(PVarArray a, const Integer* Indices, Integer Count) {
  if (Count != a->DimCount) RaiseBounds();
  // The first index varies fastest. In a 3 by 4 array with low bounds 0, the indices (2, 1) give 2
  // * 1 + 1 * 3 = 5, the sixth element.
  Int64 offset = 0, stride = 1;
  for (Integer d = 0; d < Count; ++d) {
    Int64 i = Int64(Indices[d]) - a->Bounds[d].LowBound;
    // Each index is held to its own dimension because the offset alone could still fall inside the
    // block: in that array (3, 0) would land on (0, 1).
    if (i < 0 || i >= a->Bounds[d].ElementCount) RaiseBounds();
    offset += i * stride;
    stride *= a->Bounds[d].ElementCount;
  }
  return static_cast<Byte*>(a->Data) + offset * a->ElementSize;
}

}  // namespace

Pointer VarArrayElementPtr(Variant& A, const Integer* Indices, Integer Count) {
  // The address points into the data block, so a VarArrayRedim that changes the element total
  // makes it stale, as does freeing the array.
  return ElementAddress(VarArrayDescriptor(A), Indices, Count);
}

Variant* VarArrayVariantRef(Variant& A, const Integer* Indices, Integer Count) {
  PVarArray a = VarArrayDescriptor(A);
  // Other element types are stored as bare values without a VType, so their bytes cannot be viewed
  // as a Variant.
  if (a->ElementType != varVariant) throw EVariantInvalidArgError(u"Invalid argument");
  return reinterpret_cast<Variant*>(ElementAddress(a, Indices, Count));
}
Variant* VarArrayVariantRef(Variant& A, std::initializer_list<Integer> Indices) {
  return VarArrayVariantRef(A, Indices.begin(), Integer(Indices.size()));
}

Variant VarArrayGet(const Variant& A, const Integer* Indices, Integer Count) {
  PVarArray a = VarArrayDescriptor(A);
  const Byte* p = ElementAddress(a, Indices, Count);
  Variant r;
  switch (a->ElementType) {
    case varVariant: r = *reinterpret_cast<const Variant*>(p); break;
    case varString: case varOleStr: {
      TVarString* s = *reinterpret_cast<TVarString* const*>(p);
      // The array keeps its own reference, so r needs one more before it takes the raw pointer.
      StrAddRef(s);
      r.SetRawPointer(a->ElementType, s);
      break;
    }
    case varUnknown: case varDispatch: {
      IInterface* i = *reinterpret_cast<IInterface* const*>(p);
      IntfAddRef(i);
      r.SetRawPointer(a->ElementType, i);
      break;
    }
    case varBoolean: r.SetBoolean(*reinterpret_cast<const WordBool*>(p) != 0); break;
    default:
      // Plain numbers: the element's bytes are the payload.
      r.SetRawPointer(a->ElementType, nullptr);
      // The types left for this case take at most 8 bytes, so the copy stays within VInt64;
      // 16-byte Variant elements are handled above.
      std::memcpy(&r.VInt64, p, std::size_t(a->ElementSize));
  }
  return r;
}
Variant VarArrayGet(const Variant& A, std::initializer_list<Integer> Indices) {
  return VarArrayGet(A, Indices.begin(), Integer(Indices.size()));
}

void VarArrayPut(Variant& A, const Variant& Value, const Integer* Indices, Integer Count) {
  PVarArray a = VarArrayDescriptor(A);
  Byte* p = ElementAddress(a, Indices, Count);
  // VarDeref stores the value and not the reference, since the element could outlive the variable
  // that Value points at.
  if (a->ElementType == varVariant) {
    *reinterpret_cast<Variant*>(p) = VarDeref(Value);
    return;
  }
  Variant c;
  // Converted before the slot is touched, so a failed cast leaves the old element in place. In an
  // Integer array "12" is stored as 12 and "abc" raises.
  VarCast(c, Value, a->ElementType);
  switch (a->ElementType) {
    case varString: case varOleStr: {
      auto& slot = *reinterpret_cast<TVarString**>(p);
      // The new pointer is in place before the old string is released, so the slot does not hold a
      // freed pointer at any time.
      StrRelease(std::exchange(slot, c.VString));
      c.VType = varEmpty;  // ownership moved into the slot
      break;
    }
    case varUnknown: case varDispatch: {
      auto& slot = *reinterpret_cast<IInterface**>(p);
      IntfRelease(std::exchange(slot, c.VUnknown));
      // Otherwise the destructor of c would release the interface that the slot now owns.
      c.VType = varEmpty;
      break;
    }
    // Stored as -1 or 0 whatever nonzero value came in, the same -1 that NumOf gives for True.
    case varBoolean: *reinterpret_cast<WordBool*>(p) = c.VBoolean ? -1 : 0; break;
    default: std::memcpy(p, &c.VInt64, std::size_t(a->ElementSize));
  }
}
void VarArrayPut(Variant& A, const Variant& Value, std::initializer_list<Integer> Indices) {
  VarArrayPut(A, Value, Indices.begin(), Integer(Indices.size()));
}
