// The syntax component's units with start-up code, in dependency order.
#include "platform/rtl/Units.h"
#include "syntax/analysis/vqFolding.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/analysis/vqSysUtils.h"
#include "syntax/memo/vqExports.h"
#include "syntax/memo/vqExtHighlight.h"
#include "syntax/memo/vqGutter.h"
#include "syntax/memo/vqKeyMap.h"
#include "syntax/memo/vqSyntHint.h"
#include "syntax/memo/vqSyntMemo.h"
#include "syntax/memo/vqSyntMemoMarks.h"

// The platform units come first because the units below build on them. Within the list, an entry
// must follow those whose registrations it uses: vqFolding_Initialize, for example, looks up
// TLineBreakPos by name, so that type has to be registered by then. The third member of an entry
// is the unit's finalizer, or nullptr when it has none.
void InitSyntaxUnits() {
  InitPlatformUnits();
  InitializeUnits({
      {"vqStrUtils", &vqStrUtils_Initialize, nullptr},
      {"vqSysUtils", &vqSysUtils_Initialize, &vqSysUtils_Finalize},
      {"vqSyntAnal", &vqSyntAnal_Initialize, nullptr},
      {"vqFolding", &vqFolding_Initialize, nullptr},
      {"vqKeyMap", &vqKeyMap_Initialize, &vqKeyMap_Finalize},
      {"vqGutter", &vqGutter_Initialize, nullptr},
      {"vqSyntMemoMarks", &vqSyntMemoMarks_Initialize, nullptr},
      {"vqSyntHint", &vqSyntHint_Initialize, nullptr},
      {"vqSyntMemo", &vqSyntMemo_Initialize, nullptr},
      {"vqExports", &vqExports_Initialize, nullptr},
      {"vqExtHighlight", &vqExtHighlight_Initialize, nullptr},
  });
}
