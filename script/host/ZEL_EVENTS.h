// Host events bound to script routines, and calls from host code into a script.
//
// A script that assigns one of its routines to an event property of a host
// object gets a TZELEventHandler behind that method value: the host fires the
// event the one way every event is fired (packed, typed argument references,
// TMethodCode::Invoke), and the handler converts each argument to a script value
// by the event's method type, runs the routine through CallScriptRoutine, writes
// the var parameters back as whole values of their own type, and calls the
// handler the binding replaced before or after the script when the scripter's
// OverrideHandlerMode says so.
//
// By reference is what the event's method type says of a parameter; a routine
// that declares var where the event passes a value is refused when it is bound.
//
// The scripter owns its handlers (EventHandlers). A handler stops touching its
// instance once the instance is destroyed: components tell the scripter (free
// notification), other objects are checked against the live-object registry.
#pragma once

#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "script/scripter/ZEL_SCRIPTER.h"

class TZELEventHandler : public TObject {
  ZEL_DECLARE_CLASS(TZELEventHandler, TObject)
  // SubId may name a class (TYPE symbol): its first method is taken.
  TZELEventHandler(TZelScripter* AScripter, const Variant& ASelfValue, Integer ASubId, PTypeInfo MethodType);

  TZelScripter* Scripter;
  Integer SubId;
  Variant SelfValue;
  Integer ParamCount = 0;
  std::vector<String> ParamTypeNames;
  // Per parameter: passed by reference (var or out) by the event's own flags.
  std::vector<bool> ParamByRef;
  PTypeInfo MethodType;
  TObject* Instance = nullptr;
  PPropInfo PropInfo = nullptr;
  TMethod OldHandler;
  TZelOverrideHandlerMode Mode = ZelOHM::Replace;
  // What the bound method value's Code points at (Data is the handler).
  TMethodCode Code;
  TMethod AsMethod() { return TMethod{&Code, this}; }
};

class TZELEventHandlerList : public TObject {
  ZEL_DECLARE_CLASS(TZELEventHandlerList, TObject)
  ~TZELEventHandlerList() override;
  Integer Count() const { return Integer(FItems.size()); }
  TZELEventHandler* Items(Integer I) const { return FItems[size_t(I)]; }
  void Add(TZELEventHandler* H) { FItems.push_back(H); }
  // Empties the bound event property of every instance still alive, frees the
  // handlers.
  void Clear();
  // Instance is being destroyed: its handlers forget it.
  void InstanceRemoved(TObject* Instance);

 private:
  std::vector<TZELEventHandler*> FItems;
};

// Binds the script routine SubId (Self: SelfValue) to the event property PropInfo
// of Instance: the handler replaces the property's method value. Raises
// TZELScriptFailure when the routine cannot serve the event (not a routine, more
// parameters than the event, a var parameter the event passes by value).
TZELEventHandler* BindScriptEvent(TZelScripter& Scripter, TObject* Instance, PPropInfo PropInfo, Integer SubId,
                                  const Variant& SelfValue);
// The handler behind M when it is one this scripter bound, else nullptr.
TZELEventHandler* BoundEventHandler(TZelScripter& Scripter, const TMethod& M);
// The same for the event property named PropName.
TZELEventHandler* BindScriptEvent(TZelScripter& Scripter, TObject* Instance, const String& PropName,
                                  const String& RoutineName);

// Runs the script routine SubId with Self and the arguments; a vtVariant argument
// is the host's own Variant, which a var parameter changes in place. Result gets
// the routine's result. Script errors are recorded and shown by the scripter.
void CallScriptRoutine(TZelScripter& Scripter, Integer SubId, const Variant& SelfValue, Variant& Result,
                       bool IsEvent, const TVarRec* Args, Integer ArgCount);
// Calls the script routine by name with by-value arguments; answers its result.
Variant CallScriptRoutine(TZelScripter& Scripter, const String& RoutineName, std::initializer_list<Variant> Args);

bool IsLiveScriptObject(TZelScripter& Scripter, const Variant& Obj);
// The routine (SUB symbol) named Name at the global level, 0 when none.
Integer FindScriptRoutine(TZelScripter& Scripter, const String& Name);
