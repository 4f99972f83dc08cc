/*
 * Implements scrolling containers, forms, frames and data modules, and the global Application and
 * Screen they share. TApplication's loop takes messages from the queue, offers them to the hook,
 * the dialog handle and the key check, then dispatches them to the windows; forms handle theirs in
 * TCustomForm::Dispatch. Forms join Screen's list when constructed and leave it when destroyed,
 * and Screen records the active form and control. Constructors only mark that form data is wanted:
 * AfterConstruction reads it and then fires OnCreate. Forms_Initialize must run first, because a
 * form made without Screen is not listed.
 */
#include "platform/gui/Forms.h"

#include <algorithm>
#include <map>
#include <memory>
#include <filesystem>
#include <fstream>

#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/SysUtils.h"

ZEL_IMPLEMENT_CLASS(TControlScrollBar, u"Forms")
ZEL_IMPLEMENT_CLASS(TScrollingWinControl, u"Forms")
ZEL_IMPLEMENT_CLASS(TScrollBox, u"Forms")
ZEL_IMPLEMENT_CLASS(TCustomForm, u"Forms")
ZEL_IMPLEMENT_CLASS(TForm, u"Forms")
ZEL_IMPLEMENT_CLASS(TCustomFrame, u"Forms")
ZEL_IMPLEMENT_CLASS(TFrame, u"Forms")
ZEL_IMPLEMENT_CLASS(TApplication, u"Forms")
ZEL_IMPLEMENT_CLASS(TScreen, u"Forms")
ZEL_IMPLEMENT_CLASS(TDataModule, u"Forms")

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
// Posted to a form by Release; handled when the messages queued before it are done.
constexpr UINT CM_RELEASE_FORM = CM_RELEASE;

// Reads the form data of Instance's class and of each ancestor below StopAt, the
// most distant ancestor first, as inherited forms are stored. False when no class
// in the chain has data.
bool InitInheritedComponent(TComponent* Instance, TClass StopAt) {
  // For TMain derived from TBase derived from TForm, with TForm as StopAt, Chain becomes {TMain,
  // TBase}. Walking it backwards applies TBase's data first, so TMain's data finds the inherited
  // components present and can change them.
  std::vector<TClass> Chain;
  for (TClass C = Instance->ClassType(); C && C != StopAt; C = C->Parent) Chain.push_back(C);
  bool Any = false;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    if (InitComponentRes(String((*It)->Name), Instance)) Any = true;
  return Any;
}
}  // namespace

TCustomForm* GetParentForm(TControl* Control) { return Control ? Control->GetParentForm() : nullptr; }

namespace {
// The utility windows and their methods, by handle.
std::map<HWND, TWndMethod>& UtilWindows() {
  // A function-local static is built on first use, so the map is ready whatever the order in which
  // other globals are initialized.
  static std::map<HWND, TWndMethod> M;
  return M;
}

LRESULT UtilWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto It = UtilWindows().find(Wnd);
  // Messages sent while CreateWindowExW is still running find no entry here, since AllocateHWnd
  // stores the method after that call returns. They get default processing.
  if (It == UtilWindows().end() || !It->second) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  TMessage Message;
  Message.Msg = Msg;
  Message.WParam = WParam;
  Message.LParam = LParam;
  // A copy: the method may deallocate its own window.
  TWndMethod Method = It->second;
  try {
    Method(Message);
  } catch (Exception&) {
    // With no Application there is nobody to report to, so the exception leaves the window
    // procedure. Otherwise it is reported and the result set so far is returned.
    if (!Application) throw;
    Application->HandleException(nullptr);
  }
  return Message.Result;
}
}  // namespace

HWND AllocateHWnd(TWndMethod Method) {
  // The static's initializer registers the class once per program. A failed registration is
  // remembered too, so later calls throw at the check below without trying again. The handle
  // returned must be given back through DeallocateHWnd, which also drops the stored method.
  static const bool Registered = [] {
    WNDCLASSW WC{};
    WC.lpfnWndProc = &UtilWindowProc;
    WC.lpszClassName = u"TPUtilWindow";
    return RegisterClassW(&WC) != 0;
  }();
  if (!Registered) throw EOSError(u"Cannot register the utility window class");
  HWND Wnd = CreateWindowExW(0, u"TPUtilWindow", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!Wnd) throw EOSError(u"Cannot create a utility window");
  UtilWindows()[Wnd] = std::move(Method);
  return Wnd;
}

void DeallocateHWnd(HWND Wnd) {
  if (!Wnd) return;
  auto It = UtilWindows().find(Wnd);
  if (It == UtilWindows().end()) throw EInvalidOperation(u"Window is not a utility window");
  // The entry goes before the window does, so messages sent during DestroyWindow reach default
  // processing and not a method whose object may be half torn down. A handle that is not in the
  // map, including one already deallocated, throws above.
  UtilWindows().erase(It);
  DestroyWindow(Wnd);
}

Boolean ForegroundTask() {
  HWND W = GetForegroundWindow();
  // GetWindowThreadProcessId returns the thread, so this compares threads: a foreground window
  // owned by another thread of the same process gives false.
  return W && GetWindowThreadProcessId(W, nullptr) == GetCurrentThreadId();
}

void TCustomForm::SendCancelMode(TControl* Sender) {
  if (FActive && FActiveControl) FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
  // The capture is read after the active control has handled CM_CANCELMODE, so a control that let
  // go of the mouse there is not sent WM_CANCELMODE as well.
  if (HWND Cap = GetCapture()) {
    SendMessageW(Cap, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
}

namespace {
// The list that DisableTaskWindows hands out as an untyped pointer. It belongs to the caller until
// EnableTaskWindows takes it back and deletes it.
struct TTaskWindowList {
  HWND Active = nullptr;
  std::vector<HWND> Windows;
};

BOOL DisableTaskWindow(HWND Wnd, LPARAM Param) {
  auto* L = reinterpret_cast<TTaskWindowList*>(Param);
  // Only windows that are enabled now are recorded, so one that was disabled beforehand stays
  // disabled after EnableTaskWindows. This also lets calls nest: the inner list leaves out what
  // the outer one disabled.
  if (Wnd != L->Active && IsWindowVisible(Wnd) && IsWindowEnabled(Wnd) &&
      GetWindowThreadProcessId(Wnd, nullptr) == GetCurrentThreadId())
    L->Windows.push_back(Wnd);
  return TRUE;
}
}  // namespace

void* DisableTaskWindows(HWND ActiveWindow) {
  auto* L = new TTaskWindowList;
  L->Active = ActiveWindow;
  EnumWindows(&DisableTaskWindow, reinterpret_cast<LPARAM>(L));
  // Disabling waits until the enumeration is over, so message handlers triggered by EnableWindow
  // cannot change the set of windows while it is being walked.
  for (HWND W : L->Windows) EnableWindow(W, FALSE);
  return L;
}

void EnableTaskWindows(void* WindowList) {
  // Takes ownership, so a list may be passed once only; null is accepted and does nothing. Windows
  // destroyed in the meantime are skipped by the IsWindow test.
  std::unique_ptr<TTaskWindowList> L(static_cast<TTaskWindowList*>(WindowList));
  if (!L) return;
  for (HWND W : L->Windows)
    if (IsWindow(W)) EnableWindow(W, TRUE);
}

TCustomForm* ValidParentForm(TControl* Control) {
  TCustomForm* F = GetParentForm(Control);
  if (!F) throw EInvalidOperation(u"Control '" + (Control ? Control->Name() : String()) + u"' has no parent window");
  return F;
}

void TCustomForm::MouseWheelHandler(TMessage& Message) {
  // The wheel follows the keyboard focus. When the form itself has it, or no control does, the
  // inherited handler takes the message instead.
  if (FFocusedControl && FFocusedControl != this)
    Message.Result = FFocusedControl->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
  else
    TScrollingWinControl::MouseWheelHandler(Message);
}

TBitmap* TCustomForm::GetFormImage() {
  // The caller owns the returned bitmap. The background is filled first so that areas no control
  // paints show the form's colour, and a failure on the way deletes the bitmap before the
  // exception goes on.
  auto* B = new TBitmap();
  try {
    TRect C = GetClientRect();
    B->SetWidth(C.Width());
    B->SetHeight(C.Height());
    B->Canvas()->Brush()->SetColor(FColor);
    B->Canvas()->FillRect(Rect(0, 0, C.Width(), C.Height()));
    // PaintTo draws in client coordinates: the client area, without the frame.
    PaintTo(B->Canvas()->GetHandle(), 0, 0);
  } catch (...) {
    delete B;
    throw;
  }
  return B;
}

// ---- TControlScrollBar / TScrollingWinControl -----------------------------------------

void TControlScrollBar::RegisterMembers() {
  Published<TControlScrollBar>()
      .Property(u"Position", &TControlScrollBar::GetPosition, &TControlScrollBar::SetPosition, Default(0))
      // With AutoScroll the range follows the children: nothing of the bar's own.
      .Property(u"Range", &TControlScrollBar::GetRange, &TControlScrollBar::SetRange,
                Stored(&TControlScrollBar::IsRangeStored), Default(0))
      .Property(u"Visible", &TControlScrollBar::GetVisible, &TControlScrollBar::SetVisible, Default(true));
}

Boolean TControlScrollBar::IsRangeStored() const { return !FControl->AutoScroll(); }

Boolean TControlScrollBar::IsScrollBarVisible() const {
  if (!FVisible) return false;
  Integer Extent = FKind == SB_HORZ ? FControl->ClientWidth() : FControl->ClientHeight();
  // A range equal to the client extent needs no bar: with a client width of 300, a range of 300
  // gives false and 301 gives true.
  return FRange > Extent;
}

void TControlScrollBar::Assign(TPersistent* Source) {
  auto* B = dynamic_cast<TControlScrollBar*>(Source);
  if (!B) {
    TPersistent::Assign(Source);
    return;
  }
  Increment = B->Increment;
  // The field is set directly because SetRange refreshes the bar anyway. Range must come before
  // position, since SetPosition clamps against it: with an old range of 0, a copied position of 50
  // would end as 0. When the control scrolls automatically, the copied range is replaced at once
  // by the measured one.
  FVisible = B->FVisible;
  SetRange(B->FRange);
  SetPosition(B->FPosition);
}

void TControlScrollBar::ChangeBiDiPosition() {
  if (FKind != SB_HORZ || !IsScrollBarVisible()) return;
  // Mirrors the position within the scrollable distance. With a range of 500 and a client width of
  // 200 that distance is 300, so position 100 becomes 200, and a second call brings it back to
  // 100.
  SetPosition(std::max(0, FRange - FControl->ClientWidth()) - FPosition);
}

void TControlScrollBar::SetPosition(Integer Value) {
  Integer Extent = FKind == SB_HORZ ? FControl->ClientWidth() : FControl->ClientHeight();
  // The largest position leaves the last page in view, and content smaller than the client area
  // allows only 0. Callers rely on this clamp and may pass values outside the range.
  Value = std::clamp(Value, 0, std::max(0, FRange - Extent));
  if (Value == FPosition) return;
  // The children move against the scroll direction. Going from position 100 to 300 gives a Delta
  // of -200, so they shift 200 pixels left or up.
  Integer Delta = FPosition - Value;
  FPosition = Value;
  if (FKind == SB_HORZ)
    FControl->ScrollContents(Delta, 0);
  else
    FControl->ScrollContents(0, Delta);
  Update();
}

void TControlScrollBar::SetRange(Integer Value) {
  FRange = std::max(Value, 0);
  FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(Boolean V) {
  FVisible = V;
  FControl->UpdateScrollBars();
}

void TControlScrollBar::Update() {
  // Without a window there is no bar to set. TScrollingWinControl::CreateWnd calls
  // UpdateScrollBars once the window exists, which brings it up to date.
  if (!FControl->HandleAllocated()) return;
  SCROLLINFO SI;
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  // nMax is inclusive, so a range of 500 is given as 0 to 499. With a page of 200 the system then
  // lets the thumb travel to 300, the same limit SetPosition uses.
  SI.nMax = IsScrollBarVisible() ? FRange - 1 : 0;
  SI.nPage = static_cast<UINT>(FKind == SB_HORZ ? FControl->ClientWidth() : FControl->ClientHeight());
  SI.nPos = FPosition;
  SetScrollInfo(FControl->Handle(), FKind, &SI, TRUE);
  ShowScrollBar(FControl->Handle(), FKind, IsScrollBarVisible());
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {
  // The bars are owned by this control and deleted in its destructor. They hold a pointer back to
  // it and call it from their setters.
  FHorzScrollBar = new TControlScrollBar(this, SB_HORZ);
  FVertScrollBar = new TControlScrollBar(this, SB_VERT);
  FControlStyle.Include(csAcceptsControls);
}

TScrollingWinControl::~TScrollingWinControl() {
  delete FHorzScrollBar;
  delete FVertScrollBar;
}

void TScrollingWinControl::RegisterMembers() {
  Published<TScrollingWinControl>()
      .Property(u"AutoScroll", &TScrollingWinControl::GetAutoScroll, &TScrollingWinControl::SetAutoScroll, Default(true))
      .Property(u"HorzScrollBar", &TScrollingWinControl::GetHorzScrollBar, &TScrollingWinControl::SetHorzScrollBar)
      .Property(u"VertScrollBar", &TScrollingWinControl::GetVertScrollBar, &TScrollingWinControl::SetVertScrollBar);
}

void TScrollingWinControl::SetAutoScroll(Boolean V) {
  FAutoScroll = V;
  UpdateScrollBars();
}

void TScrollingWinControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // With these class styles a resize would invalidate the whole client area. Without them only the
  // newly exposed part is repainted.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TScrollingWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBars();
}

void TScrollingWinControl::EnableAutoRange() {
  // Surplus calls are ignored so the counter cannot go below zero. When calls are nested, only the
  // outermost one measures the range again.
  if (FAutoRangeCount == 0) return;
  if (--FAutoRangeCount == 0) UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
  // Showing or hiding a bar changes the client size, which can realign the children and come back
  // here through AlignControls. The counter makes such nested calls return at once.
  if (FUpdatingScrollBars) return;
  ++FUpdatingScrollBars;
  if (FAutoScroll && FAutoRangeCount == 0) {
    // The range is what the children need, measured from the unscrolled origin.
    Integer W = 0, H = 0;
    for (TControl* C : AllChildren()) {
      // Aligned children are left out because their size follows the client area; counting them
      // would make the range depend on the space it is meant to describe.
      if (!C->Visible() || C->Align() != alNone) continue;
      // Child positions are already shifted by the scrolling, so the scroll position is added
      // back. A child 350 wide that sits at -100 after scrolling by 100 still gives 350.
      W = std::max(W, C->Left() + C->Width() + FHorzScrollBar->FPosition);
      H = std::max(H, C->Top() + C->Height() + FVertScrollBar->FPosition);
    }
    // Written straight to the fields, as SetRange would call back into this method. Both ranges
    // are known before either bar is updated.
    FHorzScrollBar->FRange = W;
    FVertScrollBar->FRange = H;
  }
  FHorzScrollBar->Update();
  FVertScrollBar->Update();
  --FUpdatingScrollBars;
}

void TScrollingWinControl::ScrollContents(Integer DX, Integer DY) {
  // Alignment is held off while the children move, so that no layout pass runs with some of them
  // shifted and others not.
  DisableAlign();
  for (TControl* C : AllChildren()) {
    C->FControlState.Include(csAlignmentNeeded);
    C->SetBounds(C->Left() + DX, C->Top() + DY, C->Width(), C->Height());
    C->FControlState.Exclude(csAlignmentNeeded);
  }
  // The level is lowered directly and no realignment is requested here: the children moved by the
  // same amount, so their arrangement is unchanged.
  --FAlignLevel;
  Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* AControl) {
  if (!AControl || !ContainsControl(AControl)) return;
  TRect R = AControl->BoundsRect();
  // A control nested deeper has bounds relative to its own parent. They are taken through screen
  // coordinates into this control's client area, which is what the comparisons below need.
  if (AControl->Parent() != this) {
    TPoint P = ScreenToClient(AControl->Parent()->ClientToScreen({R.Left, R.Top}));
    R = Rect(P.X, P.Y, P.X + R.Width(), P.Y + R.Height());
  }
  Integer CW = ClientWidth(), CH = ClientHeight();
  // With a client width of 200, a control spanning 180 to 260 scrolls by 60, just enough to show
  // its right edge. One spanning 50 to 400 scrolls by min(200, 50) = 50, so the left edge of a
  // control too wide to fit stays visible. The vertical part works alike.
  if (R.Left < 0)
    FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + R.Left);
  else if (R.Right > CW)
    FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + std::min(R.Right - CW, R.Left));
  if (R.Top < 0)
    FVertScrollBar->SetPosition(FVertScrollBar->FPosition + R.Top);
  else if (R.Bottom > CH)
    FVertScrollBar->SetPosition(FVertScrollBar->FPosition + std::min(R.Bottom - CH, R.Top));
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  TWinControl::AlignControls(AControl, Rect);
  // Alignment may have moved or resized children, so the ranges are measured again after it.
  UpdateScrollBars();
}

void TScrollingWinControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_HSCROLL || Message.Msg == WM_VSCROLL) {
    // A zero LParam means the window's own scroll bar. Otherwise it is the handle of a separate
    // scroll bar control, and the message goes on to the inherited Dispatch.
    if (Message.LParam == 0) {
      TControlScrollBar* B = Message.Msg == WM_HSCROLL ? FHorzScrollBar : FVertScrollBar;
      Integer Page = Message.Msg == WM_HSCROLL ? ClientWidth() : ClientHeight();
      switch (LOWORD(Message.WParam)) {
        case SB_LINEUP: B->SetPosition(B->FPosition - B->Increment); break;
        case SB_LINEDOWN: B->SetPosition(B->FPosition + B->Increment); break;
        case SB_PAGEUP: B->SetPosition(B->FPosition - Page); break;
        case SB_PAGEDOWN: B->SetPosition(B->FPosition + Page); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: B->SetPosition(static_cast<SmallInt>(HIWORD(Message.WParam))); break;
        case SB_TOP: B->SetPosition(0); break;
        // Passes the full range and leaves the limit to SetPosition: a range of 500 in a client
        // height of 200 ends at 300. The line and page steps may overshoot in the same way.
        case SB_BOTTOM: B->SetPosition(B->FRange); break;
        default: break;
      }
      return;
    }
  }
  TWinControl::Dispatch(Message);
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  FTabStop = false;
}

// ---- TCustomForm ------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner, Integer) : TScrollingWinControl(AOwner) {
  FFormState.Include(fsCreating);
  FVisible = false;
  FColor = clBtnFace;
  FParentColor = false;
  FParentFont = false;
  FBrush->SetColor(FColor);
  FCanvas = new TControlCanvas();
  static_cast<TControlCanvas*>(FCanvas)->SetControl(this);
  FIcon = new TIcon();
  FIcon->OnChange = Bind(this, &TCustomForm::IconChanged);
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FLeft = 0;
  FTop = 0;
  FWidth = 320;
  FHeight = 240;
  // Forms made before Screen exists are not in its list, and code that walks the list, such as
  // ShowModal disabling the others, does not see them.
  if (Screen) Screen->AddForm(this);
  // A form made new has nothing left to read; the resource constructor marks itself again.
  FFormState.Exclude(fsCreating);
}

TCustomForm::TCustomForm(TComponent* AOwner) : TCustomForm(AOwner, 0) {
  // Set after the delegated constructor has run, because that one clears fsCreating at its end.
  // The mark keeps the form in creation until AfterConstruction. A form made through the
  // two-parameter constructor lacks it, so no data is read for it and OnCreate does not fire.
  FFormState.Include(fsCreating);
  FFormState.Include(fsVisible);
}

void TCustomForm::ReadFormResource() {
  // fsVisible marks the constructor that reads its form data.
  if (!FFormState.Contains(fsVisible)) return;
  // Cleared before reading, so the data is read once even if this is called again.
  FFormState.Exclude(fsVisible);
  InitInheritedComponent(this, TForm::StaticClass());
}

void TCustomForm::AfterConstruction() {
  TScrollingWinControl::AfterConstruction();
  // Makes repeated calls harmless: EndCreation and AdoptForm may both lead here, and after the
  // first completed pass nothing below runs again. The mark is dropped after reading but before
  // OnCreate, so handlers read from the form data are already connected, and an exception from
  // OnCreate still leaves a form that gets its OnDestroy.
  if (!FFormState.Contains(fsCreating)) return;
  ReadFormResource();
  FFormState.Exclude(fsCreating);
  DoCreate();
}

void TCustomForm::EndCreation() {
  if (FFormState.Contains(fsCreating)) AfterConstruction();
}

TCustomForm::~TCustomForm() {
  if (Screen) Screen->RemoveForm(this);
  // Clearing the main form also ends TApplication::Run, which leaves its loop when there is none.
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
  delete FCanvas;
  FCanvas = nullptr;
  // The window (if any) is gone by now: nothing refers to the icon's handle.
  delete FIcon;
  FIcon = nullptr;
}

void TCustomForm::IconChanged(TObject*) {
  // A form without a window has nothing to update yet; CreateWnd calls this again once there is
  // one.
  if (!FHandle) return;
  // A form without an icon of its own shows the application's.
  TIcon* I = !FIcon->Empty() || !Application ? FIcon : Application->Icon();
  HICON H = I->Empty() ? nullptr : I->GetHandle();
  SendMessageW(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(H));
  SendMessageW(FHandle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(H));
}

void TCustomForm::BeforeDestruction() {
  // A form whose construction never finished (its form data failed) gets no OnDestroy.
  if (!FFormState.Contains(fsCreating)) DoDestroy();
  // The window is destroyed here and not left to the base destructors, because the object is still
  // a complete form at this point and messages sent during the destruction reach its own
  // overrides.
  if (FHandle) DestroyHandle();
  TScrollingWinControl::BeforeDestruction();
}

void TCustomForm::RegisterMembers() {
  Published<TCustomForm>()
      // A form that scrolls is stored by its outer size, one that does not by its
      // client area; its colour always, its font unless taken from the parent.
      .Property(u"Width", &TControl::GetWidth, &TControl::SetWidth, Stored(&TCustomForm::IsFormSizeStored))
      .Property(u"Height", &TControl::GetHeight, &TControl::SetHeight, Stored(&TCustomForm::IsFormSizeStored))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"),
                Stored(&TControl::IsOwnColorStored), NoDefault())
      .Property(u"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont, Default(false))
      .Property(u"Visible", &TControl::GetVisible, &TControl::SetVisible, Default(false))
      .Property(u"BorderStyle", &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle, Default(bsSizeable))
      .Property(u"BorderIcons", &TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons,
                Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize}))
      .Property(u"ClientWidth", &TCustomForm::GetClientWidth, &TCustomForm::SetClientWidth,
                Stored(&TCustomForm::IsClientSizeStored))
      .Property(u"ClientHeight", &TCustomForm::GetClientHeight, &TCustomForm::SetClientHeight,
                Stored(&TCustomForm::IsClientSizeStored))
      .Property(u"FormStyle", &TCustomForm::GetFormStyle, &TCustomForm::SetFormStyle, Default(fsNormal))
      .Property(u"KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview, Default(false))
      .Property(u"Position", &TCustomForm::GetPosition, &TCustomForm::SetPosition, Default(poDesigned))
      .Property(u"WindowState", &TCustomForm::GetWindowState, &TCustomForm::SetWindowState, Default(wsNormal))
      .Property(u"ActiveControl", &TCustomForm::GetActiveControl, &TCustomForm::SetActiveControl)
      .Property(u"ModalResult", &TCustomForm::GetModalResult, &TCustomForm::SetModalResult, Stored(false))
      .Property(u"Icon", &TCustomForm::GetIcon, &TCustomForm::SetIcon)
      .Property(u"Menu", &TCustomForm::GetMenu, &TCustomForm::SetMenu)
      .Property(u"OldCreateOrder", &TCustomForm::GetOldCreateOrder, &TCustomForm::SetOldCreateOrder)
      .Property(u"Scaled", &TCustomForm::GetScaled, &TCustomForm::SetScaled, Default(true))
      .Property(u"PixelsPerInch", &TCustomForm::GetPixelsPerInch, &TCustomForm::SetPixelsPerInch, Stored(false))
      .Event(u"OnActivate", &TCustomForm::OnActivate)
      .Event(u"OnClose", &TCustomForm::OnClose)
      .Event(u"OnCloseQuery", &TCustomForm::OnCloseQuery)
      .Event(u"OnCreate", &TCustomForm::OnCreate)
      .Event(u"OnDeactivate", &TCustomForm::OnDeactivate)
      .Event(u"OnDestroy", &TCustomForm::OnDestroy)
      .Event(u"OnHelp", &TCustomForm::OnHelp)
      .Event(u"OnHide", &TCustomForm::OnHide)
      .Event(u"OnPaint", &TCustomForm::OnPaint)
      .Event(u"OnShortCut", &TCustomForm::OnShortCut)
      .Event(u"OnShow", &TCustomForm::OnShow)
      .Order({u"Action", u"ActiveControl", u"Align", u"AlphaBlend", u"AlphaBlendValue", u"Anchors", u"AutoScroll",
              u"AutoSize", u"BiDiMode", u"BorderIcons", u"BorderStyle", u"BorderWidth", u"Caption", u"ClientHeight",
              u"ClientWidth", u"Color", u"TransparentColor", u"TransparentColorValue", u"Constraints", u"Ctl3D",
              u"UseDockManager", u"DefaultMonitor", u"DockSite", u"DragKind", u"DragMode", u"Enabled",
              u"ParentFont", u"Font", u"FormStyle", u"HelpFile", u"HorzScrollBar", u"Icon", u"KeyPreview",
              u"Menu", u"OldCreateOrder", u"ObjectMenuItem", u"ParentBiDiMode", u"PixelsPerInch", u"PopupMenu",
              u"Position", u"PrintScale", u"Scaled", u"ScreenSnap", u"ShowHint", u"SnapBuffer", u"VertScrollBar",
              u"Visible", u"WindowState", u"WindowMenu", u"OnActivate", u"OnCanResize", u"OnClick", u"OnClose",
              u"OnCloseQuery", u"OnConstrainedResize", u"OnContextPopup", u"OnCreate", u"OnDblClick",
              u"OnDestroy", u"OnDeactivate", u"OnDockDrop", u"OnDockOver", u"OnDragDrop", u"OnDragOver",
              u"OnEndDock", u"OnGetSiteInfo", u"OnHide", u"OnHelp", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp",
              u"OnMouseDown", u"OnMouseMove", u"OnMouseUp", u"OnMouseWheel", u"OnMouseWheelDown",
              u"OnMouseWheelUp", u"OnPaint", u"OnResize", u"OnShortCut", u"OnShow", u"OnStartDock",
              u"OnUnDock"});
}

void TCustomForm::SetPixelsPerInch(Integer V) {
  // Zero and negative values are ignored, so the resolution set before stays.
  if (V > 0) FPixelsPerInch = V;
}

void TCustomForm::DefineProperties(TFiler* Filer) {
  // PixelsPerInch gets a writer but no reader below: the published property of that name does the
  // reading, and its Stored(false) leaves the writing to this method.
  TScrollingWinControl::DefineProperties(Filer);
  // Written after the published properties, as form data always has them: the
  // resolution the form was designed at and the height of its font's text there
  // (the one read is kept, the installed fonts measuring differently).
  Filer->DefineProperty(u"PixelsPerInch", nullptr, [this](TWriter* W) { W->WriteInteger(GetPixelsPerInch()); },
                        true);
  Filer->DefineProperty(
      u"TextHeight", [this](TReader* R) { FTextHeight = R->ReadInteger(); },
      [this](TWriter* W) { W->WriteInteger(FTextHeight > 0 ? FTextHeight : MeasureTextHeight()); }, true);
}

Integer TCustomForm::MeasureTextHeight() {
  // A one-pixel bitmap is enough to get a canvas, so the text can be measured without the form
  // having a window.
  TBitmap B;
  B.SetWidth(1);
  B.SetHeight(1);
  B.Canvas()->SetFont(GetFont());
  return B.Canvas()->TextHeight(u"0");
}

void TCustomForm::Loaded() {
  // Designed at another resolution: sizes, positions and fonts follow the screen's.
  Integer ScreenPpi = ScreenPixelsPerInch();
  // A form designed at 96 on a screen of 144 is scaled by 144/96, one and a half times.
  if (FScaled && FPixelsPerInch > 0 && FPixelsPerInch != ScreenPpi) ScaleBy(ScreenPpi, FPixelsPerInch);
  // Zero marks the scaling as done: the test above fails for it, so another Loaded does not
  // enlarge the form twice.
  FPixelsPerInch = 0;
  TScrollingWinControl::Loaded();
  // The data may name a control that did not end up inside this form; keeping it would direct the
  // focus outside.
  if (FActiveControl && !ContainsControl(FActiveControl)) FActiveControl = nullptr;
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
  // Action comes in holding the caller's default, and keeps it when there is no handler or the
  // handler leaves it alone.
  if (OnClose) OnClose(this, Action);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  // The border is part of the styles that CreateParams works out, so the window is made again
  // instead of being changed in place. SetBorderIcons does the same for its buttons.
  RecreateWnd();
}
void TCustomForm::SetBorderIcons(TBorderIcons V) {
  if (FBorderIcons == V) return;
  FBorderIcons = V;
  RecreateWnd();
}
void TCustomForm::SetFormStyle(TFormStyle V) {
  if (FFormStyle == V) return;
  FFormStyle = V;
  // Stay-on-top can be switched on a live window. Without one, CreateParams and CreateWnd apply
  // the style later.
  if (FHandle)
    SetWindowPos(FHandle, V == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
void TCustomForm::SetWindowState(TWindowState V) {
  if (FWindowState == V) return;
  // Worked out before FWindowState is overwritten, so that leaving the minimized state counts as
  // well as entering it. A change between normal and maximized is not reported to the hook.
  const Boolean Minimizing = V == wsMinimized || FWindowState == wsMinimized;
  FWindowState = V;
  if (Minimizing && Application && Application->Hook && Application->MainForm() == this)
    Application->Hook->HookWindowState(V == wsMinimized);
  // A hidden form just remembers the state, and SetVisibleState picks the matching show command
  // later.
  if (FHandle && FVisible)
    ShowWindow(FHandle, V == wsMaximized ? SW_SHOWMAXIMIZED : V == wsMinimized ? SW_SHOWMINIMIZED : SW_RESTORE);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TScrollingWinControl::CreateParams(Params);
  // Assigned, not added: the style bits the base class chose are dropped and the form builds its
  // own set. The window class settings from the inherited call are kept.
  Params.Style = WS_CLIPCHILDREN;
  Params.ExStyle = 0;
  Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
  // A form placed in another window is a plain child, so border style, icons, stay-on-top and the
  // main form as owner apply only in the other branch.
  if (FParent || FParentWindow) {
    Params.Style |= WS_CHILD | WS_CLIPSIBLINGS;
  } else {
    Params.Style |= WS_POPUP;
    switch (FBorderStyle) {
      case bsNone: break;
      case bsSingle: case bsToolWindow: Params.Style |= WS_CAPTION | WS_BORDER; break;
      case bsSizeable: case bsSizeToolWin: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
      case bsDialog: Params.Style |= WS_CAPTION | WS_DLGFRAME; Params.ExStyle |= WS_EX_DLGMODALFRAME; break;
    }
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
    // The minimize and maximize buttons depend on the system menu icon: without biSystemMenu they
    // are left out even if requested. Dialog and tool window borders get the menu but not these
    // two buttons.
    if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) {
      Params.Style |= WS_SYSMENU;
      if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
        if (FBorderIcons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
        if (FBorderIcons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
      }
    }
    if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    // Other top-level forms are owned by the main form's window, which keeps them above it and
    // hides them when it is minimized. HandleAllocated is asked first so that making this window
    // does not create the main one as a side effect.
    if (Application && Application->MainForm() && Application->MainForm() != this &&
        Application->MainForm()->HandleAllocated())
      Params.WndParent = Application->MainForm()->Handle();
  }
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  if (!FIcon->Empty() || (Application && !Application->Icon()->Empty())) IconChanged(FIcon);
  if (FFormStyle == fsStayOnTop)
    SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::UpdateBoundsRect(const TRect& R) { TWinControl::UpdateBoundsRect(R); }

void TCustomForm::PaintWindow(HDC DC) {
  FCanvas->Lock();
  try {
    // The device context is lent for this call. It is detached before the canvas is unlocked on
    // both paths, so later drawing cannot use a context that is no longer valid.
    FCanvas->SetHandle(DC);
    if (IDesignerHook* D = FDesigner) D->PaintGrid();
    Paint();
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
    throw;
  }
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

TRect TCustomForm::GetClientRect() {
  if (FHandle || FParent || FParentWindow) return TScrollingWinControl::GetClientRect();
  TCreateParams Params;
  CreateParams(Params);
  // Before the window exists, the frame is worked out from the styles it will get: adjusting an
  // empty rectangle leaves just the borders and caption. If those take 16 by 39, the default 320
  // by 240 form has a client area of 304 by 201.
  TRect Frame;
  AdjustWindowRectEx(&Frame, Params.Style, FALSE, Params.ExStyle);
  return Rect(0, 0, std::max(0, FWidth - Frame.Width()), std::max(0, FHeight - Frame.Height()));
}

Boolean TCustomForm::Showing() {
  if (FHandle) return IsWindowVisible(FHandle) != FALSE;
  return false;
}

void TCustomForm::PlaceForm() {
  // SetVisibleState calls this on every showing, so a centred form that was moved returns to the
  // centre when shown again. Positions other than the four centring ones leave the bounds as they
  // are.
  if (FParent || FParentWindow) return;
  Integer X = FLeft, Y = FTop;
  TRect Center;
  bool HasCenter = false;
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
      Center = Rect(0, 0, Screen ? Screen->Width() : 0, Screen ? Screen->Height() : 0);
      HasCenter = true;
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* Ref = nullptr;
      // An owner that is not a form, such as Application, gives null here, and the main form is
      // tried next. If that is missing or is this very form, the screen is used.
      if (FPosition == poOwnerFormCenter) Ref = dynamic_cast<TCustomForm*>(Owner());
      if (!Ref && Application) Ref = Application->MainForm();
      if (Ref && Ref != this) {
        Center = Ref->BoundsRect();
        HasCenter = true;
      } else {
        Center = Rect(0, 0, Screen ? Screen->Width() : 0, Screen ? Screen->Height() : 0);
        HasCenter = true;
      }
      break;
    }
    default: break;
  }
  if (HasCenter) {
    // Over a form at 100 that is 400 wide, a form 200 wide lands at 100 + (400 - 200) / 2 = 200.
    // The clamp then keeps it on the screen, and a form larger than the screen starts at 0 so its
    // caption stays reachable.
    X = Center.Left + (Center.Width() - FWidth) / 2;
    Y = Center.Top + (Center.Height() - FHeight) / 2;
    if (Screen) {
      X = std::clamp(X, 0, std::max(0, Screen->Width() - FWidth));
      Y = std::clamp(Y, 0, std::max(0, Screen->Height() - FHeight));
    }
    SetBounds(X, Y, FWidth, FHeight);
  }
}

void TCustomForm::SetVisibleState(Boolean Value) {
  if (Value) {
    if (!FHandle) HandleNeeded();
    PlaceForm();
    // OnShow runs after placing but before the window appears, so what it changes is not seen
    // changing. FVisible follows it, so a handler that throws leaves the form marked hidden.
    DoShow();
    FVisible = true;
    if (FAlign != alNone && !FParent && !FParentWindow && Screen) Screen->Realign();
    int Cmd = FWindowState == wsMaximized ? SW_SHOWMAXIMIZED : FWindowState == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOW;
    ShowWindow(FHandle, Cmd);
    for (TWinControl* W : FWinControls) W->UpdateShowing();
    if (!FParent && !FParentWindow) {
      SetActiveWindow(FHandle);
      // With no active control chosen, the first suitable one in forward order becomes it. If
      // there is none, or it cannot take the focus, the form's own window gets the focus and key
      // messages still arrive.
      if (!FActiveControl) {
        if (TWinControl* First = FindNextControl(nullptr, true, true, false)) FActiveControl = First;
      }
      if (FActiveControl && FActiveControl->CanFocus()) FocusControl(FActiveControl);
      else ::SetFocus(FHandle);
    }
  } else {
    FVisible = false;
    if (FHandle) ShowWindow(FHandle, SW_HIDE);
    DoHide();
  }
}

void TCustomForm::Show() {
  // A form already on screen is just raised: OnShow does not fire again and the form is not placed
  // anew.
  if (FVisible && FHandle && IsWindowVisible(FHandle)) {
    BringWindowToTop(FHandle);
    return;
  }
  SetVisibleState(true);
}

void TCustomForm::Hide() {
  if (!FVisible) return;
  SetVisibleState(false);
}

void TCustomForm::Dispatch(TMessage& Message) {
  const Boolean IsMain = Application && Application->FMainForm == this;
  // Hooks see the main form's messages before the form does, and a hook that returns true ends the
  // processing here.
  if (IsMain && Application->CallMainWindowHooks(Message)) return;
  switch (Message.Msg) {
    case CM_CHILDKEY:
      if (WantChildKey(reinterpret_cast<TControl*>(Message.LParam), Message)) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_SETTINGCHANGE:
      // The application has no window of its own unless asked: its main form hears for it.
      if (IsMain && !Application->Handle()) Application->SettingChange(Message);
      break;
    case CM_VISIBLECHANGED:
      // SetVisible on a form: show or hide as Show/Hide do (FVisible is already set).
      if (FVisible) {
        // Put back to false so that OnShow finds the form still hidden, exactly as when Show is
        // called.
        FVisible = false;
        SetVisibleState(true);
      } else if (FHandle && IsWindowVisible(FHandle)) {
        FVisible = true;
        SetVisibleState(false);
      }
      return;
    case WM_ACTIVATEAPP:
      if (Application && Application->Hook) Application->Hook->HookActivation(Message.WParam != 0);
      break;
    case WM_GETMINMAXINFO:
      // The window's own sizing and the desktop's keep the form's constraints.
      if (auto* M = reinterpret_cast<MINMAXINFO*>(Message.LParam); M && FConstraints) {
        // A constraint of 0 means no limit, so the system's own value is left in place for it.
        if (FConstraints->MinWidth() > 0) M->ptMinTrackSize.X = FConstraints->MinWidth();
        if (FConstraints->MinHeight() > 0) M->ptMinTrackSize.Y = FConstraints->MinHeight();
        if (FConstraints->MaxWidth() > 0) M->ptMaxTrackSize.X = FConstraints->MaxWidth();
        if (FConstraints->MaxHeight() > 0) M->ptMaxTrackSize.Y = FConstraints->MaxHeight();
      }
      break;
    case WM_MOVE:
      // Moved by its caption or by the desktop's window manager.
      if (!FParent && !FParentWindow && FHandle) {
        TRect R = GetWindowRect(FHandle);
        // A form whose window another window holds (a design surface) is placed in
        // that window's client coordinates, as its bounds are set.
        TPoint P{R.Left, R.Top};
        if ((GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) != 0)
          if (HWND Holder = ::GetParent(FHandle)) P = ::ScreenToClient(Holder, P);
        // Stored directly, because the window is already there; going through SetBounds would ask
        // for the same move again.
        FLeft = P.X;
        FTop = P.Y;
      }
      break;
    case WM_SIZE:
      // Minimized, maximized or restored by its caption buttons or the desktop.
      if (!FParent && !FParentWindow && FHandle && IsWindowVisible(FHandle)) {
        // Size messages of a hidden window are ignored by the test above, so they cannot overwrite
        // the state chosen for the next showing. SIZE_RESTORED also comes with ordinary resizing,
        // hence the extra checks before the state becomes normal.
        if (Message.WParam == SIZE_MINIMIZED) FWindowState = wsMinimized;
        else if (Message.WParam == SIZE_MAXIMIZED) FWindowState = wsMaximized;
        else if (Message.WParam == SIZE_RESTORED && !IsIconic(FHandle) && !IsZoomed(FHandle)) FWindowState = wsNormal;
      }
      break;
    case WM_CLOSE:
      // A modal form just records the result here. The loop in ShowModal notices it and does the
      // closing, including OnCloseQuery and OnClose.
      if (FFormState.Contains(fsModal))
        FModalResult = mrCancel;
      else
        Close();
      return;
    case WM_ACTIVATE: {
      Boolean Now = LOWORD(Message.WParam) != WA_INACTIVE;
      // Repeated messages with the same state fire no second event. Screen learns of the form
      // before Activate runs, so an OnActivate handler finds it as the active form.
      if (Now != FActive) {
        FActive = Now;
        if (Now) {
          if (Screen) Screen->SetActiveForm(this);
          Activate();
        } else {
          Deactivate();
        }
      }
      DefaultHandler(Message);
      return;
    }
    case WM_SETFOCUS:
      // The form's own window got the focus: hand it on to the active control.
      if (FActiveControl && FActiveControl != this && FActiveControl->CanFocus() && FActiveControl->HandleAllocated()) {
        ::SetFocus(FActiveControl->Handle());
        return;
      }
      break;
    case CM_DIALOGKEY:
      if (Message.WParam == VK_TAB) {
        TShiftState Shift = TShiftState::FromMask(static_cast<Cardinal>(Message.LParam));
        SelectNext(FActiveControl, !Shift.Contains(ssShift), true);
        Message.Result = 1;
        return;
      }
      if (Message.WParam == VK_LEFT || Message.WParam == VK_RIGHT || Message.WParam == VK_UP ||
          Message.WParam == VK_DOWN) {
        // Right and Down go forward, Left and Up backward, among the controls of the same parent.
        // The key counts as handled even when there is no neighbour to go to.
        if (FActiveControl && FActiveControl->Parent()) {
          Boolean Fwd = Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN;
          if (TWinControl* N = FActiveControl->Parent()->FindNextControl(FActiveControl, Fwd, false, true))
            N->SetFocus();
          Message.Result = 1;
          return;
        }
      }
      TScrollingWinControl::Dispatch(Message);
      return;
    case CM_RELEASE_FORM:
      // The object is gone after this call, so the method must return without touching a member.
      Free(this);
      return;
    default: break;
  }
  TScrollingWinControl::Dispatch(Message);
}

Boolean TCustomForm::DoKeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  // A handler that sets Key to 0 swallows it: KeyDown is skipped and the result is true. DoKeyUp
  // and DoKeyPress follow the same rule.
  if (Key) KeyDown(Key, Shift);
  return Key == 0;
}
Boolean TCustomForm::DoKeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
  if (Key) KeyUp(Key, Shift);
  return Key == 0;
}
Boolean TCustomForm::DoKeyPress(Char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
  if (Key) KeyPress(Key);
  return Key == 0;
}

Boolean TCustomForm::CloseQuery() {
  Boolean CanClose = true;
  if (OnCloseQuery) OnCloseQuery(this, CanClose);
  return CanClose;
}

void TCustomForm::Close() {
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // The default OnClose may change. For the main form it is caFree, which does not delete the form
  // below: it is hidden and the application terminates, while other forms are released.
  TCloseAction Action = caHide;
  if (Application && Application->MainForm() == this) Action = caFree;
  DoClose(Action);
  switch (Action) {
    case caNone: return;
    case caHide: Hide(); return;
    case caMinimize: SetWindowState(wsMinimized); return;
    case caFree:
      if (Application && Application->MainForm() == this) {
        Hide();
        Application->Terminate();
      } else {
        Release();
      }
      return;
  }
}

void TCustomForm::Release() {
  // Posted, so the handler that asked (often this form's own button) returns first.
  PostMessageW(Handle(), CM_RELEASE_FORM, 0, 0);
}

TModalResult TCustomForm::ShowModal() {
  if (FVisible || !FEnabled || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation(u"Cannot make a visible window modal");
  if (GetCapture()) SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  FFormState.Include(fsModal);
  // Every other top-level form is disabled while this one runs.
  std::vector<HWND> Disabled;
  if (Screen)
    for (Integer I = 0; I < Screen->FormCount(); ++I) {
      TCustomForm* F = Screen->Forms(I);
      if (F != this && F->HandleAllocated() && !F->FParent && IsWindowEnabled(F->FHandle)) {
        EnableWindow(F->FHandle, FALSE);
        Disabled.push_back(F->FHandle);
      }
    }
  // Taken before Show moves the focus, to be given back at the end.
  TWinControl* SaveFocus = Screen ? Screen->ActiveControl() : nullptr;
  if (Application) ++Application->FModalLevel;
  auto Restore = [&]() {
    if (Application) --Application->FModalLevel;
    for (HWND H : Disabled)
      if (IsWindow(H)) EnableWindow(H, TRUE);
    FFormState.Exclude(fsModal);
  };
  TModalResult Result = mrNone;
  try {
    FModalResult = mrNone;
    Show();
    NotifyModalWindowOpening(FHandle);
    for (;;) {
      // A result set earlier, for instance by OnShow, skips the waiting and is handled at once. On
      // termination the loop ends with mrNone as the result.
      if (FModalResult == mrNone) {
        if (Application->Terminated()) break;
        Application->HandleMessage();
      }
      if (FModalResult != mrNone) {
        // The close is asked like any other: OnCloseQuery may refuse.
        if (!CloseQuery()) {
          // Clearing the result keeps the dialog running after a refusal; left in place, it would
          // ask the question again at once without processing a message. caNone from OnClose is
          // treated alike below.
          FModalResult = mrNone;
          continue;
        }
        TCloseAction Action = caHide;
        DoClose(Action);
        if (Action == caNone) FModalResult = mrNone;
        FModalCloseAction = Action;
        if (FModalResult != mrNone) break;
      }
    }
    Result = FModalResult;
    Hide();
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
  // Comes after Restore, because a control in a disabled window cannot take the focus. The control
  // may have been destroyed while the dialog ran, hence the liveness test.
  if (SaveFocus && IsLiveObject(SaveFocus) && SaveFocus->CanFocus()) SaveFocus->SetFocus();
  // caFree is acted on last, when the result has been copied and the other windows are enabled
  // again.
  if (FModalCloseAction == caFree) Release();
  return Result;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  // While loading or hidden, a control that cannot take the focus yet is accepted, since its
  // parents may not be shown. One outside the form is refused in any case.
  if (Control && (Control == this || !ContainsControl(Control) ||
                  (!FComponentState.Contains(csLoading) && FVisible && !Control->CanFocus())))
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  // In an inactive form the choice is just stored; moving the focus now would pull it away from
  // the window in use.
  if (!FComponentState.Contains(csLoading) && Control && FHandle && FActive) FocusControl(Control);
}

void TCustomForm::FocusControl(TWinControl* Control) {
  if (!Control || !Control->CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  // On a hidden form nothing is focused yet: SetVisibleState uses the stored control when the form
  // is shown.
  if (FHandle && IsWindowVisible(FHandle)) ::SetFocus(Control->Handle());
}

void TCustomForm::SetFocus() {
  if (!FVisible || !FEnabled) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  if (FHandle) ::SetFocus(FHandle);
}

void TCustomForm::DefocusControl(TWinControl* Control, Boolean Removing) {
  // When a container goes away with the focused control inside, the record moves up to the
  // container's parent, which stays.
  if (Removing && Control->ContainsControl(FFocusedControl)) FFocusedControl = Control->Parent();
  // The screen may still name a control the form has moved away from (a button
  // clicked last): a control that goes must not stay the screen's either.
  if (Screen && Screen->FActiveControl && Control->ContainsControl(Screen->FActiveControl))
    Screen->SetActiveControl(nullptr);
  if (Control->ContainsControl(FActiveControl)) {
    FActiveControl = nullptr;
    if (FHandle && Control->HandleAllocated() && GetFocus() && IsChild(Control->Handle(), GetFocus()) == FALSE &&
        GetFocus() == Control->Handle())
      ::SetFocus(FHandle);
  }
}

Boolean TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (FFocusedControl == Control && FActiveControl == Control) return true;
  TWinControl* Old = FFocusedControl;
  // Stored before any event fires, so handlers see the new state, and the comparisons in the loops
  // below detect a handler that moved the focus elsewhere. False tells the caller that this
  // happened.
  FFocusedControl = Control;
  if (Control != this) FActiveControl = Control;
  if (Screen) Screen->SetActiveControl(Control);
  // OnExit of the controls left, from the innermost out; then OnEnter of the new
  // ones, outermost first. A handler that moves the focus ends the walk.
  std::vector<TWinControl*> Leaving, Entering;
  // Moving from an edit in one panel to an edit in another gives Leaving {edit, panel} and
  // Entering {other panel, other edit}. A container that holds both ends the two walks, so it gets
  // neither event.
  for (TWinControl* C = Old; C && C != this && !(Control && C->ContainsControl(Control)); C = C->Parent())
    Leaving.push_back(C);
  for (TWinControl* C = Control; C && C != this && !(Old && C->ContainsControl(Old)); C = C->Parent())
    Entering.insert(Entering.begin(), C);
  for (TWinControl* C : Leaving) {
    // An earlier OnExit handler may have destroyed a control further along the list.
    if (!IsLiveObject(C)) continue;
    C->DoExit();
    if (FFocusedControl != Control) return false;
  }
  for (TWinControl* C : Entering) {
    if (C == Control) break;  // the control itself gets its OnEnter from WM_SETFOCUS
    C->DoEnter();
    if (FFocusedControl != Control) return false;
  }
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
  return true;
}

void TCustomForm::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  TScrollingWinControl::ValidateRename(AComponent, CurName, NewName);
  if (FDesigner) FDesigner->ValidateRename(AComponent, CurName, NewName);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollingWinControl::Notification(AComponent, Operation);
  // These are plain pointers to components the form may not own, so each is cleared when its
  // target goes. The designer is told afterwards, when the form no longer refers to the component.
  if (Operation == opRemove) {
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == FFocusedControl) FFocusedControl = nullptr;
    if (AComponent == FMenu) FMenu = nullptr;
    if (AComponent == FActiveOleControl) FActiveOleControl = nullptr;
  }
  if (FDesigner) FDesigner->Notification(AComponent, Operation);
}

// ---- TCustomFrame ------------------------------------------------------------------------

TCustomFrame::TCustomFrame(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 320, 240);
}

void TCustomFrame::AfterConstruction() {
  TScrollingWinControl::AfterConstruction();
  // The data is read once, however often this is called. A plain TFrame or TCustomFrame has no
  // descendant class that could carry data, so nothing is looked up for it.
  if (FRead) return;
  FRead = true;
  if (ClassType() != TFrame::StaticClass() && ClassType() != TCustomFrame::StaticClass())
    InitInheritedComponent(this, TFrame::StaticClass());
}

namespace {
// A root's owned components that no parent control streams.
void OwnedWithoutParent(TComponent* Self, TGetChildProc Proc, TComponent* Root) {
  if (Root != Self) return;
  for (Integer I = 0; I < Self->ComponentCount(); ++I) {
    TComponent* C = Self->Components(I);
    // A component with a parent is reached through that parent's children; passing it here as well
    // would stream it twice.
    if (!C->HasParent()) Proc(C);
  }
}
}  // namespace

void TCustomForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TScrollingWinControl::GetChildren(Proc, Root);
  OwnedWithoutParent(this, Proc, Root);
}

void TCustomFrame::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TScrollingWinControl::GetChildren(Proc, Root);
  // The frame is the root of its own components (non-visual ones included).
  OwnedWithoutParent(this, Proc, Root);
}

void TCustomFrame::SetParent(TWinControl* AParent) {
  TScrollingWinControl::SetParent(AParent);
  // A frame's colour and font follow its new parent's unless they were set.
  if (AParent && FParentColor) ParentColorChanged();
}

// ---- TApplication -----------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  FTitle = u"";
  FIcon = new TIcon();
  FIcon->OnChange = Bind(this, &TApplication::IconChanged);
}

TApplication::~TApplication() {
  // The timer stops first, so its callback cannot fire into an object being torn down.
  StopHintTimer();
  delete FHintWindow;
  SetHandle(nullptr);
  delete FIcon;
  FIcon = nullptr;
  if (Application == this) Application = nullptr;
}

void TApplication::StopHintTimer() {
  if (FHintTimer) KillTimer(nullptr, FHintTimer);
  FHintTimer = 0;
}

void TApplication::StartHintTimer(Integer Ms, Boolean Hide) {
  StopHintTimer();
  // One timer serves both showing and hiding, and this flag tells the callback which is due.
  // Starting it cancels whatever was pending.
  FHintHideTimer = Hide;
  FHintTimer = SetTimer(nullptr, 0, static_cast<UINT>(std::max(Ms, 1)), &TApplication::HintTimerProc);
}

void TApplication::HintTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  TApplication* A = Application;
  if (!A) return;
  Boolean Hide = A->FHintHideTimer;
  // Stopped before acting, which makes the timer fire once; ActivateHint then starts it again for
  // the hiding.
  A->StopHintTimer();
  if (Hide) {
    if (A->FHintWindow) A->FHintWindow->ReleaseHandle();
  } else {
    A->ActivateHint(A->FHintCursor);
  }
}

void TApplication::HintMouseMessage(TControl* Control, const TPoint& ScreenPos) {
  FHintCursor = ScreenPos;
  // Movement within the same control just updates the position, so a pending hint appears where
  // the cursor last was and its delay does not start over.
  if (Control == FHintControl) return;
  // Read before CancelHint takes the window away. Going from one visible hint straight to another
  // control uses HintShortPause in place of HintPause.
  Boolean WasShowing = FHintWindow && FHintWindow->Visible();
  CancelHint();
  FHintControl = Control;
  // Asks to be told when the control is destroyed while it is remembered; CancelHint withdraws the
  // request.
  if (Control) Control->FreeNotification(this);
  SetHint(Control ? GetLongHint(Control->Hint()) : String());
  if (Control && FShowHint && Control->ShowHint() && !Control->Hint().empty())
    StartHintTimer(WasShowing ? HintShortPause : HintPause, false);
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
  TControl* C = FHintControl;
  if (!C || !IsLiveObject(C) || !C->ShowHint() || C->Hint().empty()) return;
  String Text = GetShortHint(C->Hint());
  THintInfo Info;
  Info.HintControl = C;
  Info.CursorPos = CursorPos;
  Info.HintMaxWidth = Screen ? Screen->Width() / 3 : 300;
  Info.HintColor = HintColor;
  if (Hook) {
    Boolean CanShow = true;
    Hook->HookShowHint(Text, CanShow, Info);
    if (!CanShow) return;
  }
  // Tested after the hook, which may have emptied the text.
  if (Text.empty()) return;
  // An action with the text "Save" and the shortcut Ctrl+S shows as "Save (Ctrl+S)".
  if (HintShortCuts)
    if (auto* A = dynamic_cast<TCustomAction*>(C->Action()); A && A->ShortCut() != 0)
      Text += u" (" + ShortCutToText(A->ShortCut()) + u")";
  if (!FHintWindow) FHintWindow = new THintWindow(nullptr);
  // What a handler made of the hint is what shows.
  if (Screen) {
    FHintWindow->Font()->Assign(Screen->HintFont());
    FHintWindow->Font()->SetColor(clInfoText);
  }
  FHintWindow->SetColor(Info.HintColor);
  TRect R = FHintWindow->CalcHintRect(std::max(Info.HintMaxWidth, 1), Text);
  // Below the cursor, kept on the screen.
  Integer X = CursorPos.X, Y = CursorPos.Y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4;
  if (Screen) {
    X = std::clamp(X, 0, std::max(0, Screen->Width() - R.Width()));
    // No room below, so the hint goes above the cursor: on a screen 1080 high, with the cursor at
    // 1070 and a hint 20 high, it starts at 1046.
    if (Y + R.Height() > Screen->Height()) Y = std::max(0, CursorPos.Y - R.Height() - 4);
  }
  FHintWindow->ActivateHint(Rect(X, Y, X + R.Width(), Y + R.Height()), Text);
  StartHintTimer(HintHidePause, true);
}

Boolean TApplication::Active() const {
  HWND W = GetActiveWindow();
  return W && FindControl(W) != nullptr;
}

void TApplication::BringToFront() {
  TCustomForm* F = Screen && Screen->ActiveCustomForm() ? Screen->ActiveCustomForm() : FMainForm;
  if (!F || !F->HandleAllocated() || !IsWindowVisible(F->Handle())) return;
  BringWindowToTop(F->Handle());
  SetForegroundWindow(F->Handle());
}

void TApplication::HideHint() {
  // Unlike CancelHint this keeps FHintControl, so the hint does not come back while the mouse
  // stays over the same control.
  if (FHintWindow && FHintWindow->Visible()) FHintWindow->ReleaseHandle();
}

String TApplication::CurrentHelpFile() const {
  TCustomForm* F = Screen ? Screen->ActiveCustomForm() : nullptr;
  if (F && !F->HelpFile().empty()) return F->HelpFile();
  return FHelpFile;
}

void TApplication::CancelHint() {
  StopHintTimer();
  if (FHintWindow && FHintWindow->Visible()) FHintWindow->ReleaseHandle();
  if (FHintControl) FHintControl->RemoveFreeNotification(this);
  FHintControl = nullptr;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHintControl) {
    // The same clean-up as CancelHint, without withdrawing the notification, as the control is
    // already on its way out.
    StopHintTimer();
    if (FHintWindow && FHintWindow->Visible()) FHintWindow->ReleaseHandle();
    FHintControl = nullptr;
  }
}

void TApplication::AdoptForm(TCustomForm* Form) {
  // Construction is finished first, so during its OnCreate the form is not yet the main form. The
  // first form adopted or created takes that place.
  Form->AfterConstruction();
  if (!FMainForm) FMainForm = Form;
}

TCustomForm* TApplication::CreateForm(TClass FormClass) {
  TObject* O = CreateInstance(FormClass, this);
  auto* F = dynamic_cast<TCustomForm*>(O);
  if (!F) {
    delete O;
    throw EInvalidOperation(u"Class is not a form");
  }
  if (!FMainForm) FMainForm = F;
  return F;
}

String TApplication::ExeName() const {
  std::error_code EC;
  // The error code overload does not throw for a failed lookup; the result is then an empty
  // string.
  auto P = std::filesystem::read_symlink("/proc/self/exe", EC);
  return EC ? String() : Utf8ToString(P.string());
}

void TApplication::SetHint(const String& V) {
  if (FHint == V) return;
  FHint = V;
  if (OnHint) OnHint(this);
}

Boolean TApplication::IsKeyMsg(MSG& Msg) {
  if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN) return false;
  TWinControl* C = FindControl(Msg.hwnd);
  if (!C) return false;
  // The key is offered to the control as a CN_ message first. A nonzero answer means it was used,
  // and the callers then skip TranslateMessage, so no character message follows.
  return SendMessageW(Msg.hwnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

Boolean TApplication::ProcessMessage(MSG& Msg) {
  // The result says whether a message was taken from the queue, not whether anyone handled it.
  // ProcessMessages loops on it until the queue is empty.
  if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  try {
    if (Hook && Hook->HookMessage(Msg)) return true;
    if (FDialogHandle && IsDialogMessageW(FDialogHandle, &Msg)) return true;
    if (!IsKeyMsg(Msg)) {
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    }
  } catch (...) {
    HandleException(this);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG M;
  while (ProcessMessage(M)) {
  }
}

void TApplication::Idle() {
  Boolean Done = true;
  if (OnIdle) {
    try {
      OnIdle(this, Done);
    } catch (...) {
      HandleException(this);
    }
  }
  // A separate try block, so actions are updated even when OnIdle has thrown.
  try {
    UpdateActionsAtIdle();
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::HandleMessage() {
  MSG M;
  if (!ProcessMessage(M)) {
    Idle();
    // OnIdle may have ended the program, and waiting for a message would then be pointless.
    // GetMessageW gives zero for WM_QUIT, which ends the loop too.
    if (!FTerminated) {
      // Waits for the next message (headless: virtual time passes to the next timer).
      if (!GetMessageW(&M, nullptr, 0, 0)) {
        FTerminated = true;
        return;
      }
      try {
        if (Hook && Hook->HookMessage(M)) return;
        if (FDialogHandle && IsDialogMessageW(FDialogHandle, &M)) return;
        if (!IsKeyMsg(M)) {
          TranslateMessage(&M);
          DispatchMessageW(&M);
        }
      } catch (...) {
        HandleException(this);
      }
    }
  }
}

void TApplication::Run() {
  if (FMainForm && FShowMainForm) FMainForm->Show();
  while (!FTerminated) {
    // Checked before each message, because handling the last one may have destroyed the main form.
    // Without a main form Run returns at once.
    if (!FMainForm) break;
    HandleMessage();
  }
}

void TApplication::Minimize() {
  if (FMainForm) FMainForm->SetWindowState(wsMinimized);
}
void TApplication::Restore() {
  if (FMainForm) FMainForm->SetWindowState(wsNormal);
}

void TApplication::Terminate() {
  // The flag stops the loops that test it, and the quit message wakes one that is blocked in
  // GetMessageW.
  FTerminated = true;
  PostQuitMessage(0);
}

void TApplication::ShowException(Exception* E) {
  String Msg = E ? E->Message : String(u"Unknown error");
  if (!Msg.empty() && Msg.back() != u'.') Msg += u'.';
  MessageBox(Msg, FTitle, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(TObject* Sender) {
  // Works only inside a catch block; elsewhere there is no current exception and the call does
  // nothing. Throwing it again below sorts it by type, with EAbort listed ahead of the more
  // general Exception.
  std::exception_ptr P = std::current_exception();
  if (!P) return;
  auto Report = [&](Exception* E) {
    if (OnException)
      OnException(Sender, E);
    else
      ShowException(E);
  };
  try {
    std::rethrow_exception(P);
  } catch (EAbort&) {
    // Silent by design.
  } catch (Exception& E) {
    Report(&E);
  } catch (std::exception& E) {
    Exception Wrapped(Utf8ToString(E.what()));
    Report(&Wrapped);
  } catch (...) {
    // Whatever was thrown, the loop goes on: the user is told, nothing escapes.
    Exception Wrapped(u"Unknown exception");
    Report(&Wrapped);
  }
}

Integer TApplication::MessageBox(const String& Text, const String& Caption, Integer Flags) {
  HWND Owner = FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr;
  // The box shows over the program's stay-on-top windows.
  NormalizeAllTopMosts();
  Integer R;
  try {
    R = MessageBoxW(Owner, Text, Caption.empty() ? FTitle : Caption, static_cast<UINT>(Flags));
  } catch (...) {
    // Needed on this path as well, or the stay-on-top windows would stay lowered after a failure.
    RestoreTopMosts();
    throw;
  }
  RestoreTopMosts();
  return R;
}

// ---- TScreen ----------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
  for (TMonitor* M : FMonitors) delete M;
  delete FImes;
  delete FFonts;
  delete FHintFont;
  delete FIconFont;
  delete FMenuFont;
}

namespace {
TFont* SystemFont(TFont*& Slot, const LOGFONTW& LF) {
  // Slot refers to one of TScreen's fields, so the font is made on first use and later calls
  // return the same object without looking at LF.
  if (!Slot) {
    Slot = new TFont();
    if (HFONT H = CreateFontIndirectW(&LF)) {
      Slot->SetHandle(H);
      DeleteObject(H);
    }
  }
  return Slot;
}
NONCLIENTMETRICSW NonClientMetrics() {
  NONCLIENTMETRICSW M;
  M.cbSize = sizeof M;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof M, &M, 0);
  return M;
}
}  // namespace

TFont* TScreen::HintFont() { return SystemFont(FHintFont, NonClientMetrics().lfStatusFont); }
TFont* TScreen::MenuFont() { return SystemFont(FMenuFont, NonClientMetrics().lfMenuFont); }
TFont* TScreen::IconFont() {
  LOGFONTW LF = {};
  SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof LF, &LF, 0);
  return SystemFont(FIconFont, LF);
}

void TScreen::ResetFonts() {
  // Read again into the same objects: whoever holds them sees the new settings.
  for (auto [Slot, Get] : {std::pair{&FHintFont, &TScreen::HintFont}, std::pair{&FIconFont, &TScreen::IconFont},
                           std::pair{&FMenuFont, &TScreen::MenuFont}}) {
    // A font nobody asked for yet needs no refresh; its first use reads the current settings.
    if (!*Slot) continue;
    TFont* Old = *Slot;
    *Slot = nullptr;
    // The emptied slot makes the getter build a fresh font. Its settings go into the old object,
    // the temporary is deleted, and the old pointer is put back.
    Old->Assign((this->*Get)());
    delete *Slot;
    *Slot = Old;
  }
}

TStrings* TScreen::Fonts() {
  if (!FFonts) {
    FFonts = new TStringList();
    for (const String& F : InstalledFontFamilies()) FFonts->Add(F);
    FFonts->Sort();
  }
  return FFonts;
}

void TScreen::RemoveForm(TCustomForm* F) {
  // The form leaves the list before the active form changes, so an OnActiveFormChange handler no
  // longer finds it there.
  FForms.erase(std::remove(FForms.begin(), FForms.end(), F), FForms.end());
  if (FActiveForm == F) SetActiveForm(nullptr);
  if (FActiveControl && F->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

void TScreen::SetActiveForm(TCustomForm* F) {
  if (FActiveForm == F) return;
  FActiveForm = F;
  if (F) {
    // The active form moves to the front of the list, as the platform keeps it.
    auto It = std::find(FForms.begin(), FForms.end(), F);
    // Activating C in {A, B, C} gives {C, A, B}: the other forms keep their relative order.
    if (It != FForms.end()) std::rotate(FForms.begin(), It, It + 1);
  }
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* C) {
  if (FActiveControl == C) return;
  FActiveControl = C;
  if (OnActiveControlChange) OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor V) {
  FCursor = V;
  ::SetCursor(CursorHandle(V == crDefault ? crArrow : V));
}

Integer TScreen::PixelsPerInch() const { return ScreenPixelsPerInch(); }

// ---- TDataModule ------------------------------------------------------------------------

TDataModule::TDataModule(TComponent* AOwner, Integer) : TComponent(AOwner) {
  if (Screen) Screen->FDataModules.push_back(this);
}
// As with forms, this constructor just marks the data as wanted and AfterConstruction reads it.
// Unlike forms, OnCreate fires for modules made by either constructor.
TDataModule::TDataModule(TComponent* AOwner) : TDataModule(AOwner, 0) { FReadResource = true; }
void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  if (FReadResource) {
    FReadResource = false;
    InitInheritedComponent(this, TDataModule::StaticClass());
  }
  if (OnCreate) OnCreate(this);
}
TDataModule::~TDataModule() {
  if (Screen) Screen->FDataModules.erase(std::remove(Screen->FDataModules.begin(), Screen->FDataModules.end(), this),
                                         Screen->FDataModules.end());
}
void TDataModule::BeforeDestruction() {
  // Fired here and not in the destructor, so the handler still finds a complete module that Screen
  // lists.
  if (OnDestroy) OnDestroy(this);
  TComponent::BeforeDestruction();
}
void TDataModule::DefineProperties(TFiler* Filer) {
  // These build the read and write callbacks for one field. They refer to the member itself, so a
  // value read lands in the module. The last argument of the calls below leaves out values that
  // are 0.
  auto Int = [](Integer& Field) { return [&Field](TReader* R) { Field = R->ReadInteger(); }; };
  auto Put = [](const Integer& Field) { return [&Field](TWriter* W) { W->WriteInteger(Field); }; };
  // Left and Top are the module's design place, DesignInfo (the component's own
  // pair); the scroll offset of its designer has names of its own, so that a
  // module written with both reads back with both.
  TComponent::DefineProperties(Filer);
  Filer->DefineProperty(u"HorizontalOffset", Int(DesignOffset.X), Put(DesignOffset.X), DesignOffset.X != 0);
  Filer->DefineProperty(u"VerticalOffset", Int(DesignOffset.Y), Put(DesignOffset.Y), DesignOffset.Y != 0);
  Filer->DefineProperty(u"Height", Int(DesignSize.Y), Put(DesignSize.Y), DesignSize.Y != 0);
  Filer->DefineProperty(u"Width", Int(DesignSize.X), Put(DesignSize.X), DesignSize.X != 0);
}

void TDataModule::RegisterMembers() {
  Published<TDataModule>()
      .Property(u"OldCreateOrder", &TDataModule::GetOldCreateOrder, &TDataModule::SetOldCreateOrder, Default(false))
      .Event(u"OnCreate", &TDataModule::OnCreate)
      .Event(u"OnDestroy", &TDataModule::OnDestroy);
}

void Forms_Initialize() {
  DeclareEnumType<TCloseAction>(u"TCloseAction", {u"caNone", u"caHide", u"caFree", u"caMinimize"}, u"Forms");
  DeclareEnumType<TFormBorderStyle>(
      u"TFormBorderStyle", {u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"},
      u"Forms");
  DeclareSetType<TBorderIcons>(
      u"TBorderIcons",
      DeclareEnumType<TBorderIcon>(u"TBorderIcon", {u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp"}, u"Forms"));
  DeclareEnumType<TPosition>(u"TPosition",
                             {u"poDesigned", u"poDefault", u"poDefaultPosOnly", u"poDefaultSizeOnly", u"poScreenCenter",
                              u"poDesktopCenter", u"poMainFormCenter", u"poOwnerFormCenter"},
                             u"Forms");
  DeclareEnumType<TWindowState>(u"TWindowState", {u"wsNormal", u"wsMinimized", u"wsMaximized"}, u"Forms");
  DeclareEnumType<TFormStyle>(u"TFormStyle", {u"fsNormal", u"fsMDIChild", u"fsMDIForm", u"fsStayOnTop"}, u"Forms");
  DeclareEnumType<TTileMode>(u"TTileMode", {u"tbHorizontal", u"tbVertical"}, u"Forms");
  RegisterClasses({TCustomForm::StaticClass(), TForm::StaticClass(), TScrollBox::StaticClass(),
                   TCustomFrame::StaticClass(), TFrame::StaticClass(), TDataModule::StaticClass()});
  // Existing objects are kept, so a second call does not replace them.
  if (!Application) Application = new TApplication(nullptr);
  if (!Screen) Screen = new TScreen(nullptr);
  // Every action's execution and update asks the application before the forms.
  SetActionDispatchProcs([](TBasicAction* A) { return Application ? Application->ExecuteAction(A) : false; },
                         [](TBasicAction* A) { return Application ? Application->UpdateAction(A) : false; });
  SetMessagePumpStep([] {
    MSG M;
    return Application ? static_cast<bool>(Application->ProcessMessage(M)) : false;
  });
}

void Forms_Finalize() {
  // The callbacks are withdrawn before the objects they use are deleted.
  SetMessagePumpStep(nullptr);
  SetActionDispatchProcs(nullptr, nullptr);
  delete Screen;
  // Must be null before Application is deleted: forms owned by it are destroyed with it, and their
  // destructors call Screen when it is set.
  Screen = nullptr;
  delete Application;
  Application = nullptr;
}
