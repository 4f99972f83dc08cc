/*
 * Implements the designer's context-menu editors for page controls, OLE containers, tool bars and
 * common dialogs, and registers them along with editors declared in the other headers. The host
 * asks an editor for its verb count and texts, then passes the chosen index to ExecuteVerb, so the
 * order of texts and the order of cases must agree. Commands that build a child go through the
 * designer, which then selects it. The OLE editor differs in that its verbs depend on the
 * container's state, so it keeps a list of texts paired with command codes.
 */
#include "designer/editors/StdDsnEditors.h"

#include "designer/editors/ListItemsEditor.h"
#include "designer/editors/TreeItemsEditor.h"
#include "designer/editors/actListEditor.h"
#include "designer/editors/vqImgListEditor.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/OleCtnrs.h"

ZEL_IMPLEMENT_CLASS(TPageControlEditor, u"StdDsnEditors")
ZEL_IMPLEMENT_CLASS(TOleContanerEditor, u"StdDsnEditors")
ZEL_IMPLEMENT_CLASS(TToolbarEditor, u"StdDsnEditors")
ZEL_IMPLEMENT_CLASS(TCommonDialogEditor, u"StdDsnEditors")

namespace {
// Maps an index to its text. An index outside the list, negative ones included, gives an empty
// string instead of reading past the end.
String VerbOf(std::initializer_list<const char16_t*> Verbs, Integer Index) {
  return Index >= 0 && Index < static_cast<Integer>(Verbs.size()) ? String(Verbs.begin()[Index]) : String();
}
}  // namespace

// ---- Page control -------------------------------------------------------------------

TPageControl* TPageControlEditor::PageControl() {
  if (auto* P = dynamic_cast<TPageControl*>(Component())) return P;
  // A sheet that has no page control yet falls through to the exception.
  if (auto* S = dynamic_cast<TTabSheet*>(Component()); S && S->GetPageControl()) return S->GetPageControl();
  throw Exception(u"Component is not TPageControl");
}

String TPageControlEditor::GetVerb(Integer Index) {
  return VerbOf({u"Ne&w Page", u"Ne&xt Page", u"&Previous Page", u"&Delete Page"}, Index);
}

// PageControl runs before the switch, so a component of the wrong type raises here whatever the
// index.
void TPageControlEditor::ExecuteVerb(Integer Index) {
  TPageControl* P = PageControl();
  switch (Index) {
    case 0: {
      if (!Designer()) return;
      // The designer may return null or another type. The cast turns both into null, and the
      // command stops before touching the page control.
      auto* Sheet = dynamic_cast<TTabSheet*>(Designer()->CreateComponent(TTabSheet::StaticClass(), P, 0, 0, 0, 0));
      if (!Sheet) return;
      Sheet->SetPageControl(P);
      P->SetActivePage(Sheet);
      Designer()->SelectComponent(Sheet);
      break;
    }
    case 1:
    case 2:
      // Hidden tabs count as pages here: the designer shows them all.
      if (TTabSheet* Next = P->FindNextPage(P->GetActivePage(), Index == 1, false)) P->SetActivePage(Next);
      break;
    case 3:
      if (TTabSheet* Page = P->GetActivePage()) {
        // The selection moves to the page control first, so that the designer is not left with the
        // deleted sheet selected.
        if (Designer()) Designer()->SelectComponent(P);
        delete Page;
        if (Designer()) Designer()->Modified();
      }
      break;
    default:
      break;
  }
}

// ---- OLE container ----------------------------------------------------------------

TOleContanerEditor::TOleContanerEditor(const TComponentEditorArgs* Args)
    : TComponentEditor(Args), FVerbs(new TStringList()) {}

TOleContanerEditor::~TOleContanerEditor() { delete FVerbs; }

// Rebuilds the verb list from the container's present state. Each command code travels in the
// object slot of its text as an integer cast to a pointer, so those slots must never be
// dereferenced or freed.
Integer TOleContanerEditor::GetVerbCount() {
  auto* C = dynamic_cast<TOleContainer*>(Component());
  FVerbs->Clear();
  if (!C) return 0;
  auto Add = [&](const String& S, Integer Code) {
    FVerbs->AddObject(S, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Code)));
  };
  const bool HasObject = C->State() != osEmpty;
  if (HasObject) {
    TStrings* Own = C->ObjectVerbs();
    // Object verbs get negative codes so that they cannot collide with the fixed commands: verbs
    // 0, 1 and 2 become -1, -2 and -3. The offset of one keeps verb 0 apart from the separator's
    // 0.
    for (Integer I = 0; Own && I < Own->Count(); ++I) Add(Own->Strings(I), -I - 1);
    if (Own && Own->Count() > 0) Add(u"-", 0);
  }
  Add(u"Insert Object...", 1);
  if (C->CanPaste()) Add(u"Paste Special...", 2);
  if (HasObject) {
    Add(u"Copy Object", 3);
    Add(u"Delete Object", 4);
    Add(u"Object Properties...", 5);
  }
  return FVerbs->Count();
}

String TOleContanerEditor::GetVerb(Integer Index) {
  // Fills the list if no count was requested before. Otherwise the list from the last count is
  // used, so index and text match the menu being shown.
  if (FVerbs->Count() == 0) GetVerbCount();
  return Index >= 0 && Index < FVerbs->Count() ? FVerbs->Strings(Index) : String();
}

void TOleContanerEditor::ExecuteVerb(Integer Index) {
  auto* C = dynamic_cast<TOleContainer*>(Component());
  if (!C) return;
  if (FVerbs->Count() == 0) GetVerbCount();
  if (Index < 0 || Index >= FVerbs->Count()) return;
  const auto Code = static_cast<Integer>(reinterpret_cast<std::intptr_t>(FVerbs->Objects(Index)));
  bool Changed = false;
  if (Code < 0) {
    // Undoes the encoding: code -3 gives verb 2.
    C->DoVerb(-Code - 1);
  } else {
    switch (Code) {
      case 1:
        Changed = C->InsertObjectDialog();
        break;
      case 2:
        Changed = C->PasteSpecialDialog();
        break;
      case 3:
        C->Copy();
        break;
      case 4:
        C->DestroyObject();
        Changed = true;
        break;
      case 5:
        C->ObjectPropertiesDialog();
        break;
      default:
        break;
    }
  }
  // Only commands that report a change mark the design modified. Copying, showing the properties
  // and running an object verb do not.
  if (Changed && Designer()) Designer()->Modified();
}

// ---- Tool bar -----------------------------------------------------------------------

String TToolbarEditor::GetVerb(Integer Index) { return VerbOf({u"New B&utton", u"New Se&parator"}, Index); }

void TToolbarEditor::ExecuteVerb(Integer Index) {
  if ((Index != 0 && Index != 1) || !Designer()) return;
  auto* Bar = dynamic_cast<TToolBar*>(Component());
  // A click on an existing button works on the bar that holds it. A button whose parent is no tool
  // bar ends the command.
  if (!Bar)
    if (auto* B = dynamic_cast<TToolButton*>(Component())) Bar = dynamic_cast<TToolBar*>(B->Parent());
  if (!Bar) return;
  auto* Button =
      dynamic_cast<TToolButton*>(Designer()->CreateComponent(TToolButton::StaticClass(), Bar, 0, 0, 0, 0));
  if (!Button) return;
  if (Index == 1) {
    Button->SetStyle(tbsSeparator);
    Button->SetWidth(8);
  }
  // The designer may have parented the new button already: the bar's last
  // button is the last other one.
  TToolButton* Last = nullptr;
  // Searches from the end and stops at the first button that is not the new one. On an empty bar
  // Last stays null and the new button keeps its default image and place.
  for (Integer I = Bar->ButtonCount() - 1; I >= 0 && !Last; --I)
    if (Bar->Buttons(I) != Button) Last = Bar->Buttons(I);
  if (Last) {
    // The new button continues the row: after a button with image 4, left 46 and width 23 it gets
    // image 5 and left 69. The position is set before the button is parented to the bar.
    Button->SetImageIndex(Last->GetImageIndex() + 1);
    Button->SetTop(Last->Top());
    Button->SetLeft(Last->Left() + Last->Width());
  }
  Button->SetParent(Bar);
  Designer()->SelectComponent(Button);
}

// ---- Common dialog ------------------------------------------------------------------

String TCommonDialogEditor::GetVerb(Integer Index) { return Index == 0 ? String(u"Test Dialog") : String(); }

void TCommonDialogEditor::ExecuteVerb(Integer Index) {
  if (Index != 0) return;
  if (auto* D = dynamic_cast<TCommonDialog*>(Component())) D->Execute();
}

// Sheets and tool buttons share the editor of their container, which is why those editors accept
// either component.
void RegisterStdDsnEditors() {
  RegisterComponentEditor(TPageControl::StaticClass(), TPageControlEditor::StaticClass());
  RegisterComponentEditor(TTabSheet::StaticClass(), TPageControlEditor::StaticClass());
  RegisterComponentEditor(TOleContainer::StaticClass(), TOleContanerEditor::StaticClass());
  RegisterComponentEditor(TToolBar::StaticClass(), TToolbarEditor::StaticClass());
  RegisterComponentEditor(TToolButton::StaticClass(), TToolbarEditor::StaticClass());
  RegisterComponentEditor(TListView::StaticClass(), TListItemsComponentEditor::StaticClass());
  RegisterComponentEditor(TTreeView::StaticClass(), TTreeItemsComponentEditor::StaticClass());
  RegisterComponentEditor(TActionList::StaticClass(), TActionListCmpEditor::StaticClass());
  RegisterComponentEditor(TCustomImageList::StaticClass(), TvqImageListComponentEditor::StaticClass());
  RegisterComponentEditor(TCommonDialog::StaticClass(), TCommonDialogEditor::StaticClass());
}
