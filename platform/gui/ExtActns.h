// The platform's ExtActns unit.
#pragma once

// Registers the unit's classes with the streaming system.
void ExtActns_Initialize();
