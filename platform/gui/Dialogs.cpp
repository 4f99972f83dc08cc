#include "platform/gui/Dialogs.h"

void Dialogs_Initialize() {}
