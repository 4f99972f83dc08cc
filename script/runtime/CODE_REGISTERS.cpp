#include "script/runtime/CODE_REGISTERS.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/core/BASE_LOOKUPS.h"
#include "script/runtime/CODE_FAST.h"
#include "script/runtime/CODE_FLOW.h"
#include "script/runtime/CODE_FRAMES.h"
#include "script/runtime/CODE_OBJECTS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// ---------------------------------------------------------------------------
// The translated form.

enum TRegKind : std::uint8_t {
  rkAdd,
  rkSub,
  rkMul,
  rkIntDiv,
  rkMod,
  rkDivide,
  rkAnd,
  rkOr,
  rkXor,
  rkLt,
  rkLe,
  rkGt,
  rkGe,
  rkEq,
  rkNe,
  rkNot,
  rkNeg,
  rkAssign,
  rkGoFalse,
  rkGoTrue,
  rkGo,
  rkPush,
  rkCall,
  rkRet,
  rkEvalWith,
  rkMembers,
  rkCreateRef,
  rkMethod,
  rkExit,
  // The forms of Add, Sub and the comparisons whose second operand is an
  // Integer constant (its value kept in the op), in that order.
  rkAddImmediate,
  rkSubImmediate,
  rkLtImmediate,
  rkLeImmediate,
  rkGtImmediate,
  rkGeImmediate,
  rkEqImmediate,
  rkNeImmediate,
  rkKindCount,
};

// The kinds that have a form for each way their operands lie (A, B and R in
// the frame or not: bits 0, 1 and 2), in the order of their blocks of eight
// forms after the kinds' own.
constexpr TRegKind FormedKinds[] = {
    rkAdd,         rkSub,         rkMul,         rkAddImmediate, rkSubImmediate, rkLt,
    rkLe,          rkGt,          rkGe,          rkEq,           rkNe,           rkLtImmediate,
    rkLeImmediate, rkGtImmediate, rkGeImmediate, rkEqImmediate,  rkNeImmediate,  rkAssign};
// The binary operations stand in the order of the general path's table below.
static_assert(rkXor - rkAdd == 8);
static_assert(sizeof(TVarData) == 16);

// An operand: a slot of the routine's frame (Index) or a slot of its own
// (Fixed: a constant, or a temporary that keeps one slot for every call).
struct TRegOperand {
  Integer Index = -1;
  Variant* Fixed = nullptr;
  Integer Id = 0;
  bool Constant = false;  // a constant's value (never written)
  // A member of Self (a field a with scope's name reaches): found in the
  // object each time, through the symbol's record.
  TZelSymbolRec* Member = nullptr;
  // The address without a branch: Base masked in (a frame slot) or out (a
  // fixed slot), plus the slot's offset or the fixed slot's address.
  std::uintptr_t Mask = 0;
  mutable std::uintptr_t Offset = 0;  // (a member's field: set as the op is about to run)
  void Seal() {
    Mask = Fixed ? 0 : ~std::uintptr_t(0);
    Offset = Fixed ? reinterpret_cast<std::uintptr_t>(Fixed) : std::uintptr_t(Index) * sizeof(Variant);
  }
  Variant* At(Variant* Base) const {
    return reinterpret_cast<Variant*>((reinterpret_cast<std::uintptr_t>(Base) & Mask) + Offset);
  }
};

struct TRegRoutine;

// Operand X's slot in the frame at Base (X a slot of the frame).
[[gnu::always_inline]] inline Variant* FrameSlot(Variant* Base, const TRegOperand& X) {
  return reinterpret_cast<Variant*>(reinterpret_cast<std::uintptr_t>(Base) + X.Offset);
}

// The most arguments a call takes from its operands rather than pushed.
constexpr Integer MaxFoldedArgs = 16;

struct TRegOp {
  TRegKind Kind = rkRet;
  // What runs it: Kind, or a form of it for its operands (an Integer
  // constant's value kept in the op, operands in the frame addressed from it).
  std::uint8_t Form = rkRet;
  Integer Immediate = 0;
  TRegOperand A, B, R;
  Integer Target = 0;            // the op a jump goes to
  const TRegOp* Jump = nullptr;  // and its address
  bool Fused = false;            // a comparison the next op, a GO_FALSE, tests
  // A fused comparison into a temporary that only that GO_FALSE reads (the
  // compiler's temporaries are written before they are read): its result is
  // not written.
  bool Quiet = false;
  Integer N = 0;  // the instruction the op stands for
  // A call: the routine, its argument count and the CALL's result symbol.
  TRegRoutine* Callee = nullptr;
  Integer ArgCount = 0;
  // A call whose pushes came right before it: their operands (the routine's
  // ArgOps from ArgFirst on), and the instruction of the first push, where
  // the general path takes over before the call is made.
  const TRegOperand* Args = nullptr;
  Integer ArgFirst = -1;
  Integer PushN = 0;
  // Argument ComputedArg (a temporary) is ComputedA plus ComputedAddend, the
  // op before the pushes taken in with them (PushN is its instruction then).
  Integer ComputedArg = -1;
  Integer ComputedAddend = 0;
  TRegOperand ComputedA;
  Integer ResultId = 0;
  TZelSymbolRec* ResultRec = nullptr;
  bool ResultInFrame = false;  // the result's slot is one of the frame's
  // Between routines of one namespace the caller's Self is passed on; any
  // other callee of a namespace gets its owner's value (OwnerSlot).
  bool SameLevel = false;
  Variant* OwnerSlot = nullptr;
  // An EVAL WITH: the class whose member the name was last found to be, and
  // the lookup generation it was found in.
  mutable const TZELClassRec* SeenClass = nullptr;
  mutable Integer SeenGeneration = 0;
  // A CREATE REF (its member reference and flags), and a call of a method
  // through such a reference (Ref).
  TZelSymbolRec* Ref = nullptr;
  Integer RefId = 0;
  Integer RefFlags = 0;
  TZelSymbolRec* Holder = nullptr;
  Integer HolderId = 0;
  // A method call: the routine the last call found for objects of SeenClass
  // (without a host instance) in the lookup generation SeenGeneration.
  mutable TRegRoutine* SeenRoutine = nullptr;
  // An EVAL WITH: the operands naming its field in the ops of its straight
  // run (the routine's Fills from FillFirst on), and whether one is read.
  Integer FillFirst = 0, FillCount = 0;
  bool FillsRead = false;
  // The property its field was last found as, in the object with that serial
  // (found under its own name: properties are never taken away, so it stays
  // the one found).
  mutable Int64 SeenSerial = 0;
  mutable TZELProperty* SeenProperty = nullptr;
  mutable Variant* Filled = nullptr;  // the field its operands hold
};

// An operand an EVAL WITH fills in with its field's address.
struct TRegFill {
  Integer Op = 0, Operand = 0;  // (while translating)
  std::uintptr_t* Offset = nullptr;
};

struct TRegParam {
  Integer Index = 0;         // frame slot
  bool PlainDouble = false;  // bound as a Double
  bool Keep = false;         // the argument as given is kept for the call information
};

struct TRegRoutine {
  Integer Sub = 0;
  Integer Entry = 0;
  // A loop of the main code (from its head, Entry, to the jump back at Back)
  // rather than a routine: no frame, the main code's variables its operands,
  // left by its jumps that go elsewhere.
  bool Region = false;
  Integer Back = 0;
  // The main code's variables a loop names, with the slot each had: a loop
  // runs only while each still has that slot and stays a plain variable.
  std::vector<std::pair<TZelSymbolRec*, Variant*>> Globals;
  bool GlobalsHold() const {
    for (const auto& [rec, slot] : Globals)
      if (rec->Addr != slot || rec->Knd != KindVAR) return false;
    return true;
  }
  bool Building = false;
  bool Pending = false;  // not translated yet (reached past the depth translations follow)
  bool Usable = false;
  bool HasFrame = false;
  Integer FrameSize = 0;
  std::vector<TZelSymbolRec*> FrameRecs;  // the records of the frame's slots
  std::vector<TRegOp> Ops;
  std::vector<TRegFill> Fills;      // by their EVAL WITHs
  std::vector<TRegOperand> ArgOps;  // of the calls that take their pushes
  std::vector<TRegParam> Params;
  Integer Kept = 0;           // parameters with Keep
  bool PlainBinding = false;  // no parameter kept or bound as a Double
  bool Simple = false;        // usable, with a frame and a plain binding
  Integer ClearForm = 0;      // how its frame is emptied (its size up to 8; 9: more)
  Integer TakeCount = 1;      // the slots taken for its frame (one at least)
  TRegOperand Result, Self;
  std::vector<Integer> Scopes;  // what the routine's BEGIN WITHs open
};

// A call in progress. The CALL that made it is its caller's op at Ip (the
// first call's is the general path's CALL, kept in TRegisterCode).
struct TRegCall {
  TRegRoutine* R;
  Variant* Base;
  const TRegOp* Ip;  // the caller's op that made it (none for the first)
  Integer Taken;
  Integer PushBase;  // its pushes start there
  Integer KeptBase;  // its kept arguments start there
};

// A stack of plain items that keeps its room: pushing into it is a store and
// an increment (items move only when it grows).
template <class T>
class TRoomStack {
 public:
  size_t size() const { return FCount; }
  T& back() { return FItems[FCount - 1]; }
  T& operator[](size_t I) { return FItems[I]; }
  T* begin() { return FItems.data(); }
  T* end() { return FItems.data() + FCount; }
  [[gnu::always_inline]] void push_back(const T& V) {
    if (FCount == FRoom) Grow(FCount + 1);
    FItems[FCount++] = V;
  }
  void pop_back() { --FCount; }
  void resize(size_t N) {
    if (N > FRoom) Grow(N);
    FCount = N;
  }

 private:
  void Grow(size_t N) {
    FItems.resize(N * 2 + 64);
    FRoom = FItems.size();
  }
  std::vector<T> FItems;
  size_t FCount = 0, FRoom = 0;
};

struct TRegisterCode {
  Integer CodeGeneration = -1;
  Integer Layout = -1;
  Integer SymbolCount = -1;
  std::unordered_map<Integer, std::unique_ptr<TRegRoutine>> Routines;
  std::unordered_map<Integer, std::unique_ptr<TRegRoutine>> Regions;  // by their jump back
  // The routine the last call was made to.
  Integer LastSub = 0;
  TRegRoutine* Last = nullptr;
  TRoomStack<TRegCall> Calls;
  // The general path's CALL that made the first call, and its result symbol.
  Integer EntryN = 0, EntryResultId = 0;
  TRoomStack<Variant*> Pushes;
  std::vector<Variant> Kept;
  bool Running = false;
  // The Self of a method call made here: the object's pointer.
  Variant MethodSelf;
};

// The Self a call passes on where the caller's Self has no value.
Variant NoSelf{};

[[gnu::always_inline]] inline bool IsPlainNumber(const Variant& V) {
  // Empty, Integer, Int64, Double and Boolean: a bit each (Integer first).
  constexpr std::uint32_t plain =
      1u << varEmpty | 1u << varInteger | 1u << varInt64 | 1u << varDouble | 1u << varBoolean;
  const TVarType t = V.VType;
  return t == varInteger || (t < 32 && ((plain >> t) & 1) != 0);
}

// ---------------------------------------------------------------------------
// Translation.

class TTranslator {
 public:
  TTranslator(TZELCode& C, TRegisterCode& Code) : C(C), T(*C.Symbols()), Code(Code) {}

  // The loop whose jump back is the GO at G, translated.
  TRegRoutine* Region(Integer G) {
    auto found = Code.Regions.find(G);
    if (found != Code.Regions.end()) return found->second.get();
    auto made = std::make_unique<TRegRoutine>();
    TRegRoutine* r = made.get();
    Code.Regions.emplace(G, std::move(made));
    r->Region = true;
    r->Back = G;
    return Made(*r);
  }

  // Routine S translated (the routines it calls with it). A chain of calls
  // to routines not translated yet is followed so deep only: a routine
  // reached past that is left to be translated when a call is made to it.
  TRegRoutine* Routine(Integer S) {
    auto found = Code.Routines.find(S);
    TRegRoutine* r;
    if (found != Code.Routines.end()) {
      r = found->second.get();
      if (!r->Pending || FDepth > 0) return r;
    } else {
      auto made = std::make_unique<TRegRoutine>();
      r = made.get();
      Code.Routines.emplace(S, std::move(made));
      r->Sub = S;
      if (FDepth >= MaxDepth) {
        r->Pending = true;
        return r;
      }
    }
    r->Pending = false;
    return Made(*r);
  }

 private:
  // R translated now (the routines its calls reach with it).
  TRegRoutine* Made(TRegRoutine& R) {
    ++FDepth;
    R.Building = true;
    R.Usable = Translate(R);
    R.Building = false;
    --FDepth;
    if (!R.Usable) R.Ops.clear();
    R.Simple = R.Usable && R.HasFrame && R.PlainBinding && !R.Region;
    R.ClearForm = std::min(R.FrameSize, Integer(9));
    R.TakeCount = std::max(R.FrameSize, Integer(1));
    return &R;
  }

  TZELCode& C;
  TZELSymbolTable& T;
  TRegisterCode& Code;
  static constexpr Integer MaxDepth = 64;
  Integer FDepth = 0;  // routines being translated

  struct TLocals {
    std::unordered_map<Integer, TRegOperand> Of;
    std::unordered_map<Integer, Byte> Members;
    std::unordered_map<Integer, Byte> Refs;                  // the member references CREATE REFs bind
    std::vector<std::pair<TZelSymbolRec*, Variant*>> Named;  // the main code's variables named
    bool Globals = false;  // the main code's variables are operands (a loop)
  };

  static Integer EntryOf(TZELSymbolTable& T, Integer S) {
    if (!T.IsOwnId(S) || T.Kind(S) != KindSUB) return 0;
    const Variant* v = Dereference(T.ValueSlot(S));
    return v->VType == varInteger && v->VInteger > 0 ? v->VInteger : 0;
  }

  bool Readable(TLocals& L, Integer Id, TRegOperand& Out) const {
    if (auto f = L.Of.find(Id); f != L.Of.end()) {
      Out = f->second;
      return true;
    }
    if (Member(L, Id, Out) || Global(L, Id, Out)) return true;
    if (!T.IsOwnId(Id) || T.Kind(Id) != KindCONST) return false;
    Variant* slot = T.ValueSlot(Id);
    if (!slot || slot == &Undefined || !IsPlainNumber(*slot)) return false;
    Out.Fixed = slot;
    Out.Id = Id;
    Out.Constant = true;
    return true;
  }
  bool Writable(TLocals& L, Integer Id, TRegOperand& Out) const {
    auto f = L.Of.find(Id);
    if (f == L.Of.end()) return Member(L, Id, Out) || Global(L, Id, Out);
    Out = f->second;
    return true;
  }
  // A variable of the main code (its temporaries among them): a plain
  // variable in no routine's frame, nor a member reference. It may hold
  // anything: the ops check what they read and write.
  bool Global(TLocals& L, Integer Id, TRegOperand& Out) const {
    if (!L.Globals || !T.IsOwnId(Id) || L.Refs.count(Id)) return false;
    TZelSymbolRec& rec = T.Rec(Id);
    if (rec.Knd != KindVAR || rec.Next != 0 || (rec.Level > 0 && T.Kind(rec.Level) == KindSUB)) return false;
    Out = TRegOperand();
    Out.Id = Id;
    Out.Fixed = T.OwnSlot(Id);
    L.Named.push_back({&rec, Out.Fixed});
    return true;
  }
  // A name an EVAL WITH of the routine binds to a member of Self.
  bool Member(const TLocals& L, Integer Id, TRegOperand& Out) const {
    if (!L.Members.count(Id) || !T.IsOwnId(Id)) return false;
    Out = TRegOperand();
    Out.Id = Id;
    Out.Member = &T.Rec(Id);
    return true;
  }

  bool Translate(TRegRoutine& R) {
    if (!R.Region) return TranslateRoutine(R);
    TLocals L;
    L.Globals = true;
    return TranslateBody(R, std::move(L));
  }

  bool TranslateRoutine(TRegRoutine& R) {
    const Integer s = R.Sub;
    R.Entry = EntryOf(T, s);
    if (R.Entry <= 0 || R.Entry > C.Card) return false;
    const TZelSymbolRec& sub = T.Rec(s);
    if ((sub.Misc & 0xFF) == 2) return false;  // a constructor returns its object
    R.HasFrame = sub.Next != 0;
    TLocals L;
    if (R.HasFrame) {
      R.FrameRecs = T.FrameRecords(s, true);
      R.FrameSize = Integer(R.FrameRecs.size());
      std::unordered_map<const TZelSymbolRec*, Integer> slotOf;
      for (Integer k = 0; k < R.FrameSize; ++k) slotOf.emplace(R.FrameRecs[size_t(k)], k);
      for (const Integer id : T.LocalIds(s)) {
        const TZelSymbolRec& rec = T.Rec(id);
        if (rec.Knd == KindREF || rec.Knd >= KindHVAR || rec.Knd == KindSUB) return false;
        TRegOperand o;
        o.Id = id;
        if (auto f = slotOf.find(&rec); f != slotOf.end())
          o.Index = f->second;
        else
          o.Fixed = T.OwnSlot(id);
        L.Of.emplace(id, o);
      }
    }
    // Parameters: by value, in the frame.
    const Integer params = T.Cnt(s);
    for (Integer k = 1; k <= params; ++k) {
      const Integer id = TZELSymbolTable::ParamId(s, k);
      auto f = L.Of.find(id);
      if (f == L.Of.end() || f->second.Fixed || T.Rec(id).Misc == 1) return false;
      TRegParam p;
      p.Index = f->second.Index;
      p.PlainDouble = T.Rec(id).Type == typeDOUBLE && T.Rec(id).Rn == 0;
      R.Params.push_back(p);
    }
    // Self is bound in its own slot (a routine whose Self has none keeps a
    // copy per call depth: that is the general path's).
    const Integer selfId = TZELSymbolTable::SelfId(s);
    const bool selfInSlot = T.IsOwnId(selfId) && T.Rec(selfId).Next != 0;
    auto self = L.Of.find(selfId);
    if (!selfInSlot || self == L.Of.end() || self->second.Fixed) return false;
    R.Self = self->second;
    // Result is in the frame: every slot of the frame but Self's then holds
    // plain numbers only, so values move between them as bytes.
    const Integer resultId = TZELSymbolTable::ResultId(s);
    auto result = L.Of.find(resultId);
    if (result == L.Of.end() || result->second.Fixed) return false;
    R.Result = result->second;
    R.Self.Seal();
    R.Result.Seal();
    return TranslateBody(R, std::move(L));
  }

  // The ops of R's code: a routine's from its entry to the first RET, a
  // loop's from its head to its jump back.
  bool TranslateBody(TRegRoutine& R, TLocals L) {
    const Integer s = R.Sub;
    const Integer params = Integer(R.Params.size());
    const Integer selfId = TZELSymbolTable::SelfId(s);
    Integer ret = 0;
    if (R.Region) {
      if (R.Back < 1 || R.Back > C.Card || GenericOpcode(C.Item(R.Back)) != OP_GO) return false;
      R.Entry = C.Item(R.Back).Arg1;
      ret = R.Back;
      if (R.Entry < 1 || R.Entry >= ret) return false;
    } else {
      for (Integer i = R.Entry; i <= C.Card; ++i)
        if (GenericOpcode(C.Item(i)) == OP_RET) {
          ret = i;
          break;
        }
    }
    if (ret == 0) return false;
    for (Integer i = R.Entry; i <= ret; ++i) {
      const TZelInstruction& I = C.Item(i);
      const TZelOpcode op = GenericOpcode(I);
      if (op == OP_EVAL_WITH && I.Res > 0 && !L.Of.count(I.Res)) L.Members[I.Res] = 1;
      if (op == OP_CREATE_REF && I.Res > 0 && !L.Of.count(I.Res)) L.Refs[I.Res] = 1;
    }
    std::vector<Integer> opAt(size_t(ret - R.Entry) + 2, -1);
    std::vector<Byte> target(size_t(ret - R.Entry) + 2, 0);
    for (Integer i = R.Entry; i <= ret; ++i) {
      const TZelInstruction& I = C.Item(i);
      const TZelOpcode op = GenericOpcode(I);
      if (op == OP_GO || op == OP_GO_FALSE || op == OP_GO_TRUE) {
        if (I.Arg1 < R.Entry || I.Arg1 > ret) {
          if (!R.Region) return false;
          continue;  // it leaves the loop
        }
        target[size_t(I.Arg1 - R.Entry)] = 1;
      }
    }
    bool prologue = true, epilogue = false;
    // The names EVAL WITHs bound since the last call or landing place, with
    // the op of each: naming one again binds nothing new, and the ops between
    // take the field from that op.
    std::vector<std::pair<Integer, Integer>> bound;
    std::vector<std::vector<TRegFill>> fills;  // of each op
    Integer pushes = 0, closed = 0;
    std::vector<Byte> written(size_t(params) + 1, 0);
    bool calls = false;
    for (Integer i = R.Entry; i <= ret; ++i) {
      const TZelInstruction& I = C.Item(i);
      const TZelOpcode op = GenericOpcode(I);
      opAt[size_t(i - R.Entry)] = Integer(R.Ops.size());
      if (target[size_t(i - R.Entry)]) {
        if (pushes != 0) return false;
        bound.clear();
      }
      switch (op) {
        case OP_SEPARATOR:
        case OP_NOP:
        case OP_SKIP:
        case OP_DECLARE:
          continue;
        case OP_BEGIN_WITH:
          if (!prologue) return false;
          R.Scopes.push_back(I.Arg1);
          continue;
        case OP_END_WITH:
          epilogue = true;
          ++closed;
          continue;
        default:
          break;
      }
      if (R.Region && (op == OP_BEGIN_WITH || op == OP_END_WITH || op == OP_RET || op == OP_EVAL_WITH))
        return false;
      if (epilogue && op != OP_RET) return false;
      prologue = false;
      TRegOp o;
      o.N = i;
      auto read = [&](Integer Id, TRegOperand& Out) {
        return Readable(L, Id, Out) && (R.Region || !IsSelf(R, Out));
      };
      auto write = [&](Integer Id, TRegOperand& Out) {
        if (!Writable(L, Id, Out) || (!R.Region && IsSelf(R, Out))) return false;
        for (Integer k = 1; k <= params; ++k)
          if (TZELSymbolTable::ParamId(s, k) == Id) written[size_t(k)] = 1;
        return true;
      };
      switch (op) {
        case OP_PLUS:
        case OP_MINUS:
        case OP_MULT:
        case OP_DIV:
        case OP_MOD:
        case OP_DIVIDE:
        case OP_AND:
        case OP_OR:
        case OP_XOR:
        case OP_LT:
        case OP_LE:
        case OP_GT:
        case OP_GE:
        case OP_EQ:
        case OP_NE:
          if (!read(I.Arg1, o.A) || !read(I.Arg2, o.B) || !write(I.Res, o.R)) return false;
          o.Kind = BinaryKind(op);
          break;
        case OP_NOT:
        case OP_MINUS_UNARY:
          if (!read(I.Arg1, o.A) || !write(I.Res, o.R)) return false;
          o.Kind = op == OP_NOT ? rkNot : rkNeg;
          break;
        case OP_ASSIGN:
        case OP_ASSIGN_SIMPLE:
          if (!write(I.Arg1, o.R) || !read(I.Arg2, o.B)) return false;
          o.Kind = rkAssign;
          break;
        case OP_GO:
          if (pushes != 0) return false;
          o.Kind = rkGo;
          o.Target = I.Arg1;
          break;
        case OP_GO_FALSE:
        case OP_GO_TRUE:
          if (pushes != 0 || !read(I.Arg2, o.A)) return false;
          o.Kind = op == OP_GO_FALSE ? rkGoFalse : rkGoTrue;
          o.Target = I.Arg1;
          break;
        case OP_PUSH:
          if (!read(I.Arg1, o.A)) return false;
          o.Kind = rkPush;
          ++pushes;
          break;
        case OP_CREATE_REF: {
          // A member reference bound to the object a variable holds.
          if (!L.Refs.count(I.Res) || !T.IsOwnId(I.Arg1) || T.Rec(I.Arg1).Knd != KindVAR ||
              !read(I.Arg1, o.A))
            return false;
          o.Kind = rkCreateRef;
          o.Ref = &T.Rec(I.Res);
          o.RefId = I.Res;
          o.RefFlags = I.Arg2 & 0xFF;
          o.Holder = &T.Rec(I.Arg1);
          o.HolderId = I.Arg1;
          bound.clear();
          break;
        }
        case OP_CALL: {
          const Integer callee = I.Arg1;
          if (L.Refs.count(callee)) {
            // A method of the object the reference holds: the one the call
            // site found last time on an object of that class.
            if (I.Alt != 0 || I.Arg2 > pushes || (I.Res != 0 && !write(I.Res, o.R))) return false;
            o.Kind = rkMethod;
            o.Ref = &T.Rec(callee);
            o.RefId = callee;
            o.ArgCount = I.Arg2;
            o.ResultId = I.Res;
            o.ResultRec = I.Res != 0 ? &T.Rec(I.Res) : nullptr;
            pushes -= I.Arg2;
            bound.clear();
            calls = true;
            break;
          }
          if (I.Alt != 0 || EntryOf(T, callee) <= 0 || I.Arg2 != T.Cnt(callee) || I.Arg2 > pushes)
            return false;
          calls = true;
          if (I.Res != 0 && !write(I.Res, o.R)) return false;
          o.Kind = rkCall;
          bound.clear();
          o.ArgCount = I.Arg2;
          o.ResultId = I.Res;
          o.ResultRec = I.Res != 0 ? &T.Rec(I.Res) : nullptr;
          pushes -= I.Arg2;
          const Integer level = R.Region ? 0 : T.Level(s);
          o.SameLevel = level > 0 && level == T.Level(callee);
          const Integer owner = T.Level(callee);
          o.OwnerSlot = owner > 0 ? T.OwnSlot(owner) : nullptr;
          o.Callee = Routine(callee);
          if (!o.Callee->Usable && !o.Callee->Building) return false;
          break;
        }
        case OP_RET:
          if (pushes != 0 || closed != Integer(R.Scopes.size())) return false;
          o.Kind = rkRet;
          break;
        case OP_EVAL_WITH:
          // A name the innermost scope, Self, answers.
          if (I.Arg1 != 0 || I.Arg2 != 0 || R.Scopes.empty() || R.Scopes.back() != selfId ||
              !Member(L, I.Res, o.R))
            return false;
          if (std::find_if(bound.begin(), bound.end(), [&](const auto& B) { return B.first == I.Res; }) !=
              bound.end())
            continue;
          bound.push_back({I.Res, Integer(R.Ops.size())});
          o.Kind = rkEvalWith;
          break;
        default:
          return false;
      }
      if ((o.Kind == rkCall || o.Kind == rkMethod) && o.ArgCount > 0 && o.ArgCount <= MaxFoldedArgs) {
        // The pushes right before the call are its arguments: it takes them
        // from their operands itself.
        bool pushed = R.Ops.size() >= size_t(o.ArgCount);
        for (size_t k = R.Ops.size() - size_t(pushed ? o.ArgCount : 0); pushed && k < R.Ops.size(); ++k)
          if (R.Ops[k].Kind != rkPush) pushed = false;
        if (pushed) {
          const size_t from = R.Ops.size() - size_t(o.ArgCount);
          o.ArgFirst = Integer(R.ArgOps.size());
          o.PushN = R.Ops[from].N;
          for (size_t k = from; k < R.Ops.size(); ++k) R.ArgOps.push_back(R.Ops[k].A);
          R.Ops.resize(from);
          size_t at = from;
          // A sum or difference with an Integer constant into a temporary
          // that one argument is, right before the pushes: the call works
          // it out as it binds (the general path takes over before it).
          if (!R.Region && from > 0) {
            const TRegOp& sum = R.Ops[from - 1];
            Integer reads = 0, arg = -1;
            for (Integer k = 0; k < o.ArgCount; ++k)
              if (R.ArgOps[size_t(o.ArgFirst + k)].Fixed == sum.R.Fixed) ++reads, arg = k;
            if ((sum.Kind == rkAdd || sum.Kind == rkSub) && sum.B.Constant &&
                sum.B.Fixed->VType == varInteger &&
                !(sum.Kind == rkSub && sum.B.Fixed->VInteger == INT32_MIN) && !sum.A.Member && sum.R.Fixed &&
                !sum.R.Constant && !sum.R.Member && reads == 1) {
              o.ComputedArg = arg;
              o.ComputedA = sum.A;
              // (A difference adds the constant's negation.)
              o.ComputedAddend = sum.Kind == rkSub ? -sum.B.Fixed->VInteger : sum.B.Fixed->VInteger;
              o.PushN = sum.N;
              R.Ops.resize(--at);
            }
          }
          // (A jump to one of the instructions taken in lands on the call.)
          for (Integer j = i - R.Entry; j-- > 0 && opAt[size_t(j)] > Integer(at);)
            opAt[size_t(j)] = Integer(at);
          opAt[size_t(i - R.Entry)] = Integer(at);
        }
      }
      if (o.Kind != rkEvalWith && (o.A.Member || o.B.Member || o.R.Member)) {
        if (o.Kind > rkAssign) return false;  // jumps, pushes and calls name no members
        // Fields bound in this straight run are filled in by their EVAL
        // WITHs; otherwise an op finds the fields, then the op itself runs on
        // them.
        auto binder = [&](const TRegOperand& X) {
          for (const auto& [id, at] : bound)
            if (id == X.Id) return at;
          return Integer(-1);
        };
        bool all = true;
        for (const TRegOperand* x : {&o.A, &o.B, &o.R})
          if (x->Member && binder(*x) < 0) all = false;
        if (all) {
          const TRegOperand* const xs[] = {&o.A, &o.B, &o.R};
          for (Integer k = 0; k < 3; ++k) {
            if (!xs[k]->Member) continue;
            const Integer at = binder(*xs[k]);
            fills.resize(std::max(fills.size(), size_t(at) + 1));
            fills[size_t(at)].push_back({Integer(R.Ops.size()), k, nullptr});
            if (k < 2) R.Ops[size_t(at)].FillsRead = true;
          }
        } else {
          TRegOp find = o;
          find.Kind = rkMembers;
          R.Ops.push_back(find);
        }
      }
      R.Ops.push_back(o);
    }
    // A loop runs in registers for the calls it makes: its arithmetic is as
    // quick on the plain-run loop's forms.
    if (R.Region && !calls) return false;
    R.Globals = std::move(L.Named);
    // A jump out of a loop ends at an exit op of its own, which hands the run
    // back at that jump (the general path makes it).
    const size_t body = R.Ops.size();
    for (size_t k = 0; k < body; ++k) {
      TRegOp& o = R.Ops[k];
      if (o.Kind != rkGo && o.Kind != rkGoFalse && o.Kind != rkGoTrue) continue;
      if (o.Target >= R.Entry && o.Target <= ret) {
        o.Target = opAt[size_t(o.Target - R.Entry)];
      } else {
        TRegOp exit;
        exit.Kind = rkExit;
        exit.N = o.N;
        o.Target = Integer(R.Ops.size());
        R.Ops.push_back(exit);
      }
    }
    for (TRegOperand& x : R.ArgOps) x.Seal();
    for (TRegOp& o : R.Ops) o.ComputedA.Seal();
    for (TRegOp& o : R.Ops) {
      if (o.ArgFirst >= 0) o.Args = R.ArgOps.data() + o.ArgFirst;
      for (TRegOperand* x : {&o.A, &o.B, &o.R}) {
        x->Seal();
        if (x->Member) x->Mask = 0;  // the field's own address, filled in before the op runs
      }
    }
    for (size_t k = 0; k < fills.size(); ++k) {
      TRegOp& e = R.Ops[k];
      e.FillFirst = Integer(R.Fills.size());
      e.FillCount = Integer(fills[k].size());
      for (TRegFill f : fills[k]) {
        TRegOp& user = R.Ops[size_t(f.Op)];
        TRegOperand* const xs[] = {&user.A, &user.B, &user.R};
        f.Offset = &xs[f.Operand]->Offset;
        R.Fills.push_back(f);
      }
    }
    // A jump to a GO forward goes where that GO goes (one backward checks
    // for a stop); a GO to the RET is a RET.
    for (size_t k = 0; k < R.Ops.size(); ++k) {
      TRegOp& o = R.Ops[k];
      if (o.Kind != rkGo && o.Kind != rkGoFalse && o.Kind != rkGoTrue) continue;
      for (int hops = 0; hops < 16; ++hops) {
        const TRegOp& t = R.Ops[size_t(o.Target)];
        if (t.Kind != rkGo || t.Target <= Integer(&t - R.Ops.data())) break;
        o.Target = t.Target;
      }
      if (o.Kind == rkGo && R.Ops[size_t(o.Target)].Kind == rkRet) o.Kind = rkRet;
    }
    for (size_t k = 0; k < R.Ops.size(); ++k) {
      TRegOp& o = R.Ops[k];
      o.Form = o.Kind;
      o.ResultInFrame = o.R.Mask != 0 && !o.R.Member;
      const bool immediate = (o.Kind == rkAdd || o.Kind == rkSub || (o.Kind >= rkLt && o.Kind <= rkNe)) &&
                             o.B.Constant && o.B.Fixed->VType == varInteger && !o.A.Member && !o.R.Member;
      if (immediate) {
        o.Form = o.Kind == rkAdd   ? std::uint8_t(rkAddImmediate)
                 : o.Kind == rkSub ? std::uint8_t(rkSubImmediate)
                                   : std::uint8_t(rkLtImmediate + (o.Kind - rkLt));
        o.Immediate = o.B.Fixed->VInteger;
      }
      for (size_t f = 0; f < std::size(FormedKinds); ++f) {
        if (o.Form != FormedKinds[f]) continue;
        const auto inFrame = [](const TRegOperand& X) { return X.Mask != 0 && !X.Member; };
        o.Form = std::uint8_t(rkKindCount + 8 * f + (inFrame(o.A) ? 1 : 0) + (inFrame(o.B) ? 2 : 0) +
                              (inFrame(o.R) ? 4 : 0));
        break;
      }
      if (o.Kind == rkGo || o.Kind == rkGoFalse || o.Kind == rkGoTrue) o.Jump = R.Ops.data() + o.Target;
      const TRegOp* next = k + 1 < R.Ops.size() ? &R.Ops[k + 1] : nullptr;
      o.Fused = o.Kind >= rkLt && o.Kind <= rkNe && next && next->Kind == rkGoFalse &&
                next->A.Mask == o.R.Mask && next->A.Offset == o.R.Offset;
      // (A routine's slots of their own that are no constants are its shared
      // temporaries; a loop's are the main code's variables.)
      o.Quiet = o.Fused && !R.Region && o.R.Fixed && !o.R.Constant && !o.R.Member &&
                !target[size_t(next->N - R.Entry)];
    }
    for (Integer k = 1; k <= params; ++k) {
      TRegParam& p = R.Params[size_t(k - 1)];
      p.Keep = p.PlainDouble || written[size_t(k)];
      if (p.Keep) ++R.Kept;
    }
    R.PlainBinding = true;
    for (const TRegParam& p : R.Params)
      if (p.Keep || p.PlainDouble) R.PlainBinding = false;
    return true;
  }

  static bool IsSelf(const TRegRoutine& R, const TRegOperand& O) {
    return O.Id != 0 && O.Id == TZELSymbolTable::SelfId(R.Sub);
  }

  static TRegKind BinaryKind(TZelOpcode Op) {
    switch (Op) {
      case OP_PLUS:
        return rkAdd;
      case OP_MINUS:
        return rkSub;
      case OP_MULT:
        return rkMul;
      case OP_DIV:
        return rkIntDiv;
      case OP_MOD:
        return rkMod;
      case OP_DIVIDE:
        return rkDivide;
      case OP_AND:
        return rkAnd;
      case OP_OR:
        return rkOr;
      case OP_XOR:
        return rkXor;
      case OP_LT:
        return rkLt;
      case OP_LE:
        return rkLe;
      case OP_GT:
        return rkGt;
      case OP_GE:
        return rkGe;
      case OP_EQ:
        return rkEq;
      default:
        return rkNe;
    }
  }
};

// ---------------------------------------------------------------------------
// Values.

// Writes in place; what the slot held is let go first (a fixed slot may hold
// what a general run of the routine left there).
inline void Release(Variant* D) {
  if (VarTypeIsManaged(D->VType)) D->Clear();
}
// A result slot an Integer is written into as it stands (anything else goes
// through the general operation).
inline bool IntegerSlot(TVarType T) {
  return T == varInteger || T == varEmpty;
}

inline void ClearSlots(Variant* Slots, Integer Count) {
  for (Variant *v = Slots, *end = Slots + Count; v != end; ++v) {
    if (VarTypeIsManaged(v->VType)) [[unlikely]]
      v->Clear();
    v->VType = varEmpty;
  }
}

template <class F>
inline void Generic(Variant* R, const Variant& A, const Variant& B, F Op) {
  if (R == &A || R == &B) {
    Variant r;
    Op(r, A, B);
    *R = std::move(r);
  } else {
    Op(*R, A, B);
  }
}

// NOT or unary minus of A into R.
void Unary(TRegKind Kind, const Variant& A, Variant& R) {
  Variant r;
  if (Kind == rkNot)
    VarNot(r, A);
  else
    VarNeg(r, A);
  R = std::move(r);
}

// ---------------------------------------------------------------------------
// The engine's call state for the calls in progress from First on, as the
// general path would have built it, with the run at instruction AtN.

void BuildCallState(TZELCode& C, TRegisterCode& Code, size_t First, Integer AtN) {
  TZELSymbolTable& T = *C.Symbols();
  std::vector<TRegCall> calls(Code.Calls.begin() + std::ptrdiff_t(First), Code.Calls.end());
  const std::vector<Variant*> pushes(Code.Pushes.begin() + std::ptrdiff_t(calls.front().PushBase),
                                     Code.Pushes.end());
  const size_t pushBase = size_t(calls.front().PushBase);
  // The CALL of each call: N, argument count and result symbol.
  auto madeBy = [&](size_t K, Integer& N, Integer& Args, Integer& Result) {
    if (K == 0) {
      N = Code.EntryN;
      Result = Code.EntryResultId;
      Args = Integer(calls[0].R->Params.size());
      return;
    }
    const TRegOp& call = *calls[K].Ip;
    N = call.N;
    Args = call.ArgCount;
    Result = call.ResultId;
  };
  // The frames' values, then the frames given back (innermost first).
  std::vector<std::vector<Variant>> values(calls.size());
  for (size_t k = calls.size(); k-- > 0;) {
    const TRegCall& c = calls[k];
    if (!c.R->HasFrame) continue;
    values[k].resize(size_t(c.R->FrameSize));
    for (Integer j = 0; j < c.R->FrameSize; ++j) MovePlainValue(values[k][size_t(j)], c.Base[j]);
    ClearSlots(c.Base, c.R->FrameSize);
    T.Frames().DropCleared(c.Base, c.R->FrameSize, c.Taken);
  }
  std::vector<Variant> kept(Code.Kept.begin() + std::ptrdiff_t(calls.front().KeptBase), Code.Kept.end());
  Code.Calls.resize(First);
  Code.Pushes.resize(pushBase);
  Code.Kept.resize(size_t(calls.front().KeptBase));
  for (size_t k = 0; k < calls.size(); ++k) {
    const TRegCall& c = calls[k];
    const TRegRoutine& R = *c.R;
    const Integer s = R.Sub;
    const size_t from = size_t(c.PushBase) - pushBase;
    const size_t to = k + 1 < calls.size() ? size_t(calls[k + 1].PushBase) - pushBase : pushes.size();
    if (R.Region) {
      // A loop of the main code: only its pushes, of the main code's slots.
      for (size_t p = from; p < to; ++p) C.Stack.Push(TZELPointerInt(pushes[p]));
      continue;
    }
    Integer callN, argCount, resultId;
    madeBy(k, callN, argCount, resultId);
    T.AllocateFrame(s, true);
    C.RefStack.Push(0);
    Variant* slots = R.FrameSize > 0 ? R.FrameRecs.front()->Addr : nullptr;
    if (C.CallInfoOn) {
      size_t keptAt = size_t(c.KeptBase - calls.front().KeptBase);
      std::vector<const Variant*> given(R.Params.size());
      for (size_t p = 0; p < R.Params.size(); ++p)
        given[p] = R.Params[p].Keep ? &kept[keptAt++] : &values[k][size_t(R.Params[p].Index)];
      for (size_t p = given.size(); p-- > 0;) C.DebugInfo.PushValue(*given[p]);
      C.DebugInfo.PushFrame(argCount, callN, s);
    }
    if (R.HasFrame)
      for (Integer j = 0; j < R.FrameSize; ++j)
        MovePlainValue(*R.FrameRecs[size_t(j)]->Addr, values[k][size_t(j)]);
    C.Stack.Reserve(3);
    C.Stack.PushGroupReserved(callN, s, resultId);
    C.RoutineStack.Push(s);
    for (const Integer scope : R.Scopes) C.WithStack.Push(scope);
    // Its pushes that no call has taken yet, now at the frame's own slots.
    for (size_t p = from; p < to; ++p) {
      Variant* at = pushes[p];
      if (slots && at >= c.Base && at < c.Base + R.FrameSize) at = slots + (at - c.Base);
      C.Stack.Push(TZELPointerInt(at));
    }
  }
  C.N = AtN;
}

// ---------------------------------------------------------------------------
// The loop.

// The general path takes over: the call state for the calls in progress, the
// run at the instruction of Ip (of the op Ip stands in for, when it is the
// copy an op naming members runs as).
// A call that takes its pushes hands over before its first push, unless its
// arguments were pushed (ArgsPushed: then at the call).
void HandOver(TZELCode& C, TRegisterCode& Code, size_t Depth, const TRegOp* Ip, bool ArgsPushed = false) {
  // A loop that hands back anywhere but where it ends is the general path's
  // from now on: its instructions need it at every pass.
  if (TRegRoutine& first = *Code.Calls[Depth].R; first.Region && Ip->Kind != rkExit) first.Usable = false;
  BuildCallState(C, Code, Depth, Ip->Args && !ArgsPushed ? Ip->PushN : Ip->N);
}

// The arguments of a call that takes its pushes, pushed (the general path
// makes the call with them pending).
void PushArguments(TRegisterCode& Code, const TRegOp& Call, Variant* Base) {
  for (Integer k = 0; k < Call.ArgCount; ++k) Code.Pushes.push_back(Call.Args[k].At(Base));
}

// The argument a call works out itself (Value) written into its temporary,
// as the sum would have written it, for a call made otherwise; false where
// the temporary holds what only the general path replaces.
bool WriteComputedArgument(const TRegOp& Call, Integer Value) {
  if (Call.ComputedArg < 0) return true;
  Variant* t = Call.Args[Call.ComputedArg].Fixed;
  if (!IntegerSlot(t->VType)) return false;
  PutInteger(t, Value);
  return true;
}

// Binds the arguments of a call of R (ArgCount values at Args) in Frame.
inline void BindParameters(TRegisterCode& Code, const TRegRoutine& R, Variant* const* Args, Integer ArgCount,
                           Variant* Frame) {
  if (R.PlainBinding) {
    // Fresh slots take plain numbers: the bytes are the value.
    for (Integer k = 0; k < ArgCount; ++k)
      static_cast<TVarData&>(Frame[R.Params[size_t(k)].Index]) = static_cast<const TVarData&>(*Args[k]);
    return;
  }
  for (Integer k = 0; k < ArgCount; ++k) {
    const TRegParam& p = R.Params[size_t(k)];
    const Variant* v = Dereference(Args[k]);
    if (p.Keep) Code.Kept.push_back(*v);
    if (p.PlainDouble)
      Frame[p.Index].SetDouble(VarToDouble(*v));
    else
      CopyPlainValue(Frame[p.Index], *v);
  }
}

// Runs the calls from the innermost of Code.Calls until the one at Depth
// returns. True when it did; false when the general path takes over (the call
// state is built, N at the instruction to run next).
bool Execute(TZELCode& C, TRegisterCode& Code, size_t Depth, Variant& Result) {
  TZELSymbolTable& T = *C.Symbols();
  TZELFrameStack& frames = T.Frames();
  // Calls in progress beyond which the next one overflows (a loop is no
  // call of its own).
  const Integer room = C.MaxCallDepth - C.RoutineStack.Count() + (Code.Calls[Depth].R->Region ? 1 : 0);
  TRegRoutine* R = Code.Calls.back().R;
  Variant* base = Code.Calls.back().Base;
  const TRegOp* ip = R->Ops.data();
  // Where the general path takes over: the call state for the calls in
  // progress, the run at ip's instruction.
  TZelScripter* const scripter = AsZelScripter(C.Scripter());
  // The routine a call goes to, and the Self it gets.
  TRegRoutine* called = nullptr;
  Variant* self = nullptr;
  // The argument a call works out itself.
  Integer computed = 0;
  // The value a RET gives back, as its bytes.
  std::uint64_t returned[2] = {0, 0};
#define ZEL_HAND_OVER() HandOver(C, Code, Depth, ip)
  // The eight forms of a kind, by where its operands lie; ZEL_AT(X, F) is
  // operand X's slot, in the frame when F.
#define ZEL_EIGHT_LABELS(L) &&L##_0, &&L##_1, &&L##_2, &&L##_3, &&L##_4, &&L##_5, &&L##_6, &&L##_7,
#define ZEL_EIGHT(M, ...)    \
  M(0, 0, 0, 0, __VA_ARGS__) \
  M(1, 1, 0, 0, __VA_ARGS__) \
  M(2, 0, 1, 0, __VA_ARGS__) \
  M(3, 1, 1, 0, __VA_ARGS__) \
  M(4, 0, 0, 1, __VA_ARGS__) M(5, 1, 0, 1, __VA_ARGS__) M(6, 0, 1, 1, __VA_ARGS__) M(7, 1, 1, 1, __VA_ARGS__)
#define ZEL_AT(X, F) ((F) ? FrameSlot(base, ip->X) : reinterpret_cast<Variant*>(ip->X.Offset))
  static void* const Labels[] = {
      &&Add_0, &&Sub_0, &&Mul_0, &&IntDiv, &&Mod, &&Divide, &&And, &&Or, &&Xor, &&Lt_0, &&Le_0, &&Gt_0,
      &&Ge_0, &&Eq_0, &&Ne_0, &&Not, &&Neg, &&Assign_0, &&GoFalse, &&GoTrue, &&Go, &&Push, &&Call, &&Ret,
      &&EvalWith, &&Members, &&CreateRef, &&Method, &&Exit, &&AddImmediate_0, &&SubImmediate_0,
      &&LtImmediate_0, &&LeImmediate_0, &&GtImmediate_0, &&GeImmediate_0, &&EqImmediate_0, &&NeImmediate_0,
      // The forms, in the order of FormedKinds.
      ZEL_EIGHT_LABELS(Add) ZEL_EIGHT_LABELS(Sub) ZEL_EIGHT_LABELS(Mul) ZEL_EIGHT_LABELS(AddImmediate)
          ZEL_EIGHT_LABELS(SubImmediate) ZEL_EIGHT_LABELS(Lt) ZEL_EIGHT_LABELS(Le) ZEL_EIGHT_LABELS(Gt)
              ZEL_EIGHT_LABELS(Ge) ZEL_EIGHT_LABELS(Eq) ZEL_EIGHT_LABELS(Ne) ZEL_EIGHT_LABELS(LtImmediate)
                  ZEL_EIGHT_LABELS(LeImmediate) ZEL_EIGHT_LABELS(GtImmediate) ZEL_EIGHT_LABELS(GeImmediate)
                      ZEL_EIGHT_LABELS(EqImmediate) ZEL_EIGHT_LABELS(NeImmediate) ZEL_EIGHT_LABELS(Assign)};
  static_assert(std::size(Labels) == rkKindCount + 8 * std::size(FormedKinds));

#define ZEL_NEXT() goto* Labels[ip->Form]
  // A loop's operands may hold anything: what is not a plain number, and a
  // result slot that refers elsewhere, are the general path's. (A routine's
  // own slots hold plain numbers only.)
#define ZEL_PLAIN(V) \
  if (!IsPlainNumber(V)) goto general
#define ZEL_TARGET(P)                          \
  if ((P)->VType == varReference) [[unlikely]] \
  goto general
  // The common call (a routine with a frame and a plain binding, arguments
  // from their operands, bound as their bytes) of Callee, whose Self
  // StoreSelf puts in the fresh frame.
#define ZEL_COMMON_CALL(Callee, StoreSelf)                                               \
  const Integer argCount = ip->ArgCount;                                                 \
  C.LastArgCount = argCount;                                                             \
  Integer taken = 0;                                                                     \
  Variant* frame;                                                                        \
  try {                                                                                  \
    frame = frames.TakeSome((Callee)->TakeCount, taken);                                 \
  } catch (...) {                                                                        \
    /* The general path makes the call with its arguments pending. */                    \
    if (!WriteComputedArgument(*ip, computed)) {                                         \
      HandOver(C, Code, Depth, ip);                                                      \
      throw;                                                                             \
    }                                                                                    \
    PushArguments(Code, *ip, base);                                                      \
    HandOver(C, Code, Depth, ip, true);                                                  \
    throw;                                                                               \
  }                                                                                      \
  const TRegParam* const params = (Callee)->Params.data();                               \
  if (argCount == 1 && ip->ComputedArg == 0) {                                           \
    /* The usual call of a recursion: one argument, worked out here. */                  \
    PutInteger(&frame[params[0].Index], computed);                                       \
  } else {                                                                               \
    for (Integer k = 0; k < argCount; ++k) {                                             \
      if (k == ip->ComputedArg) {                                                        \
        PutInteger(&frame[params[k].Index], computed);                                   \
        continue;                                                                        \
      }                                                                                  \
      const Variant* v = args[k].At(base);                                               \
      if (!IsPlainNumber(*v)) [[unlikely]] {                                             \
        ClearSlots(frame, (Callee)->FrameSize);                                          \
        frames.DropCleared(frame, (Callee)->FrameSize, taken);                           \
        goto general;                                                                    \
      }                                                                                  \
      static_cast<TVarData&>(frame[params[k].Index]) = static_cast<const TVarData&>(*v); \
    }                                                                                    \
  }                                                                                      \
  StoreSelf;                                                                             \
  Code.Calls.push_back({(Callee), frame, ip, taken, Integer(Code.Pushes.size()), 0});    \
  R = (Callee);                                                                          \
  base = frame;                                                                          \
  ip = R->Ops.data();                                                                    \
  ZEL_NEXT();
  // A call's argument it works out itself (ComputedArg): an Integer, or the
  // general path makes the sum (before the pushes).
#define ZEL_COMPUTE()                                                                                 \
  if (ip->ComputedArg >= 0) {                                                                         \
    const Variant* a = ip->ComputedA.At(base);                                                        \
    if (a->VType != varInteger || __builtin_add_overflow(a->VInteger, ip->ComputedAddend, &computed)) \
      goto general;                                                                                   \
  }
  try {
    ZEL_NEXT();
    // Integer forms first: both operands Integer, no overflow, a result slot
    // that holds an Integer or nothing (a slot of the frame holds a plain
    // number: anything of those it may replace); the general operation
    // otherwise.
#define ZEL_ARITH(N, FA, FB, FR, Label, Overflow, Imm)                                                    \
  Label##_##N : {                                                                                         \
    const Variant* a = ZEL_AT(A, FA);                                                                     \
    const Variant* b = ZEL_AT(B, FB);                                                                     \
    Variant* r = ZEL_AT(R, FR);                                                                           \
    Integer v;                                                                                            \
    if (a->VType == varInteger && ((Imm) || b->VType == varInteger) && ((FR) || IntegerSlot(r->VType)) && \
        !Overflow(a->VInteger, (Imm) ? ip->Immediate : b->VInteger, &v)) {                                \
      PutInteger(r, v);                                                                                   \
      ++ip;                                                                                               \
      ZEL_NEXT();                                                                                         \
    }                                                                                                     \
    goto arith_general;                                                                                   \
  }
    ZEL_EIGHT(ZEL_ARITH, Add, __builtin_add_overflow, false)
    ZEL_EIGHT(ZEL_ARITH, Sub, __builtin_sub_overflow, false)
    ZEL_EIGHT(ZEL_ARITH, Mul, __builtin_mul_overflow, false)
    // The second operand an Integer constant (its slot not read).
    ZEL_EIGHT(ZEL_ARITH, AddImmediate, __builtin_add_overflow, true)
    ZEL_EIGHT(ZEL_ARITH, SubImmediate, __builtin_sub_overflow, true)
#undef ZEL_ARITH
  IntDiv:
  Mod : {
    const Variant* a = ip->A.At(base);
    const Variant* b = ip->B.At(base);
    Variant* r = ip->R.At(base);
    if (a->VType == varInteger && b->VType == varInteger && IntegerSlot(r->VType) && b->VInteger != 0 &&
        b->VInteger != -1) {
      const Integer v = ip->Kind == rkIntDiv ? a->VInteger / b->VInteger : a->VInteger % b->VInteger;
      PutInteger(r, v);
      ++ip;
      ZEL_NEXT();
    }
    goto arith_general;
  }
  Divide:
  And:
  Or:
  Xor:
  arith_general : {
    // The general operations, in the order of the kinds (rkAdd to rkXor).
    static void (*const Operation[])(Variant&, const Variant&, const Variant&) = {
        &VarAdd, &VarSub, &VarMul, &VarIntDiv, &VarMod, &VarDiv, &VarAnd, &VarOr, &VarXor};
    Variant* a = ip->A.At(base);
    Variant* b = ip->B.At(base);
    Variant* r = ip->R.At(base);
    ZEL_TARGET(r);
    ZEL_PLAIN(*a);
    ZEL_PLAIN(*b);
    Generic(r, *a, *b, Operation[ip->Kind - rkAdd]);
    ++ip;
    ZEL_NEXT();
  }
  // A comparison whose result the next op tests (Fused) takes that jump too.
#define ZEL_COMPARE(N, FA, FB, FR, Label, Op, Vco, Imm)                         \
  Label##_##N : {                                                               \
    const Variant* a = ZEL_AT(A, FA);                                           \
    const Variant* b = (Imm) ? ip->B.Fixed : ZEL_AT(B, FB);                     \
    bool v;                                                                     \
    if (a->VType == varInteger && ((Imm) || b->VType == varInteger)) {          \
      v = a->VInteger Op((Imm) ? ip->Immediate : b->VInteger);                  \
    } else {                                                                    \
      ZEL_PLAIN(*a);                                                            \
      ZEL_PLAIN(*b);                                                            \
      v = VarCompare(*a, *b, Vco);                                              \
    }                                                                           \
    if (ip->Quiet) {                                                            \
      ip = v ? ip + 2 : ip[1].Jump;                                             \
      ZEL_NEXT();                                                               \
    }                                                                           \
    Variant* r = ZEL_AT(R, FR);                                                 \
    if (!(FR) && r->VType != varBoolean && r->VType != varEmpty) [[unlikely]] { \
      ZEL_TARGET(r);                                                            \
      Release(r);                                                               \
    }                                                                           \
    PutBoolean(r, v);                                                           \
    if (ip->Fused) {                                                            \
      ip = v ? ip + 2 : ip[1].Jump;                                             \
      ZEL_NEXT();                                                               \
    }                                                                           \
    ++ip;                                                                       \
    ZEL_NEXT();                                                                 \
  }
    ZEL_EIGHT(ZEL_COMPARE, Lt, <, vcoLt, false)
    ZEL_EIGHT(ZEL_COMPARE, Le, <=, vcoLe, false)
    ZEL_EIGHT(ZEL_COMPARE, Gt, >, vcoGt, false)
    ZEL_EIGHT(ZEL_COMPARE, Ge, >=, vcoGe, false)
    ZEL_EIGHT(ZEL_COMPARE, Eq, ==, vcoEq, false)
    ZEL_EIGHT(ZEL_COMPARE, Ne, !=, vcoNe, false)
    // The second operand an Integer constant (its slot read only if the
    // first is no Integer).
    ZEL_EIGHT(ZEL_COMPARE, LtImmediate, <, vcoLt, true)
    ZEL_EIGHT(ZEL_COMPARE, LeImmediate, <=, vcoLe, true)
    ZEL_EIGHT(ZEL_COMPARE, GtImmediate, >, vcoGt, true)
    ZEL_EIGHT(ZEL_COMPARE, GeImmediate, >=, vcoGe, true)
    ZEL_EIGHT(ZEL_COMPARE, EqImmediate, ==, vcoEq, true)
    ZEL_EIGHT(ZEL_COMPARE, NeImmediate, !=, vcoNe, true)
#undef ZEL_COMPARE
  Not:
  Neg : {
    const Variant* a = ip->A.At(base);
    Variant* r = ip->R.At(base);
    ZEL_PLAIN(*a);
    ZEL_TARGET(r);
    Unary(ip->Kind, *a, *r);
    ++ip;
    ZEL_NEXT();
  }
  // An Integer into a slot that holds no string, object or reference: its
  // bytes.
#define ZEL_ASSIGN(N, FA, FB, FR, Label)                             \
  Label##_##N : {                                                    \
    Variant* r = ZEL_AT(R, FR);                                      \
    const Variant* b = ZEL_AT(B, FB);                                \
    if (b->VType == varInteger && ((FR) || r->VType < varOleStr)) {  \
      static_cast<TVarData&>(*r) = static_cast<const TVarData&>(*b); \
      ++ip;                                                          \
      ZEL_NEXT();                                                    \
    }                                                                \
    goto assign_general;                                             \
  }
    ZEL_EIGHT(ZEL_ASSIGN, Assign)
#undef ZEL_ASSIGN
  assign_general : {
    Variant* r = ip->R.At(base);
    const Variant* b = ip->B.At(base);
    // An object the slot holds is let go by the general assignment.
    if (r->VType == varReference || r->VType == varScriptObject) [[unlikely]]
      goto general;
    ZEL_PLAIN(*b);
    if (r != b) CopyPlainValue(*r, *b);
    ++ip;
    ZEL_NEXT();
  }
  GoFalse:
  GoTrue : {
    const Variant* a = ip->A.At(base);
    if (a->VType != varBoolean) ZEL_PLAIN(*a);
    ip = PascalFalseValue(*a) == (ip->Kind == rkGoFalse) ? ip->Jump : ip + 1;
    ZEL_NEXT();
  }
  Go:
    // Backwards only while no stop was asked for (from another thread).
    if (ip->Jump <= ip && __atomic_load_n(&C.Terminated, __ATOMIC_RELAXED)) {
      ZEL_HAND_OVER();
      return false;
    }
    ip = ip->Jump;
    ZEL_NEXT();
  Push : {
    Variant* p = ip->A.At(base);
    // (A pushed value is bound as its bytes.)
    if (ip->A.Fixed) ZEL_PLAIN(*p);
    Code.Pushes.push_back(p);
    ++ip;
    ZEL_NEXT();
  }
  CreateRef : {
    // The member reference is bound to the object the variable holds, as
    // the general CREATE REF binds it; anything but an object is its own.
    const Variant& ov = *Dereference(ip->A.At(base));
    if (ov.VType != varScriptObject || ip->Holder->Knd != KindVAR) goto general;
    if (!MemberReferenceBound(*ip->Ref, ov, ip->RefFlags))
      BindMemberReference(C, ip->HolderId, ip->RefId, ov, ip->RefFlags);
    ++ip;
    ZEL_NEXT();
  }
  Method : {
    // The method the call site found last on an object of this class (the
    // general call finds it the first time).
    const TZelSymbolRec& ref = *ip->Ref;
    if (ref.Knd != KindREF || (ref.Misc & 1) || !scripter) goto general;
    const Variant& ov = *Dereference(ref.Addr ? ref.Addr : &Undefined);
    auto* o = ov.VType == varScriptObject ? static_cast<TZELScriptObject*>(ov.VPointer) : nullptr;
    if (!o || o->IsClassObject) goto general;
    TRegRoutine* callee;
    const Integer generation = LookupGeneration.load(std::memory_order_relaxed);
    if (ip->SeenRoutine && ip->SeenClass == o->ClassRec && ip->SeenGeneration == generation && !o->Instance &&
        scripter->ScriptObjects().IsAlive(o)) {
      callee = ip->SeenRoutine;  // what the site's memory gives for this class again
    } else {
      const Integer routine = scripter->RememberedMethod(ip->N, ref.Name, o);
      if (routine <= 0) goto general;
      callee = TTranslator(C, Code).Routine(routine);
      ip->SeenRoutine = o->Instance ? nullptr : callee;
      ip->SeenClass = o->ClassRec;
      ip->SeenGeneration = generation;
    }
    if (!callee->Usable || Integer(callee->Params.size()) != ip->ArgCount) goto general;
    ZEL_COMPUTE();
    const TRegOperand* const args = ip->Args;
    if (!callee->Simple || !args || Integer(Code.Calls.size()) > room ||
        __atomic_load_n(&C.Terminated, __ATOMIC_RELAXED)) [[unlikely]] {
      if (!WriteComputedArgument(*ip, computed)) goto general;
      Code.MethodSelf.SetRawPointer(varScriptObject, o);
      called = callee;
      self = &Code.MethodSelf;
      goto make_call;
    }
    ZEL_COMMON_CALL(callee, {
      TVarData object{};
      object.VType = varScriptObject;
      object.VPointer = o;
      static_cast<TVarData&>(frame[callee->Self.Index]) = object;
    })
  }
  Call : {
    TRegRoutine* const callee = ip->Callee;
    // Self as the general call gives it.
    const Variant* given = ip->OwnerSlot;
    if (ip->SameLevel) {
      // (Self has a slot in the frame.)
      Variant* own = FrameSlot(base, R->Self);
      if (own->VType == varReference) [[unlikely]] {
        own = DereferenceChain(own);
        if (own == &Undefined) own = &NoSelf;
      }
      if (IsObjectValue(*own)) goto general;  // a method: found in Self's class
      given = own;
    }
    ZEL_COMPUTE();
    const TRegOperand* const args = ip->Args;
    if (!callee->Simple || !args || Integer(Code.Calls.size()) > room ||
        __atomic_load_n(&C.Terminated, __ATOMIC_RELAXED)) [[unlikely]] {
      if (!WriteComputedArgument(*ip, computed)) goto general;
      called = callee;
      self = const_cast<Variant*>(given);
      goto make_call;
    }
    ZEL_COMMON_CALL(
        callee, if (given) {
          Variant* to = FrameSlot(frame, callee->Self);
          if (VarTypeIsManaged(given->VType)) [[unlikely]]
            *to = *given;
          else
            static_cast<TVarData&>(*to) = static_cast<const TVarData&>(*given);
        })
  }
  make_call : {
    TRegRoutine* const callee = called;
    if (!callee || !callee->Usable || __atomic_load_n(&C.Terminated, __ATOMIC_RELAXED)) {
      ZEL_HAND_OVER();
      return false;
    }
    const TRegOperand* const args = ip->Args;
    const Integer argCount = ip->ArgCount;
    // (Values are bound as their bytes: slots of their own must hold plain
    // numbers. Plain bindings check them as they go.)
    const bool plainBinding = callee->PlainBinding;
    if (args && !plainBinding)
      for (Integer k = 0; k < argCount; ++k)
        if (args[k].Fixed) ZEL_PLAIN(*args[k].Fixed);
    C.LastArgCount = ip->ArgCount;
    if (Integer(Code.Calls.size()) > room) {
      if (args) PushArguments(Code, *ip, base);
      HandOver(C, Code, Depth, ip, true);
      RaiseScriptFailure(errStackOverflow);
    }
    Integer taken = 0;
    Variant* frame = nullptr;
    if (callee->HasFrame) {
      try {
        frame = frames.Take(callee->FrameSize, taken);
      } catch (...) {
        // The frame stack full: the general path makes the call (with the
        // arguments pending) and meets it there.
        if (args) PushArguments(Code, *ip, base);
        HandOver(C, Code, Depth, ip, true);
        throw;
      }
    }
    // (Only a routine that keeps arguments reads where its own start.)
    const Integer keptBase = callee->Kept ? Integer(Code.Kept.size()) : 0;
    size_t first = Code.Pushes.size();
    if (!args) {
      first -= size_t(argCount);
      BindParameters(Code, *callee, &Code.Pushes[first], argCount, frame);
      Code.Pushes.resize(first);
    } else if (plainBinding) {
      const TRegParam* params = callee->Params.data();
      for (Integer k = 0; k < argCount; ++k) {
        const Variant* v = args[k].At(base);
        if (!IsPlainNumber(*v)) [[unlikely]] {
          // The frame given back: the general path makes the call.
          ClearSlots(frame, callee->FrameSize);
          frames.DropCleared(frame, callee->FrameSize, taken);
          goto general;
        }
        static_cast<TVarData&>(frame[params[k].Index]) = static_cast<const TVarData&>(*v);
      }
    } else {
      Variant* argv[MaxFoldedArgs];
      for (Integer k = 0; k < argCount; ++k) argv[k] = args[k].At(base);
      BindParameters(Code, *callee, argv, argCount, frame);
    }
    // Into the callee's fresh slot: a value without a count goes as bytes.
    if (self) {
      Variant* to = &frame[callee->Self.Index];
      if (VarTypeIsManaged(self->VType)) [[unlikely]]
        *to = *self;
      else
        static_cast<TVarData&>(*to) = static_cast<const TVarData&>(*self);
    }
    Code.Calls.push_back({callee, frame, ip, taken, Integer(first), keptBase});
    R = callee;
    base = frame;
    ip = R->Ops.data();
    ZEL_NEXT();
  }
  Ret : {
    // Result's slot holds a plain number or nothing: its bytes are the value.
    std::memcpy(returned, FrameSlot(base, R->Result), sizeof returned);
    // The frame emptied: Self's slot may hold anything, the others plain
    // numbers only; whole slots at a time, the small frames without a loop.
    if (Variant* self = FrameSlot(base, R->Self); VarTypeIsManaged(self->VType)) [[unlikely]]
      self->Clear();
    static void* const Clears[] = {&&cleared, &&clear1, &&clear2, &&clear3, &&clear4,
                                   &&clear5,  &&clear6, &&clear7, &&clear8, &&clear_more};
    goto* Clears[R->ClearForm];
  clear_more:
    for (Integer k = 8; k < R->FrameSize; ++k) std::memset(static_cast<void*>(&base[k]), 0, sizeof(TVarData));
#define ZEL_CLEAR(Label, K) \
  Label:                    \
  std::memset(static_cast<void*>(&base[K]), 0, sizeof(TVarData));
    ZEL_CLEAR(clear8, 7)
    ZEL_CLEAR(clear7, 6)
    ZEL_CLEAR(clear6, 5)
    ZEL_CLEAR(clear5, 4)
    ZEL_CLEAR(clear4, 3)
    ZEL_CLEAR(clear3, 2)
    ZEL_CLEAR(clear2, 1)
    ZEL_CLEAR(clear1, 0)
#undef ZEL_CLEAR
  cleared:
    TRegCall* const done = &Code.Calls.back();
    frames.DropCleared(base, R->FrameSize, done->Taken);
    if (R->Kept) Code.Kept.resize(size_t(done->KeptBase));
    ip = done->Ip;
    Code.Calls.pop_back();
    if (Code.Calls.size() == Depth) {
      std::memcpy(static_cast<void*>(&Result), returned, sizeof returned);  // (Result is empty)
      return true;
    }
    // (The caller's record is the one before: records lie one after another.)
    R = done[-1].R;
    base = done[-1].Base;
    if (TZelSymbolRec* rr = ip->ResultRec) {
      if (rr->Knd != KindVAR) rr->Knd = KindVAR;
      // (A slot of the frame holds a plain number.)
      Variant* target;
      if (ip->ResultInFrame) {
        target = FrameSlot(base, ip->R);
      } else {
        target = ip->R.At(base);
        if (VarTypeIsManaged(target->VType)) [[unlikely]]
          target->Clear();
      }
      std::memcpy(static_cast<void*>(target), returned, sizeof returned);
    }
    ++ip;
    ZEL_NEXT();
  }
  EvalWith : {
    // The name is bound to Self's object as the general lookup binds it: a
    // field Self's class declares under this symbol. Anything else is the
    // general lookup's.
    Variant* self = Dereference(&base[R->Self.Index]);
    auto* o = self->VType == varScriptObject ? static_cast<TZELScriptObject*>(self->VPointer) : nullptr;
    TZelSymbolRec& name = *ip->R.Member;
    if (!o || !scripter || !scripter->ScriptObjects().IsAlive(o) || o->IsClassObject || !o->ClassRec ||
        (name.Knd != KindVAR && name.Knd != KindREF)) {
      ZEL_HAND_OVER();
      return false;
    }
    const Integer generation = LookupGeneration.load(std::memory_order_relaxed);
    if (ip->SeenClass != o->ClassRec || ip->SeenGeneration != generation) {
      TZELMemberRec* m = scripter->FindMember(o->ClassRec, name.Name);
      if (!m || m->Id != ip->R.Id || (m->Flags & 8) != 0) {
        ZEL_HAND_OVER();
        return false;
      }
      ip->SeenClass = o->ClassRec;
      ip->SeenGeneration = generation;
    }
    const bool bound = name.Knd == KindREF && name.Misc == 0 && name.Addr &&
                       name.Addr->VType == varScriptObject && name.Addr->VPointer == o;
    if (!bound) C.BindObjectSymbol(ip->R.Id, *self, 0);
    if (ip->FillCount > 0) {
      // The field the ops of this straight run name, as they would find it
      // through the name now bound: read ones must hold plain numbers (the
      // ops between write only those).
      Variant* field;
      if (name.Knd == KindREF && name.Addr && name.Addr->VType == varScriptObject &&
          name.Addr->VPointer == o && !o->Data) {
        if (ip->SeenSerial != o->Serial() || !ip->SeenProperty) {
          TZELProperty* p = o->Find(name.Name);
          ip->SeenProperty = p && p->NameId == name.Name ? p : nullptr;
          ip->SeenSerial = o->Serial();
          field = p ? p->ValuePtr : nullptr;
        } else {
          field = ip->SeenProperty->ValuePtr;
        }
      } else {
        field = MemberOrSlot(C, reinterpret_cast<Variant*>(&name));
      }
      if (!field || (ip->FillsRead && !IsPlainNumber(*field))) {
        ZEL_HAND_OVER();
        return false;
      }
      // (Only this op fills them in: they hold the field it filled in last.)
      if (field != ip->Filled) {
        for (const TRegFill *f = R->Fills.data() + ip->FillFirst, *end = f + ip->FillCount; f != end; ++f)
          *f->Offset = reinterpret_cast<std::uintptr_t>(field);
        ip->Filled = field;
      }
    }
    ++ip;
    ZEL_NEXT();
  }
  Members : {
    // The fields go into the op that follows, which runs next.
    const TRegOp* run = ip + 1;
    const TRegOperand* const named[] = {&ip->A, &ip->B, &ip->R};
    const TRegOperand* const filled[] = {&run->A, &run->B, &run->R};
    TZelSymbolRec* last = nullptr;
    Variant* field = nullptr;
    for (int k = 0; k < 3; ++k) {
      const TRegOperand& x = *named[k];
      if (!x.Member) continue;
      // The same member named twice (N := N + k) is found once.
      if (x.Member != last) field = MemberOrSlot(C, reinterpret_cast<Variant*>(x.Member));
      last = x.Member;
      // Operands are plain numbers; a result may replace anything.
      if (!field || (k < 2 && !IsPlainNumber(*field))) {
        ZEL_HAND_OVER();
        return false;
      }
      filled[k]->Offset = reinterpret_cast<std::uintptr_t>(field);
    }
    ++ip;
    ZEL_NEXT();
  }
  Exit:
  general:
    ZEL_HAND_OVER();
    return false;
  } catch (...) {
    // An error in an operation, or the frame stack full: the general path
    // sees it at that instruction (unless the call state is built already).
    if (Code.Calls.size() > Depth) ZEL_HAND_OVER();
    throw;
  }
#undef ZEL_NEXT
#undef ZEL_COMMON_CALL
#undef ZEL_COMPUTE
#undef ZEL_EIGHT
#undef ZEL_EIGHT_LABELS
#undef ZEL_AT
#undef ZEL_HAND_OVER
#undef ZEL_PLAIN
#undef ZEL_TARGET
}

}  // namespace

namespace {

// The translations of C's code, up to date with the code, the symbols and the
// frame layout (brought up to date as the general call does it: the shared
// temporaries' analysis, then routine S's chain); nullptr when nothing may run
// in registers now.
TRegisterCode* PreparedCode(TZELCode& C, Integer S) {
  TZELSymbolTable& T = *C.Symbols();
  if (!C.RegisterCode) C.RegisterCode = std::make_shared<TRegisterCode>();
  auto& code = *static_cast<TRegisterCode*>(C.RegisterCode.get());
  if (code.Running) return nullptr;
  if (TZelScripter* s = AsZelScripter(C.Scripter()); s && s->FOnChangedVariable) return nullptr;
  if (!LeanFrames(C)) return nullptr;
  if (S > 0) (void)T.FrameRecords(S, true);
  if (code.CodeGeneration != C.CodeGeneration || code.Layout != T.LayoutGeneration() ||
      code.SymbolCount != T.Count()) {
    code.Routines.clear();
    code.Regions.clear();
    code.LastSub = 0;
    code.Last = nullptr;
    code.CodeGeneration = C.CodeGeneration;
    code.Layout = T.LayoutGeneration();
    code.SymbolCount = T.Count();
  }
  return &code;
}

// Whether the translations still hold after one was made (building the
// chains of the routines it reached may have moved the layout: then all is
// made again at the next call).
bool StillHolds(TZELCode& C, TRegisterCode& Code) {
  if (Code.Layout == C.Symbols()->LayoutGeneration()) return true;
  Code.CodeGeneration = -1;
  return false;
}

struct TRunning {
  TRegisterCode& Code;
  explicit TRunning(TRegisterCode& Code) : Code(Code) { Code.Running = true; }
  ~TRunning() { Code.Running = false; }
};

}  // namespace

bool RunLoopInRegisters(TZELCode& C, Integer BackN) {
  if (!RegistersAllowed(C) || C.RoutineStack.Top() != 0) return false;
  TRegisterCode* prepared = PreparedCode(C, 0);
  if (!prepared) return false;
  TRegisterCode& code = *prepared;
  TRegRoutine* r = TTranslator(C, code).Region(BackN);
  if (r->Usable && !r->GlobalsHold()) {
    // A variable of the loop has another slot now (or became a reference):
    // the loop is translated again.
    code.Regions.erase(BackN);
    r = TTranslator(C, code).Region(BackN);
  }
  if (!StillHolds(C, code) || !r->Usable) return false;
  const size_t depth = code.Calls.size();
  code.Calls.push_back({r, nullptr, nullptr, 0, Integer(code.Pushes.size()), Integer(code.Kept.size())});
  TRunning running{code};
  Variant result;
  Execute(C, code, depth, result);  // a loop ends where it hands the run back
  return true;
}

TRegisterRun RunInRegisters(TZELCode& C, Integer S, Integer ArgCount, Integer ResultId, Variant* SelfValue) {
  TZELSymbolTable& T = *C.Symbols();
  TRegisterCode* prepared = PreparedCode(C, S);
  if (!prepared) return rrNotNow;
  TRegisterCode& code = *prepared;
  TRegRoutine* r = code.LastSub == S ? code.Last : TTranslator(C, code).Routine(S);
  code.LastSub = S;
  code.Last = r;
  if (!StillHolds(C, code)) return rrNotNow;
  if (!r->Usable || Integer(r->Params.size()) != ArgCount) return rrNever;
  // Only plain numbers come in (argument k is item First + k).
  const Integer first = C.Stack.Count() - ArgCount;
  if (first < 0) return rrNotNow;
  Variant* few[MaxFoldedArgs];
  std::vector<Variant*> many;
  Variant** args = few;
  if (ArgCount > MaxFoldedArgs) {
    many.resize(size_t(ArgCount));
    args = many.data();
  }
  for (Integer k = 0; k < ArgCount; ++k) {
    args[k] = Dereference(reinterpret_cast<Variant*>(C.Stack.Items(first + k + 1)));
    if (!IsPlainNumber(*args[k])) return rrNotNow;
  }

  Integer taken = 0;
  Variant* frame = r->HasFrame ? T.Frames().Take(r->FrameSize, taken) : nullptr;
  const size_t keptBase = code.Kept.size();
  const size_t pushBase = code.Pushes.size();
  BindParameters(code, *r, args, ArgCount, frame);
  C.Stack.Truncate(first);
  if (SelfValue) CopyPlainValue(*r->Self.At(frame), *Dereference(SelfValue));
  const size_t depth = code.Calls.size();
  code.EntryN = C.N;
  code.EntryResultId = ResultId;
  code.Calls.push_back({r, frame, nullptr, taken, Integer(pushBase), Integer(keptBase)});
  TRunning running{code};
  Variant result;
  const Integer callN = C.N;
  if (!Execute(C, code, depth, result)) return rrMade;
  if (ResultId > 0) StoreCallResult(T, ResultId, result);
  C.N = callN + 1;
  C.ReturnFlag = false;
  return rrMade;
}
