/*
 * Tests worker threads and how they hand calls to the main thread, then the locks and events. Work
 * given to Synchronize or Queue runs only when the main thread calls CheckSynchronize or waits in
 * a thread's WaitFor, so the tests must pump the queue or they would stall. Order between threads
 * is forced with events and atomics, not with sleeps. A long bound guards waits that should
 * succeed, and a short one shows that something stays blocked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/classes/SyncObjs.h"
#include "platform/classes/Threads.h"

namespace {
// Generous bound for waits that must succeed; never reached when things work.
constexpr Cardinal kLong = 10000;
// Short bound for showing that something stays blocked.
constexpr Cardinal kShort = 50;

// Runs the synchronize queue until Done or the bound passes.
bool PumpUntil(const std::function<bool()>& Done) {
  // 200 rounds of 50 give the same total as kLong. Done is asked once more after the loop, so work
  // finished in the last round still counts.
  for (int I = 0; I < 200 && !Done(); ++I) CheckSynchronize(50);
  return Done();
}

// Runs a given function as the body of a thread. The base class is constructed before FBody, so a
// thread that started at once could run Execute too early; the tests here that pass Suspended =
// false go through TThread::Make.
class TLambdaThread : public TThread {
 public:
  explicit TLambdaThread(std::function<void(TLambdaThread*)> Body, bool Suspended = true)
      : TThread(Suspended), FBody(std::move(Body)) {}
  using TThread::SetReturnValue;
  ~TLambdaThread() override {
    // This signal lets a test see the destruction of a thread that frees itself, when its pointer
    // can no longer be used. The event must outlive the thread.
    if (FDestroyed) FDestroyed->SetEvent();
  }
  TEvent* FDestroyed = nullptr;

 protected:
  void Execute() override { FBody(this); }

 private:
  std::function<void(TLambdaThread*)> FBody;
};

// Handlers for the notify events of threads.
class THandlers : public TObject {
 public:
  // Wake may be called from a worker thread, hence the atomic counter.
  std::atomic<int> Wakes{0};
  std::atomic<DWORD> TerminatedOn{0};
  TObject* Sender = nullptr;
  void Wake(TObject*) { ++Wakes; }
  void Terminated(TObject* S) {
    TerminatedOn = TThread::CurrentThreadID();
    Sender = S;
  }
};
}  // namespace

TEST(TThread, SynchronizeRunsOnMainThreadInCheckSynchronize) {
  // The other checks compare with MainThreadID, so the test itself has to run on that thread.
  EXPECT_EQ(MainThreadID, TThread::CurrentThreadID());
  std::atomic<DWORD> RanOn{0};
  std::atomic<bool> After{false};
  auto* T = TThread::Make<TLambdaThread>(
      [&](TLambdaThread*) {
        TThread::Synchronize([&] { RanOn = TThread::CurrentThreadID(); });
        After = RanOn.load() != 0;  // Synchronize returned only after the call ran
      },
      false);
  EXPECT_TRUE(PumpUntil([&] { return RanOn != 0; }));
  EXPECT_EQ(RanOn, MainThreadID);
  // After is set by the worker once Synchronize has returned, so it can be read only when the
  // thread has ended.
  T->WaitFor();
  EXPECT_TRUE(After);
  Free(T);
  // False means nothing was left in the queue.
  EXPECT_FALSE(CheckSynchronize(0));
}

TEST(TThread, QueueDoesNotWait) {
  TEvent Queued;
  std::atomic<DWORD> RanOn{0};
  THandlers H;
  WakeMainThread = Bind(&H, &THandlers::Wake);
  auto* T = TThread::Make<TLambdaThread>(
      [&](TLambdaThread*) {
        TThread::Queue([&] { RanOn = TThread::CurrentThreadID(); });
        Queued.SetEvent();
      },
      false);
  ASSERT_EQ(Queued.WaitFor(kLong), wrSignaled);  // the worker went on without the main thread
  // The call is queued but hasn't run: waiting on an event, unlike waiting for a thread, doesn't
  // process the queue.
  EXPECT_EQ(RanOn, 0u);
  EXPECT_TRUE(CheckSynchronize(0));
  EXPECT_EQ(RanOn, MainThreadID);
  T->WaitFor();
  Free(T);
  // The hook is global and points at H, a local object, so it must be cleared before H goes out of
  // scope. The worker has already ended by then.
  WakeMainThread = nullptr;
  EXPECT_GE(H.Wakes, 1);
}

TEST(TThread, OnTerminateRunsOnMainThreadBeforeWaitForReturns) {
  THandlers H;
  // The thread starts suspended so that its handler is in place before it can finish.
  auto* T = new TLambdaThread([](TLambdaThread* Self) { Self->SetReturnValue(42); });
  T->SetOnTerminate(Bind(&H, &THandlers::Terminated));
  EXPECT_TRUE(T->Suspended());
  // Waiting for a thread that was never started could not end, so it is an error.
  EXPECT_THROW(T->WaitFor(), EThread);  // never started
  T->Start();
  EXPECT_THROW(T->Start(), EThread);
  // OnTerminate needs the main thread, which is busy waiting here; if WaitFor didn't run the
  // queue, both would wait for each other.
  EXPECT_EQ(T->WaitFor(), 42);  // runs the queue while it waits
  EXPECT_EQ(H.TerminatedOn, MainThreadID);
  EXPECT_EQ(H.Sender, T);
  EXPECT_TRUE(T->Finished());
  Free(T);
}

TEST(TThread, ExceptionsReachTheRightThread) {
  std::atomic<bool> Caught{false};
  auto* T = TThread::Make<TLambdaThread>(
      [&](TLambdaThread*) {
        try {
          // The exception is thrown on the main thread but has to surface here, in the worker that
          // asked for the call.
          TThread::Synchronize([] { throw EInvalidOperation(u"in sync"); });
        } catch (const EInvalidOperation& E) {
          Caught = E.Message == u"in sync";
        }
        // An exception that leaves the body is stored as FatalException; out of a bare std::thread
        // it would end the process.
        throw std::runtime_error("escaped");
      },
      false);
  T->WaitFor();
  EXPECT_TRUE(Caught);
  ASSERT_TRUE(T->FatalException());
  // The stored exception belongs to the thread object, so it is examined before Free.
  EXPECT_THROW(std::rethrow_exception(T->FatalException()), std::runtime_error);
  Free(T);

  // On the main thread Synchronize runs at once; CheckSynchronize elsewhere is an error.
  bool Ran = false;
  TThread::Synchronize([&] { Ran = true; });
  EXPECT_TRUE(Ran);
  std::atomic<bool> Refused{false};
  std::thread([&] {
    try {
      CheckSynchronize(0);
    } catch (const EThread&) {
      Refused = true;
    }
  }).join();
  EXPECT_TRUE(Refused);
}

TEST(TThread, TerminateAndFreeOnTerminate) {
  // Freeing a running thread terminates it and waits.
  std::atomic<bool> Started{false};
  auto* Loop = TThread::Make<TLambdaThread>(
      [&](TLambdaThread* Self) {
        Started = true;
        while (!Self->Terminated()) std::this_thread::yield();
      },
      false);
  while (!Started) std::this_thread::yield();
  EXPECT_THROW(Loop->SetSuspended(true), EThread);  // a running thread is not stopped midway
  // The body loops until Terminated is set, so Free returns only if it requests termination before
  // it waits.
  Free(Loop);

  TEvent Destroyed;
  THandlers H;
  auto* Self = new TLambdaThread([](TLambdaThread*) {});
  Self->FDestroyed = &Destroyed;
  // From the start on, the thread may delete itself at any moment, so the rest of the test looks
  // only at Destroyed and H.
  Self->SetFreeOnTerminate(true);
  Self->SetOnTerminate(Bind(&H, &THandlers::Terminated));
  Self->SetSuspended(false);
  // PumpUntil asks again after the condition has held once, so this relies on a default TEvent
  // staying signaled after a wait.
  EXPECT_TRUE(PumpUntil([&] { return Destroyed.WaitFor(0) == wrSignaled; }));
  EXPECT_EQ(H.TerminatedOn, MainThreadID);
}

// ---------------------------------------------------------------------------
// Locks

TEST(TCriticalSection, RecursiveAndExclusive) {
  TCriticalSection CS;
  CS.Enter();
  CS.Enter();
  // The attempt needs a thread of its own, because the owner could always enter again. join makes
  // the plain Got readable afterwards.
  auto TryOther = [&] {
    bool Got = false;
    std::thread([&] {
      Got = CS.TryEnter();
      if (Got) CS.Leave();
    }).join();
    return Got;
  };
  EXPECT_FALSE(TryOther());
  CS.Leave();
  // Two Enter calls need two Leave calls; after the first the section is still held.
  EXPECT_FALSE(TryOther());
  CS.Leave();
  EXPECT_TRUE(TryOther());
}

TEST(TEvent, ManualAndAutoReset) {
  TEvent Manual(true, false);
  EXPECT_EQ(Manual.WaitFor(0), wrTimeout);
  Manual.SetEvent();
  EXPECT_EQ(Manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(Manual.WaitFor(0), wrSignaled);
  Manual.ResetEvent();
  EXPECT_EQ(Manual.WaitFor(kShort), wrTimeout);

  // An automatic event lets one wait through and resets itself, so its initial signal serves the
  // first wait and the second times out.
  TEvent Auto(false, true);
  EXPECT_EQ(Auto.WaitFor(0), wrSignaled);
  EXPECT_EQ(Auto.WaitFor(0), wrTimeout);
  std::thread Setter([&] { Auto.SetEvent(); });
  EXPECT_EQ(Auto.WaitFor(kLong), wrSignaled);
  Setter.join();
}

TEST(TMultiReadExclusiveWriteSynchronizer, WriterReentersWriteAndReadWhileOthersWait) {
  TMREWSync Lock;
  TEvent Trying, Got;
  ASSERT_TRUE(Lock.BeginWrite());
  EXPECT_TRUE(Lock.BeginWrite());  // again on the same thread
  Lock.BeginRead();                // and a read inside the write
  std::thread Reader([&] {
    Trying.SetEvent();
    Lock.BeginRead();
    Got.SetEvent();
    Lock.EndRead();
  });
  ASSERT_EQ(Trying.WaitFor(kLong), wrSignaled);
  EXPECT_EQ(Got.WaitFor(kShort), wrTimeout);
  // Two writes and a read are held, and each needs its own end. The reader gets in only after the
  // last EndWrite.
  Lock.EndRead();
  Lock.EndWrite();
  EXPECT_EQ(Got.WaitFor(kShort), wrTimeout);  // one write still held
  Lock.EndWrite();
  EXPECT_EQ(Got.WaitFor(kLong), wrSignaled);
  Reader.join();
}

TEST(TMultiReadExclusiveWriteSynchronizer, ReadersShareWritersExclude) {
  TMREWSync Lock;
  TEvent InA, InB;
  std::atomic<int> BothInside{0};
  auto ReaderBody = [&](TEvent& Mine, TEvent& Other) {
    Lock.BeginRead();
    Mine.SetEvent();
    // Succeeds only while both hold the read lock at once.
    if (Other.WaitFor(kLong) == wrSignaled) ++BothInside;
    Lock.EndRead();
  };
  // Each reader gets the two events in opposite order, so each announces itself and waits for the
  // other while still inside.
  std::thread A([&] { ReaderBody(InA, InB); });
  std::thread B([&] { ReaderBody(InB, InA); });
  A.join();
  B.join();
  EXPECT_EQ(BothInside, 2);

  // A reader keeps a writer of another thread out.
  TEvent Written;
  Lock.BeginRead();
  std::thread Writer([&] {
    Lock.BeginWrite();
    Written.SetEvent();
    Lock.EndWrite();
  });
  EXPECT_EQ(Written.WaitFor(kShort), wrTimeout);
  Lock.EndRead();
  EXPECT_EQ(Written.WaitFor(kLong), wrSignaled);
  Writer.join();
}

TEST(TMultiReadExclusiveWriteSynchronizer, UpgradingReadersDoNotDeadlock) {
  TMREWSync Lock;
  // One thread alone upgrades and gets a clean write.
  Lock.BeginRead();
  // True means that no other writer got in between the read and the write, so what was read before
  // is still valid.
  EXPECT_TRUE(Lock.BeginWrite());
  Lock.EndWrite();
  Lock.EndRead();

  // Two readers upgrade at once: one goes first, the other learns of it.
  TEvent InA, InB;
  std::atomic<int> Clean{0}, Total{0};
  auto Body = [&](TEvent& Mine, TEvent& Other) {
    Lock.BeginRead();
    Mine.SetEvent();
    // Both threads hold their read lock before either asks to write, which is the situation that
    // would deadlock a simple lock.
    Other.WaitFor(kLong);
    // False still grants the write; it warns that data read earlier may have changed. EndWrite is
    // therefore due in both cases.
    if (Lock.BeginWrite()) ++Clean;
    ++Total;
    Lock.EndWrite();
    Lock.EndRead();
  };
  std::thread A([&] { Body(InA, InB); });
  std::thread B([&] { Body(InB, InA); });
  A.join();
  B.join();
  EXPECT_EQ(Total, 2);
  EXPECT_EQ(Clean, 1);
  Cardinal Before = Lock.RevisionLevel();
  Lock.BeginWrite();
  Lock.EndWrite();
  // A completed write raises the revision by one, which lets a caller detect changes made in the
  // meantime.
  EXPECT_EQ(Lock.RevisionLevel(), Before + 1);
}
