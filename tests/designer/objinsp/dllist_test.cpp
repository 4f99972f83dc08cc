// The dual list and the property list driven as a user drives them: rows chosen
// by mouse and keys, the split line dragged, auto-scroll while the button is held
// outside, folding, the view kept across a refill of the tree, the embedded editor,
// incremental search by typed keys, and the rendered list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "designer/objinsp/vqDlList.h"
#include "platform/gui/StdActns.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Windows.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

Integer LiveItems = 0;

COLORREF RGBOf(TColor C) { return static_cast<COLORREF>(ColorToRGB(C)); }

// A row named Name with the value Value; children are made on expansion from
// the description the root keeps for its path.
class TTestItem : public TPropertyItem {
 public:
  TTestItem(const String& AName, const String& AValue, Boolean AHasValue = true)
      : Name(AName), Value(AValue), Valued(AHasValue) {
    Caption = AName;
    ++LiveItems;
  }
  ~TTestItem() override { --LiveItems; }
  String GetName() override { return Name; }
  Boolean CanExpand() override;
  Boolean HasValue() override { return Valued; }
  String Name, Value;
  Boolean Valued;
};

class TTestRoot : public TPropListRoot {
 public:
  using TPropListRoot::TPropListRoot;
  // Children by parent path; an item whose path is here can expand.
  std::map<String, std::vector<String>> Children;
  Integer Expansions = 0;
  void ExpandItem(TPropertyItem* Item) override {
    ++Expansions;
    auto It = Children.find(Item->GetPath());
    if (It == Children.end()) return;
    for (const String& N : It->second) Item->Add(new TTestItem(N, N + u" value"));
  }
  // Top-level rows (and categories holding their rows at once).
  void Fill(const std::vector<String>& Names) {
    BeginUpdate();
    Clear();
    for (const String& N : Names) {
      if (N.rfind(u"#", 0) == 0) {
        Add(new TTestItem(N.substr(1), String(), false));
      } else {
        Add(new TTestItem(N, N + u" value"));
      }
    }
    EndUpdate();
  }
};

Boolean TTestItem::CanExpand() {
  auto* R = dynamic_cast<TTestRoot*>(Root());
  return !Valued ? Count() > 0 : R && R->Children.count(GetPath()) > 0;
}

class TTestPropList : public TCustomPropList {
 public:
  explicit TTestPropList(TComponent* AOwner) : TCustomPropList(AOwner) { InstallRoot(); }
  TTestRoot* TestRoot() { return static_cast<TTestRoot*>(Root()); }
  Boolean ThrowOnSelect = false;
  Integer Clicks = 0;
  using TDualList::PlaceEditor;
  void SetItemIndex(Integer Value) override {
    if (ThrowOnSelect) throw Exception(u"row refused");
    TCustomPropList::SetItemIndex(Value);
  }

 protected:
  TPropListRoot* CreateRoot() override { return new TTestRoot(this); }
  void DrawCell(const TRect& R, TPropertyItem* Node, TCellType CellType, TAlignment Alignment) override {
    auto* Item = static_cast<TTestItem*>(Node);
    TRect T = R;
    T.Left += 1;
    if (CellType == ctCategory) Canvas()->Font()->SetStyle(TFontStyles{fsBold});
    DrawCellTextW(T, CellType == ctPropValue ? Item->Value : Item->Caption, Alignment);
  }
  void Click() override {
    ++Clicks;
    TCustomPropList::Click();
  }
};

std::vector<String> Names(const char16_t* Prefix, Integer N) {
  std::vector<String> R;
  for (Integer I = 0; I < N; ++I) R.push_back(Prefix + IntToStr(I));
  return R;
}

class PropList : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    LiveItems = 0;
    List = Place<TTestPropList>(u"List", 10, 10, 240, 172);
    ProcessPendingMessages();
  }
  void TearDown() override {
    GalleryTest::TearDown();
    EXPECT_EQ(LiveItems, 0) << "the list frees its rows";
  }
  // The centre of row I's name or value cell, client coordinates.
  TPoint NameAt(Integer I, Integer X = 60) { return {X, List->ItemRect(I).Top + List->GetItemHeight() / 2}; }
  TPoint ValueAt(Integer I) { return {List->GetSplitPos() + 30, List->ItemRect(I).Top + List->GetItemHeight() / 2}; }
  void ClickAt(TPoint P) {
    AdvanceClock(1000);
    Click(List, P.X, P.Y);
    ProcessPendingMessages();
  }
  String Selected() {
    TPropertyItem* I = List->SelectedItem();
    return I ? I->GetPath() : u"<none>";
  }
  // A tree: Font expands into Name, Size, Style; Style into fsBold, fsItalic.
  void FillTree() {
    TTestRoot* R = List->TestRoot();
    R->Children[u"\\Font"] = {u"Name", u"Size", u"Style"};
    R->Children[u"\\Font\\Style"] = {u"fsBold", u"fsItalic"};
    R->Children[u"\\Anchors"] = {u"akLeft", u"akTop"};
    R->Fill({u"Align", u"Anchors", u"Caption", u"Color", u"Font", u"Height", u"Left", u"Name"});
  }
  TTestPropList* List = nullptr;
};

}  // namespace

TEST_F(PropList, SelectionFollowsTheRowCount) {
  // Before the window exists nothing is selected and setting the index does nothing.
  auto* Hidden = new TTestPropList(Form);
  Hidden->SetItemIndex(0);
  EXPECT_EQ(Hidden->GetItemIndex(), -1);
  Hidden->SetItemCount(4);
  Hidden->SetItemIndex(2);
  EXPECT_EQ(Hidden->GetItemIndex(), -1);

  EXPECT_EQ(List->GetItemIndex(), -1);
  List->SetItemIndex(5);
  EXPECT_EQ(List->GetItemIndex(), -1) << "an empty list selects nothing";
  List->SetItemCount(3);
  EXPECT_EQ(List->GetItemIndex(), 0) << "the first rows select row 0";
  List->SetItemIndex(2);
  List->SetItemCount(6);
  EXPECT_EQ(List->GetItemIndex(), 2) << "growing keeps the selection";
  List->SetItemCount(2);
  EXPECT_EQ(List->GetItemIndex(), 1) << "shrinking below the selection selects the new last row";
  List->SetItemCount(1);
  EXPECT_EQ(List->GetItemIndex(), 0) << "shrinking to the selection too";
  List->SetItemIndex(-7);
  EXPECT_EQ(List->GetItemIndex(), 0);
  List->SetItemCount(0);
  EXPECT_EQ(List->GetItemIndex(), -1);
  EXPECT_EQ(List->ItemAtY(5), -1);
}

TEST_F(PropList, KeysWheelAndScrollBarMoveByWholeRows) {
  List->TestRoot()->Fill(Names(u"Row", 40));
  const Integer V = List->VisibleItemCount();
  ASSERT_EQ(V, 10);
  Focus(List);
  struct Step {
    UINT Key;
    Boolean Ctrl;
    Integer Index, Top;
  } Steps[] = {
      {VK_DOWN, false, 1, 0},        {VK_NEXT, false, 11, 2},      {VK_NEXT, false, 21, 12},
      {VK_UP, false, 20, 12},        {VK_PRIOR, false, 10, 10},    {VK_END, false, 10, 10},
      {VK_END, true, 39, 30},        {VK_DOWN, false, 39, 30},     {VK_HOME, false, 39, 30},
      {VK_HOME, true, 0, 0},         {VK_UP, false, 0, 0},
  };
  for (const Step& S : Steps) {
    if (S.Ctrl) InjectKeyDown(VK_CONTROL);
    Key(S.Key);
    if (S.Ctrl) InjectKeyUp(VK_CONTROL);
    ProcessPendingMessages();
    EXPECT_EQ(List->GetItemIndex(), S.Index) << "key " << S.Key << (S.Ctrl ? " with Ctrl" : "");
    EXPECT_EQ(List->GetTopItem(), S.Top) << "key " << S.Key;
  }
  // The wheel moves the view, not the selection, one row per notch.
  const TPoint P = At(List, 50, 50);
  InjectWheel(P.X, P.Y, -120);
  InjectWheel(P.X, P.Y, -120);
  ProcessPendingMessages();
  EXPECT_EQ(List->GetTopItem(), 2);
  InjectWheel(P.X, P.Y, 120);
  ProcessPendingMessages();
  EXPECT_EQ(List->GetTopItem(), 1);
  EXPECT_EQ(List->GetItemIndex(), 0);
  // The scroll bar's messages.
  List->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(List->GetTopItem(), 30);
  List->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(List->GetTopItem(), 30) << "the last page stays full";
  List->Perform(WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(List->GetTopItem(), 20);
  List->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 17), 0);
  EXPECT_EQ(List->GetTopItem(), 17);
  List->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(List->GetTopItem(), 0);
  SCROLLINFO SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_ALL;
  GetScrollInfo(List->Handle(), SB_VERT, &SI);
  EXPECT_EQ(SI.nMax, 30);
  // A list made tall enough for every row shows them from the first.
  List->SetTopItem(25);
  List->SetBounds(10, 10, 240, 17 * 45);
  ProcessPendingMessages();
  EXPECT_EQ(List->GetTopItem(), 0);
  // Row heights below one pixel are refused.
  List->SetItemHeight(0);
  EXPECT_EQ(List->GetItemHeight(), 17);
}

TEST_F(PropList, SplitLineDragsWithinLimitsAndShowsTheSplitCursor) {
  List->TestRoot()->Fill(Names(u"Row", 5));
  ASSERT_EQ(List->GetSplitPos(), 100) << "half the initial width";
  // The cursor over the line.
  auto CursorAt = [&](Integer X) {
    const TPoint P = At(List, X, 20);
    InjectMouseMove(P.X, P.Y);
    ProcessPendingMessages();
    return GetCursor();
  };
  const HCURSOR Split = CursorHandle(crHSplit);
  EXPECT_EQ(CursorAt(102), Split);
  EXPECT_EQ(CursorAt(98), Split);
  EXPECT_NE(CursorAt(103), Split);
  EXPECT_NE(CursorAt(60), Split);

  Drag(List, {101, 20}, {150, 20});
  ProcessPendingMessages();
  EXPECT_EQ(List->GetSplitPos(), 149) << "the line keeps the offset of the press";
  EXPECT_FALSE(List->Splitting());
  EXPECT_EQ(List->GetItemIndex(), 0) << "a press on the line selects no row";
  // Dragged a pixel at a time past either edge, the line stops 20 pixels short.
  auto SlowDrag = [&](Integer From, Integer To) {
    TPoint P = At(List, From, 20);
    InjectMouseMove(P.X, P.Y);
    InjectMouseDown(P.X, P.Y);
    for (Integer X = From; X != To; X += To > From ? 1 : -1) {
      P = At(List, X, 20);
      InjectMouseMove(P.X, P.Y);
    }
    InjectMouseUp(P.X, P.Y);
    ProcessPendingMessages();
  };
  SlowDrag(149, 238);
  EXPECT_EQ(List->GetSplitPos(), 220);
  SlowDrag(220, 2);
  EXPECT_EQ(List->GetSplitPos(), 20);
  List->SetSplitPos(19);
  EXPECT_EQ(List->GetSplitPos(), 20);
  // The editor follows the line.
  EXPECT_EQ(List->Editor->Left(), 23);
}

TEST_F(PropList, HoldingTheButtonOutsideScrollsOneRowPerTick) {
  List->TestRoot()->Fill(Names(u"Row", 40));
  List->SetTopItem(6);
  List->SetItemIndex(8);
  // Press on a row, drag above the list and hold.
  const TPoint Press = At(List, 50, List->ItemRect(8).Top + 5);
  const TPoint Above = At(List, 50, -10);
  InjectMouseMove(Press.X, Press.Y);
  InjectMouseDown(Press.X, Press.Y);
  InjectMouseMove(Above.X, Above.Y);
  ProcessPendingMessages();
  EXPECT_TRUE(List->ScrollTimer()->GetEnabled());
  std::vector<Integer> Tops;
  // The timer asks for 5 ms; the platform's timers fire every USER_TIMER_MINIMUM
  // at the fastest.
  EXPECT_EQ(List->ScrollTimer()->GetInterval(), 5u);
  for (int Tick = 0; Tick < 8; ++Tick) {
    AdvanceClock(USER_TIMER_MINIMUM);
    Tops.push_back(List->GetTopItem());
  }
  EXPECT_EQ(Tops, (std::vector<Integer>{5, 4, 3, 2, 1, 0, 0, 0}));
  EXPECT_EQ(List->GetItemIndex(), 0);
  // Back inside, the row under the mouse is chosen and the scrolling stops.
  const TPoint Inside = At(List, 50, List->ItemRect(3).Top + 5);
  InjectMouseMove(Inside.X, Inside.Y);
  ProcessPendingMessages();
  EXPECT_FALSE(List->ScrollTimer()->GetEnabled());
  EXPECT_EQ(List->GetItemIndex(), 3);
  // Below the list it runs the other way.
  const TPoint Below = At(List, 50, List->ClientHeight() + 10);
  InjectMouseMove(Below.X, Below.Y);
  AdvanceClock(USER_TIMER_MINIMUM);
  AdvanceClock(USER_TIMER_MINIMUM);
  EXPECT_EQ(List->GetItemIndex(), 11);
  EXPECT_EQ(List->GetTopItem(), 2);
  InjectMouseUp(Below.X, Below.Y);
  ProcessPendingMessages();
  EXPECT_FALSE(List->ScrollTimer()->GetEnabled());
  AdvanceClock(50);
  EXPECT_EQ(List->GetItemIndex(), 11);
}

TEST_F(PropList, FoldingFreesChildrenAndAsksTheRootAgain) {
  FillTree();
  TTestRoot* R = List->TestRoot();
  EXPECT_EQ(List->GetItemCount(), 8);
  EXPECT_EQ(List->ItemIndent(0), 15);
  // A click on Font's folding box (left of its indent) expands it.
  const Integer Font = 4;
  ClickAt(NameAt(Font, List->ItemIndent(Font) - 8));
  EXPECT_TRUE(R->VisibleItems(Font)->GetExpanded());
  EXPECT_EQ(List->GetItemCount(), 11);
  EXPECT_EQ(R->Expansions, 1);
  EXPECT_EQ(List->ItemIndent(Font + 3), 27) << "children are indented one step";
  EXPECT_EQ(R->VisibleItems(Font + 3)->GetPath(), u"\\Font\\Style");
  // A double click left of the split line folds Style open.
  const TPoint Style = At(List, 60, NameAt(Font + 3).Y);
  AdvanceClock(1000);
  InjectMouseMove(Style.X, Style.Y);
  InjectDoubleClick(Style.X, Style.Y);
  ProcessPendingMessages();
  EXPECT_EQ(List->GetItemCount(), 13);
  EXPECT_EQ(R->VisibleItems(Font + 5)->GetPath(), u"\\Font\\Style\\fsItalic");
  const Integer Live = LiveItems;
  // Collapsing Font frees its five descendants; expanding asks for new ones.
  ClickAt(NameAt(Font, List->ItemIndent(Font) - 8));
  EXPECT_EQ(LiveItems, Live - 5);
  EXPECT_EQ(List->GetItemCount(), 8);
  ClickAt(NameAt(Font, List->ItemIndent(Font) - 8));
  EXPECT_EQ(List->GetItemCount(), 11) << "Style comes back collapsed";
  EXPECT_EQ(R->Expansions, 3);
  // A plain click on a name toggles nothing; rows that cannot expand ignore the box.
  ClickAt(NameAt(Font));
  EXPECT_EQ(List->GetItemCount(), 11);
  ClickAt(NameAt(0, List->ItemIndent(0) - 8));
  EXPECT_EQ(List->GetItemCount(), 11);
  EXPECT_EQ(R->VisibleItems(0)->Level(), 0);
  EXPECT_EQ(R->Level(), -1);
}

TEST_F(PropList, TheViewSurvivesARefillOfTheTree) {
  FillTree();
  TTestRoot* R = List->TestRoot();
  R->VisibleItems(4)->SetExpanded(true);                       // Font
  R->VisibleItems(R->IndexOf(R->Items(4)->Items(2)))->SetExpanded(true);  // Font\Style
  R->Items(1)->SetExpanded(true);                              // Anchors
  List->SetTopItem(2);
  List->SetSplitPos(130);
  List->SetItemIndex(R->IndexOf(R->Items(4)->Items(2)->Items(1)));  // fsItalic
  ASSERT_EQ(Selected(), u"\\Font\\Style\\fsItalic");
  const Integer Rows = List->GetItemCount();
  const Integer Index = List->GetItemIndex();

  // What the inspector does on every selection change.
  auto Refill = [&](const std::vector<String>& Top) {
    const Integer Before = List->GetItemCount();
    R->BeginUpdate();
    R->SaveState();
    R->Fill(Top);
    EXPECT_EQ(List->GetItemCount(), Before) << "nothing is shown before the last EndUpdate";
    R->EndUpdate();
    EXPECT_FALSE(R->HasSavedState());
  };
  Refill({u"Align", u"Anchors", u"Caption", u"Color", u"Font", u"Height", u"Left", u"Name"});
  EXPECT_EQ(List->GetItemCount(), Rows);
  EXPECT_EQ(List->GetTopItem(), 2);
  EXPECT_EQ(List->GetItemIndex(), Index);
  EXPECT_EQ(Selected(), u"\\Font\\Style\\fsItalic");
  EXPECT_TRUE(R->Items(1)->GetExpanded());
  EXPECT_TRUE(R->Items(4)->Items(2)->GetExpanded());
  EXPECT_EQ(List->GetSplitPos(), 130);
  EXPECT_EQ(List->Editor->Top(), List->ItemRect(Index).Top + 1) << "the editor stays on the selected row";

  // Another set of rows: the same paths are found where they are now.
  Refill({u"Font", u"Tag"});
  EXPECT_EQ(Selected(), u"\\Font\\Style\\fsItalic");
  EXPECT_EQ(List->GetItemCount(), 7);
  EXPECT_EQ(List->GetItemIndex(), 5);

  // A selected path that is gone chooses no row by path: the index stays where
  // the new row count leaves it.
  List->SetItemIndex(6);
  Refill({u"Align", u"Tag"});
  EXPECT_EQ(List->GetItemIndex(), 1);
  EXPECT_EQ(Selected(), u"\\Tag");
}

TEST_F(PropList, AFailureWhileRestoringIsReportedAsABug) {
  FillTree();
  TTestRoot* R = List->TestRoot();
  List->SetItemIndex(7);
  ClearHeadlessMessageBoxes();
  R->BeginUpdate();
  R->SaveState();
  R->Fill({u"Align"});
  List->ThrowOnSelect = true;
  R->EndUpdate();
  List->ThrowOnSelect = false;
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Caption, u"BUG");
  EXPECT_EQ(HeadlessMessageBoxes()[0].Text, u"BUG");
  EXPECT_FALSE(R->HasSavedState());
  EXPECT_EQ(List->GetItemCount(), 1);
}

TEST_F(PropList, TheEditorCoversTheSelectedValueCellAndTakesTheTyping) {
  List->TestRoot()->Fill({u"#Layout", u"Align", u"Height", u"#Visual", u"Color"});
  List->TestRoot()->Items(0)->Add(new TTestItem(u"Anchors", u"[]"));
  TCustomEditEx* E = List->Editor;
  ClickAt(ValueAt(1));
  ASSERT_EQ(Selected(), u"\\Align");
  EXPECT_TRUE(E->Visible());
  const TRect R = List->ItemRect(1);
  EXPECT_EQ(E->Left(), List->GetSplitPos() + 3);
  EXPECT_EQ(E->Top(), R.Top + 1);
  EXPECT_EQ(E->Left() + E->Width(), R.Right - 1);
  EXPECT_EQ(E->Top() + E->Height(), R.Bottom - 1);
  EXPECT_EQ(GetFocus(), E->Handle()) << "the list hands its focus to the editor";
  // A quick second click on the editor that appeared under the mouse is a double
  // click on it; a slow one is not.
  Integer EditorDoubleClicks = 0;
  E->OnDblClick = OnNotify([&](TObject*) { ++EditorDoubleClicks; });
  AdvanceClock(50);
  Click(List, ValueAt(1).X, ValueAt(1).Y);
  EXPECT_EQ(EditorDoubleClicks, 1);
  AdvanceClock(GetDoubleClickTime() + 10);
  Click(List, ValueAt(1).X + 20, ValueAt(1).Y);
  EXPECT_EQ(EditorDoubleClicks, 1);
  E->OnDblClick = TNotifyEvent();
  Type(u"alClient");
  EXPECT_EQ(E->GetText(), u"alClient");
  // Moving on reloads the editor (empty in the plain list); Down from inside the
  // editor moves the row.
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), u"\\Height");
  EXPECT_EQ(E->GetText(), u"");
  EXPECT_EQ(E->Top(), List->ItemRect(2).Top + 1);
  // A category spans both columns: no editor.
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), u"\\Visual");
  EXPECT_FALSE(E->Visible());
  Key(VK_DOWN);
  EXPECT_TRUE(E->Visible());
  List->SetShowSelFrame(true);
  EXPECT_EQ(E->Top(), List->ItemRect(4).Top + 2);
  List->SetEditorVisible(false);
  EXPECT_FALSE(E->Visible());
}

TEST_F(PropList, EditActionsWorkOnTheEditor) {
  List->TestRoot()->Fill({u"Caption"});
  ClickAt(ValueAt(0));
  TCustomEditEx* E = List->Editor;
  Type(u"Hello");
  TEditSelectAll SelectAll(nullptr);
  TEditCopy Copy(nullptr);
  TEditCut Cut(nullptr);
  TEditPaste Paste(nullptr);
  TEditUndo Undo(nullptr);
  TAction Other(nullptr);
  EXPECT_TRUE(List->UpdateAction(&Copy));
  EXPECT_FALSE(Copy.GetEnabled()) << "nothing selected";
  EXPECT_TRUE(List->UpdateAction(&SelectAll));
  EXPECT_TRUE(SelectAll.GetEnabled());
  EXPECT_TRUE(List->ExecuteAction(&SelectAll));
  EXPECT_EQ(E->GetSelLength(), 5);
  List->UpdateAction(&Cut);
  EXPECT_TRUE(Cut.GetEnabled());
  EXPECT_TRUE(List->ExecuteAction(&Cut));
  EXPECT_EQ(E->GetText(), u"");
  List->UpdateAction(&Paste);
  EXPECT_TRUE(Paste.GetEnabled());
  List->ExecuteAction(&Paste);
  List->ExecuteAction(&Paste);
  EXPECT_EQ(E->GetText(), u"HelloHello");
  List->UpdateAction(&Undo);
  EXPECT_TRUE(Undo.GetEnabled());
  E->SetReadOnly(true);
  List->ExecuteAction(&SelectAll);
  List->UpdateAction(&Cut);
  EXPECT_FALSE(Cut.GetEnabled()) << "a read-only editor cannot be cut";
  EXPECT_FALSE(List->ExecuteAction(&Other));
  // A hidden editor takes no actions.
  List->SetEditorVisible(false);
  EXPECT_FALSE(List->ExecuteAction(&SelectAll));
}

TEST_F(PropList, IncrementalSearchSelectsSiblingsByTypedLetters) {
  FillTree();
  TTestRoot* R = List->TestRoot();
  ClickAt(ValueAt(0));
  ASSERT_EQ(GetFocus(), List->Editor->Handle());
  // Tab in the editor turns the search on: the list takes the focus and a caret.
  Key(VK_TAB);
  ASSERT_TRUE(List->GetSearchMode());
  EXPECT_EQ(GetFocus(), List->Handle());
  EXPECT_EQ(List->Editor->GetText(), u"") << "the Tab went to the search, not into the value";
  struct Step {
    const char16_t* Typed;
    const char16_t* Row;
    const char16_t* Search;
  } Steps[] = {
      {u"f", u"\\Font", u"f"},       {u"O", u"\\Font", u"fO"},   {u"x", u"\\Font", u"fO"},
      {u"\b", u"\\Font", u"f"},      {u"\b", u"\\Font", u""},    {u"c", u"\\Caption", u"c"},
      {u"ol", u"\\Color", u"col"},   {u"\b\b", u"\\Caption", u"c"},
  };
  for (const Step& S : Steps) {
    Type(S.Typed);
    EXPECT_EQ(Selected(), S.Row) << "after typing " << std::string(S.Typed, S.Typed + 1);
    EXPECT_EQ(List->SearchText(), S.Search);
  }
  // The caret stands behind the matched letters of the row's caption.
  TCaretState Caret = GetCaretState();
  const TRect Row = List->ItemRect(List->GetItemIndex());
  List->Canvas()->SetFont(List->GetFont());
  EXPECT_EQ(Caret.Pos.X, List->ItemIndent(List->GetItemIndex()) + 2 + List->Canvas()->TextWidth(u"C"));
  EXPECT_EQ(Caret.Pos.Y, Row.Top + 1);
  // Right and Left unfold and fold the row; the search stays among its siblings.
  Type(u"\bfo");
  EXPECT_EQ(Selected(), u"\\Font");
  Key(VK_RIGHT);
  EXPECT_TRUE(R->Items(4)->GetExpanded());
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), u"\\Font\\Name");
  EXPECT_EQ(List->SearchText(), u"") << "a move clears the search";
  Type(u"st");
  EXPECT_EQ(Selected(), u"\\Font\\Style");
  Type(u"\b");
  EXPECT_EQ(Selected(), u"\\Font\\Size") << "the shorter search finds an earlier sibling";
  Type(u"\bh");
  EXPECT_EQ(Selected(), u"\\Font\\Size") << "Height is not a sibling of Font's rows";
  Key(VK_UP);
  Key(VK_UP);
  ASSERT_EQ(Selected(), u"\\Font");
  Key(VK_LEFT);
  EXPECT_FALSE(R->Items(4)->GetExpanded());
  // Tab again ends the search and gives the editor the focus back.
  Key(VK_TAB);
  EXPECT_FALSE(List->GetSearchMode());
  EXPECT_EQ(GetFocus(), List->Editor->Handle());
  Type(u"x");
  EXPECT_EQ(List->Editor->GetText(), u"x");
  // A click ends it as well.
  Key(VK_TAB);
  ASSERT_TRUE(List->GetSearchMode());
  ClickAt(ValueAt(2));
  EXPECT_FALSE(List->GetSearchMode());
}

TEST_F(PropList, RendersValuesCategoriesGutterAndADroppedList) {
  List->SetBounds(10, 10, 260, 240);
  List->SetColor(clWindow);
  TTestRoot* R = List->TestRoot();
  R->Children[u"\\Visual\\Font"] = {u"Charset", u"Color", u"Height", u"Name"};
  R->BeginUpdate();
  R->Clear();
  auto* Layout = new TTestItem(u"Layout", String(), false);
  R->Add(Layout);
  for (const char16_t* N : {u"Align", u"Height", u"Left", u"Top", u"Width"}) Layout->Add(new TTestItem(N, u"0"));
  auto* Visual = new TTestItem(u"Visual", String(), false);
  R->Add(Visual);
  Visual->Add(new TTestItem(u"Color", u"clBtnFace"));
  Visual->Add(new TTestItem(u"Cursor", u"crDefault"));
  Visual->Add(new TTestItem(u"Font", u"(TFont)"));
  R->EndUpdate();
  Layout->SetExpanded(true);
  Visual->SetExpanded(true);
  Visual->Items(2)->SetExpanded(true);
  ASSERT_EQ(List->GetItemCount(), 14);
  // The Cursor row with its value list open.
  const Integer Cursor = R->IndexOf(Visual->Items(1));
  List->SetItemIndex(Cursor);
  List->Editor->SetEditStyle(iePickList);
  for (const char16_t* C : {u"crDefault", u"crArrow", u"crCross", u"crHSplit", u"crHandPoint"})
    List->Editor->PickList()->GetItems()->Add(C);
  List->Editor->SetText(u"crDefault");
  List->Editor->DropDown();
  ProcessPendingMessages();
  ASSERT_TRUE(List->Editor->DroppedDown());

  const TRect Sel = List->ItemRect(Cursor);
  const Integer Indent = List->ItemIndent(Cursor);
  EXPECT_EQ(Indent, 27);
  // The selected name is highlighted; the gutter is shaded up to the indent.
  EXPECT_EQ(Pixel(List, Indent + 30, Sel.Top + 2), RGBOf(clHighlight));
  EXPECT_EQ(Pixel(List, 2, Sel.Top + 8), RGBOf(clInfoBk));
  EXPECT_EQ(Pixel(List, Indent, Sel.Top + 8), RGBOf(clGray)) << "the gutter's edge";
  // The split line: grey then white.
  const TRect Other = List->ItemRect(Cursor + 1);
  EXPECT_EQ(Pixel(List, List->GetSplitPos(), Other.Top + 5), RGBOf(clGray));
  EXPECT_EQ(Pixel(List, List->GetSplitPos() + 1, Other.Top + 5), RGBOf(clWhite));
  // Value text is drawn in the value column of other rows.
  const TRect ValueCell = Rect(List->GetSplitPos() + 2, Other.Top, List->ClientWidth(), Other.Bottom - 1);
  const Integer Area = (ValueCell.Right - ValueCell.Left) * (ValueCell.Bottom - ValueCell.Top);
  EXPECT_LT(CountPixels(List, ValueCell, RGBOf(clWindow)), Area - 20);
  // The expanded Font row shows a minus box: white inside, black frame.
  const TRect FontRow = List->ItemRect(Cursor + 1);
  const Integer BoxX = List->ItemIndent(Cursor + 1) - 12;
  const Integer BoxY = (FontRow.Top + FontRow.Bottom - 1) / 2 - 4;
  EXPECT_EQ(Pixel(List, BoxX, BoxY), RGBOf(clBlack));
  EXPECT_EQ(Pixel(List, BoxX + 4, BoxY + 4), RGBOf(clBlack)) << "the minus bar";
  EXPECT_EQ(Pixel(List, BoxX + 4, BoxY + 2), RGBOf(clWhite)) << "no plus bar on an expanded row";
  // A category row spans the list: no split line on it.
  const TRect Cat = List->ItemRect(0);
  EXPECT_NE(Pixel(List, List->GetSplitPos(), Cat.Top + 5), RGBOf(clGray));
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"proplist.png"));
  ASSERT_TRUE(SaveWindowToPng(List->Editor->PickList()->Handle(), u"proplist_dropped.png"));
  List->Editor->CloseUp(false);
}

TEST_F(PropList, AFoldingBitmapDrawsTheBoxesWithItsCornersClear) {
  // A list on a design surface takes the bitmap of the resources.
  class TDesignRoot : public TComponent {
   public:
    TDesignRoot() : TComponent(nullptr) { SetDesigning(true); }
  } Designed;
  auto* OnSurface = new TTestPropList(&Designed);
  ASSERT_EQ(OnSurface->GetFoldingIcon()->Width(), 18);
  ASSERT_EQ(OnSurface->GetFoldingIcon()->Height(), 9);
  List->SetFoldingIcon(OnSurface->GetFoldingIcon());
  delete OnSurface;
  EXPECT_TRUE(List->GetFoldingIcon()->Width() == 18) << "the list keeps its own copy";

  FillTree();
  TTestRoot* R = List->TestRoot();
  R->Items(4)->SetExpanded(true);  // Font open, Anchors closed
  auto Box = [&](Integer Row, Integer DX, Integer DY) {
    const TRect Cell = List->ItemRect(Row);
    const Integer X = List->ItemIndent(Row) - 12;
    const Integer Y = (Cell.Top + Cell.Bottom - 1) / 2 - 4;
    return Pixel(List, X + DX, Y + DY);
  };
  const COLORREF Bar = RGB(0, 0, 128);
  EXPECT_EQ(Box(4, 4, 4), Bar) << "the expanded half: a bar across";
  EXPECT_EQ(Box(4, 4, 2), RGBOf(clWhite)) << "and none down";
  EXPECT_EQ(Box(1, 4, 2), Bar) << "the collapsed half: a plus";
  EXPECT_EQ(Box(1, 0, 8), RGBOf(clInfoBk)) << "the corner colour is transparent: the gutter shows";
  EXPECT_EQ(Box(1, 1, 0), RGBOf(clGray));
}
