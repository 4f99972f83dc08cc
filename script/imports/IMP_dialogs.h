// Scripts' view of the platform's dialogs unit: namespace "dialogs" with the
// dialog components, their public members, the message and input routines,
// and the types and constants those use.
#pragma once

#include "platform/rtl/Units.h"

void RegisterDialogsImport();
inline constexpr TUnitInfo ImportDialogsUnit = {"IMP_dialogs", &RegisterDialogsImport, nullptr};
