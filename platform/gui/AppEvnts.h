// The platform's AppEvnts unit.
#pragma once

// Registers the unit's classes with the streaming system.
void AppEvnts_Initialize();
