// The form the user designs: a plain form whose form data (resources/RCDATA)
// holds one button. DesignForm is the one instance being designed; "Run Form"
// makes further instances as running copies.
#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TDesignForm : public TForm {
  ZEL_DECLARE_CLASS(TDesignForm, TForm)
 public:
  explicit TDesignForm(TComponent* AOwner);
  ~TDesignForm() override;
  static void RegisterMembers();
  TButton* Button1 = nullptr;
};

extern TDesignForm* DesignForm;

void vkt_dsnForm_Initialize();
