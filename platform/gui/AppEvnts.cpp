#include "platform/gui/AppEvnts.h"

void AppEvnts_Initialize() {}
