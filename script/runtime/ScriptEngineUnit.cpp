/*
 * Brings the script engine up and down: start-up builds the tables and global definitions, then
 * registers the opcode handlers group by group, and shutdown frees the definitions before the
 * tables.
 */
#include "script/runtime/ScriptEngineUnit.h"

#include "script/core/BASE_CODE.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/runtime/CODE_BASICOPS.h"
#include "script/runtime/CODE_CALL.h"
#include "script/runtime/CODE_EXOPS.h"
#include "script/runtime/CODE_FAST.h"
#include "script/runtime/CODE_FLOW.h"
#include "script/runtime/CODE_ITEMS.h"
#include "script/runtime/CODE_OBJECTS.h"
#include "script/runtime/CODE_OPERATORS.h"
#include "script/runtime/CODE_STRINGS.h"

void InitScriptEngineCore() {
  BuildEngineTables();
  CreateGlobalDefinitions();
  RegisterCoreHandlers();
  RegisterFlowHandlers();
  RegisterBasicOperatorHandlers();
  RegisterCallHandlers();
  RegisterObjectHandlers();
  RegisterItemHandlers();
  RegisterOperatorHandlers();
  RegisterExOperatorHandlers();
  RegisterFastHandlers();
  // Comes after the operator handlers because it keeps the + handler found here for sums it cannot
  // append in place.
  RegisterStringAppendHandler();
}

void DoneScriptEngineCore() {
  FreeGlobalDefinitions();
  FreeEngineTables();
  Undefined.Clear();
}
