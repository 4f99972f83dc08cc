// The platform's DBTables unit: the data sets, databases and sessions of the
// desktop database engine, and the batch mover and update objects that work on
// them.
//
// There is no such engine in this system. The components keep every setting a
// form gives them (and stream it), but opening a table, query or stored
// procedure, connecting a database, starting a session and executing a batch move
// or a query raise EDatabaseError.
#pragma once

#include "platform/gui/DB.h"

// The order of the values must match the name list in DBTables_Initialize. The same holds for the
// enums below.
enum TTableType : Byte { ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII };
enum TUpdateMode : Byte { upWhereAll, upWhereChanged, upWhereKeyOnly };
enum TTransIsolation : Byte { tiDirtyRead, tiReadCommitted, tiRepeatableRead };
enum TParamBindMode : Byte { pbByName, pbByNumber };
enum TBatchMode : Byte { batAppend, batUpdate, batAppendUpdate, batDelete, batCopy };
// Also used as an array index in TUpdateSQL, so a new kind would need a larger FSQL there.
enum TUpdateKind : Byte { ukModify, ukInsert, ukDelete };
// Handlers of the two update events receive it by reference, so they answer by changing it.
enum TUpdateAction : Byte { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

// Each event type gives its signature twice, as a Pascal declaration for the type information and
// as a C++ function type. A change to one needs the same change to the other, and a "var"
// parameter is a reference in C++.
ZEL_EVENT_TYPE(TUpdateErrorEvent,
               u"procedure(DataSet: TDataSet; E: EDatabaseError; UpdateKind: TUpdateKind; var UpdateAction: TUpdateAction) of object",
               void(TDataSet* DataSet, EDatabaseError* E, TUpdateKind UpdateKind, TUpdateAction& UpdateAction))
ZEL_EVENT_TYPE(TUpdateRecordEvent,
               u"procedure(DataSet: TDataSet; UpdateKind: TUpdateKind; var UpdateAction: TUpdateAction) of object",
               void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction))
ZEL_EVENT_TYPE(TPasswordEvent, u"procedure(Sender: TObject; var Continue: Boolean) of object",
               void(TObject* Sender, Boolean& Continue))
ZEL_EVENT_TYPE(TDatabaseLoginEvent, u"procedure(Database: TDatabase; LoginParams: TStrings) of object",
               void(TObject* Database, TStrings* LoginParams))

class TSession : public TComponent {
  ZEL_DECLARE_CLASS(TSession, TComponent)
  using TCtorArg = TComponent*;
  explicit TSession(TComponent* AOwner) : TComponent(AOwner) {}
  static void RegisterMembers();
  // Reports the real state. A value noted during loading is not visible here until Loaded has
  // tried it.
  Boolean GetActive() const { return FActive; }
  // Starting a session needs the engine: EDatabaseError.
  void SetActive(Boolean Value);
  // Plain settings, read and written without any check.
  Boolean AutoSessionName = false, KeepConnections = true, SQLHourGlass = true;
  String NetFileDir, PrivateDir, SessionName;
  TPasswordEvent OnPassword;
  TNotifyEvent OnStartup;

 protected:
  // Tries the start that was put off while the form was read.
  void Loaded() override;

 private:
  // FStreamedActive holds the Active value read from a form until Loaded uses it. FActive is the
  // state that GetActive returns.
  Boolean FActive = false, FStreamedActive = false;
};

class TDatabase : public TCustomConnection {
  ZEL_DECLARE_CLASS(TDatabase, TCustomConnection)
  using TCtorArg = TComponent*;
  explicit TDatabase(TComponent* AOwner);
  ~TDatabase() override;
  static void RegisterMembers();
  // Only DatabaseName is read by DoConnect. The other names are kept for the form.
  String AliasName, DatabaseName, DriverName, SessionName;
  Boolean Exclusive = false, HandleShared = false, KeepConnection = true, ReadOnly = false;
  TTransIsolation TransIsolation = tiReadCommitted;
  // Hands out the database's own list: the caller may edit it but must not free it.
  TStrings* GetParams() const { return FParams; }
  // Copies the strings, so the caller keeps its list and FParams stays the same object.
  void SetParams(TStrings* Value) { FParams->Assign(Value); }
  TDatabaseLoginEvent OnLogin;

 protected:
  // Raises on each call, first for an empty DatabaseName.
  void DoConnect() override;

 private:
  // Owned, and never null between constructor and destructor.
  TStringList* FParams;
};

// Common base that lets a data set refer to an update object without knowing its kind. TUpdateSQL
// is the one defined here.
class TDataSetUpdateObject : public TComponent {
  ZEL_DECLARE_CLASS(TDataSetUpdateObject, TComponent)
  using TCtorArg = TComponent*;
  explicit TDataSetUpdateObject(TComponent* AOwner) : TComponent(AOwner) {}
  // Empty, because this class has no properties of its own to publish.
  static void RegisterMembers() {}
};

// The data sets of the engine.
class TBDEDataSet : public TDataSet {
  ZEL_DECLARE_CLASS(TBDEDataSet, TDataSet)
  using TCtorArg = TComponent*;
  explicit TBDEDataSet(TComponent* AOwner) : TDataSet(AOwner) {}
  // Empty on purpose: the concrete classes publish these members through the templates in the
  // source file.
  static void RegisterMembers() {}
  Boolean GetCachedUpdates() const { return FCachedUpdates; }
  // Only allowed while the data set is closed, unless the value stays the same.
  void SetCachedUpdates(Boolean Value);
  TDataSetUpdateObject* GetUpdateObject() const { return FUpdateObject; }
  void SetUpdateObject(TDataSetUpdateObject* Value);
  Boolean ObjectView = false;
  TUpdateErrorEvent OnUpdateError;
  TUpdateRecordEvent OnUpdateRecord;

 protected:
  // Clears FUpdateObject when that object is removed.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  String EngineName() const override { return u"the desktop database engine"; }

 private:
  Boolean FCachedUpdates = false;
  // Not owned. It is either null or an object that has been asked for a free notification.
  TDataSetUpdateObject* FUpdateObject = nullptr;
};

// Adds the names that tie a data set to a database and a session. They are looked up by nothing
// here, just stored and announced.
class TDBDataSet : public TBDEDataSet {
  ZEL_DECLARE_CLASS(TDBDataSet, TBDEDataSet)
  using TCtorArg = TComponent*;
  explicit TDBDataSet(TComponent* AOwner) : TBDEDataSet(AOwner) {}
  static void RegisterMembers() {}
  String GetDatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& Value);
  String GetSessionName() const { return FSessionName; }
  void SetSessionName(const String& Value);

 protected:
  // Written through the setters, which check that the data set is closed and send a property
  // change. A derived class that assigns them directly skips both.
  String FDatabaseName, FSessionName;
};

class TTable : public TDBDataSet {
  ZEL_DECLARE_CLASS(TTable, TDBDataSet)
  using TCtorArg = TComponent*;
  explicit TTable(TComponent* AOwner) : TDBDataSet(AOwner) {}
  static void RegisterMembers();
  String GetTableName() const { return FTableName; }
  // Raises if the name differs and the table is open.
  void SetTableName(const String& Value);
  TTableType GetTableType() const { return FTableType; }
  void SetTableType(TTableType Value);
  Boolean GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(Boolean Value);
  Boolean AutoRefresh = false, DefaultIndex = true, Exclusive = false, StoreDefs = false;
  // Tells the streaming system whether to write FieldDefs. It follows StoreDefs alone, not whether
  // there are any definitions.
  Boolean IsFieldDefsStored() const { return StoreDefs; }
  String IndexFieldNames, IndexName, MasterFields;
  TDataSource* GetMasterSource() const { return FMasterSource; }
  // Refuses a source that shows this same table.
  void SetMasterSource(TDataSource* Value);
  TUpdateMode UpdateMode = upWhereAll;

 protected:
  void InternalOpen() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  String FTableName;
  TTableType FTableType = ttDefault;
  Boolean FReadOnly = false;
  TDataSource* FMasterSource = nullptr;
};

class TQuery : public TDBDataSet {
  ZEL_DECLARE_CLASS(TQuery, TDBDataSet)
  using TCtorArg = TComponent*;
  explicit TQuery(TComponent* AOwner);
  ~TQuery() override;
  static void RegisterMembers();
  // Editing this list has the same effect as SetSQL, since both reach SQLChanged through the
  // list's change event.
  TStrings* GetSQL() const { return FSQL; }
  void SetSQL(TStrings* Value) { FSQL->Assign(Value); }
  TParams* GetParams() const { return FParams; }
  void SetParams(TParams* Value) { FParams->Assign(Value); }
  Boolean GetParamCheck() const { return FParamCheck; }
  // Takes effect at the next change of the text. Turning it on does not parse the text that is
  // already there.
  void SetParamCheck(Boolean Value) { FParamCheck = Value; }
  TDataSource* GetDataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  Boolean Constrained = false, RequestLive = false, UniDirectional = false;
  TUpdateMode UpdateMode = upWhereAll;
  // Runs a statement that gives no result set: EDatabaseError without the engine.
  void ExecSQL();

 protected:
  void InternalOpen() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Change handler of FSQL: closes the query and, if allowed, rebuilds the parameters.
  void SQLChanged(TObject* Sender);
  // FSQL and FParams are initialized in this order and freed by the destructor.
  TStringList* FSQL;
  TParams* FParams;
  Boolean FParamCheck = true;
  TDataSource* FDataSource = nullptr;
};

class TStoredProc : public TDBDataSet {
  ZEL_DECLARE_CLASS(TStoredProc, TDBDataSet)
  using TCtorArg = TComponent*;
  explicit TStoredProc(TComponent* AOwner);
  ~TStoredProc() override;
  static void RegisterMembers();
  String StoredProcName;
  Word Overload = 0;
  TParamBindMode ParamBindMode = pbByName;
  TParams* GetParams() const { return FParams; }
  void SetParams(TParams* Value) { FParams->Assign(Value); }
  // Needs a closed data set, then raises as InternalOpen does.
  void ExecProc();

 protected:
  void InternalOpen() override;

 private:
  TParams* FParams;
};

// A table whose records come from a field of another data set, so it has no table name or database
// name of its own.
class TNestedTable : public TBDEDataSet {
  ZEL_DECLARE_CLASS(TNestedTable, TBDEDataSet)
  using TCtorArg = TComponent*;
  explicit TNestedTable(TComponent* AOwner) : TBDEDataSet(AOwner) {}
  static void RegisterMembers();
  // The field of a parent data set whose nested records this table shows.
  TField* GetDataSetField() const { return FDataSetField; }
  void SetDataSetField(TField* Value);
  Boolean AutoRefresh = false;

 protected:
  void InternalOpen() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Not owned. Null means that the table cannot be opened, and InternalOpen says so.
  TField* FDataSetField = nullptr;
};

class TBatchMove : public TComponent {
  ZEL_DECLARE_CLASS(TBatchMove, TComponent)
  using TCtorArg = TComponent*;
  explicit TBatchMove(TComponent* AOwner);
  ~TBatchMove() override;
  static void RegisterMembers();
  TBDEDataSet* GetSource() const { return FSource; }
  // Keeps a link only, and null clears it. The source may be open or closed at this point, as
  // Execute opens it.
  void SetSource(TBDEDataSet* Value);
  TTable* GetDestination() const { return FDestination; }
  void SetDestination(TTable* Value);
  TStrings* GetMappings() const { return FMappings; }
  void SetMappings(TStrings* Value) { FMappings->Assign(Value); }
  Boolean AbortOnKeyViol = true, AbortOnProblem = true, Transliterate = true;
  String ChangedTableName, KeyViolTableName, ProblemTableName;
  // Both are stored settings, and Execute does not change RecordCount.
  LongInt CommitCount = 0, RecordCount = 0;
  TBatchMode Mode = batAppend;
  // Moves the records: EDatabaseError (no source or destination, or no engine).
  void Execute();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TBDEDataSet* FSource = nullptr;
  TTable* FDestination = nullptr;
  TStringList* FMappings;
};

class TUpdateSQL : public TDataSetUpdateObject {
  ZEL_DECLARE_CLASS(TUpdateSQL, TDataSetUpdateObject)
  using TCtorArg = TComponent*;
  explicit TUpdateSQL(TComponent* AOwner);
  ~TUpdateSQL() override;
  static void RegisterMembers();
  // Kind is used as an index without a check, so it has to be one of the three enum values. The
  // list returned still belongs to this object.
  TStrings* GetSQL(TUpdateKind Kind) const { return FSQL[Kind]; }
  TStrings* GetModifySQL() const { return FSQL[ukModify]; }
  void SetModifySQL(TStrings* Value) { FSQL[ukModify]->Assign(Value); }
  TStrings* GetInsertSQL() const { return FSQL[ukInsert]; }
  void SetInsertSQL(TStrings* Value) { FSQL[ukInsert]->Assign(Value); }
  TStrings* GetDeleteSQL() const { return FSQL[ukDelete]; }
  void SetDeleteSQL(TStrings* Value) { FSQL[ukDelete]->Assign(Value); }

 private:
  // One owned list for each TUpdateKind, all three made in the constructor.
  TStringList* FSQL[3];
};

// Registers the unit's classes with the streaming system.
void DBTables_Initialize();
