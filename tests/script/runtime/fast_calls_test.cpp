// The fast forms of calls and pushes, and appending to a string variable: each
// program gives the same output with optimisation on and off, the rewritten
// instructions appear where they should, and a rerun starts from plain CALLs.
#include "tests/script/scripter/ScripterFixture.h"

#include "script/runtime/CODE_CALL.h"

namespace {

using TFastCase = TScriptProgram;

const TFastCase Cases[] = {
    {"calls_in_a_loop_with_defaults_and_var_parameters",
     u"program P;\r\n"
     u"function Add(a: Integer; b: Integer = 10): Integer; begin Result := a + b; end;\r\n"
     u"procedure Bump(var r: Integer); begin r := r + 1; end;\r\n"
     u"var i, s, k: Integer;\r\n"
     u"begin s := 0; k := 0; for i := 1 to 5 do begin s := Add(s, i); s := Add(s); Bump(k); end;\r\n"
     u"  print s; print k; end.",
     u"65\n5\n"},
    {"recursion_keeps_each_frame_its_own",
     u"program P; function Fib(n: Integer): Integer;\r\n"
     u"begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
     u"var i: Integer; begin for i := 10 to 12 do print Fib(i); end.",
     u"55\n89\n144\n"},
    {"methods_see_their_own_self_in_a_loop",
     // The same call sites run on two objects of two classes in turn: each call
     // binds the object it is made on, and a sibling call reaches the override.
     u"program P;\r\n"
     u"type TA = class N: Integer; function Name: String; virtual; function Step(k: Integer): String; end;\r\n"
     u"  TB = class(TA) function Name: String; override; end;\r\n"
     u"function TA.Name: String; begin Result := 'A'; end;\r\n"
     u"function TA.Step(k: Integer): String; begin N := N + k; Result := Name; end;\r\n"
     u"function TB.Name: String; begin Result := 'B'; end;\r\n"
     u"var a, b, o: TA; i: Integer;\r\n"
     u"begin a := TA.Create; b := TB.Create;\r\n"
     u"  for i := 1 to 4 do begin if i mod 2 = 0 then o := b else o := a; print o.Step(i); end;\r\n"
     u"  print a.N; print b.N; end.",
     u"A\nB\nA\nB\n4\n6\n"},
    {"string_built_by_appending",
     // The piece may be the variable itself; the earlier value, kept in another
     // variable, is not changed by the appends.
     u"program P; var s, t, u: String; i: Integer;\r\n"
     u"begin s := 'a'; t := s; for i := 1 to 3 do s := s + 'bc'; s := s + s; u := s; s := s + '!';\r\n"
     u"  print s; print t; print u; print Length(s); end.",
     u"abcbcbcabcbcbc!\na\nabcbcbcabcbcbc\n15\n"},
    {"appending_inside_a_routine_to_a_local_and_a_var_parameter",
     u"program P;\r\n"
     u"procedure Grow(var t: String; n: Integer); var i: Integer; l: String;\r\n"
     u"begin l := ''; for i := 1 to n do begin t := t + 'x'; l := l + 'y'; end; t := t + l; end;\r\n"
     u"var s: String; begin s := '-'; Grow(s, 3); Grow(s, 1); print s; end.",
     u"-xxxyyyxy\n"},
};

class FastCalls : public ::testing::TestWithParam<std::tuple<TFastCase, bool>> {};

TEST_P(FastCalls, GiveTheSameOutputWithAndWithoutOptimisation) {
  const auto& [c, optimise] = GetParam();
  TScripterFixture f;
  f.S.SetOptimization(optimise);
  EXPECT_EQ(StringToUtf8(f.Run(c.Source)), StringToUtf8(c.Output));
}

INSTANTIATE_TEST_SUITE_P(Scripter, FastCalls, ::testing::Combine(::testing::ValuesIn(Cases), ::testing::Bool()),
                         [](const auto& I) {
                           return std::string(std::get<0>(I.param).Name) + (std::get<1>(I.param) ? "_on" : "_off");
                         });

Integer CountOp(TZELCode& C, TZelOpcode Op) {
  Integer n = 0;
  for (Integer i = 1; i <= C.Card; ++i) n += C.Item(i).Op == Op;
  return n;
}

const char16_t* LoopProgram =
    u"program P; function Twice(x: Integer): Integer; begin Result := x * 2; end;\r\n"
    u"var i, s: Integer; begin s := 0; for i := 1 to 3 do s := s + Twice(i); print s; end.";

TEST(FastCalls, ACallInALoopBecomesTheFastCallAndARerunStartsFromCall) {
  TScripterFixture f;
  f.S.SetOptimization(true);
  EXPECT_EQ(f.Run(LoopProgram), u"12\n");
  TZELCode& code = *f.S.Code();
  EXPECT_EQ(CountOp(code, OP_CALL_FOP), 1);
  EXPECT_GE(CountOp(code, OP_PUSH_FOP), 1);
  code.ResetForRerun();
  EXPECT_EQ(CountOp(code, OP_CALL_FOP), 0);
  f.Out.clear();
  f.S.RunScript();
  EXPECT_EQ(f.Out, u"12\n");
  EXPECT_EQ(CountOp(code, OP_CALL_FOP), 1);
}

TEST(FastCalls, RecursiveCallsInsideARoutineAreBoundToo) {
  TScripterFixture f;
  f.S.SetOptimization(true);
  f.S.Code()->RegistersOn = false;  // the general path's calls are what is looked at
  EXPECT_EQ(f.Run(u"program P; function Fib(n: Integer): Integer;\r\n"
                  u"begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
                  u"begin print Fib(12); end."),
            u"144\n");
  EXPECT_EQ(CountOp(*f.S.Code(), OP_CALL_FOP), 3);
}

TEST(FastCalls, NothingIsRewrittenWithOptimisationOff) {
  TScripterFixture f;
  f.S.SetOptimization(false);
  EXPECT_EQ(f.Run(LoopProgram), u"12\n");
  EXPECT_EQ(CountOp(*f.S.Code(), OP_CALL_FOP), 0);
  EXPECT_EQ(CountOp(*f.S.Code(), OP_PUSH_FOP), 0);
}

TEST(FastCalls, TheFastCallChecksItsArgumentCount) {
  TScripterFixture f;
  f.S.SetOptimization(true);
  ASSERT_EQ(f.Run(LoopProgram), u"12\n");
  TZELCode& code = *f.S.Code();
  Integer at = 0;
  for (Integer i = 1; i <= code.Card; ++i)
    if (code.Item(i).Op == OP_CALL_FOP) at = i;
  ASSERT_GT(at, 0);
  // One argument more than Twice takes: refused, as the full call refuses it.
  code.Stack.Push(TZELPointerInt(&Undefined));
  code.Stack.Push(TZELPointerInt(&Undefined));
  code.Item(at).Arg2 = 2;
  code.N = at;
  try {
    code.OpcodeHandlers[-OP_CALL_FOP](code);
    ADD_FAILURE() << "surplus argument accepted";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, u"Too many parameters");
  }
}

}  // namespace
