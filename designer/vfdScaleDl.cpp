/*
 * Asks for a percentage and checks it as the dialog tries to close, leaving the result in
 * ScaleValue.
 */
#include "designer/vfdScaleDl.h"

#include "designer/vfdDlgBase.h"

using namespace editor_forms;

ZEL_IMPLEMENT_CLASS(TScaleDlg, u"vfdScaleDl")

TScaleDlg::TScaleDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  vfd_dialogs::SetUpDialog(this, u"Scale", 201, 94, 20, 60);
  OnCloseQuery = Bind(this, &TScaleDlg::FormCloseQuery);
  Label1 = Make<TLabel>(this, this, u"Label1", 8, 20, 70, 13);
  Label1->SetCaption(u"Scaling factor");
  Edit1 = Make<TEdit>(this, this, u"Edit1", 88, 16, 81, 21);
  Edit1->SetText(u"100");
  Label2 = Make<TLabel>(this, this, u"Label2", 174, 20, 12, 13);
  Label2->SetCaption(u"%");
}

void TScaleDlg::FormCloseQuery(TObject*, Boolean& CanClose) {
  // Cleared first, so Cancel or a refused entry cannot leave a factor from an earlier attempt.
  ScaleValue = 0;
  if (ModalResult() != mrOk) return;
  Integer V = 0;
  // Both limits are accepted: 40 and 400 pass, 39 and 401 keep the dialog open.
  if (!TryStrToInt(Edit1->Text(), V) || V < 40 || V > 400) {
    CanClose = false;
    vfd_dialogs::ShowInputError(this);
    return;
  }
  ScaleValue = V;
}
