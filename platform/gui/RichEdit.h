// The platform's RichEdit unit.
#pragma once

// Registers the unit's classes with the streaming system.
void RichEdit_Initialize();
