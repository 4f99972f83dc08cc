/*
 * Checks an event's Pascal declaration against its C++ signature and yields the type info used to
 * pack the arguments of a call. ResolveEventTypes compares the overall shape first, then has
 * Resolve look up each declared type name and compare storage class and size. A disagreement ends
 * in Mismatch, which throws, so a caller gets a complete table or an exception.
 */
#include "platform/rtl/Events.h"

namespace {
// Which C++ storage a type kind needs: parameters whose declared type and C++
// type disagree here would be read or written with the wrong layout.
int StorageClass(TTypeKind K) {
  switch (K) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64:
      return 1;
    case tkFloat:
      return 2;
    case tkString:
    case tkLString:
    case tkWString:
      return 3;
    case tkClass:
      return 4;
    case tkMethod:
      return 5;
    case tkInterface:
      return 6;
    case tkVariant:
      return 7;
    default:
      // Unlisted kinds share class 0, so they fit each other but no listed kind.
      return 0;
  }
}

std::size_t StorageSize(PTypeInfo T) {
  switch (T->Kind) {
    case tkInt64:
      return 8;
    case tkFloat:
      switch (T->Data.FloatType) {
        case ftSingle:
          return sizeof(float);
        case ftDouble:
          return sizeof(double);
        case ftExtended:
          return sizeof(long double);
        default:
          return 8;
      }
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
      return OrdTypeSize(T->Data.OrdType);
    default:
      return 0;  // not compared
  }
}

[[noreturn]] void Mismatch(PTypeInfo MethodType, const String& What) {
  throw EInvalidOperation(u"Event type " + (MethodType ? MethodType->Name : String()) +
                          u" does not fit its C++ signature: " + What);
}

PTypeInfo Resolve(PTypeInfo MethodType, const String& TypeName, PTypeInfo Cpp, std::size_t CppSize,
                  const String& What) {
  PTypeInfo declared = TypeName.empty() ? nullptr : TypeInfoOf(TypeName);
  // A class named in the text may not have its type info yet; the C++ type then
  // speaks for it.
  if (!declared) return Cpp;
  // Without C++ type info there is nothing to compare, so the declared type is taken unchecked.
  if (!Cpp) return declared;
  if (StorageClass(declared->Kind) != StorageClass(Cpp->Kind)) Mismatch(MethodType, What);
  // Catches what the class check lets through: a 4-byte ordinal declared for an Int64 parameter is
  // class 1 on both sides, but 4 != 8. Size 0 skips the test.
  std::size_t s = StorageSize(declared);
  if (s && s != CppSize) Mismatch(MethodType, What);
  return declared;
}
}  // namespace

namespace zel_detail {
void ResolveEventTypes(PTypeInfo MethodType, const PTypeInfo* CppTypes, const std::size_t* CppSizes,
                       const bool* CppByRef, std::size_t Count, bool HasResult, PTypeInfo* Out) {
  // Must come first, because the parameter list read below belongs to a tkMethod type.
  if (!MethodType || MethodType->Kind != tkMethod) Mismatch(MethodType, u"no method type");
  const TTypeData& d = MethodType->Data;
  if (d.ParamList.size() != Count) Mismatch(MethodType, u"parameter count");
  if ((d.MethodKind == mkFunction) != HasResult) Mismatch(MethodType, u"result");
  for (std::size_t i = 0; i < Count; ++i) {
    const TParamFlags& f = d.ParamList[i].Flags;
    if ((f.Contains(pfVar) || f.Contains(pfOut)) != CppByRef[i])
      Mismatch(MethodType, d.ParamList[i].ParamName);
    Out[i] = Resolve(MethodType, d.ParamList[i].TypeName, CppTypes[i], CppSizes[i], d.ParamList[i].ParamName);
  }
  // Out needs Count + 1 slots; a procedure with one parameter fills Out[0] and sets Out[1] to
  // null.
  Out[Count] =
      HasResult ? Resolve(MethodType, d.ResultType, CppTypes[Count], CppSizes[Count], u"Result") : nullptr;
}
}  // namespace zel_detail

// Only declares the method types; parameters are checked at the first call that has a handler.
void Events_Initialize() {
  TNotifyEvent::TypeInfo();
  TGetStrProc::TypeInfo();
}
