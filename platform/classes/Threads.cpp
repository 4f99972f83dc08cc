/*
 * Runs each thread object on a std::thread and carries calls from workers to the main thread
 * through one process-wide queue. Start launches Run, which calls Execute, then DoTerminate, then
 * publishes FFinished and wakes whoever waits. Synchronize and Queue append requests, and
 * CheckSynchronize takes them off in order on the main thread. The queue's lock guards the
 * requests and each waiter's Done, while a thread's own FStateLock guards its id and the
 * announcement of its end.
 */
#include "platform/classes/Threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <memory>

ZEL_IMPLEMENT_CLASS(EThread, u"Classes")
ZEL_IMPLEMENT_CLASS(TThread, u"Classes")

// Recorded again at unit start-up; the initial value covers code that runs before.
DWORD MainThreadID = TThread::CurrentThreadID();
TNotifyEvent WakeMainThread;

namespace {
// A call waiting for the main thread. Synchronize waits on Done; Queue leaves
// Waiter empty.
struct TSyncWaiter {
  bool Done = false;
  // Written before Done is set under the queue's lock, so the waiter may read it without the lock
  // once it has seen Done.
  std::exception_ptr Error;
};
struct TSyncRequest {
  TThreadMethod Method;
  std::shared_ptr<TSyncWaiter> Waiter;
};

struct TSyncQueue {
  std::mutex Lock;
  std::condition_variable Cond;  // a request arrived, a request finished, a thread ended
  std::deque<TSyncRequest> Requests;
};
TSyncQueue& SyncQueue() {
  static TSyncQueue* Q = new TSyncQueue;  // never freed: threads may outlive statics
  return *Q;
}

bool OnMainThread() { return TThread::CurrentThreadID() == MainThreadID; }

void PostRequest(TSyncRequest Request) {
  TSyncQueue& Q = SyncQueue();
  {
    std::lock_guard<std::mutex> Guard(Q.Lock);
    Q.Requests.push_back(std::move(Request));
  }
  // Wakes all, because CheckSynchronize, callers of Synchronize and WaitFinished share this
  // condition; notify_one could wake one whose predicate is still false and leave the right one
  // asleep.
  Q.Cond.notify_all();
  if (WakeMainThread) WakeMainThread(nullptr);
}

// FFinished is not set under the queue's lock. Taking and dropping that lock first ensures that a
// main thread which has just tested FFinished is really asleep before the notification goes out,
// so it cannot miss it.
void NotifyMainThread() {
  TSyncQueue& Q = SyncQueue();
  { std::lock_guard<std::mutex> Guard(Q.Lock); }
  Q.Cond.notify_all();
}
}  // namespace

void Threads_Initialize() { MainThreadID = TThread::CurrentThreadID(); }

bool CheckSynchronize(Integer Timeout) {
  if (!OnMainThread())
    throw EThread(u"CheckSynchronize called from thread $" + IntToHex(TThread::CurrentThreadID(), 1) +
                  u", which is NOT the main thread");
  TSyncQueue& Q = SyncQueue();
  size_t N;
  {
    std::unique_lock<std::mutex> Guard(Q.Lock);
    if (Q.Requests.empty() && Timeout > 0)
      Q.Cond.wait_for(Guard, std::chrono::milliseconds(Timeout), [&] { return !Q.Requests.empty(); });
    N = Q.Requests.size();
  }
  // Only the calls queued so far: a call that queues another does not keep this
  // loop going. A queued call's exception leaves the rest queued.
  for (size_t I = 0; I < N; ++I) {
    TSyncRequest R;
    {
      std::lock_guard<std::mutex> Guard(Q.Lock);
      // N can be too high by now: a method run here may itself wait for a thread, and that nested
      // CheckSynchronize takes requests too.
      if (Q.Requests.empty()) break;
      // Moved out under the lock but run without it, so that the method can take as long as it
      // likes while others post, and can reach the queue itself without deadlock.
      R = std::move(Q.Requests.front());
      Q.Requests.pop_front();
    }
    if (!R.Waiter) {
      R.Method();
      continue;
    }
    try {
      R.Method();
    } catch (...) {
      // Keeps the exception for the waiting thread and lets the loop go on to set Done; otherwise
      // that thread would sleep forever.
      R.Waiter->Error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> Guard(Q.Lock);
      R.Waiter->Done = true;
    }
    Q.Cond.notify_all();
  }
  return N > 0;
}

// ---------------------------------------------------------------------------
// TThread

DWORD TThread::CurrentThreadID() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

TThread::TThread(bool CreateSuspended) : FSuspended(CreateSuspended) {}

// The join is needed even after FFinished, because Run still uses the condition variable after
// setting it.
TThread::~TThread() {
  BeforeDestruction();
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id())
      FThread.detach();  // freed on its own thread (FreeOnTerminate)
    else
      FThread.join();
  }
}

void TThread::BeforeDestruction() {
  // Free() comes here while the derived parts still exist, so Execute never runs
  // on a half-destroyed object; a plain delete reaches the same wait in ~TThread.
  if (FStarted && !FFinished && FThread.get_id() != std::this_thread::get_id()) {
    // Only sets a flag: an Execute that does not look at Terminated makes the wait below last
    // until it returns by itself.
    Terminate();
    WaitFinished();
  }
  TObject::BeforeDestruction();
}

void TThread::AfterConstruction() {
  if (!FSuspended && !FStarted) Start();
}

void TThread::Start() {
  if (FStarted) throw EThread(u"Cannot call Start on a running or suspended thread");
  // FStarted is never cleared, so a thread object runs once and a finished one raises here as
  // well.
  FStarted = true;
  FSuspended = false;
  FThread = std::thread([this] { Run(); });
  std::unique_lock<std::mutex> Guard(FStateLock);
  FStateCond.wait(Guard, [this] { return FThreadID != 0; });
}

void TThread::SetSuspended(bool Value) {
  if (Value == FSuspended) return;
  if (!Value) {
    Start();
    return;
  }
  if (FStarted) throw EThread(u"Cannot suspend a running thread");
  FSuspended = true;
}

void TThread::Run() {
  {
    std::lock_guard<std::mutex> Guard(FStateLock);
    FThreadID = CurrentThreadID();
  }
  FStateCond.notify_all();
  // A thread terminated before it gets here skips Execute but still goes through DoTerminate and
  // is marked finished.
  if (!FTerminated) {
    try {
      Execute();
    } catch (...) {
      FFatalException = std::current_exception();
    }
  }
  // Read before OnTerminate runs, so a change made in that handler no longer affects whether this
  // run frees the object.
  bool FreeThread = FFreeOnTerminate;
  try {
    DoTerminate();
  } catch (...) {
    // The first exception wins: one from OnTerminate is kept only when Execute left none.
    if (!FFatalException) FFatalException = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> Guard(FStateLock);
    FFinished = true;
  }
  FStateCond.notify_all();
  NotifyMainThread();
  // Must stay the last step, as no member may be touched afterwards.
  if (FreeThread) delete this;
}

void TThread::DoTerminate() {
  if (FOnTerminate) Synchronize([this] { FOnTerminate(this); });
}

Integer TThread::WaitFor() {
  if (!FStarted) throw EThread(u"Cannot wait for a thread that has not been started");
  if (FFreeOnTerminate) throw EThread(u"Cannot call WaitFor on a FreeOnTerminate thread");
  if (FThread.get_id() == std::this_thread::get_id()) throw EThread(u"A thread cannot wait for itself");
  WaitFinished();
  return FReturnValue;
}

// A worker with an OnTerminate handler blocks in Synchronize until the main thread runs it. The
// main thread therefore sleeps on the queue's condition and serves requests between tests of
// FFinished; sleeping on FStateCond would leave both waiting for each other.
void TThread::WaitFinished() {
  if (OnMainThread()) {
    TSyncQueue& Q = SyncQueue();
    while (!FFinished) {
      {
        std::unique_lock<std::mutex> Guard(Q.Lock);
        Q.Cond.wait(Guard, [&] { return FFinished.load() || !Q.Requests.empty(); });
      }
      CheckSynchronize(0);
    }
  } else {
    std::unique_lock<std::mutex> Guard(FStateLock);
    FStateCond.wait(Guard, [this] { return FFinished.load(); });
  }
}

void TThread::Synchronize(const TThreadMethod& Method) {
  if (!Method) return;
  if (OnMainThread()) {
    Method();
    return;
  }
  auto Waiter = std::make_shared<TSyncWaiter>();
  PostRequest(TSyncRequest{Method, Waiter});
  TSyncQueue& Q = SyncQueue();
  {
    std::unique_lock<std::mutex> Guard(Q.Lock);
    // A wake-up may belong to another request, so only this call's own Done ends the wait.
    Q.Cond.wait(Guard, [&] { return Waiter->Done; });
  }
  if (Waiter->Error) std::rethrow_exception(Waiter->Error);
}

void TThread::Queue(const TThreadMethod& Method) {
  if (!Method) return;
  if (OnMainThread()) {
    Method();
    return;
  }
  PostRequest(TSyncRequest{Method, nullptr});
}
