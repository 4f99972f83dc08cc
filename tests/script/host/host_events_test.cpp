// Host events bound to script routines: arguments by the event's method type,
// var parameters written back, the three override modes, unbinding at reset and
// after the bound instance is gone; calls from host code into the script.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "script/host/ZEL_EVENTS.h"
#include "tests/platform/gui/GuiTestControls.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

struct HostEvents : ::testing::Test, TScripterFixture {
  TForm* Form = nullptr;
  TButton* Button = nullptr;
  void SetUp() override {
    Form = new TForm(nullptr, 0);
    Button = new TButton(Form);
    Button->SetParent(Form);
  }
  void TearDown() override { delete Form; }
  void Load(const String& Text) {
    Add(u"1", Text);
    S.RunScript();
    ASSERT_FALSE(S.IsError()) << StringToUtf8(S.LastErrorText());
  }
  String Error(const std::function<void()>& F) {
    try {
      F();
    } catch (const Exception& E) {
      return E.Message;
    }
    return u"no error";
  }
};

TEST_F(HostEvents, VarParameterReachesTheHostOnlyWhenTheRoutineDeclaresIt) {
  Load(
      u"procedure Refuse(Sender: TObject; var CanClose: Boolean); begin CanClose := false; end;\n"
      u"procedure Look(Sender: TObject; CanClose: Boolean); begin print CanClose; CanClose := false; end;\n"
      u"begin end.");
  BindScriptEvent(S, Form, u"OnCloseQuery", u"Refuse");
  EXPECT_FALSE(Form->CloseQuery());
  BindScriptEvent(S, Form, u"OnCloseQuery", u"Look");
  EXPECT_TRUE(Form->CloseQuery());
  EXPECT_EQ(Out, u"True\n");
}

TEST_F(HostEvents, BindingRefusesARoutineThatCannotServeTheEvent) {
  Load(
      u"procedure VarSender(var Sender: TObject); begin end;\n"
      u"procedure TooMany(Sender: TObject; A, B: Integer); begin end;\n"
      u"begin end.");
  EXPECT_NE(Error([&] { BindScriptEvent(S, Button, u"OnClick", u"VarSender"); }).find(u"by value"), String::npos);
  EXPECT_NE(Error([&] { BindScriptEvent(S, Button, u"OnClick", u"TooMany"); }).find(u"more parameters"),
            String::npos);
  EXPECT_FALSE(bool(Button->OnClick));
}

TEST_F(HostEvents, OverrideModesOrderTheOldHandlerAndTheScript) {
  Load(u"procedure Clicked(Sender: TObject); begin print 'script'; end; begin end.");
  struct TCase {
    TZelOverrideHandlerMode Mode;
    const char16_t* Expected;
  } cases[] = {{ZelOHM::Replace, u"script\n"}, {ZelOHM::Before, u"host\nscript\n"}, {ZelOHM::After, u"script\nhost\n"}};
  for (const TCase& c : cases) {
    Button->OnClick = OnNotify([this](TObject*) { Out += u"host\n"; });
    S.SetOverrideHandlerMode(c.Mode);
    BindScriptEvent(S, Button, u"OnClick", u"Clicked");
    Out.clear();
    Button->Click();
    EXPECT_EQ(Out, c.Expected) << int(c.Mode);
  }
}

TEST_F(HostEvents, SenderAndWholeValuesArriveAndGoBack) {
  Load(
      u"var Seen: Variant;\n"
      u"procedure Key(Sender: TObject; var Key: Word; Shift: Variant);\n"
      u"begin Seen := Shift; print Key; Key := 70000 - 69000; end;\n"
      u"procedure Clicked(Sender: TObject); begin Seen := Sender; end;\n"
      u"begin end.");
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  BindScriptEvent(S, edit, u"OnKeyDown", u"Key");
  Word key = 13;
  edit->OnKeyDown(edit, key, TShiftState{ssShift, ssCtrl});
  EXPECT_EQ(key, 1000);
  EXPECT_EQ(Out, u"13\n");
  Variant seen;
  S.GetValue(u"Seen", seen);
  ASSERT_TRUE(VarIsArray(seen));
  ASSERT_EQ(VarArrayHighBound(seen, 1) - VarArrayLowBound(seen, 1), 1);
  EXPECT_EQ(VarToStr(VarArrayGet(seen, {VarArrayLowBound(seen, 1)})), u"ssShift");
  EXPECT_EQ(VarToStr(VarArrayGet(seen, {VarArrayLowBound(seen, 1) + 1})), u"ssCtrl");
  // A notify event's Sender is the script object that wraps the button.
  BindScriptEvent(S, Button, u"OnClick", u"Clicked");
  Button->Click();
  S.GetValue(u"Seen", seen);
  TZELScriptObject* o = ValueToObject(seen);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Instance, Button);
  EXPECT_EQ(S.WrapHostObject(Button), o);
}

TEST_F(HostEvents, ResetEmptiesTheBoundEventsAndSkipsFreedInstances) {
  Load(u"procedure Clicked(Sender: TObject); begin print 'x'; end; begin end.");
  auto* other = new TButton(Form);
  other->SetParent(Form);
  BindScriptEvent(S, Button, u"OnClick", u"Clicked");
  BindScriptEvent(S, other, u"OnClick", u"Clicked");
  ASSERT_EQ(S.EventHandlers().Count(), 2);
  // The user frees one of them before the script is reset: its handler lets go.
  delete other;
  EXPECT_EQ(S.EventHandlers().Items(1)->Instance, nullptr);
  S.ClearScript();
  EXPECT_EQ(S.EventHandlers().Count(), 0);
  EXPECT_FALSE(bool(Button->OnClick));
}

// A running copy of a form, closed by the user (which frees it and its
// controls), then a second run on a new copy: nothing touches the freed
// controls (the sanitizer build checks the memory).
TEST(HostEventsRunForm, RunClosedByTheUserAndRunAgain) {
  TScripterFixture f;
  const String text =
      u"var Seen: Variant; procedure Clicked(Sender: TObject); begin Seen := Sender; print 'clicked'; end; "
      u"begin end.";
  for (int run = 0; run < 2; ++run) {
    f.S.ClearScript();
    f.Out.clear();
    auto* form = new TForm(nullptr, 0);
    auto* button = new TButton(form);
    button->SetParent(form);
    form->OnClose = OnClosed([](TObject*, TCloseAction& A) { A = caFree; });
    form->Show();
    f.Add(u"1", text);
    f.S.RunScript();
    ASSERT_FALSE(f.S.IsError());
    BindScriptEvent(f.S, button, u"OnClick", u"Clicked");
    BindScriptEvent(f.S, form, u"OnCloseQuery", u"Clicked");
    button->Click();
    EXPECT_EQ(f.Out, u"clicked\n");
    form->Close();
    ProcessPendingMessages();
    EXPECT_EQ(f.Out, u"clicked\nclicked\n");
    // The form and its button are gone; their handlers know it.
    ASSERT_EQ(f.S.EventHandlers().Count(), 2);
    EXPECT_EQ(f.S.EventHandlers().Items(0)->Instance, nullptr);
    EXPECT_EQ(f.S.EventHandlers().Items(1)->Instance, nullptr);
    // The script object that stood for the form no longer points at it.
    Variant seen;
    f.S.GetValue(u"Seen", seen);
    TZELScriptObject* o = ValueToObject(seen);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Instance, nullptr);
  }
  f.S.ClearScript();
  EXPECT_EQ(f.S.EventHandlers().Count(), 0);
}

TEST_F(HostEvents, AnEventBeforeTheRunDoesNothing) {
  Add(u"1", u"procedure Clicked(Sender: TObject); begin print 'x'; end; begin end.");
  ASSERT_TRUE(S.CompileScript());
  BindScriptEvent(S, Button, u"OnClick", u"Clicked");
  Button->Click();
  EXPECT_EQ(Out, u"");
}

TEST_F(HostEvents, HostCallsScriptRoutinesWithConvertedArguments) {
  Load(
      u"function Add(A: Integer; B: Double): Double; begin Result := A + B; end;\n"
      u"procedure Twice(var V: Variant); begin V := V + V; end;\n"
      u"function Greet(S: String): String; begin Result := 'Hello, ' + S; end;\n"
      u"begin end.");
  EXPECT_DOUBLE_EQ(VarToDouble(CallScriptRoutine(S, u"Add", {Variant(2), Variant(3.5)})), 5.5);
  EXPECT_EQ(VarToStr(CallScriptRoutine(S, u"Greet", {Variant(String(u"host"))})), u"Hello, host");
  // A Variant handed over by address is changed in place.
  Variant v(21);
  TVarRec args[1];
  args[0].VType = vtVariant;
  args[0].VVariant = &v;
  Variant r;
  CallScriptRoutine(S, FindScriptRoutine(S, u"Twice"), Variant(), r, false, args, 1);
  EXPECT_EQ(VarToInt(v), 42);
  // A routine that fails records and shows its error once, and the host goes on.
  Load(u"function Bad: Integer; begin Result := 1 div 0; end; begin end.");
  CallScriptRoutine(S, u"Bad", {});
  EXPECT_EQ(Shown, 1);
}

}  // namespace
