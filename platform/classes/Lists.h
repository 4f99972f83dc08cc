// Pointer lists, object lists, the locked list, ordered containers (stack and
// queue) and the bit array of the platform's Classes/Contnrs units.
//
// Indexes are 0-based and checked: a bad index raises EListError
// "List index out of bounds (%d)". TList keeps its own array so that Capacity is
// exactly what was asked for or what the growth rule gives, as callers that
// preallocate expect.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/rtl/SysUtils.h"

ZEL_DECLARE_EXCEPTION(EListError, Exception)
ZEL_DECLARE_EXCEPTION(EBitsError, Exception)

// The largest element count of a list (the platform's MaxListSize).
constexpr Integer MaxListSize = 0x7FFFFFFF / 16;

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
enum TListAssignOp { laCopy, laAnd, laOr, laXor, laSrcUnique, laDestUnique };
enum TDuplicates { dupIgnore, dupAccept, dupError };

// <0 when Item1 sorts before Item2, 0 when equal, >0 after.
using TListSortCompare = std::function<Integer(Pointer Item1, Pointer Item2)>;

class TList : public TObject {
  ZEL_DECLARE_CLASS(TList, TObject)
  TList() = default;
  ~TList() override;

  Integer Add(Pointer Item);
  virtual void Clear();
  void Delete(Integer Index);
  // Raises EListError with Msg where "%d" is replaced by Data.
  [[noreturn]] static void Error(const String& Msg, Integer Data);
  void Exchange(Integer Index1, Integer Index2);
  // Grows the capacity by the growth rule when the list is full.
  TList* Expand();
  // Removes Item without deleting it (notified as lnExtracted); nullptr when absent.
  Pointer Extract(Pointer Item);
  Pointer First() const;  // EListError when empty
  Pointer Last() const;   // EListError when empty
  Integer IndexOf(Pointer Item) const;
  void Insert(Integer Index, Pointer Item);
  void Move(Integer CurIndex, Integer NewIndex);
  // Index the item had, or -1.
  Integer Remove(Pointer Item);
  // Removes the nil items.
  void Pack();
  void Sort(const TListSortCompare& Compare);
  // laCopy: this becomes ListA; laAnd: keeps items also in ListA; laOr: adds
  // items of ListA not yet here; laXor: symmetric difference; laSrcUnique: keeps
  // items not in ListA; laDestUnique: becomes the items of ListA not here.
  // With ListB, this first becomes ListB and ListA is the operand.
  void Assign(TList* ListA, TListAssignOp AOperator = laCopy, TList* ListB = nullptr);

  Integer Capacity() const { return FCapacity; }
  void SetCapacity(Integer NewCapacity);
  Integer Count() const { return FCount; }
  // Growing fills with nil; shrinking deletes (and notifies) from the end.
  void SetCount(Integer NewCount);
  Pointer Get(Integer Index) const;
  void Put(Integer Index, Pointer Item);
  Pointer Items(Integer Index) const { return Get(Index); }
  Pointer operator[](Integer Index) const { return Get(Index); }
  // The item array itself (valid until the next change of capacity).
  Pointer* List() { return FList; }

 protected:
  virtual void Grow();
  // Called after an item was added, and after it was taken out (extracted or
  // deleted). Never called for nil items.
  virtual void Notify(Pointer Ptr, TListNotification Action);

 private:
  Pointer* FList = nullptr;
  Integer FCount = 0;
  Integer FCapacity = 0;
};

// A list of objects that frees the objects it deletes while OwnsObjects is set.
class TObjectList : public TList {
  ZEL_DECLARE_CLASS(TObjectList, TList)
  TObjectList() = default;
  explicit TObjectList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  // Clears here, while Notify still frees owned objects.
  ~TObjectList() override { Clear(); }

  Integer Add(TObject* AObject) { return TList::Add(AObject); }
  void Insert(Integer Index, TObject* AObject) { TList::Insert(Index, AObject); }
  Integer IndexOf(TObject* AObject) const { return TList::IndexOf(AObject); }
  Integer Remove(TObject* AObject) { return TList::Remove(AObject); }
  TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }
  TObject* Items(Integer Index) const { return static_cast<TObject*>(Get(Index)); }
  TObject* operator[](Integer Index) const { return Items(Index); }
  void SetItem(Integer Index, TObject* AObject) { Put(Index, AObject); }
  // Index of the first object from AStartAt that is of class AClass (exactly, or
  // a descendant when not AExact); -1 when none.
  Integer FindInstanceOf(TClass AClass, bool AExact = true, Integer AStartAt = 0) const;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

 protected:
  void Notify(Pointer Ptr, TListNotification Action) override;

 private:
  bool FOwnsObjects = true;
};

// A list guarded by a recursive lock. LockList returns the inner list, which the
// caller uses until UnlockList.
class TThreadList : public TObject {
  ZEL_DECLARE_CLASS(TThreadList, TObject)
  TThreadList();
  ~TThreadList() override;
  // Adds unless Duplicates forbids it (dupIgnore skips, dupError raises EListError
  // "Duplicates not allowed").
  void Add(Pointer Item);
  void Clear();
  void Remove(Pointer Item);
  TList* LockList();
  void UnlockList();
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

 private:
  TList* FList;
  std::recursive_mutex FLock;
  TDuplicates FDuplicates = dupIgnore;
};

// A stack or queue of pointers (the Contnrs ordered lists). Push adds, Pop
// removes and returns the next item (EListError when empty), Peek returns it.
class TOrderedList : public TObject {
  ZEL_DECLARE_CLASS(TOrderedList, TObject)
  TOrderedList() = default;
  ~TOrderedList() override;
  Integer Count() const { return FList.Count(); }
  bool AtLeast(Integer ACount) const { return FList.Count() >= ACount; }
  Pointer Push(Pointer AItem);
  Pointer Pop();
  Pointer Peek() const;

 protected:
  virtual void PushItem(Pointer AItem) = 0;
  virtual Pointer PopItem();
  virtual Pointer PeekItem() const;
  TList& ItemList() { return FList; }
  const TList& ItemList() const { return FList; }

 private:
  TList FList;
};

// Last in, first out.
class TStack : public TOrderedList {
  ZEL_DECLARE_CLASS(TStack, TOrderedList)

 protected:
  void PushItem(Pointer AItem) override;
};

// First in, first out.
class TQueue : public TOrderedList {
  ZEL_DECLARE_CLASS(TQueue, TOrderedList)

 protected:
  void PushItem(Pointer AItem) override;
};

// Typed forms; they do not own the objects.
class TObjectStack : public TStack {
  ZEL_DECLARE_CLASS(TObjectStack, TStack)
  TObject* Push(TObject* AObject) { return static_cast<TObject*>(TStack::Push(AObject)); }
  TObject* Pop() { return static_cast<TObject*>(TStack::Pop()); }
  TObject* Peek() const { return static_cast<TObject*>(TStack::Peek()); }
};

class TObjectQueue : public TQueue {
  ZEL_DECLARE_CLASS(TObjectQueue, TQueue)
  TObject* Push(TObject* AObject) { return static_cast<TObject*>(TQueue::Push(AObject)); }
  TObject* Pop() { return static_cast<TObject*>(TQueue::Pop()); }
  TObject* Peek() const { return static_cast<TObject*>(TQueue::Peek()); }
};

// A growable array of bits. Reading beyond Size gives false; writing beyond Size
// grows it. A negative index raises EBitsError "Bits index out of range".
class TBits : public TObject {
  ZEL_DECLARE_CLASS(TBits, TObject)
  Integer Size() const { return static_cast<Integer>(FBits.size()); }
  void SetSize(Integer Value);
  bool Bits(Integer Index) const;
  void SetBit(Integer Index, bool Value);
  bool operator[](Integer Index) const { return Bits(Index); }
  // Index of the first clear bit (Size when every bit is set).
  Integer OpenBit() const;

 private:
  std::vector<bool> FBits;
};
