/*
 * Edits one collection through a multi-select list whose rows stand for the items by index. Add,
 * Delete and the moves change the collection, rebuild the list from it, set the selection again,
 * pass that selection to the designer and then report Modified. FUpdating marks the time when code
 * rather than the user is changing the list, so ListClick and ItemsModified do nothing meanwhile.
 * Open windows sit in a shared list, which lets ShowCollectionEditor reuse the one a collection
 * already has. A freed component, a deleted one and a closed designer all end in Detach.
 */
#include "platform/designtime/ColnEdit.h"

#include <algorithm>
#include <memory>

#include "platform/gui/DialogsInternal.h"

using namespace dialogs_detail;

ZEL_IMPLEMENT_CLASS(TCollectionEditor, u"ColnEdit")

namespace {
// The constructor adds each window and the destructor takes it out, so the pointers here are not
// owned and FindCollectionEditor meets only living windows.
std::vector<TCollectionEditor*>& OpenEditors() {
  static std::vector<TCollectionEditor*> L;
  return L;
}
}  // namespace

TCollectionEditor::TCollectionEditor(TComponent* AOwner) : TDesignWindow(AOwner) {
  OpenEditors().push_back(this);
  SetName(u"CollectionEditor");
  SetClientWidth(300);
  SetClientHeight(260);
  FAdd = AddButton(this, u"AddBtn", u"&Add", 8, 8, mrNone, 66);
  FAdd->OnClick = Bind(this, &TCollectionEditor::AddClick);
  FDelete = AddButton(this, u"DeleteBtn", u"&Delete", 78, 8, mrNone, 66);
  FDelete->OnClick = Bind(this, &TCollectionEditor::DeleteClick);
  FMoveUp = AddButton(this, u"MoveUpBtn", u"Move &Up", 148, 8, mrNone, 70);
  FMoveUp->OnClick = Bind(this, &TCollectionEditor::MoveUpClick);
  FMoveDown = AddButton(this, u"MoveDownBtn", u"Move Do&wn", 222, 8, mrNone, 70);
  FMoveDown->OnClick = Bind(this, &TCollectionEditor::MoveDownClick);
  FList = Add<TListBox>(this, u"ItemList", 8, 40, 284, 212);
  FList->SetMultiSelect(true);
  FList->OnClick = Bind(this, &TCollectionEditor::ListClick);
  UpdateButtons();
}

TCollectionEditor::~TCollectionEditor() {
  std::erase(OpenEditors(), this);
  if (FComponent) FComponent->RemoveFreeNotification(this);
}

// The notification asked of the previous component is withdrawn before FComponent changes;
// otherwise the window would stay registered with a component it no longer edits.
void TCollectionEditor::SetCollection(TComponent* AComponent, TCollection* ACollection, const String& APropertyName) {
  if (FComponent) FComponent->RemoveFreeNotification(this);
  FComponent = AComponent;
  FCollection = ACollection;
  FPropertyName = APropertyName;
  if (FComponent) FComponent->FreeNotification(this);
  String Owner = FComponent ? FComponent->Name() : String();
  // The point appears only between two non-empty parts: "Editing Grid1.Columns", but "Editing
  // Columns" when there is no component name.
  SetCaption(u"Editing " + Owner + (Owner.empty() || FPropertyName.empty() ? String() : String(u".")) +
             FPropertyName);
  UpdateListbox();
}

// The indexes come out in ascending order; the button states, deletion and moves rely on front
// being the lowest and back the highest.
std::vector<Integer> TCollectionEditor::SelectedIndexes() {
  std::vector<Integer> R;
  for (Integer I = 0; I < FList->GetItems()->Count(); ++I)
    if (FList->GetSelected(I)) R.push_back(I);
  return R;
}

// Rows not in Indexes are deselected, so an empty vector clears the selection. FUpdating keeps
// ListClick from sending half-set selections to the designer; callers that want the designer to
// follow call SelectionToDesigner afterwards.
void TCollectionEditor::SelectIndexes(const std::vector<Integer>& Indexes) {
  FUpdating = true;
  for (Integer I = 0; I < FList->GetItems()->Count(); ++I)
    FList->SetSelected(I, std::find(Indexes.begin(), Indexes.end(), I) != Indexes.end());
  if (!Indexes.empty()) FList->SetItemIndex(Indexes.front());
  FUpdating = false;
  UpdateButtons();
}

void TCollectionEditor::UpdateListbox() {
  std::vector<Integer> Keep = SelectedIndexes();
  FUpdating = true;
  TStrings* Items = FList->GetItems();
  Items->BeginUpdate();
  Items->Clear();
  for (Integer I = 0; FCollection && I < FCollection->Count(); ++I)
    Items->Add(Format(u"%d - %s", {I, FCollection->Items(I)->DisplayName()}));
  Items->EndUpdate();
  FUpdating = false;
  // Selection is kept by position, not by item. With rows 1 and 4 selected and only three items
  // left, 4 is dropped and 1 stays.
  std::erase_if(Keep, [&](Integer I) { return I >= Items->Count(); });
  SelectIndexes(Keep);
}

void TCollectionEditor::UpdateButtons() {
  const std::vector<Integer> Sel = SelectedIndexes();
  const Integer N = FList->GetItems()->Count();
  FAdd->SetEnabled(FCollection != nullptr);
  FDelete->SetEnabled(!Sel.empty());
  // With four items and rows 1 and 3 selected, Move Up is enabled (1 > 0) and Move Down is not (3
  // is the last row).
  FMoveUp->SetEnabled(!Sel.empty() && Sel.front() > 0);
  FMoveDown->SetEnabled(!Sel.empty() && Sel.back() < N - 1);
}

void TCollectionEditor::SelectionToDesigner() {
  if (!Designer()) return;
  TDesignerSelections List;
  for (Integer I : SelectedIndexes()) List.Add(FCollection->Items(I));
  if (List.Count() == 0 && FComponent) List.Add(FComponent);
  SetSelection(&List);
}

void TCollectionEditor::AddClick(TObject*) {
  if (!FCollection) return;
  FCollection->Add();
  UpdateListbox();
  SelectIndexes({FCollection->Count() - 1});
  SelectionToDesigner();
  if (Designer()) Designer()->Modified();
}

void TCollectionEditor::DeleteClick(TObject*) {
  std::vector<Integer> Sel = SelectedIndexes();
  if (!FCollection || Sel.empty()) return;
  // The inspector lets go of the items before they are freed.
  if (Designer() && FComponent) Designer()->SelectComponent(FComponent);
  FCollection->BeginUpdate();
  // Deleting from the highest index down keeps the remaining indexes valid: for 1 and 3, removing
  // 3 first leaves item 1 where it was.
  for (auto It = Sel.rbegin(); It != Sel.rend(); ++It) FCollection->Delete(*It);
  FCollection->EndUpdate();
  // Without this, UpdateListbox would carry the old positions over to items that moved into them.
  SelectIndexes({});
  UpdateListbox();
  // The item that took the first deleted one's place (or the new last one).
  if (FCollection->Count() > 0) SelectIndexes({std::min(Sel.front(), FCollection->Count() - 1)});
  SelectionToDesigner();
  if (Designer()) Designer()->Modified();
}

void TCollectionEditor::MoveSelected(Integer Delta) {
  std::vector<Integer> Sel = SelectedIndexes();
  if (!FCollection || Sel.empty()) return;
  // The selection moves as a whole or not at all: with rows 0 and 2 selected, Move Up does
  // nothing, even for row 2.
  if ((Delta < 0 && Sel.front() == 0) || (Delta > 0 && Sel.back() == FCollection->Count() - 1)) return;
  // Moving down starts with the last item so the items keep their order.
  if (Delta > 0) std::reverse(Sel.begin(), Sel.end());
  // Going up, rows 1 and 2 are handled in that order: 1 goes to 0, then 2 to 1. Sel is rewritten
  // through the reference, so it holds the new positions for SelectIndexes below.
  for (Integer& I : Sel) {
    FCollection->Items(I)->SetIndex(I + Delta);
    I += Delta;
  }
  UpdateListbox();
  SelectIndexes(Sel);
  SelectionToDesigner();
  if (Designer()) Designer()->Modified();
}

void TCollectionEditor::MoveUpClick(TObject*) { MoveSelected(-1); }
void TCollectionEditor::MoveDownClick(TObject*) { MoveSelected(+1); }

void TCollectionEditor::ListClick(TObject*) {
  if (FUpdating) return;
  UpdateButtons();
  SelectionToDesigner();
}

// FComponent is cleared before closing, so the destructor does not touch a component that may be
// gone by then. The emptied list also leaves no row whose index could be looked up in the null
// FCollection.
void TCollectionEditor::Detach() {
  if (FComponent) FComponent->RemoveFreeNotification(this);
  FComponent = nullptr;
  FCollection = nullptr;
  FList->GetItems()->Clear();
  if (FormState().Contains(fsModal))
    SetModalResult(mrCancel);
  else
    Close();
}

void TCollectionEditor::Notification(TComponent* AComponent, TOperation Operation) {
  TDesignWindow::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FComponent) Detach();
}

void TCollectionEditor::ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) {
  TDesignWindow::ItemDeleted(ADesigner, AItem);
  if (AItem && AItem == FComponent) Detach();
}

void TCollectionEditor::ItemsModified(IDesigner* ADesigner) {
  TDesignWindow::ItemsModified(ADesigner);
  // Display names follow the inspector's edits.
  if (FCollection && !FUpdating) UpdateListbox();
}

void TCollectionEditor::DesignerClosed(IDesigner* ADesigner, Boolean AGoingDormant) {
  if (ADesigner == Designer()) Detach();
  TDesignWindow::DesignerClosed(ADesigner, AGoingDormant);
}

// True means the action was handled here, even when Delete finds nothing selected.
Boolean TCollectionEditor::EditAction(TEditActionCode Action) {
  switch (Action) {
    case eaDelete:
      DeleteClick(nullptr);
      return true;
    case eaSelectAll: {
      std::vector<Integer> All;
      for (Integer I = 0; I < FList->GetItems()->Count(); ++I) All.push_back(I);
      SelectIndexes(All);
      SelectionToDesigner();
      return true;
    }
    default:
      return false;
  }
}

TEditStates TCollectionEditor::GetEditState() {
  TEditStates S;
  if (!SelectedIndexes().empty()) S.Include(esCanDelete);
  if (FList->GetItems()->Count() > 0) S.Include(esCanSelectAll);
  return S;
}

// A detached window can still be listed with a null collection; the check on ACollection keeps a
// search for null from finding it.
TCollectionEditor* FindCollectionEditor(TCollection* ACollection) {
  for (TCollectionEditor* E : OpenEditors())
    if (ACollection && E->Collection() == ACollection) return E;
  return nullptr;
}

TCollectionEditor* ShowCollectionEditor(IDesigner* ADesigner, TComponent* AComponent, TCollection* ACollection,
                                        const String& PropertyName) {
  if (!ACollection) return nullptr;
  TCollectionEditor* E = FindCollectionEditor(ACollection);
  if (!E) {
    // If the set-up throws, the window is deleted, and its destructor takes it off the open list,
    // so no half-prepared editor is found later.
    E = new TCollectionEditor(Application);
    try {
      E->SetDesigner(ADesigner);
      E->SetCollection(AComponent, ACollection, PropertyName);
    } catch (...) {
      delete E;
      throw;
    }
  } else {
    // A reused window gets the designer only; its component, property name and caption stay as
    // they were first set.
    E->SetDesigner(ADesigner);
  }
  E->Show();
  E->BringToFront();
  return E;
}
