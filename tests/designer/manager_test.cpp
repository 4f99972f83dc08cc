// The designer manager and the designer base: broadcasts, the palette class, the
// hook's translation of messages and the hint timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/vf_DsnBase.h"
#include "designer/vfcDsnEvents.h"
#include "designer/vfManager.h"
#include "platform/backend/headless/Headless.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Messages.h"

namespace {

// Writes each design call it receives to Log as text, so a test can compare calls, their order and
// their coordinates in one step. KeyDown hands ReplaceKey back through its reference parameter,
// which lets a test choose what the message hook sees afterwards.
class TRecordingDesigner : public TBaseDesigner {
 public:
  using TBaseDesigner::TBaseDesigner;
  std::vector<std::string> Log;
  Word ReplaceKey = 0;
  void SetWindow(TWinControl* W) { FDesignWindow = W; }
  void MouseDown(TMouseButton B, TShiftState S, Integer X, Integer Y) override {
    Log.push_back("down " + std::to_string(int(B)) + (S.Contains(ssDouble) ? " double " : " ") + std::to_string(X) +
                  "," + std::to_string(Y));
  }
  void KeyDown(Word& Key, TShiftState) override {
    Log.push_back("key " + std::to_string(Key));
    Key = ReplaceKey;
  }
  void ShowDesignHint() override { Log.push_back("hint"); }
};

TEST(DesignerManager, PaletteClassAndKeyQuestionsStopWhereTheySay) {
  auto* A = new TDesignerEvents(nullptr);
  auto* B = new TDesignerEvents(nullptr);
  std::vector<int> Seen;
  A->OnDsnKeyDown = [&](IDesigner*, Word& Key, TShiftState) {
    Seen.push_back(1);
    // A zeroed key ends the broadcast: B, created after A, is not asked, so Seen holds only 1.
    Key = 0;
  };
  B->OnDsnKeyDown = [&](IDesigner*, Word&, TShiftState) { Seen.push_back(2); };
  Word Key = VK_F1;
  DesignerManager->DsnKeyDown(nullptr, Key, {});
  EXPECT_EQ(Seen, std::vector<int>{1});

  DesignerManager->SetPaletteClass(nullptr);
  // While the keep flag is set, ResetPaletteClass leaves the chosen class alone. Setting the class
  // to null clears both the class and the flag.
  DesignerManager->SetKeepPaletteClass(true);
  DesignerManager->SetPaletteClass(TButton::StaticClass());
  DesignerManager->ResetPaletteClass();
  EXPECT_EQ(DesignerManager->PaletteClass(), TButton::StaticClass());
  DesignerManager->SetPaletteClass(nullptr);
  EXPECT_FALSE(DesignerManager->KeepPaletteClass());

  // Without an origin handler the workspace starts at (0, 0); with one it answers.
  EXPECT_EQ(DesignerManager->GetWorkspaceOrigin().X, 0);
  // The handlers refer to locals of this test, so both listeners must go before it returns.
  delete A;
  delete B;
}

TEST(DesignerBase, MessagesBecomeDesignCallsInDesignWindowCoordinates) {
  auto* Form = TCustomForm::CreateNew(nullptr);
  Form->SetBounds(30, 30, 300, 200);
  auto* Button = new TButton(Form);
  Button->SetBounds(40, 50, 75, 25);
  Button->SetParent(Form);
  Form->Show();
  TRecordingDesigner D(nullptr);
  D.SetWindow(Form);
  D.SetActive(true);

  // The point is relative to the button, which sits at 40,50 in the form: 5,6 is logged as 45,56,
  // and 1,2 in the next message as 41,52.
  TMessage M{WM_LBUTTONDBLCLK, MK_LBUTTON, PointToLParam(5, 6), 0};
  EXPECT_TRUE(D.ProcessDesignMessage(Button, M));
  TMessage R{WM_RBUTTONDOWN, MK_RBUTTON, PointToLParam(1, 2), 0};
  EXPECT_TRUE(D.ProcessDesignMessage(Button, R));
  EXPECT_EQ(D.Log, (std::vector<std::string>{"down 0 double 45,56", "down 1 41,52"}));

  D.ReplaceKey = 0;
  TMessage K{WM_KEYDOWN, VK_DELETE, 0, 0};
  EXPECT_TRUE(D.ProcessDesignMessage(Button, K));
  // The zero that KeyDown left in Key is written back into the message.
  EXPECT_EQ(K.WParam, 0u);
  // Non-client input of the design window itself is not design input.
  TMessage NC{WM_NCLBUTTONDOWN, HTCAPTION, PointToLParam(50, 40), 0};
  EXPECT_FALSE(D.ProcessDesignMessage(Form, NC));

  // A hint shows 500 ms after the mouse rests and goes 5000 ms later.
  D.Log.clear();
  D.SetHintComponent(Button);
  // Stops just short of the delay, at 499 ms; the next step reaches 501 ms and the hint is shown.
  // The timer's Tag is 1 while the hint is up and 0 once it has gone.
  AdvanceClock(499);
  EXPECT_TRUE(D.Log.empty());
  AdvanceClock(2);
  EXPECT_EQ(D.Log, std::vector<std::string>{"hint"});
  EXPECT_EQ(D.HintTimer()->Tag(), 1);
  AdvanceClock(5000);
  EXPECT_EQ(D.HintTimer()->Tag(), 0);
  EXPECT_FALSE(D.HintTimer()->GetEnabled());
  D.SetShowHints(false);
  // Cleared first so that setting the button again is a real change; with hints off it must not
  // start the timer.
  D.SetHintComponent(nullptr);
  D.SetHintComponent(Button);
  EXPECT_FALSE(D.HintTimer()->GetEnabled());

  // An inactive designer leaves messages to the control. It is also switched off before its window
  // is freed.
  D.SetActive(false);
  TMessage After{WM_LBUTTONDOWN, MK_LBUTTON, 0, 0};
  EXPECT_FALSE(D.ProcessDesignMessage(Button, After));
  delete Form;
}

TEST(DesignerBase, ActivatingWithoutADesignWindowFails) {
  TRecordingDesigner D(nullptr);
  try {
    D.SetActive(true);
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, u"Designer usage error. Can not activate designer without design window");
  }
  // The failed activation must not leave the active flag set.
  EXPECT_FALSE(D.GetActive());
}

}  // namespace
