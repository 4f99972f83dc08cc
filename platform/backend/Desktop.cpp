/*
 * Installs the X11 backend only after both environment checks pass and its display has opened, so
 * a false return leaves the current backend untouched.
 */
#include "platform/backend/Desktop.h"

#include <cstdlib>
#include <cstring>

#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Backend.h"

bool InstallDesktopBackend() {
  const char* Choice = std::getenv("ZEL_BACKEND");
  if (Choice && std::strcmp(Choice, "headless") == 0) return false;
  const char* Display = std::getenv("DISPLAY");
  if (!Display || !*Display) return false;
  std::unique_ptr<TBackend> B = CreateX11Backend(Display);
  if (!B) return false;
  InstallBackend(std::move(B));
  return true;
}
