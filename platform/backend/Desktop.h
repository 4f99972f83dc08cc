// Which backend the program runs on: headless in every test and whenever there is
// no display; X11 when $DISPLAY is set and ZEL_BACKEND is not "headless".
#pragma once

// Installs the desktop backend. Returns false (and leaves headless in place) when
// ZEL_BACKEND asks for headless, $DISPLAY is unset, or the display cannot be opened.
// Call it before the first window is created.
bool InstallDesktopBackend();
