/*
 * Turns lines of marked-up text into lists of measured elements and paints them on the owner's
 * canvas. Size and draw calls take a visible line index, map it to a source line, and fetch that
 * line's parsed form, which is built on first demand and kept in a cache indexed by source line.
 * Measuring uses the canvas font as running state, so the elements of a line are measured and
 * drawn strictly from left to right. Column widths are gathered over the visible lines and shared
 * by the total width and the drawing. A canvas has to be set before a line is measured or drawn.
 */
#include "syntax/memo/vqComplRend.h"

#include <algorithm>
#include <cstdint>

#include "syntax/analysis/vqStrUtils.h"
#include "syntax/analysis/vqSyntAnal.h"

ZEL_IMPLEMENT_CLASS(TElemRec, u"vqComplRend")
ZEL_IMPLEMENT_CLASS(TLineRec, u"vqComplRend")
ZEL_IMPLEMENT_CLASS(TComplexRender, u"vqComplRend")

namespace {
// Height of a line past the end, as the hint and list owners expect.
constexpr Integer OutOfRangeLineHeight = 15;
constexpr Char TagChar = u'\\';
}  // namespace

TLineRec::TLineRec() : Elements(new TObjectList(true)) {}

TLineRec::~TLineRec() { delete Elements; }

// ---- Settings ---------------------------------------------------------------------

TComplexRender::TComplexRender() : FLines(new TStringList()) {
  // Edits made directly on the string list also drop the cache, which keeps the cache's length
  // equal to the number of source lines.
  FLines->SetOnChange(Bind(this, &TComplexRender::LinesChanged));
}

TComplexRender::~TComplexRender() {
  // The handler is detached first, so no change event can reach ClearCache while the members are
  // being deleted.
  FLines->SetOnChange(TNotifyEvent());
  delete FLines;
  delete FCache;
  delete FVisibleLines;
}

void TComplexRender::LinesChanged(TObject*) { ClearCache(); }

// The pointer is reset as well as freed: a null FCache is what tells ParsedSourceLine to build a
// new one and, with columns on, to recompute the widths.
void TComplexRender::ClearCache() {
  delete FCache;
  FCache = nullptr;
}

void TComplexRender::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  FImages = Value;
  ClearCache();
}

// There is no test for an unchanged value, so assigning the same collection again forces a new
// measurement after its styles were edited.
void TComplexRender::SetStyles(TStylesCollection* Value) {
  FStyles = Value;
  ClearCache();
}

void TComplexRender::SetFont(TFont* Value) {
  FFont = Value;
  ClearCache();
}

// Element widths do not contain the space but the column widths do; dropping the cache makes the
// next parse rebuild them.
void TComplexRender::SetColumnSpace(Integer Value) {
  FColumnSpace = Value;
  ClearCache();
}

void TComplexRender::SetFormatted(bool Value) {
  if (FFormatted == Value) return;
  FFormatted = Value;
  ClearCache();
}

// Parsed elements do not depend on this setting, so the cache stays and only the widths are built
// or emptied. Empty widths make DrawLine place columns right behind the preceding content.
void TComplexRender::SetWithColumns(bool Value) {
  if (FWithColumns == Value) return;
  FWithColumns = Value;
  if (Value)
    CalcColumns();
  else
    FColumnWidths.clear();
}

// ---- Visible lines ----------------------------------------------------------------

Integer TComplexRender::LineCount() const { return FVisibleLines ? FVisibleLines->Count() : FLines->Count(); }

Integer TComplexRender::SourceIndexOf(Integer Index) const {
  if (Index < 0 || Index >= LineCount()) return -1;
  // The list holds source indices stored in its pointer slots; they are converted back to numbers
  // and must not be dereferenced.
  const Integer Src =
      FVisibleLines ? static_cast<Integer>(reinterpret_cast<std::intptr_t>(FVisibleLines->Items(Index))) : Index;
  // A visible line may name a source line that was deleted since.
  return Src >= 0 && Src < FLines->Count() ? Src : -1;
}

// The first call switches from showing all source lines to showing only the listed ones. The same
// source line may be added more than once, as its parsed form is shared through the cache.
void TComplexRender::AddVisibleLine(Integer SourceIndex) {
  if (!FVisibleLines) FVisibleLines = new TList();
  FVisibleLines->Add(reinterpret_cast<Pointer>(static_cast<std::intptr_t>(SourceIndex)));
}

// Null means "all lines", which an empty list would not.
void TComplexRender::ClearVisibleLines() {
  delete FVisibleLines;
  FVisibleLines = nullptr;
}

// ---- Parsing and measuring ----------------------------------------------------------

void TComplexRender::NeedCanvas() const {
  if (!FCanvas) throw EInvalidOperation(u"The formatted text renderer has no canvas to measure on");
}

void TComplexRender::ResetFont() {
  if (FFont) FCanvas->SetFont(FFont);
}

Integer TComplexRender::StyleCount() const { return FStyles ? FStyles->Count() : 0; }

// Without a collection only style 0 passes. With three styles, 3 selects Items(2) and 4 is
// refused. A refused style, including -1, leaves the canvas font alone, so plain text after a
// style tag keeps that style's font.
bool TComplexRender::ApplyStyle(Integer Style) {
  if (Style < 0 || Style > StyleCount()) return false;
  ResetFont();
  if (Style >= 1) FStyles->Items(Style - 1)->ApplyToCanvas(FCanvas);
  return true;
}

// Relies on the font left by the elements before it. A 16 pixel wide image with 30 pixels of text
// gives 16 + 2 + 30 + 1 = 49; DrawLine advances by the same amounts, so both must change together.
void TComplexRender::MeasureElement(TLineRec* Line, TElemRec* E) {
  E->Width = 0;
  if (E->Image >= 0 && FImages) {
    // The gap is kept even for an index the list does not have.
    E->Width += FImages->GetWidth() + 2;
    Line->Height = std::max(Line->Height, FImages->GetHeight() + 1);
  }
  // The style comes before the text, because a custom element can carry both and its text has to
  // be measured in its own style.
  ApplyStyle(E->Style);
  if (!E->Text.empty()) {
    TSize Size{};
    TextExtentOf(FCanvas, E->Text, 1, -1, Size);
    E->Width += Size.cx + 1;
    Line->Height = std::max(Line->Height, static_cast<Integer>(Size.cy));
  }
}

// The caller owns the result. An exception from measuring or from the custom handler frees the
// partly built line before it is passed on.
TLineRec* TComplexRender::ParseLine(Integer SourceIndex, const String& Text) {
  NeedCanvas();
  auto* Line = new TLineRec();
  try {
    ResetFont();
    Integer CustomCount = 0;
    String Pending;
    // The element joins the owning list before it is measured, so a failure while measuring frees
    // it with the line.
    auto Add = [&](TElemRec* E) {
      Line->Elements->Add(E);
      MeasureElement(Line, E);
    };
    // Text collected so far becomes an element before a tag takes effect, and so is measured in
    // the font that was in force in front of the tag.
    auto FlushText = [&] {
      if (Pending.empty()) return;
      auto* E = new TElemRec();
      E->Text = Pending;
      Pending.clear();
      Add(E);
    };
    const size_t Len = Text.size();
    size_t P = 0;
    while (P < Len) {
      const Char C = Text[P];
      if (C != TagChar) {
        Pending += C;
        ++P;
        continue;
      }
      // Tested before tags, so a doubled backslash stays part of the running text and does not
      // split the element.
      if (P + 1 < Len && Text[P + 1] == TagChar) {
        Pending += TagChar;
        P += 2;
        continue;
      }
      FlushText();
      const size_t Close = P + 1 < Len ? Text.find(TagChar, P + 2) : String::npos;
      if (Close == String::npos) break;  // unterminated: the rest of the line is dropped
      const Char Letter = UpCase(Text[P + 1]);
      const String Arg = Text.substr(P + 2, Close - P - 2);
      P = Close + 1;
      Integer N = 0;
      switch (Letter) {
        case u'I':
          if (FImages && TryStrToInt(Arg, N)) {
            auto* E = new TElemRec();
            E->Image = N;
            Add(E);
          }
          break;
        case u'S':
          // The number is not checked against the collection here; ApplyStyle ignores one that is
          // out of range.
          if (FStyles && TryStrToInt(Arg, N)) {
            auto* E = new TElemRec();
            E->Style = N;
            Add(E);
          }
          break;
        case u'T': {
          auto* E = new TElemRec();
          E->ColumnBreak = SameText(Arg, u"C") ? 2 : SameText(Arg, u"R") ? 3 : 1;
          Add(E);
          break;
        }
        case u'X':
          if (OnCustomElement) {
            auto* E = new TElemRec();
            E->Custom = true;
            Line->Elements->Add(E);
            // The handler fills the element in place, so measuring has to wait until it returns.
            // Its text is taken literally and is not searched for tags.
            OnCustomElement(SourceIndex, CustomCount, E->Text, E->Style, E->Image);
            MeasureElement(Line, E);
          }
          ++CustomCount;
          break;
        default:
          break;
      }
    }
    FlushText();
    // Nothing gave the line a height, as with an empty line or one of column breaks only, so it
    // takes that of the font now in force.
    if (Line->Height == 0) Line->Height = FCanvas->TextHeight(u"W");
  } catch (...) {
    delete Line;
    throw;
  }
  return Line;
}

TLineRec* TComplexRender::ParsedSourceLine(Integer SourceIndex) {
  if (SourceIndex < 0 || SourceIndex >= FLines->Count()) return nullptr;
  if (!FCache) {
    FCache = new TObjectList(true);
    FCache->SetCount(FLines->Count());
    // CalcColumns calls back into this method for the source lines. That ends because FCache is
    // already set, and it usually leaves the wanted slot filled.
    if (FWithColumns) CalcColumns();
  }
  auto* Line = static_cast<TLineRec*>(FCache->Items(SourceIndex));
  if (!Line) {
    // If parsing throws, the slot stays null and the line is parsed again on the next request.
    Line = ParseLine(SourceIndex, FLines->Strings(SourceIndex));
    FCache->SetItem(SourceIndex, Line);
  }
  return Line;
}

TLineRec* TComplexRender::GetParsedLine(Integer Index) { return ParsedSourceLine(SourceIndexOf(Index)); }

void TComplexRender::CalcColumns() {
  if (!FFormatted) return;
  // Parsing everything first lets the nested CalcColumns call of a fresh cache finish before the
  // widths are cleared below.
  for (Integer I = 0; I < FLines->Count(); ++I) ParsedSourceLine(I);
  if (!FWithColumns) return;
  FColumnWidths.clear();
  for (Integer I = 0; I < LineCount(); ++I) {
    const TLineRec* Line = GetParsedLine(I);
    if (!Line) continue;
    Integer Running = 0;
    size_t Column = 0;
    // With a space of 8, content of 40 makes an entry of 48; content of 45 then leaves it at 48,
    // and content of 50 raises it to 58.
    auto Close = [&] {
      // An entry already includes the space, so it grows only for wider content.
      if (FColumnWidths.size() < Column + 1) {
        FColumnWidths.resize(Column + 1, 0);
        FColumnWidths[Column] = Running + FColumnSpace;
      } else if (FColumnWidths[Column] < Running) {
        FColumnWidths[Column] = Running + FColumnSpace;
      }
      ++Column;
      Running = 0;
    };
    for (Integer E = 0; E < Line->ElementCount(); ++E) {
      const TElemRec* El = Line->Element(E);
      if (El->ColumnBreak != 0 && E > 0)
        Close();
      else if (El->ColumnBreak == 0)
        Running += El->Width;
    }
    // The last column has no break behind it and is closed here, unless it is empty.
    if (Running != 0) Close();
  }
}

// ---- Sizes ------------------------------------------------------------------------

Integer TComplexRender::LineHeight(Integer Index) {
  const Integer Src = SourceIndexOf(Index);
  if (Src < 0) return OutOfRangeLineHeight;
  // Src was range-checked by SourceIndexOf, so the parsed line is not null.
  if (FFormatted) return ParsedSourceLine(Src)->Height;
  NeedCanvas();
  ResetFont();
  return FCanvas->TextHeight(u"W");
}

Integer TComplexRender::LineWidth(Integer Index) {
  const Integer Src = SourceIndexOf(Index);
  if (Src < 0) return 0;
  if (!FFormatted) {
    NeedCanvas();
    ResetFont();
    return FCanvas->TextWidth(FLines->Strings(Src));
  }
  const TLineRec* Line = ParsedSourceLine(Src);
  Integer W = 0;
  for (Integer E = 0; E < Line->ElementCount(); ++E) {
    const TElemRec* El = Line->Element(E);
    W += El->ColumnBreak != 0 ? FColumnSpace : El->Width;
  }
  return W;
}

Integer TComplexRender::TotalWidth() {
  // Raw lines have no columns: their width is the widest line's.
  if (FWithColumns && FFormatted) {
    // Recomputed on each call, so visible lines added or cleared since the last time are taken
    // into account.
    CalcColumns();
    Integer W = 0;
    for (Integer C : FColumnWidths) W += C;
    return W;
  }
  Integer W = 0;
  for (Integer I = 0; I < LineCount(); ++I) W = std::max(W, LineWidth(I));
  return W;
}

Integer TComplexRender::TotalHeight() {
  Integer H = 0;
  for (Integer I = 0; I < LineCount(); ++I) H += LineHeight(I);
  return H;
}

// ---- Drawing ----------------------------------------------------------------------

void TComplexRender::DrawLine(Integer Index, const TRect& Rect, bool Selected) {
  const Integer Src = SourceIndexOf(Index);
  if (Src < 0) return;
  NeedCanvas();
  // The caller's colours are read before ResetFont, which can replace the canvas font together
  // with its colour.
  const TColor FontColor = FCanvas->Font()->GetColor();
  const TColor BrushColor = FCanvas->Brush()->GetColor();
  ResetFont();
  if (Selected) FCanvas->Font()->SetColor(FontColor);
  if (!FFormatted) {
    DrawTextAt(FCanvas, Rect.Left, Rect.Top, FLines->Strings(Src));
  } else {
    // This has to precede the reading of FColumnWidths: after a cache clear it is this call that
    // rebuilds them.
    const TLineRec* Line = ParsedSourceLine(Src);
    const Integer ColumnCount = static_cast<Integer>(FColumnWidths.size());
    Integer X = Rect.Left;
    Integer NextStart = 0;
    bool HadBreak = false;  // the first break of the line places column 1 from the left edge
    Integer K = 1;
    for (Integer E = 0; E < Line->ElementCount(); ++E) {
      const TElemRec* El = Line->Element(E);
      if (El->ColumnBreak != 0) {
        // S is the width of the content up to the next break, needed in advance to align it. With
        // F = 58, S = 30 and a space of 8, centring shifts by 10 and right alignment by 20.
        Integer S = 0;
        for (Integer J = E + 1; J < Line->ElementCount() && Line->Element(J)->ColumnBreak == 0; ++J)
          S += Line->Element(J)->Width;
        // A column without a recorded width takes its content plus the space, so later columns
        // simply follow one another.
        const Integer F = K < ColumnCount ? FColumnWidths[K] : S + FColumnSpace;
        if (!HadBreak) {
          NextStart = ColumnCount > 0 ? Rect.Left + FColumnWidths[0] : X + FColumnSpace;
          HadBreak = true;
        }
        X = NextStart;
        if (El->ColumnBreak == 2)
          X += (F - S - FColumnSpace) / 2;
        else if (El->ColumnBreak == 3)
          X += F - S - FColumnSpace;
        NextStart += F;
        ++K;
        continue;
      }
      if (El->Image >= 0 && FImages) {
        // An index the list does not have paints nothing, yet X moves on by the width that was
        // measured for it.
        if (El->Image < FImages->Count()) FImages->Draw(FCanvas, X + 1, Rect.Top + 1, El->Image);
        X += FImages->GetWidth() + 2;
      }
      if (El->Style >= 0 && El->Style <= StyleCount()) {
        // Every switch starts from the caller's background, so that a style's
        // background ends with the style.
        RestoreBrush(BrushColor);
        ApplyStyle(El->Style);
        if (Selected) {
          // Selection colours win over the style's.
          FCanvas->Font()->SetColor(FontColor);
          RestoreBrush(BrushColor);
        }
      }
      if (!El->Text.empty()) {
        DrawTextAt(FCanvas, X, Rect.Top, El->Text);
        // The image part of Width was already added above, so only the text's share is added here.
        X += El->Width - (El->Image >= 0 && FImages ? FImages->GetWidth() + 2 : 0);
      }
    }
  }
  // Leaves the base font and the caller's background on the canvas, so the last style of this line
  // does not run into the next.
  ResetFont();
  RestoreBrush(BrushColor);
}

void TComplexRender::RestoreBrush(TColor Color) {
  // Setting a colour makes a clear brush solid: leave an untouched one alone, so
  // that a caller's transparent background stays transparent.
  if (FCanvas->Brush()->GetColor() != Color) FCanvas->Brush()->SetColor(Color);
}
