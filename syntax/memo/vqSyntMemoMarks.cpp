// Bookmarks, markers, search marks, the caret animation and synchronised editing.
#include "syntax/memo/vqSyntMemoMarks.h"

#include <algorithm>
#include <map>

#include "syntax/memo/vqSyntMemo.h"

// Keeps positions in a memo's text and carries them through edits: bookmarks, a stack of caret
// markers, highlighted search hits and groups of equal words edited together. MarksTextChanged is
// the entry for text edits; it shifts or drops each kind of mark and passes the edit on to the
// sync ranges. Jumps to a bookmark or marker set the caret first and then start a shrinking
// figure, drawn by a timer in an inverting pen mode. The memo creates these parts in CreateMarks
// and frees them in DestroyMarks.
ZEL_IMPLEMENT_CLASS(TBookmark, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TBookmarks, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TMarker, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TSyntAnimation, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TSyncRange, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TSyntSyncEdit, u"vqSyntMemo")

namespace {
// The shift rule of edits: an offset behind Pos moves by Count, but never
// before Pos (a deletion over it leaves it at the deletion's start).
Integer Shifted(Integer A, Integer Pos, Integer Count) { return A > Pos ? std::max(A + Count, Pos) : A; }
}  // namespace

// ---- Bookmarks ----------------------------------------------------------------------

void TBookmark::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TBookmark*>(Source);
  // The base part is copied before the type test, so a source that is not a bookmark is still
  // handled by the base class.
  TCustomGutterObject::Assign(Source);
  if (!s) return;
  BmIndex = s->BmIndex;
  // Copied straight into the field: SetPosition would set Moved and recompute the line through the
  // memo.
  Position = s->Position;
  Moved = s->Moved;
  AutoDelete = s->AutoDelete;
}

// Stores the offset and derives the gutter line from it. Moved is set by any change of offset,
// including the shifts MarksTextChanged makes for edits further up.
void TBookmark::SetPosition(Integer Pos) {
  if (Pos != Position) {
    Position = Pos;
    Moved = true;
  }
  // Done even when the offset stayed the same, so the line is also set for a new bookmark whose
  // first offset equals its initial one. Without a memo behind the collection the line is left
  // alone.
  if (auto* c = dynamic_cast<TBookmarks*>(Collection()))
    if (c->Memo()) SetLine(c->Memo()->StrPosToCaretPos(Position).Y);
}

// The bookmark's own image list wins; otherwise the memo's shared digit flags are used, and
// without a memo there is none.
TCustomImageList* TBookmark::ImagesOf(TGutter*) const {
  if (GetImageList()) return GetImageList();
  auto* c = dynamic_cast<TBookmarks*>(Collection());
  return c && c->Memo() ? c->Memo()->BookmarkImages() : nullptr;
}

TCustomImageList* TCustomSyntaxMemo::BookmarkImages() {
  // Built at the first request and kept until DestroyMarks frees it; later calls return the same
  // list.
  if (FBookmarkImages) return FBookmarkImages;
  // A flag on a pole with the bookmark's digit, on a transparent ground.
  const Integer w = 11, h = 14;
  FBookmarkImages = new TImageList(nullptr);
  FBookmarkImages->SetSize(w, h);
  TBitmap bmp;
  bmp.SetWidth(w);
  bmp.SetHeight(h);
  TCanvas* cv = bmp.Canvas();
  // One bitmap serves all ten images, so each pass has to paint over the whole of the last one.
  // Image i shows digit i, which is what lets SetBookmark use the bookmark number as image index.
  for (Integer i = 0; i < 10; ++i) {
    // The digit of the pass before left the brush clear, and FillRect and Rectangle need it solid
    // again.
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(clFuchsia);
    cv->FillRect(TRect{0, 0, w, h});
    cv->Pen()->SetStyle(psSolid);
    cv->Pen()->SetWidth(1);
    cv->Pen()->SetColor(clNavy);
    cv->Brush()->SetColor(static_cast<TColor>(0xD07020));
    cv->Rectangle(1, 0, w, 10);
    cv->MoveTo(1, 10);
    cv->LineTo(1, h);
    cv->Brush()->SetStyle(bsClear);
    cv->Font()->SetName(u"Arial");
    cv->Font()->SetHeight(-9);
    cv->Font()->SetStyle(TFontStyles{fsBold});
    cv->Font()->SetColor(clWhite);
    const String digit(1, static_cast<Char>(u'0' + i));
    const TSize e = cv->TextExtent(digit);
    // Centres the digit in the flag, which starts at x = 1 and is w - 1 = 10 wide: a digit 6 wide
    // goes to 1 + (10 - 6) / 2 = 3.
    cv->TextOut(1 + (w - 1 - e.cx) / 2, (10 - e.cy) / 2, digit);
    // Fuchsia is the mask colour, so what the flag and pole did not cover becomes transparent. No
    // part of the flag may use that colour.
    FBookmarkImages->AddMasked(&bmp, clFuchsia);
  }
  return FBookmarkImages;
}

TBookmarks::TBookmarks(TCustomSyntaxMemo* AMemo) : TCollection(TBookmark::StaticClass()), FMemo(AMemo) {}
TPersistent* TBookmarks::GetOwner() { return FMemo; }

// Drops the bookmarks without raising OnDeleteBookmark, unlike ToggleBookmark and the deletions in
// MarksTextChanged.
void TCustomSyntaxMemo::ClearBookmarks() {
  if (FBookmarks->Count() == 0) return;
  FBookmarks->Clear();
  Invalidate();
}

TBookmark* TCustomSyntaxMemo::FindBookmark(Integer Index) const {
  for (Integer i = 0; i < FBookmarks->Count(); ++i)
    if (FBookmarks->Items(i)->BmIndex == Index) return FBookmarks->Items(i);
  return nullptr;
}

// Returns the text offset, or -1 when no bookmark has this number; -1 is also the offset that
// makes SetBookmark remove one.
Integer TCustomSyntaxMemo::GetBookmark(Integer Index) const {
  TBookmark* b = FindBookmark(Index);
  return b ? b->Position : -1;
}

// Removes, moves or creates, depending on Pos and on whether the number is taken. Looking the
// number up first keeps it unique among the bookmarks made here. Only creation raises
// OnSetBookmark.
void TCustomSyntaxMemo::SetBookmark(Integer Index, Integer Pos) {
  TBookmark* b = FindBookmark(Index);
  if (Pos == -1) {
    if (!b) return;
    delete b;
  } else if (b) {
    b->SetPosition(Pos);
  } else {
    b = FBookmarks->Add();
    b->BmIndex = Index;
    // The built-in list has images for 0 to 9; a bookmark with another number keeps its initial
    // image index.
    if (Index >= 0 && Index <= 9) b->SetImageIndex(Index);
    b->SetPosition(Pos);
    b->AutoDelete = true;
    Boolean accept = true;
    // Raised when number, image and position are already set, so the handler sees the finished
    // bookmark and may change it. A refusal deletes it again.
    if (OnSetBookmark) OnSetBookmark(this, b, accept);
    if (!accept) {
      delete b;
      return;
    }
  }
  Invalidate();
}

// A missing bookmark is created at the caret, one on another line is brought to the caret, and one
// on the caret's line is deleted. If the handler refuses that deletion, the bookmark moves to the
// caret's offset within the line instead.
void TCustomSyntaxMemo::ToggleBookmark(Integer Index) {
  TBookmark* b = FindBookmark(Index);
  if (!b) {
    SetBookmark(Index, CaretStrPos());
    return;
  }
  if (b->GetLine() == FCaretPos.Y) {
    Boolean allow = true;
    if (OnDeleteBookmark) OnDeleteBookmark(this, b, allow);
    if (allow)
      delete b;
    else
      b->SetPosition(CaretStrPos());
  } else {
    b->SetPosition(CaretStrPos());
  }
  Invalidate();
}

void TCustomSyntaxMemo::GotoBookmark(Integer Index) {
  TBookmark* b = FindBookmark(Index);
  if (!b) return;
  // The caret has to move first, because AnimateCaret takes the centre of the figure from the
  // current caret position.
  SetCaretStrPos(b->Position);
  AnimateCaret(FAnimation->GetBookmarkAnim());
}

// ---- Markers ------------------------------------------------------------------------

TMarker* TCustomSyntaxMemo::AddMarker(TPoint ACaretPos) {
  // Records the view and the caret both as a line and column and as a text offset.
  // MarksTextChanged shifts just the offset; RestoreMarker picks one of the two by soFloatMarkers.
  // FMarkers owns the marker, so the returned pointer is valid until the marker is popped or the
  // list is cleared.
  auto m = std::make_unique<TMarker>();
  m->ScrollX = FScrollPosX;
  m->TopLine = TopLine();
  m->CaretPos = ACaretPos;
  m->Position = CaretPosToStrPos(ACaretPos);
  FMarkers.push_back(std::move(m));
  return FMarkers.back().get();
}

// Puts the recorded view back and then the caret. With soFloatMarkers the caret follows the text
// through edits; without it the caret returns to the same line and column, whatever now stands
// there.
void TCustomSyntaxMemo::RestoreMarker(TMarker* Marker) {
  if (!Marker) return;
  SetScrollPosX(Marker->ScrollX);
  SetTopLine(Marker->TopLine);
  if (FOptions.Contains(soFloatMarkers))
    SetCaretStrPos(Marker->Position);
  else
    SetCaretPos(Marker->CaretPos);
}

void TCustomSyntaxMemo::DropMarker(TPoint ACaretPos) {
  AddMarker(ACaretPos);
  Invalidate();
  AnimateCaret(FAnimation->GetMarkerAnim());
}

Boolean TCustomSyntaxMemo::GotoLastMarker() {
  if (FMarkers.empty()) return false;
  // Taken out of the list but kept alive by m until the end of the method, since RestoreMarker
  // still reads it.
  std::unique_ptr<TMarker> m = std::move(FMarkers.back());
  FMarkers.pop_back();
  RestoreMarker(m.get());
  Invalidate();
  AnimateCaret(FAnimation->GetMarkerAnim());
  return true;
}

// Exchanges the caret's place with the last marker, so repeated calls go back and forth between
// two places.
Boolean TCustomSyntaxMemo::SwapMarker() {
  if (FMarkers.empty()) return false;
  std::unique_ptr<TMarker> m = std::move(FMarkers.back());
  FMarkers.pop_back();
  // Must come after the pop, or the new marker would be the one taken, and before RestoreMarker,
  // which changes the scroll position and caret that are recorded here.
  AddMarker(FCaretPos);
  RestoreMarker(m.get());
  Invalidate();
  AnimateCaret(FAnimation->GetMarkerAnim());
  return true;
}

// Draws a triangle with its base on Y and its tip 4 pixels above. The brush colour is put back for
// the caller; the black pen and the solid brush style stay set.
void TCustomSyntaxMemo::DrawMarkerSign(TCanvas* Canvas, Integer X, Integer Y) {
  const TColor old = Canvas->Brush()->GetColor();
  Canvas->Brush()->SetColor(clRed);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Pen()->SetColor(clBlack);
  const TPoint pts[3] = {{X - 4, Y}, {X + 4, Y}, {X, Y - 4}};
  Canvas->Polygon(pts, 3);
  Canvas->Brush()->SetColor(old);
}

void TCustomSyntaxMemo::PaintMarkerSigns(TCanvas* Canvas, Integer Line) {
  if (FMarkers.empty()) return;
  TSyntMemoStrings* lines = GetLines();
  // LineStart counts from 1 while marker offsets count from 0, hence the - 1.
  const Integer start = lines->LineStart(Line) - 1, len = LineLength(Line);
  const bool floating = FOptions.Contains(soFloatMarkers);
  for (const auto& m : FMarkers) {
    Integer col;
    if (floating) {
      // The line's end belongs to the line: with start 20 and length 5, offset 25 passes and gives
      // column 5.
      if (m->Position < start || m->Position > start + len) continue;
      col = m->Position - start;
    } else {
      if (m->CaretPos.Y != Line) continue;
      col = m->CaretPos.X;
    }
    // Behind the line's end the sign stands in the empty cells.
    const TPoint p = CaretToClient(TPoint{std::min(col, len), Line});
    // CaretToClient was asked for a column no further than the text, so the rest is added in cell
    // widths: column 8 in a line of 5 characters lies 3 cells behind its end. For floating markers
    // the addition is 0.
    const Integer x = p.X + DefaultCharSize().cx * std::max(col - len, 0);
    DrawMarkerSign(Canvas, x, p.Y + RowHeightAt(TPoint{std::min(col, len), Line}) - 1);
  }
}

// ---- Search marks -------------------------------------------------------------------

void TCustomSyntaxMemo::ClearSearchMarks() {
  if (FSearchMarks->Count() == 0) return;
  BeginUpdate();
  FSearchMarks->Clear();
  Invalidate();
  EndUpdate(true);
}

void TCustomSyntaxMemo::AddSearchMark(Integer Pos, Integer Len, Boolean Append) {
  // Tested before the clearing below, so an empty match leaves the existing marks in place.
  if (Len <= 0) return;
  // Without Append the new mark replaces the old ones and the memo is repainted. With Append there
  // is no repaint here, so a caller adding a series has to see to it afterwards.
  if (!Append) FSearchMarks->Clear();
  FSearchMarks->Add(new TRange(Pos, Pos + Len));
  if (!Append) {
    Invalidate();
    UpdateCaret();
  }
}

// ---- Edits --------------------------------------------------------------------------

void TCustomSyntaxMemo::MarksTextChanged(Integer Pos, Integer Count) {
  // An offset of -1 names no place to shift from. Search marks and sync ranges are dropped, while
  // bookmarks and markers keep their offsets.
  if (Pos == -1) {
    FSearchMarks->Clear();
    FSyncEditing->TextChanged(-1, 0);
    return;
  }
  // Deletions are settled first, on the offsets from before the edit, and from the back because a
  // deleted bookmark leaves the collection.
  for (Integer i = FBookmarks->Count() - 1; i >= 0; --i) {
    TBookmark* b = FBookmarks->Items(i);
    // Tests for the removed stretch [Pos, Pos - Count). Deleting 5 characters at 10 (Count -5)
    // hits offsets 10 to 14; a bookmark at 15 survives and moves to 10. One without AutoDelete, or
    // saved by the handler, is pulled back to Pos by the loop below.
    if (b->AutoDelete && Count < 0 && b->Position >= Pos && b->Position < Pos - Count) {
      Boolean allow = true;
      if (OnDeleteBookmark) OnDeleteBookmark(this, b, allow);
      if (allow) {
        delete b;
        continue;
      }
    }
  }
  for (Integer i = 0; i < FBookmarks->Count(); ++i) {
    TBookmark* b = FBookmarks->Items(i);
    // Called for bookmarks before the edit as well; their offset stays the same and their line is
    // worked out anew.
    b->SetPosition(Shifted(b->Position, Pos, Count));
  }
  for (auto& m : FMarkers) m->Position = Shifted(m->Position, Pos, Count);
  if (FSearchMarks->Count() > 0) {
    if (FOptionsEx.Contains(soKeepSearchMarks)) {
      // Backwards, so that Delete does not disturb the indices still to come.
      for (Integer i = FSearchMarks->Count() - 1; i >= 0; --i) {
        TRange* r = FSearchMarks->Items(i);
        r->StartPos = Shifted(r->StartPos, Pos, Count);
        r->EndPos = Shifted(r->EndPos, Pos, Count);
        // A mark wholly inside a deletion collapses: for 10 to 15 with 10 characters deleted at 8,
        // both ends become 8 and the mark goes. Text inserted exactly at a mark's start widens it,
        // since the start stays and the end moves.
        if (r->StartPos >= r->EndPos) FSearchMarks->Delete(i);
      }
    } else {
      FSearchMarks->Clear();
    }
  }
  FSyncEditing->TextChanged(Pos, Count);
}

// ---- Commands -----------------------------------------------------------------------

Boolean TCustomSyntaxMemo::ExecMarkCommand(Integer Command, Pointer Data) {
  // Commands 401 to 410 go to bookmarks 0 to 9, and 411 to 420 toggle them. The result tells
  // whether the command is known here, not whether it had an effect: going to a missing bookmark
  // still returns true.
  if (Command >= 401 && Command <= 410) {
    GotoBookmark(Command - 401);
  } else if (Command >= 411 && Command <= 420) {
    ToggleBookmark(Command - 411);
  } else if (Command == 430) {
    // Data may carry a caret position as a TPoint; without it the marker is dropped at the caret.
    DropMarker(Data ? *static_cast<const TPoint*>(Data) : FCaretPos);
  } else if (Command == 431) {
    GotoLastMarker();
  } else if (Command == 432) {
    SwapMarker();
  } else if (Command == 640) {
    ClearSearchMarks();
  } else if (Command == 641 || Command == 642) {
    // The next or previous search mark, round the text's end; from inside a
    // mark the one after (before) it.
    const Integer n = FSearchMarks->Count();
    if (n == 0) return true;
    const Integer c = CaretStrPos();
    Integer i = Command == 641 ? FSearchMarks->NextAt(c) : FSearchMarks->PriorAt(c);
    // No mark lies in the wanted direction, so the search goes on from the other end of the text.
    if (i < 0) i = Command == 641 ? 0 : n - 1;
    const TRange* m = FSearchMarks->Items(i);
    // A jump puts the caret on a mark's start, which counts as inside, so repeating the command
    // moves on instead of staying. With 3 marks and the caret in the last, 641 makes i = 3, which
    // wraps to 0 below.
    if (m->StartPos <= c && c < m->EndPos) i += Command == 641 ? 1 : -1;
    if (i >= n) i = 0;
    if (i < 0) i = n - 1;
    SetCaretStrPos(FSearchMarks->Items(i)->StartPos);
  } else {
    return false;
  }
  return true;
}

// ---- Animation ----------------------------------------------------------------------

TSyntAnimation::TSyntAnimation(TCustomSyntaxMemo* AMemo) : FMemo(AMemo) {
  // Created without an owner, so the destructor has to delete it.
  FTimer = new TTimer(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(10);
  FTimer->SetOnTimer(Bind(this, &TSyntAnimation::Tick));
}

TSyntAnimation::~TSyntAnimation() { delete FTimer; }

TPersistent* TSyntAnimation::GetOwner() { return FMemo; }

void TSyntAnimation::RegisterMembers() {
  using A = TSyntAnimation;
  Published<A>()
      .Property(u"Enabled", &A::GetEnabled, &A::SetEnabled, Default(true))
      .Property(u"Interval", &A::GetInterval, &A::SetInterval, Default(10))
      .Property(u"Radius", &A::GetRadius, &A::SetRadius, Default(100))
      .Property(u"Step", &A::GetStep, &A::SetStep, Default(10))
      .Property(u"MarkerAnim", &A::GetMarkerAnim, &A::SetMarkerAnim, Default(atCircle))
      .Property(u"BookmarkAnim", &A::GetBookmarkAnim, &A::SetBookmarkAnim, Default(atRect));
}

void TSyntAnimation::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TSyntAnimation*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  SetEnabled(s->FEnabled);
  SetInterval(s->GetInterval());
  SetRadius(s->FRadius);
  SetStep(s->FStep);
  SetMarkerAnim(s->FMarkerAnim);
  SetBookmarkAnim(s->FBookmarkAnim);
}

void TSyntAnimation::Start(TPoint Point, TAnimationType AnimationType) {
  if (!FEnabled || AnimationType == atNone) return;
  // Erases a figure still on screen. This must precede the assignments below, because erasing
  // repeats the drawing with the old centre, size and type.
  Stop();
  FTimer->SetEnabled(true);
  FCenter = Point;
  FSize = FRadius;
  FDrawn = false;
  FType = AnimationType;
}

void TSyntAnimation::Stop() {
  if (!FDrawn) return;
  FTimer->SetEnabled(false);
  // Drawing the same figure a second time removes it, thanks to the inverting pen mode.
  Draw();
  FDrawn = false;
}

// Erases the last figure, shrinks the size and draws the next. With radius 100 and step 10 the
// figures are 90, 80 and so on down to 10; the tenth tick erases the last one, reaches 0 and turns
// the timer off.
void TSyntAnimation::Tick(TObject*) {
  if (FDrawn) Draw();
  FSize -= FStep;
  if (FSize > 0)
    Draw();
  else
    FTimer->SetEnabled(false);
  // The timer still runs exactly when a figure was drawn above, so its state also tells whether
  // the next tick has something to erase.
  FDrawn = FTimer->GetEnabled();
}

void TSyntAnimation::Draw() {
  if (!FMemo->HasWindow()) return;
  TCanvas* c = FMemo->MemoCanvas();
  // Under pmNotXor two equal drawings cancel out, which restores the memo's pixels without a
  // repaint.
  c->Pen()->SetMode(pmNotXor);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetStyle(bsClear);
  const Integer x = FCenter.X, y = FCenter.Y, s = FSize;
  switch (FType) {
    case atCircle: c->Ellipse(x - s, y - s, x + s, y + s); break;
    case atRect: c->Rectangle(x - s, y - s, x + s, y + s); break;
    case atRoundRect: c->RoundRect(x - s, y - s, x + s, y + s, s / 2, s / 2); break;
    // Half as high as wide: at size 90 it reaches 90 pixels sideways and 45 up and down.
    case atEllipse: c->Ellipse(x - s, y - s + s / 2, x + s, y + s - s / 2); break;
    case atCustom:
      // Raised both to draw and to erase, with the inverting pen already set. The handler must
      // draw exactly the same for the same centre and size, or remains stay on screen.
      if (FMemo->OnAnimate) FMemo->OnAnimate(FMemo, FCenter, s);
      break;
    default: break;
  }
  // The canvas belongs to the memo, so the pen mode and brush style are reset for later painting.
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetMode(pmCopy);
}

void TCustomSyntaxMemo::AnimateCaret(TAnimationType AnimationType) {
  if (!HasWindow()) return;
  // CaretToClient includes the offset of a wrapped row.
  const TPoint p = CaretToClient(FCaretPos);
  FAnimation->Start(p, AnimationType);
}

// ---- Sync ranges --------------------------------------------------------------------

TSyncRange::~TSyncRange() {
  for (TRangeList* g : Groups) delete g;
}

TRangeList* TSyncRange::AddGroup() {
  // Occurrences of one word never touch (their stored ends reach one past the
  // word), yet two must never merge: no union of siblings.
  Groups.push_back(new TRangeList(false));
  return Groups.back();
}

// Frees the group and closes the gap. Groups behind i move down by one, which is why the callers
// walk the groups backwards.
void TSyncRange::DeleteGroup(Integer i) {
  delete Groups[static_cast<size_t>(i)];
  Groups.erase(Groups.begin() + i);
}

// Sets up three styles: 0 for the whole range, 1 for the words of the active group and 2 for words
// of other groups. Each reports its changes to Changed, which repaints the memo.
TSyntSyncEdit::TSyntSyncEdit(TCustomSyntaxMemo* AMemo) : FMemo(AMemo) {
  for (auto*& s : FStyles) {
    s = new TMemoStyle();
    s->OnStyleChange = [this] { Changed(); };
    s->SetFormatType(ftBackGround);
  }
  FStyles[0]->SetBgColor(static_cast<TColor>(0xE0FFE0));
  for (Integer i = 0; i < 4; ++i) {
    FStyles[1]->SetBorderTypes(i, blSolid);
    FStyles[1]->SetBorderColors(i, static_cast<TColor>(0xFF0000));
  }
  FStyles[2]->SetBorderTypes(3, blSolid);
  FStyles[2]->SetBorderColors(3, clBtnFace);
}

TSyntSyncEdit::~TSyntSyncEdit() {
  delete FSyncRanges;
  for (auto* s : FStyles) delete s;
}

TPersistent* TSyntSyncEdit::GetOwner() { return FMemo; }

void TSyntSyncEdit::RegisterMembers() {
  using S = TSyntSyncEdit;
  Published<S>()
      .Property(u"Enabled", &S::GetEnabled, &S::SetEnabled, Default(true))
      .Property(u"SyncRangeStyle", &S::GetSyncRangeStyle, &S::SetSyncRangeStyle)
      .Property(u"ActiveWordsStyle", &S::GetActiveWordsStyle, &S::SetActiveWordsStyle)
      .Property(u"InactiveWordsStyle", &S::GetInactiveWordsStyle, &S::SetInactiveWordsStyle);
}

TSyntaxFormat* TSyntSyncEdit::GetSyncRangeStyle() const { return FStyles[0]; }
void TSyntSyncEdit::SetSyncRangeStyle(TSyntaxFormat* V) { FStyles[0]->Assign(V); }
TSyntaxFormat* TSyntSyncEdit::GetActiveWordsStyle() const { return FStyles[1]; }
void TSyntSyncEdit::SetActiveWordsStyle(TSyntaxFormat* V) { FStyles[1]->Assign(V); }
TSyntaxFormat* TSyntSyncEdit::GetInactiveWordsStyle() const { return FStyles[2]; }
void TSyntSyncEdit::SetInactiveWordsStyle(TSyntaxFormat* V) { FStyles[2]->Assign(V); }

void TSyntSyncEdit::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TSyntSyncEdit*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  // The ranges of this memo are dropped and those of the source are not taken over; just the
  // styles and the switch are copied.
  Clear();
  for (Integer i = 0; i < 3; ++i) FStyles[i]->Assign(s->FStyles[i]);
  SetEnabled(s->FEnabled);
}

void TSyntSyncEdit::Changed() {
  if (FMemo && FMemo->HasWindow()) FMemo->Invalidate();
}

void TSyntSyncEdit::SetEnabled(Boolean V) {
  if (V == FEnabled) return;
  FEnabled = V;
  if (!V) Clear();
}

// A null FSyncRanges stands for "no ranges". AddSyncRange and RemoveRange keep to this by deleting
// a list that would be left empty, so a list that exists holds at least one range between calls.
void TSyntSyncEdit::Clear() {
  if (!FSyncRanges) return;
  delete FSyncRanges;
  FSyncRanges = nullptr;
  FActiveRange = FActiveGroup = -1;
  Changed();
}

// On true the list has taken over Range; on false it still belongs to the caller, who must delete
// it, as SyncEditSelection does.
Boolean TSyntSyncEdit::AddSyncRange(TSyncRange* Range) {
  if (!FEnabled || !Range) return false;
  if (!FSyncRanges) FSyncRanges = new TRangeList(false);
  if (!FSyncRanges->TryInsert(Range)) {
    if (FSyncRanges->Count() == 0) {
      delete FSyncRanges;
      FSyncRanges = nullptr;
    }
    return false;
  }
  Changed();
  return true;
}

// Later ranges move down to close the gap, so the active indices are reset. FSyncRanges may be
// null afterwards, and callers in a loop must test it before going on.
void TSyntSyncEdit::RemoveRange(Integer i) {
  FSyncRanges->Delete(i);
  FActiveRange = FActiveGroup = -1;
  if (FSyncRanges->Count() == 0) {
    delete FSyncRanges;
    FSyncRanges = nullptr;
  }
}

// Returns a new range, owned by the caller, with one group for each word that occurs at least
// twice in [StartPos, EndPos), or null if none does. In "ab cd ab" the word "ab" gives the group
// [0, 3) and [6, 9), and "cd" gives none.
TSyncRange* TSyntSyncEdit::FindRepeatedWords(const String& Text, Integer StartPos, Integer EndPos,
                                             const std::function<Boolean(Char)>& IsWordChar) {
  const Integer n = static_cast<Integer>(Text.size());
  StartPos = std::max(StartPos, 0);
  EndPos = std::min(EndPos, n);
  if (StartPos >= EndPos) return nullptr;
  // Words in order of their first occurrence, each with its starts.
  std::map<String, std::vector<Integer>> starts;
  std::vector<String> order;
  Integer i = StartPos;
  while (i < EndPos) {
    if (!IsWordChar(Text[static_cast<size_t>(i)])) {
      ++i;
      continue;
    }
    Integer j = i;
    while (j < EndPos && IsWordChar(Text[static_cast<size_t>(j)])) ++j;
    // A word cut by the stretch's edges is no whole word.
    const bool whole = (i == 0 || i > StartPos || !IsWordChar(Text[static_cast<size_t>(i - 1)])) &&
                       (j < EndPos || j >= n || !IsWordChar(Text[static_cast<size_t>(j)]));
    if (whole) {
      const String w = Text.substr(static_cast<size_t>(i), static_cast<size_t>(j - i));
      auto& v = starts[w];
      if (v.empty()) order.push_back(w);
      v.push_back(i);
    }
    i = j;
  }
  auto* r = new TSyncRange(StartPos, EndPos);
  for (const String& w : order) {
    const auto& v = starts[w];
    if (v.size() < 2) continue;
    TRangeList* g = r->AddGroup();
    const Integer len = static_cast<Integer>(w.size());
    // The stored end is one past the word, so that the offset right behind it still belongs to the
    // occurrence and typing there extends the word. Code that needs the true end uses EndPos - 1.
    for (Integer s : v) g->Add(new TRange(s, s + len + 1));
    // The range holds its words' stored ends too, so that typing behind a word
    // that ends the range still reaches the range.
    r->EndPos = std::max(r->EndPos, v.back() + len + 1);
  }
  if (r->GroupCount() == 0) {
    delete r;
    return nullptr;
  }
  return r;
}

// Adds the styles that apply at Pos and returns the offset where they next change, or -1 if no
// range holds or follows Pos. For "ab cd ab" as one range, Pos 0 gives 2 (end of the word), Pos 2
// gives 6 (start of the next) and Pos 8 gives 9 (end of the range).
Integer TSyntSyncEdit::StylesAt(Integer Pos, TStyleEntries* List) {
  if (!FSyncRanges) return -1;
  const Integer ri = FSyncRanges->NextAt(Pos);
  if (ri < 0) return -1;
  auto* r = static_cast<TSyncRange*>(FSyncRanges->Items(ri));
  // Pos lies before the range: nothing is styled yet, and the next change is the range's start.
  if (r->StartPos > Pos) return r->StartPos;
  AddStyleEntry(List, FStyles[0], r->StartPos, 0, r->EndPos);
  Integer next = r->EndPos;
  for (Integer g = 0; g < r->GroupCount(); ++g) {
    TRangeList* occ = r->Group(g);
    Integer j = occ->NextAt(Pos);
    // Here an occurrence holds Pos only up to the word's end.
    if (j >= 0 && Pos >= occ->Items(j)->EndPos - 1) ++j;
    if (j < 0 || j >= occ->Count()) continue;
    TRange* o = occ->Items(j);
    if (o->StartPos <= Pos) {
      const bool active = ri == FActiveRange && g == FActiveGroup;
      AddStyleEntry(List, FStyles[active ? 1 : 2], o->StartPos, 0, o->EndPos - 1);
      next = std::min(next, o->EndPos - 1);
    } else {
      next = std::min(next, o->StartPos);
    }
  }
  return next;
}

// Adapts ranges and groups to an insertion (Count > 0) or deletion (Count < 0) at Pos. An edit
// before a range shifts it, one inside stretches or shrinks it, and a deletion across its border
// removes it.
void TSyntSyncEdit::TextChanged(Integer Pos, Integer Count) {
  if (!FSyncRanges) return;
  if (Pos == -1) {
    Clear();
    return;
  }
  if (Count == 0) return;
  Integer ri = FSyncRanges->NextAt(Pos);
  // The edit lies behind every range, so no offset changes.
  if (ri < 0) return;
  // The end of the deleted stretch in offsets from before the edit, like those still stored in the
  // ranges.
  const Integer delEnd = Count < 0 ? Pos - Count : Pos;
  auto move = [Count](TRange* r) {
    r->StartPos += Count;
    r->EndPos += Count;
  };
  auto moveFrom = [&](Integer from) {
    for (Integer i = from; FSyncRanges && i < FSyncRanges->Count(); ++i) {
      auto* r = static_cast<TSyncRange*>(FSyncRanges->Items(i));
      move(r);
      for (TRangeList* g : r->Groups)
        for (Integer k = 0; k < g->Count(); ++k) move(g->Items(k));
    }
  };
  auto* r = static_cast<TSyncRange*>(FSyncRanges->Items(ri));
  const bool inside = r->StartPos <= Pos && Pos < r->EndPos;
  if (Count < 0 && (inside ? delEnd > r->EndPos : delEnd > r->StartPos)) {
    // A deletion that reaches beyond the range (or into it from before) breaks
    // every range it touches.
    while (FSyncRanges && ri < FSyncRanges->Count() && FSyncRanges->Items(ri)->StartPos < delEnd) RemoveRange(ri);
    if (FSyncRanges) moveFrom(ri);
    Changed();
    return;
  }
  if (!inside) {
    moveFrom(ri);
    return;
  }
  // The start stays, as the edit is at or behind it. Ranges further on are shifted at the end.
  r->EndPos += Count;
  for (Integer g = r->GroupCount() - 1; g >= 0; --g) {
    TRangeList* occ = r->Group(g);
    Integer j = occ->NextAt(Pos);
    if (j < 0) continue;
    TRange* o = occ->Items(j);
    // The stored end counts the place right behind the word: typing one character at 2 turns [0,
    // 3) into [0, 4).
    const bool holds = o->StartPos <= Pos && Pos < o->EndPos;
    bool broken = false;
    if (Count < 0) {
      if (holds && delEnd > o->EndPos) broken = true;
      const Integer nextIdx = holds ? j + 1 : j;
      // The deletion also runs into the next occurrence, so the words of the group can no longer
      // correspond and the whole group is given up.
      if (nextIdx < occ->Count() && delEnd > occ->Items(nextIdx)->StartPos) broken = true;
    }
    if (broken) {
      r->DeleteGroup(g);
      FActiveGroup = -1;
      continue;
    }
    Integer k = j;
    if (holds) {
      o->EndPos += Count;
      ++k;
    }
    // Occurrences behind the edit move as a whole; those before it keep their offsets.
    for (; k < occ->Count(); ++k) move(occ->Items(k));
  }
  if (r->GroupCount() == 0) {
    RemoveRange(ri);
  } else {
    // The edited range is already adjusted, so shifting starts behind it. In the other branch the
    // removal has brought the next range to ri.
    ++ri;
  }
  if (FSyncRanges) moveFrom(ri);
}

// Finds the group whose word holds Pos and returns the same place in each of its words, Pos itself
// included: in "ab cd ab", Pos 1 gives 1 and 7. The result is empty if Pos is in no such word.
std::vector<Integer> TSyntSyncEdit::SyncedPositions(Integer Pos, Integer Count) {
  std::vector<Integer> res;
  if (Count == 0 || !FSyncRanges) return res;
  const Integer ri = FSyncRanges->RangeAt(Pos);
  if (ri < 0) return res;
  auto* r = static_cast<TSyncRange*>(FSyncRanges->Items(ri));
  for (TRangeList* occ : r->Groups) {
    const Integer j = occ->RangeAt(Pos);
    if (j < 0) continue;
    TRange* o = occ->Items(j);
    // A deletion must stay inside the word.
    if (Count < 0 && Pos - Count > o->EndPos - 1) return res;
    for (Integer k = 0; k < occ->Count(); ++k) res.push_back(Pos + occ->Items(k)->StartPos - o->StartPos);
    return res;
  }
  return res;
}

// Works out the range and group under the caret and returns whether either changed. It does not
// repaint; the caller has to, since StylesAt picks the word style from these two indices.
Boolean TSyntSyncEdit::CaretMoved(Integer CaretOffset) {
  if (!FSyncRanges) return false;
  const Integer oldRange = FActiveRange, oldGroup = FActiveGroup;
  FActiveRange = FSyncRanges->RangeAt(CaretOffset);
  FActiveGroup = -1;
  if (FActiveRange >= 0) {
    auto* r = static_cast<TSyncRange*>(FSyncRanges->Items(FActiveRange));
    for (Integer g = 0; g < r->GroupCount(); ++g)
      if (r->Group(g)->RangeAt(CaretOffset) >= 0) {
        FActiveGroup = g;
        break;
      }
  }
  return oldRange != FActiveRange || oldGroup != FActiveGroup;
}

// Drops groups whose words differ in length or number fewer than two, and ranges left without
// groups. The text itself is not compared. In the middle of SyncedEdit the lengths differ for a
// while, so running it there would break up the very group being edited.
void TSyntSyncEdit::Validate() {
  if (!FSyncRanges) return;
  bool changed = false;
  for (Integer i = FSyncRanges->Count() - 1; i >= 0; --i) {
    auto* r = static_cast<TSyncRange*>(FSyncRanges->Items(i));
    for (Integer g = r->GroupCount() - 1; g >= 0; --g) {
      TRangeList* occ = r->Group(g);
      bool same = occ->Count() > 1;
      for (Integer k = 1; k < occ->Count() && same; ++k) same = occ->Items(k)->Size() == occ->Items(0)->Size();
      if (!same) {
        r->DeleteGroup(g);
        changed = true;
      }
    }
    if (r->GroupCount() == 0) {
      RemoveRange(i);
      // RemoveRange deleted the list along with its last range.
      if (!FSyncRanges) break;
    }
  }
  if (changed) {
    FActiveGroup = -1;
    Changed();
  }
}

Boolean TCustomSyntaxMemo::SyncEditSelection() {
  if (!FSyncEditing->GetEnabled() || !HasSelection()) return false;
  const String text = GetLines()->GetTextStr();
  TSyncRange* r = TSyntSyncEdit::FindRepeatedWords(text, FSelStart, FSelStart + FSelLength,
                                                   [this](Char C) { return IsWordChar(C); });
  if (!r) return false;
  Boolean can = true;
  if (OnCanSyncEdit) {
    // The handler gets copies with the true word ends instead of the stored ones. The list lives
    // only for the call, and changing it does not affect r.
    TRangeList words(false);
    for (TRangeList* g : r->Groups)
      for (Integer k = 0; k < g->Count(); ++k) words.Add(new TRange(g->Items(k)->StartPos, g->Items(k)->EndPos - 1));
    OnCanSyncEdit(this, &words, can);
  }
  // A refusal skips AddSyncRange; in both cases r is still owned here.
  if (!can || !FSyncEditing->AddSyncRange(r)) {
    delete r;
    return false;
  }
  // Makes the group under the caret the active one right away, without waiting for a caret move.
  FSyncEditing->CaretMoved(CaretStrPos());
  Invalidate();
  return true;
}

// Replaces Count characters at Pos by S in each word of the group. Returns false with the text
// untouched if the edit cannot be repeated.
Boolean TCustomSyntaxMemo::SyncedEdit(Integer Pos, Integer Count, const String& S) {
  // Line breaks are never repeated into the other words.
  if (GetReadOnly() || S.find_first_of(u"\r\n") != String::npos) return false;
  const Integer delta = static_cast<Integer>(S.size()) - Count;
  // An edit at a word's end counts as in the word; a replacement as its deletion.
  std::vector<Integer> at = FSyncEditing->SyncedPositions(Pos, Count > 0 ? -Count : delta);
  if (at.size() < 2) return false;
  // The loop below goes from the back and relies on ascending offsets.
  std::sort(at.begin(), at.end());
  TSyntMemoStrings* lines = GetLines();
  Integer caret = Pos + static_cast<Integer>(S.size());
  BeginUpdate();
  try {
    // From the last occurrence back, so that the offsets still ahead stay valid.
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
      const Integer p = *it;
      if (Count > 0) {
        // Read before the deletion, as the undo entry needs the removed text. SubText counts from
        // 1, hence p + 1.
        const String gone = lines->SubText(p + 1, Count);
        lines->DeleteAt(p, Count);
        lines->AddUndo(1, p, u"", gone, false);
      }
      if (!S.empty()) {
        lines->InsertAt(S, p);
        lines->AddUndo(0, p, S, u"", true);
      }
      // Each changed word before Pos shifts the caret too. Typing "x" at 7 in "ab cd ab" starts
      // from 7 + 1 = 8, and the change at 1 makes it 9, right behind the new "x" in "axb cd axb".
      if (p < Pos) caret += delta;
    }
    ResetSelection();
    SetCaretStrPos(caret);
  } catch (...) {
    // Balances BeginUpdate when an edit throws, or the memo would stay locked in its update.
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
  return true;
}

// ---- Life of the parts --------------------------------------------------------------

void TCustomSyntaxMemo::CreateMarks() {
  FBookmarks = new TBookmarks(this);
  FSearchMarks = new TRangeList(true);
  FAnimation = new TSyntAnimation(this);
  FSyncEditing = new TSyntSyncEdit(this);
  // Timer and window are freed by the memo itself, after its owned components
  // may already be gone.
  FHintTimer = new TTimer(nullptr);
  FHintTimer->SetEnabled(false);
  FHintTimer->SetOnTimer(Bind(this, &TCustomSyntaxMemo::HintTimerFired));
  FHintWindow = new TSyntHintWindow(nullptr, this);
  FHintWindow->SetColor(static_cast<TColor>(0xC6FFFF));
  FHintProps = new THintProps(this);
  // Needs FHintProps, so it comes after its creation.
  FHintTimer->SetInterval(static_cast<Cardinal>(FHintProps->GetDelayBefore()));
}

// Stops the animation while the memo's other parts still exist, and frees the hint timer before
// the window it works with. Each pointer is set to null after its delete, and the test of
// FAnimation allows for parts that do not exist.
void TCustomSyntaxMemo::DestroyMarks() {
  if (FAnimation) FAnimation->Stop();
  delete FHintTimer;
  FHintTimer = nullptr;
  delete FHintWindow;
  FHintWindow = nullptr;
  delete FHintProps;
  FHintProps = nullptr;
  delete FSearchMarks;
  FSearchMarks = nullptr;
  delete FBookmarks;
  FBookmarks = nullptr;
  delete FBookmarkImages;
  FBookmarkImages = nullptr;
  FMarkers.clear();
  delete FAnimation;
  FAnimation = nullptr;
  delete FSyncEditing;
  FSyncEditing = nullptr;
}

void vqSyntMemoMarks_Initialize() {
  const String unit = u"vqSyntMemo";
  DeclareEnumType<TAnimationType>(u"TAnimationType",
                                  {u"atNone", u"atCircle", u"atRect", u"atRoundRect", u"atEllipse", u"atCustom"},
                                  unit);
  TSetBookmarkEvent::TypeInfo();
  TBookmarkDeleteEvent::TypeInfo();
  TAnimateEvent::TypeInfo();
  TCanSyncEditEvent::TypeInfo();
}
