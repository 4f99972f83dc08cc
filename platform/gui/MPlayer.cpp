#include "platform/gui/MPlayer.h"

void MPlayer_Initialize() {}
