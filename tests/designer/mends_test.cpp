// Faults of the designer's first design that are mended: each case fails on the
// old behaviour.
#include "designer/vfIOUtils.h"
#include "designer/vf_methProp.h"
#include "designer/vfcDsnEvents.h"
#include "platform/gui/ComCtrls.h"
#include "tests/designer/DesignerFixture.h"

namespace {

// Counts deletion notices. It is an object with a method because the event is attached through
// Bind.
class TItemSink : public TObject {
 public:
  int Count = 0;
  void Deleted(TObject*, TObject*) { ++Count; }
};

TEST_F(DesignerTest, GridStepsOfZeroOrLessAreRefusedAndTheOldOneKept) {
  for (Integer Bad : {0, -3}) {
    EXPECT_THROW(Designer->SetGridStepX(Bad), Exception);
    EXPECT_THROW(Designer->SetGridStepY(Bad), Exception);
  }
  // Still 4 after the refused values, so a setter must check before it stores. The 8 below shows
  // that a valid step is taken.
  EXPECT_EQ(Designer->GetGridStepX(), 4);
  EXPECT_EQ(Designer->GetGridStepY(), 4);
  Designer->SetGridStepX(8);
  EXPECT_EQ(Designer->GetGridStepX(), 8);
}

TEST_F(DesignerTest, ActivationWithoutAFormLeavesTheDesignerInactive) {
  // The target is changed while the designer is inactive, then activation is tried on a panel that
  // has no parent and so leads to no form.
  Designer->SetActive(false);
  auto* P = Add<TPanel>(u"Panel1", 10, 10, 100, 100);
  Designer->SetTarget(P);
  P->SetParent(nullptr);  // the panel is shown by no form any more
  try {
    Designer->SetActive(true);
    ADD_FAILURE() << "activated";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, u"Critical error: no form created for designer");
  }
  EXPECT_FALSE(Designer->GetActive());
}

TEST_F(DesignerTest, KeyboardMovesObeyReadOnlyAndLocksButNotLockControls) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  Designer->SelectComponent(B);
  // The click may change the selection, so the button is selected again after it.
  Click(400, 300);  // focus on the design surface
  Designer->SelectComponent(B);
  struct Case {
    const char* Name;
    std::function<void()> Setup;
    const char* After;
  };
  Boolean Lock = false;
  // Both handlers read Lock by reference, so a case can switch them on later. They only ever add a
  // refusal and keep one already made.
  Designer->OnCanMove = [&](TObject*, TComponent*, Boolean& Accept) { Accept = Accept && !Lock; };
  Designer->OnCanResize = [&](TObject*, TComponent*, Boolean& Accept) { Accept = Accept && !Lock; };
  // Ctrl+Right moves by one pixel, Left 10 to 11, and Shift+Down grows by one, Height 25 to 26.
  // Only the last case lets both through, since LockControls does not stop the keyboard.
  const std::vector<Case> Cases = {
      {"read-only", [&] { Designer->SetReadOnly(true); }, "10,20,75,25"},
      {"locked", [&] { Lock = true; }, "10,20,75,25"},
      {"lock controls", [&] { Designer->SetLockControls(true); }, "11,20,75,26"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Every case starts from the same state. The locks are lifted before the bounds are restored,
    // and the case's own setup comes last.
    Designer->SetReadOnly(false);
    Designer->SetLockControls(false);
    Lock = false;
    B->SetBounds(10, 20, 75, 25);
    Designer->SelectComponent(B);
    C.Setup();
    KeyWith(VK_CONTROL, VK_RIGHT);
    KeyWith(VK_SHIFT, VK_DOWN);
    EXPECT_EQ(Bounds(B), C.After);
  }
}

TEST_F(DesignerTest, DeleteSelectionNeverDeletesTheRootAndAsksForCollectionItems) {
  Designer->SetActive(false);
  auto* Frame = new TFrame(nullptr);
  Frame->SetName(u"Frame1");
  Frame->SetBounds(0, 0, 300, 200);
  auto* B = new TButton(Frame);
  B->SetName(u"Button1");
  B->SetParent(Frame);
  Designer->SetTarget(Frame);
  Designer->SetActive(true);
  TDesignerSelections L;
  L.Add(Frame);
  L.Add(B);
  // Root and child are selected together: the child must go while the root stays.
  Designer->SetSelections(&L);
  Designer->DeleteSelection();
  EXPECT_EQ(Frame->FindComponent(u"Button1"), nullptr);
  EXPECT_EQ(Designer->GetRoot(), Frame);
  // The designer lets go of the frame before it is freed, then returns to the fixture's form for
  // the rest of the test.
  Designer->SetActive(false);
  delete Frame;
  Designer->SetTarget(Form);
  Designer->SetActive(true);

  auto* Bar = Add<TStatusBar>(u"StatusBar1", 0, 0, 200, 20);
  Bar->GetPanels()->Add();
  // The veto must hold for a collection item too, so the panel count stays at 1 until the handler
  // is removed.
  Designer->OnCanDelete = [](TObject*, TComponent*, Boolean& Accept) { Accept = false; };
  Designer->SelectComponent(Bar->GetPanels()->Items(0));
  Designer->DeleteSelection();
  EXPECT_EQ(Bar->GetPanels()->Count(), 1);
  Designer->OnCanDelete = nullptr;
  Designer->SelectComponent(Bar->GetPanels()->Items(0));
  Designer->DeleteSelection();
  EXPECT_EQ(Bar->GetPanels()->Count(), 0);
}

TEST(PasteInfo, KeepsAnOffsetForEveryContainer) {
  TPasteInfo Info;
  std::vector<std::unique_ptr<TPanel>> Panels;
  for (int i = 0; i < 300; ++i) Panels.push_back(std::make_unique<TPanel>(nullptr));
  Info.Reset(2, Panels[0].get(), 4, 0);
  // Gives each panel an entry of its own. The first already has one from Reset, so the total is
  // 300 and not 301.
  for (auto& P : Panels) Info.NextOffset(P.get(), 4);
  EXPECT_EQ(Info.ContainerCount(), 300);
  EXPECT_EQ(Info.NextOffset(Panels[299].get(), 4), 8);
  EXPECT_EQ(Info.NextOffset(Panels[299].get(), 4), 16);
  // Reset put the first panel one step ahead: its second NextOffset call gives 16, which the last
  // panel reaches only on its third.
  EXPECT_EQ(Info.NextOffset(Panels[0].get(), 4), 16);
}

TEST_F(DesignerTest, PasteAndFlipTellListenersAndCanBeUndone) {
  auto* Events = new TDesignerEvents(nullptr);
  int Modified = 0;
  Events->OnItemsModified = [&](TObject*, IInterface*) { ++Modified; };
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  // Records the state that the undo further down returns to.
  Designer->Modified();
  Designer->SelectComponent(B);
  Designer->CopySelection();
  // Setup calls may have been counted already, so the counter starts again right before the step
  // under test.
  Modified = 0;
  Designer->PasteSelection();
  EXPECT_EQ(Modified, 1);
  Designer->Undo();
  EXPECT_EQ(Form->FindComponent(u"Button2"), nullptr);
  B = dynamic_cast<TButton*>(Form->FindComponent(u"Button1"));  // a restore makes the components anew
  ASSERT_NE(B, nullptr);
  Modified = 0;
  Designer->FlipChildren(true);
  EXPECT_EQ(Modified, 1);
  // Mirrored within the client width: in a form 400 wide, a button at 10 with width 75 would land
  // at 315.
  EXPECT_EQ(B->Left(), Form->ClientWidth() - 10 - 75);
  Designer->Undo();
  EXPECT_EQ(dynamic_cast<TControl*>(Form->FindComponent(u"Button1"))->Left(), 10);
  delete Events;
}

TEST_F(DesignerTest, ProcedureNamesOf256CharactersAreRefused) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  PPropInfo P = GetPropInfo(B, u"OnClick");
  EXPECT_THROW(Designer->SetScriptProc(B, P, String(256, u'x')), Exception);
  // The refused name must leave no line behind; 255 characters is the longest accepted.
  EXPECT_EQ(Designer->ScriptEvents()->Count(), 0);
  Designer->SetScriptProc(B, P, String(255, u'x'));
  EXPECT_EQ(Designer->ScriptEvents()->Count(), 1);
}

TEST_F(DesignerTest, AFailingRestoreKeepsTheDesign) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  // The data holds a zero byte, so its length is given outright: 3 bytes and the 7 letters of the
  // word.
  Designer->OnPushUndo = [](TObject*, TStream* S) { S->WriteBuffer("\xFF\x0A\x00garbage", 10); };
  Designer->Modified();  // a snapshot that cannot be read
  // Removed so that the next snapshot is an ordinary one. The unreadable one is then what Undo
  // tries to restore.
  Designer->OnPushUndo = nullptr;
  B->SetLeft(40);
  Designer->Modified();
  ASSERT_TRUE(Designer->CanUndo());
  EXPECT_THROW(Designer->Undo(), Exception);
  auto* Still = dynamic_cast<TControl*>(Form->FindComponent(u"Button1"));
  ASSERT_NE(Still, nullptr);
  // Left is still 40, the value before the failed undo, and the component is still in design
  // state.
  EXPECT_EQ(Bounds(Still), "40,20,75,25");
  EXPECT_TRUE(Still->ComponentState().Contains(csDesigning));
}

TEST_F(DesignerTest, SnapshotsGoWhenTheRootChanges) {
  Add<TButton>(u"Button1", 10, 20, 75, 25);
  Designer->Modified();
  ASSERT_TRUE(Designer->CanUndo());
  Designer->SetActive(false);
  auto* Other = TCustomForm::CreateNew(nullptr);
  Other->SetName(u"Other");
  Designer->SetTarget(Other);
  Designer->SetActive(true);
  EXPECT_FALSE(Designer->CanUndo());
  // The one snapshot is the new root's starting state, which leaves nothing earlier to go back to.
  EXPECT_EQ(Designer->UndoCount(), 1);
  Designer->SetActive(false);
  delete Other;
}

TEST_F(DesignerTest, UndoBringsBackAStringTheSnapshotOmits) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  // An empty caption is not written to the snapshot, so reading it back would not touch the
  // caption. Undo has to clear "Changed" itself.
  Form->SetCaption(u"");
  Designer->Modified();
  Form->SetCaption(u"Changed");
  B->SetCaption(u"Go");
  Designer->Modified();
  Designer->Undo();
  EXPECT_EQ(Form->Caption(), u"");
}

TEST_F(DesignerTest, ARestoreIsAnnouncedOnceNotPerComponent) {
  for (int i = 1; i <= 5; ++i) Add<TButton>((u"Button" + IntToStr(i)).c_str(), 10, 30 * i, 75, 25);
  Designer->Modified();
  Add<TButton>(u"Button6", 100, 20, 75, 25);
  Designer->Modified();
  // Created after the setup, so the counters see only what Undo announces.
  auto* Events = new TDesignerEvents(nullptr);
  int Modified = 0;
  TItemSink Sink;
  Events->OnItemDeleted = Bind(&Sink, &TItemSink::Deleted);
  Events->OnItemsModified = [&](TObject*, IInterface*) { ++Modified; };
  Designer->Undo();
  // No deletion is reported, although Button6 disappears and a restore makes the components anew;
  // listeners get a single modified notice.
  EXPECT_EQ(Sink.Count, 0);
  EXPECT_EQ(Modified, 1);
  EXPECT_EQ(Form->FindComponent(u"Button6"), nullptr);
  delete Events;
}

TEST_F(DesignerTest, RenamingKeepsTheEventLinesWithTheComponent) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  Designer->SetScriptProc(B, GetPropInfo(B, u"OnClick"), u"DoClick");
  B->SetName(u"Go");
  EXPECT_EQ(Designer->ScriptEvents()->Strings(0), u"Go.OnClick=DoClick");
  // A new component takes the freed name. It must not inherit the procedure, whose line moved to
  // Go with the rename.
  auto* Again = Add<TButton>(u"Button1", 10, 60, 75, 25);
  String Proc;
  Designer->GetScriptProc(Again, GetPropInfo(Again, u"OnClick"), Proc);
  EXPECT_EQ(Proc, u"");
  // Deleting keeps the lines.
  Designer->SelectComponent(B);
  Designer->DeleteSelection();
  EXPECT_EQ(Designer->ScriptEvents()->Count(), 1);
}

TEST_F(DesignerTest, AnEventSetOnSeveralComponentsReachesEveryOne) {
  auto* A = Add<TButton>(u"Button1", 10, 20, 75, 25);
  auto* B = Add<TButton>(u"Button2", 10, 60, 75, 25);
  PPropInfo P = GetPropInfo(A, u"OnClick");
  Designer->SetScriptProc(A, P, u"Same");
  Designer->SetScriptProc(B, P, u"Other");
  TPropertyEditorArgs Args;
  Args.Designer = Designer;
  // Two entries, one for each component; both are set before Initialize.
  Args.PropCount = 2;
  TScriptMethodProperty Editor(&Args);
  Editor.SetPropEntry(0, A, P);
  Editor.SetPropEntry(1, B, P);
  Editor.Initialize();
  EXPECT_FALSE(Editor.AllEqual());
  // This is already the first component's value. An editor that compared only with that one would
  // skip the write and leave B at Other.
  Editor.SetValue(u"Same");
  String Proc;
  Designer->GetScriptProc(B, P, Proc);
  EXPECT_EQ(Proc, u"Same");
  EXPECT_TRUE(Editor.AllEqual());
}

}  // namespace
