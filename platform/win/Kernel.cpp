// Time, threads, errors and message boxes.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/rtl/CodePages.h"
#include "platform/win/Windows.h"

namespace {
thread_local DWORD GLastError = 0;
// The id is fixed by the first call, and it is the calling thread's own id that gets stored.
DWORD& MainThreadSlot() {
  static DWORD Id = GetCurrentThreadId();
  return Id;
}
std::mutex& HandlerMutex() {
  static std::mutex M;
  return M;
}
TMessageBoxHandler& HandlerSlot() {
  static TMessageBoxHandler H;
  return H;
}

}  // namespace

// Drops the upper 32 bits, so a count of 0x100000005 returns 5; subtract two readings as unsigned
// values to survive the wrap.
DWORD GetTickCount() { return static_cast<DWORD>(CurrentBackend().TickCount()); }
UInt64 GetTickCount64() { return CurrentBackend().TickCount(); }
void Sleep(DWORD Milliseconds) { CurrentBackend().Sleep(Milliseconds); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
DWORD MainThreadId() { return MainThreadSlot(); }
DWORD GetLastError() { return GLastError; }
void SetLastError(DWORD Code) { GLastError = Code; }

// The row is the button set and the column the default button: MB_YESNO | MB_DEFBUTTON2 picks row
// 4, column 1, which is IDNO. Rows with fewer than three buttons repeat their last one.
int MessageBoxDefaultButton(UINT Type) {
  static const int Buttons[][3] = {
      {IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL},      {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},     {IDYES, IDNO, IDNO},             {IDRETRY, IDCANCEL, IDCANCEL},
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
  UINT Set = Type & MB_TYPEMASK;
  if (Set > MB_CANCELTRYCONTINUE) Set = MB_OK;
  UINT Def = (Type & MB_DEFMASK) >> 8;
  if (Def > 2) Def = 2;
  return Buttons[Set][Def];
}

int DefaultMessageBoxHandler(HWND Wnd, const String& Text, const String& Caption, UINT Type) {
  TModalRequest R;
  R.Kind = 0;
  R.Window = HandleId(Wnd);
  R.Text = Text;
  R.Caption = Caption;
  R.Type = Type;
  TBackend& B = CurrentBackend();
  // Zero means the backend gave no answer; the text then goes to stderr unless it is headless, and
  // the default button becomes the result.
  int Answer = B.ModalOpening(R);
  if (Answer == 0 && !B.IsHeadless())
    std::fprintf(stderr, "%s: %s\n", StringToUtf8(Caption).c_str(), StringToUtf8(Text).c_str());
  return Answer != 0 ? Answer : MessageBoxDefaultButton(Type);
}

void SetMessageBoxHandler(TMessageBoxHandler Handler) {
  std::lock_guard<std::mutex> L(HandlerMutex());
  HandlerSlot() = std::move(Handler);
}

int MessageBoxW(HWND Wnd, const String& Text, const String& Caption, UINT Type) {
  TMessageBoxHandler H;
  {
    std::lock_guard<std::mutex> L(HandlerMutex());
    // The handler is copied under the lock but called after its release, so it may open another
    // box or replace the handler without deadlock.
    H = HandlerSlot();
  }
  return H ? H(Wnd, Text, Caption, Type) : DefaultMessageBoxHandler(Wnd, Text, Caption, Type);
}

int MessageBoxA(HWND Wnd, const AnsiString& Text, const AnsiString& Caption, UINT Type) {
  return MessageBoxW(Wnd, AnsiToString(Text), AnsiToString(Caption), Type);
}
