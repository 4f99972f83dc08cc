/*
 * Keeps the settings of the engine's components and turns attempts to use the engine into database
 * errors. The property tables built in the RegisterMembers methods let the streaming system read
 * and write the settings, and three templates hold the part that the data sets have in common.
 * Setters that link to another component ask it for a free notification, and the matching
 * Notification override clears the pointer when that component goes away. Opening or executing a
 * data set leads to its InternalOpen, which checks for a missing setting before it reports the
 * missing engine. DBTables_Initialize registers the enum names and the concrete classes.
 */
#include "platform/gui/DBTables.h"

#include "platform/rtl/TypInfo.h"

// The second argument is the unit name, and it is the same string that DBTables_Initialize passes
// with the enum types.
ZEL_IMPLEMENT_CLASS(TSession, u"DBTables")
ZEL_IMPLEMENT_CLASS(TDatabase, u"DBTables")
ZEL_IMPLEMENT_CLASS(TDataSetUpdateObject, u"DBTables")
ZEL_IMPLEMENT_CLASS(TBDEDataSet, u"DBTables")
ZEL_IMPLEMENT_CLASS(TDBDataSet, u"DBTables")
ZEL_IMPLEMENT_CLASS(TTable, u"DBTables")
ZEL_IMPLEMENT_CLASS(TQuery, u"DBTables")
ZEL_IMPLEMENT_CLASS(TStoredProc, u"DBTables")
ZEL_IMPLEMENT_CLASS(TNestedTable, u"DBTables")
ZEL_IMPLEMENT_CLASS(TBatchMove, u"DBTables")
ZEL_IMPLEMENT_CLASS(TUpdateSQL, u"DBTables")

namespace {
// Tail of the error messages below. It follows a colon, so it starts in lower case: a table named
// Orders gives "Cannot open table 'Orders': the desktop database engine is not available".
const String SNoEngine = u"the desktop database engine is not available";

// Adds the members inherited from TDataSet to the property table of T. TBDEDataSet and TDBDataSet
// register nothing themselves, so a new concrete data set has to call one of these templates to
// publish the inherited members.
template <class T>
void PublishDataSetEvents(Published<T>& P) {
  // Where the same member pointer is given twice, as for AutoCalcFields, the property reads and
  // writes the field directly. The other pairs go through a getter and a setter.
  P.Property(u"Active", &TDataSet::GetActive, &TDataSet::SetActive, Default(false))
      .Property(u"AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::AutoCalcFields, Default(true))
      .Property(u"Filter", &TDataSet::GetFilter, &TDataSet::SetFilter)
      .Property(u"Filtered", &TDataSet::GetFiltered, &TDataSet::SetFiltered, Default(false))
      .Property(u"FilterOptions", &TDataSet::FilterOptions, &TDataSet::FilterOptions, Default(TFilterOptions{}))
      .Event(u"BeforeOpen", &TDataSet::BeforeOpen)
      .Event(u"AfterOpen", &TDataSet::AfterOpen)
      .Event(u"BeforeClose", &TDataSet::BeforeClose)
      .Event(u"AfterClose", &TDataSet::AfterClose)
      .Event(u"BeforeInsert", &TDataSet::BeforeInsert)
      .Event(u"AfterInsert", &TDataSet::AfterInsert)
      .Event(u"BeforeEdit", &TDataSet::BeforeEdit)
      .Event(u"AfterEdit", &TDataSet::AfterEdit)
      .Event(u"BeforePost", &TDataSet::BeforePost)
      .Event(u"AfterPost", &TDataSet::AfterPost)
      .Event(u"BeforeCancel", &TDataSet::BeforeCancel)
      .Event(u"AfterCancel", &TDataSet::AfterCancel)
      .Event(u"BeforeDelete", &TDataSet::BeforeDelete)
      .Event(u"AfterDelete", &TDataSet::AfterDelete)
      .Event(u"BeforeScroll", &TDataSet::BeforeScroll)
      .Event(u"AfterScroll", &TDataSet::AfterScroll)
      .Event(u"BeforeRefresh", &TDataSet::BeforeRefresh)
      .Event(u"AfterRefresh", &TDataSet::AfterRefresh)
      .Event(u"OnCalcFields", &TDataSet::OnCalcFields)
      .Event(u"OnDeleteError", &TDataSet::OnDeleteError)
      .Event(u"OnEditError", &TDataSet::OnEditError)
      .Event(u"OnFilterRecord", &TDataSet::OnFilterRecord)
      .Event(u"OnNewRecord", &TDataSet::OnNewRecord)
      .Event(u"OnPostError", &TDataSet::OnPostError);
}

// Second level of the chain: the TDataSet members first, then those that TBDEDataSet adds.
template <class T>
void PublishBDE(Published<T>& P) {
  PublishDataSetEvents(P);
  // Two of these setters do more than store: SetCachedUpdates first checks that the data set is
  // closed, and SetUpdateObject moves the free notification from the old object to the new one.
  P.Property(u"CachedUpdates", &TBDEDataSet::GetCachedUpdates, &TBDEDataSet::SetCachedUpdates, Default(false))
      .Property(u"ObjectView", &TBDEDataSet::ObjectView, &TBDEDataSet::ObjectView, Default(false))
      .Property(u"UpdateObject", &TBDEDataSet::GetUpdateObject, &TBDEDataSet::SetUpdateObject)
      .Event(u"OnUpdateError", &TBDEDataSet::OnUpdateError)
      .Event(u"OnUpdateRecord", &TBDEDataSet::OnUpdateRecord);
}

// Top level of the chain, for TTable, TQuery and TStoredProc. One call is enough, because it calls
// PublishBDE, which in turn calls PublishDataSetEvents.
template <class T>
void PublishDBDataSet(Published<T>& P) {
  PublishBDE(P);
  P.Property(u"DatabaseName", &TDBDataSet::GetDatabaseName, &TDBDataSet::SetDatabaseName)
      .Property(u"SessionName", &TDBDataSet::GetSessionName, &TDBDataSet::SetSessionName);
}
}  // namespace

// ---- TSession and TDatabase ---------------------------------------------------------------------------------
void TSession::RegisterMembers() {
  // The Default values repeat the initializers in the header, such as true for KeepConnections and
  // false for Active. Keep the two in step, because a form normally leaves out a property that is
  // at its default, and the reader then gets the initializer's value.
  Published<TSession>()
      .Property(u"Active", &TSession::GetActive, &TSession::SetActive, Default(false))
      .Property(u"AutoSessionName", &TSession::AutoSessionName, &TSession::AutoSessionName, Default(false))
      .Property(u"KeepConnections", &TSession::KeepConnections, &TSession::KeepConnections, Default(true))
      .Property(u"NetFileDir", &TSession::NetFileDir, &TSession::NetFileDir)
      .Property(u"PrivateDir", &TSession::PrivateDir, &TSession::PrivateDir)
      .Property(u"SessionName", &TSession::SessionName, &TSession::SessionName)
      .Property(u"SQLHourGlass", &TSession::SQLHourGlass, &TSession::SQLHourGlass, Default(true))
      .Event(u"OnPassword", &TSession::OnPassword)
      .Event(u"OnStartup", &TSession::OnStartup);
}

void TSession::SetActive(Boolean Value) {
  // While a form is being read the other properties and OnStartup may not be set yet, so the wish
  // is only noted. Loaded acts on it later.
  if (FComponentState.Contains(csLoading) || FComponentState.Contains(csReading)) {
    FStreamedActive = Value;
    return;
  }
  if (Value == FActive) return;
  if (Value) {
    // The handler runs before the error is raised, so its effects stay even though the session
    // does not start.
    if (OnStartup) OnStartup(this);
    // DatabaseError raises, so nothing below it runs for a true Value and FActive stays false.
    DatabaseError(u"Cannot start the session: " + SNoEngine, this);
  }
  FActive = false;
}

// Carries out the Active setting that SetActive put off during loading.
void TSession::Loaded() {
  // The inherited call comes first because it ends the loading state. Before that, SetActive would
  // only note the value again.
  TComponent::Loaded();
  if (!FStreamedActive) return;
  // Cleared before the attempt, so that a later call of Loaded does not try again, even if this
  // one raises.
  FStreamedActive = false;
  try {
    SetActive(true);
  } catch (const Exception&) {
    // In the designer a form must still open when its session cannot start, so the error is
    // dropped there. In a running program it goes on to whoever loads the form.
    if (!FComponentState.Contains(csDesigning)) throw;
  }
}

// The database owns its parameter list: it is made here, filled by copying in SetParams and freed
// in the destructor.
TDatabase::TDatabase(TComponent* AOwner) : TCustomConnection(AOwner), FParams(new TStringList) {}
TDatabase::~TDatabase() { delete FParams; }

void TDatabase::RegisterMembers() {
  // Connected, LoginPrompt and the four connect and disconnect events are members of
  // TCustomConnection and are named from there. OnLogin and the other properties are TDatabase's
  // own.
  Published<TDatabase>()
      .Property(u"AliasName", &TDatabase::AliasName, &TDatabase::AliasName)
      .Property(u"Connected", &TCustomConnection::GetConnected, &TCustomConnection::SetConnected, Default(false))
      .Property(u"DatabaseName", &TDatabase::DatabaseName, &TDatabase::DatabaseName)
      .Property(u"DriverName", &TDatabase::DriverName, &TDatabase::DriverName)
      .Property(u"Exclusive", &TDatabase::Exclusive, &TDatabase::Exclusive, Default(false))
      .Property(u"HandleShared", &TDatabase::HandleShared, &TDatabase::HandleShared, Default(false))
      .Property(u"KeepConnection", &TDatabase::KeepConnection, &TDatabase::KeepConnection, Default(true))
      .Property(u"LoginPrompt", &TCustomConnection::LoginPrompt, &TCustomConnection::LoginPrompt, Default(true))
      .Property(u"Params", &TDatabase::GetParams, &TDatabase::SetParams)
      .Property(u"ReadOnly", &TDatabase::ReadOnly, &TDatabase::ReadOnly, Default(false))
      .Property(u"SessionName", &TDatabase::SessionName, &TDatabase::SessionName)
      .Property(u"TransIsolation", &TDatabase::TransIsolation, &TDatabase::TransIsolation, Default(tiReadCommitted))
      .Event(u"AfterConnect", &TCustomConnection::AfterConnect)
      .Event(u"AfterDisconnect", &TCustomConnection::AfterDisconnect)
      .Event(u"BeforeConnect", &TCustomConnection::BeforeConnect)
      .Event(u"BeforeDisconnect", &TCustomConnection::BeforeDisconnect)
      .Event(u"OnLogin", &TDatabase::OnLogin);
}

// Ends in an exception on both paths. The empty name is tested first because the second message
// quotes the name, and no else is needed since DatabaseError does not return.
void TDatabase::DoConnect() {
  if (DatabaseName.empty()) DatabaseError(u"Missing DatabaseName property", this);
  DatabaseError(u"Cannot connect to database '" + DatabaseName + u"': " + SNoEngine, this);
}

// ---- TBDEDataSet and TDBDataSet -----------------------------------------------------------------------------
void TBDEDataSet::SetCachedUpdates(Boolean Value) {
  // Leaves before the check below, so giving an open data set the value it already has raises
  // nothing.
  if (Value == FCachedUpdates) return;
  // The check comes before the store, so a refused change leaves the old value in place.
  CheckInactive();
  FCachedUpdates = Value;
}
// Links to an update object without owning it. Null is allowed and just removes the link.
void TBDEDataSet::SetUpdateObject(TDataSetUpdateObject* Value) {
  if (Value == FUpdateObject) return;
  // The old object has to be told while FUpdateObject still points to it. Otherwise it would go on
  // notifying a data set that no longer uses it.
  if (FUpdateObject) FUpdateObject->RemoveFreeNotification(this);
  FUpdateObject = Value;
  if (Value) Value->FreeNotification(this);
}
// Called when another component is inserted or removed. Derived classes must call it from their
// own override, or FUpdateObject would keep pointing to a freed object.
void TBDEDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FUpdateObject) FUpdateObject = nullptr;
}

// An unchanged name returns at once. A new one is accepted only while the data set is closed,
// since an open one would belong to the old database.
void TDBDataSet::SetDatabaseName(const String& Value) {
  if (Value == FDatabaseName) return;
  CheckInactive();
  FDatabaseName = Value;
  // Sent after the store, so that a listener that reads the property back gets the new name.
  DataEvent(dePropertyChange, 0);
}
// Follows the same order as SetDatabaseName: compare, check, store, then tell the listeners.
void TDBDataSet::SetSessionName(const String& Value) {
  if (Value == FSessionName) return;
  CheckInactive();
  FSessionName = Value;
  DataEvent(dePropertyChange, 0);
}

// ---- TTable -------------------------------------------------------------------------------------------------
void TTable::RegisterMembers() {
  // A named object is needed here, unlike the temporary in TSession, because the templates take it
  // by non-const reference.
  Published<TTable> P;
  PublishDBDataSet(P);
  // FieldDefs is streamed only if IsFieldDefsStored returns true, which it does when StoreDefs is
  // set. With the default of false the field definitions stay out of the form.
  P.Property(u"AutoRefresh", &TTable::AutoRefresh, &TTable::AutoRefresh, Default(false))
      .Property(u"DefaultIndex", &TTable::DefaultIndex, &TTable::DefaultIndex, Default(true))
      .Property(u"Exclusive", &TTable::Exclusive, &TTable::Exclusive, Default(false))
      .Property(u"FieldDefs", &TDataSet::GetFieldDefs, &TDataSet::SetFieldDefs, Stored(&TTable::IsFieldDefsStored))
      .Property(u"IndexFieldNames", &TTable::IndexFieldNames, &TTable::IndexFieldNames)
      .Property(u"IndexName", &TTable::IndexName, &TTable::IndexName)
      .Property(u"MasterFields", &TTable::MasterFields, &TTable::MasterFields)
      .Property(u"MasterSource", &TTable::GetMasterSource, &TTable::SetMasterSource)
      .Property(u"ReadOnly", &TTable::GetReadOnly, &TTable::SetReadOnly, Default(false))
      .Property(u"StoreDefs", &TTable::StoreDefs, &TTable::StoreDefs, Default(false))
      .Property(u"TableName", &TTable::GetTableName, &TTable::SetTableName)
      .Property(u"TableType", &TTable::GetTableType, &TTable::SetTableType, Default(ttDefault))
      .Property(u"UpdateMode", &TTable::UpdateMode, &TTable::UpdateMode, Default(upWhereAll));
}

void TTable::SetTableName(const String& Value) {
  if (Value == FTableName) return;
  // Comes after the comparison, so assigning the current name to an open table passes, while a
  // different name is refused and FTableName stays as it was.
  CheckInactive();
  FTableName = Value;
  DataEvent(dePropertyChange, 0);
}
// There is no comparison first, so the check runs even when the value is the one already set.
void TTable::SetTableType(TTableType Value) {
  CheckInactive();
  FTableType = Value;
}
void TTable::SetReadOnly(Boolean Value) {
  CheckInactive();
  FReadOnly = Value;
}
// Sets the data source of the master table. The table does not own it, and null removes the link.
void TTable::SetMasterSource(TDataSource* Value) {
  if (Value == FMasterSource) return;
  // A table whose master source shows the table itself would be its own master. The test runs
  // before anything is changed, so after the error the old link and its notification are still in
  // place.
  if (Value && Value->DataSet() == this) DatabaseError(u"Circular datalinks are not allowed", this);
  if (FMasterSource) FMasterSource->RemoveFreeNotification(this);
  FMasterSource = Value;
  if (Value) Value->FreeNotification(this);
}
// The inherited call looks after FUpdateObject, and this level looks after FMasterSource.
void TTable::Notification(TComponent* AComponent, TOperation Operation) {
  TDBDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMasterSource) FMasterSource = nullptr;
}
void TTable::InternalOpen() {
  // Tested first, so that a forgotten property is reported as such and not as a missing engine.
  if (FTableName.empty()) DatabaseError(u"Missing TableName property", this);
  DatabaseError(u"Cannot open table '" + FTableName + u"': " + SNoEngine, this);
}

// ---- TQuery -------------------------------------------------------------------------------------------------
TQuery::TQuery(TComponent* AOwner) : TDBDataSet(AOwner), FSQL(new TStringList), FParams(new TParams(this)) {
  // Bound in the body, when both FSQL and FParams exist, because SQLChanged uses the two of them.
  FSQL->SetOnChange(Bind(this, &TQuery::SQLChanged));
}
// Both objects belong to the query. DataSource does not, so it is left alone.
TQuery::~TQuery() {
  delete FParams;
  delete FSQL;
}

void TQuery::RegisterMembers() {
  Published<TQuery> P;
  PublishDBDataSet(P);
  P.Property(u"Constrained", &TQuery::Constrained, &TQuery::Constrained, Default(false))
      .Property(u"DataSource", &TQuery::GetDataSource, &TQuery::SetDataSource)
      .Property(u"ParamCheck", &TQuery::GetParamCheck, &TQuery::SetParamCheck, Default(true))
      .Property(u"RequestLive", &TQuery::RequestLive, &TQuery::RequestLive, Default(false))
      .Property(u"SQL", &TQuery::GetSQL, &TQuery::SetSQL)
      .Property(u"Params", &TQuery::GetParams, &TQuery::SetParams)
      .Property(u"UniDirectional", &TQuery::UniDirectional, &TQuery::UniDirectional, Default(false))
      .Property(u"UpdateMode", &TQuery::UpdateMode, &TQuery::UpdateMode, Default(upWhereAll));
}

// Runs on a change of FSQL, whether it comes through SetSQL or from a caller that edits the list
// returned by GetSQL.
void TQuery::SQLChanged(TObject*) {
  // An open result belongs to the old text, so it is closed before the parameters are rebuilt.
  if (Active()) Close();
  // The parameters follow the text (except while a form gives them with it).
  if (FParamCheck && !FComponentState.Contains(csReading) && !FComponentState.Contains(csLoading))
    FParams->ParseSQL(FSQL->GetText());
}

// Same order as TTable::SetMasterSource: the comparison and the check for a loop come before the
// old link is given up.
void TQuery::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (Value && Value->DataSet() == this) DatabaseError(u"Circular datalinks are not allowed", this);
  if (FDataSource) FDataSource->RemoveFreeNotification(this);
  FDataSource = Value;
  if (Value) Value->FreeNotification(this);
}
void TQuery::Notification(TComponent* AComponent, TOperation Operation) {
  TDBDataSet::Notification(AComponent, Operation);
  // Without this the query would keep a pointer to a freed data source, and the next SetDataSource
  // would call RemoveFreeNotification on it.
  if (Operation == opRemove && AComponent == FDataSource) FDataSource = nullptr;
}
void TQuery::InternalOpen() {
  // The test counts lines, not characters, so a list that holds one blank line passes it and gets
  // the engine message below.
  if (FSQL->Count() == 0) DatabaseError(u"No SQL statement available", this);
  DatabaseError(u"Cannot run the query: " + SNoEngine, this);
}
// Shares InternalOpen with the opening of the query, so both report an empty statement and a
// missing engine with the same messages.
void TQuery::ExecSQL() {
  // An open query has to be closed by the caller first. It is not closed here.
  CheckInactive();
  InternalOpen();
}

// ---- TStoredProc and TNestedTable ---------------------------------------------------------------------------
TStoredProc::TStoredProc(TComponent* AOwner) : TDBDataSet(AOwner), FParams(new TParams(this)) {}
// Only the parameter collection is owned here. StoredProcName and the other settings are plain
// values.
TStoredProc::~TStoredProc() { delete FParams; }

void TStoredProc::RegisterMembers() {
  Published<TStoredProc> P;
  PublishDBDataSet(P);
  P.Property(u"Overload", &TStoredProc::Overload, &TStoredProc::Overload, Default(0))
      .Property(u"ParamBindMode", &TStoredProc::ParamBindMode, &TStoredProc::ParamBindMode, Default(pbByName))
      .Property(u"Params", &TStoredProc::GetParams, &TStoredProc::SetParams)
      .Property(u"StoredProcName", &TStoredProc::StoredProcName, &TStoredProc::StoredProcName);
}
void TStoredProc::InternalOpen() {
  // The name is needed for the second message, so an empty one is reported on its own.
  if (StoredProcName.empty()) DatabaseError(u"Missing StoredProcName property", this);
  DatabaseError(u"Cannot run stored procedure '" + StoredProcName + u"': " + SNoEngine, this);
}
// Works like TQuery::ExecSQL: the check for an open data set comes first, then InternalOpen raises
// the error that fits the settings.
void TStoredProc::ExecProc() {
  CheckInactive();
  InternalOpen();
}

void TNestedTable::RegisterMembers() {
  Published<TNestedTable> P;
  // This class derives from TBDEDataSet directly and has no database or session name, so it takes
  // the chain one level lower than TTable does.
  PublishBDE(P);
  P.Property(u"AutoRefresh", &TNestedTable::AutoRefresh, &TNestedTable::AutoRefresh, Default(false))
      .Property(u"DataSetField", &TNestedTable::GetDataSetField, &TNestedTable::SetDataSetField);
}
// Unlike the data source setters, this one also needs the table to be closed, since the field
// decides which records the table holds.
void TNestedTable::SetDataSetField(TField* Value) {
  if (Value == FDataSetField) return;
  CheckInactive();
  if (FDataSetField) FDataSetField->RemoveFreeNotification(this);
  FDataSetField = Value;
  if (Value) Value->FreeNotification(this);
}
void TNestedTable::Notification(TComponent* AComponent, TOperation Operation) {
  TBDEDataSet::Notification(AComponent, Operation);
  // A field can be freed before the table that uses it. Clearing the pointer makes a later open
  // report a missing DataSetField.
  if (Operation == opRemove && AComponent == FDataSetField) FDataSetField = nullptr;
}
void TNestedTable::InternalOpen() {
  if (!FDataSetField) DatabaseError(u"Missing DataSetField property", this);
  // The nested records come from the parent's current record; it has none.
  DatabaseError(u"Cannot open the nested table: " + SNoEngine, this);
}

// ---- TBatchMove ---------------------------------------------------------------------------------------------
TBatchMove::TBatchMove(TComponent* AOwner) : TComponent(AOwner), FMappings(new TStringList) {}
// Frees the mappings only. Source and Destination are links to components that others own.
TBatchMove::~TBatchMove() { delete FMappings; }

void TBatchMove::RegisterMembers() {
  // Mode, CommitCount and the other plain settings are stored for the form. Execute reads only
  // Source and Destination.
  Published<TBatchMove>()
      .Property(u"AbortOnKeyViol", &TBatchMove::AbortOnKeyViol, &TBatchMove::AbortOnKeyViol, Default(true))
      .Property(u"AbortOnProblem", &TBatchMove::AbortOnProblem, &TBatchMove::AbortOnProblem, Default(true))
      .Property(u"ChangedTableName", &TBatchMove::ChangedTableName, &TBatchMove::ChangedTableName)
      .Property(u"CommitCount", &TBatchMove::CommitCount, &TBatchMove::CommitCount, Default(0))
      .Property(u"Destination", &TBatchMove::GetDestination, &TBatchMove::SetDestination)
      .Property(u"KeyViolTableName", &TBatchMove::KeyViolTableName, &TBatchMove::KeyViolTableName)
      .Property(u"Mappings", &TBatchMove::GetMappings, &TBatchMove::SetMappings)
      .Property(u"Mode", &TBatchMove::Mode, &TBatchMove::Mode, Default(batAppend))
      .Property(u"ProblemTableName", &TBatchMove::ProblemTableName, &TBatchMove::ProblemTableName)
      .Property(u"RecordCount", &TBatchMove::RecordCount, &TBatchMove::RecordCount, Default(0))
      .Property(u"Source", &TBatchMove::GetSource, &TBatchMove::SetSource)
      .Property(u"Transliterate", &TBatchMove::Transliterate, &TBatchMove::Transliterate, Default(true));
}

// Accepts any engine data set, so a query can be a source, while the destination has to be a
// TTable.
void TBatchMove::SetSource(TBDEDataSet* Value) {
  if (Value == FSource) return;
  if (FSource) FSource->RemoveFreeNotification(this);
  FSource = Value;
  if (Value) Value->FreeNotification(this);
}
// Keeps the same order as SetSource: the old table is released before the pointer is replaced.
void TBatchMove::SetDestination(TTable* Value) {
  if (Value == FDestination) return;
  if (FDestination) FDestination->RemoveFreeNotification(this);
  FDestination = Value;
  if (Value) Value->FreeNotification(this);
}
void TBatchMove::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Two separate tests without an else, because one TTable can be both source and destination.
  // Both pointers must then be cleared by the single notification.
  if (AComponent == FSource) FSource = nullptr;
  if (AComponent == FDestination) FDestination = nullptr;
}
void TBatchMove::Execute() {
  // One message covers both cases, and neither component is touched when the other is missing.
  if (!FSource || !FDestination) DatabaseError(u"Missing Source or Destination", this);
  // The source opens first, as the engine would need it open to read from.
  FSource->Open();
  // Reached only if the source opened. An exception from Open leaves the method before this line,
  // so the caller then sees the source's own error.
  DatabaseError(u"Cannot move the records: " + SNoEngine, this);
}

// ---- TUpdateSQL ---------------------------------------------------------------------------------------------
TUpdateSQL::TUpdateSQL(TComponent* AOwner) : TDataSetUpdateObject(AOwner) {
  // S must be a reference to the array element. With a plain pointer copy the new lists would be
  // lost and FSQL would stay unset.
  for (auto*& S : FSQL) S = new TStringList;
}
TUpdateSQL::~TUpdateSQL() {
  for (auto* S : FSQL) delete S;
}
void TUpdateSQL::RegisterMembers() {
  // The three properties are views of one array, FSQL, indexed by TUpdateKind.
  Published<TUpdateSQL>()
      .Property(u"ModifySQL", &TUpdateSQL::GetModifySQL, &TUpdateSQL::SetModifySQL)
      .Property(u"InsertSQL", &TUpdateSQL::GetInsertSQL, &TUpdateSQL::SetInsertSQL)
      .Property(u"DeleteSQL", &TUpdateSQL::GetDeleteSQL, &TUpdateSQL::SetDeleteSQL);
}

// Makes the unit known to the streaming system, with enum names first and classes after them.
void DBTables_Initialize() {
  // The names have to stand in the order of the enum in the header, since a name is matched to a
  // value by its position: ttDBase is 2 and so comes third.
  DeclareEnumType<TTableType>(u"TTableType", {u"ttDefault", u"ttParadox", u"ttDBase", u"ttFoxPro", u"ttASCII"},
                              u"DBTables");
  DeclareEnumType<TUpdateMode>(u"TUpdateMode", {u"upWhereAll", u"upWhereChanged", u"upWhereKeyOnly"}, u"DBTables");
  DeclareEnumType<TTransIsolation>(u"TTransIsolation", {u"tiDirtyRead", u"tiReadCommitted", u"tiRepeatableRead"},
                                   u"DBTables");
  DeclareEnumType<TParamBindMode>(u"TParamBindMode", {u"pbByName", u"pbByNumber"}, u"DBTables");
  DeclareEnumType<TBatchMode>(u"TBatchMode", {u"batAppend", u"batUpdate", u"batAppendUpdate", u"batDelete", u"batCopy"},
                              u"DBTables");
  // The same order also fixes the slots of TUpdateSQL: ukModify is 0, ukInsert 1 and ukDelete 2.
  DeclareEnumType<TUpdateKind>(u"TUpdateKind", {u"ukModify", u"ukInsert", u"ukDelete"}, u"DBTables");
  DeclareEnumType<TUpdateAction>(u"TUpdateAction", {u"uaFail", u"uaAbort", u"uaSkip", u"uaRetry", u"uaApplied"},
                                 u"DBTables");
  // Lists the classes that a form can contain. TBDEDataSet, TDBDataSet and TDataSetUpdateObject
  // serve as bases here and are left out.
  RegisterClasses({TTable::StaticClass(), TQuery::StaticClass(), TStoredProc::StaticClass(), TDatabase::StaticClass(),
                   TSession::StaticClass(), TBatchMove::StaticClass(), TUpdateSQL::StaticClass(),
                   TNestedTable::StaticClass()});
}
