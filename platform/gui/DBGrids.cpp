/*
 * Shows the records of a data set in a grid whose columns are each tied to a field by name. The
 * data link reports an opened, closed or restructured data set; columns still made from the fields
 * are then rebuilt, and LayoutChanged copies column counts and widths into the base grid. Edits to
 * a column take the same road through the collection's Update, while a width dragged by the user
 * travels the other way, through ColWidthsChanged. Flags for building, laying out and font setting
 * keep these two directions from triggering each other.
 */
#include "platform/gui/DBGrids.h"

#include <algorithm>

#include "platform/gui/StdCtrlsInternal.h"
#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TColumnTitle, u"DBGrids")
ZEL_IMPLEMENT_CLASS(TColumn, u"DBGrids")
ZEL_IMPLEMENT_CLASS(TDBGridColumns, u"DBGrids")
ZEL_IMPLEMENT_CLASS(TCustomDBGrid, u"DBGrids")
ZEL_IMPLEMENT_CLASS(TDBGrid, u"DBGrids")

namespace {
// The width of the indicator column, in pixels.
constexpr Integer IndicatorWidth = 11;
// Used both as the constructor's starting options and as the published default, so the two have to
// stay the same value.
const TDBGridOptions DefaultDBGridOptions = {dgEditing,   dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                                             dgRowLines,  dgTabs,   dgConfirmDelete, dgCancelOnExit};
}  // namespace

// ---- TColumnTitle -------------------------------------------------------------------------------------------
TColumnTitle::TColumnTitle(TColumn* Column) : FColumn(Column), FFont(new TFont) {
  // Edits made on the font object itself also arrive at FontChanged, which marks the font as the
  // title's own.
  FFont->OnChange = Bind(this, &TColumnTitle::FontChanged);
}
TColumnTitle::~TColumnTitle() { delete FFont; }

void TColumnTitle::RegisterMembers() {
  // A property equal to its Default is left out of the form stream, so each default must match
  // what a new title starts with; a mismatch would lose the value on reading.
  Published<TColumnTitle>()
      .Property(u"Alignment", &TColumnTitle::GetAlignment, &TColumnTitle::SetAlignment, Default(taLeftJustify))
      .Property(u"Caption", &TColumnTitle::GetCaption, &TColumnTitle::SetCaption, Stored(&TColumnTitle::IsCaptionStored))
      .Property(u"Color", &TColumnTitle::GetColor, &TColumnTitle::SetColor, TypeInfoOf(u"TColor"), Default(clBtnFace))
      .Property(u"Font", &TColumnTitle::GetFont, &TColumnTitle::SetFont, Stored(&TColumnTitle::IsFontStored));
}

TPersistent* TColumnTitle::GetOwner() { return FColumn; }

// The fields are written directly, not through the setters, so the column is told once at the end.
// The two assigned flags are copied as well: a title without its own caption goes on following its
// own column's field after the copy.
void TColumnTitle::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TColumnTitle*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  FAlignment = S->FAlignment;
  FColor = S->FColor;
  FCaption = S->FCaption;
  FCaptionAssigned = S->FCaptionAssigned;
  // Mutes FontChanged during the copy, which would otherwise report a change halfway; whether the
  // font counts as own is taken from the source below.
  FSettingFont = true;
  FFont->Assign(S->FFont);
  FSettingFont = false;
  FFontAssigned = S->FFontAssigned;
  if (FColumn) FColumn->Changed(false);
}

// The flag decides, not the text, so a caption set to an empty string stays empty. Without one, a
// column on field CUSTNO shows the field's display name while the data set is active and plain
// CUSTNO while it is closed.
String TColumnTitle::GetCaption() const {
  if (FCaptionAssigned) return FCaption;
  if (FColumn) {
    if (TField* F = FColumn->Field()) return F->DisplayName();
    return FColumn->GetFieldName();
  }
  return {};
}
void TColumnTitle::SetCaption(const String& Value) {
  FCaption = Value;
  FCaptionAssigned = true;
  if (FColumn) FColumn->Changed(false);
}
void TColumnTitle::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  if (FColumn) FColumn->Changed(false);
}
void TColumnTitle::SetColor(TColor Value) {
  FColor = Value;
  if (FColumn) FColumn->Changed(false);
}
// Runs for each change of the font object, except while a copy holds FSettingFont; from then on
// the title font counts as own.
void TColumnTitle::FontChanged(TObject*) {
  if (FSettingFont) return;
  FFontAssigned = true;
  if (FColumn) FColumn->Changed(false);
}

// ---- TColumn ------------------------------------------------------------------------------------------------
TColumn::TColumn(TCollection* Collection)
    : TCollectionItem(Collection), FFont(new TFont), FTitle(new TColumnTitle(this)), FPickList(new TStringList) {
  // A new column draws in the grid's fonts until its own are set.
  if (TCustomDBGrid* G = Grid()) {
    FSettingFont = true;
    FFont->Assign(G->GetFont());
    // The title bound its font handler in its own constructor, so this guard is what keeps the
    // grid's font from being recorded as the title's own.
    FTitle->FSettingFont = true;
    FTitle->FFont->Assign(G->GetTitleFont());
    FTitle->FSettingFont = false;
    FSettingFont = false;
  }
  // Bound only after the copy above, so taking over the grid's font does not mark the column's
  // font as assigned.
  FFont->OnChange = Bind(this, &TColumn::FontChanged);
}
TColumn::~TColumn() {
  delete FPickList;
  delete FTitle;
  delete FFont;
}

void TColumn::RegisterMembers() {
  // ButtonStyle, DropDownRows and ReadOnly are bound straight to their fields, so setting them
  // neither calls Changed nor lays out the grid; the properties with setters do.
  Published<TColumn>()
      .Property(u"Alignment", &TColumn::GetAlignment, &TColumn::SetAlignment, Default(taLeftJustify))
      .Property(u"ButtonStyle", &TColumn::ButtonStyle, &TColumn::ButtonStyle, Default(cbsAuto))
      .Property(u"Color", &TColumn::GetColor, &TColumn::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"DropDownRows", &TColumn::DropDownRows, &TColumn::DropDownRows, Default(7))
      .Property(u"FieldName", &TColumn::GetFieldName, &TColumn::SetFieldName)
      .Property(u"Font", &TColumn::GetFont, &TColumn::SetFont, Stored(&TColumn::IsFontStored))
      .Property(u"PickList", &TColumn::GetPickList, &TColumn::SetPickList)
      .Property(u"ReadOnly", &TColumn::ReadOnly, &TColumn::ReadOnly, Default(false))
      .Property(u"Title", &TColumn::GetTitle, &TColumn::SetTitle)
      .Property(u"Visible", &TColumn::GetVisible, &TColumn::SetVisible, Default(true))
      .Property(u"Width", &TColumn::GetWidth, &TColumn::SetWidth, Stored(&TColumn::IsWidthStored));
}

// Copies the raw fields and reports at the end. The title's Assign sends its own report just
// before, when the column's other values are already in place.
void TColumn::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TColumn*>(Source);
  if (!S) {
    TCollectionItem::Assign(Source);
    return;
  }
  FFieldName = S->FFieldName;
  FWidth = S->FWidth;
  FVisible = S->FVisible;
  FAlignment = S->FAlignment;
  FColor = S->FColor;
  ButtonStyle = S->ButtonStyle;
  DropDownRows = S->DropDownRows;
  ReadOnly = S->ReadOnly;
  FSettingFont = true;
  FFont->Assign(S->FFont);
  FSettingFont = false;
  FFontAssigned = S->FFontAssigned;
  FPickList->Assign(S->FPickList);
  FTitle->Assign(S->FTitle);
  Changed(false);
}

// Null when the column belongs to no collection or to one of another kind; callers have to test
// it.
TCustomDBGrid* TColumn::Grid() const {
  auto* C = dynamic_cast<TDBGridColumns*>(Collection());
  return C ? C->Grid() : nullptr;
}

// Looked up by name on each call and never kept, so a column holds no pointer to a field that may
// go when the data set closes. An empty name, an inactive link or an unknown field gives null.
TField* TColumn::Field() const {
  TCustomDBGrid* G = Grid();
  if (!G || FFieldName.empty()) return nullptr;
  TDataSet* D = G->DataLink()->DataSet();
  return D && G->DataLink()->Active() ? D->FindField(FFieldName) : nullptr;
}

Boolean TColumn::IsDefault() const {
  auto* C = dynamic_cast<TDBGridColumns*>(Collection());
  return C && C->GetState() == csDefault;
}

String TColumn::GetDisplayName() { return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName; }

void TColumn::SetFieldName(const String& Value) {
  FFieldName = Value;
  Changed(false);
}
// Negative widths become 0. The test for an equal value matters beyond speed: Changed would mark
// columns made from the fields as customized though nothing differs.
void TColumn::SetWidth(Integer Value) {
  Value = std::max<Integer>(Value, 0);
  if (Value == FWidth) return;
  FWidth = Value;
  Changed(false);
}
// Reports a change of all items because the later columns shift. With the indicator at 0 and three
// columns at 1 to 3, hiding the second moves the third from 3 to 2.
void TColumn::SetVisible(Boolean Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed(true);
}
void TColumn::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed(false);
}
void TColumn::SetColor(TColor Value) {
  FColor = Value;
  Changed(false);
}
void TColumn::FontChanged(TObject*) {
  if (FSettingFont) return;
  FFontAssigned = true;
  Changed(false);
}

// ---- TDBGridColumns -----------------------------------------------------------------------------------------
TDBGridColumns::TDBGridColumns(TCustomDBGrid* Grid) : TCollection(TColumn::StaticClass()), FGrid(Grid) {}

TPersistent* TDBGridColumns::GetOwner() { return FGrid; }

TColumn* TDBGridColumns::Add() {
  // RebuildColumns calls the base Add and so skips this step. With five columns made from fields,
  // the first call here leaves just the new one.
  if (!FBuilding && FState == csDefault) {
    // The first column the user adds replaces the ones made from the fields.
    BeginUpdate();
    Clear();
    FState = csCustomized;
    EndUpdate();
  }
  return static_cast<TColumn*>(TCollection::Add());
}

// Going to csCustomized keeps the present columns as a starting point and only stops later
// rebuilds. Going back to csDefault throws the user's columns away and makes new ones from the
// fields.
void TDBGridColumns::SetState(TDBGridColumnsState Value) {
  if (Value == FState) return;
  if (Value == csDefault)
    RebuildColumns();
  else
    FState = csCustomized;
}

void TDBGridColumns::RebuildColumns() {
  FBuilding = true;
  BeginUpdate();
  try {
    Clear();
    FState = csDefault;
    // With no active data set the collection stays empty, and the grid shows its single blank
    // column.
    if (TDataSet* D = FGrid->DataLink()->DataSet(); D && FGrid->DataLink()->Active())
      for (Integer I = 0; I < D->FieldCount(); ++I) {
        TField* F = D->Fields()->Fields(I);
        if (!F->GetVisible()) continue;
        auto* C = static_cast<TColumn*>(TCollection::Add());
        // Written directly, since the setters would send a change for each value of each column.
        C->FFieldName = F->GetFieldName();
        C->FAlignment = F->GetAlignment();
      }
  } catch (...) {
    EndUpdate();
    FBuilding = false;
    throw;
  }
  // FBuilding has to stay set until this returns: ending the update calls Update, which would take
  // the new columns for the user's and switch the state to csCustomized. The failure path keeps
  // the same order.
  EndUpdate();
  FBuilding = false;
}

// Any change outside a rebuild, even a new colour on a column made from a field, turns the whole
// set into the user's, so reopening the data set no longer replaces it.
void TDBGridColumns::Update(TCollectionItem*) {
  // Reading a form adds columns one by one: they are the user's columns.
  if (!FBuilding && Count() > 0) FState = csCustomized;
  if (FGrid) FGrid->LayoutChanged();
}

// ---- TCustomDBGrid ------------------------------------------------------------------------------------------
class TCustomDBGrid::TGridDataLink : public TDataLink {
 public:
  explicit TGridDataLink(TCustomDBGrid* Grid) : FGrid(Grid) {}

 protected:
  void ActiveChanged() override {
    // Customized columns survive opening and closing; only their field lookups give another
    // result, so they still need the layout below.
    if (FGrid->FColumns->GetState() == csDefault) FGrid->FColumns->RebuildColumns();
    FGrid->LayoutChanged();
  }
  void DataSetChanged() override { FGrid->Invalidate(); }
  void LayoutChanged() override {
    if (FGrid->FColumns->GetState() == csDefault) FGrid->FColumns->RebuildColumns();
    FGrid->LayoutChanged();
  }
  void EditingChanged() override { FGrid->Invalidate(); }

 private:
  TCustomDBGrid* FGrid;
};

TCustomDBGrid::TCustomDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner), FDataLink(new TGridDataLink(this)), FColumns(new TDBGridColumns(this)),
      FOptions(DefaultDBGridOptions), FTitleFont(new TFont) {
  FTitleFont->Assign(FFont);
  // Bound after the copy, so taking the grid's font as the starting title font does not count as a
  // change.
  FTitleFont->OnChange = Bind(this, &TCustomDBGrid::TitleFontChanged);
  FColor = clWindow;
  // Keeps the window colour from being replaced by the parent's.
  FParentColor = false;
  SetDBOptions(FOptions);
  LayoutChanged();
}

TCustomDBGrid::~TCustomDBGrid() {
  // Emptied first: the columns tell the grid while they go.
  TDBGridColumns* Columns = FColumns;
  // LayoutChanged and VisibleColumns test this pointer, so calls coming from columns on their way
  // out return before they touch the collection. The data link is deleted later because columns
  // look up their fields through it.
  FColumns = nullptr;
  delete Columns;
  delete FDataLink;
  FDataLink = nullptr;
  delete FTitleFont;
}

TDataSource* TCustomDBGrid::GetDataSource() const { return FDataLink->GetDataSource(); }
TDataLink* TCustomDBGrid::DataLink() const { return FDataLink; }

// The grid asks the new source to announce its destruction and withdraws that request from the old
// one, so Notification hears of the source in use. Setting the same source again does nothing.
void TCustomDBGrid::SetDataSource(TDataSource* Value) {
  TDataSource* Old = FDataLink->GetDataSource();
  if (Value == Old) return;
  if (Old) Old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  LayoutChanged();
}

void TCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGrid::Notification(AComponent, Operation);
  // Lets go of a source that is being destroyed, or the link would keep pointing at freed memory.
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->GetDataSource()) SetDataSource(nullptr);
}

// Builds the base grid's options from scratch on each call, with range selection always on. For
// example, dgEditing with dgColLines gives goRangeSelect, goEditing, goFixedVertLine and
// goVertLine. Options with no counterpart, such as dgConfirmDelete, are only kept in FOptions.
void TCustomDBGrid::SetDBOptions(TDBGridOptions Value) {
  FOptions = Value;
  TGridOptions G = {goRangeSelect};
  if (Value.Contains(dgColLines)) G = G + TGridOptions{goFixedVertLine, goVertLine};
  if (Value.Contains(dgRowLines)) G = G + TGridOptions{goFixedHorzLine, goHorzLine};
  if (Value.Contains(dgColumnResize)) G = G + TGridOptions{goColSizing, goColMoving};
  if (Value.Contains(dgEditing)) G.Include(goEditing);
  if (Value.Contains(dgAlwaysShowEditor)) G.Include(goAlwaysShowEditor);
  if (Value.Contains(dgTabs)) G.Include(goTabs);
  if (Value.Contains(dgRowSelect)) G.Include(goRowSelect);
  SetOptions(G);
  LayoutChanged();
}

// Keeps collection order and leaves out hidden columns, so a position in the result is not the
// column's index in the collection.
std::vector<TColumn*> TCustomDBGrid::VisibleColumns() const {
  std::vector<TColumn*> R;
  if (!FColumns) return R;
  // An item being added is not a column yet while it joins the collection.
  for (Integer I = 0; I < FColumns->Count(); ++I)
    if (auto* C = dynamic_cast<TColumn*>(FColumns->TCollection::Items(I)); C && C->GetVisible()) R.push_back(C);
  return R;
}

// With an indicator offset of 1 and three visible columns, 1 gives the first, 3 the last, and 0 or
// 4 gives null. The blank column shown when there are none also gives null.
TColumn* TCustomDBGrid::ColumnAt(Integer ACol) const {
  const std::vector<TColumn*> V = VisibleColumns();
  const Integer I = ACol - IndicatorOffset();
  return I >= 0 && I < static_cast<Integer>(V.size()) ? V[static_cast<std::size_t>(I)] : nullptr;
}

void TCustomDBGrid::LayoutChanged() {
  // Setting widths below can lead back here or to ColWidthsChanged, which FLayingOut stops. While
  // a form loads nothing is laid out; Loaded does it once.
  if (FLayingOut || !FColumns || FComponentState.Contains(csLoading) || FComponentState.Contains(csDestroying)) return;
  FLayingOut = true;
  try {
    const std::vector<TColumn*> V = VisibleColumns();
    // With both offsets 1, three visible columns and ten records make 4 columns by 11 rows; no
    // columns and no records make 2 by 2.
    const Integer IO = IndicatorOffset(), TO = TitleOffset();
    // One data column and one data row stay even when there are none to show.
    const Integer Records = std::max<Integer>(FDataLink->RecordCount(), 1);
    // The fixed counts drop to zero first because a grid needs more columns and rows than fixed
    // ones; shrinking the totals under the old fixed counts would break that.
    SetFixedCols(0);
    SetFixedRows(0);
    SetColCount(IO + std::max<Integer>(static_cast<Integer>(V.size()), 1));
    SetRowCount(TO + Records);
    SetFixedCols(IO);
    SetFixedRows(TO);
    if (IO) SetColWidths(0, IndicatorWidth);
    for (std::size_t I = 0; I < V.size(); ++I) SetColWidths(IO + static_cast<Integer>(I), V[I]->GetWidth());
    if (V.empty()) SetColWidths(IO, GetDefaultColWidth());
  } catch (...) {
    FLayingOut = false;
    throw;
  }
  FLayingOut = false;
  Invalidate();
}

void TCustomDBGrid::Loaded() {
  // The base call comes first, as it clears the loading state that makes LayoutChanged return at
  // once.
  TCustomGrid::Loaded();
  LayoutChanged();
}

void TCustomDBGrid::DefineProperties(TFiler* Filer) {
  // The columns hold the widths; the grid's own size lists do not stream.
  TCustomControl::DefineProperties(Filer);
}

void TCustomDBGrid::ColWidthsChanged() {
  if (FLayingOut) return;
  const std::vector<TColumn*> V = VisibleColumns();
  // Storing a width reaches LayoutChanged, which would write the old widths of columns not yet
  // read back over the grid's new ones. A width that differs also makes the columns customized.
  FLayingOut = true;
  for (std::size_t I = 0; I < V.size(); ++I) {
    const Integer W = ColWidths(IndicatorOffset() + static_cast<Integer>(I));
    if (W != V[I]->GetWidth()) V[I]->SetWidth(W);
  }
  FLayingOut = false;
}

// The arguments are grid positions, while SetIndex takes places in the collection, so both are
// resolved to columns before anything moves. With A, hidden B and C, dragging C from 2 to 1 gives
// it A's index 0, and the order becomes C, A, B.
void TCustomDBGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  TColumn* From = ColumnAt(FromIndex);
  TColumn* To = ColumnAt(ToIndex);
  if (From && To) {
    // Set before the move, so a later rebuild from the fields cannot undo the new order.
    FColumns->SetState(csCustomized);
    From->SetIndex(To->GetIndex());
  }
  TCustomGrid::ColumnMoved(FromIndex, ToIndex);
}

Boolean TCustomDBGrid::CanEditShow() {
  // The in-place editor needs a record the data set lets the grid change.
  TDataSet* D = FDataLink->DataSet();
  return !FReadOnly && FOptions.Contains(dgEditing) && FDataLink->Active() && D && D->GetCanModify() &&
         TCustomGrid::CanEditShow();
}

Boolean TCustomDBGrid::SelectCell(Integer ACol, Integer ARow) {
  if (ACol != Col() && OnColExit) OnColExit(this);
  const Boolean R = TCustomGrid::SelectCell(ACol, ARow);
  if (R && ACol != Col() && OnColEnter) OnColEnter(this);
  return R;
}

void TCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Read before the base call, which ends any sizing or moving; otherwise the release that
  // finishes a drag would count as a click.
  const TGridState WasState = GridState();
  TCustomGrid::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || WasState != gsNormal || FComponentState.Contains(csDesigning)) return;
  TGridCoord C = MouseCoord(X, Y);
  TColumn* Column = ColumnAt(C.X);
  if (!Column) return;
  if (C.Y < TitleOffset()) {
    if (OnTitleClick) OnTitleClick(Column);
  } else if (C.Y >= TitleOffset() && OnCellClick) {
    OnCellClick(Column);
  }
}

// With an active data set the vertical keys move its current record instead of the grid's cell.
// Being designed or without data, the grid handles the keys itself.
void TCustomDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  TDataSet* D = FDataLink->DataSet();
  if (!FDataLink->Active() || !D || FComponentState.Contains(csDesigning)) {
    TCustomGrid::KeyDown(Key, Shift);
    return;
  }
  const Boolean Ctrl = Shift.Contains(ssCtrl);
  // At least one row, so the paging keys still move when no full row fits.
  const Integer Page = std::max<Integer>(VisibleRowCount(), 1);
  switch (Key) {
    case VK_UP: D->Prior(); break;
    case VK_DOWN: D->Next(); break;
    case VK_PRIOR: D->MoveBy(-Page); break;
    case VK_NEXT: D->MoveBy(Page); break;
    case VK_HOME:
      // Without Ctrl the key belongs to the base grid, and returning here leaves its value as the
      // base set it.
      if (!Ctrl) return TCustomGrid::KeyDown(Key, Shift);
      D->First();
      break;
    case VK_END:
      if (!Ctrl) return TCustomGrid::KeyDown(Key, Shift);
      D->Last();
      break;
    case VK_INSERT:
      // A new record only where the data set can take one.
      if (FReadOnly || !D->GetCanModify()) {
        MessageBeep(0);
        break;
      }
      D->Insert();
      break;
    case VK_ESCAPE: D->Cancel(); break;
    default: TCustomGrid::KeyDown(Key, Shift); return;
  }
  // Zero marks the key as used up, also after a refused insert, so nothing handles it a second
  // time.
  Key = 0;
}

void TCustomDBGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) {
  TCanvas* C = Canvas();
  const Integer IO = IndicatorOffset(), TO = TitleOffset();
  if (ACol < IO) {
    // The indicator: a small triangle at the current record.
    if (ARow >= TO && ARow == Row() && FDataLink->Active()) {
      // In a cell from (0, 0) to (11, 17) the centre is (5, 8) and the corners are (3, 4), (7, 8)
      // and (3, 12), a triangle pointing right.
      const Integer MX = (ARect.Left + ARect.Right) / 2, MY = (ARect.Top + ARect.Bottom) / 2;
      const TPoint P[3] = {{MX - 2, MY - 4}, {MX + 2, MY}, {MX - 2, MY + 4}};
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(clBlack);
      C->Pen()->SetColor(clBlack);
      C->Polygon(P, 3);
    }
    return;
  }
  TColumn* Column = ColumnAt(ACol);
  // The blank column that stands in when there are none to show draws nothing here.
  if (!Column) return;
  if (ARow < TO) {
    C->SetFont(Column->GetTitle()->GetFont());
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Column->GetTitle()->GetColor());
    C->FillRect(ARect);
    TRect T = ARect;
    InflateRect(&T, -2, -2);
    const TAlignment A = Column->GetTitle()->GetAlignment();
    const UINT Align = A == taCenter ? DT_CENTER : A == taRightJustify ? DT_RIGHT : DT_LEFT;
    // A clear brush lets the fill just painted show behind the text; it is made solid again
    // afterwards.
    C->Brush()->SetStyle(bsClear);
    DrawText(C->GetHandle(), Column->GetTitle()->GetCaption(), &T, Align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    C->Brush()->SetStyle(bsSolid);
    return;
  }
  // A selected cell keeps the background it came with, so the column's colour does not cover the
  // highlight.
  if (!AState.Contains(gdSelected)) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Column->GetColor());
    C->FillRect(ARect);
  }
  const Integer DataCol = ACol - IO;
  if (GetDefaultDrawing()) {
    // A data row holds the field's text of its record; with no record there is none.
    if (TField* F = Column->Field(); F && FDataLink->RecordCount() > 0) {
      C->SetFont(Column->GetFont());
      C->Brush()->SetStyle(bsClear);
      C->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, F->DisplayText());
      C->Brush()->SetStyle(bsSolid);
    }
  }
  // Runs last, so a handler can paint over the default drawing, and also when default drawing is
  // off. DataCol counts visible columns from 0, without the indicator.
  if (OnDrawColumnCell) OnDrawColumnCell(this, ARect, DataCol, Column, AState);
}

void TDBGrid::RegisterMembers() {
  using G = TCustomGrid;
  // Publishing happens here and not in TCustomDBGrid, so another descendant can choose its own set
  // of properties.
  Published<TDBGrid> P;
  P.Property(u"BorderStyle", &G::GetBorderStyle, &G::SetBorderStyle, Default(bsSingle))
      .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"), Default(clWindow))
      .Property(u"Columns", &TCustomDBGrid::GetColumns, &TCustomDBGrid::SetColumns,
                Stored(&TCustomDBGrid::IsColumnsStored))
      .Property(u"DataSource", &TCustomDBGrid::GetDataSource, &TCustomDBGrid::SetDataSource)
      .Property(u"DefaultDrawing", &G::GetDefaultDrawing, &G::SetDefaultDrawing, Default(true))
      .Property(u"FixedColor", &G::GetFixedColor, &G::SetFixedColor, TypeInfoOf(u"TColor"), Default(clBtnFace))
      .Property(u"Options", &TCustomDBGrid::GetDBOptions, &TCustomDBGrid::SetDBOptions, Default(DefaultDBGridOptions))
      .Property(u"ReadOnly", &TCustomDBGrid::GetReadOnly, &TCustomDBGrid::SetReadOnly, Default(false))
      .Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, Default(true))
      .Property(u"TitleFont", &TCustomDBGrid::GetTitleFont, &TCustomDBGrid::SetTitleFont)
      .Event(u"OnCellClick", &TCustomDBGrid::OnCellClick)
      .Event(u"OnColEnter", &TCustomDBGrid::OnColEnter)
      .Event(u"OnColExit", &TCustomDBGrid::OnColExit)
      .Event(u"OnColumnMoved", &G::OnColumnMoved)
      .Event(u"OnDrawColumnCell", &TCustomDBGrid::OnDrawColumnCell)
      .Event(u"OnEditButtonClick", &TCustomDBGrid::OnEditButtonClick)
      .Event(u"OnTitleClick", &TCustomDBGrid::OnTitleClick);
  stdctrls_detail::PublishWinCommon(P);
}

void DBGrids_Initialize() {
  // Names are matched to values by position, so each list has to follow the order of its enum.
  DeclareEnumType<TColumnButtonStyle>(u"TColumnButtonStyle", {u"cbsAuto", u"cbsEllipsis", u"cbsNone"}, u"DBGrids");
  DeclareEnumType<TDBGridColumnsState>(u"TDBGridColumnsState", {u"csDefault", u"csCustomized"}, u"DBGrids");
  DeclareSetType<TDBGridOptions>(
      u"TDBGridOptions",
      DeclareEnumType<TDBGridOption>(
          u"TDBGridOption",
          {u"dgEditing", u"dgAlwaysShowEditor", u"dgTitles", u"dgIndicator", u"dgColumnResize", u"dgColLines",
           u"dgRowLines", u"dgTabs", u"dgRowSelect", u"dgAlwaysShowSelection", u"dgConfirmDelete", u"dgCancelOnExit",
           u"dgMultiSelect"},
          u"DBGrids"));
  // Lets a form stream create the grid by its class name; the columns need no entry because their
  // collection creates them.
  RegisterClasses({TDBGrid::StaticClass()});
}
