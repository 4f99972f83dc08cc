// A design session driven as a user drives it: placing from the palette, rubber
// band, dragging with the grid and guidelines, sizing by a handle, keyboard moves
// and sizes, delete, undo and redo.
#include "tests/designer/DesignerFixture.h"

namespace {

TControl* Named(TCustomForm* F, const char16_t* Name) { return dynamic_cast<TControl*>(F->FindComponent(Name)); }

TEST_F(DesignerTest, SessionPlacesSelectsMovesSizesDeletesAndUndoes) {
  // A click with a palette class places it at the snapped point with its own size.
  DesignerManager->SetPaletteClass(TButton::StaticClass());
  Click(10, 13);
  TControl* Button = Named(Form, u"Button1");
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Bounds(Button), "8,12,75,25");
  EXPECT_EQ(DesignerManager->PaletteClass(), nullptr);
  EXPECT_EQ(Selected(), std::vector<std::string>{"Button1"});

  // A drawn rectangle gives the size; the corner snaps to the grid from the start.
  DesignerManager->SetPaletteClass(TPanel::StaticClass());
  DragFromTo(101, 102, 251, 203);
  TControl* Panel = Named(Form, u"Panel1");
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Bounds(Panel), "100,100,148,100");

  // Rubber band over both from empty space.
  DragFromTo(4, 4, 300, 260);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"Button1", "Panel1"}));

  // A click on empty space clears; a click on the button selects it alone; a drag
  // of 7 pixels moves by the grid's 4.
  Click(400, 350);
  EXPECT_EQ(Selected(), std::vector<std::string>{"Form1"});
  DragFromTo(20, 20, 27, 27);
  EXPECT_EQ(Selected(), std::vector<std::string>{"Button1"});
  EXPECT_EQ(Bounds(Button), "12,16,75,25");

  // Guidelines: 1 pixel off the panel's left edge snaps onto it and shows a ruler.
  Press(20, 30);
  MoveTo(20 + 43, 30 + 10);
  MoveTo(20 + 87, 30 + 20);
  EXPECT_GE(Designer->GuidelineCount(), 1);
  Release(20 + 87, 30 + 20);
  EXPECT_EQ(Designer->GuidelineCount(), 0);
  EXPECT_EQ(Bounds(Button), "100,36,75,25");

  // Sizing by the bottom-right handle of the panel, snapped to the grid.
  Click(200, 150);
  EXPECT_EQ(Selected(), std::vector<std::string>{"Panel1"});
  TSmallRect* Handle = Designer->GetSelMarker()->Handle(2);
  ASSERT_NE(Handle, nullptr);
  TPoint H = Form->ScreenToClient(Handle->ClientToScreen({3, 3}));
  DragFromTo(H.X, H.Y, H.X + 10, H.Y + 6);
  EXPECT_EQ(Bounds(Panel), "100,100,156,104");

  // Ctrl+arrows move, Shift+arrows size, Ctrl+Shift moves by the grid.
  KeyWith(VK_CONTROL, VK_RIGHT);
  EXPECT_EQ(Bounds(Panel), "101,100,156,104");
  KeyWith(VK_SHIFT, VK_DOWN);
  EXPECT_EQ(Bounds(Panel), "101,100,156,105");
  InjectKeyDown(VK_CONTROL);
  InjectKeyDown(VK_SHIFT);
  InjectKey(VK_LEFT);
  InjectKeyUp(VK_SHIFT);
  InjectKeyUp(VK_CONTROL);
  EXPECT_EQ(Bounds(Panel), "97,100,156,105");

  // Delete, undo, redo.
  InjectKey(VK_DELETE);
  EXPECT_EQ(Named(Form, u"Panel1"), nullptr);
  ASSERT_TRUE(Designer->CanUndo());
  Designer->Undo();
  Panel = Named(Form, u"Panel1");
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Bounds(Panel), "97,100,156,105");
  EXPECT_TRUE(Panel->ComponentState().Contains(csDesigning));
  // Nothing was selected when undoing (the selection went with the deletion).
  EXPECT_EQ(Selected(), std::vector<std::string>{"Form1"});
  Designer->Undo();
  EXPECT_EQ(Bounds(Named(Form, u"Panel1")), "101,100,156,105");
  Designer->Redo();
  Designer->Redo();
  EXPECT_EQ(Named(Form, u"Panel1"), nullptr);
  EXPECT_FALSE(Designer->CanRedo());
  EXPECT_EQ(Bounds(Named(Form, u"Button1")), "100,36,75,25");
}

}  // namespace
