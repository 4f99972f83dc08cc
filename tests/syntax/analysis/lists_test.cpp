// Sorted lists, range lists and range collections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/analysis/vqLists.h"

namespace {

using TSpans = std::vector<std::pair<Integer, Integer>>;

// Goes through Add, so the list's own merging applies, and adds to whatever the list already
// holds. The list takes over the new ranges.
void Fill(TRangeList& L, const TSpans& Spans) {
  for (auto [s, e] : Spans) L.Add(new TRange(s, e));
}

TSpans Spans(const TRangeList& L) {
  TSpans r;
  for (Integer i = 0; i < L.Count(); ++i) r.emplace_back(L.Items(i)->StartPos, L.Items(i)->EndPos);
  return r;
}

TEST(BinarySearch, AnswersMatchOrLastBefore) {
  const std::vector<Integer> keys = {10, 20, 30};
  // The comparison gives the item's key minus the wanted key: negative while the item lies before
  // it, zero on a match.
  auto search = [&](Integer Key, Integer Count, Integer& Index) {
    return BinarySearch(Count, [&](Integer i) { return keys[i] - Key; }, Index);
  };
  // Starts at a value no search here can give, so an index left unset would be noticed.
  Integer idx = 99;
  EXPECT_FALSE(search(5, 0, idx));
  EXPECT_EQ(idx, -1) << "empty list";
  EXPECT_FALSE(search(5, 3, idx));
  EXPECT_EQ(idx, -1) << "before every item";
  EXPECT_FALSE(search(35, 3, idx));
  EXPECT_EQ(idx, 2) << "behind every item";
  // 25 lies between 20 and 30, so the answer is no match and index 1, the last item before it.
  EXPECT_FALSE(search(25, 3, idx));
  EXPECT_EQ(idx, 1);
  EXPECT_TRUE(search(30, 3, idx));
  EXPECT_EQ(idx, 2);
}

// Key decides the order; Tag only tells items with equal keys apart, so that the test can see
// which came first.
struct TKeyItem : TSortedItem {
  Integer Key;
  Integer Tag;
  TKeyItem(Integer K, Integer T) : Key(K), Tag(T) {}
  Integer GetKey() const override { return Key; }
};

TEST(SortedList, KeepsKeyOrderAndArrivalOfEqualKeys) {
  TSortedList L(true);
  EXPECT_EQ(L.Add(new TKeyItem(5, 1)), 0);
  EXPECT_EQ(L.Add(new TKeyItem(3, 2)), 0);
  // The second item with key 5 goes behind the first one, which stands at index 1 by now.
  EXPECT_EQ(L.Add(new TKeyItem(5, 3)), 2);
  EXPECT_EQ(L.Add(new TKeyItem(9, 4)), 3);
  std::string order;
  for (Integer i = 0; i < L.Count(); ++i) {
    auto* it = static_cast<TKeyItem*>(L.Items(i));
    order += std::to_string(it->Key) + "/" + std::to_string(it->Tag) + " ";
  }
  EXPECT_EQ(order, "3/2 5/1 5/3 9/4 ");
  // An exact search fails for 4, while PriorAt falls back to the last item with a smaller key, the
  // 3 at index 0.
  EXPECT_EQ(L.IndexOfKey(4), -1);
  EXPECT_EQ(L.PriorAt(4), 0);
  EXPECT_EQ(L.PriorAt(1), -1);
  EXPECT_EQ(L.FindItem(9), L.Items(3));
  EXPECT_EQ(L.FindItem(7), nullptr);
  EXPECT_THROW(L.Items(4), EListError);
  EXPECT_THROW(L.Delete(-1), EListError);
  L.Delete(0);
  EXPECT_EQ(L.Count(), 3);
}

TEST(RangeList, AddMergesTouchingOnlyWithUnionSiblings) {
  TRangeList joined(true), apart(false);
  Fill(joined, {{0, 5}, {5, 10}});
  Fill(apart, {{0, 5}, {5, 10}});
  EXPECT_EQ(Spans(joined), (TSpans{{0, 10}}));
  EXPECT_EQ(Spans(apart), (TSpans{{0, 5}, {5, 10}}));

  TRangeList L(true);
  Fill(L, {{0, 3}, {4, 6}, {10, 12}, {40, 50}});
  // 2 to 30 overlaps the first three ranges, so all four become one from the lowest start, 0, to
  // the highest end, 30. The range from 40 is out of reach and stays.
  EXPECT_EQ(L.Add(new TRange(2, 30)), 0);
  EXPECT_EQ(Spans(L), (TSpans{{0, 30}, {40, 50}}));
  // 32 does not touch the end at 30, so nothing merges and the new index is returned.
  EXPECT_EQ(L.Add(new TRange(32, 35)), 1) << "inserted between";
  EXPECT_EQ(L.Add(new TRange(60, 60)), 3) << "an empty range is kept";
  EXPECT_EQ(Spans(L), (TSpans{{0, 30}, {32, 35}, {40, 50}, {60, 60}}));
}

TEST(RangeList, Lookups) {
  TRangeList L(false);
  Fill(L, {{5, 10}, {10, 10}, {12, 20}});
  // Ranges include their start but not their end. At 10 the first range is over and the empty one
  // holds nothing, so At is -1, yet Prior is 1 because that range starts there. Next is the range
  // holding the position or, failing that, the first one behind it.
  struct {
    Integer Pos, Prior, At, Next;
  } rows[] = {
      {0, -1, -1, 0}, {5, 0, 0, 0},   {9, 0, 0, 0},    {10, 1, -1, 2},  // the empty range never contains
      {11, 1, -1, 2}, {12, 2, 2, 2}, {19, 2, 2, 2}, {20, 2, -1, -1}, {99, 2, -1, -1},
  };
  for (auto r : rows) {
    SCOPED_TRACE(r.Pos);
    EXPECT_EQ(L.PriorAt(r.Pos), r.Prior);
    EXPECT_EQ(L.RangeAt(r.Pos), r.At);
    EXPECT_EQ(L.NextAt(r.Pos), r.Next);
  }
  // Walking back after the cache was set forward still answers right.
  EXPECT_EQ(L.PriorAt(20), 2);
  EXPECT_EQ(L.PriorAt(6), 0);
  TRangeList empty;
  EXPECT_EQ(empty.PriorAt(3), -1);
  EXPECT_EQ(empty.NextAt(3), -1);
  EXPECT_EQ(empty.RangeAt(3), -1);
}

TEST(RangeList, TryInsertRefusesOverlap) {
  TRangeList L(false);
  Fill(L, {{0, 5}, {10, 15}});
  // Overlaps both neighbours. A refused range is not taken over, so the caller must delete it; an
  // accepted one belongs to the list.
  auto* over = new TRange(4, 11);
  EXPECT_FALSE(L.TryInsert(over));
  delete over;  // still ours
  auto* inLast = new TRange(12, 13);
  EXPECT_FALSE(L.TryInsert(inLast));
  delete inLast;
  EXPECT_TRUE(L.TryInsert(new TRange(5, 10))) << "touching both neighbours";
  EXPECT_TRUE(L.TryInsert(new TRange(15, 16)));
  EXPECT_EQ(Spans(L), (TSpans{{0, 5}, {5, 10}, {10, 15}, {15, 16}}));
}

TEST(RangeList, ContentChangedFollowsEdits) {
  // Ranges the edit touches are dropped, those behind it move by Delta, and the answer tells
  // whether the list changed. In the second row the text from 6 to 10 goes: 7 to 9 lies inside and
  // 10 to 12 starts at its end, so both are dropped, while 15 to 20 moves to 11 to 16.
  const struct {
    TSpans Before;
    Integer Pos, Delta;
    bool Answer;
    TSpans After;
  } rows[] = {
      {{{0, 5}, {8, 9}, {12, 20}}, 8, 3, true, {{0, 5}, {15, 23}}},
      {{{0, 5}, {7, 9}, {10, 12}, {15, 20}}, 6, -4, true, {{0, 5}, {11, 16}}},
      {{{0, 5}}, 5, 2, true, {}},  // ends at the edit: goes
      {{{0, 5}}, 7, 2, false, {{0, 5}}},
      {{}, 0, 2, false, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Pos);
    TRangeList L(false);
    Fill(L, r.Before);
    EXPECT_EQ(L.ContentChanged(r.Pos, r.Delta), r.Answer);
    EXPECT_EQ(Spans(L), r.After);
  }
}

TEST(RangeList, ClearFromPosMovesOrFrees) {
  TRangeList L(false), copy(false);
  Fill(L, {{0, 5}, {6, 9}, {12, 14}});
  // 7 lies inside 6 to 9, so that whole range goes and the answer moves back to its start.
  EXPECT_EQ(L.ClearFromPos(7), 6);
  EXPECT_EQ(Spans(L), (TSpans{{0, 5}}));

  Fill(L, {{6, 9}, {12, 14}});
  Fill(copy, {{100, 101}});
  // 10 falls in a gap, so the answer is the position itself, not the start of the range moved out.
  EXPECT_EQ(L.ClearFromPos(10, &copy), 10);
  EXPECT_EQ(Spans(L), (TSpans{{0, 5}, {6, 9}}));
  EXPECT_EQ(Spans(copy), (TSpans{{12, 14}})) << "moved, the old content cleared";
  EXPECT_EQ(L.ClearFromPos(50), 50) << "nothing behind";
}

TEST(RangeCollection, LayersHoldOverlappingRanges) {
  TRangeCollection C;
  C.Add(new TRange(0, 10));
  C.Add(new TRange(5, 15));
  // 5 to 15 clashed with the first range and opened a second layer; 12 to 20 starts behind 10 and
  // so fits into the first one.
  C.Add(new TRange(12, 20));
  ASSERT_EQ(C.LayerCount(), 2);
  EXPECT_EQ(Spans(*C.Layers(0)), (TSpans{{0, 10}, {12, 20}}));
  EXPECT_EQ(Spans(*C.Layers(1)), (TSpans{{5, 15}}));

  TList found;
  // The result is the next position where the set of ranges changes: at 6 both ranges are open and
  // the nearer end is 10.
  EXPECT_EQ(C.GetRangesAtPos(&found, 6), 10);
  ASSERT_EQ(found.Count(), 2);
  EXPECT_EQ(static_cast<TRange*>(found[0])->StartPos, 0);
  EXPECT_EQ(static_cast<TRange*>(found[1])->StartPos, 5);
  found.Clear();
  EXPECT_EQ(C.GetRangesAtPos(&found, 11), 12) << "next change: a start";
  EXPECT_EQ(found.Count(), 1);
  found.Clear();
  EXPECT_EQ(C.GetRangesAtPos(&found, 30), -1);
  EXPECT_EQ(found.Count(), 0);

  C.GetRangesInSpan(&found, 8, 13);
  ASSERT_EQ(found.Count(), 3);
  // Results come layer by layer, not by start, so 5 to 15 is last.
  EXPECT_EQ(static_cast<TRange*>(found[2])->StartPos, 5);
  C.Clear();
  EXPECT_EQ(C.GetRangesAtPos(&found, 0), -1);
}

}  // namespace
