// Shell execution: documents and links open with the desktop's opener
// (xdg-open), the target passed as one argument, never through a shell.
#pragma once

#include "platform/win/WinTypes.h"

// Returns a value > 32 on success, as the platform does; 2 (file not found) when
// the opener cannot start, 31 (no association) for an empty target.
HINSTANCE ShellExecuteW(HWND Wnd, const String& Operation, const String& File, const String& Parameters,
                        const String& Directory, int ShowCmd);
inline HINSTANCE ShellExecute(HWND Wnd, const String& Operation, const String& File, const String& Parameters,
                              const String& Directory, int ShowCmd) {
  return ShellExecuteW(Wnd, Operation, File, Parameters, Directory, ShowCmd);
}
// The program the shell runs (tests point it at a recorder); default "xdg-open".
void SetShellOpener(const String& Program);
