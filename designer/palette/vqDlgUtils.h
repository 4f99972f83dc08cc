// Shows any control as the content of a modal OK / Cancel dialog.
#pragma once

#include "platform/gui/Controls.h"

// W = 0 takes the control's client width (at least 174), H = 0 its client height.
// True when the dialog ended with OK. Unless KeepDocked the control returns to its
// parent afterwards; a control left docked goes with the dialog.
Boolean ShowAsModalDialog(TControl* Control, Integer W, Integer H, Boolean KeepDocked);
