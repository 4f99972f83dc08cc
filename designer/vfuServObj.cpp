/*
 * Builds and drives the small windows a form designer lays over the controls being edited.
 * TqBoundCtrl follows one target control and creates, moves or frees eight TSmallRect handles
 * around it, which read their colour, size and picture back from it when they paint.
 * TComponentIcon keeps its position and the component's DesignInfo in step in both directions, and
 * pulls its caption along. TDraggedControl and TAlignRuler are popup windows placed in screen
 * coordinates, so they don't depend on the form's layout.
 */
#include "designer/vfuServObj.h"

#include "designer/palette/vf_RegComps.h"
#include "designer/vf_Designer.h"
#include "designer/vfUtils.h"
#include "platform/gui/Forms.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

ZEL_IMPLEMENT_CLASS(TqBoundCtrl, u"vfuServObj")
ZEL_IMPLEMENT_CLASS(TSmallRect, u"vfuServObj")
ZEL_IMPLEMENT_CLASS(TComponentIcon, u"vfuServObj")
ZEL_IMPLEMENT_CLASS(TComponentCaption, u"vfuServObj")
ZEL_IMPLEMENT_CLASS(TDraggedControl, u"vfuServObj")
ZEL_IMPLEMENT_CLASS(TAlignRuler, u"vfuServObj")
ZEL_IMPLEMENT_CLASS(TTabOrderIcons, u"vfuServObj")

namespace {
// TComponentCaption::Reposition has half of this value (14) and an offset that clears the icon
// (33) written out as numbers, so a new size means changing those too.
constexpr Integer IconSize = 28;
constexpr Integer MaxGrabSize = 50;

// Swallows a failed load so that a missing resource can't abort a constructor. TSmallRect::Paint
// copes with an empty bitmap by drawing a plain rectangle.
void LoadBitmapQuietly(TBitmap* B, const String& Name) {
  try {
    B->LoadFromResourceName(0, Name);
  } catch (...) {
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// TqBoundCtrl

TqBoundCtrl::TqBoundCtrl(TqCustomFormDesigner* Designer) : FDesigner(Designer), FBitmap(new TBitmap()) {
  LoadBitmapQuietly(FBitmap, u"BDSSELMARK");
}

TqBoundCtrl::~TqBoundCtrl() {
  FreeHandles();
  delete FBitmap;
}

// The defaults repeat the field initialisers in the class. Keep both in step, since a property
// equal to its declared default is normally left out when properties are stored.
void TqBoundCtrl::RegisterMembers() {
  Published<TqBoundCtrl>()
      .Property(u"Color", &TqBoundCtrl::GetColor, &TqBoundCtrl::SetColor, TypeInfoOf(u"TColor"), Default(clBlack))
      .Property(u"GrabSize", &TqBoundCtrl::GetGrabSize, &TqBoundCtrl::SetGrabSize, Default(7))
      .Property(u"Bitmap", &TqBoundCtrl::GetBitmap, &TqBoundCtrl::SetBitmap)
      .Property(u"Visible", &TqBoundCtrl::GetVisible, &TqBoundCtrl::SetVisible, Default(true))
      .Property(u"Local", &TqBoundCtrl::GetLocal, &TqBoundCtrl::SetLocal, Default(true))
      .Property(u"DrawMultSel", &TqBoundCtrl::GetDrawMultSel, &TqBoundCtrl::SetDrawMultSel, Default(true));
}

// Copies only the look of the handles; Locked, Visible, Local and DrawMultSel keep the receiver's
// own values. Size and shape are built into each handle window, hence the Recreate.
void TqBoundCtrl::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqBoundCtrl*>(Source)) {
    FColor = S->FColor;
    FGrabSize = S->FGrabSize;
    FBitmap->Assign(S->FBitmap);
    FMarkerShape = S->FMarkerShape;
    Recreate();
    return;
  }
  TPersistent::Assign(Source);
}

void TqBoundCtrl::FreeHandles() {
  for (Integer i = 1; i <= 8; ++i) {
    TSmallRect* H = FHandles[i];
    // The slot is emptied before the delete, so the handle's destructor finds nothing of its own
    // there and the array never shows a handle that is being destroyed.
    FHandles[i] = nullptr;
    delete H;
  }
}

void TqBoundCtrl::Recreate() {
  FreeHandles();
  Update();
}

void TqBoundCtrl::SetMarkTarget(TControl* Item) {
  // Handles are reused only when the new target has the same parent as the old one; Update then
  // just moves them. A first target, a null one or one with another parent starts from no handles.
  if (!FMarks[0] || !Item || Item->Parent() != FMarks[0]->Parent()) {
    FMarks[0] = nullptr;
    FreeHandles();
  }
  FMarks[0] = Item;
  Update();
}

// Brings the handles in line with the target's present bounds, so it has to run again after the
// target moves or is resized. Without a visible setting, a parented target, an active designer and
// a design window, the handles are freed rather than hidden.
void TqBoundCtrl::Update() {
  TControl* T = FMarks[0];
  if (!FVisible || !T || !T->Parent() || !FDesigner->GetActive() || !FDesigner->DesignWindow()) {
    FreeHandles();
    return;
  }
  TWinControl* Host;
  TPoint O;
  // Local handles are siblings of the target and use its Left and Top directly. Otherwise they sit
  // on the design window, and the target's corner is converted through screen coordinates to that
  // window's client area.
  if (FLocal) {
    Host = T->Parent();
    O = {T->Left(), T->Top()};
  } else {
    Host = FDesigner->DesignWindow();
    O = Host->ScreenToClient(T->Parent()->ClientToScreen({T->Left(), T->Top()}));
  }
  const Integer X = O.X, Y = O.Y, W = T->Width(), H = T->Height();
  // Entry 0 is a filler so that the index equals the slot. Opposite points are neighbours: 1 top
  // left, 2 bottom right, 3 top right, 4 bottom left, then the middles 5 top, 6 bottom, 7 left, 8
  // right. SlotCursor relies on this pairing.
  const TPoint Pos[9] = {{0, 0},         {X, Y},         {X + W, Y + H},         {X + W, Y},        {X, Y + H},
                         {X + W / 2, Y}, {X + W / 2, Y + H}, {X, Y + H / 2}, {X + W, Y + H / 2}};
  for (Integer i = 1; i <= 8; ++i) {
    if (FHandles[i] && FHandles[i]->Parent() != Host) {
      delete FHandles[i];
      FHandles[i] = nullptr;
    }
    if (!FHandles[i])
      FHandles[i] = new TSmallRect(this, Pos[i].X, Pos[i].Y, Host, i);
    else
      FHandles[i]->Place(Pos[i].X, Pos[i].Y);
  }
}

// Takes a screen point and tests half-open bounds: a 7 pixel handle starting at 100 is hit from
// 100 to 106. Where handles overlap on a tiny control, the lowest slot wins.
TSmallRect* TqBoundCtrl::HandleAt(const TPoint& ScreenP) const {
  for (Integer i = 1; i <= 8; ++i) {
    TSmallRect* H = FHandles[i];
    if (!H || !H->Visible() || !H->Parent()) continue;
    TPoint O = H->ClientToScreen({0, 0});
    if (ScreenP.X >= O.X && ScreenP.X < O.X + H->Width() && ScreenP.Y >= O.Y && ScreenP.Y < O.Y + H->Height())
      return H;
  }
  return nullptr;
}

void TqBoundCtrl::HideHandles() {
  for (Integer i = 1; i <= 8; ++i)
    if (FHandles[i]) FHandles[i]->SetVisible(false);
}

void TqBoundCtrl::InvalidateHandles() {
  for (Integer i = 1; i <= 8; ++i)
    if (FHandles[i]) FHandles[i]->Invalidate();
}

void TqBoundCtrl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  InvalidateHandles();
}
void TqBoundCtrl::SetGrabSize(Integer Value) {
  // Values outside 0 to MaxGrabSize are ignored and the old size stays. An accepted size needs new
  // windows because the constructor cuts each window's region to it.
  if (Value < 0 || Value > MaxGrabSize || Value == FGrabSize) return;
  FGrabSize = Value;
  Recreate();
}
void TqBoundCtrl::SetMarkerShape(TMarkerShape Value) {
  if (Value == FMarkerShape) return;
  FMarkerShape = Value;
  Recreate();
}
void TqBoundCtrl::SetLocked(Boolean Value) {
  if (Value == FLocked) return;
  FLocked = Value;
  InvalidateHandles();
}
void TqBoundCtrl::SetBitmap(TBitmap* Value) {
  FBitmap->Assign(Value);
  InvalidateHandles();
}
// Hiding keeps the handle windows, but an Update made while Visible is false frees them. Showing
// goes through Update, so the handles return at the target's current place.
void TqBoundCtrl::SetVisible(Boolean Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FVisible)
    Update();
  else
    HideHandles();
}
void TqBoundCtrl::SetLocal(Boolean Value) {
  if (Value == FLocal) return;
  FLocal = Value;
  Recreate();
}
void TqBoundCtrl::SetDrawMultSel(Boolean Value) {
  if (Value == FDrawMultSel) return;
  FDrawMultSel = Value;
  // The handles don't use this flag, so only the form is repainted, and only when at least two
  // controls are selected.
  if (FDesigner->SelectedCount() >= 2)
    if (TCustomForm* F = FDesigner->GetCustomForm()) F->Invalidate();
}

// ---------------------------------------------------------------------------
// TSmallRect

TCursor TSmallRect::SlotCursor(Integer Slot) {
  static const TCursor Cursors[4] = {crSizeNWSE, crSizeNESW, crSizeNS, crSizeWE};
  // Each pair of opposite slots shares a cursor: slots 3 and 4 both give index 1, the NESW arrow,
  // and slots 7 and 8 give index 3, the WE arrow.
  return Cursors[((Slot - 1) / 2) & 3];
}

TSmallRect::TSmallRect(TqBoundCtrl* BoundCtrl, Integer X, Integer Y, TWinControl* ParentWindow, Integer Slot)
    : TCustomControl(BoundCtrl->Designer()), FBoundCtrl(BoundCtrl), FSlot(Slot) {
  SetVisible(false);
  SetColor(clBlack);
  SetCursor(SlotCursor(Slot));
  SetDesigning(true, false);
  const Integer G = BoundCtrl->GetGrabSize();
  SetBounds(X - G / 2, Y - G / 2, G, G);
  SetParent(ParentWindow);
  HandleNeeded();
  if (G > 0) {
    HRGN Rgn = nullptr;
    if (BoundCtrl->GetMarkerShape() == msCircle)
      Rgn = CreateEllipticRgn(0, 0, G, G);
    else if (BoundCtrl->GetMarkerShape() == msRoundRect)
      Rgn = CreateRoundRectRgn(0, 0, G + 1, G + 1, 2, 2);
    // The window must exist before it can take a region, hence HandleNeeded above. Windows owns
    // the region after this call, so it must not be deleted here.
    if (Rgn) SetWindowRgn(Handle(), Rgn, false);
  }
  Place(X, Y);
}

TSmallRect::~TSmallRect() {
  // Clears the slot when the handle is destroyed by something other than FreeHandles, so the array
  // doesn't keep a dangling pointer.
  if (FBoundCtrl && FBoundCtrl->FHandles[FSlot] == this) FBoundCtrl->FHandles[FSlot] = nullptr;
}

void TSmallRect::Place(Integer X, Integer Y) {
  const Integer G = FBoundCtrl->GetGrabSize();
  // Centres the handle on the point: with size 7 and X = 100 it starts at 97 and covers 97 to 103.
  SetBounds(X - G / 2, Y - G / 2, G, G);
  SetVisible(true);
  BringToFront();
}

void TSmallRect::Paint() {
  TCanvas* C = Canvas();
  TBitmap* B = FBoundCtrl->GetBitmap();
  const Boolean Locked = FBoundCtrl->GetLocked();
  if (!B || B->GetEmpty()) {
    C->Brush()->SetColor(Locked ? clBtnFace : FBoundCtrl->GetColor());
    C->Pen()->SetColor(FBoundCtrl->GetColor());
    C->Rectangle(0, 0, Width(), Height());
    return;
  }
  // Two cells side by side: unlocked from x = 0, locked from x = the handle's width.
  const Integer SrcX = Locked ? Width() : 0;
  C->CopyRect(Rect(0, 0, Width(), Height()), B->Canvas(), Rect(SrcX, 0, SrcX + Width(), Height()));
}

void TSmallRect::WndProc(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND) {
    // Reports the background as erased, since Paint covers the whole handle; a separate erase
    // would only add flicker.
    Message.Result = 1;
    return;
  }
  TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TComponentIcon

TComponentIcon::TComponentIcon(TqCustomFormDesigner* Designer, Boolean ShowCaption, TWinControl* AParent,
                               TComponent* Component)
    : TCustomControl(Designer), FComponent(Component), FBitmap(new TBitmap()) {
  SetVisible(false);
  SetBounds(0, 0, IconSize, IconSize);
  Constraints()->SetMinWidth(IconSize);
  Constraints()->SetMaxWidth(IconSize);
  Constraints()->SetMinHeight(IconSize);
  Constraints()->SetMaxHeight(IconSize);
  SetDesigning(true, false);
  // The palette's picture of the class, else the designer's own "no icon".
  TComponentClassInfo* Info = nullptr;
  try {
    if (PackageManager && Component) Info = PackageManager->FindClassInfo(Component->ClassType());
    if (Info && !Info->Bitmap()->Empty()) FBitmap->Assign(Info->Bitmap());
  } catch (...) {
    Info = nullptr;
  }
  if (FBitmap->Empty()) LoadBitmapQuietly(FBitmap, u"NOICON_DSN");
  UpdatePosition();
  if (AParent) {
    SetParent(AParent);
    SetColor(AParent->Color());
    SetVisible(true);
    BringToFront();
  }
  // Created last because the caption copies the icon's parent, colour and position in its own
  // constructor.
  if (ShowCaption) FCaption = new TComponentCaption(this);
}

TComponentIcon::~TComponentIcon() {
  if (FCaption) {
    // The caption belongs to the icon's owner, not to the icon, so it is deleted explicitly.
    // Detaching first makes Reposition and Paint return early while it goes down.
    FCaption->DetachIcon();
    delete FCaption;
  }
  delete FBitmap;
}

void TComponentIcon::SetFlat(Boolean Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TComponentIcon::SetCaptionFont(TFont* Font) {
  GetFont()->Assign(Font);
  if (FCaption) FCaption->Reposition();
}

// DesignInfo packs Left in the low 16 bits and Top in the high 16, both signed: 0x00200010 gives
// Left 16 and Top 32.
void TComponentIcon::UpdatePosition() {
  const LongInt D = FComponent->DesignInfo();
  SetBounds(static_cast<SmallInt>(D & 0xFFFF), static_cast<SmallInt>((D >> 16) & 0xFFFF), IconSize, IconSize);
  if (FCaption) FCaption->Reposition();
}

void TComponentIcon::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  DrawPaletteBitmap(C, R, FBitmap, FFlat ? 2 : 1);
}

void TComponentIcon::WndProc(TMessage& Message) {
  TCustomControl::WndProc(Message);
  if (Message.Msg == WM_MOVE || Message.Msg == WM_WINDOWPOSCHANGED) {
    // The base class has already handled the move, so Left and Top are current. Negative
    // coordinates are stored as 0, though the icon itself isn't moved back.
    const Integer X = Left() < 0 ? 0 : Left(), Y = Top() < 0 ? 0 : Top();
    FComponent->SetDesignInfo(static_cast<LongInt>((X & 0xFFFF) | ((Y & 0xFFFF) << 16)));
    if (FCaption) FCaption->Reposition();
  }
}

// ---------------------------------------------------------------------------
// TComponentCaption

TComponentCaption::TComponentCaption(TComponentIcon* Icon) : TCustomControl(Icon->Owner()), FIcon(Icon) {
  SetVisible(false);
  SetDesigning(true, false);
  SetColor(Icon->Color());
  if (Icon->Parent()) SetParent(Icon->Parent());
  Reposition();
}

TComponentCaption::~TComponentCaption() = default;

void TComponentCaption::Reposition() {
  if (!FIcon || !Parent()) return;
  TSize S = Canvas()->TextExtent(FIcon->Component()->Name());
  GetFont()->Assign(FIcon->GetFont());
  S = Canvas()->TextExtent(FIcon->Component()->Name());
  // Centres the text under the icon: with the icon at Left 100 and text 60 wide it starts at 84
  // and ends at 144, around the icon's middle at 114. The top lies 5 pixels below the icon's
  // bottom edge.
  SetBounds(FIcon->Left() - S.cx / 2 + 14, FIcon->Top() + 33, S.cx, S.cy);
  SetVisible(true);
}

void TComponentCaption::Paint() {
  if (!FIcon) return;
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->TextOut(0, 0, FIcon->Component()->Name());
}

// ---------------------------------------------------------------------------
// TDraggedControl

TDraggedControl::TDraggedControl(TControl* Control, const TPoint& ScreenPos)
    : TCustomControl(nullptr), FX(ScreenPos.X), FY(ScreenPos.Y), FControl(Control), FBitmap(new TBitmap()) {
  FBitmap->SetSize(Control->Width(), Control->Height());
  TCanvas* BC = FBitmap->Canvas();
  if (Control->Parent()) {
    // Lays the parent's colour underneath, so parts the control doesn't paint look as they did on
    // the form.
    BC->Brush()->SetColor(Control->Parent()->Color());
    BC->FillRect(Rect(0, 0, Control->Width(), Control->Height()));
  }
  if (auto* W = dynamic_cast<TWinControl*>(Control)) {
    BC->Lock();
    // The snapshot has to be taken before the control is hidden. The ghost is also shown first, so
    // the control doesn't vanish for a moment before its picture appears.
    W->PaintTo(BC->GetHandle(), 0, 0);
    BC->Unlock();
    SetBounds(FX, FY, Control->Width(), Control->Height());
    PlaceAt(FX, FY);
    // Hides the window itself and leaves the Visible property untouched, so the designed value
    // isn't changed by a drag.
    if (W->HandleAllocated()) ShowWindow(W->Handle(), SW_HIDE);
  } else {
    Control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(BC->GetHandle()), 0);
    SetBounds(FX, FY, Control->Width(), Control->Height());
    PlaceAt(FX, FY);
    // A control being designed is normally drawn even when Visible is false; this style lets it
    // really disappear. FStyleAdded records that it was added here, so the destructor doesn't
    // remove one the control already had.
    if (!Control->ControlStyle().Contains(csNoDesignVisible)) {
      Control->ControlStyle().Include(csNoDesignVisible);
      FStyleAdded = true;
    }
    FWasVisible = Control->Visible();
    if (FWasVisible) Control->SetVisible(false);
  }
}

// Brings the original control back, so the control must outlive its ghost.
TDraggedControl::~TDraggedControl() {
  if (auto* W = dynamic_cast<TWinControl*>(FControl)) {
    if (W->HandleAllocated()) ShowWindow(W->Handle(), SW_SHOWNOACTIVATE);
  } else if (FControl) {
    if (FStyleAdded) FControl->ControlStyle().Exclude(csNoDesignVisible);
    if (FWasVisible) FControl->SetVisible(true);
    FControl->Invalidate();
  }
  delete FBitmap;
}

void TDraggedControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Replaces the child style set by the base class: a popup is positioned in screen coordinates
  // and isn't clipped by the form.
  Params.Style = WS_POPUP;
  Params.ExStyle |= WS_EX_TOOLWINDOW;
}

void TDraggedControl::PlaceAt(Integer X, Integer Y) {
  HandleNeeded();
  SetWindowPos(Handle(), HWND_TOPMOST, X, Y, FBitmap->GetWidth(), FBitmap->GetHeight(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// Offsets count from the starting position, not from the last move: from X = 200, MoveBy(5, 0) and
// then MoveBy(8, 0) ends at 208.
void TDraggedControl::MoveBy(Integer DX, Integer DY) { PlaceAt(FX + DX, FY + DY); }

void TDraggedControl::Paint() { Canvas()->Draw(0, 0, FBitmap); }

// ---------------------------------------------------------------------------
// TAlignRuler

TAlignRuler::TAlignRuler(const TRect& R, TColor Color) : TCustomControl(nullptr), FLine(R) {
  SetColor(Color);
  SetBounds(R.Left, R.Top, R.Width() < 1 ? 1 : R.Width(), R.Height() < 1 ? 1 : R.Height());
}

void TAlignRuler::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP;
  Params.ExStyle |= WS_EX_TOOLWINDOW;
}

void TAlignRuler::WndProc(TMessage& Message) {
  if (Message.Msg == WM_NCHITTEST) {
    // Lets mouse messages through to the windows below, so a guideline under the pointer doesn't
    // interrupt a drag.
    Message.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(Message);
}

// Reads FLine afresh, so a rectangle given to SetLine takes effect here. A line with no width or
// height still gets one pixel and stays visible.
void TAlignRuler::ShowRuler() {
  const Integer W = FLine.Width() < 1 ? 1 : FLine.Width(), H = FLine.Height() < 1 ? 1 : FLine.Height();
  SetBounds(FLine.Left, FLine.Top, W, H);
  HandleNeeded();
  SetWindowPos(Handle(), HWND_TOPMOST, FLine.Left, FLine.Top, W, H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// TTabOrderIcons

TTabOrderIcons::TTabOrderIcons() : FFont(new TFont()) { FFont->SetColor(clYellow); }
TTabOrderIcons::~TTabOrderIcons() { delete FFont; }

void TTabOrderIcons::RegisterMembers() {
  Published<TTabOrderIcons>()
      .Property(u"Color", &TTabOrderIcons::GetColor, &TTabOrderIcons::SetColor, TypeInfoOf(u"TColor"),
                Default(clMaroon))
      .Property(u"Font", &TTabOrderIcons::GetFont, &TTabOrderIcons::SetFont)
      .Property(u"Width", &TTabOrderIcons::GetWidth, &TTabOrderIcons::SetWidth, Default(0))
      .Property(u"Height", &TTabOrderIcons::GetHeight, &TTabOrderIcons::SetHeight, Default(0));
}

void TTabOrderIcons::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TTabOrderIcons*>(Source)) {
    FColor = S->FColor;
    FWidth = S->FWidth;
    FHeight = S->FHeight;
    FHorzAlign = S->FHorzAlign;
    FVertAlign = S->FVertAlign;
    FFont->Assign(S->FFont);
    return;
  }
  TPersistent::Assign(Source);
}

// Covers the helpers that are parented among the designed controls; drag ghosts and rulers are
// top-level windows and give false.
Boolean IsServiceWindow(TControl* C) {
  return Is<TComponentIcon>(C) || Is<TSmallRect>(C) || Is<TComponentCaption>(C);
}

void DrawHatchFrame(TCanvas* Canvas, const TRect& R, Integer Size) {
  if (!Canvas || Size <= 0) return;
  TBitmap Pattern;
  Pattern.SetSize(8, 8);
  for (Integer y = 0; y < 8; ++y)
    for (Integer x = 0; x < 8; ++x) Pattern.Canvas()->SetPixel(x, y, (x + y) % 2 ? clGray : clWhite);
  TBrush* B = Canvas->Brush();
  const TColor OldColor = B->GetColor();
  B->SetBitmap(&Pattern);
  // The side bands take the corners, so no area is filled twice. For R = (10, 10, 110, 60) and
  // Size 4, the left band spans 6 to 10 across and 6 to 64 down, and the top band 10 to 110 across
  // and 6 to 10 down.
  Canvas->FillRect(Rect(R.Left - Size, R.Top - Size, R.Left, R.Bottom + Size));
  Canvas->FillRect(Rect(R.Right, R.Top - Size, R.Right + Size, R.Bottom + Size));
  Canvas->FillRect(Rect(R.Left, R.Top - Size, R.Right, R.Top));
  Canvas->FillRect(Rect(R.Left, R.Bottom, R.Right, R.Bottom + Size));
  // Pattern is a local object, so the brush must let go of it before the function returns.
  B->SetBitmap(nullptr);
  B->SetColor(OldColor);
}
