/*
 * Connects actions, which keep a caption, enabled state, shortcut and handler in one place, with
 * the controls that show and trigger them. A link joins one action to one client: execution goes
 * from the link into the action, and property changes go from the action's setters through its
 * links to the clients. Execution and update share one route that stops at the first taker: the
 * action list's event, the dispatch hook, the focused control, the active form, that form's
 * visible controls, and last the action's own event. Actions, links and lists hold raw pointers to
 * each other, so the register, add and remove methods must keep both ends in step. The rest keeps
 * a registry of action classes and builds new actions from it with their default settings.
 */
#include "platform/gui/ActnList.h"

#include <algorithm>
#include <memory>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TBasicActionLink, u"Classes")
ZEL_IMPLEMENT_CLASS(TBasicAction, u"Classes")
ZEL_IMPLEMENT_CLASS(TContainedAction, u"ActnList")
ZEL_IMPLEMENT_CLASS(TCustomAction, u"ActnList")
ZEL_IMPLEMENT_CLASS(TAction, u"ActnList")
ZEL_IMPLEMENT_CLASS(TCustomActionList, u"ActnList")
ZEL_IMPLEMENT_CLASS(TActionList, u"ActnList")
ZEL_IMPLEMENT_CLASS(TActionLink, u"ActnList")
ZEL_IMPLEMENT_CLASS(TControlActionLink, u"Controls")
ZEL_IMPLEMENT_CLASS(TWinControlActionLink, u"Controls")

namespace {
// Optional hooks that DispatchActionToTarget tries before it looks for a target; null means no
// hook is installed.
TActionDispatchProc GExecuteDispatch = nullptr;
TActionDispatchProc GUpdateDispatch = nullptr;
// The live action lists, for the idle update.
std::vector<TCustomActionList*>& LiveLists() {
  // Built on the first call, so a list created during static initialisation can already enter
  // itself here.
  static std::vector<TCustomActionList*> L;
  return L;
}

// Offers the action to one component in two ways: first the component's own ExecuteAction or
// UpdateAction, then, if that declines, the action's HandlesTarget test followed by its target
// method. In the second way a true HandlesTarget counts as handled, since the target methods'
// outcome is not looked at. A null component declines.
Boolean OfferTo(TComponent* C, TBasicAction* Action, Boolean Execute) {
  if (!C) return false;
  if (Execute ? C->ExecuteAction(Action) : C->UpdateAction(Action)) return true;
  if (!Action->HandlesTarget(C)) return false;
  if (Execute)
    Action->ExecuteTarget(C);
  else
    Action->UpdateTarget(C);
  return true;
}
}  // namespace

// Finds a taker for the action and returns whether there was one. A false result lets
// TContainedAction fall back to the action's own event.
Boolean DispatchActionToTarget(TBasicAction* Action, Boolean Execute) {
  if (TActionDispatchProc P = Execute ? GExecuteDispatch : GUpdateDispatch; P && P(Action)) return true;
  if (!Screen) return false;
  TCustomForm* Form = Screen->ActiveForm();
  TWinControl* Focused = Screen->ActiveControl();
  // The screen may report no active control while the form still remembers one, so the form's
  // choice is used instead.
  if (!Focused && Form) Focused = Form->ActiveControl();
  if (OfferTo(Focused, Action, Execute)) return true;
  // Without an active form there is nothing left to search; the focused control, if there was one,
  // has had its turn above.
  if (!Form) return false;
  if (OfferTo(Form, Action, Execute)) return true;
  for (Integer I = 0; I < Form->ControlCount(); ++I) {
    TControl* C = Form->Controls(I);
    // The focused control was already asked, and asking it again could run its refusal code twice.
    // Hidden controls are passed over, and only the form's direct Controls are searched, not their
    // children.
    if (C != Focused && C->Visible() && OfferTo(C, Action, Execute)) return true;
  }
  return false;
}

// Walks a copy of the live lists and looks each one up again before touching it, because an update
// handler may create or destroy lists. The lookup compares pointers only, so a destroyed list is
// never dereferenced.
void UpdateActionsAtIdle() {
  for (TCustomActionList* L : std::vector<TCustomActionList*>(LiveLists())) {
    auto& Live = LiveLists();
    if (std::find(Live.begin(), Live.end(), L) == Live.end()) continue;
    if (L->ComponentState().Contains(csDesigning)) continue;
    // The lists of a form update while the form is shown; others (data modules) always.
    TCustomForm* F = nullptr;
    // Climbs the owner chain to the nearest form; F stays null when no owner is a form, and the
    // visibility test is then skipped.
    for (TComponent* O = L->Owner(); O && !F; O = O->Owner()) F = dynamic_cast<TCustomForm*>(O);
    if (F && !F->Visible()) continue;
    L->UpdateActions();
  }
}

void SetActionDispatchProcs(TActionDispatchProc Execute, TActionDispatchProc Update) {
  GExecuteDispatch = Execute;
  GUpdateDispatch = Update;
}

// ---------------------------------------------------------------------------
// TBasicActionLink

TBasicActionLink::TBasicActionLink(TObject* AClient) { AssignClient(AClient); }

// Leaves the action's client list, which would otherwise keep a dangling pointer and call it on
// the next change.
TBasicActionLink::~TBasicActionLink() {
  if (FAction) FAction->UnRegisterChanges(this);
}

// Runs the action with AComponent recorded as its ActionComponent for the duration of the call.
// Returns false without an action, otherwise whether something handled it. After the call only the
// locals A and Result are used, not members of the link.
Boolean TBasicActionLink::Execute(TComponent* AComponent) {
  if (!FAction) return false;
  FAction->SetActionComponent(AComponent);
  // The action may free the client (and this link) while it runs: keep the
  // action's pointer and clear ActionComponent through it only while it lives.
  TBasicAction* A = FAction;
  Boolean Result = false;
  try {
    Result = A->Execute();
  } catch (...) {
    // The component is cleared on the failure path too, so a handler that throws does not leave a
    // stale ActionComponent behind.
    if (IsLiveObject(A)) A->SetActionComponent(nullptr);
    throw;
  }
  if (IsLiveObject(A)) A->SetActionComponent(nullptr);
  return Result;
}

Boolean TBasicActionLink::Update() { return FAction && FAction->Update(); }

// Moves the link from one action to another. UnRegisterChanges removes it from the old action and
// nulls FAction; RegisterChanges only adds it to the new client list, so the pointer itself has to
// be stored here.
void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == FAction) return;
  if (FAction) FAction->UnRegisterChanges(this);
  FAction = Value;
  if (Value) Value->RegisterChanges(this);
}

void TBasicActionLink::Change() {
  if (OnChange) OnChange(FAction);
}

// ---------------------------------------------------------------------------
// TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// Takes each link off the list before telling it, so the loop ends even if the link reacts by
// calling back. FAction is nulled first, so Change reports a null action instead of one that is
// being destroyed.
TBasicAction::~TBasicAction() {
  // The clients lose their action; each link clears itself through SetAction.
  while (!FClients.empty()) {
    TBasicActionLink* L = FClients.back();
    FClients.pop_back();
    L->FAction = nullptr;
    L->Change();
  }
}

// The events are published by TAction (standard actions do not show them).
void TBasicAction::RegisterMembers() {}

// The result says whether a handler was assigned, not what the handler did. Update follows the
// same rule.
Boolean TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

Boolean TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::SetActionComponent(TComponent* Value) { SetNotifiedReference(this, FActionComponent, Value); }

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Drops the pointer when the component is being freed, so ActionComponent never outlives it.
  if (Operation == opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

// A link already in the list is not added twice, so it gets one call per change. The link's own
// FAction is left for the caller to set.
void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
}

// Accepts a link that is not in the list, but not a null one. FAction is cleared only if it still
// points here, so a link that has moved to another action keeps its new one.
void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
  auto It = std::find(FClients.begin(), FClients.end(), Value);
  if (It != FClients.end()) FClients.erase(It);
  if (Value->FAction == this) Value->FAction = nullptr;
}

// The links are told before the field changes, so while they run OnExecute still holds the old
// handler to compare with.
void TBasicAction::SetOnExecute(TNotifyEvent Value) {
  if (Value == OnExecute) return;
  for (TBasicActionLink* L : std::vector<TBasicActionLink*>(FClients)) L->SetOnExecute(Value);
  OnExecute = Value;
  Change();
}

void TBasicAction::Change() {
  // Walks a copy, because a link's change handler may register or unregister links and so alter
  // FClients.
  for (TBasicActionLink* L : std::vector<TBasicActionLink*>(FClients)) L->Change();
}

// ---------------------------------------------------------------------------
// TContainedAction

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TContainedAction::~TContainedAction() {
  // RemoveAction takes the action out of the list's vector, which would otherwise hold a pointer
  // to a destroyed object.
  if (FActionList) FActionList->RemoveAction(this);
}

void TContainedAction::RegisterMembers() {
  Published<TContainedAction>().Property(u"Category", &TContainedAction::GetCategory, &TContainedAction::SetCategory);
}

// Tries the takers from the most general to the most specific: the list's OnExecute, then the
// dispatch to a target, and only then the action's own OnExecute. An earlier taker therefore keeps
// the own handler from running.
Boolean TContainedAction::Execute() {
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  if (DispatchActionToTarget(this, true)) return true;
  return TBasicAction::Execute();
}

Boolean TContainedAction::Update() {
  if (FActionList && FActionList->UpdateAction(this)) return true;
  if (DispatchActionToTarget(this, false)) return true;
  return TBasicAction::Update();
}

TComponent* TContainedAction::GetParentComponent() { return FActionList; }
Boolean TContainedAction::HasParent() { return FActionList != nullptr || TBasicAction::HasParent(); }

// Outside loading, a parent that is not an action list detaches the action, since the cast yields
// null. During loading such a parent is ignored and the current list is kept.
void TContainedAction::SetParentComponent(TComponent* AParent) {
  if (!ComponentState().Contains(csLoading)) {
    SetActionList(dynamic_cast<TCustomActionList*>(AParent));
    return;
  }
  // While loading, the list is the parent component the reader names.
  if (auto* L = dynamic_cast<TCustomActionList*>(AParent)) SetActionList(L);
}

void TContainedAction::ReadState(TReader* Reader) {
  TBasicAction::ReadState(Reader);
  if (auto* L = dynamic_cast<TCustomActionList*>(Reader->Parent())) SetActionList(L);
}

// FActionList is not written here: RemoveAction and AddAction change it together with the list's
// vector, so the two cannot disagree.
void TContainedAction::SetActionList(TCustomActionList* Value) {
  if (Value == FActionList) return;
  if (FActionList) FActionList->RemoveAction(this);
  if (Value) Value->AddAction(this);
}

void TContainedAction::SetCategory(const String& Value) {
  if (Value == FCategory) return;
  FCategory = Value;
  // A category concerns the list alone, so the list is notified and the links are not.
  if (FActionList) FActionList->Change();
}

// Position in the list, or -1 for an action that is in no list. SetIndex does nothing in that
// case.
Integer TContainedAction::Index() const { return FActionList ? FActionList->IndexOfAction(const_cast<TContainedAction*>(this)) : -1; }

void TContainedAction::SetIndex(Integer Value) {
  if (FActionList) FActionList->MoveAction(this, Value);
}

// ---------------------------------------------------------------------------
// TCustomAction

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

TCustomAction::~TCustomAction() { delete FSecondaryShortCuts; }

void TCustomAction::RegisterMembers() {}

void TAction::RegisterMembers() {
  PublishActionState(Published<TAction>())
      .Event(u"OnExecute", &TAction::OnExecute, &TAction::SetOnExecute)
      .Event(u"OnUpdate", &TAction::OnUpdate);
}

// With this switched on, an action that has no handler and that nobody updates is disabled by
// Update.
TAction::TAction(TComponent* AOwner) : TCustomAction(AOwner) { SetDisableIfNoHandler(true); }

template <class F>
void TCustomAction::Each(F Fn) {
  // Visits the links that are TActionLink and skips plain basic links, which lack the property
  // setters. The copy keeps the walk valid if a client's reaction changes FClients.
  for (TBasicActionLink* L : std::vector<TBasicActionLink*>(FClients))
    if (auto* AL = dynamic_cast<TActionLink*>(L)) Fn(AL);
}

// When something took the update, including the action's own OnUpdate, Enabled stays as that
// handler left it. Otherwise Enabled follows whether the action or its list has an OnExecute. The
// result is still false, as nobody handled the update.
Boolean TCustomAction::Update() {
  if (TContainedAction::Update()) return true;
  // Nobody took the update: an action that nothing would run is disabled.
  if (FDisableIfNoHandler) SetEnabled(static_cast<bool>(OnExecute) || (ActionList() && ActionList()->OnExecute));
  return false;
}

Boolean TCustomAction::Execute() {
  // A disabled action does nothing; an auto-check action toggles before its
  // handlers run, so they see the new state.
  Update();
  if (!FEnabled) return false;
  if (FAutoCheck) SetChecked(!FChecked);
  return TContainedAction::Execute();
}

// Copies through the setters so that linked clients follow each value. A source that is not a
// custom action is passed to the base class.
void TCustomAction::Assign(TPersistent* Source) {
  auto* A = dynamic_cast<TCustomAction*>(Source);
  if (!A) {
    TContainedAction::Assign(Source);
    return;
  }
  SetAutoCheck(A->FAutoCheck);
  SetCaption(A->FCaption);
  SetChecked(A->FChecked);
  SetEnabled(A->FEnabled);
  SetGroupIndex(A->FGroupIndex);
  SetHelpContext(A->FHelpContext);
  SetHint(A->FHint);
  SetImageIndex(A->FImageIndex);
  SetShortCut(A->FShortCut);
  SetVisible(A->FVisible);
  SetCategory(A->Category());
  // The two events are stored straight in the fields, so the links' SetOnExecute is not called for
  // them.
  OnExecute = A->OnExecute;
  OnUpdate = A->OnUpdate;
}

Boolean TCustomAction::DoHint(String& HintStr) {
  (void)HintStr;
  return true;
}

// The links go first, while FCaption still holds the old text, because a control link counts as
// linked only if its client shows that same text. With the action at "Open", one button at "Open"
// and another at "Load", setting "Close" changes the first button and leaves the second alone. If
// FCaption were stored first, the first button would no longer match and would be skipped. The
// other property setters use this order for the same reason.
void TCustomAction::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  Each([&](TActionLink* L) {
    if (L->IsCaptionLinked()) L->SetCaption(Value);
  });
  FCaption = Value;
  Change();
}

void TCustomAction::SetChecked(Boolean Value) {
  // FChecking blocks re-entry: a client or handler that writes Checked back while the change is
  // under way is ignored.
  if (FChecking || Value == FChecked) return;
  FChecking = true;
  try {
    Each([&](TActionLink* L) {
      if (L->IsCheckedLinked()) L->SetChecked(Value);
    });
    FChecked = Value;
    // Checking one action of a group unchecks the others of that group in the list.
    if (Value && FGroupIndex > 0 && ActionList()) {
      // Group 0 or below is no group. With A, B and C in group 2 and B checked, checking A stores
      // A's state and then calls B's SetChecked(false); C is already unchecked and returns at
      // once. The nested call does not loop again, as its value is false.
      for (Integer I = 0; I < ActionList()->ActionCount(); ++I) {
        auto* A = dynamic_cast<TCustomAction*>(ActionList()->Actions(I));
        if (A && A != this && A->FGroupIndex == FGroupIndex) A->SetChecked(false);
      }
    }
    Change();
  } catch (...) {
    FChecking = false;
    // The guard must be released before the exception goes on, or the action would refuse each
    // later change of Checked.
    throw;
  }
  FChecking = false;
}

void TCustomAction::SetEnabled(Boolean Value) {
  if (Value == FEnabled) return;
  // A suspended list keeps its actions' state; asSuspendedEnabled forces them on.
  if (ActionList() && ActionList()->State() == asSuspended) return;
  // Value is replaced after the equality test above, so SetEnabled(false) on an enabled action
  // ends up sending true to the links and firing Change, with FEnabled still true.
  if (ActionList() && ActionList()->State() == asSuspendedEnabled) Value = true;
  Each([&](TActionLink* L) {
    if (L->IsEnabledLinked()) L->SetEnabled(Value);
  });
  FEnabled = Value;
  Change();
}

void TCustomAction::SetHelpContext(THelpContext Value) {
  if (Value == FHelpContext) return;
  Each([&](TActionLink* L) {
    if (L->IsHelpContextLinked()) L->SetHelpContext(Value);
  });
  FHelpContext = Value;
  Change();
}

void TCustomAction::SetHint(const String& Value) {
  if (Value == FHint) return;
  Each([&](TActionLink* L) {
    if (L->IsHintLinked()) L->SetHint(Value);
  });
  FHint = Value;
  Change();
}

void TCustomAction::SetImageIndex(TImageIndex Value) {
  if (Value == FImageIndex) return;
  Each([&](TActionLink* L) {
    if (L->IsImageIndexLinked()) L->SetImageIndex(Value);
  });
  FImageIndex = Value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  Each([&](TActionLink* L) {
    if (L->IsShortCutLinked()) L->SetShortCut(Value);
  });
  FShortCut = Value;
  Change();
}

void TCustomAction::SetVisible(Boolean Value) {
  if (Value == FVisible) return;
  Each([&](TActionLink* L) {
    if (L->IsVisibleLinked()) L->SetVisible(Value);
  });
  FVisible = Value;
  Change();
}

void TCustomAction::SetAutoCheck(Boolean Value) {
  if (Value == FAutoCheck) return;
  // Auto-check has no linked test, so each TActionLink receives it.
  Each([&](TActionLink* L) { L->SetAutoCheck(Value); });
  FAutoCheck = Value;
  Change();
}

void TCustomAction::SetGroupIndex(Integer Value) {
  if (Value == FGroupIndex) return;
  Each([&](TActionLink* L) {
    if (L->IsGroupIndexLinked()) L->SetGroupIndex(Value);
  });
  FGroupIndex = Value;
  Change();
}

// Creates the list on first use; the action owns it and deletes it in its destructor. IsShortCut
// tests the field instead of calling this, which avoids creating empty lists for actions without
// secondary shortcuts.
TStrings* TCustomAction::SecondaryShortCuts() {
  if (!FSecondaryShortCuts) FSecondaryShortCuts = new TStringList();
  return FSecondaryShortCuts;
}

Boolean TCustomAction::IsShortCut(TShortCut Value) {
  // Zero must be refused here, because an action whose FShortCut is 0 would otherwise match it.
  if (Value == 0) return false;
  if (Value == FShortCut) return true;
  // Secondary shortcuts are kept as text and converted at each test, so edits to the list take
  // effect at once.
  if (FSecondaryShortCuts)
    for (Integer I = 0; I < FSecondaryShortCuts->Count(); ++I)
      if (TextToShortCut(FSecondaryShortCuts->Strings(I)) == Value) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TCustomActionList

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {
  FImageChangeLink = new TChangeLink();
  LiveLists().push_back(this);
}

TCustomActionList::~TCustomActionList() {
  std::erase(LiveLists(), this);
  // Goes before the delete below: it unregisters the change link from the image list, which would
  // otherwise keep a pointer to a deleted link.
  SetImages(nullptr);
  delete FImageChangeLink;
  // The list does not free its actions. It only clears their back pointers, so an action destroyed
  // later does not call RemoveAction on a list that is gone.
  for (TContainedAction* A : FActions) A->FActionList = nullptr;
  FActions.clear();
}

void TCustomActionList::RegisterMembers() {}

void TActionList::RegisterMembers() {
  Published<TActionList>()
      .Property(u"Images", &TActionList::GetImages, &TActionList::SetImages)
      .Property(u"State", &TActionList::GetState, &TActionList::SetState, Default(asNormal))
      .Event(u"OnChange", &TActionList::OnChange)
      .Event(u"OnExecute", &TActionList::OnExecute)
      .Event(u"OnUpdate", &TActionList::OnUpdate);
}

TActionList::TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}

// Handled starts as false and is left to the handler. A list that is not in asNormal stays silent
// and returns false, so the action goes on to its targets and its own event.
Boolean TCustomActionList::ExecuteAction(TBasicAction* Action) {
  Boolean Handled = false;
  if (FState == asNormal && OnExecute) OnExecute(Action, Handled);
  return Handled;
}

Boolean TCustomActionList::UpdateAction(TBasicAction* Action) {
  Boolean Handled = false;
  if (FState != asNormal) return false;
  if (OnUpdate) OnUpdate(Action, Handled);
  return Handled;
}

void TCustomActionList::UpdateActions() {
  if (FState != asNormal) return;
  // An update may add or free actions: walk a copy and skip the ones gone.
  std::vector<TContainedAction*> Copy = FActions;
  for (TContainedAction* A : Copy)
    if (std::find(FActions.begin(), FActions.end(), A) != FActions.end()) A->Update();
}

// Runs the action that owns the shortcut and returns true if it was enabled. The first match in
// list order decides.
Boolean TCustomActionList::IsShortCut(TShortCut ShortCut) {
  if (FState != asNormal || ShortCut == 0) return false;
  for (TContainedAction* A : std::vector<TContainedAction*>(FActions)) {
    auto* CA = dynamic_cast<TCustomAction*>(A);
    if (!CA || !CA->IsShortCut(ShortCut)) continue;
    // The update decides whether it may run now.
    CA->Update();
    if (CA->Enabled()) {
      CA->Execute();
      return true;
    }
    // A matching but disabled action ends the search: a later action with the same shortcut is not
    // tried.
    return false;
  }
  return false;
}

void TCustomActionList::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TContainedAction* A : FActions)
    if (A->Owner() == Root) Proc(A);
}

void TCustomActionList::SetChildOrder(TComponent* Component, Integer Order) {
  if (auto* A = dynamic_cast<TContainedAction*>(Component))
    if (A->FActionList == this) MoveAction(A, Order);
}

TContainedAction* TCustomActionList::Actions(Integer Index) const {
  if (Index < 0 || Index >= ActionCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FActions[static_cast<std::size_t>(Index)];
}

// An action is in at most one list, so it leaves its old list first, and that list fires its own
// Change. Null and an action already here are ignored.
void TCustomActionList::AddAction(TContainedAction* Action) {
  if (!Action || Action->FActionList == this) return;
  if (Action->FActionList) Action->FActionList->RemoveAction(Action);
  FActions.push_back(Action);
  Action->FActionList = this;
  // Asks to be told when the action is freed; Notification then removes it from the vector.
  Action->FreeNotification(this);
  Change();
}

// Detaches without freeing. An action that is not here is ignored without a Change, so repeated
// removal is harmless.
void TCustomActionList::RemoveAction(TContainedAction* Action) {
  auto It = std::find(FActions.begin(), FActions.end(), Action);
  if (It == FActions.end()) return;
  FActions.erase(It);
  Action->FActionList = nullptr;
  Action->RemoveFreeNotification(this);
  Change();
}

Integer TCustomActionList::IndexOfAction(TContainedAction* Action) const {
  auto It = std::find(FActions.begin(), FActions.end(), Action);
  return It == FActions.end() ? -1 : static_cast<Integer>(It - FActions.begin());
}

// NewIndex is the position the action has afterwards. Moving A to 2 in [A, B, C, D] first leaves
// [B, C, D] and then gives [B, C, A, D]. An index of 9 is clamped to 3, and a negative one to 0.
void TCustomActionList::MoveAction(TContainedAction* Action, Integer NewIndex) {
  Integer Cur = IndexOfAction(Action);
  if (Cur < 0) return;
  // The action was found, so the count is at least 1 and the clamp's upper bound cannot fall below
  // its lower one.
  NewIndex = std::clamp(NewIndex, 0, ActionCount() - 1);
  if (NewIndex == Cur) return;
  FActions.erase(FActions.begin() + Cur);
  FActions.insert(FActions.begin() + NewIndex, Action);
  Change();
}

// Lists each category once, in the order of its first appearance, and leaves out empty ones.
std::vector<String> TCustomActionList::Categories() const {
  std::vector<String> Result;
  for (TContainedAction* A : FActions)
    if (!A->Category().empty() && std::find(Result.begin(), Result.end(), A->Category()) == Result.end())
      Result.push_back(A->Category());
  return Result;
}

void TCustomActionList::SetImages(TCustomImageList* Value) {
  if (SetImageListReference(this, FImages, Value, FImageChangeLink)) Change();
}

void TCustomActionList::SetState(TActionListState Value) {
  if (Value == FState) return;
  // The state must be stored before the loop, because SetEnabled reads it: coming from
  // asSuspended, the old value would make each call return without effect.
  FState = Value;
  if (Value == asSuspendedEnabled)
    for (TContainedAction* A : FActions)
      if (auto* CA = dynamic_cast<TCustomAction*>(A)) CA->SetEnabled(true);
}

void TCustomActionList::Change() {
  if (ComponentState().Contains(csDestroying)) return;
  if (OnChange) OnChange(this);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    // The image list is going away, so the field is cleared directly and not through SetImages,
    // which would call into it to unregister.
    FImages = nullptr;
    Change();
  } else if (auto* A = dynamic_cast<TContainedAction*>(AComponent)) {
    RemoveAction(A);
  }
}

// ---------------------------------------------------------------------------
// TActionLink

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(FAction); }

// A general link treats a property as linked whenever its action is a TCustomAction. Descendants
// narrow this by comparing values, and call these first so that CustomAction() is known not to be
// null.
Boolean TActionLink::IsCaptionLinked() { return CustomAction() != nullptr; }
Boolean TActionLink::IsCheckedLinked() { return CustomAction() != nullptr; }
Boolean TActionLink::IsEnabledLinked() { return CustomAction() != nullptr; }
Boolean TActionLink::IsHelpContextLinked() { return CustomAction() != nullptr; }
Boolean TActionLink::IsHintLinked() { return CustomAction() != nullptr; }
Boolean TActionLink::IsImageIndexLinked() { return CustomAction() != nullptr; }
Boolean TActionLink::IsShortCutLinked() { return CustomAction() != nullptr; }
Boolean TActionLink::IsVisibleLinked() { return CustomAction() != nullptr; }
Boolean TActionLink::IsGroupIndexLinked() { return CustomAction() != nullptr; }

// Pushes the action's current values to the client again, leaving out properties that report
// themselves as not linked. Auto-check is sent without a test.
void TActionLink::Refresh() {
  TCustomAction* A = CustomAction();
  if (!A) return;
  SetAutoCheck(A->GetAutoCheck());
  if (IsCaptionLinked()) SetCaption(A->Caption());
  if (IsCheckedLinked()) SetChecked(A->Checked());
  if (IsEnabledLinked()) SetEnabled(A->Enabled());
  if (IsHelpContextLinked()) SetHelpContext(A->GetHelpContext());
  if (IsHintLinked()) SetHint(A->Hint());
  if (IsImageIndexLinked()) SetImageIndex(A->ImageIndex());
  if (IsShortCutLinked()) SetShortCut(A->ShortCut());
  if (IsVisibleLinked()) SetVisible(A->Visible());
  if (IsGroupIndexLinked()) SetGroupIndex(A->GetGroupIndex());
  if (IsOnExecuteLinked()) SetOnExecute(A->OnExecute);
}

// ---------------------------------------------------------------------------
// TControlActionLink

namespace {
// The client's published ordinal property of that name (nullptr when it has none).
PPropInfo OrdPropOf(TObject* Client, const Char* Name) {
  // Properties such as Checked are reached by name through type information, since not every
  // control has them. A client without a readable and writable property of that name gives null,
  // which makes OrdLinked false and SetOrd do nothing.
  PPropInfo P = Client ? GetPropInfo(Client, Name, {tkInteger, tkEnumeration}) : nullptr;
  return P && P->IsReadable() && P->IsWritable() ? P : nullptr;
}
Boolean OrdLinked(TObject* Client, const Char* Name, Int64 Value) {
  PPropInfo P = OrdPropOf(Client, Name);
  return P && GetOrdProp(Client, P) == Value;
}
void SetOrd(TObject* Client, const Char* Name, Int64 Value) {
  if (PPropInfo P = OrdPropOf(Client, Name)) SetOrdProp(Client, P, Value);
}
}  // namespace

// The base constructor's own AssignClient call cannot reach this class's override, because the
// derived part does not exist yet; the call is repeated here to set FClient.
TControlActionLink::TControlActionLink(TObject* AClient) : TActionLink(AClient) { AssignClient(AClient); }

// An object that is not a control leaves FClient null, and the setters and linked tests below
// allow for that.
void TControlActionLink::AssignClient(TObject* AClient) { FClient = dynamic_cast<TControl*>(AClient); }

// Attaching copies the values without asking the linked tests, as the client usually differs from
// the action at first. Afterwards the two match, which is what makes them linked for later
// changes.
void TControlActionLink::SetAction(TBasicAction* Value) {
  if (Value == FAction) return;
  TActionLink::SetAction(Value);
  if (!Value || !FClient) return;
  TCustomAction* A = CustomAction();
  // A client that is still loading keeps its own values, so those that differ from the action stay
  // unlinked.
  if (!A || FClient->ComponentState().Contains(csLoading)) return;
  SetCaption(A->Caption());
  SetChecked(A->Checked());
  SetEnabled(A->Enabled());
  SetHelpContext(A->GetHelpContext());
  SetHint(A->Hint());
  SetImageIndex(A->ImageIndex());
  SetVisible(A->Visible());
  SetGroupIndex(A->GetGroupIndex());
}

// Linked means that the client still shows the action's value. A caption changed on the control
// alone breaks the link for the caption, while its other properties keep following.
Boolean TControlActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && FClient && FClient->Caption() == CustomAction()->Caption();
}
Boolean TControlActionLink::IsCheckedLinked() {
  return TActionLink::IsCheckedLinked() && OrdLinked(FClient, u"Checked", CustomAction()->Checked());
}
Boolean TControlActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && FClient && FClient->Enabled() == CustomAction()->Enabled();
}
Boolean TControlActionLink::IsHelpContextLinked() {
  return TActionLink::IsHelpContextLinked() && OrdLinked(FClient, u"HelpContext", CustomAction()->GetHelpContext());
}
Boolean TControlActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && FClient && FClient->Hint() == CustomAction()->Hint();
}
Boolean TControlActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() && OrdLinked(FClient, u"ImageIndex", CustomAction()->ImageIndex());
}
Boolean TControlActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && FClient && FClient->Visible() == CustomAction()->Visible();
}
Boolean TControlActionLink::IsGroupIndexLinked() {
  return TActionLink::IsGroupIndexLinked() && OrdLinked(FClient, u"GroupIndex", CustomAction()->GetGroupIndex());
}
// The control's OnClick stays its own: its click runs the action through the link.
Boolean TControlActionLink::IsOnExecuteLinked() { return false; }

void TControlActionLink::SetCaption(const String& Value) {
  if (FClient) FClient->SetCaption(Value);
}
void TControlActionLink::SetChecked(Boolean Value) { SetOrd(FClient, u"Checked", Value); }
void TControlActionLink::SetEnabled(Boolean Value) {
  if (FClient) FClient->SetEnabled(Value);
}
void TControlActionLink::SetHelpContext(THelpContext Value) { SetOrd(FClient, u"HelpContext", Value); }
void TControlActionLink::SetHint(const String& Value) {
  if (FClient) FClient->SetHint(Value);
}
void TControlActionLink::SetImageIndex(Integer Value) { SetOrd(FClient, u"ImageIndex", Value); }
void TControlActionLink::SetVisible(Boolean Value) {
  if (FClient) FClient->SetVisible(Value);
}
void TControlActionLink::SetGroupIndex(Integer Value) { SetOrd(FClient, u"GroupIndex", Value); }

// ---------------------------------------------------------------------------
// Registration

TRegisterActionsProc RegisterActionsProc = nullptr;
// While one of these hooks is set, it replaces the built-in registry for its function below.
TUnRegisterActionsProc UnRegisterActionsProc = nullptr;
TEnumActionsProc EnumRegisteredActionsProc = nullptr;
// When set, it creates the action in place of the code in CreateAction, so the defaults from the
// resource and the registered category are not applied there. The class check still comes first.
TCreateActionProc CreateActionProc = nullptr;

namespace {
// One entry per action class. Resource may be null; otherwise it is a class whose components
// include an action with the default settings.
struct TRegisteredAction {
  String Category;
  TClass Cls;
  TClass Resource;
};
std::vector<TRegisteredAction>& Registry() {
  static std::vector<TRegisteredAction> R;
  return R;
}
// Throws for null and for a class that does not descend from TBasicAction. CreateAction relies on
// this for its static_cast.
void CheckActionClass(TClass Cls) {
  if (!Cls || !TObject::ClassInheritsFrom(Cls, TBasicAction::StaticClass()))
    throw EInvalidOperation(u"Class is not an action class");
}
}  // namespace

void RegisterActions(const String& CategoryName, const std::vector<TClass>& AClasses, TClass Resource) {
  // The whole batch is checked before the first class is registered, so one bad class in it leaves
  // nothing half done.
  for (TClass C : AClasses) CheckActionClass(C);
  for (TClass C : AClasses) RegisterClass(C);
  if (RegisterActionsProc) {
    RegisterActionsProc(CategoryName, AClasses, Resource);
    return;
  }
  auto& R = Registry();
  for (TClass C : AClasses) {
    auto It = std::find_if(R.begin(), R.end(), [&](const TRegisteredAction& E) { return E.Cls == C; });
    // A class registered again has its entry overwritten in place: it keeps its position and takes
    // the new category and resource.
    if (It != R.end())
      *It = {CategoryName, C, Resource};
    else
      R.push_back({CategoryName, C, Resource});
  }
}

// Removes just the registry entries; the classes stay registered by RegisterClass. Classes without
// an entry are ignored.
void UnRegisterActions(const std::vector<TClass>& AClasses) {
  if (UnRegisterActionsProc) {
    UnRegisterActionsProc(AClasses);
    return;
  }
  auto& R = Registry();
  std::erase_if(R, [&](const TRegisteredAction& E) {
    return std::find(AClasses.begin(), AClasses.end(), E.Cls) != AClasses.end();
  });
}

void EnumRegisteredActions(TEnumActionProc Proc, void* Info) {
  if (EnumRegisteredActionsProc) {
    EnumRegisteredActionsProc(Proc, Info);
    return;
  }
  // Walks a copy, so Proc may register or unregister actions during the enumeration.
  for (const TRegisteredAction& E : std::vector<TRegisteredAction>(Registry())) Proc(E.Category, E.Cls, Info);
}

// Creates an action owned by AOwner and fills in its registered defaults. A class without a
// registry entry comes back as constructed.
TBasicAction* CreateAction(TComponent* AOwner, TClass ActionClass) {
  CheckActionClass(ActionClass);
  if (CreateActionProc) return CreateActionProc(AOwner, ActionClass);
  TObject* Obj = CreateInstance(ActionClass, AOwner);
  if (!Obj) throw EInvalidOperation(u"Cannot create an instance of abstract class " + String(ActionClass->Name));
  auto* Action = static_cast<TBasicAction*>(Obj);
  // The registration's resource holds an action of this class with its default
  // settings (caption, shortcut, hint); the new action copies them and takes the
  // category it was registered under.
  const auto& R = Registry();
  auto It = std::find_if(R.begin(), R.end(), [&](const TRegisteredAction& E) { return E.Cls == ActionClass; });
  if (It == R.end()) return Action;
  // A copy, so the category no longer depends on the registry entry once the code that creates the
  // resource has run.
  const String Category = It->Category;
  if (It->Resource) {
    // The resource instance is temporary: the smart pointer frees it at the end of this block,
    // after its values have been assigned.
    std::unique_ptr<TObject, void (*)(TObject*)> Res(CreateInstance(It->Resource, nullptr), &Free);
    if (auto* Defaults = dynamic_cast<TComponent*>(Res.get()))
      for (Integer I = 0; I < Defaults->ComponentCount(); ++I)
        if (TComponent* C = Defaults->Components(I); C->ClassType() == ActionClass) {
          // Takes the first component of exactly this class; a descendant does not count. Assign
          // also copies the sample's category, which is why the registered one is set after this
          // block.
          Action->Assign(C);
          // The index names an image of the resource's own list, not of the
          // list the new action will use.
          if (auto* CA = dynamic_cast<TCustomAction*>(Action)) CA->SetImageIndex(-1);
          break;
        }
  }
  if (auto* CA = dynamic_cast<TContainedAction*>(Action)) CA->SetCategory(Category);
  return Action;
}

// Switches an image list reference together with its change link: the link leaves the old list
// before the field changes and joins the new one after. Returns whether the reference changed, so
// the caller can skip its notification. The link stays the caller's and must be unregistered, by
// setting null, before it is deleted.
Boolean SetImageListReference(TComponent* Self, TCustomImageList*& Field, TCustomImageList* Value,
                              TChangeLink* Link) {
  if (Field == Value) return false;
  if (Field) Field->UnRegisterChanges(Link);
  SetNotifiedReference(Self, Field, Value);
  if (Value) Value->RegisterChanges(Link);
  return true;
}

void ActnList_Initialize() {
  // The three ordinal types are declared only if their names are not yet known, so an earlier
  // declaration stands. A shortcut is an unsigned 16-bit value, while the other two span the
  // signed 32-bit range.
  if (!TypeInfoOf(u"TShortCut")) DeclareOrdinalType(u"TShortCut", tkInteger, otUWord, 0, 65535);
  if (!TypeInfoOf(u"TImageIndex")) DeclareOrdinalType(u"TImageIndex", tkInteger, otSLong, -2147483648LL, 2147483647);
  if (!TypeInfoOf(u"THelpContext"))
    DeclareOrdinalType(u"THelpContext", tkInteger, otSLong, -2147483648LL, 2147483647);
  DeclareEnumType<TActionListState>(u"TActionListState", {u"asNormal", u"asSuspended", u"asSuspendedEnabled"},
                                    u"ActnList");
  // Registers the two concrete classes; the base classes above are not registered here.
  RegisterClasses({TAction::StaticClass(), TActionList::StaticClass()});
}
