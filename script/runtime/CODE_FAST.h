// Quickening: while a script runs with Optimization on, generic operator,
// assignment and Boolean-jump instructions are rewritten in place into typed
// fast operations that work on the raw values through pointers cached in the
// instruction (ResPtr, Arg1Ptr, Arg2Ptr).
//
// Two caching modes. Direct mode (fast opcodes ending in 1, rewritten in the
// main code): the pointers are the operands' value Variants, which never move
// while the run goes. Record mode (ending in 2, rewritten inside a routine): the
// pointers are the operands' symbol records, whose value pointer is read on
// every execution, since a routine's locals get fresh slots on every call.
//
// A fast handler checks the tags of its operands and of the result slot on every
// execution; when they are not what it computes with (a Variant variable that
// now holds a string, a divisor of zero, an overflow, a NaN), it turns the
// instruction back into its generic opcode (OrigOp) and runs the generic handler,
// which may rewrite it again for the new types. Results are therefore those of
// the generic handlers, with optimisation on or off.
#pragma once

#include <bit>
#include <cstdint>

#include "script/core/BASE_CODE.h"

// A typed result written in place over a slot that owns nothing; the payload
// is written whole: the value in its low bytes, zeros above.
static_assert(std::endian::native == std::endian::little);
inline Int64 IntegerPayload(Integer V) { return Int64(std::uint32_t(V)); }
inline Int64 BooleanPayload(bool V) { return V ? Int64(std::uint16_t(-1)) : 0; }  // VBoolean -1 or 0
inline void PutInteger(Variant* R, Integer V) {
  R->VType = varInteger;
  R->VInt64 = IntegerPayload(V);
}
inline void PutBoolean(Variant* R, bool V) {
  R->VType = varBoolean;
  R->VInt64 = BooleanPayload(V);
}

// Registers the fast handlers (all but PUSH(FOP) and CALL(FOP), which belong to
// the call path) and installs the plain-run loop (TZELCode::PlainRunner), which
// runs the typed forms without a return to the run loop while no hook is on.
void RegisterFastHandlers();

// The field a member reference stands for now: the property of that name of
// the live script object its slot holds, where reading and writing the member
// reach that property and nothing else (an object of a script class without
// host record bytes); nullptr otherwise. Any other symbol: its value slot.
// Cache is the symbol's record.
Variant* MemberOrSlot(TZELCode& C, Variant* Cache);
