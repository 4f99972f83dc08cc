// The platform's CheckLst unit.
#pragma once

// Registers the unit's classes with the streaming system.
void CheckLst_Initialize();
