#include "platform/gui/ExtActns.h"

void ExtActns_Initialize() {}
