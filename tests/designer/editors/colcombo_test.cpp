// The colour combo as a user meets it: the named colours with their swatches, the
// none and default entries, "Custom..." answered through the colour dialog (chosen
// by mouse and by Enter, confirmed and cancelled), and the selection kept across
// the window's creation and a change of style.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "designer/editors/vqColCombo.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Windows.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// Resolves a colour to plain RGB, so that named colours, dialog results and pixels read from the
// screen can be compared with one another.
COLORREF RGBOf(TColor C) { return static_cast<COLORREF>(ColorToRGB(C)); }

// Collects the names by the platform's callback and keeps its order, so the expected list is never
// written out by hand.
std::vector<String> NamedColours() {
  std::vector<String> R;
  GetColorValues([&](const String& S) { R.push_back(S); });
  return R;
}

class ColorBox : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    Box = Place<TColorBox>(u"Box", 20, 20, 180, 24);
    // Notes the colour at the moment the event fires, so a test sees what a handler would see. An
    // empty vector means that no change was announced.
    Box->OnChange = OnNotify([this](TObject*) { Changes.push_back(Box->GetSelected()); });
    ProcessPendingMessages();
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it is taken out before the fixture goes.
    SetModalAnswerHook(nullptr);
    GalleryTest::TearDown();
  }
  // Answers the colour dialog: Pick chooses the basic red cell and confirms; else Esc.
  void AnswerDialog(Boolean Pick) {
    // Runs while a modal window is waiting. A window that is no form is left alone and not
    // counted. An unexpected form is cancelled as well as reported, so the test fails and does not
    // hang.
    SetModalAnswerHook([this, Pick](const TModalRequest& R) {
      auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
      if (!F) return 0;
      ++Dialogs;
      if (F->Name() != u"ColorDialog") {
        ADD_FAILURE() << "unexpected dialog";
        F->SetModalResult(mrCancel);
        return 0;
      }
      if (Pick) {
        auto* Grid = dynamic_cast<TControl*>(F->FindComponent(u"BasicColors"));
        EXPECT_NE(Grid, nullptr);
        if (Grid) Click(Grid, 12, 30);  // row 2, column 1: pure red
        Key(VK_RETURN);
      } else {
        Key(VK_ESCAPE);
      }
      return 0;
    });
  }
  // A negative result means the entry is not in the list.
  Integer IndexOfText(const String& S) { return Box->GetItems()->IndexOf(S); }
  // Drops the list and clicks item I in it.
  void PickInList(Integer I) {
    Box->SetDroppedDown(true);
    ProcessPendingMessages();
    TCustomListBox* L = Box->DropDownList();
    // A failed assertion leaves just this helper; the calling test goes on.
    ASSERT_NE(L, nullptr);
    L->SetTopIndex(I);
    const TRect R = L->ItemRect(I);
    const TPoint P = L->ClientToScreen({R.Left + 30, (R.Top + R.Bottom) / 2});
    InjectMouseMove(P.X, P.Y);
    InjectClick(P.X, P.Y);
    ProcessPendingMessages();
  }
  TColorBox* Box = nullptr;
  std::vector<TColor> Changes;
  // Runs on through the whole test and is not reset by a new answer, so the expected counts add
  // up.
  Integer Dialogs = 0;
};

}  // namespace

TEST_F(ColorBox, DefaultStyleListsTheNamedColoursWithoutPseudoColours) {
  const std::vector<String> Named = NamedColours();
  Integer Pseudo = 0;
  // Counted and not assumed to be two, so the check holds whichever of these names the platform
  // lists.
  for (const String& S : Named) Pseudo += S == u"clNone" || S == u"clDefault";
  EXPECT_EQ(Box->GetItems()->Count(), static_cast<Integer>(Named.size()) - Pseudo);
  EXPECT_LT(IndexOfText(u"clNone"), 0);
  EXPECT_LT(IndexOfText(u"clDefault"), 0);
  EXPECT_LT(IndexOfText(u"Custom..."), 0);
  EXPECT_EQ(Box->GetItems()->Strings(0), Named[0]) << "in the platform's order";
  EXPECT_EQ(Box->GetSelected(), clBlack) << "the initial colour is selected once the list is filled";
  Box->SetSelected(clRed);
  EXPECT_EQ(Box->Text(), u"clRed");
  EXPECT_EQ(Box->Colors(Box->GetItemIndex()), clRed);
  Box->SetSelected(clNone);
  EXPECT_EQ(Box->GetItemIndex(), -1) << "no none entry: nothing selected";
  // The colour is kept apart from the item index, so it can be read back even when no row stands
  // for it.
  EXPECT_EQ(Box->GetSelected(), clNone);
  Box->SetSelected(TColor(0x123456));
  EXPECT_EQ(Box->GetItemIndex(), -1) << "no custom entry to take it";
  EXPECT_TRUE(Changes.empty()) << "a program's choice fires no change";

  // The pseudo-colours when asked for; an empty style of colour groups disables the box.
  Box->SetStyle({cbStandardColors, cbIncludeNone, cbIncludeDefault});
  EXPECT_GE(IndexOfText(u"clNone"), 0);
  EXPECT_GE(IndexOfText(u"clDefault"), 0);
  EXPECT_TRUE(Box->Enabled());
  Box->SetStyle({cbIncludeNone});
  // The none entry is not a group of colours, so alone it leaves nothing to choose from. The
  // custom entry alone is enough, since it opens the dialog.
  EXPECT_FALSE(Box->Enabled());
  Box->SetStyle({cbCustomColor});
  EXPECT_TRUE(Box->Enabled());
}

TEST_F(ColorBox, PrettyNamesDropTheIdentifierPrefixAndSpaceTheWords) {
  struct Case {
    const char16_t *Ident, *Pretty;
  } Cases[] = {{u"clMoneyGreen", u"Money Green"}, {u"clBtnFace", u"Btn Face"}, {u"clRed", u"Red"},
               {u"cl3DDkShadow", u"3 D Dk Shadow"}, {u"Plain", u"Plain"}};
  // A leading "cl" is dropped, and each capital after the first character starts a word:
  // "cl3DDkShadow" becomes "3 D Dk Shadow". A name without the prefix, such as "Plain", stays
  // whole.
  for (const Case& C : Cases) EXPECT_EQ(PrettyColorName(C.Ident), C.Pretty);
  Box->SetSelected(clMoneyGreen);
  Box->SetStyle({cbStandardColors, cbExtendedColors, cbPrettyNames});
  EXPECT_EQ(Box->Text(), u"Money Green") << "the selection survives the refill";
  EXPECT_EQ(Box->GetSelected(), clMoneyGreen);
}

TEST_F(ColorBox, AColourWithoutAnEntryGoesIntoTheCustomItem) {
  Box->SetStyle({cbStandardColors, cbCustomColor});
  ASSERT_EQ(Box->GetItems()->Strings(0), u"Custom...");
  Box->SetSelected(TColor(0x00336699));
  // No name has this colour, so it is stored in the custom item, which stands at index 0.
  EXPECT_EQ(Box->GetItemIndex(), 0);
  EXPECT_EQ(Box->GetSelected(), TColor(0x00336699));
  Box->SetSelected(clRed);
  EXPECT_EQ(Box->Text(), u"clRed") << "a listed colour is found among the named ones";
  Box->SetSelected(clNone);
  EXPECT_EQ(Box->GetItemIndex(), -1) << "none never goes into the custom item";
  // The custom colour is kept when the list is filled again.
  Box->SetSelected(TColor(0x00445566));
  Box->SetStyle({cbStandardColors, cbExtendedColors, cbCustomColor});
  EXPECT_EQ(Box->Colors(0), TColor(0x00445566));
  EXPECT_EQ(Box->GetSelected(), TColor(0x00445566));
}

TEST_F(ColorBox, ChoosingCustomAsksTheDialogAndACancelChangesNothing) {
  Box->SetStyle({cbStandardColors, cbCustomColor});
  Box->SetSelected(clBlue);
  AnswerDialog(false);
  PickInList(0);
  EXPECT_EQ(Dialogs, 1);
  EXPECT_TRUE(Changes.empty()) << "a cancelled dialog fires no change";
  // The custom item starts out as zero and must still be so: a cancelled dialog may not store
  // anything in it.
  EXPECT_EQ(Box->Colors(0), TColor(0));
  AnswerDialog(true);
  // Blue is selected again, so the second attempt starts from the same place as the first and
  // differs from it just in the answer.
  Box->SetSelected(clBlue);
  PickInList(0);
  EXPECT_EQ(Dialogs, 2);
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(RGBOf(Changes[0]), RGBOf(clRed)) << "the change sees the chosen colour in the first item";
  EXPECT_EQ(RGBOf(Box->GetSelected()), RGBOf(clRed));
  // Another colour from the list asks nothing.
  PickInList(IndexOfText(u"clGreen"));
  EXPECT_EQ(Dialogs, 2);
  EXPECT_EQ(Changes.back(), clGreen);
  // Enter on the custom item opens the dialog and goes no further.
  Box->SetSelected(Box->Colors(0));
  Focus(Box);
  AnswerDialog(false);
  Key(VK_RETURN);
  // One dialog means that the key was used up by the combo and did not open a second one.
  EXPECT_EQ(Dialogs, 3);
  EXPECT_EQ(Box->GetItemIndex(), 0);
}

TEST_F(ColorBox, SelectedBeforeTheWindowIsAppliedWhenTheListIsFilled) {
  auto* Late = new TColorBox(Form);
  // Without a parent there is no window and no list to search, so the colour is just remembered.
  // Creating the window fills the list and then finds the entry.
  Late->SetSelected(clTeal);
  EXPECT_EQ(Late->GetSelected(), clTeal);
  EXPECT_EQ(Late->GetItems()->Count(), 0) << "filled only with the window";
  Late->SetBounds(20, 60, 180, 24);
  Late->SetParent(Form);
  Late->HandleNeeded();
  EXPECT_GT(Late->GetItems()->Count(), 0);
  EXPECT_EQ(Late->Text(), u"clTeal");
  EXPECT_EQ(Late->GetSelected(), clTeal);
}

TEST_F(ColorBox, SwatchesAreFramedByTheirLightness) {
  Box->SetStyle({cbStandardColors, cbIncludeNone, cbIncludeDefault});
  // These two entries have no colour of their own to paint, so each is given one that no other
  // checked row uses.
  Box->SetNoneColorColor(clFuchsia);
  Box->SetDefaultColorColor(clAqua);
  Box->SetSelected(clNavy);
  // The list is made as long as its content, so the rows checked are all visible without scrolling
  // and their pixels can be read.
  Box->SetDropDownCount(Box->GetItems()->Count());
  Box->SetDroppedDown(true);
  ProcessPendingMessages();
  TCustomListBox* L = Box->DropDownList();
  ASSERT_NE(L, nullptr);
  // The swatch starts one pixel inside the row. Offset (0, 0) is therefore a corner of its frame,
  // and (4, 4) lies well within the fill.
  auto SwatchPixel = [&](const char16_t* Item, Integer DX, Integer DY) {
    const TRect R = L->ItemRect(IndexOfText(Item));
    HDC DC = GetDC(L->Handle());
    const COLORREF C = GetPixel(DC, R.Left + 1 + DX, R.Top + 1 + DY);
    ReleaseDC(L->Handle(), DC);
    return C;
  };
  // Painted in full before any pixel is read, otherwise the checks could see what was on the
  // screen before.
  L->Repaint();
  ProcessPendingMessages();
  struct Case {
    const char16_t* Item;
    TColor Fill, Frame;
  } Cases[] = {
      {u"clYellow", clYellow, clBlack},     // light: black frame
      {u"clMaroon", clMaroon, clMaroon},    // dark: framed in itself
      {u"clNavy", clNavy, clWhite},         // dark and selected: white frame
      {u"clNone", clFuchsia, clBlack},      // the pseudo-colours show their stand-ins
      {u"clDefault", clAqua, clBlack},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(SwatchPixel(C.Item, 4, 4), RGBOf(C.Fill)) << StringToUtf8(C.Item);
    EXPECT_EQ(SwatchPixel(C.Item, 0, 0), RGBOf(C.Frame)) << StringToUtf8(C.Item);
  }
  // The list is saved while it is still dropped down, and the form after it has closed.
  ASSERT_TRUE(SaveWindowToPng(L->Handle(), u"colcombo_list.png"));
  Box->SetDroppedDown(false);
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"colcombo.png"));
}

TEST_F(ColorBox, StyleAndColoursGoThroughTheFormStream) {
  Box->SetStyle({cbStandardColors, cbCustomColor, cbPrettyNames});
  Box->SetSelected(clMaroon);
  Box->SetNoneColorColor(clLime);
  const std::string Text = FormStreamText(Form);
  EXPECT_NE(Text.find("Style = [cbStandardColors, cbCustomColor, cbPrettyNames]"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Selected = clMaroon"), std::string::npos) << Text;
  EXPECT_NE(Text.find("NoneColorColor = clLime"), std::string::npos) << Text;
  // This property was not touched, so its name must not appear in the text at all.
  EXPECT_EQ(Text.find("DefaultColorColor"), std::string::npos) << "defaults are not stored";
  auto Copy = ReadBackForm(Form);
  auto* B = FoundAs<TColorBox>(Copy.get(), u"Box");
  ASSERT_NE(B, nullptr);
  // The box needs a parent and a window before its list is filled. The colour read from the stream
  // then has to survive that filling, just like one set by code.
  B->SetParent(Copy.get());
  B->HandleNeeded();
  EXPECT_EQ(B->GetSelected(), clMaroon);
  EXPECT_EQ(B->Text(), u"Maroon");
  EXPECT_EQ(B->GetItems()->Strings(0), u"Custom...");
}
