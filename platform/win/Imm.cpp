// Input-method contexts: one per thread (as the platform's default context), with
// the composition and result strings of the message being handled.
#include "platform/win/Imm.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/Windows.h"

namespace {
// Keeps a single composition state, reached through Ctx(), with one default context handle
// standing for it. ImmDeliverBackendEvent writes the strings and the cursor there, then sends the
// matching message synchronously to the focused window, whose handler reads them back through
// ImmGetContext and ImmGetCompositionStringW. The order matters: the state must be stored before
// the send, and the result string lasts only as long as that send. A window's association decides
// whether it sees composition messages or plain characters.
struct TImeContext {
  String Comp, Result;
  int Cursor = 0;
  COMPOSITIONFORM Form;
  bool Open = true;
  bool Composing = false;
};
TImeContext& Ctx() {
  static TImeContext C;
  return C;
}
const HIMC kDefaultImc = HandleFromId<HIMC>(0xD1);
// Windows whose context was changed from the default (nullptr: the input method is
// off for the window). Window ids are never reused, so stale entries are harmless.
std::map<std::uintptr_t, HIMC>& Associations() {
  static std::map<std::uintptr_t, HIMC> M;
  return M;
}
HIMC ContextOf(HWND Wnd) {
  auto& M = Associations();
  auto It = M.find(HandleId(Wnd));
  return It == M.end() ? kDefaultImc : It->second;
}
}  // namespace

HIMC ImmGetContext(HWND Wnd) { return IsWindow(Wnd) ? ContextOf(Wnd) : nullptr; }
BOOL ImmReleaseContext(HWND, HIMC) { return TRUE; }
HIMC ImmAssociateContext(HWND Wnd, HIMC Imc) {
  if (!IsWindow(Wnd)) return nullptr;
  HIMC Old = ContextOf(Wnd);
  // Only departures from the default are stored, so giving the default back erases the entry. A
  // stored nullptr is a real value, which ContextOf tells apart from having no entry.
  if (Imc == kDefaultImc)
    Associations().erase(HandleId(Wnd));
  else
    Associations()[HandleId(Wnd)] = Imc;
  return Old;
}
HIMC ImmCreateContext() { return kDefaultImc; }
BOOL ImmDestroyContext(HIMC) { return TRUE; }
BOOL ImmSetCompositionWindow(HIMC Imc, const COMPOSITIONFORM* F) {
  if (Imc != kDefaultImc || !F) return FALSE;
  Ctx().Form = *F;
  return TRUE;
}
BOOL ImmGetCompositionWindow(HIMC Imc, COMPOSITIONFORM* F) {
  if (Imc != kDefaultImc || !F) return FALSE;
  *F = Ctx().Form;
  return TRUE;
}
COMPOSITIONFORM ImmLastCompositionWindow() { return Ctx().Form; }
BOOL ImmSetCandidateWindow(HIMC Imc, const CANDIDATEFORM*) { return Imc == kDefaultImc; }
BOOL ImmSetCompositionFontW(HIMC Imc, const void*) { return Imc == kDefaultImc; }
LONG ImmGetCompositionStringW(HIMC Imc, DWORD Index, void* Buf, DWORD Len) {
  if (Imc != kDefaultImc) return -1;
  auto& C = Ctx();
  if (Index == GCS_CURSORPOS) return C.Cursor;
  const String* S = Index == GCS_COMPSTR ? &C.Comp : Index == GCS_RESULTSTR ? &C.Result : nullptr;
  if (!S) return 0;
  // Lengths are in bytes, not characters: with a two-byte Char, three characters give 6. The copy
  // is cut to Len and gets no terminator.
  LONG Bytes = static_cast<LONG>(S->size() * sizeof(Char));
  if (!Buf) return Bytes;
  LONG N = std::min<LONG>(Bytes, static_cast<LONG>(Len));
  std::memcpy(Buf, S->data(), static_cast<std::size_t>(N));
  return N;
}
BOOL ImmSetOpenStatus(HIMC Imc, BOOL Open) {
  if (Imc != kDefaultImc) return FALSE;
  Ctx().Open = Open != FALSE;
  return TRUE;
}
BOOL ImmGetOpenStatus(HIMC Imc) { return Imc == kDefaultImc && Ctx().Open; }
BOOL ImmNotifyIME(HIMC Imc, DWORD Action, DWORD Index, DWORD) {
  if (Imc != kDefaultImc) return FALSE;
  if (Action == NI_COMPOSITIONSTR && Index == CPS_CANCEL) {
    Ctx().Comp.clear();
    Ctx().Composing = false;
  }
  return TRUE;
}
BOOL ImmIsIME(HKL) { return TRUE; }

void ImmDeliverBackendEvent(const TBackendEvent& E) {
  HWND Target = GetFocus();
  if (!Target) return;
  if (!ContextOf(Target)) {
    // The input method is off for this window: no composition, committed text is typed.
    if (E.Kind == TBackendEventKind::ImeCommit)
      for (Char Ch : E.Text) PostMessageW(Target, WM_CHAR, Ch, 1);
    return;
  }
  auto& C = Ctx();
  auto Start = [&] {
    // The flag is set before the send, so an event delivered from inside the handler does not
    // start the composition twice.
    if (!C.Composing) {
      C.Composing = true;
      SendMessageW(Target, WM_IME_STARTCOMPOSITION, 0, 0);
    }
  };
  switch (E.Kind) {
    case TBackendEventKind::ImeStartComposition: Start(); break;
    case TBackendEventKind::ImeComposition:
      Start();
      C.Comp = E.Text;
      C.Cursor = E.Cursor;
      if (IsWindow(Target))
        SendMessageW(Target, WM_IME_COMPOSITION, E.Text.empty() ? 0 : E.Text[0], GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS);
      break;
    case TBackendEventKind::ImeCommit:
      // A commit may come with no composition open. Starting one here gives the window the full
      // sequence: start, the result, end.
      Start();
      C.Result = E.Text;
      C.Comp.clear();
      if (IsWindow(Target))
        SendMessageW(Target, WM_IME_COMPOSITION, E.Text.empty() ? 0 : E.Text[0], GCS_RESULTSTR);
      // Cleared once the handler has returned, so a later read cannot fetch the same committed
      // text again.
      C.Result.clear();
      [[fallthrough]];
    case TBackendEventKind::ImeEndComposition:
      // Composing is tested again because the handler may have cancelled through ImmNotifyIME,
      // which already cleared it.
      if (C.Composing && IsWindow(Target)) SendMessageW(Target, WM_IME_ENDCOMPOSITION, 0, 0);
      C.Composing = false;
      C.Comp.clear();
      break;
    default: break;
  }
}
