// Editor commands: the dispatch through the event, the key mapping and the
// command-handler clients, the caret moves (codes 1 to 299), the enabled test
// of every code, and the text commands with their word bounds, indentation and
// case changes.
//
// Commands 11 and 12 move one page width sideways: 11 to the right, 12 to the
// left, as the default table's captions and descriptions say; the enabled test
// agrees (12 needs a column to go back to, 11 can always go on).
#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/memo/vqSyntMemo.h"

namespace {

// Resets the navigation flags however a caret move ends.
struct TNavFlags {
  // Held by reference to the memo's own fields, so the destructor clears them there even when a
  // caret move throws.
  Boolean& KeySelecting;
  Boolean& CommandCaretMove;
  ~TNavFlags() { KeySelecting = CommandCaretMove = false; }
};

}  // namespace

// ---- Dispatch ---------------------------------------------------------------------------

void TCustomSyntaxMemo::ExecCommand(Integer Command, Pointer Data) {
  // The event, the key mapping and the clients are asked in this order, and the first one that
  // takes the command ends it: neither the built-in code nor AfterCommand runs then.
  Boolean handled = false;
  if (OnExecuteCommand) {
    OnExecuteCommand(this, Command, Data, handled);
    if (handled) return;
  }
  if (FKeyMapping && FKeyMapping->DoExecuteCommand(this, Command, Data)) return;
  handled = false;
  // The loop walks a copy of the list, because a handler may add or remove clients while it runs
  // and that would invalidate an iterator over FClients.
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqCommandHandler*>(o)) {
      h->BeforeCommand(Command, Data, handled);
      if (handled) return;
    }
  // Codes 1 to 299 and the direct commands run without asking IsCommandEnabled, so their own code
  // has to cope with a caret or text that leaves nothing to do. Just the commands RunDirectCommand
  // doesn't know are gated by the enabled test.
  if (Command >= 1 && Command <= 299)
    RunNavigation(Command, Data);
  else if (ExecMarkCommand(Command, Data))
    ;  // bookmarks, markers and search marks
  else if (!RunDirectCommand(Command, Data) && IsCommandEnabled(Command, nullptr))
    RunEnabledCommand(Command, Data);
  // Here the flag can no longer stop the command; it merely keeps the remaining clients from being
  // told. This part is also reached when no built-in case matched the code.
  handled = false;
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqCommandHandler*>(o)) {
      h->AfterCommand(Command, Data, handled);
      if (handled) break;
    }
}

// ---- Navigation --------------------------------------------------------------------------

void TCustomSyntaxMemo::RunNavigation(Integer Command, Pointer Data) {
  // The hundreds choose the selection and the rest the move: 3 is the plain move, 103 the same
  // move extending a normal selection, 203 extending a column block. After the subtraction the
  // move code is what SmartMove and BaseMove expect.
  Integer code = Command;
  if (code > 200) {
    SetSelectionMode(msColumn);
    FKeySelecting = true;
    code -= 200;
  } else if (code > 100) {
    // A line selection keeps its mode here; only no mode or a column block is turned into a normal
    // selection.
    if (FSelectionMode == msNone || FSelectionMode == msColumn) SetSelectionMode(msNormal);
    FKeySelecting = true;
    code -= 100;
  } else if (FOptions.Contains(soKeepSelMode)) {
    // With this option a plain move goes on extending the selection for as long as a mode is set.
    FKeySelecting = FSelectionMode != msNone;
  } else {
    SetSelectionMode(msNone);
    FKeySelecting = false;
  }
  // -1 stands for "this move gives no column to keep"; VerticalMoveStart is what fills it in.
  Integer newKept = -1;
  {
    TNavFlags flags{FKeySelecting, FCommandCaretMove};
    // Code 17 goes to a point handed in by the caller, so it isn't marked as a caret move made by
    // a command.
    FCommandCaretMove = code != 17;
    Boolean done = false;
    // SmartMove returns false for the codes and lines it has no special handling for, and BaseMove
    // then does the plain move. Codes above 20 have no move and change at most the selection mode.
    if (FOptions.Contains(soSmartCaret)) done = SmartMove(code, newKept);
    if (!done && code <= 20) BaseMove(code, Data, newKept);
  }
  FLastCommandCaret = FCaretPos;
  // Stored only after the move, so that VerticalMoveStart still worked with the column kept by the
  // earlier one.
  if (newKept != -1) FKeptColumn = newKept;
}

// Gives the point an up or down move starts from, which need not be the caret. With
// soKeepCaretInText the display column is remembered: a move from column 30 notes 30, and if a
// short line then holds the caret at 5, the next move starts from 30 again as long as FKeptColumn
// still has it.
TPoint TCustomSyntaxMemo::VerticalMoveStart(Integer& NewKept) {
  TPoint s = FCaretPos;
  if (FOptions.Contains(soFixedColumnMove) && FCaretPos.Y == FLastCommandCaret.Y && FCaretPos.X >= FLastCommandCaret.X)
    s = FLastCommandCaret;
  if (FOptions.Contains(soKeepCaretInText)) {
    Boolean skip = false;
    // BreakAt(0) is where the second row of a wrapped line begins. From there on the column
    // counted over the whole line is not the column within the row, so the kept column is neither
    // used nor set.
    if (FWordWrap && s.Y < GetLines()->Count()) {
      TLineInfo* li = GetLineInfo(s.Y);
      skip = li && li->RowCount() >= 2 && s.X >= li->BreakAt(0);
    }
    if (!skip) {
      // -1 means no column is kept yet, so the current one is taken in display units, in which a
      // tab counts with its width.
      if (FKeptColumn == -1) {
        NewKept = CaretToDisplay(TPoint{s.X, s.Y}).X;
      } else {
        s.X = DisplayToCaret(TPoint{FKeptColumn, s.Y}).X;
        NewKept = FKeptColumn;
      }
    }
  }
  return s;
}

// Does the moves that depend on what is drawn, where a wrapped line has several rows. Returning
// true means the caret has been placed and BaseMove must not run.
Boolean TCustomSyntaxMemo::SmartMove(Integer Code, Integer& NewKept) {
  const TPoint p = FCaretPos;
  if (Code == 3 || Code == 4) {
    const TPoint s = VerticalMoveStart(NewKept);
    const Integer h = RowHeightAt(s);
    const TPoint c = CaretToClient(s);
    // Aims at the middle of the neighbouring row, assuming equal heights: with a row 20 high at
    // 100, up gives 90 and down gives 130. Working in pixels makes the move go by drawn rows, not
    // by text lines.
    const Integer y = Code == 3 ? c.Y - h / 2 : c.Y + h + h / 2;
    SetCaretPos(ClientToCaret(c.X + 2, y));
    return true;
  }
  // On a wrapped line these codes go to the ends of the row, not of the line. An unwrapped line
  // returns false and takes the plain move.
  if ((Code == 7 || Code == 8 || Code == 18 || Code == 19) && FWordWrap && p.Y < GetLines()->Count()) {
    TLineInfo* li = GetLineInfo(p.Y);
    if (!li || li->RowCount() < 2) return false;
    const Integer row = li->RowOf(p.X);
    // BreakAt(r) is the first index of row r + 1. With breaks at 10 and 20 in a line of 25, a
    // caret at 12 is in row 1, which starts at 10 and ends at 19, because 20 already belongs to
    // the next row. The last row ends at the line length, 25.
    const Integer start = row == 0 ? 0 : li->BreakAt(row - 1);
    if (Code == 7 || Code == 18)
      SetCaretPos(TPoint{start, p.Y});
    else
      SetCaretPos(TPoint{row + 1 < li->RowCount() ? li->BreakAt(row) - 1 : LineLength(p.Y), p.Y});
    return true;
  }
  return false;
}

// Makes the plain moves by text lines and columns. NewKept is changed by the vertical moves alone,
// through VerticalMoveStart.
void TCustomSyntaxMemo::BaseMove(Integer Code, Pointer Data, Integer& NewKept) {
  TSyntMemoStrings* lines = GetLines();
  const TPoint p = FCaretPos;
  const Integer n = lines->Count();
  // Targets may lie outside the text; ValidateCaretPos gets them together with the direction of
  // travel before the caret is set.
  auto go = [&](TPoint T, Boolean Forward) { SetCaretPos(ValidateCaretPos(T.X, T.Y, Forward)); };
  switch (Code) {
    case 1:
    case 20:
      // At column 0 code 1 without soKeepCaretInText stays where it is, since the maximum gives 0
      // again. Code 20, or code 1 with the option, goes on to the end of the previous line.
      if (p.X > 0 || (Code == 1 && !FOptions.Contains(soKeepCaretInText)))
        go(TPoint{std::max(p.X - 1, 0), p.Y}, false);
      else if (p.Y > 0)
        go(TPoint{LineLength(p.Y - 1), p.Y - 1}, false);
      return;
    case 2:
      // When the caret must stay in the text, a step right at the line end goes to the start of
      // the next line, and on the last line it does nothing. Otherwise the caret may walk on
      // behind the line end.
      if (FOptions.Contains(soKeepCaretInText) && p.X >= LineLength(p.Y)) {
        if (p.Y < n - 1) go(TPoint{0, p.Y + 1}, true);
      } else {
        go(TPoint{p.X + 1, p.Y}, true);
      }
      return;
    case 3:
    case 4: {
      const TPoint s = VerticalMoveStart(NewKept);
      // The column is carried over in display units, so the caret stays visually in place when the
      // two lines hold different tabs.
      const Integer c = CaretToDisplay(s).X;
      Integer y = Code == 3 ? s.Y - 1 : s.Y + 1;
      // Folded lines are stepped over.
      if (n > 0 && y >= 0 && y < n) y = NextVisibleLine(y, Code == 4);
      if (y < 0) y = 0;
      go(DisplayToCaret(TPoint{c, y}), Code == 4);
      return;
    }
    case 5: go(WordLeftPos(p), false); return;
    case 6: go(WordRightPos(p), true); return;
    case 7: go(TPoint{0, p.Y}, false); return;
    case 8: go(TPoint{LineLength(p.Y), p.Y}, true); return;
    case 9:
    case 10: {
      const Integer t = TopLine();
      // The caret's place in the window is taken before scrolling and looked up again afterwards,
      // so the caret stays at the same spot while the text moves under it.
      const TPoint c = CaretToClient(p);
      const Integer rows = RowsInWindow();
      SetTopLine(Code == 9 ? t - rows : t + rows);
      // The view could not scroll any further, so the caret itself moves by a page instead.
      if (TopLine() == t)
        go(TPoint{p.X, Code == 9 ? p.Y - rows : p.Y + rows}, Code == 10);
      else
        SetCaretPos(ClientToCaret(c.X, c.Y));
      return;
    }
    case 11: go(TPoint{p.X + CharsInWindow(), p.Y}, true); return;
    case 12: go(TPoint{std::max(p.X - CharsInWindow(), 0), p.Y}, false); return;
    case 13: go(TPoint{p.X, FTopTextLine}, false); return;
    case 14: go(TPoint{p.X, FTopTextLine + RowsInWindow() - 1}, true); return;
    case 15: SetCaretPos(TPoint{0, 0}); return;
    case 16: SetCaretStrPos(lines->TextLength()); return;
    case 17:
      if (Data) SetCaretPos(*static_cast<const TPoint*>(Data));
      return;
    case 18:
      if (p.Y < n) {
        // Switches between the indentation and column 0: on a line indented by 4, a caret at 10
        // goes to 4, while one at 4 or less goes to 0.
        Integer f = FirstNonBlankIndex(LineText(p.Y));
        if (f >= p.X) f = 0;
        go(TPoint{f, p.Y}, false);
      }
      return;
    case 19:
      if (p.Y < n) {
        // Goes to the end of the text without trailing blanks first and, if already there, to the
        // real line end: in a line of 3 letters and 2 blanks to 3, then to 5.
        Integer e = TrimmedLineEnd(LineText(p.Y));
        if (p.X == e) e = LineLength(p.Y);
        go(TPoint{e, p.Y}, true);
      }
      return;
    default: return;
  }
}

// Runs a move without touching the selection mode, the navigation flags or the kept column. The
// code must be the bare move code, without 100 or 200 added, and 17 does nothing here as there is
// no point to go to.
void TCustomSyntaxMemo::MoveCaretBy(Integer Command) {
  Integer kept = -1;
  BaseMove(Command, nullptr, kept);
}

// Walks back over separators and then over one word, stopping at its first character: in "foo bar"
// 7 gives 4, and 4 gives 0. With no word to the left it stops at the end of the previous line and
// doesn't look for a word there.
TPoint TCustomSyntaxMemo::WordLeftPos(TPoint P) {
  TSyntMemoStrings* lines = GetLines();
  const Integer n = lines->Count();
  if (n == 0) return TPoint{0, 0};
  if (P.Y >= n) return TPoint{LineLength(n - 1), n - 1};
  const String s = LineText(P.Y);
  // A caret behind the line end starts from the end, which keeps the index inside the string.
  Integer i = std::min(P.X, static_cast<Integer>(s.size()));
  Boolean seen = false;
  while (i > 0) {
    const Boolean w = IsWordChar(s[static_cast<size_t>(i - 1)]);
    if (w)
      seen = true;
    else if (seen)
      return TPoint{i, P.Y};
    --i;
  }
  if (seen) return TPoint{0, P.Y};
  if (P.Y == 0) return TPoint{0, 0};
  return TPoint{LineLength(P.Y - 1), P.Y - 1};
}

// Finds the next word start, which is a word character with a separator before it: in "foo bar"
// any start from 0 to 3 gives 4. If no further word follows, the result is the line end.
TPoint TCustomSyntaxMemo::WordRightPos(TPoint P) {
  TSyntMemoStrings* lines = GetLines();
  const Integer n = lines->Count();
  if (n == 0) return TPoint{0, 0};
  if (P.Y >= n) return TPoint{LineLength(n - 1), n - 1};
  Boolean sep = false;
  Integer y = P.Y, x = P.X;
  if (x >= LineLength(y)) {
    if (y == n - 1) return P;
    ++y;
    x = 0;
    // The line break counts as a separator, so a word at column 0 of the next line is a valid
    // stop.
    sep = true;
  }
  const String s = LineText(y);
  for (Integer i = x; i < static_cast<Integer>(s.size()); ++i) {
    if (!IsWordChar(s[static_cast<size_t>(i)]))
      sep = true;
    else if (sep)
      return TPoint{i, y};
  }
  return TPoint{static_cast<Integer>(s.size()), y};
}

// Returns 0 for an empty or blank line as well, so 0 doesn't prove that the line has text at its
// start.
Integer TCustomSyntaxMemo::FirstNonBlankIndex(const String& S) {
  for (size_t i = 0; i < S.size(); ++i)
    if (!IsSpaceChar(S[i])) return static_cast<Integer>(i);
  return 0;
}

// The result is the index behind the last non-blank character, 2 for "ab" followed by blanks, and
// 0 for a blank line.
Integer TCustomSyntaxMemo::TrimmedLineEnd(const String& S) {
  for (size_t i = S.size(); i > 0; --i)
    if (!IsSpaceChar(S[i - 1])) return static_cast<Integer>(i);
  return 0;
}

// ---- Enabled state -------------------------------------------------------------------

Boolean TCustomSyntaxMemo::IsCommandEnabled(Integer Command, Pointer Data) {
  Integer code = Command;
  // The selecting variants share the test of their plain move: 103 and 203 both become 3. The
  // reduced code is also what the clients and the event see below.
  if (code >= 1 && code <= 299) code %= 100;
  TSyntMemoStrings* lines = GetLines();
  const Integer x = FCaretPos.X, y = FCaretPos.Y, n = lines->Count();
  const Boolean ro = GetReadOnly();
  const Boolean keep = FOptions.Contains(soKeepCaretInText);
  // Codes without a case stay enabled unless a client or the event says otherwise.
  Boolean e = true;
  switch (code) {
    // Moves: enabled where the move really goes somewhere.
    case 1: e = x > 0 || y > 0; break;
    case 2: e = !keep || x < LineLength(y) || y < n - 1; break;
    case 3:
    case 9: e = y > 0; break;
    case 4:
    case 10:
    case 14: e = y < n - 1; break;
    case 16: e = y < n - 1 || CaretStrPos() < lines->TextLength(); break;
    // Codes 7 and 12 need a column to go back to; 15 goes to the text start, so a caret at column
    // 0 of a later line is enough for it.
    case 7:
    case 12:
    case 15: e = x > 0 || (code == 15 && y > 0); break;
    case 8: e = x < LineLength(y); break;
    case 13: e = y > FTopTextLine; break;
    case 17: e = Data != nullptr; break;
    case 301:
    case 308:
    case 379: e = HasSelection(); break;
    case 302:
    case 307: e = HasSelection() && !ro && CanDeleteSelection(); break;
    case 303: e = CanPaste(); break;
    case 304: e = CanUndo(); break;
    case 305: e = CanRedo(); break;
    case 306: e = n > 0; break;
    case 311:
    case 315:
    case 319: e = TopLine() > 0; break;
    case 312:
    case 316:
    case 320: e = TopLine() < FVisibleLineCount - 2; break;
    case 313:
    case 317:
    case 321: e = FScrollPosX > 0; break;
    // Backspace deletes something, or steps back from behind a line's end.
    case 331: e = !ro && (x > 0 || CaretStrPos() > 0); break;
    case 332: e = !ro && n > 0 && (CaretStrPos() < lines->TextLength() || x < LineLength(y)); break;
    case 333:
    case 334:
    case 335:
    case 336:
    case 337:
    case 338:
    case 350:
    case 351: e = !ro && n > 0; break;
    case 339:
    case 340:
    case 343:
    case 352:
    case 353: e = !ro && CanInsertAt(CaretStrPos()); break;
    case 341:
    case 342: e = Data != nullptr && !ro && CanInsertAt(CaretStrPos()); break;
    case 360:
    case 361:
    case 362:
    case 363: e = !ro && !WordAt(FCaretPos).empty(); break;
    case 365:
    case 366:
    case 367:
    case 373: e = !ro; break;
    case 371: e = !ro && FReplaceMode; break;
    case 372: e = !ro && !FReplaceMode; break;
    case 375: e = FOptions.Contains(soEnableBlockSel); break;
    // A negative FBlockMark means that no mark is set; command 377 sets it.
    case 378: e = FBlockMark >= 0; break;
    case 560:
    case 561: {
      TClientSyntAnalyzer* c = ClientAnalyzer();
      e = c && c->Owner() && !c->Owner()->GetLineComment().empty() && !ro;
      break;
    }
    case 562:
    case 563: e = CanSortLines(); break;
    case 564: e = n > 1; break;
    case 565: e = HasSelection() && !ro; break;
    case 566: e = CanMoveLines(true); break;
    case 567: e = CanMoveLines(false); break;
    case 568: e = y < n; break;
    // Off by default, yet a client or OnEnableCommand can still switch them on, since they receive
    // the answer and may change it.
    case 570:
    case 571:
    case 572:
    case 573: e = false; break;
    case 401: case 402: case 403: case 404: case 405: case 406: case 407: case 408: case 409: case 410:
      // Codes 401 to 410 stand for bookmarks 0 to 9, and -1 means that the bookmark isn't set.
      e = GetBookmark(code - 401) != -1;
      break;
    case 431:
    case 432: e = MarkerCount() > 0; break;
    // Folding: while it is disabled no command folds anything.
    case 520: e = LineCollapseState(y) >= 0; break;
    case 521: {
      const Integer s = LineCollapseState(y);
      e = s == 0 || s == -1 || s == -2;
      break;
    }
    case 522: e = LineCollapseState(y) == 1; break;
    case 523: e = !FDisableFolding && (ClientAnalyzer() || FUserRanges->Count() > 0); break;
    case 524: e = FCollapsed.Count() > 0; break;
    case 525:
      // Folding a selection needs one that runs over at least two lines, so both its ends are
      // turned into caret positions and their lines compared.
      e = !FDisableFolding && FSelectionMode != msColumn && FSelLength >= 1 &&
          StrPosToCaretPos(FSelStart).Y != StrPosToCaretPos(FSelStart + FSelLength).Y;
      break;
    case 526: e = LineCollapseState(y) != -3; break;
    case 527: e = !FDisableFolding && FSelLength >= 1 && FSelectionMode != msColumn; break;
    case 528: e = FSelLength >= 1 && FSelectionMode != msColumn && FCollapsed.Count() > 0; break;
    case 640:
    case 641:
    case 642: e = FSearchMarks->Count() > 0; break;
    case 620:
    case 621:
    case 622:
    case 623:
    case 624:
    case 625: e = HasSelection() && !ro; break;
    default: break;
  }
  // Each client gets the answer so far and may overrule it, so the order of the clients counts.
  // The event comes last and has the final say.
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqCommandHandler*>(o)) h->CommandEnabled(code, Data, e);
  if (OnEnableCommand) OnEnableCommand(this, code, Data, e);
  return e;
}

// ---- Text commands --------------------------------------------------------------------

Boolean TCustomSyntaxMemo::RunDirectCommand(Integer Command, Pointer Data) {
  // A result of true says that the code belongs here, not that anything was changed: 336 at the
  // line end does nothing and still returns true. It keeps ExecCommand from going on to
  // RunEnabledCommand.
  TSyntMemoStrings* lines = GetLines();
  const Integer x = FCaretPos.X, y = FCaretPos.Y;
  switch (Command) {
    case 301: CopyToClipboard(); return true;
    case 302: CutToClipboard(); return true;
    case 303: PasteFromClipboard(); return true;
    case 304: Undo(); return true;
    case 305: Redo(); return true;
    case 306: SelectAll(); return true;
    case 307: DeleteSelection(); return true;
    case 308:
      // The option is switched on just for this copy and taken back on both ways out. If it was on
      // already it must stay on, hence the separate branch.
      if (FOptions.Contains(soCopyAsRTF)) {
        CopyToClipboard();
      } else {
        FOptions.Include(soCopyAsRTF);
        try {
          CopyToClipboard();
        } catch (...) {
          FOptions.Exclude(soCopyAsRTF);
          throw;
        }
        FOptions.Exclude(soCopyAsRTF);
      }
      return true;
    case 311: SetTopLine(TopLine() - 1); return true;
    case 312: SetTopLine(TopLine() + 1); return true;
    case 313: SetScrollPosX(FScrollPosX - 1); return true;
    case 314: SetScrollPosX(FScrollPosX + 1); return true;
    case 315: SetTopLine(TopLine() - RowsInWindow()); return true;
    case 316: SetTopLine(TopLine() + RowsInWindow()); return true;
    case 317: SetScrollPosX(FScrollPosX - CharsInWindow()); return true;
    case 318: SetScrollPosX(FScrollPosX + CharsInWindow()); return true;
    case 319: SetTopLine(0); return true;
    case 320: {
      const Integer n = lines->Count();
      if (n > 0) {
        TLineInfo* li = GetLineInfo(n - 1);
        // The target is the last wrapped row of the last line, which is row 0 when there is no
        // line info.
        SetTopLine(VisibleIndexOf(n - 1, li ? li->RowCount() - 1 : 0));
      } else {
        SetTopLine(0);
      }
      return true;
    }
    case 321: SetScrollPosX(0); return true;
    case 322: SetScrollPosX(800); return true;
    case 331: Backspace(); return true;
    case 332: DeleteKey(); return true;
    case 333: DeleteChars(DeleteWordLength(CaretStrPos())); return true;
    case 334: DeleteChars(-BackDeleteWordLength(CaretStrPos())); return true;
    // A negative count deletes in front of the caret. The cap matters behind the line end: at
    // column 9 of a line of 5 characters the count is 5, so it doesn't reach into the previous
    // line.
    case 335: DeleteChars(-std::min(LineLength(y), x)); return true;
    case 336:
      if (x < LineLength(y)) DeleteChars(LineLength(y) - x);
      return true;
    case 337:
      if (y < lines->Count()) {
        // DeleteChars counts from the caret, so the caret has to be at the line start first.
        SetCaretPos(TPoint{0, y});
        DeleteChars(lines->LineSpan(y));
      }
      return true;
    case 338:
      SetCaretPos(TPoint{0, 0});
      DeleteChars(lines->TextLength());
      return true;
    case 339:
    case 343:
      // PrevIndentColumn looks for an indentation strictly below the column given. Adding 1 lets
      // the caret's own column count: at column 4 of a line indented by 4 it asks for less than 5
      // and finds 4.
      if (FOptions.Contains(soAutoIndentMode))
        InsertLineBreak(PrevIndentColumn(y, CaretToDisplay(FCaretPos).X + 1), false, Command == 343);
      else
        InsertLineBreak(0, false, Command == 343);
      return true;
    case 340: InsertLineBreak(0, true, false); return true;
    case 341: TypeChar(Data); return true;
    case 342:
      if (Data) InsertText(String(static_cast<const Char*>(Data)));
      return true;
    case 350: BlockIndentSelection(FBlockIndent, !FOptions.Contains(soUnindentKeepAlign)); return true;
    case 351: BlockIndentSelection(-FBlockIndent, !FOptions.Contains(soUnindentKeepAlign)); return true;
    case 352: {
      // The column is a display column, so tabs in front of the caret count with their width. If
      // the next stop is 8 and the caret at 5, three blanks go in; the lower bound of 1 makes sure
      // that the key inserts something.
      const Integer c = CaretToDisplay(FCaretPos).X;
      if (FTabMode == tmTabChar)
        InsertText(u"\t");
      else if (FTabMode == tmSpaces)
        InsertText(String(static_cast<size_t>(std::max(FTabList->NextTabStop(c, false) - c, 1)), u' '));
      else if (FTabMode == tmSmartTab)
        InsertText(String(static_cast<size_t>(std::max(SmartTabColumn(c, y) - c, 1)), u' '));
      return true;
    }
    case 353: InsertText(u"\t"); return true;
    case 360:
    case 361:
    case 362:
    case 363: {
      // Maps 360 to 363 onto modes 1 to 4, and below 365 to 368 map onto the same modes. The
      // difference is what happens without a selection: this group changes the word at the caret,
      // the other a single character.
      const Integer mode = Command - 359;
      if (HasSelection()) {
        ChangeSelectionCase(mode);
      } else {
        Integer s = 0, e = 0;
        WordBoundsAt(FCaretPos, s, e);
        if (e > s) ChangeCase(s, e - s, mode);
      }
      return true;
    }
    case 365:
    case 366:
    case 367:
    case 368: ChangeSelectionCase(Command - 364); return true;
    case 371: SetReplaceMode(false); return true;
    case 372: SetReplaceMode(true); return true;
    case 373: SetReplaceMode(!FReplaceMode); return true;
    case 374: SetSelectionMode(msNormal); return true;
    case 375: SetSelectionMode(msColumn); return true;
    case 376: SetSelectionMode(msLine); return true;
    case 377: FBlockMark = CaretStrPos(); return true;
    case 378:
      if (FBlockMark >= 0) {
        // The mark may lie on either side of the caret, so the two are put in order before the
        // length is computed.
        const Integer c = CaretStrPos(), a = std::min(FBlockMark, c), b = std::max(FBlockMark, c);
        SetSelection(a, b - a, false);
      }
      return true;
    case 379: ResetSelection(); return true;
    case 433: JumpToPairedToken(); return true;
    case 550: StartIncSearch(-1); return true;
    case 530: FNonPrinted->SetVisible(!FNonPrinted->GetVisible()); return true;
    case 531: SetWordWrap(!FWordWrap); return true;
    case 532: SetDisableFolding(!FDisableFolding); return true;
    case 533:
      FLineNumbers->SetVisible(!FLineNumbers->GetVisible());
      InvalidateGutter();
      return true;
    case 560:
    case 561: CommentLines(Command == 560, -1, -1); return true;
    case 562:
    case 563: SortSelectedLines(Command == 562, false); return true;
    case 565: AlignSelectedTokens(); return true;
    case 566:
    case 567: MoveLines(Command == 566); return true;
    case 568: DuplicateLine(y); return true;
    default: return false;
  }
}

void TCustomSyntaxMemo::RunEnabledCommand(Integer Command, Pointer) {
  // Copies through the clipboard and thereby replaces its contents. The selection is dropped
  // before the caret moves, so that the paste adds text at the target and doesn't act on the
  // source.
  auto copyPaste = [&](Boolean Cut, Integer To) {
    if (Cut)
      CutToClipboard();
    else
      CopyToClipboard();
    ResetSelection();
    SetCaretStrPos(To);
    PasteFromClipboard();
  };
  TSyntMemoStrings* lines = GetLines();
  const Integer y = FCaretPos.Y;
  switch (Command) {
    case 520: ToggleCollapse(y); return;
    case 521: CollapseNearest(y); return;
    case 522: ToggleCollapse(y); return;  // enabled only on a folded block's line
    case 523: CollapseAll(0, -1); return;
    case 524: Uncollapse(0, -1); return;
    case 525: CollapseSelection(FSelStart, FSelStart + FSelLength); return;
    case 526:
      // States below 0 have no block to toggle on the line itself, so the nearest one is folded
      // instead.
      if (LineCollapseState(y) < 0)
        CollapseNearest(y);
      else
        ToggleCollapse(y);
      return;
    case 527: CollapseAll(FSelStart, FSelStart + FSelLength); return;
    case 528: Uncollapse(FSelStart, FSelStart + FSelLength); return;
    case 620: copyPaste(false, lines->TextLength()); return;
    case 621: copyPaste(false, 0); return;
    case 622:
      CutToClipboard();
      copyPaste(false, lines->TextLength());
      return;
    case 623:
      CutToClipboard();
      copyPaste(false, 0);
      return;
    case 624: {
      // The target is worked out before copyPaste drops the selection. A column block is kept in
      // display units, so its corner has to be converted through the caret position to a text
      // position.
      const Integer to =
          FSelectionMode == msColumn ? CaretPosToStrPos(DisplayToCaret(TPoint{FBlockRect.Left, FBlockRect.Top}))
                                     : FSelStart;
      copyPaste(false, to);
      return;
    }
    case 625: {
      // Places the copy behind the selection. For a column block that is the line under it, since
      // Bottom is still part of the block.
      const Integer to = FSelectionMode == msColumn
                             ? CaretPosToStrPos(DisplayToCaret(TPoint{FBlockRect.Left, FBlockRect.Bottom + 1}))
                             : FSelStart + FSelLength;
      copyPaste(false, to);
      return;
    }
    default: return;
  }
}

void TCustomSyntaxMemo::Backspace() {
  TSyntMemoStrings* lines = GetLines();
  const Integer x = FCaretPos.X, y = FCaretPos.Y;
  if (HasSelection() && FOptions.Contains(soOverwriteBlocks)) {
    DeleteSelection();
    return;
  }
  // At column 0 the character in front of the caret is the line break, so this joins the line to
  // the previous one.
  if (x == 0) {
    DeleteChars(-1);
    return;
  }
  // Behind the line end there is no character to delete, so only the caret steps back.
  if (y >= lines->Count() || x > LineLength(y)) {
    SetCaretPos(TPoint{x - 1, y});
    return;
  }
  const Integer c = CaretToDisplay(FCaretPos).X;
  Integer f = IndentColumnOf(LineText(y));
  // A negative value means that the line has no indentation column. The caret's column is taken
  // instead, so the unindent below also works there.
  if (f < 0) f = c;
  if (FOptions.Contains(soBackUnindent) && c == f) {
    const Integer t = PrevIndentColumn(y - 1, f);
    const Integer k = DisplayToCaret(TPoint{t, y}).X;
    if (k < x) DeleteChars(k - x);
    return;
  }
  // A true result means that SyncedEdit has made the deletion itself; deleting again would take a
  // second character.
  if (SyncedEdit(CaretStrPos() - 1, 1, u"")) return;
  DeleteChars(-1);
}

void TCustomSyntaxMemo::DeleteKey() {
  TSyntMemoStrings* lines = GetLines();
  const Integer x = FCaretPos.X, y = FCaretPos.Y;
  if (HasSelection() && FOptions.Contains(soOverwriteBlocks)) {
    DeleteSelection();
    return;
  }
  if (y < lines->Count() && x < LineLength(y)) {
    if (!SyncedEdit(CaretStrPos(), 1, u"")) DeleteChars(1);
    return;
  }
  // At or behind the end of the last line there is nothing to join.
  if (y >= lines->Count() - 1) return;
  // Padding and joining are two edits and run inside one update. EndUpdate has to follow on the
  // exception path too, or the update count stays open.
  BeginUpdate();
  try {
    // InsertText pads the line up to the caret by itself.
    if (x > LineLength(y)) InsertText(u"");
    DeleteChars(1);
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

void TCustomSyntaxMemo::TypeChar(Pointer Data) {
  if (!Data) return;
  const Char ch = *static_cast<const Char*>(Data);
  // Control characters are dropped; tab and line break have commands of their own, 353 and 339.
  if (ch < 32) return;
  TSyntMemoStrings* lines = GetLines();
  const Integer y = FCaretPos.Y, l = y < lines->Count() ? LineLength(y) : 0;
  // Overwriting needs a character of this line under the caret and no selection. At the line end
  // the character is inserted even in replace mode, so the line break is never overwritten.
  if (FCaretPos.X < l && FReplaceMode && FSelLength == 0 && !(FSelectionMode == msColumn && HasSelection())) {
    const Integer p = CaretStrPos();
    BeginUpdate();
    try {
      // The caret advances only if the replacement was accepted.
      if (ReplaceText(p, 1, String(1, ch))) SetCaretStrPos(p + 1);
    } catch (...) {
      EndUpdate(true);
      throw;
    }
    EndUpdate(true);
  } else {
    InsertText(String(1, ch));
  }
  // After the insertion the caret stands behind the character, so one less is its zero-based
  // position.
  if (OnInsertChar) OnInsertChar(this, ch, CaretStrPos() - 1);
}

// ---- Word bounds ---------------------------------------------------------------------

void TCustomSyntaxMemo::WordBoundsAt(TPoint P, Integer& StartPos, Integer& EndPos) {
  // On an empty text StartPos and EndPos are left as they were, so callers must set them
  // beforehand.
  if (GetLines()->Count() == 0) return;
  const String s = LineText(P.Y);
  const Integer l = static_cast<Integer>(s.size());
  // i is one-based and the result a half-open, zero-based span. In "foo bar" a caret at 5 starts
  // with i = 6, walks back to 5, giving start column 4, then forward to 8, giving end 7. A caret
  // right behind "foo" finds that word as well, because the backward walk looks at the character
  // before the caret.
  Integer i = std::min(P.X + 1, l);
  while (i > 1 && IsWordChar(s[static_cast<size_t>(i - 2)])) --i;
  const Integer startCol = i - 1;
  if (i <= 0) {
    StartPos = EndPos = CaretPosToStrPos(TPoint{0, P.Y});
    return;
  }
  while (i <= l && IsWordChar(s[static_cast<size_t>(i - 1)])) ++i;
  StartPos = CaretPosToStrPos(TPoint{startCol, P.Y});
  EndPos = CaretPosToStrPos(TPoint{i - 1, P.Y});
}

String TCustomSyntaxMemo::WordAt(TPoint P) {
  Integer s = 0, e = 0;
  WordBoundsAt(P, s, e);
  // SubText counts from 1, the bounds from 0. Equal bounds mean that there is no word here.
  return e > s ? GetLines()->SubText(s + 1, e - s) : String();
}

void TCustomSyntaxMemo::SelectWordAtCaret() {
  Integer s = CaretStrPos(), e = s;
  WordBoundsAt(FCaretPos, s, e);
  if (e <= s) {
    ResetSelection();
    return;
  }
  SetSelection(s, e - s, false);
}

Integer TCustomSyntaxMemo::CharClassAt(Integer Pos) {
  // Pos counts from 1. The values are 0 for a line break, 1 for a blank, 2 for other characters
  // and 3 for word characters; the delete functions below rely on this order when they test for
  // less than 2.
  const Char c = GetLines()->CharAt(Pos);
  if (IsWordChar(c)) return 3;
  if (c == u'\r' || c == u'\n') return 0;
  if (IsSpaceChar(c) || c == u'\t') return 1;
  return 2;
}

Integer TCustomSyntaxMemo::DeleteWordLength(Integer Pos) {
  const Integer t = GetLines()->TextLength();
  // b is the one-based position of the character right after Pos. In "foo  bar" from 0 it passes
  // the word to 4 and the blanks to 6, so 5 characters go and "bar" moves up.
  Integer b = Pos + 1;
  if (b > t) return 0;
  const Integer c = CharClassAt(b);
  // Starting on a blank or a line break, the run takes both kinds and may cross several lines.
  // Starting on a word or a sign, it takes trailing blanks but stops at the line break.
  if (c == 0 || c == 1) {
    while (b <= t && CharClassAt(b) < 2) ++b;
    return b - 1 - Pos;
  }
  while (b <= t && CharClassAt(b) == c) ++b;
  while (b <= t && CharClassAt(b) == 1) ++b;
  return b - 1 - Pos;
}

Integer TCustomSyntaxMemo::BackDeleteWordLength(Integer Pos) {
  if (Pos == 0) return 0;
  // Going back, blanks and signs are taken first and then one word: in "foo, " from 5 the first
  // loop stops at 3 and the second at 0, so 5 characters go.
  Integer n = Pos;
  while (n > 0 && (CharClassAt(n) == 1 || CharClassAt(n) == 2)) --n;
  while (n > 0 && CharClassAt(n) == 3) --n;
  // At a line break the break itself goes, as Backspace would take it.
  if (n == Pos) return 1;
  return Pos - n;
}

// ---- Indentation -------------------------------------------------------------------

Integer TCustomSyntaxMemo::PrevIndentColumn(Integer Line, Integer Column) {
  // Searches upwards from Line, which is included, for the nearest indentation smaller than
  // Column. Lines with the result -1 are skipped. With indentations 0, 4, 8, 8 and Column 8, the
  // last line gives 4; if nothing fits the result is 0.
  if (GetLines()->Count() == 0) return 0;
  for (Integer l = std::min(Line, GetLines()->Count() - 1); l >= 0; --l) {
    const Integer c = IndentColumnOf(LineText(l));
    if (c != -1 && c < Column) return c;
  }
  return 0;
}

// Finds the next word start to the right of Column in the lines above: below "int   x" a caret at
// 3 goes to 6, under the x. A line without one passes the search on to the line above it, and the
// tab stops are the last resort.
Integer TCustomSyntaxMemo::SmartTabColumn(Integer Column, Integer Line) {
  for (Integer l = std::min(Line - 1, GetLines()->Count() - 1); l >= 0; --l) {
    const String s = LineText(l);
    const Integer k = DisplayToCaret(TPoint{Column, l}).X;
    for (Integer q = std::max(k + 1, 1); q < static_cast<Integer>(s.size()); ++q)
      if (s[static_cast<size_t>(q - 1)] <= 32 && s[static_cast<size_t>(q)] > 32) return CaretToDisplay(TPoint{q, l}).X;
  }
  return FTabList->NextTabStop(Column, false);
}

void TCustomSyntaxMemo::IndentLines(Integer FirstLine, Integer LastLine, Integer Delta, Integer FromColumn,
                                    Boolean Independent) {
  TSyntMemoStrings* lines = GetLines();
  const Integer n = lines->Count();
  if (FirstLine >= n || LastLine >= n || FirstLine < 0 || Delta == 0) return;
  // The rest of a line from FromColumn, its leading blanks and their width.
  auto rest = [&](Integer Line, Integer& Start, Integer& Blanks, Integer& Width) {
    const String s = LineText(Line);
    // FromColumn is above 0 for a column block, and the blanks to change then start at the block's
    // left edge instead of the line start. Lines that don't reach that edge are skipped.
    Start = FromColumn > 0 ? DisplayToCaret(TPoint{FromColumn, Line}).X : 0;
    if (Start >= static_cast<Integer>(s.size())) return false;
    Integer i = Start;
    while (i < static_cast<Integer>(s.size()) && (s[static_cast<size_t>(i)] == u' ' || s[static_cast<size_t>(i)] == u'\t'))
      ++i;
    Blanks = i - Start;
    if (i == static_cast<Integer>(s.size()))
      Width = 0;
    else
      Width = FromColumn > 0 ? Blanks : DisplayColumn(s, i);
    return true;
  };
  // Without Independent the lines must keep their alignment, so Delta is cut to the smallest
  // indentation first. With -4 and indentations 6, 2 and 8 it becomes -2 and gives 4, 0 and 6;
  // with Independent they would become 2, 0 and 4. One text line without indentation stops the
  // whole command, while blank lines don't count.
  if (Delta < 0 && !Independent) {
    for (Integer l = FirstLine; l <= LastLine; ++l) {
      Integer st, bl, h;
      if (!rest(l, st, bl, h)) continue;
      if (LineText(l).find_first_not_of(u" \t", static_cast<size_t>(st)) == String::npos) continue;
      if (h < -Delta) {
        if (h == 0) return;
        Delta = -h;
      }
    }
  }
  const TPoint caret = FCaretPos;
  const Boolean column = FSelectionMode == msColumn;
  const TRect block = FBlockRect;
  // The ends of the selection are kept as line and column, because text positions shift with each
  // line that is changed.
  TPoint a = StrPosToCaretPos(FSelStart), b = StrPosToCaretPos(FSelStart + FSelLength);
  TPoint c2 = caret;
  const Boolean hadSel = FSelLength > 0;
  BeginUpdate();
  try {
    for (Integer l = FirstLine; l <= LastLine; ++l) {
      Integer st, bl, h;
      if (!rest(l, st, bl, h)) continue;
      const Integer w = std::max(Delta + h, 0);
      const String ind = MakeIndentString(w, FromColumn > 0);
      // LineStart counts from 1, ReplaceText from 0.
      const Integer pos = lines->LineStart(l) - 1 + st;
      ReplaceText(pos, bl, ind);
      const Integer d = static_cast<Integer>(ind.size()) - bl;
      if (!column) {
        // A point behind the start of the blanks moves with the text, but not to the left of that
        // start. A point exactly at the start stays, so a selection from column 0 still covers the
        // new indentation.
        for (TPoint* p : {&a, &b, &c2})
          if (p->Y == l && p->X > st) p->X = std::max(p->X + d, st);
      }
    }
    SetCaretPos(column ? caret : c2);
    // A column block is put back as it was; a normal selection is rebuilt from the shifted ends.
    if (column) {
      SetBlockRect(block);
    } else if (hadSel) {
      const Integer s = CaretPosToStrPos(a), e = CaretPosToStrPos(b);
      SetSelRange(s, e - s, true);
    }
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

void TCustomSyntaxMemo::BlockIndentSelection(Integer Delta, Boolean Independent) {
  if (GetReadOnly()) return;
  Integer f, l;
  GetSelectedLineRange(f, l);
  // For a column block the left edge is passed as FromColumn, so text in front of the block keeps
  // its place.
  IndentLines(f, l, Delta, FSelectionMode == msColumn && HasSelection() ? FBlockRect.Left : 0, Independent);
}

// ---- Case ----------------------------------------------------------------------------

Boolean TCustomSyntaxMemo::ChangeCase(Integer Pos, Integer Count, Integer Mode) {
  TSyntMemoStrings* lines = GetLines();
  // The span is cut at the text end, so a single character asked for there gives a count of 0 and
  // false.
  Count = std::min(Count, lines->TextLength() - Pos);
  if (Pos < 0 || Count <= 0) return false;
  const String old = lines->SubText(Pos + 1, Count);
  String t = old;
  if (Mode == 4) {
    // Title case looks at the character in front of the span too.
    Boolean prevLetter = Pos > 0 && IsCharAlpha(lines->CharAt(Pos));
    for (Char& ch : t) {
      const Boolean letter = IsCharAlpha(ch);
      if (letter) {
        String one(1, ch);
        ::ChangeCase(one, prevLetter ? ccLower : ccUpper);
        ch = one[0];
      }
      prevLetter = letter;
    }
  } else if (Mode >= 1 && Mode <= 3) {
    ::ChangeCase(t, static_cast<TChangeCase>(Mode));
  } else {
    return false;
  }
  // Text that already has the wanted case is not edited at all.
  if (t == old) return false;
  const TPoint kept = FCaretPos;
  const Integer ss = FSelStart, sl = FSelLength;
  BeginUpdate();
  try {
    ReplaceText(Pos, Count, t);
    SetCaretPos(kept);
    // The old offsets still fit as long as the case change keeps the length of the text.
    if (sl > 0) SetSelRange(ss, sl, true);
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
  // Reads the text back, because the replacement may not have been carried out.
  return GetLines()->SubText(Pos + 1, Count) != old;
}

void TCustomSyntaxMemo::ChangeSelectionCase(Integer Mode) {
  if (!HasSelection())
    ChangeCase(CaretStrPos(), 1, Mode);
  else if (FSelectionMode == msColumn)
    ChangeColumnCase(Mode);
  else
    ChangeCase(FSelStart, FSelLength, Mode);
}

void TCustomSyntaxMemo::ChangeColumnCase(Integer Mode) {
  // Works on a copy of the block, which gives every line the same bounds whatever the edits do to
  // the selection, and is put back at the end.
  const TRect b = FBlockRect;
  BeginUpdate();
  try {
    for (Integer l = b.Top; l <= std::min(b.Bottom, GetLines()->Count() - 1); ++l) {
      const Integer a = DisplayToCaret(TPoint{b.Left, l}).X;
      // The right edge is cut at the line length, so lines ending before the block are passed
      // over.
      const Integer e = std::min(LineLength(l), DisplayToCaret(TPoint{b.Right, l}).X);
      if (e > a) ChangeCase(CaretPosToStrPos(TPoint{a, l}), e - a, Mode);
    }
    SetBlockRect(b);
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

// ---- Clients and paired tokens ---------------------------------------------------------

TObject* TCustomSyntaxMemo::FindClientOfClass(TClass AClass) {
  TObject* inherited = nullptr;
  for (TObject* o : FClients) {
    // An exact match wins at once. Otherwise the last client of a derived class is returned, or
    // null if there is none.
    if (o->ClassType() == AClass) return o;
    if (o->InheritsFrom(AClass)) inherited = o;
  }
  return inherited;
}

Boolean TCustomSyntaxMemo::JumpToPairedToken() {
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (!c) return false;
  const Integer a = CaretStrPos();
  TTextRange* toEnd = nullptr;
  TTextRange* toStart = nullptr;
  // The first range whose start token holds the caret ends the search and beats any end token
  // found before, so where two tokens meet at the caret the jump goes forward. For end tokens the
  // first match is kept.
  for (Integer i = 0; i < c->RangeCount() && !toEnd; ++i) {
    TTextRange* r = c->GetRange(i);
    // Open ranges have no partner to jump to, and the index checks keep GetToken within the tokens
    // present.
    if (!r->IsClosed() || r->StartIdx >= c->TokenCount() || r->EndIdx >= c->TokenCount()) continue;
    TSyntToken* s = c->GetToken(r->StartIdx);
    TSyntToken* e = c->GetToken(r->EndIdx);
    if (s->StartPos <= a && a <= s->EndPos)
      toEnd = r;
    else if (!toStart && e->StartPos <= a && a <= e->EndPos)
      toStart = r;
  }
  if (toEnd) {
    SetCaretStrPos(c->GetToken(toEnd->EndIdx)->StartPos);
    return true;
  }
  if (toStart) {
    SetCaretStrPos(c->GetToken(toStart->StartIdx)->StartPos);
    return true;
  }
  return false;
}

// ---- Incremental search ---------------------------------------------------------------

void TCustomSyntaxMemo::StartIncSearch(Integer StartPos) {
  if (!HandleAllocated()) return;
  if (!Focused() && CanFocus()) SetFocus();
  FIncSearchActive = true;
  FIncSearchText.clear();
  const Integer t = GetLines()->TextLength();
  // -1 starts at the caret; other positions are limited to the text, and an empty text gives 0.
  FIncSearchStart = StartPos == -1 ? CaretStrPos() : std::max(std::min(StartPos, t - 1), 0);
  if (OnIncSearchChange) OnIncSearchChange(this, isStart);
}

void TCustomSyntaxMemo::SetIncSearchText(const String& S) {
  if (!FIncSearchActive) return;
  const String& text = GetLines()->Text();
  // A text that is not found changes nothing: the character that made it is dropped.
  const Integer at = S.empty() ? 0 : SearchText(text, S, FIncSearchStart + 1, FIncSearchBack, FIncSearchIgnoreCase);
  // SearchText gives a one-based position and 0 for no match. Each search begins at
  // FIncSearchStart and not at the last match, so a longer text may match at the same place and a
  // shorter one can go back.
  if (!S.empty() && at == 0) return;
  FIncSearchText = S;
  // The caret goes behind a match when searching forward and in front of it when searching
  // backward: a match of 3 characters at 11 gives 13 or 10. An empty text leaves the caret alone.
  if (!S.empty()) SetCaretStrPos(FIncSearchBack ? at - 1 : at - 1 + static_cast<Integer>(S.size()));
  if (OnIncSearchChange) OnIncSearchChange(this, isStrChange);
}

void TCustomSyntaxMemo::StopIncSearch() {
  if (!FIncSearchActive) return;
  // Cleared before the event, so a handler already sees the search as ended. The search text stays
  // until the next start clears it.
  FIncSearchActive = false;
  if (OnIncSearchChange) OnIncSearchChange(this, isStop);
}
