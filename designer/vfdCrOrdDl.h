// The creation order dialog: the non-visual components a form owns, reordered
// as they are to be created.
#pragma once

#include "designer/vfdTabOrdDl.h"

class TCreateOrderDlg : public TOrderListDlg {
  ZEL_DECLARE_CLASS(TCreateOrderDlg, TOrderListDlg)
  explicit TCreateOrderDlg(TComponent* AOwner);
};

// Lists every component Form owns, by ComponentIndex, but controls and form
// designers; after OK each gets its line's position as ComponentIndex, in list
// order. True after OK.
Boolean EditCreationOrder(TComponent* Form);
