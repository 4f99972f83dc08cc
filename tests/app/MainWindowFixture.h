// The program's main window as the program starts it, for the tests of tests/app:
// created by the application, shown, its code analysed and its timers run.
#pragma once

#include <gtest/gtest.h>

#include "app/vkt_dsnForm.h"
#include "app/vkt_mainForm.h"
#include "platform/backend/headless/Headless.h"

class TMainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearHeadlessMessageBoxes();
    Application->CreateForm(Velloran_MainForm);
    W = Velloran_MainForm;
    W->Show();
    ProcessPendingMessages();
    Settle();
  }
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    InjectMouseMove(0, 0);
    delete W;
    delete DesignForm;
    DesignForm = nullptr;
    ProcessPendingMessages();
  }
  // The code editor's analysis complete, the idle timers run.
  void Settle() {
    if (TClientSyntAnalyzer* A = W->CodeEditor->ClientAnalyzer()) A->CompleteAnalysis();
    for (int I = 0; I < 10; ++I) AdvanceClock(50);
    ProcessPendingMessages();
  }
  // A click at X,Y of the control, as the user makes it (no double click with the last).
  static void ClickAt(TControl* C, Integer X, Integer Y) {
    AdvanceClock(1000);
    const TPoint P = C->ClientToScreen(Point(X, Y));
    InjectMouseMove(P.X, P.Y);
    InjectClick(P.X, P.Y);
    ProcessPendingMessages();
  }
  TVelloran_MainForm* W = nullptr;
};
