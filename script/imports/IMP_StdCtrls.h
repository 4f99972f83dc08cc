// Scripts' view of the platform's standard controls: namespace "StdCtrls" with
// the control classes, their constructors and public methods, and their public
// properties through wrapper accessors on CurrentSelf. Published properties and
// events are not registered: scripts reach them through the platform's RTTI.
// The string lists behind a memo's Lines and a list's Items are registered at
// top level, so such a list can be wrapped for a script.
#pragma once

#include "platform/rtl/Units.h"

void RegisterStdCtrlsImport();
inline constexpr TUnitInfo ImportStdCtrlsUnit = {"IMP_StdCtrls", &RegisterStdCtrlsImport, nullptr};
