// Panels, splitters, images, shapes, bevels, paint boxes and timers: injected drags
// and clicks with their effects, painting, timers on the virtual clock, the gallery
// picture and the form stream.
#include "platform/gui/ExtCtrls.h"

#include "platform/gui/ControlGallery.h"
#include "platform/rtl/SysUtils.h"

#include <functional>

namespace {

// Target for the controls' events. Bind ties a method to one of these objects, and the tests read
// the counters afterwards. It is created on the stack without an owner, so a control bound to it
// must not fire once its scope has ended.
class TEventLog : public TComponent {
  ZEL_DECLARE_CLASS(TEventLog, TComponent)
  using TComponent::TComponent;
  void Moved(TObject*) { ++MovedCount; }
  void Tick(TObject*) { ++Ticks; }
  // The cast is unchecked, so bind this to a paint box's OnPaint and nothing else. The red 10 by
  // 10 square covers the pixel (5, 5) that the test samples.
  void PaintIt(TObject* Sender) {
    auto* Box = static_cast<TPaintBox*>(Sender);
    Box->Canvas()->Brush()->SetColor(clRed);
    Box->Canvas()->FillRect(Rect(0, 0, 10, 10));
    ++Paints;
  }
  // Vetoes sizes above LimitTo and leaves NewSize as it came. With LimitTo at 150, a size of 140
  // passes and 190 is refused.
  void Limit(TObject*, Integer& NewSize, Boolean& Accept) { Accept = NewSize <= LimitTo; }
  Integer MovedCount = 0, Ticks = 0, Paints = 0, LimitTo = 1 << 30;
};
ZEL_IMPLEMENT_CLASS(TEventLog, u"extctrls_test")

using Ext = GalleryTest;

}  // namespace

// One neighbour per side; each drag starts at the splitter's middle.
TEST_F(Ext, SplitterDragResizesItsNeighbour) {
  // Delta is in screen direction, so right and bottom neighbours grow on a negative one. An
  // Expected of -1 marks a size that depends on the form's client width and is worked out in the
  // loop.
  struct Case {
    TAlign Align;
    TResizeStyle Style;
    Integer Delta;  // along the splitter's axis of motion
    Integer Expected;
    Boolean Moved;
    const char* What;
  } Cases[] = {
      {alLeft, rsPattern, 50, 150, true, "left grows"},
      {alLeft, rsLine, -40, 60, true, "left shrinks"},
      {alLeft, rsUpdate, -80, 30, true, "below MinSize stops at MinSize"},
      {alLeft, rsPattern, -90, 0, true, "under half of MinSize snaps closed"},
      {alLeft, rsNone, 1000, -1, true, "the client part keeps MinSize"},
      {alLeft, rsPattern, 0, 100, false, "no motion, no OnMoved"},
      {alRight, rsPattern, -50, 150, true, "right neighbour grows to the left"},
      {alTop, rsPattern, 30, 130, true, "top neighbour grows down"},
      {alBottom, rsUpdate, -20, 120, true, "bottom neighbour grows up"},
  };
  // The form is shared by the rows, so each pass builds its own three controls and frees them at
  // the end.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TEventLog Log(nullptr);
    auto* Side = Place<TPanel>(u"Side", 0, 0, 100, 100);
    Side->SetAlign(C.Align);
    auto* Split = Place<TSplitter>(u"Split", 0, 0, 3, 3);
    Split->SetAlign(C.Align);
    if (C.Align == alTop || C.Align == alBottom) Split->SetHeight(3);
    // A splitter placed past its neighbour is aligned after it.
    if (C.Align == alLeft) Split->SetLeft(200);
    // Order among controls of equal alignment follows position. For left and top, "past" Side is a
    // larger coordinate than its 100 pixels; for right and bottom it is the other way round, hence
    // 0 there.
    if (C.Align == alTop) Split->SetTop(200);
    if (C.Align == alRight) Split->SetLeft(0);
    if (C.Align == alBottom) Split->SetTop(0);
    Split->SetResizeStyle(C.Style);
    Split->OnMoved = Bind(&Log, &TEventLog::Moved);
    // Created last to take what is left of the client area. This is the part whose minimum limits
    // the drag by 1000.
    auto* Rest = Place<TPanel>(u"Rest", 0, 0, 10, 10);
    Rest->SetAlign(alClient);
    // If the layout put the splitter anywhere but beside Side, the sizes below would mean nothing,
    // so the test stops here.
    ASSERT_EQ(Split->FindNeighbour(), Side);
    // Vertical describes the bar, not its motion: a vertical bar moves along X and changes Side's
    // width.
    const Boolean Vertical = C.Align == alLeft || C.Align == alRight;
    // The press lands one pixel inside the 3 pixel bar. Size follows the distance moved and not
    // the pointer's position: from X = 1 to X = 51 adds 50 to Side's 100.
    const TPoint Mid = Point(1, Split->Height() / 2);
    const TPoint MidH = Point(Split->Width() / 2, 1);
    const TPoint From = Vertical ? Mid : MidH;
    const TPoint To = Vertical ? Point(From.X + C.Delta, From.Y) : Point(From.X, From.Y + C.Delta);
    // With a MinSize of 30, a drag of -80 asks for 20, which is at least half of 30 and is raised
    // to 30. A drag of -90 asks for 10, which is under 15 and becomes 0.
    Drag(Split, From, To);
    // For the -1 row, 3 is the splitter's thickness and 30 the MinSize kept for Rest. A client
    // width of 400 would give 367.
    const Integer Expected = C.Expected >= 0 ? C.Expected : Form->ClientWidth() - 3 - 30;
    EXPECT_EQ(Vertical ? Side->Width() : Side->Height(), Expected);
    // One drag reports one move, also with rsUpdate, which resizes Side while the mouse is still
    // moving.
    EXPECT_EQ(Log.MovedCount, C.Moved ? 1 : 0);
    EXPECT_FALSE(Split->LineVisible());
    // A neighbour closed to 0 has no extent left to sit beside, so adjacency is checked for
    // positive sizes alone.
    if (Expected > 0) {
      EXPECT_EQ(Split->FindNeighbour(), Side) << "the splitter follows its neighbour";
    }
    // Split has to go before Log leaves scope, because its OnMoved is bound to Log. Freeing the
    // panels as well gives the next row an empty form.
    delete Rest;
    delete Split;
    delete Side;
  }
}

TEST_F(Ext, SplitterLineIsInvertedOnTheParentAndErased) {
  auto* Side = Place<TPanel>(u"Side", 0, 0, 100, 100);
  Side->SetAlign(alLeft);
  // No alignment is set here: the splitter's initial one already docks it left, and the Left of
  // 200 puts it after Side.
  auto* Split = Place<TSplitter>(u"Split", 200, 0, 3, 100);
  Split->SetResizeStyle(rsLine);
  auto* Rest = Place<TPanel>(u"Rest", 0, 0, 10, 10);
  Rest->SetAlign(alClient);
  // Without a bevel and in plain white, the panel gives a known background, so an inverted pixel
  // must read as black.
  Rest->SetBevelOuter(bvNone);
  Rest->SetColor(clWhite);
  ASSERT_EQ(Pixel(Rest, 40, 40), RGB(255, 255, 255));
  // Screen coordinates, as the injected mouse expects. The steps are injected one by one because
  // the button has to stay down while the line is examined.
  TPoint A = At(Split, 1, 50);
  InjectMouseMove(A.X, A.Y);
  InjectMouseDown(A.X, A.Y);
  InjectMouseMove(A.X + 40, A.Y);
  EXPECT_TRUE(Split->LineVisible());
  EXPECT_EQ(Side->Width(), 100) << "line styles resize only on release";
  // The line crosses the client panel: drawn on the parent without clipping children.
  HDC DC = GetDC(Rest->Handle());
  // The press was one pixel inside the bar, so the same offset 40 pixels on hits the line itself,
  // while 10 pixels further is clear of it.
  TPoint L = Rest->ScreenToClient(Point(A.X + 40, A.Y));
  EXPECT_EQ(GetPixel(DC, L.X, L.Y), RGB(0, 0, 0)) << "white inverted";
  EXPECT_EQ(GetPixel(DC, L.X + 10, L.Y), RGB(255, 255, 255));
  ReleaseDC(Rest->Handle(), DC);
  // Refusing a size keeps the line where it was.
  TEventLog Log(nullptr);
  // The limit is set in mid-drag, after 140 (100 + 40) was taken. Moving to 90 asks for 190, which
  // is refused, so the release applies the last accepted size of 140.
  Log.LimitTo = 150;
  Split->OnCanResize = Bind(&Log, &TEventLog::Limit);
  InjectMouseMove(A.X + 90, A.Y);
  InjectMouseUp(A.X + 90, A.Y);
  EXPECT_FALSE(Split->LineVisible());
  EXPECT_EQ(Side->Width(), 140);
  // A press with no neighbour does nothing.
  Side->SetAlign(alNone);
  // Unaligned and moved away from the splitter, Side no longer counts as its neighbour.
  Side->SetLeft(300);
  Drag(Split, Point(1, 50), Point(30, 50));
  EXPECT_EQ(Side->Width(), 140);
}

TEST_F(Ext, TimerFiresOnTheVirtualClockOnlyWhenItCan) {
  TEventLog Log(nullptr);
  auto* T = new TTimer(Form);
  T->SetInterval(100);
  EXPECT_FALSE(T->Active()) << "no handler, no timer";
  T->SetOnTimer(Bind(&Log, &TEventLog::Tick));
  EXPECT_TRUE(T->Active());
  // Ticks fall at 100, 200 and 300 ms; the remaining 50 ms are not enough for a fourth.
  AdvanceClock(350);
  EXPECT_EQ(Log.Ticks, 3);
  // The handler is still set and the timer still enabled, so the zero interval alone makes it
  // inactive.
  T->SetInterval(0);
  EXPECT_FALSE(T->Active());
  AdvanceClock(1000);
  EXPECT_EQ(Log.Ticks, 3) << "interval 0 never fires";
  T->SetInterval(50);
  T->SetEnabled(false);
  AdvanceClock(200);
  EXPECT_EQ(Log.Ticks, 3);
  // Counting starts afresh on enabling: 120 ms hold ticks at 50 and 100, which takes the total
  // from 3 to 5 with 20 ms left over.
  T->SetEnabled(true);
  AdvanceClock(120);
  EXPECT_EQ(Log.Ticks, 5);
  // Changing the interval restarts the count (the next tick was due 10 ms later).
  AdvanceClock(20);
  T->SetInterval(100);
  // Had the old count survived, a tick would have come after 10 of these 60 ms. The 40 ms that
  // follow complete the new 100.
  AdvanceClock(60);
  EXPECT_EQ(Log.Ticks, 5);
  AdvanceClock(40);
  EXPECT_EQ(Log.Ticks, 6);
  delete T;
  AdvanceClock(500);
  EXPECT_EQ(Log.Ticks, 6) << "a freed timer is gone";
}

TEST_F(Ext, PanelFrameInsetsChildrenAndPaintsBevels) {
  auto* P = Place<TPanel>(u"P", 10, 10, 200, 100);
  auto* Child = Place<TPanel>(u"Child", 0, 0, 10, 10, P);
  // Being client aligned, the child fills the panel's inner area, so its bounds reveal the inset
  // after each change.
  Child->SetAlign(alClient);
  // Inset is BevelWidth for each bevel other than bvNone, plus BorderWidth, plus 1 for bsSingle.
  // Two bevels of 2 and a border of 3 give 7, so the child spans (7, 7) to (193, 93). bvSpace
  // takes room like a visible bevel.
  struct Case {
    TPanelBevel Outer, Inner;
    Integer BevelWidth, BorderWidth;
    TBorderStyle Border;
    Integer Inset;
  } Cases[] = {
      {bvRaised, bvNone, 1, 0, bsNone, 1},
      {bvNone, bvNone, 1, 0, bsNone, 0},
      {bvRaised, bvLowered, 2, 3, bsNone, 7},
      {bvSpace, bvNone, 1, 0, bsSingle, 2},
  };
  for (const Case& C : Cases) {
    P->SetBevelOuter(C.Outer);
    P->SetBevelInner(C.Inner);
    P->SetBevelWidth(C.BevelWidth);
    P->SetBorderWidth(C.BorderWidth);
    P->SetBorderStyle(C.Border);
    EXPECT_EQ(Child->BoundsRect(), Rect(C.Inset, C.Inset, 200 - C.Inset, 100 - C.Inset)) << C.Inset;
  }
  // bsSizeable is a valid value of the shared border type, but a panel refuses it with an
  // exception.
  EXPECT_THROW(P->SetBorderStyle(bsSizeable), EInvalidOperation);
  P->SetBorderStyle(bsNone);
  P->SetBorderWidth(0);
  P->SetBevelInner(bvNone);
  P->SetBevelWidth(1);
  P->SetBevelOuter(bvLowered);
  // The child would cover the panel's interior, where the face colour and the caption are sampled
  // next.
  delete Child;
  // A lowered bevel is dark at the top left and light at the bottom right; a raised one swaps
  // them.
  EXPECT_EQ(Pixel(P, 0, 0), COLORREF(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(Pixel(P, 199, 99), COLORREF(ColorToRGB(clBtnHighlight)));
  P->SetBevelOuter(bvRaised);
  EXPECT_EQ(Pixel(P, 0, 0), COLORREF(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(Pixel(P, 50, 5), COLORREF(ColorToRGB(clBtnFace)));
  // The caption is drawn in the font's colour where the alignment puts it.
  P->Font()->SetColor(clRed);
  P->SetCaption(u"MMMMMMMM");
  // Rows 30 to 69 stay clear of the bevel. The checks ask for some red or none, so they do not
  // depend on the exact glyphs.
  auto RedColumns = [&](Integer From, Integer To) { return CountPixels(P, Rect(From, 30, To, 70), RGB(255, 0, 0)); };
  P->SetAlignment(taLeftJustify);
  EXPECT_GT(RedColumns(0, 40), 0);
  EXPECT_EQ(RedColumns(160, 200), 0);
  P->SetAlignment(taRightJustify);
  EXPECT_EQ(RedColumns(0, 40), 0);
  EXPECT_GT(RedColumns(160, 200), 0);
}

TEST_F(Ext, ImageLayoutCanvasAndAutoSize) {
  auto* I = Place<TImage>(u"I", 0, 0, 100, 50);
  TBitmap B;
  B.SetSize(40, 20);
  I->Picture()->SetGraphic(&B);
  // Expected is within the 100 by 50 control. Centring 40 by 20 leaves (100 - 40) / 2 = 30 and (50
  // - 20) / 2 = 15. A stretched 40 by 40 picture grows to 50 by 50 and starts at 25. A 200 by 50
  // one is halved to 100 by 25, and its top, 12.5, is cut to 12.
  struct Case {
    Boolean Stretch, Center, Proportional;
    Integer PicW, PicH;
    TRect Expected;
  } Cases[] = {
      {false, false, false, 40, 20, Rect(0, 0, 40, 20)},
      {false, true, false, 40, 20, Rect(30, 15, 70, 35)},
      {true, false, false, 40, 20, Rect(0, 0, 100, 50)},
      {true, false, true, 40, 20, Rect(0, 0, 100, 50)},
      {true, true, true, 40, 40, Rect(25, 0, 75, 50)},
      {false, false, true, 40, 20, Rect(0, 0, 40, 20)},    // fits: proportional does not enlarge
      {false, true, true, 200, 50, Rect(0, 12, 100, 37)},  // too big: shrunk, aspect kept
  };
  for (const Case& C : Cases) {
    B.SetSize(C.PicW, C.PicH);
    I->Picture()->SetGraphic(&B);
    I->SetStretch(C.Stretch);
    I->SetCenter(C.Center);
    I->SetProportional(C.Proportional);
    EXPECT_EQ(I->DestRect(), C.Expected) << C.Stretch << C.Center << C.Proportional << " " << C.PicW;
  }
  // Drawing on an empty image makes a bitmap of the control's size.
  I->Picture()->SetGraphic(nullptr);
  // Asking for the canvas is enough to create the bitmap; the size checks pass before anything is
  // drawn.
  TCanvas* Cv = I->Canvas();
  EXPECT_EQ(I->Picture()->Width(), 100);
  EXPECT_EQ(I->Picture()->Height(), 50);
  I->SetStretch(false);
  I->SetCenter(false);
  Cv->Brush()->SetColor(clLime);
  Cv->FillRect(Rect(0, 0, 100, 50));
  EXPECT_EQ(Pixel(I, 10, 10), RGB(0, 255, 0)) << "the control shows what was drawn";
  // A picture of another kind cannot be drawn on.
  TIcon Icon;
  I->Picture()->SetGraphic(&Icon);
  // The canvas request fails instead of replacing the icon with a bitmap.
  EXPECT_THROW(I->Canvas(), EInvalidOperation);
  // AutoSize takes the picture's size.
  B.SetSize(33, 22);
  I->Picture()->SetGraphic(&B);
  I->SetAutoSize(true);
  EXPECT_EQ(I->Width(), 33);
  EXPECT_EQ(I->Height(), 22);
  // AutoSize stays in force, so a later picture resizes the control again.
  B.SetSize(12, 13);
  I->Picture()->SetGraphic(&B);
  EXPECT_EQ(I->Width(), 12);
  I->SetTransparent(true);
  EXPECT_TRUE(I->Picture()->GetGraphic()->Transparent());
}

TEST_F(Ext, ShapesBevelsAndPaintBoxPaint) {
  // CornerFilled tells whether the pixel just inside the corner has the brush colour, which
  // rounded and elliptic outlines leave uncovered.
  struct Case {
    TShapeType Shape;
    Boolean CornerFilled;
  } Cases[] = {{stRectangle, true}, {stSquare, true}, {stRoundRect, false},
               {stRoundSquare, false}, {stEllipse, false}, {stCircle, false}};
  auto* S = Place<TShape>(u"S", 10, 10, 80, 40);
  S->Brush()->SetColor(clBlue);
  S->Pen()->SetColor(clRed);
  for (const Case& C : Cases) {
    S->SetShape(C.Shape);
    EXPECT_EQ(Pixel(S, 40, 20), RGB(0, 0, 255)) << int(C.Shape);
    // In the 80 by 40 control, square shapes have a side of 40 and start at (80 - 40) / 2 = 20, so
    // their inner corner pixel is in column 21 instead of 1.
    EXPECT_EQ(Pixel(S, C.Shape == stSquare || C.Shape == stRoundSquare || C.Shape == stCircle ? 21 : 1, 1) ==
                  RGB(0, 0, 255),
              C.CornerFilled)
        << int(C.Shape);
  }
  // Square shapes are centred: the left strip stays the form's colour.
  S->SetShape(stSquare);
  EXPECT_NE(Pixel(S, 5, 20), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(S, 20, 0), RGB(255, 0, 0)) << "the pen outlines";

  auto* Bv = Place<TBevel>(u"Bv", 100, 10, 60, 40);
  EXPECT_EQ(Pixel(Bv, 0, 0), COLORREF(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(Pixel(Bv, 59, 39), COLORREF(ColorToRGB(clBtnHighlight)));
  Bv->SetStyle(bsRaised);
  // The line takes the bottom two rows of the 40 pixel height: 38 is light and 39 dark when
  // raised.
  Bv->SetShape(bsBottomLine);
  EXPECT_EQ(Pixel(Bv, 30, 38), COLORREF(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(Pixel(Bv, 30, 39), COLORREF(ColorToRGB(clBtnShadow)));

  TEventLog Log(nullptr);
  auto* Pb = Place<TPaintBox>(u"Pb", 200, 10, 40, 40);
  Pb->OnPaint = Bind(&Log, &TEventLog::PaintIt);
  EXPECT_EQ(Pixel(Pb, 5, 5), RGB(255, 0, 0));
  // The number of paint passes is not fixed, so the test asks for at least one.
  EXPECT_GT(Log.Paints, 0);
}

TEST_F(Ext, RadioGroupItemIndexFollowsClicksKeysAndItems) {
  TEventLog Log(nullptr);
  auto* G = Place<TRadioGroup>(u"G", 10, 10, 200, 120);
  G->SetCaption(u"Choice");
  G->OnClick = Bind(&Log, &TEventLog::Tick);
  G->Items()->Add(u"One");
  G->Items()->Add(u"Two");
  G->Items()->Add(u"Three");
  ASSERT_EQ(G->ButtonCount(), 3);
  EXPECT_EQ(G->ItemIndex(), -1);
  EXPECT_EQ(G->Buttons(1)->Caption(), u"Two");
  EXPECT_GT(G->Buttons(1)->Top(), G->Buttons(0)->Top());
  // The steps build on each other: each starts from the selection the last one left, and Clicks is
  // a running total. Reordering or removing one changes what the later ones should expect.
  struct Step {
    const char* What;
    std::function<void()> Act;
    Integer Index, Clicks;
  } Steps[] = {
      {"click the second item", [&] { Click(G->Buttons(1), 20, G->Buttons(1)->Height() / 2); }, 1, 1},
      {"click it again", [&] { Click(G->Buttons(1), 20, G->Buttons(1)->Height() / 2); }, 1, 1},
      // Sent to the focused button: the form's key handling does not pass injected
      // arrows on to radio buttons yet.
      {"arrow down to the third", [&] { G->Buttons(1)->Perform(WM_KEYDOWN, VK_DOWN, 0); }, 2, 2},
      {"arrow down wraps to the first", [&] { G->Buttons(2)->Perform(WM_KEYDOWN, VK_DOWN, 0); }, 0, 3},
      {"set in code, no click", [&] { G->SetItemIndex(2); }, 2, 3},
      {"too large clamps", [&] { G->SetItemIndex(7); }, 2, 3},
      {"below -1 clears", [&] { G->SetItemIndex(-5); }, -1, 3},
      {"set again", [&] { G->SetItemIndex(2); }, 2, 3},
      {"deleting the checked item clamps", [&] { G->Items()->Delete(2); }, 1, 3},
  };
  for (const Step& S : Steps) {
    S.Act();
    EXPECT_EQ(G->ItemIndex(), S.Index) << S.What;
    EXPECT_EQ(Log.Ticks, S.Clicks) << S.What;
    // The buttons must agree with ItemIndex; at -1 this checks that none is checked.
    for (Integer I = 0; I < G->ButtonCount(); ++I) EXPECT_EQ(G->Buttons(I)->GetChecked(), I == S.Index) << S.What;
  }
  // Two buttons are left after the deletion, so index 5 is out of range.
  EXPECT_THROW(G->Buttons(5), EListError);
  G->Items()->Add(u"Three");
  G->Items()->Add(u"Four");
  G->SetColumns(2);
  // Items fill a column from top to bottom before the next begins. With four in two columns, item
  // 2 heads the second column, level with item 0.
  EXPECT_EQ(G->Buttons(2)->Top(), G->Buttons(0)->Top()) << "two rows of two";
  EXPECT_GT(G->Buttons(2)->Left(), G->Buttons(0)->Left() + 50);
  G->SetColumns(0);
  EXPECT_EQ(G->GetColumns(), 1);
}

TEST_F(Ext, GalleryRendersToPng) {
  auto* Top = Place<TPanel>(u"Top", 0, 0, 100, 41);
  Top->SetAlign(alTop);
  Top->SetCaption(u"Panel with a caption");
  auto* Left = Place<TPanel>(u"Left", 0, 0, 120, 100);
  Left->SetAlign(alLeft);
  Left->SetBevelInner(bvLowered);
  Left->SetBorderWidth(2);
  Left->SetCaption(u"Left");
  auto* Split = Place<TSplitter>(u"Split", 130, 0, 4, 100);
  Split->SetBeveled(true);
  auto* Client = Place<TPanel>(u"Client", 0, 0, 10, 10);
  Client->SetAlign(alClient);
  Client->SetBevelOuter(bvLowered);
  Client->SetColor(clWhite);
  const TShapeType Shapes[] = {stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle};
  for (Integer I = 0; I < 6; ++I) {
    // The temporary string behind c_str() lives until the whole Place call has finished.
    auto* S = Place<TShape>((u"Shape" + IntToStr(I)).c_str(), 10 + I * 55, 10, 50, 35, Client);
    S->SetShape(Shapes[I]);
    S->Brush()->SetColor(I % 2 ? clYellow : clAqua);
  }
  auto* Bv = Place<TBevel>(u"Bv", 10, 60, 150, 60, Client);
  Bv->SetShape(bsFrame);
  auto* Img = Place<TImage>(u"Img", 180, 60, 80, 60, Client);
  // The image has no picture yet, so this creates an 80 by 60 bitmap, which the fill then covers
  // completely.
  TCanvas* C = Img->Canvas();
  C->Brush()->SetColor(clNavy);
  C->FillRect(Rect(0, 0, 80, 60));
  C->Pen()->SetColor(clYellow);
  C->MoveTo(0, 0);
  C->LineTo(80, 60);
  auto* Radio = Place<TRadioGroup>(u"Radio", 10, 130, 250, 80, Client);
  Radio->SetCaption(u"Radio group");
  Radio->SetColumns(2);
  for (const char16_t* T : {u"Alpha", u"Beta", u"Gamma", u"Delta"}) Radio->Items()->Add(T);
  // Set after the items exist, since an index beyond the last button is clamped.
  Radio->SetItemIndex(1);
  // Lets queued messages such as paints run before the window is captured.
  ProcessPendingMessages();
  const String File = u"extctrls_gallery.png";
  // The name has no folder, so the picture lands in the current directory. The test checks that it
  // is written, not how it looks.
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), File));
  EXPECT_TRUE(FileExists(File));
}

TEST_F(Ext, EveryClassRoundTripsThroughTheFormStream) {
  auto* P = Place<TPanel>(u"P", 1, 2, 150, 60);
  // The values set here have to differ from the defaults, because a property at its default is
  // left out of the stream and its line would be missing.
  P->SetBevelInner(bvLowered);
  P->SetBevelOuter(bvSpace);
  P->SetBevelWidth(2);
  P->SetBorderWidth(3);
  P->SetBorderStyle(bsSingle);
  P->SetAlignment(taRightJustify);
  P->SetParentBackground(false);
  P->SetCaption(u"Caption");
  auto* S = Place<TShape>(u"S", 5, 5, 30, 30, P);
  S->SetShape(stRoundSquare);
  S->Pen()->SetWidth(3);
  S->Brush()->SetColor(clRed);
  auto* Bv = Place<TBevel>(u"Bv", 5, 70, 30, 30);
  Bv->SetShape(bsLeftLine);
  Bv->SetStyle(bsRaised);
  // Nothing beyond its bounds is set, so the class line alone is expected for it.
  Place<TPaintBox>(u"Pb", 40, 70, 30, 30);
  auto* Img = Place<TImage>(u"Img", 80, 70, 30, 30);
  Img->SetStretch(true);
  Img->SetCenter(true);
  Img->SetProportional(true);
  Img->SetTransparent(true);
  TBitmap B;
  B.SetSize(4, 3);
  // Gives the image something to store; Picture.Data is expected in the text below.
  Img->Picture()->SetGraphic(&B);
  auto* Sp = Place<TSplitter>(u"Sp", 0, 0, 5, 5);
  Sp->SetMinSize(12);
  Sp->SetResizeStyle(rsUpdate);
  Sp->SetAutoSnap(false);
  Sp->SetBeveled(true);
  auto* Radio = Place<TRadioGroup>(u"Radio", 200, 70, 100, 80);
  Radio->Items()->Add(u"A");
  Radio->Items()->Add(u"B");
  Radio->SetItemIndex(1);
  Radio->SetColumns(2);
  ExpectRoundTrip(Form, {"object Radio: TRadioGroup", "Columns = 2", "ItemIndex = 1", "Items.Strings = (",
                         "object P: TPanel", "BevelInner = bvLowered", "BevelOuter = bvSpace", "BevelWidth = 2",
                         "BorderWidth = 3", "BorderStyle = bsSingle", "Alignment = taRightJustify",
                         "ParentBackground = False", "object S: TShape", "Shape = stRoundSquare", "Pen.Width = 3",
                         "object Bv: TBevel", "Shape = bsLeftLine", "Style = bsRaised", "object Pb: TPaintBox",
                         "object Img: TImage", "Stretch = True", "Center = True", "Proportional = True",
                         "Transparent = True", "Picture.Data", "object Sp: TSplitter", "MinSize = 12",
                         "ResizeStyle = rsUpdate", "AutoSnap = False", "Beveled = True"});
  // A form does not stream its non-visual components yet; a data module does.
  TDataModule Module(nullptr, 0);
  Module.SetName(u"Module");
  // The module owns the timer and frees it when it leaves scope at the end of the test.
  auto* T = new TTimer(&Module);
  T->SetName(u"T");
  T->SetInterval(250);
  T->SetEnabled(false);
  ExpectRoundTrip(&Module, {"object T: TTimer", "Interval = 250", "Enabled = False"});
}
