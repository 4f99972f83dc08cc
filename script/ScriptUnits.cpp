// The script component's units with start-up code, in dependency order.
#include "platform/rtl/Units.h"
#include "script/host/ZEL_ARRAYS.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/runtime/ScriptEngineUnit.h"

void InitScriptUnits() {
  InitPlatformUnits();
  InitializeUnits({
      ScriptEngineCoreUnit,
      ScriptNativeUnit,
      ScriptArraysUnit,
  });
}
