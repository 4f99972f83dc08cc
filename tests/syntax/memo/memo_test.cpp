// The syntax memo's model: tab stops and display columns, line infos, the caret
// and the three selections, the reaction to text changes, the caret shapes, and
// the caret and selection commands driven by injected keys and mouse drags.
#include <gtest/gtest.h>

#include "tests/syntax/memo/MemoFixture.h"

namespace {

TEST(TabList, NextTabStopAndText) {
  // The second argument says whether a column that is itself a stop may be the answer. Past the
  // last stop the list goes on with its last gap, here 6 - 2 = 4: column 7 gives 10, and column 10
  // gives 14, or 10 itself when OrEqual is set.
  TTabList t(nullptr);
  t.SetAsString(u"2 6");
  struct Case {
    Integer Col;
    bool OrEqual;
    Integer Want;
  } cases[] = {{0, false, 2}, {2, false, 6}, {2, true, 2}, {7, false, 10}, {10, false, 14}, {10, true, 10}};
  for (const Case& c : cases) EXPECT_EQ(t.NextTabStop(c.Col, c.OrEqual), c.Want) << c.Col << " " << c.OrEqual;
  t.Clear();
  // An empty list still has to answer with a column beyond the one given, or a tab would make no
  // headway.
  EXPECT_EQ(t.NextTabStop(5, false), 6);
  t.Add(4);
  // A single stop is repeated at its own distance, so 4 stands for 4, 8, 12 and column 9 goes to
  // 12.
  EXPECT_EQ(t.NextTabStop(9, false), 12);
  EXPECT_EQ(t.GetAsString(), u"4");
  // Digits are the numbers, everything else separates; the list comes out sorted.
  t.SetAsString(u"12 x 3");
  EXPECT_EQ(t.GetAsString(), u"3 12");
  // A repeat raises after the values before it were added.
  EXPECT_THROW(t.SetAsString(u"8, 4, 4"), Exception);
  // The 3 and 12 of the call before are gone while 8 and the first 4 stay, so a failing call
  // replaces the list and is not rolled back.
  EXPECT_EQ(t.GetAsString(), u"4 8");
}

TEST(LineInfo, RowsBreaksAndCutting) {
  TLineInfo i;
  EXPECT_EQ(i.RowCount(), 1);
  // Without any break BreakAt gives -1. Once there are breaks, the last row answers INT_MAX
  // instead, as checked below.
  EXPECT_EQ(i.BreakAt(0), -1);
  // A break is the position at which the next row starts, so 10 and 20 make the rows 0..9, 10..19
  // and 20 onwards.
  i.SetBreak(0, 10);
  i.SetBreak(1, 20);
  EXPECT_EQ(i.RowOf(9), 0);
  EXPECT_EQ(i.RowOf(10), 1);
  EXPECT_EQ(i.RowOf(25), 2);
  EXPECT_EQ(i.BreakAt(2), INT_MAX);
  // Breaks are set without gaps: two exist, so index 5 would leave undefined rows between.
  EXPECT_THROW(i.SetBreak(5, 30), Exception);
  for (Integer r = 0; r < 3; ++r) {
    i.SetRowHeight(r, 16);
    i.SetRowWidth(r, 100 + r);
  }
  EXPECT_EQ(i.TotalHeight(), 48);
  i.TruncateRows(1);
  EXPECT_EQ(i.RowCount(), 1);
  EXPECT_EQ(i.TotalHeight(), 16) << "the heights of rows that are gone do not count";
  // The widths were 100, 101 and 102. Only row 0 is left, so the wider rows must not count here
  // either.
  EXPECT_EQ(i.MaxRowWidth(), 100);
}

TEST_F(MemoTest, DisplayColumnsFollowTabStops) {
  Memo->SetText(u"a\tb\r\nabcd\te");
  // The a fills column 0, the tab runs from 1 to the stop at 4, and b takes column 4, so three
  // characters end at 5.
  EXPECT_EQ(Memo->DisplayColumn(u"a\tb", 3), 5);
  EXPECT_EQ(Memo->CaretToDisplay({2, 0}).X, 4);
  EXPECT_EQ(Memo->DisplayToCaret({3, 0}).X, 1) << "a column inside a tab maps to the tab";
  // The three characters end at display column 5. Column 7 lies two further, which gives position
  // 3 + 2 = 5.
  EXPECT_EQ(Memo->DisplayToCaret({7, 0}).X, 5) << "beyond the end one column per position";
  // The tab after abcd begins exactly on stop 4 and by default runs on to the next one, 8.
  EXPECT_EQ(Memo->CaretToDisplay({5, 1}).X, 8);
  Memo->SetOptionsEx(Memo->GetOptionsEx() + TSyntaxMemoOptionsEx{soAllowZeroTab});
  EXPECT_EQ(Memo->CaretToDisplay({5, 1}).X, 4) << "the tab after d, on a stop, takes no width";
}

TEST_F(MemoTest, CaretIsClampedOrKeptVirtual) {
  Memo->SetText(u"abc\r\nde\r\nf");
  Memo->SetCaretPos(5, 7);
  // The line is clamped to the last of the three, but column 5 is kept although that line holds
  // one character.
  EXPECT_EQ(Memo->CaretPos(), (TPoint{5, 2}));
  Memo->SetCaretPos(10, 0);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{10, 0})) << "without soKeepCaretInText the column stays";
  EXPECT_EQ(Memo->CaretStrPos(), 3);
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soKeepCaretInText});
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 0})) << "the option re-validates the caret";
  // The virtual option goes in before soKeepCaretInText comes out. With both settled, neither the
  // line nor the column is clamped.
  Memo->SetOptionsEx(Memo->GetOptionsEx() + TSyntaxMemoOptionsEx{soVirtualCaretPos});
  Memo->SetOptions(Memo->GetOptions() - TSyntaxMemoOptions{soKeepCaretInText});
  Memo->SetCaretPos(5, 7);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{5, 7}));
  Memo->SetText(u"");
  Memo->SetOptionsEx(Memo->GetOptionsEx() - TSyntaxMemoOptionsEx{soVirtualCaretPos});
  Memo->SetCaretPos(4, 4);
  // In an empty text the column goes to 0 as well, even with soKeepCaretInText off.
  EXPECT_EQ(Memo->CaretPos(), (TPoint{0, 0}));
}

TEST_F(MemoTest, StreamSelectionSetters) {
  Memo->SetText(u"0123456789");
  // With false as the last argument the caret goes to the end of the selection, 4 + 3 = 7. With
  // true it stays where it is.
  Memo->SetSelection(4, 3, false);
  EXPECT_EQ(Memo->CaretStrPos(), 7);
  EXPECT_EQ((std::pair{Memo->SelStart(), Memo->SelLength()}), (std::pair{4, 3}));
  // Moving the caret away from 7 first lets the next check tell a caret left alone from one set to
  // the end.
  Memo->SetCaretStrPos(0);
  Memo->SetSelection(4, 3, true);
  EXPECT_EQ(Memo->CaretStrPos(), 0);
  EXPECT_EQ(Memo->SelLength(), 3);
  Memo->SetSelection(7, 0, false);
  EXPECT_EQ(Memo->SelLength(), 0);
  // An empty selection does not take the caret along to 7, although the last argument is false.
  EXPECT_EQ(Memo->CaretStrPos(), 0);
  Memo->SetSelRange(8, 100);
  // The length is cut to what the text holds: 10 - 8 = 2.
  EXPECT_EQ((std::pair{Memo->SelStart(), Memo->SelLength()}), (std::pair{8, 2}));
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soDisableSelection});
  Memo->SetSelRange(1, 5);
  EXPECT_EQ(Memo->SelLength(), 0);
}

TEST_F(MemoTest, LineSelectionsAndTheLastLine) {
  Memo->SetText(u"l0\r\nl1\r\nl2xx\r\nl3\r\nl4\r\nl5");
  // Both positions lie inside their lines, at column 1, so the checks show that the ends are moved
  // to line starts.
  const Integer l2 = Memo->CaretPosToStrPos({1, 2}), l4 = Memo->CaretPosToStrPos({1, 4});
  Memo->SetLineSelection(l2, l4 - l2);
  EXPECT_EQ(Memo->SelStart(), Memo->CaretPosToStrPos({0, 2}));
  EXPECT_EQ(Memo->SelStart() + Memo->SelLength(), Memo->CaretPosToStrPos({0, 4}));
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soGreedySelect});
  Memo->SetLineSelection(l2, l4 - l2);
  EXPECT_EQ(Memo->SelStart() + Memo->SelLength(), Memo->CaretPosToStrPos({0, 5}));
  // To equal to the line count stays on the last line instead of reading past it.
  Memo->SelectLines(4, 6);
  EXPECT_EQ(Memo->SelStart(), Memo->CaretPosToStrPos({0, 4}));
  EXPECT_EQ(Memo->SelStart() + Memo->SelLength(), Memo->GetLines()->TextLength());
}

TEST_F(MemoTest, TextChangesMoveOrClearTheSelection) {
  Memo->SetText(u"0123456789abcdefghijklmnop");
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soPersistentBlocks});
  Memo->SetSelRange(10, 10);
  Memo->GetLines()->InsertAt(u"xyz", 2);
  // Three characters inserted before the block shift its start from 10 to 13 and leave its length
  // alone.
  EXPECT_EQ((std::pair{Memo->SelStart(), Memo->SelLength()}), (std::pair{13, 10}));
  Memo->SetOptions(Memo->GetOptions() - TSyntaxMemoOptions{soPersistentBlocks});
  Memo->GetLines()->InsertAt(u"q", 0);
  // Without soPersistentBlocks a text change drops the selection, even one made outside it.
  EXPECT_EQ(Memo->SelLength(), 0);
  // Replacing the whole text resets selection and scroll and keeps the caret inside.
  Memo->SetCaretPos(20, 0);
  Memo->SetSelRange(1, 4);
  Memo->SetText(u"ab");
  EXPECT_EQ(Memo->SelLength(), 0);
  EXPECT_EQ(Memo->ScrollPosX(), 0);
  EXPECT_EQ(Memo->TopTextLine(), 0);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{20, 0}));
  // The column stays at 20, but a string position cannot pass the end of the line, so it reads 2.
  EXPECT_EQ(Memo->CaretStrPos(), 2);
}

TEST_F(MemoTest, EmptyingTheBufferKeepsTheTopAtZero) {
  Memo->SetText(u"a\r\nb");
  // The deletion goes through the lines and not through a memo method, so the memo has to adjust
  // its top line in reaction to the change.
  Memo->GetLines()->DeleteAt(0, Memo->GetLines()->TextLength());
  EXPECT_EQ(Memo->TopTextLine(), 0);
  Focus(Memo);
  Type(u"z");
  EXPECT_EQ(Memo->GetText(), u"z");
}

TEST_F(MemoTest, LexerLinkAndTextSource) {
  int finished = 0;
  Memo->OnFinishAnalysis = OnNotify([&](TObject*) { ++finished; });
  Memo->SetSyntaxAnalyzer(nullptr);
  EXPECT_EQ(finished, 0) << "setting the lexer it already has does nothing";
  Memo->SetSyntaxAnalyzer(PascalLexer());
  EXPECT_NE(Memo->ClientAnalyzer(), nullptr);
  Memo->SetSyntaxAnalyzer(nullptr);
  EXPECT_EQ(Memo->ClientAnalyzer(), nullptr);
  EXPECT_EQ(finished, 1);
  // The lexer is set again so that there is one to carry over when the text source is linked.
  Memo->SetSyntaxAnalyzer(PascalLexer());
  auto* src = new TSyntTextSource(Form);
  src->Lines()->SetTextStr(u"shared");
  Memo->SetTextSource(src);
  // The memo works directly on the lines and the analyzer client of the source and keeps no copy,
  // so both pointers must match.
  EXPECT_EQ(Memo->GetLines(), src->Lines());
  EXPECT_EQ(Memo->GetText(), u"shared");
  EXPECT_EQ(Memo->ClientAnalyzer(), src->ClientAnalyzer());
  EXPECT_EQ(Memo->GetSyntaxAnalyzer(), PascalLexer());
  delete src;
  EXPECT_EQ(Memo->GetTextSource(), nullptr);
  // Once the source is gone the memo needs lines of its own to fall back on.
  EXPECT_NE(Memo->GetLines(), nullptr);
  // Removing the lexer component frees the memo's client.
  delete Lexer;
  Lexer = nullptr;
  EXPECT_EQ(Memo->ClientAnalyzer(), nullptr);
  EXPECT_EQ(Memo->GetSyntaxAnalyzer(), nullptr);
}

TEST_F(MemoTest, ZoomAndUndoLimitBounds) {
  // The values 10 and 1000 lie just outside the accepted range of 11 to 999. They are tried first,
  // while the zoom still reads 100, so a refused value shows as no change.
  for (Integer z : {10, 1000}) {
    Memo->SetZoom(z);
    EXPECT_EQ(Memo->GetZoom(), 100);
  }
  for (Integer z : {11, 999}) {
    Memo->SetZoom(z);
    EXPECT_EQ(Memo->GetZoom(), z);
  }
  EXPECT_EQ(Memo->GetUndoLimit(), 1000);
  EXPECT_EQ(Memo->GetLines()->UndoLimit(), 1000);
  Memo->SetUndoLimit(7);
  // The memo passes the limit on to its lines, which hold the undo data.
  EXPECT_EQ(Memo->GetLines()->UndoLimit(), 7);
}

TEST_F(MemoTest, CaretShapeSizeAndBlinkTime) {
  Memo->SetText(u"abc");
  Focus(Memo);
  TvqCaretShape* ins = Memo->GetCaret()->GetInsert();
  EXPECT_THROW(ins->SetWidth(101), Exception);
  EXPECT_THROW(ins->SetHeight(101), Exception);
  EXPECT_EQ(ins->GetWidth(), -2);
  // A negative size is absolute, so -3 shows 3 wide. A positive one is a percentage, which is why
  // 101 is refused and 50 gives half the row.
  ins->SetWidth(-3);
  ins->SetHeight(50);
  const Integer row = Memo->RowHeightAt(Memo->CaretPos());
  // With a row height of 0 the height checks below would compare 0 with 0 and prove nothing.
  ASSERT_GT(row, 0);
  EXPECT_EQ(Memo->GetCaret()->ShownWidth(), 3);
  EXPECT_EQ(Memo->GetCaret()->ShownHeight(), row / 2);
  // The caret stands on the bottom of the row. Writing it as a difference holds for odd heights
  // too: a row of 17 gives height 8 and top 9.
  EXPECT_EQ(Memo->GetCaret()->CaretTop(), row - row / 2);
  // A blink time of the shape is given back when the memo loses the caret.
  const UINT before = GetCaretBlinkTime();
  // Windows keeps one blink time for the whole system, not one per window, so a change that is not
  // taken back would reach other programs.
  ins->SetBlinkTime(before + 100);
  EXPECT_EQ(GetCaretBlinkTime(), before + 100);
  auto* other = Place<TSyntaxMemo>(u"Other", 10, 320, 100, 30);
  Focus(other);
  EXPECT_FALSE(Memo->Focused());
  EXPECT_EQ(GetCaretBlinkTime(), before);
  // The memo must hold the caret again, with its own blink time in force, for the deletion below
  // to have something to give back.
  Focus(Memo);
  EXPECT_EQ(GetCaretBlinkTime(), before + 100);
  delete Memo;
  Memo = nullptr;
  EXPECT_EQ(GetCaretBlinkTime(), before) << "freeing the memo gives it back too";
}

TEST_F(MemoTest, ReadOnlyShowsNoCaret) {
  Memo->SetText(u"abc");
  Focus(Memo);
  EXPECT_TRUE(Memo->GetCaret()->Shown());
  Memo->SetReadOnly(true);
  EXPECT_FALSE(Memo->GetCaret()->Shown());
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soAlwaysShowCaret});
  Memo->GetCaret()->Refresh();
  EXPECT_TRUE(Memo->GetCaret()->Shown());
  // The option brings the caret back with the shape for read-only text, not with the insert shape.
  EXPECT_EQ(Memo->GetCaret()->ShapeInUse(), Memo->GetCaret()->GetReadOnly());
}

TEST_F(MemoTest, KeysMoveTheCaretAndSelect) {
  Memo->SetText(u"first line\r\nsecond\r\nthird line here");
  Focus(Memo);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 0}));
  KeyWith({VK_SHIFT}, VK_RIGHT);
  KeyWith({VK_SHIFT}, VK_RIGHT);
  EXPECT_EQ((std::pair{Memo->SelStart(), Memo->SelLength()}), (std::pair{2, 2}));
  KeyWith({VK_SHIFT}, VK_DOWN);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{4, 1}));
  // The anchor stays at 2 while the caret moves on, even across lines.
  EXPECT_EQ(Memo->SelStart(), 2);
  EXPECT_EQ(Memo->SelStart() + Memo->SelLength(), Memo->CaretPosToStrPos({4, 1}));
  Key(VK_LEFT);
  EXPECT_EQ(Memo->SelLength(), 0) << "a plain move ends the selection";
  Key(VK_END);
  // The line "second" has six characters, so End stops at column 6.
  EXPECT_EQ(Memo->CaretPos(), (TPoint{6, 1}));
  Key(VK_DOWN);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{6, 2}));
  KeyWith({VK_CONTROL}, VK_END);
  EXPECT_EQ(Memo->CaretStrPos(), Memo->GetLines()->TextLength());
  KeyWith({VK_CONTROL}, VK_HOME);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{0, 0}));
  KeyWith({VK_CONTROL}, VK_RIGHT);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{6, 0})) << "to the next word's start";
  // Column selection with Alt+Shift, then typing replaces the block on each line.
  KeyWith({VK_SHIFT, VK_MENU}, VK_DOWN);
  KeyWith({VK_SHIFT, VK_MENU}, VK_RIGHT);
  EXPECT_EQ(Memo->SelectionMode(), msColumn);
  EXPECT_EQ(Memo->BlockRect(), (TRect{6, 0, 7, 1}));
  EXPECT_TRUE(Memo->IsInBlock({6, 1}));
  EXPECT_FALSE(Memo->IsInBlock({7, 1}));
  // Line selection mode: Shift+Down extends by whole lines.
  Memo->ExecCommand(379);
  Memo->ExecCommand(376);
  EXPECT_EQ(Memo->SelectionMode(), msLine);
  KeyWith({VK_SHIFT}, VK_DOWN);
  EXPECT_EQ(Memo->SelStart(), Memo->CaretPosToStrPos({0, 1}));
  EXPECT_EQ(Memo->SelStart() + Memo->SelLength(), Memo->CaretPosToStrPos({0, 2}))
      << "without soGreedySelect the caret's own line is not included";
}

TEST_F(MemoTest, TypingEditsAtTheCaret) {
  Focus(Memo);
  Type(u"begin");
  Key(VK_RETURN);
  Type(u"end");
  EXPECT_EQ(Memo->GetText(), u"begin\r\nend");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 1}));
  Key(VK_BACK);
  Key(VK_HOME);
  // At column 0 Backspace removes the line break, joining "begin" and "en" and leaving the caret
  // between them.
  Key(VK_BACK);
  EXPECT_EQ(Memo->GetText(), u"beginen");
  // From the joint at column 5 this selects "begin", which the x then replaces.
  KeyWith({VK_SHIFT}, VK_HOME);
  Type(u"x");
  EXPECT_EQ(Memo->GetText(), u"xen") << "typing replaces the selection";
  // Beyond the end of a line the caret is reached with blanks.
  Memo->SetCaretPos(5, 0);
  Type(u"!");
  // The text ends at 3 and the caret stands at 5, so two blanks are filled in before the
  // character.
  EXPECT_EQ(Memo->GetText(), u"xen  !");
}

TEST_F(MemoTest, MouseDragsSelect) {
  Memo->SetText(u"alpha beta\r\ngamma delta\r\nepsilon");
  Focus(Memo);
  const TPoint a = Memo->CaretToClient({2, 0}), b = Memo->CaretToClient({3, 2});
  const Integer h = Memo->RowHeightAt({0, 0});
  // One pixel to the right and half a row down puts both points inside the character cell, away
  // from edges where rounding could pick a neighbour.
  Drag(Memo, {a.X + 1, a.Y + h / 2}, {b.X + 1, b.Y + h / 2});
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 2}));
  EXPECT_EQ(Memo->SelStart(), 2);
  EXPECT_EQ(Memo->SelStart() + Memo->SelLength(), Memo->CaretPosToStrPos({3, 2}));
  // With Alt the drag makes a column block.
  InjectKeyDown(VK_MENU);
  Drag(Memo, {a.X + 1, a.Y + h / 2}, {b.X + 1, b.Y + h / 2});
  InjectKeyUp(VK_MENU);
  // The injected key release has to be handled before the results are read, so that Alt is no
  // longer down.
  ProcessPendingMessages();
  EXPECT_EQ(Memo->SelectionMode(), msColumn);
  EXPECT_EQ(Memo->BlockRect(), (TRect{2, 0, 3, 2}));
}

}  // namespace
