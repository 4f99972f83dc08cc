// The component designer, its environment, the designers list and the root
// object that design-time editors ask for. Their answers follow the designer
// manager: the active designer's selection, the workspace origin, the
// palette's class; everything an environment would add (files, projects,
// tools) answers nothing.
#pragma once

#include "designer/vfsToolsApi.h"

// Both live as long as the TqDesigners that creates them and are never freed
// through their interfaces.
class TqDesignEnvironment : public TObject, public IDesignEnvironment {
  ZEL_DECLARE_CLASS(TqDesignEnvironment, TObject)
  Integer _AddRef() override { return 1; }
  Integer _Release() override { return 1; }
  // (0, 0, screen width, y of the workspace origin).
  TRect GetMainWindowSize() override;
  TPoint GetWorkspaceOrigin() override;
  void ResetCompClass() override;
  String GetToolSelected() override { return u""; }
};

class TqComponentDesigner : public TObject, public IComponentDesigner {
  ZEL_DECLARE_CLASS(TqComponentDesigner, TObject)
  Integer _AddRef() override { return 1; }
  Integer _Release() override { return 1; }
  IDesignEnvironment* GetEnvironment() override;
  IRoot* GetActiveRoot() override;
  void GetSelections(IDesignerSelections* Selections) override;
  void SetSelections(IDesignerSelections* Selections) override;
};

class TqDesigners : public TCountedObject, public IDesigners {
  ZEL_DECLARE_CLASS(TqDesigners, TCountedObject)
  // Creates the global component designer and environment; the destructor
  // frees them.
  TqDesigners();
  Integer _AddRef() override { return TCountedObject::_AddRef(); }
  Integer _Release() override { return TCountedObject::_Release(); }
  Boolean IsDesignerActive() override;
  IComponentDesigner* GetComponentDesigner() override;
  Integer GetCount(Integer& Count) override;
  std::vector<String> GetDesignerNames() override { return {}; }

 protected:
  ~TqDesigners() override;
};

class TqRoot : public TCountedObject, public IRoot {
  ZEL_DECLARE_CLASS(TqRoot, TCountedObject)
  Integer _AddRef() override { return TCountedObject::_AddRef(); }
  Integer _Release() override { return TCountedObject::_Release(); }
  // The designer manager's active designer.
  IDesigner* GetDesigner() override;
  Integer GetCount(Integer& Count) override;
  String GetFileName() override { return u""; }
  TComponent* FindComponent(const String&) override { return nullptr; }

 protected:
  ~TqRoot() override = default;
};

// The globals TqDesigners keeps (nullptr before and after it lives).
extern TqComponentDesigner* GComponentDesigner;
extern TqDesignEnvironment* GDesignEnvironment;

// The component designer of the environment, and a new root object (one
// reference, the caller's).
IComponentDesigner* ActiveComponentDesigner();
IRoot* ActiveRoot();

// Keeps a TqDesigners in ActiveDesigners until DesignServicesCleanup or the
// unit's finalisation; installing twice keeps the first.
void InstallDesignServices();
void DesignServicesCleanup();

// Start-up: the services object (when none is installed), the designers, and
// the placement of design windows by the environment.
void vfsCompDsn_Initialize();
void vfsCompDsn_Finalize();
