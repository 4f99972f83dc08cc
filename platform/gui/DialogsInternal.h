// What the Dialogs unit's files share: building the dialog forms from the standard
// controls. Every builder makes the control owned by and placed on Parent's form.
#pragma once

#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

namespace dialogs_detail {

// A dialog form: bsDialog, centred on the screen, the given client size.
TForm* NewDialogForm(const String& Caption, Integer ClientW, Integer ClientH);

template <class T>
T* Add(TWinControl* Parent, const String& Name, Integer L, Integer T_, Integer W, Integer H) {
  TComponent* Owner = Parent->GetParentForm() ? static_cast<TComponent*>(Parent->GetParentForm()) : Parent;
  auto* C = new T(Owner);
  if (!Name.empty()) C->SetName(Name);
  C->SetBounds(L, T_, W, H);
  C->SetParent(Parent);
  return C;
}
TLabel* AddLabel(TWinControl* Parent, const String& Caption, Integer L, Integer T, TWinControl* Focus = nullptr);
// A label of a fixed size (the caption wraps or is aligned inside it); an
// auto-sized label would shrink to its empty caption first.
TLabel* AddFixedLabel(TWinControl* Parent, const String& Name, const String& Caption, Integer L, Integer T, Integer W,
                      Integer H);
TButton* AddButton(TWinControl* Parent, const String& Name, const String& Caption, Integer L, Integer T,
                   TModalResult Result = mrNone, Integer W = 75, Integer H = 25);
// The OK (default) and Cancel (cancel) pair, right-aligned ending at Right.
void AddOkCancel(TWinControl* Parent, Integer Right, Integer Top, const String& OkCaption = u"OK");

// An integer typed into an edit within [Min, Max]; false (and a warning box naming
// the range) when the text is no such number.
Boolean ReadIntField(TEdit* Edit, Integer Min, Integer Max, Integer& Value);

}  // namespace dialogs_detail
