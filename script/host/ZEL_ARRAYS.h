// Routines of dynamic arrays, registered in the global namespace: SetLength,
// Length, High and Low. A dynamic array is a Variant array whose dimensions start
// at 0; SetLength with several lengths makes one of that many dimensions. A new
// length keeps every element whose indexes still exist in its place (elements
// are moved by index, not by storage position) and releases the ones that go.
#pragma once

#include "platform/rtl/Units.h"
#include "platform/rtl/Variants.h"

// The array A resized to Lengths (one per dimension), elements kept in place.
Variant ResizedArray(const Variant& A, const std::vector<Integer>& Lengths);

void RegisterArrayRoutines();
inline constexpr TUnitInfo ScriptArraysUnit = {"ScriptArrays", &RegisterArrayRoutines, nullptr};
