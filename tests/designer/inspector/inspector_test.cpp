// The object inspector over the real form designer: filling from one and from
// several selected components, categories, editing by typing and Enter (with the
// designer's modified state and undo), the events page with script procedure
// names, a read-only inspector, reference expansion, and a rendered picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/inspector/vfcPropCtrl.h"
#include "designer/vf_methProp.h"
#include "platform/designtime/PropertyCategories.h"
#include "tests/designer/DesignerFixture.h"

namespace {

class TCategorySink : public TObject {
 public:
  void Accept(TObject*, String& Name, Boolean& Accept) {
    if (Name == Hidden) Accept = false;
  }
  String Hidden;
};

class Inspector : public DesignerTest {
 protected:
  static void SetUpTestSuite() { RegisterScriptMethodEditor(); }
  void SetUp() override {
    DesignerTest::SetUp();
    Host = TCustomForm::CreateNew(nullptr);
    Host->SetBounds(600, 40, 280, 480);
    Insp = new TInspectorList(Host);
    Insp->SetBounds(0, 0, 270, 440);
    Insp->SetParent(Host);
    Host->Show();
    B1 = Add<TButton>(u"Button1", 10, 20, 75, 25);
    B2 = Add<TButton>(u"Button2", 10, 60, 90, 25);
    Designer->Modified();
    ProcessPendingMessages();
  }
  void TearDown() override {
    delete Host;
    DesignerTest::TearDown();
  }
  std::vector<String> Captions(TPropertyItem* Parent = nullptr) {
    std::vector<String> R;
    if (!Parent) Parent = Insp->Root();
    for (Integer I = 0; I < Parent->Count(); ++I) R.push_back(Parent->Items(I)->Caption);
    return R;
  }
  TPropertyNode* Row(const String& Name, TPropertyItem* Parent = nullptr) {
    if (!Parent) Parent = Insp->Root();
    for (Integer I = 0; I < Parent->Count(); ++I)
      if (Parent->Items(I)->Caption == Name) return dynamic_cast<TPropertyNode*>(Parent->Items(I));
    return nullptr;
  }
  void SelectRow(TPropertyItem* Item) {
    Insp->SetItemIndex(Insp->Root()->IndexOf(Item));
    ProcessPendingMessages();
  }
  void Select(std::initializer_list<TPersistent*> Items) {
    TDesignerSelections S;
    for (TPersistent* P : Items) S.Add(P);
    Designer->SetSelections(&S);
    ProcessPendingMessages();
  }
  TCustomForm* Host = nullptr;
  TInspectorList* Insp = nullptr;
  TButton* B1 = nullptr;
  TButton* B2 = nullptr;
};

TEST_F(Inspector, OneSelectedComponentFillsItsPublishedPropertiesInOrder) {
  Select({B1});
  ASSERT_EQ(Insp->Selected().size(), 1u);
  const std::vector<String> Shown = Captions();
  // The rows follow the class's published order, and the ones every user looks for are there.
  std::vector<String> Published;
  for (PPropInfo P : GetPropList(B1)) Published.push_back(P->Name);
  std::size_t At = 0;
  for (const String& S : Shown) {
    while (At < Published.size() && Published[At] != S) ++At;
    ASSERT_LT(At, Published.size()) << "out of order or unknown: " << std::string(S.begin(), S.end());
  }
  for (const char16_t* N : {u"Caption", u"Left", u"Name", u"Font", u"Visible"})
    EXPECT_NE(Row(N), nullptr) << std::string(N, N + std::char_traits<char16_t>::length(N));
  EXPECT_EQ(Row(u"OnClick"), nullptr) << "events belong to the events page";
  EXPECT_EQ(Row(u"Left")->Prop->GetValue(), u"10");

  // With categories the same properties sit under category rows; empty categories go.
  Insp->SetByCategories(true);
  ASSERT_FALSE(Insp->Categories().empty());
  Integer InCategories = 0;
  for (Integer I = 0; I < Insp->Root()->Count(); ++I) {
    auto* Cat = dynamic_cast<TCategoryNode*>(Insp->Root()->Items(I));
    ASSERT_NE(Cat, nullptr);
    EXPECT_GT(Cat->Count(), 0);
    InCategories += Cat->Count();
  }
  EXPECT_GE(InCategories, static_cast<Integer>(Shown.size()));
  // A handler can hide a category.
  const String Hidden = Insp->Root()->Items(0)->Caption;
  TCategorySink Sink;
  Sink.Hidden = Hidden;
  Insp->OnAcceptCategory = Bind(&Sink, &TCategorySink::Accept);
  Insp->SetByCategories(false);
  Insp->SetByCategories(true);
  for (const String& C : Captions()) EXPECT_NE(C, Hidden);
  Insp->OnAcceptCategory = {};
}

TEST_F(Inspector, TwoSelectedComponentsShowSharedPropertiesWithEmptyDifferingValues) {
  auto* E = Add<TEdit>(u"Edit1", 120, 20, 80, 21);
  Select({B1, E});
  EXPECT_EQ(Insp->Selected(), (std::vector<TPersistent*>{E, B1})) << "reverse order of the selection";
  EXPECT_EQ(Row(u"Default"), nullptr) << "an edit has no Default";
  EXPECT_EQ(Row(u"MaxLength"), nullptr) << "a button has no MaxLength";
  ASSERT_NE(Row(u"Top"), nullptr);
  EXPECT_TRUE(Row(u"Top")->Prop->AllEqual());
  EXPECT_FALSE(Row(u"Left")->Prop->AllEqual());
}

TEST_F(Inspector, TypingAndEnterChangesTheComponentMarksModifiedAndIsUndone) {
  Select({B1});
  const Integer UndoBefore = Designer->UndoCount();
  Designer->SetModifiedFlag(false);
  SelectRow(Row(u"Left"));
  ASSERT_EQ(Insp->PropEditor()->GetProperty(), Row(u"Left")->Prop);
  Insp->PropEditor()->SetFocus();
  Insp->PropEditor()->SelectAll();
  InjectText(u"37");
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  EXPECT_EQ(B1->Left(), 37);
  EXPECT_EQ(Designer->UndoCount(), UndoBefore + 1) << "the change was recorded";
  EXPECT_TRUE(Designer->ModifiedFlag());
  // The inspector follows the change and still shows the row.
  ASSERT_NE(Row(u"Left"), nullptr);
  EXPECT_EQ(Row(u"Left")->Prop->GetValue(), u"37");
  Designer->Undo();
  ProcessPendingMessages();
  auto* Again = dynamic_cast<TButton*>(Form->FindComponent(u"Button1"));
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->Left(), 10);
}

TEST_F(Inspector, EventsPageListsEventsWithTheDesignersScriptProcedures) {
  Insp->SetTypeSelector(tsEvents);
  Insp->SetIncludeRefs(false);
  Designer->SetScriptProc(B1, GetPropInfo(B1, u"OnClick"), u"Button1Click");
  Select({B1});
  ASSERT_NE(Row(u"OnClick"), nullptr);
  EXPECT_EQ(Row(u"Left"), nullptr);
  for (Integer I = 0; I < Insp->Root()->Count(); ++I) {
    auto* N = dynamic_cast<TPropertyNode*>(Insp->Root()->Items(I));
    ASSERT_NE(N, nullptr);
    EXPECT_EQ(N->Prop->GetPropType()->Kind, tkMethod);
  }
  String Proc;
  Designer->GetScriptProc(B1, GetPropInfo(B1, u"OnClick"), Proc);
  EXPECT_EQ(Row(u"OnClick")->Prop->GetValue(), Proc);
  EXPECT_EQ(Proc, u"Button1Click");

  // Setting the kinds makes the filter custom; the same page as the application builds it.
  Insp->SetTypeKinds(TTypeKinds{tkMethod});
  EXPECT_EQ(Insp->GetTypeSelector(), tsCustom);
  ASSERT_NE(Row(u"OnClick"), nullptr);
  // Typing a new name on the events page stores it as the event's script procedure.
  SelectRow(Row(u"OnClick"));
  Insp->PropEditor()->SetFocus();
  Insp->PropEditor()->SelectAll();
  InjectText(u"Go");
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  Designer->GetScriptProc(B1, GetPropInfo(B1, u"OnClick"), Proc);
  EXPECT_EQ(Proc, u"Go");
}

TEST_F(Inspector, ReadOnlyInspectorRefusesEveryChangingPath) {
  Select({B1});
  Insp->SetReadOnly(true);
  // Typing and Enter.
  SelectRow(Row(u"Left"));
  Insp->PropEditor()->SetFocus();
  Insp->PropEditor()->SelectAll();
  InjectText(u"55");
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  EXPECT_EQ(B1->Left(), 10);
  // Ctrl+Enter on the list and a double click right of the split line would
  // cycle a Boolean value.
  SelectRow(Row(u"Visible"));
  const Boolean Was = B1->Visible();
  Insp->SetFocus();
  KeyWith(VK_CONTROL, VK_RETURN);
  const TRect R = Insp->ItemRect(Insp->GetItemIndex());
  TPoint P = Insp->ClientToScreen(Point(Insp->GetSplitPos() + 40, R.Top + 5));
  AdvanceClock(1000);
  InjectMouseMove(P.X, P.Y);
  InjectDoubleClick(P.X, P.Y, 1);
  ProcessPendingMessages();
  EXPECT_EQ(B1->Visible(), Was);
  // The same double click changes the value once the inspector may edit.
  Insp->SetReadOnly(false);
  AdvanceClock(1000);
  InjectDoubleClick(P.X, P.Y, 1);
  ProcessPendingMessages();
  EXPECT_NE(B1->Visible(), Was);
}

TEST_F(Inspector, FontExpandsIntoSubPropertiesAndDestroyedItemsLeaveTheList) {
  Select({B1, B2});
  TPropertyNode* Font = Row(u"Font");
  ASSERT_NE(Font, nullptr);
  ASSERT_TRUE(Font->CanExpand());
  Font->SetExpanded(true);
  EXPECT_NE(Row(u"Size", Font), nullptr);
  EXPECT_NE(Row(u"Name", Font), nullptr);
  // The view survives a reselection.
  Select({B2});
  ASSERT_NE(Row(u"Font"), nullptr);
  EXPECT_TRUE(Row(u"Font")->GetExpanded());
  // A shown component that goes is dropped from the list before it is freed.
  Select({B1, B2});
  delete B2;
  B2 = nullptr;
  ProcessPendingMessages();
  EXPECT_EQ(Insp->Selected(), std::vector<TPersistent*>{B1});
}

TEST_F(Inspector, RendersValuesCategoriesAndADroppedList) {
  Insp->SetByCategories(true);
  Select({B1});
  Insp->Repaint();
  ProcessPendingMessages();
  EXPECT_TRUE(SaveWindowToPng(Host->Handle(), u"inspector.png"));
  Insp->SetByCategories(false);
  SelectRow(Row(u"Cursor"));
  Insp->Editor->DropDown();
  ProcessPendingMessages();
  ASSERT_TRUE(Insp->PropEditor()->DroppedDown());
  EXPECT_TRUE(SaveWindowToPng(Insp->PropEditor()->PickList()->Handle(), u"inspector_dropped.png"));
  Insp->PropEditor()->CloseUp(false);
}

}  // namespace
