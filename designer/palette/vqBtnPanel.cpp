/*
 * Draws and tracks a grid of buttons that exist only as indexes from 0 to the count less one, not
 * as child controls. Painting, hit testing, hints and partial repaints take their geometry from
 * GetButtonRect, which works it out afresh from count, sizes, margins, bevels and orientation, so
 * nothing has to be kept in step. Setters that affect geometry end in LayoutChanged, which lets
 * CanAutoSize fit the panel; changes of the hot or down button repaint just the buttons concerned.
 * Mouse moves set the hot button, which the hint request in WndProc then describes, and a left
 * press goes through ButtonClick.
 */
#include "designer/palette/vqBtnPanel.h"

#include <algorithm>

#include "designer/vfUtils.h"
#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

ZEL_IMPLEMENT_CLASS(TBtnMargins, u"vqBtnPanel")
ZEL_IMPLEMENT_CLASS(TCustomBtnPanel, u"vqBtnPanel")

void TBtnMargins::RegisterMembers() {
  Published<TBtnMargins>()
      .Property(u"Left", &TBtnMargins::GetLeft, &TBtnMargins::SetLeft, Default(0))
      .Property(u"Right", &TBtnMargins::GetRight, &TBtnMargins::SetRight, Default(0))
      .Property(u"Top", &TBtnMargins::GetTop, &TBtnMargins::SetTop, Default(0))
      .Property(u"Bottom", &TBtnMargins::GetBottom, &TBtnMargins::SetBottom, Default(0))
      .Property(u"BtnHorz", &TBtnMargins::GetBtnHorz, &TBtnMargins::SetBtnHorz, Default(0))
      .Property(u"BtnVert", &TBtnMargins::GetBtnVert, &TBtnMargins::SetBtnVert, Default(0));
}

// Copies the fields directly instead of through the setters, so the panel is laid out once, not
// six times. The owning panel is not copied.
void TBtnMargins::Assign(TPersistent* Source) {
  auto* M = dynamic_cast<TBtnMargins*>(Source);
  if (!M) {
    TPersistent::Assign(Source);
    return;
  }
  FLeft = M->FLeft;
  FRight = M->FRight;
  FTop = M->FTop;
  FBottom = M->FBottom;
  FBtnHorz = M->FBtnHorz;
  FBtnVert = M->FBtnVert;
  Changed();
}

// Shared by the six setters. Storing an equal value stops here, which saves a layout and a
// repaint.
void TBtnMargins::Set(Integer& Field, Integer V) {
  if (Field == V) return;
  Field = V;
  Changed();
}

void TBtnMargins::Changed() {
  // Margins made without a panel just hold values. While the panel is loading, the layout waits
  // for Loaded, which does it once for all the properties read.
  if (FPanel && !FPanel->ComponentState().Contains(csLoading)) FPanel->LayoutChanged();
}

// ---------------------------------------------------------------------------

TCustomBtnPanel::TCustomBtnPanel(TComponent* AOwner)
    : TCustomPanel(AOwner), FMargins(new TBtnMargins(this)), FHintProps(new TvqHintHelper(this)) {
  SetCaption(String());
  // Without this style the caption would follow the component's name and show up behind the
  // buttons.
  ControlStyle().Exclude(csSetCaption);
  ControlStyle().Exclude(csOpaque);
  // The starting values here and in the class must agree with the Default() values in
  // RegisterMembers, because a property equal to its default is left out of the stream.
  SetAutoSize(true);
}

TCustomBtnPanel::~TCustomBtnPanel() {
  delete FHintProps;
  delete FMargins;
}

void TCustomBtnPanel::RegisterMembers() {
  Published<TCustomBtnPanel>()
      .Property(u"DownButton", &TCustomBtnPanel::GetDownButton, &TCustomBtnPanel::SetDownButton, Default(-1))
      .Property(u"RowCount", &TCustomBtnPanel::GetRowCount, &TCustomBtnPanel::SetRowCount, Default(1))
      .Property(u"ButtonWidth", &TCustomBtnPanel::GetButtonWidth, &TCustomBtnPanel::SetButtonWidth, Default(25))
      .Property(u"ButtonHeight", &TCustomBtnPanel::GetButtonHeight, &TCustomBtnPanel::SetButtonHeight, Default(25))
      .Property(u"Orientation", &TCustomBtnPanel::GetOrientation, &TCustomBtnPanel::SetOrientation,
                Default(roHorizontal))
      .Property(u"Flat", &TCustomBtnPanel::GetFlat, &TCustomBtnPanel::SetFlat, Default(false))
      .Property(u"Transparent", &TCustomBtnPanel::GetTransparent, &TCustomBtnPanel::SetTransparent, Default(false))
      .Property(u"Margins", &TCustomBtnPanel::GetMargins, &TCustomBtnPanel::SetMargins)
      .Property(u"HintProps", &TCustomBtnPanel::GetHintProps, &TCustomBtnPanel::SetHintProps)
      .Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, Default(true))
      .Event(u"OnButtonClick", &TCustomBtnPanel::OnButtonClick);
}

void TCustomBtnPanel::LayoutChanged() {
  // The bounds passed are the current ones; the call is made for the automatic sizing it sets off,
  // where CanAutoSize supplies the real size.
  if (GetAutoSize()) SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TCustomBtnPanel::Loaded() {
  TCustomPanel::Loaded();
  // Kept apart from Hint as the starting text for each button's hint in GetButtonHint.
  FDesignedHint = Hint();
  LayoutChanged();
}

void TCustomBtnPanel::SetButtonCount(Integer Value) {
  if (Value < 0 || Value == FButtonCount) return;
  FButtonCount = Value;
  // The fields are reset directly because LayoutChanged repaints the whole panel anyway. Going
  // from 5 buttons to 3 with button 3 down leaves no button down, while button 2 would stay down.
  if (FDownButton >= Value) FDownButton = -1;
  if (FHotButton >= Value) FHotButton = -1;
  LayoutChanged();
}

void TCustomBtnPanel::SetHotButton(Integer Value) {
  if (Value == FHotButton) return;
  const Integer Old = FHotButton;
  FHotButton = Value;
  // Paint shows the hot button in the flat style alone, so otherwise there is nothing to repaint.
  if (FFlat) InvalidateButtons(Old, Value);
}

// Takes -1 for no button. The old and the new button are both repainted, since one loses the
// pressed look and the other gains it. No click event is raised from here.
void TCustomBtnPanel::SetDownButton(Integer Value) {
  if (Value == FDownButton) return;
  const Integer Old = FDownButton;
  FDownButton = Value;
  InvalidateButtons(Old, Value);
}

void TCustomBtnPanel::SetRowCount(Integer Value) {
  Value = std::max<Integer>(Value, 1);
  if (Value == FRowCount) return;
  FRowCount = Value;
  LayoutChanged();
}

namespace {
void CheckButtonSize(Integer Value) {
  if (Value < 2) throw Exception(TranslateDsnText(u"Minimal size 2 pixels"));
}
}  // namespace

void TCustomBtnPanel::SetButtonWidth(Integer Value) {
  CheckButtonSize(Value);
  if (Value == FButtonWidth) return;
  FButtonWidth = Value;
  LayoutChanged();
}

void TCustomBtnPanel::SetButtonHeight(Integer Value) {
  CheckButtonSize(Value);
  if (Value == FButtonHeight) return;
  FButtonHeight = Value;
  LayoutChanged();
}

void TCustomBtnPanel::SetOrientation(TRowOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  LayoutChanged();
}

void TCustomBtnPanel::SetFlat(Boolean Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

// The bevel thickness on one side; callers double it for a full width or height. With both bevels
// on and a bevel width of 1 the result is 2.
Integer TCustomBtnPanel::BevelSize() const {
  Integer B = 0;
  if (GetBevelInner() != bvNone) B += GetBevelWidth();
  if (GetBevelOuter() != bvNone) B += GetBevelWidth();
  return B;
}

// Buttons in one line, rounded up: 7 buttons in 3 rows give 7 / 3 = 2 with 1 left over, so 3. A
// line is a row when horizontal and a column when vertical; a list is a single line. Without
// buttons the result is 0, so callers that divide by it raise it to 1 first.
Integer TCustomBtnPanel::PerLine() const {
  if (FOrientation == roList) return FButtonCount;
  const Integer Rows = std::max<Integer>(FRowCount, 1);
  Integer Per = FButtonCount / Rows;
  if (FButtonCount % Rows > 0) ++Per;
  return Per;
}

TRect TCustomBtnPanel::GetButtonRect(Integer Index) {
  if (FButtonCount <= 0 || Index < 0 || Index >= FButtonCount) return TRect{0, 0, 0, 0};
  const Integer Per = std::max<Integer>(PerLine(), 1);
  // With 7 buttons in 3 lines, index 5 gives Q = 1 and R = 2: column 2, row 1 when horizontal, but
  // column 1, row 2 when vertical. In the first case, with 25 pixel buttons and no margins or
  // bevels, the rectangle is 50, 25, 75, 50. A list has Q = 0 throughout, hence one column.
  const Integer Q = Index / Per, R = Index % Per;
  const Integer Col = FOrientation == roHorizontal ? R : Q;
  const Integer Row = FOrientation == roHorizontal ? Q : R;
  const Integer Bevel = BevelSize();
  const Integer L = Bevel + FMargins->GetLeft() + Col * (FMargins->GetBtnHorz() + FButtonWidth);
  const Integer T = Bevel + FMargins->GetTop() + Row * (FMargins->GetBtnVert() + FButtonHeight);
  // List buttons stretch over the client width and ignore ButtonWidth.
  const Integer W = FOrientation == roList
                        ? ClientWidth() - FMargins->GetLeft() - FMargins->GetRight() - 2 * Bevel
                        : FButtonWidth;
  return TRect{L, T, L + W, T + FButtonHeight};
}

Integer TCustomBtnPanel::ButtonAt(const TPoint& P) {
  for (Integer i = 0; i < FButtonCount; ++i)
    {
      const TRect R = GetButtonRect(i);
      // PtInRect leaves out the right and bottom edges, so touching buttons do not share a pixel.
      // A point in a gap or margin belongs to no button.
      if (PtInRect(&R, P)) return i;
    }
  return -1;
}

void TCustomBtnPanel::InvalidateButtons(Integer A, Integer B) {
  // Asking for Handle would create the window too early; a panel without one has nothing on screen
  // to repaint.
  if (!HandleAllocated()) return;
  for (Integer I : {A, B})
    if (I >= 0 && I < FButtonCount) {
      // The index check above lets callers pass -1 for "no button" on either side.
      TRect R = GetButtonRect(I);
      InvalidateRect(Handle(), &R, FALSE);
    }
}

// Works out the size that just holds the grid. An empty panel laid out in rows or columns keeps
// room for one button, so it stays visible and can be grabbed.
Boolean TCustomBtnPanel::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  const Integer Per = PerLine();
  Integer Cols = 1, Rows = 1;
  switch (FOrientation) {
    case roHorizontal:
      Cols = std::max<Integer>(Per, 1);
      // Fewer buttons than rows take one row each: 2 buttons with RowCount 3 make 2 rows.
      Rows = FButtonCount < FRowCount ? std::max<Integer>(FButtonCount, 1) : FRowCount;
      break;
    case roVertical:
      Rows = std::max<Integer>(Per, 1);
      Cols = FButtonCount < FRowCount ? std::max<Integer>(FButtonCount, 1) : FRowCount;
      break;
    case roList: Rows = FButtonCount; break;
  }
  const Integer Bevel = BevelSize();
  // A list keeps the width it was given, because GetButtonRect derives the button width from it.
  // Gaps lie between buttons only, so one is taken off again: 3 columns of 25 with a gap of 2 give
  // 3 * 27 - 2 = 79.
  if (FOrientation != roList)
    NewWidth = Cols * (FMargins->GetBtnHorz() + FButtonWidth) - FMargins->GetBtnHorz() + FMargins->GetLeft() +
               FMargins->GetRight() + 2 * Bevel;
  NewHeight = Rows * (FMargins->GetBtnVert() + FButtonHeight) - FMargins->GetBtnVert() + FMargins->GetTop() +
              FMargins->GetBottom() + 2 * Bevel;
  return true;
}

void TCustomBtnPanel::Paint() {
  TCustomPanel::Paint();
  TCanvas* C = Canvas();
  TRect Clip;
  GetClipBox(C->GetHandle(), &Clip);
  for (Integer i = 0; i < FButtonCount; ++i) {
    TRect R = GetButtonRect(i);
    TRect Dummy;
    // Buttons outside the area to be repainted are skipped, which keeps a hot tracking repaint
    // down to one or two buttons.
    if (!IntersectRect(&Dummy, &R, &Clip)) continue;
    // The previous pass left the brush clear.
    C->Brush()->SetStyle(bsSolid);
    if (FFlat) {
      // On a panel of another colour the raised edge is replaced by a navy outline. The down
      // button keeps its sunken edge even when hot.
      if (i == FHotButton && GetColor() != clBtnFace && i != FDownButton) {
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetColor(clNavy);
        C->Pen()->SetWidth(1);
        C->Rectangle(R);
      } else if (i == FDownButton) {
        DrawEdge(C->GetHandle(), &R, BDR_SUNKENOUTER, BF_RECT);
      } else if (i == FHotButton) {
        DrawEdge(C->GetHandle(), &R, BDR_RAISEDINNER, BF_RECT);
      }
      // Moves inside the edge just drawn, so neither the pattern nor DrawButton paints over it.
      InflateRect(&R, -1, -1);
      if (i == FDownButton) {
        // The 8 by 8 dither of button face and highlight that marks a pressed flat button.
        TBitmap Pattern;
        Pattern.SetSize(8, 8);
        for (Integer y = 0; y < 8; ++y)
          for (Integer x = 0; x < 8; ++x) Pattern.Canvas()->SetPixel(x, y, (x + y) % 2 ? clBtnHighlight : clBtnFace);
        C->Brush()->SetBitmap(&Pattern);
        C->FillRect(R);
        // The brush must let go of the bitmap before Pattern is destroyed at the end of this
        // block.
        C->Brush()->SetBitmap(nullptr);
        C->Brush()->SetColor(GetColor());
      }
    } else {
      // DFCS_ADJUSTRECT shrinks R to the inside of the frame, so DrawButton gets the inner
      // rectangle in this style as well.
      DrawFrameControl(C->GetHandle(), &R, DFC_BUTTON,
                       DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (i == FDownButton ? DFCS_PUSHED : 0));
    }
    // A clear brush lets text drawn by DrawButton keep the button face behind it.
    C->Brush()->SetStyle(bsClear);
    DrawButton(R, i);
  }
}

void TCustomBtnPanel::ButtonClick(Integer Index, TShiftState Shift) {
  // Set before the event, so a handler already sees the new down button.
  SetDownButton(Index);
  if (OnButtonClick) OnButtonClick(this, Index, Shift);
}

void TCustomBtnPanel::DrawButton(const TRect& Rect, Integer Index) {
  if (OnDrawButton) OnDrawButton(this, Rect, Index);
}

// The handler receives the designed hint and may keep, extend or replace it.
void TCustomBtnPanel::GetButtonHint(Integer Index, String& Hint) {
  Hint = FDesignedHint;
  if (OnGetButtonHint) OnGetButtonHint(this, Index, Hint);
}

void TCustomBtnPanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // MouseMove measures the drag distance from this point.
  FPressPoint = TPoint{X, Y};
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  // The second press of a double click carries ssDouble and is left out, so a double click raises
  // one button click.
  if (Button == mbLeft && !Shift.Contains(ssDouble)) {
    const Integer I = ButtonAt(TPoint{X, Y});
    if (I >= 0) ButtonClick(I, Shift);
  }
}

void TCustomBtnPanel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomPanel::MouseMove(Shift, X, Y);
  SetHotButton(ButtonAt(TPoint{X, Y}));
  if (Shift.Contains(ssLeft) && !Dragging()) {
    const Integer DX = X - FPressPoint.X, DY = Y - FPressPoint.Y;
    // Compares squares: a drag starts beyond 3 pixels. A move of 3 straight across gives 9 and is
    // still a click, 3 and 1 gives 10 and drags.
    if (DX * DX + DY * DY > 9) {
      // The hint goes first, so that it does not stay on screen over the drag.
      FHintProps->Hide();
      BeginDrag(true, -1);
    }
  }
}

void TCustomBtnPanel::WndProc(TMessage& Message) {
  // The hint helper sees each message before the panel acts on it.
  FHintProps->HandleMessage(Message);
  if (Message.Msg == CM_MOUSELEAVE) {
    SetHotButton(-1);
  } else if (Message.Msg == VQM_HINTREQUEST) {
    // LParam carries the address of the hint data to fill in. With no hot button the data stays as
    // the sender prepared it. The request ends here and does not reach the base class.
    if (FHotButton != -1 && Message.LParam) {
      auto* Data = reinterpret_cast<TvqHintData*>(Message.LParam);
      String H;
      GetButtonHint(FHotButton, H);
      Data->Text = H;
      Data->HintRect = GetButtonRect(FHotButton);
      Data->PosRect = Data->HintRect;
    }
    return;
  }
  TCustomPanel::WndProc(Message);
}

void vqBtnPanel_Initialize() {
  // The names must stay in the order of the enum, as their position gives the value.
  DeclareEnumType<TRowOrientation>(u"TRowOrientation", {u"roHorizontal", u"roVertical", u"roList"}, u"vqBtnPanel");
}
