// A designed form with an active designer, and input in the form's client
// coordinates, for the designer's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "designer/vf_Designer.h"
#include "designer/vfManager.h"
#include "platform/backend/headless/Headless.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/WinUser.h"

// Gives each test a fresh form with an active designer on it, and drives that designer through
// injected mouse and keyboard input. Tests place controls with Add, act in the form's client
// coordinates, which are converted to screen positions, and read the outcome back as plain
// strings.
class DesignerTest : public ::testing::Test {
 protected:
  // The target is set before activation, because an active designer refuses a new one.
  void SetUp() override {
    Form = TCustomForm::CreateNew(nullptr);
    Form->SetName(u"Form1");
    Form->SetBounds(40, 40, 500, 400);
    Designer = new TqFormDesigner(nullptr);
    Designer->SetShowHints(false);
    Designer->SetTarget(Form);
    Designer->SetActive(true);
    ProcessPendingMessages();
  }
  // The palette class sits in the shared manager and would carry over into the next test. The
  // designer goes before the form it works on.
  void TearDown() override {
    DesignerManager->SetPaletteClass(nullptr);
    delete Designer;
    delete Form;
    ProcessPendingMessages();
  }
  template <class T>
  T* Add(const char16_t* Name, Integer L, Integer Tp, Integer W, Integer H, TWinControl* Parent = nullptr) {
    // The form owns the control whatever its parent, so FindComponent on the form finds it and
    // deleting the form frees it.
    auto* C = new T(Form);
    C->SetName(Name);
    C->SetBounds(L, Tp, W, H);
    C->SetParent(Parent ? Parent : Form);
    return C;
  }
  TPoint Screen(Integer X, Integer Y) { return Form->ClientToScreen({X, Y}); }
  void Press(Integer X, Integer Y) {
    TPoint P = Screen(X, Y);
    InjectMouseMove(P.X, P.Y);
    InjectMouseDown(P.X, P.Y);
  }
  void MoveTo(Integer X, Integer Y) {
    TPoint P = Screen(X, Y);
    InjectMouseMove(P.X, P.Y);
  }
  void Release(Integer X, Integer Y) {
    TPoint P = Screen(X, Y);
    InjectMouseUp(P.X, P.Y);
    AdvanceClock(600);  // the next press is no double click
  }
  // The halfway move makes the drag arrive in steps: from 10 to 30 it passes 20.
  void DragFromTo(Integer X1, Integer Y1, Integer X2, Integer Y2) {
    Press(X1, Y1);
    MoveTo((X1 + X2) / 2, (Y1 + Y2) / 2);
    MoveTo(X2, Y2);
    Release(X2, Y2);
  }
  void Click(Integer X, Integer Y) { DragFromTo(X, Y, X, Y); }
  static void KeyWith(UINT Modifier, UINT K) {
    InjectKeyDown(Modifier);
    InjectKey(K);
    InjectKeyUp(Modifier);
    ProcessPendingMessages();
  }
  static std::string Bounds(TControl* C) {
    return std::to_string(C->Left()) + "," + std::to_string(C->Top()) + "," + std::to_string(C->Width()) + "," +
           std::to_string(C->Height());
  }
  // Selected objects that are no components are skipped. Names are narrowed character by
  // character, which suits plain ASCII only.
  std::vector<std::string> Selected() {
    std::vector<std::string> R;
    TDesignerSelections L;
    Designer->GetSelections(&L);
    for (Integer i = 0; i < L.Count(); ++i)
      if (auto* C = dynamic_cast<TComponent*>(L.Get(i))) {
        String N = C->Name();
        R.emplace_back(N.begin(), N.end());
      }
    return R;
  }
  TCustomForm* Form = nullptr;
  TqFormDesigner* Designer = nullptr;
};
