#include "platform/gui/CheckLst.h"

void CheckLst_Initialize() {}
