// The memo's text-changing operations: the read-only checks every change asks,
// the raw edits and their undo records, insertion, deletion and replacement,
// the clipboard, undo and redo, moving a block, the line break with auto-indent
// and block auto-close, and the line tools (comment, sort, move, duplicate,
// align tokens, case format).
//
// Every operation brackets itself in BeginUpdate/EndUpdate, so the outermost
// bracket is one undo group. Deletions remove only the writable pieces of a
// span; a replacement whose insertion is refused after its deletion puts the
// removed text back where the operation must not lose it (sorting, moving).
#include <algorithm>

#include "platform/gui/StdActns.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Clipboard.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/memo/vqExports.h"
#include "syntax/memo/vqSyntMemo.h"

namespace {

// Ends a memo's update bracket however the block inside it ends.
class TUpdateBracket {
 public:
  // Brackets nest: DeleteSelection, DeleteWritableParts and DeleteChars each open their own, and
  // the outer one stays open until its object leaves scope. Methods here can therefore call each
  // other freely and still form one undo group.
  explicit TUpdateBracket(TCustomSyntaxMemo* M) : FMemo(M) { FMemo->BeginUpdate(); }
  ~TUpdateBracket() { FMemo->EndUpdate(true); }
  // A copy would run the destructor twice for a single BeginUpdate and close the bracket too
  // early.
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  // Not owned; the memo must outlive the bracket.
  TCustomSyntaxMemo* FMemo;
};

// The break given to a line that has none. InsertText compares its text with it, and AlignTokens
// counts on its length of two when it cuts the last one off.
const String kCRLF = u"\r\n";

}  // namespace

// ---- Read-only protection -------------------------------------------------------------

Boolean TCustomSyntaxMemo::IsReadOnlyStyle(TStyleEntries* Styles) {
  // The last word wins: the lexer's default style gives the starting answer and each later entry
  // that carries ffReadOnly overrides it. A style without that flag leaves the answer as it is, so
  // a writable style lying over a read-only one makes the text writable again.
  Boolean r = false;
  if (TClientSyntAnalyzer* c = ClientAnalyzer())
    if (TSyntAnalyzer* lx = c->Owner())
      if (TSyntaxFormat* d = lx->DefaultStyle())
        if (d->GetFormatFlags().Contains(ffReadOnly)) r = d->GetReadOnly();
  if (Styles)
    for (Integer i = 0; i < Styles->Count(); ++i) {
      TSyntaxFormat* s = static_cast<TStyleEntry*>(Styles->Get(i))->Style;
      if (s && s->GetFormatFlags().Contains(ffReadOnly)) r = s->GetReadOnly();
    }
  return r;
}

// Next, which may be null, receives the position up to which this answer holds. WritablePieces and
// CanDeleteAt use it to step over whole runs instead of asking about each character.
Boolean TCustomSyntaxMemo::IsReadOnlyAt(Integer Pos, Integer* Next) {
  const Integer t = GetLines()->TextLength();
  Boolean anySource = ClientAnalyzer() || OnGetStyleEntry;
  for (TObject* o : FClients)
    if (dynamic_cast<IvqStyleProvider*>(o)) anySource = true;
  if (!anySource) {
    // Without style sources only the lexer's default style could speak, and there is none.
    if (Next) *Next = t;
    return false;
  }
  TStyleEntries list;
  const Integer n = GetStyleEntries(Pos, &list, 55, false);
  if (Next) *Next = n;
  return IsReadOnlyStyle(&list);
}

// The pieces come out in ascending order, never touch each other and stay inside the span. With
// Pos 10, Count 10 and 13 to 15 read-only, the answer is (10, 3) and (16, 4). A read-only memo or
// an empty span gives no pieces.
std::vector<std::pair<Integer, Integer>> TCustomSyntaxMemo::WritablePieces(Integer Pos, Integer Count) {
  std::vector<std::pair<Integer, Integer>> out;
  if (GetReadOnly() || Count <= 0) return out;
  const Integer end = Pos + Count;
  Integer p = Pos;
  while (p < end) {
    Integer next = end;
    const Boolean ro = IsReadOnlyAt(p, &next);
    // The step is at least one character, or the loop would hang on a run end that is not past p,
    // and it never leaves the span.
    next = std::min(std::max(next, p + 1), end);
    if (!ro) {
      // Two writable runs with different styles become one piece. ReplaceSpan depends on this to
      // recognise a wholly writable span by its single piece.
      if (!out.empty() && out.back().first + out.back().second == p)
        out.back().second += next - p;
      else
        out.emplace_back(p, next - p);
    }
    p = next;
  }
  return out;
}

// The handler is asked last and can overturn the answer of the styles, but it is not asked at all
// when the memo itself is read-only.
Boolean TCustomSyntaxMemo::CanInsertAt(Integer Pos) {
  if (GetReadOnly()) return false;
  const Boolean r = IsReadOnlyAt(Pos);
  Boolean allow = !r;
  // Text may follow the last writable character in front of a read-only span.
  if (r && Pos > 0) allow = !IsReadOnlyAt(Pos - 1);
  if (OnCanInsert) OnCanInsert(this, Pos, allow);
  return allow;
}

// One writable character is enough for true, so the answer does not promise that the whole span
// will go; WritablePieces decides that. An empty span is allowed without asking the handler, which
// lets ReplaceText with Count 0 work as a plain insertion.
Boolean TCustomSyntaxMemo::CanDeleteAt(Integer Pos, Integer Count) {
  if (GetReadOnly()) return false;
  if (Count == 0) return true;
  Boolean allow = false;
  const Integer end = Pos + Count;
  for (Integer p = Pos; p < end;) {
    Integer next = end;
    if (!IsReadOnlyAt(p, &next)) {
      allow = true;
      break;
    }
    // A run that does not advance ends the search, and the rest of the span counts as read-only.
    if (next <= p) break;
    p = next;
  }
  if (OnCanDelete) OnCanDelete(this, Pos, Count, allow);
  return allow;
}

// Position and text are passed by reference because the handler may change both. Callers have to
// record and insert the values as they stand after this call, and must expect the text to have
// become empty.
Boolean TCustomSyntaxMemo::MayInsert(Integer& Pos, String& S) {
  Boolean accept = CanInsertAt(Pos);
  if (OnBeforeInsert) OnBeforeInsert(this, Pos, S, accept);
  return accept;
}

// Like MayInsert, this may change its arguments. Unlike CanDeleteAt it refuses an empty span, so
// after true there is at least one character to remove. In a text of 10 characters, a handler's
// Pos 8 and Count 5 become 8 and 2.
Boolean TCustomSyntaxMemo::MayDelete(Integer& Pos, Integer& Count) {
  Boolean accept = CanDeleteAt(Pos, Count);
  if (OnBeforeDelete) OnBeforeDelete(this, Pos, Count, accept);
  if (accept) {
    // A handler may move the span: it is kept inside the text.
    const Integer t = GetLines()->TextLength();
    Pos = std::clamp(Pos, 0, t);
    Count = std::clamp(Count, 0, t - Pos);
    accept = Count > 0;
  }
  return accept;
}

// For a column block one deletable row is enough; rows that are read-only or too short do not
// block the others.
Boolean TCustomSyntaxMemo::CanDeleteSelection() {
  if (!HasSelection()) return false;
  if (FSelectionMode != msColumn) return CanDeleteAt(FSelStart, FSelLength);
  TSyntMemoStrings* lines = GetLines();
  for (Integer l = FBlockRect.Top; l <= std::min(FBlockRect.Bottom, lines->Count() - 1); ++l) {
    // The block's edges are display columns, while text is addressed by character, so both edges
    // are converted for every line because tabs differ. On a line of 5 characters without tabs,
    // Left 3 and Right 9 give a = 3 and e = 5, two characters.
    const Integer a = DisplayToCaret(TPoint{FBlockRect.Left, l}).X, len = LineLength(l);
    if (a >= len) continue;
    const Integer e = std::min(len, DisplayToCaret(TPoint{FBlockRect.Right, l}).X);
    if (CanDeleteAt(CaretPosToStrPos(TPoint{a, l}), e - a)) return true;
  }
  return false;
}

// ---- Raw edits ---------------------------------------------------------------------

void TCustomSyntaxMemo::DoInsertText(Integer Pos, const String& S) {
  // Cleared before the edit so that the caller can see afterwards whether the caret was already
  // placed during it. The raw edits ask no permission and write no undo record, which is why Undo
  // and Redo can replay through them.
  FCaretMovedFlag = false;
  GetLines()->InsertAt(S, Pos);
}

void TCustomSyntaxMemo::DoDeleteText(Integer Pos, Integer Count) {
  FCaretMovedFlag = false;
  GetLines()->DeleteAt(Pos, Count);
}

// Kind 1 is a removal. Kind 0 is an insertion, or a replacement when RemovedText is filled too.
// CaretAfter decides whether the caret lands behind or in front of the text that undo or redo
// brings back.
void TCustomSyntaxMemo::AddUndoRecord(Byte Kind, const String& InsertedText, Boolean CaretAfter, Integer Pos,
                                      const String& RemovedText) {
  GetLines()->AddUndo(Kind, Pos, InsertedText, RemovedText, CaretAfter);
}

namespace {

// Deletes the writable pieces of [Start, Start + N) from the last to the first,
// each asked through MayDelete and recorded with what really went; answers the
// number of characters removed.
Integer DeletePieces(TCustomSyntaxMemo* M, Integer Start, Integer N, Boolean CaretAfter) {
  // Going from the last piece to the first keeps the offsets of the pieces still to come valid. A
  // piece that MayDelete refuses is skipped and the others still go.
  Integer total = 0;
  const auto pieces = M->WritablePieces(Start, N);
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    Integer pos = it->first, cnt = it->second;
    if (!M->MayDelete(pos, cnt)) continue;
    // Offsets count from zero but SubText and CharAt count from one, hence the + 1. The text must
    // be read before it is deleted, since the undo record needs it.
    const String gone = M->GetLines()->SubText(pos + 1, cnt);
    M->AddUndoRecord(1, u"", CaretAfter, pos, gone);
    M->DoDeleteText(pos, cnt);
    total += cnt;
  }
  return total;
}

}  // namespace

// ---- Insertion, deletion, replacement ------------------------------------------------

String TCustomSyntaxMemo::PaddingFor(TPoint P) {
  const Integer n = std::max(GetLines()->Count(), 1);
  if (P.Y < n && P.X <= LineLength(P.Y)) return u"";
  if (P.Y < n) return String(static_cast<size_t>(P.X - LineLength(P.Y)), u' ');
  String s;
  for (Integer i = 0; i < P.Y - n + 1; ++i) s += kCRLF;
  s.append(static_cast<size_t>(std::max(P.X, 0)), u' ');
  return s;
}

void TCustomSyntaxMemo::InsertText(const String& S) {
  // A selection that cannot be deleted at all stops the insertion, even when the options would not
  // overwrite it.
  if (HasSelection() && !CanDeleteSelection()) return;
  if (!CanInsertAt(CaretStrPos())) return;
  // Typed into a word of a synchronised group, the text goes into every word of it.
  if (!HasSelection() && FCaretPos.X <= LineLength(FCaretPos.Y) && SyncedEdit(CaretStrPos(), 0, S)) return;
  String text = S;
  // A single-line memo takes each break character as a blank, so a CR LF pair becomes two.
  if (!FMultiLine)
    for (Char& c : text)
      if (c == u'\r' || c == u'\n') c = u' ';
  TUpdateBracket bracket(this);
  if (HasSelection() && FOptions.Contains(soOverwriteBlocks)) DeleteSelection();
  // The padding is worked out only after the selection is gone, because the deletion moves the
  // caret. A bare line break gets none, so breaking a line with the caret beyond its end leaves no
  // trailing blanks.
  if (text != kCRLF) {
    text = PaddingFor(FCaretPos) + text;
  } else if (FCaretPos.Y >= GetLines()->Count() && FOptionsEx.Contains(soVirtualCaretPos)) {
    // Below the last line a virtual caret just moves down; the missing lines are created by
    // PaddingFor once real text is typed there.
    SetCaretPos(TPoint{0, FCaretPos.Y + 1});
    return;
  }
  Integer pos = CaretStrPos();
  // The caret moves only when the text really went in.
  if (!MayInsert(pos, text) || text.empty()) return;
  AddUndoRecord(0, text, true, pos);
  DoInsertText(pos, text);
  if (!FCaretMovedFlag) SetCaretStrPos(pos + static_cast<Integer>(text.size()));
}

void TCustomSyntaxMemo::DeleteChars(Integer Count) {
  TSyntMemoStrings* lines = GetLines();
  const Integer p = CaretStrPos();
  Integer start, n;
  // A negative count deletes backwards from the caret, a positive one forwards. Both are cut to
  // the text: at offset 8 of 10 characters, Count 5 removes 2.
  if (Count < 0) {
    if (p == 0) return;
    n = std::min(-Count, p);
    start = p - n;
  } else {
    start = p;
    n = Count;
  }
  n = std::min(n, lines->TextLength() - start);
  if (n <= 0) return;
  // Surrogate pairs are not split.
  if (lines->IsLeadByteAt(start + 1) == 2) {
    --start;
    ++n;
  }
  if (lines->IsLeadByteAt(start + n + 1) == 2) ++n;
  if (!CanDeleteAt(start, n)) return;
  TUpdateBracket bracket(this);
  // Nor CR LF pairs.
  if (lines->CharAt(start + n) == u'\r' && lines->CharAt(start + n + 1) == u'\n') ++n;
  // Example: in "ab\r\ncd" a backspace at offset 4 starts as offset 3, length 1, which is only the
  // LF. The CR in front of it is taken in, giving offset 2, length 2.
  if (start > 0 && lines->CharAt(start) == u'\r' && lines->CharAt(start + 1) == u'\n') {
    --start;
    ++n;
  }
  // Undoing a backspace leaves the caret behind the restored text, undoing a forward delete leaves
  // it in front, each where it was before the key.
  const Integer gone = DeletePieces(this, start, n, Count < 0);
  // Read-only characters may survive inside the span, and after a backwards deletion the caret
  // stays behind them. Five characters back from 10 with two of them read-only: start 5, gone 3,
  // caret 7.
  if (gone > 0 && !FCaretMovedFlag) SetCaretStrPos(Count < 0 ? start + n - gone : start);
}

namespace {

// The replacement: the writable pieces of the span go, S goes in where the
// first of them was. Atomic: when the insertion is refused, the removed text
// is put back, so the operation changes nothing.
Boolean ReplaceSpan(TCustomSyntaxMemo* M, Integer Pos, Integer Count, const String& S, Boolean Atomic) {
  // False comes from a refused CanDeleteAt or, in atomic mode, from a span with read-only parts. A
  // refused insertion still answers true, so the result does not tell whether S went in.
  if (!M->CanDeleteAt(Pos, Count)) return false;
  TSyntMemoStrings* lines = M->GetLines();
  M->BeginUpdate();
  try {
    const auto pieces = Count > 0 ? M->WritablePieces(Pos, Count) : std::vector<std::pair<Integer, Integer>>{};
    Integer ip = Pos;
    String removed;
    Integer removedAt = -1;
    // The span is wholly writable, so its removal can share one undo record with the insertion.
    // The removed text is only kept here; which record is written depends on whether the insertion
    // is accepted.
    if (pieces.size() == 1 && pieces[0].first == Pos && pieces[0].second == Count) {
      Integer p = Pos, c = Count;
      if (M->MayDelete(p, c)) {
        removed = lines->SubText(p + 1, c);
        removedAt = p;
        M->DoDeleteText(p, c);
        ip = p;
      }
    } else if (!pieces.empty()) {
      ip = pieces.front().first;
      if (Atomic) {
        // A partly read-only span cannot be replaced as a whole.
        M->EndUpdate(true);
        return false;
      }
      // DeletePieces records each piece by itself. The variable removed stays empty and removedAt
      // stays -1, so the insertion below gets its own record.
      DeletePieces(M, Pos, Count, true);
    }
    String s = S;
    Integer at = ip;
    // The text is tested again because the handler behind MayInsert may have emptied it.
    const Boolean ins = !s.empty() && M->MayInsert(at, s) && !s.empty();
    // Only an insertion at the very place of the removal fits into one record. If the handler
    // moved it, the removal is recorded first and the insertion second, and undo takes them back
    // in reverse order.
    if (ins && at == removedAt) {
      M->DoInsertText(at, s);
      M->AddUndoRecord(0, s, true, at, removed);
    } else {
      if (!removed.empty()) {
        // Restoring the text raw, with no record for either step, leaves the undo list as if
        // nothing had happened.
        if (!ins && Atomic) {
          // Put the text back: the operation must not lose it.
          M->DoInsertText(removedAt, removed);
        } else {
          M->AddUndoRecord(1, u"", true, removedAt, removed);
        }
      }
      if (ins) {
        M->DoInsertText(at, s);
        M->AddUndoRecord(0, s, true, at);
      }
    }
  } catch (...) {
    M->EndUpdate(true);
    throw;
  }
  M->EndUpdate(true);
  return true;
}

}  // namespace

// Not atomic: read-only parts of the span stay, and if the insertion is refused the removal still
// stands and can be undone.
Boolean TCustomSyntaxMemo::ReplaceText(Integer Pos, Integer Count, const String& S) {
  return ReplaceSpan(this, Pos, Count, S, false);
}

// The ranges may come in any order and may overlap. Sorting and merging makes sure no character is
// deleted twice: (0, 4) and (2, 5) become (0, 7).
void TCustomSyntaxMemo::DeleteWritableParts(const std::vector<std::pair<Integer, Integer>>& Ranges) {
  std::vector<std::pair<Integer, Integer>> all;
  for (const auto& r : Ranges)
    for (const auto& p : WritablePieces(r.first, r.second)) all.push_back(p);
  std::sort(all.begin(), all.end());
  std::vector<std::pair<Integer, Integer>> merged;
  for (const auto& p : all) {
    if (!merged.empty() && p.first <= merged.back().first + merged.back().second)
      merged.back().second = std::max(merged.back().first + merged.back().second, p.first + p.second) -
                             merged.back().first;
    else
      merged.push_back(p);
  }
  TUpdateBracket bracket(this);
  // From the last range to the first, so that a deletion does not shift the ranges still waiting.
  // DeleteChars works from the caret, which is therefore set before each call.
  for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
    SetCaretStrPos(it->first);
    DeleteChars(it->second);
  }
}

void TCustomSyntaxMemo::DeleteSelection() {
  if (!CanDeleteSelection()) return;
  TSyntMemoStrings* lines = GetLines();
  TUpdateBracket bracket(this);
  std::vector<std::pair<Integer, Integer>> spans;
  if (FSelectionMode == msColumn) {
    // A copy, because the corners are still needed after edits and caret moves that may change the
    // block.
    const TRect b = FBlockRect;
    for (Integer l = std::min(b.Bottom, lines->Count() - 1); l >= b.Top; --l) {
      const Integer a = DisplayToCaret(TPoint{b.Left, l}).X, len = LineLength(l);
      if (a >= len) continue;
      const Integer e = std::min(len, DisplayToCaret(TPoint{b.Right, l}).X);
      spans.emplace_back(CaretPosToStrPos(TPoint{a, l}), e - a);
    }
    DeleteWritableParts(spans);
    // The column is converted again after the deletion, since the characters of the top line have
    // changed.
    SetCaretPos(TPoint{DisplayToCaret(TPoint{b.Left, b.Top}).X, b.Top});
  } else {
    // The start is kept because DeleteWritableParts moves the caret, and the selection need not
    // survive that.
    const Integer s = FSelStart;
    spans.emplace_back(s, FSelLength);
    DeleteWritableParts(spans);
    if (!FCaretMovedFlag) SetCaretStrPos(s);
  }
  ResetSelection();
}

void TCustomSyntaxMemo::SelectAll() { SetSelRange(0, GetLines()->TextLength(), true); }

// ---- Clipboard ------------------------------------------------------------------------

void TCustomSyntaxMemo::CopyToClipboard() {
  if (!HasSelection()) return;
  // The RTF exporter is handled through its plain-text base class. The memo and the selection-only
  // mode have to be set before the copy is made.
  std::unique_ptr<TPlainTextSyntExport> e(FOptions.Contains(soCopyAsRTF) ? new TRTFSyntExport(nullptr)
                                                                          : new TPlainTextSyntExport(nullptr));
  e->SetSyntMemo(this);
  e->SetExportType(etSelection);
  e->CopyToClipboard();
}

void TCustomSyntaxMemo::CutToClipboard() {
  // The copy comes first, while the text is still there. With a read-only selection the clipboard
  // is still filled, and DeleteSelection then leaves the text alone.
  CopyToClipboard();
  DeleteSelection();
}

namespace {

// CR, LF and CR LF each end one row. A break at the very end adds no empty row: "a\r\nb\r\n" gives
// two rows, "a\n\n" gives "a" and an empty one.
std::vector<String> SplitRows(const String& T) {
  std::vector<String> rows;
  String cur;
  for (size_t i = 0; i < T.size(); ++i) {
    const Char c = T[i];
    if (c == u'\r' || c == u'\n') {
      rows.push_back(cur);
      cur.clear();
      if (c == u'\r' && i + 1 < T.size() && T[i + 1] == u'\n') ++i;
    } else {
      cur += c;
    }
  }
  // An empty text still gives one row, so callers may use the last row without a check.
  if (!cur.empty() || rows.empty()) rows.push_back(cur);
  return rows;
}

}  // namespace

void TCustomSyntaxMemo::PasteFromClipboard() {
  if (!IsClipboardFormatAvailable(CF_TEXT) && !IsClipboardFormatAvailable(CF_UNICODETEXT)) return;
  String t;
  if (FOptionsEx.Contains(soSmartPaste))
    GetClipboardTextBest(GetCharset(), t);
  else
    GetClipboardText(GetCharset(), t);
  if (t.empty() || !CanInsertAt(CaretStrPos())) return;
  TSyntMemoStrings* lines = GetLines();
  TUpdateBracket bracket(this);
  const Integer p0 = CaretStrPos();
  // Type 2 marks a column block: its rows go side by side into successive lines instead of as
  // running text.
  if (GetClipboardBlockType() == 2) {
    const std::vector<String> rows = SplitRows(t);
    if (HasSelection() && FOptions.Contains(soOverwriteBlocks)) DeleteSelection();
    TStringList list;
    for (const String& r : rows) list.Add(r);
    const TPoint c = FCaretPos;
    const Integer a = InsertColumnBlock(&list, c);
    // InsertColumnBlock answers the offset behind the last row it inserted, or 0 when nothing went
    // in and there is nothing to convert.
    if (FTabMode != tmTabChar && a > 0) TabsToSpaces(p0 + 1, a);
    // The caret goes behind the block's last row.
    SetCaretPos(TPoint{c.X + static_cast<Integer>(rows.back().size()), c.Y + static_cast<Integer>(rows.size()) - 1});
    return;
  }
  const Integer len0 = lines->TextLength();
  InsertText(t);
  if (lines->TextLength() == len0 || FTabMode == tmTabChar) return;
  // InsertText leaves the caret behind the pasted text, so its start is found by counting back its
  // length.
  const Integer e = CaretStrPos(), s = std::max(e - static_cast<Integer>(t.size()), 0);
  const Integer before = lines->TextLength();
  TabsToSpaces(s + 1, e);
  // Each tab turned into blanks can change the length, and the caret moves by the difference.
  // Pasting "\tx" at offset 0 with the next stop four columns away gives e = 2, a growth of 3 and
  // the caret at 5.
  SetCaretStrPos(e + lines->TextLength() - before);
}

Boolean TCustomSyntaxMemo::CanPaste() {
  Boolean has = false;
  try {
    has = IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT);
  } catch (...) {
    return false;
  }
  if (!has) return false;
  // InsertText refuses to work over a selection that cannot be deleted, so that decides here too.
  if (HasSelection()) return CanDeleteSelection();
  return CanInsertAt(CaretStrPos());
}

// Both positions count from one and ToPos is included; -1 stands for the end of the text.
void TCustomSyntaxMemo::TabsToSpaces(Integer FromPos, Integer ToPos) {
  TSyntMemoStrings* lines = GetLines();
  if (ToPos == -1) ToPos = lines->TextLength();
  ToPos = std::min(ToPos, lines->TextLength());
  TUpdateBracket bracket(this);
  // Going backwards keeps the positions of the remaining tabs valid, and the tabs in front of the
  // current one still have their full width when its column is measured.
  for (Integer i = ToPos; i >= std::max(FromPos, 1); --i) {
    if (lines->CharAt(i) != u'\t') continue;
    const TPoint p = StrPosToCaretPos(i - 1);
    const Integer d = CaretToDisplay(p).X;
    // A tab at display column 5 with the next stop at 8 becomes 3 blanks. Going through
    // ReplaceText leaves read-only tabs alone and makes each change undoable.
    const Integer stop = NextTabPos(d, i);
    ReplaceText(i - 1, 1, String(static_cast<size_t>(std::max(stop - d, 0)), u' '));
  }
}

// P.X is a character position, the same on every line whatever the tabs before it. The answer is
// the offset behind the last row inserted, or 0 if none was.
Integer TCustomSyntaxMemo::InsertColumnBlock(TStrings* Rows, TPoint P) {
  TSyntMemoStrings* lines = GetLines();
  Integer result = 0;
  TUpdateBracket bracket(this);
  for (Integer i = 0; i < Rows->Count(); ++i) {
    const Integer line = P.Y + i;
    String row = Rows->Strings(i);
    Integer pos;
    if (line < lines->Count()) {
      const Integer len = LineLength(line);
      // The blanks join the row itself, so padding and text are one insertion and one undo record.
      // With P.X 5 on a line of 3 characters, two blanks and the row go in at column 3.
      if (P.X > len) row.insert(0, static_cast<size_t>(P.X - len), u' ');
      pos = CaretPosToStrPos(TPoint{std::min(P.X, len), line});
    } else {
      // Below the last line the missing lines are added.
      row = PaddingFor(TPoint{P.X, line}) + row;
      pos = lines->TextLength();
    }
    if (row.empty()) continue;
    // A refused row is skipped and the rest still go in. Offsets are worked out anew for each
    // line, so earlier insertions do not disturb later ones.
    if (!MayInsert(pos, row)) continue;
    DoInsertText(pos, row);
    AddUndoRecord(0, row, true, pos);
    result = pos + static_cast<Integer>(row.size());
  }
  return result;
}

// ---- Undo and redo ---------------------------------------------------------------------

Boolean TCustomSyntaxMemo::CanUndo() const { return GetLines()->UndoCount() - GetLines()->RedoCount() > 0; }
// Done and undone records share one list, and the last RedoCount of them are waiting for redo.
// With 5 records and 2 undone, indexes 0 to 2 can be undone, 3 and 4 redone.
Boolean TCustomSyntaxMemo::CanRedo() const { return GetLines()->RedoCount() > 0; }
void TCustomSyntaxMemo::ClearUndo() { GetLines()->ClearUndo(); }

// Tells whether two neighbouring records belong to one run of typing or deleting, so that grouped
// undo can take them together. Prev must be the older of the two.
Boolean TCustomSyntaxMemo::SameUndoRun(TUndoRec* Prev, TUndoRec* Cur) const {
  if (Prev->Kind != Cur->Kind) return false;
  // Backspaces move left: one removing offset 9 and then one removing offset 8 match, because 8 +
  // 1 is 9. Forward deletes stay at the same offset. For typing, "a" at 5 and then "b" at 6 match,
  // because 6 - 1 is 5; replacements never join.
  if (Cur->Kind == 1)
    return Cur->Pos + (Cur->CaretAfter ? static_cast<Integer>(Prev->RemovedText.size()) : 0) == Prev->Pos;
  // Typed text: each record right behind the one before.
  return Cur->Pos - (Cur->CaretAfter ? static_cast<Integer>(Prev->InsertedText.size()) : 0) == Prev->Pos &&
         Prev->RemovedText.empty() && Cur->RemovedText.empty();
}

Integer TCustomSyntaxMemo::UndoOne() {
  TSyntMemoStrings* lines = GetLines();
  // The newest record not yet undone. Raising RedoCount hands it over to redo; the raw edits below
  // add no record of their own.
  TUndoRec* r = lines->UndoRec(lines->UndoCount() - lines->RedoCount() - 1);
  lines->SetRedoCount(lines->RedoCount() + 1);
  if (r->Kind == 1) {
    DoInsertText(r->Pos, r->RemovedText);
  } else {
    DoDeleteText(r->Pos, static_cast<Integer>(r->InsertedText.size()));
    if (!r->RemovedText.empty()) DoInsertText(r->Pos, r->RemovedText);
  }
  // For a plain insertion RemovedText is empty, so the caret returns to where the typing began.
  return r->CaretAfter ? r->Pos + static_cast<Integer>(r->RemovedText.size()) : r->Pos;
}

Integer TCustomSyntaxMemo::RedoOne() {
  TSyntMemoStrings* lines = GetLines();
  // The oldest undone record, the one UndoOne took back last.
  TUndoRec* r = lines->UndoRec(lines->UndoCount() - lines->RedoCount());
  lines->SetRedoCount(lines->RedoCount() - 1);
  // A replacement is replayed as removal and then insertion, the mirror image of UndoOne.
  if (r->Kind == 0) {
    if (!r->RemovedText.empty()) DoDeleteText(r->Pos, static_cast<Integer>(r->RemovedText.size()));
    DoInsertText(r->Pos, r->InsertedText);
    return r->CaretAfter ? r->Pos + static_cast<Integer>(r->InsertedText.size()) : r->Pos;
  }
  DoDeleteText(r->Pos, static_cast<Integer>(r->RemovedText.size()));
  return r->Pos;
}

// One call takes back a whole group, and with soGroupUndo also the earlier groups that continue
// the same run. The caret ends where the last record taken back puts it.
void TCustomSyntaxMemo::Undo() {
  if (!CanUndo()) return;
  TSyntMemoStrings* lines = GetLines();
  TUpdateBracket bracket(this);
  Integer c = CaretStrPos();
  Boolean more;
  do {
    // The neighbours are compared before UndoOne runs, because it changes RedoCount and with it
    // this index.
    const Integer i = lines->UndoCount() - lines->RedoCount() - 1;
    more = false;
    if (i > 0) {
      TUndoRec* cur = lines->UndoRec(i);
      TUndoRec* prev = lines->UndoRec(i - 1);
      more = cur->Group == prev->Group || (FOptions.Contains(soGroupUndo) && SameUndoRun(prev, cur));
    }
    if (i >= 0) c = UndoOne();
  } while (more);
  ResetSelection();
  SetCaretStrPos(c);
}

void TCustomSyntaxMemo::Redo() {
  if (!CanRedo()) return;
  TSyntMemoStrings* lines = GetLines();
  TUpdateBracket bracket(this);
  Integer c = CaretStrPos();
  Boolean more;
  do {
    const Integer i = lines->UndoCount() - lines->RedoCount();
    more = false;
    // There is a next record to compare only while at least two are waiting. The comparison runs
    // before RedoOne, which moves the index.
    if (lines->RedoCount() >= 2) {
      TUndoRec* cur = lines->UndoRec(i);
      TUndoRec* next = lines->UndoRec(i + 1);
      more = cur->Group == next->Group || (FOptions.Contains(soGroupRedo) && SameUndoRun(cur, next));
    }
    if (lines->RedoCount() > 0) c = RedoOne();
  } while (more);
  ResetSelection();
  SetCaretStrPos(c);
}

// ---- Moving a block ------------------------------------------------------------------

namespace {

// The rows of a column selection, one per line of the block.
std::vector<String> ColumnRows(TCustomSyntaxMemo* M) {
  // Every line of the block gets a row, an empty one if the line is too short or missing. The rows
  // keep their vertical places when they are inserted elsewhere.
  std::vector<String> rows;
  const TRect b = M->BlockRect();
  TSyntMemoStrings* lines = M->GetLines();
  for (Integer l = b.Top; l <= b.Bottom; ++l) {
    if (l >= lines->Count()) {
      rows.emplace_back();
      continue;
    }
    const Integer a = M->DisplayToCaret(TPoint{b.Left, l}).X, len = M->LineLength(l);
    const Integer e = std::min(len, M->DisplayToCaret(TPoint{b.Right, l}).X);
    rows.push_back(a < len ? lines->SubText(lines->LineStart(l) + a, e - a) : String());
  }
  return rows;
}

}  // namespace

void TCustomSyntaxMemo::MoveSelectionTo(TPoint P, Boolean Copy) {
  TSyntMemoStrings* lines = GetLines();
  // All refusals are checked before anything changes: a drop onto the selection itself, outside
  // the text, with nothing selected, a move of text that cannot be deleted, or a target that takes
  // no text.
  if (IsInBlock(P) || P.Y < 0 || (P.Y >= lines->Count() && !FOptionsEx.Contains(soVirtualCaretPos)) ||
      !HasSelection() || (!Copy && !CanDeleteSelection()) || !CanInsertAt(CaretPosToStrPos(P)))
    return;
  if (FOptions.Contains(soKeepCaretInText)) P.X = std::min(P.X, LineLength(P.Y));
  TUpdateBracket bracket(this);
  if (FSelectionMode == msColumn) {
    const TRect b = FBlockRect;
    // Read before the deletion, which would take the text away.
    const std::vector<String> rows = ColumnRows(this);
    const Integer topWidth = static_cast<Integer>(rows.front().size());
    if (!Copy && P.Y >= b.Top && P.Y <= b.Bottom) {
      // Dropped to the right of the block on one of its own lines, the target shifts left by what
      // the deletion takes from that line. A block from 2 to 5 and a drop at 8 on a line of 10
      // give 8 - 3 = 5; on a short line only the characters really there count.
      const Integer r = DisplayToCaret(TPoint{b.Right, P.Y}).X, l = DisplayToCaret(TPoint{b.Left, P.Y}).X;
      if (P.X >= r) P.X -= std::min(r, LineLength(P.Y)) - std::min(l, LineLength(P.Y));
    }
    if (!Copy) DeleteSelection();
    TStringList list;
    for (const String& r : rows) list.Add(r);
    InsertColumnBlock(&list, P);
    const Integer last = P.Y + static_cast<Integer>(rows.size()) - 1;
    SetCaretPos(TPoint{P.X + static_cast<Integer>(rows.back().size()), last});
    // The block is kept in display columns, so the edges are converted once the text is in. Its
    // width comes from the first row.
    const Integer left = CaretToDisplay(P).X;
    const Integer right = CaretToDisplay(TPoint{P.X + topWidth, P.Y}).X;
    SetBlockRect(TRect{left, P.Y, right, last});
    return;
  }
  const String pad = PaddingFor(P);
  Integer pos = CaretPosToStrPos(P);
  const String t = SelText();
  // Copies, because the handler behind MayDelete may change the span.
  Integer ss = FSelStart, sl = FSelLength;
  Boolean moved = false;
  if (!Copy && MayDelete(ss, sl)) {
    const String gone = lines->SubText(ss + 1, sl);
    // Text removed in front of the target moves it left: 4 characters from offset 2 and a target
    // at 10 give 6. A target inside the removed span ends up at its start.
    if (ss < pos) pos -= std::min(sl, pos - ss);
    AddUndoRecord(1, u"", true, ss, gone);
    DoDeleteText(ss, sl);
    FSelLength = 0;
    moved = true;
  }
  String s = pad + t;
  if (MayInsert(pos, s)) {
    AddUndoRecord(0, s, true, pos);
    DoInsertText(pos, s);
    // Only the moved text is selected, not the padding that leads up to it.
    SetSelection(pos + static_cast<Integer>(pad.size()), static_cast<Integer>(t.size()), false);
  } else if (moved) {
    // The drop was refused after the text left its place: it goes back.
    const String gone = t;
    // The removal is already recorded, so the return needs a record as well. Without it, undo
    // would insert the text a second time.
    AddUndoRecord(0, gone, true, ss);
    DoInsertText(ss, gone);
    SetSelection(ss, static_cast<Integer>(gone.size()), false);
  }
}

// ---- Line break, auto-indent and auto-close ------------------------------------------

Integer TCustomSyntaxMemo::IndentColumnOf(const String& S) {
  // The display column where the line's text begins. With a tab stop at 4, a blank and a tab in
  // front of the text give 4, not 5.
  const Boolean zero = FOptionsEx.Contains(soAllowZeroTab);
  Integer col = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c == u'\t')
      col = FTabList->NextTabStop(col, zero && i > 0 && IsNotBlank(S[i - 1]));
    else if (c == u' ')
      ++col;
    else
      return col;
  }
  // An empty or blank line has no indentation to report; InsertLineBreak turns the -1 into 0.
  return -1;
}

// Tabs are used as long as they do not pass Width, and blanks fill the rest. Width 10 with stops
// every 4 columns gives two tabs and two blanks.
String TCustomSyntaxMemo::MakeIndentString(Integer Width, Boolean SpacesOnly) {
  String s;
  if (FOptions.Contains(soOptimalFill) && !SpacesOnly && FTabMode != tmSpaces) {
    Integer col = 0;
    for (;;) {
      const Integer next = FTabList->NextTabStop(col, false);
      // The second test ends the loop if the tab list stops advancing.
      if (next > Width || next <= col) break;
      s += u'\t';
      col = next;
    }
    s.append(static_cast<size_t>(std::max(Width - col, 0)), u' ');
    return s;
  }
  return String(static_cast<size_t>(std::max(Width, 0)), u' ');
}

String TCustomSyntaxMemo::LineText(Integer Line) {
  TSyntMemoStrings* lines = GetLines();
  // A line outside the text reads as empty, so callers need no range check. The line break is not
  // part of the answer.
  if (Line < 0 || Line >= lines->Count()) return u"";
  return lines->SubText(lines->LineStart(Line), lines->LineLength(Line));
}

void TCustomSyntaxMemo::InsertLineBreak(Integer Indent, Boolean KeepCaret, Boolean Soft) {
  if (!FMultiLine) return;
  TSyntMemoStrings* lines = GetLines();
  const Integer pos = CaretStrPos();
  const Byte lbs = lines->LineBreakStyle();
  // Soft matters only when the text's style is neither CR nor LF; the break is then a lone LF.
  const String lb = lbs == lbsCR ? u"\r" : lbs == lbsLF ? u"\n" : Soft ? u"\n" : kCRLF;
  String closing;
  Integer maxIndent = 0;
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (!HasSelection() && c && !FOptionsEx.Contains(soDisableAutoClose)) {
    const Integer ti = c->TokenAtPos(pos);
    // Blocks are closed only when the caret is not within a token: either none is there or one
    // ends exactly at the caret. A break inside a string or comment token stays a plain break.
    if (ti < 0 || c->GetToken(ti)->EndPos == pos) {
      Boolean completed = false;
      for (Integer i = c->OpenRangeCount() - 1; i >= 0; --i) {
        TTextRange* r = c->OpenRanges(i);
        TTagBlockCondition* rule = r->Rule;
        if (!rule || rule->GetAutoCloseMode() == acmDisabled || rule->GetAutoCloseText().empty()) continue;
        // The range must have opened before the caret. Its token index is checked first, since it
        // may not fit the present token list.
        if (r->StartIdx < 0 || r->StartIdx >= c->TokenCount() || c->GetToken(r->StartIdx)->StartPos >= pos)
          continue;
        if (!completed && !c->IsFinished()) {
          // The ranges still open are only known once the analysis has finished.
          completed = true;
          c->CompleteAnalysis();
          // Finishing the analysis may change the list of open ranges, so the walk starts again
          // from its end; completed keeps this to a single restart.
          i = c->OpenRangeCount();
          continue;
        }
        completed = true;
        TTextRange* target = r;
        // The search runs on without stopping, so the last range that opened before the caret with
        // the same rule or the same end condition is the one closed.
        if (rule->GetAutoCloseMode() == acmCloseNearest)
          for (Integer k = i + 1; k < c->OpenRangeCount(); ++k) {
            TTextRange* o = c->OpenRanges(k);
            if (o->Rule && o->StartIdx >= 0 && o->StartIdx < c->TokenCount() &&
                c->GetToken(o->StartIdx)->StartPos < pos &&
                (o->Rule == rule || (o->Rule->BlockEndCond() && o->Rule->BlockEndCond() == rule->BlockEndCond())))
              target = o;
          }
        // The closing text takes the indentation of the line where its range begins.
        const Integer line = StrPosToCaretPos(c->GetToken(target->StartIdx)->StartPos).Y;
        const Integer g = std::max(IndentColumnOf(LineText(line)), 0);
        maxIndent = std::max(maxIndent, g);
        const String text = c->GetAutoCloseText(target, String(static_cast<size_t>(g), u' '));
        if (text.empty()) continue;
        closing += lb + text;
        if (!FOptionsEx.Contains(soMultiAutoClose)) break;
      }
    }
  }
  if (!closing.empty()) {
    // The new caret line is indented one block step deeper than the deepest range closed: an
    // indentation of 4 and a block step of 2 give 6.
    const Integer ind = maxIndent + FBlockIndent;
    const String head = PaddingFor(FCaretPos) + lb + (ind > 0 ? MakeIndentString(ind, false) : String());
    TUpdateBracket bracket(this);
    // Break, indentation and closing text go in as one replacement. The caret is set behind head,
    // on the empty line between the opening and the closing text.
    if (ReplaceText(pos, 0, head + closing) && !KeepCaret) SetCaretStrPos(pos + static_cast<Integer>(head.size()));
    return;
  }
  const TPoint kept = FCaretPos;
  InsertText(Indent <= 0 ? lb : lb + MakeIndentString(Indent, false));
  if (KeepCaret) SetCaretPos(kept);
}

// ---- Line tools ------------------------------------------------------------------------

Integer TCustomSyntaxMemo::GetSelectedLineRange(Integer& FirstLine, Integer& LastLine) {
  // Lines are counted from zero and the answer is their number, at least 1. A column block or a
  // virtual caret may reach below the text, so callers check or cut the range.
  if (FSelectionMode == msColumn && HasSelection()) {
    FirstLine = FBlockRect.Top;
    LastLine = FBlockRect.Bottom;
  } else if (FSelLength > 0) {
    FirstLine = StrPosToCaretPos(FSelStart).Y;
    const TPoint e = StrPosToCaretPos(FSelStart + FSelLength);
    LastLine = e.Y;
    if (e.X == 0 && e.Y > FirstLine) --LastLine;
    LastLine = std::max(LastLine, FirstLine);
  } else {
    FirstLine = LastLine = FCaretPos.Y;
  }
  return LastLine - FirstLine + 1;
}

void TCustomSyntaxMemo::CommentLines(Boolean Comment, Integer FirstLine, Integer LastLine) {
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (!c || !c->Owner()) return;
  const String lc = c->Owner()->GetLineComment();
  if (lc.empty()) return;
  // FirstLine -1 means the selected lines. LastLine -1 means the end of the selection if FirstLine
  // was -1 too, otherwise the last line of the text.
  if (FirstLine == -1) {
    Integer f, l;
    GetSelectedLineRange(f, l);
    FirstLine = f;
    if (LastLine == -1) LastLine = l;
  }
  if (LastLine == -1) LastLine = GetLines()->Count() - 1;
  LastLine = std::min(LastLine, GetLines()->Count() - 1);
  if (LastLine < FirstLine || FirstLine < 0) return;
  const TPoint kept = FCaretPos;
  TUpdateBracket bracket(this);
  // Without this, InsertText could overwrite the selection with the comment sign.
  ResetSelection();
  for (Integer line = LastLine; line >= FirstLine; --line) {
    if (Comment) {
      SetCaretPos(TPoint{0, line});
      InsertText(lc);
      continue;
    }
    // Only a comment that opens the line (after its indentation) is taken away.
    const String s = LineText(line);
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    // On a blank line i equals the length, which compare allows; the empty rest does not match and
    // the line is skipped.
    if (s.compare(i, lc.size(), lc) != 0) continue;
    SetCaretPos(TPoint{static_cast<Integer>(i), line});
    DeleteChars(static_cast<Integer>(lc.size()));
  }
  // Line and column are restored rather than an offset, which the edits above would have shifted.
  SetCaretPos(kept);
}

namespace {

// The offset of a line's start and the length up to the end of its line break.
void LineSpanOf(TSyntMemoStrings* L, Integer First, Integer Last, Integer& Start, Integer& Len) {
  // Start counts from zero while LineStart counts from one. If the last line has no break, the
  // span ends with its text.
  Start = L->LineStart(First) - 1;
  Len = L->LineStart(Last) - 1 + L->LineSpan(Last) - Start;
}

}  // namespace

void TCustomSyntaxMemo::SortLineRange(Boolean Ascending, Boolean CaseSensitive, Integer FromColumn, Integer LastLine,
                                      Integer FirstLine) {
  TSyntMemoStrings* lines = GetLines();
  const Integer n = lines->Count();
  if (LastLine == -1) LastLine = n - 1;
  LastLine = std::min(LastLine, n - 1);
  // Fewer than three lines are left as they are, the same limit CanSortLines uses.
  if (n <= 1 || FirstLine < 0 || FirstLine >= n || LastLine - FirstLine < 2) return;
  TStringList list;
  for (Integer l = FirstLine; l <= LastLine; ++l) {
    const String s = LineText(l);
    const Integer k = DisplayToCaret(TPoint{FromColumn, l}).X;
    // Only the text from FromColumn on is compared, and a shorter line has an empty key. The line
    // number travels in the object slot so that the whole line can be found after sorting; it is
    // never used as a pointer.
    list.AddObject(k < static_cast<Integer>(s.size()) ? s.substr(static_cast<size_t>(k)) : String(),
                   reinterpret_cast<TObject*>(static_cast<intptr_t>(l)));
  }
  list.SetCaseSensitive(CaseSensitive);
  // The comparison also serves the descending order, which swaps its arguments.
  auto cmp = [CaseSensitive](TStringList* L, Integer A, Integer B) {
    return CaseSensitive ? AnsiCompareStr(L->Strings(A), L->Strings(B)) : AnsiCompareText(L->Strings(A), L->Strings(B));
  };
  if (Ascending)
    list.CustomSort(cmp);
  else
    list.CustomSort([&](TStringList* L, Integer A, Integer B) { return cmp(L, B, A); });
  String joined;
  for (Integer i = 0; i < list.Count(); ++i) {
    const Integer l = static_cast<Integer>(reinterpret_cast<intptr_t>(list.Objects(i)));
    const String whole = lines->SubText(lines->LineStart(l), lines->LineSpan(l));
    joined += whole;
    // A line without a break gets one, because after sorting another line may follow it.
    if (whole.size() == static_cast<size_t>(lines->LineLength(l))) joined += kCRLF;
  }
  Integer start, len;
  LineSpanOf(lines, FirstLine, LastLine, start, len);
  TUpdateBracket bracket(this);
  ResetSelection();
  // One replacement that changes nothing unless all of it may change.
  if (ReplaceSpan(this, start, len, joined, true)) SetCaretPos(TPoint{0, FirstLine});
}

void TCustomSyntaxMemo::SortSelectedLines(Boolean Ascending, Boolean CaseSensitive) {
  Integer f, l;
  GetSelectedLineRange(f, l);
  const Boolean column = FSelectionMode == msColumn;
  // Kept because SortLineRange resets the selection; afterwards the same block, or else the full
  // sorted lines, is selected again.
  const TRect b = FBlockRect;
  SortLineRange(Ascending, CaseSensitive, column ? b.Left : 0, l, f);
  if (column) {
    SetBlockRect(b);
  } else {
    const Integer s = CaretPosToStrPos(TPoint{0, f});
    const Integer e = l + 1 < GetLines()->Count() ? CaretPosToStrPos(TPoint{0, l + 1}) : GetLines()->TextLength();
    SetSelRange(s, e - s, true);
  }
}

Boolean TCustomSyntaxMemo::CanSortLines() {
  if (GetReadOnly() || !HasSelection()) return false;
  Integer f, l;
  if (GetSelectedLineRange(f, l) < 3 || l >= GetLines()->Count()) return false;
  Integer start, len;
  LineSpanOf(GetLines(), f, l, start, len);
  return CanDeleteAt(start, len);
}

Boolean TCustomSyntaxMemo::CanMoveLines(Boolean Up) {
  Integer f, l;
  GetSelectedLineRange(f, l);
  // Moving lines really moves their neighbour: the line above goes below them, or the line below
  // goes above. So only that line has to be deletable.
  const Integer b = Up ? f - 1 : l + 1;
  TSyntMemoStrings* lines = GetLines();
  if (b < 0 || b >= lines->Count() || l >= lines->Count()) return false;
  // The empty line behind a final line break is no neighbour to swap with.
  if (!Up && b == lines->Count() - 1 && lines->LineSpan(b) == 0) return false;
  return CanDeleteAt(lines->LineStart(b) - 1, lines->LineSpan(b));
}

void TCustomSyntaxMemo::MoveLines(Boolean Up) {
  if (!CanMoveLines(Up)) return;
  TSyntMemoStrings* lines = GetLines();
  Integer f, l;
  GetSelectedLineRange(f, l);
  const Integer b = Up ? f - 1 : l + 1;
  const Integer last = lines->Count() - 1;
  String t = lines->SubText(lines->LineStart(b), lines->LineSpan(b));
  const Integer bLen = static_cast<Integer>(t.size());
  const Boolean bHasBreak = bLen > lines->LineLength(b);
  Integer target;
  if (Up) {
    // Counted for the text after the neighbour has been taken out in front of it, hence minus
    // bLen.
    target = lines->LineStart(l) - 1 + lines->LineSpan(l) - bLen;
    if (l == last) {
      // Behind the last line the break has to come first: "x\r\n" is inserted as "\r\nx".
      t = kCRLF + t.substr(0, static_cast<size_t>(lines->LineLength(b)));
    } else if (!bHasBreak) {
      t += kCRLF;
    }
  } else {
    target = lines->LineStart(f) - 1;
    // Moving "a" down in "a\r\nb": t becomes "b\r\n", the "\r\nb" is removed, and inserting t at 0
    // gives "b\r\na".
    if (!bHasBreak) t += kCRLF;
  }
  const Integer bStart = lines->LineStart(b) - 1;
  TUpdateBracket bracket(this);
  const Boolean persistent = FOptions.Contains(soPersistentBlocks);
  // Switched on for the edits only, and put back on both the normal and the exceptional way out if
  // it was off before.
  if (!persistent) FOptions.Include(soPersistentBlocks);
  try {
    if (Up || bHasBreak) {
      ReplaceText(bStart, bLen, u"");
    } else {
      // The last line without a break: its break is the one in front of it.
      ReplaceText(bStart - (lines->LineSpan(b - 1) - lines->LineLength(b - 1)),
                  bLen + lines->LineSpan(b - 1) - lines->LineLength(b - 1), u"");
    }
    // Must follow the removal, because the target for moving up was counted for the shortened
    // text.
    ReplaceText(target, 0, t);
    const TPoint p = ValidateCaretPos(FCaretPos.X, FCaretPos.Y + (Up ? -1 : 1), !Up);
    SetCaretPos(p);
  } catch (...) {
    if (!persistent) FOptions.Exclude(soPersistentBlocks);
    throw;
  }
  if (!persistent) FOptions.Exclude(soPersistentBlocks);
  // The text at the end of the buffer may have gained a line break it did not have.
  if (!Up && !bHasBreak) {
    const Integer tl = lines->TextLength();
    if (tl >= 2 && lines->CharAt(tl - 1) == u'\r' && lines->CharAt(tl) == u'\n') ReplaceText(tl - 2, 2, u"");
  }
}

void TCustomSyntaxMemo::DuplicateLine(Integer Line) {
  TSyntMemoStrings* lines = GetLines();
  if (Line < 0 || Line >= lines->Count()) return;
  String t = lines->SubText(lines->LineStart(Line), lines->LineSpan(Line));
  // The copy goes in front of the original, so it needs a break even when the last line has none.
  if (t.size() == static_cast<size_t>(lines->LineLength(Line))) t += kCRLF;
  const TPoint kept = FCaretPos;
  ReplaceText(lines->LineStart(Line) - 1, 0, t);
  SetCaretPos(kept);
}

void TCustomSyntaxMemo::AlignTokens(Integer FirstLine, Integer LastLine) {
  TClientSyntAnalyzer* c = ClientAnalyzer();
  TSyntMemoStrings* lines = GetLines();
  if (!c || GetReadOnly()) return;
  FirstLine = std::max(FirstLine, 0);
  LastLine = std::min(LastLine, lines->Count() - 1);
  if (FirstLine >= LastLine) return;
  Integer start, len;
  LineSpanOf(lines, FirstLine, LastLine, start, len);
  // The tokens of every line are needed, so the analysis runs up to the end.
  c->AnalyzeToPos(start + len);
  // Each line as its pieces: the tokens and any text between them that is not blank.
  std::vector<std::vector<String>> pieces;
  // The display column of the first piece found; every aligned line begins there.
  Integer indent = -1;
  for (Integer line = FirstLine; line <= LastLine; ++line) {
    const Integer ls = lines->LineStart(line) - 1, le = ls + lines->LineLength(line);
    std::vector<String> row;
    Integer p = ls;
    // Keeps text the lexer made no token of, trimmed of blanks on both sides, so that the rebuilt
    // line loses nothing but blanks.
    auto gap = [&](Integer to) {
      Integer a = p;
      while (a < to && (lines->CharAt(a + 1) == u' ' || lines->CharAt(a + 1) == u'\t')) ++a;
      Integer b = to;
      while (b > a && (lines->CharAt(b) == u' ' || lines->CharAt(b) == u'\t')) --b;
      if (b > a) {
        if (row.empty() && indent < 0) indent = DisplayColumn(LineText(line), a - ls);
        row.push_back(lines->SubText(a + 1, b - a));
      }
    };
    for (Integer k = c->NextTokenAt(ls); k >= 0 && k < c->TokenCount(); ++k) {
      TSyntToken* t = c->GetToken(k);
      if (t->StartPos >= le) break;
      // Giving up here is harmless, since the text is changed only by the single replacement at
      // the end.
      if (t->StartPos < ls) return;  // a token carried over from an earlier line
      gap(t->StartPos);
      if (row.empty() && indent < 0) indent = DisplayColumn(LineText(line), t->StartPos - ls);
      const Integer e = std::min(t->EndPos, le);
      row.push_back(lines->SubText(t->StartPos + 1, e - t->StartPos));
      p = e;
    }
    gap(le);
    pieces.push_back(std::move(row));
  }
  std::vector<Integer> widths;
  for (const auto& row : pieces)
    for (size_t k = 0; k < row.size(); ++k) {
      if (widths.size() <= k) widths.push_back(0);
      // Each column is as wide as its longest piece. For "a := 1" and "long := 22" the widths are
      // 4, 2 and 2, and the first line becomes "a", four blanks, ":= 1".
      widths[k] = std::max(widths[k], static_cast<Integer>(row[k].size()));
    }
  if (widths.empty()) return;
  String out;
  const String ind = MakeIndentString(std::max(indent, 0), false);
  for (const auto& row : pieces) {
    String s = row.empty() ? String() : ind;
    for (size_t k = 0; k < row.size(); ++k) {
      s += row[k];
      // One blank more than the padding separates the columns, and nothing follows the last piece.
      if (k + 1 < row.size()) s.append(static_cast<size_t>(widths[k] - static_cast<Integer>(row[k].size()) + 1), u' ');
    }
    out += s + kCRLF;
  }
  const Boolean lastHasBreak = lines->LineSpan(LastLine) > lines->LineLength(LastLine);
  // The last line gets a break only if it had one; 2 is the length of the CR LF added above.
  if (!lastHasBreak) out.resize(out.size() - 2);
  ReplaceSpan(this, start, len, out, true);
}

void TCustomSyntaxMemo::AlignSelectedTokens() {
  Integer f, l;
  if (GetReadOnly() || GetSelectedLineRange(f, l) < 2) return;
  AlignTokens(f, l);
}

Boolean TCustomSyntaxMemo::ApplyCaseFormat() {
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (!FOptionsEx.Contains(soAutoFormat) || !c) return false;
  struct TSpan {
    Integer Start, End;
    TChangeCase Mode;
  };
  std::vector<TSpan> spans;
  for (Integer k = 0; k < c->TokenCount(); ++k) {
    TSyntToken* t = c->GetToken(k);
    if (TSyntaxFormat* s = t->Style())
      if (s->GetChangeCase() != ccNone) spans.push_back({t->StartPos, t->EndPos, s->GetChangeCase()});
  }
  for (Integer i = 0; i < c->RangeCount(); ++i) {
    TTextRange* r = c->GetRange(i);
    // An open range has no end token to take the end of the span from.
    if (!r->IsClosed() || !r->Rule) continue;
    if (TSyntaxFormat* s = r->Rule->Style())
      if (s->GetChangeCase() != ccNone && r->StartIdx < c->TokenCount() && r->EndIdx < c->TokenCount())
        spans.push_back({c->GetToken(r->StartIdx)->StartPos, c->GetToken(r->EndIdx)->EndPos, s->GetChangeCase()});
  }
  std::stable_sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.Start < b.Start; });
  // Stops at the first span for which ChangeCase answers true, because the remaining offsets were
  // collected before that change. True therefore means there may be more to do.
  for (auto it = spans.rbegin(); it != spans.rend(); ++it)
    if (ChangeCase(it->Start, it->End - it->Start, static_cast<Integer>(it->Mode))) return true;
  return false;
}

Integer TCustomSyntaxMemo::RowPitch() {
  return DefaultCharSize().cy + FLineSpacing + FLineSpacingBefore + FLineSpacingAfter;
}

// ---- Standard edit actions --------------------------------------------------------------

Boolean TCustomSyntaxMemo::ExecuteAction(TBasicAction* Action) {
  if (!dynamic_cast<TEditAction*>(Action)) return TCustomControl::ExecuteAction(Action);
  if (dynamic_cast<TEditCut*>(Action))
    CutToClipboard();
  else if (dynamic_cast<TEditCopy*>(Action))
    CopyToClipboard();
  else if (dynamic_cast<TEditPaste*>(Action))
    PasteFromClipboard();
  else if (dynamic_cast<TEditDelete*>(Action))
    DeleteSelection();
  else if (dynamic_cast<TEditUndo*>(Action))
    Undo();
  else if (dynamic_cast<TEditSelectAll*>(Action))
    SelectAll();
  // An edit action of a kind not listed above counts as handled although nothing is done.
  return true;
}

Boolean TCustomSyntaxMemo::UpdateAction(TBasicAction* Action) {
  auto* a = dynamic_cast<TEditAction*>(Action);
  // Without the focus the memo leaves the action's state to the base class, as it does for edit
  // actions it does not know.
  if (!a || !Focused()) return TCustomControl::UpdateAction(Action);
  if (dynamic_cast<TEditCopy*>(a))
    a->SetEnabled(HasSelection());
  else if (dynamic_cast<TEditCut*>(a) || dynamic_cast<TEditDelete*>(a))
    a->SetEnabled(HasSelection() && !GetReadOnly());
  else if (dynamic_cast<TEditPaste*>(a))
    a->SetEnabled(CanPaste());
  else if (dynamic_cast<TEditUndo*>(a))
    a->SetEnabled(CanUndo());
  else if (dynamic_cast<TEditSelectAll*>(a))
    a->SetEnabled(GetLines()->Count() > 0);
  else
    return TCustomControl::UpdateAction(Action);
  return true;
}
