/*
 * Computes script operators: integer division, shifts, powers, comparisons, set arithmetic, class
 * tests and conversions. A handler reads its operands from the current instruction through
 * Operand, with local Variants as scratch space, and most finish in Store or StoreAndOffer, which
 * write the result and step C.N, so a handler must return straight after either. Operators that
 * scripts can overload go to CallOperatorRoutine2 instead when the instruction's Alt is set and an
 * operand is an object. RegisterOperatorHandlers ties the handlers to their opcodes and must run
 * before such code does.
 */
#include "script/runtime/CODE_OPERATORS.h"

#include <cmath>
#include <cstdint>

#include "script/host/ZEL_ARRAYS.h"
#include "script/runtime/CODE_EXOPS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// Null for a bare engine without a scripter, so callers test the result before using it.
TZelScripter* ScripterOfCode(TZELCode& C) { return AsZelScripter(C.Scripter()); }

void Store(TZELCode& C, const Variant& V) {
  // C.N moves last: the write and the notification both need C.Current() to be this instruction
  // still.
  C.Symbols()->PutValue(C.Current().Res, V);
  NotifyChangedVariable(C);
  ++C.N;
}

// Store, then offer the instruction to the quickening as one of family Quick.
void StoreAndOffer(TZELCode& C, const Variant& V, TZelOpcode Quick) {
  C.Symbols()->PutValue(C.Current().Res, V);
  NotifyChangedVariable(C);
  C.Quicken(Quick, false);
  ++C.N;
}

// A LongWord counts as wide because its values above 2147483647 do not fit an Integer.
bool IsWide(const Variant& V) { return V.VType == varInt64 || V.VType == varLongWord; }

Int64 ToInt64(const Variant& V) {
  if (V.VType == varInt64) return V.VInt64;
  // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  if (V.VType == varDouble || V.VType == varSingle || V.VType == varCurrency) return Int64(std::llround(VarToDouble(V)));
  return VarToInt64(V);
}

// DIV and MOD: 32-bit operands stay 32-bit; a wider one takes both into 64 bits.
void IntegerDivision(TZELCode& C, bool Modulus) {
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  const Variant& a = Operand(C, I.Arg1, t1);
  const Variant& b = Operand(C, I.Arg2, t2);
  if (Modulus && I.Alt != 0 && (IsObjectValue(a) || IsObjectValue(b))) return C.CallOperatorRoutine2();
  // MOD with a Double and no wide operand keeps its fraction handling in VarMod. DIV never comes
  // here: it converts both operands to integers below.
  if (Modulus && (a.VType == varDouble || b.VType == varDouble) && !IsWide(a) && !IsWide(b)) {
    Variant r;
    VarMod(r, a, b);
    return Store(C, r);
  }
  if (IsWide(a) || IsWide(b)) {
    const Int64 x = ToInt64(a), y = ToInt64(b);
    if (y == 0) throw EDivByZero(u"Division by zero");
    // Dividing the lowest Int64 by -1 overflows, which is undefined in C++, so -1 is handled
    // apart: the quotient is a negation in unsigned arithmetic, which wraps, and the remainder is
    // 0.
    if (y == -1) return Store(C, Variant(static_cast<long long>(Modulus ? 0 : Int64(0 - std::uint64_t(x)))));
    return Store(C, Variant(static_cast<long long>(Modulus ? x % y : x / y)));
  }
  const Integer x = VarToInt(a), y = VarToInt(b);
  if (y == 0) throw EDivByZero(u"Division by zero");
  // The same in 32 bits: -2147483648 DIV -1 wraps round to -2147483648.
  if (y == -1) return Store(C, Variant(Modulus ? 0 : Integer(0u - std::uint32_t(x))));
  // C++ division truncates towards zero, so -7 DIV 2 is -3 and -7 MOD 2 is -1.
  StoreAndOffer(C, Variant(Modulus ? x % y : x / y), Modulus ? OP_MOD : OP_DIV);
}

// Logical right shift of the 32-bit value: zeros come in from the left.
void UnsignedRightShift(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  const std::uint32_t x = std::uint32_t(VarToInt(Operand(C, I.Arg1, t1)));
  // Only the low five bits count: a shift by 33 shifts by 1, and one by 32 changes nothing.
  // Unmasked, a count of 32 or more would be undefined in C++.
  const Integer n = VarToInt(Operand(C, I.Arg2, t2)) & 31;
  const std::uint32_t r = x >> unsigned(n);
  // A larger result arises only when a negative value is shifted by 0: -1 then gives 4294967295,
  // which needs 64 bits and is not offered for quickening.
  if (r <= 0x7FFFFFFFu)
    StoreAndOffer(C, Variant(Integer(r)), OP_UNSIGNED_RIGHT_SHIFT);
  else
    Store(C, Variant(static_cast<long long>(r)));
}

void Power(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  // Both operands become Double, and so does the result, even for whole numbers: 2 to the power 3
  // is 8.0.
  Store(C, Variant(std::pow(VarToDouble(Operand(C, I.Arg1, t1)), VarToDouble(Operand(C, I.Arg2, t2)))));
}

void StrictEquality(TZELCode& C, bool Negate) {
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  const Variant& a = Operand(C, I.Arg1, t1);
  const Variant& b = Operand(C, I.Arg2, t2);
  bool eq = false;
  // Passes -1 where Equality passes the operands' declared types. Without a scripter the type tags
  // must match too, so Integer 1 and Double 1.0 differ.
  if (TZelScripter* s = ScripterOfCode(C))
    eq = ValuesEqual(s, a, b, -1, -1);
  else
    eq = a.VType == b.VType && VarCompare(a, b, vcoEq);
  StoreAndOffer(C, Variant(Negate ? !eq : eq), Negate ? OP_NE : OP_EQ);
}

// Both values are script arrays (sets) of a scripter's heap; a bare engine has
// none. Numbers and strings, the usual operands, are told by their tags alone.
bool AreSets(TZELCode& C, const Variant& A, const Variant& B) {
  if (Dereference(&A)->VType != varScriptObject || Dereference(&B)->VType != varScriptObject) return false;
  TZelScripter* s = ScripterOfCode(C);
  // Liveness is tested first, so neither value is asked whether it is an array unless both objects
  // are alive.
  return s && s->ScriptObjects().IsAliveValue(A) && s->ScriptObjects().IsAliveValue(B) && IsScriptArrayValue(A) &&
         IsScriptArrayValue(B);
}

// +, -, * on two sets (array objects) are union, difference and intersection.
template <void (*SetOp)(const Variant&, const Variant&, Variant&), void (*NumOp)(Variant&, const Variant&, const Variant&),
          TZelOpcode Quick>
void SetOrArith(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  const Variant& a = Operand(C, I.Arg1, t1);
  const Variant& b = Operand(C, I.Arg2, t2);
  // Tested before the sets, so an overloaded operator takes precedence over the built-in set
  // operation.
  if (I.Alt != 0 && (IsObjectValue(a) || IsObjectValue(b))) return C.CallOperatorRoutine2();
  if (AreSets(C, a, b)) {
    Variant r;
    SetOp(a, b, r);
    return Store(C, r);
  }
  Variant r;
  NumOp(r, a, b);
  StoreAndOffer(C, r, Quick);
}

// The ordering operators on two sets are the subset tests.
template <TVarCompareOp Cmp, TZelOpcode Quick>
void Ordering(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  const Variant& a = Operand(C, I.Arg1, t1);
  const Variant& b = Operand(C, I.Arg2, t2);
  if (I.Alt != 0 && (IsObjectValue(a) || IsObjectValue(b))) return C.CallOperatorRoutine2();
  if (AreSets(C, a, b)) {
    bool r = false;
    switch (Cmp) {
      case vcoLt: r = SetStrictSubset(a, b); break;
      case vcoGt: r = SetStrictSubset(b, a); break;
      case vcoLe: r = SetSubset(a, b); break;
      // This is >=, the subset test with its sides swapped. Subsets are only a partial order: for
      // the sets {1} and {2}, all four operators give False.
      default: r = SetSubset(b, a); break;
    }
    return Store(C, Variant(r));
  }
  StoreAndOffer(C, Variant(VarCompare(a, b, Cmp)), Quick);
}

// = and <> compare by value with the operands' declared types.
void Equality(TZELCode& C, bool Negate) {
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  const Variant& a = Operand(C, I.Arg1, t1);
  const Variant& b = Operand(C, I.Arg2, t2);
  if (I.Alt != 0 && (IsObjectValue(a) || IsObjectValue(b))) return C.CallOperatorRoutine2();
  bool eq;
  TZelScripter* s = ScripterOfCode(C);
  // Each operand is paired with itself to test it alone: one set on either side is enough to need
  // ValuesEqual.
  if (s && (AreSets(C, a, a) || AreSets(C, b, b)))
    eq = ValuesEqual(s, a, b, C.Symbols()->TypeOf(I.Arg1), C.Symbols()->TypeOf(I.Arg2));
  else
    eq = VarCompare(a, b, vcoEq);
  StoreAndOffer(C, Variant(Negate ? !eq : eq), Negate ? OP_NE : OP_EQ);
}

// obj is TClass: the object's class is that class or descends from it.
void IsOperator(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  TZELSymbolTable& T = *C.Symbols();
  Variant t1;
  const Variant& a = Operand(C, I.Arg1, t1);
  bool r = false;
  TZelScripter* s = ScripterOfCode(C);
  TZELScriptObject* o = ValueToObject(a);
  // Anything but a live object with a class leaves the answer False, without an error.
  if (s && o && s->ScriptObjects().IsAlive(o) && o->ClassRec) {
    // The right operand is used by its symbol's name, not its value; classes match by name,
    // ignoring case.
    const String name = T.NameText(I.Arg2);
    Integer depth = 0;
    // The depth limit ends the walk even if the ancestry should loop.
    for (const TZELClassRec* k = o->ClassRec; k && depth < 1000 && !r; k = s->AncestorOf(k), ++depth)
      r = SameText(k->Name, name);
    // A wrapped host object: the host class's own ancestry counts too.
    if (!r && o->Instance && IsLiveObject(o->Instance))
      for (TClass k = o->Instance->ClassType(); k && !r; k = k->Parent) r = SameText(String(k->Name), name);
  }
  Variant v(r);
  *T.OwnSlot(I.Res) = v;
  ++C.N;
}

// Kind 0 converts to an integer, 1 to a string, anything else to a boolean. An undefined value
// gives 0, an empty string or False.
void Conversion(TZELCode& C, Integer Kind) {
  const TZelInstruction& I = C.Current();
  Variant t1;
  const Variant& a = Operand(C, I.Arg1, t1);
  switch (Kind) {
    case 0:
      if (IsUndefined(a)) return Store(C, Variant(0));
      // Kept at 64 bits, since the conversion below ends in a 32-bit Integer.
      if (a.VType == varInt64) return Store(C, a);
      if (VarIsStr(a)) {
        double d = 0;
        // Text that is no number gives 0 rather than an error.
        if (!TryStrToFloat(VarToStr(a), d)) return Store(C, Variant(0));
        return Store(C, Variant(Integer(std::trunc(d))));
      }
      // The fraction is cut off, not rounded: -3.7 gives -3.
      return Store(C, Variant(Integer(std::trunc(VarToDouble(a)))));
    case 1: return Store(C, Variant(IsUndefined(a) ? String() : VarToStr(a)));
    default:
      if (IsUndefined(a)) return Store(C, Variant(false));
      // Only the empty string is False; "0" and "False" are both True.
      if (VarIsStr(a)) return Store(C, Variant(!VarToStr(a).empty()));
      // Must precede the numeric conversion below, which is meant for plain values.
      if (IsObjectValue(a)) return Store(C, Variant(true));
      if (a.VType == varBoolean) return Store(C, Variant(a.VBoolean != 0));
      return Store(C, Variant(VarToDouble(a) != 0));
  }
}

}  // namespace

void RegisterOperatorHandlers() {
  RegisterOpcodeHandler(OP_DIV, [](TZELCode& C) { IntegerDivision(C, false); });
  RegisterOpcodeHandler(OP_MOD, [](TZELCode& C) { IntegerDivision(C, true); });
  RegisterOpcodeHandler(OP_UNSIGNED_RIGHT_SHIFT, &UnsignedRightShift);
  RegisterOpcodeHandler(OP_POWER, &Power);
  RegisterOpcodeHandler(OP_ID, [](TZELCode& C) { StrictEquality(C, false); });
  RegisterOpcodeHandler(OP_NID, [](TZELCode& C) { StrictEquality(C, true); });
  // The set operation and the arithmetic one are fixed at compile time; the last argument is the
  // family offered for quickening.
  RegisterOpcodeHandler(OP_PLUS, &SetOrArith<SetUnion, VarAdd, OP_PLUS>);
  RegisterOpcodeHandler(OP_MINUS, &SetOrArith<SetDifference, VarSub, OP_MINUS>);
  RegisterOpcodeHandler(OP_MULT, &SetOrArith<SetIntersection, VarMul, OP_MULT>);
  RegisterOpcodeHandler(OP_LT, &Ordering<vcoLt, OP_LT>);
  RegisterOpcodeHandler(OP_GT, &Ordering<vcoGt, OP_GT>);
  RegisterOpcodeHandler(OP_LE, &Ordering<vcoLe, OP_LE>);
  RegisterOpcodeHandler(OP_GE, &Ordering<vcoGe, OP_GE>);
  RegisterOpcodeHandler(OP_EQ, [](TZELCode& C) { Equality(C, false); });
  RegisterOpcodeHandler(OP_NE, [](TZELCode& C) { Equality(C, true); });
  RegisterOpcodeHandler(OP_IS, &IsOperator);
  // AS computes nothing at run time: it only steps to the next instruction.
  RegisterOpcodeHandler(OP_AS, [](TZELCode& C) { ++C.N; });
  RegisterOpcodeHandler(OP_TO_INTEGER, [](TZELCode& C) { Conversion(C, 0); });
  RegisterOpcodeHandler(OP_TO_STRING, [](TZELCode& C) { Conversion(C, 1); });
  RegisterOpcodeHandler(OP_TO_BOOLEAN, [](TZELCode& C) { Conversion(C, 2); });
}
