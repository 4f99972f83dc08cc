// What the designer's layout dialogs share: the fixed dialog frame and the
// input-error box shown over a dialog that refuses to close.
#pragma once

#include "designer/editors/EditorForms.h"
#include "platform/gui/Forms.h"

namespace vfd_dialogs {

// Border style dialog, screen centre, "MS Sans Serif" -11 on clBtnFace, the
// given client area, "OK" and "Cancel" at (OkLeft, OkTop).
void SetUpDialog(TForm* Form, const String& Caption, Integer ClientW, Integer ClientH, Integer OkLeft, Integer OkTop);
// The "Incorect value" / "Input error" box with the error icon over Form.
void ShowInputError(TForm* Form, const String& Text = u"Incorect value");

}  // namespace vfd_dialogs
