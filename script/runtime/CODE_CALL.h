// Calls of script routines: the call primitive that lays down a routine's frame
// and the CALL handler for script routines. A routine's entry is its value while
// it is an Integer code index (before routines become delegate objects); other
// callees (host methods, delegates, members) are answered by the scripter's
// CallOther, whose default raises "Function "%s" not found".
//
// Frame of one call, consumed by RET: operand stack N (the CALL), S, result id;
// routine stack S; reference stack (saved Addr, parameter id) per by-reference
// parameter, then their count; call-information stack (when CallInfoOn) the
// argument values (last first), the count, N and S.
#pragma once

#include "script/core/BASE_CODE.h"

// Whole: the call may be made to its end at once (in registers), Self being
// SelfValue; a caller that gives the routine its Self after this returns (in
// the frame the call took) passes false. True when the call was made whole
// (it has returned, or the general path goes on inside it).
bool CallRoutineById(TZELCode& C, Integer Callee, Integer ArgCount, bool Whole, Integer ResultId,
                     Variant* SelfValue);
void RegisterCallHandlers();
