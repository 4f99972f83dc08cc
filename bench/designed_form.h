// A form of buttons in rows, on a designer that is active over it: what the
// designer and inspector benchmarks measure against.
#pragma once

#include "designer/vf_Designer.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "support/ComponentUnits.h"

inline void StartDesignerUnits() {
  static bool Started = false;
  if (!Started) {
    InitDesignerUnits();
    Started = true;
  }
}

struct TDesignedForm {
  TCustomForm* Form;
  TqFormDesigner* Designer;
  // Count buttons of ButtonWidth x 24 pixels, Columns to a row, on a form of
  // Width x Height.
  TDesignedForm(int Count, int Columns, int ButtonWidth, int Width, int Height) {
    StartDesignerUnits();
    Form = TCustomForm::CreateNew(nullptr);
    Form->SetName(u"Form1");
    Form->SetBounds(0, 0, Width, Height);
    for (int I = 0; I < Count; ++I) {
      auto* B = new TButton(Form);
      B->SetName(u"Button" + IntToStr(I + 1));
      B->SetBounds((I % Columns) * (ButtonWidth + 4) + 4, (I / Columns) * 32 + 4, ButtonWidth, 24);
      B->SetParent(Form);
    }
    Designer = new TqFormDesigner(nullptr);
    Designer->SetShowHints(false);
    Designer->SetTarget(Form);
    Designer->SetActive(true);
  }
  ~TDesignedForm() {
    delete Designer;
    delete Form;
  }
  TDesignedForm(const TDesignedForm&) = delete;
  TDesignedForm& operator=(const TDesignedForm&) = delete;
};
