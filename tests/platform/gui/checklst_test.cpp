// The check list box: boxes toggled by the mouse and by Space with OnClickCheck,
// grey states, disabled and header items, states that travel with their items,
// a rendered picture, and a form stream round trip.
#include <gtest/gtest.h>

#include <map>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/CheckLst.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

class CheckListTest : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    List = Place<TCheckListBox>(u"Checks", 10, 10, 160, 140);
    for (const char16_t* S : {u"Bread", u"Milk", u"Eggs", u"Butter", u"Cheese"}) List->GetItems()->Add(S);
    List->OnClickCheck = OnNotify([this](TObject* S) {
      EXPECT_EQ(S, List);
      ++Checks;
    });
    List->OnClick = OnNotify([this](TObject*) { ++Clicks; });
    ProcessPendingMessages();
  }
  void TearDown() override {
    InjectMouseMove(0, 0);
    GalleryTest::TearDown();
  }
  TPoint BoxCentre(Integer I) {
    TRect R = List->CheckRect(I);
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }
  void ClickBox(Integer I) {
    TPoint P = BoxCentre(I);
    Click(List, P.X, P.Y);
  }
  TCheckListBox* List = nullptr;
  int Checks = 0, Clicks = 0;
};

TEST_F(CheckListTest, BoxTogglesByMouseAndSpace) {
  ClickBox(1);
  EXPECT_TRUE(List->GetChecked(1));
  EXPECT_EQ(List->GetState(1), cbChecked);
  EXPECT_EQ(Checks, 1);
  EXPECT_EQ(List->GetItemIndex(), 1) << "the press on the box also selects the item";
  EXPECT_TRUE(List->Focused());
  // A press on the text selects without toggling.
  Click(List, List->ItemRect(2).Left + 60, List->ItemRect(2).Top + 3);
  EXPECT_EQ(List->GetItemIndex(), 2);
  EXPECT_FALSE(List->GetChecked(2));
  EXPECT_EQ(Checks, 1);
  // Space toggles the focused item; again unchecks it.
  Key(VK_SPACE);
  EXPECT_TRUE(List->GetChecked(2));
  Key(VK_SPACE);
  EXPECT_FALSE(List->GetChecked(2));
  EXPECT_EQ(Checks, 3);
  // A change by the program fires nothing.
  List->SetChecked(4, true);
  List->SetState(3, cbGrayed);
  EXPECT_EQ(Checks, 3);
  EXPECT_TRUE(List->GetChecked(3)) << "a greyed item counts as checked";
}

TEST_F(CheckListTest, GreyCycleDisabledAndHeaderItems) {
  List->SetAllowGrayed(true);
  std::vector<TCheckBoxState> Seen;
  for (int I = 0; I < 4; ++I) {
    ClickBox(0);
    Seen.push_back(List->GetState(0));
  }
  EXPECT_EQ(Seen, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked, cbChecked}));
  List->SetState(1, cbGrayed);
  List->SetAllowGrayed(false);
  EXPECT_EQ(List->GetState(1), cbUnchecked) << "without grey no item stays grey";
  // A disabled item ignores clicks and Space but can still be set by the program.
  List->SetItemEnabled(2, false);
  ClickBox(2);
  Key(VK_SPACE);
  EXPECT_FALSE(List->GetChecked(2));
  List->SetChecked(2, true);
  EXPECT_TRUE(List->GetChecked(2));
  // A header has no box, takes no selection, and the arrows pass over it.
  List->SetHeader(3, true);
  EXPECT_EQ(List->CheckRect(3).Width(), 0);
  int Before = Checks;
  List->SetItemIndex(2);
  Click(List, 5, List->ItemRect(3).Top + 3);
  EXPECT_EQ(List->GetItemIndex(), 2);
  EXPECT_EQ(Checks, Before);
  Key(VK_DOWN);
  EXPECT_EQ(List->GetItemIndex(), 4);
  Key(VK_UP);
  EXPECT_EQ(List->GetItemIndex(), 2);
  List->SetHeader(0, true);
  List->SetItemIndex(1);
  Key(VK_HOME);
  EXPECT_EQ(List->GetItemIndex(), 1) << "Home stops at the first item that is not a header";
  List->CheckAll(cbChecked, true, false);
  EXPECT_FALSE(List->GetChecked(0)) << "headers are never checked";
  EXPECT_TRUE(List->GetChecked(1));
}

TEST_F(CheckListTest, StatesTravelWithTheirItems) {
  List->SetChecked(0, true);       // Bread
  List->SetItemEnabled(2, false);  // Eggs
  List->SetSorted(true);           // Bread Butter Cheese Eggs Milk
  EXPECT_TRUE(List->GetChecked(0));
  EXPECT_EQ(List->GetItems()->Strings(3), u"Eggs");
  EXPECT_FALSE(List->GetItemEnabled(3));
  EXPECT_TRUE(List->GetItemEnabled(2));
  List->SetSorted(false);
  List->GetItems()->Move(0, 4);
  EXPECT_TRUE(List->GetChecked(4));
  EXPECT_FALSE(List->GetChecked(0));
  List->GetItems()->Exchange(2, 4);
  EXPECT_TRUE(List->GetChecked(2));
  List->GetItems()->Insert(0, u"New");
  EXPECT_FALSE(List->GetChecked(0));
  EXPECT_TRUE(List->GetChecked(3));
  List->GetItems()->Delete(0);
  EXPECT_TRUE(List->GetChecked(2));
  for (Integer Bad : {-1, 5, 99}) {
    EXPECT_THROW(List->GetChecked(Bad), EListError) << Bad;
    EXPECT_THROW(List->SetState(Bad, cbChecked), EListError) << Bad;
    EXPECT_THROW(List->SetItemEnabled(Bad, false), EListError) << Bad;
  }
}

TEST_F(CheckListTest, RendersBoxesAndRoundTrips) {
  List->SetChecked(1, true);
  List->SetState(2, cbGrayed);
  List->SetItemEnabled(3, false);
  List->SetItemIndex(4);
  List->SetFlat(false);
  auto* Second = Place<TCheckListBox>(u"Headers", 180, 10, 160, 100);
  for (const char16_t* S : {u"Fruit", u"Apple", u"Pear"}) Second->GetItems()->Add(S);
  Second->SetHeader(0, true);
  Second->SetChecked(2, true);
  Form->Repaint();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"checklst_gallery.png"));
  // A checked box has dark mark pixels, an unchecked one is all window colour inside.
  auto Dark = [&](Integer I) {
    TRect R = List->CheckRect(I);
    InflateRect(&R, -3, -3);
    return CountPixels(List, R, ColorToRGB(clWindowText)) + CountPixels(List, R, ColorToRGB(clBtnText));
  };
  EXPECT_GT(Dark(1), 4);
  EXPECT_EQ(Dark(0), 0);
  // The header bar is painted in its own colour across the item.
  EXPECT_EQ(Pixel(Second, Second->ClientWidth() - 5, Second->ItemRect(0).Top + 2),
            static_cast<COLORREF>(ColorToRGB(clInfoBk)));
  List->SetAllowGrayed(true);
  List->SetHeaderColor(clRed);
  ExpectRoundTrip(Form, {"object Checks: TCheckListBox", "AllowGrayed = True", "Flat = False",
                         "HeaderColor = clRed", "'Butter'", "object Headers: TCheckListBox"});
  auto Copy = ReadBackForm(Form);
  auto* C = FoundAs<TCheckListBox>(Copy.get(), u"Checks");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetItems()->Count(), 5);
  EXPECT_TRUE(C->GetAllowGrayed());
  EXPECT_FALSE(C->GetChecked(1)) << "states are not part of the stream";
}

}  // namespace
