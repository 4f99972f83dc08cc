/*
 * Draws a scrollable grid of cells, moves the focused cell by keyboard and mouse, and edits cell
 * text in one shared edit control. State for the two directions sits in pairs indexed by axis, 0
 * for columns and 1 for rows, so one routine serves both. Input ends in MoveCurrent, which
 * validates the open editor, asks SelectCell, moves and then scrolls the cell into view. Typing
 * goes from the editor through EditorTextChanged to the virtual SetEditText, which the string grid
 * stores in a sparse row map. Every axis keeps fewer fixed cells than cells, and the clamping
 * relies on it.
 */
#include "platform/gui/Grids.h"

#include <algorithm>
#include <map>

#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(EGridError, u"Grids")
ZEL_IMPLEMENT_CLASS(TInplaceEdit, u"Grids")
ZEL_IMPLEMENT_CLASS(TCustomGrid, u"Grids")
ZEL_IMPLEMENT_CLASS(TCustomDrawGrid, u"Grids")
ZEL_IMPLEMENT_CLASS(TDrawGrid, u"Grids")
ZEL_IMPLEMENT_CLASS(TStringGridStrings, u"Grids")
ZEL_IMPLEMENT_CLASS(TStringGrid, u"Grids")

namespace {

const String SFixedColTooBig = u"Fixed column count must be less than column count";
const String SFixedRowTooBig = u"Fixed row count must be less than row count";
const String SGridIndexOutOfRange = u"Grid index out of range";
const String SGridLineOp = u"Cannot insert or delete rows from grid";
const String SGridTooLarge = u"Grid too large for operation";

// Rows and columns a grid may have: a per-cell size list stays within 64 MB and a
// walk over the headings stays short.
constexpr Integer MaxGridCount = 1 << 24;

// Pixels either side of a grid line that still grab it for sizing.
constexpr Integer SizingSlack = 2;

// Rotates just the stretch between the two places, so the items in between shift by one and the
// rest stay put. Moving 1 to 3 in a b c d e gives a c d b e.
template <class V>
void MoveItem(V& Items, Integer From, Integer To) {
  // An empty list is a valid state, it means that all sizes are the default, and the iterators
  // below would then point outside it.
  if (Items.empty()) return;
  auto F = Items.begin() + From, T = Items.begin() + To;
  if (From < To)
    std::rotate(F, F + 1, T + 1);
  else
    std::rotate(T, F, F + 1);
}

// Where an index goes when the item at From moves to To.
Integer MovedIndex(Integer I, Integer From, Integer To) {
  // Matches MoveItem, so indexes kept elsewhere follow their item. Moving 2 to 5 turns 2 into 5
  // and 3, 4, 5 into 2, 3, 4; other indexes are unchanged.
  if (I == From) return To;
  if (From < To && I > From && I <= To) return I - 1;
  if (To < From && I >= To && I < From) return I + 1;
  return I;
}

}  // namespace

// ---- TInplaceEdit ---------------------------------------------------------------------
TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  // The editor is reached through its grid and not by tabbing. It starts hidden, and
  // UpdateEditorBounds shows it once it has a cell to cover.
  FTabStop = false;
  FBorderStyle = bsNone;
  FAutoSelect = false;
  FVisible = false;
}

void TInplaceEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Enter and Escape end the edit; Tab goes to the grid (KeyDown decides).
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    // The base class is not asked, since its answer could leave out the keys that KeyDown has to
    // see.
    return;
  }
  TCustomMaskEdit::WndProc(Message);
}

// Sorts keys into three groups: those that end or cancel the edit, those that the grid acts on,
// and those left to the edit itself. Setting Key to 0 marks a key as used up.
void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (!FGrid) {
    TCustomMaskEdit::KeyDown(Key, Shift);
    return;
  }
  const Integer Len = static_cast<Integer>(FEditText.size());
  // With text selected, Left and Right belong to the edit; they leave the cell only when there is
  // no selection and the caret stands at the matching end.
  const Boolean NoSel = GetSelLength() == 0;
  // Under a mask the caret cannot go before the first place to type.
  const Boolean AtStart = FCaret == 0 || (IsMasked() && FMask.PriorInput(FCaret - 1) < 0);
  Boolean ToGrid = false;
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: ToGrid = true; break;
    // Shift with an arrow extends the selection inside the text, so it stays in the editor even at
    // the end of the text.
    case VK_LEFT: ToGrid = NoSel && AtStart && !Shift.Contains(ssShift); break;
    case VK_RIGHT: ToGrid = NoSel && FCaret == Len && !Shift.Contains(ssShift); break;
    // Plain Home and End move the caret in the text; with Ctrl they go to the grid, which jumps to
    // its first or last cell.
    case VK_HOME:
    case VK_END: ToGrid = Shift.Contains(ssCtrl); break;
    case VK_RETURN:
      // The text is kept only when it satisfies the mask.
      FGrid->ValidateEditor();
      // Closes the editor, or with goAlwaysShowEditor leaves it open on the same cell. Validation
      // has to come first, because HideEditor clears the modified flag that ValidateEditor looks
      // at.
      FGrid->SetEditorMode(FGrid->FOptions.Contains(goAlwaysShowEditor));
      if (FGrid->FOptions.Contains(goAlwaysShowEditor)) {
        // The accepted text now counts as unchanged, so leaving the cell later does not validate
        // it again, and the selection makes the next typed character replace it.
        SetModified(false);
        SelectAll();
      }
      Key = 0;
      return;
    case VK_ESCAPE:
      FGrid->EditorEscape();
      Key = 0;
      return;
    case VK_TAB:
      if (FGrid->FOptions.Contains(goTabs)) {
        ToGrid = true;
      } else if (TCustomForm* F = GetParentForm()) {
        // DLGC_WANTALLKEYS kept Tab from the normal dialog handling, so it is handed to the form
        // here as a dialog key, with the Shift state that gives the direction.
        Key = 0;
        F->Perform(CM_DIALOGKEY, VK_TAB, static_cast<LPARAM>(Shift.ToMask()));
        return;
      }
      break;
    default: break;
  }
  if (ToGrid) {
    // The grid may move to another cell and hide or reload this editor during the call, so nothing
    // after it relies on the old text or caret.
    FGrid->KeyDown(Key, Shift);
    Key = 0;
    return;
  }
  TCustomMaskEdit::KeyDown(Key, Shift);
}

// Enter, Escape and Tab also arrive as characters after KeyDown has dealt with them; they are
// dropped here so that they do not reach the text.
void TInplaceEdit::KeyPress(Char& Key) {
  if (Key == u'\r' || Key == 27 || Key == u'\t') {
    Key = 0;
    return;
  }
  TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::Change() {
  // The cell gets the value (as Text reads it), not the edit text with its blanks.
  if (!FQuiet && FGrid) FGrid->EditorTextChanged(GetText());
  TCustomMaskEdit::Change();
}

// Replaces the text without reporting it to the grid as typing. CellChanged uses it, where a
// report would send the value back through SetEditText to the cell it came from.
void TInplaceEdit::SetTextQuietly(const String& Value) {
  FQuiet = true;
  try {
    SetText(Value);
  } catch (...) {
    // The flag is put back on failure too; left set, later typing would no longer reach the cell.
    FQuiet = false;
    throw;
  }
  FQuiet = false;
}

// Prepares the one editor for another cell. FQuiet stays on over all three text steps, so neither
// the emptied text nor the half-loaded one is written into a cell.
void TInplaceEdit::LoadCell(const String& EditMask, const String& Text, Integer MaxLength) {
  FQuiet = true;
  try {
    // Emptied first: the old cell's characters do not carry over into the new mask.
    SetText(String());
    SetEditMask(EditMask);
    SetText(Text);
  } catch (...) {
    FQuiet = false;
    throw;
  }
  FQuiet = false;
  SetMaxLength(MaxLength);
  // Loading is not an edit: ValidateEditor passes over unmodified text, and the cleared undo
  // cannot bring back the text of the previous cell.
  SetModified(false);
  ClearUndo();
}

// ---- TCustomGrid: shape ----------------------------------------------------------------
TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // Capturing the mouse keeps move messages coming when a drag leaves the control, which
  // selecting, sizing and moving rely on.
  FControlStyle = {csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  // The first size is simply count times default size on each axis; grid lines are not added in.
  SetBounds(0, 0, FCount[0] * FDefaultSize[0], FCount[1] * FDefaultSize[1]);
}

TCustomGrid::~TCustomGrid() {
  // The editor was created without an owner, so the grid has to delete it.
  delete FInplaceEdit;
  FInplaceEdit = nullptr;
}

void TCustomGrid::RegisterMembers() {}

// FSizes stays empty while all cells have the default size, so the default stands in for an empty
// list and for an index outside it.
Integer TCustomGrid::CellSize(int A, Integer Index) const {
  const auto& S = FSizes[A];
  if (S.empty() || Index < 0 || Index >= static_cast<Integer>(S.size())) return FDefaultSize[A];
  return S[static_cast<std::size_t>(Index)];
}

// Creates the size list at the first size that differs from the default; setting the default on an
// empty list costs nothing. Negative sizes become 0, which hides the cell.
void TCustomGrid::SetCellSize(int A, Integer Index, Integer Value) {
  if (Index < 0 || Index >= FCount[A]) throw EGridError(SGridIndexOutOfRange);
  Value = std::max<Integer>(Value, 0);
  auto& S = FSizes[A];
  if (S.empty()) {
    if (Value == FDefaultSize[A]) return;
    S.assign(static_cast<std::size_t>(FCount[A]), FDefaultSize[A]);
  }
  if (S[static_cast<std::size_t>(Index)] == Value) return;
  S[static_cast<std::size_t>(Index)] = Value;
  // A smaller cell lets more cells fit at the end, so the furthest scroll position may now lie
  // before the present one.
  if (FTopLeft[A] > MaxTopLeft(A)) SetTopLeft(A, MaxTopLeft(A));
  Invalidate();
  UpdateScrollRange();
  UpdateEditorBounds();
  if (A == 0)
    ColWidthsChanged();
  else
    RowHeightsChanged();
}

// A list may exist and still hold nothing but defaults, after a size was changed and set back, so
// the values are compared instead of testing for an empty list.
Boolean TCustomGrid::SizesCustomised(int A) const {
  for (Integer V : FSizes[A])
    if (V != FDefaultSize[A]) return true;
  return false;
}

// Changes the number of cells on one axis and repairs all that depends on it. At least one cell
// remains; more than MaxGridCount raises EGridError before anything is touched.
void TCustomGrid::SetCount(int A, Integer Value) {
  Value = std::max<Integer>(Value, 1);
  if (Value == FCount[A]) return;
  if (Value > MaxGridCount) throw EGridError(SGridTooLarge);
  // Closed while FCurrent still names the edited cell, since the clamping below may move it.
  HideEditor();
  const Integer OldCols = FCount[0], OldRows = FCount[1];
  // Keeps at least one cell that is not fixed. Going from 5 columns with 2 fixed to 2 columns
  // leaves 1 fixed; a single column leaves none. The clamp below needs this, as its lower bound
  // must not exceed its upper one.
  if (Value <= FFixed[A]) FFixed[A] = Value - 1;
  FCount[A] = Value;
  if (!FSizes[A].empty()) FSizes[A].resize(static_cast<std::size_t>(Value), FDefaultSize[A]);
  auto Clamp = [&](Integer& V) { V = std::clamp(V, FFixed[A], Value - 1); };
  Clamp(FCurrent[A]);
  Clamp(FAnchor[A]);
  Clamp(FTopLeft[A]);
  // Called once the new count is in place, because descendants read ColCount and RowCount here to
  // trim their data, and before the repaint is asked for.
  SizeChanged(OldCols, OldRows);
  if (FTopLeft[A] > MaxTopLeft(A)) FTopLeft[A] = MaxTopLeft(A);
  Invalidate();
  UpdateScrollRange();
}

void TCustomGrid::SetColCount(Integer Value) { SetCount(0, Value); }
void TCustomGrid::SetRowCount(Integer Value) { SetCount(1, Value); }

// The value has to stay below the count, so the count must be raised before a larger number of
// fixed cells can be set.
void TCustomGrid::SetFixed(int A, Integer Value) {
  if (Value < 0) throw EGridError(SGridIndexOutOfRange);
  if (Value >= FCount[A]) throw EGridError(A == 0 ? SFixedColTooBig : SFixedRowTooBig);
  if (Value == FFixed[A]) return;
  HideEditor();
  FFixed[A] = Value;
  // The cells start again at the first one past the headings.
  FCurrent[A] = FAnchor[A] = FTopLeft[A] = Value;
  Invalidate();
  UpdateScrollRange();
}

void TCustomGrid::SetFixedCols(Integer Value) { SetFixed(0, Value); }
void TCustomGrid::SetFixedRows(Integer Value) { SetFixed(1, Value); }

void TCustomGrid::SetFixedColor(TColor Value) {
  if (Value == FFixedColor) return;
  FFixedColor = Value;
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(Integer Value) {
  Value = std::max<Integer>(Value, 0);
  FSizes[0].clear();
  if (Value == FDefaultSize[0]) return;
  FDefaultSize[0] = Value;
  Invalidate();
  UpdateScrollRange();
  UpdateEditorBounds();
}

void TCustomGrid::SetDefaultRowHeight(Integer Value) {
  Value = std::max<Integer>(Value, 0);
  FSizes[1].clear();
  if (Value == FDefaultSize[1]) return;
  FDefaultSize[1] = Value;
  Invalidate();
  UpdateScrollRange();
  UpdateEditorBounds();
}

void TCustomGrid::SetGridLineWidth(Integer Value) {
  Value = std::max<Integer>(Value, 0);
  if (Value == FGridLineWidth) return;
  FGridLineWidth = Value;
  Invalidate();
  UpdateScrollRange();
  UpdateEditorBounds();
}

void TCustomGrid::SetOptions(TGridOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  // Row selection and editing exclude each other; CanEditShow applies the same rule when the
  // editor is about to open.
  if (!FOptions.Contains(goEditing) || FOptions.Contains(goRowSelect)) HideEditor();
  // The anchor is drawn back to the current cell where the new options allow no range, otherwise
  // Selection would go on reporting the old one.
  if (FOptions.Contains(goRowSelect) || !FOptions.Contains(goRangeSelect)) FAnchor[1] = FCurrent[1];
  if (!FOptions.Contains(goRangeSelect)) FAnchor[0] = FCurrent[0];
  if (FOptions.Contains(goAlwaysShowEditor) && Focused()) ShowEditor();
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  // The bars are window styles chosen in CreateParams, so a window that exists has to be made anew
  // to get them.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomGrid::SetDefaultDrawing(Boolean Value) {
  if (Value == FDefaultDrawing) return;
  FDefaultDrawing = Value;
  Invalidate();
}

void TCustomGrid::SizeChanged(Integer, Integer) {}

// ---- Geometry --------------------------------------------------------------------------
Integer TCustomGrid::ClientExtent(int A) {
  TRect R = ClientRect();
  return A == 0 ? R.Width() : R.Height();
}

// Pixels taken by the headings, each with its trailing grid line. Scrolled cells start at this
// offset: one 64-pixel column and a 1-pixel line give 65.
Integer TCustomGrid::FixedExtent(int A) const {
  Integer P = 0;
  for (Integer I = 0; I < FFixed[A]; ++I) P += CellSize(A, I) + FGridLineWidth;
  return P;
}

Integer TCustomGrid::AxisExtent(int A) const {
  Int64 P = 0;
  if (FSizes[A].empty())
    P = static_cast<Int64>(FCount[A]) * (FDefaultSize[A] + FGridLineWidth);
  else
    for (Integer V : FSizes[A]) P += V + FGridLineWidth;
  return static_cast<Integer>(std::min<Int64>(P, INT32_MAX));
}

// Gives the pixel where a cell begins, or -1 when it does not exist, is scrolled off before the
// first shown cell or starts past the client area. With 64-pixel columns, 1-pixel lines, one fixed
// column and FTopLeft at 3, column 4 starts at 65 + 65 = 130.
Integer TCustomGrid::CellStart(int A, Integer Index) {
  if (Index < 0 || Index >= FCount[A]) return -1;
  const Integer Ext = ClientExtent(A);
  Integer P = 0;
  if (Index < FFixed[A]) {
    for (Integer I = 0; I < Index; ++I) P += CellSize(A, I) + FGridLineWidth;
    return P < Ext ? P : -1;
  }
  if (Index < FTopLeft[A]) return -1;
  P = FixedExtent(A);
  // Stops adding as soon as the edge is passed, so asking for a far cell in a huge grid costs no
  // more than the visible ones.
  for (Integer I = FTopLeft[A]; I < Index && P < Ext; ++I) P += CellSize(A, I) + FGridLineWidth;
  return P < Ext ? P : -1;
}

// The reverse of CellStart. The grid line after a cell counts as part of it: with a 64-pixel first
// column and a 1-pixel line, pixel 64 is still column 0 and pixel 65 is the next shown one.
// Returns -1 beyond the last cell.
Integer TCustomGrid::CellAt(int A, Integer Pixel) {
  if (Pixel < 0) return -1;
  Integer P = 0;
  for (Integer I = 0; I < FFixed[A]; ++I) {
    P += CellSize(A, I) + FGridLineWidth;
    if (Pixel < P) return I;
  }
  const Integer Ext = ClientExtent(A);
  for (Integer I = FTopLeft[A]; I < FCount[A] && P < Ext; ++I) {
    P += CellSize(A, I) + FGridLineWidth;
    if (Pixel < P) return I;
  }
  return -1;
}

// Counts cells that fit whole, starting at FTopLeft; the line after the last one may fall outside.
// In 195 pixels with a 65-pixel heading and 64-pixel cells, the second cell ends at 194 and fits,
// so the result is 2. It can be 0 when one cell is larger than the room.
Integer TCustomGrid::VisibleCount(int A) {
  const Integer Ext = ClientExtent(A);
  Integer P = FixedExtent(A), N = 0;
  for (Integer I = FTopLeft[A]; I < FCount[A]; ++I) {
    if (P + CellSize(A, I) > Ext) break;
    P += CellSize(A, I) + FGridLineWidth;
    ++N;
  }
  return N;
}

// Walks back from Index while the cells before it still fit, giving the smallest scroll position
// that shows Index whole. With 130 free pixels, 64-pixel cells and 1-pixel lines, index 9 gives 8,
// since 64 + 65 = 129 fits and one more does not. A cell too large for the room gives its own
// index.
Integer TCustomGrid::FirstToShow(int A, Integer Index) {
  const Integer Avail = ClientExtent(A) - FixedExtent(A);
  Integer Used = CellSize(A, Index), T = Index;
  while (T - 1 >= FFixed[A] && Used + CellSize(A, T - 1) + FGridLineWidth <= Avail) {
    Used += CellSize(A, T - 1) + FGridLineWidth;
    --T;
  }
  return T;
}

// The furthest useful scroll position, at which the last cell just fits at the end. It depends on
// the client size and the cell sizes, so callers check FTopLeft again after either changes.
Integer TCustomGrid::MaxTopLeft(int A) {
  if (FCount[A] - 1 < FFixed[A]) return FFixed[A];
  return FirstToShow(A, FCount[A] - 1);
}

TGridCoord TCustomGrid::MouseCoord(Integer X, Integer Y) {
  TGridCoord C{CellAt(0, X), CellAt(1, Y)};
  // A point counts as a cell only when both axes hit; otherwise both parts are -1, so testing one
  // of them is enough.
  if (C.X < 0 || C.Y < 0) return {-1, -1};
  return C;
}

void TCustomGrid::MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow) {
  TGridCoord C = MouseCoord(X, Y);
  ACol = C.X;
  ARow = C.Y;
}

TRect TCustomGrid::CellRect(Integer ACol, Integer ARow) {
  const Integer L = CellStart(0, ACol), T = CellStart(1, ARow);
  // A cell out of view gives an empty rectangle, which callers detect by its width or height. A
  // cell cut off by the client edge keeps its full size.
  if (L < 0 || T < 0) return TRect{};
  return Rect(L, T, L + CellSize(0, ACol), T + CellSize(1, ARow));
}

// ---- Position ----------------------------------------------------------------------------
TGridRect TCustomGrid::Selection() const {
  // Current cell and anchor are opposite corners in either order, so they are sorted here. With
  // goRowSelect the columns are widened to the whole row, leaving out the fixed ones.
  TGridRect R;
  R.Left = std::min(FCurrent[0], FAnchor[0]);
  R.Right = std::max(FCurrent[0], FAnchor[0]);
  R.Top = std::min(FCurrent[1], FAnchor[1]);
  R.Bottom = std::max(FCurrent[1], FAnchor[1]);
  if (FOptions.Contains(goRowSelect)) {
    R.Left = FFixed[0];
    R.Right = FCount[0] - 1;
  }
  return R;
}

void TCustomGrid::SetSelection(const TGridRect& Value) {
  auto ClampTo = [&](Integer V, int A) { return std::clamp(V, FFixed[A], FCount[A] - 1); };
  // The corners may come in any order and outside the cells. The smaller one becomes the current
  // cell and, with goRangeSelect, the larger one the anchor, set after MoveCurrent because that
  // draws the anchor to the current cell.
  MoveCurrent(ClampTo(std::min(Value.Left, Value.Right), 0), ClampTo(std::min(Value.Top, Value.Bottom), 1), true,
              true);
  if (FOptions.Contains(goRangeSelect)) {
    FAnchor[0] = ClampTo(std::max(Value.Left, Value.Right), 0);
    FAnchor[1] = ClampTo(std::max(Value.Top, Value.Bottom), 1);
  }
  Invalidate();
}

void TCustomGrid::SetCol(Integer Value) {
  if (Value != FCurrent[0]) FocusCell(Value, FCurrent[1], true);
}
void TCustomGrid::SetRow(Integer Value) {
  if (Value != FCurrent[1]) FocusCell(FCurrent[0], Value, true);
}

// The usual way to scroll: clamps the position, then updates the bars and the editor and reports
// the change. Callers may therefore pass any value, as ScrollMessage does, and an unchanged
// position has no effect.
void TCustomGrid::SetTopLeft(int A, Integer Value) {
  Value = std::clamp(Value, FFixed[A], std::max(FFixed[A], MaxTopLeft(A)));
  if (Value == FTopLeft[A]) return;
  FTopLeft[A] = Value;
  Invalidate();
  UpdateScrollRange();
  UpdateEditorBounds();
  TopLeftChanged();
}

void TCustomGrid::SetTopRow(Integer Value) { SetTopLeft(1, Value); }
void TCustomGrid::SetLeftCol(Integer Value) { SetTopLeft(0, Value); }

void TCustomGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// Scrolls as little as possible. A cell before the view becomes the first one; a cell past the end
// moves the view until it just fits. With FTopLeft at 3 and room for two cells, going to 6 scrolls
// to 5.
void TCustomGrid::ClampInView() {
  for (int A = 0; A < 2; ++A) {
    // The whole row is selected then, so the current column must not pull back the horizontal
    // scrolling that the user does with Left and Right.
    if (A == 0 && FOptions.Contains(goRowSelect)) continue;
    const Integer Cur = FCurrent[A];
    if (Cur < FTopLeft[A])
      SetTopLeft(A, Cur);
    else if (Integer T = FirstToShow(A, Cur); T > FTopLeft[A])
      SetTopLeft(A, T);
  }
}

Boolean TCustomGrid::SelectCell(Integer, Integer) { return true; }

// The central step for a change of cell. Targets outside are clamped to the nearest cell that is
// not fixed. A refusal by SelectCell, or an error from the validation, leaves current cell, anchor
// and scroll position as they were.
void TCustomGrid::MoveCurrent(Integer ACol, Integer ARow, Boolean MoveAnchor, Boolean Show) {
  ACol = std::clamp(ACol, FFixed[0], FCount[0] - 1);
  ARow = std::clamp(ARow, FFixed[1], FCount[1] - 1);
  if (ACol != FCurrent[0] || ARow != FCurrent[1]) {
    // A cell is left only with text its mask takes; the next one is not asked before.
    ValidateEditor();
    if (!SelectCell(ACol, ARow)) return;
    // Read before HideEditor, which clears FEditorMode.
    const Boolean Reshow = FEditorMode && FOptions.Contains(goAlwaysShowEditor);
    HideEditor();
    // The old editor is closed before the position changes and reopened after, since it writes to
    // and loads from whatever cell FCurrent names.
    FCurrent[0] = ACol;
    FCurrent[1] = ARow;
    if (Reshow) ShowEditor();
  }
  if (MoveAnchor || !FOptions.Contains(goRangeSelect)) {
    FAnchor[0] = FCurrent[0];
    FAnchor[1] = FCurrent[1];
  }
  // With goRowSelect the anchor row follows, so moving selects a single row even when the caller
  // meant to extend.
  if (FOptions.Contains(goRowSelect)) FAnchor[1] = FCurrent[1];
  Invalidate();
  if (Show) ClampInView();
}

void TCustomGrid::FocusCell(Integer ACol, Integer ARow, Boolean MoveAnchor) {
  const TGridCoord Old{FCurrent[0], FCurrent[1]};
  MoveCurrent(ACol, ARow, MoveAnchor, true);
  // Compares positions after the move, so a step that was refused or clamped back to the same cell
  // makes no Click. MouseDown calls MoveCurrent directly and so causes none here.
  if (Old != TGridCoord{FCurrent[0], FCurrent[1]}) Click();
}

void TCustomGrid::InvalidateCell(Integer ACol, Integer ARow) {
  if (!HandleAllocated()) return;
  TRect R = CellRect(ACol, ARow);
  if (R.Width() <= 0 || R.Height() <= 0) return;
  // The lines to the right of and below the cell are repainted with it.
  R.Right += FGridLineWidth;
  R.Bottom += FGridLineWidth;
  InvalidateRect(FHandle, &R, FALSE);
}

// ---- Scroll bars -------------------------------------------------------------------------
void TCustomGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
  Params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollRange();
}

void TCustomGrid::UpdateScrollRange() {
  // Changing the bars can resize the client area and send WM_SIZE, which calls this method again;
  // the flag stops that nested call.
  if (!HandleAllocated() || FUpdatingScrollBars) return;
  FUpdatingScrollBars = true;
  try {
    // Showing one bar narrows the other direction: repeat until the client size holds.
    for (int Pass = 0; Pass < 3; ++Pass) {
      const TRect Before = ClientRect();
      for (int A = 0; A < 2; ++A) {
        const int Bar = A == 0 ? SB_HORZ : SB_VERT;
        const Boolean Wanted = FScrollBars == ssBoth || (A == 0 ? FScrollBars == ssHorizontal : FScrollBars == ssVertical);
        // Written directly, not through SetTopLeft, which would call back into this method.
        if (FTopLeft[A] > MaxTopLeft(A)) FTopLeft[A] = std::max(FFixed[A], MaxTopLeft(A));
        if (!Wanted) {
          ShowScrollBar(FHandle, Bar, FALSE);
          continue;
        }
        SCROLLINFO SI;
        SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        SI.nMin = 0;
        // The scroll range counts from the first cell that is not fixed. With 10 columns, 1 fixed
        // and MaxTopLeft at 8, nMax is 8 and the page 2, so the thumb stops at 8 - 2 + 1 = 7, and
        // adding the fixed column gives 8 again.
        SI.nMax = std::max<Integer>(0, FCount[A] - FFixed[A] - 1);
        // A page is what fits at the end, so the thumb's last position is the last TopRow.
        SI.nPage = static_cast<UINT>(std::max<Integer>(0, FCount[A] - MaxTopLeft(A)));
        SI.nPos = FTopLeft[A] - FFixed[A];
        SetScrollInfo(FHandle, Bar, &SI, TRUE);
      }
      // An unchanged client size means that the values just set were worked out from the final
      // layout.
      if (ClientRect() == Before) break;
    }
  } catch (...) {
    FUpdatingScrollBars = false;
    throw;
  }
  FUpdatingScrollBars = false;
}

// Turns a scroll bar message into a new first cell. Pos is not checked here, because SetTopLeft
// clamps it.
void TCustomGrid::ScrollMessage(int A, WPARAM WParam) {
  Integer Pos = FTopLeft[A];
  // At least 1, so paging still moves when a single cell is larger than the view.
  const Integer Page = std::max<Integer>(1, VisibleCount(A));
  SCROLLINFO SI;
  SI.fMask = SIF_ALL;
  GetScrollInfo(FHandle, A == 0 ? SB_HORZ : SB_VERT, &SI);
  switch (LOWORD(WParam)) {
    case SB_LINEUP: --Pos; break;
    case SB_LINEDOWN: ++Pos; break;
    case SB_PAGEUP: Pos -= Page; break;
    case SB_PAGEDOWN: Pos += Page; break;
    case SB_THUMBTRACK:
      // Remembered even without goThumbTracking, because the final SB_THUMBPOSITION may need it.
      // nTrackPos has the full 32 bits.
      FThumbPos[A] = SI.nTrackPos;
      if (!FOptions.Contains(goThumbTracking)) return;
      Pos = FFixed[A] + SI.nTrackPos;
      break;
    case SB_THUMBPOSITION:
      // The message holds 16 bits of the position; a wider range takes the last
      // position the thumb was tracked to.
      Pos = FFixed[A] + (SI.nMax <= 0x7FFF || FThumbPos[A] < 0 ? static_cast<Integer>(HIWORD(WParam)) : FThumbPos[A]);
      // Forgotten when the thumb is released, so a later message does not reuse the position of an
      // old drag.
      FThumbPos[A] = -1;
      break;
    case SB_TOP: Pos = FFixed[A]; break;
    case SB_BOTTOM: Pos = MaxTopLeft(A); break;
    default: return;
  }
  SetTopLeft(A, Pos);
}

void TCustomGrid::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // A larger control may show more cells than remain after FTopLeft, so the position is pulled
  // back here as well as in WM_SIZE.
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  for (int A = 0; A < 2; ++A)
    if (FTopLeft[A] > MaxTopLeft(A)) FTopLeft[A] = std::max(FFixed[A], MaxTopLeft(A));
}

// ---- Messages ------------------------------------------------------------------------------
Integer TCustomGrid::SizingCellAt(int A, Integer Pixel) {
  const Integer Ext = ClientExtent(A);
  auto Hit = [&](Integer I, Integer Start) {
    const Integer Line = Start + CellSize(A, I);
    return Pixel >= Line - SizingSlack && Pixel < Line + FGridLineWidth + SizingSlack;
  };
  Integer P = 0;
  for (Integer I = 0; I < FFixed[A]; ++I) {
    // The first match wins, so where cells are narrower than the grab zone the earlier one is
    // sized.
    if (Hit(I, P)) return I;
    P += CellSize(A, I) + FGridLineWidth;
  }
  for (Integer I = FTopLeft[A]; I < FCount[A] && P < Ext; ++I) {
    if (Hit(I, P)) return I;
    P += CellSize(A, I) + FGridLineWidth;
  }
  return -1;
}

// Columns are sized in the fixed rows and rows in the fixed columns. Without such headings
// FixedExtent is 0, and no point qualifies.
TGridState TCustomGrid::SizingStateAt(Integer X, Integer Y) {
  if (FOptions.Contains(goColSizing) && Y >= 0 && Y < FixedExtent(1) && SizingCellAt(0, X) >= 0) return gsColSizing;
  if (FOptions.Contains(goRowSizing) && X >= 0 && X < FixedExtent(0) && SizingCellAt(1, Y) >= 0) return gsRowSizing;
  return gsNormal;
}

void TCustomGrid::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      if (FOptions.Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // An LParam of 0 means the window's own scroll bar; messages from a scroll bar control carry
      // its handle and go to the base class.
      if (Message.LParam == 0) {
        ScrollMessage(Message.Msg == WM_HSCROLL ? 0 : 1, Message.WParam);
        Message.Result = 0;
        return;
      }
      break;
    case WM_SIZE:
      // The base class handles the new size first, since the work below measures the client area.
      TCustomControl::WndProc(Message);
      for (int A = 0; A < 2; ++A)
        if (FTopLeft[A] > MaxTopLeft(A)) SetTopLeft(A, MaxTopLeft(A));
      UpdateScrollRange();
      UpdateEditorBounds();
      return;
    case WM_SETCURSOR:
      if (FGridState == gsNormal && LOWORD(Message.LParam) == HTCLIENT) {
        TPoint P = ScreenToClient(GetCursorPos());
        if (const TGridState S = SizingStateAt(P.X, P.Y); S != gsNormal) {
          ::SetCursor(CursorHandle(S == gsColSizing ? crHSplit : crVSplit));
          // A nonzero result tells Windows that the cursor is set, so it does not put the default
          // one back.
          Message.Result = 1;
          return;
        }
      }
      break;
    case CM_DESIGNHITTEST:
      // On the design surface the lines between headings still size the cells.
      Message.Result = FGridState == gsColSizing || FGridState == gsRowSizing ||
                       SizingStateAt(static_cast<SmallInt>(LOWORD(Message.LParam)),
                                     static_cast<SmallInt>(HIWORD(Message.LParam))) != gsNormal;
      return;
    case WM_SETFOCUS:
    // gdFocused and the focus rectangle depend on the focus, so both changes need a repaint.
    case WM_KILLFOCUS: Invalidate(); break;
    case WM_CANCELMODE:
      // Ends a drag that the system interrupts. A later MouseUp then finds gsNormal and moves no
      // row or column.
      FGridState = gsNormal;
      Invalidate();
      break;
    default: break;
  }
  TCustomControl::WndProc(Message);
}

void TCustomGrid::DoEnter() {
  TCustomControl::DoEnter();
  if (FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

void TCustomGrid::Loaded() {
  TCustomControl::Loaded();
  UpdateScrollRange();
}

// ---- Keyboard --------------------------------------------------------------------------------
Boolean TCustomGrid::KeyMovesCell(Word Key, TShiftState Shift) {
  const Boolean Ctrl = Shift.Contains(ssCtrl), RowSel = FOptions.Contains(goRowSelect);
  Boolean Extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
  Integer X = FCurrent[0], Y = FCurrent[1];
  const Integer FirstCol = FFixed[0], LastCol = FCount[0] - 1, FirstRow = FFixed[1], LastRow = FCount[1] - 1;
  switch (Key) {
    case VK_UP: --Y; break;
    case VK_DOWN: ++Y; break;
    case VK_LEFT:
      // With whole rows selected there is no column to go to, so Left and Right scroll sideways
      // instead.
      if (RowSel) {
        SetLeftCol(LeftCol() - 1);
        return true;
      }
      --X;
      break;
    case VK_RIGHT:
      if (RowSel) {
        SetLeftCol(LeftCol() + 1);
        return true;
      }
      ++X;
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      // The view and the cell move by the same amount, so the cell keeps its place in the window.
      // With 10 rows shown, TopRow 1 and row 3, Page Down gives 11 and 13, if the grid is long
      // enough.
      const Integer Page = std::max<Integer>(1, VisibleRowCount()) * (Key == VK_NEXT ? 1 : -1);
      SetTopRow(TopRow() + Page);
      Y += Page;
      break;
    }
    case VK_HOME:
      // Home goes to the start of the row, Ctrl+Home to the first cell, and with goRowSelect plain
      // Home goes to the first row. End mirrors this.
      if (Ctrl || RowSel) Y = FirstRow;
      if (!RowSel || Ctrl) X = FirstCol;
      break;
    case VK_END:
      if (Ctrl || RowSel) Y = LastRow;
      if (!RowSel || Ctrl) X = LastCol;
      break;
    case VK_TAB:
      if (!FOptions.Contains(goTabs) || Shift.Contains(ssAlt)) return false;
      // Shift only reverses the direction of Tab here and must not extend a selection.
      Extend = false;
      if (!Shift.Contains(ssShift)) {
        // Past the last column Tab goes on at the start of the next row: with 5 columns, 1 fixed,
        // from column 4 of row 2 to column 1 of row 3. At the last cell it stays, yet the key
        // still counts as used.
        if (RowSel || X >= LastCol) {
          if (Y < LastRow) {
            X = FirstCol;
            ++Y;
          }
        } else {
          ++X;
        }
      } else {
        if (RowSel || X <= FirstCol) {
          if (Y > FirstRow) {
            X = LastCol;
            --Y;
          }
        } else {
          --X;
        }
      }
      break;
    default: return false;
  }
  FocusCell(X, Y, !Extend);
  return true;
}

void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Whoever handled the key in the base class may have set it to 0, and then the grid leaves it
  // alone.
  if (Key == 0) return;
  if (KeyMovesCell(Key, Shift)) {
    Key = 0;
    return;
  }
  if (Key == VK_F2 && FOptions.Contains(goEditing)) {
    SetEditorMode(true);
    Key = 0;
  }
}

void TCustomGrid::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0 || !FOptions.Contains(goEditing)) return;
  if (Key == u'\r') {
    // Enter opens and closes the editor, except where it is to stay open. While the editor has the
    // focus, its own KeyDown deals with Enter.
    if (!FOptions.Contains(goAlwaysShowEditor)) SetEditorMode(!FEditorMode);
    Key = 0;
    return;
  }
  // Control characters such as Escape or Ctrl combinations do not start an edit.
  if (Key < 32) return;
  if (!FEditorMode) ShowEditor();
  // The editor opens with its text selected: the typed character replaces it.
  // Characters typed before the focus reached the editor follow it there.
  if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) {
    // Reached only with a visible editor: editing may be on while its cell is scrolled out of
    // view, and ShowEditor may have declined.
    FInplaceEdit->Perform(WM_CHAR, Key, 0);
    Key = 0;
  }
}

// ---- Mouse -------------------------------------------------------------------------------------
void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // On the design surface the mouse only sizes cells; selecting, editing and moving are left out.
  const Boolean Designing = ComponentState().Contains(csDesigning);
  // A press outside the editor leaves it: not with text its mask does not take
  // (the error goes once, before the focus would move).
  if (!Designing) ValidateEditor();
  // Noted before SetFocus. A click that merely brings the focus to the grid must not open the
  // editor on the current cell; a second click does.
  const Boolean WasFocused = Focused() || (FInplaceEdit && FInplaceEdit->Focused());
  if (!Designing && CanFocus() && !Focused()) SetFocus();
  if (Button != mbLeft || Shift.Contains(ssDouble)) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  const TGridState Sizing = SizingStateAt(X, Y);
  if (Sizing != gsNormal) {
    const int A = Sizing == gsColSizing ? 0 : 1;
    FGridState = Sizing;
    FSizingIndex = SizingCellAt(A, A == 0 ? X : Y);
    // How far from the cell's edge the line was grabbed. MouseMove takes it off again, so the line
    // does not jump to the pointer when the drag starts.
    FSizingOfs = (A == 0 ? X : Y) - (CellStart(A, FSizingIndex) + CellSize(A, FSizingIndex));
  } else if (TGridCoord C = MouseCoord(X, Y); C.X >= 0 && !Designing) {
    if (FOptions.Contains(goColMoving) && C.Y < FFixed[1] && C.X >= FFixed[0]) {
      FGridState = gsColMoving;
      // FMoveIndex stays at the dragged column while FMovePos follows the pointer. Nothing is
      // moved before MouseUp.
      FMoveIndex = FMovePos = C.X;
      Invalidate();
    } else if (FOptions.Contains(goRowMoving) && C.X < FFixed[0] && C.Y >= FFixed[1]) {
      FGridState = gsRowMoving;
      FMoveIndex = FMovePos = C.Y;
      Invalidate();
    } else if (C.X >= FFixed[0] && C.Y >= FFixed[1]) {
      if (FOptions.Contains(goEditing) && WasFocused && !Shift.Contains(ssShift) && C.X == FCurrent[0] &&
          C.Y == FCurrent[1]) {
        ShowEditor();
      } else {
        const Boolean Extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
        MoveCurrent(C.X, C.Y, !Extend, true);
        // Set after MoveCurrent, because that may reopen the editor and CanEditShow asks for
        // gsNormal.
        FGridState = gsSelecting;
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // Past an edge of the cells the neighbour beyond it is meant, so a drag scrolls.
  auto Target = [&](int A, Integer Pixel) {
    // Over the headings the cell just before the view is meant, and past the end the one after the
    // last whole cell. MoveCurrent and the clamp below deal with results outside the grid.
    if (Pixel < FixedExtent(A)) return FTopLeft[A] - 1;
    Integer I = CellAt(A, Pixel);
    if (I < 0) return FTopLeft[A] + VisibleCount(A);
    return I;
  };
  switch (FGridState) {
    case gsSelecting:
      // Without goRangeSelect the focused cell follows the mouse alone.
      MoveCurrent(Target(0, X), Target(1, Y), false, true);
      break;
    case gsColSizing:
    case gsRowSizing: {
      const int A = FGridState == gsColSizing ? 0 : 1;
      const Integer Start = CellStart(A, FSizingIndex);
      // A cell that starts at 65 and is 64 wide ends at 129. Grabbed at 131 the offset is 2, and
      // dragging to 151 gives 151 - 2 - 65 = 84. The minimum of 1 keeps a drag from hiding the
      // cell.
      if (Start >= 0) SetCellSize(A, FSizingIndex, std::max<Integer>(1, (A == 0 ? X : Y) - FSizingOfs - Start));
      break;
    }
    case gsColMoving:
    case gsRowMoving: {
      const int A = FGridState == gsColMoving ? 0 : 1;
      // Fixed cells cannot be a drop target, so the headings stay where they are.
      const Integer T = std::clamp(Target(A, A == 0 ? X : Y), FFixed[A], FCount[A] - 1);
      if (T != FMovePos) {
        FMovePos = T;
        // Scrolls only when the target is not shown whole: back to it directly, or forward just
        // far enough to fit it.
        if (T < FTopLeft[A] || T >= FTopLeft[A] + VisibleCount(A))
          SetTopLeft(A, T < FTopLeft[A] ? T : FirstToShow(A, T));
        Invalidate();
      }
      break;
    }
    default: break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TGridState State = FGridState;
  // Back to normal before the move is carried out, so handlers called from it find the drag ended
  // and may open the editor.
  FGridState = gsNormal;
  switch (State) {
    case gsColSizing:
    case gsRowSizing:
      // Sizes set on the design surface are the form's: tell the designer.
      if (IDesignerHook* D = GetDesigner()) D->Modified();
      break;
    case gsColMoving:
      if (FMovePos != FMoveIndex) MoveColumn(FMoveIndex, FMovePos);
      Invalidate();
      break;
    case gsRowMoving:
      if (FMovePos != FMoveIndex) MoveRow(FMoveIndex, FMovePos);
      Invalidate();
      break;
    default: break;
  }
  FSizingIndex = FMoveIndex = FMovePos = -1;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

Boolean TCustomGrid::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // One wheel notch of 120 gives three rows. Turning away from the user is positive and lowers
  // TopRow.
  SetTopRow(TopRow() - WheelDelta * 3 / static_cast<Integer>(WHEEL_DELTA));
  return true;
}

// ---- Moving rows and columns ----------------------------------------------------------------
void TCustomGrid::MoveColumn(Integer FromIndex, Integer ToIndex) {
  if (FromIndex < 0 || FromIndex >= FCount[0] || ToIndex < 0 || ToIndex >= FCount[0])
    throw EGridError(SGridIndexOutOfRange);
  if (FromIndex == ToIndex) return;
  // The editor is tied to a cell by its position, so it is closed before positions change their
  // meaning.
  HideEditor();
  MoveItem(FSizes[0], FromIndex, ToIndex);
  FCurrent[0] = MovedIndex(FCurrent[0], FromIndex, ToIndex);
  FAnchor[0] = MovedIndex(FAnchor[0], FromIndex, ToIndex);
  ColumnMoved(FromIndex, ToIndex);
  Invalidate();
}

// The same steps as MoveColumn on the row axis. Both take any existing index, fixed ones included;
// it is the mouse code that keeps to the cells past the headings.
void TCustomGrid::MoveRow(Integer FromIndex, Integer ToIndex) {
  if (FromIndex < 0 || FromIndex >= FCount[1] || ToIndex < 0 || ToIndex >= FCount[1])
    throw EGridError(SGridIndexOutOfRange);
  if (FromIndex == ToIndex) return;
  HideEditor();
  MoveItem(FSizes[1], FromIndex, ToIndex);
  FCurrent[1] = MovedIndex(FCurrent[1], FromIndex, ToIndex);
  FAnchor[1] = MovedIndex(FAnchor[1], FromIndex, ToIndex);
  RowMoved(FromIndex, ToIndex);
  Invalidate();
}

void TCustomGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

// ---- Editing -----------------------------------------------------------------------------------
String TCustomGrid::GetEditText(Integer, Integer) { return String(); }
void TCustomGrid::SetEditText(Integer, Integer, const String&) {}
String TCustomGrid::GetEditMask(Integer, Integer) { return String(); }
Integer TCustomGrid::GetEditLimit() { return 0; }

// Besides the options, the editor needs a window to live in and no drag in progress.
Boolean TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) &&
         !ComponentState().Contains(csDesigning) && HandleAllocated() && FGridState == gsNormal;
}

void TCustomGrid::SetEditorMode(Boolean Value) {
  if (Value)
    ShowEditor();
  else
    HideEditor();
}

void TCustomGrid::ShowEditor() {
  if (!CanEditShow()) return;
  if (!FInplaceEdit) {
    // Created at the first edit and then reused for all cells. It has no owner, so the destructor
    // deletes it.
    FInplaceEdit = new TInplaceEdit(nullptr);
    FInplaceEdit->FGrid = this;
    FInplaceEdit->SetAutoSize(false);
    FInplaceEdit->SetParent(this);
  }
  // Read before loading and placing. The editor takes the focus only if the grid or the editor had
  // it, so code that opens it does not steal the focus from another control.
  const Boolean TakeFocus = Focused() || FInplaceEdit->Focused();
  // An editor already open on this cell holds it with what was typed so far.
  if (!FEditorMode || FEditCell != TGridCoord{FCurrent[0], FCurrent[1]}) LoadEditor();
  // Set before UpdateEditorBounds, which does nothing outside editor mode, and after LoadEditor.
  FEditorMode = true;
  UpdateEditorBounds();
  if (TakeFocus && FInplaceEdit->Visible() && FInplaceEdit->CanFocus()) FInplaceEdit->SetFocus();
}

// Saves nothing, because EditorTextChanged has already passed on each change while typing.
void TCustomGrid::HideEditor() {
  if (!FEditorMode) return;
  // Cleared first, so calls that come back here while the focus moves return at once.
  FEditorMode = false;
  if (FInplaceEdit) {
    const Boolean HadFocus = FInplaceEdit->Focused();
    // Whoever closes the editor has checked its text where that was due: losing
    // the focus now asks nothing more.
    FInplaceEdit->SetModified(false);
    FInplaceEdit->Hide();
    // Handing the focus to the grid keeps keyboard input there; MoveCurrent relies on it, since
    // ShowEditor takes the focus only when it finds it on the grid or the editor.
    if (HadFocus && CanFocus()) SetFocus();
  }
  Invalidate();
}

// Lays the editor over the current cell. When that cell is scrolled out of view the editor is
// merely hidden and editing stays on, so it returns with its text when the cell is shown again.
void TCustomGrid::UpdateEditorBounds() {
  if (!FEditorMode || !FInplaceEdit) return;
  const TRect R = CellRect(FCurrent[0], FCurrent[1]);
  if (R.Width() <= 0 || R.Height() <= 0) {
    FInplaceEdit->Hide();
    return;
  }
  FInplaceEdit->SetBounds(R.Left, R.Top, R.Width(), R.Height());
  FInplaceEdit->Show();
}

void TCustomGrid::UpdateEdit() { UpdateEditorBounds(); }

// Writes each change straight to the cell. The mode check ignores text changes outside an edit.
void TCustomGrid::EditorTextChanged(const String& Text) {
  if (FEditorMode) SetEditText(FCurrent[0], FCurrent[1], Text);
}

void TCustomGrid::LoadEditor() {
  const Integer C = FCurrent[0], R = FCurrent[1];
  // Remembers which cell the editor holds, so ShowEditor can tell a reopening on the same cell
  // from a new one and keep the text typed so far.
  FEditCell = {C, R};
  // The mask first: the text is laid out in it.
  const String Mask = GetEditMask(C, R);
  FEditStartText = GetEditText(C, R);
  FInplaceEdit->LoadCell(Mask, FEditStartText, GetEditLimit());
  // Kept apart from FEditStartText, since a mask can make the editor's text differ from what was
  // loaded.
  FEditLoadedText = FInplaceEdit->GetText();
  FInplaceEdit->SelectAll();
}

// Checks only text the user has changed, so a value that was stored before and does not fit its
// mask can still be left.
void TCustomGrid::ValidateEditor() {
  if (FEditorMode && FInplaceEdit && FInplaceEdit->GetModified()) FInplaceEdit->ValidateEdit();
}

void TCustomGrid::EditorEscape() {
  if (!FEditorMode || !FInplaceEdit) return;
  // Typing has already reached the cell, so cancelling writes the start text back. The comparison
  // is with the text as loaded, so a difference caused by the mask alone writes nothing.
  if (FInplaceEdit->GetText() != FEditLoadedText) SetEditText(FCurrent[0], FCurrent[1], FEditStartText);
  if (FOptions.Contains(goAlwaysShowEditor)) {
    // An editor that stays open is loaded again with the restored value.
    LoadEditor();
  } else {
    HideEditor();
  }
}

// ---- Painting -----------------------------------------------------------------------------------
void TCustomGrid::DrawGridLines(TCanvas* C, Integer Right, Integer Bottom) {
  if (FGridLineWidth <= 0) return;
  // The headings may be larger than the visible part, so their extent is cut to it.
  const Integer FixW = std::min(FixedExtent(0), Right), FixH = std::min(FixedExtent(1), Bottom);
  auto Line = [&](TColor Colour, Integer L, Integer T, Integer R, Integer B) {
    if (R <= L || B <= T) return;
    C->Brush()->SetColor(Colour);
    C->FillRect(Rect(L, T, R, B));
  };
  const TColor FixedLine = clBlack, BodyLine = clSilver;
  for (int A = 0; A < 2; ++A) {
    const Integer Ext = A == 0 ? Right : Bottom;
    const Integer Across = A == 0 ? Bottom : Right, AcrossFixed = A == 0 ? FixH : FixW;
    const Boolean FixedOn = FOptions.Contains(A == 0 ? goFixedVertLine : goFixedHorzLine);
    const Boolean BodyOn = FOptions.Contains(A == 0 ? goVertLine : goHorzLine);
    auto Draw = [&](Integer I, Integer P) {
      const Integer L = P + CellSize(A, I), R = L + FGridLineWidth;
      const Boolean FixedCell = I < FFixed[A];
      // The line's stretch beside the fixed cells of the other axis, then the rest.
      if (FixedOn) {
        if (A == 0) Line(FixedLine, L, 0, R, AcrossFixed);
        else Line(FixedLine, 0, L, AcrossFixed, R);
      }
      // Past the headings of the other axis, a line belongs to the fixed cells or the body
      // according to its own cell. With one 24-pixel fixed row and a 1-pixel line, a body column's
      // line is black down to 25 and silver below.
      if (FixedCell ? FixedOn : BodyOn) {
        const TColor Colour = FixedCell ? FixedLine : BodyLine;
        if (A == 0) Line(Colour, L, AcrossFixed, R, Across);
        else Line(Colour, AcrossFixed, L, Across, R);
      }
    };
    Integer P = 0;
    for (Integer I = 0; I < FFixed[A] && P < Ext; ++I) {
      Draw(I, P);
      P += CellSize(A, I) + FGridLineWidth;
    }
    for (Integer I = FTopLeft[A]; I < FCount[A] && P < Ext; ++I) {
      Draw(I, P);
      P += CellSize(A, I) + FGridLineWidth;
    }
  }
}

// Collects the visible columns and rows first, then draws every cell where they cross, and after
// that the lines, the empty area, the focus rectangle and the drop mark, so that these lie on top
// of the cells.
void TCustomGrid::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(Font());
  const TRect Client = ClientRect();
  struct TSpan {
    Integer Index, Start;
  };
  std::vector<TSpan> Spans[2];
  Integer End[2] = {0, 0};
  for (int A = 0; A < 2; ++A) {
    const Integer Ext = A == 0 ? Client.Width() : Client.Height();
    Integer P = 0;
    for (Integer I = 0; I < FFixed[A] && P < Ext; ++I) {
      Spans[A].push_back({I, P});
      P += CellSize(A, I) + FGridLineWidth;
    }
    for (Integer I = FTopLeft[A]; I < FCount[A] && P < Ext; ++I) {
      Spans[A].push_back({I, P});
      P += CellSize(A, I) + FGridLineWidth;
    }
    // Where the cells end, at most the client edge. The grid lines and the filling of the empty
    // area both start from this.
    End[A] = std::min(P, Ext);
  }
  const TGridRect Sel = Selection();
  const Boolean HasFocus = Focused() || (FInplaceEdit && FInplaceEdit->Focused());
  TRect FocusRect{};
  for (const TSpan& RowSpan : Spans[1]) {
    for (const TSpan& ColSpan : Spans[0]) {
      const Integer ACol = ColSpan.Index, ARow = RowSpan.Index;
      const TRect R = Rect(ColSpan.Start, RowSpan.Start, ColSpan.Start + CellSize(0, ACol),
                           RowSpan.Start + CellSize(1, ARow));
      TGridDrawState State;
      const Boolean Fixed = ACol < FFixed[0] || ARow < FFixed[1];
      const Boolean IsCurrent = ACol == FCurrent[0] && ARow == FCurrent[1];
      if (Fixed) {
        State.Include(gdFixed);
      } else {
        if (IsCurrent && HasFocus) State.Include(gdFocused);
        // The current cell looks unselected, so it stands out in a range, unless
        // goDrawFocusSelected or goRowSelect asks otherwise.
        if (Sel.Contains(ACol, ARow) &&
            (!IsCurrent || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect)))
          State.Include(gdSelected);
      }
      if (FDefaultDrawing) {
        C->Brush()->SetStyle(bsSolid);
        // Colours are set again for each cell, so what DrawCell changed for one does not carry
        // over to the next.
        C->Brush()->SetColor(Fixed ? FFixedColor : State.Contains(gdSelected) ? clHighlight : FColor);
        C->Font()->SetColor(State.Contains(gdSelected) ? clHighlightText : Font()->GetColor());
        C->FillRect(R);
      }
      DrawCell(ACol, ARow, R, State);
      if (FDefaultDrawing && Fixed) {
        TRect E = R;
        DrawEdge(C->GetHandle(), &E, BDR_RAISEDINNER, BF_RECT);
      }
      // Only remembered here; drawn at once, it could be covered by neighbouring cells or lines.
      if (IsCurrent && State.Contains(gdFocused) && !FOptions.Contains(goRowSelect)) FocusRect = R;
    }
  }
  DrawGridLines(C, End[0], End[1]);
  // Beyond the last cells: the control's colour.
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  if (End[0] < Client.Right) C->FillRect(Rect(End[0], 0, Client.Right, Client.Bottom));
  // Reaches only to End[0], as the strip on the right already covers the corner.
  if (End[1] < Client.Bottom) C->FillRect(Rect(0, End[1], End[0], Client.Bottom));
  if (FDefaultDrawing && !FEditorMode && FocusRect.Width() > 0) {
    C->Brush()->SetColor(clWindow);
    C->Font()->SetColor(clWindowText);
    C->DrawFocusRect(FocusRect);
  }
  // Where a dragged row or column would go.
  if (FGridState == gsColMoving || FGridState == gsRowMoving) {
    const int A = FGridState == gsColMoving ? 0 : 1;
    Integer P = CellStart(A, FMovePos);
    if (P >= 0) {
      // Moving forward, the item lands after the target, so the mark goes to its far edge:
      // dragging column 1 to 3 shows it behind 3, dragging 3 to 1 shows it before 1.
      if (FMovePos > FMoveIndex) P += CellSize(A, FMovePos);
      C->Brush()->SetColor(clBlack);
      // A bar 3 pixels wide around the edge, as long as the drawn cells.
      C->FillRect(A == 0 ? Rect(P - 1, 0, P + 2, End[1]) : Rect(0, P - 1, End[0], P + 2));
    }
  }
}

// ---- Streaming -----------------------------------------------------------------------------------
void TCustomGrid::ReadSizes(TReader* Reader, int A) {
  Reader->ReadListBegin();
  for (Integer I = 0; !Reader->EndOfList(); ++I) {
    const Integer V = Reader->ReadInteger();
    // Surplus values are still read, or the reader would not reach the end of the list, but they
    // are dropped. The count must be set before the sizes are read.
    if (I < FCount[A]) SetCellSize(A, I, V);
  }
  Reader->ReadListEnd();
}

void TCustomGrid::WriteSizes(TWriter* Writer, int A) {
  Writer->WriteListBegin();
  // Writes a size for every cell, defaults included, because ReadSizes assigns the values by
  // position.
  for (Integer I = 0; I < FCount[A]; ++I) Writer->WriteInteger(CellSize(A, I));
  Writer->WriteListEnd();
}

void TCustomGrid::DefineProperties(TFiler* Filer) {
  TCustomControl::DefineProperties(Filer);
  auto* Ancestor = dynamic_cast<TCustomGrid*>(Filer->Ancestor());
  for (int A = 0; A < 2; ++A) {
    // Sizes go to the stream only if one differs from the default. Against an ancestor with the
    // same count, one must also differ from the ancestor's; with another count they are written in
    // full.
    Boolean Has = SizesCustomised(A);
    if (Has && Ancestor && Ancestor->FCount[A] == FCount[A]) {
      Has = false;
      for (Integer I = 0; I < FCount[A] && !Has; ++I) Has = Ancestor->CellSize(A, I) != CellSize(A, I);
    }
    Filer->DefineProperty(
        A == 0 ? u"ColWidths" : u"RowHeights", [this, A](TReader* R) { ReadSizes(R, A); },
        [this, A](TWriter* W) { WriteSizes(W, A); }, Has);
  }
}

// ---- TCustomDrawGrid -----------------------------------------------------------------------------
void TCustomDrawGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

Boolean TCustomDrawGrid::SelectCell(Integer ACol, Integer ARow) {
  // Starts as true, so a grid without a handler lets every cell be selected; a handler refuses by
  // setting it to false, and MoveCurrent then stays where it is.
  Boolean CanSelect = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, CanSelect);
  return CanSelect;
}

String TCustomDrawGrid::GetEditMask(Integer ACol, Integer ARow) {
  String Value;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, Value);
  return Value;
}

String TCustomDrawGrid::GetEditText(Integer ACol, Integer ARow) {
  String Value;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, Value);
  return Value;
}

void TCustomDrawGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TDrawGrid::RegisterMembers() {
  using G = TCustomGrid;
  Published<TDrawGrid> P;
  // The counts stand before the fixed counts. SetFixed raises an error for a value that is not
  // below the count, so whoever sets the properties in this order gets valid states in between.
  P.Property(u"BorderStyle", &G::GetBorderStyle, &G::SetBorderStyle, Default(bsSingle))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"ColCount", &G::GetColCount, &G::SetColCount, Default(5))
      .Property(u"DefaultColWidth", &G::GetDefaultColWidth, &G::SetDefaultColWidth, Default(64))
      .Property(u"DefaultRowHeight", &G::GetDefaultRowHeight, &G::SetDefaultRowHeight, Default(24))
      .Property(u"DefaultDrawing", &G::GetDefaultDrawing, &G::SetDefaultDrawing, Default(true))
      .Property(u"FixedColor", &G::GetFixedColor, &G::SetFixedColor, TypeInfoOf(u"TColor"), Default(clBtnFace))
      .Property(u"FixedCols", &G::GetFixedCols, &G::SetFixedCols, Default(1))
      .Property(u"RowCount", &G::GetRowCount, &G::SetRowCount, Default(5))
      .Property(u"FixedRows", &G::GetFixedRows, &G::SetFixedRows, Default(1))
      .Property(u"GridLineWidth", &G::GetGridLineWidth, &G::SetGridLineWidth, Default(1))
      .Property(u"Options", &G::GetOptions, &G::SetOptions,
                Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect}))
      .Property(u"ScrollBars", &G::GetScrollBars, &G::SetScrollBars, Default(ssBoth))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Event(u"OnColumnMoved", &G::OnColumnMoved)
      .Event(u"OnDrawCell", &TCustomDrawGrid::OnDrawCell)
      .Event(u"OnGetEditMask", &TCustomDrawGrid::OnGetEditMask)
      .Event(u"OnGetEditText", &TCustomDrawGrid::OnGetEditText)
      .Event(u"OnRowMoved", &G::OnRowMoved)
      .Event(u"OnSelectCell", &TCustomDrawGrid::OnSelectCell)
      .Event(u"OnSetEditText", &TCustomDrawGrid::OnSetEditText)
      .Event(u"OnTopLeftChanged", &G::OnTopLeftChanged);
  stdctrls_detail::PublishWinCommon(P);
}

// ---- TStringGridStrings --------------------------------------------------------------------------
void TStringGridStrings::CheckIndex(Integer Index) {
  if (Index < 0 || Index >= GetCount()) throw EGridError(SGridIndexOutOfRange);
}

// The view's length is that of its line: a column has as many entries as the grid has rows. It is
// read from the grid each time, so a kept view follows later size changes.
Integer TStringGridStrings::GetCount() { return FIsCol ? FGrid->RowCount() : FGrid->ColCount(); }

String TStringGridStrings::Get(Integer Index) {
  CheckIndex(Index);
  return FIsCol ? FGrid->Cells(FIndex, Index) : FGrid->Cells(Index, FIndex);
}

void TStringGridStrings::Put(Integer Index, const String& S) {
  CheckIndex(Index);
  if (FIsCol)
    FGrid->SetCells(FIndex, Index, S);
  else
    FGrid->SetCells(Index, FIndex, S);
}

TObject* TStringGridStrings::GetObject(Integer Index) {
  CheckIndex(Index);
  return FIsCol ? FGrid->Objects(FIndex, Index) : FGrid->Objects(Index, FIndex);
}

void TStringGridStrings::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index);
  if (FIsCol)
    FGrid->SetObjects(FIndex, Index, AObject);
  else
    FGrid->SetObjects(Index, FIndex, AObject);
}

// Cannot lengthen the line, so it fills the first cell that has neither text nor object, fixed
// cells included, and returns that position.
Integer TStringGridStrings::Add(const String& S) {
  const Integer N = GetCount();
  for (Integer I = 0; I < N; ++I)
    if (Get(I).empty() && !GetObject(I)) {
      Put(I, S);
      return I;
    }
  // Every cell of the line is taken: the text would be lost.
  throw EGridError(SGridLineOp);
}

// Overwrites the whole line. With 5 cells and 3 source strings, the last two cells become empty;
// strings beyond the line's length are left out. A source that is no TStrings goes to the base
// class.
void TStringGridStrings::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TStrings*>(Source);
  if (!Src) {
    TStrings::Assign(Source);
    return;
  }
  // Between BeginUpdate and EndUpdate the cells are not repainted singly; the grid repaints once
  // at the end. EndUpdate also runs on failure, or the grid would stay blocked.
  BeginUpdate();
  try {
    const Integer N = GetCount(), M = Src->Count();
    for (Integer I = 0; I < N; ++I) {
      Put(I, I < M ? Src->Strings(I) : String());
      PutObject(I, I < M ? Src->Objects(I) : nullptr);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Empties text and objects but leaves the number of cells, which belongs to the grid.
void TStringGridStrings::Clear() {
  BeginUpdate();
  const Integer N = GetCount();
  for (Integer I = 0; I < N; ++I) {
    Put(I, String());
    PutObject(I, nullptr);
  }
  EndUpdate();
}

// Deleting or inserting an entry would change the length of one line alone, which a grid cannot
// have.
void TStringGridStrings::Delete(Integer) { throw EGridError(SGridLineOp); }
void TStringGridStrings::Insert(Integer, const String&) { throw EGridError(SGridLineOp); }

void TStringGridStrings::SetUpdateState(bool Updating) {
  if (Updating) {
    // The counter is in the grid and shared by its views, so updates of several lines may overlap
    // and the repaint waits for the last one to end.
    ++FGrid->FUpdating;
  } else if (--FGrid->FUpdating == 0) {
    FGrid->Invalidate();
  }
}

// ---- TStringGrid ----------------------------------------------------------------------------------
TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

TStringGrid::~TStringGrid() = default;

void TStringGrid::CheckCell(Integer ACol, Integer ARow) const {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) throw EGridError(SGridIndexOutOfRange);
}

// Rows exist in the map only once something was stored in them, which keeps a large empty grid
// small. A new row gets one entry per column, and the code that changes the column count keeps
// that length, so a checked column index fits.
TStringGrid::TCellRow* TStringGrid::DataRow(Integer ARow, Boolean Create) {
  auto It = FData.find(ARow);
  if (It != FData.end()) return &It->second;
  if (!Create) return nullptr;
  return &FData.emplace(ARow, TCellRow(static_cast<std::size_t>(ColCount()))).first->second;
}

const TStringGrid::TCellRow* TStringGrid::DataRow(Integer ARow) const {
  auto It = FData.find(ARow);
  return It == FData.end() ? nullptr : &It->second;
}

String TStringGrid::Cells(Integer ACol, Integer ARow) const {
  CheckCell(ACol, ARow);
  const TCellRow* R = DataRow(ARow);
  return R ? (*R)[static_cast<std::size_t>(ACol)].Text : String();
}

void TStringGrid::SetCells(Integer ACol, Integer ARow, const String& Value) {
  CheckCell(ACol, ARow);
  // Storing an empty text in a row that has no data creates nothing, as that already reads as
  // empty.
  TCellRow* R = DataRow(ARow, !Value.empty());
  if (!R) return;
  auto& Cell = (*R)[static_cast<std::size_t>(ACol)];
  // An equal value ends here, without a repaint and without touching the editor.
  if (Cell.Text == Value) return;
  Cell.Text = Value;
  CellChanged(ACol, ARow);
}

TObject* TStringGrid::Objects(Integer ACol, Integer ARow) const {
  CheckCell(ACol, ARow);
  const TCellRow* R = DataRow(ARow);
  return R ? (*R)[static_cast<std::size_t>(ACol)].Object : nullptr;
}

void TStringGrid::SetObjects(Integer ACol, Integer ARow, TObject* Value) {
  CheckCell(ACol, ARow);
  // Clearing an object in a row without data creates no row, in the same way as an empty text.
  if (TCellRow* R = DataRow(ARow, Value != nullptr)) (*R)[static_cast<std::size_t>(ACol)].Object = Value;
}

void TStringGrid::CellChanged(Integer ACol, Integer ARow) {
  // While a view is updating, the single repaint is skipped, because SetUpdateState repaints the
  // whole grid at the end.
  if (FUpdating == 0) InvalidateCell(ACol, ARow);
  // A change from code while the cell is being edited shows in the editor.
  if (GetEditorMode() && ACol == Col() && ARow == Row() && InplaceEditor() &&
      InplaceEditor()->GetText() != Cells(ACol, ARow))
    InplaceEditor()->SetTextQuietly(Cells(ACol, ARow));
}

// Makes the view of a line at its first use and returns the same one from then on. The grid owns
// it, so callers must not delete it.
TStrings* TStringGrid::LineView(Boolean IsCol, Integer Index) {
  if (Index < 0 || Index >= (IsCol ? ColCount() : RowCount())) throw EGridError(SGridIndexOutOfRange);
  // Views live as long as the grid: code may keep one while the grid shrinks (it
  // then answers EGridError like any index past the end).
  auto& V = (IsCol ? FColViews : FRowViews)[Index];
  if (!V) V = std::make_unique<TStringGridStrings>(this, IsCol, Index);
  return V.get();
}

TStrings* TStringGrid::Cols(Integer Index) { return LineView(true, Index); }
TStrings* TStringGrid::Rows(Integer Index) { return LineView(false, Index); }

void TStringGrid::SizeChanged(Integer OldColCount, Integer) {
  // Runs from SetCount with the new counts in place. Going from 5 rows to 3 erases the data of
  // rows 3 and 4, so it does not come back if the grid grows again.
  FData.erase(FData.lower_bound(RowCount()), FData.end());
  if (ColCount() != OldColCount)
    for (auto& R : FData) R.second.resize(static_cast<std::size_t>(ColCount()));
}

void TStringGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  // Moves the data with the column before the inherited call raises OnColumnMoved, so a handler
  // reads the new arrangement.
  for (auto& R : FData) MoveItem(R.second, FromIndex, ToIndex);
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
  // Only the rows between the two places change their numbers.
  std::map<Integer, TCellRow> Moved;
  // Takes the affected rows out under their new numbers and puts them back afterwards, so no key
  // collides on the way. Moving row 2 to 5 makes it 5, and rows 3 to 5 become 2 to 4.
  auto It = FData.lower_bound(std::min(FromIndex, ToIndex));
  while (It != FData.end() && It->first <= std::max(FromIndex, ToIndex)) {
    Moved.emplace(MovedIndex(It->first, FromIndex, ToIndex), std::move(It->second));
    It = FData.erase(It);
  }
  // The new numbers fall in the range just emptied, so none meets a row that stayed, and merge,
  // which skips keys already present, takes them all.
  FData.merge(Moved);
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}

String TStringGrid::GetEditText(Integer ACol, Integer ARow) {
  // The handler gets the stored text and may change what the editor shows; the cell itself is not
  // altered by that.
  String Value = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, Value);
  return Value;
}

void TStringGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  // Stored before the event is raised, so a handler that reads the cell finds the new text.
  SetCells(ACol, ARow, Value);
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

void TStringGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  if (GetDefaultDrawing()) {
    TCanvas* C = Canvas();
    // Without a clear brush the text output would paint over the background that Paint has just
    // filled. It is solid again before OnDrawCell runs, so a handler's fills work.
    C->Brush()->SetStyle(bsClear);
    const String S = Cells(ACol, ARow);
    // The text starts 2 pixels in from the left and top edges and is held to the cell's rectangle.
    if (!S.empty()) C->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, S);
    C->Brush()->SetStyle(bsSolid);
  }
  // The event comes after the default text, so a handler draws on top of it.
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// ---- Start-up ----------------------------------------------------------------------------------------
void Grids_Initialize() {
  // TRect is declared only if no other unit has done so already.
  if (!TypeInfoOf<TRect>()) DeclareRecordType<TRect>(u"TRect");
  // No values are passed with the names, so they stand for the enumerators by position; a new
  // option has to be added in the same place in both lists.
  DeclareSetType<TGridOptions>(
      u"TGridOptions",
      DeclareEnumType<TGridOption>(
          u"TGridOption",
          {u"goFixedVertLine", u"goFixedHorzLine", u"goVertLine", u"goHorzLine", u"goRangeSelect",
           u"goDrawFocusSelected", u"goRowSizing", u"goColSizing", u"goRowMoving", u"goColMoving", u"goEditing",
           u"goTabs", u"goRowSelect", u"goAlwaysShowEditor", u"goThumbTracking"},
          u"Grids"));
  DeclareSetType<TGridDrawState>(
      u"TGridDrawState",
      DeclareEnumType<TGridDrawStateItem>(u"TGridDrawStateItem", {u"gdSelected", u"gdFocused", u"gdFixed"}, u"Grids"));
  DeclareEnumType<TGridState>(u"TGridState",
                              {u"gsNormal", u"gsSelecting", u"gsRowSizing", u"gsColSizing", u"gsRowMoving",
                               u"gsColMoving"},
                              u"Grids");
  RegisterClasses({TDrawGrid::StaticClass(), TStringGrid::StaticClass()});
}
