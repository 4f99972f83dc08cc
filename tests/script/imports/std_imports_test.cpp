// The StdCtrls and dialogs imports: what they register (namespaces, classes,
// wrapper-backed properties, routines, constants), and their wrappers and
// routines run against real controls, modal dialogs answered by the modal hook.
#include <gtest/gtest.h>

#include <functional>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/WinTypes.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"

namespace {

// PropOf and Routine look up registered definitions, while Read and Write call the invoker of a
// property's accessor directly. The object is not an argument but shared state, so SetCurrentSelf
// has to come before each accessor call. Values travel in the fields of TZELNativeArg: numbers in
// I, text in S and objects in P. The fixture places real controls on a form, and the dialog tests
// answer each form from a modal hook, which the fixture removes afterwards.
TZELClassDefinition* Cls(const String& Name) { return GlobalDefinitions->FindClass(Name); }

// The cast gives null for a missing name as well as for a definition of another kind, so callers
// need only one check.
TZELPropertyDefinition* PropOf(const String& Class, const String& Name) {
  return dynamic_cast<TZELPropertyDefinition*>(GlobalDefinitions->FindDefinition(Name, dkProperty, Cls(Class)));
}

// A function that returns a value cannot use ASSERT, so a missing property is only recorded, and
// the guard after it returns a default argument. The same happens, without a failure, for a
// property that cannot be read.
TZELNativeArg Read(TObject* Self, const String& Class, const String& Prop, const std::vector<TZELNativeArg>& Index = {}) {
  TZELPropertyDefinition* p = PropOf(Class, Prop);
  EXPECT_NE(p, nullptr) << StringToUtf8(Class + u"." + Prop);
  TZELNativeArg r;
  if (!p || !p->ReadMethod) return r;
  // The invoker takes a pointer to changeable arguments, so it gets a copy and the caller's index
  // stays as it was.
  std::vector<TZELNativeArg> args = Index;
  SetCurrentSelf(Self);
  p->ReadMethod->Invoker->Invoke(nullptr, args.data(), Integer(args.size()), r);
  return r;
}

void Write(TObject* Self, const String& Class, const String& Prop, TZELNativeArg Value,
           std::vector<TZELNativeArg> Args = {}) {
  TZELPropertyDefinition* p = PropOf(Class, Prop);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->WriteMethod, nullptr) << StringToUtf8(Class + u"." + Prop) << " is read-only";
  // The new value goes behind the index arguments: Selected with index 0 and value 1 is called
  // with 0, 1.
  Args.push_back(std::move(Value));
  TZELNativeArg r;
  SetCurrentSelf(Self);
  p->WriteMethod->Invoker->Invoke(nullptr, Args.data(), Integer(Args.size()), r);
}

TZELNativeArg Int(Int64 V) {
  TZELNativeArg a;
  a.I = V;
  return a;
}
TZELNativeArg Str(const String& V) {
  TZELNativeArg a;
  a.S = V;
  return a;
}

TZELMethodDefinition* Routine(const String& Name) {
  TZELDefinition* ns = GlobalDefinitions->FindDefinition(u"dialogs", dkAny, nullptr);
  EXPECT_NE(ns, nullptr);
  return dynamic_cast<TZELMethodDefinition*>(
      GlobalDefinitions->FindDefinition(Name, dkMethod, dynamic_cast<TZELClassDefinition*>(ns)));
}

TEST(StdImports, RegisterTheirNamespacesClassesAndMembers) {
  for (const char16_t* n : {u"TButton", u"TButtonControl", u"TCustomCheckBox", u"TCheckBox", u"TCustomComboBox",
                            u"TComboBox", u"TCustomEdit", u"TEdit", u"TCustomMemo", u"TMemo", u"TRadioButton",
                            u"TCustomListBox", u"TListBox", u"TScrollBar", u"TCustomGroupBox", u"TGroupBox",
                            u"TCustomLabel", u"TLabel", u"TStaticText", u"TCommonDialog", u"TOpenDialog",
                            u"TSaveDialog", u"TColorDialog", u"TFontDialog", u"TPrinterSetupDialog", u"TPrintDialog",
                            u"TFindDialog", u"TReplaceDialog", u"TMemoStrings", u"TListBoxStrings",
                            u"TComboBoxStrings", u"TCustomComboBoxStrings"})
    EXPECT_NE(Cls(n), nullptr) << StringToUtf8(n);
  // Names of namespaces compare without case.
  EXPECT_EQ(GlobalDefinitions->FindClass(u"Dialogs"), GlobalDefinitions->FindClass(u"dialogs"));
  EXPECT_NE(GlobalDefinitions->FindClass(u"stdctrls"), nullptr);
  // ItemIndex: read-write on the ancestor, read-only on TListBox itself.
  ASSERT_NE(PropOf(u"TCustomListBox", u"ItemIndex"), nullptr);
  EXPECT_NE(PropOf(u"TCustomListBox", u"ItemIndex")->WriteMethod, nullptr);
  ASSERT_NE(PropOf(u"TListBox", u"ItemIndex"), nullptr);
  EXPECT_EQ(PropOf(u"TListBox", u"ItemIndex")->WriteMethod, nullptr);
  EXPECT_EQ(PropOf(u"TCustomComboBox", u"SelText")->WriteMethod->Header, u"procedure SetSelText(const Value: string);");
  // Published properties come from the RTTI, not from the imports.
  EXPECT_EQ(PropOf(u"TButton", u"Caption"), nullptr);
  for (const char16_t* r : {u"CreateMessageDialog", u"MessageDlg", u"MessageDlgPos", u"MessageDlgPosHelp",
                            u"ShowMessage", u"ShowMessageFmt", u"ShowMessagePos", u"InputBox", u"InputQuery"})
    EXPECT_NE(Routine(r), nullptr) << StringToUtf8(r);
  // mtError twice (the Byte constant of the namespace and the enumeration's
  // own), mbOK only as the enumeration's.
  auto* ns = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->FindDefinition(u"dialogs", dkAny, nullptr));
  auto* nsError = dynamic_cast<TZELConstantDefinition*>(GlobalDefinitions->FindDefinition(u"mtError", dkConstant, ns));
  ASSERT_NE(nsError, nullptr);
  // The type tells the two constants apart, since this one is a plain Byte in the namespace.
  EXPECT_EQ(nsError->Value.VType, varByte);
  EXPECT_EQ(VarToInt(nsError->Value), 1);
  // The owner decides what is found: mbOK is absent under the namespace but turns up in the search
  // with a null owner.
  EXPECT_EQ(GlobalDefinitions->FindDefinition(u"mbOK", dkConstant, ns), nullptr);
  EXPECT_NE(GlobalDefinitions->FindDefinition(u"mbOK", dkAny, nullptr), nullptr);
}

struct ControlsForm : ::testing::Test {
  TForm* Form = nullptr;
  void SetUp() override {
    Form = new TForm(nullptr, 0);
    Form->SetBounds(20, 20, 400, 300);
  }
  void TearDown() override {
    // The hook of a test refers to that test's local variables, so it must not remain installed
    // after the test.
    SetModalAnswerHook(nullptr);
    // Place makes the form the owner of its controls, so this frees them too.
    delete Form;
  }
  template <class T>
  T* Place(Integer Top) {
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetBounds(10, Top, 150, 60);
    return c;
  }
};

TEST_F(ControlsForm, WrapperPropertiesReadAndWriteRealControls) {
  auto* edit = Place<TEdit>(10);
  edit->SetText(u"Hello world");
  // Offsets count from 0, so start 6 and length 5 cover "world" in "Hello world".
  Write(edit, u"TCustomEdit", u"SelStart", Int(6));
  Write(edit, u"TCustomEdit", u"SelLength", Int(5));
  EXPECT_EQ(edit->GetSelText(), u"world");
  EXPECT_EQ(Read(edit, u"TCustomEdit", u"SelStart").I, 6);

  auto* list = Place<TListBox>(40);
  list->GetItems()->Add(u"one");
  list->GetItems()->Add(u"two");
  Write(list, u"TCustomListBox", u"ItemIndex", Int(1));
  EXPECT_EQ(list->GetItemIndex(), 1);
  // The value written through the ancestor's property is read back through the read-only one of
  // TListBox, so both must reach the same state.
  EXPECT_EQ(Read(list, u"TListBox", u"ItemIndex").I, 1);
  // P is an untyped pointer, so the cast is right only because the property returns a TStrings.
  auto* items = static_cast<TStrings*>(Read(list, u"TCustomListBox", u"Items").P);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->Count(), 2);
  // The list behind Items is a class the imports know, so it can be wrapped.
  EXPECT_NE(GlobalDefinitions->FindClassByHost(items->ClassType()), nullptr);
  // The braces hold the item index and Int(1) is the new state, so this selects the first item.
  Write(list, u"TCustomListBox", u"Selected", Int(1), {Int(0)});
  EXPECT_EQ(Read(list, u"TCustomListBox", u"Selected", {Int(0)}).I, 1);

  auto* combo = Place<TComboBox>(110);
  combo->GetItems()->Add(u"red");
  combo->GetItems()->Add(u"green");
  Write(combo, u"TCustomComboBox", u"ItemIndex", Int(1));
  EXPECT_EQ(combo->Text(), u"green");
  Write(combo, u"TCustomComboBox", u"CharCase", Int(ecUpperCase));
  EXPECT_EQ(combo->GetCharCase(), ecUpperCase);

  auto* memo = Place<TMemo>(150);
  memo->GetLines()->Add(u"line");
  EXPECT_NE(GlobalDefinitions->FindClassByHost(memo->GetLines()->ClassType()), nullptr);

  // A wrapper called on an object of another class is refused, not misread.
  SetCurrentSelf(memo);
  TZELNativeArg r;
  EXPECT_THROW(PropOf(u"TCustomListBox", u"ItemIndex")->ReadMethod->Invoker->Invoke(nullptr, nullptr, 0, r),
               TZELScriptFailure);
}

TEST_F(ControlsForm, DialogRoutinesGoThroughTheModalHook) {
  std::vector<String> shown;
  // The hook captures this by reference, so each step below can set another answer without
  // installing the hook again.
  std::function<void(TCustomForm*)> answer;
  SetModalAnswerHook([&](const TModalRequest& R) {
    // The request names the window by an id, which is turned into a handle and then into the
    // control. A window that is no form gives null and is passed over.
    auto* f = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
    if (f) {
      shown.push_back(f->Name());
      if (answer) answer(f);
    }
    // The dialog's result comes from SetModalResult in answer and not from this return value.
    return 0;
  });
  TZELNativeArg none;
  std::vector<TZELNativeArg> args{Str(u"Start script execution")};
  answer = [](TCustomForm* F) { F->SetModalResult(mrOk); };
  Routine(u"ShowMessage")->Invoker->Invoke(nullptr, args.data(), 1, none);
  ASSERT_EQ(shown.size(), 1u);

  // MessageDlg with the buttons as a set mask: the hook answers No.
  answer = [](TCustomForm* F) { F->SetModalResult(mrNo); };
  // Each button is one bit of the set, made by shifting 1 by the button's ordinal value.
  args = {Str(u"Save?"), Int(mtConfirmation), Int((1 << mbYes) | (1 << mbNo)), Int(0)};
  TZELNativeArg result;
  Routine(u"MessageDlg")->Invoker->Invoke(nullptr, args.data(), 4, result);
  EXPECT_EQ(result.I, mrNo);

  // InputQuery's var Value comes back.
  answer = [](TCustomForm* F) {
    // The input field is found by its component name and filled before the modal result ends the
    // dialog.
    if (auto* e = dynamic_cast<TEdit*>(F->FindComponent(u"Edit"))) e->SetText(u"typed");
    F->SetModalResult(mrOk);
  };
  args = {Str(u"Name"), Str(u"Your name:"), Str(u"old")};
  Routine(u"InputQuery")->Invoker->Invoke(nullptr, args.data(), 3, result);
  EXPECT_EQ(result.I, 1);
  // The invoker writes var parameters back into the argument array, so the third entry changes
  // from "old" to "typed".
  EXPECT_EQ(args[2].S, u"typed");
}

}  // namespace
