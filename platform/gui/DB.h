// The platform's DB unit: data sets, their fields and field definitions, data
// sources, data links and connections.
//
// This system has no database engine. A data set here keeps the whole life of a
// data set (states, events, persistent and default fields, data sources and the
// links of data-aware controls), but it never holds a record: every data set that
// needs a database to open raises EDatabaseError when it is opened, and a data set
// that opens (a descendant that opens without one) is empty, with Bof and Eof set.
// Since no record can be stored, no data set can be modified: Insert, Append, Edit
// and Delete raise, and a field is never writable.
//
// Ownership: the fields of a data set are listed in its Fields; persistent fields
// are owned by the form (and stream as the data set's children), default fields by
// the data set. Freeing a data set frees every field it lists. Data sources and
// links hold plain references and are told when the other side goes.
#pragma once

#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gui/Controls.h"

ZEL_DECLARE_EXCEPTION(EDatabaseError, Exception)

enum TFieldType : Byte {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
  ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
  ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid
};
enum TDataSetState : Byte {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
  dsBlockRead, dsInternalCalc, dsOpening
};
enum TDataEvent : Byte {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord, deUpdateState,
  deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl, deParentScroll, deConnectChange
};
enum TFieldKind : Byte { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
enum TFilterOption : Byte { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSet<TFilterOption, 8>;
enum TProviderFlag : Byte { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TSet<TProviderFlag, 8>;
enum TFieldAttribute : Byte { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TSet<TFieldAttribute, 8>;
enum TParamType : Byte { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TDataAction : Byte { daFail, daAbort, daRetry };
enum TBlobType : Byte {
  btUnknown, btString, btSmallint, btInteger, btWord, btBoolean, btFloat, btCurrency, btBCD, btDate, btTime,
  btDateTime, btBytes, btVarBytes, btAutoInc, btBlob, btMemo, btGraphic, btFmtMemo, btParadoxOle, btDBaseOle,
  btTypedBinary
};

class TDataSet;
class TField;
class TDataSource;
class TDataLink;

ZEL_EVENT_TYPE(TDataSetNotifyEvent, u"procedure(DataSet: TDataSet) of object", void(TDataSet* DataSet))
ZEL_EVENT_TYPE(TDataSetErrorEvent,
               u"procedure(DataSet: TDataSet; E: EDatabaseError; var Action: TDataAction) of object",
               void(TDataSet* DataSet, EDatabaseError* E, TDataAction& Action))
ZEL_EVENT_TYPE(TFilterRecordEvent, u"procedure(DataSet: TDataSet; var Accept: Boolean) of object",
               void(TDataSet* DataSet, Boolean& Accept))
ZEL_EVENT_TYPE(TFieldNotifyEvent, u"procedure(Sender: TField) of object", void(TField* Sender))
ZEL_EVENT_TYPE(TFieldGetTextEvent, u"procedure(Sender: TField; var Text: string; DisplayText: Boolean) of object",
               void(TField* Sender, String& Text, Boolean DisplayText))
ZEL_EVENT_TYPE(TFieldSetTextEvent, u"procedure(Sender: TField; const Text: string) of object",
               void(TField* Sender, const String& Text))
ZEL_EVENT_TYPE(TDataChangeEvent, u"procedure(Sender: TObject; Field: TField) of object",
               void(TObject* Sender, TField* Field))
ZEL_EVENT_TYPE(TLoginEvent, u"procedure(Sender: TObject; Username, Password: string) of object",
               void(TObject* Sender, String Username, String Password))

// Raises EDatabaseError with Message, prefixed with the component's name when it has one.
[[noreturn]] void DatabaseError(const String& Message, TComponent* Component = nullptr);

// ---- Fields -------------------------------------------------------------------------------------------
class TField : public TComponent {
  ZEL_DECLARE_CLASS(TField, TComponent)
  using TCtorArg = TComponent*;
  explicit TField(TComponent* AOwner);
  ~TField() override;
  void BeforeDestruction() override;
  static void RegisterMembers();

  TDataSet* DataSet() const { return FDataSet; }
  TDataSet* GetDataSet() const { return FDataSet; }
  // Moves the field into another data set's Fields (EDatabaseError while either is open).
  void SetDataSet(TDataSet* Value);
  TFieldType DataType() const { return FDataType; }
  Integer GetSize() const { return FSize; }
  void SetSize(Integer Value);
  String GetFieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  String GetDisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const String& Value);
  Boolean IsDisplayLabelStored() const { return !FDisplayLabel.empty(); }
  // The label when set, else the field name.
  String DisplayName() const { return GetDisplayLabel(); }
  Integer GetDisplayWidth() const;
  void SetDisplayWidth(Integer Value);
  Boolean IsDisplayWidthStored() const { return FDisplayWidth > 0; }
  Integer GetIndex() const;
  void SetIndex(Integer Value);
  Boolean GetVisible() const { return FVisible; }
  void SetVisible(Boolean Value);
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // The edit mask a data-aware edit lays its text out in.
  String EditMask;
  TFieldKind FieldKind = fkData;
  Boolean Required = false;
  String Origin, CustomConstraint, ConstraintErrorMessage, DefaultExpression, ImportedConstraint;
  String KeyFields, LookupKeyFields, LookupResultField;
  TDataSet* LookupDataSet = nullptr;
  Boolean LookupCache = false;
  TProviderFlags ProviderFlags = {pfInUpdate, pfInWhere};
  TFieldNotifyEvent OnChange, OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // The value of the current record: empty (null) when there is none, which is
  // always the case without a database.
  Boolean IsNull();
  String GetAsString();
  Integer GetAsInteger();
  Double GetAsFloat();
  Boolean GetAsBoolean();
  TDateTime GetAsDateTime();
  // The text shown (DisplayText) and edited (Text), through OnGetText.
  String DisplayText();
  String Text();
  // Writing needs a data set in edit or insert mode: EDatabaseError otherwise.
  void SetAsString(const String& Value);
  void SetText(const String& Value);
  void Clear();
  Boolean CanModify();
  void FocusControl();

  TComponent* GetParentComponent() override;
  // A field streams as its data set's child; a field without a data set streams
  // under its owner like any component.
  Boolean HasParent() override;
  void SetParentComponent(TComponent* Value) override;

 protected:
  TField(TComponent* AOwner, TFieldType Type, Integer Size);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PropertyChanged(Boolean LayoutAffected);
  // The text of the current value for display or editing, before OnGetText.
  virtual String GetText(Boolean Display);
  void CheckInactive();

  TDataSet* FDataSet = nullptr;
  TFieldType FDataType = ftUnknown;
  Integer FSize = 0;
  String FFieldName, FDisplayLabel;
  Integer FDisplayWidth = 0;
  Boolean FVisible = true, FReadOnly = false;
  TAlignment FAlignment = taLeftJustify;
  friend class TDataSet;
};

class TStringField : public TField {
  ZEL_DECLARE_CLASS(TStringField, TField)
  using TCtorArg = TComponent*;
  explicit TStringField(TComponent* AOwner) : TField(AOwner, ftString, 20) {}
  static void RegisterMembers();
  Boolean FixedChar = false, Transliterate = true;
};

class TNumericField : public TField {
  ZEL_DECLARE_CLASS(TNumericField, TField)
  using TCtorArg = TComponent*;
  explicit TNumericField(TComponent* AOwner) : TField(AOwner, ftUnknown, 0) { FAlignment = taRightJustify; }
  static void RegisterMembers();
  String DisplayFormat, EditFormat;

 protected:
  TNumericField(TComponent* AOwner, TFieldType Type) : TField(AOwner, Type, 0) { FAlignment = taRightJustify; }
};

class TIntegerField : public TNumericField {
  ZEL_DECLARE_CLASS(TIntegerField, TNumericField)
  using TCtorArg = TComponent*;
  explicit TIntegerField(TComponent* AOwner) : TNumericField(AOwner, ftInteger) {}
  static void RegisterMembers();
  Integer MaxValue = 0, MinValue = 0;

 protected:
  TIntegerField(TComponent* AOwner, TFieldType Type) : TNumericField(AOwner, Type) {}
};
class TSmallintField : public TIntegerField {
  ZEL_DECLARE_CLASS(TSmallintField, TIntegerField)
  using TCtorArg = TComponent*;
  explicit TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint) {}
  static void RegisterMembers() {}
};
class TWordField : public TIntegerField {
  ZEL_DECLARE_CLASS(TWordField, TIntegerField)
  using TCtorArg = TComponent*;
  explicit TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord) {}
  static void RegisterMembers() {}
};
class TAutoIncField : public TIntegerField {
  ZEL_DECLARE_CLASS(TAutoIncField, TIntegerField)
  using TCtorArg = TComponent*;
  explicit TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc) {}
  static void RegisterMembers() {}
};
class TFloatField : public TNumericField {
  ZEL_DECLARE_CLASS(TFloatField, TNumericField)
  using TCtorArg = TComponent*;
  explicit TFloatField(TComponent* AOwner) : TNumericField(AOwner, ftFloat) {}
  static void RegisterMembers();
  Boolean Currency = false;
  Double MaxValue = 0, MinValue = 0;
  Integer Precision = 15;

 protected:
  TFloatField(TComponent* AOwner, TFieldType Type) : TNumericField(AOwner, Type) {}
};
class TCurrencyField : public TFloatField {
  ZEL_DECLARE_CLASS(TCurrencyField, TFloatField)
  using TCtorArg = TComponent*;
  explicit TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) { Currency = true; }
  static void RegisterMembers();
};
class TBooleanField : public TField {
  ZEL_DECLARE_CLASS(TBooleanField, TField)
  using TCtorArg = TComponent*;
  explicit TBooleanField(TComponent* AOwner) : TField(AOwner, ftBoolean, 0) {}
  static void RegisterMembers();
  // "True text;False text".
  String DisplayValues;
};
class TDateTimeField : public TField {
  ZEL_DECLARE_CLASS(TDateTimeField, TField)
  using TCtorArg = TComponent*;
  explicit TDateTimeField(TComponent* AOwner) : TField(AOwner, ftDateTime, 0) {}
  static void RegisterMembers();
  String DisplayFormat;

 protected:
  TDateTimeField(TComponent* AOwner, TFieldType Type) : TField(AOwner, Type, 0) {}
};
class TDateField : public TDateTimeField {
  ZEL_DECLARE_CLASS(TDateField, TDateTimeField)
  using TCtorArg = TComponent*;
  explicit TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
  static void RegisterMembers() {}
};
class TTimeField : public TDateTimeField {
  ZEL_DECLARE_CLASS(TTimeField, TDateTimeField)
  using TCtorArg = TComponent*;
  explicit TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}
  static void RegisterMembers() {}
};
class TBlobField : public TField {
  ZEL_DECLARE_CLASS(TBlobField, TField)
  using TCtorArg = TComponent*;
  explicit TBlobField(TComponent* AOwner) : TField(AOwner, ftBlob, 0) {}
  static void RegisterMembers();
  TBlobType GetBlobType() const { return static_cast<TBlobType>(FDataType); }
  void SetBlobType(TBlobType Value);

 protected:
  TBlobField(TComponent* AOwner, TFieldType Type) : TField(AOwner, Type, 0) {}
};
class TMemoField : public TBlobField {
  ZEL_DECLARE_CLASS(TMemoField, TBlobField)
  using TCtorArg = TComponent*;
  explicit TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}
  static void RegisterMembers() {}
};
class TGraphicField : public TBlobField {
  ZEL_DECLARE_CLASS(TGraphicField, TBlobField)
  using TCtorArg = TComponent*;
  explicit TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}
  static void RegisterMembers() {}
};

// The field class that holds values of a field type (nullptr for types without one).
TClass FieldClassOf(TFieldType Type);
// The field classes of this unit, for the designer's field registration.
std::vector<TClass> StandardFieldClasses();

// The fields of a data set, in order; does not own them.
class TFields : public TObject {
  ZEL_DECLARE_CLASS(TFields, TObject)
  explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  TField* Fields(Integer Index) const;  // EListError when out of range
  Integer IndexOf(TField* Field) const;
  // By field name, ignoring case; nullptr / EDatabaseError "Field '%s' not found".
  TField* FindField(const String& FieldName) const;
  TField* FieldByName(const String& FieldName) const;

 private:
  friend class TDataSet;
  friend class TField;
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

class TFieldDef : public TCollectionItem {
  ZEL_DECLARE_CLASS(TFieldDef, TCollectionItem)
  using TCtorArg = TCollection*;
  explicit TFieldDef(TCollection* Collection) : TCollectionItem(Collection) {}
  static void RegisterMembers();
  String Name;
  TFieldType DataType = ftUnknown;
  Integer Size = 0, Precision = 0;
  TFieldAttributes Attributes;
  // A new field of the class for DataType in DataSet, owned by Owner.
  TField* CreateField(TComponent* Owner, TDataSet* DataSet);

 protected:
  String GetDisplayName() override { return Name; }
};

class TFieldDefs : public TOwnedCollection {
  ZEL_DECLARE_CLASS(TFieldDefs, TOwnedCollection)
  explicit TFieldDefs(TPersistent* AOwner) : TOwnedCollection(AOwner, TFieldDef::StaticClass()) {}
  TFieldDef* Items(Integer Index) const { return static_cast<TFieldDef*>(TCollection::Items(Index)); }
  TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(Add()); }
  void Add(const String& Name, TFieldType DataType, Integer Size = 0, Boolean Required = false);
  TFieldDef* Find(const String& Name) const;
  using TCollection::Add;
};

// Parameters of queries and stored procedures.
class TParam : public TCollectionItem {
  ZEL_DECLARE_CLASS(TParam, TCollectionItem)
  using TCtorArg = TCollection*;
  explicit TParam(TCollection* Collection) : TCollectionItem(Collection) {}
  static void RegisterMembers();
  String Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptUnknown;
  Integer Size = 0;

 protected:
  String GetDisplayName() override { return Name; }
};
// The names of the ":Name" parameters of an SQL text, in order, each once; "::"
// is a literal colon and quoted text holds no parameters.
std::vector<String> ParamNamesOfSQL(const String& SQL);

class TParams : public TOwnedCollection {
  ZEL_DECLARE_CLASS(TParams, TOwnedCollection)
  explicit TParams(TPersistent* AOwner) : TOwnedCollection(AOwner, TParam::StaticClass()) {}
  TParam* Items(Integer Index) const { return static_cast<TParam*>(TCollection::Items(Index)); }
  TParam* FindParam(const String& Name) const;
  // EDatabaseError "Parameter '%s' not found".
  TParam* ParamByName(const String& Name) const;
  // Replaces the list with the ":Name" parameters of an SQL text, in order, keeping
  // the settings of parameters that stay.
  void ParseSQL(const String& SQL);
};

// ---- Data sets ------------------------------------------------------------------------------------------
class TDataSet : public TComponent {
  ZEL_DECLARE_CLASS(TDataSet, TComponent)
  using TCtorArg = TComponent*;
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;
  void BeforeDestruction() override;
  static void RegisterMembers();

  Boolean GetActive() const { return FState != dsInactive && FState != dsOpening; }
  Boolean Active() const { return GetActive(); }
  void SetActive(Boolean Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }
  TFields* Fields() const { return FFields; }
  Integer FieldCount() const { return FFields->Count(); }
  TFieldDefs* GetFieldDefs() const { return FFieldDefs; }
  void SetFieldDefs(TFieldDefs* Value) { FFieldDefs->Assign(Value); }
  TField* FindField(const String& FieldName) const { return FFields->FindField(FieldName); }
  TField* FieldByName(const String& FieldName) const { return FFields->FieldByName(FieldName); }
  // True when the fields were made from the field definitions at opening.
  Boolean DefaultFields() const { return FDefaultFields; }

  Boolean Bof() const { return FBof; }
  Boolean Eof() const { return FEof; }
  Boolean IsEmpty() { return GetRecordCount() == 0; }
  virtual Integer GetRecordCount();
  virtual Boolean GetCanModify();
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  Integer MoveBy(Integer Distance);
  void Insert();
  void Append();
  void Edit();
  void Delete();
  void Post();
  void Cancel();
  void Refresh();
  void CheckBrowseMode();
  void UpdateRecord();
  void DisableControls();
  void EnableControls();
  Boolean ControlsDisabled() const { return FDisableCount > 0; }

  Boolean AutoCalcFields = true;
  String GetFilter() const { return FFilter; }
  void SetFilter(const String& Value);
  Boolean GetFiltered() const { return FFiltered; }
  void SetFiltered(Boolean Value);
  TFilterOptions FilterOptions;

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit,
      AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll,
      AfterScroll, BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;
  TFilterRecordEvent OnFilterRecord;

  // Sends Event to every data source and so to every link (nothing while controls are disabled,
  // except state changes, which are sent once controls are enabled again).
  void DataEvent(TDataEvent Event, NativeInt Info);
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Opens the cursor. This unit's data sets need a database for it and raise; one
  // that returns opens empty.
  virtual void InternalOpen();
  virtual void InternalClose() {}
  // Adds the definitions of the fields a newly opened data set has.
  virtual void InternalInitFieldDefs() {}
  void SetState(TDataSetState Value);
  void CheckActive() const;
  void CheckInactive() const;
  void CheckCanModify();
  // The name used in errors and the text of the engine a descendant would need.
  virtual String EngineName() const;

  TDataSetState FState = dsInactive;
  Boolean FStreamedActive = false;

 private:
  friend class TDataSource;
  friend class TField;
  void OpenCursor();
  void CloseCursor();
  void DestroyFields();
  void Scrolled();
  TFields* FFields;
  TFieldDefs* FFieldDefs;
  std::vector<TDataSource*> FDataSources;
  Boolean FDefaultFields = false;
  Boolean FBof = true, FEof = true;
  Integer FDisableCount = 0;
  Boolean FStateChangedWhileDisabled = false;
  String FFilter;
  Boolean FFiltered = false;
};

// A component that answers a database connection.
class TCustomConnection : public TComponent {
  ZEL_DECLARE_CLASS(TCustomConnection, TComponent)
  using TCtorArg = TComponent*;
  explicit TCustomConnection(TComponent* AOwner) : TComponent(AOwner) {}
  static void RegisterMembers();
  Boolean GetConnected() const { return FConnected; }
  // Connecting needs a database engine: EDatabaseError. Disconnecting always works.
  void SetConnected(Boolean Value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  Boolean LoginPrompt = true;
  TNotifyEvent AfterConnect, BeforeConnect, AfterDisconnect, BeforeDisconnect;
  TLoginEvent OnLogin;

 protected:
  void Loaded() override;
  virtual void DoConnect();
  virtual void DoDisconnect() {}
  Boolean FConnected = false, FStreamedConnected = false;
};

// ---- Data sources and links -------------------------------------------------------------------------------
class TDataSource : public TComponent {
  ZEL_DECLARE_CLASS(TDataSource, TComponent)
  using TCtorArg = TComponent*;
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;
  static void RegisterMembers();
  TDataSet* GetDataSet() const { return FDataSet; }
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  Boolean GetEnabled() const { return FEnabled; }
  void SetEnabled(Boolean Value);
  Boolean AutoEdit = true;
  TDataSetState State() const { return FState; }
  // Puts the data set into edit mode when AutoEdit allows it and it is browsing.
  void Edit();
  Boolean IsLinkedTo(TDataSet* ADataSet) const;
  Integer LinkCount() const { return static_cast<Integer>(FDataLinks.size()); }

  TNotifyEvent OnStateChange, OnUpdateData;
  TDataChangeEvent OnDataChange;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent Event, NativeInt Info);
  void UpdateState();
  TDataSet* FDataSet = nullptr;
  Boolean FEnabled = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

// What a data-aware control holds of its data source; the control overrides the
// virtual steps (or, for field links, sets the events).
class TDataLink : public TPersistent {
  ZEL_DECLARE_CLASS(TDataLink, TPersistent)
  TDataLink() = default;
  ~TDataLink() override;
  TDataSource* GetDataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const;
  Boolean Active() const { return FActive; }
  Boolean Editing() const { return FEditing; }
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value);
  // Asks the data source to edit; answers whether the link is editing now.
  Boolean Edit();
  void UpdateRecord();
  Integer RecordCount();

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField*) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent Event, NativeInt Info);
  void UpdateState();
  void SetActive(Boolean Value);
  void SetEditing(Boolean Value);
  TDataSource* FDataSource = nullptr;
  Boolean FActive = false, FEditing = false, FReadOnly = false, FUpdating = false;
};

class TFieldDataLink : public TDataLink {
  ZEL_DECLARE_CLASS(TFieldDataLink, TDataLink)
  TFieldDataLink() = default;
  TField* Field() const { return FField; }
  String GetFieldName() const { return FFieldName; }
  // While the link is active an unknown name raises EDatabaseError and the link
  // keeps its field.
  void SetFieldName(const String& Value);
  TComponent* Control = nullptr;
  Boolean GetModified() const { return FModified; }
  Boolean CanModify();
  Boolean Edit();
  void Modified() { FModified = true; }
  // Gives the control the field's value again (Escape in an edit).
  void Reset();

  TNotifyEvent OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField* Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  void UpdateField(Boolean RaiseUnknown);
  void SetField(TField* Value);
  TField* FField = nullptr;
  String FFieldName;
  Boolean FModified = false;
};

// Registers the unit's classes with the streaming system.
void DB_Initialize();
