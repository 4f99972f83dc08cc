/*
 * Builds two groups of six radio buttons and records the chosen row of each. A click handler
 * copies the button's Tag into HorzChoice or VertChoice, which the caller can read after the
 * dialog closes.
 */
#include "designer/vfdAlignDlg.h"

#include "designer/vfdDlgBase.h"

ZEL_IMPLEMENT_CLASS(TAlignmentDlg, u"vfdAlignDlg")

namespace {
// The position in the array is the result code: "&Right sides" at index 3 gets Tag 3 and sets
// HorzChoice to 3. Reordering the texts would change what each choice means.
const char16_t* const HorzTexts[6] = {u"&No change",    u"&Left sides",     u"&Centers",
                                      u"&Right sides",  u"&Space equally",  u"Center in &window"};
const char16_t* const VertTexts[6] = {u"No chan&ge", u"&Top sides",     u"C&enters",
                                      u"&Bottoms",   u"Space e&qually", u"Center &in window"};
}  // namespace

TAlignmentDlg::TAlignmentDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  vfd_dialogs::SetUpDialog(this, u"Alignment", 312, 184, 72, 152);
  GroupBox1 = vfd_dialogs::AddChoiceGroup(this, u"GroupBox1", u"Horizontal", 8, 137, HorzTexts, 6, 19,
                                         Bind(this, &TAlignmentDlg::rbHorzNoClick), u"rbHorzNo", rbHorz);
  GroupBox2 = vfd_dialogs::AddChoiceGroup(this, u"GroupBox2", u"Vertical", 159, 137, VertTexts, 6, 19,
                                         Bind(this, &TAlignmentDlg::rbVertNoClick), u"rbVertNo", rbVert);
  rbHorzNo = rbHorz[0];
  rbVertNo = rbVert[0];
  // Has to follow the two assignments above, because FormCreate checks the buttons through those
  // pointers.
  FormCreate(this);
}

void TAlignmentDlg::FormCreate(TObject*) {
  rbHorzNo->SetChecked(true);
  rbVertNo->SetChecked(true);
}

void TAlignmentDlg::rbHorzNoClick(TObject* Sender) {
  if (auto* R = dynamic_cast<TRadioButton*>(Sender)) HorzChoice = R->Tag();
}

void TAlignmentDlg::rbVertNoClick(TObject* Sender) {
  if (auto* R = dynamic_cast<TRadioButton*>(Sender)) VertChoice = R->Tag();
}
