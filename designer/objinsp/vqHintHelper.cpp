/*
 * Drives item hints for a control from mouse messages, one timer and one mode flag: a tick either
 * asks the control for its hint and shows it, or takes the hint down. HandleMessage leads through
 * Restart and StartTimer to TimerTick, which ends in ShowHintNow or Hide. The helpers share one
 * window, and its owner field records whose hint came last. Hide leaves that owner in place while
 * Cancel clears it, and this difference picks the short or the long pause before the next hint.
 */
#include "designer/objinsp/vqHintHelper.h"

#include "platform/rtl/TypInfo.h"
#include "platform/win/Windows.h"

ZEL_IMPLEMENT_CLASS(THintWindowEx, u"vqHintHelper")
ZEL_IMPLEMENT_CLASS(TvqHintHelper, u"vqHintHelper")

namespace {

// How long an answered hint shows.
constexpr Integer kShowTime = 1000;

THintWindowEx* GHintWindow = nullptr;

// Created without an owner component at the first answered request, so vqHintHelper_Finalize has
// to free it.
THintWindowEx* HintWindowNeeded() {
  if (!GHintWindow) GHintWindow = new THintWindowEx(nullptr);
  return GHintWindow;
}

}  // namespace

THintWindowEx* SharedHintWindow() { return GHintWindow; }

// The pointer becomes null as well, which the helpers test before touching the window, also in
// their destructors.
void vqHintHelper_Finalize() { FreeAndNil(GHintWindow); }

// ---- THintWindowEx ---------------------------------------------------------------

Boolean THintWindowEx::ShowData(const TvqHintData& Data, TvqHintHelper* Helper) {
  FHintOwner = Helper;
  if (!Helper || Data.Text.empty()) {
    if (HandleAllocated()) ShowWindow(FHandle, SW_HIDE);
    return false;
  }
  GetFont()->Assign(Helper->GetFont());
  SetColor(Helper->GetColor());
  const Integer ScreenW = GetSystemMetrics(SM_CXSCREEN);
  // Width available for wrapping. On a screen 1920 wide with PosRect.Left at 1500, a hint that may
  // not move left gets 420 pixels, one that may gets the full 1920.
  const Integer W = Helper->GetCanMoveLeft() ? ScreenW : ScreenW - Data.PosRect.Left;
  // Paint draws from FText, so it must be set before the window is activated.
  FText = Data.Text;
  TRect R = Rect(0, 0, W, 0);
  // A memory DC is enough for measuring; DT_CALCRECT draws nothing and only sizes R.
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  DrawTextW(DC, FText.c_str(), -1, &R,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | static_cast<UINT>(DrawTextBiDiModeFlagsReadingOnly()));
  SelectObject(DC, Old);
  DeleteDC(DC);
  // Room for the 2 pixel inset that Paint applies at the left and top.
  R.Right += 6;
  R.Bottom += 2;
  OffsetRect(&R, Data.PosRect.Left, Data.PosRect.Bottom);
  // With a screen of 1920 and a hint from 1800 to 2000, the shift is -80, so it ends flush with
  // the right edge.
  if (Helper->GetCanMoveLeft() && R.Right > ScreenW) OffsetRect(&R, ScreenW - R.Right, 0);
  ActivateHint(R, String());
  return true;
}

void THintWindowEx::Paint() {
  TRect R = ClientRect();
  FCanvas->Brush()->SetColor(FColor);
  FCanvas->FillRect(R);
  R.Left += 2;
  R.Top += 2;
  FCanvas->Font()->Assign(FFont);
  FCanvas->Brush()->SetStyle(bsClear);
  // Uses the same wrapping flags as the measurement in ShowData; with others the lines could break
  // differently and outgrow the window.
  DrawTextW(FCanvas->GetHandle(), FText.c_str(), -1, &R,
            DT_WORDBREAK | DT_NOPREFIX | static_cast<UINT>(DrawTextBiDiModeFlagsReadingOnly()));
}

// ---- TvqHintHelper ---------------------------------------------------------------

TvqHintHelper::TvqHintHelper(TCustomControl* AControl)
    : FControl(AControl), FFont(new TFont()), FTimer(new TTimer(nullptr)) {
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer(Bind(this, &TvqHintHelper::TimerTick));
}

TvqHintHelper::~TvqHintHelper() {
  // The shared window outlives its helpers: it must not keep pointing at this one.
  if (GHintWindow && GHintWindow->HintOwner() == this) Cancel();
  Free(FTimer);
  delete FFont;
}

void TvqHintHelper::RegisterMembers() {
  Published<TvqHintHelper>()
      .Property(u"Color", &TvqHintHelper::GetColor, &TvqHintHelper::SetColor, TypeInfoOf(u"TColor"),
                Default(clInfoBk))
      .Property(u"Font", &TvqHintHelper::GetFont, &TvqHintHelper::SetFont)
      .Property(u"ShortPause", &TvqHintHelper::GetShortPause, &TvqHintHelper::SetShortPause, Default(50))
      .Property(u"Pause", &TvqHintHelper::GetPause, &TvqHintHelper::SetPause, Default(500))
      .Property(u"HidePause", &TvqHintHelper::GetHidePause, &TvqHintHelper::SetHidePause, Default(2500))
      .Property(u"CanMoveLeft", &TvqHintHelper::GetCanMoveLeft, &TvqHintHelper::SetCanMoveLeft, Default(true))
      .Property(u"Enabled", &TvqHintHelper::GetEnabled, &TvqHintHelper::SetEnabled, Default(true));
}

// Copies settings only; the control, the timer and the current hint data stay this helper's own.
// Enabled goes through its setter so that switching off also ends a hint on show.
void TvqHintHelper::Assign(TPersistent* Source) {
  if (auto* H = dynamic_cast<TvqHintHelper*>(Source)) {
    FColor = H->FColor;
    FFont->Assign(H->FFont);
    FHidePause = H->FHidePause;
    FPause = H->FPause;
    FShortPause = H->FShortPause;
    FCanMoveLeft = H->FCanMoveLeft;
    SetEnabled(H->FEnabled);
    return;
  }
  TPersistent::Assign(Source);
}

void TvqHintHelper::SetEnabled(Boolean Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  // A timer still waiting to show a first hint is left running; its tick finds CanShow false and
  // ends in Hide.
  if (!Value && IsShowing()) Cancel();
}

Boolean TvqHintHelper::CanShow() const {
  return FEnabled && FControl && !FControl->ComponentState().Contains(csDesigning);
}

Boolean TvqHintHelper::IsShowing() const { return GHintWindow && GHintWindow->HintOwner() == this; }

void TvqHintHelper::HandleMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CANCELMODE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case CM_CANCELMODE:
    case CM_MOUSELEAVE: Cancel(); break;
    case WM_MOUSEMOVE: {
      const TPoint P = FControl->ClientToScreen({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      // HintRect is in screen coordinates by now, hence the converted point. The owner survives
      // the timed hide, so moving on within the same item does not bring the hint back.
      if (IsShowing() && PtInRect(FData.HintRect, P)) break;
      Restart(false);
      break;
    }
    default: break;
  }
}

void TvqHintHelper::Restart(Boolean ShowNow) {
  if (!CanShow()) return;
  if (ShowNow)
    ShowHintNow();
  else
    StartTimer(IsShowing() ? FShortPause : FPause, false);
}

void TvqHintHelper::StartTimer(Integer Interval, Boolean AHideMode) {
  FHideMode = AHideMode;
  // A countdown already running at this interval is kept, so a stream of mouse moves cannot
  // postpone the hint: with FPause at 500 it is requested 500 ms after the first move. The mode is
  // set above because it must change even then.
  if (FTimer->GetEnabled() && FTimer->GetInterval() == static_cast<Cardinal>(Interval)) return;
  FTimer->SetEnabled(false);
  if (Interval == 0) {
    TimerTick(FTimer);
    return;
  }
  FTimer->SetInterval(static_cast<Cardinal>(Interval));
  FTimer->SetEnabled(true);
}

void TvqHintHelper::TimerTick(TObject*) {
  // Makes the timer one-shot. It has to come first, as ShowHintNow starts the timer again for
  // hiding.
  FTimer->SetEnabled(false);
  if (FHideMode)
    Hide();
  else
    ShowHintNow();
}

void TvqHintHelper::ShowHintNow() {
  const TPoint Mouse = GetCursorPos();
  if (!CanShow() || FindDragTarget(Mouse, false) != FControl) {
    Hide();
    return;
  }
  // Starts from an empty record, so a control that ignores the request shows no hint rather than
  // the previous one.
  FData = TvqHintData{};
  const TPoint P = FControl->ScreenToClient(Mouse);
  FControl->Perform(VQM_HINTREQUEST, static_cast<WPARAM>(MAKELONG(static_cast<WORD>(P.X), static_cast<WORD>(P.Y))),
                    reinterpret_cast<LPARAM>(&FData));
  if (FData.Text.empty()) {
    Hide();
    return;
  }
  const TPoint Origin = FControl->ClientToScreen({0, 0});
  // The answer is turned into screen coordinates in place, for ShowData and for the later test in
  // HandleMessage. With the client origin at (300, 200), a left edge of 10 becomes 310.
  OffsetRect(&FData.HintRect, Origin.X, Origin.Y);
  OffsetRect(&FData.PosRect, Origin.X, Origin.Y);
  HintWindowNeeded()->ShowData(FData, this);
  StartTimer(kShowTime, true);
}

void TvqHintHelper::Hide() {
  FTimer->SetEnabled(false);
  if (GHintWindow && GHintWindow->HandleAllocated() && IsWindowVisible(GHintWindow->Handle()))
    ShowWindow(GHintWindow->Handle(), SW_HIDE);
}

// Clearing the owner makes the next hint wait the full FPause.
void TvqHintHelper::Cancel() {
  Hide();
  if (GHintWindow) GHintWindow->SetHintOwner(nullptr);
}
