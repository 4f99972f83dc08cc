// The memo's own hints on the virtual clock: a token hint the application
// supplies, the preview of a folded block, a gutter object's hint through the
// gutter's hook, a formatted hint measured and drawn with the markup (kept as
// memo_hint_formatted.png), the scroll hint, placement and the hint settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/syntax/memo/MemoFixture.h"

namespace {

// A script whose second line calls a routine the application has a hint for.
const char16_t* const kScript =
    u"procedure Greet;\r\n"
    u"  ShowMessage('Start script execution');\r\n"
    u"end.";

class THintSink : public TComponent {
  ZEL_DECLARE_CLASS(THintSink, TComponent)
  explicit THintSink(TComponent* AOwner) : TComponent(AOwner) {}
  void TokenHint(TObject* Sender, Integer TokenIndex, String& HintText) {
    auto* m = static_cast<TCustomSyntaxMemo*>(Sender);
    TSyntToken* t = m->ClientAnalyzer()->GetToken(TokenIndex);
    const String word = m->GetText().substr(static_cast<size_t>(t->StartPos), static_cast<size_t>(t->Size()));
    ++Asked;
    if (word == u"ShowMessage") HintText = Text;
  }
  String Text = u"Shows a message box";
  Integer Asked = 0;
};

// A memo with a 30-pixel gutter whose objects the gutter hook answers: an image
// on line 1 with a hint, and a fold button at the right of the gutter.
class TGutterMemo : public TSyntaxMemo {
 public:
  explicit TGutterMemo(TComponent* AOwner) : TSyntaxMemo(AOwner) {}
  void GetTextAreaOffsets(TRect& R) override {
    TSyntaxMemo::GetTextAreaOffsets(R);
    R.Left += 30;
  }
  void GutterHintObjects(Integer Line, std::vector<TGutterHintObject>& List) override {
    if (Line != 1) return;
    Integer top, bottom;
    LineTopBottom(Line, top, bottom);
    List.push_back({TRect{0, 0, 0, 0}, -1, u"no image"});
    List.push_back({TRect{4, top, 16, bottom}, -1, u""});
    List.push_back({TRect{4, top, 16, bottom}, -1, u"Breakpoint"});
  }
  TRect GutterFoldButtonRect(Integer Top, Integer Bottom) override { return TRect{20, Top, 29, Bottom}; }
  Integer GutterHintWidth() override { return 30; }
};

class HintTest : public MemoTest {
 protected:
  Boolean HintShown() {
    TSyntHintWindow* w = Memo->HintWindow();
    return w->HandleAllocated() && IsWindowVisible(w->Handle());
  }
  TRect HintScreenRect() {
    TRect r;
    GetWindowRect(Memo->HintWindow()->Handle(), &r);
    return r;
  }
  void MoveTo(TCustomSyntaxMemo* M, TPoint Client) {
    const TPoint s = M->ClientToScreen(Client);
    InjectMouseMove(s.X, s.Y);
  }
  void SetUpScript() {
    Memo->SetBounds(10, 10, 460, 300);
    Memo->SetSyntaxAnalyzer(PascalLexer());
    Memo->SetText(kScript);
    Focus(Memo);
    Settle();
  }
};

TEST_F(HintTest, TokenHintAfterTheDelay) {
  SetUpScript();
  THintSink sink(nullptr);
  Memo->OnGetTokenHint = Bind(&sink, &THintSink::TokenHint);
  const TPoint s = Memo->CaretToClient({2, 1}), e = Memo->CaretToClient({13, 1});
  const Integer h = Memo->RowHeightAt({2, 1});
  MoveTo(Memo, TPoint{s.X + 20, s.Y + h / 2});
  AdvanceClock(490);
  EXPECT_FALSE(HintShown()) << "not before DelayBefore";
  AdvanceClock(20);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(Memo->HintWindow()->GetText(), sink.Text);
  // Below the token, its rectangle tracked.
  EXPECT_EQ(HintScreenRect().Top, Memo->ClientToScreen(TPoint{0, s.Y + h}).Y);
  EXPECT_EQ(HintScreenRect().Left, Memo->ClientToScreen(TPoint{s.X, 0}).X);
  EXPECT_EQ(Memo->HintRect(), (TRect{s.X, s.Y, e.X, s.Y + h}));
  // Moves inside the token keep it; the display time ends it.
  MoveTo(Memo, TPoint{s.X + 30, s.Y + h / 2});
  AdvanceClock(9000);
  EXPECT_TRUE(HintShown());
  AdvanceClock(1100);
  EXPECT_FALSE(HintShown()) << "gone after TimeTokens";
  // Behind the end of the line no token is asked for.
  const Integer asked = sink.Asked;
  const TPoint end = Memo->CaretToClient({Memo->LineLength(1), 1});
  MoveTo(Memo, TPoint{end.X + 30, end.Y + h / 2});
  AdvanceClock(600);
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(sink.Asked, asked);
  // A key release hides a hint on display.
  MoveTo(Memo, TPoint{s.X + 21, s.Y + h / 2});
  AdvanceClock(600);
  ASSERT_TRUE(HintShown());
  Key(VK_RIGHT);
  EXPECT_FALSE(HintShown());
  // Without shTokens nothing shows.
  Memo->GetHintProps()->SetShowHints(TSyntShowHints{shScroll});
  MoveTo(Memo, TPoint{s.X + 25, s.Y + h / 2 + 1});
  AdvanceClock(600);
  EXPECT_FALSE(HintShown());
}

TEST_F(HintTest, FoldedBlockPreviewsItsLines) {
  String text;
  for (Integer i = 0; i < 60; ++i) text += u"line " + IntToStr(i) + u"\r\n";
  Memo->SetText(text);
  Memo->CollapseLines(2, 50);
  ProcessPendingMessages();
  const TPoint a = Memo->CaretToClient({Memo->LineLength(2), 2});
  const Integer h = Memo->RowHeightAt({0, 2});
  MoveTo(Memo, TPoint{a.X + 4, a.Y + h / 2});
  AdvanceClock(510);
  ASSERT_TRUE(HintShown()) << "over the folded block's label";
  TSyntHintWindow* w = Memo->HintWindow();
  EXPECT_EQ(w->PreviewFirst(), 3);
  EXPECT_EQ(w->PreviewLast(), 22) << "CollapsedLines 20";
  ASSERT_NE(w->PreviewLines(), nullptr);
  EXPECT_EQ(w->PreviewLines()->Count(), 20);
  EXPECT_EQ(HintScreenRect().Height(), 20 * h);
  // Below the folded line, at the text's left edge.
  EXPECT_EQ(HintScreenRect().Top, Memo->ClientToScreen(TPoint{0, a.Y + h - 1}).Y);
  EXPECT_EQ(HintScreenRect().Left, Memo->ClientToScreen(TPoint{Memo->TextAreaOffsets().Left, 0}).X);
  // The preview shows the hidden lines' text.
  SaveWindowToPng(w->Handle(), u"memo_hint_preview.png");
  HDC dc = GetDC(w->Handle());
  Integer ink = 0;
  for (Integer y = 0; y < h * 3; ++y)
    for (Integer x = 0; x < 40; ++x) ink += GetPixel(dc, x, y) == static_cast<COLORREF>(ColorToRGB(clBlack));
  ReleaseDC(w->Handle(), dc);
  EXPECT_GT(ink, 20);
  // The display time of a preview, then the first line included.
  AdvanceClock(10000);
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(w->PreviewLines(), nullptr);
  Memo->GetHintProps()->SetShowFirstLine(true);
  MoveTo(Memo, TPoint{a.X + 5, a.Y + h / 2});
  AdvanceClock(510);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(w->PreviewFirst(), 2);
  EXPECT_EQ(w->PreviewLast(), 22);
  // The label's preview has no switch of its own.
  Memo->GetHintProps()->SetShowHints(TSyntShowHints{});
  MoveTo(Memo, TPoint{a.X + 2, a.Y + h / 2});
  AdvanceClock(510);
  EXPECT_TRUE(HintShown());
}

TEST_F(HintTest, GutterObjectHintThroughTheGutterHook) {
  auto* m = Place<TGutterMemo>(u"GutterMemo", 10, 10, 400, 300);
  Memo->SetVisible(false);
  m->SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
  m->CollapseLines(3, 1);
  ProcessPendingMessages();
  Memo = m;
  Integer top, bottom;
  m->LineTopBottom(1, top, bottom);
  MoveTo(m, TPoint{8, top + 2});
  AdvanceClock(500);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(m->HintWindow()->GetText(), u"Breakpoint") << "the first object with an image and a hint";
  EXPECT_EQ(HintScreenRect().Top, m->ClientToScreen(TPoint{0, top + 2 + 16}).Y) << "16 pixels below the pointer";
  EXPECT_EQ(m->HintRect(), (TRect{4, top, 16, bottom}));
  // Leaving the image hides it.
  MoveTo(m, TPoint{17, top + 2});
  EXPECT_FALSE(HintShown());
  // Over the image again it shows until TimeGutter is over.
  MoveTo(m, TPoint{6, top + 3});
  AdvanceClock(500);
  ASSERT_TRUE(HintShown());
  AdvanceClock(4900);
  EXPECT_TRUE(HintShown());
  AdvanceClock(200);
  EXPECT_FALSE(HintShown());
  // The fold button of the folded line 3 previews it; without shCollapsed it does not.
  m->LineTopBottom(3, top, bottom);
  MoveTo(m, TPoint{24, top + 2});
  AdvanceClock(500);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(m->HintWindow()->PreviewFirst(), 4);
  EXPECT_EQ(m->HintWindow()->PreviewLast(), 4);
  m->GetHintProps()->SetShowHints(TSyntShowHints{shGutter});
  MoveTo(m, TPoint{60, top + 3});
  EXPECT_FALSE(HintShown()) << "the pointer left the button";
  MoveTo(m, TPoint{25, top + 3});
  AdvanceClock(500);
  EXPECT_FALSE(HintShown());
  InjectMouseMove(0, 0);
  delete m;
  Memo = nullptr;
}

TEST_F(HintTest, FormattedHintMeasuredAndDrawnWithMarkup) {
  SetUpScript();
  auto* styles = new TSyntStyles(nullptr);
  TSyntaxFormat* st = styles->GetStyles()->Add();
  st->SetFormatType(ftCustomFont);
  st->GetFont()->Assign(Memo->HintWindow()->GetFont());
  st->GetFont()->SetColor(clRed);
  st->GetFont()->SetStyle({fsBold});
  THintProps* hp = Memo->GetHintProps();
  hp->SetStyles(styles);
  hp->SetFormated(true);
  THintSink sink(nullptr);
  sink.Text = u"\\S1\\procedure\\S0\\ ShowMessage(const Msg: string)\\TR\\Dialogs\n\\S0\\Shows a message box\\TR\\ok";
  Memo->OnGetTokenHint = Bind(&sink, &THintSink::TokenHint);
  const TPoint s = Memo->CaretToClient({2, 1});
  MoveTo(Memo, TPoint{s.X + 10, s.Y + 3});
  AdvanceClock(500);
  ASSERT_TRUE(HintShown());
  TComplexRender* r = Memo->HintWindow()->Renderer();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->LineCount(), 2);
  EXPECT_EQ(r->ColumnWidths().size(), 2u) << "the right-aligned column lines up over both lines";
  const TRect hr = HintScreenRect();
  EXPECT_EQ(hr.Width(), r->TotalWidth() + 6);
  EXPECT_EQ(hr.Height(), r->TotalHeight());
  EXPECT_TRUE(SaveWindowToPng(Memo->HintWindow()->Handle(), u"memo_hint_formatted.png"));
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size("memo_hint_formatted.png", ec), 200u);
  // "procedure" in the style's red; the rest in the hint font's black; the hint colour behind.
  HDC dc = GetDC(Memo->HintWindow()->Handle());
  auto count = [&](TRect R, TColor C) {
    Integer n = 0;
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x) n += GetPixel(dc, x, y) == static_cast<COLORREF>(ColorToRGB(C));
    return n;
  };
  const Integer h0 = r->LineHeight(0), w = hr.Width();
  EXPECT_GT(count(TRect{0, 0, w / 3, h0}, clRed), 10);
  EXPECT_EQ(count(TRect{0, h0, w, hr.Height()}, clRed), 0) << "the second line switches back to the base font";
  EXPECT_GT(count(TRect{0, h0, w, hr.Height()}, clBlack), 10);
  EXPECT_GT(count(TRect{0, 0, w, hr.Height()}, static_cast<TColor>(0xC6FFFF)), w * hr.Height() / 3);
  ReleaseDC(Memo->HintWindow()->Handle(), dc);
  // Plain again: the markup is measured as text, no renderer.
  hp->SetFormated(false);
  Memo->HideHint();
  MoveTo(Memo, TPoint{s.X + 12, s.Y + 4});
  AdvanceClock(500);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(Memo->HintWindow()->Renderer(), nullptr);
  Memo->HideHint();
  // A style collection that goes away is forgotten.
  delete styles;
  EXPECT_EQ(hp->GetStyles(), nullptr);
}

TEST_F(HintTest, ScrollHintStaysWhileDragging) {
  String text;
  for (Integer i = 0; i < 100; ++i) text += u"row\r\n";
  Memo->SetText(text);
  ProcessPendingMessages();
  Memo->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(Memo->HintWindow()->GetText(), u"Line: " + IntToStr(Memo->TopTextLine() + 1));
  EXPECT_EQ(HintScreenRect().Right, Memo->ClientToScreen(TPoint{Memo->ClientWidth(), 0}).X);
  AdvanceClock(30000);
  EXPECT_TRUE(HintShown()) << "no display time";
  Memo->Perform(WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(HintShown());
}

TEST_F(HintTest, PlacementAndSettings) {
  // A hint that would end beyond the desktop's right edge ends 5 pixels inside it.
  const Integer desk = Screen->DesktopWidth();
  const TPoint origin = Memo->ClientToScreen(TPoint{0, 0});
  Memo->ShowHintAt(u"a hint near the edge", TPoint{desk - origin.X - 10, 20}, true, 1000);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(HintScreenRect().Right, desk - 5);
  AdvanceClock(1000);
  EXPECT_FALSE(HintShown());
  // Times must be positive; a refused value leaves the old one.
  THintProps* hp = Memo->GetHintProps();
  for (auto set : {&THintProps::SetDelayBefore, &THintProps::SetTimeCollapsed, &THintProps::SetTimeGutter,
                   &THintProps::SetTimeTokens, &THintProps::SetCollapsedLines}) {
    try {
      (hp->*set)(0);
      ADD_FAILURE() << "0 accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, u"Time must be greater 0");
    }
  }
  EXPECT_EQ(hp->GetTimeGutter(), 5000);
  EXPECT_EQ(hp->GetCollapsedLines(), 20);
  EXPECT_EQ(hp->GetColor(), static_cast<TColor>(0xC6FFFF));
  // Assign takes the font, colour, switches and times, not the preview settings.
  TSyntaxMemo other(nullptr);
  other.GetHintProps()->SetColor(clLime);
  other.GetHintProps()->SetTimeGutter(7);
  other.GetHintProps()->SetCollapsedLines(3);
  other.GetHintProps()->SetShowFirstLine(true);
  hp->Assign(other.GetHintProps());
  EXPECT_EQ(hp->GetColor(), clLime);
  EXPECT_EQ(Memo->HintWindow()->GetColor(), clLime);
  EXPECT_EQ(hp->GetTimeGutter(), 7);
  EXPECT_EQ(hp->GetCollapsedLines(), 20);
  EXPECT_FALSE(hp->GetShowFirstLine());
  // The settings are published: a form stream carries them.
  hp->SetDelayBefore(250);
  Memo->GetAnimation()->SetRadius(40);
  Memo->GetSyncEditing()->GetSyncRangeStyle()->SetBgColor(clAqua);
  const std::string stream = FormStreamText(Form);
  EXPECT_NE(stream.find("HintProps.DelayBefore = 250"), std::string::npos) << stream;
  EXPECT_NE(stream.find("Animation.Radius = 40"), std::string::npos);
  auto copy = ReadBackForm(Form);
  auto* m = FoundAs<TSyntaxMemo>(copy.get(), u"Memo");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetHintProps()->GetDelayBefore(), 250);
  EXPECT_EQ(m->GetAnimation()->GetRadius(), 40);
  EXPECT_EQ(m->GetSyncEditing()->GetSyncRangeStyle()->GetBgColor(), clAqua);
}

}  // namespace

ZEL_IMPLEMENT_CLASS(THintSink, u"hint_test")
