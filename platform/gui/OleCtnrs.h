// The platform's OleCtnrs unit.
#pragma once

// Registers the unit's classes with the streaming system.
void OleCtnrs_Initialize();
