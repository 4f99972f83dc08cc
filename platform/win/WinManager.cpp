// The window manager: window tree, procedures, message queue, timers, focus.
#include "platform/backend/Backend.h"
#include "platform/win/Windows.h"

namespace {
HWND GActive = nullptr;
}

HWND GetActiveWindow() { return GActive; }
