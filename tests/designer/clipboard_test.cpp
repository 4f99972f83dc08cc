// Copy, cut and paste of designed components through the platform clipboard.
#include "platform/win/Clipboard.h"
#include "tests/designer/DesignerFixture.h"

namespace {

// Selects designed components, sends them through the clipboard and finds the results by the names
// they receive on the form. Each test starts on an empty form, so the expected numbering follows
// from the few controls it adds. The selection matters twice: it decides what is copied and, in
// the first test, which container a paste goes into.
TEST_F(DesignerTest, CopyPasteShiftsRepeatedPastesAndStartsAgainInAnotherContainer) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  auto* P = Add<TPanel>(u"Panel1", 200, 100, 200, 150);
  Designer->SelectComponent(B);
  Designer->CopySelection();
  ASSERT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormat(u"Delphi Components")));
  ASSERT_TRUE(Designer->CanPaste());

  Designer->PasteSelection();
  Designer->PasteSelection();
  Designer->SelectComponent(P);
  Designer->PasteSelection();
  struct Row {
    const char16_t* Name;
    const char* Bounds;
    TWinControl* Parent;
  };
  for (const Row& R : {Row{u"Button2", "14,24,75,25", Form}, Row{u"Button3", "18,28,75,25", Form},
                       Row{u"Button4", "10,20,75,25", P}}) {
    auto* C = dynamic_cast<TControl*>(Form->FindComponent(R.Name));
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(Bounds(C), R.Bounds);
    EXPECT_EQ(C->Parent(), R.Parent);
    EXPECT_TRUE(C->ComponentState().Contains(csDesigning));
  }
  EXPECT_EQ(Selected(), std::vector<std::string>{"Button4"});
  // A paste is undone like any other change.
  ASSERT_TRUE(Designer->CanUndo());
  Designer->Undo();
  EXPECT_EQ(Form->FindComponent(u"Button4"), nullptr);
}

TEST_F(DesignerTest, CutThenPastePutsTheComponentBackWithItsName) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  Add<TButton>(u"Button2", 100, 20, 75, 25);
  Designer->SelectComponent(B);
  // Cutting frees the name Button1, so the paste can take it again, and the position is kept
  // without a shift.
  Designer->CutSelection();
  EXPECT_EQ(Form->FindComponent(u"Button1"), nullptr);
  Designer->PasteSelection();
  auto* Back = dynamic_cast<TControl*>(Form->FindComponent(u"Button1"));
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Bounds(Back), "10,20,75,25");
}

TEST_F(DesignerTest, PastingPastTheRightEdgeStaysFlushWithIt) {
  // The usual shift of 4 would give ClientWidth - 73 and put the right edge 2 pixels outside. Left
  // is therefore held at ClientWidth - 75, while Top still moves from 20 to 24.
  auto* B = Add<TButton>(u"Button1", Form->ClientWidth() - 77, 20, 75, 25);
  Designer->SelectComponent(B);
  Designer->CopySelection();
  Designer->PasteSelection();
  auto* C = dynamic_cast<TControl*>(Form->FindComponent(u"Button2"));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Left(), Form->ClientWidth() - 75);
  EXPECT_EQ(C->Top(), 24);
}

TEST_F(DesignerTest, CopyingAPanelWithItsChildCopiesTheChildOnce) {
  auto* P = Add<TPanel>(u"Panel1", 10, 10, 200, 150);
  auto* Child = Add<TButton>(u"Button1", 10, 10, 75, 25, P);
  TDesignerSelections L;
  L.Add(P);
  L.Add(Child);
  Designer->SetSelections(&L);
  Designer->CopySelection();
  // The button lies inside the selected panel, so copying reduces the selection to the panel,
  // which brings its child along.
  EXPECT_EQ(Designer->SelectedCount(), 1);
  Designer->PasteSelection();
  auto* P2 = dynamic_cast<TPanel*>(Form->FindComponent(u"Panel2"));
  ASSERT_NE(P2, nullptr);
  EXPECT_EQ(P2->ControlCount(), 1);
  EXPECT_NE(Form->FindComponent(u"Button2"), nullptr);
  // A child copied a second time on its own would have taken this name.
  EXPECT_EQ(Form->FindComponent(u"Button3"), nullptr);
}

}  // namespace
