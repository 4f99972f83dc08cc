// TBaseDesigner: the designer's on/off state, the design hint (a hint window on a
// two-phase timer) and the message hook that turns the messages of designed
// controls into virtual design-time calls in DesignWindow client coordinates.
//
// The hook is not a window subclass: the form designer is the designed form's
// IDesignerHook, the platform hands it every message of a designing control, and
// what IsDesignMsg does not take itself comes to ProcessDesignMessage.
#pragma once

#include <functional>

#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

ZEL_EVENT_TYPE(THandleControlMessage,
               u"procedure(Sender: TObject; Control: TControl; var Message: TMessage; var Handled: Boolean) of object",
               void(TObject* Sender, TControl* Control, TMessage& Message, Boolean& Handled))

class TBaseDesigner : public TComponent {
  ZEL_DECLARE_CLASS(TBaseDesigner, TComponent)
  explicit TBaseDesigner(TComponent* AOwner);
  ~TBaseDesigner() override;
  static void RegisterMembers();

  Boolean GetActive() const;
  virtual void SetActive(Boolean Value);
  Boolean GetShowHints() const { return FShowHints; }
  void SetShowHints(Boolean Value) { FShowHints = Value; }

  // The hook: true when the message was design input (or taken by the event).
  Boolean ProcessDesignMessage(TControl* Control, TMessage& Message);

  Boolean IsDesigningOrLoading() const;
  void HideDesignHint();
  void SetHintComponent(TComponent* C);
  TComponent* HintComponent() const { return FHintComponent; }
  void ShowHintText(const String& Text);
  THintWindow* HintWindow() const { return FHintWindow; }
  TTimer* HintTimer() const { return FHintTimer; }

  // Right-to-left aware coordinates (screen <-> control client).
  static Boolean IsRightToLeft(TControl* Control);
  static TPoint ControlOrigin(TControl* Control);
  static TPoint ControlToScreen(TControl* Control, const TPoint& P);
  static TPoint ScreenToControl(TControl* Control, const TPoint& P);
  static TPoint ClientLeftOrigin(TWinControl* Control);

  TWinControl* DesignWindow() const { return FDesignWindow; }
  TWinControl* CurrentContainer() const { return FCurrentContainer; }

  TNotifyEvent OnActiveChanged;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  THandleControlMessage OnHandleControlMessage;

  virtual void ShowDesignHint() {}
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyPress(Char& Key);
  virtual Boolean CanHandleNonClient(TControl* Control);
  virtual Boolean DragOver(TControl* Target, TControl* Source, Integer X, Integer Y, TDragState State);
  virtual void DragDrop(TControl* Target, TControl* Source, Integer X, Integer Y);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void HintTimerTick(TObject* Sender);
  // CM_DRAG: a drag over or a drop of a control's drag becomes DragOver/DragDrop.
  Boolean DragMessage(TMessage& Message);

  Boolean FActive = false;
  Boolean FStreamedActive = false;
  TComponent* FHintComponent = nullptr;
  THintWindow* FHintWindow = nullptr;
  TTimer* FHintTimer = nullptr;
  Boolean FShowHints = true;
  TWinControl* FDesignWindow = nullptr;
  TWinControl* FCurrentContainer = nullptr;
};
