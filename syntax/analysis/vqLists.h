// Ordered containers on which the editor keeps positions in its text: tokens,
// block ranges, folded, styled and hyperlink ranges, key-mapping entries.
//
//  - TSortedList: keyed items in ascending key order;
//  - TRangeList: half-open character ranges [StartPos, EndPos) that never
//    overlap, kept in order, merged on insertion, following edits of the text;
//  - TRangeCollection: layers of range lists for ranges that may overlap.
//
// Positions are character offsets from 0, end exclusive. Every lookup is a
// binary search; TRangeList keeps the index of its last answer as a starting
// guess, checked against the items each time, so walking forward through
// neighbouring positions costs two comparisons.
#pragma once

#include <utility>
#include <vector>

#include <utility>

#include "platform/classes/Lists.h"

// Compare(ItemIndex) < 0 when the item lies before the key, 0 when it matches,
// > 0 when it lies behind. True with Index of a match; else false with Index of
// the last item before the key (-1 when none, also for an empty list).
template <class TCompare>
bool BinarySearch(Integer Count, TCompare&& Compare, Integer& Index) {
  if (Count <= 0) {
    Index = -1;
    return false;
  }
  Integer lo = 0, hi = Count - 1;
  while (hi >= lo) {
    const Integer mid = static_cast<Integer>(static_cast<unsigned>(lo + hi) >> 1);
    const Integer c = Compare(mid);
    if (c < 0) {
      lo = mid + 1;
    } else if (c == 0) {
      Index = mid;
      return true;
    } else {
      hi = mid - 1;
    }
  }
  Index = lo >= Count ? Count - 1 : lo;
  if (Index >= 0 && Compare(Index) > 0) --Index;
  return false;
}

// The same over a platform list with a comparison of (List, ItemIndex, Key).
using TListCompare = Integer (*)(TList* List, Integer ItemIndex, Integer Key);
bool BinarySearch(TList* List, TListCompare Compare, Integer Key, Integer& Index);

class TSortedItem : public TObject {
  ZEL_DECLARE_CLASS(TSortedItem, TObject)
  // Abstract: the base class has no key (and cannot be created on its own).
  virtual Integer GetKey() const = 0;
};

class TRange : public TSortedItem {
  ZEL_DECLARE_CLASS(TRange, TSortedItem)
  TRange(Integer AStartPos, Integer AEndPos) : StartPos(AStartPos), EndPos(AEndPos) {}
  Integer StartPos;
  Integer EndPos;  // exclusive
  Integer GetKey() const override { return StartPos; }
  Integer Size() const { return EndPos - StartPos; }
};

class TSortedList : public TObject {
  ZEL_DECLARE_CLASS(TSortedList, TObject)
  // OwnsObjects: items are freed when deleted, cleared and with the list.
  explicit TSortedList(bool OwnsObjects);
  ~TSortedList() override;
  // Inserts in key order (an item with a key not below the last is appended, so
  // equal keys keep their order of arrival); answers the index used.
  Integer Add(TSortedItem* Item);
  void Delete(Integer Index) { FItems.Delete(Index); }
  void Clear() { FItems.Clear(); }
  Integer Count() const { return FItems.Count(); }
  TSortedItem* Items(Integer Index) const { return static_cast<TSortedItem*>(FItems.Get(Index)); }
  // Items without the index check, for callers that checked it.
  TSortedItem* At(Integer Index) const {
    return static_cast<TSortedItem*>(const_cast<TObjectList&>(FItems).List()[static_cast<size_t>(Index)]);
  }
  // Index of an item with key Key (any one the search meets), else of the last
  // item with a smaller key; -1 when none.
  Integer PriorAt(Integer Key) const;
  Integer IndexOfKey(Integer Key) const;
  TSortedItem* FindItem(Integer Key) const;

 private:
  TObjectList FItems;
};

class TRangeList : public TObject {
  ZEL_DECLARE_CLASS(TRangeList, TObject)
  // UnionSiblings: a range that ends where the next begins is fused with it.
  explicit TRangeList(bool UnionSiblings = true);
  ~TRangeList() override;

  Integer Count() const { return FItems.Count(); }
  TRange* Items(Integer Index) const { return static_cast<TRange*>(FItems.Get(Index)); }
  // Items without the index check, for callers that checked it (the tokenizer's
  // passes read tokens at every step).
  TRange* At(Integer Index) const {
    return static_cast<TRange*>(const_cast<TObjectList&>(FItems).List()[static_cast<size_t>(Index)]);
  }
  // Frees the range.
  void Delete(Integer Index) { FItems.Delete(Index); }
  // Removes Range (held here) without freeing it.
  void Extract(TRange* Range);
  virtual void Clear();
  bool UnionSiblings() const { return FUnionSiblings; }

  // Last range whose StartPos <= Pos (containing Pos or wholly before it); -1
  // when Pos lies before every range.
  Integer PriorAt(Integer Pos) const;
  // The range containing Pos; -1 when none.
  Integer RangeAt(Integer Pos) const;
  // The range containing Pos, else the first starting behind Pos; -1 when neither.
  Integer NextAt(Integer Pos) const;
  bool Touches(Integer EndPos, Integer StartPos) const {
    return FUnionSiblings ? EndPos >= StartPos : EndPos > StartPos;
  }
  // Merges the range at Index+1 into the one at Index (freeing it); answers Index.
  virtual Integer Join(Integer Index);
  // Inserts and merges; the list owns the range, which may already be freed
  // (merged) when Add returns: use the answered index of the range holding it.
  virtual Integer Add(TRange* Range);
  // Inserts only where the range overlaps nothing held (touching is fine);
  // false leaves the list and the ownership of Range unchanged.
  bool TryInsert(TRange* Range);
  // Follows an edit at Pos: Delta characters inserted (> 0) or -Delta deleted.
  // The range containing or ending at Pos goes, and so do ranges starting inside
  // a deleted stretch or right at its end; ranges behind move by Delta. False
  // when nothing lies behind the edit (nothing changed).
  bool ContentChanged(Integer Pos, Integer Delta);
  // Removes every range from NextAt(Pos) on, moving them into CopyTo (cleared
  // first) when given; answers the position from which ranges are now missing.
  virtual Integer ClearFromPos(Integer Pos, TRangeList* CopyTo = nullptr);

 protected:
  void Insert(Integer Index, TRange* Range);

 private:
  TObjectList FItems;
  bool FUnionSiblings;
  mutable Integer FPriorCache = -1;
};

class TRangeCollection : public TObject {
  ZEL_DECLARE_CLASS(TRangeCollection, TObject)
  TRangeCollection() = default;
  ~TRangeCollection() override;
  // The first layer that takes the range without overlap keeps it; else a new
  // layer. Source tags the range with what it was made from (ascending over
  // the Adds), so that the latest ranges can be taken back (Truncate).
  void Add(TRange* Range, Integer Source = -1);
  void Clear() {
    FLayers.Clear();
    FLog.clear();
  }
  // Frees the ranges added with a Source of From or more (the latest ones):
  // the collection is then exactly as it was before they were added.
  void Truncate(Integer From);
  // Moves every range out, in the order of their Adds (with their sources);
  // the collection is left empty and owns none of them.
  void TakeAll(std::vector<std::pair<TRange*, Integer>>& Out);
  Integer LayerCount() const { return FLayers.Count(); }
  TRangeList* Layers(Integer Index) const { return static_cast<TRangeList*>(FLayers.Get(Index)); }
  // Appends (List is not cleared) every range containing Pos, layer by layer;
  // answers the nearest position behind Pos where that set can change, -1 when
  // no layer has a range at or behind Pos.
  Integer GetRangesAtPos(TList* List, Integer Pos) const;
  // Appends, layer by layer, the ranges from NextAt(FromPos) on that start before ToPos.
  void GetRangesInSpan(TList* List, Integer FromPos, Integer ToPos) const;

 private:
  TObjectList FLayers;
  struct TLogEntry {
    TRange* Range;
    Integer Layer, Source;
  };
  std::vector<TLogEntry> FLog;  // the Adds in order
};
