#include "script/runtime/CODE_FAST.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "script/runtime/CODE_REGISTERS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// ---------------------------------------------------------------------------
// Operand access. K = 1: the cache slot is the value Variant itself; K = 2: it
// is the symbol's record, whose current value pointer is read now.

template <int K>
inline Variant* At(Variant* P) {
  if constexpr (K == 1)
    return P;
  else
    return reinterpret_cast<TZelSymbolRec*>(P)->Addr;
}

inline Variant* AsCache(TZelSymbolRec& R) { return reinterpret_cast<Variant*>(&R); }

}  // namespace

Variant* MemberOrSlot(TZELCode& C, Variant* Cache) {
  TZelSymbolRec& r = *reinterpret_cast<TZelSymbolRec*>(Cache);
  if (r.Knd != KindREF) return r.Addr;
  const Variant* s = Dereference(r.Addr);
  if (!s || s->VType != varScriptObject) return nullptr;
  auto* o = static_cast<TZELScriptObject*>(s->VPointer);
  TZelScripter* sc = AsZelScripter(C.Scripter());
  if (!sc || !sc->ScriptObjects().IsAlive(o) || !o->ClassRec || o->Data) return nullptr;
  return o->FindProperty(r.Name);
}

namespace {

// Back to the generic opcode, which runs now (and may rewrite the instruction
// again for the values it meets).
[[gnu::noinline]] void Fallback(TZELCode& C) {
  TZelInstruction& I = C.Current();
  if (IsFastOpcode(I.OrigOp) || I.OrigOp == OP_SEPARATOR) RaiseUnknownOpcode(C);
  I.Op = I.OrigOp;
  I.ResPtr = I.Arg1Ptr = I.Arg2Ptr = nullptr;
  I.MemberOperands = 0;
  C.OpcodeHandlers[-I.Op](C);
}

// A result slot that holds no value of the type written: whether it holds
// nothing or another plain number (and is not the shared empty value).
[[gnu::noinline, gnu::cold]] bool WritableOver(const Variant* R) {
  const TVarType t = R->VType;
  return (t == varEmpty || t == varInteger || t == varDouble || t == varBoolean) && R != &Undefined;
}
// The result slot may take a value of type T written in place: it holds one
// already, or nothing or another plain number (not the shared empty value).
// Strings go back to the generic handler, which releases them; references,
// which it writes through; objects, whose symbol may now stand for a member.
inline bool Writable(const Variant* R, TVarType T) {
  if (R->VType == T) [[likely]]
    return true;
  return WritableOver(R);
}

// A typed result over a slot Writable took: the tag is written only where the
// slot holds another type (in a loop it most often holds this one already).
inline void PutOver(Variant* R, TVarType T, Int64 Payload) {
  if (R->VType != T) R->VType = T;
  R->VInt64 = Payload;
}
inline void PutOver(Variant* R, Integer V) { PutOver(R, varInteger, IntegerPayload(V)); }
inline void PutOver(Variant* R, bool V) { PutOver(R, varBoolean, BooleanPayload(V)); }
inline void PutOver(Variant* R, Double V) { PutOver(R, varDouble, std::bit_cast<Int64>(V)); }

// A double the typed forms compute with: not NaN, not infinite and not one of
// the engine's stand-ins for them (NaN 1.71e308, Infinity 1.7e308), which the
// script forms of the operators treat specially.
inline bool Ordinary(Double D) { return std::fabs(D) < 1.7e308; }

// ---------------------------------------------------------------------------
// Integer operations: each returns false where the generic handler's result is
// not the 32-bit one (overflow into Int64, a divisor of 0 or -1).

struct IAdd { static bool F(Integer A, Integer B, Integer& R) { return !__builtin_add_overflow(A, B, &R); } };
struct ISub { static bool F(Integer A, Integer B, Integer& R) { return !__builtin_sub_overflow(A, B, &R); } };
struct IMul { static bool F(Integer A, Integer B, Integer& R) { return !__builtin_mul_overflow(A, B, &R); } };
struct IDiv {
  static bool F(Integer A, Integer B, Integer& R) {
    if (B == 0 || B == -1) return false;
    R = A / B;
    return true;
  }
};
struct IMod {
  static bool F(Integer A, Integer B, Integer& R) {
    if (B == 0 || B == -1) return false;
    R = A % B;
    return true;
  }
};
struct IAnd { static bool F(Integer A, Integer B, Integer& R) { R = A & B; return true; } };
struct IOr { static bool F(Integer A, Integer B, Integer& R) { R = A | B; return true; } };
struct IXor { static bool F(Integer A, Integer B, Integer& R) { R = A ^ B; return true; } };
struct IShl {
  static bool F(Integer A, Integer B, Integer& R) {
    R = Integer(std::uint32_t(A) << (unsigned(B) & 31u));
    return true;
  }
};
struct IShr {
  static bool F(Integer A, Integer B, Integer& R) {
    R = Integer(std::uint32_t(A) >> (unsigned(B) & 31u));
    return true;
  }
};
// The unsigned right shift: zeros come in; a result above MaxInt is an Int64
// for the generic handler.
struct IUshr {
  static bool F(Integer A, Integer B, Integer& R) {
    const std::uint32_t r = std::uint32_t(A) >> (unsigned(B) & 31u);
    if (r > 0x7FFFFFFFu) return false;
    R = Integer(r);
    return true;
  }
};

// Two instructions in one dispatch, where nothing can come between them: no
// line boundary (stops and breakpoints are at SEPARATORs), and no per-instruction
// hook.
inline const TZelInstruction* NextFused(TZELCode& C) {
  return C.OnRunningUpdateActive ? nullptr : &C.Item(C.N + 1);
}

// Where a jump to K goes on: past K when K is a line mark that a plain run
// without breakpoints passes over (as the run loop does).
inline Integer PastLineMark(const TZELCode& C, Integer K) {
  if (K <= C.Card && C.Item(K).Op == OP_SEPARATOR && C.RunMode == rmRun && C.Breakpoints.Count() == 0) return K + 1;
  return K;
}

// Whether a GO to T is a plain jump: no try statement is left by it (the GO
// handler leaves those through JumpTo).
inline bool GoesStraight(const TZELCode& C, Integer T) {
  return C.TryStack.Count() == 0 || (C.TryStack.TopStart() <= T && T <= C.TryStack.TopEnd());
}

// Advances past the instruction, and past the next line's mark in a plain run.
// The last statement of a loop's body (its step, most often) is followed by the
// jump back: a GO that stays inside the innermost try statement is taken here.
inline void AdvanceOrLoop(TZELCode& C) {
  // Most often the next instruction is neither: one look at it.
  const TZelOpcode next = C.Item(C.N + 1).Op;
  if (next != OP_SEPARATOR && next != OP_GO) {
    ++C.N;
    return;
  }
  const TZelInstruction* J = NextFused(C);
  if (J && J->Op == OP_SEPARATOR) {
    C.N = PastLineMark(C, C.N + 1);
    return;
  }
  if (J && J->Op == OP_GO) {
    const Integer t = J->Arg1;
    if (GoesStraight(C, t)) {
      C.N = t;
      // A loop's condition at the target runs in the same dispatch too (a
      // typed comparison, which goes no further than its own jump).
      const TZelOpcode op = C.Item(t).Op;
      if (op <= OP_LT_FOP_INTEGER_1 && op >= OP_NE_FOP_DOUBLE_2) C.OpcodeHandlers[-op](C);
      return;
    }
  }
  ++C.N;
}

// A comparison whose result the next instruction tests jumps at once.
inline void AdvanceOrBranch(TZELCode& C, Integer Res, bool V) {
  const TZelInstruction* J = NextFused(C);
  if (J && J->Arg2 == Res) {
    switch (J->Op) {
      case OP_GO_FALSE_FOP_1: case OP_GO_FALSE_FOP_2: C.N = PastLineMark(C, V ? C.N + 2 : J->Arg1); return;
      case OP_GO_TRUE_FOP_1: case OP_GO_TRUE_FOP_2: C.N = PastLineMark(C, V ? J->Arg1 : C.N + 2); return;
      default: break;
    }
  }
  ++C.N;
}

template <int K>
void IncHandler(TZELCode& C) {
  TZelInstruction& I = C.Current();
  Variant* r = At<K>(I.ResPtr);
  if constexpr (K == 2)
    if (!r) return Fallback(C);
  if (r->VType != varInteger || r->VInteger == INT32_MAX) return Fallback(C);
  ++r->VInteger;
  AdvanceOrLoop(C);
}

// The frame of the operator forms: the operands through the cache slots (the
// second is the first again for a unary one), a null check in record mode, and
// Op::Run, which checks the values, computes, writes and advances N, or
// returns false, having touched nothing, to hand the instruction back to the
// generic handler.
// Kept out of line and apart (as code the compiler lays out on its own), so
// that the forms over plain variables are compiled as they were without it.
template <int Arity, class Op>
[[gnu::noinline, gnu::cold]] void FastOnMembers(TZELCode& C) {
  TZelInstruction& I = C.Current();
  // A symbol named twice (N := N + k) is found once.
  Variant* a = MemberOrSlot(C, I.Arg1Ptr);
  Variant* b = Arity == 2 && I.Arg2Ptr != I.Arg1Ptr ? MemberOrSlot(C, I.Arg2Ptr) : a;
  Variant* r = I.ResPtr == I.Arg1Ptr ? a : I.ResPtr == I.Arg2Ptr ? b : MemberOrSlot(C, I.ResPtr);
  if (!a || !b || !r || !Op::Run(C, I, *a, *b, r)) Fallback(C);
}

template <int K, int Arity, class Op>
void Fast(TZELCode& C) {
  TZelInstruction& I = C.Current();
  if constexpr (K == 2)
    if (I.MemberOperands) return FastOnMembers<Arity, Op>(C);
  Variant* a = At<K>(I.Arg1Ptr);
  Variant* b = Arity == 2 ? At<K>(I.Arg2Ptr) : a;
  Variant* r = At<K>(I.ResPtr);
  if constexpr (K == 2)
    if (!a || !b || !r) return Fallback(C);
  if (!Op::Run(C, I, *a, *b, r)) Fallback(C);
}

template <TVarCompareOp Cmp, class T>
inline bool Compare(T A, T B) {
  return zel_variant_detail::CompareAs(A, B, Cmp);
}

// What follows an operation: the next instruction, or the next with the jump
// back of a loop taken (AdvanceOrLoop), or the jump that tests a comparison's
// result taken (AdvanceOrBranch).
enum TNext { nextStep, nextLoop, nextBranch };

// The typed forms: Eval checks the values and the result slot, computes and
// writes, or returns false having touched nothing. Run is the handler's part
// (Eval, then N moves on); the plain-run loop below uses Eval alone.
template <class Op, TNext Next>
struct TEvalOp {
  static bool Run(TZELCode& C, const TZelInstruction& I, const Variant& A, const Variant& B, Variant* R) {
    if (!Op::Eval(A, B, R)) return false;
    if constexpr (Next == nextLoop)
      AdvanceOrLoop(C);
    else if constexpr (Next == nextBranch)
      AdvanceOrBranch(C, I.Res, R->VBoolean != 0);
    else
      ++C.N;
    return true;
  }
};

template <class F>
struct IntArith : TEvalOp<IntArith<F>, nextLoop> {
  static bool Eval(const Variant& A, const Variant& B, Variant* R) {
    Integer v;
    if (A.VType != varInteger || B.VType != varInteger || !Writable(R, varInteger) || !F::F(A.VInteger, B.VInteger, v))
      return false;
    PutOver(R, v);
    return true;
  }
};

// The comparisons: Test is Eval that gives the result written (1 true, 0
// false), or -1 where Eval gives false.
template <class Form>
struct TTestOp : TEvalOp<Form, nextBranch> {
  static bool Eval(const Variant& A, const Variant& B, Variant* R) { return Form::Test(A, B, R) >= 0; }
};

template <TVarCompareOp Cmp>
struct IntCompare : TTestOp<IntCompare<Cmp>> {
  static int Test(const Variant& A, const Variant& B, Variant* R) {
    if (A.VType != varInteger || B.VType != varInteger || !Writable(R, varBoolean)) return -1;
    const bool v = Compare<Cmp>(A.VInteger, B.VInteger);
    PutOver(R, v);
    return v;
  }
};

enum TDoubleOp { dAdd, dSub, dMul, dDiv };

template <TDoubleOp Op>
struct DoubleArith : TEvalOp<DoubleArith<Op>, nextLoop> {
  static bool Eval(const Variant& A, const Variant& B, Variant* R) {
    if (A.VType != varDouble || B.VType != varDouble || !Writable(R, varDouble)) return false;
    const Double x = A.VDouble, y = B.VDouble;
    if (!Ordinary(x) || !Ordinary(y) || (Op == dDiv && y == 0)) return false;
    const Double v = Op == dAdd ? x + y : Op == dSub ? x - y : Op == dMul ? x * y : x / y;
    if (!Ordinary(v)) return false;
    PutOver(R, v);
    return true;
  }
};

template <TVarCompareOp Cmp>
struct DoubleCompare : TTestOp<DoubleCompare<Cmp>> {
  static int Test(const Variant& A, const Variant& B, Variant* R) {
    if (A.VType != varDouble || B.VType != varDouble || !Writable(R, varBoolean) || !Ordinary(A.VDouble) ||
        !Ordinary(B.VDouble))
      return -1;
    const bool v = Compare<Cmp>(A.VDouble, B.VDouble);
    PutOver(R, v);
    return v;
  }
};

struct NotBitwise : TEvalOp<NotBitwise, nextStep> {
  static bool Eval(const Variant& A, const Variant&, Variant* R) {
    if (A.VType != varInteger || !Writable(R, varInteger)) return false;
    PutOver(R, ~A.VInteger);
    return true;
  }
};

struct NotLogical : TEvalOp<NotLogical, nextStep> {
  static bool Eval(const Variant& A, const Variant&, Variant* R) {
    if (A.VType != varBoolean || !Writable(R, varBoolean)) return false;
    PutOver(R, A.VBoolean == 0);
    return true;
  }
};

// -MinInt is an Int64 for the generic handler.
struct NegInteger : TEvalOp<NegInteger, nextStep> {
  static bool Eval(const Variant& A, const Variant&, Variant* R) {
    if (A.VType != varInteger || A.VInteger == INT32_MIN || !Writable(R, varInteger)) return false;
    PutOver(R, -A.VInteger);
    return true;
  }
};

struct NegDouble : TEvalOp<NegDouble, nextStep> {
  static bool Eval(const Variant& A, const Variant&, Variant* R) {
    if (A.VType != varDouble || !Ordinary(A.VDouble) || !Writable(R, varDouble)) return false;
    PutOver(R, -A.VDouble);
    return true;
  }
};

enum TLogicalOp { lAnd, lOr, lXor };

template <TLogicalOp Op>
struct Logical : TEvalOp<Logical<Op>, nextLoop> {
  static bool Eval(const Variant& A, const Variant& B, Variant* R) {
    if (A.VType != varBoolean || B.VType != varBoolean || !Writable(R, varBoolean)) return false;
    const bool x = A.VBoolean != 0, y = B.VBoolean != 0;
    PutOver(R, Op == lAnd ? (x && y) : Op == lOr ? (x || y) : (x != y));
    return true;
  }
};

// The platform's addition of two strings (in place when the result is the left
// operand and owns its text alone).
struct Concat {
  static bool Run(TZELCode& C, const TZelInstruction&, const Variant& A, const Variant& B, Variant* R) {
    if (A.VType != varString || B.VType != varString || !Writable(R, varString)) return false;
    VarAdd(*R, A, B);
    AdvanceOrLoop(C);
    return true;
  }
};

// ---------------------------------------------------------------------------
// Generic fast operations: the platform's Variant operations on operands of
// any simple type; objects, references and arrays go back to the generic
// handler (operator routines, sets, reference following).

inline bool PlainValue(const Variant* V) {
  const TVarType t = V->VType;
  return t != varScriptObject && t != varReference && (t & (varArray | varByRef)) == 0;
}

inline bool PlainOperands(const Variant& A, const Variant& B, const Variant* R) {
  return PlainValue(&A) && PlainValue(&B) && PlainValue(R) && R != &Undefined;
}

// The plain opcode whose generic handler computes what these forms compute; an
// instruction that came from a script form ("(ex)") leaves everything but two
// Integers to its own handler.
constexpr TZelOpcode PlainOpcodeOf(TVarOp Op) {
  return Op == opAdd ? OP_PLUS : Op == opSubtract ? OP_MINUS : Op == opMultiply ? OP_MULT : OP_DIVIDE;
}
constexpr TZelOpcode PlainOpcodeOf(TVarCompareOp Op) {
  return Op == vcoLt ? OP_LT : Op == vcoLe ? OP_LE : Op == vcoGt ? OP_GT : Op == vcoGe ? OP_GE : Op == vcoEq ? OP_EQ : OP_NE;
}

template <TVarOp Op>
struct GenericArith {
  static bool Run(TZELCode& C, const TZelInstruction& I, const Variant& A, const Variant& B, Variant* R) {
    if (!PlainOperands(A, B, R)) return false;
    const bool integers = A.VType == varInteger && B.VType == varInteger;
    // Two Integers give their real quotient, as the generic division does.
    if (Op == opDivide && integers) {
      if (B.VInteger == 0) return false;
      R->SetDouble(Double(A.VInteger) / Double(B.VInteger));
    } else {
      if (I.OrigOp != PlainOpcodeOf(Op)) return false;
      VarOp(*R, A, B, Op);
    }
    AdvanceOrLoop(C);
    return true;
  }
};

template <TVarCompareOp Cmp>
struct GenericCompare {
  static bool Run(TZELCode& C, const TZelInstruction& I, const Variant& A, const Variant& B, Variant* R) {
    if (!PlainOperands(A, B, R) ||
        (I.OrigOp != PlainOpcodeOf(Cmp) && (A.VType != varInteger || B.VType != varInteger)))
      return false;
    R->SetBoolean(VarCompare(A, B, Cmp));
    ++C.N;
    return true;
  }
};

// ---------------------------------------------------------------------------
// Jumps and assignment.

template <int K, bool JumpWhenTrue>
void BooleanJump(TZELCode& C) {
  TZelInstruction& I = C.Current();
  Variant* c = At<K>(I.Arg2Ptr);
  if constexpr (K == 2)
    if (!c) return Fallback(C);
  if (c->VType != varBoolean) return Fallback(C);
  C.N = (c->VBoolean != 0) == JumpWhenTrue ? I.Arg1 : C.N + 1;
}

inline bool AssignableSource(TVarType T) {
  return T == varInteger || T == varDouble || T == varBoolean || T == varString;
}

// :=(FOP): a copy of the source value through the Variant's own copy (strings
// are shared with their count).
void AssignFast(TZELCode& C) {
  TZelInstruction& I = C.Current();
  Variant* src = I.MemberOperands ? MemberOrSlot(C, I.Arg2Ptr) : At<2>(I.Arg2Ptr);
  Variant* dst = I.MemberOperands ? MemberOrSlot(C, I.ResPtr) : At<2>(I.ResPtr);
  if (!src || !dst || !AssignableSource(src->VType) || !PlainValue(dst) || dst->VType == varScriptObject ||
      dst == &Undefined)
    return Fallback(C);
  if (src != dst) *dst = *src;
  AdvanceOrLoop(C);
}

// ---------------------------------------------------------------------------
// The rewriter.

struct TFastForms {
  TZelOpcode Int1, Int2, Dbl1, Dbl2, Bool1, Bool2, Str1, Str2, Gen1, Gen2;
};

// Fast forms by the generic opcode of the family; 0 where there is none.
bool FastFormsOf(TZelOpcode Op, TFastForms& F) {
  switch (Op) {
    case OP_PLUS:
      F = {OP_PLUS_FOP_INTEGER_1, OP_PLUS_FOP_INTEGER_2, OP_PLUS_FOP_DOUBLE_1, OP_PLUS_FOP_DOUBLE_2, 0, 0,
           OP_PLUS_FOP_STRING_1, OP_PLUS_FOP_STRING_2, OP_PLUS_FOP_1, OP_PLUS_FOP_2};
      return true;
    case OP_MINUS:
      F = {OP_MINUS_FOP_INTEGER_1, OP_MINUS_FOP_INTEGER_2, OP_MINUS_FOP_DOUBLE_1, OP_MINUS_FOP_DOUBLE_2, 0, 0, 0, 0,
           OP_MINUS_FOP_1, OP_MINUS_FOP_2};
      return true;
    case OP_MULT:
      F = {OP_MULT_FOP_INTEGER_1, OP_MULT_FOP_INTEGER_2, OP_MULT_FOP_DOUBLE_1, OP_MULT_FOP_DOUBLE_2, 0, 0, 0, 0,
           OP_MULT_FOP_1, OP_MULT_FOP_2};
      return true;
    case OP_DIVIDE:
      // Two Integers divide into a real quotient: the generic fast form.
      F = {OP_DIVIDE_FOP_1, OP_DIVIDE_FOP_2, OP_DIVIDE_FOP_DOUBLE_1, OP_DIVIDE_FOP_DOUBLE_2, 0, 0, 0, 0,
           OP_DIVIDE_FOP_1, OP_DIVIDE_FOP_2};
      return true;
    case OP_DIV: F = {OP_DIVIDE_FOP_INTEGER_1, OP_DIVIDE_FOP_INTEGER_2, 0, 0, 0, 0, 0, 0, 0, 0}; return true;
    case OP_MOD: F = {OP_MOD_FOP_1, OP_MOD_FOP_2, 0, 0, 0, 0, 0, 0, 0, 0}; return true;
#define ZEL_CMP_FORMS(G, Name, Gen1, Gen2)                                                                 \
  case G:                                                                                                 \
    F = {Name##_FOP_INTEGER_1, Name##_FOP_INTEGER_2, Name##_FOP_DOUBLE_1, Name##_FOP_DOUBLE_2, 0, 0, 0, 0, \
         Gen1, Gen2};                                                                                     \
    return true;
      ZEL_CMP_FORMS(OP_LT, OP_LT, OP_LT_FOP_1, OP_LT_FOP_2)
      ZEL_CMP_FORMS(OP_LE, OP_LE, OP_LE_FOP_1, OP_LE_FOP_2)
      ZEL_CMP_FORMS(OP_GT, OP_GT, OP_GT_FOP_1, OP_GT_FOP_2)
      ZEL_CMP_FORMS(OP_GE, OP_GE, OP_GE_FOP_1, OP_GE_FOP_2)
      // Values of different types are equal by the engine's own rules (declared
      // types, sets), which the platform's comparison does not know: = and <>
      // on mixed types stay generic.
      ZEL_CMP_FORMS(OP_EQ, OP_EQ, 0, 0)
      ZEL_CMP_FORMS(OP_NE, OP_NE, 0, 0)
#undef ZEL_CMP_FORMS
    case OP_AND:
      F = {OP_AND_BITWISE_FOP_1, OP_AND_BITWISE_FOP_2, 0, 0, OP_AND_LOGICAL_FOP_1, OP_AND_LOGICAL_FOP_2, 0, 0, 0, 0};
      return true;
    case OP_OR:
      F = {OP_OR_BITWISE_FOP_1, OP_OR_BITWISE_FOP_2, 0, 0, OP_OR_LOGICAL_FOP_1, OP_OR_LOGICAL_FOP_2, 0, 0, 0, 0};
      return true;
    case OP_XOR:
      F = {OP_XOR_BITWISE_FOP_1, OP_XOR_BITWISE_FOP_2, 0, 0, OP_XOR_LOGICAL_FOP_1, OP_XOR_LOGICAL_FOP_2, 0, 0, 0, 0};
      return true;
    case OP_LEFT_SHIFT: F = {OP_SHL_FOP_1, OP_SHL_FOP_2, 0, 0, 0, 0, 0, 0, 0, 0}; return true;
    case OP_RIGHT_SHIFT: F = {OP_SHR_FOP_1, OP_SHR_FOP_2, 0, 0, 0, 0, 0, 0, 0, 0}; return true;
    case OP_UNSIGNED_RIGHT_SHIFT: F = {OP_USHR_FOP_1, OP_USHR_FOP_2, 0, 0, 0, 0, 0, 0, 0, 0}; return true;
    case OP_NOT:
      F = {OP_NOT_BITWISE_FOP_1, OP_NOT_BITWISE_FOP_2, 0, 0, OP_NOT_LOGICAL_FOP_1, OP_NOT_LOGICAL_FOP_2, 0, 0, 0, 0};
      return true;
    case OP_MINUS_UNARY:
      F = {OP_MINUS_UNARY_FOP_INTEGER_1, OP_MINUS_UNARY_FOP_INTEGER_2, OP_MINUS_UNARY_FOP_DOUBLE_1,
           OP_MINUS_UNARY_FOP_DOUBLE_2, 0, 0, 0, 0, 0, 0};
      return true;
    default: return false;
  }
}

// The type the fast form of each column writes; a rewrite is made only when
// the generic handler has just written a value of that type.
TVarType ResultTypeOf(TZelOpcode Generic, TVarType OperandType) {
  switch (Generic) {
    case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_EQ: case OP_NE: return varBoolean;
    case OP_DIVIDE: return varDouble;
    default: return OperandType;
  }
}

class TQuickener {
 public:
  TQuickener(TZELCode& C) : C(C), T(*C.Symbols()), I(C.Current()) {}

  void Run(TZelOpcode GenericOp, bool ExFlag) {
    if (!C.Optimization || C.N < 1 || C.N > C.Card || IsFastOpcode(I.Op)) return RefuseForNames();
    if (C.N > 1) {
      const TZelOpcode before = C.Item(C.N - 1).Op;
      if (before == OP_GET_ITEM || before == OP_GET_ITEM_EX) return RefuseForNames();
    }
    if (I.Arg1 < 0 || I.Arg2 < 0 || I.Res < 0) return RefuseForNames();
    // Direct pointers only to slots that stay put for the whole run: the main
    // code's, never a routine's locals (fresh slots on every call).
    const bool main = C.RoutineStack.Count() == 1;
    Direct = main && !T.IsLocal(I.Arg2) && !T.IsLocal(I.Res) && (GenericOp == OP_GO_FALSE || GenericOp == OP_GO_TRUE ||
                                                                 !T.IsLocal(I.Arg1));
    switch (GenericOp) {
      case OP_ASSIGN_FOP: return Assignment();
      case OP_GO_FALSE: case OP_GO_TRUE: return Jump(GenericOp == OP_GO_TRUE);
      case OP_NOT: case OP_MINUS_UNARY: return Unary(GenericOp);
      default: return Binary(GenericOp, ExFlag);
    }
  }

 private:
  TZELCode& C;
  TZELSymbolTable& T;
  TZelInstruction& I;
  bool Direct = false;

 public:
  // Whether a refusal rests on what the instruction names, not on the values
  // it met.
  bool ForNames = false;

 private:
  void RefuseForNames() { ForNames = true; }

  bool IsOperand(Integer Id) const {
    if (!T.IsOwnId(Id)) return false;
    const Integer k = T.Rec(Id).Knd;
    return k == KindVAR || k == KindCONST || k == KindREF;
  }
  bool IsTarget(Integer Id) const {
    if (!T.IsOwnId(Id)) return false;
    const Integer k = T.Rec(Id).Knd;
    return k == KindVAR || k == KindREF;
  }
  bool IsMember(Integer Id) const { return T.IsOwnId(Id) && T.Rec(Id).Knd == KindREF; }
  // The slot as it stands (no reference following), for a member reference
  // the field it reaches now; nullptr when the symbol has no slot of its own
  // or the member is no plain field.
  Variant* Slot(Integer Id) const {
    if (IsMember(Id)) return MemberOrSlot(C, AsCache(T.Rec(Id)));
    Variant* v = T.Rec(Id).Addr;
    return v && v != &Undefined ? v : nullptr;
  }
  // Member operands are found again on every execution: record mode.
  void NoteMembers(bool Members) {
    I.MemberOperands = Members ? 1 : 0;
    if (Members) Direct = false;
  }
  // Quickened instructions announce no change: while the host watches
  // assignments, instructions that write a named variable stay generic.
  bool Watched(Integer Id) const {
    auto* s = AsZelScripter(C.Scripter());
    if (!s || !s->FOnChangedVariable) return false;
    return T.NameText(Id).find(u'$') == String::npos;
  }
  Variant* Cache(Integer Id) const { return Direct ? Slot(Id) : AsCache(T.Rec(Id)); }
  void Rewrite(TZelOpcode Fast) {
    I.OrigOp = I.Op;
    I.Op = Fast;
  }

  void Assignment() {
    if (I.Arg1 != I.Res || !IsTarget(I.Res) || !IsOperand(I.Arg2)) return RefuseForNames();
    Variant* dst = IsMember(I.Res) ? Slot(I.Res) : T.Rec(I.Res).Addr;
    Variant* src = Slot(I.Arg2);
    if (IsMember(I.Res) && !dst) return;
    if (!src || (dst && dst->VType == varReference)) return;
    // A string of a declared maximum length is cut on assignment.
    const Integer type = T.TypeOf(I.Res);
    if ((type == typeSHORTSTRING || type == typeSTRING) && T.Cnt(I.Res) > 0) return RefuseForNames();
    if (Watched(I.Res)) return RefuseForNames();
    if (!AssignableSource(src->VType)) return;
    NoteMembers(IsMember(I.Arg2) || IsMember(I.Res));
    I.Arg2Ptr = AsCache(T.Rec(I.Arg2));
    I.ResPtr = AsCache(T.Rec(I.Res));
    Rewrite(OP_ASSIGN_FOP);
  }

  void Jump(bool OnTrue) {
    if (!T.IsOwnId(I.Arg2) || T.Rec(I.Arg2).Knd != KindVAR) return RefuseForNames();
    Variant* c = Slot(I.Arg2);
    if (!c || c->VType != varBoolean) return;
    I.Arg2Ptr = Cache(I.Arg2);
    if (Direct)
      Rewrite(OnTrue ? OP_GO_TRUE_FOP_1 : OP_GO_FALSE_FOP_1);
    else
      Rewrite(OnTrue ? OP_GO_TRUE_FOP_2 : OP_GO_FALSE_FOP_2);
  }

  void Unary(TZelOpcode GenericOp) {
    TFastForms f{};
    if (!FastFormsOf(GenericOp, f) || !IsOperand(I.Arg1) || !IsTarget(I.Res)) return RefuseForNames();
    if (Watched(I.Res)) return RefuseForNames();
    Variant* a = Slot(I.Arg1);
    Variant* r = Slot(I.Res);
    if (!a || !r || r->VType != a->VType) return;
    NoteMembers(IsMember(I.Arg1) || IsMember(I.Res));
    TZelOpcode fast = 0;
    if (a->VType == varInteger) fast = Direct ? f.Int1 : f.Int2;
    else if (a->VType == varDouble) fast = Direct ? f.Dbl1 : f.Dbl2;
    else if (a->VType == varBoolean) fast = Direct ? f.Bool1 : f.Bool2;
    if (!fast) return;
    I.Arg1Ptr = Cache(I.Arg1);
    I.ResPtr = Cache(I.Res);
    Rewrite(fast);
  }

  void Binary(TZelOpcode GenericOp, bool ExFlag) {
    TFastForms f{};
    if (!FastFormsOf(GenericOp, f) || !IsOperand(I.Arg1) || !IsOperand(I.Arg2) || !IsTarget(I.Res))
      return RefuseForNames();
    // The script forms of the shifts differ from the plain ones in which side
    // keeps its sign: only the plain shifts have fast forms.
    const bool shift =
        GenericOp == OP_LEFT_SHIFT || GenericOp == OP_RIGHT_SHIFT || GenericOp == OP_UNSIGNED_RIGHT_SHIFT;
    if (shift && I.Op != GenericOp) return RefuseForNames();
    if (Watched(I.Res)) return RefuseForNames();
    Variant* a = Slot(I.Arg1);
    Variant* b = Slot(I.Arg2);
    Variant* r = Slot(I.Res);
    if (!a || !b || !r) return;
    NoteMembers(IsMember(I.Arg1) || IsMember(I.Arg2) || IsMember(I.Res));
    const TVarType t1 = a->VType, t2 = b->VType;
    TZelOpcode fast = 0;
    if (t1 == t2) {
      if (!IsSimpleType(T.TypeOf(I.Arg1)) || !IsSimpleType(T.TypeOf(I.Arg2))) return RefuseForNames();
      if (r->VType != ResultTypeOf(GenericOp, t1)) return;
      switch (t1) {
        case varInteger: fast = Direct ? f.Int1 : f.Int2; break;
        case varDouble: fast = Direct ? f.Dbl1 : f.Dbl2; break;
        case varBoolean: fast = Direct ? f.Bool1 : f.Bool2; break;
        case varString: fast = Direct ? f.Str1 : f.Str2; break;
        default: break;
      }
      // Adding the constant 1 to a variable into itself.
      if (GenericOp == OP_PLUS && t1 == varInteger && I.Arg1 == I.Res && T.Rec(I.Arg2).Knd == KindCONST &&
          b->VInteger == 1 && !I.MemberOperands) {
        I.ResPtr = Cache(I.Res);
        I.Arg1Ptr = I.Arg2Ptr = nullptr;
        return Rewrite(Direct ? OP_INC_FOP_1 : OP_INC_FOP_2);
      }
    } else {
      // Mixed types: only the Pascal forms over plain values.
      if (ExFlag || !PlainValue(a) || !PlainValue(b) || !PlainValue(r)) return;
      fast = Direct ? f.Gen1 : f.Gen2;
    }
    if (!fast) return;
    I.Arg1Ptr = Cache(I.Arg1);
    I.Arg2Ptr = Cache(I.Arg2);
    I.ResPtr = Cache(I.Res);
    Rewrite(fast);
  }
};

template <int Arity, class Op>
void RegisterPair(TZelOpcode Direct, TZelOpcode Record) {
  RegisterOpcodeHandler(Direct, &Fast<1, Arity, Op>);
  RegisterOpcodeHandler(Record, &Fast<2, Arity, Op>);
}


// ---------------------------------------------------------------------------
// The plain-run loop, the run loop's own while no per-instruction hook is on:
// quickened instructions run one after another in it, each form doing exactly
// what its handler does, and every other instruction through its handler, as
// the run loop would. It hands back to the run loop (which then takes the
// instruction at N) at a line mark where the run may stop (a stepping mode,
// breakpoints), where the host's synchronisation point or the per-instruction
// hook is on, at the end of the code and when the run is terminated. A
// quickened instruction whose values its form does not take goes to its
// handler, which falls back to the generic one.

inline bool IsQuickenedFalseJump(TZelOpcode Op) { return Op == OP_GO_FALSE_FOP_1 || Op == OP_GO_FALSE_FOP_2; }

// The operands and the result slot of a typed form over plain variables;
// false for member operands and slots not there.
template <int K, int Arity>
inline bool OperandsAt(const TZelInstruction& I, Variant*& A, Variant*& B, Variant*& R) {
  if constexpr (K == 2)
    if (I.MemberOperands) return false;
  A = At<K>(I.Arg1Ptr);
  B = Arity == 2 ? At<K>(I.Arg2Ptr) : A;
  R = At<K>(I.ResPtr);
  if constexpr (K == 2)
    if (!A || !B || !R) return false;
  return true;
}

template <int K, int Arity, class Op>
inline bool EvalAt(const TZelInstruction& I) {
  Variant *a, *b, *r;
  return OperandsAt<K, Arity>(I, a, b, r) && Op::Eval(*a, *b, r);
}

// A comparison: 1 true, 0 false (written), -1 where its form does not take
// the values.
template <int K, class Form>
inline int TestAt(const TZelInstruction& I) {
  Variant *a, *b, *r;
  return OperandsAt<K, 2>(I, a, b, r) ? Form::Test(*a, *b, r) : -1;
}

template <int K>
inline bool IncAt(const TZelInstruction& I) {
  Variant* r = At<K>(I.ResPtr);
  if constexpr (K == 2)
    if (!r) return false;
  Integer v;
  if (r->VType != varInteger || __builtin_add_overflow(r->VInteger, 1, &v)) return false;
  r->VInteger = v;
  return true;
}

// The condition of a quickened Boolean jump: 1 true, 0 false, -1 no Boolean.
template <int K>
inline int ConditionAt(const TZelInstruction& I) {
  const Variant* c = At<K>(I.Arg2Ptr);
  if constexpr (K == 2)
    if (!c) return -1;
  if (c->VType != varBoolean) return -1;
  return c->VBoolean != 0;
}

// :=(FOP) between values without managed data: the raw copy that the
// Variant's own copy makes of them.
inline bool AssignPlainAt(const TZelInstruction& I) {
  if (I.MemberOperands) return false;
  const Variant* src = At<2>(I.Arg2Ptr);
  Variant* dst = At<2>(I.ResPtr);
  if (!src || !dst || dst == &Undefined) return false;
  const TVarType s = src->VType, d = dst->VType;
  if ((s != varInteger && s != varDouble && s != varBoolean) ||
      (d != varEmpty && d != varInteger && d != varDouble && d != varBoolean))
    return false;
  static_cast<TVarData&>(*dst) = static_cast<const TVarData&>(*src);
  return true;
}

// The typed forms of two operands or one, in pairs (direct mode, record mode):
// the plain-run loop and the handler registration go through these lists.
#define ZEL_FORMS(Pair)                                                                  \
  Pair(OP_PLUS_FOP_INTEGER_1, OP_PLUS_FOP_INTEGER_2, 2, IntArith<IAdd>)                  \
  Pair(OP_MINUS_FOP_INTEGER_1, OP_MINUS_FOP_INTEGER_2, 2, IntArith<ISub>)                \
  Pair(OP_MULT_FOP_INTEGER_1, OP_MULT_FOP_INTEGER_2, 2, IntArith<IMul>)                  \
  Pair(OP_DIVIDE_FOP_INTEGER_1, OP_DIVIDE_FOP_INTEGER_2, 2, IntArith<IDiv>)              \
  Pair(OP_MOD_FOP_1, OP_MOD_FOP_2, 2, IntArith<IMod>)                                    \
  Pair(OP_AND_BITWISE_FOP_1, OP_AND_BITWISE_FOP_2, 2, IntArith<IAnd>)                    \
  Pair(OP_OR_BITWISE_FOP_1, OP_OR_BITWISE_FOP_2, 2, IntArith<IOr>)                       \
  Pair(OP_XOR_BITWISE_FOP_1, OP_XOR_BITWISE_FOP_2, 2, IntArith<IXor>)                    \
  Pair(OP_SHL_FOP_1, OP_SHL_FOP_2, 2, IntArith<IShl>)                                    \
  Pair(OP_SHR_FOP_1, OP_SHR_FOP_2, 2, IntArith<IShr>)                                    \
  Pair(OP_USHR_FOP_1, OP_USHR_FOP_2, 2, IntArith<IUshr>)                                 \
  Pair(OP_PLUS_FOP_DOUBLE_1, OP_PLUS_FOP_DOUBLE_2, 2, DoubleArith<dAdd>)                 \
  Pair(OP_MINUS_FOP_DOUBLE_1, OP_MINUS_FOP_DOUBLE_2, 2, DoubleArith<dSub>)               \
  Pair(OP_MULT_FOP_DOUBLE_1, OP_MULT_FOP_DOUBLE_2, 2, DoubleArith<dMul>)                 \
  Pair(OP_DIVIDE_FOP_DOUBLE_1, OP_DIVIDE_FOP_DOUBLE_2, 2, DoubleArith<dDiv>)             \
  Pair(OP_AND_LOGICAL_FOP_1, OP_AND_LOGICAL_FOP_2, 2, Logical<lAnd>)                     \
  Pair(OP_OR_LOGICAL_FOP_1, OP_OR_LOGICAL_FOP_2, 2, Logical<lOr>)                        \
  Pair(OP_XOR_LOGICAL_FOP_1, OP_XOR_LOGICAL_FOP_2, 2, Logical<lXor>)                     \
  Pair(OP_NOT_BITWISE_FOP_1, OP_NOT_BITWISE_FOP_2, 1, NotBitwise)                        \
  Pair(OP_NOT_LOGICAL_FOP_1, OP_NOT_LOGICAL_FOP_2, 1, NotLogical)                        \
  Pair(OP_MINUS_UNARY_FOP_INTEGER_1, OP_MINUS_UNARY_FOP_INTEGER_2, 1, NegInteger)        \
  Pair(OP_MINUS_UNARY_FOP_DOUBLE_1, OP_MINUS_UNARY_FOP_DOUBLE_2, 1, NegDouble)
#define ZEL_COMPARISONS(Pair)                                                            \
  Pair(OP_LT_FOP_INTEGER_1, OP_LT_FOP_INTEGER_2, 2, IntCompare<vcoLt>)                   \
  Pair(OP_LE_FOP_INTEGER_1, OP_LE_FOP_INTEGER_2, 2, IntCompare<vcoLe>)                   \
  Pair(OP_GT_FOP_INTEGER_1, OP_GT_FOP_INTEGER_2, 2, IntCompare<vcoGt>)                   \
  Pair(OP_GE_FOP_INTEGER_1, OP_GE_FOP_INTEGER_2, 2, IntCompare<vcoGe>)                   \
  Pair(OP_EQ_FOP_INTEGER_1, OP_EQ_FOP_INTEGER_2, 2, IntCompare<vcoEq>)                   \
  Pair(OP_NE_FOP_INTEGER_1, OP_NE_FOP_INTEGER_2, 2, IntCompare<vcoNe>)                   \
  Pair(OP_LT_FOP_DOUBLE_1, OP_LT_FOP_DOUBLE_2, 2, DoubleCompare<vcoLt>)                  \
  Pair(OP_LE_FOP_DOUBLE_1, OP_LE_FOP_DOUBLE_2, 2, DoubleCompare<vcoLe>)                  \
  Pair(OP_GT_FOP_DOUBLE_1, OP_GT_FOP_DOUBLE_2, 2, DoubleCompare<vcoGt>)                  \
  Pair(OP_GE_FOP_DOUBLE_1, OP_GE_FOP_DOUBLE_2, 2, DoubleCompare<vcoGe>)                  \
  Pair(OP_EQ_FOP_DOUBLE_1, OP_EQ_FOP_DOUBLE_2, 2, DoubleCompare<vcoEq>)                  \
  Pair(OP_NE_FOP_DOUBLE_1, OP_NE_FOP_DOUBLE_2, 2, DoubleCompare<vcoNe>)

// Threaded: each form ends with the look-up of the next one. The record after
// the last instruction is an empty one, a line mark (the code keeps spare
// records cleared), so stepping on needs no bounds check: line marks and jumps
// check their index.
#if defined(__clang__)
#define ZEL_OWN_ENDINGS
#else
// Each form keeps its own ending, the look-up of the next one, rather than a
// jump to an ending shared with others.
#define ZEL_OWN_ENDINGS , gnu::optimize("no-crossjumping")
#endif
[[gnu::flatten ZEL_OWN_ENDINGS]] bool RunPlain(TZELCode& C) {
#undef ZEL_OWN_ENDINGS
  static const void* forms[OpcodeCount];
  // The form of opcode Op (0 down to 1 - OpcodeCount) is at[Op].
  const void** const at = forms + (OpcodeCount - 1);
  // Filled at the first run (label addresses exist only in here), once, also
  // when runs in several threads start together.
  static std::atomic<bool> filled{false};
  if (!filled.load(std::memory_order_acquire)) [[unlikely]] {
    static std::mutex filling;
    std::lock_guard<std::mutex> lock(filling);
    if (filled.load(std::memory_order_relaxed)) goto ready;
    for (const void*& f : forms) f = &&generic;
#define ZEL_PAIR(Op1, Op2, Arity, Form) \
  at[Op1] = &&Op1##_form;           \
  at[Op2] = &&Op2##_form;
    ZEL_FORMS(ZEL_PAIR)
    ZEL_COMPARISONS(ZEL_PAIR)
#undef ZEL_PAIR
    at[OP_INC_FOP_1] = &&inc1;
    at[OP_INC_FOP_2] = &&inc2;
    at[OP_ASSIGN_FOP] = &&assign;
    at[OP_GO_FALSE_FOP_1] = &&false1;
    at[OP_GO_FALSE_FOP_2] = &&false2;
    at[OP_GO_TRUE_FOP_1] = &&true1;
    at[OP_GO_TRUE_FOP_2] = &&true2;
    at[OP_GO] = &&go;
    at[OP_SEPARATOR] = &&mark;
    at[OP_NOP] = &&nop;
    filled.store(true, std::memory_order_release);
  }
ready:
  TZelInstruction* items = &C.Item(0);
  std::uint32_t card = std::uint32_t(C.Card);
  const TZelInstruction* last = items + card;
  const Integer first = C.N;
  const TZelInstruction* I = items + first;  // the instruction at hand (its index: I - items)
  // What only a handler changes, read at the first GO or line mark after one:
  // the span of code a GO stays in (GoesStraight; unread while tryEnd is
  // MinInt), and whether line marks are passed over (no stepping mode, no
  // breakpoints: 1; else 0; unread: -1).
  Integer tryStart = 0, tryEnd = INT32_MIN;
  int passMarks = -1;
  // Settled at their first pass after a handler, for as long as no other
  // runs (a handler may change the code, the try stack and how the registers
  // take a loop): the jump back of the loop at hand (a GO to loopTop,
  // backwards, that stays in the try span and does not go to the registers),
  // then taken with the stop check alone, and its test (a comparison that the
  // quickened GO_FALSE after it tests), whose jump is then not looked at.
  const TZelInstruction* loopGo = nullptr;
  const TZelInstruction* loopTop = nullptr;
  const TZelInstruction* loopTest = nullptr;

  int test;
  Integer to;
  // Opcodes are 0 down to 1 - OpcodeCount.
#define ZEL_NEXT                                                           \
  {                                                                       \
    goto *at[I->Op];                                                      \
  }
  // A jump: to a place in the code, and backwards (a loop) only while no stop
  // was asked for meanwhile (from another thread).
#define ZEL_JUMP_TO(T)                                                           \
  {                                                                             \
    to = (T);                                                                   \
    const TZelInstruction* const target = items + to;                           \
    if (target <= I) {                                                          \
      if (to < 1 || __atomic_load_n(&C.Terminated, __ATOMIC_RELAXED))           \
        [[unlikely]] goto jumped_out;                                           \
    } else if (target > last) [[unlikely]] {                                    \
      goto jumped_out;                                                          \
    }                                                                           \
    I = target;                                                                 \
    ZEL_NEXT                                                                    \
  }
  if (std::uint32_t(first - 1) >= card) goto out;
  ZEL_NEXT
#define ZEL_PAIR(Op1, Op2, Arity, Form)            \
  Op1##_form:                                      \
  if (!EvalAt<1, Arity, Form>(*I)) goto generic;       \
  ++I;                                             \
  ZEL_NEXT                                         \
  Op2##_form:                                      \
  if (!EvalAt<2, Arity, Form>(*I)) goto generic;       \
  ++I;                                             \
  ZEL_NEXT
  ZEL_FORMS(ZEL_PAIR)
#undef ZEL_PAIR
  // A comparison whose result the next instruction tests takes that jump too
  // (as AdvanceOrBranch does); a loop's test that holds goes on into the body
  // at once.
#define ZEL_TESTED(K, Form)                              \
  if ((test = TestAt<K, Form>(*I)) < 0) goto generic;    \
  if (I == loopTest && test) [[likely]] {                \
    I += 2;                                              \
    ZEL_NEXT                                             \
  }                                                      \
  goto branch;
#define ZEL_PAIR(Op1, Op2, Arity, Form) \
  Op1##_form:                           \
  ZEL_TESTED(1, Form)                   \
  Op2##_form:                           \
  ZEL_TESTED(2, Form)
  ZEL_COMPARISONS(ZEL_PAIR)
#undef ZEL_PAIR
#undef ZEL_TESTED
branch : {
  const TZelInstruction& J = I[1];
  if (J.Arg2 == I->Res) {
    const bool v = test != 0;
    if (IsQuickenedFalseJump(J.Op)) {
      loopTest = I;
      if (v) {
        I += 2;
        ZEL_NEXT
      }
      ZEL_JUMP_TO(J.Arg1)
    }
    if (J.Op == OP_GO_TRUE_FOP_1 || J.Op == OP_GO_TRUE_FOP_2) {
      if (!v) {
        I += 2;
        ZEL_NEXT
      }
      ZEL_JUMP_TO(J.Arg1)
    }
  }
  ++I;
  ZEL_NEXT
}
  // A loop's step is most often followed by its jump back.
inc1:
  if (!IncAt<1>(*I)) goto generic;
  if (++I == loopGo) goto loop_back;
  ZEL_NEXT
inc2:
  if (!IncAt<2>(*I)) goto generic;
  if (++I == loopGo) goto loop_back;
  ZEL_NEXT
assign:
  if (!AssignPlainAt(*I)) goto generic;
  ++I;
  ZEL_NEXT
#define ZEL_BOOLEAN_JUMP(Label, K, OnTrue) \
  Label : {                                \
    const int c = ConditionAt<K>(*I);      \
    if (c < 0) goto generic;                   \
    if (bool(c) != OnTrue) {               \
      ++I;                                 \
      ZEL_NEXT                             \
    }                                      \
    ZEL_JUMP_TO(I->Arg1)                   \
  }
  ZEL_BOOLEAN_JUMP(false1, 1, false)
  ZEL_BOOLEAN_JUMP(false2, 2, false)
  ZEL_BOOLEAN_JUMP(true1, 1, true)
  ZEL_BOOLEAN_JUMP(true2, 2, true)
#undef ZEL_BOOLEAN_JUMP
go:
  if (I == loopGo) [[likely]] {
  loop_back:
    if (__atomic_load_n(&C.Terminated, __ATOMIC_RELAXED)) [[unlikely]] {
      to = I->Arg1;
      goto jumped_out;
    }
    I = loopTop;
    ZEL_NEXT
  }
  if (I->Arg1 < tryStart || I->Arg1 > tryEnd) [[unlikely]] {
    if (tryEnd != INT32_MIN) goto generic;
    tryStart = C.TryStack.Count() == 0 ? INT32_MIN : C.TryStack.TopStart();
    tryEnd = C.TryStack.Count() == 0 ? INT32_MAX : C.TryStack.TopEnd();
    if (I->Arg1 < tryStart || I->Arg1 > tryEnd) goto generic;
  }
  to = I->Arg1;
  if (items + to <= I) {
    // A loop of the main code that calls routines runs in registers where it
    // can; one that cannot is not offered again until the code is rewritten.
    if (I->RegistersRefused == 0 && C.RegistersOn) {
      C.N = Integer(I - items);
      if (RunLoopInRegisters(C, C.N)) goto resume;
      I->RegistersRefused = 1;
    }
    if (to >= 1) {
      loopGo = I;
      loopTop = items + to;
      goto loop_back;
    }
  }
  ZEL_JUMP_TO(to)
nop:
  ++I;
  ZEL_NEXT
mark:
  if (I > last) [[unlikely]]
    goto out;
  if (passMarks <= 0) [[unlikely]] {
    if (passMarks == 0) goto out;
    passMarks = C.RunMode == rmRun && C.Breakpoints.Count() == 0;
    if (passMarks == 0) goto out;
  }
  ++I;
  ZEL_NEXT
generic:
  // Any other instruction, and a quickened one its form does not take: its
  // handler, as the run loop runs it (which may run code, grow the code and
  // raise; the run loop catches).
  // The run loop enters with the synchronisation point off: a handler that
  // switches it on hands the next instruction back.
  C.N = Integer(I - items);
  C.OpcodeHandlers[-I->Op](C);
resume:
  if (C.OnRunningUpdateActive) [[unlikely]] {
    if (C.OnRunningUpdate) C.OnRunningUpdate();
    return true;
  }
  if (C.Terminated || C.OnRunningSync) [[unlikely]]
    return true;
  items = &C.Item(0);
  loopGo = loopTest = nullptr;
  card = std::uint32_t(C.Card);
  if (std::uint32_t(C.N - 1) >= card) [[unlikely]]
    return true;
  I = items + C.N;
  last = items + card;
  tryEnd = INT32_MIN;
  passMarks = -1;
  ZEL_NEXT
#undef ZEL_JUMP_TO
#undef ZEL_NEXT
jumped_out:
  C.N = to;
  return true;
out:
  C.N = Integer(I - items);
  return C.N != first;
}
}  // namespace

void TZELCode::QuickenNow(TZelOpcode GenericOp, bool ExFlag) {
  TZelInstruction& I = Current();
  const TZelOpcode before = I.Op;
  bool forNames = true;
  try {
    TQuickener q(*this);
    q.Run(GenericOp, ExFlag);
    forNames = q.ForNames;
  } catch (...) {
    // An instruction the rewriter cannot read stays as it is.
  }
  if (I.Op == before) {
    I.QuickenWait = forNames ? QuickenWaitForNames : QuickenWaitForValues;
    I.MemberOperands = 0;
  }
}

void RegisterFastHandlers() {
  TZELCode::PlainRunner = &RunPlain;
  RegisterOpcodeHandler(OP_INC_FOP_1, &IncHandler<1>);
  RegisterOpcodeHandler(OP_INC_FOP_2, &IncHandler<2>);
#define ZEL_REGISTER(Op1, Op2, Arity, Form) RegisterPair<Arity, Form>(Op1, Op2);
  ZEL_FORMS(ZEL_REGISTER)
  ZEL_COMPARISONS(ZEL_REGISTER)
#undef ZEL_REGISTER
#undef ZEL_FORMS
#undef ZEL_COMPARISONS
  RegisterPair<2, Concat>(OP_PLUS_FOP_STRING_1, OP_PLUS_FOP_STRING_2);
  RegisterOpcodeHandler(OP_GO_FALSE_FOP_1, &BooleanJump<1, false>);
  RegisterOpcodeHandler(OP_GO_FALSE_FOP_2, &BooleanJump<2, false>);
  RegisterOpcodeHandler(OP_GO_TRUE_FOP_1, &BooleanJump<1, true>);
  RegisterOpcodeHandler(OP_GO_TRUE_FOP_2, &BooleanJump<2, true>);
  RegisterPair<2, GenericArith<opAdd>>(OP_PLUS_FOP_1, OP_PLUS_FOP_2);
  RegisterPair<2, GenericArith<opSubtract>>(OP_MINUS_FOP_1, OP_MINUS_FOP_2);
  RegisterPair<2, GenericArith<opMultiply>>(OP_MULT_FOP_1, OP_MULT_FOP_2);
  RegisterPair<2, GenericArith<opDivide>>(OP_DIVIDE_FOP_1, OP_DIVIDE_FOP_2);
  RegisterPair<2, GenericCompare<vcoLt>>(OP_LT_FOP_1, OP_LT_FOP_2);
  RegisterPair<2, GenericCompare<vcoLe>>(OP_LE_FOP_1, OP_LE_FOP_2);
  RegisterPair<2, GenericCompare<vcoGt>>(OP_GT_FOP_1, OP_GT_FOP_2);
  RegisterPair<2, GenericCompare<vcoGe>>(OP_GE_FOP_1, OP_GE_FOP_2);
  RegisterPair<2, GenericCompare<vcoEq>>(OP_EQ_FOP_1, OP_EQ_FOP_2);
  RegisterPair<2, GenericCompare<vcoNe>>(OP_NE_FOP_1, OP_NE_FOP_2);
  RegisterOpcodeHandler(OP_ASSIGN_FOP, &AssignFast);
}
