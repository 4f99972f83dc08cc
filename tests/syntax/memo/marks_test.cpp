// Bookmarks set, jumped to and moved by edits through the memo's keys; markers
// jumped back to; search marks painted and following edits; the caret figure
// shrinking on the virtual clock; synchronised editing of repeated words.
#include <gtest/gtest.h>

#include <vector>

#include "tests/syntax/memo/MemoFixture.h"

namespace {

class MarksTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    Memo->SetText(u"program Demo;\r\nbegin\r\n  Value := 1;\r\nend.");
    Focus(Memo);
  }
  // Shift+Ctrl+digit toggles, Ctrl+digit jumps.
  void ToggleKey(UINT Digit) { KeyWith({VK_SHIFT, VK_CONTROL}, '0' + Digit); }
  void GotoKey(UINT Digit) { KeyWith({VK_CONTROL}, '0' + Digit); }
};

// Records the handlers' questions and answers them as told.
class TBookmarkSink : public TComponent {
  ZEL_DECLARE_CLASS(TBookmarkSink, TComponent)
  explicit TBookmarkSink(TComponent* AOwner) : TComponent(AOwner) {}
  void SetBookmark(TObject*, TBookmark* B, Boolean& Accept) {
    Asked.push_back(B->BmIndex);
    Accept = AcceptSet;
  }
  void DeleteBookmark(TObject*, TBookmark* B, Boolean& Allow) {
    Deletions.push_back(B->BmIndex);
    Allow = AllowDelete;
  }
  void Animate(TObject*, TPoint, Integer Size) { Sizes.push_back(Size); }
  std::vector<Integer> Asked, Deletions, Sizes;
  Boolean AcceptSet = true, AllowDelete = true;
};

TEST_F(MarksTest, ToggleTwiceOnOneLineSetsThenDeletes) {
  TBookmarkSink sink(nullptr);
  Memo->OnDeleteBookmark = Bind(&sink, &TBookmarkSink::DeleteBookmark);
  Memo->SetCaretPos(4, 2);
  ToggleKey(3);
  ASSERT_NE(Memo->FindBookmark(3), nullptr);
  EXPECT_EQ(Memo->GetBookmark(3), Memo->CaretPosToStrPos({4, 2}));
  EXPECT_EQ(Memo->FindBookmark(3)->GetLine(), 2);
  // On the same line the second toggle deletes, asking first; refused, it moves to the caret.
  sink.AllowDelete = false;
  Memo->SetCaretPos(8, 2);
  ToggleKey(3);
  EXPECT_EQ(sink.Deletions, std::vector<Integer>{3});
  EXPECT_EQ(Memo->GetBookmark(3), Memo->CaretPosToStrPos({8, 2}));
  sink.AllowDelete = true;
  ToggleKey(3);
  EXPECT_EQ(Memo->FindBookmark(3), nullptr);
  EXPECT_EQ(Memo->GetBookmark(3), -1);
  // On another line a toggle moves the bookmark there.
  ToggleKey(5);
  Memo->SetCaretPos(0, 0);
  ToggleKey(5);
  EXPECT_EQ(Memo->GetBookmark(5), 0);
}

TEST_F(MarksTest, RefusedBookmarkLeavesNothingAndNoRepaint) {
  TBookmarkSink sink(nullptr);
  sink.AcceptSet = false;
  Memo->OnSetBookmark = Bind(&sink, &TBookmarkSink::SetBookmark);
  Memo->Repaint();
  ProcessPendingMessages();
  Memo->SetBookmark(1, 5);
  EXPECT_EQ(sink.Asked, std::vector<Integer>{1});
  EXPECT_EQ(Memo->Bookmarks()->Count(), 0);
  EXPECT_FALSE(GetUpdateRect(Memo->Handle(), nullptr, false)) << "nothing to repaint";
}

TEST_F(MarksTest, JumpMovesCaretAndAnimates) {
  Memo->SetBookmark(2, Memo->CaretPosToStrPos({3, 3}));
  Memo->SetCaretPos(0, 0);
  GotoKey(2);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 3}));
  EXPECT_TRUE(Memo->GetAnimation()->Running());
  EXPECT_EQ(Memo->GetAnimation()->Center(), Memo->CaretToClient({3, 3}));
  GotoKey(7);  // no such bookmark: nothing happens
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 3}));
}

TEST_F(MarksTest, EditsMoveAndDeleteBookmarks) {
  TBookmarkSink sink(nullptr);
  Memo->OnDeleteBookmark = Bind(&sink, &TBookmarkSink::DeleteBookmark);
  Memo->SetText(u"0123456789abcdefghijklmnop");
  Memo->SetBookmark(0, 9);
  Memo->SetBookmark(1, 5);
  Memo->SetBookmark(2, 4);
  Memo->SetBookmark(3, 20);
  for (Integer i = 0; i < 4; ++i) Memo->FindBookmark(i)->Moved = false;
  Memo->GetLines()->InsertAt(u"xyz", 5);
  EXPECT_EQ(Memo->GetBookmark(0), 12);
  EXPECT_EQ(Memo->GetBookmark(1), 5) << "an insert at its place leaves it";
  EXPECT_EQ(Memo->GetBookmark(2), 4);
  EXPECT_EQ(Memo->GetBookmark(3), 23);
  EXPECT_TRUE(Memo->FindBookmark(0)->Moved);
  EXPECT_FALSE(Memo->FindBookmark(2)->Moved);
  // Deleting 8 characters at 5 offers the bookmarks at 5 and 12 for deletion (the
  // last first) and moves the one at 23 back.
  Memo->GetLines()->DeleteAt(5, 8);
  EXPECT_EQ(sink.Deletions, (std::vector<Integer>{1, 0}));
  EXPECT_EQ(Memo->FindBookmark(0), nullptr);
  EXPECT_EQ(Memo->FindBookmark(1), nullptr);
  EXPECT_EQ(Memo->GetBookmark(2), 4);
  EXPECT_EQ(Memo->GetBookmark(3), 15);
  // A line break before a bookmark moves its line.
  Memo->GetLines()->InsertAt(u"\r\n", 0);
  EXPECT_EQ(Memo->FindBookmark(3)->GetLine(), 1);
  // Typing through the keys moves it too.
  Memo->SetCaretPos(0, 0);
  Type(u"ab");
  EXPECT_EQ(Memo->GetBookmark(3), 19);
}

TEST_F(MarksTest, MarkersJumpBackNewestFirst) {
  Memo->SetCaretPos(2, 1);
  Memo->DropMarker(Memo->CaretPos());
  Memo->SetCaretPos(5, 2);
  Memo->ExecCommand(430);
  Memo->SetCaretPos(0, 3);
  EXPECT_EQ(Memo->MarkerCount(), 2);
  EXPECT_TRUE(Memo->GotoLastMarker());
  EXPECT_EQ(Memo->CaretPos(), (TPoint{5, 2}));
  EXPECT_EQ(Memo->MarkerCount(), 1);
  // Swapping keeps the current place and jumps to the previous newest.
  EXPECT_TRUE(Memo->SwapMarker());
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 1}));
  ASSERT_EQ(Memo->MarkerCount(), 1);
  EXPECT_EQ(Memo->Markers(0)->CaretPos, (TPoint{5, 2}));
  // A marker shows its red sign under its character.
  const TPoint at = Memo->CaretToClient({5, 2});
  const Integer h = Memo->RowHeightAt({5, 2});
  const auto red = static_cast<COLORREF>(ColorToRGB(clRed));
  EXPECT_GT(CountPixels(Memo, TRect{at.X - 4, at.Y + h - 6, at.X + 5, at.Y + h}, red), 4);
  EXPECT_TRUE(Memo->GotoLastMarker());
  EXPECT_EQ(CountPixels(Memo, TRect{at.X - 4, at.Y + h - 6, at.X + 5, at.Y + h}, red), 0);
  EXPECT_FALSE(Memo->GotoLastMarker());
  EXPECT_FALSE(Memo->SwapMarker());
  // Floating markers follow the text.
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soFloatMarkers});
  Memo->DropMarker({2, 2});
  Memo->GetLines()->InsertAt(u"\r\n", 0);
  Memo->SetCaretPos(0, 0);
  EXPECT_TRUE(Memo->GotoLastMarker());
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 3}));
}

TEST_F(MarksTest, SearchMarksPaintedAndFollowEdits) {
  auto black = [&](Integer Line, Integer From, Integer To) {
    const TPoint a = Memo->CaretToClient({From, Line}), b = Memo->CaretToClient({To, Line});
    return CountPixels(Memo, TRect{a.X, a.Y, b.X, a.Y + Memo->RowHeightAt({From, Line})},
                       static_cast<COLORREF>(ColorToRGB(clBlack)));
  };
  const Integer at = Memo->CaretPosToStrPos({2, 2});
  const Integer plain = black(2, 2, 7), rest = black(2, 8, 12);
  Memo->AddSearchMark(at, 5, false);
  Memo->AddSearchMark(at + 5, 0, true);  // ignored
  EXPECT_EQ(Memo->SearchMarks()->Count(), 1);
  EXPECT_GT(black(2, 2, 7), plain + 20) << "the mark's black background";
  EXPECT_EQ(black(2, 8, 12), rest);
  // Touching marks merge; a new search replaces them.
  Memo->AddSearchMark(at + 5, 2, true);
  ASSERT_EQ(Memo->SearchMarks()->Count(), 1);
  EXPECT_EQ(Memo->SearchMarks()->Items(0)->EndPos, at + 7);
  // Kept through edits with soKeepSearchMarks, moved by them.
  Memo->SetOptionsEx(Memo->GetOptionsEx() + TSyntaxMemoOptionsEx{soKeepSearchMarks});
  Memo->GetLines()->InsertAt(u"xx", 0);
  ASSERT_EQ(Memo->SearchMarks()->Count(), 1);
  EXPECT_EQ(Memo->SearchMarks()->Items(0)->StartPos, at + 2);
  // Otherwise an edit drops them.
  Memo->SetOptionsEx(Memo->GetOptionsEx() - TSyntaxMemoOptionsEx{soKeepSearchMarks});
  Memo->GetLines()->InsertAt(u"y", 0);
  EXPECT_EQ(Memo->SearchMarks()->Count(), 0);
  Memo->AddSearchMark(3, 2, false);
  Memo->ExecCommand(640);
  EXPECT_EQ(Memo->SearchMarks()->Count(), 0);
}

// Following the animation's steps: the first tick only shrinks from Radius and
// draws; each later tick erases, shrinks and draws again while the half-size
// stays above 0. Radius 100 and Step 10 draw nine figures (90 down to 10) over
// ten ticks; the tenth erases the last and stops.
TEST_F(MarksTest, AnimationDrawsShrinkingFiguresThenStops) {
  TBookmarkSink sink(nullptr);
  Memo->OnAnimate = Bind(&sink, &TBookmarkSink::Animate);
  TSyntAnimation* a = Memo->GetAnimation();
  a->SetStep(0);
  EXPECT_EQ(a->GetStep(), 10) << "a step below 1 is ignored";
  a->SetBookmarkAnim(atCustom);
  Memo->SetBookmark(0, 0);
  Memo->GotoBookmark(0);
  ASSERT_TRUE(a->Running());
  for (int tick = 0; tick < 12 && a->Running(); ++tick) AdvanceClock(10);
  EXPECT_FALSE(a->Running());
  EXPECT_FALSE(a->Drawn());
  // Each figure is drawn once and erased once (a not-xor figure drawn twice is gone).
  std::vector<Integer> drawn;
  for (size_t i = 0; i < sink.Sizes.size(); i += 2) drawn.push_back(sink.Sizes[i]);
  EXPECT_EQ(drawn, (std::vector<Integer>{90, 80, 70, 60, 50, 40, 30, 20, 10}));
  EXPECT_EQ(sink.Sizes.size(), 18u);
  // A drawn figure leaves no pixel behind: the memo looks as before.
  a->SetBookmarkAnim(atRect);
  Memo->Repaint();
  ProcessPendingMessages();
  const Integer before = CountPixels(Memo, TRect{0, 0, 200, 100}, static_cast<COLORREF>(ColorToRGB(clBlack)));
  Memo->GotoBookmark(0);
  AdvanceClock(10);
  EXPECT_TRUE(a->Drawn());
  for (int tick = 0; tick < 12; ++tick) AdvanceClock(10);
  HDC dc = GetDC(Memo->Handle());
  Integer after = 0;
  for (Integer y = 0; y < 100; ++y)
    for (Integer x = 0; x < 200; ++x) after += GetPixel(dc, x, y) == static_cast<COLORREF>(ColorToRGB(clBlack));
  ReleaseDC(Memo->Handle(), dc);
  EXPECT_EQ(after, before);
  // Switched off or without a figure nothing runs.
  a->SetEnabled(false);
  Memo->GotoBookmark(0);
  EXPECT_FALSE(a->Running());
}

class SyncTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    Memo->SetText(u"foo := bar + foo;\r\nfoo(bar);\r\nqux");
    Focus(Memo);
    Memo->SetSelection(0, Memo->CaretPosToStrPos({9, 1}), false);
    ASSERT_TRUE(Memo->SyncEditSelection());
    Memo->ResetSelection();
  }
  TSyntSyncEdit* Sync() { return Memo->GetSyncEditing(); }
};

TEST_F(SyncTest, RepeatedWordsMakeGroups) {
  ASSERT_EQ(Sync()->SyncRangeCount(), 1);
  TSyncRange* r = Sync()->SyncRange(0);
  ASSERT_EQ(r->GroupCount(), 2) << "foo and bar repeat";
  EXPECT_EQ(r->Group(0)->Count(), 3);
  EXPECT_EQ(r->Group(1)->Count(), 2);
  // Stored one past the word.
  EXPECT_EQ(r->Group(0)->Items(1)->StartPos, 13);
  EXPECT_EQ(r->Group(0)->Items(1)->EndPos, 17);
  // The range is painted in its pale green.
  const TPoint a = Memo->CaretToClient({0, 0}), b = Memo->CaretToClient({17, 0});
  const Integer h = Memo->RowHeightAt({0, 0});
  EXPECT_GT(CountPixels(Memo, TRect{a.X, a.Y, b.X, a.Y + h}, static_cast<COLORREF>(ColorToRGB(static_cast<TColor>(0xE0FFE0)))),
            (b.X - a.X) * h / 3);
  // The caret in a word activates its group.
  Memo->SetCaretPos(5, 0);
  EXPECT_EQ(Sync()->ActiveRange(), 0);
  EXPECT_EQ(Sync()->ActiveGroup(), -1) << "between words";
  Memo->SetCaretPos(14, 0);
  EXPECT_EQ(Sync()->ActiveRange(), 0);
  EXPECT_EQ(Sync()->ActiveGroup(), 0);
  TStyleEntries list(true);
  EXPECT_EQ(Sync()->StylesAt(13, &list), 16);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(static_cast<TStyleEntry*>(list.Get(1))->Style, Sync()->GetActiveWordsStyle());
  list.Clear();
  EXPECT_EQ(Sync()->StylesAt(7, &list), 10) << "the inactive bar";
  EXPECT_EQ(static_cast<TStyleEntry*>(list.Get(1))->Style, Sync()->GetInactiveWordsStyle());
  list.Clear();
  EXPECT_EQ(Sync()->StylesAt(3, &list), 7) << "between words: the next word's start";
  EXPECT_EQ(Memo->GetLines()->TextLength() > 0, true);
  // Nothing without a selection of repeated words.
  Memo->SetSelection(Memo->CaretPosToStrPos({0, 2}), 3, false);
  EXPECT_FALSE(Memo->SyncEditSelection());
}

TEST_F(SyncTest, TypingInOneOccurrenceChangesAll) {
  Memo->SetCaretPos(16, 0);  // behind the second foo
  Type(u"d");
  EXPECT_EQ(Memo->GetText(), u"food := bar + food;\r\nfood(bar);\r\nqux");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{18, 0}));
  ASSERT_EQ(Sync()->SyncRangeCount(), 1);
  EXPECT_EQ(Sync()->SyncRange(0)->GroupCount(), 2) << "same lengths: the group stays";
  // Backspace inside a word deletes at every occurrence.
  Key(VK_BACK);
  Key(VK_BACK);
  EXPECT_EQ(Memo->GetText(), u"fo := bar + fo;\r\nfo(bar);\r\nqux");
  // A typed character at the start of bar goes to both bars.
  Memo->SetCaretPos(3, 1);
  Type(u"X");
  EXPECT_EQ(Memo->GetText(), u"fo := Xbar + fo;\r\nfo(Xbar);\r\nqux");
  // An edit outside every sync range is plain.
  Memo->SetCaretPos(3, 2);
  Type(u"!");
  EXPECT_EQ(Memo->GetText(), u"fo := Xbar + fo;\r\nfo(Xbar);\r\nqux!");
}

TEST_F(SyncTest, UnsyncedEditBreaksGroupAtValidate) {
  // An edit straight to the buffer grows one foo only.
  Memo->BeginUpdate();
  Memo->GetLines()->InsertAt(u"zz", 1);
  EXPECT_EQ(Sync()->SyncRange(0)->GroupCount(), 2) << "kept until the update ends";
  Memo->EndUpdate();
  ASSERT_EQ(Sync()->SyncRangeCount(), 1);
  EXPECT_EQ(Sync()->SyncRange(0)->GroupCount(), 1) << "only bar stays synchronised";
  // A deletion across a word's end removes its group at once; the range goes with its last group.
  Memo->GetLines()->DeleteAt(Memo->CaretPosToStrPos({2, 1}), 4);
  EXPECT_EQ(Sync()->SyncRanges(), nullptr);
}

TEST_F(SyncTest, EditsBeforeAndBehindMoveOrDropRanges) {
  Memo->SetText(u"x foo foo bar bar;;;");
  Memo->SetSelection(2, 15, false);
  ASSERT_TRUE(Memo->SyncEditSelection());
  // Text before the range moves it and all its words.
  Memo->GetLines()->InsertAt(u"  ", 0);
  TSyncRange* r = Sync()->SyncRange(0);
  EXPECT_EQ(r->StartPos, 4);
  EXPECT_EQ(r->EndPos, 20) << "one past the last word's end";
  EXPECT_EQ(r->Group(1)->Items(0)->StartPos, 12);
  EXPECT_EQ(Sync()->SyncedPositions(13, 1), (std::vector<Integer>{13, 17}));
  EXPECT_TRUE(Sync()->SyncedPositions(13, -3).empty()) << "a deletion beyond the word";
  EXPECT_TRUE(Sync()->SyncedPositions(13, 0).empty());
  EXPECT_TRUE(Sync()->SyncedPositions(1, 1).empty()) << "outside every range";
  // An insert at a range's first word grows that word only: its group breaks at Validate.
  Memo->GetLines()->InsertAt(u"_", 4);
  ASSERT_EQ(Sync()->SyncRangeCount(), 1);
  EXPECT_EQ(Sync()->SyncRange(0)->GroupCount(), 1);
  // A deletion reaching past the range's end drops it.
  r = Sync()->SyncRange(0);
  Memo->GetLines()->DeleteAt(r->EndPos - 2, 3);
  EXPECT_EQ(Sync()->SyncRanges(), nullptr);
  // A new text and switching off clear everything.
  Memo->SetText(u"b b");
  Memo->SetSelection(0, 3, false);
  ASSERT_TRUE(Memo->SyncEditSelection());
  Memo->SetText(u"other");
  EXPECT_EQ(Sync()->SyncRanges(), nullptr);
  Memo->SetText(u"a a");
  Memo->SetSelection(0, 3, false);
  ASSERT_TRUE(Memo->SyncEditSelection());
  // Typing behind the word that ends the range and the text.
  Memo->ResetSelection();
  Memo->SetCaretPos(3, 0);
  Type(u"b");
  EXPECT_EQ(Memo->GetText(), u"ab ab");
  Sync()->SetEnabled(false);
  EXPECT_EQ(Sync()->SyncRanges(), nullptr);
  Sync()->SetEnabled(true);
  Memo->SetSelection(0, 3, false);
  Sync()->SetEnabled(false);
  EXPECT_FALSE(Memo->SyncEditSelection());
}

}  // namespace

ZEL_IMPLEMENT_CLASS(TBookmarkSink, u"marks_test")
