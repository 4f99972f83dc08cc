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

// ---- The gapped text ------------------------------------------------------------

void TSyntMemoStrings::TGapText::Assign(const String& S) {
  FBuf = S;
  FGapStart = static_cast<Integer>(FBuf.size());
  FGapLen = 0;
}

void TSyntMemoStrings::TGapText::MoveGap(Integer Pos) const {
  if (Pos == FGapStart || FGapLen == 0) {
    FGapStart = Pos;
    return;
  }
  Char* b = FBuf.data();
  if (Pos < FGapStart)
    std::memmove(b + Pos + FGapLen, b + Pos, sizeof(Char) * static_cast<size_t>(FGapStart - Pos));
  else
    std::memmove(b + FGapStart, b + FGapStart + FGapLen, sizeof(Char) * static_cast<size_t>(Pos - FGapStart));
  FGapStart = Pos;
}

void TSyntMemoStrings::TGapText::Insert(Integer Pos, const String& S) {
  const Integer n = static_cast<Integer>(S.size());
  MoveGap(Pos);
  if (FGapLen < n) {
    // Room for this insertion and for typing behind it.
    const Integer extra = n - FGapLen + std::clamp(Length() / 16, 256, 1 << 20);
    FBuf.insert(static_cast<size_t>(FGapStart + FGapLen), static_cast<size_t>(extra), Char(0));
    FGapLen += extra;
  }
  std::copy(S.begin(), S.end(), FBuf.begin() + FGapStart);
  FGapStart += n;
  FGapLen -= n;
}

void TSyntMemoStrings::TGapText::Erase(Integer Pos, Integer Count) {
  MoveGap(Pos);
  FGapLen += Count;
}

String TSyntMemoStrings::TGapText::Copy(Integer Pos, Integer Count) const {
  String r;
  r.reserve(static_cast<size_t>(Count));
  const Integer end = Pos + Count;
  if (Pos < FGapStart) r.append(FBuf, static_cast<size_t>(Pos), static_cast<size_t>(std::min(end, FGapStart) - Pos));
  if (end > FGapStart) {
    const Integer from = std::max(Pos, FGapStart);
    r.append(FBuf, static_cast<size_t>(from + FGapLen), static_cast<size_t>(end - from));
  }
  return r;
}

const String& TSyntMemoStrings::TGapText::Flat() const {
  if (FGapLen) {
    MoveGap(Length());
    FBuf.resize(static_cast<size_t>(FGapStart));  // capacity stays for the next gap
    FGapLen = 0;
  }
  return FBuf;
}

// ---- TSyntMemoStrings -----------------------------------------------------------

TSyntMemoStrings::TSyntMemoStrings() : FUndoList(true) {}

TSyntMemoStrings::~TSyntMemoStrings() = default;

void TSyntMemoStrings::CheckLine(Integer Index) const {
  if (Index < 0 || Index >= Lines()) TList::Error(kListIndexError, Index);
}

Integer TSyntMemoStrings::LineOfPos(Integer Pos) const {
  Integer index;
  BinarySearch(
      Lines(),
      [&](Integer i) {
        const Integer s = FLineStarts[static_cast<size_t>(i)];
        return s < Pos ? -1 : (s > Pos ? 1 : 0);
      },
      index);
  return std::max(index, 0);
}

String TSyntMemoStrings::GetTextStr() { return FText.Flat(); }

void TSyntMemoStrings::ReplaceText(const String& Value) {
  FText.Assign(Value);
  RecalcLineStarts();
  DoTextChanged(-1, 0, 0);
}

void TSyntMemoStrings::SetTextStr(const String& Value) { ReplaceText(Value); }

void TSyntMemoStrings::Clear() { ReplaceText(String()); }

void TSyntMemoStrings::RecalcLineStarts() {
  CountLines(FText.Flat(), &FLineStarts);
  FLineStates.resize(FLineStarts.size(), lsUnchanged);
}

Integer TSyntMemoStrings::LineStart(Integer Index) const {
  if (Index < 0 || FLineStarts.empty()) return 0;
  Index = std::min(Index, Lines() - 1);
  return FLineStarts[static_cast<size_t>(Index)] + 1;
}

Integer TSyntMemoStrings::LineSpan(Integer Index) const {
  if (FLineStarts.empty()) return 0;
  CheckLine(Index);
  const Integer next = Index + 1 < Lines() ? FLineStarts[static_cast<size_t>(Index + 1)] : TextLength();
  return next - FLineStarts[static_cast<size_t>(Index)];
}

Integer TSyntMemoStrings::LineLength(Integer Index) const {
  if (Index < 0 || Index >= Lines()) return 0;
  const Integer start = FLineStarts[static_cast<size_t>(Index)];
  Integer len = LineSpan(Index);
  while (len > 0 && IsCRLF(FText.At(start + len - 1))) --len;
  return len;
}

String TSyntMemoStrings::Get(Integer Index) {
  if (Index < 0 || Index >= Lines()) return String();
  return FText.Copy(FLineStarts[static_cast<size_t>(Index)], LineLength(Index));
}

void TSyntMemoStrings::Put(Integer Index, const String& S) {
  CheckLine(Index);
  const Integer start = FLineStarts[static_cast<size_t>(Index)];
  DeleteAt(start, LineLength(Index));
  InsertAt(S, start);
}

void TSyntMemoStrings::Insert(Integer Index, const String& S) {
  if (Index < 0 || Index > Lines()) Error(u"Index %d is out of range", Index);
  if (Index < Lines())
    InsertAt(S + kCRLF, FLineStarts[static_cast<size_t>(Index)]);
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
    const Integer from = Index > 0 ? FLineStarts[static_cast<size_t>(Index - 1)] + LineLength(Index - 1) : 0;
    DeleteAt(from, TextLength() - from);
  } else {
    DeleteAt(FLineStarts[static_cast<size_t>(Index)], LineSpan(Index));
  }
}

void TSyntMemoStrings::AddStrings(TStrings* Strings) {
  String add = Strings->GetTextStr();
  if (Lines() > 0 && LastLineHasText()) add = kCRLF + add;
  InsertAt(add, TextLength());
}

bool TSyntMemoStrings::LastLineHasText() const {
  return FLineStarts.empty() || LineSpan(Lines() - 1) > 0;
}

String TSyntMemoStrings::SubText(Integer From, Integer Count) const {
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
  const Integer start = FLineStarts[static_cast<size_t>(Index)], len = LineLength(Index);
  for (Integer i = 0; i < len; ++i)
    if (!IsSpaceChar(FText.At(start + i))) return false;
  return true;
}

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

Integer TSyntMemoStrings::TextLineCount() const {
  Integer n = Lines();
  if (n > 0 && LineSpan(n - 1) == 0) --n;
  return n;
}

Integer TSyntMemoStrings::CaretPosToStrPos(const TPoint& P) const {
  if (P.Y >= Lines()) return TextLength();
  if (P.Y < 0) return 0;
  return FLineStarts[static_cast<size_t>(P.Y)] + std::clamp(P.X, 0, LineLength(P.Y));
}

TPoint TSyntMemoStrings::StrPosToCaretPos(Integer Pos) const {
  if (Pos <= 0 || FLineStarts.empty()) return TPoint{0, 0};
  const Integer y = LineOfPos(Pos);
  return TPoint{std::min(Pos - FLineStarts[static_cast<size_t>(y)], LineLength(y)), y};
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
  for (Integer s = From; s <= To; ++s) {
    auto it = std::lower_bound(FLineStarts.begin(), FLineStarts.end(), s);
    const bool held = it != FLineStarts.end() && *it == s;
    const bool wanted = IsLineStartAt(s);
    if (held == wanted) continue;
    const auto at = it - FLineStarts.begin();
    if (wanted) {
      FLineStarts.insert(it, s);
      FLineStates.insert(FLineStates.begin() + at, lsNew);
    } else {
      FLineStarts.erase(it);
      FLineStates.erase(FLineStates.begin() + at);
    }
  }
}

void TSyntMemoStrings::MarkModifiedLine(Integer Line) {
  if (Line >= 0 && Line < Lines() && FLineStates[static_cast<size_t>(Line)] != lsNew)
    FLineStates[static_cast<size_t>(Line)] = lsModified;
}

void TSyntMemoStrings::InsertAt(const String& S, Integer Pos) {
  if (S.empty()) return;
  const Integer len = TextLength();
  Pos = std::clamp(Pos, 0, len);
  if (Pos > 0 && Pos < len && FText.At(Pos - 1) == 13 && FText.At(Pos) == 10) ++Pos;  // never split CR LF
  const Integer L = static_cast<Integer>(S.size());
  const Integer n0 = Lines();
  FText.Insert(Pos, S);
  if (n0 == 0) {
    RecalcLineStarts();
    std::fill(FLineStates.begin(), FLineStates.end(), lsNew);
  } else {
    MarkModifiedLine(LineOfPos(Pos));
    for (auto it = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), Pos); it != FLineStarts.end(); ++it)
      *it += L;
    // Only starts between the edit's left neighbour and the character behind
    // the inserted text can have changed.
    FixLineStarts(Pos, Pos + L + 1);
  }
  DoTextChanged(Pos, L, Lines() - n0);
}

void TSyntMemoStrings::DeleteAt(Integer Pos, Integer Count) {
  if (FLineStarts.empty()) return;
  const Integer len = TextLength();
  Pos = std::clamp(Pos, 0, len);
  Count = std::clamp(Count, 0, len - Pos);
  const Integer n0 = Lines();
  const Integer y = StrPosToCaretPos(Pos).Y;
  FText.Erase(Pos, Count);
  MarkModifiedLine(y);
  const Integer edge = Pos + Count;
  // Lines behind y: a start inside the deleted stretch (or right at its end)
  // lost its break; the ones behind move down.
  auto first = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), Pos);
  auto last = std::upper_bound(first, FLineStarts.end(), edge);
  const auto a = first - FLineStarts.begin(), b = last - FLineStarts.begin();
  for (auto it = last; it != FLineStarts.end(); ++it) *it -= Count;
  FLineStarts.erase(first, last);
  FLineStates.erase(FLineStates.begin() + a, FLineStates.begin() + b);
  if (TextLength() == 0) {  // an empty text has no lines
    FLineStarts.clear();
    FLineStates.clear();
  } else {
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
  const bool before = Modified();
  Change();
  if (Modified() != before) DoModifiedChanged();
}

void TSyntMemoStrings::DoModifiedChanged() {
  if (OnModifiedChanged) OnModifiedChanged(this);
}

bool TSyntMemoStrings::Modified() const {
  return FForcedModified || UndoCount() - FRedoCount != FSavedUndoCount;
}

void TSyntMemoStrings::AddUndo(Byte Kind, Integer Pos, const String& InsertedText, const String& RemovedText,
                               bool CaretAfter) {
  Notifying([&] {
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

void TSyntMemoStrings::SetRedoCount(Integer Value) {
  Notifying([&] { FRedoCount = std::clamp(Value, 0, UndoCount()); });
}

void TSyntMemoStrings::SetUndoLimit(Integer Value) {
  FUndoLimit = Value;
  DropRedo();
  TrimUndo();
}

void TSyntMemoStrings::TrimUndo() {
  if (FUndoLimit <= 0) return;
  while (UndoCount() > FUndoLimit) {
    FUndoList.Delete(0);
    FForcedModified = true;
    if (FSavedUndoCount > 0) --FSavedUndoCount;
  }
}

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
  if (FLineBreakStyle == lbsKeep || FLineBreakStyle > lbsLF) {
    WriteText(text, Stream, FTextCoding, FCharset, 0);
    return;
  }
  const String brk = FLineBreakStyle == lbsCRLF ? kCRLF : String(1, FLineBreakStyle == lbsCR ? u'\r' : u'\n');
  String out;
  out.reserve(text.size() + text.size() / 32);
  for (Integer i = 0; i < Lines(); ++i) {
    const Integer start = FLineStarts[static_cast<size_t>(i)], len = LineLength(i), span = LineSpan(i);
    out.append(text, static_cast<size_t>(start), static_cast<size_t>(len));
    if (span > len) out += brk;  // the last line has no terminator
  }
  WriteText(out, Stream, FTextCoding, FCharset, 0);
}

void TSyntMemoStrings::LoadFromStream(TStream* Stream) {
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
  Byte style = lbsKeep;
  for (Integer i = Lines() - 2; i >= 0; --i) {  // the last line has no terminator
    const Integer len = LineLength(i), span = LineSpan(i);
    const Integer from = FLineStarts[static_cast<size_t>(i)] + len;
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
