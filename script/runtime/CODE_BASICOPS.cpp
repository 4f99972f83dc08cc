#include "script/runtime/CODE_BASICOPS.h"

#include <algorithm>

#include "script/host/ZEL_ARRAYS.h"
#include "script/runtime/CODE_EXOPS.h"
#include "script/runtime/CODE_HOST.h"

namespace {

// Plain symbols (variables, constants, temporaries) are read and written in
// their slots; members and host symbols go through the kind-aware access.
inline bool IsPlain(TZELSymbolTable& S, Integer Id) {
  if (Id <= 0) return Id == 0;
  Integer k = S.Rec(Id).Knd;
  return k != KindREF && k < KindHVAR;
}

inline const Variant& Read(TZELSymbolTable& S, Integer Id, Variant& Tmp) {
  if (IsPlain(S, Id)) return *Dereference(S.ValueSlot(Id));
  S.GetValue(Id, Tmp);
  return Tmp;
}

// The Variant that receives a result; nullptr when it must go through PutValue.
inline Variant* Target(TZELSymbolTable& S, Integer Id) {
  if (!IsPlain(S, Id) || Id == 0) return nullptr;
  return Dereference(S.OwnSlot(Id));
}

// Quick: the family the instruction is offered to the quickening as, once its
// result is stored (0: not offered). A set result is never rewritten.
template <class F>
void Binary(TZELCode& C, F Op, TZelOpcode Quick = 0) {
  TZELSymbolTable& S = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  const Variant& a = Read(S, I.Arg1, t1);
  const Variant& b = Read(S, I.Arg2, t2);
  if (I.Alt != 0 && (IsObjectValue(a) || IsObjectValue(b))) return C.CallOperatorRoutine2();
  if (Variant* r = Target(S, I.Res)) {
    Op(*r, a, b);
  } else {
    Variant r2;
    Op(r2, a, b);
    S.PutValue(I.Res, r2);
  }
  NotifyChangedVariable(C);
  if (Quick != 0) C.Quicken(Quick, false);
  ++C.N;
}

template <class F>
void Unary(TZELCode& C, F Op, TZelOpcode Quick = 0) {
  TZELSymbolTable& S = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant t1;
  const Variant& a = Read(S, I.Arg1, t1);
  if (I.Alt != 0 && IsObjectValue(a)) return C.CallOperatorRoutine1();
  Variant r;
  Op(r, a);
  S.PutValue(I.Res, r);
  NotifyChangedVariable(C);
  if (Quick != 0) C.Quicken(Quick, false);
  ++C.N;
}

void HandleAssign(TZELCode& C) {
  C.Quicken(OP_ASSIGN_FOP, false);
  TZELSymbolTable& S = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant t;
  const Variant* src = &Read(S, I.Arg2, t);
  Variant copied;
  // The object a with statement opens is the member itself, not a copy of a
  // record: its writes must reach the member.
  const bool opensWith = C.N < C.Card && C.Item(C.N + 1).Op == OP_BEGIN_WITH && C.Item(C.N + 1).Arg1 == I.Arg1;
  if (IsObjectValue(*src) && !opensWith) {
    C.Scripter()->CopyValue(*src, copied);
    src = &copied;
  }
  if (VarIsStr(*src) && I.Arg1 > 0 && S.Cnt(I.Arg1) > 0 && S.TypeOf(I.Arg1) == typeSTRING) {
    copied = CutToShortString(S, I.Arg1, *src);
    src = &copied;
  }
  const Variant& v = *src;
  if (Variant* r = Target(S, I.Arg1)) {
    // A host record takes the bytes of a value that is no record (a GUID's text).
    if (r->VType == varScriptObject && AssignToHostRecord(C, *r, v)) {
      NotifyChangedVariable(C);
      ++C.N;
      return;
    }
    if (r->VType == varScriptObject) ReleaseOverwrittenValue(C, *r, v);
    if (r != &v) *r = v;
  } else {
    Variant copy = v;
    S.PutValue(I.Arg1, copy);
  }
  NotifyChangedVariable(C);
  ++C.N;
}

template <TVarCompareOp Cmp>
void HandleCompare(TZELCode& C) {
  Binary(C, [](Variant& R, const Variant& A, const Variant& B) { R.SetBoolean(VarCompare(A, B, Cmp)); });
}

// Sets are script arrays of their members (Variant arrays when a host hands
// them over, a mask when they come as an integer): + is the union, - the
// difference, * the intersection.
enum TSetOp { soNone, soUnion, soDifference, soIntersection };

bool SetHolds(const Variant& Set, const Variant& E) {
  const Variant& s = *Dereference(&Set);
  if (IsScriptArrayValue(s)) return SetContains(E, s);
  if (VarIsArray(s)) {
    for (Integer i = VarArrayLowBound(s, 1); i <= VarArrayHighBound(s, 1); ++i)
      if (VarCompare(VarArrayGet(s, {i}), E, vcoEq)) return true;
    return false;
  }
  if (VarIsOrdinal(s) && VarIsOrdinal(E)) {
    const Int64 bit = VarToInt64(E);
    return bit >= 0 && bit < 64 && ((std::uint64_t(VarToInt64(s)) >> bit) & 1u) != 0;
  }
  RaiseScriptFailure(errIncompatibleTypes);
}

void SetOperation(Variant& R, const Variant& A, const Variant& B, TSetOp Op) {
  std::vector<Variant> out;
  auto add = [&](const Variant& E) {
    for (const Variant& o : out)
      if (VarCompare(o, E, vcoEq)) return;
    out.push_back(E);
  };
  for (Integer i = VarArrayLowBound(A, 1); i <= VarArrayHighBound(A, 1); ++i) {
    const Variant e = VarArrayGet(A, {i});
    const bool inB = SetHolds(B, e);
    if (Op == soUnion || (Op == soDifference && !inB) || (Op == soIntersection && inB)) add(e);
  }
  if (Op == soUnion)
    for (Integer i = VarArrayLowBound(B, 1); i <= VarArrayHighBound(B, 1); ++i) add(VarArrayGet(B, {i}));
  // Members of ordinal sets are kept in ascending order.
  if (std::all_of(out.begin(), out.end(), [](const Variant& E) { return VarIsOrdinal(E); }))
    std::sort(out.begin(), out.end(), [](const Variant& X, const Variant& Y) { return VarToInt64(X) < VarToInt64(Y); });
  R = out.empty() ? VarArrayCreate({0, -1}, varVariant) : VarArrayOf(out.data(), Integer(out.size()));
}

// The variant operations accept a destination that is one of the operands.
template <void (*F)(Variant&, const Variant&, const Variant&), TSetOp SetOp = soNone, TZelOpcode Quick = 0>
void HandleArith(TZELCode& C) {
  Binary(C, [](Variant& R, const Variant& A, const Variant& B) {
    if constexpr (SetOp != soNone) {
      if (IsScriptArrayValue(A) && IsScriptArrayValue(B)) {
        Variant r;
        if (SetOp == soUnion) SetUnion(A, B, r);
        if (SetOp == soDifference) SetDifference(A, B, r);
        if (SetOp == soIntersection) SetIntersection(A, B, r);
        R = r;
        return;
      }
      if (VarIsArray(A) && VarIsArray(B) && VarArrayDimCount(A) == 1 && VarArrayDimCount(B) == 1) {
        Variant r;
        SetOperation(r, A, B, SetOp);
        R = r;
        return;
      }
    }
    F(R, A, B);
  }, Quick);
}

// "/" and RIGHT SHIFT look an operator method up on a pair of script objects.
template <void (*F)(Variant&, const Variant&, const Variant&), TZelOpcode Op>
void HandleOverloadable(TZELCode& C) {
  if (PlainOperatorOnObjects(C, Op)) return;
  HandleArith<F, soNone, Op>(C);
}

// IN SET(E, S, R): whether E is a member of S.
void HandleInSet(TZELCode& C) {
  TZELSymbolTable& S = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant t1, t2;
  const bool in = SetHolds(Read(S, I.Arg2, t2), Read(S, I.Arg1, t1));
  S.PutValue(I.Res, Variant(in));
  ++C.N;
}

}  // namespace

void RegisterBasicOperatorHandlers() {
  RegisterOpcodeHandler(OP_ASSIGN, &HandleAssign);
  RegisterOpcodeHandler(OP_ASSIGN_SIMPLE, &HandleAssign);
  RegisterOpcodeHandler(OP_PLUS, &HandleArith<VarAdd, soUnion>);
  RegisterOpcodeHandler(OP_MINUS, &HandleArith<VarSub, soDifference>);
  RegisterOpcodeHandler(OP_MULT, &HandleArith<VarMul, soIntersection>);
  RegisterOpcodeHandler(OP_IN_SET, &HandleInSet);
  RegisterOpcodeHandler(OP_DIVIDE, &HandleOverloadable<VarDiv, OP_DIVIDE>);
  RegisterOpcodeHandler(OP_DIV, &HandleArith<VarIntDiv>);
  RegisterOpcodeHandler(OP_MOD, &HandleArith<VarMod>);
  RegisterOpcodeHandler(OP_AND, &HandleArith<VarAnd, soNone, OP_AND>);
  RegisterOpcodeHandler(OP_OR, &HandleArith<VarOr, soNone, OP_OR>);
  RegisterOpcodeHandler(OP_XOR, &HandleArith<VarXor, soNone, OP_XOR>);
  RegisterOpcodeHandler(OP_LEFT_SHIFT, &HandleArith<VarShl, soNone, OP_LEFT_SHIFT>);
  RegisterOpcodeHandler(OP_RIGHT_SHIFT, &HandleOverloadable<VarShr, OP_RIGHT_SHIFT>);
  RegisterOpcodeHandler(OP_LT, &HandleCompare<vcoLt>);
  RegisterOpcodeHandler(OP_LE, &HandleCompare<vcoLe>);
  RegisterOpcodeHandler(OP_GT, &HandleCompare<vcoGt>);
  RegisterOpcodeHandler(OP_GE, &HandleCompare<vcoGe>);
  RegisterOpcodeHandler(OP_EQ, &HandleCompare<vcoEq>);
  RegisterOpcodeHandler(OP_NE, &HandleCompare<vcoNe>);
  RegisterOpcodeHandler(OP_NOT, [](TZELCode& C) { Unary(C, [](Variant& R, const Variant& A) { VarNot(R, A); }, OP_NOT); });
  RegisterOpcodeHandler(OP_MINUS_UNARY,
                        [](TZELCode& C) { Unary(C, [](Variant& R, const Variant& A) { VarNeg(R, A); }, OP_MINUS_UNARY); });
  // +S of a set (an array value) is a copy of it.
  RegisterOpcodeHandler(OP_PLUS_UNARY, [](TZELCode& C) {
    Unary(C, [](Variant& R, const Variant& A) { CopyArrayValue(A, R); });
  });
}
