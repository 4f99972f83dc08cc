// The standard namespace every scripter finds without an import unit: type
// aliases, the standard routines (procedures over the routine frame,
// TZELMethodBody) and the engine's constants. Registered once at start-up,
// right after the definition list is made, so its entries come first
// (StandardDefinitionCount counts them).
#pragma once

#include "platform/rtl/Units.h"

void RegisterStandardNamespace();
inline constexpr TUnitInfo StandardNamespaceUnit = {"ZEL_STDNAMESPACE", &RegisterStandardNamespace, nullptr};
