// What the editors' dialogs share in building their forms: named controls, the
// form's own actions and the OK / Cancel pair.
#pragma once

#include <type_traits>

#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace editor_forms {

// A named control owned by Owner and placed on Parent.
template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const String& Name, Integer L, Integer T_, Integer W, Integer H) {
  auto* C = new T(Owner);
  C->SetName(Name);
  C->SetBounds(L, T_, W, H);
  C->SetParent(Parent);
  return C;
}

// An action of Form's action list running Form's handlers (Update may be nullptr).
template <class TF>
TAction* MakeAction(TF* Form, TActionList* List, const String& Name, const String& Caption, Integer Image,
                    void (TF::*Execute)(TObject*), std::type_identity_t<void (TF::*)(TObject*)> Update = nullptr) {
  auto* A = new TAction(Form);
  A->SetName(Name);
  A->SetCaption(Caption);
  A->SetImageIndex(Image);
  A->SetActionList(List);
  A->SetOnExecute(Bind(Form, Execute));
  if (Update) A->OnUpdate = Bind(Form, Update);
  return A;
}

// "OK" (default, mrOk) at (Left, Top) and "Cancel" (cancel, mrCancel) beside it.
inline void AddOkCancel(TForm* Form, Integer Left, Integer Top, TButton*& Ok, TButton*& Cancel) {
  Ok = Make<TButton>(Form, Form, u"OkButton", Left, Top, 75, 25);
  Ok->SetCaption(u"OK");
  Ok->SetModalResult(mrOk);
  Ok->SetDefault(true);
  Cancel = Make<TButton>(Form, Form, u"CancelButton", Left + 81, Top, 75, 25);
  Cancel->SetCaption(u"Cancel");
  Cancel->SetModalResult(mrCancel);
  Cancel->SetCancel(true);
}

}  // namespace editor_forms
