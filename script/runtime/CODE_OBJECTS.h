// Handlers of scopes and objects that every compiled module passes through: the
// with and namespace scopes (BEGIN WITH, END WITH, USE NAMESPACE, END OF
// NAMESPACE), making objects (CREATE OBJECT, CREATE RESULT), member references
// (CREATE REF), run-time name binding (EVAL WITH), the DESTROY family, RELEASE
// and DO NOT DESTROY, and PUT PROPERTY on script objects.
#pragma once

#include "script/core/BASE_CODE.h"

void RegisterObjectHandlers();

// CREATE REF's binding of member reference Ref to Object (a script object
// that the variable Holder holds), with the instruction's flags: nothing when
// bound to it so already.
void BindMemberReference(TZELCode& C, Integer Holder, Integer Ref, const Variant& Object, Integer Flags);
// Whether the reference Ref (its record) is bound to Object with Flags already
// (the same call made again): binding it then changes nothing.
inline bool MemberReferenceBound(const TZelSymbolRec& Ref, const Variant& Object, Integer Flags) {
  return Ref.Knd == KindREF && Ref.Misc == Flags && Ref.Addr && Ref.Addr->VType == varScriptObject &&
         Ref.Addr->VPointer == Object.VPointer;
}
