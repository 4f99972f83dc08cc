#include "designer/vfdAlignDlg.h"

#include "designer/vfdDlgBase.h"

using namespace editor_forms;

ZEL_IMPLEMENT_CLASS(TAlignmentDlg, u"vfdAlignDlg")

namespace {
const char16_t* const HorzTexts[6] = {u"&No change",    u"&Left sides",     u"&Centers",
                                      u"&Right sides",  u"&Space equally",  u"Center in &window"};
const char16_t* const VertTexts[6] = {u"No chan&ge", u"&Top sides",     u"C&enters",
                                      u"&Bottoms",   u"Space e&qually", u"Center &in window"};
}  // namespace

TAlignmentDlg::TAlignmentDlg(TComponent* AOwner) : TForm(AOwner, 0) {
  vfd_dialogs::SetUpDialog(this, u"Alignment", 312, 184, 72, 152);
  GroupBox1 = Make<TGroupBox>(this, this, u"GroupBox1", 8, 8, 145, 137);
  GroupBox1->SetCaption(u"Horizontal");
  GroupBox2 = Make<TGroupBox>(this, this, u"GroupBox2", 159, 8, 145, 137);
  GroupBox2->SetCaption(u"Vertical");
  for (Integer i = 0; i < 6; ++i) {
    rbHorz[i] = Make<TRadioButton>(this, GroupBox1, u"rbHorz" + IntToStr(i), 8, 16 + i * 19, 129, 17);
    rbHorz[i]->SetCaption(HorzTexts[i]);
    rbHorz[i]->SetTag(i);
    rbHorz[i]->OnClick = Bind(this, &TAlignmentDlg::rbHorzNoClick);
    rbVert[i] = Make<TRadioButton>(this, GroupBox2, u"rbVert" + IntToStr(i), 8, 16 + i * 19, 129, 17);
    rbVert[i]->SetCaption(VertTexts[i]);
    rbVert[i]->SetTag(i);
    rbVert[i]->OnClick = Bind(this, &TAlignmentDlg::rbVertNoClick);
  }
  rbHorzNo = rbHorz[0];
  rbHorzNo->SetName(u"rbHorzNo");
  rbVertNo = rbVert[0];
  rbVertNo->SetName(u"rbVertNo");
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
