// TqDMCustomModule: the custom module of a designed data module. It keeps controls
// off the module (a data module has no window to show them on) and offers no
// verbs of its own.
#pragma once

#include "platform/designtime/DesignEditors.h"

class TqDMCustomModule : public TCustomModule {
  ZEL_DECLARE_CLASS(TqDMCustomModule, TCustomModule)
  using TCtorArg = const TCustomModuleArgs*;
  explicit TqDMCustomModule(const TCustomModuleArgs* Args) : TCustomModule(Args) {}
  // Raises "Can not add control to Data Module" for a control.
  void ValidateComponent(TComponent* Component) override;
  Boolean ValidateComponentClass(TComponentClass ComponentClass) override;
  // The class of root this module designs.
  static TComponentClass DesignClass();
};

void vfsDmModule_Initialize();
