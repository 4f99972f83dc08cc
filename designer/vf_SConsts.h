// The designer's texts before use: every message, caption and hint the
// designer loads passes TranslateDsnText, the one place where they can be
// translated.
#pragma once

#include "platform/rtl/System.h"

// Answers Text unchanged; Id names the text for a translation and is not used
// without one.
String TranslateDsnText(const String& Text, Integer Id = 0);
