// Scripts' view of the platform's Forms unit: namespace "Forms" with the
// scrolling containers, frames, forms, data modules, monitors, the screen and the
// application classes, their public methods and their public properties through
// generated wrapper accessors, the unit's routines and enumeration types. The
// screen and application objects themselves are not registered: a host binds
// them under the names its scripts use.
#pragma once

#include "platform/rtl/Units.h"

void RegisterFormsImport();
inline constexpr TUnitInfo ImportFormsUnit = {"IMP_Forms", &RegisterFormsImport, nullptr};
