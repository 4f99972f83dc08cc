// The string list editor: a dialog with the lines in a memo, their count, and
// loading from and saving to a text file. OK keeps the edited lines.
#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TStrEditDlg : public TForm {
  ZEL_DECLARE_CLASS(TStrEditDlg, TForm)
  explicit TStrEditDlg(TComponent* AOwner);

  TMemo* Memo() const { return FMemo; }
  TLabel* LineCount() const { return FLineCount; }
  // "1 line" / "%d lines", following the memo.
  void UpdateStatus(TObject* Sender);
  void LoadClick(TObject* Sender);
  void SaveClick(TObject* Sender);

 private:
  TMemo* FMemo;
  TLabel* FLineCount;
};

// Edits Lines in the dialog; true (and Lines changed) when the user chose OK.
Boolean EditStringList(TStrings* Lines, const String& Caption = u"String List Editor");
