#include <gtest/gtest.h>

#include "platform/backend/headless/Headless.h"
#include "platform/win/Windows.h"

TEST(Kernel, VirtualClockMovesOnlyWhenAdvanced) {
  DWORD T0 = GetTickCount();
  EXPECT_EQ(GetTickCount(), T0);
  AdvanceClock(250);
  EXPECT_EQ(GetTickCount(), T0 + 250);
  Sleep(100);
  EXPECT_EQ(GetTickCount(), T0 + 350);
  EXPECT_NE(GetCurrentThreadId(), 0u);
}

TEST(Kernel, MessageBoxRecordedAndAnsweredByHook) {
  ClearHeadlessMessageBoxes();
  EXPECT_EQ(MessageBoxW(nullptr, u"Hello", u"Caption", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Save?", u"Q", MB_YESNO | MB_DEFBUTTON2), IDNO);
  SetModalAnswerHook([](const TModalRequest& R) { return R.Text == u"Sure?" ? IDCANCEL : 0; });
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
  M.LParam = PointToLParam(-5, 300);
  EXPECT_EQ(M.WParamLo(), 0x5678);
  EXPECT_EQ(M.WParamHi(), 0x1234);
  EXPECT_EQ(GET_X_LPARAM(M.LParam), -5);
  EXPECT_EQ(GET_Y_LPARAM(M.LParam), 300);
  M.SetResultHi(7);
  M.SetResultLo(9);
  EXPECT_EQ(M.Result, 0x70009);
}
