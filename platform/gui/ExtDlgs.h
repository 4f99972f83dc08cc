// The platform's ExtDlgs unit.
#pragma once

// Registers the unit's classes with the streaming system.
void ExtDlgs_Initialize();
