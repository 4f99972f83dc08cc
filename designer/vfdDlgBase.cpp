#include "designer/vfdDlgBase.h"

#include "designer/vfUtils.h"
#include "platform/win/Windows.h"

namespace vfd_dialogs {

void SetUpDialog(TForm* Form, const String& Caption, Integer ClientW, Integer ClientH, Integer OkLeft, Integer OkTop) {
  Form->SetCaption(Caption);
  Form->SetBorderStyle(bsDialog);
  Form->SetPosition(poScreenCenter);
  Form->SetClientWidth(ClientW);
  Form->SetClientHeight(ClientH);
  Form->SetColor(clBtnFace);
  Form->Font()->SetName(u"MS Sans Serif");
  Form->Font()->SetHeight(-11);
  TButton *Ok = nullptr, *Cancel = nullptr;
  editor_forms::AddOkCancel(Form, OkLeft, OkTop, Ok, Cancel);
}

void ShowInputError(TForm* Form, const String& Text) {
  MessageBoxW(Form->HandleAllocated() ? Form->Handle() : nullptr, TranslateDsnText(Text),
              TranslateDsnText(u"Input error"), MB_OK | MB_ICONERROR);
}

}  // namespace vfd_dialogs
