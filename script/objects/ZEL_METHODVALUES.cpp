/*
 * Turns routines into script values and carries them to and from host events: binding unpacks a
 * delegate into its routine and Self for BindScriptEvent, and reading builds a new method value
 * from the handler bound to the event.
 */
#include "script/objects/ZEL_METHODVALUES.h"

#include "platform/rtl/SysUtils.h"
#include "script/host/ZEL_EVENTS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

Variant MakeMethodValue(TZelScripter& S, Integer SubId, const Variant& Self) {
  TZELScriptObject* o = S.ScriptObjects().NewObject(nullptr, 1);
  auto* d = new TZELDelegate;
  d->SubId = SubId;
  // Self is stored with references followed, so the delegate holds the receiver itself and not a
  // reference to the variable it came from.
  d->Self = *Dereference(const_cast<Variant*>(&Self));
  o->Instance = d;
  // The script object owns the delegate, so freeing the one deletes the other.
  o->OwnsInstance = true;
  return o->ToValue();
}

Variant EventMethodValue(TZelScripter& S, const TMethod& M) {
  TZELEventHandler* h = BoundEventHandler(S, M);
  return h ? MakeMethodValue(S, h->SubId, h->SelfValue) : Variant();
}

void BindHostEvent(TZelScripter& S, TZELScriptObject* Obj, PPropInfo Prop, const Variant& V) {
  TObject* I = Obj->Instance;
  const Variant& v = *Dereference(const_cast<Variant*>(&V));
  if (IsUndefined(v)) return SetMethodProp(I, Prop, TMethod{});
  TZELDelegate* d = ValueToDelegate(v);
  // Only a method value of a script routine can stand behind a host event.
  if (!d || d->SubId <= 0 || d->SubId > S.SymbolTable()->Count() || S.SymbolTable()->Kind(d->SubId) != KindSUB)
    RaiseScriptFailure(String(errIncompatibleTypes) + u": event " + Prop->Name + u" takes a script routine");
  BindScriptEvent(S, I, Prop, d->SubId, d->Self);
}
