/*
 * Keeps the symbols of a script as numbered records and finds the storage behind each number.
 * Positive ids are records of this table, negative ids go to the scripter as host definitions with
 * the sign turned, and 0 means no symbol. A record points to its value slot, or to the shared
 * Undefined until a first write gives it a slot of its own. Records and slots live in chunks that
 * stay put while the table grows, so pointers to them can be kept. FinishRoutine links a routine's
 * locals after its body is known, and SaveState and RestoreState bracket temporary growth.
 */
#include "script/core/BASE_SYMBOL.h"

#include <cmath>
#include <cstring>

#include "script/core/BASE_CODE.h"

ZEL_IMPLEMENT_CLASS(TZELSymbolTable, u"BASE_SYMBOL")

// ---------------------------------------------------------------------------

namespace {
// Bytes go out lowest first whatever the machine's own order, so 0x01020304 is written as 04 03 02
// 01. P moves on by four, which lets calls follow one another.
void PutInt(Byte*& P, Integer V) {
  std::uint32_t u = std::uint32_t(V);
  for (int i = 0; i < 4; ++i) *P++ = Byte(u >> (8 * i));
}
Integer GetInt(const Byte*& P) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(*P++) << (8 * i);
  return Integer(u);
}
}  // namespace

// Writes 63 bytes: four zero bytes in place of the address, fourteen integers and three single
// bytes. A memory address would mean nothing once read back elsewhere. The order of the fields
// must stay the same as in UnpackSymbolRec.
void PackSymbolRec(const TZelSymbolRec& R, Byte* Out) {
  Byte* p = Out;
  PutInt(p, 0);
  for (Integer v : {R.Pos, R.BodyPos, R.Next, R.Level, R.Name, R.Type, R.Cnt, R.L, R.Knd, R.Md, R.CallConv, R.Misc,
                    R.Owner, R.TypeNameId})
    PutInt(p, v);
  *p++ = R.HostBound;
  *p++ = R.Rn;
  *p++ = R.DeclaredGlobal;
}

void UnpackSymbolRec(const Byte* In, TZelSymbolRec& R) {
  const Byte* p = In;
  GetInt(p);
  // No address was stored, so the record reads as Undefined until it is given a slot.
  R.Addr = nullptr;
  for (Integer* f : {&R.Pos, &R.BodyPos, &R.Next, &R.Level, &R.Name, &R.Type, &R.Cnt, &R.L, &R.Knd, &R.Md,
                     &R.CallConv, &R.Misc, &R.Owner, &R.TypeNameId})
    *f = GetInt(p);
  R.HostBound = *p++;
  R.Rn = *p++;
  R.DeclaredGlobal = *p++;
}

// ---------------------------------------------------------------------------

TZELValueBlock::TZELValueBlock() { Regrow(InitialCapacity); }

// Sizes here are in bytes, not slots. Growth adds whole chunks and leaves the old ones where they
// are, so a Variant pointer taken earlier stays valid.
void TZELValueBlock::Regrow(Integer NewSize) {
  while (FCapacity < NewSize) {
    Integer bytes = FChunks.empty() ? InitialCapacity : GrowBy;
    FChunks.push_back(std::make_unique<Variant[]>(size_t(bytes / SlotSize)));
    FChunkStart.push_back(FCapacity);
    FCapacity += bytes;
  }
}

void TZELValueBlock::EnsureRoom() {
  // Grows while RoomMargin bytes are still free, and in any case before the next slot would pass
  // the end.
  if (FUsed > FCapacity - RoomMargin || FUsed + SlotSize > FCapacity) Regrow(FCapacity + GrowBy);
}

Variant* TZELValueBlock::SlotAt(Integer Offset) const {
  if (Offset < 0 || Offset >= FCapacity) return nullptr;
  // The first chunk has a size of its own, so it is told apart before dividing: offset
  // InitialCapacity gives chunk 1, slot 0, and InitialCapacity + GrowBy gives chunk 2, slot 0.
  size_t c = Offset < InitialCapacity ? 0 : 1 + size_t((Offset - InitialCapacity) / GrowBy);
  return &FChunks[c][size_t((Offset - FChunkStart[c]) / SlotSize)];
}

// The inverse of SlotAt, by a search through the chunks. A pointer from outside the block, such as
// the shared Undefined, gives -1.
Integer TZELValueBlock::OffsetOf(const Variant* P) const {
  if (!P) return -1;
  for (size_t c = 0; c < FChunks.size(); ++c) {
    Integer bytes = c == 0 ? InitialCapacity : GrowBy;
    const Variant* base = FChunks[c].get();
    if (P >= base && P < base + bytes / SlotSize) return FChunkStart[c] + Integer(P - base) * SlotSize;
  }
  return -1;
}

Variant* TZELValueBlock::TakeSlot() {
  EnsureRoom();
  Variant* v = SlotAt(FUsed);
  // The slot is handed out empty, whatever an earlier user left in it.
  v->Clear();
  FUsed += SlotSize;
  return v;
}

void TZELValueBlock::SetUsed(Integer U) {
  if (U < 0) U = 0;
  // Slots given back are cleared at once, so strings and objects in them are let go now and not
  // when the slot is next taken. U has to be a multiple of SlotSize for the steps to land on
  // slots.
  for (Integer o = U; o < FUsed; o += SlotSize) SlotAt(o)->Clear();
  FUsed = U;
}

// Take when the current chunk has no room (or does not exist yet).
Variant* TZELFrameStack::TakeInNewChunk(Integer Count, Integer& Taken) {
  // A frame has to fit in one chunk, and the stack stops at FReserve slots; beyond either limit
  // the script gets a stack overflow.
  if (Count > ChunkSlots || FUsed + Count > FReserve) RaiseScriptFailure(errStackOverflow);
  Integer start = FUsed;
  Integer room = ChunkSlots - start % ChunkSlots;
  if (Count > room) start += room;  // a frame never straddles two chunks
  size_t chunk = size_t(start / ChunkSlots);
  while (FChunks.size() <= chunk) FChunks.push_back(std::make_unique<Variant[]>(size_t(ChunkSlots)));
  Variant* p = &FChunks[chunk][size_t(start % ChunkSlots)];
  // Taken includes the padding, so that subtracting it leads back to the old top. With chunks of
  // 100 slots, 90 used and a frame of 20, room is 10, the frame starts at slot 100, Taken is 30
  // and FUsed becomes 120.
  Taken = start + Count - FUsed;
  FUsed = start + Count;
  PlaceCursor();
  return p;
}

// Must run after each change of FUsed made here, because FNext and FRoom are derived from it. When
// the top stands at the start of a chunk that does not exist yet, or at the reserve, the room is
// 0.
void TZELFrameStack::PlaceCursor() {
  const Integer off = FUsed % ChunkSlots;
  const size_t chunk = size_t(FUsed / ChunkSlots);
  if (chunk < FChunks.size() && FUsed < FReserve) {
    FNext = &FChunks[chunk][size_t(off)];
    FRoom = std::min(ChunkSlots - off, FReserve - FUsed);
  } else {
    FNext = nullptr;
    FRoom = 0;
  }
}

void TZELFrameStack::Clear() {
  // Padding at chunk ends is never written, so every slot below FUsed can be
  // cleared as it stands.
  for (Integer k = 0; k < FUsed; ++k) {
    Variant& v = FChunks[size_t(k / ChunkSlots)][size_t(k % ChunkSlots)];
    if (v.VType != varEmpty) v.Clear();
  }
  // The chunks themselves are kept for the next run.
  FUsed = 0;
  PlaceCursor();
}

bool TZELFrameStack::Contains(const Variant* P) const {
  for (size_t c = 0; c < FChunks.size(); ++c) {
    const Variant* base = FChunks[c].get();
    // Being inside a chunk is not enough: a slot at or above FUsed belongs to no live frame and
    // answers false.
    if (P >= base && P < base + ChunkSlots) return Integer(c) * ChunkSlots + Integer(P - base) < FUsed;
  }
  return false;
}

// ---------------------------------------------------------------------------

TZELSymbolTable::TZELSymbolTable(TZELBaseScripter* AScripter) : FScripter(AScripter) {
  // The order of the additions below fixes the predefined ids, and UndefinedId and
  // NonameNamespaceId depend on it. Inserting an entry would shift the ones after it.
  GrowRecords(InitialRecords);
  for (Integer i = 0; i < EngineTypeCount; ++i) {
    Integer id = AddValue(Variant(), true);
    Rec(id).Name = Names()->Add(TypeTable ? TypeTable->Strings(i) : String());
    Rec(id).Knd = KindTYPE;
    Rec(id).Type = typeVARIANT;
  }
  const Char* special[] = {u"_maAny_", u"_maMyBase_", u"_maMyClass_"};
  for (Integer i = 0; i < 3; ++i) {
    // Duplicates are allowed so that each of these values, 0 to 2, gets a record of its own.
    // AddConstant names it after its value text, and the special name then replaces that.
    Integer id = AddConstant(Variant(static_cast<signed char>(i)), true);
    Rec(id).Name = Names()->Add(special[i]);
    Rec(id).Type = typeVARIANT;
  }
  Integer t = AddValue(Variant(true), true);
  SetName(t, u"true");
  Integer f = AddValue(Variant(false), true);
  SetName(f, u"false");
  AddValue(Variant(), true);  // UndefinedId
  Integer ns = AddValue(Variant(), true);
  SetName(ns, u"NonameNamespace");
  SetKind(ns, KindTYPE);
  // These two marks separate the predefined part from what scripts add; ResetToPredefined takes
  // the value block back to the second.
  FCreateCount = FCount;
  FCreateUsed = Used();
  MaxLocals = 0;
}

TZELSymbolTable::~TZELSymbolTable() {
  FFrameRecs.clear();
  // Dropping records also frees their delegates through the scripter, so the scripter must still
  // be alive here.
  TruncateRecords(0, true);
}

// ---- fields ---------------------------------------------------------------

Integer TZELSymbolTable::NameId(Integer Id) const {
  if (Id < 0) return FScripter->DefinitionNameId(-Id);
  return Id > 0 && Id <= FCount ? Rec(Id).Name : 0;
}

String TZELSymbolTable::NameText(Integer Id) const {
  if (Id < 0) return FScripter->DefinitionName(-Id);
  Integer n = NameId(Id);
  // Name index 0 stands for no name and gives an empty text, as does an index past the end of the
  // list.
  if (n > 0 && n < Names()->Count()) return Names()->Strings(n);
  return String();
}

void TZELSymbolTable::SetName(Integer Id, const String& Text) {
  if (IsOwnId(Id)) Rec(Id).Name = Names()->Add(Text);
}
void TZELSymbolTable::SetNameId(Integer Id, Integer NameId) {
  if (IsOwnId(Id)) Rec(Id).Name = NameId;
}

Integer TZELSymbolTable::OtherKind(Integer Id) const {
  if (Id < 0) return FScripter->DefinitionKind(-Id);
  return Id <= FCount ? Rec(Id).Knd : 0;
}

String TZELSymbolTable::KindNameOf(Integer Id) const {
  Integer k = Kind(Id);
  return k > 0 && k < SymbolKindCount ? KindName(k) : String(u" ");
}


void TZELSymbolTable::SetLevel(Integer Id, Integer L) {
  if (IsOwnId(Id)) Rec(Id).Level = L;
}


String TZELSymbolTable::TypeNameText(Integer Id) const {
  Integer t = TypeOf(Id);
  if (t < 0) return u"-" + FScripter->DefinitionName(-t);
  if (t > 0 && t <= FCount) return NameText(t);
  if (t == 0 && FCount >= 0 && Rec(0).Name > 0 && Rec(0).Name < Names()->Count()) return Names()->Strings(Rec(0).Name);
  return u" ";
}

void TZELSymbolTable::SetType(Integer Id, Integer T) {
  if (IsOwnId(Id)) Rec(Id).Type = T;
}

void TZELSymbolTable::SetCnt(Integer Id, Integer V) {
  if (IsOwnId(Id)) Rec(Id).Cnt = V;
}

// ---- creating -------------------------------------------------------------

void TZELSymbolTable::GrowRecords(Integer Capacity) {
  while (FRecCapacity < Capacity) {
    // Adding a chunk leaves existing records in place. The cached chains keep raw record pointers
    // and would dangle if records moved.
    FRecChunks.push_back(std::make_unique<TZelSymbolRec[]>(RecChunkMask + 1));
    FRecCapacity += Integer(RecChunkMask + 1);
  }
}

void TZELSymbolTable::EnsureRecords(Integer N) {
  // Record 0 exists as well, so ids up to N need N + 1 records.
  GrowRecords(N + 1);
}

Integer TZELSymbolTable::NewRecord() {
  Integer id = FCount + 1;
  if (FRecCapacity - id < RecordSpare) GrowRecords(id + RecordGrowBy);
  // DropLast leaves the contents of a record behind, so a reused id has to be reset before it is
  // filled.
  Rec(id) = TZelSymbolRec();
  FCount = id;
  return id;
}

void TZELSymbolTable::SetCount(Integer N) {
  // Records brought in by raising the count are not filled here; that is up to the caller.
  EnsureRecords(N + RecordSpare);
  FCount = N;
}

void TZELSymbolTable::DropLast() {
  if (FCount > 0) --FCount;
}

Integer TZELSymbolTable::AddValue(const Variant& V, bool Own) {
  Integer id = NewRecord();
  TZelSymbolRec& r = Rec(id);
  r.Type = TypeIdOfValue(V);
  r.Knd = KindVAR;
  r.Md = -1;
  r.Pos = -1;
  if (Own) {
    r.Addr = FBlock.TakeSlot();
    *r.Addr = V;
  } else {
    // Without storage of its own the record shares Undefined. NewOwnSlot swaps that for a real
    // slot before the first write, which would otherwise show through in each symbol that shares
    // it.
    r.Addr = &Undefined;
  }
  return id;
}

Integer TZELSymbolTable::AddConstant(const Variant& V, bool AllowDuplicate) {
  if (!AllowDuplicate) {
    Integer found = FindConstant(V);
    if (found > 0) return found;
  }
  Variant v = V;
  // A byte is stored as an Integer, and the name and type below follow the widened value.
  if (v.VType == varByte) v = Variant(Integer(V.VByte));
  Integer id = AddValue(v, true);
  TZelSymbolRec& r = Rec(id);
  r.Knd = KindCONST;
  r.Name = Names()->Add(FScripter->ValueToText(v));
  // A whole number kept as a double is typed as an integer while its value stays a double: 5.0
  // gets typeINT64, 2.5 keeps the type AddValue chose. The finite test is needed because an
  // infinity equals its own truncation.
  if (v.VType == varDouble && std::isfinite(v.VDouble) && v.VDouble == std::trunc(v.VDouble)) r.Type = typeINT64;
  return id;
}

// The tags must match first, so Integer 1 and Double 1.0 remain two constants. A pair that cannot
// be compared counts as different and does not end the search.
static bool SameConstant(const Variant* Slot, const Variant& V) {
  if (!Slot || Slot->VType != V.VType) return false;
  try {
    return VarCompare(*Slot, V, vcoEq);
  } catch (const Exception&) {
    return false;
  }
}

Integer TZELSymbolTable::FindConstant(const Variant& V) const {
  for (Integer id = 1; id <= FCount; ++id)
    if (Rec(id).Knd == KindCONST && SameConstant(Rec(id).Addr, V)) return id;
  return 0;
}

Integer TZELSymbolTable::ConstId(const Variant& V) {
  // The search starts behind the engine types and passes over constants without a positive type.
  for (Integer id = EngineTypeCount + 1; id <= FCount; ++id) {
    const TZelSymbolRec& r = Rec(id);
    if (r.Knd == KindCONST && r.Type > 0 && SameConstant(r.Addr, V)) return id;
  }
  Integer id = AddConstant(V, false);
  Rec(id).Name = Names()->Add(ValueText(id));
  return id;
}

Integer TZELSymbolTable::AddStringConstant(const String& S) {
  // The text ends at its first zero character, so "ab", zero, "cd" shares the constant of "ab".
  // The cut comes before the search, otherwise equal constants would not be found.
  String s = S.substr(0, S.find(Char(0)));
  Variant v(s);
  for (Integer id = EngineTypeCount + 1; id <= FCount; ++id) {
    const TZelSymbolRec& r = Rec(id);
    if (r.Knd == KindCONST && r.Type > 0 && r.Addr && r.Addr->VType == varString && r.Addr->VString->Value == s)
      return id;
  }
  Integer id = AddValue(v, true);
  Rec(id).Knd = KindCONST;
  Rec(id).Type = typeSTRING;
  return id;
}

Integer TZELSymbolTable::AddLabel() {
  Integer id = AddValue(Variant(), true);
  Rec(id).Knd = KindLABEL;
  return id;
}

Integer TZELSymbolTable::AddRef(const Variant& V, Integer NameId, Integer Flags) {
  Integer id = AddValue(V, true);
  // A reference keeps the object in its value and the member in its name; GetOtherValue and
  // PutValue bring the two together at each access.
  Rec(id).Name = NameId;
  Rec(id).Knd = KindREF;
  // FinishRoutine links only references whose Misc is 0, so a nonzero flag here keeps this one out
  // of the routine's chain.
  Rec(id).Misc = Flags & 127;
  return id;
}

void TZELSymbolTable::MakeObjectRef(Integer Id, const Variant& V, Integer Flags) {
  if (!IsOwnId(Id)) return;
  Variant* slot = OwnSlot(Id);
  // V has to lead to a script object, since only its pointer is taken and the tag is set here.
  // Following references first makes the slot name the object itself and not the variable it came
  // from.
  slot->SetRawPointer(varScriptObject, Dereference(&V)->VPointer);
  Rec(Id).Knd = KindREF;
  Rec(Id).Misc = Flags & 0xFF;
}

// ---- lookup ---------------------------------------------------------------

Integer TZELSymbolTable::LookupByName(const String& Name, Integer LevelId, bool IgnoreCase) const {
  Integer exact = IgnoreCase ? -1 : Names()->Lookup(Name);
  // A name that is not in the list cannot belong to a record, so the scan is spared. Without
  // regard to case several name ids may fit, and the texts are compared instead.
  if (!IgnoreCase && exact <= 0) return 0;
  // Going from the newest record down lets a later declaration on the same level hide an earlier
  // one.
  for (Integer id = FCount; id >= 1; --id) {
    const TZelSymbolRec& r = Rec(id);
    if (r.Name <= 0 || r.Level != LevelId) continue;
    switch (r.Knd) {
      case KindVAR: case KindTYPE: case KindSUB: case KindLABEL: case KindHVAR: case KindHCONST: case KindHOBJECT:
      case KindHINTF: break;
      // Constants and references are passed over, because their names are not declarations: the
      // string constant "total" is named total and would otherwise be taken for a variable.
      default: continue;
    }
    if (IgnoreCase ? SameText(NameText(id), Name) : r.Name == exact) return id;
  }
  return 0;
}

// ---- values ---------------------------------------------------------------

Variant* TZELSymbolTable::OtherValueSlot(Integer Id) const {
  // An id without storage answers with the shared Undefined and not with a null pointer, so
  // writers must compare against its address first.
  if (Id == 0) return &Undefined;
  if (Id < 0) return FScripter->DefinitionValueSlot(-Id);
  if (Id > FCount) return &Undefined;
  Variant* a = Rec(Id).Addr;
  return a ? a : &Undefined;
}

Variant* TZELSymbolTable::NewOwnSlot(Integer Id) {
  if (Id < 0) return FScripter->DefinitionValueSlot(-Id);
  if (!IsOwnId(Id)) RaiseScriptFailure(errInternalError);
  TZelSymbolRec& r = Rec(Id);
  if (!r.Addr || r.Addr == &Undefined) r.Addr = FBlock.TakeSlot();
  return r.Addr;
}

void TZELSymbolTable::GetSlotValue(Integer Id, Variant& V) const {
  // V is left as it was for id 0; a caller that needs a defined result has to empty it beforehand.
  if (Id == 0) return;
  if (Id < 0) return FScripter->GetDefinitionValue(-Id, V);
  V = *Dereference(ValueSlot(Id));
}

void TZELSymbolTable::PutSlotValue(Integer Id, const Variant& V) {
  if (Id == 0) return;
  if (Id < 0) return FScripter->PutDefinitionValue(-Id, V);
  // Following the reference makes an assignment to a var parameter reach the caller's variable.
  // The slot that holds the reference is not overwritten.
  Variant* target = Dereference(OwnSlot(Id));
  if (target == &Undefined) RaiseScriptFailure(errLeftSideCannotBeAssigned);
  // V may be the target itself, as in a := a, and then nothing is copied.
  if (target != &V) *target = V;
}

void TZELSymbolTable::ClearValue(Integer Id) {
  Variant* s = ValueSlot(Id);
  if (s != &Undefined) s->Clear();
}

void TZELSymbolTable::ClearMemberValue(Integer Id) {
  if (Kind(Id) != KindREF) return ClearValue(Id);
  Variant obj = *Dereference(ValueSlot(Id));
  if (IsUndefined(obj)) RaiseScriptFailure(errIncompatibleTypes);
  // A property with a slot is emptied in place; without one the member receives an Empty value
  // through PutMember.
  if (Variant* slot = FScripter->MemberSlot(obj, NameId(Id)))
    slot->Clear();
  else
    FScripter->PutMember(obj, NameId(Id), Variant());
}

void TZELSymbolTable::GetOtherValue(Integer Id, Variant& V) {
  switch (Kind(Id)) {
    case KindREF: {
      const Variant* obj = Dereference(ValueSlot(Id));
      if (IsUndefined(*obj)) {
        FScripter->DumpAll();
        RaiseScriptFailure(errIncompatibleTypes);
      }
      // The object is copied out first, so the member call works on a value of its own even if the
      // reference's slot is rewritten meanwhile.
      Variant o = *obj;
      return FScripter->GetMember(o, NameId(Id), V);
    }
    case KindHVAR: case KindHCONST: case KindHOBJECT: case KindHINTF:
      if (Id > 0) {
        // A positive id of a host kind holds the definition's index as its value: id 57 with 12 in
        // its slot and id -12 both read definition 12.
        Integer def = ValueSlot(Id)->AsInteger();
        return FScripter->GetDefinitionValue(def, V);
      }
      return FScripter->GetDefinitionValue(-Id, V);
    default: return GetSlotValue(Id, V);
  }
}

void TZELSymbolTable::PutValue(Integer Id, const Variant& V) {
  switch (Kind(Id)) {
    case KindREF: {
      const Variant* obj = Dereference(ValueSlot(Id));
      if (IsUndefined(*obj)) RaiseScriptFailure(errIncompatibleTypes);
      Variant o = *obj;
      return FScripter->PutMember(o, NameId(Id), V);
    }
    case KindHCONST: RaiseScriptFailure(errCannotWriteReadOnlyProperty, {NameText(Id)});
    // A write to an interface definition is ignored, while one to a host constant raises.
    case KindHINTF: return;
    case KindHVAR: case KindHOBJECT:
      if (Id > 0) return FScripter->PutDefinitionValue(ValueSlot(Id)->AsInteger(), V);
      return FScripter->PutDefinitionValue(-Id, V);
    default: return PutSlotValue(Id, V);
  }
}

Variant* TZELSymbolTable::HostValueAddress(Integer Id) {
  switch (Kind(Id)) {
    case KindHVAR: case KindHCONST: case KindHOBJECT: case KindHINTF:
      return FScripter->DefinitionValueSlot(Id > 0 ? ValueSlot(Id)->AsInteger() : -Id);
    default: return ValueSlot(Id);
  }
}

TZELPointerInt TZELSymbolTable::HostUserData(Integer Id) {
  if (Id < 0) return FScripter->DefinitionUserData(-Id);
  switch (Kind(Id)) {
    case KindHVAR: case KindHCONST: case KindHOBJECT: case KindHINTF:
      return FScripter->DefinitionUserData(ValueSlot(Id)->AsInteger());
    default: return 0;
  }
}

String TZELSymbolTable::ValueText(Integer Id) const {
  const Variant* s = ValueSlot(Id);
  if (!IsStorage(s)) return u"***";
  // Symbols without a type give no text, so dumps show an empty value for them.
  if (TypeOf(Id) <= 0) return String();
  return FScripter->ValueToText(*Dereference(s));
}

void TZELSymbolTable::MakeReferenceTo(Integer Id, Variant& V) { MakeReference(OwnSlot(Id), V); }

void TZELSymbolTable::ConvertToType(Integer TypeId, const Variant& Src, Variant& Dst) const {
  const Variant& src = *Dereference(&Src);
  if (TypeId <= 0 || TypeId > (TypeTable ? TypeTable->Count() : EngineTypeCount)) {
    // A cast to a class is a view of the same object: its class stays, so
    // virtual calls through the cast still reach the object's overrides.
    Dst = src;
    return;
  }
  switch (TypeId) {
    case typeBOOLEAN: Dst = Variant(bool(VarToBool(src))); break;
    // These types share one integer conversion, with no narrowing to their own width here.
    case typeINTEGER: case typeWORD: case typeSHORTINT: case typeSMALLINT: Dst = Variant(VarToInt(src)); break;
    case typeCARDINAL: case typeDOUBLE: case typeINT64:
      // A value that is already numeric keeps its tag, so Integer 7 cast to double stays an
      // Integer; other values, such as the string "2.5", go through VarToDouble.
      if (src.VType == varInteger || src.VType == varInt64 || src.VType == varDouble)
        Dst = src;
      else
        Dst = Variant(VarToDouble(src));
      break;
    case typeSTRING: Dst = Variant(VarToStr(src)); break;
    default: break;
  }
}

// ---- routines -------------------------------------------------------------

bool TZELSymbolTable::IsParamOfOwner(Integer Id) const {
  Integer s = Level(Id);
  if (!IsOwnId(s) || Rec(s).Knd != KindSUB) return false;
  // The parameters take consecutive ids, so a range test is enough; with Cnt 0 the upper end lies
  // below the lower and nothing matches.
  return Id >= ParamId(s, 1) && Id <= ParamId(s, Rec(s).Cnt);
}

void TZELSymbolTable::FinishRoutine(Integer S, bool IsFunction) {
  if (!IsOwnId(S)) return;
  // Value parameters are copies in the routine's own frame, also those the
  // body never assigns: an element store on one, or a write to the caller's
  // variable while the routine runs, never reaches the other side, and a value
  // parameter may be passed on to a var parameter.
  Integer prev = S, linked = 0;
  // Links change while the record count may not, so the generation is what tells BuildLocalChain
  // that its cached chains are stale.
  ++FChainGeneration;
  Rec(S).Next = 0;
  // The member references the body made (a field or property named through
  // an object, `Result.X`, and the value such a reference was read into) are
  // the routine's own too: each activation needs its own, or a recursive call
  // between making one and using it would aim the outer use at the inner
  // call's object. Those of a nested routine are in its chain already.
  for (Integer id = IsFunction ? S + 1 : S + 3; id <= FCount; ++id) {
    const TZelSymbolRec& r = Rec(id);
    const bool memberRef = id > S + 2 && r.Level == -1 && r.Knd == KindREF && r.Next == 0;
    if ((r.Level == S && r.Knd == KindVAR && r.Misc == 0) || (memberRef && r.Misc == 0)) {
      Rec(prev).Next = id;
      // The last link is -1 and not 0, because 0 marks a record in no chain. With S = 10 and
      // locals 13, 15 and 16, Next reads 10 to 13, 13 to 15, 15 to 16, 16 to -1.
      Rec(id).Next = -1;
      prev = id;
      ++linked;
    }
  }
  if (linked > MaxLocals) MaxLocals = linked;
}

const std::vector<Integer>& TZELSymbolTable::LocalChain(Integer S) const { return LocalChainRecs(S).Ids; }

const TZELSymbolTable::TChain& TZELSymbolTable::BuildLocalChain(Integer S) const {
  // One pair of count and generation covers all cached chains, so a change of either drops them
  // together. A chain returned earlier is good only until then.
  if (FChainsCount != FCount || FChainsGeneration != FChainGeneration) {
    FChains.clear();
    ++FLayoutGeneration;
    FChainsCount = FCount;
    FChainsGeneration = FChainGeneration;
    // The marks of shared temporaries describe the table as it was when they were set; once it has
    // changed they are withdrawn and the lean lists hold all locals again.
    if (FSharedCount != FCount || FSharedGeneration != FChainGeneration) FSharedCard = -1;
  }
  const bool sharedHold = FSharedCard >= 0;
  if (size_t(S) >= FChains.size()) FChains.resize(size_t(S) + 1);
  TChain& c = FChains[size_t(S)];
  if (!c.Built) {
    // Bounded: a malformed chain that loops ends after every record once.
    for (Integer id = Next(S); id > 0 && id <= FCount && Integer(c.Ids.size()) <= FCount; id = Rec(id).Next) {
      c.Ids.push_back(id);
      c.Recs.push_back(const_cast<TZelSymbolRec*>(&Rec(id)));
      if (!sharedHold || !IsSharedTemporary(id)) c.LeanRecs.push_back(c.Recs.back());
      if (id > c.MaxId) c.MaxId = id;
    }
    c.Built = true;
  }
  return c;
}

void TZELSymbolTable::SetSharedTemporaries(std::vector<Byte> Shared, const void* Code, Integer Card) {
  FShared = std::move(Shared);
  FSharedCode = Code;
  FSharedCard = Card;
  // Count and generation are noted with the marks, so that BuildLocalChain can tell when they no
  // longer fit.
  FSharedCount = FCount;
  FSharedGeneration = FChainGeneration;
  FChains.clear();  // the chains' lean lists follow the new marks
  ++FLayoutGeneration;
}

Integer TZELSymbolTable::IdOfRec(const TZelSymbolRec* R) const {
  for (size_t c = 0; c < FRecChunks.size(); ++c) {
    const TZelSymbolRec* base = FRecChunks[c].get();
    // The chunk number supplies the high bits of the id and the place in the chunk the low bits. A
    // pointer outside the chunks gives 0.
    if (R >= base && R <= base + RecChunkMask) return Integer((c << RecChunkBits) + size_t(R - base));
  }
  return 0;
}

Integer TZELSymbolTable::LocalCount(Integer S) const { return IsOwnId(S) ? Integer(LocalChain(S).size()) : 0; }

// Grows 256 entries past the need, so a deep recursion does not resize at each call.
void TZELSymbolTable::GrowSavedAddrs(size_t Need) { FSavedAddrs.resize(Need + 256); }

// Puts saved value addresses back into their records. A record above FCount has been dropped since
// and is passed over, or it would get an address while out of use.
void TZELSymbolTable::RestoreCutFrame(const TSavedAddr* Keep, Integer Count) {
  for (const TSavedAddr *e = Keep, *end = Keep + Count; e != end; ++e)
    if (IdOfRec(e->Rec) <= FCount) e->Rec->Addr = e->Addr;
}

void TZELSymbolTable::AllocateInitialFrames() {
  for (Integer s = 1; s <= FCount; ++s) {
    if (Rec(s).Knd != KindSUB) continue;
    // Locals that already have a slot keep it, so calling this again takes no further storage.
    for (Integer id = Rec(s).Next; id > 0 && id <= FCount; id = Rec(id).Next)
      if (!Rec(id).Addr || Rec(id).Addr == &Undefined) Rec(id).Addr = FBlock.TakeSlot();
  }
}

Integer TZELSymbolTable::RoutineCount() const {
  Integer n = 0;
  for (Integer id = 1; id <= FCount; ++id)
    if (Rec(id).Knd == KindSUB) ++n;
  return n;
}

void TZELSymbolTable::DelegateRoutines(Integer FromId) {
  for (Integer id = std::max<Integer>(FromId, 1); id <= FCount; ++id) {
    // Routines with a delegate are passed over, so a later call with a lower FromId makes no
    // second one.
    if (Rec(id).Knd != KindSUB || FDelegates.count(id)) continue;
    Variant d;
    FScripter->MakeRoutineDelegate(id, d);
    if (d.VType != varEmpty) FDelegates.emplace(id, d);
  }
}

const Variant& TZELSymbolTable::RoutineDelegate(Integer Id) const {
  auto it = FDelegates.find(Id);
  return it != FDelegates.end() ? it->second : Undefined;
}

void TZELSymbolTable::DropDelegates(Integer AboveId) {
  for (auto it = FDelegates.begin(); it != FDelegates.end();) {
    if (it->first > AboveId) {
      // The scripter frees the delegate while its value still exists; erasing then yields the next
      // entry, so the loop must not step on its own.
      FScripter->FreeRoutineDelegate(it->second);
      it = FDelegates.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- lifecycle ------------------------------------------------------------

void TZELSymbolTable::SaveState() {
  // The block mark goes in first and the record count second; RestoreState takes them out the
  // other way round.
  FSaveStack.Push(Used());
  FSaveStack.Push(FCount);
}

void TZELSymbolTable::RestoreState() {
  if (FSaveStack.Count() < 2) return;
  Integer count = FSaveStack.Pop();
  Integer used = FSaveStack.Pop();
  for (Integer id = FCount; id > count && id > 0; --id) {
    TZelSymbolRec& r = Rec(id);
    Variant* v = r.Addr;
    if (v && v != &Undefined) {
      // An object is handed over before its slot is cleared, since its value is needed for that.
      // During evaluation it is not handed over, and a reference merely points at an object it
      // does not own.
      if (FScripter->EvalDepth <= 0 && r.Knd != KindREF && v->VType == varScriptObject) FScripter->ReleaseObject(*v);
      if (FBlock.IsTaken(v)) v->Clear();
    }
    r = TZelSymbolRec();
  }
  if (count < FCount) FCount = count;
  // This comes last because it clears the slots above the mark, which the loop still reads.
  FBlock.SetUsed(used);
}

void TZELSymbolTable::ResetRun() {
  RestoreState();
  FSaveStack.Clear();
  const Variant* typeAddr = nullptr;
  const Variant* subAddr = nullptr;
  Integer lastSub = 0;
  for (Integer id = FCreateCount; id <= FCount; ++id) {
    TZelSymbolRec& r = Rec(id);
    if (r.Knd == KindTYPE) typeAddr = r.Addr;
    if (r.Knd == KindSUB) {
      subAddr = r.Addr;
      lastSub = id;
    }
    // A reference from the finished run becomes a plain variable again and falls under the
    // clearing rule below, so its object does not carry over.
    if (r.Knd == KindREF) r.Knd = KindVAR;
    if (r.Knd == KindVAR && r.Level >= -1) {
      // A variable that shares its slot with the latest type or routine keeps its value, because
      // clearing it would empty that type or routine as well.
      if (r.Addr == typeAddr || r.Addr == subAddr || (lastSub && id == SelfId(lastSub)) || r.HostBound ||
          r.DeclaredGlobal)
        continue;
      if (r.Addr && r.Addr != &Undefined) r.Addr->Clear();
    }
  }
}

void TZELSymbolTable::ResetToPredefined() {
  // Delegates go first, while the records of their routines still exist.
  DropDelegates(NonameNamespaceId);
  // The namespace value is copied so that its object can be released after the script's records
  // are gone.
  Variant ns = *ValueSlot(NonameNamespaceId);
  FFrameRecs.clear();
  FSavedAddrs.clear();
  FSavedTop = 0;
  FFrames.Clear();
  for (Integer id = FCount; id > NonameNamespaceId; --id) {
    TZelSymbolRec& r = Rec(id);
    if (FBlock.IsTaken(r.Addr)) {
      if (r.Knd == KindREF) r.Knd = KindVAR;
      if (r.Level >= 0) r.Addr->Clear();
    }
    r = TZelSymbolRec();
  }
  if (FCount > NonameNamespaceId) FCount = NonameNamespaceId;
  if (ns.VType == varScriptObject) FScripter->ReleaseObject(ns);
  ClearValue(NonameNamespaceId);
  FBlock.SetUsed(FCreateUsed);
  FSaveStack.Clear();
}

void TZELSymbolTable::TruncateRecords(Integer N, bool ClearOwn) {
  // Delegates are keyed by routine id, so one left behind would be found for whatever symbol takes
  // that id next.
  if (!FDelegates.empty()) DropDelegates(N);
  for (Integer id = FCount; id > N && id >= 0; --id) {
    TZelSymbolRec& r = Rec(id);
    // Slots outside the block are not cleared here. The block's used mark stays too, so these
    // slots are not handed out again until SetUsed lowers it.
    if (ClearOwn && r.Level >= 0 && r.Addr && FBlock.IsTaken(r.Addr)) r.Addr->Clear();
    r = TZelSymbolRec();
  }
  if (FCount > N) FCount = N;
}

void TZELSymbolTable::TruncateTo(Integer N) { TruncateRecords(N, true); }

// ---- dump -----------------------------------------------------------------

static const Char* const SymbolDumpHeader =
    u"____N|        Name|Knd|L|          Type|Misc| Cnt|Rn| Next|Level|Md|  Pos|   Addr|Owner|Value";

String TZELSymbolTable::DumpRow(Integer Id) const {
  String row;
  try {
    const TZelSymbolRec& r = Rec(Id);
    auto num = [](Integer V, Integer W) { return FitRight(IntToStr(V), W) + u"|"; };
    row = FitRight(IntToStr(Id), 5) + u"|" + FitRight(NameText(Id), 12) + u"|" + FitRight(KindNameOf(Id), 3) + u"|" +
          (r.L > 0 ? u"L" : u" ") + u"|" + FitRight(TypeNameText(Id), 9) + u":";
    // Rn is shown as a signed byte, so 255 prints as -1.
    row += num(r.Type, 4) + num(r.Misc, 4) + num(r.Cnt, 4) + num(Integer(std::int8_t(r.Rn)), 2) + num(r.Next, 5) +
           num(r.Level, 5) + num(r.Md, 2) + num(r.Pos, 5);
    // The address column gives the byte offset in the value block; a value stored elsewhere shows
    // as nil.
    Integer off = FBlock.OffsetOf(r.Addr);
    row += FitRight(off >= 0 ? IntToStr(off) : String(u"nil"), 8) + u"|" + num(r.Owner, 5) + ValueText(Id);
  } catch (const Exception&) {
    // A row that cannot be printed ends where it is.
  }
  return row;
}

void TZELSymbolTable::DumpToStrings(TStrings* Lines) const {
  Lines->Add(SymbolDumpHeader);
  for (Integer id = 0; id <= FCount; ++id) Lines->Add(DumpRow(id));
  Lines->Add(String());
  Lines->Add(SymbolDumpHeader);
  Lines->Add(String());
  Lines->Add(String());
  Lines->Add(u"CreateCard " + IntToStr(FCreateCount));
  Lines->Add(u"MemBoundVar " + IntToStr(Used()));
  Lines->Add(String());
  Lines->Add(String());
  // The names are listed with their indexes, the numbers that the Name fields of records hold.
  for (Integer i = 0; i < Names()->Count(); ++i) Lines->Add(FitRight(IntToStr(i), 5) + u" " + Names()->Strings(i));
}

void TZELSymbolTable::Dump(const String& FileName) const {
  TStringList lines;
  DumpToStrings(&lines);
  lines.SaveToFile(FileName);
}

TZELMemberRec* TZELSymbolTable::FindMemberOfRef(Integer Id) const {
  if (Id <= 0 || Id > FCount) return nullptr;
  bool inAncestor = false;
  return FScripter->FindMemberOfValue(*Dereference(ValueSlot(Id)), NameId(Id), inAncestor);
}

TZELMemberRec* TZELSymbolTable::FindMemberOfObject(Integer Id, Variant& Obj, bool& InAncestor) {
  InAncestor = false;
  if (Id < 0)
    FScripter->GetDefinitionValue(-Id, Obj);
  else if (Id > 0 && Id <= FCount)
    Obj = *Dereference(ValueSlot(Id));
  else
    return nullptr;
  const Integer nameId = Id > 0 ? NameId(Id) : FScripter->DefinitionNameId(-Id);
  if (TZELMemberRec* m = FScripter->FindMemberOfValue(Obj, nameId, InAncestor)) return m;
  // The class's own name and "New" reach its constructor.
  if (nameId == NewNameId || FScripter->IsClassNameOf(Obj, nameId))
    return FScripter->FindMemberOfValue(Obj, CreateNameId, InAncestor);
  return nullptr;
}

bool TZELSymbolTable::IsVirtualMember(Integer Id) const {
  if (Id < 0) return FScripter->DefinitionIsVirtual(-Id);
  if (Id == 0 || Id > FCount) return false;
  // The level of a member is the id of its class, which is why it serves as the class argument.
  return FScripter->IsVirtualMemberOf(Level(Id), Id);
}
