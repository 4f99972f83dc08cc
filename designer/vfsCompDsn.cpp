/*
 * Answers questions about the active designer, its selection and the workspace from
 * DesignerManager, with a neutral answer when there is none. Creating the single TqDesigners also
 * creates the two global objects, and its destruction deletes them. vfsCompDsn_Initialize
 * publishes the services through the platform's global variables, and vfsCompDsn_Finalize
 * withdraws them, changing a global only while it still holds what was put there.
 */
#include "designer/vfsCompDsn.h"

#include "designer/vfManager.h"
#include "platform/designtime/DesignWindows.h"

ZEL_IMPLEMENT_CLASS(TqDesignEnvironment, u"vfsCompDsn")
ZEL_IMPLEMENT_CLASS(TqComponentDesigner, u"vfsCompDsn")
ZEL_IMPLEMENT_CLASS(TqDesigners, u"vfsCompDsn")
ZEL_IMPLEMENT_CLASS(TqRoot, u"vfsCompDsn")

TqComponentDesigner* GComponentDesigner = nullptr;
TqDesignEnvironment* GDesignEnvironment = nullptr;

TRect TqDesignEnvironment::GetMainWindowSize() {
  // Without a Screen the width is 0. The strip above the workspace counts as the main window, so
  // an origin at y 80 gives a height of 80.
  const Integer W = Screen ? Screen->Width() : 0;
  return TRect{0, 0, W, GetWorkspaceOrigin().Y};
}

TPoint TqDesignEnvironment::GetWorkspaceOrigin() {
  return DesignerManager ? DesignerManager->GetWorkspaceOrigin() : TPoint{0, 0};
}

void TqDesignEnvironment::ResetCompClass() {
  if (DesignerManager) DesignerManager->ResetPaletteClass();
}

IDesignEnvironment* TqComponentDesigner::GetEnvironment() { return GDesignEnvironment; }

IRoot* TqComponentDesigner::GetActiveRoot() { return ActiveRoot(); }

void TqComponentDesigner::GetSelections(IDesignerSelections* Selections) {
  IDesigner* D = DesignerManager ? DesignerManager->ActiveDesigner() : nullptr;
  // Without an active designer the caller's list is left as it was passed in, not emptied.
  if (D && Selections) D->GetSelections(Selections);
}

void TqComponentDesigner::SetSelections(IDesignerSelections* Selections) {
  IDesigner* D = DesignerManager ? DesignerManager->ActiveDesigner() : nullptr;
  if (D && Selections) D->SetSelections(Selections);
}

TqDesigners::TqDesigners() {
  GComponentDesigner = new TqComponentDesigner();
  GDesignEnvironment = new TqDesignEnvironment();
}

TqDesigners::~TqDesigners() {
  delete GComponentDesigner;
  GComponentDesigner = nullptr;
  delete GDesignEnvironment;
  GDesignEnvironment = nullptr;
}

Boolean TqDesigners::IsDesignerActive() { return DesignerManager && DesignerManager->ActiveDesigner(); }

IComponentDesigner* TqDesigners::GetComponentDesigner() { return GComponentDesigner; }

Integer TqDesigners::GetCount(Integer& Count) {
  Count = 0;
  return 0;
}

IDesigner* TqRoot::GetDesigner() { return DesignerManager ? DesignerManager->ActiveDesigner() : nullptr; }

Integer TqRoot::GetCount(Integer& Count) {
  Count = 0;
  return 0;
}

IComponentDesigner* ActiveComponentDesigner() { return GComponentDesigner; }

IRoot* ActiveRoot() {
  auto* R = new TqRoot();
  // The count starts at 0; without this reference the caller's _Release would take it to -1 and
  // the object would never be deleted.
  R->_AddRef();
  return R;
}

namespace {
TqDesigners* GDesigners = nullptr;
TIBorlandIDEServices* GServices = nullptr;
TDesignMainWindowRectFunc GOldMainWindowRect = nullptr;

TRect EnvironmentMainWindowRect() { return GDesignEnvironment ? GDesignEnvironment->GetMainWindowSize() : TRect{}; }
}  // namespace

void InstallDesignServices() {
  if (GDesigners) return;
  GDesigners = new TqDesigners();
  // The unit's own reference, given back in ReleaseDesigners.
  GDesigners->_AddRef();
  ActiveDesigners = GDesigners;
}

void DesignServicesCleanup() {}

namespace {
void ReleaseDesigners() {
  if (!GDesigners) return;
  // Cleared before the release, which may delete the object, so that the global does not point at
  // freed memory.
  if (ActiveDesigners == GDesigners) ActiveDesigners = nullptr;
  GDesigners->_Release();
  GDesigners = nullptr;
}
}  // namespace

void vfsCompDsn_Initialize() {
  if (!BorlandIDEServices) {
    // The constructor already counts the creator's reference, so none is added. GServices stays
    // null when a services object was there before, and finalising then leaves that one alone.
    GServices = new TIBorlandIDEServices();
    BorlandIDEServices = GServices;
  }
  InstallDesignServices();
  GOldMainWindowRect = DesignMainWindowRectProc;
  DesignMainWindowRectProc = &EnvironmentMainWindowRect;
}

void vfsCompDsn_Finalize() {
  if (DesignMainWindowRectProc == &EnvironmentMainWindowRect) DesignMainWindowRectProc = GOldMainWindowRect;
  ReleaseDesigners();
  if (GServices) {
    if (BorlandIDEServices == GServices) BorlandIDEServices = nullptr;
    GServices->_Release();
    GServices = nullptr;
  }
}
