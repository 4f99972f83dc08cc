#include "platform/gui/OleCtnrs.h"

void OleCtnrs_Initialize() {}
