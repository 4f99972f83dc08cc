#include "app/vkt_mainForm.h"

ZEL_IMPLEMENT_CLASS(TVelloran_MainForm, u"vkt_mainForm")

TVelloran_MainForm* Velloran_MainForm = nullptr;

TVelloran_MainForm::TVelloran_MainForm(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"Velloran_MainForm");
  SetCaption(u"Velloran Form Designer, Syntax Editor and Script Engine");
  SetBounds(0, 0, 983, 761);
  SetPosition(poScreenCenter);
}
