#include "platform/win/ShellAPI.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <string>

#include "platform/win/Windows.h"

extern char** environ;

namespace {
std::mutex& OpenerLock() {
  static std::mutex M;
  return M;
}
std::string& Opener() {
  static std::string O = "xdg-open";
  return O;
}
}  // namespace

void SetShellOpener(const String& Program) {
  std::lock_guard<std::mutex> L(OpenerLock());
  Opener() = Program.empty() ? "xdg-open" : StringToUtf8(Program);
}

HINSTANCE ShellExecuteW(HWND, const String&, const String& File, const String&, const String& Directory, int) {
  if (File.empty()) return HandleFromId<HINSTANCE>(31);
  std::string Prog;
  {
    std::lock_guard<std::mutex> L(OpenerLock());
    Prog = Opener();
  }
  std::string Target = StringToUtf8(File);
  // A relative document is taken in Directory when one is given.
  if (!Directory.empty() && Target.find("://") == std::string::npos && !Target.empty() && Target[0] != '/')
    Target = StringToUtf8(Directory) + "/" + Target;
  // A target that starts with '-' would be read as an option: as a path it is the
  // same file written "./-name".
  if (Target[0] == '-') Target = "./" + Target;
  char* Argv[] = {Prog.data(), Target.data(), nullptr};
  pid_t Pid;
  if (posix_spawnp(&Pid, Prog.c_str(), nullptr, nullptr, Argv, environ) != 0) return HandleFromId<HINSTANCE>(2);
  // The opener returns at once on a desktop; reap it so no zombie stays.
  int Status = 0;
  waitpid(Pid, &Status, 0);
  return HandleFromId<HINSTANCE>(WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? 42 : 2);
}

// ---- Dynamic libraries ------------------------------------------------------------

namespace {
thread_local String GLibError;
}

HMODULE LoadLibraryW(const String& FileName) {
  std::string N = StringToUtf8(FileName);
  if (N.empty()) return nullptr;
  void* H = dlopen(N.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!H) {
    const char* E = dlerror();
    GLibError = Utf8ToString(E ? E : "");
    // "name.dll" as "libname.so".
    std::string Lower = N;
    for (char& C : Lower) C = static_cast<char>(C >= 'A' && C <= 'Z' ? C + 32 : C);
    if (Lower.size() > 4 && Lower.ends_with(".dll") && N.find('/') == std::string::npos) {
      std::string Alt = "lib" + N.substr(0, N.size() - 4) + ".so";
      H = dlopen(Alt.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  if (!H) {
    SetLastError(126);  // module not found
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(H);
}

FARPROC GetProcAddress(HMODULE M, const AnsiString& Name) {
  if (!M || Name.empty()) return nullptr;
  dlerror();
  void* P = dlsym(reinterpret_cast<void*>(M), Name.c_str());
  if (!P) {
    const char* E = dlerror();
    GLibError = Utf8ToString(E ? E : "");
    SetLastError(127);  // procedure not found
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(P);
}

BOOL FreeLibrary(HMODULE M) { return M && dlclose(reinterpret_cast<void*>(M)) == 0; }
String LastLibraryError() { return GLibError; }
