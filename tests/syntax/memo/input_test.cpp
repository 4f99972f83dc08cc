// Input into the memo as a user gives it: clicks, double and triple clicks on
// the platform's clock, drags that select and drags that move or copy the
// selection within a memo and to another one, the input method's composition,
// and OLE drag and drop with the memo's data object.
#include <gtest/gtest.h>

#include "platform/win/ActiveX.h"
#include "platform/win/Imm.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/memo/vqOleDrag.h"
#include "tests/syntax/memo/MemoFixture.h"

namespace {

class InputTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    Focus(Memo);
    Memo->SetText(u"alpha beta\r\ngamma delta\r\nepsilon");
    // Without this the SetText above could itself be undone, and the popup test counts on an empty
    // undo list at its start.
    Memo->ClearUndo();
  }
  // The client point in the middle of the character cell at caret position P.
  TPoint Cell(TCustomSyntaxMemo* M, TPoint P) {
    // Two pixels right of the caret's edge is still nearest to P, so a click there puts the caret
    // at P and not behind the character. Half the row's height keeps the point clear of the
    // neighbouring rows.
    const TPoint c = M->CaretToClient(P);
    return {c.X + 2, c.Y + M->RowHeightAt(P) / 2};
  }
  void ClickAt(TCustomSyntaxMemo* M, TPoint P) {
    const TPoint s = At(M, Cell(M, P).X, Cell(M, P).Y);
    InjectMouseMove(s.X, s.Y);
    InjectClick(s.X, s.Y);
    // The injected events are handled while messages are pumped, so a caller can check the memo as
    // soon as the helper returns.
    ProcessPendingMessages();
  }
  void DoubleClickAt(TCustomSyntaxMemo* M, TPoint P) {
    const TPoint s = At(M, Cell(M, P).X, Cell(M, P).Y);
    InjectMouseMove(s.X, s.Y);
    InjectDoubleClick(s.X, s.Y);
    ProcessPendingMessages();
  }
  // A press inside the selection, moves to the target cell and the release.
  void DragSelection(TCustomSyntaxMemo* From, TPoint A, TCustomSyntaxMemo* To, TPoint B) {
    // Both points are worked out before the first event, so a change of text or scroll position
    // during the drag cannot shift the target.
    const TPoint a = At(From, Cell(From, A).X, Cell(From, A).Y), b = At(To, Cell(To, B).X, Cell(To, B).Y);
    InjectMouseMove(a.X, a.Y);
    InjectMouseDown(a.X, a.Y);
    // The press is handled on its own first, while the pointer is still inside the selection. A
    // must therefore lie in the selected text, or the same moves would select instead of drag.
    ProcessPendingMessages();
    // A short move away from the press comes before the jump to the target, so the drag is under
    // way when the pointer arrives there.
    InjectMouseMove(a.X + 10, a.Y + 3);
    InjectMouseMove(b.X, b.Y);
    InjectMouseUp(b.X, b.Y);
    ProcessPendingMessages();
  }
  // Goes ten milliseconds past the double-click time, so that the next press is not counted as the
  // second or third click of the one before.
  void Pause() { AdvanceClock(GetDoubleClickTime() + 10); }
};

TEST_F(InputTest, ClicksPlaceTheCaretAndSelectWordsAndLines) {
  ClickAt(Memo, {2, 1});
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 1}));
  EXPECT_FALSE(Memo->HasSelection());
  Pause();
  // Column 7 of "gamma delta" is the "e" of the second word, which spans columns 6 to 10. No Pause
  // follows, because the next click has to count as the third.
  DoubleClickAt(Memo, {7, 1});
  EXPECT_EQ(Memo->SelText(), u"delta");
  // The third click within the double-click time takes the whole line.
  ClickAt(Memo, {7, 1});
  EXPECT_EQ(Memo->SelText(), u"gamma delta\r\n");
  Pause();
  ClickAt(Memo, {1, 0});
  EXPECT_FALSE(Memo->HasSelection()) << "after the pause a click is a click again";
  // With soDoubleClickLine the double click takes the line.
  Pause();
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soDoubleClickLine});
  DoubleClickAt(Memo, {1, 2});
  EXPECT_EQ(Memo->SelText(), u"epsilon");
}

TEST_F(InputTest, DraggingTheSelectionMovesOrCopiesIt) {
  Memo->SetSelection(0, 5);  // "alpha"
  // Column 2 lies inside "alpha" and {7, 2} is the end of the text, behind the seven letters of
  // "epsilon".
  DragSelection(Memo, {2, 0}, Memo, {7, 2});
  EXPECT_EQ(Memo->GetText(), u" beta\r\ngamma delta\r\nepsilonalpha");
  EXPECT_EQ(Memo->SelText(), u"alpha") << "the dropped text is selected";
  Pause();
  // With Ctrl the text is copied.
  InjectKeyDown(VK_CONTROL);
  DragSelection(Memo, {8, 2}, Memo, {0, 0});
  // Ctrl is let go after DragSelection has pumped the release, so the key is still down when the
  // drop chooses between move and copy.
  InjectKeyUp(VK_CONTROL);
  ProcessPendingMessages();
  EXPECT_EQ(Memo->GetText(), u"alpha beta\r\ngamma delta\r\nepsilonalpha");
  Pause();
  // Dropped onto itself the selection goes away and nothing moves.
  Memo->SetSelection(0, 5);
  // Both columns lie inside the selected range 0 to 5, so the drop point is within the dragged
  // text.
  DragSelection(Memo, {1, 0}, Memo, {3, 0});
  EXPECT_FALSE(Memo->HasSelection());
  EXPECT_EQ(Memo->GetText(), u"alpha beta\r\ngamma delta\r\nepsilonalpha");
  // One drag is one undo step.
  Memo->Undo();
  // The one Undo takes back the Ctrl copy and leaves the earlier move in place. It also shows that
  // the drop onto itself added no undo step, since that would have been undone first.
  EXPECT_EQ(Memo->GetText(), u" beta\r\ngamma delta\r\nepsilonalpha");
}

TEST_F(InputTest, DraggingTheSelectionToAnotherMemo) {
  auto* other = Place<TSyntaxMemo>(u"Other", 10, 320, 400, 30);
  ProcessPendingMessages();
  other->SetText(u"xy");
  SetClipboardText(u"kept", 1);
  Memo->SetSelection(6, 4);  // "beta"
  // "beta" covers columns 6 to 9, so the press at 7 is inside it. Column 1 of "xy" is between the
  // two letters.
  DragSelection(Memo, {7, 0}, other, {1, 0});
  EXPECT_EQ(other->GetText(), u"xbetay");
  EXPECT_EQ(Memo->GetText(), u"alpha \r\ngamma delta\r\nepsilon") << "a plain drop moves";
  String clip;
  GetClipboardText(1, clip);
  EXPECT_EQ(clip, u"kept") << "the clipboard is not used for the move";
  Pause();
  Focus(Memo);
  Memo->SetSelection(0, 5);
  InjectKeyDown(VK_CONTROL);
  DragSelection(Memo, {1, 0}, other, {0, 0});
  InjectKeyUp(VK_CONTROL);
  ProcessPendingMessages();
  EXPECT_EQ(other->GetText(), u"alphaxbetay");
  EXPECT_EQ(Memo->GetText(), u"alpha \r\ngamma delta\r\nepsilon") << "Ctrl copies";
}

TEST_F(InputTest, CompositionIsPlacedAtTheCaretAndCommittedAsOneStep) {
  // Column 5 is right behind "gamma", so the composed text has to appear before the blank.
  Memo->SetCaretPos(5, 1);
  InjectImeComposition(u"\u65e5\u672c", 2);
  ProcessPendingMessages();
  EXPECT_TRUE(Memo->ImeComposing());
  // The memo has to tell the input method where the caret is, in client coordinates, or the
  // composition would be shown away from the text it belongs to.
  const COMPOSITIONFORM f = ImmLastCompositionWindow();
  EXPECT_EQ(f.dwStyle, CFS_RECT);
  EXPECT_EQ(f.ptCurrentPos, Memo->CaretToClient({5, 1}));
  EXPECT_EQ(Memo->GetText(), u"alpha beta\r\ngamma delta\r\nepsilon") << "nothing is typed while composing";
  // The committed string is one character longer than the composed one, so the result shows that
  // the commit is what gets inserted. A commit can reach a window both as a result string and as
  // character messages, and must still give one insertion.
  InjectImeCommit(u"\u65e5\u672c\u8a9e");
  ProcessPendingMessages();
  EXPECT_EQ(Memo->GetText(), u"alpha beta\r\ngamma\u65e5\u672c\u8a9e delta\r\nepsilon") << "inserted once";
  // The caret moves from column 5 by the three committed characters to 8, and the composition
  // window follows it there for the next input.
  EXPECT_EQ(Memo->CaretPos(), (TPoint{8, 1}));
  EXPECT_EQ(ImmLastCompositionWindow().ptCurrentPos, Memo->CaretToClient({8, 1}));
  Memo->Undo();
  EXPECT_EQ(Memo->GetText(), u"alpha beta\r\ngamma delta\r\nepsilon");
}

// ---- The data object and OLE drops --------------------------------------------------

TEST(DataObject, FormatsEnumerationAndCopies) {
  // The object is reference counted and held through a plain pointer, so the _Release at the end
  // gives up the test's reference.
  auto* d = new TvqDataObject;
  // The sizes are in bytes and include the terminating zero: three for "ab", and six for the two
  // wide characters below. Format 42 is added with no data at all.
  d->AddData(CF_TEXT, "ab", 3);
  d->AddData(CF_UNICODETEXT, u"\u00e9b", 6);
  d->AddData(42, nullptr, 0);
  FORMATETC f;
  f.cfFormat = CF_TEXT;
  EXPECT_EQ(d->QueryGetData(&f), S_OK);
  f.tymed = TYMED_HGLOBAL | TYMED_ISTREAM;
  EXPECT_EQ(d->QueryGetData(&f), DV_E_FORMATETC) << "only global memory exactly";
  f.tymed = TYMED_HGLOBAL;
  f.cfFormat = 42;
  EXPECT_EQ(d->QueryGetData(&f), S_OK);
  STGMEDIUM m;
  // QueryGetData has just accepted format 42, since it is listed with the right medium. GetData
  // also needs something to copy, so a caller must check its result even after a successful query.
  EXPECT_EQ(d->GetData(&f, &m), DV_E_FORMATETC) << "an empty holder is never handed out";
  f.cfFormat = CF_TEXT;
  // Asserted, because the medium is filled in on success alone and the lines below lock its
  // memory. The caller owns that memory and frees it with ReleaseStgMedium, after unlocking it.
  ASSERT_EQ(d->GetData(&f, &m), S_OK);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(m.hGlobal)), "ab");
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  EXPECT_EQ(d->GetDataHere(&f, &m), DV_E_FORMATETC);
  EXPECT_EQ(d->SetData(&f, &m, false), E_NOTIMPL);
  IEnumFORMATETC* e = nullptr;
  EXPECT_EQ(d->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
  EXPECT_EQ(e, nullptr);
  ASSERT_EQ(d->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC out[4];
  ULONG got = 0;
  // Four formats are asked for and three exist: the three are delivered, and S_FALSE tells that
  // the request was not met in full.
  EXPECT_EQ(e->Next(4, out, &got), S_FALSE);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(e->Reset(), S_OK);
  // Ten is more than the three formats, so Skip answers S_FALSE and stops at index 2 instead of
  // behind the end. Next(1) can therefore still deliver format 42.
  EXPECT_EQ(e->Skip(10), S_FALSE);
  EXPECT_EQ(e->Next(1, out, &got), S_OK) << "the position stayed on the last format";
  EXPECT_EQ(out[0].cfFormat, 42);
  e->_Release();
  // The wide text is read: the ANSI form may have lost characters.
  String s;
  GetDataObjectText(d, 1, s);
  EXPECT_EQ(s, u"\u00e9b");
  d->_Release();
}

TEST_F(InputTest, OleDropInsertsOnlyWhereWritable) {
  auto* d = new TvqDataObject;
  d->AddData(CF_UNICODETEXT, u"NEW", 8);
  const TPoint pt = At(Memo, Cell(Memo, {0, 1}).X, Cell(Memo, {0, 1}).Y);
  // The effect goes both ways: on entry it holds what the source allows, on return what the memo
  // would do. With no key held and both allowed, it settles on the move.
  DWORD eff = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(Memo->OleDragEnter(d, 0, pt, &eff), S_OK);
  EXPECT_EQ(Memo->OleDragOver(0, pt, &eff), S_OK);
  EXPECT_EQ(eff, DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(Memo->OleDrop(d, 0, pt, &eff), S_OK);
  EXPECT_EQ(eff, DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(Memo->GetText(), u"alpha beta\r\nNEWgamma delta\r\nepsilon");
  // Read-only: no effect, so that the source keeps its text.
  Memo->SetReadOnly(true);
  eff = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  Memo->OleDragEnter(d, 8, pt, &eff);
  Memo->OleDragOver(8, pt, &eff);
  EXPECT_EQ(eff, DWORD(DROPEFFECT_NONE));
  // The effect is set again because the calls above left it at NONE. That makes the NONE after the
  // drop OleDrop's own answer, given although the call succeeds.
  eff = DROPEFFECT_MOVE;
  EXPECT_EQ(Memo->OleDrop(d, 8, pt, &eff), S_OK);
  EXPECT_EQ(eff, DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(Memo->GetText(), u"alpha beta\r\nNEWgamma delta\r\nepsilon");
  // Data without text is refused.
  auto* none = new TvqDataObject;
  none->AddData(42, "x", 1);
  EXPECT_EQ(Memo->OleDragEnter(none, 0, pt, &eff), E_INVALIDARG);
  EXPECT_EQ(eff, DWORD(DROPEFFECT_NONE));
  none->_Release();
  d->_Release();
}

TEST_F(InputTest, OleDragToAnotherMemoMovesTheText) {
  // OLE has to be initialised on this thread before the memo can register as a drop target or
  // start a drag, so this comes before SetDragTypeOLE. The call at the end balances it.
  OleInitialize(nullptr);
  auto* other = Place<TSyntaxMemo>(u"Other", 10, 320, 400, 30);
  ProcessPendingMessages();
  other->SetText(u"xy");
  Memo->SetDragTypeOLE(true);
  ASSERT_TRUE(Memo->DropTargetRegistered());
  Memo->SetSelection(0, 5);
  const TPoint a = At(Memo, Cell(Memo, {1, 0}).X, Cell(Memo, {1, 0}).Y);
  const TPoint b = At(other, Cell(other, {1, 0}).X, Cell(other, {1, 0}).Y);
  // An OLE drag runs its own loop and does not return before the button is released, so the test
  // cannot send the moves after the press. The hook sends them, and the release, from inside that
  // loop.
  SetModalAnswerHook([b](const TModalRequest& R) {
    if (R.Kind == 2) {
      InjectMouseMove(b.X - 5, b.Y);
      InjectMouseMove(b.X, b.Y);
      InjectMouseUp(b.X, b.Y);
    }
    return 0;
  });
  InjectMouseMove(a.X, a.Y);
  InjectMouseDown(a.X, a.Y);
  // The press alone is injected here, yet the whole drag is over when this returns, because the
  // hook has supplied the rest.
  ProcessPendingMessages();
  // The hook is dropped at once, so that no later request runs it.
  SetModalAnswerHook(nullptr);
  EXPECT_EQ(other->GetText(), u"xalphay");
  EXPECT_EQ(Memo->GetText(), u" beta\r\ngamma delta\r\nepsilon");
  EXPECT_FALSE(Memo->DraggingText());
  OleUninitialize();
}

}  // namespace

namespace {

TEST_F(InputTest, KeySequencesAndIncrementalSearch) {
  Memo->SetCaretPos(0, 0);
  KeyWith({VK_CONTROL}, 'K');
  Key('B');
  EXPECT_EQ(Memo->GetText(), u"alpha beta\r\ngamma delta\r\nepsilon") << "Ctrl+K B marks and types nothing";
  EXPECT_EQ(Memo->BlockMark(), 0);
  // The key queue keeps keys for 1000 ms by default, so after 2000 ms the B stands alone and is an
  // ordinary character.
  AdvanceClock(2000);
  Key('B');
  EXPECT_EQ(Memo->GetText(), u"balpha beta\r\ngamma delta\r\nepsilon") << "B alone is typed";
  // The incremental search: typing moves behind the text found, Down ends it.
  Memo->SetCaretPos(0, 0);
  Memo->ExecCommand(550);
  EXPECT_TRUE(Memo->IncSearchActive());
  Type(u"del");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{9, 1}));
  Type(u"q");
  EXPECT_EQ(Memo->IncSearchText(), u"del") << "a character that finds nothing is dropped";
  Key(VK_BACK);
  EXPECT_EQ(Memo->IncSearchText(), u"de");
  Key(VK_DOWN);
  EXPECT_FALSE(Memo->IncSearchActive());
  EXPECT_EQ(Memo->CaretPos(), (TPoint{8, 1})) << "the key that ends the search does not move the caret";
  EXPECT_EQ(Memo->GetText(), u"balpha beta\r\ngamma delta\r\nepsilon");
}

}  // namespace

namespace {

TEST_F(InputTest, DefaultPopupOffersTheEditCommands) {
  TPopupMenu* p = Memo->BuildDefaultPopup();
  std::vector<String> captions;
  for (Integer i = 0; i < p->Items()->Count(); ++i) captions.push_back(p->Items()->Items(i)->GetCaption());
  EXPECT_EQ(captions, (std::vector<String>{u"&Undo", u"&Redo", u"-", u"Cu&t", u"&Copy", u"&Paste", u"&Delete", u"-",
                                           u"Select &All"}));
  // The indexes count the separators too: 4 is Copy, 6 is Delete and 8 is Select All.
  EXPECT_FALSE(p->Items()->Items(0)->GetEnabled()) << "nothing to undo";
  EXPECT_FALSE(p->Items()->Items(4)->GetEnabled()) << "nothing selected to copy";
  EXPECT_TRUE(p->Items()->Items(8)->GetEnabled());
  p->Items()->Items(8)->Click();
  EXPECT_EQ(Memo->SelLength(), Memo->GetLines()->TextLength());
  // The menu is built again after the selection has changed, so that the enabled states checked
  // next belong to the new selection.
  p = Memo->BuildDefaultPopup();
  EXPECT_TRUE(p->Items()->Items(6)->GetEnabled());
  p->Items()->Items(6)->Click();
  EXPECT_EQ(Memo->GetText(), u"");
}

}  // namespace

namespace {

TEST_F(InputTest, SelectingPastTheEdgeScrollsOnTheClock) {
  String t;
  for (int i = 0; i < 200; ++i) t += u"line " + IntToStr(i) + u"\r\n";
  Memo->SetText(t);
  ProcessPendingMessages();
  const TPoint a = At(Memo, Cell(Memo, {0, 0}).X, Cell(Memo, {0, 0}).Y);
  // Twenty pixels below the client area: the pointer stays there without moving, so any further
  // scrolling has to come from the timer.
  const TPoint below = At(Memo, 50, Memo->ClientHeight() + 20);
  InjectMouseMove(a.X, a.Y);
  InjectMouseDown(a.X, a.Y);
  InjectMouseMove(below.X, below.Y);
  ProcessPendingMessages();
  const Integer line0 = Memo->CaretPos().Y;
  AdvanceClock(1000);
  ProcessPendingMessages();
  EXPECT_GT(Memo->CaretPos().Y, line0 + 3) << "every tick takes the selection further";
  EXPECT_GT(Memo->TopLine(), 0);
  // The selection stays anchored at the press, at offset 0, however far the view has scrolled.
  EXPECT_EQ(Memo->SelStart(), 0);
  InjectMouseUp(below.X, below.Y);
  ProcessPendingMessages();
  // The pointer is still below the edge, so an unchanged line after another second shows that the
  // release ended the scrolling, not the pointer's place.
  const Integer line1 = Memo->CaretPos().Y;
  AdvanceClock(1000);
  EXPECT_EQ(Memo->CaretPos().Y, line1) << "the release stops the scrolling";
  EXPECT_FALSE(Memo->AutoScrollTimer()->GetEnabled());
}

}  // namespace

namespace {

// Pos is passed by reference, and what the handler leaves in it is the position the margin gets.
// The call counter shows that the drag went through the handler.
class TMarginWatch : public TObject {
 public:
  void Dragged(TObject*, TvqTextMargin*, Integer& Pos) {
    ++Calls;
    if (Pos > 30) Pos = 30;  // the handler keeps the margin in bounds
  }
  int Calls = 0;
};

TEST_F(InputTest, CtrlDragMovesATextMargin) {
  TvqTextMargin* m = Memo->GetTextMargins()->Add();
  m->SetPosition(10);
  const Integer cw = Memo->DefaultCharSize().cx, left = Memo->TextAreaOffsets().Left;
  const Integer y = Memo->RowHeightAt({0, 0}) / 2;
  EXPECT_EQ(Memo->TextMarginAt(left + 10 * cw + 1, true), m);
  EXPECT_EQ(Memo->TextMarginAt(left + 12 * cw, true), nullptr);
  TMarginWatch watch;
  Memo->OnDragTextMargin = Bind(&watch, &TMarginWatch::Dragged);
  // The margin starts at column 10. The move to 15 is below the handler's bound and is taken as it
  // is; the move to 40 is cut to 30.
  const TPoint a = At(Memo, left + 10 * cw, y), b = At(Memo, left + 15 * cw, y), c = At(Memo, left + 40 * cw, y);
  InjectKeyDown(VK_CONTROL);
  InjectMouseMove(a.X, a.Y);
  InjectMouseDown(a.X, a.Y);
  InjectMouseMove(b.X, b.Y);
  ProcessPendingMessages();
  EXPECT_EQ(m->GetPosition(), 15);
  InjectMouseMove(c.X, c.Y);
  InjectMouseUp(c.X, c.Y);
  InjectKeyUp(VK_CONTROL);
  ProcessPendingMessages();
  EXPECT_EQ(m->GetPosition(), 30);
  EXPECT_GE(watch.Calls, 2);
  EXPECT_FALSE(Memo->HasSelection()) << "dragging a margin selects nothing";
  // The watch is a local object and the memo belongs to the fixture, so the event is cleared
  // before the watch goes away.
  Memo->OnDragTextMargin = nullptr;
  // Without Ctrl the same press starts a selection.
  AdvanceClock(1000);
  const TPoint d = At(Memo, left + 30 * cw, y);
  InjectMouseMove(d.X - 8 * cw, d.Y);
  InjectMouseDown(d.X - 8 * cw, d.Y);
  InjectMouseMove(d.X - 3 * cw, d.Y);
  InjectMouseUp(d.X - 3 * cw, d.Y);
  ProcessPendingMessages();
  EXPECT_EQ(m->GetPosition(), 30);
}

}  // namespace

namespace {

TEST_F(InputTest, TabReachesTheMemoUnlessItIsADialogTab) {
  // The second memo gives the focus somewhere to go when Tab acts as a dialog key.
  auto* other = Place<TSyntaxMemo>(u"Other", 10, 320, 400, 30);
  ProcessPendingMessages();
  Focus(Memo);
  Memo->SetCaretPos(0, 0);
  Key(VK_TAB);
  EXPECT_EQ(Memo->GetText().substr(0, 4), u"    ") << "tmSpaces inserts blanks up to the tab stop";
  EXPECT_TRUE(Memo->Focused());
  Memo->SetTabMode(tmDialog);
  Key(VK_TAB);
  EXPECT_TRUE(other->Focused()) << "with tmDialog the key moves the focus";
}

}  // namespace

namespace {

class TClickWatch : public TObject {
 public:
  void Clicked(TObject* Editor, Integer TokenIndex, TMouseButton, TShiftState) {
    Sender = Editor;
    Token = TokenIndex;
  }
  TObject* Sender = nullptr;
  // No token has the index -1, so a handler that was not called fails the check.
  Integer Token = -1;
};

TEST_F(InputTest, ClickOnATokenTellsItsRule) {
  Memo->SetSyntaxAnalyzer(PascalLexer());
  Memo->SetText(u"begin x := 1; end");
  Settle();
  TClientSyntAnalyzer* c = Memo->ClientAnalyzer();
  // Position 6 is the "x": "begin" takes 0 to 4 and the blank is at 5.
  const Integer t = c->TokenAtPos(6);
  ASSERT_GE(t, 0);
  auto* rule = dynamic_cast<TTokenRule*>(c->GetToken(t)->Rule);
  ASSERT_NE(rule, nullptr);
  TClickWatch watch;
  rule->OnMouseClick = Bind(&watch, &TClickWatch::Clicked);
  ClickAt(Memo, {6, 0});
  rule->OnMouseClick = nullptr;
  EXPECT_EQ(watch.Sender, Memo);
  // The index is looked up again, so the check does not depend on t staying valid through the
  // click.
  EXPECT_EQ(watch.Token, c->TokenAtPos(6));
}

}  // namespace
