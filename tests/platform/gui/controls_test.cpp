#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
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
  TTestPanel* Panel(TWinControl* Parent, const TRect& R) {
    auto* P = new TTestPanel(Form);
    P->SetParent(Parent);
    P->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    return P;
  }
  // Wide enough for a source, a site and a target side by side, and shown.
  void ShownWide() {
    Form->SetBounds(40, 40, 700, 400);
    Form->Show();
    ProcessPendingMessages();
  }
  // Press at From, pass the drag threshold, move to To (and one pixel on), release.
  void DragMouse(TPoint From, TPoint To) {
    InjectMouseMove(From.X, From.Y);
    InjectMouseDown(From.X, From.Y);
    InjectMouseMove(From.X + 20, From.Y);
    InjectMouseMove(To.X, To.Y);
    InjectMouseMove(To.X + 1, To.Y);
    InjectMouseUp(To.X + 1, To.Y);
    AdvanceClock(GetDoubleClickTime() + 1);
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
  auto DragTo = [&](TControl* Onto) { DragMouse(CenterOnScreen(Tool), CenterOnScreen(Onto)); };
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

COLORREF ScreenPixel(TPoint P) {
  HDC DC = GetDC(nullptr);
  COLORREF C = GetPixel(DC, P.X, P.Y);
  ReleaseDC(nullptr, DC);
  return C;
}
COLORREF WindowPixel(TWinControl* W, Integer X, Integer Y) {
  HDC DC = GetDC(W->Handle());
  COLORREF C = GetPixel(DC, X, Y);
  ReleaseDC(W->Handle(), DC);
  return C;
}

// A shape whose drag shows an 8 x 8 lime image with its hot spot in the middle.
class TImageShape : public TTestShape {
 public:
  explicit TImageShape(TComponent* AOwner) : TTestShape(AOwner), Images(new TDragImageList(nullptr, 8, 8)) {
    TBitmap B;
    B.SetSize(8, 8);
    B.Canvas()->Brush()->SetColor(clLime);
    B.Canvas()->FillRect(Rect(0, 0, 8, 8));
    Images->Add(&B, nullptr);
    Images->SetDragImage(0, 4, 4);
  }
  TDragImageList* GetDragImages() override { return Images.get(); }
  std::unique_ptr<TDragImageList> Images;
};

// A target that shows drag images, accepts everything and notes what the drag object said.
class TImageTarget : public TTestPanel {
 public:
  explicit TImageTarget(TComponent* AOwner) : TTestPanel(AOwner) { ControlStyle().Include(csDisplayDragImage); }
  struct TSeen {
    TPoint Pos, TargetPos;
    HWND Handle;
    Double DX, DY;
  };
  std::vector<TSeen> Seen;
  String Name;
  void DragOver(TObject* Source, Integer, Integer, TDragState, Boolean& Accept) override {
    auto* D = static_cast<TDragObject*>(Source);
    Seen.push_back({D->DragPos, D->DragTargetPos, D->DragHandle, D->MouseDeltaX(), D->MouseDeltaY()});
    Name = D->GetName();
    Accept = true;
  }
};

TEST_F(ControlsTest, DragObjectStateAndDragImagesFollowTheMouse) {
  auto* Shape = new TImageShape(Form);
  Shape->SetParent(Form);
  Shape->SetBounds(10, 10, 40, 40);
  Shape->SetDragMode(dmAutomatic);
  Shape->Images->SetDragCursor(crHandPoint);
  auto* Target = new TImageTarget(Form);
  Target->SetParent(Form);
  Target->SetBounds(300, 10, 150, 150);
  ShownWide();
  TPoint From = CenterOnScreen(Shape), To = Target->ClientToScreen({60, 70});
  TPoint OverForm = Form->ClientToScreen({150, 200});
  const COLORREF Before = ScreenPixel(To);
  InjectMouseMove(From.X, From.Y);
  InjectMouseDown(From.X, From.Y);
  InjectMouseMove(OverForm.X, OverForm.Y);
  // Over the form, which does not show drag images: none on the screen.
  EXPECT_NE(ScreenPixel(OverForm), COLORREF(clLime));
  InjectMouseMove(To.X, To.Y);
  EXPECT_EQ(ScreenPixel(To), COLORREF(clLime));
  EXPECT_TRUE(Shape->Images->Dragging());
  // With the image shown, the cursor is the image list's.
  EXPECT_EQ(GetCursor(), CursorHandle(crHandPoint));
  ASSERT_FALSE(Target->Seen.empty());
  const auto& S = Target->Seen.back();
  EXPECT_EQ(S.Pos, To);
  EXPECT_EQ(S.TargetPos, TPoint(60, 70));
  EXPECT_EQ(S.Handle, Target->Handle());
  EXPECT_DOUBLE_EQ(S.DX, 0.5);
  EXPECT_DOUBLE_EQ(S.DY, 0.5);
  EXPECT_EQ(Target->Name, u"TDragControlObject");
  // The object hides and shows its control's images.
  DragObject()->HideDragImage();
  EXPECT_EQ(ScreenPixel(To), Before);
  DragObject()->ShowDragImage();
  EXPECT_EQ(ScreenPixel(To), COLORREF(clLime));
  TDragControlObject Copy(nullptr);
  Copy.Assign(DragObject());
  EXPECT_EQ(Copy.Control, Shape);
  EXPECT_EQ(Copy.DragPos, To);
  EXPECT_DOUBLE_EQ(Copy.MouseDeltaX(), 0.5);
  EXPECT_NE(Copy.Instance(), 0u);
  InjectMouseUp(To.X, To.Y);
  ProcessPendingMessages();
  EXPECT_FALSE(Shape->Images->Dragging());
  EXPECT_EQ(ScreenPixel(To), Before);
  EXPECT_TRUE(IsDragObject(&Copy));
  EXPECT_FALSE(IsDragObject(Shape));
}

TEST_F(ControlsTest, DockTreeSplitsTheSiteIntoZonesWithGrabbers) {
  auto* Site = Panel(Form, Rect(10, 10, 310, 210));
  Site->SetDockSite(true);
  Site->SetUseDockManager(true);
  ASSERT_NE(Site->DockManager(), nullptr);
  auto* Other = Panel(Form, Rect(400, 10, 600, 210));
  Other->SetDockSite(true);
  auto *A = Panel(Form, Rect(0, 0, 50, 50)), *B = Panel(Form, Rect(0, 0, 50, 50)), *C = Panel(Form, Rect(0, 0, 50, 50));
  ShownWide();
  const Integer G = TDockTree::GrabberSize;
  A->ManualDock(Site);
  EXPECT_EQ(A->BoundsRect(), Rect(0, G, 300, 200));
  B->ManualDock(Site, A, alBottom);
  C->ManualDock(Site, B, alRight);
  // Neighbours are a splitter apart.
  const Integer S = TDockTree::SplitterSize;
  EXPECT_EQ(A->BoundsRect(), Rect(0, G, 300, 98));
  EXPECT_EQ(B->BoundsRect(), Rect(0, 98 + S + G, 148, 200));
  EXPECT_EQ(C->BoundsRect(), Rect(148 + S, 98 + S + G, 300, 200));
  EXPECT_EQ(B->DockOrientation(), doHorizontal);
  EXPECT_EQ(C->DockOrientation(), doVertical);
  EXPECT_EQ(Site->DockClientCount(), 3);
  // The zones: A above a zone that holds B and C side by side.
  TDockZone* Top = Site->DockManager()->TopZone();
  ASSERT_EQ(Top->ChildCount(), 2);
  TDockZone* Lower = Top->Children(1);
  EXPECT_EQ(Lower->ChildCount(), 2);
  EXPECT_EQ(Lower->LimitBegin(), 102);
  EXPECT_EQ(Lower->LimitSize(), 98);
  TDockZone* CZone = Site->DockManager()->FindControlZone(C);
  EXPECT_EQ(CZone->LimitBegin(), 152);
  EXPECT_EQ(CZone->LimitSize(), 148);
  EXPECT_EQ(Rect(CZone->Left(), CZone->Top(), CZone->Left() + CZone->Width(), CZone->Top() + CZone->Height()),
            Rect(152, 102, 300, 200));
  // A resized site lays the zones out again in proportion.
  Site->SetBounds(10, 10, 400, 200);
  EXPECT_EQ(C->BoundsRect(), Rect(202, 102 + G, 400, 200));
  Site->SetBounds(10, 10, 300, 200);
  ProcessPendingMessages();
  // The splitter under A follows the mouse (its cursor shows over it); ResetChildren
  // gives equal shares again.
  TPoint Gap = Site->ClientToScreen({150, 100});
  InjectMouseMove(Gap.X, Gap.Y);
  EXPECT_EQ(GetCursor(), CursorHandle(crVSplit));
  InjectMouseDown(Gap.X, Gap.Y);
  InjectMouseMove(Gap.X, Gap.Y + 30);
  InjectMouseUp(Gap.X, Gap.Y + 30);
  EXPECT_EQ(A->BoundsRect(), Rect(0, G, 300, 130));
  EXPECT_EQ(B->BoundsRect(), Rect(0, 134 + G, 148, 200));
  InjectMouseMove(Gap.X, Gap.Y + 300);
  EXPECT_EQ(A->BoundsRect(), Rect(0, G, 300, 130));  // released: no longer follows
  Top->ResetChildren();
  EXPECT_EQ(A->BoundsRect(), Rect(0, G, 300, 98));
  AdvanceClock(GetDoubleClickTime() + 1);
  ProcessPendingMessages();
  // The grabbers are painted: the first ridge is in the highlight colour.
  EXPECT_EQ(WindowPixel(Site, 10, 3), COLORREF(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(WindowPixel(Site, 10, 4), COLORREF(ColorToRGB(clBtnShadow)));
  // A click on C's cross hides it and B takes its place.
  TPoint Cross = Site->ClientToScreen({300 - G / 2, 102 + G / 2});
  InjectClick(Cross.X, Cross.Y);
  EXPECT_FALSE(C->Visible());
  EXPECT_EQ(B->BoundsRect(), Rect(0, 102 + G, 300, 200));
  // Dragged out by its grabber, B docks into the other site; A fills what is left.
  AdvanceClock(GetDoubleClickTime() + 1);
  DragMouse(Site->ClientToScreen({40, 102 + G / 2}), CenterOnScreen(Other));
  EXPECT_EQ(B->HostDockSite(), Other);
  EXPECT_EQ(B->Parent(), Other);
  EXPECT_EQ(Site->DockClientCount(), 2);
  EXPECT_EQ(A->BoundsRect(), Rect(0, G, 300, 200));
  C->Show();
  EXPECT_EQ(A->BoundsRect(), Rect(0, G, 300, 98));
  EXPECT_EQ(C->BoundsRect(), Rect(0, 102 + G, 300, 200));
  // A freed client leaves the site and its zone.
  delete C;
  EXPECT_EQ(Site->DockClientCount(), 1);
  EXPECT_EQ(A->BoundsRect(), Rect(0, G, 300, 200));
  EXPECT_EQ(Site->DockManager()->TopZone()->ChildCount(), 1);
  EXPECT_THROW(Site->DockManager()->TopZone()->Children(1), EListError);
  EXPECT_THROW(Site->DockClients(-1), EListError);
}

// Notes what a dock site's drag saw.
class TDockWatch : public TObject {
 public:
  TControl* DropOn = nullptr;
  TAlign Align = alNone;
  TRect DockRect;
  Integer FrameWidth = 0;
  void DockOver(TObject*, TDragDockObject* Source, Integer, Integer, TDragState, Boolean&) {
    DropOn = Source->DropOnControl;
    Align = Source->DropAlign;
    DockRect = Source->DockRect;
    FrameWidth = Source->FrameWidth();
  }
};

TEST_F(ControlsTest, DockDragOverATreeSiteChoosesTheSideAndDrawsTheFrame) {
  auto* Site = Panel(Form, Rect(10, 10, 310, 210));
  Site->SetDockSite(true);
  Site->SetUseDockManager(true);
  auto* A = Panel(Form, Rect(0, 0, 50, 50));
  auto* Tool = Panel(Form, Rect(400, 50, 460, 90));
  Tool->SetDragKind(dkDock);
  Tool->SetDragMode(dmAutomatic);
  TDockWatch Watch;
  Site->OnDockOver = Bind(&Watch, &TDockWatch::DockOver);
  ShownWide();
  A->ManualDock(Site);
  ProcessPendingMessages();
  TPoint From = CenterOnScreen(Tool), To = Site->ClientToScreen({20, 100});
  // The frame's left edge at mid height, before anything is drawn over it.
  TPoint Edge = Site->ClientToScreen({1, 100});
  const COLORREF Before = ScreenPixel(Edge);
  InjectMouseMove(From.X, From.Y);
  InjectMouseDown(From.X, From.Y);
  InjectMouseMove(From.X - 20, From.Y);
  InjectMouseMove(To.X, To.Y);
  InjectMouseMove(To.X + 1, To.Y);
  EXPECT_EQ(Watch.DropOn, A);
  EXPECT_EQ(Watch.Align, alLeft);
  TPoint TL = Site->ClientToScreen({0, 0});
  EXPECT_EQ(Watch.DockRect, Rect(TL.X, TL.Y, TL.X + 150, TL.Y + 200));
  EXPECT_EQ(Watch.FrameWidth, 4);
  // The frame is inverted on the screen.
  EXPECT_EQ(ScreenPixel(Edge), Before ^ 0x808080u);
  InjectMouseUp(To.X + 1, To.Y);
  ProcessPendingMessages();
  const Integer G = TDockTree::GrabberSize;
  EXPECT_EQ(Tool->HostDockSite(), Site);
  EXPECT_EQ(Tool->BoundsRect(), Rect(0, G, 148, 200));
  EXPECT_EQ(A->BoundsRect(), Rect(152, G, 300, 200));
  EXPECT_EQ(Site->DockManager()->FindControlZone(Tool)->LimitSize(), 148);
}

TEST_F(ControlsTest, FloatingSitesReplacedClientsAndHostDockSite) {
  auto* Site = Panel(Form, Rect(10, 10, 210, 160));
  Site->SetDockSite(true);
  auto* Other = Panel(Form, Rect(300, 10, 500, 160));
  Other->SetDockSite(true);
  auto* Tool = Panel(Form, Rect(0, 0, 80, 40));
  ShownWide();
  Tool->ManualDock(Site, nullptr, alTop);
  EXPECT_FALSE(Tool->Floating());
  EXPECT_EQ(Tool->Align(), alTop);
  // Floating: a tool window of its own that is a dock site, at the given bounds.
  EXPECT_TRUE(Tool->ManualFloat(Rect(100, 100, 180, 140)));
  TWinControl* Float = Tool->HostDockSite();
  ASSERT_NE(Float, nullptr);
  EXPECT_TRUE(Tool->Floating());
  EXPECT_EQ(Float->Parent(), nullptr);
  EXPECT_TRUE(Float->DockSite());
  EXPECT_EQ(Float->ClassType(), TCustomDockForm::StaticClass());
  EXPECT_TRUE(IsWindowVisible(Float->Handle()));
  EXPECT_EQ(Float->ClientWidth(), 80);
  EXPECT_EQ(Site->DockClientCount(), 0);
  // Docked again, the floating window goes.
  Tool->SetHostDockSite(Site);
  ProcessPendingMessages();
  EXPECT_EQ(Tool->Parent(), Site);
  EXPECT_FALSE(IsLiveObject(Float));
  // Another control takes Tool's place; Tool moves to the other site.
  auto* Swap = Panel(Form, Rect(0, 0, 30, 30));
  EXPECT_FALSE(Swap->ReplaceDockedControl(Other, Site, nullptr, alClient));  // Other is docked nowhere
  TRect Was = Tool->BoundsRect();
  EXPECT_TRUE(Swap->ReplaceDockedControl(Tool, Other, nullptr, alClient));
  EXPECT_EQ(Swap->HostDockSite(), Site);
  EXPECT_EQ(Swap->BoundsRect(), Was);
  EXPECT_EQ(Swap->Align(), alClient);  // as Tool had it since it floated
  EXPECT_EQ(Tool->HostDockSite(), Other);
  EXPECT_EQ(Tool->BoundsRect(), Other->ClientRect());
  // The drop's end: Dock puts the control at the rectangle given.
  Swap->Dock(Other, Rect(5, 5, 25, 25));
  EXPECT_EQ(Swap->HostDockSite(), Other);
  EXPECT_EQ(Other->DockClientCount(), 2);
  // Only windowed classes hold floating controls.
  EXPECT_THROW(Tool->SetFloatingDockSiteClass(TGraphicControl::StaticClass()), EInvalidOperation);
  EXPECT_EQ(Tool->FloatingDockSiteClass(), nullptr);
  // With a class of its own, a dock drag dropped in the open floats the control in
  // a window of that class, where the mouse left it.
  Tool->SetFloatingDockSiteClass(TForm::StaticClass());
  Tool->SetDragKind(dkDock);
  Tool->SetDragMode(dmAutomatic);
  TPoint Open = Form->ClientToScreen({300, 300});
  delete Swap;  // it covered Tool (it took Tool's alignment, alClient)
  DragMouse(CenterOnScreen(Tool), Open);
  TWinControl* Host = Tool->HostDockSite();
  ASSERT_NE(Host, nullptr);
  EXPECT_EQ(Host->ClassType(), TForm::StaticClass());
  EXPECT_TRUE(Tool->Floating());
  EXPECT_EQ(Host->ClientWidth(), Tool->UndockWidth());
  EXPECT_TRUE(PtInRect(GetWindowRect(Host->Handle()), Open));
  Tool->ManualDock(Site, nullptr, alClient);
  ProcessPendingMessages();
  EXPECT_FALSE(IsLiveObject(Host));
}

TEST_F(ControlsTest, DockedAtASideTheControlKeepsItsSideSize) {
  auto* Site = Panel(Form, Rect(10, 10, 210, 160));
  Site->SetDockSite(true);
  auto* Tool = Panel(Form, Rect(0, 0, 80, 40));
  ShownWide();
  Tool->ManualDock(Site, nullptr, alLeft);
  EXPECT_EQ(Tool->BoundsRect(), Rect(0, 0, 80, 150));
  Tool->SetWidth(50);
  // At the top it takes its own height; the width it had at the side is kept.
  Tool->ManualDock(Site, nullptr, alTop);
  EXPECT_EQ(Tool->LRDockWidth(), 50);
  EXPECT_EQ(Tool->BoundsRect(), Rect(0, 0, 200, 40));
  Tool->SetHeight(30);
  Tool->ManualDock(Form, nullptr, alRight);
  EXPECT_EQ(Tool->TBDockHeight(), 30);
  EXPECT_EQ(Tool->Width(), 50);
  EXPECT_EQ(Tool->Left(), Form->ClientWidth() - 50);
  // Undocked, it floats with the size it had before it first docked.
  EXPECT_EQ(Tool->UndockWidth(), 80);
  EXPECT_EQ(Tool->UndockHeight(), 40);
}

TEST_F(ControlsTest, EscapeCancelsADragAndRedockingInTheSiteMovesTheZone) {
  auto* Target = new TDropPanel(Form);
  Target->SetParent(Form);
  Target->SetBounds(300, 10, 150, 150);
  auto* Shape = new TTestShape(Form);
  Shape->SetParent(Form);
  Shape->SetBounds(10, 10, 40, 40);
  Shape->SetDragMode(dmAutomatic);
  TDockSink Sink;
  Shape->OnEndDrag = Bind(&Sink, &TDockSink::EndDock);
  auto* Site = Panel(Form, Rect(10, 100, 290, 300));
  Site->SetDockSite(true);
  Site->SetUseDockManager(true);
  auto *A = Panel(Form, Rect(600, 300, 640, 340)), *B = Panel(Form, Rect(600, 300, 640, 340));
  ShownWide();
  TPoint From = CenterOnScreen(Shape), To = CenterOnScreen(Target);
  InjectMouseMove(From.X, From.Y);
  InjectMouseDown(From.X, From.Y);
  InjectMouseMove(From.X + 20, From.Y);
  InjectMouseMove(To.X, To.Y);
  ASSERT_EQ(DragControl(), Shape);
  InjectKey(VK_ESCAPE);
  ProcessPendingMessages();
  EXPECT_EQ(DragControl(), nullptr);
  EXPECT_EQ(Sink.EndedIn, nullptr);
  InjectMouseUp(To.X, To.Y);
  EXPECT_EQ(Target->Dropped, nullptr);
  // Docked again onto its neighbour's left half, B moves before it.
  const Integer G = TDockTree::GrabberSize;
  A->ManualDock(Site);
  B->ManualDock(Site, A, alRight);
  EXPECT_EQ(B->BoundsRect(), Rect(142, G, 280, 200));
  B->ManualDock(Site, A, alLeft);
  EXPECT_EQ(B->BoundsRect(), Rect(0, G, 138, 200));
  EXPECT_EQ(A->BoundsRect(), Rect(142, G, 280, 200));
  EXPECT_EQ(Site->DockManager()->TopZone()->ChildCount(), 2);
}

// A site's answers to a dock drag: whether it takes the client, whether it lets one go.
class TSiteRules : public TObject {
 public:
  Boolean Take = true, Release = true;
  Integer Asked = 0;
  TWinControl* UndockTo = reinterpret_cast<TWinControl*>(1);
  void GetSiteInfo(TObject*, TControl*, TRect&, TPoint, Boolean& CanDock) {
    ++Asked;
    CanDock = Take;
  }
  void UnDock(TObject*, TControl*, TWinControl* NewTarget, Boolean& Allow) {
    UndockTo = NewTarget;
    Allow = Release;
  }
};

TEST_F(ControlsTest, SitesTakeDockDragsNearThemAndMayKeepTheirClients) {
  auto* Near = Panel(Form, Rect(10, 10, 180, 210));
  Near->SetDockSite(true);
  auto* Far = Panel(Form, Rect(300, 10, 450, 210));
  Far->SetDockSite(true);
  auto* Tool = Panel(Near, Rect(10, 10, 70, 50));
  Tool->SetDragKind(dkDock);
  Tool->SetDragMode(dmAutomatic);
  Tool->ManualDock(Near, nullptr, alNone);
  TSiteRules Rules;
  Far->OnGetSiteInfo = Bind(&Rules, &TSiteRules::GetSiteInfo);
  Far->OnUnDock = Bind(&Rules, &TSiteRules::UnDock);
  ShownWide();
  // Five pixels left of the far site: outside it, inside its influence.
  TPoint Beside = Far->ClientToScreen({-5, 100});
  Rules.Take = false;
  DragMouse(CenterOnScreen(Tool), Beside);
  EXPECT_GT(Rules.Asked, 0);
  EXPECT_EQ(Tool->HostDockSite(), Near);
  Rules.Take = true;
  DragMouse(CenterOnScreen(Tool), Beside);
  EXPECT_EQ(Tool->HostDockSite(), Far);
  // The far site keeps its client when asked to let it go back.
  Rules.Release = false;
  DragMouse(CenterOnScreen(Tool), CenterOnScreen(Near));
  EXPECT_EQ(Rules.UndockTo, Near);
  EXPECT_EQ(Tool->HostDockSite(), Far);
  Rules.Release = true;
  DragMouse(CenterOnScreen(Tool), CenterOnScreen(Near));
  EXPECT_EQ(Tool->HostDockSite(), Near);
  // Twenty pixels off is out of reach.
  DragMouse(CenterOnScreen(Tool), Far->ClientToScreen({-20, 100}));
  EXPECT_EQ(Tool->HostDockSite(), Near);
}

TEST_F(ControlsTest, ScrollByMovesChildrenAndPixels) {
  auto* Box = Panel(Form, Rect(10, 10, 210, 160));
  Box->SetColor(clWhite);
  auto* Shape = new TTestShape(Form);
  Shape->SetParent(Box);
  Shape->SetBounds(20, 20, 30, 30);
  auto* Child = Panel(Box, Rect(100, 40, 140, 80));
  Child->SetColor(clBlue);
  ShownWide();
  EXPECT_EQ(WindowPixel(Box, 25, 25), COLORREF(clRed));
  Box->ScrollBy(10, 5);
  EXPECT_EQ(Shape->BoundsRect(), Rect(30, 25, 60, 55));
  EXPECT_EQ(Child->BoundsRect(), Rect(110, 45, 150, 85));
  TRect R = GetWindowRect(Child->Handle());
  EXPECT_EQ(Box->ScreenToClient({R.Left, R.Top}), TPoint(110, 45));
  ProcessPendingMessages();
  EXPECT_EQ(WindowPixel(Box, 35, 30), COLORREF(clRed));
  EXPECT_EQ(WindowPixel(Box, 25, 22), COLORREF(clWhite));
  // Without a window the children still move.
  auto* Hidden = Panel(Form, Rect(0, 0, 50, 50));
  Hidden->SetVisible(false);
  auto* Inner = new TTestShape(Form);
  Inner->SetParent(Hidden);
  Hidden->ScrollBy(-3, 4);
  EXPECT_EQ(Inner->BoundsRect(), Rect(-3, 4, 27, 34));
}

TEST_F(ControlsTest, HintWindowCallsAndHintMessages) {
  THintWindow Hint(nullptr);
  int Data = 7;
  TRect R = Hint.CalcHintRect(200, u"Some hint", &Data);
  EXPECT_EQ(R, Hint.CalcHintRect(200, u"Some hint"));
  EXPECT_GT(R.Width(), 6);
  Hint.ActivateHintData(Rect(50, 50, 50 + R.Width(), 50 + R.Height()), u"Some hint", &Data);
  EXPECT_EQ(Hint.HintData(), &Data);
  EXPECT_TRUE(IsWindowVisible(Hint.Handle()));
  struct {
    UINT Msg;
    bool Ends;
  } Cases[] = {{WM_KEYDOWN, true},     {WM_CHAR, true},       {WM_LBUTTONDOWN, true}, {WM_MOUSEWHEEL, true},
               {WM_COMMAND, true},     {CM_ACTIVATE, true},   {WM_NCMOUSEMOVE, true}, {WM_MOUSEMOVE, false},
               {WM_PAINT, false},      {WM_TIMER, false}};
  for (auto& C : Cases) {
    MSG M{};
    M.message = C.Msg;
    EXPECT_EQ(Hint.IsHintMsg(M), C.Ends) << C.Msg;
  }
  Hint.ReleaseHandle();
  EXPECT_FALSE(Hint.HandleAllocated());
}

TEST_F(ControlsTest, WindowRoutinesParentedControlsAndTextFlags) {
  auto* Edit = new TTestEdit(Form);
  Edit->SetParent(Form);
  Edit->SetText(u"abc");
  ShownWide();
  // The control windows' procedure reaches the control; other windows get the default.
  EXPECT_EQ(InitWndProc(Edit->Handle(), WM_GETTEXTLENGTH, 0, 0), 3);
  EXPECT_EQ(InitWndProc(nullptr, WM_GETTEXTLENGTH, 0, 0), 0);
  if (!Application || !Application->Handle()) {
    EXPECT_EQ(SendAppMessage(WM_NULL, 0, 0), 0);
  }
  // Parented controls: of the class asked for, inside a window no control owns.
  TWinControl* P = TWinControl::CreateParentedControl(Form->Handle(), TCustomControl::StaticClass());
  EXPECT_EQ(P->ClassType(), TCustomControl::StaticClass());
  EXPECT_EQ(P->ParentWindow(), Form->Handle());
  delete P;
  EXPECT_THROW(TWinControl::CreateParentedControl(Form->Handle(), TGraphicControl::StaticClass()), EInvalidOperation);
  // A parent window that does not exist: the system's error, and nothing is left behind.
  EXPECT_THROW(TWinControl::CreateParentedControl(HandleFromId<HWND>(0xBAD0), TCustomControl::StaticClass()), EOSError);
  // Canvas text flags follow the reading order.
  TControlCanvas Canvas;
  Canvas.SetControl(Edit);
  Canvas.UpdateTextFlags();
  EXPECT_FALSE(Canvas.TextFlags & ETO_RTLREADING);
  Edit->SetBiDiMode(bdRightToLeft);
  Canvas.UpdateTextFlags();
  EXPECT_TRUE(Canvas.TextFlags & ETO_RTLREADING);
  // The unit's types are known by name.
  PTypeInfo T = TypeInfoOf(u"TDockOrientation");
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(GetEnumName(T, doVertical), u"doVertical");
  ASSERT_NE(TypeInfoOf(u"TBevelCut"), nullptr);
  EXPECT_EQ(GetEnumName(TypeInfoOf(u"TBevelCut"), 2), u"bvRaised");
  EXPECT_NE(TypeInfoOf(u"TDragMessage"), nullptr);
  EXPECT_NE(TypeInfoOf(u"TBevelKind"), nullptr);
}

TEST_F(ControlsTest, InputMethodRoutines) {
  auto* Edit = new TTestEdit(Form);
  Edit->SetParent(Form);
  ShownWide();
  HWND H = Edit->Handle();
  HIMC C = Imm32GetContext(H);
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(Imm32SetOpenStatus(C, false));
  EXPECT_FALSE(ImmGetOpenStatus(C));
  EXPECT_TRUE(Imm32SetOpenStatus(C, true));
  DWORD Conv = 9, Sent = 9;
  EXPECT_FALSE(Imm32GetConversionStatus(C, Conv, Sent));
  EXPECT_EQ(Conv, 0u);
  EXPECT_FALSE(Imm32SetConversionStatus(C, 1, 1));
  COMPOSITIONFORM F;
  F.dwStyle = CFS_POINT;
  F.ptCurrentPos = {3, 4};
  EXPECT_TRUE(Imm32SetCompositionWindow(C, &F));
  EXPECT_EQ(ImmLastCompositionWindow().ptCurrentPos, TPoint(3, 4));
  EXPECT_FALSE(Imm32SetCompositionFont(C, nullptr));
  EXPECT_EQ(Imm32GetCompositionString(C, GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_TRUE(Imm32ReleaseContext(H, C));
  // Off for the window: no context; on again: the context is back.
  EXPECT_TRUE(Win32NLSEnableIME(H, false));
  EXPECT_EQ(Imm32GetContext(H), nullptr);
  EXPECT_FALSE(Win32NLSEnableIME(H, true));
  EXPECT_EQ(Imm32GetContext(H), C);
  EXPECT_FALSE(Win32NLSEnableIME(nullptr, true));
  SetImeName(u"No such input method");
  EXPECT_EQ(Imm32GetContext(H), C);
}

}  // namespace
