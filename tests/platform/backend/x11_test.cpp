// The X11 backend against a private Xvfb server: surfaces and their pixels, input
// mapped to backend events, and the clipboard between two connections.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/backend/headless/Headless.h"
#include "platform/win/Windows.h"

namespace {

// X keysyms and state bits the tests use (X's own numbers).
constexpr unsigned long XkA = 0x61, XkShiftL = 0xffe1, XkEacute = 0xe9, XkReturn = 0xff0d, XkF5 = 0xffc2, XkLeft = 0xff51;
constexpr unsigned XShiftMask = 1;

bool OnPath(const char* Name) {
  std::string Cmd = std::string("command -v ") + Name + " >/dev/null 2>&1";
  return std::system(Cmd.c_str()) == 0;
}

// One Xvfb for the suite, on a display number it picks itself; it must not reset
// when a test closes the last connection (it refuses connections meanwhile).
struct TXvfb {
  pid_t Pid = -1;
  std::string Display;

  bool Start() {
    int Fd[2];
    if (pipe(Fd) != 0) return false;
    Pid = fork();
    if (Pid == 0) {
      close(Fd[0]);
      int Null = open("/dev/null", O_WRONLY);
      dup2(Null, 2);
      std::string FdArg = std::to_string(Fd[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", FdArg.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(Fd[1]);
    std::string Num;
    // Bounded: the server writes its display number once it accepts clients.
    for (int Waited = 0; Waited < 10000 && Num.find('\n') == std::string::npos; Waited += 100) {
      pollfd P{Fd[0], POLLIN, 0};
      if (poll(&P, 1, 100) > 0) {
        char Buf[32];
        ssize_t N = read(Fd[0], Buf, sizeof Buf);
        if (N <= 0) break;
        Num.append(Buf, static_cast<std::size_t>(N));
      }
    }
    close(Fd[0]);
    while (!Num.empty() && (Num.back() == '\n' || Num.back() == '\r')) Num.pop_back();
    if (Num.empty()) return false;
    Display = ":" + Num;
    return true;
  }

  void Stop() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
      Pid = -1;
    }
  }
};

class TRecorder : public IBackendSink {
 public:
  std::vector<TBackendEvent> Events;
  void BackendEvent(const TBackendEvent& E) override { Events.push_back(E); }
  std::uint64_t NextDueTime() override { return UINT64_MAX; }
  void RunPending() override {}
};

class X11Backend : public ::testing::Test {
 protected:
  static TXvfb* Server;

  static void SetUpTestSuite() {
    if (!OnPath("Xvfb")) return;
    Server = new TXvfb;
    if (!Server->Start()) {
      Server->Stop();
      delete Server;
      Server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (Server) Server->Stop();
    delete Server;
    Server = nullptr;
  }

  void SetUp() override {
    if (!Server) GTEST_SKIP() << "Xvfb is not installed or did not start";
    FOldSink = BackendSink();
    SetBackendSink(&Rec);
  }
  void TearDown() override {
    if (Server) SetBackendSink(FOldSink);
  }

  std::unique_ptr<TBackend> Open() {
    auto B = CreateX11Backend(Server->Display.c_str());
    EXPECT_TRUE(B);
    return B;
  }

  // Pumps until an event of the kind arrives (bounded); returns its index or -1.
  int WaitFor(TBackend& B, TBackendEventKind Kind, std::size_t From = 0) {
    for (int I = 0; I < 100; ++I) {
      for (std::size_t J = From; J < Rec.Events.size(); ++J)
        if (Rec.Events[J].Kind == Kind) return static_cast<int>(J);
      B.PumpEvents(true, 20);
    }
    return -1;
  }

  std::unique_ptr<TBackendSurface> Shown(TBackend& B, std::uintptr_t Cookie, int X, int Y, int W, int H) {
    TSurfaceParams P;
    P.Cookie = Cookie;
    P.X = X;
    P.Y = Y;
    P.Width = W;
    P.Height = H;
    P.Style.Kind = TSurfaceKind::Popup;  // placed exactly where asked, whatever manages the screen
    auto S = B.CreateSurface(P);
    S->SetVisible(true);
    EXPECT_GE(WaitFor(B, TBackendEventKind::Expose), 0);
    return S;
  }

  TRecorder Rec;
  IBackendSink* FOldSink = nullptr;
};
TXvfb* X11Backend::Server = nullptr;

TEST_F(X11Backend, PresentCopiesOnlyTheDirtyRectangle) {
  auto B = Open();
  ASSERT_TRUE(B);
  const int W = 40, H = 30, Stride = 48;  // a stride wider than the surface
  auto S = Shown(*B, 11, 5, 5, W, H);
  std::vector<std::uint32_t> Buf(static_cast<std::size_t>(Stride) * H, 0xFF0000FF);  // blue, BGRA in memory
  S->Present(Buf.data(), Stride, W, H, 0, 0, W, H);
  std::fill(Buf.begin(), Buf.end(), 0xFF00FF00);  // green, but only a part is shown
  S->Present(Buf.data(), Stride, W, H, 10, 5, 20, 12);
  std::vector<std::uint32_t> Px;
  ASSERT_TRUE(X11ReadSurfacePixels(*B, 11, 0, 0, W, H, Px));
  EXPECT_EQ(Px[0], 0x0000FFu);
  EXPECT_EQ(Px[5 * W + 10], 0x00FF00u);
  EXPECT_EQ(Px[11 * W + 19], 0x00FF00u);
  EXPECT_EQ(Px[12 * W + 19], 0x0000FFu);
  EXPECT_EQ(Px[11 * W + 20], 0x0000FFu);
  EXPECT_EQ(Px[4 * W + 10], 0x0000FFu);
  // A dirty rectangle reaching outside the buffer is clipped, not read past its end.
  S->Present(Buf.data(), Stride, W, H, -5, -5, W + 10, H + 10);
  ASSERT_TRUE(X11ReadSurfacePixels(*B, 11, 0, 0, W, H, Px));
  EXPECT_EQ(Px[0], 0x00FF00u);
  EXPECT_EQ(Px[H * W - 1], 0x00FF00u);
}

TEST_F(X11Backend, KeysAndButtonsBecomeBackendEvents) {
  auto B = Open();
  ASSERT_TRUE(B);
  auto S = Shown(*B, 12, 30, 40, 50, 50);
  struct TKeyCase {
    unsigned long Sym;
    unsigned State;
    unsigned VK;
    unsigned Mods;
  };
  // The US layout of Xvfb: the key's character agrees with win/'s own translation,
  // so the key alone is sent and no text (which would double the character).
  const TKeyCase Keys[] = {{XkA, 0, 'A', 0}, {XkA, XShiftMask, 'A', bkShift}, {XkReturn, 0, VK_RETURN, 0},
                           {XkF5, 0, VK_F5, 0}, {XkLeft, 0, VK_LEFT, 0}};
  for (const auto& K : Keys) {
    SCOPED_TRACE(K.VK);
    std::size_t From = Rec.Events.size();
    ASSERT_TRUE(X11SendKey(*B, 12, K.Sym, true, K.State));
    ASSERT_TRUE(X11SendKey(*B, 12, K.Sym, false, K.State));
    int Down = WaitFor(*B, TBackendEventKind::KeyDown, From);
    int Up = WaitFor(*B, TBackendEventKind::KeyUp, From);
    ASSERT_GE(Down, 0);
    ASSERT_GE(Up, 0);
    EXPECT_EQ(Rec.Events[Down].Key, K.VK);
    EXPECT_EQ(Rec.Events[Down].Modifiers, K.Mods);
    EXPECT_EQ(Rec.Events[Down].Surface, 12u);
    EXPECT_FALSE(Rec.Events[Down].Repeat);
    EXPECT_EQ(Rec.Events[Up].Key, K.VK);
    for (std::size_t I = From; I < Rec.Events.size(); ++I) EXPECT_NE(Rec.Events[I].Kind, TBackendEventKind::Text);
  }

  // A held key repeats its press without releases between (detectable auto-repeat).
  std::size_t From = Rec.Events.size();
  X11SendKey(*B, 12, XkA, true);
  X11SendKey(*B, 12, XkA, true);
  X11SendKey(*B, 12, XkA, false);
  ASSERT_GE(WaitFor(*B, TBackendEventKind::KeyUp, From), 0);
  std::vector<bool> Repeats;
  for (std::size_t I = From; I < Rec.Events.size(); ++I)
    if (Rec.Events[I].Kind == TBackendEventKind::KeyDown) Repeats.push_back(Rec.Events[I].Repeat);
  EXPECT_EQ(Repeats, (std::vector<bool>{false, true}));

  // Buttons: X numbers 1 left, 2 middle, 3 right; screen coordinates.
  From = Rec.Events.size();
  ASSERT_TRUE(X11SendButton(*B, 12, 3, 4, 6, true));
  int Down = WaitFor(*B, TBackendEventKind::MouseDown, From);
  ASSERT_GE(Down, 0);
  EXPECT_EQ(Rec.Events[Down].Button, 2);
  EXPECT_EQ(Rec.Events[Down].X, 34);
  EXPECT_EQ(Rec.Events[Down].Y, 46);
  ASSERT_TRUE(X11SendButton(*B, 12, 3, 4, 6, false));
  ASSERT_GE(WaitFor(*B, TBackendEventKind::MouseUp, From), 0);

  // Two quick left presses make a double click; a third starts over.
  From = Rec.Events.size();
  for (int I = 0; I < 3; ++I) {
    X11SendButton(*B, 12, 1, 10, 10, true);
    X11SendButton(*B, 12, 1, 10, 10, false);
  }
  std::vector<int> Clicks;
  for (int I = 0; I < 100 && Clicks.size() < 3; ++I) {
    B->PumpEvents(true, 20);
    Clicks.clear();
    for (std::size_t J = From; J < Rec.Events.size(); ++J)
      if (Rec.Events[J].Kind == TBackendEventKind::MouseDown) Clicks.push_back(Rec.Events[J].Clicks);
  }
  EXPECT_EQ(Clicks, (std::vector<int>{1, 2, 1}));

  // The wheel: button 4 away from the user, 5 towards; releases say nothing.
  From = Rec.Events.size();
  X11SendButton(*B, 12, 4, 1, 1, true);
  X11SendButton(*B, 12, 4, 1, 1, false);
  X11SendButton(*B, 12, 5, 1, 1, true);
  int W1 = WaitFor(*B, TBackendEventKind::MouseWheel, From);
  ASSERT_GE(W1, 0);
  int W2 = WaitFor(*B, TBackendEventKind::MouseWheel, static_cast<std::size_t>(W1) + 1);
  ASSERT_GE(W2, 0);
  EXPECT_EQ(Rec.Events[W1].Delta, 120);
  EXPECT_EQ(Rec.Events[W2].Delta, -120);
}

TEST_F(X11Backend, BoundsChangedElsewhereAreReportedAndOurOwnAreNot) {
  auto B = Open();
  ASSERT_TRUE(B);
  auto S = Shown(*B, 13, 10, 20, 60, 40);
  std::size_t From = Rec.Events.size();
  S->SetBounds(15, 25, 70, 50);  // win/ already knows: no echo
  for (int I = 0; I < 10; ++I) B->PumpEvents(true, 10);
  for (std::size_t I = From; I < Rec.Events.size(); ++I) EXPECT_NE(Rec.Events[I].Kind, TBackendEventKind::Resized);
  ASSERT_TRUE(X11MoveWindowExternally(*B, 13, 100, 110, 120, 130));
  int R = WaitFor(*B, TBackendEventKind::Resized, From);
  ASSERT_GE(R, 0);
  EXPECT_EQ(Rec.Events[R].Surface, 13u);
  EXPECT_EQ(Rec.Events[R].X, 100);
  EXPECT_EQ(Rec.Events[R].Y, 110);
  EXPECT_EQ(Rec.Events[R].Width, 120);
  EXPECT_EQ(Rec.Events[R].Height, 130);
}

TEST_F(X11Backend, WakeEndsAWaitingPump) {
  auto B = Open();
  ASSERT_TRUE(B);
  std::thread T([&] { B->Wake(); });
  T.join();
  auto Start = B->TickCount();
  B->PumpEvents(true, 5000);
  EXPECT_LT(B->TickCount() - Start, 4000u);
}

TEST_F(X11Backend, ClipboardRoundTripBetweenTwoConnections) {
  auto Owner = Open();
  auto Reader = Open();
  ASSERT_TRUE(Owner && Reader);
  const std::string Private("\x00\x01\xFFzel", 6);
  // Larger than one plain request: read back in several parts.
  std::string Big(3 << 20, '\0');
  for (std::size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<char>(I * 7 + I / 4096);
  Owner->ClaimClipboard({"text/plain;charset=utf-8", "Zel Component Data", "Zel Big Data"},
                        [&](const std::string& Format, std::string& Data) {
                          if (Format == "text/plain;charset=utf-8") Data = "h\xC3\xA9llo";
                          else if (Format == "Zel Component Data") Data = Private;
                          else if (Format == "Zel Big Data") Data = Big;
                          else return false;
                          return true;
                        });
  // The owner answers from its own loop, as another program would.
  std::atomic<bool> Stop{false};
  std::thread Serve([&] {
    while (!Stop) Owner->PumpEvents(true, 10);
  });
  std::vector<std::string> Formats = Reader->ForeignClipboardFormats();
  std::string Text, Data, None, BigRead;
  bool GotText = Reader->ReadForeignClipboard("text/plain;charset=utf-8", Text);
  bool GotData = Reader->ReadForeignClipboard("Zel Component Data", Data);
  bool GotOther = Reader->ReadForeignClipboard("Not Offered", None);
  bool GotBig = Reader->ReadForeignClipboard("Zel Big Data", BigRead);
  Stop = true;
  Serve.join();
  EXPECT_EQ(Formats,
            (std::vector<std::string>{"text/plain;charset=utf-8", "Zel Component Data", "Zel Big Data"}));
  EXPECT_TRUE(GotBig);
  EXPECT_TRUE(BigRead == Big) << BigRead.size();
  EXPECT_TRUE(GotText);
  EXPECT_EQ(Text, "h\xC3\xA9llo");
  EXPECT_TRUE(GotData);
  EXPECT_EQ(Data, Private);
  EXPECT_FALSE(GotOther);

  // Giving the clipboard up leaves nothing to read; the owner's own reads see no
  // foreign data either (win/ answers those from its own copy).
  std::string Own;
  EXPECT_FALSE(Owner->ReadForeignClipboard("text/plain;charset=utf-8", Own));
  Owner->ClaimClipboard({}, nullptr);
  EXPECT_FALSE(Reader->ReadForeignClipboard("text/plain;charset=utf-8", Text));
  EXPECT_TRUE(Reader->ForeignClipboardFormats().empty());
}

std::vector<MSG>& Seen() {
  static std::vector<MSG> V;
  return V;
}
LRESULT RecordingProc(HWND H, UINT Msg, WPARAM WP, LPARAM LP) {
  if (Msg == WM_KEYDOWN || Msg == WM_KEYUP || Msg == WM_CHAR || Msg == WM_LBUTTONDOWN) {
    MSG M{};
    M.hwnd = H;
    M.message = Msg;
    M.wParam = WP;
    M.lParam = LP;
    Seen().push_back(M);
  }
  return DefWindowProcW(H, Msg, WP, LP);
}

// Through the whole path: X event, backend event, win/'s queue, the window procedure.
TEST_F(X11Backend, AWindowGetsTypedKeysOnceAndClicksInClientCoordinates) {
  InstallBackend(Open());
  WNDCLASSW Cls;
  Cls.lpfnWndProc = &RecordingProc;
  Cls.lpszClassName = u"X11TestWindow";
  RegisterClassW(&Cls);
  HWND H = CreateWindowExW(0, u"X11TestWindow", u"x11 test", WS_POPUP, 20, 30, 120, 90, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_TRUE(H);
  ShowWindow(H, SW_SHOW);
  SetFocus(H);
  const std::uintptr_t Cookie = HandleId(H);
  auto RunUntil = [&](UINT Msg, std::size_t Count) {
    for (int I = 0; I < 200; ++I) {
      MSG M;
      while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&M);
        DispatchMessageW(&M);
      }
      if (std::count_if(Seen().begin(), Seen().end(), [&](const MSG& S) { return S.message == Msg; }) >=
          static_cast<long>(Count))
        return true;
      CurrentBackend().PumpEvents(true, 10);
    }
    return false;
  };
  ASSERT_TRUE(X11SendKey(CurrentBackend(), Cookie, XkA, true));
  ASSERT_TRUE(X11SendKey(CurrentBackend(), Cookie, XkA, false));
  ASSERT_TRUE(X11SendKey(CurrentBackend(), Cookie, XkShiftL, true));
  ASSERT_TRUE(X11SendKey(CurrentBackend(), Cookie, XkA, true, XShiftMask));
  ASSERT_TRUE(X11SendKey(CurrentBackend(), Cookie, XkA, false, XShiftMask));
  ASSERT_TRUE(X11SendKey(CurrentBackend(), Cookie, XkShiftL, false, XShiftMask));
  // A character the US layout does not have comes as text, its key as processed.
  ASSERT_TRUE(X11BindSpareKey(CurrentBackend(), XkEacute));
  ASSERT_TRUE(X11SendKey(CurrentBackend(), Cookie, XkEacute, true));
  ASSERT_TRUE(X11SendKey(CurrentBackend(), Cookie, XkEacute, false));
  EXPECT_TRUE(RunUntil(WM_KEYUP, 4));
  ASSERT_TRUE(X11SendButton(CurrentBackend(), Cookie, 1, 7, 9, true));
  EXPECT_TRUE(RunUntil(WM_LBUTTONDOWN, 1));
  std::u16string Chars;
  int Downs = 0, Processed = 0;
  for (const MSG& M : Seen()) {
    if (M.message == WM_CHAR) Chars.push_back(static_cast<Char>(M.wParam));
    if (M.message == WM_KEYDOWN && M.wParam == 'A') ++Downs;
    if (M.message == WM_KEYDOWN && M.wParam == VK_PROCESSKEY) ++Processed;
    if (M.message == WM_LBUTTONDOWN) {
      EXPECT_EQ(static_cast<SHORT>(LOWORD(M.lParam)), 7);
      EXPECT_EQ(static_cast<SHORT>(HIWORD(M.lParam)), 9);
    }
  }
  EXPECT_EQ(Downs, 2);
  EXPECT_EQ(Processed, 1);
  // One character a key (the X text and win/'s own translation never both arrive),
  // with the shift state the key was typed in though all came in one batch.
  EXPECT_EQ(Chars, u"aA\u00E9");
  DestroyWindow(H);
  InstallBackend(CreateHeadlessBackend());
}

}  // namespace
