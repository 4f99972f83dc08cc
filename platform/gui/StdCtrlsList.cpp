// List boxes and combo boxes. A list box keeps its items in the control (text,
// object, selected flag, measured height); a virtual one keeps only the flags and
// asks OnData for the text. A combo box is an edit with an item list and a
// drop-down window: a list box in a popup that never takes activation, holding the
// mouse while it is open.
#include <algorithm>

#include "platform/classes/Lists.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

using namespace stdctrls_detail;

// Both control families keep one item vector, FData, and their strings classes are thin views that
// check the index and then work on that vector. Changes to the items end in the owner's
// ItemsChanged, which brings scroll bars, painting or the child list back in line. In a list box,
// clicks and movement keys meet in SelectByUser; in a combo box, user choices meet in PickItem,
// which sets index and text before the events fire. LB_ and CB_ messages are answered first in
// each WndProc and lead to the same methods. The drop-down works on a copy of the combo box's
// items made at each opening, while the list of a simple combo box reads them live, so
// UpdateSimpleList must follow changes to items, index, font or size.
ZEL_IMPLEMENT_CLASS(TListBoxStrings, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TCustomListBox, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TListBox, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TCustomComboBoxStrings, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TComboBoxStrings, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TCustomComboBox, u"StdCtrls")
ZEL_IMPLEMENT_CLASS(TComboBox, u"StdCtrls")

namespace {
constexpr DWORD kSearchDelay = 500;  // ms between the letters of one type-ahead search
// Throws and does not return, so a caller may use the index right after its range check without an
// else branch.
[[noreturn]] void BadIndex(Integer Index) {
  throw EListError(Format(u"List index out of bounds (%d)", {Index}));
}
}  // namespace

// The drop-down window of a combo box.
class TComboDropDown : public TCustomListBox {
  ZEL_DECLARE_CLASS(TComboDropDown, TCustomListBox)
  explicit TComboDropDown(TCustomComboBox* Combo) : TCustomListBox(nullptr), FCombo(Combo) {
    // With FComboOwner set, the inherited code raises no Click of its own for a selection and
    // paints as if focused, since the keyboard focus stays with the combo box.
    FComboOwner = Combo;
    FTabStop = false;
    // Asking for the combo box's Handle here means its window must exist, or be creatable, before
    // this list is constructed.
    SetParentWindow(Combo->Handle());
  }
  // While open, this window holds the mouse capture, so it also receives mouse messages for points
  // outside itself, in its own client coordinates. That is why each mouse case tests ClientRect
  // first. The handled cases return without reaching the list box's normal mouse code, which would
  // try to take the focus.
  void WndProc(TMessage& Message) override {
    switch (Message.Msg) {
      // MA_NOACTIVATE lets the click through but leaves the activation, and with it the focus,
      // where it was.
      case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        if (!PtInRect(ClientRect(), P)) {
          // A press outside the open list closes it (the press is not passed on).
          FCombo->SetDroppedDown(false);
          return;
        }
        SelectByUser(ItemAtPos(P, true), false, false, true);
        return;
      }
      case WM_MOUSEMOVE: {
        TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        Integer I = PtInRect(ClientRect(), P) ? ItemAtPos(P, true) : -1;
        // Hovering moves the highlight by writing FItemIndex directly. The combo box's own index
        // and text stay as they are until the button is released or Return is pressed.
        if (I >= 0 && I != FItemIndex) {
          FItemIndex = I;
          Invalidate();
        }
        return;
      }
      case WM_LBUTTONUP: {
        TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        // The press on the combo box that opened the list is usually released outside it. That
        // release is ignored here, so the list stays open for a second click; pressing, dragging
        // into the list and releasing picks in one gesture.
        if (PtInRect(ClientRect(), P)) {
          Integer I = ItemAtPos(P, true);
          // The list closes before the pick, so OnCloseUp runs ahead of Click and OnSelect. The
          // index is read beforehand, and PickItem checks it again in case an OnCloseUp handler
          // changed the items.
          FCombo->SetDroppedDown(false);
          if (I >= 0) FCombo->PickItem(I);
        }
        return;
      }
      case WM_CAPTURECHANGED:
        // Losing the capture to another window closes the list. CloseUp hides the window before it
        // releases the capture, so the visibility test fails during a normal close and this does
        // not run it a second time.
        if (FCombo->GetDroppedDown() && IsWindowVisible(FHandle) && GetCapture() != FHandle) FCombo->SetDroppedDown(false);
        break;
      default: break;
    }
    TCustomListBox::WndProc(Message);
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomListBox::CreateParams(Params);
    // The style is replaced rather than extended, because the inherited one is for a child window.
    // A popup can reach beyond the combo box's parent and is placed in screen coordinates, as
    // DropDown does.
    Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL | WS_CLIPSIBLINGS;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = FCombo->Handle();
  }
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override {
    // Items are drawn by the combo box's DrawItem when its style and handlers call for it.
    // Otherwise the list paints plain text itself.
    if (FCombo->IsOwnerDraw() && FCombo->DrawsItems()) {
      {
        // The combo box's own canvas draws on the list while its items are drawn.
        TPaintScope Scope(FCombo->FCanvas, FCanvas->GetHandle(), FFont);
        TCanvas* C = FCombo->FCanvas;
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(State.Contains(odSelected) ? clHighlight : FColor);
        C->Font()->SetColor(State.Contains(odSelected) ? clHighlightText : FFont->GetColor());
        C->FillRect(Rect);
        FCombo->DrawItem(Index, Rect, State);
      }
      // The combo box's canvas has selected its own font and brush into the same DC, so this
      // canvas must drop what it believes is selected there. The inner block ends first, so that
      // the other canvas has let go of the DC by then.
      FCanvas->Refresh();
      return;
    }
    TCustomListBox::DrawItem(Index, Rect, State);
  }
  TCustomComboBox* FCombo;
};
ZEL_IMPLEMENT_CLASS(TComboDropDown, u"StdCtrls")

// The list of a simple combo box: a child window under the edit part that shows the
// combo box's items (read through the virtual style, so nothing is copied) and
// leaves the focus with the combo box. A press or a drag picks the item under the
// mouse.
class TComboSimpleList : public TCustomListBox {
  ZEL_DECLARE_CLASS(TComboSimpleList, TCustomListBox)
  explicit TComboSimpleList(TCustomComboBox* Combo) : TCustomListBox(nullptr), FCombo(Combo) {
    FComboOwner = Combo;
    FTabStop = false;
    // The virtual style makes ItemText go through DoData, so the list's own FData holds selection
    // flags and no text. UpdateSimpleList keeps its count equal to the combo box's.
    FStyle = lbVirtual;
    SetParentWindow(Combo->Handle());
  }
  void WndProc(TMessage& Message) override {
    if (FCombo->ComponentState().Contains(csDesigning) && Message.Msg >= WM_MOUSEFIRST &&
        Message.Msg <= WM_MOUSELAST) {
      // On a designed form the list is part of the combo box: its mouse goes to the
      // combo box (and so to the designer), in the combo box's coordinates.
      TPoint P = FCombo->ScreenToClient(ClientToScreen({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}));
      Message.Result = FCombo->Perform(Message.Msg, Message.WParam, PointToLParam(P.X, P.Y));
      return;
    }
    switch (Message.Msg) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // The focus goes to the combo box, not to this list, so keys keep arriving at the edit
        // part.
        if (FCombo->CanFocus() && !FCombo->Focused()) FCombo->SetFocus();
        FTracking = true;
        // With the capture held, a drag keeps reporting moves after the mouse leaves the list,
        // which the scrolling in WM_MOUSEMOVE relies on.
        SetCapture(FHandle);
        PickAt({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        if (Message.Msg == WM_LBUTTONDBLCLK) FCombo->DblClick();
        return;
      case WM_MOUSEMOVE:
        if (FTracking) {
          TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
          // The point is pulled back inside the client area because ItemAtPos finds nothing
          // outside it. Above or below the list, each mouse move scrolls one item, and then the
          // item at that edge is picked.
          P.X = std::clamp<Integer>(P.X, 0, std::max<Integer>(0, ClientWidth() - 1));
          if (P.Y < 0) SetTopIndex(FTopIndex - 1), P.Y = 0;
          if (P.Y >= ClientHeight()) SetTopIndex(FTopIndex + 1), P.Y = ClientHeight() - 1;
          PickAt(P);
        }
        return;
      case WM_LBUTTONUP:
        FTracking = false;
        if (GetCapture() == FHandle) ReleaseCapture();
        return;
      case WM_CAPTURECHANGED: FTracking = false; break;
      default: break;
    }
    TCustomListBox::WndProc(Message);
  }
  void PickAt(TPoint P) {
    Integer I = ItemAtPos(P, true);
    // PickItem updates the combo box, whose UpdateSimpleList then moves this list's highlight.
    // Skipping the item already chosen keeps a drag within one item from raising the events again
    // and again.
    if (I >= 0 && I != FCombo->FItemIndex) FCombo->PickItem(I);
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomListBox::CreateParams(Params);
    Params.Style = WS_CHILD | WS_VSCROLL | WS_CLIPSIBLINGS;
    Params.ExStyle = WS_EX_CLIENTEDGE;
    Params.WndParent = FCombo->Handle();
  }
  void DoData(Integer Index, String& Data) override {
    // The check covers moments when the combo box's items have already shrunk but this list's
    // count has not caught up. Data then stays as the caller passed it, which is empty from
    // ItemText.
    if (Index >= 0 && Index < static_cast<Integer>(FCombo->FData.size()))
      Data = FCombo->FData[static_cast<std::size_t>(Index)].Text;
  }
  TCustomComboBox* FCombo;
  Boolean FTracking = false;
};
ZEL_IMPLEMENT_CLASS(TComboSimpleList, u"StdCtrls")

// ---- TListBoxStrings ------------------------------------------------------------------------
Integer TListBoxStrings::GetCount() { return FListBox->GetCount(); }
String TListBoxStrings::Get(Integer Index) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  return FListBox->ItemText(Index);
}
TObject* TListBoxStrings::GetObject(Integer Index) {
  // A virtual list stores no objects, so it answers null for every index, even one out of range.
  if (FListBox->IsVirtual()) return nullptr;
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  return FListBox->FData[static_cast<std::size_t>(Index)].Object;
}
void TListBoxStrings::Put(Integer Index, const String& S) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  if (FListBox->IsVirtual()) return;
  // As the platform: a new string replaces the item (keeping its object and selection).
  auto& It = FListBox->FData[static_cast<std::size_t>(Index)];
  It.Text = S;
  // Height 0 means not measured yet, so HeightOf will ask for the new text's height when it next
  // needs it.
  It.Height = 0;
  FListBox->ItemsChanged();
}
void TListBoxStrings::PutObject(Integer Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  if (!FListBox->IsVirtual()) FListBox->FData[static_cast<std::size_t>(Index)].Object = AObject;
}
// Returns where the item landed. In a sorted list it goes after items that compare equal without
// regard to case: adding "b" to "A", "B", "C" gives index 2.
Integer TListBoxStrings::Add(const String& S) {
  if (FListBox->IsVirtual()) throw EListError(u"Cannot add items to a virtual list box");
  auto& D = FListBox->FData;
  Integer At = FListBox->FSorted
                   ? SortedInsertPos(GetCount(), [&D](Integer I) { return D[static_cast<std::size_t>(I)].Text; }, S)
                   : GetCount();
  return FListBox->InsertItem(At, S, nullptr);
}
// Inserts at the given place even when Sorted is on; the sorted position is worked out in Add
// alone. Index may equal the count, which appends.
void TListBoxStrings::Insert(Integer Index, const String& S) {
  if (FListBox->IsVirtual()) throw EListError(u"Cannot add items to a virtual list box");
  if (Index < 0 || Index > GetCount()) BadIndex(Index);
  FListBox->InsertItem(Index, S, nullptr);
}
void TListBoxStrings::Delete(Integer Index) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  FListBox->DeleteItem(Index);
}
void TListBoxStrings::Clear() { FListBox->Clear(); }
void TListBoxStrings::Exchange(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= GetCount()) BadIndex(Index1);
  if (Index2 < 0 || Index2 >= GetCount()) BadIndex(Index2);
  if (FListBox->IsVirtual()) return;
  std::swap(FListBox->FData[static_cast<std::size_t>(Index1)], FListBox->FData[static_cast<std::size_t>(Index2)]);
  // The focus follows its item to the new place. The swap carries text, object, selected flag and
  // measured height together.
  Integer& I = FListBox->FItemIndex;
  if (I == Index1) I = Index2;
  else if (I == Index2) I = Index1;
  FListBox->ItemsChanged();
}
// NewIndex counts positions after the item has been taken out: moving 0 to 2 in A, B, C, D gives
// B, C, A, D.
void TListBoxStrings::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= GetCount()) BadIndex(CurIndex);
  if (NewIndex < 0 || NewIndex >= GetCount()) BadIndex(NewIndex);
  auto& D = FListBox->FData;
  Boolean WasFocus = FListBox->FItemIndex == CurIndex;
  // A copy is needed because DeleteItem erases the original. InsertItem creates a fresh item with
  // text and object alone, so the copy is written over it below to restore the selected flag too.
  auto Item = D[static_cast<std::size_t>(CurIndex)];
  FListBox->DeleteItem(CurIndex);
  FListBox->InsertItem(NewIndex, Item.Text, Item.Object);
  Item.Height = 0;
  D[static_cast<std::size_t>(NewIndex)] = Item;
  // DeleteItem and InsertItem both shift FItemIndex, so a moved item that had the focus gets it
  // back last.
  if (WasFocus) FListBox->FItemIndex = NewIndex;
}
// Compares without regard to case and returns the first match, or -1. For a virtual list each
// comparison asks OnData for a text, so a long list costs one call per item until the match.
Integer TListBoxStrings::IndexOf(const String& S) {
  for (Integer I = 0; I < GetCount(); ++I)
    if (CompareText(Get(I), S) == 0) return I;
  return -1;
}
void TListBoxStrings::SetUpdateState(bool Updating) {
  // The count goes down before ItemsChanged is called, because ItemsChanged does nothing while it
  // is above 0. Many additions in one update thus cost one recalculation and one repaint.
  FListBox->FUpdateCount += Updating ? 1 : -1;
  if (!Updating) FListBox->ItemsChanged();
}

// ---- TCustomListBox ------------------------------------------------------------------------
TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = {csSetCaption, csDoubleClicks, csCaptureMouse};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  // FItems stores no items of its own: it works on this control's FData and is deleted with the
  // control.
  FItems = new TListBoxStrings(this);
  auto* C = new TControlCanvas();
  C->SetControl(this);
  FCanvas = C;
  SetBounds(0, 0, 121, 97);
}
TCustomListBox::~TCustomListBox() {
  delete FItems;
  delete FCanvas;
}

void TCustomListBox::RegisterMembers() {}
void TListBox::RegisterMembers() {
  Published<TListBox> P;
  PublishListBox(P);
}

void TCustomListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // A list with columns scrolls sideways and a plain one up and down. The bar is a window style,
  // which is why SetColumns recreates the window when it switches between the two.
  Params.Style |= FColumns > 0 ? WS_HSCROLL : WS_VSCROLL;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Without CS_DBLCLKS Windows sends no double-click messages to the window.
  Params.WindowClass.style |= CS_DBLCLKS;
}

Integer TCustomListBox::GetCount() {
  return IsVirtual() ? FVirtualCount : static_cast<Integer>(FData.size());
}
// Sets how many items a virtual list shows. FData is resized along with it because it still holds
// the selected flag of each item; new entries start with an empty text. A negative count becomes
// 0, and a focus beyond the end is dropped.
void TCustomListBox::SetCount(Integer Value) {
  if (!IsVirtual()) throw EInvalidOperation(u"Count can only be set on a virtual list box");
  FVirtualCount = std::max<Integer>(0, Value);
  FData.resize(static_cast<std::size_t>(FVirtualCount));
  if (FItemIndex >= FVirtualCount) FItemIndex = -1;
  ItemsChanged();
}

// Index must be in range: for a stored list the vector is read without a check. A virtual list
// builds the text anew at each call, and without an OnData handler every text is empty.
String TCustomListBox::ItemText(Integer Index) {
  if (IsVirtual()) {
    String S;
    DoData(Index, S);
    return S;
  }
  return FData[static_cast<std::size_t>(Index)].Text;
}
void TCustomListBox::DoData(Integer Index, String& Data) {
  if (OnData) OnData(this, Index, Data);
}

// Standard and virtual lists take the line height of their font and ignore FItemHeight, which
// applies to the owner-drawn styles.
Integer TCustomListBox::GetItemHeight() {
  if (FStyle == lbStandard || FStyle == lbVirtual) return FontLineHeight(FFont);
  return FItemHeight;
}
void TCustomListBox::SetItemHeight(Integer Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  if (FIntegralHeight) SetBounds(FLeft, FTop, FWidth, FHeight);
  ItemsChanged();
}
void TCustomListBox::MeasureItem(Integer Index, Integer& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}
// Gives the height of one item, measuring it at first use in the variable style and keeping the
// result in the item. Changing the item's text, the list's style or the font resets it to 0, so it
// is measured again. Other styles, and an index out of range, get the common item height, which
// lets callers ask about the empty place after the last item.
Integer TCustomListBox::HeightOf(Integer Index) {
  if (FStyle != lbOwnerDrawVariable || Index < 0 || Index >= static_cast<Integer>(FData.size())) return GetItemHeight();
  auto& It = FData[static_cast<std::size_t>(Index)];
  if (It.Height <= 0) {
    Integer H = FItemHeight;
    MeasureItem(Index, H);
    // At least one pixel, so that a measured item cannot be mistaken for an unmeasured one and
    // loops adding up heights move forward.
    It.Height = std::max<Integer>(1, H);
  }
  return It.Height;
}

Integer TCustomListBox::ItemsPerColumn() { return std::max<Integer>(1, ClientHeight() / std::max<Integer>(1, GetItemHeight())); }

// How many whole items fit in view, at least 1. With varying heights the answer holds for the
// current FTopIndex alone, since the heights are added up from there. With heights 20, 30 and 40
// in a 60-pixel client area, 20 + 30 fits and 90 does not, so the page is 2.
Integer TCustomListBox::PageCount() {
  if (FColumns > 0) return ItemsPerColumn() * FColumns;
  if (FStyle != lbOwnerDrawVariable) return ItemsPerColumn();
  Integer H = 0, N = 0;
  for (Integer I = FTopIndex; I < GetCount(); ++I) {
    H += HeightOf(I);
    if (H > ClientHeight()) break;
    ++N;
  }
  return std::max<Integer>(1, N);
}

// Rectangle of an item in client coordinates, relative to FTopIndex. Items above the top get
// negative positions, and Index equal to the count gives the place after the last item. Anything
// further out gives an empty rectangle.
TRect TCustomListBox::ItemRect(Integer Index) {
  Integer W = ClientWidth();
  if (Index < 0 || Index > GetCount()) return Rect(0, 0, 0, 0);
  if (FColumns > 0) {
    Integer Per = ItemsPerColumn(), H = GetItemHeight(), CW = std::max<Integer>(1, W / FColumns);
    Integer Rel = Index - FTopIndex;
    // Integer division rounds toward zero, so items before the top need the adjusted form to round
    // down. With 5 rows, Rel -1 gives (-1 - 5 + 1) / 5 = -1 and row 4: the last row of the column
    // to the left.
    Integer Col = Rel >= 0 ? Rel / Per : (Rel - Per + 1) / Per;
    Integer Row = Rel - Col * Per;
    return Rect(Col * CW, Row * H, Col * CW + CW, Row * H + H);
  }
  Integer Y = 0;
  if (FStyle == lbOwnerDrawVariable) {
    if (Index >= FTopIndex)
      for (Integer I = FTopIndex; I < Index; ++I) Y += HeightOf(I);
    else
      for (Integer I = Index; I < FTopIndex; ++I) Y -= HeightOf(I);
  } else {
    Y = (Index - FTopIndex) * GetItemHeight();
  }
  return Rect(0, Y, W, Y + HeightOf(Index));
}

// Finds the item under a client point. When the point is outside the client area or past the last
// item, the result is -1 if Existing is true and the item count otherwise, which suits a caller
// looking for an insertion place.
Integer TCustomListBox::ItemAtPos(TPoint Pos, Boolean Existing) {
  Integer Count = GetCount();
  TRect C = ClientRect();
  if (PtInRect(C, Pos)) {
    Integer I = -1;
    if (FColumns > 0) {
      Integer CW = std::max<Integer>(1, C.Width() / FColumns);
      // Items run down a column and then on to the next one. With 4 rows of 16 pixels, columns 50
      // wide and top 0, the point (60, 20) gives 1 * 4 + 1 = item 5.
      I = FTopIndex + (Pos.X / CW) * ItemsPerColumn() + Pos.Y / GetItemHeight();
    } else if (FStyle == lbOwnerDrawVariable) {
      Integer Y = 0;
      for (I = FTopIndex; I < Count; ++I) {
        Y += HeightOf(I);
        if (Pos.Y < Y) break;
      }
    } else {
      I = FTopIndex + Pos.Y / GetItemHeight();
    }
    if (I >= 0 && I < Count) return I;
  }
  return Existing ? -1 : Count;
}

Integer TCustomListBox::InsertItem(Integer Index, const String& S, TObject* Obj) {
  TItem It;
  It.Text = S;
  It.Object = Obj;
  FData.insert(FData.begin() + Index, It);
  // The focus and the anchor stay with their items, which move down one when something is inserted
  // at or before them. With -1 neither condition holds, since Index is at least 0.
  if (FItemIndex >= Index) ++FItemIndex;
  if (FAnchor >= Index) ++FAnchor;
  ItemsChanged();
  return Index;
}
void TCustomListBox::DeleteItem(Integer Index) {
  if (IsVirtual()) return;
  FData.erase(FData.begin() + Index);
  // When the focused item goes, a multiple-selection list keeps the focus at the same place, or on
  // the new last item: deleting item 4 of 5 leaves it on 3, and deleting the sole item gives -1. A
  // single-selection list loses its selection, as the focus is the selection there.
  if (FItemIndex == Index) FItemIndex = FMultiSelect ? std::min<Integer>(Index, GetCount() - 1) : -1;
  else if (FItemIndex > Index) --FItemIndex;
  if (FAnchor >= Index) --FAnchor;
  ItemsChanged();
}
// Called after changes to the items or the layout. It pulls the top item back when the list has
// become too short for it, then refreshes scroll bar and window. During an update it does nothing;
// SetUpdateState calls it when the update ends.
void TCustomListBox::ItemsChanged() {
  if (FUpdateCount > 0) return;
  Integer Max = std::max<Integer>(0, GetCount() - PageCount());
  if (FTopIndex > Max) FTopIndex = Max;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::Clear() {
  FData.clear();
  FVirtualCount = 0;
  FItemIndex = -1;
  FAnchor = -1;
  FTopIndex = 0;
  ItemsChanged();
}

Integer TCustomListBox::GetItemIndex() { return FItemIndex < GetCount() ? FItemIndex : -1; }
// The program's way to move the focus, and no Click is raised here. An index out of range counts
// as -1. In a multiple-selection list the selected flags are left alone.
void TCustomListBox::SetItemIndex(Integer Value) {
  if (Value < -1 || Value >= GetCount()) Value = -1;
  // A multiple-selection list goes on even for the same index, so the anchor is set anew and the
  // item is scrolled back into view.
  if (!FMultiSelect && Value == FItemIndex) return;
  FItemIndex = Value;
  if (Value >= 0) {
    FAnchor = Value;
    MakeVisible(Value);
  }
  Invalidate();
}
Boolean TCustomListBox::GetSelected(Integer Index) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  // With multiple selection each item carries its own flag; with single selection the flags are
  // not consulted and the focused item is the selected one.
  return FMultiSelect ? FData[static_cast<std::size_t>(Index)].Selected : Index == FItemIndex;
}
void TCustomListBox::SetSelected(Integer Index, Boolean Value) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  if (FMultiSelect) {
    FData[static_cast<std::size_t>(Index)].Selected = Value;
  } else if (Value) {
    FItemIndex = Index;
    MakeVisible(Index);
  } else if (Index == FItemIndex) {
    FItemIndex = -1;
  }
  Invalidate();
}
Integer TCustomListBox::GetSelCount() {
  // As the platform: a single-select list box has no selection count.
  if (!FMultiSelect) return -1;
  return static_cast<Integer>(std::count_if(FData.begin(), FData.end(), [](const TItem& I) { return I.Selected; }));
}
void TCustomListBox::ClearSelection() {
  if (FMultiSelect)
    for (auto& I : FData) I.Selected = false;
  else
    FItemIndex = -1;
  Invalidate();
}
void TCustomListBox::SelectAll() {
  if (!FMultiSelect) return;
  for (auto& I : FData) I.Selected = true;
  Invalidate();
}
void TCustomListBox::DeleteSelected() {
  if (FMultiSelect) {
    // Runs from the end, so a deletion does not shift the items still to be checked.
    for (Integer I = GetCount() - 1; I >= 0; --I)
      if (FData[static_cast<std::size_t>(I)].Selected) DeleteItem(I);
  } else if (FItemIndex >= 0) {
    DeleteItem(FItemIndex);
  }
}

void TCustomListBox::SetTopIndex(Integer Value) {
  // With varying heights any item may become the top one, because a page measured at the present
  // top says nothing about the last page. With equal heights the limit leaves a full last page: 20
  // items and a page of 6 give 14.
  Integer Max = std::max<Integer>(0, GetCount() - (FColumns > 0 ? PageCount() : 1));
  if (FStyle != lbOwnerDrawVariable && FColumns == 0) Max = std::max<Integer>(0, GetCount() - PageCount());
  Value = std::clamp<Integer>(Value, 0, Max);
  // With columns the top is rounded down to the first item of a column: with 4 rows, 7 becomes 4.
  if (FColumns > 0) Value -= Value % ItemsPerColumn();
  if (Value == FTopIndex) return;
  FTopIndex = Value;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::MakeVisible(Integer Index) {
  // Without a window there is no client height to measure against, so nothing scrolls yet.
  if (Index < 0 || !FHandle) return;
  if (Index < FTopIndex) {
    SetTopIndex(Index);
    return;
  }
  if (FColumns > 0) {
    Integer Page = PageCount();
    if (Index >= FTopIndex + Page) SetTopIndex(Index - Page + ItemsPerColumn());
    return;
  }
  Integer Top = FTopIndex;
  // ItemRect measures from FTopIndex, so the top has to be stored at each step for the next test
  // to see the item move up. The loop ends at the latest with the item itself on top, even if it
  // is taller than the window.
  while (Top < Index && ItemRect(Index).Bottom > ClientHeight()) {
    FTopIndex = ++Top;
  }
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::UpdateScrollBar() {
  if (!FHandle) return;
  SCROLLINFO SI;
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  if (FColumns > 0) {
    Integer Per = ItemsPerColumn();
    // A list with columns counts whole columns, the last one perhaps partly filled: 11 items with
    // 4 rows give (11 + 3) / 4 - 1 = 2, so the range is 0 to 2. WndProc turns a position back into
    // an item by multiplying by the rows.
    SI.nMax = (GetCount() + Per - 1) / Per - 1;
    SI.nPage = static_cast<UINT>(FColumns);
    SI.nPos = FTopIndex / Per;
    SetScrollInfo(FHandle, SB_HORZ, &SI, TRUE);
  } else {
    SI.nMax = GetCount() - 1;
    SI.nPage = static_cast<UINT>(PageCount());
    SI.nPos = FTopIndex;
    SetScrollInfo(FHandle, SB_VERT, &SI, TRUE);
  }
}

void TCustomListBox::SetIntegralHeight(Boolean Value) {
  if (FIntegralHeight == Value) return;
  FIntegralHeight = Value;
  SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TCustomListBox::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  if (FIntegralHeight && FStyle != lbOwnerDrawVariable && !FComponentState.Contains(csLoading) &&
      !FComponentState.Contains(csReading)) {
    // The frame is what the window has beyond its client area; before the window exists, a sunken
    // border is taken as 4 pixels in all. With a height of 97, a frame of 4 and items of 16, (97 -
    // 4) / 16 = 5 whole items give 4 + 80 = 84.
    Integer Frame = FHandle ? FHeight - ClientHeight() : (FBorderStyle == bsSingle ? 4 : 0);
    Integer H = std::max<Integer>(1, GetItemHeight());
    AHeight = Frame + std::max<Integer>(1, (AHeight - Frame) / H) * H;
  }
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomListBox::Loaded() {
  TWinControl::Loaded();
  // SetBounds does not round while the form is loading, when font, border and item height may
  // still change. The rounding is made up for here.
  if (FIntegralHeight) SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  if (FHandle) RecreateWnd();
}
void TCustomListBox::SetColumns(Integer Value) {
  Value = std::max<Integer>(0, Value);
  if (FColumns == Value) return;
  // A change between no columns and some columns needs the other scroll bar and so a new window;
  // going from 2 to 3 does not.
  Boolean Recreate = (FColumns == 0) != (Value == 0);
  FColumns = Value;
  FTopIndex = 0;
  if (Recreate && FHandle) RecreateWnd();
  ItemsChanged();
}
void TCustomListBox::SetMultiSelect(Boolean Value) {
  if (FMultiSelect == Value) return;
  FMultiSelect = Value;
  for (auto& I : FData) I.Selected = false;
  // The item that was the single selection stays selected as the list turns into a
  // multiple-selection one. In the other direction FItemIndex alone says what is selected.
  if (Value && FItemIndex >= 0) FData[static_cast<std::size_t>(FItemIndex)].Selected = true;
  Invalidate();
}
void TCustomListBox::SetSorted(Boolean Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  if (!Value || IsVirtual()) return;
  TObject* FocusObj = nullptr;
  String FocusText;
  Integer Focus = FItemIndex;
  if (Focus >= 0) FocusText = FData[static_cast<std::size_t>(Focus)].Text;
  (void)FocusObj;
  // A stable sort keeps items that differ only in case in their previous order.
  std::stable_sort(FData.begin(), FData.end(), [](const TItem& A, const TItem& B) { return CompareText(A.Text, B.Text) < 0; });
  if (Focus >= 0) {
    for (Integer I = 0; I < GetCount(); ++I)
      if (FData[static_cast<std::size_t>(I)].Text == FocusText) {
        FItemIndex = I;
        break;
      }
  }
  ItemsChanged();
}
void TCustomListBox::SetStyle(TListBoxStyle Value) {
  if (FStyle == Value) return;
  Boolean WasVirtual = IsVirtual();
  FStyle = Value;
  // Stored texts and a virtual count do not carry over to each other, so crossing that line
  // empties the list.
  if (WasVirtual != IsVirtual()) Clear();
  for (auto& I : FData) I.Height = 0;
  if (FIntegralHeight) SetBounds(FLeft, FTop, FWidth, FHeight);
  ItemsChanged();
}

// ---- painting
void TCustomListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = FCanvas;
  if (IsOwnerDraw() && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  // The brush and font colours for the item's state were set by PaintWindow before this call. The
  // background is filled here, while an OnDrawItem handler does all the drawing itself.
  C->FillRect(Rect);
  String S = ItemText(Index);
  if (S.find(u'\t') != String::npos && FTabWidth > 0) {
    // Tab stops every TabWidth dialog units: four to an average character.
    static const String Sample = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Integer Avg = C->TextWidth(Sample) / static_cast<Integer>(Sample.size());
    // With a TabWidth of 32 and an average letter of 6 pixels, the stops lie 32 * 6 / 4 = 48
    // pixels apart. At least one pixel is kept for very small values.
    int Stop = std::max<int>(1, FTabWidth * Avg / 4);
    Integer Y = Rect.Top + (Rect.Height() - C->TextHeight(S)) / 2;
    C->Brush()->SetStyle(bsClear);
    // With a single stop given, TabbedTextOut repeats it at equal distances, counted from the
    // origin in the last argument, which is the left edge of the text.
    TabbedTextOutW(C->GetHandle(), Rect.Left + 2, Y, S.data(), static_cast<int>(S.size()), 1, &Stop, Rect.Left + 2);
    C->Brush()->SetStyle(bsSolid);
  } else if (S.find(u'\t') != String::npos) {
    TRect R = Rect;
    R.Left += 2;
    DrawText(C->GetHandle(), S, &R, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX);
  } else {
    // A space stands in for an empty text when its height is measured.
    C->TextOut(Rect.Left + 2, Rect.Top + (Rect.Height() - C->TextHeight(S.empty() ? String(u" ") : S)) / 2, S);
  }
}

void TCustomListBox::PaintWindow(HDC DC) {
  TPaintScope Scope(FCanvas, DC, FFont);
  TCanvas* C = FCanvas;
  TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(R);
  // The lists of a combo box count as focused, as the focus is with the combo box. DrawItem thus
  // gets odFocused for the highlighted item, but the focus rectangle further down is left out.
  Boolean HasFocus = Focused() || FComboOwner != nullptr;
  Integer Count = GetCount();
  for (Integer I = FTopIndex; I < Count; ++I) {
    TRect IR = ItemRect(I);
    // Items run downwards, and with columns then to the right, so the first one past the bottom or
    // right edge ends the painting. Items that are out of view are not asked for their text.
    if (IR.Top >= R.Bottom || IR.Left >= R.Right) break;
    TOwnerDrawState State;
    Boolean Sel = FMultiSelect ? FData[static_cast<std::size_t>(I)].Selected : I == FItemIndex;
    if (Sel) State.Include(odSelected);
    if (!FEnabled) State.Include(odDisabled);
    if (I == FItemIndex && HasFocus) State.Include(odFocused);
    // Brush and font are set again for each item, because an OnDrawItem handler may have changed
    // them on the previous one.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Sel ? clHighlight : FColor);
    C->Font()->SetColor(Sel ? clHighlightText : (FEnabled ? FFont->GetColor() : clGrayText));
    DrawItem(I, IR, State);
    if (State.Contains(odFocused) && !FComboOwner) {
      // The drawing of the item may have left other colours on the canvas, and how a focus
      // rectangle looks depends on them.
      C->Brush()->SetColor(Sel ? clHighlight : FColor);
      C->Font()->SetColor(Sel ? clHighlightText : FFont->GetColor());
      C->DrawFocusRect(IR);
    }
  }
  if (Count == 0 && HasFocus && !FComboOwner) {
    // An empty list box shows the focus on the place of its first item.
    C->DrawFocusRect(Rect(0, 0, R.Right, GetItemHeight()));
  }
}

// ---- input
void TCustomListBox::SelectionChangedByUser() {
  Invalidate();
  // A list belonging to a combo box stays silent here; the combo box raises the events itself when
  // it picks.
  if (!FComboOwner) Click();
}

// Applies a click or a movement key to the selection. Index may lie outside the list and is
// clamped, so callers can pass the focus plus or minus a page. Extend is Shift and Toggle is Ctrl;
// both matter in the extended mode alone. With single selection the focus simply moves, and
// Changed records whether anything the user would notice was altered.
void TCustomListBox::SelectByUser(Integer Index, Boolean Extend, Boolean Toggle, Boolean FromMouse) {
  Integer Count = GetCount();
  if (Count == 0) return;
  Index = std::clamp<Integer>(Index, 0, Count - 1);
  Boolean Changed = false;
  if (!FMultiSelect) {
    Changed = Index != FItemIndex;
    FItemIndex = Index;
  } else if (!FExtendedSelect) {
    // Plain multiple selection: a click toggles; keys only move the focus.
    if (FromMouse) {
      auto& It = FData[static_cast<std::size_t>(Index)];
      It.Selected = !It.Selected;
      Changed = true;
    }
    FItemIndex = Index;
  } else {
    // The anchor may be unset or left over from a longer list. It then starts at the present item.
    if (FAnchor < 0 || FAnchor >= Count) FAnchor = Index;
    // Selects the range between anchor and Index, leaving the anchor where it is. With the anchor
    // on 2, Shift and a click on 5 select 2 to 5, and a further Shift click on 3 leaves 2 to 3.
    // With Ctrl held as well, items outside the range keep their state.
    if (Extend) {
      Integer Lo = std::min(FAnchor, Index), Hi = std::max(FAnchor, Index);
      for (Integer I = 0; I < Count; ++I) {
        Boolean In = I >= Lo && I <= Hi;
        auto& It = FData[static_cast<std::size_t>(I)];
        if (In && !It.Selected) It.Selected = Changed = true;
        else if (!In && !Toggle && It.Selected) { It.Selected = false; Changed = true; }
      }
    } else if (Toggle) {
      // Ctrl with a movement key moves focus and anchor and leaves the flags alone; Space with
      // Ctrl then toggles the item.
      if (FromMouse) {
        auto& It = FData[static_cast<std::size_t>(Index)];
        It.Selected = !It.Selected;
        FToggleOnDrag = It.Selected;
        Changed = true;
      }
      FAnchor = Index;
    } else {
      for (Integer I = 0; I < Count; ++I) {
        auto& It = FData[static_cast<std::size_t>(I)];
        Boolean Want = I == Index;
        if (It.Selected != Want) { It.Selected = Want; Changed = true; }
      }
      FAnchor = Index;
    }
    FItemIndex = Index;
  }
  MakeVisible(Index);
  Invalidate();
  // Comes last, so that a Click handler finds focus, anchor, flags and scroll position already up
  // to date. Moving the focus without changing a flag raises nothing in a multiple-selection list.
  if (Changed) SelectionChangedByUser();
}

void TCustomListBox::KeyDown(Word& Key, TShiftState Shift) {
  // The inherited call lets the key handlers go first. One that sets Key to 0 stops the handling
  // here, as 0 falls to the default case.
  TWinControl::KeyDown(Key, Shift);
  Integer Count = GetCount();
  if (Count == 0) return;
  // A page step is one less than what fits, so one item stays in view for orientation: 6 visible
  // items give steps of 5.
  Integer Cur = std::max<Integer>(FItemIndex, 0), Page = std::max<Integer>(1, PageCount() - 1);
  Integer Per = FColumns > 0 ? ItemsPerColumn() : 1;
  Integer To;
  switch (Key) {
    // With nothing focused, either arrow goes to the first item.
    case VK_UP: To = FItemIndex < 0 ? 0 : Cur - 1; break;
    case VK_DOWN: To = FItemIndex < 0 ? 0 : Cur + 1; break;
    case VK_LEFT: To = FColumns > 0 ? Cur - Per : Cur - 1; break;
    case VK_RIGHT: To = FColumns > 0 ? Cur + Per : Cur + 1; break;
    case VK_PRIOR: To = Cur - Page; break;
    case VK_NEXT: To = Cur + Page; break;
    case VK_HOME: To = 0; break;
    case VK_END: To = Count - 1; break;
    case VK_SPACE:
      if (FMultiSelect && FItemIndex >= 0 && (!FExtendedSelect || Shift.Contains(ssCtrl))) {
        auto& It = FData[static_cast<std::size_t>(FItemIndex)];
        It.Selected = !It.Selected;
        FAnchor = FItemIndex;
        SelectionChangedByUser();
        Key = 0;
      }
      return;
    default: return;
  }
  SelectByUser(To, Shift.Contains(ssShift), Shift.Contains(ssCtrl));
  // Zero marks the key as used up for whoever looks at it after this method.
  Key = 0;
}

void TCustomListBox::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (Key < 32 || GetCount() == 0) return;
  // Type-ahead on the first letter: the next item starting with it.
  Integer I = FindItemText(GetCount(), [this](Integer K) { return ItemText(K); }, std::max<Integer>(FItemIndex, 0),
                           String(1, Key), false);
  if (I >= 0) SelectByUser(I, false, false);
  Key = 0;
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    // The focus is taken first, so enter handlers run before the selection changes.
    if (CanFocus() && !Focused()) SetFocus();
    Integer I = ItemAtPos({X, Y}, true);
    if (I >= 0) {
      // A double click's second press selects like a first one (the platform's list does).
      SelectByUser(I, Shift.Contains(ssShift) && FExtendedSelect, Shift.Contains(ssCtrl), true);
      FMouseSelecting = true;
    }
  }
  // The inherited call, which raises the mouse event, comes after the selection, so its handlers
  // see the item that was clicked.
  TWinControl::MouseDown(Button, Shift, X, Y);
}
void TCustomListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FMouseSelecting && Shift.Contains(ssLeft) && GetCount() > 0) {
    // Dragging past an edge scrolls; an extended list extends from the anchor.
    Integer I;
    if (Y < 0)
      I = FTopIndex - 1;
    else if (Y >= ClientHeight())
      I = FTopIndex + PageCount();
    else
      I = ItemAtPos({std::clamp<Integer>(X, 0, ClientWidth() - 1), Y}, true);
    if (I < 0) I = GetCount() - 1;
    I = std::clamp<Integer>(I, 0, GetCount() - 1);
    // Mouse moves within the focused item change nothing. A plain multiple-selection list does not
    // follow the drag at all, as its items toggle on clicks.
    if (I != FItemIndex) {
      if (!FMultiSelect)
        SelectByUser(I, false, false);
      else if (FExtendedSelect)
        SelectByUser(I, true, Shift.Contains(ssCtrl));
    }
  }
  TWinControl::MouseMove(Shift, X, Y);
}
void TCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) FMouseSelecting = false;
  TWinControl::MouseUp(Button, Shift, X, Y);
}

Boolean TCustomListBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // One notch of 120 gives 120 * 3 / 120 = 3 items, or one column in a list with columns. Turning
  // the wheel away from the user gives a positive delta and so a smaller top index.
  Integer Lines = WheelDelta * 3 / static_cast<Integer>(WHEEL_DELTA);
  SetTopIndex(FTopIndex - (FColumns > 0 ? Lines / 3 * ItemsPerColumn() : Lines));
  return true;
}

// Answers the LB_ messages of the Windows list box, so code that sends them works with this
// control. Returns true when the message was dealt with and its result set; false sends it on to
// the rest of WndProc. WParam is read as a signed number, so that -1 keeps its meaning of none,
// all or the end.
Boolean TCustomListBox::ListBoxMessage(TMessage& Message) {
  const Integer Count = GetCount();
  const auto Index = static_cast<Integer>(static_cast<INT_PTR>(Message.WParam));
  const Boolean InRange = Index >= 0 && Index < Count;
  auto Text = [this](Integer I) { return ItemText(I); };
  LRESULT& R = Message.Result;
  switch (Message.Msg) {
    case LB_GETCOUNT: R = Count; return true;
    case LB_GETCURSEL: R = FItemIndex >= 0 && FItemIndex < Count ? FItemIndex : LB_ERR; return true;
    case LB_SETCURSEL:
      // Single selection only; -1 clears it (and answers LB_ERR, as the platform's list does).
      if (FMultiSelect) { R = LB_ERR; return true; }
      SetItemIndex(InRange ? Index : -1);
      R = InRange ? Index : LB_ERR;
      return true;
    case LB_GETSEL: {
      Integer I = static_cast<Integer>(Message.WParam);
      R = I >= 0 && I < Count ? (GetSelected(I) ? 1 : 0) : LB_ERR;
      return true;
    }
    case LB_SETSEL: {
      Integer I = static_cast<Integer>(Message.LParam);
      if (!FMultiSelect || I < -1 || I >= Count) { R = LB_ERR; return true; }
      // Index -1 selects or clears all the items at once.
      if (I == -1)
        for (Integer K = 0; K < Count; ++K) FData[static_cast<std::size_t>(K)].Selected = Message.WParam != 0;
      else
        SetSelected(I, Message.WParam != 0);
      Invalidate();
      R = LB_OKAY;
      return true;
    }
    case LB_GETSELCOUNT: R = FMultiSelect ? GetSelCount() : LB_ERR; return true;
    case LB_GETSELITEMS: {
      if (!FMultiSelect) { R = LB_ERR; return true; }
      auto* Out = reinterpret_cast<int*>(Message.LParam);
      Integer N = 0;
      // For this message WParam is the number of entries the caller's buffer holds, and Index
      // carries it. The loop stops when that many have been written; with no buffer the items are
      // counted up to the same limit.
      for (Integer K = 0; K < Count && N < Index; ++K)
        if (FData[static_cast<std::size_t>(K)].Selected) {
          if (Out) Out[N] = K;
          ++N;
        }
      R = N;
      return true;
    }
    case LB_GETTEXT: R = InRange ? CopyItemText(ItemText(Index), Message.LParam) : LB_ERR; return true;
    case LB_GETTEXTLEN: R = InRange ? static_cast<LRESULT>(ItemText(Index).size()) : LB_ERR; return true;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      auto* T = reinterpret_cast<const Char*>(Message.LParam);
      String S = T ? String(T) : String();
      if (IsVirtual()) { R = LB_ERR; return true; }
      if (Message.Msg == LB_ADDSTRING) {
        R = FItems->Add(S);
      } else {
        // For an insertion, -1 means at the end. The place is used as given, even in a sorted
        // list.
        Integer At = Index == -1 ? Count : Index;
        if (At < 0 || At > Count) { R = LB_ERR; return true; }
        FItems->Insert(At, S);
        R = At;
      }
      return true;
    }
    case LB_DELETESTRING:
      if (!InRange || IsVirtual()) { R = LB_ERR; return true; }
      FItems->Delete(Index);
      R = GetCount();
      return true;
    case LB_RESETCONTENT: Clear(); R = 0; return true;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
      auto* T = reinterpret_cast<const Char*>(Message.LParam);
      // The search begins after the item in WParam and wraps, so passing the previous result finds
      // the next match, and -1 begins with the first item.
      Integer I = FindItemText(Count, Text, Index, T ? String(T) : String(), Message.Msg == LB_FINDSTRINGEXACT);
      if (I >= 0 && Message.Msg == LB_SELECTSTRING) {
        if (FMultiSelect) {
          FItemIndex = I;
          SetSelected(I, true);
        } else {
          SetItemIndex(I);
        }
      }
      R = I >= 0 ? I : LB_ERR;
      return true;
    }
    case LB_GETTOPINDEX: R = FTopIndex; return true;
    case LB_SETTOPINDEX:
      if (Count > 0 && !InRange) { R = LB_ERR; return true; }
      SetTopIndex(Index);
      R = LB_OKAY;
      return true;
    case LB_GETITEMRECT:
      if (!InRange) { R = LB_ERR; return true; }
      if (auto* Out = reinterpret_cast<TRect*>(Message.LParam)) *Out = ItemRect(Index);
      R = LB_OKAY;
      return true;
    case LB_ITEMFROMPOINT: {
      TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      Integer I = ItemAtPos(P, true);
      // The nearest item, and in the high word whether the point lay outside the items.
      Boolean Outside = I < 0;
      // A point above the list gives the top item, any other point outside the items the last one.
      // With 10 items, a point below them gives 9 in the low word and 1 in the high word.
      if (Outside) I = Count == 0 ? 0 : std::clamp<Integer>(P.Y < 0 ? FTopIndex : Count - 1, 0, Count - 1);
      R = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(I), static_cast<WORD>(Outside ? 1 : 0)));
      return true;
    }
    case LB_GETITEMDATA:
      // The item data that a program attaches by message is the same field as the item's object,
      // so each overwrites the other.
      R = InRange && !IsVirtual() ? reinterpret_cast<LRESULT>(FData[static_cast<std::size_t>(Index)].Object) : LB_ERR;
      return true;
    case LB_SETITEMDATA:
      if (!InRange || IsVirtual()) { R = LB_ERR; return true; }
      FData[static_cast<std::size_t>(Index)].Object = reinterpret_cast<TObject*>(Message.LParam);
      R = LB_OKAY;
      return true;
    case LB_GETITEMHEIGHT: R = HeightOf(Index); return true;
    case LB_SETITEMHEIGHT: {
      Integer H = LOWORD(Message.LParam);
      if (H <= 0 || H > 255) { R = LB_ERR; return true; }
      // In the variable style a valid index sets the height of that one item, as if it had been
      // measured. In other cases the common height changes.
      if (FStyle == lbOwnerDrawVariable && InRange) {
        FData[static_cast<std::size_t>(Index)].Height = H;
        ItemsChanged();
      } else {
        SetItemHeight(H);
      }
      R = LB_OKAY;
      return true;
    }
    case LB_GETCARETINDEX: R = FItemIndex; return true;
    // Moves the focus alone: selected flags and anchor stay as they are, and no Click is raised.
    case LB_SETCARETINDEX:
      if (!InRange) { R = LB_ERR; return true; }
      FItemIndex = Index;
      MakeVisible(Index);
      Invalidate();
      R = LB_OKAY;
      return true;
    case LB_GETANCHORINDEX: R = FAnchor; return true;
    case LB_SETANCHORINDEX:
      if (!InRange) { R = LB_ERR; return true; }
      FAnchor = Index;
      R = LB_OKAY;
      return true;
    case LB_SETCOUNT:
      if (!IsVirtual()) { R = LB_ERR; return true; }
      SetCount(Index);
      R = LB_OKAY;
      return true;
    default: return false;
  }
}

void TCustomListBox::WndProc(TMessage& Message) {
  if (ListBoxMessage(Message)) return;
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_VSCROLL:
    case WM_HSCROLL:
      // A zero LParam means the window's own bar sent this; otherwise a separate scroll bar
      // control did, and the inherited code takes it.
      if (Message.LParam == 0) {
        Integer Per = FColumns > 0 ? ItemsPerColumn() : 1;
        Integer Pos = FColumns > 0 ? FTopIndex / Per : FTopIndex;
        SCROLLINFO SI;
        SI.fMask = SIF_ALL;
        // The track position is fetched from the bar because the message carries no more than 16
        // bits of it, too few for long lists.
        GetScrollInfo(FHandle, FColumns > 0 ? SB_HORZ : SB_VERT, &SI);
        // Position and page count columns in a list with columns and items otherwise. A request
        // for the end passes the item count, which is too large, and SetTopIndex clamps it along
        // with steps that run past either end.
        Pos = ScrollRequestPos(Message.WParam, Pos, 1, std::max<Integer>(1, static_cast<Integer>(SI.nPage)), SI.nTrackPos,
                               GetCount());
        SetTopIndex(Pos * Per);
        Message.Result = 0;
        return;
      }
      break;
    case WM_SIZE:
      // The inherited handling comes first, so that the page size below is worked out from the new
      // client size.
      TWinControl::WndProc(Message);
      ItemsChanged();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      if (Message.Msg == WM_KILLFOCUS) FMouseSelecting = false;
      break;
    case CM_FONTCHANGED:
      // Measured heights belong to the old font and are thrown away, so they are asked for again.
      for (auto& I : FData) I.Height = 0;
      TWinControl::WndProc(Message);
      if (FIntegralHeight) SetBounds(FLeft, FTop, FWidth, FHeight);
      return;
    default: break;
  }
  TWinControl::WndProc(Message);
}

// ---- TCustomComboBoxStrings -------------------------------------------------------------------
Integer TCustomComboBoxStrings::GetCount() { return static_cast<Integer>(FCombo->FData.size()); }
String TCustomComboBoxStrings::Get(Integer Index) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  return FCombo->FData[static_cast<std::size_t>(Index)].Text;
}
TObject* TCustomComboBoxStrings::GetObject(Integer Index) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  return FCombo->FData[static_cast<std::size_t>(Index)].Object;
}
void TCustomComboBoxStrings::Put(Integer Index, const String& S) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  FCombo->FData[static_cast<std::size_t>(Index)].Text = S;
  // Selecting the item again brings its new text into the edit part.
  if (Index == FCombo->FItemIndex) FCombo->SetItemIndex(Index);
  FCombo->ItemsChanged();
}
void TCustomComboBoxStrings::PutObject(Integer Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  FCombo->FData[static_cast<std::size_t>(Index)].Object = AObject;
}
// Puts the item at the given place; sorting is left to Add. The chosen index moves along with its
// item.
void TCustomComboBoxStrings::Insert(Integer Index, const String& S) {
  if (Index < 0 || Index > GetCount()) BadIndex(Index);
  TCustomComboBox::TItem It;
  It.Text = S;
  FCombo->FData.insert(FCombo->FData.begin() + Index, It);
  if (FCombo->FItemIndex >= Index) ++FCombo->FItemIndex;
  FCombo->ItemsChanged();
}
void TCustomComboBoxStrings::Delete(Integer Index) {
  if (Index < 0 || Index >= GetCount()) BadIndex(Index);
  FCombo->FData.erase(FCombo->FData.begin() + Index);
  if (FCombo->FItemIndex == Index) {
    FCombo->FItemIndex = -1;
    // Without an edit part the box must not go on showing the text of a deleted item. With one,
    // the text stays as if it had been typed.
    if (!FCombo->HasEdit()) FCombo->SetItemIndex(-1);
  } else if (FCombo->FItemIndex > Index) {
    --FCombo->FItemIndex;
  }
  FCombo->ItemsChanged();
}
// Leaves the text in the edit part as it is. The combo box's own Clear removes that as well.
void TCustomComboBoxStrings::Clear() {
  FCombo->FData.clear();
  FCombo->FItemIndex = -1;
  FCombo->ItemsChanged();
}
Integer TCustomComboBoxStrings::IndexOf(const String& S) {
  for (Integer I = 0; I < GetCount(); ++I)
    if (CompareText(FCombo->FData[static_cast<std::size_t>(I)].Text, S) == 0) return I;
  return -1;
}
void TCustomComboBoxStrings::SetUpdateState(bool Updating) {
  if (!Updating) FCombo->ItemsChanged();
}
Integer TComboBoxStrings::Add(const String& S) {
  auto& D = FCombo->FData;
  Integer At = FCombo->FSorted
                   ? SortedInsertPos(GetCount(), [&D](Integer I) { return D[static_cast<std::size_t>(I)].Text; }, S)
                   : GetCount();
  Insert(At, S);
  return At;
}

// ---- TCustomComboBox ------------------------------------------------------------------------
TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomEdit(AOwner) {
  FControlStyle = {csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight};
  FItems = new TComboBoxStrings(this);
  auto* C = new TControlCanvas();
  C->SetControl(this);
  FCanvas = C;
  FAutoSize = false;
  SetBounds(0, 0, 145, 21);
}
TCustomComboBox::~TCustomComboBox() {
  delete FSimpleList;
  delete FDropDown;
  delete FItems;
  delete FCanvas;
}

void TCustomComboBox::RegisterMembers() {}
TComboBox::TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
void TComboBox::RegisterMembers() {
  Published<TComboBox> P;
  P.Property(u"AutoComplete", &TCustomComboBox::GetAutoComplete, &TCustomComboBox::SetAutoComplete, Default(true))
      .Property(u"Style", &TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle, Default(csDropDown))
      .Property(u"CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase, Default(ecNormal))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount, Default(8))
      .Property(u"ItemHeight", &TCustomComboBox::ItemHeightValue, &TCustomComboBox::SetItemHeight, Default(16))
      .Property(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, Default(0))
      .Property(u"Sorted", &TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"Text", &TControl::Text, &TControl::SetText, TypeInfoOf(u"TCaption"))
      .Property(u"Items", &TCustomComboBox::GetItems, &TCustomComboBox::SetItems)
      .Property(u"ItemIndex", &TCustomComboBox::GetItemIndex, &TCustomComboBox::SetItemIndex, Default(-1))
      .Event(u"OnChange", &TCustomEdit::OnChange)
      .Event(u"OnCloseUp", &TCustomComboBox::OnCloseUp)
      .Event(u"OnDrawItem", &TCustomComboBox::OnDrawItem)
      .Event(u"OnDropDown", &TCustomComboBox::OnDropDown)
      .Event(u"OnMeasureItem", &TCustomComboBox::OnMeasureItem)
      .Event(u"OnSelect", &TCustomComboBox::OnSelect);
  PublishWinCommon(P);
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  // A simple combo box is an edit above a list, each with its own sunken frame and
  // none around the two.
  if (FStyle == csSimple) Params.ExStyle &= ~WS_EX_CLIENTEDGE;
  else Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// The child list needs a parent window, so it can be made or matched to the style once that window
// exists.
void TCustomComboBox::CreateWnd() {
  TCustomEdit::CreateWnd();
  UpdateSimpleList();
}

void TCustomComboBox::DestroyWnd() {
  // Our child windows die with our window: the lists go first.
  delete FSimpleList;
  FSimpleList = nullptr;
  delete FDropDown;
  FDropDown = nullptr;
  TCustomEdit::DestroyWnd();
}

TCustomListBox* TCustomComboBox::SimpleList() const { return FSimpleList; }

void TCustomComboBox::ItemsChanged() {
  Invalidate();
  if (FSimpleList) UpdateSimpleList();
}

// Brings the child list of a simple combo box in line with the combo box, creating it when needed
// and deleting it under other styles or without a window. It may be called at any time and as
// often as needed. The list takes what the edit part leaves of the client area, at least height 0.
void TCustomComboBox::UpdateSimpleList() {
  if (FStyle != csSimple || !FHandle) {
    delete FSimpleList;
    FSimpleList = nullptr;
    return;
  }
  if (!FSimpleList) FSimpleList = new TComboSimpleList(this);
  TComboSimpleList* L = FSimpleList;
  L->SetFont(FFont);
  L->SetColor(FColor);
  L->SetEnabled(FEnabled);
  TRect E = EditRect(), C = ClientRect();
  L->SetBounds(C.Left, E.Bottom, C.Width(), std::max<Integer>(0, C.Bottom - E.Bottom));
  // The list reads the texts live, so the count is the one thing about the items that must be
  // passed on.
  if (L->GetCount() != static_cast<Integer>(FData.size())) L->SetCount(static_cast<Integer>(FData.size()));
  if (L->FItemIndex != FItemIndex) {
    L->FItemIndex = FItemIndex;
    L->MakeVisible(FItemIndex);
  }
  L->Invalidate();
  if (!IsWindowVisible(L->Handle())) ShowWindow(L->Handle(), SW_SHOWNOACTIVATE);
}

Integer TCustomComboBox::GetItemHeight() { return IsOwnerDraw() ? FItemHeight : FontLineHeight(FFont); }
void TCustomComboBox::SetItemHeight(Integer Value) {
  if (Value > 0) FItemHeight = Value;
  Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  const Boolean WasSimple = FStyle == csSimple;
  FStyle = Value;
  SetDroppedDown(false);
  if (FHandle && WasSimple != (Value == csSimple)) {
    LONG_PTR Ex = GetWindowLongPtrW(FHandle, GWL_EXSTYLE);
    // The sunken frame is switched on the existing window instead of recreating it. Windows keeps
    // using the old frame until SetWindowPos is called with SWP_FRAMECHANGED.
    SetWindowLongPtrW(FHandle, GWL_EXSTYLE, Value == csSimple ? (Ex & ~WS_EX_CLIENTEDGE) : (Ex | WS_EX_CLIENTEDGE));
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  // Without an edit part the text can be that of an item alone, so free text is dropped when no
  // item is chosen. While properties are being read this is skipped, as the index may still
  // follow.
  if (!HasEdit() && FItemIndex < 0 && !FComponentState.Contains(csReading)) TCustomEdit::SetTextInternal(String());
  Relayout();
  UpdateSimpleList();
  Invalidate();
}

void TCustomComboBox::SetSorted(Boolean Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  if (!Value) return;
  // The chosen item is found again by its text after sorting, as its position will have changed.
  String Cur = FItemIndex >= 0 ? FData[static_cast<std::size_t>(FItemIndex)].Text : String();
  std::stable_sort(FData.begin(), FData.end(), [](const TItem& A, const TItem& B) { return CompareText(A.Text, B.Text) < 0; });
  if (FItemIndex >= 0) FItemIndex = FItems->IndexOf(Cur);
  Invalidate();
}

// Sets the index and the matching text, and passes the index on to whichever list exists. Out of
// range counts as -1, which empties the text. PickItem builds on this for the user's choices and
// adds the events.
void TCustomComboBox::SetItemIndex(Integer Value) {
  if (Value < -1 || Value >= static_cast<Integer>(FData.size())) Value = -1;
  FItemIndex = Value;
  // A program's choice sets the text without OnChange, as the platform does.
  FInChange = true;
  try {
    TCustomEdit::SetTextInternal(Value >= 0 ? FData[static_cast<std::size_t>(Value)].Text : String());
  } catch (...) {
    FInChange = false;
    throw;
  }
  FInChange = false;
  if (HasEdit() && Focused()) SelectAll();
  if (FDropDown) FDropDown->SetItemIndex(Value);
  if (FSimpleList) UpdateSimpleList();
}

void TCustomComboBox::SetText(const String& Value) {
  // Without an edit part the text can be set to one of the items alone; a text that matches none
  // is ignored.
  if (!HasEdit()) {
    Integer I = FItems->IndexOf(Value);
    if (I >= 0) SetItemIndex(I);
    return;
  }
  TCustomEdit::SetText(Value);
  // The index follows the text: it becomes the first item equal to it without regard to case, or
  // -1.
  FItemIndex = FItems->IndexOf(Value);
  if (FSimpleList) UpdateSimpleList();
}

void TCustomComboBox::Clear() {
  FItems->Clear();
  TCustomEdit::SetTextInternal(String());
}

void TCustomComboBox::Change() {
  if (FInChange) return;
  TCustomEdit::Change();
}

void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

// The path for a choice by the user, from either list, the keys or the wheel. SetItemIndex holds
// back Change while it sets the text, and then Click and Select follow in that order. Select
// raises OnSelect if there is a handler and OnChange otherwise, so a choice does not raise both
// from here.
void TCustomComboBox::PickItem(Integer Index) {
  if (Index < 0 || Index >= static_cast<Integer>(FData.size())) return;
  SetItemIndex(Index);
  Click();
  Select();
}

// Looks for Prefix starting with item From itself, while FindItemText starts after the index it is
// given, hence the - 1. With 5 items, From 5 gives 5 % 5 - 1 = -1, so the search wraps to item 0.
// An empty prefix finds nothing, though every text starts with it.
Integer TCustomComboBox::FindPrefix(const String& Prefix, Integer From) {
  if (Prefix.empty()) return -1;
  Integer N = static_cast<Integer>(FData.size());
  return FindItemText(
      N, [this](Integer I) { return FData[static_cast<std::size_t>(I)].Text; }, (From % std::max<Integer>(N, 1)) - 1,
      Prefix, false);
}

// ---- drop-down
Boolean TCustomComboBox::GetDroppedDown() const {
  // Whether the window is visible is the state itself; no separate flag has to be kept in step
  // with it.
  return FDropDown && FDropDown->HandleAllocated() && IsWindowVisible(FDropDown->Handle());
}
TCustomListBox* TCustomComboBox::DropDownList() const { return GetDroppedDown() ? FDropDown : nullptr; }

void TCustomComboBox::SetDroppedDown(Boolean Value) {
  // Asking for the state already in force does nothing, so OnDropDown and OnCloseUp are not
  // repeated.
  if (Value == GetDroppedDown()) return;
  if (Value) DropDown(); else CloseUp();
}

void TCustomComboBox::DropDown() {
  if (FStyle == csSimple || !FHandle) return;
  // The handler runs before the items are copied, so it can fill or change the list at the last
  // moment.
  if (OnDropDown) OnDropDown(this);
  if (!FDropDown) FDropDown = new TComboDropDown(this);
  TComboDropDown* L = FDropDown;
  L->FStyle = IsOwnerDraw() ? (FStyle == csOwnerDrawVariable ? lbOwnerDrawVariable : lbOwnerDrawFixed) : lbStandard;
  L->FItemHeight = GetItemHeight();
  L->SetFont(FFont);
  // The window is kept between openings, but its items are copied afresh each time. Their selected
  // flags and heights start out cleared.
  L->FData.clear();
  for (const TItem& It : FData) {
    TCustomListBox::TItem I;
    I.Text = It.Text;
    I.Object = It.Object;
    L->FData.push_back(I);
  }
  if (FStyle == csOwnerDrawVariable && OnMeasureItem)
    for (Integer I = 0; I < static_cast<Integer>(FData.size()); ++I) {
      // The heights are asked from the combo box's handler now and stored in the copies, because
      // the list would put the question to its own OnMeasureItem.
      Integer H = FItemHeight;
      OnMeasureItem(this, I, H);
      L->FData[static_cast<std::size_t>(I)].Height = std::max<Integer>(1, H);
    }
  // An empty list still shows one blank row; HeightOf answers the common height for that missing
  // item. With 3 items and a limit of 8 there are 3 rows, with 20 items there are 8.
  Integer Rows = std::clamp<Integer>(static_cast<Integer>(FData.size()), 1, FDropDownCount);
  Integer H = 0;
  for (Integer I = 0; I < Rows; ++I) H += L->HeightOf(I);
  TPoint P = ClientToScreen({0, 0});
  // The client origin lies 2 pixels inside the combo box's sunken frame, so the list starts 2 to
  // the left and 2 below the client area to meet the outer edges. The extra 2 in the height are
  // its own one-pixel border above and below: 3 rows of 16 give 50.
  L->SetBounds(P.X - 2, P.Y + ClientHeight() + 2, FWidth, H + 2);
  L->HandleNeeded();
  L->FTopIndex = 0;
  // The highlight starts on the chosen item. MakeVisible needs the window that HandleNeeded has
  // created, so it cannot come earlier.
  L->FItemIndex = FItemIndex;
  L->MakeVisible(FItemIndex);
  L->UpdateScrollBar();
  SetWindowPos(L->Handle(), HWND_TOPMOST, P.X - 2, P.Y + ClientHeight() + 2, FWidth, H + 2, SWP_NOACTIVATE);
  ShowWindow(L->Handle(), SW_SHOWNOACTIVATE);
  // With the capture, the list is told of presses elsewhere in the program and can close on them.
  SetCapture(L->Handle());
  Invalidate();
}

void TCustomComboBox::CloseUp() {
  if (!FDropDown || !FDropDown->HandleAllocated()) return;
  ShowWindow(FDropDown->Handle(), SW_HIDE);
  // Released after hiding: the capture message that follows finds the list no longer visible and
  // does not close it again.
  if (GetCapture() == FDropDown->Handle()) ReleaseCapture();
  Invalidate();
  if (OnCloseUp) OnCloseUp(this);
}

// ---- layout and painting
TRect TCustomComboBox::ButtonRect() {
  if (FStyle == csSimple) return Rect(0, 0, 0, 0);
  TRect R = ClientRect();
  return Rect(R.Right - GetSystemMetrics(SM_CXVSCROLL), R.Top, R.Right, R.Bottom);
}

TRect TCustomComboBox::EditRect() {
  TRect R = ClientRect();
  if (FStyle == csSimple) {
    // The edit part of a simple combo box is one line plus 4 pixels of space and its two sunken
    // edges: a line of 13 and edges of 2 give 13 + 4 + 4 = 21, or less if the control is lower
    // than that.
    R.Bottom = std::min<Integer>(R.Bottom, LineHeight() + 4 + 2 * GetSystemMetrics(SM_CYEDGE));
  } else {
    R.Right = ButtonRect().Left;
  }
  return R;
}

// Leaves the size as it was set, in place of any adjusting the inherited version does.
void TCustomComboBox::AdjustSize() {}

TRect TCustomComboBox::TextArea() {
  TRect R = EditRect();
  InflateRect(&R, -2, -1);
  if (FStyle == csSimple) InflateRect(&R, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  // In a very narrow control the margins could put the right edge before the left one; the area
  // then gets width 0.
  if (R.Right < R.Left) R.Right = R.Left;
  return R;
}

void TCustomComboBox::PaintWindow(HDC DC) {
  TRect E = EditRect();
  if (HasEdit()) {
    TCustomEdit::PaintWindow(DC);
  } else {
    TPaintScope S(FCanvas, DC, FFont);
    TCanvas* C = FCanvas;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
    C->FillRect(ClientRect());
    // With the list open the highlight is shown there, so the closed part is painted plain.
    Boolean Hi = Focused() && !GetDroppedDown();
    TRect T = E;
    InflateRect(&T, -1, -1);
    TOwnerDrawState State;
    // Tells an OnDrawItem handler that it is drawing the closed part of the combo box and not a
    // row of the list.
    State.Include(odComboBoxEdit);
    if (Hi) State.Include(odSelected), State.Include(odFocused);
    C->Brush()->SetColor(Hi ? clHighlight : FColor);
    C->Font()->SetColor(Hi ? clHighlightText : (FEnabled ? FFont->GetColor() : clGrayText));
    C->FillRect(T);
    if (IsOwnerDraw() && DrawsItems() && FItemIndex >= 0) {
      DrawItem(FItemIndex, T, State);
    } else {
      TRect TT = T;
      TT.Left += 1;
      DrawText(C->GetHandle(), FEditText, &TT, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (Hi) C->DrawFocusRect(T);
  }
  if (FStyle == csSimple) {
    // The edge or the button goes on last, straight to the DC, over what has been painted below.
    DrawEdge(DC, &E, EDGE_SUNKEN, BF_RECT);
  } else {
    TRect B = ButtonRect();
    UINT St = DFCS_SCROLLCOMBOBOX;
    if (GetDroppedDown()) St |= DFCS_PUSHED | DFCS_FLAT;
    if (!FEnabled) St |= DFCS_INACTIVE;
    DrawFrameControl(DC, &B, DFC_SCROLL, St);
  }
}

// ---- messages
Boolean TCustomComboBox::ComboBoxMessage(TMessage& Message) {
  const Integer Count = static_cast<Integer>(FData.size());
  const auto Index = static_cast<Integer>(static_cast<INT_PTR>(Message.WParam));
  const Boolean InRange = Index >= 0 && Index < Count;
  auto Text = [this](Integer I) { return FData[static_cast<std::size_t>(I)].Text; };
  LRESULT& R = Message.Result;
  switch (Message.Msg) {
    case CB_GETCOUNT: R = Count; return true;
    case CB_GETCURSEL: R = FItemIndex >= 0 && FItemIndex < Count ? FItemIndex : CB_ERR; return true;
    case CB_SETCURSEL:
      SetItemIndex(InRange ? Index : -1);
      R = InRange ? Index : CB_ERR;
      return true;
    case CB_GETLBTEXT: R = InRange ? CopyItemText(Text(Index), Message.LParam) : CB_ERR; return true;
    case CB_GETLBTEXTLEN: R = InRange ? static_cast<LRESULT>(Text(Index).size()) : CB_ERR; return true;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      auto* T = reinterpret_cast<const Char*>(Message.LParam);
      String S = T ? String(T) : String();
      if (Message.Msg == CB_ADDSTRING) {
        R = FItems->Add(S);
      } else {
        Integer At = Index == -1 ? Count : Index;
        if (At < 0 || At > Count) { R = CB_ERR; return true; }
        FItems->Insert(At, S);
        R = At;
      }
      return true;
    }
    case CB_DELETESTRING:
      if (!InRange) { R = CB_ERR; return true; }
      FItems->Delete(Index);
      R = static_cast<LRESULT>(FData.size());
      return true;
    case CB_RESETCONTENT: Clear(); R = CB_OKAY; return true;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
      auto* T = reinterpret_cast<const Char*>(Message.LParam);
      Integer I = FindItemText(Count, Text, Index, T ? String(T) : String(), Message.Msg == CB_FINDSTRINGEXACT);
      if (I >= 0 && Message.Msg == CB_SELECTSTRING) SetItemIndex(I);
      R = I >= 0 ? I : CB_ERR;
      return true;
    }
    case CB_SHOWDROPDOWN: SetDroppedDown(Message.WParam != 0); R = 1; return true;
    case CB_GETDROPPEDSTATE: R = GetDroppedDown() ? 1 : 0; return true;
    case CB_GETITEMDATA: R = InRange ? reinterpret_cast<LRESULT>(FData[static_cast<std::size_t>(Index)].Object) : CB_ERR; return true;
    case CB_SETITEMDATA:
      if (!InRange) { R = CB_ERR; return true; }
      FData[static_cast<std::size_t>(Index)].Object = reinterpret_cast<TObject*>(Message.LParam);
      R = CB_OKAY;
      return true;
    // Index -1 asks for the height of the edit part, any other value for that of the list's items.
    case CB_GETITEMHEIGHT: R = Index == -1 ? EditRect().Height() : GetItemHeight(); return true;
    case CB_SETITEMHEIGHT: {
      Integer H = LOWORD(Message.LParam);
      if (H <= 0 || H > 255) { R = CB_ERR; return true; }
      if (Index != -1) SetItemHeight(H);
      R = CB_OKAY;
      return true;
    }
    case CB_GETEDITSEL: {
      DWORD S = static_cast<DWORD>(GetSelStart()), E = static_cast<DWORD>(GetSelStart() + GetSelLength());
      if (Message.WParam) *reinterpret_cast<DWORD*>(Message.WParam) = S;
      if (Message.LParam) *reinterpret_cast<DWORD*>(Message.LParam) = E;
      R = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(S), static_cast<WORD>(E)));
      return true;
    }
    case CB_SETEDITSEL: {
      if (!HasEdit()) { R = CB_ERR; return true; }
      // LOWORD the start, HIWORD the end; -1 as the start removes the selection, as the end selects to the end.
      auto S = static_cast<SHORT>(LOWORD(Message.LParam)), E = static_cast<SHORT>(HIWORD(Message.LParam));
      Perform(EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(S)), E);
      R = 1;
      return true;
    }
    case CB_LIMITTEXT: SetMaxLength(static_cast<Integer>(Message.WParam)); R = 1; return true;
    default: return false;
  }
}

// ---- input
void TCustomComboBox::WndProc(TMessage& Message) {
  if (ComboBoxMessage(Message)) return;
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // While the list is open every key is asked for, so that Return and Escape come here to
      // close it rather than pressing a dialog's default or cancel button.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (GetDroppedDown() ? DLGC_WANTALLKEYS : 0);
      if (HasEdit()) Message.Result |= DLGC_HASSETSEL;
      return;
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
      // For WM_KILLFOCUS, WParam is the window that gets the focus. If that is the list itself, it
      // stays open. WM_CANCELMODE closes it in any case.
      if (GetDroppedDown() && (Message.Msg == WM_CANCELMODE || HandleFromId<HWND>(Message.WParam) != FDropDown->Handle()))
        SetDroppedDown(false);
      break;
    case WM_SIZE:
      TCustomEdit::WndProc(Message);
      if (FSimpleList) UpdateSimpleList();
      return;
    case WM_SETCURSOR:
      if (!HasEdit()) break;
      {
        TPoint P = ScreenToClient(GetCursorPos());
        // The text cursor belongs to the edit part; over the button or the list area the arrow is
        // shown.
        if (!PtInRect(EditRect(), P)) {
          ::SetCursor(CursorHandle(crArrow));
          Message.Result = 1;
          return;
        }
      }
      break;
    default: break;
  }
  TCustomEdit::WndProc(Message);
}

void TCustomComboBox::KeyDown(Word& Key, TShiftState Shift) {
  Boolean Dropped = GetDroppedDown();
  if ((Key == VK_DOWN || Key == VK_UP) && Shift.Contains(ssAlt)) {
    TWinControl::KeyDown(Key, Shift);
    // The key handlers have run by now, and one that set Key to 0 keeps the list as it is.
    if (Key) SetDroppedDown(!Dropped);
    Key = 0;
    return;
  }
  if (Key == VK_F4) {
    TWinControl::KeyDown(Key, Shift);
    if (Key) SetDroppedDown(!Dropped);
    Key = 0;
    return;
  }
  if (Dropped && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    TWinControl::KeyDown(Key, Shift);
    if (!Key) return;
    // The highlighted row is read before the list closes, as an OnCloseUp handler may change
    // things. Return picks it if it differs from the chosen item; Escape picks nothing.
    Integer I = FDropDown->FItemIndex;
    SetDroppedDown(false);
    if (Key == VK_RETURN && I >= 0 && I != FItemIndex) PickItem(I);
    Key = 0;
    return;
  }
  Integer Count = static_cast<Integer>(FData.size());
  Integer Delta = 0;
  switch (Key) {
    case VK_UP: Delta = -1; break;
    case VK_DOWN: Delta = 1; break;
    case VK_PRIOR: Delta = -std::max<Integer>(1, FDropDownCount - 1); break;
    case VK_NEXT: Delta = std::max<Integer>(1, FDropDownCount - 1); break;
    // In a closed combo box with an edit part, Home and End move the caret instead. Elsewhere a
    // step of the whole count is clamped to the first or last item.
    case VK_HOME: if (!HasEdit() || Dropped) Delta = -Count; break;
    case VK_END: if (!HasEdit() || Dropped) Delta = Count; break;
    default: break;
  }
  if (Delta != 0) {
    TWinControl::KeyDown(Key, Shift);
    if (!Key || Count == 0) return;
    Integer Cur = Dropped ? FDropDown->FItemIndex : FItemIndex;
    // With nothing chosen, a downward key goes to the first item and an upward one to the last.
    // Otherwise the step is clamped: from 5 of 8 items, a page of 7 down stops at 7.
    Integer To = Cur < 0 ? (Delta > 0 ? 0 : Count - 1) : std::clamp<Integer>(Cur + Delta, 0, Count - 1);
    // In an open list the keys move the highlight alone, and the choice waits for Return or the
    // mouse. In a closed one each step is a choice with its events.
    if (Dropped) {
      FDropDown->FItemIndex = To;
      FDropDown->MakeVisible(To);
      FDropDown->Invalidate();
    } else if (To != FItemIndex) {
      PickItem(To);
    }
    Key = 0;
    return;
  }
  if (!HasEdit()) {
    TWinControl::KeyDown(Key, Shift);
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
  // A handled key may have changed the text, so the index is worked out again. The present index
  // is kept while its text still matches, as a new search would jump to the first of several equal
  // items.
  if (Key == 0) FItemIndex = FItemIndex >= 0 && FItemIndex < Count && FData[static_cast<std::size_t>(FItemIndex)].Text == FEditText ? FItemIndex : FItems->IndexOf(FEditText);
  if (FSimpleList) UpdateSimpleList();
}

void TCustomComboBox::KeyPress(Char& Key) {
  if (!HasEdit()) {
    TWinControl::KeyPress(Key);
    if (Key >= 32) {
      // With AutoComplete, letters typed within half a second of each other search
      // for their whole prefix; a lone letter steps through the items it starts.
      DWORD Now = GetTickCount();
      // The subtraction is unsigned, so it stays right when the tick counter wraps around to 0.
      if (!FAutoComplete || Now - FSearchTime > kSearchDelay) FSearch.clear();
      FSearchTime = Now;
      Integer Cur = GetDroppedDown() ? FDropDown->FItemIndex : FItemIndex;
      Integer I = -1;
      // Take the items Bar, Bat and Cat. Typing b, a, t builds "bat": the search starts at the
      // current item, so "ba" stays on Bar and "bat" moves on to Bat. Typing b twice keeps the
      // single letter and steps from Bar to Bat.
      if (!FSearch.empty() && !(FSearch.size() == 1 && FSearch[0] == Key)) {
        FSearch += Key;
        I = FindPrefix(FSearch, std::max<Integer>(Cur, 0));
      } else {
        FSearch = String(1, Key);
      }
      // Reached for a single letter and for a longer prefix without a match. The last letter then
      // starts a new search behind the current item, wrapping at the end.
      if (I < 0) {
        FSearch = String(1, Key);
        I = FindPrefix(FSearch, Cur + 1);
      }
      if (I >= 0 && I != Cur) {
        if (GetDroppedDown()) {
          FDropDown->FItemIndex = I;
          FDropDown->MakeVisible(I);
          FDropDown->Invalidate();
        } else {
          PickItem(I);
        }
      }
    }
    Key = 0;
    return;
  }
  // Backspace and other control characters take the ordinary way below, so deleting a completion
  // does not bring it straight back.
  if (Key >= 32 && FAutoComplete && !FReadOnly) {
    TWinControl::KeyPress(Key);
    if (!Key) return;
    // Typing at the end of the text completes it from the first item that starts so.
    Integer S = GetSelStart();
    // This also holds while an earlier completion is still selected up to the end, so the next
    // letter replaces it and the search runs again. In the middle of a text nothing is completed.
    if (S + GetSelLength() == static_cast<Integer>(FEditText.size())) {
      String Typed = FEditText.substr(0, static_cast<std::size_t>(S)) + Key;
      if (FCharCase == ecUpperCase) Typed = AnsiUpperCase(Typed);
      if (FCharCase == ecLowerCase) Typed = AnsiLowerCase(Typed);
      Integer I = FindPrefix(Typed);
      String Item = I >= 0 ? FData[static_cast<std::size_t>(I)].Text : String();
      if (FCharCase == ecUpperCase) Item = AnsiUpperCase(Item);
      if (FCharCase == ecLowerCase) Item = AnsiLowerCase(Item);
      // An item longer than MaxLength is not used for completion; a MaxLength of 0 sets no limit.
      if (I >= 0 && (FMaxLength == 0 || static_cast<Integer>(Item.size()) <= FMaxLength)) {
        SaveUndo();
        // The item's own text, with what was typed selected up to the completion.
        FEditText = Item;
        FItemIndex = I;
        // The completed rest is selected with the caret at the end: typing "ap" with an item
        // "Apple" shows "Apple" with 2 to 5 selected.
        FAnchor = static_cast<Integer>(Typed.size());
        FCaret = static_cast<Integer>(FEditText.size());
        FModified = true;
        Relayout();
        ScrollCaretIntoView();
        Invalidate();
        if (GetDroppedDown()) {
          FDropDown->FItemIndex = I;
          FDropDown->MakeVisible(I);
          FDropDown->Invalidate();
        }
        if (FSimpleList) UpdateSimpleList();
        Change();
        Key = 0;
        return;
      }
    }
    ReplaceSelection(String(1, Key), true);
    // Without a completion the text may still equal an item in full, and the index has to say so.
    FItemIndex = FItems->IndexOf(FEditText);
    if (FSimpleList) UpdateSimpleList();
    Key = 0;
    return;
  }
  TCustomEdit::KeyPress(Key);
  FItemIndex = FItems->IndexOf(FEditText);
  if (FSimpleList) UpdateSimpleList();
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    TPoint P{X, Y};
    if (FStyle == csSimple && !PtInRect(EditRect(), P)) {
      // Below the edit part lies the list (a press that reaches us there was sent
      // to us, not to the list's window): it picks like a press in the list.
      if (FSimpleList && FSimpleList->HandleAllocated() && !FComponentState.Contains(csDesigning))
        FSimpleList->PickAt(FSimpleList->ScreenToClient(ClientToScreen(P)));
      TWinControl::MouseDown(Button, Shift, X, Y);
      return;
    }
    // Without an edit part the whole control acts as the button.
    if (PtInRect(ButtonRect(), P) || !HasEdit()) {
      SetDroppedDown(!GetDroppedDown());
      TWinControl::MouseDown(Button, Shift, X, Y);
      return;
    }
  }
  TCustomEdit::MouseDown(Button, Shift, X, Y);
}

void TCustomComboBox::DoEnter() {
  TCustomEdit::DoEnter();
  // The highlight of the closed part depends on the focus, so it is painted again.
  Invalidate();
}

Boolean TCustomComboBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  Integer Count = static_cast<Integer>(FData.size());
  if (Count == 0) return true;
  // In a closed combo box each wheel message moves the choice by one item, whatever its size. With
  // nothing chosen, both directions lead to the first item: -1 + 1 is 0, and -2 is clamped to 0.
  Integer To = std::clamp<Integer>(FItemIndex + (WheelDelta > 0 ? -1 : 1), 0, Count - 1);
  if (GetDroppedDown())
    FDropDown->SetTopIndex(FDropDown->GetTopIndex() - WheelDelta * 3 / static_cast<Integer>(WHEEL_DELTA));
  else if (To != FItemIndex)
    PickItem(To);
  return true;
}
