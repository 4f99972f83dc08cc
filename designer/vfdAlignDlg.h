// The alignment dialog: a horizontal and a vertical choice, each a code of
// TqCustomFormDesigner::AlignSelection (0 no change .. 5 centre in window).
#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TAlignmentDlg : public TForm {
  ZEL_DECLARE_CLASS(TAlignmentDlg, TForm)
  explicit TAlignmentDlg(TComponent* AOwner);

  Integer HorzChoice = 0, VertChoice = 0;
  TGroupBox *GroupBox1, *GroupBox2;
  TRadioButton* rbHorz[6];
  TRadioButton* rbVert[6];
  TRadioButton *rbHorzNo, *rbVertNo;

  void FormCreate(TObject* Sender);
  void rbHorzNoClick(TObject* Sender);
  void rbVertNoClick(TObject* Sender);
};
