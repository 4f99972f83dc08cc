// The platform's Forms unit: top-level forms, the application object and the screen.
//
// A form is a TWinControl whose window is a top-level window. Application and
// Screen are created at unit start-up and live until the program ends. ShowModal
// runs a nested message loop until ModalResult is set; headless, the backend's
// modal hook is told as the window opens and answers by setting the result (or by
// clicking, typing, or opening a further modal form).
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/classes/Lists.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Controls.h"

class TMainMenu;
class TDataModule;
class TMonitor;

// What a designer is told: the designed items changed, or one came or went.
struct IDesignerNotify : public virtual IInterface {
  virtual void Modified() = 0;
  virtual void Notification(TPersistent* AnObject, TOperation Operation) = 0;
};

// What a form's designer offers the controls and the form; the design-time framework
// implements it.
struct IDesignerHook : public virtual IDesignerNotify {
  // Sender's message, offered before the control handles it; true when the designer
  // took it.
  virtual Boolean IsDesignMsg(TControl* Sender, TMessage& Message) = 0;
  virtual void PaintGrid() = 0;
  virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) = 0;
  virtual String UniqueName(const String& BaseName) = 0;
  virtual TComponent* GetRoot() = 0;
  virtual TCustomForm* GetCustomForm() = 0;
  virtual void SetCustomForm(TCustomForm* Value) = 0;
  virtual Boolean GetIsControl() { return false; }
  virtual void SetIsControl(Boolean) {}
};

enum TCloseAction : Byte { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle : Byte { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TBorderIcon : Byte { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon, 8>;
enum TPosition : Byte { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                        poMainFormCenter, poOwnerFormCenter };
enum TWindowState : Byte { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle : Byte { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormStateItem : Byte { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem, 8>;

ZEL_EVENT_TYPE(TCloseEvent, u"procedure(Sender: TObject; var Action: TCloseAction) of object",
               void(TObject* Sender, TCloseAction& Action))
ZEL_EVENT_TYPE(TCloseQueryEvent, u"procedure(Sender: TObject; var CanClose: Boolean) of object",
               void(TObject* Sender, Boolean& CanClose))
ZEL_EVENT_TYPE(TExceptionEvent, u"procedure(Sender: TObject; E: Exception) of object",
               void(TObject* Sender, Exception* E))
ZEL_EVENT_TYPE(TIdleEvent, u"procedure(Sender: TObject; var Done: Boolean) of object",
               void(TObject* Sender, Boolean& Done))
// A key-down message offered as a shortcut before it reaches any control.
ZEL_EVENT_TYPE(TShortCutEvent, u"procedure(var Msg: TWMKey; var Handled: Boolean) of object",
               void(TMessage& Msg, Boolean& Handled))
// A help request (Command one of the HELP_ values); CallHelp false: the handler
// answered it and no help viewer is to be asked.
ZEL_EVENT_TYPE(THelpEvent, u"function(Command: Word; Data: Integer; var CallHelp: Boolean): Boolean of object",
               Boolean(Word Command, Integer Data, Boolean& CallHelp))
// Sees a message of the application's main window before the window does; true
// when it took the message.
ZEL_EVENT_TYPE(TWindowHook, u"function(var Message: TMessage): Boolean of object", Boolean(TMessage& Message))

// Help requests.
constexpr Word HELP_CONTEXT = 0x0001;
constexpr Word HELP_QUIT = 0x0002;
constexpr Word HELP_CONTENTS = 0x0003;
constexpr Word HELP_KEY = 0x0101;
constexpr Word HELP_COMMAND = 0x0102;
constexpr Word HELP_FINDER = 0x000B;

// The keys' states as GetKeyboardState fills them (bit 7: down, bit 0: toggled).
using TKeyboardState = std::array<Byte, 256>;
enum TTileMode : Byte { tbHorizontal, tbVertical };

// A scrolling container's bar: range and position in client pixels.
class TScrollingWinControl;
enum TScrollBarKind : Byte;  // StdCtrls.h: sbHorizontal, sbVertical
class TControlScrollBar : public TPersistent {
  ZEL_DECLARE_CLASS(TControlScrollBar, TPersistent)
  TControlScrollBar(TScrollingWinControl* Control, Integer Kind) : FControl(Control), FKind(Kind) {}
  static void RegisterMembers();
  Integer Position() const { return FPosition; }
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer Value);
  Integer Range() const { return FRange; }
  Integer GetRange() const { return FRange; }
  Boolean IsRangeStored() const;
  void SetRange(Integer Value);
  Boolean Visible() const { return FVisible; }
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean V);
  Integer Increment = 8;
  // Whether the bar shows: visible and range above the client extent.
  Boolean IsScrollBarVisible() const;
  TScrollBarKind Kind() const { return static_cast<TScrollBarKind>(FKind == SB_HORZ ? 0 : 1); }
  // The position the bar shows (0 while it is hidden).
  Integer ScrollPos() const { return IsScrollBarVisible() ? FPosition : 0; }
  // Range, position, visibility and increment of another bar (the kind stays).
  void Assign(TPersistent* Source) override;
  // A horizontal bar's position measured from the other end (the reading order
  // of the control changed).
  void ChangeBiDiPosition();

 private:
  friend class TScrollingWinControl;
  void Update();
  TScrollingWinControl* FControl;
  Integer FKind;  // SB_HORZ or SB_VERT
  Integer FPosition = 0, FRange = 0;
  Boolean FVisible = true;
};

class TScrollingWinControl : public TWinControl {
  ZEL_DECLARE_CLASS(TScrollingWinControl, TWinControl)
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  static void RegisterMembers();
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar; }
  TControlScrollBar* GetHorzScrollBar() const { return FHorzScrollBar; }
  TControlScrollBar* GetVertScrollBar() const { return FVertScrollBar; }
  void SetHorzScrollBar(TControlScrollBar* V) { FHorzScrollBar->Assign(V); }
  void SetVertScrollBar(TControlScrollBar* V) { FVertScrollBar->Assign(V); }
  Boolean AutoScroll() const { return FAutoScroll; }
  Boolean GetAutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(Boolean V);
  // Scrolls so that AControl is wholly visible.
  void ScrollInView(TControl* AControl);
  // While disabled (calls nest), moving or adding children leaves the automatic
  // ranges as they are; the last EnableAutoRange measures them again.
  void DisableAutoRange() { ++FAutoRangeCount; }
  void EnableAutoRange();
  void Dispatch(TMessage& Message) override;

 protected:
  friend class TControlScrollBar;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void UpdateScrollBars();
  // The children move by (DX, DY) as the bars' positions change; aligned ones stay.
  void ScrollContents(Integer DX, Integer DY);
  TControlScrollBar* FHorzScrollBar;
  TControlScrollBar* FVertScrollBar;
  Boolean FAutoScroll = true;
  Integer FUpdatingScrollBars = 0;
  Integer FAutoRangeCount = 0;
};

class TScrollBox : public TScrollingWinControl {
  ZEL_DECLARE_CLASS(TScrollBox, TScrollingWinControl)
  explicit TScrollBox(TComponent* AOwner);
};

class TCustomForm : public TScrollingWinControl {
  ZEL_DECLARE_CLASS(TCustomForm, TScrollingWinControl)
  // Reads the form from the RCDATA resource named after its class (and its
  // ancestors' resources below it) when there is one.
  explicit TCustomForm(TComponent* AOwner);
  // A form without resource data.
  TCustomForm(TComponent* AOwner, Integer Dummy);
  static TCustomForm* CreateNew(TComponent* AOwner) { return new TCustomForm(AOwner, 0); }
  ~TCustomForm() override;
  // Reads the form data (resource constructor only) and runs OnCreate.
  void AfterConstruction() override;
  // For a form made with `new` rather than by class: reads its data and runs
  // OnCreate, once (CreateForm and CreateInstance do it themselves).
  void EndCreation();
  void BeforeDestruction() override;
  static void RegisterMembers();

  void Show();
  void Hide();
  void Close();
  virtual Boolean CloseQuery();
  virtual TModalResult ShowModal();
  // Frees the form once the messages already queued have been handled.
  void Release();
  TModalResult ModalResult() const { return FModalResult; }
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult V) { FModalResult = V; }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle V);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  TBorderIcons GetBorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons V);
  TPosition Position() const { return FPosition; }
  TPosition GetPosition() const { return FPosition; }
  void SetPosition(TPosition V) { FPosition = V; }
  TWindowState WindowState() const { return FWindowState; }
  TWindowState GetWindowState() const { return FWindowState; }
  void SetWindowState(TWindowState V);
  TFormStyle FormStyle() const { return FFormStyle; }
  TFormStyle GetFormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle V);
  Boolean KeyPreview() const { return FKeyPreview; }
  Boolean GetKeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(Boolean V) { FKeyPreview = V; }
  TFormState FormState() const { return FFormState; }
  Boolean Active() const { return FActive; }
  TCanvas* Canvas() const { return FCanvas; }

  TWinControl* ActiveControl() const { return FActiveControl; }
  // The help file this form's help requests use; empty: the application's.
  String HelpFile() const { return FHelpFile; }
  void SetHelpFile(const String& V) { FHelpFile = V; }
  TWinControl* GetActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  // Moves the focus off Control (and off its children, with Removing) to the form.
  void DefocusControl(TWinControl* Control, Boolean Removing);
  void FocusControl(TWinControl* Control);
  // Records Control as the focused one; false when an OnExit moved the focus elsewhere.
  Boolean SetFocusedControl(TWinControl* Control);
  // Ends any mode in progress (a drag, a pressed button, a dropped-down list): the
  // active control gets CM_CANCELMODE with Sender, the window holding the mouse
  // capture WM_CANCELMODE, and the capture is released.
  void SendCancelMode(TControl* Sender);
  Boolean CanFocus() override { return FVisible && FEnabled; }
  void SetFocus() override;

  // The wheel goes to the focused control (the form itself when none).
  void MouseWheelHandler(TMessage& Message) override;
  // A bitmap of the client area as it is painted now (the caller frees it).
  TBitmap* GetFormImage();
  IDesignerHook* Designer() const { return FDesigner; }
  void SetDesigner(IDesignerHook* Value) { FDesigner = Value; }
  // Form data of the original platform: OldCreateOrder is kept (the create order
  // here is always the new one); with Scaled, a form designed at another
  // PixelsPerInch is scaled to the screen's once it has loaded. TextHeight is read
  // and kept: the installed fonts measure differently from the designer's, so
  // scaling by it would move every form.
  Boolean OldCreateOrder() const { return FOldCreateOrder; }
  Boolean GetOldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(Boolean V) { FOldCreateOrder = V; }
  Boolean Scaled() const { return FScaled; }
  Boolean GetScaled() const { return FScaled; }
  void SetScaled(Boolean V) { FScaled = V; }
  Integer PixelsPerInch() const { return FPixelsPerInch > 0 ? FPixelsPerInch : ScreenPixelsPerInch(); }
  Integer GetPixelsPerInch() const { return PixelsPerInch(); }
  void SetPixelsPerInch(Integer V);
  Integer TextHeight() const { return FTextHeight; }
  Boolean IsFormSizeStored() const {
    return FAutoScroll || HorzScrollBar()->Range() != 0 || VertScrollBar()->Range() != 0;
  }
  Boolean IsClientSizeStored() const { return !IsFormSizeStored(); }
  // The window's icon (WM_SETICON): shown in the caption; empty for the class's.
  TIcon* Icon() const { return FIcon; }
  TIcon* GetIcon() const { return FIcon; }
  void SetIcon(TIcon* Value) { FIcon->Assign(Value); }

  // The form's main menu (its shortcuts are the form's; form data names it).
  TMainMenu* Menu() const { return FMenu; }
  TMainMenu* GetMenu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);
  // A key-down message (WM_KEYDOWN/WM_SYSKEYDOWN) as a shortcut: OnShortCut first,
  // then the shortcuts of the popup menus of the focused control and its parents,
  // of the form's menus and of its action lists. True when something took it.
  virtual Boolean IsShortCut(TMessage& Message);
  // Whether the form takes Key before its child control Child does (CM_CHILDKEY).
  // A form hosting foreign controls overrides it; this form takes none.
  virtual Boolean WantChildKey(TControl* Child, TMessage& Message);
  // Docks as any control does; a form that stays on the same parent but changes
  // dock site gets its window made anew (its frame follows the new site).
  void Dock(TWinControl* NewDockSite, const TRect& ARect) override;
  // No printer exists on this system: raises EInvalidOperation.
  void Print();
  // The monitor the form is on (most of its area; the nearest when off-screen).
  TMonitor* Monitor();
  // Whether the form accepts drops of other programs' data (kept for the form's
  // OLE container controls; nothing registers it with the system here).
  Boolean DropTarget() const { return FDropTarget; }
  void SetDropTarget(Boolean V) { FDropTarget = V; }
  // The in-place active OLE control (nullptr when none; freeing it clears it).
  TWinControl* ActiveOleControl() const { return FActiveOleControl; }
  void SetActiveOleControl(TWinControl* Value);
  // The form's OLE form object: no OLE server exists here, so nothing sets one.
  IInterface* OleFormObject() const { return FOleFormObject; }
  void SetOleFormObject(IInterface* Value) { FOleFormObject = Value; }

  TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;
  THelpEvent OnHelp;

  // Key events of the form itself (KeyPreview runs them before the control's).
  using TWinControl::DoKeyDown;
  using TWinControl::DoKeyPress;
  using TWinControl::DoKeyUp;
  Boolean DoKeyDown(Word& Key, TShiftState Shift) override;
  Boolean DoKeyUp(Word& Key, TShiftState Shift) override;
  Boolean DoKeyPress(Char& Key) override;
  Boolean Showing() override;
  void Dispatch(TMessage& Message) override;
  // Before the window exists, the client area is the bounds less the frame its
  // border style will have (form data sets ClientWidth/ClientHeight early).
  TRect GetClientRect() override;
  // The form's controls, then, when the form is the root being written, the
  // components it owns that have no parent control (menus, action lists, timers,
  // dialogs...), in creation order.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  friend class TApplication;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void PaintWindow(HDC DC) override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();
  void Loaded() override;
  void SetVisibleState(Boolean Value);
  void PlaceForm();
  void ReadFormResource();
  void UpdateBoundsRect(const TRect& R) override;
  void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TModalResult FModalResult = mrNone;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = {biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  TFormStyle FFormStyle = fsNormal;
  Boolean FKeyPreview = false;
  Boolean FActive = false;
  TFormState FFormState;
  TWinControl* FActiveControl = nullptr;
  String FHelpFile;
  TWinControl* FFocusedControl = nullptr;
  IDesignerHook* FDesigner = nullptr;
  TCanvas* FCanvas;
  TCloseAction FModalCloseAction = caHide;
  Boolean FOldCreateOrder = false, FScaled = true;
  Integer FPixelsPerInch = 0, FTextHeight = 0;
  TIcon* FIcon = nullptr;
  TMainMenu* FMenu = nullptr;
  Boolean FDropTarget = false;
  TWinControl* FActiveOleControl = nullptr;
  IInterface* FOleFormObject = nullptr;
  void IconChanged(TObject* Sender);
  void DefineProperties(TFiler* Filer) override;
  Integer MeasureTextHeight();
};

class TForm : public TCustomForm {
  ZEL_DECLARE_CLASS(TForm, TCustomForm)
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
  TForm(TComponent* AOwner, Integer Dummy) : TCustomForm(AOwner, Dummy) {}

  // An MDI parent form (FormStyle fsMDIForm) and its children: the fsMDIChild forms
  // of the application, placed over the parent's client area. Children are
  // top-level windows here, kept in the parent's area by these arrangements; on
  // any other form they do nothing.
  Integer MDIChildCount() const;
  TForm* MDIChildren(Integer Index) const;
  // The child most recently activated (nullptr when none is shown).
  TForm* ActiveMDIChild() const;
  // Overlapping from the top left corner, each a caption lower than the last.
  void Cascade();
  // Side by side filling the client area: rows with tbHorizontal, columns with tbVertical.
  void Tile();
  TTileMode TileMode = tbHorizontal;
  // The minimised children in a row along the bottom of the client area.
  void ArrangeIcons();
  // Activates the next / the previous child in the order they were activated.
  void Next();
  void Previous();

 private:
  std::vector<TForm*> ShownMDIChildren(Boolean Minimized) const;
  TRect MDIClientScreenRect();
  void ActivateMDIChild(TForm* F);
};

// An ActiveX form: a form made to sit in another program's container, so it has
// no frame or caption of its own. No container hosts it here: shown, it is a
// borderless top-level form whose keys all stay with it and its controls.
class TCustomActiveForm : public TCustomForm {
  ZEL_DECLARE_CLASS(TCustomActiveForm, TCustomForm)
  explicit TCustomActiveForm(TComponent* AOwner);
};

// The floating window a docked control is put in when it is dragged off its site:
// a sizable tool window that is a dock site; its caption follows its only client
// and it closes when that client leaves.
class TCustomDockForm : public TCustomForm {
  ZEL_DECLARE_CLASS(TCustomDockForm, TCustomForm)
  explicit TCustomDockForm(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;
};

// A reusable group of controls designed like a form and placed on forms.
class TCustomFrame : public TScrollingWinControl {
  ZEL_DECLARE_CLASS(TCustomFrame, TScrollingWinControl)
  // Reads the frame's data of its class (and its ancestors' below TFrame) when there is one.
  explicit TCustomFrame(TComponent* AOwner);
  void AfterConstruction() override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  void SetParent(TWinControl* AParent) override;
  Boolean FRead = false;
};

class TFrame : public TCustomFrame {
  ZEL_DECLARE_CLASS(TFrame, TCustomFrame)
  explicit TFrame(TComponent* AOwner) : TCustomFrame(AOwner) {}
};

// The form of Control (nullptr when it sits on none).
TCustomForm* GetParentForm(TControl* Control);
// The form of Control; EInvalidOperation when it sits on none.
TCustomForm* ValidParentForm(TControl* Control);

// What a hint about to show looks like; an OnShowHint handler may change it.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint CursorPos;
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
};

// What the application-events unit watches: each queued message before it is
// dispatched (true when handled there), the application's activation, the main
// form minimised or restored, and each hint about to show.
struct IApplicationHook {
  virtual ~IApplicationHook() = default;
  virtual Boolean HookMessage(MSG& Msg) = 0;
  virtual void HookActivation(Boolean Active) = 0;
  virtual void HookWindowState(Boolean Minimized) = 0;
  virtual void HookShowHint(String& HintStr, Boolean& CanShow, THintInfo& HintInfo) = 0;
};

class TApplication : public TComponent {
  ZEL_DECLARE_CLASS(TApplication, TComponent)
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize() {}
  // Creates a form of class FormClass owned by the application; the first becomes
  // the main form. Reference, when given, is set before the form's OnCreate runs... as
  // the platform does it: after construction.
  template <class F>
  void CreateForm(F*& Reference) {
    Reference = new F(this);
    AdoptForm(Reference);
  }
  TCustomForm* CreateForm(TClass FormClass);
  void Run();
  void ProcessMessages();
  // Waits for and handles one message (idle work when none is queued).
  void HandleMessage();
  // One message: false when the queue is empty.
  Boolean ProcessMessage(MSG& Msg);
  void Terminate();
  Boolean Terminated() const { return FTerminated; }
  // The main form minimised / back to normal.
  void Minimize();
  void Restore();
  IApplicationHook* Hook = nullptr;
  // Shows the exception (a message box; EAbort is silent) or hands it to OnException.
  void HandleException(TObject* Sender);
  void ShowException(Exception* E);
  Integer MessageBox(const String& Text, const String& Caption, Integer Flags = MB_OK);

  TCustomForm* MainForm() const { return FMainForm; }
  // Whether Run shows the main form; when false it stays hidden until the program
  // shows it (the message loop runs all the same).
  // Whether one of the application's windows is the active window.
  Boolean Active() const;
  // The main form on top of the others, and the foreground window.
  void BringToFront();
  // Hides a showing hint window (the next hint still shows after its pause).
  void HideHint();
  String HelpFile() const { return FHelpFile; }
  void SetHelpFile(const String& V) { FHelpFile = V; }
  // The help file that applies now: the active form's, else the application's.
  String CurrentHelpFile() const;
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode V) { FBiDiMode = V; }
  Boolean IsRightToLeft() const { return FBiDiMode != bdLeftToRight; }
  Boolean UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
  Boolean UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
  Boolean UseRightToLeftScrollBar() const {
    return FBiDiMode == bdRightToLeft || FBiDiMode == bdRightToLeftNoAlign;
  }
  Boolean ShowMainForm() const { return FShowMainForm; }
  void SetShowMainForm(Boolean V) { FShowMainForm = V; }
  void SetMainForm(TCustomForm* F) { FMainForm = F; }
  String ExeName() const;
  String Title() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  // The application's hidden window (nullptr until CreateHandle); its messages go
  // to the main window hooks first, then to the application. Setting it to a
  // window of the host destroys the application's own.
  HWND Handle() const { return FHandle; }
  void SetHandle(HWND Value);
  void CreateHandle();
  // Hooks on the main window (the application's window and the main form's): each
  // sees the messages first, in the order hooked, and stops them by answering
  // true. A hook added twice is called once; unhooking one not hooked does nothing.
  void HookMainWindow(const TWindowHook& Hook);
  void UnhookMainWindow(const TWindowHook& Hook);
  // Offers Message to the hooks; true when one took it.
  Boolean CallMainWindowHooks(TMessage& Message);
  // The application's step of every action's execution and update, before the
  // forms: OnActionExecute / OnActionUpdate; true when the handler took it.
  Boolean ExecuteAction(TBasicAction* Action) override;
  Boolean UpdateAction(TBasicAction* Action) override;
  // Help requests: the active form's OnHelp, else the application's, answers; no
  // help viewer exists here, so a request nobody answers gives false.
  Boolean HelpCommand(Integer Command, Integer Data);
  Boolean HelpContext(Integer Context);
  Boolean HelpJump(const String& JumpID);
  // The text of the HELP_COMMAND request being made (HelpJump's jump macro).
  String HelpCommandText() const { return FHelpCommandText; }
  // The program's stay-on-top windows go behind the others (so a message box or a
  // dialog can show over them): NormalizeTopMosts leaves the main form on top,
  // NormalizeAllTopMosts includes it. Calls nest; the last RestoreTopMosts puts
  // back the windows still alive.
  void NormalizeTopMosts();
  void NormalizeAllTopMosts();
  void RestoreTopMosts();
  // The program's icon: forms without their own show it.
  TIcon* Icon() const { return FIcon; }
  void SetIcon(TIcon* Value) { FIcon->Assign(Value); }
  // A window of another kind (a system dialog) whose keyboard navigation the
  // message loop runs (IsDialogMessage) while it is set.
  HWND DialogHandle() const { return FDialogHandle; }
  void SetDialogHandle(HWND Value) { FDialogHandle = Value; }
  // Kept for test tools that drive the program from outside.
  Boolean AllowTesting = true;
  // Hints of controls with an action that has a shortcut show it: "Save (Ctrl+S)".
  Boolean HintShortCuts = true;
  // The keyboard layouts to switch to for right-to-left and left-to-right text
  // (names as GetKeyboardLayoutName gives them; "" leaves the layout alone).
  String BiDiKeyboard, NonBiDiKeyboard;
  // On a system settings change, re-read the number and date formats / the
  // system's fonts and metrics.
  Boolean UpdateFormatSettings = true;
  Boolean UpdateMetricSettings = true;
  // A system setting changed (WM_SETTINGCHANGE of the main window).
  void SettingChange(TMessage& Message);
  // Control is being destroyed: the application forgets it (main form, hint).
  void ControlDestroyed(TControl* Control);
  // A mouse message of Control (client coordinates in LParam) for the hint timer.
  void HintMouseMessage(TControl* Control, TMessage& Message);
  String Hint() const { return FHint; }
  void SetHint(const String& V);
  Boolean ShowHint() const { return FShowHint; }
  void SetShowHint(Boolean V) { FShowHint = V; }
  // The hint window's colour (an OnShowHint handler may change it per hint).
  TColor HintColor = clInfoBk;
  Integer HintPause = 500;
  Integer HintHidePause = 2500;
  Integer HintShortPause = 50;
  Integer ModalLevel() const { return FModalLevel; }
  // Hints: a mouse move over Control (screen position) starts the hint pause; the
  // hint window shows when it ends and hides after HintHidePause.
  void HintMouseMessage(TControl* Control, const TPoint& ScreenPos);
  void ActivateHint(const TPoint& CursorPos);
  void CancelHint();
  THintWindow* HintWindow() const { return FHintWindow; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 public:
  TControl* HintControl() const { return FHintControl; }

  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;
  TActionEvent OnActionExecute, OnActionUpdate;
  THelpEvent OnHelp;

 private:
  friend class TCustomForm;
  void AdoptForm(TCustomForm* Form);
  void Idle();
  // Key messages asked to the focused control before translation (dialog keys).
  Boolean IsKeyMsg(MSG& Msg);
  TCustomForm* FMainForm = nullptr;
  Boolean FTerminated = false;
  String FTitle, FHint;
  Boolean FShowHint = true;
  Boolean FShowMainForm = true;
  String FHelpFile;
  TBiDiMode FBiDiMode = bdLeftToRight;
  Integer FModalLevel = 0;
  THintWindow* FHintWindow = nullptr;
  TControl* FHintControl = nullptr;
  UINT_PTR FHintTimer = 0;
  Boolean FHintHideTimer = false;
  TPoint FHintCursor;
  static void HintTimerProc(HWND, UINT, UINT_PTR, DWORD);
  void StartHintTimer(Integer Ms, Boolean Hide);
  void StopHintTimer();
  void WndProc(TMessage& Message);
  void DoNormalizeTopMosts(Boolean IncludeMain);
  HWND FHandle = nullptr;
  Boolean FHandleCreated = false;
  std::vector<TWindowHook> FWindowHooks;
  String FHelpCommandText;
  Integer FTopMostLevel = 0;
  std::vector<HWND> FTopMostList;
  TIcon* FIcon = nullptr;
  HWND FDialogHandle = nullptr;
  void IconChanged(TObject* Sender);
};


// A display of the desktop (the backend's screens; headless has one).
struct HMONITOR__ {};
using HMONITOR = HMONITOR__*;
class TMonitor : public TObject {
  ZEL_DECLARE_CLASS(TMonitor, TObject)
  TMonitor() = default;
  HMONITOR Handle() const { return FHandle; }
  Integer MonitorNum() const { return FMonitorNum; }
  Boolean Primary() const { return FMonitorNum == 0; }
  // The monitor's area on the desktop, and the part of it windows use (without
  // the task bars).
  TRect BoundsRect() const;
  TRect WorkareaRect() const;
  Integer Left() const { return BoundsRect().Left; }
  Integer Top() const { return BoundsRect().Top; }
  Integer Width() const { return BoundsRect().Width(); }
  Integer Height() const { return BoundsRect().Height(); }

 private:
  friend class TScreen;
  HMONITOR FHandle = nullptr;
  Integer FMonitorNum = 0;
};

class TScreen : public TComponent {
  ZEL_DECLARE_CLASS(TScreen, TComponent)
  explicit TScreen(TComponent* AOwner);
  // Indexes out of range raise EListError.
  Integer FormCount() const { return static_cast<Integer>(FForms.size()); }
  TCustomForm* Forms(Integer Index) const;
  Integer CustomFormCount() const { return FormCount(); }
  TCustomForm* CustomForms(Integer Index) const { return Forms(Index); }
  Integer DataModuleCount() const { return static_cast<Integer>(FDataModules.size()); }
  TDataModule* DataModules(Integer Index) const;
  // The monitors, the first the primary one.
  Integer MonitorCount();
  TMonitor* Monitors(Integer Index);
  TMonitor* PrimaryMonitor() { return Monitors(0); }
  // The monitor holding the point / most of the rectangle / of the window, else
  // the nearest one.
  TMonitor* MonitorFromPoint(const TPoint& P);
  TMonitor* MonitorFromRect(const TRect& R);
  TMonitor* MonitorFromWindow(HWND Wnd);
  // Forms with an Align other than alNone are laid out over the work area, as
  // controls are in their parent: when one shows, on Realign, and when the work
  // area changes. DisableAlign/EnableAlign nest; the last EnableAlign realigns.
  void DisableAlign();
  void EnableAlign();
  void Realign();
  // Input methods: none are installed on this system.
  TStrings* Imes();
  String DefaultIme() const { return String(); }
  HKL DefaultKbLayout() const { return GetKeyboardLayout(0); }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  TCustomForm* ActiveCustomForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor V);
  Integer Width() const { return GetSystemMetrics(SM_CXSCREEN); }
  Integer Height() const { return GetSystemMetrics(SM_CYSCREEN); }
  Integer PixelsPerInch() const;
  // The whole desktop (all monitors; this system has one).
  Integer DesktopLeft() const { return GetSystemMetrics(SM_XVIRTUALSCREEN); }
  Integer DesktopTop() const { return GetSystemMetrics(SM_YVIRTUALSCREEN); }
  Integer DesktopWidth() const { return GetSystemMetrics(SM_CXVIRTUALSCREEN); }
  Integer DesktopHeight() const { return GetSystemMetrics(SM_CYVIRTUALSCREEN); }
  // The OS cursor shown for a cursor value; setting one makes controls with that
  // Cursor show it.
  HCURSOR Cursors(TCursor Index) const { return CursorHandle(Index); }
  void SetCursors(TCursor Index, HCURSOR Handle) { SetCursorHandle(Index, Handle); }
  // The system's fonts for hints, icon titles and menus (read from the system's
  // settings at start-up; the hint window draws with HintFont).
  TFont* HintFont();
  TFont* IconFont();
  TFont* MenuFont();
  void SetHintFont(TFont* Value) { HintFont()->Assign(Value); }
  void SetIconFont(TFont* Value) { IconFont()->Assign(Value); }
  void SetMenuFont(TFont* Value) { MenuFont()->Assign(Value); }
  // The three fonts back to the system's settings (after they changed).
  void ResetFonts();
  // The installed font families, sorted, read once.
  TStrings* Fonts();
  TNotifyEvent OnActiveFormChange, OnActiveControlChange;

 private:
  friend class TCustomForm;
  friend class TDataModule;
  void AddForm(TCustomForm* F) { FForms.push_back(F); }
  void RemoveForm(TCustomForm* F);
  void SetActiveForm(TCustomForm* F);
  void SetActiveControl(TWinControl* C);
  std::vector<TCustomForm*> FForms;
  std::vector<TDataModule*> FDataModules;
  std::vector<TMonitor*> FMonitors;
  TStringList* FImes = nullptr;
  Integer FAlignLevel = 0;
  Boolean FAligning = false;
  TCustomForm* FActiveForm = nullptr;
  TWinControl* FActiveControl = nullptr;
  TCursor FCursor = crDefault;
  TStringList* FFonts = nullptr;
  TFont *FHintFont = nullptr, *FIconFont = nullptr, *FMenuFont = nullptr;

 public:
  ~TScreen() override;
};

// A non-visual container read from form data.
class TDataModule : public TComponent {
  ZEL_DECLARE_CLASS(TDataModule, TComponent)
  explicit TDataModule(TComponent* AOwner);
  TDataModule(TComponent* AOwner, Integer Dummy);
  ~TDataModule() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void RegisterMembers();
  TPoint DesignOffset, DesignSize;
  TNotifyEvent OnCreate, OnDestroy;
  Boolean OldCreateOrder = false;
  Boolean GetOldCreateOrder() const { return OldCreateOrder; }
  void SetOldCreateOrder(Boolean V) { OldCreateOrder = V; }
  // Form data keeps the designer's place of the module as Left and Top
  // (DesignInfo), Width and Height (DesignSize), and its scroll offset as
  // HorizontalOffset and VerticalOffset (DesignOffset).
  void DefineProperties(TFiler* Filer) override;
  Integer GetDesignOffsetLeft() const { return DesignOffset.X; }
  void SetDesignOffsetLeft(Integer V) { DesignOffset.X = V; }
  Integer GetDesignOffsetTop() const { return DesignOffset.Y; }
  void SetDesignOffsetTop(Integer V) { DesignOffset.Y = V; }
  Integer GetDesignSizeWidth() const { return DesignSize.X; }
  void SetDesignSizeWidth(Integer V) { DesignSize.X = V; }
  Integer GetDesignSizeHeight() const { return DesignSize.Y; }
  void SetDesignSizeHeight(Integer V) { DesignSize.Y = V; }
  TPoint GetDesignOffset() const { return DesignOffset; }
  void SetDesignOffset(const TPoint& V) { DesignOffset = V; }
  TPoint GetDesignSize() const { return DesignSize; }
  void SetDesignSize(const TPoint& V) { DesignSize = V; }

 private:
  Boolean FReadResource = false;
};

// A utility window: a hidden top-level window of this thread whose messages all go
// to Method (an empty method leaves them to the default handling). Exceptions the
// method lets out reach Application->HandleException. DeallocateHWnd destroys it;
// messages sent while it is destroyed no longer reach the method. Handing it a
// window AllocateHWnd did not make raises EInvalidOperation; a null handle is ignored.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);
// Disables every visible, enabled top-level window of this thread but ActiveWindow
// (what a modal window does to the rest) and returns the list of those windows;
// EnableTaskWindows enables the ones still alive again and frees the list.
void* DisableTaskWindows(HWND ActiveWindow);
void EnableTaskWindows(void* WindowList);
// Whether the foreground window is one of this program's.
Boolean ForegroundTask();
// A window procedure that hands each message to Method as a TMessage and answers
// its Result (for SetWindowLongPtr(GWLP_WNDPROC) or a window class). The
// procedures come from a fixed pool: EOSError when all are in use.
// FreeObjectInstance gives one back (nullptr is ignored; anything else that is
// not one raises EInvalidOperation).
void* MakeObjectInstance(TWndMethod Method);
void FreeObjectInstance(void* ObjectInstance);
// The 3-D look of dialogs: every control here draws its own 3-D frame (Ctl3D),
// so there is no library to load or unload. Subclass3DWnd turns Ctl3D on for the
// control of a window and answers whether Wnd is a window; Subclass3DDlg does it
// for each child window of Wnd. SetAutoSubClass, InitCtl3D and DoneCtl3D have
// nothing to switch.
Boolean Subclass3DWnd(HWND Wnd);
void Subclass3DDlg(HWND Wnd, Word Flags);
void SetAutoSubClass(Boolean Enable);
void InitCtl3D();
void DoneCtl3D();
// The shift state that a keyboard state array holds.
TShiftState KeyboardStateToShiftState(const TKeyboardState& KeyboardState);
// Whether VK (a character) is the hotkey of Str, ignoring case.
Boolean IsAccel(Word VK, const String& Str);

extern TApplication* Application;
extern TScreen* Screen;

void Forms_Initialize();
void Forms_Finalize();
