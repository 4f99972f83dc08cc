// The platform's Mask unit.
#pragma once

// Registers the unit's classes with the streaming system.
void Mask_Initialize();
