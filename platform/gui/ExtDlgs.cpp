#include "platform/gui/ExtDlgs.h"

void ExtDlgs_Initialize() {}
