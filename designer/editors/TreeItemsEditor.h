// The tree view's component editor and its items dialog: nodes added beside or
// under the selected one, deleted and cleared on a copy of the view's nodes,
// each node's text, image, selected and state index and data edited in fields;
// OK hands the copy back.
#pragma once

#include "platform/designtime/DesignEditors.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TTreeItemsEdit : public TForm {
  ZEL_DECLARE_CLASS(TTreeItemsEdit, TForm)
  explicit TTreeItemsEdit(TComponent* AOwner);

  // Shows Node in the fields (nullptr clears and disables them).
  void ShowNode(TTreeNode* Node);
  TTreeNode* CurrentNode() const { return FCurrentNode; }

  TToolBar* ToolBar1;
  TTreeView* TV;
  TGroupBox* GroupBox1;
  TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
  TButton *OkButton, *CancelButton;
  TImageList* ImageList1;
  TActionList* ActionList1;
  TAction *actAdd, *actAddChild, *actDelete, *actClear;

  void FormShow(TObject* Sender);
  void TVChange(TObject* Sender, TTreeNode* Node);
  void Edit1Change(TObject* Sender);
  // Stores the edit's number by Tag (0 image, 1 selected, 2 state index, 3
  // data); a text that is no integer raises the conversion error.
  void Edit2Exit(TObject* Sender);
  void Edit2KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void AddExecute(TObject*);
  void AddChildExecute(TObject*);
  void DeleteExecute(TObject*);
  void DeleteUpdate(TObject*);
  void ClearExecute(TObject*);
  void ClearUpdate(TObject*);

 private:
  void Fill(TTreeNode* Node);
  TTreeNode* FCurrentNode = nullptr;
};

// Runs the dialog on View's nodes; true when OK replaced them.
Boolean EditTreeItems(TCustomTreeView* View);

class TTreeItemsComponentEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TTreeItemsComponentEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  void ExecuteVerb(Integer Index) override;
  String GetVerb(Integer Index) override;
  Integer GetVerbCount() override { return 1; }
};
