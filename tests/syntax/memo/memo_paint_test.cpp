// The memo on screen: the default script highlighted by the "Pascal Script"
// lexer (a PNG artefact), hit testing and positions that invert each other on
// tabs, wide characters, wrapped and folded lines, word wrap, scrolling that
// follows the caret, the scroll-bar scale, re-measuring wrapped lines, and a
// form stream round trip of a configured memo.
#include <gtest/gtest.h>

#include "tests/syntax/memo/MemoFixture.h"

namespace {

class MemoPaint : public MemoTest {
 protected:
  // Pixels of Colour in the cells of columns [From, To) of Line.
  Integer ColourIn(Integer Line, Integer From, Integer To, TColor Colour) {
    const TPoint a = Memo->CaretToClient({From, Line}), b = Memo->CaretToClient({To, Line});
    const Integer h = Memo->RowHeightAt({From, Line});
    return CountPixels(Memo, TRect{a.X, a.Y, b.X, a.Y + h}, static_cast<COLORREF>(ColorToRGB(Colour)));
  }
};

TEST_F(MemoPaint, DefaultScriptIsHighlighted) {
  Memo->SetBounds(10, 10, 460, 240);
  Memo->SetSyntaxAnalyzer(PascalLexer());
  Memo->SetText(kDefaultScript);
  Focus(Memo);
  Settle();
  // Keyword, comment and string colours stand where their tokens are.
  EXPECT_GT(ColourIn(3, 0, 9, clNavy), 10) << "procedure";
  EXPECT_EQ(ColourIn(3, 10, 22, clNavy), 0) << "the identifier after it is not a keyword";
  EXPECT_GT(ColourIn(0, 0, 20, clGreen), 10) << "the comment";
  EXPECT_GT(ColourIn(5, 19, 28, clBlue), 10) << "'Clicked'";
  EXPECT_EQ(ColourIn(5, 2, 8, clBlue), 0);
  // A selected span takes the selection colours.
  Memo->SetSelection(Memo->CaretPosToStrPos({2, 8}), 11, false);
  Settle();
  const TPoint s = Memo->CaretToClient({2, 8}), e = Memo->CaretToClient({13, 8});
  const Integer h = Memo->RowHeightAt({2, 8});
  const Integer sel = CountPixels(Memo, TRect{s.X, s.Y, e.X, s.Y + h}, static_cast<COLORREF>(ColorToRGB(clHighlight)));
  EXPECT_GT(sel, (e.X - s.X) * h / 2) << "most of the span is the selection background";
  EXPECT_EQ(ColourIn(7, 0, 5, clHighlight), 0) << "the line above is not selected";
  // The system caret stands at the caret's cell.
  TPoint caret;
  ASSERT_TRUE(GetCaretPos(&caret));
  EXPECT_EQ(caret.X, e.X);
  EXPECT_EQ(caret.Y, e.Y + Memo->GetCaret()->CaretTop());
  Memo->Repaint();
  ProcessPendingMessages();
  EXPECT_TRUE(SaveWindowToPng(Memo->Handle(), u"memo_default_script.png"));
}

TEST_F(MemoPaint, HitTestAndPositionInvertEachOther) {
  Memo->SetText(u"a\tbc\tdef\r\nab\U0001F600cd\r\nwrap me please because this line is long\r\nx\r\nhidden1\r\n"
                u"hidden2\r\nafter");
  Memo->SetBounds(10, 10, 200, 300);
  Memo->SetWordWrap(true);
  Memo->CollapseLines(3, 2);
  ProcessPendingMessages();
  ASSERT_GT(Memo->GetLineInfo(2)->RowCount(), 1) << "line 2 wraps in 200 pixels";
  struct Case {
    Integer X, Y;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {8, 0}, {0, 1}, {1, 1}, {2, 1}, {4, 1}, {6, 1},
               {0, 2}, {5, 2}, {12, 2}, {20, 2}, {30, 2}, {39, 2}, {1, 3}, {0, 6}, {5, 6}};
  for (const Case& c : cases) {
    const TPoint p = Memo->CaretToClient({c.X, c.Y});
    EXPECT_EQ(Memo->ClientToCaret(p.X + 1, p.Y + 1), (TPoint{c.X, c.Y})) << c.X << "," << c.Y;
  }
  // A character of two units is hit as one: no point lands between its units.
  const TPoint w0 = Memo->CaretToClient({2, 1}), w1 = Memo->CaretToClient({4, 1});
  ASSERT_GT(w1.X, w0.X);
  for (Integer x = w0.X; x < w1.X; ++x) EXPECT_NE(Memo->ClientToCaret(x, w0.Y + 1).X, 3) << x;
  // A tab's cells belong to the tab: their right half goes to the character after it.
  const TPoint t0 = Memo->CaretToClient({1, 0}), t1 = Memo->CaretToClient({2, 0});
  EXPECT_EQ(Memo->ClientToCaret(t0.X + 2, t0.Y + 1).X, 1);
  EXPECT_EQ(Memo->ClientToCaret(t1.X - 2, t0.Y + 1).X, 2);
  // A column at a row break is the start of the next row; right of a wrapped
  // row's text is its last character.
  TLineInfo* w = Memo->GetLineInfo(2);
  const Integer brk = w->BreakAt(0);
  const TPoint atBreak = Memo->CaretToClient({brk, 2});
  EXPECT_EQ(atBreak.X, Memo->TextAreaOffsets().Left);
  EXPECT_EQ(Memo->ClientToCaret(195, Memo->CaretToClient({0, 2}).Y + 1), (TPoint{brk - 1, 2}));
  // The folded lines take no space: "after" follows the folded line directly.
  EXPECT_EQ(Memo->CaretToClient({0, 6}).Y, Memo->CaretToClient({0, 3}).Y + Memo->GetLineInfo(3)->TotalHeight());
  EXPECT_EQ(Memo->ClientToCaret(30, Memo->CaretToClient({0, 3}).Y + Memo->GetLineInfo(3)->TotalHeight() + 1).Y, 6);
}

TEST_F(MemoPaint, WordWrapAndFoldingChangeTheRows) {
  String text;
  for (int i = 0; i < 12; ++i) text += u"word ";
  Memo->SetText(text + u"\r\nshort\r\nthree\r\nfour\r\nfive");
  Memo->SetBounds(10, 10, 150, 200);
  ProcessPendingMessages();
  Memo->GetLineInfo(0);
  EXPECT_EQ(Memo->VisibleLineCount(), 5);
  Memo->SetWordWrap(true);
  for (Integer l = 0; l < 5; ++l) Memo->GetLineInfo(l);
  const Integer rows = Memo->GetLineInfo(0)->RowCount();
  EXPECT_GT(rows, 2);
  EXPECT_EQ(Memo->VisibleLineCount(), 4 + rows);
  // A row ends after its last blank.
  EXPECT_EQ(Memo->GetLineInfo(0)->BreakAt(0) % 5, 0);
  Memo->SetWordWrap(false);
  Memo->GetLineInfo(0);
  EXPECT_EQ(Memo->VisibleLineCount(), 5);
  Memo->CollapseLines(1, 2, u"folded");
  EXPECT_EQ(Memo->VisibleLineCount(), 3);
  EXPECT_FALSE(Memo->IsLineShown(2));
  Integer line, row;
  Memo->RowAtVisibleIndex(2, line, row);
  EXPECT_EQ(line, 4);
  // The caret cannot stand on a hidden line.
  Memo->SetCaretPos(0, 2);
  EXPECT_EQ(Memo->CaretPos().Y, 4) << "forward validation skips the folded lines";
  Memo->ExpandAt(1);
  EXPECT_EQ(Memo->VisibleLineCount(), 5);
}

TEST_F(MemoPaint, RoutineFoldsFromTheAnalysis) {
  Memo->SetBounds(10, 10, 460, 240);
  Memo->SetSyntaxAnalyzer(PascalLexer());
  Memo->SetText(kDefaultScript);
  Settle();
  // The routine Button1Click (lines 3 to 6) offers a fold on its first line or
  // on its "begin"; "end;" on line 6 closes it.
  Integer head = -1;
  for (Integer l = 3; l <= 4 && head < 0; ++l)
    if (Memo->LineCollapseState(l) == 0) head = l;
  ASSERT_GE(head, 0) << "no foldable range starts the routine";
  EXPECT_EQ(Memo->LineCollapseState(5), -2);
  EXPECT_EQ(Memo->LineCollapseState(-1), -3);
  const Integer y7 = Memo->CaretToClient({0, 7}).Y, yHead = Memo->CaretToClient({0, head}).Y;
  const Integer rows = Memo->VisibleLineCount();
  ASSERT_GT(ColourIn(5, 19, 28, clBlue), 10) << "'Clicked' is painted before folding";
  const Integer blue8 = ColourIn(8, 0, 40, clBlue);

  ASSERT_TRUE(Memo->ToggleCollapse(head));
  Settle();
  EXPECT_EQ(Memo->LineCollapseState(head), 1);
  EXPECT_EQ(Memo->VisibleLineCount(), rows - (6 - head));
  for (Integer l = head + 1; l <= 6; ++l) EXPECT_FALSE(Memo->IsLineShown(l)) << l;
  EXPECT_TRUE(Memo->IsLineShown(7));
  // Line 7 moves up under the folded line; points there hit line 7.
  const Integer h = Memo->RowHeightAt({0, head});
  EXPECT_EQ(Memo->CaretToClient({0, 7}).Y, yHead + h);
  EXPECT_EQ(Memo->ClientToCaret(Memo->TextAreaOffsets().Left + 2, yHead + h + 1).Y, 7);
  // The hidden string is painted nowhere: the only blue left is line 8's.
  const Integer y8 = Memo->CaretToClient({0, 8}).Y;
  EXPECT_EQ(CountPixels(Memo, TRect{0, 0, Memo->ClientWidth(), y8}, static_cast<COLORREF>(ColorToRGB(clBlue))), 0)
      << "nothing of 'Clicked' shows above line 8";
  EXPECT_EQ(ColourIn(8, 0, 40, clBlue), blue8) << "line 8 is painted whole in its new place";
  EXPECT_TRUE(SaveWindowToPng(Memo->Handle(), u"memo_folded_routine.png"));

  // The caret inside the fold is moved out; toggling again unfolds.
  ASSERT_TRUE(Memo->ToggleCollapse(head));
  Settle();
  EXPECT_EQ(Memo->VisibleLineCount(), rows);
  EXPECT_TRUE(Memo->IsLineShown(5));
  EXPECT_EQ(Memo->CaretToClient({0, 7}).Y, y7);
  EXPECT_GT(ColourIn(5, 19, 28, clBlue), 10);

  // Folding everything and unfolding everything; a line without a range does not toggle.
  Memo->CollapseAll();
  EXPECT_EQ(Memo->LineCollapseState(head), 1);
  EXPECT_FALSE(Memo->IsLineShown(5));
  Memo->Uncollapse();
  EXPECT_TRUE(Memo->IsLineShown(5));
  EXPECT_FALSE(Memo->ToggleCollapse(1));
  EXPECT_FALSE(Memo->ToggleCollapse(99));
  // With folding disabled nothing reports a fold.
  Memo->SetDisableFolding(true);
  EXPECT_EQ(Memo->LineCollapseState(head), -3);
}

TEST_F(MemoPaint, BlockStaplesStandInTheIndent) {
  Memo->SetBounds(10, 10, 300, 200);
  Memo->SetSyntaxAnalyzer(PascalLexer());
  Memo->SetText(u"begin\r\n  if a then\r\n  begin\r\n    b;\r\n\r\n  end;\r\nend.");
  Settle();
  const COLORREF grey = static_cast<COLORREF>(ColorToRGB(clGray));
  // The inner block (lines 2 to 5) has its staple at its indent less the offset.
  const Integer x = Memo->CaretToClient({2, 3}).X - Memo->GetStapleOffset();
  auto column = [&](Integer Line, Integer X) {
    const Integer y = Memo->CaretToClient({0, Line}).Y;
    return CountPixels(Memo, TRect{X, y, X + 1, y + Memo->RowHeightAt({0, Line})}, grey);
  };
  const Integer h = Memo->RowHeightAt({0, 3});
  EXPECT_EQ(column(3, x), h) << "through the block's inner line";
  EXPECT_EQ(column(4, x), h) << "through its empty line";
  EXPECT_EQ(column(1, x), 0) << "not above the block";
  EXPECT_EQ(column(6, x), 0) << "not below it";
  // The first and last lines get the staple's ends.
  const Integer y2 = Memo->CaretToClient({0, 2}).Y;
  EXPECT_GE(CountPixels(Memo, TRect{x, y2, x + 10, y2 + 1}, grey), 8) << "the top end";
  EXPECT_TRUE(SaveWindowToPng(Memo->Handle(), u"memo_staples.png"));
  // A staple starting on a folded line is not drawn there.
  ASSERT_TRUE(Memo->ToggleCollapse(2));
  Settle();
  EXPECT_EQ(CountPixels(Memo, TRect{x, y2, x + 10, y2 + 1}, grey), 0);
}

TEST_F(MemoPaint, StyleBordersFrameTheirText) {
  TSyntaxFormat* str = PascalLexer()->GetFormats()->ItemByName(u"String");
  ASSERT_NE(str, nullptr);
  str->SetBorderTypes(0, blSolid);
  str->SetBorderColors(0, clRed);
  str->SetBorderTypes(3, blSolid);
  str->SetBorderColors(3, clRed);
  Memo->SetBounds(10, 10, 460, 240);
  Memo->SetSyntaxAnalyzer(PascalLexer());
  Memo->SetText(kDefaultScript);
  Settle();
  const COLORREF red = static_cast<COLORREF>(ColorToRGB(clRed));
  // 'Clicked' spans columns 20 to 28 of line 5: a left edge at its start and a
  // bottom edge under it, nothing elsewhere on the line.
  const TPoint a = Memo->CaretToClient({20, 5}), b = Memo->CaretToClient({29, 5});
  const Integer h = Memo->RowHeightAt({20, 5});
  EXPECT_EQ(CountPixels(Memo, TRect{a.X, a.Y, a.X + 1, a.Y + h}, red), h) << "the left edge";
  EXPECT_GE(CountPixels(Memo, TRect{a.X, a.Y + h - 1, b.X, a.Y + h}, red), b.X - a.X - 1) << "the bottom edge";
  EXPECT_EQ(CountPixels(Memo, TRect{0, a.Y, a.X - 1, a.Y + h}, red), 0);
  EXPECT_EQ(CountPixels(Memo, TRect{b.X + 1, a.Y, Memo->ClientWidth(), a.Y + h}, red), 0);
  EXPECT_EQ(CountPixels(Memo, TRect{0, a.Y, b.X, a.Y + h - 1}, red), h - 1) << "only the left edge above the bottom";
  EXPECT_TRUE(SaveWindowToPng(Memo->Handle(), u"memo_borders.png"));
}

TEST_F(MemoPaint, ScrollingFollowsTheCaret) {
  String text;
  for (int i = 0; i < 300; ++i) text += u"line " + IntToStr(i) + u"\r\n";
  Memo->SetText(text);
  Focus(Memo);
  KeyWith({VK_CONTROL}, VK_END);
  const Integer rows = Memo->RowsInWindow();
  EXPECT_GT(Memo->TopTextLine(), 0);
  EXPECT_LE(Memo->TopTextLine(), Memo->CaretPos().Y);
  EXPECT_GE(Memo->TopTextLine() + rows, Memo->CaretPos().Y);
  KeyWith({VK_CONTROL}, VK_HOME);
  EXPECT_EQ(Memo->TopTextLine(), 0);
  Key(VK_NEXT);
  EXPECT_GT(Memo->CaretPos().Y, rows - 3);
  Memo->MakeVisible({0, 150}, 3, 0);
  const Integer mid = 150 - Memo->TopTextLine();
  EXPECT_NEAR(mid, rows / 2, 1) << "mode 3 puts the line in the middle";
  // Scroll positions by the bar: 40 000 rows are scaled into 16-bit positions.
  text.clear();
  for (int i = 0; i < 40000; ++i) text += u"x\r\n";
  Memo->SetText(text);
  ProcessPendingMessages();
  EXPECT_EQ(Memo->VertScrollScale(), 2);
}

TEST_F(MemoPaint, RemeasuringWrappedLinesKeepsNoStaleRows) {
  String text;
  for (int i = 0; i < 40; ++i) text += u"abc ";
  Memo->SetText(text);
  Memo->SetBounds(10, 10, 120, 300);
  Memo->SetWordWrap(true);
  TLineInfo* info = Memo->GetLineInfo(0);
  ASSERT_GT(info->RowCount(), 8) << "more rows than the early stop re-measures";
  const Integer h = info->RowHeight(info->RowCount() - 2);
  Memo->SetLineSpacing(Memo->GetLineSpacing() + 5);
  info = Memo->GetLineInfo(0);
  for (Integer r = 0; r + 1 < info->RowCount(); ++r) EXPECT_EQ(info->RowHeight(r), h + 5) << "row " << r;
  // Fewer rows: the heights and widths of the rows that are gone go with them.
  Memo->SetText(u"abc abc");
  info = Memo->GetLineInfo(0);
  EXPECT_EQ(info->RowCount(), 1);
  EXPECT_EQ(static_cast<Integer>(info->RowHeights.size()), 1);
  EXPECT_EQ(info->TotalHeight(), info->RowHeight(0));
}

TEST_F(MemoPaint, ConfiguredMemoRoundTripsThroughAFormStream) {
  Memo->GetTabList()->SetAsString(u"3 9");
  Memo->SetWordWrap(true);
  Memo->SetOptions(TSyntaxMemoOptions{soPersistentBlocks, soGreedySelect});
  Memo->SetOptionsEx(TSyntaxMemoOptionsEx{soVirtualCaretPos});
  Memo->SetLineSpacing(3);
  Memo->SetZoom(150);
  Memo->SetCollapseStyle(csEndEllipsis);
  Memo->GetNonPrinted()->SetVisible(true);
  Memo->GetCaret()->GetInsert()->SetWidth(-4);
  Memo->GetHorzRuler()->SetVisible(true);
  Memo->GetTextMargins()->Items(0)->SetPosition(60);
  Memo->GetDefaultStyles()->GetSelectioMark()->SetBgColor(clYellow);
  Memo->SetText(u"stored text");
  const std::string stream = FormStreamText(Form);
  EXPECT_EQ(stream.find("InTextImages"), std::string::npos);
  EXPECT_EQ(stream.find("About"), std::string::npos);
  // The text is stored once, in Lines, and no caption repeats it.
  const size_t text = stream.find("stored text");
  ASSERT_NE(text, std::string::npos);
  EXPECT_EQ(stream.find("stored text", text + 1), std::string::npos) << stream;
  EXPECT_EQ(stream.substr(stream.find("object Memo")).find("Caption ="), std::string::npos);
  auto copy = ReadBackForm(Form);
  auto* m = dynamic_cast<TSyntaxMemo*>(copy->FindComponent(u"Memo"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetTabList()->GetAsString(), u"3 9");
  EXPECT_TRUE(m->GetWordWrap());
  EXPECT_EQ(m->GetOptions().ToMask(), (TSyntaxMemoOptions{soPersistentBlocks, soGreedySelect}).ToMask());
  EXPECT_EQ(m->GetOptionsEx().ToMask(), (TSyntaxMemoOptionsEx{soVirtualCaretPos}).ToMask());
  EXPECT_EQ(m->GetLineSpacing(), 3);
  EXPECT_EQ(m->GetZoom(), 150);
  EXPECT_EQ(m->GetCollapseStyle(), csEndEllipsis);
  EXPECT_TRUE(m->GetNonPrinted()->GetVisible());
  EXPECT_EQ(m->GetCaret()->GetInsert()->GetWidth(), -4);
  EXPECT_TRUE(m->GetHorzRuler()->GetVisible());
  EXPECT_EQ(m->GetRightMargin(), 60);
  EXPECT_EQ(m->GetDefaultStyles()->GetSelectioMark()->GetBgColor(), clYellow);
  EXPECT_EQ(m->GetText(), u"stored text");
  const auto memoPart = [](const std::string& S) { return S.substr(S.find("object Memo")); };
  EXPECT_EQ(memoPart(FormStreamText(copy.get())), memoPart(stream)) << "the copy streams out the same";
  // A memo left at its defaults stores none of its own settings.
  auto* plain = Place<TSyntaxMemo>(u"Plain", 0, 0, 50, 50);
  (void)plain;
  const std::string s2 = FormStreamText(Form);
  const std::string part = s2.substr(s2.find("object Plain"));
  for (const char* name : {"Options", "OptionsEx", "UndoLimit", "TextMargin", "Zoom", "WordWrap", "TabMode"})
    EXPECT_EQ(part.find(std::string(name) + " ="), std::string::npos) << name;
}

// A root with published handlers for the memo's events.
class TMemoRoot : public TComponent {
  ZEL_DECLARE_CLASS(TMemoRoot, TComponent)
  using TComponent::TComponent;
  static void RegisterMembers() {
    Published<TMemoRoot>()
        .Method(u"MemoChange", &TMemoRoot::MemoChange)
        .Method(u"MemoTextChanged", &TMemoRoot::MemoTextChanged);
  }
  void MemoChange(TObject*) { ++Changes; }
  void MemoTextChanged(TObject*, Integer, Integer Count, Integer) { Inserted += Count; }
  Integer Changes = 0, Inserted = 0;
};

TEST(MemoStream, EventsRoundTripByName) {
  TMemoRoot root(nullptr);
  root.SetName(u"Root");
  auto* memo = new TSyntaxMemo(&root);
  memo->SetName(u"Memo1");
  memo->OnChange = Bind(&root, &TMemoRoot::MemoChange);
  memo->OnTextChanged = Bind(&root, &TMemoRoot::MemoTextChanged);
  const std::string text = FormStreamText(&root);
  EXPECT_NE(text.find("OnChange = MemoChange"), std::string::npos) << text;
  EXPECT_NE(text.find("OnTextChanged = MemoTextChanged"), std::string::npos) << text;
  TMemoRoot copy(nullptr);
  ReadFormStreamText(text, &copy);
  auto* m = dynamic_cast<TSyntaxMemo*>(copy.FindComponent(u"Memo1"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(FormStreamText(&copy), text);
  m->GetLines()->InsertAt(u"abc", 0);
  EXPECT_EQ(copy.Changes, 1);
  EXPECT_EQ(copy.Inserted, 3);
  EXPECT_EQ(root.Changes, 0);
}

}  // namespace

ZEL_IMPLEMENT_CLASS(TMemoRoot, u"memo_paint_test")
