// Speed buttons and bitmap buttons: injected clicks on a group, glyph layout and
// the glyph-above-caption look, stock kinds, the gallery picture and the stream.
#include "platform/gui/Buttons.h"

#include <functional>

#include "platform/gui/ControlGallery.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Records clicks as one string of button names with no separator, so a single comparison checks
// which buttons fired, how often and in what order: A, then B twice, then Free gives "ABBFree".
class TClickLog : public TComponent {
  ZEL_DECLARE_CLASS(TClickLog, TComponent)
  using TComponent::TComponent;
  // The cast is unchecked, so this handler may be bound only to events whose sender is a
  // TComponent; here it is bound to speed buttons.
  void Clicked(TObject* Sender) { Log += static_cast<TComponent*>(Sender)->Name(); }
  String Log;
};
ZEL_IMPLEMENT_CLASS(TClickLog, u"buttons_test")

using Btn = GalleryTest;

// A glyph strip of N images of 16x16: image I filled with Colours[I] on an olive
// transparent background (a 2-pixel border shows the background).
void MakeGlyph(TBitmap& B, std::initializer_list<TColor> Colours) {
  const Integer N = static_cast<Integer>(Colours.size());
  B.SetSize(16 * N, 16);
  B.Canvas()->Brush()->SetColor(clOlive);
  // The olive goes down first over the whole strip, because the squares below are painted on top
  // of it.
  B.Canvas()->FillRect(Rect(0, 0, 16 * N, 16));
  Integer I = 0;
  for (TColor C : Colours) {
    B.Canvas()->Brush()->SetColor(C);
    // Each square is inset by 2 pixels, which makes it 12 by 12, or 144 pixels. For I = 1 it
    // covers x from 18 to 30 and y from 2 to 14, so neighbouring images never touch.
    B.Canvas()->FillRect(Rect(I * 16 + 2, 2, I * 16 + 14, 14));
    ++I;
  }
}

}  // namespace

TEST_F(Btn, SpeedButtonGroupsAndDownState) {
  TClickLog Log(nullptr);
  TSpeedButton* B[4];
  const char16_t* Names[] = {u"A", u"B", u"C", u"Free"};
  for (Integer I = 0; I < 4; ++I) {
    B[I] = Place<TSpeedButton>(Names[I], 10 + I * 30, 10, 25, 25);
    // A, B and C share group 1, while the fourth button gets index 0 and so belongs to no group.
    B[I]->SetGroupIndex(I < 3 ? 1 : 0);
    B[I]->OnClick = Bind(&Log, &TClickLog::Clicked);
  }
  TSpeedButton* A = B[0];
  // Joins the names of the buttons that are down, in array order. An empty string means none is
  // down, and two at once would give something like "AB", so comparing with a single name also
  // proves that the group is exclusive.
  auto DownSet = [&] {
    String S;
    for (TSpeedButton* X : B)
      if (X->Down()) S += X->Name();
    return S;
  };
  // The steps build on each other: each starts from the state the one before left, and Clicks
  // holds the whole log so far, not just the new part. Inserting or moving a step changes the
  // expectations of those after it.
  struct Step {
    const char* What;
    std::function<void()> Act;
    const char16_t* Down;
    const char16_t* Clicks;
  } Steps[] = {
      {"click A: A goes down", [&] { Click(A, 5, 5); }, u"A", u"A"},
      {"click B: B down, A up", [&] { Click(B[1], 5, 5); }, u"B", u"AB"},
      {"click B again: stays down without AllowAllUp", [&] { Click(B[1], 5, 5); }, u"B", u"ABB"},
      {"a free button never stays down", [&] { Click(B[3], 5, 5); }, u"B", u"ABBFree"},
      {"press on C, leave, release: nothing", [&] { Drag(B[2], Point(5, 5), Point(60, 60)); }, u"B", u"ABBFree"},
      {"AllowAllUp set on one button reaches the group",
       [&] {
         // B is still down from the earlier steps. The property is set on A but B is clicked, so B
         // can only rise if the setting spread through the group; the click is logged all the
         // same.
         A->SetAllowAllUp(true);
         Click(B[1], 5, 5);
       },
       u"", u"ABBFreeB"},
      {"Down in code raises the others, no click",
       [&] {
         // C goes down first so that A has something to raise. Both changes come from code, so the
         // log must stay at "ABBFreeB".
         B[2]->SetDown(true);
         A->SetDown(true);
       },
       u"A", u"ABBFreeB"},
      {"Down on a free button is ignored", [&] { B[3]->SetDown(true); }, u"A", u"ABBFreeB"},
      {"a disabled button ignores the mouse",
       [&] {
         // C is up and A is down at this point, so a click that got through would show twice: C
         // would replace A as the down button and the log would grow by "C".
         B[2]->SetEnabled(false);
         Click(B[2], 5, 5);
       },
       u"A", u"ABBFreeB"},
  };
  for (const Step& S : Steps) {
    S.Act();
    EXPECT_EQ(DownSet(), S.Down) << S.What;
    EXPECT_EQ(Log.Log, S.Clicks) << S.What;
  }
  EXPECT_TRUE(B[1]->GetAllowAllUp());
  // A is down from the last steps, and a group button that stays down reports bsExclusive, unlike
  // the bsDown of a button being pressed.
  EXPECT_EQ(A->State(), bsExclusive);
  // Pressed but not released: drawn down; moving out draws it up again.
  TPoint P = At(B[3], 5, 5);
  InjectMouseMove(P.X, P.Y);
  InjectMouseDown(P.X, P.Y);
  EXPECT_EQ(B[3]->State(), bsDown);
  // The button is 25 pixels wide, so 5 + 100 lies well outside it. The mouse button is still held
  // here, and the release further down ends the press.
  InjectMouseMove(P.X + 100, P.Y);
  EXPECT_EQ(B[3]->State(), bsUp);
  InjectMouseUp(P.X + 100, P.Y);
}

TEST_F(Btn, GlyphLayoutAroundTheCaption) {
  // A margin of -1 centres glyph, spacing and text as one block. For blGlyphLeft with spacing 4
  // the block is 16 + 4 + 40 = 60 wide, so it starts at (100 - 60) / 2 = 20 and the text at 40.
  // Across the layout direction each part is centred by itself: the glyph at (60 - 16) / 2 = 22,
  // the text at (60 - 12) / 2 = 24. In the last row the 44 free pixels split into 15, 14 and 15.
  const TRect R = Rect(0, 0, 100, 60);
  const TSize G{16, 16}, T{40, 12};
  struct Case {
    TButtonLayout Layout;
    Integer Margin, Spacing;
    TPoint Glyph;
    TRect Text;
  } Cases[] = {
      {blGlyphLeft, -1, 4, Point(20, 22), Rect(40, 24, 80, 36)},
      {blGlyphRight, -1, 4, Point(64, 22), Rect(20, 24, 60, 36)},
      {blGlyphTop, -1, 4, Point(42, 14), Rect(30, 34, 70, 46)},
      {blGlyphBottom, -1, 4, Point(42, 30), Rect(30, 14, 70, 26)},
      {blGlyphLeft, 3, 2, Point(3, 22), Rect(21, 24, 61, 36)},
      {blGlyphTop, 0, 0, Point(42, 0), Rect(30, 16, 70, 28)},
      {blGlyphLeft, -1, -1, Point(15, 22), Rect(45, 24, 85, 36)},  // free space shared in three
  };
  for (const Case& C : Cases) {
    TButtonLayoutResult L = CalcButtonLayout(R, G, T, C.Layout, C.Margin, C.Spacing);
    EXPECT_EQ(L.GlyphPos, C.Glyph) << int(C.Layout) << " " << C.Margin << " " << C.Spacing;
    EXPECT_EQ(L.TextRect, C.Text) << int(C.Layout) << " " << C.Margin << " " << C.Spacing;
  }
  // Without a caption the glyph is centred and no spacing is added.
  TButtonLayoutResult L = CalcButtonLayout(R, G, TSize{0, 0}, blGlyphLeft, -1, 4);
  // Counting the spacing of 4 would put the glyph at (100 - 20) / 2 = 40 instead of 42.
  EXPECT_EQ(L.GlyphPos, Point(42, 22));
}

TEST_F(Btn, GlyphAboveCaptionAndGlyphStates) {
  auto* Run = Place<TSpeedButton>(u"Run", 10, 10, 60, 50);
  Run->SetLayout(blGlyphTop);
  Run->SetCaption(u"Run");
  TBitmap G;
  MakeGlyph(G, {clRed});
  Run->SetGlyph(&G);
  EXPECT_EQ(Run->GetNumGlyphs(), 1);
  // Looks for pure red across the full button width between two rows. One pixel is enough for
  // true, so a false result means there is none at all in that band.
  auto RedAt = [&](Integer Y0, Integer Y1) { return CountPixels(Run, Rect(0, Y0, 60, Y1), RGB(255, 0, 0)) > 0; };
  // The glyph sits in the upper part, its background is transparent.
  EXPECT_TRUE(RedAt(0, 25));
  EXPECT_FALSE(RedAt(35, 50)) << "the caption is below the glyph";
  EXPECT_NE(Pixel(Run, 30, 3), RGB(128, 128, 0)) << "olive is transparent";
  Run->SetEnabled(false);
  EXPECT_FALSE(RedAt(0, 50)) << "the disabled look is embossed grey";
  Run->SetEnabled(true);
  // A strip of 4 chooses the image of the state: the down image while held down.
  TBitmap Strip;
  // Four different colours reveal which image was drawn. The lime one, fourth in the strip, is
  // expected for a group button that stays down.
  MakeGlyph(Strip, {clRed, clGray, clBlue, clLime});
  Run->SetGlyph(&Strip);
  EXPECT_EQ(Run->GetNumGlyphs(), 4);
  // The group index has to come before SetDown, since a button without a group ignores Down.
  Run->SetGroupIndex(3);
  Run->SetDown(true);
  // A full square has 144 pixels, so the limit of 50 proves the image is there without depending
  // on its exact position.
  EXPECT_GT(CountPixels(Run, Rect(0, 0, 60, 30), RGB(0, 255, 0)), 50);
  EXPECT_FALSE(RedAt(0, 50));
}

TEST_F(Btn, BitBtnKinds) {
  struct Case {
    TBitBtnKind Kind;
    const char16_t* Caption;
    TModalResult Result;
    Boolean Default, Cancel;
  } Cases[] = {
      {bkOK, u"OK", mrOk, true, false},          {bkCancel, u"Cancel", mrCancel, false, true},
      {bkHelp, u"&Help", mrNone, false, false},  {bkYes, u"&Yes", mrYes, true, false},
      {bkNo, u"&No", mrNo, false, true},         {bkClose, u"&Close", mrNone, false, false},
      {bkAbort, u"Abort", mrAbort, false, false}, {bkRetry, u"&Retry", mrRetry, false, false},
      {bkIgnore, u"&Ignore", mrIgnore, false, false}, {bkAll, u"&All", mrAll, false, false},
  };
  // Each kind gets a fresh button that is deleted at the end of the round, so nothing set by one
  // kind can carry over to the next.
  for (const Case& C : Cases) {
    auto* B = Place<TBitBtn>(u"B", 10, 10, 90, 30);
    B->SetKind(C.Kind);
    EXPECT_EQ(B->Caption(), C.Caption);
    EXPECT_EQ(B->GetModalResult(), C.Result) << StringToUtf8(C.Caption);
    EXPECT_EQ(B->GetDefault(), C.Default) << StringToUtf8(C.Caption);
    EXPECT_EQ(B->GetCancel(), C.Cancel) << StringToUtf8(C.Caption);
    EXPECT_FALSE(B->Glyph()->Empty());
    EXPECT_EQ(B->GetNumGlyphs(), 2);
    EXPECT_EQ(B->GetKind(), C.Kind) << "the kind's own glyph keeps the kind";
    // Clicking puts the kind's result into the form.
    Form->SetModalResult(mrNone);
    // A click on bkClose would close the form that the remaining rounds still need, so that kind
    // is clicked at the very end of the test.
    if (C.Kind != bkClose) {
      Click(B, 45, 15);
      EXPECT_EQ(Form->ModalResult(), C.Result) << StringToUtf8(C.Caption);
    }
    delete B;
  }
  auto* B = Place<TBitBtn>(u"B", 10, 10, 90, 30);
  B->SetKind(bkOK);
  TBitmap G;
  MakeGlyph(G, {clRed});
  B->SetGlyph(&G);
  EXPECT_EQ(B->GetKind(), bkCustom) << "a glyph of one's own";
  EXPECT_EQ(B->GetNumGlyphs(), 1);
  EXPECT_GT(CountPixels(B, Rect(0, 0, 90, 30), RGB(255, 0, 0)), 50) << "the glyph is drawn on the button";
  // bkClose closes its form.
  B->SetKind(bkClose);
  // Without this check the final one would prove nothing, as a form that was already hidden would
  // pass it too.
  ASSERT_TRUE(Form->Visible());
  Click(B, 45, 15);
  ProcessPendingMessages();
  EXPECT_FALSE(Form->Visible());
}

TEST_F(Btn, GalleryRendersToPng) {
  auto* Run = Place<TSpeedButton>(u"Run", 10, 10, 64, 52);
  Run->SetLayout(blGlyphTop);
  Run->SetCaption(u"Run Form");
  Run->SetFlat(true);
  TBitmap G;
  G.SetSize(16, 16);
  G.Canvas()->Brush()->SetColor(clOlive);
  G.Canvas()->FillRect(Rect(0, 0, 16, 16));
  G.Canvas()->Brush()->SetColor(clGreen);
  G.Canvas()->Pen()->SetColor(clGreen);
  G.Canvas()->Polygon({Point(4, 2), Point(13, 8), Point(4, 14)});
  Run->SetGlyph(&G);
  const TButtonLayout Layouts[] = {blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom};
  for (Integer I = 0; I < 4; ++I) {
    auto* S = Place<TSpeedButton>((u"S" + IntToStr(I)).c_str(), 90 + I * 70, 10, 64, 52);
    S->SetGlyph(&G);
    S->SetCaption(u"Sp" + IntToStr(I));
    S->SetLayout(Layouts[I]);
    // All four share a group so that the second can be shown down; the index must be set before
    // SetDown for that to work.
    S->SetGroupIndex(1);
    if (I == 1) S->SetDown(true);
    if (I == 3) S->SetEnabled(false);
  }
  const TBitBtnKind Kinds[] = {bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll};
  for (Integer I = 0; I < 10; ++I) {
    // Four buttons to a row: I = 5 lands in column 1 of row 1, at x = 120 and y = 120.
    auto* B = Place<TBitBtn>((u"K" + IntToStr(I)).c_str(), 10 + (I % 4) * 110, 80 + (I / 4) * 40, 100, 30);
    B->SetKind(Kinds[I]);
  }
  ProcessPendingMessages();
  // Only the saving is checked. The picture itself is compared with nothing and is meant to be
  // looked at.
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"buttons_gallery.png"));
}

TEST_F(Btn, RoundTripThroughTheFormStream) {
  auto* S = Place<TSpeedButton>(u"S", 1, 2, 30, 40);
  // The group index comes first because Down has no effect without it.
  S->SetGroupIndex(2);
  S->SetAllowAllUp(true);
  S->SetDown(true);
  S->SetFlat(true);
  S->SetLayout(blGlyphTop);
  S->SetMargin(2);
  S->SetSpacing(1);
  S->SetTransparent(false);
  S->SetCaption(u"Run");
  TBitmap G;
  MakeGlyph(G, {clRed, clGray});
  S->SetGlyph(&G);
  auto* K = Place<TBitBtn>(u"K", 40, 2, 80, 25);
  K->SetKind(bkCancel);
  K->SetLayout(blGlyphRight);
  auto* C = Place<TBitBtn>(u"C", 40, 40, 80, 25);
  C->SetGlyph(&G);
  C->SetCaption(u"Own");
  ExpectRoundTrip(Form, {"object S: TSpeedButton", "GroupIndex = 2", "AllowAllUp = True", "Down = True",
                         "Flat = True", "Layout = blGlyphTop", "Margin = 2", "Spacing = 1", "Transparent = False",
                         "NumGlyphs = 2", "Glyph.Data", "object K: TBitBtn", "Kind = bkCancel",
                         "Layout = blGlyphRight", "ModalResult = 2", "object C: TBitBtn"});
  const std::string Text = FormStreamText(Form);
  // Cuts out the text of K alone, from its heading up to that of C. This relies on K being written
  // before C, so the order in which the two are placed matters.
  const auto KPos = Text.find("object K: TBitBtn"), CPos = Text.find("object C: TBitBtn");
  EXPECT_EQ(Text.substr(KPos, CPos - KPos).find("Glyph.Data"), std::string::npos) << "a stock glyph is not stored";
  EXPECT_EQ(Text.substr(KPos, CPos - KPos).find("NumGlyphs"), std::string::npos) << "the kind's own count";
  EXPECT_NE(Text.substr(CPos).find("Glyph.Data"), std::string::npos);
}

// A stock kind whose glyph count or glyph was changed afterwards reads back as it
// was left, not as the kind would make it.
TEST_F(Btn, StockKindChangedAfterwardsReadsBackAsLeft) {
  auto* One = Place<TBitBtn>(u"One", 10, 10, 80, 25);
  One->SetKind(bkOK);
  // A stock glyph comes with two images, so this button goes below the kind's own count and the
  // next one above it, while the last one replaces the glyph itself.
  One->SetNumGlyphs(1);
  auto* Three = Place<TBitBtn>(u"Three", 10, 40, 80, 25);
  Three->SetKind(bkCancel);
  Three->SetNumGlyphs(3);
  auto* Own = Place<TBitBtn>(u"Own", 10, 70, 80, 25);
  Own->SetKind(bkYes);
  TBitmap G;
  MakeGlyph(G, {clRed, clGray, clBlue});
  Own->SetGlyph(&G);
  ExpectRoundTrip(Form, {"object One: TBitBtn", "Kind = bkOK", "NumGlyphs = 1", "NumGlyphs = 3", "Glyph.Data"});
  auto Copy = ReadBackForm(Form);
  // The widths for One and Three are read from the original buttons, so the test does not depend
  // on the size of the stock pictures. Own has a strip of three 16-pixel images, hence 48, and its
  // kind is bkCustom because the glyph was set after the kind.
  struct Expect {
    const char16_t* Name;
    TBitBtnKind Kind;
    TNumGlyphs Glyphs;
    Integer GlyphWidth;
  } Cases[] = {{u"One", bkOK, 1, One->Glyph()->Width()},
               {u"Three", bkCancel, 3, Three->Glyph()->Width()},
               {u"Own", bkCustom, 3, 48}};
  for (const Expect& E : Cases) {
    auto* B = FoundAs<TBitBtn>(Copy.get(), E.Name);
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(B, nullptr) << StringToUtf8(E.Name);
    EXPECT_EQ(B->GetKind(), E.Kind) << StringToUtf8(E.Name);
    EXPECT_EQ(B->GetNumGlyphs(), E.Glyphs) << StringToUtf8(E.Name);
    EXPECT_EQ(B->Glyph()->Width(), E.GlyphWidth) << StringToUtf8(E.Name);
  }
  // The kind reads back as bkCustom, which supplies no caption or result, so these values must
  // have survived as properties in their own right.
  auto* O = FoundAs<TBitBtn>(Copy.get(), u"Own");
  EXPECT_EQ(O->Caption(), u"&Yes") << "the caption the kind gave stays";
  EXPECT_EQ(O->GetModalResult(), mrYes);
  EXPECT_TRUE(O->GetDefault());
}
