// The platform's ADODB unit: connections, commands and data sets of the data
// access objects, and the remote data service connection.
//
// There is no provider behind them in this system: connecting, executing a
// command and opening a data set raise EDatabaseError (a data set names what it
// misses first: its connection or connection string, its table, text or
// procedure). Every setting a form gives them is kept and streamed.
#pragma once

#include "platform/gui/DB.h"

// For this enum and those below, the order of the values is matched by the name lists in
// ADODB_Initialize. Add, remove or move a value in both places.
enum TXactAttribute : Byte { xaCommitRetaining, xaAbortRetaining };
using TXactAttributes = TSet<TXactAttribute, 8>;
enum TConnectOption : Byte { coConnectUnspecified, coAsyncConnect };
enum TCursorLocation : Byte { clUseServer, clUseClient };
// Ordinals run from 0 for ilUnspecified to 8 for ilIsolated, and each name has a value of its own:
// ilCursorStability is 4 and ilReadCommitted is 5.
enum TIsolationLevel : Byte {
  ilUnspecified, ilChaos, ilReadUncommitted, ilBrowse, ilCursorStability, ilReadCommitted, ilRepeatableRead,
  ilSerializable, ilIsolated
};
enum TConnectMode : Byte {
  cmUnknown, cmRead, cmWrite, cmReadWrite, cmShareDenyRead, cmShareDenyWrite, cmShareExclusive, cmShareDenyNone
};
enum TCommandType : Byte { cmdUnknown, cmdText, cmdTable, cmdStoredProc, cmdFile, cmdTableDirect };
enum TExecuteOption : Byte { eoAsyncExecute, eoAsyncFetch, eoAsyncFetchNonBlocking, eoExecuteNoRecords };
using TExecuteOptions = TSet<TExecuteOption, 8>;
enum TCursorType : Byte { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TADOLockType : Byte { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };
enum TMarshalOption : Byte { moMarshalAll, moMarshalModifiedOnly };
enum TParameterAttribute : Byte { paSigned, paNullable, paLong };
using TParameterAttributes = TSet<TParameterAttribute, 8>;
enum TParameterDirection : Byte { pdUnknown, pdInput, pdOutput, pdInputOutput, pdReturnValue };

// The settings are plain members, so assigning one has no immediate effect. DoConnect reads
// ConnectionString and Provider at the moment of connecting.
class TADOConnection : public TCustomConnection {
  ZEL_DECLARE_CLASS(TADOConnection, TCustomConnection)
  using TCtorArg = TComponent*;
  explicit TADOConnection(TComponent* AOwner) : TCustomConnection(AOwner) {}
  static void RegisterMembers();
  TXactAttributes Attributes;
  Integer CommandTimeout = 30, ConnectionTimeout = 15;
  String ConnectionString, DefaultDatabase, Provider;
  TConnectOption ConnectOptions = coConnectUnspecified;
  TCursorLocation CursorLocation = clUseClient;
  TIsolationLevel IsolationLevel = ilCursorStability;
  Boolean KeepConnection = true;
  TConnectMode Mode = cmUnknown;

 protected:
  void DoConnect() override;
};

// One entry of a TParameters list. ParseSQL discards the items and creates new ones, even for
// names that stay, so do not keep a TParameter pointer across a change of the SQL text.
class TParameter : public TCollectionItem {
  ZEL_DECLARE_CLASS(TParameter, TCollectionItem)
  using TCtorArg = TCollection*;
  explicit TParameter(TCollection* Collection) : TCollectionItem(Collection) {}
  static void RegisterMembers();
  String Name;
  TParameterAttributes Attributes;
  // These initial values are what a name new to the SQL text starts with: unknown type, input
  // direction and size 0.
  TFieldType DataType = ftUnknown;
  TParameterDirection Direction = pdInput;
  Byte NumericScale = 0, Precision = 0;
  Integer Size = 0;

 protected:
  // Makes the collection item show up under its parameter name.
  String GetDisplayName() override { return Name; }
};

class TParameters : public TOwnedCollection {
  ZEL_DECLARE_CLASS(TParameters, TOwnedCollection)
  explicit TParameters(TPersistent* AOwner) : TOwnedCollection(AOwner, TParameter::StaticClass()) {}
  // The cast relies on the constructor, which hands TParameter to the base as the item class.
  TParameter* Items(Integer Index) const { return static_cast<TParameter*>(TCollection::Items(Index)); }
  TParameter* FindParam(const String& Name) const;
  // EDatabaseError "Parameter '%s' not found".
  TParameter* ParamByName(const String& Name) const;
  // Makes the list the parameters of an SQL text, keeping the settings of those that stay.
  void ParseSQL(const String& SQL);
};

// What a command and the data sets share: a connection or a connection string.
class TADOCommand : public TComponent {
  ZEL_DECLARE_CLASS(TADOCommand, TComponent)
  using TCtorArg = TComponent*;
  explicit TADOCommand(TComponent* AOwner);
  ~TADOCommand() override;
  static void RegisterMembers();
  String GetCommandText() const { return FCommandText; }
  void SetCommandText(const String& Value);
  TADOConnection* GetConnection() const { return FConnection; }
  void SetConnection(TADOConnection* Value);
  // A plain member, unlike the data sets' property of that name: setting it does not detach
  // Connection, and a command may hold both.
  String ConnectionString;
  Integer CommandTimeout = 30;
  TCommandType CommandType = cmdText;
  TExecuteOptions ExecuteOptions;
  // ParamCheck is consulted when the text changes. Turning it on later does not parse the text
  // already there; call ParseSQL for that.
  Boolean ParamCheck = true, Prepared = false;
  TParameters* GetParameters() const { return FParameters; }
  // Copies into the existing collection instead of replacing it, so the pointer from GetParameters
  // stays valid as long as the command lives.
  void SetParameters(TParameters* Value) { FParameters->Assign(Value); }
  // Runs the command: EDatabaseError (nothing to run, or no provider).
  void Execute();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  String FCommandText;
  // Not owned. The command asks the connection for a free notification and resets this pointer in
  // Notification.
  TADOConnection* FConnection = nullptr;
  // Owned: created in the constructor, deleted in the destructor and not replaced in between.
  TParameters* FParameters;
};

// Common base of the data sets below. It manages the connection, the data source and the
// parameters, while a derived class says what is to be opened by overriding Source and
// SourceProperty.
class TCustomADODataSet : public TDataSet {
  ZEL_DECLARE_CLASS(TCustomADODataSet, TDataSet)
  using TCtorArg = TComponent*;
  explicit TCustomADODataSet(TComponent* AOwner);
  ~TCustomADODataSet() override;
  // Publishes nothing itself. The concrete classes publish the shared members through
  // PublishADODataSet and choose which of the remaining ones to add.
  static void RegisterMembers() {}
  TADOConnection* GetConnection() const { return FConnection; }
  void SetConnection(TADOConnection* Value);
  String GetConnectionString() const { return FConnectionString; }
  void SetConnectionString(const String& Value);
  TDataSource* GetDataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TParameters* GetParameters() const { return FParameters; }
  // Copies the entries; the data set keeps its own collection object.
  void SetParameters(TParameters* Value) { FParameters->Assign(Value); }
  Integer CacheSize = 1, CommandTimeout = 30, MaxRecords = 0;
  TCursorLocation CursorLocation = clUseClient;
  TCursorType CursorType = ctKeyset;
  TADOLockType LockType = ltOptimistic;
  TMarshalOption MarshalOptions = moMarshalAll;
  TExecuteOptions ExecuteOptions;
  // ParamCheck matters to the classes that parse a text, TADODataSet and TADOQuery; it is read at
  // each change of that text.
  Boolean EnableBCD = true, ParamCheck = true, Prepared = false;
  String IndexFieldNames, MasterFields;

 protected:
  void InternalOpen() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  String EngineName() const override { return u"a data access provider"; }
  // What the data set opens: a table, text or procedure name (empty when missing).
  virtual String Source() const = 0;
  // Name of the property behind Source, used in the error when Source is empty. Keep it equal to
  // the published name, so the message points to something the user can find.
  virtual String SourceProperty() const = 0;
  // Owned here, but protected so that TADODataSet and TADOQuery can have it rebuilt from their
  // text.
  TParameters* FParameters;

 private:
  // Not owned. Setting it to a component clears FConnectionString, and outside loading a non-empty
  // string resets it in turn.
  TADOConnection* FConnection = nullptr;
  String FConnectionString;
  // Not owned either; Notification resets it when the data source is destroyed.
  TDataSource* FDataSource = nullptr;
};

// Opens whatever CommandText holds. CommandType is kept beside it and does not influence whether
// the text is parsed for parameters.
class TADODataSet : public TCustomADODataSet {
  ZEL_DECLARE_CLASS(TADODataSet, TCustomADODataSet)
  using TCtorArg = TComponent*;
  explicit TADODataSet(TComponent* AOwner) : TCustomADODataSet(AOwner) {}
  static void RegisterMembers();
  String GetCommandText() const { return FCommandText; }
  void SetCommandText(const String& Value);
  TCommandType CommandType = cmdText;

 protected:
  String Source() const override { return FCommandText; }
  String SourceProperty() const override { return u"CommandText"; }

 private:
  String FCommandText;
};

// Opens a table by name, with an empty name counting as missing.
class TADOTable : public TCustomADODataSet {
  ZEL_DECLARE_CLASS(TADOTable, TCustomADODataSet)
  using TCtorArg = TComponent*;
  explicit TADOTable(TComponent* AOwner) : TCustomADODataSet(AOwner) {}
  static void RegisterMembers();
  String GetTableName() const { return FTableName; }
  void SetTableName(const String& Value);
  Boolean ReadOnly = false, TableDirect = false;

 protected:
  String Source() const override { return FTableName; }
  String SourceProperty() const override { return u"TableName"; }

 private:
  String FTableName;
};

// Keeps its statement as a list of lines. The list reports its own changes, which closes an active
// query and rebuilds the parameters.
class TADOQuery : public TCustomADODataSet {
  ZEL_DECLARE_CLASS(TADOQuery, TCustomADODataSet)
  using TCtorArg = TComponent*;
  explicit TADOQuery(TComponent* AOwner);
  ~TADOQuery() override;
  static void RegisterMembers();
  TStrings* GetSQL() const { return FSQL; }
  // The assignment reaches SQLChanged through the list's change event, so nothing more is needed
  // here.
  void SetSQL(TStrings* Value) { FSQL->Assign(Value); }
  // Runs a statement without a result set: EDatabaseError without a provider.
  void ExecSQL();

 protected:
  // Joins the lines on each call, so what is checked on opening is the current text.
  String Source() const override { return FSQL->GetText(); }
  String SourceProperty() const override { return u"SQL"; }

 private:
  void SQLChanged(TObject* Sender);
  // Owned, and held as TStringList because the constructor attaches a handler to its change event.
  TStringList* FSQL;
};

// Names a procedure instead of holding a text, so its Parameters are not derived from anything and
// have to be supplied.
class TADOStoredProc : public TCustomADODataSet {
  ZEL_DECLARE_CLASS(TADOStoredProc, TCustomADODataSet)
  using TCtorArg = TComponent*;
  explicit TADOStoredProc(TComponent* AOwner) : TCustomADODataSet(AOwner) {}
  static void RegisterMembers();
  // A plain member without a setter: a new name leaves the parameters as they are.
  String ProcedureName;
  void ExecProc();

 protected:
  String Source() const override { return ProcedureName; }
  String SourceProperty() const override { return u"ProcedureName"; }
};

// Stands apart from TADOConnection: it derives directly from TComponent and carries its own
// connected state and events.
class TRDSConnection : public TComponent {
  ZEL_DECLARE_CLASS(TRDSConnection, TComponent)
  using TCtorArg = TComponent*;
  explicit TRDSConnection(TComponent* AOwner) : TComponent(AOwner) {}
  static void RegisterMembers();
  // During loading this does not reflect a Connected value read from the stream, which waits in
  // FStreamedConnected.
  Boolean GetConnected() const { return FConnected; }
  // Connecting to a remote data service: EDatabaseError, there is none.
  void SetConnected(Boolean Value);
  String ComputerName, ServerName = u"RDSServer.DataFactory";
  Integer InternetTimeout = 0;
  TNotifyEvent AfterConnect, AfterDisconnect, BeforeConnect, BeforeDisconnect;

 protected:
  // Acts on the streamed Connected value once the other properties are in place.
  void Loaded() override;

 private:
  // FStreamedConnected bridges the time between reading the property and Loaded, which clears it
  // again.
  Boolean FConnected = false, FStreamedConnected = false;
};

// Registers the unit's classes with the streaming system.
void ADODB_Initialize();
