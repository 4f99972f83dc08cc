#include "platform/gui/Mask.h"

void Mask_Initialize() {}
