// The platform's MPlayer unit.
#pragma once

// Registers the unit's classes with the streaming system.
void MPlayer_Initialize();
