// The X11 backend: one X window per top-level surface, X events mapped to
// TBackendEvent values for win/, the real monotonic clock, the clipboard bridge over
// the CLIPBOARD and PRIMARY selections, and the input method where the X server's
// locale offers one. No X11 header is seen here: its macros break the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/Backend.h"

// Opens the display (nullptr: $DISPLAY). Returns nullptr when it cannot be opened.
std::unique_ptr<TBackend> CreateX11Backend(const char* DisplayName = nullptr);

// ---- Test support: these act on an X11 backend and fail on any other ----------

// The X window id of a surface, 0 if the cookie has none.
unsigned long X11SurfaceWindow(TBackend& Backend, std::uintptr_t Cookie);
// Reads the window's pixels back from the server as 0x00RRGGBB values.
bool X11ReadSurfacePixels(TBackend& Backend, std::uintptr_t Cookie, int X, int Y, int Width, int Height,
                          std::vector<std::uint32_t>& Pixels);
// Sends a synthetic key or button event to the surface's window through the server,
// so it comes back along the path real input takes. Keysym in X's numbering; Button
// in X's numbering (1 left, 2 middle, 3 right, 4/5 wheel); X, Y in window pixels.
bool X11SendKey(TBackend& Backend, std::uintptr_t Cookie, unsigned long Keysym, bool Press, unsigned State = 0);
bool X11SendButton(TBackend& Backend, std::uintptr_t Cookie, unsigned Button, int X, int Y, bool Press);
// Moves and sizes the surface's window behind the backend's back, as a window
// manager or the user would; the backend learns of it from the server.
bool X11MoveWindowExternally(TBackend& Backend, std::uintptr_t Cookie, int X, int Y, int Width, int Height);
// Puts Keysym on a key the keyboard map leaves empty (to type characters the
// server's layout lacks). False when there is no free key.
bool X11BindSpareKey(TBackend& Backend, unsigned long Keysym);
