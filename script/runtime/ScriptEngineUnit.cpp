#include "script/runtime/ScriptEngineUnit.h"

#include "script/core/BASE_CODE.h"
#include "script/runtime/CODE_BASICOPS.h"
#include "script/runtime/CODE_CALL.h"
#include "script/runtime/CODE_FLOW.h"

void InitScriptEngineCore() {
  BuildEngineTables();
  RegisterCoreHandlers();
  RegisterFlowHandlers();
  RegisterBasicOperatorHandlers();
  RegisterCallHandlers();
}

void DoneScriptEngineCore() {
  FreeEngineTables();
  Undefined.Clear();
}
