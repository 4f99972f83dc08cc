// The program's main window. For now an empty form with the main form's caption,
// size and place; its components come with the full main window.
#pragma once

#include "platform/gui/Forms.h"

class TVelloran_MainForm : public TForm {
  ZEL_DECLARE_CLASS(TVelloran_MainForm, TForm)
 public:
  explicit TVelloran_MainForm(TComponent* AOwner);
};

extern TVelloran_MainForm* Velloran_MainForm;
