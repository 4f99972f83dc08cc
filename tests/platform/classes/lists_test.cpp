/*
 * Checks the pointer lists and the containers related to them: order, notifications, ownership,
 * growth, locking and error messages. Most tests store small integers cast to pointers, so
 * contents can be compared as plain numbers and no item is dereferenced. Ownership is tested with
 * real objects that count their live instances, and notifications with a list that logs them.
 * Steps within a test build on each other, so an inserted or removed call shifts the expected
 * values after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/classes/Lists.h"

namespace {
// P and V are inverses. P(0) is nullptr, so a zero in an expected list means a nil item.
Pointer P(NativeInt V) { return reinterpret_cast<Pointer>(V); }
NativeInt V(Pointer P) { return reinterpret_cast<NativeInt>(P); }

std::vector<NativeInt> Items(const TList& L) {
  std::vector<NativeInt> R;
  for (Integer I = 0; I < L.Count(); ++I) R.push_back(V(L[I]));
  return R;
}

// Records notifications.
class TLoggingList : public TList {
 public:
  std::vector<std::pair<NativeInt, TListNotification>> Log;

 protected:
  void Notify(Pointer Ptr, TListNotification Action) override { Log.push_back({V(Ptr), Action}); }
};

// Counts live instances so ownership is visible.
class TCounted : public TObject {
 public:
  // The counter is held by reference and must outlive the object, whose destructor still writes to
  // it.
  explicit TCounted(int& C) : FCount(C) { ++FCount; }
  ~TCounted() override { --FCount; }

 private:
  int& FCount;
};
}  // namespace

TEST(TList, EditingKeepsOrderAndNotifies) {
  TLoggingList L;
  L.Add(P(1));
  L.Add(P(2));
  L.Insert(0, P(3));
  L.Add(nullptr);
  EXPECT_EQ(Items(L), (std::vector<NativeInt>{3, 1, 2, 0}));
  // The target index applies after the item is taken out: 3,1,2,0 without the 3 is 1,2,0, and
  // inserting at 2 gives 1,2,3,0.
  L.Move(0, 2);
  EXPECT_EQ(Items(L), (std::vector<NativeInt>{1, 2, 3, 0}));
  L.Exchange(0, 2);
  EXPECT_EQ(Items(L), (std::vector<NativeInt>{3, 2, 1, 0}));
  EXPECT_EQ(L.Remove(P(2)), 1);
  EXPECT_EQ(L.Remove(P(99)), -1);
  EXPECT_EQ(L.Extract(P(1)), P(1));
  EXPECT_EQ(L.Extract(P(1)), nullptr);
  L.Pack();
  EXPECT_EQ(Items(L), (std::vector<NativeInt>{3}));
  EXPECT_EQ(L.First(), P(3));
  EXPECT_EQ(L.Last(), P(3));
  // Called explicitly because the override of Notify is no longer reachable once the base
  // destructor runs, so a deletion made there would not be logged.
  L.Clear();
  // nil items are never notified; a move or exchange is not a deletion.
  std::vector<std::pair<NativeInt, TListNotification>> Want = {
      {1, lnAdded}, {2, lnAdded}, {3, lnAdded}, {2, lnDeleted}, {1, lnExtracted}, {3, lnDeleted}};
  EXPECT_EQ(L.Log, Want);
}

TEST(TList, IndexErrorsNameTheIndex) {
  TList L;
  // One item sets the limits below: Insert accepts index 0 or 1 but not 2, and a capacity of 0 is
  // too small for the item held.
  L.Add(P(1));
  struct Case {
    std::function<void()> Op;
    const char16_t* Message;
  } Cases[] = {
      {[&] { L.Get(1); }, u"List index out of bounds (1)"},
      {[&] { L.Delete(-1); }, u"List index out of bounds (-1)"},
      {[&] { L.Insert(2, nullptr); }, u"List index out of bounds (2)"},
      {[&] { L.Move(0, 5); }, u"List index out of bounds (5)"},
      {[&] { L.SetCapacity(0); }, u"List capacity out of bounds (0)"},
      {[&] { L.SetCount(-1); }, u"List count out of bounds (-1)"},
  };
  for (auto& C : Cases) {
    try {
      C.Op();
      ADD_FAILURE() << "no error";
    } catch (const EListError& E) {
      EXPECT_EQ(E.Message, C.Message);
    }
  }
  TList Empty;
  EXPECT_THROW(Empty.First(), EListError);
}

TEST(TList, CapacityGrowthAndCount) {
  TList L;
  std::vector<Integer> Caps;
  for (int I = 0; I < 100; ++I) {
    // Notes the capacity just before the Add that outgrows it. It grows by 4 up to 12, then by 16
    // up to 76, then by a quarter: 76 + 19 = 95.
    if (L.Count() == L.Capacity()) Caps.push_back(L.Capacity());
    L.Add(P(I));
  }
  EXPECT_EQ(Caps, (std::vector<Integer>{0, 4, 8, 12, 28, 44, 60, 76, 95}));
  L.SetCount(102);
  EXPECT_EQ(L[101], nullptr);
  L.SetCount(3);
  EXPECT_EQ(Items(L), (std::vector<NativeInt>{0, 1, 2}));
}

TEST(TList, SortAndAssignOperators) {
  TList L;
  for (NativeInt X : {5, 3, 9, 1}) L.Add(P(X));
  // Narrowing the difference to Integer is fine for these small values; for real addresses it
  // could change the sign and break the order.
  L.Sort([](Pointer A, Pointer B) { return Integer(V(A) - V(B)); });
  EXPECT_EQ(Items(L), (std::vector<NativeInt>{1, 3, 5, 9}));

  TList A, B;
  for (NativeInt X : {1, 2, 3}) A.Add(P(X));
  for (NativeInt X : {2, 3, 4}) B.Add(P(X));
  struct Case {
    TListAssignOp Op;
    std::vector<NativeInt> Want;
  } Cases[] = {
      {laCopy, {2, 3, 4}},   {laAnd, {2, 3}},    {laOr, {1, 2, 3, 4}},
      {laXor, {1, 4}},       {laSrcUnique, {1}}, {laDestUnique, {4}},
  };
  for (auto& C : Cases) {
    TList D;
    D.Assign(&A);
    // D starts as A and is combined with B. laSrcUnique keeps what only D had (1), laDestUnique
    // what only B has (4).
    D.Assign(&B, C.Op);
    EXPECT_EQ(Items(D), C.Want) << int(C.Op);
  }
  TList D;
  D.Assign(&B, laAnd, &A);  // this becomes A first
  EXPECT_EQ(Items(D), (std::vector<NativeInt>{2, 3}));
}

TEST(TObjectList, OwnsWhatItDeletes) {
  int Live = 0;
  {
    TObjectList L;
    L.Add(new TCounted(Live));
    L.Add(new TCounted(Live));
    auto* Kept = new TCounted(Live);
    L.Add(Kept);
    L.Delete(0);
    EXPECT_EQ(Live, 2);
    EXPECT_EQ(L.Extract(Kept), Kept);
    EXPECT_EQ(Live, 2);
    // Extract gave the object back without freeing it, so the test must delete it.
    delete Kept;
    EXPECT_EQ(L.FindInstanceOf(TObject::StaticClass(), true), 0);
    EXPECT_EQ(L.FindInstanceOf(TObject::StaticClass(), false, 1), -1);
  }
  EXPECT_EQ(Live, 0);
  TObjectList NotOwning(false);
  // A stack object must not be deleted by a list, so this list was created as not owning.
  TCounted Stack(Live);
  NotOwning.Add(&Stack);
  NotOwning.Clear();
  EXPECT_EQ(Live, 1);
}

TEST(TThreadList, DuplicatesAndLocking) {
  TThreadList L;
  L.Add(P(1));
  L.Add(P(1));
  // LockList leaves the lock held after this line, so the UnlockList below has to follow.
  EXPECT_EQ(L.LockList()->Count(), 1);
  L.UnlockList();
  L.SetDuplicates(dupError);
  EXPECT_THROW(L.Add(P(1)), EListError);
  L.SetDuplicates(dupAccept);
  L.Add(P(1));
  TList* Inner = L.LockList();
  L.Remove(P(1));  // the lock is recursive
  EXPECT_EQ(Inner->Count(), 1);
  L.UnlockList();
}

TEST(OrderedLists, StackAndQueueOrder) {
  TStack S;
  TQueue Q;
  for (NativeInt X : {1, 2, 3}) {
    S.Push(P(X));
    Q.Push(P(X));
  }
  EXPECT_EQ(V(S.Peek()), 3);
  EXPECT_TRUE(S.AtLeast(3));
  // Braces fix the evaluation order from left to right, so the pops happen in the order written;
  // function arguments would not guarantee that.
  EXPECT_EQ((std::vector<NativeInt>{V(S.Pop()), V(S.Pop()), V(S.Pop())}), (std::vector<NativeInt>{3, 2, 1}));
  EXPECT_EQ((std::vector<NativeInt>{V(Q.Pop()), V(Q.Pop()), V(Q.Pop())}), (std::vector<NativeInt>{1, 2, 3}));
  EXPECT_THROW(S.Pop(), EListError);
  EXPECT_THROW(Q.Peek(), EListError);
}

TEST(TBits, GrowsOnWriteAndFindsOpenBit) {
  TBits B;
  // Reading past the end gives false and does not grow the set; writing bit 5 later makes the size
  // 6.
  EXPECT_FALSE(B[100]);
  EXPECT_EQ(B.Size(), 0);
  B.SetBit(0, true);
  B.SetBit(1, true);
  B.SetBit(5, true);
  EXPECT_EQ(B.Size(), 6);
  EXPECT_EQ(B.OpenBit(), 2);
  B.SetBit(2, true), B.SetBit(3, true), B.SetBit(4, true);
  // With no bit open, the result is the size, the first index that a write would add.
  EXPECT_EQ(B.OpenBit(), 6);
  EXPECT_THROW(B.Bits(-1), EBitsError);
  EXPECT_THROW(B.SetSize(-1), EBitsError);
}
