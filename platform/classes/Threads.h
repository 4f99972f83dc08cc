// TThread and the synchronize queue that carries calls from worker threads to the
// user-interface (main) thread.
//
// The main thread is the thread that ran the unit start-up (Threads_Initialize).
// Worker threads hand calls to it with Synchronize (waits) or Queue (does not);
// the main thread runs them in CheckSynchronize, which the message loop calls when
// WakeMainThread tells it that work is waiting. Called on the main thread,
// Synchronize and Queue run the call at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/classes/Lists.h"
#include "platform/rtl/Events.h"

ZEL_DECLARE_EXCEPTION(EThread, Exception)

using TThreadMethod = std::function<void()>;

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The id of the main thread (the kernel's thread id, as GetCurrentThreadId).
extern DWORD MainThreadID;
// Called (from any thread) when a call is queued for the main thread. Set by the
// message loop to post a wake-up message.
extern TNotifyEvent WakeMainThread;

// Runs the calls queued for the main thread; waits up to Timeout milliseconds for
// one when none is queued. True when it ran any. Raises EThread on another thread.
bool CheckSynchronize(Integer Timeout = 0);

class TThread : public TObject {
  ZEL_DECLARE_CLASS(TThread, TObject)
  // The thread starts when the object is complete: in AfterConstruction (which
  // virtual construction and Make call) unless CreateSuspended; a suspended thread
  // starts with Start or Resume.
  explicit TThread(bool CreateSuspended);
  // Terminates, resumes and waits for a thread that is still running.
  // Free it with Free(): that waits before the derived destructors run.
  ~TThread() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Creates a thread object of class T and starts it unless suspended.
  template <class T, class... A>
  static T* Make(A&&... Args) {
    T* Obj = new T(std::forward<A>(Args)...);
    Obj->AfterConstruction();
    return Obj;
  }

  // Starts a thread created suspended; EThread when it already started.
  void Start();
  // Starts a thread created suspended; nothing when it already started.
  void Resume() {
    if (!FStarted) Start();
  }
  void Terminate() { FTerminated = true; }
  // Waits until Execute has returned and OnTerminate has run; returns ReturnValue.
  // On the main thread it keeps running the synchronize queue meanwhile. Raises
  // EThread for a thread that was never started, frees itself on termination, or
  // is the calling thread (each of which would wait forever or on a freed object).
  Integer WaitFor();

  bool Terminated() const { return FTerminated; }
  bool Suspended() const { return FSuspended; }
  // false starts a suspended thread; true is only possible before the start
  // (stopping a running thread at an arbitrary point is unsafe): EThread.
  void SetSuspended(bool Value);
  bool Finished() const { return FFinished; }
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
  Integer ReturnValue() const { return FReturnValue; }
  TThreadPriority Priority() const { return FPriority; }
  // Kept as a value; this machine gives ordinary threads no priorities.
  void SetPriority(TThreadPriority Value) { FPriority = Value; }
  DWORD ThreadID() const { return FThreadID; }
  // What escaped Execute, or null.
  std::exception_ptr FatalException() const { return FFatalException; }
  // Runs on the main thread after Execute, before WaitFor returns.
  const TNotifyEvent& OnTerminate() const { return FOnTerminate; }
  void SetOnTerminate(const TNotifyEvent& Value) { FOnTerminate = Value; }

  // Runs Method on the main thread and waits; an exception it raises is raised
  // again in the caller.
  static void Synchronize(const TThreadMethod& Method);
  // Queues Method for the main thread without waiting.
  static void Queue(const TThreadMethod& Method);
  // The calling thread's kernel id.
  static DWORD CurrentThreadID();

 protected:
  virtual void Execute() = 0;
  virtual void DoTerminate();
  void SetReturnValue(Integer Value) { FReturnValue = Value; }

 private:
  void Run();
  // Until Run has ended; runs the synchronize queue meanwhile on the main thread.
  void WaitFinished();
  std::thread FThread;
  std::mutex FStateLock;
  std::condition_variable FStateCond;
  std::exception_ptr FFatalException;
  TNotifyEvent FOnTerminate;
  DWORD FThreadID = 0;
  Integer FReturnValue = 0;
  TThreadPriority FPriority = tpNormal;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  bool FSuspended;
  bool FStarted = false;
  bool FFreeOnTerminate = false;
};

// Records the main thread.
void Threads_Initialize();
