// The platform's DBLookup unit: the older lookup controls, TDBLookupList (a grid
// of the lookup data set's records) and TDBLookupCombo (an edit with a button that
// drops such a list down). The field DataField of DataSource takes the value of
// LookupField of the record picked in LookupSource; the list shows LookupDisplay.
#pragma once

#include "platform/gui/Buttons.h"
#include "platform/gui/DBCtrls.h"
#include "platform/gui/DBGrids.h"

enum TDBLookupListOption : Byte { loColLines, loRowLines, loTitles };
using TDBLookupListOptions = TSet<TDBLookupListOption, 8>;
// Streamed as csDropDown and csDropDownList.
enum TDBLookupComboStyle : Byte { lcsDropDown, lcsDropDownList };

class TDBLookupList : public TCustomDBGrid, public TDataAware {
  ZEL_DECLARE_CLASS(TDBLookupList, TCustomDBGrid)
  using TCtorArg = TComponent*;
  explicit TDBLookupList(TComponent* AOwner);
  static void RegisterMembers();
  TDataSource* GetLookupSource() const { return TCustomDBGrid::GetDataSource(); }
  void SetLookupSource(TDataSource* Value) { TCustomDBGrid::SetDataSource(Value); }
  String LookupField, LookupDisplay;
  TDBLookupListOptions GetLookupOptions() const { return FLookupOptions; }
  void SetLookupOptions(TDBLookupListOptions Value);
  Boolean GetReadOnly() const { return TDataAware::FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value) { TDataAware::FDataLink->SetReadOnly(Value); }
  // The lookup value and its display text; empty without a lookup record.
  String Value() const { return FValue; }
  String DisplayValue() const { return FDisplayValue; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  TDBLookupListOptions FLookupOptions;
  String FValue, FDisplayValue;
};

class TDBLookupCombo : public TCustomEdit, public TDataAware {
  ZEL_DECLARE_CLASS(TDBLookupCombo, TCustomEdit)
  using TCtorArg = TComponent*;
  explicit TDBLookupCombo(TComponent* AOwner);
  ~TDBLookupCombo() override;
  static void RegisterMembers();
  TDataSource* GetLookupSource() const { return FLookupLink->GetDataSource(); }
  void SetLookupSource(TDataSource* Value);
  String LookupField, LookupDisplay;
  Integer DropDownCount = 8, DropDownWidth = 0;
  TDBLookupListOptions Options;
  TDBLookupComboStyle GetStyle() const { return FStyle; }
  void SetStyle(TDBLookupComboStyle Value);
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value);
  TSpeedButton* Button() const { return FButton; }
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void GetChildren(TGetChildProc, TComponent*) override {}
  TNotifyEvent OnDropDown;

 protected:
  void KeyPress(Char& Key) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The client area changes with the window's frame, not only with the bounds.
  void CreateWnd() override;
  void Resize() override;

 private:
  void DataChange(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void PlaceButton();
  TDataLink* FLookupLink;
  TSpeedButton* FButton;
  TDBLookupComboStyle FStyle = lcsDropDown;
};

// Registers the unit's classes with the streaming system.
void DBLookup_Initialize();
