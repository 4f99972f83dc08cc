// Which compiler temporaries of a routine need a slot in each activation.
//
// A call gives every local of the routine a fresh slot and the return clears
// it. Most temporaries do not need that: one written by an operation and read
// by the next one, with nothing between that can run script code, can never
// hold a value another activation of the routine still wants. Such a
// temporary keeps its one static slot for every activation, which makes calls
// cheaper. The analysis is done for the whole code and redone whenever the
// code or the symbol table changes; frames leave these temporaries out only
// while optimisation is on and no host hook, breakpoint or stepping can stop
// the run between the temporary's definition and its use.
#pragma once

#include <vector>

#include "script/core/BASE_CODE.h"
#include "script/core/BASE_SYMBOL.h"

// The generic opcode of an instruction (a quickened one keeps it in OrigOp;
// PUSH(FOP), CALL(FOP) and the quickened jumps are rewritten in place without it).
TZelOpcode GenericOpcode(const TZelInstruction& I);

// Shared[id] != 0 for each temporary (of any routine) of C's symbol table that
// can keep one slot for all activations (the vector has one entry per id).
void FindSharedTemporaries(const TZELCode& C, std::vector<Byte>& Shared);

// Redoes the analysis for C's code and table as they are now; true.
bool UpdateSharedTemporaries(TZELCode& C);

// Whether the call now being made may leave the shared temporaries out of its
// frame; brings the analysis up to date with C's code and table first. Runs at
// every call, so it is inline.
inline bool LeanFrames(TZELCode& C) {
  return C.Optimization && !C.OnRunningUpdateActive && !C.OnRunningSync &&
         (C.Symbols()->SharedTemporariesFor(&C, C.Card) || UpdateSharedTemporaries(C));
}
