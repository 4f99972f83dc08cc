// The platform's Grids unit: grids of cells with fixed (heading) rows and columns,
// scrolled by whole cells, driven by mouse and keyboard, with an in-place editor.
//
// Layout along each axis: the fixed cells come first from pixel 0, then the cells
// from TopRow/LeftCol on. A cell is followed by its grid line (GridLineWidth
// pixels), which belongs to the cell for hit-testing. Only the visible cells are
// ever walked, so row and column counts may be large; sizes are kept per cell only
// once one differs from the default.
//
// Col/Row is the focused cell; Selection is the rectangle between it and the
// anchor (the cell where a range selection started). Shift with a click or a
// movement key, and a drag, move the focused cell and keep the anchor.
//
// Ownership: a grid owns its in-place editor; a string grid owns its cell texts and
// the TStrings views of Cols/Rows, never the Objects.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Mask.h"
#include "platform/gui/StdCtrls.h"

enum TGridOption : Byte {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
  goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = TSet<TGridOption, 16>;
enum TGridDrawStateItem : Byte { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem, 8>;
enum TGridState : Byte { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

struct TGridCoord {
  Integer X = 0, Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};
// Inclusive cell ranges: Left..Right columns, Top..Bottom rows.
struct TGridRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  TGridCoord TopLeft() const { return {Left, Top}; }
  TGridCoord BottomRight() const { return {Right, Bottom}; }
  Boolean Contains(Integer ACol, Integer ARow) const {
    return ACol >= Left && ACol <= Right && ARow >= Top && ARow <= Bottom;
  }
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

ZEL_DECLARE_EXCEPTION(EGridError, Exception)

ZEL_EVENT_TYPE(TDrawCellEvent,
               u"procedure(Sender: TObject; ACol, ARow: Integer; Rect: TRect; State: TGridDrawState) of object",
               void(TObject* Sender, Integer ACol, Integer ARow, TRect Rect, TGridDrawState State))
ZEL_EVENT_TYPE(TSelectCellEvent,
               u"procedure(Sender: TObject; ACol, ARow: Integer; var CanSelect: Boolean) of object",
               void(TObject* Sender, Integer ACol, Integer ARow, Boolean& CanSelect))
ZEL_EVENT_TYPE(TGetEditEvent, u"procedure(Sender: TObject; ACol, ARow: Integer; var Value: string) of object",
               void(TObject* Sender, Integer ACol, Integer ARow, String& Value))
ZEL_EVENT_TYPE(TSetEditEvent, u"procedure(Sender: TObject; ACol, ARow: Integer; const Value: string) of object",
               void(TObject* Sender, Integer ACol, Integer ARow, const String& Value))
ZEL_EVENT_TYPE(TMovedEvent, u"procedure(Sender: TObject; FromIndex, ToIndex: Integer) of object",
               void(TObject* Sender, Integer FromIndex, Integer ToIndex))

class TCustomGrid;

// The borderless masked edit laid over the focused cell while the grid is in
// editor mode. Each cell brings its own edit mask (GetEditMask; empty: free text)
// and limit (GetEditLimit). Every change is handed to the grid (SetEditText);
// Enter leaves the editor, Escape restores the text the cell had when editing
// began; keys that move between cells go to the grid. A changed text that does not
// satisfy the cell's mask keeps the editor on the cell (EDBEditError).
class TInplaceEdit : public TCustomMaskEdit {
  ZEL_DECLARE_CLASS(TInplaceEdit, TCustomMaskEdit)
  using TCtorArg = TComponent*;
  explicit TInplaceEdit(TComponent* AOwner);
  static void RegisterMembers() {}
  TCustomGrid* Grid() const { return FGrid; }
  void WndProc(TMessage& Message) override;
  // Puts Value in without reporting it to the grid.
  void SetTextQuietly(const String& Value);

 protected:
  friend class TCustomGrid;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Change() override;
  // Takes a cell: its mask, its text and its limit, none of it reported to the
  // grid, and nothing typed yet.
  void LoadCell(const String& EditMask, const String& Text, Integer MaxLength);

  TCustomGrid* FGrid = nullptr;
  Boolean FQuiet = false;
};

class TCustomGrid : public TCustomControl {
  ZEL_DECLARE_CLASS(TCustomGrid, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;
  static void RegisterMembers();

  // ---- Shape
  Integer ColCount() const { return FCount[0]; }
  Integer RowCount() const { return FCount[1]; }
  Integer GetColCount() const { return FCount[0]; }
  Integer GetRowCount() const { return FCount[1]; }
  // At least 1; fewer than the fixed ones takes fixed ones away; EGridError past
  // 16,777,216.
  void SetColCount(Integer Value);
  void SetRowCount(Integer Value);
  Integer FixedCols() const { return FFixed[0]; }
  Integer FixedRows() const { return FFixed[1]; }
  Integer GetFixedCols() const { return FFixed[0]; }
  Integer GetFixedRows() const { return FFixed[1]; }
  // EGridError when negative or not less than the count.
  void SetFixedCols(Integer Value);
  void SetFixedRows(Integer Value);
  TColor GetFixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  Integer GetDefaultColWidth() const { return FDefaultSize[0]; }
  Integer GetDefaultRowHeight() const { return FDefaultSize[1]; }
  // Also resets every customised width (height).
  void SetDefaultColWidth(Integer Value);
  void SetDefaultRowHeight(Integer Value);
  Integer ColWidths(Integer Index) const { return CellSize(0, Index); }
  Integer RowHeights(Integer Index) const { return CellSize(1, Index); }
  // EGridError for an index out of range; a negative size counts as 0.
  void SetColWidths(Integer Index, Integer Value) { SetCellSize(0, Index, Value); }
  void SetRowHeights(Integer Index, Integer Value) { SetCellSize(1, Index, Value); }
  Integer GetGridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(Integer Value);
  TGridOptions GetOptions() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Boolean GetDefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(Boolean Value);
  // Pixels from the first cell to the end of the grid (only while it fits a
  // 32-bit integer; used for sizing a grid to its content).
  Integer GridWidth() const { return AxisExtent(0); }
  Integer GridHeight() const { return AxisExtent(1); }

  // ---- Position
  Integer Col() const { return FCurrent[0]; }
  Integer Row() const { return FCurrent[1]; }
  Integer GetCol() const { return FCurrent[0]; }
  Integer GetRow() const { return FCurrent[1]; }
  // Moves the focused cell (asking SelectCell) and brings it into view; clamped to
  // the non-fixed cells.
  void SetCol(Integer Value);
  void SetRow(Integer Value);
  TGridRect Selection() const;
  TGridRect GetSelection() const { return Selection(); }
  // The focused cell goes to the top-left corner of Value, the anchor to the other.
  void SetSelection(const TGridRect& Value);
  Integer TopRow() const { return FTopLeft[1]; }
  Integer LeftCol() const { return FTopLeft[0]; }
  Integer GetTopRow() const { return FTopLeft[1]; }
  Integer GetLeftCol() const { return FTopLeft[0]; }
  // Clamped so that the last cells fill the client area.
  void SetTopRow(Integer Value);
  void SetLeftCol(Integer Value);
  // Non-fixed cells wholly inside the client area from TopRow/LeftCol on.
  Integer VisibleColCount() { return VisibleCount(0); }
  Integer VisibleRowCount() { return VisibleCount(1); }
  // The cell at a client point ({-1, -1} outside the cells) and a cell's client
  // rectangle without its grid line (empty when the cell is not in view).
  TGridCoord MouseCoord(Integer X, Integer Y);
  void MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow);
  TRect CellRect(Integer ACol, Integer ARow);
  TGridState GridState() const { return FGridState; }

  // ---- Editing
  Boolean GetEditorMode() const { return FEditorMode; }
  void SetEditorMode(Boolean Value);
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
  virtual String GetEditText(Integer ACol, Integer ARow);
  virtual void SetEditText(Integer ACol, Integer ARow, const String& Value);
  // The edit mask of a cell's editor (empty: none) and the most characters it
  // takes without a mask (0: no limit).
  virtual String GetEditMask(Integer ACol, Integer ARow);
  virtual Integer GetEditLimit();

  // ---- Moving rows and columns (the cells' contents move with them)
  void MoveColumn(Integer FromIndex, Integer ToIndex);
  void MoveRow(Integer FromIndex, Integer ToIndex);

  TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnColumnMoved, OnRowMoved;

  void WndProc(TMessage& Message) override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

 protected:
  friend class TInplaceEdit;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  Boolean DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void DoEnter() override;
  void DoExit() override;
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;

  // Hooks of the descendants.
  virtual void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) = 0;
  virtual Boolean SelectCell(Integer ACol, Integer ARow);
  virtual Boolean CanEditShow();
  virtual void TopLeftChanged();
  virtual void ColumnMoved(Integer FromIndex, Integer ToIndex);
  virtual void RowMoved(Integer FromIndex, Integer ToIndex);
  virtual void ColWidthsChanged() {}
  virtual void RowHeightsChanged() {}
  // The grid's shape changed (counts); descendants resize their data.
  virtual void SizeChanged(Integer OldColCount, Integer OldRowCount);

  void ShowEditor();
  void HideEditor();
  void InvalidateCell(Integer ACol, Integer ARow);
  void InvalidateGrid() { Invalidate(); }
  // Moves the focused cell to ACol, ARow (asking SelectCell); MoveAnchor collapses
  // the selection onto it; Show scrolls it into view.
  void MoveCurrent(Integer ACol, Integer ARow, Boolean MoveAnchor, Boolean Show);
  // MoveCurrent for the keyboard and the Col/Row setters, followed by Click.
  void FocusCell(Integer ACol, Integer ARow, Boolean MoveAnchor);

 private:
  // Geometry along one axis: A is 0 for columns, 1 for rows.
  Integer CellSize(int A, Integer Index) const;
  void SetCellSize(int A, Integer Index, Integer Value);
  Integer ClientExtent(int A);
  Integer FixedExtent(int A) const;
  Integer AxisExtent(int A) const;
  // The first pixel of a cell, or -1 when it is not in view.
  Integer CellStart(int A, Integer Index);
  // The cell under a pixel, or -1.
  Integer CellAt(int A, Integer Pixel);
  Integer VisibleCount(int A);
  Integer MaxTopLeft(int A);
  // The smallest first cell that still shows Index wholly (Index itself when it
  // alone does not fit).
  Integer FirstToShow(int A, Integer Index);
  void SetTopLeft(int A, Integer Value);
  void SetCount(int A, Integer Value);
  void SetFixed(int A, Integer Value);
  void ClampInView();
  void UpdateScrollRange();
  void ScrollMessage(int A, WPARAM WParam);
  void UpdateEdit();
  void UpdateEditorBounds();
  // Raises EDBEditError (the caret at the first empty required place) when the
  // editor's changed text does not satisfy its mask; the editor stays.
  void ValidateEditor();
  // Is Pixel on the line after a cell of axis A that may be dragged? The cell.
  Integer SizingCellAt(int A, Integer Pixel);
  // gsColSizing or gsRowSizing when a press at the client point would size a cell.
  TGridState SizingStateAt(Integer X, Integer Y);
  void DrawGridLines(TCanvas* C, Integer Right, Integer Bottom);
  void ReadSizes(TReader* Reader, int A);
  void WriteSizes(TWriter* Writer, int A);
  Boolean SizesCustomised(int A) const;
  // The focused cell's mask, text and limit into the editor, its text selected.
  void LoadEditor();
  // Escape in the editor: the cell gets back the text it had when editing began.
  void EditorEscape();
  void EditorTextChanged(const String& Text);
  Boolean KeyMovesCell(Word Key, TShiftState Shift);

  Integer FCount[2] = {5, 5};
  Integer FFixed[2] = {1, 1};
  Integer FDefaultSize[2] = {64, 24};
  std::vector<Integer> FSizes[2];  // empty while every cell has the default size
  Integer FTopLeft[2] = {1, 1};
  Integer FCurrent[2] = {1, 1};
  Integer FAnchor[2] = {1, 1};
  Integer FGridLineWidth = 1;
  TGridOptions FOptions = {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor FFixedColor = clBtnFace;
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  Boolean FDefaultDrawing = true;
  TGridState FGridState = gsNormal;
  Integer FSizingIndex = -1, FSizingOfs = 0;  // the cell being sized; mouse minus its line
  Integer FMoveIndex = -1, FMovePos = -1;    // the row or column dragged and its target
  TInplaceEdit* FInplaceEdit = nullptr;
  Boolean FEditorMode = false;
  String FEditStartText;   // the cell's text when the editor opened (for Escape)
  String FEditLoadedText;  // the editor's text then (laid out in the cell's mask)
  TGridCoord FEditCell;    // the cell the editor was loaded with
  Boolean FUpdatingScrollBars = false;
  Integer FThumbPos[2] = {-1, -1};  // where the thumb was last dragged (-1: not dragged)
};

class TCustomDrawGrid : public TCustomGrid {
  ZEL_DECLARE_CLASS(TCustomDrawGrid, TCustomGrid)
  using TCtorArg = TComponent*;
  explicit TCustomDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}
  static void RegisterMembers() {}
  // The cell rectangle (alias of CellRect, as the platform names it for draw grids).
  TRect GetCellRect(Integer ACol, Integer ARow) { return CellRect(ACol, ARow); }

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;

  String GetEditMask(Integer ACol, Integer ARow) override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;

 protected:
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  Boolean SelectCell(Integer ACol, Integer ARow) override;
};

class TDrawGrid : public TCustomDrawGrid {
  ZEL_DECLARE_CLASS(TDrawGrid, TCustomDrawGrid)
  using TCtorArg = TComponent*;
  using TCustomDrawGrid::TCustomDrawGrid;
  static void RegisterMembers();
};

class TStringGrid;

// One column or one row of a string grid as a list of strings: Count is the
// grid's row (column) count; lines cannot be inserted or deleted, Clear empties
// the cells, Add fills the first empty cell.
class TStringGridStrings : public TStrings {
  ZEL_DECLARE_CLASS(TStringGridStrings, TStrings)
  // IsCol: a column (Index its column) or a row.
  TStringGridStrings(TStringGrid* Grid, Boolean IsCol, Integer Index)
      : FGrid(Grid), FIsCol(IsCol), FIndex(Index) {}
  static void RegisterMembers() {}
  Integer Add(const String& S) override;
  void Assign(TPersistent* Source) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Insert(Integer Index, const String& S) override;

 protected:
  String Get(Integer Index) override;
  Integer GetCount() override;
  TObject* GetObject(Integer Index) override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;

 private:
  void CheckIndex(Integer Index);
  TStringGrid* FGrid;
  Boolean FIsCol;
  Integer FIndex;
};

class TStringGrid : public TDrawGrid {
  ZEL_DECLARE_CLASS(TStringGrid, TDrawGrid)
  using TCtorArg = TComponent*;
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;
  static void RegisterMembers() {}

  // EGridError for a cell outside the grid.
  String Cells(Integer ACol, Integer ARow) const;
  void SetCells(Integer ACol, Integer ARow, const String& Value);
  TObject* Objects(Integer ACol, Integer ARow) const;
  void SetObjects(Integer ACol, Integer ARow, TObject* Value);
  // Views of a column and a row, owned by the grid (EGridError out of range).
  TStrings* Cols(Integer Index);
  TStrings* Rows(Integer Index);
  void SetCols(Integer Index, TStrings* Value) { Cols(Index)->Assign(Value); }
  void SetRows(Integer Index, TStrings* Value) { Rows(Index)->Assign(Value); }

  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;

 protected:
  friend class TStringGridStrings;
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void RowMoved(Integer FromIndex, Integer ToIndex) override;
  void SizeChanged(Integer OldColCount, Integer OldRowCount) override;

 private:
  struct TCell {
    String Text;
    TObject* Object = nullptr;
  };
  using TCellRow = std::vector<TCell>;
  void CheckCell(Integer ACol, Integer ARow) const;
  // The row's cells, made on first write (nullptr for a row never written).
  TCellRow* DataRow(Integer ARow, Boolean Create);
  const TCellRow* DataRow(Integer ARow) const;
  void CellChanged(Integer ACol, Integer ARow);
  TStrings* LineView(Boolean IsCol, Integer Index);
  std::map<Integer, TCellRow> FData;  // the rows that were ever written, by number
  std::map<Integer, std::unique_ptr<TStringGridStrings>> FColViews, FRowViews;
  Integer FUpdating = 0;
};

void Grids_Initialize();
