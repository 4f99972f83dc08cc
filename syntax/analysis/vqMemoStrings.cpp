/*
 * Keeps an editor's text in blocks of characters and its line starts in a separate sorted table,
 * and answers line, caret and position requests from the two. Line edits end up in InsertAt or
 * DeleteAt, which change the text, shift the starts behind the edit, re-examine the starts next to
 * it and then call OnTextChanged. Replacing the whole text rebuilds the table and reports position
 * -1. FLineStates holds one entry per line start, so both must change together. Undo records are
 * added separately through AddUndo, with undone ones at the list's end; Modified is derived from
 * the place reached in that list.
 */
#include "syntax/analysis/vqMemoStrings.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/Streams.h"
#include "syntax/analysis/vqLists.h"
#include "syntax/analysis/vqStrUtils.h"

ZEL_IMPLEMENT_CLASS(TUndoRec, u"vqMemoStrings")
ZEL_IMPLEMENT_CLASS(TSyntMemoStrings, u"vqMemoStrings")

namespace {
const String kCRLF = u"\r\n";
constexpr const char16_t* kListIndexError = u"List index out of bounds (%d)";
}  // namespace

// ---- The text in blocks ------------------------------------------------------------

namespace {
constexpr Integer kBlock = 8192;  // characters of a standard block; blocks grow to twice that
}  // namespace

void TSyntMemoStrings::TBlockText::Changed() {
  // Swapping with a temporary gives back the joined copy's memory, which clear() would normally
  // keep.
  if (FFlatValid || !FFlat.empty()) String().swap(FFlat);
  FFlatValid = false;
}

void TSyntMemoStrings::TBlockText::Assign(const String& S) {
  Changed();
  FBlocks.assign(1, S);
  FStarts.assign(1, 0);
  FLast = 0;
  FLength = static_cast<Integer>(S.size());
  // The whole text sits in one block here; Cut splits it if it is too long, and Restart(1) then
  // computes the starts of the pieces behind block 0.
  Cut(0);
  Restart(1);
}

// Starts are offsets from 0; an empty text has none. For a, CR, LF, b, CR, c the result is 0, 3,
// 5.
std::vector<Integer> TSyntMemoStrings::TBlockText::LineStarts() const {
  // A break is LF, CR LF or a CR alone; a CR LF may straddle two blocks.
  std::vector<Integer> starts;
  if (FLength == 0) return starts;
  starts.push_back(0);
  bool cr = false;
  for (size_t k = 0; k < FBlocks.size(); ++k) {
    const Char* b = FBlocks[k].data();
    const Integer n = static_cast<Integer>(FBlocks[k].size()), base = FStarts[k];
    for (Integer i = 0; i < n; ++i) {
      const Char c = b[i];
      // A CR is settled one character late: if an LF follows, the line starts behind the LF,
      // otherwise at this character. cr outlives the inner loop, so a CR that ends a block is
      // settled by the first character of the next.
      if (cr) {
        cr = false;
        if (c == 10) {
          starts.push_back(base + i + 1);
          continue;
        }
        starts.push_back(base + i);
      }
      if (c == 13)
        cr = true;
      else if (c == 10)
        starts.push_back(base + i + 1);
    }
  }
  // A CR at the very end has no follower to settle it; like a final LF it opens an empty last line
  // at FLength.
  if (cr) starts.push_back(FLength);
  return starts;
}

Integer TSyntMemoStrings::TBlockText::Locate(Integer Pos) const {
  const Integer n = static_cast<Integer>(FBlocks.size());
  const Integer k = FLast;
  // The last answer is tried first, which spares the search for runs of reads in one block. It is
  // checked against the block count because edits may have removed blocks. On a miss, with starts
  // 0, 8192, 16384, Pos 8192 gives an upper bound of 2 and so block 1.
  if (k < n && FStarts[static_cast<size_t>(k)] <= Pos && (k + 1 == n || Pos < FStarts[static_cast<size_t>(k + 1)]))
    return k;
  FLast = static_cast<Integer>(std::upper_bound(FStarts.begin(), FStarts.end(), Pos) - FStarts.begin()) - 1;
  if (FLast < 0) FLast = 0;
  return FLast;
}

// Builds each start on the one before it, so the starts below FromBlock must already be right.
void TSyntMemoStrings::TBlockText::Restart(Integer FromBlock) {
  FStarts.resize(FBlocks.size());
  for (size_t k = static_cast<size_t>(std::max(FromBlock, 1)); k < FBlocks.size(); ++k)
    FStarts[k] = FStarts[k - 1] + static_cast<Integer>(FBlocks[k - 1].size());
}

// Splits a block of more than 16384 characters into pieces of 8192 and a rest: 20000 becomes 8192,
// 8192 and 3616. The pieces are copied before the erase because big refers into FBlocks. FStarts
// is out of date until the caller runs Restart.
void TSyntMemoStrings::TBlockText::Cut(Integer Index) {
  String& big = FBlocks[static_cast<size_t>(Index)];
  if (static_cast<Integer>(big.size()) <= 2 * kBlock) return;
  std::vector<String> parts;
  for (size_t at = 0; at < big.size(); at += kBlock) parts.push_back(big.substr(at, kBlock));
  FBlocks.erase(FBlocks.begin() + Index);
  FBlocks.insert(FBlocks.begin() + Index, std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
}

void TSyntMemoStrings::TBlockText::Insert(Integer Pos, const String& S) {
  // A joined copy takes the edit too (it moves only the text behind the edit)
  // instead of being joined again by the next reader.
  if (FFlatValid && FBlocks.size() > 1)
    FFlat.insert(static_cast<size_t>(Pos), S);
  else
    Changed();
  // On a seam Locate answers the later block, so the text goes to its front; Pos equal to FLength
  // goes to the end of the last block.
  Integer k = Locate(Pos);
  if (FBlocks.size() == 1 && FLength > 2 * kBlock) {  // a joined text: cut it up again
    Cut(0);
    Restart(1);
    k = Locate(Pos);
  }
  FBlocks[static_cast<size_t>(k)].insert(static_cast<size_t>(Pos - FStarts[static_cast<size_t>(k)]), S);
  FLength += static_cast<Integer>(S.size());
  Cut(k);
  Restart(k + 1);
  if (FBlocks.size() == 1) Changed();  // the lone block is the text: no copy kept
}

void TSyntMemoStrings::TBlockText::Erase(Integer Pos, Integer Count) {
  if (Count <= 0) return;
  if (FFlatValid && FBlocks.size() > 1 && Pos >= 0 && Pos < FLength)
    FFlat.erase(static_cast<size_t>(Pos), static_cast<size_t>(std::min(Count, FLength - Pos)));
  else
    Changed();
  if (FBlocks.size() == 1 && FLength > 2 * kBlock) {
    Cut(0);
    Restart(1);
  }
  const Integer first = Locate(Pos);
  Integer k = first;
  Integer off = Pos - FStarts[static_cast<size_t>(k)];
  Integer left = Count;
  // The first block loses characters from off on, the following ones from their front. left stays
  // above 0 when Count reaches past the text, so FLength drops only by what was removed.
  while (left > 0 && k < static_cast<Integer>(FBlocks.size())) {
    String& b = FBlocks[static_cast<size_t>(k)];
    const Integer n = std::min(left, static_cast<Integer>(b.size()) - off);
    b.erase(static_cast<size_t>(off), static_cast<size_t>(n));
    left -= n;
    off = 0;
    ++k;
  }
  FLength -= Count - left;
  // Drop emptied blocks, keeping one; merge a small block into its neighbour.
  for (Integer j = k - 1; j >= first; --j)
    if (FBlocks[static_cast<size_t>(j)].empty() && FBlocks.size() > 1) FBlocks.erase(FBlocks.begin() + j);
  // Block first may have been the last one and been dropped, so the index is pulled back into the
  // list.
  const Integer at = std::min<Integer>(first, static_cast<Integer>(FBlocks.size()) - 1);
  if (at + 1 < static_cast<Integer>(FBlocks.size()) &&
      FBlocks[static_cast<size_t>(at)].size() + FBlocks[static_cast<size_t>(at + 1)].size() <= size_t(kBlock)) {
    FBlocks[static_cast<size_t>(at)] += FBlocks[static_cast<size_t>(at + 1)];
    FBlocks.erase(FBlocks.begin() + at + 1);
  }
  // Begins at the block itself, not behind it: if block first was dropped, another block has its
  // index now and needs a new start.
  Restart(at);
  FLast = 0;
  if (FBlocks.size() == 1) Changed();  // the lone block is the text: no copy kept
}

// Gathers the characters across block seams and stops early at the end of the text. Pos must lie
// within 0..FLength.
String TSyntMemoStrings::TBlockText::Copy(Integer Pos, Integer Count) const {
  String r;
  if (Count <= 0) return r;
  r.reserve(static_cast<size_t>(Count));
  Integer k = Locate(Pos);
  Integer off = Pos - FStarts[static_cast<size_t>(k)];
  while (Count > 0 && k < static_cast<Integer>(FBlocks.size())) {
    const String& b = FBlocks[static_cast<size_t>(k)];
    const Integer n = std::min(Count, static_cast<Integer>(b.size()) - off);
    r.append(b, static_cast<size_t>(off), static_cast<size_t>(n));
    Count -= n;
    off = 0;
    ++k;
  }
  return r;
}

// Answers the lone block itself, or a copy joined on first demand and kept for later calls. The
// reference is good only until the next edit.
const String& TSyntMemoStrings::TBlockText::Flat() const {
  if (FBlocks.size() == 1) return FBlocks.front();
  if (!FFlatValid) {
    FFlat.clear();
    FFlat.reserve(static_cast<size_t>(FLength));
    for (const String& b : FBlocks) FFlat += b;
    FFlatValid = true;
  }
  return FFlat;
}

// ---- Line starts with a pending shift ---------------------------------------------

void TSyntMemoStrings::TPartition::Assign(std::vector<Integer>&& V) {
  FV = std::move(V);
  // Entries up to FStep are stored at their true value; those behind it are stored FDelta too
  // small. With FStep on the last entry no shift is pending.
  FStep = Count() - 1;
  FDelta = 0;
}

// Moves the boundary of the pending shift to To, adjusting the entries passed.
void TSyntMemoStrings::TPartition::MoveStep(Integer To) {
  To = std::clamp(To, -1, Count() - 1);
  // At most one of the two loops runs. Stored 0, 10, 20, 30 with FStep 1 and FDelta 5 read as 0,
  // 10, 25, 35: a move to 2 stores 25 for entry 2, a move to 0 stores 5 for entry 1, which still
  // reads as 10.
  if (FDelta != 0) {
    Integer* v = FV.data();
    const Integer d = FDelta;
    for (Integer i = FStep + 1; i <= To; ++i) v[i] += d;
    for (Integer i = To + 1; i <= FStep; ++i) v[i] -= d;
  }
  FStep = To;
  if (FStep == Count() - 1) FDelta = 0;
}

// Entries behind Index grow by Delta without being touched. With starts 0, 10, 20, 30, a shift of
// 5 after entry 1 sets only FStep and FDelta; a shift of 3 after entry 2 then stores 25 there and
// raises FDelta to 8, so entry 3 reads as 38.
void TSyntMemoStrings::TPartition::ShiftAfter(Integer Index, Integer Delta) {
  if (Delta == 0 || Index >= Count() - 1) return;
  if (FDelta == 0) {
    FStep = Index;
  } else {
    MoveStep(Index);  // costs the distance between the two edits, in either direction
  }
  FDelta += Delta;
}

void TSyntMemoStrings::TPartition::Insert(Integer Index, Integer Value) {
  // Value is a true position: in front of the boundary it is stored as it is and the boundary
  // moves along, behind it the pending shift is taken off.
  if (Index <= FStep) {
    FV.insert(FV.begin() + Index, Value);
    ++FStep;
  } else {
    FV.insert(FV.begin() + Index, Value - FDelta);
  }
}

void TSyntMemoStrings::TPartition::Erase(Integer From, Integer To) {
  if (To <= From) return;
  // A boundary behind the removed entries moves down with them, one among them falls back to the
  // entry before From, and one before From stays.
  if (FStep >= To)
    FStep -= To - From;
  else if (FStep >= From)
    FStep = From - 1;
  FV.erase(FV.begin() + From, FV.begin() + To);
  if (FStep >= Count() - 1) FDelta = 0;
}

void TSyntMemoStrings::TPartition::Replace(Integer From, Integer To, const std::vector<Integer>& Values) {
  MoveStep(From - 1);  // every entry from From on is now stored FDelta too small
  FV.erase(FV.begin() + From, FV.begin() + To);
  FV.insert(FV.begin() + From, Values.begin(), Values.end());
  // The new entries lie behind the boundary, so they are stored less FDelta like their neighbours.
  for (size_t i = 0; i < Values.size(); ++i) FV[size_t(From) + i] -= FDelta;
  if (FStep >= Count() - 1) FDelta = 0;
}

// Answers the index of the first entry above Value, Count() when none. Entries are read through
// operator[], so the pending shift is included.
Integer TSyntMemoStrings::TPartition::UpperBound(Integer Value) const {
  Integer lo = 0, hi = Count();
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if ((*this)[mid] <= Value)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

Integer TSyntMemoStrings::TPartition::LowerBound(Integer Value) const {
  Integer lo = 0, hi = Count();
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if ((*this)[mid] < Value)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// ---- TSyntMemoStrings -----------------------------------------------------------

TSyntMemoStrings::TSyntMemoStrings() : FUndoList(true) {}

TSyntMemoStrings::~TSyntMemoStrings() = default;

void TSyntMemoStrings::CheckLine(Integer Index) const {
  if (Index < 0 || Index >= Lines()) TList::Error(kListIndexError, Index);
}

Integer TSyntMemoStrings::LineOfPos(Integer Pos) const { return std::max(FLineStarts.UpperBound(Pos) - 1, 0); }

String TSyntMemoStrings::GetTextStr() { return FText.Flat(); }

void TSyntMemoStrings::ReplaceText(const String& Value) {
  FText.Assign(Value);
  RecalcLineStarts();
  DoTextChanged(-1, 0, 0);
}

void TSyntMemoStrings::SetTextStr(const String& Value) { ReplaceText(Value); }

void TSyntMemoStrings::Clear() { ReplaceText(String()); }

void TSyntMemoStrings::RecalcLineStarts() {
  FLineStarts.Assign(FText.LineStarts());
  FLineStates.resize(static_cast<size_t>(Lines()), lsUnchanged);
}

Integer TSyntMemoStrings::LineStart(Integer Index) const {
  if (Index < 0 || FLineStarts.Empty()) return 0;
  Index = std::min(Index, Lines() - 1);
  return FLineStarts[(Index)] + 1;
}

// Length including the line's break; LineLength leaves the break out.
Integer TSyntMemoStrings::LineSpan(Integer Index) const {
  if (FLineStarts.Empty()) return 0;
  CheckLine(Index);
  const Integer next = Index + 1 < Lines() ? FLineStarts[(Index + 1)] : TextLength();
  return next - FLineStarts[(Index)];
}

Integer TSyntMemoStrings::LineLength(Integer Index) const {
  if (Index < 0 || Index >= Lines()) return 0;
  const Integer start = FLineStarts[(Index)];
  Integer len = LineSpan(Index);
  while (len > 0 && IsCRLF(FText.At(start + len - 1))) --len;
  return len;
}

String TSyntMemoStrings::Get(Integer Index) {
  if (Index < 0 || Index >= Lines()) return String();
  return FText.Copy(FLineStarts[(Index)], LineLength(Index));
}

// Two edits, so the handler can run twice. The line's own break lies outside the deleted stretch.
void TSyntMemoStrings::Put(Integer Index, const String& S) {
  CheckLine(Index);
  const Integer start = FLineStarts[(Index)];
  DeleteAt(start, LineLength(Index));
  InsertAt(S, start);
}

// Index may equal Lines(), which appends with the break in front. The text a CR LF has two lines,
// so inserting b at 1 gives a CR LF b CR LF, and at 2 a CR LF CR LF b.
void TSyntMemoStrings::Insert(Integer Index, const String& S) {
  if (Index < 0 || Index > Lines()) Error(u"Index %d is out of range", Index);
  if (Index < Lines())
    InsertAt(S + kCRLF, FLineStarts[(Index)]);
  else if (Lines() == 0)
    InsertAt(S, 0);
  else
    InsertAt(kCRLF + S, TextLength());
}

void TSyntMemoStrings::Delete(Integer Index) {
  CheckLine(Index);
  if (Index == Lines() - 1) {
    // The last line goes with the break in front of it; this also removes an
    // empty last line, whose only trace is that break.
    const Integer from = Index > 0 ? FLineStarts[(Index - 1)] + LineLength(Index - 1) : 0;
    DeleteAt(from, TextLength() - from);
  } else {
    DeleteAt(FLineStarts[(Index)], LineSpan(Index));
  }
}

void TSyntMemoStrings::AddStrings(TStrings* Strings) {
  String add = Strings->GetTextStr();
  // LastLineHasText is also true for an empty text, hence the test of Lines(). A text ending in a
  // break gets no second one.
  if (Lines() > 0 && LastLineHasText()) add = kCRLF + add;
  InsertAt(add, TextLength());
}

bool TSyntMemoStrings::LastLineHasText() const {
  return FLineStarts.Empty() || LineSpan(Lines() - 1) > 0;
}

String TSyntMemoStrings::SubText(Integer From, Integer Count) const {
  // Positions count from 1; the part asked for before the text is cut off. From -1 with Count 5
  // becomes From 1 with Count 3.
  if (From < 1) {
    Count += From - 1;
    From = 1;
  }
  Count = std::min(Count, TextLength() - From + 1);
  if (Count <= 0) return String();
  return FText.Copy(From - 1, Count);
}

Char TSyntMemoStrings::CharAt(Integer Pos) const {
  return (Pos < 1 || Pos > TextLength()) ? Char(0) : FText.At(Pos - 1);
}

bool TSyntMemoStrings::IsBlankLine(Integer Index) const {
  if (Index < 0 || Index >= Lines()) return true;
  const Integer start = FLineStarts[(Index)], len = LineLength(Index);
  for (Integer i = 0; i < len; ++i)
    if (!IsSpaceChar(FText.At(start + i))) return false;
  return true;
}

// Answers 1 on the first half of a surrogate pair, 2 on the second half, 0 for other characters
// and unpaired halves. CharAt answers 0 outside the text, so the neighbours need no range check.
Integer TSyntMemoStrings::IsLeadByteAt(Integer Pos) const {
  const Char c = CharAt(Pos);
  if (c >= 0xD800 && c <= 0xDBFF) {
    const Char n = CharAt(Pos + 1);
    return (n >= 0xDC00 && n <= 0xDFFF) ? 1 : 0;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) {
    const Char p = CharAt(Pos - 1);
    return (p >= 0xD800 && p <= 0xDBFF) ? 2 : 0;
  }
  return 0;
}

// An empty last line is not counted: a CR LF has two lines but answers 1.
Integer TSyntMemoStrings::TextLineCount() const {
  Integer n = Lines();
  if (n > 0 && LineSpan(n - 1) == 0) --n;
  return n;
}

Integer TSyntMemoStrings::CaretPosToStrPos(const TPoint& P) const {
  if (P.Y >= Lines()) return TextLength();
  if (P.Y < 0) return 0;
  // A column past the line's end lands in front of its break, not on the next line.
  return FLineStarts[(P.Y)] + std::clamp(P.X, 0, LineLength(P.Y));
}

TPoint TSyntMemoStrings::StrPosToCaretPos(Integer Pos) const {
  if (Pos <= 0 || FLineStarts.Empty()) return TPoint{0, 0};
  const Integer y = LineOfPos(Pos);
  // A position inside the break is drawn back to the end of the line: in a b CR LF, position 3
  // gives column 2.
  return TPoint{std::min(Pos - FLineStarts[(y)], LineLength(y)), y};
}

// A line starts at S when a break ends there: an LF before S, or a CR before S
// that is not the first half of a CR LF.
bool TSyntMemoStrings::IsLineStartAt(Integer S) const {
  const Integer len = TextLength();
  if (S <= 0 || S > len) return false;
  const Char before = FText.At(S - 1);
  if (before == 10) return true;
  return before == 13 && (S == len || FText.At(S) != 10);
}

void TSyntMemoStrings::FixLineStarts(Integer From, Integer To) {
  From = std::max(From, 1);
  To = std::min(To, TextLength());
  if (From > To) return;
  // The window's entries are rebuilt in one step; a start that stays keeps its state.
  const Integer a = FLineStarts.LowerBound(From), b = FLineStarts.UpperBound(To);
  std::vector<Integer> starts, states;
  Integer old = a;
  bool changed = false;
  for (Integer s = From; s <= To; ++s) {
    while (old < b && FLineStarts[old] < s) {
      ++old;
      changed = true;  // an old start that is no start any more
    }
    if (!IsLineStartAt(s)) continue;
    starts.push_back(s);
    if (old < b && FLineStarts[old] == s) {
      states.push_back(FLineStates[static_cast<size_t>(old)]);
      ++old;
    } else {
      states.push_back(lsNew);
      changed = true;
    }
  }
  // The loop does not step past an old start at To that has lost its break; old < b catches that
  // case.
  if (!changed && old == b) return;
  FLineStarts.Replace(a, b, starts);
  FLineStates.erase(FLineStates.begin() + a, FLineStates.begin() + b);
  FLineStates.insert(FLineStates.begin() + a, states.begin(), states.end());
}

void TSyntMemoStrings::MarkModifiedLine(Integer Line) {
  if (Line >= 0 && Line < Lines() && FLineStates[static_cast<size_t>(Line)] != lsNew)
    FLineStates[static_cast<size_t>(Line)] = lsModified;
}

void TSyntMemoStrings::InsertAt(const String& S, Integer Pos) {
  if (S.empty()) return;
  const Integer len = TextLength();
  Pos = std::clamp(Pos, 0, len);
  // Stepping behind the LF also changes the position passed to the handler.
  if (Pos > 0 && Pos < len && FText.At(Pos - 1) == 13 && FText.At(Pos) == 10) ++Pos;  // never split CR LF
  const Integer L = static_cast<Integer>(S.size());
  const Integer n0 = Lines();
  FText.Insert(Pos, S);
  // No table exists to be adjusted, so it is built afresh and its lines all count as new.
  if (n0 == 0) {
    RecalcLineStarts();
    std::fill(FLineStates.begin(), FLineStates.end(), lsNew);
  } else {
    MarkModifiedLine(LineOfPos(Pos));
    // A line starting exactly at Pos keeps its start, since the new text becomes its beginning;
    // later lines move by L.
    FLineStarts.ShiftAfter(FLineStarts.UpperBound(Pos) - 1, L);
    // Only starts between the edit's left neighbour and the character behind
    // the inserted text can have changed.
    FixLineStarts(Pos, Pos + L + 1);
  }
  DoTextChanged(Pos, L, Lines() - n0);
}

void TSyntMemoStrings::DeleteAt(Integer Pos, Integer Count) {
  if (FLineStarts.Empty()) return;
  const Integer len = TextLength();
  Pos = std::clamp(Pos, 0, len);
  Count = std::clamp(Count, 0, len - Pos);
  const Integer n0 = Lines();
  // Taken before the erase, while the table still matches the text; y lies before the entries
  // removed below, so its state survives.
  const Integer y = StrPosToCaretPos(Pos).Y;
  FText.Erase(Pos, Count);
  MarkModifiedLine(y);
  const Integer edge = Pos + Count;
  // Lines behind y: a start inside the deleted stretch (or right at its end)
  // lost its break; the ones behind move down.
  const Integer a = FLineStarts.UpperBound(Pos), b = FLineStarts.UpperBound(edge);
  // b counts entries before the removal, so the shift must come first. Deleting 4 characters at 1
  // with starts 0, 4, 8 gives a = 1 and b = 2: the 8 becomes 4 and the old 4 goes, leaving 0, 4.
  FLineStarts.ShiftAfter(b - 1, -Count);
  FLineStarts.Erase(a, b);
  FLineStates.erase(FLineStates.begin() + a, FLineStates.begin() + b);
  if (TextLength() == 0) {  // an empty text has no lines
    FLineStarts.Clear();
    FLineStates.clear();
  } else {
    // The deletion may have brought a CR and an LF together, or taken the LF from a CR that now
    // breaks the line alone.
    FixLineStarts(Pos, Pos + 1);
  }
  DoTextChanged(Pos, -Count, Lines() - n0);
}

void TSyntMemoStrings::DoTextChanged(Integer Pos, Integer Count, Integer LineChange) {
  if (OnTextChanged) OnTextChanged(this, Pos, Count, LineChange);
}

// ---- Line states ------------------------------------------------------------------

Integer TSyntMemoStrings::LineState(Integer Index) const {
  CheckLine(Index);
  return FLineStates[static_cast<size_t>(Index)];
}

// A ToLine that is negative or past the end means the last line.
void TSyntMemoStrings::ResetLineStates(Integer FromLine, Integer ToLine) {
  if (ToLine < 0 || ToLine >= Lines()) ToLine = Lines() - 1;
  for (Integer i = std::max(FromLine, 0); i <= ToLine; ++i) FLineStates[static_cast<size_t>(i)] = lsUnchanged;
}

void TSyntMemoStrings::MarkLinesSaved() {
  for (Integer& s : FLineStates)
    if (s != lsUnchanged) s = lsSaved;
}

// ---- Undo -------------------------------------------------------------------------

template <class F>
void TSyntMemoStrings::Notifying(F&& Change) {
  // The handler runs after Change is complete, and only if the answer of Modified differs from
  // before.
  const bool before = Modified();
  Change();
  if (Modified() != before) DoModifiedChanged();
}

void TSyntMemoStrings::DoModifiedChanged() {
  if (OnModifiedChanged) OnModifiedChanged(this);
}

// The number of records in effect is compared with the number at the last save. Saved with 3
// records, one undo gives 3 - 1 = 2 and so modified; redoing it gives 3 again. A saved count of -1
// matches nothing.
bool TSyntMemoStrings::Modified() const {
  return FForcedModified || UndoCount() - FRedoCount != FSavedUndoCount;
}

void TSyntMemoStrings::AddUndo(Byte Kind, Integer Pos, const String& InsertedText, const String& RemovedText,
                               bool CaretAfter) {
  Notifying([&] {
    // Redo records occupy the end of the list, so they must go before the new record is appended.
    DropRedo();
    auto* rec = new TUndoRec;
    rec->Kind = Kind;
    rec->Pos = Pos;
    rec->InsertedText = InsertedText;
    rec->RemovedText = RemovedText;
    rec->CaretAfter = CaretAfter;
    rec->Group = FCurrentGroup;
    FUndoList.Add(rec);
    TrimUndo();
  });
}

void TSyntMemoStrings::BeginUndoGroup() {
  if (FGroupNesting == 0) {
    const Integer active = UndoCount() - FRedoCount;
    // One more than the group of the last record in effect, so the two differ; behind an ungrouped
    // record (-1) it is 0. Numbers can recur further back. Nested calls stay in the outer group.
    FCurrentGroup = active <= 0 ? 0 : UndoRec(active - 1)->Group + 1;
  }
  ++FGroupNesting;
}

void TSyntMemoStrings::EndUndoGroup() {
  if (--FGroupNesting <= 0) {
    FGroupNesting = 0;
    FCurrentGroup = -1;
  }
}

void TSyntMemoStrings::ClearUndo() {
  Notifying([&] {
    // A text that differs from the saved one stays modified without its records.
    if (Modified()) FForcedModified = true;
    // Modified must be asked before this: with the counts at 0 it would find no difference.
    FUndoList.Clear();
    FRedoCount = 0;
    FSavedUndoCount = 0;
  });
}

void TSyntMemoStrings::DropRedo() {
  Notifying([&] {
    for (Integer k = 0; k < FRedoCount && UndoCount() > 0; ++k) FUndoList.Delete(UndoCount() - 1);
    FRedoCount = 0;
    // The saved state lay among the dropped records: no undo position leads back to it.
    if (FSavedUndoCount > UndoCount()) FSavedUndoCount = -1;
  });
}

// Moves only the border between undo and redo records; the text is not touched.
void TSyntMemoStrings::SetRedoCount(Integer Value) {
  Notifying([&] { FRedoCount = std::clamp(Value, 0, UndoCount()); });
}

void TSyntMemoStrings::SetUndoLimit(Integer Value) {
  FUndoLimit = Value;
  // Comes before the trim, which goes by the total count: with 5 records, 4 of them undone, and a
  // limit of 2, trimming first would leave 2 records and a redo count of 4.
  DropRedo();
  TrimUndo();
}

void TSyntMemoStrings::TrimUndo() {
  // A limit of 0 or less means no limit.
  if (FUndoLimit <= 0) return;
  while (UndoCount() > FUndoLimit) {
    FUndoList.Delete(0);
    FForcedModified = true;
    // Removing the oldest record lowers the later positions by one, so the saved one follows.
    if (FSavedUndoCount > 0) --FSavedUndoCount;
  }
}

// False also discards the undo history and marks changed lines as saved; MarkUnmodified keeps both
// as they are.
void TSyntMemoStrings::SetModified(bool Value) {
  Notifying([&] {
    FForcedModified = Value;
    if (!Value) {
      FUndoList.Clear();
      FRedoCount = 0;
      FSavedUndoCount = 0;
      MarkLinesSaved();
    }
  });
}

void TSyntMemoStrings::MarkUnmodified() {
  Notifying([&] {
    FSavedUndoCount = UndoCount() - FRedoCount;
    FForcedModified = false;
  });
}

// ---- Files ------------------------------------------------------------------------

void TSyntMemoStrings::SaveToStream(TStream* Stream) {
  WriteSignature(Stream, FTextCoding);
  const String& text = FText.Flat();
  // Breaks are written as they stand unless the style names one kind; otherwise the text is put
  // together again line by line with that break.
  if (FLineBreakStyle == lbsKeep || FLineBreakStyle > lbsLF) {
    WriteText(text, Stream, FTextCoding, FCharset, 0);
    return;
  }
  const String brk = FLineBreakStyle == lbsCRLF ? kCRLF : String(1, FLineBreakStyle == lbsCR ? u'\r' : u'\n');
  String out;
  out.reserve(text.size() + text.size() / 32);
  for (Integer i = 0; i < Lines(); ++i) {
    const Integer start = FLineStarts[(i)], len = LineLength(i), span = LineSpan(i);
    out.append(text, static_cast<size_t>(start), static_cast<size_t>(len));
    if (span > len) out += brk;  // the last line has no terminator
  }
  WriteText(out, Stream, FTextCoding, FCharset, 0);
}

void TSyntMemoStrings::LoadFromStream(TStream* Stream) {
  // An empty rest of the stream empties the text but keeps the previous coding and break style.
  if (Stream->GetSize() - Stream->GetPosition() <= 0) {
    SetTextStr(String());
    return;
  }
  const Byte coding = DetectCoding(Stream);
  String text;
  if (!ReadText(text, Stream, coding, FCharset, 0))
    throw EReadError(u"Stream read error");  // the previous text, coding and style stay
  FTextCoding = coding;
  FText.Assign(text);
  RecalcLineStarts();
  // lbsKeep also stands for no break seen yet, so a text without breaks ends with it. For a CR LF
  // b LF the loop meets LF first, then CR LF, and falls back to lbsKeep.
  Byte style = lbsKeep;
  for (Integer i = Lines() - 2; i >= 0; --i) {  // the last line has no terminator
    const Integer len = LineLength(i), span = LineSpan(i);
    const Integer from = FLineStarts[(i)] + len;
    const Byte kind = (span - len == 1) ? (FText.At(from) == 13 ? lbsCR : lbsLF) : lbsCRLF;
    if (style == lbsKeep) {
      style = kind;
    } else if (kind != style) {
      style = lbsKeep;  // mixed: saved as they are
      break;
    }
  }
  FLineBreakStyle = style;
  DoTextChanged(-1, 0, 0);
}
