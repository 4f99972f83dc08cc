// The list-view and tree-view item dialogs, run through their component editors
// with the modal hook: editing a copy, OK handing it back, Cancel leaving the
// control as it was, the field states and number conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "designer/editors/ListItemsEditor.h"
#include "designer/editors/TreeItemsEditor.h"
#include "platform/designtime/ColnEdit.h"
#include "platform/win/Windows.h"
#include "tests/platform/gui/ControlGallery.h"

namespace {

// Each test puts a filled control on the gallery form and calls RunDialog, which executes verb 0,
// passes the open dialog to a callback and closes it with the result the callback returns. Inside
// the callback the checks concern the dialog's own LV or TV; the control itself is checked only
// after RunDialog returns. The designer counts calls of Modified and still passes them to its base
// class, so a test can tell that OK reports one change and Cancel none.
class TCountingDesigner : public TDesignerDefaults {
 public:
  Integer ModifiedCount = 0;
  void Modified() override {
    ++ModifiedCount;
    TDesignerDefaults::Modified();
  }
};

// TDialog has to be named by the caller, since it cannot be deduced from a lambda passed as a
// std::function. Ran proves that the dialog really opened; without it a verb that did nothing
// would skip every check in Body and still pass.
template <class TDialog>
void RunDialog(TComponent* Control, IDesigner* D, std::function<TModalResult(TDialog*)> Body) {
  bool Ran = false;
  SetModalAnswerHook([&](const TModalRequest& R) -> int {
    auto* F = dynamic_cast<TDialog*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
    if (!F) {
      ADD_FAILURE() << "unexpected modal window";
      // Cancelling a foreign window lets the verb return, and Ran stays false.
      return IDCANCEL;
    }
    Ran = true;
    F->SetModalResult(Body(F));
    return 0;
  });
  GetComponentEditor(Control, D)->ExecuteVerb(0);
  // The hook refers to locals of this function, so it must be gone before they are.
  SetModalAnswerHook(nullptr);
  EXPECT_TRUE(Ran);
}

class ItemsEditors : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    // The editors are created with this designer, so it needs its root form before any test asks
    // for one.
    D.SetRoot(Form);
  }
  TCountingDesigner D;
};

TEST_F(ItemsEditors, ListItemsEditedAndHandedBack) {
  auto* View = Place<TListView>(u"View", 10, 10, 200, 120);
  for (const char16_t* C : {u"one", u"two"}) View->GetItems()->Add()->SetCaption(C);
  // This one sub-item is the single line Memo1 shows when "two" is selected later.
  View->GetItems()->Item(1)->SubItems()->Add(u"sub");
  auto E = GetComponentEditor(View, &D);
  ASSERT_EQ(E->GetVerbCount(), 2);
  EXPECT_EQ(E->GetVerb(0), u"&Items Editor...");
  EXPECT_EQ(E->GetVerb(1), u"Col&umns Editor...");

  RunDialog<TListItemsEdit>(View, &D, [](TListItemsEdit* Dlg) {
    EXPECT_EQ(Dlg->Caption(), u"TListView Items Editor");
    EXPECT_EQ(Dlg->LV->GetItems()->Count(), 2);
    // Nothing shown yet: the fields are off.
    EXPECT_EQ(Dlg->CurrentItem(), nullptr);
    EXPECT_FALSE(Dlg->Edit1->Enabled());
    EXPECT_EQ(Dlg->Edit1->GetColor(), clBtnFace);
    Dlg->actAdd->Execute();
    TListItem* New = Dlg->CurrentItem();
    EXPECT_NE(New, nullptr);
    EXPECT_TRUE(Dlg->Edit1->Enabled());
    // A new item starts without an image, which the field shows as -1.
    EXPECT_EQ(Dlg->Edit2->Text(), u"-1");
    Dlg->Edit1->SetText(u"three");
    Dlg->Edit2->SetText(u"5");
    // A number is taken over when its field is left. The test calls the exit handler itself, and
    // the sender tells it which field to convert: Edit2 is the image index, Edit4 the data value.
    Dlg->Edit2Exit(Dlg->Edit2);
    Dlg->Edit4->SetText(u"42");
    Dlg->Edit2Exit(Dlg->Edit4);
    // Each memo line becomes one sub-item, so these two lines give the count of 2 checked after
    // OK.
    Dlg->Memo1->GetLines()->SetTextStr(u"a\nb");
    // Not a number: the conversion error, the old value kept.
    Dlg->Edit2->SetText(u"five");
    EXPECT_THROW(Dlg->Edit2Exit(Dlg->Edit2), EConvertError);
    EXPECT_EQ(New->ImageIndex(), 5);
    // Another item fills the fields with its values.
    Dlg->LV->SetSelected(Dlg->LV->GetItems()->Item(1));
    EXPECT_EQ(Dlg->Edit1->Text(), u"two");
    EXPECT_EQ(Dlg->Memo1->GetLines()->Count(), 1);
    return mrOk;
  });
  ASSERT_EQ(View->GetItems()->Count(), 3);
  TListItem* Third = View->GetItems()->Item(2);
  EXPECT_EQ(Third->Caption(), u"three");
  EXPECT_EQ(Third->ImageIndex(), 5);
  // The number is stored in the pointer itself, not in memory it points to, hence the cast.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(Third->Data()), 42);
  EXPECT_EQ(Third->SubItems()->Count(), 2);
  // Several edits but one OK: the designer hears of a single change.
  EXPECT_EQ(D.ModifiedCount, 1);

  // Deleting: the next item, the new last one, then none.
  RunDialog<TListItemsEdit>(View, &D, [](TListItemsEdit* Dlg) {
    Dlg->LV->SetSelected(Dlg->LV->GetItems()->Item(2));
    Dlg->actDelete->Execute();
    // Nothing follows the deleted item 2, so the selection falls back to item 1.
    EXPECT_EQ(Dlg->CurrentItem(), Dlg->LV->GetItems()->Item(1));  // the new last
    EXPECT_EQ(Dlg->Edit1->Text(), u"two");
    Dlg->LV->SetSelected(Dlg->LV->GetItems()->Item(0));
    Dlg->actDelete->Execute();
    EXPECT_EQ(Dlg->CurrentItem()->Caption(), u"two");  // took the deleted one's place
    Dlg->actDelete->Execute();
    EXPECT_EQ(Dlg->CurrentItem(), nullptr);
    EXPECT_FALSE(Dlg->Edit1->Enabled());
    EXPECT_EQ(Dlg->Edit1->Text(), u"");
    Dlg->actDelete->Update();
    EXPECT_FALSE(Dlg->actDelete->GetEnabled());
    // Cancelled: the view keeps its items.
    return mrCancel;
  });
  EXPECT_EQ(View->GetItems()->Count(), 3);
  // Still 1 from the first dialog: Cancel reports nothing.
  EXPECT_EQ(D.ModifiedCount, 1);

  // Clear, then OK.
  RunDialog<TListItemsEdit>(View, &D, [](TListItemsEdit* Dlg) {
    Dlg->actClear->Update();
    EXPECT_TRUE(Dlg->actClear->GetEnabled());
    Dlg->actClear->Execute();
    EXPECT_EQ(Dlg->CurrentItem(), nullptr);
    return mrOk;
  });
  EXPECT_EQ(View->GetItems()->Count(), 0);

  // The columns verb opens the collection editor on Columns.
  E->ExecuteVerb(1);
  TCollectionEditor* Cols = FindCollectionEditor(View->GetColumns());
  ASSERT_NE(Cols, nullptr);
  EXPECT_EQ(Cols->Caption(), u"Editing View.Columns");
  // The collection editor is not run through the modal hook and stays open after the verb, so the
  // test deletes it.
  delete Cols;
}

TEST_F(ItemsEditors, TreeItemsEditedAndHandedBack) {
  auto* View = Place<TTreeView>(u"Tree", 10, 10, 200, 120);
  TTreeNode* Root = View->GetItems()->AddChild(nullptr, u"root");
  View->GetItems()->AddChild(Root, u"leaf");
  auto E = GetComponentEditor(View, &D);
  ASSERT_EQ(E->GetVerbCount(), 1);
  EXPECT_EQ(E->GetVerb(0), u"&Items Editor...");

  RunDialog<TTreeItemsEdit>(View, &D, [](TTreeItemsEdit* Dlg) {
    EXPECT_EQ(Dlg->TV->GetItems()->Count(), 2);
    EXPECT_FALSE(Dlg->Edit5->Enabled());
    // Add beside the selected node, Add Child under it.
    TTreeNode* Leaf = Dlg->TV->GetItems()->GetFirstNode()->GetNext();
    Dlg->TV->SetSelected(Leaf);
    EXPECT_EQ(Dlg->Edit1->Text(), u"leaf");
    Dlg->actAdd->Execute();
    TTreeNode* Sibling = Dlg->CurrentNode();
    // The same parent means the new node stands beside the leaf and not below it.
    EXPECT_EQ(Sibling->Parent(), Leaf->Parent());
    Dlg->Edit1->SetText(u"second");
    Dlg->actAddChild->Execute();
    TTreeNode* Child = Dlg->CurrentNode();
    EXPECT_EQ(Child->Parent(), Sibling);
    Dlg->Edit1->SetText(u"child");
    Dlg->Edit5->SetText(u"3");
    // Edit5 holds the selected-image index and goes through the same exit handler as the other
    // number fields.
    Dlg->Edit2Exit(Dlg->Edit5);
    Dlg->Edit4->SetText(u"7");
    Dlg->Edit2Exit(Dlg->Edit4);
    Dlg->Edit2->SetText(u"x");
    EXPECT_THROW(Dlg->Edit2Exit(Dlg->Edit2), EConvertError);
    // Nothing selected: a new top-level node.
    Dlg->TV->SetSelected(nullptr);
    Dlg->actAddChild->Execute();
    EXPECT_EQ(Dlg->CurrentNode()->Parent(), nullptr);
    Dlg->Edit1->SetText(u"top");
    return mrOk;
  });
  TTreeNodes* Nodes = View->GetItems();
  // The two original nodes and the three added: second, child and top.
  ASSERT_EQ(Nodes->Count(), 5);
  String Texts;
  // Text and level in walking order pin down the whole shape of the tree in one string.
  for (TTreeNode* N = Nodes->GetFirstNode(); N; N = N->GetNext()) Texts += N->Text() + u"/" + IntToStr(N->Level()) + u" ";
  EXPECT_EQ(Texts, u"root/0 leaf/1 second/1 child/2 top/0 ");
  // Three steps from the root: leaf, second, child.
  TTreeNode* Child = Nodes->GetFirstNode()->GetNext()->GetNext()->GetNext();
  EXPECT_EQ(Child->SelectedIndex(), 3);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(Child->Data()), 7);
  EXPECT_EQ(D.ModifiedCount, 1);

  // Cancel after clearing: nothing changes.
  RunDialog<TTreeItemsEdit>(View, &D, [](TTreeItemsEdit* Dlg) {
    Dlg->actClear->Execute();
    EXPECT_EQ(Dlg->TV->GetItems()->Count(), 0);
    EXPECT_EQ(Dlg->CurrentNode(), nullptr);
    return mrCancel;
  });
  // The dialog cleared its own copy, so all five nodes remain.
  EXPECT_EQ(View->GetItems()->Count(), 5);
  EXPECT_EQ(D.ModifiedCount, 1);
}

}  // namespace
