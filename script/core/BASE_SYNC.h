// The engine's one lock: many readers (importing the global definitions, the
// linker's member lookups) or one writer (live-scripter list, process-wide
// definitions, host wrapper calls). The writing thread may take it again, also
// with reads inside. Created by the engine start-up before any table is built.
#pragma once

#include "platform/classes/SyncObjs.h"

extern TMultiReadExclusiveWriteSynchronizer* EngineLock;

void CreateEngineLock();
void FreeEngineLock();

void BeginReadEngineLock();
void EndReadEngineLock();
void BeginWriteEngineLock();
void EndWriteEngineLock();

// Scope guards, the usual way to pair Begin and End in this code.
struct TEngineReadLock {
  TEngineReadLock() { BeginReadEngineLock(); }
  ~TEngineReadLock() { EndReadEngineLock(); }
  TEngineReadLock(const TEngineReadLock&) = delete;
  TEngineReadLock& operator=(const TEngineReadLock&) = delete;
};
struct TEngineWriteLock {
  TEngineWriteLock() { BeginWriteEngineLock(); }
  ~TEngineWriteLock() { EndWriteEngineLock(); }
  TEngineWriteLock(const TEngineWriteLock&) = delete;
  TEngineWriteLock& operator=(const TEngineWriteLock&) = delete;
};
