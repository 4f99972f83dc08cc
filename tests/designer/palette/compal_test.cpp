// The button panel's geometry, and the component palette driven as a user drives
// it: tabs per visible page, choosing a class by a click, placing it on the
// designed form, Shift for repeated placing, Escape and the arrow to give it up.
#include <gtest/gtest.h>

#include <filesystem>

#include "designer/palette/vfcCompPal.h"
#include "platform/win/Messages.h"
#include "tests/designer/DesignerFixture.h"

TEST(ButtonPanel, RectanglesAndAutomaticSize) {
  TCustomBtnPanel P(nullptr);  // raised outer bevel of 1 pixel
  P.SetButtonCount(5);
  P.SetRowCount(2);
  // 5 buttons in 2 rows: 3 per row; button 4 is column 1 of row 1.
  EXPECT_EQ(P.GetButtonRect(4), TRect(1 + 25, 1 + 25, 1 + 50, 1 + 50));
  EXPECT_EQ(P.GetButtonRect(2), TRect(51, 1, 76, 26));
  EXPECT_EQ(P.Width(), 3 * 25 + 2);
  EXPECT_EQ(P.Height(), 2 * 25 + 2);
  EXPECT_EQ(P.GetButtonRect(5), TRect(0, 0, 0, 0));
  EXPECT_EQ(P.GetButtonRect(-1), TRect(0, 0, 0, 0));
  EXPECT_EQ(P.ButtonAt(TPoint(30, 30)), 4);
  EXPECT_EQ(P.ButtonAt(TPoint(0, 0)), -1);

  // Margins and gaps; columns filled top to bottom when vertical.
  P.GetMargins()->SetLeft(12);
  P.GetMargins()->SetBtnHorz(3);
  P.GetMargins()->SetBtnVert(2);
  P.SetOrientation(roVertical);
  EXPECT_EQ(P.GetButtonRect(4), TRect(1 + 12 + 28, 1 + 27, 1 + 12 + 28 + 25, 1 + 27 + 25));
  EXPECT_EQ(P.Width(), 2 * 28 - 3 + 12 + 2);
  EXPECT_EQ(P.Height(), 3 * 27 - 2 + 2);

  // More rows than buttons: the height covers the buttons only.
  P.SetOrientation(roHorizontal);
  TBtnMargins None;
  P.GetMargins()->Assign(&None);
  P.SetRowCount(8);
  EXPECT_EQ(P.Height(), 5 * 25 + 2);
  // A list: one full-width button per row; the width stays.
  P.SetOrientation(roList);
  P.SetWidth(200);
  EXPECT_EQ(P.Width(), 200);
  EXPECT_EQ(P.GetButtonRect(1), TRect(1, 26, 199, 51));

  // No rows at all would divide by zero: the panel keeps one.
  P.SetOrientation(roHorizontal);
  P.SetRowCount(0);
  EXPECT_EQ(P.GetRowCount(), 1);
  EXPECT_EQ(P.GetButtonRect(4), TRect(101, 1, 126, 26));

  // Sizes below 2 pixels are refused; negative counts ignored; a count at or below
  // the down button clears it.
  EXPECT_THROW(
      {
        try {
          P.SetButtonWidth(1);
        } catch (const Exception& E) {
          EXPECT_EQ(E.Message, u"Minimal size 2 pixels");
          throw;
        }
      },
      Exception);
  EXPECT_EQ(P.GetButtonWidth(), 25);
  EXPECT_THROW(P.SetButtonHeight(0), Exception);
  P.SetDownButton(3);
  P.SetButtonCount(-2);
  EXPECT_EQ(P.ButtonCount(), 5);
  P.SetButtonCount(3);
  EXPECT_EQ(P.GetDownButton(), -1);
}

namespace {
class PaletteTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    Host = TCustomForm::CreateNew(nullptr);
    Host->SetBounds(40, 460, 520, 90);
    Tab = new TPaletteTab(Host);
    Tab->SetBounds(0, 0, 510, 70);
    Tab->SetParent(Host);
    Tab->GetPalettePanel()->GetMargins()->SetLeft(12);
    Host->Show();
    ProcessPendingMessages();
  }
  void TearDown() override {
    delete Host;
    DesignerManager->SetKeepPaletteClass(false);
    DesignerTest::TearDown();
  }
  TPalettePanel* Panel() { return Tab->GetPalettePanel(); }
  void ClickButton(Integer Index, bool WithShift = false) {
    TRect R = Panel()->GetButtonRect(Index);
    TPoint P = Panel()->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    if (WithShift) InjectKeyDown(VK_SHIFT);
    InjectMouseMove(P.X, P.Y);
    InjectMouseDown(P.X, P.Y);
    InjectMouseUp(P.X, P.Y);
    if (WithShift) InjectKeyUp(VK_SHIFT);
    AdvanceClock(600);
  }
  Integer IndexOf(const char16_t* ClassName) {
    const auto& E = Panel()->PaletteEntries();
    for (size_t i = 0; i < E.size(); ++i)
      if (E[i]->Caption() == ClassName) return static_cast<Integer>(i);
    return -1;
  }
  void SelectTab(const String& Page) {
    for (Integer i = 0; i < static_cast<Integer>(Tab->Tabs().size()); ++i)
      if (Tab->Tabs()[static_cast<size_t>(i)] == Page) {
        TRect R = Tab->TabRect(i);
        TPoint P = Tab->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
        InjectClick(P.X, P.Y);
        AdvanceClock(600);
        return;
      }
    FAIL() << "no tab " << StringToUtf8(Page);
  }
  template <class T>
  std::vector<T*> Placed() {
    std::vector<T*> R;
    for (Integer i = 0; i < Form->ComponentCount(); ++i)
      if (auto* X = dynamic_cast<T*>(Form->Components(i))) R.push_back(X);
    return R;
  }
  TCustomForm* Host = nullptr;
  TPaletteTab* Tab = nullptr;
};
}  // namespace

TEST_F(PaletteTest, TabsFollowThePagesAndThePanelShowsTheFirst) {
  std::vector<String> Expected;
  for (Integer i = 0; i < PackageManager->GetPages()->Count(); ++i)
    Expected.push_back(PackageManager->GetPages()->Strings(i));
  EXPECT_EQ(Tab->Tabs(), Expected);
  EXPECT_EQ(Tab->Tabs().front(), u"Standard");
  EXPECT_EQ(Tab->GetTabIndex(), 0);
  ASSERT_GE(Panel()->PaletteEntries().size(), 16u);
  EXPECT_EQ(Panel()->PaletteEntries()[0]->ComponentClass(), Frames::StaticClass());
  EXPECT_EQ(Panel()->PaletteEntries()[1]->Caption(), u"TMainMenu");
  EXPECT_EQ(Panel()->ButtonCount(), 16);
  EXPECT_EQ(Panel()->Parent(), Tab->Scroller());
  EXPECT_TRUE(Tab->ArrowButton()->GetDown());
  EXPECT_FALSE(Tab->ArrowButton()->GetGlyph()->Empty());
  // The scroller fills the display area right of the arrow button.
  const TRect D = Tab->DisplayRect();
  EXPECT_EQ(Tab->ArrowButton()->Left(), D.Left);
  EXPECT_EQ(Tab->Scroller()->Width(), D.Right - D.Left - 28);

  SelectTab(u"Dialogs");
  EXPECT_EQ(Panel()->GetPage(), u"Dialogs");
  EXPECT_EQ(Panel()->PaletteEntries()[0]->Caption(), u"TOpenDialog");
  EXPECT_EQ(Panel()->ButtonCount(), 10);
}

TEST_F(PaletteTest, NoTabOrButtonLiesUnderTheArrowButtonOrTheScroller) {
  auto CheckLayout = [&](const char* What) {
    const TRect A = Tab->ArrowButton()->BoundsRect();
    const TRect S = Tab->Scroller()->BoundsRect();
    TRect X;
    EXPECT_FALSE(IntersectRect(&X, &A, &S)) << What;
    for (Integer i = 0; i < static_cast<Integer>(Tab->Tabs().size()); ++i) {
      const TRect T = Tab->TabRect(i);
      EXPECT_FALSE(IntersectRect(&X, &T, &A)) << What << " tab " << i;
      EXPECT_FALSE(IntersectRect(&X, &T, &S)) << What << " tab " << i;
    }
    // Arrow button and scroller stand wholly inside the body below the tabs.
    const TRect D = Tab->DisplayRect();
    EXPECT_GE(A.Top, Tab->TabRect(0).Bottom) << What;
    EXPECT_TRUE(A.Left >= D.Left && A.Top >= D.Top && A.Right <= D.Right && A.Bottom <= D.Bottom) << What;
    EXPECT_TRUE(S.Left >= A.Right && S.Top >= D.Top && S.Bottom <= D.Bottom && S.Right <= D.Right) << What;
    EXPECT_LE(Panel()->GetButtonRect(0).Bottom, Tab->Scroller()->ClientHeight()) << What;
  };
  // As the palette comes up, before anything resizes it.
  CheckLayout("created");
  // The main window's palette (buttons 28 x 28, 57 pixels high), then one so
  // narrow that the scroller shows its arrows.
  Panel()->SetButtonWidth(28);
  Panel()->SetButtonHeight(28);
  Tab->SetBounds(0, 0, 915, 57);
  ProcessPendingMessages();
  CheckLayout("main window");
  Tab->SetBounds(0, 0, 250, 57);
  ProcessPendingMessages();
  ASSERT_GT(Tab->Scroller()->MaxPosition(), 0);
  CheckLayout("narrow");
  // Pages coming and going rebuild the tabs without moving them under the arrow.
  Tab->PaletteChanged();
  CheckLayout("rebuilt");
  // By pixel: the first tab shows its caption, not the arrow button's face.
  Tab->Repaint();
  ProcessPendingMessages();
  const TRect T = Tab->TabRect(0);
  HDC DC = GetDC(Tab->Handle());
  const COLORREF Face = static_cast<COLORREF>(ColorToRGB(Tab->GetColor()));
  Integer Ink = 0, InkLeft = 0;
  for (Integer y = T.Top + 3; y < T.Bottom - 2; ++y)
    for (Integer x = T.Left + 3; x < T.Right - 3; ++x)
      if (GetPixel(DC, x, y) != Face) {
        ++Ink;
        if (x < (T.Left + T.Right) / 2) ++InkLeft;
      }
  ReleaseDC(Tab->Handle(), DC);
  EXPECT_GT(Ink, 30);
  // "Standard" has as much ink on its left half as a centred caption should.
  EXPECT_GT(InkLeft * 3, Ink);
  EXPECT_TRUE(SaveWindowToPng(Host->Handle(), u"palette_narrow.png"));
}

TEST_F(PaletteTest, HiddenPagesLoseTheirTabAndCaseMattersOnlyForTabs) {
  SelectTab(u"Win31");
  std::vector<TComponentClassInfo*> Win31;
  for (Integer i = 0; i < PackageManager->ClassCount(); ++i)
    if (PackageManager->GetClassInfo(i)->Page() == u"Win31") Win31.push_back(PackageManager->GetClassInfo(i));
  ASSERT_EQ(Win31.size(), 2u);
  PackageManager->BeginUpdate();
  for (auto* E : Win31) E->SetHidden(true);
  PackageManager->EndUpdate();
  EXPECT_EQ(std::count(Tab->Tabs().begin(), Tab->Tabs().end(), u"Win31"), 0);
  EXPECT_EQ(Tab->GetTabIndex(), 0);  // the current tab went: back to the first
  EXPECT_EQ(Panel()->GetPage(), u"Standard");

  // One entry spelled "win31": the panel of page "Win31" shows it, no tab is made.
  Win31[0]->SetHidden(false);
  Win31[0]->SetPage(u"win31");
  EXPECT_EQ(std::count(Tab->Tabs().begin(), Tab->Tabs().end(), u"Win31"), 0);
  Panel()->SetPage(u"Win31");
  ASSERT_EQ(Panel()->PaletteEntries().size(), 1u);
  EXPECT_EQ(Panel()->PaletteEntries()[0], Win31[0]);

  Win31[0]->SetPage(u"Win31");
  Win31[1]->SetHidden(false);
  EXPECT_EQ(std::count(Tab->Tabs().begin(), Tab->Tabs().end(), u"Win31"), 1);
}

TEST_F(PaletteTest, AClassChosenByAClickIsPlacedByAClickOnTheForm) {
  const Integer Button = IndexOf(u"TButton");
  ASSERT_GE(Button, 0);
  ClickButton(Button);
  EXPECT_EQ(DesignerManager->PaletteClass(), TButton::StaticClass());
  EXPECT_FALSE(DesignerManager->KeepPaletteClass());
  EXPECT_EQ(Panel()->GetDownButton(), Button);
  EXPECT_FALSE(Tab->ArrowButton()->GetDown());

  Click(62, 50);
  ProcessPendingMessages();
  auto Buttons = Placed<TButton>();
  ASSERT_EQ(Buttons.size(), 1u);
  EXPECT_EQ(Buttons[0]->Parent(), Form);
  EXPECT_EQ(Buttons[0]->Left(), 60);
  EXPECT_EQ(Buttons[0]->Top(), 48);
  EXPECT_EQ(Selected(), std::vector<std::string>{StringToUtf8(Buttons[0]->Name())});
  // One placing per choice: the palette lets go and the arrow is down again.
  EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);
  EXPECT_EQ(Panel()->GetDownButton(), -1);
  EXPECT_TRUE(Tab->ArrowButton()->GetDown());
  Click(200, 200);
  EXPECT_EQ(Placed<TButton>().size(), 1u);
}

TEST_F(PaletteTest, ShiftClickKeepsTheClassForRepeatedPlacingWithABlueOutline) {
  const Integer Label = IndexOf(u"TLabel");
  ClickButton(Label, true);
  EXPECT_TRUE(DesignerManager->KeepPaletteClass());
  Panel()->Repaint();
  ProcessPendingMessages();
  TRect R = Panel()->GetButtonRect(Label);
  InflateRect(&R, -1, -1);
  HDC DC = GetDC(Panel()->Handle());
  EXPECT_EQ(GetPixel(DC, R.Left, (R.Top + R.Bottom) / 2), static_cast<COLORREF>(ColorToRGB(clBlue)));
  ReleaseDC(Panel()->Handle(), DC);

  Click(40, 40);
  Click(40, 120);
  Click(40, 200);
  EXPECT_EQ(Placed<TLabel>().size(), 3u);
  EXPECT_EQ(DesignerManager->PaletteClass(), TLabel::StaticClass());
  // The arrow gives the class up.
  TPoint A = Tab->ArrowButton()->ClientToScreen({14, 14});
  InjectClick(A.X, A.Y);
  AdvanceClock(600);
  EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);
  EXPECT_FALSE(DesignerManager->KeepPaletteClass());
  EXPECT_TRUE(Tab->ArrowButton()->GetDown());
  Click(300, 300);
  EXPECT_EQ(Placed<TLabel>().size(), 3u);
}

TEST_F(PaletteTest, EscapeOnTheDesignedFormGivesTheChoiceUp) {
  ClickButton(IndexOf(u"TPanel"), true);
  ASSERT_EQ(DesignerManager->PaletteClass(), TPanel::StaticClass());
  Click(10, 10);
  const auto Before = Selected();
  InjectKey(VK_ESCAPE);
  ProcessPendingMessages();
  EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);
  EXPECT_EQ(Selected(), Before);  // the first Escape only dropped the class
  EXPECT_TRUE(Tab->ArrowButton()->GetDown());
  Click(200, 200);
  EXPECT_EQ(Placed<TPanel>().size(), 1u);
}

TEST_F(PaletteTest, ChangingTheTabDropsTheChoice) {
  ClickButton(IndexOf(u"TEdit"));
  ASSERT_NE(DesignerManager->PaletteClass(), nullptr);
  SelectTab(u"Additional");
  EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);
  Tab->SetResetOnChange(false);
  ClickButton(0);
  EXPECT_EQ(DesignerManager->PaletteClass(), GetClass(u"TBitBtn"));
  SelectTab(u"Standard");
  EXPECT_EQ(DesignerManager->PaletteClass(), GetClass(u"TBitBtn"));
  EXPECT_EQ(Panel()->GetDownButton(), -1);  // not on this page
}

TEST_F(PaletteTest, HintsNameTheClassUnderTheMouse) {
  TvqHintData D;
  D.Text = u"untouched";
  SendMessageW(Panel()->Handle(), VQM_HINTREQUEST, 0, reinterpret_cast<LPARAM>(&D));
  EXPECT_EQ(D.Text, u"untouched");  // no hot button: no answer
  const Integer Memo = IndexOf(u"TMemo");
  TRect R = Panel()->GetButtonRect(Memo);
  TPoint P = Panel()->ClientToScreen({R.Left + 3, R.Top + 3});
  InjectMouseMove(P.X, P.Y);
  EXPECT_EQ(Panel()->HotButton(), Memo);
  SendMessageW(Panel()->Handle(), VQM_HINTREQUEST, 0, reinterpret_cast<LPARAM>(&D));
  EXPECT_EQ(D.Text, u"TMemo");
  EXPECT_EQ(D.HintRect, R);
  // Resting on the button shows the class name in the hint window.
  AdvanceClock(600);
  ASSERT_NE(SharedHintWindow(), nullptr);
  EXPECT_EQ(SharedHintWindow()->Text(), u"TMemo");
  EXPECT_TRUE(IsWindowVisible(SharedHintWindow()->Handle()));
  SendMessageW(Panel()->Handle(), CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Panel()->HotButton(), -1);
}

TEST_F(PaletteTest, ScrollingStopsOnButtonBoundaries) {
  const Integer S = Tab->Scroller()->GetButtonSize();
  struct Case {
    Integer X, Delta, Expected;
  } Cases[] = {
      {0, 50, 28},
      {S + 56, -10, -28},
      {S + 60, -10, -4},
      {S + 84, -1, -28},
      {S + 10, -5, -10},
  };
  for (const Case& C : Cases) {
    Integer D = C.Delta;
    Tab->ScrollerScroll(Tab->Scroller(), {}, C.X, 0, soHorizontal, D);
    EXPECT_EQ(D, C.Expected) << C.X << " " << C.Delta;
  }
  // A narrow palette scrolls one button per press of the scroller's far arrow.
  Tab->SetWidth(250);
  ProcessPendingMessages();
  EXPECT_EQ(Tab->Scroller()->Width(), Tab->DisplayRect().Width() - 28);
  ASSERT_GT(Tab->Scroller()->MaxPosition(), 56);
  Tab->Scroller()->ScrollBy(sbLast, {});
  EXPECT_EQ(Tab->Scroller()->GetPosition(), 28);
  Tab->Scroller()->ScrollBy(sbLast, {});
  EXPECT_EQ(Tab->Scroller()->GetPosition(), 56);
  // Backward it stops where a button's left edge meets the scroller's arrow.
  Tab->Scroller()->ScrollBy(sbFirst, {});
  EXPECT_EQ(Tab->Scroller()->GetPosition(), 28 + S);
  Tab->Scroller()->ScrollBy(sbFirst, {});
  EXPECT_EQ(Tab->Scroller()->GetPosition(), S);
}

TEST_F(PaletteTest, ThePaletteBesideADesignedFormRendersToPng) {
  Host->SetBounds(40, 460, 500, 100);
  Tab->SetAlign(alClient);
  ProcessPendingMessages();
  ClickButton(IndexOf(u"TCheckBox"), true);
  EXPECT_EQ(DesignerManager->PaletteClass(), TCheckBox::StaticClass());
  auto* G = Add<TGroupBox>(u"GroupBox1", 16, 16, 200, 120);
  G->SetCaption(u"Options");
  Add<TButton>(u"Button1", 240, 24, 75, 25)->SetCaption(u"OK");
  Click(40, 50);
  Form->Show();
  Form->Repaint();
  Host->Repaint();
  ProcessPendingMessages();
  EXPECT_TRUE(SaveWindowToPng(Host->Handle(), u"palette.png"));
  EXPECT_TRUE(SaveWindowToPng(Form->Handle(), u"palette_placed.png"));
  std::error_code E;
  EXPECT_GT(std::filesystem::file_size("palette.png", E), 500u);
  // The first palette button shows a picture, not bare button face.
  TRect R = Panel()->GetButtonRect(1);
  HDC DC = GetDC(Panel()->Handle());
  Integer NonFace = 0;
  for (Integer y = R.Top + 2; y < R.Bottom - 2; ++y)
    for (Integer x = R.Left + 2; x < R.Right - 2; ++x)
      if (GetPixel(DC, x, y) != static_cast<COLORREF>(ColorToRGB(Panel()->GetColor()))) ++NonFace;
  ReleaseDC(Panel()->Handle(), DC);
  EXPECT_GT(NonFace, 20);
  EXPECT_EQ(Placed<TCheckBox>().size(), 1u);
}

TEST_F(PaletteTest, TheFramesButtonAsksForAFrameInsteadOfPlacingItsPlaceholder) {
  Integer Asked = 0;
  SetModalAnswerHook([&](const TModalRequest& R) {
    auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
    ++Asked;
    EXPECT_EQ(F ? F->Caption() : String(), u"Select frame to insert");
    if (F) F->SetModalResult(mrCancel);
    return 0;
  });
  const Integer Before = Form->ComponentCount();
  ClickButton(0);
  EXPECT_EQ(DesignerManager->PaletteClass(), Frames::StaticClass());
  Click(100, 100);
  SetModalAnswerHook(nullptr);
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Form->ComponentCount(), Before);
  EXPECT_EQ(Placed<Frames>().size(), 0u);
}

TEST_F(PaletteTest, PressAndMoveStartsADragAndADoubleClickPlacesTheClass) {
  const Integer Memo = IndexOf(u"TMemo");
  TRect R = Panel()->GetButtonRect(Memo);
  TPoint From = Panel()->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  InjectMouseMove(From.X, From.Y);
  InjectMouseDown(From.X, From.Y);
  EXPECT_EQ(DesignerManager->PaletteClass(), TMemo::StaticClass());  // chosen on the press
  InjectMouseMove(From.X + 2, From.Y + 2);  // within 3 pixels: no drag yet
  EXPECT_FALSE(Panel()->Dragging());
  InjectMouseMove(From.X + 6, From.Y + 6);
  EXPECT_TRUE(Panel()->Dragging());
  InjectKey(VK_ESCAPE);
  InjectMouseUp(From.X + 6, From.Y + 6);
  AdvanceClock(600);
  EXPECT_FALSE(Panel()->Dragging());

  // A double click places one in the middle of the form.
  const Integer Edit = IndexOf(u"TEdit");
  R = Panel()->GetButtonRect(Edit);
  TPoint P = Panel()->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  InjectDoubleClick(P.X, P.Y);
  AdvanceClock(600);
  auto Edits = Placed<TEdit>();
  ASSERT_EQ(Edits.size(), 1u);
  EXPECT_EQ(Edits[0]->Parent(), Form);
  EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);
}

TEST_F(PaletteTest, AButtonDraggedOntoTheFormPlacesItsClassWhereItIsDropped) {
  Add<TPanel>(u"Box", 200, 150, 160, 120);
  Designer->Modified();  // the design with the panel is the state undo returns to
  ProcessPendingMessages();
  struct Drop {
    const char16_t* Class;
    Integer X, Y;           // the drop point, form client coordinates
    const char16_t* Parent;  // where the new control lands
    Integer Left, Top;      // its place in that parent
  };
  const Drop Cases[] = {
      {u"TButton", 37, 61, u"Form1", 37, 61},
      {u"TCheckBox", 230, 170, u"Box", 30, 20},
  };
  for (const Drop& D : Cases) {
    SCOPED_TRACE(StringToUtf8(D.Class));
    const Integer Index = IndexOf(D.Class);
    ASSERT_GE(Index, 0);
    const Integer CountBefore = Form->ComponentCount();
    TRect R = Panel()->GetButtonRect(Index);
    TPoint From = Panel()->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    InjectMouseMove(From.X, From.Y);
    InjectMouseDown(From.X, From.Y);
    InjectMouseMove(From.X + 4, From.Y);  // more than 3 pixels: the drag starts
    ASSERT_TRUE(Panel()->Dragging());
    // The picture dragged is the class's palette bitmap with its caption beside it.
    TImageList* Image = DesignerManager->GetPaletteDragImage(true);
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->Count(), 1);
    EXPECT_GT(Image->GetWidth(), 24 + 2);
    EXPECT_EQ(Panel()->GetDragImages(), Image);
    const TPoint Over = Screen(D.X, D.Y);
    InjectMouseMove(Over.X - 10, Over.Y - 10);
    InjectMouseMove(Over.X, Over.Y);
    InjectMouseUp(Over.X, Over.Y);
    AdvanceClock(600);
    ProcessPendingMessages();
    EXPECT_FALSE(Panel()->Dragging());
    ASSERT_EQ(Form->ComponentCount(), CountBefore + 1);
    auto* C = dynamic_cast<TControl*>(Form->Components(Form->ComponentCount() - 1));
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->ClassName(), D.Class);
    ASSERT_NE(C->Parent(), nullptr);
    EXPECT_EQ(C->Parent()->Name(), D.Parent);
    EXPECT_EQ(C->Left(), D.Left);
    EXPECT_EQ(C->Top(), D.Top);
    EXPECT_EQ(Selected(), std::vector<std::string>{StringToUtf8(C->Name())});
    EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);
    EXPECT_TRUE(Designer->CanUndo());
    // Undo takes the placed control away again.
    const String Name = C->Name();
    Designer->Undo();
    ProcessPendingMessages();
    EXPECT_EQ(Form->FindComponent(Name), nullptr);
    EXPECT_EQ(Form->ComponentCount(), CountBefore);
    ASSERT_NE(Form->FindComponent(u"Box"), nullptr);
  }
}

TEST_F(PaletteTest, ADragReleasedOutsideTheFormPlacesNothingAndAnIconlessDragHasNoImage) {
  const Integer Before = Form->ComponentCount();
  const Integer Index = IndexOf(u"TLabel");
  TRect R = Panel()->GetButtonRect(Index);
  TPoint From = Panel()->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  InjectMouseMove(From.X, From.Y);
  InjectMouseDown(From.X, From.Y);
  InjectMouseMove(From.X + 5, From.Y + 5);
  ASSERT_TRUE(Panel()->Dragging());
  InjectMouseMove(From.X + 40, From.Y + 5);  // still over the palette
  InjectMouseUp(From.X + 40, From.Y + 5);
  AdvanceClock(600);
  EXPECT_EQ(Form->ComponentCount(), Before);
  EXPECT_EQ(DesignerManager->PaletteClass(), TLabel::StaticClass());  // still chosen

  Panel()->SetDragImageType(cdiNone);
  EXPECT_EQ(Panel()->GetDragImages(), nullptr);
  Panel()->SetDragImageType(cdiIcon);
  TDragImageList* Icon = Panel()->GetDragImages();
  ASSERT_NE(Icon, nullptr);
  EXPECT_LE(Icon->GetWidth(), 24);
  DesignerManager->SetPaletteClass(nullptr);
  EXPECT_EQ(DesignerManager->GetPaletteDragImage(true), nullptr);
}
