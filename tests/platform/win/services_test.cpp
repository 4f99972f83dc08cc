/*
 * Exercises the clipboard, drag and drop, input method, scroll bars, caret, shell, modal windows
 * and cross-thread messages on the headless backend. Helpers make global memory blocks and plain
 * windows; the tests then inject input or advance the virtual clock and inspect the messages,
 * return values or pixels that follow. A drag blocks its caller, so its input is injected from the
 * modal answer hook, which is installed before the call and cleared after it. Window procedures
 * record what they see in static variables.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/backend/headless/Headless.h"
#include "platform/win/Windows.h"

namespace {

// Packs a string with its terminator at two bytes a character, so "x" takes 4 bytes. The block
// belongs to the caller until it is handed to the clipboard or a storage medium.
HGLOBAL Text16(const String& S) {
  HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, (S.size() + 1) * 2);
  std::memcpy(GlobalLock(H), S.c_str(), (S.size() + 1) * 2);
  GlobalUnlock(H);
  return H;
}
// Goes by the size of the block and not by a terminator, so zero bytes inside and at the end are
// kept. H must be a valid block, as the pointer is not checked.
std::string BytesOf(HANDLE H) {
  auto* P = static_cast<const char*>(GlobalLock(H));
  std::string S(P, GlobalSize(H));
  GlobalUnlock(H);
  return S;
}

LRESULT Plain(HWND H, UINT M, WPARAM W, LPARAM L) { return DefWindowProcW(H, M, W, L); }
// A class name can be registered only once in a process, so the flag lets any test call this
// first.
void RegisterPlain() {
  static bool Reg = false;
  if (!Reg) {
    WNDCLASSW WC;
    WC.lpfnWndProc = Plain;
    WC.lpszClassName = u"SvcPlain";
    RegisterClassW(&WC);
    Reg = true;
  }
}
// Makes a visible window of 100 by 100: a popup at screen coordinates or, given a parent, a child
// placed within it.
HWND MakeWindow(int X, int Y, HWND Parent = nullptr) {
  RegisterPlain();
  DWORD Style = Parent ? (WS_CHILD | WS_VISIBLE) : (WS_POPUP | WS_VISIBLE);
  return CreateWindowExW(0, u"SvcPlain", u"", Style, X, Y, 100, 100, Parent, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(Clipboard, SeveralRegisteredFormatsRoundTrip) {
  UINT Fmt = RegisterClipboardFormatW(u"Zel Component");
  // Format names are compared without regard to case, so this spelling yields the same number.
  EXPECT_EQ(RegisterClipboardFormatW(u"zel component"), Fmt);
  EXPECT_GE(Fmt, 0xC000u);
  UINT Fmt2 = RegisterClipboardFormatW(u"Zel Other");
  EXPECT_NE(Fmt2, Fmt);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, Text16(u"x")), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Removes what earlier tests may have left, so that the list of formats below is exact.
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, Text16(u"Gr\u00fc\u00dfe \u20ac"));
  HGLOBAL Bin = GlobalAlloc(GHND, 4);
  std::memcpy(GlobalLock(Bin), "\1\2\3\4", 4);
  GlobalUnlock(Bin);
  SetClipboardData(Fmt, Bin);
  SetClipboardData(Fmt2, Text16(u"2"));
  CloseClipboard();

  EXPECT_TRUE(IsClipboardFormatAvailable(Fmt));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // synthesised from Unicode
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::vector<UINT> Seen;
  // Each call takes the previous format and returns the next; 0 both starts and ends the walk.
  for (UINT F = EnumClipboardFormats(0); F; F = EnumClipboardFormats(F)) Seen.push_back(F);
  // Formats come in the order they were set, with the synthesised one last.
  EXPECT_EQ(Seen, (std::vector<UINT>{CF_UNICODETEXT, Fmt, Fmt2, CF_TEXT}));
  EXPECT_EQ(BytesOf(GetClipboardData(Fmt)), std::string("\1\2\3\4", 4));
  // The ANSI text is Windows-1252: the euro sign is byte 0x80.
  EXPECT_EQ(BytesOf(GetClipboardData(CF_TEXT)), std::string("Gr\xfc\xdf" "e \x80\0", 8));
  // GlobalFree returns the handle when it could not free it, so getting it back shows that the
  // block is still alive.
  EXPECT_EQ(GlobalFree(GetClipboardData(Fmt)), GetClipboardData(Fmt));  // the clipboard owns it
  EmptyClipboard();
  EXPECT_EQ(GetClipboardData(Fmt), nullptr);
  CloseClipboard();
  // A made-up handle must give null, not be treated as memory.
  EXPECT_EQ(GlobalLock(HandleFromId<HGLOBAL>(12345)), nullptr);
}

namespace {

// A data object that offers Unicode text in global memory and nothing else. Its count starts at 1
// for the creator and never deletes the object, since the test keeps it on the stack.
struct TTextData : IDataObject {
  String Text;
  int Refs = 1;
  Integer _AddRef() override { return ++Refs; }
  Integer _Release() override { return --Refs; }
  HRESULT GetData(const FORMATETC* F, STGMEDIUM* M) override {
    // The caller passes its acceptable media as a bit mask, hence the test with & instead of
    // equality.
    if (F->cfFormat != CF_UNICODETEXT || !(F->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    M->tymed = TYMED_HGLOBAL;
    // Each request gets a fresh block, which the receiver frees with ReleaseStgMedium.
    M->hGlobal = Text16(Text);
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(const FORMATETC* F) override { return F->cfFormat == CF_UNICODETEXT ? S_OK : DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(const FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** Out) override {
    FORMATETC F;
    F.cfFormat = CF_UNICODETEXT;
    *Out = CreateFormatEnumerator(&F, 1);
    return S_OK;
  }
};

struct TSource : IDropSource {
  std::vector<DWORD> Feedback;
  // Escape takes priority. Otherwise the drag goes on while the left button is held and becomes a
  // drop once it is released.
  HRESULT QueryContinueDrag(BOOL Esc, DWORD Keys) override {
    if (Esc) return DRAGDROP_S_CANCEL;
    return (Keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD E) override {
    Feedback.push_back(E);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
};

// Records what a drop target is told. The count is tracked so that the test can see whether
// registration gives its reference back.
struct TTarget : IDropTarget {
  String Dropped;
  int Enters = 0, Leaves = 0, Refs = 1;
  Integer _AddRef() override { return ++Refs; }
  Integer _Release() override { return --Refs; }
  HRESULT DragEnter(IDataObject* D, DWORD, POINTL, DWORD* E) override {
    ++Enters;
    FORMATETC F;
    F.cfFormat = CF_UNICODETEXT;
    *E = D->QueryGetData(&F) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* E) override {
    *E = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    ++Leaves;
    return S_OK;
  }
  HRESULT Drop(IDataObject* D, DWORD, POINTL, DWORD* E) override {
    FORMATETC F;
    F.cfFormat = CF_UNICODETEXT;
    STGMEDIUM M;
    if (D->GetData(&F, &M) == S_OK) {
      // The text is copied into Dropped before the block is unlocked and released.
      Dropped = reinterpret_cast<const Char*>(GlobalLock(M.hGlobal));
      GlobalUnlock(M.hGlobal);
      ReleaseStgMedium(&M);
    }
    *E = DROPEFFECT_COPY;
    return S_OK;
  }
};

}  // namespace

TEST(Ole, DragBetweenTwoWindows) {
  OleInitialize(nullptr);
  // The windows start at x = 0, 300 and 600 and are 100 wide, so x = 10 hits From, 350 hits To and
  // 650 hits Other.
  HWND From = MakeWindow(0, 0), To = MakeWindow(300, 0);
  HWND Other = MakeWindow(600, 0);
  TTarget Target;
  ASSERT_EQ(RegisterDragDrop(To, &Target), S_OK);
  EXPECT_EQ(RegisterDragDrop(To, &Target), DRAGDROP_E_ALREADYREGISTERED);
  TTextData Data;
  Data.Text = u"dragged";
  TSource Source;
  InjectMouseMove(10, 10);
  // The button must be down before the drag starts, or the source would report a drop when first
  // asked.
  InjectMouseDown(10, 10);
  // DoDragDrop returns only when the drag is over, so the moves and the release have to come from
  // inside it, when the hook is called with kind 2.
  SetModalAnswerHook([](const TModalRequest& R) {
    if (R.Kind == 2) {
      InjectMouseMove(650, 50);  // over a window without a target
      InjectMouseMove(350, 50);
      InjectMouseMove(360, 60);
      InjectMouseUp(360, 60);
    }
    return 0;
  });
  DWORD Effect = 0;
  EXPECT_EQ(DoDragDrop(&Data, &Source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &Effect), DRAGDROP_S_DROP);
  SetModalAnswerHook(nullptr);
  EXPECT_EQ(Effect, DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(Target.Dropped, u"dragged");
  // Two moves inside the same window count as one enter, and a drop ends the drag without a leave.
  EXPECT_EQ(Target.Enters, 1);
  EXPECT_EQ(Target.Leaves, 0);
  // The first stop had no target, so the first feedback is that nothing can be dropped.
  EXPECT_EQ(Source.Feedback.front(), DWORD(DROPEFFECT_NONE));
  // Escape cancels; the target sees the leave.
  InjectMouseDown(10, 10);
  SetModalAnswerHook([](const TModalRequest& R) {
    if (R.Kind == 2) {
      InjectMouseMove(350, 50);
      InjectKey(VK_ESCAPE);
    }
    return 0;
  });
  EXPECT_EQ(DoDragDrop(&Data, &Source, DROPEFFECT_COPY, &Effect), DRAGDROP_S_CANCEL);
  SetModalAnswerHook(nullptr);
  // Escape ended the drag with the button still down; it is released so that later input starts
  // clean.
  InjectMouseUp(10, 10);
  EXPECT_EQ(Target.Leaves, 1);
  EXPECT_EQ(Effect, DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(RevokeDragDrop(To), S_OK);
  // Registration held a reference. Only the initial one may remain, because Target is about to
  // leave scope.
  EXPECT_EQ(Target.Refs, 1);
  for (HWND H : {From, To, Other}) DestroyWindow(H);
  OleUninitialize();
}

TEST(Imm, CompositionResultBecomesChars) {
  // The window procedure below is a lambda without captures, so it can reach only static
  // variables.
  static String Typed, Composed;
  static WNDPROC Old;
  HWND W = MakeWindow(0, 0);
  Old = WndProcFromLong(SetWindowLongPtrW(W, GWL_WNDPROC, LongFromWndProc([](HWND H, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
    if (M == WM_CHAR) Typed.push_back(static_cast<Char>(WP));
    if (M == WM_IME_COMPOSITION && (LP & GCS_COMPSTR)) {
      Char Buf[16];
      // The length comes back in bytes: one kana gives 2, which is halved to one character.
      LONG N = ImmGetCompositionStringW(ImmGetContext(H), GCS_COMPSTR, Buf, sizeof Buf);
      Composed.assign(Buf, static_cast<std::size_t>(N) / 2);
    }
    return CallWindowProcW(Old, H, M, WP, LP);
  })));
  // Composition and committed text go to the window with the focus.
  SetFocus(W);
  COMPOSITIONFORM CF;
  CF.dwStyle = CFS_POINT;
  CF.ptCurrentPos = {7, 9};
  EXPECT_TRUE(ImmSetCompositionWindow(ImmGetContext(W), &CF));
  InjectImeComposition(u"\u306b", 1);
  EXPECT_EQ(Composed, u"\u306b");
  InjectImeCommit(u"\u65e5\u672c");
  // Committed text arrives as WM_CHAR, one message for each UTF-16 unit.
  EXPECT_EQ(Typed, u"\u65e5\u672c");
  EXPECT_EQ(ImmLastCompositionWindow().ptCurrentPos, (TPoint{7, 9}));
  DestroyWindow(W);
}

TEST(ScrollBars, ArrowAndThumbWithTheMouse) {
  static std::vector<std::pair<int, int>> Codes;
  static WNDPROC Old;
  RegisterPlain();
  HWND W = CreateWindowExW(0, u"SvcPlain", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 216, nullptr, nullptr,
                           nullptr, nullptr);
  Old = WndProcFromLong(SetWindowLongPtrW(W, GWL_WNDPROC, LongFromWndProc([](HWND H, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
    if (M == WM_VSCROLL) Codes.push_back({LOWORD(WP), static_cast<SHORT>(HIWORD(WP))});
    return CallWindowProcW(Old, H, M, WP, LP);
  })));
  SCROLLINFO SI;
  SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  SI.nMin = 0;
  SI.nMax = 99;
  SI.nPage = 10;
  // With range 0 to 99 and page 10 the last position is 99 - 10 + 1 = 90.
  SetScrollInfo(W, SB_VERT, &SI, TRUE);
  EXPECT_EQ(GetClientRect(W).Width(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  // Down arrow at the bottom: one line at once, repeated while held.
  InjectMouseDown(92, 210);
  // Half a second of virtual time with the button held lets the repeat timer fire.
  AdvanceClock(500);
  InjectMouseUp(92, 210);
  ASSERT_GE(Codes.size(), 3u);
  EXPECT_EQ(Codes.front().first, SB_LINEDOWN);
  EXPECT_EQ(Codes.back().first, SB_ENDSCROLL);
  EXPECT_GT(std::count(Codes.begin(), Codes.end(), std::pair<int, int>{SB_LINEDOWN, 0}), 1);
  // Dragging the thumb to the end reports the last position.
  Codes.clear();
  InjectMouseDown(92, 20);
  // The pointer goes beyond the window's bottom edge, so the position has to be limited to 90.
  InjectMouseMove(92, 300);
  InjectMouseUp(92, 300);
  ASSERT_GE(Codes.size(), 2u);
  // The final position is the last code but one, as the end of scrolling is reported after it.
  EXPECT_EQ(Codes[Codes.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, 90}));
  DestroyWindow(W);
}

TEST(Caret, BlinksOnVirtualTimeAndHidesForPaint) {
  HWND W = MakeWindow(0, 0);
  SetFocus(W);
  ProcessPendingMessages();
  ASSERT_TRUE(CreateCaret(W, nullptr, 2, 10));
  // A new caret stays hidden until ShowCaret is called.
  EXPECT_EQ(GetCaretState().ShowCount, 0);
  ShowCaret(W);
  EXPECT_TRUE(GetCaretState().Drawn);
  // One blink interval switches the caret off and a second one brings it back.
  AdvanceClock(GetCaretBlinkTime());
  EXPECT_FALSE(GetCaretState().Drawn);
  AdvanceClock(GetCaretBlinkTime());
  EXPECT_TRUE(GetCaretState().Drawn);
  HideCaret(W);
  HideCaret(W);
  ShowCaret(W);
  EXPECT_FALSE(GetCaretState().Drawn);  // hiding is counted
  ShowCaret(W);
  SetCaretPos(5, 6);
  TPoint P;
  GetCaretPos(&P);
  EXPECT_EQ(P, (TPoint{5, 6}));
  DestroyWindow(W);
  // Destroying the window must take its caret along.
  EXPECT_EQ(GetCaretState().Wnd, nullptr);
}

TEST(Shell, OpensWithOneArgumentAndLoadsLibraries) {
  // /bin/true stands in for the opener: any target string is one argument.
  SetShellOpener(u"true");
  // ShellExecuteW reports success with a value above 32.
  EXPECT_GT(HandleId(ShellExecuteW(nullptr, u"open", u"a file; rm -rf /tmp/x", u"", u"", SW_SHOW)), 32u);
  // A recording opener sees exactly one argument, untouched by any shell.
  std::string Dir = ::testing::TempDir();
  std::string Script = Dir + "/record-opener.sh", Out = Dir + "/record-opener.out";
  {
    std::FILE* F = std::fopen(Script.c_str(), "w");
    ASSERT_NE(F, nullptr);
    // The script writes the number of arguments and then each argument, all followed by a bar, so
    // one argument x gives 1|x|.
    std::fprintf(F, "#!/bin/sh\nprintf '%%s|' \"$#\" \"$@\" > '%s'\n", Out.c_str());
    // Closing comes before running the script: the system refuses to execute a file that is still
    // open for writing.
    std::fclose(F);
    std::string Chmod = "chmod +x '" + Script + "'";
    ASSERT_EQ(std::system(Chmod.c_str()), 0);
  }
  // Returns the recorded line, or an empty string if there is no file. The checks rely on the
  // script having finished when ShellExecuteW returns.
  auto Recorded = [&] {
    std::FILE* F = std::fopen(Out.c_str(), "r");
    char Buf[256] = {};
    if (F) {
      std::size_t N = std::fread(Buf, 1, sizeof Buf - 1, F);
      Buf[N] = 0;
      std::fclose(F);
    }
    return std::string(Buf);
  };
  SetShellOpener(S(Script));
  EXPECT_GT(HandleId(ShellExecuteW(nullptr, u"open", u"a b; $(x) `y`", u"", u"", SW_SHOW)), 32u);
  EXPECT_EQ(Recorded(), "1|a b; $(x) `y`|");
  // A name with a leading dash could be read as an option, so the opener must get it with ./ in
  // front.
  ShellExecuteW(nullptr, u"open", u"-rf", u"", u"", SW_SHOW);
  EXPECT_EQ(Recorded(), "1|./-rf|");
  // A relative name is joined to the working directory passed with it.
  ShellExecuteW(nullptr, u"open", u"doc.txt", u"", u"/tmp/dir", SW_SHOW);
  EXPECT_EQ(Recorded(), "1|/tmp/dir/doc.txt|");
  // This program starts but exits with failure, and the one after it cannot be started; both must
  // give 32 or less.
  SetShellOpener(u"false");
  EXPECT_LE(HandleId(ShellExecuteW(nullptr, u"open", u"x", u"", u"", SW_SHOW)), 32u);
  SetShellOpener(u"no-such-opener-program");
  EXPECT_LE(HandleId(ShellExecuteW(nullptr, u"open", u"x", u"", u"", SW_SHOW)), 32u);
  SetShellOpener(u"");
  HMODULE M = LoadLibraryW(u"libm.so.6");
  ASSERT_NE(M, nullptr);
  // GetProcAddress knows nothing of types, so the cast must match the real signature of cos.
  auto Cos = reinterpret_cast<double (*)(double)>(GetProcAddress(M, "cos"));
  ASSERT_NE(Cos, nullptr);
  EXPECT_DOUBLE_EQ(Cos(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(M, "no_such_symbol"), nullptr);
  EXPECT_TRUE(FreeLibrary(M));
  EXPECT_EQ(LoadLibraryW(u"no-such-library.dll"), nullptr);
  EXPECT_FALSE(LastLibraryError().empty());
}

TEST(Modal, HookAnswersNestedModalWindows) {
  // A modal loop as the gui layer runs it: notify, then pump until the result is set.
  static int Result = 0, Depth = 0;
  HWND Outer = MakeWindow(0, 0);
  SetModalAnswerHook([&](const TModalRequest& R) {
    if (R.Kind != 1) return 0;
    ++Depth;
    if (Depth == 1) {
      // The outer window opens an inner one before it is answered.
      HWND Inner = MakeWindow(50, 50);
      // Calls the hook again from within itself. The inner call makes Depth 2 and sets Result to
      // 1, then the outer call adds 10, giving 11. A hook that could not be re-entered would leave
      // 10.
      NotifyModalWindowOpening(Inner);
      DestroyWindow(Inner);
      Result = 10 + Result;
    } else {
      Result = 1;
    }
    return 0;
  });
  NotifyModalWindowOpening(Outer);
  SetModalAnswerHook(nullptr);
  EXPECT_EQ(Result, 11);
  EXPECT_EQ(Depth, 2);
  DestroyWindow(Outer);
}

TEST(Threads, PostAndSendFromAnotherThread) {
  static int Sent = 0;
  static WNDPROC Old;
  HWND W = MakeWindow(0, 0);
  Old = WndProcFromLong(SetWindowLongPtrW(W, GWL_WNDPROC, LongFromWndProc([](HWND H, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
    // The comma adds the parameter to Sent and then returns 99 as the reply.
    if (M == WM_USER + 7) return Sent += static_cast<int>(WP), 99;
    return CallWindowProcW(Old, H, M, WP, LP);
  })));
  LRESULT Reply = 0;
  DWORD WorkerId = 0;
  std::thread T([&] {
    WorkerId = GetCurrentThreadId();
    // Blocks the worker until this window's thread handles the message, so Reply is set before the
    // post that ends the loop.
    Reply = SendMessageW(W, WM_USER + 7, 5, 0);  // waits for the UI thread's loop
    PostMessageW(W, WM_USER + 8, 0, 0);
  });
  MSG M;
  bool GotPost = false;
  // GetMessageW also delivers sent messages while it waits, which is how WM_USER + 7 reaches the
  // window procedure.
  while (!GotPost && GetMessageW(&M, nullptr, 0, 0)) {
    if (M.message == WM_USER + 8) GotPost = true;
    DispatchMessageW(&M);
  }
  // Joining before the loop would deadlock, with the worker waiting for its reply. After the join,
  // Reply and WorkerId can be read.
  T.join();
  EXPECT_EQ(Reply, 99);
  EXPECT_EQ(Sent, 5);
  EXPECT_NE(WorkerId, GetCurrentThreadId());
  DestroyWindow(W);
}

TEST(Caret, BitmapAndGreyCaretsCombineByXor) {
  HWND W = MakeWindow(0, 0);
  SetFocus(W);
  ProcessPendingMessages();
  HDC DC = GetDC(W);
  TRect All = GetClientRect(W);
  // A white window makes the XOR results easy to predict.
  FillRect(DC, &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(W, DC);
  auto Pixel = [&](int X, int Y) {
    HDC D = GetDC(W);
    COLORREF C = GetPixel(D, X, Y);
    ReleaseDC(W, D);
    return C;
  };
  // A bitmap caret: its pixels XOR the window (red over white shows cyan).
  HBITMAP B = CreateBitmap(3, 5, 1, 32, nullptr);
  HDC M = CreateCompatibleDC(nullptr);
  SelectObject(M, B);
  TRect R = Rect(0, 0, 3, 5);
  HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(M, &R, Red);
  DeleteObject(Red);
  // Deleting the DC frees the bitmap from it before the caret takes it.
  DeleteDC(M);
  // Width and height are passed as 0, and the size comes from the bitmap instead.
  ASSERT_TRUE(CreateCaret(W, B, 0, 0));
  SetCaretPos(10, 10);
  ShowCaret(W);
  EXPECT_EQ(GetCaretState().Width, 3);
  EXPECT_EQ(Pixel(11, 12), RGB(0, 255, 255));
  HideCaret(W);
  EXPECT_EQ(Pixel(11, 12), RGB(255, 255, 255));
  // The grey caret inverts every other pixel.
  ASSERT_TRUE(CreateCaret(W, HandleFromId<HBITMAP>(1), 4, 4));
  SetCaretPos(20, 20);
  ShowCaret(W);
  int Dark = 0;
  for (int Y = 20; Y < 24; ++Y)
    for (int X = 20; X < 24; ++X) Dark += Pixel(X, Y) == 0;
  // Half of the 4 by 4 = 16 pixels turn from white to black.
  EXPECT_EQ(Dark, 8);
  // Destroying a visible caret must also restore the pixels beneath it.
  DestroyCaret();
  EXPECT_EQ(Pixel(21, 21), RGB(255, 255, 255));
  DeleteObject(B);
  DestroyWindow(W);
}

TEST(ScrollBars, ShownWhileThereIsSomethingToScroll) {
  RegisterPlain();
  HWND W = CreateWindowExW(0, u"SvcPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  int Full = GetClientRect(W).Width();
  SCROLLINFO SI;
  SI.fMask = SIF_RANGE | SIF_PAGE;
  SI.nMin = 0;
  SI.nMax = 9;
  SI.nPage = 10;  // all of it fits: no bar
  SetScrollInfo(W, SB_VERT, &SI, TRUE);
  EXPECT_EQ(GetClientRect(W).Width(), Full);
  SI.fMask |= SIF_DISABLENOSCROLL;  // kept, disabled
  SetScrollInfo(W, SB_VERT, &SI, TRUE);
  EXPECT_EQ(GetClientRect(W).Width(), Full - GetSystemMetrics(SM_CXVSCROLL));
  // The bar is recorded in the window style as well, although the window was created without it.
  EXPECT_NE(GetWindowLongPtrW(W, GWL_STYLE) & WS_VSCROLL, 0);
  // Positions stay within Min .. Max - Page + 1, flat bars included.
  InitializeFlatSB(W);
  SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  SI.nMax = 99;
  SI.nPos = 500;
  // 500 is limited to 99 - 10 + 1 = 90, and the call returns the position actually set.
  EXPECT_EQ(FlatSB_SetScrollInfo(W, SB_VERT, &SI, TRUE), 90);
  EXPECT_EQ(FlatSB_GetScrollPos(W, SB_VERT), 90);
  DestroyWindow(W);
}
