// The platform's DBCtrls unit: the data-aware controls and the data navigator.
//
// Each control is its plain twin (an edit, a memo, a list box, a check box, ...)
// with a field data link: it shows the field's value of the current record and
// writes what the user changes back when the data set edits. A control takes a
// change from the user only while its link can edit, so without a data set that
// edits (there is none without a database) it shows its value and refuses typing,
// picking and toggling. Being designed, a control without a field shows its name.
#pragma once

#include "platform/gui/Buttons.h"
#include "platform/gui/DB.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Mask.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/StdCtrls.h"

// What every data-aware control holds: a field link, with the data source
// reference kept up to date when the source goes.
class TDataAware {
 public:
  String GetDataField() const { return FDataLink->GetFieldName(); }
  void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
  TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
  void SetDataSource(TDataSource* Value);
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLink* DataLink() const { return FDataLink; }

 protected:
  explicit TDataAware(TComponent* Self);
  ~TDataAware();
  TDataAware(const TDataAware&) = delete;
  TDataAware& operator=(const TDataAware&) = delete;
  void DataAwareNotification(TComponent* AComponent, TOperation Operation);
  // The text of the field, or (being designed, with no field) the control's name.
  String FieldOrNameText(Boolean Display) const;
  TFieldDataLink* FDataLink;
  TComponent* FSelf;
};

class TDBEdit : public TCustomMaskEdit, public TDataAware {
  ZEL_DECLARE_CLASS(TDBEdit, TCustomMaskEdit)
  using TCtorArg = TComponent*;
  explicit TDBEdit(TComponent* AOwner);
  static void RegisterMembers();
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value);

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Change() override;
  void DoExit() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  Boolean FLoading = false;
};

class TDBText : public TCustomLabel, public TDataAware {
  ZEL_DECLARE_CLASS(TDBText, TCustomLabel)
  using TCtorArg = TComponent*;
  explicit TDBText(TComponent* AOwner);
  static void RegisterMembers();

 protected:
  void DoDrawText(TRect& Rect, UINT Flags) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
};

class TDBMemo : public TCustomMemo, public TDataAware {
  ZEL_DECLARE_CLASS(TDBMemo, TCustomMemo)
  using TCtorArg = TComponent*;
  explicit TDBMemo(TComponent* AOwner);
  static void RegisterMembers();
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value);
  Boolean GetAutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(Boolean Value);
  // Shows the field's text now (when AutoDisplay is off).
  void LoadMemo();

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Change() override;
  void DoExit() override;
  void DblClick() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  Boolean FAutoDisplay = true, FMemoLoaded = false, FLoading = false;
};

class TDBRichEdit : public TCustomRichEdit, public TDataAware {
  ZEL_DECLARE_CLASS(TDBRichEdit, TCustomRichEdit)
  using TCtorArg = TComponent*;
  explicit TDBRichEdit(TComponent* AOwner);
  static void RegisterMembers();
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value);
  Boolean GetAutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(Boolean Value);
  void LoadMemo();

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void Change() override;
  void DoExit() override;
  void DblClick() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  Boolean FAutoDisplay = true, FMemoLoaded = false, FLoading = false;
};

class TDBListBox : public TCustomListBox, public TDataAware {
  ZEL_DECLARE_CLASS(TDBListBox, TCustomListBox)
  using TCtorArg = TComponent*;
  explicit TDBListBox(TComponent* AOwner);
  static void RegisterMembers();
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value) { FDataLink->SetReadOnly(Value); }
  void Click() override;

 protected:
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  Boolean FSetting = false;
};

class TDBComboBox : public TCustomComboBox, public TDataAware {
  ZEL_DECLARE_CLASS(TDBComboBox, TCustomComboBox)
  using TCtorArg = TComponent*;
  explicit TDBComboBox(TComponent* AOwner);
  static void RegisterMembers();
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value) { FDataLink->SetReadOnly(Value); }

 protected:
  void KeyPress(Char& Key) override;
  void Change() override;
  void DoExit() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void ShowValue();
  Boolean FSetting = false;
};

class TDBCheckBox : public TCustomCheckBox, public TDataAware {
  ZEL_DECLARE_CLASS(TDBCheckBox, TCustomCheckBox)
  using TCtorArg = TComponent*;
  explicit TDBCheckBox(TComponent* AOwner);
  static void RegisterMembers();
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value) { FDataLink->SetReadOnly(Value); }
  // Each may list several texts, separated by ';'; the first is written.
  String ValueChecked = u"True", ValueUnchecked = u"False";

 protected:
  void Toggle() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
};

class TDBRadioGroup : public TCustomRadioGroup, public TDataAware {
  ZEL_DECLARE_CLASS(TDBRadioGroup, TCustomRadioGroup)
  using TCtorArg = TComponent*;
  explicit TDBRadioGroup(TComponent* AOwner);
  ~TDBRadioGroup() override;
  static void RegisterMembers();
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value) { FDataLink->SetReadOnly(Value); }
  TStrings* GetValues() const { return FValues; }
  void SetValues(TStrings* Value) { FValues->Assign(Value); }
  // The value of the chosen item: its line of Values, else its caption.
  String GetValue() const { return FValue; }
  void SetValue(const String& Value);
  TNotifyEvent OnChange;
  void Click() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  String ValueOf(Integer Index) const;
  TStringList* FValues;
  String FValue;
  Boolean FSetting = false;
};

// A picture from a graphic field. Being designed, it shows its name.
class TDBImage : public TCustomControl, public TDataAware {
  ZEL_DECLARE_CLASS(TDBImage, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TDBImage(TComponent* AOwner);
  ~TDBImage() override;
  static void RegisterMembers();
  TPicture* Picture() const { return FPicture; }
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value) { FDataLink->SetReadOnly(Value); }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Boolean GetCenter() const { return FCenter; }
  void SetCenter(Boolean Value);
  Boolean GetStretch() const { return FStretch; }
  void SetStretch(Boolean Value);
  Boolean AutoDisplay = true, QuickDraw = true;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject* Sender);
  void PictureChanged(TObject* Sender);
  TPicture* FPicture;
  TBorderStyle FBorderStyle = bsSingle;
  Boolean FCenter = true, FStretch = false;
};

// The lookup controls: a key field of the data set picked from the records of a
// list data source, shown by their list field.
class TDBLookupControl : public TCustomControl, public TDataAware {
  ZEL_DECLARE_CLASS(TDBLookupControl, TCustomControl)
  using TCtorArg = TComponent*;
  explicit TDBLookupControl(TComponent* AOwner);
  ~TDBLookupControl() override;
  static void RegisterMembers() {}
  Boolean GetReadOnly() const { return FDataLink->GetReadOnly(); }
  void SetReadOnly(Boolean Value) { FDataLink->SetReadOnly(Value); }
  TDataSource* GetListSource() const { return FListLink->GetDataSource(); }
  void SetListSource(TDataSource* Value);
  String KeyField, ListField;
  Integer ListFieldIndex = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The rows shown from the list data set (none without records).
  Integer ListRowCount() const;
  TDataLink* FListLink;

 private:
  void DataChange(TObject* Sender);
};

class TDBLookupListBox : public TDBLookupControl {
  ZEL_DECLARE_CLASS(TDBLookupListBox, TDBLookupControl)
  using TCtorArg = TComponent*;
  explicit TDBLookupListBox(TComponent* AOwner);
  static void RegisterMembers();
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // Rows shown; the height follows it.
  Integer GetRowCount() const { return FRowCount; }
  void SetRowCount(Integer Value);
  Integer ItemHeight();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Loaded() override;

 private:
  TBorderStyle FBorderStyle = bsSingle;
  Integer FRowCount = 7;
};

enum TDropDownAlign : Byte { daLeft, daRight, daCenter };

class TDBLookupComboBox : public TDBLookupControl {
  ZEL_DECLARE_CLASS(TDBLookupComboBox, TDBLookupControl)
  using TCtorArg = TComponent*;
  explicit TDBLookupComboBox(TComponent* AOwner);
  static void RegisterMembers();
  TDropDownAlign DropDownAlign = daLeft;
  Integer DropDownRows = 7, DropDownWidth = 0;
  Boolean ButtonPressed() const { return FPressed; }
  TNotifyEvent OnDropDown, OnCloseUp;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  TRect ButtonRect();

 private:
  Boolean FPressed = false;
};

// ---- TDBNavigator -----------------------------------------------------------------------------------------
enum TNavigateBtn : Byte { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
using TNavButtonSet = TSet<TNavigateBtn, 16>;

ZEL_EVENT_TYPE(TNavClick, u"procedure(Sender: TObject; Button: TNavigateBtn) of object",
               void(TObject* Sender, TNavigateBtn Button))

class TDBNavigator;

class TNavButton : public TSpeedButton {
  ZEL_DECLARE_CLASS(TNavButton, TSpeedButton)
  using TCtorArg = TComponent*;
  explicit TNavButton(TComponent* AOwner) : TSpeedButton(AOwner) {}
  static void RegisterMembers() {}
  TNavigateBtn Index = nbFirst;
};

class TDBNavigator : public TCustomPanel {
  ZEL_DECLARE_CLASS(TDBNavigator, TCustomPanel)
  using TCtorArg = TComponent*;
  explicit TDBNavigator(TComponent* AOwner);
  ~TDBNavigator() override;
  static void RegisterMembers();
  TDataSource* GetDataSource() const;
  void SetDataSource(TDataSource* Value);
  TNavButtonSet GetVisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TNavButtonSet Value);
  Boolean GetFlat() const { return FFlat; }
  void SetFlat(Boolean Value);
  TStrings* GetHints() const { return FHints; }
  void SetHints(TStrings* Value) { FHints->Assign(Value); }
  Boolean ConfirmDelete = true;
  TNavButton* Buttons(TNavigateBtn Index) const { return FButtons[Index]; }
  // Does what the button stands for on the data set, as a click on it does.
  void BtnClick(TNavigateBtn Index);
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void GetChildren(TGetChildProc, TComponent*) override {}
  TNavClick BeforeAction, OnNavClick;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

 private:
  class TNavDataLink;
  void ButtonClicked(TObject* Sender);
  void HintsChanged(TObject* Sender);
  void UpdateButtons();
  void ArrangeButtons();
  TNavDataLink* FDataLink;
  TNavButton* FButtons[10] = {};
  TStringList* FHints;
  TNavButtonSet FVisibleButtons;
  Boolean FFlat = false;
};

// Registers the unit's classes with the streaming system.
void DBCtrls_Initialize();
