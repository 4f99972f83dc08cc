// Designing a data module: its host form, components placed and refused, the
// host's placement kept in the module across activations and across form data,
// and the scroll range the icons give.
#include <gtest/gtest.h>

#include "designer/palette/vf_RegComps.h"
#include "designer/vf_Designer.h"
#include "designer/vfsDmModule.h"
#include "designer/vfuDMContainer.h"
#include "designer/vfuServObj.h"
#include "designer/vfManager.h"
#include "platform/backend/headless/Headless.h"
#include "platform/classes/Streams.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/WinUser.h"

namespace {

// Packs a position the way DesignInfo holds it, the left in the low sixteen bits and the top in
// the high ones. Place(24, 16) gives 16 * 65536 + 24 = 1048600. The mask keeps a negative left
// from spilling into the top.
LongInt Place(Integer L, Integer T) { return static_cast<LongInt>((T << 16) | (L & 0xFFFF)); }

// Each test starts with a data module holding one timer, already opened in an active designer. The
// module has no owner, so TearDown deletes it, and the timer goes with it as its component.
class DataModuleHost : public ::testing::Test {
 protected:
  void SetUp() override {
    Module = new TDataModule(nullptr, 0);
    Module->SetName(u"Data1");
    Timer = new TTimer(Module);
    Timer->SetName(u"Timer1");
    // Set before the designer opens, so the icon takes its first position from the timer's own
    // design info.
    Timer->SetDesignInfo(Place(24, 16));
    Designer = new TqFormDesigner(nullptr);
    Designer->SetShowHints(false);
    Open();
  }
  void TearDown() override {
    // The palette class and the message boxes are shared by the whole program, so both are reset
    // or the next test would start with them. The designer is deleted before the module it works
    // on, and the queue is drained last so that no message is left for the next test.
    DesignerManager->SetPaletteClass(nullptr);
    ClearHeadlessMessageBoxes();
    delete Designer;
    delete Module;
    ProcessPendingMessages();
  }
  // The target is set before activation, and the host is fetched after the queue has run. Host
  // stays null if the designer's form is not a TDsnDM, which is why tests check it before use.
  void Open() {
    Designer->SetTarget(Module);
    Designer->SetActive(true);
    ProcessPendingMessages();
    Host = dynamic_cast<TDsnDM*>(Designer->HostForm());
  }
  // Host is cleared because the form belongs to the period of activation; a test has to call
  // Open() again before it uses Host or ClickPanel.
  void Close() {
    Designer->SetActive(false);
    ProcessPendingMessages();
    Host = nullptr;
  }
  // X and Y are client coordinates of the panel, converted to the screen coordinates that the
  // injected mouse input takes. The clock moves on after the release, so that the next click is
  // separated in time from this one.
  void ClickPanel(Integer X, Integer Y) {
    TPoint P = Host->ContPanel()->ClientToScreen({X, Y});
    InjectMouseMove(P.X, P.Y);
    InjectMouseDown(P.X, P.Y);
    InjectMouseUp(P.X, P.Y);
    AdvanceClock(600);
  }
  TDataModule* Module = nullptr;
  TTimer* Timer = nullptr;
  TqFormDesigner* Designer = nullptr;
  TDsnDM* Host = nullptr;
};

TEST_F(DataModuleHost, TheModuleIsShownInAWhiteHostWithIcons) {
  ASSERT_NE(Host, nullptr);
  EXPECT_EQ(Host->GetColor(), clWhite);
  EXPECT_EQ(Host->Caption(), u"Data1");
  EXPECT_EQ(Designer->DesignWindow(), Host->ContPanel());
  EXPECT_EQ(Host->HostDesigner(), static_cast<IDesigner*>(Designer));
  TComponentIcon* I = Designer->IconOf(Timer);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Parent(), Host->ContPanel());
  EXPECT_EQ(I->Left(), 24);
  EXPECT_EQ(I->Top(), 16);
  // A module never designed keeps the host's own size.
  EXPECT_EQ(Host->Width(), 261);
  EXPECT_EQ(Host->Height(), 195);
  ASSERT_NE(Designer->Module(), nullptr);
  // The module is asked about classes, not instances, so a component can be refused before it is
  // made. A control such as a button is turned down, a non-visual component is taken.
  EXPECT_FALSE(Designer->Module()->ValidateComponentClass(TButton::StaticClass()));
  EXPECT_TRUE(Designer->Module()->ValidateComponentClass(TTimer::StaticClass()));
  EXPECT_EQ(Designer->Module()->GetVerbCount(), 0);
}

TEST_F(DataModuleHost, PlacingATimerIsAcceptedAndAButtonRefused) {
  DesignerManager->SetPaletteClass(TTimer::StaticClass());
  // Deliberately one pixel off the grid in both directions: (101, 61) has to come out as (100, 60)
  // in the design info below.
  ClickPanel(101, 61);
  auto* T2 = dynamic_cast<TTimer*>(Module->FindComponent(u"Timer2"));
  ASSERT_NE(T2, nullptr);
  EXPECT_EQ(T2->DesignInfo(), Place(100, 60));  // snapped to the grid
  ASSERT_NE(Designer->IconOf(T2), nullptr);
  EXPECT_EQ(Designer->IconOf(T2)->Left(), 100);

  ClearHeadlessMessageBoxes();
  DesignerManager->SetPaletteClass(TButton::StaticClass());
  // Taken after the timer was placed, so that the comparison shows just the effect of the refused
  // button.
  const Integer Count = Module->ComponentCount();
  ClickPanel(150, 100);
  EXPECT_EQ(Module->ComponentCount(), Count);
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(HeadlessMessageBoxes().back().Text, u"Can not add control to Data Module.");
}

TEST_F(DataModuleHost, TheModuleComesFromThePaletteManagerAndIsKeptThere) {
  ASSERT_NE(Designer->Module(), nullptr);
  EXPECT_NE(dynamic_cast<TqDMCustomModule*>(Designer->Module()), nullptr);
  // The palette manager made it and keeps it: the same module for the next look-up
  // and again after the designer let go of it.
  EXPECT_EQ(PackageManager->GetCustomModule(Module), Designer->Module());
  // Compared by address after the designer was closed and opened again, which proves that the
  // module was kept and not merely made again with the same class.
  ICustomModule* First = Designer->Module();
  Close();
  EXPECT_EQ(Designer->Module(), nullptr);
  Open();
  EXPECT_EQ(Designer->Module(), First);
}

TEST_F(DataModuleHost, PlaceSizeAndScrollOffsetSurviveReactivation) {
  auto* Far = new TTimer(Module);
  Far->SetName(u"Timer2");
  // Far outside a host 300 wide and 220 high, so there is something to scroll to. Modified() then
  // has the icons measured; a scroll position is held within the range, so 120 and 50 could not be
  // set before that.
  Far->SetDesignInfo(Place(572, 400));
  Designer->Modified();
  ProcessPendingMessages();
  Host->SetBounds(130, 90, 300, 220);
  Host->SB()->HorzScrollBar()->SetPosition(120);
  Host->SB()->VertScrollBar()->SetPosition(50);
  // These bounds differ from the first ones in all four values, so a placement left over from the
  // first call would fail the checks. The scroll positions are set in between, so that this second
  // move finds them in place.
  Host->SetBounds(140, 95, 310, 230);  // the window's move writes the placement back
  ProcessPendingMessages();
  EXPECT_EQ(Module->DesignInfo(), Place(140, 95));
  EXPECT_EQ(Module->DesignSize, (TPoint{310, 230}));
  EXPECT_EQ(Module->DesignOffset, (TPoint{120, 50}));

  Close();
  // Taking the host down must not write an offset of zero over the stored one.
  EXPECT_EQ(Module->DesignOffset, (TPoint{120, 50}));
  Open();
  ASSERT_NE(Host, nullptr);
  EXPECT_EQ(Host->Left(), 140);
  EXPECT_EQ(Host->Top(), 95);
  EXPECT_EQ(Host->Width(), 310);
  EXPECT_EQ(Host->Height(), 230);
  EXPECT_EQ(Host->SB()->HorzScrollBar()->Position(), 120);
  EXPECT_EQ(Host->SB()->VertScrollBar()->Position(), 50);
  // Restoring the bounds and the scroll bars also moves the host, so the stored offset is checked
  // once more: reopening must not change what it reads from.
  EXPECT_EQ(Module->DesignOffset, (TPoint{120, 50}));
}

TEST_F(DataModuleHost, TheIconsGiveTheScrollRange) {
  auto* Far = new TTimer(Module);
  Far->SetName(u"Timer2");
  Designer->Modified();
  ProcessPendingMessages();
  TComponentIcon* I = Designer->IconOf(Far);
  ASSERT_NE(I, nullptr);
  // The left is worked out from the icon's width so that its right edge falls exactly at 600. The
  // design info alone does not put the icon and its caption there, hence the two calls that follow
  // before the range is measured again.
  Far->SetDesignInfo(Place(600 - I->Width(), 300));
  I->UpdatePosition();
  if (I->Caption()) I->Caption()->Reposition();
  Designer->Modified();
  // The caption under the icon may reach further than the icon: the range is the
  // right-most edge of what stands on the panel.
  Integer Right = 600;
  if (I->Caption()) Right = std::max(Right, I->Caption()->Left() + I->Caption()->Width());
  EXPECT_EQ(Host->SB()->HorzScrollBar()->Range(), Right);
  // Deleting does not shrink the range until the next modification.
  Designer->SelectItem(Far, false);
  const Integer Before = Host->SB()->HorzScrollBar()->Range();
  delete Far;
  EXPECT_EQ(Host->SB()->HorzScrollBar()->Range(), Before);
  Designer->Modified();
  // Just the timer at left 24 remains, so the range falls back from 600 or more to the right edge
  // of that icon and its caption.
  EXPECT_LT(Host->SB()->HorzScrollBar()->Range(), 200);
}

TEST_F(DataModuleHost, ADesignedModuleIsSavedAndReadBackAtItsPositions) {
  DesignerManager->SetPaletteClass(TTimer::StaticClass());
  // Both click points lie on the grid, so the positions read back further down are the very ones
  // clicked.
  ClickPanel(120, 80);
  DesignerManager->SetPaletteClass(TOpenDialog::StaticClass());
  ClickPanel(200, 40);
  DesignerManager->SetPaletteClass(nullptr);
  Host->SetBounds(150, 110, 320, 240);
  ProcessPendingMessages();
  // Closed before saving, so what is written must come from the module itself and not from a live
  // host.
  Close();

  TMemoryStream S;
  S.WriteComponent(Module);
  // Writing leaves the position at the end of the stream; without going back to the start there
  // would be nothing to read.
  S.SetPosition(0);
  auto* Copy = new TDataModule(nullptr, 0);
  S.ReadComponent(Copy);
  ASSERT_NE(Copy->FindComponent(u"Timer1"), nullptr);
  ASSERT_NE(Copy->FindComponent(u"Timer2"), nullptr);
  ASSERT_NE(Copy->FindComponent(u"OpenDialog1"), nullptr);
  EXPECT_EQ(Copy->FindComponent(u"Timer1")->DesignInfo(), Place(24, 16));
  EXPECT_EQ(Copy->FindComponent(u"Timer2")->DesignInfo(), Place(120, 80));
  EXPECT_EQ(Copy->FindComponent(u"OpenDialog1")->DesignInfo(), Place(200, 40));
  EXPECT_EQ(Copy->DesignInfo(), Place(150, 110));
  EXPECT_EQ(Copy->DesignSize, (TPoint{320, 240}));

  // Designed again, the copy opens where it was left, its icons where they were.
  Designer->SetTarget(Copy);
  Designer->SetActive(true);
  ProcessPendingMessages();
  // Kept in a local, since the fixture's Open() would set the target back to Module.
  auto* H = dynamic_cast<TDsnDM*>(Designer->HostForm());
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->Left(), 150);
  EXPECT_EQ(H->Top(), 110);
  EXPECT_EQ(H->Width(), 320);
  TComponentIcon* I = Designer->IconOf(Copy->FindComponent(u"Timer2"));
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Left(), 120);
  EXPECT_EQ(I->Top(), 80);
  // The designer is deactivated and the queue drained before the copy is freed, so that no host
  // form or icon is still showing it.
  Designer->SetActive(false);
  ProcessPendingMessages();
  delete Copy;
}

}  // namespace
