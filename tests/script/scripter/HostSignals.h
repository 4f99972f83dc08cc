// Host routines that scripts call to reach the test around them: one switches
// the per-instruction hook on, one lets a thread stop the run.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

// "SwitchHookOn(A)": switches the per-instruction hook of HookedScripter on,
// and gives A back.
inline TZelScripter* HookedScripter = nullptr;
inline Integer SwitchHookOn(Integer A) {
  HookedScripter->SetOnRunningUpdateActive(true);
  return A;
}
inline void RegisterSwitchHookOn() {
  static const bool registered = [] {
    RegisterRoutine(u"function SwitchHookOn(A: Integer): Integer;", HostRoutine(&SwitchHookOn), -1, 0);
    return true;
  }();
  (void)registered;
}

// "SignalStop(A)": tells the thread RunStoppedFromAnotherThread starts that
// the work to stop is about to run (or runs), and gives A back.
inline std::atomic<bool> StopSignalled{false};
inline Integer SignalStop(Integer A) {
  StopSignalled.store(true);
  return A;
}

// Runs Program in F while a thread waits for the script to call SignalStop and
// then, After that, asks the run to stop; what the fixture's Run gives.
inline String RunStoppedFromAnotherThread(TScripterFixture& F, const char16_t* Program,
                                          std::chrono::milliseconds After = {}) {
  static const bool registered = [] {
    RegisterRoutine(u"function SignalStop(A: Integer): Integer;", HostRoutine(&SignalStop), -1, 0);
    return true;
  }();
  (void)registered;
  StopSignalled.store(false);
  TZELCode* code = F.S.Code();
  std::thread stopper([code, After] {
    while (!StopSignalled.load()) std::this_thread::yield();
    std::this_thread::sleep_for(After);
    __atomic_store_n(&code->Terminated, true, __ATOMIC_RELAXED);
  });
  const String out = F.Run(Program);
  StopSignalled.store(true);  // lets the stopper go should the script never have called
  stopper.join();
  return out;
}
