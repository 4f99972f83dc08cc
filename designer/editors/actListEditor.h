// The action list editor: a design window listing an action list's actions by
// category. It creates plain and standard actions, deletes, cuts, copies, pastes
// and reorders them, moves them between categories by drag and drop, and keeps
// the designer's selection in step with its list. Beside the edited list it shows
// the registered standard actions and a repository of user actions shared by all
// editors of the program: a data module kept in "ActionsRespository.dfm" beside
// the program, read by the first editor and written when the program ends. The
// window's layout is kept in the program's ini file, section "Action List Editor".
//
// Selection and rebuilding reach the designer through the window's own message
// (SyncMessage): several changes in a row end in one rebuild, and a change made
// while the window is busy (UpdateLock > 0) is handled once it is done.
#pragma once

#include <vector>

#include "platform/designtime/DesignEditors.h"
#include "platform/designtime/DesignWindows.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

// The editor's private message; WParam 0 passes the list's selection to the
// designer, 1 rebuilds the lists.
constexpr UINT SyncMessage = 0x464;

// Codes in the objects of the category list.
enum TCategoryCode : Integer { ccNamed = 0, ccNoCategory = 1, ccAllActions = 2 };

class TActionListEditor : public TDesignWindow {
  ZEL_DECLARE_CLASS(TActionListEditor, TDesignWindow)
  explicit TActionListEditor(TComponent* AOwner);
  ~TActionListEditor() override;
  void BeforeDestruction() override;

  TCustomActionList* ActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* Value);
  const std::vector<TContainedAction*>& SelectedActions() const { return FSelectedActions; }
  TActionList* RepositoryActions() const { return FRepositoryActions; }
  TImageList* RepositoryImages() const { return FRepositoryImages; }
  Boolean ShowCaptions() const { return FShowCaptions; }
  Integer UpdateLock() const { return FUpdateLock; }

  void RebuildCategories();
  void RebuildActions();
  void RebuildRepository();
  void RestoreSelection();
  void SelectionToDesigner();
  void PostSync(Integer Flag);
  String DisplayName(TContainedAction* A) const;
  // The selected category's text for a named category, else ''.
  String CurrentCategory();
  TContainedAction* NewAction(TClass ActionClass);
  void SelectNewAction(TContainedAction* A);
  void MoveAction(Integer From, Integer To);
  // Copies Source into Target (a new action of Source's class, owned by
  // Target's owner), its image too when both have image lists.
  TContainedAction* CopyAction(TCustomActionList* Target, TContainedAction* Source);
  // Drops the last image when an earlier one equals it pixel by pixel; answers
  // the index the last image's users should take.
  static Integer AddUniqueImage(TCustomImageList* Images);
  void PurgeRepositoryImages();

  // Drag and drop, as the controls' handlers call them (Item/Node/Index: the
  // target under the mouse, nullptr or -1 for none).
  Boolean AcceptOnActions(TObject* Source, TListItem* Target);
  void DropOnActions(TObject* Source, TListItem* Target);
  Boolean AcceptOnCategories(TObject* Source, Integer Index);
  void DropOnCategories(TObject* Source, Integer Index);
  Boolean AcceptOnRepository(TObject* Source, TTreeNode* Target);
  void DropOnRepository(TObject* Source, TTreeNode* Target);

  void LoadLayout();
  void SaveLayout();
  // The program's name with ".ini", beside the program.
  static String IniFileName();

  // IDesignNotification (the window's own designer closing closes it, as for
  // every design window).
  void ItemDeleted(IDesigner* ADesigner, TPersistent* AItem) override;
  void ItemsModified(IDesigner* ADesigner) override;

  TToolBar* ToolBar1;
  TPanel *PnlCategories, *Panel1, *PnlResources, *PnlRespository;
  TLabel *Label1, *Label2, *Label3, *Label4;
  TListBox* CatList;
  TListView* ActList;
  TTreeView *TV, *TVRes;
  TSplitter* Splitter1;
  TImageList* ImageList1;
  TActionList* ActionList1;
  TAction *actNew, *actDelete, *actMoveUp, *actMoveDown, *actCut, *actCopy, *actPaste, *actSelectAll,
      *actCopyStandard, *actShowToolbar, *actShowCaptions, *actDelRepository, *actCopyRepository, *actExpandAll,
      *acCollapseAll;
  TPopupMenu *PopupMenu1, *PopupMenu2, *PopupMenu3;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Activate() override;
  void WndProc(TMessage& Message) override;

  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyPress(TObject* Sender, Char& Key);
  void CatListClick(TObject* Sender);
  void ActListChange(TObject* Sender, TListItem* Item, TItemChange Change);
  void ActListDblClick(TObject* Sender);
  void ActListKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ListFocusChanged(TObject* Sender);
  void TVDblClick(TObject* Sender);
  void TVResChange(TObject* Sender, TTreeNode* Node);
  void TVResEnter(TObject* Sender);
  void TVResExit(TObject* Sender);
  void TVResKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void LabelClick(TObject* Sender);
  void ActionsDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept);
  void ActionsDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y);
  void CategoriesDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept);
  void CategoriesDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y);
  void RepositoryDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, Boolean& Accept);
  void RepositoryDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y);
  void TreeStartDrag(TObject* Sender, TDragObject*& DragObject);

  void NewExecute(TObject*);
  void CopyStandardExecute(TObject*);
  void CopyStandardUpdate(TObject*);
  void DeleteExecute(TObject*);
  void CutExecute(TObject*);
  void CopyExecute(TObject*);
  void PasteExecute(TObject*);
  void PasteUpdate(TObject*);
  void SelectedUpdate(TObject*);
  void SelectAllExecute(TObject*);
  void SelectAllUpdate(TObject*);
  void MoveUpExecute(TObject*);
  void MoveDownExecute(TObject*);
  void MoveUpUpdate(TObject*);
  void MoveDownUpdate(TObject*);
  void ShowToolbarExecute(TObject*);
  void ShowToolbarUpdate(TObject*);
  void ShowCaptionsExecute(TObject*);
  void ShowCaptionsUpdate(TObject*);
  void RepositoryNodeUpdate(TObject*);
  void CopyRepositoryExecute(TObject*);
  void DelRepositoryExecute(TObject*);
  void ExpandUpdate(TObject*);
  void ExpandAllExecute(TObject*);
  void CollapseAllExecute(TObject*);

 private:
  void FillStandardActions();
  void LoadRepository();
  void HandleSync(Integer Flag);
  void SelectRepositoryAction(TTreeNode* Node);
  std::vector<TListItem*> SelectedItems();
  Integer CategoryCode(Integer Index);
  // Where a dropped action goes: the category of the drop, and the index of the
  // action under the mouse when there is one.
  void PlaceDropped(TContainedAction* A, TContainedAction* Before);
  void PlaceInRepository(TContainedAction* A, TTreeNode* Target);
  static TContainedAction* NodeAction(TTreeNode* Node);
  static TClass NodeClass(TTreeNode* Node);
  String TreeState(TTreeView* Tree);
  void SetTreeState(TTreeView* Tree, const String& State);
  void UpdateLabelColours();

  TCustomActionList* FActionList = nullptr;
  Integer FUpdateLock = 0;
  std::vector<TContainedAction*> FSelectedActions;
  TActionList* FRepositoryActions = nullptr;
  TImageList* FRepositoryImages = nullptr;
  Boolean FShowCaptions = false;
  Boolean FDestroying = false;
};

// Registered for TActionList by RegisterStdDsnEditors.
class TActionListCmpEditor : public TComponentEditor {
  ZEL_DECLARE_CLASS(TActionListCmpEditor, TComponentEditor)
  using TComponentEditor::TComponentEditor;
  void ExecuteVerb(Integer Index) override;
  String GetVerb(Integer Index) override;
  Integer GetVerbCount() override { return 1; }
};

// Shows the editor of List: the open one, brought to the front, or a new one
// owned by the application.
TActionListEditor* ShowActionListEditor(TCustomActionList* List, IDesigner* Designer);
// The open editor of List, or nullptr.
TActionListEditor* FindActionListEditor(TCustomActionList* List);
// Where the repository and the ini file live; empty (the default) means beside
// the program. Tests that run side by side point it at a directory of their own.
extern String ActionEditorDirectory;
// The repository's file: "ActionsRespository.dfm" beside the program.
String ActionRepositoryFileName();
// Writes the repository module (or deletes the file when it holds no action).
void SaveActionRepository();
// Frees the open editors, saves the repository and frees it (the unit's end; the
// next editor reads the file again).
void CloseActionRepository();

// The unit's end: CloseActionRepository.
void actListEditor_Finalize();
