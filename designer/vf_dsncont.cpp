/*
 * Hosts a form being designed as a child window on a scrollable surface with rulers and a hatched
 * frame, and lets the user size the form by its right and bottom edges. Drawing and hit tests work
 * in surface coordinates, where the form sits at SurfaceOrigin; subtracting FScrollPos gives
 * client coordinates. The form is attached whenever both it and the surface's window exist, and is
 * handed back before that window goes. Scroll bars, form position and FScrollPos are kept in step
 * by UpdateScrollBars and ScrollTo, which call each other until nothing changes. A drag sets
 * FResizing, which holds that back until the button is released.
 */
#include "designer/vf_dsncont.h"

#include <algorithm>
#include <cmath>

#include "designer/vfManager.h"
#include "designer/vf_Designer.h"
#include "designer/vfuServObj.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

ZEL_IMPLEMENT_CLASS(TDesignSurface, u"vf_dsncont")

namespace {
// Caption, border, dialog frame, system menu, thick frame, minimise and maximise.
constexpr LONG_PTR HiddenBorderMask = 0xFF30FFFF;
// Extra room past the form so that its frame can always be reached.
constexpr Integer ScrollMargin = 20;
// In pixels, whatever the size of the window.
constexpr Integer LineStep = 1, PageStep = 10;
// One wheel notch reports 120, so it scrolls 120 / 5 = 24 pixels.
constexpr Integer WheelDivisor = 5;
// Counted outwards from the form's edge, with both ends included: distances 0 to 5 grab it.
constexpr Integer GripZone = 5;
}  // namespace

TDesignSurface::TDesignSurface(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clWindow);
  SetWidth(300);
  SetHeight(200);
}

TDesignSurface::~TDesignSurface() {
  // The window goes with the base destructor; the form must be handed back first
  // or it would be destroyed as a child window of this one.
  if (HandleAllocated()) DetachForm();
  // Without this the form would later notify an object that no longer exists.
  if (FHostedForm) FHostedForm->RemoveFreeNotification(this);
  FHostedForm = nullptr;
}

void TDesignSurface::RegisterMembers() {
  // The default of Color repeats what the constructor sets, so the two must be changed together.
  Published<TDesignSurface>()
      .Property(u"UseUnits", &TDesignSurface::GetUseUnits, &TDesignSurface::SetUseUnits, Default(ruPixels))
      .Property(u"FlatScrollBars", &TDesignSurface::GetFlatScrollBars, &TDesignSurface::SetFlatScrollBars,
                Default(false))
      .Property(u"BorderStyle", &TDesignSurface::GetBorderStyle, &TDesignSurface::SetBorderStyle, Default(bsNone))
      .Property(u"HideFormBorders", &TDesignSurface::GetHideFormBorders, &TDesignSurface::SetHideFormBorders,
                Default(false))
      .Property(u"ShowRuler", &TDesignSurface::GetShowRuler, &TDesignSurface::SetShowRuler, Default(true))
      .Property(u"ShowFrame", &TDesignSurface::GetShowFrame, &TDesignSurface::SetShowFrame, Default(true))
      .Property(u"FrameSize", &TDesignSurface::GetFrameSize, &TDesignSurface::SetFrameSize, Default(8))
      .Property(u"RulerClientArea", &TDesignSurface::GetRulerClientArea, &TDesignSurface::SetRulerClientArea)
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu)
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(false));
}

// ---------------------------------------------------------------------------
// Geometry

TPoint TDesignSurface::SurfaceOrigin() const {
  // The form's top left corner in surface coordinates, before scrolling. Without a ruler and with
  // a frame of 8 it is (8, 8); the ruler's size is added to that when shown.
  TPoint P = FShowRuler ? RulerSize() : TPoint{0, 0};
  if (FShowFrame) {
    P.X += FFrameSize;
    P.Y += FFrameSize;
  }
  return P;
}

// Zero without a form, so that the geometry can be computed without further tests.
Integer TDesignSurface::FormWidth() const { return FHostedForm ? FHostedForm->Width() : 0; }
Integer TDesignSurface::FormHeight() const { return FHostedForm ? FHostedForm->Height() : 0; }

TPoint TDesignSurface::ScrollRange() {
  if (!FHostedForm) return {0, 0};
  const TPoint O = SurfaceOrigin();
  // How far the surface can be scrolled, never negative. With the origin at 8, a form 400 wide and
  // a client area of 300, it is 8 + 400 - 300 + 20 = 128. The client size shrinks when a scroll
  // bar appears, so the result can change between two calls.
  return {std::max(0, O.X + FormWidth() - ClientWidth() + ScrollMargin),
          std::max(0, O.Y + FormHeight() - ClientHeight() + ScrollMargin)};
}

Boolean TDesignSurface::BordersHidden() const {
  if (FHideFormBorders) return true;
  if (!FHostedForm) return false;
  // A host window around a frame, control or data module never shows its caption.
  auto* D = dynamic_cast<TqCustomFormDesigner*>(FHostedForm->Designer());
  // Borders can therefore be hidden while FHideFormBorders is false. Ask this method, not the
  // field, before restoring them.
  return D && D->GetRoot() != FHostedForm;
}

TqCustomFormDesigner* TDesignSurface::HostedDesigner() const {
  // Null without a form, and also when the form's designer is missing or of another kind. Callers
  // must test the result.
  return FHostedForm ? dynamic_cast<TqCustomFormDesigner*>(FHostedForm->Designer()) : nullptr;
}

TCursor TDesignSurface::FrameHitTest(Integer X, Integer Y) {
  if (!FHostedForm) return crDefault;
  if (TqCustomFormDesigner* D = HostedDesigner(); D && D->IsSourceReadOnly()) return crDefault;
  const TPoint O = SurfaceOrigin();
  const Integer W = FormWidth(), H = FormHeight();
  // Distances past the right and bottom edges; negative values lie over or before the form. With
  // the origin at 8, a width of 400 and no scrolling, X = 410 gives DX = 2, which is inside the
  // grip zone.
  const Integer DX = X + FScrollPos.X - W - O.X, DY = Y + FScrollPos.Y - H - O.Y;
  const Boolean Right = DX >= 0 && DX <= GripZone && DY > -H && DY <= GripZone;
  const Boolean Bottom = DY >= 0 && DY <= GripZone && DX > -W && DX <= GripZone;
  // Must come first: in the corner both tests are true, and either single direction would hide the
  // diagonal one.
  if (Right && Bottom) return crSizeNWSE;
  if (Right) return crSizeWE;
  if (Bottom) return crSizeNS;
  return crDefault;
}

// ---------------------------------------------------------------------------
// Attaching the form

void TDesignSurface::SetHostedForm(TCustomForm* Form) {
  if (Form == FHostedForm) return;
  // The old form has to be released while FHostedForm still points to it, since DetachForm works
  // on that field.
  DetachForm();
  if (FHostedForm) FHostedForm->RemoveFreeNotification(this);
  FHostedForm = Form;
  if (Form) Form->FreeNotification(this);
  AttachForm();
}

void TDesignSurface::AttachForm() {
  // Reached from SetHostedForm and from CreateWnd. Whichever comes first finds a part absent and
  // returns, and the second does the work.
  if (!FHostedForm || !HandleAllocated()) return;
  HWND F = FHostedForm->Handle();
  // Hidden before the parent changes, so the form does not flash at its old coordinates inside the
  // surface.
  SetWindowPos(F, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetParent(F, Handle());
  const TPoint O = SurfaceOrigin();
  SetWindowPos(F, nullptr, O.X, O.Y, FormWidth(), FormHeight(), SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
  HideBorders();
  // The form was just placed at the unscrolled origin, so the stored position has to match before
  // the bars are computed.
  FScrollPos = {0, 0};
  UpdateScrollBars();
  ::SetFocus(Handle());
}

void TDesignSurface::DetachForm() {
  // FHostedForm is kept on purpose: when the surface's window is recreated, CreateWnd attaches the
  // same form again.
  if (!FHostedForm || !FHostedForm->HandleAllocated()) return;
  HWND F = FHostedForm->Handle();
  // A form that is being destroyed must not have its window reparented or restyled.
  if (!FHostedForm->ComponentState().Contains(csDestroying)) {
    ShowWindow(F, SW_HIDE);
    ::SetParent(F, nullptr);
    RestoreBorders();
  }
  UpdateScrollBars();
}

void TDesignSurface::HideBorders() {
  if (!BordersHidden() || !FHostedForm || !FHostedForm->HandleAllocated()) return;
  HWND F = FHostedForm->Handle();
  // Read before the style changes. The frame is gone afterwards, so giving the window its old
  // client size keeps the usable area: a 416 wide form with a client width of 400 becomes 400
  // wide.
  const Integer CW = FHostedForm->ClientWidth(), CH = FHostedForm->ClientHeight();
  const LONG_PTR Style = GetWindowLong(F, GWL_STYLE);
  // Only the first style is kept. A repeated call would otherwise save the stripped style and lose
  // the borders for good.
  if (!FSavedStyle) FSavedStyle = Style;
  SetWindowLong(F, GWL_STYLE, Style & HiddenBorderMask);
  // Windows applies changed frame styles only after SWP_FRAMECHANGED.
  SetWindowPos(F, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  FHostedForm->SetWidth(CW);
  FHostedForm->SetHeight(CH);
}

void TDesignSurface::RestoreBorders() {
  if (!FSavedStyle || !FHostedForm || !FHostedForm->HandleAllocated()) return;
  HWND F = FHostedForm->Handle();
  const Integer W = FHostedForm->Width(), H = FHostedForm->Height();
  SetWindowLong(F, GWL_STYLE, FSavedStyle);
  // Zero means that nothing is saved, so the next HideBorders records the style afresh.
  FSavedStyle = 0;
  // A provisional size that leaves room for the frame, so that the frame can be measured. The
  // final size is set below.
  SetWindowPos(F, nullptr, 0, 0, W + 10, H + 40,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // The window's frame is now back: grow it so that its client area is again the
  // size the form had without borders.
  const TRect WR = GetWindowRect(F);
  const TRect CR = ::GetClientRect(F);
  // If W is 400 and the window measures 410 with a client width of 394, the frame takes 16 and the
  // new width is 416.
  const Integer NW = W + WR.Width() - CR.Width(), NH = H + WR.Height() - CR.Height();
  FHostedForm->SetBounds(FHostedForm->Left(), FHostedForm->Top(), NW, NH);
}

void TDesignSurface::SetFrameActive(Boolean Value) {
  if (Value == FFrameActive) return;
  FFrameActive = Value;
  if (FShowFrame) Invalidate();
}

// ---------------------------------------------------------------------------
// Scrolling

void TDesignSurface::SetBar(Integer Bar, Integer Page, Integer Range, Integer Pos) {
  SCROLLINFO SI;
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  SI.nPage = static_cast<UINT>(std::max(0, Page));
  // Windows lets the thumb go up to nMax - nPage + 1, which this makes equal to Range. With a page
  // of 300 and a range of 128, nMax is 427 and the last position 128. A range of 0 leaves nothing
  // to scroll, and Windows hides the bar.
  SI.nMax = Page + Range - 1;
  SI.nPos = Pos;
  if (FFlatScrollBars)
    FlatSB_SetScrollInfo(Handle(), Bar, &SI, TRUE);
  else
    SetScrollInfo(Handle(), Bar, &SI, TRUE);
}

void TDesignSurface::UpdateScrollBars() {
  // During a frame drag the bars stay as they are, so the surface does not shift under the mouse.
  // MouseUp catches up.
  if (!HandleAllocated() || FResizing) return;
  if (!FHostedForm) {
    if (FFlatScrollBars) {
      FlatSB_ShowScrollBar(Handle(), SB_BOTH, FALSE);
    } else {
      ShowScrollBar(Handle(), SB_BOTH, FALSE);
    }
    return;
  }
  const TPoint R = ScrollRange();
  SetBar(SB_HORZ, ClientWidth(), R.X, FScrollPos.X);
  // Showing one bar narrows the client area the other depends on.
  const TPoint R2 = ScrollRange();
  SetBar(SB_VERT, ClientHeight(), R2.Y, FScrollPos.Y);
  // The vertical bar may have just appeared or gone. If it takes 17 pixels of width, the
  // horizontal range grows by 17 and has to be set again.
  if (ScrollRange().X != R.X) SetBar(SB_HORZ, ClientWidth(), ScrollRange().X, FScrollPos.X);
  // Brings the position back into the new range, for instance after the form became smaller. The
  // mutual calls end once the clamped position equals FScrollPos.
  ScrollTo(FScrollPos);
}

void TDesignSurface::ScrollTo(TPoint P) {
  if (!FHostedForm || !HandleAllocated()) return;
  const TPoint R = ScrollRange();
  // ScrollRange is never below 0, which std::clamp needs for its bounds. Callers may pass any
  // position.
  P.X = std::clamp(P.X, 0, R.X);
  P.Y = std::clamp(P.Y, 0, R.Y);
  const TPoint O = SurfaceOrigin();
  // Only a real move: every move of the form makes the designer update the bars
  // again, which comes back here.
  if (FHostedForm->HandleAllocated()) {
    const TRect WR = GetWindowRect(FHostedForm->Handle());
    const TPoint Now = ScreenToClient({WR.Left, WR.Top});
    if (Now.X != O.X - P.X || Now.Y != O.Y - P.Y || WR.Width() != FormWidth() || WR.Height() != FormHeight())
      SetWindowPos(FHostedForm->Handle(), nullptr, O.X - P.X, O.Y - P.Y, FormWidth(), FormHeight(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Skipped when the position is unchanged, which ends the recursion with UpdateScrollBars.
  if (P.X != FScrollPos.X || P.Y != FScrollPos.Y) {
    FScrollPos = P;
    UpdateScrollBars();
    Invalidate();
  }
}

void TDesignSurface::ScrollMessage(Integer Bar, WORD Code) {
  TPoint P = FScrollPos;
  // A reference into P, so the cases below change one axis and leave the other as it was. The
  // horizontal codes have the same values as the vertical ones, so one switch serves both bars.
  Integer& V = Bar == SB_HORZ ? P.X : P.Y;
  const Integer Range = Bar == SB_HORZ ? ScrollRange().X : ScrollRange().Y;
  switch (Code) {
    case SB_LINEUP: V -= LineStep; break;
    case SB_LINEDOWN: V += LineStep; break;
    case SB_PAGEUP: V -= PageStep; break;
    case SB_PAGEDOWN: V += PageStep; break;
    case SB_THUMBTRACK: {
      SCROLLINFO SI;
      SI.fMask = SIF_TRACKPOS;
      if (FFlatScrollBars)
        FlatSB_GetScrollInfo(Handle(), Bar, &SI);
      else
        GetScrollInfo(Handle(), Bar, &SI);
      // Taken from the scroll info because the message itself carries only 16 bits of position.
      V = SI.nTrackPos;
      break;
    }
    case SB_TOP: V = 0; break;
    case SB_BOTTOM: V = Range; break;
    default: break;
  }
  ScrollTo(P);
}

void TDesignSurface::AdjustSizingRect(TRect& R) {
  // Comes first because it may change FScrollPos, which the target position depends on.
  UpdateScrollBars();
  const TPoint Origin = ClientToScreen({0, 0});
  const TPoint O = SurfaceOrigin();
  const Integer NewLeft = Origin.X + O.X - FScrollPos.X, NewTop = Origin.Y + O.Y - FScrollPos.Y;
  // R is in screen coordinates and is moved without changing its size: the top left corner goes
  // back to where the surface shows the form. With R.Left at 500 and NewLeft at 108, both sides
  // move by -392.
  const Integer DX = NewLeft - R.Left, DY = NewTop - R.Top;
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
}

void TDesignSurface::ResetView() {
  // Moves the form even if the scroll position is already zero, since ScrollTo compares the
  // window's real place. Switching off a frame of 8 moves the form by 8 in both directions.
  ScrollTo({0, 0});
  // Needed as well, because ScrollTo refreshes the bars only when the scroll position changes,
  // while here the origin did.
  UpdateScrollBars();
  Invalidate();
}

// ---------------------------------------------------------------------------
// Properties

void TDesignSurface::SetUseUnits(TRulerUnits Value) {
  FUseUnits = Value;
  Invalidate();
}

void TDesignSurface::SetRulerClientArea(Boolean Value) {
  FRulerClientArea = Value;
  Invalidate();
}

void TDesignSurface::SetShowRuler(Boolean Value) {
  if (Value == FShowRuler) return;
  FShowRuler = Value;
  ResetView();
}

void TDesignSurface::SetShowFrame(Boolean Value) {
  if (Value == FShowFrame) return;
  FShowFrame = Value;
  ResetView();
}

void TDesignSurface::SetFrameSize(Integer Value) {
  // Zero and negative sizes are ignored and the old size stays.
  if (Value <= 0 || Value == FFrameSize) return;
  FFrameSize = Value;
  ResetView();
}

void TDesignSurface::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is a window style set in CreateParams. Recreating runs DestroyWnd and CreateWnd,
  // which detach the form and attach it again.
  RecreateWnd();
}

void TDesignSurface::SetHideFormBorders(Boolean Value) {
  if (Value == FHideFormBorders) return;
  // Set before the calls below, because both branches depend on BordersHidden, which reads it.
  // When switched off, the borders stay hidden if the designer's root is not the form itself.
  FHideFormBorders = Value;
  if (Value)
    HideBorders();
  else if (!BordersHidden())
    RestoreBorders();
  UpdateScrollBars();
  Invalidate();
}

void TDesignSurface::SetFlatScrollBars(Boolean Value) {
  if (Value == FFlatScrollBars) return;
  FFlatScrollBars = Value;
  // Without a window only the choice is stored; CreateWnd applies it later.
  if (!HandleAllocated()) return;
  if (Value)
    InitializeFlatSB(Handle());
  else
    UninitializeFlatSB(Handle());
  UpdateScrollBars();
}

Boolean TDesignSurface::ExecuteAction(TBasicAction* Action) {
  // The hosted designer's answer is final: the surface's own handling is not tried when it returns
  // false.
  if (TqCustomFormDesigner* D = HostedDesigner()) return D->ExecuteAction(Action);
  return TCustomControl::ExecuteAction(Action);
}

Boolean TDesignSurface::UpdateAction(TBasicAction* Action) {
  if (TqCustomFormDesigner* D = HostedDesigner()) return D->UpdateAction(Action);
  return TCustomControl::UpdateAction(Action);
}

void TDesignSurface::SetFocus() {
  TCustomControl::SetFocus();
  // Focusing the surface also makes its designer the active one. Both the manager and the designer
  // may be absent.
  if (DesignerManager)
    if (TqCustomFormDesigner* D = HostedDesigner()) DesignerManager->SetActiveDesigner(D);
}

// ---------------------------------------------------------------------------
// Window

void TDesignSurface::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
  Params.Style |= WS_HSCROLL | WS_VSCROLL;
}

void TDesignSurface::CreateWnd() {
  TCustomControl::CreateWnd();
  // Before AttachForm, which already updates the bars through the flat functions.
  if (FFlatScrollBars) InitializeFlatSB(Handle());
  AttachForm();
  UpdateScrollBars();
}

void TDesignSurface::DestroyWnd() {
  // Before the inherited call, since Windows destroys child windows along with their parent.
  DetachForm();
  if (FFlatScrollBars && HandleAllocated()) UninitializeFlatSB(Handle());
  TCustomControl::DestroyWnd();
}

void TDesignSurface::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHostedForm) {
    FHostedForm = nullptr;
    FSavedStyle = 0;
    // If the form dies during a drag, a flag left set would make UpdateScrollBars return at once
    // and the bars would remain.
    FResizing = false;
    UpdateScrollBars();
    Invalidate();
  }
}

void TDesignSurface::WndProc(TMessage& Message) {
  if (FHostedForm && FHostedForm->HandleAllocated()) {
    switch (Message.Msg) {
      case WM_SETFOCUS:
      case CM_ENTER:
        // The surface passes focus on by activating the designer, and the message ends here even
        // if there is none.
        if (TqCustomFormDesigner* D = HostedDesigner()) D->Activate();
        return;
      case WM_KILLFOCUS: SendMessage(FHostedForm->Handle(), Message.Msg, Message.WParam, Message.LParam); return;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
        // Keys arrive at the surface because it holds the focus, but they are meant for the form.
        // The form's result is returned as the surface's own.
        Message.Result = SendMessage(FHostedForm->Handle(), Message.Msg, Message.WParam, Message.LParam);
        return;
      default: break;
    }
  }
  switch (Message.Msg) {
    // Reports the background as erased. Paint fills the whole client area except the form, so
    // erasing first would only flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS; return;
    case CM_FONTCHANGED:
      TCustomControl::WndProc(Message);
      Invalidate();
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollMessage(Message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(Message.WParam));
      Message.Result = 0;
      return;
    case WM_MOUSEWHEEL:
      if (FHostedForm) {
        // The high word is unsigned, so the cast restores the sign: 65416 becomes -120. A negative
        // delta increases the scroll position and shows what lies further down.
        const auto Delta = static_cast<SHORT>(HIWORD(Message.WParam));
        ScrollTo({FScrollPos.X, FScrollPos.Y - Delta / WheelDivisor});
      }
      break;
    case WM_SIZE:
      TCustomControl::WndProc(Message);
      // After the inherited handling, so that the new client size is used.
      UpdateScrollBars();
      return;
    default: break;
  }
  TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Frame drag

void TDesignSurface::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  FGrabKind = FrameHitTest(X, Y);
  if (FGrabKind == crDefault) return;
  const TPoint O = SurfaceOrigin();
  // Remembers how far past the edge the mouse was pressed, so the edge does not jump to the
  // pointer. With the edge at 408 and a press at X = 411, the offset is 3.
  FGrabOffset = {X + FScrollPos.X - FormWidth() - O.X, Y + FScrollPos.Y - FormHeight() - O.Y};
  FResizing = true;
  ::SetCapture(Handle());
  SetCursor(FGrabKind);
  // Paint leaves the frame out while FResizing is set, so this removes it for the drag.
  if (FShowFrame && FFrameActive) Invalidate();
}

void TDesignSurface::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FResizing) {
    SetCursor(FrameHitTest(X, Y));
    return;
  }
  if (!FHostedForm || !FHostedForm->HandleAllocated()) return;
  const TPoint O = SurfaceOrigin();
  Integer W = FormWidth(), H = FormHeight();
  // The area before resizing, in client coordinates. It must be taken before W and H change.
  const TRect Old = Bounds(O.X - FScrollPos.X, O.Y - FScrollPos.Y, W, H);
  // The reverse of the offset from MouseDown. With an offset of 3 and the origin at 8, moving to X
  // = 431 gives a width of 431 - 3 - 8 = 420.
  if (FGrabKind == crSizeNWSE || FGrabKind == crSizeWE) W = X + FScrollPos.X - FGrabOffset.X - O.X;
  if (FGrabKind == crSizeNWSE || FGrabKind == crSizeNS) H = Y + FScrollPos.Y - FGrabOffset.Y - O.Y;
  // Dragging past the left or top edge stops at size 0.
  SetWindowPos(FHostedForm->Handle(), nullptr, O.X - FScrollPos.X, O.Y - FScrollPos.Y, std::max(0, W),
               std::max(0, H), SWP_NOZORDER | SWP_NOACTIVATE);
  SetCursor(FGrabKind);
  // What the form no longer covers shows the surface again.
  InvalidateRect(Handle(), &Old, TRUE);
}

void TDesignSurface::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!FResizing) return;
  // Must be cleared before UpdateScrollBars, which does nothing while it is set.
  FResizing = false;
  // Releases the capture only if it is still ours; another window may have taken it meanwhile.
  if (GetCapture() == Handle()) ReleaseCapture();
  UpdateScrollBars();
  if (TqCustomFormDesigner* D = HostedDesigner()) D->Modified();
  if (FShowFrame && FFrameActive) Invalidate();
  SetCursor(FrameHitTest(X, Y));
}

// ---------------------------------------------------------------------------
// Painting

void TDesignSurface::Paint() {
  HDC DC = Canvas()->GetHandle();
  if (FHostedForm) {
    const TPoint O = SurfaceOrigin();
    // Keeps the drawing off the form. It has to precede the origin shift, because these are client
    // coordinates.
    ExcludeClipRect(DC, O.X - FScrollPos.X, O.Y - FScrollPos.Y, O.X - FScrollPos.X + FormWidth(),
                    O.Y - FScrollPos.Y + FormHeight());
  }
  TPoint OldOrg;
  // From here on surface coordinates are used, so the rulers and the frame need no scroll
  // arithmetic. The old origin is put back at the end.
  SetWindowOrgEx(DC, FScrollPos.X, FScrollPos.Y, &OldOrg);
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->Brush()->SetColor(GetColor());
  Canvas()->FillRect(Bounds(FScrollPos.X, FScrollPos.Y, ClientWidth(), ClientHeight()));
  Canvas()->SetFont(GetFont());
  if (FShowRuler) DrawRulers();
  if (FShowFrame && FHostedForm && !FResizing && FFrameActive) DrawFrame();
  SetWindowOrgEx(DC, OldOrg.X, OldOrg.Y, nullptr);
}

void TDesignSurface::DrawRulers() {
  TCanvas* C = Canvas();
  Integer CoverW = ClientWidth(), CoverH = ClientHeight();
  if (FHostedForm && FHostedForm->HandleAllocated()) {
    // The length the rulers may cover when they are limited to the form.
    CoverW = FHideFormBorders ? FHostedForm->ClientWidth() : FHostedForm->Width();
    CoverH = FHideFormBorders ? FHostedForm->ClientHeight() : FHostedForm->Height();
  }
  // Step is the distance between ticks in pixels, LabelEvery and MediumEvery count ticks, and
  // Increment is what each label adds.
  struct TUnit {
    Integer Step, LabelEvery, MediumEvery, Increment;
  };
  auto UnitFor = [&](Integer PixelsPerInch) -> TUnit {
    switch (FUseUnits) {
      // At 96 pixels per inch this gives a tick every 24 pixels, a quarter inch, with a number at
      // each fourth. The lower bound of 1 keeps the loops below moving forward.
      case ruInches: return {std::max(1, static_cast<Integer>(std::lround(PixelsPerInch / 4.0))), 4, 2, 1};
      // Half centimetres: 96 / 2.54 / 2 is about 18.9, rounded to 19 pixels. With a medium tick at
      // every step there are no short ones.
      case ruCantimeters: return {std::max(1, static_cast<Integer>(std::lround(PixelsPerInch / 2.54 / 2.0))), 2, 1, 1};
      default: return {5, 10, 5, 50};
    }
  };
  const HDC DC = C->GetHandle();
  // Measured separately, as a device may have different resolutions across and down.
  const TUnit UX = UnitFor(GetDeviceCaps(DC, LOGPIXELSX)), UY = UnitFor(GetDeviceCaps(DC, LOGPIXELSY));
  const TPoint RS = RulerSize();
  const Integer Lead = FShowFrame ? FFrameSize : 0;
  const Boolean Limit = FRulerClientArea && FHostedForm;
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(bsClear);

  // Tick 0 lines up with the form's left edge, which lies past the ruler and the frame.
  const Integer X0 = RS.X + Lead;
  for (Integer i = 0;; ++i) {
    const Integer X = X0 + i * UX.Step;
    // The right end of the visible part in surface coordinates, so a scrolled ruler is continued
    // far enough.
    if (X >= ClientWidth() + FScrollPos.X) break;
    if (Limit && i * UX.Step > CoverW) break;
    const Boolean Labelled = i % UX.LabelEvery == 0, Medium = i % UX.MediumEvery == 0;
    C->MoveTo(X, RS.Y - 2);
    C->LineTo(X, RS.Y - (Labelled ? 20 : Medium ? 10 : 5));
    // In pixel units tick 20 lies at 20 * 5 = 100 and is labelled 20 / 10 * 50 = 100.
    if (Labelled) C->TextOut(X + 4, 2, IntToStr(i / UX.LabelEvery * UX.Increment));
  }
  // The same scheme downwards, with the vertical resolution and the covered height.
  const Integer Y0 = RS.Y + Lead;
  for (Integer i = 0;; ++i) {
    const Integer Y = Y0 + i * UY.Step;
    if (Y >= ClientHeight() + FScrollPos.Y) break;
    if (Limit && i * UY.Step > CoverH) break;
    const Boolean Labelled = i % UY.LabelEvery == 0, Medium = i % UY.MediumEvery == 0;
    C->MoveTo(RS.X - 2, Y);
    C->LineTo(RS.X - (Labelled ? 20 : Medium ? 10 : 5), Y);
    if (Labelled) C->TextOut(2, Y + 2, IntToStr(i / UY.LabelEvery * UY.Increment));
  }
  // Undoes the clear style, which was set so that the labels are drawn without a background.
  C->Brush()->SetStyle(bsSolid);
}

void TDesignSurface::DrawFrame() {
  TCanvas* C = Canvas();
  const TPoint O = SurfaceOrigin();
  const Integer W = FormWidth(), H = FormHeight(), S = FFrameSize;
  const TRect R = Bounds(O.X, O.Y, W, H);
  // The hatching and the squares lie outside the form's rectangle, in the band that SurfaceOrigin
  // leaves free for them.
  DrawHatchFrame(C, R, S);
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(bsSolid);
  auto Square = [&](Integer X, Integer Y, TColor Fill) {
    C->Brush()->SetColor(Fill);
    C->Rectangle(X, Y, X + S, Y + S);
  };
  Square(R.Left - S, R.Top - S, clGray);
  // Centred on the side: with a height of 300 and squares of 8, it starts 146 pixels below the top
  // edge.
  Square(R.Left - S, R.Top + (H - S) / 2, clGray);
  Square(R.Left - S, R.Bottom, clGray);
  Square(R.Left + (W - S) / 2, R.Top - S, clGray);
  Square(R.Right, R.Top - S, clGray);
  Square(R.Right, R.Bottom, clWhite);
}

void vf_dsncont_Initialize() {
  // The enum is declared by name because the published property UseUnits has this type.
  DeclareEnumType<TRulerUnits>(u"TRulerUnits", {u"ruCantimeters", u"ruPixels", u"ruInches"}, u"vf_dsncont");
  RegisterClass(TDesignSurface::StaticClass());
}
