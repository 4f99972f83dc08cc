// Synchronisation objects: the critical section, events, and the multi-reader
// exclusive-writer synchronizer.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/rtl/SysUtils.h"

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// Wait without a time limit.
constexpr Cardinal WaitForever = 0xFFFFFFFF;

class TSynchroObject : public TObject {
  ZEL_DECLARE_CLASS(TSynchroObject, TObject)
  virtual void Acquire() {}
  virtual void Release() {}
};

// Recursive: the owning thread may enter again and leaves as often as it entered.
class TCriticalSection : public TSynchroObject {
  ZEL_DECLARE_CLASS(TCriticalSection, TSynchroObject)
  void Acquire() override { FLock.lock(); }
  void Release() override { FLock.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  bool TryEnter() { return FLock.try_lock(); }

 private:
  std::recursive_mutex FLock;
};

// A manual-reset event stays signalled until ResetEvent; an auto-reset event lets
// one waiter through and resets itself.
class TEvent : public TSynchroObject {
  ZEL_DECLARE_CLASS(TEvent, TSynchroObject)
  explicit TEvent(bool ManualReset = true, bool InitialState = false)
      : FManualReset(ManualReset), FSignaled(InitialState) {}
  void SetEvent();
  void ResetEvent();
  // Timeout in milliseconds; WaitForever waits without limit.
  TWaitResult WaitFor(Cardinal Timeout = WaitForever);
  void Acquire() override { WaitFor(WaitForever); }
  void Release() override { SetEvent(); }

 private:
  std::mutex FLock;
  std::condition_variable FCond;
  bool FManualReset;
  bool FSignaled;
};

// A manual-reset event that starts unsignalled.
class TSimpleEvent : public TEvent {
  ZEL_DECLARE_CLASS(TSimpleEvent, TEvent)
  TSimpleEvent() : TEvent(true, false) {}
};

// Many readers or one writer.
//
// Policy:
// - Readers of different threads hold the lock together.
// - The writing thread may take the write lock again (counted) and may take read
//   locks inside it; other threads wait until it has ended every write.
// - A thread that holds read locks may ask for the write lock. While it waits its
//   own reads do not count, and neither do the reads of any other thread waiting
//   for the write lock, so two threads upgrading at once do not deadlock: one gets
//   the lock first and the other sees BeginWrite return false.
// - While a writer waits, new readers wait too (writers are not starved), except
//   threads that already hold a read lock, which may nest further reads.
// - BeginWrite returns true when no other thread held the write lock between the
//   call and getting it; false tells an upgrading reader that what it read may
//   have changed.
class TMultiReadExclusiveWriteSynchronizer : public TObject {
  ZEL_DECLARE_CLASS(TMultiReadExclusiveWriteSynchronizer, TObject)
  void BeginRead();
  void EndRead();
  bool BeginWrite();
  void EndWrite();
  // Counts the write locks granted so far.
  Cardinal RevisionLevel();

 private:
  struct TThreadState {
    Integer Reads = 0;
    bool WaitingToWrite = false;
  };
  std::mutex FLock;
  std::condition_variable FCond;
  std::unordered_map<std::thread::id, TThreadState> FThreads;
  std::thread::id FWriter;  // default id: no writer
  Integer FWriteDepth = 0;
  Integer FReaders = 0;          // read locks held, all threads
  Integer FSuspendedReads = 0;   // read locks of threads waiting to write
  Integer FWaitingWriters = 0;
  Cardinal FRevision = 0;
};

using TMREWSync = TMultiReadExclusiveWriteSynchronizer;
