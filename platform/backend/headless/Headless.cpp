/*
 * Simulates a display in memory: surfaces are records keyed by cookie, time is an atomic counter,
 * and input is made up by the injection functions. An injected event goes to the installed sink,
 * which then runs its pending messages before the call returns; with no sink, the event is
 * dropped. The clock and the state are static, so headless backends share them and they outlast
 * any one backend.
 */
#include "platform/backend/headless/Headless.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

// The virtual clock starts well above zero so code that treats 0 as "never" works.
std::atomic<std::uint64_t> GClock{100000};

struct THeadlessState {
  std::mutex Lock;
  TModalAnswerHook Hook;
  std::vector<THeadlessMessageBox> Boxes;
  std::map<std::uintptr_t, THeadlessSurfaceState> Surfaces;
  int PointerX = 0, PointerY = 0;
  // Button bits now held down, kept between injections so that later mouse events report them as
  // modifiers.
  unsigned Buttons = 0;
};

THeadlessState& State() {
  static THeadlessState S;
  return S;
}

class THeadlessSurface : public TBackendSurface {
 public:
  explicit THeadlessSurface(const TSurfaceParams& P) : FCookie(P.Cookie) {
    std::lock_guard<std::mutex> L(State().Lock);
    auto& S = State().Surfaces[FCookie];
    // The initialiser is positional, so it must follow the field order of THeadlessSurfaceState. A
    // surface starts hidden with no presents, and a record left under the same cookie is
    // overwritten.
    S = THeadlessSurfaceState{P.X, P.Y, P.Width, P.Height, false, P.Title, 0, P.Style, {}};
  }
  ~THeadlessSurface() override {
    std::lock_guard<std::mutex> L(State().Lock);
    State().Surfaces.erase(FCookie);
  }
  void SetBounds(int X, int Y, int Width, int Height) override {
    Edit([&](THeadlessSurfaceState& S) {
      S.X = X;
      S.Y = Y;
      S.Width = Width;
      S.Height = Height;
    });
  }
  void SetVisible(bool Visible) override {
    Edit([&](THeadlessSurfaceState& S) { S.Visible = Visible; });
  }
  void SetTitle(const std::u16string& Title) override {
    Edit([&](THeadlessSurfaceState& S) { S.Title = Title; });
  }
  void Present(const std::uint32_t*, int, int, int, int, int, int, int) override {
    // The pixels are ignored; tests can only see how often a surface was presented.
    Edit([&](THeadlessSurfaceState& S) { ++S.Presents; });
  }
  void Raise() override {}
  void SetCursorShape(TSurfaceCursor) override {}
  void SetStyle(const TSurfaceStyle& Style) override {
    Edit([&](THeadlessSurfaceState& S) { S.Style = Style; });
  }
  void SetIcon(const std::vector<TIconImage>& Images) override {
    Edit([&](THeadlessSurfaceState& S) { S.Icon = Images; });
  }

 private:
  // Runs Fn on this surface's record under the lock, or does nothing if the record is gone. The
  // mutex is not recursive, so Fn must not call anything that takes it again.
  template <class F>
  void Edit(F&& Fn) {
    std::lock_guard<std::mutex> L(State().Lock);
    auto It = State().Surfaces.find(FCookie);
    if (It != State().Surfaces.end()) Fn(It->second);
  }
  std::uintptr_t FCookie;
};

class THeadlessBackend : public TBackend {
 public:
  const char* Name() const override { return "headless"; }
  bool IsHeadless() const override { return true; }
  std::uint64_t TickCount() override { return GClock.load(); }
  // Sleeping passes virtual time; timers that fall due meanwhile are not run
  // (a sleeping thread runs no message loop), they are pending afterwards.
  void Sleep(std::uint32_t Ms) override { GClock.fetch_add(Ms); }
  void ScreenSize(int& Width, int& Height) override {
    Width = 1280;
    Height = 1024;
  }
  std::unique_ptr<TBackendSurface> CreateSurface(const TSurfaceParams& Params) override {
    return std::make_unique<THeadlessSurface>(Params);
  }
  bool PumpEvents(bool, std::uint32_t) override { return false; }
  void Wake() override {}
  void ClaimClipboard(const std::vector<std::string>&, TClipboardProvider) override {}
  bool ReadForeignClipboard(const std::string&, std::string&) override { return false; }
  std::vector<std::string> ForeignClipboardFormats() override { return {}; }
  int ModalOpening(const TModalRequest& Request) override {
    // The hook is copied under the lock but called without it, because it may open another modal
    // window or replace the hook, and both take the same lock.
    TModalAnswerHook Hook;
    {
      std::lock_guard<std::mutex> L(State().Lock);
      Hook = State().Hook;
    }
    int Answer = Hook ? Hook(Request) : 0;
    if (Request.Kind == 0) {
      std::lock_guard<std::mutex> L(State().Lock);
      // Recorded once the answer is known, so a box opened from inside the hook is listed before
      // this one.
      State().Boxes.push_back({Request.Text, Request.Caption, Request.Type, Answer});
    }
    return Answer;
  }
};

void Deliver(const TBackendEvent& E) {
  if (IBackendSink* Sink = BackendSink()) {
    Sink->BackendEvent(E);
    Sink->RunPending();
  }
}

// Updates the held buttons before building the event, so a press carries its own bit and a release
// does not. Left down gives Modifiers 8, right down then gives 24, and left up leaves 16. Button
// 0, used for moves, changes no bit.
void Mouse(TBackendEventKind Kind, int X, int Y, int Button, int Clicks = 1) {
  auto& S = State();
  unsigned Bit = Button == 1 ? bkLeftButton : Button == 2 ? bkRightButton : Button == 3 ? bkMiddleButton : 0;
  if (Kind == TBackendEventKind::MouseDown) S.Buttons |= Bit;
  if (Kind == TBackendEventKind::MouseUp) S.Buttons &= ~Bit;
  S.PointerX = X;
  S.PointerY = Y;
  TBackendEvent E;
  E.Kind = Kind;
  E.X = X;
  E.Y = Y;
  E.Button = Button;
  E.Clicks = Clicks;
  E.Modifiers = S.Buttons;
  Deliver(E);
}

}  // namespace

std::unique_ptr<TBackend> CreateHeadlessBackend() { return std::make_unique<THeadlessBackend>(); }

// With the clock at 100000 and a timer due every 100 ms, advancing by 250 stops at 100100 and
// 100200. The next due time, 100300, is past the target, so the clock ends at 100250 and the
// messages run once more.
void AdvanceClock(std::uint32_t Milliseconds) {
  const std::uint64_t Target = GClock.load() + Milliseconds;
  IBackendSink* Sink = BackendSink();
  if (Sink) {
    // Step to each due time so periodic timers fire once per interval.
    for (;;) {
      std::uint64_t Due = Sink->NextDueTime();
      // Also ends the loop when there is no timer, since the sink then reports UINT64_MAX.
      if (Due > Target) break;
      // A timer that is already overdue must not turn the clock back.
      if (Due > GClock.load()) GClock.store(Due);
      Sink->RunPending();
      // A timer that is due but whose message is still queued (its handler did
      // not run, e.g. a blocked loop) must not spin here: the sink reports the
      // next due time after the current clock in that case.
      if (Sink->NextDueTime() <= GClock.load()) break;
    }
  }
  GClock.store(Target);
  if (Sink) Sink->RunPending();
}

std::uint64_t HeadlessTime() { return GClock.load(); }

void SetModalAnswerHook(TModalAnswerHook Hook) {
  std::lock_guard<std::mutex> L(State().Lock);
  State().Hook = std::move(Hook);
}

// Refers to the live list: a later message box or a clear changes it under the caller, so copy
// what must be kept.
const std::vector<THeadlessMessageBox>& HeadlessMessageBoxes() { return State().Boxes; }
void ClearHeadlessMessageBoxes() {
  std::lock_guard<std::mutex> L(State().Lock);
  State().Boxes.clear();
}

void InjectMouseMove(int X, int Y) { Mouse(TBackendEventKind::MouseMove, X, Y, 0); }
void InjectMouseDown(int X, int Y, int Button) { Mouse(TBackendEventKind::MouseDown, X, Y, Button); }
void InjectMouseUp(int X, int Y, int Button) { Mouse(TBackendEventKind::MouseUp, X, Y, Button); }
void InjectClick(int X, int Y, int Button) {
  InjectMouseMove(X, Y);
  InjectMouseDown(X, Y, Button);
  InjectMouseUp(X, Y, Button);
}
// Sends move, down, up, down, up; only the second press has Clicks set to 2.
void InjectDoubleClick(int X, int Y, int Button) {
  InjectClick(X, Y, Button);
  Mouse(TBackendEventKind::MouseDown, X, Y, Button, 2);
  InjectMouseUp(X, Y, Button);
}
void InjectWheel(int X, int Y, int Delta) {
  TBackendEvent E;
  E.Kind = TBackendEventKind::MouseWheel;
  E.X = X;
  E.Y = Y;
  E.Delta = Delta;
  E.Modifiers = State().Buttons;
  Deliver(E);
}
// Bypasses Mouse, so the held buttons are not updated and each event carries just the modifiers
// its caller set.
void InjectBatch(const std::vector<TBackendEvent>& Events) {
  IBackendSink* Sink = BackendSink();
  if (!Sink) return;
  for (const TBackendEvent& E : Events) Sink->BackendEvent(E);
  Sink->RunPending();
}
TBackendEvent KeyEvent(unsigned VirtualKey, bool Down) {
  TBackendEvent E;
  E.Kind = Down ? TBackendEventKind::KeyDown : TBackendEventKind::KeyUp;
  E.Key = VirtualKey;
  return E;
}
// Modifiers stays 0 even while Shift is held; the sink learns of Shift from its own key events.
void InjectKeyDown(unsigned VirtualKey, bool Repeat) {
  TBackendEvent E;
  E.Kind = TBackendEventKind::KeyDown;
  E.Key = VirtualKey;
  E.Repeat = Repeat;
  Deliver(E);
}
void InjectKeyUp(unsigned VirtualKey) {
  TBackendEvent E;
  E.Kind = TBackendEventKind::KeyUp;
  E.Key = VirtualKey;
  Deliver(E);
}
void InjectKey(unsigned VirtualKey) {
  InjectKeyDown(VirtualKey);
  InjectKeyUp(VirtualKey);
}
void InjectText(const std::u16string& Text) {
  TBackendEvent E;
  E.Kind = TBackendEventKind::Text;
  E.Text = Text;
  Deliver(E);
}
// Sends the composition text alone; start and end events have to go through InjectEvent.
void InjectImeComposition(const std::u16string& Text, int Cursor) {
  TBackendEvent E;
  E.Kind = TBackendEventKind::ImeComposition;
  E.Text = Text;
  E.Cursor = Cursor;
  Deliver(E);
}
void InjectImeCommit(const std::u16string& Text) {
  TBackendEvent E;
  E.Kind = TBackendEventKind::ImeCommit;
  E.Text = Text;
  Deliver(E);
}
// Only asks for the close: the surface's record stays until its surface object is destroyed.
void InjectClose(std::uintptr_t Surface) {
  TBackendEvent E;
  E.Kind = TBackendEventKind::Close;
  E.Surface = Surface;
  Deliver(E);
}
void InjectEvent(const TBackendEvent& Event) { Deliver(Event); }

// Copies the record under the lock, so Out is a snapshot; for an unknown cookie Out is left as it
// was.
bool HeadlessSurfaceState(std::uintptr_t Cookie, THeadlessSurfaceState& Out) {
  std::lock_guard<std::mutex> L(State().Lock);
  auto It = State().Surfaces.find(Cookie);
  if (It == State().Surfaces.end()) return false;
  Out = It->second;
  return true;
}
