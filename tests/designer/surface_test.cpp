// The design surface: the form it hosts, its geometry (origin, scroll ranges),
// the resize frame and its hit test, scrolling by scroll bars and wheel, keys
// that reach the designer, and a picture of a small designed form on it.
#include <gtest/gtest.h>

#include "designer/vf_Designer.h"
#include "designer/vf_TextEdit.h"
#include "designer/vf_dsncont.h"
#include "designer/vfManager.h"
#include "platform/backend/headless/Headless.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"

namespace {

class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Main = TCustomForm::CreateNew(nullptr);
    Main->SetBounds(20, 20, 640, 480);
    Surface = new TDesignSurface(Main);
    Surface->SetBounds(0, 0, 600, 400);
    Surface->SetParent(Main);
    Main->Show();
    Form = TCustomForm::CreateNew(nullptr);
    Form->SetName(u"Form1");
    Form->SetBounds(300, 300, 320, 240);
    Designer = new TqFormDesigner(nullptr);
    Designer->SetShowHints(false);
    Designer->SetDesignSurface(Surface);
    Designer->SetTarget(Form);
    Designer->SetActive(true);
    ProcessPendingMessages();
  }
  void TearDown() override {
    delete Designer;
    delete Form;
    delete Main;
    ProcessPendingMessages();
  }
  // Where the hosted form's window stands in the surface's client coordinates.
  TPoint FormPlace() {
    TRect R = GetWindowRect(Form->Handle());
    return Surface->ScreenToClient({R.Left, R.Top});
  }
  TPoint At(Integer X, Integer Y) { return Surface->ClientToScreen({X, Y}); }
  void Drag(TPoint From, TPoint To) {
    TPoint A = At(From.X, From.Y), B = At(To.X, To.Y);
    InjectMouseMove(A.X, A.Y);
    InjectMouseDown(A.X, A.Y);
    InjectMouseMove((A.X + B.X) / 2, (A.Y + B.Y) / 2);
    InjectMouseMove(B.X, B.Y);
    InjectMouseUp(B.X, B.Y);
    AdvanceClock(600);
  }
  // The bottom-right corner of the form in surface client coordinates.
  TPoint Corner() {
    TPoint O = Surface->SurfaceOrigin();
    return {O.X + Form->Width() - Surface->ScrollPos().X, O.Y + Form->Height() - Surface->ScrollPos().Y};
  }
  TCustomForm* Main = nullptr;
  TDesignSurface* Surface = nullptr;
  TCustomForm* Form = nullptr;
  TqFormDesigner* Designer = nullptr;
};

TEST_F(SurfaceTest, GeometryFollowsRulerFrameAndFormSize) {
  ASSERT_EQ(Surface->HostedForm(), Form);
  EXPECT_EQ(Form->Parent(), nullptr);  // re-parented only in the window system
  EXPECT_EQ(GetAncestor(Form->Handle(), GA_PARENT), Surface->Handle());
  EXPECT_EQ(Surface->HostedDesigner(), Designer);
  struct Case {
    const char* Name;
    Boolean Ruler, Frame;
    Integer FrameSize, FormW, FormH;
    TPoint Origin;
  };
  for (const Case& C : {Case{"defaults", true, true, 8, 320, 240, {35, 31}},
                        Case{"no ruler", false, true, 8, 320, 240, {8, 8}},
                        Case{"no frame", true, false, 8, 320, 240, {27, 23}},
                        Case{"bare", false, false, 8, 320, 240, {0, 0}},
                        Case{"wide frame", true, true, 12, 320, 240, {39, 35}},
                        Case{"300 wider", true, true, 8, 0, 240, {35, 31}}}) {
    SCOPED_TRACE(C.Name);
    Surface->SetShowRuler(C.Ruler);
    Surface->SetShowFrame(C.Frame);
    Surface->SetFrameSize(C.FrameSize);
    const Integer W = C.FormW ? C.FormW : Surface->ClientWidth() + 300;
    Form->SetBounds(Form->Left(), Form->Top(), W, C.FormH);
    Surface->ResetView();
    ProcessPendingMessages();
    EXPECT_EQ(Surface->SurfaceOrigin(), C.Origin);
    EXPECT_EQ(FormPlace(), C.Origin);
    EXPECT_EQ(Surface->ScrollPos(), (TPoint{0, 0}));
    if (C.FormW) {
      EXPECT_EQ(Surface->ScrollRange(), (TPoint{0, 0}));
      EXPECT_EQ(GetScrollPos(Surface->Handle(), SB_HORZ), 0);
    } else {
      EXPECT_EQ(Surface->ScrollRange().X, C.Origin.X + 320);
    }
  }
  // A frame size of 0 or less is not taken.
  Surface->SetFrameSize(12);
  Surface->SetFrameSize(0);
  EXPECT_EQ(Surface->GetFrameSize(), 12);
  EXPECT_EQ(FormPlace(), (TPoint{39, 35}));
}

TEST_F(SurfaceTest, TurningTheRulerOffResetsTheScrollPosition) {
  Form->SetBounds(Form->Left(), Form->Top(), 900, 700);
  Surface->UpdateScrollBars();
  Surface->ScrollTo({40, 30});
  EXPECT_EQ(Surface->ScrollPos(), (TPoint{40, 30}));
  EXPECT_EQ(FormPlace(), (TPoint{35 - 40, 31 - 30}));
  Surface->SetShowRuler(false);
  EXPECT_EQ(Surface->ScrollPos(), (TPoint{0, 0}));
  EXPECT_EQ(FormPlace(), (TPoint{8, 8}));
  // Asking past the range stops at it.
  Surface->ScrollTo({100000, -5});
  EXPECT_EQ(Surface->ScrollPos(), (TPoint{Surface->ScrollRange().X, 0}));
}

TEST_F(SurfaceTest, FrameHitTestTable) {
  const TPoint O = Surface->SurfaceOrigin();
  const Integer R = O.X + Form->Width(), B = O.Y + Form->Height();
  struct Case {
    const char* Name;
    Integer X, Y;
    TCursor Cursor;
  };
  for (const Case& C : {Case{"corner", R + 3, B + 3, crSizeNWSE}, Case{"right strip", R + 3, B - 50, crSizeWE},
                        Case{"bottom strip", O.X + 100, B + 3, crSizeNS}, Case{"on the edge", R, B, crSizeNWSE},
                        Case{"inside", R - 10, B - 10, crDefault}, Case{"too far right", R + 6, B - 50, crDefault},
                        Case{"above the form", R + 3, O.Y - 2, crDefault}}) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Surface->FrameHitTest(C.X, C.Y), C.Cursor);
  }
  Designer->SetReadOnly(true);
  EXPECT_EQ(Surface->FrameHitTest(R + 3, B + 3), crDefault);
  Designer->SetReadOnly(false);
}

TEST_F(SurfaceTest, DraggingTheFrameResizesTheHostedForm) {
  const Integer Steps = Designer->UndoCount();
  // Corner: both ways, the top-left corner stays.
  TPoint C = Corner();
  Drag({C.X + 3, C.Y + 3}, {C.X + 53, C.Y + 33});
  EXPECT_EQ(Form->Width(), 370);
  EXPECT_EQ(Form->Height(), 270);
  EXPECT_EQ(FormPlace(), Surface->SurfaceOrigin());
  EXPECT_FALSE(Surface->Resizing());
  EXPECT_EQ(Designer->UndoCount(), Steps + 1);  // one change, one undo step
  // Right strip, 50 pixels above the bottom: only the width.
  C = Corner();
  Drag({C.X + 3, C.Y - 50}, {C.X - 17, C.Y - 10});
  EXPECT_EQ(Form->Width(), 350);
  EXPECT_EQ(Form->Height(), 270);
  // Inside the form a press does not size it.
  C = Corner();
  Drag({C.X - 20, C.Y - 20}, {C.X + 40, C.Y + 40});
  EXPECT_EQ(Form->Width(), 350);
  // The move over the frame shows the sizing cursor.
  C = Corner();
  TPoint S = At(C.X + 2, C.Y + 2);
  InjectMouseMove(S.X, S.Y);
  EXPECT_EQ(Surface->Cursor(), crSizeNWSE);
}

TEST_F(SurfaceTest, ScrollBarsAndWheelScrollTheForm) {
  Form->SetBounds(Form->Left(), Form->Top(), 900, 800);
  Surface->UpdateScrollBars();
  ProcessPendingMessages();
  const TPoint Range = Surface->ScrollRange();
  ASSERT_GT(Range.X, 0);
  ASSERT_GT(Range.Y, 0);
  const TRect WR = GetWindowRect(Surface->Handle());
  const Integer SB = GetSystemMetrics(SM_CYHSCROLL), VB = GetSystemMetrics(SM_CXVSCROLL);
  // The right arrow of the horizontal bar: one pixel.
  InjectClick(WR.Right - VB - SB / 2, WR.Bottom - SB / 2);
  EXPECT_EQ(Surface->ScrollPos().X, 1);
  // The track right of the thumb: a page of ten.
  InjectClick(WR.Right - VB - SB - 4, WR.Bottom - SB / 2);
  EXPECT_EQ(Surface->ScrollPos().X, 11);
  EXPECT_EQ(FormPlace().X, Surface->SurfaceOrigin().X - 11);
  // The down arrow of the vertical bar.
  InjectClick(WR.Right - VB / 2, WR.Bottom - SB - VB / 2);
  EXPECT_EQ(Surface->ScrollPos().Y, 1);
  // A wheel notch down: 120 / 5 pixels.
  const TPoint P = At(10, 10);
  InjectWheel(P.X, P.Y, -120);
  EXPECT_EQ(Surface->ScrollPos().Y, 25);
  InjectWheel(P.X, P.Y, 120);
  InjectWheel(P.X, P.Y, 120);
  EXPECT_EQ(Surface->ScrollPos().Y, 0);
  EXPECT_EQ(FormPlace().Y, Surface->SurfaceOrigin().Y);
  // Messages past the end stop at the range.
  for (int i = 0; i < 200; ++i) SendMessage(Surface->Handle(), WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(Surface->ScrollPos().X, Range.X);
  SendMessage(Surface->Handle(), WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(Surface->ScrollPos().X, 0);
  SendMessage(Surface->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(Surface->ScrollPos().Y, Range.Y);
}

TEST_F(SurfaceTest, BordersHideOnlyWhenAskedForAPlainForm) {
  EXPECT_FALSE(Surface->BordersHidden());
  EXPECT_EQ(GetWindowLong(Form->Handle(), GWL_STYLE) & WS_CAPTION, static_cast<LONG_PTR>(WS_CAPTION));
  const Integer CW = Form->ClientWidth(), CH = Form->ClientHeight();
  Surface->SetHideFormBorders(true);
  EXPECT_EQ(GetWindowLong(Form->Handle(), GWL_STYLE) & WS_CAPTION, 0);
  // The client area keeps its size: the form is now as large as it was inside.
  EXPECT_EQ(Form->Width(), CW);
  EXPECT_EQ(Form->Height(), CH);
  Surface->SetHideFormBorders(false);
  EXPECT_EQ(GetWindowLong(Form->Handle(), GWL_STYLE) & WS_CAPTION, static_cast<LONG_PTR>(WS_CAPTION));
  EXPECT_EQ(Form->ClientWidth(), CW);
  EXPECT_EQ(Form->ClientHeight(), CH);
}

TEST_F(SurfaceTest, KeysOnTheSurfaceReachTheDesigner) {
  auto* B = new TButton(Form);
  B->SetName(u"Button1");
  B->SetBounds(10, 10, 75, 25);
  B->SetParent(Form);
  Designer->Modified();
  Designer->SelectItem(B, false);
  EXPECT_FALSE(Surface->FrameActive());  // a selection: the frame squares go
  Surface->SetFocus();
  EXPECT_EQ(DesignerManager->ActiveDesigner(), static_cast<IDesigner*>(Designer));
  InjectKeyDown(VK_CONTROL);
  InjectKey(VK_RIGHT);
  InjectKeyUp(VK_CONTROL);
  ProcessPendingMessages();
  EXPECT_EQ(B->Left(), 11);
  Designer->ClearSelection();
  EXPECT_TRUE(Surface->FrameActive());
}

TEST_F(SurfaceTest, ACaptionEditOpensOverTheHostedForm) {
  auto* L = new TLabel(Form);
  L->SetName(u"Label1");
  L->SetCaption(u"Name:");
  L->SetBounds(16, 20, 60, 16);
  L->SetParent(Form);
  Designer->Modified();
  Designer->SetTextEditMode(true);
  Designer->SelectItem(L, false);
  Surface->SetFocus();
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  ASSERT_TRUE(Designer->TextEditing());
  // The edit lives in the surface's window, exactly over the label.
  EXPECT_EQ(GetAncestor(Designer->InplaceEditor()->Handle(), GA_PARENT), Surface->Handle());
  EXPECT_EQ(Designer->InplaceEditor()->ClientToScreen({0, 0}), L->ClientToScreen({0, 0}));
  InjectText(u"Title");
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  EXPECT_FALSE(Designer->TextEditing());
  EXPECT_EQ(L->Caption(), u"Title");
}

TEST_F(SurfaceTest, DeactivationGivesTheFormBack) {
  Surface->SetHideFormBorders(true);
  Designer->SetActive(false);
  EXPECT_EQ(Surface->HostedForm(), nullptr);
  EXPECT_NE(GetAncestor(Form->Handle(), GA_PARENT), Surface->Handle());
  EXPECT_EQ(GetWindowLong(Form->Handle(), GWL_STYLE) & WS_CAPTION, static_cast<LONG_PTR>(WS_CAPTION));
  // A freed surface leaves the designer inactive and without it.
  Designer->SetTarget(Form);
  Designer->SetActive(true);
  delete Surface;
  Surface = nullptr;
  EXPECT_FALSE(Designer->GetActive());
  EXPECT_EQ(Designer->GetDesignSurface(), nullptr);
}

TEST_F(SurfaceTest, PictureOfASmallDesignedForm) {
  auto* L = new TLabel(Form);
  L->SetName(u"Label1");
  L->SetCaption(u"Name:");
  L->SetBounds(16, 20, 60, 16);
  L->SetParent(Form);
  auto* E = new TEdit(Form);
  E->SetName(u"Edit1");
  E->SetBounds(80, 16, 150, 22);
  E->SetParent(Form);
  auto* B = new TButton(Form);
  B->SetName(u"Button1");
  B->SetCaption(u"OK");
  B->SetBounds(155, 160, 75, 25);
  B->SetParent(Form);
  Designer->Modified();
  Designer->ClearSelection();
  ProcessPendingMessages();
  Main->Repaint();
  ProcessPendingMessages();
  EXPECT_TRUE(SaveWindowToPng(Main->Handle(), u"design_surface.png"));

  HDC DC = GetDC(Surface->Handle());
  const TPoint O = Surface->SurfaceOrigin();
  // The first labelled tick of the top ruler, above the frame.
  EXPECT_EQ(GetPixel(DC, 27 + 8, 23 - 4), static_cast<COLORREF>(0));
  // The hatched band left of the form: white and grey side by side.
  const COLORREF H1 = GetPixel(DC, O.X - 4, O.Y + 40), H2 = GetPixel(DC, O.X - 3, O.Y + 40);
  EXPECT_NE(H1, H2);
  // The live corner square is white inside its black outline.
  const TPoint C = Corner();
  EXPECT_EQ(GetPixel(DC, C.X + 4, C.Y + 4), static_cast<COLORREF>(0xFFFFFF));
  EXPECT_EQ(GetPixel(DC, C.X, C.Y + 4), static_cast<COLORREF>(0));
  ReleaseDC(Surface->Handle(), DC);
}

}  // namespace
