// The object queries (TYPEOF, IN, INSTANCEOF, GET NEXT PROP), initializer lists
// and short strings, and names that only the run can resolve inside with
// statements and used namespaces.
//
// The Pascal language has no operators of its own for the queries: their
// programs compile an "=" comparison in the query's place, and the test turns
// that instruction into the query before the run.
#include <gtest/gtest.h>

#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

// Answers undeclared names with 42 and records them.
class TEventLog : public TObject {
  ZEL_DECLARE_CLASS(TEventLog, TObject)

 public:
  String Names;
  void Undeclared(TObject* Sender, Integer Id) {
    auto* s = static_cast<TZelScripter*>(Sender);
    Names += s->SymbolTable()->NameText(Id) + u" ";
    s->SetValueById(Id, Variant(42));
  }
};
ZEL_IMPLEMENT_CLASS(TEventLog, u"object_queries_test")

namespace {

// Compiles Text, turns its first "=" instruction into Op (Unary: the query
// takes only the left operand), runs it; the output or "error: <message>".
String RunWithQuery(const String& Text, TZelOpcode Op, bool Unary = false) {
  TScripterFixture f;
  f.Add(u"1", Text);
  if (!f.S.CompileScript()) return u"error: " + f.S.LastErrorText();
  TZELCode& C = *f.S.Code();
  for (Integer i = 1; i <= C.Card; ++i)
    if (C.Item(i).Op == OP_EQ) {
      C.Item(i).Op = C.Item(i).OrigOp = Op;
      if (Unary) C.Item(i).Arg2 = 0;
      break;
    }
  f.S.RunScript();
  if (f.S.IsError()) return u"error: " + f.S.LastErrorText();
  return f.Out;
}

const String Classes = u"program P;\r\n"
                       u"type TA = class X: Integer; Y: String; end;\r\n"
                       u"  TB = class(TA) end;\r\n"
                       u"procedure Proc; begin end;\r\n";

struct TTypeCase {
  const char* Name;
  const char16_t* Init;
  const char16_t* Expected;
};

class TypeOfValues : public ::testing::TestWithParam<TTypeCase> {};

TEST_P(TypeOfValues, NamesTheKindOfValue) {
  const String text = Classes + u"var v, r: Variant; arr: array of Integer;\r\n" +
                      u"begin SetLength(arr, 2);\r\n" + GetParam().Init + u";\r\n r := v = v; print r; end.";
  EXPECT_EQ(StringToUtf8(RunWithQuery(text, OP_TYPEOF, true)), StringToUtf8(String(GetParam().Expected) + u"\n"));
}

const TTypeCase TypeCases[] = {
    {"string", u"v := 'abc'", u"string"},
    {"boolean", u"v := True", u"boolean"},
    {"integer", u"v := 7", u"number"},
    {"double", u"v := 2.5", u"number"},
    {"object", u"v := TA.Create", u"object"},
    {"array", u"v := arr", u"array"},
    {"method_value", u"v := @Proc", u"function"},
    {"empty", u"arr[0] := 0", u"undefined"},
};

INSTANTIATE_TEST_SUITE_P(Queries, TypeOfValues, ::testing::ValuesIn(TypeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ObjectQueries, TypeOfARoutineIsFunction) {
  TScripterFixture f;
  f.Add(u"1", Classes + u"var r: Variant; begin r := 1 = 1; print r; end.");
  ASSERT_TRUE(f.S.CompileScript());
  TZELCode& C = *f.S.Code();
  TZELSymbolTable& T = *f.S.SymbolTable();
  Integer proc = 0;
  for (Integer id = 1; id <= T.Count() && !proc; ++id)
    if (T.Kind(id) == KindSUB && T.NameText(id) == u"Proc") proc = id;
  ASSERT_GT(proc, 0);
  for (Integer i = 1; i <= C.Card; ++i)
    if (C.Item(i).Op == OP_EQ) {
      C.Item(i).Op = C.Item(i).OrigOp = OP_TYPEOF;
      C.Item(i).Arg1 = proc;
    }
  f.S.RunScript();
  EXPECT_EQ(StringToUtf8(f.Out), "function\n");
}

struct TQueryCase {
  const char* Name;
  TZelOpcode Op;
  const char16_t* Body;  // assigns k and o, then r := k = o
  const char16_t* Expected;
};

class Queries : public ::testing::TestWithParam<TQueryCase> {};

TEST_P(Queries, Answer) {
  const String text = Classes + u"var k, o, r: Variant; a: TA; arr: array of Integer;\r\n" +
                      u"begin a := TA.Create; SetLength(arr, 3); arr[0] := 1; arr[1] := 2; arr[2] := 3;\r\n" +
                      GetParam().Body + u";\r\n r := k = o; print r; end.";
  EXPECT_EQ(StringToUtf8(RunWithQuery(text, GetParam().Op)), StringToUtf8(GetParam().Expected));
}

const TQueryCase QueryCases[] = {
    {"in_field_of_object", OP_IN, u"k := 'Y'; o := a", u"True\n"},
    {"in_missing_key", OP_IN, u"k := 'Z'; o := a", u"False\n"},
    {"in_array_element", OP_IN, u"k := 3; o := arr", u"True\n"},
    {"in_array_missing", OP_IN, u"k := 4; o := arr", u"False\n"},
    // No boxing classes exist: a primitive container cannot be searched.
    {"in_string_is_refused", OP_IN, u"k := 'a'; o := 'abc'", u"error: Class \"String\" not found"},
    {"in_empty_is_refused", OP_IN, u"k := 'a'", u"error: Variant to script object conversion error"},
    {"instanceof_same_class", OP_INSTANCEOF, u"k := TA.Create; o := a", u"True\n"},
    {"instanceof_descendant", OP_INSTANCEOF, u"k := TB.Create; o := a", u"False\n"},
    {"instanceof_number_is_refused", OP_INSTANCEOF, u"k := 1; o := a", u"error: Class \"Number\" not found"},
};

INSTANTIATE_TEST_SUITE_P(Queries, Queries, ::testing::ValuesIn(QueryCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A loop over the properties of an object visits each property once, the first
// one included, and ends with the counter back at 0.
TEST(ObjectQueries, NextPropertyWalksEveryProperty) {
  const String text = Classes + u"var k, c: Variant; a: TA;\r\n"
                                u"begin a := TA.Create; c := 0;\r\n"
                                u"  repeat c := k = a; if c <> 0 then print k; until c = 0;\r\n"
                                u"  print 'end'; end.";
  EXPECT_EQ(StringToUtf8(RunWithQuery(text, OP_GET_NEXT_PROP)), "X\nY\nend\n");
}

TEST(ObjectQueries, InitializerListsAndShortStrings) {
  TScripterFixture f;
  EXPECT_EQ(StringToUtf8(f.Run(u"program P;\r\n"
                               u"type TP = record X, Y: Integer; end;\r\n"
                               u"var p: TP = (3, 4); s: string[5];\r\n"
                               u"begin print p.X + p.Y; print '[' + s + ']'; end.")),
            "7\n[     ]\n");
  TScripterFixture g;
  EXPECT_EQ(StringToUtf8(g.Run(u"program P; var n: Integer; s: string[300]; begin end.")),
            "error: Range check error @1");
}

// Names inside a with statement over a Variant are bound when the statement
// runs: a field of the object, else the host's answer, else an error unless
// declarations are off.
TEST(RunTimeNames, UndeclaredNamesInsideWith) {
  const String body = u"type TA = class X: Integer; end;\r\n"
                      u"var v: Variant;\r\n"
                      u"begin v := TA.Create; with v do begin X := 5; print X; print Missing; end; end.";
  TScripterFixture declared;
  EXPECT_EQ(StringToUtf8(declared.Run(u"program P;\r\n" + body)), "error: Undeclared identifier Missing @4");

  TScripterFixture off;
  EXPECT_EQ(StringToUtf8(off.Run(u"program P;\r\n{$DEFINE DECLARE_OFF}\r\n" + body)), "5\n\n");

  TScripterFixture asked;
  TEventLog log;
  asked.S.FOnUndeclaredIdentifier = Bind(&log, &TEventLog::Undeclared);
  EXPECT_EQ(StringToUtf8(asked.Run(u"program P;\r\n" + body)), "5\n42\n");
  EXPECT_EQ(StringToUtf8(log.Names), "Missing ");
}

// A host constant registered after the script was compiled is imported the
// first time the running script names it (inside a with over a Variant, the
// one place a name may stay unknown until the run).
TEST(RunTimeNames, HostDefinitionsImportedOnFirstUse) {
  TScripterFixture f;
  f.Add(u"1", u"program P;\r\ntype TA = class end;\r\nvar v, r: Variant;\r\n"
              u"begin v := TA.Create; with v do begin r := LateAnswer; print LateAnswer; end; print r; end.");
  ASSERT_TRUE(f.S.CompileScript()) << StringToUtf8(f.S.LastErrorText());
  RegisterIntConstant(u"LateAnswer", 42, -1);
  f.S.RunScript();
  EXPECT_EQ(StringToUtf8(f.S.IsError() ? f.S.LastErrorText() : f.Out), "42\n42\n");
  // A constant of a namespace in use reads its value wherever it is named.
  const Integer ns = RegisterNamespace(u"AnswerSpace", -1);
  RegisterIntConstant(u"SpaceAnswer", 7, ns);
  TScripterFixture g;
  EXPECT_EQ(StringToUtf8(g.Run(u"program P;\r\nuses AnswerSpace;\r\nbegin print SpaceAnswer; end.")), "7\n");
  // One registered in that namespace after the compile is found there.
  TScripterFixture h;
  h.Add(u"1", u"program P;\r\nuses AnswerSpace;\r\ntype TA = class end;\r\nvar v: Variant;\r\n"
              u"begin v := TA.Create; with v do print LateSpaceAnswer; end.");
  ASSERT_TRUE(h.S.CompileScript()) << StringToUtf8(h.S.LastErrorText());
  RegisterIntConstant(u"LateSpaceAnswer", 8, ns);
  h.S.RunScript();
  EXPECT_EQ(StringToUtf8(h.S.IsError() ? h.S.LastErrorText() : h.Out), "8\n");
}

}  // namespace
