// Small helpers shared by the designer's units: the texts the designer shows
// (every one passes TranslateDsnText before use) and walks over controls.
#pragma once

#include <functional>

#include "platform/gui/Controls.h"

// The designer's message, caption and hint texts before use; the design
// environment may translate them, and without a translation answers them as given.
String TranslateDsnText(const String& Text);

// Calls Proc for Control and every child control below it, parents first.
void ForEachControl(TControl* Control, const std::function<void(TControl*)>& Proc);
// Whether Parent contains Control at any depth (Control itself excluded).
Boolean IsParentOf(TControl* Parent, TControl* Control);
