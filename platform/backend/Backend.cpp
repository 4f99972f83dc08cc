/*
 * Keeps the process's one backend and its sink pointer in function-local statics, built on first
 * use.
 */
#include "platform/backend/Backend.h"

#include <mutex>

#include "platform/backend/headless/Headless.h"

namespace {
std::mutex& BackendMutex() {
  static std::mutex M;
  return M;
}
std::unique_ptr<TBackend>& BackendSlot() {
  static std::unique_ptr<TBackend> B;
  return B;
}
IBackendSink*& SinkSlot() {
  static IBackendSink* S = nullptr;
  return S;
}
}  // namespace

TBackend& CurrentBackend() {
  std::lock_guard<std::mutex> Lock(BackendMutex());
  auto& B = BackendSlot();
  if (!B) B = CreateHeadlessBackend();
  return *B;
}

// Installing destroys the previous backend, ending references CurrentBackend gave out; after a
// null pointer, the next CurrentBackend call creates a headless one.
void InstallBackend(std::unique_ptr<TBackend> Backend) {
  std::lock_guard<std::mutex> Lock(BackendMutex());
  BackendSlot() = std::move(Backend);
}

void SetBackendSink(IBackendSink* Sink) { SinkSlot() = Sink; }
IBackendSink* BackendSink() { return SinkSlot(); }
