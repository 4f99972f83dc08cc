#include "script/runtime/CODE_STRINGS.h"

namespace {

TZelOpcodeHandler PlainPlus = nullptr;

// The value slot of a variable or constant of the script itself, nullptr for
// members, host symbols and predefined ids.
inline Variant* PlainSlot(TZELSymbolTable& S, Integer Id) {
  if (Id <= 0 || !S.IsOwnId(Id)) return nullptr;
  const TZelSymbolRec& r = S.Rec(Id);
  if (r.Knd != KindVAR && r.Knd != KindCONST) return nullptr;
  if (!r.Addr || r.Addr == &Undefined) return nullptr;
  return Dereference(r.Addr);
}

// `+ A, X, A`, or `+ A, X, T` followed by `:= A, T`: A := A + X as an append
// to A's own text.
// The first form is the operator itself, computed in place, and holds with
// optimisation off too; the second runs two instructions as one and is an
// optimisation.
bool AppendInPlace(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  TZELSymbolTable& S = *C.Symbols();
  // Most sums are not of strings: the target's tag decides first.
  Variant* target = PlainSlot(S, I.Arg1);
  if (!target || target->VType != varString) return false;
  Integer skip = 1;
  if (I.Res != I.Arg1) {
    if (!C.Optimization || C.N >= C.Card) return false;
    const TZelInstruction& next = C.Item(C.N + 1);
    if (next.Op != OP_ASSIGN || next.Arg1 != I.Arg1 || next.Arg2 != I.Res || I.Res == I.Arg2 ||
        S.Kind(I.Res) != KindVAR)
      return false;
    skip = 2;
  }
  const Variant* piece = PlainSlot(S, I.Arg2);
  if (!piece || S.Rec(I.Arg1).Knd != KindVAR || piece->VType != varString) return false;
  if (target->VString == piece->VString || !piece->VString) {
    const String copy = piece->VString ? piece->VString->Value : String();
    VarStrMakeUnique(*target);
    target->VString->Value += copy;
  } else {
    VarStrMakeUnique(*target);
    target->VString->Value += piece->VString->Value;
  }
  C.N += skip;
  return true;
}

void HandlePlus(TZELCode& C) {
  if (AppendInPlace(C)) return;
  PlainPlus(C);
}

}  // namespace

void RegisterStringAppendHandler() {
  PlainPlus = DefaultOpcodeHandler(OP_PLUS);
  if (PlainPlus && PlainPlus != &HandlePlus) RegisterOpcodeHandler(OP_PLUS, &HandlePlus);
}
