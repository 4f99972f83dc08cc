/*
 * Connects running script code to host definitions: it finds the definition behind a symbol id,
 * passes script arguments to it and stores what comes back. CallHostMethod takes operands off the
 * stack and hands them to InvokeHostMethod, which picks the route by the kind of definition:
 * callback, interface method, destructor or general host call. Virtual objects have their own
 * path, where the scripter's handlers get the member name and the argument values. The
 * operand-stack entry points move C.N on only after the call has returned, so a raised failure
 * leaves it at the calling instruction.
 */
#include "script/runtime/CODE_HOST.h"

#include <vector>

#include "platform/classes/Classes.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_EVENTS.h"
#include "script/objects/ZEL_INTERFACES.h"
#include "script/scripter/ZEL_SCRIPTER.h"

// A negative id indexes the global list directly, so -7 gives record 7. A positive id is a symbol
// whose slot holds a negated index: a slot value of -12 gives record 12, taken from the scripter's
// own list when there is one. Id 0 leaves index at -1 and gives null, as does an index past the
// end.
TZELDefinition* HostDefinitionOfId(TZELCode& C, Integer Id) {
  Integer index = -1;
  TZELDefinitionList* list = GlobalDefinitions;
  if (Id < 0) {
    index = -Id;
  } else if (Id > 0) {
    TZELSymbolTable& T = *C.Symbols();
    const Variant* v = T.ValueSlot(Id);
    if (v->VType != varInteger || v->VInteger >= 0) return nullptr;
    index = -v->VInteger;
    if (auto* s = AsZelScripter(C.Scripter())) list = &s->Definitions();
  }
  if (!list || index < 0 || index >= list->Count()) return nullptr;
  return list->Records(index);
}

namespace {

// The interface id a script names: the interface type itself (its class
// value), an interface object (its type's id), a GUID record, or the id's text.
TZELClassDefinition* InterfaceTypeOf(TZelScripter& S, const Variant& V) {
  TGUID g{};
  if (!GuidOfValue(S, V, g)) RaiseScriptFailure(errIncompatibleTypes);
  // Only the global list is searched, so an interface that can be turned into a GUID but is not
  // registered there raises the second failure. The result is never null.
  TZELClassDefinition* d = GlobalDefinitions ? GlobalDefinitions->FindInterface(g) : nullptr;
  if (!d) RaiseScriptFailure(errInterfaceNotImported, {GuidText(g)});
  return d;
}

// The engine's own methods of IUnknown, and the calls of registered interface
// methods on the interface an object holds.
void InvokeInterfaceMethod(TZELCode& C, TZelScripter& S, TZELMethodDefinition& Def, TZELScriptObject* Self,
                           Variant* const* Args, Integer ArgCount, Variant& Result) {
  IInterface* intf = Self ? InterfaceOfValue(S, Self->ToValue()) : nullptr;
  if (!intf) RaiseScriptFailure(u"Interface method " + Def.Name + u" called on nil");
  C.LastArgCount = ArgCount;
  Result.Clear();
  switch (Def.InterfaceSlot) {
    // Queries for another interface: Args[0] names the type, Args[1] receives the object. When the
    // interface is not supported, the out variable keeps its old value and only the result code
    // tells.
    case 1: {
      if (ArgCount < 2) RaiseScriptFailure(errNotEnoughParameters);
      if (ArgCount > 2) RaiseScriptFailure(errTooManyParameters);
      TZELClassDefinition* type = InterfaceTypeOf(S, *Args[0]);
      Variant& out = *Dereference(Args[1]);
      if (!InterfaceSupports(intf, type->Guid)) {
        Result = Variant(Integer(0x80004002u));  // E_NOINTERFACE
        return;
      }
      Variant obj = WrapInterface(S, intf, type->Name);
      // Must run before the assignment below, while out still holds the value that is being
      // replaced.
      ReleaseOverwrittenInterface(S, out, obj);
      ValueToObject(obj)->IntfHeld = true;
      out = obj;
      Result = Variant(Integer(0));  // S_OK
      return;
    }
    case 2:
    case 3:
      if (ArgCount > 0) RaiseScriptFailure(errTooManyParameters);
      Result = Variant(Def.InterfaceSlot == 2 ? intf->_AddRef() : intf->_Release());
      return;
    // Any other slot is a registered method, called on intf itself, with no host instance.
    default: InvokeHostDefinition(&S, Def, nullptr, Args, ArgCount, Result, intf);
  }
}

}  // namespace

void ReleaseOverwrittenValue(TZELCode& C, Variant& Slot, const Variant& New) {
  if (auto* S = AsZelScripter(C.Scripter())) ReleaseOverwrittenInterface(*S, Slot, New);
}

// False means that nothing was written and the caller must assign in the usual way. True means the
// bytes went into the record that Slot already refers to, so Slot keeps the same object.
bool AssignToHostRecord(TZELCode& C, Variant& Slot, const Variant& Source) {
  auto* S = AsZelScripter(C.Scripter());
  TZELClassDefinition* d = S ? HostRecordOfValue(*S, Slot) : nullptr;
  if (!d) return false;
  // Objects are assigned as they are (a record is copied before), except an
  // interface type, which gives its id.
  if (TZELScriptObject* o = ValueToObject(Source);
      o && !(S->ScriptObjects().IsAlive(o) && o->IsClassObject && IsInterfaceObject(o)))
    return false;
  HostRecordBytes(*S, *d, Source, ValueToObject(Slot)->Data);
  return true;
}

void NotifyInstanceCreated(TZelScripter& S, TObject* Instance) {
  if (Instance && S.FOnDelphiInstanceCreate) S.FOnDelphiInstanceCreate(&S, Instance);
}

void NotifyInstanceDestroying(TZelScripter& S, TObject* Instance) {
  if (Instance && S.FOnDelphiInstanceDestroy) S.FOnDelphiInstanceDestroy(&S, Instance);
}

// The order of the tests matters: a definition with only a callback is handled before the
// interface, destructor and general cases, and returns without reaching them.
void InvokeHostMethod(TZELCode& C, TZELMethodDefinition& Def, const Variant& SelfValue, Variant* const* Args,
                      Integer ArgCount, Variant& Result) {
  auto* S = AsZelScripter(C.Scripter());
  C.LastArgCount = ArgCount;
  TZELScriptObject* self = ValueToObject(*Dereference(&SelfValue));
  // A script object that is no longer alive counts as no self, so its Instance is not read below.
  if (self && S && !S->ScriptObjects().IsAlive(self)) self = nullptr;
  if (!Def.Invoker && !Def.Address && Def.Callback) {
    // A standard routine: its frame is the scripter's one method body.
    if (Def.ParamCount != -1 && ArgCount < Def.ParamCount) RaiseScriptFailure(errNotEnoughParameters);
    // A ParamCount of -1 accepts any number of arguments. With a ParamCount of 2, one argument
    // fails the test above and three fail this one.
    if (Def.ParamCount != -1 && ArgCount > Def.ParamCount) RaiseScriptFailure(errTooManyParameters);
    if (!S) RaiseScriptFailure(errInternalError);
    TZELMethodBody& body = S->MethodBody();
    body.Reset();
    body.ParamCount = ArgCount;
    // The body gets pointers to the dereferenced arguments, not copies, so what the callback
    // writes to a parameter lands in the caller's variable.
    for (Integer i = 0; i < ArgCount; ++i) body.Param(i).Value = Dereference(Args[i]);
    Variant selfCopy = *Dereference(&SelfValue);
    body.SelfRef = &selfCopy;
    body.Name = Def.Name;
    Result.Clear();
    body.Result.Value = &Result;
    Def.Callback(body);
    // The body belongs to the scripter and outlives this call, while selfCopy does not, so both
    // pointers are dropped here.
    body.Result.Value = nullptr;
    body.SelfRef = nullptr;
    return;
  }
  if (Def.IsInterfaceMethod) {
    if (!S) RaiseScriptFailure(errInternalError);
    return InvokeInterfaceMethod(C, *S, Def, self, Args, ArgCount, Result);
  }
  // Stays null for a static method, for a missing self and for a script object without a host
  // instance.
  TObject* instance = self && !(Def.Flags & dfStatic) ? self->Instance : nullptr;
  if (Def.MethodKind == 3) {
    // A destructor frees the host object and the script object that wrapped it.
    if (instance && S) {
      // The handler is told first, while the instance still exists. The wrapper's fields are then
      // cleared before the delete, so FreeObject finds no instance to deal with.
      NotifyInstanceDestroying(*S, instance);
      S->EventHandlers().InstanceRemoved(instance);
      self->Instance = nullptr;
      self->OwnsInstance = false;
      delete instance;
      S->ScriptObjects().FreeObject(self);
    }
    return;
  }
  // Clear on a string list goes straight to the virtual method, whatever Def says, and leaves
  // Result as it was.
  if (instance && SameText(Def.Name, u"Clear"))
    if (auto* strings = dynamic_cast<TStrings*>(instance)) {
      strings->Clear();
      return;
    }
  Result.Clear();
  InvokeHostDefinition(S, Def, instance, Args, ArgCount, Result);
  // Only a constructor called without an instance is reported as a creation; one run on an
  // existing object is not.
  if (Def.MethodKind == 2 && S && !instance)
    if (TZELScriptObject* made = ValueToObject(Result); made && S->ScriptObjects().IsAlive(made))
      NotifyInstanceCreated(*S, made->Instance);
}

void CallHostMethod(TZELCode& C, TZELMethodDefinition& Def, Variant* SelfValue, Integer ArgCount, Integer ResultId) {
  std::vector<Variant*> args(size_t(ArgCount > 0 ? ArgCount : 0));
  // The last argument is on top of the stack, so the array is filled from the end: with three
  // arguments the first pop gives args[2].
  for (Integer i = ArgCount - 1; i >= 0; --i) {
    auto* p = reinterpret_cast<Variant*>(C.Stack.Pop());
    args[size_t(i)] = p && p != &Undefined ? Dereference(p) : nullptr;
  }
  // A missing argument reads as undefined; a var parameter given none writes
  // into a scratch value, never into the shared undefined value.
  std::vector<Variant> scratch(args.size());
  // scratch has its full size before any address is taken, so these pointers stay valid through
  // the call.
  for (size_t i = 0; i < args.size(); ++i)
    if (!args[i]) args[i] = &scratch[i];
  Variant result;
  InvokeHostMethod(C, Def, SelfValue ? *SelfValue : Variant(), args.data(), ArgCount, result);
  // A ResultId of 0 or less discards the result. Otherwise the symbol is made a plain variable
  // before its own slot is written.
  if (ResultId > 0) {
    TZELSymbolTable& T = *C.Symbols();
    T.SetKind(ResultId, KindVAR);
    *T.OwnSlot(ResultId) = result;
  }
  ++C.N;
}

// ---- virtual objects ---------------------------------------------------------------

TZELVirtualObjectDefinition* AddVirtualObject(TZelScripter& S, const String& Name) {
  // Adding a name twice gives back the existing definition, so callers need not check first.
  if (auto* d = dynamic_cast<TZELVirtualObjectDefinition*>(S.Definitions().FindDefinition(Name, dkVirtualObject, nullptr)))
    return d;
  auto* d = new TZELVirtualObjectDefinition();
  d->Kind = dkVirtualObject;
  d->Name = Name;
  S.Definitions().AppendDefinition(d);
  return d;
}

namespace {

// A virtual object is recognised by having no ClassRec and by its Instance being the definition
// itself.
TZELVirtualObjectDefinition* VirtualObjectOf(const TZELScriptObject* O) {
  return O && !O->ClassRec ? dynamic_cast<TZELVirtualObjectDefinition*>(O->Instance) : nullptr;
}

// The top Count operands, in source order.
std::vector<Variant> PopArguments(TZELCode& C, Integer Count) {
  // A negative Count gives an empty list and pops nothing.
  std::vector<Variant> args(size_t(std::max<Integer>(Count, 0)));
  for (Integer i = Count - 1; i >= 0; --i) C.PopValue(args[size_t(i)]);
  return args;
}

}  // namespace

bool CallVirtualObjectMember(TZELCode& C, TZELScriptObject* O, Integer NameId, Integer ArgCount, Integer ResultId) {
  TZELVirtualObjectDefinition* d = VirtualObjectOf(O);
  // Returns before the stack is touched, so the operands are still there for the caller to handle
  // the member another way.
  if (!d) return false;
  auto& S = static_cast<TZelScripter&>(*C.Scripter());
  // Either form of handler is enough; the failure is raised before any operand is popped.
  if (!S.OnVirtualObjectMethodCall && !S.FOnVirtualObjectMethodCallEvent)
    RaiseScriptFailure(errNoVirtualObjectMethodCallHandler);
  const std::vector<Variant> args = PopArguments(C, ArgCount);
  Variant r = S.CallVirtualObjectMethod(d->Name, S.Names()->Strings(NameId), args);
  if (ResultId > 0) {
    TZELSymbolTable& T = *C.Symbols();
    T.SetKind(ResultId, KindVAR);
    *T.OwnSlot(ResultId) = r;
  }
  ++C.N;
  return true;
}

// ArgCount includes the value being assigned, which lies on top of the stack. With an ArgCount of
// 3, the value is popped first and the two indexes after it, which PopArguments returns in source
// order.
bool PutVirtualObjectProperty(TZELCode& C, TZELScriptObject* O, Integer NameId, Integer ArgCount) {
  TZELVirtualObjectDefinition* d = VirtualObjectOf(O);
  if (!d) return false;
  auto& S = static_cast<TZelScripter&>(*C.Scripter());
  if (!S.OnVirtualObjectPutProperty && !S.FOnVirtualObjectPutPropertyEvent)
    RaiseScriptFailure(errNoVirtualObjectPutPropertyHandler);
  Variant value;
  C.PopValue(value);
  const std::vector<Variant> indexes = PopArguments(C, ArgCount - 1);
  S.PutVirtualObjectProperty(d->Name, S.Names()->Strings(NameId), indexes, value);
  ++C.N;
  return true;
}
