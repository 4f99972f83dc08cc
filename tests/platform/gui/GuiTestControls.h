// Small controls for the tests of the control tree: a panel that holds controls, a
// button that clicks, and an edit that collects the characters it is sent.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

// Gives tests small controls that paint themselves plainly and record the input that reaches them,
// and turns lambdas into events that can be assigned to a control. The recording controls store an
// entry first and then call the inherited handler, so normal processing still runs. For an event,
// an On function takes a new sink, stores the lambda in the matching field and binds that sink's
// forwarding method. Sinks sit in one shared list that only grows, so a bound event stays callable
// after the function that made it returns.
class TTestPanel : public TCustomControl {
 public:
  explicit TTestPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle().Include(csAcceptsControls);
    SetBounds(0, 0, 100, 60);
  }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    TRect R = ClientRect();
    Canvas()->FillRect(R);
  }
};

class TTestButton : public TCustomControl {
 public:
  explicit TTestButton(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
  }
  std::vector<String> Log;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clBtnFace);
    TRect R = ClientRect();
    Canvas()->FillRect(R);
    Canvas()->TextOut(4, 4, Caption());
  }
  void MouseDown(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
    // Logged before the inherited call, so the entry is already in place, and in order, for code
    // which that call runs.
    Log.push_back(u"down");
    TCustomControl::MouseDown(B, S, X, Y);
  }
  void MouseMove(TShiftState S, Integer X, Integer Y) override {
    Log.push_back(u"move");
    TCustomControl::MouseMove(S, X, Y);
  }
  void MouseUp(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
    Log.push_back(u"up");
    TCustomControl::MouseUp(B, S, X, Y);
  }
};

class TTestEdit : public TCustomControl {
 public:
  explicit TTestEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 120, 21);
    SetTabStop(true);
    SetColor(clWindow);
  }
  String Typed;
  std::vector<Word> KeysDown;

 protected:
  void Dispatch(TMessage& Message) override {
    // Asks for arrow keys and characters, which dialog-style key handling could otherwise use to
    // move the focus. Returning here keeps the inherited dispatch from replacing the result.
    if (Message.Msg == WM_GETDLGCODE) {
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    }
    TCustomControl::Dispatch(Message);
  }
  void KeyDown(Word& Key, TShiftState Shift) override {
    // Key is passed on by reference, so it is stored first: KeysDown keeps the key that arrived
    // even if later code changes it.
    KeysDown.push_back(Key);
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyPress(Char& Key) override {
    Typed += Key;
    TCustomControl::KeyPress(Key);
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(clWindow);
    TRect R = ClientRect();
    Canvas()->FillRect(R);
    Canvas()->TextOut(2, 2, Typed);
  }
};

// A painted control without a window.
class TTestShape : public TGraphicControl {
 public:
  explicit TTestShape(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 30, 30); }
  TColor Fill = clRed;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Fill);
    TRect R = ClientRect();
    Canvas()->FillRect(R);
  }
};

// Halves are whole numbers, moved to screen coordinates as injected mouse input needs them: a 75
// by 25 button gives the client point (37, 12).
inline TPoint CenterOnScreen(TControl* C) {
  return C->ClientToScreen({C->Width() / 2, C->Height() / 2});
}

// Event handlers from lambdas: events bind to methods, so each lambda lives in a
// sink object kept until the program ends.
#include <functional>
#include <memory>

class TTestSink : public TObject {
 public:
  // Calling an empty std::function throws, so a field has to be filled before its forwarding
  // method runs. Parameters passed by reference, such as Char& or Boolean&, let the lambda hand a
  // value back.
  std::function<void(TObject*)> Notify;
  std::function<void(TObject*, TMouseButton, TShiftState, Integer, Integer)> Mouse;
  std::function<void(TObject*, TShiftState, Integer, Integer)> MouseMove;
  std::function<void(TObject*, Char&)> KeyPress;
  std::function<void(TObject*, Word&, TShiftState)> Key;
  std::function<void(TObject*, TShiftState, Integer, TPoint, Boolean&)> Wheel;
  std::function<void(TObject*, Boolean&)> CloseQuery;
  std::function<void(TObject*, TCloseAction&)> Close;
  void DoNotify(TObject* S) { Notify(S); }
  void DoMouse(TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) { Mouse(S, B, Sh, X, Y); }
  void DoMouseMove(TObject* S, TShiftState Sh, Integer X, Integer Y) { MouseMove(S, Sh, X, Y); }
  void DoKeyPress(TObject* S, Char& K) { KeyPress(S, K); }
  void DoKey(TObject* S, Word& K, TShiftState Sh) { Key(S, K, Sh); }
  void DoWheel(TObject* S, TShiftState Sh, Integer D, TPoint P, Boolean& H) { Wheel(S, Sh, D, P, H); }
  void DoCloseQuery(TObject* S, Boolean& C) { CloseQuery(S, C); }
  void DoClose(TObject* S, TCloseAction& A) { Close(S, A); }
};

inline TTestSink* NewSink() {
  // The list holds pointers, so when the vector grows it moves those and not the sinks; addresses
  // already bound stay valid.
  static std::vector<std::unique_ptr<TTestSink>> Sinks;
  Sinks.push_back(std::make_unique<TTestSink>());
  return Sinks.back().get();
}
// Fn is copied into the sink, but variables it captures by reference are not: they must live as
// long as the event can fire.
template <class F>
TMethod OnNotify(F Fn) {
  auto* S = NewSink();
  S->Notify = Fn;
  return Bind(S, &TTestSink::DoNotify);
}
template <class F>
TMethod OnMouse(F Fn) {
  auto* S = NewSink();
  S->Mouse = Fn;
  return Bind(S, &TTestSink::DoMouse);
}
template <class F>
TMethod OnMouseMoved(F Fn) {
  auto* S = NewSink();
  S->MouseMove = Fn;
  return Bind(S, &TTestSink::DoMouseMove);
}
template <class F>
TMethod OnKeyPressed(F Fn) {
  auto* S = NewSink();
  S->KeyPress = Fn;
  return Bind(S, &TTestSink::DoKeyPress);
}
template <class F>
TMethod OnWheel(F Fn) {
  auto* S = NewSink();
  S->Wheel = Fn;
  return Bind(S, &TTestSink::DoWheel);
}
template <class F>
TMethod OnCloseQueried(F Fn) {
  auto* S = NewSink();
  S->CloseQuery = Fn;
  return Bind(S, &TTestSink::DoCloseQuery);
}
template <class F>
TMethod OnClosed(F Fn) {
  auto* S = NewSink();
  S->Close = Fn;
  return Bind(S, &TTestSink::DoClose);
}
