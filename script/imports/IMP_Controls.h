// Scripts' view of the platform's Controls unit: namespace "controls" with the
// control, drag, dock and mouse classes, their constructors and public methods,
// their public properties through generated wrapper accessors on CurrentSelf,
// the unit's routines, the modal results and message bases, and the enumeration
// types the members use. Members that only a window procedure or a raw buffer
// could serve keep their names and headers and raise a run-time error.
//
// ImportTypesUnit runs before every import unit: it names the platform types the
// headers use (window handles as pointers, points and rectangles as arrays of
// their coordinates, cursors, colours and tab orders as integers).
#pragma once

#include "platform/rtl/Units.h"

void RegisterImportTypes();
void RegisterControlsImport();
inline constexpr TUnitInfo ImportTypesUnit = {"IMP_Types", &RegisterImportTypes, nullptr};
inline constexpr TUnitInfo ImportControlsUnit = {"IMP_controls", &RegisterControlsImport, nullptr};
