#include <gtest/gtest.h>

#include "platform/backend/headless/Headless.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// A form with a panel holding a button and two edits, and a shape on the form.
struct InputForm : ::testing::Test {
  TForm* Form = nullptr;
  TTestPanel* Panel = nullptr;
  TTestButton* Button = nullptr;
  TTestEdit* Edit1 = nullptr;
  TTestEdit* Edit2 = nullptr;
  TTestShape* Shape = nullptr;
  int Clicks = 0;

  void SetUp() override {
    Form = new TForm(nullptr, 0);
    Form->SetBounds(50, 50, 400, 300);
    Panel = new TTestPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(10, 10, 300, 150);
    Edit1 = new TTestEdit(Form);
    Edit1->SetParent(Panel);
    Edit1->SetBounds(10, 10, 120, 21);
    Button = new TTestButton(Form);
    Button->SetParent(Panel);
    Button->SetBounds(10, 40, 75, 25);
    Button->SetCaption(u"OK");
    Edit2 = new TTestEdit(Form);
    Edit2->SetParent(Panel);
    Edit2->SetBounds(10, 80, 120, 21);
    Shape = new TTestShape(Form);
    Shape->SetParent(Form);
    Shape->SetBounds(330, 10, 40, 40);
    Button->OnClick = OnNotify([this](TObject*) { ++Clicks; });
    Form->Show();
    ProcessPendingMessages();
  }
  void TearDown() override {
    InjectMouseMove(0, 0);
    delete Form;
    ProcessPendingMessages();
  }
};

TEST_F(InputForm, InjectedClickFiresOnClickOnce) {
  TPoint P = CenterOnScreen(Button);
  InjectClick(P.X, P.Y);
  EXPECT_EQ(Clicks, 1);
  // A press on the button released elsewhere is no click.
  InjectMouseDown(P.X, P.Y);
  TPoint Out = CenterOnScreen(Edit2);
  InjectMouseMove(Out.X, Out.Y);
  InjectMouseUp(Out.X, Out.Y);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(InputForm, GraphicControlGetsClicksThroughItsParent) {
  int ShapeClicks = 0;
  TPoint Seen;
  Shape->OnClick = OnNotify([&](TObject*) { ++ShapeClicks; });
  Shape->OnMouseDown = OnMouse([&](TObject*, TMouseButton, TShiftState, Integer X, Integer Y) { Seen = {X, Y}; });
  TPoint P = Shape->ClientToScreen({5, 7});
  InjectClick(P.X, P.Y);
  EXPECT_EQ(ShapeClicks, 1);
  EXPECT_EQ(Seen.X, 5);
  EXPECT_EQ(Seen.Y, 7);
  // Disabled: the parent gets the press instead.
  Shape->SetEnabled(false);
  InjectClick(P.X, P.Y);
  EXPECT_EQ(ShapeClicks, 1);
}

TEST_F(InputForm, TypedKeysReachTheFocusedControl) {
  Edit2->SetFocus();
  ProcessPendingMessages();
  ASSERT_TRUE(Edit2->Focused());
  InjectKey('A');
  InjectText(u"bc");
  EXPECT_EQ(Edit2->Typed, u"abc");
  EXPECT_EQ(Edit1->Typed, u"");
  ASSERT_FALSE(Edit2->KeysDown.empty());
  EXPECT_EQ(Edit2->KeysDown.front(), 'A');
  // OnKeyPress can change or swallow a character.
  Edit2->OnKeyPress = OnKeyPressed([](TObject*, Char& K) { K = K == u'x' ? 0 : static_cast<Char>(K - 32); });
  InjectText(u"dxe");
  EXPECT_EQ(Edit2->Typed, u"abcDE");
  // KeyPreview: the form sees the key first and may take it.
  Form->SetKeyPreview(true);
  Form->OnKeyPress = OnKeyPressed([](TObject*, Char& K) {
    if (K == u'q') K = 0;
  });
  InjectText(u"qf");
  EXPECT_EQ(Edit2->Typed, u"abcDEF");
}

// Keys typed faster than the program takes them: each key's handler and its
// character see the modifiers as they were for that key.
TEST_F(InputForm, KeysArrivingTogetherKeepTheirOwnShiftState) {
  Edit2->SetFocus();
  std::vector<std::pair<Word, bool>> Seen;  // key, shift as the handler saw it
  std::vector<bool> PhysicalShift;
  Edit2->OnKeyDown = [&] {
    auto* S = NewSink();
    S->Key = [&](TObject*, Word& K, TShiftState Sh) {
      Seen.emplace_back(K, Sh.Contains(ssShift));
      PhysicalShift.push_back(GetAsyncKeyState(VK_SHIFT) < 0);
    };
    return Bind(S, &TTestSink::DoKey);
  }();
  InjectBatch({KeyEvent(VK_SHIFT, true), KeyEvent('A', true), KeyEvent('A', false), KeyEvent(VK_SHIFT, false),
               KeyEvent('B', true), KeyEvent('B', false)});
  EXPECT_EQ(Edit2->Typed, u"Ab");
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[1], (std::pair<Word, bool>('A', true)));
  EXPECT_EQ(Seen[2], (std::pair<Word, bool>('B', false)));
  // The keyboard itself had let go of Shift before the program took the A.
  EXPECT_FALSE(PhysicalShift[1]);
  // Once the queue is empty both views agree again.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(InputForm, TabMovesFocusInTabOrder) {
  Edit1->SetFocus();
  ProcessPendingMessages();
  std::vector<String> Entered;
  for (TWinControl* C : {static_cast<TWinControl*>(Edit1), static_cast<TWinControl*>(Button),
                         static_cast<TWinControl*>(Edit2)})
    C->OnEnter = OnNotify([&Entered, C](TObject*) { Entered.push_back(C->Name().empty() ? C->ClassName() : C->Name()); });
  InjectKey(VK_TAB);
  EXPECT_TRUE(Button->Focused());
  EXPECT_EQ(Form->ActiveControl(), Button);
  InjectKey(VK_TAB);
  EXPECT_TRUE(Edit2->Focused());
  InjectKey(VK_TAB);  // wraps round
  EXPECT_TRUE(Edit1->Focused());
  EXPECT_EQ(Entered.size(), 3u);
  // The tab is a dialog key: no character reaches the edit.
  EXPECT_EQ(Edit1->Typed, u"");
  EXPECT_EQ(Edit2->Typed, u"");
  // Shift+Tab goes back; a control without TabStop and a disabled one are skipped.
  InjectKeyDown(VK_SHIFT);
  InjectKey(VK_TAB);
  InjectKeyUp(VK_SHIFT);
  EXPECT_TRUE(Edit2->Focused());
  Button->SetTabStop(false);
  InjectKey(VK_TAB);
  EXPECT_TRUE(Edit1->Focused());
  Button->SetTabStop(true);
  Edit2->SetEnabled(false);
  Edit2->SetTabOrder(0);
  EXPECT_EQ(Edit2->TabOrder(), 0);
  EXPECT_EQ(Edit1->TabOrder(), 1);
  InjectKey(VK_TAB);
  EXPECT_TRUE(Button->Focused());
  InjectKey(VK_TAB);
  EXPECT_TRUE(Edit1->Focused());
}

TEST_F(InputForm, CaptureKeepsMouseMessagesWithTheControlThatTookIt) {
  TPoint P = CenterOnScreen(Button);
  InjectMouseDown(P.X, P.Y);
  EXPECT_TRUE(Button->MouseCapture());
  Button->Log.clear();
  TPoint Over = CenterOnScreen(Edit1);
  std::vector<TPoint> Moves;
  Button->OnMouseMove = OnMouseMoved([&](TObject*, TShiftState, Integer X, Integer Y) { Moves.push_back({X, Y}); });
  InjectMouseMove(Over.X, Over.Y);
  InjectMouseUp(Over.X, Over.Y);
  ASSERT_EQ(Button->Log.size(), 2u);
  EXPECT_EQ(Button->Log[0], u"move");
  EXPECT_EQ(Button->Log[1], u"up");
  ASSERT_EQ(Moves.size(), 1u);
  EXPECT_EQ(Moves[0].X, Button->ScreenToClient(Over).X);  // in the button's coordinates, outside it
  EXPECT_FALSE(Button->MouseCapture());
  // Released: moves go to the control under the mouse again.
  Button->Log.clear();
  InjectMouseMove(Over.X + 1, Over.Y);
  EXPECT_TRUE(Button->Log.empty());

  // A graphic control captures through its parent.
  TPoint S = CenterOnScreen(Shape);
  int ShapeMoves = 0;
  Shape->OnMouseMove = OnMouseMoved([&](TObject*, TShiftState, Integer, Integer) { ++ShapeMoves; });
  InjectMouseDown(S.X, S.Y);
  EXPECT_TRUE(Shape->MouseCapture());
  TPoint FormPoint = Form->ClientToScreen({200, 250});
  InjectMouseMove(FormPoint.X, FormPoint.Y);
  EXPECT_EQ(ShapeMoves, 1);
  InjectMouseUp(FormPoint.X, FormPoint.Y);
  EXPECT_FALSE(Shape->MouseCapture());
}

TEST_F(InputForm, WheelGoesToTheParentWhenTheControlLeavesIt) {
  Edit1->SetFocus();
  int PanelWheel = 0;
  Panel->OnMouseWheel =
      OnWheel([&](TObject*, TShiftState, Integer D, TPoint, Boolean& H) { PanelWheel += D; H = true; });
  TPoint P = CenterOnScreen(Edit1);
  InjectWheel(P.X, P.Y, 120);
  EXPECT_EQ(PanelWheel, 120);
}

}  // namespace
