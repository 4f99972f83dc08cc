// Appending to a string variable: `s := s + x` with s and x strings appends x
// to s's own text in place, so that building a long string piece by piece
// costs in proportion to its length, not to its square. Where the sum goes to
// a temporary and is then assigned, the two run as one step while optimisation
// is on. Every other + runs the operator handler registered before.
#pragma once

#include "script/core/BASE_CODE.h"

// Registers the + handler that appends; call after the operator handlers.
void RegisterStringAppendHandler();
