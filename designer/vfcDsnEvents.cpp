/*
 * Turns calls from the designer manager into optional handlers on a component. Construction adds
 * the object to the manager's listeners and destruction removes it; between the two, each
 * interface method tests its handler and forwards the call, so an unassigned event costs nothing.
 * The two Boolean questions answer false when no handler is assigned.
 */
#include "designer/vfcDsnEvents.h"

ZEL_IMPLEMENT_CLASS(TDesignerEvents, u"vfcDsnEvents")

TDesignerEvents::TDesignerEvents(TComponent* AOwner) : TComponent(AOwner) {
  // With no manager at this moment the component stays unregistered, as nothing else here adds it
  // later.
  if (DesignerManager) DesignerManager->AddListener(static_cast<IDesignManagerHooks*>(this));
}

TDesignerEvents::~TDesignerEvents() {
  // Uses the same interface cast as the constructor, so the pointer to remove equals the one
  // added. Without the removal the manager would keep a pointer to a destroyed object.
  if (DesignerManager) DesignerManager->RemoveListener(static_cast<IDesignManagerHooks*>(this));
}

void TDesignerEvents::RegisterMembers() {
  Published<TDesignerEvents>()
      .Event(u"OnClassChanged", &TDesignerEvents::OnClassChanged)
      .Event(u"OnPaletteChanged", &TDesignerEvents::OnPaletteChanged)
      .Event(u"OnActiveDsnChanged", &TDesignerEvents::OnActiveDsnChanged)
      .Event(u"OnSelectionChanged", &TDesignerEvents::OnSelectionChanged)
      .Event(u"OnItemDeleted", &TDesignerEvents::OnItemDeleted)
      .Event(u"OnItemInserted", &TDesignerEvents::OnItemInserted)
      .Event(u"OnGetWorkspaceOrigin", &TDesignerEvents::OnGetWorkspaceOrigin);
}

void TDesignerEvents::ActiveDesignerChanged() {
  if (OnActiveDsnChanged) OnActiveDsnChanged(this);
}
Boolean TDesignerEvents::GetGlobalComponents(TComponent* Root, TList* List) {
  return OnGetGlobalComponents ? OnGetGlobalComponents(Root, List) : false;
}
void TDesignerEvents::DsnKeyDown(IDesigner* Designer, Word& Key, TShiftState Shift) {
  if (OnDsnKeyDown) OnDsnKeyDown(Designer, Key, Shift);
}
void TDesignerEvents::DsnKeyPress(IDesigner* Designer, Char& Key) {
  if (OnKeyPress) OnKeyPress(Designer, Key);
}
// True means that a handler ran, not that it changed P, so P should hold a usable value before the
// call.
Boolean TDesignerEvents::GetWorkspaceOrigin(TPoint& P) {
  if (!OnGetWorkspaceOrigin) return false;
  OnGetWorkspaceOrigin(this, P);
  return true;
}
// Page and Accept go through by reference; with no handler they keep the caller's values.
void TDesignerEvents::RegisterComponent(TComponentClass ComponentClass, String& Page, Boolean& Accept) {
  if (OnRegisterComponent) OnRegisterComponent(ComponentClass, Page, Accept);
}
void TDesignerEvents::ClassChanged() {
  if (OnClassChanged) OnClassChanged(this);
}
void TDesignerEvents::PaletteChanged() {
  if (OnPaletteChanged) OnPaletteChanged(this);
}
void TDesignerEvents::ItemDeleted(IDesigner*, TPersistent* AItem) {
  if (OnItemDeleted) OnItemDeleted(this, AItem);
}
void TDesignerEvents::ItemInserted(IDesigner*, TPersistent* AItem) {
  if (OnItemInserted) OnItemInserted(this, AItem);
}
void TDesignerEvents::ItemsModified(IDesigner* ADesigner) {
  if (OnItemsModified) OnItemsModified(this, ADesigner);
}
// Both arguments are dropped: the handler receives only this component and must find the selection
// by other means.
void TDesignerEvents::SelectionChanged(IDesigner*, IDesignerSelections*) {
  if (OnSelectionChanged) OnSelectionChanged(this);
}
// Raises OnDesignerInitialized, and the flag is not passed on, so handlers cannot tell a
// resurrected designer from a newly opened one.
void TDesignerEvents::DesignerOpened(IDesigner* ADesigner, Boolean) {
  if (OnDesignerInitialized) OnDesignerInitialized(this, ADesigner);
}
void TDesignerEvents::DesignerClosed(IDesigner* ADesigner, Boolean) {
  if (OnDesignerClosed) OnDesignerClosed(this, ADesigner);
}

void vfcDsnEvents_Initialize() { RegisterClasses({TDesignerEvents::StaticClass()}); }
