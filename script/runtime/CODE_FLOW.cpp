/*
 * Runs the control-flow instructions of a script: jumps, exits, pushes for calls, returns, try
 * statements and mode switches. A handler gets the running code object and itself moves N to the
 * instruction that runs next, so one that only does its work has to step past itself. Jumps and
 * exits that leave a try statement do not go straight to their target: a pending entry is kept
 * while the finally part runs, and the instruction that ends that part resumes them. Errors take
 * the same finally parts through UnwindToHandler, which also returns from routines on its way. The
 * pending entries carry the try and routine depths they were made at, and these must match the
 * stacks for an entry to be resumed.
 */
#include "script/runtime/CODE_FLOW.h"

#include <cmath>
#include <utility>

namespace {

inline void Advance(TZELCode& C) { ++C.N; }

void HandleHalt(TZELCode& C) { C.Terminated = true; }
void HandleHaltGlobal(TZELCode& C) {
  C.Terminated = true;
  C.HaltGlobal = true;
}
// Ends the run only when it is a nested one; in an outer run the same instruction is stepped over.
void HandleHaltOrNop(TZELCode& C) {
  if (C.NestedRun)
    C.Terminated = true;
  else
    Advance(C);
}

// Steps past the current instruction whatever its opcode, since several opcodes share this
// handler, then swallows the NOPs that follow so that they cost no dispatch.
void HandleNop(TZELCode& C) {
  ++C.N;
  while (C.N <= C.Card && C.Item(C.N).Op == OP_NOP) ++C.N;
}

// A target outside the innermost try statement goes through JumpTo; with no try statement active,
// or a target inside the top one, setting N is enough.
void HandleGo(TZELCode& C) {
  const Integer t = C.Current().Arg1;
  if (C.TryStack.Count() > 0 && !C.TryStack.InTopTry(t))
    C.JumpTo(t);
  else
    C.N = t;
}

// Pascal truth: the value compared with the integer 0.
bool PascalFalse(TZELCode& C, Integer Id) {
  TZELSymbolTable& S = *C.Symbols();
  Integer k = S.Kind(Id);
  // Ordinary symbols are tested through their value slot without copying the value. References,
  // host kinds and negative ids have to be read through GetValue.
  if (k != KindREF && k < KindHVAR && Id >= 0) return PascalFalseValue(*Dereference(S.ValueSlot(Id)));
  Variant v;
  S.GetValue(Id, v);
  return VarCompare(v, Variant(0), vcoEq);
}

void HandleGoFalse(TZELCode& C) {
  C.Quicken(OP_GO_FALSE, false);
  const TZelInstruction& I = C.Current();
  C.N = PascalFalse(C, I.Arg2) ? I.Arg1 : C.N + 1;
}
void HandleGoTrue(TZELCode& C) {
  C.Quicken(OP_GO_TRUE, false);
  const TZelInstruction& I = C.Current();
  C.N = PascalFalse(C, I.Arg2) ? C.N + 1 : I.Arg1;
}

// Truth for the _EX jumps, which use ScriptTruth instead of a comparison with 0: the string "0" is
// true here, because a string is tested only for being empty.
bool TruthOf(TZELCode& C, Integer Id) {
  Variant v;
  C.Symbols()->GetValue(Id, v);
  return ScriptTruth(v);
}
void HandleGoFalseEx(TZELCode& C) {
  C.Quicken(OP_GO_FALSE, false);
  const TZelInstruction& I = C.Current();
  C.N = TruthOf(C, I.Arg2) ? C.N + 1 : I.Arg1;
}
void HandleGoTrueEx(TZELCode& C) {
  C.Quicken(OP_GO_TRUE, false);
  const TZelInstruction& I = C.Current();
  C.N = TruthOf(C, I.Arg2) ? I.Arg1 : C.N + 1;
}

// Pushes the address of a value, not the value, so whoever pops it works on the variable itself.
// The address must therefore stay valid after this handler returns.
void HandlePush(TZELCode& C) {
  TZELSymbolTable& S = *C.Symbols();
  Integer a = C.Current().Arg1;
  Variant* p;
  switch (S.Kind(a)) {
    case KindREF: {
      Variant obj = *Dereference(S.ValueSlot(a));
      p = C.Scripter()->MemberSlot(obj, S.NameId(a));
      // The member has no slot to point at, so its value is read into the symbol's own slot and
      // that is pushed. The read must come before SetKind, because afterwards the symbol no longer
      // counts as a member.
      if (!p) {
        Variant v;
        S.GetValue(a, v);
        *S.OwnSlot(a) = v;
        S.SetKind(a, KindVAR);
        p = S.OwnSlot(a);
      }
      break;
    }
    case KindHVAR: case KindHCONST: case KindHOBJECT: case KindHINTF: p = S.HostValueAddress(a); break;
    default:
      p = a > 0 ? S.OwnSlot(a) : S.ValueSlot(a);
      // An ordinary symbol: from the next execution on the push reads the
      // value pointer straight from the symbol's record.
      if (a > 0 && C.Optimization && !IsReference(*p) && C.Current().Op == OP_PUSH) {
        // The field is typed as a Variant pointer but holds the address of the symbol record here;
        // HandlePushFast casts it back before use. It must not be read as a Variant.
        C.Current().Arg1Ptr = reinterpret_cast<Variant*>(&S.Rec(a));
        C.Current().Op = OP_PUSH_FOP;
      }
      break;
  }
  C.Stack.Push(TZELPointerInt(p));
  Advance(C);
}

// PUSH(FOP): pushes the current value pointer of the symbol whose record the
// instruction holds, for this and each PUSH(FOP) that follows. A symbol that
// has become a member, a host symbol or lost its slot is pushed by PUSH.
void HandlePushFast(TZELCode& C) {
  do {
    TZelInstruction& I = C.Current();
    const auto* r = reinterpret_cast<const TZelSymbolRec*>(I.Arg1Ptr);
    if (!C.Optimization || !r || !r->Addr || r->Addr == &Undefined || r->Knd == KindREF || r->Knd >= KindHVAR) {
      // Restoring the generic opcode first matters: HandlePush caches a record only when it finds
      // OP_PUSH, so the instruction can become fast again later.
      I.Op = OP_PUSH;
      return HandlePush(C);
    }
    C.Stack.Push(TZELPointerInt(r->Addr));
    Advance(C);
  } while (C.N <= C.Card && C.Current().Op == OP_PUSH_FOP);
}

// Inside a routine this is only a step. In the main code, where the routine stack has 0 on top,
// the run ends with N on the next HALT, or on the last instruction if there is none.
void HandleExit0(TZELCode& C) {
  if (C.RoutineStack.Top() != 0) return Advance(C);
  C.Terminated = true;
  while (C.N < C.Card && C.Item(C.N).Op != OP_HALT) ++C.N;
}

bool IsWithOp(TZelOpcode Op) { return Op == OP_BEGIN_WITH || Op == OP_END_WITH; }

// Opens or closes the scope of a BEGIN WITH or END WITH met while skipping
// code, and steps past it. Only that one instruction: the handlers run a whole
// run of them and the RET after an END WITH, which would leave the routine.
void RunWithOp(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  if (I.Op == OP_BEGIN_WITH)
    C.WithStack.Push(I.Arg1);
  else
    C.WithStack.PopUpTo(1);
  ++C.N;
}

// Leaves the running routine (or the main code): walks to its RET or HALT. Try
// statements left on the way are popped; an enclosing finally part runs first
// and resumes the exit when it ends.
void WalkToRoutineEnd(TZELCode& C) {
  // Counts try statements that open and close entirely within the skipped code. They were never
  // pushed on TryStack, so their TRY_OFF must not pop it, and their finally parts do not run.
  Integer depth = 0;
  while (C.N <= C.Card) {
    const TZelInstruction& I = C.Current();
    if (I.Op == OP_RET || I.Op == OP_HALT || I.Op == OP_HALT_GLOBAL) return;
    if (IsWithOp(I.Op)) {
      RunWithOp(C);
      continue;
    }
    if (I.Op == OP_TRY_ON) {
      ++depth;
    } else if (I.Op == OP_TRY_OFF) {
      if (depth > 0)
        --depth;
      else
        C.TryStack.Pop();  // leaving an enclosing try statement
    } else if (I.Op == OP_FINALLY && depth == 0) {
      // N stays on the FINALLY, so its part runs next. The recorded depths let HandleExitOnError
      // recognise this exit when that part ends.
      C.PendingExits.push_back({C.TryStack.Count(), C.RoutineStack.Count()});
      return;
    } else if (I.Op == OP_SEPARATOR) {
      // Looks ahead one stretch of code: if a RET comes before the next separator, the walk stops
      // here, so the instructions leading up to that RET are executed and not skipped.
      Integer k = C.N + 1;
      while (k <= C.Card && C.Item(k).Op != OP_SEPARATOR && C.Item(k).Op != OP_RET) ++k;
      if (k <= C.Card && C.Item(k).Op == OP_RET) return;
    }
    ++C.N;
  }
  C.N = C.Card;
}

// A target below 1 leaves the routine, a later one is a forward jump and an earlier one a backward
// jump. Each direction has its own way of bringing WithStack to the depth the target expects.
void HandleExit(TZELCode& C) {
  Integer t = C.Current().Arg1;
  if (t < 1) {
    ++C.N;
    WalkToRoutineEnd(C);
  } else if (t > C.N) {
    // The walk to the target is made only to replay the with scopes passed on the way. N is then
    // put back, so that JumpTo starts from the place the jump really leaves.
    const Integer from = C.N;
    ++C.N;
    while (C.N < t && C.N <= C.Card) {
      if (IsWithOp(C.Current().Op))
        RunWithOp(C);
      else
        ++C.N;
    }
    // break and continue leave the try statements they jump out of.
    C.N = from;
    C.JumpTo(t);
  } else if (t < C.N) {
    // Relies on the target being a SET_LABEL that has already run and left the with depth in Res.
    // If it stored 1 and the depth is now 3, two scopes are popped.
    Integer keep = C.Item(t).Res;
    while (C.WithStack.Count() > keep && C.WithStack.Count() > 0) C.WithStack.Pop();
    C.JumpTo(t);
  }
}

// ReturnFlag tells HandleRet to deliver the Result value even where it would otherwise return
// Self; HandleRet clears it again.
void HandleReturn(TZELCode& C) {
  HandleExit(C);
  C.ReturnFlag = true;
}

void HandleSetLabel(TZELCode& C) {
  C.Current().Res = C.WithStack.Count();
  Advance(C);
}

void HandleGetParamCount(TZELCode& C) {
  *C.Symbols()->OwnSlot(C.Current().Arg1) = Variant(C.LastArgCount);
  Advance(C);
}

void HandleGetParam(TZELCode& C) {
  TZELSymbolTable& S = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant idx;
  S.GetValue(I.Arg2, idx);
  Integer i = VarToInt(idx);
  Variant v;
  // The parameter's symbol id is computed: with Arg1 at 40 and an index of 2, symbol 45 is read.
  S.GetValue(I.Arg1 + 3 + i, v);
  *S.OwnSlot(I.Res) = v;
  Advance(C);
}

// Records the start, Arg1 and the routine depth. UnwindToHandler calls this handler and
// HandleTryOff directly while it scans, so that TryStack stays in step with the code it passes.
void HandleTryOn(TZELCode& C) {
  C.TryStack.Push(C.N, C.Current().Arg1, C.RoutineStack.Count());
  Advance(C);
}
void HandleTryOff(TZELCode& C) {
  C.TryStack.Pop();
  Advance(C);
}

// With an operand, its value becomes the error. Without one this is a rethrow: an error still
// pending is kept, otherwise the one last caught, saved by UnwindToHandler, is raised again.
void HandleThrow(TZELCode& C) {
  TZELBaseScripter& Sc = *C.Scripter();
  Integer a = C.Current().Arg1;
  if (a > 0)
    C.Symbols()->GetValue(a, Sc.PendingError);
  else if (!Sc.IsError())
    Sc.PendingError = C.HandledError;
  throw Exception(Sc.ToStringValue(Sc.PendingError));
}

void HandleDiscardError(TZELCode& C) {
  C.Scripter()->ClearError();
  Advance(C);
}

// Decides what follows a finally part. A pending error goes on unwinding, then a waiting jump is
// resumed, then a waiting exit; with none of them, execution simply continues.
void HandleExitOnError(TZELCode& C) {
  if (C.Scripter()->IsError()) return C.UnwindToHandler();
  // Pending exits of statements that are no longer active were overtaken by an
  // exception; the top one belongs to this finally part when the depths match.
  while (!C.PendingExits.empty() && (C.PendingExits.back().TryDepth > C.TryStack.Count() ||
                                     C.PendingExits.back().RoutineDepth > C.RoutineStack.Count()))
    C.PendingExits.pop_back();
  while (!C.PendingJumps.empty() && (C.PendingJumps.back().TryDepth > C.TryStack.Count() ||
                                     C.PendingJumps.back().RoutineDepth > C.RoutineStack.Count()))
    C.PendingJumps.pop_back();
  if (!C.PendingJumps.empty() && C.PendingJumps.back().TryDepth == C.TryStack.Count() &&
      C.PendingJumps.back().RoutineDepth == C.RoutineStack.Count()) {
    // The finally part of a statement a jump leaves has ended: leave it and go on.
    const Integer target = C.PendingJumps.back().Target;
    C.PendingJumps.pop_back();
    // The statement must be popped before JumpTo, so that the jump is judged against the enclosing
    // try statements, whose own finally parts may still have to run.
    C.TryStack.Pop();
    C.JumpTo(target);
    return;
  }
  if (!C.PendingExits.empty() && C.PendingExits.back().TryDepth == C.TryStack.Count() &&
      C.PendingExits.back().RoutineDepth == C.RoutineStack.Count()) {
    C.PendingExits.pop_back();
    // Unlike the jump above, TryStack is not popped here: the walk does that when it meets this
    // statement's TRY_OFF at depth 0.
    ++C.N;
    WalkToRoutineEnd(C);
    return;
  }
  Advance(C);
}

void HandleDefine(TZELCode& C) {
  Variant v;
  C.Symbols()->GetSlotValue(C.Current().Arg1, v);
  C.Scripter()->DoDefine(VarToStr(v));
  Advance(C);
}

template <bool TZELCode::*Flag, bool Value>
void HandleSwitch(TZELCode& C) {
  C.*Flag = Value;
  Advance(C);
}

void HandlePrint(TZELCode& C) {
  Variant v;
  C.Symbols()->GetValue(C.Current().Arg1, v);
  C.Scripter()->DoPrint(C.Scripter()->ValueToText(v));
  Advance(C);
}

}  // namespace

bool ScriptTruth(const Variant& Value) {
  const Variant& V = *Dereference(&Value);
  switch (V.VType) {
    case varEmpty: case varNull: return false;
    // The isnan test is needed because a NaN compares unequal even to itself, so an equality test
    // cannot find it.
    case varDouble: return !(V.VDouble == 0 || V.VDouble == EngineNaN || std::isnan(V.VDouble));
    case varString: return !V.VString->Value.empty();
    case varBoolean: return V.VBoolean != 0;
    case varInteger: return V.VInteger != 0;
    default:
      try {
        return VarToInt64(V) != 0;
      } catch (const Exception&) {
        return true;  // an object or another value without a number is something
      }
  }
}

// Undoes a CALL. The order matters: the result is taken before the frame is released, saved symbol
// addresses are restored next, and only then is the result stored, so that it lands in the
// caller's slot.
void HandleRet(TZELCode& C) {
  TZELSymbolTable& S = *C.Symbols();
  if (C.CallInfoOn) C.DebugInfo.DropFrameOf(Integer(C.RoutineStack.Top()));
  C.RoutineStack.Pop();
  // Keeps at least one entry on the stack; a 0 on top means main code to HandleExit0.
  if (C.RoutineStack.Count() < 1) C.RoutineStack.Push(0);
  const TZELPointerInt* frame = C.Stack.PopGroup(3);  // the CALL's N, S, result id
  const Integer back = Integer(frame[0]);
  const Integer s = Integer(frame[1]);
  const Integer r = Integer(frame[2]);
  if (!C.PendingExits.empty())
    while (!C.PendingExits.empty() && C.PendingExits.back().RoutineDepth > C.RoutineStack.Count())
      C.PendingExits.pop_back();
  Variant result;
  if (r > 0) {
    if (!S.IsOwnId(s) || (S.Rec(s).Misc & 0xFF) != 2 || C.ReturnFlag) {
      // Result's own slot in the frame being released is moved from (the
      // release would clear it); anything it refers to is copied.
      Variant* slot = S.ValueSlot(TZELSymbolTable::ResultId(s));
      if (slot->VType != varReference && S.InTopFrame(s, slot))
        static_cast<TVarData&>(result) = std::exchange(static_cast<TVarData&>(*slot), TVarData{});
      else
        result = *Dereference(slot);
    } else {
      S.GetValue(TZELSymbolTable::SelfId(s), result);
    }
  }
  S.ReleaseFrame(s);
  // RefStack holds a count on top, then an id and an address for each saved symbol. The count is
  // popped on every return, so a call must push one even when it is 0.
  if (const Integer k = Integer(C.RefStack.Pop()); k > 0) {
    for (Integer i = 0; i < k; ++i) {
      Integer id = Integer(C.RefStack.Pop());
      auto* addr = reinterpret_cast<Variant*>(C.RefStack.Pop());
      if (S.IsOwnId(id)) S.Rec(id).Addr = addr;
    }
  }
  if (r > 0) StoreCallResult(S, r, result);
  C.N = back + 1;
  C.ReturnFlag = false;
}

// Takes the value out of Result, which the caller must not rely on afterwards. An own symbol
// becomes a plain variable first; an address of Undefined counts as having no slot, so it is never
// written through.
void StoreCallResult(TZELSymbolTable& S, Integer R, Variant& Result) {
  if (S.IsOwnId(R)) {
    TZelSymbolRec& rr = S.Rec(R);
    rr.Knd = KindVAR;
    if (rr.Addr && rr.Addr != &Undefined) {
      MovePlainValue(*rr.Addr, Result);
    } else {
      *S.OwnSlot(R) = std::move(Result);
    }
  } else {
    *S.OwnSlot(R) = std::move(Result);
  }
}

// Finds where execution continues after an error. It scans forward from N, following TRY_ON and
// TRY_OFF, to the next handler or routine end. A RET is carried out, and the search goes on in the
// caller after its CALL. With no try statement active, N goes to the last instruction.
void TZELCode::UnwindToHandler() {
  if (TryStack.Count() == 0) {
    N = Card;
    if (Card < 1 || (Item(Card).Op != OP_HALT && Item(Card).Op != OP_HALT_GLOBAL)) Terminated = true;
    return;
  }
  for (;;) {
    Integer p = N;
    for (;;) {
      if (N > Card) {
        N = Card;
        Terminated = true;
        return;
      }
      TZelOpcode op = Item(N).Op;
      if (op == OP_RET || op == OP_FINALLY || op == OP_CATCH || op == OP_HALT || op == OP_HALT_GLOBAL) break;
      if (op == OP_TRY_ON)
        HandleTryOn(*this);
      else if (op == OP_TRY_OFF)
        HandleTryOff(*this);
      else
        ++N;
    }
    TZelInstruction& I = Item(N);
    if (I.Op == OP_RET) {
      HandleRet(*this);
      continue;
    }
    if (I.Op == OP_HALT || I.Op == OP_HALT_GLOBAL) return;
    // A handler counts only if the top try statement covers p, the position where this round of
    // the scan began; otherwise the scan moves on past it.
    if (TryStack.InTopTry(p)) {
      // Exits waiting for finally parts inside this statement were overtaken.
      while (!PendingExits.empty() && PendingExits.back().TryDepth > TryStack.Count()) PendingExits.pop_back();
      // The error stays pending while the finally part runs, which makes HandleExitOnError
      // continue the unwinding afterwards.
      if (I.Op == OP_FINALLY) return;
      // Saved before ClearError, since a later rethrow without an operand needs it. A catch part,
      // unlike a finally part, starts with no error pending.
      HandledError = FScripter->PendingError;
      if (I.Arg1 != 0) FSymbols->PutValue(I.Arg1, FScripter->PendingError);
      FScripter->ClearError();
      ++N;
      return;
    }
    ++N;
  }
}

void RegisterFlowHandlers() {
  RegisterOpcodeHandler(OP_HALT, &HandleHalt);
  RegisterOpcodeHandler(OP_HALT_GLOBAL, &HandleHaltGlobal);
  RegisterOpcodeHandler(OP_HALT_OR_NOP, &HandleHaltOrNop);
  for (TZelOpcode op : {OP_NOP, OP_BEGIN_METHOD, OP_CREATE_DYNAMIC_ARRAY_TYPE, OP_CHECK_CLASS, OP_SET_TYPE,
                        OP_JS_OPERS_ON, OP_JS_OPERS_OFF, OP_USE_LANG, OP_ON_USES, OP_DECLARE})
    RegisterOpcodeHandler(op, &HandleNop);
  RegisterOpcodeHandler(OP_SKIP, [](TZELCode& C) { Advance(C); });
  RegisterOpcodeHandler(OP_GO, &HandleGo);
  RegisterOpcodeHandler(OP_GO_FALSE, &HandleGoFalse);
  RegisterOpcodeHandler(OP_GO_TRUE, &HandleGoTrue);
  RegisterOpcodeHandler(OP_GO_FALSE_EX, &HandleGoFalseEx);
  RegisterOpcodeHandler(OP_GO_TRUE_EX, &HandleGoTrueEx);
  RegisterOpcodeHandler(OP_PUSH, &HandlePush);
  RegisterOpcodeHandler(OP_PUSH_FOP, &HandlePushFast);
  RegisterOpcodeHandler(OP_RET, &HandleRet);
  RegisterOpcodeHandler(OP_EXIT0, &HandleExit0);
  RegisterOpcodeHandler(OP_EXIT, &HandleExit);
  RegisterOpcodeHandler(OP_RETURN, &HandleReturn);
  RegisterOpcodeHandler(OP_SET_LABEL, &HandleSetLabel);
  RegisterOpcodeHandler(OP_GET_PARAM_COUNT, &HandleGetParamCount);
  RegisterOpcodeHandler(OP_GET_PARAM, &HandleGetParam);
  RegisterOpcodeHandler(OP_TRY_ON, &HandleTryOn);
  RegisterOpcodeHandler(OP_TRY_OFF, &HandleTryOff);
  // Reached in normal order, FINALLY and CATCH are plain steps; their role in handling errors lies
  // in UnwindToHandler.
  RegisterOpcodeHandler(OP_FINALLY, [](TZELCode& C) { Advance(C); });
  RegisterOpcodeHandler(OP_CATCH, [](TZELCode& C) { Advance(C); });
  RegisterOpcodeHandler(OP_THROW, &HandleThrow);
  RegisterOpcodeHandler(OP_DISCARD_ERROR, &HandleDiscardError);
  RegisterOpcodeHandler(OP_EXIT_ON_ERROR, &HandleExitOnError);
  RegisterOpcodeHandler(OP_DEFINE, &HandleDefine);
  RegisterOpcodeHandler(OP_DECLARE_ON, &HandleSwitch<&TZELCode::DeclareOn, true>);
  RegisterOpcodeHandler(OP_DECLARE_OFF, &HandleSwitch<&TZELCode::DeclareOn, false>);
  RegisterOpcodeHandler(OP_UPCASE_ON, &HandleSwitch<&TZELCode::UpcaseOn, true>);
  RegisterOpcodeHandler(OP_UPCASE_OFF, &HandleSwitch<&TZELCode::UpcaseOn, false>);
  RegisterOpcodeHandler(OP_OPTIM_ON, &HandleSwitch<&TZELCode::Optimization, true>);
  RegisterOpcodeHandler(OP_OPTIM_OFF, &HandleSwitch<&TZELCode::Optimization, false>);
  RegisterOpcodeHandler(OP_VBARRAYS_ON, &HandleSwitch<&TZELCode::VBArraysOn, true>);
  RegisterOpcodeHandler(OP_VBARRAYS_OFF, &HandleSwitch<&TZELCode::VBArraysOn, false>);
  RegisterOpcodeHandler(OP_ZERO_ON, &HandleSwitch<&TZELCode::ZeroBasedOn, true>);
  RegisterOpcodeHandler(OP_ZERO_OFF, &HandleSwitch<&TZELCode::ZeroBasedOn, false>);
  RegisterOpcodeHandler(OP_PRINT, &HandlePrint);
  RegisterOpcodeHandler(OP_PRINT_HTML, &HandlePrint);
}
