// The icons of non-visual components on the design surface take their pictures
// from the palette, and classes registered without an icon get none.
#include <gtest/gtest.h>

#include "designer/palette/vf_RegComps.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "tests/designer/DesignerFixture.h"

namespace {
// Not on any palette page.
class TUnlistedThing : public TComponent {
  ZEL_DECLARE_CLASS(TUnlistedThing, TComponent)
  using TCtorArg = TComponent*;
  explicit TUnlistedThing(TComponent* AOwner) : TComponent(AOwner) {}
};

// Sizes are compared first, so the loops never read outside B. Two empty bitmaps count as equal,
// which is why the tests assert that a picture is not empty before comparing.
Boolean SamePixels(TBitmap* A, TBitmap* B) {
  if (A->Width() != B->Width() || A->Height() != B->Height()) return false;
  for (Integer y = 0; y < A->Height(); ++y)
    for (Integer x = 0; x < A->Width(); ++x)
      if (A->Canvas()->Pixels(x, y) != B->Canvas()->Pixels(x, y)) return false;
  return true;
}
}  // namespace
ZEL_IMPLEMENT_CLASS(TUnlistedThing, u"icons_test")

using IconTest = DesignerTest;

TEST_F(IconTest, IconsShowThePaletteBitmapOfTheirClassOrTheDesignersOwn) {
  auto* Timer = new TTimer(Form);
  Timer->SetName(u"Timer1");
  auto* Thing = new TUnlistedThing(Form);
  Thing->SetName(u"Thing1");
  // The components were created directly, so the designer is told of the change and pending
  // messages are run before any icon is looked up.
  Designer->Modified();
  ProcessPendingMessages();

  TComponentIcon* I = Designer->IconOf(Timer);
  ASSERT_NE(I, nullptr);
  TComponentClassInfo* Info = PackageManager->FindClassInfo(TTimer::StaticClass());
  ASSERT_NE(Info, nullptr);
  ASSERT_FALSE(Info->Bitmap()->Empty());
  EXPECT_TRUE(SamePixels(I->Bitmap(), Info->Bitmap()));

  TComponentIcon* J = Designer->IconOf(Thing);
  ASSERT_NE(J, nullptr);
  ASSERT_FALSE(J->Bitmap()->Empty());
  // A class without a palette entry still gets an icon, but its picture must not be the timer's.
  EXPECT_FALSE(SamePixels(J->Bitmap(), Info->Bitmap()));

  // The icon draws its picture centred in a raised frame.
  auto Pic = std::make_unique<TBitmap>();
  Pic->SetSize(I->Width(), I->Height());
  I->PaintTo(Pic->Canvas()->GetHandle(), 0, 0);
  // Half of the spare space on each side: a 28 pixel icon around a 24 pixel picture would give an
  // offset of 2.
  const Integer Ox = (I->Width() - Info->Bitmap()->Width()) / 2, Oy = (I->Height() - Info->Bitmap()->Height()) / 2;
  // The bottom left pixel stands for the transparent colour. Pixels of that colour are skipped
  // below, because the icon's own face may show there instead.
  const TColor Back = Info->Bitmap()->Canvas()->Pixels(0, Info->Bitmap()->Height() - 1);
  Integer Drawn = 0;
  for (Integer y = 0; y < Info->Bitmap()->Height(); ++y)
    for (Integer x = 0; x < Info->Bitmap()->Width(); ++x) {
      const TColor Src = Info->Bitmap()->Canvas()->Pixels(x, y);
      if (Src == Back) continue;
      EXPECT_EQ(Pic->Canvas()->Pixels(Ox + x, Oy + y), Src) << x << "," << y;
      ++Drawn;
    }
  // A picture made only of background would skip every comparison, so at least one pixel must have
  // been checked.
  EXPECT_GT(Drawn, 0);
}

TEST_F(IconTest, ClassesRegisteredWithoutIconGetNone) {
  auto* Item = new TMenuItem(Form);
  Item->SetName(u"Item1");
  auto* List = new TActionList(Form);
  List->SetName(u"List1");
  auto* Action = new TAction(Form);
  Action->SetName(u"Action1");
  Designer->Modified();
  ProcessPendingMessages();
  EXPECT_TRUE(PackageManager->IsNoIconClass(TMenuItem::StaticClass()));
  EXPECT_TRUE(Designer->IsComponentHidden(Item));
  EXPECT_EQ(Designer->IconOf(Item), nullptr);
  // An action gets no icon of its own, while the list in the next line does.
  EXPECT_EQ(Designer->IconOf(Action), nullptr);
  EXPECT_NE(Designer->IconOf(List), nullptr);
  // Rebuilding all icons (a palette change) keeps it so.
  DesignerManager->NotifyPaletteChanged();
  EXPECT_EQ(Designer->IconOf(Item), nullptr);
  EXPECT_NE(Designer->IconOf(List), nullptr);
}
