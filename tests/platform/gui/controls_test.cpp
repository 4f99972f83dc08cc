#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

struct ControlsTest : ::testing::Test {
  TForm* Form = nullptr;
  void SetUp() override {
    Form = new TForm(nullptr, 0);
    Form->SetBounds(40, 40, 400, 300);
  }
  void TearDown() override {
    InjectMouseMove(0, 0);
    delete Form;
    ProcessPendingMessages();
  }
};

TEST_F(ControlsTest, ParentFlagsFollowTheParentUntilSetOwn) {
  auto* Panel = new TTestPanel(Form);
  Panel->SetParent(Form);
  auto* Shape = new TTestShape(Form);
  Shape->SetParent(Panel);
  Panel->SetColor(clYellow);
  EXPECT_EQ(Shape->Color(), clYellow);
  Form->Font()->SetName(u"Courier New");
  EXPECT_EQ(Panel->Font()->GetName(), u"Courier New");
  EXPECT_EQ(Shape->Font()->GetName(), u"Courier New");
  // An own value ends the inheritance; turning the flag back on takes the parent's again.
  Shape->Font()->SetSize(20);
  EXPECT_FALSE(Shape->ParentFont());
  Form->Font()->SetName(u"Arial");
  EXPECT_EQ(Shape->Font()->GetName(), u"Courier New");
  Shape->SetParentFont(true);
  EXPECT_EQ(Shape->Font()->GetName(), u"Arial");
  Shape->SetColor(clRed);
  EXPECT_FALSE(Shape->ParentColor());
  Panel->SetColor(clAqua);
  EXPECT_EQ(Shape->Color(), clRed);
  Form->SetShowHint(true);
  EXPECT_TRUE(Shape->ShowHint());
  Shape->SetShowHint(false);
  Panel->SetShowHint(true);
  EXPECT_FALSE(Shape->ShowHint());
  // A parent that is its own child is refused.
  EXPECT_THROW(Form->SetParent(Panel), EInvalidOperation);
}

// A window procedure replaced on a control's window: what the control does not
// handle reaches the saved one.
LRESULT GOldCalls = 0;
WNDPROC GOld = nullptr;
LRESULT SpyProc(HWND H, UINT M, WPARAM W, LPARAM L) {
  if (M == WM_USER + 7) ++GOldCalls;
  return CallWindowProcW(GOld, H, M, W, L);
}

TEST_F(ControlsTest, WindowAndMessages) {
  auto* Edit = new TTestEdit(Form);
  Edit->SetParent(Form);
  Edit->SetText(u"hello");
  Form->Show();
  HWND H = Edit->Handle();
  EXPECT_EQ(TWinControl::FromHandle(H), Edit);
  EXPECT_EQ(FindControl(H), Edit);
  EXPECT_EQ(GetWindowText(H), u"hello");
  EXPECT_EQ(Edit->Text(), u"hello");
  // Perform runs WndProc; unknown messages end in the default window procedure.
  EXPECT_EQ(Edit->Perform(WM_GETTEXTLENGTH, 0, 0), 5);
  GOld = WndProcFromLong(SetWindowLongPtrW(H, GWL_WNDPROC, LongFromWndProc(SpyProc)));
  SendMessageW(H, WM_USER + 7, 0, 0);
  EXPECT_EQ(GOldCalls, 1);
  SetWindowLongPtrW(H, GWL_WNDPROC, LongFromWndProc(GOld));
  // Notifications sent to the parent about a child window come back to the child as CN_.
  class TReflect : public TTestPanel {
   public:
    using TTestPanel::TTestPanel;
    WPARAM Command = 0;
    void Dispatch(TMessage& M) override {
      if (M.Msg == CN_COMMAND) {
        Command = M.WParam;
        M.Result = 7;
        return;
      }
      TTestPanel::Dispatch(M);
    }
  };
  auto* Child = new TReflect(Form);
  Child->SetParent(Form);
  EXPECT_EQ(SendMessageW(Form->Handle(), WM_COMMAND, 1234, static_cast<LPARAM>(HandleId(Child->Handle()))), 7);
  EXPECT_EQ(Child->Command, 1234u);
  // A new window keeps the text and the control.
  Edit->RecreateWnd();
  EXPECT_NE(Edit->Handle(), nullptr);
  EXPECT_FALSE(IsWindow(H) && TWinControl::FromHandle(H) == Edit);
  EXPECT_EQ(GetWindowText(Edit->Handle()), u"hello");
  // Hiding and disabling reach the window.
  Edit->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(Edit->Handle()));
  Edit->SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(Edit->Handle()));
  Edit->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(Edit->Handle()));
  EXPECT_FALSE(Edit->CanFocus());
}

TEST_F(ControlsTest, HintShowsAfterThePauseAndHides) {
  auto* Shape = new TTestShape(Form);
  Shape->SetParent(Form);
  Shape->SetBounds(10, 10, 50, 50);
  Shape->SetHint(u"Short|Longer text");
  Shape->SetShowHint(true);
  auto* Other = new TTestShape(Form);
  Other->SetParent(Form);
  Other->SetBounds(100, 10, 50, 50);
  Form->Show();
  ProcessPendingMessages();
  TPoint P = CenterOnScreen(Shape);
  InjectMouseMove(P.X, P.Y);
  EXPECT_EQ(Application->Hint(), u"Longer text");
  AdvanceClock(static_cast<std::uint32_t>(Application->HintPause - 50));
  EXPECT_TRUE(!Application->HintWindow() || !Application->HintWindow()->Visible());
  AdvanceClock(100);
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_TRUE(Application->HintWindow()->Visible());
  EXPECT_EQ(Application->HintWindow()->Caption(), u"Short");
  EXPECT_EQ(Application->HintWindow()->Color(), Application->HintColor);
  AdvanceClock(static_cast<std::uint32_t>(Application->HintHidePause + 10));
  EXPECT_FALSE(Application->HintWindow()->Visible());
  // Moving to a control without a hint cancels a pending one.
  TPoint Q = CenterOnScreen(Other);
  InjectMouseMove(Q.X, Q.Y);
  InjectMouseMove(P.X, P.Y);
  InjectMouseMove(Q.X, Q.Y);
  AdvanceClock(static_cast<std::uint32_t>(Application->HintPause * 2));
  EXPECT_FALSE(Application->HintWindow()->Visible());
  EXPECT_EQ(Application->Hint(), u"");
}

TEST_F(ControlsTest, ManualDockPutsAFormIntoAPanel) {
  auto* Panel = new TTestPanel(Form);
  Panel->SetParent(Form);
  Panel->SetBounds(10, 10, 200, 150);
  Panel->SetDockSite(true);
  Form->Show();
  TForm* Docked = new TForm(nullptr, 0);
  auto* Inner = new TTestButton(Docked);
  Inner->SetParent(Docked);
  Docked->Show();
  ProcessPendingMessages();
  Docked->ManualDock(Panel, nullptr, alClient);
  EXPECT_EQ(Docked->HostDockSite(), Panel);
  EXPECT_EQ(Docked->Parent(), Panel);
  EXPECT_EQ(Panel->DockClientCount(), 1);
  EXPECT_EQ(GetParent(Docked->Handle()), Panel->Handle());
  EXPECT_TRUE(GetWindowLongPtrW(Docked->Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(Inner->Handle()));
  EXPECT_EQ(Docked->BoundsRect(), Rect(0, 0, 200, 150));
  Panel->SetBounds(10, 10, 250, 120);
  EXPECT_EQ(Docked->BoundsRect(), Rect(0, 0, 250, 120));
  EXPECT_THROW(Panel->ManualDock(Docked), EInvalidOperation);
  Docked->ManualFloat(Rect(30, 30, 230, 180));
  EXPECT_EQ(Docked->Parent(), nullptr);
  EXPECT_EQ(Panel->DockClientCount(), 0);
  EXPECT_FALSE(GetWindowLongPtrW(Docked->Handle(), GWL_STYLE) & WS_CHILD);
  delete Docked;
}

// A drop target that accepts shapes only.
class TDropPanel : public TTestPanel {
 public:
  using TTestPanel::TTestPanel;
  std::vector<TDragState> States;
  TObject* Dropped = nullptr;
  TPoint DropAt;
  void DragOver(TObject* Source, Integer, Integer, TDragState State, Boolean& Accept) override {
    States.push_back(State);
    auto* D = dynamic_cast<TDragControlObject*>(Source);
    Accept = D && dynamic_cast<TTestShape*>(D->Control);
  }
  void DragDrop(TObject* Source, Integer X, Integer Y) override {
    Dropped = static_cast<TDragControlObject*>(Source)->Control;
    DropAt = {X, Y};
  }
};

TEST_F(ControlsTest, DragAndDropBetweenControls) {
  auto* Target = new TDropPanel(Form);
  Target->SetParent(Form);
  Target->SetBounds(200, 10, 150, 150);
  auto* Shape = new TTestShape(Form);
  Shape->SetParent(Form);
  Shape->SetBounds(10, 10, 40, 40);
  Shape->SetDragMode(dmAutomatic);
  Shape->SetDragCursor(crHandPoint);
  int Clicks = 0;
  Shape->OnClick = OnNotify([&](TObject*) { ++Clicks; });
  Form->Show();
  ProcessPendingMessages();
  TPoint From = CenterOnScreen(Shape);
  TPoint To = Target->ClientToScreen({30, 40});
  // A press without moving past the threshold is a click, not a drag.
  InjectClick(From.X, From.Y);
  EXPECT_EQ(Clicks, 1);
  EXPECT_TRUE(Target->States.empty());
  EXPECT_EQ(DragControl(), nullptr);
  AdvanceClock(GetDoubleClickTime() + 1);
  InjectMouseDown(From.X, From.Y);
  EXPECT_EQ(DragControl(), Shape);
  InjectMouseMove(From.X + 20, From.Y);
  InjectMouseMove(To.X, To.Y);
  InjectMouseMove(To.X + 1, To.Y);
  // Over a target that accepts, the cursor is the source's DragCursor.
  EXPECT_EQ(GetCursor(), CursorHandle(crHandPoint));
  InjectMouseUp(To.X + 1, To.Y);
  ASSERT_GE(Target->States.size(), 2u);
  EXPECT_EQ(Target->States[0], dsDragEnter);
  EXPECT_EQ(Target->States[1], dsDragMove);
  EXPECT_EQ(Target->Dropped, Shape);
  EXPECT_EQ(Target->DropAt.X, 31);
  EXPECT_EQ(Target->DropAt.Y, 40);
  EXPECT_EQ(DragControl(), nullptr);
  EXPECT_EQ(Clicks, 1);
}

// What a control needs of a popup menu, as the menus unit's class provides it.
class TFakePopup : public TComponent, public IPopupMenuHost {
 public:
  using TComponent::TComponent;
  TComponent* PopupComponent = nullptr;
  TPoint At{-1, -1};
  void SetPopupComponent(TComponent* C) override { PopupComponent = C; }
  void Popup(Integer X, Integer Y) override { At = {X, Y}; }
};

TEST_F(ControlsTest, RightClickPopsUpTheMenuAndFreedMenusAreForgotten) {
  auto* Shape = new TTestShape(Form);
  Shape->SetParent(Form);
  Shape->SetBounds(10, 10, 40, 40);
  auto* Menu = new TFakePopup(nullptr);
  Shape->SetPopupMenu(Menu);
  Form->Show();
  ProcessPendingMessages();
  TPoint P = CenterOnScreen(Shape);
  InjectClick(P.X, P.Y, 2);
  EXPECT_EQ(Menu->PopupComponent, Shape);
  EXPECT_EQ(Menu->At.X, P.X);
  EXPECT_EQ(Menu->At.Y, P.Y);
  delete Menu;
  EXPECT_EQ(Shape->PopupMenu(), nullptr);
  InjectClick(P.X, P.Y, 2);  // nothing left to pop up
}

TEST_F(ControlsTest, PublishedPropertiesReachTheControl) {
  auto* Panel = new TTestPanel(Form);
  Panel->SetParent(Form);
  SetEnumProp(Panel, u"Align", u"alClient");
  EXPECT_EQ(Panel->Align(), alClient);
  SetSetProp(Form, u"BorderIcons", u"[biSystemMenu]");
  EXPECT_EQ(Form->BorderIcons(), TBorderIcons{biSystemMenu});
  SetSetProp(Panel, u"Anchors", u"[akLeft,akBottom]");
  EXPECT_EQ(GetSetProp(Panel, u"Anchors"), u"akLeft,akBottom");
  SetOrdProp(Panel, u"Cursor", crHandPoint);
  EXPECT_EQ(Panel->Cursor(), crHandPoint);
  SetOrdProp(Form, u"Width", 333);
  EXPECT_EQ(Form->Width(), 333);
  EXPECT_NE(GetPropInfo(Form, u"OnCloseQuery"), nullptr);
  EXPECT_NE(GetPropInfo(Panel, u"OnKeyPress"), nullptr);
  EXPECT_NE(GetPropInfo(Panel, u"Constraints"), nullptr);
  EXPECT_EQ(GetPropInfo(Panel, u"NoSuchProperty"), nullptr);
}

// Handlers of the wheel's direction events and of OnConstrainedResize.
class TExtraSink : public TObject {
 public:
  std::vector<std::string> Log;
  Integer MaxWidth = 0;
  Boolean HandleWheel = false;
  void WheelDown(TObject*, TShiftState, TPoint, Boolean& Handled) {
    Log.push_back("down");
    Handled = true;
  }
  void WheelUp(TObject*, TShiftState, TPoint, Boolean& Handled) {
    Log.push_back("up");
    Handled = true;
  }
  void Wheel(TObject*, TShiftState, Integer, TPoint, Boolean& Handled) {
    Log.push_back("wheel");
    Handled = HandleWheel;
  }
  void Constrain(TObject*, Integer& MinW, Integer&, Integer& MaxW, Integer&) {
    Log.push_back("min " + std::to_string(MinW));
    MaxW = MaxWidth;
  }
};

TEST_F(ControlsTest, WheelDirectionEventsFollowAnUnhandledWheel) {
  auto* Edit = new TTestEdit(Form);
  Edit->SetParent(Form);
  Edit->SetBounds(10, 10, 100, 24);
  Form->Show();
  ProcessPendingMessages();
  Edit->SetFocus();
  TExtraSink Sink;
  Edit->OnMouseWheel = Bind(&Sink, &TExtraSink::Wheel);
  Edit->OnMouseWheelDown = Bind(&Sink, &TExtraSink::WheelDown);
  Edit->OnMouseWheelUp = Bind(&Sink, &TExtraSink::WheelUp);
  TPoint P = CenterOnScreen(Edit);
  InjectWheel(P.X, P.Y, -120);
  InjectWheel(P.X, P.Y, 240);
  EXPECT_EQ(Sink.Log, (std::vector<std::string>{"wheel", "down", "wheel", "up"}));
  // Handled by OnMouseWheel: the direction events are not asked.
  Sink.Log.clear();
  Sink.HandleWheel = true;
  InjectWheel(P.X, P.Y, -120);
  EXPECT_EQ(Sink.Log, (std::vector<std::string>{"wheel"}));
}

TEST_F(ControlsTest, ConstrainedResizeMayNarrowTheLimits) {
  auto* Panel = new TTestPanel(Form);
  Panel->SetParent(Form);
  Panel->Constraints()->SetMinWidth(40);
  TExtraSink Sink;
  Sink.MaxWidth = 150;
  Panel->OnConstrainedResize = Bind(&Sink, &TExtraSink::Constrain);
  Panel->SetWidth(300);
  EXPECT_EQ(Panel->Width(), 150);
  Panel->SetWidth(10);
  EXPECT_EQ(Panel->Width(), 40);
  ASSERT_FALSE(Sink.Log.empty());
  EXPECT_EQ(Sink.Log.front(), "min 40");
  // No limit from the handler (0): the constraints alone.
  Sink.MaxWidth = 0;
  Panel->SetWidth(300);
  EXPECT_EQ(Panel->Width(), 300);
}

TEST_F(ControlsTest, Ctl3DFollowsTheParentAndIsStoredOnlyWhenOwn) {
  auto* Outer = new TTestPanel(Form);
  Outer->SetName(u"Outer");
  Outer->SetParent(Form);
  auto* Inner = new TTestPanel(Form);
  Inner->SetName(u"Inner");
  Inner->SetParent(Outer);
  EXPECT_TRUE(Inner->Ctl3D());
  Form->SetCtl3D(false);
  EXPECT_FALSE(Outer->Ctl3D());
  EXPECT_FALSE(Inner->Ctl3D());
  Inner->SetCtl3D(true);
  EXPECT_FALSE(Inner->ParentCtl3D());
  Form->SetCtl3D(true);
  Form->SetCtl3D(false);
  EXPECT_TRUE(Inner->Ctl3D());
  EXPECT_FALSE(Outer->Ctl3D());
  // A control that joins a parent takes the parent's value.
  auto* Late = new TTestPanel(Form);
  Late->SetParent(Outer);
  EXPECT_FALSE(Late->Ctl3D());
  std::string Text = FormStreamText(Form);
  std::size_t InnerAt = Text.find("object Inner");
  ASSERT_NE(InnerAt, std::string::npos);
  EXPECT_NE(Text.find("Ctl3D = True", InnerAt), std::string::npos);
  EXPECT_NE(Text.find("ParentCtl3D = False", InnerAt), std::string::npos);
  EXPECT_EQ(Text.substr(Text.find("object Outer"), InnerAt - Text.find("object Outer")).find("Ctl3D"),
            std::string::npos);
}

// A panel that notes what kind of DC its Paint draws on.
class TBufferedPanel : public TTestPanel {
 public:
  using TTestPanel::TTestPanel;
  DWORD PaintedOn = 0;

 protected:
  void Paint() override {
    PaintedOn = GetObjectType(reinterpret_cast<HGDIOBJ>(Canvas()->GetHandle()));
    TTestPanel::Paint();
    Canvas()->Pen()->SetColor(clBlack);
    Canvas()->MoveTo(0, 0);
    Canvas()->LineTo(Width(), Height());
  }
};

TEST_F(ControlsTest, DoubleBufferedPaintsIntoABitmapWithTheSamePixels) {
  TBufferedPanel* Panels[2];
  for (int I = 0; I < 2; ++I) {
    Panels[I] = new TBufferedPanel(Form);
    Panels[I]->SetParent(Form);
    Panels[I]->SetBounds(10 + I * 120, 10, 100, 60);
    Panels[I]->SetColor(clYellow);
  }
  Panels[1]->SetDoubleBuffered(true);
  Form->Show();
  Form->Repaint();
  ProcessPendingMessages();
  EXPECT_EQ(Panels[0]->PaintedOn, static_cast<DWORD>(OBJ_DC));
  EXPECT_EQ(Panels[1]->PaintedOn, static_cast<DWORD>(OBJ_MEMDC));
  HDC A = GetDC(Panels[0]->Handle()), B = GetDC(Panels[1]->Handle());
  int Diff = 0;
  for (int Y = 0; Y < 60; Y += 3)
    for (int X = 0; X < 100; X += 3) Diff += GetPixel(A, X, Y) != GetPixel(B, X, Y);
  EXPECT_EQ(GetPixel(B, 50, 5), static_cast<COLORREF>(0x00FFFF));
  EXPECT_EQ(GetPixel(B, 30, 18), static_cast<COLORREF>(0));
  ReleaseDC(Panels[0]->Handle(), A);
  ReleaseDC(Panels[1]->Handle(), B);
  EXPECT_EQ(Diff, 0);
  // Only the invalid part is drawn and copied.
  HDC D = GetDC(Panels[1]->Handle());
  TRect Dot = Rect(0, 0, 100, 60);
  HBRUSH Red = CreateSolidBrush(0x0000FF);
  FillRect(D, &Dot, Red);
  DeleteObject(Red);
  ReleaseDC(Panels[1]->Handle(), D);
  TRect Part = Rect(0, 0, 10, 10);
  InvalidateRect(Panels[1]->Handle(), &Part, TRUE);
  UpdateWindow(Panels[1]->Handle());
  D = GetDC(Panels[1]->Handle());
  EXPECT_EQ(GetPixel(D, 8, 2), static_cast<COLORREF>(0x00FFFF));
  EXPECT_EQ(GetPixel(D, 50, 40), static_cast<COLORREF>(0x0000FF));
  ReleaseDC(Panels[1]->Handle(), D);
}

TEST_F(ControlsTest, ImeModeAppliesWhenTheControlTakesTheFocus) {
  auto* Edit = new TTestEdit(Form);
  Edit->SetParent(Form);
  auto* Other = new TTestEdit(Form);
  Other->SetParent(Form);
  Other->SetTop(40);
  Form->Show();
  ProcessPendingMessages();
  Edit->SetImeMode(imOpen);
  Edit->SetFocus();
  HIMC C = ImmGetContext(Edit->Handle());
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(ImmGetOpenStatus(C));
  ImmReleaseContext(Edit->Handle(), C);
  // Disabled: no context while focused; another mode gives it back.
  Other->SetImeMode(imDisable);
  Other->SetFocus();
  EXPECT_EQ(ImmGetContext(Other->Handle()), nullptr);
  // Without an input method, committed text arrives as typed characters, and no
  // composition reaches the control.
  InjectImeComposition(u"\u306b", 1);
  InjectImeCommit(u"\u65e5");
  EXPECT_EQ(Other->Typed, u"\u65e5");
  Other->SetImeMode(imClose);
  C = ImmGetContext(Other->Handle());
  ASSERT_NE(C, nullptr);
  EXPECT_FALSE(ImmGetOpenStatus(C));
  ImmReleaseContext(Other->Handle(), C);
  EXPECT_EQ(KeyDataToShiftState(0x20000000), TShiftState{ssAlt});
}

// Handlers of a dock drag: the states a site saw, where the control ended.
class TDockSink : public TObject {
 public:
  std::vector<TDragState> States;
  Boolean Refuse = false;
  Integer Starts = 0, Drops = 0;
  TObject* EndedIn = reinterpret_cast<TObject*>(1);
  void StartDock(TObject*, TDragDockObject*&) { ++Starts; }
  void DockOver(TObject*, TDragDockObject* Source, Integer, Integer, TDragState State, Boolean& Accept) {
    States.push_back(State);
    EXPECT_GT(Source->DockRect.Width(), 0);
    if (Refuse) Accept = false;
  }
  void DockDrop(TObject*, TDragDockObject*, Integer, Integer) { ++Drops; }
  void EndDock(TObject*, TObject* Target, Integer, Integer) { EndedIn = Target; }
};

TEST_F(ControlsTest, DockDragMovesAControlIntoAnotherSite) {
  TTestPanel* Sites[2];
  for (int I = 0; I < 2; ++I) {
    Sites[I] = new TTestPanel(Form);
    Sites[I]->SetParent(Form);
    Sites[I]->SetBounds(10 + I * 190, 10, 170, 200);
    Sites[I]->SetDockSite(true);
  }
  auto* Tool = new TTestPanel(Form);
  Tool->SetParent(Sites[0]);
  Tool->SetBounds(10, 10, 60, 40);
  Tool->SetDragKind(dkDock);
  Tool->SetDragMode(dmAutomatic);
  TDockSink Sink;
  Tool->OnStartDock = Bind(&Sink, &TDockSink::StartDock);
  Tool->OnEndDock = Bind(&Sink, &TDockSink::EndDock);
  Sites[1]->OnDockOver = Bind(&Sink, &TDockSink::DockOver);
  Sites[1]->OnDockDrop = Bind(&Sink, &TDockSink::DockDrop);
  Form->Show();
  ProcessPendingMessages();
  auto DragTo = [&](TControl* Onto) {
    TPoint From = CenterOnScreen(Tool), To = CenterOnScreen(Onto);
    InjectMouseMove(From.X, From.Y);
    InjectMouseDown(From.X, From.Y);
    InjectMouseMove(From.X + 20, From.Y);
    InjectMouseMove(To.X, To.Y);
    InjectMouseMove(To.X + 1, To.Y);
    InjectMouseUp(To.X + 1, To.Y);
    AdvanceClock(GetDoubleClickTime() + 1);
  };
  // Refused by the site: the control stays where it was.
  Sink.Refuse = true;
  DragTo(Sites[1]);
  EXPECT_EQ(Sink.Starts, 1);
  EXPECT_EQ(Tool->Parent(), Sites[0]);
  EXPECT_EQ(Sink.EndedIn, nullptr);
  EXPECT_EQ(Sink.Drops, 0);
  ASSERT_GE(Sink.States.size(), 2u);
  EXPECT_EQ(Sink.States[0], dsDragEnter);
  EXPECT_EQ(Sink.States[1], dsDragMove);
  // Accepted: docked with the drop alignment, listed among the site's clients.
  Sink.Refuse = false;
  DragTo(Sites[1]);
  EXPECT_EQ(Tool->Parent(), Sites[1]);
  EXPECT_EQ(Tool->HostDockSite(), Sites[1]);
  EXPECT_EQ(Tool->Align(), alClient);
  EXPECT_EQ(Tool->Width(), Sites[1]->ClientWidth());
  ASSERT_EQ(Sites[1]->DockClientCount(), 1);
  EXPECT_EQ(Sites[1]->DockClients(0), Tool);
  EXPECT_EQ(Sink.Drops, 1);
  EXPECT_EQ(Sink.EndedIn, Sites[1]);
  EXPECT_EQ(DragControl(), nullptr);
  // A plain panel that is no dock site takes nothing.
  Sites[0]->SetDockSite(false);
  DragTo(Sites[0]);
  EXPECT_EQ(Tool->Parent(), Sites[1]);
  EXPECT_EQ(Sink.EndedIn, nullptr);
}

TEST_F(ControlsTest, CursorNamesAndCursorsOfOurOwn) {
  EXPECT_EQ(CursorToString(crHandPoint), u"crHandPoint");
  EXPECT_EQ(CursorToString(5), u"5");
  EXPECT_EQ(StringToCursor(u"CRIBEAM"), crIBeam);
  EXPECT_EQ(StringToCursor(u"-3"), crCross);
  EXPECT_THROW(StringToCursor(u"crNothing"), EConvertError);
  EXPECT_THROW(StringToCursor(u"70000"), EConvertError);
  std::vector<String> Names;
  GetCursorValues([&](const String& N) { Names.push_back(N); });
  EXPECT_EQ(Names.size(), 22u);
  // A cursor value of the program's own, shown over the control that asks for it.
  constexpr TCursor crMine = 5;
  HCURSOR Mine = LoadCursorW(nullptr, IDC_CROSS);
  Screen->SetCursors(crMine, Mine);
  auto* Panel = new TTestPanel(Form);
  Panel->SetParent(Form);
  Panel->SetCursor(crMine);
  Form->Show();
  ProcessPendingMessages();
  TPoint P = CenterOnScreen(Panel);
  InjectMouseMove(P.X, P.Y);
  EXPECT_EQ(GetCursor(), Mine);
  EXPECT_EQ(Screen->Cursors(crMine), Mine);
  Screen->SetCursors(crMine, nullptr);
  EXPECT_EQ(CursorHandle(crMine), CursorHandle(crArrow));
}

TEST_F(ControlsTest, TextBuffersChildrenBiDiFlagsAndCapture) {
  auto* Panel = new TTestPanel(Form);
  Panel->SetName(u"Holder");
  Panel->SetParent(Form);
  Panel->SetCaption(u"Caption");
  Char Buf[5];
  EXPECT_EQ(Panel->GetTextBuf(Buf, 5), 4);
  EXPECT_EQ(String(Buf), u"Capt");
  EXPECT_EQ(Panel->GetTextLen(), 7);
  Panel->SetTextBuf(u"New");
  EXPECT_EQ(Panel->Caption(), u"New");
  EXPECT_EQ(Form->FindChildControl(u"holder"), Panel);
  EXPECT_EQ(Form->FindChildControl(u"Nobody"), nullptr);
  EXPECT_EQ(Panel->DrawTextBiDiModeFlags(DT_LEFT), static_cast<LongInt>(DT_LEFT));
  Panel->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(Panel->DrawTextBiDiModeFlags(DT_LEFT), static_cast<LongInt>(DT_RIGHT | DT_RTLREADING));
  EXPECT_EQ(Panel->DrawTextBiDiModeFlags(DT_RIGHT), static_cast<LongInt>(DT_LEFT | DT_RTLREADING));
  EXPECT_EQ(Panel->DrawTextBiDiModeFlags(DT_CENTER), static_cast<LongInt>(DT_CENTER | DT_RTLREADING));
  // The graphic control that took the press holds the capture until the release.
  auto* Shape = new TTestShape(Form);
  Shape->SetParent(Form);
  Shape->SetBounds(150, 10, 40, 40);
  Form->Show();
  ProcessPendingMessages();
  TPoint P = CenterOnScreen(Shape);
  InjectMouseMove(P.X, P.Y);
  InjectMouseDown(P.X, P.Y);
  EXPECT_EQ(GetCaptureControl(), Shape);
  InjectMouseUp(P.X, P.Y);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  SetCaptureControl(Panel);
  EXPECT_EQ(GetCaptureControl(), Panel);
  SetCaptureControl(nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(FindVCLWindow(CenterOnScreen(Panel)), Panel);
  // A drag ended from outside: no drop, no drag left.
  Shape->BeginDrag(true);
  EXPECT_TRUE(IsDragObject(DragObject()));
  CancelDrag();
  EXPECT_EQ(DragControl(), nullptr);
}

TEST_F(ControlsTest, ControlsAlignmentFollowsThePublishedAlignment) {
  auto* Label = new TLabel(Form);
  Label->SetParent(Form);
  auto* Panel = new TPanel(Form);
  Panel->SetParent(Form);
  auto* Plain = new TTestPanel(Form);
  Plain->SetParent(Form);
  EXPECT_EQ(Label->GetControlsAlignment(), taLeftJustify);
  EXPECT_EQ(Panel->GetControlsAlignment(), taCenter);
  EXPECT_EQ(Plain->GetControlsAlignment(), taLeftJustify);
  Label->SetAlignment(taRightJustify);
  Panel->SetAlignment(taLeftJustify);
  EXPECT_EQ(Label->GetControlsAlignment(), taRightJustify);
  EXPECT_EQ(Panel->GetControlsAlignment(), taLeftJustify);
  // Mirrored for right-to-left use: the sides swap, centred stays.
  const struct {
    TAlignment In, Out;
  } Cases[] = {{taLeftJustify, taRightJustify}, {taRightJustify, taLeftJustify}, {taCenter, taCenter}};
  for (const auto& C : Cases) {
    TAlignment A = C.In;
    ChangeBiDiModeAlignment(A);
    EXPECT_EQ(A, C.Out) << int(C.In);
  }
}

TEST_F(ControlsTest, ReplacedWindowProcSeesTheMessagesAndHandsOnTheRest) {
  auto* Panel = new TTestPanel(Form);
  Panel->SetParent(Form);
  Panel->SetBounds(10, 10, 100, 80);
  auto* Shape = new TTestShape(Form);
  Shape->SetParent(Form);
  Shape->SetBounds(150, 10, 40, 40);
  int Clicks = 0;
  Shape->OnClick = OnNotify([&Clicks](TObject*) { ++Clicks; });
  Form->Show();
  ProcessPendingMessages();
  // The panel answers WM_USER + 5 itself, through its window and through Perform.
  std::vector<UINT> PanelSeen;
  TWndMethod OldPanel = Panel->GetWindowProc();
  Panel->SetWindowProc([&](TMessage& M) {
    PanelSeen.push_back(M.Msg);
    if (M.Msg == WM_USER + 5)
      M.Result = 7;
    else
      OldPanel(M);
  });
  EXPECT_EQ(SendMessageW(Panel->Handle(), WM_USER + 5, 0, 0), 7);
  EXPECT_EQ(Panel->Perform(WM_USER + 5, 0, 0), 7);
  Panel->SetCaption(u"Still");
  EXPECT_EQ(Panel->Caption(), u"Still");
  // The graphic control's mouse messages reach its procedure before the click.
  int Downs = 0;
  TWndMethod OldShape = Shape->GetWindowProc();
  Shape->SetWindowProc([&](TMessage& M) {
    if (M.Msg == WM_LBUTTONDOWN) ++Downs;
    OldShape(M);
  });
  TPoint P = CenterOnScreen(Shape);
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y);
  ProcessPendingMessages();
  EXPECT_EQ(Downs, 1);
  EXPECT_EQ(Clicks, 1);
  // Broadcast goes through the children's procedures too.
  PanelSeen.clear();
  TMessage B{};
  B.Msg = WM_USER + 6;
  Form->Broadcast(B);
  EXPECT_EQ(std::count(PanelSeen.begin(), PanelSeen.end(), UINT(WM_USER + 6)), 1);
  // An empty method puts WndProc back.
  Panel->SetWindowProc(TWndMethod());
  Shape->SetWindowProc(TWndMethod());
  PanelSeen.clear();
  EXPECT_EQ(Panel->Perform(WM_USER + 5, 0, 0), 0);
  EXPECT_TRUE(PanelSeen.empty());
  AdvanceClock(1000);  // past the double-click time: a click of its own
  InjectClick(P.X, P.Y);
  ProcessPendingMessages();
  EXPECT_EQ(Downs, 1);
  EXPECT_EQ(Clicks, 2);
}

}  // namespace
