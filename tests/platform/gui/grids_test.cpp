// Draw and string grids: a table of user actions (clicks, range selection, keys
// that move and scroll, sizing and moving by the headings, the in-place editor) with
// the state and events they leave, the draw states handed to OnDrawCell, the column
// and row views of a string grid, bad indices, the form stream and the picture.
// The in-place editor under the cells' edit masks: typing checked by the mask and
// cells that cannot be left with text the mask does not take.
#include "platform/gui/Grids.h"

#include <functional>
#include <map>
#include <set>

#include "platform/gui/ControlGallery.h"
#include "platform/gui/FormStreamText.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Handlers bound to a grid's events append one piece of text per call to Log, so a test can
// compare the kind, order and arguments of the events with a single expected string. The draw
// handler fills States instead, keyed by column and row.
class TGridLog : public TComponent {
  ZEL_DECLARE_CLASS(TGridLog, TComponent)
  using TComponent::TComponent;
  void SelectCell(TObject*, Integer ACol, Integer ARow, Boolean& CanSelect) {
    // CanSelect is the answer the grid reads back. The attempt is logged in both cases, so a
    // refused cell still leaves its trace.
    CanSelect = ACol != RefusedCol;
    Log += u"select " + IntToStr(ACol) + u"," + IntToStr(ARow) + (CanSelect ? u"; " : u" refused; ");
  }
  void TopLeft(TObject* Sender) {
    auto* G = static_cast<TCustomGrid*>(Sender);
    Log += u"top " + IntToStr(G->LeftCol()) + u"," + IntToStr(G->TopRow()) + u"; ";
  }
  void ColMoved(TObject*, Integer From, Integer To) {
    Log += u"colmoved " + IntToStr(From) + u"," + IntToStr(To) + u"; ";
  }
  void RowMoved(TObject*, Integer From, Integer To) {
    Log += u"rowmoved " + IntToStr(From) + u"," + IntToStr(To) + u"; ";
  }
  void SetEdit(TObject*, Integer ACol, Integer ARow, const String& Value) {
    Log += u"set " + IntToStr(ACol) + u"," + IntToStr(ARow) + u"=" + Value + u"; ";
  }
  void GetEdit(TObject*, Integer ACol, Integer ARow, String& Value) {
    // The answer is the same ten digits for every cell, without literals, and does not follow what
    // SetEdit was given. A value edited and kept therefore comes back as 5551234567 on the next
    // opening.
    Log += u"get " + IntToStr(ACol) + u"," + IntToStr(ARow) + u"; ";
    Value = u"5551234567";
  }
  // Column 2 takes telephone numbers, column 3 three digits (stored without
  // literals); the others free text.
  void GetMask(TObject*, Integer ACol, Integer ARow, String& Value) {
    Log += u"mask " + IntToStr(ACol) + u"," + IntToStr(ARow) + u"; ";
    // Columns without a mask leave Value as it came in. The phone mask is a field because its
    // second part decides whether the stored text has the literals: with 1 a cell holds
    // (555)123-4567, with 0 it holds 5551234567.
    if (ACol == 2) Value = PhoneMask;
    if (ACol == 3) Value = u"!999;0;_";
  }
  void Error(TObject*, Exception* E) { Log += u"error " + E->Message + u"; "; }
  // A later call for the same cell replaces the earlier state, so the map has one entry for each
  // cell that was drawn since it was last cleared.
  void DrawCell(TObject*, Integer ACol, Integer ARow, TRect, TGridDrawState State) { States[{ACol, ARow}] = State; }
  // A draw grid's cells: a colour per column, painted over the default background.
  void PaintCell(TObject* Sender, Integer ACol, Integer ARow, TRect R, TGridDrawState State) {
    // Headings keep the grid's own painting.
    if (State.Contains(gdFixed)) return;
    // The cast is unchecked, so this handler may only be bound to a TDrawGrid or a class derived
    // from it.
    TCanvas* C = static_cast<TDrawGrid*>(Sender)->Canvas();
    const TColor Colours[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua};
    // The colour follows the sum of column and row, so cells on a diagonal share it. Cell 1,1
    // gives 2 % 6 = 2, which is clBlue; the gallery test counts pixels of that colour in that
    // cell.
    C->Brush()->SetColor(Colours[(ACol + ARow) % 6]);
    TRect Inner = R;
    // Negative amounts shrink the rectangle by 4 pixels on each side, which leaves a frame of the
    // default background around the colour.
    InflateRect(&Inner, -4, -4);
    C->FillRect(Inner);
  }
  // No column has the index -1, so nothing is refused until a test sets this.
  Integer RefusedCol = -1;
  String PhoneMask = u"(000)000-0000;1;_";
  String Log;
  std::map<std::pair<Integer, Integer>, TGridDrawState> States;
};
ZEL_IMPLEMENT_CLASS(TGridLog, u"grids_test")

// A grid whose editor takes at most four characters where no mask fixes them.
class TLimitedGrid : public TStringGrid {
  ZEL_DECLARE_CLASS(TLimitedGrid, TStringGrid)
  using TCtorArg = TComponent*;
  using TStringGrid::TStringGrid;
  // The class publishes nothing beyond what it inherits.
  static void RegisterMembers() {}
  // Four is below the 13 characters of a filled phone mask, so one grid can show both that free
  // text is cut and that masked text is not.
  Integer GetEditLimit() override { return 4; }
};
ZEL_IMPLEMENT_CLASS(TLimitedGrid, u"grids_test")

// A stream root with a handler for the grids' masks.
class TMaskRoot : public TComponent {
  ZEL_DECLARE_CLASS(TMaskRoot, TComponent)
  using TComponent::TComponent;
  // Registering the method under a name is what lets the form stream write the handler as
  // "OnGetEditMask = CellMask" and bind it again when the text is read.
  static void RegisterMembers() { Published<TMaskRoot>().Method(u"CellMask", &TMaskRoot::CellMask); }
  // Only column 1 gets a mask, two required digits. The empty string elsewhere means free text.
  void CellMask(TObject*, Integer ACol, Integer, String& Value) { Value = ACol == 1 ? u"00;1;_" : u""; }
};
ZEL_IMPLEMENT_CLASS(TMaskRoot, u"grids_test")

const char16_t* const SPhoneMissing =
    u"error Invalid input value: position 10 needs a digit. Press Escape to abandon the changes; ";

// System colours such as clHighlight are indices and not RGB values. They have to be resolved
// before they can be compared with a pixel read from the screen.
COLORREF RGBOf(TColor C) { return static_cast<COLORREF>(ColorToRGB(C)); }

// The helpers drive a grid through injected mouse and keyboard input, then pump the message queue,
// so the state can be checked as soon as they return. The form the controls are placed on comes
// from the base fixture.
class GridsTest : public GalleryTest {
 protected:
  // The client point in the middle of a cell (which must be in view).
  static TPoint Mid(TCustomGrid* G, Integer ACol, Integer ARow) {
    TRect R = G->CellRect(ACol, ARow);
    // A cell that is scrolled out of view has an empty rectangle, and its middle would be a point
    // in some other cell. The failure names the cell, because the click that follows would
    // otherwise be hard to explain.
    EXPECT_GT(R.Width(), 0) << ACol << "," << ARow << " is not in view";
    return Point((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  static void ClickCell(TCustomGrid* G, Integer ACol, Integer ARow, Boolean Shift = false) {
    TPoint P = Mid(G, ACol, ARow);
    // Shift is really held down around the click, since the grid has to see the key state that
    // goes with the mouse message. It must be released again, or later clicks would extend the
    // range too.
    if (Shift) InjectKeyDown(VK_SHIFT);
    Click(G, P.X, P.Y);
    if (Shift) InjectKeyUp(VK_SHIFT);
    ProcessPendingMessages();
  }
  static void Key(unsigned VK, unsigned Modifier = 0) {
    // A Modifier of 0 means none. The modifier goes down before the key and comes up after it, as
    // on a real keyboard.
    if (Modifier) InjectKeyDown(Modifier);
    InjectKey(VK);
    if (Modifier) InjectKeyUp(Modifier);
    ProcessPendingMessages();
  }
  static void Type(const char16_t* Text) {
    InjectText(Text);
    ProcessPendingMessages();
  }
  void TearDown() override {
    // Application outlives the test, while the handler may be bound to a TGridLog local to the
    // test body, which is already destroyed here. It is unbound before the base class takes the
    // form down, because that may still run grid code.
    Application->OnException = TExceptionEvent();
    GalleryTest::TearDown();
  }
  static String CellOf(TCustomGrid* G) { return IntToStr(G->Col()) + u"," + IntToStr(G->Row()); }
  // The rectangle is written as left,top-right,bottom whichever corner the range began at. With
  // the anchor at 3,4 and the focused cell at 4,3 it reads 3,3-4,4.
  static String SelText(TCustomGrid* G) {
    TGridRect S = G->Selection();
    return IntToStr(S.Left) + u"," + IntToStr(S.Top) + u"-" + IntToStr(S.Right) + u"," + IntToStr(S.Bottom);
  }
};

}  // namespace

// The steps run on one grid and each starts from the cell, range and scroll position the one
// before it left. Inserting or reordering a step changes what the later ones should expect.
TEST_F(GridsTest, UserActionsMoveSelectScrollSizeAndEdit) {
  TGridLog Log(nullptr);
  // Wide enough for all six columns: only the rows scroll.
  auto* G = Place<TStringGrid>(u"SG", 10, 10, 440, 220);
  G->SetColCount(6);
  G->SetRowCount(40);
  // The options are added to the defaults, which already include goRangeSelect; the range steps
  // rely on that.
  G->SetOptions(G->GetOptions() + TGridOptions{goColSizing, goRowSizing, goColMoving, goEditing, goTabs});
  // Each cell holds its own starting address, so after a move the text tells where the cell came
  // from.
  for (Integer C = 0; C < 6; ++C)
    for (Integer R = 0; R < 40; ++R) G->SetCells(C, R, IntToStr(C) + u":" + IntToStr(R));
  G->OnSelectCell = Bind(&Log, &TGridLog::SelectCell);
  G->OnTopLeftChanged = Bind(&Log, &TGridLog::TopLeft);
  G->OnColumnMoved = Bind(&Log, &TGridLog::ColMoved);
  G->OnSetEditText = Bind(&Log, &TGridLog::SetEdit);
  ProcessPendingMessages();
  // The page size depends on the borders and bars of the running system, so the expected rows are
  // computed from it and not written as numbers.
  const Integer Page = G->VisibleRowCount();
  ASSERT_GT(Page, 3);
  // PgDn from top row 1 should reach 1 + Page, which must not lie beyond the last top row, 40 -
  // Page. With 19 that is 20 against 21; with 20 it would be 21 against 20 and the scroll would be
  // cut short.
  ASSERT_LT(Page, 20);

  // A nullptr in Cell, Sel or Events leaves that part unchecked for the step. TopRow is compared
  // in every step.
  struct Step {
    const char* What;
    std::function<void()> Act;
    const char16_t* Cell;  // "Col,Row"
    const char16_t* Sel;
    Integer TopRow;
    const char16_t* Events;
  };
  const String PgDnRow = IntToStr(3 + Page);
  Step Steps[] = {
      {"click a cell", [&] { ClickCell(G, 2, 3); }, u"2,3", u"2,3-2,3", 1, u"select 2,3; "},
      {"shift-click extends from the anchor", [&] { ClickCell(G, 3, 5, true); }, u"3,5", u"2,3-3,5", 1,
       u"select 3,5; "},
      {"an arrow collapses the range", [&] { Key(VK_UP); }, u"3,4", u"3,4-3,4", 1, u"select 3,4; "},
      {"shift+arrows extend it", [&] { Key(VK_RIGHT, VK_SHIFT); Key(VK_UP, VK_SHIFT); }, u"4,3", u"3,3-4,4", 1,
       u"select 4,4; select 4,3; "},
      {"a refused cell keeps the old one",
       [&] {
         // From here column 5 is refused both to the mouse and to the keyboard. The refused
         // attempts leave the focused cell alone and do not even collapse the range 3,3-4,4.
         Log.RefusedCol = 5;
         ClickCell(G, 5, 2);
         Key(VK_RIGHT);
       },
       u"4,3", u"3,3-4,4", 1, u"select 5,2 refused; select 5,3 refused; "},
      {"PgDn moves the row and the top row by a page",
       [&] {
         // The refusal has to be lifted, because the steps after this one go to the last column.
         Log.RefusedCol = -1;
         Key(VK_NEXT);
       },
       nullptr, nullptr, 1 + Page, nullptr},
      {"Ctrl+Home goes to the first cell", [&] { Key(VK_HOME, VK_CONTROL); }, u"1,1", u"1,1-1,1", 1, nullptr},
      {"Ctrl+End goes to the last cell and scrolls", [&] { Key(VK_END, VK_CONTROL); }, u"5,39", u"5,39-5,39",
       40 - Page, nullptr},
      {"Home stays in the row", [&] { Key(VK_HOME); }, u"1,39", u"1,39-1,39", 40 - Page, u"select 1,39; "},
      {"Tab walks the row and wraps", [&] { Key(VK_TAB); Key(VK_END); Key(VK_TAB, VK_SHIFT); Key(VK_TAB); }, u"5,39",
       u"5,39-5,39", 40 - Page, u"select 2,39; select 5,39; select 4,39; select 5,39; "},
      {"Shift+Tab at the row start goes to the end of the row above",
       [&] { Key(VK_HOME); Key(VK_TAB, VK_SHIFT); }, u"5,38", u"5,38-5,38", 40 - Page,
       u"select 1,39; select 5,38; "},
  };
  for (Step& S : Steps) {
    // Clearing before each step makes Events the record of that step alone.
    Log.Log.clear();
    S.Act();
    if (S.Cell) {
      EXPECT_EQ(IntToStr(G->Col()) + u"," + IntToStr(G->Row()), S.Cell) << S.What;
    }
    if (S.Sel) {
      EXPECT_EQ(SelText(G), S.Sel) << S.What;
    }
    // With 40 rows the last page is rows 40 - Page to 39, which is why steps at the bottom of the
    // grid expect that top row. Moving along row 39 or up to row 38 stays inside the page and must
    // not scroll.
    EXPECT_EQ(G->TopRow(), S.TopRow) << S.What;
    if (S.Events) {
      EXPECT_EQ(Log.Log, S.Events) << S.What;
    }
  }
  // PgDn told OnTopLeftChanged once about the new corner.
  Log.Log.clear();
  Key(VK_HOME, VK_CONTROL);
  // Ctrl+Home reports the new cell before the new corner, while PgDn below reports the corner
  // first. The strings pin both orders down.
  EXPECT_EQ(Log.Log, u"select 1,1; top 1,1; ");
  Key(VK_DOWN);
  // Two steps down put the focus on row 3, so that PgDn has to keep its distance from the top row:
  // the cell goes from 3 to 3 + Page while the corner goes from 1 to 1 + Page.
  Key(VK_DOWN);
  Log.Log.clear();
  Key(VK_NEXT);
  EXPECT_EQ(Log.Log, u"top 1," + IntToStr(1 + Page) + u"; select 1," + IntToStr(3 + Page) + u"; ");
  EXPECT_EQ(G->Row(), 3 + Page);
  // PgUp is the exact inverse here, since neither move was cut off at an end of the grid.
  Key(VK_PRIOR);
  EXPECT_EQ(G->TopRow(), 1);
  EXPECT_EQ(G->Row(), 3);

  // Dragging the line after column 1 in the heading row widens it; the cells on its
  // right move with it.
  const TRect H = G->CellRect(1, 0);
  // The old position is taken before the drag, for comparison with the new one afterwards.
  const Integer Col2Left = G->CellRect(2, 0).Left;
  // The right edge of a cell rectangle lies just past the cell, on the grid line, and that is
  // where the sizing drag has to take hold. Starting inside the heading would move the column
  // instead.
  Drag(G, Point(H.Right, H.Top + 5), Point(H.Right + 30, H.Top + 5));
  ProcessPendingMessages();
  EXPECT_EQ(G->ColWidths(1), 64 + 30);
  EXPECT_EQ(G->CellRect(2, 0).Left, Col2Left + 30);
  const TRect RH = G->CellRect(0, 2);
  Drag(G, Point(RH.Left + 5, RH.Bottom), Point(RH.Left + 5, RH.Bottom - 10));
  // The default height is 24, so dragging the line up by 10 leaves 14. Row 3 is checked as well,
  // because only the row above the line may change.
  EXPECT_EQ(G->RowHeights(2), 24 - 10);
  EXPECT_EQ(G->RowHeights(3), 24);

  // Dragging a column heading onto another moves the column with its cells.
  Log.Log.clear();
  // The drag starts in the middle of the heading, away from the sizing lines. Column 2 takes place
  // 3 and the old column 3 slides back to 2, headings included, and the one event tells both
  // indices.
  Drag(G, Mid(G, 2, 0), Mid(G, 3, 0));
  ProcessPendingMessages();
  EXPECT_EQ(Log.Log, u"colmoved 2,3; ");
  EXPECT_EQ(G->Cells(3, 1), u"2:1");
  EXPECT_EQ(G->Cells(2, 1), u"3:1");
  EXPECT_EQ(G->Cells(3, 0), u"2:0");
}

// Ranges, scrolling and row moves made with the mouse button held down. Column 1 holds each row's
// starting number, so the row move at the end can be read from the text.
TEST_F(GridsTest, DragsSelectScrollAndMoveRows) {
  TGridLog Log(nullptr);
  auto* G = Place<TStringGrid>(u"SG", 10, 10, 330, 220);
  G->SetColCount(10);
  G->SetRowCount(40);
  G->SetOptions(G->GetOptions() + TGridOptions{goRowMoving});
  for (Integer R = 0; R < 40; ++R) G->SetCells(1, R, IntToStr(R));
  G->OnRowMoved = Bind(&Log, &TGridLog::RowMoved);
  ProcessPendingMessages();
  const Integer Page = G->VisibleRowCount();
  Drag(G, Mid(G, 1, 1), Mid(G, 3, 4));
  EXPECT_EQ(SelText(G), u"1,1-3,4");
  // The focused cell is where the drag ended, not where it began.
  EXPECT_EQ(G->Row(), 4);
  // Past the bottom edge the drag reaches the next hidden row and scrolls to it.
  const TPoint From = Mid(G, 2, 2);
  // At top row 1 the rows in view are 1 to Page, so a point below the client area stands for row 1
  // + Page. Bringing that row in moves the top row by one, to 2, and the range keeps its anchor at
  // 2,2.
  Drag(G, From, Point(From.X, G->ClientHeight() + 10));
  EXPECT_EQ(G->Row(), 1 + Page);
  EXPECT_EQ(G->TopRow(), 2);
  EXPECT_EQ(SelText(G), u"2,2-2," + IntToStr(1 + Page));
  // Without goRangeSelect a drag only moves the focused cell.
  G->SetOptions(G->GetOptions() - TGridOptions{goRangeSelect});
  // The drag above left the grid scrolled by one row, and Mid needs row 1 in view.
  G->SetTopRow(1);
  Drag(G, Mid(G, 1, 1), Mid(G, 3, 3));
  EXPECT_EQ(SelText(G), u"3,3-3,3");
  // A row heading dragged down moves the row; the cells go with it.
  Drag(G, Mid(G, 0, 2), Mid(G, 0, 4));
  // Row 2 goes to place 4, and rows 3 and 4 each move up by one to fill the gap.
  EXPECT_EQ(Log.Log, u"rowmoved 2,4; ");
  EXPECT_EQ(G->Cells(1, 4), u"2");
  EXPECT_EQ(G->Cells(1, 2), u"3");
  EXPECT_EQ(G->Cells(1, 3), u"4");
}

TEST_F(GridsTest, HeadingLinesSizeCellsOnTheDesignSurface) {
  auto* G = Place<TDrawGrid>(u"DG", 10, 10, 330, 160);
  G->SetOptions(G->GetOptions() + TGridOptions{goColSizing});
  G->SetDesigning(true);
  const TRect H = G->CellRect(1, 0);
  // A control answers 1 to CM_DESIGNHITTEST when it wants the mouse at that point for itself
  // although it is being designed. The client point travels packed in the last parameter.
  auto HitTest = [&](Integer X, Integer Y) { return G->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(X, Y)); };
  EXPECT_EQ(HitTest(H.Right, 5), 1) << "the line after a heading";
  EXPECT_EQ(HitTest(H.Right, H.Bottom + 10), 0) << "the same line beside a body cell";
  EXPECT_EQ(HitTest(H.Left + 20, 5), 0) << "inside a heading";
  // Without the option the line cannot be dragged, so the same point goes back to the designer.
  G->SetOptions(G->GetOptions() - TGridOptions{goColSizing});
  EXPECT_EQ(HitTest(H.Right, 5), 0);
  // In design state a click on a cell neither selects nor focuses.
  Drag(G, Mid(G, 3, 3), Mid(G, 3, 3));
  // The drag above starts and ends on the same point, which makes it a click. Column 1 is where
  // the focus was from the start.
  EXPECT_EQ(G->Col(), 1);
  EXPECT_FALSE(G->GetEditorMode());
}

// With goAlwaysShowEditor the editor is open whenever the grid has the focus, so no F2 is pressed
// here. The test follows it from cell to cell, first with free text and then under masks.
TEST_F(GridsTest, AlwaysShownEditorFollowsTheFocusedCell) {
  auto* G = Place<TStringGrid>(u"SG", 10, 10, 330, 220);
  G->SetOptions(G->GetOptions() + TGridOptions{goEditing, goAlwaysShowEditor});
  G->SetCells(1, 2, u"keep");
  G->SetFocus();
  ProcessPendingMessages();
  ASSERT_TRUE(G->GetEditorMode());
  Type(u"k");
  EXPECT_EQ(G->Cells(1, 1), u"k");
  Key(VK_DOWN);
  EXPECT_EQ(G->Row(), 2);
  ASSERT_TRUE(G->GetEditorMode());
  EXPECT_TRUE(G->InplaceEditor()->Focused());
  // The one editor has to move and take the new cell's text with it, or typing would go into the
  // wrong cell.
  EXPECT_EQ(G->InplaceEditor()->BoundsRect(), G->CellRect(1, 2));
  EXPECT_EQ(G->InplaceEditor()->GetText(), u"keep");
  // Escape and Enter keep the editor; Escape still restores the text.
  Type(u"zz");
  // The whole text is selected when the editor arrives at a cell, so the first character replaces
  // "keep" and is not added to it.
  EXPECT_EQ(G->Cells(1, 2), u"zz");
  Key(VK_ESCAPE);
  EXPECT_EQ(G->Cells(1, 2), u"keep");
  EXPECT_TRUE(G->GetEditorMode());
  Key(VK_RETURN);
  EXPECT_TRUE(G->GetEditorMode());
  // A cell set from code while it is edited shows in the editor.
  G->SetCells(1, 2, u"code");
  // If the editor kept its old text here, the next key typed would write that text back over the
  // value set from code.
  EXPECT_EQ(G->InplaceEditor()->GetText(), u"code");
  // The editor takes each cell's mask as it follows; Escape in a half-typed cell
  // restores it, keeps the editor open and lets the cell go.
  TGridLog Log(nullptr);
  // The editor is already open in column 1. The mask handler takes effect from the next cell the
  // editor goes to.
  G->OnGetEditMask = Bind(&Log, &TGridLog::GetMask);
  Application->OnException = Bind(&Log, &TGridLog::Error);
  G->SetCol(2);
  EXPECT_EQ(G->InplaceEditor()->GetEditMask(), u"(000)000-0000;1;_");
  Type(u"5");
  // The cell gets the literals and a space for each empty place, so the text has the full 13
  // characters from the first digit on.
  EXPECT_EQ(G->Cells(2, 2), u"(5  )   -    ");
  Log.Log.clear();
  Key(VK_DOWN);
  // Positions in the message count from 1: the bracket is 1, the 5 is 2, and the first empty place
  // is 3. The string has no other event in it, so the editor did not leave the cell and ask for a
  // mask again.
  EXPECT_EQ(Log.Log, u"error Invalid input value: position 3 needs a digit. Press Escape to abandon the changes; ");
  Key(VK_ESCAPE);
  EXPECT_EQ(G->Cells(2, 2), u"");
  EXPECT_TRUE(G->GetEditorMode());
  // The cell is empty again, but the editor shows the mask's literals with an underscore in each
  // empty place.
  EXPECT_EQ(G->InplaceEditor()->GetEditText(), u"(___)___-____");
  Log.Log.clear();
  // After Escape the text counts as unchanged, so the mask's check does not hold the cell although
  // its places are empty.
  Key(VK_DOWN);
  EXPECT_EQ(CellOf(G), u"2,3");
  EXPECT_EQ(Log.Log.find(u"error"), String::npos) << StringToUtf8(Log.Log);
  EXPECT_EQ(G->InplaceEditor()->GetEditText(), u"(___)___-____");
  G->SetCol(1);
  // Column 1 has no mask, and the one from column 2 must not stay behind in the shared editor.
  EXPECT_FALSE(G->InplaceEditor()->IsMasked());
  EXPECT_EQ(G->InplaceEditor()->GetText(), u"");
  // goRowSelect leaves no room for an editor.
  G->SetOptions(G->GetOptions() + TGridOptions{goRowSelect});
  EXPECT_FALSE(G->GetEditorMode());
}

// The steps cover opening, typing, committing and restoring in cell 1,1, each going on from the
// last. OnSetEditText is logged throughout, so the text is seen to reach the grid with each key
// and not only on Enter.
TEST_F(GridsTest, InplaceEditorTypesCommitsAndRestores) {
  TGridLog Log(nullptr);
  auto* G = Place<TStringGrid>(u"SG", 10, 10, 330, 220);
  G->SetOptions(G->GetOptions() + TGridOptions{goEditing});
  G->SetCells(1, 1, u"old");
  G->SetCells(2, 1, u"two");
  G->OnSetEditText = Bind(&Log, &TGridLog::SetEdit);
  ClickCell(G, 1, 1);
  // The click focuses the grid but opens nothing. The steps send plain keys, which would go
  // elsewhere if the grid lacked the focus.
  ASSERT_TRUE(G->Focused());

  struct Step {
    const char* What;
    std::function<void()> Act;
    const char16_t* Cell11;
    Boolean Editing;
    const char16_t* Events;
  } Steps[] = {
      {"F2 opens the editor on the cell's text", [&] { Key(VK_F2); }, u"old", true, u""},
      {"typing replaces the selected text, cell by cell", [&] { Type(u"new"); }, u"new", true,
       u"set 1,1=n; set 1,1=ne; set 1,1=new; "},
      {"Enter leaves the editor and keeps the text", [&] { Key(VK_RETURN); }, u"new", false, u""},
      {"F2, typing and Escape restore the old text",
       [&] {
         // Each typed character has already been written to the cell, so Escape must write the old
         // text back. That is the third event, after x and xy.
         Key(VK_F2);
         Type(u"xy");
         Key(VK_ESCAPE);
       },
       u"new", false, u"set 1,1=x; set 1,1=xy; set 1,1=new; "},
      {"a character typed on the grid opens the editor with it", [&] { Type(u"q"); }, u"q", true, u"set 1,1=q; "},
      {"a move key in the editor ends the edit", [&] { Key(VK_DOWN); }, u"q", false, u""},
  };
  for (const Step& S : Steps) {
    Log.Log.clear();
    S.Act();
    EXPECT_EQ(G->Cells(1, 1), S.Cell11) << S.What;
    EXPECT_EQ(G->GetEditorMode(), S.Editing) << S.What;
    EXPECT_EQ(Log.Log, S.Events) << S.What;
    if (S.Editing) {
      ASSERT_NE(G->InplaceEditor(), nullptr);
      EXPECT_TRUE(G->InplaceEditor()->Focused()) << S.What;
      EXPECT_EQ(G->InplaceEditor()->BoundsRect(), G->CellRect(G->Col(), G->Row())) << S.What;
    }
  }
  // Right in the editor at the end of its text moves to the next cell.
  EXPECT_EQ(G->Col(), 1);
  // The Down key of the last step both closed the editor and moved the focus to row 2, so this
  // part works in the empty cell 1,2.
  EXPECT_EQ(G->Row(), 2);
  Key(VK_F2);
  Type(u"ab");
  // The caret stands after "ab", where it has nowhere further to go in the text, so the grid takes
  // the key. The text typed is kept.
  Key(VK_RIGHT);
  EXPECT_EQ(G->Col(), 2);
  EXPECT_FALSE(G->GetEditorMode());
  EXPECT_EQ(G->Cells(1, 2), u"ab");
  EXPECT_TRUE(G->Focused());

  // A draw grid edits through its events only.
  auto* D = Place<TDrawGrid>(u"DG", 10, 240, 330, 100);
  // A draw grid has no texts of its own. Without an OnGetEditText handler the editor opens empty,
  // and the typed text shows up only in the event.
  D->SetOptions(D->GetOptions() + TGridOptions{goEditing});
  D->OnSetEditText = Bind(&Log, &TGridLog::SetEdit);
  ClickCell(D, 2, 2);
  Log.Log.clear();
  Key(VK_F2);
  Type(u"z");
  Key(VK_RETURN);
  EXPECT_EQ(Log.Log, u"set 2,2=z; ");
  // Without goEditing F2 does nothing.
  D->SetOptions(D->GetOptions() - TGridOptions{goEditing});
  Key(VK_F2);
  EXPECT_FALSE(D->GetEditorMode());
}

TEST_F(GridsTest, MaskedCellsAreLeftOnlyWithTextTheirMaskTakes) {
  TGridLog Log(nullptr);
  auto* G = Place<TStringGrid>(u"SG", 10, 10, 330, 220);
  // A second control that can take the focus gives Tab somewhere to go. The grid is left without
  // goTabs, so Tab would leave it if the mask did not object.
  auto* Other = Place<TEdit>(u"Other", 10, 240, 100, 21);
  G->SetOptions(G->GetOptions() + TGridOptions{goEditing});
  // Cell 2,2 starts with a complete number, which gives the Escape step a text to restore.
  G->SetCells(2, 2, u"(555)123-4567");
  G->OnGetEditMask = Bind(&Log, &TGridLog::GetMask);
  G->OnSetEditText = Bind(&Log, &TGridLog::SetEdit);
  Application->OnException = Bind(&Log, &TGridLog::Error);
  ClickCell(G, 2, 1);
  ASSERT_TRUE(G->Focused());
  auto Editor = [&] { return G->InplaceEditor(); };

  // Again one continuous session. The handlers for mask, text and errors share one log, so Events
  // also shows in which order they were called.
  struct Step {
    const char* What;
    std::function<void()> Act;
    const char16_t* Cell;    // the focused cell after the step
    const char16_t* Cell21;  // the text of cell 2,1 (nullptr: not checked)
    Boolean Editing;
    const char16_t* Events;  // nullptr: not checked
  } Steps[] = {
      {"F2 opens the editor under the cell's mask", [&] { Key(VK_F2); }, u"2,1", u"", true, u"mask 2,1; "},
      {"typing fills the places; a letter is refused", [&] { Type(u"555x123"); }, u"2,1", u"(555)123-    ", true,
       nullptr},
      {"an arrow with places still empty is refused", [&] { Key(VK_DOWN); }, u"2,1", u"(555)123-    ", true,
       SPhoneMissing},
      {"so is a click on another cell", [&] { ClickCell(G, 3, 3); }, u"2,1", u"(555)123-    ", true, SPhoneMissing},
      {"so is Enter", [&] { Key(VK_RETURN); }, u"2,1", u"(555)123-    ", true, SPhoneMissing},
      {"so is Tab out of the grid", [&] { Key(VK_TAB); }, u"2,1", u"(555)123-    ", true, SPhoneMissing},
      {"with the rest typed the arrow leaves",
       [&] {
         // The refused attempts left the caret at the first empty place, so these digits fill
         // positions 10 to 13 and the check passes.
         Type(u"4567");
         Key(VK_DOWN);
       },
       u"2,2", u"(555)123-4567", false, nullptr},
      {"a cell opened and left untouched is not checked",
       [&] {
         // This goes on to cell 2,3, which is empty. Its required places are all unfilled, yet Up
         // is allowed because nothing was typed.
         Key(VK_DOWN);
         Key(VK_F2);
         Key(VK_UP);
       },
       u"2,2", nullptr, false, u"mask 2,3; "},
      {"Escape gives a half-typed cell its text back and lets it go",
       [&] {
         // The 9 replaces the whole selected number. Escape then reports the old number through
         // OnSetEditText, and Down finds nothing left to check.
         Key(VK_F2);
         Type(u"9");
         Key(VK_ESCAPE);
         Key(VK_DOWN);
       },
       u"2,3", nullptr, false, u"mask 2,2; set 2,2=(9  )   -    ; set 2,2=(555)123-4567; "},
      {"a cell without a mask takes free text",
       [&] {
         Key(VK_LEFT);
         Key(VK_F2);
         Type(u"any text!");
         Key(VK_RETURN);
       },
       u"1,3", nullptr, false, nullptr},
      {"a character typed on the grid opens the editor with it, under the mask",
       [&] {
         // Two steps right lead from 1,3 to 3,3, whose mask has three optional digits. The x is
         // refused, and Enter accepts one digit out of three because 9 in a mask does not demand
         // one, unlike 0.
         Key(VK_RIGHT);
         Key(VK_RIGHT);
         Type(u"7x");
         Key(VK_RETURN);
       },
       u"3,3", nullptr, false, u"mask 3,3; set 3,3=7  ; "},
  };
  for (const Step& S : Steps) {
    Log.Log.clear();
    S.Act();
    EXPECT_EQ(CellOf(G), S.Cell) << S.What;
    if (S.Cell21) {
      EXPECT_EQ(G->Cells(2, 1), S.Cell21) << S.What;
    }
    EXPECT_EQ(G->GetEditorMode(), S.Editing) << S.What;
    if (S.Events) {
      EXPECT_EQ(Log.Log, S.Events) << S.What;
    }
    if (S.Editing) {
      ASSERT_NE(Editor(), nullptr);
      EXPECT_TRUE(Editor()->Focused()) << S.What;
      EXPECT_EQ(Editor()->BoundsRect(), G->CellRect(G->Col(), G->Row())) << S.What;
      // The steps that stay in the editor are all in column 2, so one mask is enough to compare
      // with.
      EXPECT_EQ(Editor()->GetEditMask(), u"(000)000-0000;1;_") << S.What;
    }
    // This compares pointers, not texts: it picks the steps that name this very constant.
    if (S.Events == SPhoneMissing) {
      // The caret counts from 0 and the message from 1. After the nine characters of (555)123- the
      // empty place is position 10 in the message and 9 for the caret.
      EXPECT_EQ(Editor()->GetSelStart(), 9) << S.What << ": the caret waits at the empty place";
      EXPECT_EQ(Editor()->GetSelLength(), 0) << S.What;
    }
  }
  EXPECT_EQ(G->Cells(1, 3), u"any text!");
  // The mask for column 3 stores no literals, but the two places left empty stay in the text as
  // spaces.
  EXPECT_EQ(G->Cells(3, 3), u"7  ");
  EXPECT_FALSE(Other->Focused());

  // Under a mask the arrows leave at the first and past the last place to type.
  G->SetCol(2);
  G->SetRow(2);
  // Carets count from 0 in (555)123-4567. Left at 1 stands on the first digit and leaves the cell;
  // at 4 it only steps to 3. Right at 3 jumps over the bracket to 5, and at 13, past the last
  // digit, it leaves.
  struct Edge {
    Integer Caret;
    unsigned VK;
    const char16_t* Cell;
    Integer CaretAfter;  // in the editor, when it stays
  } Edges[] = {{1, VK_LEFT, u"1,2", -1}, {4, VK_LEFT, u"2,2", 3}, {3, VK_RIGHT, u"2,2", 5}, {13, VK_RIGHT, u"3,2", -1}};
  for (const Edge& E : Edges) {
    // The case before may have ended in a neighbouring column.
    G->SetCol(2);
    Key(VK_F2);
    ASSERT_TRUE(G->GetEditorMode());
    Editor()->SetSelStart(E.Caret);
    Key(E.VK);
    EXPECT_EQ(CellOf(G), E.Cell) << E.Caret << " " << E.VK;
    // The value -1 also says that the editor closed because the key left the cell.
    EXPECT_EQ(G->GetEditorMode(), E.CaretAfter >= 0) << E.Caret << " " << E.VK;
    if (E.CaretAfter >= 0) {
      EXPECT_EQ(Editor()->GetSelStart(), E.CaretAfter) << E.Caret << " " << E.VK;
    }
    // Closes the editor where the key left it open, so that the next case opens it afresh.
    Key(VK_ESCAPE);
  }

  // From code: a move away from a half-typed cell is refused with the error; taking
  // the editing away closes the editor with nothing to tell.
  G->SetCol(2);
  Key(VK_F2);
  Type(u"1");
  // The log is not cleared again before the end of the test. The final comparison therefore also
  // shows that neither the refused move nor the loss of goEditing sent an event or an error to the
  // handlers.
  Log.Log.clear();
  // A call from code gets the exception itself; it does not pass through Application->OnException
  // as it does for a key or a click.
  EXPECT_THROW(G->SetRow(3), EDBEditError);
  EXPECT_EQ(CellOf(G), u"2,2");
  EXPECT_TRUE(G->GetEditorMode());
  // Taking the option away must not run the mask's check, since there is no user action to refuse
  // and the editor has to go in any case.
  G->SetOptions(G->GetOptions() - TGridOptions{goEditing});
  ProcessPendingMessages();
  EXPECT_FALSE(G->GetEditorMode());
  EXPECT_TRUE(G->Focused());
  G->SetOptions(G->GetOptions() + TGridOptions{goEditing});
  // A grid that goes away with a half-typed cell asks nothing either.
  Key(VK_F2);
  Type(u"2");
  // The editor must hold the focus here, because destroying a focused window makes it lose the
  // focus, and leaving the editor is what normally starts the check.
  ASSERT_TRUE(Editor()->Focused());
  delete G;
  ProcessPendingMessages();
  EXPECT_EQ(Log.Log, u"mask 2,2; set 2,2=(2  )   -    ; ");
}

// Masks on a draw grid, whose text travels through events alone, then on a grid with a length
// limit, then on a grid that went through the form stream.
TEST_F(GridsTest, MaskedEditorWithGridEventsLimitAndTheStream) {
  TGridLog Log(nullptr);
  Application->OnException = Bind(&Log, &TGridLog::Error);
  // A draw grid: the value comes from OnGetEditText and goes back through
  // OnSetEditText as the mask's Text reads it (here without its literals).
  Log.PhoneMask = u"(000)000-0000;0;_";
  auto* D = Place<TDrawGrid>(u"DG", 10, 10, 330, 100);
  D->SetOptions(D->GetOptions() + TGridOptions{goEditing});
  D->OnGetEditMask = Bind(&Log, &TGridLog::GetMask);
  D->OnGetEditText = Bind(&Log, &TGridLog::GetEdit);
  D->OnSetEditText = Bind(&Log, &TGridLog::SetEdit);
  ClickCell(D, 2, 1);
  // Events is compared in every step here. The mask is asked for before the text, because the
  // editor needs it to lay the digits out as (555)123-4567.
  struct Step {
    const char* What;
    std::function<void()> Act;
    const char16_t* Events;
    Boolean Editing;
  } Steps[] = {
      {"F2 asks for the mask, then the text", [&] { Key(VK_F2); }, u"mask 2,1; get 2,1; ", true},
      {"Backspace at the end empties the last place",
       [&] {
         // End drops the selection and puts the caret last, so Backspace clears a single place.
         // The value handed out keeps a space there, which holds it at ten characters.
         Key(VK_END);
         Type(u"\b");
       },
       u"set 2,1=555123456 ; ", true},
      {"Enter is refused", [&] { Key(VK_RETURN); },
       u"error Invalid input value: position 13 needs a digit. Press Escape to abandon the changes; ", true},
      {"filled, Enter keeps it",
       [&] {
         // The refused Enter left the caret at the empty position 13, and one digit completes the
         // number.
         Type(u"8");
         Key(VK_RETURN);
       },
       u"set 2,1=5551234568; ", false},
      {"Escape hands back the value as it came",
       [&] {
         // The text is asked for again, and GetEdit gives its fixed answer ending in 7, not the 8
         // just stored. The typed 1 replaces all ten places, and Escape hands the fixed value
         // back.
         Key(VK_F2);
         Type(u"1");
         Key(VK_ESCAPE);
       },
       u"mask 2,1; get 2,1; set 2,1=1         ; set 2,1=5551234567; ", false},
  };
  for (const Step& S : Steps) {
    Log.Log.clear();
    S.Act();
    EXPECT_EQ(Log.Log, S.Events) << S.What;
    EXPECT_EQ(D->GetEditorMode(), S.Editing) << S.What;
    if (S.Editing) {
      // In the steps that stay open only the last place changes, so the first nine characters
      // remain the same.
      EXPECT_EQ(D->InplaceEditor()->GetEditText().substr(0, 9), u"(555)123-") << S.What;
    }
  }

  // The grid's edit limit holds free text; a mask's places are not cut by it.
  auto* L = Place<TLimitedGrid>(u"LG", 10, 120, 330, 100);
  L->SetOptions(L->GetOptions() + TGridOptions{goEditing});
  // The log's mask field is shared with the draw grid, whose editing is finished. From here the
  // stored text includes the literals.
  Log.PhoneMask = u"(000)000-0000;1;_";
  L->OnGetEditMask = Bind(&Log, &TGridLog::GetMask);
  ClickCell(L, 1, 1);
  Type(u"abcdef");
  EXPECT_EQ(L->Cells(1, 1), u"abcd");
  // Six characters were typed and four arrived: the limit works in the editor as its maximum
  // length.
  EXPECT_EQ(L->InplaceEditor()->GetMaxLength(), 4);
  // The caret is at the end of the text, so Right moves on to column 2, where the mask applies.
  // All 13 characters are stored there despite the limit of 4.
  Key(VK_RIGHT);
  Type(u"5551234567");
  Key(VK_RETURN);
  EXPECT_EQ(L->Cells(2, 1), u"(555)123-4567");
  EXPECT_EQ(CellOf(L), u"2,1");

  // OnGetEditMask is published: it streams with its handler and drives the copy's editor.
  PPropInfo Info = GetPropInfo(D, u"OnGetEditMask");
  ASSERT_NE(Info, nullptr);
  EXPECT_EQ(Info->PropType->Name, u"TGetEditEvent");
  TMaskRoot Root(nullptr);
  Root.SetName(u"Root");
  // The root owns the grid and frees it. Being owned is also what brings it into the root's
  // stream.
  auto* S = new TStringGrid(&Root);
  S->SetName(u"SG");
  S->OnGetEditMask = Bind(&Root, &TMaskRoot::CellMask);
  const std::string Text = StreamText(&Root);
  EXPECT_NE(Text.find("OnGetEditMask = CellMask"), std::string::npos) << Text;
  TMaskRoot Copy(nullptr);
  StreamInto(&Root, &Copy);
  auto* C = dynamic_cast<TStringGrid*>(Copy.FindComponent(u"SG"));
  ASSERT_NE(C, nullptr);
  // The streamed grid was saved without goEditing, so editing is switched on for the copy.
  C->SetOptions(C->GetOptions() + TGridOptions{goEditing});
  C->SetBounds(10, 230, 330, 100);
  // The root is a plain component without a window. The grid needs the form as its parent before
  // it can be shown and take input.
  C->SetParent(Form);
  ClickCell(C, 1, 1);
  Type(u"1x2");
  EXPECT_EQ(C->Cells(1, 1), u"12");
  EXPECT_EQ(C->InplaceEditor()->GetEditMask(), u"00;1;_");
  Key(VK_RETURN);
  EXPECT_FALSE(C->GetEditorMode());
  // The grid belongs to Copy, which is destroyed at the end of the test, so it is taken off the
  // form first.
  C->SetParent(nullptr);
  EXPECT_EQ(Log.Log.find(u"error"), String::npos) << StringToUtf8(Log.Log);
}

// Four columns of 64 and four rows of 24 fit the control without scrolling, so one repaint should
// report all 16 cells.
TEST_F(GridsTest, OnDrawCellGetsTheCellStates) {
  TGridLog Log(nullptr);
  auto* G = Place<TDrawGrid>(u"DG", 10, 10, 330, 160);
  G->SetColCount(4);
  G->SetRowCount(4);
  G->OnDrawCell = Bind(&Log, &TGridLog::DrawCell);
  auto* Other = Place<TEdit>(u"Other", 10, 200, 100, 21);
  G->SetSelection(TGridRect{1, 1, 2, 2});
  G->SetFocus();
  auto Paint = [&] {
    // Old states have to go, or a cell that was not drawn this time would still show the last
    // result.
    Log.States.clear();
    G->Repaint();
    ProcessPendingMessages();
  };
  const TGridDrawState None, Fixed{gdFixed}, Sel{gdSelected}, Foc{gdFocused}, SelFoc{gdSelected, gdFocused};
  // Setup changes the grid left by the case before, and Expected lists only the cells worth
  // checking. The focused cell is reported as focused but not as selected unless
  // goDrawFocusSelected or goRowSelect is on.
  struct Case {
    const char* What;
    std::function<void()> Setup;
    std::vector<std::tuple<Integer, Integer, TGridDrawState>> Expected;
  } Cases[] = {
      {"focused, a range", [] {},
       {{0, 0, Fixed}, {1, 0, Fixed}, {0, 2, Fixed}, {1, 1, Foc}, {2, 1, Sel}, {2, 2, Sel}, {3, 3, None}}},
      {"goDrawFocusSelected", [&] { G->SetOptions(G->GetOptions() + TGridOptions{goDrawFocusSelected}); },
       {{1, 1, SelFoc}, {2, 2, Sel}}},
      {"goRowSelect selects the whole row", [&] { G->SetOptions(G->GetOptions() + TGridOptions{goRowSelect}); },
       {{1, 1, SelFoc}, {3, 1, Sel}, {3, 2, None}, {0, 1, Fixed}}},
      {"without the focus nothing is focused",
       [&] {
         G->SetOptions(G->GetOptions() - TGridOptions{goRowSelect, goDrawFocusSelected});
         Other->SetFocus();
       },
       {{1, 1, None}, {2, 2, None}, {1, 2, None}}},
  };
  for (const Case& C : Cases) {
    C.Setup();
    Paint();
    // Checked before the lookups below, because operator[] adds an empty state for a missing cell
    // and that would pass as None.
    EXPECT_EQ(Log.States.size(), 16u) << C.What << ": every cell in view is drawn once";
    for (const auto& [Col, Row, State] : C.Expected)
      EXPECT_EQ(Log.States[std::make_pair(Col, Row)].ToMask(), State.ToMask()) << C.What << " at " << Col << "," << Row;
  }
  // The painted colours: the range, the rest, the headings.
  G->SetSelection(TGridRect{1, 1, 2, 2});
  // The goRowSelect case had reduced the range to one row and the last case gave the focus to the
  // edit box, so both are set again before the colours are read.
  G->SetFocus();
  ProcessPendingMessages();
  EXPECT_EQ(Pixel(G, G->CellRect(2, 2).Left + 5, G->CellRect(2, 2).Top + 5), RGBOf(clHighlight));
  EXPECT_EQ(Pixel(G, G->CellRect(3, 3).Left + 5, G->CellRect(3, 3).Top + 5), RGBOf(clWindow));
  EXPECT_EQ(Pixel(G, G->CellRect(0, 2).Left + 5, G->CellRect(0, 2).Top + 5), RGBOf(clBtnFace));
  // DefaultDrawing off leaves the background to the handler.
  G->SetFixedColor(clRed);
  EXPECT_EQ(Pixel(G, G->CellRect(0, 2).Left + 5, G->CellRect(0, 2).Top + 5), RGBOf(clRed));
  G->SetDefaultDrawing(false);
  // The handler must still be called for every cell when the grid paints no background of its own.
  Paint();
  EXPECT_EQ(Log.States.size(), 16u);
}

// Scroll positions count scrollable cells from 0, while TopRow and LeftCol include the fixed
// cells. With one fixed row, position 0 is top row 1.
TEST_F(GridsTest, ScrollBarsScrollByCells) {
  TGridLog Log(nullptr);
  auto* G = Place<TStringGrid>(u"SG", 10, 10, 330, 220);
  G->SetColCount(20);
  G->SetRowCount(100);
  G->OnTopLeftChanged = Bind(&Log, &TGridLog::TopLeft);
  ProcessPendingMessages();
  const Integer Page = G->VisibleRowCount();
  SCROLLINFO SI;
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(G->Handle(), SB_VERT, &SI));
  // Of 100 rows one is fixed, so 99 can scroll and their positions run from 0 to 98.
  EXPECT_EQ(SI.nMax, 98);
  // The last position a scroll bar reaches is nMax - nPage + 1, here 99 - nPage, and the fixed row
  // adds one. With a page of 8 the last top row is 92, showing rows 92 to 99.
  const Integer MaxTop = 100 - static_cast<Integer>(SI.nPage);
  // The cases run in order from wherever the last one stopped. Line down at the end and line up at
  // the start must leave the position alone.
  struct Case {
    int Msg;
    WPARAM Code;
    Integer Top, Left;
  } Cases[] = {
      {WM_VSCROLL, SB_LINEDOWN, 2, 1},         {WM_VSCROLL, SB_PAGEDOWN, 2 + Page, 1},
      {WM_VSCROLL, SB_BOTTOM, MaxTop, 1},      {WM_VSCROLL, SB_LINEDOWN, MaxTop, 1},
      {WM_VSCROLL, SB_TOP, 1, 1},              {WM_VSCROLL, SB_LINEUP, 1, 1},
      {WM_HSCROLL, SB_LINEDOWN, 1, 2},         {WM_HSCROLL, SB_PAGEUP, 1, 1},
  };
  for (const Case& C : Cases) {
    G->Perform(C.Msg, C.Code, 0);
    EXPECT_EQ(G->TopRow(), C.Top) << C.Msg << " " << C.Code;
    EXPECT_EQ(G->LeftCol(), C.Left) << C.Msg << " " << C.Code;
  }
  // The last row fits wholly at the bottom.
  G->SetTopRow(1000);
  // A top row past the end is not an error; it is cut to the last one that still fills the page.
  EXPECT_EQ(G->TopRow(), MaxTop);
  EXPECT_LE(G->CellRect(0, 99).Bottom, G->ClientHeight());
  EXPECT_EQ(G->CellRect(0, MaxTop - 1).Width(), 0) << "rows above the top row are not in view";
  // The thumb follows and the mouse wheel scrolls.
  GetScrollInfo(G->Handle(), SB_VERT, &SI);
  EXPECT_EQ(SI.nPos, MaxTop - 1);
  G->SetFocus();
  TPoint P = At(G, 50, 50);
  // The pointer is placed over the grid first, because the wheel may go to the window under it and
  // not to the focused one.
  InjectMouseMove(P.X, P.Y);
  InjectWheel(P.X, P.Y, WHEEL_DELTA);
  ProcessPendingMessages();
  // One notch away from the user scrolls three rows up.
  EXPECT_EQ(G->TopRow(), MaxTop - 3);
  // Dragging the thumb scrolls on release, or all along with goThumbTracking.
  for (Boolean Tracking : {false, true, false}) {
    // Last: more rows than the message's 16-bit position holds.
    if (Tracking == false && G->GetOptions().Contains(goThumbTracking)) G->SetRowCount(100000);
    G->SetTopRow(1);
    G->SetOptions(Tracking ? G->GetOptions() + TGridOptions{goThumbTracking}
                           : G->GetOptions() - TGridOptions{goThumbTracking});
    // The point lies to the right of the client area, on the scroll bar, and just below its upper
    // arrow button. The thumb is there because the top row was set to 1.
    const TPoint Thumb = G->ClientToScreen(Point(G->ClientWidth() + 8, GetSystemMetrics(SM_CYVSCROLL) + 4));
    InjectMouseMove(Thumb.X, Thumb.Y);
    InjectMouseDown(Thumb.X, Thumb.Y);
    const Integer Down = G->ClientHeight() - 40;
    InjectMouseMove(Thumb.X, Thumb.Y + Down);
    ProcessPendingMessages();
    // Read while the button is still down. Only this value tells the two modes apart, as both end
    // in the same place on release.
    const Integer During = G->TopRow();
    InjectMouseUp(Thumb.X, Thumb.Y + Down);
    ProcessPendingMessages();
    // On the last pass the bound is 100000 * 2 / 3 = 66666, which is above 65535. A position cut
    // to 16 bits could not satisfy it, so the full position must have been used.
    EXPECT_GT(G->TopRow(), G->RowCount() * 2 / 3) << Tracking;
    EXPECT_EQ(During, Tracking ? G->TopRow() : 1) << Tracking;
  }
  G->SetRowCount(100);
  // Without scroll bars the client area grows, and the keyboard still scrolls.
  const Integer BarredWidth = G->ClientWidth(), BarredHeight = G->ClientHeight();
  // The client sizes with bars are taken just before this, as there is nothing to compare with
  // afterwards.
  G->SetScrollBars(ssNone);
  ProcessPendingMessages();
  EXPECT_FALSE(GetWindowLongPtr(G->Handle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_GT(G->ClientWidth(), BarredWidth);
  EXPECT_GT(G->ClientHeight(), BarredHeight);
  G->SetRow(99);
  EXPECT_EQ(G->TopRow(), 100 - G->VisibleRowCount());
  // Hit tests and cell rectangles agree; outside the cells there is none.
  G->SetTopRow(1);
  const TRect R = G->CellRect(2, 3);
  Integer C = 0, Rw = 0;
  G->MouseToCell(R.Left, R.Top, C, Rw);
  EXPECT_EQ(C, 2);
  EXPECT_EQ(Rw, 3);
  // The right and bottom of a rectangle lie just outside it, here on the lines that follow the
  // cell.
  G->MouseToCell(R.Right, R.Bottom, C, Rw);  // the grid lines belong to the cell
  EXPECT_EQ(C, 2);
  EXPECT_EQ(Rw, 3);
  G->MouseToCell(-1, 5, C, Rw);
  EXPECT_EQ(C, -1);
  G->SetColCount(2);
  // Two columns of 64 leave the right part of the client area empty, and a point there belongs to
  // no column.
  G->MouseToCell(G->ClientWidth() - 1, 5, C, Rw);
  EXPECT_EQ(C, -1);
}

// Cols and Rows are views on the cells, not copies: a column view is indexed by row and a row view
// by column. Writing through one shows in Cells and in the other.
TEST_F(GridsTest, StringGridColsRowsAndObjects) {
  auto* G = Place<TStringGrid>(u"SG", 10, 10, 330, 220);
  G->SetColCount(3);
  G->SetRowCount(4);
  TStringList L;
  L.SetText(u"a\nb\nc\nd\ne");
  G->Cols(1)->Assign(&L);
  EXPECT_EQ(G->Cells(1, 0), u"a");
  EXPECT_EQ(G->Cells(1, 3), u"d") << "lines past the row count are dropped";
  EXPECT_EQ(G->Cols(1)->Count(), 4);
  G->Rows(2)->SetStrings(0, u"r");
  EXPECT_EQ(G->Cells(0, 2), u"r");
  EXPECT_EQ(G->Rows(2)->Strings(1), u"c");
  EXPECT_EQ(G->Rows(2)->Strings(2), u"");
  TObject Tag;
  G->Rows(3)->SetObjects(2, &Tag);
  EXPECT_EQ(G->Objects(2, 3), &Tag);
  G->Rows(0)->Clear();
  EXPECT_EQ(G->Cells(1, 0), u"");
  // After Clear, Add starts at the front of the line again. It fills the next place and returns
  // its index, so x goes to column 0 and y to column 1.
  EXPECT_EQ(G->Rows(0)->Add(u"x"), 0);
  EXPECT_EQ(G->Rows(0)->Add(u"y"), 1);
  EXPECT_EQ(G->Cells(1, 0), u"y");
  // Moving a row takes its cells and objects along.
  G->MoveRow(3, 1);
  // Row 3 went to place 1 and pushed rows 1 and 2 down, so column 1 now reads y, d, b, c.
  EXPECT_EQ(G->Objects(2, 1), &Tag);
  EXPECT_EQ(G->Cells(1, 2), u"b");
  // Shrinking drops cells; growing again shows them empty.
  G->SetColCount(2);
  G->SetColCount(3);
  EXPECT_EQ(G->Cells(2, 2), u"");
  EXPECT_EQ(G->Cells(1, 2), u"b");

  // Bad input: EGridError with the grid's own messages, never a crash.
  struct Bad {
    const char* What;
    std::function<void()> Act;
    const char16_t* Message;
  } Cases[] = {
      {"cell column past the end", [&] { G->Cells(3, 0); }, u"Grid index out of range"},
      {"negative row", [&] { G->SetCells(0, -1, u"x"); }, u"Grid index out of range"},
      {"objects past the end", [&] { G->SetObjects(0, 4, nullptr); }, u"Grid index out of range"},
      {"a column view past the end", [&] { G->Cols(3); }, u"Grid index out of range"},
      {"a view line past the end", [&] { G->Cols(0)->Strings(4); }, u"Grid index out of range"},
      {"inserting into a view", [&] { G->Cols(0)->Insert(0, u"x"); }, u"Cannot insert or delete rows from grid"},
      {"deleting from a view", [&] { G->Rows(0)->Delete(0); }, u"Cannot insert or delete rows from grid"},
      {"adding to a full line", [&] { G->Rows(0)->Add(u"z"); G->Rows(0)->Add(u"z"); },
       u"Cannot insert or delete rows from grid"},
      {"fixed columns not below the count", [&] { G->SetFixedCols(3); },
       u"Fixed column count must be less than column count"},
      {"fixed rows not below the count", [&] { G->SetFixedRows(4); }, u"Fixed row count must be less than row count"},
      {"negative fixed rows", [&] { G->SetFixedRows(-1); }, u"Grid index out of range"},
      {"a width past the end", [&] { G->SetColWidths(3, 10); }, u"Grid index out of range"},
      {"moving a column past the end", [&] { G->MoveColumn(0, 3); }, u"Grid index out of range"},
      {"more rows than a grid holds", [&] { G->SetRowCount(1 << 25); }, u"Grid too large for operation"},
      {"a view kept while its line went", [&] {
         // The view is fetched while row 3 exists and used after it is gone. It has to notice this
         // on each access and must not reach into dropped cells. This case is last because it
         // leaves the grid with only three rows.
         TStrings* Last = G->Rows(3);
         G->SetRowCount(3);
         Last->Strings(0);
       },
       u"Grid index out of range"},
  };
  for (const Bad& B : Cases) {
    try {
      B.Act();
      // Reached only when the call went through without an exception. An exception of another type
      // is not caught here and fails the test by itself.
      ADD_FAILURE() << B.What << ": no error";
    } catch (const EGridError& E) {
      EXPECT_EQ(E.Message, B.Message) << B.What;
    }
  }
  // The 3 comes from the last case; the refused 1 << 25, about 33.5 million, left no trace.
  EXPECT_EQ(G->RowCount(), 3) << "a refused count changes nothing";
  // Millions of rows cost only the rows written, and moving one renumbers the rest.
  G->SetRowCount(10000000);
  G->SetCells(1, 9999999, u"last");
  G->SetCells(1, 5000000, u"mid");
  // Row 9999999 goes to place 1, so rows 1 to 9999998 each move down by one: "mid" from 5000000 to
  // 5000001, and "d" from 1 to 2.
  G->MoveRow(9999999, 1);
  EXPECT_EQ(G->Cells(1, 1), u"last");
  EXPECT_EQ(G->Cells(1, 5000001), u"mid");
  EXPECT_EQ(G->Cells(1, 2), u"d") << "the rows in between move down one";
  G->SetRow(9999999);
  EXPECT_EQ(G->TopRow(), 10000000 - G->VisibleRowCount());
  // Counts below 1 become 1; fewer than the fixed ones take fixed ones away.
  G->SetRowCount(0);
  EXPECT_EQ(G->RowCount(), 1);
  // Fixed rows must stay below the row count, so with a single row none can remain, and the
  // focused cell falls back to row 0.
  EXPECT_EQ(G->FixedRows(), 0);
  EXPECT_EQ(G->Row(), 0);
  G->SetCells(1, 0, u"still");
  EXPECT_EQ(G->Cells(1, 0), u"still");
}

// Properties are set away from their defaults, written as text, read into a new form and compared.
// The test also checks that sizes equal to the defaults leave no entry in the text.
TEST_F(GridsTest, BothGridsRoundTripThroughTheFormStream) {
  auto* S = Place<TStringGrid>(u"SG", 10, 10, 300, 150);
  S->SetColCount(7);
  S->SetRowCount(12);
  S->SetFixedCols(2);
  S->SetDefaultRowHeight(18);
  S->SetColWidths(3, 90);
  S->SetColWidths(6, 20);
  S->SetOptions(S->GetOptions() + TGridOptions{goEditing, goTabs});
  S->SetFixedColor(clAqua);
  S->SetScrollBars(ssVertical);
  auto* D = Place<TDrawGrid>(u"DG", 10, 170, 300, 150);
  D->SetRowCount(3);
  D->SetFixedRows(0);
  D->SetGridLineWidth(2);
  D->SetDefaultDrawing(false);
  D->SetRowHeights(2, 40);
  D->SetColWidths(1, 30);
  D->SetColWidths(1, 64);  // back to the default: nothing customised in the columns
  ExpectRoundTrip(Form, {"object SG: TStringGrid", "ColCount = 7", "RowCount = 12", "FixedCols = 2",
                         "DefaultRowHeight = 18", "FixedColor = clAqua", "ScrollBars = ssVertical",
                         "Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, "
                         "goEditing, goTabs]",
                         "ColWidths = (\n      64\n      64\n      64\n      90\n      64\n      64\n      20)",
                         "object DG: TDrawGrid", "RowCount = 3", "FixedRows = 0", "GridLineWidth = 2",
                         "DefaultDrawing = False", "RowHeights = (\n      24\n      24\n      40)"});
  const std::string Text = FormStreamText(Form);
  // The text of the draw grid runs from its object line to the end; the string grid's part is
  // everything before it. Searching each part alone keeps an entry of one grid from hiding a
  // missing one in the other.
  const std::string DText = Text.substr(Text.find("object DG"));
  EXPECT_EQ(DText.find("ColWidths"), std::string::npos) << "default widths are not written";
  // The string grid's rows all have the changed default height of 18, so DefaultRowHeight covers
  // them and no list is needed.
  EXPECT_EQ(Text.substr(0, Text.find("object DG")).find("RowHeights"), std::string::npos);

  // The copy has the sizes back and lays its cells out by them.
  auto* Copy = new TCustomForm(nullptr, 0);
  ReadFormStreamText(Text, Copy);
  auto* CS = dynamic_cast<TStringGrid*>(Copy->FindComponent(u"SG"));
  auto* CD = dynamic_cast<TDrawGrid*>(Copy->FindComponent(u"DG"));
  ASSERT_TRUE(CS && CD);
  EXPECT_EQ(CS->ColWidths(3), 90);
  EXPECT_EQ(CS->ColWidths(6), 20);
  EXPECT_EQ(CS->RowHeights(5), 18);
  EXPECT_EQ(CS->FixedCols(), 2);
  EXPECT_EQ(CS->Col(), 2) << "the focused cell starts past the fixed columns";
  EXPECT_TRUE(CS->GetOptions().Contains(goTabs));
  EXPECT_EQ(CD->RowHeights(2), 40);
  EXPECT_EQ(CD->GetGridLineWidth(), 2);
  // There are no fixed rows here, so two rows of 24, each followed by a line of 2, put row 2 at
  // 52.
  EXPECT_EQ(CD->CellRect(0, 2).Top, 2 * (24 + 2));
  delete Copy;

  // Damaged sizes in a stream: extra entries are ignored, bad ones are errors.
  struct Bad {
    const char* What;
    const char* Body;
    Boolean Fails;
  } Cases[] = {
      {"more widths than columns", "ColCount = 2\n ColWidths = (\n 10\n 20\n 30\n 40)", false},
      {"a negative height", "RowHeights = (\n -5)", false},
      {"a text among the widths", "ColWidths = (\n 10\n 'wide')", true},
      {"more columns than a grid holds", "ColCount = 99999999", true},
      {"fixed rows past the count", "RowCount = 2\n FixedRows = 2", true},
  };
  for (const Bad& B : Cases) {
    // Each damaged body is placed inside a small but complete form text, so a failure can only
    // come from the body.
    const std::string Text = std::string("object F: TForm\n object G: TStringGrid\n ") + B.Body + "\n end\nend\n";
    auto* Root = new TCustomForm(nullptr, 0);
    Boolean Failed = false;
    try {
      ReadFormStreamText(Text, Root);
    } catch (const Exception& E) {
      Failed = true;
      EXPECT_FALSE(E.Message.empty()) << B.What;
    }
    EXPECT_EQ(Failed, B.Fails) << B.What;
    if (!Failed) {
      auto* G = dynamic_cast<TStringGrid*>(Root->FindComponent(u"G"));
      ASSERT_NE(G, nullptr) << B.What;
      EXPECT_GE(G->RowHeights(0), 0) << B.What;
      // The first letter tells the two accepted cases apart. With ColCount = 2 the widths are 10 +
      // 20 = 30 and the entries 30 and 40 are dropped; the other case keeps two default widths, 64
      // + 64 = 128.
      EXPECT_EQ(G->ColWidths(0) + G->ColWidths(1), B.Body[0] == 'C' ? 30 : 128) << B.What;
    }
    // The form is deleted on both paths, so one left half read by an error has to be destructible
    // too.
    delete Root;
  }
}

// Three grids with different looks are drawn side by side and saved as a picture, after a few
// pixels have been checked in code.
TEST_F(GridsTest, GalleryRendersToPng) {
  TGridLog Log(nullptr);
  auto* S = Place<TStringGrid>(u"SG", 10, 10, 300, 180);
  S->SetColCount(6);
  S->SetRowCount(20);
  S->SetColWidths(0, 30);
  // The index is the column. Entry 0 is empty because column 0 holds the row numbers.
  const char16_t* Heads[] = {u"", u"Name", u"Kind", u"Size", u"Date", u"Owner"};
  for (Integer C = 0; C < 6; ++C) S->SetCells(C, 0, Heads[C]);
  for (Integer R = 1; R < 20; ++R) {
    S->SetCells(0, R, IntToStr(R));
    for (Integer C = 1; C < 6; ++C) S->SetCells(C, R, Heads[C] + IntToStr(R));
  }
  S->SetSelection(TGridRect{1, 2, 3, 4});
  S->SetFocus();
  auto* D = Place<TDrawGrid>(u"DG", 320, 10, 150, 180);
  D->SetColCount(4);
  D->SetRowCount(6);
  D->SetDefaultColWidth(32);
  D->SetDefaultRowHeight(28);
  D->OnDrawCell = Bind(&Log, &TGridLog::PaintCell);
  auto* R = Place<TStringGrid>(u"RS", 10, 200, 440, 120);
  // This replaces the default options instead of adding to them, so range selection and the
  // vertical lines between the cells are off.
  R->SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goHorzLine, goRowSelect});
  // Without fixed columns the texts can go into column 0.
  R->SetFixedCols(0);
  R->SetRowCount(8);
  for (Integer I = 1; I < 8; ++I) R->SetCells(0, I, u"Row " + IntToStr(I));
  R->SetRow(3);
  ProcessPendingMessages();
  // Cell 1,1 is 32 by 28, and PaintCell leaves 4 pixels free on each side, so about 24 by 20 = 480
  // pixels are blue. The bound of 100 leaves room for whatever is drawn over them.
  EXPECT_GT(CountPixels(D, D->CellRect(1, 1), RGBOf(clBlue)), 100) << "OnDrawCell painted the cell";
  // Column 3 has no text in this grid, so its highlight comes from the selection of the whole row,
  // and it shows although another grid has the focus.
  EXPECT_EQ(Pixel(R, R->CellRect(3, 3).Left + 5, R->CellRect(3, 3).Top + 3), RGBOf(clHighlight));
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"grids_gallery.png"));
}
