/*
 * Implements the base of a Windows control library: windowed controls that own a window, graphic
 * controls drawn by their parent, and the cursors, IME state, dragging, docking and hints around
 * them. A window message enters at ControlWndProc, passes through WndProc, where the designer, a
 * running drag or a graphic child may take it, and reaches Dispatch, which calls the overridable
 * methods and the events. Property setters change a field and then send the control a CM_ message;
 * a parent passes such changes down to children that still inherit the value. Changed bounds go
 * through SetBounds to the window and to the parent's alignment. One drag record and one capture
 * slot are shared by all controls, so at most one drag and one graphic capture exist at a time.
 * Controls_Initialize declares the published types and creates Mouse.
 */
#include "platform/gui/Controls.h"

#include "platform/gui/ActnList.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/SysUtils.h"

ZEL_IMPLEMENT_CLASS(TSizeConstraints, u"Controls")
ZEL_IMPLEMENT_CLASS(TControlCanvas, u"Controls")
ZEL_IMPLEMENT_CLASS(TControl, u"Controls")
ZEL_IMPLEMENT_CLASS(TWinControl, u"Controls")
ZEL_IMPLEMENT_CLASS(TGraphicControl, u"Controls")
ZEL_IMPLEMENT_CLASS(TCustomControl, u"Controls")
ZEL_IMPLEMENT_CLASS(THintWindow, u"Controls")
ZEL_IMPLEMENT_CLASS(TDragObject, u"Controls")
ZEL_IMPLEMENT_CLASS(TBaseDragControlObject, u"Controls")
ZEL_IMPLEMENT_CLASS(TDragControlObject, u"Controls")
ZEL_IMPLEMENT_CLASS(TDragDockObject, u"Controls")
ZEL_IMPLEMENT_CLASS(TMouse, u"Controls")

namespace {
// The window property that ties a window to its control.
const String& ControlProp() {
  static const String P = u"ZelControl";
  return P;
}
// The control whose window is being created: the first messages of the window
// arrive before CreateWindowEx returns the handle.
thread_local TWinControl* GCreationControl = nullptr;

TMessage MakeMessage(Cardinal Msg, WPARAM W, LPARAM L) {
  TMessage M;
  M.Msg = Msg;
  M.WParam = W;
  M.LParam = L;
  return M;
}

// A property that a control takes from its parent until it is given its own value:
// setting it ends the inheritance (true when anything changed).
template <class T>
bool SetOwnValue(T& Field, Boolean& ParentFlag, const T& Value) {
  if (Field == Value && !ParentFlag) return false;
  Field = Value;
  ParentFlag = false;
  return true;
}
// Turning a Parent* flag on (true) takes the parent's value again.
bool SetParentFlag(Boolean& Flag, Boolean Value) {
  if (Flag == Value) return false;
  Flag = Value;
  return Value;
}

// State of the one drag that can be in progress. Control is the source and doubles as the busy
// flag: null means no drag. Target is the control or dock site last told about the drag, whether
// or not it accepted, so that it can be sent the leave step later. BeginDrag fills the record,
// DragTo updates it and FinishDrag resets it as a whole.
struct TDragInfo {
  TControl* Control = nullptr;
  TDragObject* Object = nullptr;
  TControl* Target = nullptr;
  TPoint StartPos;
  Integer Threshold = 0;
  Boolean Started = false;  // false while waiting for the threshold
  Boolean OwnsObject = false;  // the object was made here, not by OnStartDrag
  Boolean Dock = false;        // DragKind dkDock: the targets are dock sites
};

}  // namespace

// Every dock site, in the order they became one: a dock drag can end in a site the
// mouse is only near.
std::vector<TWinControl*>& zel_controls::DockSites() {
  // Kept as a function-local static, so the list exists from its first use on, whatever the order
  // in which static objects are set up. The list does not own the sites; TWinControl's destructor
  // takes its own entry out, since DockSiteAt calls methods on every pointer found here.
  static std::vector<TWinControl*> L;
  return L;
}

namespace {
using zel_controls::DockSites;

// The dock site a dock drag of Source ends in at a screen point: the nearest
// enclosing dock site under the mouse that takes it, else any showing site whose
// influence rectangle holds the point. Over Source itself there is none; Source
// and the controls inside it are no sites for it.
TWinControl* DockSiteAt(const TPoint& Pos, TControl* Source) {
  auto* SourceWin = dynamic_cast<TWinControl*>(Source);
  // A site is asked with its window rectangle grown by 10 pixels on each side, so a site whose
  // right edge is at 300 can still be hit at 305. GetSiteInfo may change the rectangle or clear
  // CanDock, which is why the point is tested after that call and not before.
  auto Takes = [&](TWinControl* W) {
    if (W == Source || (SourceWin && SourceWin->ContainsControl(W)) || !W->Showing()) return false;
    TRect Influence = GetWindowRect(W->Handle());
    InflateRect(&Influence, 10, 10);
    Boolean CanDock = true;
    W->GetSiteInfo(Source, Influence, Pos, CanDock);
    return CanDock && PtInRect(Influence, Pos) != FALSE;
  };
  TControl* C = FindDragTarget(Pos, false);
  // The walk starts at the control under the mouse if it has a window, else at its parent, and
  // climbs to the outermost one. Meeting Source or something inside it ends the search with null
  // instead of going on to the list below, so no neighbouring site is chosen while the mouse is
  // over the dragged control.
  for (TWinControl* W = dynamic_cast<TWinControl*>(C) ? static_cast<TWinControl*>(C) : (C ? C->Parent() : nullptr); W;
       W = W->Parent()) {
    if (W == Source || (SourceWin && SourceWin->ContainsControl(W))) return nullptr;
    if (W->DockSite() && Takes(W)) return W;
  }
  for (TWinControl* W : DockSites())
    if (Takes(W)) return W;
  return nullptr;
}
TDragInfo& Drag() {
  static TDragInfo S;
  return S;
}
}  // namespace

namespace {
// Handles registered by the program, looked up before the system cursors. The map keeps the handle
// value and does not own it: replacing or erasing an entry destroys no cursor.
std::map<TCursor, HCURSOR>& CustomCursors() {
  static std::map<TCursor, HCURSOR> M;
  return M;
}
// The names used in form text, searched from both sides: by value in CursorToIdent and by name in
// IdentToCursor. A value missing here is written as a plain number and still reads back.
const std::pair<TCursor, const Char*> CursorNames[] = {
    {crDefault, u"crDefault"},   {crNone, u"crNone"},         {crArrow, u"crArrow"},
    {crCross, u"crCross"},       {crIBeam, u"crIBeam"},       {crSizeNESW, u"crSizeNESW"},
    {crSizeNS, u"crSizeNS"},     {crSizeNWSE, u"crSizeNWSE"}, {crSizeWE, u"crSizeWE"},
    {crUpArrow, u"crUpArrow"},   {crHourGlass, u"crHourGlass"}, {crDrag, u"crDrag"},
    {crNoDrop, u"crNoDrop"},     {crHSplit, u"crHSplit"},     {crVSplit, u"crVSplit"},
    {crMultiDrag, u"crMultiDrag"}, {crSQLWait, u"crSQLWait"}, {crNo, u"crNo"},
    {crAppStart, u"crAppStart"}, {crHelp, u"crHelp"},         {crHandPoint, u"crHandPoint"},
    {crSizeAll, u"crSizeAll"},
};
}  // namespace

// A null handle removes the registration, after which CursorHandle falls back to the system cursor
// for that number.
void SetCursorHandle(TCursor Cursor, HCURSOR Handle) {
  if (Handle)
    CustomCursors()[Cursor] = Handle;
  else
    CustomCursors().erase(Cursor);
}

// Returns false and leaves Ident untouched when the value has no name. The reverse function does
// the same with Cursor and compares names without regard to case.
Boolean CursorToIdent(LongInt Cursor, String& Ident) {
  for (auto& [V, N] : CursorNames)
    if (V == Cursor) {
      Ident = N;
      return true;
    }
  return false;
}
Boolean IdentToCursor(const String& Ident, LongInt& Cursor) {
  for (auto& [V, N] : CursorNames)
    if (SameText(Ident, N)) {
      Cursor = V;
      return true;
    }
  return false;
}
String CursorToString(TCursor Cursor) {
  String S;
  return CursorToIdent(Cursor, S) ? S : IntToStr(Cursor);
}
// Accepts a cursor name or a number, the two forms CursorToString produces. The range is tested on
// the wide integer before the cast, because the cast would otherwise fold the value into 16 bits:
// 40000 raises EConvertError instead of turning into another cursor.
TCursor StringToCursor(const String& S) {
  LongInt V = 0;
  if (IdentToCursor(S, V)) return static_cast<TCursor>(V);
  Integer N = StrToInt(S);  // EConvertError for what is neither
  if (N < -32768 || N > 32767) throw EConvertError(u"'" + S + u"' is not a valid cursor");
  return static_cast<TCursor>(N);
}
void GetCursorValues(const std::function<void(const String&)>& Proc) {
  for (auto& Entry : CursorNames) Proc(Entry.second);
}

// A registered handle wins, also for a number that has a system cursor. Otherwise the number is
// mapped to a system cursor, several numbers sharing one (crNo and crNoDrop both give IDC_NO).
// Numbers without a case, crDrag and crMultiDrag among them, give the arrow. crNone gives a null
// handle, with which Windows shows no cursor.
HCURSOR CursorHandle(TCursor Cursor) {
  auto Custom = CustomCursors().find(Cursor);
  if (Custom != CustomCursors().end()) return Custom->second;
  std::uintptr_t Id = IDC_ARROW;
  switch (Cursor) {
    case crCross: Id = IDC_CROSS; break;
    case crIBeam: Id = IDC_IBEAM; break;
    case crSizeNESW: Id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: Id = IDC_SIZENS; break;
    case crSizeNWSE: Id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: Id = IDC_SIZEWE; break;
    case crUpArrow: Id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: Id = IDC_WAIT; break;
    case crNoDrop: case crNo: Id = IDC_NO; break;
    case crAppStart: Id = IDC_APPSTARTING; break;
    case crHelp: Id = IDC_HELP; break;
    case crHandPoint: Id = IDC_HAND; break;
    case crSizeAll: Id = IDC_SIZEALL; break;
    case crNone: return nullptr;
    default: break;
  }
  return LoadCursorW(nullptr, Id);
}

// GetKeyState returns a negative value while the key is down, as its top bit is set; the low bit
// is only the toggle state. The state is that of the message being handled, not of the hardware at
// this instant, so it fits the key message that led here.
TShiftState KeyboardStateToShiftState() {
  TShiftState S;
  if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) S.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) S.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) S.Include(ssMiddle);
  return S;
}

// Mouse messages carry Shift, Ctrl and the buttons in WParam but have no flag for Alt, so Alt is
// read from the key state.
TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState S;
  if (Keys & MK_SHIFT) S.Include(ssShift);
  if (Keys & MK_CONTROL) S.Include(ssCtrl);
  if (Keys & MK_LBUTTON) S.Include(ssLeft);
  if (Keys & MK_RBUTTON) S.Include(ssRight);
  if (Keys & MK_MBUTTON) S.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
  return S;
}

// Takes Alt from the message itself and the other two from the key state. KeyData is the LParam of
// a key message, whose bit 29 is set when Alt was held as the key went down.
TShiftState KeyDataToShiftState(LPARAM KeyData) {
  TShiftState S;
  if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
  if (KeyData & 0x20000000) S.Include(ssAlt);  // the context bit of WM_SYSKEYDOWN
  return S;
}

namespace {
// A disabled window's context is kept aside and given back by any other mode.
const Char* const SavedImeContext = u"ZelSavedImeContext";
// RemovePropW both returns the saved context and deletes the property, so a context is given back
// once and a second call finds nothing to do.
void RestoreImeContext(HWND Wnd) {
  if (HANDLE Saved = RemovePropW(Wnd, SavedImeContext)) ImmAssociateContext(Wnd, reinterpret_cast<HIMC>(Saved));
}
}  // namespace

// imDisable takes the input context away from the window and saves it as a window property.
// Disabling twice is harmless to the saved value: the second ImmAssociateContext returns null,
// since no context is attached any more, and the property is left alone. The other modes first
// restore the context, then imOpen and imClose switch the IME on or off; the remaining modes stop
// after the restore.
void SetImeMode(HWND Wnd, TImeMode Mode) {
  if (!Wnd || Mode == imDontCare) return;
  if (Mode == imDisable) {
    if (HIMC Old = ImmAssociateContext(Wnd, nullptr)) SetPropW(Wnd, SavedImeContext, reinterpret_cast<HANDLE>(Old));
    return;
  }
  RestoreImeContext(Wnd);
  if (Mode != imClose && Mode != imOpen) return;
  if (HIMC C = ImmGetContext(Wnd)) {
    ImmSetOpenStatus(C, Mode == imOpen);
    ImmReleaseContext(Wnd, C);
  }
}

Boolean Win32NLSEnableIME(HWND Wnd, Boolean Enable) {
  if (!IsWindow(Wnd)) return false;
  const Boolean WasOn = ImmGetContext(Wnd) != nullptr;
  if (Enable)
    RestoreImeContext(Wnd);
  else
    SetImeMode(Wnd, imDisable);
  return WasOn;
}

// ---- TSizeConstraints ----------------------------------------------------------------

void TSizeConstraints::RegisterMembers() {
  Published<TSizeConstraints>()
      .Property(u"MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight, Default(0))
      .Property(u"MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth, Default(0))
      .Property(u"MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight, Default(0))
      .Property(u"MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth, Default(0));
}

// Copies the four fields directly instead of using the setters, so no half-copied pair is adjusted
// by SetLimit and the control is resized once, at the end. A source of another class goes to the
// base method.
void TSizeConstraints::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TSizeConstraints*>(Source)) {
    FMinWidth = S->FMinWidth;
    FMinHeight = S->FMinHeight;
    FMaxWidth = S->FMaxWidth;
    FMaxHeight = S->FMaxHeight;
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

// A maximum below the minimum pulls the minimum down with it and the reverse, so the
// pair never describes an empty range. Negative values mean no limit (0).
namespace {
// Field is the limit being set and Other its partner. With a minimum of 50 and a maximum of 80,
// setting the minimum to 100 raises the maximum to 100. With the same start, setting the maximum
// to 30 lowers the minimum to 30. A maximum of 0 means no limit and so leaves the minimum as it
// is. Returns false when the clamped value equals the present one, so the callers resize nothing.
bool SetLimit(Integer& Field, Integer& Other, Integer V, bool IsMin) {
  V = std::max(V, 0);
  if (V == Field) return false;
  Field = V;
  if (IsMin && Other > 0 && Other < V) Other = V;
  if (!IsMin && V > 0 && Other > V) Other = V;
  return true;
}
}  // namespace
void TSizeConstraints::SetMinWidth(Integer V) {
  if (SetLimit(FMinWidth, FMaxWidth, V, true)) Change();
}
void TSizeConstraints::SetMinHeight(Integer V) {
  if (SetLimit(FMinHeight, FMaxHeight, V, true)) Change();
}
void TSizeConstraints::SetMaxWidth(Integer V) {
  if (SetLimit(FMaxWidth, FMinWidth, V, false)) Change();
}
void TSizeConstraints::SetMaxHeight(Integer V) {
  if (SetLimit(FMaxHeight, FMinHeight, V, false)) Change();
}
// Setting the bounds to their present values looks idle but runs them through ApplyConstraints: a
// control 100 wide whose new maximum is 80 becomes 80 wide here. While loading this is left out,
// because the bounds may not all be read yet; TControl::Loaded applies the constraints later.
void TSizeConstraints::Change() {
  if (FControl && !FControl->ComponentState().Contains(csLoading))
    FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
  if (OnChange) OnChange(this);
}
TPersistent* TSizeConstraints::GetOwner() { return FControl; }

// ---- TControlCanvas ------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

// The old device context belongs to the old control's window, so it is released before the pointer
// changes. The next use of the canvas makes one for the new control.
void TControlCanvas::SetControl(TControl* Value) {
  if (FControl == Value) return;
  FreeHandle();
  FControl = Value;
}

// Needs the window as well as the context, because ReleaseDC takes both; that is why CreateHandle
// stores FWindowHandle. The canvas lets go of the context before it is returned to Windows. Does
// nothing when the canvas was given its handle from outside, since FDeviceContext is null then:
// painting code that set the handle has to clear it itself.
void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  SetHandle(nullptr);
  ReleaseDC(FWindowHandle, FDeviceContext);
  FDeviceContext = nullptr;
  FWindowHandle = nullptr;
}

void TControlCanvas::UpdateTextFlags() {
  if (!FControl) return;
  if (FControl->UseRightToLeftReading())
    TextFlags |= ETO_RTLREADING;
  else
    TextFlags &= ~static_cast<LongInt>(ETO_RTLREADING);
}

// Gets a context for drawing outside WM_PAINT. A windowed control uses its own window. A graphic
// control has none, so it borrows its parent's context, moves the origin to its own corner and
// clips to its size. The origin must be moved first: the clip rectangle is given in the moved
// coordinates. A graphic control without a parent raises EInvalidOperation.
void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  if (auto* W = dynamic_cast<TWinControl*>(FControl)) {
    FWindowHandle = W->Handle();
    FDeviceContext = GetDC(FWindowHandle);
  } else {
    TWinControl* P = FControl->Parent();
    if (!P) throw EInvalidOperation(u"Control '" + FControl->Name() + u"' has no parent window");
    FWindowHandle = P->Handle();
    FDeviceContext = GetDC(FWindowHandle);
    SetViewportOrgEx(FDeviceContext, FControl->Left(), FControl->Top(), nullptr);
    IntersectClipRect(FDeviceContext, 0, 0, FControl->Width(), FControl->Height());
  }
  SetHandle(FDeviceContext);
  UpdateTextFlags();
}

// ---- TControl ------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FConstraints = new TSizeConstraints(this);
  FFont = new TFont();
  FFont->SetOwnerObject(this);
  FFont->OnChange = Bind(this, &TControl::FontChanged);
  HearInsertions(false);  // only removals of the popup menu and action matter
}

TControl::~TControl() {
  // The shared records hold plain pointers, so a control has to take itself out of them before it
  // goes: a drag it started is cancelled, a drag over it forgets the target, and the capture slot
  // is emptied. Only then does it leave its dock site and its parent, which still need its fields,
  // and the font and constraints are deleted last.
  if (Drag().Control == this) FinishDrag(false, {});
  if (Drag().Target == this) Drag().Target = nullptr;
  if (TWinControl::CaptureControl() == this) TWinControl::CaptureControl() = nullptr;
  LeaveDockSite();
  if (FParent) FParent->RemoveControl(this);
  SetAction(nullptr);
  delete FFont;
  delete FConstraints;
}

void TControl::RegisterMembers() {
  Published<TControl>()
      .Property(u"Left", &TControl::GetLeft, &TControl::SetLeft)
      .Property(u"Top", &TControl::GetTop, &TControl::SetTop)
      .Property(u"Width", &TControl::GetWidth, &TControl::SetWidth)
      .Property(u"Height", &TControl::GetHeight, &TControl::SetHeight)
      // Streams keep this order: the bounds, the cursor and the hint come first in
      // every control's form text, the rest in the order below.
      .Property(u"Cursor", &TControl::GetCursor, &TControl::SetCursor, TypeInfoOf(u"TCursor"), Default(crDefault))
      .Property(u"Hint", &TControl::GetHint, &TControl::SetHint)
      .Property(u"Align", &TControl::GetAlign, &TControl::SetAlign, Default(alNone))
      .Property(u"Anchors", &TControl::GetAnchors, &TControl::SetAnchors, Default(TAnchors{akLeft, akTop}))
      .Property(u"Constraints", &TControl::GetConstraints, &TControl::SetConstraints)
      .Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, Default(false))
      .Property(u"Caption", &TControl::Caption, &TControl::SetCaption, TypeInfoOf(u"TCaption"))
      // A colour or font taken from the parent is not the control's own to store;
      // nor is the colour its class gives it (see IsColorStored).
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"),
                Stored(&TControl::IsColorStored))
      .Property(u"Enabled", &TControl::GetEnabled, &TControl::SetEnabled, Default(true))
      .Property(u"Font", &TControl::GetFont, &TControl::SetFont, Stored(&TControl::IsFontStored))
      .Property(u"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, Default(true))
      .Property(u"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont, Default(true))
      .Property(u"ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint, Default(true))
      .Property(u"ShowHint", &TControl::GetShowHint, &TControl::SetShowHint, Stored(&TControl::IsShowHintStored))
      .Property(u"Visible", &TControl::GetVisible, &TControl::SetVisible, Default(true))
      .Event(u"OnClick", &TControl::OnClick)
      .Event(u"OnDblClick", &TControl::OnDblClick)
      .Event(u"OnMouseDown", &TControl::OnMouseDown)
      .Event(u"OnMouseMove", &TControl::OnMouseMove)
      .Event(u"OnMouseUp", &TControl::OnMouseUp)
      .Event(u"OnResize", &TControl::OnResize)
      .Event(u"OnDragOver", &TControl::OnDragOver)
      .Event(u"OnDragDrop", &TControl::OnDragDrop)
      .Event(u"OnEndDrag", &TControl::OnEndDrag)
      .Property(u"DragCursor", &TControl::GetDragCursor, &TControl::SetDragCursor, TypeInfoOf(u"TCursor"),
                Default(crDrag))
      .Property(u"DragKind", &TControl::GetDragKind, &TControl::SetDragKind, Default(dkDrag))
      .Event(u"OnMouseWheel", &TControl::OnMouseWheel)
      .Event(u"OnMouseWheelDown", &TControl::OnMouseWheelDown)
      .Event(u"OnMouseWheelUp", &TControl::OnMouseWheelUp)
      .Event(u"OnConstrainedResize", &TControl::OnConstrainedResize)
      .Event(u"OnStartDock", &TControl::OnStartDock)
      .Event(u"OnEndDock", &TControl::OnEndDock)
      .Property(u"Action", &TControl::GetAction, &TControl::SetAction);
}

// Sends a message straight to the control and returns when it is handled. No window is needed, so
// graphic controls and controls whose window does not exist yet take part in the same message
// scheme.
LRESULT TControl::Perform(Cardinal Msg, WPARAM WParam, LPARAM LParam) {
  TMessage M = MakeMessage(Msg, WParam, LParam);
  DeliverMessage(M);
  return M.Result;
}

// A procedure set from outside is returned as it is. The default one is a closure that holds this
// pointer, so a copy kept by a caller must not be used after the control is gone.
TWndMethod TControl::GetWindowProc() {
  if (FWindowProc) return FWindowProc;
  return [this](TMessage& Message) { WndProc(Message); };
}

IDesignerHook* TControl::GetDesigner() const {
  if (!FComponentState.Contains(csDesigning)) return nullptr;
  TCustomForm* F = GetParentForm();
  return F ? F->Designer() : nullptr;
}

// Climbs to the outermost ancestor and returns it if it is a form, else null. A form nested in
// another form therefore yields the outer one, and a control without a parent yields null unless
// it is itself a form.
TCustomForm* TControl::GetParentForm() const {
  const TControl* C = this;
  while (C->FParent) C = C->FParent;
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(C));
}

void TControl::WndProc(TMessage& Message) {
  // A designed control offers every message to its form's designer first.
  if (FComponentState.Contains(csDesigning)) {
    if (IDesignerHook* D = GetDesigner())
      if (D->IsDesignMsg(this, Message)) return;
  }
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
    // While this control is the source of a drag, moves go to DragTo and are not seen by the
    // control's own mouse handling. The message holds client coordinates, but drags are tracked in
    // screen coordinates because the target may be in another window.
    if (Drag().Control && Drag().Control == this) {
      TPoint P = ClientToScreen({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      if (Message.Msg == WM_MOUSEMOVE) {
        DragTo(P);
        return;
      }
      if (Message.Msg == WM_LBUTTONUP) {
        // A drag that never passed its threshold was a click after all.
        Boolean Started = Drag().Started;
        FinishDrag(true, P);
        if (Started) return;
      }
    }
  }
  Dispatch(Message);
}

// Stores the text of a control that has no window. WM_GETTEXT follows the Windows rule that WParam
// is the buffer size with the terminating zero: for a text of 5 characters and a size of 4, 3
// characters and the zero are copied and 3 is returned. A size of 0 copies nothing.
void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETTEXT: {
      auto* Buf = reinterpret_cast<Char*>(Message.LParam);
      auto N = std::min<std::size_t>(FText.size(), Message.WParam ? Message.WParam - 1 : 0);
      if (Buf && Message.WParam) {
        std::copy_n(FText.data(), N, Buf);
        Buf[N] = 0;
      }
      Message.Result = static_cast<LRESULT>(N);
      break;
    }
    case WM_GETTEXTLENGTH: Message.Result = static_cast<LRESULT>(FText.size()); break;
    case WM_SETTEXT: {
      auto* Txt = reinterpret_cast<const Char*>(Message.LParam);
      FText = Txt ? String(Txt) : String();
      Perform(CM_TEXTCHANGED, 0, 0);
      Message.Result = 1;
      break;
    }
    default: break;
  }
}

// Handles press, double press and release of each button. On a press DblClick comes before
// MouseDown; on a left release Click comes before MouseUp, and the popup menu of a right release
// comes last. The handlers thus see a fixed order on which program code can depend.
void TControl::WMMouse(TMessage& Message, TMouseButton Button, bool Down, bool Double) {
  TShiftState Shift = KeysToShiftState(Message.WParam);
  Integer X = GET_X_LPARAM(Message.LParam), Y = GET_Y_LPARAM(Message.LParam);
  if (Down) {
    if (Double) {
      Shift.Include(ssDouble);
      if (Button == mbLeft && FControlStyle.Contains(csDoubleClicks)) DblClick();
    }
    DoMouseDown(Message, Button, Shift);
  } else {
    if (Button == mbLeft) {
      FControlState.Exclude(csLButtonDown);
      // The flag is set by a single press on this control, so a release that began elsewhere makes
      // no click. It is cleared before Click runs, because the handler may open a modal window or
      // process messages. The bounds test drops the click when the mouse was dragged off the
      // control: with a width of 75, an X of 75 is already outside.
      if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        if (X >= 0 && Y >= 0 && X < FWidth && Y < FHeight) Click();
      }
    }
    // The capture taken with the press ends when no button is held any more.
    if (!(Message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && MouseCapture()) SetMouseCapture(false);
    if (!FControlStyle.Contains(csNoStdEvents)) MouseUp(Button, Shift, X, Y);
    if (Button == mbRight && FPopupMenu) {
      auto* P = dynamic_cast<IPopupMenuHost*>(FPopupMenu);
      if (P && P->PopsUpOnRightClick()) {
        TPoint S = ClientToScreen({X, Y});
        P->SetPopupComponent(this);
        P->Popup(S.X, S.Y);
      }
    }
  }
}

// The second press of a double click does not set csClicked, so its release gives no further
// Click, and it starts no automatic drag either. Capture is taken before the drag and the event,
// so that the release reaches this control even when the mouse has left it. Without a Mouse object
// the threshold of -1 makes BeginDrag choose its own.
void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
  Integer X = GET_X_LPARAM(Message.LParam), Y = GET_Y_LPARAM(Message.LParam);
  if (Button == mbLeft) {
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents) && !Shift.Contains(ssDouble)) FControlState.Include(csClicked);
    FControlState.Include(csLButtonDown);
    if (FDragMode == dmAutomatic && !Shift.Contains(ssDouble)) BeginDrag(Mouse && Mouse->DragImmediate, Mouse ? Mouse->DragThreshold : -1);
  }
  if (!FControlStyle.Contains(csNoStdEvents)) MouseDown(Button, Shift, X, Y);
}

void TControl::WMMouseMove(TMessage& Message) {
  if (Application && !FComponentState.Contains(csDesigning))
    Application->HintMouseMessage(this, ClientToScreen({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}));
  // The flag makes CM_MOUSEENTER go out once per stay. It is cleared when the mouse leaves: by
  // RouteMouseToChild for a graphic control and by WM_MOUSELEAVE for a windowed one. The control
  // passes itself in LParam, so parents can tell whose enter it is.
  if (!FMouseInControl && FEnabled) {
    FMouseInControl = true;
    Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
  }
  if (!FControlStyle.Contains(csNoStdEvents))
    MouseMove(KeysToShiftState(Message.WParam), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
}

// The last step of message handling at this level: turns messages into calls of virtual methods
// and events, and passes what it does not know to DefaultHandler. TWinControl handles the messages
// that concern windows first and calls this for the rest.
void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMMouse(Message, mbLeft, true, false); break;
    case WM_LBUTTONDBLCLK: WMMouse(Message, mbLeft, true, true); break;
    case WM_LBUTTONUP: WMMouse(Message, mbLeft, false, false); break;
    case WM_RBUTTONDOWN: WMMouse(Message, mbRight, true, false); break;
    case WM_RBUTTONDBLCLK: WMMouse(Message, mbRight, true, true); break;
    case WM_RBUTTONUP: WMMouse(Message, mbRight, false, false); break;
    case WM_MBUTTONDOWN: WMMouse(Message, mbMiddle, true, false); break;
    case WM_MBUTTONDBLCLK: WMMouse(Message, mbMiddle, true, true); break;
    case WM_MBUTTONUP: WMMouse(Message, mbMiddle, false, false); break;
    case WM_MOUSEMOVE: WMMouseMove(Message); break;
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL: {
      TWMMouseWheel W(Message);
      TShiftState Shift = KeysToShiftState(W.Keys());
      // The wheel is offered to this control and, if its handlers do not take it, to each parent
      // in turn as CM_MOUSEWHEEL. The first one that handles it ends the climb, and its nonzero
      // result travels back down.
      if (DoMouseWheel(Shift, W.WheelDelta(), {W.XPos(), W.YPos()})) {
        Message.Result = 1;
      } else if (FParent) {
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
      }
      break;
    }
    // Clears the click flag together with the capture, so the release that follows a cancelled
    // press is not taken for a click.
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      if (MouseCapture()) SetMouseCapture(false);
      FControlState.Exclude(csLButtonDown);
      FControlState.Exclude(csClicked);
      break;
    // The message climbs through all parents, but the event fires only on the control named in
    // LParam. Parents can react to a child being entered by overriding Dispatch. CM_MOUSELEAVE
    // works the same way.
    case CM_MOUSEENTER:
      if (Message.LParam == reinterpret_cast<LPARAM>(this) && OnMouseEnter) OnMouseEnter(this);
      if (FParent) FParent->Perform(CM_MOUSEENTER, Message.WParam, Message.LParam);
      break;
    case CM_MOUSELEAVE:
      if (Message.LParam == reinterpret_cast<LPARAM>(this) && OnMouseLeave) OnMouseLeave(this);
      if (FParent) FParent->Perform(CM_MOUSELEAVE, Message.WParam, Message.LParam);
      break;
    case CM_DRAG:
      if (auto* R = reinterpret_cast<TDragRec*>(Message.LParam)) {
        const TPoint P = ScreenToClient(R->Pos);
        // The step comes in the low byte of WParam. The drop is tested first; the steps up to
        // dmDragMove are cast directly to TDragState, which works because enter, leave and move
        // stand in the same order in both enumerations. A new step must not be inserted among
        // them. The answer of a drag over is returned as 1 or 0.
        const Byte Step = static_cast<Byte>(Message.WParam & 0xFF);
        if (Step == dmDragDrop) {
          DragDrop(R->Source, P.X, P.Y);
        } else if (Step <= dmDragMove) {
          Boolean Accept = false;
          DragOver(R->Source, P.X, P.Y, static_cast<TDragState>(Step), Accept);
          Message.Result = Accept ? 1 : 0;
        }
      }
      break;
    case CM_HITTEST: Message.Result = 1; break;  // HTCLIENT: the whole rectangle
    case CM_DESIGNHITTEST: Message.Result = 0; break;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    case CM_FONTCHANGED: Invalidate(); break;
    case CM_PARENTFONTCHANGED: ParentFontChanged(); break;
    case CM_PARENTCOLORCHANGED: ParentColorChanged(); break;
    // The value is copied into the field directly and not through the setter, because the setter
    // would end the inheritance. The control then announces the change as its own, which for a
    // windowed control carries it on to the next level.
    case CM_PARENTSHOWHINTCHANGED:
      if (FParentShowHint && FParent) {
        FShowHint = FParent->ShowHint();
        Perform(CM_SHOWHINTCHANGED, 0, 0);
      }
      break;
    case CM_PARENTBIDIMODECHANGED:
      if (FParentBiDiMode && FParent) {
        FBiDiMode = FParent->BiDiMode();
        Perform(CM_BIDIMODECHANGED, 0, 0);
      }
      break;
    case CM_VISIBLECHANGED:
    case CM_SHOWHINTCHANGED:
    case CM_BIDIMODECHANGED:
      break;
    default: DefaultHandler(Message); break;
  }
}

void TControl::SendCancelMode(TControl* Sender) {
  if (TCustomForm* F = GetParentForm()) F->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

// Leaves the old parent before joining the new one, so the control is in one child list at most.
// The lists and FParent are changed only by RemoveControl and InsertControl; this method just
// calls them in order. Nothing happens when the parent is the same.
void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() { return FParent; }
void TControl::SetParentComponent(TComponent* Value) {
  if (auto* W = dynamic_cast<TWinControl*>(Value)) SetParent(W);
}

void TControl::ConstrainedResize(Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight) {
  if (OnConstrainedResize) OnConstrainedResize(this, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

// Starts from the stored limits and lets ConstrainedResize adjust copies of them, so a handler's
// limits hold for this call only. The minimum is applied last and wins over a smaller maximum:
// with a handler giving a maximum of 50 and a minimum of 80, a width of 100 becomes 50 and then
// 80.
void TControl::ApplyConstraints(Integer& W, Integer& H) {
  Integer MinW = FConstraints->MinWidth(), MinH = FConstraints->MinHeight();
  Integer MaxW = FConstraints->MaxWidth(), MaxH = FConstraints->MaxHeight();
  ConstrainedResize(MinW, MinH, MaxW, MaxH);
  if (MaxW > 0 && W > MaxW) W = MaxW;
  if (MaxH > 0 && H > MaxH) H = MaxH;
  if (W < MinW) W = MinW;
  if (H < MinH) H = MinH;
}

// Defaults for descendants to override. SetBounds takes the sizes CanAutoSize writes into its
// arguments and ignores what it returns, whereas false from CanResize makes it keep the present
// width and height.
Boolean TControl::CanResize(Integer&, Integer&) { return true; }
Boolean TControl::CanAutoSize(Integer&, Integer&) { return true; }
void TControl::AdjustSize() {}

// The one way to change position and size; the single setters and the alignment end here. Sizes
// below zero become 0, then automatic size, CanResize and the constraints have their say, in that
// order, so the constraints hold whatever the others chose. During loading these checks wait for
// Loaded. If the final values equal the present ones nothing further happens, which also ends
// chains of alignment calls.
void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  if (!FComponentState.Contains(csLoading)) {
    if (FAutoSize) CanAutoSize(AWidth, AHeight);
    if (!CanResize(AWidth, AHeight)) {
      AWidth = FWidth;
      AHeight = FHeight;
    }
    ApplyConstraints(AWidth, AHeight);
  }
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  Boolean Sized = AWidth != FWidth || AHeight != FHeight;
  // Marks the parent's area while the old bounds still hold, so the place the control leaves is
  // painted again.
  if (FParent && FVisible) InvalidateRect(FParent->HandleAllocated() ? FParent->Handle() : nullptr, nullptr, TRUE);
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // The fields are set before the window is moved. Moving it sends WM_SIZE at once, and that
  // handler compares the window's size with these fields: as they already agree, Resize is not
  // called a second time.
  UpdateBoundsRect(BoundsRect());
  if (FParent && !FControlState.Contains(csAlignmentNeeded)) {
    // A move by the program (not by the parent's alignment) resets the anchor distances.
    TPoint C = FParent->AnchorBase();
    // Stores how far the right and bottom edges are from those of the parent. In a parent 300
    // wide, a control at 200 with a width of 80 gets 300 - 280 = 20. AlignControls uses this
    // distance when the parent changes its size. It is not taken while the parent itself places
    // the control, as it would then follow each resize instead of guiding it.
    FAnchorRules = {C.X - (FLeft + FWidth), C.Y - (FTop + FHeight)};
  }
  if (FParent && FVisible) FParent->Invalidate();
  if (Sized) Resize();
  RequestAlign();
}

void TControl::UpdateBoundsRect(const TRect&) {}

// Asks the parent to lay out its children again with this control as the one that changed. The
// flag is set on a control while its parent is placing it; without this test the parent's own
// SetBounds calls would start the alignment anew.
void TControl::RequestAlign() {
  if (FParent && !FControlState.Contains(csAlignmentNeeded)) FParent->AlignControl(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

TRect TControl::GetClientRect() { return Rect(0, 0, FWidth, FHeight); }
// Adds what the control needs beyond its client area. A control 120 wide with a client width of
// 116 that is asked for a client width of 200 gets a width of 204. SetClientSize does both
// directions in one SetBounds call.
void TControl::SetClientWidth(Integer V) { SetWidth(V + (FWidth - ClientWidth())); }
void TControl::SetClientHeight(Integer V) { SetHeight(V + (FHeight - ClientHeight())); }
void TControl::SetClientSize(TPoint Size) {
  Integer DW = FWidth - ClientWidth(), DH = FHeight - ClientHeight();
  SetBounds(FLeft, FTop, Size.X + DW, Size.Y + DH);
}

// Gives the screen position of the client area's corner. A control with a window asks Windows,
// which counts borders and scrolling; one without adds its own position to its parent's origin. A
// label at (10, 20) in a panel whose origin is (400, 300) gives (410, 320). Without window and
// parent the result is the control's own position.
TPoint TControl::ClientOrigin() {
  if (auto* W = dynamic_cast<TWinControl*>(this))
    if (W->HandleAllocated()) return ::ClientToScreen(W->FHandle, TPoint{0, 0});
  if (!FParent) return {FLeft, FTop};
  TPoint P = FParent->ClientOrigin();
  return {P.X + FLeft, P.Y + FTop};
}
TPoint TControl::ClientToScreen(const TPoint& P) {
  TPoint O = ClientOrigin();
  return {P.X + O.X, P.Y + O.Y};
}
TPoint TControl::ScreenToClient(const TPoint& P) {
  TPoint O = ClientOrigin();
  return {P.X - O.X, P.Y - O.Y};
}
// Goes by way of the screen, so AParent can be any windowed control and need not be an ancestor.
// Null stands for the direct parent; if there is none either, the point comes back unchanged.
TPoint TControl::ClientToParent(const TPoint& P, TWinControl* AParent) {
  if (!AParent) AParent = FParent;
  if (!AParent) return P;
  return AParent->ScreenToClient(ClientToScreen(P));
}
TPoint TControl::ParentToClient(const TPoint& P, TWinControl* AParent) {
  if (!AParent) AParent = FParent;
  if (!AParent) return P;
  return ScreenToClient(AParent->ClientToScreen(P));
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  TAlign Old = FAlign;
  FAlign = Value;
  // The alignment decides the anchors: controls that fill an edge or the client area get all four,
  // alNone and alCustom get left and top. Anchors that should differ therefore have to be set
  // after the alignment.
  FAnchors = {akLeft, akTop};
  if (Value == alTop || Value == alBottom || Value == alClient || Value == alLeft || Value == alRight)
    FAnchors = {akLeft, akTop, akRight, akBottom};
  if (Old == alClient || Old == alNone || true) RequestAlign();
}

// Takes the distances of the right and bottom edges at this moment, so newly anchored edges keep
// the gap they have now and the control does not move until the parent is resized.
void TControl::SetAnchors(TAnchors Value) {
  if (FAnchors == Value) return;
  FAnchors = Value;
  if (FParent) {
    TPoint C = FParent->AnchorBase();
    FAnchorRules = {C.X - (FLeft + FWidth), C.Y - (FTop + FHeight)};
  }
}

void TControl::SetAutoSize(Boolean Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  if (Value) AdjustSize();
}

// A graphic control is on the screen if it is visible and its parent is. In the designer a control
// counts as visible even with Visible off. The climb ends at the first windowed parent, whose own
// version asks Windows.
Boolean TControl::Showing() {
  if (!FVisible && !FComponentState.Contains(csDesigning)) return false;
  return FParent ? FParent->Showing() : false;
}

void TControl::SetVisible(Boolean Value) {
  if (FVisible == Value) return;
  VisibleChanging();
  FVisible = Value;
  // The message goes out after the field is set, since a windowed control reacts by calling
  // UpdateShowing, which reads it. The alignment follows because a hidden control gives up its
  // space and a shown one takes it.
  Perform(CM_VISIBLECHANGED, Value, 0);
  RequestAlign();
  if (FParent) FParent->Invalidate();
}

void TControl::SetEnabled(Boolean Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

// Uses messages instead of the field, so a windowed control returns what its window holds, for
// instance text typed by the user. The buffer is one longer than the text because the size passed
// to WM_GETTEXT includes the terminating zero; the last resize removes it again.
String TControl::GetText() {
  LRESULT N = Perform(WM_GETTEXTLENGTH, 0, 0);
  String S(static_cast<std::size_t>(N) + 1, u'\0');
  N = Perform(WM_GETTEXT, S.size(), reinterpret_cast<LPARAM>(S.data()));
  S.resize(static_cast<std::size_t>(N));
  return S;
}

void TControl::SetText(const String& Value) {
  if (GetText() == Value) return;
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

// FColorGiven is set even when the colour stays the same, so the choice itself is remembered.
// SetOwnValue reports a change also when the value is equal but was inherited until now, since the
// control then stops following its parent.
void TControl::SetColor(TColor Value) {
  FColorGiven = true;
  if (SetOwnValue(FColor, FParentColor, Value)) Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(Boolean Value) {
  if (SetParentFlag(FParentColor, Value)) ParentColorChanged();
}

// Copies the parent's colour and announces it. The flag is set again at the end, so a handler of
// the message that assigned the colour cannot end the inheritance by accident.
void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  FColor = FParent->Color();
  Perform(CM_COLORCHANGED, 0, 0);
  FParentColor = true;
}

// Runs at each change of the font object, also when program code changes a property such as its
// size. A nonzero counter tells that the change comes from ParentFontChanged, in which case the
// control goes on following its parent.
void TControl::FontChanged(TObject*) {
  if (FUpdatingFont == 0) FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(Boolean Value) {
  if (SetParentFlag(FParentFont, Value)) ParentFontChanged();
}

// The counter is raised around the assignment because the font reports the change to FontChanged.
// Without it the control would stop inheriting at the very moment it takes its parent's font. It
// is a counter and not a flag, so nested updates end correctly.
void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  ++FUpdatingFont;
  FFont->Assign(FParent->Font());
  --FUpdatingFont;
}

void TControl::SetShowHint(Boolean Value) {
  if (SetOwnValue(FShowHint, FParentShowHint, Value)) Perform(CM_SHOWHINTCHANGED, 0, 0);
}
void TControl::SetParentShowHint(Boolean Value) {
  if (SetParentFlag(FParentShowHint, Value)) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}
void TControl::SetBiDiMode(TBiDiMode V) {
  if (SetOwnValue(FBiDiMode, FParentBiDiMode, V)) Perform(CM_BIDIMODECHANGED, 0, 0);
}
void TControl::SetParentBiDiMode(Boolean V) {
  if (SetParentFlag(FParentBiDiMode, V)) Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
}
void TWinControl::SetCtl3D(Boolean Value) {
  if (SetOwnValue(FCtl3D, FParentCtl3D, Value)) Perform(CM_CTL3DCHANGED, 0, 0);
}
void TWinControl::SetParentCtl3D(Boolean Value) {
  if (SetParentFlag(FParentCtl3D, Value)) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}
// The mode is applied now only if this window has the focus. Otherwise WM_SETFOCUS applies it when
// the focus arrives, as an IME mode matters only for the window being typed into.
void TWinControl::SetImeMode(TImeMode V) {
  if (FImeMode == V) return;
  FImeMode = V;
  if (FHandle && GetFocus() == FHandle) ::SetImeMode(FHandle, FImeMode);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

// The control does not own the menu. It asks to be told when the menu is freed, and Notification
// then clears the pointer; the request on the old menu is withdrawn first.
void TControl::SetPopupMenu(TComponent* Value) {
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
  // When the action is freed, the link to it is deleted too, so GetAction returns null afterwards
  // and no later Click runs through a dead action.
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action()) {
    delete FActionLink;
    FActionLink = nullptr;
  }
}

TBasicAction* TControl::GetAction() const { return FActionLink ? FActionLink->Action() : nullptr; }

// The link object joins the control to the action and is owned by the control. It is made with the
// first action, kept when one action replaces another, and deleted when the action is set to null.
// A windowed control gets a link of its own kind, which is chosen by the real class of the object.
void TControl::SetAction(TBasicAction* Value) {
  if (GetAction() == Value) return;
  if (FActionLink && FActionLink->Action()) FActionLink->Action()->RemoveFreeNotification(this);
  if (!Value) {
    delete FActionLink;
    FActionLink = nullptr;
    return;
  }
  if (!FActionLink) FActionLink = dynamic_cast<TWinControl*>(this) ? new TWinControlActionLink(this)
                                                                    : new TControlActionLink(this);
  FActionLink->SetAction(Value);
  Value->FreeNotification(this);
}

void TControl::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

void TControl::Loaded() {
  // The parent holds its alignment back until this child has loaded: let it go
  // however this ends, also when an exception passes, or its layout stays frozen.
  struct TReleaseParent {
    TControl* Self;
    // The count of exceptions in flight is taken when the guard is made. If it is the same in the
    // destructor, the scope was left normally and an exception from ChildLoaded may pass on, which
    // is why the destructor is declared noexcept(false). If it has grown, a second exception
    // escaping here would end the program, so it is caught.
    int Pending = std::uncaught_exceptions();
    ~TReleaseParent() noexcept(false) {
      if (!Self->FParent) return;
      if (std::uncaught_exceptions() == Pending) {
        Self->FParent->ChildLoaded(Self);
        return;
      }
      try {
        Self->FParent->ChildLoaded(Self);
      } catch (...) {
        // The first failure is the one that goes on.
      }
    }
  } Release{this};
  TComponent::Loaded();
  // Constraints read from the stream were not applied while loading.
  {
    // Works on copies and calls SetBounds only if a limit changes something, so a control whose
    // stored size already fits keeps its bounds without another pass.
    Integer W = FWidth, H = FHeight;
    ApplyConstraints(W, H);
    if (W != FWidth || H != FHeight) SetBounds(FLeft, FTop, W, H);
  }
  if (FParent) {
    if (FParentColor) ParentColorChanged();
    if (FParentFont) ParentFontChanged();
    // Measures the anchor distances from the bounds as they are after loading. AnchorBase returns
    // the designed client size of the parent if one was stored and not used up yet, so the
    // distances are those of the design even when the parent has another size by now.
    TPoint C = FParent->AnchorBase();
    FAnchorRules = {C.X - (FLeft + FWidth), C.Y - (FTop + FHeight)};
  }
  RequestAlign();
  // Properties the stream left out came from the action: show its values now.
  if (FActionLink) FActionLink->Refresh();
}

void TControl::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // Makes the reader for one of the four stored values, which all land in a single rectangle. The
  // values may come in any order: with a width of 100 read first, Right becomes 100; a left of 8
  // read next keeps the extent of 100 and moves Right to 108. There is no writer, so the values
  // are read but not written again.
  auto Edge = [this](Integer TRect::*Field, bool Size) {
    return [this, Field, Size](TReader* R) {
      Integer V = R->ReadInteger();
      if (Size) {
        // Width and height are kept as the right and bottom edges.
        if (Field == &TRect::Right) FExplicitBounds.Right = FExplicitBounds.Left + V;
        else FExplicitBounds.Bottom = FExplicitBounds.Top + V;
      } else {
        Integer Extent = Field == &TRect::Left ? FExplicitBounds.Width() : FExplicitBounds.Height();
        FExplicitBounds.*Field = V;
        if (Field == &TRect::Left) FExplicitBounds.Right = V + Extent;
        else FExplicitBounds.Bottom = V + Extent;
      }
    };
  };
  Filer->DefineProperty(u"ExplicitLeft", Edge(&TRect::Left, false), nullptr, false);
  Filer->DefineProperty(u"ExplicitTop", Edge(&TRect::Top, false), nullptr, false);
  Filer->DefineProperty(u"ExplicitWidth", Edge(&TRect::Right, true), nullptr, false);
  Filer->DefineProperty(u"ExplicitHeight", Edge(&TRect::Bottom, true), nullptr, false);
}

void TWinControl::DefineProperties(TFiler* Filer) {
  TControl::DefineProperties(Filer);
  // Stores the client size the form was designed with, as a list of two integers. AnchorBase uses
  // it until Loaded sets it back to -1. It is read only.
  Filer->DefineProperty(
      u"DesignSize",
      [this](TReader* R) {
        R->ReadListBegin();
        Integer W = R->ReadInteger(), H = R->ReadInteger();
        R->ReadListEnd();
        FDesignSize = {W, H};
      },
      nullptr, false);
}

void TControl::ReadState(TReader* Reader) {
  // The flag has to be cleared on both ways out. If it stayed set after a failed read, the control
  // would go on looking as if a stream were being read.
  FControlState.Include(csReadingState);
  try {
    TComponent::ReadState(Reader);
  } catch (...) {
    FControlState.Exclude(csReadingState);
    throw;
  }
  FControlState.Exclude(csReadingState);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

// A graphic control has no window of its own to mark, so it marks its rectangle in the parent's.
// An opaque control covers all of that rectangle itself, and the background then need not be
// erased, which avoids flicker. Does nothing before the parent's window exists.
void TControl::Invalidate() {
  if (FParent && FParent->HandleAllocated() && (FVisible || FComponentState.Contains(csDesigning))) {
    TRect R = BoundsRect();
    InvalidateRect(FParent->Handle(), &R, !FControlStyle.Contains(csOpaque));
  }
}
void TControl::Update() {
  if (FParent) FParent->Update();
}
void TControl::Repaint() {
  Invalidate();
  Update();
}

// A windowed control's stacking is its window's: it goes above or below its
// sibling windows (its place in the tab order stays).
static bool RestackWindow(TControl* Control, HWND After) {
  auto* W = dynamic_cast<TWinControl*>(Control);
  if (!W) return false;
  if (W->HandleAllocated())
    SetWindowPos(W->Handle(), After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

void TControl::BringToFront() {
  if (!FParent) return;
  if (RestackWindow(this, HWND_TOP)) return;
  // Graphic children are painted from the start of this list to its end, so the last one lies on
  // top. Hit testing goes through the list backwards for the same reason. SendToBack puts the
  // control first.
  auto& L = FParent->FControls;
  auto It = std::find(L.begin(), L.end(), this);
  if (It != L.end()) {
    L.erase(It);
    L.push_back(this);
    Invalidate();
  }
}
void TControl::SendToBack() {
  if (!FParent) return;
  if (RestackWindow(this, HWND_BOTTOM)) return;
  auto& L = FParent->FControls;
  auto It = std::find(L.begin(), L.end(), this);
  if (It != L.end()) {
    L.erase(It);
    L.insert(L.begin(), this);
    Invalidate();
  }
}

// Decides between the event and the action. If OnClick is the action's own OnExecute, the click
// goes through the action link and not straight to the handler, so the action is what runs. In the
// designer no action is executed.
void TControl::Click() {
  // A handler of its own (not the action's) wins; else the action runs, except
  // on a designed form.
  TBasicAction* A = GetAction();
  if (OnClick && A && !(OnClick == A->OnExecute))
    OnClick(this);
  else if (A && !FComponentState.Contains(csDesigning))
    FActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
// OnMouseWheel is asked first. If it leaves the turn unhandled, a negative delta, a turn towards
// the user, goes to the down handler and a positive one to the up handler. A delta of 0 reaches
// neither.
Boolean TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  Boolean Handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
  if (!Handled && WheelDelta < 0) Handled = DoMouseWheelDown(Shift, MousePos);
  if (!Handled && WheelDelta > 0) Handled = DoMouseWheelUp(Shift, MousePos);
  return Handled;
}
Boolean TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  Boolean Handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
  return Handled;
}
Boolean TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  Boolean Handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
  return Handled;
}

// A windowed control has the capture if Windows says so for its window. A graphic control cannot
// hold it in Windows: its parent's window has it, and the shared slot names the child it is meant
// for. RouteMouseToChild reads that slot to pass the messages on.
Boolean TControl::MouseCapture() {
  if (auto* W = dynamic_cast<TWinControl*>(this)) return W->HandleAllocated() && GetCapture() == W->Handle();
  return TWinControl::CaptureControl() == this;
}

void TControl::SetMouseCapture(Boolean Value) {
  if (MouseCapture() == Value) return;
  if (auto* W = dynamic_cast<TWinControl*>(this)) {
    if (Value)
      SetCapture(W->Handle());
    else
      ReleaseCapture();
    return;
  }
  if (Value) {
    TWinControl::CaptureControl() = this;
    if (FParent) SetCapture(FParent->Handle());
  } else {
    TWinControl::CaptureControl() = nullptr;
    ReleaseCapture();
  }
}

// V * M / D as MulDiv gives it: rounded to the nearest, halves away from zero.
static Integer ScaleRounded(Integer V, Integer M, Integer D) {
  long long N = static_cast<long long>(V) * M, Q = N / D, R = N % D;
  if (2 * std::llabs(R) >= std::llabs(static_cast<long long>(D))) Q += (N < 0) != (D < 0) ? -1 : 1;
  return static_cast<Integer>(Q);
}

void TControl::ScaleBy(Integer M, Integer D) {
  if (D == 0) throw EInvalidOperation(u"Scale divisor is zero");
  ChangeScale(M, D);
}

// Scales the edges and takes the width as their difference, so controls that touched before still
// touch. At 3/2, a control from 1 to 2 becomes 2 to 3, and its neighbour starting at 2 also starts
// at 3; scaling the width of 1 alone would give 2 and make them overlap. The font is scaled only
// if it is the control's own, since an inherited one changes with the parent.
void TControl::ChangeScale(Integer M, Integer D) {
  if (M == D) return;
  auto Sc = [&](Integer V) { return ScaleRounded(V, M, D); };
  Integer L = Sc(FLeft), T = Sc(FTop);
  Integer W = Sc(FLeft + FWidth) - L, H = Sc(FTop + FHeight) - T;
  if (!FParentFont) FFont->SetSize(Sc(FFont->GetSize()));
  SetBounds(L, T, W, H);
}

void TControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept) {
  // Accept starts as true if there is a handler, so a handler has to refuse explicitly. A control
  // without one refuses every drag.
  Accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}
void TControl::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}
void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}
void TControl::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}
// The event takes a dock object, so the general pointer is converted for the call and written back
// afterwards. Whatever the handler puts there, or the null it leaves, is what BeginDrag sees.
void TControl::DoStartDock(TDragObject*& DragObject) {
  if (!OnStartDock) return;
  auto* D = dynamic_cast<TDragDockObject*>(DragObject);
  OnStartDock(this, D);
  DragObject = D;
}
void TControl::DoEndDock(TObject* Target, Integer X, Integer Y) {
  if (OnEndDock) OnEndDock(this, Target, X, Y);
}

// Starts a drag with this control as its source, or does nothing if one is already running.
// Without Immediate the drag only waits: DragTo turns it into a real one after the mouse has moved
// far enough, and a release before that is a click. The record is filled before the start handler
// runs, because the handler may call EndDrag and must then find this drag.
void TControl::BeginDrag(Boolean Immediate, Integer Threshold) {
  auto& S = Drag();
  if (S.Control) return;
  if (Threshold < 0) Threshold = Mouse ? Mouse->DragThreshold : 5;
  S.Control = this;
  S.StartPos = GetCursorPos();
  S.Threshold = Threshold;
  S.Started = Immediate;
  S.Object = nullptr;
  S.Dock = FDragKind == dkDock;
  if (S.Dock)
    DoStartDock(S.Object);
  else
    DoStartDrag(S.Object);
  // The start handler may have cancelled the drag.
  if (S.Control != this) return;
  // The drag's object is ours when the handler supplied none; a supplied one stays the
  // handler's.
  S.OwnsObject = !S.Object;
  if (!S.Object) S.Object = S.Dock ? static_cast<TDragObject*>(new TDragDockObject(this)) : new TDragControlObject(this);
  S.Object->DragPos = S.StartPos;
  // Where the mouse took the control, as fractions of its outer size.
  TRect Outer = BoundsRect();
  TPoint TL = FParent ? FParent->ClientToScreen({Outer.Left, Outer.Top}) : TPoint{FLeft, FTop};
  if (auto* W = dynamic_cast<TWinControl*>(this); W && W->HandleAllocated()) {
    TRect R = GetWindowRect(W->FHandle);
    TL = {R.Left, R.Top};
  }
  // Keeps the grip as a fraction because the control may have another size when it floats. If a
  // control 80 wide has its left edge at 100 on the screen and is taken at 120, the fraction is 20
  // / 80 = 0.25. DragTo multiplies it by the undocked width. A size of 0 gives 0 and avoids the
  // division.
  S.Object->SetMouseDelta(FWidth > 0 ? Double(S.StartPos.X - TL.X) / FWidth : 0,
                          FHeight > 0 ? Double(S.StartPos.Y - TL.Y) / FHeight : 0);
  // All mouse messages must come to the source from here on, also over other windows, since
  // WndProc drives the drag from them. A graphic source uses its parent's window and the shared
  // slot.
  if (auto* W = dynamic_cast<TWinControl*>(this))
    SetCapture(W->Handle());
  else if (FParent) {
    TWinControl::CaptureControl() = this;
    SetCapture(FParent->Handle());
  }
  if (Immediate) DragTo(S.StartPos);
}

void TControl::EndDrag(Boolean Drop) {
  if (Drag().Control == this) FinishDrag(Drop, GetCursorPos());
}

Boolean TControl::Dragging() const { return Drag().Control == this; }

TControl* DragControl() { return Drag().Control; }
TDragObject* DragObject() { return Drag().Object; }

namespace {
// The drag images of a plain drag follow the mouse over controls that show them
// (csDisplayDragImage) and leave the screen elsewhere. The list shown, if any.
TDragImageList* MoveDragImages(TDragObject* Obj, TControl* Over, const TPoint& Pos) {
  // The image list is started with the first move that finds it, on the desktop window so that the
  // images can be seen over every window. It starts hidden. The position is updated even while
  // hidden, so the images appear in the right place when a control that shows them is reached.
  TDragImageList* Images = Obj->GetDragImages();
  if (!Images) return nullptr;
  if (!Images->Dragging()) {
    Images->BeginDrag(GetDesktopWindow(), Pos.X, Pos.Y);
    Images->HideDragImage();
  }
  Images->DragMove(Pos.X, Pos.Y);
  if (Over && Over->ControlStyle().Contains(csDisplayDragImage)) {
    Images->ShowDragImage();
    return Images;
  }
  Images->HideDragImage();
  return nullptr;
}
}  // namespace

namespace {
// One step of a plain drag, sent to the target as CM_DRAG; the answer of a drag
// over is whether the target accepts.
Boolean SendDragMessage(TControl* Target, TDragMessage Step, TDragObject* Obj, const TPoint& Pos) {
  // The record lives on the stack. That is enough because Perform returns only after the target
  // has handled the message; a target must not keep the pointer.
  TDragRec Rec;
  Rec.Pos = Pos;
  Rec.Source = Obj;
  Rec.Target = Target;
  return Target->Perform(CM_DRAG, Step, reinterpret_cast<LPARAM>(&Rec)) != 0;
}
}  // namespace

// Moves the drag to a screen point: finds the target there, sends the leave step to the old one
// and enter or move to the new one, and sets the cursor by the answer. WndProc calls it for each
// mouse move of the source, and BeginDrag calls it once for an immediate drag.
void DragTo(const TPoint& Pos) {
  auto& S = Drag();
  if (!S.Control) return;
  if (!S.Started) {
    // The drag starts when either direction reaches the threshold. With 5, a move of (4, 4) still
    // waits and a move of (5, 0) starts. Once started, coming back to the first point does not
    // stop it.
    if (std::abs(Pos.X - S.StartPos.X) < S.Threshold && std::abs(Pos.Y - S.StartPos.Y) < S.Threshold) return;
    S.Started = true;
  }
  S.Object->DragPos = Pos;
  S.Object->DragHandle = WindowFromPoint(Pos);
  if (S.Dock) {
    auto* D = static_cast<TDragDockObject*>(S.Object);
    TWinControl* Site = DockSiteAt(Pos, S.Control);
    // A target can be cast to a windowed control here because a dock drag stores nothing but dock
    // sites in it. The old site hears of the leave before the new one hears of the enter, so one
    // site at a time shows a reaction.
    if (S.Target && S.Target != Site) {
      TPoint P = S.Target->ScreenToClient(Pos);
      Boolean A = false;
      static_cast<TWinControl*>(S.Target)->DockOver(D, P.X, P.Y, dsDragLeave, A);
    }
    Boolean Accept = false;
    if (Site) {
      TPoint P = Site->ScreenToClient(Pos);
      D->DragTargetPos = P;
      Accept = true;
      Site->DockOver(D, P.X, P.Y, Site == S.Target ? dsDragMove : dsDragEnter, Accept);
    }
    if (!Accept) {
      // Floating: the control's undocked size, the mouse where it took the control.
      Integer W = S.Control->UndockWidth(), H = S.Control->UndockHeight();
      // Places the floating frame so that the mouse holds it at the same relative point as before.
      // With an undocked width of 200 and a fraction of 0.25, the left edge lies 50 pixels to the
      // left of the mouse.
      Integer L = Pos.X - static_cast<Integer>(std::lround(W * D->MouseDeltaX()));
      Integer T = Pos.Y - static_cast<Integer>(std::lround(H * D->MouseDeltaY()));
      D->DockRect = Rect(L, T, L + W, T + H);
      D->DropOnControl = nullptr;
      D->DropAlign = alNone;
    }
    D->Floating = !Accept;
    // The site is remembered even if it refused, so that its next step is a move and it is told
    // when the mouse leaves. DragTarget, which FinishDrag uses for the drop, is set only after an
    // acceptance.
    S.Target = Site;
    D->DragTarget = Accept ? Site : nullptr;
    D->DrawDockFrame();
    SetCursor(CursorHandle(D->GetDragCursor(Accept, Pos.X, Pos.Y)));
    return;
  }
  TControl* T = FindDragTarget(Pos, false);
  // Targets paint while the drag moves over them: the images are off meanwhile.
  S.Object->HideDragImage();
  // The leave step comes before the enter step of the next target, and a target that refused still
  // gets it, since it was told of the enter. If T is the same control as before, it receives a
  // move instead.
  if (T != S.Target && S.Target) SendDragMessage(S.Target, dmDragLeave, S.Object, Pos);
  Boolean Accept = false;
  if (T) {
    S.Object->DragTargetPos = T->ScreenToClient(Pos);
    Accept = SendDragMessage(T, T == S.Target ? dmDragMove : dmDragEnter, S.Object, Pos);
  }
  S.Target = T;
  S.Object->DragTarget = Accept ? T : nullptr;
  // While its image is on the screen, an accepted drag shows the image list's cursor.
  TDragImageList* Shown = MoveDragImages(S.Object, T, Pos);
  TCursor Cursor = S.Object->GetDragCursor(Accept, Pos.X, Pos.Y);
  if (Shown && Accept) Cursor = static_cast<TCursor>(Shown->GetDragCursor());
  SetCursor(CursorHandle(Cursor));
}

// Ends the drag with or without a drop and tells the target, the drag object and the source, in
// that order. Called on release of the mouse, by EndDrag and CancelDrag, and by the destructor of
// the source. Does nothing when no drag is running.
void FinishDrag(Boolean Drop, const TPoint& Pos) {
  auto& S = Drag();
  if (!S.Control) return;
  TControl* Source = S.Control;
  TDragObject* Obj = S.Object;
  if (!Obj) {
    // Cancelled by the start handler, before the drag had its object.
    S = TDragInfo{};
    if (TWinControl::CaptureControl() == Source) TWinControl::CaptureControl() = nullptr;
    return;
  }
  TControl* Target = S.Started ? Obj->DragTarget : nullptr;
  Boolean Owns = S.OwnsObject;
  Boolean Dock = S.Dock, Started = S.Started;
  // Everything needed later is copied out first and the record is emptied before any handler runs.
  // A handler can therefore start a new drag or free the target without meeting the old state, and
  // a nested call finds nothing to finish.
  S = TDragInfo{};
  if (TWinControl::CaptureControl() == Source) TWinControl::CaptureControl() = nullptr;
  ReleaseCapture();
  Obj->Cancelling = !Drop;
  if (TDragImageList* Images = Obj->GetDragImages())
    if (Images->Dragging()) Images->EndDrag();
  if (Dock) {
    auto* D = static_cast<TDragDockObject*>(Obj);
    D->EraseDockFrame();
    auto* Site = static_cast<TWinControl*>(Target);
    TPoint P = Site ? Site->ScreenToClient(Pos) : Pos;
    // The site the control leaves may keep it.
    TWinControl* Host = Source->HostDockSite();
    if (Drop && Started && Host && Host != Site && !Host->DoUnDock(Site, Source)) {
      Drop = false;
      Site = nullptr;
    }
    if (Drop && Site) {
      D->Dropped = true;
      Site->DockDrop(D, P.X, P.Y);
    } else if (Drop && Started && D->Floating &&
               (dynamic_cast<TCustomForm*>(Source) || Source->FloatingDockSiteClass())) {
      // Dropped where no site takes it: a control that can float floats there.
      Source->ManualFloat(D->DockRect);
    }
    // The drag object hears of the end before the source's event fires, and it is deleted after
    // both, as the handlers may still look at it. An object supplied by the start handler is left
    // to that handler.
    D->Finished(Drop ? Site : nullptr, P.X, P.Y, Drop && Site);
    Source->DoEndDock(Drop ? Site : nullptr, P.X, P.Y);
    if (Owns) delete Obj;
    return;
  }
  Integer X = 0, Y = 0;
  // A drag that never passed its threshold has a null target, so releasing the button there drops
  // nothing. The events still run, with a null target and the position (0, 0).
  Boolean Accepted = Drop && Target;
  if (Accepted) {
    TPoint P = Target->ScreenToClient(Pos);
    X = P.X;
    Y = P.Y;
    Obj->Dropped = true;
    SendDragMessage(Target, dmDragDrop, Obj, Pos);
  }
  Obj->Finished(Accepted ? Target : nullptr, X, Y, Accepted);
  Source->DoEndDrag(Accepted ? Target : nullptr, X, Y);
  if (Owns) delete Obj;
}

// ---- TWinControl ------------------------------------------------------------------------

Integer TControl::GetTextBuf(Char* Buffer, Integer BufSize) {
  if (!Buffer || BufSize <= 0) return 0;
  String T = GetText();
  Integer N = std::min<Integer>(static_cast<Integer>(T.size()), BufSize - 1);
  std::copy_n(T.data(), N, Buffer);
  Buffer[N] = 0;
  return N;
}

TAlignment TControl::GetControlsAlignment() {
  // Looks the property up by name at run time, because only some descendants have an alignment.
  // The type name is checked too, so a property that happens to be called the same but has another
  // type is not misread. Without one the answer is taLeftJustify.
  PPropInfo P = GetPropInfo(this, u"Alignment");
  if (P && P->PropType && P->PropType->Name == u"TAlignment") {
    const Int64 V = GetOrdProp(this, P);
    if (V >= taLeftJustify && V <= taCenter) return static_cast<TAlignment>(V);
  }
  return taLeftJustify;
}

// Mirrors the alignment for right-to-left controls. Left is the absence of DT_RIGHT and DT_CENTER,
// as DT_LEFT is 0: text aligned right loses its flag, text with neither flag gets DT_RIGHT, and
// centred text stays. The reading order is added separately.
LongInt TControl::DrawTextBiDiModeFlags(LongInt Flags) const {
  if (UseRightToLeftAlignment()) {
    if ((Flags & DT_RIGHT) == DT_RIGHT)
      Flags &= ~static_cast<LongInt>(DT_RIGHT);
    else if (!(Flags & DT_CENTER))
      Flags |= DT_RIGHT;
  }
  return Flags | DrawTextBiDiModeFlagsReadingOnly();
}

// Hands the wheel to the form first, which can then decide who gets it. The control itself is
// reached only if it is the form or has none.
void TControl::MouseWheelHandler(TMessage& Message) {
  TCustomForm* F = GetParentForm();
  if (F && F != this) {
    F->MouseWheelHandler(Message);
    return;
  }
  Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

Integer TWinControl::VisibleDockClientCount() const {
  Integer N = 0;
  // Adds the Visible flags as 0 or 1. The result counts clients that are meant to be seen, even
  // when the site itself is hidden.
  for (TControl* C : FDockClients) N += C->Visible();
  return N;
}

// Searches the direct children only and ignores case. Graphic children come first, as in
// AllChildren; the first match is returned, else null.
TControl* TWinControl::FindChildControl(const String& ControlName) const {
  for (TControl* C : AllChildren())
    if (SameText(C->Name(), ControlName)) return C;
  return nullptr;
}

void TWinControl::UpdateControlState() {
  UpdateShowing();
  for (TWinControl* W : FWinControls) W->UpdateControlState();
}

TWinControl* FindVCLWindow(const TPoint& Pos) { return FindControl(WindowFromPoint(Pos)); }

// The shared slot is asked first. Otherwise a captured graphic control would be reported as its
// parent, whose window holds the capture in Windows.
TControl* GetCaptureControl() {
  if (TControl* G = TWinControl::CaptureControl()) return G;
  return FindControl(GetCapture());
}
void SetCaptureControl(TControl* Control) {
  TWinControl::CaptureControl() = nullptr;
  if (!Control) {
    ReleaseCapture();
    return;
  }
  if (auto* W = dynamic_cast<TWinControl*>(Control)) {
    SetCapture(W->Handle());
    return;
  }
  if (Control->Parent()) {
    SetCapture(Control->Parent()->Handle());
    TWinControl::CaptureControl() = Control;
  }
}

void CancelDrag() {
  if (DragControl()) FinishDrag(false, GetCursorPos());
}
Boolean IsDragObject(TObject* Sender) { return dynamic_cast<TDragObject*>(Sender) != nullptr; }

// Shifts what is drawn by (DX, DY). Subtracting is right because the origin names the logical
// point shown at the device corner: from an origin of (0, 0) and a DX of 10 it becomes -10, and
// logical 0 then appears at 10.
void MoveWindowOrg(HDC DC, Integer DX, Integer DY) {
  TPoint P;
  GetWindowOrgEx(DC, &P);
  SetWindowOrgEx(DC, P.X - DX, P.Y - DY, nullptr);
}

void TMouse::SetCapture(HWND Wnd) {
  if (Wnd)
    ::SetCapture(Wnd);
  else
    ReleaseCapture();
}
Integer TMouse::WheelScrollLines() const {
  // 3 is the value that stays if the system call fails. The setting for scrolling by whole pages
  // is the largest unsigned number, which comes out of the cast as -1, so callers should expect a
  // negative result.
  UINT Lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
  return static_cast<Integer>(Lines);
}
TMouse* Mouse = nullptr;

// Names the graphic control that has the mouse capture through its parent's window, or is null. It
// returns a reference, so callers assign to it as well. Windowed controls are not stored here.
TControl*& TWinControl::CaptureControl() {
  static TControl* C = nullptr;
  return C;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // The brush is made from the colour that TControl has set up. A windowed control starts with a
  // colour of its own; the default given for ParentColor in RegisterMembers has to say the same,
  // or form text would lose the difference.
  FBrush = new TBrush();
  FBrush->SetColor(FColor);
  FParentColor = false;
}

TWinControl::~TWinControl() {
  // The flag makes RemoveControl and AlignControl skip the layout, which would otherwise run once
  // for each child removed below.
  FComponentState.Include(csDestroying);
  // Children not owned by anyone else go with their parent.
  while (!FControls.empty() || !FWinControls.empty()) {
    TControl* C = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    // Each child is taken out while it is still complete and deleted afterwards. Its destructor
    // then has no parent to report to. The lists are read afresh on each round because removing a
    // child, or code running in its destructor, changes them.
    RemoveControl(C);
    delete C;
  }
  delete FDockManager;
  FDockManager = nullptr;
  auto& Sites = DockSites();
  Sites.erase(std::remove(Sites.begin(), Sites.end(), this), Sites.end());
  DestroyHandle();
  // Has to happen here and not in TControl's destructor. There the object would no longer be a
  // TWinControl, so the cast in RemoveControl would fail and its pointer would stay behind in the
  // parent's list of windowed children.
  if (FParent) FParent->RemoveControl(this);
  delete FBrush;
}

void TWinControl::RegisterMembers() {
  Published<TWinControl>()
      .Property(u"TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder, Default(-1))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(false))
      // Windowed controls have colours of their own unless told otherwise.
      .Property(u"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, Default(false))
      .Event(u"OnEnter", &TWinControl::OnEnter)
      .Event(u"OnExit", &TWinControl::OnExit)
      .Event(u"OnKeyDown", &TWinControl::OnKeyDown)
      .Event(u"OnKeyPress", &TWinControl::OnKeyPress)
      .Event(u"OnKeyUp", &TWinControl::OnKeyUp)
      .Property(u"Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D, Stored(&TWinControl::IsCtl3DStored))
      .Property(u"ParentCtl3D", &TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D, Default(true))
      .Property(u"DoubleBuffered", &TWinControl::GetDoubleBuffered, &TWinControl::SetDoubleBuffered, Default(false))
      .Property(u"ImeMode", &TWinControl::GetImeMode, &TWinControl::SetImeMode, Default(imDontCare))
      .Property(u"ImeName", &TWinControl::GetImeName, &TWinControl::SetImeName, TypeInfoOf(u"TImeName"))
      .Property(u"DockSite", &TWinControl::GetDockSite, &TWinControl::SetDockSite, Default(false))
      .Property(u"UseDockManager", &TWinControl::GetUseDockManager, &TWinControl::SetUseDockManager,
                Default(false))
      .Event(u"OnDockOver", &TWinControl::OnDockOver)
      .Event(u"OnGetSiteInfo", &TWinControl::OnGetSiteInfo)
      .Event(u"OnUnDock", &TWinControl::OnUnDock)
      .Event(u"OnDockDrop", &TWinControl::OnDockDrop);
}

TWinControl* TWinControl::CreateParented(HWND ParentWindow) { return CreateParentedControl(ParentWindow); }

// Makes a control whose parent is a foreign window and not another control. The instance has no
// owner, so the caller has to delete it. The class is checked before the instance is made, and if
// setting the parent window fails, the new control is freed and the exception goes on.
TWinControl* TWinControl::CreateParentedControl(HWND ParentWindow, TClass Cls) {
  if (!Cls || !TObject::ClassInheritsFrom(Cls, TWinControl::StaticClass()))
    throw EInvalidOperation(u"A parented control must be a windowed control");
  TObject* Obj = CreateInstance(Cls, nullptr);
  auto* C = dynamic_cast<TWinControl*>(Obj);
  if (!C) {
    delete Obj;
    throw EInvalidOperation(String(u"Cannot create an instance of ") + Cls->Name);
  }
  try {
    C->SetParentWindow(ParentWindow);
  } catch (...) {
    delete C;
    throw;
  }
  return C;
}

TControl* TWinControl::Controls(Integer Index) const {
  auto All = AllChildren();
  if (Index < 0 || Index >= static_cast<Integer>(All.size())) throw EListError(u"List index out of bounds");
  return All[static_cast<std::size_t>(Index)];
}

// Returns a copy, graphic children first and windowed ones after them. Loops over it survive
// changes to the lists, since handlers may reorder or move children, and Controls uses the same
// numbering: with 2 graphic and 3 windowed children, index 2 is the first windowed one.
std::vector<TControl*> TWinControl::AllChildren() const {
  std::vector<TControl*> R(FControls.begin(), FControls.end());
  R.insert(R.end(), FWinControls.begin(), FWinControls.end());
  return R;
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->FParent == this) return;
  // Refuses a control that already lies somewhere below this one and one that contains it, since
  // the second would close the parent chain to a ring and every climb through FParent would run
  // forever. SetParent takes the control out of its old parent first, so moving a grandchild up
  // through it passes this test.
  if (ContainsControl(AControl) || (dynamic_cast<TWinControl*>(AControl) &&
                                    static_cast<TWinControl*>(AControl)->ContainsControl(this)))
    throw EInvalidOperation(u"Control '" + AControl->Name() + u"' cannot be its own ancestor");
  if (auto* W = dynamic_cast<TWinControl*>(AControl))
    FWinControls.push_back(W);
  else
    FControls.push_back(AControl);
  // The parent is set before the inherited values are fetched, as each of those steps reads them
  // from FParent. Colour, font, hint and the other flags are only followed where the child still
  // inherits them. The window is created after that, so it is born with the final values, and the
  // alignment comes last.
  AControl->FParent = this;
  if (AControl->FParentColor) AControl->ParentColorChanged();
  if (AControl->FParentFont) AControl->ParentFontChanged();
  if (AControl->FParentShowHint) AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  if (AControl->FParentBiDiMode) AControl->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
  if (auto* W = dynamic_cast<TWinControl*>(AControl); W && W->FParentCtl3D)
    W->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
  TPoint Size = AnchorBase();
  AControl->FAnchorRules = {Size.X - AControl->FLeft - AControl->FWidth, Size.Y - AControl->FTop - AControl->FHeight};
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    if (HandleAllocated()) W->UpdateShowing();
  }
  // The two messages tell this control about the change; WParam is the child and LParam is 1 for
  // added and 0 for removed.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  AlignControl(AControl);
  AControl->Invalidate();
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (!AControl || AControl->FParent != this) return;
  // A child freed before its Loaded no longer holds the alignment back.
  if (AControl->FComponentState.Contains(csLoading)) ChildLoaded(AControl);
  // The steps up to the erase need the child still attached: it marks its old place through its
  // parent, and the form is found by climbing from here. FParent is cleared after that, and the
  // layout then closes the gap. While this control is being destroyed no layout is done.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  AControl->Invalidate();
  if (CaptureControl() == AControl) CaptureControl() = nullptr;
  // A docked client taken out by other means than docking leaves the site.
  if (AControl->FHostDockSite == this && !AControl->FControlState.Contains(csDocking)) AControl->LeaveDockSite();
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    if (TCustomForm* F = GetParentForm()) F->DefocusControl(W, true);
    // Taking a windowed control out destroys its window. The text has been saved by DestroyWnd,
    // and the window is made anew when the control gets a parent again and is shown.
    W->DestroyHandle();
    FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), W), FWinControls.end());
  } else {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  }
  AControl->FParent = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (!FComponentState.Contains(csDestroying)) Realign();
}

// A control contains itself by this definition, and a null argument gives false. Code that means
// only real descendants has to exclude the control itself.
Boolean TWinControl::ContainsControl(TControl* Control) const {
  while (Control && Control != this) Control = Control->FParent;
  return Control == this && Control != nullptr;
}

// Reports the children that belong to Root, so a stream writes a component under the form that
// owns it. Children made at run time with another owner are passed over.
void TWinControl::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TControl* C : AllChildren())
    if (C->Owner() == Root) Proc(C);
}

void TWinControl::SetChildOrder(TComponent* Child, Integer Order) {
  if (auto* W = dynamic_cast<TWinControl*>(Child))
    W->SetTabOrder(Order);
  else if (auto* C = dynamic_cast<TControl*>(Child)) {
    auto& L = FControls;
    auto It = std::find(L.begin(), L.end(), C);
    if (It == L.end()) return;
    L.erase(It);
    // The list is one shorter after the erase, so Order is clamped to the new size, which stands
    // for the end. For windowed children the order is the tab order and is set there.
    L.insert(L.begin() + std::clamp<Integer>(Order, 0, static_cast<Integer>(L.size())), C);
  }
}

// ---- window

TWinControl* TWinControl::FromHandle(HWND Wnd) {
  if (!Wnd) return nullptr;
  return static_cast<TWinControl*>(GetPropW(Wnd, ControlProp()));
}

void ChangeBiDiModeAlignment(TAlignment& Alignment) {
  if (Alignment == taLeftJustify)
    Alignment = taRightJustify;
  else if (Alignment == taRightJustify)
    Alignment = taLeftJustify;
}

// Climbs from the given window through its parents to the first one that has a control. This finds
// the control also when the mouse is over an inner window that some system controls create for
// themselves.
TWinControl* FindControl(HWND Wnd) {
  while (Wnd) {
    if (TWinControl* C = TWinControl::FromHandle(Wnd)) return C;
    Wnd = GetParent(Wnd);
  }
  return nullptr;
}

Boolean IsVCLControl(HWND Wnd) { return TWinControl::FromHandle(Wnd) != nullptr; }

// Returns the innermost control at a screen point: the window is found first, then the graphic
// child in it. Null means the point is over no window of this library.
TControl* FindDragTarget(const TPoint& Pos, Boolean AllowDisabled) {
  HWND W = WindowFromPoint(Pos);
  TWinControl* C = FindControl(W);
  if (!C) return nullptr;
  TControl* G = C->ControlAtPos(C->ScreenToClient(Pos), AllowDisabled);
  return G ? G : C;
}

// The window procedure of every class registered by CreateWnd. The first message of a new window
// finds no property yet; the control waiting in GCreationControl is then tied to the window and
// the slot emptied, so the same control is not tied to a second one. FHandle is valid from this
// moment, before CreateWindowExW has returned.
LRESULT TWinControl::ControlWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* C = FromHandle(Wnd);
  if (!C && GCreationControl) {
    C = GCreationControl;
    GCreationControl = nullptr;
    C->FHandle = Wnd;
    SetPropW(Wnd, ControlProp(), C);
  }
  if (!C) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  TMessage M = MakeMessage(Msg, WParam, LParam);
  C->DeliverMessage(M);
  return M.Result;
}

// Fills in the standard values for a child window. Descendants override this, call it first and
// then change what differs. Asking for the parent's handle creates the parent's window if it does
// not exist yet, so windows come into being from the outside in.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams{};
  Params.Caption = FText;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (FControlStyle.Contains(csAcceptsControls)) Params.Style |= WS_CLIPCHILDREN;
  if (!FEnabled) Params.Style |= WS_DISABLED;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
  Params.WindowClass.style = CS_DBLCLKS;
  Params.WindowClass.lpfnWndProc = DefWindowProcW;
  Params.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Params.WinClassName = ClassName();
}

// Bases the control on an existing window class such as EDIT. The class data are copied, so
// CreateWnd finds the original procedure there and DefWndProc can call it. The name is joined with
// the control's own, EDIT.TEdit for example, because the class is registered again with another
// procedure. If the class is unknown, Params stays as it was.
void TWinControl::CreateSubClass(TCreateParams& Params, const String& ControlClassName) {
  WNDCLASSW WC;
  if (GetClassInfoW(HInstance(), ControlClassName, &WC)) {
    DWORD Keep = Params.WindowClass.style & (CS_DBLCLKS);
    Params.WindowClass = WC;
    Params.WindowClass.style |= Keep;
    Params.WinClassName = ControlClassName + u"." + ClassName();
  }
}

void TWinControl::CreateWnd() {
  TCreateParams Params;
  CreateParams(Params);
  // The condition is true for a window with WS_CHILD and no parent, which Windows could not
  // create. Popup windows may do without a parent.
  if (!(Params.Style & WS_CHILD) == false && !Params.WndParent)
    throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
  // Stored before the window is created, because messages arrive during the creation and those the
  // control does not handle are passed to this procedure. The registered class gets ControlWndProc
  // in its place.
  FDefWndProc = Params.WindowClass.lpfnWndProc ? Params.WindowClass.lpfnWndProc : DefWindowProcW;
  WNDCLASSW Existing;
  // A class is registered once and shared by all controls with that class name. Style, icon or
  // cursor of the class come from the first instance, so what differs between instances belongs in
  // the window style and not in the class.
  if (!GetClassInfoW(HInstance(), Params.WinClassName, &Existing)) {
    WNDCLASSW WC = Params.WindowClass;
    WC.lpfnWndProc = &TWinControl::ControlWndProc;
    WC.hInstance = HInstance();
    WC.lpszClassName = Params.WinClassName.c_str();
    if (!RegisterClassW(&WC)) throw EOSError(u"Cannot register window class " + Params.WinClassName);
  }
  CreateWindowHandle(Params);
  if (!FHandle) throw EOSError(u"Error creating window");
  SetPropW(FHandle, ControlProp(), this);
  if (FParent) SetZOrderPosition(TabOrder());
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  GCreationControl = this;
  HWND H = CreateWindowExW(Params.ExStyle, Params.WinClassName, Params.Caption, Params.Style, Params.X, Params.Y,
                           Params.Width, Params.Height, Params.WndParent, nullptr, HInstance(), Params.Param);
  GCreationControl = nullptr;
  FHandle = H;
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  // csCreating marks the time in which the window exists only in part. It is cleared on failure
  // too, so that a later attempt starts from a clean state. The children follow once this window
  // is complete, as theirs are created inside it.
  FControlState.Include(csCreating);
  try {
    CreateWnd();
  } catch (...) {
    FControlState.Exclude(csCreating);
    throw;
  }
  FControlState.Exclude(csCreating);
  for (TWinControl* W : FWinControls) W->UpdateShowing();
  // A child shown before the window existed becomes visible with it.
  if (FParent && Showing()) ShowWindow(FHandle, SW_SHOWNOACTIVATE);
}

// Creates the chain of parents first. That can already create this window as well, through
// UpdateShowing, which is why CreateHandle checks the handle once more.
void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

// Reading the handle creates the window if there is none. Code that must not cause this, such as
// painting or destruction, tests HandleAllocated or FHandle first.
HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::DestroyWnd() {
  // Saves the text while the window can still be asked. CreateParams passes FText as the caption
  // of the next window, so text entered by the user survives a recreation, and GetText works in
  // between.
  FText = GetText();
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  FControlState.Include(csDestroyingHandle);
  HWND H = FHandle;
  if (H) {
    // The link is cut before the window is destroyed, so the messages of the destruction go to the
    // default procedure and not to a control that may be half destroyed itself.
    RemovePropW(H, ControlProp());
    DestroyWindow(H);
  }
  FHandle = nullptr;
  FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // Windows would destroy the child windows together with this one. Going through the children
  // first gives each the chance to save its text and to clear its handle.
  for (TWinControl* W : FWinControls) W->DestroyHandle();
  DestroyWnd();
}

// Needed when something changes that Windows fixes at creation. Does nothing without a window,
// since the next creation takes the new values anyway. The visibility is noted before, because the
// new window starts hidden.
void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  Boolean WasVisible = IsWindowVisible(FHandle) != FALSE;
  DestroyHandle();
  HandleNeeded();
  if (WasVisible) ShowWindow(FHandle, SW_SHOWNOACTIVATE);
  for (TWinControl* W : FWinControls) W->UpdateShowing();
}

void TWinControl::SetParentWindow(HWND Value) {
  if (FParent || FParentWindow == Value) return;
  if (FHandle && Value) SetParent(nullptr), ::SetParent(FHandle, Value);
  FParentWindow = Value;
  UpdateShowing();
}

// Losing the parent destroys the window. Moving from one parent to another also goes through
// RemoveControl, which destroys it, and the new parent creates another. The last line serves a
// window that existed without a parent control and is now placed inside the new parent's window.
void TWinControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (FHandle && !AParent) DestroyHandle();
  TControl::SetParent(AParent);
  if (FHandle && AParent) ::SetParent(FHandle, AParent->Handle());
}

// Asks Windows, which counts this window and all windows around it. A control whose window was not
// created yet is not showing, whatever its Visible says.
Boolean TWinControl::Showing() {
  if (FHandle) return IsWindowVisible(FHandle) != FALSE;
  return false;
}

// Brings the window in line with Visible. Windows are created here only when the surrounding
// window can be seen, so pages that were never shown cost no windows. When this one appears, the
// children are checked as well and so appear level by level. Hiding keeps the window and its
// contents.
void TWinControl::UpdateShowing() {
  Boolean Want = (FVisible || FComponentState.Contains(csDesigning)) &&
                 ((FParent && FParent->FHandle && IsWindowVisible(FParent->FHandle)) || FParentWindow);
  if (Want) {
    if (!FHandle) CreateHandle();
    if (!IsWindowVisible(FHandle)) ShowWindow(FHandle, SW_SHOWNOACTIVATE);
    for (TWinControl* W : FWinControls) W->UpdateShowing();
  } else if (FHandle && IsWindowVisible(FHandle)) {
    ShowWindow(FHandle, SW_HIDE);
  }
}

void TWinControl::SetZOrderPosition(Integer) {
  // Windows stay in tab order; the z-order of later siblings is above earlier ones.
  if (!FHandle || !FParent) return;
  SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::UpdateBoundsRect(const TRect& R) {
  if (FHandle) SetWindowPos(FHandle, nullptr, R.Left, R.Top, R.Width(), R.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  Integer OldW = FWidth, OldH = FHeight;
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // A plain move leaves the children's places as they are, since these are relative to this
  // control. Only a new size calls for a new layout.
  if (OldW != FWidth || OldH != FHeight) Realign();
}

TRect TWinControl::GetClientRect() {
  if (FHandle) return ::GetClientRect(FHandle);
  return TControl::GetClientRect();
}

// Passes the message to the procedure of the original window class, which gives a control based on
// a system class its behaviour. Without such a base it is the standard default procedure.
void TWinControl::DefWndProc(TMessage& Message) {
  WNDPROC P = FDefWndProc ? FDefWndProc : DefWindowProcW;
  Message.Result = CallWindowProcW(P, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (!FHandle) {
    TControl::DefaultHandler(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_CTLCOLORBTN: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORDLG: case WM_CTLCOLORMSGBOX: {
      // Reflected to the child whose colour is asked.
      HWND Child = HandleFromId<HWND>(static_cast<std::uintptr_t>(Message.LParam));
      if (TWinControl* C = FromHandle(Child)) {
        Message.Result = SendMessageW(Child, CN_BASE + Message.Msg, Message.WParam, Message.LParam);
        (void)C;
        return;
      }
      break;
    }
    case WM_COMMAND: case WM_NOTIFY: case WM_HSCROLL: case WM_VSCROLL: case WM_DRAWITEM: case WM_MEASUREITEM:
    case WM_DELETEITEM: case WM_COMPAREITEM: {
      HWND Child = nullptr;
      // These three carry the handle of the sending child in LParam. A command from a menu has 0
      // there and is therefore not reflected. The other messages of this group go on to the
      // default procedure.
      if (Message.Msg == WM_COMMAND || Message.Msg == WM_HSCROLL || Message.Msg == WM_VSCROLL)
        Child = HandleFromId<HWND>(static_cast<std::uintptr_t>(Message.LParam));
      if (Child && FromHandle(Child)) {
        Message.Result = SendMessageW(Child, CN_BASE + Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      break;
    }
    default: break;
  }
  DefWndProc(Message);
}

// Graphic children have no window, so their mouse messages arrive here and are passed on. Handled
// tells the caller that a child took the message and this control must not treat it as its own.
// The wheel is left out, as it goes by focus and through DoMouseWheel.
void TWinControl::RouteMouseToChild(TMessage& Message, bool& Handled) {
  Handled = false;
  if (Message.Msg < WM_MOUSEFIRST || Message.Msg > WM_MOUSELAST || Message.Msg == WM_MOUSEWHEEL) return;
  TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  TControl* Target = nullptr;
  TControl*& Cap = CaptureControl();
  // A captured child gets the message wherever the mouse is, as long as it belongs to this
  // control. Otherwise the child under the mouse is searched.
  if (Cap && Cap->FParent == this)
    Target = Cap;
  else if (GetCapture() != FHandle || !Cap)
    Target = ControlAtPos(P, false);
  // Enter and leave for the graphic children.
  static TControl* GLastMouse = nullptr;
  if (Message.Msg == WM_MOUSEMOVE) {
    // The child last under the mouse is remembered across all windows. It may have been freed
    // since then, so it is checked for being alive before it is told that the mouse has left.
    if (GLastMouse && GLastMouse != Target && IsLiveObject(GLastMouse)) {
      GLastMouse->FMouseInControl = false;
      GLastMouse->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(GLastMouse));
    }
    GLastMouse = Target;
  }
  if (!Target) return;
  // The child gets a copy with coordinates relative to its own corner: for a child at (30, 40),
  // the point (35, 42) becomes (5, 2). The original message stays as it is, apart from the result.
  TMessage M = Message;
  M.LParam = PointToLParam(P.X - Target->FLeft, P.Y - Target->FTop);
  Target->DeliverMessage(M);
  Message.Result = M.Result;
  // Cap is a reference to the shared slot, so this test sees what the child did in its handler.
  // The capture ends with the last button released; if the child gave it up itself or was freed,
  // the slot no longer names it.
  if ((Message.Msg == WM_LBUTTONUP || Message.Msg == WM_RBUTTONUP || Message.Msg == WM_MBUTTONUP) && Cap == Target &&
      !(Message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
    Cap = nullptr;
    if (GetCapture() == FHandle) ReleaseCapture();
  }
  Handled = true;
}

// Deals with what must come before the normal handling: Escape during a drag, the form's say over
// the focus, and mouse messages for graphic children or the designer. The rest goes to TControl's
// version, which drives drags and then calls Dispatch.
void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_KEYDOWN:
    case WM_KEYDOWN:
      // Escape ends a drag in progress without a drop, whichever control has the focus.
      if (Message.WParam == VK_ESCAPE && DragControl()) {
        CancelDrag();
        Message.Result = 1;
        return;
      }
      break;
    case WM_SETFOCUS:
      // The form keeps the record of the active control and can refuse the focus. In that case the
      // message ends here and DoEnter is not called.
      if (TCustomForm* F = GetParentForm())
        if (!F->SetFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      if (FControlState.Contains(csFocusing)) return;
      break;
    case WM_NCHITTEST:
      if (FComponentState.Contains(csDesigning) && GetDesigner()) {
        // The designer sees every point of a designed control as its client area.
        DefaultHandler(Message);
        if (Message.Result == HTTRANSPARENT) Message.Result = HTCLIENT;
        return;
      }
      break;
    default: break;
  }
  if (!FComponentState.Contains(csDesigning) || !GetDesigner()) {
    bool Handled = false;
    RouteMouseToChild(Message, Handled);
    if (Handled) return;
  } else if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
    // Designing: the designer gets the message for the graphic child under the mouse.
    if (IDesignerHook* D = GetDesigner()) {
      TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      if (TControl* G = ControlAtPos(P, true)) {
        TMessage M = Message;
        M.LParam = PointToLParam(P.X - G->FLeft, P.Y - G->FTop);
        if (D->IsDesignMsg(G, M)) {
          Message.Result = M.Result;
          return;
        }
      }
    }
  }
  TControl::WndProc(Message);
}

// Handles what needs a window and leaves everything else to TControl. A case that ends with return
// is finished here, one that ends with break also goes to the base version, and from there
// possibly to the window's original procedure.
void TWinControl::Dispatch(TMessage& Message) {
  if (FDockManager && DockGrabberMouse(Message)) return;
  switch (Message.Msg) {
    case WM_PAINT: PaintHandler(Message); return;
    case WM_ERASEBKGND: {
      HDC DC = reinterpret_cast<HDC>(Message.WParam);
      // Double-buffered windows erase only into their bitmap (LParam names it too),
      // so the window never shows the bare background between erase and paint.
      if (FDoubleBuffered && Message.LParam != static_cast<LPARAM>(Message.WParam)) {
        Message.Result = 1;
        return;
      }
      TRect R = GetClientRect();
      FBrush->SetColor(FColor);
      FillRect(DC, &R, FBrush->GetHandle());
      Message.Result = 1;
      return;
    }
    case WM_SIZE:
      // Catches sizes changed by Windows or the user, which do not come through SetBounds. The
      // rectangle is converted from the screen to the parent's coordinates, and Resize is called
      // only if the size differs from the fields. While a layout is running the message is ignored
      // here, since that layout already knows the size.
      if (FAlignLevel == 0) {
        TRect R = GetWindowRect(FHandle);
        HWND P = ::GetParent(FHandle);
        if (P) {
          TPoint TL = ::ScreenToClient(P, TPoint{R.Left, R.Top});
          R = Rect(TL.X, TL.Y, TL.X + R.Width(), TL.Y + R.Height());
        }
        if (R.Width() != FWidth || R.Height() != FHeight) {
          FWidth = R.Width();
          FHeight = R.Height();
          Resize();
        }
        Realign();
      }
      DefaultHandler(Message);
      return;
    case WM_SETFOCUS:
      if (FImeMode != imDontCare) ::SetImeMode(FHandle, FImeMode);
      DoEnter();
      DefaultHandler(Message);
      return;
    case WM_KILLFOCUS:
      DefaultHandler(Message);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // The handlers get the key by reference. Setting it to 0 swallows it, and the window's
      // original procedure does not see it; a changed key is written back and goes on in place of
      // the old one. Key releases and characters follow the same rule.
      Word Key = static_cast<Word>(Message.WParam);
      if (DoKeyDown(Key, KeyboardStateToShiftState())) return;
      Message.WParam = Key;
      if (Key == 0) return;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      Word Key = static_cast<Word>(Message.WParam);
      if (DoKeyUp(Key, KeyboardStateToShiftState())) return;
      Message.WParam = Key;
      if (Key == 0) return;
      break;
    }
    case WM_CHAR: {
      Char Key = static_cast<Char>(Message.WParam);
      if (DoKeyPress(Key)) return;
      Message.WParam = Key;
      if (Key == 0) return;
      // A character the control has no use for may be an accelerator of the form.
      if (!(Perform(WM_GETDLGCODE, 0, 0) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)))
        if (TCustomForm* F = GetParentForm())
          if (F->Perform(CM_DIALOGCHAR, Key, Message.LParam)) return;
      break;
    }
    case WM_SYSCHAR:
      if (TCustomForm* F = GetParentForm())
        if (F->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam)) return;
      break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
      // The application's loop asks before translating: a dialog key (Tab, arrows,
      // Enter, Escape) the control does not want goes to its parents and the form.
      Word Key = static_cast<Word>(Message.WParam);
      TShiftState Shift = KeyboardStateToShiftState();
      // A result of 1 tells the message loop that the key is used up, 0 that it should be
      // delivered as usual. It is set to 1 in advance, so each early return below means that
      // somebody took the key.
      Message.Result = 1;
      TCustomForm* Form = GetParentForm();
      // Menu and action shortcuts of the form come first, as on the platform.
      if (Form && !ComponentState().Contains(csDesigning) && Form->IsShortCut(Message)) return;
      if (Form && Form->KeyPreview() && Form != this && Form->DoKeyDown(Key, Shift)) return;
      if (Key == 0) return;
      for (TWinControl* P = this; P; P = P->FParent)
        if (P->Perform(CM_CHILDKEY, Key, reinterpret_cast<LPARAM>(this))) return;
      if (Key == VK_TAB || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || Key == VK_RETURN ||
          Key == VK_ESCAPE || Key == VK_CANCEL) {
        // The control says through WM_GETDLGCODE which keys it needs itself. A multi-line editor
        // that wants Tab or the arrows keeps them in this way, while for other controls the form
        // uses them to move the focus or press its buttons.
        LRESULT Code = Perform(WM_GETDLGCODE, 0, 0);
        bool Wanted = false;
        if (Key == VK_TAB) Wanted = Code & (DLGC_WANTTAB | DLGC_WANTALLKEYS);
        else if (Key == VK_RETURN || Key == VK_ESCAPE) Wanted = Code & DLGC_WANTALLKEYS;
        else Wanted = Code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS);
        if (!Wanted && !Perform(CM_WANTSPECIALKEY, Key, 0) && IsDialogKey(Key, Shift) && Form &&
            Form->Perform(CM_DIALOGKEY, Key, static_cast<LPARAM>(Shift.ToMask())))
          return;
      }
      Message.Result = 0;
      return;
    }
    case CN_CHAR: Message.Result = 0; return;
    case WM_GETDLGCODE: Message.Result = 0; return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
      Broadcast(Message);
      return;
    case CM_CHILDKEY: Message.Result = 0; return;
    // Updates the brush, then tells all children. Those that inherit copy the colour and send this
    // same message to themselves, so the change runs down the tree and stops at each control that
    // has a colour of its own. Font, hint, reading direction and Ctl3D spread alike.
    case CM_COLORCHANGED:
      FBrush->SetColor(FColor);
      NotifyControls(CM_PARENTCOLORCHANGED);
      Invalidate();
      return;
    case CM_FONTCHANGED:
      NotifyControls(CM_PARENTFONTCHANGED);
      Invalidate();
      return;
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); return;
    case CM_BIDIMODECHANGED: NotifyControls(CM_PARENTBIDIMODECHANGED); return;
    case CM_CTL3DCHANGED:
      NotifyControls(CM_PARENTCTL3DCHANGED);
      Invalidate();
      return;
    case CM_PARENTCTL3DCHANGED:
      // Acts only on a real difference, which keeps the message from running through branches that
      // already have the value.
      if (FParentCtl3D && FParent && FCtl3D != FParent->FCtl3D) {
        FCtl3D = FParent->FCtl3D;
        Perform(CM_CTL3DCHANGED, 0, 0);
      }
      return;
    case CM_ENABLEDCHANGED:
      // The focus is moved away before the window is disabled. Otherwise keyboard input would go
      // to a window that no longer accepts it.
      if (!FEnabled && FParent) {
        if (TCustomForm* F = GetParentForm()) F->DefocusControl(this, false);
      }
      if (FHandle) EnableWindow(FHandle, FEnabled);
      Invalidate();
      return;
    case CM_VISIBLECHANGED:
      if (!FVisible) {
        if (TCustomForm* F = GetParentForm()) F->DefocusControl(this, false);
      }
      UpdateShowing();
      return;
    case CM_TEXTCHANGED: Invalidate(); return;
    case CM_MOUSEWHEEL:
      break;
    case WM_SETCURSOR:
      if (HandleFromId<HWND>(Message.WParam) == FHandle && LOWORD(Message.LParam) == HTCLIENT) {
        TPoint P = ScreenToClient(GetCursorPos());
        // A graphic child under the mouse has no window to be asked, so its cursor is set here for
        // it. crDefault leaves the choice to the default procedure, which asks the parent window
        // and then uses the cursor of the class.
        TControl* C = ControlAtPos(P, false);
        TCursor Cur = C ? C->Cursor() : FCursor;
        if (Cur != crDefault) {
          ::SetCursor(CursorHandle(Cur));
          Message.Result = 1;
          return;
        }
      }
      DefaultHandler(Message);
      return;
    case WM_MOUSELEAVE:
      if (FMouseInControl) {
        FMouseInControl = false;
        Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
      }
      return;
    case WM_MOUSEMOVE:
      // Windows reports that the mouse has left only if asked, and only once for each request. The
      // request is made while the control does not yet count the mouse as inside; TControl's
      // handling sets that flag right after this.
      if (!FMouseInControl && FHandle) {
        TRACKMOUSEEVENT T;
        T.dwFlags = TME_LEAVE;
        T.hwndTrack = FHandle;
        TrackMouseEvent(&T);
      }
      break;
    default: break;
  }
  TControl::Dispatch(Message);
}

// Offers one message to the children in turn until one answers with a nonzero result. Containers
// pass it on to their own children in the same way, so an accelerator is searched through the
// whole form. NotifyControls differs in that every child gets a message of its own.
void TWinControl::Broadcast(TMessage& Message) {
  for (TControl* C : AllChildren()) {
    C->DeliverMessage(Message);
    if (Message.Result) return;
  }
}

void TWinControl::NotifyControls(Cardinal Msg) {
  for (TControl* C : AllChildren()) C->Perform(Msg, 0, 0);
}

// ---- keys and focus

Boolean TWinControl::DoKeyDown(Word& Key, TShiftState Shift) {
  TCustomForm* F = GetParentForm();
  if (F && F != this && F->KeyPreview() && F->DoKeyDown(Key, Shift)) return true;
  if (Key == 0) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0) return true;
    KeyDown(Key, Shift);
  }
  return Key == 0;
}
Boolean TWinControl::DoKeyUp(Word& Key, TShiftState Shift) {
  TCustomForm* F = GetParentForm();
  if (F && F != this && F->KeyPreview() && F->DoKeyUp(Key, Shift)) return true;
  if (Key == 0) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
    if (Key == 0) return true;
    KeyUp(Key, Shift);
  }
  return Key == 0;
}
Boolean TWinControl::DoKeyPress(Char& Key) {
  TCustomForm* F = GetParentForm();
  if (F && F != this && F->KeyPreview() && F->DoKeyPress(Key)) return true;
  if (Key == 0) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    if (OnKeyPress) OnKeyPress(this, Key);
    if (Key == 0) return true;
    KeyPress(Key);
  }
  return Key == 0;
}
void TWinControl::KeyDown(Word&, TShiftState) {}
void TWinControl::KeyUp(Word&, TShiftState) {}
void TWinControl::KeyPress(Char&) {}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// The position in the parent's list of windowed children is the tab order; no number is stored. It
// therefore shifts when siblings come and go. Without a parent it is -1.
Integer TWinControl::TabOrder() const {
  if (!FParent) return -1;
  auto& L = FParent->FWinControls;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : static_cast<Integer>(It - L.begin());
}

void TWinControl::SetTabOrder(Integer Value) {
  if (!FParent) return;
  auto& L = FParent->FWinControls;
  auto It = std::find(L.begin(), L.end(), this);
  if (It == L.end()) return;
  L.erase(It);
  // The list has lost one entry by now, so its size is the position at the end. With the children
  // A, B, C, giving A the order 2 leaves B, C and inserts at 2, which makes B, C, A. Negative and
  // too large values also mean the end.
  if (Value < 0 || Value > static_cast<Integer>(L.size())) Value = static_cast<Integer>(L.size());
  L.insert(L.begin() + Value, this);
}

void TWinControl::SetTabStop(Boolean Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  if (FHandle) {
    // The style of an existing window is changed in place, so the window need not be created
    // again. Without a window CreateParams takes the field later.
    LONG_PTR S = GetWindowLongPtrW(FHandle, GWL_STYLE);
    SetWindowLongPtrW(FHandle, GWL_STYLE, Value ? (S | WS_TABSTOP) : (S & ~LONG_PTR(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

// Each control up to the form must be visible and enabled, as one hidden or disabled parent makes
// the whole branch unreachable. A control without a form cannot take the focus by this rule.
Boolean TWinControl::CanFocus() {
  TCustomForm* F = GetParentForm();
  if (!F) return false;
  for (TWinControl* C = this; C; C = C->FParent)
    if (!C->FVisible || !C->FEnabled) return false;
  return true;
}

Boolean TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

// Inside a form the form does the work, because it also keeps its active control up to date. Only
// a control placed in a foreign window sets the focus itself; in all other cases there is nothing
// to focus and an exception is raised.
void TWinControl::SetFocus() {
  if (TCustomForm* F = GetParentForm()) {
    F->FocusControl(this);
    return;
  }
  if (FParentWindow && HandleAllocated()) ::SetFocus(FHandle);
  else throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
}

// Lists all windowed descendants, each one directly before its own children. Walking through this
// list gives the order in which Tab visits the controls, with the inside of a panel before the
// panel's next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* W : FWinControls) {
    List.push_back(W);
    W->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, Boolean GoForward, Boolean CheckTabStop,
                                          Boolean CheckParent) {
  std::vector<TWinControl*> List;
  GetTabOrderList(List);
  if (List.empty()) return nullptr;
  auto N = static_cast<Integer>(List.size());
  Integer Start = -1;
  for (Integer I = 0; I < N; ++I)
    if (List[static_cast<std::size_t>(I)] == CurControl) Start = I;
  // If the current control is not in the list, the start is chosen so that the first step lands on
  // an end. For 4 controls, going forward starts at 3 and the first looked at is (3 + 1) % 4 = 0;
  // going back starts at 0 and the first is (0 - 1 + 4) % 4 = 3.
  if (Start < 0) Start = GoForward ? N - 1 : 0;
  Integer I = Start;
  // Goes round the list at most once and stops on coming back to the current control. Null is
  // returned if no other control fits, so the focus then stays where it is.
  for (Integer Step = 0; Step < N; ++Step) {
    I = GoForward ? (I + 1) % N : (I - 1 + N) % N;
    TWinControl* C = List[static_cast<std::size_t>(I)];
    if (C == CurControl) break;
    if ((!CheckTabStop || C->FTabStop) && (!CheckParent || C->FParent == this) && C->CanFocus()) return C;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, Boolean GoForward, Boolean CheckTabStop) {
  // The fourth argument follows from the third: when tab stops count, controls at all levels are
  // looked at; when they do not, as with arrow keys, only the direct children of this control are.
  if (TWinControl* C = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) C->SetFocus();
}

// ---- children's positions

void TWinControl::DisableAlign() { ++FAlignLevel; }
// Calls of DisableAlign and EnableAlign nest and must be paired. Requests made in between are
// noted in csAlignmentNeeded and met by a single layout when the last lock is released.
void TWinControl::EnableAlign() {
  if (--FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

// Runs one layout, or notes that one is due while loading, destroying or locked. The lock held
// during the layout stops requests that the children's new sizes cause. Such requests are dropped
// at the end and not met, because the layout has just taken care of them; that is why the counter
// is lowered directly and EnableAlign is not called. On an exception the lock is released too.
void TWinControl::AlignControl(TControl* AControl) {
  if (FComponentState.Contains(csLoading) || FComponentState.Contains(csDestroying)) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  if (FAlignLevel != 0) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  DisableAlign();
  try {
    TRect R = GetClientRect();
    AdjustClientRect(R);
    AlignControls(AControl, R);
    // The dock tree places the docked clients in what alignment left of the site.
    if (FDockManager) FDockManager->ResetBounds(false);
  } catch (...) {
    --FAlignLevel;
    throw;
  }
  FControlState.Exclude(csAlignmentNeeded);
  --FAlignLevel;
  ControlsAligned();
}

// Places the children in two passes: first the free ones by their anchors, against the whole
// client area, then the aligned ones, each of which takes its part from Rect. AControl is the
// child whose change caused the layout, or null for a general one. It keeps the place it was just
// given, so it is left out of the anchor pass.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  TRect Client = GetClientRect();
  // Anchors: a child not aligned keeps its distances to the anchored edges.
  for (TControl* C : AllChildren()) {
    if (C->FAlign != alNone || !C->FVisible) continue;
    if (C == AControl) continue;
    Boolean R = C->FAnchors.Contains(akRight), L = C->FAnchors.Contains(akLeft);
    Boolean B = C->FAnchors.Contains(akBottom), T = C->FAnchors.Contains(akTop);
    Integer X = C->FLeft, Y = C->FTop, W = C->FWidth, H = C->FHeight;
    if (R) {
      // For a client width of 200 and a stored distance of 10, the right edge belongs at 190. A
      // control anchored on both sides with its left at 20 becomes 170 wide. One anchored only on
      // the right with a width of 50 keeps it and moves to 140. The vertical direction works
      // alike.
      Integer RightEdge = Client.Width() - C->FAnchorRules.X;
      if (L)
        W = RightEdge - X;
      else
        X = RightEdge - W;
    } else if (!L) {
      // Neither edge: the control stays centred where it was.
    }
    if (B) {
      Integer BottomEdge = Client.Height() - C->FAnchorRules.Y;
      if (T)
        H = BottomEdge - Y;
      else
        Y = BottomEdge - H;
    }
    if (X != C->FLeft || Y != C->FTop || W != C->FWidth || H != C->FHeight) {
      TPoint Keep = C->FAnchorRules;
      // The same flag has two meanings: on a parent it says that a layout is due, on a child that
      // its parent is placing it. In the second case SetBounds neither measures the anchor
      // distances anew nor asks the parent for a layout.
      C->FControlState.Include(csAlignmentNeeded);
      C->SetBounds(X, Y, W, H);
      C->FControlState.Exclude(csAlignmentNeeded);
      // Constraints can refuse the size; the distances to the anchored edges stay.
      C->FAnchorRules = Keep;
    }
  }
  // Alignment, in the platform's order: top, bottom, left, right, client, custom.
  // Within one kind, controls go by position (the one being moved first when tied).
  auto Place = [&](TAlign A) {
    std::vector<TControl*> List;
    for (TControl* C : AllChildren())
      if (C->FAlign == A && (C->FVisible || C->FComponentState.Contains(csDesigning))) List.push_back(C);
    std::stable_sort(List.begin(), List.end(), [&](TControl* X, TControl* Y) {
      switch (A) {
        case alTop: return X->FTop < Y->FTop || (X->FTop == Y->FTop && X == AControl);
        case alBottom:
          return X->FTop + X->FHeight > Y->FTop + Y->FHeight ||
                 (X->FTop + X->FHeight == Y->FTop + Y->FHeight && X == AControl);
        case alLeft: return X->FLeft < Y->FLeft || (X->FLeft == Y->FLeft && X == AControl);
        case alRight:
          return X->FLeft + X->FWidth > Y->FLeft + Y->FWidth ||
                 (X->FLeft + X->FWidth == Y->FLeft + Y->FWidth && X == AControl);
        default: return false;
      }
    });
    for (TControl* C : List) {
      Integer X = Rect.Left, Y = Rect.Top, W = Rect.Width(), H = Rect.Height();
      switch (A) {
        case alTop: H = C->FHeight; break;
        case alBottom: H = C->FHeight; Y = Rect.Bottom - H; break;
        case alLeft: W = C->FWidth; break;
        case alRight: W = C->FWidth; X = Rect.Right - W; break;
        case alCustom: X = C->FLeft; Y = C->FTop; W = C->FWidth; H = C->FHeight; break;
        default: break;
      }
      C->FControlState.Include(csAlignmentNeeded);
      // In an area from 0 to 100, two controls aligned to the top with a height of 20 get the tops
      // 0 and 20, and the area left begins at 40. When the space is used up, width or height would
      // become negative and is set to 0.
      C->SetBounds(X, Y, std::max(W, 0), std::max(H, 0));
      C->FControlState.Exclude(csAlignmentNeeded);
      // The space taken is what the control really got (constraints may refuse).
      switch (A) {
        case alTop: Rect.Top += C->FHeight; break;
        case alBottom: Rect.Bottom -= C->FHeight; break;
        case alLeft: Rect.Left += C->FWidth; break;
        case alRight: Rect.Right -= C->FWidth; break;
        default: break;
      }
    }
  };
  // The order decides who gets the corners: top and bottom span the whole width, left and right
  // get the height between them, and the client area is what remains. Several alClient controls
  // all receive the same rectangle and lie over each other, since that kind takes nothing away.
  Place(alTop);
  Place(alBottom);
  Place(alLeft);
  Place(alRight);
  Place(alClient);
  Place(alCustom);
}

// Gives the size from which anchor distances are measured. While a form is loading this is the
// designed client size if the stream had one, since the window may have another size by then. A
// width of -1 marks that there is none, and the present client size is used.
TPoint TWinControl::AnchorBase() {
  if (FDesignSize.X >= 0) return FDesignSize;
  TRect C = GetClientRect();
  return {C.Width(), C.Height()};
}

// Measures the distances of all children from the present state. This makes the current layout the
// reference, so it must not be called between a resize and the layout that answers it.
void TWinControl::UpdateAnchorRules() {
  TPoint C = AnchorBase();
  for (TControl* Ch : AllChildren()) Ch->FAnchorRules = {C.X - Ch->FLeft - Ch->FWidth, C.Y - Ch->FTop - Ch->FHeight};
}

// A container loaded before its children (a stream lists the parent first) holds
// its alignment and scroll range back until the last of them has loaded too, so
// the children's own Loaded calls do not each lay out all of them again.
void TWinControl::Loaded() {
  TControl::Loaded();
  FLoadingChildren = 0;
  // Counts the children that are still to be loaded and locks the layout once for all of them.
  // Each reports through ChildLoaded. With 2 children the count goes from 2 to 1 to 0, and the
  // lock is released at 0. A child removed before it was loaded is counted off by RemoveControl,
  // or the lock would stay for good.
  for (TControl* C : AllChildren())
    if (C->FComponentState.Contains(csLoading)) ++FLoadingChildren;
  if (FLoadingChildren > 0) DisableAlign();
  if (FDesignSize.X >= 0) {
    // The children's anchor rules came from the designed client size: a container
    // that has another size by now (aligned, or scaled) moves its anchored children.
    FDesignSize = {-1, -1};
    Realign();
  } else {
    UpdateAnchorRules();
  }
  if (FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::ChildLoaded(TControl*) {
  if (FLoadingChildren > 0 && --FLoadingChildren == 0) EnableAlign();
}

void TWinControl::FlipChildren(Boolean AllLevels) {
  TRect C = GetClientRect();
  DisableAlign();
  // Mirrors each child across the middle of the client area: in a width of 200, a child at 10 with
  // a width of 50 moves to 200 - 10 - 50 = 140. The alignment field is changed directly, because
  // SetAlign would also reset the anchors. The anchors are swapped only if exactly one of left and
  // right is set; with both or none the mirror image is the same.
  for (TControl* Ch : AllChildren()) {
    if (Ch->FAlign == alLeft)
      Ch->FAlign = alRight;
    else if (Ch->FAlign == alRight)
      Ch->FAlign = alLeft;
    Ch->SetBounds(C.Width() - Ch->FLeft - Ch->FWidth, Ch->FTop, Ch->FWidth, Ch->FHeight);
    if (Ch->FAnchors.Contains(akLeft) != Ch->FAnchors.Contains(akRight)) {
      Boolean L = Ch->FAnchors.Contains(akLeft);
      Ch->FAnchors.Exclude(akLeft);
      Ch->FAnchors.Exclude(akRight);
      Ch->FAnchors.Include(L ? akRight : akLeft);
    }
    if (AllLevels)
      if (auto* W = dynamic_cast<TWinControl*>(Ch)) W->FlipChildren(true);
  }
  EnableAlign();
  Realign();
  Perform(CM_ALLCHILDRENFLIPPED, 0, 0);
}

void TWinControl::ChangeScale(Integer M, Integer D) {
  if (M == D) return;
  // The designed size must grow with the children, since their anchor distances are measured
  // against it as long as it is in use.
  if (FDesignSize.X >= 0) FDesignSize = {ScaleRounded(FDesignSize.X, M, D), ScaleRounded(FDesignSize.Y, M, D)};
  DisableAlign();
  for (TControl* C : AllChildren()) C->ChangeScale(M, D);
  TControl::ChangeScale(M, D);
  EnableAlign();
  UpdateAnchorRules();
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, Boolean AllowDisabled, Boolean AllowWinControls,
                                    Boolean AllLevels) {
  // A child is hit if it is visible, or shown in the designer, if disabled ones are allowed or it
  // is enabled, and if the point is in its rectangle. CM_HITTEST then lets the control itself
  // refuse the point, with coordinates relative to its corner, so shapes that are not rectangular
  // are possible.
  auto Hit = [&](TControl* C) -> bool {
    if (!(C->FVisible || (C->FComponentState.Contains(csDesigning) &&
                          !C->FControlStyle.Contains(csNoDesignVisible))))
      return false;
    if (!AllowDisabled && !C->FEnabled) return false;
    TRect R = C->BoundsRect();
    if (!::PtInRect(R, Pos)) return false;
    return C->Perform(CM_HITTEST, 0, PointToLParam(Pos.X - C->FLeft, Pos.Y - C->FTop)) != 0;
  };
  // Windowed children are tried first because their windows lie above everything the parent
  // paints. Both lists are walked backwards, from the topmost to the lowest. With AllLevels the
  // search goes on inside the child that was hit, and that child itself is the answer if nothing
  // in it is hit.
  if (AllowWinControls)
    for (auto It = FWinControls.rbegin(); It != FWinControls.rend(); ++It)
      if (Hit(*It)) {
        if (AllLevels) {
          TPoint P{Pos.X - (*It)->FLeft, Pos.Y - (*It)->FTop};
          TControl* Inner = (*It)->ControlAtPos(P, AllowDisabled, true, true);
          if (Inner) return Inner;
        }
        return *It;
      }
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
    if (Hit(*It)) return *It;
  return nullptr;
}

// ---- painting

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}
void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}
void TWinControl::Repaint() {
  // Unlike Invalidate followed by Update, this also includes the windows of the children and
  // erases the background in any case.
  if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Lets the window's original procedure draw into the given context, which it finds in WParam.
// TCustomControl replaces this by its own Paint.
void TWinControl::PaintWindow(HDC DC) {
  TMessage M = MakeMessage(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  DefaultHandler(M);
}

// Paints the window itself, then its graphic children, then what the dock manager draws. With a
// context in WParam it draws there and leaves beginning and ending the paint to the caller;
// without one it does both itself.
void TWinControl::PaintHandler(TMessage& Message) {
  HDC DC = reinterpret_cast<HDC>(Message.WParam);
  PAINTSTRUCT PS;
  if (!DC && FDoubleBuffered && !FControlState.Contains(csCustomPaint)) {
    // Into a bitmap of the client area (only the invalid part is drawn), then one copy.
    DC = BeginPaint(FHandle, &PS);
    TRect C = GetClientRect(), P = PS.rcPaint;
    HDC Mem = CreateCompatibleDC(DC);
    // A client area without width or height still needs a bitmap of at least one pixel, as an
    // empty one could not be used. The bitmap is made compatible with the screen context, because
    // the memory context starts out monochrome.
    HBITMAP Bmp = CreateCompatibleBitmap(DC, std::max(1, C.Width()), std::max(1, C.Height()));
    HGDIOBJ OldBmp = SelectObject(Mem, Bmp);
    IntersectClipRect(Mem, P.Left, P.Top, P.Right, P.Bottom);
    try {
      Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Mem), reinterpret_cast<LPARAM>(Mem));
      TMessage Inner = MakeMessage(WM_PAINT, reinterpret_cast<WPARAM>(Mem), 0);
      // The method calls itself with the bitmap's context. As WParam is set this time, the
      // buffered branch is skipped and the normal painting below runs into the bitmap.
      PaintHandler(Inner);
      BitBlt(DC, P.Left, P.Top, P.Width(), P.Height(), Mem, P.Left, P.Top, SRCCOPY);
    } catch (...) {
      SelectObject(Mem, OldBmp);
      DeleteObject(Bmp);
      DeleteDC(Mem);
      EndPaint(FHandle, &PS);
      throw;
    }
    // The old bitmap is selected again first, because GDI does not delete a bitmap that is still
    // selected into a context. The path for exceptions repeats the same four steps.
    SelectObject(Mem, OldBmp);
    DeleteObject(Bmp);
    DeleteDC(Mem);
    EndPaint(FHandle, &PS);
    Message.Result = 0;
    return;
  }
  if (!DC) DC = BeginPaint(FHandle, &PS);
  try {
    // The exclusions are undone before the graphic children are painted, or the opaque ones would
    // be clipped away themselves. They keep the window's background from showing for a moment
    // under children that cover it.
    int Saved = SaveDC(DC);
    // Graphic children that are opaque are not painted over by the window's own painting.
    for (TControl* C : FControls)
      if ((C->FVisible || C->FComponentState.Contains(csDesigning)) && C->FControlStyle.Contains(csOpaque))
        ExcludeClipRect(DC, C->FLeft, C->FTop, C->FLeft + C->FWidth, C->FTop + C->FHeight);
    PaintWindow(DC);
    RestoreDC(DC, Saved);
    PaintControls(DC, nullptr);
    if (FDockManager) FDockManager->PaintSite(DC);
  } catch (...) {
    // EndPaint is called only if BeginPaint was called here, which a WParam of 0 tells. It must
    // also happen after an exception, since the area stays invalid otherwise and Windows sends
    // WM_PAINT again and again.
    if (!Message.WParam) EndPaint(FHandle, &PS);
    throw;
  }
  if (!Message.WParam) EndPaint(FHandle, &PS);
  Message.Result = 0;
}

// Paints the graphic children from the lowest to the topmost. With First given, it starts at that
// child and so repaints it and what lies above; if First is not in the list, nothing is painted.
void TWinControl::PaintControls(HDC DC, TControl* First) {
  auto It = FControls.begin();
  if (First) It = std::find(FControls.begin(), FControls.end(), First);
  for (; It != FControls.end(); ++It) {
    TControl* C = *It;
    if (!(C->FVisible || (C->FComponentState.Contains(csDesigning) &&
                          !C->FControlStyle.Contains(csNoDesignVisible))))
      continue;
    if (!RectVisible(DC, &static_cast<const TRect&>(C->BoundsRect()))) continue;
    int Saved = SaveDC(DC);
    TPoint Old;
    GetViewportOrgEx(DC, &Old);
    // Each child draws as if its corner were at (0, 0) and cannot draw outside its bounds. The
    // child's offset is added to the old origin, since this context may itself be moved already,
    // as in PaintTo. SaveDC and RestoreDC undo the changes before the next child.
    SetViewportOrgEx(DC, Old.X + C->FLeft, Old.Y + C->FTop, nullptr);
    IntersectClipRect(DC, 0, 0, C->FWidth, C->FHeight);
    C->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, Saved);
  }
}

// Draws the control and its windowed children into a foreign context, for printing or a picture.
// The messages go to Dispatch directly, so the designer and drag handling in WndProc are not
// involved. The origins add up from level to level, which puts each child at its place within the
// whole.
void TWinControl::PaintTo(HDC DC, Integer X, Integer Y) {
  int Saved = SaveDC(DC);
  TPoint Old;
  GetViewportOrgEx(DC, &Old);
  SetViewportOrgEx(DC, Old.X + X, Old.Y + Y, nullptr);
  IntersectClipRect(DC, 0, 0, FWidth, FHeight);
  TMessage E = MakeMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
  Dispatch(E);
  TMessage P = MakeMessage(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  Dispatch(P);
  for (TWinControl* W : FWinControls)
    if (W->FVisible) W->PaintTo(DC, W->FLeft, W->FTop);
  RestoreDC(DC, Saved);
}

// ---- TGraphicControl / TCustomControl ---------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  auto* C = new TControlCanvas();
  C->SetControl(this);
  FCanvas = C;
}
TGraphicControl::~TGraphicControl() { delete FCanvas; }

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT && Message.WParam) {
    // Painted inside the parent's WM_PAINT: the parent's DC, already moved and clipped.
    FCanvas->Lock();
    try {
      // The canvas borrows the context for the length of Paint. It has to give it back also after
      // an exception, since the context belongs to the parent's painting and is invalid
      // afterwards. The lock keeps the canvas for this one use meanwhile.
      FCanvas->SetHandle(reinterpret_cast<HDC>(Message.WParam));
      Paint();
    } catch (...) {
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
      throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
    return;
  }
  TControl::Dispatch(Message);
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  auto* C = new TControlCanvas();
  C->SetControl(this);
  FCanvas = C;
}
TCustomControl::~TCustomControl() { delete FCanvas; }

// Replaces the drawing by the original window procedure with the control's own Paint. PaintHandler
// has prepared the context and releases it; here it is only lent to the canvas.
void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->Lock();
  try {
    FCanvas->SetHandle(DC);
    Paint();
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
    throw;
  }
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

// ---- THintWindow ----------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  // The fields are set directly, without the setters, because no window and no child has to be
  // told at this point. The colours are the system's colours for hints, and the inheritance is off
  // so that they stay.
  FVisible = false;
  FColor = clInfoBk;
  FParentColor = false;
  FParentFont = false;
  FFont->SetColor(clInfoText);
  FControlStyle.Include(csOpaque);
}

// Turns the child window into a popup of its own, without a parent, which may extend beyond the
// form. It stays above other windows, has no button on the taskbar and does not take the focus
// when shown. As WS_CHILD is gone, CreateWnd accepts the missing parent.
void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  Params.WndParent = nullptr;
  Params.WindowClass.style |= CS_SAVEBITS;
}

// Measures the text with line breaks at MaxWidth and returns a rectangle at (0, 0), which the
// caller moves to its place. The context has its own font selected back before it is deleted.
TRect THintWindow::CalcHintRect(Integer MaxWidth, const String& AHint, void*) {
  TRect R = Rect(0, 0, MaxWidth, 0);
  // Measuring only: a memory DC, not a snapshot of the screen.
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  DrawTextW(DC, AHint.c_str(), -1, &R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(DC, Old);
  DeleteDC(DC);
  // Room for the border and a margin on each side.
  R.Right += 6;
  R.Bottom += 2;
  return R;
}

// Sets text and bounds in the fields, so a window made by HandleNeeded starts with them. If the
// window is left from an earlier hint, the two calls that follow give it the new values. The
// window is shown without activation, so the user's focus stays where it is.
void THintWindow::ActivateHint(const TRect& R, const String& AHint) {
  FText = AHint;
  FLeft = R.Left;
  FTop = R.Top;
  FWidth = R.Width();
  FHeight = R.Height();
  HandleNeeded();
  SetWindowTextW(FHandle, AHint);
  SetWindowPos(FHandle, HWND_TOPMOST, R.Left, R.Top, R.Width(), R.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FVisible = true;
  Invalidate();
}

void THintWindow::ActivateHintData(const TRect& R, const String& AHint, void* AData) {
  FHintData = AData;
  ActivateHint(R, AHint);
}

// Tells whether a message should end the hint: keys, mouse buttons and wheel, commands and a
// change of activation. Plain mouse moves in the client area are excluded by the comparison with
// greater than, since small movements over the same control must not close the hint.
Boolean THintWindow::IsHintMsg(const MSG& Msg) {
  const UINT M = Msg.message;
  return (M >= WM_KEYFIRST && M <= WM_KEYLAST) || M == CM_ACTIVATE || M == CM_DEACTIVATE || M == CM_APPKEYDOWN ||
         M == CM_APPSYSCOMMAND || M == WM_COMMAND || (M > WM_MOUSEMOVE && M <= WM_MOUSELAST) ||
         M == WM_NCMOUSEMOVE;
}

// Destroys the window instead of hiding it. The next ActivateHint creates it again.
void THintWindow::ReleaseHandle() {
  FVisible = false;
  DestroyHandle();
}

// Makes the window transparent for the mouse. The control beneath goes on receiving the moves, so
// the hint does not take the mouse away from the control it describes.
void THintWindow::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_NCHITTEST) {
    Message.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::Dispatch(Message);
}

void THintWindow::Paint() {
  // The background is filled over the whole area first, as the control is declared opaque. The
  // text is drawn with the same flags as in CalcHintRect, so the lines break at the same places.
  // The clear brush style keeps the text from painting a background of its own.
  TRect R = ClientRect();
  FCanvas->Brush()->SetColor(FColor);
  FCanvas->FillRect(R);
  R.Left += 2;
  R.Right -= 2;
  FCanvas->Font()->Assign(FFont);
  FCanvas->Brush()->SetStyle(bsClear);
  HDC DC = FCanvas->GetHandle();
  DrawTextW(DC, FText.c_str(), -1, &R, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// Declares the types that published properties use, so values can be read and written by name. The
// names are given without numbers, so each list has to stay in the order of the enumeration's
// values. An element type is declared within the call for its set, which needs it. Has to run
// before forms are read; Mouse is created only if there is none yet.
void Controls_Initialize() {
  DeclareEnumType<TAlign>(u"TAlign", {u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient", u"alCustom"},
                          u"Controls");
  DeclareSetType<TAnchors>(
      u"TAnchors", DeclareEnumType<TAnchorKind>(u"TAnchorKind", {u"akLeft", u"akTop", u"akRight", u"akBottom"}, u"Controls"));
  DeclareEnumType<TMouseButton>(u"TMouseButton", {u"mbLeft", u"mbRight", u"mbMiddle"}, u"Controls");
  DeclareSetType<TShiftState>(
      u"TShiftState",
      DeclareEnumType<TShiftStateItem>(u"TShiftStateItem",
                                       {u"ssShift", u"ssAlt", u"ssCtrl", u"ssLeft", u"ssRight", u"ssMiddle", u"ssDouble"},
                                       u"Classes"));
  DeclareEnumType<TDragState>(u"TDragState", {u"dsDragEnter", u"dsDragLeave", u"dsDragMove"}, u"Controls");
  DeclareEnumType<TDragMode>(u"TDragMode", {u"dmManual", u"dmAutomatic"}, u"Controls");
  DeclareEnumType<TDragKind>(u"TDragKind", {u"dkDrag", u"dkDock"}, u"Controls");
  DeclareEnumType<TImeMode>(u"TImeMode",
                            {u"imDisable", u"imClose", u"imOpen", u"imDontCare", u"imSAlpha", u"imAlpha", u"imHira",
                             u"imSKata", u"imKata", u"imChinese", u"imSHanguel", u"imHanguel"},
                            u"Controls");
  DeclareStringType(u"TImeName", tkLString);
  DeclareEnumType<TBiDiMode>(u"TBiDiMode",
                             {u"bdLeftToRight", u"bdRightToLeft", u"bdRightToLeftNoAlign", u"bdRightToLeftReadingOnly"},
                             u"Controls");
  DeclareOrdinalType(u"TCursor", tkInteger, otSWord, -32768, 32767);
  DeclareEnumType<TDockOrientation>(u"TDockOrientation", {u"doNoOrient", u"doHorizontal", u"doVertical"}, u"Controls");
  DeclareEnumType<TDragMessage>(u"TDragMessage",
                                {u"dmDragEnter", u"dmDragLeave", u"dmDragMove", u"dmDragDrop", u"dmDragCancel",
                                 u"dmFindTarget"},
                                u"Controls");
  DeclareEnumType<TBevelCut>(u"TBevelCut", {u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace"}, u"Controls");
  DeclareSetType<TBevelEdges>(
      u"TBevelEdges",
      DeclareEnumType<TBevelEdge>(u"TBevelEdge", {u"beLeft", u"beTop", u"beRight", u"beBottom"}, u"Controls"));
  DeclareEnumType<TBevelKind>(u"TBevelKind", {u"bkNone", u"bkTile", u"bkSoft", u"bkFlat"}, u"Controls");
  DeclareStringType(u"TCaption", tkLString);
  RegisterClasses({TControl::StaticClass(), TWinControl::StaticClass(), TGraphicControl::StaticClass(),
                   TCustomControl::StaticClass()});
  if (!Mouse) Mouse = new TMouse();
}
