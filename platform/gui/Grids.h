// The platform's Grids unit.
#pragma once

// Registers the unit's classes with the streaming system.
void Grids_Initialize();
