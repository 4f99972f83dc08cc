// The picture editor: a dialog that previews a picture and loads it from a file
// (any format the platform reads), saves it, or clears it. OK keeps the result.
#pragma once

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TPictureEditorDlg : public TForm {
  ZEL_DECLARE_CLASS(TPictureEditorDlg, TForm)
  explicit TPictureEditorDlg(TComponent* AOwner);
  ~TPictureEditorDlg() override;

  // The picture being edited (the dialog's own copy).
  TPicture* Picture() const { return FPicture; }
  TImage* Preview() const { return FPreview; }
  // Shows the picture and its size, and enables Save and Clear when there is one.
  void PictureChanged();
  void LoadClick(TObject* Sender);
  void SaveClick(TObject* Sender);
  void ClearClick(TObject* Sender);

 private:
  TPicture* FPicture;
  TImage* FPreview;
  TLabel* FSizeLabel;
  TButton* FSave;
  TButton* FClear;
};

// Edits Picture in the dialog; true (and Picture changed) when the user chose OK.
Boolean EditPicture(TPicture* Picture);
