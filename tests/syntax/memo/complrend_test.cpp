// The formatted text renderer: markup parsing, measuring, column layout, styles,
// images, raw mode, the cache and visible lines, drawn into bitmaps and checked
// by pixels (the gallery is kept as complrend_gallery.png).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gui/Graphics.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/PngImage.h"
#include "syntax/analysis/vqSyntAnal.h"
#include "syntax/memo/vqComplRend.h"

namespace {

constexpr int ImgW = 6;
constexpr int ImgH = 10;

// A solid image, so that its drawn place can be found to the pixel.
std::unique_ptr<TBitmap> Solid(TColor C) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(ImgW, ImgH);
  B->Canvas()->Brush()->SetColor(C);
  B->Canvas()->FillRect(Rect(0, 0, ImgW, ImgH));
  return B;
}

bool Reddish(TColor C) {
  const int R = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
  return R > 128 && G < 110 && B < 110;
}
bool Dark(TColor C) {
  const int R = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
  return R < 110 && G < 110 && B < 110;
}

struct Fixture : ::testing::Test {
  TBitmap Surface;
  TFont Base;
  TImageList Images{nullptr};
  TStylesCollection Styles{nullptr};
  TComplexRender R;

  void SetUp() override {
    Surface.SetSize(320, 120);
    Clear();
    Base.SetColor(clBlack);
    Images.SetSize(ImgW, ImgH);
    Images.Add(Solid(clBlue).get(), nullptr);  // 0
    Images.Add(Solid(clLime).get(), nullptr);  // 1
    // Style 0 of the collection: green text; style 1: red text.
    Styles.Add()->GetFont()->SetColor(clGreen);
    Styles.Add()->GetFont()->SetColor(clRed);
    R.SetCanvas(Surface.Canvas());
    R.SetFont(&Base);
    R.SetImages(&Images);
    R.SetStyles(&Styles);
  }
  void Clear() {
    Surface.Canvas()->Brush()->SetColor(clWhite);
    Surface.Canvas()->FillRect(Rect(0, 0, Surface.GetWidth(), Surface.GetHeight()));
  }
  TColor At(int X, int Y) { return Surface.Canvas()->Pixels(X, Y); }
  // Columns [X0, X1) of rows [Y0, Y1) holding a pixel of colour C / passing Test.
  template <class Pred>
  int Count(int X0, int Y0, int X1, int Y1, Pred Test) {
    int N = 0;
    for (int Y = Y0; Y < Y1; ++Y)
      for (int X = X0; X < X1; ++X) N += Test(At(X, Y)) ? 1 : 0;
    return N;
  }
  // The leftmost column in row Y showing exactly colour C, or -1.
  int FirstX(int Y, TColor C) {
    for (int X = 0; X < Surface.GetWidth(); ++X)
      if (At(X, Y) == C) return X;
    return -1;
  }
  int LastX(int Y, TColor C) {
    for (int X = Surface.GetWidth() - 1; X >= 0; --X)
      if (At(X, Y) == C) return X;
    return -1;
  }
  int TextW(const String& S) {
    Surface.Canvas()->SetFont(&Base);
    return Surface.Canvas()->TextWidth(S);
  }
  int TextH() {
    Surface.Canvas()->SetFont(&Base);
    return Surface.Canvas()->TextHeight(u"W");
  }
};

// Elements of a parsed line as text: "t:abc" text, "i:2" image, "s:1" style,
// "b:3" column break, joined by "|".
std::string Describe(TLineRec* L) {
  std::string Out;
  if (!L) return "<no line>";
  for (Integer I = 0; I < L->ElementCount(); ++I) {
    const TElemRec* E = L->Element(I);
    if (!Out.empty()) Out += "|";
    if (E->ColumnBreak)
      Out += "b:" + std::to_string(E->ColumnBreak);
    else if (E->Image >= 0)
      Out += "i:" + std::to_string(E->Image);
    else if (E->Style >= 0)
      Out += "s:" + std::to_string(E->Style);
    else
      Out += "t:" + std::string(E->Text.begin(), E->Text.end());
  }
  return Out;
}

using ComplexRender = Fixture;

TEST_F(ComplexRender, MarkupBecomesElements) {
  struct Case {
    const char16_t* Line;
    const char* Elements;
  } Cases[] = {
      {u"a\\\\b", "t:a\\b"},                        // escaped backslash joins the text
      {u"abc\\I2", "t:abc"},                        // unterminated tag ends the line
      {u"ab\\", "t:ab"},                            // a lone backslash at the end too
      {u"x\\I1\\y", "t:x|i:1|t:y"},                 //
      {u"\\i9\\", "i:9"},                           // index outside the list still an element
      {u"\\Iq\\a", "t:a"},                          // unconvertible number: tag skipped
      {u"\\S2\\key\\s0\\word", "s:2|t:key|s:0|t:word"},
      {u"\\T\\\\TL\\\\tc\\\\TR\\\\Tr\\\\TCR\\", "b:1|b:1|b:2|b:3|b:3|b:1"},
      {u"\\Q5\\a\\Z\\b", "t:a|t:b"},                // other letters skipped
      {u"\\X\\a", "t:a"},                           // no custom handler
  };
  for (const auto& C : Cases) {
    R.GetLines()->SetText(C.Line);
    EXPECT_EQ(Describe(R.GetParsedLine(0)), C.Elements) << std::u16string(C.Line).size();
  }
  // Without an image list or styles, their tags are dropped.
  R.SetImages(nullptr);
  R.SetStyles(nullptr);
  R.GetLines()->SetText(u"\\I0\\a\\S1\\b");
  EXPECT_EQ(Describe(R.GetParsedLine(0)), "t:a|t:b");
}

TEST_F(ComplexRender, MeasuresElementsAndLines) {
  const int H = TextH();
  R.GetLines()->SetText(u"abc\nab\\I0\\c\n\\S1\\\n\\I7\\\n\\TR\\x");
  EXPECT_EQ(R.LineCount(), 5);
  EXPECT_EQ(R.LineWidth(0), TextW(u"abc") + 1);
  EXPECT_EQ(R.LineHeight(0), H);
  EXPECT_EQ(R.LineWidth(1), TextW(u"ab") + 1 + ImgW + 2 + TextW(u"c") + 1);
  EXPECT_EQ(R.LineHeight(1), std::max(H, ImgH + 1));
  // Nothing measurable: the height of "W".
  EXPECT_EQ(R.LineWidth(2), 0);
  EXPECT_EQ(R.LineHeight(2), H);
  // A missing image keeps its gap and raises the line.
  EXPECT_EQ(R.LineWidth(3), ImgW + 2);
  EXPECT_EQ(R.LineHeight(3), std::max(0, ImgH + 1));
  // A column break counts the column space.
  EXPECT_EQ(R.LineWidth(4), 8 + TextW(u"x") + 1);
  EXPECT_EQ(R.TotalHeight(), H + std::max(H, ImgH + 1) + H + ImgH + 1 + H);
  // Past the end.
  EXPECT_EQ(R.LineHeight(5), 15);
  EXPECT_EQ(R.LineWidth(5), 0);
  EXPECT_EQ(R.GetParsedLine(5), nullptr);
  R.DrawLine(5, Rect(0, 0, 100, 20), false);  // draws nothing, raises nothing
}

TEST_F(ComplexRender, StyleTagsMeasureInTheStyle) {
  // A bold style: the text after it is measured bold, and \S0\ goes back.
  Styles.Items(1)->GetFont()->SetStyle({fsBold});
  Styles.Items(1)->SetFormatType(ftCustomFont);
  Styles.Items(1)->GetFont()->SetSize(Base.GetSize() + 8);
  R.SetStyles(&Styles);
  R.GetLines()->SetText(u"\\S2\\WWW\\S0\\WWW\n\\S9\\WWW");
  Surface.Canvas()->SetFont(&Base);
  Styles.Items(1)->ApplyToCanvas(Surface.Canvas());
  const int Big = Surface.Canvas()->TextWidth(u"WWW");
  ASSERT_GT(Big, TextW(u"WWW"));
  TLineRec* L = R.GetParsedLine(0);
  EXPECT_EQ(L->Element(1)->Width, Big + 1);
  EXPECT_EQ(L->Element(3)->Width, TextW(u"WWW") + 1);
  EXPECT_GT(L->Height, TextH());
  // A style outside the collection applies nothing.
  EXPECT_EQ(R.LineWidth(1), TextW(u"WWW") + 1);
}

TEST_F(ComplexRender, StylesColourTheDrawnText) {
  R.GetLines()->SetText(u"\\S2\\key\\S0\\word");
  const int KeyEnd = TextW(u"key") + 1;
  const int H = TextH();
  R.DrawLine(0, Rect(0, 0, 300, H), false);
  EXPECT_GT(Count(0, 0, KeyEnd, H, Reddish), 0);
  EXPECT_EQ(Count(KeyEnd, 0, 300, H, Reddish), 0);
  EXPECT_GT(Count(KeyEnd, 0, 300, H, Dark), 0);
  // The canvas is left in the base font.
  EXPECT_EQ(Surface.Canvas()->Font()->GetColor(), clBlack);

  // Without styles both words are drawn in the base font.
  Clear();
  R.SetStyles(nullptr);
  R.DrawLine(0, Rect(0, 0, 300, H), false);
  EXPECT_EQ(Count(0, 0, 300, H, Reddish), 0);
  EXPECT_GT(Count(0, 0, KeyEnd, H, Dark), 0);

  // Selected: the caller's colours win over the style's, and are kept after.
  Clear();
  R.SetStyles(&Styles);
  Styles.Items(1)->SetBgColor(clYellow);
  Surface.Canvas()->Font()->SetColor(clBlue);
  Surface.Canvas()->Brush()->SetColor(clWhite);
  R.DrawLine(0, Rect(0, 0, 300, H), true);
  EXPECT_EQ(Count(0, 0, 300, H, Reddish), 0);
  EXPECT_EQ(Count(0, 0, 300, H, [](TColor C) { return C == clYellow; }), 0);
  EXPECT_GT(Count(0, 0, 300, H, [](TColor C) { return C == clBlue; }), 0);
  EXPECT_EQ(Surface.Canvas()->Brush()->GetColor(), clWhite);

  // Not selected, the style's background shows behind its text only: the
  // switch back to the base font brings back the caller's brush too.
  Clear();
  R.DrawLine(0, Rect(0, 0, 300, H), false);
  EXPECT_GT(Count(0, 0, KeyEnd, H, [](TColor C) { return C == clYellow; }), 0);
  EXPECT_EQ(Count(KeyEnd + 1, 0, 300, H, [](TColor C) { return C == clYellow; }), 0);
  EXPECT_EQ(Surface.Canvas()->Brush()->GetColor(), clWhite);
}

TEST_F(ComplexRender, RightAlignedColumnsLineUp) {
  // Names and numbers, the numbers right-aligned in a common second column.
  R.GetLines()->SetText(u"ab\\TR\\12\nlonger name\\TR\\3456");
  const int CS = R.GetColumnSpace();
  EXPECT_EQ(R.TotalWidth(), (TextW(u"longer name") + 1 + CS) + (TextW(u"3456") + 1 + CS));
  ASSERT_EQ(R.ColumnWidths().size(), 2u);
  EXPECT_EQ(R.ColumnWidths()[0], TextW(u"longer name") + 1 + CS);
  EXPECT_EQ(R.ColumnWidths()[1], TextW(u"3456") + 1 + CS);

  // The same layout with images, whose drawn places are exact: blue images
  // as names, lime ones as numbers.
  R.GetLines()->SetText(u"\\I0\\\\TR\\\\I1\\\n\\I0\\\\I0\\\\I0\\\\TR\\\\I1\\\\I1\\\\I1\\");
  const int Step = ImgW + 2;
  EXPECT_EQ(R.TotalWidth(), (3 * Step + CS) + (3 * Step + CS));
  const TRect R0 = Rect(10, 5, 200, 25), R1 = Rect(10, 25, 200, 45);
  R.DrawLine(0, R0, false);
  R.DrawLine(1, R1, false);
  // Names start at the left edge (images sit one pixel in).
  EXPECT_EQ(FirstX(10, clBlue), 11);
  EXPECT_EQ(FirstX(30, clBlue), 11);
  // Numbers end together, ColumnSpace before the column's end (the 2-pixel
  // image step leaves the last pixel one short).
  const int ColumnEnd = 10 + R.ColumnWidths()[0] + R.ColumnWidths()[1];
  EXPECT_EQ(LastX(10, clLime), ColumnEnd - CS - 2);
  EXPECT_EQ(LastX(30, clLime), ColumnEnd - CS - 2);
  EXPECT_EQ(FirstX(10, clLime), ColumnEnd - CS - Step + 1);
  // Images are drawn one pixel below the top.
  EXPECT_NE(At(11, 5), clBlue);
  EXPECT_EQ(At(11, 6), clBlue);
}

TEST_F(ComplexRender, CentredAndLeadingColumns) {
  const int Step = ImgW + 2, CS = R.GetColumnSpace();
  // Line 0 fixes the columns; line 1 centres one image in column 1; line 2
  // begins with a break: counted as column 0, drawn from column 1.
  R.GetLines()->SetText(
      u"\\I0\\\\I0\\\\T\\\\I0\\\\I0\\\\I0\\\\I0\\\n\\I0\\\\TC\\\\I1\\\n\\T\\\\I1\\");
  ASSERT_EQ(R.TotalWidth(), (2 * Step + CS) + (4 * Step + CS));
  const int C1 = 2 * Step + CS;
  R.DrawLine(1, Rect(0, 0, 300, 20), false);
  R.DrawLine(2, Rect(0, 20, 300, 40), false);
  const int F = 4 * Step + CS;
  EXPECT_EQ(FirstX(5, clLime), C1 + (F - Step - CS) / 2 + 1);
  EXPECT_EQ(FirstX(25, clLime), C1 + 1);
  EXPECT_EQ(FirstX(25, clBlue), -1);

  // Without aligned columns a break is ColumnSpace wide.
  Clear();
  R.SetWithColumns(false);
  EXPECT_TRUE(R.ColumnWidths().empty());
  EXPECT_EQ(R.TotalWidth(), 6 * Step + CS);  // the widest line
  R.DrawLine(1, Rect(0, 0, 300, 20), false);
  EXPECT_EQ(FirstX(5, clLime), Step + CS + (Step + CS - Step - CS) / 2 + 1);
  R.SetWithColumns(true);
  EXPECT_EQ(R.ColumnWidths().size(), 2u);

  // An entry already holds the space: content up to it does not widen it.
  R.SetColumnSpace(Step);
  R.GetLines()->SetText(u"\\I0\\\\T\\\\I1\\\n\\I0\\\\I0\\\\T\\\\I1\\");
  R.TotalWidth();
  EXPECT_EQ(R.ColumnWidths()[0], 2 * Step);
  R.GetLines()->SetText(u"\\I0\\\\T\\\\I1\\\n\\I0\\\\I0\\\\I0\\\\T\\\\I1\\");
  R.TotalWidth();
  EXPECT_EQ(R.ColumnWidths()[0], 4 * Step);
}

TEST_F(ComplexRender, RawLinesWhenNotFormatted) {
  const String Raw = u"a\\S2\\b\\I0\\";
  R.GetLines()->SetTextStr(Raw);
  R.SetFormatted(false);
  EXPECT_EQ(R.LineWidth(0), TextW(Raw));
  EXPECT_EQ(R.LineHeight(0), TextH());
  // No columns for raw text: its width is the widest line.
  EXPECT_EQ(R.TotalWidth(), TextW(Raw));
  R.DrawLine(0, Rect(4, 2, 300, 30), false);
  // The markup drawn literally: the same pixels as the plain text.
  TBitmap Plain;
  Plain.SetSize(Surface.GetWidth(), Surface.GetHeight());
  Plain.Canvas()->Brush()->SetColor(clWhite);
  Plain.Canvas()->FillRect(Rect(0, 0, Plain.GetWidth(), Plain.GetHeight()));
  Plain.Canvas()->SetFont(&Base);
  Plain.Canvas()->TextOut(4, 2, Raw);
  int Differ = 0;
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < 300; ++X) Differ += At(X, Y) != Plain.Canvas()->Pixels(X, Y);
  EXPECT_EQ(Differ, 0);
  EXPECT_EQ(Count(0, 0, 300, 30, Reddish), 0);
  EXPECT_EQ(FirstX(12, clBlue), -1);
}

TEST_F(ComplexRender, CacheFollowsLinesAndSettings) {
  R.GetLines()->SetText(u"ab\nabcd");
  const int W0 = R.LineWidth(0);
  TLineRec* First = R.GetParsedLine(0);
  EXPECT_EQ(R.GetParsedLine(0), First);  // parsed once
  R.GetLines()->SetStrings(0, u"abcdef");
  EXPECT_GT(R.LineWidth(0), W0);
  // A bigger base font re-measures.
  const int W1 = R.LineWidth(1);
  Base.SetSize(Base.GetSize() * 2);
  R.SetFont(&Base);
  EXPECT_GT(R.LineWidth(1), W1);
  // Column space is part of every column.
  const int Total = R.TotalWidth();
  R.SetColumnSpace(20);
  EXPECT_EQ(R.TotalWidth(), Total + 12);
  // Assigning other lines replaces them.
  TStringList Other;
  Other.Add(u"\\I0\\");
  R.SetLines(&Other);
  EXPECT_EQ(R.LineCount(), 1);
  EXPECT_EQ(R.LineWidth(0), ImgW + 2);
}

TEST_F(ComplexRender, VisibleLinesPickAndOrder) {
  R.GetLines()->SetText(u"zero\n\\I0\\\\I0\\\ntwo\\TR\\wide wide wide");
  R.AddVisibleLine(1);
  R.AddVisibleLine(0);
  R.AddVisibleLine(7);  // no such source line: shown as past the end
  EXPECT_EQ(R.LineCount(), 3);
  EXPECT_EQ(R.LineWidth(0), 2 * (ImgW + 2));
  EXPECT_EQ(R.LineWidth(1), TextW(u"zero") + 1);
  EXPECT_EQ(R.LineHeight(2), 15);
  // Columns are laid out over the visible lines only: line 2 is hidden.
  EXPECT_EQ(R.TotalWidth(), TextW(u"zero") + 1 + R.GetColumnSpace());
  R.ClearVisibleLines();
  EXPECT_EQ(R.LineCount(), 3);
  R.TotalWidth();
  ASSERT_EQ(R.ColumnWidths().size(), 2u);
  EXPECT_EQ(R.ColumnWidths()[1], TextW(u"wide wide wide") + 1 + R.GetColumnSpace());
}

struct TCustomSource : TObject {
  std::vector<std::pair<Integer, Integer>> Calls;
  void Supply(Integer Line, Integer Number, String& Text, Integer& Style, Integer& Image) {
    Calls.emplace_back(Line, Number);
    if (Number == 0) Text = u"sub";
    if (Number == 1) Image = 1;
    if (Number == 2) Style = 2;
  }
};

TEST_F(ComplexRender, CustomElementsComeFromTheHandler) {
  TCustomSource Src;
  R.OnCustomElement = Bind(&Src, &TCustomSource::Supply);
  R.GetLines()->SetText(u"x\ny\\X\\\\X1\\\\x\\z");
  TLineRec* L = R.GetParsedLine(1);
  ASSERT_EQ(Src.Calls.size(), 3u);
  EXPECT_EQ(Src.Calls[0], std::make_pair(1, 0));
  EXPECT_EQ(Src.Calls[2], std::make_pair(1, 2));
  EXPECT_EQ(Describe(L), "t:y|t:sub|i:1|s:2|t:z");
  EXPECT_TRUE(L->Element(1)->Custom);
  EXPECT_EQ(L->Element(1)->Width, TextW(u"sub") + 1);
  EXPECT_EQ(L->Element(2)->Width, ImgW + 2);
  // The custom style colours what follows.
  R.DrawLine(1, Rect(0, 0, 300, 20), false);
  const int ZStart = L->Element(0)->Width + L->Element(1)->Width + L->Element(2)->Width;
  EXPECT_GT(Count(ZStart, 0, 300, 20, Reddish), 0);
  EXPECT_EQ(FirstX(5, clLime), L->Element(0)->Width + L->Element(1)->Width + 1);
}

TEST_F(ComplexRender, NoCanvasIsAnError) {
  R.SetCanvas(nullptr);
  R.GetLines()->SetText(u"a");
  EXPECT_THROW(R.LineWidth(0), EInvalidOperation);
  EXPECT_EQ(R.LineWidth(3), 0);
}

// A hint-like sample of everything, kept as an artefact and checked by pixels.
TEST_F(ComplexRender, GalleryArtefact) {
  R.GetLines()->SetText(
      u"\\I0\\\\S2\\procedure\\S0\\ Button1Click\\TR\\12\n"
      u"\\I1\\\\S1\\var\\S0\\ Sender: TObject\\TR\\3456\n"
      u"\\I0\\ a \\\\ b\\TC\\ok");
  Surface.Canvas()->Brush()->SetStyle(bsClear);
  int Y = 4;
  for (Integer I = 0; I < R.LineCount(); ++I) {
    R.DrawLine(I, Rect(4, Y, 4 + R.TotalWidth(), Y + R.LineHeight(I)), false);
    Y += R.LineHeight(I);
  }
  EXPECT_EQ(Y - 4, R.TotalHeight());
  TPngImage Png;
  Png.Assign(&Surface);
  Png.SaveToFile(u"complrend_gallery.png");
  EXPECT_EQ(At(5, 5), clBlue);
  EXPECT_EQ(At(5, 5 + R.LineHeight(0)), clLime);
  EXPECT_GT(Count(4, 4, 4 + R.TotalWidth(), 4 + R.LineHeight(0), Reddish), 0);
  EXPECT_GT(Count(4, 4 + R.LineHeight(0), 4 + R.TotalWidth(), 4 + R.LineHeight(0) + R.LineHeight(1),
                  [](TColor C) {
                    const int R8 = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
                    return G > 90 && R8 < 80 && B < 80 && G < 200;
                  }),
            0);
  // Nothing is drawn past the column layout.
  EXPECT_EQ(Count(4 + R.TotalWidth() + 1, 0, Surface.GetWidth(), Y, Dark), 0);
}

}  // namespace
