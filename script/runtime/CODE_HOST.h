// Calls of host definitions from a running script: registered methods and
// routines (through the native bridge), standard routines (through their
// callback and the scripter's one method body), and host properties read or
// written through their accessor methods.
#pragma once

#include "script/core/BASE_CODE.h"

class TZELMethodDefinition;
class TZELPropertyDefinition;
class TZELScriptObject;
class TZELVirtualObjectDefinition;
class TZelScripter;
class TObject;

// The definition behind an imported symbol id: a negative id names an entry of
// the global list; a positive one holds minus that index in its value. nullptr
// when the id is no host definition.
class TZELDefinition;
TZELDefinition* HostDefinitionOfId(TZELCode& C, Integer Id);

// Calls Def with the top ArgCount operand-stack entries (first argument deepest)
// on the object in SelfValue (nullptr or a non-object for a routine), stores the
// result into symbol ResultId (when not 0) and advances N.
void CallHostMethod(TZELCode& C, TZELMethodDefinition& Def, Variant* SelfValue, Integer ArgCount, Integer ResultId);

// The same call outside the operand stack: Args are the argument Variants.
void InvokeHostMethod(TZELCode& C, TZELMethodDefinition& Def, const Variant& SelfValue, Variant* const* Args,
                      Integer ArgCount, Variant& Result);

// An assignment is about to overwrite Slot (which holds an object) with New: an
// interface the slot's variable held is released (ZEL_INTERFACES.h).
void ReleaseOverwrittenValue(TZELCode& C, Variant& Slot, const Variant& New);
// An assignment of Source to a variable whose Slot holds a host record, when
// Source is no object or an interface type: Source's bytes go into the record
// (a GUID's text or an interface type's id into a TGUID); a value that gives
// none raises. False, nothing done, when Slot holds no host record or Source
// is another object.
bool AssignToHostRecord(TZELCode& C, Variant& Slot, const Variant& Source);

// Host instances made and freed by scripts: OnDelphiInstanceCreate with every
// host instance a constructor call returns, OnDelphiInstanceDestroy with the
// instance just before a script's destructor call frees it (each when assigned).
void NotifyInstanceCreated(TZelScripter& S, TObject* Instance);
void NotifyInstanceDestroying(TZelScripter& S, TObject* Instance);

// Virtual objects: names the host answers for at run time. Scripts use such a
// name like an object (V.Prop, V.Method(1, 2), V.Prop := X, V.Items[1] := X);
// every read and call goes to the scripter's OnVirtualObjectMethodCall, every
// write to OnVirtualObjectPutProperty. Without the handler the script fails
// with "Not assigned On... event handler".
TZELVirtualObjectDefinition* AddVirtualObject(TZelScripter& S, const String& Name);
// The CALL of member NameId on O with ArgCount arguments on the operand stack,
// when O stands for a virtual object (false, nothing done, otherwise).
bool CallVirtualObjectMember(TZELCode& C, TZELScriptObject* O, Integer NameId, Integer ArgCount, Integer ResultId);
// PUT PROPERTY of member NameId on O: ArgCount - 1 indexes and the value on the
// operand stack.
bool PutVirtualObjectProperty(TZELCode& C, TZELScriptObject* O, Integer NameId, Integer ArgCount);
