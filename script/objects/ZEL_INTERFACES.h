// Host interfaces seen from scripts.
//
// A script value that stands for a host interface is a script object of the
// interface's class record (class kind 4) holding the interface (Intf). Each
// such object holds one counted reference, and each script variable holds an
// object of its own: assigning an interface copies the reference into a new
// object (AddRef), overwriting or clearing a variable that held one releases
// it, and the object a call returned is taken over by the first variable it is
// assigned to. So the count a host sees is the host's own references plus one
// per script variable, as in a Pascal program.
//
// Identity. The platform's interfaces derive virtually from IInterface, so one
// implementing object has one IInterface address: two objects hold the same
// interface exactly when their IInterface pointers are equal.
//
// Asking for an interface by id (QueryInterface) needs to know which C++ type an
// id names; each registered interface type leaves a test for its id here.
#pragma once

#include "platform/rtl/System.h"
#include "script/objects/ZEL_OBJECTS.h"

class TZelScripter;

// The id of the root interface {00000000-0000-0000-C000-000000000046}.
extern const TGUID IID_IUnknown;

// Whether an interface supports the interface type of an id.
using TZELInterfaceTest = bool (*)(IInterface* I);
void RegisterInterfaceTest(const TGUID& Guid, TZELInterfaceTest Test);
// The root id is supported by every interface; an id no type registered, by none.
bool InterfaceSupports(IInterface* I, const TGUID& Guid);

// A new collectable script object of the class named TypeName (imported on
// demand; "IUnknown" when TypeName is empty or not registered) holding I.
// nil gives an empty value; no class record at all raises "Class "%s" not
// imported".
Variant WrapInterface(TZelScripter& S, IInterface* I, const String& TypeName);
// The interface a value stands for: an interface object's, or a host object
// that implements one; nullptr for nil. Anything else raises "Incompatible types".
IInterface* InterfaceOfValue(TZelScripter& S, const Variant& V);
bool IsInterfaceObject(const TZELScriptObject* O);

// Assignment of an interface object V: the value the destination receives (V
// itself when no variable holds it yet, else a new object with its own
// reference). False when V is no interface object.
bool CopyInterfaceValue(TZelScripter& S, const Variant& V, Variant& Result);
// Before a variable's slot is overwritten with New: when it holds an interface
// object that New is not, the object lets its reference go and is freed.
void ReleaseOverwrittenInterface(TZelScripter& S, Variant& Slot, const Variant& New);
