/*
 * Holds a script's instruction buffer and runs it. Emit appends records 1 to Card, ResolveLabels
 * and Peephole rewrite them, and Run executes them from N through a handler table indexed by the
 * negated opcode. Handlers move N themselves and share the value, routine, try and reference
 * stacks kept here. Host calls and overloaded operators append a few instructions after Card, run
 * them and cut the code back, so run state is saved before and restored after. Handlers have to be
 * registered before a TZELCode is constructed, because its constructor copies the table.
 * Breakpoints, debug frames and listings work on the same buffer.
 */
#include "script/core/BASE_CODE.h"

#include <cstdint>

ZEL_IMPLEMENT_CLASS(TZELBreakpoint, u"BASE_CODE")
ZEL_IMPLEMENT_CLASS(TZELBreakpointList, u"BASE_CODE")
ZEL_IMPLEMENT_CLASS(TZELDebugInfo, u"BASE_CODE")
ZEL_IMPLEMENT_CLASS(TZELCode, u"BASE_CODE")

// ---------------------------------------------------------------------------
// Handler table.

void RaiseUnknownOpcode(TZELCode& C) {
  RaiseScriptFailure(errInternalError + String(u": no handler for opcode ") + OpcodeName(C.Current().Op));
}

// Being local to the function, the table exists whenever the first registration comes, and
// unregistered entries are null.
static TZelOpcodeHandler* DefaultHandlers() {
  static TZelOpcodeHandler table[OpcodeCount] = {};
  return table;
}

void RegisterOpcodeHandler(TZelOpcode Op, TZelOpcodeHandler Handler) {
  // Opcodes are zero or negative and the index is -Op, so both 1 and -OpcodeCount are refused. A
  // handler registered later does not reach TZELCode objects that already copied the table.
  if (Op > 0 || -Op >= OpcodeCount) throw Exception(u"Opcode out of range: " + IntToStr(Op));
  DefaultHandlers()[-Op] = Handler;
}

TZelOpcodeHandler DefaultOpcodeHandler(TZelOpcode Op) {
  return Op <= 0 && -Op < OpcodeCount ? DefaultHandlers()[-Op] : nullptr;
}

// ---------------------------------------------------------------------------

void TZELTryStack::Push(Integer StartN, Integer EndN, Integer Depth) {
  if (FCount >= Capacity) RaiseScriptFailure(errTooManyTryStatements);
  FItems[FCount++] = {StartN, EndN, Depth};
}

namespace {
// The FINALLY of the try statement that starts at Start and ends at End, 0 for
// a try-except.
Integer FinallyOf(const TZELCode& C, Integer Start, Integer End) {
  // The scan starts after the try's own TRY_ON, so depth counts only the nested ones. A FINALLY or
  // CATCH met at depth 0 therefore belongs to this try, while those of inner tries are passed
  // over.
  Integer depth = 0;
  for (Integer k = Start + 1; k <= End && k <= C.Card; ++k) {
    const TZelOpcode op = C.Item(k).Op;
    if (op == OP_TRY_ON) ++depth;
    else if (op == OP_TRY_OFF) --depth;
    else if (depth == 0 && op == OP_FINALLY) return k;
    else if (depth == 0 && op == OP_CATCH) return 0;
  }
  return 0;
}
}  // namespace

// A jump that leaves try statements has to run their FINALLY blocks first. Only entries of the
// current routine are looked at, innermost first, until one contains T. With a try at 10 to 30,
// its FINALLY at 20, N = 15 and T = 40, the jump to 40 is noted as pending and N becomes 20. From
// N = 25 the FINALLY is already running, so the entry is popped and N becomes 40.
void TZELCode::JumpTo(Integer T) {
  const Integer depth = RoutineStack.Count();
  while (TryStack.Count() > 0 && TryStack.TopDepth() == depth && !TryStack.InTopTry(T)) {
    const Integer fin = FinallyOf(*this, TryStack.TopStart(), TryStack.TopEnd());
    if (fin > 0 && N < fin) {
      // The try entry stays on the stack here, and its count and the routine depth are stored with
      // the target to tell which try the pending jump belongs to.
      PendingJumps.push_back({TryStack.Count(), depth, T});
      N = fin;
      return;
    }
    TryStack.Pop();
  }
  N = T;
}

void TZELTryStack::Pop() {
  if (FCount > 0) --FCount;
}

// Both ends belong to the range, and with no open try nothing is inside.
bool TZELTryStack::InTopTry(Integer K) const {
  if (FCount <= 0) return false;
  const TEntry& e = FItems[FCount - 1];
  return e.StartN <= K && K <= e.EndN;
}

TZELBreakpoint* TZELBreakpointList::Add(Integer SeparatorIndex, const String& Condition, Integer PassCount) {
  // A separator has at most one breakpoint: adding a second one replaces the first, and its hit
  // count goes with it.
  Remove(SeparatorIndex);
  auto* b = new TZELBreakpoint();
  b->Condition = Condition;
  b->PassCount = PassCount;
  TZELIndexedList::Add(SeparatorIndex, b);
  return b;
}

void TZELBreakpointList::Remove(Integer SeparatorIndex) {
  Integer i = IndexOf(SeparatorIndex);
  if (i >= 0) Delete(i);
}

TZELBreakpoint* TZELBreakpointList::At(Integer SeparatorIndex) const {
  return static_cast<TZELBreakpoint*>(Find(SeparatorIndex));
}

// -1 means not counted yet; IsBreakpointHit turns it into 0 before it counts the first pass.
void TZELBreakpointList::ResetHits() {
  for (Integer i = 0; i < Count(); ++i) static_cast<TZELBreakpoint*>(Objects(i))->HitCount = -1;
}

// A top that is no frame (never made by a call): the stack is emptied, as a
// damaged stack cannot be walked.
void TZELDebugInfo::DropBadFrame() {
  // The third item from the top is taken as the argument count k, and the frame as k + 3 items.
  // With 8 items and k = 2, 5 items and 2 values go and 3 items stay. A k that is negative or
  // larger than the stack allows clears everything.
  Integer n = Count();
  if (n < 3) return Clear();
  Integer k = Integer(FItems[size_t(n) - 3]);
  Integer drop = k + 3;
  if (k < 0 || drop > n) return Clear();
  FCount = size_t(n - drop);
  PopValues(k);
}

// This only shrinks: a negative count, or one not below the present size, leaves that part as it
// is. Items and values are cut independently, so the caller must pass two counts that belong
// together.
void TZELDebugInfo::Truncate(Integer ItemCount, Integer ValueCount) {
  if (ItemCount >= 0 && ItemCount < Count()) FCount = size_t(ItemCount);
  if (ValueCount >= 0 && ValueCount < FValueCount) PopValues(FValueCount - ValueCount);
}

void TZELDebugInfo::Clear() {
  FCount = 0;
  PopValues(FValueCount);
}

// Values live in separate chunks, so adding one never moves the existing values and their
// addresses stay valid.
void TZELDebugInfo::AddValueChunk() {
  FValues.push_back(std::make_unique<Variant[]>(size_t(ValueChunk)));
  FValueRoom += size_t(ValueChunk);
}

// Doubling keeps repeated growth cheap, and the second bound covers an empty or small stack: from
// size 0 with More = 4 the new size is 260.
void TZELDebugInfo::Grow(size_t More) { FItems.resize(std::max(FItems.size() * 2, FCount + More + 256)); }

// Walks the frames from the top, where Depth 1 is the newest call. Each frame ends with its
// argument count, call position and routine id, in that order, below which lie as many items as it
// has arguments. The three outputs are overwritten at each step, so they mean nothing when the
// result is false.
bool TZELDebugInfo::FrameAt(Integer Depth, Integer& SubId, Integer& CallN, Integer& ArgCount) const {
  Integer top = Count();
  for (Integer d = 1; top >= 3; ++d) {
    SubId = Integer(FItems[size_t(top) - 1]);
    CallN = Integer(FItems[size_t(top) - 2]);
    ArgCount = Integer(FItems[size_t(top) - 3]);
    if (d == Depth) return true;
    top -= ArgCount + 3;
  }
  return false;
}

// ---------------------------------------------------------------------------

TZELCode::TZELCode(TZELBaseScripter* AScripter, TZELSymbolTable* ASymbols)
    : FScripter(AScripter), FSymbols(ASymbols), FItems(size_t(InitialItems) + 1) {
  // Empty slots get RaiseUnknownOpcode, which lets Run call through the table without a null test.
  for (Integer i = 0; i < OpcodeCount; ++i) {
    TZelOpcodeHandler h = DefaultHandlers()[i];
    OpcodeHandlers[i] = h ? h : &RaiseUnknownOpcode;
  }
  if (FSymbols) FSymbols->Code = this;
  // This base entry stands for module level. UnwindCallsTo never removes it, and both resets put
  // it back.
  RoutineStack.Push(0);
}

TZELCode::~TZELCode() {
  // The symbol table may have been handed to another TZELCode meanwhile, and that link must
  // survive.
  if (FSymbols && FSymbols->Code == this) FSymbols->Code = nullptr;
}

void TZELCode::GrowItems(Integer Need) {
  // Index 0 is unused, hence the extra record. Resizing can move the buffer, so a reference to an
  // instruction must not be used after Emit or SetCard.
  if (Integer(FItems.size()) - 1 - Need < ItemSpare) FItems.resize(size_t(Need + ItemGrowBy) + 1);
}

Integer TZELCode::Emit(TZelOpcode Op, Integer Arg1, Integer Arg2, Integer Res, Byte StopPoint) {
  ++CodeGeneration;
  GrowItems(Card + 1);
  TZelInstruction& I = FItems[size_t(++Card)];
  // A record beyond the count may hold what an earlier, longer code left there.
  I = TZelInstruction();
  I.Op = Op;
  I.Arg1 = Arg1;
  I.Arg2 = Arg2;
  I.Res = Res;
  I.OrigOp = Op;
  I.Alt = 0;
  I.StopPoint = StopPoint;
  return Card;
}

// Lowering Card blanks the records given up; raising it leaves the added ones as they are.
// Negative counts become 0.
void TZELCode::SetCard(Integer NewCard) {
  ++CodeGeneration;
  if (NewCard < 0) NewCard = 0;
  GrowItems(NewCard);
  for (Integer i = NewCard + 1; i <= Card; ++i) FItems[size_t(i)] = TZelInstruction();
  Card = NewCard;
}

bool TZELCode::IsJump(TZelOpcode Op, Integer Arg1) {
  switch (Op) {
    case OP_GO: case OP_GO_FALSE: case OP_GO_FALSE_EX: case OP_GO_TRUE: case OP_GO_TRUE_EX: case OP_TRY_ON: return true;
    // Without a positive Arg1 these two leave the routine with no label to resolve.
    case OP_EXIT: case OP_RETURN: return Arg1 > 0;
    default: return false;
  }
}

// Turns the label ids in jump instructions into instruction numbers, so it must run once over a
// stretch of code, after its labels have their values. The first pass finds the landing place, the
// second shortens jumps that land on a GO.
void TZELCode::ResolveLabels(Integer Start, Integer End) {
  ++CodeGeneration;
  if (End > Card) End = Card;
  for (Integer i = Start; i <= End; ++i) {
    TZelInstruction& I = FItems[size_t(i)];
    if (!IsJump(I.Op, I.Arg1)) continue;
    Integer label = I.Arg1;
    if (label <= 0 || FSymbols->Kind(label) != KindLABEL) {
      // The code is cut after the jump that could not be resolved, before the failure is raised.
      SetCard(i);
      RaiseScriptFailure(errLabelNotFound);
    }
    const Variant* v = Dereference(FSymbols->ValueSlot(label));
    // An undefined value means that the label was used but never placed.
    if (IsUndefined(*v)) {
      SetCard(i);
      FScripter->DumpAll();
      RaiseScriptFailure(errLabelNotFound);
    }
    Integer j = v->AsInteger();
    if (j > 0) {
      Integer k = j;
      while (k <= Card && FItems[size_t(k)].Op == OP_SEPARATOR) ++k;
      // From a run of line marks only the last is kept as target: with marks at 10, 11 and 12 a
      // jump to 10 goes to 12.
      if (k - j > 1) j = k - 1;
      while (j <= Card && FItems[size_t(j)].Op == OP_NOP) ++j;
      FItems[size_t(i)].Arg1 = j;
      // A jump to the first instruction of a line is moved back onto its mark, 11 to 10 for
      // example, so that stepping and breakpoints still see the line.
      if (j <= Card && j > 1 && FItems[size_t(j)].Op != OP_SEPARATOR && FItems[size_t(j) - 1].Op == OP_SEPARATOR)
        FItems[size_t(i)].Arg1 = j - 1;
    } else {
      FItems[size_t(i)].Arg1 = j;
    }
  }
  for (Integer i = Start; i <= End; ++i) {
    TZelInstruction& I = FItems[size_t(i)];
    if (!IsJump(I.Op, I.Arg1)) continue;
    Integer t = I.Arg1;
    // A GO_FALSE to 9, where a GO to 20 stands, goes to 20 directly. One hop is followed per jump,
    // and this has to wait until the first pass has made both targets instruction numbers.
    if (t >= 1 && t <= Card && FItems[size_t(t)].Op == OP_GO) I.Arg1 = FItems[size_t(t)].Arg1;
  }
}

// Lists the operators that can write straight into the variable of a following ASSIGN. Calls are
// not among them.
static bool FoldsIntoAssignment(TZelOpcode Op) {
  switch (Op) {
    case OP_PLUS: case OP_PLUS_EX: case OP_MINUS: case OP_MINUS_EX: case OP_MULT: case OP_MULT_EX: case OP_DIVIDE:
    case OP_DIVIDE_EX: case OP_DIV: case OP_MOD: case OP_MOD_EX: case OP_AND: case OP_OR: case OP_XOR:
    case OP_LEFT_SHIFT: case OP_LEFT_SHIFT_EX: case OP_RIGHT_SHIFT: case OP_RIGHT_SHIFT_EX:
    case OP_UNSIGNED_RIGHT_SHIFT: case OP_UNSIGNED_RIGHT_SHIFT_EX: case OP_NOT: case OP_MINUS_UNARY:
    case OP_MINUS_UNARY_EX: case OP_GT: case OP_GT_EX: case OP_GE: case OP_GE_EX: case OP_LT: case OP_LT_EX:
    case OP_LE: case OP_LE_EX: case OP_EQ: case OP_EQ_EX: case OP_NE: case OP_NE_EX: case OP_ASSIGN_ADDRESS:
      return true;
    default: return false;
  }
}

// Applies three rewrites in one walk: EVAL_WITH on a local becomes NOP, a CALL whose result nobody
// reads loses its Res, and an operator followed by an ASSIGN of its result writes to the target
// itself. Instructions are blanked rather than removed, so jump targets stay right.
void TZELCode::Peephole(Integer Start, Integer End) {
  ++CodeGeneration;
  if (End > Card) End = Card;
  // How often each id appears as an operand outside SEPARATORs, kept up to date
  // as instructions are rewritten, so that rule 2 does not rescan the buffer.
  std::unordered_map<Integer, Integer> uses;
  auto count = [&](const TZelInstruction& I, Integer Delta) {
    if (I.Op == OP_SEPARATOR) return;
    // Argument counts and jump targets are counted as if they were ids. That can only make a
    // number too high, which at worst keeps a call result that could have gone.
    for (Integer id : {I.Arg1, I.Arg2, I.Res})
      if (id != 0) uses[id] += Delta;
  };
  // The whole buffer is counted although only Start to End is rewritten, since a result may be
  // read outside that stretch.
  for (Integer i = 1; i <= Card; ++i) count(FItems[size_t(i)], 1);
  for (Integer i = Start; i < End; ++i) {
    TZelInstruction& I = FItems[size_t(i)];
    TZelInstruction& J = FItems[size_t(i) + 1];
    if (I.Op == OP_EVAL_WITH && FSymbols->IsLocal(I.Res)) {
      count(I, -1);
      I.Op = OP_NOP;
    }
    if (I.Op == OP_CALL && I.Res != 0) {
      // These are the mentions of Res inside the CALL itself. If Res is 50 and uses[50] is 1,
      // nothing else reads it and it is dropped; a second mention elsewhere makes it 2 and keeps
      // it.
      Integer own = 1 + (I.Arg1 == I.Res) + (I.Arg2 == I.Res);
      if (uses[I.Res] <= own) {
        uses[I.Res] -= 1;
        I.Res = 0;
      }
    }
    // A short string (declared string[N]) is cut by the assignment itself.
    const bool shortString = J.Res > 0 && FSymbols->TypeOf(J.Res) == typeSTRING && FSymbols->Cnt(J.Res) > 0;
    if (J.Op == OP_ASSIGN && I.Res != 0 && J.Arg2 == I.Res && !shortString && FoldsIntoAssignment(I.Op)) {
      count(I, -1);
      count(J, -1);
      // PLUS 11, 12 into 50 followed by an ASSIGN of 50 to 13 becomes PLUS 11, 12 into 13 and a
      // NOP.
      I.Res = J.Res;
      J.Op = OP_NOP;
      J.Arg1 = J.Arg2 = J.Res = 0;
      count(I, 1);
    }
  }
}

// The instruction at From itself counts. The pointer leads into the buffer, so it is good only
// until the buffer grows.
const TZelInstruction* TZELCode::FindBackward(Integer From, TZelOpcode Op) const {
  if (From > Card) From = Card;
  for (Integer i = From; i >= 1; --i)
    if (FItems[size_t(i)].Op == Op) return &FItems[size_t(i)];
  return nullptr;
}

Integer TZELCode::ModuleOfIndex(Integer K) const {
  const TZelInstruction* sep = K >= 1 && K <= Card ? FindBackward(K, OP_SEPARATOR) : nullptr;
  return sep ? sep->Arg1 : 0;
}

Integer TZELCode::CurrentLine() const {
  const TZelInstruction* sep = N >= 1 && N <= Card ? FindBackward(N, OP_SEPARATOR) : nullptr;
  return sep ? sep->Arg2 : -1;
}

Integer TZELCode::CurrentMethodId() const {
  // This goes by position in the code and not by the call stack: the nearest BEGIN_METHOD at or
  // before N decides.
  const TZelInstruction* m = N >= 1 && N <= Card ? FindBackward(N, OP_BEGIN_METHOD) : nullptr;
  return m ? m->Arg1 : 0;
}

// N itself may be the answer. When no mark follows, the result is Card; -1 is kept for an N
// outside the code.
Integer TZELCode::NextSeparatorIndex() const {
  if (N < 1 || N > Card) return -1;
  for (Integer i = N; i <= Card; ++i)
    if (FItems[size_t(i)].Op == OP_SEPARATOR) return i;
  return Card;
}

Integer TZELCode::CurrentLanguage() const {
  const TZelInstruction* lang = FindBackward(N, OP_USE_LANG);
  return lang ? lang->Arg1 : 0;
}

TZelOpcode TZELCode::NextOpSkippingSeparators(Integer& P) const {
  P = N + 1;
  while (P <= Card && FItems[size_t(P)].Op == OP_SEPARATOR) ++P;
  return P <= Card ? FItems[size_t(P)].Op : OP_HALT;
}

Integer TZELCode::FindCreateObject(Integer Id) const {
  for (Integer i = 1; i <= Card; ++i)
    if (FItems[size_t(i)].Op == OP_CREATE_OBJECT && FItems[size_t(i)].Arg1 == Id) return i;
  // Card stands for "not found", which looks the same as a match on the last instruction.
  return Card;
}

void TZELCode::TrimTrailingNops() {
  ++CodeGeneration;
  while (Card > 0 && FItems[size_t(Card)].Op == OP_NOP) SetCard(Card - 1);
}

// The instructions whose Arg1 and Arg2 are values read by an operator.
static bool IsValueOperatorOp(TZelOpcode Op) {
  switch (Op) {
    case OP_PLUS: case OP_MINUS: case OP_MULT: case OP_DIVIDE: case OP_DIV: case OP_MOD: case OP_POWER:
    case OP_AND: case OP_OR: case OP_XOR: case OP_NOT: case OP_MINUS_UNARY: case OP_PLUS_UNARY:
    case OP_LEFT_SHIFT: case OP_RIGHT_SHIFT: case OP_UNSIGNED_RIGHT_SHIFT:
    case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_EQ: case OP_NE: case OP_ID: case OP_NID:
    case OP_IN_SET: case OP_TO_INTEGER: case OP_TO_STRING: case OP_TO_BOOLEAN:
    case OP_PLUS_EX: case OP_MINUS_EX: case OP_MINUS_UNARY_EX: case OP_MULT_EX: case OP_DIVIDE_EX: case OP_MOD_EX:
    case OP_LEFT_SHIFT_EX: case OP_RIGHT_SHIFT_EX: case OP_UNSIGNED_RIGHT_SHIFT_EX:
    case OP_EQ_EX: case OP_NE_EX: case OP_ID_EX: case OP_NID_EX:
    case OP_LT_EX: case OP_LE_EX: case OP_GT_EX: case OP_GE_EX:
      return true;
    default: return false;
  }
}

// Redirects the places that read OldId and leaves results alone. The cases are listed by opcode
// because the fields hold different things: a jump to instruction 40 must not change when the id
// 40 is replaced, nor must the argument count of a CALL.
void TZELCode::ReplaceOperandId(Integer OldId, Integer NewId) {
  ++CodeGeneration;
  for (Integer i = 1; i <= Card; ++i) {
    TZelInstruction& I = FItems[size_t(i)];
    // What the quickening refused may now be rewritten.
    I.QuickenWait = 0;
    switch (I.Op) {
      case OP_CALL: case OP_CREATE_REF: case OP_BEGIN_WITH:
        if (I.Arg1 == OldId) I.Arg1 = NewId;
        break;
      case OP_EVAL_WITH:
        if (I.Res == OldId) {
          // Once the id is replaced there is nothing left to look up for the old one.
          I.Op = OP_NOP;
          I.Res = 0;
        }
        break;
      case OP_ASSIGN:
      case OP_ASSIGN_ADDRESS:
        if (I.Arg2 == OldId) I.Arg2 = NewId;
        break;
      // Operators read both operands (a unary one has none in Arg2).
      case OP_PLUS: case OP_MINUS: case OP_MULT: case OP_DIVIDE: case OP_DIV: case OP_MOD: case OP_POWER:
      case OP_LEFT_SHIFT: case OP_RIGHT_SHIFT: case OP_UNSIGNED_RIGHT_SHIFT: case OP_AND: case OP_OR: case OP_XOR:
      case OP_EQ: case OP_NE: case OP_LT: case OP_GT: case OP_LE: case OP_GE: case OP_ID: case OP_NID:
      case OP_NOT: case OP_MINUS_UNARY: case OP_PLUS_UNARY:
        if (I.Arg1 == OldId) I.Arg1 = NewId;
        if (I.Arg2 == OldId) I.Arg2 = NewId;
        break;
      // An element store names its target, and each argument pushed names its
      // callee.
      case OP_PUT_PROPERTY:
        if (I.Arg1 == OldId) I.Arg1 = NewId;
        break;
      case OP_PUSH:
        if (I.Arg1 == OldId) I.Arg1 = NewId;
        if (I.Res == OldId) I.Res = NewId;
        break;
      // A printed value.
      case OP_PRINT: case OP_PRINT_HTML:
        if (I.Arg1 == OldId) I.Arg1 = NewId;
        break;
      // The object tested by IS (Arg2 names the class).
      case OP_IS:
        if (I.Arg1 == OldId) I.Arg1 = NewId;
        break;
      // A condition tested by a jump (Arg1 is the target).
      case OP_GO_FALSE: case OP_GO_TRUE: case OP_GO_FALSE_EX: case OP_GO_TRUE_EX:
        if (I.Arg2 == OldId) I.Arg2 = NewId;
        break;
      default:
        // Operands of the operators, comparisons and conversions.
        if (IsValueOperatorOp(I.Op)) {
          if (I.Arg1 == OldId) I.Arg1 = NewId;
          if (I.Arg2 == OldId) I.Arg2 = NewId;
        }
        break;
    }
  }
}

void TZELCode::BindObjectSymbol(Integer Id, const Variant& V, Integer Flags) {
  Variant obj = *Dereference(&V);
  // A plain value is wrapped, because the symbol has to refer to an object. Its type is set only
  // when a script class is known for that object.
  if (!IsObjectValue(obj)) {
    Variant wrapped;
    FScripter->WrapValue(obj, wrapped);
    obj = wrapped;
  }
  FSymbols->MakeObjectRef(Id, obj, Flags);
  if (Integer cls = FScripter->RttiClassIdOf(obj)) FSymbols->SetType(Id, cls);
}

bool TZELCode::DefaultOptimization = true;
bool (*TZELCode::PlainRunner)(TZELCode&) = nullptr;

void TZELCode::SaveOriginalOps() {
  // Opcodes that are already fast are skipped; storing one as OrigOp would leave UndoQuickening
  // nothing to go back to.
  for (Integer i = 1; i <= Card; ++i)
    if (!IsFastOpcode(FItems[size_t(i)].Op)) FItems[size_t(i)].OrigOp = FItems[size_t(i)].Op;
}

void TZELCode::UndoQuickening() {
  for (Integer i = 1; i <= Card; ++i) {
    TZelInstruction& I = FItems[size_t(i)];
    I.QuickenWait = 0;
    I.RegistersRefused = 0;
    if (I.Op == OP_CALL_FOP) {
      I.Op = OP_CALL;
    } else if (IsFastOpcode(I.Op) && !IsFastOpcode(I.OrigOp)) {
      I.Op = I.OrigOp;
      // The pointers belong to the fast form only and may lead to slots that no longer hold these
      // operands.
      I.ResPtr = I.Arg1Ptr = I.Arg2Ptr = nullptr;
      I.MemberOperands = 0;
    }
  }
}

void TZELCode::PopValue(Variant& V) { V = *Dereference(PopAddress()); }

// VPointer is read without a look at VType, so the caller must know that an object is on top.
void* TZELCode::PopObject() { return Dereference(PopAddress())->VPointer; }

// Pushes six values that RestoreRunState pops in reverse; a value added to one must be added to
// the other, along with the count tested there.
void TZELCode::SaveRunState() {
  for (Integer v : {N, Card, Integer(Optimization), Integer(Terminated), Integer(DeclareOn), Integer(NestedRun)})
    StateStack.Push(v);
}

void TZELCode::RestoreRunState() {
  if (StateStack.Count() < 6) return;
  NestedRun = StateStack.Pop() != 0;
  DeclareOn = StateStack.Pop() != 0;
  Terminated = StateStack.Pop() != 0;
  Optimization = StateStack.Pop() != 0;
  // Besides restoring the count, this erases the instructions appended since the state was saved.
  SetCard(StateStack.Pop());
  N = StateStack.Pop();
}

// Leaves calls without running their return code, newest first, down to RoutineDepth. For each one
// it drops the debug frame, puts back the addresses its parameters had before, and releases its
// symbol frame. The value stack is cut last.
void TZELCode::UnwindCallsTo(Integer RoutineDepth, Integer StackDepth) {
  if (RoutineDepth < 1) RoutineDepth = 1;
  while (RoutineStack.Count() > RoutineDepth) {
    Integer s = Integer(RoutineStack.Pop());
    DebugInfo.DropFrameOf(s);
    if (RefStack.Count() > 0) {
      // RefStack has a count k on top, below it k pairs with the id above the address. A call with
      // two entries therefore takes five items. Own ids get their earlier address back, so they do
      // not keep pointing at the caller's variables.
      Integer k = Integer(RefStack.Pop());
      for (Integer i = 0; i < k && RefStack.Count() >= 2; ++i) {
        Integer id = Integer(RefStack.Pop());
        auto* addr = reinterpret_cast<Variant*>(RefStack.Pop());
        if (FSymbols->IsOwnId(id)) FSymbols->Rec(id).Addr = addr;
      }
    }
    FSymbols->ReleaseFrame(s);
  }
  Stack.Truncate(StackDepth);
}

void TZELCode::Reset() {
  ++CodeGeneration;
  // This comes first because it needs the routine and reference stacks that are cleared below.
  UnwindCallsTo(1, 0);
  NamespaceStack.Clear();
  WithStack.Clear();
  TryStack.Clear();
  Breakpoints.Clear();
  RoutineStack.Clear();
  RoutineStack.Push(0);
  DebugInfo.Clear();
  StateStack.Clear();
  RefStack.Clear();
  Stack.Clear();
  CallInfoOn = true;
  PendingExits.clear();
  PendingJumps.clear();
  HandledError.Clear();
  for (Integer i = 1; i <= Card; ++i) FItems[size_t(i)] = TZelInstruction();
  Card = 0;
  N = 0;
  RunDepth = 0;
  HaltGlobal = false;
  InitEntries.Clear();
  FinalEntries.Clear();
}

void TZELCode::ResetForRerun() {
  ++CodeGeneration;
  // The cached pointers lead to value slots that the next run may place
  // elsewhere: every rewrite is undone.
  UndoQuickening();
  UnwindCallsTo(1, 0);
  PendingExits.clear();
  PendingJumps.clear();
  N = 0;
  NamespaceStack.Clear();
  WithStack.Clear();
  TryStack.Clear();
  // Must precede the clearing of StateStack. The newest saved state gives back Card, the flags and
  // N; with none saved, N stays 0 and the code stays whole. Unlike Reset, this keeps the
  // breakpoints and the initialization entries.
  RestoreRunState();
  StateStack.Clear();
  DebugInfo.Clear();
  RefStack.Clear();
  Stack.Clear();
  RoutineStack.Clear();
  RoutineStack.Push(0);
  RunDepth = 0;
  HaltGlobal = false;
}

// ---------------------------------------------------------------------------
// The run loop.

static bool IsSyncOpcode(TZelOpcode Op) {
  return Op == OP_CALL || Op == OP_CALL_FOP || Op == OP_PUT_PROPERTY || Op == OP_GET_PUBLISHED_PROPERTY || Op == OP_PUT_PUBLISHED_PROPERTY;
}

void TZELCode::HandleRunException(const Exception& E) {
  FScripter->SetError(E.Message, N);
  ErrorPos = N;
  // A TZELScriptFailure ends the run at once and is not offered to the script's own handlers.
  // Other exceptions go to UnwindToHandler, after which Run goes on from N unless Terminated is
  // set.
  if (dynamic_cast<const TZELScriptFailure*>(&E)) {
    Terminated = true;
    return;
  }
  try {
    UnwindToHandler();
  } catch (const Exception& Inner) {
    // The unwinder ran a RET that failed: the run ends with that error.
    FScripter->SetError(Inner.Message, N);
    Terminated = true;
  }
}

// Runs from the instruction after N until the code ends, a handler sets Terminated, or a line mark
// stops it. A stop leaves N on the mark, so calling Run again continues behind it.
void TZELCode::Run(Integer Mode, Integer TargetN) {
  if (Mode < rmRun || Mode > rmRunToNextSeparator) throw Exception(u"Invalid run mode " + IntToStr(Mode));
  Integer savedMode = RunMode;
  RunMode = Mode;
  ++N;
  Integer returnN = NextSeparatorIndex();
  // Step over compares with this: a deeper value stack means the run is still inside a call made
  // from the starting line.
  Integer entryDepth = Stack.Count();
  ++RunDepth;
  // Anything that is not an Exception passes on; the loop's own state is put
  // back first.
  struct TRunGuard {
    TZELCode& C;
    Integer Mode;
    bool Armed = true;
    ~TRunGuard() {
      if (!Armed) return;
      --C.RunDepth;
      C.RunMode = Mode;
    }
  } guard{*this, savedMode};
  for (;;) {
    try {
      for (;;) {
        // The unsigned comparison covers both ends: N = 0 wraps to the largest value and fails
        // just as N > Card does.
        if (std::uint32_t(N - 1) >= std::uint32_t(Card)) [[unlikely]] {
          if (N == Card + 1) {  // ran off the end of the code: a normal end
            Terminated = true;
            break;
          }
          RaiseScriptFailure(errJumpOutOfCode);
        }
        TZelInstruction& I = FItems[size_t(N)];
        const TZelOpcode op = I.Op;
        if (op == OP_SEPARATOR) [[unlikely]] {
          if (Breakpoints.Count() > 0 && IsBreakpointHit(N)) {
            // At a breakpoint only the depth is put back; RunMode keeps the mode of this run,
            // unlike the stop below.
            guard.Armed = false;
            --RunDepth;
            return;
          }
          bool stop = false;
          switch (RunMode) {
            case rmStepOver: stop = Stack.Count() <= entryDepth && IsStopLine(N); break;
            case rmTraceInto: stop = IsStopLine(N); break;
            case rmRunToLine: stop = N == TargetN; break;
            case rmRunToNextSeparator: stop = N == returnN; break;
            default: break;
          }
          if (stop) return;  // the guard restores depth and mode
          ++N;
          continue;
        }
        // While neither the per-instruction hook nor the synchronisation point
        // is on, the plain-run loop takes over until a line mark may stop the
        // run (or a hook comes on).
        if (!OnRunningUpdateActive && !OnRunningSync && PlainRunner && PlainRunner(*this)) {
          if (Terminated) [[unlikely]] break;
          continue;
        }
        // The host's synchronisation point comes before the instruction it
        // guards, once; the instruction then runs as any other.
        if (OnRunningSync) [[unlikely]] {
          if (IsSyncOpcode(op) && FSymbols->HostUserData(I.Arg1) != 0) OnRunningSync();
        }
        OpcodeHandlers[-op](*this);
        if (OnRunningUpdateActive) [[unlikely]] {
          if (OnRunningUpdate) OnRunningUpdate();
        }
        if (Terminated) [[unlikely]] break;
      }
      break;
    } catch (const Exception& E) {
      HandleRunException(E);
      if (Terminated) break;
    }
  }
  if (Terminated) FScripter->RunTerminated();
}

// K is the index of a line mark. Of two marks in a row the second decides; otherwise a stop point
// on the mark or on an instruction before the next mark is enough.
bool TZELCode::IsStopLine(Integer K) const {
  if (K < 1 || K > Card - 1) return false;
  if (FItems[size_t(K) + 1].Op == OP_SEPARATOR) return FItems[size_t(K) + 1].StopPoint != 0;
  if (FItems[size_t(K)].StopPoint) return true;
  for (Integer i = K + 1; i <= Card && FItems[size_t(i)].Op != OP_SEPARATOR; ++i)
    if (FItems[size_t(i)].StopPoint) return true;
  return false;
}

bool TZELCode::IsBreakpointHit(Integer K) {
  TZELBreakpoint* b = Breakpoints.At(K);
  if (!b) return false;
  auto passRule = [b] {
    if (b->HitCount == -1) b->HitCount = 0;
    ++b->HitCount;
    // Equality makes it fire once: with PassCount 3 the third pass stops, the fourth does not.
    return b->HitCount == b->PassCount;
  };
  if (b->Condition.empty()) return b->PassCount == 0 ? true : passRule();
  String lang = FSymbols->NameText(CurrentLanguage());
  auto cut = lang.find(u"Namespace");
  // The language name in the code may carry this suffix, which is cut to get the name that the
  // evaluator is given.
  if (cut != String::npos) lang.resize(cut);
  Variant result;
  Integer savedN = N;
  bool evaluated = false;
  try {
    evaluated = FScripter->EvaluateCondition(lang, b->Condition, result);
  } catch (const Exception&) {
    evaluated = false;
  }
  // Evaluating the condition may move N, and the run has to go on from the breakpoint's own mark.
  N = savedN;
  // A condition that fails or gives no boolean stops the run, so a mistyped one is noticed. A
  // false one returns before the pass is counted.
  if (!evaluated || result.VType != varBoolean) return true;
  if (result.VBoolean == 0) return false;
  return b->PassCount == 0 ? true : passRule();
}

// Calls a routine from the host; its ArgCount arguments must already be on the stack. The result
// is the id of the symbol that holds the routine's result, not the value.
Integer TZELCode::RunRoutine(Integer SubId, Integer ArgCount, Integer ByRefMask) {
  SaveRunState();
  Integer routineDepth = RoutineStack.Count();
  // Measured below the arguments, so they are removed even when the routine fails before taking
  // them.
  Integer stackDepth = Stack.Count() - ArgCount;
  // A host routine leaves its result in the predefined symbol 31.
  Integer resultSym = SubId < 0 ? HostCallResultId : TZELSymbolTable::ResultId(SubId);
  // Has to come before the first Emit. With Card at 200 the CALL becomes 201 and HALT 202, and
  // Run, which adds 1 to N first, begins at 201. Restoring the state cuts Card to 200 again.
  N = Card;
  const Integer call = Emit(OP_CALL, SubId, ArgCount, resultSym);
  Item(call).ByRefMask = ByRefMask;
  Emit(OP_HALT, 0, 0, 0);
  Optimization = false;
  Terminated = false;
  // A failure inside the routine leaves its calls on the stacks; they are
  // dropped so that the caller's frames are intact.
  RunNested(routineDepth, stackDepth < 0 ? 0 : stackDepth);
  return resultSym;
}

Integer TZELCode::RunRoutineOn(Integer SubId, Integer ArgCount, const Variant& Self, Integer ByRefMask) {
  // The routine's Self refers to this Variant while the nested run goes; it is
  // pointed back where it was afterwards, so nothing refers to it once gone.
  Variant self = *Dereference(&Self);
  const Integer selfId = TZELSymbolTable::SelfId(SubId);
  Variant* saved = FSymbols->IsOwnId(selfId) ? FSymbols->Rec(selfId).Addr : nullptr;
  auto restore = [&] {
    HasPendingSelf = false;
    // Cleared here too, in case the call failed before it took the pending Self. The address is
    // put back only if it still points at the local copy.
    PendingSelf = nullptr;
    if (FSymbols->IsOwnId(selfId) && FSymbols->Rec(selfId).Addr == &self) FSymbols->Rec(selfId).Addr = saved;
  };
  PendingSelf = &self;
  HasPendingSelf = true;
  try {
    Integer r = RunRoutine(SubId, ArgCount, ByRefMask);
    restore();
    return r;
  } catch (...) {
    restore();
    throw;
  }
}

void TZELCode::RunRoutineWithArgument(Integer SubId, Integer ArgCount, const Variant& Value) {
  SaveRunState();
  Integer routineDepth = RoutineStack.Count();
  // Taken before the appended PUSH puts Value on the stack, so that argument is dropped at the end
  // as well.
  Integer stackDepth = Stack.Count();
  N = Card;
  Integer t = FSymbols->AddValue(Value, true);
  Emit(OP_PUSH, t, 0, 0);
  Emit(OP_CALL, SubId, ArgCount, 0);
  Emit(OP_HALT, 0, 0, 0);
  Optimization = false;
  Terminated = false;
  RunNested(routineDepth, stackDepth);
}

void TZELCode::RunNested(Integer RoutineDepth, Integer StackDepth) {
  // An Exception raised by an instruction is caught inside Run and ends it normally, so both ways
  // out have to unwind the calls and restore the state. The catch covers whatever else passes
  // through.
  try {
    Run(rmRun, 0);
  } catch (...) {
    UnwindCallsTo(RoutineDepth, StackDepth);
    RestoreRunState();
    throw;
  }
  UnwindCallsTo(RoutineDepth, StackDepth);
  RestoreRunState();
}

// Appends PUSHes of the operator's operands, the CALL of its routine into the
// operator's Res and RET OPERATOR, and runs them next.
void TZELCode::CallOperatorRoutine(Integer ArgCount) {
  // A copy, because the Emit calls below may move the buffer.
  const TZelInstruction I = Current();
  Stack.Reserve(2);
  // With N = 50, Card = 200 and two operands, 51 and the flag are pushed, PUSH goes to 201 and
  // 202, CALL to 203 and RET OPERATOR to 204, and N becomes 201.
  Stack.Push(N + 1);
  Stack.Push(Optimization ? 1 : 0);
  Optimization = false;
  Integer first = Emit(OP_PUSH, I.Arg1, 0, 0);
  if (ArgCount == 2) Emit(OP_PUSH, I.Arg2, 0, 0);
  Emit(OP_CALL, I.Alt, ArgCount, I.Res);
  Emit(OP_RET_OPERATOR, 0, 0, 0);
  N = first;
}

void TZELCode::CallOperatorRoutine2() { CallOperatorRoutine(2); }
void TZELCode::CallOperatorRoutine1() { CallOperatorRoutine(1); }

// RET OPERATOR: back to the instruction after the operator; its appended code goes.
static void HandleRetOperator(TZELCode& C) {
  // The CALL just before this instruction tells how many operands were pushed: two mean four
  // appended instructions, one means three. In the example above, Card goes from 204 to 200 and N
  // to 51. The appended code must be the last in the buffer at this point.
  Integer k = C.N > 1 ? C.Item(C.N - 1).Arg2 : 1;
  C.Optimization = C.Stack.Pop() != 0;
  Integer back = Integer(C.Stack.Pop());
  C.SetCard(C.Card - (k == 2 ? 4 : 3));
  C.N = back;
}

void RegisterCoreHandlers() { RegisterOpcodeHandler(OP_RET_OPERATOR, &HandleRetOperator); }

// ---------------------------------------------------------------------------
// Listings.

static bool IsDumpJump(TZelOpcode Op, Integer Arg1) {
  // The fast forms of the conditional jumps are known only to the listings; IsJump leaves them
  // out.
  switch (Op) {
    case OP_GO_FALSE_FOP_1: case OP_GO_FALSE_FOP_2: case OP_GO_TRUE_FOP_1: case OP_GO_TRUE_FOP_2: return true;
    default: return TZELCode::IsJump(Op, Arg1);
  }
}

static bool HasCountArg2(TZelOpcode Op) {
  // For these, Arg2 is a number of items and must not be looked up as a symbol id.
  return Op == OP_CALL || Op == OP_CALL_CONSTRUCTOR || Op == OP_CALL_FOP || Op == OP_PUT_PROPERTY ||
         Op == OP_CREATE_ARRAY || Op == OP_PRINT || Op == OP_PRINT_HTML;
}

String TZELCode::DumpOperand(Integer Id, bool AsJump, bool AsCount, bool AsNameId) const {
  if (AsJump) return FitRight(IntToStr(Id) + u"^", 17);
  if (AsCount) return FitRight(IntToStr(Id), 17);
  if (AsNameId) {
    TZELNameList* names = FSymbols->Names();
    return FitRight(Id > 0 && Id < names->Count() ? names->Strings(Id) : String(), 17);
  }
  if (Id == 0) return String(17, u' ');
  String name = FSymbols->NameText(Id);
  // Constants are shown by value, unless a "$" in the name asks for the name itself.
  if (FSymbols->Kind(Id) == KindCONST && name.find(u'$') == String::npos) return FitRight(FSymbols->ValueText(Id), 17);
  // The parts add up to the 17 columns of the other operand forms: 10 for the name, 5 for the id
  // and 2 brackets.
  return FitRight(name, 10) + u"[" + FitRight(IntToStr(Id), 5) + u"]";
}

String TZELCode::DumpRow(Integer I, Integer& CurrentModule, TStrings* Lines) const {
  const TZelInstruction& ins = FItems[size_t(I)];
  String stop = ins.StopPoint ? u"true" : u"";
  if (ins.Op == OP_SEPARATOR) {
    if (ins.Arg2 == 0) {
      Lines->Add(u"     Module " + FitRight(FScripter->ModuleName(ins.Arg1), 12) + u" **********************");
      CurrentModule = ins.Arg1;
    }
    return FitRight(IntToStr(I), 5) + u"   Line " + FitRight(IntToStr(ins.Arg2), 5) + u"  " +
           FitLeft(FScripter->ModuleSourceLine(CurrentModule, ins.Arg2), 40) + u" :" + FitRight(IntToStr(ins.Res), 5) +
           u" " + stop;
  }
  String a1 = DumpOperand(ins.Arg1, IsDumpJump(ins.Op, ins.Arg1), false, false);
  String a2 = DumpOperand(ins.Arg2, false, HasCountArg2(ins.Op), ins.Op == OP_SET_TYPE);
  String r = ins.Res == 0 ? String(10, u' ') : FitRight(FSymbols->NameText(ins.Res), 10) + u"[" + FitRight(IntToStr(ins.Res), 5) + u"]";
  String alt;
  if (ins.Op == OP_CALL || ins.Alt > 0) alt = u" alt = " + IntToStr(ins.Alt);
  return FitRight(IntToStr(I), 5) + u"   " + FitRight(OpcodeName(ins.Op), 12) + a1 + u" " + a2 + u" " + r + alt + u" " +
         stop;
}

void TZELCode::DumpToStrings(TStrings* Lines) const {
  Integer module = 0;
  try {
    for (Integer i = 1; i <= Card; ++i) Lines->Add(DumpRow(i, module, Lines));
  } catch (const Exception&) {
    // A row that faults ends the listing; the summary lines still follow.
  }
  Lines->Add(u"N = " + IntToStr(N));
  Lines->Add(u"Card = " + IntToStr(Card));
}

void TZELCode::Dump(const String& FileName) const {
  TStringList lines;
  DumpToStrings(&lines);
  lines.SaveToFile(FileName);
}

String TZELCode::OperandText(Integer Id) const {
  if (Id == 0) return u"0";
  // The range test comes first because an operand may be a host id or no symbol at all. If the
  // name lookup throws, the operand appears as its number in brackets.
  if (Id > 0 && Id <= FSymbols->Count() && FSymbols->Kind(Id) == KindCONST) {
    const Variant* v = FSymbols->ValueSlot(Id);
    if (v->VType == varString) return u"'" + v->VString->Value + u"'";
    return FSymbols->ValueText(Id);
  }
  String name;
  try {
    name = FSymbols->NameText(Id);
  } catch (const Exception&) {
  }
  return name + u"[" + IntToStr(Id) + u"]";
}

String TZELCode::Disassemble(Integer Start, Integer End) const {
  // A negative End means up to the last instruction, and a Start below 1 means from the first. If
  // Start lies beyond End the text is empty.
  if (End < 0 || End > Card) End = Card;
  String out;
  for (Integer i = Start < 1 ? 1 : Start; i <= End; ++i) {
    const TZelInstruction& I = FItems[size_t(i)];
    String line = FitRight(IntToStr(i), 4) + u" ";
    if (I.Op == OP_SEPARATOR) {
      line += u"SEPARATOR module " + IntToStr(I.Arg1) + u", line " + IntToStr(I.Arg2) + u", level " + IntToStr(I.Res);
    } else {
      line += OpcodeName(I.Op);
      String a1 = IsDumpJump(I.Op, I.Arg1) ? u"^" + IntToStr(I.Arg1) : OperandText(I.Arg1);
      String a2 = HasCountArg2(I.Op) ? IntToStr(I.Arg2) : OperandText(I.Arg2);
      line += u" " + a1 + u", " + a2 + u", " + OperandText(I.Res);
      if (I.Alt) line += u" alt " + IntToStr(I.Alt);
    }
    if (I.StopPoint) line += u" *";
    out += line + u"\n";
  }
  return out;
}
