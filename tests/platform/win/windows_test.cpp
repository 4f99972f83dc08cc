#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless/Headless.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

std::vector<UINT> GLog;
std::vector<std::pair<UINT, WPARAM>> GTimers;

LRESULT LogProc(HWND H, UINT M, WPARAM W, LPARAM L) {
  switch (M) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_KEYDOWN: case WM_CHAR:
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_CAPTURECHANGED: case WM_MOUSEMOVE:
      GLog.push_back(M);
      break;
    case WM_TIMER: GTimers.push_back({M, W}); return 0;
    case WM_PAINT: {
      PAINTSTRUCT PS;
      HDC DC = BeginPaint(H, &PS);
      HBRUSH B = CreateSolidBrush(RGB(255, 0, 0));
      TRect R = GetClientRect(H);
      FillRect(DC, &R, B);
      DeleteObject(B);
      EndPaint(H, &PS);
      GLog.push_back(M);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(H, M, W, L);
}

void RegisterLogClass() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  WNDCLASSW WC;
  WC.lpfnWndProc = LogProc;
  WC.lpszClassName = u"TestLog";
  WC.style = CS_DBLCLKS;
  WC.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(RegisterClassW(&WC), 0);
}

struct WinTree : ::testing::Test {
  HWND Top = nullptr, A = nullptr, B = nullptr;
  void SetUp() override {
    RegisterLogClass();
    Top = CreateWindowExW(0, u"TestLog", u"Top", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 100, 100, 300,
                          200, nullptr, nullptr, nullptr, nullptr);
    A = CreateWindowExW(0, u"TestLog", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 50, 30, Top, nullptr, nullptr, nullptr);
    B = CreateWindowExW(0, u"TestLog", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 100, 10, 50, 30, Top, nullptr, nullptr, nullptr);
    ShowWindow(Top, SW_SHOW);
    ProcessPendingMessages();
    GLog.clear();
    GTimers.clear();
  }
  void TearDown() override {
    if (IsWindow(Top)) DestroyWindow(Top);
    ProcessPendingMessages();
  }
  TPoint Screen(HWND W, int X, int Y) { return ClientToScreen(W, TPoint{X, Y}); }
};

}  // namespace

TEST_F(WinTree, TreeCoordinatesAndHitTesting) {
  EXPECT_EQ(GetParent(A), Top);
  EXPECT_TRUE(IsChild(Top, A));
  // Caption and frame shift the client area; children sit in client coordinates.
  TPoint P = Screen(A, 0, 0);
  TPoint TopClient = Screen(Top, 0, 0);
  EXPECT_EQ(P.X, TopClient.X + 10);
  EXPECT_EQ(P.Y, TopClient.Y + 10);
  EXPECT_GT(TopClient.Y, 100 + GetSystemMetrics(SM_CYCAPTION) - 1);
  EXPECT_EQ(WindowFromPoint(Screen(A, 5, 5)), A);
  EXPECT_EQ(WindowFromPoint(Screen(Top, 80, 80)), Top);
  TPoint Pts[1] = {{0, 0}};
  MapWindowPoints(A, B, Pts, 1);
  EXPECT_EQ(Pts[0].X, -90);
  EXPECT_EQ(SendMessageW(Top, WM_NCHITTEST, 0, PointToLParam(200, 105)), HTCAPTION);
  EXPECT_EQ(SendMessageW(Top, WM_NCHITTEST, 0, PointToLParam(110, 105)), HTSYSMENU);
  // Disabled children pass the mouse to the window below.
  EnableWindow(A, FALSE);
  EXPECT_EQ(WindowFromPoint(Screen(A, 5, 5)), Top);
}

TEST_F(WinTree, ProceduresSubclassAndProperties) {
  static WNDPROC Old = nullptr;
  static int Seen = 0;
  Old = WndProcFromLong(SetWindowLongPtrW(A, GWL_WNDPROC, LongFromWndProc([](HWND H, UINT M, WPARAM W, LPARAM L) -> LRESULT {
    if (M == WM_USER + 1) return ++Seen, 42;
    return CallWindowProcW(Old, H, M, W, L);
  })));
  EXPECT_EQ(Old, &LogProc);
  EXPECT_EQ(SendMessageW(A, WM_USER + 1, 0, 0), 42);
  SetWindowTextW(A, u"hello");  // falls through to the old procedure and DefWindowProc
  EXPECT_EQ(GetWindowText(A), u"hello");
  EXPECT_TRUE(SetPropW(A, u"Ctl", reinterpret_cast<HANDLE>(7)));
  EXPECT_EQ(GetPropW(A, u"ctl"), reinterpret_cast<HANDLE>(7));
  EXPECT_EQ(RemovePropW(A, u"CTL"), reinterpret_cast<HANDLE>(7));
  EXPECT_EQ(GetPropW(A, u"Ctl"), nullptr);
  // A destroyed handle finds nothing and is never reused.
  HWND Dead = A;
  DestroyWindow(A);
  EXPECT_FALSE(IsWindow(Dead));
  EXPECT_EQ(SendMessageW(Dead, WM_USER + 1, 0, 0), 0);
}

TEST_F(WinTree, QueuePeekRemoveAndQuit) {
  PostMessageW(A, WM_USER + 5, 1, 2);
  MSG M;
  ASSERT_TRUE(PeekMessageW(&M, nullptr, WM_USER, WM_USER + 10, PM_NOREMOVE));
  EXPECT_EQ(M.message, UINT(WM_USER + 5));
  ASSERT_TRUE(PeekMessageW(&M, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&M, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
  PostQuitMessage(3);
  EXPECT_FALSE(GetMessageW(&M, nullptr, 0, 0));
  EXPECT_EQ(M.wParam, 3u);
  // Headless: a wait that nothing can end is an error, not a hang; the caret's
  // blink does not count as something that can end it.
  CreateCaret(A, nullptr, 1, 10);
  EXPECT_THROW(GetMessageW(&M, nullptr, WM_USER + 100, WM_USER + 100), EInvalidOperation);
  DestroyCaret();
  // A program timer passes virtual time to it.
  SetTimer(A, 9, 1000, nullptr);
  DWORD T0 = GetTickCount();
  ASSERT_TRUE(GetMessageW(&M, nullptr, WM_TIMER, WM_TIMER));
  EXPECT_EQ(M.wParam, 9u);
  EXPECT_EQ(GetTickCount() - T0, 1000u);
  KillTimer(A, 9);
}

TEST_F(WinTree, TimersFireAtTheirIntervalsOnVirtualTime) {
  SetTimer(A, 1, 100, nullptr);
  SetTimer(A, 2, 0, nullptr);  // raised to the minimum, never every pass
  AdvanceClock(99);
  int T1 = 0, T2 = 0;
  for (auto& [M, Id] : GTimers) (Id == 1 ? T1 : T2)++;
  EXPECT_EQ(T1, 0);
  EXPECT_EQ(T2, 9);
  GTimers.clear();
  AdvanceClock(301);
  T1 = T2 = 0;
  for (auto& [M, Id] : GTimers) (Id == 1 ? T1 : T2)++;
  EXPECT_EQ(T1, 4);
  EXPECT_EQ(T2, 31);  // due at 100, 110, ..., 400
  KillTimer(A, 1);
  KillTimer(A, 2);
  GTimers.clear();
  AdvanceClock(500);
  EXPECT_TRUE(GTimers.empty());
}

TEST_F(WinTree, ClickFocusCaptureAndDoubleClick) {
  TPoint P = Screen(A, 5, 5);
  InjectClick(P.X, P.Y);
  EXPECT_EQ(GetActiveWindow(), Top);
  std::vector<UINT> Want{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
  EXPECT_EQ(GLog, Want);
  GLog.clear();
  InjectClick(P.X, P.Y);  // second click at once: a double click for CS_DBLCLKS
  EXPECT_NE(std::find(GLog.begin(), GLog.end(), UINT(WM_LBUTTONDBLCLK)), GLog.end());
  // Capture keeps the mouse with A even over B.
  SetCapture(A);
  GLog.clear();
  TPoint Q = Screen(B, 5, 5);
  InjectMouseMove(Q.X, Q.Y);
  ReleaseCapture();
  EXPECT_EQ(GLog.front(), UINT(WM_MOUSEMOVE));
  EXPECT_EQ(GLog.back(), UINT(WM_CAPTURECHANGED));
  SetFocus(B);
  GLog.clear();
  InjectKeyDown(VK_SHIFT);
  InjectKey('A');
  InjectKeyUp(VK_SHIFT);
  ASSERT_GE(GLog.size(), 2u);
  EXPECT_EQ(GLog[0], UINT(WM_KEYDOWN));
  EXPECT_EQ(GetFocus(), B);
  MSG M;
  EXPECT_FALSE(PeekMessageW(&M, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE));
  EXPECT_EQ(std::count(GLog.begin(), GLog.end(), UINT(WM_CHAR)), 1);
}

TEST_F(WinTree, PaintInvalidationAndSavePng) {
  ValidateRect(Top, nullptr);
  InvalidateRect(A, nullptr, TRUE);
  ProcessPendingMessages();
  EXPECT_EQ(std::count(GLog.begin(), GLog.end(), UINT(WM_PAINT)), 1);
  HDC DC = GetDC(Top);
  EXPECT_EQ(GetPixel(DC, 12, 12), CLR_INVALID);  // Top clips its children
  EXPECT_NE(GetPixel(DC, 5, 5), CLR_INVALID);
  ReleaseDC(Top, DC);
  DC = GetDC(A);
  EXPECT_EQ(GetPixel(DC, 2, 2), RGB(255, 0, 0));  // A painted itself red
  ReleaseDC(A, DC);
  // Scrolling moves pixels and invalidates the uncovered strip only.
  GLog.clear();
  ScrollWindowEx(A, 0, -10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  TRect U;
  EXPECT_TRUE(GetUpdateRect(A, &U, FALSE));
  EXPECT_EQ(U, Rect(0, 20, 50, 30));
  String File = S(::testing::TempDir().c_str()) + u"top.png";
  EXPECT_TRUE(SaveWindowToPng(Top, File));
  HBITMAP Png = LoadBitmapFromFile(File);
  ASSERT_NE(Png, nullptr);
  BITMAP BM;
  GetObjectW(Png, sizeof BM, &BM);
  EXPECT_EQ(BM.bmWidth, 300);
  EXPECT_EQ(BM.bmHeight, 200);
  DeleteObject(Png);
}

TEST_F(WinTree, NoActivatePopupTransparentHitsAndLockedUpdates) {
  SetFocus(A);
  // A popup that never activates: clicking it leaves the active window and focus.
  HWND Pop = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST, u"TestLog", u"", WS_POPUP, 500, 500, 40, 40, Top, nullptr,
                             nullptr, nullptr);
  ShowWindow(Pop, SW_SHOWNOACTIVATE);
  GLog.clear();
  InjectClick(510, 510);
  EXPECT_EQ(GetActiveWindow(), Top);
  EXPECT_EQ(GetFocus(), A);
  EXPECT_NE(std::find(GLog.begin(), GLog.end(), UINT(WM_LBUTTONDOWN)), GLog.end());
  THeadlessSurfaceState SS;
  ASSERT_TRUE(HeadlessSurfaceState(HandleId(Pop), SS));
  EXPECT_TRUE(SS.Visible);
  EXPECT_EQ(GetWindow(Top, GW_ENABLEDPOPUP), Pop);
  // Owned windows go with their owner.
  DestroyWindow(Top);
  EXPECT_FALSE(IsWindow(Pop));
  EXPECT_FALSE(HeadlessSurfaceState(HandleId(Pop), SS));
  SetUp();
  // A static label answers HTTRANSPARENT: the click lands on the window below.
  HWND Label = CreateWindowExW(0, u"STATIC", u"label", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, A, nullptr, nullptr, nullptr);
  TPoint P = Screen(Label, 5, 5);
  GLog.clear();
  InjectClick(P.X, P.Y);
  EXPECT_EQ(std::count(GLog.begin(), GLog.end(), UINT(WM_LBUTTONDOWN)), 1);  // A got it
  // While locked, a window neither paints nor draws; unlocking repaints it.
  ProcessPendingMessages();
  ASSERT_TRUE(LockWindowUpdate(B));
  EXPECT_FALSE(LockWindowUpdate(A));
  InvalidateRect(B, nullptr, TRUE);
  GLog.clear();
  ProcessPendingMessages();
  EXPECT_EQ(std::count(GLog.begin(), GLog.end(), UINT(WM_PAINT)), 0);
  HDC DC = GetDC(B);
  TRect R = Rect(0, 0, 5, 5);
  EXPECT_FALSE(RectVisible(DC, &R));
  ReleaseDC(B, DC);
  DC = GetDCEx(B, nullptr, DCX_LOCKWINDOWUPDATE);
  EXPECT_TRUE(RectVisible(DC, &R));
  ReleaseDC(B, DC);
  LockWindowUpdate(nullptr);
  ProcessPendingMessages();
  EXPECT_EQ(std::count(GLog.begin(), GLog.end(), UINT(WM_PAINT)), 1);
  // Hidden windows keep their update region but get no WM_PAINT until shown.
  ShowWindow(B, SW_HIDE);
  InvalidateRect(B, nullptr, FALSE);
  ProcessPendingMessages();
  EXPECT_TRUE(GetUpdateRect(B, nullptr, FALSE));
  ShowWindow(B, SW_SHOW);
  ProcessPendingMessages();
  EXPECT_FALSE(GetUpdateRect(B, nullptr, FALSE));
}

TEST_F(WinTree, ClipCursorMaximizeAndContextMenu) {
  TRect Box = Rect(110, 130, 150, 160);
  ClipCursor(&Box);
  InjectMouseMove(500, 10);
  EXPECT_EQ(GetCursorPos(), (TPoint{149, 130}));
  ClipCursor(nullptr);
  InjectMouseMove(500, 10);
  EXPECT_EQ(GetCursorPos(), (TPoint{500, 10}));

  TRect Before = GetWindowRect(Top);
  ShowWindow(Top, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(Top));
  EXPECT_EQ(GetWindowRect(Top).Width(), GetSystemMetrics(SM_CXSCREEN));
  ShowWindow(Top, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(Top));
  EXPECT_EQ(GetWindowRect(Top), Before);

  static std::vector<LPARAM> Menus;
  static WNDPROC Old;
  Old = WndProcFromLong(SetWindowLongPtrW(Top, GWL_WNDPROC, LongFromWndProc([](HWND H, UINT M, WPARAM W, LPARAM L) -> LRESULT {
    if (M == WM_CONTEXTMENU) Menus.push_back(L);
    return CallWindowProcW(Old, H, M, W, L);
  })));
  // A right click on the child bubbles WM_CONTEXTMENU up to the parent, at the
  // screen point; the keyboard asks with (-1, -1).
  TPoint P = Screen(A, 3, 4);
  InjectClick(P.X, P.Y, 2);
  ASSERT_EQ(Menus.size(), 1u);
  EXPECT_EQ(Menus[0], PointToLParam(P.X, P.Y));
  SetFocus(A);
  InjectKey(VK_APPS);
  ASSERT_EQ(Menus.size(), 2u);
  EXPECT_EQ(Menus[1], -1);
}

TEST_F(WinTree, DcOpenedBeforeTheWindowShrinksStaysInside) {
  HDC DC = GetWindowDC(Top);
  SetWindowPos(Top, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
  TRect Big = Rect(0, 0, 1000, 1000);
  EXPECT_TRUE(FillRect(DC, &Big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(GetPixel(DC, 39, 29), 0u);
  EXPECT_EQ(GetPixel(DC, 40, 29), CLR_INVALID);
  ReleaseDC(Top, DC);
}

// Window bounds come from form files: a huge window keeps a bounded backing store
// and drawing past it is clipped, not written out of bounds.
TEST_F(WinTree, HugeWindowKeepsABoundedStore) {
  SetWindowPos(Top, nullptr, 0, 0, 100000, 50000, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(Top, SW_SHOW);
  UpdateWindow(Top);
  HDC DC = GetWindowDC(Top);
  TRect Far = Rect(8000, 8000, 90000, 45000);
  EXPECT_TRUE(FillRect(DC, &Far, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(GetPixel(DC, 8191, 8191), 0u);
  EXPECT_EQ(GetPixel(DC, 8192, 100), CLR_INVALID);
  ReleaseDC(Top, DC);
}

TEST_F(WinTree, TrackMouseEventReportsLeaveAndHover) {
  TPoint P = Screen(A, 5, 5);
  InjectMouseMove(P.X, P.Y);
  TRACKMOUSEEVENT T;
  T.dwFlags = TME_LEAVE | TME_HOVER;
  T.hwndTrack = A;
  T.dwHoverTime = 100;
  ASSERT_TRUE(TrackMouseEvent(&T));
  static std::vector<UINT> Got;
  static WNDPROC Old;
  Old = WndProcFromLong(SetWindowLongPtrW(A, GWL_WNDPROC, LongFromWndProc([](HWND H, UINT M, WPARAM W, LPARAM L) -> LRESULT {
    if (M == WM_MOUSELEAVE || M == WM_MOUSEHOVER) Got.push_back(M);
    return CallWindowProcW(Old, H, M, W, L);
  })));
  AdvanceClock(150);
  EXPECT_EQ(Got, (std::vector<UINT>{WM_MOUSEHOVER}));
  TPoint Q = Screen(B, 5, 5);
  InjectMouseMove(Q.X, Q.Y);
  InjectMouseMove(Q.X + 1, Q.Y);
  EXPECT_EQ(Got, (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));  // once
}

TEST_F(WinTree, ModalOwnerStaysBehindAndRedirectsClicks) {
  HWND Dlg = CreateWindowExW(0, u"TestLog", u"Dialog", WS_POPUP | WS_CAPTION, 120, 120, 100, 80, Top, nullptr, nullptr,
                             nullptr);
  ShowWindow(Dlg, SW_SHOW);
  EnableWindow(Top, FALSE);
  EXPECT_EQ(GetActiveWindow(), Dlg);
  // Activating the owner keeps its owned window in front.
  SetActiveWindow(Top);
  EXPECT_EQ(GetTopWindow(nullptr), Dlg);
  GLog.clear();
  InjectClick(390, 290);  // on the disabled owner, outside the dialog
  EXPECT_EQ(std::count(GLog.begin(), GLog.end(), UINT(WM_LBUTTONDOWN)), 0);
  EXPECT_EQ(GetActiveWindow(), Dlg);
  EnableWindow(Top, TRUE);
  DestroyWindow(Dlg);
  EXPECT_EQ(GetActiveWindow(), Top);
}

TEST_F(WinTree, XorOnTheScreenDcShowsOnWindowsAndUndoes) {
  ProcessPendingMessages();
  HDC W = GetWindowDC(Top);
  COLORREF Before = GetPixel(W, 150, 150);
  ReleaseDC(Top, W);
  TRect WR = GetWindowRect(Top);
  TRect Frame = Rect(WR.Left + 140, WR.Top + 140, WR.Left + 170, WR.Top + 170);
  for (int Pass = 0; Pass < 2; ++Pass) {
    HDC S = GetDCEx(GetDesktopWindow(), nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    PatBlt(S, Frame.Left, Frame.Top, Frame.Width(), Frame.Height(), DSTINVERT);
    ReleaseDC(GetDesktopWindow(), S);
    W = GetWindowDC(Top);
    COLORREF Now = GetPixel(W, 150, 150);
    ReleaseDC(Top, W);
    if (Pass == 0)
      EXPECT_EQ(Now, (~Before) & 0xFFFFFF);
    else
      EXPECT_EQ(Now, Before);
  }
}

TEST_F(WinTree, WheelGoesToTheFocusAndBubblesUp) {
  static std::vector<std::pair<HWND, int>> Wheels;
  static WNDPROC Old;
  Old = WndProcFromLong(SetWindowLongPtrW(Top, GWL_WNDPROC, LongFromWndProc([](HWND H, UINT M, WPARAM W, LPARAM L) -> LRESULT {
    if (M == WM_MOUSEWHEEL) Wheels.push_back({H, static_cast<SHORT>(HIWORD(W))});
    return CallWindowProcW(Old, H, M, W, L);
  })));
  SetFocus(B);
  TPoint P = Screen(A, 2, 2);  // over A, but the wheel follows the keyboard focus
  InjectWheel(P.X, P.Y, -240);
  // B's DefWindowProc passes the unhandled wheel to its parent.
  ASSERT_EQ(Wheels.size(), 1u);
  EXPECT_EQ(Wheels[0], (std::pair<HWND, int>{Top, -240}));
}

TEST_F(WinTree, DialogTabMovesAmongTabStops) {
  HWND NoStop = CreateWindowExW(0, u"TestLog", u"", WS_CHILD | WS_VISIBLE, 200, 10, 20, 20, Top, nullptr, nullptr, nullptr);
  SetFocus(A);
  // Injected input runs the installed loop step, as the application's loop would.
  HWND Dlg = Top;
  SetMessagePumpStep([Dlg] {
    MSG M;
    if (!PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) return false;
    if (!IsDialogMessageW(Dlg, &M)) {
      TranslateMessage(&M);
      DispatchMessageW(&M);
    }
    return true;
  });
  auto Tab = [&](bool Back) {
    if (Back) InjectKeyDown(VK_SHIFT);
    InjectKey(VK_TAB);
    if (Back) InjectKeyUp(VK_SHIFT);
  };
  // The windows were created front-first in the z-order, so the tab order runs
  // from the newest: B, then A.
  Tab(false);
  HWND First = GetFocus();
  EXPECT_TRUE(First == A || First == B);
  Tab(false);
  EXPECT_NE(GetFocus(), First);
  EXPECT_NE(GetFocus(), NoStop);
  Tab(true);
  EXPECT_EQ(GetFocus(), First);
  SetMessagePumpStep(nullptr);
}
