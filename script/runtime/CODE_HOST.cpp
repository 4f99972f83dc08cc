#include "script/runtime/CODE_HOST.h"

#include <vector>

#include "platform/classes/Classes.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_EVENTS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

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
    if (auto* s = dynamic_cast<TZelScripter*>(C.Scripter())) list = &s->Definitions();
  }
  if (!list || index < 0 || index >= list->Count()) return nullptr;
  return list->Records(index);
}

void InvokeHostMethod(TZELCode& C, TZELMethodDefinition& Def, const Variant& SelfValue, Variant* const* Args,
                      Integer ArgCount, Variant& Result) {
  auto* S = dynamic_cast<TZelScripter*>(C.Scripter());
  C.LastArgCount = ArgCount;
  TZELScriptObject* self = ValueToObject(*Dereference(&SelfValue));
  if (self && S && !S->ScriptObjects().IsAlive(self)) self = nullptr;
  if (!Def.Invoker && !Def.Address && Def.Callback) {
    // A standard routine: its frame is the scripter's one method body.
    if (Def.ParamCount != -1 && ArgCount < Def.ParamCount) RaiseScriptFailure(errNotEnoughParameters);
    if (Def.ParamCount != -1 && ArgCount > Def.ParamCount) RaiseScriptFailure(errTooManyParameters);
    if (!S) RaiseScriptFailure(errInternalError);
    TZELMethodBody& body = S->MethodBody();
    body.Reset();
    body.ParamCount = ArgCount;
    for (Integer i = 0; i < ArgCount; ++i) body.Param(i).Value = Dereference(Args[i]);
    Variant selfCopy = *Dereference(&SelfValue);
    body.SelfRef = &selfCopy;
    body.Name = Def.Name;
    Result.Clear();
    body.Result.Value = &Result;
    Def.Callback(body);
    body.Result.Value = nullptr;
    body.SelfRef = nullptr;
    return;
  }
  TObject* instance = self && !(Def.Flags & dfStatic) ? self->Instance : nullptr;
  if (Def.MethodKind == 3) {
    // A destructor frees the host object and the script object that wrapped it.
    if (instance && S) {
      S->EventHandlers().InstanceRemoved(instance);
      self->Instance = nullptr;
      self->OwnsInstance = false;
      delete instance;
      S->ScriptObjects().FreeObject(self);
    }
    return;
  }
  if (instance && SameText(Def.Name, u"Clear"))
    if (auto* strings = dynamic_cast<TStrings*>(instance)) {
      strings->Clear();
      return;
    }
  Result.Clear();
  InvokeHostDefinition(S, Def, instance, Args, ArgCount, Result);
}

void CallHostMethod(TZELCode& C, TZELMethodDefinition& Def, Variant* SelfValue, Integer ArgCount, Integer ResultId) {
  std::vector<Variant*> args(size_t(ArgCount > 0 ? ArgCount : 0));
  for (Integer i = ArgCount - 1; i >= 0; --i) {
    auto* p = reinterpret_cast<Variant*>(C.Stack.Pop());
    args[size_t(i)] = p && p != &Undefined ? Dereference(p) : nullptr;
  }
  // A missing argument reads as undefined; a var parameter given none writes
  // into a scratch value, never into the shared undefined value.
  std::vector<Variant> scratch(args.size());
  for (size_t i = 0; i < args.size(); ++i)
    if (!args[i]) args[i] = &scratch[i];
  Variant result;
  InvokeHostMethod(C, Def, SelfValue ? *SelfValue : Variant(), args.data(), ArgCount, result);
  if (ResultId > 0) {
    TZELSymbolTable& T = *C.Symbols();
    T.SetKind(ResultId, KindVAR);
    *T.OwnSlot(ResultId) = result;
  }
  ++C.N;
}
