/*
 * Keeps pointers in one reallocated array and reports what enters and leaves it through the
 * virtual Notify, where an owning object list frees what is deleted. Removal by index or value,
 * extraction and shrinking the count all go through Delete, so the array is already consistent
 * when a handler runs. The locked list wraps one such list in a recursive mutex. The stack and the
 * queue share one removal path and differ only in where they insert. The bit array stands apart,
 * on a vector of bool.
 */
#include "platform/classes/Lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

ZEL_IMPLEMENT_CLASS(EListError, u"Classes")
ZEL_IMPLEMENT_CLASS(EBitsError, u"Classes")
ZEL_IMPLEMENT_CLASS(TList, u"Classes")
ZEL_IMPLEMENT_CLASS(TObjectList, u"Contnrs")
ZEL_IMPLEMENT_CLASS(TThreadList, u"Classes")
ZEL_IMPLEMENT_CLASS(TOrderedList, u"Contnrs")
ZEL_IMPLEMENT_CLASS(TStack, u"Contnrs")
ZEL_IMPLEMENT_CLASS(TQueue, u"Contnrs")
ZEL_IMPLEMENT_CLASS(TObjectStack, u"Contnrs")
ZEL_IMPLEMENT_CLASS(TObjectQueue, u"Contnrs")
ZEL_IMPLEMENT_CLASS(TBits, u"Classes")

namespace {
const char16_t kListIndexError[] = u"List index out of bounds (%d)";
const char16_t kListCapacityError[] = u"List capacity out of bounds (%d)";
const char16_t kListCountError[] = u"List count out of bounds (%d)";
}  // namespace

// ---------------------------------------------------------------------------
// TList

TList::~TList() {
  // Inside this destructor virtual calls stop at TList, so the Notify reached here is the empty
  // one. A subclass that acts on deletions has to clear in its own destructor.
  Clear();
  std::free(FList);
}

void TList::Error(const String& Msg, Integer Data) {
  throw EListError(Format(Msg, {Data}));
}

Integer TList::Add(Pointer Item) {
  Integer Result = FCount;
  if (Result == FCapacity) Grow();
  FList[Result] = Item;
  // Counted before Notify, so a handler already finds the item in the list.
  ++FCount;
  if (Item) Notify(Item, lnAdded);
  return Result;
}

void TList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

// Closes the gap before notifying, so a handler that frees the item or searches the list no longer
// meets it. Deleting index 1 of 4 lowers the count to 3 and moves two pointers down. A nil slot
// goes without a notification, which Extract relies on.
void TList::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) Error(kListIndexError, Index);
  Pointer Temp = FList[Index];
  --FCount;
  if (Index < FCount)
    std::memmove(FList + Index, FList + Index + 1, size_t(FCount - Index) * sizeof(Pointer));
  if (Temp) Notify(Temp, lnDeleted);
}

void TList::Exchange(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= FCount) Error(kListIndexError, Index1);
  if (Index2 < 0 || Index2 >= FCount) Error(kListIndexError, Index2);
  std::swap(FList[Index1], FList[Index2]);
}

TList* TList::Expand() {
  if (FCount == FCapacity) Grow();
  return this;
}

Pointer TList::Extract(Pointer Item) {
  Integer I = IndexOf(Item);
  if (I < 0) return nullptr;
  Pointer Result = Item;
  FList[I] = nullptr;  // so the removal does not report a deletion
  Delete(I);
  Notify(Result, lnExtracted);
  return Result;
}

Pointer TList::First() const { return Get(0); }
Pointer TList::Last() const { return Get(FCount - 1); }

void TList::Grow() {
  // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: steps of 4 up to 8, of 16 up to 64,
  // then a quarter of the current size.
  Integer Delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  SetCapacity(FCapacity + Delta);
}

Integer TList::IndexOf(Pointer Item) const {
  for (Integer I = 0; I < FCount; ++I)
    if (FList[I] == Item) return I;
  return -1;
}

void TList::Insert(Integer Index, Pointer Item) {
  // Index may equal the count, which appends.
  if (Index < 0 || Index > FCount) Error(kListIndexError, Index);
  if (FCount == FCapacity) Grow();
  if (Index < FCount)
    std::memmove(FList + Index + 1, FList + Index, size_t(FCount - Index) * sizeof(Pointer));
  FList[Index] = Item;
  ++FCount;
  if (Item) Notify(Item, lnAdded);
}

void TList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  if (NewIndex < 0 || NewIndex >= FCount) Error(kListIndexError, NewIndex);
  if (CurIndex < 0 || CurIndex >= FCount) Error(kListIndexError, CurIndex);
  // A move is not a deletion: shift in place without notifications.
  Pointer Item = FList[CurIndex];
  // Only the items between the two positions shift. Moving 1 to 3 in A B C D saves B, moves C and
  // D down and writes B last: A C D B.
  if (CurIndex < NewIndex)
    std::memmove(FList + CurIndex, FList + CurIndex + 1, size_t(NewIndex - CurIndex) * sizeof(Pointer));
  else
    std::memmove(FList + NewIndex + 1, FList + NewIndex, size_t(CurIndex - NewIndex) * sizeof(Pointer));
  FList[NewIndex] = Item;
}

void TList::Put(Integer Index, Pointer Item) {
  if (Index < 0 || Index >= FCount) Error(kListIndexError, Index);
  Pointer Temp = FList[Index];
  // Storing the pointer already there must do nothing: an owning list would otherwise free the
  // object it goes on holding.
  if (Item == Temp) return;
  FList[Index] = Item;
  if (Temp) Notify(Temp, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

Pointer TList::Get(Integer Index) const {
  if (Index < 0 || Index >= FCount) Error(kListIndexError, Index);
  return FList[Index];
}

Integer TList::Remove(Pointer Item) {
  Integer Result = IndexOf(Item);
  if (Result >= 0) Delete(Result);
  return Result;
}

// Compacts in place and keeps the order. J never passes I, so no unread item is overwritten. The
// capacity stays, and no notification is sent.
void TList::Pack() {
  Integer J = 0;
  for (Integer I = 0; I < FCount; ++I)
    if (FList[I]) FList[J++] = FList[I];
  FCount = J;
}

void TList::SetCapacity(Integer NewCapacity) {
  // A capacity below the count is refused rather than cutting items off, so Clear has to empty the
  // list first.
  if (NewCapacity < FCount || NewCapacity > MaxListSize) Error(kListCapacityError, NewCapacity);
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    std::free(FList);
    FList = nullptr;
  } else {
    // The result goes to P first: when realloc fails the old block is still valid, and the list
    // stays intact as the exception leaves.
    auto* P = static_cast<Pointer*>(std::realloc(FList, size_t(NewCapacity) * sizeof(Pointer)));
    if (!P) throw EOutOfMemory(u"Out of memory");
    FList = P;
  }
  FCapacity = NewCapacity;
}

void TList::SetCount(Integer NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize) Error(kListCountError, NewCount);
  // Allocates exactly NewCount slots here, not what the growth rule would give.
  if (NewCount > FCapacity) SetCapacity(NewCount);
  if (NewCount > FCount) {
    std::fill(FList + FCount, FList + NewCount, nullptr);
    FCount = NewCount;
  } else {
    // Going from the end, each Delete has nothing to shift, and each item that is not nil is still
    // notified.
    for (Integer I = FCount - 1; I >= NewCount; --I) Delete(I);
  }
}

// Items that compare equal keep their order. An empty Compare leaves the list as it is.
void TList::Sort(const TListSortCompare& Compare) {
  if (FCount > 1 && Compare)
    std::stable_sort(FList, FList + FCount,
                     [&](Pointer A, Pointer B) { return Compare(A, B) < 0; });
}

void TList::Notify(Pointer, TListNotification) {}

void TList::Assign(TList* ListA, TListAssignOp AOperator, TList* ListB) {
  TList* Source;
  if (ListB) {
    Source = ListB;
    // With two lists this one first becomes a copy of ListA, and ListB is then the operand:
    // laSrcUnique with ListA 1 2 3 and ListB 2 leaves 1 3.
    Assign(ListA);
  } else {
    Source = ListA;
  }
  if (!Source) return;
  switch (AOperator) {
    case laCopy:
      Clear();
      SetCapacity(Source->Count());
      for (Integer I = 0; I < Source->Count(); ++I) Add(Source->FList[I]);
      break;
    case laAnd:
      // Walks down so that a Delete shifts only items already checked.
      for (Integer I = FCount - 1; I >= 0; --I)
        if (Source->IndexOf(FList[I]) < 0) Delete(I);
      break;
    case laOr:
      for (Integer I = 0; I < Source->Count(); ++I)
        if (IndexOf(Source->FList[I]) < 0) Add(Source->FList[I]);
      break;
    case laXor: {
      // The new items are collected before the common ones are deleted; otherwise a common item,
      // once deleted, would look absent and be added back. With 1 2 here and 2 3 in Source, Temp
      // gets 3, the 2 goes, and the result is 1 3.
      TList Temp;
      for (Integer I = 0; I < Source->Count(); ++I)
        if (IndexOf(Source->FList[I]) < 0) Temp.Add(Source->FList[I]);
      for (Integer I = FCount - 1; I >= 0; --I)
        if (Source->IndexOf(FList[I]) >= 0) Delete(I);
      for (Integer I = 0; I < Temp.Count(); ++I) Add(Temp.FList[I]);
      break;
    }
    case laSrcUnique:
      for (Integer I = FCount - 1; I >= 0; --I)
        if (Source->IndexOf(FList[I]) >= 0) Delete(I);
      break;
    case laDestUnique: {
      // Temp is a plain list and frees nothing. The copy below then replaces all former items: 1 2
      // here against 2 3 in Source leaves 3.
      TList Temp;
      for (Integer I = 0; I < Source->Count(); ++I)
        if (IndexOf(Source->FList[I]) < 0) Temp.Add(Source->FList[I]);
      Assign(&Temp);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// TObjectList

void TObjectList::Notify(Pointer Ptr, TListNotification Action) {
  // Extracted items arrive as lnExtracted and so stay alive for the caller.
  if (FOwnsObjects && Action == lnDeleted) Free(static_cast<TObject*>(Ptr));
  TList::Notify(Ptr, Action);
}

Integer TObjectList::FindInstanceOf(TClass AClass, bool AExact, Integer AStartAt) const {
  for (Integer I = std::max(AStartAt, 0); I < Count(); ++I) {
    auto* Obj = static_cast<TObject*>(Get(I));
    if (!Obj) continue;
    if (AExact ? Obj->ClassType() == AClass : Obj->InheritsFrom(AClass)) return I;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// TThreadList

TThreadList::TThreadList() : FList(new TList) {}

TThreadList::~TThreadList() {
  // Waits for a thread that still holds the list. The lock is released again before the mutex
  // member itself is destroyed.
  LockList();
  delete FList;
  FList = nullptr;
  UnlockList();
}

void TThreadList::Add(Pointer Item) {
  // The lock is recursive, so a thread between LockList and UnlockList can still call this without
  // blocking itself.
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (FDuplicates == dupAccept || FList->IndexOf(Item) < 0)
    FList->Add(Item);
  else if (FDuplicates == dupError)
    throw EListError(u"Duplicates not allowed");
}

void TThreadList::Clear() {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FList->Clear();
}

void TThreadList::Remove(Pointer Item) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FList->Remove(Item);
}

// Every call needs an UnlockList on the same thread, also when an exception cuts the work short.
TList* TThreadList::LockList() {
  FLock.lock();
  return FList;
}

void TThreadList::UnlockList() { FLock.unlock(); }

// ---------------------------------------------------------------------------
// Ordered lists

TOrderedList::~TOrderedList() = default;

Pointer TOrderedList::Push(Pointer AItem) {
  PushItem(AItem);
  return AItem;
}

Pointer TOrderedList::Pop() {
  // An empty container is reported here with index -1, before the virtual PopItem runs.
  if (FList.Count() == 0) TList::Error(kListIndexError, -1);
  return PopItem();
}

Pointer TOrderedList::Peek() const {
  if (FList.Count() == 0) TList::Error(kListIndexError, -1);
  return PeekItem();
}

// Items are taken from the end of the inner list; TStack pushes there, TQueue at
// the front.
Pointer TOrderedList::PopItem() {
  Pointer Result = PeekItem();
  FList.Delete(FList.Count() - 1);
  return Result;
}

Pointer TOrderedList::PeekItem() const { return FList.Get(FList.Count() - 1); }

void TStack::PushItem(Pointer AItem) { ItemList().Add(AItem); }
// Shifts all waiting items up by one, so a push costs time in proportion to the count, while
// taking from the end moves nothing.
void TQueue::PushItem(Pointer AItem) { ItemList().Insert(0, AItem); }

// ---------------------------------------------------------------------------
// TBits

namespace {
[[noreturn]] void BitsError() { throw EBitsError(u"Bits index out of range"); }
}  // namespace

void TBits::SetSize(Integer Value) {
  if (Value < 0) BitsError();
  FBits.resize(size_t(Value), false);
}

bool TBits::Bits(Integer Index) const {
  if (Index < 0) BitsError();
  return Index < Size() && FBits[size_t(Index)];
}

void TBits::SetBit(Integer Index, bool Value) {
  if (Index < 0) BitsError();
  // Grows even to store false: SetBit(9, false) on an empty array makes its size 10.
  if (Index >= Size()) SetSize(Index + 1);
  FBits[size_t(Index)] = Value;
}

Integer TBits::OpenBit() const {
  for (Integer I = 0; I < Size(); ++I)
    if (!FBits[size_t(I)]) return I;
  // With no clear bit the result is one past the end, an index that SetBit accepts by growing.
  return Size();
}
