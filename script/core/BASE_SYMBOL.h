// The symbol table: every name and value the compiled code refers to, and the
// engine's run-time storage. An instruction operand is a symbol id: 0 none (value
// Undefined), 1..Count own records, -k the host definition k (answered by the
// scripter). Ids 0..46 are predefined (see the constructor).
//
// Storage. Each symbol's value is a 16-byte Variant reached through its Addr.
// Own slots live in a value block made of chunks that never move (200 slots, then
// 2000 per growth), so addresses cached by instructions, references (tag 21) and
// saved frames stay valid however the block grows. Activations of routines take
// their locals from a separate frame stack (also chunked and stable): a call
// saves each local's Addr and points it at a fresh slot; the return restores
// them. The frame stack has a reserve; exceeding it raises a script failure.
#pragma once

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "script/core/BASE_SCRIPTER.h"
#include "script/core/BASE_TABLES.h"

class TZELCode;

struct TZelSymbolRec {
  Variant* Addr = nullptr;  // value slot, &Undefined or nullptr
  Integer Pos = 0;
  Integer BodyPos = 0;
  Integer Next = 0;
  Integer Level = 0;
  Integer Name = 0;
  Integer Type = 0;
  Integer Cnt = 0;
  Integer L = 0;
  Integer Knd = 0;
  Integer Md = 0;
  Integer CallConv = 0;
  Integer Misc = 0;
  Integer Owner = 0;
  Integer TypeNameId = 0;
  Byte HostBound = 0;
  Byte Rn = 0;
  Byte DeclaredGlobal = 0;
};

// The record as the compiled-module stream stores it: 63 packed little-endian
// bytes in field order, Addr written as 0 (an address means nothing in a file).
inline constexpr Integer SymbolRecStreamSize = 63;
void PackSymbolRec(const TZelSymbolRec& R, Byte* Out);
void UnpackSymbolRec(const Byte* In, TZelSymbolRec& R);

// Value slots in chunks that never move. Offsets are bytes from the start of the
// block as if it were one piece (what the dumps print).
class TZELValueBlock {
 public:
  static constexpr Integer InitialCapacity = 3200;  // bytes
  static constexpr Integer GrowBy = 32000;          // bytes per growth
  static constexpr Integer SlotSize = 16;
  static constexpr Integer RoomMargin = 256;
  TZELValueBlock();
  Integer Used() const { return FUsed; }
  Integer Capacity() const { return FCapacity; }
  void SetUsed(Integer U);  // clears the slots given back
  // Room for one more slot: grows when Used > Capacity - 256.
  void EnsureRoom();
  // Adds chunks until Capacity >= NewSize (nothing moves).
  void Regrow(Integer NewSize);
  Variant* TakeSlot();  // zeroed
  Variant* SlotAt(Integer Offset) const;
  Integer OffsetOf(const Variant* P) const;  // -1 when not in the block
  bool IsTaken(const Variant* P) const {
    Integer o = OffsetOf(P);
    return o >= 0 && o < FUsed;
  }

 private:
  std::vector<std::unique_ptr<Variant[]>> FChunks;
  std::vector<Integer> FChunkStart;  // byte offset of each chunk
  Integer FUsed = 0;
  Integer FCapacity = 0;
};

// Activation frames: the locals of running routines.
class TZELFrameStack {
 public:
  static constexpr Integer ChunkSlots = 4096;
  // Default reserve of slots for nested activations; SetReserve changes it.
  static constexpr Integer DefaultReserveSlots = 1 << 20;
  // Count consecutive zeroed slots; Taken is what the take used up (padding
  // at a chunk's end included), to be given back by DropCleared.
  Variant* Take(Integer Count, Integer& Taken) { return TakeSome(Count <= 0 ? 1 : Count, Taken); }
  // Take of a Count of one or more.
  Variant* TakeSome(Integer Count, Integer& Taken) {
    if (Count <= FRoom) {
      Variant* p = FNext;
      FNext += Count;
      FRoom -= Count;
      FUsed += Count;
      Taken = Count;
      return p;
    }
    return TakeInNewChunk(Count, Taken);
  }
  // Releases the newest take (Count slots at Slots, Taken used up), whose
  // slots the caller has cleared already.
  void DropCleared(Variant* Slots, Integer Count, Integer Taken) {
    FUsed -= Taken;
    if (Taken == Count) {
      FNext = Slots;
      FRoom += Taken;
    } else {
      PlaceCursor();
    }
  }
  Integer Used() const { return FUsed; }
  void Clear();
  bool Contains(const Variant* P) const;
  void SetReserve(Integer Slots) {
    FReserve = Slots;
    PlaceCursor();
  }
  Integer Reserve() const { return FReserve; }

 private:
  Variant* TakeInNewChunk(Integer Count, Integer& Taken);
  // Points FNext and FRoom at the free slots after FUsed.
  void PlaceCursor();
  std::vector<std::unique_ptr<Variant[]>> FChunks;
  Integer FUsed = 0;  // slots in use, including padding at chunk ends
  // The first free slot and how many follow it in its chunk within the
  // reserve (0 when no chunk is there yet).
  Variant* FNext = nullptr;
  Integer FRoom = 0;
  Integer FReserve = DefaultReserveSlots;
};

class TZELSymbolTable : public TObject {
  ZEL_DECLARE_CLASS(TZELSymbolTable, TObject)
  static constexpr Integer InitialRecords = 46;
  static constexpr Integer RecordSpare = 10;
  static constexpr Integer RecordGrowBy = 64;

  explicit TZELSymbolTable(TZELBaseScripter* AScripter);
  ~TZELSymbolTable() override;

  TZELBaseScripter* Scripter() const { return FScripter; }
  TZELNameList* Names() const { return FScripter->Names(); }
  TZELCode* Code = nullptr;  // set by the code object that shares this table

  // Predefined ids.
  static constexpr Integer TrueId = 43, FalseId = 44, UndefinedId = 45, NonameNamespaceId = 46;
  Integer Count() const { return FCount; }
  Integer CreateCount() const { return FCreateCount; }
  Integer CreateUsed() const { return FCreateUsed; }
  Integer MaxLocals = 0;

  TZelSymbolRec& Rec(Integer Id) { return FRecChunks[size_t(Id) >> RecChunkBits][size_t(Id) & RecChunkMask]; }
  const TZelSymbolRec& Rec(Integer Id) const {
    return FRecChunks[size_t(Id) >> RecChunkBits][size_t(Id) & RecChunkMask];
  }
  bool IsOwnId(Integer Id) const { return Id > 0 && Id <= FCount; }

  // ---- Fields. Negative ids answer from the host definition; setters ignore ids
  // that are not own.
  Integer NameId(Integer Id) const;
  String NameText(Integer Id) const;
  void SetName(Integer Id, const String& Text);
  void SetNameId(Integer Id, Integer NameId);
  Integer Kind(Integer Id) const { return Id > 0 && Id <= FCount ? Rec(Id).Knd : OtherKind(Id); }
  // The kind of a host definition (Id < 0); 0 for ids the table does not hold.
  Integer OtherKind(Integer Id) const;
  String KindNameOf(Integer Id) const;  // a blank for kind 0 or out of range
  void SetKind(Integer Id, Integer K) {
    if (IsOwnId(Id)) Rec(Id).Knd = K;
  }
  Integer Level(Integer Id) const {
    if (Id < 0) return -1;
    return Id <= FCount && Id > 0 ? Rec(Id).Level : 0;
  }
  void SetLevel(Integer Id, Integer L);
  Integer TypeOf(Integer Id) const {
    if (Id <= 0) return typeVARIANT;
    return Id <= FCount ? Rec(Id).Type : typeVARIANT;
  }
  String TypeNameText(Integer Id) const;
  void SetType(Integer Id, Integer T);
  Integer Cnt(Integer Id) const {
    if (Id < 0) return FScripter->DefinitionParamCount(-Id);
    return IsOwnId(Id) ? Rec(Id).Cnt : 0;
  }
  void SetCnt(Integer Id, Integer V);
  Integer Next(Integer Id) const { return IsOwnId(Id) ? Rec(Id).Next : 0; }
  void SetNext(Integer Id, Integer V) {
    if (!IsOwnId(Id)) return;
    Rec(Id).Next = V;
    ++FChainGeneration;
  }
  Integer Pos(Integer Id) const { return IsOwnId(Id) ? Rec(Id).Pos : 0; }
  void SetPos(Integer Id, Integer V) { if (IsOwnId(Id)) Rec(Id).Pos = V; }
  Integer BodyPos(Integer Id) const { return IsOwnId(Id) ? Rec(Id).BodyPos : 0; }
  void SetBodyPos(Integer Id, Integer V) { if (IsOwnId(Id)) Rec(Id).BodyPos = V; }
  Integer Md(Integer Id) const { return IsOwnId(Id) ? Rec(Id).Md : 0; }
  void SetMd(Integer Id, Integer V) { if (IsOwnId(Id)) Rec(Id).Md = V; }
  Integer CallConv(Integer Id) const { return IsOwnId(Id) ? Rec(Id).CallConv : 0; }
  void SetCallConv(Integer Id, Integer V) { if (IsOwnId(Id)) Rec(Id).CallConv = V; }
  Integer TypeNameId(Integer Id) const { return IsOwnId(Id) ? Rec(Id).TypeNameId : 0; }
  void SetTypeNameId(Integer Id, Integer V) { if (IsOwnId(Id)) Rec(Id).TypeNameId = V; }
  Integer Owner(Integer Id) const { return IsOwnId(Id) ? Rec(Id).Owner : 0; }
  void SetOwner(Integer Id, Integer V) { if (IsOwnId(Id)) Rec(Id).Owner = V; }
  Integer Misc(Integer Id) const { return IsOwnId(Id) ? Rec(Id).Misc : 0; }
  void SetMisc(Integer Id, Integer V) { if (IsOwnId(Id)) Rec(Id).Misc = V; }
  Integer MiscByte(Integer Id) const { return IsOwnId(Id) ? (Rec(Id).Misc & 0xFF) : 0; }
  void SetMiscBits(Integer Id, Integer B) { SetMisc(Id, B & 127); }
  bool IsLocal(Integer Id) const { return IsOwnId(Id) && Rec(Id).L > 0; }
  void MarkLocal(Integer Id) { if (IsOwnId(Id)) Rec(Id).L = 1; }
  Byte HostBound(Integer Id) const { return IsOwnId(Id) ? Rec(Id).HostBound : 0; }
  void SetHostBound(Integer Id, Byte V) { if (IsOwnId(Id)) Rec(Id).HostBound = V; }
  Byte Rn(Integer Id) const { return IsOwnId(Id) ? Rec(Id).Rn : 0; }
  void SetRn(Integer Id, Byte V) { if (IsOwnId(Id)) Rec(Id).Rn = V; }
  Byte DeclaredGlobal(Integer Id) const { return IsOwnId(Id) ? Rec(Id).DeclaredGlobal : 0; }
  void SetDeclaredGlobal(Integer Id, Byte V) { if (IsOwnId(Id)) Rec(Id).DeclaredGlobal = V; }

  // ---- Creating symbols (each returns the new id, Count after the call).
  Integer NewRecord();
  void SetCount(Integer N);
  void DropLast();
  void EnsureRecords(Integer N);
  Integer AddValue(const Variant& V, bool Own);
  Integer AddConstant(const Variant& V, bool AllowDuplicate);
  Integer FindConstant(const Variant& V) const;
  Integer ConstId(const Variant& V);
  Integer AddStringConstant(const String& S);
  Integer AddLabel();
  Integer AddRef(const Variant& V, Integer NameId, Integer Flags);
  void MakeObjectRef(Integer Id, const Variant& V, Integer Flags);

  // ---- Lookup: newest first; only VAR, TYPE, SUB, LABEL, HVAR, HCONST, HOBJECT
  // and HINTF records of that level are found.
  Integer LookupByName(const String& Name, Integer LevelId, bool IgnoreCase) const;

  // ---- Values.
  Variant* ValueSlot(Integer Id) const {
    if (Id > 0 && Id <= FCount) {
      Variant* a = Rec(Id).Addr;
      return a ? a : &Undefined;
    }
    return OtherValueSlot(Id);
  }
  Variant* OtherValueSlot(Integer Id) const;
  // The symbol's slot, giving it an own slot first when it has none (writers
  // never write into Undefined).
  Variant* OwnSlot(Integer Id) {
    if (Id > 0 && Id <= FCount) {
      Variant* a = Rec(Id).Addr;
      if (a && a != &Undefined) return a;
    }
    return NewOwnSlot(Id);
  }
  // OwnSlot of a symbol without a slot of its own yet (or a host id).
  Variant* NewOwnSlot(Integer Id);
  void GetSlotValue(Integer Id, Variant& V) const;
  void PutSlotValue(Integer Id, const Variant& V);
  void ClearValue(Integer Id);
  // For a REF: clears the member of its object (Empty or Null raises
  // "Incompatible types"); otherwise ClearValue.
  void ClearMemberValue(Integer Id);
  void GetValue(Integer Id, Variant& V) {
    if (Id > 0 && Id <= FCount) {
      const TZelSymbolRec& r = Rec(Id);
      if (r.Knd != KindREF && r.Knd < KindHVAR) {
        V = *Dereference(r.Addr ? r.Addr : &Undefined);
        return;
      }
    }
    GetOtherValue(Id, V);
  }
  // GetValue of members, host symbols and ids the table does not hold.
  void GetOtherValue(Integer Id, Variant& V);
  void PutValue(Integer Id, const Variant& V);
  Variant* HostValueAddress(Integer Id);
  TZELPointerInt HostUserData(Integer Id);
  String ValueText(Integer Id) const;
  void MakeReferenceTo(Integer Id, Variant& V);
  void ConvertToType(Integer TypeId, const Variant& Src, Variant& Dst) const;
  // The member named like symbol Id in the class of the object Id's value holds.
  TZELMemberRec* FindMemberOfRef(Integer Id) const;
  // The same for Id's object (a host id: the definition's value) into Obj; a
  // name that is the class's own or "New" finds the constructor "Create".
  TZELMemberRec* FindMemberOfObject(Integer Id, Variant& Obj, bool& InAncestor);
  // A host definition flagged virtual, or a member marked virtual in the class
  // record of Id's level.
  bool IsVirtualMember(Integer Id) const;
  // Whether P is engine storage (a taken slot of the value block or a live frame).
  bool IsStorage(const Variant* P) const { return FBlock.IsTaken(P) || FFrames.Contains(P); }
  const TZELValueBlock& ValueBlock() const { return FBlock; }
  TZELValueBlock& ValueBlock() { return FBlock; }
  const TZELFrameStack& Frames() const { return FFrames; }
  TZELFrameStack& Frames() { return FFrames; }
  Integer Used() const { return FBlock.Used(); }
  Integer Capacity() const { return FBlock.Capacity(); }

  // ---- Routines: S+1 result, S+2 Self, S+3.. parameters.
  static Integer ResultId(Integer S) { return S + 1; }
  static Integer SelfId(Integer S) { return S + 2; }
  static Integer ParamId(Integer S, Integer I) { return S + 2 + I; }
  Integer LibraryNameId(Integer S) const { return S + Cnt(S) + 3; }
  Integer ProcNameId(Integer S) const { return S + Cnt(S) + 4; }
  bool IsParamOfOwner(Integer Id) const;
  // End of routine S: marks unassigned by-value parameters read-only (checking
  // that read-only ones are never written) and links the local chain.
  void FinishRoutine(Integer S, bool IsFunction);
  // A fresh activation of S's locals; ReleaseFrame gives the previous back.
  // Both run at every call of a script routine, so they are inline. A lean
  // frame leaves out the temporaries marked shared (SetSharedTemporaries):
  // they keep their one static slot.
  void AllocateFrame(Integer S, bool Lean = false) {
    if (!IsOwnId(S) || Rec(S).Next == 0) return;
    const TChain& chain = LocalChainRecs(S);
    const std::vector<TZelSymbolRec*>& frameRecs = Lean ? chain.LeanRecs : chain.Recs;
    const Integer count = Integer(frameRecs.size());
    Integer taken;
    Variant* const slots = FFrames.Take(count, taken);
    // The saved addresses of the frames in use end where the innermost frame's
    // do; the vector keeps its high-water size, so a call grows it only when it
    // goes deeper than any before. Each entry names its record, so the release
    // puts back exactly what this call changed.
    const size_t saved = FSavedTop;
    if (FSavedAddrs.size() < saved + size_t(count)) GrowSavedAddrs(saved + size_t(count));
    TSavedAddr* keep = FSavedAddrs.data() + saved;
    TZelSymbolRec* const* recs = frameRecs.data();
    for (Integer k = 0; k < count; ++k) {
      TZelSymbolRec* const r = recs[k];
      keep[k].Rec = r;
      keep[k].Addr = r->Addr;
      r->Addr = slots + k;
    }
    FSavedTop = saved + size_t(count);
    FFrameRecs.push_back({S, count, saved, slots, chain.MaxId, taken});
  }
  void ReleaseFrame(Integer S) {
    if (!IsOwnId(S) || Rec(S).Next == 0) return;
    if (FFrameRecs.empty() || FFrameRecs.back().Sub != S) RaiseScriptFailure(errStackUnderflow);
    const TFrame f = FFrameRecs.back();
    FFrameRecs.pop_back();
    FSavedTop = f.SavedStart;
    const TSavedAddr* keep = FSavedAddrs.data() + f.SavedStart;
    // All the locals' records are still the table's unless the table was cut
    // while the frame lived; a record dropped then is not written again.
    if (f.MaxId <= FCount) {
      for (const TSavedAddr *e = keep, *end = keep + f.Count; e != end; ++e) e->Rec->Addr = e->Addr;
    } else {
      RestoreCutFrame(keep, f.Count);
    }
    for (Variant *v = f.Slots, *last = f.Slots + f.Count; v != last; ++v)
      if (v->VType != varEmpty) v->Clear();
    FFrames.DropCleared(f.Slots, f.Count, f.Taken);
  }
  // The records a frame of S gives slots to, in slot order (lean: without
  // the shared temporaries), and the ids of S's whole local chain. Both stay
  // as they are while LayoutGeneration does.
  const std::vector<TZelSymbolRec*>& FrameRecords(Integer S, bool Lean) const {
    const TChain& chain = LocalChainRecs(S);
    return Lean ? chain.LeanRecs : chain.Recs;
  }
  const std::vector<Integer>& LocalIds(Integer S) const { return LocalChainRecs(S).Ids; }
  Integer LayoutGeneration() const { return FLayoutGeneration; }
  // Appends the slots of every frame in use: the locals of the activations
  // an inner call has set aside, which no record points at while it runs.
  void AppendFrameSlots(std::vector<const Variant*>& Out) const {
    for (const TFrame& f : FFrameRecs)
      for (Integer k = 0; k < f.Count; ++k) Out.push_back(f.Slots + k);
  }
  // Whether P is one of the slots of the innermost frame, that of routine S
  // (its value is cleared when the frame is released).
  bool InTopFrame(Integer S, const Variant* P) const {
    if (FFrameRecs.empty() || FFrameRecs.back().Sub != S) return false;
    const TFrame& f = FFrameRecs.back();
    return P >= f.Slots && P < f.Slots + f.Count;
  }
  // The compiler temporaries (Shared[id] != 0) that lean frames leave out, as
  // the code analysis found them for code object Code of Card instructions and
  // the table as it is now. SharedTemporariesFor tells whether they still hold
  // for that code; a change of the table is seen when the local chains are
  // built again, which then leave everything in the frame and ask for a new
  // analysis.
  void SetSharedTemporaries(std::vector<Byte> Shared, const void* Code, Integer Card);
  bool SharedTemporariesFor(const void* Code, Integer Card) const { return FSharedCode == Code && FSharedCard == Card; }
  bool IsSharedTemporary(Integer Id) const { return Id > 0 && size_t(Id) < FShared.size() && FShared[size_t(Id)]; }
  // Every routine's locals get their initial slots (when a run is prepared).
  void AllocateInitialFrames();
  Integer RoutineCount() const;
  Integer LocalCount(Integer S) const;
  // Gives every routine from FromId on that has none a delegate object (a
  // method value named like the routine, made by the scripter), so that a
  // routine read as a value is a value of its own. The routine's slot keeps
  // its entry index: calls, their cached entries and the quickened forms read
  // that. The delegates live until the routines are dropped.
  void DelegateRoutines(Integer FromId);
  // The delegate of routine Id; Empty when it has none.
  const Variant& RoutineDelegate(Integer Id) const;

  // ---- Lifecycle.
  void SaveState();
  void RestoreState();
  void ResetRun();
  void ResetToPredefined();
  void TruncateTo(Integer N);
  // The text dump (the header, one row per id, the name list).
  void DumpToStrings(TStrings* Lines) const;
  void Dump(const String& FileName) const;

 private:
  struct TFrame {
    Integer Sub;
    Integer Count;          // locals
    size_t SavedStart;      // index into FSavedAddrs
    Variant* Slots;         // the Count slots the locals point at
    Integer MaxId;          // the highest id among the locals
    Integer Taken;          // frame-stack slots the take used up
  };
  // A local's record and the value address it had before the frame.
  struct TSavedAddr {
    TZelSymbolRec* Rec;
    Variant* Addr;
  };
  void GrowSavedAddrs(size_t Need);
  void RestoreCutFrame(const TSavedAddr* Keep, Integer Count);
  // The id of a record of this table (records never move); 0 when it is none.
  Integer IdOfRec(const TZelSymbolRec* R) const;
  void TruncateRecords(Integer N, bool ClearOwn);
  // The ids of S's local chain, kept per routine while the table keeps its
  // size and no chain link has been set since (a call walks them twice).
  const std::vector<Integer>& LocalChain(Integer S) const;
  struct TChain {
    bool Built = false;
    std::vector<Integer> Ids;
    std::vector<TZelSymbolRec*> Recs;  // the records of Ids
    std::vector<TZelSymbolRec*> LeanRecs;  // those of a lean frame
    Integer MaxId = 0;
  };
  const TChain& LocalChainRecs(Integer S) const {
    if (FChainsCount == FCount && FChainsGeneration == FChainGeneration && size_t(S) < FChains.size() &&
        FChains[size_t(S)].Built)
      return FChains[size_t(S)];
    return BuildLocalChain(S);
  }
  const TChain& BuildLocalChain(Integer S) const;
  mutable std::vector<TChain> FChains;
  mutable Integer FChainsCount = -1;
  mutable Integer FLayoutGeneration = 0;  // moved whenever the chains are dropped
  mutable Integer FChainsGeneration = -1;
  Integer FChainGeneration = 0;
  std::vector<Byte> FShared;
  const void* FSharedCode = nullptr;
  mutable Integer FSharedCard = -1;  // -1: the marks are stale
  Integer FSharedCount = -1, FSharedGeneration = -1;
  String DumpRow(Integer Id) const;

  TZELBaseScripter* FScripter;
  // Records in chunks that never move (a record's address stays valid while the
  // table grows); FRecCapacity records exist, all zeroed when made.
  static constexpr size_t RecChunkBits = 10, RecChunkMask = (size_t(1) << RecChunkBits) - 1;
  void GrowRecords(Integer Capacity);
  std::vector<std::unique_ptr<TZelSymbolRec[]>> FRecChunks;
  Integer FRecCapacity = 0;
  Integer FCount = -1;
  TZELValueBlock FBlock;
  TZELFrameStack FFrames;
  std::vector<TFrame> FFrameRecs;
  std::vector<TSavedAddr> FSavedAddrs;
  size_t FSavedTop = 0;  // entries of FSavedAddrs the frames in use hold
  TZELStack FSaveStack;
  Integer FCreateCount = 0;
  Integer FCreateUsed = 0;
  std::unordered_map<Integer, Variant> FDelegates;
  void DropDelegates(Integer AboveId);
};
