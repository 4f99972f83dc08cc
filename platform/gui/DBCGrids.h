// The platform's DBCGrids unit: TDBCtrlGrid, a grid of panels, one per record,
// each showing the data-aware controls placed on the first (the design panel).
//
// Controls dropped on the grid become its children and are laid out in the design
// panel; the other panels repeat them for the next records. Without records the
// grid shows its panels empty; being designed, the panels other than the design
// panel are hatched, as a reminder that they only repeat it.
#pragma once

#include "platform/gui/DB.h"

enum TDBCtrlGridOrientation : Byte { goVertical, goHorizontal };
enum TDBCtrlGridBorder : Byte { gbNone, gbRaised };

class TDBCtrlGrid;
ZEL_EVENT_TYPE(TPaintPanelEvent, u"procedure(DBCtrlGrid: TDBCtrlGrid; Index: Integer) of object",
               void(TDBCtrlGrid* DBCtrlGrid, Integer Index))

class TDBCtrlGrid : public TWinControl {
  ZEL_DECLARE_CLASS(TDBCtrlGrid, TWinControl)
  using TCtorArg = TComponent*;
  explicit TDBCtrlGrid(TComponent* AOwner);
  ~TDBCtrlGrid() override;
  static void RegisterMembers();
  TDataSource* GetDataSource() const;
  void SetDataSource(TDataSource* Value);
  Integer GetColCount() const { return FColCount; }
  void SetColCount(Integer Value);
  Integer GetRowCount() const { return FRowCount; }
  void SetRowCount(Integer Value);
  // The panel size; setting it sizes the grid to ColCount by RowCount panels.
  Integer GetPanelWidth() const { return FPanelWidth; }
  void SetPanelWidth(Integer Value);
  Integer GetPanelHeight() const { return FPanelHeight; }
  void SetPanelHeight(Integer Value);
  TDBCtrlGridOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TDBCtrlGridOrientation Value);
  TDBCtrlGridBorder GetPanelBorder() const { return FPanelBorder; }
  void SetPanelBorder(TDBCtrlGridBorder Value);
  TColor GetSelectedColor() const { return FSelectedColor; }
  void SetSelectedColor(TColor Value);
  Boolean AllowDelete = true, AllowInsert = true, ShowFocus = true;
  // The panel of record Index (0 is the design panel) in client coordinates.
  TRect PanelRect(Integer Index) const;
  Integer PanelCount() const { return FColCount * FRowCount; }
  // The panel being painted (by OnPaintPanel handlers) and its canvas.
  Integer PanelIndex() const { return FPaintIndex; }
  TCanvas* Canvas() const { return FCanvas; }
  TPaintPanelEvent OnPaintPanel;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

 protected:
  void PaintWindow(HDC DC) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

 private:
  class TCtrlGridLink;
  void SizeToPanels();
  TCtrlGridLink* FDataLink;
  TCanvas* FCanvas;
  Integer FColCount = 1, FRowCount = 3, FPanelWidth = 200, FPanelHeight = 72, FPaintIndex = -1;
  TDBCtrlGridOrientation FOrientation = goVertical;
  TDBCtrlGridBorder FPanelBorder = gbRaised;
  TColor FSelectedColor = clWindow;
  Boolean FSizing = false;
};

// Registers the unit's classes with the streaming system.
void DBCGrids_Initialize();
