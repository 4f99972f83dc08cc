// The platform's units with start-up code, in dependency order.
#include "platform/rtl/Events.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "platform/classes/Threads.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdActns.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/CheckLst.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Mask.h"
#include "platform/gui/ComCtrlsExtra.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/ExtDlgs.h"
#include "platform/gui/ExtActns.h"
#include "platform/gui/AppEvnts.h"
#include "platform/gui/MPlayer.h"
#include "platform/gui/OleCtnrs.h"
#include "platform/gui/DB.h"
#include "platform/gui/DBCtrls.h"
#include "platform/gui/DBGrids.h"
#include "platform/gui/DBCGrids.h"
#include "platform/gui/DBLookup.h"
#include "platform/gui/DBTables.h"
#include "platform/gui/ADODB.h"
#include "platform/gui/DdeMan.h"
#include "platform/gui/Jpeg.h"
#include "platform/gui/PngImage.h"
#include "platform/win/Windows.h"
#include "platform/designtime/ActnEdit.h"
#include "platform/designtime/ControlEditors.h"
#include "platform/designtime/DesignEditors.h"
#include "platform/designtime/DesignWindows.h"

// Starts the platform by handing InitializeUnits one ordered table, in which each row gives a
// unit's name, its start-up function and an optional shut-down function. The core run-time rows
// come first, then graphics, controls and forms, then the controls, dialogs and database units
// built on them, with most design-time units at the end. The fuzz programs that use the platform
// directly call this from LLVMFuzzerInitialize, before any input is processed, so their test code
// can assume that registration and shared state are already in place.
void InitPlatformUnits() {
  // Row order is part of the behaviour: put a new unit after every unit its start-up code uses,
  // and include its header above. The name is a separate string and need not match the function's
  // prefix, as the "Classes" row, which runs Threads_Initialize, shows. A null third field means
  // the unit has no shut-down step; Forms is the only row that supplies one. ActnEdit sits
  // directly after ActnList, apart from the other design-time units, so do not regroup the rows by
  // directory.
  InitializeUnits({
      {"SysUtils", &SysUtils_Initialize, nullptr},
      {"Events", &Events_Initialize, nullptr},
      {"Windows", &Windows_Initialize, nullptr},
      {"Classes", &Threads_Initialize, nullptr},
      {"Graphics", &Graphics_Initialize, nullptr},
      {"jpeg", &Jpeg_Initialize, nullptr},
      {"PngImage", &PngImage_Initialize, nullptr},
      {"ImgList", &ImgList_Initialize, nullptr},
      {"Controls", &Controls_Initialize, nullptr},
      {"Forms", &Forms_Initialize, &Forms_Finalize},
      {"ActnList", &ActnList_Initialize, nullptr},
      {"ActnEdit", &ActnEdit_Initialize, nullptr},
      {"Menus", &Menus_Initialize, nullptr},
      {"StdActns", &StdActns_Initialize, nullptr},
      {"StdCtrls", &StdCtrls_Initialize, nullptr},
      {"ExtCtrls", &ExtCtrls_Initialize, nullptr},
      {"Buttons", &Buttons_Initialize, nullptr},
      {"ComCtrls", &ComCtrls_Initialize, nullptr},
      {"CheckLst", &CheckLst_Initialize, nullptr},
      {"Grids", &Grids_Initialize, nullptr},
      {"Dialogs", &Dialogs_Initialize, nullptr},
      {"Mask", &Mask_Initialize, nullptr},
      {"ComCtrlsExtra", &ComCtrlsExtra_Initialize, nullptr},
      {"RichEdit", &RichEdit_Initialize, nullptr},
      {"ExtDlgs", &ExtDlgs_Initialize, nullptr},
      {"ExtActns", &ExtActns_Initialize, nullptr},
      {"AppEvnts", &AppEvnts_Initialize, nullptr},
      {"MPlayer", &MPlayer_Initialize, nullptr},
      {"OleCtnrs", &OleCtnrs_Initialize, nullptr},
      {"DB", &DB_Initialize, nullptr},
      {"DBCtrls", &DBCtrls_Initialize, nullptr},
      {"DBGrids", &DBGrids_Initialize, nullptr},
      {"DBCGrids", &DBCGrids_Initialize, nullptr},
      {"DBLookup", &DBLookup_Initialize, nullptr},
      {"DBTables", &DBTables_Initialize, nullptr},
      {"ADODB", &ADODB_Initialize, nullptr},
      {"DdeMan", &DdeMan_Initialize, nullptr},
      {"DesignEditors", &DesignEditors_Initialize, nullptr},
      {"ControlEditors", &ControlEditors_Initialize, nullptr},
      {"DesignWindows", &DesignWindows_Initialize, nullptr},
  });
}
