// The designer's wide-text and value-image property editors: the wide character
// and wide string editors with their ANSI and wide texts, the shared image
// strips of enumerations, the swatches they draw, and the status clicks.
#include <gtest/gtest.h>

#include "designer/DesignTestParts.h"
#include "designer/editors/vf_StdEditors.h"
#include "designer/editors/vfsUnicode.h"
#include "platform/backend/headless/Headless.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

namespace {

// Every test starts from a fresh root component owning a TDtGamma and a TDtAlpha, whose fields it
// sets directly before asking an editor about them. Prop fetches an editor through the property
// enumeration, Made builds one by hand, and As reaches the interface under test. Drawing is
// checked by rendering into a white bitmap and sampling pixels, and refused edits by the
// exception, the unchanged field and the designer's ModifiedCount.
class StdEditors : public ::testing::Test {
 protected:
  // Runs once, before the first SetUp, so every test finds the editors registered.
  static void SetUpTestSuite() {
    RegisterExtPropertyEditors();
    RegisterUnicodePropertyEditors();
  }
  void SetUp() override {
    DeclareDtTypes();
    Root = new TDtRoot(nullptr);
    Root->SetName(u"Root1");
    G = new TDtGamma(Root);
    G->SetName(u"Gamma1");
    A = new TDtAlpha(Root);
    A->SetName(u"Alpha1");
    D.SetRoot(Root);
  }
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    // Root owns G, A and any further component a test creates on it, so this frees them all; what
    // is still queued is pumped afterwards.
    delete Root;
    ProcessPendingMessages();
  }
  // Enumerates the properties of one item only; a test of several items calls PropsOf itself.
  IPropertyPtr Prop(TPersistent* Item, const String& Name) { return PropNamed(PropsOf({Item}, &D), Name); }
  // An editor of class T made by hand (also for properties the enumeration
  // leaves out).
  template <class T>
  std::shared_ptr<T> Made(TPersistent* Item, const String& Name) {
    TPropertyEditorArgs Args{&D, 1};
    auto E = std::make_shared<T>(&Args);
    // The editor was made for one item, so entry 0 is the only one, and it has to be filled before
    // Initialize.
    E->SetPropEntry(0, Item, GetPropInfo(Item, Name));
    E->Initialize();
    return E;
  }
  template <class I>
  static I* As(const IPropertyPtr& P) {
    // Null when the editor lacks the interface, which one test relies on for Title. The pointer
    // does not own anything: P must outlive its use.
    return dynamic_cast<I*>(P.get());
  }
  // Draws the editor's status image into a white 40 x 20 bitmap, with the pen
  // and brush the value editor gives it.
  static std::unique_ptr<TBitmap> StatusPicture(const IPropertyPtr& P, Integer Width = 20) {
    auto B = std::make_unique<TBitmap>();
    B->SetWidth(40);
    B->SetHeight(20);
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, 40, 20));
    // The pen and brush are set only after the white fill, because the swatches draw with what
    // they find on the canvas.
    C->Pen()->SetColor(clWindowText);
    C->Brush()->SetColor(clWindow);
    // Width may be narrower than the bitmap, which leaves untouched white to compare with.
    As<IPropertyStatus>(P)->DrawStatus(C, Rect(0, 0, Width, 20));
    return B;
  }

  TDtRoot* Root;
  TDtGamma* G;
  TDtAlpha* A;
  TFakeDesigner D;
};

}  // namespace

TEST_F(StdEditors, RegisteredForTheirTypes) {
  const struct {
    TPersistent* Item;
    const char16_t* Name;
    TClass Editor;
  } Cases[] = {{G, u"Note", vfsUnicode::TWideStringProperty::StaticClass()},
               {G, u"Mark", vfsUnicode::TWideCharProperty::StaticClass()},
               {G, u"Align", TExtAlignProperty::StaticClass()},
               {G, u"Pattern", TExtBrushStyleProperty::StaticClass()},
               {G, u"Line", TExtPenStyleProperty::StaticClass()},
               {G, u"Visible", TExtBooleanProperty::StaticClass()},
               {G, u"Fill", TExtColorProperty::StaticClass()},
               {A, u"Shade", TEnumProperty::StaticClass()}};
  for (const auto& C : Cases) {
    IPropertyPtr P = Prop(C.Item, C.Name);
    ASSERT_NE(P, nullptr) << StringToUtf8(C.Name);
    // ClassType gives the exact class, so an editor merely derived from the expected one would
    // fail.
    EXPECT_EQ(dynamic_cast<TObject*>(P.get())->ClassType(), C.Editor) << StringToUtf8(C.Name);
  }
  EXPECT_NE(As<IWideProperty>(Prop(G, u"Note")), nullptr);
  // Title is an ordinary string, so its editor must not offer wide text.
  EXPECT_EQ(As<IWideProperty>(Prop(A, u"Title")), nullptr);
}

TEST_F(StdEditors, WideCharTextsAndWhatTheyTakeBack) {
  IPropertyPtr P = Prop(G, u"Mark");
  auto* W = As<IWideProperty>(P);
  const struct {
    Char Code;
    const char16_t* Ansi;
    const char16_t* Wide;
  } Shown[] = {{0, u"#0", u"#0"}, {9, u"#9", u"#9"},   {32, u"#32", u"#32"},
               {33, u"!", u"!"},  {127, u"\x7F", u"\x7F"}, {200, u"#200", u"\u00C8"}, {0x416, u"#1046", u"\u0416"}};
  // Codes up to 32 appear as # and the number in both texts, and 33 and 127 as themselves. Above
  // that the two differ: 200 is "#200" in ANSI but the letter in wide text, and 0x416 is 1046 in
  // decimal.
  for (const auto& S : Shown) {
    G->FMark = S.Code;
    String V;
    W->GetValueW(V);
    EXPECT_EQ(P->GetValue(), S.Ansi) << int(S.Code);
    EXPECT_EQ(V, S.Wide) << int(S.Code);
    EXPECT_TRUE(W->GetEditValueW(V));
  }

  const struct {
    const char16_t* Text;
    Char Code;
  } Taken[] = {{u"", 0}, {u"#65", u'A'}, {u"\u0416", 0x416}, {u"#", u'#'}, {u"#65535", 0xFFFF}};
  // Empty text gives 0, a lone # stands for itself, and # with a number is a code: #65 is 'A' and
  // #65535 the highest one.
  for (const auto& T : Taken) {
    W->SetValueW(T.Text);
    EXPECT_EQ(G->FMark, T.Code) << StringToUtf8(T.Text);
  }
  P->SetValue(u"#66");
  EXPECT_EQ(G->FMark, u'B') << "the ANSI path takes the same texts";

  G->FMark = u'x';
  const Integer Before = D.ModifiedCount;
  try {
    W->SetValueW(u"AB");
    ADD_FAILURE() << "two letters were taken";
  } catch (const EPropertyError& E) {
    EXPECT_EQ(E.Message, u"Invalid property value");
  }
  try {
    W->SetValueW(u"#70000");
    ADD_FAILURE() << "a number beyond the type was taken";
  } catch (const EPropertyError& E) {
    EXPECT_EQ(E.Message, u"Value must be between 0 and 65535");
  }
  // "#6x" fails as a number, whereas "#-1" converts and is then refused by the range, hence the
  // two exception types.
  EXPECT_THROW(W->SetValueW(u"#6x"), EConvertError);
  EXPECT_THROW(P->SetValue(u"#-1"), EPropertyError);
  EXPECT_EQ(G->FMark, u'x') << "a refused text changes nothing";
  EXPECT_EQ(D.ModifiedCount, Before);
}

TEST_F(StdEditors, WideStringKeepsWhatAnsiTextCannotAndWritesEveryItem) {
  auto* G2 = new TDtGamma(Root);
  G2->SetName(u"Gamma2");
  G->FNote = u"\u0416\u0443\u043A";
  G2->FNote = u"\u0416\u0443\u043A";
  auto Props = PropsOf({G, G2}, &D);
  IPropertyPtr P = PropNamed(Props, u"Note");
  auto* W = As<IWideProperty>(P);
  String V;
  W->GetValueW(V);
  EXPECT_EQ(V, u"\u0416\u0443\u043A");
  EXPECT_TRUE(P->AllEqual());
  // Shortening one note is enough to make the two items differ.
  G2->FNote = u"\u0416\u0443";
  EXPECT_FALSE(P->AllEqual()) << "items compare by their wide values";
  EXPECT_EQ(P->GetEditLimit(), 255);

  const Integer Before = D.ModifiedCount;
  W->SetValueW(u"\u03A9 caf\u00E9");
  EXPECT_EQ(G->FNote, u"\u03A9 caf\u00E9");
  EXPECT_EQ(G2->FNote, u"\u03A9 caf\u00E9");
  // One edit writes both items but reports a single change.
  EXPECT_EQ(D.ModifiedCount, Before + 1);
  EXPECT_TRUE(P->AllEqual());
}

TEST_F(StdEditors, EnumerationsShareOneImageStripPerEditorClass) {
  IPropertyPtr Visible = Prop(G, u"Visible"), Flag = Prop(A, u"Flag");
  auto Shown = Made<TExtBooleanProperty>(G, u"Shown");
  auto* V = dynamic_cast<TExtEnumProperty*>(Visible.get());
  ASSERT_NE(V, nullptr);
  ASSERT_NE(V->ResEntry(), nullptr);
  // The same pointer, not merely equal images: editors of one class share a single entry.
  EXPECT_EQ(V->ResEntry(), Shown->ResEntry());
  EXPECT_EQ(V->ResEntry(), dynamic_cast<TExtEnumProperty*>(Flag.get())->ResEntry())
      << "Booleans of another class share it too";
  TImageList* Checks = V->ResEntry()->Images;
  EXPECT_EQ(Checks->Count(), 2);
  EXPECT_EQ(Checks->GetWidth(), 16);
  EXPECT_EQ(Checks->GetHeight(), 13);
  // The 16-pixel image and 4 more; for the 15-pixel alignment images below, the same sum gives 19.
  EXPECT_EQ(As<IPropertyStatus>(Visible)->GetStatusWidth(), 20);

  IPropertyPtr AlignProp = Prop(G, u"Align");
  auto* Al = dynamic_cast<TExtEnumProperty*>(AlignProp.get());
  ASSERT_NE(Al->ResEntry(), nullptr);
  EXPECT_NE(Al->ResEntry(), V->ResEntry());
  // One image for each TAlign value, from alNone to alCustom.
  EXPECT_EQ(Al->ResEntry()->Images->Count(), 7);
  EXPECT_EQ(Al->ResEntry()->Images->GetWidth(), 15);
  EXPECT_EQ(Al->GetStatusWidth(), 19);

  // An enumeration editor without an image resource.
  auto PlainPtr = Made<TExtEnumProperty>(A, u"Shade");
  TExtEnumProperty& Plain = *PlainPtr;
  EXPECT_EQ(Plain.ResEntry(), nullptr);
  EXPECT_EQ(Plain.GetStatusWidth(), 0);
  TBitmap B;
  B.SetWidth(30);
  B.SetHeight(16);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(Rect(0, 0, 30, 16));
  Plain.DrawStatus(B.Canvas(), Rect(0, 0, 20, 16));
  EXPECT_EQ(ColorToRGB(B.Canvas()->Pixels(10, 8)), ColorToRGB(clWhite)) << "nothing is drawn";
  Integer H = 15;
  Plain.ListMeasureHeight(u"shDark", B.Canvas(), H);
  // Without images the height passed in comes back unchanged.
  EXPECT_EQ(H, 15);
}

TEST_F(StdEditors, StatusImagesShowTheValue) {
  // Check box: the tick is black only in the True image.
  G->FVisible = false;
  // The picture is drawn from the value at this moment, so the field has to be set before each
  // call.
  auto Off = StatusPicture(Prop(G, u"Visible"));
  G->FVisible = true;
  auto On = StatusPicture(Prop(G, u"Visible"));
  // Counts pure black in the 20 x 20 status area only.
  auto CountBlack = [](TBitmap* B) {
    Integer N = 0;
    for (Integer Y = 0; Y < 20; ++Y)
      for (Integer X = 0; X < 20; ++X) N += ColorToRGB(B->Canvas()->Pixels(X, Y)) == 0;
    return N;
  };
  EXPECT_EQ(CountBlack(Off.get()), 0);
  EXPECT_GT(CountBlack(On.get()), 10);
  EXPECT_EQ(ColorToRGB(Off->Canvas()->Pixels(0, 19)), ColorToRGB(clWhite)) << "the strip's background is transparent";

  // Alignment: alClient fills the frame, alNone leaves it white.
  G->FAlign = alClient;
  auto Client = StatusPicture(Prop(G, u"Align"));
  G->FAlign = alNone;
  auto None = StatusPicture(Prop(G, u"Align"));
  EXPECT_EQ(ColorToRGB(Client->Canvas()->Pixels(9, 9)), ColorToRGB(clNavy));
  EXPECT_EQ(ColorToRGB(None->Canvas()->Pixels(9, 9)), ColorToRGB(clWhite));

  // Colour swatch: centred, framed by the caller's pen.
  G->FFill = clRed;
  auto Swatch = StatusPicture(Prop(G, u"Fill"), 16);
  EXPECT_EQ(ColorToRGB(Swatch->Canvas()->Pixels(7, 10)), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(Swatch->Canvas()->Pixels(0, 3)), ColorToRGB(clBlack)) << "(16 - 14) / 2 - 1 = 0";
  // The 14-pixel swatch starts at 0 and covers 0..13, so x = 14 is already outside.
  EXPECT_EQ(ColorToRGB(Swatch->Canvas()->Pixels(14, 10)), ColorToRGB(clWhite));

  // Brush pattern: a solid brush fills the swatch with the window text colour, a
  // clear one leaves it.
  G->FPattern = bsSolid;
  auto Solid = StatusPicture(Prop(G, u"Pattern"), 16);
  G->FPattern = bsClear;
  auto Clear = StatusPicture(Prop(G, u"Pattern"), 16);
  EXPECT_EQ(ColorToRGB(Solid->Canvas()->Pixels(8, 10)), ColorToRGB(clWindowText));
  EXPECT_EQ(ColorToRGB(Clear->Canvas()->Pixels(8, 10)), ColorToRGB(clWhite));

  // Line sample: two rows through the box's middle, solid or broken.
  G->FLine = psSolid;
  auto Line = StatusPicture(Prop(G, u"Line"), 33);
  G->FLine = psClear;
  auto NoLine = StatusPicture(Prop(G, u"Line"), 33);
  // Looks at x = 1..28, so a count of 28 means an unbroken line and 0 means none.
  auto RowInk = [](TBitmap* B, Integer Y) {
    Integer N = 0;
    for (Integer X = 1; X < 29; ++X) N += ColorToRGB(B->Canvas()->Pixels(X, Y)) == ColorToRGB(clWindowText);
    return N;
  };
  EXPECT_EQ(RowInk(Line.get(), 10), 28);
  EXPECT_EQ(RowInk(Line.get(), 11), 28);
  EXPECT_EQ(RowInk(NoLine.get(), 10), 0);
  EXPECT_EQ(RowInk(Line.get(), 5), 0);
}

TEST_F(StdEditors, StatusClicksToggleBooleansAndOpenTheColourDialogOnlyForTheLeftButton) {
  IPropertyPtr Visible = Prop(G, u"Visible");
  // Every button toggles the value, unlike the colour swatch below, where only the left one acts.
  for (TMouseButton B : {mbLeft, mbRight, mbMiddle}) {
    const Boolean Was = G->FVisible;
    As<IPropertyStatus>(Visible)->StatusClick(B, Point(5, 5));
    EXPECT_NE(G->FVisible, Was);
  }
  // A Boolean without write access stays.
  EXPECT_THROW(Made<TExtBooleanProperty>(G, u"Shown")->StatusClick(mbLeft, Point(5, 5)), EPropertyError);
  EXPECT_TRUE(G->FShown);

  Integer Dialogs = 0;
  // Counts the dialogs, cancels the first and accepts any later one.
  SetModalAnswerHook([&](const TModalRequest& R) {
    ++Dialogs;
    auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
    EXPECT_EQ(F ? F->Name() : String(), u"ColorDialog");
    if (F) F->SetModalResult(Dialogs == 1 ? mrCancel : mrOk);
    return 0;
  });
  G->FFill = clBlue;
  IPropertyPtr Fill = Prop(G, u"Fill");
  As<IPropertyStatus>(Fill)->StatusClick(mbRight, Point(5, 5));
  // The right button opened nothing.
  EXPECT_EQ(Dialogs, 0);
  As<IPropertyStatus>(Fill)->StatusClick(mbLeft, Point(5, 5));
  EXPECT_EQ(Dialogs, 1);
  EXPECT_EQ(G->FFill, clBlue) << "a cancelled dialog keeps the colour";
  As<IPropertyStatus>(Fill)->StatusClick(mbLeft, Point(5, 5));
  EXPECT_EQ(Dialogs, 2);
  EXPECT_EQ(ColorToRGB(G->FFill), ColorToRGB(clBlue)) << "OK takes the colour the dialog started from";
  As<IPropertyStatus>(Prop(G, u"Pattern"))->StatusClick(mbLeft, Point(5, 5));
  As<IPropertyStatus>(Prop(G, u"Line"))->StatusClick(mbLeft, Point(5, 5));
  // Pattern and line have a status image too, but clicking it opens no dialog.
  EXPECT_EQ(Dialogs, 2);
}

TEST_F(StdEditors, ListEntriesOfImageEnumerationsCarryTheirImage) {
  IPropertyPtr P = Prop(G, u"Align");
  auto* L = As<ICustomPropertyListDrawing>(P);
  TBitmap B;
  B.SetWidth(120);
  B.SetHeight(20);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->Font()->SetColor(clBlack);
  L->ListDrawValue(u"alClient", C, Rect(0, 0, 120, 20), false);
  // The picture is 15 pixels wide and covers x = 3..17, so x = 11 lies well inside it.
  EXPECT_EQ(ColorToRGB(C->Pixels(11, 10)), ColorToRGB(clNavy)) << "the alClient picture at x = 3";
  Integer Ink = 0;
  // Starts at 20, past the picture's right edge, so any black found there belongs to the text.
  for (Integer Y = 0; Y < 20; ++Y)
    for (Integer X = 20; X < 120; ++X) Ink += ColorToRGB(C->Pixels(X, Y)) == 0;
  EXPECT_GT(Ink, 0) << "the name follows the picture";
  Integer H = 10;
  // An 8-pixel font is lower than the picture, so the picture decides the row height and raises H
  // from 10 to 18.
  C->Font()->SetHeight(-8);
  L->ListMeasureHeight(u"alClient", C, H);
  EXPECT_EQ(H, 18) << "a row is as high as the picture and 2";
}
