// The program's own units, after the three components they join.
#include "app/vkt_mainForm.h"
#include "platform/rtl/Units.h"

void InitSyntaxUnits();
void InitScriptUnits();
void InitDesignerUnits();

void InitAppUnits() {
  InitPlatformUnits();
  InitSyntaxUnits();
  InitScriptUnits();
  InitDesignerUnits();
  InitializeUnits({{"vkt_mainForm", &vkt_mainForm_Initialize, &vkt_mainForm_Finalize}});
}
