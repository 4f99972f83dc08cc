// The size dialog: a width and a height mode of
// TqCustomFormDesigner::SizeSelection (0 no change, 1 shrink to smallest,
// 2 grow to largest, 3 the value typed in the edit beside it).
#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

// The message for a number that is no size (0, or written with a sign or prefix).
extern const Char* const SSizeAtLeastOne;

class TSizeAdjDlg : public TForm {
  ZEL_DECLARE_CLASS(TSizeAdjDlg, TForm)
  explicit TSizeAdjDlg(TComponent* AOwner);

  Integer WidthMode = 0, HeightMode = 0, WidthValue = 0, HeightValue = 0;
  TGroupBox *GroupBox1, *GroupBox2;
  TRadioButton* rbW[4];
  TRadioButton* rbH[4];
  TRadioButton *rbWNoChange, *rbHNoChange;
  TEdit *Edit1, *Edit2;

  void FormCreate(TObject* Sender);
  void rbWNoChangeClick(TObject* Sender);
  void rbHNoChangeClick(TObject* Sender);
  // Both edits take digits only; control characters (Backspace, the clipboard
  // keys) pass, and the caret keys are left alone.
  void Edit1KeyPress(TObject* Sender, Char& Key);
  // With OK, a chosen value must be a whole number of at least 1 in decimal
  // digits; otherwise the dialog stays open with an error box and the edit at
  // fault takes the focus.
  void FormCloseQuery(TObject* Sender, Boolean& CanClose);
};
