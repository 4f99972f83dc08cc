/*
 * Runs an in-place edit from the choice of editor to its end. CreateInplaceEditor picks an editor
 * from the registrations, SetEditor hands it to the edit control, and LoadText and StoreText move
 * the text between the two. Enter, Escape or loss of focus leads through FinishEdit to the form
 * designer, which is asked to end the edit.
 */
#include "designer/vf_TextEdit.h"

#include <vector>

#include "designer/vf_Designer.h"
#include "platform/gui/Forms.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

ZEL_IMPLEMENT_CLASS(TInplaceComponentEditor, u"vf_TextEdit")
ZEL_IMPLEMENT_CLASS(TDsnInplaceEditor, u"vf_TextEdit")

namespace {
struct TEditRegInfo {
  TClass ControlClass;
  TInplaceComponentEditorClass EditorClass;
};
std::vector<TEditRegInfo>* Registrations = nullptr;
}  // namespace

void RegisterInplaceEditor(TClass ControlClass, TInplaceComponentEditorClass EditorClass) {
  if (!ControlClass) return;
  // Checked here because CreateInplaceEditor casts the new instance without a test.
  if (EditorClass && !TObject::ClassInheritsFrom(EditorClass, TInplaceComponentEditor::StaticClass()))
    throw Exception(u"Invalid in-place editor registration");
  if (!Registrations) Registrations = new std::vector<TEditRegInfo>();
  Registrations->push_back({ControlClass, EditorClass});
}

TInplaceComponentEditor* CreateInplaceEditor(TControl* Control) {
  if (!Control || !Registrations) return nullptr;
  // Runs backwards, so a later registration overrides an earlier one that also fits.
  for (auto It = Registrations->rbegin(); It != Registrations->rend(); ++It)
    if (Control->InheritsFrom(It->ControlClass)) {
      // Ends the search: an older registration must not bring back an editor that was switched
      // off.
      if (!It->EditorClass) return nullptr;
      return static_cast<TInplaceComponentEditor*>(CreateInstance(It->EditorClass, Control));
    }
  return nullptr;
}

TqCustomFormDesigner* FindControlDesigner(TControl* Control) {
  if (!Control) return nullptr;
  TCustomForm* F = GetParentForm(Control);
  return F ? dynamic_cast<TqCustomFormDesigner*>(F->Designer()) : nullptr;
}

void vf_TextEdit_Finalize() {
  // The list is created on the first registration; once freed, no control gets an editor until
  // something registers again.
  delete Registrations;
  Registrations = nullptr;
}

// ---------------------------------------------------------------------------
// TInplaceComponentEditor

void TInplaceComponentEditor::GetEditRect(TRect& R) { R = FControl->ClientRect(); }
String TInplaceComponentEditor::GetText() { return FControl->Text(); }
void TInplaceComponentEditor::SetText(const String& Value) { FControl->SetText(Value); }

Integer TInplaceComponentEditor::TextHeight() {
  // A tiny bitmap supplies a canvas to measure on, so the control needs no window.
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->SetFont(FControl->GetFont());
  return B.Canvas()->TextHeight(u"W");
}

// Sets a plain single-line, left-aligned edit. Overrides call this first and then change what they
// need, since it would undo earlier settings.
void TInplaceComponentEditor::SetupEditor(TDsnInplaceEditor* Edit) {
  Edit->SetColor(FControl->GetColor());
  Edit->SetFont(FControl->GetFont());
  Edit->SetMultiline(false);
  Edit->SetAlignment(taLeftJustify);
  Edit->SetWantTabs(false);
  Edit->SetIsUnicode(IsUnicode());
}

// ---------------------------------------------------------------------------
// TDsnInplaceEditor

TDsnInplaceEditor::TDsnInplaceEditor(TComponent* AOwner) : TCustomEditEx(AOwner) { SetBorderStyle(bsNone); }

TDsnInplaceEditor::~TDsnInplaceEditor() {
  delete FServedEditor;
  FServedEditor = nullptr;
}

void TDsnInplaceEditor::SetEditor(TInplaceComponentEditor* Editor) {
  if (Editor == FServedEditor) return;
  TInplaceComponentEditor* Old = FServedEditor;
  // The field changes before the old editor and the window go, so a WM_KILLFOCUS raised on the way
  // finds no former editor to finish.
  FServedEditor = Editor;
  delete Old;
  if (!Editor) {
    SetParentWindow(nullptr);
    // The window lived inside the edited control's window: it goes now rather than
    // with that window.
    if (HandleAllocated()) DestroyHandle();
  }
}

void TDsnInplaceEditor::LoadText() {
  if (!FServedEditor) return;
  // The same answer picks the reading here and the writing in StoreText, so text goes back the way
  // it came.
  if (FServedEditor->IsUnicode())
    SetTextW(FServedEditor->GetTextW());
  else
    SetText(FServedEditor->GetText());
}

void TDsnInplaceEditor::StoreText() {
  if (!FServedEditor) return;
  if (FServedEditor->IsUnicode())
    FServedEditor->SetTextW(GetTextW());
  else
    FServedEditor->SetText(Text());
}

void TDsnInplaceEditor::FinishEdit(Boolean Accept) {
  if (!FServedEditor) return;
  if (TqCustomFormDesigner* D = FindControlDesigner(FServedEditor->Control()))
    D->EndTextEdit(Accept);
  else
    SetEditor(nullptr);
}

void TDsnInplaceEditor::WndProc(TMessage& Message) {
  TCustomEditEx::WndProc(Message);
  switch (Message.Msg) {
    case WM_KEYDOWN:
      // Ctrl+Enter does not end the edit, which leaves it free for line breaks in multiline text.
      if (Message.WParam == VK_RETURN && (GetKeyState(VK_CONTROL) & 0x8000) == 0)
        FinishEdit(true);
      else if (Message.WParam == VK_ESCAPE)
        FinishEdit(false);
      break;
    // Clicking elsewhere keeps the typed text; only Escape discards it.
    case WM_KILLFOCUS: FinishEdit(true); break;
    default: break;
  }
}
