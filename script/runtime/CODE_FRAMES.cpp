#include "script/runtime/CODE_FRAMES.h"

#include <algorithm>
#include <cstdint>

#include "script/core/BASE_SYMBOL.h"

TZelOpcode GenericOpcode(const TZelInstruction& I) {
  switch (I.Op) {
    case OP_PUSH_FOP: return OP_PUSH;
    case OP_CALL_FOP: return OP_CALL;
    case OP_GO_FALSE_FOP_1: case OP_GO_FALSE_FOP_2: return OP_GO_FALSE;
    case OP_GO_TRUE_FOP_1: case OP_GO_TRUE_FOP_2: return OP_GO_TRUE;
    default: break;
  }
  if (IsFastOpcode(I.Op) && I.OrigOp != OP_SEPARATOR) return I.OrigOp;
  return I.Op;
}

namespace {

bool IsPush(TZelOpcode Op) { return Op == OP_PUSH; }
bool IsTest(TZelOpcode Op) {
  return Op == OP_GO_FALSE || Op == OP_GO_FALSE_EX || Op == OP_GO_TRUE || Op == OP_GO_TRUE_EX;
}
// Instructions that cannot run script code or host code that might: they may
// stand between a temporary's definition and its use. Line marks are not among
// them: a run stops at a line mark for a breakpoint or a step, and the host
// may then run script code (an expression evaluated, a routine called).
bool IsQuiet(TZelOpcode Op) { return Op == OP_NOP || IsPush(Op) || IsTest(Op); }

// Instructions that read their operands' values and keep no address of them,
// so that they may be the last use of a temporary with a static slot. A fast
// form not listed by its generic opcode is an operation or an assignment.
bool ReadsValuesOnly(const TZelInstruction& I, TZelOpcode Op) {
  if (IsFastOpcode(I.Op)) return true;
  if (IsTest(Op) || Op == OP_CALL) return true;
  switch (Op) {
    case OP_ASSIGN: case OP_ASSIGN_SIMPLE: case OP_TO_INTEGER: case OP_TO_STRING: case OP_TO_BOOLEAN:
    case OP_PRINT: return true;
    default: break;
  }
  // The unary and binary operators, both families (AND to AS).
  return Op <= OP_AND && Op >= OP_AS;
}

// Whether the call may bind one of its arguments from position From on to a
// var parameter (which would alias the temporary's slot while the callee
// runs): a script routine says so by its parameters, any other callee by the
// call's mask of arguments that may be passed by reference.
bool MayBindByReference(const TZELSymbolTable& T, const TZelInstruction& Call, Integer From) {
  const Integer callee = Call.Arg1;
  const bool routine = Call.Alt == 0 && T.IsOwnId(callee) && T.Kind(callee) == KindSUB;
  for (Integer k = std::max<Integer>(From, 1); k <= Call.Arg2; ++k) {
    if (!routine) {
      if (k > 31 || ((std::uint32_t(Call.ByRefMask) >> unsigned(k)) & 1u)) return true;
    } else if (k <= T.Cnt(callee)) {
      const Integer param = TZELSymbolTable::ParamId(callee, k);
      if (!T.IsOwnId(param) || T.Rec(param).Misc == 1) return true;
    }
  }
  return false;
}

bool Names(const TZelInstruction& I, Integer Id) {
  return I.Arg1 == Id || I.Arg2 == Id || I.Res == Id || I.Alt == Id;
}

}  // namespace

void FindSharedTemporaries(const TZELCode& C, std::vector<Byte>& Shared) {
  const TZELSymbolTable& T = *C.Symbols();
  const Integer count = T.Count() > 0 ? T.Count() : 0;
  Shared.assign(size_t(count) + 1, 0);
  // Candidates: the "$$" variables of routines that are in their routine's
  // frame (the local chain).
  std::vector<Byte> candidate(size_t(count) + 1, 0);
  bool any = false;
  for (Integer s = 1; s <= count; ++s) {
    if (T.Kind(s) != KindSUB) continue;
    for (Integer id = T.Next(s), guard = 0; id > 0 && id <= count && guard <= count; id = T.Next(id), ++guard)
      if (T.Level(id) == s && T.NameText(id).rfind(u"$$", 0) == 0) candidate[size_t(id)] = any = 1;
  }
  if (!any) return;
  // Every place a jump or a call can land.
  const Integer card = C.Card;
  std::vector<Byte> target(size_t(card) + 2, 0);
  auto mark = [&](Integer t) {
    if (t >= 1 && t <= card) target[size_t(t)] = 1;
  };
  for (Integer i = 1; i <= card; ++i) {
    const TZelInstruction& I = C.Item(i);
    const TZelOpcode op = GenericOpcode(I);
    if (TZELCode::IsJump(op, I.Arg1) || op == OP_GO || op == OP_EXIT || op == OP_RETURN || op == OP_TRY_ON ||
        op == OP_TRY_OFF || op == OP_FINALLY || op == OP_CATCH) {
      mark(I.Arg1);
      mark(I.Arg2);
    }
  }
  for (Integer s = 1; s <= count; ++s)
    if (T.Kind(s) == KindSUB) {
      const Variant* v = Dereference(T.ValueSlot(s));
      if (v->VType == varInteger) mark(v->VInteger);
    }
  // Each candidate's uses, in code order: (first, last) and a verdict.
  struct TUse {
    Integer First = 0, Last = 0;
    bool Bad = false;
  };
  std::vector<TUse> uses(size_t(count) + 1);
  for (Integer i = 1; i <= card; ++i) {
    const TZelInstruction& I = C.Item(i);
    for (const Integer id : {I.Arg1, I.Arg2, I.Res, I.Alt}) {
      if (id <= 0 || id > count || !candidate[size_t(id)]) continue;
      TUse& u = uses[size_t(id)];
      if (u.Last == i) continue;
      if (u.First == 0) {
        // The definition: the instruction's result, read by nothing of its own.
        u.First = i;
        const TZelOpcode op = GenericOpcode(I);
        // An assignment names its target twice (Arg1 and Res).
        const bool assigned = (op == OP_ASSIGN || op == OP_ASSIGN_SIMPLE) && I.Arg1 == id;
        if (I.Res != id || (I.Arg1 == id && !assigned) || I.Arg2 == id || I.Alt == id) u.Bad = true;
        if (op == OP_BEGIN_WITH || op == OP_EVAL_WITH || op == OP_CREATE_REF || op == OP_ASSIGN_ADDRESS ||
            op == OP_GET_TERMINAL || op == OP_ASSIGN_RES || op == OP_DECLARE)
          u.Bad = true;
      } else if (I.Res == id) {
        u.Bad = true;  // written twice
      }
      u.Last = i;
    }
  }
  for (Integer id = 1; id <= count; ++id) {
    TUse& u = uses[size_t(id)];
    if (!candidate[size_t(id)] || u.Bad) continue;
    if (u.First == 0) {
      Shared[size_t(id)] = 1;  // named by no instruction: nothing reads or writes it
      continue;
    }
    if (u.Last == u.First) continue;
    // The run from the definition to the consuming instruction: only quiet
    // instructions between, no landing place inside.
    Integer end = u.Last;
    bool pushed = false;
    for (Integer i = u.First + 1; i <= u.Last; ++i)
      if (IsPush(GenericOpcode(C.Item(i))) && Names(C.Item(i), id)) pushed = true;
    if (IsPush(GenericOpcode(C.Item(u.Last)))) {
      // A pushed temporary is read by the call that takes the pushed values:
      // from its first push on come only pushes and no-ops, and the call
      // takes all those pushes among its arguments, by value.
      Integer firstPush = u.First + 1;
      while (!(IsPush(GenericOpcode(C.Item(firstPush))) && Names(C.Item(firstPush), id))) ++firstPush;
      Integer pushes = 0;
      for (end = firstPush; end <= card; ++end) {
        const TZelOpcode op = GenericOpcode(C.Item(end));
        if (IsPush(op))
          ++pushes;
        else if (op != OP_NOP)
          break;
      }
      if (end > card) continue;
      const TZelInstruction& call = C.Item(end);
      if (GenericOpcode(call) != OP_CALL || pushes > call.Arg2 || Names(call, id) ||
          MayBindByReference(T, call, call.Arg2 - pushes + 1))
        continue;
    } else if (pushed || !ReadsValuesOnly(C.Item(u.Last), GenericOpcode(C.Item(u.Last)))) {
      // A push read later by some other instruction than the one that ends
      // the run stays in the frame.
      continue;
    }
    bool ok = true;
    for (Integer i = u.First + 1; i <= end && ok; ++i) {
      if (target[size_t(i)]) ok = false;
      else if (i < end && !IsQuiet(GenericOpcode(C.Item(i)))) ok = false;
    }
    if (ok) Shared[size_t(id)] = 1;
  }
}

bool UpdateSharedTemporaries(TZELCode& C) {
  std::vector<Byte> shared;
  FindSharedTemporaries(C, shared);
  C.Symbols()->SetSharedTemporaries(std::move(shared), &C, C.Card);
  return true;
}
