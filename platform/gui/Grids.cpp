#include "platform/gui/Grids.h"

void Grids_Initialize() {}
