/*
 * Walks control trees and carries out the commands of the designer's local menu.
 * ExecuteDesignerCommand finds the form designer behind the interface, asks the user where a
 * command needs values and calls the designer's method for it. Those methods report their change
 * themselves; after the tab and creation order dialogs Modified is called here.
 */
#include "designer/vfUtils.h"

#include <utility>

#include "designer/vfManager.h"
#include "designer/vf_Designer.h"
#include "designer/vfdAlignDlg.h"
#include "designer/vfdCrOrdDl.h"
#include "designer/vfdScaleDl.h"
#include "designer/vfdSizeDlg.h"
#include "designer/vfdTabOrdDl.h"
#include "platform/rtl/SysUtils.h"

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

void InvalidateControls(TControl* Control) {
  ForEachControl(Control, [](TControl* C) { C->Invalidate(); });
}

void NormalizeRect(TRect& R) {
  if (R.Right < R.Left) std::swap(R.Left, R.Right);
  if (R.Bottom < R.Top) std::swap(R.Top, R.Bottom);
}

TqFormDesigner* FormDesignerOf(IDesigner* Designer) {
  if (!Designer) Designer = DesignerManager ? DesignerManager->ActiveDesigner() : nullptr;
  // The interface is cast across to the one that can name its instance. A null Designer gives null
  // here too, so having no active designer needs no test of its own.
  auto* Impl = dynamic_cast<IImplementation*>(Designer);
  if (!Impl) return nullptr;
  return As<TqFormDesigner>(Impl->GetInstance());
}

Integer ShowScaleDialog() {
  TScaleDlg Dlg(nullptr);
  Dlg.ShowModal();
  return Dlg.ScaleValue;
}

void ExecuteDesignerCommand(Integer Code, IDesigner* Designer) {
  TqFormDesigner* D = FormDesignerOf(Designer);
  if (!D) return;
  switch (Code) {
    case 0: D->AlignToGrid(); break;
    case 1: D->BringToFront(); break;
    case 2: D->SendToBack(); break;
    case 3: {
      TAlignmentDlg Dlg(nullptr);
      if (Dlg.ShowModal() == mrOk) D->AlignSelection(Dlg.HorzChoice, Dlg.VertChoice);
      break;
    }
    case 4: {
      TSizeAdjDlg Dlg(nullptr);
      if (Dlg.ShowModal() == mrOk) D->SizeSelection(Dlg.WidthMode, Dlg.HeightMode, Dlg.HeightValue, Dlg.WidthValue);
      break;
    }
    // After Cancel the percentage is 0, which ScaleDesign ignores because it is below 40.
    case 5: D->ScaleDesign(ShowScaleDialog()); break;
    case 6:
      // A single selected item has the tab order inside it edited; otherwise the design window's
      // is. Modified follows only when the editor answers true.
      if (EditTabOrder(D->SelectedCount() == 1 ? D->SelectedItem(0) : D->DesignWindow())) D->Modified();
      break;
    // The root's own components: for a form that is the form; for another root
    // its host window owns only controls, so the root is the one that counts.
    case 7:
      if (EditCreationOrder(D->GetRoot())) D->Modified();
      break;
    case 8: D->FlipChildren(true); break;
    case 9: D->FlipChildren(false); break;
    default: break;
  }
}
