// The memo's style composition, painting and its one line renderer.
#include <algorithm>
#include <cmath>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/memo/vqSyntMemo.h"

namespace {

// Rounds half to the even neighbour, as the memo's scaling does everywhere.
Integer RoundEven(double V) { return static_cast<Integer>(std::nearbyint(V)); }

constexpr Integer kMaxRun = 256;   // characters measured and drawn at a time
constexpr Integer kOverhang = 6;   // pixels an italic run may draw beyond its cell
// Stands in for the width of a blank when there is no window to measure with or the font answers
// 0. The hit test divides by this width, so it must stay above 0.
constexpr Integer kSpaceWidthFallback = 16;

}  // namespace

// ---- Styles -----------------------------------------------------------------------

Integer TCustomSyntaxMemo::GetStyleEntries(Integer Pos, TStyleEntries* List, Integer Flags, Boolean WithLineStyles) {
  // Collects the styles in force at Pos and answers the next offset at which the set may change,
  // at most the text length. Bits of Flags pick the sources: 2 range styles, 4 the token style, 16
  // user ranges, 32 the event; bit 8 is only handed on to RangeStylesAt. The order of the calls is
  // the order in the list, and entries applied later win.
  TSyntMemoStrings* lines = GetLines();
  Integer n = lines->TextLength();
  // Keeps the nearest change beyond Pos. Answers at or before Pos, such as the -1 for "no change",
  // are ignored: with Pos 10 and a text of 100, the answers 40, -1 and 25 leave n at 25.
  auto lower = [&](Integer X) {
    if (X > Pos && X < n) n = X;
  };
  if (TClientSyntAnalyzer* c = ClientAnalyzer()) {
    if (Flags & 2) lower(c->RangeStylesAt(Pos, List, (Flags & 8) != 0));
    if (Flags & 4) lower(c->TokenStyleAt(Pos, List));
  }
  if (Flags & 16) lower(FUserRanges->StylesAt(Pos, List));
  if ((Flags & 32) && OnGetStyleEntry) {
    Integer next = -1;
    OnGetStyleEntry(this, Pos, List, next);
    lower(next);
  }
  // Clients that provide styles are asked whatever Flags says.
  for (TObject* o : FClients)
    if (auto* p = dynamic_cast<IvqStyleProvider*>(o)) lower(p->GetStyleEntries(Pos, List));
  // The line renderer passes false here, because it places the line styles between the two passes
  // of entries itself.
  if (!WithLineStyles) return n;
  const Integer line = StrPosToCaretPos(Pos).Y;
  // LineStart counts from 1 and offsets count from 0, hence the - 1. The span takes in the line
  // break, so a line style ends where the next line begins; a caret line behind the last one has a
  // span of 0.
  const Integer ls = lines->LineStart(line) - 1;
  const Integer next = ls + (line < lines->Count() ? lines->LineSpan(line) : 0);
  if (line == FCaretPos.Y) {
    TSyntaxFormat* cl = FLexer && FLexer->CurrentLine() ? FLexer->CurrentLine() : FDefaultStyles->GetCurrentLine();
    AddStyleEntry(List, cl, ls, 0, next);
    lower(next);
  }
  if (OnGetLineStyle) {
    TSyntaxFormat* st = nullptr;
    OnGetLineStyle(this, line, st);
    if (st) {
      AddStyleEntry(List, st, ls, 0, next);
      lower(next);
    }
  }
  return n;
}

// Puts the canvas into the state that styles are laid over. Hidden and vertical alignment have to
// be reset here because ApplyStyle touches them only for styles that carry those flags; otherwise
// one run's values would leak into the next. A negative Pos takes the default style of the memo's
// main lexer rather than that of an embedded one.
void TCustomSyntaxMemo::ResetCanvasStyle(TCanvas* Canvas, Integer Pos) {
  Canvas->Brush()->SetColor(GetColor());
  Canvas->Font()->Assign(GetFont());
  CurrentStyleHidden = false;
  CurrentStyleVertAlign = vaCenter;
  if (TClientSyntAnalyzer* c = ClientAnalyzer()) {
    TSyntAnalyzer* lx = Pos >= 0 ? c->LexerAtPos(Pos) : c->Owner();
    if (!lx) lx = c->Owner();
    if (lx && lx->DefaultStyle()) ApplyStyle(Canvas, lx->DefaultStyle());
  }
}

// Lays one style over what the canvas already has. Hidden is assigned, not accumulated, so a later
// style that carries the flag can make text visible again that an earlier one hid.
void TCustomSyntaxMemo::ApplyStyle(TCanvas* Canvas, TSyntaxFormat* Style) {
  if (!Style || !Style->Enabled()) return;
  const TFormatFlags f = Style->GetFormatFlags();
  if (f.Contains(ffHidden)) CurrentStyleHidden = Style->GetHidden();
  if ((Style->GetFormatType() == ftCustomFont || Style->GetFormatType() == ftFontAttr) && f.Contains(ffVertAlign))
    CurrentStyleVertAlign = Style->GetVertAlignment();
  Style->ApplyToCanvas(Canvas, !FMonoFont);
}

// Applies the entries whose Flags equal Pass, in list order. The renderer runs pass 0 and pass 1
// separately so that whole-line colours can go between them.
void TCustomSyntaxMemo::ApplyEntries(TCanvas* Canvas, TStyleEntries* List, Integer Pass) {
  for (Integer i = 0; i < List->Count(); ++i) {
    auto* e = static_cast<TStyleEntry*>(List->Get(i));
    if (e->Flags == Pass) ApplyStyle(Canvas, e->Style);
  }
  if (Pass == 0 && Canvas == this->Canvas() && CurrentStyleHidden && FNonPrinted->GetVisible()) {
    // Hidden text is shown in the non-printed characters' look instead.
    if (FNonPrinted->GetUseFont())
      Canvas->Font()->Assign(FNonPrinted->GetFont());
    else if (FNonPrinted->GetColor() != clNone)
      Canvas->Font()->SetColor(FNonPrinted->GetColor());
    // Clearing the flag makes the renderer treat the run as ordinary text, with a width and a
    // place for the caret, instead of skipping it.
    CurrentStyleHidden = false;
  }
}

// Sets the canvas up as the text at Pos looks, line styles included, and answers where that look
// may change. Other canvases get 55 (32 + 16 + 4 + 2 + 1), which leaves out bit 8. This overwrites
// the canvas state, so a caller in the middle of a run must apply its own styles again.
Integer TCustomSyntaxMemo::ApplyStyleAt(TCanvas* Canvas, Integer Pos) {
  TStyleEntries list;
  Integer n = GetStyleEntries(Pos, &list, Canvas == this->Canvas() ? 255 : 55, true);
  if (n == -1) n = GetLines()->TextLength();
  ResetCanvasStyle(Canvas, Pos);
  ApplyEntries(Canvas, &list, 0);
  ApplyEntries(Canvas, &list, 1);
  return n;
}

// The cell used for scrolling, margins and fixed pitch text. The size is cached unscaled and the
// zoom is applied on each call. Halves go to the even neighbour: at 150 percent a width of 7 gives
// 10.5 and becomes 10, a height of 17 gives 25.5 and becomes 26.
TSize TCustomSyntaxMemo::DefaultCharSize() {
  TSize s;
  if (FMonoFont) {
    s = {FMonoCharWidth, FMonoCharHeight};
  } else if (FCharSizeValid) {
    s = FCharSize;
  } else {
    TFont f;
    TClientSyntAnalyzer* c = ClientAnalyzer();
    if (c && c->Owner() && c->Owner()->DefaultStyle())
      f.Assign(c->Owner()->DefaultStyle()->GetFont());
    else
      f.Assign(GetFont());
    // A memory context measures as the screen does, without a surface of its size.
    HDC dc = CreateCompatibleDC(nullptr);
    // The font must be selected out again before the context is deleted and before f goes out of
    // scope, since GDI does not delete a font that is still selected.
    HGDIOBJ old = SelectObject(dc, f.GetHandle());
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    s = {tm.tmAveCharWidth, tm.tmHeight};
    FCharSize = s;
    FCharSizeValid = true;
  }
  if (FZoom != 100) {
    s.cx = RoundEven(s.cx * FZoom / 100.0);
    s.cy = RoundEven(s.cy * FZoom / 100.0);
  }
  // A small zoom can round the width down to 0: 7 pixels at 5 percent are 0.35. The error is
  // raised here rather than passing on a cell without width.
  if (s.cx == 0) throw Exception(u"Internal error: DefTextExt.cx = 0");
  return s;
}

// Outside the fixed pitch case this measures whatever font the canvas holds at the moment, so the
// styles of the run have to be applied first.
Integer TCustomSyntaxMemo::DefaultTextHeight(TCanvas* Canvas) {
  if (!HasWindow()) return DefaultCharSize().cy;
  if (FMonoFont && Canvas == this->Canvas()) return FMonoCharHeight;
  return Canvas->TextHeight(u"W");
}

namespace {
// Tells whether a style leaves the fixed character grid intact. A missing or disabled style, or
// one that is not a custom font, counts as harmless; a custom font must match size and name and
// must not ask for variable pitch.
bool KeepsFont(TSyntaxFormat* S, TFont* F) {
  if (!S || !S->Enabled() || S->GetFormatType() != ftCustomFont) return true;
  TFont* g = S->GetFont();
  return g->GetSize() == F->GetSize() && g->GetName() == F->GetName() &&
         (g->GetPitch() == fpDefault || g->GetPitch() == fpFixed);
}
// Checks a lexer with its rules and, through them, the lexers embedded in it. Seen stops the
// recursion when lexers embed each other; answering true for one already listed is sound because
// any failure found on its first visit ends the whole check with false.
bool LexerKeepsFont(TSyntAnalyzer* L, TFont* F, std::vector<TSyntAnalyzer*>& Seen) {
  if (!L || std::find(Seen.begin(), Seen.end(), L) != Seen.end()) return true;
  Seen.push_back(L);
  for (TSyntaxFormat* s : {L->MarkedBlock(), L->SearchMatch(), L->CurrentLine(), L->DefaultStyle()})
    if (!KeepsFont(s, F)) return false;
  for (Integer i = 0; i < L->TokenRules()->Count(); ++i)
    if (L->TokenRules()->Items(i)->Enabled() && !KeepsFont(L->TokenRules()->Items(i)->Style(), F)) return false;
  for (Integer i = 0; i < L->BlockRules()->Count(); ++i)
    if (L->BlockRules()->Items(i)->Enabled() && !KeepsFont(L->BlockRules()->Items(i)->Style(), F)) return false;
  for (Integer i = 0; i < L->SubAnalyzers()->Count(); ++i) {
    TSubAnalyzerRule* r = L->SubAnalyzers()->Items(i);
    if (!r->Enabled()) continue;
    if (!KeepsFont(r->Style(), F) || !LexerKeepsFont(r->SyntAnalyzer(), F, Seen)) return false;
  }
  return true;
}
}  // namespace

// Decides whether text may be laid out by multiplying a fixed cell width instead of measuring each
// run. In auto mode one enabled style with a differing font is enough to give that up; any zoom
// other than 100 does so as well.
void TCustomSyntaxMemo::UpdateMonoFont() {
  // Dropped before the window test, so that a memo without a window also measures its characters
  // afresh the next time.
  FCharSizeValid = false;
  if (!HasWindow()) return;
  GetFont()->SetPitch(FMonoFontMode == mfFixed ? fpFixed : fpDefault);
  bool m = false;
  if (FMonoFontMode != mfVariable && FZoom == 100) {
    TCanvas* c = Canvas();
    c->Font()->Assign(GetFont());
    TEXTMETRICW tm{};
    GetTextMetrics(c->GetHandle(), &tm);
    // The Windows bit reads the other way round from its name: TMPF_FIXED_PITCH set means a
    // variable pitch font.
    m = !(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    if (m && FMonoFontMode == mfAuto) {
      for (Integer i = 0; i < 4 && m; ++i) {
        TSyntaxFormat* s = i == 0   ? FDefaultStyles->GetSelectioMark()
                           : i == 1 ? FDefaultStyles->GetSearchMark()
                           : i == 2 ? FDefaultStyles->GetCurrentLine()
                                    : FDefaultStyles->GetCollapseMark();
        m = KeepsFont(s, GetFont());
      }
      if (m && FUserStyles)
        for (Integer i = 0; i < FUserStyles->GetStyles()->Count() && m; ++i)
          m = KeepsFont(FUserStyles->GetStyles()->Items(i), GetFont());
      std::vector<TSyntAnalyzer*> seen;
      if (m) m = LexerKeepsFont(FLexer, GetFont(), seen);
    }
  }
  if (m == FMonoFont) return;
  // The cell is measured before FMonoFont is switched on, because DefaultCharSize and
  // DefaultTextHeight answer from these two fields as soon as the flag is true.
  if (m) {
    TCanvas* c = Canvas();
    c->Font()->Assign(GetFont());
    const TSize s = c->TextExtent(u"W");
    FMonoCharWidth = s.cx;
    FMonoCharHeight = s.cy;
  }
  FMonoFont = m;
  // Stored widths, heights and breaks came from the other way of measuring and no longer hold.
  InvalidateLineInfos(false);
}

// Finds what stands in for folded text on a line and the offset where it is shown. Text stays
// empty for the separator style, for a line with no fold, and for an unnamed fold under
// csNameWhenDefined. Callers must test Text before using Pos; Paint takes an empty Text on a
// folded line as the order to draw a break line instead.
void TCustomSyntaxMemo::CollapseText(Integer Line, Integer& Pos, String& Text) {
  Pos = 0;
  Text.clear();
  if (FCollapseStyle == csLineSeparator) return;
  const TCollapsedRange* r = FCollapsed.FindByLine(Line);
  if (!r) return;
  if (FCollapseStyle == csEndEllipsis) {
    Text = u"...";
    // The offset just behind the line's last character and before its break, so the whole line
    // stays visible in front of the dots.
    Pos = GetLines()->LineStart(Line) - 1 + LineLength(Line);
    return;
  }
  if (!r->Text.empty())
    Text = r->Text;
  else if (FCollapseStyle != csNameWhenDefined)
    Text = u"...";
  Pos = r->StartPos;
}

Boolean TCustomSyntaxMemo::CustomFillBackground(TCanvas*, const TRect&, Integer) { return false; }

// Draws the part of a block's bracket that crosses one row: a vertical line, with a tick to the
// right at the block's first and last lines. On another canvas or under zoom the sizes follow the
// font's resolution: 144 against a screen of 96 gives 1.5, so the tick of 10 becomes 15 and the
// inset of 1 becomes 2.
void TCustomSyntaxMemo::DrawStaple(TCanvas* Canvas, Integer X, Integer Top, Integer Bottom, Boolean IsFirst,
                                   Boolean IsLast, Integer, TBlockStaple* Staple) {
  Canvas->Pen()->Assign(Staple && Staple->Rule && Staple->Rule->UseCustomPen() ? Staple->Rule->GetPen() : FStaplePen);
  Integer e = 10, f = 1, o = FStapleOffset;
  if (Canvas != this->Canvas() || FZoom != 100) {
    const double k = static_cast<double>(Canvas->Font()->GetPixelsPerInch()) / ScreenPixelsPerInch();
    Canvas->Pen()->SetWidth(RoundEven(Canvas->Pen()->GetWidth() * k));
    e = RoundEven(e * k);
    f = RoundEven(f * k);
    o = RoundEven(o * k);
  }
  const Integer x = X - o;
  Canvas->MoveTo(x, Top);
  Canvas->LineTo(x, Bottom);
  if (IsFirst) {
    Canvas->MoveTo(x, Top);
    Canvas->LineTo(x + e, Top);
  }
  if (IsLast) {
    // Bottom is already the first pixel of the next row, so the closing tick is drawn f pixels
    // higher to stay within this one.
    Canvas->MoveTo(x, Bottom - f);
    Canvas->LineTo(x + e, Bottom - f);
  }
}

// ---- Background --------------------------------------------------------------------

void GradientFill(TCanvas* Canvas, const TRect& R, TColor FromColor, TColor ToColor, Boolean Vertical) {
  // Paints one strip per pixel. The mix is s / n with s below n, so the last strip stops just
  // short of ToColor: from 0 to 255 over 100 pixels the last value is 255 * 99 / 100 = 252. An
  // empty rectangle leaves the brush alone, and otherwise its colour is put back at the end.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  const COLORREF a = static_cast<COLORREF>(ColorToRGB(FromColor)), b = static_cast<COLORREF>(ColorToRGB(ToColor));
  const Integer n = Vertical ? R.Height() : R.Width();
  TBrush* br = Canvas->Brush();
  const TColor keep = br->GetColor();
  for (Integer s = 0; s < n; ++s) {
    auto mix = [&](Integer fc, Integer tc) { return fc + (tc - fc) * s / n; };
    const Integer r = mix(GetRValue(a), GetRValue(b)), g = mix(GetGValue(a), GetGValue(b)),
                  bl = mix(GetBValue(a), GetBValue(b));
    br->SetColor(static_cast<TColor>(RGB(r, g, bl)));
    if (Vertical)
      Canvas->FillRect(TRect{R.Left, R.Top + s, R.Right, R.Top + s + 1});
    else
      Canvas->FillRect(TRect{R.Left + s, R.Top, R.Left + s + 1, R.Bottom});
  }
  br->SetColor(keep);
}

void TvqBackGround::Fill(TCanvas* Canvas, const TRect& R, TColor Color) {
  switch (FFillStyle) {
    case fstHorzGradient: GradientFill(Canvas, R, Color, FGradColor, false); return;
    case fstVertGradient: GradientFill(Canvas, R, Color, FGradColor, true); return;
    case fstTile:
      // The size test matters for termination too: a bitmap of width or height 0 would never move
      // the loops below forward. Tiles start at the corner of R and may reach past its right and
      // bottom edges; during Paint the clip of the text area cuts them off.
      if (FBitmap->Empty() || FBitmap->Width() <= 0 || FBitmap->Height() <= 0) return;
      for (Integer y = R.Top; y < R.Bottom; y += FBitmap->Height())
        for (Integer x = R.Left; x < R.Right; x += FBitmap->Width()) Canvas->Draw(x, y, FBitmap);
      return;
    case fstStretch:
      if (!FBitmap->Empty()) Canvas->StretchDraw(R, FBitmap);
      return;
    default:
      Canvas->Brush()->SetColor(Color);
      Canvas->FillRect(R);
      if (FFillStyle == fstCenter && !FBitmap->Empty())
        Canvas->Draw(R.Left + (R.Width() - FBitmap->Width()) / 2, R.Top + (R.Height() - FBitmap->Height()) / 2,
                     FBitmap);
  }
}

// Decides who paints the background. When plain, each row fills its own and Paint fills what is
// left below; otherwise Paint fills the whole area first and the rows draw over it. Picture styles
// without a picture count as plain.
Boolean TvqBackGround::IsPlain() const {
  switch (FFillStyle) {
    case fstHorzGradient:
    case fstVertGradient: return false;
    case fstNone: return true;
    default: return FBitmap->Empty();
  }
}

// ---- Paint ---------------------------------------------------------------------------

void TCustomSyntaxMemo::PaintTextMargins(TCanvas* Canvas, Integer Y1, Integer Y2) {
  // A margin's position is in pixels or in characters, and both scroll with the text. With cells
  // of 8 and a scroll of 10, column 80 gives 8 * (80 - 10) = 560, and an absolute position of 640
  // gives 640 - 80 = 560.
  const Integer cw = DefaultCharSize().cx;
  for (Integer i = 0; i < FTextMargins->Count(); ++i) {
    TvqTextMargin* m = FTextMargins->Items(i);
    if (!m->GetVisible()) continue;
    Canvas->Pen()->Assign(m->GetPen());
    const Integer x = FTextAreaOffsets.Left + (FTextMargins->GetAbsolutePos() ? m->GetPosition() - cw * FScrollPosX
                                                                               : cw * (m->GetPosition() - FScrollPosX));
    Canvas->MoveTo(x, Y1);
    Canvas->LineTo(x, Y2);
  }
}

// Paints the text rows under a clip that keeps them inside the text area, noting each row's
// extent, then lifts that clip and paints the gutter from the notes. Nothing is drawn while an
// update is open.
void TCustomSyntaxMemo::Paint() {
  if (FUpdateCount > 0) return;
  TCanvas* cv = Canvas();
  const TRect clip = cv->GetClipRect();
  const TRect ta = TextRect();
  const Integer cw = DefaultCharSize().cx;
  // The strip of TextMargin left of the text.
  cv->Brush()->SetStyle(bsSolid);
  cv->Brush()->SetColor(GetColor());
  cv->FillRect(TRect{ta.Left - FTextMargin, ta.Top, ta.Left, ta.Bottom});
  const bool gutter = FGutter->GetVisible() && FGutter->GetWidth() > 0;
  if (gutter && FGutter->GetShowSeparator()) {
    const Integer x = ta.Left - FTextMargin - 1;
    cv->Pen()->SetStyle(psSolid);
    cv->Pen()->SetWidth(1);
    cv->Pen()->SetColor(FGutter->GetSeparatorColor());
    cv->MoveTo(x, ta.Top);
    cv->LineTo(x, ta.Bottom);
    cv->Pen()->SetColor(GetColor());
    cv->MoveTo(x - 1, ta.Top);
    cv->LineTo(x - 1, ta.Bottom);
  }
  // The gutter part of each painted line, drawn once the text clip is gone.
  struct TGutterRow {
    Integer Top, Bottom, Line;
  };
  std::vector<TGutterRow> gutterRows;
  const bool paintGutter = gutter && clip.Left < FGutter->GetWidth();
  if (FHorzRuler->GetHeight() > 0 && FHorzRuler->GetVisible() && clip.Top < FHorzRuler->GetHeight())
    FHorzRuler->PaintRuler(cv);
  HDC dc = cv->GetHandle();
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, ta.Left, ta.Top, ta.Right, ta.Bottom);
  // Puts the clip back exactly once: through Now() before the gutter is painted, or through the
  // destructor when an exception leaves earlier. Done keeps the destructor from restoring a second
  // time.
  struct TRestore {
    HDC D;
    int S;
    bool Done = false;
    void Now() {
      if (!Done) RestoreDC(D, S);
      Done = true;
    }
    ~TRestore() { Now(); }
  } restore{dc, saved};
  // A double buffered memo is filled in advance as well, even with a plain background. The
  // renderer makes the same test for Prepainted, and the two must agree or rows would be filled
  // twice or not at all.
  const bool plain = FBackGround->IsPlain() && !DoubleBuffered();
  if (!plain) {
    ResetCanvasStyle(cv, -1);
    FBackGround->Fill(cv, ta, cv->Brush()->GetColor());
  }
  // The row rectangle starts left of the text area by the scrolled distance, 40 pixels for 5 cells
  // of 8, so X positions in the renderer are those of the unscrolled line. Top moves down with
  // each line painted.
  TRect r{ta.Left - cw * FScrollPosX, ta.Top, clip.Right, ta.Top};
  TSyntMemoStrings* lines = GetLines();
  Integer l = NextVisibleLine(FTopTextLine, true);
  if (!IsLineShown(l)) l = lines->Count();
  while (r.Top < clip.Bottom && r.Top < ta.Bottom) {
    if (l >= lines->TextLineCount() || (l > 0 && !FMultiLine)) break;
    // Called with the offset just behind the line and its break, before the line's rows and styles
    // are used.
    PrepareToPos(lines->LineStart(l) - 1 + lines->LineSpan(l));
    TLineInfo* info = GetLineInfo(l);
    if (!info->Hidden) {
      // The top line may be scrolled to one of its wrapped rows. If it now has fewer rows than
      // that, painting starts at its first row again.
      Integer first = l == FTopTextLine && FTopSubLine < info->RowCount() ? FTopSubLine : 0;
      Integer bottom = r.Top;
      for (Integer i = first; i < info->RowCount(); ++i) bottom += info->RowHeight(i);
      // Lines that end above the damaged area are only stepped over; their height still counts for
      // the position of the next one.
      if (bottom > clip.Top) {
        const int s2 = SaveDC(dc);
        Integer top = r.Top, bot = bottom;
        const TCollapsedRange* cr = FDisableFolding ? nullptr : FCollapsed.FindByLine(l);
        Integer cpos;
        String ctext;
        CollapseText(l, cpos, ctext);
        if (cr && ctext.empty()) {
          cv->Pen()->SetColor(FCollapseBreakColor);
          cv->Pen()->SetStyle(psSolid);
          cv->Pen()->SetWidth(1);
          cv->MoveTo(ta.Left, bottom - 1);
          cv->LineTo(ta.Right, bottom - 1);
          // Each separator takes one pixel row away from the line's clip. The clip set below then
          // keeps the line's background from painting over it.
          --bot;
        } else if (TClientSyntAnalyzer* c = ClientAnalyzer()) {
          if (TLineBreakRange* lb = c->LineSeparatorAbove(l)) {
            if (lb->Rule && lb->Rule->GetPen()) cv->Pen()->Assign(lb->Rule->GetPen());
            if (lb->Rule && lb->Rule->Style() && lb->Rule->Style()->GetFont()->GetColor() != clNone)
              cv->Pen()->SetColor(lb->Rule->Style()->GetFont()->GetColor());
            cv->MoveTo(ta.Left, r.Top);
            cv->LineTo(ta.Right, r.Top);
            ++top;
          }
        }
        // The separator of a user range is drawn only when neither a fold line nor a line
        // separator has taken its pixel, since either of them changes top or bot.
        if (top == r.Top && bot == bottom) {
          const TColor sep = FUserRanges->SeparatorColor(l);
          if (sep != clNone) {
            cv->Pen()->SetColor(sep);
            cv->Pen()->SetStyle(psSolid);
            cv->Pen()->SetWidth(1);
            cv->MoveTo(ta.Left, r.Top);
            cv->LineTo(ta.Right, r.Top);
            ++top;
          }
        }
        IntersectClipRect(dc, ta.Left, top, ta.Right, bot);
        const TRect lr{r.Left, r.Top, r.Right, bottom};
        if (OnBeforeLineDraw) OnBeforeLineDraw(this, lr, l);
        // The objects are gathered before rendering because the renderer reads their colours for
        // the line. They have to be released on the error path too.
        const bool objects = FGutter->GetObjects()->Count() > 0 || OnGetGutterImage;
        if (objects) CollectLineObjects(l);
        try {
          // In paint mode the start point means rows: X is the first row to draw and Y the last,
          // with -1 for no limit.
          RenderLine(this, cv, info, l, rmPaint, lr, TPoint{first, -1});
        } catch (...) {
          ReleaseLineObjects();
          throw;
        }
        if (objects) ReleaseLineObjects();
        if (OnAfterLineDraw) OnAfterLineDraw(this, lr, l);
        RestoreDC(dc, s2);
        // Drawn after the line's clip is lifted, so the frame can also cover the pixels given to
        // separators.
        if (l == FCaretPos.Y && FOptions.Contains(soDrawCurLineFocus) && Focused())
          cv->DrawFocusRect(TRect{r.Left, r.Top, ClientWidth() - FTextAreaOffsets.Right, bottom});
        PaintTextMargins(cv, r.Top, std::min(bottom, ta.Bottom));
        if (paintGutter) gutterRows.push_back({r.Top, bottom, l});
      }
      r.Top = bottom;
    }
    const Integer nl = NextVisibleLine(l + 1, true);
    // Ends the loop when no later visible line is found; going on with the same or an earlier line
    // would never finish.
    if (nl <= l) break;
    l = nl;
  }
  // The area below the last line. With a filled background it is painted already; a transparent
  // memo, or a handler that answers true, leaves it alone.
  if (plain) {
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(GetColor());
    const TRect rest{r.Left, r.Top, ClientWidth() - FTextAreaOffsets.Right, clip.Bottom};
    if (r.Top < clip.Bottom && !CustomFillBackground(cv, rest, -1) && !FTransparent)
      cv->FillRect(TRect{std::max(clip.Left, ta.Left), r.Top, clip.Right, clip.Bottom});
  }
  if (r.Top < clip.Bottom) PaintTextMargins(cv, r.Top, clip.Bottom);
  // The gutter lies left of the text area, so nothing of it would show while the text clip is
  // active.
  restore.Now();
  if (!paintGutter) return;
  const Integer last = lines->Count() - 1;
  for (const TGutterRow& g : gutterRows) {
    Integer fs = LineCollapseState(g.Line);
    if (fs == -2 && g.Line == last) fs = -1;
    const int s3 = SaveDC(dc);
    IntersectClipRect(dc, 0, g.Top, FGutter->GetWidth(), g.Bottom);
    CollectLineObjects(g.Line);
    try {
      PaintGutterLine(g.Top, g.Bottom, fs, g.Line);
    } catch (...) {
      ReleaseLineObjects();
      RestoreDC(dc, s3);
      throw;
    }
    ReleaseLineObjects();
    RestoreDC(dc, s3);
  }
  // The gutter beside the empty area below the text: state -3 and line -1 say that no line stands
  // here.
  if (r.Top < clip.Bottom) {
    const int s3 = SaveDC(dc);
    IntersectClipRect(dc, 0, r.Top, FGutter->GetWidth(), clip.Bottom);
    PaintGutterLine(r.Top, clip.Bottom, -3, -1);
    RestoreDC(dc, s3);
  }
}

// ---- The line renderer ---------------------------------------------------------------

namespace vq_render {

// A whole-line colouring (line highlights of the analysis and the application).
struct TLineHighlightAttr {
  // clNone means that a colour is left as it is. Inside a selection the colours count only with
  // SelInvert, and then swapped: a yellow background with black text becomes a black background
  // with yellow text.
  TColor BgColor = clNone, FrColor = clNone;
  bool SelInvert = false;
  void Apply(TCanvas* C, bool InSelection) const {
    if (!InSelection) {
      if (BgColor != clNone) C->Brush()->SetColor(BgColor);
      if (FrColor != clNone) C->Font()->SetColor(FrColor);
    } else if (SelInvert) {
      if (FrColor != clNone) C->Brush()->SetColor(FrColor);
      if (BgColor != clNone) C->Font()->SetColor(BgColor);
    }
  }
};

// One walk along a line serves painting, measuring, finding the place of a column and finding the
// column at a point, so that all of them agree on widths, breaks and hidden text. SP changes
// meaning with Mode: rows for painting, the wanted column in X for rmPosition, a point for the two
// hit modes.
class TRenderer {
 public:
  TRenderer(TCustomSyntaxMemo* AMemo, TCanvas* ACanvas, TLineInfo* AInfo, Integer ALine, Integer AMode,
            const TRect& ARect, TPoint ASP)
      : M(AMemo), C(ACanvas), Info(AInfo), Line(ALine), Mode(AMode), Rect(ARect), SP(ASP) {}
  TPoint Run(Integer FromCol, Integer ToCol);

 private:
  Integer ApplyRunStyles(bool ClearPassed);
  void ApplySelectionStyle();
  bool TransparentTest();
  void FillBackground(TRect R);
  void DrawRun(String T);
  void DrawRunText(const String& T, Integer X0);
  String RunText(Integer Pos, Integer DispCol, Integer Len, bool Split);
  Integer FindBreak();
  Integer CharWidth(Char Ch);
  TSize Extent(const String& T);
  void RowStart();
  void DrawNonPrinted(const String& Raw);
  bool InRowVert() const { return SP.Y < RowTop + Height; }

  TCustomSyntaxMemo* M;
  TCanvas* C;
  TLineInfo* Info;
  Integer Line, Mode;
  TRect Rect;
  TPoint SP;
  TSyntMemoStrings* Lines = nullptr;
  // RangeStart is the offset of the first character handled and Count their number. Col counts
  // from RangeStart, and in the loop over runs RunPos equals RangeStart + Col. DispCol runs ahead
  // of Col where tabs were widened, and tab stops are computed from it.
  Integer RangeStart = 0, Count = 0, Col = 0, RunPos = 0, RunLen = 0, DispCol = 0, X = 0;
  Integer Row = 0, RowTop = 0, Height = 0, SelFrom = 0, SelTo = 0;
  TSize Ext{0, 0};
  TColor OverhangColor = clNone;
  // Set when kOverhang pixels behind the last run were already filled with OverhangColor. The next
  // background of the same colour starts behind them, so the tip of a slanted letter is not wiped
  // out.
  bool HasOverhang = false;
  // Foreign means a canvas other than the memo's own, such as a printer's. Prepainted means that
  // the background is on the canvas already and only styles with a colour of their own may fill.
  bool Foreign = false, TransparentDrawing = false, Prepainted = false, ShowSelection = false, ShowDynamic = false;
  bool BlockOnLine = false, FixedHeight = false, Wrap = false, PastEnd = false;
  Integer WrapLimit = 0, CW = 8, Wanted = 0;
  TSyntaxFormat* LineStyle = nullptr;
  TLineHighlightAttr LineAttr, ObjectAttr;
  TStyleEntries Entries;
  TRect Clip{0, 0, 0, 0};
  Integer EffectivePPI = 96;
  // The block staples crossing the line, in the analysis' order; drawn ones leave.
  TList Staples;
  Integer StapleLevel = 0;
  void WalkStaples(bool StartsWithSpace);
  void DrawBorders(Integer From, Integer To, const TRect& R, bool AtEnd);
};

// Borders of the styles in Entries around the piece R of text [From, To). Top and
// bottom lines wait for the piece that reaches the entry's end (or a row or line
// end), so a multi-line entry is outlined as one stepped shape.
void TRenderer::DrawBorders(Integer From, Integer To, const TRect& R, bool AtEnd) {
  if (Foreign) return;  // client points of the memo mean nothing on another canvas
  for (Integer i = 0; i < Entries.Count(); ++i) {
    auto* e = static_cast<TStyleEntry*>(Entries.Get(i));
    TSyntaxFormat* st = e->Style;
    if (!st || !st->HasBorders()) continue;
    const bool multiStyle = st->GetMultiLineBorder();
    auto line = [&](Integer Side, TPoint A, TPoint B) {
      C->Pen()->SetColor(st->GetBorderColors(Side));
      C->Pen()->SetStyle(psSolid);
      DrawBorderLine(C, st->GetBorderTypes(Side), A, B);
    };
    const TBorderLineType left = st->GetBorderTypes(0), top = st->GetBorderTypes(1), right = st->GetBorderTypes(2),
                          bottom = st->GetBorderTypes(3);
    if ((left != blNone && e->StartPos == From) || (multiStyle && R.Left == Rect.Left)) {
      // Lines are moved inwards so that they stay inside the piece. For a width of 3 the left line
      // is centred at R.Left + 1 and the right one at R.Right - 2; for a width of 1 they take the
      // first and the last pixel.
      const Integer c = BorderLineWidth(left) / 2;
      line(0, {R.Left + c, R.Top}, {R.Left + c, R.Bottom});
    }
    if ((right != blNone && e->EndPos == To) || (multiStyle && R.Right == Rect.Right)) {
      const Integer d = (BorderLineWidth(right) + 1) / 2;
      line(2, {R.Right - d, R.Top}, {R.Right - d, R.Bottom});
    }
    if ((top == blNone && bottom == blNone) || (e->EndPos > To && !AtEnd)) break;
    const TPoint S = M->CaretToClient(M->StrPosToCaretPos(e->StartPos));
    const TPoint E = M->CaretToClient(M->StrPosToCaretPos(e->EndPos));
    const bool multi = multiStyle && S.Y < E.Y;
    const Integer left0 = M->FTextAreaOffsets.Left;
    if (bottom != blNone) {
      Integer x0 = E.Y == S.Y || S.Y == R.Top ? S.X : left0;
      bool draw = true;
      if (multi) {
        // On the row above the entry's last row, only the stretch right of the entry's end needs a
        // bottom line, since the rest goes on below. For an entry from x 200 on one row to x 80 on
        // the next, this row's line starts at max(80, 200) = 200. Rows further up get none.
        if (E.Y == R.Bottom) {
          x0 = E.X;
          if (S.Y + M->RowHeightAt(M->StrPosToCaretPos(e->StartPos)) == E.Y) x0 = std::max(x0, S.X);
        } else {
          draw = E.Y + M->RowHeightAt(M->StrPosToCaretPos(e->EndPos)) == R.Bottom;
        }
      }
      if (draw) {
        const Integer y = R.Bottom - (BorderLineWidth(bottom) + 1) / 2;
        line(3, {x0, y}, {R.Right, y});
      }
    }
    if (top != blNone) {
      Integer x1 = R.Right;
      const Integer x0 = S.Y == R.Top ? S.X : left0;
      bool draw = true;
      if (multi) {
        // The mirror case on the second row: only the part left of the entry's start lies open
        // above. In the same example the top line ends at min(80, 200) = 80.
        if (S.Y + M->RowHeightAt(M->StrPosToCaretPos(e->StartPos)) == R.Top)
          x1 = std::min(x1, S.X);
        else
          draw = R.Top == S.Y;
      }
      if (draw) {
        const Integer y = R.Top + BorderLineWidth(top) / 2;
        line(1, {x0, y}, {x1, y});
      }
    }
  }
}

void TRenderer::WalkStaples(bool StartsWithSpace) {
  // Called after each painted run and once behind the text. A staple whose x lies beyond the run
  // stays in the list for a later call; the others are removed, drawn or not, so each is handled
  // once per line. After a removal i stays put, because the next staple has moved into its place.
  TClientSyntAnalyzer* c = M->ClientAnalyzer();
  if (!c) return;
  Integer i = 0;
  while (i < Staples.Count()) {
    auto* st = static_cast<TBlockStaple*>(Staples.Get(i));
    Integer first, last;
    c->RangeLines(st, first, last);
    // A negative XPos means not yet computed; the result is kept in the staple for the other
    // lines. It is a number of blanks times their width: indents of 4 and 8 with blanks of 8
    // pixels give 32.
    if (st->XPos < 0) {
      // The staple stands at the smaller indent of its first and last lines.
      auto indent = [&](Integer L) {
        const Integer b = Lines->LineStart(L), n = Lines->LineLength(L);
        Integer d = 0;
        for (Integer k = 0; k < n; ++k) {
          const Char ch = Lines->CharAt(b + k);
          if (ch == u'\t')
            d = M->NextTabPos(d, b + k);
          else if (IsSpaceChar(ch))
            ++d;
          else
            break;
        }
        return d;
      };
      M->ApplyStyleAt(C, M->CaretPosToStrPos(TPoint{0, first}));
      st->XPos = C->TextWidth(u" ") * std::min(indent(first), indent(last));
      // Measuring the blank changed the canvas to the style of the block's first line, so the
      // current run's styles have to be applied again.
      ApplyRunStyles(false);
    }
    const Integer x = Rect.Left + st->XPos;
    if (!PastEnd && x >= X + Ext.cx) {
      ++i;
      continue;
    }
    Staples.Delete(i);
    // A staple is drawn only for blocks of more than one line, where no text covers it, on the top
    // row of the rectangle, and not on the line that shows the block folded.
    if (first < last && first <= Line && Line <= last && (X >= x - M->FStapleOffset || StartsWithSpace) && x >= 0 &&
        RowTop == Rect.Top && !(Line == first && !M->FDisableFolding && M->FCollapsed.FindByLine(Line))) {
      const TColor keep = C->Pen()->GetColor();
      M->DrawStaple(C, x, RowTop, RowTop + Height, first == Line, last == Line, StapleLevel, st);
      C->Pen()->SetColor(keep);
    }
    ++StapleLevel;
  }
}

Integer TRenderer::ApplyRunStyles(bool ClearPassed) {
  // Prepares canvas and Entries for the run at RunPos and answers the offset where it must end.
  // The order sets the precedence, later ones winning: default style, line highlight, entries of
  // pass 0, line style, current line, object colours, entries of pass 1, selection.
  Entries.Clear();
  // 52 is 32 + 16 + 4, so another canvas gets no range styles; 247 is everything without bit 8,
  // the dynamic highlighting.
  const Integer flags = Foreign ? 52 : (ShowDynamic ? 255 : 247);
  Integer n = M->GetStyleEntries(RunPos, &Entries, flags, false);
  // Used for the space behind a wrapped row: styles that begin with the next row's first character
  // must not colour the row before it.
  if (ClearPassed)
    for (Integer i = Entries.Count() - 1; i >= 0; --i)
      if (static_cast<TStyleEntry*>(Entries.Get(i))->StartPos == RunPos) Entries.Delete(i);
  // In a fixed cell the styles cannot change the width, so measuring only needs to know whether
  // the run is hidden and leaves the canvas alone.
  if (Mode == rmMeasure && !Foreign && M->FMonoFont) {
    M->CurrentStyleHidden = false;
    for (Integer i = 0; i < Entries.Count(); ++i) {
      TSyntaxFormat* s = static_cast<TStyleEntry*>(Entries.Get(i))->Style;
      if (s && s->Enabled() && s->GetHidden()) M->CurrentStyleHidden = true;
    }
    return n;
  }
  M->ResetCanvasStyle(C, RunPos);
  // clNone serves as a marker. If no style has replaced it further down, the brush is made clear
  // and the prepared background shows through.
  if (Prepainted) C->Brush()->SetColor(clNone);
  if (Mode == rmPaint) LineAttr.Apply(C, false);
  M->ApplyEntries(C, &Entries, 0);
  TSyntaxFormat* curLine = nullptr;
  if (LineStyle) M->ApplyStyle(C, LineStyle);
  if (!Foreign && Line == M->FCaretPos.Y) {
    TSyntAnalyzer* lx = M->FLexer;
    curLine = lx && lx->CurrentLine() ? lx->CurrentLine() : M->FDefaultStyles->GetCurrentLine();
    M->ApplyStyle(C, curLine);
  }
  if (Mode == rmPaint) ObjectAttr.Apply(C, false);
  M->ApplyEntries(C, &Entries, 1);
  // Already applied above; these entries are for the borders and the case changes. The end lies 2
  // behind the text to match the piece [RunPos, RunPos + 2) that Run draws for the rest of the
  // line, so a right border appears there and not after the last character.
  if (curLine) AddStyleEntry(&Entries, curLine, RangeStart, 0, RangeStart + Count + 2);
  if (LineStyle) AddStyleEntry(&Entries, LineStyle, RangeStart, 0, RangeStart + Count + 2);
  if (Prepainted && C->Brush()->GetColor() == clNone) C->Brush()->SetStyle(bsClear);
  if (!PastEnd && !M->CurrentStyleHidden && Mode != rmMeasure && !ClearPassed && ShowSelection) {
    // The run is also cut at the edges of the selection. With RangeStart 100, a selection of
    // columns 5 to 9 and styles valid up to 120, the run at column 0 ends at 105 and the one at
    // column 5 ends at 109.
    if (SelFrom <= Col && Col < SelTo) ApplySelectionStyle();
    if (Col < SelFrom && SelFrom < n - RangeStart)
      n = RangeStart + SelFrom;
    else if (Col < SelTo && SelTo < n - RangeStart)
      n = RangeStart + SelTo;
  }
  if (!Foreign && C->Font()->GetPixelsPerInch() != EffectivePPI) {
    // The size is read before the resolution changes and set again afterwards, so that the font
    // keeps its points but is scaled to the zoomed resolution.
    const Integer size = C->Font()->GetSize();
    C->Font()->SetPixelsPerInch(EffectivePPI);
    C->Font()->SetSize(size);
  }
  // The memo's own background colour is not carried over to another canvas; only colours that
  // differ from it are filled.
  if (Foreign && C->Brush()->GetColor() == M->GetColor()) C->Brush()->SetStyle(bsClear);
  return n;
}

void TRenderer::ApplySelectionStyle() {
  TSyntAnalyzer* lx = M->FLexer;
  TSyntaxFormat* s = lx && lx->MarkedBlock() ? lx->MarkedBlock() : M->FDefaultStyles->GetSelectioMark();
  // The lexer's own block style goes before the memo's default one. The entry added below lets the
  // style's borders and case change work on selected text too, and the line colours are applied
  // once more in their inverted form.
  M->ApplyStyle(C, s);
  if (BlockOnLine)
    AddStyleEntry(&Entries, s, RangeStart + SelFrom, 0, RangeStart + SelTo);
  else
    AddStyleEntry(&Entries, s, M->FSelStart, 0, M->FSelStart + M->FSelLength);
  LineAttr.Apply(C, true);
  ObjectAttr.Apply(C, true);
}

// Answers true when the caller should not fill, and has then also made the brush clear. A style
// colour that differs from the memo's is still filled.
bool TRenderer::TransparentTest() {
  if (TransparentDrawing && (Foreign || C->Brush()->GetColor() == M->GetColor())) {
    C->Brush()->SetStyle(bsClear);
    return true;
  }
  return false;
}

void TRenderer::FillBackground(TRect R) {
  if (Foreign && C->Brush()->GetColor() == clWhite) return;
  // Starts behind the pixels already filled after the last run: if that run ended at 100, they
  // reach to 106 and the fill begins there. The flag is spent whether or not it was used.
  if (HasOverhang && C->Brush()->GetColor() == OverhangColor) R.Left += kOverhang;
  HasOverhang = false;
  if (R.Left >= R.Right || C->Brush()->GetStyle() == bsClear) return;
  C->FillRect(R);
}

// With the fixed cell, or with no window to measure on, the width is the number of characters
// times the cell width, whatever the characters are.
TSize TRenderer::Extent(const String& T) {
  if ((!Foreign && M->FMonoFont) || !M->HasWindow()) {
    TSize d = M->DefaultCharSize();
    return {d.cx * static_cast<Integer>(T.size()), d.cy};
  }
  return C->TextExtent(T);
}

Integer TRenderer::CharWidth(Char Ch) {
  if ((!Foreign && M->FMonoFont) || !M->HasWindow()) return CW;
  return C->TextWidth(String(1, Ch));
}

// Turns stored text into what is drawn or measured. The length of the result is the number of
// display columns and can differ from Len, since tabs become blanks and, with soCorrectNonPrinted,
// characters 28 to 31 are dropped. Painting, measuring and positioning all go through here, which
// keeps their widths equal.
String TRenderer::RunText(Integer Pos, Integer DCol, Integer Len, bool Split) {
  String t = Lines->SubText(Pos + 1, Len);
  if (t.empty()) return t;
  (void)Split;
  M->ExpandTabs(t, Pos + 1, DCol);
  if (M->FOptionsEx.Contains(soCorrectNonPrinted))
    t.erase(std::remove_if(t.begin(), t.end(), [](Char c) { return c >= 28 && c <= 31; }), t.end());
  if (M->FCharCase == ecUpperCase)
    ChangeCase(t, ::ccUpper);
  else if (M->FCharCase == ecLowerCase)
    ChangeCase(t, ::ccLower);
  for (Integer i = 0; i < Entries.Count(); ++i) {
    auto* e = static_cast<TStyleEntry*>(Entries.Get(i));
    if (!e->Style) continue;
    switch (e->Style->GetChangeCase()) {
      case TChangeCase::ccUpper: ChangeCase(t, ::ccUpper); break;
      case TChangeCase::ccLower: ChangeCase(t, ::ccLower); break;
      case TChangeCase::ccToggle:
        for (Char& c : t) {
          const Char u = static_cast<Char>(std::towupper(c));
          c = u != c ? u : static_cast<Char>(std::towlower(c));
        }
        break;
      case TChangeCase::ccTitle:
        // Only the run that starts where the entry starts gets a capital; a word split into
        // several runs keeps its later pieces as they are.
        if (Pos == e->StartPos) t[0] = static_cast<Char>(std::towupper(t[0]));
        break;
      default: break;
    }
  }
  return t;
}

void TRenderer::DrawRunText(const String& T, Integer X0) {
  TransparentTest();
  const TRect r{X0, RowTop, X0 + Ext.cx, RowTop + Height};
  if (r.Right <= Clip.Left || r.Left >= Clip.Right || r.Bottom <= Clip.Top || r.Top >= Clip.Bottom) return;
  // The spacings belong to the row's height but not to the space in which text is aligned. A
  // height of 24 with a line spacing of 2 leaves 22, so centred text 16 high starts 3 pixels down.
  Integer ch = Height - M->FLineSpacing;
  if (Row == Info->RowCount() - 1) ch -= M->FLineSpacingAfter;
  Integer y = RowTop;
  if (Row == 0) {
    ch -= M->FLineSpacingBefore;
    y += M->FLineSpacingBefore;
  }
  if (M->CurrentStyleVertAlign == vaCenter)
    y += (ch - Ext.cy) / 2;
  else if (M->CurrentStyleVertAlign == vaBottom)
    y += ch - Ext.cy;
  // The whole cell is filled first, spacing included, and the text is then written with a clear
  // brush so that it does not paint a box of its own over its neighbours.
  if (C->Brush()->GetStyle() != bsClear) {
    C->FillRect(r);
    C->Brush()->SetStyle(bsClear);
  }
  C->TextOut(X0, y, T);
}

void TRenderer::DrawRun(String T) {
  Integer lead = 0;
  // A leading blank would wipe the overhang of the run before it. It is painted as background
  // starting behind the overhang and taken out of the text; its width goes back into Ext at the
  // end, because Run moves X on by Ext.
  if (!T.empty() && T[0] == u' ' && HasOverhang && OverhangColor == C->Brush()->GetColor()) {
    lead = C->TextWidth(u" ");
    FillBackground(TRect{X, RowTop, X + lead, RowTop + Height});
    Ext.cx -= lead;
    T.erase(0, 1);
  }
  if (!T.empty()) {
    const Integer after = RunPos + RunLen;
    const Char next = after < RangeStart + Count ? Lines->CharAt(after + 1) : 0;
    const bool nextIsLast = after == RangeStart + Count - 1;
    // Overhang is prepared only where a slanted last letter could lean into free space: before a
    // blank, before the line's last character or at its end. In front of other text the next run
    // fills its own cell.
    if (Prepainted || T.back() == u' ' || Foreign || (next && !nextIsLast && next != u' ') || TransparentDrawing) {
      HasOverhang = false;
    } else {
      OverhangColor = C->Brush()->GetColor();
      HasOverhang = C->Brush()->GetStyle() != bsClear;
      if (HasOverhang)
        C->FillRect(TRect{X + lead + Ext.cx, RowTop, X + lead + Ext.cx + kOverhang, RowTop + Height});
    }
    DrawRunText(T, X + lead);
  }
  Ext.cx += lead;
}

// Walks the raw text, because in the prepared text tabs are blanks already. A tab's sign stands at
// its left edge and the position then moves on to the tab stop: from display column 3 to a stop at
// 8 is 5 blanks.
void TRenderer::DrawNonPrinted(const String& Raw) {
  TNonPrinted* np = M->FNonPrinted;
  C->Brush()->SetStyle(bsClear);
  if (np->GetUseFont())
    C->Font()->Assign(np->GetFont());
  else
    C->Font()->SetColor(np->GetColor());
  const Integer blank = C->TextWidth(u" ");
  Integer x = X, d = DispCol;
  for (Integer k = 0; k < static_cast<Integer>(Raw.size()); ++k) {
    const Char ch = Raw[static_cast<size_t>(k)];
    if (ch == u'\t') {
      const Integer stop = M->NextTabPos(d, RunPos + k + 1);
      if (stop > d) C->TextOut(x, RowTop, String(1, np->GetTabChar()));
      x += blank * std::max(stop - d, 0);
      d = std::max(stop, d);
    } else {
      if (ch == u' ') C->TextOut(x, RowTop, String(1, np->GetSpaceChar()));
      x += C->TextWidth(String(1, ch));
      ++d;
    }
  }
  C->Brush()->SetStyle(bsSolid);
  C->Font()->Assign(M->GetFont());
}

// The column before which the row must end, or -1 when the run fits.
Integer TRenderer::FindBreak() {
  // Walks the run until it passes WrapLimit, keeping in best the last column where a break is
  // allowed: behind a blank, at a non-word character or at the start of a word. With cells of 8
  // and a limit of 64, "hello world" passes the limit at column 7 and breaks at 6, in front of
  // "world".
  Integer xx = X;
  // True while the row holds nothing but its first word. Then every column allows a break, so a
  // word longer than the row is split instead of never fitting: with the same numbers 12 letters
  // break at 7.
  bool first = X == Rect.Left;
  Integer d = DispCol, best = Col;
  for (Integer k = Col; k < Col + RunLen; ++k) {
    const Char ch = Lines->CharAt(RangeStart + k + 1);
    if (ch == u'\t') {
      const Integer blanks = std::max(M->NextTabPos(d, RangeStart + k + 1) - d, 0);
      xx += blanks * CharWidth(u' ');
      d += blanks;
    } else {
      xx += CharWidth(ch);
      ++d;
    }
    if (IsSpaceChar(ch)) {
      first = false;
      best = k + 1;
      // Blanks skip the test of the limit, so those at the end of a row may hang over its edge and
      // do not start the next row.
      continue;
    }
    const bool word = M->IsWordChar(ch);
    if ((k > Col && !M->IsWordChar(Lines->CharAt(RangeStart + k))) || !word || first) best = std::max(best, k);
    if (xx >= WrapLimit) return best;
    if (!word) first = false;
  }
  return -1;
}

void TRenderer::RowStart() {
  X = Rect.Left;
  // Needs the row width stored by measuring, which is why measuring itself works from the left
  // edge. In 400 pixels a row of 100 starts at 300 when right aligned and at 150 when centred; the
  // strip in front of it is filled here.
  if (Mode != rmMeasure && M->FAlignment != taLeftJustify) {
    const Integer a = (Wrap ? WrapLimit : Rect.Right) - Info->RowWidth(Row);
    X = M->FAlignment == taRightJustify ? a : Rect.Left + (a - Rect.Left) / 2;
  }
  if (Mode == rmPaint && X > Rect.Left) {
    ApplyRunStyles(false);
    if (!TransparentTest()) {
      const TRect strip{Rect.Left, RowTop, X, RowTop + Height};
      if (!M->CustomFillBackground(C, strip, Line)) FillBackground(strip);
    }
  }
}

TPoint TRenderer::Run(Integer FromCol, Integer ToCol) {
  // Sets up the line's range, selection, colours and starting row, then goes through the text in
  // runs of one style. Each mode leaves the loop as soon as it has its answer; what lies behind
  // the text is handled after the loop.
  TPoint res = Mode == rmObjectHit ? TPoint{-1, 0} : TPoint{0, 0};
  Lines = M->GetLines();
  if (Line >= Lines->Count() || Line < 0) return res;
  if (Mode == rmObjectHit) return res;  // no embedded objects in this system
  EffectivePPI = RoundEven(ScreenPixelsPerInch() * M->FZoom / 100.0);
  Foreign = C != M->Canvas();
  if (Mode == rmPaint && M->HasWindow()) Clip = C->GetClipRect();
  const bool designing = M->ComponentState().Contains(csDesigning);
  TransparentDrawing = Foreign || (M->FTransparent && !designing);
  Prepainted = !Foreign && (!M->FBackGround->IsPlain() || M->DoubleBuffered());
  const bool focused = M->HasWindow() && M->Focused();
  ShowSelection = !Foreign && Mode != rmMeasure && (focused || !M->FOptions.Contains(soHideSelection));
  ShowDynamic = !Foreign && Mode != rmMeasure && (focused || !M->FOptions.Contains(soHideDynamic)) &&
                M->ClientAnalyzer() != nullptr;
  const TRect& br = M->FBlockRect;
  BlockOnLine = ShowSelection && M->FSelectionMode == msColumn && br.Top <= Line && Line <= br.Bottom &&
                br.Left < br.Right;
  FixedHeight = M->FOptions.Contains(soFixedLineHeight) && !Foreign;
  CW = M->DefaultCharSize().cx;
  Wrap = M->FWordWrap;
  if (Wrap) {
    // FindBreak breaks as soon as a character reaches the limit, so the margin gets one extra
    // pixel: 80 columns of 8 give 641, where 80 characters end at 640 and fit and the 81st does
    // not. A margin of 0 or less turns wrapping off for the line.
    if (Foreign) {
      WrapLimit = Rect.Right;
    } else if (M->FOptions.Contains(soBreakOnRightMargin)) {
      const Integer m = M->GetRightMargin();
      if (m <= 0)
        Wrap = false;
      else
        WrapLimit = M->FTextMargins->GetAbsolutePos() ? Rect.Left + m + 1 : Rect.Left + CW * m + 1;
    } else {
      const Integer cwid = M->HasWindow() ? M->ClientWidth() : M->Width();
      WrapLimit = cwid + Rect.Left - M->FTextAreaOffsets.Left - M->FTextAreaOffsets.Right;
    }
  }
  if (M->OnGetLineStyle) M->OnGetLineStyle(M, Line, LineStyle);
  const Integer s = Lines->LineStart(Line) - 1, l = Lines->LineLength(Line);
  // FromCol and ToCol both 0 mean the whole line, and ToCol is exclusive. A start at or behind the
  // end gives an empty range at the line's end, which still paints or measures the rest of the
  // row.
  if (FromCol >= l) {
    RangeStart = s + l;
    Count = 0;
  } else if (FromCol > 0 || ToCol > 0) {
    RangeStart = s + FromCol;
    Count = ToCol > 0 ? ToCol - FromCol : l - FromCol;
  } else {
    RangeStart = s;
    Count = l;
  }
  // A column selection is held in display columns, so each line converts it to its own text
  // columns. SelTo may lie beyond the text.
  if (BlockOnLine) {
    SelFrom = M->DisplayToCaret(TPoint{br.Left, Line}).X;
    SelTo = M->DisplayToCaret(TPoint{br.Right, Line}).X;
  } else if (ShowSelection && M->FSelectionMode != msColumn && M->FSelLength > 0 &&
             RangeStart < M->FSelStart + M->FSelLength && RangeStart + Count >= M->FSelStart) {
    // SelTo is not cut to Count; a value above it means that the selection goes on past the line's
    // end. For a range of 20 characters at 100 and a selection of 30 from 110, this gives columns
    // 10 to 40, and the rest of the row can be painted as selected.
    SelFrom = std::max(M->FSelStart - RangeStart, 0);
    SelTo = M->FSelStart + M->FSelLength - RangeStart;
  } else {
    ShowSelection = false;
  }
  if (Mode == rmPaint && !Foreign)
    if (TClientSyntAnalyzer* c = M->ClientAnalyzer()) c->StaplesOnLine(Line, &Staples);
  String collapseText;
  if (!Foreign && !M->FDisableFolding) {
    Integer cp;
    M->CollapseText(Line, cp, collapseText);
    // Text behind the start of the fold is left out, and the fold's own text takes its place after
    // the loop.
    if (!collapseText.empty() && cp - RangeStart >= 0 && cp - RangeStart < Count) Count = cp - RangeStart;
  }
  if (Mode == rmPaint && !Foreign) {
    if (TClientSyntAnalyzer* c = M->ClientAnalyzer())
      c->LineHighlight(Line, LineAttr.SelInvert, LineAttr.BgColor, LineAttr.FrColor, ShowDynamic);
    M->FUserRanges->LineHighlight(Line, LineAttr.SelInvert, LineAttr.BgColor, LineAttr.FrColor);
    // The gutter objects of the line colour it too, and the application has the last word.
    for (TCustomGutterObject* o : M->FLineObjects) {
      // Objects without colours are skipped entirely, so that they do not reset SelInvert for one
      // that has them.
      if (o->GetBgColor() == clNone && o->GetForeColor() == clNone) continue;
      if (o->GetBgColor() != clNone) ObjectAttr.BgColor = o->GetBgColor();
      if (o->GetForeColor() != clNone) ObjectAttr.FrColor = o->GetForeColor();
      ObjectAttr.SelInvert = o->GetSelInvertColors();
    }
    if (M->OnLineHighLight)
      M->OnLineHighLight(M, Line, ObjectAttr.SelInvert, ObjectAttr.BgColor, ObjectAttr.FrColor);
  }
  RowTop = Rect.Top;
  Wanted = SP.X;
  // The first row.
  if (Mode == rmPaint) {
    // BreakAt(i) is the column where row i ends and row i + 1 begins, so row Row starts at
    // BreakAt(Row - 1).
    if (SP.X > 0 && SP.X < Info->RowCount()) {
      Row = SP.X;
      Col = Info->BreakAt(Row - 1);
    }
  } else if (Mode == rmPosition) {
    // The comparison is strict: a column equal to a break stays on the earlier row here and is
    // moved to the start of the next row when its run is reached.
    for (Integer i = 0; i < Info->RowCount() - 1 && Info->BreakAt(i) < Wanted; ++i) {
      Row = i + 1;
      Col = Info->BreakAt(i);
      RowTop += Info->RowHeight(i);
    }
  } else if (Mode == rmHitTest || Mode == rmCollapseHit) {
    for (Integer i = 0; i < Info->RowCount() - 1 && SP.Y >= RowTop + Info->RowHeight(i); ++i) {
      Col = Info->BreakAt(i);
      RowTop += Info->RowHeight(i);
      Row = i + 1;
    }
  }
  if (Col > 0) {
    // The display column where the row begins, for the tab stops after it.
    DispCol = M->DisplayColumn(Lines->SubText(RangeStart + 1, Col), Col);
  }
  RunPos = RangeStart + Col;
  // When measuring, the height starts at 0 (or at the fixed height) and grows with the tallest run
  // of the row; the other modes read the stored value. RowStart uses Row, RowTop, Height and
  // RunPos, so it comes after all of them are set.
  Height = Mode == rmMeasure ? (FixedHeight ? M->DefaultCharSize().cy : 0) : Info->RowHeight(Row);
  RowStart();
  bool unchanged = true;

  while (Col < Count) {
    Integer advance = 0;  // display columns the run's prepared text takes
    const Integer n = ApplyRunStyles(false);
    // At least one character is taken even when the next change is not beyond RunPos; otherwise
    // the loop would stand still.
    RunLen = std::clamp(std::min(n - RunPos, Count - Col), 1, kMaxRun);
    if (M->CurrentStyleHidden) {
      // Hidden text has no width, so each column within it shares the position at which it begins.
      if (Mode == rmPosition && Col + RunLen >= Wanted) return {X, RowTop};
      Ext = {0, 0};
    } else {
      // Row end on a stored break.
      if (Wrap && Mode != rmMeasure) {
        const Integer b = Info->BreakAt(Row);
        if (b > 0 && b < Col + RunLen) {
          // A break inside the run only shortens it; the row changes on the next pass, when Col
          // has reached the break. That pass takes no character, and the styles are worked out
          // again for the new row.
          if (Col < b) {
            RunLen = b - Col;
          } else {
            // Column b already belongs to the next row, so a point behind the end of this row
            // answers with its last character.
            if (Mode == rmHitTest && SP.Y < RowTop + Height) return {b - 1, 0};
            if (Mode == rmCollapseHit && SP.Y < RowTop + Height) return res;
            if (Mode == rmPaint) {
              ApplyRunStyles(true);
              if (SelFrom < Col && Col < SelTo) ApplySelectionStyle();
              if (!TransparentTest()) FillBackground(TRect{X, RowTop, Rect.Right, RowTop + Height});
              DrawBorders(RunPos, RunPos, TRect{X, RowTop, Rect.Right, RowTop + Height}, true);
              // Stops when the next row begins below the damaged area or when the last row asked
              // for is done.
              if (Clip.Bottom < RowTop + Height || (SP.Y >= 0 && Row == SP.Y)) return res;
            }
            RowTop += Info->RowHeight(Row);
            ++Row;
            Height = Info->RowHeight(Row);
            RowStart();
            continue;
          }
        }
      }
      if (Mode == rmMeasure && Wrap) {
        if (!FixedHeight) Height = std::max(Height, M->DefaultTextHeight(C));
        Integer b = FindBreak();
        if (b == -1) {
          const String t = RunText(RunPos, DispCol, RunLen, true);
          Ext = Extent(t);
          X += Ext.cx;
          Col += RunLen;
          DispCol += static_cast<Integer>(t.size());
          RunPos += RunLen;
          continue;
        } else {
          if (Row > 1 && b == Info->BreakAt(Row - 1)) ++b;
          // Each row takes at least one character, so measuring also ends in a window narrower
          // than a single letter.
          if (b <= Col) b = Col + 1;
          RunLen = b - Col;
          const String t = RunText(RunPos, DispCol, RunLen, true);
          Ext = Extent(t);
          X += Ext.cx;
          if (Row == 0) Height += M->FLineSpacingBefore;
          Height += M->FLineSpacing;
          Height = std::max(Height, 0);
          // The early stop below keeps the stored rows beyond; it is only sound
          // while the rows come out as stored, heights included (a spacing or
          // font change keeps the breaks but not the heights).
          if (unchanged && (b != Info->BreakAt(Row) || Height != Info->RowHeight(Row))) unchanged = false;
          // The stored breaks are rewritten only from the first difference on; heights and widths
          // are refreshed in any case.
          if (!unchanged) Info->SetBreak(Row, b);
          Info->SetRowHeight(Row, Height);
          Info->SetRowWidth(Row, X - Rect.Left);
          ++Row;
          X = Rect.Left;
          if (unchanged && Row > 5) return res;
          Height = FixedHeight ? M->DefaultCharSize().cy : 0;
          Col += RunLen;
          DispCol += static_cast<Integer>(t.size());
          RunPos += RunLen;
          continue;
        }
      }
      const String t = RunText(RunPos, DispCol, RunLen, true);
      advance = static_cast<Integer>(t.size());
      Ext = Extent(t);
      switch (Mode) {
        case rmPaint: {
          DrawRun(t);
          DrawBorders(RunPos, RunPos + RunLen, TRect{X, RowTop, X + Ext.cx, RowTop + Height}, false);
          if (Staples.Count() > 0) WalkStaples(!t.empty() && IsSpaceChar(t[0]));
          if (!Foreign && M->FNonPrinted->GetVisible()) DrawNonPrinted(Lines->SubText(RunPos + 1, RunLen));
          if (M->OnDrawToken)
            M->OnDrawToken(M, TRect{X, RowTop, X + Ext.cx, RowTop + Height}, TPoint{Col, Line}, RunLen);
          break;
        }
        case rmMeasure:
          if (!Foreign && M->FMonoFont && !M->FOptions.Contains(soVariableHorzScrollBar)) {
            Height = M->FMonoCharHeight;
            Col = Count;  // the rest of the line is neither measured nor added
            Ext = {0, 0};
            goto endOfLine;
          }
          if (!FixedHeight) Height = std::max(Height, M->DefaultTextHeight(C));
          break;
        case rmPosition:
          if (Col + RunLen == Wanted) {
            if (Row < Info->RowCount() - 1 && Info->BreakAt(Row) == Wanted)
              return {Rect.Left, RowTop + Info->RowHeight(Row)};
            return {X + Ext.cx, RowTop};
          }
          // Only the part of the run in front of the wanted column is measured, after the same tab
          // and case handling that painting gives it.
          if (Wanted < Col + RunLen) return {X + Extent(RunText(RunPos, DispCol, Wanted - Col, false)).cx, RowTop};
          break;
        case rmHitTest:
          if (SP.X < X + Ext.cx && InRowVert()) {
            Integer x = X, d = DispCol;
            for (Integer k = Col; k < Col + RunLen; ++k) {
              const Char ch = Lines->CharAt(RangeStart + k + 1);
              Integer w;
              Integer units = 1;
              if (ch == u'\t') {
                const Integer blanks = std::max(M->NextTabPos(d, RangeStart + k + 1) - d, 0);
                w = blanks * CharWidth(u' ');
                // A pair whose second half answers 2 is measured as one unit, so the result never
                // falls between its halves.
                d += blanks;
              } else if (k + 1 < Col + RunLen && Lines->IsLeadByteAt(RangeStart + k + 2) == 2) {
                w = C == M->Canvas() && (M->FMonoFont || !M->HasWindow()) ? 2 * CW
                                                                         : C->TextWidth(Lines->SubText(RangeStart + k + 1, 2));
                units = 2;
                d += 2;
              } else {
                w = CharWidth(ch);
                ++d;
              }
              // The middle of the character decides the side. For one 8 wide at 40, a point at 43
              // leaves 5, not below 4, and gives k; a point at 45 leaves 3 and gives the column
              // behind it.
              if (x + w >= SP.X) return {(x + w - SP.X < w / 2) ? k + units : k, 0};
              x += w;
              k += units - 1;
            }
            // Single widths may add up to less than the width of the whole run, so a point beyond
            // their sum counts as the run's end.
            return {Col + RunLen, 0};
          }
          break;
        default: break;
      }
    }
    X += Ext.cx;
    // Without wrapping, all that follows lies right of the damaged area. With wrapping the text
    // returns to the left edge, so the walk has to go on.
    if (Mode == rmPaint && !Wrap && M->HasWindow() && X > Clip.Right) {
      DrawBorders(RunPos, RunPos, TRect{X, RowTop, X, RowTop + Height}, true);
      return res;
    }
    Col += RunLen;
    DispCol += advance;
    RunPos += RunLen;
  }

endOfLine:
  // From here on ApplyRunStyles leaves the selection to the code below, and WalkStaples takes all
  // staples that are left.
  PastEnd = true;
  Entries.Clear();
  if (!collapseText.empty()) {
    ShowDynamic = false;
    ApplyRunStyles(false);
    Entries.Clear();
    TSyntAnalyzer* lx = M->FLexer;
    TSyntaxFormat* cs = lx && lx->CollapseStyle() ? lx->CollapseStyle() : M->FDefaultStyles->GetCollapseMark();
    M->ApplyStyle(C, cs);
    if (!BlockOnLine && RunPos >= M->FSelStart && RunPos < M->FSelStart + M->FSelLength) ApplySelectionStyle();
    TransparentTest();
    Ext = Extent(collapseText);
    switch (Mode) {
      case rmPaint:
        DrawRunText(collapseText, X);
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetColor(M->FDefaultStyles->GetCollapseMark()->GetBorderColors(0));
        C->Rectangle(X, RowTop, X + Ext.cx, RowTop + Height);
        C->Brush()->SetStyle(bsSolid);
        X += Ext.cx;
        break;
      case rmMeasure:
        if (!FixedHeight) Height = std::max(Height, M->DefaultTextHeight(C));
        X += Ext.cx;
        break;
      case rmHitTest: return {Count, 0};
      case rmCollapseHit:
        // A hit on the fold's box answers with its size; {0, 0} means a miss.
        if (X <= SP.X && SP.X < X + Ext.cx) return {Ext.cx, Height};
        return {0, 0};
      default: X += Ext.cx; break;
    }
    HasOverhang = false;
    RunPos = RangeStart + Count;
  }
  if (Mode == rmCollapseHit) return {0, 0};
  ApplyRunStyles(false);
  Integer spaceWidth = M->HasWindow() ? C->TextWidth(u" ") : 0;
  if (spaceWidth == 0) spaceWidth = kSpaceWidthFallback;
  Integer lx = X;
  // A column selection can reach past the text, where columns are as wide as blanks. With 10
  // characters, a selection of 15 to 20 and blanks of 8, 40 pixels are filled plainly and the next
  // 40 as selected.
  if (Mode == rmPaint && BlockOnLine && Count < SelTo) {
    if (SelFrom >= Col) {
      ApplyRunStyles(false);
      const Integer w = (SelFrom - Col) * spaceWidth;
      if (!TransparentTest()) FillBackground(TRect{lx, RowTop, lx + w, RowTop + Height});
      lx += w;
      Col = SelFrom;
    }
    if (Col < SelTo) {
      ApplyRunStyles(false);
      ApplySelectionStyle();
      const Integer w = (SelTo - Col) * spaceWidth;
      if (!TransparentTest()) FillBackground(TRect{lx, RowTop, lx + w, RowTop + Height});
      lx += w;
    }
  }
  ApplyRunStyles(false);
  // A selection that goes on into the next line colours this row to its right edge, unless
  // soNormalSelToLineEnd limits a normal selection to the text.
  if (ShowSelection && !BlockOnLine && Count < SelTo &&
      (!M->FOptionsEx.Contains(soNormalSelToLineEnd) || M->FSelectionMode == msColumn ||
       M->FSelectionMode == msLine))
    ApplySelectionStyle();
  switch (Mode) {
    case rmPaint: {
      const TRect r{lx, RowTop, Rect.Right, RowTop + Height};
      if (!TransparentTest() && !M->CustomFillBackground(C, r, Line)) FillBackground(r);
      DrawBorders(RunPos, RunPos + 2, r, true);
      // Staples not reached by the text (short or empty lines) stand on the filled rest.
      if (Staples.Count() > 0) WalkStaples(true);
      if (!Foreign && M->FNonPrinted->GetVisible() && Line < Lines->Count()) {
        // The span less the length is the size of the line's break. A last line without one gets
        // no sign.
        const Integer brk = Lines->LineSpan(Line) - Lines->LineLength(Line);
        if (brk > 0) {
          TNonPrinted* np = M->FNonPrinted;
          C->Brush()->SetStyle(bsClear);
          if (np->GetUseFont())
            C->Font()->Assign(np->GetFont());
          else
            C->Font()->SetColor(np->GetColor());
          const Char sign = brk == 1 && Lines->LineBreakStyle() < 2 ? np->GetSoftLineBreakChar() : np->GetLineBreakChar();
          C->TextOut(X, RowTop, String(1, sign));
          C->Brush()->SetStyle(bsSolid);
          C->Font()->Assign(M->GetFont());
        }
      }
      break;
    }
    case rmMeasure: {
      if (Count > 0) {
        // A line with text is hidden when no run gave its only row any height, and an empty line
        // when the style at its place is hidden. Paint gives such lines no room.
        Info->Hidden = Row == 0 && Height == 0;
      } else {
        Info->Hidden = M->CurrentStyleHidden;
        if (!Info->Hidden) Height = M->DefaultTextHeight(C);
      }
      if (Row == 0) Height += M->FLineSpacingBefore;
      Height += M->FLineSpacingAfter + M->FLineSpacing;
      // Spacings may be negative, so the sum is kept from falling below 0.
      Info->SetRowHeight(Row, std::max(Height, 0));
      Info->SetRowWidth(Row, X - Rect.Left);
      // Fewer rows than the last measuring: the breaks, heights and widths of the
      // rows that are gone go with them.
      if (Info->RowCount() > Row + 1 || static_cast<Integer>(Info->RowHeights.size()) > Row + 1)
        Info->TruncateRows(Row + 1);
      break;
    }
    // Columns behind the text are counted in blanks, and rmPosition below does the reverse: with
    // blanks of 8, a point 20 pixels behind the text gives Count + 2, and that column lies 16
    // pixels behind it.
    case rmHitTest: return {Count + std::max(SP.X - X, 0) / spaceWidth, 0};
    case rmPosition: return {(Wanted - Count) * spaceWidth + X, RowTop};
    default: break;
  }
  return res;
}

}  // namespace vq_render

TPoint RenderLine(TCustomSyntaxMemo* Memo, TCanvas* Canvas, TLineInfo* Info, Integer Line, Integer Mode,
                  const TRect& Rect, TPoint StartPoint, Integer FromCol, Integer ToCol) {
  // Each call gets a renderer of its own. Row breaks, heights and widths go into Info only in
  // rmMeasure, and the other modes read them, so a line has to be measured before it is painted or
  // searched.
  vq_render::TRenderer r(Memo, Canvas, Info, Line, Mode, Rect, StartPoint);
  return r.Run(FromCol, ToCol);
}
