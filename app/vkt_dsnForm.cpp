/*
 * Makes the designed form's class and its button known by name, and clears DesignForm only when
 * the designed instance dies, not a copy.
 */
#include "app/vkt_dsnForm.h"

ZEL_IMPLEMENT_CLASS(TDesignForm, u"vkt_dsnForm")

TDesignForm* DesignForm = nullptr;

TDesignForm::TDesignForm(TComponent* AOwner) : TForm(AOwner) {}

TDesignForm::~TDesignForm() {
  if (DesignForm == this) DesignForm = nullptr;
}

void TDesignForm::RegisterMembers() { Published<TDesignForm>().Field(u"Button1", &TDesignForm::Button1); }

void vkt_dsnForm_Initialize() { RegisterClass(TDesignForm::StaticClass()); }
