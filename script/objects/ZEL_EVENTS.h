// Method values and host events bound to script routines.
//
// A method value is what the address operator makes of a routine (@Proc,
// @Obj.Method): a script object whose instance is a TZELDelegate holding the
// routine and the Self it runs with. Calling a variable that holds one calls
// that routine; assigning one to a published event property of a host object
// binds a TZELEventHandler, which the host then calls like any other handler:
// the event's arguments become script values, the routine runs in a nested
// run, and var parameters are written back to the host's variables.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/TypInfo.h"
#include "script/objects/ZEL_OBJECTS.h"

class TZelScripter;

// A new method value (collected with the run's objects unless something keeps
// it). SubId is a script routine (a SUB symbol), or minus the index of a host
// method definition in the global list.
Variant MakeMethodValue(TZelScripter& S, Integer SubId, const Variant& Self);

class TZELEventHandler {
 public:
  TZELEventHandler(TZelScripter& S, Integer SubId, const Variant& Self, TObject* Instance, PPropInfo Prop);
  TZelScripter& Scripter;
  Integer SubId;
  Variant SelfValue;
  TObject* Instance;  // the host object whose event is bound; nil once freed by the script
  PPropInfo PropInfo;
  TMethod OldHandler;
  Integer Mode = 0;  // the scripter's OverrideHandlerMode when bound
  // What TMethod::Code points at; Data is the handler.
  TMethodCode Code;
  TMethod AsMethod() { return TMethod{&Code, this}; }
};

// The handlers of one scripter. Clear empties every bound event property that
// still holds its handler (of an instance that is still alive) and frees them.
class TZELEventHandlerList {
 public:
  ~TZELEventHandlerList() { Clear(); }
  TZELEventHandler* Add(std::unique_ptr<TZELEventHandler> H);
  // The instance was freed through the script: its handlers forget it.
  void Forget(const TObject* Instance);
  void Clear();
  Integer Count() const { return Integer(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TZELEventHandler>> FItems;
};

// The method value behind an event property's handler when this scripter bound
// it; empty for any other handler.
Variant EventMethodValue(TZelScripter& S, const TMethod& M);

// Binds the method value V to event property Prop of Obj's host instance (an
// empty value clears the event). Anything but a method value of a script
// routine raises "Incompatible types".
void BindHostEvent(TZelScripter& S, TZELScriptObject* Obj, PPropInfo Prop, const Variant& V);
