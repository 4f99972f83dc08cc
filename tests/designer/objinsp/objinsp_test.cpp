// The object inspector over the real form designer: filling from one and from
// several selected components, categories, editing by typing and Enter (with the
// designer's modified state and undo), the events page with script procedure
// names, a read-only inspector, reference expansion, and a rendered picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <functional>
#include <map>

#include "designer/editors/vf_StdEditors.h"
#include "designer/objinsp/vfcPropCtrl.h"
#include "designer/vf_methProp.h"
#include "platform/designtime/PropertyCategories.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/SysUtils.h"
#include "tests/designer/DesignerFixture.h"

namespace {

class TCategorySink : public TObject {
 public:
  void Accept(TObject*, String& Name, Boolean& Accept) {
    if (Name == Hidden) Accept = false;
    if (Name == Failing) throw Exception(u"no editor");
  }
  String Hidden, Failing;
};

// Upper-cases what the editor writes and records the row it was written for.
class TValueSink : public TObject {
 public:
  void Hook(TObject*, TPropertyNode* Node, String& Value) {
    Rows.push_back(Node ? Node->Caption : String(u"?"));
    Value = UpperCase(Value);
  }
  std::vector<String> Rows;
};

class Inspector : public DesignerTest {
 protected:
  static void SetUpTestSuite() {
    RegisterScriptMethodEditor();
    RegisterExtPropertyEditors();
    // A few of the categories the standard registration fills, in place of all its
    // filters, so the rows each category claims are known here; Font sits in two.
    static const bool Once = [] {
      PropertyCategoryList()->ClearFilters();
      RegisterPropertiesInCategory(u"Layout", {u"Left", u"Top", u"Width", u"Height", u"Align", u"Anchors"});
      RegisterPropertiesInCategory(u"Visual", {u"Color", u"Font", u"Cursor", u"Visible"});
      RegisterPropertyInCategory(u"Localizable", u"Font");
      return true;
    }();
    (void)Once;
  }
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
    SetModalAnswerHook(nullptr);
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
  // A row of the flattened list by its path ("Font\\Size").
  Integer RowIndex(const String& Path) {
    for (Integer I = 0; I < Insp->GetItemCount(); ++I)
      if (Insp->Root()->VisibleItems(I)->GetPath() == u"\\" + Path) return I;
    return -1;
  }
  // A click in the list's client coordinates, as the user makes it.
  void ClickList(Integer X, Integer Y) { ClickScreen(Insp->ClientToScreen(Point(X, Y))); }
  void ClickName(const String& Path) {
    const Integer I = RowIndex(Path);
    ASSERT_GE(I, 0) << StringToUtf8(Path);
    if (I < Insp->GetTopItem() || I >= Insp->GetTopItem() + Insp->VisibleItemCount()) Insp->SetTopItem(I);
    const TRect R = Insp->ItemRect(I);
    ClickList(Insp->ItemIndent(I) + 4, (R.Top + R.Bottom) / 2);
  }
  // Types over the selected row's value in the editor and presses Enter.
  void TypeValue(const String& Text) {
    Insp->PropEditor()->SetFocus();
    Insp->PropEditor()->SelectAll();
    InjectText(Text);
    InjectKey(VK_RETURN);
    ProcessPendingMessages();
  }
  // A click on a screen point, after a pause that makes it no double click.
  static void ClickScreen(TPoint P) {
    AdvanceClock(1000);
    InjectMouseMove(P.X, P.Y);
    InjectClick(P.X, P.Y);
    ProcessPendingMessages();
  }
  void ClickEditorButton() {
    TCustomPropertyEdit* Ed = Insp->PropEditor();
    ClickScreen(Ed->ClientToScreen(Point(Ed->ButtonRect().Left + 4, Ed->ClientHeight() / 2)));
  }
  // Answers each modal form with the handler for its name and records the names.
  void Answer(std::map<String, std::function<void(TCustomForm*)>> Handlers) {
    SetModalAnswerHook([this, Handlers](const TModalRequest& R) {
      auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
      if (!F) return 0;
      Opened.push_back(F->Name());
      auto It = Handlers.find(F->Name());
      if (It == Handlers.end()) F->SetModalResult(mrCancel);
      else It->second(F);
      return 0;
    });
  }
  TPopupListbox* List() { return Insp->PropEditor()->PickList(); }
  Boolean ListShown() { return List() && List()->HandleAllocated() && IsWindowVisible(List()->Handle()); }
  // Non-background pixels of a cell: something is written there.
  Integer InkIn(const TRect& R) {
    Insp->Repaint();
    ProcessPendingMessages();
    HDC DC = GetDC(Insp->Handle());
    const COLORREF Back = static_cast<COLORREF>(ColorToRGB(Insp->GetColor()));
    Integer N = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) N += GetPixel(DC, X, Y) != Back;
    ReleaseDC(Insp->Handle(), DC);
    return N;
  }
  TRect ValueCell(const String& Path) {
    TRect R = Insp->ItemRect(RowIndex(Path));
    R.Left = Insp->GetSplitPos() + 3;
    R.Top += 2;
    R.Bottom -= 2;
    return R;
  }

  TCustomForm* Host = nullptr;
  TInspectorList* Insp = nullptr;
  std::vector<String> Opened;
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

  // Without categories the list names the categories that claimed a row, in their order.
  EXPECT_EQ(Insp->Categories(), (std::vector<String>{u"Layout", u"Localizable", u"Visual", u"Miscellaneous"}));
  // A hidden platform category hides its rows.
  PropertyCategoryList()->SetVisible(u"Layout", false);
  Select({B2});
  EXPECT_EQ(Row(u"Left"), nullptr);
  EXPECT_NE(Row(u"Caption"), nullptr);
  PropertyCategoryList()->SetVisible(u"Layout", true);
  Select({B1});

  // With categories the same properties sit under category rows, in published
  // order; empty categories go, a row claimed twice shows twice, the rest is
  // miscellaneous. The names come from the last row up.
  Insp->SetByCategories(true);
  EXPECT_EQ(Captions(), (std::vector<String>{u"Layout", u"Localizable", u"Visual", u"Miscellaneous"}));
  EXPECT_EQ(Insp->Categories(), (std::vector<String>{u"Miscellaneous", u"Visual", u"Localizable", u"Layout"}));
  EXPECT_EQ(Captions(Insp->Root()->Items(0)),
            (std::vector<String>{u"Left", u"Top", u"Width", u"Height", u"Align", u"Anchors"}));
  EXPECT_EQ(Captions(Insp->Root()->Items(1)), std::vector<String>{u"Font"});
  EXPECT_NE(Row(u"Font", Insp->Root()->Items(2)), nullptr);
  EXPECT_NE(Row(u"Caption", Insp->Root()->Items(3)), nullptr);
  EXPECT_EQ(Row(u"Left", Insp->Root()->Items(3)), nullptr);
  Integer InCategories = 0;
  for (Integer I = 0; I < Insp->Root()->Count(); ++I) InCategories += Insp->Root()->Items(I)->Count();
  EXPECT_EQ(InCategories, static_cast<Integer>(Shown.size()) + 1);
  // Collapsing a category keeps its rows.
  Insp->Root()->Items(0)->SetExpanded(true);
  Insp->Root()->Items(0)->SetExpanded(false);
  EXPECT_EQ(Insp->Root()->Items(0)->Count(), 6);
  // A handler can hide a category.
  TCategorySink Sink;
  Sink.Hidden = u"Visual";
  Insp->OnAcceptCategory = Bind(&Sink, &TCategorySink::Accept);
  Insp->SetByCategories(false);
  Insp->SetByCategories(true);
  EXPECT_EQ(Captions(), (std::vector<String>{u"Layout", u"Localizable", u"Miscellaneous"}));
  Insp->OnAcceptCategory = {};
}

TEST_F(Inspector, AFailingFillIsReportedAndKeepsWhatWasBuilt) {
  Insp->SetByCategories(true);
  TCategorySink Sink;
  Sink.Failing = u"Visual";
  Insp->OnAcceptCategory = Bind(&Sink, &TCategorySink::Accept);
  ClearHeadlessMessageBoxes();
  Select({B1});
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Caption, u"Property Error");
  EXPECT_EQ(HeadlessMessageBoxes()[0].Text, u"Possibly no one property editor registered by system");
  EXPECT_EQ(HeadlessMessageBoxes()[0].Type & MB_ICONERROR, static_cast<unsigned>(MB_ICONERROR));
  EXPECT_GE(Insp->Root()->Count(), 1) << "the category rows made before the failure stay";
  Insp->OnAcceptCategory = {};
  Select({B2});
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_NE(Row(u"Caption", Insp->Root()->Items(Insp->Root()->Count() - 1)), nullptr);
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
  // The shared value is written, the differing one is left empty.
  Insp->SetItemIndex(0);
  E->SetTop(B1->Top());
  Select({B1, E});
  EXPECT_GT(InkIn(ValueCell(u"Top")), 10);
  EXPECT_EQ(InkIn(ValueCell(u"Left")), 0) << StringToUtf8(Insp->SelectedItem()->GetPath());
}

TEST_F(Inspector, TypingAndEnterChangesTheComponentMarksModifiedAndIsUndone) {
  Select({B1});
  const Integer UndoBefore = Designer->UndoCount();
  Designer->SetModifiedFlag(false);
  SelectRow(Row(u"Left"));
  ASSERT_EQ(Insp->PropEditor()->GetProperty(), Row(u"Left")->Prop);
  TypeValue(u"37");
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
  // The restored form holds new components: nothing shown is one that went.
  for (TPersistent* P : Insp->Selected()) EXPECT_EQ(P, Again);
  ASSERT_NE(Row(u"Left"), nullptr);
  EXPECT_EQ(Row(u"Left")->Prop->GetValue(), u"10");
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
  TypeValue(u"Go");
  Designer->GetScriptProc(B1, GetPropInfo(B1, u"OnClick"), Proc);
  EXPECT_EQ(Proc, u"Go");
}

TEST_F(Inspector, ReadOnlyInspectorRefusesEveryChangingPath) {
  Select({B1});
  Insp->SetReadOnly(true);
  // Typing and Enter.
  SelectRow(Row(u"Left"));
  TypeValue(u"55");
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
  EXPECT_NE(Row(u"Name", Font), nullptr);
  // A sub-row edits the fonts of every selected item.
  SelectRow(Row(u"Size", Font));
  TypeValue(u"14");
  EXPECT_EQ(B1->GetFont()->GetSize(), 14);
  EXPECT_EQ(B2->GetFont()->GetSize(), 14);
  ASSERT_NE(Row(u"Font"), nullptr);
  EXPECT_TRUE(Row(u"Font")->GetExpanded());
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
  // The properties page as the application sets it up, with categories and the
  // Cursor value list open.
  Insp->SetSplitPos(100);
  Insp->SetByCategories(true);
  Select({B1});
  TCategoryNode* Cat = nullptr;
  TPropertyNode* Cursor = nullptr;
  for (Integer I = 0; I < Insp->Root()->Count() && !Cursor; ++I) {
    Cat = dynamic_cast<TCategoryNode*>(Insp->Root()->Items(I));
    Cursor = Row(u"Cursor", Cat);
  }
  ASSERT_NE(Cursor, nullptr);
  for (Integer I = 0; I < Insp->Root()->Count(); ++I) Insp->Root()->Items(I)->SetExpanded(true);
  Insp->SetItemIndex(Insp->Root()->IndexOf(Row(u"Cursor", Cat)));
  ProcessPendingMessages();
  Insp->PropEditor()->SetFocus();
  KeyWith(VK_MENU, VK_DOWN);
  ASSERT_TRUE(ListShown());
  // Category rows are drawn in their colour, values beside names.
  const TRect CatRow = Insp->ItemRect(0);
  EXPECT_GT(InkIn(CatRow), 10);
  TRect Area = Host->BoundsRect();
  const TRect L = List()->BoundsRect();
  UnionRect(Area, Area, L);
  EXPECT_TRUE(SaveScreenToPng(Area, u"inspector.png"));
  Insp->PropEditor()->CloseUp(false);
}

TEST_F(Inspector, ValueListsDropDownAndAreChosenByKeyboardAndMouse) {
  auto* Menu = new TPopupMenu(Form);
  Menu->SetName(u"PopupMenu1");
  auto* Menu2 = new TPopupMenu(Form);
  Menu2->SetName(u"PopupMenu2");
  Select({B1});
  const struct {
    const char16_t* Name;
    const char16_t* Typed;  // type-ahead in the open list
    const char16_t* Clicked;
  } Cases[] = {{u"Align", u"alB", u"alNone"},
               {u"Visible", u"F", u"True"},
               {u"Color", u"clRed", u"clBlue"},
               {u"Cursor", u"crHandP", u"crCross"},
               {u"PopupMenu", u"PopupMenu2", u"PopupMenu1"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(StringToUtf8(C.Name));
    ClickName(C.Name);
    ASSERT_EQ(Insp->SelectedItem()->Caption, C.Name);
    TCustomPropertyEdit* Ed = Insp->PropEditor();
    ASSERT_EQ(Ed->GetEditStyle(), iePickList);
    Ed->SetFocus();
    KeyWith(VK_MENU, VK_DOWN);
    ASSERT_TRUE(ListShown());
    AdvanceClock(5000);
    InjectText(C.Typed);
    InjectKey(VK_RETURN);
    ProcessPendingMessages();
    EXPECT_FALSE(ListShown());
    const String Typed(C.Typed);
    EXPECT_EQ(Row(C.Name)->Prop->GetValue().substr(0, Typed.size()), Typed);

    ClickEditorButton();
    ASSERT_TRUE(ListShown());
    const Integer I = List()->GetItems()->IndexOf(C.Clicked);
    ASSERT_GE(I, 0);
    List()->SetTopIndex(I);
    const TRect IR = List()->ItemRect(I);
    // The list is a top-level popup: its window rectangle is its place on the screen.
    const TRect LR = GetWindowRect(List()->Handle());
    EXPECT_NEAR(LR.Left, Ed->ClientToScreen(Point(0, 0)).X, 4) << "the list drops below the editor";
    ClickScreen(Point(LR.Left + IR.Left + 5, LR.Top + (IR.Top + IR.Bottom) / 2));
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(Row(C.Name)->Prop->GetValue(), C.Clicked);
  }
  EXPECT_EQ(B1->Align(), alNone);
  EXPECT_TRUE(B1->Visible());
  EXPECT_EQ(B1->GetColor(), clBlue);
  EXPECT_EQ(B1->GetCursor(), crCross);
  EXPECT_EQ(B1->PopupMenu(), Menu);
}

TEST_F(Inspector, SetsFontsAndReferencesExpandAndAStringListOpensItsEditor) {
  Select({B1});
  // A set expands into its elements, each a Boolean row.
  TPropertyNode* Anchors = Row(u"Anchors");
  ASSERT_NE(Anchors, nullptr);
  Anchors->SetExpanded(true);
  EXPECT_EQ(Captions(Row(u"Anchors")), (std::vector<String>{u"akLeft", u"akTop", u"akRight", u"akBottom"}));
  EXPECT_EQ(Row(u"akRight", Row(u"Anchors"))->Prop->GetValue(), u"False");
  // Ctrl and the plus key fold the selected row.
  SelectRow(Row(u"Anchors"));
  Insp->SetFocus();
  KeyWith(VK_CONTROL, 187);
  EXPECT_FALSE(Row(u"Anchors")->GetExpanded());

  // A reference expands into the component it names, its rows coloured apart.
  auto* Menu = new TPopupMenu(Form);
  Menu->SetName(u"PopupMenu1");
  B1->SetPopupMenu(Menu);
  Select({B1});
  TPropertyNode* Ref = Row(u"PopupMenu");
  ASSERT_TRUE(Ref->CanExpand());
  Ref->SetExpanded(true);
  ASSERT_NE(Row(u"AutoPopup", Row(u"PopupMenu")), nullptr);
  Insp->SetExpandRefs(false);
  EXPECT_FALSE(Row(u"PopupMenu")->CanExpand());

  // The dialog button of a string list opens the list's editor.
  auto* Memo = Add<TMemo>(u"Memo1", 200, 20, 120, 80);
  Select({Memo});
  ClickName(u"Lines");
  TCustomPropertyEdit* Ed = Insp->PropEditor();
  ASSERT_EQ(Ed->GetEditStyle(), ieEllipsis);
  Answer({{u"StrEditDlg", [&](TCustomForm* F) {
             auto* M = dynamic_cast<TCustomEdit*>(F->FindComponent(u"Memo"));
             ASSERT_NE(M, nullptr);
             M->SetFocus();
             ProcessPendingMessages();
             M->SelectAll();
             InjectText(u"one");
             InjectKey(VK_RETURN);
             InjectText(u"two");
             ProcessPendingMessages();
             dynamic_cast<TButton*>(F->FindComponent(u"OKButton"))->Click();
           }}});
  ClickEditorButton();
  EXPECT_EQ(Opened, std::vector<String>{u"StrEditDlg"});
  ASSERT_EQ(Memo->GetLines()->Count(), 2);
  EXPECT_EQ(Memo->GetLines()->Strings(1), u"two");
}

TEST_F(Inspector, EventsPageExpandsReferencesIntoTheirEvents) {
  auto* Menu = new TPopupMenu(Form);
  Menu->SetName(u"PopupMenu1");
  B1->SetPopupMenu(Menu);
  Insp->SetTypeSelector(tsEvents);
  Select({B1});
  // Events and, with IncludeRefs, the references; nothing else.
  for (Integer I = 0; I < Insp->Root()->Count(); ++I) {
    auto* N = dynamic_cast<TPropertyNode*>(Insp->Root()->Items(I));
    EXPECT_TRUE(N->Prop->GetPropType()->Kind == tkMethod || IsReferenceProp(N->Prop)) << StringToUtf8(N->Caption);
  }
  TPropertyNode* Ref = Row(u"PopupMenu");
  ASSERT_NE(Ref, nullptr);
  Ref->SetExpanded(true);
  EXPECT_NE(Row(u"OnPopup", Row(u"PopupMenu")), nullptr);
  EXPECT_EQ(Row(u"AutoPopup", Row(u"PopupMenu")), nullptr);
  Insp->SetIncludeRefs(false);
  EXPECT_EQ(Row(u"PopupMenu"), nullptr);
}

TEST_F(Inspector, ReadOnlyRefusesDialogsAndStatusClicks) {
  auto* Memo = Add<TMemo>(u"Memo1", 200, 20, 120, 80);
  Select({Memo});
  Answer({});
  Insp->SetReadOnly(true);
  // Ctrl+Enter on the list opens no dialog.
  ClickName(u"Lines");
  Insp->SetFocus();
  KeyWith(VK_CONTROL, VK_RETURN);
  EXPECT_TRUE(Opened.empty());
  // The Boolean image of a row that is not selected: a click selects the row only.
  const Boolean Was = Memo->Visible();
  auto ClickStatus = [&] {
    Insp->SetItemIndex(RowIndex(u"Lines"));
    Insp->SetTopItem(RowIndex(u"Visible") - 2);
    const TRect R = Insp->ItemRect(RowIndex(u"Visible"));
    ClickList(Insp->GetSplitPos() + 4, (R.Top + R.Bottom) / 2);
  };
  ClickStatus();
  EXPECT_EQ(Insp->SelectedItem()->Caption, u"Visible");
  EXPECT_EQ(Memo->Visible(), Was);
  ASSERT_GT(Insp->PropEditor()->GetStatusWidth(), 4);
  // The same clicks act once the inspector may edit.
  Insp->SetReadOnly(false);
  ClickStatus();
  EXPECT_NE(Memo->Visible(), Was);
  ClickName(u"Lines");
  Insp->SetFocus();
  KeyWith(VK_CONTROL, VK_RETURN);
  EXPECT_EQ(Opened, std::vector<String>{u"StrEditDlg"});
}

TEST_F(Inspector, TheFirstSelectedIsTakenFromTheShownItems) {
  // A selection that starts with a hole: the top rows belong to the first real item.
  Insp->OnChangeSelection = [&](TObject*, IDesignerSelections*& S) {
    static TDesignerSelections WithHole;
    WithHole.Clear();
    WithHole.Add(nullptr);
    for (Integer I = 0; S && I < S->Count(); ++I) WithHole.Add(S->Get(I));
    S = &WithHole;
  };
  Insp->SetByCategories(true);
  Select({B1});
  EXPECT_EQ(Insp->Nodes()->FirstSelected, B1);
  EXPECT_EQ(Insp->Selected(), std::vector<TPersistent*>{B1});
  EXPECT_FALSE(Insp->Categories().empty());
  Insp->OnChangeSelection = {};
}

TEST_F(Inspector, TheViewSurvivesAReselection) {
  Select({B1});
  Row(u"Font")->SetExpanded(true);
  Insp->SetSplitPos(130);
  SelectRow(Row(u"Size", Row(u"Font")));
  Select({B2});
  ASSERT_NE(Row(u"Font"), nullptr);
  EXPECT_TRUE(Row(u"Font")->GetExpanded());
  EXPECT_EQ(Insp->GetSplitPos(), 130);
  ASSERT_NE(Insp->SelectedItem(), nullptr);
  EXPECT_EQ(Insp->SelectedItem()->GetPath(), u"\\Font\\Size");
  EXPECT_EQ(Insp->PropEditor()->GetProperty(), dynamic_cast<TPropertyNode*>(Insp->SelectedItem())->Prop);
}

TEST_F(Inspector, IncrementalSearchAmongSiblings) {
  Select({B1});
  ClickName(u"Caption");
  Insp->SetFocus();
  InjectKey(VK_TAB);
  ProcessPendingMessages();
  ASSERT_TRUE(Insp->GetSearchMode());
  InjectText(u"f");
  InjectText(u"O");
  ProcessPendingMessages();
  EXPECT_EQ(Insp->SelectedItem()->Caption, u"Font");
  EXPECT_EQ(Insp->SearchText(), u"fO");
  // Right opens the row, Left folds it; a miss changes nothing.
  InjectKey(VK_RIGHT);
  ProcessPendingMessages();
  EXPECT_TRUE(Row(u"Font")->GetExpanded());
  InjectKey(VK_LEFT);
  ProcessPendingMessages();
  EXPECT_FALSE(Row(u"Font")->GetExpanded());
  InjectText(u"z");
  ProcessPendingMessages();
  EXPECT_EQ(Insp->SelectedItem()->Caption, u"Font");
  InjectKey(VK_BACK);
  InjectKey(VK_BACK);
  InjectText(u"h");
  ProcessPendingMessages();
  EXPECT_EQ(Insp->SelectedItem()->Caption.substr(0, 1), u"H");
  InjectKey(VK_TAB);
  ProcessPendingMessages();
  EXPECT_FALSE(Insp->GetSearchMode());
}

TEST_F(Inspector, HintsShowTruncatedNamesAndValuesButNotTheSelectedValue) {
  B1->SetHint(u"A hint far longer than the value column of the inspector shows at this width");
  Select({B1});
  Insp->SetSplitPos(60);
  SelectRow(Row(u"Caption"));
  auto Ask = [&](const String& Path, Integer X, TvqHintData& D) {
    const TRect R = Insp->ItemRect(RowIndex(Path));
    const Integer Y = (R.Top + R.Bottom) / 2;
    return Insp->Perform(VQM_HINTREQUEST, static_cast<WPARAM>(MAKELONG(X, Y)), reinterpret_cast<LPARAM>(&D));
  };
  TvqHintData D;
  Ask(u"ParentShowHint", 20, D);
  EXPECT_EQ(D.Text, u"ParentShowHint");
  EXPECT_EQ(D.HintRect.Right, 60);
  EXPECT_EQ(D.PosRect.Left, D.HintRect.Left + 5);
  D = {};
  Ask(u"Top", 20, D);
  EXPECT_EQ(D.Text, u"") << "a name that fits";
  D = {};
  Ask(u"Hint", 100, D);
  EXPECT_EQ(D.Text, B1->Hint());
  EXPECT_EQ(D.HintRect.Left, 60);
  D = {};
  D.Text = u"untouched";
  SelectRow(Row(u"Hint"));
  Ask(u"Hint", 100, D);
  EXPECT_EQ(D.Text, u"untouched") << "the editor shows the selected value";
}

TEST_F(Inspector, ValuesChangedOnTheSurfaceReachTheEditor) {
  Select({B1});
  SelectRow(Row(u"Left"));
  ASSERT_EQ(Insp->PropEditor()->Text(), u"10");
  B1->SetLeft(44);
  Designer->Modified();
  ProcessPendingMessages();
  EXPECT_EQ(Insp->PropEditor()->Text(), u"44");
  EXPECT_EQ(Insp->SelectedItem()->Caption, u"Left");
}

TEST_F(Inspector, ValueHooksMayChangeWhatIsWritten) {
  TValueSink Sink;
  Insp->OnSetPropValueA = Bind(&Sink, &TValueSink::Hook);
  Insp->OnSetPropValueW = Bind(&Sink, &TValueSink::Hook);
  Select({B1});
  SelectRow(Row(u"Hint"));
  TypeValue(u"go on");
  EXPECT_EQ(B1->Hint(), u"GO ON");
  ASSERT_FALSE(Sink.Rows.empty());
  EXPECT_EQ(Sink.Rows.back(), u"Hint");
}

TEST_F(Inspector, AFixedComponentIsShownAloneUntilItGoes) {
  Insp->SetComponent(B2);
  EXPECT_EQ(Insp->Selected(), std::vector<TPersistent*>{B2});
  Select({B1});
  EXPECT_EQ(Insp->Selected(), std::vector<TPersistent*>{B2}) << "the designer's selection is not followed";
  delete B2;
  B2 = nullptr;
  ProcessPendingMessages();
  EXPECT_EQ(Insp->GetComponent(), nullptr);
  EXPECT_EQ(Insp->Selected(), std::vector<TPersistent*>{B1}) << "back to the designer's selection";
  // A designer that closes empties the list.
  Designer->SetActive(false);
  ProcessPendingMessages();
  EXPECT_TRUE(Insp->Selected().empty());
  EXPECT_EQ(Insp->GetItemCount(), 0);
}

TEST_F(Inspector, ABoundDesignerIsTheOnlyOneFollowed) {
  TCustomForm* Form2 = TCustomForm::CreateNew(nullptr);
  Form2->SetName(u"Form2");
  Form2->SetBounds(40, 460, 300, 200);
  auto* Other = new TButton(Form2);
  Other->SetName(u"Other1");
  Other->SetParent(Form2);
  auto* Designer2 = new TqFormDesigner(nullptr);
  Designer2->SetShowHints(false);
  Designer2->SetTarget(Form2);
  Designer2->SetActive(true);
  ProcessPendingMessages();
  Insp->SetDesigner(Designer);
  Select({B1});
  ASSERT_EQ(Insp->Selected(), std::vector<TPersistent*>{B1});
  TDesignerSelections S;
  S.Add(Other);
  Designer2->SetSelections(&S);
  ProcessPendingMessages();
  EXPECT_EQ(Insp->Selected(), std::vector<TPersistent*>{B1}) << "another designer's selection";
  // Without the binding the last selection anywhere is shown.
  Insp->SetDesigner(nullptr);
  Designer2->SetSelections(&S);
  ProcessPendingMessages();
  EXPECT_EQ(Insp->Selected(), std::vector<TPersistent*>{Other});
  delete Designer2;
  delete Form2;
  ProcessPendingMessages();
}

TEST_F(Inspector, DeletedComponentsLeaveTheList) {
  Select({B1, B2});
  SelectRow(Row(u"Left"));
  Designer->DeleteSelection();
  ProcessPendingMessages();
  B1 = B2 = nullptr;
  EXPECT_EQ(Form->FindComponent(u"Button1"), nullptr);
  // The list shows what the designer selects now, never a component that went.
  TDesignerSelections Now;
  Designer->GetSelections(&Now);
  std::vector<TPersistent*> Expected;
  for (Integer I = Now.Count() - 1; I >= 0; --I) Expected.push_back(Now.Get(I));
  EXPECT_EQ(Insp->Selected(), Expected);
  EXPECT_EQ(Insp->GetItemCount() > 0, !Expected.empty());
  Insp->Repaint();
  ProcessPendingMessages();
}

TEST_F(Inspector, AFixedComponentIsShownWithoutADesigner) {
  Designer->SetActive(false);
  ProcessPendingMessages();
  ASSERT_EQ(DesignerManager->ActiveDesigner(), nullptr);
  auto* Loose = new TButton(Host);
  Loose->SetName(u"Loose");
  Insp->SetComponent(Loose);
  EXPECT_EQ(Insp->Selected(), std::vector<TPersistent*>{Loose});
  ASSERT_NE(Row(u"Left"), nullptr);
  SelectRow(Row(u"Left"));
  TypeValue(u"33");
  EXPECT_EQ(Loose->Left(), 33);
  Insp->SetComponent(nullptr);
  EXPECT_TRUE(Insp->Selected().empty());
  EXPECT_EQ(Insp->GetItemCount(), 0);
}

}  // namespace
