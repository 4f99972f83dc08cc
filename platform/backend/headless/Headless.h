// The headless backend and its test API. Headless is the default without a display
// and in every test: no window appears, time is virtual (it moves only through
// AdvanceClock, or Sleep), and input is injected through the same sink that a
// display backend feeds, so it reaches windows as real input would.
//
// Injection functions deliver the event and then run the pending messages, as a
// running program's loop would, so a test sees the effect at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"

std::unique_ptr<TBackend> CreateHeadlessBackend();

// Virtual time. AdvanceClock steps through every due time in between (timers fire
// at their intervals, with the pending messages run at each step).
void AdvanceClock(std::uint32_t Milliseconds);
std::uint64_t HeadlessTime();

// Modal windows and message boxes. The hook is called with each one as it opens;
// for a message box its result is the answer (0 means IDOK). Message boxes are
// recorded in order.
using TModalAnswerHook = std::function<int(const TModalRequest&)>;
void SetModalAnswerHook(TModalAnswerHook Hook);
struct THeadlessMessageBox {
  std::u16string Text, Caption;
  unsigned Type = 0;
  int Answer = 0;
};
const std::vector<THeadlessMessageBox>& HeadlessMessageBoxes();
void ClearHeadlessMessageBoxes();

// Input, in screen coordinates. Button: 1 left, 2 right, 3 middle.
void InjectMouseMove(int X, int Y);
void InjectMouseDown(int X, int Y, int Button = 1);
void InjectMouseUp(int X, int Y, int Button = 1);
void InjectClick(int X, int Y, int Button = 1);
void InjectDoubleClick(int X, int Y, int Button = 1);
void InjectWheel(int X, int Y, int Delta);
void InjectKeyDown(unsigned VirtualKey, bool Repeat = false);
void InjectKeyUp(unsigned VirtualKey);
// Down and up; modifiers are keys too (InjectKeyDown(VK_SHIFT) first).
void InjectKey(unsigned VirtualKey);
// Committed text: one WM_CHAR per UTF-16 unit, as an input method delivers it.
void InjectText(const std::u16string& Text);
void InjectImeComposition(const std::u16string& Text, int Cursor);
void InjectImeCommit(const std::u16string& Text);
void InjectClose(std::uintptr_t Surface);
// Any event, for cases the helpers do not cover.
void InjectEvent(const TBackendEvent& Event);
// Several events that arrive together (fast typing, a display's burst): all are
// delivered before the pending messages run.
void InjectBatch(const std::vector<TBackendEvent>& Events);
TBackendEvent KeyEvent(unsigned VirtualKey, bool Down);

// What the headless display knows of a surface (for tests of the window manager).
struct THeadlessSurfaceState {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool Visible = false;
  std::u16string Title;
  int Presents = 0;
  TSurfaceStyle Style;  // what win/ asked of the desktop for the window
  std::vector<TBackendSurface::TIconImage> Icon;
};
bool HeadlessSurfaceState(std::uintptr_t Cookie, THeadlessSurfaceState& State);
