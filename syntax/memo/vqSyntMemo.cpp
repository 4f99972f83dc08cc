// The memo control core: text, lexer and text-source links, clients, text
// changes, the caret and the selection, input, settings and streaming.
#include "syntax/memo/vqSyntMemo.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"
#include "syntax/analysis/vqStrUtils.h"

// Keys, mouse and commands end in one of two paths: caret moves go through SetCaretPos, and edits
// go to the line buffer, which reports back to TextChanged. SetCaretPos keeps the caret valid,
// extends or drops the selection and decides how much to repaint; TextChanged adjusts the
// selection, folds, ranges and scroll position to the new text. The buffer is the memo's own or
// that of a shared text source, and GetLines picks it. BeginUpdate and EndUpdate bracket compound
// changes, so that they form one undo group and refresh once. Clients in FClients are asked or
// told along the way.
ZEL_IMPLEMENT_CLASS(TLineInfo, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TTabList, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TvqCaretShape, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TvqCaret, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TNonPrinted, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TMemoStyle, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TDefaultStyles, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TvqBackGround, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TvqHorzRuler, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TvqTextMargin, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TvqTextMargins, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TCustomSyntaxMemo, u"vqSyntMemo")
ZEL_IMPLEMENT_CLASS(TSyntaxMemo, u"vqSyntMemo")

// ---- Caret shapes ------------------------------------------------------------------

TvqCaretShape::TvqCaretShape() : FBitmap(new TBitmap()) {
  // Changes inside the bitmap come back as changes of the shape. SetBitmap relies on this and does
  // not notify by itself.
  FBitmap->OnChange = Bind(this, &TvqCaretShape::BitmapChanged);
}
TvqCaretShape::~TvqCaretShape() { delete FBitmap; }

void TvqCaretShape::Changed() {
  if (OnChange) OnChange(this);
}
void TvqCaretShape::BitmapChanged(TObject*) { Changed(); }

// A positive width is a percentage of the character cell and a negative one is a count of pixels:
// 50 on a cell 9 wide gives 4 pixels, and -2 gives 2. Only the upper end is checked.
void TvqCaretShape::SetWidth(Integer Value) {
  if (Value > 100) throw Exception(u"Caret width should be less 100%");
  if (FWidth == Value) return;
  FWidth = Value;
  Changed();
}
// Read like the width, but against the row height. A percentage places the caret at the bottom of
// the row, while a pixel height starts at its top.
void TvqCaretShape::SetHeight(Integer Value) {
  if (Value > 100) throw Exception(u"Caret height should be less 100%");
  if (FHeight == Value) return;
  FHeight = Value;
  Changed();
}
void TvqCaretShape::SetBitmap(TBitmap* Value) { FBitmap->Assign(Value); }
void TvqCaretShape::SetStretch(Boolean Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  // Stretch has an effect only on a bitmap, so without one the caret need not be rebuilt.
  if (!FBitmap->Empty()) Changed();
}
// Each generated setter notifies only when the value really changes, since a notice can make the
// caret on screen be rebuilt.
#define ZEL_SHAPE_SETTER(Type, Name)        \
  void TvqCaretShape::Set##Name(Type Value) { \
    if (F##Name == Value) return;           \
    F##Name = Value;                        \
    Changed();                              \
  }
ZEL_SHAPE_SETTER(TColor, Color)
ZEL_SHAPE_SETTER(Boolean, IsGray)
ZEL_SHAPE_SETTER(Boolean, Visible)
ZEL_SHAPE_SETTER(Cardinal, BlinkTime)
#undef ZEL_SHAPE_SETTER

void TvqCaretShape::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TvqCaretShape*>(Source)) {
    // The plain values are written past the setters, so the shape reports them together once all
    // are in place.
    FWidth = s->FWidth;
    FHeight = s->FHeight;
    FBitmap->Assign(s->FBitmap);
    FColor = s->FColor;
    FIsGray = s->FIsGray;
    FVisible = s->FVisible;
    FStretch = s->FStretch;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TvqCaretShape::RegisterMembers() {
  // Width has no default because the shapes a caret creates start with different widths, and a
  // single default would be wrong for some of them.
  Published<TvqCaretShape>()
      .Property(u"Width", &TvqCaretShape::GetWidth, &TvqCaretShape::SetWidth, NoDefault())
      .Property(u"Height", &TvqCaretShape::GetHeight, &TvqCaretShape::SetHeight, Default(100))
      .Property(u"Bitmap", &TvqCaretShape::GetBitmap, &TvqCaretShape::SetBitmap)
      .Property(u"Stretch", &TvqCaretShape::GetStretch, &TvqCaretShape::SetStretch, Default(true))
      .Property(u"Color", &TvqCaretShape::GetColor, &TvqCaretShape::SetColor, TypeInfoOf(u"TColor"),
                Default(clDefault))
      .Property(u"IsGray", &TvqCaretShape::GetIsGray, &TvqCaretShape::SetIsGray, Default(false))
      .Property(u"Visible", &TvqCaretShape::GetVisible, &TvqCaretShape::SetVisible, Default(true))
      .Property(u"BlinkTime", &TvqCaretShape::GetBlinkTime, &TvqCaretShape::SetBlinkTime, Default(0));
}

// ---- Caret -------------------------------------------------------------------------

TvqCaret::TvqCaret(TCustomSyntaxMemo* AMemo) : FMemo(AMemo) {
  // The order follows the use in Show: 0 for inserting, 1 for replacing, 2 for read-only text and
  // 3 for the custom caret.
  const Integer widths[4] = {-2, 100, -1, -2};
  for (Integer i = 0; i < 4; ++i) {
    FShapes[i] = new TvqCaretShape();
    FShapes[i]->SetWidth(widths[i]);
    // Attached after the width is set, so building the shapes does not yet call back into this
    // object.
    FShapes[i]->OnChange = [this](TvqCaretShape* S) { ShapeChanged(S); };
  }
}

TvqCaret::~TvqCaret() {
  // The system caret may be using FCaretBitmap, so it is destroyed before the bitmap is deleted.
  Hide();
  RestoreBlinkTime();
  delete FCaretBitmap;
  for (TvqCaretShape* s : FShapes) delete s;
}

TPersistent* TvqCaret::GetOwner() { return FMemo; }

void TvqCaret::RegisterMembers() {
  Published<TvqCaret>()
      .Property(u"Insert", &TvqCaret::GetInsert, &TvqCaret::SetInsert)
      .Property(u"Overwrite", &TvqCaret::GetOverwrite, &TvqCaret::SetOverwrite)
      .Property(u"ReadOnly", &TvqCaret::GetReadOnly, &TvqCaret::SetReadOnly)
      .Property(u"Custom", &TvqCaret::GetCustom, &TvqCaret::SetCustom)
      .Property(u"Visible", &TvqCaret::GetVisible, &TvqCaret::SetVisible, Default(true))
      .Property(u"UseCustom", &TvqCaret::GetUseCustom, &TvqCaret::SetUseCustom, Default(false));
}

void TvqCaret::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TvqCaret*>(Source)) {
    for (Integer i = 0; i < 4; ++i) FShapes[i]->Assign(s->FShapes[i]);
    FVisible = s->FVisible;
    FUseCustom = s->FUseCustom;
    Refresh();
    return;
  }
  TPersistent::Assign(Source);
}

void TvqCaret::SetVisible(Boolean Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Refresh();
}
void TvqCaret::SetUseCustom(Boolean Value) {
  if (FUseCustom == Value) return;
  FUseCustom = Value;
  Refresh();
}

// Changes to shapes that are not on screen wait until Show picks them. Clearing FInUse makes Show
// rebuild the caret even when the size stays the same, as after a change of colour.
void TvqCaret::ShapeChanged(TvqCaretShape* Shape) {
  if (Shape != FInUse) return;
  FInUse = nullptr;
  Refresh();
}

void TvqCaret::RestoreBlinkTime() {
  // A negative saved time means nothing was changed, which makes repeated calls harmless.
  if (FSavedBlinkTime < 0) return;
  SetCaretBlinkTime(static_cast<UINT>(FSavedBlinkTime));
  FSavedBlinkTime = -1;
}

void TvqCaret::Hide() {
  // Windows keeps one caret per message queue, so destroying it while FShown is false could take
  // away the caret of another control.
  if (FShown) {
    DestroyCaret();
    FShown = false;
    FInUse = nullptr;
  }
  // The blink time is system-wide: it goes back whenever this caret is gone.
  RestoreBlinkTime();
}

void TvqCaret::Show(TPoint P) {
  FLastPoint = P;
  TCustomSyntaxMemo* m = FMemo;
  if (!m) return;
  TvqCaretShape* shape;
  const TPoint cp = m->CaretPos();
  // The custom shape comes before everything else, then read-only, then replace mode. Read-only
  // text has no caret unless soAlwaysShowCaret is set. At or beyond the end of a line replace mode
  // shows the insert shape, as there is no character to replace.
  if (FUseCustom)
    shape = FShapes[3];
  else if (m->GetReadOnly())
    shape = m->GetOptions().Contains(soAlwaysShowCaret) ? FShapes[2] : nullptr;
  else if (m->GetReplaceMode() && cp.Y < m->GetLines()->Count() && cp.X < m->LineLength(cp.Y))
    shape = FShapes[1];
  else
    shape = FShapes[0];
  // A caret needs a visible shape, an existing window and the focus, and it does not appear at
  // design time. Failing any of these, a caret already shown is removed.
  if (!shape || !shape->GetVisible() || !FVisible || !m->HandleAllocated() ||
      m->ComponentState().Contains(csDesigning) || !m->Focused()) {
    Hide();
    return;
  }
  Integer w;
  if (shape->GetWidth() < 0) {
    w = -shape->GetWidth();
  } else {
    Integer cw;
    if (cp.Y < m->GetLines()->Count() && cp.X < m->LineLength(cp.Y)) {
      TCanvas* c = m->Canvas();
      const Integer pos = m->CaretStrPos();
      // The character under the caret may have its own font, so its style is applied before its
      // width is measured.
      m->ApplyStyleAt(c, pos);
      // Caret positions count the characters before them from 0, while CharAt counts from 1; the
      // character right of the caret is therefore at pos + 1.
      const Char ch = m->GetLines()->CharAt(pos + 1);
      if (ch == u'\t') {
        // A tab is as wide as the blanks up to its next stop: at display column 5 with the next
        // stop at 8 it is three blanks wide. The lower limit of 1 keeps a caret on a tab of zero
        // width.
        const Integer d = m->CaretToDisplay(cp).X;
        cw = c->TextWidth(u" ") * std::max(m->NextTabPos(d, pos + 1) - d, 1);
      } else {
        cw = m->MonoFont() ? m->DefaultCharSize().cx : c->TextWidth(String(1, ch));
      }
    } else {
      cw = m->DefaultCharSize().cx;
    }
    w = shape->GetWidth() * cw / 100;
  }
  Integer h;
  if (shape->GetHeight() < 0) {
    h = -shape->GetHeight();
    FCaretTop = 0;
  } else {
    Integer rh = m->RowHeightAt(cp);
    if (rh <= 0) rh = m->DefaultCharSize().cy;
    // With a row 16 high, a height of 25 gives a caret of 4 pixels that starts 12 below the top of
    // the row, so it rests on the bottom edge.
    h = shape->GetHeight() * rh / 100;
    FCaretTop = rh - h;
  }
  // Small percentages round down to nothing, as 10 percent of 8 does, and a size of 0 would make
  // CreateCaret use a system default.
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  // A caret that keeps its shape and size is only moved at the end; it is rebuilt just when one of
  // these differs or none is shown.
  if (!FShown || shape != FInUse || w != FShownWidth || h != FShownHeight) {
    if (FShown) DestroyCaret();
    FShownWidth = w;
    FShownHeight = h;
    FInUse = shape;
    // Deleted only now, after DestroyCaret, because the old caret was drawn from it.
    delete FCaretBitmap;
    FCaretBitmap = nullptr;
    HBITMAP bmp = nullptr;
    if (!shape->GetBitmap()->Empty()) {
      FCaretBitmap = new TBitmap();
      FCaretBitmap->SetWidth(w);
      FCaretBitmap->SetHeight(h);
      if (shape->GetStretch())
        FCaretBitmap->Canvas()->StretchDraw(TRect{0, 0, w, h}, shape->GetBitmap());
      else
        FCaretBitmap->Canvas()->Draw(0, 0, shape->GetBitmap());
      bmp = FCaretBitmap->GetHandle();
    } else if (shape->GetColor() == clDefault) {
      // CreateCaret takes the value 1 in place of a bitmap as a request for a grey caret and null
      // as one for a solid caret.
      bmp = shape->GetIsGray() ? reinterpret_cast<HBITMAP>(1) : nullptr;
    } else {
      FCaretBitmap = new TBitmap();
      FCaretBitmap->SetWidth(w);
      FCaretBitmap->SetHeight(h);
      // Windows combines the caret bitmap with the screen by XOR, so the bitmap holds the wanted
      // colour XOR the background. Red 0x0000FF on white 0xFFFFFF is stored as 0xFFFF00, and XOR
      // with white gives red again.
      FCaretBitmap->Canvas()->Brush()->SetColor(
          static_cast<TColor>(ColorToRGB(shape->GetColor()) ^ ColorToRGB(m->GetColor())));
      FCaretBitmap->Canvas()->FillRect(TRect{0, 0, w, h});
      bmp = FCaretBitmap->GetHandle();
    }
    CreateCaret(m->Handle(), bmp, w, h);
    ShowCaret(m->Handle());
    FShown = true;
  }
  if (shape->GetBlinkTime() == 0) {
    RestoreBlinkTime();
  } else if (FSavedBlinkTime < 0 || GetCaretBlinkTime() != shape->GetBlinkTime()) {
    // The system's own time is saved just once. Saving again while a shape's time is in force
    // would record that time and lose the user's setting: with 530 saved and 200 set, hiding the
    // caret brings back 530.
    if (FSavedBlinkTime < 0) FSavedBlinkTime = GetCaretBlinkTime();
    SetCaretBlinkTime(shape->GetBlinkTime());
  }
  SetCaretPos(P.X, P.Y + FCaretTop);
}

// ---- Non-printed characters, default styles, background ------------------------------

TNonPrinted::TNonPrinted(TCustomSyntaxMemo* AMemo) : FMemo(AMemo), FFont(new TFont()) {
  FFont->SetColor(clSilver);
}
TNonPrinted::~TNonPrinted() { delete FFont; }
TPersistent* TNonPrinted::GetOwner() { return FMemo; }
void TNonPrinted::Repaint() {
  if (FMemo) FMemo->Invalidate();
}
// Visibility also discards the measured lines and updates the scroll bars and caret, whereas the
// other setters only repaint, and only while the marks are shown.
void TNonPrinted::SetVisible(Boolean Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (FMemo) {
    FMemo->InvalidateLineInfos(false);
    FMemo->UpdateAfterChange();
  }
}
void TNonPrinted::SetColor(TColor Value) {
  FFont->SetColor(Value);
  if (FVisible) Repaint();
}
void TNonPrinted::SetUseFont(Boolean Value) {
  FUseFont = Value;
  if (FVisible) Repaint();
}
void TNonPrinted::SetFont(TFont* Value) {
  FFont->Assign(Value);
  if (FVisible && FUseFont) Repaint();
}
void TNonPrinted::SetChar(Integer i, Char C) {
  FChars[i] = C;
  if (FVisible) Repaint();
}
void TNonPrinted::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TNonPrinted*>(Source)) {
    // The characters are copied directly and only Visible goes through its setter. The repaint
    // that follows covers the case where Visible was already the same.
    for (Integer i = 0; i < 4; ++i) FChars[i] = s->FChars[i];
    FFont->Assign(s->FFont);
    FUseFont = s->FUseFont;
    SetVisible(s->FVisible);
    Repaint();
    return;
  }
  TPersistent::Assign(Source);
}
void TNonPrinted::RegisterMembers() {
  Published<TNonPrinted>()
      .Property(u"Visible", &TNonPrinted::GetVisible, &TNonPrinted::SetVisible, Default(false))
      .Property(u"Color", &TNonPrinted::GetColor, &TNonPrinted::SetColor, TypeInfoOf(u"TColor"), Default(clSilver))
      .Property(u"UseFont", &TNonPrinted::GetUseFont, &TNonPrinted::SetUseFont, Default(false))
      .Property(u"Font", &TNonPrinted::GetFont, &TNonPrinted::SetFont)
      .Property(u"TabChar", &TNonPrinted::GetTabChar, &TNonPrinted::SetTabChar, Default(155))
      .Property(u"SpaceChar", &TNonPrinted::GetSpaceChar, &TNonPrinted::SetSpaceChar, Default(183))
      .Property(u"LineBreakChar", &TNonPrinted::GetLineBreakChar, &TNonPrinted::SetLineBreakChar, Default(182))
      .Property(u"SoftLineBreakChar", &TNonPrinted::GetSoftLineBreakChar, &TNonPrinted::SetSoftLineBreakChar,
                Default(172));
}

void TMemoStyle::Change() {
  TSyntaxFormat::Change();
  if (OnStyleChange) OnStyleChange();
}

TDefaultStyles::TDefaultStyles(TCustomSyntaxMemo* AMemo) : FMemo(AMemo) {
  for (auto*& s : FStyles) s = new TMemoStyle();
  TSyntaxFormat* sel = FStyles[0];
  sel->SetFormatType(ftColor);
  sel->GetFont()->SetColor(clHighlightText);
  sel->SetBgColor(clHighlight);
  TSyntaxFormat* search = FStyles[1];
  search->SetFormatType(ftColor);
  search->GetFont()->SetColor(clWhite);
  search->SetBgColor(clBlack);
  TSyntaxFormat* cur = FStyles[2];
  cur->SetFormatType(ftBackGround);
  cur->SetBgColor(clNone);
  cur->SetEnabled(false);
  TSyntaxFormat* col = FStyles[3];
  col->SetFormatType(ftColor);
  col->GetFont()->SetColor(clSilver);
  for (Integer i = 0; i < 4; ++i) {
    col->SetBorderTypes(i, blSolid);
    col->SetBorderColors(i, clSilver);
  }
  // The handlers are attached last, so setting up the styles above causes no repaint of a memo
  // that is still being constructed.
  for (TMemoStyle* s : FStyles)
    s->OnStyleChange = [this] {
      if (FMemo) FMemo->Invalidate();
    };
}
TDefaultStyles::~TDefaultStyles() {
  for (TMemoStyle* s : FStyles) delete s;
}
TPersistent* TDefaultStyles::GetOwner() { return FMemo; }
// The values are copied into the existing style object; V stays with the caller.
void TDefaultStyles::SetStyle(Integer i, TSyntaxFormat* V) {
  FStyles[i]->Assign(V);
  if (FMemo) FMemo->Invalidate();
}
void TDefaultStyles::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TDefaultStyles*>(Source)) {
    for (Integer i = 0; i < 4; ++i) FStyles[i]->Assign(s->FStyles[i]);
    return;
  }
  TPersistent::Assign(Source);
}
void TDefaultStyles::RegisterMembers() {
  Published<TDefaultStyles>()
      .Property(u"SelectioMark", &TDefaultStyles::GetSelectioMark, &TDefaultStyles::SetSelectioMark)
      .Property(u"SearchMark", &TDefaultStyles::GetSearchMark, &TDefaultStyles::SetSearchMark)
      .Property(u"CurrentLine", &TDefaultStyles::GetCurrentLine, &TDefaultStyles::SetCurrentLine)
      .Property(u"CollapseMark", &TDefaultStyles::GetCollapseMark, &TDefaultStyles::SetCollapseMark);
}

// The owner is told through the callback alone, which lets the memo and its ruler use the same
// class and react in one place.
TvqBackGround::TvqBackGround(TPersistent* AOwner, TNotifyEvent AOnChange)
    : FOwner(AOwner), FOnChange(AOnChange), FBitmap(new TBitmap()) {}
TvqBackGround::~TvqBackGround() { delete FBitmap; }
void TvqBackGround::Changed() {
  if (FOnChange) FOnChange(this);
}
void TvqBackGround::SetBitmap(TBitmap* Value) {
  FBitmap->Assign(Value);
  Changed();
}
void TvqBackGround::SetFillStyle(TFillStyle Value) {
  if (FFillStyle == Value) return;
  FFillStyle = Value;
  Changed();
}
void TvqBackGround::SetGradColor(TColor Value) {
  if (FGradColor == Value) return;
  FGradColor = Value;
  Changed();
}
// The three parts are copied first and reported with a single notice, so the listener does not see
// a half-copied background.
void TvqBackGround::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TvqBackGround*>(Source)) {
    FBitmap->Assign(s->FBitmap);
    FFillStyle = s->FFillStyle;
    FGradColor = s->FGradColor;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}
void TvqBackGround::RegisterMembers() {
  Published<TvqBackGround>()
      .Property(u"Bitmap", &TvqBackGround::GetBitmap, &TvqBackGround::SetBitmap)
      .Property(u"FillStyle", &TvqBackGround::GetFillStyle, &TvqBackGround::SetFillStyle, Default(fstNone))
      .Property(u"GradColor", &TvqBackGround::GetGradColor, &TvqBackGround::SetGradColor, TypeInfoOf(u"TColor"),
                Default(clBlue));
}

void TvqHorzRuler::RegisterMembers() {
  Published<TvqHorzRuler>()
      .Property(u"Font", &TvqHorzRuler::GetFont, &TvqHorzRuler::SetFont)
      .Property(u"Color", &TvqHorzRuler::GetColor, &TvqHorzRuler::SetColor, TypeInfoOf(u"TColor"), Default(clNone))
      .Property(u"BackGround", &TvqHorzRuler::GetBackGround, &TvqHorzRuler::SetBackGround)
      .Property(u"MinorTicksLength", &TvqHorzRuler::GetMinorTicksLength, &TvqHorzRuler::SetMinorTicksLength,
                Default(2))
      .Property(u"MajorTicksLength", &TvqHorzRuler::GetMajorTicksLength, &TvqHorzRuler::SetMajorTicksLength,
                Default(5))
      .Property(u"MinorTicksInterval", &TvqHorzRuler::GetMinorTicksInterval, &TvqHorzRuler::SetMinorTicksInterval,
                Default(1))
      .Property(u"MajorTicksInterval", &TvqHorzRuler::GetMajorTicksInterval, &TvqHorzRuler::SetMajorTicksInterval,
                Default(5))
      .Property(u"MinorTicksColor", &TvqHorzRuler::GetMinorTicksColor, &TvqHorzRuler::SetMinorTicksColor,
                TypeInfoOf(u"TColor"), Default(clBlack))
      .Property(u"MajorTicksColor", &TvqHorzRuler::GetMajorTicksColor, &TvqHorzRuler::SetMajorTicksColor,
                TypeInfoOf(u"TColor"), Default(clBlack))
      .Property(u"LabelInterval", &TvqHorzRuler::GetLabelInterval, &TvqHorzRuler::SetLabelInterval, Default(10))
      .Property(u"Height", &TvqHorzRuler::GetHeight, &TvqHorzRuler::SetHeight, Default(17))
      .Property(u"SeparatorColor", &TvqHorzRuler::GetSeparatorColor, &TvqHorzRuler::SetSeparatorColor,
                TypeInfoOf(u"TColor"), Default(clGray))
      .Property(u"ShowCurrentPos", &TvqHorzRuler::GetShowCurrentPos, &TvqHorzRuler::SetShowCurrentPos, Default(true))
      .Property(u"Visible", &TvqHorzRuler::GetVisible, &TvqHorzRuler::SetVisible, Default(false));
}

void TvqTextMargin::RegisterMembers() {
  Published<TvqTextMargin>()
      .Property(u"Visible", &TvqTextMargin::GetVisible, &TvqTextMargin::SetVisible, Default(true))
      .Property(u"Pen", &TvqTextMargin::GetPen, &TvqTextMargin::SetPen)
      .Property(u"Hint", &TvqTextMargin::GetHint, &TvqTextMargin::SetHint)
      .Property(u"AllowDrag", &TvqTextMargin::GetAllowDrag, &TvqTextMargin::SetAllowDrag, Default(true))
      .Property(u"Position", &TvqTextMargin::GetPosition, &TvqTextMargin::SetPosition, Default(80))
      .Property(u"RulerMark", &TvqTextMargin::GetRulerMark, &TvqTextMargin::SetRulerMark, Default(false));
}
void TvqTextMargins::RegisterMembers() {
  // AbsolutePos sets the unit for the Position of each margin: pixels when it is on, character
  // columns when it is off.
  Published<TvqTextMargins>()
      .Property(u"AbsolutePos", &TvqTextMargins::GetAbsolutePos, &TvqTextMargins::SetAbsolutePos, Default(false))
      .Property(u"AllowDrag", &TvqTextMargins::GetAllowDrag, &TvqTextMargins::SetAllowDrag, Default(true))
      .Property(u"DragWithCtrl", &TvqTextMargins::GetDragWithCtrl, &TvqTextMargins::SetDragWithCtrl, Default(true));
}

// ---- Construction --------------------------------------------------------------------

TCustomSyntaxMemo::TCustomSyntaxMemo(TComponent* AOwner) : TCustomControl(AOwner) {
  FCaret = new TvqCaret(this);
  ControlStyle().Include(csOpaque);
  SetParentColor(false);
  SetColor(clWindow);
  SetCtl3D(true);
  SetCursor(crIBeam);
  SetDragCursor(crDrag);
  FLines = new TSyntMemoStrings();
  // From here on the edits made to the memo's own buffer come back through TextChanged, which does
  // the follow-up work for typing, commands and direct changes by the application alike.
  FLines->OnTextChanged = Bind(this, &TCustomSyntaxMemo::TextChanged);
  FGutter = new TGutter(this);
  FNonPrinted = new TNonPrinted(this);
  FLineNumbers = new TLineNumbers(this);
  FTabList = new TTabList(this);
  FStaplePen = new TPen();
  FStaplePen->SetColor(clGray);
  FTabList->Add(4);
  GetFont()->SetName(u"Courier New");
  GetFont()->SetSize(10);
  FDefaultStyles = new TDefaultStyles(this);
  FBackGround = new TvqBackGround(this, Bind(this, &TCustomSyntaxMemo::BackgroundChanged));
  FHorzRuler = new TvqHorzRuler(this, Bind(this, &TCustomSyntaxMemo::BackgroundChanged));
  FKeyQueue = new TKeyQueue(this);
  FUserRanges = new TUserRanges(this, this);
  FLineStateDisplay = new TLineStateDisplay(this);
  FLines->SetUndoLimit(FUndoLimit);
  Brush()->SetStyle(bsClear);
  InvalidateLineInfos(false);
  // Created late, after the other helpers. Notification takes a null FTextMargins as the sign that
  // the memo is not fully built and returns without touching them.
  FTextMargins = new TvqTextMargins(this);
  // This first margin is the one that ShowRightMargin, RightMargin and RightMarginColor read and
  // write.
  FTextMargins->Add()->GetPen()->SetColor(clSilver);
  SetTabStop(true);
  SetWidth(185);
  SetHeight(89);
}

TCustomSyntaxMemo::~TCustomSyntaxMemo() {
  // Set before anything is deleted: UpdateCaret, UpdateAfterChange, Finished, FormatChanged and
  // Notification test it and return, so they do not reach for helpers that are already gone.
  FDestroying = true;
  delete FBackGround;
  FBackGround = nullptr;
  // The client reads the text through a function that calls GetLines, so it has to go while the
  // buffer still exists.
  delete FClient;
  FClient = nullptr;
  FClients.clear();
  delete FTabList;
  FTabList = nullptr;
  delete FNonPrinted;
  FNonPrinted = nullptr;
  FLineObjects.clear();
  delete FLineNumbers;
  FLineNumbers = nullptr;
  delete FGutter;
  FGutter = nullptr;
  delete FUserRanges;
  FUserRanges = nullptr;
  delete FStaplePen;
  FStaplePen = nullptr;
  delete FDefaultStyles;
  FDefaultStyles = nullptr;
  FLineInfos.clear();
  delete FLineStateDisplay;
  FLineStateDisplay = nullptr;
  delete FKeyQueue;
  FKeyQueue = nullptr;
  delete FHorzRuler;
  FHorzRuler = nullptr;
  delete FTextMargins;
  FTextMargins = nullptr;
  // The source may outlive the memo and must not keep it as a client.
  if (FTextSource) FTextSource->RemoveClient(this);
  FTextSource = nullptr;
  // The window goes while caret and buffer still exist, because destroying it can send messages
  // such as WM_KILLFOCUS, whose handler uses FCaret. The Hide that follows also gives back a
  // changed blink time.
  DestroyHandle();
  FCaret->Hide();
  delete FLines;
  FLines = nullptr;
  delete FCaret;
  FCaret = nullptr;
}

void TCustomSyntaxMemo::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  // With Ctl3D the plain border is replaced by the sunken edge; leaving both styles on would draw
  // two frames.
  if (GetCtl3D() && FBorderStyle == bsSingle) {
    Params.Style &= ~static_cast<DWORD>(WS_BORDER);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
}

void TCustomSyntaxMemo::CreateWnd() {
  TCustomControl::CreateWnd();
  // The steps depend on each other: the text area and font measurements come first, then lines
  // measured without a window are dropped, and the scroll bars are set from the result.
  UpdateTextArea();
  UpdateMonoFont();
  InvalidateLineInfos(false);
  UpdateScrollBars();
}

void TCustomSyntaxMemo::Loaded() {
  TCustomControl::Loaded();
  // While a form is loading, properties arrive one by one, so layouts and analysis made on the way
  // may rest on half the settings. They are discarded here and start again with everything in
  // place.
  InvalidateLineInfos(true);
  GetLines()->ResetLineStates(0, -1);
  if (TClientSyntAnalyzer* c = ClientAnalyzer()) c->Clear();
}

void TCustomSyntaxMemo::SkipObsolete(TReader* Reader) { Reader->SkipValue(); }

void TCustomSyntaxMemo::DefineProperties(TFiler* Filer) {
  TCustomControl::DefineProperties(Filer);
  // Both names belong to properties that are no longer kept: a form that still contains them
  // loads, since the value is skipped. With no writer given and false as the last argument, they
  // are not saved again.
  Filer->DefineProperty(u"InTextImages", [this](TReader* R) { SkipObsolete(R); }, nullptr, false);
  Filer->DefineProperty(u"InTexTCustomImageList", [this](TReader* R) { SkipObsolete(R); }, nullptr, false);
}

void TCustomSyntaxMemo::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TCustomSyntaxMemo*>(Source);
  if (!s) {
    TCustomControl::Assign(Source);
    return;
  }
  // The settings go through their setters, so each brings its own side effects, such as a new
  // analyser client. The text, the caret position and the selection are not copied.
  SetReplaceMode(s->FReplaceMode);
  SetUndoLimit(s->FUndoLimit);
  SetSyntaxAnalyzer(s->GetSyntaxAnalyzer());
  SetTabList(s->FTabList);
  SetTabMode(s->FTabMode);
  SetLineNumbers(s->FLineNumbers);
  SetGutter(s->FGutter);
  SetShowRightMargin(s->GetShowRightMargin());
  SetRightMargin(s->GetRightMargin());
  SetRightMarginColor(s->GetRightMarginColor());
  SetNonPrinted(s->FNonPrinted);
  SetScrollBars(s->FScrollBars);
  SetOptions(s->FOptions);
  SetMemoCursor(s->FMemoCursor);
  SetColor(s->GetColor());
  SetAlign(s->GetAlign());
  GetFont()->Assign(s->GetFont());
}

// ---- Text, lexer, source, clients ---------------------------------------------------

TSyntMemoStrings* TCustomSyntaxMemo::GetLines() const { return FTextSource ? FTextSource->Lines() : FLines; }
void TCustomSyntaxMemo::SetLines(TSyntMemoStrings* Value) { GetLines()->Assign(Value); }
// With a text source the analysis belongs to the source, and the memo's own client is not used. A
// client without an owner counts as no client, so callers need only one null test.
TClientSyntAnalyzer* TCustomSyntaxMemo::ClientAnalyzer() const {
  if (FTextSource) return FTextSource->ClientAnalyzer();
  return FClient && FClient->Owner() ? FClient : nullptr;
}
TSyntAnalyzer* TCustomSyntaxMemo::GetSyntaxAnalyzer() const { return FClient ? FLexer : nullptr; }
String TCustomSyntaxMemo::GetText() { return GetLines()->GetTextStr(); }
void TCustomSyntaxMemo::SetText(const String& Value) { GetLines()->SetTextStr(Value); }
Boolean TCustomSyntaxMemo::GetModified() const { return GetLines()->Modified(); }
void TCustomSyntaxMemo::SetModified(Boolean Value) {
  if (Value == GetModified()) return;
  if (!Value && FOptions.Contains(soUndoAfterSave))
    GetLines()->MarkUnmodified();
  else
    GetLines()->SetModified(Value);
}
void TCustomSyntaxMemo::SetOnModifiedChanged(TNotifyEvent V) {
  // The handler is also kept on the memo's own buffer while a source is attached: SetTextSource
  // reads it from there to hand it to the next source.
  FLines->OnModifiedChanged = V;
  if (FTextSource) FTextSource->Lines()->OnModifiedChanged = V;
}

void TCustomSyntaxMemo::AddClient(TObject* Client) {
  // Null and repeated clients are ignored, so a client is called once per event. Clients are not
  // owned; those that are components register for the notice that lets Notification take them out
  // of the list.
  if (!Client || std::find(FClients.begin(), FClients.end(), Client) != FClients.end()) return;
  FClients.push_back(Client);
  if (auto* c = dynamic_cast<TComponent*>(Client)) c->FreeNotification(this);
}
void TCustomSyntaxMemo::RemoveClient(TObject* Client) {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), Client), FClients.end());
}

void TCustomSyntaxMemo::BeginUpdate() {
  // The outermost call opens the undo group, and nested calls only count. The edits made up to the
  // matching EndUpdate are therefore undone together.
  if (FUpdateCount == 0) GetLines()->BeginUndoGroup();
  ++FUpdateCount;
}

void TCustomSyntaxMemo::EndUpdate(Boolean Notify) {
  // A call without a matching BeginUpdate is ignored. The count is lowered before
  // UpdateAfterChange, which does nothing while it is above 0.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount > 0) return;
  GetLines()->EndUndoGroup();
  if (Notify) UpdateAfterChange();
}

void TCustomSyntaxMemo::UpdateAfterChange() {
  // Nothing happens inside an update bracket, as EndUpdate calls this again when the last one
  // closes. The caret is placed last because its window position depends on the scrolling done
  // before it.
  if (FUpdateCount > 0 || FDestroying) return;
  UpdateScrollBars();
  ScrollCaretIntoView();
  UpdateCaret();
}

void TCustomSyntaxMemo::ResetAnalysis() {
  BeginUpdate();
  try {
    // While text sources are being switched, the analysis belongs to the source and fits its text,
    // so it is kept and only the memo's layouts are thrown away.
    if (!FSwitchingTextSource)
      if (TClientSyntAnalyzer* c = ClientAnalyzer()) c->Clear();
    FLineInfos.clear();
    InvalidateLineInfos(true);
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

void TCustomSyntaxMemo::TextChanged(TObject* Sender, Integer Pos, Integer Count, Integer LineChange) {
  // The cached paint line may hold text that has just changed, so it is dropped before anything
  // below can repaint.
  FPaintCachedLine = -1;
  BeginUpdate();
  try {
    TSyntMemoStrings* lines = GetLines();
    // Pos -1 means that the text as a whole was replaced. No old position has a meaning then, so
    // selection, scroll position and folds start again at nothing.
    if (Pos == -1) {
      FSelStart = FSelLength = 0;
      FBlockRect = TRect{0, 0, 0, 0};
      FScrollPosX = FTopTextLine = FTopSubLine = 0;
      FCollapsed.Clear();
      UpdateMonoFont();
      ResetAnalysis();
      // The same position is set again so that it is limited to the new text, which may be
      // shorter.
      SetCaretPos(FCaretPos);
      Invalidate();
    } else {
      const TPoint p = StrPosToCaretPos(Pos);
      // The memo's own client follows only the memo's own buffer; under a text source the text
      // being edited is not the one it analyses.
      if (FClient && !FTextSource) FClient->TextChanged(Pos, Count);
      if (FOptions.Contains(soPersistentBlocks) && lines->Count() > 0) {
        if (FSelectionMode != msColumn) {
          // Start and end are shifted separately, so text inserted inside the selection can widen
          // it. The length is kept from going below 0 when a deletion takes away more than the
          // selection.
          const Integer s = ShiftPos(FSelStart, Pos, Count), e = ShiftPos(FSelStart + FSelLength, Pos, Count);
          FSelStart = s;
          FSelLength = std::max(e - s, 0);
        } else if (LineChange != 0 && FBlockRect.Top >= p.Y) {
          FBlockRect.Top = std::min(FBlockRect.Top + LineChange, lines->Count() - 1);
          FBlockRect.Bottom = std::min(FBlockRect.Bottom + LineChange, lines->Count() - 1);
        }
      } else {
        ResetSelection();
      }
      // A changed fold alters how many rows lie above a line, so the stored row count is marked as
      // unknown.
      if (FCollapsed.ContentChanged(Pos, Count, LineChange)) FRowsBeforeLine = -1;
      ShiftUserRanges(Pos, Count);
      AdjustForLineChange(p, LineChange);
      // An edit that empties the buffer leaves the top at line 0, never at -1.
      if (FTopTextLine >= lines->Count()) FTopTextLine = std::max(lines->Count() - 1, 0);
      if (HasWindow()) {
        // When lines were added or removed, or when the line may wrap differently, everything
        // below the edit can move. INT_MAX / 2 stands for the end of the window, which
        // InvalidateLines then uses as the limit.
        if (LineChange != 0 || FWordWrap)
          InvalidateLines(p.Y, INT_MAX / 2);
        else
          InvalidateLines(p.Y, p.Y);
      }
    }
    // The loop runs backwards and checks the count again at each step, because a client may remove
    // itself or others while it is being told.
    for (Integer i = ClientCount() - 1; i >= 0; --i)
      if (i < ClientCount())
        if (auto* c = dynamic_cast<IvqTextChangedClient*>(FClients[static_cast<size_t>(i)]))
          c->TextChanged(Sender, Pos, Count, LineChange);
    // The numbers column follows the line count.
    if (LineChange != 0 || Pos == -1) FLineNumbers->AdjustWidth();
    if (OnTextChanged) OnTextChanged(this, Pos, Count, LineChange);
    DoChange();
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

void TCustomSyntaxMemo::SetSyntaxAnalyzer(TSyntAnalyzer* Value) {
  if (Value == GetSyntaxAnalyzer()) return;
  // The memo gives up the old analyser's notice and deletes the old client before it creates the
  // new one, so at no time do two clients work for it.
  if (FLexer) FLexer->RemoveFreeNotification(this);
  delete FClient;
  FClient = nullptr;
  FLexer = Value;
  if (Value) {
    // The client receives a function instead of a buffer pointer, so it sees the right text even
    // after a text source is attached or removed.
    FClient = Value->CreateClient(this, [this] { return GetLines(); });
    Value->FreeNotification(this);
  }
  FMonoFont = false;
  UpdateMonoFont();
  BeginUpdate();
  InvalidateLineInfos(true);
  // Existing folds came with the previous analyser's view of the text and are opened. The caret is
  // then checked backwards against the new state.
  if (FCollapsed.Count() > 0) {
    FCollapsed.Clear();
    RecountVisibleLines();
    SetCaretPosChecked(ValidateCaretPos(FCaretPos.X, FCaretPos.Y, false));
  }
  EndUpdate(true);
  Invalidate();
  // Without an analyser no analysis will report its end, so the follow-up work and the
  // OnFinishAnalysis event are started here.
  if (!FClient) Finished();
}

void TCustomSyntaxMemo::SetTextSource(TSyntTextSource* Value) {
  if (Value == FTextSource) return;
  // Switching buffers can change the modified state without any edit, so the old state is kept and
  // the handler is called at the end if the two differ.
  const Boolean m = GetModified();
  if (FTextSource) {
    FTextSource->RemoveClient(this);
    FTextSource->RemoveFreeNotification(this);
  }
  // The source takes over the memo's handler only if it has none, so a handler set by someone else
  // on a shared source stays in place.
  if (Value && !Value->Lines()->OnModifiedChanged && FLines->OnModifiedChanged)
    Value->Lines()->OnModifiedChanged = FLines->OnModifiedChanged;
  FTextSource = Value;
  if (Value) {
    Value->AddClient(this);
    Value->FreeNotification(this);
  }
  // The flag makes ResetAnalysis leave the source's analysis alone. It is cleared on both ways
  // out, since a flag left on would keep stale analysis after later changes of the whole text.
  FSwitchingTextSource = true;
  try {
    TextChanged(nullptr, -1, 0, 0);
  } catch (...) {
    FSwitchingTextSource = false;
    throw;
  }
  FSwitchingTextSource = false;
  SetCaretPos(TPoint{0, 0});
  Invalidate();
  if (GetModified() != m && FLines->OnModifiedChanged) FLines->OnModifiedChanged(this);
}

void TCustomSyntaxMemo::Finished() {
  if (FDestroying || ComponentState().Contains(csDestroying)) return;
  // Layouts and folds are settled before the clients and the application hear of the end, so what
  // they query is already up to date.
  InvalidateLineInfos(false);
  ValidateCollapsed();
  Invalidate();
  // The loop works on a copy of the list, because a client may add or remove clients while it is
  // called. The other loops over a copied list do so for the same reason.
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* c = dynamic_cast<IvqSyntClient*>(o)) c->Finished();
  if (OnFinishAnalysis) OnFinishAnalysis(this);
}

void TCustomSyntaxMemo::FormatChanged() {
  if (FDestroying) return;
  FMonoFont = false;
  UpdateMonoFont();
  InvalidateLineInfos(true);
  Invalidate();
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* c = dynamic_cast<IvqSyntClient*>(o)) c->FormatChanged();
}

Boolean TCustomSyntaxMemo::DoCaretMoved() {
  // A true result asks SetCaretPos for a repaint of the whole memo. Clients are asked in order,
  // and once one has answered true the remaining ones are not asked.
  FCaretMovedFlag = true;
  Boolean r = false;
  FHorzRuler->UpdateCaretMark();
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* c = dynamic_cast<IvqCaretMovedClient*>(o))
      if (!r) r = c->CaretMoved();
  if (OnCaretPosChanged) OnCaretPosChanged(this);
  return r;
}

void TCustomSyntaxMemo::DoChange() {
  if (OnChange) OnChange(this);
}
void TCustomSyntaxMemo::DoSelectionChanged() {
  if (OnSelectionChanged) OnSelectionChanged(this);
}
void TCustomSyntaxMemo::DoScroll() {
  if (OnScroll) OnScroll(this);
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* c = dynamic_cast<IvqScrollClient*>(o)) c->Scrolled();
}

void TCustomSyntaxMemo::PrepareToPos(Integer Pos) {
  // The analysis is brought up to Pos before the style providers run, so that they can build on
  // its tokens.
  if (TClientSyntAnalyzer* c = ClientAnalyzer()) c->RequestAnalysisTo(Pos);
  for (TObject* o : FClients)
    if (auto* p = dynamic_cast<IvqStyleProvider*>(o)) p->PrepareToPos(Pos);
}

Boolean TCustomSyntaxMemo::IsWordChar(Char C) {
  // The leading colons reach the general function; without them this method would call itself. The
  // event receives that answer and may change it in either direction, which also affects the word
  // moves in MoveCaretBy.
  Boolean w = ::IsWordChar(C);
  if (OnCheckChar) OnCheckChar(this, static_cast<Word>(C), w);
  return w;
}

void TCustomSyntaxMemo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Notices can arrive while the memo is being built or taken down, when its helpers are missing;
  // those are ignored.
  if (Operation != opRemove || !AComponent || FDestroying || !FTextMargins) return;
  RemoveClient(AComponent);
  // The client works with the analyser that is going away, so it is deleted here. No notification
  // has to be withdrawn, as the sender is itself being destroyed.
  if (AComponent == FLexer) {
    delete FClient;
    FClient = nullptr;
    FLexer = nullptr;
    if (!ComponentState().Contains(csDestroying)) {
      InvalidateLineInfos(true);
      Invalidate();
    }
    return;
  }
  if (AComponent == FUserStyles) FUserStyles = nullptr;
  if (FGutter) FGutter->RemoveReference(AComponent);
  if (AComponent == FTextSource) {
    // The source is half destroyed: it is only forgotten, not asked anything.
    FTextSource = nullptr;
    // FTextSource is already null, so GetLines returns the memo's own buffer again and the reset
    // below works on that text.
    FSwitchingTextSource = true;
    try {
      TextChanged(nullptr, -1, 0, 0);
    } catch (...) {
      FSwitchingTextSource = false;
      throw;
    }
    FSwitchingTextSource = false;
    SetCaretPos(TPoint{0, 0});
    Invalidate();
  }
  if (AComponent == FKeyMapping) FKeyMapping = nullptr;
}

// ---- Positions and display columns ----------------------------------------------------

Integer TCustomSyntaxMemo::CaretPosToStrPos(TPoint P) const {
  // Caret positions are a column and a line, both from 0; string positions count the characters
  // before them. Caret 0,0 is thus position 0, and its character is CharAt(1).
  return FTextSource ? FTextSource->CaretPosToStrPos(P) : FLines->CaretPosToStrPos(P);
}
TPoint TCustomSyntaxMemo::StrPosToCaretPos(Integer Pos) const {
  return FTextSource ? FTextSource->StrPosToCaretPos(Pos) : FLines->StrPosToCaretPos(Pos);
}
Integer TCustomSyntaxMemo::LineLength(Integer Line) const {
  return FTextSource ? FTextSource->LineLength(Line) : FLines->LineLength(Line);
}

Boolean TCustomSyntaxMemo::IsNotBlank(Char C) const { return C != u'\t' && !IsSpaceChar(C); }

Integer TCustomSyntaxMemo::NextTabPos(Integer Col, Integer Pos) const {
  // Pos is the tab's own place, counted from 1, so Pos - 1 is the character before it, and the
  // test Pos > 1 keeps the lookup inside the text. With soAllowZeroTab a tab that follows a
  // non-blank character and already stands on a stop takes no width: at column 8 with a stop at 8
  // it stays at 8.
  const bool orEqual = FOptionsEx.Contains(soAllowZeroTab) && Pos > 1 && IsNotBlank(GetLines()->CharAt(Pos - 1));
  return FTabList->NextTabStop(Col, orEqual);
}

Integer TCustomSyntaxMemo::DisplayColumn(const String& S, Integer N) const {
  // With stops every 4 columns, the text a, tab, b gives columns 1, 4 and 5 after its characters.
  // A position past the end adds one column for each missing character, so N = 5 gives 7.
  Integer col = 0;
  const Integer len = static_cast<Integer>(S.size()), m = std::min(N, len);
  const bool zero = FOptionsEx.Contains(soAllowZeroTab);
  for (Integer i = 0; i < m; ++i) {
    if (S[static_cast<size_t>(i)] == u'\t')
      col = FTabList->NextTabStop(col, zero && i > 0 && IsNotBlank(S[static_cast<size_t>(i) - 1]));
    else
      ++col;
  }
  if (N > len) col += N - len;
  return col;
}

TPoint TCustomSyntaxMemo::CaretToDisplay(TPoint P) {
  TSyntMemoStrings* lines = GetLines();
  // Lines outside the text have no tabs, so caret and display column are the same there.
  if (P.Y < 0 || P.Y >= lines->Count()) return P;
  const Integer len = lines->LineLength(P.Y);
  return {DisplayColumn(lines->SubText(lines->LineStart(P.Y), std::min(P.X, len)), P.X), P.Y};
}

TPoint TCustomSyntaxMemo::DisplayToCaret(TPoint D) {
  TSyntMemoStrings* lines = GetLines();
  if (D.Y < 0 || D.Y >= lines->Count()) return D;
  const String s = lines->SubText(lines->LineStart(D.Y), lines->LineLength(D.Y));
  const bool zero = FOptionsEx.Contains(soAllowZeroTab);
  Integer col = 0;
  for (Integer i = 0; i < static_cast<Integer>(s.size()); ++i) {
    const Integer next = s[static_cast<size_t>(i)] == u'\t'
                             ? FTabList->NextTabStop(col, zero && i > 0 && IsNotBlank(s[static_cast<size_t>(i) - 1]))
                             : col + 1;
    // A column inside a tab belongs to the tab: in a, tab, b with stops every 4, columns 1 to 3
    // all give character 1 and column 4 gives character 2. Beyond the end the excess is added, so
    // column 7 gives 5, which is the reverse of DisplayColumn.
    if (D.X < next) return {i, D.Y};
    col = next;
  }
  return {static_cast<Integer>(s.size()) + (D.X - col), D.Y};
}

void TCustomSyntaxMemo::ExpandTabs(String& S, Integer TextPos, Integer Col) const {
  String out;
  out.reserve(S.size());
  // Col is the display column at which S starts, so a piece from the middle of a line is expanded
  // to the same stops as the whole line. TextPos is the place of its first character, counted from
  // 1.
  Integer d = Col;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'\t') {
      const Integer stop = NextTabPos(d, TextPos + static_cast<Integer>(i));
      // A tab of zero width adds no blanks, and the column does not move.
      if (stop > d) out.append(static_cast<size_t>(stop - d), u' ');
      d = std::max(stop, d);
    } else {
      out += S[i];
      ++d;
    }
  }
  S = std::move(out);
}

// ---- Caret and selection ---------------------------------------------------------------

TPoint TCustomSyntaxMemo::ValidateCaretPos(Integer X, Integer Y, Boolean Forward) {
  TSyntMemoStrings* lines = GetLines();
  const Integer n = lines->Count();
  // With a virtual caret, positions below the text are allowed as they are, since there are no
  // folds or styles to respect there.
  if (FOptionsEx.Contains(soVirtualCaretPos) && Y >= n) return {X, Y};
  if (n > 0 && Y >= 0 && Y < n) Y = NextVisibleLine(Y, Forward);
  Y = std::max(std::min(Y, n - 1), 0);
  if (FCollapseStyle != csLineSeparator && !FDisableFolding)
    if (const TCollapsedRange* r = FCollapsed.FindByLine(Y)) {
      Integer cpos;
      String ctext;
      CollapseText(Y, cpos, ctext);
      if (!ctext.empty()) {
        // The rightmost column allowed on the line of a fold is the end of the line in the
        // csEndEllipsis style and the start of the label otherwise. The label's place is a string
        // position and is turned into a column here.
        const Integer c = FCollapseStyle == csEndEllipsis ? LineLength(Y) : cpos - (lines->LineStart(Y) - 1);
        if (X > c) {
          if (!Forward) {
            X = c;
          } else {
            X = 0;
            Y = std::min(r->Line + r->LineCount, n - 1);
          }
        }
      }
    }
  const Integer l = LineLength(Y);
  // Column 0 and columns at or beyond the end have no character to step over, so the style lookups
  // below are not needed.
  if (X == 0 || X >= l) return {X, Y};
  // Characters in a hiding style are stepped over.
  TCanvas probe;
  const Integer ls = lines->LineStart(Y) - 1;
  auto hidden = [&](Integer x) {
    TStyleEntries list;
    GetStyleEntries(ls + x, &list, 4 | 16 | 32, false);
    for (Integer i = 0; i < list.Count(); ++i) {
      TSyntaxFormat* s = static_cast<TStyleEntry*>(list.Get(i))->Style;
      if (s && s->Enabled() && s->GetHidden()) return true;
    }
    return false;
  };
  // Stops at column 0 or at the end of the line even if the characters there are hidden, so the
  // loop ends on a line that is hidden throughout.
  if (ClientAnalyzer() || OnGetStyleEntry)
    while (X > 0 && X < l && hidden(X)) X += Forward ? 1 : -1;
  // The value 2 marks the second unit of a two-unit character. The caret steps to one side of it,
  // so that an edit there does not split the character.
  if (X < l && lines->IsLeadByteAt(ls + X + 1) == 2) X += Forward ? 1 : -1;
  return {X, Y};
}

void TCustomSyntaxMemo::SetCaretPos(TPoint P) {
  TSyntMemoStrings* lines = GetLines();
  // This is the central caret routine: it limits the position, validates it forward, updates
  // anchor and selection, and then repaints as little as it can. Negative coordinates become 0.
  Integer x = std::max(P.X, 0), y = std::max(P.Y, 0);
  if (!FOptionsEx.Contains(soVirtualCaretPos)) {
    if (lines->Count() == 0)
      x = y = 0;
    else if (y >= lines->Count())
      y = lines->Count() - 1;
  }
  if (!FMultiLine) y = 0;
  if (FOptions.Contains(soKeepCaretInText)) {
    // The column that vertical moves aim for is forgotten here. The vertical step in MoveCaretBy
    // therefore stores it again after calling this method.
    FKeptColumn = -1;
    // While a column selection is being extended, the caret may go beyond the end of a line even
    // with soKeepCaretInText, as a block could otherwise not be wider than the line it ends on.
    const bool extendingColumn = FSelectionMode == msColumn && (FKeySelecting || FMouseSelecting) &&
                                 !FDraggingText && !FOptions.Contains(soDisableSelection);
    if (!extendingColumn) x = y < lines->Count() ? std::min(x, LineLength(y)) : 0;
  }
  const TPoint v = ValidateCaretPos(x, y, true);
  x = v.X;
  y = v.Y;
  // A caret that stays where it is still has to be scrolled into view. A plain move command still
  // drops the selection, for instance Home pressed in column 0.
  if (x == FCaretPos.X && y == FCaretPos.Y) {
    ScrollCaretIntoView();
    if (FCommandCaretMove && !FDraggingText && !FKeySelecting && !FMouseSelecting &&
        !FOptions.Contains(soPersistentBlocks))
      ResetSelection();
    return;
  }
  // r is the extent of the repaint: 0 for none, 1 for the old and the new caret line, 2 for a
  // range of lines and 3 for the whole memo.
  Integer r = 0;
  TClientSyntAnalyzer* ca = ClientAnalyzer();
  if (ca && ca->UpdateDynamicHighlight(CaretPosToStrPos(TPoint{x, y}), y < lines->Count() && x > LineLength(y)))
    r = 3;
  else if (y != FCaretPos.Y &&
           (FOptions.Contains(soDrawCurLineFocus) || (FLexer && FLexer->CurrentLine()) ||
            FDefaultStyles->GetCurrentLine()->Enabled()))
    r = 1;
  Integer oldY = FCaretPos.Y, newY = y;
  // Stored before the calls below, since scrolling and CaretStrPos read the position from this
  // field.
  FCaretPos = TPoint{x, y};
  ScrollCaretIntoView();
  const Integer e = CaretStrPos();
  if (!FDraggingText) {
    if ((!FKeySelecting && !FMouseSelecting) || FOptions.Contains(soDisableSelection)) {
      // Without a selection in progress the anchor follows the caret, so a later Shift move starts
      // from here.
      FSelAnchor = e;
      FAnchorCaretPos = FCaretPos;
      if (FSelLength == 0) FSelStart = e;
      if (!FOptions.Contains(soPersistentBlocks) && HasSelection()) {
        ResetSelection();
        if (FSelectionMode != msColumn) FSelStart = e;
        r = 0;
      }
    } else {
      r = std::max(r, 2);
      if (FSelectionMode == msColumn) {
        oldY = FBlockRect.Top;
        newY = FBlockRect.Bottom;
        const TRect oldRect = FBlockRect;
        FSelLength = 0;
        const Integer last = std::max(lines->Count() - 1, 0);
        // The block is kept in display columns, which makes its edges straight across lines with
        // tabs. An anchor at column 2, row 5 and a caret at column 6, row 3 give left 2, top 3,
        // right 6 and bottom 5; the bottom row is part of the block.
        TPoint a = CaretToDisplay(FAnchorCaretPos), b = CaretToDisplay(FCaretPos);
        a.Y = std::min(a.Y, last);
        b.Y = std::min(b.Y, last);
        FBlockRect = TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
        if (FOptions.Contains(soGreedySelect)) ++FBlockRect.Right;
        // The repaint covers the rows of the old and of the new block, so rows that have just left
        // the selection lose their marking.
        oldY = std::min({oldRect.Top, FBlockRect.Top});
        newY = std::max({oldRect.Bottom, FBlockRect.Bottom});
        DoSelectionChanged();
      } else if (FSelectionMode == msLine) {
        SetLineSelection(std::min(e, FSelAnchor), std::abs(FSelAnchor - e), false);
      } else {
        SetSelRange(std::min(e, FSelAnchor), std::abs(FSelAnchor - e), false);
      }
    }
  }
  if (DoCaretMoved()) r = 3;
  if (!HasWindow()) return;
  if (r == 3)
    Invalidate();
  else if (r == 2)
    InvalidateLines(oldY, newY);
  else if (r == 1) {
    InvalidateLines(oldY, oldY);
    if (newY != oldY) InvalidateLines(newY, newY);
  } else if (newY != oldY && FLineNumbers->GetVisible()) {
    // Numbering styles mark the caret's line.
    InvalidateGutter();
  }
  UpdateCaret();
}

void TCustomSyntaxMemo::SetSelection(Integer Start, Integer Length, Boolean KeepCaret) {
  // The caret goes to the end of the selection unless it already stands at Start or is to be kept.
  // Moving it sets the anchor to the caret and may clear the selection, so the anchor is put back
  // to Start and the range set afterwards.
  if (Length != 0 && Start != CaretStrPos() && !KeepCaret) {
    SetCaretStrPos(Start + Length);
    FSelAnchor = Start;
  }
  SetSelRange(Start, Length, true);
}

void TCustomSyntaxMemo::SetSelRange(Integer Start, Integer Length, Boolean Repaint) {
  const Integer t = GetLines()->TextLength();
  // The range is fitted into the text: with 100 characters, start 90 and length 20 become length
  // 10. A negative length becomes 0.
  Start = std::clamp(Start, 0, t);
  if (FOptions.Contains(soDisableSelection))
    Length = 0;
  else if (Start + Length > t)
    Length = t - Start;
  Length = std::max(Length, 0);
  // An unchanged range causes no event and no repaint, so callers may set the same range
  // repeatedly.
  if (Start == FSelStart && Length == FSelLength) return;
  if (Repaint && (Length > 0 || FSelLength > 0) && HasWindow()) {
    const Integer a = StrPosToCaretPos(std::min(Start, FSelLength > 0 ? FSelStart : Start)).Y;
    const Integer b = StrPosToCaretPos(std::max(Start + Length, FSelStart + FSelLength)).Y;
    InvalidateLines(a, b);
  }
  FSelStart = Start;
  FSelLength = Length;
  DoSelectionChanged();
}

Boolean TCustomSyntaxMemo::HasSelection() const {
  // A block over several rows counts as a selection even when it has no width.
  return FSelectionMode == msColumn ? (FBlockRect.Right > FBlockRect.Left || FBlockRect.Bottom > FBlockRect.Top)
                                    : FSelLength > 0;
}

void TCustomSyntaxMemo::ResetSelection() {
  // What was selected is read before the fields are cleared, because the repaint at the end needs
  // the old extent.
  const bool had = HasSelection();
  const TRect oldBlock = FBlockRect;
  const Integer a = StrPosToCaretPos(FSelStart).Y, b = StrPosToCaretPos(FSelStart + FSelLength).Y;
  FSelLength = 0;
  FBlockRect = TRect{0, 0, 0, 0};
  FSelStart = FSelAnchor = CaretStrPos();
  if (had) {
    DoSelectionChanged();
    if (HasWindow()) {
      if (FSelectionMode == msColumn)
        InvalidateLines(oldBlock.Top, oldBlock.Bottom);
      else
        InvalidateLines(a, b);
    }
  }
}

void TCustomSyntaxMemo::SetSelectionMode(TSyntSelectionMode Mode) {
  // Column mode is refused without soEnableBlockSel, so a caller must not assume that it is in
  // force after the call.
  if (Mode == FSelectionMode || (Mode == msColumn && !FOptions.Contains(soEnableBlockSel))) return;
  // Column mode describes the selection by FBlockRect and the other modes by FSelStart and
  // FSelLength, so the length is cleared on entering column mode.
  if (Mode == msColumn) FSelLength = 0;
  FSelectionMode = Mode;
  if (Mode == msColumn && FOptions.Contains(soGreedySelect))
    FBlockRect = TRect{FCaretPos.X, FCaretPos.Y, FCaretPos.X + 1, FCaretPos.Y};
  else if (Mode == msLine)
    SetLineSelection(CaretStrPos(), 0, true);
  Invalidate();
  DoSelectionChanged();
}

void TCustomSyntaxMemo::SetLineSelection(Integer Start, Integer Length, Boolean Repaint) {
  TSyntMemoStrings* lines = GetLines();
  // The start is moved back to the beginning of its line, and the end to the beginning of the line
  // it falls in, or with soGreedySelect past that line. With two lines of 10 characters, breaks
  // included, start 3 and length 10 select 0 to 10, and 0 to 20 when greedy.
  const Integer s = CaretPosToStrPos(TPoint{0, StrPosToCaretPos(Start).Y});
  const Integer endLine = StrPosToCaretPos(Start + Length).Y;
  Integer e = CaretPosToStrPos(TPoint{0, endLine});
  if (FOptions.Contains(soGreedySelect) && endLine < lines->Count()) e += lines->LineSpan(endLine);
  SetSelRange(s, e - s, Repaint);
}

void TCustomSyntaxMemo::SetBlockRect(TRect R) {
  BeginUpdate();
  try {
    // The corners may come in any order; columns are display columns. The caret is not moved.
    if (R.Left > R.Right) std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
    FBlockRect = R;
    SetSelectionMode(msColumn);
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
  Invalidate();
}

Boolean TCustomSyntaxMemo::IsInSelection(Integer Pos) {
  // This method and IsInBlock pass the question to each other when the mode is the other's. As the
  // mode does not change in between, the exchange ends after one step.
  if (FSelectionMode == msColumn) return IsInBlock(StrPosToCaretPos(Pos));
  return FSelStart <= Pos && Pos < FSelStart + FSelLength;
}

Boolean TCustomSyntaxMemo::IsInBlock(TPoint P) {
  if (FSelectionMode != msColumn) return IsInSelection(CaretPosToStrPos(P));
  if (P.Y < FBlockRect.Top || P.Y > FBlockRect.Bottom) return false;
  // The display edges are turned into characters for each line separately, since tabs place the
  // same column at a different character. The right edge is not part of the block.
  const Integer l = DisplayToCaret(TPoint{FBlockRect.Left, P.Y}).X, r = DisplayToCaret(TPoint{FBlockRect.Right, P.Y}).X;
  return l <= P.X && P.X < r;
}

void TCustomSyntaxMemo::SelectLines(Integer From, Integer To) {
  const Integer n = GetLines()->Count();
  // To equal to the line count names a line that does not exist: the last one is meant.
  if (To >= n) To = n - 1;
  // To is below 0 for an empty buffer, which has nothing to select.
  if (To < 0) return;
  From = std::clamp(From, 0, To);
  // Folds over the range are opened first, because SetCaretPos would move a caret out of a hidden
  // line. The selection is set after the caret move, which could otherwise clear it.
  ExpandRanges(From, To);
  SetCaretPos(TPoint{0, From});
  SetSelRange(CaretStrPos(), CaretPosToStrPos(TPoint{0, To}) + GetLines()->LineSpan(To) - CaretStrPos(), true);
}

void TCustomSyntaxMemo::SetCaretPosChecked(TPoint P) {
  if (P.X == FCaretPos.X && P.Y == FCaretPos.Y) return;
  SetCaretPos(ValidateCaretPos(P.X, P.Y, false));
}

void TCustomSyntaxMemo::UpdateCaret() {
  if (FUpdateCount > 0 || !HasWindow() || FDestroying) return;
  Integer y = ClientHeight();
  const Integer bottomLine = LineAtY(y);
  // The caret is shown only when its line lies in the window and its column is not scrolled to the
  // left of the text area, where it would blink over the gutter.
  if (FCaretPos.Y >= FTopTextLine && bottomLine >= FCaretPos.Y) {
    const TPoint p = CaretToClient(FCaretPos);
    if (p.X >= FTextAreaOffsets.Left) {
      FCaret->Show(p);
      return;
    }
  }
  FCaret->Hide();
}

void TCustomSyntaxMemo::InvalidateLines(Integer A, Integer B) {
  if (!HasWindow()) return;
  // The lines may come in either order. A first line at or above the top of the window starts the
  // area at 0, and nothing is erased, only marked for painting.
  if (A > B) std::swap(A, B);
  Integer top = 0, bottom = 0, t2;
  if (A > FTopTextLine) LineTopBottom(A, top, t2);
  // Lines that lie beyond the window reach to its bottom.
  Integer y = ClientHeight();
  const Integer lastShown = LineAtY(y);
  if (B > lastShown || B >= GetLines()->Count())
    bottom = ClientHeight() - FTextAreaOffsets.Bottom;
  else
    LineTopBottom(B, t2, bottom);
  TRect r{0, std::max(top, 0), ClientWidth(), bottom};
  if (r.Bottom > r.Top) InvalidateRect(Handle(), &r, false);
}

String TCustomSyntaxMemo::SelText() {
  if (FSelectionMode == msColumn) return u"";
  return GetLines()->SubText(FSelStart + 1, FSelLength);
}

// ---- Typing and commands ------------------------------------------------------------

void TCustomSyntaxMemo::DeleteSelection() {
  TSyntMemoStrings* lines = GetLines();
  if (FSelectionMode == msColumn && HasSelection()) {
    // The block is copied because the deletions below come back through TextChanged, which can
    // clear FBlockRect in the middle of the loop.
    const TRect b = FBlockRect;
    BeginUpdate();
    for (Integer l = std::min(b.Bottom, lines->Count() - 1); l >= b.Top; --l) {
      const Integer a = DisplayToCaret(TPoint{b.Left, l}).X, e = DisplayToCaret(TPoint{b.Right, l}).X;
      const Integer len = LineLength(l);
      // A line that ends to the left of the block has nothing to delete. A line of 6 characters
      // under a block from 4 to 10 loses its last 2.
      if (a >= len) continue;
      const Integer s = CaretPosToStrPos(TPoint{a, l});
      // The text is read before it is deleted, since the undo record needs it. Undo kind 1 stands
      // for removed text and kind 0 for inserted text.
      const String gone = lines->SubText(s + 1, std::min(e, len) - a);
      lines->DeleteAt(s, static_cast<Integer>(gone.size()));
      lines->AddUndo(1, s, u"", gone, false);
    }
    FBlockRect = TRect{0, 0, 0, 0};
    SetCaretPos(TPoint{DisplayToCaret(TPoint{b.Left, b.Top}).X, b.Top});
    EndUpdate(true);
    return;
  }
  if (FSelLength <= 0) return;
  // Copies, as TextChanged may alter the fields while the text is being deleted. The length is
  // cleared first so that no selection is left to be adjusted.
  const Integer s = FSelStart, n = FSelLength;
  BeginUpdate();
  const String gone = lines->SubText(s + 1, n);
  FSelLength = 0;
  lines->DeleteAt(s, n);
  lines->AddUndo(1, s, u"", gone, false);
  SetCaretStrPos(s);
  EndUpdate(true);
}

void TCustomSyntaxMemo::InsertText(const String& S) {
  if (GetReadOnly()) return;
  TSyntMemoStrings* lines = GetLines();
  BeginUpdate();
  try {
    if (HasSelection()) DeleteSelection();
    String text = S;
    // In a single-line memo each line break character becomes one blank, so a CR LF pair gives two
    // blanks and the length of the text stays the same.
    if (!FMultiLine)
      for (Char& c : text)
        if (c == u'\r' || c == u'\n') c = u' ';
    // Read only after the selection is gone, because deleting it moves the caret.
    TPoint p = FCaretPos;
    if (p.Y >= lines->Count() && lines->Count() > 0) p.Y = lines->Count() - 1;
    const Integer len = p.Y < lines->Count() ? LineLength(p.Y) : 0;
    // A caret beyond the end of its line is reached with blanks.
    if (p.X > len) text.insert(0, static_cast<size_t>(p.X - len), u' ');
    // With a line of 3 characters and the caret at column 5, the text receives 2 leading blanks
    // and is inserted at column 3, so it starts where the caret stood.
    const Integer pos = CaretPosToStrPos(TPoint{std::min(p.X, len), p.Y});
    lines->InsertAt(text, pos);
    lines->AddUndo(0, pos, text, u"", true);
    SetCaretStrPos(pos + static_cast<Integer>(text.size()));
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

void TCustomSyntaxMemo::MoveCaretBy(Integer Command) {
  TSyntMemoStrings* lines = GetLines();
  TPoint p = FCaretPos;
  const Integer n = lines->Count();
  // One row less than the window holds, so that a row of the old page stays in view, but at least
  // 1 in a very low window.
  const Integer page = std::max(RowsInWindow() - 1, 1);
  auto vertical = [&](Integer dy) {
    // The first vertical move remembers its column and the next ones reuse it: from column 20 over
    // a line of 5 characters to a long line, the caret returns to column 20.
    if (FKeptColumn < 0) FKeptColumn = p.X;
    Integer y = p.Y;
    for (Integer i = 0; i < std::abs(dy); ++i) {
      // Moves by lines that can be seen, so a fold counts as one step. The loop ends early at the
      // first or last line.
      const Integer next = dy > 0 ? NextVisibleLine(y + 1, true) : NextVisibleLine(y - 1, false);
      if (next == y || next < 0 || next >= n) break;
      y = next;
    }
    const Integer keep = FKeptColumn;
    p = TPoint{keep, y};
    SetCaretPos(p);
    // Written again because SetCaretPos clears it when soKeepCaretInText is set.
    FKeptColumn = keep;
  };
  switch (Command) {
    case 1:
      if (p.X > 0) {
        // With soKeepCaretInText a caret beyond the end of its line counts as standing at the end
        // before it moves one to the left.
        p.X = std::min(p.X, n > 0 && p.Y < n && FOptions.Contains(soKeepCaretInText) ? LineLength(p.Y) : p.X) - 1;
      } else if (p.Y > 0) {
        p.Y = NextVisibleLine(p.Y - 1, false);
        p.X = LineLength(p.Y);
      }
      // Validated backwards here, because SetCaretPos validates forwards and would push the caret
      // back over hidden text that it should pass to the left.
      SetCaretPos(ValidateCaretPos(p.X, p.Y, false));
      return;
    case 2:
      // At the end of a line the caret wraps to the next one only with soKeepCaretInText;
      // otherwise it walks on into the empty space.
      if (FOptions.Contains(soKeepCaretInText) && p.X >= LineLength(p.Y) && p.Y + 1 < n) {
        p = TPoint{0, NextVisibleLine(p.Y + 1, true)};
      } else {
        ++p.X;
      }
      SetCaretPos(p);
      return;
    case 3: vertical(-1); return;
    case 4: vertical(1); return;
    case 5:
    case 6: {
      Integer pos = CaretStrPos();
      const Integer len = lines->TextLength();
      // To the left, non-word characters are skipped first and then the word; to the right it is
      // the other way round, so both land on the start of a word. In "foo bar" the stops to the
      // left of position 7 are 4 and 0, and to the right of 0 they are 4 and 7.
      if (Command == 5) {
        while (pos > 0 && !IsWordChar(lines->CharAt(pos))) --pos;
        while (pos > 0 && IsWordChar(lines->CharAt(pos))) --pos;
      } else {
        while (pos < len && IsWordChar(lines->CharAt(pos + 1))) ++pos;
        while (pos < len && !IsWordChar(lines->CharAt(pos + 1))) ++pos;
      }
      SetCaretStrPos(pos);
      return;
    }
    case 7: SetCaretPos(TPoint{0, p.Y}); return;
    case 8:
    case 19: SetCaretPos(TPoint{LineLength(p.Y), p.Y}); return;
    case 9: vertical(-page); return;
    case 10: vertical(page); return;
    case 13: SetCaretPos(TPoint{p.X, FTopTextLine}); return;
    case 14: SetCaretPos(TPoint{p.X, std::min(FTopTextLine + page, std::max(n - 1, 0))}); return;
    case 15: SetCaretPos(TPoint{0, 0}); return;
    case 16: SetCaretStrPos(lines->TextLength()); return;
    case 18: {
      // Home: to the first non-blank character, or to column 0 when already there.
      const String s = p.Y < n ? lines->SubText(lines->LineStart(p.Y), LineLength(p.Y)) : String();
      Integer first = 0;
      while (first < static_cast<Integer>(s.size()) && !IsNotBlank(s[static_cast<size_t>(first)])) ++first;
      SetCaretPos(TPoint{p.X == first ? 0 : first, p.Y});
      return;
    }
    default: return;
  }
}

void TCustomSyntaxMemo::ExecCommand(Integer Command, Pointer Data) {
  Boolean handled = false;
  // The clients are asked before the application, and the event is raised only if none of them
  // handled the command. A handled command ends here.
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqCommandHandler*>(o)) h->BeforeCommand(Command, Data, handled);
  if (!handled && OnExecuteCommand) OnExecuteCommand(this, Command, Data, handled);
  if (handled) return;
  // Command 105 gives base 5 and group 1, a move one word to the left that extends the selection.
  // The hundreds choose how to select and the rest which way to move.
  const Integer base = Command % 100, group = Command / 100;
  if (Command > 0 && Command < 300 && base >= 1 && base <= 20) {
    // 1..20 move, 101..120 move and select, 201..220 move and column select.
    if (group == 2 && FSelectionMode != msColumn) SetSelectionMode(msColumn);
    if (group == 1 && FSelectionMode == msColumn) SetSelectionMode(msNone);
    const bool selecting = group > 0;
    FKeySelecting = selecting;
    FCommandCaretMove = true;
    // Line and page moves keep the remembered column, while the other moves end the series and
    // forget it.
    if (base != 3 && base != 4 && base != 9 && base != 10) FKeptColumn = -1;
    try {
      MoveCaretBy(base);
    } catch (...) {
      // Flags left set after an exception would make later caret moves extend the selection.
      FKeySelecting = FCommandCaretMove = false;
      throw;
    }
    FKeySelecting = FCommandCaretMove = false;
    return;
  }
  TSyntMemoStrings* lines = GetLines();
  switch (Command) {
    case 306:
      // Column mode is left first, since in that mode the range set below would not count as the
      // selection. The caret goes to the end before the range is set, because its move may clear
      // the selection.
      FSelectionMode = FSelectionMode == msColumn ? msNone : FSelectionMode;
      SetCaretStrPos(lines->TextLength());
      SetSelRange(0, lines->TextLength(), true);
      return;
    case 311: SetTopLine(TopLine() - 1); return;
    case 312: SetTopLine(TopLine() + 1); return;
    case 315: SetTopLine(TopLine() - std::max(RowsInWindow() - 1, 1)); return;
    case 316: SetTopLine(TopLine() + std::max(RowsInWindow() - 1, 1)); return;
    case 319: SetTopLine(0); return;
    case 320: SetTopLine(FVisibleLineCount); return;
    case 313: SetScrollPosX(FScrollPosX - 1); return;
    case 314: SetScrollPosX(FScrollPosX + 1); return;
    case 317: SetScrollPosX(FScrollPosX - std::max(CharsInWindow(), 1)); return;
    case 318: SetScrollPosX(FScrollPosX + std::max(CharsInWindow(), 1)); return;
    case 321: SetScrollPosX(0); return;
    // The widest row in columns less the columns that fit: with 120 columns and room for 80 the
    // text scrolls to column 40, and shorter text stays at 0.
    case 322: SetScrollPosX(std::max(MaxVisibleRowWidth() / DefaultCharSize().cx - CharsInWindow(), 0)); return;
    case 331:
      if (GetReadOnly()) return;
      if (HasSelection()) {
        // A selection is deleted instead of a character. Otherwise the caret must stand within its
        // line; beyond the end there is nothing to remove, and it only moves left.
        DeleteSelection();
      } else if (CaretStrPos() > 0 && FCaretPos.X <= LineLength(FCaretPos.Y)) {
        Integer pos = CaretStrPos(), n = 1;
        if (FCaretPos.X == 0) {
          // Joining with the line above takes its whole line break.
          n = lines->LineSpan(FCaretPos.Y - 1) - LineLength(FCaretPos.Y - 1);
        } else if (lines->IsLeadByteAt(pos) == 2) {
          // The character before the caret takes two units, and removing just one would leave half
          // of it.
          n = 2;
        }
        pos -= n;
        BeginUpdate();
        const String gone = lines->SubText(pos + 1, n);
        lines->DeleteAt(pos, n);
        lines->AddUndo(1, pos, u"", gone, false);
        SetCaretStrPos(pos);
        EndUpdate(true);
      } else {
        MoveCaretBy(1);
      }
      return;
    case 332:
      if (GetReadOnly()) return;
      if (HasSelection()) {
        DeleteSelection();
      } else if (CaretStrPos() < lines->TextLength()) {
        const Integer pos = CaretStrPos();
        Integer n = 1;
        if (FCaretPos.X >= LineLength(FCaretPos.Y))
          n = lines->LineSpan(FCaretPos.Y) - LineLength(FCaretPos.Y);
        else if (lines->IsLeadByteAt(pos + 1) == 1)
          n = 2;
        // At the end of a last line without a line break nothing is left to delete.
        if (n <= 0) return;
        BeginUpdate();
        const String gone = lines->SubText(pos + 1, n);
        lines->DeleteAt(pos, n);
        lines->AddUndo(1, pos, u"", gone, false);
        EndUpdate(true);
      }
      return;
    case 339: InsertText(u"\r\n"); return;
    case 341:
      // Data points to one character for this command and to a null-terminated string for the
      // next; null inserts nothing.
      if (Data) InsertText(String(1, *static_cast<const Char*>(Data)));
      return;
    case 342:
      if (Data) InsertText(String(static_cast<const Char*>(Data)));
      return;
    case 352: {
      // In the other tab modes blanks fill up to the next stop: at display column 5 with a stop at
      // 8, three are inserted. The column is a display column, so tabs already in the line count
      // at their full width.
      if (FTabMode == tmTabChar) {
        InsertText(u"\t");
      } else {
        const Integer d = CaretToDisplay(FCaretPos).X;
        InsertText(String(static_cast<size_t>(std::max(FTabList->NextTabStop(d, false) - d, 1)), u' '));
      }
      return;
    }
    case 353: InsertText(u"\t"); return;
    case 371: SetReplaceMode(false); return;
    case 372: SetReplaceMode(true); return;
    case 373: SetReplaceMode(!FReplaceMode); return;
    case 374: SetSelectionMode(msNormal); return;
    case 375: SetSelectionMode(msColumn); return;
    case 376: SetSelectionMode(msLine); return;
    case 379:
      ResetSelection();
      if (!FOptions.Contains(soKeepSelMode)) SetSelectionMode(msNone);
      return;
    default: break;
  }
  // Reached only by commands that neither the movement block nor the switch carries out, as those
  // return before this point.
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqCommandHandler*>(o)) h->AfterCommand(Command, Data, handled);
}

void TCustomSyntaxMemo::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // A modifier pressed alone is no stroke of its own and is not queued. A key set to 0 was already
  // used up by the base class.
  if (Key == 0 || Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU) return;
  Word k = Key;
  // The modifiers become high bits above the key code, so Ctrl+S is 0x53 with 0x4000 added,
  // 0x4053. Key mappings have to use the same form.
  if (Shift.Contains(ssShift)) k |= 0x2000;
  if (Shift.Contains(ssCtrl)) k |= 0x4000;
  if (Shift.Contains(ssAlt)) k |= 0x8000;
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqKeyHook*>(o))
      if (h->KeyDown(k)) {
        Key = 0;
        return;
      }
  // Strokes collect in the queue so that a command can consist of several of them. The queue is
  // emptied when a command is found, before that command runs.
  FKeyQueue->AddKey(k);
  TSyntKeyMapping* map = FKeyMapping ? FKeyMapping : DefaultKeyMapping();
  const Integer cmd = map->GetCommandForKeys(FKeyQueue);
  if (cmd > 0) {
    FKeyQueue->Clear();
    ExecCommand(cmd);
    Key = 0;
  }
}

void TCustomSyntaxMemo::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  // Control characters are not text: Enter, Tab and Backspace take effect as commands through
  // KeyDown.
  if (Key < 32 || Key == 127 || GetReadOnly()) return;
  // Replacing needs a character under the caret; at the end of a line, or with a selection, typing
  // inserts. The bracket joins the deletion and the insertion into one undo step.
  if (FReplaceMode && !HasSelection() && FCaretPos.X < LineLength(FCaretPos.Y)) {
    BeginUpdate();
    const Integer pos = CaretStrPos();
    const String gone = GetLines()->SubText(pos + 1, 1);
    GetLines()->DeleteAt(pos, 1);
    GetLines()->AddUndo(1, pos, u"", gone, false);
    InsertText(String(1, Key));
    EndUpdate(true);
  } else {
    InsertText(String(1, Key));
  }
  if (OnInsertChar) OnInsertChar(this, Key, CaretStrPos());
  Key = 0;
}

void TCustomSyntaxMemo::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (CanFocus() && !Focused()) SetFocus();
  for (TObject* o : std::vector<TObject*>(FClients))
    if (auto* h = dynamic_cast<IvqKeyHook*>(o))
      if (h->MouseDown(Button, Shift, X, Y)) return;
  // The gutter ends where the text margin begins: with the text at 40 and a margin of 2, clicks
  // below 38 belong to a visible gutter, and those at 38 and 39 do nothing.
  if (X < FTextAreaOffsets.Left - FTextMargin && FGutter->GetVisible()) {
    GutterMouseDown(Button, Shift, X, Y);
    return;
  }
  if (Button != mbLeft || X < FTextAreaOffsets.Left) return;
  const TPoint p = ClientToCaret(X, Y);
  // Alt starts a column selection if the options allow it. Without Alt a column selection in force
  // ends, and other modes stay.
  TSyntSelectionMode mode = Shift.Contains(ssAlt) && FOptions.Contains(soEnableBlockSel) ? msColumn
                            : FSelectionMode == msColumn                                 ? msNone
                                                                                         : FSelectionMode;
  if (OnGetMouseSelMode) OnGetMouseSelMode(this, Shift, mode);
  if (Shift.Contains(ssShift)) {
    if (mode != FSelectionMode) SetSelectionMode(mode);
    // Set before the caret moves, so that SetCaretPos keeps the anchor and extends the selection
    // to the clicked place.
    FMouseSelecting = true;
    SetCaretPos(p);
    return;
  }
  // Off for the first caret move, so that the click drops the old selection and sets a new anchor,
  // and on again at the end for the drag that may follow.
  FMouseSelecting = false;
  if (mode != FSelectionMode) {
    ResetSelection();
    SetSelectionMode(mode);
  }
  SetCaretPos(p);
  // Removes the block one column wide that entering column mode creates with soGreedySelect, so a
  // mere click selects nothing.
  if (FSelectionMode == msColumn) FBlockRect = TRect{0, 0, 0, 0};
  FAnchorCaretPos = FCaretPos;
  FSelAnchor = CaretStrPos();
  FMouseSelecting = true;
}

void TCustomSyntaxMemo::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FMouseSelecting || !Shift.Contains(ssLeft)) return;
  // A pointer dragged over the gutter counts as standing at the left edge of the text.
  SetCaretPos(ClientToCaret(std::max(X, FTextAreaOffsets.Left), Y));
}

void TCustomSyntaxMemo::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FMouseSelecting = false;
}

// One wheel notch is 120: a delta of 120 gives -3, three lines up, and -240 gives 6. Integer
// division makes a delta below one notch give 0.
Integer TCustomSyntaxMemo::WheelLines(Integer Delta) { return -Delta / 120 * 3; }

void TCustomSyntaxMemo::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Reporting the background as erased keeps Windows from filling it before the memo paints,
    // which would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_VSCROLL: HandleScroll(Message, true); return;
    case WM_HSCROLL: HandleScroll(Message, false); return;
    // Without this answer a dialog would keep Tab, Enter and the arrow keys for its own
    // navigation.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTALLKEYS; return;
    case WM_MOUSEWHEEL:
      // The upper word is unsigned, and the cast restores its sign: 0xFF88 is -120, a turn towards
      // the user.
      SetTopLine(TopLine() + WheelLines(static_cast<SHORT>(HIWORD(Message.WParam))));
      Message.Result = 0;
      return;
    case WM_SETFOCUS:
      TCustomControl::WndProc(Message);
      // These options make the look of the selection depend on the focus, so gaining or losing it
      // calls for a repaint.
      if (FOptions.Contains(soHideSelection) || FOptions.Contains(soHideDynamic)) Invalidate();
      UpdateCaret();
      return;
    case WM_KILLFOCUS:
      if (FOptionsEx.Contains(eoShowCaretWhenUnfocused))
        FCaret->ClearShown();
      else
        FCaret->Hide();
      if (FOptions.Contains(soHideSelection) || FOptions.Contains(soHideDynamic)) Invalidate();
      TCustomControl::WndProc(Message);
      return;
    case WM_CANCELMODE:
      // Windows sends this when a mouse operation is broken off, for example by a dialog, and no
      // button release may follow to end the drag.
      FMouseSelecting = false;
      TCustomControl::WndProc(Message);
      return;
    case CM_FONTCHANGED:
      TCustomControl::WndProc(Message);
      FMonoFont = false;
      UpdateMonoFont();
      InvalidateLineInfos(true);
      Invalidate();
      return;
    default: break;
  }
  TCustomControl::WndProc(Message);
}

// ---- Settings -----------------------------------------------------------------------

void TCustomSyntaxMemo::BackgroundChanged(TObject*) {
  // The ruler shares this callback and can use it independently of the background, which is why
  // FBackGround is tested. Double buffering is switched on for a filled background but not
  // switched off again.
  if (FBackGround && FBackGround->GetFillStyle() != fstNone) SetDoubleBuffered(true);
  Invalidate();
}
void TCustomSyntaxMemo::SetTabList(TTabList* V) {
  FTabList->Assign(V);
  InvalidateLineInfos(true);
  UpdateAfterChange();
  Invalidate();
}
void TCustomSyntaxMemo::SetNonPrinted(TNonPrinted* V) {
  FNonPrinted->Assign(V);
  Invalidate();
}
void TCustomSyntaxMemo::SetBackGround(TvqBackGround* V) {
  FBackGround->Assign(V);
  Invalidate();
}
void TCustomSyntaxMemo::SetKeyMapping(TSyntKeyMapping* V) {
  if (FKeyMapping == V) return;
  // The mapping is referenced, not owned: the notice is moved from the old one to the new one, and
  // Notification clears the pointer when the mapping is destroyed.
  if (FKeyMapping) FKeyMapping->RemoveFreeNotification(this);
  FKeyMapping = V;
  if (V) V->FreeNotification(this);
}
void TCustomSyntaxMemo::SetUserStyles(TSyntStyles* V) {
  if (FUserStyles == V) return;
  if (FUserStyles) FUserStyles->RemoveFreeNotification(this);
  FUserStyles = V;
  if (V) V->FreeNotification(this);
  Invalidate();
}
void TCustomSyntaxMemo::SetStaplePen(TPen* V) {
  FStaplePen->Assign(V);
  Invalidate();
}
void TCustomSyntaxMemo::SetReplaceMode(Boolean V) {
  if (FReplaceMode == V) return;
  FReplaceMode = V;
  // Replace mode has its own caret shape, which appears only once the caret is refreshed.
  if (HasWindow()) FCaret->Refresh();
  DoChange();
}
void TCustomSyntaxMemo::SetUndoLimit(Integer V) {
  FUndoLimit = V;
  FLines->SetUndoLimit(V);
}
void TCustomSyntaxMemo::SetMemoCursor(TCursor V) {
  FMemoCursor = V;
  SetCursor(V);
}
void TCustomSyntaxMemo::SetScrollBars(TScrollStyle V) {
  if (FScrollBars == V) return;
  FScrollBars = V;
  // The scroll bars are window styles set in CreateParams, so the window has to be created anew to
  // change them. The border style is handled in the same way.
  if (HasWindow()) RecreateWnd();
}
void TCustomSyntaxMemo::SetTextMargin(Integer V) {
  if (FTextMargin == V) return;
  FTextMargin = V;
  UpdateTextArea();
}
void TCustomSyntaxMemo::SetStapleOffset(Integer V) {
  FStapleOffset = V;
  Invalidate();
}
void TCustomSyntaxMemo::SetWordWrap(Boolean V) {
  if (FWordWrap == V) return;
  FWordWrap = V;
  // Wrapped rows fit the window, so a horizontal scroll position would only hide their beginnings.
  // The row offset within the top line is cleared too, as the line is about to break differently.
  if (V) FScrollPosX = 0;
  FTopSubLine = 0;
  InvalidateLineInfos(true);
  UpdateAfterChange();
  ScrollCaretIntoView();
  Invalidate();
}
void TCustomSyntaxMemo::SetFlatScrollBars(Boolean V) {
  if (FFlatScrollBars == V) return;
  FFlatScrollBars = V;
  if (HasWindow()) {
    if (V)
      InitializeFlatSB(Handle());
    else
      UninitializeFlatSB(Handle());
  }
}
void TCustomSyntaxMemo::SetCollapseBreakColor(TColor V) {
  if (FCollapseBreakColor == V) return;
  FCollapseBreakColor = V;
  Invalidate();
}
void TCustomSyntaxMemo::SetCollapseStyle(TCollapseStyle V) {
  if (FCollapseStyle == V) return;
  FCollapseStyle = V;
  Invalidate();
}
void TCustomSyntaxMemo::SetDisableFolding(Boolean V) {
  if (FDisableFolding == V) return;
  FDisableFolding = V;
  BeginUpdate();
  if (FCollapsed.Count() > 0) InvalidateLineInfos(true);
  // With folding back in force the caret may stand in a line that is now hidden, and it is moved
  // out backwards.
  if (!V) SetCaretPosChecked(ValidateCaretPos(FCaretPos.X, FCaretPos.Y, false));
  EndUpdate(true);
  Invalidate();
}
void TCustomSyntaxMemo::SetMonoFontMode(TMonoFontMode V) {
  FMonoFontMode = V;
  UpdateMonoFont();
}
// Shared by several spacing properties, each passing its own field. Spacing changes the height of
// rows, so their measurements are discarded.
void TCustomSyntaxMemo::SetSpacing(Integer& Field, Integer V) {
  if (Field == V) return;
  Field = V;
  InvalidateLineInfos(false);
  Invalidate();
}
void TCustomSyntaxMemo::SetOptions(TSyntaxMemoOptions V) {
  // The old set is kept for comparison while the new one is already in force, because the methods
  // called below read FOptions.
  const TSyntaxMemoOptions old = FOptions;
  FOptions = V;
  if (!V.Contains(soEnableBlockSel) && FSelectionMode == msColumn) SetSelectionMode(msNone);
  auto changed = [&](TSyntaxMemoOption o) { return old.Contains(o) != V.Contains(o); };
  if (changed(soBreakOnRightMargin) && FWordWrap) {
    InvalidateLineInfos(true);
    UpdateAfterChange();
  } else if ((changed(soHideSelection) || changed(soHideDynamic)) && HasWindow() && Focused()) {
    Invalidate();
  }
  if (changed(soKeepCaretInText)) {
    const TPoint p = FCaretPos;
    // An impossible position keeps SetCaretPos from returning early for an unchanged caret, so the
    // old place is checked against the new rule.
    FCaretPos = TPoint{-1, -1};
    SetCaretPos(p);
  }
  // Setting the same top line again applies the scroll limit that has just changed.
  if (changed(soScrollLastLine)) SetTopLine(TopLine());
}
void TCustomSyntaxMemo::SetOptionsEx(TSyntaxMemoOptionsEx V) {
  if (FOptionsEx == V) return;
  FOptionsEx = V;
  InvalidateLineInfos(false);
  Invalidate();
}
void TCustomSyntaxMemo::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  if (HasWindow()) RecreateWnd();
}
void TCustomSyntaxMemo::SetCharCase(TEditCharCase V) {
  FCharCase = V;
  Invalidate();
}
Boolean TCustomSyntaxMemo::GetReadOnly() const { return FTextSource ? FTextSource->GetReadOnly() : FReadOnly; }
void TCustomSyntaxMemo::SetReadOnly(Boolean V) {
  if (V == GetReadOnly()) return;
  // The flag belongs to the source while one is attached, so it then holds for the other memos on
  // that source as well.
  if (FTextSource)
    FTextSource->SetReadOnly(V);
  else
    FReadOnly = V;
  if (HasWindow()) FCaret->Refresh();
}
void TCustomSyntaxMemo::SetMultiLine(Boolean V) {
  if (FMultiLine == V) return;
  FMultiLine = V;
  BeginUpdate();
  FTopTextLine = FTopSubLine = 0;
  SetCaretPos(TPoint{FCaretPos.X, 0});
  EndUpdate(true);
}
TFontCharset TCustomSyntaxMemo::GetCharset() const { return GetLines()->Charset(); }
void TCustomSyntaxMemo::SetCharset(TFontCharset V) {
  if (V == GetCharset()) return;
  GetLines()->SetCharset(V);
  GetFont()->SetCharset(V);
  InvalidateLineInfos(false);
  UpdateMonoFont();
  Invalidate();
}
void TCustomSyntaxMemo::SetZoom(Integer V) {
  // Values from 11 to 999 are accepted, and others are ignored without an error.
  if (V <= 10 || V >= 1000 || V == FZoom) return;
  FZoom = V;
  FMonoFont = false;
  UpdateMonoFont();
  InvalidateLineInfos(true);
  UpdateAfterChange();
  Invalidate();
  if (OnZoom) OnZoom(this);
}
void TCustomSyntaxMemo::SetTransparent(Boolean V) {
  if (FTransparent == V) return;
  FTransparent = V;
  if (V)
    ControlStyle().Exclude(csOpaque);
  else
    ControlStyle().Include(csOpaque);
  if (HasWindow()) RecreateWnd();
}
void TCustomSyntaxMemo::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Invalidate();
}
// The right margin properties are a view of the first text margin. If the list is empty, the
// getters return false or 0 and the setters do nothing.
Boolean TCustomSyntaxMemo::GetShowRightMargin() const {
  return FTextMargins->Count() > 0 && FTextMargins->Items(0)->GetVisible();
}
void TCustomSyntaxMemo::SetShowRightMargin(Boolean V) {
  if (FTextMargins->Count() > 0) FTextMargins->Items(0)->SetVisible(V);
}
TColor TCustomSyntaxMemo::GetRightMarginColor() const {
  return FTextMargins->Count() > 0 ? FTextMargins->Items(0)->GetPen()->GetColor() : 0;
}
void TCustomSyntaxMemo::SetRightMarginColor(TColor V) {
  if (FTextMargins->Count() > 0) FTextMargins->Items(0)->GetPen()->SetColor(V);
}
Integer TCustomSyntaxMemo::GetRightMargin() const {
  return FTextMargins->Count() > 0 ? FTextMargins->Items(0)->GetPosition() : 0;
}
void TCustomSyntaxMemo::SetRightMargin(Integer V) {
  if (FTextMargins->Count() > 0) FTextMargins->Items(0)->SetPosition(V);
}

// ---- Published members ----------------------------------------------------------------

void TSyntaxMemo::RegisterMembers() {
  using M = TCustomSyntaxMemo;
  // Colours are published with their own type, so that they are treated as TColor rather than as
  // plain numbers. The three right margin properties can still be read from a form but are not
  // stored, as TextMargins already carries their values.
  const PTypeInfo color = TypeInfoOf(u"TColor");
  // The text is streamed once, as Lines; the caption every control publishes
  // is the same text and stays out of the stream.
  Published<TSyntaxMemo>()
      .Property(u"Caption", &TControl::Caption, &TControl::SetCaption, TypeInfoOf(u"TCaption"), Stored(false))
      .Property(u"Lines", &M::GetLines, &M::SetLines)
      .Property(u"SyntaxAnalyzer", &M::GetSyntaxAnalyzer, &M::SetSyntaxAnalyzer)
      .Property(u"TextSource", &M::GetTextSource, &M::SetTextSource)
      .Property(u"TabList", &M::GetTabList, &M::SetTabList)
      .Property(u"NonPrinted", &M::GetNonPrinted, &M::SetNonPrinted)
      .Property(u"LineNumbers", &M::GetLineNumbers, &M::SetLineNumbers)
      .Property(u"Gutter", &M::GetGutter, &M::SetGutter)
      .Property(u"KeyMapping", &M::GetKeyMapping, &M::SetKeyMapping)
      .Property(u"UserRanges", &M::GetUserRanges, &M::SetUserRanges)
      .Property(u"UserStyles", &M::GetUserStyles, &M::SetUserStyles)
      .Property(u"ReplaceMode", &M::GetReplaceMode, &M::SetReplaceMode, Default(false))
      .Property(u"UndoLimit", &M::GetUndoLimit, &M::SetUndoLimit, Default(1000))
      .Property(u"TabMode", &M::GetTabMode, &M::SetTabMode, Default(tmSpaces))
      .Property(u"Cursor", &M::GetMemoCursor, &M::SetMemoCursor, TypeInfoOf(u"TCursor"), Default(crIBeam))
      .Property(u"ScrollBars", &M::GetScrollBars, &M::SetScrollBars, Default(ssBoth))
      .Property(u"TextMargin", &M::GetTextMargin, &M::SetTextMargin, Default(2))
      .Property(u"BlockIndent", &M::GetBlockIndent, &M::SetBlockIndent, Default(2))
      .Property(u"CollapseLevel", &M::GetCollapseLevel, &M::SetCollapseLevel, Default(-1))
      .Property(u"StaplePen", &M::GetStaplePen, &M::SetStaplePen)
      .Property(u"StapleOffset", &M::GetStapleOffset, &M::SetStapleOffset, Default(2))
      .Property(u"WordWrap", &M::GetWordWrap, &M::SetWordWrap, Default(false))
      .Property(u"IncSearchBack", &M::GetIncSearchBack, &M::SetIncSearchBack, Default(false))
      .Property(u"IncSearchIgnoreCase", &M::GetIncSearchIgnoreCase, &M::SetIncSearchIgnoreCase, Default(true))
      .Property(u"FlatScrollBars", &M::GetFlatScrollBars, &M::SetFlatScrollBars, Default(false))
      .Property(u"CollapseBreakColor", &M::GetCollapseBreakColor, &M::SetCollapseBreakColor, color,
                Default(clSilver))
      .Property(u"CollapseStyle", &M::GetCollapseStyle, &M::SetCollapseStyle, Default(csRegionName))
      .Property(u"DefaultStyles", &M::GetDefaultStyles, &M::SetDefaultStyles)
      .Property(u"LineStateDisplay", &M::GetLineStateDisplay, &M::SetLineStateDisplay)
      .Property(u"DefaultPopup", &M::GetDefaultPopup, &M::SetDefaultPopup, Default(true))
      .Property(u"DisableFolding", &M::GetDisableFolding, &M::SetDisableFolding, Default(false))
      .Property(u"MonoFontMode", &M::GetMonoFontMode, &M::SetMonoFontMode, Default(mfVariable))
      .Property(u"BackGround", &M::GetBackGround, &M::SetBackGround)
      .Property(u"DragTypeOLE", &M::GetDragTypeOLE, &M::SetDragTypeOLE, Default(false))
      .Property(u"LineSpacing", &M::GetLineSpacing, &M::SetLineSpacing, Default(1))
      .Property(u"LineSpacingBefore", &M::GetLineSpacingBefore, &M::SetLineSpacingBefore, Default(0))
      .Property(u"LineSpacingAfter", &M::GetLineSpacingAfter, &M::SetLineSpacingAfter, Default(0))
      .Property(u"Options", &M::GetOptions, &M::SetOptions, Default(TSyntaxMemoOptions::FromMask(kDefaultMemoOptions)))
      .Property(u"OptionsEx", &M::GetOptionsEx, &M::SetOptionsEx,
                Default(TSyntaxMemoOptionsEx::FromMask(kDefaultMemoOptionsEx)))
      .Property(u"SaveState", &M::GetSaveState, &M::SetSaveState, Default(TSaveStateOptions{}))
      .Property(u"BorderStyle", &M::GetBorderStyle, &M::SetBorderStyle, Default(bsSingle))
      .Property(u"CharCase", &M::GetCharCase, &M::SetCharCase, Default(ecNormal))
      .Property(u"ReadOnly", &M::GetReadOnly, &M::SetReadOnly, Default(false))
      .Property(u"DoubleBuffered", &M::GetDoubleBufferedProp, &M::SetDoubleBufferedProp, Default(false))
      .Property(u"MultiLine", &M::GetMultiLine, &M::SetMultiLine, Default(true))
      .Property(u"Charset", &M::GetCharset, &M::SetCharset, TypeInfoOf(u"TFontCharset"), Default(1))
      .Property(u"KeyQueue", &M::GetKeyQueue, &M::SetKeyQueue)
      .Property(u"Zoom", &M::GetZoom, &M::SetZoom, Default(100))
      .Property(u"HorzRuler", &M::GetHorzRuler, &M::SetHorzRuler)
      .Property(u"TextMargins", &M::GetTextMargins, &M::SetTextMargins)
      .Property(u"Caret", &M::GetCaret, &M::SetCaret)
      .Property(u"Transparent", &M::GetTransparent, &M::SetTransparent, NoDefault())
      .Property(u"Alignment", &M::GetAlignment, &M::SetAlignment, NoDefault())
      .Property(u"ShowRightMargin", &M::GetShowRightMargin, &M::SetShowRightMargin, Stored(false))
      .Property(u"RightMarginColor", &M::GetRightMarginColor, &M::SetRightMarginColor, color, Stored(false))
      .Property(u"RightMargin", &M::GetRightMargin, &M::SetRightMargin, Stored(false))
      .Property(u"About", &M::GetAbout, &M::SetAbout, Stored(false))
      .Property(u"Align", &TControl::GetAlign, &TControl::SetAlign, Default(alNone))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, color, Default(clWindow))
      .Property(u"Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D)
      .Property(u"Enabled", &TControl::GetEnabled, &TControl::SetEnabled, Default(true))
      .Property(u"Font", &TControl::GetFont, &TControl::SetFont)
      .Property(u"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, Default(false))
      .Property(u"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont)
      .Property(u"PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu)
      .Property(u"TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder)
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"Visible", &TControl::GetVisible, &TControl::SetVisible, Default(true))
      .Event(u"OnAfterCalcLineInfo", &M::OnAfterCalcLineInfo)
      .Event(u"OnCaretPosChanged", &M::OnCaretPosChanged)
      .Event(u"OnGetGutterImage", &M::OnGetGutterImage)
      .Event(u"OnLineHighLight", &M::OnLineHighLight)
      .Event(u"OnGutterClick", &M::OnGutterClick)
      .Event(u"OnGetTokenHint", &M::OnGetTokenHint)
      .Event(u"OnInsertChar", &M::OnInsertChar)
      .Event(u"OnChange", &M::OnChange)
      .Event(u"OnGetLineNumberStr", &M::OnGetLineNumberStr)
      .Event(u"OnDrawToken", &M::OnDrawToken)
      .Event(u"OnBeforeLineDraw", &M::OnBeforeLineDraw)
      .Event(u"OnAfterLineDraw", &M::OnAfterLineDraw)
      .Event(u"OnTextChanged", &M::OnTextChanged)
      .Event(u"OnGetStyleEntry", &M::OnGetStyleEntry)
      .Event(u"OnMouseEnter", &M::OnMouseEnter)
      .Event(u"OnMouseLeave", &M::OnMouseLeave)
      .Event(u"OnFinishAnalysis", &M::OnFinishAnalysis)
      .Event(u"OnGetMouseSelMode", &M::OnGetMouseSelMode)
      .Event(u"OnExecuteCommand", &M::OnExecuteCommand)
      .Event(u"OnEnableCommand", &M::OnEnableCommand)
      .Event(u"OnSelectionChanged", &M::OnSelectionChanged)
      .Event(u"OnScroll", &M::OnScroll)
      .Event(u"OnCheckChar", &M::OnCheckChar)
      .Event(u"OnGetLineStyle", &M::OnGetLineStyle)
      .Event(u"OnZoom", &M::OnZoom)
      .Event(u"OnModifiedChanged", &M::GetOnModifiedChanged, &M::SetOnModifiedChanged)
      .Event(u"OnBeforeInsert", &M::OnBeforeInsert)
      .Event(u"OnBeforeDelete", &M::OnBeforeDelete)
      .Event(u"OnCanInsert", &M::OnCanInsert)
      .Event(u"OnCanDelete", &M::OnCanDelete)
      .Event(u"OnClick", &TControl::OnClick)
      .Event(u"OnDblClick", &TControl::OnDblClick)
      .Event(u"OnEnter", &TWinControl::OnEnter)
      .Event(u"OnExit", &TWinControl::OnExit)
      .Event(u"OnKeyDown", &TWinControl::OnKeyDown)
      .Event(u"OnKeyPress", &TWinControl::OnKeyPress)
      .Event(u"OnKeyUp", &TWinControl::OnKeyUp)
      .Event(u"OnMouseDown", &TControl::OnMouseDown)
      .Event(u"OnMouseMove", &TControl::OnMouseMove)
      .Event(u"OnMouseUp", &TControl::OnMouseUp);
}

void vqSyntMemo_Initialize() {
  const String unit = u"vqSyntMemo";
  // The names of each enum must stand in the order of its values, because a name is matched to a
  // value by its place in the list. A new value needs its name at the same place.
  DeclareEnumType<TSyntSelectionMode>(u"TSyntSelectionMode", {u"msNone", u"msNormal", u"msColumn", u"msLine"}, unit);
  DeclareEnumType<TTabMode>(u"TTabMode", {u"tmTabChar", u"tmSpaces", u"tmDialog", u"tmSmartTab"}, unit);
  DeclareEnumType<TCollapseStyle>(u"TCollapseStyle",
                                  {u"csLineSeparator", u"csRegionName", u"csNameWhenDefined", u"csEndEllipsis"}, unit);
  DeclareEnumType<TMonoFontMode>(u"TMonoFontMode", {u"mfAuto", u"mfFixed", u"mfVariable"}, unit);
  DeclareEnumType<TFillStyle>(u"TFillStyle",
                              {u"fstNone", u"fstHorzGradient", u"fstVertGradient", u"fstCenter", u"fstTile",
                               u"fstStretch"},
                              unit);
  // The element type is declared within the call, so it exists before the set type that is built
  // on it.
  DeclareSetType<TSyntaxMemoOptions>(
      u"TSyntaxMemoOptions",
      DeclareEnumType<TSyntaxMemoOption>(
          u"TSyntaxMemoOption",
          {u"soOverwriteBlocks",     u"soPersistentBlocks", u"soEnableBlockSel",     u"soDoubleClickLine",
           u"soKeepCaretInText",     u"soCopyAsRTF",        u"soHideSelection",      u"soHideDynamic",
           u"soAutoIndentMode",      u"soBackUnindent",     u"soGroupUndo",          u"soGroupRedo",
           u"soFixedLineHeight",     u"soDragText",         u"soCallapseEmptyLines", u"soAutoSelect",
           u"soKeepTrailingBlanks",  u"soFloatMarkers",     u"soUndoAfterSave",      u"soDisableSelection",
           u"soAlwaysShowCaret",     u"soDrawCurLineFocus", u"soHideCursorOnType",   u"soScrollLastLine",
           u"soGreedySelect",        u"soKeepSelMode",      u"soSmartCaret",         u"soBreakOnRightMargin",
           u"soOptimalFill",         u"soFixedColumnMove",  u"soVariableHorzScrollBar", u"soUnindentKeepAlign"},
          unit));
  DeclareSetType<TSyntaxMemoOptionsEx>(
      u"TSyntaxMemoOptionsEx",
      DeclareEnumType<TSyntaxMemoOptionEx>(
          u"TSyntaxMemoOptionEx",
          {u"soSmartPaste", u"soUseCaseFormat", u"soAutoFormat", u"soKeepSearchMarks", u"soExtractAnsiParts",
           u"soCorrectNonPrinted", u"soVirtualCaretPos", u"soUnlimitedCaretPos", u"soNormalSelToLineEnd",
           u"soRightClickMoveCaret", u"soDisableAutoClose", u"soAllowZeroTab", u"soNotSuppressAltNNNN",
           u"eoShowCaretWhenUnfocused", u"soKeepCaretPaste", u"soMultiAutoClose"},
          unit));
  DeclareSetType<TSaveStateOptions>(
      u"TSaveStateOptions",
      DeclareEnumType<TSaveStateOption>(u"TSaveStateOption",
                                        {u"ssoAutoSave", u"ssoAutoLoad", u"ssoCaretPos", u"ssoSelection",
                                         u"ssoUserRanges", u"ssoWordWrap", u"ssoNonPrinted", u"ssoDisableFolding",
                                         u"ssoScrollPos", u"ssoMarkers", u"ssoBookmarks"},
                                        unit));
  // The results are not used; the calls make the types of the event handlers known before the memo
  // class is registered.
  TAfterCalcLineInfo::TypeInfo();
  TGetLineHighlightEvent::TypeInfo();
  TGetTokenHintEvent::TypeInfo();
  TAfterInsertChar::TypeInfo();
  TGetLineNumberStringEvent::TypeInfo();
  TDrawTokenEvent::TypeInfo();
  TLineDrawEvent::TypeInfo();
  TGetStyleEntryEvent::TypeInfo();
  TCheckCharEvent::TypeInfo();
  TGetLineStyleEvent::TypeInfo();
  TGetMouseSelMode::TypeInfo();
  TBeforeInsertEvent::TypeInfo();
  TBeforeDeleteEvent::TypeInfo();
  TCanInsertEvent::TypeInfo();
  TCanDeleteEvent::TypeInfo();
  // Registration by name lets a form file create the memo; only TSyntaxMemo is registered here,
  // not its base class.
  RegisterClasses({TSyntaxMemo::StaticClass()});
}
