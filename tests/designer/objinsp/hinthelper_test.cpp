// The hint helper over a control with rows: its pauses on the virtual clock, the
// one shared window, placement and wrapping, and what ends a hint.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "designer/objinsp/vqHintHelper.h"
#include "platform/win/Windows.h"
#include "tests/platform/gui/ControlGallery.h"

namespace {

// Shared by the control and the tests. The control is 100 pixels high, which gives rows 0 to 4.
constexpr Integer kRowHeight = 20;

// Rows of 20 pixels; row N answers "Row N" below itself, row 3 has no hint.
class THintRows : public TCustomControl {
 public:
  explicit THintRows(TComponent* AOwner) : TCustomControl(AOwner), Helper(new TvqHintHelper(this)) {}
  // One test frees the helper early and sets the pointer to null, which makes this delete do
  // nothing; WndProc tests for null for the same reason.
  ~THintRows() override { delete Helper; }
  TvqHintHelper* Helper;
  Integer Requests = 0;
  String LongText;

  TRect RowRect(Integer Row) { return Rect(0, Row * kRowHeight, ClientWidth(), (Row + 1) * kRowHeight); }
  // The helper sees each message before the control does. Its hint request comes back through this
  // same procedure, where it is answered and goes no further.
  void WndProc(TMessage& Message) override {
    if (Helper) Helper->HandleMessage(Message);
    if (Message.Msg == VQM_HINTREQUEST) {
      ++Requests;
      auto* Data = reinterpret_cast<TvqHintData*>(Message.LParam);
      // HIWORD is unsigned, so the cast restores the sign of a coordinate. A Y of 45 gives row 45
      // / 20 = 2.
      const Integer Y = static_cast<SmallInt>(HIWORD(Message.WParam));
      const Integer Row = Y / kRowHeight;
      // Leaving Data as it came means that there is no hint. The request has been counted by then,
      // so tests can tell an unanswered question from one never asked.
      if (Row == 3) return;
      Data->Text = LongText.empty() ? u"Row " + S(std::to_string(Row)) : LongText;
      // HintRect is the area in which the hint stays valid, PosRect the one it is placed under.
      // Both are in the control's client coordinates.
      Data->HintRect = RowRect(Row);
      Data->PosRect = RowRect(Row);
      return;
    }
    TCustomControl::WndProc(Message);
  }
};

class HintHelper : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    Rows = Place<THintRows>(u"Rows", 10, 10, 200, 100);
    ProcessPendingMessages();
  }
  void MoveTo(Integer Row, Integer X = 30) {
    TPoint P = At(Rows, X, Row * kRowHeight + 5);
    InjectMouseMove(P.X, P.Y);
  }
  Boolean HintShown() {
    THintWindowEx* W = SharedHintWindow();
    return W && W->HandleAllocated() && IsWindowVisible(W->Handle());
  }
  // Needs the shared window to exist, so call it only after HintShown() was true.
  TRect HintBounds() {
    TRect R{};
    GetWindowRect(SharedHintWindow()->Handle(), &R);
    return R;
  }
  THintRows* Rows = nullptr;
};

}  // namespace

TEST_F(HintHelper, RestingMouseShowsTheRowsHintBelowIt) {
  MoveTo(1);
  // 499 and then 2 more milliseconds step from just before to just after the default pause of 500.
  // The 49 and 2 further down do the same for the short pause of 50.
  AdvanceClock(499);
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(Rows->Requests, 0);
  AdvanceClock(2);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(Rows->Requests, 1);
  EXPECT_EQ(SharedHintWindow()->Text(), u"Row 1");
  EXPECT_EQ(SharedHintWindow()->HintOwner(), Rows->Helper);
  const TPoint RowBottomLeft = Rows->ClientToScreen({0, 2 * kRowHeight});
  EXPECT_EQ(HintBounds().Left, RowBottomLeft.X);
  EXPECT_EQ(HintBounds().Top, RowBottomLeft.Y);

  // Moves inside the row keep the hint and ask nothing more.
  MoveTo(1, 60);
  AdvanceClock(600);
  EXPECT_EQ(Rows->Requests, 1);
  // Shown for a second, then hidden; the helper stays the window's owner, so the
  // next row needs only the short pause.
  AdvanceClock(500);
  EXPECT_FALSE(HintShown());
  // IsShowing() tells whether this helper holds the shared window, not whether the window can be
  // seen.
  EXPECT_TRUE(Rows->Helper->IsShowing());
  MoveTo(2);
  AdvanceClock(49);
  EXPECT_FALSE(HintShown());
  AdvanceClock(2);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(SharedHintWindow()->Text(), u"Row 2");
}

TEST_F(HintHelper, NoAnswerNoHintAndClicksEndIt) {
  MoveTo(3);
  // Two seconds are four full pauses, yet there is one request: a row that gave no hint is not
  // asked again while the mouse rests on it.
  AdvanceClock(2000);
  EXPECT_EQ(Rows->Requests, 1);
  EXPECT_FALSE(HintShown());

  MoveTo(0);
  AdvanceClock(501);
  ASSERT_TRUE(HintShown());
  TPoint P = At(Rows, 30, 5);
  InjectClick(P.X, P.Y);
  EXPECT_FALSE(HintShown());
  EXPECT_FALSE(Rows->Helper->IsShowing()) << "a click ends the helper's claim";
  // After a cancel the long pause applies again.
  MoveTo(1);
  // 100 is past the short pause but not the long one, so no hint here shows that the helper lost
  // its claim. With the next 401 the long pause is over.
  AdvanceClock(100);
  EXPECT_FALSE(HintShown());
  AdvanceClock(401);
  EXPECT_TRUE(HintShown());
}

TEST_F(HintHelper, DisablingOrDesigningStopsHints) {
  MoveTo(1);
  AdvanceClock(501);
  ASSERT_TRUE(HintShown());
  Rows->Helper->SetEnabled(false);
  EXPECT_FALSE(HintShown()) << "hidden at once";
  MoveTo(2);
  AdvanceClock(2000);
  EXPECT_FALSE(HintShown());

  // Enabled again first, so that only the design state can be what holds the hints back.
  Rows->Helper->SetEnabled(true);
  Rows->SetDesigning(true);
  const Integer Asked = Rows->Requests;
  MoveTo(1);
  AdvanceClock(2000);
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(Rows->Requests, Asked) << "a designed control is not asked";
}

TEST_F(HintHelper, LongHintsWrapOrMoveLeft) {
  const Integer ScreenW = GetSystemMetrics(SM_CXSCREEN);
  // Pushes the form's right edge 40 pixels past the screen, which leaves little room to the right
  // of the row.
  Form->SetLeft(ScreenW - Form->Width() + 40);
  ProcessPendingMessages();
  Rows->LongText = u"A hint of many words that is far too long to fit on one line of the screen right of the "
                   u"row where it starts, so that it has to wrap or move to the left";
  Rows->Helper->SetCanMoveLeft(false);
  MoveTo(1);
  AdvanceClock(501);
  ASSERT_TRUE(HintShown());
  const Integer Left = Rows->ClientToScreen({0, 0}).X;
  TRect R = HintBounds();
  EXPECT_EQ(R.Left, Left);
  EXPECT_LE(R.Right, ScreenW + 6) << "wrapped within the room right of the row";
  const Integer WrappedHeight = R.Height();
  EXPECT_GT(WrappedHeight, 2 * SharedHintWindow()->Canvas()->TextHeight(u"A"));

  // Ends the first hint, so the second is laid out afresh after a full pause and with the new
  // setting.
  Rows->Helper->Cancel();
  Rows->Helper->SetCanMoveLeft(true);
  MoveTo(2);
  AdvanceClock(501);
  ASSERT_TRUE(HintShown());
  R = HintBounds();
  EXPECT_LT(R.Left, Left) << "moved left to stay on the screen";
  EXPECT_EQ(R.Right, ScreenW);
  // Free to start further left, the text gets longer lines and so needs fewer of them.
  EXPECT_LT(R.Height(), WrappedHeight);
}

TEST_F(HintHelper, ASecondHelperTakesTheWindowAndAFreedOneLetsGo) {
  auto* Other = Place<THintRows>(u"Other", 250, 10, 150, 100);
  ProcessPendingMessages();
  MoveTo(1);
  AdvanceClock(501);
  ASSERT_EQ(SharedHintWindow()->HintOwner(), Rows->Helper);
  TPoint P = At(Other, 20, 25);
  InjectMouseMove(P.X, P.Y);
  // The full pause is needed here because the other helper, not this one, holds the window.
  AdvanceClock(501);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(SharedHintWindow()->HintOwner(), Other->Helper);
  EXPECT_FALSE(Rows->Helper->IsShowing());

  // The helper goes while its hint is up: the window forgets it and hides.
  delete Other->Helper;
  // Must follow the delete at once: the control's WndProc and destructor both still use this
  // pointer.
  Other->Helper = nullptr;
  EXPECT_EQ(SharedHintWindow()->HintOwner(), nullptr);
  EXPECT_FALSE(HintShown());
  MoveTo(2);
  AdvanceClock(501);
  EXPECT_EQ(SharedHintWindow()->HintOwner(), Rows->Helper);
}

TEST_F(HintHelper, AssignCopiesTheSettings) {
  TvqHintHelper A(Rows), B(Rows);
  EXPECT_EQ(A.GetPause(), 500);
  EXPECT_EQ(A.GetShortPause(), 50);
  EXPECT_EQ(A.GetHidePause(), 2500);
  EXPECT_EQ(A.GetColor(), clInfoBk);
  // The values set on A differ from the defaults checked above, so finding them in B shows that
  // they were copied.
  A.SetColor(clYellow);
  A.GetFont()->SetSize(14);
  A.SetPause(300);
  A.SetShortPause(20);
  A.SetHidePause(900);
  A.SetCanMoveLeft(false);
  A.SetEnabled(false);
  B.Assign(&A);
  EXPECT_EQ(B.GetColor(), clYellow);
  EXPECT_EQ(B.GetFont()->GetSize(), 14);
  EXPECT_EQ(B.GetPause(), 300);
  EXPECT_EQ(B.GetShortPause(), 20);
  EXPECT_EQ(B.GetHidePause(), 900);
  EXPECT_FALSE(B.GetCanMoveLeft());
  EXPECT_FALSE(B.GetEnabled());
  // A font is not a source the helper can take settings from, so Assign raises the conversion
  // error.
  EXPECT_THROW(B.Assign(Rows->GetFont()), EConvertError);
}

TEST_F(HintHelper, RendersInTheHelpersColour) {
  Rows->Helper->SetColor(clYellow);
  MoveTo(1);
  AdvanceClock(501);
  ASSERT_TRUE(HintShown());
  THintWindowEx* W = SharedHintWindow();
  W->Repaint();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowToPng(W->Handle(), u"hinthelper.png"));
  HDC DC = GetDC(W->Handle());
  // A point close to the lower right corner lies inside the border and clear of the text, so it
  // shows the background.
  EXPECT_EQ(GetPixel(DC, W->ClientWidth() - 2, W->ClientHeight() - 2), static_cast<COLORREF>(ColorToRGB(clYellow)));
  Integer Dark = 0;
  for (Integer Y = 2; Y < W->ClientHeight(); ++Y)
    for (Integer X = 2; X < W->ClientWidth(); ++X) Dark += GetRValue(GetPixel(DC, X, Y)) < 100;
  ReleaseDC(W->Handle(), DC);
  EXPECT_GT(Dark, 10) << "the text is drawn";
}
