// A shown form holding one syntax memo, with the injected-input helpers of the
// control gallery and the "Pascal Script" lexer of the main window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "platform/backend/headless/Headless.h"
#include "platform/classes/Threads.h"
#include "syntax/memo/vqSyntMemo.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

// The program's default script.
inline const char16_t* const kDefaultScript =
    u"// This demo designs a form, binds its events to script procedures and runs it.\r\n"
    u"uses StdCtrls, Dialogs;\r\n"
    u"// Button1.OnClick\r\n"
    u"procedure Button1Click(Sender: TButton);\r\n"
    u"begin\r\n"
    u"  Sender.Caption := 'Clicked';\r\n"
    u"end;\r\n"
    u"begin\r\n"
    u"  ShowMessage('Start script execution');\r\n"
    u"end.";

class MemoTest : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    Memo = Place<TSyntaxMemo>(u"Memo", 10, 10, 400, 300);
    ProcessPendingMessages();
  }
  void TearDown() override {
    InjectMouseMove(0, 0);
    GalleryTest::TearDown();
    delete Lexer;
    Lexer = nullptr;
  }
  TSyntAnalyzer* PascalLexer() {
    if (!Lexer) {
      Lexer = new TSyntAnalyzer(nullptr);
      Lexer->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
    }
    return Lexer;
  }
  // Runs the analysis to its end, waits for its range collections and runs the
  // idle work after it, then paints.
  void Settle() {
    if (TClientSyntAnalyzer* c = Memo->ClientAnalyzer()) {
      c->CompleteAnalysis();
      // The range collections come from the finishing thread (real time).
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (c->ThreadRunning() && std::chrono::steady_clock::now() < until) CheckSynchronize(5);
    }
    for (int i = 0; i < 20; ++i) AdvanceClock(50);
    Memo->Repaint();
    ProcessPendingMessages();
  }
  // Keys with modifiers held down around them.
  void KeyWith(std::initializer_list<UINT> Mods, UINT K) {
    for (UINT m : Mods) InjectKeyDown(m);
    InjectKey(K);
    for (UINT m : Mods) InjectKeyUp(m);
    ProcessPendingMessages();
  }
  TSyntaxMemo* Memo = nullptr;
  TSyntAnalyzer* Lexer = nullptr;
};
