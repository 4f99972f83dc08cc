/*
 * Implements a form that follows one designer and receives design notifications from construction
 * to destruction. FDesigner is the shared state: selection and activation go through it while it
 * is set, and naming prefers it. When that same designer closes, the pointer is cleared first and
 * the window then closes itself. Copy and paste go through the component clipboard, where pasted
 * components get their names from UniqueName.
 */
#include "platform/designtime/DesignWindows.h"

#include "platform/win/Clipboard.h"

ZEL_IMPLEMENT_CLASS(TDesignWindow, u"DesignWindows")

TDesignMainWindowRectFunc DesignMainWindowRectProc = nullptr;
TActivateInspectorProc ActivateInspectorProc = nullptr;

TDesignWindow::TDesignWindow(TComponent* AOwner) : TForm(AOwner, 0) {
  SetBorderStyle(bsSizeToolWin);
  // With no procedure installed the rectangle is empty, so the window opens at top 0 + 2 = 2; a
  // main window whose bottom is 100 puts it at 102.
  const TRect Main = DesignMainWindowRectProc ? DesignMainWindowRectProc() : TRect{};
  SetBounds(200, Main.Bottom + 2, 320, 280);
  RegisterDesignNotification(this);
}

TDesignWindow::~TDesignWindow() { UnregisterDesignNotification(this); }

void TDesignWindow::ItemDeleted(IDesigner*, TPersistent*) {}
void TDesignWindow::ItemInserted(IDesigner*, TPersistent*) {}
void TDesignWindow::ItemsModified(IDesigner*) {}
void TDesignWindow::SelectionChanged(IDesigner*, IDesignerSelections*) {}
void TDesignWindow::DesignerOpened(IDesigner*, Boolean) {}

void TDesignWindow::DesignerClosed(IDesigner* ADesigner, Boolean) {
  if (ADesigner != FDesigner) return;
  // The designer goes: nothing the window shows may be touched any more.
  FDesigner = nullptr;
  // A modal form has to end through its modal result so that ShowModal returns; a modeless one
  // closes and is freed through DoClose.
  if (FormState().Contains(fsModal))
    SetModalResult(mrCancel);
  else
    Close();
}

Boolean TDesignWindow::EditAction(TEditActionCode) { return false; }
TEditStates TDesignWindow::GetEditState() { return {}; }

String TDesignWindow::UniqueName(TComponent* Component) {
  if (!Component) return {};
  if (FDesigner) return FDesigner->UniqueName(Component->ClassName());
  // Without a designer: the same rule over the component's owner.
  TDesignerDefaults Plain;
  Plain.SetRoot(Component->Owner());
  return Plain.UniqueName(Component->ClassName());
}

void TDesignWindow::ActivateInspector(Char Ch) {
  if (ActivateInspectorProc) ActivateInspectorProc(Ch);
}

void TDesignWindow::SetSelection(IDesignerSelections* List) {
  if (FDesigner) FDesigner->SetSelections(List);
}

void TDesignWindow::CopyComponents(TComponent* Root, IDesignerSelections* Components) {
  std::vector<TComponent*> List;
  // A null Components ends the loop at once, and items that are not components are skipped.
  for (Integer I = 0; Components && I < Components->Count(); ++I)
    if (auto* C = dynamic_cast<TComponent*>(Components->Get(I))) List.push_back(C);
  CopyComponentsToClipboard(Root, List);
}

void TDesignWindow::PasteComponents(TComponent* AOwner, TComponent* AParent, IDesignerSelections* Pasted) {
  // UniqueName is virtual, so a descendant's naming rule applies here too. A null Pasted still
  // pastes, only without reporting the components.
  for (TComponent* C :
       PasteComponentsFromClipboard(AOwner, AParent, [this](TComponent* C) { return UniqueName(C); }))
    if (Pasted) Pasted->Add(C);
}

Boolean TDesignWindow::ClipboardComponents() { return IsClipboardFormatAvailable(ComponentClipboardFormat()); }

void TDesignWindow::DoClose(TCloseAction& Action) {
  // Set before the inherited call, which takes Action by reference and can still change it.
  Action = caFree;
  TForm::DoClose(Action);
}

void TDesignWindow::Activate() {
  TForm::Activate();
  if (FDesigner) FDesigner->Activate();
}

void DesignWindows_Initialize() { RegisterClass(TDesignWindow::StaticClass()); }
