// The scale dialog: a scaling factor in percent, 40 to 400.
#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TScaleDlg : public TForm {
  ZEL_DECLARE_CLASS(TScaleDlg, TForm)
  explicit TScaleDlg(TComponent* AOwner);

  Integer ScaleValue = 0;
  TLabel *Label1, *Label2;
  TEdit* Edit1;

  // ScaleValue is 0 unless the dialog closes with OK and a factor of 40..400.
  void FormCloseQuery(TObject* Sender, Boolean& CanClose);
};
