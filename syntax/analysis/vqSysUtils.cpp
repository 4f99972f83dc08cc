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

// The platform's cursor numbers to its predefined cursors; others show the hourglass.
HCURSOR CursorOf(Integer Cursor) {
  static const struct {
    Integer Cursor;
    std::uintptr_t Id;
  } kCursors[] = {{0, IDC_ARROW},        {-1, IDC_ARROW},       {-2, IDC_ARROW},   {-3, IDC_CROSS},
                  {-4, IDC_IBEAM},       {-6, IDC_SIZENESW},    {-7, IDC_SIZENS},  {-8, IDC_SIZENWSE},
                  {-9, IDC_SIZEWE},      {-10, IDC_UPARROW},    {-18, IDC_NO},     {-19, IDC_APPSTARTING},
                  {-20, IDC_HELP},       {-21, IDC_HAND},       {-22, IDC_SIZEALL}};
  for (const auto& c : kCursors)
    if (c.Cursor == Cursor) return LoadCursor(nullptr, c.Id);
  return LoadCursor(nullptr, IDC_WAIT);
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
  return Collection ? Collection->Owner() : nullptr;
}

void vqSysUtils_Initialize() { Pump(); }

void vqSysUtils_Finalize() { PumpList.reset(); }
