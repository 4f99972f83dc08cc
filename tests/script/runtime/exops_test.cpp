// The script-semantics operators a language with JavaScript operators compiles
// to, over integers, doubles, strings, booleans, variants and objects with
// operator methods; the address and dereference operators; the changed-variable
// announcement.
#include <gtest/gtest.h>

#include <memory>

#include "script/scripter/ZelPascal.h"
#include "tests/script/ScriptMachine.h"
#include "tests/script/scripter/ScripterFixture.h"

// Records the names of the variables the scripter announces as changed.
class TChangeLog : public TObject {
  ZEL_DECLARE_CLASS(TChangeLog, TObject)

 public:
  // Must be set before a run starts, since Changed both compares Sender with it and reads names
  // through its symbol table.
  TZelScripter* Scripter = nullptr;
  String Names;
  // Appends each name and a space in the order of the announcements and drops no repeats, so Names
  // shows how often and in what sequence variables changed.
  void Changed(TObject* Sender, Integer Id) {
    EXPECT_EQ(Sender, Scripter);
    Names += Scripter->SymbolTable()->NameText(Id) + u" ";
  }
};
ZEL_IMPLEMENT_CLASS(TChangeLog, u"exops_test")

namespace {

// A scripter whose Pascal language has its JavaScript operators switched on.
struct TScriptOperators : TScripterFixture {
  std::unique_ptr<TComponent> Owner{new TComponent(nullptr)};
  // Owned by Owner, which is declared first because this initializer already needs it.
  TZelPascal* Language = new TZelPascal(Owner.get());
  TScriptOperators() {
    // Switched on before the language is attached and before any program is compiled.
    Language->JavaScriptOperators = true;
    AttachLanguage(S, *Language);
  }
};

using TOperatorCase = TScriptProgram;

class ScriptOperators : public TScriptProgramTest<TScriptOperators> {};

TEST_P(ScriptOperators, GiveTheScriptResult) {
  RunProgram();
}

// Texts compare with texts by character, so '10' < '9' is True, while 10 < '9' compares numbers
// and is False. Addition runs left to right: 'a' + 1 + 2 gives a12. Division by zero gives NaN,
// which is not even equal to itself. The operator-method case runs its loop twice at the same
// sites, with objects and then with 2 and 3, so nothing found for the objects may stick. Its
// op_LessThan is deliberately reversed: 1 < 11 prints False, which proves the method was called. A
// Date plus a number is a new Date, but a Date plus a Date is a number.
const TOperatorCase Cases[] = {
    {"numbers_and_texts_mix",
     u"var v: Variant; begin print 1 + '2'; print '3' * '4'; print 1.5 + 2; print 7 - '2'; print -'5'; "
     u"v := 'a'; print v + 1 + 2; v := 2; print v * 2.5; print 7 mod 3; end.",
     u"12\n12\n3.5\n5\n-5\n" u"a12\n5\n1\n"},
    {"division_by_zero_and_nan_propagate",
     u"var z: Variant; n: Variant; begin z := 0; print '' + 5 / z; print '' + 0 / z; print 6 / 4; "
     u"n := 5 / z; print '' + (n + 1); print '' + (n * 2); print (n < 1) or (1 < n) or (n = n); end.",
     u"NaN\nNaN\n1.5\nNaN\nNaN\nFalse\n"},
    {"booleans_count_as_numbers",
     u"begin print true + 1; print true = 1; print false < true; print '' + true; end.",
     u"2\nTrue\nTrue\nTrue\n"},
    {"comparisons_convert",
     u"begin print '10' < '9'; print 10 < '9'; print 2 >= '2'; print 2 <= 1; print 3 > 2.5; "
     u"print 1 = '1'; print 1 <> '1'; end.",
     u"True\nFalse\nTrue\nFalse\nTrue\nTrue\nFalse\n"},
    {"shifts",
     u"begin print 1 shl 4; print -16 shr 2; print 256 shr '4'; end.",
     u"16\n-4\n16\n"},
    {"operator_methods_of_the_left_object",
     u"type TV = class X: Integer;\r\n"
     u"  function op_Addition(a, b: TV): TV; function op_Equality(a, b: TV): Boolean;\r\n"
     u"  function op_LessThan(a, b: TV): Boolean; function op_Negation(a: TV): TV; end;\r\n"
     u"function TV.op_Addition(a, b: TV): TV; begin Result := TV.Create; Result.X := a.X + b.X; end;\r\n"
     u"function TV.op_Equality(a, b: TV): Boolean; begin Result := a.X mod 10 = b.X mod 10; end;\r\n"
     u"function TV.op_LessThan(a, b: TV): Boolean; begin Result := a.X > b.X; end;\r\n"
     u"function TV.op_Negation(a: TV): TV; begin Result := TV.Create; Result.X := 100 - a.X; end;\r\n"
     u"function Show(V: Variant): String; begin if isObject(V) then Result := 'X' + V.X else Result := V; end;\r\n"
     u"var a, b: Variant; i: Integer; begin a := TV.Create; a.X := 1; b := TV.Create; b.X := 11;\r\n"
     u"  for i := 1 to 2 do begin print Show(a + b); print a = b; print a < b; print Show(-a); "
     u"a := 2; b := 3; end; end.",
     u"X12\nTrue\nFalse\nX99\n5\nFalse\nTrue\n-2\n"},
    {"objects_without_operator_methods",
     u"type TP = class end; var a, b: Variant; begin a := TP.Create; b := TP.Create; print a = b; "
     u"print a <> b; print '' + (a - b); end.",
     u"True\nFalse\nNaN\n"},
    {"dates_add_numbers",
     u"type Date = class Time: Double; end; var d, e, r: Variant;\r\n"
     u"begin d := Date.Create; d.Time := 5000; e := d + 1000; print e.Time; print d.Time; "
     u"print isObject(e); e := d + d; print e; r := 7 + d; print r.Time; r := d - 1000; print r.Time; "
     u"print d - d; end.",
     u"6000\n5000\nTrue\n10000\n5007\n4000\n0\n"},
};

INSTANTIATE_TEST_SUITE_P(Pascal, ScriptOperators, ::testing::ValuesIn(Cases),
                         ScriptProgramName);

// The strict comparisons have no Pascal spelling; other languages emit them.
TEST(ScriptOperatorHandlers, StrictEqualityNeedsOneVariantType) {
  // Equal values are not enough: 1 and 1.0 differ because one is an integer and the other a
  // double. Two empty variants count as equal.
  struct {
    Variant A, B;
    bool Equal;
  } cases[] = {{Variant(1), Variant(String(u"1")), false}, {Variant(1), Variant(1), true},
               {Variant(1), Variant(1.0), false},          {Variant(), Variant(), true},
               {Variant(true), Variant(true), true}};
  for (const auto& c : cases) {
    // A new machine for each case keeps its output to that case's two results.
    TScriptMachine m;
    const Integer r1 = m.Var(u"r1"), r2 = m.Var(u"r2");
    const Integer a = m.Var(u"a", c.A), b = m.Var(u"b", c.B);
    m.E(OP_ID_EX, a, b, r1);
    // Runs on the same operands as the equality, so the two printed results must be opposites.
    m.E(OP_NID_EX, a, b, r2);
    m.E(OP_PRINT, r1);
    m.E(OP_PRINT, r2);
    m.E(OP_HALT);
    m.Code.Run(rmRun);
    EXPECT_EQ(StringToUtf8(m.Scripter.Output()), c.Equal ? "True,False" : "False,True")
        << StringToUtf8(VarToStr(c.A)) << " === " << StringToUtf8(VarToStr(c.B));
  }
}

// :=(RES): a source that holds a reference makes the destination an alias of
// its target; any other source is copied.
TEST(AddressOperators, ResultAssignmentAliasesReferences) {
  TScriptMachine m;
  const Integer x = m.Var(u"x", Variant(1)), p = m.Var(u"p"), r = m.Var(u"r"), c = m.Var(u"c");
  // From here p holds a reference to x's slot instead of a value of its own.
  MakeReference(m.Symbols.OwnSlot(x), *m.Symbols.OwnSlot(p));
  m.E(OP_ASSIGN_RES, r, p, r);
  // r now stands for x, so this write puts 5 in x.
  m.E(OP_ASSIGN, r, m.Const(Variant(5)), r);
  // x holds a plain value, so c receives a copy of 5 and the later write of 6 to c leaves x at 5.
  m.E(OP_ASSIGN_RES, c, x, c);
  m.E(OP_ASSIGN, c, m.Const(Variant(6)), c);
  m.E(OP_PRINT, x);
  m.E(OP_PRINT, c);
  m.E(OP_HALT);
  m.Code.Run(rmRun);
  EXPECT_EQ(StringToUtf8(m.Scripter.Output()), "5,6");
}

TEST(AddressOperators, PointersReadAndWriteTheirTarget) {
  TScripterFixture f;
  // After p := @y the write through p sets y to 9 and x stays 7. The last pointer targets a field
  // of an object, so o.F reads 3.
  EXPECT_EQ(StringToUtf8(f.Run(u"type TR = class F: Integer; end;\r\n"
                               u"var x, y: Integer; p: Variant; o: TR;\r\n"
                               u"begin x := 1; y := 2; p := @x; p^ := 5; print x; x := 7; print p^;\r\n"
                               u"  p := @y; p^ := 9; print x; print y;\r\n"
                               u"  o := TR.Create; p := @o.F; p^ := 3; print o.F; end.")),
            "5\n7\n7\n9\n3\n");
  // Dereferencing what is not a pointer (a method's result, nil) is refused.
  TScripterFixture g;
  // The number after @ is the source line of the failing expression, counted from 1; here o.M^
  // stands on the second line.
  EXPECT_EQ(StringToUtf8(g.Run(u"type TM = class procedure M; end; procedure TM.M; begin end;\r\n"
                               u"var o: TM; begin o := TM.Create; print o.M^; end.")),
            "error: Operator not applicable to this operand type @2");
  TScripterFixture h;
  EXPECT_EQ(StringToUtf8(h.Run(u"var p: Variant; begin p := nil; print p^; end.")),
            "error: Operator not applicable to this operand type @1");
}

TEST(Assignment, ShortStringsKeepTheirDeclaredLength) {
  TScripterFixture f;
  // s is cut to abc when assigned, so t is built from abcxyz and cut to abcx. The length of w is a
  // constant expression, 2 + 3 = 5. A shorter value such as ab is not padded, and the plain String
  // u keeps all six characters.
  EXPECT_EQ(StringToUtf8(f.Run(u"const N = 2; var s: string[3]; t: string[4]; u: String; w: string[N + 3];\r\n"
                               u"begin s := 'abcdef'; t := s + 'xyz'; u := 'abcdef'; w := u; print s; print t; print u; "
                               u"print w; s := 'ab'; print s; end.")),
            "abc\nabcx\nabcdef\nabcde\nab\n");
}

TEST(ChangedVariable, AnnouncesScriptVariablesNotTemporaries) {
  TScripterFixture f;
  TChangeLog log;
  log.Scripter = &f.S;
  f.S.FOnChangedVariable = Bind(&log, &TChangeLog::Changed);
  // b is computed as 2 * 3 + 1 = 7 before a is negated. The intermediate results, such as a * 3,
  // must leave no name in the log.
  EXPECT_EQ(StringToUtf8(f.Run(u"var a, b: Integer; s: String;\r\n"
                               u"begin a := 2; b := a * 3 + 1; s := 'x' + 'y'; a := -a; print b; end.")),
            "7\n");
  // The declarations' initial values first, then the statements.
  EXPECT_EQ(StringToUtf8(log.Names), "a b s a b s a ");
  // With script operators too; and nothing is announced once unassigned.
  TScriptOperators g;
  // The log has to follow the new scripter, or the Sender check would fail and ids would be looked
  // up in the wrong symbol table.
  log.Scripter = &g.S;
  log.Names.clear();
  g.S.FOnChangedVariable = Bind(&log, &TChangeLog::Changed);
  // The empty output also shows that the run raised no error, as Run would return its text.
  EXPECT_EQ(StringToUtf8(g.Run(u"var v: Variant; begin v := 1 + '2'; v := v < 3; end.")), "");
  // One v for each of the two assignments: unlike the Integer and String variables above, the
  // Variant declaration announces no initial value.
  EXPECT_EQ(StringToUtf8(log.Names), "v v ");
}

}  // namespace
