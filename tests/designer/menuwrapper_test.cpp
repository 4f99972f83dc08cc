// A platform menu item seen through the design-time menu interface.
#include <gtest/gtest.h>

#include "designer/vfsMenuIntf.h"

namespace {

// Edits a popup menu's root through the wrapper and checks each change on the platform items
// themselves, then goes the other way, renaming through a returned item interface.
TEST(MenuItemWrapper, EditsTheWrappedItemAndItsChildren) {
  TPopupMenu Menu(nullptr);
  TMenuItem* Root = Menu.Items();
  TMenuItemWrapper W(Root);
  IMenuItemPtr A = W.AddItem(u"Alpha", 0, true, false, {}, 0, u"ItemA");
  W.AddLine();
  W.AddItem(u"Gamma", 0, false, true);
  // Index 2 is Gamma's place, so Gamma moves to 3 and the count becomes 4.
  W.InsertLine(2, u"");
  ASSERT_EQ(Root->Count(), 4);
  EXPECT_TRUE(Root->Items(0)->GetChecked());
  EXPECT_FALSE(Root->Items(0)->GetEnabled());
  EXPECT_TRUE(Root->Items(1)->IsLine());
  EXPECT_EQ(Root->Items(2)->GetCaption(), u"");
  EXPECT_EQ(Root->Items(3)->GetCaption(), u"Gamma");

  EXPECT_NE(W.FindByName(u"ItemA"), nullptr);
  EXPECT_EQ(W.FindByName(u"itema"), nullptr);
  EXPECT_NE(W.Find(u"Gamma"), nullptr);
  // Two fetches of the same index do not compare as the same, so SameAs cannot tell whether two
  // interfaces stand for one menu item.
  EXPECT_FALSE(W.GetItem(0)->SameAs(W.GetItem(0).get()));

  A->SetCaption(u"Renamed");
  EXPECT_EQ(Root->Items(0)->GetCaption(), u"Renamed");
  EXPECT_EQ(A->MenuIndex(), 0);
  ASSERT_NE(A->Parent(), nullptr);
  W.Clear();
  EXPECT_EQ(Root->Count(), 0);
}

}  // namespace
