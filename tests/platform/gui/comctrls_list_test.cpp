// The list view: injected user actions in the report view (selection with Ctrl and
// Shift, keys, the header, label editing), the four view styles painted and hit,
// sorting and searching, the items' stream form with its checked reading, the
// OwnerData mode, and icons dragged to places of their own or arranged.
#include <gtest/gtest.h>

#include <functional>

#include "platform/backend/headless/Headless.h"
#include "platform/classes/Classes.h"
#include "platform/gui/ComCtrls.h"
#include "tests/platform/gui/ControlGallery.h"

namespace {

// Each handler appends a short text to Log and Take hands the texts over as one string, so a test
// can compare a whole run of events, with their order, in one EXPECT_EQ.
class TListLog : public TObject {
 public:
  std::vector<String> Log;
  // The answer that both Changing and Editing give. While it is false, selection changes and label
  // edits are refused alike, so a test that clears it must set it again before it goes on.
  Boolean Allow = true;
  String Rename;
  // State changes are left out because SelectItem already logs them; otherwise each selection
  // would appear twice. What is not ctText is written as an image change.
  void Change(TObject*, TListItem* I, TItemChange C) {
    if (C != ctState) Log.push_back(u"change " + I->Caption() + (C == ctText ? u" text" : u" image"));
  }
  // A refusal is logged only for a state change, but Allow is the answer for every kind of change.
  void Changing(TObject*, TListItem* I, TItemChange C, Boolean& A) {
    if (C == ctState && !Allow) Log.push_back(u"refused " + I->Caption());
    A = Allow;
  }
  void SelectItem(TObject*, TListItem* I, Boolean S) { Log.push_back((S ? u"select " : u"unselect ") + I->Caption()); }
  void ColumnClick(TObject*, TListColumn* C) { Log.push_back(u"column " + C->GetCaption()); }
  void DblClick(TObject*) { Log.push_back(u"dblclick"); }
  void Editing(TObject*, TListItem* I, Boolean& A) {
    Log.push_back(u"editing " + I->Caption());
    A = Allow;
  }
  // The item still has its old caption at this point, which gives entries such as "edited
  // Cherry->Coconut".
  void Edited(TObject*, TListItem* I, String& S) {
    Log.push_back(u"edited " + I->Caption() + u"->" + S);
    if (!Rename.empty()) S = Rename;
  }
  // Supplies an item of the OwnerData mode from nothing but its index: 1234 becomes the caption
  // "Row 1234" and the sub-item "12340". The counter lets a test see how many items the view asked
  // for.
  void Data(TObject*, TListItem* I) {
    ++DataCalls;
    I->SetCaption(u"Row " + IntToStr(I->Index()));
    I->SubItems()->Add(IntToStr(I->Index() * 10));
  }
  // Sorts the first sub-item as a number, largest first: for 50 against 40, R is 40 - 50 = -10, so
  // the 50 comes first. An item without a numeric first sub-item would make this throw.
  void Compare(TObject*, TListItem* A, TListItem* B, Integer, Integer& R) {
    R = StrToInt(B->SubItems()->Strings(0)) - StrToInt(A->SubItems()->Strings(0));
  }
  // Joins the entries with "; " and empties the log, so the next call returns just what happened
  // since. With nothing logged the result is the empty string, which the cases use to say that no
  // event came.
  String Take() {
    String R;
    for (auto& S : Log) R += (R.empty() ? u"" : u"; ") + S;
    Log.clear();
    return R;
  }
  Integer DataCalls = 0;
};

// Builds a list with one plain square per colour, the image index following the order of Colours,
// so a test can tell which image was painted from a single pixel. The list belongs to Owner.
// Fuchsia is the mask colour, so it cannot serve as one of the Colours.
TImageList* ColourImages(TComponent* Owner, Integer Size, std::initializer_list<TColor> Colours) {
  auto* L = new TImageList(Owner);
  L->SetWidth(Size);
  L->SetHeight(Size);
  for (TColor C : Colours) {
    TBitmap B;
    B.SetWidth(Size);
    B.SetHeight(Size);
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->FillRect(Rect(0, 0, Size, Size));
    L->AddMasked(&B, clFuchsia);
  }
  return L;
}

// The tests start from a report view with five rows: Apple 50 Fruit, Banana 40 Berry, Cherry 30
// Fruit, Date 20 Berry and Elder 10 Fruit. Captions rise while sizes fall, so sorting by one or
// the other gives different results.
class ListTest : public GalleryTest {
 protected:
  TListView* List = nullptr;
  TListLog Ev;

  void SetUp() override {
    GalleryTest::SetUp();
    List = Place<TListView>(u"List", 10, 10, 400, 200);
    List->SetViewStyle(vsReport);
    // The columns span 0 to 100, 100 to 160 and 160 to 240. That leaves free room on the right in
    // a view 400 wide, which the AutoSize and hit tests rely on.
    for (auto [Caption, W] : {std::pair{u"Name", 100}, {u"Size", 60}, {u"Type", 80}}) {
      TListColumn* C = List->GetColumns()->Add();
      C->SetCaption(Caption);
      C->SetWidth(W);
    }
    List->GetColumns()->Items(1)->SetAlignment(taRightJustify);
    const char16_t* Names[] = {u"Apple", u"Banana", u"Cherry", u"Date", u"Elder"};
    for (int I = 0; I < 5; ++I) {
      TListItem* It = List->GetItems()->Add();
      It->SetCaption(Names[I]);
      It->SubItems()->Add(IntToStr((5 - I) * 10));
      It->SubItems()->Add(I % 2 ? u"Berry" : u"Fruit");
    }
    // The handlers are connected after the items are filled in, so adding and naming them leaves
    // nothing in the log.
    List->OnChange = Bind(&Ev, &TListLog::Change);
    List->OnChanging = Bind(&Ev, &TListLog::Changing);
    List->OnSelectItem = Bind(&Ev, &TListLog::SelectItem);
    List->OnColumnClick = Bind(&Ev, &TListLog::ColumnClick);
    List->OnDblClick = Bind(&Ev, &TListLog::DblClick);
    List->OnEditing = Bind(&Ev, &TListLog::Editing);
    List->OnEdited = Bind(&Ev, &TListLog::Edited);
    ProcessPendingMessages();
  }
  void TearDown() override {
    InjectMouseMove(0, 0);
    GalleryTest::TearDown();
  }
  // Looks the item up by its present index. After a sort, an insertion or a deletion the same
  // number can mean another item, so a test that follows one item through such a step keeps its
  // pointer.
  TListItem* It(Integer I) { return List->GetItems()->Item(I); }
  // A point in client coordinates, six pixels into the label and halfway down. It lies on the text
  // part and not on the icon or check box, so a click there selects, and a second one can start
  // label editing.
  TPoint LabelOf(TListView* L, Integer I) {
    TRect R = L->GetItems()->Item(I)->DisplayRect(drLabel);
    return Point(R.Left + 6, (R.Top + R.Bottom) / 2);
  }
  void ClickItem(Integer I) {
    TPoint P = LabelOf(List, I);
    Click(List, P.X, P.Y);
  }
  // Holds the modifier down while Act runs. An ASSERT that fails inside Act leaves only that
  // function, so the key is still released and does not stay down for the steps that follow.
  void WithKey(Word Modifier, const std::function<void()>& Act) {
    InjectKeyDown(Modifier);
    Act();
    InjectKeyUp(Modifier);
  }
  // Walks the selected items from the start of the list and joins their captions, as in
  // "Banana,Date". An empty selection gives "-", which cannot be mistaken for a selected item
  // without a caption.
  static String Selection(TListView* L) {
    String S;
    for (TListItem* I = L->GetNextSelected(nullptr); I; I = L->GetNextSelected(I))
      S += (S.empty() ? u"" : u",") + I->Caption();
    return S.empty() ? String(u"-") : S;
  }
};

}  // namespace

// The cases share one view and run in order, each starting from the selection, focus, captions and
// widths the one before left behind. Adding, removing or moving a case therefore changes what the
// later ones must expect.
TEST_F(ListTest, UserActionsSelectScrollEditAndDriveTheHeader) {
  List->SetMultiSelect(true);
  // Selected and Focused are kept apart because Ctrl moves the focus without the selection, and a
  // click below the items clears the selection but leaves the focus. Events is the exact text of
  // TListLog::Take.
  struct Case {
    const char* What;
    std::function<void()> Act;
    String Selected, Focused, Events;
  };
  // Measured before the cases run, so H.Right stays 100 in the border drag even after that drag
  // has widened the column.
  TRect H = List->ColumnHeaderRect(0);
  Case Cases[] = {
      {"a click selects", [&] { ClickItem(1); }, u"Banana", u"Banana", u"select Banana"},
      {"Ctrl-click adds", [&] { WithKey(VK_CONTROL, [&] { ClickItem(3); }); }, u"Banana,Date", u"Date",
       u"select Date"},
      {"Ctrl-click on a selected item takes it out", [&] { WithKey(VK_CONTROL, [&] { ClickItem(1); }); }, u"Date",
       u"Banana", u"unselect Banana"},
      {"Shift-click selects from the anchor", [&] { WithKey(VK_SHIFT, [&] { ClickItem(4); }); }, u"Banana,Cherry,Date,Elder",
       u"Elder", u"select Banana; select Cherry; select Elder"},
      {"a plain click selects only that item", [&] { ClickItem(2); }, u"Cherry", u"Cherry",
       u"unselect Banana; unselect Date; unselect Elder"},
      {"Down moves the selection", [&] { InjectKey(VK_DOWN); }, u"Date", u"Date", u"unselect Cherry; select Date"},
      {"Shift+Up extends it", [&] { WithKey(VK_SHIFT, [&] { InjectKey(VK_UP); InjectKey(VK_UP); }); },
       u"Banana,Cherry,Date", u"Banana", u"select Cherry; select Banana"},
      {"Ctrl+Down moves the focus alone, Ctrl+Space toggles", [&] {
         // Ctrl+End carries the focus from Banana to Elder and raises no event; Ctrl+Space then
         // adds Elder to the three items already selected.
         WithKey(VK_CONTROL, [&] { InjectKey(VK_END); InjectKey(VK_SPACE); });
       }, u"Banana,Cherry,Date,Elder", u"Elder", u"select Elder"},
      {"Home", [&] { InjectKey(VK_HOME); }, u"Apple", u"Apple",
       u"unselect Banana; unselect Cherry; unselect Date; unselect Elder; select Apple"},
      {"Up at the top stays", [&] { InjectKey(VK_UP); }, u"Apple", u"Apple", u""},
      {"End, then PgUp goes back a page", [&] { InjectKey(VK_END); InjectKey(VK_PRIOR); }, u"Apple", u"Apple",
       u"unselect Apple; select Elder; unselect Elder; select Apple"},
      {"a double click", [&] {
         // The injected mouse takes screen coordinates, while LabelOf returns client ones. The
         // first of the two clicks already moves the selection, so its events come before
         // "dblclick".
         TPoint P = LabelOf(List, 2);
         InjectDoubleClick(List->ClientToScreen(P).X, List->ClientToScreen(P).Y);
       }, u"Cherry", u"Cherry", u"unselect Apple; select Cherry; dblclick"},
      {"a click on the header selects nothing and fires the column", [&] {
         TRect S = List->ColumnHeaderRect(1);
         Click(List, (S.Left + S.Right) / 2, (S.Top + S.Bottom) / 2);
       }, u"Cherry", u"Cherry", u"column Size"},
      {"dragging a column border resizes it", [&] {
         // The border is at x = 100 and is pulled 30 to the right, so the first column becomes 130
         // wide. It begins at 0, so the second one now starts at 130 as well.
         Drag(List, Point(H.Right, H.Bottom / 2), Point(H.Right + 30, H.Bottom / 2));
         EXPECT_EQ(List->Column(0)->GetWidth(), 130);
         EXPECT_EQ(List->ColumnHeaderRect(1).Left, 130) << "the next column moves";
       }, u"Cherry", u"Cherry", u""},
      {"a press on the header released outside it is no click", [&] {
         // The button goes down inside the third header and up 60 pixels below it, so no column
         // event may follow.
         TRect S = List->ColumnHeaderRect(2);
         Drag(List, Point(S.Left + 10, S.Bottom / 2), Point(S.Left + 10, S.Bottom + 60));
       }, u"Cherry", u"Cherry", u""},
      {"a refused change keeps the selection", [&] {
         // The click on Apple would first have to unselect Cherry. That is refused, and so the log
         // holds one refusal and nothing about Apple, and the focus stays too. Allow is set back
         // because the editing cases below ask the same flag.
         Ev.Allow = false;
         ClickItem(0);
         Ev.Allow = true;
       }, u"Cherry", u"Cherry", u"refused Cherry"},
      {"F2, typing and Enter rename the item", [&] {
         InjectKey(VK_F2);
         // A failed ASSERT returns from this lambda alone; the loop still makes its own checks and
         // goes on with the next case.
         ASSERT_TRUE(List->IsEditing());
         InjectText(u"Coconut");
         InjectKey(VK_RETURN);
       }, u"Coconut", u"Coconut", u"editing Cherry; edited Cherry->Coconut; change Coconut text"},
      {"F2 and Escape cancel", [&] {
         // The typed text is dropped: "editing" is logged but no "edited" and no text change, and
         // the caption stays Coconut.
         InjectKey(VK_F2);
         InjectText(u"Lost");
         InjectKey(VK_ESCAPE);
       }, u"Coconut", u"Coconut", u"editing Coconut"},
      {"a click on the selected label edits after the double-click time", [&] {
         // Cherry's row is already selected, so this click may mean an edit or the first half of a
         // double click. The view can tell only when the double-click time has run out, hence the
         // check before and after the clock is moved on.
         ClickItem(2);
         EXPECT_FALSE(List->IsEditing());
         AdvanceClock(GetDoubleClickTime() + 10);
         ProcessPendingMessages();
         ASSERT_TRUE(List->IsEditing());
         InjectText(u"Cranberry");
         InjectKey(VK_RETURN);
       }, u"Cranberry", u"Cranberry", u"editing Coconut; edited Coconut->Cranberry; change Cranberry text"},
      {"ReadOnly refuses editing", [&] {
         // Not even OnEditing is asked, as the empty event text shows. The property is set back
         // for the cases that follow.
         List->SetReadOnly(true);
         InjectKey(VK_F2);
         List->SetReadOnly(false);
       }, u"Cranberry", u"Cranberry", u""},
      {"a click below the items clears the selection", [&] { Click(List, 50, 180); }, u"-", u"Cranberry",
       u"unselect Cranberry"},
      {"typing a letter goes to the next item starting with it", [&] { InjectText(u"e"); }, u"Elder", u"Elder",
       u"select Elder"},
  };
  // Injected keys go to the window with the focus, so the view needs it before the first case that
  // types.
  List->SetFocus();
  for (Case& C : Cases) {
    // A second between the cases keeps a click of one from pairing with a click of the last into a
    // double click.
    AdvanceClock(1000);
    Ev.Log.clear();
    C.Act();
    ProcessPendingMessages();
    EXPECT_EQ(Selection(List), C.Selected) << C.What;
    // No item may have the focus, so the null is turned into "-" before it is compared.
    TListItem* F = List->GetItemFocused();
    EXPECT_EQ(F ? F->Caption() : String(u"-"), C.Focused) << C.What;
    EXPECT_EQ(Ev.Take(), C.Events) << C.What;
    // An editor left open would take the keys meant for the next case.
    EXPECT_FALSE(List->IsEditing()) << C.What;
  }
  EXPECT_TRUE(List->Focused()) << "ending an edit gives the focus back to the view";
  EXPECT_EQ(List->SelCount(), 1);
}

TEST_F(ListTest, SingleSelectionCheckboxesAndAutoSizedColumns) {
  List->SetFocus();
  WithKey(VK_CONTROL, [&] { ClickItem(1); ClickItem(3); });
  EXPECT_EQ(Selection(List), u"Date") << "Ctrl does not add without MultiSelect";
  // With single selection Shift has nothing to extend: Up simply moves from Date to Cherry.
  WithKey(VK_SHIFT, [&] { InjectKey(VK_UP); });
  EXPECT_EQ(Selection(List), u"Cherry");
  // Selecting in code takes Cherry out but leaves the focus on it. The Space key further down
  // depends on that: it checks item 2, not the selected item 0.
  It(0)->SetSelected(true);
  EXPECT_EQ(Selection(List), u"Apple") << "selecting in code keeps one selected item too";

  List->SetCheckboxes(true);
  TRect Box = It(4)->DisplayRect(drBounds);
  // Eight pixels in from the row's left edge lies on the check box. The click moves neither the
  // selection nor the focus to Elder.
  Click(List, Box.Left + 8, (Box.Top + Box.Bottom) / 2);
  EXPECT_TRUE(It(4)->Checked());
  EXPECT_EQ(Selection(List), u"Apple") << "the check box does not move the selection";
  InjectKey(VK_SPACE);
  EXPECT_TRUE(It(2)->Checked()) << "Space checks the focused item";
  InjectKey(VK_SPACE);
  EXPECT_FALSE(It(2)->Checked());

  TListColumn* Last = List->Column(2);
  Last->SetAutoSize(true);
  // 160 is the width of the first two columns, 100 + 60. With a client width of 390, for example,
  // the last column would be shown 230 wide.
  EXPECT_EQ(Last->WidthShown(), List->ClientWidth() - 160) << "an AutoSize column takes the width left";
  // MaxWidth wins over the room that AutoSize would take.
  Last->SetMaxWidth(90);
  EXPECT_EQ(Last->WidthShown(), 90);
  List->Column(0)->SetMinWidth(40);
  // A width below the minimum is raised to it, so 5 becomes 40.
  List->Column(0)->SetWidth(5);
  EXPECT_EQ(List->Column(0)->GetWidth(), 40);
  TRect H = List->ColumnHeaderRect(0);
  // The rectangle is read afresh because the column is 40 wide now. The drag asks for a width of 2
  // and has to stop at 40.
  Drag(List, Point(H.Right, H.Bottom / 2), Point(H.Left + 2, H.Bottom / 2));
  EXPECT_EQ(List->Column(0)->GetWidth(), 40) << "dragging stops at MinWidth";
  // Fitting widths: to the widest text, to the caption too, and by a double click on
  // the border.
  It(1)->SubItems()->SetStrings(1, u"A much longer type name");
  TListColumn* Type = List->Column(2);
  // The limit of 90 and AutoSize would both hide the fitted width, so they are undone first. A
  // MaxWidth of 0 means no limit, as the width above 100 below confirms.
  Type->SetMaxWidth(0);
  Type->SetAutoSize(false);
  // ColumnTextWidth is a request and not a width: the view measures the texts, and GetWidth then
  // returns the result.
  Type->SetWidth(ColumnTextWidth);
  Integer Fit = Type->GetWidth();
  EXPECT_GT(Fit, 100);
  // Made narrow again, so that the double click on the border must really change the width to
  // reach Fit.
  Type->SetWidth(30);
  TRect T = List->ColumnHeaderRect(2);
  TPoint P = List->ClientToScreen(Point(T.Right, T.Bottom / 2));
  InjectDoubleClick(P.X, P.Y);
  EXPECT_EQ(Type->GetWidth(), Fit) << "the caption is narrower than the texts";
  // This caption is wider than the sizes in its column, so fitting to the texts and fitting to the
  // header must give different widths.
  List->Column(1)->SetCaption(u"A caption wider than every size");
  List->Column(1)->SetWidth(ColumnTextWidth);
  Integer Sizes = List->Column(1)->GetWidth();
  List->Column(1)->SetWidth(ColumnHeaderWidth);
  EXPECT_GT(List->Column(1)->GetWidth(), Sizes);
}

// With 18 more items the list has 23, the last at index 22, which is enough to make the views
// scroll.
TEST_F(ListTest, EveryViewStyleLaysOutHitsAndNavigates) {
  for (int I = 5; I < 23; ++I) List->GetItems()->Add()->SetCaption(u"Item " + IntToStr(I));
  List->SetSmallImages(ColourImages(Form, 16, {clRed}));
  List->SetLargeImages(ColourImages(Form, 32, {clBlue}));
  // To is the index that Key should reach from From. A value of -1 stands for a target that
  // depends on how many items fit, worked out from the layout in the loop.
  struct Case {
    TViewStyle Style;
    Word Key;
    Integer From, To;
  };
  // The arrows follow the layout: rows of icons, columns of the list.
  for (const Case& C : {Case{vsIcon, VK_DOWN, 0, -1}, Case{vsSmallIcon, VK_RIGHT, 0, 1}, Case{vsList, VK_RIGHT, 0, -1},
                        Case{vsReport, VK_DOWN, 0, 1}}) {
    SCOPED_TRACE(C.Style);
    List->SetViewStyle(C.Style);
    ProcessPendingMessages();
    for (Integer I : {0, 1, 7, 22}) {
      // DisplayRect gives client coordinates that change with scrolling, so the item is brought
      // into view before its rectangles are read and hit.
      It(I)->MakeVisible(false);
      for (TDisplayCode D : {drIcon, drLabel}) {
        TRect R = It(I)->DisplayRect(D);
        ASSERT_FALSE(IsRectEmpty(&R)) << I;
        EXPECT_EQ(List->GetItemAt((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), It(I)) << I << " part " << D;
      }
    }
    // Scrolling back and dropping the selection gives each style the same starting point, since
    // MakeVisible left the last item in view.
    It(0)->MakeVisible(false);
    List->SetFocus();
    List->SetSelected(nullptr);
    ClickItem(C.From);
    InjectKey(C.Key);
    Integer Expect = C.To;
    if (Expect < 0) {
      // One row of icons down, one column of the list across.
      TRect A = It(0)->DisplayRect(drBounds), B = It(1)->DisplayRect(drBounds);
      // How many items stand in one row of icons, or in one column of the list; the division drops
      // a cell that fits only in part. If the client width is 390 and a cell is 75 wide, this
      // gives 5, so Down from item 0 reaches item 5.
      Integer Per = C.Style == vsIcon ? List->ClientWidth() / A.Width() : List->ClientHeight() / B.Height();
      Expect = Per;
    }
    EXPECT_EQ(List->GetSelected(), It(Expect));
    InjectKey(VK_END);
    TRect R = It(22)->DisplayRect(drBounds);
    EXPECT_TRUE(R.Top >= 0 && R.Bottom <= List->ClientHeight() && R.Left >= 0 && R.Right <= List->ClientWidth())
        << "End scrolls the last item into view";
    InjectKey(VK_HOME);
    R = It(0)->DisplayRect(drBounds);
    // In the report view the header covers the top of the client area, so the first row has to
    // start below it and not at 0.
    EXPECT_GE(R.Top, C.Style == vsReport ? List->HeaderRect().Bottom : 0);
    EXPECT_GE(R.Left, 0);
  }
  // Report view: the wheel scrolls by rows, the top item follows.
  List->SetViewStyle(vsReport);
  TPoint P = List->ClientToScreen(Point(50, 100));
  // -120 is one notch of the wheel towards the user, and it moves the view by three rows.
  InjectWheel(P.X, P.Y, -120);
  EXPECT_EQ(List->GetTopItem(), It(3));
  EXPECT_EQ(List->GetItemAt(20, List->HeaderRect().Bottom + 1), It(3));
  // The scroll bar's down arrow (right of the client area, at its bottom) steps a row.
  TPoint Arrow = List->ClientToScreen(Point(List->ClientWidth() + 8, List->ClientHeight() - 6));
  // The point lies outside the client area, on the scroll bar, which is why it is given to the
  // click in screen coordinates.
  InjectClick(Arrow.X, Arrow.Y);
  EXPECT_EQ(List->GetTopItem(), It(4));
  // The columns end at 240, so x = 245 is still inside the view but beyond its last column.
  EXPECT_EQ(List->GetItemAt(List->ColumnHeaderRect(2).Right + 5, List->HeaderRect().Bottom + 1), nullptr)
      << "right of the columns is no item";
}

TEST_F(ListTest, ViewStylesPaintToAGallery) {
  TImageList* Small = ColourImages(Form, 16, {clRed, clGreen});
  TImageList* Large = ColourImages(Form, 32, {clBlue, clYellow});
  List->SetSmallImages(Small);
  List->SetGridLines(true);
  List->SetRowSelect(true);
  List->SetHideSelection(false);
  // Made only 110 high, so that it ends at y = 120 and leaves room for the three views placed at
  // 130.
  List->SetBounds(10, 10, 460, 110);
  List->SetStateImages(ColourImages(Form, 16, {clPurple}));
  It(0)->SetStateIndex(0);
  // Image 1 is the green square; the sub-item below gets image 0, the red one. Different colours
  // show which of the two was painted where.
  It(1)->SetImageIndex(1);
  It(1)->SetSubItemImages(1, 0);
  It(2)->SetSelected(true);
  TListView* Views[3];
  TViewStyle Styles[] = {vsIcon, vsSmallIcon, vsList};
  const char16_t* Names[] = {u"Icons", u"SmallIcons", u"ListStyle"};
  // The views stand side by side at x = 10, 165 and 320, each 150 wide with a gap of 5.
  for (int V = 0; V < 3; ++V) {
    TListView* L = Place<TListView>(Names[V], 10 + V * 155, 130, 150, 150);
    L->SetViewStyle(Styles[V]);
    L->SetLargeImages(Large);
    L->SetSmallImages(Small);
    L->SetHideSelection(false);
    L->SetCheckboxes(V == 1);
    for (int I = 0; I < 7; ++I) {
      TListItem* It = L->GetItems()->Add();
      It->SetCaption(I == 0 ? String(u"A rather long caption") : u"Item " + IntToStr(I));
      // Odd items get image 1. The selected item 1 is therefore yellow with large images and green
      // with small ones, which the pixel checks below expect.
      It->SetImageIndex(I % 2);
      It->SetChecked(I == 2);
    }
    L->GetItems()->Item(1)->SetSelected(true);
    Views[V] = L;
  }
  // Only one view can have the focus. The report view therefore shows the highlight colour, and
  // the other three show how they paint a selection without the focus.
  List->SetFocus();
  Form->Repaint();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"comctrls_list_gallery.png"));

  // Spot checks: each view's icons in their colours, the highlight where selected.
  TRect Row = It(2)->DisplayRect(drBounds);
  // Two pixels below the row's top edge and 40 into the third column, away from the caption, so
  // the colour can come only from a highlight that spans the row.
  EXPECT_EQ(Pixel(List, List->ColumnHeaderRect(2).Left + 40, Row.Top + 2), ColorToRGB(clHighlight))
      << "RowSelect highlights the whole row";
  TRect I1 = It(1)->DisplayRect(drIcon);
  EXPECT_EQ(Pixel(List, I1.Left + 8, I1.Top + 8), ColorToRGB(clGreen));
  // SubItemRect counts columns, with 0 for the caption, so column 2 is the sub-item with index 1
  // that was given the red image.
  TRect S1 = List->SubItemRect(It(1), 2);
  EXPECT_EQ(Pixel(List, S1.Left + 10, (S1.Top + S1.Bottom) / 2), ColorToRGB(clRed)) << "a sub-item's image";
  EXPECT_EQ(Pixel(List, 5, List->HeaderRect().Bottom / 2), ColorToRGB(clBtnFace)) << "the header";
  for (int V = 0; V < 3; ++V) {
    SCOPED_TRACE(V);
    TListItem* Sel = Views[V]->GetItems()->Item(1);
    TRect Ic = Sel->DisplayRect(drIcon), Lb = Sel->DisplayRect(drLabel);
    EXPECT_EQ(Pixel(Views[V], (Ic.Left + Ic.Right) / 2, (Ic.Top + Ic.Bottom) / 2),
              ColorToRGB(V == 0 ? clYellow : clGreen));
    // One pixel inside the label's corner shows its background and not its text.
    EXPECT_EQ(Pixel(Views[V], Lb.Left + 1, Lb.Top + 1), ColorToRGB(clBtnFace))
        << "an unfocused view shows its selection grey with HideSelection off";
  }
  TRect Row0 = It(0)->DisplayRect(drBounds);
  EXPECT_EQ(Pixel(List, Row0.Left + 8, (Row0.Top + Row0.Bottom) / 2), ColorToRGB(clPurple)) << "the state image";
  // The same pixel of the same selected item is read again, so the property is what makes the
  // difference between grey and window colour.
  Views[2]->SetHideSelection(true);
  TRect Hidden = Views[2]->GetItems()->Item(1)->DisplayRect(drLabel);
  EXPECT_EQ(Pixel(Views[2], Hidden.Left + 1, Hidden.Top + 1), ColorToRGB(clWindow))
      << "HideSelection hides it while the view has no focus";
  TRect Box = Views[1]->GetItems()->Item(2)->DisplayRect(drBounds);
  // The check box lies in the first 16 pixels of the item. Counting pixels in the text colour
  // avoids fixing the exact shape of the mark.
  EXPECT_GT(CountPixels(Views[1], Rect(Box.Left, Box.Top, Box.Left + 16, Box.Bottom), ColorToRGB(clWindowText)), 4)
      << "the check mark";
  // Freeing an owned component also takes it out of its owner, so the form will not free it again.
  // The views that used the list must forget it, and the repaint at the end runs without it.
  delete Small;
  EXPECT_EQ(List->GetSmallImages(), nullptr) << "a freed image list is let go";
  EXPECT_EQ(Views[2]->GetSmallImages(), nullptr);
  Form->Repaint();
  ProcessPendingMessages();
}

// Works on the rows in a changing order, so the index given to It means a different item after
// each sort.
TEST_F(ListTest, SortingSearchingAndDeleting) {
  List->SetSortType(stText);
  It(0)->SetCaption(u"Zucchini");
  EXPECT_EQ(It(4)->Caption(), u"Zucchini") << "a sorted view keeps a renamed item in order";
  // The sub-items go in before the caption: setting the caption moves the item in the sorted view,
  // while the pointer stays good. The "5" is needed later, as Compare reads it as a number.
  TListItem* Avocado = List->GetItems()->Add();
  Avocado->SubItems()->Add(u"5");
  Avocado->SubItems()->Add(u"Fruit");
  Avocado->SetCaption(u"Avocado");
  EXPECT_EQ(It(0)->Caption(), u"Avocado");
  // Switched off so that the order comes from the explicit sort calls below.
  List->SetSortType(stNone);
  List->OnCompare = Bind(&Ev, &TListLog::Compare);
  ASSERT_TRUE(List->CustomSort(nullptr, 0));
  EXPECT_EQ(It(0)->SubItems()->Strings(0), u"50") << "OnCompare decides (largest size first)";
  // The key is the type followed by the caption, and the data value -1 turns the order round.
  // "FruitZucchini" is the greatest and comes first; "BerryBanana" is the least and ends at index
  // 5.
  ASSERT_TRUE(List->CustomSort([](TListItem* A, TListItem* B, NativeInt D) {
    return static_cast<Integer>(D) * AnsiCompareText(A->SubItems()->Strings(1) + A->Caption(), B->SubItems()->Strings(1) + B->Caption());
  }, -1));
  EXPECT_EQ(It(0)->Caption(), u"Zucchini") << "the sort procedure with its data";
  EXPECT_EQ(It(5)->Caption(), u"Banana");
  // Without the handler AlphaSort goes by caption: Avocado, Banana, Cherry, Date, Elder, Zucchini.
  // The searches below count on these indexes.
  List->OnCompare = {};
  List->AlphaSort();
  EXPECT_EQ(It(0)->Caption(), u"Avocado");

  EXPECT_EQ(List->FindCaption(0, u"ban", true, true, false), It(1));
  EXPECT_EQ(List->FindCaption(0, u"ban", false, true, false), nullptr) << "whole captions without Partial";
  // Date contains an "a" but does not begin with one, so this also shows that a partial match must
  // be at the start of the caption.
  EXPECT_EQ(List->FindCaption(2, u"a", true, true, false), nullptr);
  EXPECT_EQ(List->FindCaption(2, u"a", true, true, true), It(0)) << "Wrap goes round";
  EXPECT_EQ(List->FindCaption(0, u"avocado", false, false, false), nullptr) << "not Inclusive skips the start";

  // A copy of the items, as an items editor takes them.
  It(1)->SetSubItemImages(1, 4);
  It(1)->SetChecked(true);
  // A view with neither owner nor parent is enough to hold items, so copying them needs no form.
  TListView Copy(nullptr);
  Copy.GetItems()->Assign(List->GetItems());
  ASSERT_EQ(Copy.GetItems()->Count(), 6);
  EXPECT_EQ(Copy.GetItems()->Item(1)->SubItems()->CommaText(), It(1)->SubItems()->CommaText());
  EXPECT_EQ(Copy.GetItems()->Item(1)->SubItemImages(1), 4);
  EXPECT_TRUE(Copy.GetItems()->Item(1)->Checked());

  List->SetFocus();
  ClickItem(2);
  // The pointer is kept because Date moves from index 3 to 2 once Cherry is gone. It receives the
  // focus but is not selected.
  TListItem* Next = It(3);
  It(2)->Delete();
  EXPECT_EQ(List->GetItems()->Count(), 5);
  EXPECT_EQ(List->GetItemFocused(), Next) << "the focus moves to the item in the deleted one's place";
  EXPECT_EQ(List->GetSelected(), nullptr);
  EXPECT_THROW(List->GetItems()->Item(5), EListError);
  // Avocado has two sub-items, so index 2 is the first one out of range.
  EXPECT_THROW(It(0)->SubItemImages(2), EListError);
  List->GetItems()->Clear();
  EXPECT_EQ(List->GetItemFocused(), nullptr);
  InjectKey(VK_DOWN);  // nothing to move to
}

TEST_F(ListTest, ItemsAddedInsideAnUpdateReachTheScrollBarWhenTheLastUpdateEnds) {
  // The vertical scroll range serves as the outside view of how many rows the control has taken
  // into account.
  auto Range = [&] {
    SCROLLINFO SI{};
    SI.cbSize = sizeof SI;
    SI.fMask = SIF_RANGE;
    GetScrollInfo(List->Handle(), SB_VERT, &SI);
    return SI.nMax;
  };
  const int Before = Range();
  TListItems* I = List->GetItems();
  I->BeginUpdate();
  I->BeginUpdate();
  for (int K = 0; K < 40; ++K) I->Add()->SetCaption(u"Row " + IntToStr(K));
  I->EndUpdate();
  // Updates nest: the 40 rows are in the list already, but the scroll bar follows only when the
  // outermost update ends.
  EXPECT_EQ(Range(), Before) << "an inner update ended";
  I->EndUpdate();
  const int Full = Range();
  EXPECT_GT(Full, Before);
  // The surplus call must not upset the nesting count, or the rows added next would not reach the
  // scroll bar straight away.
  I->EndUpdate();  // one too many changes nothing
  for (int K = 0; K < 20; ++K) I->Add();
  EXPECT_GT(Range(), Full) << "items added outside an update show at once";
}

TEST_F(ListTest, ItemsAndColumnsRoundTripThroughTheFormStream) {
  List->SetSmallImages(nullptr);
  List->SetMultiSelect(true);
  List->SetGridLines(true);
  List->SetShowColumnHeaders(false);
  List->Column(2)->SetAutoSize(true);
  List->Column(1)->SetMinWidth(30);
  It(0)->SetImageIndex(3);
  It(0)->SetStateIndex(1);
  // The umlaut is not ASCII but still fits the code page, so the items go out in the narrow
  // Items.Data form.
  It(1)->SetCaption(u"Gr\u00fcn");
  It(1)->SetSubItemImages(0, 7);
  // An item without sub-items must come back with none, beside neighbours that have two.
  It(3)->SubItems()->Clear();
  std::string Text = FormStreamText(Form);
  for (const char* Line : {"ViewStyle = vsReport", "MultiSelect = True", "GridLines = True",
                           "ShowColumnHeaders = False", "Caption = 'Size'", "Alignment = taRightJustify",
                           "AutoSize = True", "MinWidth = 30", "Items.Data = {"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n" << Text;

  // The new form has no owner, so the test has to delete it. It starts empty and gets its
  // components from the text.
  auto* Copy = TCustomForm::CreateNew(nullptr);
  ReadFormStreamText(Text, Copy);
  auto* L = dynamic_cast<TListView*>(Copy->FindComponent(u"List"));
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(L->GetColumns()->Count(), 3);
  EXPECT_EQ(L->Column(1)->GetAlignment(), taRightJustify);
  EXPECT_TRUE(L->Column(2)->GetAutoSize());
  ASSERT_EQ(L->GetItems()->Count(), 5);
  TListItem* A = L->GetItems()->Item(0);
  EXPECT_EQ(A->Caption(), u"Apple");
  EXPECT_EQ(A->ImageIndex(), 3);
  EXPECT_EQ(A->StateIndex(), 1);
  EXPECT_EQ(A->SubItems()->CommaText(), u"50,Fruit");
  TListItem* G = L->GetItems()->Item(1);
  EXPECT_EQ(G->Caption(), u"Gr\u00fcn");
  EXPECT_EQ(G->SubItemImages(0), 7);
  // The sub-item that was given no image comes back as -1, beside its neighbour with 7.
  EXPECT_EQ(G->SubItemImages(1), -1);
  EXPECT_EQ(L->GetItems()->Item(3)->SubItems()->Count(), 0);
  // Cuts out the item data up to the closing brace, or returns an empty string if there is none.
  // Two empty results would compare equal, but the loop above has already looked for "Items.Data =
  // {" in the first text.
  auto DataOf = [](const std::string& T) {
    auto A = T.find("Items.Data = {");
    return A == std::string::npos ? std::string() : T.substr(A, T.find('}', A) - A);
  };
  EXPECT_EQ(DataOf(FormStreamText(Copy)), DataOf(Text)) << "a second trip writes the same items";
  delete Copy;

  // Text outside the code page goes as ItemData, UTF-16, and comes back whole.
  It(2)->SetCaption(u"\u6a31\u6843");
  // The first character lies beyond U+FFFF and takes two UTF-16 units, so the lengths in the
  // stream must count units and not characters.
  It(2)->SubItems()->SetStrings(1, u"\U0001F352 Kirsche");
  Text = FormStreamText(Form);
  EXPECT_EQ(Text.find("Items.Data"), std::string::npos);
  EXPECT_NE(Text.find("Items.ItemData = {"), std::string::npos);
  Copy = TCustomForm::CreateNew(nullptr);
  ReadFormStreamText(Text, Copy);
  L = dynamic_cast<TListView*>(Copy->FindComponent(u"List"));
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(L->GetItems()->Count(), 5);
  EXPECT_EQ(L->GetItems()->Item(2)->Caption(), u"\u6a31\u6843");
  EXPECT_EQ(L->GetItems()->Item(2)->SubItems()->Strings(1), u"\U0001F352 Kirsche");
  // The wide form carries the sub-items' images as well as the texts.
  EXPECT_EQ(L->GetItems()->Item(1)->SubItemImages(0), 7);
  delete Copy;
}

TEST_F(ListTest, MalformedItemDataIsAReadError) {
  // The layout: size and count, then per item four integers, the data slot, the
  // caption and the sub-items as short strings; the sub-items' images last.
  TMemoryStream Good;
  List->GetItems()->WriteData(&Good);
  const Byte* B = static_cast<const Byte*>(Good.Memory());
  // The size is stored with its low byte first; a stream of 300 bytes would start with 0x2C, 0x01.
  // Two bytes are enough to compare here because the data is small.
  EXPECT_EQ(B[0] | B[1] << 8, Good.GetSize());
  EXPECT_EQ(B[4], 5);
  // The first record starts after the 8 bytes of size and count. Its four integers are at +0, +4,
  // +8 and +12, the data slot at +16, the caption's length at +20 and its text at +21.
  EXPECT_EQ(B[8 + 12], 2) << "Apple's sub-item count";
  EXPECT_EQ(B[8 + 20], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(B + 8 + 21), 5), "Apple");
  std::vector<Byte> Bytes(B, B + Good.GetSize());
  // Returns a changed copy, so each case starts from the good bytes. Using at() makes a patch
  // beyond the end throw instead of writing past the vector.
  auto Patched = [&](std::size_t At, std::vector<Byte> With) {
    auto V = Bytes;
    for (std::size_t K = 0; K < With.size(); ++K) V.at(At + K) = With[K];
    return V;
  };
  // Cuts the data to N bytes and writes N into the size field. Without that the reader could
  // refuse the data for its size alone, and the cut inside a record would go untested.
  auto Truncated = [&](std::size_t N) {
    auto V = Bytes;
    V.resize(N);
    V[0] = Byte(N);  // the size agrees: the records themselves are cut
    V[1] = Byte(N >> 8);
    return V;
  };
  // FF FF FF 7F reads as 2147483647 and four times FF as -1. The cut at 8 + 21 + 3 leaves "App" of
  // a caption that claims five characters, and the one at 8 + 10 ends inside the third integer.
  struct Case {
    const char* What;
    std::vector<Byte> Data;
  } Cases[] = {
      {"empty", {}},
      {"a header cut short", {8, 0, 0}},
      {"a size that is not the data's", Patched(0, {0xFF, 0xFF, 0, 0})},
      {"a count beyond the data", Patched(4, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"a negative count", Patched(4, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"a sub-item count beyond the data", Patched(8 + 12, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"a caption length beyond the data", Truncated(8 + 21 + 3)},
      {"a record cut in its integers", Truncated(8 + 10)},
      {"sub-item images cut short", Truncated(Bytes.size() - 2)},
  };
  for (const Case& C : Cases) {
    TMemoryStream M;
    if (!C.Data.empty()) M.WriteBuffer(C.Data.data(), static_cast<Integer>(C.Data.size()));
    // Writing leaves the position at the end, so it is set back for the reader to start at the
    // first byte.
    M.SetPosition(0);
    TListView V(nullptr);
    // With an item already there, a count of 0 afterwards shows that a failed read leaves neither
    // the old items nor half of the new ones.
    V.GetItems()->Add()->SetCaption(u"old");
    EXPECT_THROW(V.GetItems()->ReadData(&M), EReadError) << C.What;
    EXPECT_EQ(V.GetItems()->Count(), 0) << C.What;
  }
  // The UTF-16 records: a text cut in its last unit.
  TMemoryStream Wide;
  List->GetItems()->WriteData(&Wide, true);
  std::vector<Byte> W(static_cast<const Byte*>(Wide.Memory()), static_cast<const Byte*>(Wide.Memory()) + Wide.GetSize());
  // 8 header bytes, 21 up to the caption's text and 9 of its 10 bytes make 38, so the last UTF-16
  // unit is cut in half. 38 fits in one byte, and the second size byte can be 0.
  W.resize(8 + 21 + 9);  // "Apple" is 10 bytes
  W[0] = Byte(W.size());
  W[1] = 0;
  {
    TMemoryStream M;
    M.WriteBuffer(W.data(), static_cast<Integer>(W.size()));
    M.SetPosition(0);
    TListView V(nullptr);
    EXPECT_THROW(V.GetItems()->ReadData(&M, true), EReadError);
  }
  // Through a form: the reader's error, not a crash.
  std::string Text = FormStreamText(Form);
  auto At = Text.find("Items.Data = {");
  ASSERT_NE(At, std::string::npos);
  // The search starts at the brace because "Data" itself contains letters that are hex digits. The
  // eight digits replaced are the four size bytes, which now say 65535.
  Text.replace(Text.find_first_of("0123456789ABCDEF", Text.find('{', At)), 8, "FFFF0000");
  auto* Copy = TCustomForm::CreateNew(nullptr);
  EXPECT_THROW(ReadFormStreamText(Text, Copy), EReadError);
  delete Copy;
}

TEST_F(ListTest, OwnerDataAsksOnlyForTheItemsShown) {
  List->OnData = Bind(&Ev, &TListLog::Data);
  List->SetMultiSelect(true);
  // Switching the mode on drops the five stored items; from here on the program sets a count and
  // OnData supplies the contents.
  List->SetOwnerData(true);
  EXPECT_EQ(List->GetItems()->Count(), 0);
  EXPECT_THROW(List->GetItems()->Add(), EInvalidOperation);
  EXPECT_THROW(List->GetItems()->SetCount(2000000000), EInvalidOperation) << "no two-gigabyte state";
  List->GetItems()->SetCount(100000);
  Form->Repaint();
  ProcessPendingMessages();
  EXPECT_GT(Ev.DataCalls, 0);
  EXPECT_LT(Ev.DataCalls, 40) << "painting asks for the rows shown";
  // Item 1234 lies far outside the rows shown, so reading it in code asks OnData for it too.
  EXPECT_EQ(List->GetItems()->Item(1234)->Caption(), u"Row 1234");
  List->SetFocus();
  ClickItem(2);
  EXPECT_EQ(List->GetSelected()->Index(), 2);
  WithKey(VK_SHIFT, [&] { InjectKey(VK_NEXT); });
  EXPECT_GT(List->SelCount(), 3);
  InjectKey(VK_END);
  EXPECT_EQ(List->GetItemFocused()->Index(), 99999);
  // The index of the top row plus the rows that fit equals the count, so the last row ends up at
  // the bottom with no empty space after it.
  EXPECT_EQ(List->GetTopItem()->Index() + List->VisibleRowCount(), 100000) << "End scrolls to the last rows";
  // Drops the selection events from the steps above, so that Take returns those of the edit alone.
  Ev.Log.clear();
  InjectKey(VK_F2);
  ASSERT_TRUE(List->IsEditing());
  InjectText(u"x");
  InjectKey(VK_RETURN);
  // Unlike the rename of a stored item, no "change ... text" follows: the view passes the new text
  // to OnEdited and keeps nothing itself.
  EXPECT_EQ(Ev.Take(), u"editing Row 99999; edited Row 99999->x") << "the program stores an OwnerData caption";
}

TEST_F(ListTest, RubberBandCustomDrawAndEditingEndsWithTheItem) {
  List->SetViewStyle(vsIcon);
  List->SetMultiSelect(true);
  List->SetFocus();
  // Icons in a row: a band from below the row's start to the middle of the third icon.
  TRect A = It(0)->DisplayRect(drIcon), C = It(2)->DisplayRect(drIcon);
  TRect Cell = It(0)->DisplayRect(drBounds);
  ASSERT_EQ(C.Top, A.Top) << "the first three icons share a row";
  // The press is on empty ground left of and below the cells, because a press on an icon would
  // drag that icon instead of opening a band.
  Drag(List, Point(A.Left - 10, Cell.Bottom + 20), Point((C.Left + C.Right) / 2, C.Top + 4));
  EXPECT_EQ(Selection(List), u"Apple,Banana,Cherry");
  WithKey(VK_CONTROL, [&] {
    TRect E = It(4)->DisplayRect(drIcon);
    // This band starts to the right of Elder's icon and reaches four pixels into its lower right
    // corner, so Elder is the one item it adds.
    Drag(List, Point(E.Right + 8, Cell.Bottom + 20), Point(E.Right - 4, E.Bottom - 4));
  });
  EXPECT_EQ(Selection(List), u"Apple,Banana,Cherry,Elder") << "Ctrl keeps what was selected";
  Drag(List, Point(A.Left - 10, Cell.Bottom + 20), Point(A.Left - 5, Cell.Bottom + 30));
  EXPECT_EQ(Selection(List), u"-") << "a band that meets nothing clears the selection";

  // A handler that draws an item itself: the default drawing is left out.
  struct TDrawer : TObject {
    // The state is noted before the index is checked because the selected item is number 3, while
    // only item 1 draws itself. Clearing Default is what keeps the view from painting its own text
    // on top.
    void Draw(TCustomListView* V, TListItem* I, TCustomDrawState State, Boolean& Default) {
      if (State.Contains(cdsSelected)) Selected = I->Caption();
      if (I->Index() != 1) return;
      V->Canvas()->Brush()->SetColor(clLime);
      V->Canvas()->FillRect(I->DisplayRect(drBounds));
      Default = false;
    }
    String Selected;
  } Drawer;
  It(3)->SetSelected(true);
  List->SetViewStyle(vsReport);
  List->OnCustomDrawItem = Bind(&Drawer, &TDrawer::Draw);
  TRect B = It(1)->DisplayRect(drLabel);
  EXPECT_EQ(Pixel(List, B.Left + 4, (B.Top + B.Bottom) / 2), ColorToRGB(clLime));
  EXPECT_EQ(CountPixels(List, B, ColorToRGB(clWindowText)), 0) << "no caption over the handler's drawing";
  EXPECT_EQ(Drawer.Selected, u"Date") << "the handler is told the item's state";
  // Date must be unselected again so that the click further down logs "select Date".
  It(3)->SetSelected(false);
  // Drawer is a local of this test, so the view must not keep a handler that points to it.
  List->OnCustomDrawItem = {};

  // Deleting the item being edited ends the edit without a rename; freeing the
  // view while it edits is safe.
  Ev.Log.clear();
  ClickItem(3);
  InjectKey(VK_F2);
  ASSERT_TRUE(List->IsEditing());
  InjectText(u"Gone");
  // The log then holds "editing Date" but no "edited", and the search below finds no item that
  // took the typed text.
  It(3)->Delete();
  EXPECT_FALSE(List->IsEditing());
  EXPECT_EQ(Ev.Take(), u"select Date; editing Date");
  EXPECT_EQ(List->FindCaption(0, u"Gone", false, true, true), nullptr);
  ClickItem(0);
  InjectKey(VK_F2);
  ASSERT_TRUE(List->IsEditing());
  delete List;
  // The pointer is cleared because the view is gone; the pending messages are then handled to show
  // that none of them reaches it.
  List = nullptr;
  ProcessPendingMessages();
}

TEST_F(ListTest, IconsDraggedByTheUserKeepTheirPlaces) {
  List->SetViewStyle(vsIcon);
  List->SetMultiSelect(true);
  List->SetLargeImages(ColourImages(Form, 32, {clBlue}));
  for (int I = 0; I < 5; ++I) It(I)->SetImageIndex(0);
  ProcessPendingMessages();
  // The places before any drag. The checks below are offsets from these, and the copy read at the
  // end must match them again.
  std::vector<TPoint> Was;
  for (int I = 0; I < 5; ++I) Was.push_back(It(I)->GetPosition());
  ASSERT_EQ(Was[1].Y, Was[0].Y) << "the icons start in a row";
  // Measures at the time of the call, so it follows an icon that has moved. The result is in
  // client coordinates.
  auto Centre = [&](Integer I) {
    TRect R = It(I)->DisplayRect(drIcon);
    return Point((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  };

  // Dragged by its icon, an item goes where the mouse took it, painted there and
  // gone from where it was; the others stay.
  TRect Old = It(1)->DisplayRect(drIcon);
  TPoint Grab = Centre(1);
  Drag(List, Grab, Point(Grab.X + 40, Grab.Y + 90));
  EXPECT_EQ(It(1)->GetPosition(), Point(Was[1].X + 40, Was[1].Y + 90));
  TRect Now = It(1)->DisplayRect(drIcon);
  EXPECT_EQ(Pixel(List, Now.Left + 4, Now.Top + 4), ColorToRGB(clBlue));
  EXPECT_EQ(CountPixels(List, Old, ColorToRGB(clBlue)), 0) << "nothing moved into the place it left";
  EXPECT_EQ(List->GetItemAt(Centre(1).X, Centre(1).Y), It(1));
  EXPECT_EQ(Selection(List), u"Banana");
  for (int I : {0, 2, 3, 4}) EXPECT_EQ(It(I)->GetPosition(), Was[I]) << I;

  // A new item takes the first free cell, here the one the moved icon left, and
  // keeps it when another comes before it in the list.
  TListItem* Fig = List->GetItems()->Add();
  Fig->SetCaption(u"Fig");
  EXPECT_EQ(Fig->GetPosition(), Was[1]);
  // Inserting at 0 shifts the indexes by one: Banana goes from 1 to 2, yet its place and Fig's
  // stay as they were.
  TListItem* Grape = List->GetItems()->Insert(0);
  Grape->SetCaption(u"Grape");
  EXPECT_EQ(Fig->GetPosition(), Was[1]);
  EXPECT_EQ(It(2)->GetPosition(), Point(Was[1].X + 40, Was[1].Y + 90)) << "Banana, now second, kept its place";
  TRect G = Grape->DisplayRect(drBounds);
  for (Integer I = 1; I < List->GetItems()->Count(); ++I) {
    TRect R = It(I)->DisplayRect(drBounds), Meet;
    // IntersectRect returns false when the two rectangles share no area, so Grape's cell is
    // compared with the bounds of each other item.
    EXPECT_FALSE(IntersectRect(&Meet, &R, &G)) << "Grape is put on a free cell, not over " << I;
  }
  // With both extra items gone the indexes are 0 to 4 again and match Was.
  Grape->Delete();
  Fig->Delete();

  // Two selected icons move together; a press on one of them that does not move
  // selects only that one.
  Click(List, Centre(3).X, Centre(3).Y);
  WithKey(VK_CONTROL, [&] { Click(List, Centre(4).X, Centre(4).Y); });
  ASSERT_EQ(Selection(List), u"Date,Elder");
  // Only Date is grabbed, but both icons move by the same -30 and +80, and both stay selected.
  Drag(List, Centre(3), Point(Centre(3).X - 30, Centre(3).Y + 80));
  EXPECT_EQ(It(3)->GetPosition(), Point(Was[3].X - 30, Was[3].Y + 80));
  EXPECT_EQ(It(4)->GetPosition(), Point(Was[4].X - 30, Was[4].Y + 80));
  EXPECT_EQ(Selection(List), u"Date,Elder");
  Click(List, Centre(4).X, Centre(4).Y);
  EXPECT_EQ(Selection(List), u"Elder");

  // Escape during the drag puts the icon back.
  TPoint Before = It(0)->GetPosition(), A = List->ClientToScreen(Centre(0));
  // The steps are injected one by one because Escape has to arrive while the button is still down.
  // The release that follows must not move the icon again.
  InjectMouseMove(A.X, A.Y);
  InjectMouseDown(A.X, A.Y);
  InjectMouseMove(A.X + 30, A.Y + 30);
  EXPECT_EQ(It(0)->GetPosition(), Point(Before.X + 30, Before.Y + 30)) << "the icon follows the mouse";
  InjectKey(VK_ESCAPE);
  InjectMouseUp(A.X + 30, A.Y + 30);
  EXPECT_EQ(It(0)->GetPosition(), Before);

  // Dropped partly beyond the right edge, the icon is scrolled into view.
  AdvanceClock(GetDoubleClickTime() + 10);  // a press, not the second click of a double click
  Integer CellW = It(0)->DisplayRect(drBounds).Width();
  Drag(List, Centre(0), Point(List->ClientWidth() - 3, Centre(0).Y));
  // GetPosition counts from the start of the content and DisplayRect from the visible area. After
  // the scroll the first is therefore beyond the client width while the second lies inside it.
  EXPECT_GT(It(0)->GetPosition().X + CellW, List->ClientWidth()) << "placed beyond the first view";
  TRect R = It(0)->DisplayRect(drBounds);
  EXPECT_TRUE(R.Left >= 0 && R.Right <= List->ClientWidth()) << R.Left << ".." << R.Right;
  EXPECT_EQ(List->GetItemAt(Centre(0).X, Centre(0).Y), It(0));

  // Places set in code: far away the content reaches them, before the origin they
  // stop at it.
  It(2)->SetPosition(Point(900, 700));
  SCROLLINFO SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_RANGE;
  GetScrollInfo(List->Handle(), SB_HORZ, &SI);
  // The maximum of a scroll range is the last position itself, hence the -1: a cell at 900 ends at
  // 900 + CellW - 1.
  EXPECT_GE(SI.nMax, 900 + CellW - 1);
  It(2)->MakeVisible(false);
  EXPECT_EQ(List->GetItemAt(Centre(2).X, Centre(2).Y), It(2));
  EXPECT_EQ(Pixel(List, Centre(2).X, Centre(2).Y), ColorToRGB(clBlue));
  // Both negative coordinates are raised to 0.
  It(2)->SetPosition(Point(-40, -7));
  EXPECT_EQ(It(2)->GetPosition(), Point(0, 0));

  // Places are the view's, not the stream's: a copy lays its items out afresh.
  auto* Copy = TCustomForm::CreateNew(nullptr);
  ReadFormStreamText(FormStreamText(Form), Copy);
  auto* L = dynamic_cast<TListView*>(Copy->FindComponent(u"List"));
  ASSERT_NE(L, nullptr);
  for (int I = 0; I < 5; ++I) EXPECT_EQ(L->GetItems()->Item(I)->GetPosition(), Was[I]) << I;
  delete Copy;
}

TEST_F(ListTest, IconOptionsAndArrangeOrderTheIcons) {
  List->SetViewStyle(vsIcon);
  ProcessPendingMessages();
  TRect C0 = It(0)->DisplayRect(drBounds);
  const Integer W = C0.Width(), H = C0.Height(), VW = List->ClientWidth(), VH = List->ClientHeight();
  // The expected places below depend on this: with two rows, an arrangement by columns puts the
  // third icon at the top of the second column.
  ASSERT_EQ(VH / H, 2) << "two rows of icons fit";
  It(2)->SetPosition(Point(W + 10, H + 5));
  List->Arrange(arSnapToGrid);
  EXPECT_EQ(It(2)->GetPosition(), Point(W, H)) << "to the nearest grid cell";
  EXPECT_EQ(It(4)->GetPosition(), Point(4 * W, 0)) << "the others were on it already";

  // The places expected for the first three icons. From the left they run down and then across;
  // from the right the first column starts at VW - W; from the bottom the row lies at VH - H.
  struct Case {
    TListArrangement Code;
    TPoint First, Second, Third;
  };
  for (const Case& C : {Case{arAlignTop, {0, 0}, {W, 0}, {2 * W, 0}}, Case{arDefault, {0, 0}, {W, 0}, {2 * W, 0}},
                        Case{arAlignLeft, {0, 0}, {0, H}, {W, 0}},
                        Case{arAlignBottom, {0, VH - H}, {W, VH - H}, {2 * W, VH - H}},
                        Case{arAlignRight, {VW - W, 0}, {VW - W, H}, {VW - 2 * W, 0}}}) {
    SCOPED_TRACE(C.Code);
    // Moves one icon out of line so that every arrangement has something to put right, even where
    // its result equals the one before.
    It(0)->SetPosition(Point(200, 50));
    List->Arrange(C.Code);
    EXPECT_EQ(It(0)->GetPosition(), C.First);
    EXPECT_EQ(It(1)->GetPosition(), C.Second);
    EXPECT_EQ(It(2)->GetPosition(), C.Third);
    TPoint P = It(1)->GetPosition();
    EXPECT_EQ(List->GetItemAt(P.X + W / 2, P.Y + 10), It(1));
  }

  // The arrows step to the nearest icon that way, wherever the icons are.
  List->Arrange(arAlignLeft);
  ClickItem(0);
  for (auto [Key, Expect] : {std::pair{VK_DOWN, 1}, {VK_RIGHT, 3}, {VK_UP, 2}, {VK_UP, 2}, {VK_LEFT, 0}}) {
    InjectKey(Key);
    EXPECT_EQ(List->GetSelected(), It(Expect)) << "key " << Key;
  }

  // Arranging by itself, the view takes back the places and refuses new ones; a
  // drag then moves nothing.
  List->Arrange(arAlignTop);
  // Accepted while the view does not arrange by itself, so that switching AutoArrange on has a
  // place to take back.
  It(3)->SetPosition(Point(20, 100));
  List->GetIconOptions()->SetAutoArrange(true);
  EXPECT_EQ(It(3)->GetPosition(), Point(3 * W, 0));
  It(3)->SetPosition(Point(20, 100));
  EXPECT_EQ(It(3)->GetPosition(), Point(3 * W, 0));
  TRect I3 = It(3)->DisplayRect(drIcon);
  TPoint Mid{(I3.Left + I3.Right) / 2, (I3.Top + I3.Bottom) / 2};
  Drag(List, Mid, Point(Mid.X - 50, Mid.Y + 60));
  EXPECT_EQ(It(3)->GetPosition(), Point(3 * W, 0));
  // The drag moved nothing, but the press that began it still selected the item.
  EXPECT_EQ(Selection(List), u"Date");
  List->GetIconOptions()->SetAutoArrange(false);
  EXPECT_EQ(It(3)->GetPosition(), Point(3 * W, 0)) << "a place refused is not taken up later";
  List->GetIconOptions()->SetAutoArrange(true);

  // In columns: the second icon under the first, hit there; the content scrolls sideways.
  List->GetIconOptions()->SetArrangement(iaLeft);
  EXPECT_EQ(It(1)->GetPosition(), Point(0, H));
  EXPECT_EQ(It(2)->GetPosition(), Point(W, 0));
  TRect I1 = It(1)->DisplayRect(drIcon);
  EXPECT_EQ(List->GetItemAt((I1.Left + I1.Right) / 2, (I1.Top + I1.Bottom) / 2), It(1));
  ClickItem(0);
  InjectKey(VK_DOWN);
  EXPECT_EQ(List->GetSelected(), It(1)) << "down the column";
  InjectKey(VK_RIGHT);
  EXPECT_EQ(List->GetSelected(), It(3)) << "across to the next column";

  // A long label takes a second line only with WrapText.
  It(0)->SetCaption(u"A caption far too long for one line");
  Integer Wrapped = It(0)->DisplayRect(drLabel).Height();
  List->GetIconOptions()->SetWrapText(false);
  Integer Single = It(0)->DisplayRect(drLabel).Height();
  EXPECT_LT(Single, Wrapped);
  // H was taken at the start, when the cells still had room for a wrapped label.
  EXPECT_LT(It(0)->DisplayRect(drBounds).Height(), H) << "the cells lose the second line";

  std::string Text = FormStreamText(Form);
  for (const char* Line : {"IconOptions.Arrangement = iaLeft", "IconOptions.AutoArrange = True",
                           "IconOptions.WrapText = False"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n" << Text;
  auto* Copy = TCustomForm::CreateNew(nullptr);
  ReadFormStreamText(Text, Copy);
  auto* L = dynamic_cast<TListView*>(Copy->FindComponent(u"List"));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetIconOptions()->GetArrangement(), iaLeft);
  EXPECT_TRUE(L->GetIconOptions()->GetAutoArrange());
  EXPECT_FALSE(L->GetIconOptions()->GetWrapText());
  delete Copy;
}
