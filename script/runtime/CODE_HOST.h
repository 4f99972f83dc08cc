// Calls of host definitions from a running script: registered methods and
// routines (through the native bridge), standard routines (through their
// callback and the scripter's one method body), and host properties read or
// written through their accessor methods.
#pragma once

#include "script/core/BASE_CODE.h"

class TZELMethodDefinition;
class TZELPropertyDefinition;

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
