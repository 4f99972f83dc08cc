// The platform's input-method calls the memo uses. Composition arrives from the
// backend (injected in tests, the desktop's input method on X11) and is delivered
// to the focused window as WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION (with
// GCS_COMPSTR or GCS_RESULTSTR in LParam) and WM_IME_ENDCOMPOSITION; the strings are
// read with ImmGetCompositionStringW while the message is handled. DefWindowProc
// turns a result string into WM_IME_CHAR and then WM_CHAR messages.
#pragma once

#include "platform/backend/Backend.h"
#include "platform/win/WinTypes.h"

constexpr DWORD GCS_COMPREADSTR = 0x0001;
constexpr DWORD GCS_COMPREADATTR = 0x0002;
constexpr DWORD GCS_COMPREADCLAUSE = 0x0004;
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_COMPATTR = 0x0010;
constexpr DWORD GCS_COMPCLAUSE = 0x0020;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_DELTASTART = 0x0100;
constexpr DWORD GCS_RESULTREADSTR = 0x0200;
constexpr DWORD GCS_RESULTREADCLAUSE = 0x0400;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD GCS_RESULTCLAUSE = 0x1000;
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;
constexpr DWORD CFS_FORCE_POSITION = 0x0020;
constexpr DWORD CPS_COMPLETE = 0x0001;
constexpr DWORD CPS_CONVERT = 0x0002;
constexpr DWORD CPS_REVERT = 0x0003;
constexpr DWORD CPS_CANCEL = 0x0004;
constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD IMN_SETOPENSTATUS = 0x0008;
struct COMPOSITIONFORM {
  DWORD dwStyle = CFS_DEFAULT;
  TPoint ptCurrentPos;
  TRect rcArea;
};
using TCompositionForm = COMPOSITIONFORM;
struct CANDIDATEFORM {
  DWORD dwIndex = 0, dwStyle = 0;
  TPoint ptCurrentPos;
  TRect rcArea;
};

HIMC ImmGetContext(HWND Wnd);
BOOL ImmReleaseContext(HWND Wnd, HIMC Imc);
HIMC ImmAssociateContext(HWND Wnd, HIMC Imc);
HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC Imc);
BOOL ImmSetCompositionWindow(HIMC Imc, const COMPOSITIONFORM* Form);
BOOL ImmGetCompositionWindow(HIMC Imc, COMPOSITIONFORM* Form);
BOOL ImmSetCandidateWindow(HIMC Imc, const CANDIDATEFORM* Form);
BOOL ImmSetCompositionFontW(HIMC Imc, const void* LogFont);
// Bytes copied (or needed, with a null buffer); GCS_CURSORPOS returns the caret.
LONG ImmGetCompositionStringW(HIMC Imc, DWORD Index, void* Buf, DWORD BufLen);
BOOL ImmSetOpenStatus(HIMC Imc, BOOL Open);
BOOL ImmGetOpenStatus(HIMC Imc);
BOOL ImmNotifyIME(HIMC Imc, DWORD Action, DWORD Index, DWORD Value);
BOOL ImmIsIME(HKL Kl);
// Where the composition window was last placed (test view).
COMPOSITIONFORM ImmLastCompositionWindow();

// Used by the window manager for backend input-method events.
void ImmDeliverBackendEvent(const TBackendEvent& E);
