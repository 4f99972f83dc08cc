// The code buffer and virtual machine of a scripter: one array of three-address
// instructions shared by all modules (numbered from 1), the table of opcode
// handlers, the stacks and switches the handlers share, the code-as-data
// operations (emit, labels, peephole, positions, dumps) and the run loop with its
// run modes, stops, breakpoints and nested runs.
//
// Handlers are free functions `void(TZELCode&)` reached through one indexed
// table (minus the opcode); each handles the instruction at N and either advances
// N, sets it to a jump target, or sets Terminated. Units register their handlers
// in the process-wide default table at start-up (RegisterOpcodeHandler); every
// code object copies that table when it is created. An opcode nobody registered
// ends the run with a script failure naming it.
#pragma once

#include <functional>
#include <memory>
#include <deque>
#include <unordered_map>

#include "script/core/BASE_SYMBOL.h"

struct TZelInstruction {
  TZelOpcode Op = 0;
  Integer Arg1 = 0;
  Integer Arg2 = 0;
  Integer Res = 0;
  Integer ByRefMask = 0;
  Variant* ResPtr = nullptr;
  Variant* Arg1Ptr = nullptr;
  Variant* Arg2Ptr = nullptr;
  Integer CallEntry = 0;
  Integer CallSubId = 0;
  TZelOpcode OrigOp = 0;
  Integer Alt = 0;
  Integer TextPos = 0;
  Byte StopPoint = 0;
  // Offers to the quickening still to pass over: set when one was refused, so
  // that a generic handler does not ask again on every execution.
  Byte QuickenWait = 0;
  // A fast operation in record mode of which an operand or the result is a
  // member reference (an object's field named through a with scope or Self):
  // that field is found in the object the reference holds on every execution.
  Byte MemberOperands = 0;
  // A jump back whose loop, or a call site whose routine, cannot run in
  // registers (1): it is not offered again until the quickening is undone.
  mutable Byte RegistersRefused = 0;
};

// Whether Op is one of the fast opcodes that quickening writes (INC(FOP 1) to
// <>(FOP 2)); OrigOp keeps the generic opcode of such an instruction.
constexpr bool IsFastOpcode(TZelOpcode Op) { return Op <= OP_INC_FOP_1 && Op >= OP_NE_FOP_2; }

class TZELCode;
using TZelOpcodeHandler = void (*)(TZELCode&);

// The default handler table that new code objects copy. Registering replaces the
// handler of that opcode for code objects created afterwards.
void RegisterOpcodeHandler(TZelOpcode Op, TZelOpcodeHandler Handler);
TZelOpcodeHandler DefaultOpcodeHandler(TZelOpcode Op);

enum TZelRunMode : Integer {
  rmRun = 0,
  rmStepOver = 1,
  rmTraceInto = 2,
  rmRunToLine = 3,
  rmRunToNextSeparator = 4,
};

// Try statements being executed: (TRY_ON index, end index) pairs. The capacity is
// kept as given and checked: one more raises a script failure.
class TZELTryStack {
 public:
  static constexpr Integer Capacity = 100;
  // Depth: the routine-stack depth the statement was entered at.
  void Push(Integer StartN, Integer EndN, Integer Depth = 0);
  void Pop();
  void Clear() { FCount = 0; }
  Integer Count() const { return FCount; }
  bool InTopTry(Integer K) const;
  Integer TopStart() const { return FCount > 0 ? FItems[FCount - 1].StartN : 0; }
  Integer TopEnd() const { return FCount > 0 ? FItems[FCount - 1].EndN : 0; }
  Integer TopDepth() const { return FCount > 0 ? FItems[FCount - 1].Depth : -1; }

 private:
  struct TEntry {
    Integer StartN, EndN, Depth;
  };
  TEntry FItems[Capacity] = {};
  Integer FCount = 0;
};

class TZELBreakpoint : public TObject {
  ZEL_DECLARE_CLASS(TZELBreakpoint, TObject)
  String Condition;
  Integer PassCount = 0;
  Integer HitCount = -1;
};
// Keys are the indexes of SEPARATOR instructions.
class TZELBreakpointList : public TZELIndexedList {
  ZEL_DECLARE_CLASS(TZELBreakpointList, TZELIndexedList)
  TZELBreakpoint* Add(Integer SeparatorIndex, const String& Condition = String(), Integer PassCount = 0);
  void Remove(Integer SeparatorIndex);
  TZELBreakpoint* At(Integer SeparatorIndex) const;
  void ResetHits();
};

// The call-information stack: per active script call, the argument values (last
// first), their count, the CALL index and the routine id.
class TZELDebugInfo : public TObject {
  ZEL_DECLARE_CLASS(TZELDebugInfo, TObject)
  ~TZELDebugInfo() override { Clear(); }
  void PushValue(const Variant& V) {
    Variant* v = NextValueSlot();  // empty
    if (VarTypeIsManaged(V.VType))
      *v = V;
    else
      static_cast<TVarData&>(*v) = static_cast<const TVarData&>(V);
    Push(TZELPointerInt(v));
  }
  void PushValue(Variant&& V) {
    Variant* v = NextValueSlot();
    *v = std::move(V);
    Push(TZELPointerInt(v));
  }
  // A call's frame: its k values were pushed just before.
  void PushFrame(Integer ArgCount, Integer CallN, Integer SubId) {
    if (FCount + 3 > FItems.size()) Grow(3);
    TZELPointerInt* p = FItems.data() + FCount;
    p[0] = ArgCount;
    p[1] = CallN;
    p[2] = SubId;
    FCount += 3;
  }
  void Push(TZELPointerInt V) {
    if (FCount == FItems.size()) Grow(1);
    FItems[FCount++] = V;
  }
  TZELPointerInt Items(Integer I) const { return FItems[size_t(I) - 1]; }  // 1-based
  Integer Count() const { return Integer(FCount); }
  // Removes the top frame: routine id, CALL index, k and the k values.
  void DropFrame() {
    const size_t n = FCount;
    if (n >= 3) {
      const Integer k = Integer(FItems[n - 3]);
      if (k >= 0 && size_t(k) + 3 <= n && k <= FValueCount) {
        FCount = n - size_t(k) - 3;
        PopValues(k);
        return;
      }
    }
    DropBadFrame();
  }
  // DropFrame when the top frame is one of routine Sub.
  void DropFrameOf(Integer Sub) {
    if (FCount >= 3 && Integer(FItems[FCount - 1]) == Sub) DropFrame();
  }
  void Clear();
  // Routine id and CALL index of frame Depth (1 = innermost); false when absent.
  bool FrameAt(Integer Depth, Integer& SubId, Integer& CallN, Integer& ArgCount) const;
  // Items and values pushed so far, and going back to such a mark (a call
  // whose binding failed leaves nothing behind).
  Integer ValueCount() const { return FValueCount; }
  void Truncate(Integer ItemCount, Integer ValueCount);

 private:
  // The copies behind the value items, in chunks that never move; a slot
  // given back is cleared and taken again by the next push.
  static constexpr Integer ValueChunk = 1024;
  Variant* NextValueSlot() {
    const size_t k = size_t(FValueCount);
    if (k >= FValueRoom) AddValueChunk();
    ++FValueCount;
    return &FValues[k / size_t(ValueChunk)][k % size_t(ValueChunk)];
  }
  void PopValues(Integer K) {
    for (; K > 0 && FValueCount > 0; --K) {
      --FValueCount;
      const size_t k = size_t(FValueCount);
      Variant& v = FValues[k / size_t(ValueChunk)][k % size_t(ValueChunk)];
      if (v.VType != varEmpty) v.Clear();
    }
  }
  void AddValueChunk();
  void Grow(size_t More);
  void DropBadFrame();
  // Items 0..FCount-1 are in use; the vector's size is the room.
  std::vector<TZELPointerInt> FItems;
  size_t FCount = 0;
  std::vector<std::unique_ptr<Variant[]>> FValues;
  size_t FValueRoom = 0;  // value slots the chunks hold
  Integer FValueCount = 0;
};

class TZELCode : public TObject {
  ZEL_DECLARE_CLASS(TZELCode, TObject)
  static constexpr Integer InitialItems = 64;
  static constexpr Integer ItemSpare = 10;
  static constexpr Integer ItemGrowBy = 256;

  TZELCode(TZELBaseScripter* AScripter, TZELSymbolTable* ASymbols);
  ~TZELCode() override;

  TZELBaseScripter* Scripter() const { return FScripter; }
  TZELSymbolTable* Symbols() const { return FSymbols; }

  // ---- The instructions (1..Card).
  TZelInstruction& Item(Integer I) { return FItems[size_t(I)]; }
  const TZelInstruction& Item(Integer I) const { return FItems[size_t(I)]; }
  TZelInstruction& Current() { return FItems[size_t(N)]; }
  Integer Card = 0;
  Integer N = 0;
  // Moved by every change of the instructions other than quickening (emits,
  // cuts, label resolution, rewrites, resets): what is derived from the code
  // holds while it stays.
  Integer CodeGeneration = 0;
  // Routines translated to run in registers (script/runtime/CODE_REGISTERS),
  // and whether calls may run so while optimisation is on (off: every call
  // takes the general path, quickened as the instructions run).
  std::shared_ptr<void> RegisterCode;
  bool RegistersOn = true;
  Integer Emit(TZelOpcode Op, Integer Arg1, Integer Arg2, Integer Res, Byte StopPoint = 0);
  void SetCard(Integer NewCard);  // shrinking zeroes the dropped records

  // ---- Handlers.
  TZelOpcodeHandler OpcodeHandlers[OpcodeCount] = {};
  void SetHandler(TZelOpcode Op, TZelOpcodeHandler H) { OpcodeHandlers[-Op] = H; }

  // ---- Stacks (see the frame layout in README.md).
  TZELFastStack Stack;         // operand stack: Variant addresses and call frames
  TZELFastStack RoutineStack;  // ids of running script routines; 0 at the bottom
  TZELFastStack RefStack;      // saved value addresses of by-reference parameters
  TZELDebugInfo DebugInfo;
  TZELStack NamespaceStack, WithStack, StateStack;
  TZELTryStack TryStack;
  TZELBreakpointList Breakpoints;
  TZELIds InitEntries{true}, FinalEntries{true};

  // ---- Switches.
  // The Optimization a new code object starts with (a test run of the whole
  // suite without quickening clears it).
  static bool DefaultOptimization;
  bool CallInfoOn = true;
  bool Optimization = DefaultOptimization;
  bool Terminated = false;
  bool DeclareOn = true;
  bool UpcaseOn = false;
  bool VBArraysOn = false;
  bool ZeroBasedOn = false;
  bool NestedRun = false;
  bool HaltGlobal = false;
  bool ReturnFlag = false;
  Integer RunMode = rmRun;
  // Nested script calls a run may make; one more ends the run with the stack
  // overflow failure (the stacks grow as needed up to it).
  static constexpr Integer DefaultMaxCallDepth = 100000;
  Integer MaxCallDepth = DefaultMaxCallDepth;
  Integer RunDepth = 0;
  Integer LastArgCount = 0;
  Integer ErrorPos = 0;
  Variant SavedResult;
  Variant LastAddressOf;
  // The error the innermost except part is handling (the unwinder clears the
  // pending error when it enters a handler); a re-raise raises it again.
  Variant HandledError;
  // Exits waiting for a finally part to end: (try-stack depth, routine-stack
  // depth) of the try-finally statement whose finally part runs first. The END
  // of that finally part (EXIT ON ERROR without an error) resumes the exit.
  struct TPendingExit {
    Integer TryDepth, RoutineDepth;
  };
  std::vector<TPendingExit> PendingExits;
  // Jumps (break, continue, goto) out of a try-finally statement waiting for its
  // finally part: the statement's try-stack depth, the routine depth and the
  // jump's target. The end of the finally part leaves the statement and jumps.
  struct TPendingJump {
    Integer TryDepth, RoutineDepth, Target;
  };
  std::vector<TPendingJump> PendingJumps;
  // Jumps to T from the current instruction. Try statements of the running
  // routine that T lies outside are left: a try-except is popped, a try-finally
  // runs its finally part first (the jump goes on when that part ends).
  void JumpTo(Integer T);

  // ---- Host hooks, called from the run loop when assigned.
  std::function<void()> OnRunningSync;
  std::function<void()> OnRunningUpdate;
  bool OnRunningUpdateActive = false;

  // ---- Code as data.
  void ResolveLabels(Integer Start, Integer End);
  void Peephole(Integer Start, Integer End);
  static bool IsJump(TZelOpcode Op, Integer Arg1);
  Integer CurrentModuleIndex() const { return ModuleOfIndex(N); }
  Integer CurrentLine() const;
  Integer ModuleOfIndex(Integer K) const;
  Integer CurrentMethodId() const;
  Integer NextSeparatorIndex() const;
  Integer CurrentLanguage() const;
  TZelOpcode NextOpSkippingSeparators(Integer& P) const;
  Integer FindCreateObject(Integer Id) const;
  void TrimTrailingNops();
  void ReplaceOperandId(Integer OldId, Integer NewId);
  // OrigOp := Op for every instruction that is not quickened.
  void SaveOriginalOps();
  // Quickening (script/runtime/CODE_FAST.cpp): offers the instruction at N,
  // whose generic handler belongs to the family of GenericOp (:=(FOP) for the
  // assignment, GO_FALSE or GO_TRUE for the jumps, the plain operator otherwise;
  // ExFlag for the script forms), to be rewritten into a fast operation. Never
  // raises; an instruction it cannot rewrite stays as it is.
  //
  // A refused instruction is not offered again for a while (QuickenWait): a
  // long while when the refusal rests on what the instruction names (operand
  // kinds, its place, a watched target), a short one when on the values it
  // met, which may have other types at the next execution. ResetForRerun and a
  // change of operands clear the wait.
  void Quicken(TZelOpcode GenericOp, bool ExFlag) {
    if (!Optimization || N < 1 || N > Card) return;
    TZelInstruction& I = FItems[size_t(N)];
    if (I.QuickenWait != 0) {
      --I.QuickenWait;
      return;
    }
    QuickenNow(GenericOp, ExFlag);
  }
  static constexpr Byte QuickenWaitForNames = 255;
  static constexpr Byte QuickenWaitForValues = 15;
  // Turns every quickened instruction back into its generic opcode and
  // clears every refusal.
  void UndoQuickening();
  // Makes symbol Id a REF holding V's script object (V is wrapped first when it
  // is not one); a host RTTI type's object gives the symbol its class id as type.
  void BindObjectSymbol(Integer Id, const Variant& V, Integer Flags);

  // ---- Operand stack helpers.
  void PopValue(Variant& V);
  Variant* PopAddress() { return reinterpret_cast<Variant*>(Stack.Pop()); }
  void* PopObject();

  // ---- Run state.
  void SaveRunState();
  void RestoreRunState();
  void Reset();
  void ResetForRerun();

  // ---- Running.
  // Runs from the instruction after N until a stop, a breakpoint or Terminated.
  void Run(Integer Mode, Integer TargetN = 0);
  // The plain-run loop: runs from N on while no per-instruction hook and no
  // synchronisation point is on, quickened instructions in it and the others
  // through their handlers, up to a line mark where the run may stop; false
  // when it ran nothing (set by the fast operations' unit,
  // script/runtime/CODE_FAST.cpp).
  static bool (*PlainRunner)(TZELCode&);
  bool IsStopLine(Integer K) const;
  bool IsBreakpointHit(Integer K);
  // The predefined symbol that receives the result of a host routine run by id.
  static constexpr Integer HostCallResultId = 31;
  // ByRefMask marks the arguments a var parameter may bind to (bit k: argument k
  // from 1), as a CALL's own mask does.
  Integer RunRoutine(Integer SubId, Integer ArgCount, Integer ByRefMask = 0);
  // RunRoutine with Self for the routine: a method run on that object.
  Integer RunRoutineOn(Integer SubId, Integer ArgCount, const Variant& Self, Integer ByRefMask = 0);
  // Self for the next CALL of a script routine (set by RunRoutineOn).
  bool HasPendingSelf = false;
  // The Self of that call: a Variant that lives for the whole nested run.
  Variant* PendingSelf = nullptr;
  // Self of a routine whose Self has no slot of its own, one per call depth: a
  // caller's Self may be a temporary, which must not be what Self refers to.
  std::deque<Variant> SelfCopies;
  void RunRoutineWithArgument(Integer SubId, Integer ArgCount, const Variant& Value);
  void CallOperatorRoutine2();
  void CallOperatorRoutine1();
  void DropFrame() { DebugInfo.DropFrame(); }
  // Abandons the script calls above RoutineDepth entries of the routine stack
  // (innermost first: by-reference parameters get their own slots back, frames
  // are released) and cuts the operand stack to StackDepth. Used after a failed
  // nested run and by the resets, so that no frame outlives its run.
  void UnwindCallsTo(Integer RoutineDepth, Integer StackDepth);
  // Hands the pending error to the innermost script try statement, or ends the
  // run at the last HALT (script/runtime/CODE_FLOW.cpp).
  void UnwindToHandler();
  // Offered an exception the loop caught while running instruction N.
  void HandleRunException(const Exception& E);

  // ---- Listings.
  // The dump: one row per instruction, then "N = " and "Card = ".
  void DumpToStrings(TStrings* Lines) const;
  void Dump(const String& FileName) const;
  // Compact listing of Start..End for tests and debugging: one line per
  // instruction, "index OPCODE operand, operand, result".
  String Disassemble(Integer Start = 1, Integer End = -1) const;
  String OperandText(Integer Id) const;

 private:
  void GrowItems(Integer Need);
  void QuickenNow(TZelOpcode GenericOp, bool ExFlag);
  void CallOperatorRoutine(Integer ArgCount);
  // Runs appended code of a nested run; restores the saved run state after.
  void RunNested(Integer RoutineDepth, Integer StackDepth);
  // The nearest instruction with opcode Op at or before From, nullptr when none.
  const TZelInstruction* FindBackward(Integer From, TZelOpcode Op) const;
  String DumpOperand(Integer Id, bool AsJump, bool AsCount, bool AsNameId) const;
  String DumpRow(Integer I, Integer& CurrentModule, TStrings* Lines) const;

  TZELBaseScripter* FScripter;
  TZELSymbolTable* FSymbols;
  std::vector<TZelInstruction> FItems;  // index 0 unused
};

[[noreturn]] void RaiseUnknownOpcode(TZELCode& C);
// Registers the handlers that live in the core (RET OPERATOR).
void RegisterCoreHandlers();
