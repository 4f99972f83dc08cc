// The script component's units with start-up code, in dependency order.
#include "platform/rtl/Units.h"
#include "script/runtime/ScriptEngineUnit.h"

void InitScriptUnits() {
  InitPlatformUnits();
  InitializeUnits({
      ScriptEngineCoreUnit,
  });
}
