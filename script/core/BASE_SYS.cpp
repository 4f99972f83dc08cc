/*
 * Implements the engine's small containers, the readers of the compiled-module stream and helpers
 * that work on single Variants. The lists that hold object pointers own them: adding hands an
 * object over, and deleting or clearing frees it. Loading runs one way: LoadFromStream empties its
 * list, reads a count with ReadInt32, then feeds each record through the list's own Add. Stacks
 * and label searches report trouble as TZELScriptFailure, while bad indexes, bad streams and bad
 * text raise other exceptions. Positions are a trap, since the stacks and most of TZELVarList
 * count from 1 and the other lists from 0.
 */
#include "script/core/BASE_SYS.h"

#include <cmath>
#include <cstring>

#include "platform/classes/Filer.h"
#include "platform/win/Windows.h"
#include "script/core/BASE_LOOKUPS.h"

ZEL_IMPLEMENT_CLASS(TZELScriptFailure, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELIndexedList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZelObjectList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELStack, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELFastStack, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELVariantStack, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELVarList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELParamList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELIds, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZelAssociativeList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZelCallRec, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZelCallRecList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZelIDRec, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZelIDRecList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TDefaultParameterRec, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TDefaultParameterList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELEntryRec, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELEntryStack, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELHashArray, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELNameList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELCodeList, u"BASE_SYS")
ZEL_IMPLEMENT_CLASS(TZELAssocList, u"BASE_SYS")

Variant Undefined;

// Never returns, which is why a function with a result, such as FindEntry, can end in this call.
void RaiseScriptFailure(const String& Msg) { throw TZELScriptFailure(Msg); }

String FormatMessage(const String& Fmt, std::initializer_list<String> Args) {
  std::vector<TVarRec> recs;
  recs.reserve(Args.size());
  for (const String& a : Args) recs.emplace_back(a);
  return Format(Fmt, recs);
}

void RaiseScriptFailure(const String& Fmt, std::initializer_list<String> Args) {
  throw TZELScriptFailure(FormatMessage(Fmt, Args));
}

// ---------------------------------------------------------------------------

TZELIndexedList::~TZELIndexedList() { Clear(); }

// Duplicate keys are accepted, and the newest hides the older ones because IndexOf walks
// backwards: with keys 5, 7, 5, IndexOf(5) gives 2. Both vectors must grow and shrink together,
// since an index is used for either.
Integer TZELIndexedList::Add(TZELPointerInt Key, TObject* Obj) {
  FKeys.push_back(Key);
  FObjects.push_back(Obj);
  return Count() - 1;
}

Integer TZELIndexedList::IndexOf(TZELPointerInt Key) const {
  for (Integer i = Count() - 1; i >= 0; --i)
    if (FKeys[size_t(i)] == Key) return i;
  return -1;
}

TObject* TZELIndexedList::Find(TZELPointerInt Key) const {
  Integer i = IndexOf(Key);
  return i < 0 ? nullptr : FObjects[size_t(i)];
}

void TZELIndexedList::Delete(Integer I) {
  if (I < 0 || I >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(I) + u")");
  // The entry leaves both vectors before the object is freed, so a destructor that comes back to
  // this list finds no dangling pointer.
  TObject* o = FObjects[size_t(I)];
  FKeys.erase(FKeys.begin() + I);
  FObjects.erase(FObjects.begin() + I);
  Free(o);
}

void TZELIndexedList::Clear() {
  // The objects move to a local vector first, so the list is already empty while destructors run.
  // The other owning Clear methods use the same order.
  std::vector<TObject*> objs;
  objs.swap(FObjects);
  FKeys.clear();
  for (TObject* o : objs) Free(o);
}

Integer TZelObjectList::Add(TObject* Obj) {
  FItems.push_back(Obj);
  return Count() - 1;
}
void TZelObjectList::Delete(Integer I) {
  if (I < 0 || I >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(I) + u")");
  TObject* o = FItems[size_t(I)];
  FItems.erase(FItems.begin() + I);
  Free(o);
}
void TZelObjectList::Clear() {
  std::vector<TObject*> objs;
  objs.swap(FItems);
  for (TObject* o : objs) Free(o);
}

// ---------------------------------------------------------------------------

TZELStack::TZELStack() : FItems(size_t(InitialCapacity) + 1, 0) {}

// Adds a fixed step: 128 cells become 1151, so the capacity goes from 127 to 1150 because cell 0
// is not used. Resizing may move the cells, which ends the life of an address returned by
// PushSlots.
void TZELStack::Grow() { FItems.resize(FItems.size() + size_t(GrowBy), 0); }

void TZELStack::Underflow() { RaiseScriptFailure(errStackUnderflow); }

Integer TZELStack::IndexOf(Integer V) const {
  for (Integer i = 1; i <= FCount; ++i)
    if (FItems[size_t(i)] == V) return i;
  return -1;
}

void TZELStack::PushUnique(Integer V) {
  if (IndexOf(V) < 0) Push(V);
}

// Takes out just the lowest occurrence: removing 4 from 4, 9, 4 leaves 9, 4. An absent value is
// ignored.
void TZELStack::Remove(Integer V) {
  Integer i = IndexOf(V);
  if (i < 0) return;
  // The last step reads cell FCount, the old top, so the loop stays inside the used cells.
  for (Integer k = i; k < FCount; ++k) FItems[size_t(k)] = FItems[size_t(k) + 1];
  --FCount;
}

// Copies the used cells and never shrinks the storage, so this stack may keep a larger capacity
// than Other.
void TZELStack::Assign(const TZELStack& Other) {
  if (FItems.size() < Other.FItems.size()) FItems.resize(Other.FItems.size(), 0);
  for (Integer i = 1; i <= Other.FCount; ++i) FItems[size_t(i)] = Other.FItems[size_t(i)];
  FCount = Other.FCount;
}

void TZELFastStack::Overflow() { RaiseScriptFailure(errStackOverflow); }

// Need is the index of the highest item about to be stored, not a number of cells. Callers come
// here when Need has reached FSize: with the first 1025 cells, Need 1025 doubles them to 2050.
void TZELFastStack::Grow(Integer Need) {
  if (Need > FLimit) Overflow();
  size_t n = FItems.size();
  while (Integer(n) <= Need) n *= 2;
  // One cell above the limit, because cell 0 is unused and item FLimit must still fit. Need has
  // passed the limit test, so this cap cannot cut below what is needed.
  FItems.resize(std::min(n, size_t(FLimit) + 1));
  // Push and Reserve test FSize instead of the vector, so it has to follow every resize.
  FSize = Integer(FItems.size());
}
void TZELFastStack::Underflow() { RaiseScriptFailure(errStackUnderflow); }

TZELVariantStack::TZELVariantStack() : FItems(size_t(TZELStack::InitialCapacity) + 1) {}

Variant* TZELVariantStack::Push(const Variant& V) {
  if (FCount + 1 >= Integer(FItems.size())) FItems.resize(FItems.size() + size_t(TZELStack::GrowBy));
  Variant& slot = FItems[size_t(++FCount)];
  slot = V;
  return &slot;
}

// An empty stack leaves V as it was.
void TZELVariantStack::CopyTop(Variant& V) const {
  if (FCount > 0) V = FItems[size_t(FCount)];
}

void TZELVariantStack::Pop() {
  if (FCount <= 0) return;
  // Clearing the cell releases a string or array at once; lowering the count alone would keep it
  // alive in an unused cell. Clear pops one by one for the same reason.
  FItems[size_t(FCount--)].Clear();
}

void TZELVariantStack::Clear() {
  while (FCount > 0) Pop();
}

// Asking for an item beyond the end creates it: with 2 items, Item(5) appends 3 empty Variants.
// Each Variant has its own heap block, so growth of the vector does not move it.
Variant* TZELVarList::Item(Integer I) {
  if (I < 1) throw EListError(u"List index out of bounds (" + IntToStr(I) + u")");
  while (Count() < I) FItems.push_back(std::make_unique<Variant>());
  return FItems[size_t(I) - 1].get();
}

Integer TZELVarList::Add(const Variant& V) {
  FItems.push_back(std::make_unique<Variant>(V));
  // A 0-based position, whereas Item, Get and Delete take 1-based ones: add 1 before passing it to
  // them.
  return Count() - 1;
}

void TZELVarList::Get(Integer I, Variant& V) const {
  if (I < 1 || I > Count()) throw EListError(u"List index out of bounds (" + IntToStr(I) + u")");
  V = *FItems[size_t(I) - 1];
}

// Destroys the Variant, so addresses of it die here, and later items move down by one index.
void TZELVarList::Delete(Integer I) {
  if (I < 1 || I > Count()) throw EListError(u"List index out of bounds (" + IntToStr(I) + u")");
  FItems.erase(FItems.begin() + (I - 1));
}

Variant* TZELParamList::Find(const String& Name) const {
  for (const TEntry& e : FItems)
    if (SameText(e.Name, Name)) return e.Value.get();
  return nullptr;
}

void TZELParamList::Get(const String& Name, Variant& V) const {
  Variant* p = Find(Name);
  V = p ? *p : Undefined;
}

// An existing name keeps its Variant and just gets a new value, so addresses handed out by Find
// remain good.
void TZELParamList::Put(const String& Name, const Variant& V) {
  Variant* p = Find(Name);
  if (!p) {
    FItems.push_back({Name, std::make_unique<Variant>()});
    p = FItems.back().Value.get();
  }
  *p = V;
}

// Compares addresses, not values: it tells whether a Variant belongs to this list.
bool TZELParamList::Contains(const Variant* Address) const {
  for (const TEntry& e : FItems)
    if (e.Value.get() == Address) return true;
  return false;
}

// Without duplicates, a known value gives its existing position and the list stays unchanged.
Integer TZELIds::Add(Integer V) {
  if (!FDuplicates) {
    Integer i = IndexOf(V);
    if (i >= 0) return i;
  }
  FItems.push_back(V);
  return Count() - 1;
}

Integer TZELIds::IndexOf(Integer V) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == V) return Integer(i);
  return -1;
}

void TZELIds::LoadFromStream(TStream* S) {
  Clear();
  Integer n = ReadInt32(S);
  if (n < 0) throw EReadError(u"Invalid id list count");
  // Goes through Add, so a list without duplicates may end up with fewer than n items.
  for (Integer i = 0; i < n; ++i) Add(ReadInt32(S));
}

// Both inner lists allow duplicates, which keeps key and value at the same position. After the
// pairs 3, 10 and 3, 20, Lookup(3) gives 20 and Lookup(4) gives 4.
Integer TZelAssociativeList::Add(Integer Key, Integer Value) {
  Integer i = FKeys.Add(Key);
  FValues.Add(Value);
  return i;
}

Integer TZelAssociativeList::Lookup(Integer Key) const {
  for (Integer i = FKeys.Count() - 1; i >= 0; --i)
    if (FKeys.Items(i) == Key) return FValues.Items(i);
  return Key;
}

void TZelAssociativeList::Clear() {
  FKeys.Clear();
  FValues.Clear();
}

// The first record for a CallPos wins. As a later one is freed on the spot, the caller must not
// touch Rec after this call.
void TZelCallRecList::AddUnique(Integer CallPos, TZelCallRec* Rec) {
  if (IndexOf(CallPos) >= 0)
    Free(Rec);
  else
    Add(CallPos, Rec);
}

Integer TDefaultParameterList::Add(Integer SubId, Integer ParamId, const Variant& Value) {
  auto* r = new TDefaultParameterRec();
  r->SubId = SubId;
  r->ParamId = ParamId;
  r->Value = Value;
  FItems.push_back(r);
  return Count() - 1;
}

Integer TDefaultParameterList::FirstDefault(Integer SubId) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->SubId == SubId) return Integer(i);
  return -1;
}

// Looks just at the direct neighbour, so it depends on a routine's records being consecutive. For
// SubIds 7, 7, 9: FirstDefault(7) is 0, NextDefault(0, 7) is 1 and NextDefault(1, 7) is -1, which
// ends the walk.
Integer TDefaultParameterList::NextDefault(Integer I, Integer SubId) const {
  if (I + 1 >= 0 && I + 1 < Count() && FItems[size_t(I) + 1]->SubId == SubId) return I + 1;
  return -1;
}

void TDefaultParameterList::Clear() {
  std::vector<TDefaultParameterRec*> items;
  items.swap(FItems);
  for (auto* r : items) Free(r);
}

void TDefaultParameterList::LoadFromStream(TStream* S) {
  Clear();
  Integer n = ReadInt32(S);
  if (n < 0) throw EReadError(u"Invalid default parameter count");
  // Each record is the routine id, the parameter id and a tagged Variant, read in exactly this
  // order.
  for (Integer i = 0; i < n; ++i) {
    Integer sub = ReadInt32(S);
    Integer par = ReadInt32(S);
    Variant v;
    ReadVariantValue(S, v);
    Add(sub, par, v);
  }
}

TZELEntryStack::~TZELEntryStack() {
  for (auto* e : FItems) Free(e);
}

void TZELEntryStack::Push(Integer V1, Integer V2, String Name) {
  auto* e = new TZELEntryRec();
  e->Value1 = V1;
  e->Value2 = V2;
  e->Name = std::move(Name);
  FItems.push_back(e);
}

void TZELEntryStack::Pop() {
  if (FItems.empty()) return;
  Free(FItems.back());
  FItems.pop_back();
}

// An empty name means the innermost entry. A given name is matched by exact case from the top
// down, so an inner loop hides an outer one with the same label.
const TZELEntryRec& TZELEntryStack::FindEntry(const String& Name) const {
  if (Name.empty()) {
    if (FItems.empty()) RaiseScriptFailure(errLabelNotFound);
    return *FItems.back();
  }
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->Name == Name) return **it;
  RaiseScriptFailure(errLabelNotFound);
}

Integer TZELEntryStack::FindFirst(const String& Name) const { return FindEntry(Name).Value1; }
Integer TZELEntryStack::FindSecond(const String& Name) const { return FindEntry(Name).Value2; }

// ---------------------------------------------------------------------------

void TZELHashArray::AddToBucket(Integer Bucket, Integer Index) {
  // Bucket must be 0 to 96. The -1 that NameHash gives for an empty name never gets here from
  // TZELNameList, whose Add returns 0 for that name first.
  auto& b = FBuckets[size_t(Bucket)];
  for (Integer i : b)
    if (i == Index) return;
  b.push_back(Index);
}

void TZELHashArray::Clear() {
  for (auto& b : FBuckets) b.clear();
}

Integer NameHash(const String& Name) {
  if (Name.empty()) return -1;
  std::uint32_t h = 0;
  for (Char c : Name) {
    // Folds ASCII letters only, so names differing in their case share a bucket. Both "ab" and
    // "AB" give 65, then 130 xor 66 = 192, and 192 mod 97 is bucket 95.
    if (c >= u'a' && c <= u'z') c = Char(c - 32);
    h = (h << 1) ^ std::uint32_t(c);
  }
  // abs of a 32-bit value, done in 64 bits so that the most negative value stays
  // in range as well.
  Int64 v = Int64(std::int32_t(h));
  if (v < 0) v = -v;
  return Integer(v % TZELHashArray::BucketCount);
}

// The empty name goes in through the base class because this class's Add would return 0 without
// storing it. The order of the next two calls fixes the ids that CreateNameId and NewNameId stand
// for.
TZELNameList::TZELNameList() {
  TStringList::Add(String());  // index 0, not hashed
  Add(u"Create");
  Add(u"New");
}

Integer TZELNameList::Lookup(const String& Name) const {
  if (Name.empty()) return 0;
  auto it = FIds.find(Name);
  return it == FIds.end() ? -1 : it->second;
}

Integer TZELNameList::Add(const String& S) {
  Integer i = Lookup(S);
  if (i >= 0) return i;
  // From here the list, the buckets and the map must all receive the same index. A known name has
  // returned above, without LookupsChanged being called.
  i = TStringList::Add(S);
  LookupsChanged();
  FHash.AddToBucket(NameHash(S), i);
  FIds.emplace(S, i);
  return i;
}

void TZELNameList::Clear() {
  TStringList::Clear();
  LookupsChanged();
  FHash.Clear();
  FIds.clear();
}

void TZELCodeList::Add(const String& Language, const String& Text) { FItems.push_back({Language, Text}); }

// Joins the matching pieces in the order they were added, with no separator; Language is compared
// by exact case.
String TZELCodeList::Concat(const String& Language) const {
  String r;
  for (const TEntry& e : FItems)
    if (e.Language == Language) r += e.Text;
  return r;
}

void TZELAssocList::Clear() {
  std::vector<TEntry> items;
  items.swap(FItems);
  for (auto& e : items) Free(e.Obj);
}

// ---------------------------------------------------------------------------

Integer ReadInt32(TStream* S) {
  // Shifting the bytes together makes the result independent of the host's byte order: 1, 2, 0, 0
  // gives 513, and four bytes of 255 give -1.
  Byte b[4];
  S->ReadBuffer(b, 4);
  return Integer(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                 (std::uint32_t(b[3]) << 24));
}

void ReadStreamString(TStream* S, String& Result) {
  // Callers read on from the same stream, so the reader has to leave it just behind the string,
  // whatever it has buffered.
  TReader reader(S, 1024);
  Result = reader.ReadString();
}

void ReadVariantValue(TStream* S, Variant& V) {
  Integer tag = ReadInt32(S);
  if (tag == varString) {
    String s;
    ReadStreamString(S, s);
    V = Variant(s);
    return;
  }
  // The leading tag only separates strings from raw records; the type that counts from here is the
  // one inside the record.
  TVarData raw;
  S->ReadBuffer(&raw, sizeof raw);
  // Only plain numbers, dates, Booleans, errors, Empty and Null can travel as raw
  // bytes: anything else would be a pointer of the process that wrote the file.
  switch (raw.VType) {
    case varEmpty: case varNull: case varSmallint: case varInteger: case varSingle: case varDouble:
    case varCurrency: case varDate: case varError: case varBoolean: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: break;
    default: throw EReadError(u"Invalid variant value in stream");
  }
  // Releases what V held before its bytes are overwritten. The type test comes earlier, so a
  // refused record leaves V untouched.
  V.Clear();
  static_cast<TVarData&>(V) = raw;
}

// ---------------------------------------------------------------------------

Integer TypeIdOfValue(const Variant& V) {
  // A reference falls into the default case, so dereference first to get the type of the value
  // behind it.
  switch (V.VType) {
    case varInteger: return 8;
    case varDouble: return 11;
    case varBoolean: return 5;
    case varString: return 12;
    default: return 1;
  }
}

// V stores just the address, so Target must outlive each use of V.
void MakeReference(Variant* Target, Variant& V) { V.SetRawPointer(varReference, Target); }

Variant* DereferenceChain(Variant* V) {
  // When the bound stops a cycle, the result is still a reference, so a caller cannot take a plain
  // value for granted.
  for (Integer i = 0; V && V->VType == varReference && i < MaxReferenceChain; ++i)
    V = static_cast<Variant*>(V->VPointer);
  return V;
}

// Bit counts modulo 32, so 33 means bit 1. The unsigned arithmetic lets bit 31, the sign, be set
// like the others.
void SetBitOf(Integer& Set, Integer Bit) { Set = Integer(std::uint32_t(Set) | (1u << (unsigned(Bit) & 31))); }
bool IsBitSet(Integer Set, Integer Bit) { return (std::uint32_t(Set) >> (unsigned(Bit) & 31)) & 1u; }

// "101" builds up as 1, 2, 5. An empty string gives 0, and 32 ones fill the sign bit as well and
// give -1.
Integer StringToBinary(const String& S) {
  if (S.size() > 32) throw Exception(errIncorrectStringInStringToBinary);
  std::uint32_t r = 0;
  for (Char c : S) {
    if (c != u'0' && c != u'1') throw Exception(errIncorrectStringInStringToBinary);
    r = (r << 1) | std::uint32_t(c - u'0');
  }
  return Integer(r);
}

// Counts 0 to 31 shift arithmetically, keeping the sign. Outside that range a non-negative Value
// uses the count modulo 32, so 8 by 33 gives 4, while a negative Value gives -1 for counts from 32
// up and a Double for negative counts.
void ShiftRightSigned(Integer Value, Integer Count, Variant& V) {
  if (Count >= 0 && Count <= 31) return V.SetInteger(Value >> Count);
  if (Value >= 0) return V.SetInteger(Value >> (unsigned(Count) & 31));
  if (Count >= 32) return V.SetInteger(-1);
  V.SetDouble(1.71e308);
}

// Checks the characters, not their order, so true does not promise that the text converts. A blank
// or a comma makes it false.
bool IsNumericText(const String& S) {
  if (S.empty()) return false;
  for (Char c : S)
    if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e')) return false;
  return true;
}

// Rounds towards minus infinity: -1.5 gives -2, where a plain cast would give -1.
Int64 FloorToInt64(Double X) { return Int64(std::floor(X)); }

Int64 DateTimeToMilliseconds(TDateTime D) {
  // 1970-01-01 is day 25569 of the platform's date serials.
  constexpr Double UnixDay = 25569.0;
  // Whole days are multiplied as integers and only the fraction is rounded, to the nearest
  // millisecond. For 25570.5 that is 86400000 + 43200000 = 129600000.
  Double day = std::floor(D);
  Int64 ms = Int64(day - UnixDay) * 86400000;
  Double frac = D - day;
  return ms + Int64(std::llround(frac * 86400000.0));
}

TObject* InterfaceToObject(IInterface* I) { return I ? dynamic_cast<TObject*>(I) : nullptr; }

// The range test turns away null and small numbers below 65536 before the registry is asked.
bool IsClassReference(const void* P) { return LooksLikePointer(P) && IsClassRec(P); }
bool IsObjectInstance(const void* P) { return LooksLikePointer(P) && IsLiveObject(P); }

// Names come in ascending bit order; without an element type, the bit numbers stand in as text.
// SetValue 5 yields the entries for bits 0 and 2.
void SetToNameArray(Integer SetValue, PTypeInfo SetTypeInfo, Variant& V) {
  std::vector<Variant> names;
  PTypeData td = GetTypeData(SetTypeInfo);
  PTypeInfo elem = td ? td->CompType : nullptr;
  for (Integer bit = 0; bit < 32; ++bit)
    if (IsBitSet(SetValue, bit)) names.emplace_back(elem ? GetEnumName(elem, bit) : IntToStr(bit));
  V = VarArrayOf(names.data(), Integer(names.size()));
}

Variant* ArrayElementPointer(Variant& A, const std::vector<Integer>& Indexes) {
  Variant* a = Dereference(&A);
  Integer dims = VarArrayDimCount(*a);
  if (dims != Integer(Indexes.size())) throw EVariantBadIndexError(u"Variant array bounds error");
  std::vector<Integer> idx(Indexes.size());
  // Turns a 0-based index into the array's own: index 0 with low bound 1 becomes 1. The platform
  // numbers dimensions from 1, hence d + 1.
  for (Integer d = 0; d < dims; ++d) idx[size_t(d)] = Indexes[size_t(d)] + VarArrayLowBound(*a, d + 1);
  // Points into the array's own storage and presumes Variant elements; it must not be used after
  // the array is resized or freed.
  return static_cast<Variant*>(VarArrayElementPtr(*a, idx.data(), dims));
}

void PutArrayElement(Variant& A, const std::vector<Integer>& Indexes, const Variant& V) {
  Variant* a = Dereference(&A);
  Integer dims = VarArrayDimCount(*a);
  if (dims != Integer(Indexes.size())) throw EVariantBadIndexError(u"Variant array bounds error");
  std::vector<Integer> idx(Indexes.size());
  for (Integer d = 0; d < dims; ++d) idx[size_t(d)] = Indexes[size_t(d)] + VarArrayLowBound(*a, d + 1);
  // Stores through the platform call, so unlike ArrayElementPointer it does not presume Variant
  // elements.
  VarArrayPut(*a, V, idx.data(), dims);
}

bool HasPublishedProperty(TObject* Instance, const String& Name) {
  return Instance && GetPropInfo(Instance, Name) != nullptr;
}

// True says that the property exists. ClassName stays empty when its type is not a class.
bool PublishedPropertyClassName(TObject* Instance, const String& Name, String& ClassName) {
  ClassName.clear();
  PPropInfo p = Instance ? GetPropInfo(Instance, Name) : nullptr;
  if (!p) return false;
  if (p->PropType && p->PropType->Kind == tkClass) {
    TClass c = GetObjectPropClass(p);
    if (c) ClassName = c->Name;
  }
  return true;
}

void ListPublishedProperties(TObject* Instance, TStrings* List) {
  if (!Instance || !List) return;
  // Appends in upper case and does not clear List first.
  for (PPropInfo p : GetPropList(Instance)) List->Add(UpperCase(p->Name));
}

bool TextEquals(const String& A, const String& B) { return SameText(A, B); }

// Too long a text loses its right end, then blanks go in front: "abc" gives "  abc" for width 5
// and "ab" for width 2. FitLeft cuts the same way but pads behind.
String FitRight(const String& S, Integer Width) {
  if (Width <= 0) return String();
  String t = S.substr(0, size_t(Width));
  return String(size_t(Width) - t.size(), u' ') + t;
}

String FitLeft(const String& S, Integer Width) {
  if (Width <= 0) return String();
  String t = S.substr(0, size_t(Width));
  return t + String(size_t(Width) - t.size(), u' ');
}

// Blocks the calling thread until the user closes the box.
void ShowEngineMessage(const String& Text) { MessageBoxW(GetActiveWindow(), Text, u"ZELScript", MB_ICONWARNING); }

bool SameGuid(const TGUID& A, const TGUID& B) { return std::memcmp(&A, &B, sizeof(TGUID)) == 0; }

Integer RefCountOf(IInterface* I) {
  if (!I) return 0;
  // Borrows a reference to read the count, then subtracts it: a count of 2 becomes 3 and is
  // reported as 2. Other threads may change it right after.
  Integer n = I->_AddRef();
  I->_Release();
  return n - 1;
}
