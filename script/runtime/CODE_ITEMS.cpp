/*
 * Runs the instructions that create arrays and short strings and that read or write their
 * elements. Operands arrive on the operand stack with the last index above the earlier ones and,
 * for a write, the new value above them all. Plain reads go through IndexValue and plain writes
 * through PutIndexedSlot, which tell strings, script arrays and variant arrays apart; the growing
 * forms treat script arrays themselves and leave the rest to the plain path. IndexValue and
 * PutIndexedSlot advance N when they succeed, so a caller must not advance it again.
 */
#include "script/runtime/CODE_ITEMS.h"

#include "script/host/ZEL_ARRAYS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

TZelScripter& ScripterOf(TZELCode& C) { return ZelScripterOf(C.Scripter()); }

Integer PopIndex(TZELCode& C) {
  Variant v;
  C.PopValue(v);
  const Variant& d = *Dereference(&v);
  if (d.VType == varDouble || d.VType == varString || d.VType == varScriptObject)
    RaiseScriptFailure(errIncompatibleTypes);
  return VarToInt(d);
}

// Indexes in source order (the last index is on top of the stack).
std::vector<Integer> PopIndexes(TZELCode& C, Integer K) {
  std::vector<Integer> idx(size_t(std::max<Integer>(K, 0)));
  for (Integer i = K - 1; i >= 0; --i) idx[size_t(i)] = PopIndex(C);
  return idx;
}

// The 0-based position of character I of a string of length Len.
size_t CharPosition(const TZELCode& C, Integer I, size_t Len) {
  // With one-based strings, index 1 of 'abc' gives 0 and index 3 gives 2, while 0 and 4 raise. The
  // subtraction is done in Int64 so that the lowest Integer cannot overflow.
  const Int64 at = C.ZeroBasedOn ? Int64(I) : Int64(I) - 1;
  if (at < 0 || at >= Int64(Len)) RaiseRangeError();
  return size_t(at);
}

// Writes into the symbol's own slot. An R of 0 or below means that no result is wanted; a symbol
// that is not a KindREF becomes a plain variable first.
void StoreResult(TZELCode& C, Integer R, const Variant& V) {
  if (R <= 0) return;
  TZELSymbolTable& T = *C.Symbols();
  if (T.Kind(R) != KindREF) T.SetKind(R, KindVAR);
  *T.OwnSlot(R) = V;
}

// The number of indexes must equal the number of dimensions. Dimensions count from 1 but Idx from
// 0, hence the d - 1.
Variant VariantArrayElement(Variant& A, const std::vector<Integer>& Idx) {
  const Integer dims = VarArrayDimCount(A);
  if (Integer(Idx.size()) < dims) RaiseScriptFailure(errNotEnoughParameters);
  if (Integer(Idx.size()) > dims) RaiseScriptFailure(errTooManyParameters);
  for (Integer d = 1; d <= dims; ++d)
    if (Idx[size_t(d - 1)] < VarArrayLowBound(A, d) || Idx[size_t(d - 1)] > VarArrayHighBound(A, d))
      RaiseRangeError();
  return VarArrayGet(A, Idx.data(), dims);
}

void PutVariantArrayElement(Variant& A, const std::vector<Integer>& Idx, const Variant& V) {
  VariantArrayElement(A, Idx);  // the same checks
  VarArrayPut(A, V, Idx.data(), VarArrayDimCount(A));
}

void HandleCreateArray(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  // Each popped number is the highest index of one dimension, not its length.
  std::vector<Integer> bounds = PopIndexes(C, I.Arg2);
  // No bounds: the empty dynamic array a typed declaration starts with.
  if (I.Arg2 == 0) bounds.push_back(-1);
  Variant value;
  if (C.VBArraysOn) {
    std::vector<Integer> lh;
    // VarArrayCreate wants a low and a high bound per dimension: bounds 3 and 4 become 0, 3, 0, 4,
    // an array of 4 by 5 elements. The -1 of an empty array becomes 0, -1, which holds no element.
    for (Integer b : bounds) {
      lh.push_back(0);
      lh.push_back(b);
    }
    value = VarArrayCreate(lh.data(), Integer(bounds.size()), varVariant);
  } else {
    // Res carries the element type here, not a result symbol; a value outside the engine's types
    // falls back to typeVARIANT.
    const Integer elem = I.Res > 0 && I.Res < EngineTypeCount ? I.Res : typeVARIANT;
    value = NewArrayValue(ScripterOf(C), new TZELArray(bounds, elem));
  }
  C.Symbols()->PutSlotValue(I.Arg1, value);
  ++C.N;
}

// CREATE SHORT STRING: a string of a declared length, as many blanks; the
// length is also the most the variable keeps (a length given by a constant
// expression is known only here).
void HandleCreateShortString(TZELCode& C) {
  Variant n;
  C.PopValue(n);
  const Int64 length = VarToInt64(n);
  // A short string holds at most 255 characters.
  if (length < 0 || length > 255) RaiseScriptFailure(errRangeCheck);
  // A length of 0 records no limit through SetCnt; the variable just starts as an empty string.
  if (length > 0) C.Symbols()->SetCnt(C.Current().Arg1, Integer(length));
  C.Symbols()->PutSlotValue(C.Current().Arg1, Variant(String(size_t(length), u' ')));
  ++C.N;
}

void GetItem(TZELCode& C, bool Grow) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction I = C.Current();
  Variant v;
  T.GetValue(I.Arg1, v);
  TZELArray* a = ValueToArray(v);
  // Growth applies to script arrays only. Any other value falls through to IndexValue with its
  // indexes still on the stack.
  if (a && Grow) {
    a->ClearIndexes();
    for (Integer k = 0; k < I.Arg2; ++k) a->InsertIndex(PopIndex(C));
    Variant e;
    a->GetCurrentGrow(e);
    StoreResult(C, I.Res, e);
    ++C.N;
    return;
  }
  // Elements are read as copies: a target never keeps the address of an
  // element, which a later SetLength would move.
  if (!IndexValue(C, v, I.Arg2, I.Res)) RaiseScriptFailure(errVariantToScriptObjectConversion);
}

void GetItemEx(TZELCode& C) { GetItem(C, true); }

void HandleGetItem(TZELCode& C) { GetItem(C, false); }

void HandlePutItem(TZELCode& C) {
  const TZelInstruction I = C.Current();
  if (!PutIndexedValue(C, I.Arg1, I.Arg2)) RaiseScriptFailure(errVariantToScriptObjectConversion);
}

void HandlePutItemEx(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction I = C.Current();
  Variant v;
  T.GetSlotValue(I.Arg1, v);
  TZELArray* a = ValueToArray(v);
  // Nothing has been popped yet, so HandlePutItem finds the value and the indexes in place.
  if (!a) return HandlePutItem(C);
  Variant w, copied;
  // The value lies above the indexes and must come off first. Arg2 counts it too: with two indexes
  // Arg2 is 3, and the loop below pops 2.
  C.PopValue(w);
  ScripterOf(C).CopyValue(w, copied);
  a->ClearIndexes();
  for (Integer k = 0; k < I.Arg2 - 1; ++k) a->InsertIndex(PopIndex(C));
  a->PutCurrentGrow(copied);
  ++C.N;
}

void HandleGetStringElement(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction I = C.Current();
  const Integer i = PopIndex(C);
  Variant v;
  T.GetValue(I.Arg1, v);
  // Any value is taken as its text here, whereas IndexValue accepts only values that already are
  // strings.
  const String s = VarToStr(*Dereference(&v));
  StoreResult(C, I.Res, Variant(String(1, s[CharPosition(C, i, s.size())])));
  ++C.N;
}

void HandlePutStringElement(TZELCode& C) {
  const TZelInstruction I = C.Current();
  // The 2 stands for one index and the new character.
  if (!PutIndexedValue(C, I.Arg1, 2)) RaiseScriptFailure(errIncompatibleTypes);
}

// A class cast checks the object's class and gives the object itself (a view
// of it); a cast to an engine type converts.
void HandleTypeCast(TZELCode& C) {
  const TZelInstruction I = C.Current();
  ScripterOf(C).CastValue(C, I.Arg1, I.Res);
}

}  // namespace

bool IndexValue(TZELCode& C, const Variant& Value, Integer ArgCount, Integer R) {
  const Variant& v = *Dereference(&Value);
  if (v.VType == varString || v.VType == varOleStr) {
    // Both count checks come before the pop, so a call without indexes returns false with the
    // stack untouched and the caller can try something else.
    if (ArgCount > 1) RaiseScriptFailure(errTooManyActualParameters);
    if (ArgCount < 1) return false;
    const Integer i = PopIndex(C);
    const String s = VarToStr(v);
    const Variant ch(String(1, s[CharPosition(C, i, s.size())]));
    StoreResult(C, R, ch);
    ++C.N;
    return true;
  }
  if (TZELArray* a = ValueToArray(v)) {
    a->ClearIndexes();
    for (Integer k = 0; k < ArgCount; ++k) a->InsertIndex(PopIndex(C));
    Variant e;
    a->GetCurrent(e);
    StoreResult(C, R, e);
    ++C.N;
    return true;
  }
  if (IsArrayValue(v)) {
    std::vector<Integer> idx = PopIndexes(C, ArgCount);
    // VariantArrayElement takes a non-const reference and v is const, so a local Variant is
    // passed.
    Variant arr = v;
    StoreResult(C, R, VariantArrayElement(arr, idx));
    ++C.N;
    return true;
  }
  return false;
}

bool PutIndexedValue(TZELCode& C, Integer Target, Integer ArgCount) {
  if (Target == 0) return false;
  return PutIndexedSlot(C, Dereference(C.Symbols()->ValueSlot(Target)), ArgCount);
}

bool PutIndexedSlot(TZELCode& C, Variant* Slot, Integer ArgCount) {
  // A write needs at least one index and the value, so fewer than 2 operands cannot be one.
  if (!Slot || Slot == &Undefined || ArgCount < 2) return false;
  const TVarType vt = Slot->VType;
  const bool isString = vt == varString || vt == varOleStr;
  // The kind of the target is settled before anything is popped. HandlePutProperty relies on this:
  // after a false it goes on to other ways of writing with the same operands.
  TZELArray* a = ValueToArray(*Slot);
  if (!isString && !a && !IsArrayValue(*Slot)) return false;
  Variant w;
  C.PopValue(w);
  std::vector<Integer> idx = PopIndexes(C, ArgCount - 1);
  if (isString) {
    // ArgCount is at least 2, so idx is never empty and this catches only surplus indexes.
    if (idx.size() != 1) RaiseScriptFailure(errTooManyActualParameters);
    String s = VarToStr(*Slot);
    const String ch = VarToStr(*Dereference(&w));
    if (ch.empty()) RaiseScriptFailure(errIncompatibleTypes);
    // Only the first character of the value is used, so the length never changes: writing 'xyz' at
    // one-based index 2 of 'abc' gives 'axc'. The change is made in a copy that then replaces the
    // slot's value.
    s[CharPosition(C, idx[0], s.size())] = ch[0];
    *Slot = Variant(s);
  } else if (a) {
    // The array receives the result of the scripter's CopyValue, as in HandlePutItemEx, not the
    // popped operand itself.
    Variant copied;
    ScripterOf(C).CopyValue(w, copied);
    a->Put(idx, copied);
  } else {
    PutVariantArrayElement(*Slot, idx, *Dereference(&w));
  }
  ++C.N;
  return true;
}

// The handlers are local to this file, so the run loop reaches them only through this table of
// opcodes; a new item opcode needs its entry here.
void RegisterItemHandlers() {
  RegisterOpcodeHandler(OP_CREATE_ARRAY, &HandleCreateArray);
  RegisterOpcodeHandler(OP_CREATE_SHORT_STRING, &HandleCreateShortString);
  RegisterOpcodeHandler(OP_GET_ITEM, &HandleGetItem);
  RegisterOpcodeHandler(OP_GET_ITEM_EX, &GetItemEx);
  RegisterOpcodeHandler(OP_PUT_ITEM, &HandlePutItem);
  RegisterOpcodeHandler(OP_PUT_ITEM_EX, &HandlePutItemEx);
  RegisterOpcodeHandler(OP_GET_STRING_ELEMENT, &HandleGetStringElement);
  RegisterOpcodeHandler(OP_PUT_STRING_ELEMENT, &HandlePutStringElement);
  RegisterOpcodeHandler(OP_TYPE_CAST, &HandleTypeCast);
}
