// Small helpers shared by the designer's units: the texts the designer shows
// (every one passes TranslateDsnText before use) and walks over controls.
#pragma once

#include <functional>

#include "designer/vf_SConsts.h"
#include "platform/gui/Controls.h"

// Calls Proc for Control and every child control below it, parents first.
void ForEachControl(TControl* Control, const std::function<void(TControl*)>& Proc);
// Whether Parent contains Control at any depth (Control itself excluded).
Boolean IsParentOf(TControl* Parent, TControl* Control);
// Control and, when it is windowed, every control below it repaint.
void InvalidateControls(TControl* Control);
// Left and Right swapped when Right < Left, Top and Bottom when Bottom < Top.
void NormalizeRect(TRect& R);

class IDesigner;
class TqFormDesigner;

// The form designer behind Designer (nil: the designer manager's active one);
// nil when there is none or it does not answer its instance. An instance of
// another class raises EInvalidCast.
TqFormDesigner* FormDesignerOf(IDesigner* Designer);

// Runs local-menu command Code (0 align to grid, 1 bring to front, 2 send to
// back, 3 align, 4 size, 5 scale, 6 tab order, 7 creation order, 8 flip all
// children, 9 flip the selected) on Designer's form designer; 3 to 7 ask the
// user first. Other codes, and no form designer, do nothing.
void ExecuteDesignerCommand(Integer Code, IDesigner* Designer);

// The factor the user gives in the scale dialog, in percent; 0 after Cancel.
Integer ShowScaleDialog();
