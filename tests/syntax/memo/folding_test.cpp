// Folding and user ranges: blocks following edits (before, inside and across),
// a routine of the default script folded from the gutter and by the fold
// operations, hidden lines gone from painting, caret moves and hit tests, blocks
// folded by hand kept right by later edits, user ranges of a notes memo painted
// in their styles as the text changes around them, and user ranges stored in a
// form stream.
#include <gtest/gtest.h>

#include "syntax/analysis/vqFolding.h"
#include "tests/syntax/memo/MemoFixture.h"

namespace {

// One block on line 3 of four lines, text from 30 to 60, after an edit.
struct ContentCase {
  const char* Name;
  Integer Pos, Count, LineDelta;
  bool Kept;
  Integer Line, StartPos, EndPos;
};

TEST(CollapsedRanges, EditsMoveOrDropBlocks) {
  const ContentCase cases[] = {
      {"insert before, one line", 10, 5, 1, true, 4, 35, 65},
      {"insert at the start", 30, 2, 0, true, 3, 32, 62},
      {"delete before, ending at the start", 20, -10, 0, true, 3, 20, 50},
      {"delete reaching into the block", 25, -10, 0, false, 0, 0, 0},
      {"typing inside", 40, 1, 0, false, 0, 0, 0},
      {"typing at the end", 60, 1, 0, false, 0, 0, 0},
      {"edit behind", 70, 3, 1, true, 3, 30, 60},
  };
  for (const ContentCase& c : cases) {
    TCollapsedRanges r;
    r.Add(new TCollapsedRange(3, 4, 60, 30));
    r.ContentChanged(c.Pos, c.Count, c.LineDelta);
    ASSERT_EQ(r.Count(), c.Kept ? 1 : 0) << c.Name;
    if (!c.Kept) {
      EXPECT_TRUE(r.IsLineVisible(4)) << c.Name;
      continue;
    }
    const TCollapsedRange* b = r.Items(0);
    EXPECT_EQ(b->Line, c.Line) << c.Name;
    EXPECT_EQ(b->StartPos, c.StartPos) << c.Name;
    EXPECT_EQ(b->EndPos, c.EndPos) << c.Name;
    EXPECT_EQ(b->LineCount, 4) << c.Name;
    // The hidden lines follow the first line.
    EXPECT_TRUE(r.IsLineVisible(c.Line)) << c.Name;
    EXPECT_FALSE(r.IsLineVisible(c.Line + 1)) << c.Name;
    EXPECT_FALSE(r.IsLineVisible(c.Line + 3)) << c.Name;
    EXPECT_TRUE(r.IsLineVisible(c.Line + 4)) << c.Name;
  }
}

TEST(CollapsedRanges, HiddenLinesMergeAndAssignCopies) {
  TCollapsedRanges r;
  r.Add(new TCollapsedRange(2, 3, 40, 20));   // hides 3, 4
  r.Add(new TCollapsedRange(4, 3, 80, 50));   // hides 5, 6
  r.Add(new TCollapsedRange(10, 2, 120, 100));  // hides 11
  EXPECT_EQ(r.HiddenLines().Count(), 2) << "touching spans merge";
  EXPECT_EQ(r.IndexOfLine(4), 1);
  EXPECT_EQ(r.FindByLine(5), nullptr);
  TCollapsedRanges copy;
  copy.Assign(&r);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_NE(copy.Items(0), r.Items(0));
  EXPECT_FALSE(copy.IsLineVisible(6));
  copy.Delete(1);
  EXPECT_TRUE(copy.IsLineVisible(5));
  EXPECT_FALSE(r.IsLineVisible(5));
}

class Folding : public MemoTest {
 protected:
  void LoadScript() {
    Memo->SetBounds(10, 10, 460, 300);
    Memo->SetSyntaxAnalyzer(PascalLexer());
    Memo->SetText(kDefaultScript);
    Settle();
  }
  Integer RoutineHead() {
    for (Integer l = 3; l <= 4; ++l)
      if (Memo->LineCollapseState(l) >= 0) return l;
    return -1;
  }
  // Clicks the fold button of Line in the gutter.
  void ClickFoldButton(Integer Line) {
    Integer top, bottom;
    Memo->LineTopBottom(Line, top, bottom);
    const TRect b = Memo->GetGutter()->ExpandButtonRect(top, bottom);
    Click(Memo, (b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
    ProcessPendingMessages();
  }
};

TEST_F(Folding, RoutineFoldsFromTheGutterAndUnfolds) {
  LoadScript();
  const Integer head = RoutineHead();
  ASSERT_GE(head, 0);
  const Integer rows = Memo->VisibleLineCount();
  ClickFoldButton(head);
  EXPECT_EQ(Memo->LineCollapseState(head), 1);
  for (Integer l = head + 1; l <= 6; ++l) EXPECT_FALSE(Memo->IsLineShown(l)) << l;
  EXPECT_EQ(Memo->VisibleLineCount(), rows - (6 - head));
  // Caret moves step over the hidden lines; a point below the fold hits line 7.
  Memo->SetCaretPos(0, head);
  Focus(Memo);
  Key(VK_DOWN);
  EXPECT_EQ(Memo->CaretPos().Y, 7);
  Key(VK_UP);
  EXPECT_EQ(Memo->CaretPos().Y, head);
  const Integer y = Memo->CaretToClient({0, 7}).Y;
  EXPECT_EQ(Memo->ClientToCaret(Memo->TextAreaOffsets().Left + 3, y + 1).Y, 7);
  // The string of the routine is painted nowhere.
  EXPECT_EQ(CountPixels(Memo, TRect{0, 0, Memo->ClientWidth(), y}, static_cast<COLORREF>(ColorToRGB(clBlue))), 0);
  // With folding switched off every line shows and the gutter offers no buttons.
  Memo->SetDisableFolding(true);
  EXPECT_EQ(Memo->LineCollapseState(head), -3);
  EXPECT_TRUE(Memo->IsLineShown(5));
  ClickFoldButton(head);
  Memo->SetDisableFolding(false);
  EXPECT_EQ(Memo->LineCollapseState(head), 1) << "the block stayed folded meanwhile";
  ClickFoldButton(head);
  EXPECT_EQ(Memo->LineCollapseState(head), 0);
  EXPECT_EQ(Memo->VisibleLineCount(), rows);
  EXPECT_TRUE(Memo->IsLineShown(5));
  // The nearest foldable block around a line folds on request too.
  Memo->CollapseNearest(5);
  EXPECT_FALSE(Memo->IsLineShown(5));
  Memo->Uncollapse();
  EXPECT_TRUE(Memo->IsLineShown(5));
}

TEST_F(Folding, EditsBeforeAndInsideAFoldedRoutine) {
  LoadScript();
  const Integer head = RoutineHead();
  ASSERT_GE(head, 0);
  ASSERT_TRUE(Memo->ToggleCollapse(head));
  // Two lines typed at the top move the block down by two lines.
  Memo->GetLines()->InsertAt(u"// one\r\n// two\r\n", 0);
  EXPECT_EQ(Memo->LineCollapseState(head + 2), 1);
  EXPECT_TRUE(Memo->IsLineShown(head + 2));
  EXPECT_FALSE(Memo->IsLineShown(7));
  EXPECT_TRUE(Memo->IsLineShown(9));
  // After the analysis the block is confirmed at its new place.
  Settle();
  ASSERT_EQ(Memo->CollapsedRanges().Count(), 1);
  const TCollapsedRange* b = Memo->CollapsedRanges().Items(0);
  EXPECT_TRUE(b->Valid);
  EXPECT_EQ(b->Line, head + 2);
  EXPECT_FALSE(Memo->IsLineShown(8));
  EXPECT_TRUE(Memo->IsLineShown(9));
  // Typing into the block's text unfolds it.
  Memo->GetLines()->InsertAt(u"x", b->StartPos + 1);
  EXPECT_EQ(Memo->CollapsedRanges().Count(), 0);
  for (Integer l = 0; l < Memo->GetLines()->Count(); ++l) EXPECT_TRUE(Memo->IsLineShown(l)) << l;
}

TEST_F(Folding, LevelsAndNestedToggling) {
  LoadScript();
  const Integer head = RoutineHead();
  ASSERT_GE(head, 0);
  // The routine holds its "begin .. end" block one level down.
  Memo->SetCollapseLevel(1);
  Memo->CollapseAll();
  ASSERT_GT(Memo->CollapsedRanges().Count(), 0);
  for (Integer i = 0; i < Memo->CollapsedRanges().Count(); ++i)
    EXPECT_NE(Memo->CollapsedRanges().Items(i)->Line, head) << "only ranges with one enclosing range fold";
  Memo->SetCollapseLevel(-1);
  Memo->CollapseAll();
  const Integer all = Memo->CollapsedRanges().Count();
  EXPECT_GT(all, 1);
  EXPECT_EQ(Memo->LineCollapseState(head), 1);
  // Unfolding nested: the routine and every block folded inside it open.
  ASSERT_TRUE(Memo->ToggleNested(head));
  for (Integer l = head; l <= 6; ++l) EXPECT_NE(Memo->LineCollapseState(l), 1) << l;
  EXPECT_LT(Memo->CollapsedRanges().Count(), all);
  // Folding nested: the blocks inside fold, the routine itself stays open.
  ASSERT_TRUE(Memo->ToggleNested(head));
  EXPECT_NE(Memo->LineCollapseState(head), 1);
  EXPECT_TRUE(Memo->IsLineShown(head + 1));
}

// The row index of the top line is kept between edits; changes above the top
// (wrapping, folds, lines added) must show in it.
TEST_F(Folding, RowIndexOfTheTopFollowsChangesAboveIt) {
  String text;
  for (int i = 0; i < 60; ++i) text += u"line\r\n";
  Memo->SetText(text);
  Memo->SetWordWrap(true);
  Memo->SetTopLine(40);
  Memo->SetCaretPos(0, 45);  // the edits keep the caret, and so the top, in view
  const auto counted = [&] {
    Integer v = 0;
    for (Integer l = 0; l < Memo->TopTextLine(); ++l)
      if (Memo->IsLineShown(l)) v += Memo->GetLineInfo(l)->RowCount();
    return v + Memo->TopSubLine();
  };
  const Integer top = Memo->TopLine();
  EXPECT_EQ(top, counted());
  const Integer line = Memo->TopTextLine();
  // A line above the top now wraps into several rows.
  String longText;
  for (int i = 0; i < 40; ++i) longText += u"more ";
  Memo->GetLines()->InsertAt(longText, Memo->CaretPosToStrPos({0, 5}));
  Memo->GetLineInfo(5);
  ASSERT_GT(Memo->GetLineInfo(5)->RowCount(), 1);
  EXPECT_EQ(Memo->TopTextLine(), line);
  EXPECT_EQ(Memo->TopLine(), counted());
  // A fold above it, and lines added above it.
  Memo->CollapseLines(10, 4);
  EXPECT_EQ(Memo->TopLine(), counted());
  Memo->GetLines()->InsertAt(u"a\r\nb\r\n", 0);
  EXPECT_EQ(Memo->TopLine(), counted());
  Memo->Uncollapse();
  EXPECT_EQ(Memo->TopLine(), counted());
}

TEST_F(Folding, HandFoldedBlockFollowsEdits) {
  Memo->SetText(u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng");
  // Lines 1 to 3 folded by hand: 2 and 3 are hidden.
  Memo->CollapseSelection(Memo->CaretPosToStrPos({1, 1}), Memo->CaretPosToStrPos({1, 3}));
  EXPECT_FALSE(Memo->IsLineShown(2));
  EXPECT_FALSE(Memo->IsLineShown(3));
  // An edit before the block, then one that adds a line before it, then the
  // analysis: the block still hides the text of "c" and "d".
  Memo->GetLines()->InsertAt(u"zz", 0);
  Memo->GetLines()->InsertAt(u"new\r\n", 0);
  Memo->Finished();
  ASSERT_EQ(Memo->CollapsedRanges().Count(), 1);
  const TCollapsedRange* b = Memo->CollapsedRanges().Items(0);
  EXPECT_EQ(b->Line, 2);
  EXPECT_EQ(Memo->GetLines()->SubText(b->StartPos + 1, 1), u"\r") << "the block still starts after \"b\"";
  EXPECT_EQ(b->EndPos, Memo->CaretPosToStrPos({1, 4}));
  EXPECT_TRUE(Memo->IsLineShown(2));
  EXPECT_FALSE(Memo->IsLineShown(3));
  EXPECT_FALSE(Memo->IsLineShown(4));
  EXPECT_TRUE(Memo->IsLineShown(5));
  // Deleting across the block's start unfolds it.
  Memo->GetLines()->DeleteAt(b->StartPos - 1, 3);
  EXPECT_EQ(Memo->CollapsedRanges().Count(), 0);
}

TEST_F(Folding, EmptyLinesAfterABlockFoldWithItWhenAsked) {
  Memo->SetText(u"a\r\nb\r\nc\r\n  \r\n\r\nd");
  auto* u = Memo->GetUserRanges()->Add();
  u->SetStartPos(0);
  u->SetEndPos(Memo->CaretPosToStrPos({1, 2}));
  u->SetCollapsable(true);
  u->SetCollapseIcon(u"[notes]");
  EXPECT_EQ(Memo->LineCollapseState(0), 0);
  EXPECT_EQ(Memo->LineCollapseState(1), -2);
  EXPECT_EQ(Memo->LineCollapseState(2), -1);
  ASSERT_TRUE(Memo->ToggleCollapse(0));
  EXPECT_FALSE(Memo->IsLineShown(2));
  EXPECT_TRUE(Memo->IsLineShown(3));
  EXPECT_EQ(Memo->CollapsedRanges().Items(0)->Text, u"[notes]");
  ASSERT_TRUE(Memo->ToggleCollapse(0));
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soCallapseEmptyLines});
  ASSERT_TRUE(Memo->ToggleCollapse(0));
  EXPECT_FALSE(Memo->IsLineShown(3));
  EXPECT_FALSE(Memo->IsLineShown(4));
  EXPECT_TRUE(Memo->IsLineShown(5));
  // Folding everything takes the user range too; nested toggling unfolds it.
  Memo->Uncollapse();
  Memo->CollapseAll();
  EXPECT_EQ(Memo->LineCollapseState(0), 1);
  EXPECT_TRUE(Memo->ToggleNested(0));
  EXPECT_EQ(Memo->CollapsedRanges().Count(), 0);
  EXPECT_FALSE(Memo->ToggleNested(99));
  EXPECT_FALSE(Memo->ToggleCollapse(-1));
}

// ---- User ranges ----------------------------------------------------------------------

class UserRanges : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    Styles = new TSyntStyles(Form);
    Styles->SetName(u"SyntStyles1");
    auto add = [&](const char16_t* Name, TColor Fg, TColor Bg) {
      TSyntaxFormat* f = Styles->GetStyles()->Add();
      f->SetDisplayName(Name);
      f->GetFont()->SetColor(Fg);
      f->SetBgColor(Bg);
    };
    add(u"Header", clMaroon, clNone);
    add(u"In text", clGreen, clNone);
    add(u"Footer", clNavy, clYellow);
    Memo->SetUserStyles(Styles);
    Memo->SetText(u"Demo notes\r\nThe designer places components.\r\nScript events run.\r\nEnd of notes");
  }
  TUserRange* AddRange(Integer S, Integer E, const char16_t* Style) {
    TUserRange* r = Memo->GetUserRanges()->Add();
    r->SetStartPos(S);
    r->SetEndPos(E);
    r->SetStyle(Style);
    return r;
  }
  Integer Painted(Integer Line, Integer From, Integer To, TColor C) {
    const TPoint a = Memo->CaretToClient({From, Line}), b = Memo->CaretToClient({To, Line});
    return CountPixels(Memo, TRect{a.X, a.Y, b.X, a.Y + Memo->RowHeightAt({From, Line})},
                       static_cast<COLORREF>(ColorToRGB(C)));
  }
  TSyntStyles* Styles = nullptr;
};

TEST_F(UserRanges, StylesFollowEditsBeforeInsideAndAcross) {
  TUserRange* head = AddRange(0, 10, u"Header");
  TUserRange* word = AddRange(16, 24, u"In text");  // "designer"
  TUserRange* foot = AddRange(Memo->CaretPosToStrPos({0, 3}), Memo->GetLines()->TextLength(), u"Footer");
  foot->SetHighlightLines(true);
  EXPECT_EQ(foot->GetStartLine(), 3);
  EXPECT_GT(Painted(0, 0, 10, clMaroon), 10);
  EXPECT_GT(Painted(1, 4, 12, clGreen), 10);
  EXPECT_EQ(Painted(1, 13, 20, clGreen), 0);
  EXPECT_GT(Painted(3, 0, 6, clNavy), 10);
  // The whole footer line takes the style's background, behind the text too.
  const Integer y3 = Memo->CaretToClient({0, 3}).Y;
  EXPECT_GT(CountPixels(Memo, TRect{Memo->CaretToClient({14, 3}).X, y3, Memo->ClientWidth() - 30, y3 + 4},
                        static_cast<COLORREF>(ColorToRGB(clYellow))),
            50);
  // Before: typing at the start of line 1 moves "designer" and the footer.
  Memo->GetLines()->InsertAt(u">> ", Memo->CaretPosToStrPos({0, 1}));
  EXPECT_EQ(word->GetStartPos(), 19);
  EXPECT_EQ(word->GetEndPos(), 27);
  EXPECT_GT(Painted(1, 7, 15, clGreen), 10);
  EXPECT_EQ(Painted(1, 0, 3, clGreen), 0);
  // Inside: the range grows with what is typed in it.
  Memo->GetLines()->InsertAt(u"ee", 21);
  EXPECT_EQ(word->GetEndPos(), 29);
  EXPECT_EQ(head->GetEndPos(), 10);
  // A line break typed before the footer moves its lines.
  Memo->GetLines()->InsertAt(u"\r\n", Memo->CaretPosToStrPos({Memo->LineLength(2), 2}));
  EXPECT_EQ(foot->GetStartLine(), 4);
  EXPECT_EQ(foot->GetEndLine(), 4);
  // Across: deleting a stretch holding all of "designer" frees its range.
  Memo->GetLines()->DeleteAt(15, 20);
  ASSERT_EQ(Memo->GetUserRanges()->Count(), 2);
  EXPECT_EQ(Memo->GetUserRanges()->Items(1), foot);
  // Inactive ranges style nothing.
  Memo->GetUserRanges()->SetActive(false);
  EXPECT_EQ(Painted(0, 0, 10, clMaroon), 0);
  EXPECT_EQ(Memo->GetUserRanges()->CollapseLineState(0), -3);
  EXPECT_TRUE(SaveWindowToPng(Memo->Handle(), u"memo_user_ranges.png"));
}

TEST_F(UserRanges, LinesSeparatorsAndAssign) {
  Memo->SetText(u"0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
  TUserRange* r = AddRange(Memo->CaretPosToStrPos({0, 2}), Memo->CaretPosToStrPos({0, 8}), u"");
  EXPECT_EQ(r->GetEndLine(), 7) << "an end at a line start ends on the line before";
  r->SetEndLine(5);
  EXPECT_EQ(r->GetEndPos(), Memo->CaretPosToStrPos({0, 6}));
  r->SetEndLine(99);
  EXPECT_EQ(r->GetEndLine(), 5);
  r->SetLineBreaks(TLineBreakBound{lbBottom});
  r->SetLineBreakColor(clRed);
  EXPECT_EQ(Memo->GetUserRanges()->SeparatorColor(6), clRed);
  EXPECT_EQ(Memo->GetUserRanges()->SeparatorColor(2), clNone);
  const Integer y6 = Memo->CaretToClient({0, 6}).Y;
  EXPECT_GT(CountPixels(Memo, TRect{Memo->TextAreaOffsets().Left, y6, Memo->ClientWidth() - 30, y6 + 1},
                        static_cast<COLORREF>(ColorToRGB(clRed))),
            100);
  TUserRange* other = Memo->GetUserRanges()->Add();
  other->SetTag(7);
  other->SetCollapseIcon(u"kept");
  other->SetHighlightLines(true);
  other->Assign(r);
  EXPECT_EQ(other->GetStartPos(), r->GetStartPos());
  EXPECT_EQ(other->GetLineBreaks(), r->GetLineBreaks());
  EXPECT_EQ(other->GetTag(), 7);
  EXPECT_EQ(other->GetCollapseIcon(), u"kept");
  EXPECT_TRUE(other->GetHighlightLines());
  EXPECT_EQ(other->GetLineBreakColor(), clBlue);
  EXPECT_EQ(Memo->GetUserRanges()->RangeAt(Memo->CaretPosToStrPos({0, 3})), r);
}

TEST_F(UserRanges, StoredAndReadBackThroughAFormStream) {
  TUserRange* a = AddRange(0, 10, u"Header");
  a->SetCollapsable(true);
  a->SetTag(3);
  TUserRange* b = AddRange(16, 24, u"In text");
  b->SetLineBreaks(TLineBreakBound{lbTop, lbBottom});
  const std::string stream = FormStreamText(Form);
  EXPECT_NE(stream.find("UserRanges = <"), std::string::npos) << stream;
  EXPECT_EQ(stream.find("StartLine"), std::string::npos);
  auto copy = ReadBackForm(Form);
  auto* m = dynamic_cast<TSyntaxMemo*>(copy->FindComponent(u"Memo"));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->GetUserRanges()->Count(), 2);
  TUserRange* a2 = m->GetUserRanges()->Items(0);
  EXPECT_EQ(a2->GetEndPos(), 10);
  EXPECT_EQ(a2->GetStyle(), u"Header");
  EXPECT_TRUE(a2->GetCollapsable());
  EXPECT_EQ(a2->GetTag(), 3);
  TUserRange* b2 = m->GetUserRanges()->Items(1);
  EXPECT_EQ(b2->GetStartLine(), 1);
  EXPECT_EQ(b2->GetLineBreaks(), (TLineBreakBound{lbTop, lbBottom}));
  ASSERT_NE(m->GetUserStyles(), nullptr);
  EXPECT_NE(m->GetUserRanges()->FindStyle(u"In text"), nullptr);
  const auto memoPart = [](const std::string& S) { return S.substr(S.find("object Memo")); };
  EXPECT_EQ(memoPart(FormStreamText(copy.get())), memoPart(stream));
}

}  // namespace
