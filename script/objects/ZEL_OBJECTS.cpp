/*
 * Implements script objects and the heap that owns them. NewObject records each object in creation
 * order and in a map of live ones, and liveness is answered from that map. Values hold bare
 * pointers without a count, so collection marks what the roots reach, takes the rest out of the
 * records and only then runs destructors. Properties live in a deque whose elements never move,
 * which lets callers keep the slots that lookups hand out.
 */
#include "script/objects/ZEL_OBJECTS.h"

#include <atomic>
#include <cstdlib>

#include "script/core/BASE_SCRIPTER.h"

ZEL_IMPLEMENT_CLASS(TZELScriptObject, u"ZEL_OBJECTS")
ZEL_IMPLEMENT_CLASS(TZELScriptObjectList, u"ZEL_OBJECTS")
ZEL_IMPLEMENT_CLASS(TZELError, u"ZEL_OBJECTS")
ZEL_IMPLEMENT_CLASS(TZELValueContainer, u"ZEL_OBJECTS")
ZEL_IMPLEMENT_CLASS(TZELDelegate, u"ZEL_OBJECTS")

TZELDelegate* ValueToDelegate(const Variant& V) {
  TZELScriptObject* o = ValueToObject(V);
  if (!o || !o->Heap()->IsAlive(o)) return nullptr;
  return dynamic_cast<TZELDelegate*>(o->Instance);
}

// The default reports no values. A container that holds some must override this, or Mark will not
// see the objects that only it refers to and Collect will free them.
void TZELValueContainer::CollectValues(std::vector<const Variant*>&) const {}

namespace {
std::atomic<Int64> GObjectSerial{0};
}

// Incrementing before returning makes the first serial 1, which leaves 0 for a DataOwnerSerial
// without an owner. The counter is atomic because scripters on different threads draw from it.
Int64 NextObjectSerial() { return ++GObjectSerial; }

TZELScriptObject::TZELScriptObject(TZELScriptObjectList* AHeap, TZELClassRec* AClassRec)
    : ClassRec(AClassRec), FHeap(AHeap), FSerial(NextObjectSerial()) {}

TZELScriptObject::~TZELScriptObject() {
  SetIntf(nullptr);
  if (OwnsInstance) delete Instance;
  FreeData();
}

void TZELScriptObject::AllocateData(Integer Size) {
  FreeData();
  // A zero or negative size ends here with no data, the old block already released.
  if (Size <= 0) return;
  Data = std::calloc(size_t(Size), 1);
  if (!Data) throw Exception(u"Out of memory");
  // Set only once the block exists, so a failed allocation leaves the object in the empty state
  // FreeData made.
  DataSize = Size;
}

void TZELScriptObject::FreeData() {
  if (Data && !ExternalData) {
    // The sign of DataSize locates the start of the block: with -8 the allocation began 8 bytes
    // before Data, and that address is the one to free. Zero matches neither branch, since the
    // bytes are not the object's.
    if (DataSize > 0) std::free(Data);
    else if (DataSize < 0) std::free(static_cast<Byte*>(Data) + DataSize);
  }
  Data = nullptr;
  DataSize = 0;
  ExternalData = false;
  DataOwner = nullptr;
  DataOwnerSerial = 0;
}

void TZELScriptObject::SetIntf(IInterface* I) {
  if (I == FIntf) return;
  // The new reference is taken before the old one is released, in case the old interface was all
  // that kept the new one alive. FIntf is also switched first, so code run by _Release already
  // sees the new value.
  if (I) I->_AddRef();
  IInterface* old = FIntf;
  FIntf = I;
  if (old) old->_Release();
}

TZELProperty* TZELScriptObject::Find(Integer NameId) {
  // Up to 16 properties are scanned in place; from the 17th on, the index answers for exact ids.
  // Both ways fall through to the search by upper-cased name.
  if (FProps.size() <= IndexFrom) {
    // The first field (an object's only one, often) before the walk.
    if (FProps.empty()) return nullptr;
    if (FProps.front().NameId == NameId) return &FProps.front();
    for (TZELProperty& p : FProps)
      if (p.NameId == NameId) return &p;
  } else if (auto it = FIndex.find(NameId); it != FIndex.end()) {
    return &FProps[it->second];
  }
  if (FProps.empty() || !FHeap) return nullptr;
  // The exact name missed: the same name in another case.
  const Integer upper = FHeap->UpperNameIdOf(NameId);
  // Zero means that no upper-cased id is known. Properties added without one also carry 0, so
  // going on would match unrelated names.
  if (upper <= 0) return nullptr;
  for (TZELProperty& p : FProps)
    if (p.UpperNameId == upper) return &p;
  return nullptr;
}

TZELProperty& TZELScriptObject::AddProperty(Integer NameId, TZELMemberRec* Member) {
  // Find ignores case, so adding a name that differs only in case returns the existing property,
  // and its Member stays as it was.
  if (TZELProperty* p = Find(NameId)) return *p;
  FProps.emplace_back(this, NameId, FHeap ? FHeap->UpperNameIdOf(NameId) : 0, Member, Variant());
  // The 17th property builds the index for all 17 at once, and each later one adds just itself.
  // The stored positions stay valid because nothing is erased from FProps.
  if (FProps.size() == IndexFrom + 1)
    for (size_t i = 0; i < FProps.size(); ++i) FIndex.emplace(FProps[i].NameId, i);
  else if (FProps.size() > IndexFrom + 1)
    FIndex.emplace(NameId, FProps.size() - 1);
  return FProps.back();
}

void TZELScriptObject::PutProperty(Integer NameId, const Variant& V) { *PropertySlot(NameId) = *Dereference(&V); }

Variant TZELScriptObject::ToValue() const {
  Variant v;
  v.SetRawPointer(varScriptObject, const_cast<TZELScriptObject*>(this));
  return v;
}

TZELScriptObject* ValueToObject(const Variant& V) {
  const Variant* d = Dereference(&V);
  if (d->VType != varScriptObject) return nullptr;
  // Liveness is not checked here. The pointer may name a freed object, so ask the heap's IsAlive
  // before reading through it.
  return static_cast<TZELScriptObject*>(d->VPointer);
}

TZELScriptObjectList::~TZELScriptObjectList() { Clear(); }

Integer TZELScriptObjectList::UpperNameIdOf(Integer NameId) {
  if (!Scripter || NameId <= 0) return 0;
  if (Scripter->Names() && Scripter->Names()->Count() < FUpperIdsNamesCount) FUpperIds.clear();
  auto it = FUpperIds.find(NameId);
  if (it != FUpperIds.end()) return it->second;
  TZELNameList* names = Scripter->Names();
  if (!names || NameId >= names->Count()) return 0;
  // A cleared name list starts its ids again: what was cached is void.
  if (names->Count() < FUpperIdsNamesCount) FUpperIds.clear();
  FUpperIdsNamesCount = names->Count();
  // Adding the upper-cased text can lengthen the name list, so even a lookup may create a name.
  const Integer upper = names->Add(UpperCase(names->Strings(NameId)));
  FUpperIds.emplace(NameId, upper);
  return upper;
}

TZELScriptObject* TZELScriptObjectList::NewObject(TZELClassRec* ClassRec, Integer Collectable) {
  auto* o = new TZELScriptObject(this, ClassRec);
  o->Collectable = Collectable;
  FLive.emplace(o, FOrder.size());
  FOrder.push_back(o);
  return o;
}

// Closes the gaps in place, keeping creation order: A, nil, B becomes A, B, and B's recorded place
// changes from 2 to 1. The write position never passes the read position.
void TZELScriptObjectList::Compact() {
  size_t k = 0;
  for (TZELScriptObject* o : FOrder)
    if (o) {
      FLive[o] = k;
      FOrder[k++] = o;
    }
  FOrder.resize(k);
  FHoles = 0;
}

bool TZELScriptObjectList::IsAliveValue(const Variant& V) const {
  const Variant* d = Dereference(&V);
  return d->VType == varScriptObject && IsAlive(static_cast<const TZELScriptObject*>(d->VPointer));
}

void TZELScriptObjectList::FreeObject(TZELScriptObject* O) {
  // The heap's own record decides: O may already be freed, so nothing is read
  // from it before it is known to be live.
  if (!O) return;
  auto it = FLive.find(O);
  if (it == FLive.end()) return;
  // The records forget the object before its destructor runs, so a call back into the heap from
  // there finds it dead and cannot free it twice.
  FLastAlive = nullptr;
  FOrder[it->second] = nullptr;
  FLive.erase(it);
  // Compaction waits for more than 1024 holes that also fill over half the list. With 3000 entries
  // it runs at hole 1501, which spreads its cost over many frees.
  if (++FHoles > 1024 && FHoles > FOrder.size() / 2) Compact();
  delete O;
}

void TZELScriptObjectList::Mark(const Variant& V, std::unordered_set<const TZELScriptObject*>& Seen) const {
  // A work list replaces recursion, so long chains of objects do not deepen the stack. Seen ends
  // cycles and, shared between calls, spares a second walk of what an earlier root reached.
  std::vector<const Variant*> work{&V};
  // A deque, because work keeps pointers to its elements and they must not move as more owners are
  // added.
  std::deque<Variant> owners;  // the records that views point into
  while (!work.empty()) {
    const Variant* v = Dereference(work.back());
    work.pop_back();
    if (v->VType == varScriptObject) {
      auto* o = static_cast<TZELScriptObject*>(v->VPointer);
      if (!IsAlive(o) || !Seen.insert(o).second) continue;
      for (Integer i = 0; i < o->PropertyCount(); ++i) work.push_back(&o->PropertyValue(i));
      if (o->DataOwner) work.push_back(&owners.emplace_back(o->DataOwner->ToValue()));
      if (auto* held = dynamic_cast<const TZELValueContainer*>(o->Instance)) held->CollectValues(work);
      // The receiver of a method value stays alive as long as the method value does.
      if (auto* d = dynamic_cast<const TZELDelegate*>(o->Instance)) work.push_back(&d->Self);
    } else if (IsArrayValue(*v) && (v->VType & varTypeMask) == varVariant) {
      // The element count is the product of all dimensions, so bounds 0..1 and 1..3 give 2 * 3 = 6
      // values, visited as one flat block.
      Integer n = 1;
      std::vector<Variant*> elems;
      for (Integer d = 1; d <= VarArrayDimCount(*v); ++d)
        n *= VarArrayHighBound(*v, d) - VarArrayLowBound(*v, d) + 1;
      auto* data = static_cast<Variant*>(VarArrayLock(const_cast<Variant&>(*v)));
      for (Integer i = 0; i < n; ++i) work.push_back(&data[i]);
      VarArrayUnlock(const_cast<Variant&>(*v));
    }
  }
}

bool TZELScriptObjectList::Reaches(const Variant& V, const TZELScriptObject* O) const {
  std::unordered_set<const TZELScriptObject*> seen;
  Mark(V, seen);
  return seen.count(O) != 0;
}

void TZELScriptObjectList::FreeWhere(const std::function<bool(TZELScriptObject*)>& Pred) {
  // Two passes: the first asks Pred about each object and unlinks the doomed ones, the second
  // deletes them. Pred therefore never runs after a destructor has started.
  std::vector<TZELScriptObject*> doomed;
  for (TZELScriptObject*& o : FOrder)
    if (o && Pred(o)) {
      doomed.push_back(o);
      FLive.erase(o);
      FLastAlive = nullptr;
      o = nullptr;
    }
  // Destructors run after the records are gone, so none of them can see a
  // half-freed heap.
  for (TZELScriptObject* o : doomed) delete o;
  Compact();
}

void TZELScriptObjectList::Collect(const std::vector<const Variant*>& Roots) {
  // Objects held by a root, or by a field, array element or property of a held
  // object, stay; so do the objects that are not collectable and what they hold.
  std::unordered_set<const TZELScriptObject*> seen;
  for (const Variant* r : Roots) Mark(*r, seen);
  // Objects that are not collectable act as further roots, so a run-time object stored in a field
  // of a class object survives.
  for (TZELScriptObject* o : FOrder)
    if (o && o->Collectable == 0) Mark(o->ToValue(), seen);
  FreeWhere([&](TZELScriptObject* o) { return o->Collectable != 0 && !seen.count(o); });
}

void TZELScriptObjectList::CollectAll() {
  FreeWhere([](TZELScriptObject* o) { return o->Collectable != 0; });
}

void TZELScriptObjectList::CollectThreadObjects(TZELPointerInt T, const std::vector<const Variant*>& Roots) {
  std::unordered_set<const TZELScriptObject*> seen;
  for (const Variant* r : Roots) Mark(*r, seen);
  // All three conditions must hold. Unreachable objects of other threads are left for Collect.
  FreeWhere([&](TZELScriptObject* o) { return o->ThreadId == T && o->Collectable != 0 && !seen.count(o); });
}

void TZELScriptObjectList::ClearExcept(const TZELScriptObject* Keep) {
  // Nothing is marked here, so objects that Keep refers to are freed as well.
  FreeWhere([Keep](TZELScriptObject* o) { return o != Keep; });
}

void TZELScriptObjectList::Clear() {
  FreeWhere([](TZELScriptObject*) { return true; });
}

bool TZELError::GetField(const String& Name, Variant& V) const {
  // The name is upper-cased once, so the literals compared with it must be in upper case. An
  // unknown name leaves V untouched.
  String n = UpperCase(Name);
  if (n == u"MESSAGE" || n == u"DESCRIPTION") V = Variant(Description);
  else if (n == u"MODULENAME") V = Variant(ModuleName);
  else if (n == u"FILENAME") V = Variant(FileName);
  else if (n == u"LINE") V = Variant(Line);
  else if (n == u"LINENUMBER") V = Variant(LineNumber);
  else if (n == u"POSITION") V = Variant(Position);
  else if (n == u"TEXTPOSITION") V = Variant(TextPosition);
  else if (n == u"SCRIPTTIME") V = Variant(ScriptTime);
  else if (n == u"METHODID") V = Variant(MethodId);
  else return false;
  return true;
}
