/*
 * Switches a designer on and off, times its design hint and translates window messages into
 * virtual input calls, whose base versions fire the matching events. A message passes
 * OnHandleControlMessage first, then the key, mouse and drag branches; what none of them claims is
 * answered with false. Mouse points travel from the control's client area through screen
 * coordinates into those of FDesignWindow, with mirrored windows allowed for. The hint runs on one
 * timer whose tag tells waiting from showing. While the component is being designed or loaded,
 * Active is merely stored, and Loaded applies it.
 */
#include "designer/vf_DsnBase.h"

#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

ZEL_IMPLEMENT_CLASS(TBaseDesigner, u"vf_DsnBase")

namespace {
constexpr Cardinal HintShowDelay = 500;   // ms of rest before the hint shows
constexpr Cardinal HintHideDelay = 5000;  // ms the hint stays
constexpr TColor HintColor = static_cast<TColor>(0xC6FFFF);
}  // namespace

TBaseDesigner::TBaseDesigner(TComponent* AOwner) : TComponent(AOwner) {
  // Neither helper gets an owner, so the destructor has to free both.
  FHintWindow = new THintWindow(nullptr);
  FHintWindow->SetColor(HintColor);
  FHintTimer = new TTimer(nullptr);
  FHintTimer->SetEnabled(false);
  FHintTimer->SetOnTimer(Bind(this, &TBaseDesigner::HintTimerTick));
}

TBaseDesigner::~TBaseDesigner() {
  // The derived designer has deactivated already; the base only frees its own.
  delete FHintWindow;
  FHintWindow = nullptr;
  delete FHintTimer;
  FHintTimer = nullptr;
}

void TBaseDesigner::RegisterMembers() {
  // The defaults must agree with the initial values of FStreamedActive and FShowHints, because a
  // property equal to its default is left out when the component is stored.
  Published<TBaseDesigner>()
      .Property(u"Active", &TBaseDesigner::GetActive, &TBaseDesigner::SetActive, Default(false))
      .Property(u"ShowHints", &TBaseDesigner::GetShowHints, &TBaseDesigner::SetShowHints, Default(true))
      .Event(u"OnActiveChanged", &TBaseDesigner::OnActiveChanged)
      .Event(u"OnKeyDown", &TBaseDesigner::OnKeyDown)
      .Event(u"OnKeyPress", &TBaseDesigner::OnKeyPress)
      .Event(u"OnKeyUp", &TBaseDesigner::OnKeyUp)
      .Event(u"OnMouseDown", &TBaseDesigner::OnMouseDown)
      .Event(u"OnMouseMove", &TBaseDesigner::OnMouseMove)
      .Event(u"OnMouseUp", &TBaseDesigner::OnMouseUp)
      .Event(u"OnDragDrop", &TBaseDesigner::OnDragDrop)
      .Event(u"OnDragOver", &TBaseDesigner::OnDragOver)
      .Event(u"OnHandleControlMessage", &TBaseDesigner::OnHandleControlMessage);
}

Boolean TBaseDesigner::IsDesigningOrLoading() const {
  return ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading);
}

Boolean TBaseDesigner::GetActive() const { return IsDesigningOrLoading() ? FStreamedActive : FActive; }

// Outside designing and loading, a real change runs in a fixed order: the window check or the hint
// clean-up, then FActive, then the event. Setting the current value again does nothing and fires
// nothing.
void TBaseDesigner::SetActive(Boolean Value) {
  if (IsDesigningOrLoading()) {
    FStreamedActive = Value;
    return;
  }
  if (Value == GetActive()) return;
  if (Value) {
    // Checked before any field changes, so a refused activation leaves the state as it was.
    if (!FDesignWindow) throw Exception(u"Designer usage error. Can not activate designer without design window");
    FCurrentContainer = FDesignWindow;
  } else {
    HideDesignHint();
    if (FHintWindow) FHintWindow->ReleaseHandle();
  }
  // Set before the event, so a handler that reads GetActive sees the new state. An exception in
  // the handler goes to Application and does not undo the switch.
  FActive = Value;
  try {
    if (OnActiveChanged) OnActiveChanged(this);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TBaseDesigner::Loaded() {
  TComponent::Loaded();
  // SetActive reaches FActive only once csLoading is off, so the inherited call has to come first.
  // At design time this just stores the value again.
  SetActive(FStreamedActive);
}

void TBaseDesigner::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FDesignWindow) {
    // The window is being freed: deactivate without it.
    FDesignWindow = nullptr;
    SetActive(false);
  }
  if (Operation == opRemove && AComponent == FHintComponent) FHintComponent = nullptr;
}

void TBaseDesigner::HideDesignHint() {
  if (!FHintTimer) return;
  FHintTimer->SetEnabled(false);
  // Back to the waiting phase: the next tick shows a hint instead of hiding one.
  FHintTimer->SetTag(0);
  FHintTimer->SetInterval(HintShowDelay);
  // The handle is asked for only when it exists, so hiding does not create a window.
  if (FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()))
    ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

void TBaseDesigner::SetHintComponent(TComponent* C) {
  // Naming the same component again does not restart the delay, so repeated calls while the mouse
  // moves over it cannot postpone the hint.
  if (C == FHintComponent) return;
  FHintComponent = C;
  if (!FShowHints) return;
  HideDesignHint();
  FHintTimer->SetInterval(HintShowDelay);
  // With nullptr the timer stays off and no hint follows.
  FHintTimer->SetEnabled(C != nullptr);
}

// Serves both phases. With tag 0 the rest period is over: the timer is set to the hide delay, the
// tag to 1, and the hint is shown. With tag 1 that delay has run out, and HideDesignHint also
// returns the tag to 0.
void TBaseDesigner::HintTimerTick(TObject*) {
  FHintTimer->SetEnabled(false);
  if (FHintTimer->Tag() == 1) {
    HideDesignHint();
    return;
  }
  FHintTimer->SetInterval(HintHideDelay);
  FHintTimer->SetEnabled(true);
  FHintTimer->SetTag(1);
  // Called last, so an override that calls HideDesignHint stops the timer just started.
  ShowDesignHint();
}

void TBaseDesigner::ShowHintText(const String& Text) {
  if (!FShowHints || !FHintWindow) return;
  TRect R = FHintWindow->CalcHintRect(200, Text, nullptr);
  TPoint Cursor = GetCursorPos();
  // Centres the hint under the cursor, 16 pixels down: with the cursor at X = 300 and a hint 120
  // wide, it starts at 240.
  OffsetRect(R, Cursor.X - R.Right / 2, Cursor.Y + 16);
  FHintWindow->ActivateHint(R, Text);
  FHintWindow->Update();
}

// ---------------------------------------------------------------------------
// Input

void TBaseDesigner::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // A press ends the hint, whether it is visible or still waiting.
  HideDesignHint();
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TBaseDesigner::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TBaseDesigner::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TBaseDesigner::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TBaseDesigner::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TBaseDesigner::KeyPress(Char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
// Forms are left out, so their captions and borders keep working while designing; an override can
// change the choice.
Boolean TBaseDesigner::CanHandleNonClient(TControl* Control) { return !Is<TCustomForm>(Control); }
Boolean TBaseDesigner::DragOver(TControl* Target, TControl* Source, Integer X, Integer Y, TDragState State) {
  // Without a handler the drop is refused. The two drag events get the target control as sender,
  // where the other events get the designer.
  Boolean Accept = false;
  if (OnDragOver) OnDragOver(Target, Source, X, Y, State, Accept);
  return Accept;
}
void TBaseDesigner::DragDrop(TControl* Target, TControl* Source, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(Target, Source, X, Y);
}

// Sorts one message after the event has had its chance. The order matters: non-client messages are
// filtered first, because the mouse branch below treats those that remain like client ones.
Boolean TBaseDesigner::ProcessDesignMessage(TControl* Control, TMessage& Message) {
  if (!FActive) return false;
  if (OnHandleControlMessage) {
    Boolean Handled = false;
    OnHandleControlMessage(this, Control, Message, Handled);
    if (Handled) return true;
  }
  UINT Msg = Message.Msg;
  const Boolean NC = Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK;
  if (NC) {
    auto* W = dynamic_cast<TWinControl*>(Control);
    LRESULT Hit = W && W->HandleAllocated() ? SendMessage(W->Handle(), WM_NCHITTEST, 0, Message.LParam)
                                             : Control->Perform(WM_NCHITTEST, 0, Message.LParam);
    // Scroll bars keep their normal handling, so a designed control can still be scrolled.
    if (Hit == HTHSCROLL || Hit == HTVSCROLL) return false;
    if (!CanHandleNonClient(Control)) return false;
  }
  if (Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST) {
    TShiftState Shift = KeyDataToShiftState(Message.LParam);
    Word Key = static_cast<Word>(Message.WParam);
    Char Ch = static_cast<Char>(Message.WParam);
    switch (Msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        KeyDown(Key, Shift);
        // The handler gets the key by reference; a changed or zeroed key goes back into the
        // message for the caller.
        Message.WParam = Key;
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        KeyUp(Key, Shift);
        Message.WParam = Key;
        break;
      case WM_CHAR:
      case WM_SYSCHAR:
        KeyPress(Ch);
        Message.WParam = Ch;
        break;
      default: break;
    }
    // Other messages in the key range, such as dead characters, are claimed too, though no method
    // is called for them.
    return true;
  }
  if ((Msg >= WM_MOUSEMOVE && Msg <= WM_MBUTTONDBLCLK) || NC) {
    if (NC && Control == FDesignWindow) return false;
    // Maps a non-client message to its client twin, so one set of comparisons serves both:
    // WM_NCMOUSEMOVE 0xA0 + 0x160 = 0x200, which is WM_MOUSEMOVE. NC keeps the origin of the
    // message for the steps below.
    if (NC) Msg += 0x160;
    TMouseButton Button = mbLeft;
    if (Msg >= WM_RBUTTONDOWN && Msg <= WM_RBUTTONDBLCLK)
      Button = mbRight;
    else if (Msg >= WM_MBUTTONDOWN && Msg <= WM_MBUTTONDBLCLK)
      Button = mbMiddle;
    TShiftState Shift;
    // A double click arrives as MouseDown with ssDouble, not through a method of its own.
    if (Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK) Shift.Include(ssDouble);
    // In a non-client message WParam holds the hit-test code, not key flags, so it must not be
    // decoded as such.
    Shift = Shift + (NC ? KeyDataToShiftState(0) : KeysToShiftState(Message.WParam));
    // The words are signed: on a monitor left of the main one 0xFFF6 means -10, not 65526.
    TPoint P{static_cast<SmallInt>(Message.LParam & 0xFFFF), static_cast<SmallInt>((Message.LParam >> 16) & 0xFFFF)};
    // Non-client messages carry screen coordinates already.
    if (!NC) P = ControlToScreen(Control, P);
    if (FDesignWindow) P = ScreenToControl(FDesignWindow, P);
    if (Msg == WM_MOUSEMOVE)
      MouseMove(Shift, P.X, P.Y);
    else if (Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP || Msg == WM_MBUTTONUP)
      MouseUp(Button, Shift, P.X, P.Y);
    else
      MouseDown(Button, Shift, P.X, P.Y);
    return true;
  }
  if (Msg == CM_DRAG) return DragMessage(Message);
  return false;
}

// Only plain drags of a control are design input; dock drags, cancels and target
// searches keep their normal handling.
Boolean TBaseDesigner::DragMessage(TMessage& Message) {
  auto* Rec = reinterpret_cast<TDragRec*>(Message.LParam);
  if (!Rec || !Rec->Target) return false;
  // Only a TDragControlObject can name the dragged control; other drag sources are declined.
  auto* Obj = dynamic_cast<TDragControlObject*>(Rec->Source);
  if (!Obj) return false;
  TControl* Ctl = Obj->Control;
  const TPoint P = ScreenToControl(Rec->Target, Rec->Pos);
  const Byte Step = static_cast<Byte>(Message.WParam & 0xFF);
  // The cast relies on the steps up to dmDragMove having the same order as the TDragState values.
  if (Step <= dmDragMove) {
    Message.Result = DragOver(Rec->Target, Ctl, P.X, P.Y, static_cast<TDragState>(Step)) ? 1 : 0;
    return true;
  }
  if (Step == dmDragDrop) {
    DragDrop(Rec->Target, Ctl, P.X, P.Y);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Coordinates

Boolean TBaseDesigner::IsRightToLeft(TControl* Control) {
  // A control without a window follows its nearest windowed ancestor, and one whose handle does
  // not exist yet counts as left to right.
  TControl* C = Control;
  while (C && !Is<TWinControl>(C)) C = C->Parent();
  auto* W = static_cast<TWinControl*>(C);
  if (!W || !W->HandleAllocated()) return false;
  return (GetWindowLong(W->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

// A windowed control knows its own origin; for one without a window it is worked out from the
// parent. In a mirrored parent Left counts from the right edge, hence the subtraction.
TPoint TBaseDesigner::ControlOrigin(TControl* Control) {
  if (Is<TWinControl>(Control) || !Control->Parent()) return Control->ClientOrigin();
  TPoint O = Control->Parent()->ClientOrigin();
  O.Y += Control->Top();
  O.X = IsRightToLeft(Control->Parent()) ? O.X - Control->Left() : O.X + Control->Left();
  return O;
}

// In a mirrored window X grows to the left from an origin at the right edge: origin 500 and X = 20
// give screen 480, and ScreenToControl turns 480 back into 20.
TPoint TBaseDesigner::ControlToScreen(TControl* Control, const TPoint& P) {
  TPoint O = ControlOrigin(Control);
  return {IsRightToLeft(Control) ? O.X - P.X : O.X + P.X, O.Y + P.Y};
}

TPoint TBaseDesigner::ScreenToControl(TControl* Control, const TPoint& P) {
  TPoint O = ControlOrigin(Control);
  return {IsRightToLeft(Control) ? O.X - P.X : P.X - O.X, P.Y - O.Y};
}

TPoint TBaseDesigner::ClientLeftOrigin(TWinControl* Control) {
  TPoint O = Control->ClientOrigin();
  // Moves the mirrored origin to the left edge: 500 with a client width of 300 gives 200.
  if (IsRightToLeft(Control)) O.X -= Control->ClientWidth();
  return O;
}
