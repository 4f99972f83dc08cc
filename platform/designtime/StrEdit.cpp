/*
 * Runs a modal memo editor over a copy of the caller's strings, so a cancelled dialog changes
 * nothing for the caller. EditStringList copies the lines in, shows the form, and copies the memo
 * back after OK. Meanwhile the user can replace the text from a file or write it to one, and the
 * count label follows through UpdateStatus.
 */
#include "platform/designtime/StrEdit.h"

#include <memory>

#include "platform/gui/Dialogs.h"
#include "platform/gui/DialogsInternal.h"

using namespace dialogs_detail;

ZEL_IMPLEMENT_CLASS(TStrEditDlg, u"StrEdit")

TStrEditDlg::TStrEditDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  SetName(u"StrEditDlg");
  SetCaption(u"String List Editor");
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetClientWidth(420);
  SetClientHeight(300);
  FLineCount = AddFixedLabel(this, u"LineCount", u"0 lines", 8, 8, 200, 15);
  FMemo = Add<TMemo>(this, u"Memo", 8, 26, 404, 226);
  FMemo->SetScrollBars(ssBoth);
  // With wrapping off, a long string stays on one row, so the rows on screen match the strings
  // being counted.
  FMemo->SetWordWrap(false);
  FMemo->OnChange = Bind(this, &TStrEditDlg::UpdateStatus);
  AddButton(this, u"LoadBtn", u"&Load...", 8, 264)->OnClick = Bind(this, &TStrEditDlg::LoadClick);
  AddButton(this, u"SaveBtn", u"&Save...", 88, 264)->OnClick = Bind(this, &TStrEditDlg::SaveClick);
  AddOkCancel(this, 412, 264);
  SetActiveControl(FMemo);
  UpdateStatus(nullptr);
}

void TStrEditDlg::UpdateStatus(TObject*) {
  const Integer N = FMemo->GetLines()->Count();
  // Only a count of one is singular: 0 gives "0 lines", 1 gives "1 line" and 2 gives "2 lines".
  FLineCount->SetCaption(N == 1 ? String(u"1 line") : Format(u"%d lines", {N}));
}

void TStrEditDlg::LoadClick(TObject*) {
  std::unique_ptr<TOpenDialog> D(new TOpenDialog(nullptr));
  D->SetFilter(u"Text files (*.txt)|*.txt|All files (*.*)|*.*");
  if (!D->Execute()) return;
  try {
    FMemo->GetLines()->LoadFromFile(D->GetFileName());
  } catch (const Exception& E) {
    // The lines stay as they were; the user learns why.
    ShowMessage(E.Message);
  }
  UpdateStatus(nullptr);
}

void TStrEditDlg::SaveClick(TObject*) {
  std::unique_ptr<TSaveDialog> D(new TSaveDialog(nullptr));
  D->SetFilter(u"Text files (*.txt)|*.txt|All files (*.*)|*.*");
  D->SetDefaultExt(u"txt");
  if (!D->Execute()) return;
  try {
    FMemo->GetLines()->SaveToFile(D->GetFileName());
  } catch (const Exception& E) {
    ShowMessage(E.Message);
  }
}

Boolean EditStringList(TStrings* Lines, const String& Caption) {
  if (!Lines) return false;
  std::unique_ptr<TStrEditDlg> D(new TStrEditDlg(nullptr));
  D->SetCaption(Caption);
  D->Memo()->GetLines()->Assign(Lines);
  // Refreshes the label whether or not the memo raises OnChange for an assignment made in code.
  D->UpdateStatus(nullptr);
  if (D->ShowModal() != mrOk) return false;
  Lines->Assign(D->Memo()->GetLines());
  return true;
}
