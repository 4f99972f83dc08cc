// The platform's AppEvnts unit: TApplicationEvents, a component that hands the
// application's events to the form it sits on.
//
// Every instance gets every event: one hidden relay takes the application's
// OnIdle, OnException and OnHint slots and its watch hook while any instance
// exists (and gives back what it found when the last one goes). The relay calls
// the instances in order, the most recently activated first; CancelDispatch in a
// handler stops the event from reaching the rest. OnException falls back to the
// application's own report when no instance handles it; OnShortCut sees each
// key-down message that OnMessage left unhandled. Instances being designed get
// nothing.
#pragma once

#include "platform/gui/Forms.h"

ZEL_EVENT_TYPE(TMessageEvent, u"procedure(var Msg: TMsg; var Handled: Boolean) of object",
               void(MSG& Msg, Boolean& Handled))
ZEL_EVENT_TYPE(TShowHintEvent,
               u"procedure(var HintStr: string; var CanShow: Boolean; var HintInfo: THintInfo) of object",
               void(String& HintStr, Boolean& CanShow, THintInfo& HintInfo))

class TCustomApplicationEvents : public TComponent {
  ZEL_DECLARE_CLASS(TCustomApplicationEvents, TComponent)
  using TCtorArg = TComponent*;
  explicit TCustomApplicationEvents(TComponent* AOwner);
  ~TCustomApplicationEvents() override;
  static void RegisterMembers();
  // This instance gets the events before the others from now on.
  void Activate();
  // The event being handled goes to no further instance.
  void CancelDispatch();

  TNotifyEvent OnActivate, OnDeactivate, OnHint, OnMinimize, OnRestore;
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TShortCutEvent OnShortCut;
  TShowHintEvent OnShowHint;
};

class TApplicationEvents : public TCustomApplicationEvents {
  ZEL_DECLARE_CLASS(TApplicationEvents, TCustomApplicationEvents)
  using TCtorArg = TComponent*;
  using TCustomApplicationEvents::TCustomApplicationEvents;
  static void RegisterMembers();
};

// Registers the unit's classes with the streaming system.
void AppEvnts_Initialize();
