/*
 * Implements the strip to the left of the text in a TCustomSyntaxMemo: colour bands, images, line
 * numbers, line state colours and fold buttons. TGutter owns the bands and objects, while
 * TLineNumbers and TLineStateDisplay hold settings that point at a band by index. Changes that can
 * alter the gutter width make the memo recompute its text area; others only repaint. The memo's
 * own gutter methods follow: for one line, CollectLineObjects fills FLineObjects and places the
 * images, painting or mouse handling reads them, and ReleaseLineObjects empties the list.
 * Collecting appends, so each collect needs its release before the next line.
 */
#include "syntax/memo/vqGutter.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "syntax/memo/vqSyntMemo.h"

namespace {
// An empty ImageRect is how CollectLineObjects marks an object with no image to show, so painting
// and hit testing both ask this first.
bool RectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
}  // namespace

ZEL_IMPLEMENT_CLASS(TGutterBand, u"vqGutter")
ZEL_IMPLEMENT_CLASS(TGutterBands, u"vqGutter")
ZEL_IMPLEMENT_CLASS(TCustomGutterObject, u"vqGutter")
ZEL_IMPLEMENT_CLASS(TGutterObject, u"vqGutter")
ZEL_IMPLEMENT_CLASS(TGutterObjects, u"vqGutter")
ZEL_IMPLEMENT_CLASS(TGutter, u"vqGutter")
ZEL_IMPLEMENT_CLASS(TLineNumbers, u"vqGutter")
ZEL_IMPLEMENT_CLASS(TLineStateDisplay, u"vqGutter")

// ---- Bands ------------------------------------------------------------------------------

void TGutterBand::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TGutterBand*>(Source);
  if (!s) return;
  FWidth = s->FWidth;
  FColor = s->FColor;
  FLeftBound = s->FLeftBound;
  FRightBound = s->FRightBound;
  FGradient = s->FGradient;
  FGradientRight = s->FGradientRight;
  FCursor = s->FCursor;
  FMouseMoveCaret = s->FMouseMoveCaret;
  Changed(false);
}

void TGutterBand::RegisterMembers() {
  using B = TGutterBand;
  const PTypeInfo color = TypeInfoOf(u"TColor"), cursor = TypeInfoOf(u"TCursor");
  Published<TGutterBand>()
      .Property(u"Width", &B::GetWidth, &B::SetWidth, Default(0))
      .Property(u"Color", &B::GetColor, &B::SetColor, color, Default(clNone))
      .Property(u"LeftBound", &B::GetLeftBound, &B::SetLeftBound, color, Default(clNone))
      .Property(u"RightBound", &B::GetRightBound, &B::SetRightBound, color, Default(clNone))
      .Property(u"Gradient", &B::GetGradient, &B::SetGradient, Default(false))
      .Property(u"GradientRight", &B::GetGradientRight, &B::SetGradientRight, color, Default(clWhite))
      .Property(u"Cursor", &B::GetCursor, &B::SetCursor, cursor, Default(crDefault))
      .Property(u"MouseMoveCaret", &B::GetMouseMoveCaret, &B::SetMouseMoveCaret, Default(true));
}

TGutterBands::TGutterBands(TGutter* AGutter) : TOwnedCollection(AGutter, TGutterBand::StaticClass()), FGutter(AGutter) {}

// AdjustWidth returns true only after it has changed the gutter width and laid the memo out again.
// In the other cases, such as a new colour or a gutter without AutoSize, a repaint of the strip is
// enough.
void TGutterBands::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  if (!FGutter->AdjustWidth()) FGutter->Invalidate();
}

// ---- Gutter objects -----------------------------------------------------------------------

TCustomGutterObject::TCustomGutterObject(TCollection* Collection) : TCollectionItem(Collection) {}

// An object can die while the memo still lists it for the current line, so it takes itself out of
// FLineObjects first.
TCustomGutterObject::~TCustomGutterObject() {
  if (TCustomSyntaxMemo* m = Memo()) m->ForgetLineObject(this);
}

// An object in the gutter's own collection reaches the memo through the gutter; one in another
// collection reaches it only if the memo owns that collection. Without a collection the result is
// null, which callers must expect.
TCustomSyntaxMemo* TCustomGutterObject::Memo() const {
  if (auto* c = dynamic_cast<TGutterObjects*>(Collection())) return c->Gutter() ? c->Gutter()->Memo() : nullptr;
  if (Collection()) return dynamic_cast<TCustomSyntaxMemo*>(Collection()->Owner());
  return nullptr;
}

void TCustomGutterObject::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TCustomGutterObject*>(Source);
  if (!s) return;
  FLine = s->FLine;
  FImageIndex = s->FImageIndex;
  FMargin = s->FMargin;
  // This one goes through the setter, because the memo has to ask the new image list for a free
  // notification.
  SetImageList(s->FImageList);
  FHint = s->FHint;
  FForeColor = s->FForeColor;
  FBgColor = s->FBgColor;
  FSelInvertColors = s->FSelInvertColors;
  FName = s->FName;
  FCursor = s->FCursor;
  Changed(false);
}

// By default an object shows on its own FLine only. The handler receives that answer in show and
// can change it, so one object can mark many lines.
Boolean TCustomGutterObject::CheckLine(Integer Line) {
  Boolean show = Line == FLine;
  if (OnCheckLine) OnCheckLine(this, Line, show);
  return show;
}

// The object's own list wins over the gutter's Images. The result is null when neither is set, and
// the object then gets no image rectangle.
TCustomImageList* TCustomGutterObject::ImagesOf(TGutter* Gutter) const {
  return FImageList ? FImageList : (Gutter ? Gutter->GetImages() : nullptr);
}

void TCustomGutterObject::SetImageList(TCustomImageList* V) {
  if (V == FImageList) return;
  FImageList = V;
  // The notification lets the memo learn that the list is being freed; TGutter::RemoveReference
  // then clears the pointer.
  if (V)
    if (TCustomSyntaxMemo* m = Memo()) V->FreeNotification(m);
  Changed(false);
}

// Without a collection there is no memo to receive the free notification, so the menu is not
// stored at all.
void TCustomGutterObject::SetPopupMenu(TPopupMenu* V) {
  if (!Collection()) return;
  if (V)
    if (TCustomSyntaxMemo* m = Memo()) V->FreeNotification(m);
  FPopupMenu = V;
}

void TCustomGutterObject::RegisterMembers() {
  using O = TCustomGutterObject;
  const PTypeInfo color = TypeInfoOf(u"TColor"), cursor = TypeInfoOf(u"TCursor");
  Published<TCustomGutterObject>()
      .Property(u"ImageIndex", &O::GetImageIndex, &O::SetImageIndex, TypeInfoOf(u"TImageIndex"), Default(-1))
      .Property(u"ImageList", &O::GetImageList, &O::SetImageList)
      .Property(u"Hint", &O::GetHint, &O::SetHint)
      .Property(u"Margin", &O::GetMargin, &O::SetMargin, Default(-1))
      .Property(u"Band", &O::GetBand, &O::SetBand, Default(-1))
      .Property(u"PopupMenu", &O::GetPopupMenu, &O::SetPopupMenu)
      .Property(u"ForeColor", &O::GetForeColor, &O::SetForeColor, color, Default(clNone))
      .Property(u"BgColor", &O::GetBgColor, &O::SetBgColor, color, Default(clNone))
      .Property(u"SelInvertColors", &O::GetSelInvertColors, &O::SetSelInvertColors, Default(false))
      .Property(u"Tag", &O::GetTag, &O::SetTag, Default(0))
      .Property(u"Name", &O::GetName, &O::SetName)
      .Property(u"Cursor", &O::GetCursor, &O::SetCursor, cursor, Default(crDefault));
}

// The check for Line and the OnCheckLine call live in the base class, but they are published only
// here, together with SubLine and OnClick.
void TGutterObject::RegisterMembers() {
  using O = TGutterObject;
  Published<TGutterObject>()
      .Property(u"Line", &O::GetLine, &O::SetLine, Default(-1))
      .Property(u"SubLine", &O::GetSubLine, &O::SetSubLine, Default(-1))
      .Event(u"OnCheckLine", &O::OnCheckLine)
      .Event(u"OnClick", &O::OnClick);
}

TGutterObjects::TGutterObjects(TGutter* AGutter)
    : TOwnedCollection(AGutter, TGutterObject::StaticClass()), FGutter(AGutter) {}

void TGutterObjects::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  // At run time the application repaints; the designer shows every change.
  if (FGutter && FGutter->Memo() && FGutter->Memo()->ComponentState().Contains(csDesigning))
    FGutter->Memo()->Invalidate();
}

// ---- The gutter -----------------------------------------------------------------------------

TGutter::TGutter(TCustomSyntaxMemo* AMemo)
    : FMemo(AMemo), FExpandButtons(new TBitmap()), FCollapsePen(new TPen()), FBuffer(new TBitmap()) {
  FBands = new TGutterBands(this);
  FObjects = new TGutterObjects(this);
  FCollapsePen->SetColor(clGray);
  try {
    FExpandButtons->LoadFromResourceName(0, u"STDEXPANDBUTTONS");
  } catch (const Exception&) {
    // Without the built-in picture the buttons are drawn as "+" and "-".
  }
  // The handlers are attached last, so loading the picture and setting the pen colour above do not
  // call back into a gutter that is still being built.
  FExpandButtons->OnChange = Bind(this, &TGutter::ButtonsChanged);
  FCollapsePen->OnChange = Bind(this, &TGutter::SubChanged);
}

TGutter::~TGutter() {
  delete FObjects;
  FObjects = nullptr;
  delete FBands;
  FBands = nullptr;
  delete FCollapsePen;
  delete FExpandButtons;
  // FBuffer is null when buffering is switched off, which delete accepts.
  delete FBuffer;
}

TPersistent* TGutter::GetOwner() { return FMemo; }

// For changes that can move the left edge of the text. Invalidate below is the cheaper choice when
// only the look of the strip changes.
void TGutter::Relayout() {
  if (FMemo) FMemo->UpdateTextArea();
}

void TGutter::Invalidate() {
  if (FMemo) FMemo->InvalidateGutter();
}

void TGutter::SetVisible(Boolean V) {
  if (V == FVisible) return;
  FVisible = V;
  Relayout();
}
void TGutter::SetShowSeparator(Boolean V) {
  if (V == FShowSeparator) return;
  FShowSeparator = V;
  Relayout();
}
// With AutoSize on, the requested width is ignored and the sum of the band widths is used instead.
void TGutter::SetWidth(Integer V) {
  if (FAutoSize) {
    AdjustWidth();
    return;
  }
  if (V == FWidth) return;
  FWidth = V;
  Relayout();
}
void TGutter::SetAutoSize(Boolean V) {
  if (V == FAutoSize) return;
  FAutoSize = V;
  AdjustWidth();
}
void TGutter::SetColor(TColor V) {
  FColor = V;
  Invalidate();
}
void TGutter::SetExpBtnBand(Integer V) {
  FExpBtnBand = V;
  Invalidate();
}
void TGutter::SetShowCollapseLine(Boolean V) {
  FShowCollapseLine = V;
  Invalidate();
}
// Copies the picture into the gutter's own bitmap and marks it as custom; V itself is not kept.
void TGutter::SetExpandButtons(TBitmap* V) {
  FExpandButtons->Assign(V);
  FCustomButtons = true;
  Invalidate();
}
void TGutter::SetCollapsePen(TPen* V) {
  FCollapsePen->Assign(V);
  Invalidate();
}
void TGutter::SetBands(TGutterBands* V) {
  FBands->Assign(V);
  Invalidate();
}
void TGutter::SetObjects(TGutterObjects* V) {
  FObjects->Assign(V);
  if (FMemo) FMemo->Invalidate();
}
void TGutter::SetImages(TCustomImageList* V) {
  if (V == FImages) return;
  FImages = V;
  if (V && FMemo) V->FreeNotification(FMemo);
  Invalidate();
}
void TGutter::SetPopupMenu(TPopupMenu* V) {
  FPopupMenu = V;
  if (V && FMemo) V->FreeNotification(FMemo);
}
void TGutter::SetSeparatorColor(TColor V) {
  if (V == FSeparatorColor) return;
  FSeparatorColor = V;
  if (FShowSeparator && FMemo) FMemo->Invalidate();
}
void TGutter::SetLineBreakObj(Integer V) {
  if (V == FLineBreakObj) return;
  FLineBreakObj = V;
  Invalidate();
}
// There is no separate flag: buffering is on exactly when FBuffer exists. PaintGutterLine
// therefore has to test the pointer before using it.
void TGutter::SetDoubleBufered(Boolean V) {
  if (V == (FBuffer != nullptr)) return;
  if (V) {
    FBuffer = new TBitmap();
  } else {
    delete FBuffer;
    FBuffer = nullptr;
  }
}

void TGutter::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TGutter*>(Source);
  if (!s) return;
  FWidth = s->FWidth;
  FColor = s->FColor;
  FVisible = s->FVisible;
  FExpandButtons->Assign(s->FExpandButtons);
  // Copied after the bitmap, whose Assign can fire ButtonsChanged, so the source's flag is the one
  // that stays.
  FCustomButtons = s->FCustomButtons;
  SetImages(s->FImages);
  FBands->Assign(s->FBands);
  FObjects->Assign(s->FObjects);
  FExpBtnBand = s->FExpBtnBand;
  FShowSeparator = s->FShowSeparator;
  FCollapsePen->Assign(s->FCollapsePen);
  FShowCollapseLine = s->FShowCollapseLine;
  FAutoSize = s->FAutoSize;
  SetDoubleBufered(s->GetDoubleBufered());
  FSeparatorColor = s->FSeparatorColor;
  FCursor = s->FCursor;
  FMouseMoveCaret = s->FMouseMoveCaret;
  // AdjustWidth lays out only if AutoSize changes the width. The explicit Relayout after it covers
  // the copied visibility, separator and fixed width, which were written without their setters.
  AdjustWidth();
  Relayout();
}

// Right is exclusive. With band widths 10, 20 and 15, band 1 spans 10 to 30. An index outside the
// collection, such as the default -1, means the whole gutter, so things placed by band also work
// when no bands are defined.
void TGutter::GetBandBounds(Integer Band, Integer& Left, Integer& Right) const {
  if (Band < 0 || Band >= FBands->Count()) {
    Left = 0;
    Right = FWidth;
    return;
  }
  Left = 0;
  for (Integer i = 0; i < Band; ++i) Left += FBands->Items(i)->GetWidth();
  Right = Left + FBands->Items(Band)->GetWidth();
}

// Takes each width off X until it turns negative. With widths 10, 20 and 15, X = 12 becomes 2 and
// then -18, so the result is 1; X = 45 is past the last band and gives -1.
Integer TGutter::BandAtPos(Integer X) const {
  for (Integer i = 0; i < FBands->Count(); ++i) {
    X -= FBands->Items(i)->GetWidth();
    if (X < 0) return i;
  }
  return -1;
}

// Both the gutter and the band under X must allow it. A point outside the bands never moves the
// caret, so neither does a gutter that has no bands.
Boolean TGutter::MouseMovesCaret(Integer X) const {
  if (!FMouseMoveCaret) return false;
  const Integer b = BandAtPos(X);
  return b >= 0 && FBands->Items(b)->GetMouseMoveCaret();
}

TRect TGutter::ExpandButtonRect(Integer Top, Integer Bottom) {
  Integer w, h;
  if (FExpandButtons->Empty()) {
    const TSize s = FMemo->Canvas()->TextExtent(u"+");
    w = s.cx;
    h = s.cy;
  } else {
    // The bitmap holds two button pictures side by side, so one button is half its width.
    w = FExpandButtons->GetWidth() / 2;
    h = FExpandButtons->GetHeight();
  }
  Integer l, r;
  GetBandBounds(FExpBtnBand, l, r);
  // The button sits one pixel short of the band's right edge and is centred vertically. For a band
  // from 0 to 30, an 18 by 9 bitmap and a line from 0 to 15, the rectangle is 20, 3, 29, 12.
  const Integer left = r - w - 1, top = (Top + Bottom - h) / 2;
  return TRect{left, top, left + w, top + h};
}

// Returns true only if the width changed, in which case the memo has already been laid out again
// and the caller need not repaint.
Boolean TGutter::AdjustWidth() {
  if (!FAutoSize) return false;
  Integer w = 0;
  for (Integer i = 0; i < FBands->Count(); ++i) w += FBands->Items(i)->GetWidth();
  if (w == FWidth) return false;
  FWidth = w;
  Relayout();
  return true;
}

// Clears the references to a component that is going away, in the gutter and in its objects. One
// component may be used in several places, so the search does not stop at the first match.
void TGutter::RemoveReference(TComponent* C) {
  if (C == FImages) FImages = nullptr;
  if (C == FPopupMenu) FPopupMenu = nullptr;
  for (Integer i = 0; i < FObjects->Count(); ++i) {
    TGutterObject* o = FObjects->Items(i);
    if (o->GetImageList() == C) o->SetImageList(nullptr);
    if (o->GetPopupMenu() == C) o->SetPopupMenu(nullptr);
  }
}

void TGutter::RegisterMembers() {
  using G = TGutter;
  const PTypeInfo color = TypeInfoOf(u"TColor"), cursor = TypeInfoOf(u"TCursor");
  Published<TGutter>()
      .Property(u"Visible", &G::GetVisible, &G::SetVisible, Default(true))
      .Property(u"Width", &G::GetWidth, &G::SetWidth, Default(30))
      .Property(u"Color", &G::GetColor, &G::SetColor, color, Default(clBtnFace))
      .Property(u"Images", &G::GetImages, &G::SetImages)
      .Property(u"ExpandButtons", &G::GetExpandButtons, &G::SetExpandButtons,
                Stored(&G::IsExpandButtonsStored))
      .Property(u"Bands", &G::GetBands, &G::SetBands)
      .Property(u"Objects", &G::GetObjects, &G::SetObjects)
      .Property(u"ExpBtnBand", &G::GetExpBtnBand, &G::SetExpBtnBand, Default(-1))
      .Property(u"ShowSeparator", &G::GetShowSeparator, &G::SetShowSeparator, Default(true))
      .Property(u"CollapsePen", &G::GetCollapsePen, &G::SetCollapsePen)
      .Property(u"ShowCollapseLine", &G::GetShowCollapseLine, &G::SetShowCollapseLine, Default(true))
      .Property(u"DoubleBufered", &G::GetDoubleBufered, &G::SetDoubleBufered, Default(true))
      .Property(u"PopupMenu", &G::GetPopupMenu, &G::SetPopupMenu)
      .Property(u"SeparatorColor", &G::GetSeparatorColor, &G::SetSeparatorColor, color, Default(clGray))
      .Property(u"AutoSize", &G::GetAutoSize, &G::SetAutoSize, Default(false))
      .Property(u"Cursor", &G::GetCursor, &G::SetCursor, cursor, Default(crArrow))
      .Property(u"MouseMoveCaret", &G::GetMouseMoveCaret, &G::SetMouseMoveCaret, Default(false))
      .Property(u"LineBreakObj", &G::GetLineBreakObj, &G::SetLineBreakObj, Default(-1));
}

// ---- Line numbers ---------------------------------------------------------------------------

TLineNumbers::TLineNumbers(TCustomSyntaxMemo* AMemo) : FMemo(AMemo), FFont(new TFont()) {
  FFont->SetName(u"Courier New");
  FFont->SetSize(7);
  // Attached after the name and size are set, so these do not run FontChanged during construction.
  FFont->OnChange = Bind(this, &TLineNumbers::FontChanged);
}
TLineNumbers::~TLineNumbers() { delete FFont; }
TPersistent* TLineNumbers::GetOwner() { return FMemo; }

// A different font changes the digit width, so the automatic width is updated before the repaint.
void TLineNumbers::FontChanged(TObject*) {
  AdjustWidth();
  Changed();
}

void TLineNumbers::Changed() {
  if (FVisible && FMemo) FMemo->InvalidateGutter();
}

void TLineNumbers::SetVisible(Boolean V) {
  if (V == FVisible) return;
  FVisible = V;
  AdjustWidth();
  // Changed() would do nothing here when numbers are being hidden, because FVisible is already
  // false, and the old numbers would stay on screen.
  if (FMemo) FMemo->InvalidateGutter();
}
// Setter for values that AdjustWidth does not read, so a repaint is enough. Setting an equal value
// does nothing.
#define ZEL_LN_SETTER(Name, Type, Field)          \
  void TLineNumbers::Set##Name(Type V) {          \
    if (V == Field) return;                       \
    Field = V;                                    \
    Changed();                                    \
  }
ZEL_LN_SETTER(UnderColor, TColor, FUnderColor)
ZEL_LN_SETTER(Alignment, TAlignment, FAlignment)
ZEL_LN_SETTER(Margin, Integer, FMargin)
ZEL_LN_SETTER(VertAlignment, TVertAlignment, FVertAlignment)
ZEL_LN_SETTER(NumberingStyle, TLineNumberingStyle, FNumberingStyle)
#undef ZEL_LN_SETTER
void TLineNumbers::SetFirstLineNumber(Integer V) {
  FFirstLineNumber = V;
  Changed();
}
void TLineNumbers::SetNumberingStart(Integer V) {
  FNumberingStart = V;
  Changed();
}
void TLineNumbers::SetNumberingEnd(Integer V) {
  FNumberingEnd = V;
  Changed();
}
// AdjustWidth sizes the newly chosen band; the band used before keeps the width it had.
void TLineNumbers::SetBand(Integer V) {
  if (V == FBand) return;
  FBand = V;
  AdjustWidth();
  Changed();
}
void TLineNumbers::SetAutoSize(Boolean V) {
  if (V == FAutoSize) return;
  FAutoSize = V;
  AdjustWidth();
}

void TLineNumbers::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TLineNumbers*>(Source);
  if (!s) return;
  FVisible = s->FVisible;
  FUnderColor = s->FUnderColor;
  FMargin = s->FMargin;
  FAlignment = s->FAlignment;
  FVertAlignment = s->FVertAlignment;
  // Assigning the font can run FontChanged at once, while FBand and FAutoSize still hold their old
  // values. The AdjustWidth call at the end works with the copied ones.
  FFont->Assign(s->FFont);
  FBand = s->FBand;
  FFirstLineNumber = s->FFirstLineNumber;
  FNumberingStart = s->FNumberingStart;
  FNumberingEnd = s->FNumberingEnd;
  FNumberingStyle = s->FNumberingStyle;
  FAutoSize = s->FAutoSize;
  AdjustWidth();
  Changed();
}

// Line counts from 0, while NumberingStart and NumberingEnd are inclusive positions counted from
// 1; zero or less switches that limit off. Lines outside the limits get an empty text.
String TLineNumbers::GetLineNumberText(Integer Line) {
  const Integer n = Line + 1;
  if ((FNumberingStart > 0 && n < FNumberingStart) || (FNumberingEnd > 0 && n > FNumberingEnd)) return u"";
  Integer number = Line + FFirstLineNumber;
  if (FNumberingStart > 0) number -= FNumberingStart - 1;
  const String text = IntToStr(number);
  const bool caretLine = FMemo && FMemo->CaretPos().Y == Line;
  // The caret line and a line for which a collapsed range is found show their number even where
  // the style would put a mark.
  const bool special = caretLine || (FMemo && FMemo->CollapsedRanges().FindByLine(Line));
  switch (FNumberingStyle) {
    case lsBDS:
      // With this style 20 shows as "20", 15 as "-" and 13 as ".".
      if (number % 10 == 0 || special) return text;
      return number % 5 == 0 ? u"-" : u".";
    case lsEach5:
      return number % 5 == 0 || special ? text : String(u".");
    case lsOnlyCurent:
      return caretLine ? text : String();
    default:
      // The lsUser styles also end up here with the plain number, which OnGetLineNumberStr can
      // then replace.
      return text;
  }
}

void TLineNumbers::AdjustWidth() {
  if (!FAutoSize || !FVisible || !FMemo) return;
  Integer digits = 1;
  // Counts the digits of the line count: 9 lines give 1 digit, 10 give 2 and 1000 give 4.
  for (Integer c = FMemo->GetLines()->Count(); c >= 10; c /= 10) ++digits;
  // The text is measured on a temporary bitmap's canvas, so the memo's own canvas and font are
  // left alone. With 4 digits of 6 pixels each, the width becomes 4 * 6 + 2 = 26.
  TBitmap screen;
  screen.Canvas()->Font()->Assign(FFont);
  const Integer w = digits * screen.Canvas()->TextWidth(u"8") + 2;
  TGutter* g = FMemo->GetGutter();
  // Band -1 means the numbers use the whole gutter, so the gutter itself is resized. Any other
  // index without a band changes nothing.
  if (FBand == -1)
    g->SetWidth(w);
  else if (FBand >= 0 && FBand < g->GetBands()->Count())
    g->GetBands()->Items(FBand)->SetWidth(w);
}

void TLineNumbers::RegisterMembers() {
  using L = TLineNumbers;
  const PTypeInfo color = TypeInfoOf(u"TColor");
  Published<TLineNumbers>()
      .Property(u"Visible", &L::GetVisible, &L::SetVisible, Default(true))
      .Property(u"UnderColor", &L::GetUnderColor, &L::SetUnderColor, color, Default(clNone))
      .Property(u"Margin", &L::GetMargin, &L::SetMargin, Default(2))
      .Property(u"Alignment", &L::GetAlignment, &L::SetAlignment, Default(taRightJustify))
      .Property(u"VertAlignment", &L::GetVertAlignment, &L::SetVertAlignment, Default(vaCenter))
      .Property(u"Font", &L::GetFont, &L::SetFont)
      .Property(u"Band", &L::GetBand, &L::SetBand, Default(-1))
      .Property(u"FirstLineNumber", &L::GetFirstLineNumber, &L::SetFirstLineNumber, Default(1))
      .Property(u"NumberingStart", &L::GetNumberingStart, &L::SetNumberingStart, Default(-1))
      .Property(u"NumberingEnd", &L::GetNumberingEnd, &L::SetNumberingEnd, Default(-1))
      .Property(u"NumberingStyle", &L::GetNumberingStyle, &L::SetNumberingStyle, Default(lsDefault))
      .Property(u"AutoSize", &L::GetAutoSize, &L::SetAutoSize, Default(false));
}

// ---- Line states ----------------------------------------------------------------------------

TPersistent* TLineStateDisplay::GetOwner() { return FMemo; }
void TLineStateDisplay::Changed() {
  if (FMemo) FMemo->InvalidateGutter();
}
void TLineStateDisplay::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TLineStateDisplay*>(Source);
  if (!s) return;
  FBand = s->FBand;
  FUnchangedColor = s->FUnchangedColor;
  FModifiedColor = s->FModifiedColor;
  FNewColor = s->FNewColor;
  FSavedColor = s->FSavedColor;
  Changed();
}
// clNone means that the state has no colour of its own; PaintGutterBands then keeps the normal
// colour of the band. Unknown states are treated the same way.
TColor TLineStateDisplay::StateColor(Integer State) const {
  switch (State) {
    case 0: return FUnchangedColor;
    case 1: return FModifiedColor;
    case 2: return FNewColor;
    case 3: return FSavedColor;
    default: return clNone;
  }
}
void TLineStateDisplay::RegisterMembers() {
  using D = TLineStateDisplay;
  const PTypeInfo color = TypeInfoOf(u"TColor");
  Published<TLineStateDisplay>()
      .Property(u"Band", &D::GetBand, &D::SetBand, Default(-1))
      .Property(u"UnchangedColor", &D::GetUnchangedColor, &D::SetUnchangedColor, color, Default(clNone))
      .Property(u"ModifiedColor", &D::GetModifiedColor, &D::SetModifiedColor, color, Default(clYellow))
      .Property(u"NewColor", &D::GetNewColor, &D::SetNewColor, color, Default(clGreen))
      .Property(u"SavedColor", &D::GetSavedColor, &D::SetSavedColor, color, Default(clNavy));
}

// ---- The memo's gutter operations -------------------------------------------------------------

void TCustomSyntaxMemo::InvalidateGutter() {
  // Without a visible gutter or a window there is nothing to repaint. The rectangle below covers
  // only the part left of the text area, over the full client height.
  if (!FGutter || !FGutter->GetVisible() || !HasWindow()) return;
  const RECT r{0, 0, FTextAreaOffsets.Left, ClientHeight()};
  InvalidateRect(Handle(), &r, FALSE);
}

// The handler runs even when the text is empty, so it can supply a label for a line that the
// limits or the style leave blank.
void TCustomSyntaxMemo::GetLineNumberStr(Integer Line, String& S) {
  S = FLineNumbers->GetLineNumberText(Line);
  if (OnGetLineNumberStr) OnGetLineNumberStr(this, Line, S);
}

// Called from the destructor of a gutter object. It removes each occurrence of Obj, so no entry is
// left pointing at a freed object.
void TCustomSyntaxMemo::ForgetLineObject(TCustomGutterObject* Obj) {
  if (FDestroying) return;
  FLineObjects.erase(std::remove(FLineObjects.begin(), FLineObjects.end(), Obj), FLineObjects.end());
}

// Gathers the objects shown on Line into FLineObjects and sets each ImageRect in client
// coordinates. The list order matters: it decides the stacking of automatic images, the drawing
// order and which object gets a click first.
void TCustomSyntaxMemo::CollectLineObjects(Integer Line) {
  TGutterObjects* objs = FGutter->GetObjects();
  TLineInfo* info = Line >= 0 && Line < GetLines()->Count() ? GetLineInfo(Line) : nullptr;
  const Integer rows = info ? info->RowCount() : 1;
  const Integer lb = FGutter->GetLineBreakObj();
  if (rows > 1 && lb >= 0 && lb < objs->Count()) {
    // SubLine -2 marks the line break object: PaintGutterLine draws it on each wrapped row after
    // the first. It is added only when the line has more than one row.
    objs->Items(lb)->SetSubLine(-2);
    FLineObjects.push_back(objs->Items(lb));
  }
  for (Integer i = 0; i < objs->Count(); ++i)
    if (objs->Items(i)->CheckLine(Line)) FLineObjects.push_back(objs->Items(i));
  if (OnGetGutterImage) {
    // The handler works on a copy of the list and may add, remove or reorder entries. What it
    // leaves replaces FLineObjects, without null entries and objects of other classes. Added
    // objects that belong to no collection are deleted by ReleaseLineObjects.
    TList list;
    for (TCustomGutterObject* o : FLineObjects) list.Add(o);
    OnGetGutterImage(this, Line, &list);
    FLineObjects.clear();
    for (Integer i = 0; i < list.Count(); ++i)
      if (auto* o = dynamic_cast<TCustomGutterObject*>(static_cast<TObject*>(list.Get(i)))) FLineObjects.push_back(o);
  }
  Integer top = 0, bottom = 0;
  LineTopBottom(Line, top, bottom);
  auto rowTop = [&](Integer Row) {
    Integer y = top;
    for (Integer i = 0; i < Row && info; ++i) y += info->RowHeight(i);
    return y;
  };
  for (size_t k = 0; k < FLineObjects.size(); ++k) {
    TCustomGutterObject* o = FLineObjects[k];
    TCustomImageList* il = o->ImagesOf(FGutter);
    if (!il || o->GetImageIndex() < 0 || o->GetImageIndex() >= il->Count()) {
      // The object stays in the list, but the empty rectangle keeps it from being drawn or hit.
      o->ImageRect = TRect{0, 0, 0, 0};
      continue;
    }
    Integer l, r;
    FGutter->GetBandBounds(o->GetBand(), l, r);
    Integer x;
    // Margin -1 asks for automatic placement. Three such objects in a band starting at 0, with
    // images 16 pixels wide, get x = 35, 18 and 1 in list order.
    if (o->GetMargin() == -1) {
      x = l + 1;
      // Automatic images stack from right to left: later ones stand leftmost.
      for (size_t j = k + 1; j < FLineObjects.size(); ++j) {
        TCustomGutterObject* p = FLineObjects[j];
        if (p->GetBand() != o->GetBand() || p->GetMargin() != -1) continue;
        // Only images sharing a row need to make room for each other. The line break object
        // appears on the rows after the first, so it also counts objects with a SubLine above 0.
        if (p->GetSubLine() != o->GetSubLine() && !(o->GetSubLine() == -2 && p->GetSubLine() > 0)) continue;
        if (TCustomImageList* pl = p->ImagesOf(FGutter)) x += pl->GetWidth() + 1;
      }
    } else {
      x = l + o->GetMargin();
    }
    Integer t = top, b = bottom;
    if (o->GetSubLine() >= 0 && o->GetSubLine() < rows) {
      t = rowTop(o->GetSubLine());
      b = t + info->RowHeight(o->GetSubLine());
    }
    // Centres the image between t and b. For a row from 20 to 36 and an image 12 pixels high, y is
    // (20 + 36 - 12) / 2 = 22.
    const Integer y = (t + b - il->GetHeight()) / 2;
    o->ImageRect = TRect{x, y, x + il->GetWidth(), y + il->GetHeight()};
  }
}

// Deletes the objects that belong to no collection, since nothing else here owns them; the others
// stay with their collections. The swap empties the member first, so FLineObjects never holds a
// pointer that was just deleted.
void TCustomSyntaxMemo::ReleaseLineObjects() {
  std::vector<TCustomGutterObject*> list;
  list.swap(FLineObjects);
  for (TCustomGutterObject* o : list)
    if (!o->Collection()) delete o;
}

// Fills the background from left to right and cuts the bands off at the gutter width. With widths
// 10 and 30 in a gutter of 30, the second band is painted from 10 to 30 and nothing remains to
// fill.
void TCustomSyntaxMemo::PaintGutterBands(Integer Line, Integer Top, TCanvas* Canvas, Integer Bottom) {
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsSolid);
  const Integer gw = FGutter->GetWidth();
  TGutterBands* bands = FGutter->GetBands();
  Integer left = 0;
  for (Integer i = 0; i < bands->Count(); ++i) {
    TGutterBand* b = bands->Items(i);
    if (b->GetWidth() <= 0) continue;
    const Integer right = std::min(left + b->GetWidth(), gw);
    if (left >= right) return;
    // The colour of the line state wins over the band's colour, which wins over the gutter's.
    TColor c = b->GetColor() != clNone ? b->GetColor() : FGutter->GetColor();
    if (i == FLineStateDisplay->GetBand() && Line != -1 && Line < GetLines()->Count()) {
      const TColor s = FLineStateDisplay->StateColor(GetLines()->LineState(Line));
      if (s != clNone) c = s;
    }
    const TRect r{left, Top, right, Bottom};
    if (b->GetGradient()) {
      GradientFill(Canvas, r, c, b->GetGradientRight(), false);
    } else {
      Canvas->Brush()->SetColor(c);
      Canvas->FillRect(r);
    }
    if (b->GetLeftBound() != clNone) {
      Canvas->Pen()->SetColor(b->GetLeftBound());
      Canvas->MoveTo(left, Top);
      Canvas->LineTo(left, Bottom);
    }
    if (b->GetRightBound() != clNone) {
      Canvas->Pen()->SetColor(b->GetRightBound());
      // The right edge of the rectangle is exclusive, so the last pixel column of the band is
      // right - 1.
      Canvas->MoveTo(right - 1, Top);
      Canvas->LineTo(right - 1, Bottom);
    }
    left += b->GetWidth();
    if (left >= gw) return;
  }
  // Reached only if the bands end before the gutter does, or there are none; the rest gets the
  // gutter colour.
  Canvas->Brush()->SetColor(FGutter->GetColor());
  Canvas->FillRect(TRect{left, Top, gw, Bottom});
}

// Draws one line's part of the gutter in layers: bands, number, images, fold line, button.
// FLineObjects must already be collected for Line. FoldState 0 or more draws a button, -1 or -2
// only the fold line, and lower values neither.
void TCustomSyntaxMemo::PaintGutterLine(Integer Top, Integer Bottom, Integer FoldState, Integer Line) {
  TCanvas* memoCanvas = Canvas();
  TBitmap* buf = FGutter->Buffer();
  // The gutter's own buffer is skipped when the memo is already double buffered.
  const bool buffered = buf && !DoubleBuffered();
  const Integer gw = FGutter->GetWidth();
  if (gw <= 0 || Bottom <= Top) return;
  TCanvas* cv = memoCanvas;
  // The buffer is only as high as the line, so positions move up by Top. A line from 120 to 136 is
  // drawn from 0 to 16, and the image rectangles, kept in client coordinates, lose 120 as well.
  const Integer shift = buffered ? Top : 0;
  if (buffered) {
    buf->SetWidth(gw);
    buf->SetHeight(Bottom - Top);
    cv = buf->Canvas();
  }
  const Integer top = Top - shift, bottom = Bottom - shift;
  PaintGutterBands(Line, top, cv, bottom);
  // A clear brush keeps the text from painting a background box over the bands.
  cv->Brush()->SetStyle(bsClear);
  // The number, unless an image or a fold button covers it.
  bool covered = FoldState >= 0;
  for (TCustomGutterObject* o : FLineObjects)
    if (o->GetImageIndex() != -1) covered = true;
  if (FLineNumbers->GetVisible() && Line >= 0 && (!covered || FLineNumbers->GetUnderColor() != clNone)) {
    cv->Font()->Assign(FLineNumbers->GetFont());
    // A covered number is drawn only if UnderColor is set, and then in that colour instead of the
    // font's.
    if (covered) cv->Font()->SetColor(FLineNumbers->GetUnderColor());
    String s;
    GetLineNumberStr(Line, s);
    if (!s.empty()) {
      Integer l, r;
      FGutter->GetBandBounds(FLineNumbers->GetBand(), l, r);
      const TSize e = cv->TextExtent(s);
      const Integer m = FLineNumbers->GetMargin();
      const Integer x = FLineNumbers->GetAlignment() == taLeftJustify    ? l + m
                        : FLineNumbers->GetAlignment() == taRightJustify ? r - m - e.cx
                                                                         : (l + r - e.cx) / 2;
      const Integer y = FLineNumbers->GetVertAlignment() == vaTop      ? top
                        : FLineNumbers->GetVertAlignment() == vaBottom ? bottom - e.cy
                                                                       : (top + bottom - e.cy) / 2;
      cv->TextOut(x, y, s);
    }
  }
  // The images of the line's objects.
  TLineInfo* info = Line >= 0 && Line < GetLines()->Count() ? GetLineInfo(Line) : nullptr;
  for (TCustomGutterObject* o : FLineObjects) {
    TCustomImageList* il = o->ImagesOf(FGutter);
    if (!il || RectEmpty(o->ImageRect)) continue;
    // The line break object uses only Left and the height of its ImageRect; the vertical position
    // is worked out anew for each row, skipping row 0.
    if (o->GetSubLine() == -2 && info) {
      Integer rt = top;
      for (Integer k = 0; k < info->RowCount(); ++k) {
        const Integer rh = info->RowHeight(k);
        if (k > 0) il->Draw(cv, o->ImageRect.Left, rt + (rh - o->ImageRect.Height()) / 2, o->GetImageIndex(), true);
        rt += rh;
      }
    } else {
      il->Draw(cv, o->ImageRect.Left, o->ImageRect.Top - shift, o->GetImageIndex(), true);
    }
  }
  const TRect b = FGutter->ExpandButtonRect(top, bottom);
  if (FoldState >= -2 && FGutter->GetShowCollapseLine()) {
    const Integer x = (b.Left + b.Right) / 2;
    cv->Pen()->Assign(FGutter->GetCollapsePen());
    Integer y0 = top;
    // The fold line starts at the middle of the button if nothing above connects to it: on the
    // first line, or when the previous shown line has state -3 and so no fold line. Otherwise it
    // runs from the top edge.
    if (FoldState >= 0 && (Line == 0 || LineCollapseState(PrevShownLine(Line)) == -3)) y0 = (top + bottom) / 2;
    cv->MoveTo(x, y0);
    cv->LineTo(x, bottom);
    // State -1 adds a short stroke to the right at the bottom, raised by the pen width to stay
    // inside the line.
    if (FoldState == -1) {
      const Integer pw = FGutter->GetCollapsePen()->GetWidth();
      cv->MoveTo(x, bottom - pw);
      cv->LineTo(b.Right, bottom - pw);
    }
  }
  if (FoldState >= 0) {
    TBitmap* btn = FGutter->GetExpandButtons();
    if (btn->Empty()) {
      cv->Font()->Assign(GetFont());
      cv->TextOut(b.Left, b.Top, FoldState == 1 ? u"+" : u"-");
    } else {
      const Integer w = btn->GetWidth() / 2, h = btn->GetHeight();
      // The bottom left pixel of the bitmap gives the transparent colour. State 0 takes the left
      // picture and higher states the right one: with an 18 pixel bitmap, state 1 copies from x =
      // 9.
      const TColor t = btn->Canvas()->Pixels(0, h - 1);
      TransparentBlt(cv->GetHandle(), b.Left, b.Top, w, h, btn->Canvas()->GetHandle(), w * std::min(FoldState, 1), 0, w,
                     h, static_cast<UINT>(ColorToRGB(t)));
    }
  }
  // The buffer is copied to the line's real position. When drawing went straight to the memo's
  // canvas, its brush is set back to solid instead, because it was made clear above.
  if (buffered)
    memoCanvas->Draw(0, Top, buf);
  else
    memoCanvas->Brush()->SetStyle(bsSolid);
}

// Skips lines that are not shown, so the fold line is matched with the line that is visibly above.
// The result is -1 if there is none.
Integer TCustomSyntaxMemo::PrevShownLine(Integer Line) {
  for (Integer l = Line - 1; l >= 0; --l)
    if (IsLineShown(l)) return l;
  return -1;
}

// Offers the click first to the objects under the mouse, then to the gutter's popup menu, then to
// OnGutterClick, and finally moves the caret. An object that has no handler for this button lets
// the click pass on.
void TCustomSyntaxMemo::GutterClick(Integer Line, TMouseButton Button, TShiftState Shift, TPoint XY) {
  CollectLineObjects(Line);
  // The destructor releases the collected objects on each return below, and also when a handler
  // throws.
  struct TRelease {
    TCustomSyntaxMemo* M;
    ~TRelease() { M->ReleaseLineObjects(); }
  } release{this};
  // The loop walks a copy, so changes that a handler makes to FLineObjects do not disturb it.
  for (TCustomGutterObject* o : std::vector<TCustomGutterObject*>(FLineObjects)) {
    if (RectEmpty(o->ImageRect) || !PtInRect(&o->ImageRect, XY)) continue;
    if (Button == mbLeft && o->OnClick) {
      o->OnClick(o, Line, Shift);
      return;
    }
    if (Button == mbRight && o->GetPopupMenu()) {
      const TPoint p = ClientToScreen(XY);
      o->GetPopupMenu()->Popup(p.X, p.Y);
      return;
    }
  }
  if (Button == mbRight && FGutter->GetPopupMenu()) {
    const TPoint p = ClientToScreen(XY);
    FGutter->GetPopupMenu()->Popup(p.X, p.Y);
    return;
  }
  if (OnGutterClick) OnGutterClick(this, Line, Button, Shift, XY);
  // The caret moves after OnGutterClick has run, and the line is checked against the current count
  // because the click may be below the last line. The caret goes to column 0 with the selection
  // cleared.
  if (Button == mbLeft && FGutter->MouseMovesCaret(XY.X) && Line >= 0 && Line < GetLines()->Count()) {
    ResetSelection();
    SetCaretPos(TPoint{0, Line});
  }
}

// The first object hit decides the cursor, then the band, then the gutter. Objects without a
// collection are passed over here.
TCursor TCustomSyntaxMemo::GutterCursor(Integer Line, TPoint XY) {
  CollectLineObjects(Line);
  TCursor c = FGutter->GetCursor();
  bool decided = false;
  for (TCustomGutterObject* o : FLineObjects)
    if (o->Collection() && !RectEmpty(o->ImageRect) && PtInRect(&o->ImageRect, XY)) {
      // The value is taken before ReleaseLineObjects runs, as the object must not be read after
      // that.
      c = o->GetCursor();
      decided = true;
      break;
    }
  ReleaseLineObjects();
  if (decided) return c;
  const Integer b = FGutter->BandAtPos(XY.X);
  return b >= 0 ? FGutter->GetBands()->Items(b)->GetCursor() : FGutter->GetCursor();
}

void vqGutter_Initialize() {
  const String unit = u"vqGutter";
  DeclareEnumType<TLineNumberingStyle>(
      u"TLineNumberingStyle", {u"lsDefault", u"lsBDS", u"lsEach5", u"lsOnlyCurent", u"lsUser1", u"lsUser2", u"lsUser3"},
      unit);
  // The results of these calls are not used; they are made for the type information they set up
  // for the event types.
  TOnCheckLine::TypeInfo();
  TOnGutterObjectClick::TypeInfo();
  TGetGutterImageEvent::TypeInfo();
  TGutterClickEvent::TypeInfo();
}

void TCustomSyntaxMemo::GutterMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const Integer line = ClientToCaret(X, Y).Y;
  Integer top = 0, bottom = 0;
  LineTopBottom(line, top, bottom);
  // The test on Y rejects a click outside the line's own height, even if ClientToCaret assigned it
  // to that line.
  const bool inText = line >= 0 && line < GetLines()->Count() && Y >= top && Y < bottom;
  if (Button == mbLeft && inText && LineCollapseState(line) >= 0) {
    // The same function places the button when painting, so the clickable area matches the
    // picture.
    const TRect b = FGutter->ExpandButtonRect(top, bottom);
    if (PtInRect(&b, TPoint{X, Y})) {
      // Ctrl toggles the nested ranges too. If the toggle reports false, the click is handled as
      // an ordinary gutter click.
      if (Shift.Contains(ssCtrl) ? ToggleNested(line) : ToggleCollapse(line)) return;
    }
  }
  GutterClick(line, Button, Shift, TPoint{X, Y});
}
