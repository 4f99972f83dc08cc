#include "script/core/BASE_SYNC.h"

TMultiReadExclusiveWriteSynchronizer* EngineLock = nullptr;

void CreateEngineLock() {
  if (!EngineLock) EngineLock = new TMultiReadExclusiveWriteSynchronizer();
}
void FreeEngineLock() {
  delete EngineLock;
  EngineLock = nullptr;
}

// Before the engine start-up (a program that uses a container without the
// scripter unit) the lock is created on first use.
static TMultiReadExclusiveWriteSynchronizer& Lock() {
  CreateEngineLock();
  return *EngineLock;
}
void BeginReadEngineLock() { Lock().BeginRead(); }
void EndReadEngineLock() { Lock().EndRead(); }
void BeginWriteEngineLock() { Lock().BeginWrite(); }
void EndWriteEngineLock() { Lock().EndWrite(); }
