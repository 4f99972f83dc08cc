// Global memory and the clipboard; the backend announces the clipboard's formats
// to other programs and serves them on request.
#include "platform/win/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

// Gives out memory blocks by number and keeps a clipboard of format and handle pairs on top of
// them. A program opens the clipboard, empties it, which makes it the owner, and sets data; the
// backend is then told which formats exist and calls back for the bytes when another program asks.
// Reading tries the stored items, then a conversion between text formats, then the clipboard of
// another program. Two locks guard the two tables; where both are held, the clipboard's is taken
// first.
struct TGlobalBlock {
  std::vector<BYTE> Data;
  int Locks = 0;
};

struct TGlobals {
  // Guards both the table and the counter; the pointers given by GlobalLock are used after it is
  // released.
  std::mutex Lock;
  std::map<std::uintptr_t, TGlobalBlock> Blocks;
  // Ids start here, and SetClipboardData relies on that to turn away smaller values that name no
  // block.
  std::uintptr_t Next = 0x40000;
};
TGlobals& GM() {
  // Created on first use and not destroyed, so a call during program exit still finds the table.
  static TGlobals* G = new TGlobals();
  return *G;
}

struct TClipboard {
  // Recursive because EmptyClipboard holds it while GlobalFree takes it again on the same thread.
  std::recursive_mutex Lock;
  bool Open = false;
  DWORD OpenThread = 0;
  HWND OpenWnd = nullptr, Owner = nullptr;
  std::vector<std::pair<UINT, HANDLE>> Items;  // in the order set
  std::map<UINT, String> Names;
  DWORD Sequence = 1;
};
TClipboard& CB() {
  static TClipboard* C = new TClipboard();
  return *C;
}

std::vector<BYTE> BlockBytes(HANDLE H) {
  auto& G = GM();
  std::lock_guard<std::mutex> L(G.Lock);
  auto It = G.Blocks.find(HandleId(H));
  return It == G.Blocks.end() ? std::vector<BYTE>{} : It->second.Data;
}

HGLOBAL BlockFrom(const void* P, std::size_t N) {
  HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, N);
  if (void* D = GlobalLock(H)) {
    std::memcpy(D, P, N);
    GlobalUnlock(H);
  }
  return H;
}

String ZeroTerminated16(const std::vector<BYTE>& B) {
  // An odd last byte is dropped: 5 bytes give 2 units. With no zero in the data, find returns npos
  // and the whole text is kept.
  String S(B.size() / 2, u'\0');
  std::memcpy(S.data(), B.data(), S.size() * 2);
  return S.substr(0, S.find(u'\0'));
}

// Text for other programs: UTF-8 of CF_UNICODETEXT, or of CF_TEXT.
std::string MimeText() {
  auto& C = CB();
  for (auto& [F, H] : C.Items)
    if (F == CF_UNICODETEXT) return StringToUtf8(ZeroTerminated16(BlockBytes(H)));
  for (auto& [F, H] : C.Items)
    if (F == CF_TEXT) {
      auto B = BlockBytes(H);
      return StringToUtf8(AnsiToString(std::string(B.begin(), std::find(B.begin(), B.end(), 0))));
    }
  return {};
}

// Rebuilds the offered list from scratch after a change; the callers hold the clipboard's lock.
// Text is offered under one name whichever of the two text formats was set, and other formats
// below 0xC000 are not offered.
void AnnounceToBackend() {
  auto& C = CB();
  std::vector<std::string> Names;
  bool Text = false;
  for (auto& [F, H] : C.Items) {
    if (F == CF_TEXT || F == CF_UNICODETEXT) Text = true;
    else if (F >= 0xC000) Names.push_back(StringToUtf8(C.Names[F]));
  }
  if (Text) Names.insert(Names.begin(), "text/plain;charset=utf-8");
  // The callback may run later, on the backend's request, so it takes the lock itself and reads
  // the items as they are then, not as they were when announced.
  CurrentBackend().ClaimClipboard(Names, [](const std::string& Fmt, std::string& Out) {
    auto& C2 = CB();
    std::lock_guard<std::recursive_mutex> L(C2.Lock);
    if (Fmt == "text/plain;charset=utf-8" || Fmt == "UTF8_STRING" || Fmt == "STRING") {
      Out = MimeText();
      return true;
    }
    for (auto& [F, H] : C2.Items)
      if (F >= 0xC000 && StringToUtf8(C2.Names[F]) == Fmt) {
        auto B = BlockBytes(H);
        Out.assign(B.begin(), B.end());
        return true;
      }
    return false;
  });
}

}  // namespace

// =========================================================================================
// Global memory

HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes) {
  (void)Flags;  // every block is zero-filled; moveable and fixed behave alike
  if (Bytes > (SIZE_T(1) << 31)) return nullptr;
  auto& G = GM();
  std::lock_guard<std::mutex> L(G.Lock);
  std::uintptr_t Id = G.Next++;
  G.Blocks[Id].Data.assign(Bytes, 0);
  return HandleFromId<HGLOBAL>(Id);
}

HGLOBAL GlobalReAlloc(HGLOBAL H, SIZE_T Bytes, UINT) {
  auto& G = GM();
  std::lock_guard<std::mutex> L(G.Lock);
  auto It = G.Blocks.find(HandleId(H));
  // Resizing can move the bytes, which would leave a pointer from GlobalLock dangling, so a locked
  // block is refused.
  if (It == G.Blocks.end() || It->second.Locks > 0 || Bytes > (SIZE_T(1) << 31)) return nullptr;
  It->second.Data.resize(Bytes, 0);
  return H;
}

void* GlobalLock(HGLOBAL H) {
  auto& G = GM();
  std::lock_guard<std::mutex> L(G.Lock);
  auto It = G.Blocks.find(HandleId(H));
  if (It == G.Blocks.end()) return nullptr;
  ++It->second.Locks;
  // A zero-sized block still locks to a valid (empty) address.
  if (It->second.Data.empty()) It->second.Data.reserve(1);
  // Callers take null as failure, so an empty block must give some non-null address; there are no
  // bytes to read or write behind it.
  return It->second.Data.data() ? It->second.Data.data() : reinterpret_cast<void*>(&It->second);
}

BOOL GlobalUnlock(HGLOBAL H) {
  auto& G = GM();
  std::lock_guard<std::mutex> L(G.Lock);
  auto It = G.Blocks.find(HandleId(H));
  if (It == G.Blocks.end() || It->second.Locks == 0) return FALSE;
  // TRUE means that locks remain: after two locks, the first unlock returns TRUE and the second
  // FALSE.
  return --It->second.Locks > 0;
}

SIZE_T GlobalSize(HGLOBAL H) {
  auto& G = GM();
  std::lock_guard<std::mutex> L(G.Lock);
  auto It = G.Blocks.find(HandleId(H));
  return It == G.Blocks.end() ? 0 : It->second.Data.size();
}

HGLOBAL GlobalFree(HGLOBAL H) {
  if (!H) return nullptr;
  {
    // The clipboard's data belongs to the clipboard.
    auto& C = CB();
    std::lock_guard<std::recursive_mutex> LC(C.Lock);
    for (auto& [F, D] : C.Items)
      if (D == H) return H;
  }
  auto& G = GM();
  std::lock_guard<std::mutex> L(G.Lock);
  return G.Blocks.erase(HandleId(H)) ? nullptr : H;
}

// =========================================================================================
// Clipboard

UINT RegisterClipboardFormatW(const String& Name) {
  if (Name.empty()) return 0;
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  // Names match without regard to case, so a second spelling gets the same id and the first
  // spelling is kept.
  for (auto& [F, N] : C.Names)
    if (SameText(N, Name)) return F;
  UINT F = GlobalAddAtomW(u"CF:" + Name);
  C.Names[F] = Name;
  return F;
}

String GetClipboardFormatName(UINT F) {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  auto It = C.Names.find(F);
  return It == C.Names.end() ? String() : It->second;
}

int GetClipboardFormatNameW(UINT F, Char* Buf, int Max) {
  String N = GetClipboardFormatName(F);
  if (!Buf || Max <= 0 || N.empty()) return 0;
  // One place is kept for the zero: Max 4 and HTML give HTM and the result 3.
  int L = std::min<int>(static_cast<int>(N.size()), Max - 1);
  std::copy_n(N.data(), L, Buf);
  Buf[L] = 0;
  return L;
}

BOOL OpenClipboard(HWND W) {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  if (C.Open && C.OpenThread != GetCurrentThreadId()) return FALSE;
  if (C.Open && C.OpenWnd != W) return FALSE;
  C.Open = true;
  C.OpenThread = GetCurrentThreadId();
  C.OpenWnd = W;
  return TRUE;
}

BOOL CloseClipboard() {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  if (!C.Open) return FALSE;
  C.Open = false;
  C.OpenWnd = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  if (!C.Open) return FALSE;
  // GlobalFree refuses handles still listed in Items, so the list is emptied before the handles
  // are freed.
  auto Items = std::move(C.Items);
  C.Items.clear();
  for (auto& [F, H] : Items) {
    if (F == CF_BITMAP) DeleteObject(static_cast<HGDIOBJ>(H));
    else GlobalFree(H);
  }
  C.Owner = C.OpenWnd;
  ++C.Sequence;
  AnnounceToBackend();
  return TRUE;
}

HANDLE SetClipboardData(UINT F, HANDLE H) {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  if (!C.Open || F == 0) return nullptr;
  if (F == CF_BITMAP) {
    // Keep a copy so the caller's bitmap stays the caller's.
    HBITMAP B = static_cast<HBITMAP>(static_cast<HGDIOBJ>(H));
    std::uint32_t* Px;
    int W, Ht;
    std::ptrdiff_t S;
    if (!GetBitmapPixels(B, Px, W, Ht, S)) return nullptr;
    HBITMAP Copy = CreateBitmap(W, Ht, 1, 32, nullptr);
    std::uint32_t* CP;
    int CW, CH;
    std::ptrdiff_t CS;
    GetBitmapPixels(Copy, CP, CW, CH, CS);
    for (int Y = 0; Y < Ht; ++Y) std::copy_n(Px + Y * S, W, CP + Y * CS);
    H = static_cast<HGDIOBJ>(Copy);
  } else if (GlobalSize(H) == 0 && HandleId(H) < 0x40000) {
    // A size of 0 alone isn't an error, since an empty block has it too; the handle must also lie
    // below the first block id. A null handle is refused this way.
    return nullptr;
  }
  for (auto It = C.Items.begin(); It != C.Items.end(); ++It)
    if (It->first == F) {
      HANDLE Old = It->second;
      C.Items.erase(It);
      if (F == CF_BITMAP) DeleteObject(static_cast<HGDIOBJ>(Old));
      else {
        auto& G = GM();
        std::lock_guard<std::mutex> LG(G.Lock);
        G.Blocks.erase(HandleId(Old));
      }
      // The erase made the iterator invalid, so the loop must end here.
      break;
    }
  C.Items.emplace_back(F, H);
  ++C.Sequence;
  AnnounceToBackend();
  return H;
}

namespace {
HANDLE FindItem(UINT F) {
  for (auto& [Fmt, H] : CB().Items)
    if (Fmt == F) return H;
  return nullptr;
}
// Text formats are converted on demand and kept, as the platform does.
HANDLE Synthesise(UINT F) {
  auto& C = CB();
  if (F == CF_UNICODETEXT) {
    // CF_TEXT wins over CF_OEMTEXT when both are set, and the code page follows the choice.
    HANDLE A = FindItem(CF_TEXT);
    Cardinal CP = CP_ACP;
    if (!A) {
      A = FindItem(CF_OEMTEXT);
      CP = CP_OEMCP;
    }
    if (!A) return nullptr;
    auto B = BlockBytes(A);
    String U = AnsiToString(std::string(B.begin(), std::find(B.begin(), B.end(), 0)), CP);
    U.push_back(0);
    HANDLE H = BlockFrom(U.data(), U.size() * 2);
    // Listing the result lets the clipboard free it and makes the next request find it directly.
    // The sequence number stays, as the content has not changed.
    C.Items.emplace_back(CF_UNICODETEXT, H);
    return H;
  }
  if (F == CF_TEXT || F == CF_OEMTEXT) {
    HANDLE W = FindItem(CF_UNICODETEXT);
    if (!W) return nullptr;
    std::string A = StringToAnsi(ZeroTerminated16(BlockBytes(W)), F == CF_OEMTEXT ? CP_OEMCP : CP_ACP);
    A.push_back(0);
    HANDLE H = BlockFrom(A.data(), A.size());
    C.Items.emplace_back(F, H);
    return H;
  }
  return nullptr;
}
}  // namespace

HANDLE GetClipboardData(UINT F) {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  if (!C.Open) return nullptr;
  if (HANDLE H = FindItem(F)) return H;
  if (HANDLE H = Synthesise(F)) return H;
  // Another program's clipboard, through the backend.
  std::string Data;
  TBackend& B = CurrentBackend();
  if ((F == CF_UNICODETEXT || F == CF_TEXT) && B.ReadForeignClipboard("text/plain;charset=utf-8", Data)) {
    if (F == CF_UNICODETEXT) {
      String U = Utf8ToString(Data);
      U.push_back(0);
      return BlockFrom(U.data(), U.size() * 2);
    }
    Data.push_back(0);
    return BlockFrom(Data.data(), Data.size());
  }
  // Registered formats are asked for by name, because their numbers mean nothing to another
  // program.
  auto It = C.Names.find(F);
  if (It != C.Names.end() && B.ReadForeignClipboard(StringToUtf8(It->second), Data))
    return BlockFrom(Data.data(), Data.size());
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT F) {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  if (FindItem(F)) return TRUE;
  // Answers from the conversions Synthesise can do, without doing them; text held by another
  // program doesn't count here.
  if (F == CF_UNICODETEXT) return FindItem(CF_TEXT) || FindItem(CF_OEMTEXT);
  if (F == CF_TEXT || F == CF_OEMTEXT) return FindItem(CF_UNICODETEXT) != nullptr;
  return FALSE;
}

UINT EnumClipboardFormats(UINT F) {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  if (!C.Open) return 0;
  std::vector<UINT> All;
  for (auto& [Fmt, H] : C.Items) All.push_back(Fmt);
  auto Has = [&](UINT X) { return std::find(All.begin(), All.end(), X) != All.end(); };
  // Formats that a conversion can supply come after the set ones. With just CF_TEXT stored the
  // calls give 1, 13 and then 0; once the conversion is stored it isn't listed twice.
  if (Has(CF_TEXT) && !Has(CF_UNICODETEXT)) All.push_back(CF_UNICODETEXT);
  if (Has(CF_UNICODETEXT) && !Has(CF_TEXT)) All.push_back(CF_TEXT);
  if (F == 0) return All.empty() ? 0 : All.front();
  auto It = std::find(All.begin(), All.end(), F);
  return It == All.end() || It + 1 == All.end() ? 0 : *(It + 1);
}

int CountClipboardFormats() {
  auto& C = CB();
  std::lock_guard<std::recursive_mutex> L(C.Lock);
  int N = static_cast<int>(C.Items.size());
  bool T = FindItem(CF_TEXT) != nullptr, U = FindItem(CF_UNICODETEXT) != nullptr;
  // Exactly one of the two text formats means the other can be converted, and counts as one more.
  return N + ((T != U) ? 1 : 0);
}

HWND GetClipboardOwner() { return CB().Owner; }
HWND GetOpenClipboardWindow() { return CB().Open ? CB().OpenWnd : nullptr; }
DWORD GetClipboardSequenceNumber() { return CB().Sequence; }
