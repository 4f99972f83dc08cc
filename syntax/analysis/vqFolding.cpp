/*
 * Keeps track of which memo lines are folded away and of the text ranges an application marks.
 * TCollapsedRanges owns its blocks sorted by first line and derives from them a second list of
 * hidden line spans, which has to be rebuilt when the blocks' lines change. TUserRanges also files
 * its items in three lists, for styled, foldable and separated ranges, and the item setters keep
 * those lists in step. Queries such as StylesAt read the lists, while changes reach the memo
 * through the host interface.
 */
#include "syntax/analysis/vqFolding.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TCollapsedRange, u"vqFolding")
ZEL_IMPLEMENT_CLASS(TCollapsedRanges, u"vqFolding")
ZEL_IMPLEMENT_CLASS(TUserRange, u"vqFolding")
ZEL_IMPLEMENT_CLASS(TUserRanges, u"vqFolding")

// ---- Folded blocks ------------------------------------------------------------------

void TCollapsedRange::CopyFrom(const TCollapsedRange& S) {
  Line = S.Line;
  StartPos = S.StartPos;
  EndPos = S.EndPos;
  LineCount = S.LineCount;
  Valid = S.Valid;
  Manual = S.Manual;
  Text = S.Text;
}

TCollapsedRanges::TCollapsedRanges() = default;
TCollapsedRanges::~TCollapsedRanges() = default;

void TCollapsedRanges::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TCollapsedRanges*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  if (s == this) return;
  FList.Clear();
  // The copies go straight into FList, so the hidden spans are built once at the end and not for
  // each block.
  for (Integer i = 0; i < s->Count(); ++i) {
    auto* r = new TCollapsedRange();
    r->CopyFrom(*s->Items(i));
    FList.Add(r);
  }
  Rebuild();
}

// FList frees what it deletes, so Range must be a new object and not one already held here.
void TCollapsedRanges::Add(TCollapsedRange* Range) {
  const Integer i = IndexOfLine(Range->Line);
  if (i >= 0) FList.Delete(i);
  FList.Add(Range);
  Rebuild();
}

void TCollapsedRanges::Clear() {
  FList.Clear();
  FHidden.Clear();
}

void TCollapsedRanges::Rebuild() {
  FHidden.Clear();
  for (Integer i = 0; i < Count(); ++i) {
    const TCollapsedRange* r = Items(i);
    if (r->LineCount > 1) FHidden.Add(new TRange(r->Line + 1, r->Line + r->LineCount));
  }
}

Integer TCollapsedRanges::IndexOfLine(Integer Line) const {
  Integer i = FList.PriorAt(Line);
  // PriorAt meets any one of equal keys: step back to the first of them.
  while (i > 0 && Items(i - 1)->Line == Line) --i;
  return i >= 0 && Items(i)->Line == Line ? i : -1;
}

TCollapsedRange* TCollapsedRanges::FindByLine(Integer Line) const {
  const Integer i = IndexOfLine(Line);
  return i >= 0 ? Items(i) : nullptr;
}

void TCollapsedRanges::Delete(Integer Index) {
  FList.Delete(Index);
  Rebuild();
}

Boolean TCollapsedRanges::ContentChanged(Integer Pos, Integer Count, Integer LineDelta) {
  bool dropped = false;
  for (Integer i = this->Count() - 1; i >= 0; --i) {
    TCollapsedRange* r = Items(i);
    if (r->EndPos < Pos) continue;
    r->Valid = false;
    // For a deletion Count is negative, and Pos - Count is where the removed text ended. With Pos
    // 10 and Count -5, a block starting at 12 is dropped, while one starting at 20 moves to 15.
    if (r->StartPos < Pos || r->StartPos < Pos - Count) {
      FList.Delete(i);
      dropped = true;
      continue;
    }
    // The whole block lies behind the edit: both ends move, so a block folded by
    // hand (which no analysis renews) keeps hiding the same text.
    r->StartPos += Count;
    r->EndPos += Count;
    r->Line += LineDelta;
    if (r->Manual) r->Valid = true;
  }
  // Hidden spans hold line numbers, so an edit that only shifts character positions leaves them
  // correct.
  if (!dropped && LineDelta == 0) return false;
  Rebuild();
  return true;
}

// ---- User ranges ----------------------------------------------------------------------

TUserRange::TUserRange(TCollection* Collection) : TCollectionItem(Collection) {}

// The collection's lists hold plain pointers, so the range has to leave all three before its
// memory goes.
TUserRange::~TUserRange() {
  if (TUserRanges* o = Owner()) {
    if (!FStyle.empty() && o->FHost && !o->FHost->UserRangeHostDestroying()) o->FHost->UserRangeLayoutFrom(FStartLine);
    TUserRanges::Join(o->FStyled, this, false);
    TUserRanges::Join(o->FCollapsable, this, false);
    TUserRanges::Join(o->FSeparated, this, false);
  }
}

TUserRanges* TUserRange::Owner() const { return dynamic_cast<TUserRanges*>(Collection()); }
IvqUserRangesHost* TUserRange::Host() const {
  TUserRanges* o = Owner();
  return o ? o->FHost : nullptr;
}

void TUserRange::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TUserRange*>(Source);
  if (!s) {
    TCollectionItem::Assign(Source);
    return;
  }
  // Going through the setters files this range in its own collection's lists and works out its
  // lines from its own host's text.
  SetLineBreaks(s->FLineBreaks);
  SetCollapsable(s->FCollapsable);
  SetStyle(s->FStyle);
  SetStartPos(s->FStartPos);
  SetEndPos(s->FEndPos);
}

void TUserRange::SetStartPos(Integer V) {
  FStartPos = V;
  if (IvqUserRangesHost* h = Host()) FStartLine = h->UserRangeLines()->StrPosToCaretPos(V).Y;
  Changed(false);
}

void TUserRange::SetEndPos(Integer V) {
  FEndPos = V;
  if (IvqUserRangesHost* h = Host()) {
    const TPoint p = h->UserRangeLines()->StrPosToCaretPos(V);
    // A range ending at a line start ends on the line before.
    FEndLine = p.X == 0 && p.Y > 0 ? p.Y - 1 : p.Y;
  }
  Changed(false);
}

void TUserRange::SetStartLine(Integer V) {
  IvqUserRangesHost* h = Host();
  if (!h) return;
  SetStartPos(h->UserRangeLines()->CaretPosToStrPos(TPoint{0, V}));
}

void TUserRange::SetEndLine(Integer V) {
  IvqUserRangesHost* h = Host();
  if (!h || V < 0 || V >= h->UserRangeLines()->Count()) return;
  // The range runs up to the start of the next line and so takes in the line break; for a line
  // with another after it, SetEndPos turns {0, V + 1} back into V.
  SetEndPos(h->UserRangeLines()->CaretPosToStrPos(TPoint{0, V + 1}));
}

void TUserRange::SetStyle(const String& V) {
  if (V == FStyle) return;
  FStyle = V;
  if (TUserRanges* o = Owner()) {
    TUserRanges::Join(o->FStyled, this, !V.empty());
    if (o->FHost) o->FHost->UserRangeLayoutFrom(FStartLine);
  }
  Changed(false);
}

void TUserRange::SetLineBreaks(TLineBreakBound V) {
  if (V == FLineBreaks) return;
  FLineBreaks = V;
  if (TUserRanges* o = Owner()) TUserRanges::Join(o->FSeparated, this, !V.Empty());
  Changed(false);
}

void TUserRange::SetCollapsable(Boolean V) {
  if (V == FCollapsable) return;
  FCollapsable = V;
  if (TUserRanges* o = Owner()) TUserRanges::Join(o->FCollapsable, this, V);
  Changed(false);
}

void TUserRange::SetHighlightLines(Boolean V) {
  FHighlightLines = V;
  Changed(false);
}

void TUserRange::SetLineBreakColor(TColor V) {
  FLineBreakColor = V;
  Changed(false);
}

void TUserRange::RegisterMembers() {
  using R = TUserRange;
  const PTypeInfo color = TypeInfoOf(u"TColor");
  // StartLine and EndLine follow from the positions and are not stored. A default has to agree
  // with the field's initial value, since streaming leaves out a property that is at its default.
  Published<TUserRange>()
      .Property(u"StartPos", &R::GetStartPos, &R::SetStartPos, Default(0))
      .Property(u"EndPos", &R::GetEndPos, &R::SetEndPos, Default(0))
      .Property(u"StartLine", &R::GetStartLine, &R::SetStartLine, Stored(false))
      .Property(u"EndLine", &R::GetEndLine, &R::SetEndLine, Stored(false))
      .Property(u"Style", &R::GetStyle, &R::SetStyle)
      .Property(u"LineBreaks", &R::GetLineBreaks, &R::SetLineBreaks, Default(TLineBreakBound{}))
      .Property(u"LineBreakColor", &R::GetLineBreakColor, &R::SetLineBreakColor, color, Default(clBlue))
      .Property(u"Collapsable", &R::GetCollapsable, &R::SetCollapsable, Default(false))
      .Property(u"HighlightLines", &R::GetHighlightLines, &R::SetHighlightLines, NoDefault())
      .Property(u"Tag", &R::GetTag, &R::SetTag, NoDefault())
      .Property(u"CollapseIcon", &R::GetCollapseIcon, &R::SetCollapseIcon, Stored(true));
}

TUserRanges::TUserRanges(TPersistent* AOwner, IvqUserRangesHost* AHost)
    : TCollection(TUserRange::StaticClass()), FOwner(AOwner), FHost(AHost) {}

TUserRanges::~TUserRanges() {
  // The items leave the lists as they go; the host is gone already.
  FHost = nullptr;
  // This cannot be left to the base destructor: only while this body runs does the cast in
  // TUserRange::Owner still find a TUserRanges, with its three lists alive.
  Clear();
}

void TUserRanges::RegisterMembers() {
  Published<TUserRanges>().Property(u"Active", &TUserRanges::GetActive, &TUserRanges::SetActive, Default(true));
}

// Keeps a range in a list at most once. The order of joining matters, as it settles which range
// wins in SeparatorColor and LineHighlight.
void TUserRanges::Join(std::vector<TUserRange*>& L, TUserRange* R, bool In) {
  auto it = std::find(L.begin(), L.end(), R);
  if (In && it == L.end())
    L.push_back(R);
  else if (!In && it != L.end())
    L.erase(it);
}

void TUserRanges::SetActive(Boolean V) {
  if (V == FActive) return;
  FActive = V;
  if (Count() > 0 && FHost) FHost->UserRangesChanged(true);
}

void TUserRanges::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  // The host hears nothing while an update is open or while it is being destroyed.
  if (FHost && UpdateCount() == 0 && !FHost->UserRangeHostDestroying()) FHost->UserRangesChanged(false);
}

TSyntaxFormat* TUserRanges::FindStyle(const String& Name) const {
  if (!FActive || !FHost) return nullptr;
  if (TSyntStyles* s = FHost->UserRangeStyles())
    if (TSyntaxFormat* f = s->GetStyles()->ItemByName(Name)) return f;
  if (TClientSyntAnalyzer* c = FHost->UserRangeAnalyzer())
    if (c->Owner() && c->Owner()->Formats()) return c->Owner()->Formats()->ItemByName(Name);
  return nullptr;
}

TUserRange* TUserRanges::CollapsableAtLine(Integer Line) const {
  if (!FActive) return nullptr;
  for (TUserRange* r : FCollapsable)
    if (r->FStartLine == Line && r->FStartLine < r->FEndLine) return r;
  return nullptr;
}

TColor TUserRanges::SeparatorColor(Integer Line) const {
  if (!FActive) return clNone;
  for (TUserRange* r : FSeparated)
    if ((r->FLineBreaks.Contains(lbTop) && r->FStartLine == Line) ||
        (r->FLineBreaks.Contains(lbBottom) && r->FEndLine + 1 == Line))
      return r->FLineBreakColor;
  return clNone;
}

// Where styled ranges overlap, the one that joined last sets the colours. The arguments are not
// reset here, so the caller must give them their starting values.
void TUserRanges::LineHighlight(Integer Line, Boolean& Highlighted, TColor& BgColor, TColor& FontColor) const {
  if (!FActive) return;
  for (TUserRange* r : FStyled) {
    if (!r->FHighlightLines || Line < r->FStartLine || Line > r->FEndLine) continue;
    TSyntaxFormat* f = FindStyle(r->FStyle);
    if (!f || !f->GetEnabled()) continue;
    if (f->GetBgColor() != clNone) BgColor = f->GetBgColor();
    if (f->GetFont()->GetColor() != clNone && f->GetFormatType() != ftBackGround) FontColor = f->GetFont()->GetColor();
    Highlighted = true;
  }
}

Integer TUserRanges::CollapseLineState(Integer Line) const {
  if (!FActive) return -3;
  bool ends = false, inside = false;
  for (TUserRange* r : FCollapsable) {
    if (r->FStartLine >= r->FEndLine) continue;
    if (r->FStartLine == Line) return 0;
    if (r->FEndLine == Line) ends = true;
    if (r->FStartLine < Line && Line < r->FEndLine) inside = true;
  }
  return ends ? -1 : inside ? -2 : -3;
}

Integer TUserRanges::StylesAt(Integer Pos, TStyleEntries* List) const {
  if (!FActive) return -1;
  Integer next = -1;
  // Keeps the nearest edge behind Pos. With ranges 10 to 20 and 15 to 30, Pos 12 adds the first
  // one's style and answers 15, since the second start comes before the first end.
  auto offer = [&](Integer P) {
    if (next < 0 || P < next) next = P;
  };
  for (auto it = FStyled.rbegin(); it != FStyled.rend(); ++it) {
    TUserRange* r = *it;
    if (r->FStartPos <= Pos && Pos < r->FEndPos) {
      if (TSyntaxFormat* f = FindStyle(r->FStyle)) {
        AddStyleEntry(List, f, r->FStartPos, 0, r->FEndPos);
        offer(r->FEndPos);
      }
    } else if (r->FStartPos > Pos) {
      offer(r->FStartPos);
    }
  }
  return next;
}

TUserRange* TUserRanges::RangeAt(Integer Pos) const {
  if (!FActive) return nullptr;
  TUserRange* best = nullptr;
  for (Integer i = 0; i < Count(); ++i) {
    TUserRange* r = Items(i);
    // The latest start wins, which picks the inner of two nested ranges; on equal starts the lower
    // index stays.
    if (r->FStartPos <= Pos && Pos < r->FEndPos && (!best || r->FStartPos > best->FStartPos)) best = r;
  }
  return best;
}

void vqFolding_Initialize() {
  const String unit = u"vqFolding";
  // The element type is looked up by name, so it must have been registered before this runs.
  DeclareSetType<TLineBreakBound>(u"TLineBreakBound", TypeInfoOf(u"TLineBreakPos"));
}
