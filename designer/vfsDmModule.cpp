#include "designer/vfsDmModule.h"

#include "designer/vfUtils.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

ZEL_IMPLEMENT_CLASS(TqDMCustomModule, u"vfsDmModule")

void TqDMCustomModule::ValidateComponent(TComponent* Component) {
  if (Is<TControl>(Component)) throw Exception(TranslateDsnText(u"Can not add control to Data Module"));
}

Boolean TqDMCustomModule::ValidateComponentClass(TComponentClass ComponentClass) {
  return !ComponentClass || !TObject::ClassInheritsFrom(ComponentClass, TControl::StaticClass());
}

TComponentClass TqDMCustomModule::DesignClass() { return TDataModule::StaticClass(); }

// The palette manager's standard registration names the module for data modules
// too; a second registration of the same pair changes nothing (the newest wins).
void vfsDmModule_Initialize() { RegisterCustomModule(TqDMCustomModule::DesignClass(), TqDMCustomModule::StaticClass()); }
