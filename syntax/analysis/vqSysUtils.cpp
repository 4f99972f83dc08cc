#include "syntax/analysis/vqSysUtils.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

Integer WaitCursor = -11;

namespace {

Integer WaitCount = 0;
TCursor SavedCursor = crDefault;

// Objects currently inside ProcessMessagesFor (an object stands once per nested call).
std::unique_ptr<std::vector<TObject*>> PumpList;
Cardinal PumpCalls = 0;

std::vector<TObject*>& Pump() {
  if (!PumpList) PumpList = std::make_unique<std::vector<TObject*>>();
  return *PumpList;
}

// Every waiting message, and on each ten-thousandth call one more through the
// application's single-message step. That step waits when the queue is empty,
// which would hold a long scan until the user next moves the mouse, so it runs
// only when a message is waiting. Handler exceptions are the application's to
// report.
void LetTheApplicationRun() {
  Application->ProcessMessages();
  MSG Waiting;
  if (PumpCalls % 10000 == 0 && PeekMessage(&Waiting, nullptr, 0, 0, PM_NOREMOVE))
    Application->HandleMessage();
}

}  // namespace

void BeginWaitCursor() {
  if (WaitCount == 0) {
    SavedCursor = Screen->Cursor();
    Screen->SetCursor(TCursor(WaitCursor));
  }
  ++WaitCount;
}

void EndWaitCursor() {
  if (WaitCount == 0) return;
  if (--WaitCount == 0) Screen->SetCursor(SavedCursor);
}

Integer ProcessMessagesFor(TObject* Obj) {
  Pump().push_back(Obj);
  ++PumpCalls;
  std::exception_ptr error;
  try {
    LetTheApplicationRun();
  } catch (...) {
    error = std::current_exception();
  }
  auto& list = Pump();
  auto it = std::find(list.begin(), list.end(), Obj);
  const Integer result = it == list.end() ? 2 : (Application->Terminated() ? 1 : 0);
  if (it != list.end()) list.erase(it);
  if (error) std::rethrow_exception(error);
  return result;
}

void UnregisterMessageClient(TObject* Obj) {
  if (!PumpList) return;
  PumpList->erase(std::remove(PumpList->begin(), PumpList->end(), Obj), PumpList->end());
}

TPersistent* CollectionOwner(TCollection* Collection) {
  return Collection ? Collection->Owner() : nullptr;
}

void vqSysUtils_Initialize() { Pump(); }

void vqSysUtils_Finalize() { PumpList.reset(); }
