// Engine start-up: the engine lock, the engine tables and the handlers of the
// core and runtime units. Listed in script/ScriptUnits.cpp before every unit that
// uses the engine.
#pragma once

#include "platform/rtl/Units.h"

void InitScriptEngineCore();
void DoneScriptEngineCore();
inline constexpr TUnitInfo ScriptEngineCoreUnit = {"ScriptEngineCore", &InitScriptEngineCore, &DoneScriptEngineCore};
