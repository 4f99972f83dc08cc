// The list view's component editor and its items dialog: items added, deleted
// and cleared on a copy of the view's items, each item's caption, image index,
// state index, data and sub-items edited in fields; OK hands the copy back.
#pragma once

#include "platform/designtime/DesignEditors.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TListItemsEdit : public TForm {
  ZEL_DECLARE_CLASS(TListItemsEdit, TForm)
  explicit TListItemsEdit(TComponent* AOwner);

  // Shows Item in the fields (nullptr clears and disables them).
  void ShowItem(TListItem* Item);
  TListItem* CurrentItem() const { return FCurrentItem; }

  TListView* LV;
  TGroupBox *GroupBox1, *GroupBox2;
  TEdit *Edit1, *Edit2, *Edit3, *Edit4;
  TMemo* Memo1;
  TButton *OkButton, *CancelButton;
  TSpeedButton *AddButton, *DeleteButton, *ClearButton;
  TImageList* ImageList1;
  TActionList* ActionList1;
  TAction *actAdd, *actDelete, *actClear;

  void FormShow(TObject* Sender);
  void LVChange(TObject* Sender, TListItem* Item, TItemChange Change);
  void Memo1Change(TObject* Sender);
  // Stores the edit's number (Tag 1 image index, 2 state index, 3 data); a text
  // that is no integer raises the conversion error and keeps the old value.
  void Edit2Exit(TObject* Sender);
  void Edit2KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void AddExecute(TObject*);
  void DeleteExecute(TObject*);
  void DeleteUpdate(TObject*);
  void ClearExecute(TObject*);
  void ClearUpdate(TObject*);

 private:
  void Fill(TListItem* Item);
  TListItem* FCurrentItem = nullptr;
};

// Runs the dialog on View's items; true when OK replaced them.
Boolean EditListItems(TCustomListView* View);

class TListItemsComponentEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TListItemsComponentEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  void ExecuteVerb(Integer Index) override;
  String GetVerb(Integer Index) override;
  Integer GetVerbCount() override { return 2; }
};
