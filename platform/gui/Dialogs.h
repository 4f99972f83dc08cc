// The platform's Dialogs unit.
#pragma once

// Registers the unit's classes with the streaming system.
void Dialogs_Initialize();
