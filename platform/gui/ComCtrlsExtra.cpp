#include "platform/gui/ComCtrlsExtra.h"

void ComCtrlsExtra_Initialize() {}
