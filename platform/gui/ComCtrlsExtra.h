// The platform's ComCtrlsExtra unit.
#pragma once

// Registers the unit's classes with the streaming system.
void ComCtrlsExtra_Initialize();
