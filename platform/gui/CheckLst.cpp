/*
 * Adds check boxes and header rows to a list box, keeping each item's check state, enabled flag
 * and header flag in the inherited FData records. A left press on a box and Space both end in
 * ToggleClickCheck, which advances the state, asks for a repaint and then calls ClickCheck.
 * DrawItem paints from the same records and leaves the text to the base class. CheckRect serves
 * both painting and hit testing, so the two must keep sharing it.
 */
#include "platform/gui/CheckLst.h"

#include <algorithm>

#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

using namespace stdctrls_detail;

ZEL_IMPLEMENT_CLASS(TCheckListBox, u"CheckLst")

namespace {
// The box is the platform's 13-pixel check box with 2 pixels on either side.
constexpr Integer kBoxSize = 13;
constexpr Integer kBoxMargin = 2;
// 13 + 2 * 2 = 17 pixels: DrawItem starts an item's text this far from the left edge of its row.
constexpr Integer kBoxWidth = kBoxSize + 2 * kBoxMargin;
}  // namespace

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

// Each Default repeats the field's initialiser in the class, so a change to one must be made to
// both.
void TCheckListBox::RegisterMembers() {
  Published<TCheckListBox> P;
  P.Property(u"AllowGrayed", &TCheckListBox::GetAllowGrayed, &TCheckListBox::SetAllowGrayed, Default(false))
      .Property(u"Flat", &TCheckListBox::GetFlat, &TCheckListBox::SetFlat, Default(true))
      .Property(u"HeaderColor", &TCheckListBox::GetHeaderColor, &TCheckListBox::SetHeaderColor, TypeInfoOf(u"TColor"),
                Default(clInfoText))
      .Property(u"HeaderBackgroundColor", &TCheckListBox::GetHeaderBackgroundColor,
                &TCheckListBox::SetHeaderBackgroundColor, TypeInfoOf(u"TColor"), Default(clInfoBk))
      .Event(u"OnClickCheck", &TCheckListBox::OnClickCheck);
  PublishListBox(P);
}

// Throws for -1 and for GetCount() alike, so the public per-item accessors fail loudly, while
// CheckRect and Toggleable accept a bad index quietly.
TCustomListBox::TItem& TCheckListBox::ItemAt(Integer Index) {
  if (Index < 0 || Index >= GetCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FData[static_cast<std::size_t>(Index)];
}

// A greyed item also reads as checked; GetState tells the two apart.
Boolean TCheckListBox::GetChecked(Integer Index) { return ItemAt(Index).State != cbUnchecked; }
void TCheckListBox::SetChecked(Integer Index, Boolean Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
TCheckBoxState TCheckListBox::GetState(Integer Index) { return ItemAt(Index).State; }
void TCheckListBox::SetState(Integer Index, TCheckBoxState Value) { SetItemField(Index, &TItem::State, Value); }
Boolean TCheckListBox::GetItemEnabled(Integer Index) { return ItemAt(Index).Enabled; }
void TCheckListBox::SetItemEnabled(Integer Index, Boolean Value) { SetItemField(Index, &TItem::Enabled, Value); }
Boolean TCheckListBox::GetHeader(Integer Index) { return ItemAt(Index).Header; }
// Turning the flag off again does not bring back the check or the selection that was cleared here.
void TCheckListBox::SetHeader(Integer Index, Boolean Value) {
  TItem& It = ItemAt(Index);
  if (It.Header == Value) return;
  It.Header = Value;
  if (Value) {
    // A header is no choice: no check, no selection.
    It.State = cbUnchecked;
    It.Selected = false;
    if (FItemIndex == Index) FItemIndex = -1;
  }
  Invalidate();
}

// AllowGrayed here decides whether items that are grey now get changed; it is separate from the
// list's own FAllowGrayed. With it false, a grey item stays grey while its unchecked neighbours
// take AState. Headers are skipped whatever the arguments.
void TCheckListBox::CheckAll(TCheckBoxState AState, Boolean AllowGrayed, Boolean AllowDisabled) {
  for (auto& It : FData) {
    if (It.Header || (!It.Enabled && !AllowDisabled) || (It.State == cbGrayed && !AllowGrayed)) continue;
    It.State = AState;
  }
  Invalidate();
}

void TCheckListBox::SetAllowGrayed(Boolean Value) {
  if (FAllowGrayed == Value) return;
  FAllowGrayed = Value;
  // Without grey, a greyed item counts as unchecked.
  if (!Value)
    for (auto& It : FData)
      if (It.State == cbGrayed) It.State = cbUnchecked;
  Invalidate();
}
void TCheckListBox::SetFlat(Boolean Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}
void TCheckListBox::SetHeaderColor(TColor Value) {
  if (FHeaderColor == Value) return;
  FHeaderColor = Value;
  Invalidate();
}
void TCheckListBox::SetHeaderBackgroundColor(TColor Value) {
  if (FHeaderBackgroundColor == Value) return;
  FHeaderBackgroundColor = Value;
  Invalidate();
}

TRect TCheckListBox::CheckRect(Integer Index) {
  // An empty rectangle contains no point, so a press can't hit the box of a header or of an index
  // out of range.
  if (Index < 0 || Index >= GetCount() || FData[static_cast<std::size_t>(Index)].Header) return Rect(0, 0, 0, 0);
  TRect R = ItemRect(Index);
  // Centres the box in the row: a 17-pixel row leaves (17 - 13) / 2 = 2 pixels above it. In a row
  // lower than 13 pixels the offset is zero or negative and the box overhangs.
  Integer Top = R.Top + (R.Height() - kBoxSize) / 2;
  Integer Left = R.Left + kBoxMargin;
  return Rect(Left, Top, Left + kBoxSize, Top + kBoxSize);
}

void TCheckListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = FCanvas;
  const TItem& It = FData[static_cast<std::size_t>(Index)];
  if (It.Header) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FHeaderBackgroundColor);
    C->Font()->SetColor(FHeaderColor);
    TCustomListBox::DrawItem(Index, Rect, State);
    return;
  }
  // The box sits on the list's own colour, outside the selection highlight.
  TColor SelBrush = C->Brush()->GetColor();
  TRect BoxArea = Rect;
  TRect TextRect = Rect;
  BoxArea.Right = Rect.Left + kBoxWidth;
  TextRect.Left = BoxArea.Right;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(BoxArea);
  TRect Box = CheckRect(Index);
  // CheckRect works from the item's place in the list, but Rect may lie elsewhere. With Rect.Top 0
  // and the item's row at 34, the box moves up by 34 to follow Rect.
  OffsetRect(&Box, 0, Rect.Top - ItemRect(Index).Top);
  UINT St = DFCS_BUTTONCHECK;
  if (It.State == cbChecked) St |= DFCS_CHECKED;
  if (It.State == cbGrayed) St |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (FFlat) St |= DFCS_FLAT;
  if (!It.Enabled || !FEnabled) St |= DFCS_INACTIVE;
  DrawFrameControl(C->GetHandle(), &Box, DFC_BUTTON, St);
  // The base class paints the text part with this brush, so the colour saved before the box strip
  // was filled has to be back by now.
  C->Brush()->SetColor(SelBrush);
  // A selected item keeps the font colour it came with, so that grey text is not put on the
  // highlight.
  if (!It.Enabled && !State.Contains(odSelected)) C->Font()->SetColor(clGrayText);
  if (!It.Enabled) State.Include(odDisabled);
  TCustomListBox::DrawItem(Index, TextRect, State);
}

// Accepts any index, including the -1 that FItemIndex holds when no item is focused.
Boolean TCheckListBox::Toggleable(Integer Index) {
  if (Index < 0 || Index >= GetCount()) return false;
  const TItem& It = FData[static_cast<std::size_t>(Index)];
  return FEnabled && It.Enabled && !It.Header;
}

void TCheckListBox::ToggleClickCheck(Integer Index) {
  if (!Toggleable(Index)) return;
  TItem& It = FData[static_cast<std::size_t>(Index)];
  switch (It.State) {
    case cbUnchecked: It.State = cbChecked; break;
    case cbChecked: It.State = FAllowGrayed ? cbGrayed : cbUnchecked; break;
    case cbGrayed: It.State = cbUnchecked; break;
  }
  Invalidate();
  // Comes last so that an OnClickCheck handler already reads the new state.
  ClickCheck();
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  Integer I = ItemAtPos({X, Y}, true);
  if (Button == mbLeft && I >= 0 && FData[static_cast<std::size_t>(I)].Header) {
    // A header takes no selection; the press still focuses the list.
    if (CanFocus() && !Focused()) SetFocus();
    // Calls past TCustomListBox on purpose, since its handler would treat the press as one on an
    // ordinary item.
    TWinControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  TCustomListBox::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && I >= 0 && PtInRect(CheckRect(I), Point(X, Y))) ToggleClickCheck(I);
}

void TCheckListBox::KeyDown(Word& Key, TShiftState Shift) {
  // Kept from before the base class moves the focus; comparing the two gives the direction of
  // travel.
  Integer Before = FItemIndex;
  TCustomListBox::KeyDown(Key, Shift);
  Integer Count = GetCount();
  if (FItemIndex < 0 || FItemIndex >= Count || !FData[static_cast<std::size_t>(FItemIndex)].Header) return;
  // The keys pass over header items in the direction they moved; at an end of the
  // list that holds only headers the focus goes back where it was.
  Integer Step = FItemIndex < Before ? -1 : 1;
  for (Integer I = FItemIndex; I >= 0 && I < Count; I += Step)
    if (!FData[static_cast<std::size_t>(I)].Header) {
      SelectByUser(I, Shift.Contains(ssShift), Shift.Contains(ssCtrl));
      return;
    }
  // Nothing was found that way, so search back. With headers at 0 and 1, Up from item 2 lands on
  // 1, finds only headers down to 0, then returns through 1 to select 2.
  for (Integer I = FItemIndex; I >= 0 && I < Count; I -= Step)
    if (!FData[static_cast<std::size_t>(I)].Header) {
      SelectByUser(I, Shift.Contains(ssShift), Shift.Contains(ssCtrl));
      return;
    }
  // Reached only when every item is a header, as the two loops together cover the whole list.
  FItemIndex = Before;
  Invalidate();
}

void TCheckListBox::KeyPress(Char& Key) {
  if (Key == u' ') {
    TWinControl::KeyPress(Key);
    // The inherited handler may have changed Key, so only a space that survives it toggles the
    // box. Key is then zeroed to mark it as used, and TCustomListBox does not see the space.
    if (Key == u' ') ToggleClickCheck(FItemIndex);
    Key = 0;
    return;
  }
  TCustomListBox::KeyPress(Key);
}

void CheckLst_Initialize() { RegisterClasses({TCheckListBox::StaticClass()}); }
