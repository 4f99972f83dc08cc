// In-process OLE drag and drop over the window manager.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/win/WinManagerState.h"
#include "platform/win/Windows.h"

using namespace wininternal;

namespace {

// Runs a modal drag loop: mouse input arrives through a tracker and keys through the message
// queue, and both end in the same drag state. That state finds the registered target under the
// cursor, sends it enter, over, leave or drop calls, and asks the source after each step whether
// to go on. A global table maps window handles to targets and holds a counted reference to each.
// Targets must be registered before a drag can reach them.
int GOleInit = 0;

std::map<std::uintptr_t, IDropTarget*>& Targets() {
  static std::map<std::uintptr_t, IDropTarget*> M;
  return M;
}

class TFormatEnum : public IEnumFORMATETC {
 public:
  explicit TFormatEnum(std::vector<FORMATETC> F) : FList(std::move(F)) {}
  Integer _AddRef() override { return ++FRefs; }
  Integer _Release() override {
    int R = --FRefs;
    if (R == 0) delete this;
    return R;
  }
  HRESULT Next(ULONG N, FORMATETC* Out, ULONG* Fetched) override {
    // Fetched may be null only when at most one item is asked for, since the caller could not
    // otherwise learn of a short read.
    if (!Out || (N > 1 && !Fetched)) return E_POINTER;
    ULONG K = 0;
    while (K < N && FPos < FList.size()) Out[K++] = FList[FPos++];
    if (Fetched) *Fetched = K;
    // With three formats, Next(2) gives two and S_OK; a second Next(2) gives one and S_FALSE.
    return K == N ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG N) override {
    FPos = std::min<std::size_t>(FList.size(), FPos + N);
    return FPos < FList.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    FPos = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** Out) override {
    if (!Out) return E_POINTER;
    auto* C = new TFormatEnum(FList);
    // The clone goes on from the current position, not from the start.
    C->FPos = FPos;
    *Out = C;
    return S_OK;
  }

 private:
  std::vector<FORMATETC> FList;
  std::size_t FPos = 0;
  // Starts at 1, so the creator owns the first reference and must release it.
  int FRefs = 1;
};

DWORD KeyStateBits() {
  DWORD K = 0;
  // GetKeyState is negative while the key is down.
  if (GetKeyState(VK_LBUTTON) < 0) K |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) K |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) K |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) K |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) K |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) K |= 0x20;  // MK_ALT
  return K;
}

// The registered target under a screen point: the window there or its nearest
// ancestor with a registration.
HWND TargetWindowAt(TPoint P) {
  for (HWND H = WindowFromPoint(P); H; H = GetAncestor(H, GA_PARENT)) {
    // The walk stops at the desktop, so a registration on it is not found.
    if (H == GetDesktopWindow()) break;
    if (Targets().count(HandleId(H))) return H;
  }
  return nullptr;
}

// Data and Source are borrowed from the caller of DoDragDrop; Target is a counted reference, taken
// in MoveTo.
struct TDragState {
  IDataObject* Data = nullptr;
  IDropSource* Source = nullptr;
  DWORD Ok = 0;
  HWND Wnd = nullptr;
  IDropTarget* Target = nullptr;
  DWORD Effect = DROPEFFECT_NONE;
  TPoint Last;
  bool Released = false;
  bool Done = false;
  HRESULT Result = DRAGDROP_S_CANCEL;

  void Leave() {
    if (Target) {
      Target->DragLeave();
      Target->_Release();
    }
    Target = nullptr;
    Wnd = nullptr;
  }
  void MoveTo(TPoint P) {
    Last = P;
    HWND H = TargetWindowAt(P);
    DWORD Keys = KeyStateBits();
    if (H != Wnd) {
      Leave();
      if (H) {
        Wnd = H;
        Target = Targets()[HandleId(H)];
        // Keeps the target alive even if its window is revoked while the cursor is over it.
        Target->_AddRef();
        // The target receives the allowed effects as input and overwrites them with its choice.
        Effect = Ok;
        if (FAILED(Target->DragEnter(Data, Keys, P, &Effect))) Effect = DROPEFFECT_NONE;
      } else {
        Effect = DROPEFFECT_NONE;
      }
    } else if (Target) {
      Effect = Ok;
      if (FAILED(Target->DragOver(Keys, P, &Effect))) Effect = DROPEFFECT_NONE;
    }
    // Drops any effect the source did not allow: with Ok = copy (1) and an answer of move (2),
    // nothing is left. The scroll flag passes through.
    Effect &= Ok | DROPEFFECT_SCROLL;
    Source->GiveFeedback(Effect);
  }
  // Asks the source whether to go on; drops or cancels when it says so.
  void Query(bool Escape) {
    // Once the drag has ended, later calls must not drop or leave again.
    if (Done) return;
    HRESULT R = Source->QueryContinueDrag(Escape ? TRUE : FALSE, KeyStateBits());
    if (R == S_OK) return;
    Done = true;
    // A scroll flag alone does not count as an accepted effect, so such a release ends in a leave.
    if (R == DRAGDROP_S_DROP && Target && (Effect & ~DROPEFFECT_SCROLL)) {
      DWORD E = Effect & ~DROPEFFECT_SCROLL;
      IDropTarget* T = Target;
      // Cleared before the call so that a Leave during or after Drop cannot send DragLeave or
      // release the reference twice.
      Target = nullptr;
      Wnd = nullptr;
      if (FAILED(T->Drop(Data, KeyStateBits(), Last, &E))) E = DROPEFFECT_NONE;
      T->_Release();
      Effect = E & Ok;
      Result = DRAGDROP_S_DROP;
    } else {
      Leave();
      Effect = DROPEFFECT_NONE;
      // A release over no willing target still reports a drop, with no effect; other answers,
      // errors included, report a cancel.
      Result = R == DRAGDROP_S_DROP ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    }
  }
};

class TDragTracker : public TTracker {
 public:
  explicit TDragTracker(TDragState* S) : FS(S) {}
  void Move(TPoint P) override {
    FS->MoveTo(P);
    FS->Query(false);
  }
  void Up(TPoint P) override {
    // Moves first, so the drop goes to the window under the release point.
    FS->MoveTo(P);
    FS->Released = true;
    FS->Query(false);
    // The tracker is gone after Up; if the source still wants to go on (another
    // button), it is re-armed by the loop.
  }

 private:
  TDragState* FS;
};

}  // namespace

HRESULT OleInitialize(void*) {
  ++GOleInit;
  return GOleInit == 1 ? S_OK : S_FALSE;
}
void OleUninitialize() {
  if (GOleInit > 0) --GOleInit;
}

HRESULT RegisterDragDrop(HWND H, IDropTarget* T) {
  if (!IsWindow(H)) return DRAGDROP_E_INVALIDHWND;
  if (!T) return E_INVALIDARG;
  if (Targets().count(HandleId(H))) return DRAGDROP_E_ALREADYREGISTERED;
  // The table owns this reference until RevokeDragDrop, or until DoDragDrop finds the window dead.
  T->_AddRef();
  Targets()[HandleId(H)] = T;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND H) {
  auto It = Targets().find(HandleId(H));
  if (It == Targets().end()) return IsWindow(H) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
  IDropTarget* T = It->second;
  // Erased before the release, so code run by the release no longer finds the entry.
  Targets().erase(It);
  T->_Release();
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD Ok, DWORD* Effect) {
  if (!Data || !Source || !Effect) return E_INVALIDARG;
  auto& S = WS();
  TDragState St;
  St.Data = Data;
  St.Source = Source;
  St.Ok = Ok;
  // Windows that died keep no registration.
  for (auto It = Targets().begin(); It != Targets().end();) {
    if (!IsWindow(HandleFromId<HWND>(It->first))) {
      It->second->_Release();
      It = Targets().erase(It);
    } else {
      ++It;
    }
  }
  HWND OldCapture = S.Capture;
  if (OldCapture) ReleaseCapture();
  S.Tracker = std::make_unique<TDragTracker>(&St);
  // Enters the window already under the cursor without waiting for a mouse move; the query after
  // it may end the drag before the loop starts.
  St.MoveTo(S.CursorPos);
  St.Query(false);
  bool HookAsked = false;
  while (!St.Done) {
    if (!S.Tracker && !St.Done) S.Tracker = std::make_unique<TDragTracker>(&St);
    MSG M;
    if (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
      if (M.message == WM_KEYDOWN || M.message == WM_KEYUP || M.message == WM_SYSKEYDOWN || M.message == WM_SYSKEYUP) {
        // Keys belong to the drag: Escape cancels, modifiers change the effect.
        St.MoveTo(St.Last);
        St.Query(M.message == WM_KEYDOWN && M.wParam == VK_ESCAPE);
        continue;
      }
      if (M.message == WM_QUIT) {
        // Posts the quit again, because this loop has consumed it and the outer loop still needs
        // it.
        PostQuitMessage(static_cast<int>(M.wParam));
        St.Leave();
        St.Done = true;
        St.Result = DRAGDROP_S_CANCEL;
        break;
      }
      DispatchMessageW(&M);
      continue;
    }
    TBackend& B = CurrentBackend();
    if (B.IsHeadless()) {
      if (!HookAsked) {
        // The hook is asked once; the loop then goes round again to handle any input it supplied.
        HookAsked = true;
        TModalRequest R;
        R.Kind = 2;
        R.Caption = u"DoDragDrop";
        B.ModalOpening(R);
        continue;
      }
      // No more input can come: the drag ends as a cancelled one.
      St.Leave();
      St.Done = true;
      St.Result = DRAGDROP_S_CANCEL;
      St.Effect = DROPEFFECT_NONE;
      break;
    }
    B.PumpEvents(true, 50);
  }
  // The tracker points at St on this stack frame, so it must go before the return.
  S.Tracker.reset();
  *Effect = St.Effect;
  return St.Result;
}

IEnumFORMATETC* CreateFormatEnumerator(const FORMATETC* F, ULONG N) {
  // A null F gives an empty list whatever N says.
  return new TFormatEnum(std::vector<FORMATETC>(F, F + (F ? N : 0)));
}

void ReleaseStgMedium(STGMEDIUM* M) {
  if (!M) return;
  // An owner object takes precedence: it is released and the handle is not freed here.
  if (M->pUnkForRelease) {
    M->pUnkForRelease->_Release();
  } else if (M->tymed == TYMED_HGLOBAL && M->hGlobal) {
    GlobalFree(M->hGlobal);
  } else if (M->tymed == TYMED_GDI && M->hBitmap) {
    DeleteObject(M->hBitmap);
  }
  *M = STGMEDIUM{};
}
