/*
 * Stores and checks the settings of connections, commands and data sets, and reports the first one
 * missing when asked to run. A change of SQL text goes to ParseParameters, which rebuilds the
 * parameter list, except while the component is being loaded. Opening a data set or executing a
 * command first opens the connection component, if there is one. Connections and data sources are
 * held by plain pointer without ownership, and free notifications clear those pointers when the
 * target goes away. ADODB_Initialize describes the enum and set types and registers the component
 * classes for streaming.
 */
#include "platform/gui/ADODB.h"

#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TADOConnection, u"ADODB")
ZEL_IMPLEMENT_CLASS(TParameter, u"ADODB")
ZEL_IMPLEMENT_CLASS(TParameters, u"ADODB")
ZEL_IMPLEMENT_CLASS(TADOCommand, u"ADODB")
ZEL_IMPLEMENT_CLASS(TCustomADODataSet, u"ADODB")
ZEL_IMPLEMENT_CLASS(TADODataSet, u"ADODB")
ZEL_IMPLEMENT_CLASS(TADOTable, u"ADODB")
ZEL_IMPLEMENT_CLASS(TADOQuery, u"ADODB")
ZEL_IMPLEMENT_CLASS(TADOStoredProc, u"ADODB")
ZEL_IMPLEMENT_CLASS(TRDSConnection, u"ADODB")

namespace {
// Shared tail of the errors for connecting, executing and opening; each caller puts its own
// beginning in front.
const String SNoProvider = u"no data access provider is available";
const String SMissingConnection = u"Missing Connection or ConnectionString";

// Empty set used as the published default of ExecuteOptions, matching the members, which start out
// empty.
const TExecuteOptions NoOptions{};

// Adds the settings and events common to the concrete data sets to the builder passed in. T is the
// class being registered, so each concrete class publishes these members as its own, and its
// RegisterMembers then appends further ones to the same builder.
template <class T>
void PublishADODataSet(Published<T>& P) {
  // The defaults repeat the member initializers in the header, for instance 1 for CacheSize and 30
  // for CommandTimeout. Change both together: by the usual streaming rule a value equal to its
  // default is not written, so with a mismatch a component could load with a different value than
  // it was saved with.
  P.Property(u"Active", &TDataSet::GetActive, &TDataSet::SetActive, Default(false))
      .Property(u"AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::AutoCalcFields, Default(true))
      .Property(u"CacheSize", &TCustomADODataSet::CacheSize, &TCustomADODataSet::CacheSize, Default(1))
      .Property(u"CommandTimeout", &TCustomADODataSet::CommandTimeout, &TCustomADODataSet::CommandTimeout, Default(30))
      .Property(u"Connection", &TCustomADODataSet::GetConnection, &TCustomADODataSet::SetConnection)
      .Property(u"ConnectionString", &TCustomADODataSet::GetConnectionString, &TCustomADODataSet::SetConnectionString)
      .Property(u"CursorLocation", &TCustomADODataSet::CursorLocation, &TCustomADODataSet::CursorLocation,
                Default(clUseClient))
      .Property(u"CursorType", &TCustomADODataSet::CursorType, &TCustomADODataSet::CursorType, Default(ctKeyset))
      .Property(u"EnableBCD", &TCustomADODataSet::EnableBCD, &TCustomADODataSet::EnableBCD, Default(true))
      .Property(u"ExecuteOptions", &TCustomADODataSet::ExecuteOptions, &TCustomADODataSet::ExecuteOptions,
                Default(NoOptions))
      .Property(u"Filter", &TDataSet::GetFilter, &TDataSet::SetFilter)
      .Property(u"Filtered", &TDataSet::GetFiltered, &TDataSet::SetFiltered, Default(false))
      .Property(u"LockType", &TCustomADODataSet::LockType, &TCustomADODataSet::LockType, Default(ltOptimistic))
      .Property(u"MarshalOptions", &TCustomADODataSet::MarshalOptions, &TCustomADODataSet::MarshalOptions,
                Default(moMarshalAll))
      .Property(u"MaxRecords", &TCustomADODataSet::MaxRecords, &TCustomADODataSet::MaxRecords, Default(0))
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
      .Event(u"OnCalcFields", &TDataSet::OnCalcFields)
      .Event(u"OnDeleteError", &TDataSet::OnDeleteError)
      .Event(u"OnEditError", &TDataSet::OnEditError)
      .Event(u"OnFilterRecord", &TDataSet::OnFilterRecord)
      .Event(u"OnNewRecord", &TDataSet::OnNewRecord)
      .Event(u"OnPostError", &TDataSet::OnPostError);
}

// The parameters of a command's text, as the settings that stay keep theirs.
void ParseParameters(TParameters* P, const String& SQL) {
  // Holds the carried-over settings by value, because Clear discards the items they came from.
  struct TOld {
    String Name;
    TFieldType DataType;
    TParameterDirection Direction;
    Integer Size;
  };
  std::vector<TOld> Old;
  for (Integer I = 0; I < P->Count(); ++I)
    Old.push_back({P->Items(I)->Name, P->Items(I)->DataType, P->Items(I)->Direction, P->Items(I)->Size});
  // Suppose the list holds Id and Name, Name with size 20, and the new text yields NAME and City.
  // NAME takes over the type, direction and size 20 under its new spelling, City starts with
  // ftUnknown, pdInput and 0, and Id is gone.
  const std::vector<String> Names = ParamNamesOfSQL(SQL);
  // Groups the clearing and adding into one update. Both ways out of the function must reach
  // EndUpdate exactly once.
  P->BeginUpdate();
  try {
    P->Clear();
    for (const String& N : Names) {
      auto* Item = static_cast<TParameter*>(P->Add());
      Item->Name = N;
      // The search does not stop at a match, so if several old entries share a name, the last of
      // them decides.
      for (const TOld& O : Old)
        if (SameText(O.Name, N)) {
          Item->DataType = O.DataType;
          Item->Direction = O.Direction;
          Item->Size = O.Size;
        }
    }
  } catch (...) {
    // Closes the update before passing the exception on; otherwise the BeginUpdate above would
    // stay unmatched.
    P->EndUpdate();
    throw;
  }
  P->EndUpdate();
}

// True while the component is being filled from a stream. Setters use it to hold back side
// effects, since related properties may not have arrived yet.
Boolean Reading(const TComponent* C) {
  return C->ComponentState().Contains(csReading) || C->ComponentState().Contains(csLoading);
}
}  // namespace

// ---- TADOConnection -----------------------------------------------------------------------------------------
void TADOConnection::RegisterMembers() {
  // The numbers and enum values given as defaults mirror the initializers in the class, such as 30
  // for CommandTimeout and 15 for ConnectionTimeout, and have to be changed together with them.
  Published<TADOConnection>()
      .Property(u"Attributes", &TADOConnection::Attributes, &TADOConnection::Attributes, Default(TXactAttributes{}))
      .Property(u"CommandTimeout", &TADOConnection::CommandTimeout, &TADOConnection::CommandTimeout, Default(30))
      .Property(u"Connected", &TCustomConnection::GetConnected, &TCustomConnection::SetConnected, Default(false))
      .Property(u"ConnectionString", &TADOConnection::ConnectionString, &TADOConnection::ConnectionString)
      .Property(u"ConnectionTimeout", &TADOConnection::ConnectionTimeout, &TADOConnection::ConnectionTimeout,
                Default(15))
      .Property(u"ConnectOptions", &TADOConnection::ConnectOptions, &TADOConnection::ConnectOptions,
                Default(coConnectUnspecified))
      .Property(u"CursorLocation", &TADOConnection::CursorLocation, &TADOConnection::CursorLocation,
                Default(clUseClient))
      .Property(u"DefaultDatabase", &TADOConnection::DefaultDatabase, &TADOConnection::DefaultDatabase)
      .Property(u"IsolationLevel", &TADOConnection::IsolationLevel, &TADOConnection::IsolationLevel,
                Default(ilCursorStability))
      .Property(u"KeepConnection", &TADOConnection::KeepConnection, &TADOConnection::KeepConnection, Default(true))
      .Property(u"LoginPrompt", &TCustomConnection::LoginPrompt, &TCustomConnection::LoginPrompt, Default(true))
      .Property(u"Mode", &TADOConnection::Mode, &TADOConnection::Mode, Default(cmUnknown))
      .Property(u"Provider", &TADOConnection::Provider, &TADOConnection::Provider)
      .Event(u"AfterConnect", &TCustomConnection::AfterConnect)
      .Event(u"AfterDisconnect", &TCustomConnection::AfterDisconnect)
      .Event(u"BeforeConnect", &TCustomConnection::BeforeConnect)
      .Event(u"BeforeDisconnect", &TCustomConnection::BeforeDisconnect)
      .Event(u"OnLogin", &TCustomConnection::OnLogin);
}

// Does not return normally: both statements raise. Either ConnectionString or Provider is enough
// to pass the first check, so setting just Provider leads to the second message.
void TADOConnection::DoConnect() {
  if (ConnectionString.empty() && Provider.empty()) DatabaseError(u"Missing ConnectionString", this);
  DatabaseError(u"Cannot connect: " + SNoProvider, this);
}

// ---- Parameters ---------------------------------------------------------------------------------------------
void TParameter::RegisterMembers() {
  Published<TParameter>()
      .Property(u"Name", &TParameter::Name, &TParameter::Name)
      .Property(u"Attributes", &TParameter::Attributes, &TParameter::Attributes, Default(TParameterAttributes{}))
      .Property(u"DataType", &TParameter::DataType, &TParameter::DataType, Default(ftUnknown))
      .Property(u"Direction", &TParameter::Direction, &TParameter::Direction, Default(pdInput))
      .Property(u"NumericScale", &TParameter::NumericScale, &TParameter::NumericScale, Default(0))
      .Property(u"Precision", &TParameter::Precision, &TParameter::Precision, Default(0))
      .Property(u"Size", &TParameter::Size, &TParameter::Size, Default(0));
}

// Linear search that ignores case, so "ID" finds a parameter called "Id". The first match wins,
// and nullptr means there is none.
TParameter* TParameters::FindParam(const String& Name) const {
  for (Integer I = 0; I < Count(); ++I)
    if (SameText(Items(I)->Name, Name)) return Items(I);
  return nullptr;
}
// For callers that treat an absent parameter as an error. The result is not null, so it can be
// used without a test; use FindParam where absence is expected.
TParameter* TParameters::ParamByName(const String& Name) const {
  TParameter* P = FindParam(Name);
  if (!P) throw EDatabaseError(u"Parameter '" + Name + u"' not found");
  return P;
}
void TParameters::ParseSQL(const String& SQL) { ParseParameters(this, SQL); }

// ---- TADOCommand --------------------------------------------------------------------------------------------
TADOCommand::TADOCommand(TComponent* AOwner) : TComponent(AOwner), FParameters(new TParameters(this)) {}
TADOCommand::~TADOCommand() { delete FParameters; }

void TADOCommand::RegisterMembers() {
  Published<TADOCommand>()
      .Property(u"CommandText", &TADOCommand::GetCommandText, &TADOCommand::SetCommandText)
      .Property(u"CommandTimeout", &TADOCommand::CommandTimeout, &TADOCommand::CommandTimeout, Default(30))
      .Property(u"CommandType", &TADOCommand::CommandType, &TADOCommand::CommandType, Default(cmdText))
      .Property(u"Connection", &TADOCommand::GetConnection, &TADOCommand::SetConnection)
      .Property(u"ConnectionString", &TADOCommand::ConnectionString, &TADOCommand::ConnectionString)
      .Property(u"ExecuteOptions", &TADOCommand::ExecuteOptions, &TADOCommand::ExecuteOptions, Default(NoOptions))
      .Property(u"ParamCheck", &TADOCommand::ParamCheck, &TADOCommand::ParamCheck, Default(true))
      .Property(u"Parameters", &TADOCommand::GetParameters, &TADOCommand::SetParameters)
      .Property(u"Prepared", &TADOCommand::Prepared, &TADOCommand::Prepared, Default(false));
}

// Assigning the same text again returns early, so the parameter list is not rebuilt. During
// loading the list is left alone too, because Parameters is a published property and brings its
// own items from the stream.
void TADOCommand::SetCommandText(const String& Value) {
  if (Value == FCommandText) return;
  FCommandText = Value;
  if (ParamCheck && !Reading(this)) FParameters->ParseSQL(Value);
}
// Moves the free notification from the old connection to the new one. The early return matters as
// well: it keeps repeated assignments from asking for the notification again.
void TADOCommand::SetConnection(TADOConnection* Value) {
  if (Value == FConnection) return;
  if (FConnection) FConnection->RemoveFreeNotification(this);
  FConnection = Value;
  if (Value) Value->FreeNotification(this);
}
// Drops the pointer when the connection is being destroyed, so that a later Execute reports a
// missing connection instead of calling into a freed object.
void TADOCommand::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FConnection) FConnection = nullptr;
}
// Checks run from the outside in: first where to connect, then what to run. A connection component
// takes precedence, since ConnectionString is looked at only when FConnection is null.
void TADOCommand::Execute() {
  if (!FConnection && ConnectionString.empty()) DatabaseError(SMissingConnection, this);
  if (FCommandText.empty()) DatabaseError(u"Missing CommandText", this);
  // If opening the connection raises, that error reaches the caller and the message below is not
  // used.
  if (FConnection) FConnection->Open();
  DatabaseError(u"Cannot execute the command: " + SNoProvider, this);
}

// ---- Data sets ----------------------------------------------------------------------------------------------
TCustomADODataSet::TCustomADODataSet(TComponent* AOwner) : TDataSet(AOwner), FParameters(new TParameters(this)) {}
TCustomADODataSet::~TCustomADODataSet() { delete FParameters; }

// Switches to another connection component and moves the free notification along with it.
void TCustomADODataSet::SetConnection(TADOConnection* Value) {
  if (Value == FConnection) return;
  // Comes before the first change, so that if the check raises, the old connection and its
  // notification are still intact.
  CheckInactive();
  if (FConnection) FConnection->RemoveFreeNotification(this);
  FConnection = Value;
  // Choosing a component drops the data set's own string. Passing nullptr leaves the string alone,
  // which SetConnectionString relies on when it calls this setter after storing its value.
  if (Value) {
    Value->FreeNotification(this);
    FConnectionString.clear();
  }
}
// Stores the string and then detaches a connection component if one is set. An empty value does
// not detach anything, and neither does a value that arrives during loading.
void TCustomADODataSet::SetConnectionString(const String& Value) {
  if (Value == FConnectionString) return;
  CheckInactive();
  FConnectionString = Value;
  // A data set uses its own connection string or a connection component, not both.
  if (!Value.empty() && FConnection && !Reading(this)) SetConnection(nullptr);
}
// Links the data source of the master data. TADOTable publishes the same accessors under the name
// MasterSource, so this check and the notification handling apply there too.
void TCustomADODataSet::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  // A data source that shows this very data set would make it its own master. The error comes
  // before any change, so the former link survives a refused value.
  if (Value && Value->DataSet() == this) DatabaseError(u"Circular datalinks are not allowed", this);
  if (FDataSource) FDataSource->RemoveFreeNotification(this);
  FDataSource = Value;
  if (Value) Value->FreeNotification(this);
}
// Lets go of a connection or data source that is being destroyed. The two tests are independent,
// as one data set can hold both.
void TCustomADODataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Clears the field directly instead of calling SetConnection, which would run CheckInactive and
  // then call back into the component that is being removed.
  if (AComponent == FConnection) FConnection = nullptr;
  if (AComponent == FDataSource) FDataSource = nullptr;
}
// Checks the settings in a fixed order and raises at the first gap. The derived class supplies
// what to open through Source and the property to blame through SourceProperty.
void TCustomADODataSet::InternalOpen() {
  if (!FConnection && FConnectionString.empty()) DatabaseError(SMissingConnection, this);
  // A TADOTable with a connection string but no table name, for example, ends here with "Missing
  // TableName property".
  if (Source().empty()) DatabaseError(u"Missing " + SourceProperty() + u" property", this);
  // Without a component the data set has only its string, and there is nothing to open at this
  // step.
  if (FConnection) FConnection->Open();
  DatabaseError(u"Cannot open the dataset: " + SNoProvider, this);
}

// Publishes ParamCheck next to CommandText and Parameters, since the three work together: the flag
// decides whether a new text rebuilds the list.
void TADODataSet::RegisterMembers() {
  Published<TADODataSet> P;
  PublishADODataSet(P);
  P.Property(u"CommandText", &TADODataSet::GetCommandText, &TADODataSet::SetCommandText)
      .Property(u"CommandType", &TADODataSet::CommandType, &TADODataSet::CommandType, Default(cmdText))
      .Property(u"DataSource", &TCustomADODataSet::GetDataSource, &TCustomADODataSet::SetDataSource)
      .Property(u"IndexFieldNames", &TCustomADODataSet::IndexFieldNames, &TCustomADODataSet::IndexFieldNames)
      .Property(u"MasterFields", &TCustomADODataSet::MasterFields, &TCustomADODataSet::MasterFields)
      .Property(u"ParamCheck", &TCustomADODataSet::ParamCheck, &TCustomADODataSet::ParamCheck, Default(true))
      .Property(u"Parameters", &TCustomADODataSet::GetParameters, &TCustomADODataSet::SetParameters)
      .Property(u"Prepared", &TCustomADODataSet::Prepared, &TCustomADODataSet::Prepared, Default(false));
}
// Unlike TADOCommand, a data set may be open, so CheckInactive runs before the text is replaced.
// The parameters are then rebuilt from the new text unless ParamCheck is off or the component is
// loading.
void TADODataSet::SetCommandText(const String& Value) {
  if (Value == FCommandText) return;
  CheckInactive();
  FCommandText = Value;
  if (ParamCheck && !Reading(this)) FParameters->ParseSQL(Value);
}

void TADOTable::RegisterMembers() {
  Published<TADOTable> P;
  PublishADODataSet(P);
  // Neither ParamCheck nor Parameters is published here, because a table name is not parsed for
  // parameters. MasterSource is the inherited data source under another name.
  P.Property(u"IndexFieldNames", &TCustomADODataSet::IndexFieldNames, &TCustomADODataSet::IndexFieldNames)
      .Property(u"MasterFields", &TCustomADODataSet::MasterFields, &TCustomADODataSet::MasterFields)
      .Property(u"MasterSource", &TCustomADODataSet::GetDataSource, &TCustomADODataSet::SetDataSource)
      .Property(u"ReadOnly", &TADOTable::ReadOnly, &TADOTable::ReadOnly, Default(false))
      .Property(u"TableDirect", &TADOTable::TableDirect, &TADOTable::TableDirect, Default(false))
      .Property(u"TableName", &TADOTable::GetTableName, &TADOTable::SetTableName);
}
// Setting the current name again is harmless even on an open table, because the comparison comes
// before CheckInactive.
void TADOTable::SetTableName(const String& Value) {
  if (Value == FTableName) return;
  CheckInactive();
  FTableName = Value;
}

TADOQuery::TADOQuery(TComponent* AOwner) : TCustomADODataSet(AOwner), FSQL(new TStringList) {
  // Edits made directly on the list returned by GetSQL must be noticed too, so the reaction hangs
  // on the list's change event and not on SetSQL.
  FSQL->SetOnChange(Bind(this, &TADOQuery::SQLChanged));
}
// The list goes first, while the base class and its FParameters, which SQLChanged uses, still
// exist.
TADOQuery::~TADOQuery() { delete FSQL; }
void TADOQuery::RegisterMembers() {
  Published<TADOQuery> P;
  PublishADODataSet(P);
  P.Property(u"DataSource", &TCustomADODataSet::GetDataSource, &TCustomADODataSet::SetDataSource)
      .Property(u"ParamCheck", &TCustomADODataSet::ParamCheck, &TCustomADODataSet::ParamCheck, Default(true))
      .Property(u"Parameters", &TCustomADODataSet::GetParameters, &TCustomADODataSet::SetParameters)
      .Property(u"Prepared", &TCustomADODataSet::Prepared, &TCustomADODataSet::Prepared, Default(false))
      .Property(u"SQL", &TADOQuery::GetSQL, &TADOQuery::SetSQL);
}
// Runs after the text has changed, whether through SetSQL or by editing the list in place.
void TADOQuery::SQLChanged(TObject*) {
  // The change has already happened and cannot be refused, so an active query is closed here,
  // where the other data sets call CheckInactive beforehand.
  if (Active()) Close();
  if (ParamCheck && !Reading(this)) FParameters->ParseSQL(FSQL->GetText());
}
// Calls InternalOpen directly instead of Open, so the statement gets the same checks and errors as
// opening: connection first, then the SQL text.
void TADOQuery::ExecSQL() {
  CheckInactive();
  InternalOpen();
}

void TADOStoredProc::RegisterMembers() {
  Published<TADOStoredProc> P;
  PublishADODataSet(P);
  // Parameters is published without ParamCheck, because no text is parsed here: the list holds
  // what the form or the program puts into it.
  P.Property(u"Parameters", &TCustomADODataSet::GetParameters, &TCustomADODataSet::SetParameters)
      .Property(u"Prepared", &TCustomADODataSet::Prepared, &TCustomADODataSet::Prepared, Default(false))
      .Property(u"ProcedureName", &TADOStoredProc::ProcedureName, &TADOStoredProc::ProcedureName);
}
// Takes the same direct path as TADOQuery::ExecSQL. An empty ProcedureName is reported by
// InternalOpen as the missing property.
void TADOStoredProc::ExecProc() {
  CheckInactive();
  InternalOpen();
}

// ---- TRDSConnection -----------------------------------------------------------------------------------------
void TRDSConnection::RegisterMembers() {
  Published<TRDSConnection>()
      .Property(u"ComputerName", &TRDSConnection::ComputerName, &TRDSConnection::ComputerName)
      .Property(u"Connected", &TRDSConnection::GetConnected, &TRDSConnection::SetConnected, Default(false))
      .Property(u"InternetTimeout", &TRDSConnection::InternetTimeout, &TRDSConnection::InternetTimeout, Default(0))
      .Property(u"ServerName", &TRDSConnection::ServerName, &TRDSConnection::ServerName)
      .Event(u"AfterConnect", &TRDSConnection::AfterConnect)
      .Event(u"AfterDisconnect", &TRDSConnection::AfterDisconnect)
      .Event(u"BeforeConnect", &TRDSConnection::BeforeConnect)
      .Event(u"BeforeDisconnect", &TRDSConnection::BeforeDisconnect);
}
// Connecting fires BeforeConnect and then raises, so FConnected keeps its value of false and the
// caller sees the exception.
void TRDSConnection::SetConnected(Boolean Value) {
  // While loading, the value is only noted, as ServerName and the event handlers may still be
  // unread. Loaded picks it up.
  if (Reading(this)) {
    FStreamedConnected = Value;
    return;
  }
  if (Value == FConnected) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    DatabaseError(u"Cannot reach the remote data service '" + ServerName + u"': " + SNoProvider, this);
  }
  if (BeforeDisconnect) BeforeDisconnect(this);
  FConnected = false;
  if (AfterDisconnect) AfterDisconnect(this);
}
// Carries out the connection request that SetConnected put aside during loading.
void TRDSConnection::Loaded() {
  // The inherited call comes first, because SetConnected would merely note the value again as long
  // as csReading or csLoading is set.
  TComponent::Loaded();
  if (!FStreamedConnected) return;
  // Cleared before the attempt, so the request is used up even if connecting raises.
  FStreamedConnected = false;
  try {
    SetConnected(true);
  } catch (const Exception&) {
    // In a designer the failure is swallowed, so a form saved with Connected set can still be
    // loaded for editing. In a running program the exception goes on to whoever loads the form.
    if (!FComponentState.Contains(csDesigning)) throw;
  }
}

// Describes the types to the streaming system and then registers the component classes. The name
// lists have to follow the enum declarations in the header entry by entry.
void ADODB_Initialize() {
  DeclareSetType<TXactAttributes>(
      u"TXactAttributes",
      DeclareEnumType<TXactAttribute>(u"TXactAttribute", {u"xaCommitRetaining", u"xaAbortRetaining"}, u"ADODB"));
  DeclareEnumType<TConnectOption>(u"TConnectOption", {u"coConnectUnspecified", u"coAsyncConnect"}, u"ADODB");
  DeclareEnumType<TCursorLocation>(u"TCursorLocation", {u"clUseServer", u"clUseClient"}, u"ADODB");
  // Position matters: ilCursorStability is fifth here and has ordinal 4 in the enum. A name
  // inserted in just one of the two lists would shift the ones after it.
  DeclareEnumType<TIsolationLevel>(u"TIsolationLevel",
                                   {u"ilUnspecified", u"ilChaos", u"ilReadUncommitted", u"ilBrowse",
                                    u"ilCursorStability", u"ilReadCommitted", u"ilRepeatableRead", u"ilSerializable",
                                    u"ilIsolated"},
                                   u"ADODB");
  DeclareEnumType<TConnectMode>(u"TConnectMode",
                                {u"cmUnknown", u"cmRead", u"cmWrite", u"cmReadWrite", u"cmShareDenyRead",
                                 u"cmShareDenyWrite", u"cmShareExclusive", u"cmShareDenyNone"},
                                u"ADODB");
  DeclareEnumType<TCommandType>(
      u"TCommandType", {u"cmdUnknown", u"cmdText", u"cmdTable", u"cmdStoredProc", u"cmdFile", u"cmdTableDirect"},
      u"ADODB");
  // The set description is built on that of its element enum, so the inner declaration is
  // evaluated first and its result passed on.
  DeclareSetType<TExecuteOptions>(
      u"TExecuteOptions",
      DeclareEnumType<TExecuteOption>(
          u"TExecuteOption", {u"eoAsyncExecute", u"eoAsyncFetch", u"eoAsyncFetchNonBlocking", u"eoExecuteNoRecords"},
          u"ADODB"));
  DeclareEnumType<TCursorType>(u"TCursorType",
                               {u"ctUnspecified", u"ctOpenForwardOnly", u"ctKeyset", u"ctDynamic", u"ctStatic"},
                               u"ADODB");
  DeclareEnumType<TADOLockType>(
      u"TADOLockType", {u"ltUnspecified", u"ltReadOnly", u"ltPessimistic", u"ltOptimistic", u"ltBatchOptimistic"},
      u"ADODB");
  DeclareEnumType<TMarshalOption>(u"TMarshalOption", {u"moMarshalAll", u"moMarshalModifiedOnly"}, u"ADODB");
  DeclareSetType<TParameterAttributes>(
      u"TParameterAttributes",
      DeclareEnumType<TParameterAttribute>(u"TParameterAttribute", {u"paSigned", u"paNullable", u"paLong"}, u"ADODB"));
  DeclareEnumType<TParameterDirection>(
      u"TParameterDirection", {u"pdUnknown", u"pdInput", u"pdOutput", u"pdInputOutput", u"pdReturnValue"}, u"ADODB");
  // Lists the component classes. TCustomADODataSet is left out because its pure virtual functions
  // keep it from being created, and TParameter and TParameters because their owners create them.
  RegisterClasses({TADOConnection::StaticClass(), TADOCommand::StaticClass(), TADODataSet::StaticClass(),
                   TADOTable::StaticClass(), TADOQuery::StaticClass(), TADOStoredProc::StaticClass(),
                   TRDSConnection::StaticClass()});
}
