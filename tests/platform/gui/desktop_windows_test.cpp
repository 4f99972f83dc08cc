// What the window layer tells the desktop of each top-level window (its kind, sizing
// rules, state, owner and icon), the caption's buttons, and moves, states and close
// requests coming back from the desktop, all through the headless backend.
#include <gtest/gtest.h>

#include "platform/backend/headless/Headless.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

struct DesktopWindows : ::testing::Test {
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    ProcessPendingMessages();
  }
};

TForm* MakeForm(const String& Caption, TFormBorderStyle Border = bsSizeable) {
  auto* F = new TForm(nullptr, 0);
  F->SetCaption(Caption);
  F->SetBorderStyle(Border);
  F->SetBounds(40, 30, 320, 220);
  return F;
}

THeadlessSurfaceState SurfaceOf(TWinControl* C) {
  THeadlessSurfaceState S;
  EXPECT_TRUE(HeadlessSurfaceState(HandleId(C->Handle()), S));
  return S;
}

// The screen point of the first place on the caption row where the hit test says Hit.
bool FindCaptionHit(TForm* F, int Hit, TPoint& At) {
  TRect R = GetWindowRect(F->Handle());
  int Y = R.Top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int X = R.Left; X < R.Right; ++X)
    if (SendMessageW(F->Handle(), WM_NCHITTEST, 0, PointToLParam(X, Y)) == Hit) {
      // The middle of the run of that hit.
      int E = X;
      while (E + 1 < R.Right && SendMessageW(F->Handle(), WM_NCHITTEST, 0, PointToLParam(E + 1, Y)) == Hit) ++E;
      At = {(X + E) / 2, Y};
      return true;
    }
  return false;
}

TEST_F(DesktopWindows, BorderStylesGiveTheWindowKindAndWhetherItSizes) {
  struct TCase {
    TFormBorderStyle Border;
    TSurfaceKind Kind;
    bool Resizable;
  };
  const TCase Cases[] = {{bsSizeable, TSurfaceKind::Normal, true},   {bsSingle, TSurfaceKind::Normal, false},
                         {bsDialog, TSurfaceKind::Dialog, false},    {bsToolWindow, TSurfaceKind::Tool, false},
                         {bsSizeToolWin, TSurfaceKind::Tool, true},  {bsNone, TSurfaceKind::Normal, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Border));
    TForm* F = MakeForm(u"Kind", C.Border);
    F->Show();
    THeadlessSurfaceState S = SurfaceOf(F);
    EXPECT_EQ(S.Style.Kind, C.Kind);
    EXPECT_EQ(S.Style.Resizable, C.Resizable);
    EXPECT_FALSE(S.Style.Modal);
    delete F;
  }
}

TEST_F(DesktopWindows, HintsArePopupsAndFormsCarryOwnerStateLimitsAndIcon) {
  TForm* Main = MakeForm(u"Main");
  Main->Constraints()->SetMinWidth(200);
  Main->Constraints()->SetMaxHeight(500);
  Main->Show();
  auto* Hint = new THintWindow(nullptr);
  Hint->ActivateHint(Rect(50, 50, 150, 70), u"a hint");
  EXPECT_EQ(SurfaceOf(Hint).Style.Kind, TSurfaceKind::Popup);
  EXPECT_TRUE(SurfaceOf(Hint).Style.NoActivate);
  delete Hint;

  THeadlessSurfaceState S = SurfaceOf(Main);
  EXPECT_EQ(S.Style.MinWidth, 200);
  EXPECT_EQ(S.Style.MaxHeight, 500);
  EXPECT_EQ(S.Style.MaxWidth, 0);  // no limit of the form's
  Main->SetFormStyle(fsStayOnTop);
  EXPECT_TRUE(SurfaceOf(Main).Style.StayOnTop);
  Main->SetWindowState(wsMaximized);
  EXPECT_TRUE(SurfaceOf(Main).Style.Maximized);
  Main->SetWindowState(wsMinimized);
  EXPECT_TRUE(SurfaceOf(Main).Style.Minimized);
  EXPECT_FALSE(SurfaceOf(Main).Style.Maximized);
  Main->SetWindowState(wsNormal);
  EXPECT_FALSE(SurfaceOf(Main).Style.Minimized);

  // A form without an icon of its own shows the application's.
  std::vector<std::uint32_t> Px(16 * 16, 0xFF0000FFu);
  HBITMAP Bmp = CreateBitmap(16, 16, 1, 32, Px.data());
  Main->Icon()->SetHandle(CreateIconFromBitmaps(Bmp, nullptr));
  DeleteObject(Bmp);
  S = SurfaceOf(Main);
  ASSERT_EQ(S.Icon.size(), 1u);
  EXPECT_EQ(S.Icon[0].Width, 16);
  EXPECT_EQ(S.Icon[0].Pixels[0], 0xFF0000FFu);

  // A dialog shown modally is a modal dialog owned by the main window while it shows.
  TForm* Dlg = MakeForm(u"Dialog", bsSingle);
  Application->SetMainForm(Main);
  TSurfaceStyle Seen;
  SetModalAnswerHook([&](const TModalRequest&) {
    Seen = SurfaceOf(Dlg).Style;
    Dlg->SetModalResult(mrOk);
    return 0;
  });
  EXPECT_EQ(Dlg->ShowModal(), mrOk);
  EXPECT_TRUE(Seen.Modal);
  EXPECT_EQ(Seen.Kind, TSurfaceKind::Dialog);
  EXPECT_EQ(Seen.Owner, HandleId(Main->Handle()));
  Application->SetMainForm(nullptr);
  delete Dlg;
  delete Main;
}

TEST_F(DesktopWindows, CaptionButtonsMinimizeMaximizeRestoreAndClose) {
  TForm* F = MakeForm(u"Buttons");
  int Queries = 0;
  F->OnCloseQuery = OnCloseQueried([&](TObject*, Boolean& CanClose) { CanClose = ++Queries > 1; });
  F->Show();
  TPoint Min, Max, Close;
  ASSERT_TRUE(FindCaptionHit(F, HTMINBUTTON, Min));
  ASSERT_TRUE(FindCaptionHit(F, HTMAXBUTTON, Max));
  ASSERT_TRUE(FindCaptionHit(F, HTCLOSE, Close));
  EXPECT_LT(Min.X, Max.X);
  EXPECT_LT(Max.X, Close.X);
  InjectClick(Max.X, Max.Y);
  EXPECT_EQ(F->WindowState(), wsMaximized);
  ASSERT_TRUE(FindCaptionHit(F, HTMAXBUTTON, Max));
  InjectClick(Max.X, Max.Y);  // now the restore button
  EXPECT_EQ(F->WindowState(), wsNormal);
  EXPECT_EQ(F->BoundsRect(), Bounds(40, 30, 320, 220));
  InjectClick(Min.X, Min.Y);
  EXPECT_EQ(F->WindowState(), wsMinimized);
  F->SetWindowState(wsNormal);
  // A press on one button released on another does nothing.
  InjectMouseDown(Min.X, Min.Y);
  InjectMouseUp(Max.X, Max.Y);
  EXPECT_EQ(F->WindowState(), wsNormal);
  // The close box and the desktop's close request both ask OnCloseQuery.
  InjectClick(Close.X, Close.Y);
  EXPECT_EQ(Queries, 1);
  EXPECT_TRUE(F->Visible());
  InjectClose(HandleId(F->Handle()));
  EXPECT_EQ(Queries, 2);
  EXPECT_FALSE(F->Visible());
  // A dialog has a close box only; a form without maximize still shows it, disabled.
  TForm* D = MakeForm(u"Dialog", bsDialog);
  D->Show();
  EXPECT_FALSE(FindCaptionHit(D, HTMAXBUTTON, Max));
  EXPECT_TRUE(FindCaptionHit(D, HTCLOSE, Close));
  delete D;
  F->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  F->Show();
  ASSERT_TRUE(FindCaptionHit(F, HTMAXBUTTON, Max));
  InjectClick(Max.X, Max.Y);
  EXPECT_EQ(F->WindowState(), wsNormal);
  delete F;
}

TEST_F(DesktopWindows, AFastCaptionDragEndsWithItsRelease) {
  TForm* F = MakeForm(u"Drag");
  F->Show();
  TPoint C;
  ASSERT_TRUE(FindCaptionHit(F, HTCAPTION, C));
  // Press, move and release arrive together, before the press is handled.
  TBackendEvent Down, Move, Up;
  Down.Kind = TBackendEventKind::MouseDown;
  Move.Kind = TBackendEventKind::MouseMove;
  Up.Kind = TBackendEventKind::MouseUp;
  Down.Button = Move.Button = Up.Button = 1;
  Down.X = C.X;
  Down.Y = C.Y;
  Move.X = Up.X = C.X + 40;
  Move.Y = Up.Y = C.Y + 25;
  InjectBatch({Down, Move, Up});
  EXPECT_EQ(F->Left(), 80);
  EXPECT_EQ(F->Top(), 55);
  // The window does not follow the pointer afterwards.
  InjectMouseMove(C.X + 200, C.Y + 200);
  EXPECT_EQ(F->Left(), 80);
  EXPECT_EQ(F->Top(), 55);
  delete F;
}

TEST_F(DesktopWindows, TheDesktopsMovesAndStatesAreTheForms) {
  TForm* F = MakeForm(u"Desktop");
  F->Show();
  const std::uintptr_t Cookie = HandleId(F->Handle());
  TBackendEvent E;
  E.Kind = TBackendEventKind::Resized;
  E.Surface = Cookie;
  E.X = 100;
  E.Y = 90;
  E.Width = 400;
  E.Height = 300;
  InjectEvent(E);
  EXPECT_EQ(F->BoundsRect(), Bounds(100, 90, 400, 300));
  // The window manager maximizes: it sizes the window first, then says so, with
  // the bounds the window had before, which a restore goes back to.
  E.X = E.Y = 0;
  E.Width = 1280;
  E.Height = 1024;
  InjectEvent(E);
  TBackendEvent St;
  St.Kind = TBackendEventKind::StateChanged;
  St.Surface = Cookie;
  St.WindowState = TBackendEvent::Maximized;
  St.X = 100;
  St.Y = 90;
  St.Width = 400;
  St.Height = 300;
  InjectEvent(St);
  EXPECT_EQ(F->WindowState(), wsMaximized);
  EXPECT_EQ(F->Width(), 1280);
  St.WindowState = TBackendEvent::Restored;
  InjectEvent(St);
  EXPECT_EQ(F->WindowState(), wsNormal);
  EXPECT_EQ(F->BoundsRect(), Bounds(100, 90, 400, 300));
  St.WindowState = TBackendEvent::Minimized;
  InjectEvent(St);
  EXPECT_EQ(F->WindowState(), wsMinimized);
  EXPECT_TRUE(SurfaceOf(F).Style.Minimized);
  delete F;
}

}  // namespace
