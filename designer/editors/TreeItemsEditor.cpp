/*
 * Builds the modal dialog that edits a tree view's nodes and writes them back when the user
 * confirms. EditTreeItems loads the dialog's own tree from the view, runs the form, and assigns
 * the nodes back on OK. Inside the form, the tree selection drives ShowNode and Fill, which load
 * the edit fields, and the field handlers write to FCurrentNode. That pointer is the shared state:
 * it is null while fields are being loaded and must be cleared before its node is freed.
 */
#include "designer/editors/TreeItemsEditor.h"

#include <cstdint>

#include "designer/editors/EditorForms.h"
#include "platform/win/Windows.h"

using namespace editor_forms;

ZEL_IMPLEMENT_CLASS(TTreeItemsEdit, u"TreeItemsEditor")
ZEL_IMPLEMENT_CLASS(TTreeItemsComponentEditor, u"TreeItemsEditor")

namespace {
// Node data is kept as a plain integer in the pointer slot. It owns nothing and must not be
// dereferenced.
void* AsData(Integer V) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(V)); }
}  // namespace

TTreeItemsEdit::TTreeItemsEdit(TComponent* AOwner) : TForm(AOwner, 0) {
  SetCaption(u"Tree Items Editor");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(436);
  SetClientHeight(198);
  OnShow = Bind(this, &TTreeItemsEdit::FormShow);

  ImageList1 = new TImageList(this);
  ImageList1->SetName(u"ImageList1");
  ActionList1 = new TActionList(this);
  ActionList1->SetName(u"ActionList1");
  ActionList1->SetImages(ImageList1);
  using E = TTreeItemsEdit;
  actAdd = MakeAction(this, ActionList1, u"actAdd", u"Add", 0, &E::AddExecute);
  actAddChild = MakeAction(this, ActionList1, u"actAddChild", u"Add Child", 3, &E::AddChildExecute);
  actDelete = MakeAction(this, ActionList1, u"actDelete", u"Delete", 1, &E::DeleteExecute, &E::DeleteUpdate);
  actClear = MakeAction(this, ActionList1, u"actClear", u"Clear", 2, &E::ClearExecute, &E::ClearUpdate);

  ToolBar1 = Make<TToolBar>(this, this, u"ToolBar1", 0, 0, 436, 26);
  ToolBar1->SetImages(ImageList1);
  Integer N = 0;
  // The null entry becomes the separator between the adding and the removing buttons. It still
  // takes a number, so the names run from ToolButton1 to ToolButton5.
  for (TAction* A : {actAdd, actAddChild, static_cast<TAction*>(nullptr), actDelete, actClear}) {
    auto* B = new TToolButton(this);
    B->SetName(u"ToolButton" + IntToStr(++N));
    if (A)
      B->SetAction(A);
    else
      B->SetStyle(tbsSeparator);
    // Placing the button at the bar's right edge before parenting puts it after the ones already
    // there.
    B->SetLeft(ToolBar1->ClientWidth());
    B->SetParent(ToolBar1);
  }

  TV = Make<TTreeView>(this, this, u"TV", 8, 32, 180, 158);
  TV->SetIndent(19);
  TV->SetHideSelection(false);
  TV->OnChange = Bind(this, &TTreeItemsEdit::TVChange);

  GroupBox1 = Make<TGroupBox>(this, this, u"GroupBox1", 196, 30, 232, 128);
  GroupBox1->SetCaption(u"Item properties");
  Edit1 = Make<TEdit>(this, GroupBox1, u"Edit1", 100, 16, 124, 21);
  Edit2 = Make<TEdit>(this, GroupBox1, u"Edit2", 100, 38, 124, 21);
  Edit5 = Make<TEdit>(this, GroupBox1, u"Edit5", 100, 60, 124, 21);
  Edit3 = Make<TEdit>(this, GroupBox1, u"Edit3", 100, 82, 124, 21);
  Edit4 = Make<TEdit>(this, GroupBox1, u"Edit4", 100, 104, 124, 21);
  const std::pair<const char16_t*, TEdit*> Labels[] = {{u"Text", Edit1},        {u"Image Index", Edit2},
                                                       {u"Selected Index", Edit5}, {u"State Index", Edit3},
                                                       {u"Data", Edit4}};
  for (const auto& [Text, Edit] : Labels) {
    auto* L = new TLabel(this);
    L->SetCaption(Text);
    L->SetLeft(8);
    L->SetTop(Edit->Top() + 3);
    L->SetParent(GroupBox1);
    L->SetFocusControl(Edit);
  }
  Edit1->OnChange = Bind(this, &TTreeItemsEdit::Edit1Change);
  // The tags follow the order of the fields on screen, not the edits' names: Edit2 is 0, Edit5 is
  // 1, Edit3 is 2 and Edit4 is 3. Edit2Exit switches on these values, so both places must change
  // together.
  Integer Tag = 0;
  for (TEdit* Ed : {Edit2, Edit5, Edit3, Edit4}) {
    Ed->SetTag(Tag++);
    Ed->OnExit = Bind(this, &TTreeItemsEdit::Edit2Exit);
    Ed->OnKeyDown = Bind(this, &TTreeItemsEdit::Edit2KeyDown);
  }

  AddOkCancel(this, 272, 166, OkButton, CancelButton);
  // No node is current yet, so the fields start empty and disabled.
  Fill(nullptr);
}

// The tree gets its nodes after construction, so the fields are loaded again once the form is
// shown.
void TTreeItemsEdit::FormShow(TObject*) { Fill(TV->GetSelected()); }

// Skipping the current node avoids reloading the fields, which would overwrite text that has been
// typed but not stored.
void TTreeItemsEdit::ShowNode(TTreeNode* Node) {
  if (Node != FCurrentNode) Fill(Node);
}

void TTreeItemsEdit::Fill(TTreeNode* Node) {
  FCurrentNode = nullptr;  // the fields' change handlers leave the old node alone
  for (TEdit* E : {Edit1, Edit2, Edit3, Edit4, Edit5}) {
    E->SetEnabled(Node != nullptr);
    E->SetColor(Node ? clWindow : clBtnFace);
    if (!Node) E->SetText(String());
  }
  if (Node) {
    Edit1->SetText(Node->Text());
    Edit2->SetText(IntToStr(Node->ImageIndex()));
    Edit3->SetText(IntToStr(Node->StateIndex()));
    Edit4->SetText(IntToStr(static_cast<Integer>(reinterpret_cast<std::intptr_t>(Node->Data()))));
    Edit5->SetText(IntToStr(Node->SelectedIndex()));
  }
  FCurrentNode = Node;
  // FCurrentNode is already set here, so the change event raised by this selection finds the same
  // node in ShowNode and does not fill again.
  if (Node && TV->GetSelected() != Node) TV->SetSelected(Node);
}

void TTreeItemsEdit::TVChange(TObject*, TTreeNode*) { ShowNode(TV->GetSelected()); }

// The node text follows each keystroke, unlike the numeric fields, which are stored on exit or
// Enter.
void TTreeItemsEdit::Edit1Change(TObject*) {
  if (FCurrentNode) FCurrentNode->SetText(Edit1->Text());
}

void TTreeItemsEdit::Edit2Exit(TObject* Sender) {
  auto* E = dynamic_cast<TEdit*>(Sender);
  if (!E || !E->Enabled() || !FCurrentNode) return;
  // The conversion comes before any setter, so a failing text leaves the node as it was.
  const Integer V = StrToInt(E->Text());
  switch (E->Tag()) {
    case 0:
      FCurrentNode->SetImageIndex(V);
      break;
    case 1:
      FCurrentNode->SetSelectedIndex(V);
      break;
    case 2:
      FCurrentNode->SetStateIndex(V);
      break;
    case 3:
      FCurrentNode->SetData(AsData(V));
      break;
    default:
      break;
  }
}

void TTreeItemsEdit::Edit2KeyDown(TObject* Sender, Word& Key, TShiftState) {
  // Enter stores the number without the field losing focus.
  if (Key == VK_RETURN) Edit2Exit(Sender);
}

void TTreeItemsEdit::AddExecute(TObject*) {
  TTreeNode* S = TV->GetSelected();
  // Adding under the selected node's parent makes a sibling. With no selection, or a top-level
  // node selected, the parent is null and the new node lands at the root.
  TTreeNode* Node = TV->GetItems()->AddChild(S ? S->Parent() : nullptr, String());
  TV->SetSelected(Node);
  ShowNode(Node);
}

void TTreeItemsEdit::AddChildExecute(TObject*) {
  // Without a selection the parent is null, so this also adds a root node.
  TTreeNode* Node = TV->GetItems()->AddChild(TV->GetSelected(), String());
  TV->SetSelected(Node);
  ShowNode(Node);
}

void TTreeItemsEdit::DeleteUpdate(TObject*) { actDelete->SetEnabled(TV->GetSelected() != nullptr); }

void TTreeItemsEdit::DeleteExecute(TObject*) {
  TTreeNode* S = TV->GetSelected();
  if (!S) return;
  // Drops FCurrentNode before its node is freed. The tree may raise a change event during the
  // delete, and the handlers must not write to a dead node.
  Fill(nullptr);
  S->Delete();
  ShowNode(TV->GetSelected());
}

void TTreeItemsEdit::ClearUpdate(TObject*) { actClear->SetEnabled(TV->GetItems()->Count() > 0); }

void TTreeItemsEdit::ClearExecute(TObject*) {
  // The fields let go of the current node before all nodes are freed.
  Fill(nullptr);
  TV->GetItems()->Clear();
}

Boolean EditTreeItems(TCustomTreeView* View) {
  TTreeItemsEdit Dlg(nullptr);
  // The image lists are shared with the view, so the indexes typed in the dialog show the same
  // pictures as in the design.
  Dlg.TV->SetImages(View->GetImages());
  Dlg.TV->SetStateImages(View->GetStateImages());
  Dlg.TV->SetItems(View->GetItems());
  // On any result other than OK the view has not been touched, since the edits went to the
  // dialog's own tree.
  if (Dlg.ShowModal() != mrOk) return false;
  View->SetItems(Dlg.TV->GetItems());
  return true;
}

String TTreeItemsComponentEditor::GetVerb(Integer Index) {
  return Index == 0 ? String(u"&Items Editor...") : String();
}

void TTreeItemsComponentEditor::ExecuteVerb(Integer Index) {
  auto* View = dynamic_cast<TCustomTreeView*>(Component());
  // The chain stops at the first failing test, so a cancelled dialog does not mark the design
  // modified.
  if (Index == 0 && View && EditTreeItems(View) && Designer()) Designer()->Modified();
}
