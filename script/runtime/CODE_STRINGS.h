// Appending to a string variable: `s := s + x` with s and x strings, while
// optimisation is on, appends x to s's own text in place (the + and the
// assignment run as one step), so that building a long string piece by piece
// costs in proportion to its length, not to its square. Every other + runs
// the operator handler registered before.
#pragma once

#include "script/core/BASE_CODE.h"

// Registers the + handler that appends; call after the operator handlers.
void RegisterStringAppendHandler();
