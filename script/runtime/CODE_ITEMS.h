// Arrays and strings indexed by the run loop: CREATE ARRAY, GET ITEM, PUT ITEM
// and their growing forms, GET and PUT STRING ELEMENT, TYPE CAST, and the value
// calls of CALL and PUT PROPERTY (a string or an array value indexed with call
// syntax, or written through an index).
//
// Every index is checked: a character outside the string or an element outside
// its dimension raises "Range check error".
#pragma once

#include "script/core/BASE_CODE.h"

// Indexes V (a string, a script array or a variant array) with the ArgCount
// indexes on the operand stack into ResultId; false (nothing popped) when V is
// none of them.
bool IndexValue(TZELCode& C, const Variant& V, Integer ArgCount, Integer ResultId);
// Stores the value on top of the operand stack into the element of Target's
// value at the ArgCount - 1 indexes below it; false (nothing popped) when
// Target's value is neither a string nor an array.
bool PutIndexedValue(TZELCode& C, Integer Target, Integer ArgCount);
// The same for the value in Slot (a field of an object).
bool PutIndexedSlot(TZELCode& C, Variant* Slot, Integer ArgCount);
void RegisterItemHandlers();
