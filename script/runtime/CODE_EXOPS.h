#pragma once

// The script-semantics forms of the operators ("+(ex)", "<(ex)", ...), which the
// parser emits when a language switches its JavaScript operators on: operands
// go through the script conversions, texts concatenate, dates add numbers, NaN
// propagates and a pair of script objects is first offered to an operator
// method of the left object ("op_Addition", ...). Also the dereference (GET
// TERMINAL), the result assignment :=(RES) and the changed-variable
// announcement every value-writing handler makes.
#include "script/core/BASE_CODE.h"

// The value of symbol Id with references followed; Tmp holds it when the
// symbol table hands out a copy.
inline const Variant& Operand(TZELCode& C, Integer Id, Variant& Tmp) {
  C.Symbols()->GetValue(Id, Tmp);
  return *Dereference(&Tmp);
}

// Tells the scripter's OnChangedVariable about the write of the current
// instruction's Res, unless it is a compiler temporary (a name with a "$").
void NotifyChangedVariable(TZELCode& C);

// A text assigned to a short string variable (declared string[N]) keeps its
// first N characters.
Variant CutToShortString(TZELSymbolTable& T, Integer Id, const Variant& V);

// Plain "/" and RIGHT SHIFT on two script objects, while no operator routine
// is bound: the left object's "op_Division" or "op_RightShift" is called, and
// without one both operands are converted to numbers. False (nothing done) for
// any other operands.
bool PlainOperatorOnObjects(TZELCode& C, TZelOpcode Op);

void RegisterExOperatorHandlers();
