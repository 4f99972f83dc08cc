// Input routing: backend events become queued mouse and keyboard messages, with
// hit testing, capture, activation on click, double clicks and the key state.
#include <algorithm>

#include "platform/backend/Backend.h"
#include "platform/backend/BackendKeys.h"
#include "platform/win/Imm.h"
#include "platform/win/WinManagerState.h"
#include "platform/win/Windows.h"

using namespace wininternal;

namespace {

// Turns backend events into window messages and keeps two views of the keyboard: Keys, which
// follows events as they arrive, and SyncKeys, which follows messages as they are retrieved.
// HandleBackendEvent passes mouse and key events to Mouse and Key, which update Keys, choose a
// target and queue the result through Post. InputMessageRetrieved later applies each input message
// to SyncKeys, and once no input is waiting the two views are made equal again. The character and
// scan code tables below serve both the event side and the public keyboard calls, so translation
// agrees in both directions.
void Post(HWND H, UINT Msg, WPARAM WP, LPARAM LP, TPoint Pt) {
  auto& S = WS();
  MSG M;
  M.hwnd = H;
  M.message = Msg;
  M.wParam = WP;
  M.lParam = LP;
  M.time = GetTickCount();
  M.pt = Pt;
  std::lock_guard<std::mutex> L(S.QueueLock);
  // A move directly behind another move for the same window replaces it, so a slow reader sees
  // just the latest position. Any other message in between stops the merging, which keeps moves in
  // order with clicks.
  if (Msg == WM_MOUSEMOVE && !S.Posted.empty() && S.Posted.back().message == WM_MOUSEMOVE && S.Posted.back().hwnd == H) {
    S.Posted.back() = M;
    return;
  }
  S.Posted.push_back(M);
}

// Builds the button and modifier mask from Keys, the live state, so it describes the moment the
// message is queued and not the moment it is read.
WPARAM MouseKeys() {
  auto& K = WS().Keys;
  WPARAM R = 0;
  if (K[VK_LBUTTON] & 0x80) R |= MK_LBUTTON;
  if (K[VK_RBUTTON] & 0x80) R |= MK_RBUTTON;
  if (K[VK_MBUTTON] & 0x80) R |= MK_MBUTTON;
  if (K[VK_SHIFT] & 0x80) R |= MK_SHIFT;
  if (K[VK_CONTROL] & 0x80) R |= MK_CONTROL;
  return R;
}

// The window that gets mouse input at a screen point and its hit-test code: the
// deepest window there whose WM_NCHITTEST is not HTTRANSPARENT.
HWND MouseTarget(TPoint P, int& Hit) {
  // Windows that answered HTTRANSPARENT are collected here and the search starts again from the
  // top without them, so the point falls through to a sibling, the parent or another top-level
  // window. The guard ends the search after 64 rounds.
  std::vector<HWND> Skip;
  for (int Guard = 0; Guard < 64; ++Guard) {
    HWND H = nullptr;
    {
      // WindowFromPoint, skipping the transparent ones found so far.
      TWindow* Found = nullptr;
      for (TWindow* T : WS().TopLevels) {
        if (!(T->Style & WS_VISIBLE) || std::find(Skip.begin(), Skip.end(), T->Handle) != Skip.end()) continue;
        if (PtInRect(T->Rect, P)) {
          // Region tests take coordinates relative to the window's own corner, so a point in the
          // rectangle but outside the region goes on to the next window.
          if (T->WindowRgn && !PtInRegion(T->WindowRgn, P.X - T->Rect.Left, P.Y - T->Rect.Top)) continue;
          Found = T;
          break;
        }
      }
      while (Found) {
        TPoint C = ScreenToClient(Found->Handle, P);
        // Children are looked at only inside the client area; a point on the frame belongs to the
        // window itself.
        if (!PtInRect(Rect(0, 0, Found->Client.Width(), Found->Client.Height()), C)) break;
        TWindow* Next = nullptr;
        for (TWindow* Ch : Found->Children) {
          // A disabled child is passed over, so its parent receives the mouse instead.
          if (!(Ch->Style & WS_VISIBLE) || (Ch->Style & WS_DISABLED)) continue;
          if (std::find(Skip.begin(), Skip.end(), Ch->Handle) != Skip.end()) continue;
          if (!PtInRect(Ch->Rect, C)) continue;
          if (Ch->WindowRgn && !PtInRegion(Ch->WindowRgn, C.X - Ch->Rect.Left, C.Y - Ch->Rect.Top)) continue;
          Next = Ch;
          break;
        }
        if (!Next) break;
        Found = Next;
      }
      H = Found ? Found->Handle : nullptr;
    }
    if (!H) return nullptr;
    TWindow* W = FindWindowRec(H);
    // A disabled top-level window is not asked for a hit test. It is returned with HTERROR, which
    // Mouse uses on a press to bring its enabled popup forward.
    if (W && !W->Parent && (W->Style & WS_DISABLED)) {
      Hit = HTERROR;
      return H;
    }
    Hit = static_cast<int>(SendMessageW(H, WM_NCHITTEST, 0, PointToLParam(P.X, P.Y)));
    // The hit test runs window code, which may have destroyed the window, so the handle is checked
    // before it is returned.
    if (Hit != HTTRANSPARENT) return IsWindow(H) ? H : nullptr;
    Skip.push_back(H);
  }
  return nullptr;
}

constexpr std::uintptr_t kHoverTimer = 0x4F01;

void ArmHover() {
  auto& S = WS();
  // The callback kills its own timer and clears TME_HOVER, so one request gives at most one hover
  // message. It reads the tracking state afresh because that may have changed since the timer was
  // set.
  SetInternalTimer(kHoverTimer, S.HoverTime, [](TTimer&) {
    auto& St = WS();
    KillInternalTimer(kHoverTimer);
    if (!St.MouseTracked || !(St.MouseTrackFlags & TME_HOVER)) return;
    St.MouseTrackFlags &= ~TME_HOVER;
    TPoint C = ScreenToClient(St.MouseTracked, St.CursorPos);
    Post(St.MouseTracked, (St.MouseTrackFlags & TME_NONCLIENT) ? WM_NCMOUSEHOVER : WM_MOUSEHOVER, MouseKeys(),
         PointToLParam(C.X, C.Y), St.CursorPos);
  });
}

UINT ButtonMsg(int Button, int Kind /*0 down 1 up 2 dbl*/, bool NC) {
  static const UINT Client[3][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                    {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                                    {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
  int B = std::clamp(Button, 1, 3) - 1;
  UINT M = Client[B][Kind];
  // The non-client messages follow WM_NCMOUSEMOVE in the same order as the client ones follow
  // WM_MOUSEMOVE, so a shift is enough: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1, which is
  // WM_NCLBUTTONDOWN.
  return NC ? M - WM_MOUSEMOVE + WM_NCMOUSEMOVE : M;
}

bool IsInputMessage(UINT Msg) {
  return (Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST) || (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST) ||
         (Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK);
}
// Input is still waiting in the queue (QueueLock held).
bool InputQueued() {
  for (const MSG& M : WS().Posted)
    if (IsInputMessage(M.message)) return true;
  return false;
}
// Brings the message-time view level with the live one. It is right only when no input message is
// waiting, because otherwise GetKeyState would report keys whose messages have not been read yet.
void CatchUpKeys() {
  auto& S = WS();
  std::copy_n(S.Keys, 256, S.SyncKeys);
}

void Mouse(const TBackendEvent& E) {
  auto& S = WS();
  TPoint P{E.X, E.Y};
  if (S.CursorClipped) {
    // Right and Bottom are exclusive, so a clip from 10 to 20 lets the cursor reach 19. The inner
    // max keeps the upper bound from falling below the lower one for an empty clip, which
    // std::clamp requires.
    P.X = std::clamp(P.X, S.CursorClip.Left, std::max(S.CursorClip.Left, S.CursorClip.Right - 1));
    P.Y = std::clamp(P.Y, S.CursorClip.Top, std::max(S.CursorClip.Top, S.CursorClip.Bottom - 1));
  }
  S.CursorPos = P;
  int VK = E.Button == 1 ? VK_LBUTTON : E.Button == 2 ? VK_RBUTTON : VK_MBUTTON;
  if (E.Kind == TBackendEventKind::MouseDown) S.Keys[VK] |= 0x80;
  if (E.Kind == TBackendEventKind::MouseUp) S.Keys[VK] &= static_cast<BYTE>(~0x80);

  // While a tracker is set it takes the whole mouse stream: moves and releases go to it, presses
  // and wheel turns are dropped, and nothing is queued for windows.
  if (S.Tracker) {
    // A tracker takes the mouse as a loop of its own would: what it asks of the key
    // state is this event's (when nothing older waits in the queue).
    {
      std::lock_guard<std::mutex> L(S.QueueLock);
      if (!InputQueued()) CatchUpKeys();
    }
    if (E.Kind == TBackendEventKind::MouseMove) {
      // The call goes through a local copy, so the tracker stays alive even if Move changes or
      // resets S.Tracker.
      auto T = S.Tracker;
      T->Move(P);
    }
    if (E.Kind == TBackendEventKind::MouseUp) {
      // The slot is emptied before Up runs, so Up can install a new tracker without it being wiped
      // afterwards, and input handled during Up is routed normally.
      auto T = std::move(S.Tracker);
      S.Tracker.reset();
      T->Up(P);
    }
    return;
  }

  if (E.Kind == TBackendEventKind::MouseWheel) {
    // The wheel follows the keyboard focus, or the active window without one, and not the window
    // under the cursor. The position is sent in screen coordinates, and a delta of -120 travels as
    // 0xFF88 in the high word.
    HWND T = S.Focus ? S.Focus : S.Active;
    if (T) Post(T, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeys()), static_cast<WORD>(static_cast<SHORT>(E.Delta))),
                PointToLParam(P.X, P.Y), P);
    return;
  }

  HWND Target;
  int Hit = HTCLIENT;
  // With capture there is no hit test and Hit stays HTCLIENT, so the capturing window gets client
  // messages even for points outside it, where the coordinates may be negative.
  if (S.Capture) {
    Target = S.Capture;
  } else {
    Target = MouseTarget(P, Hit);
  }
  // Tracking ends when the target changes or when the mouse crosses between the client and
  // non-client parts of the same window. The comparison is true when client tracking meets a
  // non-client hit, or non-client tracking a client hit.
  if (S.MouseTracked && (S.MouseTracked != Target || (Hit == HTCLIENT) == ((S.MouseTrackFlags & TME_NONCLIENT) != 0))) {
    HWND Left = S.MouseTracked;
    // Cleared before the leave message is queued, so leaving is reported once and the window has
    // to call TrackMouseEvent again to hear of the next one.
    S.MouseTracked = nullptr;
    KillInternalTimer(kHoverTimer);
    Post(Left, (S.MouseTrackFlags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, P);
  } else if (S.MouseTracked && (S.MouseTrackFlags & TME_HOVER) && E.Kind == TBackendEventKind::MouseMove) {
    // Each move arms the timer again, since a hover means the mouse has rested for the whole hover
    // time.
    ArmHover();
  }
  if (!Target) return;
  if (E.Kind == TBackendEventKind::MouseMove) {
    if (!S.Capture) SendMessageW(Target, WM_SETCURSOR, reinterpret_cast<WPARAM>(Target), MAKELPARAM(static_cast<WORD>(Hit), WM_MOUSEMOVE));
    // The cursor message is sent synchronously, and its handler may destroy the window.
    if (!IsWindow(Target)) return;
    if (Hit == HTCLIENT) {
      TPoint C = ScreenToClient(Target, P);
      Post(Target, WM_MOUSEMOVE, MouseKeys(), PointToLParam(C.X, C.Y), P);
    } else if (Hit != HTERROR) {
      Post(Target, WM_NCMOUSEMOVE, static_cast<WPARAM>(Hit), PointToLParam(P.X, P.Y), P);
    }
    return;
  }

  bool Down = E.Kind == TBackendEventKind::MouseDown;
  if (Down && Hit == HTERROR) {
    SendMessageW(Target, WM_SETCURSOR, reinterpret_cast<WPARAM>(Target), MAKELPARAM(static_cast<WORD>(HTERROR), ButtonMsg(E.Button, 0, false)));
    // A click on a window disabled by a modal one brings the modal one forward.
    if (HWND Popup = GetWindow(Target, GW_ENABLEDPOPUP)) SetActiveWindow(Popup);
    return;
  }
  if (Down && !S.Capture) {
    TWindow* W = FindWindowRec(Target);
    TWindow* R = W ? Root(W) : nullptr;
    // Only a press in a root window that is not yet active asks about activation, and
    // WS_EX_NOACTIVATE roots are left alone. The question goes to the window under the mouse, with
    // the root in WParam.
    if (R && R->Handle != S.Active && !(R->ExStyle & WS_EX_NOACTIVATE)) {
      LRESULT MA = SendMessageW(Target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(R->Handle),
                                MAKELPARAM(static_cast<WORD>(Hit), ButtonMsg(E.Button, 0, false)));
      // Zero, the answer of a window that has no opinion, counts as consent to activate.
      if (MA == MA_ACTIVATE || MA == MA_ACTIVATEANDEAT || MA == 0) {
        // The flag is up only while SetActiveWindow runs, so code reached from there can tell
        // activation by a click from other kinds.
        S.ClickActivating = true;
        SetActiveWindow(R->Handle);
        S.ClickActivating = false;
      }
      // The two "eat" answers end here: the press is not queued and is not remembered as the first
      // half of a double click.
      if (MA == MA_ACTIVATEANDEAT || MA == MA_NOACTIVATEANDEAT) return;
      if (!IsWindow(Target)) return;
    }
    SendMessageW(Target, WM_SETCURSOR, reinterpret_cast<WPARAM>(Target), MAKELPARAM(static_cast<WORD>(Hit), ButtonMsg(E.Button, 0, false)));
    if (!IsWindow(Target)) return;
  }
  int Kind = Down ? 0 : 1;
  if (Down) {
    // Double clicks: a second press within the double-click time and distance on
    // the same window; only classes with CS_DBLCLKS (and the non-client area) see them.
    DWORD Now = GetTickCount();
    // Comparing message numbers checks the button and the client or non-client area together, so a
    // left press followed by a right press is not a double click.
    UINT DownMsg = ButtonMsg(E.Button, 0, Hit != HTCLIENT);
    // LastWasDouble keeps a third quick press from pairing with the second: three fast presses
    // give down, double, down. The time difference is unsigned and so stays right when the tick
    // count wraps, and the allowed rectangle is centred on the earlier press, hence the halves.
    bool Dbl = !S.LastWasDouble && S.LastClickWnd == Target && S.LastClickMsg == DownMsg &&
               Now - S.LastClickTime <= GetDoubleClickTime() &&
               std::abs(P.X - S.LastClickPos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(P.Y - S.LastClickPos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    TWindow* W = FindWindowRec(Target);
    if (Dbl && (Hit != HTCLIENT || (W && (W->Class->Info.style & CS_DBLCLKS)))) Kind = 2;
    // Recorded from Dbl and not from Kind, so the pairing runs the same for classes without
    // CS_DBLCLKS, which just see two plain presses.
    S.LastWasDouble = Dbl;
    S.LastClickWnd = Target;
    S.LastClickMsg = DownMsg;
    S.LastClickTime = Now;
    S.LastClickPos = P;
  }
  // Client messages carry the key mask and client coordinates; non-client ones carry the hit code
  // and screen coordinates.
  if (Hit == HTCLIENT) {
    TPoint C = ScreenToClient(Target, P);
    Post(Target, ButtonMsg(E.Button, Kind, false), MouseKeys(), PointToLParam(C.X, C.Y), P);
  } else {
    Post(Target, ButtonMsg(E.Button, Kind, true), static_cast<WPARAM>(Hit), PointToLParam(P.X, P.Y), P);
  }
}

bool IsExtendedKey(UINT VK) {
  switch (VK) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT: case VK_LEFT:
    case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_RCONTROL: case VK_RMENU: case VK_DIVIDE: case VK_NUMLOCK:
      return true;
    default: return false;
  }
}

// Works on whichever key array it is given, so SetKey can use it for the live state and
// InputMessageRetrieved for the message-time state. Bit 0x80 means held and bit 0x01 is the
// toggle.
void SetKeyIn(BYTE* K, UINT VK, bool Down) {
  auto Apply = [&](UINT V) {
    if (Down) {
      // The toggle flips only when the key goes from up to down. Auto-repeat sends more presses
      // with 0x80 already set, and without the test a held Caps Lock would flicker.
      if (!(K[V] & 0x80)) K[V] ^= 0x01;  // toggle on each press
      K[V] |= 0x80;
    } else {
      K[V] &= static_cast<BYTE>(~0x80);
    }
  };
  Apply(VK);
  // The generic and the sided modifier keys go together.
  switch (VK) {
    case VK_SHIFT: Apply(VK_LSHIFT); break;
    case VK_LSHIFT: case VK_RSHIFT: Apply(VK_SHIFT); break;
    case VK_CONTROL: Apply(VK_LCONTROL); break;
    case VK_LCONTROL: case VK_RCONTROL: Apply(VK_CONTROL); break;
    case VK_MENU: Apply(VK_LMENU); break;
    case VK_LMENU: case VK_RMENU: Apply(VK_MENU); break;
    default: break;
  }
}
void SetKey(UINT VK, bool Down) { SetKeyIn(WS().Keys, VK, Down); }


// The backend names keys in the platform's numbering without seeing win/.
static_assert(bkey::Back == VK_BACK && bkey::Tab == VK_TAB && bkey::Clear == VK_CLEAR && bkey::Return == VK_RETURN &&
              bkey::Shift == VK_SHIFT && bkey::Control == VK_CONTROL && bkey::Menu == VK_MENU &&
              bkey::Pause == VK_PAUSE && bkey::Capital == VK_CAPITAL && bkey::Escape == VK_ESCAPE &&
              bkey::Space == VK_SPACE && bkey::Prior == VK_PRIOR && bkey::Next == VK_NEXT && bkey::End == VK_END &&
              bkey::Home == VK_HOME && bkey::Left == VK_LEFT && bkey::Up == VK_UP && bkey::Right == VK_RIGHT &&
              bkey::Down == VK_DOWN && bkey::Snapshot == VK_SNAPSHOT && bkey::Insert == VK_INSERT &&
              bkey::Delete == VK_DELETE && bkey::LWin == VK_LWIN && bkey::RWin == VK_RWIN && bkey::Apps == VK_APPS &&
              bkey::Numpad0 == VK_NUMPAD0 && bkey::Multiply == VK_MULTIPLY && bkey::Add == VK_ADD &&
              bkey::Separator == VK_SEPARATOR && bkey::Subtract == VK_SUBTRACT && bkey::Decimal == VK_DECIMAL &&
              bkey::Divide == VK_DIVIDE && bkey::F1 == VK_F1 && bkey::NumLock == VK_NUMLOCK &&
              bkey::Scroll == VK_SCROLL);

// The virtual key of a key event: the backend's, else the US-layout key of the
// character the key gives unshifted, else the key at that position.
UINT VirtualKeyOf(const TBackendEvent& E) {
  if (E.Key) return E.Key & 0xFF;
  // Control characters and the space are left to the scan code. The layout lookup gives the key in
  // its low byte, so the shift bits above it are masked off: 'a' gives 0x41.
  if (E.Unshifted > 0x20 && E.Unshifted < 0x100) {
    SHORT S = VkKeyScanW(E.Unshifted);
    if (S != -1) return static_cast<UINT>(S & 0xFF);
  }
  return E.ScanCode ? MapVirtualKeyW(E.ScanCode, MAPVK_VSC_TO_VK) : 0;
}

void Key(const TBackendEvent& E) {
  auto& S = WS();
  UINT VK = VirtualKeyOf(E);
  bool Down = E.Kind == TBackendEventKind::KeyDown;
  // A key sent as "processed" comes up under the key's own name.
  if (!Down && (!VK || !(S.Keys[VK] & 0x80)) && (S.Keys[VK_PROCESSKEY] & 0x80)) VK = VK_PROCESSKEY;
  // A press with no known key still goes on if it has text, because the characters can be
  // delivered without the key.
  if (!VK && (!Down || E.Text.empty())) return;
  if (Down && !E.Text.empty()) {
    // The key goes with the character its keyboard layout gives. Where the US layout
    // win/ translates keys by agrees, the key alone is enough; where it differs
    // (other layouts, dead keys, the input method) the key goes as "processed" and
    // the character as text, so it arrives once and right.
    BYTE Keys[256] = {};
    if (E.Modifiers & bkShift) Keys[VK_SHIFT] = 0x80;
    if (E.Modifiers & bkCapsLock) Keys[VK_CAPITAL] = 0x01;
    if (E.Modifiers & bkNumLock) Keys[VK_NUMLOCK] = 0x01;
    Char C = 0;
    if (!VK || !(E.Text.size() == 1 && ToUnicode(VK, 0, Keys, &C, 1, 0) == 1 && C == E.Text[0])) {
      TBackendEvent K = E;
      // TranslateMessage finds no character for VK_PROCESSKEY, so the text queued below is not
      // doubled. Clearing the text also makes the nested call skip this branch, which ends the
      // recursion after one level.
      K.Key = VK_PROCESSKEY;
      K.Text.clear();
      Key(K);
      HWND T = S.Focus ? S.Focus : S.Active;
      if (T)
        for (Char Ch : E.Text) Post(T, WM_CHAR, Ch, 1, S.CursorPos);
      return;
    }
  }
  // Must be read before SetKey, as it becomes the previous-state bit of the message. SetKey itself
  // runs even if no window takes the key, so the key state stays correct.
  bool WasDown = (S.Keys[VK] & 0x80) != 0;
  SetKey(VK, Down);
  bool Alt = (S.Keys[VK_MENU] & 0x80) != 0, Ctrl = (S.Keys[VK_CONTROL] & 0x80) != 0;
  UINT Scan = E.ScanCode ? E.ScanCode : MapVirtualKeyW(VK, MAPVK_VK_TO_VSC);
  // Packs a repeat count of 1, the scan code in bits 16 to 23, and flags: 24 extended, 29 Alt, 30
  // previously down, 31 released. A first press of the left arrow with scan code 0x4B gives
  // 0x014B0001, and its release also sets bits 30 and 31, giving 0xC14B0001.
  LPARAM LP = 1 | (static_cast<LPARAM>(Scan & 0xFF) << 16);
  if (IsExtendedKey(VK)) LP |= 1 << 24;
  if (Alt) LP |= 1 << 29;
  if (Down ? (WasDown || E.Repeat) : true) LP |= 1 << 30;
  if (!Down) LP |= static_cast<LPARAM>(1u << 31);
  // Alt together with Ctrl is how AltGr appears, so that pair stays an ordinary key. Alt itself
  // and F10 are system keys whatever else is held.
  bool Sys = (Alt && !Ctrl) || VK == VK_F10 || (VK == VK_MENU);
  HWND Target = S.Focus ? S.Focus : S.Active;
  if (!Target) return;
  if (!S.Focus) Sys = true;  // no focus: the active window gets system keys
  Post(Target, Down ? (Sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (Sys ? WM_SYSKEYUP : WM_KEYUP), VK, LP, S.CursorPos);
}

}  // namespace

namespace wininternal {

// Entry point for backend events. Windows are looked up from the surface id and checked first,
// since an event may arrive after its window is gone.
void HandleBackendEvent(const TBackendEvent& E) {
  auto& S = WS();
  switch (E.Kind) {
    case TBackendEventKind::MouseMove:
    case TBackendEventKind::MouseDown:
    case TBackendEventKind::MouseUp:
    case TBackendEventKind::MouseWheel: Mouse(E); break;
    case TBackendEventKind::KeyDown:
    case TBackendEventKind::KeyUp: Key(E); break;
    case TBackendEventKind::Text: {
      HWND T = S.Focus ? S.Focus : S.Active;
      if (!T) break;
      for (Char C : E.Text) Post(T, WM_CHAR, C, 1, S.CursorPos);
      break;
    }
    case TBackendEventKind::ImeStartComposition:
    case TBackendEventKind::ImeComposition:
    case TBackendEventKind::ImeEndComposition:
    case TBackendEventKind::ImeCommit: ImmDeliverBackendEvent(E); break;
    case TBackendEventKind::Close: {
      HWND H = HandleFromId<HWND>(E.Surface);
      // Closing is queued as a system command and not carried out here, so the window can still
      // decide what to do with it.
      if (IsWindow(H)) PostMessageW(H, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    }
    case TBackendEventKind::StateChanged: {
      HWND H = HandleFromId<HWND>(E.Surface);
      TWindow* W = FindWindowRec(H);
      // Only top-level windows have a minimized or maximized state here.
      if (!W || W->Parent) break;
      // The window manager has already placed the window; what changes here is its
      // state, and the bounds it goes back to when restored.
      const DWORD Was = W->Style & (WS_MINIMIZE | WS_MAXIMIZE);
      if (E.WindowState == TBackendEvent::Maximized && !(Was & WS_MAXIMIZE)) {
        // The restore bounds are saved only when coming from the normal state. A minimized window
        // that becomes maximized keeps the bounds saved earlier. An event without a usable size
        // falls back to the window's current rectangle.
        if (!Was) W->RestoreRect = E.Width > 0 && E.Height > 0 ? Bounds(E.X, E.Y, E.Width, E.Height) : W->Rect;
        W->Style = (W->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        SetWindowPos(H, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      } else if (E.WindowState == TBackendEvent::Minimized && !(Was & WS_MINIMIZE)) {
        if (!Was) W->RestoreRect = W->Rect;
        W->Style = (W->Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        SetWindowPos(H, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      } else if (E.WindowState == TBackendEvent::Restored && Was) {
        W->Style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        // RestoreRect is used only when leaving the maximized state; a minimized window kept its
        // rectangle, so that one is applied again.
        TRect R = (Was & WS_MAXIMIZE) ? W->RestoreRect : W->Rect;
        SetWindowPos(H, nullptr, R.Left, R.Top, R.Width(), R.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      }
      break;
    }
    case TBackendEventKind::Resized: {
      HWND H = HandleFromId<HWND>(E.Surface);
      if (IsWindow(H)) SetWindowPos(H, nullptr, E.X, E.Y, E.Width, E.Height, SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case TBackendEventKind::FocusIn: {
      HWND H = HandleFromId<HWND>(E.Surface);
      if (IsWindow(H)) SetActiveWindow(H);
      break;
    }
    case TBackendEventKind::FocusOut: {
      HWND H = HandleFromId<HWND>(E.Surface);
      // A focus loss that arrives after another window became active is ignored, or it would
      // deactivate the new one.
      if (S.Active == H) SetActiveWindow(nullptr);
      break;
    }
    case TBackendEventKind::Expose: {
      HWND H = HandleFromId<HWND>(E.Surface);
      // The whole window, from its own corner, is marked for repainting, which replaces a smaller
      // area already noted for it.
      if (TWindow* W = FindWindowRec(H)) S.Dirty[W->Id] = Rect(0, 0, W->Rect.Width(), W->Rect.Height());
      break;
    }
  }
  // Input that made no message (no window to take it) has nothing to wait for.
  std::lock_guard<std::mutex> L(S.QueueLock);
  if (!InputQueued()) CatchUpKeys();
}

// Moves SyncKeys forward by one message, so GetKeyState answers for the moment of the message
// being handled, even when later input has already changed Keys.
void InputMessageRetrieved(const MSG& M) {
  auto& S = WS();
  UINT Msg = M.message;
  if (!IsInputMessage(Msg)) return;
  if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN || Msg == WM_KEYUP || Msg == WM_SYSKEYUP) {
    SetKeyIn(S.SyncKeys, static_cast<UINT>(M.wParam & 0xFF), Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN);
  } else if (Msg != WM_CHAR && Msg != WM_SYSCHAR && Msg != WM_DEADCHAR && Msg != WM_SYSDEADCHAR) {
    // Mouse messages carry the buttons and modifiers of their time.
    bool NC = Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK;
    auto Set = [&](int VK, bool Down) {
      if (Down)
        S.SyncKeys[VK] |= 0x80;
      else
        S.SyncKeys[VK] &= static_cast<BYTE>(~0x80);
    };
    // A non-client message has a hit code in WParam, not a key mask: HTCAPTION is 2 and would read
    // as MK_RBUTTON.
    if (!NC && Msg != WM_MOUSEWHEEL) {
      Set(VK_LBUTTON, M.wParam & MK_LBUTTON);
      Set(VK_RBUTTON, M.wParam & MK_RBUTTON);
      Set(VK_MBUTTON, M.wParam & MK_MBUTTON);
    }
  }
  bool More = false;
  // The message may still be in the queue while this runs, so it is excluded by address from the
  // search for further input.
  for (const MSG& Q : S.Posted)
    if (IsInputMessage(Q.message) && &Q != &M) More = true;
  if (!More) CatchUpKeys();
}

}  // namespace wininternal

// =========================================================================================
// Keyboard

SHORT GetKeyState(int VK) {
  BYTE B = WS().SyncKeys[VK & 0xFF];
  // The held bit becomes the sign bit, so callers can test for a negative result, as
  // IsDialogMessageW does. A key that is toggled on but not held gives 1.
  return static_cast<SHORT>(((B & 0x80) ? 0x8000 : 0) | (B & 0x01));
}
// Reads the live state, which may be ahead of what GetKeyState reports while input is still
// queued.
SHORT GetAsyncKeyState(int VK) { return static_cast<SHORT>((WS().Keys[VK & 0xFF] & 0x80) ? 0x8000 : 0); }
BOOL GetKeyboardState(BYTE* K) {
  if (!K) return FALSE;
  std::copy_n(WS().SyncKeys, 256, K);
  return TRUE;
}
BOOL SetKeyboardState(const BYTE* K) {
  if (!K) return FALSE;
  // Both views: no input is waiting that this state would be older than.
  std::copy_n(K, 256, WS().SyncKeys);
  std::copy_n(K, 256, WS().Keys);
  return TRUE;
}

namespace {
// US layout: unshifted and shifted characters of the OEM keys and the digit row.
struct TOemKey {
  UINT VK;
  Char Plain, Shifted;
};
const TOemKey kOem[] = {
    {VK_OEM_1, u';', u':'},      {VK_OEM_PLUS, u'=', u'+'},  {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'},
    {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},     {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},
    {VK_OEM_5, u'\\', u'|'},     {VK_OEM_6, u']', u'}'},     {VK_OEM_7, u'\'', u'"'},    {VK_SPACE, u' ', u' '},
};
// Indexed by digit, beginning with 0: entry 2 is '@', the shifted 2. VkKeyScanW searches the same
// string in the other direction.
const char16_t kShiftDigits[] = u")!@#$%^&*(";
}  // namespace

int ToUnicode(UINT VK, UINT, const BYTE* K, Char* Buf, int Size, UINT) {
  if (!Buf || Size < 1) return 0;
  // Without a given state the message-time view is used, so a key translated late still gets the
  // Shift it was pressed with.
  const BYTE* Keys = K ? K : WS().SyncKeys;
  bool Shift = Keys[VK_SHIFT] & 0x80, Ctrl = Keys[VK_CONTROL] & 0x80, Alt = Keys[VK_MENU] & 0x80;
  bool Caps = Keys[VK_CAPITAL] & 0x01, Num = Keys[VK_NUMLOCK] & 0x01;
  Char C = 0;
  // Ctrl alone gives control characters, such as 3 for Ctrl+C, and keys not listed here give none.
  // With Alt also held the ordinary branches below apply.
  if (Ctrl && !Alt) {
    if (VK >= 'A' && VK <= 'Z') C = static_cast<Char>(VK - 'A' + 1);
    else if (VK == VK_OEM_4) C = 27;
    else if (VK == VK_OEM_5) C = 28;
    else if (VK == VK_OEM_6) C = 29;
    else if (VK == VK_RETURN) C = 10;
    else if (VK == VK_BACK) C = 127;
    else if (VK == VK_SPACE) C = u' ';
    else if (VK == VK_ESCAPE) C = 27;
    else if (VK == VK_CANCEL) C = 3;
  } else if (VK >= 'A' && VK <= 'Z') {
    // Shift and Caps Lock cancel each other out: either one gives the capital, both together give
    // the small letter, which lies 32 above it.
    C = static_cast<Char>((Shift != Caps) ? VK : VK + 32);
  } else if (VK >= '0' && VK <= '9') {
    C = Shift ? kShiftDigits[VK - '0'] : static_cast<Char>(VK);
  } else if (VK >= VK_NUMPAD0 && VK <= VK_NUMPAD9) {
    if (Num) C = static_cast<Char>(u'0' + (VK - VK_NUMPAD0));
  } else {
    switch (VK) {
      case VK_RETURN: C = 13; break;
      case VK_BACK: C = 8; break;
      case VK_TAB: C = 9; break;
      case VK_ESCAPE: C = 27; break;
      case VK_MULTIPLY: C = u'*'; break;
      case VK_ADD: C = u'+'; break;
      case VK_SUBTRACT: C = u'-'; break;
      case VK_DIVIDE: C = u'/'; break;
      case VK_DECIMAL: if (Num) C = u'.'; break;
      default:
        for (auto& O : kOem)
          if (O.VK == VK) C = Shift ? O.Shifted : O.Plain;
    }
  }
  // Zero stands for "no character", so a NUL can never be produced; the result is 0 or 1.
  if (!C) return 0;
  Buf[0] = C;
  return 1;
}

BOOL TranslateMessage(const MSG* M) {
  if (!M || (M->message != WM_KEYDOWN && M->message != WM_SYSKEYDOWN)) return FALSE;
  Char C;
  if (ToUnicode(static_cast<UINT>(M->wParam), 0, nullptr, &C, 1, 0) != 1) return FALSE;
  // A system key gives WM_SYSCHAR, which keeps Alt combinations apart from typed text. The key's
  // LParam is passed on unchanged.
  PostMessageW(M->hwnd, M->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, C, M->lParam);
  return TRUE;
}

// Reverse of ToUnicode: the key is in the low byte, with 0x100 added for Shift or 0x200 for Ctrl.
// 'A' gives 0x141 and '@' gives 0x132.
SHORT VkKeyScanW(Char C) {
  if (C >= u'a' && C <= u'z') return static_cast<SHORT>(C - 32);
  if (C >= u'A' && C <= u'Z') return static_cast<SHORT>(0x100 | C);
  if (C >= u'0' && C <= u'9') return static_cast<SHORT>(C);
  for (int I = 0; I < 10; ++I)
    if (kShiftDigits[I] == C) return static_cast<SHORT>(0x100 | (u'0' + I));
  for (auto& O : kOem) {
    if (O.Plain == C) return static_cast<SHORT>(O.VK);
    if (O.Shifted == C) return static_cast<SHORT>(0x100 | O.VK);
  }
  // These must be tested before the control range below, which also covers 8, 9 and 13; otherwise
  // Tab would come back as Ctrl+I. Code 3 does reach that range and gives 0x243, Ctrl+C.
  if (C == 13) return VK_RETURN;
  if (C == 9) return VK_TAB;
  if (C == 8) return VK_BACK;
  if (C == 27) return VK_ESCAPE;
  if (C >= 1 && C <= 26) return static_cast<SHORT>(0x200 | (C + 'A' - 1));
  return -1;
}

namespace {
// Set-1 scan codes of the US keyboard for the keys that have names.
struct TScan {
  // A null Name means the key is labelled by its own character, which works because letter and
  // digit key codes equal their capital letter or digit. No scan code appears twice, so lookups in
  // either direction agree.
  UINT VK, Scan;
  const char16_t* Name;
};
const TScan kScans[] = {
    {VK_ESCAPE, 0x01, u"Esc"}, {VK_BACK, 0x0E, u"Backspace"}, {VK_TAB, 0x0F, u"Tab"}, {VK_RETURN, 0x1C, u"Enter"},
    {VK_CONTROL, 0x1D, u"Ctrl"}, {VK_SHIFT, 0x2A, u"Shift"}, {VK_MENU, 0x38, u"Alt"}, {VK_SPACE, 0x39, u"Space"},
    {VK_CAPITAL, 0x3A, u"Caps Lock"}, {VK_F1, 0x3B, u"F1"}, {VK_F2, 0x3C, u"F2"}, {VK_F3, 0x3D, u"F3"},
    {VK_F4, 0x3E, u"F4"}, {VK_F5, 0x3F, u"F5"}, {VK_F6, 0x40, u"F6"}, {VK_F7, 0x41, u"F7"}, {VK_F8, 0x42, u"F8"},
    {VK_F9, 0x43, u"F9"}, {VK_F10, 0x44, u"F10"}, {VK_NUMLOCK, 0x45, u"Num Lock"}, {VK_SCROLL, 0x46, u"Scroll Lock"},
    {VK_HOME, 0x47, u"Home"}, {VK_UP, 0x48, u"Up"}, {VK_PRIOR, 0x49, u"Page Up"}, {VK_LEFT, 0x4B, u"Left"},
    {VK_RIGHT, 0x4D, u"Right"}, {VK_END, 0x4F, u"End"}, {VK_DOWN, 0x50, u"Down"}, {VK_NEXT, 0x51, u"Page Down"},
    {VK_INSERT, 0x52, u"Insert"}, {VK_DELETE, 0x53, u"Delete"}, {VK_F11, 0x57, u"F11"}, {VK_F12, 0x58, u"F12"},
    {'Q', 0x10, nullptr}, {'W', 0x11, nullptr}, {'E', 0x12, nullptr}, {'R', 0x13, nullptr}, {'T', 0x14, nullptr},
    {'Y', 0x15, nullptr}, {'U', 0x16, nullptr}, {'I', 0x17, nullptr}, {'O', 0x18, nullptr}, {'P', 0x19, nullptr},
    {'A', 0x1E, nullptr}, {'S', 0x1F, nullptr}, {'D', 0x20, nullptr}, {'F', 0x21, nullptr}, {'G', 0x22, nullptr},
    {'H', 0x23, nullptr}, {'J', 0x24, nullptr}, {'K', 0x25, nullptr}, {'L', 0x26, nullptr}, {'Z', 0x2C, nullptr},
    {'X', 0x2D, nullptr}, {'C', 0x2E, nullptr}, {'V', 0x2F, nullptr}, {'B', 0x30, nullptr}, {'N', 0x31, nullptr},
    {'M', 0x32, nullptr}, {'1', 0x02, nullptr}, {'2', 0x03, nullptr}, {'3', 0x04, nullptr}, {'4', 0x05, nullptr},
    {'5', 0x06, nullptr}, {'6', 0x07, nullptr}, {'7', 0x08, nullptr}, {'8', 0x09, nullptr}, {'9', 0x0A, nullptr},
    {'0', 0x0B, nullptr},
};
}  // namespace

UINT MapVirtualKeyW(UINT Code, UINT Type) {
  switch (Type) {
    case MAPVK_VK_TO_VSC:
      // A key that is not in the table gives 0, which callers take as "no scan code".
      for (auto& S : kScans)
        if (S.VK == Code) return S.Scan;
      return 0;
    case MAPVK_VSC_TO_VK:
      for (auto& S : kScans)
        if (S.Scan == Code) return S.VK;
      return 0;
    case MAPVK_VK_TO_CHAR: {
      // An all-up state gives the unshifted character whatever is held now. Letters are then
      // raised to capitals, so 'A' gives 'A' and not 'a'.
      BYTE None[256] = {};
      Char C;
      return ToUnicode(Code, 0, None, &C, 1, 0) == 1 ? (C >= u'a' && C <= u'z' ? C - 32 : C) : 0;
    }
    default: return 0;
  }
}

int GetKeyNameTextW(LONG LP, Char* Buf, int Size) {
  if (!Buf || Size <= 0) return 0;
  // The scan code sits where Key puts it in LParam, so the value of a key message can be passed
  // directly: 0x001E0000 gives 0x1E and the name "A".
  UINT Scan = (static_cast<ULONG>(LP) >> 16) & 0xFF;
  String N;
  for (auto& S : kScans)
    if (S.Scan == Scan) N = S.Name ? String(S.Name) : String(1, static_cast<Char>(S.VK));
  // One place is kept for the terminator, so a buffer of 4 receives "Bac" for Backspace and the
  // call returns 3. An unknown scan code gives an empty string and 0.
  int L = std::min<int>(static_cast<int>(N.size()), Size - 1);
  std::copy_n(N.data(), L, Buf);
  Buf[L] = 0;
  return L;
}

HKL GetKeyboardLayout(DWORD) { return HandleFromId<HKL>(0x04090409); }
BOOL MessageBeep(UINT) { return TRUE; }

// Tab and Shift+Tab move the focus among WS_TABSTOP descendants of Dlg, in z-order.
BOOL IsDialogMessageW(HWND Dlg, MSG* M) {
  if (!M || !IsWindow(Dlg) || (M->hwnd != Dlg && !IsChild(Dlg, M->hwnd))) return FALSE;
  if (M->message != WM_KEYDOWN || M->wParam != VK_TAB) return FALSE;
  // The control with the key is asked first, so an editor that wants Tab for itself keeps it and
  // the message goes back to the caller.
  if (SendMessageW(M->hwnd, WM_GETDLGCODE, M->wParam, reinterpret_cast<LPARAM>(M)) & (DLGC_WANTTAB | DLGC_WANTALLKEYS))
    return FALSE;
  std::vector<HWND> Stops;
  struct TCollect {
    static BOOL Proc(HWND H, LPARAM P) {
      auto* V = reinterpret_cast<std::vector<HWND>*>(P);
      if ((GetWindowLongPtrW(H, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(H) && IsWindowEnabled(H)) V->push_back(H);
      return TRUE;
    }
  };
  EnumChildWindows(Dlg, &TCollect::Proc, reinterpret_cast<LPARAM>(&Stops));
  // Tab is still consumed when nothing can take the focus.
  if (Stops.empty()) return TRUE;
  bool Back = GetKeyState(VK_SHIFT) < 0;
  auto It = std::find(Stops.begin(), Stops.end(), GetFocus());
  // Steps around the list with wrapping. With three stops, going back from index 0 gives (0 + 3 -
  // 1) % 3 = 2; adding the size first keeps the unsigned value from going below zero. If the focus
  // is on none of them, Tab starts at the first and Shift+Tab at the last.
  std::size_t I = It == Stops.end() ? (Back ? Stops.size() - 1 : 0)
                                    : (Back ? (It - Stops.begin() + Stops.size() - 1) % Stops.size()
                                            : (It - Stops.begin() + 1) % Stops.size());
  SetFocus(Stops[I]);
  return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* E) {
  auto& S = WS();
  if (!E) return FALSE;
  if (E->dwFlags & TME_QUERY) {
    E->dwFlags = S.MouseTracked ? S.MouseTrackFlags : 0;
    E->hwndTrack = S.MouseTracked;
    E->dwHoverTime = S.HoverTime;
    return TRUE;
  }
  if (E->dwFlags & TME_CANCEL) {
    if (S.MouseTracked == E->hwndTrack) {
      // Only the named kinds are cancelled, and tracking stops altogether once neither hover nor
      // leave remains.
      S.MouseTrackFlags &= ~(E->dwFlags & (TME_HOVER | TME_LEAVE));
      if (!(S.MouseTrackFlags & (TME_HOVER | TME_LEAVE))) S.MouseTracked = nullptr;
    }
    return TRUE;
  }
  if (!IsWindow(E->hwndTrack)) return FALSE;
  // Tracking a window the mouse is not over reports the leave at once.
  int Hit = HTNOWHERE;
  HWND Under = MouseTarget(S.CursorPos, Hit);
  bool NC = (E->dwFlags & TME_NONCLIENT) != 0;
  // The window must be under the cursor and the part must match, client or non-client, as asked.
  // On a mismatch no tracking is set up and an earlier request stays as it was.
  if (Under != E->hwndTrack || (Hit == HTCLIENT) == NC) {
    if (E->dwFlags & TME_LEAVE) Post(E->hwndTrack, NC ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, S.CursorPos);
    return TRUE;
  }
  // There is one tracking slot, so a new request replaces the previous one, even one from another
  // window.
  S.MouseTracked = E->hwndTrack;
  S.MouseTrackFlags = E->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
  // A given hover time stays in force for later requests; zero or HOVER_DEFAULT keeps the current
  // one.
  if (E->dwHoverTime != HOVER_DEFAULT && E->dwHoverTime) S.HoverTime = E->dwHoverTime;
  if (E->dwFlags & TME_HOVER) ArmHover();
  return TRUE;
}
