#include "platform/gui/RichEdit.h"

void RichEdit_Initialize() {}
