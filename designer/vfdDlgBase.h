// What the designer's layout dialogs share: the fixed dialog frame and the
// input-error box shown over a dialog that refuses to close.
#pragma once

#include "designer/editors/EditorForms.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace vfd_dialogs {

// Border style dialog, screen centre, "MS Sans Serif" -11 on clBtnFace, the
// given client area, "OK" and "Cancel" at (OkLeft, OkTop).
void SetUpDialog(TForm* Form, const String& Caption, Integer ClientW, Integer ClientH, Integer OkLeft, Integer OkTop);
// A group box Name at (Left, 8), 145 wide, holding Count radio buttons from top
// to bottom Step apart: button i shows Texts[i], has Tag i and runs Click; the
// first is named FirstName, the last is LastWidth wide (room for an edit
// beside it). The buttons go to Buttons[0 .. Count - 1].
TGroupBox* AddChoiceGroup(TForm* Form, const String& Name, const String& Caption, Integer Left, Integer Height,
                          const char16_t* const* Texts, Integer Count, Integer Step, const TNotifyEvent& Click,
                          const String& FirstName, TRadioButton** Buttons, Integer LastWidth = 129);
// The "Incorect value" / "Input error" box with the error icon over Form.
void ShowInputError(TForm* Form, const String& Text = u"Incorect value");

}  // namespace vfd_dialogs
