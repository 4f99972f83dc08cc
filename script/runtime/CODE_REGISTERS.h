// Whole calls of number-crunching routines run in registers.
//
// A routine whose code only computes with plain numbers (Integer, Int64,
// Double, Boolean or empty values in its own locals, parameters, Result and
// temporaries, and numeric constants), jumps, and calls routines of the same
// kind, is translated once into a compact form whose operands are slots of the
// routine's frame. A call of such a routine with plain-number arguments then
// runs, with every call it makes, in a loop of its own: frames are taken from
// the engine's frame stack as a lean frame would be, but no local's record is
// repointed, and the operand stack, the routine stack, the call-information
// stack and the with stack are not touched. The results are those of the
// general handlers (the same operations on the same values).
//
// Whenever something the loop does not do comes up (an error, a stop asked
// for, a call that needs the general path), the engine's own call state is
// built from the frames in progress exactly as the general path would have it
// at that instruction, and the run goes on there the general way (or the error
// is raised from there).
#pragma once

#include "script/core/BASE_CODE.h"

// Whether the call being made may run in registers: optimisation on, no
// per-instruction hook, synchronisation point, breakpoint or stepping.
inline bool RegistersAllowed(const TZELCode& C) {
  return C.Optimization && C.RegistersOn && !C.OnRunningUpdateActive && !C.OnRunningSync && C.RunMode == rmRun &&
         C.Breakpoints.Count() == 0;
}

// Makes the call of script routine S at N (its ArgCount arguments on the
// operand stack, its result for symbol ResultId, Self from SelfValue when
// given) in registers where S allows it. rrMade when the call was made (N is
// past the CALL, or at an instruction inside S or a routine it called, with
// the engine's call state built for it); otherwise nothing was done, and
// rrNever says that S with that many arguments cannot run in registers.
enum TRegisterRun { rrMade, rrNotNow, rrNever };
TRegisterRun RunInRegisters(TZELCode& C, Integer S, Integer ArgCount, Integer ResultId, Variant* SelfValue);

// Runs the loop of the main code whose jump back is the GO at BackN, from its
// head, in registers where the loop allows it (it calls routines that run in
// registers, and its other instructions work with plain numbers on the main
// code's variables). True when it ran (N is where the run goes on: the jump
// that leaves the loop, or where the general path takes over); false when
// nothing was done.
bool RunLoopInRegisters(TZELCode& C, Integer BackN);
