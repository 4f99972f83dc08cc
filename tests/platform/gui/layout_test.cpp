/*
 * Puts small shapes into a panel, changes the panel or the shapes, and compares the resulting
 * bounds with exact rectangles. A table drives the cases with one child: each row is set up at 200
 * x 100, then the panel grows and shrinks, the second step starting from the result of the first.
 * The other tests take several aligned children that share one area, size limits on a control
 * without a parent, and scaling and mirroring. No messages are pumped in between, so bounds have
 * to be right as soon as a setter returns.
 */
#include <gtest/gtest.h>

#include "tests/platform/gui/GuiTestControls.h"

namespace {

// One child in a 200 x 100 client area (a panel without a window frame), then the
// parent is resized to 300 x 160 (and, where given, back down to 50 x 30).
struct TLayoutCase {
  const char* Name;
  TAlign Align;
  TAnchors Anchors;
  TRect Start;                  // the child's bounds before the resize
  // Zero stands for no limit on that side, which is what most rows use.
  Integer MinW, MinH, MaxW, MaxH;  // constraints
  TRect AfterGrow;              // after 300 x 160
  // Reached from the grown state and not from Start, so a row also shows whether growing first has
  // spoiled the margins.
  TRect AfterShrink;            // after 50 x 30
};

TEST(Layout, AlignAnchorsAndConstraintsUnderResizing) {
  // Anchored sides keep their distance to the parent's edge. A right edge at 190 of 200 has a
  // margin of 10, so it goes to 290 and then to 40. The row capped by MaxWidth stops at 210 when
  // grown but still shrinks to 40: the margin counts from the original layout, not from the capped
  // width.
  const TLayoutCase Cases[] = {
      {"none stays", alNone, {akLeft, akTop}, Rect(10, 10, 60, 40), 0, 0, 0, 0, Rect(10, 10, 60, 40), Rect(10, 10, 60, 40)},
      {"right anchor moves", alNone, {akTop, akRight}, Rect(150, 10, 190, 30), 0, 0, 0, 0, Rect(250, 10, 290, 30),
       Rect(0, 10, 40, 30)},
      {"left+right stretches", alNone, {akLeft, akTop, akRight}, Rect(10, 10, 190, 30), 0, 0, 0, 0,
       Rect(10, 10, 290, 30), Rect(10, 10, 40, 30)},
      {"all four", alNone, {akLeft, akTop, akRight, akBottom}, Rect(10, 10, 190, 90), 0, 0, 0, 0,
       Rect(10, 10, 290, 150), Rect(10, 10, 40, 20)},
      {"bottom anchor", alNone, {akLeft, akBottom}, Rect(10, 70, 50, 90), 0, 0, 0, 0, Rect(10, 130, 50, 150),
       Rect(10, 0, 50, 20)},
      {"stretch capped by MaxWidth", alNone, {akLeft, akTop, akRight}, Rect(10, 10, 190, 30), 0, 0, 200, 0,
       Rect(10, 10, 210, 30), Rect(10, 10, 40, 30)},
      {"stretch held by MinWidth", alNone, {akLeft, akTop, akRight}, Rect(10, 10, 190, 30), 100, 0, 0, 0,
       Rect(10, 10, 290, 30), Rect(10, 10, 110, 30)},
      {"top", alTop, {}, Rect(0, 0, 10, 20), 0, 0, 0, 0, Rect(0, 0, 300, 20), Rect(0, 0, 50, 20)},
      {"bottom", alBottom, {}, Rect(0, 0, 10, 20), 0, 0, 0, 0, Rect(0, 140, 300, 160), Rect(0, 10, 50, 30)},
      {"left", alLeft, {}, Rect(0, 0, 30, 10), 0, 0, 0, 0, Rect(0, 0, 30, 160), Rect(0, 0, 30, 30)},
      {"right", alRight, {}, Rect(0, 0, 30, 10), 0, 0, 0, 0, Rect(270, 0, 300, 160), Rect(20, 0, 50, 30)},
      {"client", alClient, {}, Rect(5, 5, 10, 10), 0, 0, 0, 0, Rect(0, 0, 300, 160), Rect(0, 0, 50, 30)},
      {"client capped", alClient, {}, Rect(5, 5, 10, 10), 0, 0, 250, 120, Rect(0, 0, 250, 120), Rect(0, 0, 50, 30)},
      {"client held by minimum", alClient, {}, Rect(5, 5, 10, 10), 80, 40, 0, 0, Rect(0, 0, 300, 160),
       Rect(0, 0, 80, 40)},
      {"custom untouched", alCustom, {}, Rect(7, 8, 27, 28), 0, 0, 0, 0, Rect(7, 8, 27, 28), Rect(7, 8, 27, 28)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestPanel Parent(nullptr);
    Parent.SetBounds(0, 0, 200, 100);
    auto* Child = new TTestShape(nullptr);
    Child->SetBounds(C.Start.Left, C.Start.Top, C.Start.Width(), C.Start.Height());
    Child->Constraints()->SetMinWidth(C.MinW);
    Child->Constraints()->SetMinHeight(C.MinH);
    Child->Constraints()->SetMaxWidth(C.MaxW);
    Child->Constraints()->SetMaxHeight(C.MaxH);
    // The parent must have its starting size by now, because the anchor margins refer to 200 x
    // 100. The grown size is set only after anchors and alignment are in place.
    Child->SetParent(&Parent);
    Child->SetAnchors(C.Anchors);
    Child->SetAlign(C.Align);
    Parent.SetBounds(0, 0, 300, 160);
    EXPECT_EQ(Child->BoundsRect(), C.AfterGrow);
    Parent.SetBounds(0, 0, 50, 30);
    EXPECT_EQ(Child->BoundsRect(), C.AfterShrink);
  }
}

TEST(Layout, AlignOrderAndSharedSpace) {
  // Top and bottom take the full width first; left and right share what is left;
  // client fills the rest. Two top controls stack in their order of position.
  TTestPanel Parent(nullptr);
  Parent.SetBounds(0, 0, 200, 100);
  // Setting the alignment comes last and triggers the layout, so the rectangle passed in matters
  // only for the thickness and the starting position.
  auto Make = [&](TAlign A, TRect R) {
    auto* C = new TTestShape(nullptr);
    C->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    C->SetParent(&Parent);
    C->SetAlign(A);
    return C;
  };
  // Made before Top1 but expected below it, so the order of creation does not decide the stacking.
  TTestShape* Top2 = Make(alTop, Rect(0, 50, 10, 60));
  TTestShape* Top1 = Make(alTop, Rect(0, 0, 10, 20));
  TTestShape* Bottom = Make(alBottom, Rect(0, 0, 10, 15));
  TTestShape* Left = Make(alLeft, Rect(0, 0, 25, 10));
  TTestShape* Right = Make(alRight, Rect(0, 0, 35, 10));
  TTestShape* Client = Make(alClient, Rect(0, 0, 1, 1));
  EXPECT_EQ(Top1->BoundsRect(), Rect(0, 0, 200, 20));
  EXPECT_EQ(Top2->BoundsRect(), Rect(0, 20, 200, 30));
  EXPECT_EQ(Bottom->BoundsRect(), Rect(0, 85, 200, 100));
  // The tops take 20 + 10 and the bottom takes 15, which leaves 30 to 85 for the sides. With 25 on
  // the left and 35 on the right, the client gets 25 to 165.
  EXPECT_EQ(Left->BoundsRect(), Rect(0, 30, 25, 85));
  EXPECT_EQ(Right->BoundsRect(), Rect(165, 30, 200, 85));
  EXPECT_EQ(Client->BoundsRect(), Rect(25, 30, 165, 85));
  // A hidden aligned control gives its space back.
  Top2->SetVisible(false);
  EXPECT_EQ(Left->BoundsRect(), Rect(0, 20, 25, 85));
  // Moving a top control above the other reorders them.
  Top2->SetVisible(true);
  // Top1 stands at 0 as well, so the two now tie, and the control that was moved goes first.
  Top2->SetTop(0);
  EXPECT_EQ(Top2->BoundsRect(), Rect(0, 0, 200, 10));
  EXPECT_EQ(Top1->BoundsRect(), Rect(0, 10, 200, 30));
}

TEST(Layout, ConstraintsKeepTheirRangeAndApplyAtOnce) {
  TTestShape C(nullptr);
  C.SetBounds(0, 0, 50, 50);
  // The width was 50; setting the limit alone brings it to 40, without a call that sets the size.
  C.Constraints()->SetMaxWidth(40);
  EXPECT_EQ(C.Width(), 40);
  C.Constraints()->SetMinWidth(60);  // above the maximum: the maximum follows
  EXPECT_EQ(C.Constraints()->MaxWidth(), 60);
  EXPECT_EQ(C.Width(), 60);
  C.Constraints()->SetMaxWidth(-5);  // negative means no limit
  EXPECT_EQ(C.Constraints()->MaxWidth(), 0);
  C.SetWidth(500);
  EXPECT_EQ(C.Width(), 500);
  // A negative size is raised to the minimum, which is 60 for the width. The height has no minimum
  // and stops at 0.
  C.SetBounds(0, 0, -10, -10);
  EXPECT_EQ(C.Width(), 60);
  EXPECT_EQ(C.Height(), 0);
}

TEST(Layout, ScaleAndFlip) {
  TTestPanel Parent(nullptr);
  Parent.SetBounds(0, 0, 200, 100);
  auto* A = new TTestShape(nullptr);
  A->SetBounds(10, 20, 30, 40);
  A->SetParent(&Parent);
  // Multiplies by 3 / 2 for the panel and its child alike. The child's right edge of 40 becomes 60
  // and its bottom edge of 60 becomes 90.
  Parent.ScaleBy(3, 2);
  EXPECT_EQ(Parent.BoundsRect(), Rect(0, 0, 300, 150));
  EXPECT_EQ(A->BoundsRect(), Rect(15, 30, 60, 90));
  // A zero divisor is refused with an exception, and the steps that follow count on the panel
  // still being 300 x 150.
  EXPECT_THROW(Parent.ScaleBy(1, 0), EInvalidOperation);
  // Scaled values round to the nearest, as MulDiv does: 15 * 2 / 3 = 10, 30 * 2 / 3
  // = 20, 60 * 2 / 3 = 40, and 35 * 2 / 3 = 23.3 to 23, 25 * 2 / 3 = 16.7 to 17.
  A->SetBounds(25, 35, 35, 55);
  Parent.ScaleBy(2, 3);
  EXPECT_EQ(A->BoundsRect(), Rect(17, 23, 40, 60));
  // Brings the panel from 200 back to a width of 300, which the mirrored position below is based
  // on.
  Parent.ScaleBy(3, 2);
  A->SetBounds(15, 30, 45, 60);
  // Mirrors left and right only: the new left edge is 300 - 15 - 45 = 240, while top and size
  // stay.
  Parent.FlipChildren(false);
  EXPECT_EQ(A->BoundsRect(), Rect(240, 30, 285, 90));
}

}  // namespace
