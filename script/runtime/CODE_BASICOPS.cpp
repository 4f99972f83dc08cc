#include "script/runtime/CODE_BASICOPS.h"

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

template <class F>
void Binary(TZELCode& C, F Op) {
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
  ++C.N;
}

template <class F>
void Unary(TZELCode& C, F Op) {
  TZELSymbolTable& S = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant t1;
  const Variant& a = Read(S, I.Arg1, t1);
  if (I.Alt != 0 && IsObjectValue(a)) return C.CallOperatorRoutine1();
  Variant r;
  Op(r, a);
  S.PutValue(I.Res, r);
  ++C.N;
}

void HandleAssign(TZELCode& C) {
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
  const Variant& v = *src;
  if (Variant* r = Target(S, I.Arg1)) {
    if (r != &v) *r = v;
  } else {
    Variant copy = v;
    S.PutValue(I.Arg1, copy);
  }
  ++C.N;
}

template <TVarCompareOp Cmp>
void HandleCompare(TZELCode& C) {
  Binary(C, [](Variant& R, const Variant& A, const Variant& B) { R.SetBoolean(VarCompare(A, B, Cmp)); });
}

// The variant operations accept a destination that is one of the operands.
template <void (*F)(Variant&, const Variant&, const Variant&)>
void HandleArith(TZELCode& C) {
  Binary(C, [](Variant& R, const Variant& A, const Variant& B) { F(R, A, B); });
}

}  // namespace

void RegisterBasicOperatorHandlers() {
  RegisterOpcodeHandler(OP_ASSIGN, &HandleAssign);
  RegisterOpcodeHandler(OP_ASSIGN_SIMPLE, &HandleAssign);
  RegisterOpcodeHandler(OP_PLUS, &HandleArith<VarAdd>);
  RegisterOpcodeHandler(OP_MINUS, &HandleArith<VarSub>);
  RegisterOpcodeHandler(OP_MULT, &HandleArith<VarMul>);
  RegisterOpcodeHandler(OP_DIVIDE, &HandleArith<VarDiv>);
  RegisterOpcodeHandler(OP_DIV, &HandleArith<VarIntDiv>);
  RegisterOpcodeHandler(OP_MOD, &HandleArith<VarMod>);
  RegisterOpcodeHandler(OP_AND, &HandleArith<VarAnd>);
  RegisterOpcodeHandler(OP_OR, &HandleArith<VarOr>);
  RegisterOpcodeHandler(OP_XOR, &HandleArith<VarXor>);
  RegisterOpcodeHandler(OP_LEFT_SHIFT, &HandleArith<VarShl>);
  RegisterOpcodeHandler(OP_RIGHT_SHIFT, &HandleArith<VarShr>);
  RegisterOpcodeHandler(OP_LT, &HandleCompare<vcoLt>);
  RegisterOpcodeHandler(OP_LE, &HandleCompare<vcoLe>);
  RegisterOpcodeHandler(OP_GT, &HandleCompare<vcoGt>);
  RegisterOpcodeHandler(OP_GE, &HandleCompare<vcoGe>);
  RegisterOpcodeHandler(OP_EQ, &HandleCompare<vcoEq>);
  RegisterOpcodeHandler(OP_NE, &HandleCompare<vcoNe>);
  RegisterOpcodeHandler(OP_NOT, [](TZELCode& C) { Unary(C, [](Variant& R, const Variant& A) { VarNot(R, A); }); });
  RegisterOpcodeHandler(OP_MINUS_UNARY,
                        [](TZELCode& C) { Unary(C, [](Variant& R, const Variant& A) { VarNeg(R, A); }); });
  RegisterOpcodeHandler(OP_PLUS_UNARY, [](TZELCode& C) { Unary(C, [](Variant& R, const Variant& A) { R = A; }); });
}
