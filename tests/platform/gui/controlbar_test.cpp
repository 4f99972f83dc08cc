// The control bar: bands laid out in rows, dragged by their handles to other
// places and rows, the events that may stop or move a drag, the background
// picture and the form stream.
#include "platform/gui/ExtCtrls.h"

#include "platform/gui/ControlGallery.h"

namespace {

class TBarLog : public TComponent {
  ZEL_DECLARE_CLASS(TBarLog, TComponent)
  using TComponent::TComponent;
  void Drag(TObject*, TControl* C, Boolean& Allow) {
    Dragged.push_back(C);
    Allow = AllowDrag;
  }
  void Move(TObject*, TControl*, TRect& R) {
    ++Moves;
    if (KeepRow0) OffsetRect(&R, 0, -R.Top);
  }
  std::vector<TControl*> Dragged;
  Integer Moves = 0;
  Boolean AllowDrag = true, KeepRow0 = false;
};
ZEL_IMPLEMENT_CLASS(TBarLog, u"controlbar_test")

struct Bar : GalleryTest {
  TControlBar* CB = nullptr;
  TPanel *A = nullptr, *B = nullptr, *C = nullptr;
  void SetUp() override {
    GalleryTest::SetUp();
    CB = Place<TControlBar>(u"CB", 10, 10, 400, 100);
    A = Place<TPanel>(u"A", 0, 0, 60, 20, CB);
    B = Place<TPanel>(u"B", 100, 0, 60, 20, CB);
    C = Place<TPanel>(u"C", 0, 30, 60, 20, CB);
    ProcessPendingMessages();
  }
  // Drags the band of Ctl by its handle so that the handle lands at X, Y of the bar.
  void DragBand(TControl* Ctl, Integer X, Integer Y) {
    TRect R = CB->BandRect(Ctl);
    Drag(CB, Point(R.Left + 4, R.Top + 6), Point(X + 4, Y + 6));
  }
  std::vector<TControl*> RowList(Integer Row) {
    std::vector<std::pair<Integer, TControl*>> L;
    for (TControl* X : {static_cast<TControl*>(A), static_cast<TControl*>(B), static_cast<TControl*>(C)})
      if (CB->RowOf(X) == Row) L.push_back({X->Left(), X});
    std::sort(L.begin(), L.end());
    std::vector<TControl*> R;
    for (auto& P : L) R.push_back(P.second);
    return R;
  }
  using V = std::vector<TControl*>;
};

}  // namespace

TEST_F(Bar, BandsLieInRowsWithoutOverlapping) {
  const Integer G = TCustomControlBar::GrabWidth, Bd = TCustomControlBar::BandBorder;
  EXPECT_EQ(A->Left(), G);
  EXPECT_EQ(A->Top(), Bd);
  EXPECT_EQ(B->Top(), Bd);
  EXPECT_EQ(C->Top(), CB->GetRowSize() + Bd);
  EXPECT_EQ(CB->RowCount(), 2);
  // A band placed over another is pushed to its right.
  B->SetLeft(A->Left() + 10);
  EXPECT_GE(CB->BandRect(B).Left, CB->BandRect(A).Right);
  EXPECT_EQ(RowList(0), (V{A, B}));
  // A taller row size moves the rows apart.
  CB->SetRowSize(40);
  EXPECT_EQ(C->Top(), 40 + Bd);
  EXPECT_EQ(CB->RowOf(C), 1);
  // AutoSize makes the bar as high as its rows.
  CB->SetAutoSize(true);
  EXPECT_EQ(CB->ClientHeight(), 80);
  C->SetTop(A->Top());
  EXPECT_EQ(CB->ClientHeight(), 40) << "one row left";
}

TEST_F(Bar, DraggingAHandleMovesTheBand) {
  TBarLog Log(nullptr);
  CB->OnBandDrag = Bind(&Log, &TBarLog::Drag);
  CB->OnBandMove = Bind(&Log, &TBarLog::Move);
  const Integer Row = CB->GetRowSize();
  // B to the second row, right of C.
  DragBand(B, 120, Row + 4);
  EXPECT_EQ(Log.Dragged, (V{B}));
  EXPECT_GT(Log.Moves, 0);
  EXPECT_EQ(RowList(0), (V{A}));
  EXPECT_EQ(RowList(1), (V{C, B}));
  EXPECT_EQ(B->Top(), C->Top()) << "snapped to the row";
  EXPECT_EQ(B->Left(), 120 + TCustomControlBar::GrabWidth);
  // B before C in their row: C moves out of the way.
  DragBand(B, 0, Row + 2);
  EXPECT_EQ(RowList(1), (V{B, C}));
  EXPECT_GE(CB->BandRect(C).Left, CB->BandRect(B).Right);
  // A below the last row makes a new row; its old row closes up.
  DragBand(A, 30, 3 * Row);
  EXPECT_EQ(CB->RowCount(), 2);
  EXPECT_EQ(RowList(0), (V{B, C}));
  EXPECT_EQ(RowList(1), (V{A}));
  EXPECT_EQ(A->Top(), Row + TCustomControlBar::BandBorder);

  // OnBandMove may change where the band goes: here it stays in the first row.
  Log.KeepRow0 = true;
  DragBand(A, 200, Row + 5);
  EXPECT_EQ(CB->RowOf(A), 0);
  Log.KeepRow0 = false;
  // OnBandDrag may refuse; AutoDrag off ignores the handle; the control itself
  // does not drag its band.
  const TRect Before = CB->BandRect(A);
  Log.AllowDrag = false;
  DragBand(A, 10, 2 * Row);
  EXPECT_EQ(CB->BandRect(A), Before);
  Log.AllowDrag = true;
  CB->SetAutoDrag(false);
  DragBand(A, 10, 2 * Row);
  EXPECT_EQ(CB->BandRect(A), Before);
  CB->SetAutoDrag(true);
  Drag(A, Point(5, 5), Point(5, 60));
  EXPECT_EQ(CB->BandRect(A), Before);
}

TEST_F(Bar, BandsThatNoLongerFitWrapToANewRowBelow) {
  const Integer G = TCustomControlBar::GrabWidth, Row = CB->GetRowSize();
  CB->SetAutoSize(true);
  ASSERT_EQ(CB->ClientHeight(), 2 * Row);
  // Grown so that it still fits when it moves left: B slides back inside the bar.
  B->SetWidth(CB->ClientWidth() - 80 - G - TCustomControlBar::BandBorder);
  EXPECT_EQ(RowList(0), (V{A, B}));
  EXPECT_EQ(CB->BandRect(B).Right, CB->ClientWidth());
  EXPECT_GE(CB->BandRect(B).Left, CB->BandRect(A).Right);
  // Grown past what the row holds: B wraps below A, C's row moves down, the bar grows.
  B->SetWidth(350);
  EXPECT_EQ(RowList(0), (V{A}));
  EXPECT_EQ(RowList(1), (V{B}));
  EXPECT_EQ(RowList(2), (V{C}));
  EXPECT_EQ(B->Left(), G) << "a wrapped band starts its row";
  EXPECT_EQ(CB->ClientHeight(), 3 * Row);
  const TRect R = CB->BandRect(B);
  EXPECT_EQ(Pixel(CB, R.Left + 4, R.Top + 8), static_cast<COLORREF>(ColorToRGB(clBtnShadow))) << "painted there";
  // A band wider than the bar alone in its row stays where it is.
  B->SetWidth(500);
  EXPECT_EQ(RowList(1), (V{B}));
  EXPECT_EQ(CB->RowCount(), 3);
}

TEST_F(Bar, ADragIntoAFullRowWrapsTheBandsAfterIt) {
  A->SetWidth(200);
  C->SetWidth(150);
  ASSERT_EQ(RowList(0), (V{A, B}));
  // C dropped between A and B: there is room for C but no longer for B.
  DragBand(C, 120, 2);
  EXPECT_EQ(RowList(0), (V{A, C}));
  EXPECT_EQ(RowList(1), (V{B}));
  EXPECT_EQ(B->Left(), TCustomControlBar::GrabWidth);
  EXPECT_EQ(CB->RowCount(), 2);
  // A band dragged past the right edge stays inside the bar.
  DragBand(B, 380, CB->GetRowSize() + 2);
  EXPECT_EQ(CB->BandRect(B).Right, CB->ClientWidth());
}

TEST_F(Bar, NarrowingTheBarWrapsItsRows) {
  CB->SetAutoSize(true);
  CB->SetAnchors({akLeft, akTop, akRight});
  // The user makes the window narrower: the bar follows its right edge.
  Form->SetWidth(Form->Width() - 280);
  ProcessPendingMessages();
  ASSERT_EQ(CB->Width(), 120);
  EXPECT_EQ(RowList(0), (V{A}));
  EXPECT_EQ(RowList(1), (V{B}));
  EXPECT_EQ(RowList(2), (V{C}));
  EXPECT_EQ(CB->ClientHeight(), 3 * CB->GetRowSize());
  for (TControl* X : {static_cast<TControl*>(A), static_cast<TControl*>(B), static_cast<TControl*>(C)})
    EXPECT_LE(CB->BandRect(X).Right, CB->ClientWidth());
}

TEST_F(Bar, WithoutRowSnapABandKeepsItsOffsetInTheRow) {
  CB->SetRowSize(40);
  CB->SetRowSnap(false);
  DragBand(C, 150, 40 + 9);
  EXPECT_EQ(CB->RowOf(C), 1);
  EXPECT_EQ(C->Top(), 40 + 9 + TCustomControlBar::BandBorder);
  CB->SetRowSnap(true);
  EXPECT_EQ(C->Top(), 40 + TCustomControlBar::BandBorder);
}

TEST_F(Bar, PaintsBandsAndTheTiledPicture) {
  TBitmap Bmp;
  Bmp.SetSize(8, 8);
  Bmp.Canvas()->Brush()->SetColor(clRed);
  Bmp.Canvas()->FillRect(Rect(0, 0, 8, 8));
  CB->GetPicture()->SetGraphic(&Bmp);
  EXPECT_EQ(Pixel(CB, 390, 90), static_cast<COLORREF>(RGB(255, 0, 0))) << "background away from the bands";
  const TRect R = CB->BandRect(A);
  EXPECT_EQ(Pixel(CB, R.Left, R.Top + 5), static_cast<COLORREF>(ColorToRGB(clBtnHighlight))) << "raised band frame";
  EXPECT_EQ(Pixel(CB, R.Left + 4, R.Top + 8), static_cast<COLORREF>(ColorToRGB(clBtnShadow))) << "grab ridge";
}

TEST_F(Bar, RoundTripsThroughTheFormStream) {
  CB->SetRowSize(30);
  CB->SetRowSnap(false);
  CB->SetAutoDrag(false);
  ExpectRoundTrip(Form, {"object CB: TControlBar", "RowSize = 30", "RowSnap = False", "AutoDrag = False",
                         "object A: TPanel", "object C: TPanel", "Top = 32"});
}
