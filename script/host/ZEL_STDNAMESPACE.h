// The standard namespace every scripter finds without an import unit: type
// aliases, the standard routines (procedures over the routine frame,
// TZELMethodBody) and the engine's constants. Registered once at start-up,
// right after the definition list is made, so its entries come first
// (StandardDefinitionCount counts them).
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"

class TZELCode;
class TZelScripter;
class TZELScriptObject;
class TZELArray;

void RegisterStandardNamespace();
// The root class's methods every object answers (ClassType, ClassParent,
// InheritsFrom, InstanceSize, ClassInfo, GetInterface) when its class declares
// none of that name; false when Name is none of them or the arguments do not fit.
bool IsRootMethodName(const String& Name);
bool CallRootMethod(TZelScripter& S, TZELCode& C, TZELScriptObject* O, const String& Name, Integer ArgCount,
                    Integer ResultId);
inline constexpr TUnitInfo StandardNamespaceUnit = {"ZEL_STDNAMESPACE", &RegisterStandardNamespace, nullptr};
// The array class's methods on a script array (Get, Put, ClearIndexes, AddIndex,
// _Get, _Put); false when Name is none of them.
// TZELArray.Create(Bounds): a new array value with those upper bounds.
Variant NewArrayFromBounds(TZelScripter& S, const Variant& Bounds);
bool CallArrayMethod(TZelScripter& S, TZELCode& C, TZELArray& A, const String& Name, Integer ArgCount,
                     Integer ResultId);
