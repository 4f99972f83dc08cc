#include "platform/classes/SyncObjs.h"

#include <chrono>

ZEL_IMPLEMENT_CLASS(TSynchroObject, u"SyncObjs")
ZEL_IMPLEMENT_CLASS(TCriticalSection, u"SyncObjs")
ZEL_IMPLEMENT_CLASS(TEvent, u"SyncObjs")
ZEL_IMPLEMENT_CLASS(TSimpleEvent, u"SyncObjs")
ZEL_IMPLEMENT_CLASS(TMultiReadExclusiveWriteSynchronizer, u"SysUtils")

// ---------------------------------------------------------------------------
// TEvent

void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FSignaled = true;
  }
  if (FManualReset)
    FCond.notify_all();
  else
    FCond.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> Guard(FLock);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(Cardinal Timeout) {
  std::unique_lock<std::mutex> Guard(FLock);
  auto Ready = [this] { return FSignaled; };
  if (Timeout == WaitForever)
    FCond.wait(Guard, Ready);
  else if (!FCond.wait_for(Guard, std::chrono::milliseconds(Timeout), Ready))
    return wrTimeout;
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

// ---------------------------------------------------------------------------
// TMultiReadExclusiveWriteSynchronizer

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
  std::thread::id Me = std::this_thread::get_id();
  std::unique_lock<std::mutex> Guard(FLock);
  TThreadState& State = FThreads[Me];
  // The writer reads inside its write; a thread already reading nests (waiting
  // for a queued writer here would deadlock against that writer).
  if (FWriter != Me && State.Reads == 0)
    FCond.wait(Guard, [&] { return FWriter == std::thread::id() && FWaitingWriters == 0; });
  ++State.Reads;
  ++FReaders;
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
  std::thread::id Me = std::this_thread::get_id();
  std::lock_guard<std::mutex> Guard(FLock);
  auto It = FThreads.find(Me);
  if (It == FThreads.end() || It->second.Reads == 0) return;  // unbalanced: ignore
  --It->second.Reads;
  --FReaders;
  if (It->second.Reads == 0 && FWriter != Me) FThreads.erase(It);
  FCond.notify_all();
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
  std::thread::id Me = std::this_thread::get_id();
  std::unique_lock<std::mutex> Guard(FLock);
  if (FWriter == Me) {
    ++FWriteDepth;
    return true;
  }
  TThreadState& State = FThreads[Me];
  Cardinal Seen = FRevision;
  // While waiting, this thread's reads do not hold other writers off.
  State.WaitingToWrite = true;
  FSuspendedReads += State.Reads;
  ++FWaitingWriters;
  FCond.notify_all();
  FCond.wait(Guard, [&] { return FWriter == std::thread::id() && FReaders == FSuspendedReads; });
  --FWaitingWriters;
  FSuspendedReads -= State.Reads;
  State.WaitingToWrite = false;
  // Another waiting upgrader may have read locks still counted; it is blocked in
  // BeginWrite and reads nothing until this write ends.
  FWriter = Me;
  FWriteDepth = 1;
  ++FRevision;
  return FRevision == Seen + 1;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
  std::thread::id Me = std::this_thread::get_id();
  std::lock_guard<std::mutex> Guard(FLock);
  if (FWriter != Me) return;  // not the writer: ignore
  if (--FWriteDepth > 0) return;
  FWriter = std::thread::id();
  auto It = FThreads.find(Me);
  if (It != FThreads.end() && It->second.Reads == 0) FThreads.erase(It);
  FCond.notify_all();
}

Cardinal TMultiReadExclusiveWriteSynchronizer::RevisionLevel() {
  std::lock_guard<std::mutex> Guard(FLock);
  return FRevision;
}
