/*
 * Converts script values between kinds and compares them, building each rule on a few basic
 * conversions. An object is first reduced to its display text, and a text that meets a number is
 * read as a number. ToInteger, ToInt64Value and the comparisons all rest on ToNumber, so a change
 * there reaches them all. The functions keep no state; the scripter passed along serves to get the
 * text of values.
 */
#include "script/objects/ZEL_CONVERT.h"

#include <cmath>

#include "platform/rtl/SysUtils.h"
#include "script/core/BASE_SYS.h"
#include "script/objects/ZEL_OBJECTS.h"

namespace {

bool IsNumberType(const Variant& V) { return V.VType == varInteger || V.VType == varDouble; }
bool IsTextType(const Variant& V) { return V.VType == varString || V.VType == varOleStr; }

Double NumberOf(const Variant& V) { return VarToDouble(V); }

}  // namespace

// The isnan test is needed besides the equality tests because an IEEE NaN equals nothing, itself
// included.
bool IsNaNOrInfinite(const Variant& V) {
  if (V.VType != varDouble) return false;
  const Double d = V.VDouble;
  return d == NaNValue || d == InfinityValue || d == -InfinityValue || std::isnan(d) || std::isinf(d);
}

Variant ToPrimitive(TZELBaseScripter& S, const Variant& V) {
  if (IsObjectValue(V)) return Variant(S.ValueToText(V));
  return V;
}

Variant ToNumber(TZELBaseScripter& S, const Variant& V) {
  switch (V.VType) {
    case varEmpty: return Variant(NaNValue);
    case varNull: return Variant(Byte(0));
    case varBoolean: return Variant(Byte(V.VBoolean ? 1 : 0));
    default: break;
  }
  if (IsTextType(V)) {
    String t = VarToStr(V);
    if (!IsNumericText(t)) return Variant(NaNValue);
    // StrToFloat expects the locale's separator, so with a comma as DecimalSeparator "1.5" becomes
    // "1,5" before it is parsed.
    const auto dot = t.find(u'.');
    if (dot != String::npos) t[dot] = DecimalSeparator;
    return Variant(Double(StrToFloat(t)));
  }
  if (IsObjectValue(V)) return ToNumber(S, ToPrimitive(S, V));
  return V;
}

Variant ToInteger(TZELBaseScripter& S, const Variant& V) {
  const Variant n = ToNumber(S, V);
  if (n.VType == varInteger || n.VType == varByte) return n;
  if (n.VType == varDouble) {
    if (IsNaNOrInfinite(n)) return Variant(Byte(0));
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The result is an Int64 Variant, so
    // a caller that needs an Integer must narrow it.
    return Variant(Int64(std::nearbyint(n.VDouble)));
  }
  if (n.VType == varInt64) return Variant(Integer(std::uint32_t(VarToInt64(n))));
  return n;
}

// Unlike ToInteger, this keeps all 64 bits of an Int64. A number that is neither a Double nor
// ordinal gives 0.
Int64 ToInt64Value(TZELBaseScripter& S, const Variant& V) {
  const Variant n = ToNumber(S, V);
  if (n.VType == varDouble) return IsNaNOrInfinite(n) ? 0 : Int64(std::nearbyint(n.VDouble));
  // Booleans and Null (whose numbers are Bytes) give their Byte.
  if (VarIsOrdinal(n)) return VarToInt64(n);
  return 0;
}

bool ToBoolean(TZELBaseScripter& S, const Variant& V) {
  switch (V.VType) {
    case varEmpty:
    case varNull: return false;
    case varBoolean: return V.VBoolean != 0;
    default: break;
  }
  if (V.VType == varDouble && IsNaNOrInfinite(V)) return true;  // NaN is true
  // Only emptiness counts, so the texts "0" and "false" are both true.
  if (IsTextType(V)) return !VarToStr(V).empty();
  if (IsObjectValue(V)) return ToBoolean(S, ToPrimitive(S, V));
  if (VarIsNumeric(V)) return NumberOf(V) != 0;
  return true;
}

String PlainValueText(TZELBaseScripter& S, const Variant& V) {
  if (IsUndefined(V)) return u"null";
  if (V.VType == varBoolean) return V.VBoolean ? u"true" : u"false";
  if (V.VType == varError) return u"Error:" + IntToStr(Integer(V.VInteger));
  return S.ValueToText(V);
}

Variant TextToTypedValue(TZELBaseScripter& S, const String& Text, const Variant& Template) {
  switch (Template.VType) {
    case varEmpty:
    case varNull:
    case varString:
    case varOleStr: return Variant(Text);
    // The text "12.5" passes through the Double 12.5 and the Int64 12 to the Integer 12; a text
    // that is no number ends as 0.
    case varInteger: return Variant(VarToInt(ToInteger(S, Variant(Text))));
    case varDouble: return ToNumber(S, Variant(Text));
    case varInt64: return Variant(ToInt64Value(S, Variant(Text)));
    default: RaiseScriptFailure(errIncompatibleTypes);
  }
}

void LessThan(TZELBaseScripter& S, const Variant& A, const Variant& B, Variant& R) {
  // Clearing first lets the NaN exits below simply return and leave R Empty.
  R.Clear();
  const Variant pa = ToPrimitive(S, A), pb = ToPrimitive(S, B);
  if (IsTextType(pa) && IsTextType(pb)) {
    const String a = VarToStr(pa), b = VarToStr(pb);
    if (a.compare(0, b.size(), b) == 0) {
      R = Variant(false);  // b is a prefix of a (or equal)
    } else if (b.compare(0, a.size(), a) == 0) {
      R = Variant(true);
    } else {
      // Neither text is a prefix of the other, so a differing character exists and the scan stops
      // inside both. "10" is less than "9" because "1" precedes "9", whereas the number 10 against
      // "9" compares as 10 and 9.
      size_t i = 0;
      while (a[i] == b[i]) ++i;
      R = Variant(std::uint16_t(a[i]) < std::uint16_t(b[i]));
    }
    return;
  }
  const Variant na = ToNumber(S, pa), nb = ToNumber(S, pb);
  if (IsNaNOrInfinite(na) && (na.VDouble == NaNValue || std::isnan(na.VDouble))) return;
  if (IsNaNOrInfinite(nb) && (nb.VDouble == NaNValue || std::isnan(nb.VDouble))) return;
  R = Variant(VarCompare(na, nb, vcoLt));
}

bool LooseEquals(TZELBaseScripter& S, const Variant& A, const Variant& B) {
  if (A.VType == B.VType) {
    if (IsUndefined(A)) return true;
    if (IsObjectValue(A)) {
      // Two objects are loosely equal when they are of one class.
      TZELScriptObject* a = ValueToObject(A);
      TZELScriptObject* b = ValueToObject(B);
      return a == b || (a && b && a->ClassRec && a->ClassRec == b->ClassRec);
    }
    // A NaN or infinity on either side makes two values of the same number type unequal.
    if (IsNumberType(A) && (IsNaNOrInfinite(A) || IsNaNOrInfinite(B))) return false;
    return VarCompare(A, B, vcoEq);
  }
  if (IsUndefined(A) && IsUndefined(B)) return true;
  // ToNumber turns the text into a Double, so the recursion cannot return here: Integer 5 against
  // "5" becomes 5 against 5.0 and is equal.
  if (IsNumberType(A) && IsTextType(B)) return LooseEquals(S, A, ToNumber(S, B));
  if (IsNumberType(B) && IsTextType(A)) return LooseEquals(S, B, ToNumber(S, A));
  // The Boolean counts as 1 or 0, so 1 equals True but 2 does not.
  if (IsNumberType(A) && B.VType == varBoolean) return VarCompare(A, ToNumber(S, B), vcoEq);
  if (IsNumberType(B) && A.VType == varBoolean) return VarCompare(B, ToNumber(S, A), vcoEq);
  const auto plain = [](const Variant& V) { return IsNumberType(V) || V.VType == varBoolean || IsTextType(V); };
  if (IsObjectValue(A) && plain(B)) return LooseEquals(S, ToPrimitive(S, A), B);
  if (IsObjectValue(B) && plain(A)) return LooseEquals(S, ToPrimitive(S, B), A);
  if (IsNumberType(A) && IsNumberType(B)) return VarCompare(A, B, vcoEq);
  return false;
}

// Checking the types first rules out conversion: Integer 1 and Double 1.0 are loosely equal but
// not strictly.
bool StrictEquals(TZELBaseScripter& S, const Variant& A, const Variant& B) {
  return A.VType == B.VType && LooseEquals(S, A, B);
}
