#pragma once

// The operator handlers that go beyond the platform's variant operations: integer
// division and modulus in 32 or 64 bits, the shifts, POWER, the strict
// comparisons, the set forms of the arithmetic and ordering operators, the
// conversions, IS and AS. Registered over the basic handlers.
void RegisterOperatorHandlers();
