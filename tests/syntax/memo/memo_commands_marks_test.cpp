// The bookmark, marker and search-mark commands of the default table, run
// through their keys and ExecCommand with their enabled states; bookmarks
// shown in the gutter as gutter objects (PNG artefact), clicked and hinted
// there and following edits; the gutter's cursors applied as the pointer moves; whole
// lines selected by a drag in the gutter; line numbers switched by command 533.
#include <gtest/gtest.h>

#include "tests/syntax/memo/MemoFixture.h"

namespace {

class MemoCommands : public MemoTest {
 protected:
  // The enabled state of each code, as a string of 0 and 1 in the order given.
  std::string Enabled(std::initializer_list<Integer> Codes) {
    std::string s;
    for (Integer c : Codes) s += Memo->IsCommandEnabled(c, nullptr) ? '1' : '0';
    return s;
  }
  TRect LineRectOf(Integer Line) {
    Integer top, bottom;
    Memo->LineTopBottom(Line, top, bottom);
    return TRect{0, top, Memo->GetGutter()->GetWidth(), bottom};
  }
};

class TGutterLog : public TObject {
 public:
  void BookmarkClick(TObject* Sender, Integer Line, TShiftState) {
    Lines.push_back(Line);
    Last = Sender;
  }
  std::vector<Integer> Lines;
  TObject* Last = nullptr;
};

TEST_F(MemoCommands, BookmarkMarkerAndSearchMarkCommands) {
  Memo->SetText(u"alpha beta\r\ngamma beta\r\ndelta\r\nbeta end");
  Focus(Memo);
  EXPECT_EQ(Enabled({401, 402, 410, 431, 432, 640, 641, 642}), "00000000");
  // Ctrl+Shift+1 sets bookmark 1 at the caret, Ctrl+1 jumps back to it.
  Memo->SetCaretPos(2, 1);
  KeyWith({VK_CONTROL, VK_SHIFT}, '1');
  EXPECT_EQ(Memo->GetBookmark(1), Memo->CaretPosToStrPos({2, 1}));
  EXPECT_EQ(Enabled({401, 402, 403}), "010");
  Memo->SetCaretPos(0, 3);
  KeyWith({VK_CONTROL}, '1');
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 1}));
  // Pressed again on the bookmark's line it goes away.
  KeyWith({VK_CONTROL, VK_SHIFT}, '1');
  EXPECT_EQ(Memo->GetBookmark(1), -1);
  EXPECT_EQ(Enabled({402}), "0");

  // Alt+Home drops a marker, Alt+End goes back to it and takes it.
  Memo->SetCaretPos(3, 2);
  KeyWith({VK_MENU}, VK_HOME);
  ASSERT_EQ(Memo->MarkerCount(), 1);
  EXPECT_EQ(Enabled({431, 432}), "11");
  Memo->SetCaretPos(0, 0);
  KeyWith({VK_MENU}, VK_END);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 2}));
  EXPECT_EQ(Memo->MarkerCount(), 0);
  EXPECT_EQ(Enabled({431, 432}), "00");

  // Next and previous search mark go round the text; inside a mark to the one after it.
  const Integer b0 = 6, b1 = 18, b2 = 31;
  Memo->AddSearchMark(b0, 4, false);
  Memo->AddSearchMark(b1, 4, true);
  Memo->AddSearchMark(b2, 4, true);
  EXPECT_EQ(Enabled({640, 641, 642}), "111");
  struct Case {
    Integer Caret, Command, Expected;
  };
  const Case cases[] = {
      {0, 641, b0},      {b0, 641, b1},     {b0 + 2, 641, b1}, {b2 + 1, 641, b0}, {b2 + 10, 641, b0},
      {b2 + 10, 642, b2}, {b1, 642, b0},    {b1 + 3, 642, b0}, {b0, 642, b2},     {2, 642, b2},
  };
  for (const Case& c : cases) {
    Memo->SetCaretStrPos(c.Caret);
    Memo->ExecCommand(c.Command);
    EXPECT_EQ(Memo->CaretStrPos(), c.Expected) << c.Command << " from " << c.Caret;
  }
  Memo->ExecCommand(640);
  EXPECT_EQ(Enabled({640, 641, 642}), "000");
}

TEST_F(MemoCommands, BookmarksShowInTheGutterAndAreClicked) {
  Memo->SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
  Memo->SetCaretPos(1, 2);
  Memo->ExecCommand(414);  // bookmark 3
  TBookmark* b = Memo->FindBookmark(3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetLine(), 2);
  // Collected for its line as a gutter object, with its image placed.
  Memo->CollectLineObjects(2);
  ASSERT_EQ(Memo->LineObjects().size(), 1u);
  EXPECT_EQ(Memo->LineObjects()[0], b);
  const TRect ir = b->ImageRect;
  EXPECT_FALSE(IsRectEmpty(ir));
  Memo->ReleaseLineObjects();
  Memo->CollectLineObjects(1);
  EXPECT_TRUE(Memo->LineObjects().empty());
  Memo->ReleaseLineObjects();
  // The flag is painted on its line in place of the number.
  const COLORREF flag = static_cast<COLORREF>(ColorToRGB(static_cast<TColor>(0xD07020)));
  EXPECT_GT(CountPixels(Memo, LineRectOf(2), flag), 20);
  EXPECT_EQ(CountPixels(Memo, LineRectOf(1), flag), 0);
  EXPECT_TRUE(SaveWindowToPng(Memo->Handle(), u"memo_gutter_bookmark.png"));

  // A click on its image runs its OnClick and does not reach the memo's event.
  TGutterLog log;
  b->OnClick = Bind(&log, &TGutterLog::BookmarkClick);
  Click(Memo, (ir.Left + ir.Right) / 2, (ir.Top + ir.Bottom) / 2);
  ProcessPendingMessages();
  EXPECT_EQ(log.Lines, std::vector<Integer>{2});
  EXPECT_EQ(log.Last, b);

  // Its hint shows over its image after the delay.
  b->SetHint(u"Bookmark 3");
  const TPoint over = At(Memo, (ir.Left + ir.Right) / 2, (ir.Top + ir.Bottom) / 2);
  InjectMouseMove(over.X, over.Y);
  AdvanceClock(600);
  TSyntHintWindow* w = Memo->HintWindow();
  ASSERT_TRUE(w->HandleAllocated() && IsWindowVisible(w->Handle()));
  EXPECT_EQ(w->GetText(), u"Bookmark 3");
  Memo->HideHint();

  // A line inserted above moves the bookmark and its picture down.
  Memo->GetLines()->InsertAt(u"zero\r\n", 0);
  EXPECT_EQ(b->GetLine(), 3);
  EXPECT_EQ(CountPixels(Memo, LineRectOf(2), flag), 0);
  EXPECT_GT(CountPixels(Memo, LineRectOf(3), flag), 20);
  // An image list of its own that goes away leaves no reference behind.
  auto* own = new TCustomImageList(Form, 8, 8);
  b->SetImageList(own);
  delete own;
  EXPECT_EQ(b->GetImageList(), nullptr);
  b->OnClick = nullptr;
}

TEST_F(MemoCommands, GutterCursorFollowsThePointer) {
  Memo->SetText(u"one\r\ntwo\r\nthree");
  Memo->SetCaretPos(0, 1);
  Memo->ExecCommand(411);
  TBookmark* b = Memo->FindBookmark(0);
  ASSERT_NE(b, nullptr);
  b->SetCursor(crHelp);
  TGutter* g = Memo->GetGutter();
  g->GetBands()->Add()->SetWidth(20);
  g->GetBands()->Items(0)->SetCursor(crHandPoint);
  Memo->CollectLineObjects(1);
  const TRect ir = b->ImageRect;
  Memo->ReleaseLineObjects();
  ASSERT_FALSE(IsRectEmpty(ir));
  Integer top, bottom;
  Memo->LineTopBottom(2, top, bottom);
  auto moveTo = [&](Integer X, Integer Y) {
    const TPoint p = At(Memo, X, Y);
    InjectMouseMove(p.X, p.Y);
    ProcessPendingMessages();
    return Memo->Cursor();
  };
  EXPECT_EQ(moveTo(5, top + 2), crHandPoint) << "the band's cursor";
  EXPECT_EQ(moveTo(25, top + 2), crArrow) << "outside every band: the gutter's";
  EXPECT_EQ(moveTo((ir.Left + ir.Right) / 2, (ir.Top + ir.Bottom) / 2), crHelp) << "the bookmark's";
  EXPECT_EQ(moveTo(Memo->TextAreaOffsets().Left + 10, top + 2), crIBeam) << "the text";
}

TEST_F(MemoCommands, DragInTheGutterSelectsWholeLines) {
  Memo->SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
  TGutter* g = Memo->GetGutter();
  g->SetMouseMoveCaret(true);
  g->GetBands()->Add()->SetWidth(30);
  auto yOf = [&](Integer Line) {
    Integer top, bottom;
    Memo->LineTopBottom(Line, top, bottom);
    return (top + bottom) / 2;
  };
  Drag(Memo, TPoint{10, yOf(1)}, TPoint{10, yOf(3)});
  ProcessPendingMessages();
  EXPECT_EQ(Memo->CaretPos(), (TPoint{0, 3}));
  EXPECT_EQ(Memo->SelStart(), Memo->CaretPosToStrPos({0, 1}));
  EXPECT_EQ(Memo->SelLength(), Memo->CaretPosToStrPos({0, 3}) - Memo->SelStart());
  // Shift with a click further down extends it from the same anchor.
  const TPoint p = At(Memo, 10, yOf(4));
  InjectMouseMove(p.X, p.Y);
  InjectKeyDown(VK_SHIFT);
  InjectClick(p.X, p.Y);
  InjectKeyUp(VK_SHIFT);
  ProcessPendingMessages();
  EXPECT_EQ(Memo->SelStart(), Memo->CaretPosToStrPos({0, 1}));
  EXPECT_EQ(Memo->CaretPos(), (TPoint{0, 4}));
}

TEST_F(MemoCommands, LineNumbersAreToggledByTheirCommand) {
  Memo->SetText(u"one\r\ntwo");
  const TColor ground = Memo->GetGutter()->GetColor();
  auto ink = [&] {
    const TRect r = LineRectOf(1);
    return r.Width() * r.Height() - CountPixels(Memo, r, static_cast<COLORREF>(ColorToRGB(ground)));
  };
  const Integer shown = ink();
  EXPECT_GT(shown, 5);
  Memo->ExecCommand(533);
  EXPECT_FALSE(Memo->GetLineNumbers()->GetVisible());
  EXPECT_LT(ink(), shown);
  Memo->ExecCommand(533);
  EXPECT_TRUE(Memo->GetLineNumbers()->GetVisible());
  EXPECT_EQ(ink(), shown);
}

}  // namespace
