/*
 * Implements shapes, bevels, paint boxes, images, timers, panels, splitters, radio groups and
 * control bars. The visual controls follow one pattern: a setter stores a changed value and asks
 * for a repaint or a realign, and Paint draws from the stored fields. The splitter and the control
 * bar also keep drag state between MouseDown and MouseUp, and both drop it when the drag is
 * cancelled. Timers draw nothing and get their ticks through a shared window. ExtCtrls_Initialize
 * declares the enumerations and registers the concrete classes.
 */
#include "platform/gui/ExtCtrls.h"

#include <algorithm>
#include <map>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TShape, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TBevel, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TPaintBox, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TImage, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TTimer, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TCustomPanel, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TPanel, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TSplitter, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TCustomRadioGroup, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TRadioGroup, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TCustomControlBar, u"ExtCtrls")
ZEL_IMPLEMENT_CLASS(TControlBar, u"ExtCtrls")

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, Integer Width) {
  // The canvas pen is changed and not restored, so a caller that draws lines afterwards has to set
  // it again.
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  // Rect shrinks by one pixel on each side per turn and is handed back as the area inside the
  // frame: (0,0,10,10) with Width 2 comes back as (2,2,8,8). The loop stops early once nothing is
  // left, so a Width too large for the rectangle does no harm.
  for (Integer I = 0; I < Width && Rect.Right > Rect.Left && Rect.Bottom > Rect.Top; ++I) {
    const Integer L = Rect.Left, T = Rect.Top, R = Rect.Right - 1, B = Rect.Bottom - 1;
    Canvas->Pen()->SetColor(TopColor);
    // GDI leaves out the last point of a polyline, hence the end at R + 1 here and at L - 1 below.
    // The bottom colour is drawn second and so takes the top right and bottom left corners.
    Canvas->Polyline({Point(L, B), Point(L, T), Point(R + 1, T)});
    Canvas->Pen()->SetColor(BottomColor);
    Canvas->Polyline({Point(R, T), Point(R, B), Point(L - 1, B)});
    Rect = ::Rect(L + 1, T + 1, R, B);
  }
}

namespace {
Boolean Designing(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }

// The dashed outline that shows an otherwise invisible control on a design surface.
void DrawDesignFrame(TCanvas* Canvas, const TRect& R) {
  Canvas->Pen()->SetStyle(psDash);
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Pen()->SetWidth(1);
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Rectangle(R);
}
}  // namespace

// ---- TShape ---------------------------------------------------------------------
TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Include adds to the flags set by the base class, while the panel's constructor replaces the
  // whole set.
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 65);
  FPen = new TPen();
  // Pen and brush can be edited in place, without SetPen or SetBrush being called, so their
  // OnChange has to tell the shape.
  FPen->OnChange = Bind(this, &TShape::StyleChanged);
  FBrush = new TBrush();
  FBrush->OnChange = Bind(this, &TShape::StyleChanged);
}

TShape::~TShape() {
  delete FPen;
  delete FBrush;
}

void TShape::RegisterMembers() {
  Published<TShape>()
      .Property(u"Brush", &TShape::GetBrush, &TShape::SetBrush)
      .Property(u"Pen", &TShape::GetPen, &TShape::SetPen)
      .Property(u"Shape", &TShape::GetShape, &TShape::SetShape, Default(stRectangle));
}

void TShape::SetShape(TShapeType Value) {
  if (Value == FShape) return;
  FShape = Value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* C = FCanvas;
  C->SetPen(FPen);
  C->SetBrush(FBrush);
  const Integer PW = FPen->GetWidth();
  // A wide pen is centred on the outline, so the figure moves in by half the pen width to stay
  // inside the control. With a width of 65 and a pen of 3, X is 1 and W is 63, the outline runs
  // from 1 to 63 and the ink covers 0 to 64.
  Integer X = PW / 2, Y = X;
  Integer W = FWidth - PW + 1, H = FHeight - PW + 1;
  // With a pen width of 0 the formula above gives one pixel too many (66 for a width of 65), which
  // is taken off here.
  if (PW == 0) {
    --W;
    --H;
  }
  const Integer S = std::min(W, H);
  // The equal-sided shapes use the shorter side and are centred along the longer one. With W 65
  // and H 41, X moves by 12 and both sides become 41.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    X += (W - S) / 2;
    Y += (H - S) / 2;
    W = H = S;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare: C->Rectangle(X, Y, X + W, Y + H); break;
    case stRoundRect:
    case stRoundSquare: C->RoundRect(X, Y, X + W, Y + H, S / 4, S / 4); break;
    case stEllipse:
    case stCircle: C->Ellipse(X, Y, X + W, Y + H); break;
  }
}

// ---- TBevel ---------------------------------------------------------------------
TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 50, 50);
}

void TBevel::RegisterMembers() {
  Published<TBevel>()
      .Property(u"Shape", &TBevel::GetShape, &TBevel::SetShape, Default(bsBox))
      .Property(u"Style", &TBevel::GetStyle, &TBevel::SetStyle, Default(bsLowered));
}

void TBevel::SetShape(TBevelShape Value) {
  if (Value == FShape) return;
  FShape = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* C = FCanvas;
  // C1 is the upper or left colour and C2 the lower or right one. Swapping the two is all that
  // tells lowered from raised.
  const TColor C1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor C2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  TRect R = ClientRect();
  auto Line = [&](TColor Color, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    C->Pen()->SetColor(Color);
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
  };
  C->Pen()->SetWidth(1);
  C->Pen()->SetStyle(psSolid);
  switch (FShape) {
    case bsBox: Frame3D(C, R, C1, C2, 1); break;
    case bsFrame: {
      // Two one-pixel frames, the second shifted by one pixel right and down, make the etched
      // groove. In a 50 by 50 bevel they are (0,0,49,49) and (1,1,50,50). The second is drawn over
      // the first where they cross, so the order matters.
      TRect A = Rect(R.Left, R.Top, R.Right - 1, R.Bottom - 1);
      Frame3D(C, A, C1, C1, 1);
      TRect B = Rect(R.Left + 1, R.Top + 1, R.Right, R.Bottom);
      Frame3D(C, B, C2, C2, 1);
      break;
    }
    case bsTopLine:
      Line(C1, 0, 0, FWidth, 0);
      Line(C2, 0, 1, FWidth, 1);
      break;
    case bsBottomLine:
      // The pair takes the last two pixel rows: at a height of 50 these are 48 and 49.
      Line(C1, 0, FHeight - 2, FWidth, FHeight - 2);
      Line(C2, 0, FHeight - 1, FWidth, FHeight - 1);
      break;
    case bsLeftLine:
      Line(C1, 0, 0, 0, FHeight);
      Line(C2, 1, 0, 1, FHeight);
      break;
    case bsRightLine:
      Line(C1, FWidth - 2, 0, FWidth - 2, FHeight);
      Line(C2, FWidth - 1, 0, FWidth - 1, FHeight);
      break;
    case bsSpacer:
      // A spacer draws nothing at run time, and the frame only makes it visible while designing.
      if (Designing(this)) DrawDesignFrame(C, R);
      break;
  }
}

// ---- TPaintBox ------------------------------------------------------------------
TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 105, 105);
}

void TPaintBox::RegisterMembers() { Published<TPaintBox>().Event(u"OnPaint", &TPaintBox::OnPaint); }

void TPaintBox::Paint() {
  // Font and brush colour are set before the event, so a handler that just draws starts with the
  // control's own look.
  FCanvas->SetFont(Font());
  FCanvas->Brush()->SetColor(Color());
  if (Designing(this)) DrawDesignFrame(FCanvas, ClientRect());
  if (OnPaint) OnPaint(this);
}

// ---- TImage ---------------------------------------------------------------------
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  FPicture = new TPicture();
  FPicture->OnChange = Bind(this, &TImage::PictureChanged);
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() { delete FPicture; }

void TImage::RegisterMembers() {
  Published<TImage>()
      .Property(u"Center", &TImage::GetCenter, &TImage::SetCenter, Default(false))
      .Property(u"Picture", &TImage::GetPicture, &TImage::SetPicture)
      .Property(u"Proportional", &TImage::GetProportional, &TImage::SetProportional, Default(false))
      .Property(u"Stretch", &TImage::GetStretch, &TImage::SetStretch, Default(false))
      .Property(u"Transparent", &TImage::GetTransparent, &TImage::SetTransparent, Default(false))
      .Event(u"OnProgress", &TImage::OnProgress);
}

TCanvas* TImage::Canvas() {
  // Asking for the canvas of an empty image creates a bitmap of the control's size, at least 1 by
  // 1. The bitmap is then fetched from the picture again, since B ends with this block.
  if (!FPicture->GetGraphic()) {
    TBitmap B;
    B.SetSize(std::max(FWidth, 1), std::max(FHeight, 1));
    FPicture->SetGraphic(&B);
  }
  auto* Bmp = dynamic_cast<TBitmap*>(FPicture->GetGraphic());
  // Other graphic kinds have no canvas to offer here, so a picture holding one of them raises an
  // exception and stays as it is.
  if (!Bmp) throw EInvalidOperation(u"Can only modify an image if it contains a bitmap");
  return Bmp->Canvas();
}

void TImage::SetStretch(Boolean Value) {
  if (Value == FStretch) return;
  FStretch = Value;
  PictureChanged(this);
}

void TImage::SetCenter(Boolean Value) {
  if (Value == FCenter) return;
  FCenter = Value;
  PictureChanged(this);
}

void TImage::SetProportional(Boolean Value) {
  if (Value == FProportional) return;
  FProportional = Value;
  PictureChanged(this);
}

void TImage::SetTransparent(Boolean Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  PictureChanged(this);
}

void TImage::SetAutoSize(Boolean Value) {
  TGraphicControl::SetAutoSize(Value);
  if (Value) PictureChanged(this);
}

// Works out where the picture goes in client coordinates. Without Stretch or Proportional it keeps
// its own size at the top left, and may reach past the client area.
TRect TImage::DestRect() {
  Integer W = FPicture->Width(), H = FPicture->Height();
  const Integer CW = ClientWidth(), CH = ClientHeight();
  // Proportional alone only shrinks: a picture that fits keeps its size. Together with Stretch it
  // also enlarges.
  if (FStretch || (FProportional && (W > CW || H > CH))) {
    if (FProportional && W > 0 && H > 0) {
      const double Aspect = double(W) / double(H);
      // The longer side is fitted first, and if the other side then overflows, that one is fitted
      // instead. A 200 by 100 picture in a 100 by 100 client becomes 100 by 50. A 100 by 200
      // picture in a 40 by 100 client first gives 50 by 100, which is too wide, and ends as 40 by
      // 80.
      if (W > H) {
        W = CW;
        H = Integer(CW / Aspect);
        if (H > CH) {
          H = CH;
          W = Integer(CH * Aspect);
        }
      } else {
        H = CH;
        W = Integer(CH * Aspect);
        if (W > CW) {
          W = CW;
          H = Integer(CW / Aspect);
        }
      }
    } else {
      // Plain stretching fills the client area and ignores the aspect. A picture with a zero side
      // also lands here, which keeps the division above from seeing a zero height.
      W = CW;
      H = CH;
    }
  }
  TRect R = Rect(0, 0, W, H);
  // The offset turns negative when the picture is larger than the client, so its middle part is
  // what shows. A height of 50 in a client of 100 gives top 25 and bottom 75.
  if (FCenter) R = Rect((CW - W) / 2, (CH - H) / 2, (CW - W) / 2 + W, (CH - H) / 2 + H);
  return R;
}

void TImage::Paint() {
  if (Designing(this)) DrawDesignFrame(FCanvas, ClientRect());
  TGraphic* G = FPicture->GetGraphic();
  if (!G || G->Empty()) return;
  // The earlier value is saved and put back, also when drawing throws. Left at true, the flag
  // would make PictureChanged ignore later changes.
  const Boolean Save = FDrawing;
  FDrawing = true;
  try {
    FCanvas->StretchDraw(DestRect(), G);
  } catch (...) {
    FDrawing = Save;
    throw;
  }
  FDrawing = Save;
}

// An empty picture leaves the proposed size as it came in, so the control does not collapse to
// nothing.
Boolean TImage::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (FPicture->Width() > 0 && FPicture->Height() > 0) {
    NewWidth = FPicture->Width();
    NewHeight = FPicture->Height();
  }
  return true;
}

// Drawing the picture may make the graphic report a change (a bitmap creating its
// handle); FDrawing keeps that from invalidating in a loop.
void TImage::PictureChanged(TObject*) {
  if (FDrawing) return;
  TGraphic* G = FPicture->GetGraphic();
  // The image's Transparent setting is pushed onto whatever graphic is loaded. Setting it may
  // raise OnChange again, so FDrawing is held for the call. The size and repaint steps below still
  // run once for the change.
  if (G && G->Transparent() != FTransparent) {
    FDrawing = true;
    G->SetTransparent(FTransparent);
    FDrawing = false;
  }
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
  Invalidate();
}

// ---- TTimer ---------------------------------------------------------------------
// All timers share one hidden window; a timer's id maps back to it, so a freed
// timer's late WM_TIMER finds nothing and is dropped.
struct TTimerWindow {
  static std::map<UINT_PTR, TTimer*>& Timers() {
    static std::map<UINT_PTR, TTimer*> M;
    return M;
  }
  static HWND Window() {
    static HWND Wnd = nullptr;
    // The window is created at first use, and again if the kept handle no longer names a window.
    // The class is registered once, and a failed registration is remembered, so later calls throw
    // as well.
    if (!Wnd || !IsWindow(Wnd)) {
      static const bool Registered = [] {
        WNDCLASSW WC{};
        WC.lpfnWndProc = &TTimerWindow::WndProc;
        WC.lpszClassName = u"TTimerWindow";
        return RegisterClassW(&WC) != 0;
      }();
      if (!Registered) throw EOSError(u"Not enough timers available");
      Wnd = CreateWindowExW(0, u"TTimerWindow", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
      if (!Wnd) throw EOSError(u"Not enough timers available");
    }
    return Wnd;
  }
  static LRESULT WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_TIMER) {
      auto It = Timers().find(static_cast<UINT_PTR>(WParam));
      if (It != Timers().end()) {
        try {
          It->second->Timer();
        } catch (Exception&) {
          if (!Application) throw;
          // An exception from a handler goes to the application's handler, so that it does not
          // unwind through the window procedure.
          Application->HandleException(It->second);
        }
      }
      return 0;
    }
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
  }
  // Ids count up from 1 and are not taken from timers that have stopped, so a message still queued
  // for an old id does not reach a newer timer. 0 is left to mean "not running" in FTimerId.
  static UINT_PTR NextId() {
    static UINT_PTR Id = 0;
    return ++Id;
  }
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  // With FEnabled off, UpdateTimer only stops the timer and takes its entry out of the map, which
  // would otherwise point at a destroyed object.
  FEnabled = false;
  UpdateTimer();
}

void TTimer::RegisterMembers() {
  Published<TTimer>()
      .Property(u"Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled, Default(true))
      .Property(u"Interval", &TTimer::GetInterval, &TTimer::SetInterval, Default(Cardinal(1000)))
      .Event(u"OnTimer", &TTimer::GetOnTimer, &TTimer::SetOnTimer);
}

// The win-layer timer runs only when it would do something: enabled, a non-zero
// interval, a handler, and neither loading nor designing.
void TTimer::UpdateTimer() {
  // The running timer is stopped first in every case, so each call that gets to the end starts a
  // full new interval under a new id. A change of Interval or OnTimer while running therefore
  // restarts the wait.
  if (FTimerId) {
    if (HWND W = TTimerWindow::Window()) KillTimer(W, FTimerId);
    TTimerWindow::Timers().erase(FTimerId);
    FTimerId = 0;
  }
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  if (ComponentState().Contains(csLoading) || Designing(this)) return;
  const UINT_PTR Id = TTimerWindow::NextId();
  // FTimerId and the map are filled only after SetTimer succeeds, so a failure leaves the timer
  // recorded as stopped.
  if (!SetTimer(TTimerWindow::Window(), Id, FInterval, nullptr))
    throw EOSError(u"Not enough timers available");
  FTimerId = Id;
  TTimerWindow::Timers()[Id] = this;
}

void TTimer::SetEnabled(Boolean Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = Value;
  UpdateTimer();
}

void TTimer::Timer() {
  // Checked again at the tick itself, because FOnTimer may be empty and must not be called then.
  if (FEnabled && FInterval > 0 && FOnTimer) FOnTimer(this);
}

void TTimer::Loaded() {
  TComponent::Loaded();
  // Setters that ran while csLoading was set did not start anything, so the timer is started here
  // with all its streamed values in place.
  UpdateTimer();
}

// ---- TCustomPanel ---------------------------------------------------------------
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // The whole set is assigned, so flags from the base constructor that are not named here are
  // dropped.
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                   csReplicatable};
  SetBounds(0, 0, 185, 41);
  FColor = clBtnFace;
  FParentColor = false;
}

void TCustomPanel::RegisterMembers() {
  Published<TCustomPanel>()
      .Property(u"Alignment", &TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment, Default(taCenter))
      .Property(u"BevelInner", &TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner, Default(bvNone))
      .Property(u"BevelOuter", &TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter, Default(bvRaised))
      .Property(u"BevelWidth", &TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth,
                TypeInfoOf(u"TBevelWidth"), Default(1))
      .Property(u"BorderWidth", &TCustomPanel::GetBorderWidth, &TCustomPanel::SetBorderWidth,
                TypeInfoOf(u"TBorderWidth"), Default(0))
      .Property(u"BorderStyle", &TCustomPanel::GetBorderStyle, &TCustomPanel::SetBorderStyle, Default(bsNone))
      .Property(u"FullRepaint", &TCustomPanel::GetFullRepaint, &TCustomPanel::SetFullRepaint, Default(true))
      .Property(u"ParentBackground", &TCustomPanel::GetParentBackground, &TCustomPanel::SetParentBackground,
                Default(true))
      .Order({u"Align", u"Alignment", u"Anchors", u"AutoSize", u"BevelInner", u"BevelOuter", u"BevelWidth",
              u"BiDiMode", u"BorderWidth", u"BorderStyle", u"Caption", u"Color", u"Constraints", u"Ctl3D",
              u"UseDockManager", u"DockSite", u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"FullRepaint",
              u"Font", u"Locked", u"ParentBackground", u"ParentBiDiMode", u"ParentColor", u"ParentCtl3D",
              u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder", u"TabStop", u"Visible",
              u"OnClick", u"OnContextPopup", u"OnDblClick", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseMove", u"OnMouseUp", u"OnStartDock", u"OnStartDrag"});
}

// The thickness of everything Paint draws around the face, on one side. BorderWidth 2, a single
// border, and both bevels at BevelWidth 3 make 2 + 1 + 3 + 3 = 9. A bvSpace bevel counts too. This
// has to match the frames in Paint, or aligned children would cover the frame or leave a gap.
Integer TCustomPanel::FrameWidth() const {
  Integer W = FBorderWidth + (FBorderStyle == bsSingle ? 1 : 0);
  if (FBevelOuter != bvNone) W += FBevelWidth;
  if (FBevelInner != bvNone) W += FBevelWidth;
  return W;
}

void TCustomPanel::FrameChanged() {
  // The frame takes room from the client area, so aligned children must be placed again, not only
  // the panel repainted.
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  FrameChanged();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  FrameChanged();
}

void TCustomPanel::SetBevelWidth(Integer Value) {
  // Too small a value is raised to the minimum and not refused. The minimum is 1 here and 0 for
  // the border width.
  Value = std::max(Value, 1);
  if (Value == FBevelWidth) return;
  FBevelWidth = Value;
  FrameChanged();
}

void TCustomPanel::SetBorderWidth(Integer Value) {
  Value = std::max(Value, 0);
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  FrameChanged();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  // The enumeration has further values that a panel cannot show. They are refused before the field
  // is touched.
  if (Value != bsNone && Value != bsSingle) throw EInvalidOperation(u"Invalid property value");
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  FrameChanged();
}

void TCustomPanel::SetParentBackground(Boolean Value) {
  if (Value == FParentBackground) return;
  FParentBackground = Value;
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
  const Integer W = FrameWidth();
  // Right and bottom are held at or beyond left and top, so a panel smaller than its own frame
  // yields an empty rectangle and not an inverted one.
  Rect = ::Rect(Rect.Left + W, Rect.Top + W, std::max(Rect.Left + W, Rect.Right - W),
                std::max(Rect.Top + W, Rect.Bottom - W));
}

void TCustomPanel::Paint() {
  TCanvas* C = FCanvas;
  TRect R = ClientRect();
  // Each frame shrinks R, so the calls below run from the outside in: border, outer bevel, the
  // BorderWidth gap, inner bevel. What is left of R is the face, and the caption is placed within
  // it.
  auto Bevel = [&](TPanelBevel B) {
    if (B == bvNone) return;
    if (B == bvSpace) {
      // Painted in the panel's own colour: nothing is seen, but the width is still used up.
      Frame3D(C, R, Color(), Color(), FBevelWidth);
      return;
    }
    const TColor Top = B == bvLowered ? clBtnShadow : clBtnHighlight;
    const TColor Bottom = B == bvLowered ? clBtnHighlight : clBtnShadow;
    Frame3D(C, R, Top, Bottom, FBevelWidth);
  };
  if (FBorderStyle == bsSingle) Frame3D(C, R, clWindowFrame, clWindowFrame, 1);
  Bevel(FBevelOuter);
  Frame3D(C, R, Color(), Color(), FBorderWidth);
  Bevel(FBevelInner);
  C->Brush()->SetColor(Color());
  // An earlier paint leaves the brush at bsClear once there was a caption, so the solid style is
  // set again before the fill.
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(R);
  const String Text = Caption();
  if (Text.empty()) return;
  C->SetFont(Font());
  C->Brush()->SetStyle(bsClear);
  UINT Flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
  Flags |= FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  if (!Enabled()) {
    // A disabled caption is drawn twice, a highlight copy one pixel right and down and then the
    // shadow copy over it, which gives the engraved look.
    TRect Shifted = Rect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1);
    SetTextColor(C->GetHandle(), ColorToRGB(clBtnHighlight));
    DrawText(C->GetHandle(), Text, &Shifted, Flags);
    SetTextColor(C->GetHandle(), ColorToRGB(clBtnShadow));
  } else {
    SetTextColor(C->GetHandle(), ColorToRGB(Font()->GetColor()));
  }
  SetBkMode(C->GetHandle(), TRANSPARENT);
  DrawText(C->GetHandle(), Text, &R, Flags);
}

void TCustomPanel::Dispatch(TMessage& Message) {
  // The inherited handling comes first, so the repaint asked for below happens with the new text,
  // font or colour in place. On WM_SIZE the whole panel is redrawn only with FullRepaint, since
  // bevel and caption depend on the size.
  TCustomControl::Dispatch(Message);
  if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_ENABLEDCHANGED || Message.Msg == CM_FONTCHANGED ||
      Message.Msg == CM_COLORCHANGED)
    Invalidate();
  else if (Message.Msg == WM_SIZE && FFullRepaint)
    Invalidate();
}

// ---- TSplitter ------------------------------------------------------------------
TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
  SetColor(clBtnFace);
  // Written last, so it ends up true whatever SetColor does to it.
  FParentColor = true;
}

void TSplitter::RegisterMembers() {
  Published<TSplitter>()
      .Property(u"AutoSnap", &TSplitter::GetAutoSnap, &TSplitter::SetAutoSnap, Default(true))
      .Property(u"Beveled", &TSplitter::GetBeveled, &TSplitter::SetBeveled, Default(false))
      .Property(u"MinSize", &TSplitter::GetMinSize, &TSplitter::SetMinSize, Default(30))
      .Property(u"ResizeStyle", &TSplitter::GetResizeStyle, &TSplitter::SetResizeStyle, Default(rsPattern))
      .Event(u"OnCanResize", &TSplitter::OnCanResize)
      .Event(u"OnMoved", &TSplitter::OnMoved);
}

// A minimum of at least 1. A drag already under way keeps the FMaxSize computed from the old value
// at its MouseDown.
void TSplitter::SetMinSize(Integer Value) { FMinSize = std::max(Value, 1); }

void TSplitter::SetBeveled(Boolean Value) {
  if (Value == FBeveled) return;
  FBeveled = Value;
  Invalidate();
}

// Finds the control that a drag resizes: a visible sibling with the splitter's own Align whose
// edge meets the splitter exactly. For alLeft, a panel at 0 with width 120 is found by a splitter
// at 120, but not by one at 121. Null means there is nothing to drag.
TControl* TSplitter::FindNeighbour() {
  if (!FParent || FAlign == alNone || FAlign == alClient || FAlign == alCustom) return nullptr;
  for (Integer I = 0; I < FParent->ControlCount(); ++I) {
    TControl* C = FParent->Controls(I);
    if (C == this || !C->Visible() || C->Align() != FAlign) continue;
    Boolean Touches = false;
    switch (FAlign) {
      case alLeft: Touches = C->Left() + C->Width() == FLeft; break;
      case alRight: Touches = C->Left() == FLeft + FWidth; break;
      case alTop: Touches = C->Top() + C->Height() == FTop; break;
      case alBottom: Touches = C->Top() == FTop + FHeight; break;
      default: break;
    }
    if (Touches) return C;
  }
  return nullptr;
}

void TSplitter::Paint() {
  TCanvas* C = FCanvas;
  TRect R = ClientRect();
  C->Brush()->SetColor(Color());
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(R);
  if (FBeveled) {
    if (Horizontal())
      R = Rect(R.Left, R.Top + 1, R.Right, R.Bottom - 1);
    else
      R = Rect(R.Left + 1, R.Top, R.Right - 1, R.Bottom);
    Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
  }
}

void TSplitter::Dispatch(TMessage& Message) {
  // FControl is set only during a drag, so a cancel message at other times changes nothing. The
  // cancelled drag gives up its new size.
  if (Message.Msg == CM_CANCELMODE && FControl) StopSizing(false);
  TGraphicControl::Dispatch(Message);
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FControl = FindNeighbour();
  if (!FControl) return;
  // Kept in the parent's coordinates: with rsUpdate the splitter moves under the mouse.
  FDownPos = Point(X + FLeft, Y + FTop);
  // The neighbour may grow until what is left for the client area reaches MinSize.
  const Integer Avail = Horizontal() ? FParent->ClientHeight() : FParent->ClientWidth();
  // Adds up the room used by the splitter and by the other visible siblings aligned along the same
  // direction. With 400 available, a splitter of 3, another panel of 100 and MinSize 30, the
  // neighbour may grow to 400 - 103 - 30 = 267.
  Integer Taken = Horizontal() ? FHeight : FWidth;
  for (Integer I = 0; I < FParent->ControlCount(); ++I) {
    TControl* C = FParent->Controls(I);
    if (C == this || C == FControl || !C->Visible()) continue;
    if (Horizontal() && (C->Align() == alTop || C->Align() == alBottom)) Taken += C->Height();
    if (!Horizontal() && (C->Align() == alLeft || C->Align() == alRight)) Taken += C->Width();
  }
  FMaxSize = std::max(Avail - Taken - FMinSize, 0);
  // Sizes during the drag are worked out from this starting size and FDownPos, not from the
  // previous step, so rounding and clamping do not add up.
  FOldSize = Horizontal() ? FControl->Height() : FControl->Width();
  FNewSize = FOldSize;
  FSplit = 0;
  if (FResizeStyle == rsLine || FResizeStyle == rsPattern) DrawLine();
}

void TSplitter::CalcSplitSize(Integer X, Integer Y, Integer& NewSize, Integer& Split) {
  // X and Y are in the parent's coordinates, like FDownPos. A neighbour on the left or top grows
  // with the movement, one on the right or bottom shrinks with it.
  const Integer Delta = Horizontal() ? Y - FDownPos.Y : X - FDownPos.X;
  NewSize = (FAlign == alLeft || FAlign == alTop) ? FOldSize + Delta : FOldSize - Delta;
  // Below half of MinSize the neighbour snaps shut if AutoSnap is on, otherwise it stops at
  // MinSize. With MinSize 30, a wanted 10 becomes 0 and a wanted 20 becomes 30.
  if (NewSize < FMinSize) NewSize = (FAutoSnap && NewSize < FMinSize / 2) ? 0 : FMinSize;
  // When room is so short that FMaxSize lies below MinSize, the neighbour is not forced under
  // MinSize, or under its old size if that was smaller. With FMaxSize 10, MinSize 30 and an old
  // size of 100 the result is 30.
  if (NewSize > FMaxSize) NewSize = std::max(FMaxSize, std::min(FOldSize, FMinSize));
  Split = NewSize - FOldSize;
}

Boolean TSplitter::DoCanResize(Integer& NewSize) {
  Boolean Accept = true;
  // The handler gets the size by reference and may change it as well as refuse it. Its value is
  // not clamped again afterwards.
  if (OnCanResize) OnCanResize(this, NewSize, Accept);
  return Accept;
}

void TSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FControl) {
    const TCursor Want = Horizontal() ? crVSplit : crHSplit;
    // Follows a changed Align, but only while the cursor is one of the two split cursors, so
    // another cursor set by the program is kept.
    if ((FCursor == crHSplit || FCursor == crVSplit) && FCursor != Want) SetCursor(Want);
    return;
  }
  Integer NewSize, Split;
  CalcSplitSize(X + FLeft, Y + FTop, NewSize, Split);
  if (!DoCanResize(NewSize) || NewSize == FNewSize) return;
  // The old line has to be removed before FNewSize changes, because DrawLine computes its place
  // from FNewSize and would otherwise invert a different strip and leave the old one standing.
  if (FLineVisible) DrawLine();
  FNewSize = NewSize;
  FSplit = Split;
  if (FResizeStyle == rsUpdate)
    UpdateControlSize();
  else if (FResizeStyle == rsLine || FResizeStyle == rsPattern)
    DrawLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && FControl) StopSizing(true);
}

// The line is drawn inverted straight on the parent's window (not through WM_PAINT),
// so drawing it a second time at the same place removes it.
void TSplitter::DrawLine() {
  if (!FParent || !FControl) return;
  FLineVisible = !FLineVisible;
  switch (FAlign) {
    // The line shows where the splitter would land. For alRight it is measured back from the
    // neighbour's fixed right edge: a neighbour at 300, 100 wide, with new size 150 and a splitter
    // of 3 gives 400 - 150 - 3 = 247.
    case alLeft: FLinePos = FControl->Left() + FNewSize; break;
    case alRight: FLinePos = FControl->Left() + FControl->Width() - FNewSize - FWidth; break;
    case alTop: FLinePos = FControl->Top() + FNewSize; break;
    default: FLinePos = FControl->Top() + FControl->Height() - FNewSize - FHeight; break;
  }
  HDC DC = GetDCEx(FParent->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
  if (!DC) return;
  HBRUSH Pattern = nullptr;
  HGDIOBJ Old = nullptr;
  if (FResizeStyle == rsPattern) {
    static const WORD Bits[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP Bmp = CreateBitmap(8, 8, 1, 1, Bits);
    Pattern = CreatePatternBrush(Bmp);
    // The pattern brush keeps its own copy of the bits, so the bitmap can go at once.
    DeleteObject(Bmp);
    Old = SelectObject(DC, Pattern);
  }
  const DWORD Rop = Pattern ? PATINVERT : DSTINVERT;
  if (Horizontal())
    PatBlt(DC, FLeft, FLinePos, FWidth, FHeight, Rop);
  else
    PatBlt(DC, FLinePos, FTop, FWidth, FHeight, Rop);
  if (Pattern) {
    // The brush must be out of the device context before it is deleted.
    SelectObject(DC, Old);
    DeleteObject(Pattern);
  }
  ReleaseDC(FParent->Handle(), DC);
}

void TSplitter::UpdateControlSize() {
  if (!FControl || FNewSize == (Horizontal() ? FControl->Height() : FControl->Width())) return;
  // The neighbour's outer edge stays where it is. On the left and top changing the size is enough,
  // while on the right and bottom the position moves too: 300 with width 100 resized to 150 goes
  // to 250.
  switch (FAlign) {
    case alLeft: FControl->SetWidth(FNewSize); break;
    case alRight:
      FControl->SetBounds(FControl->Left() + FControl->Width() - FNewSize, FControl->Top(), FNewSize,
                          FControl->Height());
      break;
    case alTop: FControl->SetHeight(FNewSize); break;
    default:
      FControl->SetBounds(FControl->Left(), FControl->Top() + FControl->Height() - FNewSize, FControl->Width(),
                          FNewSize);
      break;
  }
  // Realign moves the splitter next to the neighbour's new edge, and Update paints at once, so
  // that a live drag does not lag behind the mouse.
  FParent->Realign();
  FParent->Update();
}

void TSplitter::StopSizing(Boolean Apply) {
  // Needs FControl still set, since DrawLine does nothing without it, and must come before
  // FNewSize is put back below.
  if (FLineVisible) DrawLine();
  const Boolean Changed = Apply && FNewSize != FOldSize;
  if (Apply) UpdateControlSize();
  else if (FResizeStyle == rsUpdate && FControl) {
    // With rsUpdate the neighbour has already been resized during the drag, so cancelling has to
    // give it the old size back. The other styles have changed nothing yet.
    FNewSize = FOldSize;
    UpdateControlSize();
  }
  // Cleared before OnMoved, so the handler finds the drag finished. OnMoved is not raised after a
  // cancel or when the size ended where it began.
  FControl = nullptr;
  if (Changed && OnMoved) OnMoved(this);
}

// ---- TCustomRadioGroup ---------------------------------------------------------
TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner) {
  FControlStyle = {csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 185, 105);
  FItems = new TStringList();
  FItems->SetOnChange(Bind(this, &TCustomRadioGroup::ItemsChanged));
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // Unhooked first, so that a change reported by the list cannot rebuild buttons during
  // destruction. The buttons are created without an owner, so the group itself has to delete them.
  FItems->SetOnChange(nullptr);
  for (TRadioButton* B : FButtons) delete B;
  FButtons.clear();
  delete FItems;
}

void TCustomRadioGroup::RegisterMembers() {
  Published<TCustomRadioGroup>()
      .Property(u"Columns", &TCustomRadioGroup::GetColumns, &TCustomRadioGroup::SetColumns, Default(1))
      .Property(u"ItemIndex", &TCustomRadioGroup::GetItemIndex, &TCustomRadioGroup::SetItemIndex, Default(-1))
      .Property(u"Items", &TCustomRadioGroup::GetItems, &TCustomRadioGroup::SetItems);
}

TRadioButton* TCustomRadioGroup::Buttons(Integer Index) const {
  if (Index < 0 || Index >= ButtonCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FButtons[static_cast<std::size_t>(Index)];
}

void TCustomRadioGroup::SetColumns(Integer Value) {
  // At least 1, because ArrangeButtons divides by it.
  Value = std::clamp(Value, 1, 16);
  if (Value == FColumns) return;
  FColumns = Value;
  ArrangeButtons();
  Invalidate();
}

void TCustomRadioGroup::SetItemIndex(Integer Value) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
    FItemIndex = Value;  // the items may come later in the stream; Loaded checks it
    return;
  }
  // -1 means no choice, and anything too large selects the last item: 7 with three items becomes
  // 2. With no items the only possible result is -1.
  Value = std::clamp(Value, -1, ButtonCount() - 1);
  if (Value == FItemIndex) return;
  // Checking a button can raise its OnClick. FUpdating makes ButtonClick ignore that, so setting
  // the index from code does not look like a click by the user.
  FUpdating = true;
  if (FItemIndex >= 0 && FItemIndex < ButtonCount()) FButtons[static_cast<std::size_t>(FItemIndex)]->SetChecked(false);
  FItemIndex = Value;
  if (FItemIndex >= 0) FButtons[static_cast<std::size_t>(FItemIndex)]->SetChecked(true);
  FUpdating = false;
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) return;
  // The index keeps its position and not its text. If it was 4 and three items are left it becomes
  // 2, and an emptied list gives -1.
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
}

void TCustomRadioGroup::UpdateButtons() {
  // Existing buttons are kept and only the difference in number is deleted or created. The
  // captions are then written again to all of them, so it does not matter where in the list the
  // change was.
  while (ButtonCount() > FItems->Count()) {
    delete FButtons.back();
    FButtons.pop_back();
  }
  while (ButtonCount() < FItems->Count()) {
    auto* B = new TRadioButton(nullptr);
    B->OnClick = Bind(this, &TCustomRadioGroup::ButtonClick);
    // The group's buttons are part of it: they show its colour, whatever it is.
    B->SetParentColor(true);
    B->SetParent(this);
    FButtons.push_back(B);
  }
  FUpdating = true;
  for (Integer I = 0; I < ButtonCount(); ++I) {
    TRadioButton* B = FButtons[static_cast<std::size_t>(I)];
    B->SetCaption(FItems->Strings(I));
    B->SetEnabled(Enabled());
    B->SetChecked(I == FItemIndex);
  }
  FUpdating = false;
  ArrangeButtons();
  Invalidate();
}

// Columns side by side, filled top to bottom; each button gets an equal share.
void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  TRect R = ClientRect();
  AdjustClientRect(R);
  const Integer N = ButtonCount();
  // Rounded up: 5 buttons in 2 columns give 3 rows, with items 0 to 2 in the first column and 3
  // and 4 in the second. Because columns fill downwards, 4 buttons in 3 columns give 2 rows and
  // leave the third column empty.
  const Integer Rows = (N + FColumns - 1) / FColumns;
  const Integer ColWidth = std::max((R.Width() - 10) / FColumns, 1);
  const Integer RowHeight = std::max(R.Height() / std::max(Rows, 1), 1);
  // The height follows the font size, at least 17 and at most the row. A size of 8 gives 20. The
  // button is then centred in its row.
  const Integer ButtonHeight = std::min(RowHeight, std::max(Font()->GetSize() * 2 + 4, 17));
  for (Integer I = 0; I < N; ++I) {
    const Integer Col = I / Rows, Row = I % Rows;
    FButtons[static_cast<std::size_t>(I)]->SetBounds(R.Left + 8 + Col * ColWidth,
                                                     R.Top + Row * RowHeight + (RowHeight - ButtonHeight) / 2,
                                                     ColWidth, ButtonHeight);
  }
}

void TCustomRadioGroup::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  auto It = std::find(FButtons.begin(), FButtons.end(), static_cast<TRadioButton*>(Sender));
  // Only the button that became checked counts, so a notification from one that lost its check is
  // dropped.
  if (It == FButtons.end() || !(*It)->GetChecked()) return;
  // Stored before Click, so an OnClick handler already reads the new choice.
  FItemIndex = static_cast<Integer>(It - FButtons.begin());
  Click();
}

void TCustomRadioGroup::Loaded() {
  TCustomGroupBox::Loaded();
  // The streamed index was stored unchecked. It is set aside and replaced by -1, so the buttons
  // are first built with none checked, and SetItemIndex then sees a real change, clamps it to the
  // items that arrived and checks the button.
  const Integer Wanted = FItemIndex;
  FItemIndex = -1;
  UpdateButtons();
  SetItemIndex(Wanted);
}

void TCustomRadioGroup::Resize() {
  TCustomGroupBox::Resize();
  ArrangeButtons();
}

void TCustomRadioGroup::Dispatch(TMessage& Message) {
  TCustomGroupBox::Dispatch(Message);
  if (Message.Msg == CM_ENABLEDCHANGED)
    for (TRadioButton* B : FButtons) B->SetEnabled(Enabled());
  else if (Message.Msg == CM_FONTCHANGED)
    ArrangeButtons();
}

// ---- TCustomControlBar ----------------------------------------------------------
TCustomControlBar::TCustomControlBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
  SetBounds(0, 0, 100, 50);
  FColor = clBtnFace;
  FParentColor = false;
  FPicture = new TPicture();
  FPicture->OnChange = Bind(this, &TCustomControlBar::PictureChanged);
}

TCustomControlBar::~TCustomControlBar() { delete FPicture; }

void TCustomControlBar::RegisterMembers() {
  Published<TCustomControlBar>()
      .Property(u"AutoDrag", &TCustomControlBar::GetAutoDrag, &TCustomControlBar::SetAutoDrag, Default(true))
      .Property(u"Picture", &TCustomControlBar::GetPicture, &TCustomControlBar::SetPicture)
      .Property(u"RowSize", &TCustomControlBar::GetRowSize, &TCustomControlBar::SetRowSize, Default(26))
      .Property(u"RowSnap", &TCustomControlBar::GetRowSnap, &TCustomControlBar::SetRowSnap, Default(true))
      .Event(u"OnBandDrag", &TCustomControlBar::OnBandDrag)
      .Event(u"OnBandMove", &TCustomControlBar::OnBandMove);
}

void TCustomControlBar::SetRowSize(Integer Value) {
  Value = std::clamp<Integer>(Value, 1, 10000);
  if (Value == FRowSize) return;
  // Controls keep their rows: their tops scale with the row height.
  DisableAlign();
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    // Read while FRowSize still holds the old height, which RowOf and the offset need. A control
    // at top 28 in row 1 going from 26 to 40 lands at 40 + (28 - 26) = 42.
    Integer Row = RowOf(C);
    C->SetBounds(C->Left(), Row * Value + (C->Top() - Row * FRowSize), C->Width(), C->Height());
  }
  FRowSize = Value;
  EnableAlign();
  Realign();
  Invalidate();
}

void TCustomControlBar::SetRowSnap(Boolean Value) {
  if (Value == FRowSnap) return;
  FRowSnap = Value;
  Realign();
}

// The band is the control plus its grab handle on the left and a border on the other sides.
// Layout, hit testing and painting all rely on this same geometry.
TRect TCustomControlBar::BandRect(TControl* C) const {
  return Rect(C->Left() - GrabWidth, C->Top() - BandBorder, C->Left() + C->Width() + BandBorder,
              C->Top() + C->Height() + BandBorder);
}

Integer TCustomControlBar::RowOf(TControl* C) const {
  // The row found by the last layout wins. Without an entry the band's top is rounded to the
  // nearest row: at a row size of 26 a band top of 12 gives row 0 and 13 gives row 1. Tops above
  // the bar count as row 0.
  for (const auto& [Ctl, Row] : FRows)
    if (Ctl == C) return Row;
  return std::max<Integer>(0, (C->Top() - BandBorder + FRowSize / 2) / FRowSize);
}

Integer TCustomControlBar::RowCount() {
  Integer N = 0;
  for (const auto& R : FRows) N = std::max(N, R.second + 1);
  return N;
}

TControl* TCustomControlBar::BandAtHandle(TPoint P) {
  // Runs from the last control to the first, so where bands overlap the one drawn last is found.
  // Only the grab strip counts, not the control itself.
  for (Integer I = ControlCount() - 1; I >= 0; --I) {
    TControl* C = Controls(I);
    if (!C->Visible() && !Designing(this)) continue;
    TRect R = BandRect(C);
    if (P.X >= R.Left && P.X < R.Left + GrabWidth && P.Y >= R.Top && P.Y < R.Bottom) return C;
  }
  return nullptr;
}

void TCustomControlBar::AlignControls(TControl* AControl, TRect& Rect) {
  TCustomControl::AlignControls(AControl, Rect);
  LayoutBands(AControl);
}

void TCustomControlBar::LayoutBands(TControl* Moved) {
  // The SetBounds calls below can cause a realign that leads back here, and the guard ends that at
  // once.
  if (FLayingOut) return;
  FLayingOut = true;
  struct TBand {
    TControl* C;
    Integer Key, Desired, Offset;
  };
  std::vector<TBand> Bands;
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (!C->Visible() && !Designing(this)) continue;
    const Integer Top = C->Top() - BandBorder;
    // The wanted row and position come from where the controls stand now, not from FRows. That is
    // how moving a control, by dragging or by code, changes its row.
    const Integer Key = std::max<Integer>(0, (Top + FRowSize / 2) / FRowSize);
    Bands.push_back({C, Key, std::max<Integer>(0, C->Left() - GrabWidth), Top - Key * FRowSize});
  }
  // By row, then from left to right; a band just moved goes before one it ties with.
  std::stable_sort(Bands.begin(), Bands.end(), [&](const TBand& A, const TBand& B) {
    if (A.Key != B.Key) return A.Key < B.Key;
    if (A.Desired != B.Desired) return A.Desired < B.Desired;
    return A.C == Moved && B.C != Moved;
  });
  FRows.clear();
  // A band that would reach past the right edge slides back left as far as the band
  // before it allows; when even that is too far it starts a row of its own below,
  // and the bands after it in its row follow it there. A band alone in its row
  // stays, however wide. Wrapped bands line up from the left.
  const Integer Right = ClientWidth();
  Integer Row = -1, LastKey = -1, X = 0;
  Boolean Wrapped = false;
  for (const TBand& B : Bands) {
    if (B.Key != LastKey) {
      ++Row;  // empty rows close up
      LastKey = B.Key;
      X = 0;
      Wrapped = false;
    }
    const Integer BandW = GrabWidth + B.C->Width() + BandBorder;
    // X is the end of the band before, and 0 means the row is still empty. With 300 available and
    // bands of 200 and 150 wanting the same row, the second starts a new row at 0.
    if (X > 0 && X + BandW > Right) {
      ++Row;
      X = 0;
      Wrapped = true;
    }
    // With 300 available, a previous band ending at 200 and an 80 wide band wanting 250, the right
    // edge allows 220 and the band goes there. The outer max keeps it from sliding over the band
    // before it.
    const Integer Left = Wrapped ? X : std::max(X, std::min(B.Desired, Right - BandW));
    // The slack a band has within its row. A control as tall as the row or taller has none and
    // starts at the top of the row.
    const Integer Room = std::max<Integer>(0, FRowSize - B.C->Height() - 2 * BandBorder);
    const Integer Offset = FRowSnap ? 0 : std::clamp<Integer>(B.Offset, 0, Room);
    const Integer L = Left + GrabWidth, T = Row * FRowSize + Offset + BandBorder;
    if (B.C->Left() != L || B.C->Top() != T) B.C->SetBounds(L, T, B.C->Width(), B.C->Height());
    X = L + B.C->Width() + BandBorder;
    FRows.push_back({B.C, Row});
  }
  // Lowered before AdjustSize, so that a realign caused by the new height is not swallowed.
  FLayingOut = false;
  if (FAutoSize) AdjustSize();
  Invalidate();
}

Boolean TCustomControlBar::CanAutoSize(Integer&, Integer& NewHeight) {
  // At least one row, so an empty bar keeps a height. The difference between Height and
  // ClientHeight adds the bar's own border. The width is left alone.
  NewHeight = std::max<Integer>(1, RowCount()) * FRowSize + (Height() - ClientHeight());
  return true;
}

void TCustomControlBar::AdjustSize() {
  if (FComponentState.Contains(csLoading)) return;
  SetBounds(Left(), Top(), Width(), Height());
}

// P is the wanted top left of the band, handle included, and not of the control.
void TCustomControlBar::MoveBand(TControl* C, TPoint P) {
  TRect R = BandRect(C);
  TRect New = Rect(std::max<Integer>(0, P.X), std::max<Integer>(0, P.Y), 0, 0);
  New.Right = New.Left + R.Width();
  New.Bottom = New.Top + R.Height();
  // The handler may change New, but only its left and top are used below, so a band can be
  // redirected but not resized.
  if (OnBandMove) OnBandMove(this, C, New);
  // Alignment is held off so that no layout runs between the move and LayoutBands(C), which has to
  // know the moved control to settle ties in its favour.
  DisableAlign();
  C->SetBounds(New.Left + GrabWidth, New.Top + BandBorder, C->Width(), C->Height());
  FRows.clear();
  EnableAlign();
  LayoutBands(C);
}

void TCustomControlBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !FAutoDrag || Designing(this)) return;
  TControl* C = BandAtHandle(Point(X, Y));
  if (!C) return;
  Boolean Drag = true;
  if (OnBandDrag) OnBandDrag(this, C, Drag);
  if (!Drag) return;
  FDragControl = C;
  const TRect R = BandRect(C);
  // Where the mouse took hold within the band. Pressing at 105 on a band at 100 gives 5, and
  // moving to 150 then puts the band at 145, so it does not jump to the mouse.
  FDragOffset = Point(X - R.Left, Y - R.Top);
}

void TCustomControlBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FDragControl) MoveBand(FDragControl, Point(X - FDragOffset.X, Y - FDragOffset.Y));
}

void TCustomControlBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && FDragControl) {
    FDragControl = nullptr;
    Realign();
  }
}

void TCustomControlBar::Dispatch(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (Message.Msg == CM_CONTROLLISTCHANGE || Message.Msg == CM_CONTROLCHANGE) {
    // FRows holds plain control pointers, so it is emptied as soon as the list of controls
    // changes, and the realign fills it again.
    FRows.clear();
    Realign();
  } else if (Message.Msg == WM_CANCELMODE || Message.Msg == WM_CAPTURECHANGED) {
    // Only the drag ends. The band stays where the last move put it, since each move is carried
    // out at once.
    FDragControl = nullptr;
  } else if (Message.Msg == WM_SIZE || Message.Msg == CM_COLORCHANGED) {
    Invalidate();
  }
}

void TCustomControlBar::Paint() {
  TCanvas* C = FCanvas;
  const TRect Client = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(Client);
  // The size checks also keep the tiling loops finite, because they advance by the picture's width
  // and height.
  if (TGraphic* G = FPicture->GetGraphic(); G && !G->Empty() && G->Width() > 0 && G->Height() > 0)
    for (Integer Y = 0; Y < Client.Bottom; Y += G->Height())
      for (Integer X = 0; X < Client.Right; X += G->Width()) C->Draw(X, Y, G);
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* Ctl = Controls(I);
    if (!Ctl->Visible() && !Designing(this)) continue;
    TRect R = BandRect(Ctl);
    TRect Inner = R;
    Frame3D(C, Inner, clBtnHighlight, clBtnShadow, 1);
    C->Brush()->SetColor(Color());
    // Only the handle's strip gets the plain colour, so a background picture stays visible in the
    // rest of the band.
    C->FillRect(Rect(Inner.Left, Inner.Top, R.Left + GrabWidth - 1, Inner.Bottom));
    // The grab handle: two raised ridges.
    for (Integer K = 0; K < 2; ++K) {
      // Each ridge is two pixels wide, at 3 to 5 and 6 to 8 from the band's left edge, and stops
      // three pixels short of the top and bottom.
      TRect G = Rect(R.Left + 3 + K * 3, R.Top + 3, R.Left + 5 + K * 3, R.Bottom - 3);
      Frame3D(C, G, clBtnHighlight, clBtnShadow, 1);
    }
  }
}

// ---- Unit start-up --------------------------------------------------------------
void ExtCtrls_Initialize() {
  DeclareEnumType<TShapeType>(
      u"TShapeType", {u"stRectangle", u"stSquare", u"stRoundRect", u"stRoundSquare", u"stEllipse", u"stCircle"},
      u"ExtCtrls");
  DeclareEnumType<TBevelStyle>(u"TBevelStyle", {u"bsLowered", u"bsRaised"}, u"ExtCtrls");
  DeclareEnumType<TBevelShape>(
      u"TBevelShape", {u"bsBox", u"bsFrame", u"bsTopLine", u"bsBottomLine", u"bsLeftLine", u"bsRightLine", u"bsSpacer"},
      u"ExtCtrls");
  DeclareEnumType<TPanelBevel>(u"TPanelBevel", {u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace"}, u"ExtCtrls");
  DeclareEnumType<TResizeStyle>(u"TResizeStyle", {u"rsNone", u"rsLine", u"rsUpdate", u"rsPattern"}, u"ExtCtrls");
  // TCustomPanel::RegisterMembers looks these two types up by name, so they have to be declared
  // before it runs. Their lower bounds, 1 and 0, are the ones the panel's setters enforce.
  DeclareOrdinalType(u"TBevelWidth", tkInteger, otSLong, 1, 0x7FFFFFFF);
  DeclareOrdinalType(u"TBorderWidth", tkInteger, otSLong, 0, 0x7FFFFFFF);
  // The caption alignment type belongs to the standard controls' unit; declared here
  // only when that unit has not done it.
  if (!TypeInfoOf(u"TAlignment"))
    DeclareEnumType<TAlignment>(u"TAlignment", {u"taLeftJustify", u"taRightJustify", u"taCenter"}, u"Classes");
  RegisterClasses({TShape::StaticClass(), TBevel::StaticClass(), TPaintBox::StaticClass(), TImage::StaticClass(),
                   TTimer::StaticClass(), TPanel::StaticClass(), TSplitter::StaticClass(),
                   TRadioGroup::StaticClass(), TControlBar::StaticClass()});
}
