// The Forms unit's members beyond the form's life cycle: shortcuts, menus, docking
// and monitors of a form; MDI arrangement; the application's window, hooks, action
// and help steps and stay-on-top handling; the screen's monitors and form
// alignment; the unit's routines.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/SysUtils.h"

// Carries out requests that reach a form, the application or the screen at run time, mostly as
// Win32 calls on the current thread's windows. The MDI methods begin with ShownMDIChildren, which
// filters the front-first window list down to child forms, and then place or activate these.
// Application messages enter through WndProc: hooks get the first look, then come actions, setting
// changes and close requests. A setting change can lead on to TScreen::Realign, which shares out
// the first monitor's work area. Some calls need their counterpart: DisableAlign with EnableAlign,
// the normalize calls with RestoreTopMosts, MakeObjectInstance with FreeObjectInstance.
ZEL_IMPLEMENT_CLASS(TCustomActiveForm, u"Forms")
ZEL_IMPLEMENT_CLASS(TCustomDockForm, u"Forms")
ZEL_IMPLEMENT_CLASS(TMonitor, u"Forms")

namespace {
constexpr UINT SpiSetWorkArea = 0x002F;

// The noreturn mark lets a function such as MDIChildren end on this call without a return value of
// its own.
[[noreturn]] void IndexError(Integer Index) {
  throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

Boolean IsTopMostWindow(HWND W) { return (GetWindowLongPtrW(W, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// This thread's visible top-level windows, front first.
std::vector<HWND> TaskWindowsInZOrder() {
  std::vector<HWND> L;
  // EnumWindows walks the top-level windows from the front, which gives the list its order. A
  // lambda without captures converts to the plain callback that Win32 takes, so the vector travels
  // through the LPARAM.
  EnumWindows(
      [](HWND W, LPARAM P) -> BOOL {
        if (IsWindowVisible(W) && GetWindowThreadProcessId(W, nullptr) == GetCurrentThreadId())
          reinterpret_cast<std::vector<HWND>*>(P)->push_back(W);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&L));
  return L;
}
}  // namespace

// ---- TCustomForm ----------------------------------------------------------------------

void TCustomForm::SetMenu(TMainMenu* Value) {
  // The form asks the menu to report its destruction, so that FMenu does not dangle. The request
  // is withdrawn from the old menu before the pointer moves on.
  if (FMenu == Value) return;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = Value;
  if (Value) Value->FreeNotification(this);
}

// Asks in turn the OnShortCut handler, the form's own shortcuts and a menu owned elsewhere; the
// first to accept ends the search. Handled starts false, so a handler that ignores it lets the key
// go on.
Boolean TCustomForm::IsShortCut(TMessage& Message) {
  Boolean Handled = false;
  if (OnShortCut) OnShortCut(Message, Handled);
  if (Handled) return true;
  TShortCut SC = ShortCut(static_cast<Word>(Message.WParam), KeyboardStateToShiftState());
  if (IsFormShortCut(this, SC)) return true;
  // A menu named as the form's but owned elsewhere (a data module's) counts too.
  return FMenu && FMenu->Owner() != this && FMenu->IsShortCut(SC);
}

Boolean TCustomForm::WantChildKey(TControl*, TMessage&) { return false; }

// Site and parent are noted first, since the base call may change both. A form that stays under
// the same parent but gets another host site has its window recreated, if it has one.
void TCustomForm::Dock(TWinControl* NewDockSite, const TRect& ARect) {
  TWinControl* PrevSite = HostDockSite();
  TWinControl* PrevParent = Parent();
  TScrollingWinControl::Dock(NewDockSite, ARect);
  if (FParent && FParent == PrevParent && PrevSite != HostDockSite() && HandleAllocated()) RecreateWnd();
}

void TCustomForm::Print() {
  throw EInvalidOperation(u"Cannot print form '" + Name() + u"': no printer is installed on this system");
}

TMonitor* TCustomForm::Monitor() {
  if (!Screen) return nullptr;
  if (FHandle && !FParent) return Screen->MonitorFromWindow(FHandle);
  // FLeft and FTop count from the parent when there is one, so the origin of such a form is
  // converted; without a parent they are screen coordinates already.
  TPoint P = FParent ? ClientToScreen({0, 0}) : TPoint{FLeft, FTop};
  return Screen->MonitorFromRect(Rect(P.X, P.Y, P.X + FWidth, P.Y + FHeight));
}

void TCustomForm::SetActiveOleControl(TWinControl* Value) {
  if (FActiveOleControl == Value) return;
  if (FActiveOleControl) FActiveOleControl->RemoveFreeNotification(this);
  FActiveOleControl = Value;
  if (Value) Value->FreeNotification(this);
}

// ---- MDI --------------------------------------------------------------------------------

std::vector<TForm*> TForm::ShownMDIChildren(Boolean Minimized) const {
  std::vector<TForm*> R;
  if (FFormStyle != fsMDIForm) return R;
  // Front first, as the windows lie.
  for (HWND W : TaskWindowsInZOrder()) {
    // FindControl maps the window back to its control, and windows of other kinds fail the cast.
    // Comparing IsIconic with Minimized makes one call return either the open children or the
    // minimized ones, not both.
    auto* F = dynamic_cast<TForm*>(FindControl(W));
    if (F && F != this && F->FormStyle() == fsMDIChild && (IsIconic(W) != FALSE) == Minimized) R.push_back(F);
  }
  return R;
}

Integer TForm::MDIChildCount() const {
  if (FFormStyle != fsMDIForm || !Screen) return 0;
  Integer N = 0;
  for (Integer I = 0; I < Screen->FormCount(); ++I)
    if (Screen->Forms(I) != this && Screen->Forms(I)->FormStyle() == fsMDIChild) ++N;
  return N;
}

TForm* TForm::MDIChildren(Integer Index) const {
  if (FFormStyle == fsMDIForm && Screen && Index >= 0)
    for (Integer I = 0, N = 0; I < Screen->FormCount(); ++I) {
      auto* F = dynamic_cast<TForm*>(Screen->Forms(I));
      // N advances when the tests before it have passed, because && stops at the first false one.
      // With the forms Main, child A and child B, Index 1 skips Main, finds N = 0 at A and returns
      // B at N = 1.
      if (F && F != this && F->FormStyle() == fsMDIChild && N++ == Index) return F;
    }
  IndexError(Index);
}

TForm* TForm::ActiveMDIChild() const {
  std::vector<TForm*> L = ShownMDIChildren(false);
  std::vector<TForm*> M = ShownMDIChildren(true);
  if (!L.empty()) return L.front();
  return M.empty() ? nullptr : M.front();
}

TRect TForm::MDIClientScreenRect() {
  TPoint O = ClientToScreen({0, 0});
  return Rect(O.X, O.Y, O.X + ClientWidth(), O.Y + ClientHeight());
}

void TForm::ActivateMDIChild(TForm* F) {
  BringWindowToTop(F->Handle());
  SetActiveWindow(F->Handle());
}

void TForm::Cascade() {
  std::vector<TForm*> L = ShownMDIChildren(false);
  if (L.empty()) return;
  TRect C = MDIClientScreenRect();
  const Integer Step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  const Integer N = static_cast<Integer>(L.size());
  // The windows shrink so that the last one still ends at the client edge: 800 wide, three
  // children and a step of 30 give 800 - 2 * 30 = 740. The system minimum keeps the size positive
  // with many children.
  const Integer W = std::max(C.Width() - (N - 1) * Step, GetSystemMetrics(SM_CXMIN));
  const Integer H = std::max(C.Height() - (N - 1) * Step, GetSystemMetrics(SM_CYMIN));
  // The back one at the corner, the active one last and in front.
  std::reverse(L.begin(), L.end());
  for (Integer I = 0; I < N; ++I) {
    TForm* F = L[static_cast<std::size_t>(I)];
    if (F->WindowState() == wsMaximized) F->SetWindowState(wsNormal);
    F->SetBounds(C.Left + I * Step, C.Top + I * Step, W, H);
    BringWindowToTop(F->Handle());
  }
}

void TForm::Tile() {
  std::vector<TForm*> L = ShownMDIChildren(false);
  if (L.empty()) return;
  TRect C = MDIClientScreenRect();
  const Integer N = static_cast<Integer>(L.size());
  // Five children give Root = 2 for one side of the grid and (5 + 2 - 1) / 2 = 3 for the other:
  // six cells, the last of them empty.
  const Integer Root = std::max(1, static_cast<Integer>(std::sqrt(static_cast<double>(N))));
  // tbHorizontal: bands one above the other; tbVertical: side by side.
  Integer Cols = TileMode == tbHorizontal ? Root : (N + Root - 1) / Root;
  Integer Rows = TileMode == tbHorizontal ? (N + Root - 1) / Root : Root;
  for (Integer I = 0; I < N; ++I) {
    Integer Col = TileMode == tbHorizontal ? I / Rows : I % Cols;
    Integer Row = TileMode == tbHorizontal ? I % Rows : I / Cols;
    TForm* F = L[static_cast<std::size_t>(I)];
    if (F->WindowState() == wsMaximized) F->SetWindowState(wsNormal);
    // Both edges are computed from the full width instead of adding up a rounded cell width, so
    // neighbours share an edge and the last cell reaches the border: 100 in three columns gives 0,
    // 33, 66 and 100.
    Integer X0 = C.Left + C.Width() * Col / Cols, X1 = C.Left + C.Width() * (Col + 1) / Cols;
    Integer Y0 = C.Top + C.Height() * Row / Rows, Y1 = C.Top + C.Height() * (Row + 1) / Rows;
    F->SetBounds(X0, Y0, X1 - X0, Y1 - Y0);
  }
}

void TForm::ArrangeIcons() {
  std::vector<TForm*> L = ShownMDIChildren(true);
  if (L.empty()) return;
  TRect C = MDIClientScreenRect();
  const Integer W = GetSystemMetrics(SM_CXMIN);
  const Integer H = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
  // At least one per row, even if the client area is narrower than a single icon.
  const Integer PerRow = std::max(1, C.Width() / std::max(W, 1));
  // Creation order, so the row does not shuffle each time.
  std::sort(L.begin(), L.end(), [](TForm* A, TForm* B) { return A->ComponentIndex() < B->ComponentIndex(); });
  for (std::size_t I = 0; I < L.size(); ++I) {
    Integer Col = static_cast<Integer>(I) % PerRow, Row = static_cast<Integer>(I) / PerRow;
    // Rows are stacked upward from the bottom edge. With PerRow = 4 the sixth icon, I = 5, lands
    // in column 1 of the second row.
    SetWindowPos(L[I]->Handle(), nullptr, C.Left + Col * W, C.Bottom - (Row + 1) * H, W, H,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm::Next() {
  std::vector<TForm*> L = ShownMDIChildren(false);
  if (L.size() < 2) return;
  // The active child goes to the back; the one behind it comes forward.
  SetWindowPos(L.front()->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // L still holds the order from before the move, so L[1] is the child that was second.
  ActivateMDIChild(L[1]);
}

void TForm::Previous() {
  std::vector<TForm*> L = ShownMDIChildren(false);
  if (L.size() < 2) return;
  ActivateMDIChild(L.back());
}

// ---- TCustomActiveForm / TCustomDockForm ------------------------------------------------

TCustomActiveForm::TCustomActiveForm(TComponent* AOwner) : TCustomForm(AOwner, 0) {
  FBorderStyle = bsNone;
  FBorderIcons.Clear();
}

TCustomDockForm::TCustomDockForm(TComponent* AOwner) : TCustomForm(AOwner, 0) {
  FBorderStyle = bsSizeToolWin;
  SetDockSite(true);
}

// The base class sees the message first. WParam carries the control, and a nonzero LParam means it
// was added; when the last one has gone, the host is hidden but not destroyed.
void TCustomDockForm::Dispatch(TMessage& Message) {
  TCustomForm::Dispatch(Message);
  if (Message.Msg != CM_CONTROLLISTCHANGE) return;
  auto* C = reinterpret_cast<TControl*>(Message.WParam);
  if (Message.LParam) {
    // The client fills the window, which takes its caption.
    if (C->Align() == alNone) C->SetAlign(alClient);
    SetCaption(C->Caption());
  } else if (ControlCount() == 0 && FVisible) {
    Hide();
  }
}

// ---- TApplication -----------------------------------------------------------------------

void TApplication::CreateHandle() {
  if (FHandle) return;
  FHandle = AllocateHWnd([this](TMessage& M) { WndProc(M); });
  // Marks the window as the application's own. SetHandle deallocates a window with this mark and
  // leaves one that was handed in from outside alive.
  FHandleCreated = true;
}

void TApplication::SetHandle(HWND Value) {
  if (FHandle == Value) return;
  if (FHandleCreated) {
    DeallocateHWnd(FHandle);
    FHandleCreated = false;
  }
  FHandle = Value;
}

void TApplication::WndProc(TMessage& Message) {
  if (CallMainWindowHooks(Message)) return;
  switch (Message.Msg) {
    case WM_SETTINGCHANGE: SettingChange(Message); break;
    case CM_ACTIONEXECUTE:
    case CM_ACTIONUPDATE: {
      auto* A = reinterpret_cast<TBasicAction*>(Message.LParam);
      Message.Result = (Message.Msg == CM_ACTIONEXECUTE ? ExecuteAction(A) : UpdateAction(A)) ? 1 : 0;
      return;
    }
    case WM_CLOSE:
      // The return skips DefWindowProcW, which would answer WM_CLOSE by destroying the
      // application's window; closing is left to the main form.
      if (FMainForm) FMainForm->Close();
      return;
    default: break;
  }
  Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TApplication::HookMainWindow(const TWindowHook& Hook) {
  if (!Hook) return;
  for (const TWindowHook& H : FWindowHooks)
    if (H == Hook) return;
  FWindowHooks.push_back(Hook);
}

void TApplication::UnhookMainWindow(const TWindowHook& Hook) {
  auto It = std::find(FWindowHooks.begin(), FWindowHooks.end(), Hook);
  if (It != FWindowHooks.end()) FWindowHooks.erase(It);
}

Boolean TApplication::CallMainWindowHooks(TMessage& Message) {
  if (FWindowHooks.empty()) return false;
  // A snapshot: a hook may unhook itself or others.
  std::vector<TWindowHook> Now = FWindowHooks;
  for (const TWindowHook& H : Now) {
    // The snapshot may still hold a hook that an earlier one has just removed. Calling it could
    // reach an object that is gone, so the live list is asked first.
    if (std::find(FWindowHooks.begin(), FWindowHooks.end(), H) == FWindowHooks.end()) continue;
    if (H(Message)) return true;
  }
  return false;
}

Boolean TApplication::ExecuteAction(TBasicAction* Action) {
  Boolean Handled = false;
  if (OnActionExecute) OnActionExecute(Action, Handled);
  return Handled;
}

Boolean TApplication::UpdateAction(TBasicAction* Action) {
  Boolean Handled = false;
  if (OnActionUpdate) OnActionUpdate(Action, Handled);
  return Handled;
}

// The active form's OnHelp is preferred; the application's own serves when that form has none.
// CallHelp starts true, and a handler has to clear it for its result to count.
Boolean TApplication::HelpCommand(Integer Command, Integer Data) {
  Boolean CallHelp = true;
  Boolean Result = false;
  TCustomForm* F = Screen ? Screen->ActiveCustomForm() : nullptr;
  if (F && F->OnHelp)
    Result = F->OnHelp(static_cast<Word>(Command), Data, CallHelp);
  else if (OnHelp)
    Result = OnHelp(static_cast<Word>(Command), Data, CallHelp);
  // CallHelp left true asks the help viewer; this system has none to ask.
  return CallHelp ? false : Result;
}

Boolean TApplication::HelpContext(Integer Context) { return HelpCommand(HELP_CONTEXT, Context); }

Boolean TApplication::HelpJump(const String& JumpID) {
  FHelpCommandText = u"JI(`" + CurrentHelpFile() + u"',`" + JumpID + u"')";
  Boolean R = HelpCommand(HELP_COMMAND, 0);
  FHelpCommandText.clear();
  return R;
}

// FTopMostLevel counts nested calls. The first collects and lowers the windows; later ones raise
// the count and leave the list alone.
void TApplication::DoNormalizeTopMosts(Boolean IncludeMain) {
  if (FTopMostLevel++ > 0) return;
  FTopMostList.clear();
  HWND Main = FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr;
  for (HWND W : TaskWindowsInZOrder())
    if (IsTopMostWindow(W) && (IncludeMain || W != Main)) FTopMostList.push_back(W);
  for (HWND W : FTopMostList) SetWindowPos(W, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TApplication::NormalizeTopMosts() { DoNormalizeTopMosts(false); }
void TApplication::NormalizeAllTopMosts() { DoNormalizeTopMosts(true); }

void TApplication::RestoreTopMosts() {
  // The windows are raised once the count is back at zero: after two normalize calls the first
  // restore goes from 2 to 1 and stops. A surplus call does nothing, and windows destroyed
  // meanwhile are passed over.
  if (FTopMostLevel == 0 || --FTopMostLevel > 0) return;
  // Back to front, so they keep the order they had among themselves.
  for (auto It = FTopMostList.rbegin(); It != FTopMostList.rend(); ++It)
    if (IsWindow(*It)) SetWindowPos(*It, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  FTopMostList.clear();
}

void TApplication::IconChanged(TObject*) {
  if (!Screen) return;
  for (Integer I = 0; I < Screen->FormCount(); ++I) Screen->Forms(I)->IconChanged(nullptr);
}

void TApplication::SettingChange(TMessage& Message) {
  if (UpdateFormatSettings) GetFormatSettings();
  if (UpdateMetricSettings && Screen) {
    Screen->ResetFonts();
    // WParam 0 names no particular setting, so the work area may have changed as well.
    if (Message.WParam == SpiSetWorkArea || Message.WParam == 0) Screen->Realign();
  }
}

void TApplication::ControlDestroyed(TControl* Control) {
  if (!Control) return;
  if (Control == FMainForm) FMainForm = nullptr;
  if (Control == FHintControl) CancelHint();
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
  // LParam packs two signed 16-bit values, and these macros keep the sign, which matters for
  // points left of or above the control.
  TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  HintMouseMessage(Control, Control ? Control->ClientToScreen(P) : P);
}

// ---- TMonitor / TScreen -----------------------------------------------------------------

TRect TMonitor::BoundsRect() const {
  // One screen on this system: the desktop's.
  Integer L = GetSystemMetrics(SM_XVIRTUALSCREEN), T = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return Rect(L, T, L + GetSystemMetrics(SM_CXSCREEN), T + GetSystemMetrics(SM_CYSCREEN));
}

TRect TMonitor::WorkareaRect() const {
  TRect R;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &R, 0)) return BoundsRect();
  return R;
}

TCustomForm* TScreen::Forms(Integer Index) const {
  if (Index < 0 || Index >= FormCount()) IndexError(Index);
  return FForms[static_cast<std::size_t>(Index)];
}

TDataModule* TScreen::DataModules(Integer Index) const {
  if (Index < 0 || Index >= DataModuleCount()) IndexError(Index);
  return FDataModules[static_cast<std::size_t>(Index)];
}

// Builds the list when it is empty, with at least one entry even if the system reports none, so
// that Monitors(0) works for the callers that fall back on it.
Integer TScreen::MonitorCount() {
  if (FMonitors.empty()) {
    Integer N = std::max(1, GetSystemMetrics(SM_CMONITORS));
    for (Integer I = 0; I < N; ++I) {
      auto* M = new TMonitor();
      M->FMonitorNum = I;
      // The index plus one keeps the first monitor from getting an id of zero.
      M->FHandle = HandleFromId<HMONITOR>(static_cast<std::uintptr_t>(I) + 1);
      FMonitors.push_back(M);
    }
  }
  return static_cast<Integer>(FMonitors.size());
}

TMonitor* TScreen::Monitors(Integer Index) {
  if (Index < 0 || Index >= MonitorCount()) IndexError(Index);
  return FMonitors[static_cast<std::size_t>(Index)];
}

// Picks the monitor that shares the largest area with R, or the nearest one if none overlaps.
// BestArea starts at -1, so the first monitor is taken even with an area of 0.
TMonitor* TScreen::MonitorFromRect(const TRect& R) {
  TMonitor* Best = Monitors(0);
  Int64 BestArea = -1, BestDist = INT64_MAX;
  for (Integer I = 0; I < MonitorCount(); ++I) {
    TRect B = Monitors(I)->BoundsRect();
    Int64 W = std::min(R.Right, B.Right) - std::max(R.Left, B.Left);
    Int64 H = std::min(R.Bottom, B.Bottom) - std::max(R.Top, B.Top);
    Int64 Area = W > 0 && H > 0 ? W * H : 0;
    // Off every monitor: the one whose edge is closest.
    Int64 DX = std::max<Int64>({0, B.Left - R.Right, R.Left - B.Right});
    Int64 DY = std::max<Int64>({0, B.Top - R.Bottom, R.Top - B.Bottom});
    // Squares are enough for comparing: 30 to the left and 40 above gives 900 + 1600 = 2500.
    Int64 Dist = DX * DX + DY * DY;
    if (Area > BestArea || (Area == 0 && BestArea == 0 && Dist < BestDist)) {
      Best = Monitors(I);
      BestArea = Area;
      BestDist = Dist;
    }
  }
  return Best;
}

// One pixel in size, because an empty rectangle would have no area in common with the monitor
// around it.
TMonitor* TScreen::MonitorFromPoint(const TPoint& P) { return MonitorFromRect(Rect(P.X, P.Y, P.X + 1, P.Y + 1)); }

TMonitor* TScreen::MonitorFromWindow(HWND Wnd) {
  TRect R;
  if (!Wnd || !GetWindowRect(Wnd, &R)) return Monitors(0);
  return MonitorFromRect(R);
}

void TScreen::DisableAlign() { ++FAlignLevel; }

void TScreen::EnableAlign() {
  if (FAlignLevel == 0) return;
  if (--FAlignLevel == 0) Realign();
}

void TScreen::Realign() {
  // FAligning stops a second run from starting inside the first, should SetBounds lead back here.
  if (FAlignLevel > 0 || FAligning) return;
  FAligning = true;
  TRect Area = Monitors(0)->WorkareaRect();
  auto Place = [&](TAlign A) {
    for (TCustomForm* F : std::vector<TCustomForm*>(FForms)) {
      if (F->Align() != A || F->Parent() || F->ParentWindow() || !F->Visible() || F->WindowState() != wsNormal)
        continue;
      switch (A) {
        case alTop:
          F->SetBounds(Area.Left, Area.Top, Area.Width(), F->Height());
          // The height is read again after SetBounds, so a form that limits its own size takes
          // away what it really covers. From an area of 0 to 1000, a form 50 high leaves 50 to
          // 1000.
          Area.Top += F->Height();
          break;
        case alBottom:
          F->SetBounds(Area.Left, Area.Bottom - F->Height(), Area.Width(), F->Height());
          Area.Bottom -= F->Height();
          break;
        case alLeft:
          F->SetBounds(Area.Left, Area.Top, F->Width(), Area.Height());
          Area.Left += F->Width();
          break;
        case alRight:
          F->SetBounds(Area.Right - F->Width(), Area.Top, F->Width(), Area.Height());
          Area.Right -= F->Width();
          break;
        case alClient: F->SetBounds(Area.Left, Area.Top, Area.Width(), Area.Height()); break;
        default: break;
      }
    }
  };
  try {
    // The order decides who gets the corners: top and bottom forms span the full width, left and
    // right ones the height between them, and client forms share the same remaining rectangle.
    for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) Place(A);
  } catch (...) {
    // Left set after an error, the flag would block later calls of Realign.
    FAligning = false;
    throw;
  }
  FAligning = false;
}

TStrings* TScreen::Imes() {
  if (!FImes) FImes = new TStringList();
  return FImes;
}

// ---- Routines ---------------------------------------------------------------------------

namespace {
// A WNDPROC carries no user pointer, so an instance needs a function of its own, and the number of
// those is fixed when compiling.
constexpr std::size_t ObjectInstanceCount = 128;
std::array<TWndMethod, ObjectInstanceCount>& ObjectInstanceMethods() {
  static std::array<TWndMethod, ObjectInstanceCount> M;
  return M;
}
std::array<bool, ObjectInstanceCount>& ObjectInstanceUsed() {
  static std::array<bool, ObjectInstanceCount> U{};
  return U;
}

template <std::size_t I>
LRESULT ObjectInstanceProc(HWND, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage Message;
  Message.Msg = Msg;
  Message.WParam = WParam;
  Message.LParam = LParam;
  Message.Result = 0;
  // A copy: the method may free its own instance.
  TWndMethod Method = ObjectInstanceMethods()[I];
  if (Method) Method(Message);
  return Message.Result;
}

template <std::size_t... I>
constexpr std::array<WNDPROC, sizeof...(I)> MakeObjectInstanceProcs(std::index_sequence<I...>) {
  return {&ObjectInstanceProc<I>...};
}
constexpr std::array<WNDPROC, ObjectInstanceCount> ObjectInstanceProcs =
    MakeObjectInstanceProcs(std::make_index_sequence<ObjectInstanceCount>());
}  // namespace

// Hands out the lowest free slot. The caller returns the pointer through FreeObjectInstance, and
// EOSError is raised when the 128 slots are taken.
void* MakeObjectInstance(TWndMethod Method) {
  auto& Used = ObjectInstanceUsed();
  for (std::size_t I = 0; I < ObjectInstanceCount; ++I)
    if (!Used[I]) {
      Used[I] = true;
      ObjectInstanceMethods()[I] = std::move(Method);
      return reinterpret_cast<void*>(ObjectInstanceProcs[I]);
    }
  throw EOSError(u"Too many window procedures in use (" + IntToStr(static_cast<Integer>(ObjectInstanceCount)) + u")");
}

void FreeObjectInstance(void* ObjectInstance) {
  if (!ObjectInstance) return;
  for (std::size_t I = 0; I < ObjectInstanceCount; ++I)
    if (reinterpret_cast<void*>(ObjectInstanceProcs[I]) == ObjectInstance) {
      if (!ObjectInstanceUsed()[I]) break;
      ObjectInstanceUsed()[I] = false;
      // A late message to this procedure now finds no method and gets 0.
      ObjectInstanceMethods()[I] = TWndMethod();
      return;
    }
  throw EInvalidOperation(u"Pointer is not an object instance in use");
}

// True means that the window exists, not that it was changed: one without a control is left as it
// is.
Boolean Subclass3DWnd(HWND Wnd) {
  if (!Wnd || !IsWindow(Wnd)) return false;
  if (TWinControl* C = FindControl(Wnd)) C->SetCtl3D(true);
  return true;
}

void Subclass3DDlg(HWND Wnd, Word) {
  if (!Wnd || !IsWindow(Wnd)) return;
  EnumChildWindows(
      Wnd,
      [](HWND W, LPARAM) -> BOOL {
        Subclass3DWnd(W);
        return TRUE;
      },
      0);
}

void SetAutoSubClass(Boolean) {}
void InitCtl3D() {}
void DoneCtl3D() {}

TShiftState KeyboardStateToShiftState(const TKeyboardState& KeyboardState) {
  TShiftState S;
  // The high bit of a byte means that the key is down; the low bit is the toggle state and is
  // ignored. VK_SHIFT at 0x80 and VK_CONTROL at 0x01 give ssShift alone.
  auto Down = [&](UINT VK) { return (KeyboardState[VK] & 0x80) != 0; };
  if (Down(VK_SHIFT)) S.Include(ssShift);
  if (Down(VK_CONTROL)) S.Include(ssCtrl);
  if (Down(VK_MENU)) S.Include(ssAlt);
  if (Down(VK_LBUTTON)) S.Include(ssLeft);
  if (Down(VK_RBUTTON)) S.Include(ssRight);
  if (Down(VK_MBUTTON)) S.Include(ssMiddle);
  return S;
}
