// The gutter: bands, line numbers, line states and fold buttons painted into a
// PNG artefact and checked by pixels; the numbering styles; the band geometry
// and sizing; gutter objects placed, clicked and stacked; clicks in the bands;
// the gutter settings stored in a form stream.
#include <gtest/gtest.h>

#include "tests/syntax/memo/MemoFixture.h"

namespace {

class TClickLog : public TObject {
 public:
  void ObjectClick(TObject* Sender, Integer Line, TShiftState) {
    Objects.push_back(Line);
    Last = Sender;
  }
  void GutterClick(TObject*, Integer Line, TMouseButton, TShiftState, TPoint) { Gutter.push_back(Line); }
  void OnlyOnLine4(TObject*, Integer Line, Boolean& Show) { Show = Line == 4; }
  void MenuPopup(TObject* Sender) { Menus.push_back(static_cast<TComponent*>(Sender)->Name()); }
  std::vector<String> Menus;
  void NumberText(TObject*, Integer Line, String& S) {
    if (Line == 2) S = u"two";
  }
  std::vector<Integer> Objects, Gutter;
  TObject* Last = nullptr;
};

class Gutter : public MemoTest {
 protected:
  // Three bands: the line state stripe, the numbers and the fold buttons.
  void Bands() {
    TGutter* g = Memo->GetGutter();
    g->SetAutoSize(true);
    TGutterBand* state = g->GetBands()->Add();
    state->SetWidth(6);
    TGutterBand* numbers = g->GetBands()->Add();
    numbers->SetWidth(26);
    numbers->SetColor(clWhite);
    numbers->SetRightBound(clSilver);
    TGutterBand* buttons = g->GetBands()->Add();
    buttons->SetWidth(14);
    g->SetExpBtnBand(2);
    Memo->GetLineNumbers()->SetBand(1);
    Memo->GetLineStateDisplay()->SetBand(0);
  }
  Integer Pixels(const TRect& R, TColor C) { return CountPixels(Memo, R, static_cast<COLORREF>(ColorToRGB(C))); }
  // Pixels of drawn text in the numbers band of Line (smoothed glyphs: anything but the fill).
  Integer NumberInk(Integer Line) {
    TRect r = LineBand(Line, 1);
    --r.Right;  // the band's right bound
    return r.Width() * r.Height() - Pixels(r, clWhite);
  }
  TRect LineBand(Integer Line, Integer Band) {
    Integer top, bottom, l, r;
    Memo->LineTopBottom(Line, top, bottom);
    Memo->GetGutter()->GetBandBounds(Band, l, r);
    return TRect{l, top, r, bottom};
  }
  TRect LineRectOf(Integer Line) {
    Integer top, bottom;
    Memo->LineTopBottom(Line, top, bottom);
    return TRect{0, top, Memo->GetGutter()->GetWidth(), bottom};
  }
  // Outlives the memo's last paint in TearDown, which may still call its handlers.
  TClickLog Log;
  TCustomImageList* RedImages() {
    auto* il = new TCustomImageList(Form, 8, 8);
    TBitmap b;
    b.SetWidth(8);
    b.SetHeight(8);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(TRect{0, 0, 8, 8});
    il->Add(&b, nullptr);
    return il;
  }
};

TEST_F(Gutter, PaintsNumbersStatesAndFoldButtons) {
  Memo->SetBounds(10, 10, 460, 300);
  Bands();
  EXPECT_EQ(Memo->GetGutter()->GetWidth(), 46) << "the band widths add up";
  Memo->SetSyntaxAnalyzer(PascalLexer());
  Memo->SetText(kDefaultScript);
  Memo->GetLines()->ResetLineStates(0);
  Memo->GetLines()->InsertAt(u"  ", Memo->CaretPosToStrPos({0, 8}));
  Settle();
  EXPECT_EQ(Memo->TextAreaOffsets().Left, 46 + 2 + 2);
  Integer head = -1;
  for (Integer l = 3; l <= 4 && head < 0; ++l)
    if (Memo->LineCollapseState(l) == 0) head = l;
  ASSERT_GE(head, 0);
  EXPECT_TRUE(SaveWindowToPng(Memo->Handle(), u"memo_gutter.png"));
  // Numbers in their band; none on a line with a fold button.
  EXPECT_GT(NumberInk(1), 5) << "line 2 shows its number";
  EXPECT_EQ(NumberInk(head), 0) << "the fold button covers the number";
  EXPECT_GT(Pixels(LineBand(1, 1), clWhite), 100) << "the band's own colour";
  // The fold button: a gray box with a black minus in the button band.
  Integer top, bottom;
  Memo->LineTopBottom(head, top, bottom);
  const TRect b = Memo->GetGutter()->ExpandButtonRect(top, bottom);
  EXPECT_EQ(b.Width(), 9);
  EXPECT_EQ(b.Height(), 11);
  Integer l, r;
  Memo->GetGutter()->GetBandBounds(2, l, r);
  EXPECT_EQ(b.Right, r - 1);
  EXPECT_GE(Pixels(b, clGray), 20);
  EXPECT_EQ(Pixels(TRect{b.Left, (b.Top + b.Bottom) / 2 - 3, b.Right, (b.Top + b.Bottom) / 2 - 1}, clBlack), 0)
      << "no vertical stroke while expanded";
  // The fold line runs from the button down through the block.
  const TRect inside = LineBand(5, 2);
  const Integer x = (b.Left + b.Right) / 2;
  EXPECT_EQ(Pixels(TRect{x, inside.Top, x + 1, inside.Bottom}, clGray), inside.Height());
  // The edited line shows the modified colour in the state band; others keep the gutter colour.
  EXPECT_EQ(Pixels(LineBand(8, 0), clYellow), LineBand(8, 0).Width() * LineBand(8, 0).Height());
  EXPECT_EQ(Pixels(LineBand(1, 0), clYellow), 0);
  // Folded: the button turns into a plus and the number stays hidden.
  ASSERT_TRUE(Memo->ToggleCollapse(head));
  Settle();
  EXPECT_GT(Pixels(TRect{x, b.Top + 3, x + 1, b.Top + 5}, clBlack), 0) << "the vertical stroke of the plus";
  EXPECT_TRUE(SaveWindowToPng(Memo->Handle(), u"memo_gutter_folded.png"));
  // Numbers drawn under the buttons in UnderColor when one is set.
  Memo->GetLineNumbers()->SetUnderColor(clRed);
  EXPECT_GT(NumberInk(head), 5);
}

TEST_F(Gutter, NumberingStyles) {
  String text;
  for (int i = 0; i < 30; ++i) text += u"x\r\n";
  Memo->SetText(text);
  TLineNumbers* n = Memo->GetLineNumbers();
  struct Case {
    TLineNumberingStyle Style;
    Integer Start, End, Line;
    const char16_t* Text;
  };
  const Case cases[] = {
      {lsDefault, -1, -1, 0, u"1"},    {lsDefault, 5, -1, 3, u""},      {lsDefault, 5, -1, 4, u"1"},
      {lsDefault, 5, 10, 9, u"6"},     {lsDefault, -1, 10, 10, u""},    {lsBDS, -1, -1, 3, u"."},
      {lsBDS, -1, -1, 4, u"-"},        {lsBDS, -1, -1, 9, u"10"},       {lsBDS, -1, -1, 0, u"1"},
      {lsEach5, -1, -1, 4, u"5"},      {lsEach5, -1, -1, 6, u"."},      {lsOnlyCurent, -1, -1, 0, u"1"},
      {lsOnlyCurent, -1, -1, 5, u""},  {lsUser1, -1, -1, 5, u"6"},
  };
  for (const Case& c : cases) {
    n->SetNumberingStyle(c.Style);
    n->SetNumberingStart(c.Start);
    n->SetNumberingEnd(c.End);
    EXPECT_EQ(n->GetLineNumberText(c.Line), String(c.Text)) << int(c.Style) << " line " << c.Line;
  }
  // The caret's line and a folded block's first line show their numbers.
  n->SetNumberingStyle(lsBDS);
  n->SetNumberingStart(-1);
  n->SetNumberingEnd(-1);
  Memo->SetCaretPos(0, 6);
  EXPECT_EQ(n->GetLineNumberText(6), u"7");
  Memo->CollapseLines(2, 2);
  EXPECT_EQ(n->GetLineNumberText(2), u"3");
  // The application's event has the last word.
  TClickLog& log = Log;
  Memo->OnGetLineNumberStr = Bind(&log, &TClickLog::NumberText);
  String s;
  Memo->GetLineNumberStr(2, s);
  EXPECT_EQ(s, u"two");
}

TEST_F(Gutter, BandsAndSizes) {
  TGutter* g = Memo->GetGutter();
  EXPECT_EQ(g->GetWidth(), 30);
  EXPECT_EQ(Memo->TextAreaOffsets().Left, 34);
  Memo->GetHorzRuler()->SetVisible(true);
  EXPECT_EQ(Memo->TextAreaOffsets(), (TRect{34, 17, 0, 0}));
  Memo->GetHorzRuler()->SetVisible(false);
  g->GetBands()->Add()->SetWidth(10);
  g->GetBands()->Add()->SetWidth(15);
  g->GetBands()->Add()->SetWidth(20);
  Integer l, r;
  g->GetBandBounds(1, l, r);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(r, 25);
  g->GetBandBounds(7, l, r);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 30);
  EXPECT_EQ(g->BandAtPos(0), 0);
  EXPECT_EQ(g->BandAtPos(10), 1);
  EXPECT_EQ(g->BandAtPos(44), 2);
  EXPECT_EQ(g->BandAtPos(45), -1);
  // The third band is cut at the gutter's edge.
  g->GetBands()->Items(2)->SetColor(clLime);
  EXPECT_EQ(CountPixels(Memo, TRect{25, 0, 30, 1}, static_cast<COLORREF>(ColorToRGB(clLime))), 5);
  EXPECT_EQ(CountPixels(Memo, TRect{30, 0, 45, 1}, static_cast<COLORREF>(ColorToRGB(clLime))), 0);
  // AutoSize: the bands decide and Width is ignored.
  g->SetAutoSize(true);
  EXPECT_EQ(g->GetWidth(), 45);
  g->SetWidth(80);
  EXPECT_EQ(g->GetWidth(), 45);
  g->GetBands()->Items(0)->SetWidth(20);
  EXPECT_EQ(g->GetWidth(), 55);
  EXPECT_EQ(Memo->TextAreaOffsets().Left, 59);
  g->SetAutoSize(false);
  // A replacement button picture of 24 x 12 gives 12 x 12 buttons; none gives the "+" extent.
  TBitmap pic;
  pic.SetWidth(24);
  pic.SetHeight(12);
  g->SetExpandButtons(&pic);
  EXPECT_EQ(g->ExpandButtonRect(0, 20).Width(), 12);
  EXPECT_EQ(g->ExpandButtonRect(0, 20).Height(), 12);
  EXPECT_EQ(g->ExpandButtonRect(0, 20).Top, 4);
  TBitmap none;
  g->SetExpandButtons(&none);
  EXPECT_EQ(g->ExpandButtonRect(0, 20).Width(), Memo->Canvas()->TextExtent(u"+").cx);
  // Line numbers sized to the line count.
  String text;
  for (int i = 0; i < 1000; ++i) text += u"x\r\n";
  Memo->SetText(text);
  g->GetBands()->Clear();
  Memo->GetLineNumbers()->SetAutoSize(true);
  TBitmap screen;
  screen.Canvas()->Font()->Assign(Memo->GetLineNumbers()->GetFont());
  const Integer w8 = screen.Canvas()->TextWidth(u"8");
  EXPECT_EQ(g->GetWidth(), 4 * w8 + 2);
  // The column follows the line count as the text changes.
  Memo->GetLines()->InsertAt(String(9000, u'\n'), 0);
  EXPECT_EQ(g->GetWidth(), 5 * w8 + 2);
  // Another memo takes the settings into its own objects.
  auto* other = Place<TSyntaxMemo>(u"Other", 0, 0, 100, 100);
  other->Assign(Memo);
  EXPECT_NE(other->GetLineNumbers(), Memo->GetLineNumbers());
  EXPECT_TRUE(other->GetLineNumbers()->GetAutoSize());
  EXPECT_EQ(other->GetGutter()->GetBands()->Count(), 0);
  // A hidden gutter leaves the text at the margin.
  g->SetVisible(false);
  EXPECT_EQ(Memo->TextAreaOffsets().Left, 2);
}

TEST_F(Gutter, ObjectsAreStackedAndClicked) {
  Memo->SetText(u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
  TGutter* g = Memo->GetGutter();
  g->SetImages(RedImages());
  TClickLog& log = Log;
  TGutterObject* first = g->GetObjects()->Add();
  first->SetLine(1);
  first->SetImageIndex(0);
  first->OnClick = Bind(&log, &TClickLog::ObjectClick);
  TGutterObject* second = g->GetObjects()->Add();
  second->SetLine(1);
  second->SetImageIndex(0);
  TGutterObject* checked = g->GetObjects()->Add();
  checked->SetImageIndex(0);
  checked->SetMargin(20);
  checked->OnCheckLine = Bind(&log, &TClickLog::OnlyOnLine4);
  TGutterObject* missing = g->GetObjects()->Add();
  missing->SetLine(1);
  missing->SetImageIndex(5);
  missing->SetMargin(0);
  Memo->CollectLineObjects(1);
  ASSERT_EQ(Memo->LineObjects().size(), 3u);
  // The later automatic image stands leftmost; the earlier starts after it plus 1.
  EXPECT_EQ(second->ImageRect.Left, 1);
  EXPECT_EQ(first->ImageRect.Left, 10);
  EXPECT_EQ(missing->ImageRect.Right, 0) << "an index outside the list shows nothing";
  Memo->ReleaseLineObjects();
  Memo->CollectLineObjects(4);
  ASSERT_EQ(Memo->LineObjects().size(), 1u);
  EXPECT_EQ(checked->ImageRect.Left, 20);
  Memo->ReleaseLineObjects();
  EXPECT_GT(CountPixels(Memo, LineRectOf(1), static_cast<COLORREF>(ColorToRGB(clRed))), 100);
  EXPECT_EQ(CountPixels(Memo, LineRectOf(2), static_cast<COLORREF>(ColorToRGB(clRed))), 0);

  // A left click on an object with OnClick goes to it alone.
  Memo->OnGutterClick = Bind(&log, &TClickLog::GutterClick);
  Memo->CollectLineObjects(1);
  const TRect fr = first->ImageRect;
  Memo->ReleaseLineObjects();
  Click(Memo, fr.Left + 3, fr.Top + 3);
  ProcessPendingMessages();
  EXPECT_EQ(log.Objects, std::vector<Integer>{1});
  EXPECT_EQ(log.Last, first);
  EXPECT_TRUE(log.Gutter.empty());
  // Elsewhere in the gutter the memo's event fires; with MouseMoveCaret on and a
  // band that allows it, the caret goes to the start of the line.
  Memo->SetCaretPos(1, 0);
  Integer top, bottom;
  Memo->LineTopBottom(3, top, bottom);
  Click(Memo, 25, top + 2);
  ProcessPendingMessages();
  EXPECT_EQ(log.Gutter, std::vector<Integer>{3});
  EXPECT_EQ(Memo->CaretPos().Y, 0) << "the gutter does not move the caret by default";
  g->SetMouseMoveCaret(true);
  g->GetBands()->Add()->SetWidth(30);
  Click(Memo, 25, top + 2);
  ProcessPendingMessages();
  EXPECT_EQ(Memo->CaretPos(), (TPoint{0, 3}));
  // The cursor of a band, of an object, and of the gutter outside every band.
  g->GetBands()->Items(0)->SetCursor(crHandPoint);
  first->SetCursor(crHelp);
  EXPECT_EQ(Memo->GutterCursor(3, TPoint{25, top + 2}), crHandPoint);
  EXPECT_EQ(Memo->GutterCursor(1, TPoint{fr.Left + 1, fr.Top + 1}), crHelp);
  g->GetBands()->Items(0)->SetWidth(5);
  EXPECT_EQ(Memo->GutterCursor(3, TPoint{25, top + 2}), crArrow);
  // An image list that goes away leaves no reference behind.
  delete g->GetImages();
  EXPECT_EQ(g->GetImages(), nullptr);
  Memo->Repaint();
}

TEST_F(Gutter, RightClicksPopTheirMenus) {
  Memo->SetText(u"a\r\nb\r\nc");
  TGutter* g = Memo->GetGutter();
  g->SetImages(RedImages());
  auto menu = [&](const char16_t* Name) {
    auto* m = new TPopupMenu(Form);
    m->SetName(Name);
    m->OnPopup = Bind(&Log, &TClickLog::MenuPopup);
    TMenuItem* i = new TMenuItem(Form);
    i->SetCaption(u"Item");
    m->Items()->Add(i);
    return m;
  };
  g->SetPopupMenu(menu(u"GutterMenu"));
  TGutterObject* o = g->GetObjects()->Add();
  o->SetLine(0);
  o->SetImageIndex(0);
  o->SetPopupMenu(menu(u"ObjectMenu"));
  Memo->OnGutterClick = Bind(&Log, &TClickLog::GutterClick);
  Memo->CollectLineObjects(0);
  const TRect r = o->ImageRect;
  Memo->ReleaseLineObjects();
  auto rightClick = [&](Integer X, Integer Y) {
    const TPoint p = At(Memo, X, Y);
    InjectMouseMove(p.X, p.Y);
    InjectMouseDown(p.X, p.Y, 2);
    InjectMouseUp(p.X, p.Y, 2);
    ProcessPendingMessages();
    Key(VK_ESCAPE);
  };
  rightClick(r.Left + 2, r.Top + 2);
  Integer top, bottom;
  Memo->LineTopBottom(2, top, bottom);
  rightClick(20, top + 2);
  EXPECT_EQ(Log.Menus, (std::vector<String>{u"ObjectMenu", u"GutterMenu"}));
  EXPECT_TRUE(Log.Gutter.empty()) << "a menu takes the click";
  // Without a menu the right click is the memo's event.
  g->SetPopupMenu(nullptr);
  rightClick(20, top + 2);
  EXPECT_EQ(Log.Gutter, std::vector<Integer>{2});
}

TEST_F(Gutter, ContinuationRowsOfWrappedLines) {
  String text;
  for (int i = 0; i < 30; ++i) text += u"word ";
  Memo->SetText(text + u"\r\nshort");
  Memo->SetBounds(10, 10, 200, 200);
  Memo->SetWordWrap(true);
  TGutter* g = Memo->GetGutter();
  g->SetImages(RedImages());
  TGutterObject* wrap = g->GetObjects()->Add();
  wrap->SetImageIndex(0);
  g->SetLineBreakObj(0);
  TLineInfo* info = Memo->GetLineInfo(0);
  ASSERT_GT(info->RowCount(), 2);
  Integer top, bottom;
  Memo->LineTopBottom(0, top, bottom);
  const Integer red = static_cast<Integer>(ColorToRGB(clRed));
  const Integer firstRow = CountPixels(Memo, TRect{0, top, 30, top + info->RowHeight(0)}, static_cast<COLORREF>(red));
  const Integer rest = CountPixels(Memo, TRect{0, top + info->RowHeight(0), 30, bottom}, static_cast<COLORREF>(red));
  EXPECT_EQ(wrap->GetSubLine(), -2) << "the object now marks every continuation row";
  EXPECT_EQ(firstRow, 0);
  EXPECT_EQ(rest, 64 * (info->RowCount() - 1));
  // An unwrapped line shows nothing of it.
  Memo->LineTopBottom(1, top, bottom);
  EXPECT_EQ(CountPixels(Memo, TRect{0, top, 30, bottom}, static_cast<COLORREF>(red)), 0);
}

TEST_F(Gutter, ObjectColoursItsTextLine) {
  Memo->SetText(u"first\r\nsecond\r\nthird");
  TGutterObject* o = Memo->GetGutter()->GetObjects()->Add();
  o->SetLine(1);
  o->SetBgColor(clAqua);
  const auto aqua = [&](Integer Line) {
    const TPoint a = Memo->CaretToClient({0, Line});
    return CountPixels(Memo, TRect{a.X, a.Y, a.X + 60, a.Y + Memo->RowHeightAt({0, Line})},
                       static_cast<COLORREF>(ColorToRGB(clAqua)));
  };
  EXPECT_GT(aqua(1), 100);
  EXPECT_EQ(aqua(2), 0);
  o->SetLine(2);
  EXPECT_EQ(aqua(1), 0);
  EXPECT_GT(aqua(2), 100);
}

TEST_F(Gutter, SettingsRoundTripThroughAFormStream) {
  TGutter* g = Memo->GetGutter();
  g->GetBands()->Add()->SetWidth(12);
  TGutterBand* b = g->GetBands()->Add();
  b->SetWidth(20);
  b->SetGradient(true);
  b->SetLeftBound(clRed);
  g->SetExpBtnBand(1);
  g->SetShowSeparator(false);
  g->SetSeparatorColor(clNavy);
  TGutterObject* o = g->GetObjects()->Add();
  o->SetLine(4);
  o->SetImageIndex(2);
  o->SetHint(u"a note");
  TBitmap pic;
  pic.SetWidth(24);
  pic.SetHeight(12);
  g->SetExpandButtons(&pic);
  Memo->GetLineNumbers()->SetNumberingStyle(lsEach5);
  Memo->GetLineNumbers()->SetBand(0);
  Memo->GetLineNumbers()->GetFont()->SetSize(9);
  Memo->GetLineStateDisplay()->SetBand(0);
  Memo->GetLineStateDisplay()->SetModifiedColor(clFuchsia);
  const std::string stream = FormStreamText(Form);
  auto copy = ReadBackForm(Form);
  auto* m = dynamic_cast<TSyntaxMemo*>(copy->FindComponent(u"Memo"));
  ASSERT_NE(m, nullptr);
  TGutter* g2 = m->GetGutter();
  ASSERT_EQ(g2->GetBands()->Count(), 2);
  EXPECT_TRUE(g2->GetBands()->Items(1)->GetGradient());
  EXPECT_EQ(g2->GetBands()->Items(1)->GetLeftBound(), clRed);
  EXPECT_EQ(g2->GetExpBtnBand(), 1);
  EXPECT_FALSE(g2->GetShowSeparator());
  EXPECT_EQ(g2->GetSeparatorColor(), clNavy);
  ASSERT_EQ(g2->GetObjects()->Count(), 1);
  EXPECT_EQ(g2->GetObjects()->Items(0)->GetLine(), 4);
  EXPECT_EQ(g2->GetObjects()->Items(0)->GetHint(), u"a note");
  EXPECT_EQ(m->GetLineNumbers()->GetNumberingStyle(), lsEach5);
  EXPECT_EQ(m->GetLineNumbers()->GetFont()->GetSize(), 9);
  EXPECT_EQ(m->GetLineStateDisplay()->GetModifiedColor(), clFuchsia);
  EXPECT_EQ(g2->GetExpandButtons()->GetWidth(), 24) << "a replaced picture is stored";
  EXPECT_EQ(Memo->GetGutter()->ExpandButtonRect(0, 12).Width(), 12);
  const auto memoPart = [](const std::string& S) { return S.substr(S.find("object Memo")); };
  EXPECT_EQ(memoPart(FormStreamText(copy.get())), memoPart(stream));
  // Defaults store none of the gutter's own values (its font and pen are written whole, as every font is).
  auto* plain = Place<TSyntaxMemo>(u"Plain", 0, 0, 50, 50);
  const std::string s2 = FormStreamText(Form);
  const std::string part = s2.substr(s2.find("object Plain"));
  EXPECT_FALSE(plain->GetGutter()->GetExpandButtons()->Empty()) << "the built-in buttons are loaded, not stored";
  for (const char* name : {"Gutter.ExpandButtons", "Gutter.Width", "Gutter.Visible", "Gutter.ShowSeparator", "Gutter.DoubleBufered",
                           "Gutter.Bands", "LineNumbers.Visible", "LineNumbers.Margin", "LineStateDisplay."})
    EXPECT_EQ(part.find(name), std::string::npos) << name << part;
}

}  // namespace
