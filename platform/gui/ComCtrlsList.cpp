// The list view: columns and items, their stream form, the four view styles laid
// out and painted by the view itself, the header of the report view, the mouse and
// the keys with single and multiple selection, label editing, sorting, icons placed
// by the program or dragged by the user, and the OwnerData (virtual) mode.
#include <algorithm>
#include <unordered_set>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/ComCtrlsInternal.h"
#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

// Keeps a list's columns and items and shows them as icons, small icons, a list or a report. A
// change to items or columns ends in ItemsChanged, which drops the cached icon places, clamps the
// scroll, sets the bars and repaints. Painting, hit tests, scrolling and keys all work from
// Layout, with CellRect and ItemPart turning an index into client rectangles. Selection, focus and
// check marks go through SetItemState and SetItemChecked, where the handlers can refuse. In
// OwnerData mode one shared item is refilled through OnData for each index asked, so take its
// index and state before touching another index.
ZEL_IMPLEMENT_CLASS(TListColumn, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TListColumns, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TIconOptions, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TListItem, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TListItems, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TCustomListView, u"ComCtrls")
ZEL_IMPLEMENT_CLASS(TListView, u"ComCtrls")

using namespace comctrls_detail;

namespace {

// An item's state bits (the per-index state of an OwnerData view).
constexpr Byte StSelected = 1, StFocused = 2, StChecked = 4;

// Names the one-shot timer between a click on a selected label and the start of its edit: MouseUp
// sets it, StopEditTimer kills it and WM_TIMER compares against it.
constexpr UINT_PTR EditTimer = 1;
// The side of the box in pixels. RowHeight, ItemPart, ColumnFitWidth and Layout each add 3 to it,
// so change the gap in all of them together.
constexpr Integer CheckBoxSize = 13;
// The least width of a cell in the icon view. A 32 pixel image needs 32 + 16 = 48 and still gets
// 75; a 64 pixel image gets 80.
constexpr Integer IconCellWidth = 75;
// Placed icons stay within this far of the content's origin.
constexpr Integer MaxIconPosition = 1 << 24;
// OwnerData counts stop here: the per-index state is a byte each.
constexpr Integer MaxVirtualCount = 10000000;

// Pixel extents are kept well inside Integer (a huge list of tall items is cut off
// there rather than overflowing).
Integer Extent(Int64 V) { return static_cast<Integer>(std::clamp<Int64>(V, -(Int64(1) << 30), Int64(1) << 30)); }

}  // namespace

// ---- TListColumn ---------------------------------------------------------------------------
TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

void TListColumn::RegisterMembers() {
  Published<TListColumn>()
      .Property(u"Alignment", &TListColumn::GetAlignment, &TListColumn::SetAlignment, Default(taLeftJustify))
      .Property(u"AutoSize", &TListColumn::GetAutoSize, &TListColumn::SetAutoSize, Default(false))
      .Property(u"Caption", &TListColumn::GetCaption, &TListColumn::SetCaption)
      .Property(u"ImageIndex", &TListColumn::GetImageIndex, &TListColumn::SetImageIndex, Default(-1))
      .Property(u"MaxWidth", &TListColumn::GetMaxWidth, &TListColumn::SetMaxWidth, Default(0))
      .Property(u"MinWidth", &TListColumn::GetMinWidth, &TListColumn::SetMinWidth, Default(0))
      .Property(u"Width", &TListColumn::GetWidth, &TListColumn::SetWidth, Default(50));
}

// Fields are copied directly, not through the setters, so the view is told once and the width,
// already held to the same limits in the source, is neither measured nor clamped again.
void TListColumn::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TListColumn*>(Source)) {
    FCaption = S->FCaption;
    FMinWidth = S->FMinWidth;
    FMaxWidth = S->FMaxWidth;
    FWidth = S->FWidth;
    FAlignment = S->FAlignment;
    FAutoSize = S->FAutoSize;
    FImageIndex = S->FImageIndex;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

// A column without a caption falls back to the collection's own name for it, so it still has
// something to be listed by.
String TListColumn::GetDisplayName() { return FCaption.empty() ? TCollectionItem::GetDisplayName() : FCaption; }
// Null when the column sits in some other kind of collection or its columns have no view; the
// callers test for it before measuring or sharing out width.
TCustomListView* TListColumn::ListView() const {
  auto* C = dynamic_cast<TListColumns*>(Collection());
  return C ? C->Owner() : nullptr;
}

// The minimum wins over a smaller maximum, and a maximum of 0 means no upper limit. With a minimum
// of 50 and a maximum of 30, a width of 40 becomes 50. The result is not negative.
Integer TListColumn::Clamp(Integer Value) const {
  Value = std::max(Value, FMinWidth);
  if (FMaxWidth > 0) Value = std::min(Value, std::max(FMaxWidth, FMinWidth));
  return std::max(0, Value);
}

void TListColumn::SetCaption(const String& Value) {
  FCaption = Value;
  Changed(false);
}
void TListColumn::SetWidth(Integer Value) {
  TCustomListView* V = ListView();
  // The two special values are requests to measure, not widths, so they are replaced before
  // clamping. Without a view there is nothing to measure and the value goes through Clamp as it
  // is.
  if ((Value == ColumnTextWidth || Value == ColumnHeaderWidth) && V)
    Value = V->ColumnFitWidth(GetIndex(), Value == ColumnHeaderWidth);
  FWidth = Clamp(Value);
  Changed(false);
}
// The present width is sent through SetWidth again so that it obeys the new limit at once: a width
// of 50 with a new minimum of 80 becomes 80.
void TListColumn::SetMinWidth(Integer Value) {
  FMinWidth = std::max(0, Value);
  SetWidth(FWidth);
}
// Lowering the limit narrows the column now; raising it or setting 0 later does not bring the
// earlier width back, because only the clamped width is kept.
void TListColumn::SetMaxWidth(Integer Value) {
  FMaxWidth = std::max(0, Value);
  SetWidth(FWidth);
}
void TListColumn::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed(false);
}
void TListColumn::SetAutoSize(Boolean Value) {
  FAutoSize = Value;
  Changed(false);
}
void TListColumn::SetImageIndex(Integer Value) {
  FImageIndex = Value;
  Changed(false);
}

// The width used for layout and painting. An AutoSize column takes an equal share of what the
// fixed columns leave and keeps FWidth untouched. With a client width of 300, fixed columns of 100
// and two automatic ones, each gets 100.
Integer TListColumn::WidthShown() {
  TCustomListView* V = ListView();
  if (!FAutoSize || !V) return FWidth;
  Integer Fixed = 0, Autos = 0;
  TListColumns* Cols = V->GetColumns();
  for (Integer I = 0; I < Cols->Count(); ++I) {
    // (A column still being made is not one yet: the collection reports it early.)
    auto* C = dynamic_cast<TListColumn*>(Cols->TCollection::Items(I));
    if (!C) continue;
    if (C->FAutoSize) ++Autos;
    else Fixed += C->FWidth;
  }
  // Negative room, when the fixed columns are wider than the client, is brought up by Clamp. The
  // remainder of the division is not handed out: 201 pixels for two columns give 100 each.
  return Clamp((V->ClientWidth() - Fixed) / std::max(1, Autos));
}

TListColumns::TListColumns(TCustomListView* AOwner) : TCollection(TListColumn::StaticClass()), FOwner(AOwner) {}
TPersistent* TListColumns::GetOwner() { return FOwner; }
// The changed column is ignored and the whole view is laid out again, since one width moves the
// columns to its right and alters the share of the automatic ones.
void TListColumns::Update(TCollectionItem*) {
  if (FOwner) FOwner->ColumnsChanged();
}

// ---- TListItem -----------------------------------------------------------------------------
TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner), FSubItems(new TStringList) {
  // The handler keeps FSubItemImages as long as the list of texts, which the stream reader relies
  // on when it fills the images by index.
  FSubItems->SetOnChange(Bind(this, &TListItem::SubItemsChanged));
}

// A list item takes itself out of its list here, so a plain delete is enough to remove it. The
// shared OwnerData item with an index is not in the list and skips this part.
TListItem::~TListItem() {
  if (FVirtualIndex < 0 && FOwner) {
    auto& V = FOwner->FItems;
    auto It = std::find(V.begin(), V.end(), this);
    if (It != V.end()) {
      if (TCustomListView* L = ListView()) L->ItemDeleting(this);
      // The position is looked up again because ItemDeleting runs the OnDeletion handler, which
      // may add or remove items and leave the first iterator invalid.
      V.erase(std::find(V.begin(), V.end(), this));
      FOwner->Changed();
    }
  }
  delete FSubItems;
}

// Copies content and the check mark, but not selection, focus or the icon's place, which belong to
// the item's standing in its own view. OnChanging is not asked; the list is told once at the end.
void TListItem::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TListItem*>(Source)) {
    FCaption = S->FCaption;
    FImageIndex = S->FImageIndex;
    FStateIndex = S->FStateIndex;
    FOverlayIndex = S->FOverlayIndex;
    FData = S->FData;
    FChecked = S->FChecked;
    // The texts come before the images: assigning them runs SubItemsChanged, which resizes the
    // image vector and would otherwise work on the copied one.
    FSubItems->Assign(S->FSubItems);
    FSubItemImages = S->FSubItemImages;
    FGroupID = S->FGroupID;
    FStreamData = S->FStreamData;
    FSubItemExtra = S->FSubItemExtra;
    FOwner->Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Null once the view has detached its list, as its destructor does, so items freed after that
// raise no events.
TCustomListView* TListItem::ListView() const { return FOwner ? FOwner->FOwner : nullptr; }

// For a list item this is a search through the list, so its cost grows with the position; keep the
// result in a local inside loops. It is -1 while the item is not in the list.
Integer TListItem::Index() const { return FVirtualIndex >= 0 ? FVirtualIndex : FOwner->IndexOf(const_cast<TListItem*>(this)); }

// The OwnerData item is being filled by OnData: nothing to tell the view.
void TListItem::Changed() {
  if (FVirtualIndex < 0) FOwner->Changed();
}

// New entries start without an image. Images go by position, so a sub-item inserted before others
// does not take their images along.
void TListItem::SubItemsChanged(TObject*) {
  FSubItemImages.resize(static_cast<std::size_t>(FSubItems->Count()), -1);
  Changed();
}

// An index without a sub-item raises; a sub-item without a stored image answers -1, so a vector
// that is still shorter than the texts does no harm.
Integer TListItem::SubItemImages(Integer Index) const {
  if (Index < 0 || Index >= FSubItems->Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return static_cast<std::size_t>(Index) < FSubItemImages.size() ? FSubItemImages[static_cast<std::size_t>(Index)] : -1;
}

void TListItem::SetSubItemImages(Integer Index, Integer Value) {
  if (Index < 0 || Index >= FSubItems->Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  // The vector is sized here as well, because the texts may have grown inside an update whose
  // change notice has not come yet.
  FSubItemImages.resize(static_cast<std::size_t>(FSubItems->Count()), -1);
  FSubItemImages[static_cast<std::size_t>(Index)] = Value;
  Changed();
}

// A caption or image change: asked of OnChanging and told to OnChange (the OwnerData
// item only takes what OnData fills in).
template <class T>
void TListItem::ChangeField(T& Field, const T& Value, TItemChange What) {
  // Setting the same value again ends here, with no question to OnChanging, no OnChange and no new
  // sort.
  if (Value == Field) return;
  // L stays null for the OwnerData item as well as for an item without a view; both just store the
  // value. This is what lets OnData fill in the shared item without setting off events.
  TCustomListView* L = FVirtualIndex < 0 ? ListView() : nullptr;
  if (L && !L->CanChange(this, What)) return;
  Field = Value;
  if (!L) return;
  L->Change(this, What);
  // Only a new caption can upset an order by text. The sort comes after OnChange, so the item may
  // have another index once the setter returns.
  if (What == ctText && (L->FSortType == stText || L->FSortType == stBoth)) L->SortIfNeeded();
  FOwner->Changed();
}

void TListItem::SetCaption(const String& Value) { ChangeField(FCaption, Value, ctText); }
void TListItem::SetImageIndex(Integer Value) { ChangeField(FImageIndex, Value, ctImage); }

// Unlike the caption and the image, the state index is stored without asking OnChanging or telling
// OnChange; the view only lays itself out again.
void TListItem::SetStateIndex(Integer Value) {
  FStateIndex = Value;
  Changed();
}

// The view keeps the rules on selection, so the flag is changed through SetItemState. An item
// without a view simply remembers the value.
void TListItem::SetSelected(Boolean Value) {
  if (TCustomListView* L = ListView()) {
    // One selected item at most without MultiSelect.
    // (Index and state first: an OwnerData item is refilled for other indexes.)
    Integer Me = Index();
    if (Value && !L->FMultiSelect)
      for (Integer I = 0; I < L->ItemCount(); ++I)
        if (I != Me && (L->StateOf(I) & StSelected)) L->SetItemState(I, false, L->StateOf(I) & StFocused);
    // SetItemState takes both flags at once, so the present focus flag is passed along; leaving it
    // out would drop the focus whenever the selection changes.
    L->SetItemState(Me, Value, L->StateOf(Me) & StFocused);
  } else {
    FSelected = Value;
  }
}

// Unlike selection, focus belongs to one item at a time even with MultiSelect, so the others give
// it up before this one takes it. Their selection is passed through unchanged.
void TListItem::SetFocused(Boolean Value) {
  if (TCustomListView* L = ListView()) {
    Integer Me = Index();
    if (Value)
      for (Integer I = 0; I < L->ItemCount(); ++I)
        if (I != Me && (L->StateOf(I) & StFocused)) L->SetItemState(I, L->StateOf(I) & StSelected, false);
    L->SetItemState(Me, L->StateOf(Me) & StSelected, Value);
  } else {
    FFocused = Value;
  }
}

void TListItem::SetChecked(Boolean Value) {
  if (TCustomListView* L = ListView()) L->SetItemChecked(Index(), Value);
  else FChecked = Value;
}

// The destructor unlinks the item and tells the view, and the pointer is dead on return. The
// shared item is owned by the view for as long as OwnerData is on, so it refuses.
void TListItem::Delete() {
  if (FVirtualIndex >= 0) throw EInvalidOperation(u"An item of an OwnerData list view cannot be deleted");
  delete this;
}

void TListItem::MakeVisible(Boolean PartialOK) {
  if (TCustomListView* L = ListView()) L->EnsureVisible(Index(), PartialOK);
}

TRect TListItem::DisplayRect(TDisplayCode Code) {
  TCustomListView* L = ListView();
  return L ? L->ItemPart(Index(), Code) : Rect(0, 0, 0, 0);
}

Boolean TListItem::EditCaption() {
  TCustomListView* L = ListView();
  return L && L->StartEditing(this);
}

// Ends the edit, dropping its text, only when it is this item's label that is open; a call on
// another item leaves the edit running.
void TListItem::CancelEdit() {
  TCustomListView* L = ListView();
  if (L && L->FEditItem == this) L->EndEditing(true);
}

// Answers content coordinates, whether the place was set or came from the grid: the view's corner
// is taken off the cell and the scroll added back. A cell shown at 75 with a scroll of 100 is at
// 175. Outside a list the stored place is answered.
TPoint TListItem::GetPosition() const {
  TCustomListView* V = ListView();
  Integer I = V ? Index() : -1;
  if (I < 0) return FPosition;
  TRect C = V->CellRect(I);
  TRect View = V->Layout().View;
  return Point(C.Left - View.Left + V->FScrollX, C.Top - View.Top + V->FScrollY);
}

void TListItem::SetPosition(const TPoint& Value) {
  if (FVirtualIndex >= 0) return;  // an OwnerData view's items have no places of their own
  TCustomListView* V = ListView();
  // A view that arranges its icons by itself would put the item straight back.
  if (V && V->FIconOptions->GetAutoArrange()) return;
  // The other icons are pinned first. Otherwise those without a place of their own would flow into
  // the grid cell this one leaves.
  if (V) V->FreezeIcons();
  // Places start at 0 because the scroll range does too, so an icon at a negative place could not
  // be reached. The upper bound keeps the later sums with cell sizes inside Integer.
  FPosition = Point(std::clamp(Value.X, 0, MaxIconPosition), std::clamp(Value.Y, 0, MaxIconPosition));
  FPlaced = true;
  if (V) V->PositionsChanged();
}

// ---- TIconOptions --------------------------------------------------------------------------
void TIconOptions::RegisterMembers() {
  DeclareEnumType<TIconArrangement>(u"TIconArrangement", {u"iaTop", u"iaLeft"}, u"ComCtrls");
  Published<TIconOptions>()
      .Property(u"Arrangement", &TIconOptions::GetArrangement, &TIconOptions::SetArrangement, Default(iaTop))
      .Property(u"AutoArrange", &TIconOptions::GetAutoArrange, &TIconOptions::SetAutoArrange, Default(false))
      .Property(u"WrapText", &TIconOptions::GetWrapText, &TIconOptions::SetWrapText, Default(true));
}

TPersistent* TIconOptions::GetOwner() { return FOwner; }

// The setters are used here because each tells the view by itself, and only when its option really
// differs.
void TIconOptions::Assign(TPersistent* Source) {
  auto* O = dynamic_cast<TIconOptions*>(Source);
  if (!O) {
    TPersistent::Assign(Source);
    return;
  }
  SetArrangement(O->FArrangement);
  SetAutoArrange(O->FAutoArrange);
  SetWrapText(O->FWrapText);
}

// iaTop fills rows from left to right and iaLeft fills columns downwards. Icons that have a place
// of their own keep it; the others move to the new grid.
void TIconOptions::SetArrangement(TIconArrangement Value) {
  if (FArrangement == Value) return;
  FArrangement = Value;
  if (FOwner) FOwner->PositionsChanged();
}

// Arranging by itself, the view gives up the places items had.
void TIconOptions::SetAutoArrange(Boolean Value) {
  if (FAutoArrange == Value) return;
  FAutoArrange = Value;
  if (!FOwner) return;
  // OwnerData lists are left out: asking for every item would run OnData for each index, and the
  // one shared item holds no lasting place. The null test covers options changed while the view
  // has no items yet or no longer.
  if (Value && FOwner->GetItems() && !FOwner->GetOwnerData())
    for (Integer I = 0; I < FOwner->GetItems()->Count(); ++I) FOwner->GetItems()->Item(I)->FPlaced = false;
  FOwner->PositionsChanged();
}

void TIconOptions::SetWrapText(Boolean Value) {
  if (FWrapText == Value) return;
  FWrapText = Value;
  if (FOwner) FOwner->PositionsChanged();
}

// ---- TListItems ----------------------------------------------------------------------------
TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

// Each item's destructor removes it from FItems, which is what ends the loop. Taking the last one
// each time leaves the others where they are in the vector.
TListItems::~TListItems() {
  StopNotices();
  while (!FItems.empty()) delete FItems.back();
}

TPersistent* TListItems::GetOwner() { return FOwner; }

// In OwnerData mode FItems stays empty and the count is just a number kept by the view; loops over
// items must use this and not the size of the vector.
Integer TListItems::Count() const {
  if (FOwner && FOwner->FOwnerData) return FOwner->FVirtualCount;
  return static_cast<Integer>(FItems.size());
}

void TListItems::SetCount(Integer Value) {
  if (!FOwner || !FOwner->FOwnerData) throw EInvalidOperation(u"Count can only be set in an OwnerData list view");
  // A count over the limit raises before anything has changed, while a negative one is taken as 0
  // further down.
  if (Value > MaxVirtualCount)
    throw EInvalidOperation(u"An OwnerData list view holds at most " + IntToStr(MaxVirtualCount) + u" items");
  // An open edit is tied to an index, which may not exist under the new count, so it is dropped
  // before the count changes.
  FOwner->EndEditing(true);
  FOwner->FVirtualCount = std::max(0, Value);
  // Selection, focus and check marks are reset for every index, even when the count stays the
  // same.
  FOwner->FVirtualState.assign(static_cast<std::size_t>(FOwner->FVirtualCount), 0);
  FOwner->FAnchor = -1;
  Changed();
}

// Raises for a bad index, where the view's ItemAt answers null. In OwnerData mode the pointer is
// the shared item, whose contents hold only until another index is asked for.
TListItem* TListItems::Item(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  if (FOwner && FOwner->FOwnerData) return FOwner->ItemAt(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

Integer TListItems::IndexOf(TListItem* Value) const {
  auto It = std::find(FItems.begin(), FItems.end(), Value);
  return It == FItems.end() ? -1 : static_cast<Integer>(It - FItems.begin());
}

TListItem* TListItems::Add() { return AddItem(nullptr, -1); }
TListItem* TListItems::Insert(Integer Index) { return AddItem(nullptr, Index); }

TListItem* TListItems::AddItem(TListItem* Item, Integer Index) {
  // FItems must stay empty in OwnerData mode, since the count and the state are kept by index in
  // the view.
  if (FOwner && FOwner->FOwnerData) throw EInvalidOperation(u"An OwnerData list view takes no items; set Count");
  if (Item && (Item->FOwner != this || IndexOf(Item) >= 0))
    throw EInvalidOperation(u"The item does not belong to this list");
  if (!Item) Item = new TListItem(this);
  Integer N = static_cast<Integer>(FItems.size());
  // -1, which Add passes, and any other index outside the list mean the end.
  if (Index < 0 || Index > N) Index = N;
  FItems.insert(FItems.begin() + Index, Item);
  // The item is already in the list when OnInsert runs, so its index is valid there. Its texts are
  // still empty when it was just made by Add or Insert.
  if (FOwner) FOwner->ItemInserted(Item);
  Changed();
  return Item;
}

void TListItems::Delete(Integer Index) { Item(Index)->Delete(); }

void TListItems::Clear() {
  // Nothing is stored per item here, so setting the count to 0 also drops the state and the
  // anchor.
  if (FOwner && FOwner->FOwnerData) {
    SetCount(0);
    return;
  }
  // Each deletion reports a change; the update bracket holds these back so the view is laid out
  // once at the end.
  BeginUpdate();
  while (!FItems.empty()) delete FItems.back();
  EndUpdate();
}

void TListItems::ItemsChanged() {
  if (FOwner) FOwner->ItemsChanged();
}

void TListItems::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TListItems*>(Source)) {
    // The list is cleared before copying, so assigning it to itself would lose every item.
    if (S == this) return;
    BeginUpdate();
    Clear();
    // Each item is copied before the next is asked for, so this also works from an OwnerData list,
    // whose shared item is refilled at every step.
    for (Integer I = 0; I < S->Count(); ++I) Add()->Assign(S->Item(I));
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TListItems::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // The version read is kept; items made here go as "Data" while every text is
  // ANSI (every era reads it), else as ItemData version 5.
  Boolean Owned = !(FOwner && FOwner->FOwnerData);
  Byte Version = FStreamVersion ? FStreamVersion : NeedsWideText() ? 5 : 0;
  // An empty list is written only if it was read from a versioned record that was empty, so that
  // such a record survives being loaded and saved.
  Boolean Stored = Owned && (!FItems.empty() || (FEmptyRead && FStreamVersion != 0));
  // The two properties exclude each other when writing, by the version being zero or not, but both
  // can be read whatever the list holds now.
  Filer->DefineBinaryProperty(
      u"Data", [this](TStream* S) { ReadData(S, false); }, [this](TStream* S) { WriteData(S, false); },
      Stored && Version == 0);
  Filer->DefineBinaryProperty(
      u"ItemData", [this](TStream* S) { ReadItemData(S); }, [this, Version](TStream* S) { WriteItemData(S, Version); },
      Stored && Version != 0);
}

// One text that the ANSI code page cannot hold is enough to switch the whole list to the wide
// layout, so the search stops at the first.
Boolean TListItems::NeedsWideText() const {
  for (TListItem* It : FItems) {
    if (LosesAnsi(It->FCaption)) return true;
    for (Integer J = 0; J < It->FSubItems->Count(); ++J)
      if (LosesAnsi(It->FSubItems->Strings(J))) return true;
  }
  return false;
}

namespace {
// The record layouts: the old "Data" (ANSI texts), the UTF-16 "ItemData" this
// platform wrote before (the old layout, UTF-16 texts, no version byte), and the
// ItemData versions.
constexpr Byte LayoutData = 0, LayoutOwnWide = 0x80;
// All layouts but the old "Data" one hold UTF-16 texts; for those the length byte counts units,
// not bytes.
Boolean WideLayout(Byte Layout) { return Layout != LayoutData; }
// Only these layouts start with a version byte, have a group field and use the size rule with the
// count added.
Boolean Versioned(Byte Layout) { return Layout == 3 || Layout == 5; }
}  // namespace

// Header: old layouts the blob's length and the count; versions 3 and 5 their byte,
// then (length - 9) + count and the count. Each item: image, state, overlay, the
// sub-item count, (versions 3 and 5: the group), the data slot, the caption, then
// the sub-items (version 5: each followed by four bytes of its own). Last, one
// 16-bit image index per sub-item of all items.
void TListItems::WriteRecords(TStream* Stream, Byte Layout) {
  if (FOwner && FOwner->FOwnerData) throw EWriteError(u"The items of an OwnerData list view are not stored");
  const Boolean Wide = WideLayout(Layout);
  std::string Body;
  // ReadRecords takes the fields in exactly this order, and there are no tags between them, so a
  // change here must be matched there.
  for (TListItem* It : FItems) {
    Integer Subs = It->FSubItems->Count();
    PutI32(Body, It->FImageIndex);
    PutI32(Body, It->FStateIndex);
    PutI32(Body, It->FOverlayIndex);
    PutI32(Body, Subs);
    if (Versioned(Layout)) PutI32(Body, It->FGroupID);
    PutI32(Body, It->FStreamData);
    Body += EncodeShort(It->FCaption, Wide);
    for (Integer J = 0; J < Subs; ++J) {
      Body += EncodeShort(It->FSubItems->Strings(J), Wide);
      if (Layout == 5)
        PutI32(Body, static_cast<std::size_t>(J) < It->FSubItemExtra.size() ? It->FSubItemExtra[static_cast<std::size_t>(J)] : 0);
    }
  }
  // The images are a block of their own behind the last item, in item and then sub-item order. The
  // 16-bit form turns -1 into FFFF, which the reader sign-extends back.
  for (TListItem* It : FItems)
    for (Integer J = 0; J < It->FSubItems->Count(); ++J) PutU16(Body, static_cast<Word>(It->SubItemImages(J)));
  Integer Count = static_cast<Integer>(FItems.size());
  std::string B;
  if (Versioned(Layout)) {
    PutU8(B, Layout);
    // One item without texts or sub-items has a body of 25 bytes: six numbers of four bytes and
    // one length byte. The field then holds 26 and the blob is 34 bytes long, which agrees with 34
    // - 9 + 1.
    PutI32(B, static_cast<Integer>(Body.size()) + Count);  // (length - 9) + count
  } else {
    // The header is two numbers of four bytes. One item without texts or sub-items has a body of
    // 21 bytes here, with no group field, so the field holds 29.
    PutI32(B, static_cast<Integer>(Body.size()) + 8);  // the whole length
  }
  PutI32(B, Count);
  PutBlob(Stream, B + Body);
}

void TListItems::WriteData(TStream* Stream, Boolean Wide) { WriteRecords(Stream, Wide ? LayoutOwnWide : LayoutData); }

void TListItems::WriteItemData(TStream* Stream, Byte Version) {
  // Refuses a version without a record layout before a byte is written; 0, which stands for "Data"
  // in DefineProperties, does not come this way.
  if (!Versioned(Version)) throw EWriteError(u"Invalid list view item data version");
  WriteRecords(Stream, Version);
}

void TListItems::ReadData(TStream* Stream, Boolean Wide) { ReadRecords(Stream, Wide ? LayoutOwnWide : LayoutData); }

void TListItems::ReadItemData(TStream* Stream) {
  // A version byte whose size rule holds; else the older ItemData of this platform,
  // whose first field is the blob's length.
  Int64 Start = Stream->GetPosition(), Len = BytesLeft(Stream);
  Byte Head[9] = {};
  Byte Layout = LayoutOwnWide;
  // Nine bytes are the whole versioned header, so anything shorter can only be the older layout,
  // whose header takes eight.
  if (Len >= 9) {
    Stream->ReadBuffer(Head, 9);
    // The header was only looked at. ReadRecords reads the blob from its start, version byte
    // included.
    Stream->SetPosition(Start);
    auto Field = [&](int At) {
      return static_cast<Integer>(static_cast<Cardinal>(Head[At]) | static_cast<Cardinal>(Head[At + 1]) << 8 |
                                  static_cast<Cardinal>(Head[At + 2]) << 16 | static_cast<Cardinal>(Head[At + 3]) << 24);
    };
    // The first byte alone does not decide: an older blob of 259 bytes also begins with a 3, the
    // low byte of its length. The size rule has to hold as well, and is worked out in 64 bits so
    // that a wild count cannot overflow.
    if (Versioned(Head[0]) && Int64(Field(1)) == Len - 9 + Field(5)) Layout = Head[0];
  }
  ReadRecords(Stream, Layout);
}

void TListItems::ReadRecords(TStream* Stream, Byte Layout) {
  if (FOwner && FOwner->FOwnerData) throw EReadError(u"An OwnerData list view reads no items");
  const Boolean Wide = WideLayout(Layout);
  // The view hears nothing until the list is complete, or empty again after a failure.
  BeginUpdate();
  try {
    // Old items and the remembered version go first, so a failed read does not leave a version
    // behind that belongs to other data.
    Clear();
    FStreamVersion = 0;
    FEmptyRead = false;
    TBlobReader R(Stream, u"List view item data is truncated");
    const Int64 Length = static_cast<Int64>(R.Size());
    if (Versioned(Layout)) R.U8();
    Integer Size = R.I32();
    Integer Count = R.I32();
    // 21 bytes is the smallest record of any layout: five numbers and a length byte. With 100
    // bytes left at most 4 items are believed, so a damaged count ends here and not after a long
    // loop.
    if (Count < 0 || static_cast<std::size_t>(Count) > R.Left() / 21) R.Fail(u"Invalid list view item count");
    // The size names the data there is, by each layout's rule.
    if (Versioned(Layout) ? Int64(Size) != Length - 9 + Count : Size != Length)
      R.Fail(u"Invalid list view item data size");
    Integer SubTotal = 0;
    for (Integer I = 0; I < Count; ++I) {
      Integer Img = R.I32(), State = R.I32(), Overlay = R.I32();
      Integer Subs = R.I32();
      // Layouts without the field give the item group -1.
      Integer Group = Versioned(Layout) ? R.I32() : -1;
      Integer Slot = R.I32();
      String Caption = R.ShortText(Wide);
      // Each sub-item needs its length byte: a count beyond the data left is malformed.
      if (Subs < 0 || static_cast<std::size_t>(Subs) > R.Left()) R.Fail(u"Invalid list view sub-item count");
      // The item is added only after its fixed part has been read. The fields are then set
      // directly, which keeps OnChanging, OnChange and sorting out of the loading.
      TListItem* It = Add();
      It->FCaption = Caption;
      It->FImageIndex = Img;
      It->FStateIndex = State;
      It->FOverlayIndex = Overlay;
      It->FGroupID = Group;
      It->FStreamData = Slot;
      // Held in an update so that SubItemsChanged does not run for every text added.
      It->FSubItems->BeginUpdate();
      for (Integer J = 0; J < Subs; ++J) {
        It->FSubItems->Add(R.ShortText(Wide));
        if (Layout == 5) It->FSubItemExtra.push_back(R.I32());
      }
      // Ending the update runs SubItemsChanged, which sizes FSubItemImages to the sub-items; the
      // image pass below indexes it without a check.
      It->FSubItems->EndUpdate();
      SubTotal += Subs;
    }
    // The sub-items' images follow, 16 bits each; this platform's older data has
    // them 32 bits each, or none.
    std::size_t Rest = R.Left(), Subs = static_cast<std::size_t>(SubTotal);
    // With three sub-items the rest may be 0 or 6 bytes, or 12 in a layout without a version. Any
    // other size means the records before it were misread.
    if (Rest != 0 && Rest != 2 * Subs && !(Rest == 4 * Subs && !Versioned(Layout)))
      R.Fail(u"Invalid list view sub-item image data");
    // A 16-bit index passes through SmallInt so that FFFF comes back as -1. With no data left the
    // images stay at the -1 they were given.
    if (Rest != 0)
      for (TListItem* It : FItems)
        for (Integer J = 0; J < It->FSubItems->Count(); ++J)
          It->FSubItemImages[static_cast<std::size_t>(J)] = Rest == 2 * Subs ? static_cast<SmallInt>(R.U16()) : R.I32();
    // Keeping the version makes DefineProperties write the same layout again, in place of choosing
    // one from the texts.
    if (Versioned(Layout)) {
      FStreamVersion = Layout;
      FEmptyRead = Count == 0;
    }
  } catch (...) {
    // Items read before the fault are dropped while the view is still held back, so a half-read
    // list is never shown, and the exception goes on to the caller.
    Clear();
    EndUpdate();
    throw;
  }
  EndUpdate();
  // The records come in stored order. SortIfNeeded itself does nothing while the view is being
  // streamed.
  if (FOwner) FOwner->SortIfNeeded();
}

// ---- TCustomListView -----------------------------------------------------------------------
TCustomListView::TCustomListView(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FColumns = new TListColumns(this);
  FItems = new TListItems(this);
  FIconOptions = new TIconOptions(this);
  // The size is set last because a resize can lead to ItemsChanged, whose layout uses the items,
  // the columns and the icon options.
  SetBounds(0, 0, 250, 150);
}

TCustomListView::~TCustomListView() {
  // The edits go while the rest of the view is still whole, since an edit losing the focus calls
  // back into EndEditing.
  FreeInPlaceEdits(FEditor, FRetired);
  FEditItem = nullptr;
  TListItems* Items = FItems;
  Items->FOwner = nullptr;  // no events from items freed with the view
  // Goes before the list: an item that has never been given an index searches its owner's items as
  // it is destroyed.
  delete FVirtualItem;
  FVirtualItem = nullptr;
  delete Items;
  // From here on ItemCount answers 0 and ItemsChanged returns at once, so late messages find an
  // empty view.
  FItems = nullptr;
  TListColumns* Cols = FColumns;
  // Cleared before deleting, so that the notices of columns being freed stop at the test in
  // ColumnsChanged.
  FColumns = nullptr;
  delete Cols;
  delete FIconOptions;
}

void TListView::RegisterMembers() {
  DeclareEnumType<TListArrangement>(
      u"TListArrangement", {u"arAlignBottom", u"arAlignLeft", u"arAlignRight", u"arAlignTop", u"arDefault", u"arSnapToGrid"},
      u"ComCtrls");
  Published<TListView> P;
  P.Property(u"BorderStyle", &TListView::GetBorderStyle, &TListView::SetBorderStyle, Default(bsSingle))
      .Property(u"Checkboxes", &TListView::GetCheckboxes, &TListView::SetCheckboxes, Default(false))
      .Property(u"Columns", &TListView::GetColumns, &TListView::SetColumns)
      .Property(u"ColumnClick", &TListView::GetColumnClick, &TListView::SetColumnClick, Default(true))
      .Property(u"GridLines", &TListView::GetGridLines, &TListView::SetGridLines, Default(false))
      .Property(u"HideSelection", &TListView::GetHideSelection, &TListView::SetHideSelection, Default(true))
      .Property(u"IconOptions", &TListView::GetIconOptions, &TListView::SetIconOptions)
      .Property(u"Items", &TListView::GetItems, &TListView::SetItems)
      .Property(u"LargeImages", &TListView::GetLargeImages, &TListView::SetLargeImages)
      .Property(u"MultiSelect", &TListView::GetMultiSelect, &TListView::SetMultiSelect, Default(false))
      .Property(u"OwnerData", &TListView::GetOwnerData, &TListView::SetOwnerData, Default(false))
      .Property(u"ReadOnly", &TListView::GetReadOnly, &TListView::SetReadOnly, Default(false))
      .Property(u"RowSelect", &TListView::GetRowSelect, &TListView::SetRowSelect, Default(false))
      .Property(u"ShowColumnHeaders", &TListView::GetShowColumnHeaders, &TListView::SetShowColumnHeaders,
                Default(true))
      .Property(u"SmallImages", &TListView::GetSmallImages, &TListView::SetSmallImages)
      .Property(u"SortType", &TListView::GetSortType, &TListView::SetSortType, Default(stNone))
      .Property(u"StateImages", &TListView::GetStateImages, &TListView::SetStateImages)
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"ViewStyle", &TListView::GetViewStyle, &TListView::SetViewStyle, Default(vsIcon))
      .Event(u"OnChange", &TListView::OnChange)
      .Event(u"OnChanging", &TListView::OnChanging)
      .Event(u"OnColumnClick", &TListView::OnColumnClick)
      .Event(u"OnCompare", &TListView::OnCompare)
      .Event(u"OnCustomDrawItem", &TListView::OnCustomDrawItem)
      .Event(u"OnData", &TListView::OnData)
      .Event(u"OnDeletion", &TListView::OnDeletion)
      .Event(u"OnEdited", &TListView::OnEdited)
      .Event(u"OnEditing", &TListView::OnEditing)
      .Event(u"OnInsert", &TListView::OnInsert)
      .Event(u"OnSelectItem", &TListView::OnSelectItem);
  stdctrls_detail::PublishWinCommon(P);
}

void TCustomListView::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_VSCROLL | WS_HSCROLL;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Windows sends double-click messages only to a window class with this style; without it a
  // double click on a column border would not fit the column.
  Params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomListView::CreateWnd() {
  TCustomControl::CreateWnd();
  // The bars need a window handle, so whatever was set up before the window existed is applied to
  // them now.
  UpdateScrollBars();
}

// -- properties
void TCustomListView::SetViewStyle(TViewStyle Value) {
  if (FViewStyle == Value) return;
  EndEditing(true);
  FViewStyle = Value;
  // The offsets are pixels of the old style's layout and mean nothing in the new one.
  FScrollX = FScrollY = 0;
  ItemsChanged();
}
void TCustomListView::SetMultiSelect(Boolean Value) {
  FMultiSelect = Value;
  if (!Value) {
    // Only the first selected item stays selected.
    Boolean Seen = false;
    for (Integer I = 0; I < ItemCount(); ++I)
      if (StateOf(I) & StSelected) {
        if (Seen) SetItemState(I, false, StateOf(I) & StFocused);
        Seen = true;
      }
  }
}
void TCustomListView::SetRowSelect(Boolean Value) {
  FRowSelect = Value;
  Invalidate();
}
void TCustomListView::SetGridLines(Boolean Value) {
  FGridLines = Value;
  Invalidate();
}
void TCustomListView::SetHideSelection(Boolean Value) {
  FHideSelection = Value;
  Invalidate();
}
void TCustomListView::SetCheckboxes(Boolean Value) {
  FCheckboxes = Value;
  // Check boxes change the row height and push the labels to the right, so this needs a new
  // layout; options that only alter the drawing, such as the grid lines, just repaint.
  ItemsChanged();
}
void TCustomListView::SetShowColumnHeaders(Boolean Value) {
  FShowColumnHeaders = Value;
  ItemsChanged();
}
void TCustomListView::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is an extended window style given in CreateParams, so an existing window has to be
  // made again to show it.
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListView::SetLargeImages(TCustomImageList* Value) {
  SetImageField(this, FLargeImages, Value);
  ItemsChanged();
}
void TCustomListView::SetSmallImages(TCustomImageList* Value) {
  SetImageField(this, FSmallImages, Value);
  ItemsChanged();
}
void TCustomListView::SetStateImages(TCustomImageList* Value) {
  SetImageField(this, FStateImages, Value);
  ItemsChanged();
}

void TCustomListView::SetOwnerData(Boolean Value) {
  if (FOwnerData == Value) return;
  EndEditing(true);
  if (Value) {
    // Cleared while FOwnerData is still false: once it is true, Clear only sets the count to 0 and
    // the real items would stay in the vector.
    FItems->Clear();
    FVirtualItem = new TListItem(FItems);
  } else {
    delete FVirtualItem;
    FVirtualItem = nullptr;
  }
  FOwnerData = Value;
  FVirtualCount = 0;
  FVirtualState.clear();
  FAnchor = -1;
  ItemsChanged();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // Found out before the fields are cleared. One image list may serve in several roles, so all
  // three fields are tested and the view is laid out once.
  Boolean Mine = AComponent == FLargeImages || AComponent == FSmallImages || AComponent == FStateImages;
  if (AComponent == FLargeImages) FLargeImages = nullptr;
  if (AComponent == FSmallImages) FSmallImages = nullptr;
  if (AComponent == FStateImages) FStateImages = nullptr;
  if (Mine) ItemsChanged();
}

// -- items and their state
Integer TCustomListView::ItemCount() const { return FItems ? FItems->Count() : 0; }

TListItem* TCustomListView::ItemAt(Integer Index) {
  // Out of range answers null and does not raise, so results such as the -1 of ItemIndexAt can be
  // passed straight in.
  if (Index < 0 || Index >= ItemCount()) return nullptr;
  if (!FOwnerData) return FItems->FItems[static_cast<std::size_t>(Index)];
  // One item stands for every index: its state from the view, the rest from OnData.
  TListItem* It = FVirtualItem;
  Byte S = FVirtualState[static_cast<std::size_t>(Index)];
  It->FVirtualIndex = Index;
  It->FCaption.clear();
  It->FSubItems->BeginUpdate();
  It->FSubItems->Clear();
  It->FSubItems->EndUpdate();
  // Everything is reset before OnData runs, so a field the handler leaves alone does not show the
  // value of the index asked for before.
  It->FImageIndex = It->FStateIndex = It->FOverlayIndex = -1;
  It->FData = nullptr;
  It->FSelected = S & StSelected;
  It->FFocused = S & StFocused;
  It->FChecked = S & StChecked;
  // Runs at every call, even for the index already held; Peek is there to avoid that.
  if (OnData) OnData(this, It);
  return It;
}

TListItem* TCustomListView::Peek(Integer Index) {
  // The shared item is reused as it stands when it already holds this index, which saves an OnData
  // call for each part of an item that is measured or painted.
  if (FOwnerData && FVirtualItem && FVirtualItem->FVirtualIndex == Index) return FVirtualItem;
  return ItemAt(Index);
}

// Reads flags without calling OnData, which makes loops over all indexes affordable in OwnerData
// mode. An index out of range has no flags, so -1 is allowed.
Byte TCustomListView::StateOf(Integer Index) {
  if (Index < 0 || Index >= ItemCount()) return 0;
  if (FOwnerData) return FVirtualState[static_cast<std::size_t>(Index)];
  TListItem* It = FItems->FItems[static_cast<std::size_t>(Index)];
  return Byte((It->FSelected ? StSelected : 0) | (It->FFocused ? StFocused : 0) | (It->FChecked ? StChecked : 0));
}

Boolean TCustomListView::CanChange(TListItem* Item, TItemChange Change) {
  // Loading is not a change by the user or the program, so nothing is asked; the same goes for a
  // view whose items are already gone.
  if (!FItems || Streaming(this)) return true;
  Boolean Allow = true;
  if (OnChanging) OnChanging(this, Item, Change, Allow);
  return Allow;
}

void TCustomListView::Change(TListItem* Item, TItemChange Change) {
  if (!FItems || Streaming(this)) return;
  if (OnChange) OnChange(this, Item, Change);
}

Boolean TCustomListView::SetItemState(Integer Index, Boolean Selected, Boolean Focused) {
  Byte Old = StateOf(Index);
  if (Index < 0 || Index >= ItemCount()) return false;
  // Nothing to change counts as success and raises no event. False is kept for a bad index or a
  // refusal, which SelectOnly takes as the signal to stop.
  if (Boolean(Old & StSelected) == Selected && Boolean(Old & StFocused) == Focused) return true;
  TListItem* It = ItemAt(Index);
  if (!CanChange(It, ctState)) return false;
  It->FSelected = Selected;
  It->FFocused = Focused;
  // The shared item is only a copy here; the byte by index is what lasts. Its check mark is
  // carried over because this method sets the other two flags only.
  if (FOwnerData)
    FVirtualState[static_cast<std::size_t>(Index)] =
        Byte((Old & StChecked) | (Selected ? StSelected : 0) | (Focused ? StFocused : 0));
  Invalidate();
  Change(It, ctState);
  // OnChange comes for either flag, OnSelectItem only when the selection itself has turned, not
  // when just the focus moved.
  if (Boolean(Old & StSelected) != Selected && OnSelectItem && !Streaming(this)) OnSelectItem(this, It, Selected);
  return true;
}

Boolean TCustomListView::SetItemChecked(Integer Index, Boolean Checked) {
  Byte Old = StateOf(Index);
  if (Index < 0 || Index >= ItemCount()) return false;
  if (Boolean(Old & StChecked) == Checked) return true;
  TListItem* It = ItemAt(Index);
  if (!CanChange(It, ctState)) return false;
  It->FChecked = Checked;
  // Replaces the check bit alone, so selection and focus of the index stay as they were.
  if (FOwnerData) FVirtualState[static_cast<std::size_t>(Index)] = Byte((Old & ~StChecked) | (Checked ? StChecked : 0));
  Invalidate();
  Change(It, ctState);
  return true;
}

// Called from the item's destructor while the item is still in the list, so OnDeletion and the
// index lookup below can use it.
void TCustomListView::ItemDeleting(TListItem* Item) {
  if (!FItems) return;
  if (FEditItem == Item) EndEditing(true);
  // The armed edit is kept as an index, which would name another item after the deletion.
  if (FEditArmed >= 0) StopEditTimer();
  // A drag keeps pointers to the items it moves, so it ends before one of them goes.
  if (FMoveIndex >= 0) EndIconMove(false);
  if (OnDeletion) OnDeletion(this, Item);
  // The focus moves on to the item that takes the deleted one's place.
  Integer I = FItems->IndexOf(Item);
  // Deleting the focused item 2 of five hands the focus to item 3, which then becomes number 2;
  // for the last item it goes to the one before. The flag is set directly, so this cannot be
  // refused.
  if (Item->FFocused) {
    TListItem* Next = ItemAt(I + 1 < ItemCount() ? I + 1 : I - 1);
    if (Next) Next->FFocused = true;
  }
  // Keeps the anchor within the list as it will be: with five items an anchor at 4 moves to 3, and
  // with a single item it becomes -1, no anchor.
  if (FAnchor >= ItemCount() - 1) FAnchor = ItemCount() - 2;
}

void TCustomListView::ItemInserted(TListItem* Item) {
  if (OnInsert && !Streaming(this)) OnInsert(this, Item);
}

void TCustomListView::ItemsChanged() {
  if (!FItems) return;
  // Raised first, because ClampScroll already asks for a layout and must not be given the old icon
  // places.
  ++FPlaceGeneration;
  ClampScroll();
  UpdateScrollBars();
  Invalidate();
}

void TCustomListView::ColumnsChanged() {
  if (!FColumns || !FItems) return;
  ItemsChanged();
}

TListItem* TCustomListView::GetSelected() {
  // The first selected item in index order, not the one selected last. Only flags are read until
  // it is found, so OnData runs for that one index.
  for (Integer I = 0; I < ItemCount(); ++I)
    if (StateOf(I) & StSelected) return ItemAt(I);
  return nullptr;
}

void TCustomListView::SetSelected(TListItem* Value) {
  if (!Value) {
    ClearSelection();
    return;
  }
  // An item of another list is ignored; its index would select an unrelated item here.
  if (Value->FOwner != FItems) return;
  // Taken before the loop, since SetItemState refills the shared item for other indexes and Value
  // may be that item.
  Integer Index = Value->Index();
  for (Integer I = 0; I < ItemCount(); ++I)
    if (I != Index && (StateOf(I) & StSelected)) SetItemState(I, false, StateOf(I) & StFocused);
  SetItemState(Index, true, StateOf(Index) & StFocused);
}

TListItem* TCustomListView::GetItemFocused() {
  for (Integer I = 0; I < ItemCount(); ++I)
    if (StateOf(I) & StFocused) return ItemAt(I);
  return nullptr;
}

void TCustomListView::SetItemFocused(TListItem* Value) {
  if (Value && Value->FOwner != FItems) return;
  FocusItem(Value ? Value->Index() : -1);
}

Integer TCustomListView::SelCount() {
  Integer N = 0;
  for (Integer I = 0; I < ItemCount(); ++I) N += (StateOf(I) & StSelected) ? 1 : 0;
  return N;
}

void TCustomListView::SelectAll() {
  // Without MultiSelect at most one item may be selected, so there is nothing sensible to do.
  if (!FMultiSelect) return;
  for (Integer I = 0; I < ItemCount(); ++I) SetItemState(I, true, StateOf(I) & StFocused);
}

void TCustomListView::ClearSelection() {
  for (Integer I = 0; I < ItemCount(); ++I)
    if (StateOf(I) & StSelected) SetItemState(I, false, StateOf(I) & StFocused);
}

TListItem* TCustomListView::GetNextSelected(TListItem* StartItem) {
  // Passing back the previous result walks through the selection; null, or an item of another
  // list, starts from the top.
  Integer From = StartItem && StartItem->FOwner == FItems ? StartItem->Index() + 1 : 0;
  for (Integer I = From; I < ItemCount(); ++I)
    if (StateOf(I) & StSelected) return ItemAt(I);
  return nullptr;
}

TListItem* TCustomListView::FindCaption(Integer StartIndex, const String& Value, Boolean Partial, Boolean Inclusive,
                                        Boolean Wrap) {
  Integer N = ItemCount();
  if (N == 0) return nullptr;
  StartIndex = std::clamp(StartIndex, 0, N - 1);
  Integer First = Inclusive ? StartIndex : StartIndex + 1;
  // With wrapping every item is tried once. Of five items, starting after 3, the order is 4, 0, 1,
  // 2, 3, so the start itself comes last. Without wrapping only 4 is tried, and a start after the
  // last item tries none.
  Integer Steps = Wrap ? N : N - First;
  for (Integer K = 0; K < Steps; ++K) {
    Integer I = (First + K) % N;
    TListItem* It = ItemAt(I);
    const String& C = It->FCaption;
    // Captions are compared without regard to case; a partial search compares just as many
    // characters as Value has and passes over shorter captions.
    Boolean Hit = Partial ? C.size() >= Value.size() && AnsiCompareText(C.substr(0, Value.size()), Value) == 0
                          : AnsiCompareText(C, Value) == 0;
    if (Hit) return It;
  }
  return nullptr;
}

TListItem* TCustomListView::FindData(Integer StartIndex, void* Value, Boolean Inclusive, Boolean Wrap) {
  Integer N = ItemCount();
  if (N == 0) return nullptr;
  StartIndex = std::clamp(StartIndex, 0, N - 1);
  // The same walk as in FindCaption, but the pointers are compared as they are, and a null Value
  // finds the first item without data.
  Integer First = Inclusive ? StartIndex : StartIndex + 1;
  Integer Steps = Wrap ? N : N - First;
  for (Integer K = 0; K < Steps; ++K) {
    TListItem* It = ItemAt((First + K) % N);
    if (It->FData == Value) return It;
  }
  return nullptr;
}

// -- sorting
void TCustomListView::SetSortType(TSortType Value) {
  FSortType = Value;
  SortIfNeeded();
}

void TCustomListView::SortIfNeeded() {
  // FSorting keeps a compare handler that changes a caption from starting a second sort inside the
  // first.
  if (FSortType == stNone || FOwnerData || FSorting || Streaming(this) || !FItems) return;
  // With a handler the sort type only says that sorting is on; the order is the handler's.
  if (OnCompare) {
    CustomSort(nullptr, 0);
    return;
  }
  auto Text = [](TListItem* A, TListItem* B) { return AnsiCompareText(A->FCaption, B->FCaption); };
  auto Data = [](TListItem* A, TListItem* B) {
    // The data pointers are ordered as signed numbers, which gives stored integers their natural
    // order, negative ones first.
    auto X = reinterpret_cast<NativeInt>(A->FData), Y = reinterpret_cast<NativeInt>(B->FData);
    return X < Y ? -1 : X > Y ? 1 : 0;
  };
  TSortType How = FSortType;
  if (FEditArmed >= 0) StopEditTimer();  // the armed index would name another item
  ++FSorting;
  // The sort is stable, so items that compare equal keep their order. With stBoth the data decides
  // only between equal captions.
  std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(), [&](TListItem* A, TListItem* B) {
    Integer R = How == stData ? Data(A, B) : Text(A, B);
    if (R == 0 && How == stBoth) R = Data(A, B);
    return R < 0;
  });
  --FSorting;
  ItemsChanged();
}

Boolean TCustomListView::AlphaSort() {
  if (FOwnerData) return false;
  // Without a procedure CustomSort takes OnCompare when it is set, and the captions only when it
  // is not.
  return CustomSort(nullptr, 0);
}

Boolean TCustomListView::CustomSort(TLVCompare SortProc, NativeInt Data) {
  if (FOwnerData) return false;
  // The armed edit is an index and would open on whichever item the sort brings there.
  if (FEditArmed >= 0) StopEditTimer();
  ++FSorting;
  try {
    // A copy is sorted: a handler that changes the list cannot break the sort.
    std::vector<TListItem*> V = FItems->FItems;
    std::stable_sort(V.begin(), V.end(), [&](TListItem* A, TListItem* B) {
      Integer R = 0;
      if (SortProc) R = SortProc(A, B, Data);
      else if (OnCompare) OnCompare(this, A, B, static_cast<Integer>(Data), R);
      else R = AnsiCompareText(A->FCaption, B->FCaption);
      // R starts at 0, so a handler that leaves it alone says the two are equal and their order
      // stays.
      return R < 0;
    });
    // The order is taken over only when the list still holds the same items. If a handler added or
    // deleted some, the sorted copy may hold dead pointers and is dropped.
    if (V.size() == FItems->FItems.size() && std::is_permutation(V.begin(), V.end(), FItems->FItems.begin()))
      FItems->FItems = std::move(V);
  } catch (...) {
    // An exception from a handler must not leave the counter raised, or automatic sorting would
    // stay off for good.
    --FSorting;
    throw;
  }
  --FSorting;
  ItemsChanged();
  return true;
}

// -- geometry
Integer TCustomListView::RowHeight() {
  // The tallest part decides. Text of 13 pixels gives 15, small images of 16 raise that to 17, and
  // check boxes alone would ask for 16.
  Integer H = MeasureText(FFont, u"").cy + 2;
  if (FSmallImages) H = std::max(H, FSmallImages->GetHeight() + 1);
  if (FStateImages) H = std::max(H, FStateImages->GetHeight() + 1);
  if (FCheckboxes) H = std::max(H, CheckBoxSize + 3);
  return H;
}

TRect TCustomListView::HeaderRect() {
  // An empty rectangle stands for no header; the callers recognise it by a Bottom of 0, which also
  // places the report rows at the top.
  if (FViewStyle != vsReport || !FShowColumnHeaders) return Rect(0, 0, 0, 0);
  return Rect(0, 0, ClientWidth(), MeasureText(FFont, u"").cy + 6);
}

Integer TCustomListView::ColumnLeft(Integer Column) {
  // Counted in content coordinates, without the scroll. A Column equal to the count gives the
  // total width, which ColumnsWidth uses.
  Integer X = 0;
  for (Integer I = 0; I < Column && I < FColumns->Count(); ++I)
    if (auto* C = dynamic_cast<TListColumn*>(FColumns->TCollection::Items(I))) X += C->WidthShown();
  return X;
}

Integer TCustomListView::ColumnsWidth() { return ColumnLeft(FColumns->Count()); }

Integer TCustomListView::ColumnFitWidth(Integer Column, Boolean WithCaption) {
  // The 12 pixels are the 6 on either side by which PaintHeader insets the caption.
  Integer W = WithCaption ? MeasureTextWidth(FFont, FColumns->Items(Column)->GetCaption()) + 12 : 0;
  // OwnerData columns are fitted to their caption only, because measuring the items would ask
  // OnData for every one. No column is fitted below 20.
  if (FOwnerData || !FItems) return std::max(W, 20);
  for (TListItem* It : FItems->FItems) {
    Integer T;
    // The first column also holds the check box or state image and the small image, so their
    // widths are added as ItemPart places them; the other columns may have an image of their own.
    if (Column == 0) {
      T = MeasureTextWidth(FFont, It->FCaption) + 10;
      if (FSmallImages) T += FSmallImages->GetWidth() + 2;
      if (FCheckboxes) T += CheckBoxSize + 3;
      else if (FStateImages) T += FStateImages->GetWidth();
    } else if (Column - 1 < It->FSubItems->Count()) {
      T = MeasureTextWidth(FFont, It->FSubItems->Strings(Column - 1)) + 12;
      if (FSmallImages && It->SubItemImages(Column - 1) >= 0) T += FSmallImages->GetWidth() + 2;
    } else {
      continue;
    }
    W = std::max(W, T);
  }
  return std::max(W, 20);
}

TRect TCustomListView::ColumnHeaderRect(Integer Column) {
  TRect H = HeaderRect();
  if (Column < 0 || Column >= FColumns->Count() || H.Bottom == 0) return Rect(0, 0, 0, 0);
  Integer L = ColumnLeft(Column) - FScrollX;
  return Rect(L, 0, L + FColumns->Items(Column)->WidthShown(), H.Bottom);
}

TCustomListView::TLayout TCustomListView::Layout() {
  // Worked out anew at each call, and in the list and small-icon views that measures every
  // caption, so take it once and pass it on. CellW, CellH and PerLine describe the grid, ContentW
  // and ContentH the scroll range.
  TLayout L;
  L.View = ClientRect();
  Integer N = ItemCount();
  Integer RH = RowHeight();
  // The widest label of the small-icon and list views (a fixed width in OwnerData:
  // measuring would ask OnData for every item).
  auto LabelCellWidth = [&] {
    Integer W = 0;
    if (FOwnerData) W = 120;
    else
      for (TListItem* It : FItems->FItems) W = std::max(W, MeasureTextWidth(FFont, It->FCaption));
    // One very long caption must not make every cell that wide, so the text counts for 300 pixels
    // at most.
    W = std::min(W, 300) + 8;
    if (FSmallImages) W += FSmallImages->GetWidth() + 2;
    if (FCheckboxes) W += CheckBoxSize + 3;
    else if (FStateImages) W += FStateImages->GetWidth();
    return std::max(W, 40);
  };
  switch (FViewStyle) {
    case vsReport:
      L.View.Top = HeaderRect().Bottom;
      L.CellW = ColumnsWidth();
      L.CellH = RH;
      L.ContentW = L.CellW;
      L.ContentH = Extent(Int64(N) * RH);
      break;
    case vsList:
      L.CellW = LabelCellWidth();
      L.CellH = RH;
      // Items fill a column downwards before the next begins, so PerLine is the rows in a column.
      // A height of 100 with rows of 17 gives 5, and 12 items need (12 + 4) / 5 = 3 columns.
      L.PerLine = std::max(1, L.View.Height() / RH);
      L.ContentW = Extent((Int64(N) + L.PerLine - 1) / L.PerLine * L.CellW);
      L.ContentH = L.View.Height();
      break;
    case vsSmallIcon:
    case vsIcon: {
      if (FViewStyle == vsSmallIcon) {
        // Rows never scroll sideways: a label wider than the view ends in an ellipsis.
        L.CellW = std::max(1, std::min(LabelCellWidth(), L.View.Width()));
        L.CellH = RH;
      } else {
        Integer IW = FLargeImages ? FLargeImages->GetWidth() : 32, IH = FLargeImages ? FLargeImages->GetHeight() : 32;
        L.CellW = std::max(IconCellWidth, IW + 16);
        // Room for two lines of text if captions may wrap, whether or not one does, so that all
        // cells are alike. An image of 32 and text of 13 give 32 + 6 + 26 + 6 = 70.
        L.CellH = IH + 6 + (FIconOptions->GetWrapText() ? 2 : 1) * MeasureText(FFont, u"").cy + 6;
      }
      // In columns the view's height sets how many icons fit in a line and the content grows
      // sideways; in rows the width does and it grows downwards. A width of 250 with cells of 75
      // holds 3 in a row, so 7 icons take 3 rows.
      if (IconColumns()) {
        L.PerLine = std::max(1, L.View.Height() / L.CellH);
        L.ContentW = Extent((Int64(N) + L.PerLine - 1) / L.PerLine * L.CellW);
        L.ContentH = L.View.Height();
      } else {
        L.PerLine = std::max(1, L.View.Width() / L.CellW);
        L.ContentW = L.View.Width();
        L.ContentH = Extent((Int64(N) + L.PerLine - 1) / L.PerLine * L.CellH);
      }
      // This comes after the cell size and PerLine are set, because the places are worked out from
      // them. L is handed over since asking for Layout from there would come back here.
      if (FreeIcons()) {
        // Placed icons may lie beyond the grid: the content reaches them.
        IconOrigins(L);
        L.ContentW = std::max(L.ContentW, FOrigins.Right);
        L.ContentH = std::max(L.ContentH, FOrigins.Bottom);
      }
      break;
    }
  }
  return L;
}

// Only these items can have places of their own. Where this is false, the index alone decides
// where an item lies.
Boolean TCustomListView::FreeIcons() const { return (FViewStyle == vsIcon || FViewStyle == vsSmallIcon) && !FOwnerData; }

Boolean TCustomListView::IconColumns() const {
  return (FViewStyle == vsIcon || FViewStyle == vsSmallIcon) && FIconOptions->GetArrangement() == iaLeft;
}

TPoint TCustomListView::SlotOrigin(Int64 Slot, const TLayout& L, Boolean Columns) const {
  Int64 A = Slot % L.PerLine, B = Slot / L.PerLine;
  return Columns ? Point(Extent(B * L.CellW), Extent(A * L.CellH)) : Point(Extent(A * L.CellW), Extent(B * L.CellH));
}

// Once one icon has a place of its own, the others keep where they show: moving one
// leaves the rest alone.
void TCustomListView::FreezeIcons() {
  if (!FreeIcons() || FIconOptions->GetAutoArrange()) return;
  // A reference into the cache, read while the items are being marked. Nothing in the loop may ask
  // for the places again, as that could rebuild the vector; the callers announce the change
  // afterwards.
  const std::vector<TPoint>& O = IconOrigins(Layout());
  for (std::size_t I = 0; I < FItems->FItems.size() && I < O.size(); ++I) {
    TListItem* It = FItems->FItems[I];
    if (!It->FPlaced) {
      It->FPosition = O[I];
      It->FPlaced = true;
    }
  }
}

void TCustomListView::PositionsChanged() {
  ++FPlaceGeneration;
  ItemsChanged();
}

const std::vector<TPoint>& TCustomListView::IconOrigins(const TLayout& L) {
  TOrigins& O = FOrigins;
  Integer N = ItemCount();
  Boolean Columns = IconColumns();
  // The places are kept until the items or places change, which the generation shows, or the grid
  // does. Without this every CellRect call would go through all the icons again.
  if (O.Valid && O.Generation == FPlaceGeneration && O.Count == N && O.CellW == L.CellW && O.CellH == L.CellH &&
      O.PerLine == L.PerLine && O.Columns == Columns)
    return O.P;
  O.Valid = true;
  O.Generation = FPlaceGeneration;
  O.Count = N;
  O.CellW = L.CellW;
  O.CellH = L.CellH;
  O.PerLine = L.PerLine;
  O.Columns = Columns;
  O.P.assign(static_cast<std::size_t>(N), TPoint{});
  O.Right = O.Bottom = 0;
  Boolean Auto = FIconOptions->GetAutoArrange();
  // The grid cells a placed icon covers are not given to the others.
  std::unordered_set<Int64> Taken;
  Boolean AnyPlaced = false;
  // While the view arranges by itself, stored places are ignored and no cell is held back.
  if (!Auto && L.CellW > 0 && L.CellH > 0)
    for (TListItem* It : FItems->FItems) {
      if (!It->FPlaced) continue;
      AnyPlaced = true;
      // A placed icon may straddle cells. With cells of 75, an icon at X = 80 covers columns 1 and
      // 2, while one at exactly 75 covers column 1 alone.
      Integer C0 = It->FPosition.X / L.CellW, C1 = (It->FPosition.X + L.CellW - 1) / L.CellW;
      Integer R0 = It->FPosition.Y / L.CellH, R1 = (It->FPosition.Y + L.CellH - 1) / L.CellH;
      for (Integer C = C0; C <= C1; ++C)
        for (Integer R = R0; R <= R1; ++R) {
          Integer Across = Columns ? R : C, Along = Columns ? C : R;
          // Cells past the end of a line have no slot; their number would be that of a cell in the
          // next line and block it wrongly.
          if (Across < L.PerLine) Taken.insert(Int64(Along) * L.PerLine + Across);
        }
    }
  // The slot only moves forward, so the free icons fill the gaps in index order and no two of them
  // share a cell.
  Int64 Slot = 0;
  for (Integer I = 0; I < N; ++I) {
    TListItem* It = FItems->FItems[static_cast<std::size_t>(I)];
    TPoint P;
    if (It->FPlaced && !Auto) {
      P = It->FPosition;
    } else {
      while (Taken.count(Slot)) ++Slot;
      P = SlotOrigin(Slot++, L, Columns);
      // Among placed icons a new one keeps the cell it was given.
      if (AnyPlaced) {
        // This makes asking for the places a change to the items: after the first look a new icon
        // counts as placed and does not wander when others move.
        It->FPosition = P;
        It->FPlaced = true;
      }
    }
    O.P[static_cast<std::size_t>(I)] = P;
    // The far edges of all cells become the least content size in Layout, so that icons beyond the
    // grid can be scrolled to.
    O.Right = std::max(O.Right, Extent(Int64(P.X) + L.CellW));
    O.Bottom = std::max(O.Bottom, Extent(Int64(P.Y) + L.CellH));
  }
  return O.P;
}

TRect TCustomListView::CellRect(Integer Index) {
  TLayout L = Layout();
  Int64 X = 0, Y = 0;
  if (FreeIcons() && Index >= 0 && Index < ItemCount()) {
    // The places were fetched by Layout a moment ago with the same grid, so this is answered from
    // the cache.
    TPoint P = IconOrigins(L)[static_cast<std::size_t>(Index)];
    X = P.X;
    Y = P.Y;
  } else if (FViewStyle == vsReport) {
    // Multiplied in 64 bits: a virtual list of ten million rows at 300 pixels would not fit into
    // 32.
    Y = Int64(Index) * L.CellH;
  } else if (FViewStyle == vsList || IconColumns()) {
    X = Int64(Index / L.PerLine) * L.CellW;
    Y = Int64(Index % L.PerLine) * L.CellH;
  } else {
    X = Int64(Index % L.PerLine) * L.CellW;
    Y = Int64(Index / L.PerLine) * L.CellH;
  }
  // From content to client coordinates. Row 3 of 17 pixels below a header of 19, scrolled by 34,
  // starts at 51 + 19 - 34 = 36. Cells out of view get coordinates outside the client, which the
  // callers compare with the view.
  Integer CX = Extent(X + L.View.Left - FScrollX), CY = Extent(Y + L.View.Top - FScrollY);
  return Rect(CX, CY, CX + L.CellW, CY + L.CellH);
}

TRect TCustomListView::CheckRect(Integer Index) {
  if (!FCheckboxes) return Rect(0, 0, 0, 0);
  TRect C = CellRect(Index);
  // The box stays near the top of an icon cell, beside the image, and is centred in a row
  // elsewhere.
  Integer Top = FViewStyle == vsIcon ? C.Top + 4 : C.Top + (C.Height() - CheckBoxSize) / 2;
  Integer Left = FViewStyle == vsIcon ? C.Left + 2 : C.Left + 2;
  return Rect(Left, Top, Left + CheckBoxSize, Top + CheckBoxSize);
}

TRect TCustomListView::ItemPart(Integer Index, TDisplayCode Code) {
  if (Index < 0 || Index >= ItemCount()) return Rect(0, 0, 0, 0);
  TRect C = CellRect(Index);
  if (Code == drBounds) return C;
  // Peek keeps the item that painting or a hit test has just filled, so asking for several parts
  // of one index costs one OnData call.
  TListItem* It = Peek(Index);
  String Caption = It->FCaption;
  TRect Icon, Label;
  if (FViewStyle == vsIcon) {
    Integer IW = FLargeImages ? FLargeImages->GetWidth() : 32, IH = FLargeImages ? FLargeImages->GetHeight() : 32;
    Integer IX = C.Left + (C.Width() - IW) / 2;
    Icon = Rect(IX, C.Top + 2, IX + IW, C.Top + 2 + IH);
    Integer TH = MeasureText(FFont, u"").cy;
    // The 6 pixels are the 3 on either side that PaintItem insets. In a cell of 75 a caption of 90
    // asks for 96, more than the 73 allowed, and takes two lines of 73 if wrapping is on.
    Integer TW = MeasureTextWidth(FFont, Caption) + 6;
    // A caption too long for one line takes two lines of the cell's width.
    Integer Lines = TW > C.Width() - 2 && FIconOptions->GetWrapText() ? 2 : 1;
    TW = std::min(TW, C.Width() - 2);
    Integer LX = C.Left + (C.Width() - TW) / 2;
    Label = Rect(LX, Icon.Bottom + 2, LX + TW, Icon.Bottom + 2 + Lines * TH + 2);
  } else {
    // The parts follow from left to right. With check boxes and 16 pixel images the box starts at
    // 2, the image at 2 + 16 = 18 and the label at 18 + 16 + 2 = 36. PaintItem and ColumnFitWidth
    // count on the same steps.
    Integer X = C.Left + 2;
    if (FCheckboxes) X += CheckBoxSize + 3;
    else if (FStateImages) X += FStateImages->GetWidth();
    Integer IW = FSmallImages ? FSmallImages->GetWidth() : 0;
    Icon = Rect(X, C.Top, X + IW, C.Bottom);
    if (FSmallImages) Icon = Rect(X, C.Top + (C.Height() - FSmallImages->GetHeight()) / 2, X + IW,
                                  C.Top + (C.Height() - FSmallImages->GetHeight()) / 2 + FSmallImages->GetHeight());
    X += IW + (IW ? 2 : 0);
    // In the report the label reaches to the end of the first column, elsewhere only as far as its
    // text. If the column is narrower than what stands before the label, the label gets width 0
    // and not a negative one.
    Integer Right = FViewStyle == vsReport ? C.Left + (FColumns->Count() ? FColumns->Items(0)->WidthShown() : 0)
                                           : std::min<Integer>(C.Right, X + MeasureTextWidth(FFont, Caption) + 6);
    Label = Rect(X, C.Top, std::max(X, Right), C.Bottom);
  }
  switch (Code) {
    case drIcon: return Icon;
    case drLabel: return Label;
    default: {
      // What a click, the band and the highlight go by: the whole row with RowSelect, else image
      // and label together. UnionRect passes over an empty image rectangle.
      if (FRowSelect && FViewStyle == vsReport) return C;
      TRect U;
      UnionRect(&U, &Icon, &Label);
      return U;
    }
  }
}

TRect TCustomListView::SubItemRect(TListItem* Item, Integer Column) {
  if (!Item || Item->FOwner != FItems || FViewStyle != vsReport || Column < 0 || Column >= FColumns->Count())
    return Rect(0, 0, 0, 0);
  Integer Index = Item->Index();
  // The first column is the item itself, whose label leaves out the check box and the image.
  if (Column == 0) return ItemPart(Index, drLabel);
  TRect C = CellRect(Index);
  Integer L = C.Left + ColumnLeft(Column);
  return Rect(L, C.Top, L + FColumns->Items(Column)->WidthShown(), C.Bottom);
}

Integer TCustomListView::ItemIndexAt(Integer X, Integer Y) {
  TLayout L = Layout();
  TPoint P{X, Y};
  if (!PtInRect(&L.View, P) || L.CellW <= 0 || L.CellH <= 0) return -1;
  // On the item's parts only (the whole row with RowSelect, column 0 in the report view).
  auto Hits = [&](Integer Index) {
    TRect Hit = ItemPart(Index, drSelectBounds);
    // In the first column the space before the image counts as the item too, though a click right
    // of the column does not.
    if (FViewStyle == vsReport && !FRowSelect) Hit.Left = CellRect(Index).Left;
    TRect Check = CheckRect(Index);
    UnionRect(&Hit, &Hit, &Check);
    return PtInRect(&Hit, P);
  };
  // The places are copied because Hits lays out again through CellRect, which may rebuild the
  // cached vector during the loop.
  if (FreeIcons()) {
    // Icons may overlap: the one painted last is on top.
    const std::vector<TPoint> Origins = IconOrigins(L);
    Integer CX = X - L.View.Left + FScrollX, CY = Y - L.View.Top + FScrollY;
    for (Integer I = static_cast<Integer>(Origins.size()) - 1; I >= 0; --I) {
      TPoint O = Origins[static_cast<std::size_t>(I)];
      // Comparing with the cell comes first and is cheap; only icons under the point go on to
      // Hits, which measures text.
      if (CX >= O.X && CX < O.X + L.CellW && CY >= O.Y && CY < O.Y + L.CellH && Hits(I)) return I;
    }
    return -1;
  }
  Integer CX = X - L.View.Left + FScrollX, CY = Y - L.View.Top + FScrollY;
  if (CX < 0 || CY < 0) return -1;
  // The fast way for regular grids: the index comes from a division. With 5 rows per column,
  // column 2 and row 3 give 13. A row past PerLine, in the strip left at the bottom, is refused
  // because it would name an item of the next column.
  Integer Col = CX / L.CellW, Row = CY / L.CellH, Index;
  if (FViewStyle == vsReport) Index = CX < L.CellW ? Row : -1;
  else if (FViewStyle == vsList || IconColumns()) Index = Row < L.PerLine ? Col * L.PerLine + Row : -1;
  else Index = Col < L.PerLine ? Row * L.PerLine + Col : -1;
  if (Index < 0 || Index >= ItemCount()) return -1;
  return Hits(Index) ? Index : -1;
}

TListItem* TCustomListView::GetItemAt(Integer X, Integer Y) { return ItemAt(ItemIndexAt(X, Y)); }

TListItem* TCustomListView::GetTopItem() {
  if (FViewStyle != vsReport && FViewStyle != vsList) return nullptr;
  TLayout L = Layout();
  // ClampScroll keeps the report on whole rows and the list on whole columns, so the division
  // gives the first one shown. In the list that column times PerLine is its first item.
  Integer I = FViewStyle == vsReport ? FScrollY / std::max(1, L.CellH) : FScrollX / std::max(1, L.CellW) * L.PerLine;
  return ItemAt(I);
}

Integer TCustomListView::VisibleRowCount() {
  TLayout L = Layout();
  if (FViewStyle == vsList) return L.PerLine;
  // Counts whole rows only, and at least one, so that paging still moves in a very low view.
  return std::max(1, L.View.Height() / std::max(1, L.CellH));
}

// -- scrolling
void TCustomListView::ClampScroll() {
  TLayout L = Layout();
  FScrollX = std::clamp(FScrollX, 0, std::max(0, L.ContentW - L.View.Width()));
  FScrollY = std::clamp(FScrollY, 0, std::max(0, L.ContentH - L.View.Height()));
  // The report view scrolls by rows, the list view by columns.
  if (FViewStyle == vsReport && L.CellH > 0) {
    // Rounded up, so the last row can be shown in full. With 20 rows of 17 in a view of 100 the
    // end lies at 340 - 100 = 240, which becomes row 15 at 255, leaving some blank space below the
    // last row.
    Integer Rows = (FScrollY + L.CellH - 1) / L.CellH;
    FScrollY = std::min(Rows * L.CellH, std::max(0, L.ContentH - L.View.Height() + L.CellH - 1) / L.CellH * L.CellH);
  }
  if (FViewStyle == vsList && L.CellW > 0) FScrollX = (FScrollX + L.CellW - 1) / L.CellW * L.CellW;
}

void TCustomListView::UpdateScrollBars() {
  // Showing a bar resizes the client, which comes back here: the outer call settles it.
  if (!HandleAllocated() || !FItems || FUpdatingBars) return;
  FUpdatingBars = true;
  // A scroll bar that comes or goes changes the client size and so the layout: two
  // rounds settle it.
  for (int Round = 0; Round < 2; ++Round) {
    TLayout L = Layout();
    SCROLLINFO SI{};
    SI.cbSize = sizeof(SI);
    SI.fMask = SIF_ALL;
    SI.nMin = 0;
    // The range includes its last value, hence the 1 taken off. When the page covers the whole
    // range Windows hides the bar, which is how the bars come and go.
    SI.nMax = std::max(0, L.ContentW - 1);
    SI.nPage = static_cast<UINT>(std::max(0, L.View.Width()));
    SI.nPos = FScrollX;
    SetScrollInfo(Handle(), SB_HORZ, &SI, TRUE);
    SI.nMax = std::max(0, L.ContentH - 1);
    SI.nPage = static_cast<UINT>(std::max(0, L.View.Height()));
    SI.nPos = FScrollY;
    SetScrollInfo(Handle(), SB_VERT, &SI, TRUE);
    // The client size may just have changed with a bar, and an offset that was valid before can
    // now be past the end.
    ClampScroll();
  }
  FUpdatingBars = false;
}

void TCustomListView::ScrollTo(Integer X, Integer Y) {
  FScrollX = X;
  FScrollY = Y;
  ClampScroll();
  UpdateScrollBars();
  // The edit is a child window at a fixed spot and would no longer lie over its label. It ends as
  // if it were left, so the text is kept.
  if (FEditor) EndEditing(false);
  Invalidate();
}

void TCustomListView::Scroll(Integer DX, Integer DY) { ScrollTo(FScrollX + DX, FScrollY + DY); }

void TCustomListView::Arrange(TListArrangement Code) {
  if (!FItems) return;
  // Where the items have no free places there is nothing to move, and a new layout puts them on
  // the grid.
  if (!FreeIcons() || FIconOptions->GetAutoArrange()) {
    PositionsChanged();
    return;
  }
  TLayout L = Layout();
  Integer N = ItemCount();
  if (Code == arSnapToGrid) {
    // Rounds to the nearest cell: with cells of 75, 112 goes back to 75 and 113 on to 150. Icons
    // snapped to the same cell overlap.
    auto Snap = [](Integer V, Integer Cell) { return Cell > 0 ? (V + Cell / 2) / Cell * Cell : V; };
    for (TListItem* It : FItems->FItems)
      if (It->FPlaced) It->FPosition = Point(Snap(It->FPosition.X, L.CellW), Snap(It->FPosition.Y, L.CellH));
  } else {
    Boolean Columns = Code == arAlignLeft || Code == arAlignRight || (Code == arDefault && IconColumns());
    // The alignment may ask for the other direction than the view's own, so the number in a line
    // is worked out again for this arrangement.
    L.PerLine = Columns ? std::max(1, L.View.Height() / L.CellH) : std::max(1, L.View.Width() / L.CellW);
    Int64 Lines = (Int64(N) + L.PerLine - 1) / L.PerLine;
    for (Integer I = 0; I < N; ++I) {
      TListItem* It = FItems->FItems[static_cast<std::size_t>(I)];
      TPoint P = SlotOrigin(I, L, Columns);
      // Lines are counted from the far edge for bottom and right. In a view of 300 with two lines
      // of 70, the first lies at 160 + 70 = 230 and the second at 160. A block larger than the
      // view starts at 0, as places cannot be negative.
      Int64 Line = I / L.PerLine;
      // From the far edge: the first line against it, the block no further out than the view.
      if (Code == arAlignBottom)
        P.Y = Extent(std::max<Int64>(0, L.View.Height() - Lines * L.CellH) + (Lines - 1 - Line) * L.CellH);
      if (Code == arAlignRight)
        P.X = Extent(std::max<Int64>(0, L.View.Width() - Lines * L.CellW) + (Lines - 1 - Line) * L.CellW);
      It->FPosition = Point(std::min(P.X, MaxIconPosition), std::min(P.Y, MaxIconPosition));
      It->FPlaced = true;
    }
  }
  PositionsChanged();
}

void TCustomListView::EnsureVisible(Integer Index, Boolean PartialOK) {
  if (Index < 0 || Index >= ItemCount()) return;
  TLayout L = Layout();
  TRect C = CellRect(Index);
  Integer X = FScrollX, Y = FScrollY;
  auto Fit = [PartialOK](Integer& Scroll, Integer Lo, Integer Hi, Integer ViewLo, Integer ViewHi) {
    if (PartialOK && Hi > ViewLo && Lo < ViewHi) return;
    // Scrolls no further than needed. For a cell larger than the view its start wins: one from 100
    // to 400 in a view of 250 scrolls by 100, not by 150, so the beginning stays in sight.
    if (Lo < ViewLo) Scroll -= ViewLo - Lo;
    else if (Hi > ViewHi) Scroll += std::min(Hi - ViewHi, Lo - ViewLo);
  };
  // A report row is as wide as all its columns, so only the vertical position is adjusted and the
  // user's sideways scroll stays.
  if (FViewStyle == vsReport) {
    Fit(Y, C.Top, C.Bottom, L.View.Top, L.View.Bottom);
  } else {
    Fit(X, C.Left, C.Right, L.View.Left, L.View.Right);
    Fit(Y, C.Top, C.Bottom, L.View.Top, L.View.Bottom);
  }
  // ScrollTo ends an open edit even when the offsets stay the same, so it is called only for a
  // real move.
  if (X != FScrollX || Y != FScrollY) ScrollTo(X, Y);
}

void TCustomListView::Resize() {
  TCustomControl::Resize();
  ItemsChanged();
}

Boolean TCustomListView::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  TLayout L = Layout();
  // One notch of the wheel is WHEEL_DELTA and gives three lines. The division drops fractions, so
  // a very small step may give none.
  Integer Lines = WheelDelta * 3 / static_cast<Integer>(WHEEL_DELTA);
  // The list goes by one column for each message whatever the delta. In the icon view a line is a
  // third of a cell, so a notch moves about one row of icons.
  if (FViewStyle == vsList) Scroll(-(WheelDelta > 0 ? 1 : -1) * L.CellW, 0);
  else Scroll(0, -Lines * (FViewStyle == vsIcon ? L.CellH / 3 : L.CellH));
  return true;
}

// -- painting
void TCustomListView::PaintHeader(TCanvas* C) {
  TRect H = HeaderRect();
  if (H.Bottom == 0) return;
  C->Brush()->SetColor(clBtnFace);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(H);
  // The header follows the sideways scroll of the rows but not the vertical one.
  Integer X = -FScrollX;
  for (Integer I = 0; I < FColumns->Count(); ++I) {
    TListColumn* Col = FColumns->Items(I);
    TRect R = Rect(X, 0, X + Col->WidthShown(), H.Bottom);
    Boolean Down = I == FPressedColumn && FPressedIn;
    Edge(C, R, Down ? EDGE_SUNKEN : EDGE_RAISED);
    TRect T = R;
    InflateRect(&T, -6, 0);
    // Moves the caption with the sunken edge so that the column looks pressed.
    if (Down) OffsetRect(&T, 1, 1);
    C->Font()->SetColor(clBtnText);
    TextIn(C, Col->GetCaption(), T, Col->GetAlignment(), FEnabled);
    X = R.Right;
  }
  // Fills the strip after the last column. It runs 2 pixels past the client so that its right edge
  // is not seen.
  if (X < H.Right) Edge(C, Rect(X, 0, H.Right + 2, H.Bottom), EDGE_RAISED);
}

void TCustomListView::PaintItem(TCanvas* C, Integer Index, Boolean HasFocus) {
  // Fills the shared item once for this index; the rectangles and sub-items below then use it
  // through Peek.
  TListItem* It = ItemAt(Index);
  TRect Cell = CellRect(Index);
  Byte St = StateOf(Index);
  if (OnCustomDrawItem) {
    // The handler draws on the canvas (the item's place: DisplayRect(drBounds)) and
    // may leave the rest to the view.
    TCustomDrawState State;
    if (St & StSelected) State.Include(cdsSelected);
    if (St & StFocused) State.Include(cdsFocused);
    if (St & StChecked) State.Include(cdsChecked);
    if (!FEnabled) State.Include(cdsDisabled);
    Boolean Default = true;
    // The canvas still has the font and colours of the item painted before, so the handler is
    // given the view's own.
    C->Font()->Assign(FFont);
    C->Brush()->SetColor(FColor);
    OnCustomDrawItem(this, It, State, Default);
    if (!Default) return;
    // The handler may have looked at other items, and the shared one must hold this index again
    // before the rest is drawn.
    It = Peek(Index);
  }
  // Without the focus a selection is shown only when HideSelection is off, and then in the button
  // colour with ordinary text.
  Boolean Sel = (St & StSelected) && (HasFocus || !FHideSelection);
  TRect Icon = ItemPart(Index, drIcon), Label = ItemPart(Index, drLabel);
  TRect SelRect = FRowSelect && FViewStyle == vsReport ? Cell : Label;
  if (FViewStyle == vsReport && !FRowSelect) {
    // The highlight covers the caption's text, not the whole first column.
    SelRect.Right = std::min<Integer>(Label.Right, Label.Left + MeasureTextWidth(FFont, It->FCaption) + 6);
  }
  // Check box or state image.
  if (FCheckboxes) {
    TRect B = CheckRect(Index);
    DrawFrameControl(C->GetHandle(), &B, DFC_BUTTON, DFCS_BUTTONCHECK | ((St & StChecked) ? DFCS_CHECKED : 0));
  } else if (FStateImages && It->FStateIndex >= 0) {
    Integer SX = FViewStyle == vsIcon ? Cell.Left + 2 : Cell.Left + 2;
    Integer SY = FViewStyle == vsIcon ? Icon.Bottom - FStateImages->GetHeight()
                                      : Cell.Top + (Cell.Height() - FStateImages->GetHeight()) / 2;
    FStateImages->Draw(C, SX, SY, It->FStateIndex, FEnabled);
  }
  TCustomImageList* Images = FViewStyle == vsIcon ? FLargeImages : FSmallImages;
  if (Images && It->FImageIndex >= 0) Images->Draw(C, Icon.Left, Icon.Top, It->FImageIndex, FEnabled);
  // Filled before the text is drawn, since filling afterwards would cover it.
  if (Sel) {
    C->Brush()->SetColor(HasFocus ? clHighlight : clBtnFace);
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(SelRect);
  }
  C->Font()->Assign(FFont);
  TColor TextColor = Sel && HasFocus ? clHighlightText : FFont->GetColor();
  C->Font()->SetColor(TextColor);
  if (FViewStyle == vsIcon) {
    TRect T = Label;
    InflateRect(&T, -3, -1);
    C->Brush()->SetStyle(bsClear);
    if (!FEnabled) C->Font()->SetColor(clGrayText);
    // Two lines at most: the words that fit the first, the rest cut with an ellipsis.
    const String& Text = It->FCaption;
    Integer TH = MeasureText(FFont, u"").cy;
    UINT F = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_TOP;
    // ItemPart made the label TH + 2 high for one line and 2 * TH + 2 for two, so its height tells
    // which case this is without measuring again.
    if (Label.Height() <= TH + 2) {
      DrawText(C->GetHandle(), Text, &T, F);
    } else {
      std::size_t Cut = 0;
      // The last break that still fits wins: if "New folder name" is too wide but "New folder"
      // fits, Cut ends at 10.
      for (std::size_t K = 1; K <= Text.size(); ++K)
        if ((K == Text.size() || Text[K] == u' ') && MeasureTextWidth(FFont, Text.substr(0, K)) <= T.Width()) Cut = K;
      if (Cut == 0)  // one long word: as many characters as fit
        for (Cut = 1; Cut < Text.size() && MeasureTextWidth(FFont, Text.substr(0, Cut + 1)) <= T.Width(); ++Cut) {
        }
      // The spaces at the break are skipped so that the second line is centred on its words.
      // Nothing but spaces left means no second line.
      std::size_t Rest = Text.find_first_not_of(u' ', Cut);
      TRect First = Rect(T.Left, T.Top, T.Right, T.Top + TH), Second = Rect(T.Left, T.Top + TH, T.Right, T.Top + 2 * TH);
      DrawText(C->GetHandle(), Text.substr(0, Cut), &First, F);
      if (Rest != String::npos) DrawText(C->GetHandle(), Text.substr(Rest), &Second, F);
    }
  } else {
    TRect T = Label;
    T.Left += 2;
    T.Right -= 2;
    TAlignment A = FViewStyle == vsReport && FColumns->Count() ? FColumns->Items(0)->GetAlignment() : taLeftJustify;
    TextIn(C, It->FCaption, T, A, FEnabled);
  }
  if (FViewStyle == vsReport) {
    for (Integer Col = 1; Col < FColumns->Count(); ++Col) {
      TRect R = SubItemRect(It, Col);
      // Columns right of the client are skipped, as are columns for which this item has no text.
      if (R.Left >= ClientWidth() || Col - 1 >= It->FSubItems->Count()) continue;
      TRect T = R;
      InflateRect(&T, -6, 0);
      Integer Img = It->SubItemImages(Col - 1);
      if (FSmallImages && Img >= 0) {
        FSmallImages->Draw(C, T.Left, R.Top + (R.Height() - FSmallImages->GetHeight()) / 2, Img, FEnabled);
        T.Left += FSmallImages->GetWidth() + 2;
      }
      // The sub-items lie on the highlight only when the whole row is selected, so only then do
      // they take its text colour.
      C->Font()->SetColor(Sel && HasFocus && FRowSelect ? clHighlightText : FFont->GetColor());
      TextIn(C, It->FSubItems->Strings(Col - 1), T, FColumns->Items(Col)->GetAlignment(), FEnabled);
    }
  }
  if ((St & StFocused) && HasFocus) {
    C->Font()->SetColor(clWindowText);
    C->Brush()->SetColor(FColor);
    C->DrawFocusRect(SelRect);
  }
}

void TCustomListView::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(FColor);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(ClientRect());
  C->Font()->Assign(FFont);
  TLayout L = Layout();
  // While a label is being edited the focus is in the child edit, yet the list should still look
  // focused.
  Boolean HasFocus = Focused() || (FEditor && FEditor->Focused());
  // Only the items whose cells meet the view are asked for (OwnerData asks OnData).
  Integer N = ItemCount();
  Integer First = 0, Last = N - 1;
  // Scrolled by 34 with rows of 17 in a view of 100, rows 2 to 134 / 17 = 7 are painted, the last
  // one perhaps in part.
  if (FViewStyle == vsReport && L.CellH > 0) {
    First = FScrollY / L.CellH;
    Last = std::min(N - 1, (FScrollY + L.View.Height()) / L.CellH);
  } else if (FreeIcons()) {
    // Placed icons lie anywhere: each is tried against the view.
  } else if ((FViewStyle == vsList || IconColumns()) && L.CellW > 0) {
    // Whole columns are taken, so the first index is that of the column's top item, and the last
    // includes a column only partly in view.
    First = FScrollX / L.CellW * L.PerLine;
    Last = std::min(N - 1, ((FScrollX + L.View.Width()) / L.CellW + 1) * L.PerLine - 1);
  } else if (L.CellH > 0) {
    First = FScrollY / L.CellH * L.PerLine;
    Last = std::min(N - 1, ((FScrollY + L.View.Height()) / L.CellH + 1) * L.PerLine - 1);
  }
  int Saved = SaveDC(C->GetHandle());
  // Keeps rows and the band off the header area. The clip is undone before PaintHeader, which
  // would otherwise draw nothing.
  IntersectClipRect(C->GetHandle(), L.View.Left, L.View.Top, L.View.Right, L.View.Bottom);
  // One look at the places serves the whole paint.
  std::vector<TPoint> Origins;
  if (FreeIcons()) Origins = IconOrigins(L);
  for (Integer I = First; I <= Last; ++I) {
    if (FreeIcons() && static_cast<std::size_t>(I) < Origins.size()) {
      TPoint O = Origins[static_cast<std::size_t>(I)];
      TRect Cell = Rect(O.X - FScrollX, O.Y - FScrollY, O.X - FScrollX + L.CellW, O.Y - FScrollY + L.CellH), Meet;
      OffsetRect(&Cell, L.View.Left, L.View.Top);
      if (!IntersectRect(&Meet, &Cell, &L.View)) continue;
    }
    PaintItem(C, I, HasFocus);
  }
  if (FGridLines && FViewStyle == vsReport) {
    C->Pen()->SetColor(clBtnFace);
    C->Pen()->SetStyle(psSolid);
    Integer Right = std::min(ClientWidth(), ColumnsWidth() - FScrollX);
    // Starts at the bottom pixel of the first row in view and goes on to the end of the view, so
    // the grid also covers the space below the last item.
    for (Integer Y = L.View.Top - FScrollY % std::max(1, L.CellH) + L.CellH - 1; Y < L.View.Bottom; Y += L.CellH) {
      C->MoveTo(0, Y);
      C->LineTo(Right, Y);
    }
    for (Integer Col = 0; Col < FColumns->Count(); ++Col) {
      Integer X = ColumnLeft(Col + 1) - FScrollX - 1;
      C->MoveTo(X, L.View.Top);
      C->LineTo(X, L.View.Bottom);
    }
  }
  if (FBanding) {
    C->Font()->SetColor(clWindowText);
    C->Brush()->SetColor(FColor);
    C->DrawFocusRect(BandRect());
  }
  RestoreDC(C->GetHandle(), Saved);
  PaintHeader(C);
}

// -- the header of the report view
Integer TCustomListView::HeaderColumnAt(Integer X) {
  for (Integer I = 0; I < FColumns->Count(); ++I) {
    // The right edge is not part of a column, so neighbours do not both match and a column of
    // width 0 is passed over.
    TRect R = ColumnHeaderRect(I);
    if (X >= R.Left && X < R.Right) return I;
  }
  return -1;
}

Integer TCustomListView::HeaderDividerAt(Integer X) {
  // From the right: of borders on top of each other (zero widths) the last column's
  // is the one the user can widen again.
  for (Integer I = FColumns->Count() - 1; I >= 0; --I)
    if (std::abs(X - ColumnHeaderRect(I).Right) <= 3) return I;
  return -1;
}

// -- the user's selection steps
void TCustomListView::FocusItem(Integer Index) {
  // Moves the focus without touching the selection; -1 just takes it away from whoever has it.
  for (Integer I = 0; I < ItemCount(); ++I)
    if (I != Index && (StateOf(I) & StFocused)) SetItemState(I, StateOf(I) & StSelected, false);
  if (Index >= 0) SetItemState(Index, StateOf(Index) & StSelected, true);
}

void TCustomListView::SelectOnly(Integer Index) {
  // The old selection goes first, then the new item takes selection and focus.
  // A refused step ends the user's action there.
  for (Integer I = 0; I < ItemCount(); ++I)
    if (I != Index && (StateOf(I) & (StSelected | StFocused)) && !SetItemState(I, false, false)) return;
  if (Index >= 0) SetItemState(Index, true, true);
  // The item picked becomes the fixed end for later Shift ranges. A refusal above leaves the old
  // anchor.
  FAnchor = Index;
}

void TCustomListView::SelectRange(Integer From, Integer To, Boolean Keep) {
  // Without an anchor the range is the target alone. The anchor is not moved here, so further
  // Shift steps stretch or shrink the range from the same end: from 5 to 2 selects 2 to 5, then to
  // 7 selects 5 to 7.
  if (From < 0) From = To;
  Integer Lo = std::min(From, To), Hi = std::max(From, To);
  for (Integer I = 0; I < ItemCount(); ++I) {
    Boolean In = I >= Lo && I <= Hi;
    Byte S = StateOf(I);
    if (In && !(S & StSelected)) SetItemState(I, true, S & StFocused);
    else if (!In && !Keep && (S & StSelected)) SetItemState(I, false, S & StFocused);
  }
  FocusItem(To);
}

void TCustomListView::MoveFocus(Integer Index, TShiftState Shift) {
  Integer N = ItemCount();
  if (N == 0) return;
  // Paging keys can ask for an index beyond the list and land on the first or last item.
  Index = std::clamp(Index, 0, N - 1);
  if (FMultiSelect && Shift.Contains(ssShift)) SelectRange(FAnchor, Index, Shift.Contains(ssCtrl));
  else if (FMultiSelect && Shift.Contains(ssCtrl)) FocusItem(Index);
  else SelectOnly(Index);
  EnsureVisible(Index, false);
}

// -- mouse
void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Read before the view takes the focus: the click that only brings the focus here must not count
  // as the second click that starts an edit.
  Boolean WasFocused = Focused();
  if (CanFocus() && !FEditor) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  TRect H = HeaderRect();
  TPoint P{X, Y};
  // A double click on a column border fits the column to its texts.
  if (Button == mbLeft && Shift.Contains(ssDouble) && PtInRect(&H, P) && HeaderDividerAt(X) >= 0) {
    TListColumn* Col = FColumns->Items(HeaderDividerAt(X));
    // An automatic column shows its share of the space, not FWidth, so the fitted width would have
    // no effect while AutoSize is on.
    Col->FAutoSize = false;
    Col->SetWidth(ColumnHeaderWidth);
    return;
  }
  if (FMoveIndex >= 0) EndIconMove(false);  // a drag whose release never came
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  StopEditTimer();
  if (PtInRect(&H, P)) {
    Integer D = HeaderDividerAt(X);
    if (D >= 0) {
      FResizing = D;
      FResizeStartX = X;
      // Starts from the width on screen, which for an automatic column is not FWidth; the column
      // would otherwise jump at the first move.
      FResizeStartWidth = FColumns->Items(D)->WidthShown();
      return;
    }
    // With column clicks off, or to the right of the last column, nothing is pressed and the
    // release will raise no event.
    FPressedColumn = FColumnClick ? HeaderColumnAt(X) : -1;
    FPressedIn = FPressedColumn >= 0;
    Invalidate();
    return;
  }
  Integer I = ItemIndexAt(X, Y);
  if (I < 0) {
    if (!Shift.Contains(ssCtrl)) ClearSelection();
    TRect View = Layout().View;
    if (FMultiSelect && PtInRect(&View, P)) {
      FBanding = true;
      // Kept in content coordinates, so the band stays on the same items if the view scrolls while
      // it is drawn.
      FBandFrom = FBandTo = Point(X + FScrollX, Y + FScrollY);
      FBandKept.assign(static_cast<std::size_t>(ItemCount()), 0);
      // Taken after the selection has been cleared, so it holds something only when Ctrl was down;
      // the band then adds to that selection.
      for (Integer K = 0; K < ItemCount(); ++K) FBandKept[static_cast<std::size_t>(K)] = StateOf(K) & StSelected;
    }
    return;
  }
  TRect Check = CheckRect(I);
  if (FCheckboxes && PtInRect(&Check, P)) {
    // A click on the box toggles this item only and leaves selection, focus and anchor alone.
    SetItemChecked(I, !(StateOf(I) & StChecked));
    return;
  }
  // The state before this click decides below about editing and group moves, so it is read before
  // the selection changes.
  Byte St = StateOf(I);
  if (FMultiSelect && Shift.Contains(ssCtrl)) {
    SetItemState(I, !(St & StSelected), St & StFocused);
    FocusItem(I);
    FAnchor = I;
  } else if (FMultiSelect && Shift.Contains(ssShift)) {
    SelectRange(FAnchor, I, false);
  } else {
    TRect Label = ItemPart(I, drLabel);
    // A press on the label of the one selected, focused item arms editing; it starts
    // after the double-click time unless a double click comes first.
    if (WasFocused && !FReadOnly && (St & StSelected) && (St & StFocused) && SelCount() == 1 && PtInRect(&Label, P))
      FEditArmed = I;
    // Icons the view does not arrange itself can be dragged to a new place; a press
    // on one of several selected icons keeps them selected to be moved together.
    Boolean Movable = FreeIcons() && !FIconOptions->GetAutoArrange() && FDragMode == dmManual;
    if (Movable) {
      FMoveIndex = I;
      FMoveFrom = Point(X + FScrollX, Y + FScrollY);
      FMoving = false;
      // Selecting just this icon is put off until the release, since doing it now would undo the
      // group the user may be about to drag.
      FMoveSelectOnUp = FMultiSelect && (St & StSelected) && SelCount() > 1;
    }
    if (Movable && FMoveSelectOnUp) FocusItem(I);
    else SelectOnly(I);
  }
  // An item partly in view stays where it is, so that it does not move under the pointer between
  // press and release.
  EnsureVisible(I, true);
}

// The icon nearest From's in the direction (DX, DY), straight ahead counting for
// more than to the side; From itself when there is none.
Integer TCustomListView::NearestIcon(Integer From, Integer DX, Integer DY) {
  // All places are read once as a copy, and only their corners are compared; the cells are equal
  // in size, so that is enough.
  const std::vector<TPoint> Origins = IconOrigins(Layout());
  if (From < 0 || static_cast<std::size_t>(From) >= Origins.size()) return From;
  TPoint F = Origins[static_cast<std::size_t>(From)];
  Integer Best = From;
  Int64 BestScore = 0;
  for (Integer J = 0; J < static_cast<Integer>(Origins.size()); ++J) {
    if (J == From) continue;
    TPoint C = Origins[static_cast<std::size_t>(J)];
    Int64 X = Int64(C.X) - F.X, Y = Int64(C.Y) - F.Y;
    Int64 Ahead = X * DX + Y * DY, Aside = DX ? Y : X;
    // Leaves out icons behind and those more to the side than ahead, which belong to another arrow
    // key.
    if (Ahead <= 0 || std::abs(Aside) > Ahead) continue;
    // Going right, an icon 150 straight ahead scores 150, while one 80 ahead and 40 aside scores
    // 80 + 80 = 160 and loses. Of equal scores the lower index wins.
    Int64 Score = Ahead + 2 * std::abs(Aside);
    if (Best == From || Score < BestScore) {
      Best = J;
      BestScore = Score;
    }
  }
  return Best;
}

// Restores the moved icons' places (Cancel) or leaves them, and ends the move.
void TCustomListView::EndIconMove(Boolean Cancel) {
  if (Cancel)
    for (auto& [It, P] : FMoveStart) It->FPosition = P;
  // Remembered before the fields are reset, so that a press that never became a drag does not
  // cause a new layout.
  Boolean Moved = FMoving;
  FMoveIndex = -1;
  FMoving = FMoveSelectOnUp = false;
  FMoveStart.clear();
  if (Moved) PositionsChanged();
}

// The band in client coordinates.
TRect TCustomListView::BandRect() {
  // The band may be drawn in any direction, so the corners are put in order; the intersection test
  // needs left before right and top before bottom.
  TRect R = Rect(std::min(FBandFrom.X, FBandTo.X), std::min(FBandFrom.Y, FBandTo.Y),
                 std::max(FBandFrom.X, FBandTo.X), std::max(FBandFrom.Y, FBandTo.Y));
  OffsetRect(&R, -FScrollX, -FScrollY);
  return R;
}

// Items the band touches are selected, the others go back to what they were.
void TCustomListView::TrackBand(Integer X, Integer Y) {
  FBandTo = Point(X + FScrollX, Y + FScrollY);
  TRect B = BandRect();
  // The kept flags are as many as there were items at the press, and items that came later are not
  // tracked.
  for (Integer I = 0; I < ItemCount() && static_cast<std::size_t>(I) < FBandKept.size(); ++I) {
    TRect R = ItemPart(I, drSelectBounds), X2;
    // Worked out from the start at each move, so an item the band has left again returns to its
    // state before the band.
    Boolean Want = IntersectRect(&X2, &R, &B) || FBandKept[static_cast<std::size_t>(I)];
    Byte S = StateOf(I);
    if (Boolean(S & StSelected) != Want) SetItemState(I, Want, S & StFocused);
  }
  Invalidate();
}

void TCustomListView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FBanding) {
    TrackBand(X, Y);
    return;
  }
  if (FMoveIndex >= 0 && Shift.Contains(ssLeft)) {
    TPoint At = Point(X + FScrollX, Y + FScrollY);
    Integer DX = At.X - FMoveFrom.X, DY = At.Y - FMoveFrom.Y;
    if (!FMoving) {
      Integer Threshold = Mouse ? Mouse->DragThreshold : 5;
      // Small movements of the hand during a click are not a drag; nothing moves until one
      // direction reaches the threshold.
      if (std::abs(DX) < Threshold && std::abs(DY) < Threshold) return;
      // The icons set off from where they show now, each keeping its own place.
      StopEditTimer();
      // Must come before the places are noted, so that each icon starts from a fixed place and
      // those not dragged stay put.
      FreezeIcons();
      FMoving = true;
      FMoveSelectOnUp = false;
      for (Integer I = 0; I < ItemCount(); ++I)
        if (I == FMoveIndex || (StateOf(I) & StSelected)) {
          TListItem* It = ItemAt(I);
          FMoveStart.emplace_back(It, It->GetPosition());
        }
    }
    // Each place comes from the start of the drag, not from the last move. An icon at 30 pulled by
    // -50 stops at 0, and when the pull eases to -10 it is at 20 again, so the group keeps its
    // shape.
    for (auto& [It, P] : FMoveStart) {
      It->FPosition = Point(std::clamp(P.X + DX, 0, MaxIconPosition), std::clamp(P.Y + DY, 0, MaxIconPosition));
      It->FPlaced = true;
    }
    PositionsChanged();
    return;
  }
  if (FResizing >= 0) {
    TListColumn* Col = FColumns->Items(FResizing);
    Col->FAutoSize = false;  // the user's width replaces the automatic one
    Col->SetWidth(FResizeStartWidth + X - FResizeStartX);
    return;
  }
  if (FPressedColumn >= 0) {
    TRect R = ColumnHeaderRect(FPressedColumn);
    TPoint P{X, Y};
    Boolean In = PtInRect(&R, P);
    // Repaints only on crossing the column's border. Dragging off and releasing there is the way
    // to take a click back.
    if (In != FPressedIn) {
      FPressedIn = In;
      Invalidate();
    }
    return;
  }
  TRect H = HeaderRect();
  TPoint P{X, Y};
  SetCursor(PtInRect(&H, P) && HeaderDividerAt(X) >= 0 ? crHSplit : crDefault);
}

void TCustomListView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && FMoveIndex >= 0) {
    Integer I = FMoveIndex;
    // EndIconMove resets these fields, so they are read first.
    Boolean Moved = FMoving, SelectNow = FMoveSelectOnUp;
    EndIconMove(false);
    // The moved icon is scrolled into view where it was dropped; a press that did not
    // move selects only the icon pressed.
    if (Moved) EnsureVisible(I, false);
    else if (SelectNow) SelectOnly(I);
  }
  if (Button == mbLeft) {
    if (FBanding) {
      // The last position is taken in before the band ends, as the release may lie elsewhere than
      // the last move.
      TrackBand(X, Y);
      FBanding = false;
      FBandKept.clear();
      Invalidate();
    } else if (FResizing >= 0) {
      FColumns->Items(FResizing)->SetWidth(FResizeStartWidth + X - FResizeStartX);
      FResizing = -1;
    } else if (FPressedColumn >= 0) {
      Integer C = FPressedColumn;
      Boolean In = FPressedIn;
      // Reset before the handler runs, because it may sort or rebuild the list or show a window,
      // and the column must not still look pressed.
      FPressedColumn = -1;
      FPressedIn = false;
      Invalidate();
      if (In && OnColumnClick) OnColumnClick(this, FColumns->Items(C));
    } else if (FEditArmed >= 0 && HandleAllocated()) {
      // The edit waits for the double-click time, so a double click can come first and stop the
      // timer.
      SetTimer(Handle(), EditTimer, GetDoubleClickTime(), nullptr);
    }
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomListView::StopEditTimer() {
  FEditArmed = -1;
  if (HandleAllocated()) KillTimer(Handle(), EditTimer);
}

void TCustomListView::DblClick() {
  // The second click means something other than editing, so the edit armed by the first is called
  // off.
  StopEditTimer();
  TCustomControl::DblClick();
}

// -- keys
void TCustomListView::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE && FMoving) {
    // Escape puts the icons being dragged back.
    EndIconMove(true);
    Key = 0;
    return;
  }
  Integer N = ItemCount();
  // The inherited handler has run by now and may have used up the key by setting it to 0.
  if (N == 0 || Key == 0) return;
  TListItem* F = GetItemFocused();
  Integer I = F ? F->Index() : -1;
  TLayout L = Layout();
  Integer Per = L.PerLine;
  // The report pages by one row less than it shows, so one row stays in sight as a guide. The list
  // moves by a column through Per instead.
  Integer Page = FViewStyle == vsReport ? std::max(1, VisibleRowCount() - 1)
                 : FViewStyle == vsList ? 1
                                        : Per * std::max(1, L.View.Height() / std::max(1, L.CellH));
  // Means no move. -1 cannot serve for that, since stepping up from item 0 gives -1 and has to be
  // handled as a step past the end.
  Integer To = -2;
  // Icons with places of their own are stepped through by where they are; icons in
  // columns go down a column, then across.
  Boolean Placed = false;
  if (FreeIcons() && !FIconOptions->GetAutoArrange())
    for (TListItem* It : FItems->FItems) Placed = Placed || It->FPlaced;
  Boolean Rows = FViewStyle == vsIcon || FViewStyle == vsSmallIcon ? !IconColumns() : FViewStyle != vsList;
  // The index steps for the arrow keys. With three icons in a row, down is 3 and right is 1; where
  // items fill columns of three, down is 1 and right is 3.
  Integer Across = FViewStyle == vsReport ? 0 : Rows ? 1 : Per, Down = Rows && FViewStyle != vsReport ? Per : 1;
  switch (Key) {
    case VK_UP: To = I < 0 ? 0 : Placed ? NearestIcon(I, 0, -1) : I - Down; break;
    case VK_DOWN: To = I < 0 ? 0 : Placed ? NearestIcon(I, 0, 1) : I + Down; break;
    case VK_LEFT:
      if (FViewStyle == vsReport) Scroll(-10, 0);
      else To = I < 0 ? 0 : Placed ? NearestIcon(I, -1, 0) : I - Across;
      break;
    case VK_RIGHT:
      if (FViewStyle == vsReport) Scroll(10, 0);
      else To = I < 0 ? 0 : Placed ? NearestIcon(I, 1, 0) : I + Across;
      break;
    case VK_HOME: To = 0; break;
    case VK_END: To = N - 1; break;
    case VK_PRIOR: To = I - (FViewStyle == vsList ? Per : Page); break;
    case VK_NEXT: To = I + (FViewStyle == vsList ? Per : Page); break;
    case VK_SPACE:
      if (I >= 0) {
        // Space toggles the check mark if there are boxes, toggles the selection with Ctrl under
        // MultiSelect, and otherwise selects the focused item.
        if (FCheckboxes) SetItemChecked(I, !(StateOf(I) & StChecked));
        else if (FMultiSelect && Shift.Contains(ssCtrl)) SetItemState(I, !(StateOf(I) & StSelected), true);
        else SetItemState(I, true, true);
        FAnchor = I;
      }
      break;
    case VK_F2:
      if (F) StartEditing(F);
      break;
    // Returns without clearing Key, so keys the list does not use go on to others.
    default: return;
  }
  // A step past either end stays on the item at that end.
  if (To != -2) {
    // Seven icons in rows of three: down from 5 would be 8, so the focus stays on 5 and does not
    // jump to 6. The paging keys are left to MoveFocus, which takes them to the end.
    if (I >= 0 && (To < 0 || To >= N) && Key != VK_PRIOR && Key != VK_NEXT) To = I;
    MoveFocus(To, Shift);
  }
  Key = 0;
}

void TCustomListView::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  // Typing a letter moves to the next item whose caption starts with it.
  if (Key < u' ' || Key == u' ' || ItemCount() == 0) return;
  TListItem* F = GetItemFocused();
  // Starts after the focused item and wraps, so the same letter typed again goes round all the
  // matches. Without a focused item the first one is tried too.
  TListItem* Hit = FindCaption(F ? F->Index() : 0, String(1, Key), true, F == nullptr, true);
  if (Hit) MoveFocus(Hit->Index(), {});
}

void TCustomListView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Asks for the arrow keys and characters, which a dialog would otherwise use to move between
    // its controls.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETFOCUS:
    // The colour of the selection and the focus rectangle depend on the focus, so the whole view
    // is drawn again.
    case WM_KILLFOCUS: Invalidate(); break;
    case WM_CANCELMODE:
      // The mouse capture is being taken away and no release will come, so the band, the column
      // resize and the header press end here.
      FBanding = false;
      FResizing = FPressedColumn = -1;
      Invalidate();
      break;
    case WM_TIMER:
      if (Message.WParam == EditTimer) {
        // Saved first, because stopping the timer also clears the armed index. Stopping makes the
        // timer fire once only.
        Integer I = FEditArmed;
        StopEditTimer();
        if (I >= 0 && I < ItemCount()) StartEditing(ItemAt(I));
        return;
      }
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
      // A zero parameter means the window's own bars; messages from a scroll bar control carry its
      // handle and go on to the inherited handler.
      if (Message.LParam == 0) {
        Boolean Vert = Message.Msg == WM_VSCROLL;
        TLayout L = Layout();
        Integer Line = Vert ? L.CellH : FViewStyle == vsList ? L.CellW : 10;
        Integer PageSize = Vert ? L.View.Height() : L.View.Width();
        Integer Pos = Vert ? FScrollY : FScrollX;
        SCROLLINFO SI{};
        SI.cbSize = sizeof(SI);
        SI.fMask = SIF_ALL;
        // The scroll message itself has only 16 bits for the thumb's place, too few for a long
        // list, so the full value is fetched from the bar.
        GetScrollInfo(Handle(), Vert ? SB_VERT : SB_HORZ, &SI);
        Pos = stdctrls_detail::ScrollRequestPos(Message.WParam, Pos, Line, std::max(Line, PageSize - Line), SI.nTrackPos,
                                                Vert ? L.ContentH : L.ContentW);
        if (Vert) ScrollTo(FScrollX, Pos);
        else ScrollTo(Pos, FScrollY);
        Message.Result = 0;
        return;
      }
      break;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(Message);
      // Row height, header height and cell sizes all come from the font, so the layout is renewed
      // once the inherited handler is done.
      ItemsChanged();
      return;
    case CM_RELEASE:
      // Posted by RetireInPlaceEdit. By now the edit has finished the message in which it ended
      // and can be deleted.
      delete FRetired;
      FRetired = nullptr;
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// -- label editing
Boolean TCustomListView::StartEditing(TListItem* Item) {
  if (FReadOnly || !Item || Item->FOwner != FItems || FEditor || !HandleAllocated()) return false;
  Boolean Allow = true;
  if (OnEditing) OnEditing(this, Item, Allow);
  if (!Allow) return false;
  Integer Index = Item->Index();
  // Scrolled first, since the edit is placed by the label's position on screen.
  EnsureVisible(Index, false);
  // OnEditing or the scrolling may have refilled the shared item for another index, so the item is
  // fetched again.
  Item = ItemAt(Index);
  TRect T = ItemPart(Index, drLabel);
  // The report's edit keeps to the column. The other styles give the text 20 pixels more to grow
  // and 60 at least.
  Integer W = FViewStyle == vsReport ? T.Width() : std::max<Integer>(T.Width() + 20, 60);
  T = Bounds(T.Left, T.Top, std::max<Integer>(W, 20), std::max<Integer>(T.Height(), RowHeight()));
  FEditArmed = -1;
  FEditItem = FOwnerData ? nullptr : Item;
  // In OwnerData mode the one shared item is refilled for other indexes while the
  // edit is open: the index is kept in its stead.
  FEditIndex = Index;
  FEditor = OpenInPlaceEdit(this, T, Item->FCaption, [this](Boolean Cancel) { EndEditing(Cancel); });
  return true;
}

void TCustomListView::EndEditing(Boolean Cancel) {
  if (!FEditor) return;
  TCustomEdit* E = FEditor;
  TListItem* It = FEditItem;
  // Cleared before the edit is put away: giving the focus back makes the edit lose it, which calls
  // this method again, and the test at the top then ends that second call.
  FEditor = nullptr;
  FEditItem = nullptr;
  String S = RetireInPlaceEdit(this, E, FRetired);
  if (Cancel || !FItems) return;
  // Fetched again by index, as the shared item may stand for another one by now; a count that has
  // shrunk gives null and the text is dropped.
  if (FOwnerData) It = ItemAt(FEditIndex);
  if (!It) return;
  if (OnEdited) OnEdited(this, It, S);
  // SetCaption asks OnChanging and sorts again if need be. In OwnerData mode the program owns the
  // texts, so OnEdited is the only one told.
  if (!FOwnerData) It->SetCaption(S);
  Invalidate();
}
