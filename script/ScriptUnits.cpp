// The script component's units with start-up code, in dependency order.
#include "platform/rtl/Units.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_STDNAMESPACE.h"
#include "script/imports/IMP_Controls.h"
#include "script/imports/IMP_Forms.h"
#include "script/imports/IMP_Pascal.h"
#include "script/imports/IMP_StdCtrls.h"
#include "script/imports/IMP_dialogs.h"
#include "script/runtime/ScriptEngineUnit.h"
#include "script/scripter/ZelScripter.h"

// The platform's units are started first, in a call of their own, and the script units follow in
// the order of the list. A new unit has to go in after those that its start-up code relies on.
void InitScriptUnits() {
  InitPlatformUnits();
  InitializeUnits({
      ScriptEngineCoreUnit,
      StandardNamespaceUnit,
      ScriptNativeUnit,
      ScriptPascalUnit,
      ZelScripterUnit,
      ImportTypesUnit,
      ImportStdCtrlsUnit,
      ImportControlsUnit,
      ImportFormsUnit,
      ImportDialogsUnit,
  });
}
