// The collection editor: a design window listing a collection's items ("0 -
// Name"), with Add, Delete, Move Up and Move Down. The items selected in the list
// are the designer's selection, so the inspector edits them while the window
// stays open (it is not modal); each change tells the designer (Modified). The
// window closes (and frees) itself when the component that owns the collection,
// or its designer, goes.
#pragma once

#include "platform/designtime/DesignWindows.h"
#include "platform/gui/StdCtrls.h"

class TCollectionEditor : public TDesignWindow {
  ZEL_DECLARE_CLASS(TCollectionEditor, TDesignWindow)
  explicit TCollectionEditor(TComponent* AOwner);
  ~TCollectionEditor() override;

  // What the window edits; the caption becomes "Editing Component.Property".
  void SetCollection(TComponent* AComponent, TCollection* ACollection, const String& APropertyName);
  TCollection* Collection() const { return FCollection; }
  TComponent* EditedComponent() const { return FComponent; }
  TListBox* ItemList() const { return FList; }

  // Reads the items into the list again, keeping the selected items.
  void UpdateListbox();
  // The selected items become the designer's selection (the component when none is).
  void SelectionToDesigner();
  void AddClick(TObject* Sender);
  void DeleteClick(TObject* Sender);
  void MoveUpClick(TObject* Sender);
  void MoveDownClick(TObject* Sender);
  void ListClick(TObject* Sender);

  void ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) override;
  void ItemsModified(IDesigner* ADesigner) override;
  void DesignerClosed(IDesigner* ADesigner, Boolean AGoingDormant) override;
  Boolean EditAction(TEditActionCode Action) override;
  TEditStates GetEditState() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<Integer> SelectedIndexes();
  void SelectIndexes(const std::vector<Integer>& Indexes);
  void MoveSelected(Integer Delta);
  void UpdateButtons();
  // The component or designer went: the window lets go of everything and closes.
  void Detach();

  TCollection* FCollection = nullptr;
  TComponent* FComponent = nullptr;
  String FPropertyName;
  TListBox* FList;
  TButton* FAdd;
  TButton* FDelete;
  TButton* FMoveUp;
  TButton* FMoveDown;
  Boolean FUpdating = false;
};

// Shows the collection editor of Collection (held by Component's property
// PropertyName): the open one when there is one, else a new one owned by the
// application.
TCollectionEditor* ShowCollectionEditor(IDesigner* ADesigner, TComponent* AComponent, TCollection* ACollection,
                                        const String& PropertyName);
// The open editor of Collection, or nullptr.
TCollectionEditor* FindCollectionEditor(TCollection* ACollection);
