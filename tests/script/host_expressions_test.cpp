// Host names inside scripts: host constants as operands of every operator,
// comparison and condition; parameterless host routines and methods named
// without parentheses; host objects created, used and freed by scripts
// through their host constructors; host classes as values and names
// qualified by their unit.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

Integer GTickCalls = 0;
Integer GCounted = 0;
Integer GStringListsAlive = 0;

// A string list whose instances are counted, so that a test sees each one
// made once and freed once.
class TCountedStringList : public TStringList {
 public:
  TCountedStringList() { ++GStringListsAlive; }
  ~TCountedStringList() override { --GStringListsAlive; }
};

// The test's own host names: a counting routine without parameters, a
// string list class with a constructor and a few methods, and constants of
// each kind of value.
void RegisterTestNames() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRoutine(u"function TestTicks: Integer;", HostRoutine(+[]() -> Integer { return ++GTickCalls * 10; }), -1);
  RegisterRoutine(u"function TestCount: Integer;", HostRoutine(+[]() -> Integer { return ++GCounted; }), -1);
  RegisterRoutine(u"function TestListsAlive: Integer;", HostRoutine(+[]() -> Integer { return GStringListsAlive; }),
                  -1);
  const TClass list = TStringList::StaticClass();
  RegisterClassType(list, -1);
  RegisterMethod(list, u"constructor Create;", HostRoutine(+[]() -> TObject* { return new TCountedStringList(); }));
  RegisterMethod(list, u"function Add(const S: String): Integer;", HostMethod(&TStringList::Add));
  RegisterMethod(list, u"function IndexOf(const S: String): Integer;", HostMethod(&TStringList::IndexOf));
  RegisterMethod(list, u"function Count: Integer;", HostMethod(&TStrings::Count));
  RegisterVariantConstant(u"HostText", Variant(String(u"ab")), -1);
  RegisterVariantConstant(u"HostRatio", Variant(2.5), -1);
  RegisterVariantConstant(u"HostFlag", Variant(true), -1);
  // A host may give a unit an object of its own.
  GlobalDefinitions->AddObject(u"Application", Application, GlobalDefinitions->FindClass(u"Forms"));
  Variant set[] = {Variant(1), Variant(3)};
  RegisterVariantConstant(u"HostSet", VarArrayOf(set, 2), -1);
}

struct THostFixture : TScripterFixture {
  TForm* Form = nullptr;
  THostFixture() {
    RegisterTestNames();
    Form = new TForm(nullptr, 0);
    Form->SetName(u"Form1");
    S.Definitions().AddObject(u"Form1", Form, nullptr, &S);
    S.Definitions().AddObject(u"Application", Application, nullptr, &S);
    S.Definitions().AddObject(u"Screen", Screen, nullptr, &S);
  }
  ~THostFixture() { delete Form; }
  String Body(const String& Statements) { return Script(String(), Statements); }
  String Script(const String& Declarations, const String& Statements) {
    return Run(u"program P;\r\nuses StdCtrls, controls, Forms;\r\nvar I, J: Integer; V, B, L, F: Variant;\r\n" +
               (Declarations.empty() ? String() : Declarations + u"\r\n") + u"begin\r\n" + Statements + u"\r\nend.");
  }
};

struct TCase {
  const char16_t* Statements;
  const char16_t* Output;
};

class HostConstantOperands : public ::testing::TestWithParam<TCase> {};

// Each case runs a loop three times so that the rewritten fast forms of the
// instructions see the host operands too.
TEST_P(HostConstantOperands, GiveTheConstantsValues) {
  THostFixture f;
  const String loop = u"for J := 1 to 3 do begin " + String(GetParam().Statements) + u" end;";
  const String once = GetParam().Output;
  EXPECT_EQ(f.Body(loop), once + once + once) << StringToUtf8(GetParam().Statements);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostConstantOperands,
    ::testing::Values(
        // Integers, on either side, with literals, variables and each other.
        TCase{u"I := mrOk + 0; print I;", u"1\n"},
        TCase{u"if mrNo = 7 then print 'seven' else print 'not';", u"seven\n"},
        TCase{u"I := 7; print I = mrNo; print mrNo <> I; print mrOk < mrCancel; print mrYesToAll >= 10;",
              u"True\nFalse\nTrue\nTrue\n"},
        TCase{u"print mrYes * 2 - mrNo; print mrAll div 3; print mrAll mod mrCancel; print mrAll / 4;",
              u"5\n2\n0\n2\n"},
        TCase{u"print -mrCancel; print (mrOk shl 4) or mrOk; print mrYesToAll xor mrCancel; print mrNo and 3;",
              u"-2\n17\n8\n3\n"},
        TCase{u"print not (mrOk = 1); print CM_BASE + 1; print controls.CM_BASE - CM_BASE;", u"False\n45057\n0\n"},
        TCase{u"I := 0; while I < mrRetry do I := I + mrOk; print I;", u"4\n"},
        // Strings, doubles, Booleans and sets.
        TCase{u"print HostText + 'c'; print HostText = 'ab'; print 'ab' < HostText;", u"abc\nTrue\nFalse\n"},
        TCase{u"print HostRatio * 2; print HostRatio > 2; print HostRatio - mrOk;", u"5\nTrue\n1.5\n"},
        TCase{u"if HostFlag then print 'on'; if not HostFlag then print 'off';", u"on\n"},
        TCase{u"print 3 in HostSet; print mrCancel in HostSet; print mrOk in HostSet;", u"True\nFalse\nTrue\n"}));

TEST(HostRoutinesWithoutParentheses, AreCalledEachTimeTheyAreNamed) {
  THostFixture f;
  GTickCalls = 0;
  EXPECT_EQ(f.Body(u"I := TestTicks; print I; if TestTicks > 15 then print 'later'; print TestTicks + 1;"
                   u"TestTicks; TestTicks(); print TestTicks();"),
            u"10\nlater\n31\n60\n");
  EXPECT_EQ(GTickCalls, 6);
  // The standard namespace's parameterless routines, the same way.
  THostFixture g;
  EXPECT_EQ(g.Body(u"if GetTotalAllocated >= 0 then print 'counted'; V := GetTickCount; I := GetTickCount;"
                   u"print I - V >= 0;"),
            u"counted\nTrue\n");
}

TEST(HostRoutinesWithoutParentheses, HostMethodsAndPropertiesKeepWorking) {
  THostFixture f;
  EXPECT_EQ(f.Body(u"Application.ProcessMessages; I := Screen.FormCount; print I > 0;"
                   u"L := TStringList.Create; L.Add('x'); L.Add('y'); I := L.Count; print I; print L.Count + 1;"
                   u"print L.IndexOf('y'); L.Free;"),
            u"True\n2\n3\n1\n");
  EXPECT_EQ(GStringListsAlive, 0);
}

TEST(HostObjectsMadeByScripts, AButtonOnTheFormFoundAndFreed) {
  THostFixture f;
  const Integer before = f.Form->ControlCount();
  EXPECT_EQ(f.Body(u"B := TButton.Create(Form1); B.Parent := Form1; B.Name := 'Made'; B.Caption := 'Press';"
                   u"for I := 0 to Form1.ControlCount - 1 do if Form1.Controls[I].Name = 'Made' then "
                   u"print Form1.Controls[I].Caption;"
                   u"print B is TButton;"),
            u"Press\nTrue\n");
  ASSERT_EQ(f.Form->ControlCount(), before + 1);
  auto* made = dynamic_cast<TButton*>(f.Form->Controls(before));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Caption(), u"Press");
  EXPECT_EQ(made->Owner(), f.Form);
  // One component: the one the script made, owned by the form.
  EXPECT_EQ(f.Form->ComponentCount(), 1);

  THostFixture g;
  EXPECT_EQ(g.Body(u"B := TButton.Create(Form1); B.Parent := Form1; B.Free; print Form1.ControlCount;"),
            u"0\n");
  EXPECT_EQ(g.Form->ComponentCount(), 0);
}

TEST(HostObjectsMadeByScripts, AStringListMadeOnceUsedAndFreed) {
  THostFixture f;
  GStringListsAlive = 0;
  EXPECT_EQ(f.Body(u"L := TStringList.Create; print L.Add('one'); print L.Add('two'); print L.IndexOf('two');"
                   u"print L.ClassName; L.Free;"),
            u"0\n1\n1\nTStringList\n");
  EXPECT_EQ(GStringListsAlive, 0);
  // With parentheses, and while it lives: exactly one host instance.
  THostFixture g;
  EXPECT_EQ(g.Body(u"L := TStringList.Create(); L.Add('x'); print L.Count; print TestListsAlive; L.Free;"
                   u"print TestListsAlive;"),
            u"1\n1\n0\n");
}

TEST(HostObjectsMadeByScripts, FormsMadeNewAndThroughTheApplication) {
  THostFixture f;
  const Integer forms = Screen->FormCount();
  EXPECT_EQ(f.Body(u"F := TForm.CreateNew(nil, 0); F.Caption := 'Fresh'; print F.Caption; print Screen.FormCount;"
                   u"F.Free; print Screen.FormCount;"),
            u"Fresh\n" + IntToStr(forms + 1) + u"\n" + IntToStr(forms) + u"\n");
  THostFixture g;
  const Integer withG = Screen->FormCount();
  EXPECT_EQ(g.Body(u"Application.CreateForm(TForm, F); F.Caption := 'Made'; print F.Caption; print F is TForm;"
                   u"print Screen.FormCount; F.Free;"),
            u"Made\nTrue\n" + IntToStr(withG + 1) + u"\n");
  EXPECT_EQ(Screen->FormCount(), withG);
  THostFixture h;
  EXPECT_EQ(h.Body(u"Application.CreateForm(TButton, F);"), u"error: CreateForm needs a form class @5");
}

TEST(HostObjectsMadeByScripts, QualifiedNames) {
  THostFixture f;
  EXPECT_EQ(f.Body(u"print controls.CM_BASE; print controls.CM_BASE + controls.MrNone;"
                   u"I := controls.CN_BASE - controls.CM_BASE; print I; if Controls.mrNone = 0 then print 'none';"),
            u"45056\n45056\n3072\nnone\n");
  THostFixture g;
  const String title = Application->Title();
  EXPECT_EQ(g.Body(u"Forms.Application.Title := 'Qualified'; print Application.Title; print Forms.Application.Title;"),
            u"Qualified\nQualified\n");
  EXPECT_EQ(Application->Title(), u"Qualified");
  Application->SetTitle(title);
}

}  // namespace


// A parameterless routine named twice in one expression without parentheses
// is called twice, each use with its own result: TestCount answers 1, 2, 3 ...
class NamedTwice : public ::testing::TestWithParam<TCase> {};

TEST_P(NamedTwice, EachUseIsACallOfItsOwn) {
  THostFixture f;
  GCounted = 0;
  const String declarations =
      u"type TC = class N: Integer; function Next: Integer; end;\r\n"
      u"var K: Integer; C: TC;\r\n"
      u"function TC.Next: Integer; begin N := N + 1; Result := N; end;\r\n"
      u"function G: Integer; begin K := K + 1; Result := K; end;\r\n"
      u"function Twice: Integer; begin Result := TestCount * 10 + TestCount; end;\r\n"
      u"function Depth(N: Integer): Integer; begin if N = 0 then Result := 0 else Result := TestCount + Depth(N - 1); end;";
  EXPECT_EQ(f.Script(declarations, GetParam().Statements), GetParam().Output) << StringToUtf8(GetParam().Statements);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedTwice,
    ::testing::Values(
        // Host routines, in assignments, conditions, arguments and loops.
        TCase{u"I := TestCount + TestCount; print I;", u"3\n"},
        TCase{u"print TestCount * 10 + TestCount; print TestCount - TestCount;", u"12\n-1\n"},
        TCase{u"if TestCount + 1 = TestCount then print 'both'; if TestCount < TestCount then print 'rising';",
              u"both\nrising\n"},
        TCase{u"print Copy('abcdef', TestCount, TestCount + 1); print Copy('abcdef', TestCount, TestCount);",
              u"abc\ncdef\n"},
        TCase{u"for J := 1 to 3 do print TestCount * 10 + TestCount;", u"12\n34\n56\n"},
        TCase{u"I := 0; while TestCount < TestCount do begin I := I + 1; if I = 3 then break; end; print I;",
              u"3\n"},
        TCase{u"with Form1 do print TestCount + TestCount; with Form1 do I := TestCount * TestCount; print I;",
              u"3\n12\n"},
        // Inside routines, a recursive call between a use and its reader included.
        TCase{u"print Twice + Twice; print Depth(3);", u"46\n18\n"},
        // Script routines: a plain function and a method inside with.
        TCase{u"print G + G; print G * 10 + G;", u"3\n34\n"},
        TCase{u"C := TC.Create; with C do print Next + Next; with C do print Next * 10 + Next; C.Free;",
              u"3\n34\n"},
        // Host constants and objects named twice keep their values.
        TCase{u"print mrYes + mrYes; print HostText + HostText; print mrOk + TestCount + mrOk;", u"12\nabab\n3\n"},
        TCase{u"print Screen.FormCount = Screen.FormCount; print Form1.Name + Form1.Name;", u"True\nForm1Form1\n"}));

// Where declarations are off an unknown name may be a variable of the script's
// own: every use then is the same variable. A name the host defines is still
// called at each use.
TEST(NamedTwice, UndeclaredVariablesKeepOneValue) {
  THostFixture f;
  GCounted = 0;
  EXPECT_EQ(f.Run(u"program P;\r\n{$DEFINE DECLARE_OFF}\r\nbegin Y := 5; print Y + Y; Y := Y * 2; print Y;"
                  u"print TestCount + TestCount; end."),
            u"10\n10\n3\n");
}
