// Text drawing throughput (characters per second) through the GDI: ExtTextOut of
// a code-editor line, DrawText with word wrapping, and measuring text.
#include <benchmark/benchmark.h>

#include "platform/rtl/Units.h"
#include "platform/win/Windows.h"

namespace {

// Times GDI text calls against an off-screen bitmap, then the painting of a real window tree. Each
// text benchmark builds one surface before its timing loop, so fonts, bitmap and device context
// cost nothing in the result, and then repeats a single call with that surface's font selected.
// The character rates multiply iterations by the length of the text. The window benchmark uses no
// surface: it invalidates the tree and lets the message queue deliver the paints to the window
// procedure.
struct TSurface {
  HDC DC;
  HBITMAP Bmp;
  HFONT Font;
  TSurface(const char16_t* Face, int Height) {
    InitPlatformUnits();
    DC = CreateCompatibleDC(nullptr);
    Bmp = CreateBitmap(1000, 800, 1, 32, nullptr);
    // A new memory DC holds only a 1x1 monochrome bitmap, so without this selection nearly all
    // drawing would be clipped away.
    SelectObject(DC, Bmp);
    LOGFONTW LF = DefaultGuiLogFont();
    // A negative height asks for the character height rather than the cell height, so -13 means 13
    // units without internal leading.
    LF.lfHeight = Height;
    // Clearing the whole array also supplies the terminator, as the loop below stops before
    // copying it; Face must therefore be shorter than the array.
    std::fill(std::begin(LF.lfFaceName), std::end(LF.lfFaceName), 0);
    for (int I = 0; Face[I]; ++I) LF.lfFaceName[I] = Face[I];
    Font = CreateFontIndirectW(&LF);
    SelectObject(DC, Font);
    SetBkColor(DC, RGB(255, 255, 255));
  }
  ~TSurface() {
    // GDI objects must not be deleted while selected: the stock font releases Font here, and the
    // bitmap is released by deleting the DC before it.
    SelectObject(DC, GetStockObject(SYSTEM_FONT));
    DeleteObject(Font);
    DeleteDC(DC);
    DeleteObject(Bmp);
  }
};

const String kLine = u"  if Assigned(FOnChange) then FOnChange(Self); // notify the listeners of the edit";

void BM_ExtTextOutOpaqueLine(benchmark::State& State) {
  TSurface S(u"Courier New", -13);
  int Y = 0;
  for (auto _ : State) {
    TRect R = Rect(0, Y, 1000, Y + 16);
    ExtTextOutW(S.DC, 0, Y, ETO_OPAQUE | ETO_CLIPPED, &R, kLine.c_str(), static_cast<UINT>(kLine.size()), nullptr);
    // 784 is 49 * 16, so Y runs 0, 16, ... 768 and returns to 0 with the last strip ending inside
    // the 800-pixel bitmap.
    Y = (Y + 16) % 784;
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(kLine.size()));
  State.counters["chars/s"] = benchmark::Counter(static_cast<double>(State.iterations() * kLine.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExtTextOutOpaqueLine);

void BM_TextOutTransparentProportional(benchmark::State& State) {
  TSurface S(u"MS Sans Serif", -11);
  // The background is left alone in this mode, so after 56 lines of 14 pixels new glyphs land on
  // those of the previous round.
  SetBkMode(S.DC, TRANSPARENT);
  int Y = 0;
  for (auto _ : State) {
    TextOutW(S.DC, 0, Y, kLine.c_str(), static_cast<int>(kLine.size()));
    Y = (Y + 14) % 784;
  }
  State.counters["chars/s"] = benchmark::Counter(static_cast<double>(State.iterations() * kLine.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextOutTransparentProportional);

void BM_DrawTextWordBreak(benchmark::State& State) {
  TSurface S(u"Tahoma", -11);
  String Para;
  for (int I = 0; I < 8; ++I) Para += u"The quick brown fox jumps over the lazy dog. ";
  for (auto _ : State) {
    // The 300-pixel width forces the 360-character paragraph to wrap.
    TRect R = Rect(10, 10, 310, 400);
    DrawTextW(S.DC, Para.c_str(), static_cast<int>(Para.size()), &R, DT_WORDBREAK | DT_NOPREFIX);
  }
  State.counters["chars/s"] = benchmark::Counter(static_cast<double>(State.iterations() * Para.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawTextWordBreak);

void BM_GetTextExtent(benchmark::State& State) {
  TSurface S(u"Tahoma", -11);
  for (auto _ : State) {
    TSize Sz;
    GetTextExtentPoint32W(S.DC, kLine.c_str(), static_cast<int>(kLine.size()), &Sz);
    // Keeps the compiler from discarding a measurement nobody reads.
    benchmark::DoNotOptimize(Sz);
  }
  State.counters["chars/s"] = benchmark::Counter(static_cast<double>(State.iterations() * kLine.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetTextExtent);

// The window manager's share of a form repaint: a 1000x800 top-level window with
// 200 child windows (20 x 10 grid, each filling its client area and drawing its
// caption), all invalidated and painted through WM_PAINT.
LRESULT BenchChildProc(HWND H, UINT M, WPARAM W, LPARAM L) {
  if (M == WM_PAINT) {
    PAINTSTRUCT PS;
    // BeginPaint validates the update region; without it WM_PAINT would keep coming and the queue
    // would not drain.
    HDC DC = BeginPaint(H, &PS);
    TRect R = GetClientRect(H);
    FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(DC, &R, EDGE_RAISED, BF_RECT);
    SetBkMode(DC, TRANSPARENT);
    DrawTextW(DC, u"Button", -1, &R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(H, &PS);
    return 0;
  }
  return DefWindowProcW(H, M, W, L);
}

void BM_RepaintWindowTree(benchmark::State& State) {
  InitPlatformUnits();
  WNDCLASSW WC;
  WC.lpfnWndProc = BenchChildProc;
  WC.lpszClassName = u"BenchChild";
  WC.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  RegisterClassW(&WC);
  HWND Top = CreateWindowExW(0, u"BenchChild", u"Form", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1000, 800, nullptr, nullptr,
                             nullptr, nullptr);
  // The last child, I = 199, sits at 941, 712 and ends at 986, 782, so all of them fit in the
  // parent without overlapping.
  for (int I = 0; I < 200; ++I)
    CreateWindowExW(0, u"BenchChild", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10 + (I % 20) * 49, 10 + (I / 20) * 78,
                    45, 70, Top, nullptr, nullptr, nullptr);
  ShowWindow(Top, SW_SHOWNOACTIVATE);
  ProcessPendingMessages();
  for (auto _ : State) {
    // This only marks the windows as dirty; the painting happens while the messages are processed,
    // so both calls belong in the timed loop.
    RedrawWindow(Top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    ProcessPendingMessages();
  }
  DestroyWindow(Top);
}
BENCHMARK(BM_RepaintWindowTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
