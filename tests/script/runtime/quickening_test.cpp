// Quickening: programs give the same output with optimisation on and off,
// including values that change type under a quickened instruction, overflow,
// zero divisors and NaN; the rewrites land where they should (INC in the main
// block, typed forms in routines), never right after an element read, never
// under OPTIM OFF, and a rerun starts from the generic code again.
#include <gtest/gtest.h>

#include <algorithm>

#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/ScriptMachine.h"
#include "tests/script/scripter/HostSignals.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// The opcode names of the code as it stands, one per line.
String Opcodes(TZelScripter& S) {
  String out;
  const TZELCode& c = *S.Code();
  for (Integer i = 1; i <= c.Card; ++i) out += OpcodeName(c.Item(i).Op) + u"\n";
  return out;
}

bool HasOpcode(TZelScripter& S, const String& Name) {
  return Opcodes(S).find(u"\n" + Name + u"\n") != String::npos || Opcodes(S).rfind(Name + u"\n", 0) == 0;
}

bool AnyFastOpcode(TZelScripter& S) {
  const TZELCode& c = *S.Code();
  for (Integer i = 1; i <= c.Card; ++i)
    if (IsFastOpcode(c.Item(i).Op)) return true;
  return false;
}

using TQuickCase = TScriptProgram;

class SameBothWays : public TSameBothWaysTest {};

TEST_P(SameBothWays, WithOptimizationOnAndOff) { RunBothWays(); }

const TQuickCase Cases[] = {
    {"million_pass_integer_loop",
     u"var s, i, k: Integer; begin s := 0; k := 0;\r\n"
     u"for i := 1 to 1000000 do begin s := s + i mod 7; if i > 999998 then k := k - i; end;\r\n"
     u"print s; print k; end.",
     u"2999998\n-1999999\n"},
    {"double_loop",
     u"var x, y: Double; i: Integer; begin x := 0.5; y := 0;\r\n"
     u"for i := 1 to 1000 do begin y := y + x * 2; y := y - x; end; print y; print y > 499.0; print -y; end.",
     u"500\nTrue\n-500\n"},
    // A Variant variable that holds an Integer when the instruction is rewritten
    // and a string later.
    {"variant_changes_type_under_a_quickened_operator",
     u"var v, w: Variant; i: Integer; begin\r\n"
     u"for i := 1 to 5 do begin if i = 3 then v := 'x' else if i = 4 then v := 1.5 else v := i;\r\n"
     u"w := v + v; print w; w := 0; end; end.",
     u"2\n4\nxx\n3\n10\n"},
    // The result of a quickened operator is later given a string: the next pass
    // must not write a number over the string in place.
    {"result_slot_holds_a_string_between_passes",
     u"var w: Variant; i: Integer; begin\r\n"
     u"for i := 1 to 3 do begin w := i * 2; print w; w := 'text'; print w; end; end.",
     u"2\ntext\n4\ntext\n6\ntext\n"},
    {"integer_overflow_leaves_32_bits",
     u"var i, j: Integer; k: Integer; begin i := 2147483645;\r\n"
     u"for k := 1 to 4 do begin j := i + k; print j; end;\r\n"
     u"i := -2147483647; for k := 1 to 2 do begin j := i - k; print j; end;\r\n"
     u"i := 65536; for k := 1 to 2 do begin j := i * i; print j; end; end.",
     u"2147483646\n2147483647\n2147483648\n2147483649\n-2147483648\n-2147483649\n4294967296\n4294967296\n"},
    {"increment_past_maxint",
     u"var i, k: Integer; begin i := 2147483646; for k := 1 to 3 do begin i := i + 1; print i; end; end.",
     u"2147483647\n2147483648\n2147483649\n"},
    {"real_division_of_integers_stays_real",
     u"var a, b, k: Integer; r: Double; begin a := 7; b := 2;\r\n"
     u"for k := 1 to 3 do begin r := a / b; print r; a := a + 2; end; end.",
     u"3.5\n4.5\n5.5\n"},
    {"div_and_mod_in_a_routine_stay_integer",
     u"function Q(a, b: Integer): Integer; begin Result := a div b; end;\r\n"
     u"function M(a, b: Integer): Integer; begin Result := a mod b; end;\r\n"
     u"var k: Integer; begin for k := 1 to 4 do begin print Q(k * 7, 2); print M(-k * 7, 3); end; end.",
     u"3\n-1\n7\n-2\n10\n0\n14\n-1\n"},
    {"zero_and_minus_one_divisors",
     u"var a, b, k: Integer; begin a := -2147483647; a := a - 1;\r\n"
     u"for k := 1 to 4 do begin if k = 1 then b := 2 else if k = 2 then b := -1 else if k = 3 then b := 0 else b := 4;\r\n"
     u"try print a div b; print a mod b; except print 'caught'; end; end; end.",
     u"-1073741824\n0\n-2147483648\n0\ncaught\n-536870912\n0\n"},
    {"real_division_by_zero_raises_every_time",
     u"var x, y: Double; k: Integer; begin x := 1.5;\r\n"
     u"for k := 1 to 3 do begin if k = 2 then y := 0 else y := 0.5; try print x / y; except print 'caught'; end; end; end.",
     u"3\ncaught\n3\n"},
    {"nan_compares_false_and_unequal",
     u"var a, n: Double; k: Integer; begin a := 1e308; a := a * 10; n := a - a;\r\n"
     u"for k := 1 to 2 do begin print n < 1; print n <= 1; print n = n; print n <> n; print n > 1; end; end.",
     u"False\nFalse\nFalse\nTrue\nFalse\nFalse\nFalse\nFalse\nTrue\nFalse\n"},
    {"mixed_types_compare_as_the_generic_operators_do",
     u"var v, w: Variant; k: Integer; begin v := 1; w := '1';\r\n"
     u"for k := 1 to 2 do begin print v = w; print v <> w; print v < 2.5; print v + 0.5; end; end.",
     u"True\nFalse\nTrue\n1.5\nTrue\nFalse\nTrue\n1.5\n"},
    // An assigned string is shared with its count: growing the source in place
    // leaves the copy alone.
    {"assigned_string_is_a_counted_copy",
     u"var s, t: String; k: Integer; begin s := 'ab';\r\n"
     u"for k := 1 to 3 do begin t := s; s := s + 'x'; print t; end; print s; end.",
     u"ab\nabx\nabxx\nabxxx\n"},
    {"booleans_shifts_and_unary_forms",
     u"var p, q: Boolean; i, k, m: Integer; begin p := true; i := -8;\r\n"
     u"for k := 1 to 2 do begin q := k = 1; print p and q; print p or q; print p xor q; print not q;\r\n"
     u"m := i shl 2; print m; m := i shr 28; print m; m := not i; print m; m := -i; print m; end;\r\n"
     u"i := -2147483647; i := i - 1; for k := 1 to 2 do begin m := k * 0; print -i; end; end.",
     u"True\nTrue\nFalse\nFalse\n-32\n15\n7\n8\n"
     u"False\nTrue\nTrue\nTrue\n-32\n15\n7\n8\n"
     u"2147483648\n2147483648\n"},
    {"recursion_in_record_mode",
     u"function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
     u"begin print Fib(20); end.",
     u"6765\n"},
    {"var_parameter_through_a_quickened_routine",
     u"procedure Bump(var x: Integer; d: Integer); begin x := x + 1; x := x + d; end;\r\n"
     u"var a, b, k: Integer; begin a := 0; b := 100; for k := 1 to 3 do begin Bump(a, k); Bump(b, 1); end;\r\n"
     u"print a; print b; end.",
     u"9\n106\n"},
    // The result is an object's field (inside with): the member is written,
    // not the slot that holds the object.
    {"result_in_an_object_field",
     u"type TP = class X: Integer; end; var o: TP; i: Integer; begin o := TP.Create;\r\n"
     u"for i := 1 to 3 do with o do begin X := i + 1; print X; end; print o is TP; end.",
     u"2\n3\n4\nTrue\n"},
    // Fields of Self and of a with statement's object: each object keeps its
    // own field, a field that overflows or turns into a string and a property
    // with accessors give the generic results.
    {"fields_of_self_and_of_with_objects",
     u"type TC = class N: Integer; V: Variant; function Step(k: Integer): Integer; end;\r\n"
     u"function TC.Step(k: Integer): Integer; begin N := N + k; V := V + k; Result := N; end;\r\n"
     u"var a, b: TC; i, r: Integer; begin a := TC.Create; b := TC.Create; a.V := 0; b.V := 0;\r\n"
     u"for i := 1 to 3 do begin r := a.Step(1); r := r + b.Step(10); print r; end;\r\n"
     u"b.V := 1.5; for i := 1 to 2 do print b.Step(1); print b.V; a.N := 2147483646;\r\n"
     u"for i := 1 to 2 do print a.Step(1); with a do for i := 1 to 3 do N := N - i; print a.N; end.",
     u"11\n22\n33\n31\n32\n3.5\n2147483647\n2147483648\n2147483642\n"},
    {"property_with_accessors_inside_a_method",
     u"type TC = class F, Calls: Integer; function GetP: Integer; procedure SetP(v: Integer);\r\n"
     u"property P: Integer read GetP write SetP; procedure Bump; end;\r\n"
     u"function TC.GetP: Integer; begin Result := F; end;\r\n"
     u"procedure TC.SetP(v: Integer); begin F := v * 2; Calls := Calls + 1; end;\r\n"
     u"procedure TC.Bump; begin P := P + 1; end;\r\n"
     u"var o: TC; i: Integer; begin o := TC.Create; for i := 1 to 4 do o.Bump; print o.F; print o.Calls; end.",
     u"30\n4\n"},
    // Loops that run on the plain-run loop: repeat and while in a routine (its
    // locals), a for loop whose body leaves a try statement by break and
    // continue (the finally part runs each time), a Variant that changes type.
    {"loops_of_every_kind_in_a_routine_and_in_try_statements",
     u"function Sum(n: Integer): Integer; var i, s: Integer; x: Double; begin s := 0; i := 0; x := 0;\r\n"
     u"repeat i := i + 1; s := s + i; x := x + 0.5 until i >= n; while i > 0 do begin s := s - 1; i := i - 1; end;\r\n"
     u"Result := s + Trunc(x); end;\r\n"
     u"var i, j, t: Integer; v: Variant; begin t := 0;\r\n"
     u"for i := 1 to 10 do try if i = 7 then break; if i mod 2 = 0 then continue; t := t + i; finally t := t + 100; end;\r\n"
     u"print t; print Sum(10); v := 'a'; for j := 1 to 3 do begin v := j; v := v * 2; end; print v; end.",
     u"709\n50\n6\n"},
    // The limit of a loop's test turns into a string halfway: the test that
    // the plain-run loop took as settled goes back to the generic comparison.
    {"loop_limit_turns_into_a_string",
     u"var v: Variant; i, s: Integer; begin v := 10; i := 0; s := 0;\r\n"
     u"while i < v do begin i := i + 1; s := s + i; if i = 5 then v := '7'; end; print i; print s;\r\n"
     u"v := 4; for i := 1 to 3 do begin s := 0; while s < v do s := s + 1; print s; v := '2'; end; end.",
     u"7\n28\n4\n2\n2\n"},
    // Loops inside loops take turns at being the loop at hand; a loop whose
    // body jumps back from two places (continue); one inside a try statement
    // whose jump back stays in it.
    {"nested_loops_and_loops_in_try_statements",
     u"var i, j, k, s: Integer; begin s := 0;\r\n"
     u"for i := 1 to 30 do for j := 1 to i do begin k := 0; while k < j do k := k + 2; s := s + k mod 3; end;\r\n"
     u"print s; s := 0; for i := 1 to 20 do begin if i mod 3 = 0 then continue; s := s + i; end; print s;\r\n"
     u"try for i := 1 to 10 do s := s + i; i := 0; repeat i := i + 1; s := s - 1 until i = 5; finally print s; end; end.",
     u"505\n147\n197\n"},
    // Loops whose bodies run instructions through their handlers: a continue
    // that leaves a try statement, a routine's loop run inside and outside a
    // try statement, an operator method whose call is code appended and cut
    // again on every pass.
    {"loops_through_handlers_try_statements_and_appended_code",
     u"type TV = class X: Integer; function op_Division(A, B: TV): Integer; begin Result := A.X * 100 + B.X; end; end;\r\n"
     u"function Count(n: Integer): Integer; var i: Integer; s: String; begin i := 0; s := '';\r\n"
     u"while i < n do begin i := i + 1; s := s + 'x'; end; Result := Length(s) + i; end;\r\n"
     u"var i, t: Integer; s: String; a, b: TV; begin t := 0; i := 0; s := '';\r\n"
     u"while i < 6 do begin i := i + 1; try if i mod 2 = 0 then continue; s := s + 'a'; t := t + 1;\r\n"
     u"finally t := t + 10; end; end; print t; print s; try print Count(5); except print 'no'; end; print Count(3);\r\n"
     u"a := TV.Create; b := TV.Create; a.X := 2; b.X := 1; t := 0;\r\n"
     u"for i := 1 to 500 do begin t := t + i mod 3; t := t + a / b; end; print t; end.",
     u"63\naaa\n10\n6\n101001\n"},
    {"string_concatenation_loop",
     u"var s: String; i: Integer; begin s := ''; for i := 1 to 1000 do s := s + 'ab'; print Length(s); end.",
     u"2000\n"},
};

INSTANTIATE_TEST_SUITE_P(Quickening, SameBothWays, ::testing::ValuesIn(Cases),
                         ScriptProgramName);

struct TRewriteCase {
  const char* Name;
  const char16_t* Program;
  const char16_t* Expected;
  std::vector<const char16_t*> Opcodes;  // present in the code after the run
};

class Rewrites : public ::testing::TestWithParam<TRewriteCase> {};

TEST_P(Rewrites, LandOnTheFastForms) {
  const TRewriteCase& c = GetParam();
  TScripterFixture f;
  f.S.SetOptimization(true);
  f.S.Code()->RegistersOn = false;  // routines' own instructions run the general way
  EXPECT_EQ(f.Run(c.Program), c.Expected);
  for (const char16_t* op : c.Opcodes)
    EXPECT_TRUE(HasOpcode(f.S, op)) << StringToUtf8(op) << "\n" << StringToUtf8(Opcodes(f.S));
}

const TRewriteCase RewriteCases[] = {
    {"main_block_loops_use_direct_forms",
     u"var s, i: Integer; r: Double; begin s := 0; for i := 1 to 10 do begin s := s + i mod 7; "
     u"r := s / i; end; print s; end.",
     u"27\n",
     {u"INC(FOP 1)", u"<=(FOP INTEGER 1)", u"GO_FALSE(FOP 1)", u"MOD(FOP 1)", u"+(FOP INTEGER 1)", u"/(FOP 1)",
      u":=(FOP)"}},
    {"routines_use_record_forms_that_survive_recursion",
     u"function D(a, b: Integer): Integer; begin if a > 100 then Result := D(a div 2, b) "
     u"else Result := a div b; end;\r\n"
     u"var k, t: Integer; begin t := 0; for k := 1 to 5 do t := t + D(1000 * k, 3); print t; end.",
     u"117\n",
     {u"/(FOP INTEGER 2)", u">(FOP INTEGER 2)", u"GO_FALSE(FOP 2)"}},
    {"fields_of_self_use_record_forms",
     u"type TC = class N: Integer; function Step(k: Integer): Integer; end;\r\n"
     u"function TC.Step(k: Integer): Integer; begin N := N + k; Result := N; end;\r\n"
     u"var o: TC; i, r: Integer; begin o := TC.Create; for i := 1 to 5 do r := o.Step(2); print r; end.",
     u"10\n",
     {u"+(FOP INTEGER 2)", u":=(FOP)"}},
    // The Integer form goes back to the generic handler when the values turn
    // into strings, which rewrites it again for them.
    {"a_type_change_rewrites_again",
     u"var v, w: Variant; i: Integer; begin for i := 1 to 4 do begin if i < 3 then v := i else v := 'ab'; "
     u"w := v + v; end; print w; end.",
     u"abab\n",
     {u"+(FOP STRING 1)"}},
};

INSTANTIATE_TEST_SUITE_P(Quickening, Rewrites, ::testing::ValuesIn(RewriteCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The result of an element read may stand for the element itself: the
// instruction that follows is left generic.
TEST(Quickening, NothingRightAfterAnElementRead) {
  for (TZelOpcode before : {OP_GET_ITEM, OP_NOP}) {
    TScriptMachine M;
    M.Code.Optimization = true;
    Integer a = M.Var(u"a", Variant(2)), b = M.Var(u"b", Variant(3)), r = M.Var(u"r", Variant(5));
    M.E(before);
    const Integer plus = M.E(OP_PLUS, a, b, r);
    M.Code.N = plus;
    M.Code.Quicken(OP_PLUS, false);
    EXPECT_EQ(M.Code.Item(plus).Op, before == OP_NOP ? OP_PLUS_FOP_INTEGER_1 : OP_PLUS)
        << StringToUtf8(OpcodeName(before));
  }
}

// A refused instruction is not offered again on every execution: a refusal
// for the values met (two Int64s, which have no fast form) lets the
// instruction be rewritten once the wait is over and the values have changed;
// one for what the instruction names (an element read before it) waits long;
// a rerun clears both.
TEST(Quickening, ARefusalWaitsBeforeTheNextOffer) {
  TScriptMachine M;
  M.Code.Optimization = true;
  Integer a = M.Var(u"a", Variant(Int64(1) << 40)), b = M.Var(u"b", Variant(Int64(3))), r = M.Var(u"r", Variant(Int64(0)));
  const Integer plus = M.E(OP_PLUS, a, b, r);
  M.E(OP_GET_ITEM);
  const Integer after = M.E(OP_PLUS, a, b, r);
  M.Code.N = plus;
  M.Code.Quicken(OP_PLUS, false);
  EXPECT_EQ(M.Code.Item(plus).Op, OP_PLUS);
  EXPECT_EQ(M.Code.Item(plus).QuickenWait, TZELCode::QuickenWaitForValues);
  *M.Symbols.ValueSlot(a) = Variant(2);
  *M.Symbols.ValueSlot(b) = Variant(3);
  *M.Symbols.ValueSlot(r) = Variant(5);
  Integer offers = 0;
  while (M.Code.Item(plus).Op == OP_PLUS && offers < 100) {
    M.Code.Quicken(OP_PLUS, false);
    ++offers;
  }
  EXPECT_EQ(M.Code.Item(plus).Op, OP_PLUS_FOP_INTEGER_1);
  EXPECT_EQ(offers, TZELCode::QuickenWaitForValues + 1);
  M.Code.N = after;
  M.Code.Quicken(OP_PLUS, false);
  EXPECT_EQ(M.Code.Item(after).QuickenWait, TZELCode::QuickenWaitForNames);
  M.Code.ResetForRerun();
  EXPECT_EQ(M.Code.Item(plus).Op, OP_PLUS);
  EXPECT_EQ(M.Code.Item(after).QuickenWait, 0);
}

// The shape of a for statement: the jump back lands on the condition; the
// body has two lines, the first ending in a fast operation. Gives the indexes
// of the comparison and of the body's two line marks.
void EmitCountingLoop(TScriptMachine& M, Integer& Test, Integer& Body, Integer& Step) {
  const Integer i = M.Var(u"i", Variant(0)), n = M.Const(Variant(3)), one = M.Const(Variant(1));
  const Integer t = M.Var(u"t$"), sq = M.Var(u"sq", Variant(0)), top = M.Label(), done = M.Label();
  M.Line(1);
  M.Place(top);
  Test = M.E(OP_LT, i, n, t);
  M.E(OP_GO_FALSE, done, t);
  Body = M.Line(2);
  M.E(OP_PRINT, i);
  M.E(OP_MULT, i, i, sq);
  Step = M.Line(3);
  M.E(OP_PLUS, i, one, i);
  M.E(OP_GO, top);
  M.Place(done);
  M.Finish();
}

// A quickened loop still stops where a breakpoint or stepping asks: the fast
// operations run the next ones in the same dispatch, but pass over a line mark
// only in a plain run without breakpoints.
TEST(Quickening, QuickenedLoopsStillStopAtTheirLines) {
  for (bool breakpoint : {true, false}) {
    TScriptMachine M;
    M.Code.Optimization = true;
    Integer test = 0, body = 0, step = 0;
    EmitCountingLoop(M, test, body, step);
    if (breakpoint) {
      M.Code.Breakpoints.Add(body);
      M.Code.Breakpoints.Add(step);
    }
    const Integer mode = breakpoint ? rmRun : rmTraceInto;
    Integer stops = 0;
    M.Start(mode);
    while (!M.Code.Terminated && stops < 20) {
      if (M.Code.N == body || M.Code.N == step) ++stops;
      M.Resume(mode);
    }
    EXPECT_EQ(M.Scripter.Output(), u"0,1,2") << breakpoint;
    EXPECT_EQ(stops, 6) << breakpoint;
    EXPECT_EQ(M.Code.Item(test).Op, OP_LT_FOP_INTEGER_1) << breakpoint;
  }
}

// The per-instruction hook sees every instruction with optimisation on as
// with it off: nothing runs in the same dispatch while it is active.
TEST(Quickening, TheInstructionHookSeesEveryInstruction) {
  Integer counts[2] = {0, 0};
  for (bool optimize : {false, true}) {
    TScriptMachine M;
    M.Code.Optimization = optimize;
    Integer test = 0, body = 0, step = 0;
    EmitCountingLoop(M, test, body, step);
    M.Code.OnRunningUpdate = [&] { ++counts[optimize]; };
    M.Code.OnRunningUpdateActive = true;
    M.Start();
    EXPECT_EQ(M.Scripter.Output(), u"0,1,2");
    EXPECT_EQ(IsFastOpcode(M.Code.Item(test).Op), optimize);
  }
  EXPECT_EQ(counts[1], counts[0]);
}

// A listener of the host's synchronisation point: while one is assigned, the
// run loop takes every instruction itself.
class TSyncListener : public TObject {
  ZEL_DECLARE_CLASS(TSyncListener, TObject)

 public:
  void Sync(TObject*) {}
};

// When a host routine switches the per-instruction hook on in the middle of a
// quickened loop, the hook sees that call and every instruction after it, as
// many with optimisation on as off, and whether the plain-run loop or the run
// loop itself runs the code.
TEST(Quickening, AHookSwitchedOnByAHostRoutineSeesTheRestOfTheRun) {
  RegisterSwitchHookOn();
  std::vector<Integer> counts;
  TSyncListener listener;
  for (bool optimize : {false, true})
    for (bool synced : {false, true}) {
      TScripterFixture f;
      f.S.SetOptimization(optimize);
      if (synced) f.S.FOnRunningSync = Bind(&listener, &TSyncListener::Sync);
      HookedScripter = &f.S;
      Integer count = 0;
      f.S.Code()->OnRunningUpdate = [&] { ++count; };
      EXPECT_EQ(StringToUtf8(f.Run(u"var i, s: Integer; begin s := 0;\r\n"
                                   u"for i := 1 to 100 do begin s := s + i mod 7; if i = 60 then s := s + SwitchHookOn(1); end;\r\n"
                                   u"print s; end.")),
                "298\n")
          << optimize << synced;
      HookedScripter = nullptr;
      counts.push_back(count);
    }
  EXPECT_GT(counts[0], 200);
  for (Integer c : counts) EXPECT_EQ(c, counts[0]);
}

// A routine's scopes open and close in runs of BEGIN WITH and END WITH, which
// run the NOP and the RET after them in the same dispatch, except while the
// per-instruction hook is on: then it sees the NOP and the RET as the next
// instruction, as it sees every other.
TEST(Quickening, TheInstructionHookSeesARoutinesScopesOpenAndClose) {
  for (bool optimize : {true, false}) {
    TScripterFixture f;
    f.S.SetOptimization(optimize);
    f.Add(u"1", u"function F(x: Integer): Integer; begin Result := x + 1; end;\r\n"
                u"var i, s: Integer; begin s := 0; for i := 1 to 3 do s := s + F(i); print s; end.");
    const std::vector<TZelOpcode> next = f.RunSeeingEachInstruction();
    EXPECT_EQ(f.Out, u"9\n");
    EXPECT_EQ(std::count(next.begin(), next.end(), OP_RET), 3) << optimize;
  }
}

// A stop asked for from another thread ends a quickened loop of the main code
// at its jump back, whether its step (an increment) or another operation
// comes before that jump, also when the stop comes long after the loop began
// (its jump back settled). Nothing after the loop runs.
TEST(Quickening, AStopFromAnotherThreadEndsAQuickenedLoop) {
  const char16_t* programs[] = {
      u"var s, i: Integer; begin print 'start'; s := 0; SignalStop(0);\r\n"
      u"for i := 1 to 2000000000 do s := s + i mod 7; print 'after'; end.",
      u"var i: Integer; begin print 'start'; i := 2; SignalStop(0);\r\n"
      u"while i <> 1 do i := i mod 1000 + 2; print 'after'; end.",
  };
  for (const char16_t* program : programs)
    for (std::chrono::milliseconds after : {std::chrono::milliseconds(0), std::chrono::milliseconds(30)}) {
      TScripterFixture f;
      f.S.SetOptimization(true);
      EXPECT_EQ(StringToUtf8(RunStoppedFromAnotherThread(f, program, after)), "start\n");
      EXPECT_EQ(f.S.State, ssTerminated);
    }
}

TEST(Quickening, OptimOffRewritesNothing) {
  TScripterFixture f;
  f.S.SetOptimization(true);
  EXPECT_EQ(f.Run(u"{$DEFINE OPTIMIZATION_OFF}\r\nvar s, i: Integer; begin s := 0; for i := 1 to 100 do "
                  u"s := s + i; print s; end."),
            u"5050\n");
  EXPECT_FALSE(AnyFastOpcode(f.S)) << StringToUtf8(Opcodes(f.S));
}

TEST(Quickening, ARerunStartsFromTheGenericCode) {
  TScripterFixture f;
  f.S.SetOptimization(true);
  EXPECT_EQ(f.Run(u"var s, i: Integer; begin s := 0; for i := 1 to 100 do s := s + i; print s; end."), u"5050\n");
  ASSERT_TRUE(AnyFastOpcode(f.S));
  f.S.ResetRun();
  EXPECT_FALSE(AnyFastOpcode(f.S)) << StringToUtf8(Opcodes(f.S));
  for (Integer i = 1; i <= f.S.Code()->Card; ++i) {
    const TZelInstruction& I = f.S.Code()->Item(i);
    EXPECT_TRUE(I.ResPtr == nullptr && I.Arg1Ptr == nullptr && I.Arg2Ptr == nullptr) << i;
  }
  f.Out.clear();
  f.S.RunScript();
  EXPECT_EQ(f.Out, u"5050\n");
}

}  // namespace

ZEL_IMPLEMENT_CLASS(TSyncListener, u"quickening_test")
