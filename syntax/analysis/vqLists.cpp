/*
 * Implements ordered lists with binary search: items sorted by an integer key, and half-open
 * ranges of positions from StartPos up to, but not including, EndPos. PriorAt underlies the other
 * lookups. A TRangeList can merge neighbours through Add or refuse overlaps through TryInsert.
 * TRangeCollection stacks such lists as layers so that overlapping ranges can be kept, and logs
 * the ranges in order of arrival so that the latest can be taken back.
 */
#include "syntax/analysis/vqLists.h"

#include <algorithm>

ZEL_IMPLEMENT_CLASS(TSortedItem, u"vqLists")
ZEL_IMPLEMENT_CLASS(TRange, u"vqLists")
ZEL_IMPLEMENT_CLASS(TSortedList, u"vqLists")
ZEL_IMPLEMENT_CLASS(TRangeList, u"vqLists")
ZEL_IMPLEMENT_CLASS(TRangeCollection, u"vqLists")

bool BinarySearch(TList* List, TListCompare Compare, Integer Key, Integer& Index) {
  return BinarySearch(
      List ? List->Count() : 0, [&](Integer i) { return Compare(List, i, Key); }, Index);
}

// ---- TSortedList ------------------------------------------------------------

TSortedList::TSortedList(bool OwnsObjects) : FItems(OwnsObjects) {}

TSortedList::~TSortedList() = default;

Integer TSortedList::PriorAt(Integer Key) const {
  Integer index;
  BinarySearch(
      Count(),
      [&](Integer i) {
        const Integer k = Items(i)->GetKey();
        return k < Key ? -1 : (k > Key ? 1 : 0);
      },
      index);
  return index;
}

Integer TSortedList::Add(TSortedItem* Item) {
  const Integer n = Count();
  // Items arriving in key order are appended without a search. Otherwise the item goes right after
  // its prior: with keys 1, 4, 9, a new 5 lands at index 2.
  if (n > 0 && Item->GetKey() < Items(n - 1)->GetKey()) {
    const Integer a = PriorAt(Item->GetKey()) + 1;
    if (a != n) {
      FItems.Insert(a, Item);
      return a;
    }
  }
  FItems.Add(Item);
  return n;
}

Integer TSortedList::IndexOfKey(Integer Key) const {
  const Integer i = PriorAt(Key);
  return (i >= 0 && Items(i)->GetKey() == Key) ? i : -1;
}

TSortedItem* TSortedList::FindItem(Integer Key) const {
  const Integer i = IndexOfKey(Key);
  return i < 0 ? nullptr : Items(i);
}

// ---- TRangeList -------------------------------------------------------------

TRangeList::TRangeList(bool UnionSiblings) : FItems(true), FUnionSiblings(UnionSiblings) {}

TRangeList::~TRangeList() = default;

void TRangeList::Clear() { FItems.Clear(); }

void TRangeList::Insert(Integer Index, TRange* Range) {
  if (Index >= Count())
    FItems.Add(Range);
  else
    FItems.Insert(Index, Range);
}

Integer TRangeList::PriorAt(Integer Pos) const {
  const Integer n = Count();
  const Integer i = FPriorCache;
  // The cached index is only a hint, checked against the present items before use, and it spares
  // the search when positions are asked in rising order. With starts 0, 10, 20, 30 and a cached 1,
  // Pos 25 answers 2 at once.
  if (i >= 0 && i < n - 1 && Pos >= Items(i)->StartPos) {
    if (Pos < Items(i + 1)->StartPos) return i;
    if (i >= n - 2 || Pos < Items(i + 2)->StartPos) return i + 1;
  }
  // The comparison of a position: the range lies behind Pos when Pos < StartPos,
  // before it when Pos >= EndPos, and matches when it contains Pos; so an empty
  // range counts as lying before every position at or behind its start.
  Integer index;
  BinarySearch(
      n,
      [&](Integer k) {
        const TRange* r = Items(k);
        if (Pos < r->StartPos) return 1;
        if (Pos >= r->EndPos) return -1;
        return 0;
      },
      index);
  FPriorCache = index;
  return index;
}

// Finds the range containing Pos or else the first one behind it. With ranges 5 to 8 and 12 to 15,
// Pos 6 gives 0, Pos 9 gives 1 and Pos 20 gives -1.
Integer TRangeList::NextAt(Integer Pos) const {
  const Integer i = PriorAt(Pos);
  if (i == -1) return Count() > 0 ? 0 : -1;
  if (Pos < Items(i)->EndPos) return i;
  return i < Count() - 1 ? i + 1 : -1;
}

Integer TRangeList::RangeAt(Integer Pos) const {
  const Integer i = PriorAt(Pos);
  return (i == -1 || Pos < Items(i)->EndPos) ? i : -1;
}

Integer TRangeList::Join(Integer Index) {
  TRange* a = Items(Index);
  const TRange* b = Items(Index + 1);
  a->EndPos = std::max(a->EndPos, b->EndPos);
  FItems.Delete(Index + 1);
  return Index;
}

// Takes ownership of Range. Joining frees the right-hand range of the pair, which can be Range
// itself, so callers must go on with the returned index and not with the pointer.
Integer TRangeList::Add(TRange* Range) {
  const Integer n = Count();
  if (n == 0 || Items(n - 1)->EndPos < Range->StartPos) {
    FItems.Add(Range);
    return n;
  }
  const Integer a = PriorAt(Range->StartPos);
  Integer b = a + 1;
  Insert(b, Range);
  if (a != -1 && Touches(Items(a)->EndPos, Range->StartPos)) b = Join(a);
  while (b + 1 < Count() && Touches(Items(b)->EndPos, Items(b + 1)->StartPos)) b = Join(b);
  return b;
}

void TRangeList::Extract(TRange* Range) {
  // The ranges are ordered by their starts: the first starting at Range's.
  Integer lo = 0, hi = Count();
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (Items(mid)->StartPos < Range->StartPos)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Several ranges can share a start when some are empty, so the object itself is compared.
  for (Integer i = lo; i < Count() && Items(i)->StartPos == Range->StartPos; ++i)
    if (Items(i) == Range) {
      FItems.List()[static_cast<size_t>(i)] = nullptr;  // removed, not freed
      FItems.Delete(i);
      FPriorCache = -1;
      return;
    }
}

// Takes Range only if it overlaps nothing; on false it still belongs to the caller. Between 0 to 5
// and 10 to 15, the range 5 to 10 fits because touching is allowed, while 5 to 11 is refused.
bool TRangeList::TryInsert(TRange* Range) {
  const Integer n = Count();
  if (n == 0 || Range->StartPos >= Items(n - 1)->EndPos) {
    FItems.Add(Range);
    return true;
  }
  if (Range->StartPos >= Items(n - 1)->StartPos) return false;
  const Integer i = NextAt(Range->StartPos);
  if (i == -1) {
    FItems.Add(Range);
    return true;
  }
  if (Items(i)->StartPos < Range->EndPos) return false;
  if (i > 0 && Range->StartPos < Items(i - 1)->EndPos) return false;
  Insert(i, Range);
  return true;
}

bool TRangeList::ContentChanged(Integer Pos, Integer Delta) {
  Integer i = PriorAt(Pos);
  if (i != -1 && Items(i)->EndPos >= Pos) {
    FItems.Delete(i);  // it contains Pos or ends right at it
  } else {
    ++i;
    if (i >= Count()) return false;
  }
  // Pos - Delta is the end of the deleted text. With Pos 10 and Delta -3, ranges starting at 13 or
  // before are dropped, and one at 20 to 25 becomes 17 to 22.
  if (Delta < 0)
    while (i < Count() && Items(i)->StartPos <= Pos - Delta) FItems.Delete(i);
  for (Integer k = i; k < Count(); ++k) {
    TRange* r = Items(k);
    r->StartPos += Delta;
    r->EndPos += Delta;
  }
  return true;
}

Integer TRangeList::ClearFromPos(Integer Pos, TRangeList* CopyTo) {
  const Integer i = NextAt(Pos);
  if (i == -1) return Pos;
  // A range that contains Pos goes as a whole, so the answer can lie before Pos: with a range 8 to
  // 12 and Pos 10 it is 8.
  const Integer result = std::min(Pos, Items(i)->StartPos);
  const Integer n = Count();
  if (CopyTo) {
    CopyTo->Clear();
    CopyTo->FItems.SetCapacity(n - i);
    Pointer* slots = FItems.List();
    for (Integer k = i; k < n; ++k) {
      CopyTo->FItems.Add(static_cast<TObject*>(slots[k]));
      slots[k] = nullptr;  // moved: not freed below
    }
  }
  for (Integer k = n - 1; k >= i; --k) FItems.Delete(k);
  return result;
}

// ---- TRangeCollection -------------------------------------------------------

TRangeCollection::~TRangeCollection() = default;

// The first layer with room takes the range: after 0 to 10 in layer 0, the range 5 to 8 opens
// layer 1, and 12 to 15 goes back to layer 0. Source must not fall from call to call, since
// Truncate stops at the first smaller one from the end.
void TRangeCollection::Add(TRange* Range, Integer Source) {
  for (Integer k = 0; k < LayerCount(); ++k)
    if (Layers(k)->TryInsert(Range)) {
      FLog.push_back({Range, k, Source});
      return;
    }
  auto* layer = new TRangeList(false);
  FLayers.Add(layer);
  FLog.push_back({Range, LayerCount() - 1, Source});
  layer->Add(Range);
}

void TRangeCollection::Truncate(Integer From) {
  while (!FLog.empty() && FLog.back().Source >= From) {
    const TLogEntry e = FLog.back();
    FLog.pop_back();
    Layers(e.Layer)->Extract(e.Range);
    delete e.Range;
  }
  // A layer holds its first range from its making on: the layers made for the
  // ranges taken back are the last ones, and empty now.
  while (LayerCount() > 0 && Layers(LayerCount() - 1)->Count() == 0) FLayers.Delete(LayerCount() - 1);
}

void TRangeCollection::TakeAll(std::vector<std::pair<TRange*, Integer>>& Out) {
  Out.clear();
  Out.reserve(FLog.size());
  for (const TLogEntry& e : FLog) {
    // Ranges leave their layers first, so clearing the layers frees none of them; they now belong
    // to the caller.
    Layers(e.Layer)->Extract(e.Range);
    Out.emplace_back(e.Range, e.Source);
  }
  FLog.clear();
  FLayers.Clear();
}

// A layer has no overlaps and so adds at most one range. The answer is the nearest edge behind
// Pos, or -1: for 0 to 10 and 5 to 8, Pos 6 lists both and answers 8.
Integer TRangeCollection::GetRangesAtPos(TList* List, Integer Pos) const {
  Integer next = -1;
  for (Integer k = 0; k < LayerCount(); ++k) {
    const TRangeList* layer = Layers(k);
    const Integer r = layer->NextAt(Pos);
    if (r == -1) continue;
    TRange* range = layer->Items(r);
    Integer edge;
    if (Pos >= range->StartPos) {
      List->Add(range);
      edge = range->EndPos;
    } else {
      edge = range->StartPos;
    }
    if (next == -1 || edge < next) next = edge;
  }
  return next;
}

void TRangeCollection::GetRangesInSpan(TList* List, Integer FromPos, Integer ToPos) const {
  for (Integer k = 0; k < LayerCount(); ++k) {
    const TRangeList* layer = Layers(k);
    const Integer first = layer->NextAt(FromPos);
    if (first == -1) continue;
    // The first range may begin before FromPos, and the list is ordered within a layer but not
    // across layers.
    for (Integer r = first; r < layer->Count() && layer->Items(r)->StartPos < ToPos; ++r) List->Add(layer->Items(r));
  }
}
