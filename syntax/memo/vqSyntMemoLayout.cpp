// The memo's layout: line infos, visible rows, geometry, scrolling, tab stops,
// the ruler and the text margins.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"
#include "syntax/memo/vqSyntMemo.h"
#include "syntax/analysis/vqStrUtils.h"

namespace {
// nearbyint under the default rounding mode sends halves to the even neighbour, so 2.5 becomes 2
// and 3.5 becomes 4.
Integer RoundEven(double V) { return static_cast<Integer>(std::nearbyint(V)); }
constexpr Integer kScrollLimit = 32767;   // the platform's 16-bit scroll positions
constexpr Integer kRepaintDistance = 21;  // from this many lines on, scrolling repaints
}  // namespace

// ---- TLineInfo ---------------------------------------------------------------------

Integer TLineInfo::BreakAt(Integer i) const {
  // -1 marks a line that isn't wrapped. Past the last stored break the answer is INT_MAX instead,
  // because the final row is open-ended: with breaks {10, 20} rows 0, 1 and 2 give 10, 20 and
  // INT_MAX.
  if (WordBreaks.empty()) return -1;
  return i < static_cast<Integer>(WordBreaks.size()) ? WordBreaks[static_cast<size_t>(i)] : INT_MAX;
}

// Breaks have to be set in order without gaps. An index inside the list overwrites, the index just
// past the end appends, and anything else throws.
void TLineInfo::SetBreak(Integer i, Integer Col) {
  const Integer n = static_cast<Integer>(WordBreaks.size());
  if (i >= 0 && i < n)
    WordBreaks[static_cast<size_t>(i)] = Col;
  else if (i == n)
    WordBreaks.push_back(Col);
  else
    throw Exception(u"Invalid wordbreak setting");
}

// A break column belongs to the row after it: with breaks {10, 20}, column 10 fails 10 < 10,
// passes 10 < 20 and lands in row 1. On an unwrapped line BreakAt gives -1, so no real column
// matches and the fallback after the loop answers.
Integer TLineInfo::RowOf(Integer Col) const {
  for (Integer i = 0; i < RowCount(); ++i)
    if (Col < BreakAt(i)) return i;
  return RowCount() - 1;
}

// A row without a stored height counts as 0 pixels, so callers can sum over rows that haven't been
// measured.
Integer TLineInfo::RowHeight(Integer i) const {
  return i >= 0 && i < static_cast<Integer>(RowHeights.size()) ? RowHeights[static_cast<size_t>(i)] : 0;
}
// Rows may be set in any order, since the list grows to reach i and the skipped rows get height 0.
// i must not be negative.
void TLineInfo::SetRowHeight(Integer i, Integer H) {
  if (i >= static_cast<Integer>(RowHeights.size())) RowHeights.resize(static_cast<size_t>(i) + 1, 0);
  RowHeights[static_cast<size_t>(i)] = H;
}
Integer TLineInfo::RowWidth(Integer i) const {
  return i >= 0 && i < static_cast<Integer>(RowWidths.size()) ? RowWidths[static_cast<size_t>(i)] : 0;
}
void TLineInfo::SetRowWidth(Integer i, Integer W) {
  if (i >= static_cast<Integer>(RowWidths.size())) RowWidths.resize(static_cast<size_t>(i) + 1, 0);
  RowWidths[static_cast<size_t>(i)] = W;
}
Integer TLineInfo::TotalHeight() const {
  Integer t = 0;
  for (Integer h : RowHeights) t += h;
  return t;
}
Integer TLineInfo::MaxRowWidth() const {
  Integer m = 0;
  for (Integer w : RowWidths) m = std::max(m, w);
  return m;
}
// Only the row data goes. NeedsUpdate and Hidden keep their values, so a caller that wants the
// line measured again has to set the flag itself.
void TLineInfo::Clear() {
  WordBreaks.clear();
  RowHeights.clear();
  RowWidths.clear();
}
// There is one break fewer than there are rows, because a break sits between two of them: cutting
// to 3 rows keeps at most 2 breaks, 3 heights and 3 widths. The max keeps the break count at 0
// when Rows is 0.
void TLineInfo::TruncateRows(Integer Rows) {
  if (static_cast<Integer>(WordBreaks.size()) > Rows - 1) WordBreaks.resize(static_cast<size_t>(std::max(Rows - 1, 0)));
  if (static_cast<Integer>(RowHeights.size()) > Rows) RowHeights.resize(static_cast<size_t>(Rows));
  if (static_cast<Integer>(RowWidths.size()) > Rows) RowWidths.resize(static_cast<size_t>(Rows));
}

// ---- TTabList ----------------------------------------------------------------------

void TTabList::RegisterMembers() {
  Published<TTabList>().Property(u"AsString", &TTabList::GetAsString, &TTabList::SetAsString);
}
TPersistent* TTabList::GetOwner() { return FMemo; }

void TTabList::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TTabList*>(Source)) {
    FTabs = s->FTabs;
    return;
  }
  TPersistent::Assign(Source);
}

// Keeps the list sorted and free of duplicates, which NextTabStop relies on when it takes the
// first match and the distance between the last two stops.
void TTabList::Add(Integer Pos) {
  auto it = std::lower_bound(FTabs.begin(), FTabs.end(), Pos);
  if (it != FTabs.end() && *it == Pos) throw Exception(u"Duplicate tab position");
  FTabs.insert(it, Pos);
}

// Explicit stops come first. Beyond the last one the final gap repeats: with stops 4 and 10 the
// step is 6, so column 12 gives 10 + 6 * (2 / 6 + 1) = 16. With OrEqual a column already on a
// stop, real or repeated, is returned unchanged.
Integer TTabList::NextTabStop(Integer Col, Boolean OrEqual) const {
  for (Integer p : FTabs)
    if (Col < p || (OrEqual && Col == p)) return p;
  // Without stops a tab advances by a single column.
  if (FTabs.empty()) return Col + 1;
  const Integer last = FTabs.back();
  // A lone stop serves as its own interval, so a stop at 8 continues with 16, 24 and so on.
  Integer step = FTabs.size() == 1 ? last : last - FTabs[FTabs.size() - 2];
  // A single stop at 0 would give a step of 0 and a division by zero below.
  if (step < 1) step = 1;
  if (OrEqual && (Col - last) % step == 0) return Col;
  return last + step * ((Col - last) / step + 1);
}

String TTabList::GetAsString() const {
  String s;
  for (size_t i = 0; i < FTabs.size(); ++i) {
    if (i) s += u' ';
    s += IntToStr(FTabs[i]);
  }
  return s;
}

// Each run of digits is a position and any other character separates runs, so a minus sign is
// dropped as well. Storing goes through Add, so the order in the text doesn't matter: "8 4" reads
// back as "4 8".
void TTabList::SetAsString(const String& Value) {
  FTabs.clear();
  size_t i = 0;
  while (i < Value.size()) {
    if (Value[i] < u'0' || Value[i] > u'9') {
      ++i;
      continue;
    }
    Int64 v = 0;
    while (i < Value.size() && Value[i] >= u'0' && Value[i] <= u'9') {
      // The cap at INT_MAX is applied after each digit, so the 64-bit product can't overflow
      // however long the run is and the cast below stays in range.
      v = std::min<Int64>(v * 10 + (Value[i] - u'0'), INT_MAX);
      ++i;
    }
    Add(static_cast<Integer>(v));
  }
  // The list may exist without a memo, in which case there is nothing to refresh.
  if (FMemo) FMemo->UpdateAfterChange();
}

// ---- Line infos ---------------------------------------------------------------------

namespace {
// Calls Step for each line that isn't folded away, in either direction, until Step sets its stop
// flag. Returns the line it stopped on, n or -1 when it ran off the end, and 0 for a start outside
// the text. Without Recalc nothing is measured, Step receives a null info and lines marked Hidden
// are not skipped.
template <class F>
Integer IterateVisible(TCustomSyntaxMemo* M, Integer Start, bool Forward, bool Recalc, F Step) {
  const Integer n = M->GetLines()->Count();
  if (Start < 0 || Start >= n) return 0;
  for (Integer l = Start; Forward ? l < n : l >= 0; l += Forward ? 1 : -1) {
    if (!M->GetDisableFolding() && M->CollapsedRanges().IsLineHidden(l)) continue;
    TLineInfo* info = Recalc ? M->GetLineInfo(l) : nullptr;
    if (info && info->Hidden) continue;
    bool stop = false;
    Step(l, info, stop);
    if (stop) return l;
  }
  return Forward ? n : -1;
}
}  // namespace

// Line infos are built on demand: a slot is allocated at first use and measured only while
// NeedsUpdate is set. Measuring may change the row count, so this call can also adjust
// FVisibleLineCount, update the scroll bars and move the caret.
TLineInfo* TCustomSyntaxMemo::GetLineInfo(Integer Line) {
  TSyntMemoStrings* lines = GetLines();
  if (Line < 0 || Line >= lines->Count()) {
    // Lines outside the text share one scratch info with a single row of default character height.
    // The next such call rewrites it, so the pointer shouldn't be kept.
    FScratchInfo.Clear();
    FScratchInfo.SetRowHeight(0, DefaultCharSize().cy);
    return &FScratchInfo;
  }
  // The list can lag behind the text. New slots start empty and count as one row each until they
  // are measured.
  if (static_cast<Integer>(FLineInfos.size()) < lines->Count()) {
    FLineInfos.resize(static_cast<size_t>(lines->Count()));
    RecountVisibleLines();
  }
  auto& slot = FLineInfos[static_cast<size_t>(Line)];
  if (!slot) slot = std::make_unique<TLineInfo>();
  TLineInfo* info = slot.get();
  if (!info->NeedsUpdate) return info;
  // This line's row count may change below, so a cached row total that includes it must not
  // survive.
  ForgetRowsFrom(Line);
  // This is what the line adds to FVisibleLineCount so far: 0 if hidden, 1 if never measured,
  // otherwise its rows. The difference is applied after measuring, so an unmeasured line that
  // wraps into 3 rows adds 2.
  const Integer old = info->Hidden ? 0 : (info->RowHeights.empty() ? 1 : info->RowCount());
  // The position passed is the last one before the next line starts, or the end of the text for
  // the last line.
  PrepareToPos(Line + 1 < lines->Count() ? lines->LineStart(Line + 1) - 1 : lines->TextLength());
  const Integer cw = DefaultCharSize().cx;
  // Without a window the control's own width stands in for the client width.
  const Integer right = HasWindow() ? ClientWidth() : Width();
  RenderLine(this, Canvas(), info, Line, rmMeasure, TRect{FTextAreaOffsets.Left - cw * FScrollPosX, 0, right, 0},
             TPoint{0, 0});
  // Cleared before UpdateScrollBars below, which reaches RowsInWindow and from there GetLineInfo
  // again. With the flag still set, that call would measure this same line once more and recurse.
  info->NeedsUpdate = false;
  // One hidden line is enough to make RowsAreLines false, so from here on row indexes are counted
  // line by line.
  if (info->Hidden) FAnyHidden = true;
  if (OnAfterCalcLineInfo) OnAfterCalcLineInfo(this, info, Line);
  const Integer now = info->Hidden ? 0 : info->RowCount();
  if (now != old) {
    FVisibleLineCount += now - old;
    UpdateScrollBars();
  }
  // New row breaks can make the caret's position on this line invalid, so it is checked against
  // the fresh layout.
  if (Line == FCaretPos.Y) SetCaretPosChecked(ValidateCaretPos(FCaretPos.X, FCaretPos.Y, false));
  return info;
}

// Marks lines From to To for measuring, with To = -1 meaning through the last line. Without Reset
// the old rows stay in use until a line is measured again, so the total remains consistent; with
// Reset they are discarded and the total is recounted.
void TCustomSyntaxMemo::InvalidateLineInfos(Boolean Reset, Integer From, Integer To) {
  const Integer n = GetLines()->Count();
  if (Reset) ForgetRowsFrom(From);
  if (static_cast<Integer>(FLineInfos.size()) != n) {
    FRowsBeforeLine = -1;
    FLineInfos.resize(static_cast<size_t>(n));
    if (!Reset) RecountVisibleLines();
  }
  if (To == -1 || To >= n) To = n - 1;
  for (Integer i = std::max(From, 0); i <= To; ++i)
    if (TLineInfo* info = FLineInfos[static_cast<size_t>(i)].get()) {
      info->NeedsUpdate = true;
      if (Reset) info->Clear();
    }
  if (Reset) RecountVisibleLines();
}

// Moves the line infos along with an edit at P that adds LineChange lines, or removes them if
// negative, so lines outside the edit keep their measurements. FVisibleLineCount is corrected in
// two steps: the rows beyond one per line here, and one row per line at the end.
void TCustomSyntaxMemo::AdjustForLineChange(TPoint P, Integer LineChange) {
  auto& v = FLineInfos;
  const Integer n = static_cast<Integer>(v.size());
  ForgetRowsFrom(P.Y);
  if (LineChange < 0) {
    // At column 0 the line P.Y itself is removed; further right its beginning survives and removal
    // starts one line below.
    const Integer first = P.X == 0 ? P.Y : P.Y + 1;
    const Integer a = std::min(first, n), b = std::min(first - LineChange, n);
    // Removing two lines of 3 and 1 rows takes off 2 + 0 here and another 2 through LineChange at
    // the end, 4 rows in all.
    for (Integer i = a; i < b; ++i)
      if (TLineInfo* info = v[static_cast<size_t>(i)].get()) FVisibleLineCount -= (info->Hidden ? 0 : info->RowCount()) - 1;
    if (a < b) v.erase(v.begin() + a, v.begin() + b);
  } else if (LineChange > 0) {
    const Integer at = std::min(P.Y + 1, static_cast<Integer>(v.size()));
    const size_t old = v.size();
    v.resize(old + static_cast<size_t>(LineChange));
    std::rotate(v.begin() + at, v.begin() + static_cast<std::ptrdiff_t>(old), v.end());
  }
  if (P.Y >= 0 && P.Y < static_cast<Integer>(v.size()))
    if (TLineInfo* info = v[static_cast<size_t>(P.Y)].get()) {
      // The edited line goes back to counting as one row, matching the cleared info. GetLineInfo
      // adds the rest when it measures the line.
      FVisibleLineCount += 1 - (info->Hidden ? 0 : info->RowCount());
      info->Hidden = false;
      info->NeedsUpdate = true;
      info->Clear();
    }
  FVisibleLineCount += LineChange;
}

// Counts all rows from scratch without measuring anything: folded and hidden lines add 0,
// unmeasured ones 1. The total is therefore an estimate under word wrap and sharpens as
// GetLineInfo measures lines.
void TCustomSyntaxMemo::RecountVisibleLines() {
  FRowsBeforeLine = -1;
  Integer total = 0;
  const bool plain = FCollapsed.Count() == 0 || FDisableFolding;
  const Integer n = GetLines()->Count();
  for (Integer l = 0; l < n; ++l) {
    if (!plain && FCollapsed.IsLineHidden(l)) continue;
    TLineInfo* info = l < static_cast<Integer>(FLineInfos.size()) ? FLineInfos[static_cast<size_t>(l)].get() : nullptr;
    if (info && info->Hidden) continue;
    total += info && !info->RowHeights.empty() ? info->RowCount() : 1;
  }
  if (total != FVisibleLineCount) {
    FVisibleLineCount = total;
    UpdateScrollBars();
  }
}

// Doesn't measure, so a line that has never been measured counts as shown until measuring marks it
// Hidden.
Boolean TCustomSyntaxMemo::IsLineShown(Integer Line) {
  if (Line < 0 || Line >= GetLines()->Count()) return false;
  if (!FDisableFolding && FCollapsed.IsLineHidden(Line)) return false;
  TLineInfo* info = Line < static_cast<Integer>(FLineInfos.size()) ? FLineInfos[static_cast<size_t>(Line)].get() : nullptr;
  return !(info && info->Hidden);
}

// The search includes Line itself, so to move on a caller passes the neighbouring line. If nothing
// visible lies in that direction, Line comes back unchanged and the caller has to check for that.
Integer TCustomSyntaxMemo::NextVisibleLine(Integer Line, Boolean Forward) {
  const Integer n = GetLines()->Count();
  if (FOptionsEx.Contains(soVirtualCaretPos) && Line >= n) return Line;
  for (Integer l = Line; Forward ? l < n : l >= 0; l += Forward ? 1 : -1)
    if (IsLineShown(l)) return l;
  return Line;
}

namespace {
// The rows a line takes in the visible-row count (1 while it was never measured).
Integer RowsOf(TLineInfo* Info) { return Info && !Info->RowHeights.empty() ? Info->RowCount() : 1; }
}  // namespace

// Without wrap, folds or hidden lines every line is one row: indexes are lines.
bool TCustomSyntaxMemo::RowsAreLines() const {
  return !FWordWrap && (FCollapsed.Count() == 0 || FDisableFolding) && !FAnyHidden;
}

Integer TCustomSyntaxMemo::VisibleIndexOf(Integer Line, Integer Row) {
  if (RowsAreLines()) return std::clamp(Line, 0, GetLines()->Count());
  Integer v = 0, l = 0;
  const Integer n = std::min(Line, GetLines()->Count());
  // The remembered total only helps if it stops at or before the wanted line, because the loop
  // counts forward.
  if (FRowsBeforeLine >= 0 && FRowsBeforeLine <= n) {
    l = FRowsBeforeLine;
    v = FRowsBefore;
  }
  for (; l < n; ++l)
    if (IsLineShown(l)) v += RowsOf(l < static_cast<Integer>(FLineInfos.size()) ? FLineInfos[static_cast<size_t>(l)].get() : nullptr);
  // A negative Line leaves the remembered pair alone, since -1 in FRowsBeforeLine means nothing is
  // cached.
  if (n >= 0) {
    FRowsBeforeLine = n;
    FRowsBefore = v;
  }
  TLineInfo* info = Line >= 0 && Line < static_cast<Integer>(FLineInfos.size()) ? FLineInfos[static_cast<size_t>(Line)].get() : nullptr;
  // A row the line doesn't have falls back to its first row, which can happen once the line wraps
  // into fewer rows than before.
  return v + (Row >= RowsOf(info) ? 0 : Row);
}

void TCustomSyntaxMemo::RowAtVisibleIndex(Integer V, Integer& Line, Integer& Row) {
  if (V < 0) V = 0;
  const Integer n = GetLines()->Count();
  if (RowsAreLines()) {
    Line = std::min(V, n);
    Row = 0;
    return;
  }
  Integer from = 0;
  if (FRowsBeforeLine >= 0 && FRowsBeforeLine <= n && FRowsBefore <= V) {
    from = FRowsBeforeLine;
    V -= FRowsBefore;
  }
  for (Integer l = from; l < n; ++l) {
    if (!IsLineShown(l)) continue;
    TLineInfo* info = l < static_cast<Integer>(FLineInfos.size()) ? FLineInfos[static_cast<size_t>(l)].get() : nullptr;
    const Integer rows = RowsOf(info);
    if (V < rows) {
      Line = l;
      Row = info ? V : 0;
      return;
    }
    V -= rows;
  }
  Line = n;
  Row = 0;
}

// V is a visible row index, not a text line; SetTopTextLine converts from one to the other.
void TCustomSyntaxMemo::SetTopLine(Integer V) {
  if (V == TopLine()) return;
  // Unless scrolling past the end is allowed, the last page stays full: 100 rows in a window of 30
  // put the top at 70 at most. For a short text this goes negative, which RowAtVisibleIndex turns
  // into 0.
  if (!FOptions.Contains(soScrollLastLine)) V = std::min(V, FVisibleLineCount - RowsInWindow());
  Integer line, row;
  RowAtVisibleIndex(V, line, row);
  const Integer n = GetLines()->Count();
  // An index past the end means the last row of the last visible line. GetLineInfo measures that
  // line here, so its row count is current.
  if (line >= n) {
    if (n == 0) {
      line = row = 0;
    } else {
      line = NextVisibleLine(n - 1, false);
      row = GetLineInfo(line)->RowCount() - 1;
    }
  }
  ScrollTo(FScrollPosX, line, row);
}

void TCustomSyntaxMemo::SetTopTextLine(Integer Line) {
  Line = std::clamp(Line, 0, GetLines()->Count());
  if (Line != FTopTextLine) SetTopLine(VisibleIndexOf(Line, 0));
}

void TCustomSyntaxMemo::SetScrollPosX(Integer X) {
  if (X < 0) X = 0;
  if (X != FScrollPosX) ScrollTo(X, FTopTextLine, FTopSubLine);
}

// ---- Geometry ---------------------------------------------------------------------

Integer TCustomSyntaxMemo::DefaultLineHeight() {
  // Used for the virtual lines below the text, which have no line info to ask.
  return DefaultCharSize().cy + FLineSpacing + FLineSpacingBefore + FLineSpacingAfter;
}

TRect TCustomSyntaxMemo::TextRect() {
  return TRect{FTextAreaOffsets.Left, FTextAreaOffsets.Top, ClientWidth() - FTextAreaOffsets.Right,
               ClientHeight() - FTextAreaOffsets.Bottom};
}

Integer TCustomSyntaxMemo::CharsInWindow() {
  const Integer cw = DefaultCharSize().cx;
  // A character width of 0 yields no columns instead of a division by zero.
  return cw ? std::max(TextRect().Width() / cw, 0) : 0;
}

// Measures lines from the top row down and counts those that fit whole. The space left over, below
// the text or above a row too tall to fit, is converted with the default character height and
// rounded: 24 spare pixels at 16 per row count as 2 rows.
Integer TCustomSyntaxMemo::RowsInWindow() {
  Integer h = ClientHeight();
  if (h == 0) h = Height();
  h -= FTextAreaOffsets.Top + FTextAreaOffsets.Bottom;
  Integer rows = 0;
  const Integer n = GetLines()->Count();
  for (Integer l = FTopTextLine; l < n && h > 0; ++l) {
    if (!IsLineShown(l)) continue;
    TLineInfo* info = GetLineInfo(l);
    // IsLineShown can't know about a line that was unmeasured, so Hidden is tested again after
    // GetLineInfo.
    if (info->Hidden) continue;
    bool full = false;
    // Only the top line can be partly scrolled off, so the other lines start at row 0.
    for (Integer r = l == FTopTextLine ? FTopSubLine : 0; r < info->RowCount(); ++r) {
      if (info->RowHeight(r) > h) {
        full = true;
        break;
      }
      h -= info->RowHeight(r);
      ++rows;
    }
    if (full) break;
  }
  const Integer ch = DefaultCharSize().cy;
  return rows + (ch > 0 ? RoundEven(static_cast<double>(std::max(h, 0)) / ch) : 0);
}

// Only the lines that fill the window are looked at, so the result changes with vertical
// scrolling.
Integer TCustomSyntaxMemo::MaxVisibleRowWidth() {
  Integer h = (HasWindow() ? ClientHeight() : Height()) - FTextAreaOffsets.Top - FTextAreaOffsets.Bottom;
  Integer m = 0;
  IterateVisible(this, FTopTextLine, true, true, [&](Integer, TLineInfo* info, bool& stop) {
    m = std::max(m, info->MaxRowWidth());
    h -= info->TotalHeight();
    stop = h <= 0;
  });
  return m;
}

// This is where the first row of the top line would be, which lies above the text area when rows
// of it are scrolled off: offset 20 with two rows of 16 gone gives -12.
Integer TCustomSyntaxMemo::TopLineY() {
  Integer y = FTextAreaOffsets.Top;
  if (FTopSubLine > 0 && FTopTextLine < GetLines()->Count()) {
    TLineInfo* info = GetLineInfo(FTopTextLine);
    for (Integer r = 0; r < FTopSubLine; ++r) y -= info->RowHeight(r);
  }
  return y;
}

// Adds up heights between the top line and Line, downwards or upwards, so the cost grows with the
// distance and the lines between get measured. For a Line past the end, Top is the end of the text
// however far beyond it lies.
void TCustomSyntaxMemo::LineTopBottom(Integer Line, Integer& Top, Integer& Bottom) {
  Top = TopLineY();
  const Integer ch = DefaultCharSize().cy;
  auto height = [&](Integer l) {
    TLineInfo* info = GetLineInfo(l);
    return info->Hidden ? 0 : (info->RowHeights.empty() ? ch : info->TotalHeight());
  };
  const Integer n = GetLines()->Count();
  if (Line < FTopTextLine) {
    for (Integer l = Line; l < FTopTextLine; ++l)
      if (IsLineShown(l)) Top -= height(l);
  } else {
    for (Integer l = FTopTextLine; l < Line && l < n; ++l)
      if (IsLineShown(l)) Top += height(l);
  }
  Bottom = Top + (Line < n ? GetLineInfo(Line)->TotalHeight() : DefaultLineHeight());
}

// Only the left edge moves with horizontal scrolling. The top is 0, so callers add the line's own
// position.
TRect TCustomSyntaxMemo::LineRect(Integer Line) {
  return TRect{FTextAreaOffsets.Left - DefaultCharSize().cx * FScrollPosX, 0, HasWindow() ? ClientWidth() : Width(),
               GetLineInfo(Line)->TotalHeight()};
}

TPoint TCustomSyntaxMemo::CaretToClient(TPoint P) {
  Integer top, bottom;
  const Integer n = GetLines()->Count();
  if (FOptionsEx.Contains(soVirtualCaretPos) && P.Y >= n) {
    LineTopBottom(n, top, bottom);
    // LineTopBottom stops at the end of the text, so the virtual lines below it are added here at
    // the default height.
    return {DefaultCharSize().cx * (P.X - FScrollPosX) + FTextAreaOffsets.Left, top + (P.Y - n) * DefaultLineHeight()};
  }
  if (P.Y >= n) P.Y = std::max(n - 1, 0);
  LineTopBottom(P.Y, top, bottom);
  TLineInfo* info = GetLineInfo(P.Y);
  const TPoint q = RenderLine(this, Canvas(), info, P.Y, rmPosition, LineRect(P.Y), TPoint{P.X, 0});
  return {q.X == 0 ? FTextAreaOffsets.Left : q.X, top + q.Y};
}

// Y goes in as a client coordinate and comes back as the offset inside the returned line, which
// the hit tests pass on to RenderLine.
Integer TCustomSyntaxMemo::LineAtY(Integer& Y) {
  Y -= TopLineY();
  const Integer n = GetLines()->Count();
  if (Y < 0) {
    for (Integer l = FTopTextLine - 1; l >= 0; --l) {
      if (!IsLineShown(l)) continue;
      // Walking up adds heights until Y is no longer negative: -10 with a 16 pixel line above
      // gives 6 in that line.
      Y += GetLineInfo(l)->TotalHeight();
      if (Y >= 0) return l;
    }
    Y = 0;
    return 0;
  }
  Integer last = FTopTextLine;
  for (Integer l = FTopTextLine; l < n; ++l) {
    if (!IsLineShown(l)) continue;
    const Integer h = GetLineInfo(l)->TotalHeight();
    if (Y < h) return l;
    Y -= h;
    last = l;
  }
  (void)last;
  // Below the text Y is divided into virtual lines: 40 left over at 16 per line gives line n + 2
  // and offset 8.
  if (FOptionsEx.Contains(soVirtualCaretPos) && Y >= DefaultLineHeight()) {
    const Integer d = DefaultLineHeight();
    const Integer l = n + Y / d;
    Y %= d;
    return l;
  }
  return n;
}

TPoint TCustomSyntaxMemo::ClientToCaret(Integer X, Integer Y) {
  Integer y = Y;
  const Integer line = LineAtY(y);
  if (line < 0) return {0, 0};
  const Integer n = GetLines()->Count();
  // Below the text the caret goes to the grid column under X if virtual positions are allowed, and
  // to the end of the text if not.
  if (line >= n) {
    if (FOptionsEx.Contains(soVirtualCaretPos))
      return {(X - FTextAreaOffsets.Left) / DefaultCharSize().cx + FScrollPosX, line};
    return StrPosToCaretPos(GetLines()->TextLength());
  }
  const TPoint q = RenderLine(this, Canvas(), GetLineInfo(line), line, rmHitTest, LineRect(line), TPoint{X, y});
  return {q.X, line};
}

Boolean TCustomSyntaxMemo::IsOnCollapseMark(Integer X, Integer Y) {
  if (FCollapseStyle == csLineSeparator) return false;
  Integer y = Y;
  const Integer line = LineAtY(y);
  if (line < 0 || line >= GetLines()->Count()) return false;
  const TPoint q = RenderLine(this, Canvas(), GetLineInfo(line), line, rmCollapseHit, LineRect(line), TPoint{X, y});
  return q.X != 0;
}

// Gives 0 for a line outside the text or inside a fold, or while the memo is invisible, so
// MakeVisible can subtract it without further tests.
Integer TCustomSyntaxMemo::RowHeightAt(TPoint P) {
  if (P.Y < 0 || P.Y >= GetLines()->Count() || (!FDisableFolding && FCollapsed.IsLineHidden(P.Y)) || !GetVisible())
    return 0;
  TLineInfo* info = GetLineInfo(P.Y);
  return info->RowHeight(info->RowOf(P.X));
}

void TCustomSyntaxMemo::GetTextAreaOffsets(TRect& R) {
  R = TRect{FTextMargin, FHorzRuler->GetVisible() ? FHorzRuler->GetHeight() : 0, 0, 0};
  // The two extra pixels make room for the gutter's separator.
  if (FGutter && FGutter->GetVisible() && FGutter->GetWidth() > 0)
    R.Left += FGutter->GetWidth() + (FGutter->GetShowSeparator() ? 2 : 0);
}

void TCustomSyntaxMemo::UpdateTextArea() {
  if (HasWindow())
    GetTextAreaOffsets(FTextAreaOffsets);
  else
    FTextAreaOffsets = TRect{0, 0, 0, 0};
  Invalidate();
}

// ---- Scrolling ---------------------------------------------------------------------

Boolean TCustomSyntaxMemo::ScrollTo(Integer X, Integer Line, Integer Row) {
  // Every change of the scroll position made in these methods ends here. It returns whether
  // anything moved, and only then updates the scroll bars and the caret and reports the scroll.
  if (Line < 0) Line = 0;
  bool changed = false;
  const Integer cw = DefaultCharSize().cx;
  if (X != FScrollPosX) {
    const Integer old = FScrollPosX;
    FScrollPosX = X;
    changed = true;
    if (HasWindow()) {
      // ScrollWindow moves pixels as they are, which would drag a filled or transparent background
      // along with the text. Such backgrounds are repainted whole.
      if (!FBackGround->IsPlain() || FBackGround->GetFillStyle() != fstNone ||
          (FHorzRuler->GetHeight() > 0 && FHorzRuler->GetBackGround()->GetFillStyle() != fstNone) || FTransparent) {
        Invalidate();
      } else {
        TRect r = TextRect();
        if (FOptions.Contains(soDrawCurLineFocus)) {
          // Keeps one pixel column on each side out of the moved area when the current line's
          // focus is drawn.
          ++r.Left;
          --r.Right;
        }
        // Going from column 0 to 3 with 8 pixel characters shifts the text by 8 * (0 - 3) = -24
        // pixels, to the left.
        ScrollWindow(Handle(), cw * (old - X), 0, &r, &r);
        // The ruler lies above the scrolled rectangle but shows the same columns, so it is
        // repainted separately.
        if (FHorzRuler->GetVisible()) {
          TRect rr{FTextAreaOffsets.Left, 0, ClientWidth(), FTextAreaOffsets.Top};
          InvalidateRect(Handle(), &rr, false);
        }
      }
    }
  }
  if (Line != FTopTextLine || Row != FTopSubLine) {
    changed = true;
    // A short move shifts the pixels already drawn. A longer one skips that, because finding the
    // distance means measuring each line between the two tops.
    if (std::abs(Line - FTopTextLine) < kRepaintDistance) {
      // The pixel distance from the old top to the new one.
      Integer top, b;
      // Has to run before FTopTextLine and FTopSubLine change, since LineTopBottom measures from
      // the current top.
      LineTopBottom(Line, top, b);
      TLineInfo* info = GetLineInfo(Line);
      for (Integer r = 0; r < Row; ++r) top += info->RowHeight(r);
      const Integer d = top - FTextAreaOffsets.Top;
      FTopTextLine = Line;
      FTopSubLine = Row;
      if (HasWindow()) {
        if (FTransparent) {
          Invalidate();
        } else {
          TRect r{0, FTextAreaOffsets.Top, ClientWidth(), ClientHeight() - FTextAreaOffsets.Bottom};
          ScrollWindow(Handle(), 0, -d, &r, &r);
        }
      }
    } else {
      FTopTextLine = Line;
      FTopSubLine = Row;
      Invalidate();
    }
  }
  if (changed) {
    UpdateScrollBars();
    UpdateCaret();
    DoScroll();
  }
  return changed;
}

// Each mode is 0 to leave that direction alone, 1 to scroll only if P is out of view, 2 to place
// it at the top or left edge, 3 for the centre and 4 for the bottom or right edge. Mode 1 is
// resolved into 2, 4 or 0 once the position is known.
Boolean TCustomSyntaxMemo::MakeVisible(TPoint P, Integer VertMode, Integer HorzMode) {
  if (!HasWindow()) return false;
  const Integer n = GetLines()->Count();
  if (!FOptionsEx.Contains(soVirtualCaretPos) && P.Y >= n) {
    if (n == 0) return false;
    P.Y = n - 1;
  }
  // A line inside a fold has no position on screen, so the fold is opened before CaretToClient is
  // asked.
  if (!FDisableFolding && P.Y < n && FCollapsed.IsLineHidden(P.Y)) {
    ExpandAt(P.Y);
    RefreshAfterFolding();
  }
  TPoint c = CaretToClient(P);
  c.X -= FTextAreaOffsets.Left;
  c.Y -= FTextAreaOffsets.Top;
  const TRect ta = TextRect();
  const Integer tw = ta.Width(), th = ta.Height(), rh = std::max(RowHeightAt(P), 0);
  const Integer cw = DefaultCharSize().cx;
  Integer x = FScrollPosX;
  // Text wrapped to the window needs no horizontal scrolling; text wrapped at the right margin may
  // still be wider than the window.
  if (!FWordWrap || FOptions.Contains(soBreakOnRightMargin)) {
    if (HorzMode == 1) HorzMode = c.X < 0 ? 2 : (c.X > tw ? 4 : 0);
    // Rounding down on the left and up on the right brings the whole column into view: 5 pixels
    // outside either edge at 8 per character moves one full column.
    if (HorzMode == 2) x = static_cast<Integer>(std::floor(static_cast<double>(c.X) / cw)) + FScrollPosX;
    if (HorzMode == 3) x = static_cast<Integer>(std::ceil((c.X - tw / 2.0) / cw)) + FScrollPosX;
    if (HorzMode == 4) x = static_cast<Integer>(std::ceil(static_cast<double>(c.X - tw) / cw)) + FScrollPosX;
    x = std::max(x, 0);
  }
  // The row height is subtracted so that a row cut off at the bottom edge counts as out of view.
  if (VertMode == 1) VertMode = c.Y < 0 ? 2 : (c.Y > th - rh ? 4 : 0);
  Integer topLine = FTopTextLine, topRow = FTopSubLine;
  if (VertMode >= 2 && VertMode <= 4) {
    // This is how many pixels should remain above the target row. With a text height of 160 and a
    // row of 16, mode 4 leaves 144, and the walk below moves the top up by nine rows of 16.
    Integer offset = VertMode == 2 ? 0 : (VertMode == 3 ? (th - rh) / 2 : th - rh);
    Integer line = P.Y, row;
    if (line >= n) {
      offset -= (line - n + 1) * DefaultLineHeight();
      line = n - 1;
      row = line >= 0 ? GetLineInfo(line)->RowCount() - 1 : 0;
      if (offset < 0 && &P != &FCaretPos && !FOptionsEx.Contains(soUnlimitedCaretPos)) offset = 0;
    } else {
      TLineInfo* info = GetLineInfo(line);
      row = info->RowOf(P.X);
    }
    topLine = line;
    topRow = row;
    // Walk up while the offset is not used up.
    while (offset > 0 && topLine >= 0) {
      TLineInfo* info = GetLineInfo(topLine);
      bool done = false;
      for (Integer r = topRow - 1; r >= 0; --r) {
        if (offset < info->RowHeight(r)) {
          done = true;
          break;
        }
        offset -= info->RowHeight(r);
        topRow = r;
      }
      if (done) break;
      const Integer prev = topLine > 0 ? NextVisibleLine(topLine - 1, false) : -1;
      if (prev < 0 || prev >= topLine) break;
      TLineInfo* pi = GetLineInfo(prev);
      // The previous line is entered only if its last row still fits; otherwise the top stays on
      // the current line.
      if (offset < pi->RowHeight(pi->RowCount() - 1)) break;
      topLine = prev;
      // Set one past the last row, because the loop above begins at topRow - 1.
      topRow = pi->RowCount();
    }
    if (topRow >= GetLineInfo(topLine)->RowCount()) topRow = GetLineInfo(topLine)->RowCount() - 1;
    if (topLine < 0) topLine = topRow = 0;
  }
  return ScrollTo(x, topLine, topRow);
}

// Divides the values until Max fits the 16-bit range: 100000 rows need ceil(3.05) = 4, so Max
// becomes 25000 and a page of 40 becomes 10. HandleScroll multiplies the thumb position by the
// same Scale.
void TCustomSyntaxMemo::ScrollScale(Integer& Max, Integer& Page, Integer& Pos, Integer& Scale) {
  Integer s = static_cast<Integer>(std::ceil(static_cast<double>(Max) / kScrollLimit));
  if (s < 1) s = 1;
  Scale = s;
  if (s > 1) {
    Max = RoundEven(static_cast<double>(Max) / s);
    Page = std::max(RoundEven(static_cast<double>(Page) / s), 1);
    Pos = RoundEven(static_cast<double>(Pos) / s);
  }
}

void TCustomSyntaxMemo::SetBar(Integer Bar, Boolean Wanted, Integer Max, Integer Page, Integer Pos) {
  if (Wanted) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // SIF_DISABLENOSCROLL greys the bar out instead of removing it when the range needs no
    // scrolling; showing and hiding is decided by Wanted below.
    si.fMask = SIF_PAGE | SIF_POS | SIF_RANGE | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = Max;
    si.nPage = static_cast<UINT>(Page);
    si.nPos = Pos;
    if (FFlatScrollBars)
      FlatSB_SetScrollInfo(Handle(), Bar, &si, true);
    else
      SetScrollInfo(Handle(), Bar, &si, true);
  }
  if (FFlatScrollBars)
    FlatSB_ShowScrollBar(Handle(), Bar, Wanted);
  else
    ShowScrollBar(Handle(), Bar, Wanted);
}

void TCustomSyntaxMemo::UpdateScrollBars() {
  if (FUpdateCount > 0 || !HasWindow()) return;
  // While the thumb is dragged only the position is set, so newly measured lines can't change the
  // range under the mouse. Under word wrap a vertical drag still takes the full update.
  if (FThumbTracking == 2 && !FWordWrap) {
    SetScrollPos(Handle(), SB_VERT, RoundEven(static_cast<double>(TopLine()) / FVertScrollScale), true);
    return;
  }
  if (FThumbTracking == 1) {
    SetScrollPos(Handle(), SB_HORZ, RoundEven(static_cast<double>(FScrollPosX) / FHorzScrollScale), true);
    return;
  }
  {
    bool wanted = (FScrollBars == ssVertical || FScrollBars == ssBoth) && FMultiLine && GetLines()->Count() > 0;
    // Adding page - 1 lets the last row reach the top: with 100 rows and a page of 30 the range
    // ends at 128, and the highest position Windows allows is 128 - 30 + 1 = 99.
    Integer page = RowsInWindow(), max = FVisibleLineCount + (FOptions.Contains(soScrollLastLine) ? page - 1 : 0),
            pos = TopLine();
    ScrollScale(max, page, pos, FVertScrollScale);
    // A row count becomes the index of the last row, since nMax is inclusive.
    --max;
    wanted = wanted && max > 0 && page > 0 && max >= page;
    SetBar(SB_VERT, wanted, max, page, pos);
  }
  {
    bool wanted = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    Integer page = CharsInWindow(), pos = FScrollPosX, max = 800;
    const Integer cw = DefaultCharSize().cx;
    if (FWordWrap) {
      // Under word wrap the bar only makes sense if rows break at a right margin that lies outside
      // the window, or if the view is already scrolled.
      wanted = wanted && FOptions.Contains(soBreakOnRightMargin) && GetRightMargin() > 0 &&
               (FScrollPosX > 0 || TextRect().Width() < cw * GetRightMargin());
      max = GetRightMargin();
    } else if (FOptions.Contains(soVariableHorzScrollBar)) {
      const Integer w = TextRect().Width(), m = MaxVisibleRowWidth();
      wanted = wanted && (m >= w - cw || FScrollPosX != 0);
      // The columns beyond the window plus one, and a page on top because Windows stops the thumb
      // a page before the end.
      max = (m - w) / cw + 1 + page;
      // Shorter lines may have come into view. Ending the range at FScrollPosX - 1 + page keeps
      // the current position reachable.
      if (FScrollPosX > max) max = FScrollPosX - 1 + page;
    }
    ScrollScale(max, page, pos, FHorzScrollScale);
    SetBar(SB_HORZ, wanted, max, page, pos);
  }
}

void TCustomSyntaxMemo::HandleScroll(TMessage& Message, Boolean Vertical) {
  const UINT code = LOWORD(Message.WParam);
  Integer pos = static_cast<SHORT>(HIWORD(Message.WParam));
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_TRACKPOS;
    // The message carries only 16 bits of the thumb position, while nTrackPos has all of them.
    if (GetScrollInfo(Handle(), Vertical ? SB_VERT : SB_HORZ, &si)) pos = si.nTrackPos;
  }
  Message.Result = 0;
  if (Vertical) {
    // Indexed by the scroll code. The zeros stand at the two thumb codes, which carry a position
    // and are handled apart from the commands.
    static const Integer cmds[] = {311, 312, 315, 316, 0, 0, 319, 320};
    if (code <= SB_BOTTOM && cmds[code]) {
      ExecCommand(cmds[code]);
    } else if (code == SB_THUMBTRACK) {
      // Set before scrolling, because ScrollTo calls UpdateScrollBars, which has to see that a
      // drag is running.
      FThumbTracking = 2;
      SetTopLine(pos * FVertScrollScale);
    } else if (code == SB_ENDSCROLL) {
      // With the drag over, the full update catches up on range and page changes held back
      // meanwhile.
      FThumbTracking = 0;
      UpdateScrollBars();
    }
  } else {
    static const Integer cmds[] = {313, 314, 317, 318, 0, 0, 321, 322};
    if (code <= SB_RIGHT && cmds[code]) {
      ExecCommand(cmds[code]);
    } else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
      FThumbTracking = 1;
      SetScrollPosX(pos * FHorzScrollScale);
    } else if (code == SB_ENDSCROLL) {
      FThumbTracking = 0;
      UpdateScrollBars();
    }
  }
}

void TCustomSyntaxMemo::Resize() {
  TCustomControl::Resize();
  // The window width decides the breaks here, so each line must be wrapped again; breaks at the
  // right margin don't depend on it.
  if (FWordWrap && !FOptions.Contains(soBreakOnRightMargin)) InvalidateLineInfos(true);
  if (!FOptions.Contains(soScrollLastLine)) {
    const Integer t = TopLine();
    Integer line, row;
    // A taller window could leave empty space below the text, so the top row moves up until the
    // last page is full, but not above row 0.
    const Integer v = std::max(std::min(t, FVisibleLineCount - RowsInWindow()), 0);
    if (v != t) {
      RowAtVisibleIndex(v, line, row);
      ScrollTo(FScrollPosX, line, row);
    }
  }
  UpdateScrollBars();
  UpdateCaret();
}

// ---- Ruler ------------------------------------------------------------------------

TvqHorzRuler::TvqHorzRuler(TCustomSyntaxMemo* AMemo, TNotifyEvent AOnChange)
    : FMemo(AMemo), FOnChange(AOnChange), FFont(new TFont()),
      FBackGround(new TvqBackGround(this, Bind(this, &TvqHorzRuler::SubChanged))) {
  FFont->OnChange = Bind(this, &TvqHorzRuler::SubChanged);
}
TvqHorzRuler::~TvqHorzRuler() {
  delete FBackGround;
  delete FFont;
}
TPersistent* TvqHorzRuler::GetOwner() { return FMemo; }
void TvqHorzRuler::Changed() {
  if (FOnChange) FOnChange(this);
}

// Each setter ignores an unchanged value, so Changed runs only for a real difference. Properties
// that affect the text area or the caret mark have setters of their own below.
#define ZEL_RULER_SETTER(Type, Name)            \
  void TvqHorzRuler::Set##Name(Type Value) {    \
    if (F##Name == Value) return;               \
    F##Name = Value;                            \
    Changed();                                  \
  }
ZEL_RULER_SETTER(TColor, Color)
ZEL_RULER_SETTER(Integer, MinorTicksLength)
ZEL_RULER_SETTER(Integer, MajorTicksLength)
ZEL_RULER_SETTER(Integer, MinorTicksInterval)
ZEL_RULER_SETTER(Integer, MajorTicksInterval)
ZEL_RULER_SETTER(TColor, MinorTicksColor)
ZEL_RULER_SETTER(TColor, MajorTicksColor)
ZEL_RULER_SETTER(Integer, LabelInterval)
ZEL_RULER_SETTER(TColor, SeparatorColor)
#undef ZEL_RULER_SETTER

void TvqHorzRuler::SetHeight(Integer Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  Changed();
  // The ruler's height is the top offset of the text, so the memo has to compute its text area
  // again.
  if (FMemo) FMemo->UpdateTextArea();
  UpdateCaretMark();
}
void TvqHorzRuler::SetVisible(Boolean Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
  if (FMemo) FMemo->UpdateTextArea();
  UpdateCaretMark();
}
void TvqHorzRuler::SetShowCurrentPos(Boolean Value) {
  if (FShowCurrentPos == Value) return;
  FShowCurrentPos = Value;
  // -1 matches no caret column, so switching the mark on again makes UpdateCaretMark repaint even
  // if the caret hasn't moved.
  if (!Value) FCaretMarkColumn = -1;
  Changed();
  UpdateCaretMark();
}

// The plain fields are copied directly rather than through the setters, so one Changed and one
// UpdateTextArea cover them together.
void TvqHorzRuler::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TvqHorzRuler*>(Source)) {
    FFont->Assign(s->FFont);
    FBackGround->Assign(s->FBackGround);
    FColor = s->FColor;
    FMinorTicksLength = s->FMinorTicksLength;
    FMajorTicksLength = s->FMajorTicksLength;
    FMinorTicksInterval = s->FMinorTicksInterval;
    FMajorTicksInterval = s->FMajorTicksInterval;
    FMinorTicksColor = s->FMinorTicksColor;
    FMajorTicksColor = s->FMajorTicksColor;
    FLabelInterval = s->FLabelInterval;
    FSeparatorColor = s->FSeparatorColor;
    FShowCurrentPos = s->FShowCurrentPos;
    FHeight = s->FHeight;
    FVisible = s->FVisible;
    Changed();
    if (FMemo) FMemo->UpdateTextArea();
    return;
  }
  TPersistent::Assign(Source);
}

// Repaints only when the caret's display column differs from the one last marked, so vertical
// moves within a column cost nothing. Draw reads the stored column rather than asking for the
// caret.
void TvqHorzRuler::UpdateCaretMark() {
  if (!FShowCurrentPos || FHeight <= 0 || !FVisible || !FMemo) return;
  const Integer c = FMemo->CaretToDisplay(FMemo->CaretPos()).X;
  if (c == FCaretMarkColumn) return;
  FCaretMarkColumn = c;
  if (FMemo->HandleAllocated()) {
    const TRect o = FMemo->TextAreaOffsets();
    TRect r{o.Left, 0, FMemo->ClientWidth() - o.Right, o.Top};
    InvalidateRect(FMemo->Handle(), &r, false);
  }
}

void TvqHorzRuler::PaintRuler(TCanvas* Canvas) {
  if (FHeight == 0 || !FMemo || FMemo->ClientWidth() == 0 || !FVisible) return;
  // A double-buffered memo already paints off screen. Otherwise the ruler is composed in a bitmap
  // and copied at once, which avoids flicker.
  if (FMemo->DoubleBuffered()) {
    Draw(Canvas);
    return;
  }
  TBitmap bmp;
  bmp.SetWidth(FMemo->ClientWidth());
  bmp.SetHeight(FHeight);
  Draw(bmp.Canvas());
  Canvas->Draw(0, 0, &bmp);
}

void TvqHorzRuler::Draw(TCanvas* Canvas) {
  const Integer w = FMemo->ClientWidth();
  const TRect o = FMemo->TextAreaOffsets();
  const Integer cw = FMemo->DefaultCharSize().cx, sx = FMemo->ScrollPosX();
  FBackGround->Fill(Canvas, TRect{0, 0, w, FHeight}, FColor == clNone ? FMemo->GetColor() : FColor);
  Integer y = FHeight - 1;
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetWidth(1);
  if (FSeparatorColor != clNone) {
    // The separator takes the bottom pixel row, so ticks and labels move up by one.
    Canvas->Pen()->SetColor(FSeparatorColor);
    Canvas->MoveTo(0, y);
    Canvas->LineTo(w, y);
    --y;
  }
  const Integer right = w - o.Right;
  Canvas->Pen()->SetColor(clBlack);
  // x runs in pixels and n in columns. n starts at the scroll position, so ticks stay on their
  // columns when the text scrolls.
  for (Integer x = o.Left, n = sx; x < right; x += cw, ++n) {
    Integer len = 0;
    TColor col = clBlack;
    if (FMajorTicksInterval > 0 && n % FMajorTicksInterval == 0 && FMajorTicksLength > 0) {
      len = FMajorTicksLength;
      col = FMajorTicksColor;
    }
    // Where both intervals meet, the major tick wins unless the minor one is longer.
    if (FMinorTicksInterval > 0 && n % FMinorTicksInterval == 0 && FMinorTicksLength > len) {
      len = FMinorTicksLength;
      col = FMinorTicksColor;
    }
    if (len > 0) {
      Canvas->Pen()->SetColor(col);
      Canvas->MoveTo(x, y);
      Canvas->LineTo(x, y - len);
    }
  }
  TvqTextMargins* ms = FMemo->GetTextMargins();
  for (Integer i = 0; i < ms->Count(); ++i) {
    TvqTextMargin* m = ms->Items(i);
    if (!m->GetRulerMark()) continue;
    // An absolute margin position is in pixels and a relative one in columns, so the scroll offset
    // is converted to match.
    const Integer x = ms->GetAbsolutePos() ? o.Left + m->GetPosition() - cw * sx : o.Left + cw * (m->GetPosition() - sx);
    if (x > right) continue;
    Canvas->Pen()->SetColor(m->GetPen()->GetColor());
    for (Integer dx : {-1, 1}) {
      Canvas->MoveTo(x + dx, 0);
      Canvas->LineTo(x + dx, y + 1);
    }
  }
  if (FLabelInterval > 0) {
    Canvas->Font()->Assign(FFont);
    Canvas->Brush()->SetStyle(bsClear);
    y -= 2;
    // Rounds up to the first multiple at or right of the scroll position: scrolled to 13 with an
    // interval of 10, labels start at 20.
    Integer n = (sx + FLabelInterval - 1) / FLabelInterval * FLabelInterval;
    for (Integer x = o.Left + (n - sx) * cw; x <= right; x += FLabelInterval * cw, n += FLabelInterval) {
      const String t = IntToStr(n);
      const TSize s = Canvas->TextExtent(t);
      Canvas->TextOut(x - s.cx / 2, y - s.cy, t);
    }
    Canvas->Brush()->SetStyle(bsSolid);
  }
  // A caret column scrolled off to the left has no place on the ruler. Otherwise the mark is a bar
  // 7 pixels wide, x - 3 to x + 3, with a short stem below it.
  if (FShowCurrentPos && FCaretMarkColumn >= sx) {
    const Integer x = o.Left + (FCaretMarkColumn - sx) * cw;
    if (x < right) {
      Canvas->Brush()->SetColor(clBlack);
      Canvas->FillRect(TRect{x - 3, 0, x + 4, 1});
      Canvas->Pen()->SetColor(clBlack);
      Canvas->MoveTo(x, 1);
      Canvas->LineTo(x, 6);
    }
  }
}

// ---- Text margins --------------------------------------------------------------------

TvqTextMargin::TvqTextMargin(TCollection* Collection) : TCollectionItem(Collection), FPen(new TPen()) {
  // Changes made to the pen directly must reach the margin as well, since they don't pass through
  // one of its setters.
  FPen->OnChange = Bind(this, &TvqTextMargin::PenChanged);
}
TvqTextMargin::~TvqTextMargin() { delete FPen; }

void TvqTextMargin::SetVisible(Boolean V) {
  if (FVisible == V) return;
  FVisible = V;
  Changed(false);
}
void TvqTextMargin::SetHint(const String& V) {
  if (FHint == V) return;
  FHint = V;
  Changed(false);
}
void TvqTextMargin::SetAllowDrag(Boolean V) {
  if (FAllowDrag == V) return;
  FAllowDrag = V;
  Changed(false);
}
void TvqTextMargin::SetRulerMark(Boolean V) {
  if (FRulerMark == V) return;
  FRulerMark = V;
  Changed(false);
}
// Negative positions are stored as 0, and the comparison comes after that, so setting -5 on a
// margin at 0 changes nothing.
void TvqTextMargin::SetPosition(Integer V) {
  if (V < 0) V = 0;
  if (FPosition == V) return;
  FPosition = V;
  // Wrapping at the right margin follows the first margin.
  if (Index() == 0)
    if (auto* ms = dynamic_cast<TvqTextMargins*>(Collection()))
      if (ms->FMemo) ms->FMemo->InvalidateLineInfos(true);
  Changed(false);
}
void TvqTextMargin::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TvqTextMargin*>(Source)) {
    FAllowDrag = s->FAllowDrag;
    FVisible = s->FVisible;
    FPosition = s->FPosition;
    FHint = s->FHint;
    FPen->Assign(s->FPen);
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

TvqTextMargins::TvqTextMargins(TCustomSyntaxMemo* AMemo)
    : TOwnedCollection(AMemo, TvqTextMargin::StaticClass()), FMemo(AMemo) {}
void TvqTextMargins::SetAbsolutePos(Boolean V) {
  if (FAbsolutePos == V) return;
  FAbsolutePos = V;
  // The same numbers now mean pixels instead of columns or the reverse, so the margins are drawn
  // elsewhere.
  if (FMemo) FMemo->Invalidate();
}
void TvqTextMargins::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TvqTextMargins*>(Source)) {
    // The flags are set first and the base class handles the items, so repaints triggered by the
    // items already use the new position mode.
    FAbsolutePos = s->FAbsolutePos;
    FAllowDrag = s->FAllowDrag;
    FDragWithCtrl = s->FDragWithCtrl;
  }
  TOwnedCollection::Assign(Source);
}
void TvqTextMargins::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  // Any change to the collection repaints the memo, as margins are drawn over the text and marked
  // on the ruler.
  if (FMemo) FMemo->Invalidate();
}
