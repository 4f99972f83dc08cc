// The designer component's units with start-up code, in dependency order.
#include "designer/editors/StdDsnEditors.h"
#include "designer/editors/actListEditor.h"
#include "designer/editors/vqColCombo.h"
#include "designer/objinsp/vqDlList.h"
#include "designer/editors/vf_StdEditors.h"
#include "designer/objinsp/vqExtEdit.h"
#include "designer/objinsp/vfcPropCtrl.h"
#include "designer/objinsp/vqHintHelper.h"
#include "designer/palette/StdRegComps.h"
#include "designer/palette/vfcCompPal.h"
#include "designer/palette/vfsPaletteDlg.h"
#include "designer/palette/vqBtnPanel.h"
#include "designer/palette/vf_RegComps.h"
#include "designer/vfManager.h"
#include "designer/vfsCompDsn.h"
#include "designer/vfsToolObj.h"
#include "designer/vfcDsnEvents.h"
#include "designer/vf_RegMeth.h"
#include "designer/vf_Designer.h"
#include "designer/vf_TextEdit.h"
#include "designer/vf_TextEditStd.h"
#include "designer/vf_dsncont.h"
#include "designer/vfsDmModule.h"
#include "platform/rtl/Units.h"

// Brings up the platform first and then the designer's units from one table. The order of the
// includes above has no effect on start-up: actListEditor is included near the top but stands late
// in the table.
void InitDesignerUnits() {
  InitPlatformUnits();
  // An entry holds the unit's name, its start-up routine and its clean-up routine, with nullptr
  // for one it does not have: vqExtEdit only starts up, vqHintHelper only cleans up and vfManager
  // does both. Some entries name a registration routine instead, such as RegisterStdComponents.
  // The position in the table is the dependency order, so a new unit belongs after those its
  // start-up code relies on, and moving an entry up may run it before they are ready.
  InitializeUnits({
      {"vqExtEdit", &vqExtEdit_Initialize, nullptr},
      {"vqHintHelper", nullptr, &vqHintHelper_Finalize},
      {"vqDlList", &vqDlList_Initialize, nullptr},
      {"vfcPropCtrl", &vfcPropCtrl_Initialize, nullptr},
      {"vqColCombo", &vqColCombo_Initialize, nullptr},
      {"vf_StdEditors", nullptr, &vf_StdEditors_Finalize},
      {"vfManager", &vfManager_Initialize, &vfManager_Finalize},
      {"vfsCompDsn", &vfsCompDsn_Initialize, &vfsCompDsn_Finalize},
      {"vfsToolObj", &vfsToolObj_Initialize, &vfsToolObj_Finalize},
      {"vfcDsnEvents", &vfcDsnEvents_Initialize, nullptr},
      {"vf_RegMeth", &vf_RegMeth_Initialize, &vf_RegMeth_Finalize},
      {"vf_Designer", &vf_Designer_Initialize, nullptr},
      {"vf_dsncont", &vf_dsncont_Initialize, nullptr},
      {"vfsDmModule", &vfsDmModule_Initialize, nullptr},
      {"vf_TextEdit", nullptr, &vf_TextEdit_Finalize},
      {"vf_TextEditStd", &RegisterStdInplaceEditors, nullptr},
      {"actListEditor", nullptr, &actListEditor_Finalize},
      {"vf_RegComps", &vf_RegComps_Initialize, &vf_RegComps_Finalize},
      {"StdRegComps", &RegisterStdComponents, nullptr},
      {"vqBtnPanel", &vqBtnPanel_Initialize, nullptr},
      {"vfcCompPal", &vfcCompPal_Initialize, nullptr},
      {"vfsPaletteDlg", &vfsPaletteDlg_Initialize, &vfsPaletteDlg_Finalize},
  });
}
