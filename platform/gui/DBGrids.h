// The platform's DBGrids unit: the data grid and its columns.
//
// A data grid is a grid with one row per record of its data set and one column per
// column of Columns (the data set's visible fields when no column was added), a
// title row with the columns' captions and an indicator column that marks the
// current record. Without records it shows one empty row. Columns the user adds
// (Columns.State csCustomized) stream with the grid; columns made from the fields
// are made again when the data set opens and do not stream.
#pragma once

#include "platform/gui/DB.h"
#include "platform/gui/Grids.h"

enum TColumnButtonStyle : Byte { cbsAuto, cbsEllipsis, cbsNone };
enum TDBGridColumnsState : Byte { csDefault, csCustomized };
enum TDBGridOption : Byte {
  dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
  dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect
};
using TDBGridOptions = TSet<TDBGridOption, 16>;

class TCustomDBGrid;
class TColumn;

ZEL_EVENT_TYPE(TDBGridClickEvent, u"procedure(Column: TColumn) of object", void(TColumn* Column))
ZEL_EVENT_TYPE(TDrawColumnCellEvent,
               u"procedure(Sender: TObject; const Rect: TRect; DataCol: Integer; Column: TColumn; State: TGridDrawState) of object",
               void(TObject* Sender, const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State))

class TColumnTitle : public TPersistent {
  ZEL_DECLARE_CLASS(TColumnTitle, TPersistent)
  explicit TColumnTitle(TColumn* Column);
  ~TColumnTitle() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  // The caption given, else the field's display name, else the field name.
  String GetCaption() const;
  void SetCaption(const String& Value);
  Boolean IsCaptionStored() const { return FCaptionAssigned; }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  Boolean IsFontStored() const { return FFontAssigned; }

 protected:
  TPersistent* GetOwner() override;

 private:
  void FontChanged(TObject*);
  TColumn* FColumn;
  String FCaption;
  Boolean FCaptionAssigned = false, FFontAssigned = false, FSettingFont = false;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clBtnFace;
  TFont* FFont;
  friend class TColumn;
};

class TColumn : public TCollectionItem {
  ZEL_DECLARE_CLASS(TColumn, TCollectionItem)
  using TCtorArg = TCollection*;
  explicit TColumn(TCollection* Collection);
  ~TColumn() override;
  static void RegisterMembers();
  void Assign(TPersistent* Source) override;
  TCustomDBGrid* Grid() const;
  // The data set's field of FieldName (nullptr when closed or unknown).
  TField* Field() const;
  String GetFieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  Boolean IsWidthStored() const { return FWidth != 64; }
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  Boolean IsFontStored() const { return FFontAssigned; }
  TColumnTitle* GetTitle() const { return FTitle; }
  void SetTitle(TColumnTitle* Value) { FTitle->Assign(Value); }
  TStrings* GetPickList() const { return FPickList; }
  void SetPickList(TStrings* Value) { FPickList->Assign(Value); }
  TColumnButtonStyle ButtonStyle = cbsAuto;
  Integer DropDownRows = 7;
  Boolean ReadOnly = false;
  // Columns made from the data set's fields; they do not stream.
  Boolean IsDefault() const;

 protected:
  String GetDisplayName() override;

 private:
  friend class TColumnTitle;
  friend class TDBGridColumns;
  void FontChanged(TObject*);
  String FFieldName;
  Integer FWidth = 64;
  Boolean FVisible = true, FFontAssigned = false, FSettingFont = false;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clWindow;
  TFont* FFont;
  TColumnTitle* FTitle;
  TStringList* FPickList;
};

class TDBGridColumns : public TCollection {
  ZEL_DECLARE_CLASS(TDBGridColumns, TCollection)
  explicit TDBGridColumns(TCustomDBGrid* Grid);
  TColumn* Items(Integer Index) const { return static_cast<TColumn*>(TCollection::Items(Index)); }
  // A column the user adds: the columns become customized.
  TColumn* Add();
  TCustomDBGrid* Grid() const { return FGrid; }
  TDBGridColumnsState GetState() const { return FState; }
  // csDefault drops the columns and makes them from the fields again.
  void SetState(TDBGridColumnsState Value);
  // The columns made from the data set's fields (State becomes csDefault).
  void RebuildColumns();

 protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

 private:
  friend class TColumn;
  TCustomDBGrid* FGrid;
  TDBGridColumnsState FState = csDefault;
  Boolean FBuilding = false;
};

class TCustomDBGrid : public TCustomGrid {
  ZEL_DECLARE_CLASS(TCustomDBGrid, TCustomGrid)
  using TCtorArg = TComponent*;
  explicit TCustomDBGrid(TComponent* AOwner);
  ~TCustomDBGrid() override;
  static void RegisterMembers() {}

  TDataSource* GetDataSource() const;
  void SetDataSource(TDataSource* Value);
  TDataLink* DataLink() const;
  TDBGridColumns* GetColumns() const { return FColumns; }
  void SetColumns(TDBGridColumns* Value) { FColumns->Assign(Value); }
  Boolean IsColumnsStored() const { return FColumns->GetState() == csCustomized && FColumns->Count() > 0; }
  TDBGridOptions GetDBOptions() const { return FOptions; }
  void SetDBOptions(TDBGridOptions Value);
  TFont* GetTitleFont() const { return FTitleFont; }
  void SetTitleFont(TFont* Value) { FTitleFont->Assign(Value); }
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value) { FReadOnly = Value; }
  // The grid columns before the data columns (the indicator) and rows before the
  // data rows (the titles).
  Integer IndicatorOffset() const { return FOptions.Contains(dgIndicator) ? 1 : 0; }
  Integer TitleOffset() const { return FOptions.Contains(dgTitles) ? 1 : 0; }
  // The column shown at grid column ACol (nullptr for the indicator or none).
  TColumn* ColumnAt(Integer ACol) const;
  TColumn* SelectedColumn() const { return ColumnAt(Col()); }
  // Makes the grid's columns and rows follow Columns and the data set.
  void LayoutChanged();

  TDBGridClickEvent OnCellClick, OnTitleClick;
  TNotifyEvent OnColEnter, OnColExit, OnEditButtonClick;
  TDrawColumnCellEvent OnDrawColumnCell;

 protected:
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  Boolean CanEditShow() override;
  Boolean SelectCell(Integer ACol, Integer ARow) override;
  void ColWidthsChanged() override;
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // The keys that move between rows move the data set's current record.
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The visible columns in grid order.
  std::vector<TColumn*> VisibleColumns() const;

 private:
  class TGridDataLink;
  void TitleFontChanged(TObject*) { Invalidate(); }
  friend class TDBGridColumns;
  TGridDataLink* FDataLink;
  TDBGridColumns* FColumns;
  TDBGridOptions FOptions;
  TFont* FTitleFont;
  Boolean FReadOnly = false, FLayingOut = false;
};

class TDBGrid : public TCustomDBGrid {
  ZEL_DECLARE_CLASS(TDBGrid, TCustomDBGrid)
  using TCtorArg = TComponent*;
  using TCustomDBGrid::TCustomDBGrid;
  static void RegisterMembers();
};

// Registers the unit's classes with the streaming system.
void DBGrids_Initialize();
