/*
 * Puts a control into a temporary form above an OK and a Cancel button, runs that form modally and
 * reports whether OK ended it. The control is lent to the form and goes back to its old parent
 * before the form is deleted, unless it is to stay docked.
 */
#include "designer/palette/vqDlgUtils.h"

#include <algorithm>
#include <memory>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {
// The narrowest host that still holds both buttons with their gaps.
constexpr Integer MinHostWidth = 174;
}  // namespace

Boolean ShowAsModalDialog(TControl* Control, Integer W, Integer H, Boolean KeepDocked) {
  if (!Control) return false;
  if (W == 0) W = Control->ClientWidth();
  W = std::max(W, MinHostWidth);
  if (H == 0) H = Control->ClientHeight();
  TWinControl* OldParent = Control->Parent();
  auto* Form = dynamic_cast<TCustomForm*>(Control);
  TCustomForm* Host = TCustomForm::CreateNew(nullptr);
  Boolean Docked = false;
  Boolean Result = false;
  try {
    Host->SetCaption(Control->GetText());
    Host->SetBorderStyle(bsDialog);
    Host->SetPosition(poScreenCenter);
    Host->SetClientWidth(W);
    // The 40 extra pixels hold the button row: 8 above, 25 for the button, 7 below.
    Host->SetClientHeight(H + 40);
    auto* Panel = new TPanel(Host);
    Panel->SetBevelOuter(bvNone);
    Panel->SetCaption(String());
    Panel->SetBounds(0, 0, W, H);
    Panel->SetParent(Host);
    Control->SetAlign(alClient);
    Control->SetParent(Panel);
    // From here on the control has left its old parent, so a failure must put it back.
    Docked = true;
    Control->SetVisible(true);
    auto* Cancel = new TButton(Host);
    Cancel->SetCaption(u"Cancel");
    Cancel->SetBounds(W - 83, H + 8, 75, 25);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
    Cancel->SetParent(Host);
    auto* Ok = new TButton(Host);
    Ok->SetCaption(u"OK");
    // At the least width of 174, OK spans 8 to 83 and Cancel 91 to 166.
    Ok->SetBounds(W - 166, H + 8, 75, 25);
    Ok->SetModalResult(mrOk);
    Ok->SetDefault(true);
    Ok->SetParent(Host);
    if (Form) {
      // An embedded form is not itself shown or closed modally, so its handlers move to the host;
      // this is how its close query can still refuse OK.
      Host->OnShow = Form->OnShow;
      Host->OnClose = Form->OnClose;
      Host->OnCloseQuery = Form->OnCloseQuery;
    }
    Result = Host->ShowModal() == mrOk;
  } catch (...) {
    if (Docked && !KeepDocked) Control->SetParent(OldParent);
    delete Host;
    throw;
  }
  if (Docked && !KeepDocked) Control->SetParent(OldParent);
  // A control still docked is a child of the host and goes with it.
  delete Host;
  return Result;
}
