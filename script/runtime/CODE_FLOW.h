// Handlers that steer execution: stops, no-operations, jumps, PUSH, RET, exits
// and labels, the exception machinery with its unwinder, the run-time switches,
// DEFINE and PRINT.
#pragma once

#include "script/core/BASE_CODE.h"

void RegisterFlowHandlers();

// Script truth (GO_FALSE(EX), GO_TRUE(EX)): Empty and Null false, a Double false
// when 0 or the engine's NaN, a String false when empty, others by their integer.
bool ScriptTruth(const Variant& V);
// Pascal falseness (GO_FALSE, GO_TRUE): the value compared with the integer 0.
inline bool PascalFalseValue(const Variant& V) {
  if (V.VType == varBoolean) return V.VBoolean == 0;
  if (V.VType == varInteger) return V.VInteger == 0;
  return VarCompare(V, Variant(0), vcoEq);
}
// The engine's NaN value (Double 1.71e308).
inline constexpr Double EngineNaN = 1.71e308;

// The return from the running script routine (also run by the unwinder).
void HandleRet(TZELCode& C);

// Moves a call's result into the symbol R that the CALL names for it (R becomes
// a plain variable).
void StoreCallResult(TZELSymbolTable& S, Integer R, Variant& Result);
