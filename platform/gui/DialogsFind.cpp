// The find and replace dialogs: modeless forms whose buttons fire OnFind and
// OnReplace with the options the user set.
#include "platform/gui/DialogsInternal.h"
#include "platform/rtl/TypInfo.h"

// Builds one form class for both find and replace, with IsReplace deciding which controls it gets.
// Execute creates the form, or raises the one already open, and returns without waiting, so
// results come back through events and not through its return value. A click goes to DoFind or
// DoReplace, which has the form copy its controls into the dialog's fields, sets the flags for
// that action and then fires the event. FForm links the two sides: closing the form clears it, and
// the setters use it to reach an open form.
ZEL_IMPLEMENT_CLASS(TFindDialog, u"Dialogs")
ZEL_IMPLEMENT_CLASS(TReplaceDialog, u"Dialogs")

using namespace dialogs_detail;

class TFindDialogForm : public TForm {
 public:
  explicit TFindDialogForm(TFindDialog* Dialog);
  TFindDialog* Dlg;
  TEdit* FindEdit;
  // ReplaceEdit and the two replace buttons stay null on a find form. The two radio buttons stay
  // null on a replace form or with frHideUpDown, so code that uses these pointers tests them
  // first.
  TEdit* ReplaceEdit = nullptr;
  TCheckBox* WholeWord;
  TCheckBox* MatchCase;
  TRadioButton* UpRadio = nullptr;
  TRadioButton* DownRadio = nullptr;
  TButton* FindButton;
  TButton* ReplaceButton = nullptr;
  TButton* ReplaceAllButton = nullptr;

  // The controls' state into the dialog's fields.
  void Collect();
  // Empty search text disables the action buttons, so a click can't start a search for nothing.
  void TextChange(TObject*) {
    const Boolean Any = !FindEdit->Text().empty();
    FindButton->SetEnabled(Any);
    if (ReplaceButton) ReplaceButton->SetEnabled(Any);
    if (ReplaceAllButton) ReplaceAllButton->SetEnabled(Any);
  }
  void FindClick(TObject*) { Dlg->DoFind(); }
  void ReplaceClick(TObject*) { Dlg->DoReplace(false); }
  void ReplaceAllClick(TObject*) { Dlg->DoReplace(true); }
  void CancelClick(TObject*) { Close(); }
  void FormClose(TObject*, TCloseAction& Action) {
    Action = caFree;
    Hide();
    if (Dlg->FForm == this) {
      // The next Execute opens it where the user left it.
      Dlg->FPosition = TPoint{Left(), Top()};
      // Cleared before DoClose, so a close handler that calls Execute gets a new form and not the
      // one that is about to be freed.
      Dlg->FForm = nullptr;
      Dlg->DoClose();
    }
  }
};

TFindDialogForm::TFindDialogForm(TFindDialog* Dialog) : TForm(nullptr, 0), Dlg(Dialog) {
  const Boolean Replace = Dlg->IsReplace();
  const TFindOptions O = Dlg->FOptions;
  SetName(Replace ? u"ReplaceDialog" : u"FindDialog");
  SetBorderStyle(bsDialog);
  SetCaption(Replace ? u"Replace" : u"Find");
  SetClientWidth(356);
  SetClientHeight(Replace ? 150 : 100);
  FindEdit = Add<TEdit>(this, u"FindEdit", 90, 8, 170, 21);
  AddLabel(this, u"Fi&nd what:", 8, 11, FindEdit);
  FindEdit->SetText(Dlg->FFindText);
  Integer Y = 40;
  if (Replace) {
    ReplaceEdit = Add<TEdit>(this, u"ReplaceEdit", 90, 36, 170, 21);
    AddLabel(this, u"Re&place with:", 8, 39, ReplaceEdit);
    ReplaceEdit->SetText(Dlg->FReplaceText);
    // Moves the check boxes below the second edit: they sit at 40 and 64 on a find form, at 70 and
    // 94 on a replace form.
    Y = 70;
  }
  WholeWord = Add<TCheckBox>(this, u"WholeWordCheck", 8, Y, 150, 17);
  WholeWord->SetCaption(u"Match &whole word only");
  WholeWord->SetChecked(O.Contains(frWholeWord));
  // A hidden or disabled box still holds its flag, so Collect writes back the value the program
  // set.
  WholeWord->SetVisible(!O.Contains(frHideWholeWord));
  WholeWord->SetEnabled(!O.Contains(frDisableWholeWord));
  MatchCase = Add<TCheckBox>(this, u"MatchCaseCheck", 8, Y + 24, 150, 17);
  MatchCase->SetCaption(u"Match &case");
  MatchCase->SetChecked(O.Contains(frMatchCase));
  MatchCase->SetVisible(!O.Contains(frHideMatchCase));
  MatchCase->SetEnabled(!O.Contains(frDisableMatchCase));
  if (!Replace && !O.Contains(frHideUpDown)) {
    auto* Group = Add<TGroupBox>(this, u"DirectionGroup", 160, Y - 8, 100, 52);
    Group->SetCaption(u"Direction");
    UpRadio = Add<TRadioButton>(Group, u"UpRadio", 8, 20, 40, 17);
    UpRadio->SetCaption(u"&Up");
    DownRadio = Add<TRadioButton>(Group, u"DownRadio", 50, 20, 46, 17);
    DownRadio->SetCaption(u"&Down");
    (O.Contains(frDown) ? DownRadio : UpRadio)->SetChecked(true);
    Group->SetEnabled(!O.Contains(frDisableUpDown));
  }
  FindButton = AddButton(this, u"FindButton", u"&Find Next", 272, 8);
  FindButton->SetDefault(true);
  FindButton->OnClick = Bind(this, &TFindDialogForm::FindClick);
  // Cancel takes the next free place: 38 on a find form, or 98 after Replace at 38 and Replace All
  // at 68.
  Integer BY = 38;
  if (Replace) {
    ReplaceButton = AddButton(this, u"ReplaceButton", u"&Replace", 272, BY);
    ReplaceButton->OnClick = Bind(this, &TFindDialogForm::ReplaceClick);
    ReplaceAllButton = AddButton(this, u"ReplaceAllButton", u"Replace &All", 272, BY + 30);
    ReplaceAllButton->OnClick = Bind(this, &TFindDialogForm::ReplaceAllClick);
    BY += 60;
  }
  TButton* Cancel = AddButton(this, u"CancelButton", u"Cancel", 272, BY);
  Cancel->SetCancel(true);
  Cancel->OnClick = Bind(this, &TFindDialogForm::CancelClick);
  FindEdit->OnChange = Bind(this, &TFindDialogForm::TextChange);
  OnClose = Bind(this, &TFindDialogForm::FormClose);
  // The search text was set before OnChange was bound, so the buttons get their first state by
  // this direct call.
  TextChange(nullptr);
  SetActiveControl(FindEdit);
}

void TFindDialogForm::Collect() {
  Dlg->FFindText = FindEdit->Text();
  if (ReplaceEdit) Dlg->FReplaceText = ReplaceEdit->Text();
  auto Set = [&](TFindOption O, Boolean On) {
    if (On)
      Dlg->FOptions.Include(O);
    else
      Dlg->FOptions.Exclude(O);
  };
  Set(frWholeWord, WholeWord->GetChecked());
  Set(frMatchCase, MatchCase->GetChecked());
  // Without the radio buttons frDown keeps the value the program gave it.
  if (DownRadio) Set(frDown, DownRadio->GetChecked());
}

TFindDialog::TFindDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

TFindDialog::~TFindDialog() {
  // The form was created without an owner and points back to this dialog, so it has to go first.
  delete FForm;
  FForm = nullptr;
}

void TFindDialog::RegisterMembers() {
  Published<TFindDialog>()
      .Property(u"FindText", &TFindDialog::GetFindText, &TFindDialog::SetFindText)
      .Property(u"Options", &TFindDialog::GetOptions, &TFindDialog::SetOptions, Default(TFindOptions{frDown}))
      .Event(u"OnFind", &TFindDialog::OnFind);
}

void TReplaceDialog::RegisterMembers() {
  Published<TReplaceDialog>()
      .Property(u"ReplaceText", &TReplaceDialog::GetReplaceText, &TReplaceDialog::SetReplaceText)
      .Event(u"OnReplace", &TReplaceDialog::OnReplace);
}

// Serves both dialogs. Execute and the text setters cast FForm to TFindDialogForm, so the form
// returned here must be of that class.
TForm* TFindDialog::CreateDialogForm() { return new TFindDialogForm(this); }

Boolean TFindDialog::Execute() {
  if (!FForm) {
    auto* F = static_cast<TFindDialogForm*>(CreateDialogForm());
    FForm = F;
    // One coordinate of zero or more is enough to use the stored place: (-1, 40) is used, (-1, -1)
    // centres the form.
    if (FPosition.X >= 0 || FPosition.Y >= 0)
      F->SetBounds(FPosition.X, FPosition.Y, F->Width(), F->Height());
    else
      F->SetPosition(poScreenCenter);
    DoShow();
    F->Show();
  }
  // Reached for a new form and for one already open; in the second case DoShow isn't called again.
  FForm->BringToFront();
  if (FForm->CanFocus()) FForm->SetFocus();
  return true;
}

void TFindDialog::CloseDialog() {
  if (FForm) FForm->Close();
}

String TFindDialog::GetFindText() const { return FFindText; }
void TFindDialog::SetFindText(const String& V) {
  FFindText = V;
  if (FForm) static_cast<TFindDialogForm*>(FForm)->FindEdit->SetText(V);
}
String TReplaceDialog::GetReplaceText() const { return FReplaceText; }
void TReplaceDialog::SetReplaceText(const String& V) {
  FReplaceText = V;
  if (FForm) {
    TEdit* E = static_cast<TFindDialogForm*>(FForm)->ReplaceEdit;
    if (E) E->SetText(V);
  }
}

// An open form keeps its controls as they are. The next Collect writes their state over the whole
// word and match case flags, and over frDown if the radio buttons exist.
void TFindDialog::SetOptions(TFindOptions V) { FOptions = V; }

Integer TFindDialog::GetLeft() const { return FForm ? FForm->Left() : FPosition.X; }
Integer TFindDialog::GetTop() const { return FForm ? FForm->Top() : FPosition.Y; }
// Takes the other coordinate from GetTop, which asks the open form, so a form the user has dragged
// moves sideways without jumping back.
void TFindDialog::SetLeft(Integer V) { SetPosition(TPoint{V, GetTop()}); }
void TFindDialog::SetTop(Integer V) { SetPosition(TPoint{GetLeft(), V}); }
void TFindDialog::SetPosition(const TPoint& P) {
  FPosition = P;
  if (FForm) FForm->SetBounds(P.X, P.Y, FForm->Width(), FForm->Height());
}

// Collect comes first so that the handler sees the current text and options. The three action
// flags are then set so that just frFindNext remains.
void TFindDialog::DoFind() {
  if (FForm) static_cast<TFindDialogForm*>(FForm)->Collect();
  FOptions.Include(frFindNext);
  FOptions.Exclude(frReplace);
  FOptions.Exclude(frReplaceAll);
  if (OnFind) OnFind(this);
}

void TFindDialog::DoReplace(Boolean All) {
  if (FForm) static_cast<TFindDialogForm*>(FForm)->Collect();
  FOptions.Exclude(frFindNext);
  // Drops the flag of the other replace action, since a previous click may have left it set. With
  // All true, frReplace goes out and frReplaceAll comes in.
  FOptions.Exclude(All ? frReplace : frReplaceAll);
  FOptions.Include(All ? frReplaceAll : frReplace);
  if (OnReplace) OnReplace(this);
}
