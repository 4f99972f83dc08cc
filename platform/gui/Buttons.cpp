/*
 * Implements two buttons that show a glyph beside a caption: TSpeedButton, a graphic control that
 * can stay down as part of a group, and TBitBtn, a push button with stock kinds. Both paint
 * through DrawGlyphAndCaption, which cuts the image for the current state out of a strip, asks
 * CalcButtonLayout for the positions and draws. Each button owns its glyph bitmap and listens to
 * its OnChange, where GlyphChanged works out how many images the strip holds. In a speed button
 * FDown is the lasting state and FState the look derived from it and from the mouse;
 * UpdateExclusive keeps the buttons of a group in step.
 */
#include "platform/gui/Buttons.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TSpeedButton, u"Buttons")
ZEL_IMPLEMENT_CLASS(TBitBtn, u"Buttons")

namespace {

// DT_VCENTER takes effect only together with DT_SINGLELINE.
constexpr UINT CaptionFlags = DT_SINGLELINE | DT_VCENTER | DT_CENTER;

// Measures without drawing (DT_CALCRECT), using the font the canvas holds at that moment, so the
// caller must set the font first. An empty caption gives 0 by 0, which CalcButtonLayout takes as
// no text.
TSize CaptionSize(TCanvas* C, const String& Caption) {
  if (Caption.empty()) return TSize{0, 0};
  TRect R = Rect(0, 0, 1000, 1000);
  DrawText(C->GetHandle(), Caption, &R, DT_SINGLELINE | DT_CALCRECT);
  return TSize{R.Width(), R.Height()};
}

// Image Index (0-based) of the strip, or nullptr when the strip has no such image.
// The copy is transparent by its bottom-left pixel.
TBitmap* GlyphImage(TBitmap* Glyph, Integer NumGlyphs, Integer Index) {
  // The caller owns the returned bitmap and must delete it. For a 36x18 strip of two images, W is
  // 18 and Index 1 copies the columns from 18 up to 36.
  if (Glyph->Empty() || Index >= NumGlyphs) return nullptr;
  const Integer W = Glyph->Width() / NumGlyphs, H = Glyph->Height();
  // A strip with fewer columns than images divides to 0, for example 3 / 4.
  if (W <= 0) return nullptr;
  auto* B = new TBitmap();
  B->SetSize(W, H);
  B->Canvas()->CopyRect(Rect(0, 0, W, H), Glyph->Canvas(), Rect(Index * W, 0, Index * W + W, H));
  // The pixel is read from the strip and not from the copy, so all images of a strip share the
  // transparent colour of the first one.
  B->SetTransparentColor(Glyph->Canvas()->GetPixel(0, H - 1));
  B->SetTransparent(true);
  return B;
}

// The disabled look made from the up image: every dark pixel becomes the shadow
// colour with a highlight one pixel down and right; the rest is transparent.
TBitmap* EmbossedImage(TBitmap* Up) {
  const Integer W = Up->Width(), H = Up->Height();
  const TColor Clear = Up->GetTransparentColor();
  auto* B = new TBitmap();
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(Clear);
  B->Canvas()->FillRect(Rect(0, 0, W, H));
  const LongInt ClearRGB = ColorToRGB(Clear);
  // A pixel is dark when its weighted brightness is below 192 of 255; the transparent colour never
  // is. Pure green gives 255 * 59 / 100 = 150 and is dark, pure yellow gives 226 and is dropped
  // from the embossed image. Red sits in the low byte of the colour.
  auto Dark = [&](Integer X, Integer Y) {
    const LongInt P = Up->Canvas()->GetPixel(X, Y);
    if (P == ClearRGB) return false;
    const Integer R = P & 0xFF, G = (P >> 8) & 0xFF, Bl = (P >> 16) & 0xFF;
    return (R * 30 + G * 59 + Bl * 11) / 100 < 192;
  };
  // The highlights go in first, so that the shadow pass can overwrite those that land on another
  // dark pixel. In one loop a highlight would cover the shadow of a pixel already drawn or be
  // covered by chance of order. The bounds test drops highlights that would fall outside the
  // image.
  for (Integer Y = 0; Y < H; ++Y)
    for (Integer X = 0; X < W; ++X)
      if (Dark(X, Y) && X + 1 < W && Y + 1 < H) B->Canvas()->SetPixel(X + 1, Y + 1, clBtnHighlight);
  for (Integer Y = 0; Y < H; ++Y)
    for (Integer X = 0; X < W; ++X)
      if (Dark(X, Y)) B->Canvas()->SetPixel(X, Y, clBtnShadow);
  B->SetTransparentColor(Clear);
  B->SetTransparent(true);
  return B;
}

// Draws the glyph image for State and the caption, laid out in Client; Offset moves
// both (a pushed button).
void DrawGlyphAndCaption(TCanvas* C, TBitmap* Glyph, Integer NumGlyphs, TButtonState State, const String& Caption,
                         TFont* Font, Boolean Enabled, const TRect& Client, TButtonLayout Layout, Integer Margin,
                         Integer Spacing, Integer Offset) {
  // Image slots: 0 up, 1 disabled, 2 clicked, 3 down; a missing one falls back to up.
  Integer Slot = State == bsDisabled ? 1 : State == bsDown ? 2 : State == bsExclusive ? 3 : 0;
  // GlyphImage returns nullptr when the strip has no such slot. A single-image glyph on a disabled
  // button asks for slot 1, gets nothing and falls back to an embossed copy of slot 0; a two-image
  // glyph on a pressed button asks for slot 2 and shows the plain up image.
  TBitmap* Image = Glyph->Empty() ? nullptr : GlyphImage(Glyph, NumGlyphs, Slot);
  if (!Image && !Glyph->Empty()) {
    Image = GlyphImage(Glyph, NumGlyphs, 0);
    if (Image && State == bsDisabled) {
      TBitmap* E = EmbossedImage(Image);
      delete Image;
      Image = E;
    }
  }
  // Must come before CaptionSize, which measures with the canvas font.
  C->SetFont(Font);
  const TSize GS = Image ? TSize{Image->Width(), Image->Height()} : TSize{0, 0};
  const TSize TS = CaptionSize(C, Caption);
  TButtonLayoutResult L = CalcButtonLayout(Client, GS, TS, Layout, Margin, Spacing);
  if (Image) {
    C->Draw(L.GlyphPos.X + Offset, L.GlyphPos.Y + Offset, Image);
    // The image was made for this one call, either by GlyphImage or by EmbossedImage, and is freed
    // here.
    delete Image;
  }
  if (!Caption.empty()) {
    TRect T = L.TextRect;
    OffsetRect(&T, Offset, Offset);
    // A clear brush keeps the text from painting a background box over the button face.
    C->Brush()->SetStyle(bsClear);
    stdctrls_detail::DrawControlText(C, Caption, T, CaptionFlags, Enabled);
  }
}

}  // namespace

// Margin and Spacing apply along the axis on which glyph and text follow each other: the width for
// left and right layouts, the height for top and bottom. On the other axis both parts are centred
// on their own. With a width of 100, a glyph of 18, a text of 30, Margin -1 and Spacing 4, the
// margin becomes (100 - 18 - 30 - 4) / 2 = 24, so with blGlyphLeft the glyph starts at 24 and the
// text spans 46 to 76. Content larger than the client gives a negative margin and sticks out at
// both ends.
TButtonLayoutResult CalcButtonLayout(const TRect& Client, TSize GlyphSize, TSize TextSize, TButtonLayout Layout,
                                     Integer Margin, Integer Spacing) {
  const Boolean Across = Layout == blGlyphLeft || Layout == blGlyphRight;
  const Integer Avail = Across ? Client.Width() : Client.Height();
  const Integer G = Across ? GlyphSize.cx : GlyphSize.cy;
  const Integer T = Across ? TextSize.cx : TextSize.cy;
  // With one part absent there is no gap to keep, so the remaining part is centred or placed by
  // Margin alone.
  if (G == 0 || T == 0) Spacing = 0;
  if (Margin < 0) {
    // Centred: a negative spacing shares the free space evenly between the ends and the gap.
    if (Spacing < 0) {
      // With 52 pixels free, the spacing is 52 / 3 = 17 and the margin (52 - 17) / 2 = 17; the
      // pixel lost in the division ends up at the far end.
      Spacing = (G == 0 || T == 0) ? 0 : (Avail - G - T) / 3;
      Margin = (Avail - G - T - Spacing) / 2;
    } else {
      Margin = (Avail - G - T - Spacing) / 2;
    }
  } else if (Spacing < 0) {
    // A fixed margin stays, and what is left is split between the gap and the far end: with a
    // width of 100, Margin 10, glyph 18 and text 30, the spacing is 42 / 2 = 21.
    Spacing = (G == 0 || T == 0) ? 0 : (Avail - Margin - G - T) / 2;
  }
  TButtonLayoutResult R;
  const Integer CX = Client.Left + (Client.Width() - GlyphSize.cx) / 2;
  const Integer CY = Client.Top + (Client.Height() - GlyphSize.cy) / 2;
  const Integer TX = Client.Left + (Client.Width() - TextSize.cx) / 2;
  const Integer TY = Client.Top + (Client.Height() - TextSize.cy) / 2;
  switch (Layout) {
    case blGlyphLeft:
      R.GlyphPos = Point(Client.Left + Margin, CY);
      R.TextRect = Rect(Client.Left + Margin + G + Spacing, TY, Client.Left + Margin + G + Spacing + TextSize.cx,
                        TY + TextSize.cy);
      break;
    // Mirrors blGlyphLeft: Margin is measured from the right edge, and the text ends Spacing
    // pixels before the glyph starts.
    case blGlyphRight:
      R.GlyphPos = Point(Client.Right - Margin - G, CY);
      R.TextRect = Rect(Client.Right - Margin - G - Spacing - TextSize.cx, TY, Client.Right - Margin - G - Spacing,
                        TY + TextSize.cy);
      break;
    case blGlyphTop:
      R.GlyphPos = Point(CX, Client.Top + Margin);
      R.TextRect = Rect(TX, Client.Top + Margin + G + Spacing, TX + TextSize.cx,
                        Client.Top + Margin + G + Spacing + TextSize.cy);
      break;
    case blGlyphBottom:
      R.GlyphPos = Point(CX, Client.Bottom - Margin - G);
      R.TextRect = Rect(TX, Client.Bottom - Margin - G - Spacing - TextSize.cy, TX + TextSize.cx,
                        Client.Bottom - Margin - G - Spacing);
      break;
  }
  return R;
}

// ---- TSpeedButton ---------------------------------------------------------------
TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // csCaptureMouse keeps move and release messages coming after the pointer has left the button,
  // which MouseMove and MouseUp rely on.
  FControlStyle = {csCaptureMouse, csDoubleClicks};
  SetBounds(0, 0, 23, 22);
  FGlyph = new TBitmap();
  FGlyph->OnChange = Bind(this, &TSpeedButton::GlyphChanged);
  FParentFont = true;
}

TSpeedButton::~TSpeedButton() { delete FGlyph; }

void TSpeedButton::RegisterMembers() {
  // GroupIndex stands before Down because SetDown turns true into false while the group is 0;
  // values applied in this order set the group first.
  Published<TSpeedButton>()
      .Property(u"AllowAllUp", &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp, Default(false))
      .Property(u"GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex, Default(0))
      .Property(u"Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown, Default(false))
      .Property(u"Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat, Default(false))
      .Property(u"Glyph", &TSpeedButton::GetGlyph, &TSpeedButton::SetGlyph)
      .Property(u"Layout", &TSpeedButton::GetLayout, &TSpeedButton::SetLayout, Default(blGlyphLeft))
      .Property(u"Margin", &TSpeedButton::GetMargin, &TSpeedButton::SetMargin, Default(-1))
      .Property(u"NumGlyphs", &TSpeedButton::GetNumGlyphs, &TSpeedButton::SetNumGlyphs, TypeInfoOf(u"TNumGlyphs"),
                Default(1))
      .Property(u"Spacing", &TSpeedButton::GetSpacing, &TSpeedButton::SetSpacing, Default(4))
      .Property(u"Transparent", &TSpeedButton::GetTransparent, &TSpeedButton::SetTransparent, Default(true));
}

// Skips the guess while csReading is set, so a glyph being read does not change the image count.
void TSpeedButton::GlyphChanged(TObject*) {
  // A strip whose width is a multiple of its height holds that many images.
  if (!FGlyph->Empty() && FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0 &&
      !ComponentState().Contains(csReading)) {
    // A 32x16 strip gives 2. An 80x16 strip gives 5, which is out of range and leaves the count as
    // it was.
    const Integer N = FGlyph->Width() / FGlyph->Height();
    if (N >= 1 && N <= 4) FNumGlyphs = N;
  }
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(Boolean Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(Integer Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  // Only a grouped button can stay down, so leaving the group releases it.
  if (FGroupIndex == 0 && FDown) {
    FDown = false;
    FState = bsUp;
    Invalidate();
  }
  // Joining a group while down raises the button that was down there, and the group takes over
  // this button's AllowAllUp.
  UpdateExclusive();
}

void TSpeedButton::SetDown(Boolean Value) {
  // A button without a group has no lasting down state, so a request for one is turned into up.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // Value can only be false here. Without AllowAllUp a group must keep one button down, so the
  // down button refuses to go up by itself; it is released when another one goes down and
  // UpdateExclusive clears its FDown directly. Loading is exempt.
  if (FDown && !FAllowAllUp && !ComponentState().Contains(csLoading)) return;
  FDown = Value;
  if (Value) {
    // Coming from bsDown the button already looks pushed, so a repaint is requested only from
    // bsUp.
    if (FState == bsUp) Invalidate();
    FState = bsExclusive;
  } else {
    FState = bsUp;
    Repaint();
  }
  // FDown is already set at this point, as UpdateExclusive reads it to decide whether to raise the
  // others.
  if (Value) UpdateExclusive();
}

void TSpeedButton::SetFlat(Boolean Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TSpeedButton::SetMargin(Integer Value) {
  // Every negative value is stored as -1, which CalcButtonLayout takes as centred.
  Value = std::max(Value, -1);
  if (Value == FMargin) return;
  FMargin = Value;
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs Value) {
  // Keeps the count at 1 or more, since GlyphImage divides the strip width by it.
  Value = std::clamp(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Invalidate();
}

void TSpeedButton::SetSpacing(Integer Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TSpeedButton::SetTransparent(Boolean Value) {
  if (Value == FTransparent) return;
  // Has a visible effect on a flat button only; Paint fills the face of a button that is not flat
  // in either case.
  FTransparent = Value;
  Invalidate();
}

// Tells the other buttons of the parent in the same group that this one went down
// (they go up) and what the group's AllowAllUp is now.
void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !FParent) return;
  for (Integer I = 0; I < FParent->ControlCount(); ++I) {
    auto* B = dynamic_cast<TSpeedButton*>(FParent->Controls(I));
    if (!B || B == this || B->FGroupIndex != FGroupIndex) continue;
    // Writes the fields directly, because SetDown would refuse to raise a button whose AllowAllUp
    // is off.
    if (FDown && B->FDown) {
      B->FDown = false;
      B->FState = bsUp;
      B->Invalidate();
    }
    B->FAllowAllUp = FAllowAllUp;
  }
}

void TSpeedButton::Loaded() {
  TGraphicControl::Loaded();
  // FState is not published, so the look is derived again from the loaded FDown.
  if (FDown) FState = bsExclusive;
  UpdateExclusive();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // A button that is already down keeps its look, but the drag still starts so that the release
  // can raise it.
  if (!FDown) {
    FState = bsDown;
    Repaint();
  }
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // Coordinates are relative to the control, so a width of 23 accepts X from 0 to 22.
  const Boolean Inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  // Away from the button the look returns to its resting state, which shows that a release there
  // will not click; coming back inside presses it again.
  TButtonState NewState = FDown ? bsExclusive : bsUp;
  if (Inside && !FDown) NewState = bsDown;
  if (NewState != FState) {
    FState = NewState;
    Repaint();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging || Button != mbLeft) return;
  // Ends the drag before the state changes and before Click runs, so a handler finds the button
  // with its press finished and FDown final.
  FDragging = false;
  const Boolean Inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  if (FGroupIndex == 0) {
    FState = bsUp;
    Invalidate();
  } else if (Inside) {
    SetDown(!FDown);
    // SetDown may refuse, so the look follows FDown and not the request. Clicking the down button
    // of a group without AllowAllUp leaves it down, and the click still happens.
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  } else {
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  }
  // The click is the graphic control's own (csClickEvents is off: a group button is
  // clicked once even when the release leaves it down).
  if (Inside) Click();
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      // The hover flag is kept for every button, but it changes the look of flat ones alone, hence
      // the narrower condition for the repaint.
      FMouseInControl = true;
      if (FFlat && Enabled()) Invalidate();
      break;
    case CM_MOUSELEAVE:
      FMouseInControl = false;
      if (FFlat && Enabled()) Invalidate();
      break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED: Invalidate(); break;
    case CM_CANCELMODE:
      // Drops a press in progress: with FDragging cleared, a later release neither clicks nor
      // toggles the button.
      if (FDragging) {
        FDragging = false;
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
      }
      break;
    default: break;
  }
  // Every message goes on to the base class, including those handled above.
  TGraphicControl::Dispatch(Message);
}

void TSpeedButton::Paint() {
  TCanvas* C = FCanvas;
  TRect R = ClientRect();
  // The disabled look is settled at paint time. When the button is enabled again, FState is
  // rebuilt from FDown, so a group button that was down comes back down.
  if (!Enabled()) FState = bsDisabled;
  else if (FState == bsDisabled) FState = FDown ? bsExclusive : bsUp;
  const Boolean Pushed = FState == bsDown || FState == bsExclusive;
  // A flat transparent button skips the fill, and what lies behind it stays visible.
  if (!FFlat || !FTransparent) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
  }
  if (FFlat) {
    // A flat button has a frame while pushed, under the mouse or in the designer; swapping the two
    // colours makes the frame look sunken.
    if (Pushed || (FMouseInControl && Enabled()) || ComponentState().Contains(csDesigning)) {
      // Frame3D shrinks the rectangle it is given, so it gets a copy; the steps below still need R
      // whole.
      TRect F = R;
      Frame3D(C, F, Pushed ? clBtnShadow : clBtnHighlight, Pushed ? clBtnHighlight : clBtnShadow, 1);
    }
  } else {
    TRect F = R;
    DrawFrameControl(C->GetHandle(), &F, DFC_BUTTON, DFCS_BUTTONPUSH | (Pushed ? DFCS_PUSHED : 0));
  }
  // A button held down by its group shows a dithered face (not while pressed).
  if (FState == bsExclusive && !(FFlat && FMouseInControl)) {
    TBitmap Pattern;
    Pattern.SetSize(8, 8);
    for (Integer Y = 0; Y < 8; ++Y)
      for (Integer X = 0; X < 8; ++X) Pattern.Canvas()->SetPixel(X, Y, (X + Y) % 2 ? clBtnFace : clBtnHighlight);
    C->Brush()->SetBitmap(&Pattern);
    // The inset of 2 pixels leaves the frame untouched.
    C->FillRect(Rect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2));
    // Pattern is a local bitmap, so the brush must let go of it before the block ends.
    C->Brush()->SetBitmap(nullptr);
  }
  TRect Inner = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  DrawGlyphAndCaption(C, FGlyph, FNumGlyphs, FState, Caption(), Font(), Enabled(), Inner, FLayout, FMargin,
                      FSpacing, Pushed ? 1 : 0);
}

// ---- TBitBtn --------------------------------------------------------------------
namespace {

struct TKindInfo {
  const char16_t* Caption;
  TModalResult Result;
};
// Indexed directly by TBitBtnKind, so the rows must keep the order of the enumeration and a new
// kind needs a row here. Close has mrNone because TBitBtn::Click closes the form itself.
const TKindInfo KindInfo[] = {
    {u"", mrNone},          {u"OK", mrOk},       {u"Cancel", mrCancel}, {u"&Help", mrNone},
    {u"&Yes", mrYes},       {u"&No", mrNo},      {u"&Close", mrNone},   {u"Abort", mrAbort},
    {u"&Retry", mrRetry},   {u"&Ignore", mrIgnore}, {u"&All", mrAll},
};

// The stock glyphs, drawn here: a strip of two 18x18 images (up and disabled) on
// an olive background that is the transparent colour.
void DrawKindGlyph(TBitBtnKind Kind, TBitmap* B) {
  constexpr Integer S = 18;
  const TColor Back = clOlive;
  B->SetSize(S * 2, S);
  TCanvas* C = B->Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Back);
  // Fills both images first. The bottom-left pixel must keep this colour, since GlyphImage takes
  // it as the transparent one.
  C->FillRect(Rect(0, 0, S * 2, S));
  for (Integer I = 0; I < 2; ++I) {
    const Integer X = I * S;
    const Boolean Grey = I == 1;
    auto Col = [&](TColor Colour) { return Grey ? clGray : Colour; };
    // Pen and brush are set again for each image because the cases below change them; the grey
    // pass would otherwise start with, for example, the clear brush of bkNo.
    C->Pen()->SetWidth(2);
    C->Pen()->SetStyle(psSolid);
    C->Brush()->SetStyle(bsSolid);
    switch (Kind) {
      case bkOK:
      case bkYes:
        C->Pen()->SetColor(Col(Kind == bkOK ? clGreen : clLime));
        C->Polyline({Point(X + 3, 9), Point(X + 7, 13), Point(X + 15, 4)});
        break;
      case bkCancel:
      case bkNo:
      case bkAbort:
        C->Pen()->SetColor(Col(clRed));
        C->MoveTo(X + 4, 4);
        C->LineTo(X + 14, 14);
        C->MoveTo(X + 14, 4);
        C->LineTo(X + 4, 14);
        if (Kind == bkNo) {
          // The ring is drawn after the cross, so its inside must stay clear or it would cover the
          // cross.
          C->Brush()->SetStyle(bsClear);
          C->Ellipse(X + 2, 2, X + 16, 16);
        }
        break;
      case bkHelp:
        C->Font()->SetColor(Col(clNavy));
        C->Font()->SetStyle({fsBold});
        C->Font()->SetSize(11);
        C->Brush()->SetStyle(bsClear);
        C->TextOut(X + 5, 0, u"?");
        break;
      case bkClose:
        C->Pen()->SetColor(Col(clMaroon));
        C->Brush()->SetColor(Col(clTeal));
        C->Rectangle(X + 4, 2, X + 14, 16);
        C->Pen()->SetColor(Col(clYellow));
        C->MoveTo(X + 11, 9);
        C->LineTo(X + 12, 9);
        break;
      case bkRetry:
        C->Pen()->SetColor(Col(clGreen));
        C->Brush()->SetStyle(bsClear);
        C->Arc(X + 3, 3, X + 15, 15, X + 15, 9, X + 9, 3);
        C->Polyline({Point(X + 15, 5), Point(X + 15, 10), Point(X + 11, 10)});
        break;
      case bkIgnore:
        C->Pen()->SetColor(Col(clNavy));
        C->Brush()->SetColor(Col(clAqua));
        C->Ellipse(X + 3, 3, X + 15, 15);
        C->Pen()->SetColor(Col(clRed));
        C->MoveTo(X + 4, 14);
        C->LineTo(X + 14, 4);
        break;
      case bkAll:
        C->Pen()->SetColor(Col(clGreen));
        C->Polyline({Point(X + 1, 9), Point(X + 4, 12), Point(X + 9, 4)});
        // The same tick as the one above, moved 7 pixels to the right.
        C->Polyline({Point(X + 8, 9), Point(X + 11, 12), Point(X + 16, 4)});
        break;
      // Not reached from SetKind, which returns before drawing for a custom kind.
      case bkCustom: break;
    }
  }
}

}  // namespace

String BitBtnCaption(TBitBtnKind Kind) { return KindInfo[Kind].Caption; }
TModalResult BitBtnModalResult(TBitBtnKind Kind) { return KindInfo[Kind].Result; }

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {
  FGlyph = new TBitmap();
  FGlyph->OnChange = Bind(this, &TBitBtn::GlyphChanged);
}

TBitBtn::~TBitBtn() { delete FGlyph; }

// A stock kind brings a glyph of two images, a custom button starts with one: the
// count is stored where it differs from what Kind (read before it) gives.
Boolean TBitBtn::IsNumGlyphsStored() const { return FNumGlyphs != (FKind == bkCustom ? 1 : 2); }

// A bkOK button captioned "OK" counts as standard; any other text makes the caption custom.
Boolean TBitBtn::IsCustomCaption() { return FKind == bkCustom || Caption() != BitBtnCaption(FKind); }

void TBitBtn::RegisterMembers() {
  // Kind stands before NumGlyphs because SetKind resets the count to 2; a stored count has to be
  // applied after it. NumGlyphs has no fixed default, since the usual count depends on Kind.
  Published<TBitBtn>()
      .Property(u"Glyph", &TBitBtn::GetGlyph, &TBitBtn::SetGlyph, Stored(&TBitBtn::IsCustom))
      .Property(u"Kind", &TBitBtn::GetKind, &TBitBtn::SetKind, Default(bkCustom))
      .Property(u"Layout", &TBitBtn::GetLayout, &TBitBtn::SetLayout, Default(blGlyphLeft))
      .Property(u"Margin", &TBitBtn::GetMargin, &TBitBtn::SetMargin, Default(-1))
      .Property(u"NumGlyphs", &TBitBtn::GetNumGlyphs, &TBitBtn::SetNumGlyphs, TypeInfoOf(u"TNumGlyphs"), NoDefault(),
                Stored(&TBitBtn::IsNumGlyphsStored))
      .Property(u"Spacing", &TBitBtn::GetSpacing, &TBitBtn::SetSpacing, Default(4))
      .Property(u"Style", &TBitBtn::GetStyle, &TBitBtn::SetStyle, Default(bsAutoDetect));
}

void TBitBtn::GlyphChanged(TObject*) {
  // A glyph changed from outside turns the button into a custom one. Changes made by SetKind while
  // it draws a stock glyph, or while the component is being read or loaded, leave the kind and the
  // image count alone.
  if (!FSettingKind && !ComponentState().Contains(csReading) && !ComponentState().Contains(csLoading)) {
    FKind = bkCustom;
    if (!FGlyph->Empty() && FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0) {
      const Integer N = FGlyph->Width() / FGlyph->Height();
      if (N >= 1 && N <= 4) FNumGlyphs = N;
    }
  }
  Invalidate();
}

// Copies the picture into the button's own bitmap; FGlyph itself is never replaced, so its
// OnChange binding stays valid.
void TBitBtn::SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }

void TBitBtn::SetKind(TBitBtnKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  // Switching to custom keeps the current glyph, caption and modal result as a starting point.
  if (Value == bkCustom) {
    Invalidate();
    return;
  }
  // Drawing changes FGlyph and so calls GlyphChanged, which without this flag would set FKind back
  // to bkCustom.
  FSettingKind = true;
  DrawKindGlyph(Value, FGlyph);
  FSettingKind = false;
  // Matches the up and disabled images that DrawKindGlyph has just drawn.
  FNumGlyphs = 2;
  // While reading, the stream's own Caption/ModalResult/Default come after Kind or
  // are absent because they equal the kind's.
  SetCaption(BitBtnCaption(Value));
  SetModalResult(BitBtnModalResult(Value));
  if (Value == bkOK || Value == bkYes) SetDefault(true);
  if (Value == bkCancel || Value == bkNo) SetCancel(true);
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TBitBtn::SetMargin(Integer Value) {
  Value = std::max(Value, -1);
  if (Value == FMargin) return;
  FMargin = Value;
  Invalidate();
}

void TBitBtn::SetNumGlyphs(TNumGlyphs Value) {
  Value = std::clamp(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Invalidate();
}

void TBitBtn::SetSpacing(Integer Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TBitBtn::Click() {
  if (FKind == bkClose) {
    if (TCustomForm* F = GetParentForm()) {
      // OnClick runs before the form closes. Without a parent form the button falls through to the
      // plain click.
      TButton::Click();
      F->Close();
      return;
    }
  }
  TButton::Click();
}

void TBitBtn::PaintButton(TCanvas* C) {
  FActive = Active();
  TRect R = ClientRect();
  HDC DC = C->GetHandle();
  const Boolean Framed = Active() || Focused();
  if (Framed) stdctrls_detail::DrawDefaultButtonFrame(C, R);
  UINT State = DFCS_BUTTONPUSH;
  if (FPressed) State |= DFCS_PUSHED;
  TRect F = R;
  DrawFrameControl(DC, &F, DFC_BUTTON, State);
  TRect Inner = R;
  // Keeps the glyph and caption off the button's edge.
  InflateRect(&Inner, -2, -2);
  // bsExclusive does not occur here, as this button has no group; a fourth image in the strip is
  // therefore never shown.
  const TButtonState S = !Enabled() ? bsDisabled : FPressed ? bsDown : bsUp;
  DrawGlyphAndCaption(C, FGlyph, FNumGlyphs, S, Caption(), Font(), Enabled(), Inner, FLayout, FMargin, FSpacing,
                      FPressed ? 1 : 0);
  // Drawn last so that the glyph and caption do not cover it.
  if (Focused()) stdctrls_detail::DrawButtonFocusRect(C, R);
}

void Buttons_Initialize() {
  DeclareEnumType<TButtonLayout>(u"TButtonLayout", {u"blGlyphLeft", u"blGlyphRight", u"blGlyphTop", u"blGlyphBottom"},
                                 u"Buttons");
  DeclareEnumType<TButtonState>(u"TButtonState", {u"bsUp", u"bsDisabled", u"bsDown", u"bsExclusive"}, u"Buttons");
  DeclareEnumType<TButtonStyle>(u"TButtonStyle", {u"bsAutoDetect", u"bsWin31", u"bsNew"}, u"Buttons");
  // The names run in the same order as the rows of KindInfo.
  DeclareEnumType<TBitBtnKind>(u"TBitBtnKind",
                               {u"bkCustom", u"bkOK", u"bkCancel", u"bkHelp", u"bkYes", u"bkNo", u"bkClose", u"bkAbort",
                                u"bkRetry", u"bkIgnore", u"bkAll"},
                               u"Buttons");
  // The range 1 to 4 is the one both SetNumGlyphs methods clamp to.
  DeclareOrdinalType(u"TNumGlyphs", tkInteger, otSLong, 1, 4);
  RegisterClasses({TSpeedButton::StaticClass(), TBitBtn::StaticClass()});
}
