// The wait cursor and the cooperative message pump.
#include <gtest/gtest.h>

#include "platform/classes/Persistent.h"
#include "platform/rtl/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/win/Windows.h"
#include "syntax/analysis/vqSysUtils.h"

namespace {

TEST(WaitCursor, NestsAndRestores) {
  // The I-beam is set first so that the cursor to come back to differs from the wait cursor, and a
  // restore can be told from no change at all.
  const HCURSOR before = LoadCursor(nullptr, IDC_IBEAM);
  Screen->SetCursor(crIBeam);
  BeginWaitCursor();
  BeginWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  EndWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT)) << "still one begin open";
  // This end pairs with the first begin, so the window cursor and the cursor Screen holds must
  // both be the I-beam again.
  EndWaitCursor();
  EXPECT_EQ(GetCursor(), before);
  EXPECT_EQ(Screen->Cursor(), crIBeam);
  EndWaitCursor();  // without a begin: nothing
  EXPECT_EQ(GetCursor(), before);
}

TEST(CollectionOwner, AnswersTheOwner) {
  TComponent owner(nullptr);
  TOwnedCollection owned(&owner, TCollectionItem::StaticClass());
  TCollection plain(TCollectionItem::StaticClass());
  EXPECT_EQ(CollectionOwner(&owned), &owner);
  EXPECT_EQ(CollectionOwner(&plain), nullptr);
  EXPECT_EQ(CollectionOwner(nullptr), nullptr);
}

// A window whose message handler destroys (unregisters) the scanning object.
constexpr UINT kDestroyScanner = WM_USER + 1;
constexpr UINT kThrow = WM_USER + 2;
// The window procedure gets no pointer to the test's object, so the test stores it here before it
// posts kDestroyScanner.
TObject* Scanner = nullptr;

LRESULT ScanWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == kDestroyScanner) {
    UnregisterMessageClient(Scanner);
    return 0;
  }
  if (Msg == kThrow) throw EInvalidOperation(u"from a handler");
  return DefWindowProc(Wnd, Msg, WParam, LParam);
}

HWND ScanWindow() {
  // The static local registers the class and creates the window on the first call; later calls
  // return the same handle, so the class is registered once.
  static HWND wnd = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = &ScanWndProc;
    wc.lpszClassName = u"TPumpTestWindow";
    RegisterClass(&wc);
    return CreateWindow(u"TPumpTestWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }();
  return wnd;
}

// One test: the terminate flag, once set, stays for the program.
TEST(MessagePump, AnswersGoOnDestroyedOrTerminating) {
  TObject obj;
  Scanner = &obj;
  ASSERT_NE(ScanWindow(), nullptr);
  // The answers are 0 to go on, 1 when the application is terminating and 2 when the object was
  // unregistered during the scan. With nothing posted the scan answers 0.
  EXPECT_EQ(ProcessMessagesFor(&obj), 0);

  PostMessage(ScanWindow(), kDestroyScanner, 0, 0);
  EXPECT_EQ(ProcessMessagesFor(&obj), 2);
  EXPECT_EQ(ProcessMessagesFor(&obj), 0) << "a later call starts afresh";

  // A handler's exception is the application's to report; the scan goes on.
  String reported;
  struct TSink : TObject {
    String* Out;
    void Report(TObject*, Exception* E) { *Out = E->Message; }
  } sink;
  sink.Out = &reported;
  Application->OnException = Bind(&sink, &TSink::Report);
  PostMessage(ScanWindow(), kThrow, 0, 0);
  EXPECT_EQ(ProcessMessagesFor(&obj), 0);
  EXPECT_EQ(reported, u"from a handler");
  // The sink is a local of this test, so the handler bound to it is taken off before it goes out
  // of scope.
  Application->OnException = TExceptionEvent();
  PostMessage(ScanWindow(), kDestroyScanner, 0, 0);
  EXPECT_EQ(ProcessMessagesFor(&obj), 2) << "no entry was left behind";

  PostMessage(ScanWindow(), kDestroyScanner, 0, 0);
  // Both requests are pending here. The first scan reports the unregistering, and the quit is left
  // for the second to answer with 1.
  PostQuitMessage(0);
  EXPECT_EQ(ProcessMessagesFor(&obj), 2) << "destroyed wins over terminating";
  EXPECT_EQ(ProcessMessagesFor(&obj), 1);
  EXPECT_TRUE(Application->Terminated()) << "the main loop sees the quit request";
}

}  // namespace
