#include "syntax/analysis/vqSysUtils.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/win/Windows.h"

Integer WaitCursor = -11;

namespace {

Integer WaitCount = 0;
HCURSOR SavedCursor = nullptr;

// Objects currently inside ProcessMessagesFor (an object stands once per nested call).
std::unique_ptr<std::vector<TObject*>> PumpList;
Cardinal PumpCalls = 0;
bool Terminated = false;

std::vector<TObject*>& Pump() {
  if (!PumpList) PumpList = std::make_unique<std::vector<TObject*>>();
  return *PumpList;
}

// The platform's cursor numbers to its predefined cursors.
HCURSOR CursorOf(Integer Cursor) {
  std::uintptr_t id;
  switch (Cursor) {
    case -2: id = IDC_ARROW; break;
    case -3: id = IDC_CROSS; break;
    case -4: id = IDC_IBEAM; break;
    case -6: id = IDC_SIZENESW; break;
    case -7: id = IDC_SIZENS; break;
    case -8: id = IDC_SIZENWSE; break;
    case -9: id = IDC_SIZEWE; break;
    case -10: id = IDC_UPARROW; break;
    case -18: id = IDC_NO; break;
    case -19: id = IDC_APPSTARTING; break;
    case -20: id = IDC_HELP; break;
    case -21: id = IDC_HAND; break;
    case -22: id = IDC_SIZEALL; break;
    case 0: case -1: id = IDC_ARROW; break;
    default: id = IDC_WAIT; break;
  }
  return LoadCursor(nullptr, id);
}

// Lets the application process every waiting message. A quit request marks the
// application as terminating and is posted again for the main loop.
void ProcessWaitingMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      Terminated = true;
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// Reaches the protected GetOwner of any persistent object.
struct TOwnerAccess : TPersistent {
  static TPersistent* Of(TPersistent* P) { return (P->*(&TOwnerAccess::GetOwner))(); }
};

}  // namespace

void BeginWaitCursor() {
  if (WaitCount == 0) SavedCursor = SetCursor(CursorOf(WaitCursor));
  ++WaitCount;
}

void EndWaitCursor() {
  if (WaitCount == 0) return;
  if (--WaitCount == 0) SetCursor(SavedCursor);
}

Integer ProcessMessagesFor(TObject* Obj) {
  Pump().push_back(Obj);
  ++PumpCalls;
  std::exception_ptr error;
  try {
    ProcessWaitingMessages();
  } catch (...) {
    error = std::current_exception();
  }
  auto& list = Pump();
  auto it = std::find(list.begin(), list.end(), Obj);
  const Integer result = it == list.end() ? 2 : (Terminated ? 1 : 0);
  if (it != list.end()) list.erase(it);
  if (error) std::rethrow_exception(error);
  return result;
}

void UnregisterMessageClient(TObject* Obj) {
  if (!PumpList) return;
  PumpList->erase(std::remove(PumpList->begin(), PumpList->end(), Obj), PumpList->end());
}

TPersistent* CollectionOwner(TCollection* Collection) {
  return Collection ? TOwnerAccess::Of(Collection) : nullptr;
}

void vqSysUtils_Initialize() { Pump(); }

void vqSysUtils_Finalize() { PumpList.reset(); }
