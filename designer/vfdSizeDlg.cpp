/*
 * Lets the user choose a width mode and a height mode, the fourth of which takes a typed size.
 * Clicking a button stores its index as the mode and enables the matching edit only for mode 3. On
 * OK the close query parses the edits in use and either stores the values or keeps the dialog
 * open.
 */
#include "designer/vfdSizeDlg.h"

#include "designer/vfdDlgBase.h"

using namespace editor_forms;

ZEL_IMPLEMENT_CLASS(TSizeAdjDlg, u"vfdSizeDlg")

const Char* const SSizeAtLeastOne = u"A size must be a whole number of at least 1";

namespace {
// Index 3 must remain the typed size, since the click and close code compare the mode with 3.
const char16_t* const WTexts[4] = {u"&No change", u"&Shrink to smallest", u"&Grow to largest", u"&Width"};
const char16_t* const HTexts[4] = {u"No &change", u"Shrin&k to smallest", u"Grow to &largest", u"Heigh&t"};
}  // namespace

TSizeAdjDlg::TSizeAdjDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  vfd_dialogs::SetUpDialog(this, u"Size", 312, 160, 72, 128);
  OnCloseQuery = Bind(this, &TSizeAdjDlg::FormCloseQuery);
  // The last button is 65 wide and ends at 73, leaving room for the edit that starts at 76.
  GroupBox1 = vfd_dialogs::AddChoiceGroup(this, u"GroupBox1", u"Width", 8, 113, WTexts, 4, 22,
                                         Bind(this, &TSizeAdjDlg::rbWNoChangeClick), u"rbWNoChange", rbW, 65);
  GroupBox2 = vfd_dialogs::AddChoiceGroup(this, u"GroupBox2", u"Height", 159, 113, HTexts, 4, 22,
                                         Bind(this, &TSizeAdjDlg::rbHNoChangeClick), u"rbHNoChange", rbH, 65);
  rbWNoChange = rbW[0];
  rbHNoChange = rbH[0];
  Edit1 = Make<TEdit>(this, GroupBox1, u"Edit1", 76, 80, 61, 21);
  Edit2 = Make<TEdit>(this, GroupBox2, u"Edit2", 76, 80, 61, 21);
  for (TEdit* E : {Edit1, Edit2}) {
    E->SetText(u"");
    E->SetEnabled(false);
    E->OnKeyPress = Bind(this, &TSizeAdjDlg::Edit1KeyPress);
  }
  FormCreate(this);
}

void TSizeAdjDlg::FormCreate(TObject*) {
  rbWNoChange->SetChecked(true);
  rbHNoChange->SetChecked(true);
}

namespace {
void ChooseMode(TObject* Sender, Integer& Mode, TEdit* Edit) {
  auto* R = dynamic_cast<TRadioButton*>(Sender);
  if (!R) return;
  Mode = R->Tag();
  Edit->SetEnabled(Mode == 3);
  // Clicks can come before the window is shown, and focusing a control that cannot take focus
  // would fail, hence the CanFocus test.
  if (Mode == 3 && Edit->CanFocus()) Edit->SetFocus();
}
}  // namespace

void TSizeAdjDlg::rbWNoChangeClick(TObject* Sender) { ChooseMode(Sender, WidthMode, Edit1); }

void TSizeAdjDlg::rbHNoChangeClick(TObject* Sender) { ChooseMode(Sender, HeightMode, Edit2); }

void TSizeAdjDlg::Edit1KeyPress(TObject*, Char& Key) {
  // Characters below the space pass, so Backspace still works. Pasted text does not come through
  // here, so ParseSize checks again.
  if (Key >= u' ' && (Key < u'0' || Key > u'9')) Key = 0;
}

namespace {
// A size is written in decimal digits only (no sign, no hexadecimal prefix)
// and is at least 1.
enum class TSizeText { Ok, NoNumber, OutOfRange };
// Value is written only on Ok. "abc" gives NoNumber, while "0" and "-5" parse as integers and give
// OutOfRange.
TSizeText ParseSize(const String& Text, Integer& Value) {
  Integer V = 0;
  if (!TryStrToInt(Text, V)) return TSizeText::NoNumber;
  // TryStrToInt also accepts forms such as "$10", which this digit check turns away.
  for (Char C : Text)
    if (C < u'0' || C > u'9') return TSizeText::OutOfRange;
  if (V < 1) return TSizeText::OutOfRange;
  Value = V;
  return TSizeText::Ok;
}
}  // namespace

void TSizeAdjDlg::FormCloseQuery(TObject*, Boolean& CanClose) {
  if (ModalResult() != mrOk) return;
  // Stores one size, or reports the problem, returns the focus to the faulty edit and yields
  // false.
  auto Take = [&](TEdit* Edit, Integer& Value) {
    switch (ParseSize(Edit->Text(), Value)) {
      case TSizeText::Ok: return true;
      case TSizeText::NoNumber: vfd_dialogs::ShowInputError(this); break;
      case TSizeText::OutOfRange: vfd_dialogs::ShowInputError(this, SSizeAtLeastOne); break;
    }
    if (Edit->CanFocus()) Edit->SetFocus();
    return false;
  };
  // An edit is checked only in mode 3. A bad width stops the evaluation, so just one error box
  // appears; a good width is already stored even if the height is then refused.
  CanClose = (WidthMode != 3 || Take(Edit1, WidthValue)) && (HeightMode != 3 || Take(Edit2, HeightValue));
}
