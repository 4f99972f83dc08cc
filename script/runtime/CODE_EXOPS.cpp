/*
 * Executes the script-semantics operators of the bytecode, along with pointer dereference and the
 * result assignment. A typical handler reads its operands with references followed, tries the text
 * and date cases, then an operator method of the left object, and last the numeric conversion. Its
 * result goes through Finish, which stores, announces, offers the instruction for rewriting and
 * advances N, in that order. When an operator method is called instead, the handler returns at
 * once and neither stores nor advances itself. The handlers share the current instruction and the
 * symbol table, and are reached through the opcode table filled at the end.
 */
#include "script/runtime/CODE_EXOPS.h"

#include <cmath>
#include <cstdint>

#include "script/objects/ZEL_CONVERT.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// ExFlag true keeps the rewriter from choosing a mixed-type fast form, because those forms do not
// apply the script conversions.
void OfferToRewriter(TZELCode& C, TZelOpcode GenericOp, bool ExFlag) { C.Quicken(GenericOp, ExFlag); }

TZelScripter* ScripterOfCode(TZELCode& C) { return AsZelScripter(C.Scripter()); }

// Stores the result, announces it, offers the instruction and advances.
void Finish(TZELCode& C, const Variant& V, TZelOpcode GenericOp, bool ExFlag) {
  // The store comes first because the rewriter compares the type now in the result slot with the
  // type a fast form would write.
  C.Symbols()->PutValue(C.Current().Res, V);
  NotifyChangedVariable(C);
  OfferToRewriter(C, GenericOp, ExFlag);
  // N moves last: the announcement and the rewriter both work on the current instruction, which N
  // selects.
  ++C.N;
}

// Both forms must be tested, since the engine's NaN is an ordinary finite double that std::isnan
// does not recognise.
bool IsNaN(const Variant& V) {
  return V.VType == varDouble && (V.VDouble == NaNValue || std::isnan(V.VDouble));
}

// Real NaN and infinities that arithmetic produced become the engine's values.
Variant Normalised(const Variant& V) {
  if (V.VType != varDouble) return V;
  if (std::isnan(V.VDouble)) return Variant(NaNValue);
  // For example 1e308 * 10 overflows to a real infinity and is stored as InfinityValue, and -1e308
  // * 10 as its negative.
  if (std::isinf(V.VDouble)) return Variant(V.VDouble > 0 ? InfinityValue : -InfinityValue);
  return V;
}

// Gives nullptr for a scripter of another kind, a value without an object, or an object no longer
// alive. A non-null result therefore also proves that ScripterOfCode is non-null, which the
// callers rely on.
TZELScriptObject* LiveObject(TZELCode& C, const Variant& V) {
  TZelScripter* s = ScripterOfCode(C);
  TZELScriptObject* o = ValueToObject(V);
  return s && o && s->ScriptObjects().IsAlive(o) ? o : nullptr;
}

bool IsObjectOfClass(TZELCode& C, const Variant& V, const Char* ClassName) {
  // Liveness is checked before ClassRec is read, as a value can outlast the object it points to.
  TZELScriptObject* o = IsObjectValue(V) ? LiveObject(C, V) : nullptr;
  return o && o->ClassRec && SameText(o->ClassRec->Name, ClassName);
}

// Operator overloading: when the operands are script objects (the left one for a
// unary operator), the left object's method of that name is called with them.
// The routine is chosen for every execution from the operands at hand, so an
// instruction that once met two objects still computes when it meets numbers.
bool CallOperatorMethod(TZELCode& C, const Char* Method, const Variant& A, const Variant& B, bool Unary) {
  if (!IsObjectValue(A) || (!Unary && !IsObjectValue(B))) return false;
  TZelScripter* s = ScripterOfCode(C);
  TZELScriptObject* o = LiveObject(C, A);
  if (!o || !o->ClassRec) return false;
  TZELMemberRec* m = s->FindMember(o->ClassRec, s->Names()->Add(Method));
  // A missing member, one without a positive id, or one that is not a routine gives false, and the
  // caller goes on with its own conversions.
  if (!m || m->Id <= 0 || C.Symbols()->Kind(m->Id) != KindSUB) return false;
  // The call routines take no argument here, so the chosen routine is handed over in the
  // instruction's Alt field.
  C.Current().Alt = m->Id;
  if (Unary)
    C.CallOperatorRoutine1();
  else
    C.CallOperatorRoutine2();
  return true;
}

// Date objects: objects of a class named Date, whose time value is their Time
// field.
bool DateTimeOf(TZELCode& C, const Variant& V, Double& Time) {
  // On false Time is left untouched, so callers set it to 0 beforehand or ignore it.
  if (!IsObjectOfClass(C, V, u"Date")) return false;
  TZelScripter* s = ScripterOfCode(C);
  Variant t;
  s->GetMember(V, s->Names()->Add(u"Time"), t);
  const Variant n = ToNumber(*s, *Dereference(&t));
  // A Time field that converts to undefined counts as 0.
  Time = IsUndefined(n) ? 0 : VarToDouble(n);
  return true;
}

// The Date result of date arithmetic: the Date object Res holds gets the time
// value, else a new object of the operand's class does.
void StoreDate(TZELCode& C, const Variant& DateOperand, Double Time, TZelOpcode GenericOp) {
  TZelScripter* s = ScripterOfCode(C);
  const Integer timeName = s->Names()->Add(u"Time");
  Variant current;
  C.Symbols()->GetValue(C.Current().Res, current);
  const Variant& cur = *Dereference(&current);
  Double unused;
  if (DateTimeOf(C, cur, unused)) {
    s->PutMember(cur, timeName, Variant(Time));
    NotifyChangedVariable(C);
    OfferToRewriter(C, GenericOp, true);
    ++C.N;
    return;
  }
  // ClassRec is read without a check: DateOperand must already have passed DateTimeOf, which
  // proves a live object with a class.
  TZELScriptObject* o = s->NewInstance(ValueToObject(DateOperand)->ClassRec);
  const Variant made = o->ToValue();
  s->PutMember(made, timeName, Variant(Time));
  Finish(C, made, GenericOp, true);
}

enum TNumOp { noAdd, noSub, noMul, noDiv, noMod };

Variant Arith(TZELCode& C, TNumOp Op, const Variant& A, const Variant& B) {
  const Variant x = ToNumber(*C.Scripter(), A), y = ToNumber(*C.Scripter(), B);
  if (IsNaN(x) || IsNaN(y)) return Variant(NaNValue);
  Variant r;
  switch (Op) {
    case noAdd: VarAdd(r, x, y); break;
    case noSub: VarSub(r, x, y); break;
    case noMul: VarMul(r, x, y); break;
    case noDiv: VarDiv(r, x, y); break;
    case noMod: VarMod(r, x, y); break;
  }
  return Normalised(r);
}

// Holds both operands of a binary instruction for the length of one handler. T1 and T2 are
// declared before A and B because members are initialised in that order, and the references point
// into values written to the temporaries. A copy would still refer to the temporaries of the
// source.
struct TBinary {
  Variant T1, T2;
  const Variant& A;
  const Variant& B;
  explicit TBinary(TZELCode& C) : A(Operand(C, C.Current().Arg1, T1)), B(Operand(C, C.Current().Arg2, T2)) {}
};

bool IsText(TZELCode& C, const Variant& V) { return VarIsStr(V) || IsObjectOfClass(C, V, u"String"); }

void PlusEx(TZELCode& C) {
  TBinary o(C);
  TZELBaseScripter& S = *C.Scripter();
  // Text is tested before dates, so a date plus a text concatenates instead of moving the date.
  if (IsText(C, o.A) || IsText(C, o.B))
    return Finish(C, Variant(S.ToStringValue(o.A) + S.ToStringValue(o.B)), OP_PLUS, true);
  Double ta = 0, tb = 0;
  const bool da = DateTimeOf(C, o.A, ta), db = DateTimeOf(C, o.B, tb);
  // Two dates add up to a plain number; only a date with a non-date gives a Date object.
  if (da && db) return Finish(C, Variant(ta + tb), OP_PLUS, true);
  if (da || db) {
    const Variant d = ToNumber(S, da ? o.B : o.A);
    const Variant dateOperand = da ? o.A : o.B;
    return StoreDate(C, dateOperand, (da ? ta : tb) + VarToDouble(d), OP_PLUS);
  }
  if (CallOperatorMethod(C, u"op_Addition", o.A, o.B, false)) return;
  Finish(C, Arith(C, noAdd, o.A, o.B), OP_PLUS, true);
}

void MinusEx(TZELCode& C) {
  TBinary o(C);
  Double ta = 0, tb = 0;
  const bool da = DateTimeOf(C, o.A, ta), db = DateTimeOf(C, o.B, tb);
  // The difference of two dates is a plain number: times 5000 and 2000 give 3000.
  if (da && db) return Finish(C, Variant(ta - tb), OP_MINUS, true);
  if (da) return StoreDate(C, o.A, ta - VarToDouble(ToNumber(*C.Scripter(), o.B)), OP_MINUS);
  // A number less a date is a plain number.
  if (db) return Finish(C, Arith(C, noSub, o.A, Variant(tb)), OP_MINUS, true);
  if (CallOperatorMethod(C, u"op_Subtraction", o.A, o.B, false)) return;
  Finish(C, Arith(C, noSub, o.A, o.B), OP_MINUS, true);
}

// One body serves multiplication, division and modulus; Op selects the opcode for the rewriter,
// the method name and the calculation.
template <TNumOp Op>
void ArithEx(TZELCode& C) {
  TBinary o(C);
  const TZelOpcode generic = Op == noMul ? OP_MULT : Op == noMod ? OP_MOD : OP_DIVIDE;
  if (Op == noDiv) {
    const Variant d = ToNumber(*C.Scripter(), o.B);
    // A zero divisor gives NaN here, not infinity, and is settled before an operator method is
    // looked for. NaN and undefined divisors pass on to the steps below.
    if (!IsNaN(d) && !IsUndefined(d) && VarToDouble(d) == 0) return Finish(C, Variant(NaNValue), generic, true);
  }
  const Char* method = Op == noMul ? u"op_Multiply" : Op == noMod ? u"op_Modulus" : u"op_Division";
  if (CallOperatorMethod(C, method, o.A, o.B, false)) return;
  Finish(C, Arith(C, Op, o.A, o.B), generic, true);
}

void NegationEx(TZELCode& C) {
  Variant t;
  const Variant& a = Operand(C, C.Current().Arg1, t);
  if (CallOperatorMethod(C, u"op_Negation", a, Variant(), true)) return;
  const Variant n = ToNumber(*C.Scripter(), a);
  if (IsNaN(n)) return Finish(C, n, OP_MINUS_UNARY, true);
  Variant r;
  VarNeg(r, n);
  Finish(C, Normalised(r), OP_MINUS_UNARY, true);
}

// The shift operands as 32-bit integers after the script conversion.
std::uint32_t ShiftOperand(TZELCode& C, const Variant& V) {
  // Only the low 32 bits survive, so 4294967297 becomes 1 and -1 becomes 0xFFFFFFFF.
  return std::uint32_t(ToInt64Value(*C.Scripter(), V));
}

template <TZelOpcode Generic>
void ShiftEx(TZELCode& C) {
  TBinary o(C);
  const Char* method = Generic == OP_LEFT_SHIFT    ? u"op_LeftShift"
                       : Generic == OP_RIGHT_SHIFT ? u"op_RightShift"
                                                   : u"op_UnsignedRightShift";
  if (CallOperatorMethod(C, method, o.A, o.B, false)) return;
  const std::uint32_t x = ShiftOperand(C, o.A);
  // The count wraps at 32, so a shift by 33 moves one bit; it also keeps the C++ shift within its
  // defined range.
  const unsigned n = ShiftOperand(C, o.B) & 31u;
  // Right shift keeps the sign and unsigned right shift fills with zeros: -8 by 1 gives -4 and
  // 2147483644. An unsigned result above MaxInt, such as 4294967295 from -1 shifted by 0, needs
  // the 64-bit form to stay positive.
  Variant r;
  if (Generic == OP_LEFT_SHIFT)
    r = Variant(Integer(std::uint32_t(x << n)));
  else if (Generic == OP_RIGHT_SHIFT)
    r = Variant(Integer(std::int32_t(x) >> n));
  else if ((x >> n) <= 0x7FFFFFFFu)
    r = Variant(Integer(x >> n));
  else
    r = Variant(static_cast<long long>(x >> n));
  // The rewriter refuses a shift whose opcode is not the plain one, so script shifts keep coming
  // here.
  Finish(C, r, Generic, false);
}

}  // namespace

// Any Op other than OP_DIVIDE is treated as a right shift, so callers must pass one of those two.
// When it returns true the instruction is dealt with and the caller must not store or advance
// again.
bool PlainOperatorOnObjects(TZELCode& C, TZelOpcode Op) {
  const TZelInstruction& I = C.Current();
  if (I.Alt != 0) return false;  // a bound routine is called by the plain handler
  Variant t1, t2;
  const Variant& a = Operand(C, I.Arg1, t1);
  const Variant& b = Operand(C, I.Arg2, t2);
  // One object beside a plain value is not enough; the plain handler then proceeds with nothing
  // changed.
  if (!IsObjectValue(a) || !IsObjectValue(b)) return false;
  if (CallOperatorMethod(C, Op == OP_DIVIDE ? u"op_Division" : u"op_RightShift", a, b, false)) return true;
  const Variant x = ToNumber(*C.Scripter(), a), y = ToNumber(*C.Scripter(), b);
  Variant r;
  if (Op == OP_DIVIDE)
    VarDiv(r, x, y);
  else
    VarShr(r, x, y);
  // Stores and advances without offering the instruction to the rewriter, unlike Finish.
  C.Symbols()->PutValue(I.Res, Normalised(r));
  NotifyChangedVariable(C);
  ++C.N;
  return true;
}

namespace {

// The values index the method and opcode tables in OrderingEx, so the order of all three must
// agree.
enum TOrder { orLt, orGt, orLe, orGe };

template <TOrder Order>
void OrderingEx(TZELCode& C) {
  TBinary o(C);
  static constexpr const Char* methods[] = {u"op_LessThan", u"op_GreaterThan", u"op_LessThanOrEqual",
                                            u"op_GreaterThanOrEqual"};
  static constexpr TZelOpcode generic[] = {OP_LT, OP_GT, OP_LE, OP_GE};
  if (CallOperatorMethod(C, methods[Order], o.A, o.B, false)) return;
  Variant l;
  // All four orderings come from LessThan: a > b is b < a, a <= b is not (b < a), and a >= b is
  // not (a < b). For 3 <= 5 it asks whether 5 < 3, gets false and negates that to true.
  const bool swap = Order == orGt || Order == orLe;
  LessThan(*C.Scripter(), swap ? o.B : o.A, swap ? o.A : o.B, l);
  bool r = false;
  // An undefined answer means the operands have no order; the result is then false for all four
  // operators, which is why it must not reach the negation.
  if (!IsUndefined(l)) r = (Order == orLt || Order == orGt) ? VarToBool(l) : !VarToBool(l);
  Finish(C, Variant(r), generic[Order], true);
}

template <bool Strict, bool Negate>
void EqualityEx(TZELCode& C) {
  TBinary o(C);
  const Char* method = Strict ? (Negate ? u"op_StrictInequality" : u"op_StrictEquality")
                              : (Negate ? u"op_Inequality" : u"op_Equality");
  if (CallOperatorMethod(C, method, o.A, o.B, false)) return;
  TZELBaseScripter& S = *C.Scripter();
  const bool eq = Strict ? StrictEquals(S, o.A, o.B) : LooseEquals(S, o.A, o.B);
  // Strict and loose forms share a generic opcode; ExFlag keeps operands of different types, where
  // the two can disagree, out of the fast forms.
  Finish(C, Variant(Negate ? !eq : eq), Negate ? OP_NE : OP_EQ, true);
}

// The value slot a field member names (Arg is a REF), following references;
// nullptr when the object has no field of that name.
Variant* FieldSlot(TZELCode& C, Integer Arg) {
  TZelScripter* s = ScripterOfCode(C);
  TZELSymbolTable& T = *C.Symbols();
  const Variant obj = *Dereference(T.ValueSlot(Arg));
  TZELScriptObject* o = LiveObject(C, obj);
  if (!s || !o) return nullptr;
  const Integer k = T.NameId(Arg);
  TZELMemberRec* m = o->ClassRec ? s->FindMember(o->ClassRec, k) : nullptr;
  // Methods, and below them properties with a read or write accessor, are turned down: an alias
  // would bypass the accessor.
  if (m && m->Id > 0 && T.Kind(m->Id) == KindSUB) return nullptr;
  if (m && (m->ReadId != 0 || m->WriteId != 0)) return nullptr;
  Variant* slot = s->MemberSlot(obj, k);
  return slot ? Dereference(slot) : nullptr;
}

// GET TERMINAL(P, 0, R): R aliases the Variant the pointer value P refers to.
void HandleGetTerminal(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant* target = nullptr;
  if (I.Arg1 > 0 && T.Kind(I.Arg1) == KindREF) {
    target = FieldSlot(C, I.Arg1);
    if (!target) RaiseScriptFailure(errOperatorNotApplicable);
  } else {
    // Only a pointer (a reference) has something to dereference; nil and plain
    // values have not.
    Variant* slot = T.ValueSlot(I.Arg1);
    if (!IsReference(*slot)) RaiseScriptFailure(errOperatorNotApplicable);
    target = Dereference(slot);
  }
  Variant r;
  // The reference goes into the symbol's own slot, since an ordinary store would write through a
  // reference that Res already holds.
  MakeReference(target, r);
  *T.OwnSlot(I.Res) = r;
  ++C.N;
}

// :=(RES): a source slot that holds a reference makes the destination an alias
// of the same Variant; any other source is assigned.
void HandleAssignResult(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant* src = nullptr;
  if (I.Arg2 > 0 && T.Kind(I.Arg2) == KindREF) {
    TZelScripter* s = ScripterOfCode(C);
    const Variant obj = *Dereference(T.ValueSlot(I.Arg2));
    if (s && LiveObject(C, obj)) src = s->MemberSlot(obj, T.NameId(I.Arg2));
  } else if (I.Arg2 > 0) {
    src = T.ValueSlot(I.Arg2);
  }
  if (src && src->VType == varReference) {
    // The reference is copied before Res is cleared, because the source may be the very slot being
    // cleared.
    const Variant alias = *src;
    T.ClearValue(I.Res);
    *T.OwnSlot(I.Res) = alias;
    NotifyChangedVariable(C);
    ++C.N;
    return;
  }
  // Opcodes are zero or negative, hence the negated index. The plain assignment handler stores the
  // value and advances N itself.
  C.OpcodeHandlers[-OP_ASSIGN](C);
}

}  // namespace

// The symbol must have a declared length, as a count of 0 would cut any text to nothing. With
// length 3, "abcdef" becomes "abc"; a value whose text fits is returned as it is, keeping its
// type.
Variant CutToShortString(TZELSymbolTable& T, Integer Id, const Variant& V) {
  const String s = VarToStr(V);
  const size_t n = size_t(T.Cnt(Id));
  return s.size() > n ? Variant(s.substr(0, n)) : V;
}

void NotifyChangedVariable(TZELCode& C) {
  // Reads the current instruction, so handlers must call it before they advance N. A Res of 0
  // means there is no result to announce.
  const Integer r = C.Current().Res;
  if (r != 0) C.Scripter()->ChangedVariable(r);
}

// Must run before code with these opcodes is executed. The two flags of EqualityEx are strict and
// negated, in that order.
void RegisterExOperatorHandlers() {
  RegisterOpcodeHandler(OP_PLUS_EX, &PlusEx);
  RegisterOpcodeHandler(OP_MINUS_EX, &MinusEx);
  RegisterOpcodeHandler(OP_MULT_EX, &ArithEx<noMul>);
  RegisterOpcodeHandler(OP_DIVIDE_EX, &ArithEx<noDiv>);
  RegisterOpcodeHandler(OP_MOD_EX, &ArithEx<noMod>);
  RegisterOpcodeHandler(OP_MINUS_UNARY_EX, &NegationEx);
  RegisterOpcodeHandler(OP_LEFT_SHIFT_EX, &ShiftEx<OP_LEFT_SHIFT>);
  RegisterOpcodeHandler(OP_RIGHT_SHIFT_EX, &ShiftEx<OP_RIGHT_SHIFT>);
  RegisterOpcodeHandler(OP_UNSIGNED_RIGHT_SHIFT_EX, &ShiftEx<OP_UNSIGNED_RIGHT_SHIFT>);
  RegisterOpcodeHandler(OP_LT_EX, &OrderingEx<orLt>);
  RegisterOpcodeHandler(OP_GT_EX, &OrderingEx<orGt>);
  RegisterOpcodeHandler(OP_LE_EX, &OrderingEx<orLe>);
  RegisterOpcodeHandler(OP_GE_EX, &OrderingEx<orGe>);
  RegisterOpcodeHandler(OP_EQ_EX, &EqualityEx<false, false>);
  RegisterOpcodeHandler(OP_NE_EX, &EqualityEx<false, true>);
  RegisterOpcodeHandler(OP_ID_EX, &EqualityEx<true, false>);
  RegisterOpcodeHandler(OP_NID_EX, &EqualityEx<true, true>);
  RegisterOpcodeHandler(OP_GET_TERMINAL, &HandleGetTerminal);
  RegisterOpcodeHandler(OP_ASSIGN_RES, &HandleAssignResult);
}
