/*
 * Draws a grid of equal panels, ColCount by RowCount, for the records of a data source. Size and
 * panel size determine each other: setting a panel size resizes the control, while resizing the
 * control or changing a count divides its area anew, with FSizing marking the first direction. A
 * private data link turns data set changes into repaints. PaintWindow then asks the link for its
 * record count and calls OnPaintPanel for the panels that have a record.
 */
#include "platform/gui/DBCGrids.h"

#include <algorithm>

#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TDBCtrlGrid, u"DBCGrids")

class TDBCtrlGrid::TCtrlGridLink : public TDataLink {
 public:
  explicit TCtrlGridLink(TDBCtrlGrid* Grid) : FGrid(Grid) {}

 protected:
  void ActiveChanged() override { FGrid->Invalidate(); }
  // The base link routes DataSetScrolled and LayoutChanged here, so those repaint too.
  // RecordChanged keeps its empty base body and repaints nothing by itself.
  void DataSetChanged() override { FGrid->Invalidate(); }

 private:
  TDBCtrlGrid* FGrid;
};

TDBCtrlGrid::TDBCtrlGrid(TComponent* AOwner) : TWinControl(AOwner), FDataLink(new TCtrlGridLink(this)) {
  auto* C = new TControlCanvas();
  C->SetControl(this);
  FCanvas = C;
  FControlStyle.Include(csAcceptsControls);
  // The control may claim to be opaque because PaintWindow fills the whole client area before
  // drawing panels.
  FControlStyle.Include(csOpaque);
  SetTabStop(true);
  SizeToPanels();
}

TDBCtrlGrid::~TDBCtrlGrid() {
  delete FDataLink;
  // Notification tests this pointer, so it must not outlive the link.
  FDataLink = nullptr;
  delete FCanvas;
}

void TDBCtrlGrid::RegisterMembers() {
  Published<TDBCtrlGrid> P;
  // PanelWidth and PanelHeight are never streamed, as Loaded derives them from the streamed bounds
  // and counts. A property equal to its Default is not written either, so each Default has to
  // match the value a new grid starts with.
  P.Property(u"AllowDelete", &TDBCtrlGrid::AllowDelete, &TDBCtrlGrid::AllowDelete, Default(true))
      .Property(u"AllowInsert", &TDBCtrlGrid::AllowInsert, &TDBCtrlGrid::AllowInsert, Default(true))
      .Property(u"ColCount", &TDBCtrlGrid::GetColCount, &TDBCtrlGrid::SetColCount, Default(1))
      .Property(u"DataSource", &TDBCtrlGrid::GetDataSource, &TDBCtrlGrid::SetDataSource)
      .Property(u"Orientation", &TDBCtrlGrid::GetOrientation, &TDBCtrlGrid::SetOrientation, Default(goVertical))
      .Property(u"PanelBorder", &TDBCtrlGrid::GetPanelBorder, &TDBCtrlGrid::SetPanelBorder, Default(gbRaised))
      .Property(u"PanelHeight", &TDBCtrlGrid::GetPanelHeight, &TDBCtrlGrid::SetPanelHeight, Stored(false))
      .Property(u"PanelWidth", &TDBCtrlGrid::GetPanelWidth, &TDBCtrlGrid::SetPanelWidth, Stored(false))
      .Property(u"RowCount", &TDBCtrlGrid::GetRowCount, &TDBCtrlGrid::SetRowCount, Default(3))
      .Property(u"SelectedColor", &TDBCtrlGrid::GetSelectedColor, &TDBCtrlGrid::SetSelectedColor,
                TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"ShowFocus", &TDBCtrlGrid::ShowFocus, &TDBCtrlGrid::ShowFocus, Default(true))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnEnter", &TWinControl::OnEnter)
      .Event(u"OnExit", &TWinControl::OnExit)
      .Event(u"OnKeyDown", &TWinControl::OnKeyDown)
      .Event(u"OnKeyPress", &TWinControl::OnKeyPress)
      .Event(u"OnKeyUp", &TWinControl::OnKeyUp)
      .Event(u"OnPaintPanel", &TDBCtrlGrid::OnPaintPanel);
  stdctrls_detail::PublishWinCommon(P);
}

TDataSource* TDBCtrlGrid::GetDataSource() const { return FDataLink->GetDataSource(); }
void TDBCtrlGrid::SetDataSource(TDataSource* Value) {
  TDataSource* Old = FDataLink->GetDataSource();
  if (Value == Old) return;
  // The free notification moves along with the link, so that Notification hears when the current
  // source is destroyed.
  if (Old) Old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  Invalidate();
}
void TDBCtrlGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->GetDataSource()) FDataLink->SetDataSource(nullptr);
}

void TDBCtrlGrid::SetColCount(Integer Value) {
  // The lower bound of 1 also keeps the divisions in SetBounds and PanelRect from dividing by
  // zero.
  Value = std::clamp<Integer>(Value, 1, 100);
  if (Value == FColCount) return;
  // The grid keeps its size: the panels share it anew.
  FColCount = Value;
  // The bounds stay the same; the call is made for its recalculation of the panel size.
  SetBounds(FLeft, FTop, FWidth, FHeight);
}
void TDBCtrlGrid::SetRowCount(Integer Value) {
  Value = std::clamp<Integer>(Value, 1, 100);
  if (Value == FRowCount) return;
  FRowCount = Value;
  SetBounds(FLeft, FTop, FWidth, FHeight);
}
void TDBCtrlGrid::SetPanelWidth(Integer Value) {
  // Here the control follows the panel: a width of 100 with 3 columns makes the grid 300 wide.
  FPanelWidth = std::max<Integer>(Value, 1);
  SizeToPanels();
}
void TDBCtrlGrid::SetPanelHeight(Integer Value) {
  FPanelHeight = std::max<Integer>(Value, 1);
  SizeToPanels();
}
void TDBCtrlGrid::SetOrientation(TDBCtrlGridOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  Invalidate();
}
void TDBCtrlGrid::SetPanelBorder(TDBCtrlGridBorder Value) {
  if (Value == FPanelBorder) return;
  FPanelBorder = Value;
  Invalidate();
}
void TDBCtrlGrid::SetSelectedColor(TColor Value) {
  if (Value == FSelectedColor) return;
  FSelectedColor = Value;
  Invalidate();
}

void TDBCtrlGrid::SizeToPanels() {
  // The base method is called directly, so the override below does not run. The flag covers a
  // virtual SetBounds call arriving during the resize, which would otherwise overwrite the panel
  // size just set.
  FSizing = true;
  TWinControl::SetBounds(FLeft, FTop, FPanelWidth * FColCount, FPanelHeight * FRowCount);
  FSizing = false;
}

void TDBCtrlGrid::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FSizing) return;
  // Division rounds down: 300 pixels over 7 columns give panels of 42, leaving 6 pixels uncovered
  // at the right. A grid narrower than its column count still gets panels of 1 pixel.
  FPanelWidth = std::max<Integer>(FWidth / FColCount, 1);
  FPanelHeight = std::max<Integer>(FHeight / FRowCount, 1);
  Invalidate();
}

void TDBCtrlGrid::Loaded() {
  TWinControl::Loaded();
  // While streaming, bounds and counts may be set in any order, so the panel size is settled once
  // all are known.
  SetBounds(FLeft, FTop, FWidth, FHeight);
}

TRect TDBCtrlGrid::PanelRect(Integer Index) const {
  // Vertical grids fill rows first, horizontal ones columns first.
  Integer C = 0, R = 0;
  // With 3 columns and 2 rows, index 4 is column 1, row 1 in a vertical grid, but column 2, row 0
  // in a horizontal one.
  if (FOrientation == goVertical) {
    C = Index % FColCount;
    R = Index / FColCount;
  } else {
    R = Index % FRowCount;
    C = Index / FRowCount;
  }
  return Rect(C * FPanelWidth, R * FPanelHeight, (C + 1) * FPanelWidth, (R + 1) * FPanelHeight);
}

void TDBCtrlGrid::PaintWindow(HDC DC) {
  FCanvas->Lock();
  FCanvas->SetHandle(DC);
  try {
    const Boolean Designing = FComponentState.Contains(csDesigning);
    const Integer Records = FDataLink->Active() ? FDataLink->RecordCount() : 0;
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(FColor);
    // This also covers the strip that rounding leaves outside the panels.
    FCanvas->FillRect(ClientRect());
    for (Integer I = 0; I < PanelCount(); ++I) {
      TRect R = PanelRect(I);
      // Panel 0 is the only one ever shown as selected, at design time even without records.
      const Boolean Current = I == 0 && (Designing || Records > 0);
      FCanvas->Brush()->SetStyle(bsSolid);
      FCanvas->Brush()->SetColor(Current ? FSelectedColor : FColor);
      FCanvas->FillRect(R);
      if (Designing && I > 0) {
        FCanvas->Brush()->SetStyle(bsBDiagonal);
        FCanvas->Brush()->SetColor(clBtnShadow);
        FCanvas->FillRect(R);
        FCanvas->Brush()->SetStyle(bsSolid);
      }
      if (FPanelBorder == gbRaised) DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
      // With 2 records and 3 panels, the handler runs for panels 0 and 1 only. FPaintIndex holds
      // the panel number just for the duration of that call.
      if (I < Records || (Designing && I == 0)) {
        FPaintIndex = I;
        if (OnPaintPanel) OnPaintPanel(this, I);
        FPaintIndex = -1;
      }
    }
    // Drawn after all panels so none paints over it, and inset by 2 pixels to stay inside the
    // raised edge.
    if (ShowFocus && Focused() && Records > 0) {
      TRect R = PanelRect(0);
      InflateRect(&R, -2, -2);
      FCanvas->DrawFocusRect(R);
    }
  } catch (...) {
    // An exception from OnPaintPanel skips the reset in the loop, so it is repeated here before
    // the borrowed DC is detached and the canvas unlocked.
    FPaintIndex = -1;
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
    throw;
  }
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

void DBCGrids_Initialize() {
  // The names go by position, so they must follow the order of the enumerators.
  DeclareEnumType<TDBCtrlGridOrientation>(u"TDBCtrlGridOrientation", {u"goVertical", u"goHorizontal"}, u"DBCGrids");
  DeclareEnumType<TDBCtrlGridBorder>(u"TDBCtrlGridBorder", {u"gbNone", u"gbRaised"}, u"DBCGrids");
  RegisterClasses({TDBCtrlGrid::StaticClass()});
}
