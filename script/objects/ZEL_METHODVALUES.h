// Method values, and event properties that hold them.
//
// A method value is what the address operator makes of a routine (@Proc,
// @Obj.Method): a script object whose instance is a TZELDelegate holding the
// routine and the Self it runs with. Calling a variable that holds one calls
// that routine; assigning one to a published event property of a host object
// binds the routine to the event (BindScriptEvent), and reading the property
// back gives the method value again.
#pragma once

#include "platform/rtl/TypInfo.h"
#include "script/objects/ZEL_OBJECTS.h"

class TZelScripter;

// A new method value (collected with the run's objects unless something keeps
// it). SubId is a script routine (a SUB symbol), or minus the index of a host
// method definition in the global list.
Variant MakeMethodValue(TZelScripter& S, Integer SubId, const Variant& Self);

// The method value behind an event property's handler when this scripter bound
// it; empty for any other handler.
Variant EventMethodValue(TZelScripter& S, const TMethod& M);

// Binds the method value V to event property Prop of Obj's host instance (an
// empty value clears the event). Anything but a method value of a script
// routine raises "Incompatible types".
void BindHostEvent(TZelScripter& S, TZELScriptObject* Obj, PPropInfo Prop, const Variant& V);
