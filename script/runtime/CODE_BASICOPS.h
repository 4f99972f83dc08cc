// Generic handlers of assignment, arithmetic, logic and comparison over the
// platform's variant operations (Pascal semantics): := and ASSIGN_SIMPLE(x, y, x)
// copy y into x; a binary operator OP(a, b, r) stores a OP b into r, a unary one
// OP(a, 0, r). When an operand is a script object and the linker chose an
// operator routine (Alt), the routine is called through a nested piece of code
// (CallOperatorRoutine2/1). Typed fast forms and the script-semantics "(ex)"
// operators are registered by the quickening and operator units over these.
#pragma once

#include "script/core/BASE_CODE.h"

void RegisterBasicOperatorHandlers();
