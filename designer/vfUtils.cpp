#include "designer/vfUtils.h"

String TranslateDsnText(const String& Text) { return Text; }

void ForEachControl(TControl* Control, const std::function<void(TControl*)>& Proc) {
  if (!Control) return;
  Proc(Control);
  if (auto* W = dynamic_cast<TWinControl*>(Control))
    for (Integer i = 0; i < W->ControlCount(); ++i) ForEachControl(W->Controls(i), Proc);
}

Boolean IsParentOf(TControl* Parent, TControl* Control) {
  if (!Parent || !Control) return false;
  for (TControl* P = Control->Parent(); P; P = P->Parent())
    if (P == Parent) return true;
  return false;
}
