/*
 * Offers a form's non-visual components for reordering and writes the accepted order back.
 */
#include "designer/vfdCrOrdDl.h"

#include "designer/vf_Designer.h"

ZEL_IMPLEMENT_CLASS(TCreateOrderDlg, u"vfdCrOrdDl")

TCreateOrderDlg::TCreateOrderDlg(TComponent* AOwner)
    : TOrderListDlg(AOwner, u"Creation Order", u"&Creation order of non-visual components:") {}

Boolean EditCreationOrder(TComponent* Form) {
  TCreateOrderDlg Dlg(nullptr);
  if (Form)
    for (Integer i = 0; i < Form->ComponentCount(); ++i) {
      TComponent* C = Form->Components(i);
      if (dynamic_cast<TControl*>(C) || dynamic_cast<TqFormDesigner*>(C)) continue;
      Dlg.AddLine(C);
    }
  if (Dlg.ShowModal() != mrOk) return false;
  TStrings* Items = Dlg.LB->GetItems();
  // Ascending order matters, as each move shifts later components. From Button, A, B, the list B,
  // A gives B, Button, A and then B, A, Button.
  for (Integer i = 0; i < Items->Count(); ++i) static_cast<TComponent*>(Items->Objects(i))->SetComponentIndex(i);
  return true;
}
