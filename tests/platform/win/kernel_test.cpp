/*
 * Checks the clock, message boxes, message packing and key translation on the headless backend.
 * Time moves by explicit steps, and message boxes are answered by a hook, a handler or the default
 * button, so nothing waits for a user. Hooks and handlers are global, so a test that installs one
 * sets it back to null.
 */
#include <gtest/gtest.h>

#include "platform/backend/headless/Headless.h"
#include "platform/win/Windows.h"

TEST(Kernel, VirtualClockMovesOnlyWhenAdvanced) {
  DWORD T0 = GetTickCount();
  EXPECT_EQ(GetTickCount(), T0);
  AdvanceClock(250);
  EXPECT_EQ(GetTickCount(), T0 + 250);
  // Sleep moves the virtual clock forward: 250 + 100 = 350.
  Sleep(100);
  EXPECT_EQ(GetTickCount(), T0 + 350);
  EXPECT_NE(GetCurrentThreadId(), 0u);
}

TEST(Kernel, MessageBoxRecordedAndAnsweredByHook) {
  // The record outlives a single test, so it is emptied for the count of 3 below to hold.
  ClearHeadlessMessageBoxes();
  EXPECT_EQ(MessageBoxW(nullptr, u"Hello", u"Caption", MB_OK), IDOK);
  // With no hook set the default button answers, here the second one, No.
  EXPECT_EQ(MessageBoxW(nullptr, u"Save?", u"Q", MB_YESNO | MB_DEFBUTTON2), IDNO);
  SetModalAnswerHook([](const TModalRequest& R) { return R.Text == u"Sure?" ? IDCANCEL : 0; });
  // The ANSI call takes Windows-1252 bytes, so 0xE9 must be recorded as U+00E9.
  EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Caf\xe9", MB_OKCANCEL), IDCANCEL);
  SetModalAnswerHook(nullptr);
  const auto& Boxes = HeadlessMessageBoxes();
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0].Text, u"Hello");
  EXPECT_EQ(Boxes[1].Type, UINT(MB_YESNO | MB_DEFBUTTON2));
  EXPECT_EQ(Boxes[2].Caption, u"Caf\u00e9");
}

TEST(Kernel, MessageBoxHandlerReplaceable) {
  String Seen;
  SetMessageBoxHandler([&](HWND, const String& T, const String&, UINT) {
    Seen = T;
    return IDRETRY;
  });
  EXPECT_EQ(MessageBox(nullptr, u"x", u"y", MB_RETRYCANCEL), IDRETRY);
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(Seen, u"x");
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", MB_RETRYCANCEL), IDRETRY);  // default button
}

TEST(Kernel, MessagePacking) {
  TMessage M;
  M.WParam = 0x12345678;
  // In 16 bits, -5 is 0xFFFB, so reading it back has to extend the sign.
  M.LParam = PointToLParam(-5, 300);
  EXPECT_EQ(M.WParamLo(), 0x5678);
  EXPECT_EQ(M.WParamHi(), 0x1234);
  EXPECT_EQ(GET_X_LPARAM(M.LParam), -5);
  EXPECT_EQ(GET_Y_LPARAM(M.LParam), 300);
  M.SetResultHi(7);
  M.SetResultLo(9);
  // Each setter fills its own half: 7 * 0x10000 + 9 = 0x70009.
  EXPECT_EQ(M.Result, 0x70009);
}

TEST(Keyboard, KeysToCharactersOnTheUsLayout) {
  struct Case {
    UINT VK;
    bool Shift, Ctrl, Caps;
    Char Want;  // 0: no character
  } Cases[] = {
      {'A', false, false, false, u'a'}, {'A', true, false, false, u'A'}, {'A', false, false, true, u'A'},
      {'A', true, false, true, u'a'},   {'1', true, false, false, u'!'}, {'0', true, false, false, u')'},
      {'C', false, true, false, 3},     {VK_RETURN, false, false, false, 13}, {VK_RETURN, false, true, false, 10},
      {VK_BACK, false, false, false, 8}, {VK_OEM_2, true, false, false, u'?'}, {VK_OEM_7, false, false, false, u'\''},
      {VK_LEFT, false, false, false, 0}, {VK_F5, false, false, false, 0},     {VK_SPACE, true, false, false, u' '},
  };
  for (const Case& K : Cases) {
    BYTE State[256] = {};
    // The high bit means held down; Caps Lock uses the low bit, its toggle state.
    if (K.Shift) State[VK_SHIFT] = 0x80;
    if (K.Ctrl) State[VK_CONTROL] = 0x80;
    if (K.Caps) State[VK_CAPITAL] = 0x01;
    Char C = 0;
    int N = ToUnicode(K.VK, 0, State, &C, 1, 0);
    EXPECT_EQ(N, K.Want ? 1 : 0) << K.VK;
    if (K.Want) {
      EXPECT_EQ(C, K.Want) << K.VK;
      SHORT Scan = VkKeyScanW(K.Want);
      // The reverse lookup is checked only for printable characters typed without Ctrl or Caps
      // Lock.
      if (!K.Ctrl && !K.Caps && K.Want > 32) {
        EXPECT_EQ(Scan & 0xFF, static_cast<SHORT>(K.VK)) << K.VK;
      }
    }
  }
  // The key state follows injected keys, Caps Lock toggling on each press.
  InjectKeyDown(VK_SHIFT);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  InjectKeyUp(VK_SHIFT);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // Only the toggle bit is kept; the second press below puts it back for later tests.
  SHORT Before = GetKeyState(VK_CAPITAL) & 1;
  InjectKey(VK_CAPITAL);
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, Before);
  InjectKey(VK_CAPITAL);
}
