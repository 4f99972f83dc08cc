// Scripts reading and writing the published properties of real platform
// controls, host methods called from scripts, and the conversions and errors of
// both.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/rtl/TypInfo.h"
#include "script/host/ZEL_EVENTS.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

struct TControlsFixture : TScripterFixture {
  TForm* Form = nullptr;
  TControl* Button = nullptr;
  TControl* List = nullptr;
  TControlsFixture() {
    Form = new TForm(nullptr);
    Form->SetName(u"Form1");
    Button = Make(u"TButton");
    Button->SetName(u"Button1");
    Button->SetParent(Form);
    List = Make(u"TListBox");
    List->SetName(u"ListBox1");
    List->SetParent(Form);
    TControl* edit = Make(u"TEdit");
    edit->SetName(u"Edit1");
    edit->SetParent(Form);
    S.Definitions().AddObject(u"Form1", Form, nullptr, &S);
  }
  ~TControlsFixture() { delete Form; }
  // The scripter's header and the standard controls' header share a name, so
  // the controls are made by class name.
  TControl* Make(const String& ClassName) {
    return static_cast<TControl*>(CreateInstance(FindClass(ClassName), static_cast<TComponent*>(Form)));
  }
  String Body(const String& Statements) {
    return Run(u"program P;\r\nbegin\r\n" + Statements + u"\r\nend.");
  }
};

TEST(PublishedProperties, ReadAndWriteOnControls) {
  TControlsFixture f;
  EXPECT_EQ(f.Body(u"Form1.Button1.Caption := 'Go';\r\n"
                   u"Form1.Button1.Width := 120;\r\n"
                   u"print Form1.Button1.Caption;\r\n"
                   u"print Form1.Button1.Width + 1;"),
            u"Go\n121\n");
  EXPECT_EQ(f.Button->Caption(), u"Go");
  EXPECT_EQ(f.Button->Width(), 120);
}

}  // namespace

namespace {

struct TPropCase {
  const char16_t* Statements;
  const char16_t* Output;
};

class PublishedPropertyTable : public ::testing::TestWithParam<TPropCase> {};

TEST_P(PublishedPropertyTable, ScriptSeesTheControls) {
  TControlsFixture f;
  EXPECT_EQ(f.Body(GetParam().Statements), String(GetParam().Output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublishedPropertyTable,
    ::testing::Values(
        // Integers from Doubles round half to even; texts must spell a number.
        TPropCase{u"Form1.Button1.Width := 12.6; print Form1.Button1.Width;", u"13\n"},
        TPropCase{u"Form1.Button1.Width := 12.5; print Form1.Button1.Width;", u"12\n"},
        TPropCase{u"Form1.Button1.Width := '40'; print Form1.Button1.Width;", u"40\n"},
        TPropCase{u"Form1.Button1.Width := 'wide';", u"error: 'wide' is not a valid integer value @3"},
        // A number written to a text property is a character code; other values
        // give their display text.
        TPropCase{u"Form1.Button1.Caption := 65; print Form1.Button1.Caption;", u"A\n"},
        TPropCase{u"Form1.Button1.Caption := 2.5; print Form1.Button1.Caption;", u"2.5\n"},
        // A character property takes a one-character text or a character code.
        TPropCase{u"Form1.Edit1.PasswordChar := '*'; print Form1.Edit1.PasswordChar;", u"*\n"},
        TPropCase{u"Form1.Edit1.PasswordChar := 42.0; print Form1.Edit1.PasswordChar;", u"*\n"},
        TPropCase{u"Form1.Edit1.PasswordChar := 'ab';", u"error: Cannot convert 'ab' into a character @3"},
        // Enumerations by name or ordinal; Booleans read as Booleans.
        TPropCase{u"Form1.Button1.Align := 'alClient'; print Form1.Button1.Align;", u"5\n"},
        TPropCase{u"Form1.Button1.Align := 'alNowhere';",
                  u"error: 'alNowhere' is not a value of the type of property Align @3"},
        TPropCase{u"Form1.Button1.Align := 99;", u"error: 99 is not a value of the type of property Align @3"},
        TPropCase{u"Form1.Button1.Enabled := false; print Form1.Button1.Enabled;", u"False\n"},
        // A set text must name members of the set's type.
        TPropCase{u"Form1.Button1.Font.Style := 'fsHeavy';", u"error: Invalid property element: fsHeavy @3"},
        // Owned components are reached by name; a missing member is an error.
        TPropCase{u"print Form1.ListBox1.Name;", u"ListBox1\n"},
        TPropCase{u"print Form1.Button1.Colour;", u"error: Property \"Colour\" not found in class TButton @3"},
        TPropCase{u"Form1.Button1.Colour := 1;", u"error: Property \"Colour\" not found in class TButton @3"}));

}  // namespace

namespace {

// One read site meets controls of three classes in turn, a script object with
// a field of the same name, and a control freed after its read: each read
// gives what the full lookup gives, with the site's memory on and off.
TEST(PublishedProperties, OneReadSiteMeetsObjectsOfManyKinds) {
  const struct {
    const char16_t* Statements;
    const char16_t* Output;
  } Cases[] = {
      {u"Form1.Edit1.Width := 1000; s := 0; for i := 1 to 9 do begin\r\n"
       u"  if i mod 3 = 0 then c := Form1.ListBox1 else if i mod 3 = 1 then c := Form1.Button1 else c := Form1.Edit1;\r\n"
       u"  s := s + c.Width; Form1.Button1.Width := Form1.Button1.Width + 1; end;\r\n"
       u"print s; print Form1.Button1.Width;",
       u"3339\n19\n"},
      // The same name read as an Integer, a text and a script object's field.
      {u"for i := 1 to 6 do begin\r\n"
       u"  if i mod 3 = 0 then c := o else if i mod 3 = 1 then c := Form1.Button1 else c := Form1.ListBox1;\r\n"
       u"  print c.Name; end;",
       u"Button1\nListBox1\n7\nButton1\nListBox1\n7\n"},
      {u"c := TButton.Create(Form1); c.Width := 44;\r\n"
       u"for i := 1 to 3 do begin s := c.Width; if i = 2 then c.Free; end;",
       u"error: Variant to script object conversion error @6"},
  };
  for (const bool optimise : {true, false})
    for (const auto& k : Cases) {
      TControlsFixture f;
      f.S.SetOptimization(optimise);
      f.Button->SetWidth(10);
      f.List->SetWidth(100);
      EXPECT_EQ(StringToUtf8(f.Run(String(u"program P;\r\ntype TN = class Name: Integer; end;\r\n"
                                          u"var c: Variant; o: TN; i, s: Integer;\r\nbegin o := TN.Create; o.Name := 7;\r\n") +
                                   k.Statements + u"\r\nend.")),
                StringToUtf8(k.Output))
          << (optimise ? "on: " : "off: ") << StringToUtf8(k.Statements);
    }
}

TEST(PublishedProperties, SetsTravelAsTextsMasksAndMemberLists) {
  TControlsFixture f;
  // Written as a text, read as the member list that another set property takes.
  ASSERT_EQ(f.Body(u"Form1.Button1.Font.Style := '[fsBold,fsUnderline]';\r\n"
                   u"Form1.ListBox1.Font.Style := Form1.Button1.Font.Style;"),
            u"");
  EXPECT_EQ(f.List->Font()->GetStyle(), (TFontStyles{fsBold, fsUnderline}));
  TControlsFixture g;
  ASSERT_EQ(g.Body(u"Form1.Button1.Font.Style := 2;"), u"");
  EXPECT_EQ(g.Button->Font()->GetStyle(), (TFontStyles{fsItalic}));
  // A script set (a list of members) goes in and comes back as one.
  TControlsFixture h;
  ASSERT_EQ(h.Body(u"Form1.Button1.Font.Style := [0] + [2];\r\n"
                   u"if 2 in Form1.Button1.Font.Style then print Form1.Button1.Font.Style;\r\n"
                   u"Form1.Button1.Font.Style := Form1.Button1.Font.Style - [0];\r\n"
                   u"print Form1.Button1.Font.Style;"),
            u"[0,2]\n[2]\n");
  EXPECT_EQ(h.Button->Font()->GetStyle(), (TFontStyles{fsUnderline}));
  // A member beyond the set's type is refused.
  TControlsFixture k;
  EXPECT_EQ(k.Body(u"Form1.Button1.Font.Style := [9];"), u"error: Set member 9 out of range for property Style @3");
}

}  // namespace

namespace {

class TTally : public TObject {
  ZEL_DECLARE_CLASS(TTally, TObject)

 public:
  Integer Total = 0;
  std::vector<String> Slots = std::vector<String>(4);
  Integer Add(Integer A, Integer B) {
    Total += A + B;
    return Total;
  }
  void Bump(Integer& X, Integer By) { X += By; }
  Integer GetTotal() { return Total; }
  String GetSlot(Integer I) { return Slots.at(size_t(I)); }
  void SetSlot(Integer I, const String& V) { Slots.at(size_t(I)) = V; }
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TTally, u"published_props_test")

namespace {

// The host class and TStrings.Add registered once for the whole program.
void RegisterTally() {
  static bool done = [] {
    RegisterClassType(TTally::StaticClass(), -1);
    RegisterMethod(TTally::StaticClass(), u"function Add(A, B: Integer): Integer", HostMethod(&TTally::Add));
    RegisterMethod(TTally::StaticClass(), u"procedure Bump(var X: Integer; By: Integer = 1)", HostMethod(&TTally::Bump));
    RegisterMethod(TTally::StaticClass(), u"function GetTotal: Integer", HostMethod(&TTally::GetTotal));
    RegisterMethod(TTally::StaticClass(), u"function GetSlot(I: Integer): string", HostMethod(&TTally::GetSlot));
    RegisterMethod(TTally::StaticClass(), u"procedure SetSlot(I: Integer; const V: string)",
                   HostMethod(&TTally::SetSlot));
    RegisterProperty(TTally::StaticClass(), u"property Total: Integer read GetTotal");
    RegisterProperty(TTally::StaticClass(), u"property Slot[I: Integer]: string read GetSlot write SetSlot; default");
    RegisterClassType(TStrings::StaticClass(), -1);
    RegisterMethod(TStrings::StaticClass(), u"function Add(const S: string): Integer", HostMethod(&TStrings::Add));
    RegisterMethod(TStrings::StaticClass(), u"function Get(Index: Integer): string", HostMethod(&TStrings::Strings));
    RegisterMethod(TStrings::StaticClass(), u"procedure Put(Index: Integer; const S: string)",
                   HostMethod(&TStrings::SetStrings));
    RegisterProperty(TStrings::StaticClass(), u"property Strings[Index: Integer]: string read Get write Put; default");
    return true;
  }();
  (void)done;
}

struct THostFixture : TControlsFixture {
  TTally Tally;
  THostFixture() {
    RegisterTally();
    S.Definitions().AddObject(u"Tally", &Tally, nullptr, &S);
  }
};

TEST(HostMethods, CalledFromScriptsWithVarAndDefaultArguments) {
  THostFixture f;
  EXPECT_EQ(f.Run(u"program P;\r\nvar x: Integer;\r\nbegin\r\n"
                   u"x := 5;\r\n"
                   u"print Tally.Add(2, 3);\r\n"
                   u"print Tally.Add(1, 0.6);\r\n"  // a Double for an Integer is converted
                   u"Tally.Bump(x, 10); Tally.Bump(x);\r\n"
                   u"print x;\r\n"
                   u"print Tally.Total;\r\nend."),
            u"5\n7\n16\n7\n");
  EXPECT_EQ(f.Tally.Total, 7);
}

TEST(HostMethods, CountErrorsAndReadOnlyProperties) {
  THostFixture f;
  EXPECT_EQ(f.Body(u"Tally.Add(1);"), u"error: Not enough parameters @3");
  THostFixture g;
  EXPECT_EQ(g.Body(u"Tally.Add(1, 2, 3);"), u"error: Too many parameters @3");
  THostFixture h;
  EXPECT_EQ(h.Body(u"Tally.Total := 3;"), u"error: Cannot write read-only property Total @3");
}

TEST(HostMethods, IndexedPropertiesAndItemsOfAControl) {
  THostFixture f;
  // Indexes through a published property holding a list reach the list's
  // default property; a host object named directly is indexed the same way.
  EXPECT_EQ(f.Body(u"Tally.Slot[1] := 'one';\r\n"
                   u"print Tally.Slot[1];\r\n"
                   u"Form1.ListBox1.Items.Add('red');\r\n"
                   u"Form1.ListBox1.Items.Add('green');\r\n"
                   u"print Form1.ListBox1.Items[0] + Form1.ListBox1.Items[1];\r\n"
                   u"Form1.ListBox1.Items[1] := 'blue';\r\n"
                   u"Tally[2] := 'two';\r\n"
                   u"print Tally[2];"),
            u"one\nredgreen\ntwo\n");
  EXPECT_EQ(f.Tally.Slots[1], u"one");
  EXPECT_EQ(f.Tally.Slots[2], u"two");
  auto* items = static_cast<TStrings*>(GetObjectProp(f.List, u"Items"));
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Strings(1), u"blue");
}

}  // namespace

namespace {

// Events of real controls bound to script routines: the host fires them like
// any handler.
TEST(HostEvents, ScriptRoutinesBehindControlEvents) {
  THostFixture f;
  ASSERT_EQ(f.Run(u"program P;\r\n"
                  u"procedure Click(Sender: TObject);\r\nbegin\r\n  Sender.Caption := 'Clicked';\r\nend;\r\n"
                  u"procedure Ask(Sender: TObject; var CanClose: Boolean);\r\nbegin\r\n  CanClose := false;\r\nend;\r\n"
                  u"begin\r\n  Form1.Button1.OnClick := @Click;\r\n  Form1.OnCloseQuery := @Ask;\r\nend."),
            u"");
  ASSERT_TRUE(bool(f.Button->OnClick));
  f.Button->Click();
  EXPECT_EQ(f.Button->Caption(), u"Clicked");
  // A var parameter of the event takes the routine's value back to the host.
  EXPECT_FALSE(f.Form->CloseQuery());
  // The reset unbinds every event the script bound.
  f.S.ClearScript();
  EXPECT_FALSE(bool(f.Button->OnClick));
  EXPECT_TRUE(f.Form->CloseQuery());
}

TEST(HostEvents, AnEventReadsAsItsMethodValue) {
  THostFixture f;
  // One handler shared by two buttons, and a routine named without "@".
  ASSERT_EQ(f.Run(u"program P;\r\nvar Clicks: Integer;\r\n"
                  u"procedure Click(Sender: TObject);\r\nbegin\r\n  Clicks := Clicks + 1;\r\n"
                  u"  Sender.Caption := Sender.Name + '!';\r\nend;\r\n"
                  u"begin\r\n  Clicks := 0;\r\n  Form1.Button1.OnClick := Click;\r\n"
                  u"  Form1.ListBox1.OnClick := Form1.Button1.OnClick;\r\n"
                  u"  print Form1.ClassName + ' ' + Form1.Button1.ClassName;\r\nend."),
            u"TForm TButton\n");
  f.List->Click();
  f.Button->Click();
  EXPECT_EQ(f.List->Caption(), u"ListBox1!");
  EXPECT_EQ(f.Button->Caption(), u"Button1!");
}

TEST(HostEvents, OnlyMethodValuesBindAndNilClears) {
  THostFixture f;
  EXPECT_EQ(f.Run(u"program P;\r\nprocedure Click(Sender: TObject);\r\nbegin\r\nend;\r\n"
                  u"begin\r\n  Form1.Button1.OnClick := @Click;\r\n  Form1.Button1.OnClick := nil;\r\nend."),
            u"");
  EXPECT_FALSE(bool(f.Button->OnClick));
  THostFixture g;
  // A number or an object that is no method value is refused.
  EXPECT_EQ(g.Body(u"Form1.Button1.OnClick := 5;"),
            u"error: Incompatible types: event OnClick takes a script routine @3");
  THostFixture h;
  EXPECT_EQ(h.Body(u"Form1.Button1.OnClick := Form1.ListBox1;"),
            u"error: Incompatible types: event OnClick takes a script routine @3");
  // A routine that cannot serve the event is refused when it is bound, and the
  // event keeps the handler it had.
  const struct {
    const char16_t* Routine;
    const char16_t* Error;
  } unfit[] = {
      {u"procedure Click(var Sender: TObject);",
       u"Parameter Sender of Click is var, but event OnClick passes Sender by value"},
      {u"procedure Click(Sender: TObject; Extra: Integer);",
       u"Routine Click has more parameters than event OnClick"},
  };
  for (const auto& c : unfit) {
    THostFixture u;
    const String out = u.Run(u"program P;\r\n" + String(c.Routine) + u"\r\nbegin\r\nend;\r\n"
                             u"begin\r\n  Form1.Button1.OnClick := @Click;\r\nend.");
    EXPECT_NE(out.find(c.Error), String::npos) << StringToUtf8(out);
    EXPECT_FALSE(bool(u.Button->OnClick));
    EXPECT_EQ(u.S.EventHandlers().Count(), 0);
  }
}

TEST(HostMethods, DefaultPropertyIndexesAreConsumed) {
  // The indexes are taken off the operand stack: a loop of indexed accesses
  // through a default property runs through.
  THostFixture g;
  EXPECT_EQ(g.Run(u"program P;\r\nvar i: Integer;\r\nbegin\r\nForm1.ListBox1.Items.Add('x');\r\n"
                  u"for i := 1 to 3000 do Form1.ListBox1.Items[0] := Form1.ListBox1.Items[0];\r\n"
                  u"print Form1.ListBox1.Items[0];\r\nend."),
            u"x\n");
}

}  // namespace

namespace {

// A compiled script that reaches host objects runs again and again.
TEST(HostMethods, ACompiledScriptRunsAgain) {
  THostFixture f;
  f.Add(u"1", u"program P; var i: Integer;\r\nbegin\r\nfor i := 1 to 3 do Tally.Add(i, 1);\r\n"
              u"Form1.Button1.Width := Form1.Button1.Width + 1;\r\nend.");
  ASSERT_TRUE(f.S.CompileScript());
  const Integer width = f.Button->Width();
  for (Integer run = 1; run <= 3; ++run) {
    f.S.RunScript();
    ASSERT_EQ(f.S.LastErrorText(), u"") << "run " << run;
  }
  EXPECT_EQ(f.Tally.Total, 27);
  EXPECT_EQ(f.Button->Width(), width + 3);
}

}  // namespace

namespace {

class TClickLog : public TObject {
  ZEL_DECLARE_CLASS(TClickLog, TObject)

 public:
  void Clicked(TObject* Sender) {
    auto* c = static_cast<TControl*>(Sender);
    c->SetCaption(c->Caption() + u"host;");
  }
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TClickLog, u"published_props_test")

namespace {

// The handler a binding replaces runs before the script, after it, or not at
// all, as the scripter's mode says when the event is bound.
TEST(HostEvents, TheReplacedHandlerRunsAsTheModeSays) {
  const struct {
    TZelOverrideHandlerMode Mode;
    const char16_t* Caption;
  } cases[] = {{ZelOHM::Replace, u"script;"}, {ZelOHM::Before, u"host;script;"}, {ZelOHM::After, u"script;host;"}};
  for (const auto& c : cases) {
    THostFixture f;
    TClickLog log;
    f.Button->OnClick = Bind(&log, &TClickLog::Clicked);
    f.S.OverrideHandlerMode = c.Mode;
    ASSERT_EQ(f.Run(u"program P;\r\nprocedure Click(Sender: TObject);\r\nbegin\r\n"
                    u"  Sender.Caption := Sender.Caption + 'script;';\r\nend;\r\n"
                    u"begin\r\n  Form1.Button1.Caption := '';\r\n  Form1.Button1.OnClick := @Click;\r\nend."),
              u"");
    f.Button->Click();
    EXPECT_EQ(f.Button->Caption(), String(c.Caption)) << "mode " << Integer(c.Mode);
  }
}

// A failing routine behind an event fired after the run is recorded and shown
// once; the host's call returns normally.
TEST(HostEvents, AFailureInsideAnEventIsRecorded) {
  THostFixture f;
  String shownText;
  f.S.OnShowError = [&](TZelScripter& S) {
    ++f.Shown;
    shownText = S.LastErrorText();
  };
  ASSERT_EQ(f.Run(u"program P;\r\nprocedure Click(Sender: TObject);\r\nbegin\r\n  Sender.Colour := 1;\r\nend;\r\n"
                  u"begin\r\n  Form1.Button1.OnClick := @Click;\r\nend."),
            u"");
  EXPECT_NO_THROW(f.Button->Click());
  EXPECT_EQ(shownText, u"Property \"Colour\" not found in class TButton");
  EXPECT_EQ(f.Shown, 1);
  // Shown, the error is done with: the next click runs the routine afresh.
  EXPECT_FALSE(f.S.IsError());
  EXPECT_NO_THROW(f.Button->Click());
  EXPECT_EQ(f.Shown, 2);
}

}  // namespace

namespace {

// Free on a host object frees the instance, its bound events forget it, and
// the variable it was taken from is nil; a script object is freed the same way.
TEST(HostMethods, FreeReleasesHostAndScriptObjects) {
  THostFixture f;
  const Integer before = f.Form->ComponentCount();
  EXPECT_EQ(f.Run(u"program P;\r\ntype TC = class X: Integer; end;\r\nvar b: Variant; c: TC;\r\n"
                  u"procedure Click(Sender: TObject);\r\nbegin\r\nend;\r\n"
                  u"begin\r\n  b := Form1.Button1;\r\n  b.OnClick := @Click;\r\n  b.Free;\r\n  print b = nil;\r\n"
                  u"  c := TC.Create;\r\n  c.Free;\r\n  print c = nil;\r\nend."),
            u"True\nTrue\n");
  f.Button = nullptr;
  EXPECT_EQ(f.Form->ComponentCount(), before - 1);
  // The reset leaves the freed button alone.
  f.S.ClearScript();
  EXPECT_EQ(f.S.EventHandlers().Count(), 0);
}

}  // namespace

namespace {

// A handler the host fires while the script runs makes objects; what the
// outer calls of a recursive routine hold in their own locals outlives it.
TEST(HostEvents, AHandlerFiredFromARecursiveRoutineLeavesItsCallersObjects) {
  THostFixture f;
  EXPECT_EQ(f.Run(u"program P;\r\ntype TBox = class N: Integer; end;\r\n"
                  u"procedure Click(Sender: TObject); var t: TBox; begin t := TBox.Create; t.N := 1; end;\r\n"
                  u"function R(n: Integer): Integer; var b: TBox;\r\n"
                  u"begin b := TBox.Create; b.N := n * 10;\r\n"
                  u"  if n = 0 then Form1.Button1.Click else R(n - 1);\r\n"
                  u"  Result := b.N; end;\r\n"
                  u"begin Form1.Button1.OnClick := @Click; print R(3); end."),
            u"30\n");
}

}  // namespace
