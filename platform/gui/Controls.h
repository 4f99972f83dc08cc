// The platform's Controls unit: the control tree over the window manager.
//
// A TWinControl owns a window of the win layer (its Handle, created on demand); the
// window procedure of every control class forwards to the control's WndProc, which
// dispatches by a switch and falls back to DefaultHandler (the saved window
// procedure). TGraphicControls have no window: their parent routes mouse messages
// to them and paints them inside its own WM_PAINT.
//
// Ownership: a control's Parent does not own it (the Owner, a TComponent, does);
// freeing a parent frees the controls still in its list, as the platform does.
#pragma once

#include <functional>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Graphics.h"
#include "platform/win/Windows.h"

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TDragObject;
class TDragDockObject;
class TBasicAction;
class TControlActionLink;
class TDragImageList;
class TDockTree;
class TDockZone;
struct IDesignerHook;

enum TAlign : Byte { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using TAlignSet = TSet<TAlign, 8>;
enum TAnchorKind : Byte { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind, 8>;
enum TMouseButton : Byte { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem : Byte { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem, 8>;
enum TDragMode : Byte { dmManual, dmAutomatic };
enum TDragState : Byte { dsDragEnter, dsDragLeave, dsDragMove };
enum TDragKind : Byte { dkDrag, dkDock };
enum TBiDiMode : Byte { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
// Horizontal alignment of a control's text (StdCtrls and the other units use it too).
enum TAlignment : Byte { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;
// How the input method is set when a control takes the focus.
enum TImeMode : Byte { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
                       imChinese, imSHanguel, imHanguel };
using TImeName = String;
// A window procedure as a method: takes the message and sets its Result.
using TWndMethod = std::function<void(TMessage&)>;
// How a docked control sits in its site: side by side (doVertical: the dividing
// lines are vertical) or one above the other (doHorizontal).
enum TDockOrientation : Byte { doNoOrient, doHorizontal, doVertical };
// The steps of a drag as a drag message names them.
enum TDragMessage : Byte { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };
// Bevels of a windowed control's edges. The cut's names are the panel's bevel names
// too (ExtCtrls declares its own enumeration of them), so it is a scoped enumeration.
enum class TBevelCut : Byte { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelEdge : Byte { beLeft, beTop, beRight, beBottom };
using TBevelEdges = TSet<TBevelEdge, 8>;
enum TBevelKind : Byte { bkNone, bkTile, bkSoft, bkFlat };
// Ctl3D subclassing flags: every kind of dialog control.
constexpr Word CTL3D_ALL = 0xFFFF;

enum TControlStyleItem : Byte {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
  csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
  csDisplayDragImage, csReflector, csActionClient, csMenuEvents
};
using TControlStyle = TSet<TControlStyleItem, 32>;
enum TControlStateItem : Byte {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating, csPaintCopy,
  csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = TSet<TControlStateItem, 16>;

using TCursor = SmallInt;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;
// The OS cursor of a cursor value: one set with SetCursorHandle (the screen's
// Cursors), else the predefined ones by their platform ids.
HCURSOR CursorHandle(TCursor Cursor);
// Registers (or, with nullptr, forgets) the OS cursor shown for a cursor value.
void SetCursorHandle(TCursor Cursor, HCURSOR Handle);
// Cursor names ("crArrow") and values; unnamed values as numbers.
Boolean CursorToIdent(LongInt Cursor, String& Ident);
Boolean IdentToCursor(const String& Ident, LongInt& Cursor);
String CursorToString(TCursor Cursor);
// A name or a number; EConvertError for anything else.
TCursor StringToCursor(const String& S);
void GetCursorValues(const std::function<void(const String&)>& Proc);

using TModalResult = Integer;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
                       mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO, mrAll = mrNo + 1,
                       mrNoToAll = mrAll + 1, mrYesToAll = mrNoToAll + 1;

// The shift state of a key message's key state (GetKeyState now) and of a mouse
// message's MK_ flags.
TShiftState KeyboardStateToShiftState();
TShiftState KeysToShiftState(WPARAM Keys);
// The shift state of a key message's LParam (bit 29: Alt) and the keys held now.
TShiftState KeyDataToShiftState(LPARAM KeyData);
// Applies an input-method mode to a window: imDisable detaches its input context,
// imClose and imOpen close or open it, the others leave it as it is.
void SetImeMode(HWND Wnd, TImeMode Mode);
// Selects the input method of that name for the next controls that take the focus.
// There is one input method here (the backend's), which has no name: any name leaves
// it as it is, as the platform leaves the keyboard when no layout has the name.
void SetImeName(const TImeName& Name);
// Turns the input method on or off for a window (its input context is detached
// while off); returns whether it was on before.
Boolean Win32NLSEnableIME(HWND Wnd, Boolean Enable);
// The input-method routines scripts reach. They forward to the input method of the
// window layer; conversion modes it does not have, so the conversion status calls
// report failure, as the platform's do without a converting input method.
HIMC Imm32GetContext(HWND Wnd);
Boolean Imm32ReleaseContext(HWND Wnd, HIMC Imc);
Boolean Imm32GetConversionStatus(HIMC Imc, DWORD& Conversion, DWORD& Sentence);
Boolean Imm32SetConversionStatus(HIMC Imc, DWORD Conversion, DWORD Sentence);
Boolean Imm32SetOpenStatus(HIMC Imc, Boolean Open);
Boolean Imm32SetCompositionWindow(HIMC Imc, const COMPOSITIONFORM* CompForm);
Boolean Imm32SetCompositionFont(HIMC Imc, const LOGFONTW* LogFont);
LongInt Imm32GetCompositionString(HIMC Imc, DWORD Index, void* Buf, DWORD BufLen);
Boolean Imm32IsIME(HKL Kl);
Boolean Imm32NotifyIME(HIMC Imc, DWORD Action, DWORD Index, DWORD Value);

ZEL_EVENT_TYPE(TMouseEvent,
               u"procedure(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer) of object",
               void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y))
ZEL_EVENT_TYPE(TMouseMoveEvent, u"procedure(Sender: TObject; Shift: TShiftState; X, Y: Integer) of object",
               void(TObject* Sender, TShiftState Shift, Integer X, Integer Y))
ZEL_EVENT_TYPE(TKeyEvent, u"procedure(Sender: TObject; var Key: Word; Shift: TShiftState) of object",
               void(TObject* Sender, Word& Key, TShiftState Shift))
ZEL_EVENT_TYPE(TKeyPressEvent, u"procedure(Sender: TObject; var Key: Char) of object",
               void(TObject* Sender, Char& Key))
ZEL_EVENT_TYPE(TMouseWheelEvent,
               u"procedure(Sender: TObject; Shift: TShiftState; WheelDelta: Integer; MousePos: TPoint; var "
               u"Handled: Boolean) of object",
               void(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, Boolean& Handled))
ZEL_EVENT_TYPE(TMouseWheelUpDownEvent,
               u"procedure(Sender: TObject; Shift: TShiftState; MousePos: TPoint; var Handled: Boolean) of object",
               void(TObject* Sender, TShiftState Shift, TPoint MousePos, Boolean& Handled))
ZEL_EVENT_TYPE(TConstrainedResizeEvent,
               u"procedure(Sender: TObject; var MinWidth, MinHeight, MaxWidth, MaxHeight: Integer) of object",
               void(TObject* Sender, Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight))
ZEL_EVENT_TYPE(TDragOverEvent,
               u"procedure(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean) of object",
               void(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept))
ZEL_EVENT_TYPE(TDragDropEvent, u"procedure(Sender, Source: TObject; X, Y: Integer) of object",
               void(TObject* Sender, TObject* Source, Integer X, Integer Y))
ZEL_EVENT_TYPE(TEndDragEvent, u"procedure(Sender, Target: TObject; X, Y: Integer) of object",
               void(TObject* Sender, TObject* Target, Integer X, Integer Y))
ZEL_EVENT_TYPE(TStartDragEvent, u"procedure(Sender: TObject; var DragObject: TDragObject) of object",
               void(TObject* Sender, TDragObject*& DragObject))

ZEL_EVENT_TYPE(TStartDockEvent, u"procedure(Sender: TObject; var DragObject: TDragDockObject) of object",
               void(TObject* Sender, TDragDockObject*& DragObject))
ZEL_EVENT_TYPE(TDockOverEvent,
               u"procedure(Sender: TObject; Source: TDragDockObject; X, Y: Integer; State: TDragState; var Accept: "
               u"Boolean) of object",
               void(TObject* Sender, TDragDockObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept))
ZEL_EVENT_TYPE(TDockDropEvent, u"procedure(Sender: TObject; Source: TDragDockObject; X, Y: Integer) of object",
               void(TObject* Sender, TDragDockObject* Source, Integer X, Integer Y))
ZEL_EVENT_TYPE(TGetSiteInfoEvent,
               u"procedure(Sender: TObject; DockClient: TControl; var InfluenceRect: TRect; MousePos: TPoint; var "
               u"CanDock: Boolean) of object",
               void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect, TPoint MousePos, Boolean& CanDock))
ZEL_EVENT_TYPE(TUnDockEvent,
               u"procedure(Sender: TObject; Client: TControl; NewTarget: TWinControl; var Allow: Boolean) of object",
               void(TObject* Sender, TControl* Client, TWinControl* NewTarget, Boolean& Allow))

// What a control needs of a popup menu; the menus unit's TPopupMenu implements it.
struct IPopupMenuHost : public virtual IInterface {
  virtual void SetPopupComponent(TComponent* Value) = 0;
  virtual void Popup(Integer X, Integer Y) = 0;
  // Whether a right click on the control opens the menu by itself.
  virtual Boolean PopsUpOnRightClick() const { return true; }
};

// Minimum and maximum sizes of a control; 0 means no limit.
class TSizeConstraints : public TPersistent {
  ZEL_DECLARE_CLASS(TSizeConstraints, TPersistent)
  explicit TSizeConstraints(TControl* Control) : FControl(Control) {}
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  Integer MinWidth() const { return FMinWidth; }
  Integer MinHeight() const { return FMinHeight; }
  Integer MaxWidth() const { return FMaxWidth; }
  Integer MaxHeight() const { return FMaxHeight; }
  Integer GetMinWidth() const { return FMinWidth; }
  Integer GetMinHeight() const { return FMinHeight; }
  Integer GetMaxWidth() const { return FMaxWidth; }
  Integer GetMaxHeight() const { return FMaxHeight; }
  void SetMinWidth(Integer V);
  void SetMinHeight(Integer V);
  void SetMaxWidth(Integer V);
  void SetMaxHeight(Integer V);
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  TPersistent* GetOwner() override;

 private:
  TControl* FControl;
  Integer FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// A canvas that draws on a control: its window's DC, or the parent's for a
// graphic control (origin moved and clipped to the control).
class TControlCanvas : public TCanvas {
  ZEL_DECLARE_CLASS(TControlCanvas, TCanvas)
  TControlCanvas() = default;
  ~TControlCanvas() override;
  TControl* Control() const { return FControl; }
  void SetControl(TControl* Value);
  void FreeHandle();
  // TextFlags follow the control's reading order (ETO_RTLREADING for right-to-left).
  void UpdateTextFlags();

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl = nullptr;
  HDC FDeviceContext = nullptr;
  HWND FWindowHandle = nullptr;
};

class TControl : public TComponent {
  ZEL_DECLARE_CLASS(TControl, TComponent)
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  static void RegisterMembers();

  // ---- Messages
  virtual void WndProc(TMessage& Message);
  // The message switch: handles what this class knows, else DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);
  LRESULT Perform(Cardinal Msg, WPARAM WParam, LPARAM LParam);
  // The window procedure the control's messages go through (Perform, its window,
  // the mouse routed to a graphic control, Broadcast). Unset it is WndProc; a new
  // one usually keeps the old one and hands on what it does not handle. Setting an
  // empty method puts WndProc back.
  TWndMethod GetWindowProc();
  void SetWindowProc(TWndMethod Value) { FWindowProc = std::move(Value); }
  void DeliverMessage(TMessage& Message) {
    if (FWindowProc)
      FWindowProc(Message);
    else
      WndProc(Message);
  }

  // ---- Tree and geometry
  TWinControl* Parent() const { return FParent; }
  TWinControl* GetParent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  TComponent* GetParentComponent() override;
  Boolean HasParent() override { return FParent != nullptr; }
  void SetParentComponent(TComponent* Value) override;
  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  Integer GetLeft() const { return FLeft; }
  Integer GetTop() const { return FTop; }
  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  void SetLeft(Integer V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(Integer V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(Integer V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(Integer V) { SetBounds(FLeft, FTop, FWidth, V); }
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  virtual TRect GetClientRect();
  TRect ClientRect() { return GetClientRect(); }
  Integer ClientWidth() { return GetClientRect().Width(); }
  Integer ClientHeight() { return GetClientRect().Height(); }
  Integer GetClientWidth() { return ClientWidth(); }
  Integer GetClientHeight() { return ClientHeight(); }
  virtual void SetClientWidth(Integer V);
  virtual void SetClientHeight(Integer V);
  void SetClientSize(TPoint Size);
  TPoint ClientOrigin();  // screen position of the client area's origin
  TPoint ClientToScreen(const TPoint& P);
  TPoint ScreenToClient(const TPoint& P);
  TPoint ClientToParent(const TPoint& P, TWinControl* AParent = nullptr);
  TPoint ParentToClient(const TPoint& P, TWinControl* AParent = nullptr);

  TAlign Align() const { return FAlign; }
  TAlign GetAlign() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return FAnchors; }
  TAnchors GetAnchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TSizeConstraints* Constraints() const { return FConstraints; }
  TSizeConstraints* GetConstraints() const { return FConstraints; }
  void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }
  Boolean AutoSize() const { return FAutoSize; }
  Boolean GetAutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(Boolean Value);
  // Applies the constraints (and CanResize/CanAutoSize) to a proposed size.
  void ApplyConstraints(Integer& NewWidth, Integer& NewHeight);

  TControlStyle& ControlStyle() { return FControlStyle; }
  void SetControlStyle(TControlStyle V) { FControlStyle = V; }
  TControlState& ControlState() { return FControlState; }
  void SetControlState(TControlState V) { FControlState = V; }

  // ---- Appearance
  Boolean Visible() const { return FVisible; }
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and in every parent up to a top-level window that is shown.
  virtual Boolean Showing();
  Boolean Enabled() const { return FEnabled; }
  Boolean GetEnabled() const { return FEnabled; }
  virtual void SetEnabled(Boolean Value);
  String Caption() { return GetText(); }
  void SetCaption(const String& V) { SetText(V); }
  String Text() { return GetText(); }
  virtual String GetText();
  virtual void SetText(const String& Value);
  TColor Color() const { return FColor; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  Boolean ParentColor() const { return FParentColor; }
  Boolean GetParentColor() const { return FParentColor; }
  void SetParentColor(Boolean Value);
  TFont* Font() const { return FFont; }
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  Boolean ParentFont() const { return FParentFont; }
  Boolean GetParentFont() const { return FParentFont; }
  void SetParentFont(Boolean Value);
  String Hint() const { return FHint; }
  String GetHint() const { return FHint; }
  void SetHint(const String& V) { FHint = V; }
  Boolean ShowHint() const { return FShowHint; }
  Boolean GetShowHint() const { return FShowHint; }
  void SetShowHint(Boolean Value);
  Boolean ParentShowHint() const { return FParentShowHint; }
  Boolean GetParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(Boolean Value);
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  TBiDiMode GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode V);
  Boolean ParentBiDiMode() const { return FParentBiDiMode; }
  Boolean GetParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(Boolean V);
  TCursor Cursor() const { return FCursor; }
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TComponent* PopupMenu() const { return FPopupMenu; }
  TComponent* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TComponent* Value);
  // The action the control is linked to: it takes the action's caption, enabled
  // state, hint and visibility (and its checked state, image and help context
  // where the control has them), and a click executes it. A control loaded from a
  // stream keeps the values it stored.
  TBasicAction* Action() const { return GetAction(); }
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* Value);
  TControlActionLink* ActionLink() const { return FActionLink; }
  // Lets the linked action update itself (and so the control).
  void InitiateAction();
  Boolean IsShowHintStored() const { return !FParentShowHint; }
  // Each class gives its controls their colour (clBtnFace, clWindow, ...) without
  // a declared default; a colour is the control's own to store once it was set,
  // by the user or read from a stream.
  Boolean IsColorStored() const { return !FParentColor && FColorGiven; }
  Boolean IsOwnColorStored() const { return !FParentColor; }
  Boolean IsFontStored() const { return !FParentFont; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode V) { FDragMode = V; }
  TDragMode GetDragMode() const { return FDragMode; }
  // The cursor shown while a drag of this control is over a target that accepts it.
  TCursor DragCursor() const { return FDragCursor; }
  TCursor GetDragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor V) { FDragCursor = V; }
  TDragKind DragKind() const { return FDragKind; }
  TDragKind GetDragKind() const { return FDragKind; }
  void SetDragKind(TDragKind V) { FDragKind = V; }
  // Manual docking: the control moves into NewDockSite (a form becomes a child
  // window there) and takes ControlSide as its alignment (alNone keeps its own);
  // a site with a dock tree puts it beside DropControl at ControlSide instead.
  // nullptr floats it where it is.
  void ManualDock(TWinControl* NewDockSite, TControl* DropControl = nullptr, TAlign ControlSide = alNone);
  // Undocks to float at the given screen bounds: a form becomes a top-level window
  // again; another control moves into a new floating site of FloatingDockSiteClass
  // (a TCustomDockForm when none is set). True when the control floats.
  Boolean ManualFloat(const TRect& ScreenPos);
  // Docks into NewDockSite (nullptr: floats) with ARect as the bounds it takes
  // there (site client coordinates; screen coordinates when floating); the drop of
  // a dock drag ends here.
  virtual void Dock(TWinControl* NewDockSite, const TRect& ARect);
  // Puts this control where Control is docked (Control moves to NewDockSite, or
  // floats when that is nullptr). False when Control is not docked anywhere.
  Boolean ReplaceDockedControl(TControl* Control, TWinControl* NewDockSite, TControl* DropControl,
                               TAlign ControlSide);
  TWinControl* HostDockSite() const { return FHostDockSite; }
  TWinControl* GetHostDockSite() const { return FHostDockSite; }
  // Docks into the site (ManualDock) or, with nullptr, floats where it is.
  void SetHostDockSite(TWinControl* Value);
  TDockOrientation DockOrientation() const { return FDockOrientation; }
  TDockOrientation GetDockOrientation() const { return FDockOrientation; }
  void SetDockOrientation(TDockOrientation V) { FDockOrientation = V; }
  // The class of the window made for the control when it floats (a TWinControl
  // class; nullptr: a TCustomDockForm, or the form itself for a form).
  TClass FloatingDockSiteClass() const { return FFloatingDockSiteClass; }
  TClass GetFloatingDockSiteClass() const { return FFloatingDockSiteClass; }
  void SetFloatingDockSiteClass(TClass Value);
  // The images shown over the screen while this control is dragged (nullptr: none).
  virtual TDragImageList* GetDragImages() { return nullptr; }
  Boolean IsControl() const { return FIsControl; }
  void SetIsControl(Boolean V) { FIsControl = V; }

  // The text as a zero-terminated buffer: at most BufSize - 1 characters copied;
  // returns how many.
  Integer GetTextBuf(Char* Buffer, Integer BufSize);
  Integer GetTextLen() { return static_cast<Integer>(GetText().size()); }
  void SetTextBuf(const Char* Buffer) { SetText(Buffer ? String(Buffer) : String()); }

  // Right-to-left use of the BiDiMode.
  Boolean IsRightToLeft() const { return FBiDiMode != bdLeftToRight; }
  Boolean UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
  Boolean UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
  Boolean UseRightToLeftScrollBar() const {
    return FBiDiMode == bdRightToLeft || FBiDiMode == bdRightToLeftNoAlign;
  }
  // The alignment the control's text is drawn with: a control with a published
  // Alignment (a label, a panel, static text) answers that, the others
  // left-justified. Classes that align by other means override it.
  virtual TAlignment GetControlsAlignment();
  // DrawText flags for this BiDiMode: DT_LEFT and DT_RIGHT swapped under right-to-left
  // alignment, DT_RTLREADING for right-to-left reading.
  LongInt DrawTextBiDiModeFlags(LongInt Flags) const;
  LongInt DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? DT_RTLREADING : 0; }
  // The wheel message handed on: to the focused control of the form it sits on (a
  // form's own handler), else to this control as CM_MOUSEWHEEL.
  virtual void MouseWheelHandler(TMessage& Message);

  // Docking sizes: the size the control takes when it floats again, and the width
  // or height it would take docked at a side; kept from its size when it docks.
  Integer UndockWidth() const { return FUndockWidth > 0 ? FUndockWidth : FWidth; }
  Integer UndockHeight() const { return FUndockHeight > 0 ? FUndockHeight : FHeight; }
  void SetUndockWidth(Integer V) { FUndockWidth = V; }
  void SetUndockHeight(Integer V) { FUndockHeight = V; }
  // A side size not yet known is the undocked one (the docked size is stretched).
  Integer LRDockWidth() const { return FLRDockWidth > 0 ? FLRDockWidth : UndockWidth(); }
  Integer TBDockHeight() const { return FTBDockHeight > 0 ? FTBDockHeight : UndockHeight(); }
  void SetLRDockWidth(Integer V) { FLRDockWidth = V; }
  void SetTBDockHeight(Integer V) { FTBDockHeight = V; }
  // In a floating site made for it, or a top-level window of its own (a form).
  Boolean Floating() const;
  Boolean GetFloating() const { return Floating(); }

  // ---- Painting
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();

  // ---- Events
  TNotifyEvent OnClick, OnDblClick, OnResize, OnCanResize;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter, OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;
  // After OnMouseWheel left the wheel unhandled: by the direction of the turn.
  TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
  // Asked with the constraints' limits each time the size is constrained; may change them.
  TConstrainedResizeEvent OnConstrainedResize;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;
  // A drag with DragKind dkDock: when it starts, and when it ended (Target is the
  // dock site it went into, nullptr when it floated or was cancelled).
  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;
  TNotifyEvent OnContextPopup;

  virtual void Click();
  virtual void DblClick();
  Boolean MouseCapture();
  void SetMouseCapture(Boolean Value);
  // Scaling: positions and sizes by M/D (fonts too when the control's font is its own).
  void ScaleBy(Integer M, Integer D);
  virtual void ChangeScale(Integer M, Integer D);
  // The form (TCustomForm) this control sits on; nullptr when none.
  TCustomForm* GetParentForm() const;
  // The designer of the form this control sits on, when it is designing.
  IDesignerHook* GetDesigner() const;

  // Drag and drop: a manual start or one after the mouse moved by Threshold.
  void BeginDrag(Boolean Immediate, Integer Threshold = -1);
  void EndDrag(Boolean Drop);
  Boolean Dragging() const;
  virtual void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept);
  virtual void DragDrop(TObject* Source, Integer X, Integer Y);
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, Integer X, Integer Y);
  virtual void DoStartDock(TDragObject*& DragObject);
  virtual void DoEndDock(TObject* Target, Integer X, Integer Y);

 protected:
  friend class TWinControl;
  friend class TControlCanvas;
  friend class TCustomForm;
  friend class TDockTree;
  friend class TDockZone;
  friend class TScrollingWinControl;
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  virtual Boolean DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual Boolean DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void ConstrainedResize(Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight);
  virtual void Resize();
  virtual Boolean CanResize(Integer& NewWidth, Integer& NewHeight);
  virtual Boolean CanAutoSize(Integer& NewWidth, Integer& NewHeight);
  virtual void AdjustSize();
  virtual void Changed();
  // Sets the parent's fields after a parent change; a TWinControl creates its window.
  virtual void UpdateBoundsRect(const TRect& R);
  virtual void VisibleChanging() {}
  void RequestAlign();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void ReadState(TReader* Reader) override;
  // Reads the bounds later versions of the platform's designer keep for aligned
  // controls (ExplicitLeft, ExplicitTop, ExplicitWidth, ExplicitHeight).
  void DefineProperties(TFiler* Filer) override;
  // Helpers of the message switch.
  void WMMouse(TMessage& Message, TMouseButton Button, bool Down, bool Double);
  void WMMouseMove(TMessage& Message);
  void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
  void SendCancelMode(TControl* Sender);
  void ParentFontChanged();
  void ParentColorChanged();
  void FontChanged(TObject* Sender);

  TWinControl* FParent = nullptr;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  // Anchor distances to the parent's right and bottom edges, kept while the parent resizes.
  TPoint FAnchorRules;
  TPoint FOriginalParentSize;
  TAlign FAlign = alNone;
  TAnchors FAnchors = {akLeft, akTop};
  TSizeConstraints* FConstraints = nullptr;
  Boolean FAutoSize = false;
  TControlStyle FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState FControlState;
  Boolean FVisible = true;
  Boolean FEnabled = true;
  String FText;
  TColor FColor = clWindow;
  Boolean FParentColor = true;
  Boolean FColorGiven = false;  // SetColor was called (see IsColorStored)
  TFont* FFont = nullptr;
  Boolean FParentFont = true;
  String FHint;
  Boolean FShowHint = false;
  Boolean FParentShowHint = true;
  TWndMethod FWindowProc;
  TBiDiMode FBiDiMode = bdLeftToRight;
  Boolean FParentBiDiMode = true;
  TCursor FCursor = crDefault;
  TComponent* FPopupMenu = nullptr;
  TControlActionLink* FActionLink = nullptr;
  TDragMode FDragMode = dmManual;
  TCursor FDragCursor = crDrag;
  TDragKind FDragKind = dkDrag;
  Boolean FIsControl = false;
  Boolean FMouseInControl = false;
  Integer FUpdatingFont = 0;
  TWinControl* FHostDockSite = nullptr;
  Integer FUndockWidth = 0, FUndockHeight = 0, FLRDockWidth = 0, FTBDockHeight = 0;
  TDockOrientation FDockOrientation = doNoOrient;
  TClass FFloatingDockSiteClass = nullptr;
  // Leaves the current dock site's client list (and its dock tree).
  void LeaveDockSite();
  // Notes the width (height) the control has docked at a side, for its next docking.
  void KeepSideSize();
  // Joins NewDockSite's clients as its child at ARect; the site's dock tree, if any,
  // is left to the caller.
  void MoveToDockSite(TWinControl* NewDockSite, const TRect& ARect);

 public:
  // The bounds the control had before it was aligned, as form data recorded them.
  TRect ExplicitBounds() const { return FExplicitBounds; }

 protected:
  TRect FExplicitBounds;
};

// A control with a window of its own.
struct TCreateParams {
  String Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  Integer X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  TWndClass WindowClass;
  String WinClassName;
};

class TWinControl : public TControl {
  ZEL_DECLARE_CLASS(TWinControl, TControl)
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  static void RegisterMembers();
  // A control created as the child of a window that no control owns (docked
  // into another program's window, or the designer's surface).
  static TWinControl* CreateParented(HWND ParentWindow);
  // The same for a control of class Cls (a TWinControl class), as a class method
  // of that class creates it; EInvalidOperation for other classes.
  static TWinControl* CreateParentedControl(HWND ParentWindow, TClass Cls = StaticClass());

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // ---- Window
  HWND Handle();
  HWND GetHandle() { return Handle(); }
  Boolean HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  virtual void CreateHandle();
  virtual void DestroyHandle();
  void RecreateWnd();
  HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND Value);
  // The control of a window made by this library; nullptr for any other window.
  static TWinControl* FromHandle(HWND Wnd);

  // ---- Children
  Integer ControlCount() const { return static_cast<Integer>(FControls.size() + FWinControls.size()); }
  TControl* Controls(Integer Index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  Boolean ContainsControl(TControl* Control) const;
  // The child (graphic or windowed) under Pos in client coordinates; AllowDisabled
  // admits disabled ones, AllLevels descends into windowed children.
  TControl* ControlAtPos(const TPoint& Pos, Boolean AllowDisabled, Boolean AllowWinControls = false,
                         Boolean AllLevels = false);
  void DisableAlign();
  void EnableAlign();
  void Realign();
  void ReAlign() { Realign(); }
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;
  void FlipChildren(Boolean AllLevels);
  // Draws this control and its children into DC at (X, Y).
  void PaintTo(HDC DC, Integer X, Integer Y);
  void PaintTo(TCanvas* Canvas, Integer X, Integer Y) { PaintTo(Canvas->GetHandle(), X, Y); }
  void Broadcast(TMessage& Message);
  void NotifyControls(Cardinal Msg);
  // Moves the contents by (DeltaX, DeltaY): the children move and the window's
  // pixels are scrolled, so only the uncovered strips repaint.
  void ScrollBy(Integer DeltaX, Integer DeltaY);
  void ChangeScale(Integer M, Integer D) override;

  // ---- Focus and keys
  Integer TabOrder() const;
  Integer GetTabOrder() const { return TabOrder(); }
  void SetTabOrder(Integer Value);
  Boolean TabStop() const { return FTabStop; }
  Boolean GetTabStop() const { return FTabStop; }
  void SetTabStop(Boolean Value);
  virtual Boolean CanFocus();
  virtual Boolean Focused();
  virtual void SetFocus();
  // The children in tab order, all levels (windowed controls only).
  void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, Boolean GoForward, Boolean CheckTabStop,
                               Boolean CheckParent);
  void SelectNext(TWinControl* CurControl, Boolean GoForward, Boolean CheckTabStop);
  TNotifyEvent OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  TRect GetClientRect() override;
  Boolean Showing() override;
  void SetParent(TWinControl* AParent) override;
  // The brush the window erases with (the control's colour).
  TBrush* Brush() const { return FBrush; }
  // Three-dimensional look of the border, taken from the parent while ParentCtl3D.
  Boolean Ctl3D() const { return FCtl3D; }
  Boolean GetCtl3D() const { return FCtl3D; }
  void SetCtl3D(Boolean Value);
  Boolean ParentCtl3D() const { return FParentCtl3D; }
  Boolean GetParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(Boolean Value);
  // Ctl3D is written to form data only when it is the control's own.
  Boolean IsCtl3DStored() const { return !FParentCtl3D; }
  // Painting goes to a bitmap first and is copied to the window in one step.
  Boolean DoubleBuffered() const { return FDoubleBuffered; }
  Boolean GetDoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(Boolean V) { FDoubleBuffered = V; }
  TImeMode ImeMode() const { return FImeMode; }
  TImeMode GetImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode V);
  TImeName ImeName() const { return FImeName; }
  TImeName GetImeName() const { return FImeName; }
  void SetImeName(const TImeName& V) { FImeName = V; }
  Boolean DockSite() const { return FDockSite; }
  Boolean GetDockSite() const { return FDockSite; }
  void SetDockSite(Boolean V);
  // A dock site with UseDockManager lays its clients out with a dock tree: each one
  // in a zone of its own with a grabber bar to drag it out by.
  Boolean UseDockManager() const { return FUseDockManager; }
  Boolean GetUseDockManager() const { return FUseDockManager; }
  void SetUseDockManager(Boolean V);
  TDockTree* DockManager() const { return FDockManager; }
  Integer DockClientCount() const { return static_cast<Integer>(FDockClients.size()); }
  Integer VisibleDockClientCount() const;
  // The direct child of that name (case-insensitive); nullptr when none.
  TControl* FindChildControl(const String& ControlName) const;
  // Re-reads whether this control and its windowed children show (after a parent
  // or a visibility changed behind their backs).
  void UpdateControlState();
  // EListError for an index out of range.
  TControl* DockClients(Integer Index) const;
  // A dock drag over this site (Accept starts true; OnDockOver may refuse) and its
  // drop, which docks the control with the object's DropAlign, then OnDockDrop.
  virtual void DockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept);
  virtual void DockDrop(TDragDockObject* Source, Integer X, Integer Y);
  TDockOverEvent OnDockOver;
  TDockDropEvent OnDockDrop;
  // Whether a dock drag of DockClient may end here with the mouse at MousePos
  // (screen coordinates): the site takes it while the mouse is inside InfluenceRect,
  // the site's window and 10 pixels round it; OnGetSiteInfo may change both.
  virtual void GetSiteInfo(TControl* DockClient, TRect& InfluenceRect, TPoint MousePos, Boolean& CanDock);
  TGetSiteInfoEvent OnGetSiteInfo;
  // Asked when a dock drag takes Client out of this site (NewTarget: nullptr when it
  // would float); OnUnDock may refuse, and the control stays.
  virtual Boolean DoUnDock(TWinControl* NewTarget, TControl* Client);
  TUnDockEvent OnUnDock;
  // Paints the window: the control's own PaintWindow, then its graphic children;
  // into the DC in the message's WParam when there is one (the designer paints so),
  // else between BeginPaint and EndPaint.
  void PaintHandler(TMessage& Message);
  // Aligns the children; Rect is the space left (the client rectangle at first).
  virtual void AlignControls(TControl* AControl, TRect& Rect);

 protected:
  friend class TControl;
  friend class TCustomForm;
  friend class TScrollingWinControl;
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  virtual void CreateSubClass(TCreateParams& Params, const String& ControlClassName);
  virtual void DefWndProc(TMessage& Message);
  virtual void PaintWindow(HDC DC);
  void PaintControls(HDC DC, TControl* First);
  virtual void AdjustClientRect(TRect&) {}
  virtual Boolean DoKeyDown(Word& Key, TShiftState Shift);
  virtual Boolean DoKeyPress(Char& Key);
  virtual Boolean DoKeyUp(Word& Key, TShiftState Shift);
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyPress(Char& Key);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void DoEnter();
  virtual void DoExit();
  virtual Boolean IsDialogKey(Word, TShiftState) { return true; }
  void UpdateShowing();
  void SetZOrderPosition(Integer Position);
  void UpdateBoundsRect(const TRect& R) override;
  virtual void ControlsAligned() {}
  void AlignControl(TControl* AControl);
  void Loaded() override;
  // Keeps the anchor distances of the children after this control's own size is set.
  void UpdateAnchorRules();
  // Form data's DesignSize: the client size the children's anchors were designed
  // against; the first anchor rules after loading come from it.
  void DefineProperties(TFiler* Filer) override;
  TPoint FDesignSize{-1, -1};

 public:
  // The client size the children's anchor distances are measured against: the
  // designed one while form data loads, else the client area's.
  TPoint AnchorBase();

 protected:

  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  WNDPROC FDefWndProc = nullptr;
  std::vector<TControl*> FControls;      // graphic children
  std::vector<TWinControl*> FWinControls;  // windowed children (tab order)
  Integer FAlignLevel = 0;
  // Children still to be told Loaded while this container holds its alignment
  // back (see Loaded); ChildLoaded counts them down.
  Integer FLoadingChildren = 0;
  void ChildLoaded(TControl* AControl);
  Boolean FTabStop = false;
  Boolean FDockSite = false;
  Boolean FCtl3D = true, FParentCtl3D = true, FDoubleBuffered = false;
  TImeMode FImeMode = imDontCare;
  TImeName FImeName;
  std::vector<TControl*> FDockClients;
  TBrush* FBrush = nullptr;
  Boolean FUseDockManager = false;
  TDockTree* FDockManager = nullptr;
  // A window made to hold a control that floats: it goes when its client leaves.
  Boolean FFloatingSite = false;
  void UpdateDockManager();
  // Presses on the dock tree's grabbers: a drag of the docked control or its close.
  Boolean DockGrabberMouse(TMessage& Message);
  std::vector<TControl*> AllChildren() const;

 public:
  // The graphic child that took the mouse with a button press (it keeps the mouse
  // messages until the buttons are released).
  static TControl*& CaptureControl();

 private:
  static LRESULT ControlWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  friend LongInt InitWndProc(HWND, LongInt, LongInt, LongInt);
  void RouteMouseToChild(TMessage& Message, bool& Handled);
};

class TGraphicControl : public TControl {
  ZEL_DECLARE_CLASS(TGraphicControl, TControl)
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return FCanvas; }
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint() {}
  TCanvas* FCanvas;
};

class TCustomControl : public TWinControl {
  ZEL_DECLARE_CLASS(TCustomControl, TWinControl)
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas; }

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;
  TCanvas* FCanvas;
};

// A small window that shows a hint's text near the mouse, without taking the focus.
class THintWindow : public TCustomControl {
  ZEL_DECLARE_CLASS(THintWindow, TCustomControl)
  explicit THintWindow(TComponent* AOwner);
  // The rectangle (from 0, 0) the text needs, wrapped at MaxWidth; AData is what
  // the hint's caller passed along (unused here, for classes that draw more).
  virtual TRect CalcHintRect(Integer MaxWidth, const String& AHint, void* AData = nullptr);
  // Shows the window at Rect (screen coordinates) with the text.
  virtual void ActivateHint(const TRect& Rect, const String& AHint);
  // The same with the caller's data, kept in HintData for painting.
  virtual void ActivateHintData(const TRect& Rect, const String& AHint, void* AData);
  void* HintData() const { return FHintData; }
  // Whether a message of the queue ends the hint: keys, presses, commands,
  // activation changes and the mouse leaving over a frame.
  virtual Boolean IsHintMsg(const MSG& Msg);
  void ReleaseHandle();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void* FHintData = nullptr;
};

// ---- Drag objects ------------------------------------------------------------------
class TDragObject : public TObject {
  ZEL_DECLARE_CLASS(TDragObject, TObject)
  TDragObject() = default;
  // Copies the state of another drag (positions, target, window, mouse offsets).
  virtual void Assign(TDragObject* Source);
  // The name a drop target may know this kind of drag by: the class name.
  virtual String GetName();
  // Takes the drag images off the screen (before a target paints) and back.
  virtual void HideDragImage();
  virtual void ShowDragImage();
  // The module the drag object comes from: this program.
  virtual NativeUInt Instance();
  // The images that follow the mouse while the drag lasts; nullptr: none.
  virtual TDragImageList* GetDragImages() { return nullptr; }
  TPoint DragPos;                   // the mouse, screen coordinates
  TPoint DragTargetPos;             // the mouse in the target's client coordinates
  TControl* DragTarget = nullptr;   // the target under the mouse that accepts
  HWND DragHandle = nullptr;        // the window under the mouse
  Boolean Dropped = false;
  Boolean Cancelling = false;       // set while the drag is being cancelled
  // Where the mouse took the control, as fractions of its width and height; a
  // floating dock rectangle keeps the mouse at that point.
  Double MouseDeltaX() const { return FMouseDeltaX; }
  Double MouseDeltaY() const { return FMouseDeltaY; }
  Double GetMouseDeltaX() const { return FMouseDeltaX; }
  Double GetMouseDeltaY() const { return FMouseDeltaY; }
  void SetMouseDelta(Double X, Double Y) {
    FMouseDeltaX = X;
    FMouseDeltaY = Y;
  }
  virtual TCursor GetDragCursor(Boolean Accepted, Integer, Integer) { return Accepted ? crDrag : crNoDrop; }
  virtual void Finished(TObject*, Integer, Integer, Boolean) {}

 private:
  Double FMouseDeltaX = 0, FMouseDeltaY = 0;
};
class TBaseDragControlObject : public TDragObject {
  ZEL_DECLARE_CLASS(TBaseDragControlObject, TDragObject)
  explicit TBaseDragControlObject(TControl* AControl) : Control(AControl) {}
  void Assign(TDragObject* Source) override;
  TControl* Control;
  TControl* GetControl() const { return Control; }
  void SetControl(TControl* Value) { Control = Value; }
  // The control's DragCursor over a target that accepts, crNoDrop elsewhere.
  TCursor GetDragCursor(Boolean Accepted, Integer X, Integer Y) override;
};
inline TCursor TBaseDragControlObject::GetDragCursor(Boolean Accepted, Integer, Integer) {
  return Accepted ? (Control ? Control->DragCursor() : crDrag) : crNoDrop;
}
// The object of a plain drag: the dragged control's images follow the mouse.
class TDragControlObject : public TBaseDragControlObject {
  ZEL_DECLARE_CLASS(TDragControlObject, TBaseDragControlObject)
  using TBaseDragControlObject::TBaseDragControlObject;
  TDragImageList* GetDragImages() override;
  void HideDragImage() override;
  void ShowDragImage() override;
};
// The object of a dock drag: where the control would go (screen coordinates) and
// how. The rectangle is drawn on the screen as a frame FrameWidth wide with Brush,
// inverted, so drawing it again takes it off.
class TDragDockObject : public TBaseDragControlObject {
  ZEL_DECLARE_CLASS(TDragDockObject, TBaseDragControlObject)
  explicit TDragDockObject(TControl* AControl);
  ~TDragDockObject() override;
  void Assign(TDragObject* Source) override;
  TRect DockRect;
  // Set by the site under the mouse: the side of DropOnControl (nullptr: the site
  // itself) the control would take.
  TAlign DropAlign = alClient;
  TControl* DropOnControl = nullptr;
  // True while no site accepts: a drop then floats the control.
  Boolean Floating = true;
  TBrush* Brush() const { return FBrush; }
  TBrush* GetBrush() const { return FBrush; }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TRect GetDockRect() const { return DockRect; }
  void SetDockRect(const TRect& R) { DockRect = R; }
  TAlign GetDropAlign() const { return DropAlign; }
  TControl* GetDropOnControl() const { return DropOnControl; }
  Boolean GetFloating() const { return Floating; }
  void SetFloating(Boolean V) { Floating = V; }
  Integer FrameWidth() const { return 4; }
  Integer GetFrameWidth() const { return FrameWidth(); }
  TCursor GetDragCursor(Boolean, Integer, Integer) override { return crDefault; }
  // The frame of DockRect on the screen: drawn, moved with the rectangle, taken off.
  void DrawDockFrame();
  void EraseDockFrame();
  Boolean FrameShown() const { return FFrameShown; }

 private:
  void InvertFrame(const TRect& R);
  TBrush* FBrush;
  Boolean FFrameShown = false;
  TRect FFrameRect;
};

// ---- Dock trees ----------------------------------------------------------------------
// The layout of a dock site's clients: a tree of zones over the site's client area.
// A leaf zone holds one control; an inner zone splits its area among its children,
// side by side (Orientation doVertical) or one above the other (doHorizontal). Each
// docked control gets a grabber bar of GrabberSize pixels at its top: pressing it
// starts a dock drag of the control, the cross at its right end hides the control.
// Shown neighbours are SplitterSize pixels apart; dragging that gap moves the
// boundary between them.
class TDockZone : public TObject {
  ZEL_DECLARE_CLASS(TDockZone, TObject)
  explicit TDockZone(TDockTree* Tree) : FTree(Tree) {}
  ~TDockZone() override;
  // Gives the children equal shares of this zone again.
  void ResetChildren();
  // Lays the zone out again: the children's bounds and the docked controls' bounds.
  void Update();
  Integer ChildCount() const { return static_cast<Integer>(FChildren.size()); }
  Integer GetChildCount() const { return ChildCount(); }
  // EListError for an index out of range.
  TDockZone* Children(Integer Index) const;
  TDockZone* ParentZone() const { return FParent; }
  TControl* ChildControl() const { return FControl; }
  TDockOrientation Orientation() const { return FOrientation; }
  Integer Left() const { return FBounds.Left; }
  Integer Top() const { return FBounds.Top; }
  Integer Width() const { return FBounds.Width(); }
  Integer Height() const { return FBounds.Height(); }
  Integer GetLeft() const { return Left(); }
  Integer GetTop() const { return Top(); }
  Integer GetWidth() const { return Width(); }
  Integer GetHeight() const { return Height(); }
  // Where the zone begins and how long it is along its parent's split (the root:
  // along its own width).
  Integer LimitBegin() const;
  Integer LimitSize() const;
  Integer GetLimitBegin() const { return LimitBegin(); }
  Integer GetLimitSize() const { return LimitSize(); }
  TRect Bounds() const { return FBounds; }

 private:
  friend class TDockTree;
  friend class TControl;
  Boolean Horizontal() const { return FOrientation == doHorizontal; }
  void SetBounds(const TRect& R);
  TDockTree* FTree;
  TDockZone* FParent = nullptr;
  std::vector<TDockZone*> FChildren;
  TControl* FControl = nullptr;
  TDockOrientation FOrientation = doNoOrient;
  // The share of the parent's length along its split (the shares add up to 1).
  Double FShare = 1;
  TRect FBounds;
};

class TDockTree : public TObject {
  ZEL_DECLARE_CLASS(TDockTree, TObject)
  explicit TDockTree(TWinControl* DockSite);
  ~TDockTree() override;
  static constexpr Integer GrabberSize = 12;
  static constexpr Integer SplitterSize = 4;
  TWinControl* DockSite() const { return FDockSite; }
  TDockZone* TopZone() const { return FTopZone; }
  // Puts Control beside DropCtl at side InsertAt (alClient or no DropCtl: beside the
  // whole site, on the right); alNone and alClient with no other client fill the site.
  void InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl);
  void RemoveControl(TControl* Control);
  // The zone that holds the control (nullptr when none).
  TDockZone* FindControlZone(TControl* Control) const;
  // The screen rectangle Client would take dropped at side DropAlign of DropCtl.
  void PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign, TRect& DockRect);
  // Where a control dropped at a site point would go: the client under the point
  // and the side of it nearest to the point (alClient when the site is empty).
  void DropTargetAt(const TPoint& SitePos, TControl*& DropCtl, TAlign& DropAlign);
  // Lays every zone out over the site's client area again.
  void ResetBounds(Boolean Force);
  // The bounds a docked control gets (its zone less the grabber).
  void GetControlBounds(TControl* Control, TRect& CtlBounds);
  // The docked control whose grabber (or its close cross) is at the site point.
  TControl* GrabberAt(const TPoint& SitePos, Boolean& OnClose);
  // The zone whose end (towards its next shown sibling) the gap at the site point
  // follows; nullptr when the point is on no gap.
  TDockZone* SplitterAt(const TPoint& SitePos) const;
  // Moves the boundary after Zone to Pos (site coordinates along the split), within
  // what leaves both neighbours room for a grabber.
  void MoveSplitter(TDockZone* Zone, Integer Pos);
  // The splitter being dragged with the mouse (any change of the zones ends it).
  TDockZone* DraggedSplitter() const { return FDragged; }
  void SetDraggedSplitter(TDockZone* Zone) { FDragged = Zone; }
  // Draws the grabbers of the visible clients.
  void PaintSite(HDC DC);
  // Zones, depth first, for callers that walk the layout.
  void ForEachZone(const std::function<void(TDockZone*)>& Proc) const;

 private:
  friend class TDockZone;
  TRect GrabberRect(TDockZone* Zone) const;
  void Prune(TDockZone* Zone);
  // The shown sibling after Zone (nullptr when none).
  TDockZone* NextShown(TDockZone* Zone) const;
  TWinControl* FDockSite;
  TDockZone* FTopZone;
  TDockZone* FDragged = nullptr;
  Boolean FUpdating = false;
};

// What a CM_DRAG message points to (LParam); its WParam's low byte is the
// TDragMessage. The steps of a plain drag reach their target as this message
// through its window procedure, so a designed control's designer sees them first.
struct TDragRec {
  TPoint Pos;                      // the mouse, screen coordinates
  TDragObject* Source = nullptr;   // the drag object
  TControl* Target = nullptr;      // the control under the mouse
  Boolean Docking = false;
};

// The control of the drag in progress (nullptr when none) and its object.
TControl* DragControl();
TDragObject* DragObject();
// Routes a mouse move (screen coordinates) and a release to the drag in progress.
void DragTo(const TPoint& Pos);
void FinishDrag(Boolean Drop, const TPoint& Pos);

// The control of a window (its own or an ancestor window that is a control).
TWinControl* FindControl(HWND Wnd);
// The windowed control under a screen point (nullptr over other windows).
TWinControl* FindVCLWindow(const TPoint& Pos);
// The control that has the mouse captured: a graphic one that took a press, or the
// control of the capture window.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// Ends the drag in progress without a drop.
void CancelDrag();
// The part of a hint before "|" (shown in the hint window) and the part after it
// (the long hint, for status lines); a hint without "|" is both.
String GetShortHint(const String& Hint);
String GetLongHint(const String& Hint);

Boolean IsDragObject(TObject* Sender);
// Moves a DC's drawing origin by (DX, DY) in logical units.
void MoveWindowOrg(HDC DC, Integer DX, Integer DY);
// Mirrors a left or right alignment for right-to-left use; centred stays centred.
void ChangeBiDiModeAlignment(TAlignment& Alignment);

// The mouse as the platform describes it: capture, position, drag start rules and
// the wheel.
class TMouse : public TObject {
  ZEL_DECLARE_CLASS(TMouse, TObject)
  TMouse() = default;
  HWND Capture() const { return GetCapture(); }
  void SetCapture(HWND Wnd);
  TPoint CursorPos() const { return GetCursorPos(); }
  void SetCursorPos(const TPoint& P) { ::SetCursorPos(P.X, P.Y); }
  // An automatic drag starts with the press (true) or once the mouse has moved
  // DragThreshold pixels (false, so a click on such a control still clicks).
  Boolean DragImmediate = false;
  Integer DragThreshold = 5;
  Boolean MousePresent() const { return GetSystemMetrics(SM_MOUSEPRESENT) != 0; }
  Boolean WheelPresent() const { return GetSystemMetrics(SM_MOUSEWHEELPRESENT) != 0; }
  Integer WheelScrollLines() const;
  // The wheel comes as WM_MOUSEWHEEL itself: no registered message.
  UINT RegWheelMessage() const { return 0; }
  // Nothing is cached: the settings are read when asked.
  void SettingChanged(Integer) {}
};
extern TMouse* Mouse;
// The control whose window or graphic area is at the screen point.
TControl* FindDragTarget(const TPoint& Pos, Boolean AllowDisabled);
// Was the message's window created by this library?
Boolean IsVCLControl(HWND Wnd);
// The window procedure of the windows controls create: hands the message to the
// window's control (the one being created for the first messages of a new window),
// or to the default window procedure for windows no control owns.
LongInt InitWndProc(HWND HWindow, LongInt Message, LongInt WParam, LongInt LParam);
// Sends a message to the application's window; 0 while the application has none.
LongInt SendAppMessage(Cardinal Msg, LongInt WParam, LongInt LParam);

void Controls_Initialize();

namespace zel_controls {
// The unit's list of dock sites (kept by TWinControl::SetDockSite).
std::vector<TWinControl*>& DockSites();
}  // namespace zel_controls
