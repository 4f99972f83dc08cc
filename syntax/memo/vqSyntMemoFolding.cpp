// The memo's folding: blocks from the analysis' foldable ranges, from user
// ranges and from a selection; the user ranges following the edits.
#include <algorithm>

#include "syntax/memo/vqSyntMemo.h"

// Turns requests to fold or unfold into entries of FCollapsed, the list of folded blocks. A block
// comes from a range of the analyser, a user range, a selection or a plain line count, and stores
// its first line, its line count with that line included, and its two text offsets. After a change
// to the list the line infos concerned are dropped first and the visible lines recounted then;
// bulk work folds with Update false and refreshes once at the end. ShiftUserRanges moves the user
// ranges with the text, and ValidateCollapsed fits the blocks to the ranges behind them.
Boolean TCustomSyntaxMemo::ExpandRanges(Integer From, Integer To) {
  if (FDisableFolding) return false;
  if (To == -1) To = GetLines()->Count() - 1;
  bool any = false;
  // Backwards, so that deleting an entry does not shift the ones still to be visited.
  for (Integer i = FCollapsed.Count() - 1; i >= 0; --i) {
    const TCollapsedRange* c = FCollapsed.Items(i);
    if (c->Line <= To && c->Line + c->LineCount > From) {
      // Both ends are read before Delete(i), since c must not be relied on after it.
      const Integer first = c->Line, last = c->Line + c->LineCount - 1;
      FCollapsed.Delete(i);
      InvalidateLineInfos(false, first, last);
      for (Integer l = first; l <= last && l < static_cast<Integer>(FLineInfos.size()); ++l)
        if (TLineInfo* info = FLineInfos[static_cast<size_t>(l)].get()) info->Clear();
      any = true;
    }
  }
  if (any) {
    RecountVisibleLines();
    UpdateScrollBars();
    Invalidate();
  }
  return any;
}

void TCustomSyntaxMemo::RefreshAfterFolding() {
  RecountVisibleLines();
  // The caret may stand on a line that was just folded, so its old position is validated against
  // the new folding, after the recount.
  SetCaretPosChecked(ValidateCaretPos(FCaretPos.X, FCaretPos.Y, false));
  UpdateAfterChange();
}

void TCustomSyntaxMemo::InvalidateLineInfo(Integer Line) {
  if (Line < 0 || Line >= static_cast<Integer>(FLineInfos.size())) return;
  auto& slot = FLineInfos[static_cast<size_t>(Line)];
  if (!slot) return;
  ForgetRowsFrom(Line);
  const bool shown = FDisableFolding || !FCollapsed.IsLineHidden(Line);
  // A line without an info counts as one row, so the count gives up what the info contributed and
  // takes 1 instead. An info with 3 rows changes it by -2, a hidden one by +1, one without row
  // heights by 0. This has to happen before the reset, which destroys the info.
  if (shown) FVisibleLineCount += 1 - (slot->Hidden ? 0 : (slot->RowHeights.empty() ? 1 : slot->RowCount()));
  slot.reset();
}

Boolean TCustomSyntaxMemo::BlankLine(Integer Line) {
  TSyntMemoStrings* lines = GetLines();
  // LineStart goes to CharAt as it is, while text offsets elsewhere in this file are LineStart -
  // 1. An empty line has nothing to test and counts as blank.
  const Integer st = lines->LineStart(Line), n = lines->LineLength(Line);
  for (Integer i = 0; i < n; ++i)
    if (!IsSpaceChar(lines->CharAt(st + i))) return false;
  return true;
}

Integer TCustomSyntaxMemo::ExtendOverBlankLines(Integer Last) {
  if (!FOptions.Contains(soCallapseEmptyLines)) return Last;
  const Integer n = GetLines()->Count();
  while (Last < n - 1 && BlankLine(Last + 1)) ++Last;
  return Last;
}

void TCustomSyntaxMemo::CollapseLines(Integer StartLine, Integer Count, const String& Name) {
  TSyntMemoStrings* lines = GetLines();
  if (StartLine < 0 || StartLine >= lines->Count() || Count <= 0) return;
  Count = std::min(Count, lines->Count() - 1 - StartLine);
  if (Count <= 0) return;
  const Integer last = StartLine + Count;
  auto* r = new TCollapsedRange(StartLine, Count + 1, lines->LineStart(last) - 1 + lines->LineLength(last),
                                lines->LineStart(StartLine) - 1 + lines->LineLength(StartLine));
  // Manual makes ValidateCollapsed go by the block's own offsets instead of looking for a range.
  r->Manual = true;
  r->Text = Name;
  FCollapsed.Add(r);
  InvalidateLineInfos(true, StartLine, last);
  RefreshAfterFolding();
  Invalidate();
}

Integer TCustomSyntaxMemo::LineCollapseState(Integer Line) {
  if (Line < 0 || Line >= GetLines()->Count() || FDisableFolding) return -3;
  if (FCollapsed.FindByLine(Line)) return 1;
  TClientSyntAnalyzer* c = ClientAnalyzer();
  // The stronger answer of the two sources wins. Without an analyser its side counts as -3, the
  // same value that a line outside the text or disabled folding gives.
  return std::max(c ? c->CollapseLineState(Line) : -3, FUserRanges->CollapseLineState(Line));
}

void TCustomSyntaxMemo::CollapseRange(TTextRange* Range, Boolean Update) {
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (!Range || !c) return;
  Integer s, e;
  c->CollapseBounds(Range, s, e);
  const Integer first = StrPosToCaretPos(s).Y;
  const TPoint endP = StrPosToCaretPos(e);
  // A block whose end token opens a line leaves that line shown.
  Integer last = endP.X == 0 && endP.Y > 0 ? endP.Y - 1 : endP.Y;
  // A range within one line makes no block. The test comes before the blank lines are added, so
  // blank lines alone cannot make such a range foldable here.
  if (first >= last) return;
  last = ExtendOverBlankLines(last);
  // The constructor takes the end offset before the start offset.
  auto* r = new TCollapsedRange(first, last - first + 1, e, s);
  r->Text = c->GetCollapsedText(Range);
  FCollapsed.Add(r);
  InvalidateLineInfos(true, first, last);
  // CollapseAll passes false and refreshes once after its loops; a single fold has to refresh
  // here.
  if (Update) RefreshAfterFolding();
  Invalidate();
}

void TCustomSyntaxMemo::CollapseUserRange(TUserRange* Range, Boolean Update) {
  if (!Range) return;
  const Integer first = Range->GetStartLine();
  const Integer last = ExtendOverBlankLines(Range->GetEndLine());
  if (first >= last || first < 0 || last >= GetLines()->Count()) return;
  auto* r = new TCollapsedRange(first, last - first + 1, Range->GetEndPos(), Range->GetStartPos());
  r->Text = Range->GetCollapseIcon();
  FCollapsed.Add(r);
  InvalidateLineInfos(true, first, last);
  if (Update) RefreshAfterFolding();
  Invalidate();
}

void TCustomSyntaxMemo::CollapseSelection(Integer FromPos, Integer ToPos) {
  const Integer first = StrPosToCaretPos(FromPos).Y, last = StrPosToCaretPos(ToPos).Y;
  // Ends given in reverse order, or both on one line, fold nothing.
  if (first >= last || last >= GetLines()->Count()) return;
  auto* r = new TCollapsedRange(first, last - first + 1, ToPos, FromPos);
  r->Manual = true;
  FCollapsed.Add(r);
  InvalidateLineInfos(true, first, last);
  RefreshAfterFolding();
  Invalidate();
}

void TCustomSyntaxMemo::CollapseNearest(Integer Line) {
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (!c) return;
  TSyntMemoStrings* lines = GetLines();
  // The lookup position is the end of the line's text; a line past the end gives the end of the
  // whole text, a negative one offset 0.
  Integer p = 0;
  if (Line >= lines->Count())
    p = lines->TextLength();
  else if (Line >= 0)
    p = lines->LineStart(Line) - 1 + lines->LineLength(Line);
  if (TTextRange* r = c->CollapsibleRangeAt(p)) CollapseRange(r, true);
}

Boolean TCustomSyntaxMemo::ToggleCollapse(Integer Line) {
  if (Line < 0 || Line >= GetLines()->Count()) return false;
  InvalidateLineInfos(false, Line, Line);
  // An existing block is unfolded first of all; only a line without one is folded, and there a
  // range of the analyser goes before a user range.
  const Integer i = FCollapsed.IndexOfLine(Line);
  if (i >= 0) {
    const Integer last = Line + FCollapsed.Items(i)->LineCount - 1;
    FCollapsed.Delete(i);
    InvalidateLineInfos(true, Line, last);
    RefreshAfterFolding();
    Invalidate();
    return true;
  }
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (TTextRange* r = c ? c->CollapsibleRangeAtLine(Line) : nullptr) {
    CollapseRange(r, true);
    return true;
  }
  if (TUserRange* u = FUserRanges->CollapsableAtLine(Line)) {
    CollapseUserRange(u, true);
    return true;
  }
  return false;
}

Boolean TCustomSyntaxMemo::ToggleNested(Integer Line) {
  TSyntMemoStrings* lines = GetLines();
  if (Line < 0 || Line >= lines->Count()) return false;
  InvalidateLineInfos(false, Line, Line);
  if (const TCollapsedRange* r = FCollapsed.FindByLine(Line)) {
    // The first line after the block. Uncollapse takes out blocks that start before it, so the
    // ones nested in this block unfold along with it.
    const Integer to = r->Line + r->LineCount;
    Uncollapse(lines->LineStart(Line) - 1, to < lines->Count() ? lines->LineStart(to) - 1 : lines->TextLength());
    return true;
  }
  const Integer next = Line + 1 < lines->Count() ? lines->LineStart(Line + 1) - 1 : lines->TextLength();
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (TTextRange* r = c ? c->CollapsibleRangeAtLine(Line) : nullptr)
    if (r->IsClosed() && r->EndIdx >= 0 && r->EndIdx < c->TokenCount()) {
      // The part runs from the next line to the start of the end token. The outer range starts
      // before it and ends after it, so CollapseAll folds just the ranges inside and leaves the
      // outer one open.
      CollapseAll(next, c->GetToken(r->EndIdx)->StartPos);
      return true;
    }
  if (TUserRange* u = FUserRanges->CollapsableAtLine(Line)) {
    CollapseAll(next, u->GetEndPos());
    return true;
  }
  return false;
}

void TCustomSyntaxMemo::CollapseAll(Integer FromPos, Integer ToPos) {
  TClientSyntAnalyzer* c = ClientAnalyzer();
  // Must be worked out before ToPos is replaced by the text length.
  const bool whole = FromPos == 0 && ToPos == -1;
  if (ToPos == -1) ToPos = GetLines()->TextLength();
  if (c && !c->WasFinished()) c->Analyze(true);
  if (whole)
    FCollapsed.Clear();
  else
    Uncollapse(FromPos, ToPos);
  if (c) {
    for (Integer i = 0; i < c->RangeCount(); ++i) {
      TTextRange* r = c->GetRange(i);
      if (!r->IsClosed() || !r->Rule || r->Rule->GetNotCollapsed()) continue;
      // A FCollapseLevel of -1 lets ranges of every level through. User ranges below are not
      // filtered by level.
      if (FCollapseLevel != -1 && r->Level() != FCollapseLevel) continue;
      if (!whole) {
        if (r->StartIdx < 0 || r->StartIdx >= c->TokenCount() || r->EndIdx >= c->TokenCount()) continue;
        // Only ranges that lie wholly within the part are folded.
        if (c->GetToken(r->StartIdx)->StartPos < FromPos || c->GetToken(r->EndIdx)->EndPos > ToPos) continue;
      }
      CollapseRange(r, false);
    }
  }
  for (Integer i = 0; i < FUserRanges->Count(); ++i) {
    TUserRange* u = FUserRanges->Items(i);
    if (!FUserRanges->GetActive() || u->GetStartLine() >= u->GetEndLine()) continue;
    if (!whole && (u->GetStartPos() < FromPos || u->GetEndPos() > ToPos)) continue;
    CollapseUserRange(u, false);
  }
  InvalidateLineInfos(true);
  RefreshAfterFolding();
  Invalidate();
}

void TCustomSyntaxMemo::Uncollapse(Integer FromPos, Integer ToPos) {
  if (FCollapsed.Count() == 0) return;
  if (FromPos == 0 && ToPos == -1) {
    FCollapsed.Clear();
  } else {
    if (ToPos == -1) ToPos = GetLines()->TextLength();
    // Only where a block starts counts: one that starts before FromPos stays folded even if it
    // reaches into the part. ToPos itself is excluded.
    for (Integer i = FCollapsed.Count() - 1; i >= 0; --i)
      if (FromPos <= FCollapsed.Items(i)->StartPos && FCollapsed.Items(i)->StartPos < ToPos) FCollapsed.Delete(i);
  }
  InvalidateLineInfos(true);
  RefreshAfterFolding();
  Invalidate();
}

void TCustomSyntaxMemo::ValidateCollapsed() {
  TClientSyntAnalyzer* c = ClientAnalyzer();
  if (FCollapsed.Count() == 0) return;
  TSyntMemoStrings* lines = GetLines();
  bool changed = false;
  for (Integer i = FCollapsed.Count() - 1; i >= 0; --i) {
    TCollapsedRange* b = FCollapsed.Items(i);
    Integer s = 0, e = 0;
    bool found = false;
    if (b->Manual) {
      // A block folded by hand has no range behind it: its own ends, moved with
      // every edit, say which lines it hides now.
      s = b->StartPos;
      e = b->EndPos;
      found = true;
    } else {
      // A block marked Valid already agrees with its range; without an analyser such blocks are
      // left as they are.
      if (b->Valid || !c) continue;
      if (TTextRange* r = c->FindRange(b->StartPos)) {
        c->RangeBounds(r, s, e);
        found = true;
      } else if (TUserRange* u = FUserRanges->RangeAt(b->StartPos)) {
        s = u->GetStartPos();
        e = u->GetEndPos();
        found = true;
      }
    }
    const Integer first = lines->StrPosToCaretPos(s).Y, last = lines->StrPosToCaretPos(e).Y;
    // The block goes when its range is gone or now fits on one line.
    if (!found || (s != e && first >= last)) {
      FCollapsed.Delete(i);
      changed = true;
      continue;
    }
    // Equal ends say nothing about the lines, so the block stays unchanged and is not marked
    // Valid.
    if (s == e) continue;
    const Integer count = last - first + 1;
    // Only a real difference sets changed, so an edit that moves no block costs no new layout.
    if (b->Line != first || b->EndPos != e || b->LineCount != count) changed = true;
    b->Valid = true;
    b->Line = first;
    b->EndPos = e;
    b->LineCount = count;
  }
  if (!changed) return;
  // The entries were altered in place, so the list is rebuilt before the line infos and the
  // visible lines are derived from it again.
  FCollapsed.Rebuild();
  InvalidateLineInfos(true);
  RefreshAfterFolding();
}

void TCustomSyntaxMemo::ShiftUserRanges(Integer Pos, Integer Count) {
  if (FUserRanges->Count() == 0) return;
  FUserRanges->BeginUpdate();
  try {
    for (Integer i = FUserRanges->Count() - 1; i >= 0; --i) {
      TUserRange* u = FUserRanges->Items(i);
      const Integer s = ShiftPos(u->GetStartPos(), Pos, Count), e = ShiftPos(u->GetEndPos(), Pos, Count);
      // The ends have met: no text of the range is left, and the range goes with it. The loop runs
      // backwards because of this deletion.
      if (s >= e) {
        delete u;
        continue;
      }
      // Through the setters, so that the lines follow the text.
      u->SetStartPos(s);
      u->SetEndPos(e);
    }
  } catch (...) {
    // BeginUpdate must be balanced on the failing path too; the exception then goes on to the
    // caller.
    FUserRanges->EndUpdate();
    throw;
  }
  FUserRanges->EndUpdate();
}

void TCustomSyntaxMemo::UserRangeLayoutFrom(Integer Line) {
  if (FDestroying) return;
  InvalidateLineInfos(false, std::max(Line, 0));
  Invalidate();
}

void TCustomSyntaxMemo::UserRangesChanged(Boolean Format) {
  if (FDestroying) return;
  // Without Format the line infos are kept and the memo is only repainted.
  if (Format) InvalidateLineInfos(true);
  Invalidate();
}
