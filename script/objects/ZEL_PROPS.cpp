/*
 * Reads and writes the published properties of the host object behind a script object, converting
 * between script values and the property's type. The calls that take a name look up the property
 * record first; reading then goes through ReadPublishedInfo, which also accepts a record found
 * earlier with FindPublishedInfo. Both directions branch on the type kind. When writing, a value
 * that the conversion helpers or range checks refuse raises an error before the host's setter is
 * called.
 */
#include "script/objects/ZEL_PROPS.h"

#include <cmath>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/host/ZEL_ARRAYS.h"
#include "script/objects/ZEL_METHODVALUES.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

PPropInfo PublishedInfo(const TZELScriptObject* Obj, const String& Name) {
  // A missing object or instance gives the same nullptr as an unknown name. Callers that must tell
  // them apart test Instance first, as GetPublishedProperty does.
  if (!Obj || !Obj->Instance) return nullptr;
  return GetPropInfo(Obj->Instance, Name);
}

[[noreturn]] void NotFound(TZELScriptObject* Obj, const String& Name) {
  RaiseScriptFailure(errPropertyNotFoundInClass, {Name, Obj->Instance ? Obj->Instance->ClassName() : String()});
}

[[noreturn]] void CannotConvert(const Variant& V, const String& Target) {
  throw EConvertError(u"Cannot convert " + (VarIsStr(V) ? u"'" + VarToStr(V) + u"'" : String(u"the value")) +
                      u" into " + Target);
}

// An integral value as the script means it: Doubles round (half to even, as the
// platform's Round), texts must spell an integer, anything else is refused.
Int64 ToIntegral(const Variant& V) {
  if (VarIsFloat(V)) {
    const double d = VarToDouble(V);
    // The limit lies just below the largest Int64, about 9.223e18, so the cast below cannot
    // overflow. NaN and the infinities are refused here too.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) CannotConvert(V, u"an integer");
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return Int64(std::nearbyint(d));
  }
  // Booleans are taken before the other ordinals so that True counts as exactly 1.
  if (V.VType == varBoolean) return V.VBoolean ? 1 : 0;
  if (VarIsOrdinal(V)) return VarToInt64(V);
  if (VarIsStr(V)) {
    Int64 r = 0;
    if (!TryStrToInt64(Trim(VarToStr(V)), r)) throw EConvertError(u"'" + VarToStr(V) + u"' is not a valid integer value");
    return r;
  }
  CannotConvert(V, u"an integer");
}

// A character code: a one-character text or a number.
Int64 ToCharCode(const Variant& V) {
  // Text stands for its character and a number for the code itself: the text "7" gives 55, the
  // number 7 gives 7.
  if (VarIsStr(V)) {
    const String s = VarToStr(V);
    if (s.size() != 1) CannotConvert(V, u"a character");
    return Int64(s[0]);
  }
  if (VarIsNumeric(V) && V.VType != varBoolean) return ToIntegral(V);
  CannotConvert(V, u"a character");
}

// Builds the bit mask of a set property, in which the member with ordinal n is bit n: members 0
// and 2 give 1 + 4 = 5. The value may be text, a script array, a Variant array or a number.
Integer SetMaskOf(PPropInfo P, const Variant& V) {
  if (VarIsStr(V)) {
    String s = Trim(VarToStr(V));
    // Brackets are optional in the text: "a,b" is parsed as "[a,b]", and empty text as the empty
    // set "[]".
    if (s.empty() || s[0] != u'[') s = u"[" + s + u"]";
    return StringToSet(P, s);
  }
  if (TZELArray* a = ValueToArray(V)) {
    // A script set: the members in order, as a Variant array.
    std::vector<Variant> members(size_t(a->GetLength()));
    for (Integer i = 0; i < a->GetLength(); ++i) a->Get({i}, members[size_t(i)]);
    // The members go through the Variant array branch below. An empty set is passed with bounds
    // 0..-1, so the loop there does not run and the mask is 0.
    return SetMaskOf(P, members.empty() ? VarArrayCreate({0, -1}, varVariant)
                                        : VarArrayOf(members.data(), Integer(members.size())));
  }
  if (VarIsArray(V)) {
    PTypeData td = GetTypeData(P->PropType);
    PTypeData comp = td && td->CompType ? GetTypeData(td->CompType) : nullptr;
    // Without type data for the members, any ordinal that has a bit in the mask is accepted.
    const Integer lo = comp ? comp->MinValue : 0, hi = comp ? comp->MaxValue : 31;
    Integer mask = 0;
    for (Integer i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i) {
      const Variant e = VarArrayGet(V, {i});
      Int64 ord = 0;
      if (VarIsStr(e)) {
        // Names can be resolved only through the member type; without one each name counts as
        // unknown and is refused.
        ord = comp && td->CompType ? GetEnumValue(td->CompType, VarToStr(e)) : -1;
        if (ord < 0) RaiseScriptFailure(u"Invalid value '" + VarToStr(e) + u"' for set property " + P->Name);
      } else {
        ord = ToIntegral(e);
      }
      // This must come before the shift: the mask has 32 bits, so an ordinal above 31 has no place
      // in it even when the member type allows it.
      if (ord < lo || ord > hi || ord > 31)
        RaiseScriptFailure(u"Set member " + IntToStr(Integer(ord)) + u" out of range for property " + P->Name);
      mask |= Integer(1u << unsigned(ord));
    }
    return mask;
  }
  // A plain number is the mask itself, not a member: 5 means members 0 and 2.
  return Integer(ToIntegral(V));
}

bool IsBooleanType(PTypeInfo T) {
  PTypeData td = GetTypeData(T);
  // The base type decides, so a type derived from Boolean counts as one. The comparison by name
  // accepts a Boolean whose type record is not the one for bool.
  PTypeInfo base = td && td->BaseType ? td->BaseType : T;
  return base == TypeInfoOf<bool>() || SameText(base->Name, u"Boolean");
}

}  // namespace

bool HasPublishedMember(const TZELScriptObject* Obj, const String& Name) {
  return Obj && HasPublishedProperty(Obj->Instance, Name);
}

TComponent* OwnedComponentNamed(const TZELScriptObject* Obj, const String& Name) {
  // Only direct components are searched, not those that they own in turn, and the first match
  // without regard to case wins. A null object or an instance that is no component gives nullptr.
  if (auto* c = dynamic_cast<TComponent*>(Obj ? Obj->Instance : nullptr))
    for (Integer k = 0; k < c->ComponentCount(); ++k)
      if (SameText(c->Components(k)->Name(), Name)) return c->Components(k);
  return nullptr;
}

bool PublishedOverWrapper(const TZELScriptObject* Obj, const TZELPropertyDefinition* Prop) {
  // A property with index groups is excluded, because the published read and write calls here take
  // no index.
  return Obj && Obj->Instance && Prop && Prop->IndexGroupCount == 0 && HasPublishedMember(Obj, Prop->Name);
}

void GetPublishedProperty(TZelScripter& S, TZELScriptObject* Obj, const String& Name, Variant& Result) {
  TObject* I = Obj ? Obj->Instance : nullptr;
  if (!I) RaiseScriptFailure(errVariantToScriptObjectConversion);
  // A published property comes before an owned component, so it hides a component of the same
  // name.
  if (PPropInfo p = PublishedInfo(Obj, Name)) return ReadPublishedInfo(S, Obj, p, Result);
  if (TComponent* c = OwnedComponentNamed(Obj, Name)) {
    Result = S.WrapHostObject(c)->ToValue();
    return;
  }
  NotFound(Obj, Name);
}

PPropInfo FindPublishedInfo(const TZELScriptObject* Obj, const String& Name) { return PublishedInfo(Obj, Name); }

bool IsDirectIntegerInfo(PPropInfo P) {
  // Characters, enumerations and Int64 properties answer false, although the first two are also
  // read with GetOrdProp.
  return P && P->IsReadable() && P->PropType && P->PropType->Kind == tkInteger &&
         P->Access->Storage == TPropStorage::Ordinal;
}

void ReadPublishedInfo(TZelScripter& S, TZELScriptObject* Obj, PPropInfo p, Variant& Result) {
  // Result is assigned only when there is a value to give. A nil object property or a kind without
  // a script form leaves it as the caller passed it.
  TObject* I = Obj ? Obj->Instance : nullptr;
  if (!I) RaiseScriptFailure(errVariantToScriptObjectConversion);
  {
    if (!p->IsReadable()) RaiseScriptFailure(u"Cannot read write-only property " + p->Name);
    switch (p->PropType->Kind) {
      case tkInteger: Result = Integer(GetOrdProp(I, p)); return;
      case tkChar:
      case tkWChar: Result = String(1, Char(GetOrdProp(I, p))); return;
      case tkEnumeration:
        // Booleans share the enumeration kind, so they are picked out here to reach the script as
        // True or False and not as 1 or 0.
        if (IsBooleanType(p->PropType))
          Result = GetOrdProp(I, p) != 0;
        else
          Result = Integer(GetOrdProp(I, p));
        return;
      case tkFloat: Result = Double(GetFloatProp(I, p)); return;
      case tkString:
      case tkLString:
      case tkWString: Result = GetStrProp(I, p); return;
      case tkSet: SetToArray(Integer(GetOrdProp(I, p)), S, Result); return;
      case tkClass:
        if (TObject* o = GetObjectProp(I, p)) Result = S.WrapHostObject(o)->ToValue();
        return;
      case tkVariant: Result = GetVariantProp(I, p); return;
      case tkInt64: Result = GetInt64Prop(I, p); return;
      // An event reads as the method value the script bound to it.
      case tkMethod: Result = EventMethodValue(S, GetMethodProp(I, p)); return;
      default: return;  // the rest have no script form
    }
  }
}

void PutPublishedProperty(TZelScripter& S, TZELScriptObject* Obj, const String& Name, const Variant& Value) {
  TObject* I = Obj ? Obj->Instance : nullptr;
  if (!I) RaiseScriptFailure(errVariantToScriptObjectConversion);
  PPropInfo p = PublishedInfo(Obj, Name);
  // There is no fallback to owned components as in reading: a component's name can be read but not
  // assigned.
  if (!p) NotFound(Obj, Name);
  if (!p->IsWritable()) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {p->Name});
  // References are followed once here, so the tag tests below see the value itself.
  const Variant& v = *Dereference(&Value);
  switch (p->PropType->Kind) {
    case tkInteger: SetOrdProp(I, p, ToIntegral(v)); return;
    case tkChar:
    case tkWChar: SetOrdProp(I, p, ToCharCode(v)); return;
    case tkEnumeration: {
      if (v.VType == varBoolean) return SetOrdProp(I, p, v.VBoolean ? 1 : 0);
      if (VarIsStr(v)) {
        const Integer ord = GetEnumValue(p->PropType, VarToStr(v));
        PTypeData td = GetTypeData(p->PropType);
        // The bounds are tested as well as the lookup, so a subrange refuses a name beyond its own
        // limits.
        if (ord < 0 || (td && (ord < td->MinValue || ord > td->MaxValue)))
          RaiseScriptFailure(u"'" + VarToStr(v) + u"' is not a value of the type of property " + p->Name);
        return SetOrdProp(I, p, ord);
      }
      // Numbers are rounded before the range check: 1.4 becomes 1 and is then compared with the
      // type's bounds.
      const Int64 ord = ToIntegral(v);
      PTypeData td = GetTypeData(p->PropType);
      if (td && (ord < td->MinValue || ord > td->MaxValue))
        RaiseScriptFailure(IntToStr(Integer(ord)) + u" is not a value of the type of property " + p->Name);
      return SetOrdProp(I, p, ord);
    }
    case tkFloat: SetFloatProp(I, p, VarToDouble(v)); return;
    case tkString:
    case tkLString:
    case tkWString:
      // These small integer types are taken as a character code, so 65 stores "A". Other values
      // that are not text, such as a Double, are stored as their text form.
      if (v.VType == varInteger || v.VType == varSmallint || v.VType == varByte)
        return SetStrProp(I, p, String(1, Char(VarToInt(v))));
      if (VarIsStr(v)) return SetStrProp(I, p, VarToStr(v));
      return SetStrProp(I, p, S.ValueToText(v));
    case tkSet: SetOrdProp(I, p, SetMaskOf(p, v)); return;
    case tkClass: {
      if (IsUndefined(v)) return SetObjectProp(I, p, nullptr);
      TZELScriptObject* o = ValueToObject(v);
      // The heap is asked before Instance is read, since the value may name an object already
      // freed.
      if (!o || !S.ScriptObjects().IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
      // The host property receives the host object behind the wrapper, not the script object.
      SetObjectProp(I, p, o->Instance);
      return;
    }
    case tkVariant: SetVariantProp(I, p, v); return;
    case tkInt64: SetInt64Prop(I, p, ToIntegral(v)); return;
    case tkMethod: BindHostEvent(S, Obj, p, v); return;
    default: RaiseScriptFailure(errIncompatibleTypes);
  }
}
