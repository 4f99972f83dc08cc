// The platform's ActnList unit: actions, action lists and the links that keep an
// action's clients (menu items, controls) in step with it.
//
// Execution order of an action: its action list's OnExecute, then the application
// (the installed dispatch hook: Application->OnActionExecute, the active form and
// its focused control, which answer through HandlesTarget/ExecuteTarget), then the
// action's own OnExecute. Updating runs the same path with OnUpdate/UpdateTarget.
//
// Ownership: an action list does not own its actions (the form does); an action
// removes itself from its list when freed and the list drops it. A link belongs to
// its client, and the action only keeps a list of the links pointing at it.
#pragma once

#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/TypInfo.h"

class TBasicAction;
class TContainedAction;
class TCustomActionList;
class TCustomImageList;
class TChangeLink;

using TShortCut = Word;
using TImageIndex = Integer;
using THelpContext = Integer;

ZEL_EVENT_TYPE(TActionEvent, u"procedure(Action: TBasicAction; var Handled: Boolean) of object",
               void(TBasicAction* Action, Boolean& Handled))

// The client side of an action: the client's link object, told of every change.
class TBasicActionLink : public TObject {
  ZEL_DECLARE_CLASS(TBasicActionLink, TObject)
  explicit TBasicActionLink(TObject* AClient);
  ~TBasicActionLink() override;
  virtual Boolean Execute(TComponent* AComponent = nullptr);
  virtual Boolean Update();
  TBasicAction* Action() const { return FAction; }
  virtual void SetAction(TBasicAction* Value);
  TNotifyEvent OnChange;
  virtual Boolean IsOnExecuteLinked() { return true; }

 protected:
  friend class TBasicAction;
  virtual void AssignClient(TObject*) {}
  virtual void Change();
  virtual void SetOnExecute(TNotifyEvent) {}
  TBasicAction* FAction = nullptr;
};

class TBasicAction : public TComponent {
  ZEL_DECLARE_CLASS(TBasicAction, TComponent)
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;
  static void RegisterMembers();

  // Whether the action works on Target (a control, usually the focused one).
  virtual Boolean HandlesTarget(TObject*) { return false; }
  virtual void UpdateTarget(TObject*) {}
  virtual void ExecuteTarget(TObject*) {}
  // Runs the action; true when someone handled it.
  virtual Boolean Execute();
  // Updates the action's state; true when someone handled it.
  virtual Boolean Update();
  TComponent* ActionComponent() const { return FActionComponent; }
  void SetActionComponent(TComponent* Value);
  Integer ClientCount() const { return static_cast<Integer>(FClients.size()); }

  void RegisterChanges(TBasicActionLink* Value);
  void UnRegisterChanges(TBasicActionLink* Value);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;
  void SetOnExecute(TNotifyEvent Value);

 protected:
  virtual void Change();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  std::vector<TBasicActionLink*> FClients;

 private:
  TComponent* FActionComponent = nullptr;
};

class TContainedAction : public TBasicAction {
  ZEL_DECLARE_CLASS(TContainedAction, TBasicAction)
  explicit TContainedAction(TComponent* AOwner);
  ~TContainedAction() override;
  static void RegisterMembers();

  Boolean Execute() override;
  Boolean Update() override;
  TComponent* GetParentComponent() override;
  Boolean HasParent() override;
  void SetParentComponent(TComponent* AParent) override;

  TCustomActionList* ActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* Value);
  const String& Category() const { return FCategory; }
  String GetCategory() const { return FCategory; }
  void SetCategory(const String& Value);
  // Position in the action list (-1 without one).
  Integer Index() const;
  Integer GetIndex() const { return Index(); }
  void SetIndex(Integer Value);

 protected:
  void ReadState(TReader* Reader) override;

 private:
  friend class TCustomActionList;
  TCustomActionList* FActionList = nullptr;
  String FCategory;
};

// An action with the user-visible state its clients show.
class TCustomAction : public TContainedAction {
  ZEL_DECLARE_CLASS(TCustomAction, TContainedAction)
  explicit TCustomAction(TComponent* AOwner);
  static void RegisterMembers();

  Boolean Execute() override;
  // Without a handler of the update and with DisableIfNoHandler, Enabled follows
  // whether OnExecute is assigned.
  Boolean Update() override;
  void Assign(TPersistent* Source) override;
  Boolean DoHint(String& HintStr);

  String GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  Boolean GetChecked() const { return FChecked; }
  void SetChecked(Boolean Value);
  Boolean GetEnabled() const { return FEnabled; }
  void SetEnabled(Boolean Value);
  THelpContext GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext Value);
  String GetHint() const { return FHint; }
  void SetHint(const String& Value);
  TImageIndex GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(TImageIndex Value);
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  Boolean GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(Boolean Value);
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer Value);
  Boolean GetDisableIfNoHandler() const { return FDisableIfNoHandler; }
  void SetDisableIfNoHandler(Boolean Value) { FDisableIfNoHandler = Value; }
  // Further shortcuts that run the action, as text ("Ctrl+Ins"); kept as a list.
  TStrings* SecondaryShortCuts();
  Boolean IsShortCut(TShortCut Value);

  // Plain reads for callers that do not need the getter names.
  String Caption() const { return FCaption; }
  Boolean Checked() const { return FChecked; }
  Boolean Enabled() const { return FEnabled; }
  String Hint() const { return FHint; }
  TImageIndex ImageIndex() const { return FImageIndex; }
  TShortCut ShortCut() const { return FShortCut; }
  Boolean Visible() const { return FVisible; }

  ~TCustomAction() override;

 private:
  template <class F>
  void Each(F Fn);
  String FCaption;
  Boolean FChecked = false;
  Boolean FEnabled = true;
  Boolean FVisible = true;
  Boolean FAutoCheck = false;
  Boolean FDisableIfNoHandler = true;
  Boolean FChecking = false;
  Integer FGroupIndex = 0;
  THelpContext FHelpContext = 0;
  String FHint;
  TImageIndex FImageIndex = -1;
  TShortCut FShortCut = 0;
  TStrings* FSecondaryShortCuts = nullptr;
};

// Publishes the state a custom action shows (AutoCheck, Caption, Checked, Enabled,
// GroupIndex, HelpContext, Hint, ImageIndex, ShortCut, Visible) for T: TAction and
// the standard actions that derive from TCustomAction.
template <class T>
Published<T>& PublishActionState(Published<T>&& P) {
  return P.Property(u"AutoCheck", &T::GetAutoCheck, &T::SetAutoCheck, Default(false))
      .Property(u"Caption", &T::GetCaption, &T::SetCaption)
      .Property(u"Checked", &T::GetChecked, &T::SetChecked, Default(false))
      .Property(u"Enabled", &T::GetEnabled, &T::SetEnabled, Default(true))
      .Property(u"GroupIndex", &T::GetGroupIndex, &T::SetGroupIndex, Default(0))
      .Property(u"HelpContext", &T::GetHelpContext, &T::SetHelpContext, TypeInfoOf(u"THelpContext"), Default(0))
      .Property(u"Hint", &T::GetHint, &T::SetHint)
      .Property(u"ImageIndex", &T::GetImageIndex, &T::SetImageIndex, TypeInfoOf(u"TImageIndex"), Default(-1))
      .Property(u"ShortCut", &T::GetShortCut, &T::SetShortCut, TypeInfoOf(u"TShortCut"), Default(0))
      .Property(u"Visible", &T::GetVisible, &T::SetVisible, Default(true));
}

class TAction : public TCustomAction {
  ZEL_DECLARE_CLASS(TAction, TCustomAction)
  explicit TAction(TComponent* AOwner);
  static void RegisterMembers();
};

enum TActionListState : Byte { asNormal, asSuspended, asSuspendedEnabled };

class TCustomActionList : public TComponent {
  ZEL_DECLARE_CLASS(TCustomActionList, TComponent)
  explicit TCustomActionList(TComponent* AOwner);
  ~TCustomActionList() override;
  static void RegisterMembers();

  // Gives the action to the list's OnExecute/OnUpdate; true when handled there.
  Boolean ExecuteAction(TBasicAction* Action) override;
  Boolean UpdateAction(TBasicAction* Action) override;
  // Runs the update of every action (the application's idle step).
  void UpdateActions();
  // Runs the first enabled action that has the shortcut; true when one ran.
  Boolean IsShortCut(TShortCut ShortCut);

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Component, Integer Order) override;

  Integer ActionCount() const { return static_cast<Integer>(FActions.size()); }
  TContainedAction* Actions(Integer Index) const;  // EListError out of range
  void AddAction(TContainedAction* Action);
  void RemoveAction(TContainedAction* Action);
  Integer IndexOfAction(TContainedAction* Action) const;
  void MoveAction(TContainedAction* Action, Integer NewIndex);
  // The distinct non-empty categories, in first-use order.
  std::vector<String> Categories() const;

  TCustomImageList* Images() const { return FImages; }
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TActionListState State() const { return FState; }
  TActionListState GetState() const { return FState; }
  void SetState(TActionListState Value);

  TNotifyEvent OnChange;
  TActionEvent OnExecute;
  TActionEvent OnUpdate;

 protected:
  friend class TContainedAction;
  virtual void Change();
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<TContainedAction*> FActions;
  TCustomImageList* FImages = nullptr;
  TChangeLink* FImageChangeLink = nullptr;
  TActionListState FState = asNormal;
};

class TActionList : public TCustomActionList {
  ZEL_DECLARE_CLASS(TActionList, TCustomActionList)
  explicit TActionList(TComponent* AOwner);
  static void RegisterMembers();
};

// The link of a client that shows an action's Caption, Checked, Enabled, ...; each
// Set* copies the action's value to the client when the Is*Linked answer is true.
class TActionLink : public TBasicActionLink {
  ZEL_DECLARE_CLASS(TActionLink, TBasicActionLink)
  using TBasicActionLink::TBasicActionLink;
  // Pushes every linked property of the action to the client.
  void Refresh();

  // Whether the client still shows the action's value of that property.
  virtual Boolean IsCaptionLinked();
  virtual Boolean IsCheckedLinked();
  virtual Boolean IsEnabledLinked();
  virtual Boolean IsHelpContextLinked();
  virtual Boolean IsHintLinked();
  virtual Boolean IsImageIndexLinked();
  virtual Boolean IsShortCutLinked();
  virtual Boolean IsVisibleLinked();
  virtual Boolean IsGroupIndexLinked();

 protected:
  friend class TCustomAction;
  virtual void SetAutoCheck(Boolean) {}
  virtual void SetCaption(const String&) {}
  virtual void SetChecked(Boolean) {}
  virtual void SetEnabled(Boolean) {}
  virtual void SetHelpContext(THelpContext) {}
  virtual void SetHint(const String&) {}
  virtual void SetImageIndex(Integer) {}
  virtual void SetShortCut(TShortCut) {}
  virtual void SetVisible(Boolean) {}
  virtual void SetGroupIndex(Integer) {}
  TCustomAction* CustomAction() const;
};

class TControl;

// The link of a control to its action. Caption, Enabled, Hint and Visible go to
// the control; Checked, HelpContext, ImageIndex and GroupIndex to its published
// properties of those names where it has them (a check box's Checked, a speed
// button's GroupIndex). A property stays linked while the control still shows the
// action's value. The control's OnClick is left alone: a click runs the control's
// own OnClick when it has one, else the action through Execute(Control).
class TControlActionLink : public TActionLink {
  ZEL_DECLARE_CLASS(TControlActionLink, TActionLink)
  explicit TControlActionLink(TObject* AClient);
  // Links the action; the control takes its state unless it is being loaded (then
  // the values it stored stay).
  void SetAction(TBasicAction* Value) override;
  Boolean IsCaptionLinked() override;
  Boolean IsCheckedLinked() override;
  Boolean IsEnabledLinked() override;
  Boolean IsHelpContextLinked() override;
  Boolean IsHintLinked() override;
  Boolean IsImageIndexLinked() override;
  Boolean IsShortCutLinked() override { return false; }
  Boolean IsVisibleLinked() override;
  Boolean IsGroupIndexLinked() override;
  Boolean IsOnExecuteLinked() override;
  TControl* Client() const { return FClient; }

 protected:
  void AssignClient(TObject* AClient) override;
  void SetCaption(const String& Value) override;
  void SetChecked(Boolean Value) override;
  void SetEnabled(Boolean Value) override;
  void SetHelpContext(THelpContext Value) override;
  void SetHint(const String& Value) override;
  void SetImageIndex(Integer Value) override;
  void SetVisible(Boolean Value) override;
  void SetGroupIndex(Integer Value) override;
  TControl* FClient = nullptr;
};

// The link of a windowed control: the class the platform names for it; it links
// what TControlActionLink links.
class TWinControlActionLink : public TControlActionLink {
  ZEL_DECLARE_CLASS(TWinControlActionLink, TControlActionLink)
  using TControlActionLink::TControlActionLink;
};

// ---------------------------------------------------------------------------
// Dispatch to the application and the focused control.

// The application's step of an action's execution or update: the active form's
// focused control, then the form, then the form's visible controls are asked
// (their ExecuteAction/UpdateAction first, then the action's HandlesTarget with
// ExecuteTarget/UpdateTarget). True when one of them took it.
Boolean DispatchActionToTarget(TBasicAction* Action, Boolean Execute);
// A step asked before that one (the application's OnActionExecute/OnActionUpdate).
using TActionDispatchProc = Boolean (*)(TBasicAction* Action);
void SetActionDispatchProcs(TActionDispatchProc Execute, TActionDispatchProc Update);
// The idle step: every action list that is not being designed updates its
// actions, except those of forms that are not shown. The application's idle
// processing calls it.
void UpdateActionsAtIdle();

// ---------------------------------------------------------------------------
// Registration of standard action classes (the design-time side groups them by
// category and creates them with their registered defaults).

using TEnumActionProc = void (*)(const String& Category, TClass ActionClass, void* Info);
using TRegisterActionsProc = void (*)(const String& CategoryName, const std::vector<TClass>& AClasses,
                                      TClass Resource);
using TUnRegisterActionsProc = void (*)(const std::vector<TClass>& AClasses);
using TEnumActionsProc = void (*)(TEnumActionProc Proc, void* Info);
using TCreateActionProc = TBasicAction* (*)(TComponent* AOwner, TClass ActionClass);

// The procedures installed by the design-time side; nullptr selects the built-in
// registry, which keeps the classes in registration order.
extern TRegisterActionsProc RegisterActionsProc;
extern TUnRegisterActionsProc UnRegisterActionsProc;
extern TEnumActionsProc EnumRegisteredActionsProc;
extern TCreateActionProc CreateActionProc;

// Classes must descend from TBasicAction (EInvalidOperation otherwise).
void RegisterActions(const String& CategoryName, const std::vector<TClass>& AClasses, TClass Resource);
void UnRegisterActions(const std::vector<TClass>& AClasses);
void EnumRegisteredActions(TEnumActionProc Proc, void* Info);
// A new action of that class owned by AOwner (ActionClass must descend from
// TBasicAction and be concrete: EInvalidOperation otherwise). A registered class
// takes its registered category and, when its registration names a resource (a
// component class whose instances own one action of each class with its default
// settings), the settings of that resource's action of the class.
TBasicAction* CreateAction(TComponent* AOwner, TClass ActionClass);

// Points Field at Value, moving Self's mutual free notification along (so Field is
// cleared through Notification when the component goes); false when unchanged.
template <class T>
Boolean SetNotifiedReference(TComponent* Self, T*& Field, T* Value) {
  if (Field == Value) return false;
  if (Field) Field->RemoveFreeNotification(Self);
  Field = Value;
  if (Value) Value->FreeNotification(Self);
  return true;
}
// The same for an image list whose changes Link follows.
Boolean SetImageListReference(TComponent* Self, TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link);

void ActnList_Initialize();
