#include "app/vkt_mainForm.h"

#include <algorithm>

#include "platform/win/Windows.h"

namespace {

constexpr int kMainWidth = 983, kMainHeight = 761;

LRESULT MainWndProc(HWND Wnd, UINT Msg, WPARAM WP, LPARAM LP) {
  if (Msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WP, LP);
}

}  // namespace

int RunMainForm() {
  WNDCLASSW Cls;
  Cls.lpfnWndProc = &MainWndProc;
  Cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Cls.hbrBackground = HandleFromId<HBRUSH>(COLOR_BTNFACE + 1);
  Cls.lpszClassName = u"TVelloran_MainForm";
  if (!RegisterClassW(&Cls)) return 1;
  int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  int W = std::min(kMainWidth, SW), H = std::min(kMainHeight, SH);
  HWND Main = CreateWindowExW(0, u"TVelloran_MainForm", u"Velloran Form Designer, Syntax Editor and Script Engine",
                              WS_OVERLAPPEDWINDOW, (SW - W) / 2, (SH - H) / 2, W, H, nullptr, nullptr, nullptr,
                              nullptr);
  if (!Main) return 1;
  ShowWindow(Main, SW_SHOW);
  UpdateWindow(Main);
  MSG M;
  int R;
  while ((R = GetMessageW(&M, nullptr, 0, 0)) > 0) {
    TranslateMessage(&M);
    DispatchMessageW(&M);
  }
  return R < 0 ? 1 : static_cast<int>(M.wParam);
}
