/*
 * Passes each designer text through as it is, ignoring the id.
 */
#include "designer/vf_SConsts.h"

String TranslateDsnText(const String& Text, Integer) { return Text; }
