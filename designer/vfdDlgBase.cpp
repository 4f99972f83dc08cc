/*
 * Supplies the common frame, radio groups and error box from which the layout dialogs are built.
 */
#include "designer/vfdDlgBase.h"

#include "designer/vfUtils.h"
#include "platform/rtl/SysUtils.h"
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

TGroupBox* AddChoiceGroup(TForm* Form, const String& Name, const String& Caption, Integer Left, Integer Height,
                          const char16_t* const* Texts, Integer Count, Integer Step, const TNotifyEvent& Click,
                          const String& FirstName, TRadioButton** Buttons, Integer LastWidth) {
  using editor_forms::Make;
  auto* Box = Make<TGroupBox>(Form, Form, Name, Left, 8, 145, Height);
  Box->SetCaption(Caption);
  for (Integer i = 0; i < Count; ++i) {
    // With Name GroupBox1 the buttons after the first become GroupBox1Button1, GroupBox1Button2
    // and so on, which keeps names distinct between two groups on one form.
    const String ButtonName = i == 0 ? FirstName : Name + u"Button" + IntToStr(i);
    // Six buttons with Step 19 put the last at 16 + 5 * 19 = 111, ending at 128, so Height must
    // grow with Count and Step.
    TRadioButton* R = Make<TRadioButton>(Form, Box, ButtonName, 8, 16 + i * Step, i == Count - 1 ? LastWidth : 129, 17);
    R->SetCaption(Texts[i]);
    // Click handlers read the choice back from Tag, so it must stay equal to the index.
    R->SetTag(i);
    R->OnClick = Click;
    Buttons[i] = R;
  }
  return Box;
}

void ShowInputError(TForm* Form, const String& Text) {
  // Testing HandleAllocated first avoids creating a window just to own the message box.
  MessageBoxW(Form->HandleAllocated() ? Form->Handle() : nullptr, TranslateDsnText(Text),
              TranslateDsnText(u"Input error"), MB_OK | MB_ICONERROR);
}

}  // namespace vfd_dialogs
