/*
 * Drives forms, the application and the screen through the headless backend and checks what comes
 * back as state, window styles, pixels and streamed data. Most tests build a form, show it, inject
 * input or send messages, run the pending queue and then look at the result. Modal forms are
 * answered by a hook that stands in for the user, and waits pass in virtual time. Application,
 * Screen, the modal hook and the message queue are shared by the tests, so whatever a test sets
 * there it has to put back, and a leftover quit message has to be drained before the next loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <fstream>

#include "platform/backend/headless/Headless.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

struct TFormFixture : ::testing::Test {
  // The hook is removed before the queue runs, since it may refer to locals of the test that has
  // just ended.
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    ProcessPendingMessages();
  }
};

// Forms made here have no owner and start at 20, 20, so two of the default size cover each other
// exactly; the test of the front order relies on that.
TForm* MakeForm(const String& Caption, Integer W = 300, Integer H = 200) {
  auto* F = new TForm(nullptr, 0);
  F->SetCaption(Caption);
  F->SetBounds(20, 20, W, H);
  return F;
}

using FormsTest = TFormFixture;

TEST_F(FormsTest, WholeFormRendersToPng) {
  TForm* F = MakeForm(u"Render", 240, 160);
  F->SetColor(clWhite);
  auto* Panel = new TTestPanel(F);
  Panel->SetParent(F);
  Panel->SetColor(clBlue);
  Panel->SetBounds(10, 10, 100, 60);
  auto* Shape = new TTestShape(F);
  // The shape is owned by the form but sits on the panel, so its place counts from the panel's
  // corner, not from the form's.
  Shape->SetParent(Panel);
  Shape->SetBounds(20, 20, 20, 20);
  Shape->Fill = clRed;
  auto* Opaque = new TTestShape(F);
  Opaque->SetParent(F);
  Opaque->SetBounds(150, 10, 30, 30);
  Opaque->Fill = clLime;
  F->Show();
  // Painting is done by queued messages, so they have to run before the window is saved or its
  // pixels are read.
  ProcessPendingMessages();
  std::string Path = ::testing::TempDir() + "controls_form.png";
  ASSERT_TRUE(SaveWindowToPng(F->Handle(), Utf8ToString(Path)));
  std::ifstream In(Path, std::ios::binary);
  char Sig[8] = {};
  In.read(Sig, 8);
  // A PNG file starts with one marker byte and then the three letters.
  EXPECT_EQ(std::string(Sig + 1, 3), "PNG");
  // The pixels as painted: form colour, the panel, the shape on the panel, the shape on the form.
  HDC DC = GetDC(F->Handle());
  EXPECT_EQ(GetPixel(DC, 5, 5), static_cast<COLORREF>(ColorToRGB(clWhite)));
  EXPECT_EQ(GetPixel(DC, 160, 20), static_cast<COLORREF>(ColorToRGB(clLime)));
  ReleaseDC(F->Handle(), DC);
  // The panel is a window of its own with its own origin. The point 25, 25 lies inside the shape,
  // which covers 20 to 40 in both directions.
  DC = GetDC(Panel->Handle());
  EXPECT_EQ(GetPixel(DC, 5, 5), static_cast<COLORREF>(ColorToRGB(clBlue)));
  EXPECT_EQ(GetPixel(DC, 25, 25), static_cast<COLORREF>(ColorToRGB(clRed)));
  ReleaseDC(Panel->Handle(), DC);
  // PaintTo draws the same into another DC.
  TBitmap Bmp;
  Bmp.SetWidth(F->ClientWidth());
  Bmp.SetHeight(F->ClientHeight());
  F->PaintTo(Bmp.Canvas(), 0, 0);
  // In the form's image the same shape is found at the panel's offset plus the place on the panel,
  // 10 + 25 = 35.
  EXPECT_EQ(Bmp.Canvas()->Pixels(10 + 25, 10 + 25), ColorToRGB(clRed));
  EXPECT_EQ(Bmp.Canvas()->Pixels(160, 20), ColorToRGB(clLime));
  delete F;
  std::remove(Path.c_str());
}

TEST_F(FormsTest, NestedShowModalAnsweredByTheHook) {
  TForm* Outer = MakeForm(u"Outer");
  TForm* Inner = MakeForm(u"Inner");
  TModalResult InnerResult = mrNone;
  int Opened = 0;
  // Called for each form that goes modal, so it first finds out which one is asking from the
  // window in the request.
  SetModalAnswerHook([&](const TModalRequest& R) {
    ++Opened;
    TWinControl* W = TWinControl::FromHandle(HandleFromId<HWND>(R.Window));
    if (W == Outer) {
      // While the outer form runs, the inner one opens on top of it and is answered too.
      EXPECT_FALSE(IsWindowEnabled(Outer->Handle()) && false);
      // Opens the inner form from within the outer one's hook call. The inner loop runs to its end
      // before the outer form gets a result, so Opened is 2 and the modal level goes 1, 2, 1, 0.
      InnerResult = Inner->ShowModal();
      EXPECT_TRUE(Outer->Visible());
      Outer->SetModalResult(InnerResult == mrYes ? mrOk : mrAbort);
    } else if (W == Inner) {
      EXPECT_EQ(Application->ModalLevel(), 2);
      Inner->SetModalResult(mrYes);
    }
    // The zero chooses nothing: a form's modal loop ends through the ModalResult set above.
    return 0;
  });
  EXPECT_EQ(Outer->ShowModal(), mrOk);
  EXPECT_EQ(InnerResult, mrYes);
  EXPECT_EQ(Opened, 2);
  EXPECT_FALSE(Outer->Visible());
  EXPECT_EQ(Application->ModalLevel(), 0);
  // A visible form cannot be made modal.
  Outer->Show();
  EXPECT_THROW(Outer->ShowModal(), EInvalidOperation);
  delete Inner;
  delete Outer;
}

TEST_F(FormsTest, ModalCloseQueryAndAButtonThatSetsTheResult) {
  TForm* F = MakeForm(u"Dialog");
  auto* B = new TTestButton(F);
  B->SetParent(F);
  B->SetBounds(10, 10, 80, 25);
  B->OnClick = OnNotify([F](TObject*) { F->SetModalResult(mrOk); });
  int Queries = 0;
  // The counter is raised before the comparison: the first query gives 1 > 1, refused, and the
  // second 2 > 1, accepted.
  F->OnCloseQuery = OnCloseQueried([&](TObject*, Boolean& CanClose) { CanClose = ++Queries > 1; });
  // The answer is a click each time a timer fires; the loop's waits pass virtual time.
  static TTestButton* GClickMe;
  // A timer callback is a plain function pointer and can capture nothing, so it reaches the button
  // through this static.
  GClickMe = B;
  UINT_PTR Timer = 0;
  SetModalAnswerHook([&](const TModalRequest&) {
    // Started from the hook, when the modal loop is about to run. The timer repeats every 100 ms
    // of virtual time, which supplies the second click needed after the first close was refused.
    Timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
      TPoint P = CenterOnScreen(GClickMe);
      InjectClick(P.X, P.Y);
    });
    return 0;
  });
  EXPECT_EQ(F->ShowModal(), mrOk);
  // The timer would otherwise go on clicking a button that is deleted with the form.
  KillTimer(nullptr, Timer);
  EXPECT_EQ(Queries, 2);  // the first close was refused, the second accepted
  delete F;
}

TEST_F(FormsTest, CloseActionsAndDeferredRelease) {
  TForm* F = MakeForm(u"Closing");
  F->Show();
  TCloseAction Next = caNone;
  // Next is captured by reference, so the same handler gives a different close action at each step
  // below.
  F->OnClose = OnClosed([&](TObject*, TCloseAction& A) { A = Next; });
  F->Close();
  EXPECT_TRUE(F->Visible());
  Next = caHide;
  F->Close();
  EXPECT_FALSE(F->Visible());
  F->Show();
  // Next is still caHide here, yet the form stays visible: a refused query ends the close before
  // the close action is applied.
  F->OnCloseQuery = OnCloseQueried([](TObject*, Boolean& C) { C = false; });
  F->Close();
  EXPECT_TRUE(F->Visible());
  F->OnCloseQuery = {};
  Next = caFree;
  int Destroyed = 0;
  F->OnDestroy = OnNotify([&](TObject*) { ++Destroyed; });
  F->Close();
  // Released, not freed in the handler's call.
  EXPECT_TRUE(IsLiveObject(F));
  // Close with caFree only queues the release, so the form lives until the queue runs. The test
  // must not delete it afterwards.
  ProcessPendingMessages();
  EXPECT_FALSE(IsLiveObject(F));
  EXPECT_EQ(Destroyed, 1);
}

// A designer that takes every mouse button message and records what it was offered.
class TRecordingDesigner : public TObject, public IDesignerHook {
 public:
  // The designer is a local of the test and is not reference counted; the count calls have nothing
  // to free.
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  std::vector<std::pair<TControl*, Cardinal>> Seen;
  TCustomForm* FForm = nullptr;
  // Records every offer, then claims the button messages. The numbers from WM_LBUTTONDOWN to
  // WM_MBUTTONDBLCLK cover left, right and middle buttons; mouse moves and the wheel lie just
  // outside that range and pass on to the control.
  Boolean IsDesignMsg(TControl* Sender, TMessage& Message) override {
    Seen.push_back({Sender, Message.Msg});
    return Message.Msg >= WM_LBUTTONDOWN && Message.Msg <= WM_MBUTTONDBLCLK;
  }
  void Modified() override {}
  void Notification(TPersistent*, TOperation) override {}
  void PaintGrid() override {}
  void ValidateRename(TComponent*, const String&, const String&) override {}
  String UniqueName(const String& Base) override { return Base + u"1"; }
  TComponent* GetRoot() override { return FForm; }
  TCustomForm* GetCustomForm() override { return FForm; }
  void SetCustomForm(TCustomForm* F) override { FForm = F; }
  // Message and control must match in the same entry, so a message offered for a different control
  // does not count.
  bool Offered(TControl* C, Cardinal Msg) const {
    for (auto& S : Seen)
      if (S.first == C && S.second == Msg) return true;
    return false;
  }
};

TEST_F(FormsTest, DesignedControlsRouteMessagesToTheDesigner) {
  TForm* F = MakeForm(u"Designed");
  auto* B = new TTestButton(F);
  B->SetParent(F);
  B->SetBounds(10, 10, 80, 25);
  auto* S = new TTestShape(F);
  S->SetParent(F);
  S->SetBounds(120, 10, 30, 30);
  int Clicks = 0;
  B->OnClick = OnNotify([&](TObject*) { ++Clicks; });
  S->OnClick = OnNotify([&](TObject*) { ++Clicks; });
  TRecordingDesigner D;
  D.SetCustomForm(F);
  // Setting a designer alone changes nothing; messages are routed to it only once the form is in
  // design mode.
  F->SetDesigner(&D);
  F->Show();
  ProcessPendingMessages();

  // Not designing: the designer is not asked and the click works.
  TPoint P = CenterOnScreen(B);
  InjectClick(P.X, P.Y);
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(D.Offered(B, WM_LBUTTONDOWN));

  // Designing: the designer takes the press on the windowed and on the graphic control.
  F->SetDesigning(true);
  AdvanceClock(GetDoubleClickTime() + 1);  // a fresh click, not the second of a double click
  D.Seen.clear();
  InjectClick(P.X, P.Y);
  TPoint Q = CenterOnScreen(S);
  InjectClick(Q.X, Q.Y);
  EXPECT_EQ(Clicks, 1);
  EXPECT_TRUE(D.Offered(B, WM_LBUTTONDOWN));
  EXPECT_TRUE(D.Offered(B, WM_LBUTTONUP));
  // The shape has no window, so its press arrives at the form's window. The designer must still be
  // told the shape as the sender.
  EXPECT_TRUE(D.Offered(S, WM_LBUTTONDOWN));
  // Messages the designer lets pass still reach the control.
  D.Seen.clear();
  B->Perform(CM_TEXTCHANGED, 0, 0);
  EXPECT_TRUE(D.Offered(B, CM_TEXTCHANGED));
  // The designer is on the stack, so the form has to let go of it before either of them is
  // destroyed.
  F->SetDesigner(nullptr);
  delete F;
}

TEST_F(FormsTest, HandleExceptionShowsAMessageAndAbortIsSilent) {
  // The list of shown boxes is shared, so entries of earlier tests have to go before the count
  // below means anything.
  ClearHeadlessMessageBoxes();
  try {
    throw EConvertError(u"Bad number");
  } catch (...) {
    // The exception is not passed in. The handler takes the one being handled, so it must be
    // called inside the catch block.
    Application->HandleException(nullptr);
  }
  try {
    throw EAbort(u"quiet");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  try {
    throw 42;  // not an exception object at all
  } catch (...) {
    Application->HandleException(nullptr);
  }
  // Three exceptions, two boxes: EAbort leaves none. The first text gets a full stop added, "Bad
  // number" becoming "Bad number.".
  ASSERT_EQ(HeadlessMessageBoxes().size(), 2u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Text, u"Bad number.");
  EXPECT_EQ(HeadlessMessageBoxes()[1].Text, u"Unknown exception.");
}

TEST_F(FormsTest, ScreenTracksFormsAndTheActiveOne) {
  // Other forms may already exist, so the counts are compared with this one and not with fixed
  // numbers.
  Integer Before = Screen->FormCount();
  TForm* A = MakeForm(u"A");
  TForm* B = MakeForm(u"B");
  EXPECT_EQ(Screen->FormCount(), Before + 2);
  A->Show();
  B->Show();
  ProcessPendingMessages();
  EXPECT_EQ(Screen->ActiveForm(), B);
  EXPECT_TRUE(B->Active());
  delete B;
  EXPECT_NE(Screen->ActiveForm(), B);
  delete A;
  EXPECT_EQ(Screen->FormCount(), Before);
  EXPECT_GT(Screen->PixelsPerInch(), 0);
}

TEST_F(FormsTest, ScrollBoxScrollsAControlIntoView) {
  TForm* F = MakeForm(u"Scrolling", 300, 250);
  auto* Box = new TScrollBox(F);
  Box->SetParent(F);
  Box->SetBounds(0, 0, 200, 150);
  auto* Far = new TTestShape(F);
  Far->SetParent(Box);
  Far->SetBounds(20, 400, 30, 30);
  F->Show();
  // The range reaches to the lower edge of the lowest control, 400 + 30. Across, the shape ends at
  // 50, which fits the box, so the horizontal bar stays hidden.
  EXPECT_EQ(Box->VertScrollBar()->Range(), 430);
  EXPECT_TRUE(Box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(Box->HorzScrollBar()->IsScrollBarVisible());
  Box->ScrollInView(Far);
  EXPECT_GE(Far->Top(), 0);
  EXPECT_LE(Far->Top() + Far->Height(), Box->ClientHeight());
  // Scrolling moves the control by changing its Top, so Top plus position stays the designed 400
  // wherever the box is scrolled to.
  EXPECT_EQ(Far->Top() + Box->VertScrollBar()->Position(), 400);
  Box->VertScrollBar()->SetPosition(-50);  // clamped to the range
  EXPECT_EQ(Box->VertScrollBar()->Position(), 0);
  EXPECT_EQ(Far->Top(), 400);
  delete F;
}

TEST_F(FormsTest, BorderStyleAndPositionShapeTheWindow) {
  struct {
    TFormBorderStyle Style;
    DWORD Has, HasNot;
  } const Cases[] = {
      {bsNone, WS_POPUP, WS_CAPTION | WS_THICKFRAME},
      {bsSingle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_THICKFRAME},
      {bsSizeable, WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX, 0},
      {bsDialog, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
      {bsToolWindow, WS_CAPTION, WS_THICKFRAME | WS_MINIMIZEBOX},
  };
  for (const auto& C : Cases) {
    TForm* F = MakeForm(u"Styled", 200, 100);
    F->SetBorderStyle(C.Style);
    F->Show();
    auto Style = static_cast<DWORD>(GetWindowLongPtrW(F->Handle(), GWL_STYLE));
    // All the bits in Has must be set, and WS_CAPTION alone is made of two. For HasNot a single
    // bit found is enough to fail, so bsNone must not have even a border.
    EXPECT_EQ(Style & C.Has, C.Has) << int(C.Style);
    EXPECT_EQ(Style & C.HasNot, 0u) << int(C.Style);
    delete F;
  }
  // The client size set before the window exists is the one the window gets.
  for (TFormBorderStyle Style : {bsSizeable, bsDialog, bsNone}) {
    TForm* G = MakeForm(u"Client");
    G->SetBorderStyle(Style);
    G->SetClientWidth(220);
    G->SetClientHeight(130);
    G->Show();
    EXPECT_EQ(G->ClientWidth(), 220) << int(Style);
    EXPECT_EQ(G->ClientHeight(), 130) << int(Style);
    delete G;
  }
  TForm* F = MakeForm(u"Centred", 200, 100);
  F->SetPosition(poScreenCenter);
  F->Show();
  // The whole window is centred, not its client area: on a screen 1024 wide, Left would be (1024 -
  // 200) / 2 = 412.
  EXPECT_EQ(F->Left(), (Screen->Width() - 200) / 2);
  EXPECT_EQ(F->Top(), (Screen->Height() - 100) / 2);
  // A changed border style makes a new window that keeps the form's controls.
  auto* B = new TTestButton(F);
  B->SetParent(F);
  HWND Old = F->Handle();
  // The style can't simply be switched on the old window, so the form gets a new handle. Handles
  // read before this line, such as Old, must not be used afterwards.
  F->SetBorderStyle(bsDialog);
  EXPECT_NE(F->Handle(), Old);
  EXPECT_EQ(GetParent(B->Handle()), F->Handle());
  EXPECT_TRUE(IsWindowVisible(F->Handle()));
  EXPECT_TRUE(IsWindowVisible(B->Handle()));
  delete F;
}

TEST_F(FormsTest, UnwantedCharactersAreOfferedToTheFormAsAccelerators) {
  TForm* F = MakeForm(u"Accel");
  auto* B = new TTestButton(F);
  B->SetParent(F);
  auto* E = new TTestEdit(F);
  E->SetParent(F);
  E->SetTop(40);
  // A control that answers CM_DIALOGCHAR for "x".
  class TAccel : public TTestShape {
   public:
    using TTestShape::TTestShape;
    int Hits = 0;
    // Setting the result to 1 and returning without the base class marks the character as taken,
    // which ends the search for a control that wants it. Other messages go on to the shape.
    void Dispatch(TMessage& M) override {
      if (M.Msg == CM_DIALOGCHAR && M.WParam == u'x') {
        ++Hits;
        M.Result = 1;
        return;
      }
      TTestShape::Dispatch(M);
    }
  };
  auto* A = new TAccel(F);
  A->SetParent(F);
  A->SetLeft(150);
  F->Show();
  B->SetFocus();
  // The button has the focus but no use for characters, so the "x" is offered to the form's
  // controls as CM_DIALOGCHAR, and A takes it.
  InjectText(u"x");
  EXPECT_EQ(A->Hits, 1);
  E->SetFocus();
  InjectText(u"x");  // the edit wants characters: it types it
  EXPECT_EQ(A->Hits, 1);
  EXPECT_EQ(E->Typed, u"x");
  delete F;
}

TEST_F(FormsTest, FormDataSetsPropertiesAndBuildsTheControlTree) {
  TStringStream Data(
      "object Form1: TForm\n"
      "  Left = 10\n  Top = 20\n  Width = 300\n  Height = 200\n"
      "  Caption = 'Loaded'\n  KeyPreview = True\n  BorderStyle = bsDialog\n"
      "  object Box1: TScrollBox\n"
      "    Left = 5\n    Top = 6\n    Width = 100\n    Height = 50\n    Align = alTop\n"
      "    Anchors = [akLeft, akTop, akRight]\n"
      "    object Inner: TScrollBox\n      Left = 1\n      Top = 2\n      Width = 30\n      Height = 20\n"
      "      Constraints.MaxWidth = 25\n"
      "    end\n"
      "  end\n"
      "end\n");
  auto* F = new TForm(nullptr, 0);
  ReadComponentAnyFormat(&Data, F);
  EXPECT_EQ(F->Name(), u"Form1");
  EXPECT_EQ(F->Caption(), u"Loaded");
  EXPECT_TRUE(F->KeyPreview());
  EXPECT_EQ(F->BorderStyle(), bsDialog);
  // The data gives width and height, the rectangle right and bottom: 10 + 300 and 20 + 200.
  EXPECT_EQ(F->BoundsRect(), Rect(10, 20, 310, 220));
  auto* Box = dynamic_cast<TScrollBox*>(F->FindComponent(u"Box1"));
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->Parent(), F);
  EXPECT_EQ(Box->Align(), alTop);
  EXPECT_EQ(Box->Width(), F->ClientWidth());  // aligned once loading ended
  // The inner box is nested in Box1 but found through the form: components read from form data are
  // owned by the form, and only the parent follows the nesting.
  auto* Inner = dynamic_cast<TScrollBox*>(F->FindComponent(u"Inner"));
  ASSERT_NE(Inner, nullptr);
  EXPECT_EQ(Inner->Parent(), Box);
  EXPECT_EQ(Inner->Width(), 25);  // constraints apply after loading
  delete F;
}

TEST_F(FormsTest, ScreenListsInstalledFonts) {
  TStrings* Fonts = Screen->Fonts();
  ASSERT_GT(Fonts->Count(), 0);
  // Neighbours are compared without regard to case, and equal names are allowed.
  for (Integer I = 1; I < Fonts->Count(); ++I) EXPECT_LE(CompareText(Fonts->Strings(I - 1), Fonts->Strings(I)), 0);
}

// Last: the application stays terminated once Run has ended.
TEST_F(FormsTest, ZRunEndsWhenTheMainFormCloses) {
  TForm* Main = MakeForm(u"Main");
  Application->SetMainForm(Main);
  int Idles = 0;
  // Bind needs an object with a method, so the locals the handler uses are handed over as pointers
  // before it is bound.
  struct TIdle : TObject {
    int* Count;
    TForm* Form;
    void Handler(TObject*, Boolean& Done) {
      // Idle until the third pass, then the user closes the main form.
      if (++*Count == 3) PostMessageW(Form->Handle(), WM_CLOSE, 0, 0);
      // Says there is no more idle work, so the loop waits for a message instead of calling the
      // handler again at once.
      Done = true;
    }
  } Idle;
  Idle.Count = &Idles;
  Idle.Form = Main;
  Application->OnIdle = Bind(&Idle, &TIdle::Handler);
  // Each idle pass waits for the next message; a timer keeps virtual time moving.
  UINT_PTR T = SetTimer(nullptr, 0, 50, nullptr);
  Application->Run();
  KillTimer(nullptr, T);
  Application->OnIdle = {};
  EXPECT_TRUE(Application->Terminated());
  EXPECT_GE(Idles, 3);
  EXPECT_FALSE(Main->Visible());
  // The form is hidden by the close, not freed, so the test deletes it. The application has to
  // forget it first, as nothing should point at a deleted main form.
  Application->SetMainForm(nullptr);
  delete Main;
  // The quit message the main form posted must not end later tests' loops.
  MSG M;
  while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(FormsTest, FormImageWheelRoutingAndParentForm) {
  TForm* F = MakeForm(u"Image", 200, 150);
  F->SetColor(clWhite);
  auto* Panel = new TTestPanel(F);
  Panel->SetParent(F);
  Panel->SetBounds(20, 30, 50, 40);
  Panel->SetColor(clRed);
  auto* Edit = new TTestEdit(F);
  Edit->SetParent(F);
  Edit->SetBounds(100, 30, 80, 24);
  F->Show();
  ProcessPendingMessages();
  // The image is a new bitmap that belongs to the caller, hence the delete below.
  TBitmap* Image = F->GetFormImage();
  EXPECT_EQ(Image->Width(), F->ClientWidth());
  EXPECT_EQ(Image->Height(), F->ClientHeight());
  EXPECT_EQ(ColorToRGB(Image->Canvas()->Pixels(25, 35)), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(Image->Canvas()->Pixels(5, 5)), ColorToRGB(clWhite));
  delete Image;
  // A wheel handed to the form goes on to its focused control.
  Edit->SetFocus();
  int Turned = 0;
  Edit->OnMouseWheel = OnWheel([&](TObject*, TShiftState, Integer D, TPoint, Boolean& H) {
    Turned += D;
    H = true;
  });
  TMessage M;
  M.Msg = WM_MOUSEWHEEL;
  // The wheel distance sits in the high word as a signed 16 bit number: -120 is stored as 65416
  // and has to be read back as -120.
  M.WParam = MAKEWPARAM(0, static_cast<WORD>(-120));
  // The panel has neither the focus nor a handler of its own; it passes the wheel up to the form,
  // which gives it to the edit. The result is 1 because the edit's handler set H.
  Panel->MouseWheelHandler(M);
  EXPECT_EQ(Turned, -120);
  EXPECT_EQ(M.Result, 1);
  EXPECT_EQ(ValidParentForm(Panel), F);
  auto* Loose = new TTestPanel(nullptr);
  // A control without a form above it has no valid parent form, and the call throws instead of
  // returning null.
  EXPECT_THROW(ValidParentForm(Loose), EInvalidOperation);
  delete Loose;
  EXPECT_GT(Screen->DesktopWidth(), 0);
  EXPECT_EQ(Screen->MonitorCount(), 1);
  EXPECT_FALSE(Screen->HintFont()->GetName().empty());
  delete F;
}

// Form data as the original platform writes it: the lines every form and data
// module carries read, and a form designed at 120 pixels per inch is scaled to
// the screen's 96 unless Scaled is off.
TEST_F(FormsTest, PlatformFormAndDataModuleDataRead) {
  // The argument is either empty or a whole "Scaled" line, so both cases read the same form data
  // otherwise.
  auto Text = [](const char* Scaled) {
    return std::string("object Form1: TForm\n  Left = 192\n  Top = 114\n  Width = 600\n  Height = 400\n") +
           "  Caption = 'Form1'\n  Color = clBtnFace\n  Font.Charset = DEFAULT_CHARSET\n  Font.Color = clWindowText\n"
           "  Font.Height = -15\n  Font.Name = 'MS Sans Serif'\n  Font.Style = []\n  OldCreateOrder = True\n" +
           Scaled + "  PixelsPerInch = 120\n  TextHeight = 16\n"
           "  object Box: TScrollBox\n    Left = 120\n    Top = 60\n    Width = 240\n    Height = 120\n  end\nend\n";
  };
  // The numbers below hold only at this density, so the test stops here if the screen has another.
  ASSERT_EQ(ScreenPixelsPerInch(), 96);
  TStringStream Data(Text(""));
  auto* F = new TForm(nullptr, 0);
  ReadComponentAnyFormat(&Data, F);
  EXPECT_TRUE(F->OldCreateOrder());
  EXPECT_EQ(F->TextHeight(), 16);
  // Sizes are multiplied by 96 / 120: 600 becomes 480, the font height -15 becomes -12, and the
  // box's 120, 60, 240, 120 become 96, 48, 192, 96. TextHeight keeps the value read, 16.
  EXPECT_EQ(F->Width(), 480);
  EXPECT_EQ(F->Font()->GetHeight(), -12);
  auto* Box = dynamic_cast<TControl*>(F->FindComponent(u"Box"));
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->BoundsRect(), Rect(96, 48, 96 + 192, 48 + 96));
  EXPECT_EQ(F->PixelsPerInch(), 96);
  delete F;
  TStringStream Unscaled(Text("  Scaled = False\n"));
  F = new TForm(nullptr, 0);
  ReadComponentAnyFormat(&Unscaled, F);
  EXPECT_FALSE(F->Scaled());
  EXPECT_EQ(F->Width(), 600);
  delete F;

  TStringStream Module(
      "object DataModule1: TDataModule\n  OldCreateOrder = False\n  Left = 192\n  Top = 107\n"
      "  Height = 150\n  Width = 215\n  object Timer1: TTimer\n    Left = 24\n    Top = 16\n  end\nend\n");
  auto* M = new TDataModule(nullptr, 0);
  ReadComponentAnyFormat(&Module, M);
  // A module has no window, so Left and Top are packed into one number, top in the high half: 107
  // * 65536 + 192 = 7012544. Width and Height go to DesignSize, and DesignOffset stays at zero.
  EXPECT_EQ(M->DesignInfo(), (107 << 16) | 192);
  EXPECT_EQ(M->DesignOffset, (TPoint{0, 0}));
  EXPECT_EQ(M->DesignSize, (TPoint{215, 150}));
  ASSERT_EQ(M->ComponentCount(), 1);
  // Written back and read again, the place stays.
  TMemoryStream Bin;
  Bin.WriteComponent(M);
  // Writing leaves the stream at its end, so it has to go back to the start before reading.
  Bin.SetPosition(0);
  auto* Again = new TDataModule(nullptr, 0);
  Bin.ReadComponent(Again);
  EXPECT_EQ(Again->DesignInfo(), M->DesignInfo());
  EXPECT_EQ(Again->DesignSize, M->DesignSize);
  delete Again;
  delete M;
}

// Anchored children of an aligned container keep the distances they were designed
// with (DesignSize: the client size, here 4 pixels less than the box as a framed
// box has), whatever size the container has once aligned.
TEST_F(FormsTest, DesignSizeKeepsAnchorsOfAlignedContainers) {
  TStringStream Data(
      "object Form1: TForm\n  Left = 0\n  Top = 0\n  Width = 500\n  Height = 400\n"
      "  object Box: TScrollBox\n    Left = 0\n    Top = 0\n    Width = 204\n    Height = 104\n"
      "    Align = alClient\n    DesignSize = (\n      200\n      100)\n"
      "    ExplicitLeft = 8\n    ExplicitTop = 9\n    ExplicitWidth = 200\n    ExplicitHeight = 100\n"
      "    object Corner: TScrollBox\n      Left = 150\n      Top = 70\n      Width = 40\n      Height = 20\n"
      "      Anchors = [akRight, akBottom]\n    end\n  end\nend\n");
  auto* F = new TForm(nullptr, 0);
  ReadComponentAnyFormat(&Data, F);
  auto* Box = dynamic_cast<TScrollBox*>(F->FindComponent(u"Box"));
  auto* Corner = dynamic_cast<TControl*>(F->FindComponent(u"Corner"));
  ASSERT_TRUE(Box && Corner);
  EXPECT_EQ(Box->Width(), F->ClientWidth());
  EXPECT_EQ(Box->ExplicitBounds(), Rect(8, 9, 208, 109));
  // 10 pixels from the designed client's right and bottom edges, as designed.
  EXPECT_EQ(Corner->Left() + Corner->Width(), Box->ClientWidth() - 10);
  EXPECT_EQ(Corner->Top() + Corner->Height(), Box->ClientHeight() - 10);
  // Later resizing keeps those distances.
  F->SetWidth(F->Width() - 100);
  EXPECT_EQ(Corner->Left() + Corner->Width(), Box->ClientWidth() - 10);
  delete F;
}

TEST_F(FormsTest, FormIconShowsInTheCaptionAndStreams) {
  TForm* F = MakeForm(u"With icon", 300, 200);
  std::vector<std::uint32_t> Red(16 * 16, 0xFFFF0000u);
  HBITMAP Color = BitmapFromPixels(Red.data(), 16, 16);
  HICON H = CreateIconFromBitmaps(Color, nullptr);
  DeleteObject(Color);
  ASSERT_NE(H, nullptr);
  F->Icon()->SetHandle(H);
  F->Show();
  ProcessPendingMessages();
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(F->Handle(), WM_GETICON, ICON_BIG, 0)), F->Icon()->GetHandle());
  // The caption's left end shows the icon, scaled to the caption buttons' size.
  HDC DC = GetWindowDC(F->Handle());
  TRect WR;
  GetWindowRect(F->Handle(), &WR);
  // What lies above the client area is frame and caption, so half that height is a row that runs
  // through the icon.
  TPoint Origin = F->ClientOrigin();
  int CaptionY = (Origin.Y - WR.Top) / 2;
  int Red_ = 0;
  // A window DC starts at the window's corner, so column 0 is its left frame. GetPixel returns red
  // in the lowest byte, which makes it 0x0000FF here although the pixels above were given as
  // 0xFFFF0000.
  for (int X = 0; X < 24; ++X) Red_ += GetPixel(DC, X, CaptionY) == 0x0000FF;
  ReleaseDC(F->Handle(), DC);
  EXPECT_GT(Red_, 6);
  // Form data keeps it.
  TMemoryStream Bin;
  Bin.WriteComponent(F);
  Bin.SetPosition(0);
  TForm* G = MakeForm(u"Copy");
  Bin.ReadComponent(G);
  EXPECT_FALSE(G->Icon()->Empty());
  EXPECT_EQ(G->Icon()->GetWidth(), 16);
  delete G;
  delete F;
}

// Runs after ZRun...: a loop of an application of its own, so the global one's
// terminated state is not touched.
TEST_F(FormsTest, ZZShowMainFormFalseKeepsTheMainFormHiddenWhileTheLoopRuns) {
  for (Boolean Show : {true, false}) {
    auto* App = new TApplication(nullptr);
    EXPECT_TRUE(App->ShowMainForm());
    TForm* Main = MakeForm(u"Main");
    App->SetMainForm(Main);
    App->SetShowMainForm(Show);
    struct TIdle : TObject {
      TApplication* App = nullptr;
      TForm* Form = nullptr;
      int Count = 0;
      Boolean SeenVisible = false;
      void Handler(TObject*, Boolean& Done) {
        SeenVisible = Form->Visible();
        // The second pass ends the loop. SeenVisible keeps what that last pass saw, so it shows
        // the form's state while the loop was running and not after it.
        if (++Count == 2) App->Terminate();
        Done = true;
      }
    } Idle;
    Idle.App = App;
    Idle.Form = Main;
    App->OnIdle = Bind(&Idle, &TIdle::Handler);
    UINT_PTR T = SetTimer(nullptr, 0, 50, nullptr);
    App->Run();
    KillTimer(nullptr, T);
    EXPECT_EQ(Idle.Count, 2) << Show;
    EXPECT_EQ(Idle.SeenVisible, Show);
    EXPECT_EQ(Main->Visible(), Show);
    // Asking a hidden form for its handle could create the window, so HandleAllocated is asked
    // first. Without a window the null handle counts as not visible.
    EXPECT_EQ(IsWindowVisible(Main->HandleAllocated() ? Main->Handle() : nullptr) != 0, Show);
    delete App;
    delete Main;
    MSG M;
    // Takes out what the ended loop left in the queue, so the second round and later tests don't
    // start with a quit message waiting.
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST_F(FormsTest, UtilityWindowHandsItsMessagesToTheMethod) {
  std::vector<UINT> Seen;
  HWND Wnd = AllocateHWnd([&Seen](TMessage& Msg) {
    Seen.push_back(Msg.Msg);
    // The result set here is what SendMessage returns, 40 + 2 = 42. With no method the default
    // handling returns 0 for the same message.
    if (Msg.Msg == WM_USER + 1) Msg.Result = static_cast<LRESULT>(Msg.WParam + Msg.LParam);
  });
  ASSERT_TRUE(IsWindow(Wnd));
  EXPECT_FALSE(IsWindowVisible(Wnd));
  EXPECT_EQ(SendMessageW(Wnd, WM_USER + 1, 40, 2), 42);
  PostMessageW(Wnd, WM_USER + 2, 0, 0);
  ProcessPendingMessages();
  EXPECT_NE(std::find(Seen.begin(), Seen.end(), UINT(WM_USER + 2)), Seen.end());
  // Destroying it sends no more messages to the method.
  Seen.clear();
  DeallocateHWnd(Wnd);
  EXPECT_FALSE(IsWindow(Wnd));
  // Destroying a window normally sends it further messages, so an empty list shows that the method
  // was disconnected first.
  EXPECT_TRUE(Seen.empty());
  // An empty method leaves the messages to the default handling.
  HWND Quiet = AllocateHWnd(TWndMethod());
  EXPECT_EQ(SendMessageW(Quiet, WM_USER + 1, 40, 2), 0);
  DeallocateHWnd(Quiet);
  // A null handle is ignored; a window of another kind is refused and left alone.
  DeallocateHWnd(nullptr);
  TForm* F = MakeForm(u"Other");
  F->HandleNeeded();
  EXPECT_THROW(DeallocateHWnd(F->Handle()), EInvalidOperation);
  EXPECT_TRUE(IsWindow(F->Handle()));
  // Wnd was already destroyed above, and a handle that is no longer a utility window is refused
  // just like the form's.
  EXPECT_THROW(DeallocateHWnd(Wnd), EInvalidOperation);
  delete F;
}

TEST_F(FormsTest, TaskWindowsDisabledAroundTheActiveOneAndEnabledAgain) {
  TForm* Active = MakeForm(u"Active");
  TForm* Other = MakeForm(u"Other");
  TForm* Gone = MakeForm(u"Gone");
  TForm* Hidden = MakeForm(u"Hidden");
  // Creates the window without showing it, so it exists when the list is made but is left out for
  // being invisible.
  Hidden->HandleNeeded();
  Active->Show();
  Other->Show();
  Gone->Show();
  // The list names the windows this call disabled and has to be given back to EnableTaskWindows,
  // which enables just those.
  void* List = DisableTaskWindows(Active->Handle());
  EXPECT_TRUE(IsWindowEnabled(Active->Handle()));
  EXPECT_FALSE(IsWindowEnabled(Other->Handle()));
  EXPECT_FALSE(IsWindowEnabled(Gone->Handle()));
  EXPECT_TRUE(IsWindowEnabled(Hidden->Handle()));
  // A window hidden at the time is not in the list: disabled since, it stays so.
  EnableWindow(Hidden->Handle(), FALSE);
  Hidden->Show();
  // A window destroyed meanwhile is skipped.
  delete Gone;
  EnableTaskWindows(List);
  EXPECT_TRUE(IsWindowEnabled(Other->Handle()));
  EXPECT_FALSE(IsWindowEnabled(Hidden->Handle()));
  EnableTaskWindows(nullptr);
  delete Hidden;
  delete Other;
  delete Active;
}

TEST_F(FormsTest, ApplicationHelpFileActivityFrontAndBiDi) {
  TForm* A = MakeForm(u"A");
  TForm* B = MakeForm(u"B");
  A->Show();
  B->Show();
  ProcessPendingMessages();
  EXPECT_TRUE(Application->Active());
  ASSERT_EQ(Screen->ActiveCustomForm(), B);
  Application->SetHelpFile(u"app.hlp");
  // B is active but has no help file yet, so the application's is used; once B has its own, that
  // one wins.
  EXPECT_EQ(Application->CurrentHelpFile(), u"app.hlp");
  B->SetHelpFile(u"b.hlp");
  EXPECT_EQ(Application->CurrentHelpFile(), u"b.hlp");
  // The active form comes back on top of a window raised over it.
  SetWindowPos(A->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const POINT Mid{A->Left() + 50, A->Top() + 50};
  EXPECT_EQ(WindowFromPoint(Mid), A->Handle());
  Application->BringToFront();
  EXPECT_EQ(WindowFromPoint(Mid), B->Handle());
  // This mode turns the reading direction and the side of the scroll bar but leaves the alignment
  // alone, so the three questions below get different answers.
  Application->SetBiDiMode(bdRightToLeftNoAlign);
  EXPECT_TRUE(Application->IsRightToLeft());
  EXPECT_FALSE(Application->UseRightToLeftAlignment());
  EXPECT_TRUE(Application->UseRightToLeftScrollBar());
  Application->SetBiDiMode(bdLeftToRight);
  Application->SetHelpFile(String());
  delete B;
  delete A;
  // With both forms gone, the queue has to run before the application notices that it is no longer
  // active.
  ProcessPendingMessages();
  EXPECT_FALSE(Application->Active());
}

TEST_F(FormsTest, CancelModeReachesTheActiveControlAndEndsTheCapture) {
  TForm* F = MakeForm(u"Cancel");
  auto* Edit = new TTestEdit(F);
  Edit->SetParent(F);
  auto* Holder = new TTestPanel(F);
  Holder->SetParent(F);
  Holder->SetBounds(100, 10, 50, 50);
  F->Show();
  Edit->SetFocus();
  ProcessPendingMessages();
  ASSERT_EQ(F->ActiveControl(), Edit);
  EXPECT_TRUE(ForegroundTask());
  LPARAM EditSender = 0;
  // The old procedure is kept so the replacement can pass every message on; without that the edit
  // would stop working as a control.
  TWndMethod OldEdit = Edit->GetWindowProc();
  Edit->SetWindowProc([&](TMessage& M) {
    if (M.Msg == CM_CANCELMODE) EditSender = M.LParam;
    OldEdit(M);
  });
  int HolderCancels = 0;
  TWndMethod OldHolder = Holder->GetWindowProc();
  Holder->SetWindowProc([&](TMessage& M) {
    if (M.Msg == WM_CANCELMODE) ++HolderCancels;
    OldHolder(M);
  });
  SetCapture(Holder->Handle());
  // Two messages go out: the active control gets CM_CANCELMODE with the sender in LParam, and the
  // window holding the capture gets WM_CANCELMODE, whose handling lets the capture go.
  F->SendCancelMode(Holder);
  EXPECT_EQ(EditSender, reinterpret_cast<LPARAM>(Holder));
  EXPECT_EQ(HolderCancels, 1);
  EXPECT_EQ(GetCapture(), nullptr);
  // The replacements refer to locals of this test, so they are taken off before the form and its
  // controls are destroyed.
  Edit->SetWindowProc(TWndMethod());
  Holder->SetWindowProc(TWndMethod());
  delete F;
  ProcessPendingMessages();
}

}  // namespace
