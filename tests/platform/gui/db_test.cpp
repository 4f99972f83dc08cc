// The data units without a database: every data set, connection and command that
// needs one raises a clear error and stays closed; a data set that opens without
// one is empty, with fields made from its definitions, and cannot be modified;
// persistent fields stream as their data set's children; data sources and links
// follow the data set's state and are told when the other side goes. The
// in-program data exchange links a client to this program's topics.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/ADODB.h"
#include "platform/gui/DB.h"
#include "platform/gui/DBCtrls.h"
#include "platform/gui/DBCGrids.h"
#include "platform/gui/DBGrids.h"
#include "platform/gui/DBLookup.h"
#include "platform/gui/DBTables.h"
#include "platform/gui/DdeMan.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/FormStreamText.h"

namespace {

// Narrows each code unit to one char, so the result is faithful only for ASCII text, which is what
// the event logs compared through it hold.
std::string Ascii(const String& S) { return std::string(S.begin(), S.end()); }

// A data set that opens without a database: two fields, no records.
class TEmptyDataSet : public TDataSet {
  ZEL_DECLARE_CLASS(TEmptyDataSet, TDataSet)
  using TCtorArg = TComponent*;
  using TDataSet::TDataSet;
  static void RegisterMembers() {}

 protected:
  // Doing nothing here is what lets Open succeed: no engine, provider or file is asked for, and no
  // record is loaded.
  void InternalOpen() override {}
  // These definitions are turned into fields only when the data set has no persistent fields of
  // its own; with one attached, opening leaves them unused.
  void InternalInitFieldDefs() override {
    GetFieldDefs()->Add(u"Name", ftString, 30);
    GetFieldDefs()->Add(u"Age", ftInteger);
  }
};

// Records the events it is sent, in order.
class TEventLog : public TComponent {
  ZEL_DECLARE_CLASS(TEventLog, TComponent)
  using TCtorArg = TComponent*;
  using TComponent::TComponent;
  static void RegisterMembers() {}
  // Entries pile up in the order of the calls, each closed by ";". Tests clear it between phases,
  // so one comparison checks both which events came and their order.
  String Log;
  void Note(const String& S) { Log += S + u";"; }
  void BeforeOpen(TDataSet*) { Note(u"BeforeOpen"); }
  void AfterOpen(TDataSet*) { Note(u"AfterOpen"); }
  void BeforeClose(TDataSet*) { Note(u"BeforeClose"); }
  void AfterClose(TDataSet*) { Note(u"AfterClose"); }
  void BeforeScroll(TDataSet*) { Note(u"BeforeScroll"); }
  void AfterScroll(TDataSet*) { Note(u"AfterScroll"); }
  void BeforeRefresh(TDataSet*) { Note(u"BeforeRefresh"); }
  // The sender is cast without a check, so this handler may be bound only to a data source's
  // event. The state is logged as its ordinal: dsBrowse gives "State 1" and dsInactive gives
  // "State 0".
  void StateChange(TObject* S) { Note(u"State " + IntToStr(static_cast<TDataSource*>(S)->State())); }
  void DataChange(TObject*, TField*) { Note(u"DataChange"); }
  // This and Poke ignore their sender, so they serve for whatever plain notification a test binds
  // them to. In the lookup test "Change" stands for dropping down and "Poke" for closing up.
  void Changed(TObject*) { Note(u"Change"); }
  void Poke(TObject*) { Note(u"Poke"); }
  // Only the first line of the macro is logged, so the list must hold at least one.
  void Macro(TObject*, TStrings* L) { Note(u"Macro " + L->Strings(0)); }
  // The button is logged as its ordinal, so a click on nbRefresh, the tenth button, reads "Click
  // 9".
  void NavClick(TObject*, TNavigateBtn B) { Note(u"Click " + IntToStr(B)); }
  void NavBefore(TObject*, TNavigateBtn B) { Note(u"Before " + IntToStr(B)); }
};

ZEL_IMPLEMENT_CLASS(TEmptyDataSet, u"db_test")
ZEL_IMPLEMENT_CLASS(TEventLog, u"db_test")

void WatchOpenClose(TDataSet* D, TEventLog* L) {
  D->BeforeOpen = Bind(L, &TEventLog::BeforeOpen);
  D->AfterOpen = Bind(L, &TEventLog::AfterOpen);
  D->BeforeClose = Bind(L, &TEventLog::BeforeClose);
  D->AfterClose = Bind(L, &TEventLog::AfterClose);
}

// The message of what Fn raised as EDatabaseError ("" when it raised nothing).
std::string DatabaseErrorOf(const std::function<void()>& Fn) {
  // Only EDatabaseError is turned into text. An exception of another type passes through and fails
  // the calling test instead of being mistaken for the expected error.
  try {
    Fn();
  } catch (const EDatabaseError& E) {
    return E.what();
  }
  // Comparing the result with "" is therefore how a test states that the call must succeed.
  return {};
}

// One row of the opening test. The functions take a plain TComponent, so data sets, connections,
// sessions and commands, which share no common way of opening, can run through the same loop.
struct TOpenCase {
  const char* What;
  // The component must be created with the given Owner, since the loop never deletes it and relies
  // on the owner's destruction.
  std::function<TComponent*(TComponent* Owner)> Make;
  std::function<void(TComponent*)> Open;
  std::function<Boolean(TComponent*)> IsOpen;
  // The whole expected text, compared exactly. It starts with the name of the component that
  // raised the error, which need not be the one being opened.
  const char* Message;
};

// Creates a component that belongs to Owner, so callers keep a plain pointer and do not delete it.
// The name matters: error messages begin with it, and streamed forms are searched by it.
template <class T>
T* Named(TComponent* Owner, const char16_t* Name) {
  auto* C = new T(Owner);
  C->SetName(Name);
  return C;
}

// The cast is unchecked, here and in the three helpers below, so a row must pair them only with a
// component of the matching kind.
void OpenSet(TComponent* C) { static_cast<TDataSet*>(C)->Open(); }
Boolean SetIsOpen(TComponent* C) { return static_cast<TDataSet*>(C)->Active(); }
void Connect(TComponent* C) { static_cast<TCustomConnection*>(C)->Open(); }
Boolean IsConnected(TComponent* C) { return static_cast<TCustomConnection*>(C)->GetConnected(); }
// For rows whose component has no open state to ask about, such as a command; the closed check
// then passes by itself and the message is the real test.
Boolean Never(TComponent*) { return false; }

TEST(DataWithoutDatabase, OpeningRaisesItsReasonAndStaysClosed) {
  // Rows come in pairs that pin the order of the checks. A table without a name reports the name,
  // and only a named one gets as far as the missing engine. Likewise the data access table asks
  // for a connection first and for its table name second.
  const std::vector<TOpenCase> Cases = {
      {"table without a name", [](TComponent* O) { return Named<TTable>(O, u"Orders"); }, OpenSet, SetIsOpen,
       "Orders: Missing TableName property"},
      {"table", [](TComponent* O) { auto* T = Named<TTable>(O, u"Orders"); T->SetTableName(u"orders.db"); return T; },
       OpenSet, SetIsOpen, "Orders: Cannot open table 'orders.db': the desktop database engine is not available"},
      {"query without text", [](TComponent* O) { return Named<TQuery>(O, u"Q"); }, OpenSet, SetIsOpen,
       "Q: No SQL statement available"},
      {"query", [](TComponent* O) { auto* Q = Named<TQuery>(O, u"Q"); Q->GetSQL()->Add(u"select 1"); return Q; },
       OpenSet, SetIsOpen, "Q: Cannot run the query: the desktop database engine is not available"},
      {"stored procedure", [](TComponent* O) { return Named<TStoredProc>(O, u"P"); }, OpenSet, SetIsOpen,
       "P: Missing StoredProcName property"},
      {"nested table", [](TComponent* O) { return Named<TNestedTable>(O, u"N"); }, OpenSet, SetIsOpen,
       "N: Missing DataSetField property"},
      {"data access table without a connection", [](TComponent* O) { return Named<TADOTable>(O, u"A"); }, OpenSet,
       SetIsOpen, "A: Missing Connection or ConnectionString"},
      {"data access table without a name",
       [](TComponent* O) { auto* A = Named<TADOTable>(O, u"A"); A->SetConnectionString(u"Provider=X"); return A; },
       OpenSet, SetIsOpen, "A: Missing TableName property"},
      {"data access query through a connection",
       [](TComponent* O) {
         // The expected message starts with "Conn", not "AQ": opening the query opens its
         // connection first, and the connection's own error comes through unchanged.
         auto* C = Named<TADOConnection>(O, u"Conn");
         C->ConnectionString = u"Provider=X";
         auto* Q = Named<TADOQuery>(O, u"AQ");
         Q->SetConnection(C);
         Q->GetSQL()->Add(u"select 1");
         return Q;
       },
       OpenSet, SetIsOpen, "Conn: Cannot connect: no data access provider is available"},
      {"database without a name", [](TComponent* O) { return Named<TDatabase>(O, u"Db"); }, Connect, IsConnected,
       "Db: Missing DatabaseName property"},
      {"data access connection", [](TComponent* O) { return Named<TADOConnection>(O, u"Conn"); }, Connect,
       IsConnected, "Conn: Missing ConnectionString"},
      {"session", [](TComponent* O) { return Named<TSession>(O, u"S"); },
       [](TComponent* C) { static_cast<TSession*>(C)->SetActive(true); },
       [](TComponent* C) { return static_cast<TSession*>(C)->GetActive(); },
       "S: Cannot start the session: the desktop database engine is not available"},
      {"remote data service", [](TComponent* O) { return Named<TRDSConnection>(O, u"R"); },
       [](TComponent* C) { static_cast<TRDSConnection*>(C)->SetConnected(true); },
       [](TComponent* C) { return static_cast<TRDSConnection*>(C)->GetConnected(); },
       "R: Cannot reach the remote data service 'RDSServer.DataFactory': no data access provider is available"},
      {"batch move without its tables", [](TComponent* O) { return Named<TBatchMove>(O, u"B"); },
       [](TComponent* C) { static_cast<TBatchMove*>(C)->Execute(); }, Never, "B: Missing Source or Destination"},
      {"command", [](TComponent* O) { return Named<TADOCommand>(O, u"Cmd"); },
       [](TComponent* C) { static_cast<TADOCommand*>(C)->Execute(); }, Never,
       "Cmd: Missing Connection or ConnectionString"},
  };
  // Each row gets a fresh owner and log, so names such as "Orders" can repeat and no event leaks
  // from one row into the next.
  for (const TOpenCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TComponent Owner(nullptr);
    TComponent* C = K.Make(&Owner);
    TEventLog Log(nullptr);
    // Connections, sessions and commands are not data sets; for them the cast gives null and no
    // events are watched.
    if (auto* D = dynamic_cast<TDataSet*>(C)) WatchOpenClose(D, &Log);
    EXPECT_EQ(DatabaseErrorOf([&] { K.Open(C); }), K.Message);
    EXPECT_FALSE(K.IsOpen(C));
    if (auto* D = dynamic_cast<TDataSet*>(C)) {
      // BeforeOpen was told, AfterOpen never: the data set did not open.
      EXPECT_EQ(Ascii(Log.Log), "BeforeOpen;");
      EXPECT_EQ(D->State(), dsInactive);
    }
  }
}

TEST(DataWithoutDatabase, AnEmptyDataSetOpensWithDefaultFieldsAndRefusesChanges) {
  TComponent Owner(nullptr);
  auto* D = Named<TEmptyDataSet>(&Owner, u"People");
  auto* S = Named<TDataSource>(&Owner, u"Src");
  TEventLog Log(nullptr);
  WatchOpenClose(D, &Log);
  D->BeforeScroll = Bind(&Log, &TEventLog::BeforeScroll);
  D->AfterScroll = Bind(&Log, &TEventLog::AfterScroll);
  S->OnStateChange = Bind(&Log, &TEventLog::StateChange);
  // Attaching to a closed data set sends no state change: the log is not cleared before Open, yet
  // the comparison after it starts with BeforeOpen.
  S->SetDataSet(D);

  // Moving on a closed data set fails before any scroll event is sent, which the same uncleared
  // log also proves.
  EXPECT_EQ(DatabaseErrorOf([&] { D->First(); }), "People: Cannot perform this operation on a closed dataset");
  D->Open();
  // The data source hears of the new state between the two events, so an AfterOpen handler already
  // finds linked controls told.
  EXPECT_EQ(Ascii(Log.Log), "BeforeOpen;State 1;AfterOpen;");
  EXPECT_EQ(D->State(), dsBrowse);
  EXPECT_EQ(S->State(), dsBrowse);
  ASSERT_EQ(D->FieldCount(), 2);
  EXPECT_TRUE(D->DefaultFields());
  // The lookup ignores case: "NAME" here and "age" below find the fields defined as "Name" and
  // "Age".
  EXPECT_TRUE(Is<TStringField>(D->FieldByName(u"NAME")));
  EXPECT_EQ(D->FieldByName(u"Name")->GetSize(), 30);
  EXPECT_EQ(D->FieldByName(u"age")->DataType(), ftInteger);
  EXPECT_EQ(DatabaseErrorOf([&] { D->FieldByName(u"Nope"); }), "People: Field 'Nope' not found");
  EXPECT_TRUE(D->Bof() && D->Eof() && D->IsEmpty());
  EXPECT_TRUE(D->FieldByName(u"Name")->IsNull());
  EXPECT_EQ(D->FieldByName(u"Name")->DisplayText(), u"");

  Log.Log.clear();
  // With no record to move to, each move still sends its pair of scroll events, and both ends stay
  // reached.
  D->Next();
  D->Last();
  EXPECT_EQ(Ascii(Log.Log), "BeforeScroll;AfterScroll;BeforeScroll;AfterScroll;");
  EXPECT_TRUE(D->Bof() && D->Eof());

  // No record can be stored: every change is refused and the state stays browsing.
  for (auto Change : {&TDataSet::Insert, &TDataSet::Append, &TDataSet::Edit, &TDataSet::Delete}) {
    // The state is checked after every single refusal, so a method that entered insert or edit
    // mode before raising would be caught at once.
    EXPECT_EQ(DatabaseErrorOf([&] { (D->*Change)(); }), "People: Cannot modify a read-only dataset");
    EXPECT_EQ(D->State(), dsBrowse);
  }
  // Post and setting a value fail for another reason than the four changes above: they require
  // edit or insert mode, which none of the refused calls entered.
  EXPECT_EQ(DatabaseErrorOf([&] { D->Post(); }), "People: Dataset not in edit or insert mode");
  EXPECT_EQ(DatabaseErrorOf([&] { D->FieldByName(u"Name")->SetAsString(u"x"); }),
            "People: Dataset not in edit or insert mode");
  EXPECT_EQ(DatabaseErrorOf([&] { D->FieldByName(u"Name")->SetFieldName(u"Other"); }),
            "People: Cannot perform this operation on an open dataset");

  Log.Log.clear();
  D->Close();
  // The state change again falls between the two events, mirroring the opening.
  EXPECT_EQ(Ascii(Log.Log), "BeforeClose;State 0;AfterClose;");
  // Field pointers fetched from this data set while it was open must not be used from here on.
  EXPECT_EQ(D->FieldCount(), 0) << "default fields go with the closing";
}

TEST(DataWithoutDatabase, PersistentFieldsStreamAsTheirDataSetsChildren) {
  std::unique_ptr<TCustomForm> Form(TCustomForm::CreateNew(nullptr));
  Form->SetName(u"DataForm");
  auto* T = Named<TTable>(Form.get(), u"Table1");
  T->SetTableName(u"people.db");
  auto* Name = Named<TStringField>(Form.get(), u"Table1Name");
  Name->SetFieldName(u"Name");
  Name->SetSize(30);
  // Attaching the field is what makes it persistent: it becomes a streamed child of the table,
  // though the form stays its owner.
  Name->SetDataSet(T);
  auto* Age = Named<TIntegerField>(Form.get(), u"Table1Age");
  Age->SetFieldName(u"Age");
  Age->SetDisplayLabel(u"Years");
  Age->SetDataSet(T);
  auto* S = Named<TDataSource>(Form.get(), u"Source1");
  S->SetDataSet(T);
  auto* E = Named<TDBEdit>(Form.get(), u"Edit1");
  // Only the edit needs a parent, being a control; the table, fields and data source are reached
  // through the form's ownership alone.
  E->SetParent(Form.get());
  E->SetDataSource(S);
  E->SetDataField(u"Name");

  const std::string Text = FormStreamText(Form.get());
  // TableAt is kept for a second use further down, where a property line is inserted behind the
  // table's opening line.
  const std::size_t TableAt = Text.find("object Table1: TTable"), FieldAt = Text.find("object Table1Name: TStringField");
  ASSERT_NE(TableAt, std::string::npos) << Text;
  ASSERT_NE(FieldAt, std::string::npos) << Text;
  EXPECT_LT(TableAt, FieldAt);
  // The indentation is the evidence: children of the form are indented by two spaces, so four
  // spaces put the field inside the table.
  EXPECT_NE(Text.find("\n    object Table1Age: TIntegerField\n"), std::string::npos) << "nested in the table: " << Text;
  EXPECT_NE(Text.find("      DisplayLabel = 'Years'"), std::string::npos) << Text;

  auto Copy = ReadBackForm(Form.get());
  auto* T2 = FoundAs<TTable>(Copy.get(), u"Table1");
  ASSERT_TRUE(T2);
  ASSERT_EQ(T2->FieldCount(), 2);
  EXPECT_EQ(T2->Fields()->Fields(0)->Name(), u"Table1Name");
  EXPECT_EQ(T2->Fields()->Fields(1)->GetDisplayLabel(), u"Years");
  EXPECT_EQ(T2->Fields()->Fields(0)->GetSize(), 30);
  // Nesting in the stream does not change ownership: after reading, the form owns the field, just
  // as it did when the field was built.
  EXPECT_EQ(T2->Fields()->Fields(0)->Owner(), Copy.get());
  EXPECT_EQ(FoundAs<TDataSource>(Copy.get(), u"Source1")->DataSet(), T2);
  EXPECT_EQ(FoundAs<TDBEdit>(Copy.get(), u"Edit1")->GetDataSource(), FoundAs<TDataSource>(Copy.get(), u"Source1"));
  EXPECT_EQ(FoundAs<TDBEdit>(Copy.get(), u"Edit1")->GetDataField(), u"Name");

  // A table saved open cannot open when read by a running program: the error says why.
  T->SetTableName(u"");
  std::string Open = FormStreamText(Form.get());
  // TableAt comes from the earlier text but still fits, since clearing the table name changes
  // nothing before the table's own line. The new line goes right after that one, with the four
  // spaces of a table property.
  Open.insert(Open.find("\n", TableAt) + 1, "    Active = True\n");
  std::unique_ptr<TCustomForm> Again(TCustomForm::CreateNew(nullptr));
  // The name was cleared so that the missing name, checked before the engine, is the reason given.
  EXPECT_EQ(DatabaseErrorOf([&] { ReadFormStreamText(Open, Again.get()); }), "Table1: Missing TableName property");
  // Being designed, the form still loads: the table stays closed, and the edit shows its name.
  std::unique_ptr<TCustomForm> Designed(TCustomForm::CreateNew(nullptr));
  // This must come before reading, because the mode is consulted while the stored Active value is
  // loaded.
  Designed->SetDesigning(true);
  EXPECT_EQ(DatabaseErrorOf([&] { ReadFormStreamText(Open, Designed.get()); }), "");
  ASSERT_TRUE(FoundAs<TTable>(Designed.get(), u"Table1"));
  EXPECT_FALSE(FoundAs<TTable>(Designed.get(), u"Table1")->Active());
  EXPECT_EQ(FoundAs<TDBEdit>(Designed.get(), u"Edit1")->GetText(), u"Edit1");
}

TEST(DataWithoutDatabase, FreeingEitherSideUnhooksTheOther) {
  TComponent Owner(nullptr);
  auto* D = Named<TEmptyDataSet>(&Owner, u"People");
  auto* F = Named<TStringField>(&Owner, u"PeopleName");
  F->SetFieldName(u"Name");
  F->SetDataSet(D);
  auto* S = Named<TDataSource>(&Owner, u"Src");
  S->SetDataSet(D);
  auto* E = Named<TDBEdit>(&Owner, u"Edit");
  E->SetDataSource(S);
  E->SetDataField(u"Name");
  D->Open();
  EXPECT_FALSE(D->DefaultFields()) << "persistent fields keep the definitions out";
  // The edit resolves its field by name once the data set is open, and finds the persistent object
  // itself rather than a new one.
  EXPECT_EQ(E->Field(), F);
  // A field link that names a field the open data set lacks refuses it.
  EXPECT_EQ(DatabaseErrorOf([&] { E->SetDataField(u"Age"); }), "People: Field 'Age' not found");
  // The refused name leaves no trace: the link keeps its former name and field, so the edit stays
  // usable after the error.
  EXPECT_EQ(E->GetDataField(), u"Name");
  EXPECT_EQ(E->Field(), F);

  // The count shows that freeing the field also takes it off its owner's list, so the owner will
  // not free it a second time.
  const Integer Before = Owner.ComponentCount();
  Free(F);
  EXPECT_EQ(D->FieldCount(), 0);
  EXPECT_EQ(Owner.ComponentCount(), Before - 1);
  Free(S);
  // The edit must have dropped both pointers by itself; nothing here unlinks it before its source
  // is freed.
  EXPECT_EQ(E->GetDataSource(), nullptr);
  EXPECT_EQ(E->Field(), nullptr);
  auto* G = Named<TIntegerField>(&Owner, u"PeopleAge");
  D->Close();
  G->SetDataSet(D);
  // The field belongs to Owner, yet it goes with the data set, so G is dangling from here and is
  // looked up by name instead.
  Free(D);
  // The data set takes its persistent fields with it.
  EXPECT_EQ(Owner.FindComponent(u"PeopleAge"), nullptr);
}

TEST(DataWithoutDatabase, QueryParametersFollowTheirText) {
  TComponent Owner(nullptr);
  auto* Q = Named<TQuery>(&Owner, u"Q");
  // Four candidates give two parameters. ":A" is the first, ":no" sits inside quotes and is
  // skipped, ":b" is the second, and ":a" repeats the first because case is ignored. The double
  // colon before "date" starts no parameter.
  Q->GetSQL()->SetTextStr(u"select * from t where a = :A and b = ':no' and c = :b and d = :a::date");
  ASSERT_EQ(Q->GetParams()->Count(), 2);
  EXPECT_EQ(Q->GetParams()->Items(0)->Name, u"A");
  EXPECT_EQ(Q->GetParams()->Items(1)->Name, u"b");
  Q->GetParams()->ParamByName(u"b")->DataType = ftInteger;
  // The new text keeps b, drops A and adds c, so the count stays 2 although the set has changed.
  // The type given to b has to survive this rebuilding.
  Q->GetSQL()->SetTextStr(u"select :b, :c");
  ASSERT_EQ(Q->GetParams()->Count(), 2);
  EXPECT_EQ(Q->GetParams()->ParamByName(u"B")->DataType, ftInteger) << "a parameter that stays keeps its settings";
  EXPECT_THROW(Q->GetParams()->ParamByName(u"A"), EDatabaseError);
}

// ---- Data-aware controls -------------------------------------------------------------------------------------
class DataControlsTest : public GalleryTest {
 protected:
  void SetUp() override {
    // The base has to run first, since Form, which owns both components created below, is used
    // right after it.
    GalleryTest::SetUp();
    // Reading a form back creates components by class name, so the class must be registered before
    // a test copies a form that holds People.
    RegisterClass(TEmptyDataSet::StaticClass());
    Data = Named<TEmptyDataSet>(Form, u"People");
    Source = Named<TDataSource>(Form, u"Src");
    // The data set is left closed; each test opens it at the point where it wants to see the
    // change.
    Source->SetDataSet(Data);
  }
  TEmptyDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
};

TEST_F(DataControlsTest, AnEditWithoutAnEditableRecordTakesNoTyping) {
  auto* E = Place<TDBEdit>(u"Edit", 10, 10, 120, 24);
  // The plain edit is the control of the experiment: it shows that injected typing does reach a
  // focused edit, so the empty data edit means a refusal and not lost keys.
  auto* Plain = Place<TEdit>(u"Plain", 10, 40, 120, 24);
  E->SetDataSource(Source);
  E->SetDataField(u"Name");
  Data->Open();
  EXPECT_EQ(E->Field(), Data->FieldByName(u"Name"));
  Focus(E);
  Type(u"abc");
  Key(VK_BACK);
  EXPECT_EQ(E->GetText(), u"");
  Focus(Plain);
  Type(u"abc");
  EXPECT_EQ(Plain->GetText(), u"abc") << "the twin without a link takes it";
}

TEST_F(DataControlsTest, ACheckBoxAndARadioGroupKeepTheFieldsValue) {
  auto* C = Place<TDBCheckBox>(u"Check", 10, 10, 120, 20);
  auto* R = Place<TDBRadioGroup>(u"Radio", 10, 40, 160, 90);
  R->GetItems()->SetTextStr(u"One\nTwo");
  // Items and values run in parallel by position: "Two" is shown for the value "2".
  R->GetValues()->SetTextStr(u"1\n2");
  // The list type is spelled out because the two pointers have different types, from which no
  // common element type would be deduced.
  for (TDataAware* A : std::initializer_list<TDataAware*>{C, R}) {
    A->SetDataSource(Source);
    A->SetDataField(u"Age");
  }
  Data->Open();
  Click(C, 8, 10);
  EXPECT_NE(C->GetState(), cbChecked);
  Click(R->Buttons(1), 6, 8);
  EXPECT_EQ(R->GetItemIndex(), -1) << "the pick is undone: the field has no value";
  EXPECT_EQ(R->GetValue(), u"");
  R->SetValue(u"2");
  // Setting the value directly works without a record: "2" is the second entry of the values,
  // hence index 1. Only the user's click is undone.
  EXPECT_EQ(R->GetItemIndex(), 1);
}

TEST_F(DataControlsTest, ATextShowsItsNameOnlyWhileDesigned) {
  auto* T = Place<TDBText>(u"LabelText", 10, 10, 150, 20);
  T->SetColor(clWhite);
  const TRect R = Rect(0, 0, 150, 20);
  const COLORREF White = RGB(255, 255, 255);
  // All 3000 pixels are white, so nothing at all is drawn at run time. Later, in design mode, more
  // than 30 of them must have changed.
  EXPECT_EQ(CountPixels(T, R, White), 150 * 20);
  T->SetDesigning(true);
  T->Invalidate();
  EXPECT_LT(CountPixels(T, R, White), 150 * 20 - 30) << "the name is drawn";
}

TEST_F(DataControlsTest, TheNavigatorsButtonsFollowTheDataSet) {
  auto* N = Place<TDBNavigator>(u"Nav", 10, 10, 240, 25);
  TEventLog Log(nullptr);
  N->OnNavClick = Bind(&Log, &TEventLog::NavClick);
  N->BeforeAction = Bind(&Log, &TEventLog::NavBefore);
  Data->BeforeRefresh = Bind(&Log, &TEventLog::BeforeRefresh);
  // Gives one digit per button in the order of the enumeration, so the last digit is nbRefresh.
  auto Enabled = [&] {
    std::string S;
    for (Integer I = 0; I < 10; ++I) S += N->Buttons(static_cast<TNavigateBtn>(I))->GetEnabled() ? '1' : '0';
    return S;
  };
  EXPECT_EQ(Enabled(), "0000000000") << "no data set";
  N->SetDataSource(Source);
  EXPECT_EQ(Enabled(), "0000000000") << "closed data set";
  Data->Open();
  // Empty and read-only: nothing to move to, nothing to change; refreshing still works.
  EXPECT_EQ(Enabled(), "0000000001");
  Click(N->Buttons(nbRefresh), 5, 5);
  // The order is fixed: BeforeAction first, then the data set's own refresh, and OnNavClick last,
  // when the action is done.
  EXPECT_EQ(Ascii(Log.Log), "Before 9;BeforeRefresh;Click 9;");
  N->SetVisibleButtons({nbFirst, nbLast});
  EXPECT_FALSE(N->Buttons(nbNext)->GetVisible());
  // The visible buttons share the whole width: 240 divided by two gives 120 each, and the second
  // one starts at 120.
  EXPECT_EQ(N->Buttons(nbFirst)->GetWidth(), 120);
  EXPECT_EQ(N->Buttons(nbLast)->GetLeft(), 120);
  Data->Close();
  N->SetDesigning(true);
  N->SetDataSource(nullptr);
  // Design mode overrides the missing data source, which at run time would disable every button.
  EXPECT_EQ(Enabled(), "1111111111") << "designed, every button shows";
}

TEST_F(DataControlsTest, AGridLaysOutItsColumnsAndStreamsOnlyTheUsersOnes) {
  auto* G = Place<TDBGrid>(u"Grid", 10, 10, 300, 150);
  TColumn* C1 = G->GetColumns()->Add();
  C1->SetFieldName(u"Name");
  C1->GetTitle()->SetCaption(u"Who");
  TColumn* C2 = G->GetColumns()->Add();
  C2->SetFieldName(u"Age");
  C2->SetWidth(40);
  // The indicator, then one grid column per column; the titles, then one (empty) row.
  EXPECT_EQ(G->ColCount(), 3);
  EXPECT_EQ(G->RowCount(), 2);
  EXPECT_EQ(G->FixedCols(), 1);
  EXPECT_EQ(G->FixedRows(), 1);
  EXPECT_EQ(G->ColWidths(0), 11);
  // The indicator takes grid column 0, so the column with index 1 is grid column 2. The same shift
  // by one applies to ColumnAt and SetColWidths.
  EXPECT_EQ(G->ColWidths(2), 40);
  EXPECT_EQ(G->ColumnAt(2), C2);
  EXPECT_EQ(C2->GetTitle()->GetCaption(), u"Age") << "no caption given: the field name";

  const std::string Text = FormStreamText(Form);
  EXPECT_NE(Text.find("Title.Caption = 'Who'"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("ColWidths"), std::string::npos) << "the columns hold the widths: " << Text;
  // The copy must end with exactly the two streamed columns in the customized state, not with
  // extra ones made from fields.
  auto Copy = ReadBackForm(Form);
  auto* G2 = FoundAs<TDBGrid>(Copy.get(), u"Grid");
  ASSERT_TRUE(G2);
  ASSERT_EQ(G2->GetColumns()->Count(), 2);
  EXPECT_EQ(G2->GetColumns()->GetState(), csCustomized);
  EXPECT_EQ(G2->GetColumns()->Items(0)->GetTitle()->GetCaption(), u"Who");
  EXPECT_EQ(G2->ColWidths(2), 40);

  // Dragging the column's edge gives the column its new width.
  G->SetColWidths(1, 90);
  // Grid column 1 is the first column because of the indicator, so it is C1 that takes the 90.
  EXPECT_EQ(C1->GetWidth(), 90);

  TDBGridOptions O = G->GetDBOptions();
  O.Exclude(dgIndicator);
  O.Exclude(dgTitles);
  // The options were changed in a local copy; the grid lays itself out anew only on this call.
  // Without the indicator, three grid columns become two and none is fixed.
  G->SetDBOptions(O);
  EXPECT_EQ(G->ColCount(), 2);
  EXPECT_EQ(G->FixedCols(), 0);
  EXPECT_EQ(G->FixedRows(), 0);
}

TEST_F(DataControlsTest, AGridOfAnOpenDataSetShowsItsFieldsAndTheCurrentRow) {
  auto* G = Place<TDBGrid>(u"Grid", 10, 10, 300, 150);
  G->SetDataSource(Source);
  // Row 0 holds the titles, so this is the indicator beside the first data row. It is measured
  // before opening and counted again afterwards, which makes the black pixels attributable to the
  // opening.
  const TRect Indicator = G->CellRect(0, 1);
  const COLORREF Black = RGB(0, 0, 0);
  EXPECT_EQ(CountPixels(G, Indicator, Black), 0);
  Data->Open();
  ASSERT_EQ(G->GetColumns()->Count(), 2);
  EXPECT_EQ(G->GetColumns()->GetState(), csDefault);
  EXPECT_EQ(G->GetColumns()->Items(1)->GetTitle()->GetCaption(), u"Age");
  EXPECT_EQ(G->ColCount(), 3);
  EXPECT_GT(CountPixels(G, Indicator, Black), 5) << "the indicator marks the current row";
  // Title cells in the button face, data cells in the window colour.
  const TRect Title = G->CellRect(1, 0), Cell = G->CellRect(2, 1);
  // Only the top three pixel rows are counted, above the caption's text.
  EXPECT_GT(CountPixels(G, Rect(Title.Left, Title.Top, Title.Right, Title.Top + 3), ColorToRGB(clBtnFace)), 10);
  // One pixel is left off on each side to avoid the cell's edges, so the inner area is width minus
  // 2 times height minus 2, and every pixel of it must be plain.
  EXPECT_EQ(CountPixels(G, Rect(Cell.Left + 1, Cell.Top + 1, Cell.Right - 1, Cell.Bottom - 1), ColorToRGB(clWindow)),
            (Cell.Width() - 2) * (Cell.Height() - 2));
  EXPECT_EQ(FormStreamText(Form).find("Columns"), std::string::npos) << "columns made from the fields do not stream";
  // The row keys move the data set; Insert is refused by a data set that takes no records.
  TEventLog Log(nullptr);
  Data->AfterScroll = Bind(&Log, &TEventLog::AfterScroll);
  Focus(G);
  Key(VK_DOWN);
  Key(VK_UP);
  Key(VK_INSERT);
  // Down and Up each scroll once even though there is no record; Insert adds no entry and raises
  // nothing out of the key handling.
  EXPECT_EQ(Ascii(Log.Log), "AfterScroll;AfterScroll;");
  EXPECT_EQ(Data->State(), dsBrowse);
  Data->Close();
  EXPECT_EQ(G->GetColumns()->Count(), 0);
}

TEST_F(DataControlsTest, LookupControlsTakeNoTypingAndDropDownTheirList) {
  TEventLog Log(nullptr);
  auto* Box = Place<TDBLookupComboBox>(u"Lookup", 10, 10, 150, 24);
  Box->OnDropDown = Bind(&Log, &TEventLog::Changed);
  Box->OnCloseUp = Bind(&Log, &TEventLog::Poke);
  // Five pixels inside the right edge of the client area lies on the drop-down button.
  const TPoint P = At(Box, Box->ClientWidth() - 5, 8);
  InjectMouseMove(P.X, P.Y);
  InjectMouseDown(P.X, P.Y);
  ProcessPendingMessages();
  EXPECT_TRUE(Box->ButtonPressed());
  InjectMouseUp(P.X, P.Y);
  ProcessPendingMessages();
  EXPECT_FALSE(Box->ButtonPressed());
  // Here the two entries are the drop-down and the close-up, so a press and release opens the list
  // and closes it again.
  EXPECT_EQ(Ascii(Log.Log), "Change;Poke;");

  auto* Old = Place<TDBLookupCombo>(u"OldLookup", 10, 50, 150, 24);
  Old->SetDataSource(Source);
  Old->SetDataField(u"Name");
  Data->Open();
  Focus(Old);
  Type(u"abc");
  EXPECT_EQ(Old->GetText(), u"") << "the text comes from the picked lookup record only";
  EXPECT_LE(Old->Button()->GetLeft() + Old->Button()->GetWidth(), Old->ClientWidth());
}

// Every data control as it is designed (each showing its name where it shows text),
// rendered for a look.
TEST_F(DataControlsTest, GalleryRendersToPng) {
  Form->SetBounds(0, 0, 640, 480);
  auto* G = Place<TDBGrid>(u"Grid", 8, 8, 300, 110);
  G->SetDataSource(Source);
  G->GetColumns()->Add()->SetFieldName(u"Name");
  G->GetColumns()->Add()->SetFieldName(u"Age");
  Place<TDBNavigator>(u"Navigator", 8, 126, 240, 25)->SetDataSource(Source);
  Place<TDBText>(u"DBText1", 320, 8, 120, 17);
  Place<TDBEdit>(u"DBEdit1", 320, 30, 120, 24);
  Place<TDBMemo>(u"DBMemo1", 320, 60, 120, 60);
  Place<TDBImage>(u"DBImage1", 450, 8, 100, 100);
  auto* L = Place<TDBListBox>(u"DBListBox1", 8, 160, 120, 80);
  L->GetItems()->SetTextStr(u"Red\nGreen");
  Place<TDBComboBox>(u"DBComboBox1", 140, 160, 120, 24);
  Place<TDBCheckBox>(u"DBCheckBox1", 140, 190, 120, 20)->SetCaption(u"Checked");
  auto* R = Place<TDBRadioGroup>(u"DBRadioGroup1", 270, 160, 120, 80);
  R->GetItems()->SetTextStr(u"One\nTwo");
  Place<TDBLookupListBox>(u"DBLookupListBox1", 400, 160, 110, 80);
  Place<TDBLookupComboBox>(u"DBLookupComboBox1", 520, 160, 110, 24);
  Place<TDBRichEdit>(u"DBRichEdit1", 8, 250, 120, 60);
  auto* CG = Place<TDBCtrlGrid>(u"DBCtrlGrid1", 140, 250, 200, 210);
  CG->SetRowCount(3);
  // This edit is parented to the grid of panels, so its position is relative to that grid and not
  // to the form.
  Place<TDBEdit>(u"InPanel", 8, 8, 100, 24, CG);
  Place<TDBLookupList>(u"DBLookupList1", 350, 250, 140, 80);
  Place<TDBLookupCombo>(u"DBLookupCombo1", 500, 250, 130, 24);
  Form->SetDesigning(true);
  // The edits are given their names as text by hand, for the picture only. The cast skips
  // components of other kinds.
  for (Integer I = 0; I < Form->ComponentCount(); ++I)
    if (auto* E = dynamic_cast<TDBEdit*>(Form->Components(I))) E->SetText(E->Name());
  Form->Invalidate();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"db_gallery.png"));
  // The grid of panels: the design panel plain, the others hatched.
  EXPECT_EQ(CG->PanelCount(), 3);
  // The height follows from the control: 210 divided among three rows is 70.
  EXPECT_EQ(CG->GetPanelHeight(), 70);
}

// ---- In-program data exchange ---------------------------------------------------------------------------------
TEST(DataExchange, AClientFollowsThisProgramsTopicsAndItems) {
  std::unique_ptr<TCustomForm> Form(TCustomForm::CreateNew(nullptr));
  TEventLog Log(nullptr);
  auto* Conv = Named<TDdeServerConv>(Form.get(), u"Prices");
  Conv->OnExecuteMacro = Bind(&Log, &TEventLog::Macro);
  auto* Item = Named<TDdeServerItem>(Form.get(), u"Bread");
  Item->SetServerConv(Conv);
  Item->SetText(u"2.10");
  Item->OnPokeData = Bind(&Log, &TEventLog::Poke);

  auto* Client = Named<TDdeClientConv>(Form.get(), u"Client");
  auto* Linked = Named<TDdeClientItem>(Form.get(), u"Linked");
  Linked->SetDdeConv(Client);
  // The item is named before the link exists, so its text can arrive as soon as the link is made,
  // without a separate request.
  Linked->SetDdeItem(u"Bread");
  Linked->OnChange = Bind(&Log, &TEventLog::Changed);
  // A refused link reports false instead of raising, and leaves the conversation unconnected.
  EXPECT_FALSE(Client->SetLink(u"some-other-program", u"Prices")) << "other programs are not reached";
  EXPECT_FALSE(Client->Connected());
  EXPECT_TRUE(Client->SetLink(DdeServiceName(), u"Prices"));
  EXPECT_TRUE(Client->Connected());
  EXPECT_EQ(Linked->GetText(), u"2.10");

  Log.Log.clear();
  Item->SetText(u"2.25");
  EXPECT_EQ(Linked->GetText(), u"2.25") << "hot link";
  EXPECT_EQ(Ascii(Log.Log), "Change;");
  EXPECT_TRUE(Client->PokeData(u"Bread", u"1.99"));
  EXPECT_EQ(Item->GetText(), u"1.99");
  EXPECT_EQ(Client->RequestData(u"Bread"), u"1.99");
  // No item of that name exists in the topic, so the poke is refused; the log checked below shows
  // that it sent no event.
  EXPECT_FALSE(Client->PokeData(u"Butter", u"1"));
  EXPECT_TRUE(Client->ExecuteMacro(u"[Reprice]", false));
  // The first "Change" is left from the text set to 2.25. The poke then adds "Change" and "Poke"
  // in that order: the linked item already has the new text when the server's OnPokeData runs.
  EXPECT_EQ(Ascii(Log.Log), "Change;Change;Poke;Macro [Reprice];");

  Free(Conv);
  EXPECT_FALSE(Client->Connected()) << "the topic went away";
  // Opening again looks for the topic anew and finds none, so the client cannot return to the
  // freed one.
  EXPECT_FALSE(Client->OpenLink());
}

}  // namespace
