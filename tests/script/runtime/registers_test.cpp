// Calls of number-crunching routines made in registers: each program gives the
// same output with optimisation on (its routines' calls in registers) and off,
// including where the general path has to take over in the middle of a
// recursion: an error raised and handled or not, a stack overflow, a method
// whose Self is an object, a value that is not a number.
#include "tests/script/scripter/HostSignals.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

const TScriptProgram Cases[] = {
    {"recursion_with_two_parameters_and_nested_calls",
     u"program P; function A(m, n: Integer): Integer;\r\n"
     u"begin if m = 0 then Result := n + 1 else if n = 0 then Result := A(m - 1, 1)\r\n"
     u"  else Result := A(m - 1, A(m, n - 1)); end;\r\n"
     u"begin print A(2, 3); print A(3, 3); end.",
     u"9\n61\n"},
    {"overflow_into_int64_and_doubles_inside_a_recursion",
     u"program P; function S(n: Integer): Integer; begin if n = 0 then Result := 1 else Result := S(n - 1) * 3; end;\r\n"
     u"function H(x: Double; n: Integer): Double; begin if n = 0 then Result := x else Result := H(x / 2, n - 1); end;\r\n"
     u"begin print S(25); print S(45); print H(10, 3); print H(3, 0); end.",
     u"847288609443\n2.95431270655083E21\n1.25\n3\n"},
    {"doubles_and_int64s_against_integer_constants",
     // Comparisons and sums with a constant whose other operand is no
     // Integer (a Double, or an Int64 after an overflow).
     u"program P; function F(n: Integer; x: Double): Double;\r\n"
     u"begin if n <= 0 then Result := x else if x > 2 then Result := F(n - 1, x - 1) else Result := F(n - 1, x + 10); end;\r\n"
     u"function Big(n: Integer): Integer;\r\n"
     u"begin if n > 2147483000 then Result := n + 2147483000 else Result := Big(n + 1000000000); end;\r\n"
     u"begin print F(5, 3.5); print Big(1); print Big(2147483600); end.",
     u"9.5\n5147483001\n4294966600\n"},
    {"arguments_worked_out_as_the_call_is_made",
     // n + 1 bound straight into the callee: into a Double parameter, from a
     // Double, past the Integer range and at its edge.
     u"program P; function Q(x: Double): Double; begin if x > 3 then Result := x / 2 else Result := Q(x + 1); end;\r\n"
     u"function K(n: Integer): Double; begin if n > 5 then Result := Q(n + 1) else Result := K(n + 2); end;\r\n"
     u"function T(n: Integer): Integer; begin if n >= 2147483640 then Result := n else Result := T(n + 3); end;\r\n"
     u"function U(n: Integer): Integer; begin if n > 2147483645 then Result := n - 2147483645 else Result := U(n + 2147483647); end;\r\n"
     u"begin print K(0); print Q(0); print T(2147483630); print T(2147483646); print U(5); end.",
     u"3.5\n2\n2147483642\n2147483646\n7\n"},
    {"division_by_zero_deep_in_a_recursion_is_handled_by_the_caller",
     // The error leaves calls with pushed arguments in progress; afterwards the
     // same routines run again from a clean state.
     u"program P; function D(n, k: Integer): Integer;\r\n"
     u"begin if n = 0 then Result := 100 div k else Result := D(n - 1, k) + D(n - 1, k + 1); end;\r\n"
     u"function F(n: Integer): Integer; begin Result := D(3, n) + D(2, n + 5); end;\r\n"
     u"begin try print F(-1); except print 'caught'; end; print F(1); print F(2); end.",
     u"caught\n430\n293\n"},
    {"a_try_finally_around_a_failing_recursion",
     u"program P; function D(n: Integer): Integer; begin if n = 0 then Result := 1 div n else Result := D(n - 1) + 1; end;\r\n"
     u"procedure Q; begin try print D(5); finally print 'finally'; end; end;\r\n"
     u"begin try Q; except print 'outer'; end; try print D(3); except print 'again'; end; print 'done'; end.",
     u"finally\nouter\nagain\ndone\n"},
    {"methods_calling_methods_of_their_own_class",
     // Self is an object: sibling calls find the override in Self's class.
     u"program P; type TA = class function F(n: Integer): Integer; virtual; function G(n: Integer): Integer; end;\r\n"
     u"  TB = class(TA) function F(n: Integer): Integer; override; end;\r\n"
     u"function TA.F(n: Integer): Integer; begin Result := n; end;\r\n"
     u"function TA.G(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := F(n) + G(n - 1); end;\r\n"
     u"function TB.F(n: Integer): Integer; begin Result := 10 * n; end;\r\n"
     u"var a, b: TA; begin a := TA.Create; b := TB.Create; print a.G(4); print b.G(4); end.",
     u"10\n100\n"},
    {"a_value_that_is_not_a_number_takes_the_general_path",
     u"program P; function Twice(n: Integer): Integer; begin Result := n + n; end;\r\n"
     u"function Sum(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := Twice(n) + Sum(n - 1); end;\r\n"
     u"var v: Variant; begin print Sum(4); v := 'ab'; print Twice(v); print Sum(3); end.",
     u"20\nabab\n12\n"},
    {"methods_on_objects_reach_their_fields",
     // The fields of Self are found in each object; a descendant's object has
     // them too; a field that holds a string is the general path's.
     u"program P; type TC = class N: Integer; Acc: Variant; function Step(k: Integer): Integer; end;\r\n"
     u"  TD = class(TC) M: Integer; end;\r\n"
     u"function TC.Step(k: Integer): Integer; begin N := N + k; Acc := Acc + N; Result := N * 2; end;\r\n"
     u"var a: TC; d: TD; i, r: Integer;\r\n"
     u"begin a := TC.Create; d := TD.Create; a.Acc := 0; d.Acc := 0;\r\n"
     u"  for i := 1 to 5 do begin r := a.Step(i); r := r + d.Step(1); end;\r\n"
     u"  print r; print a.N; print a.Acc; print d.N; print d.Acc;\r\n"
     u"  a.Acc := 'x'; try print a.Step(1); except print 'no number'; end; print a.N; print a.Acc; end.",
     u"40\n15\n35\n5\n15\nno number\n16\nx\n"},
    {"fields_of_objects_of_one_class_and_a_field_written_before_it_is_read",
     // Each object's field is its own, also in an object made where a freed
     // one was; a field holding a string that the method sets before it
     // reads it.
     u"program P; type TC = class N: Integer; Acc: Variant; function Step(k: Integer): Integer;\r\n"
     u"  function Put(k: Integer): Integer; end;\r\n"
     u"function TC.Step(k: Integer): Integer; begin N := N + k; Result := N; end;\r\n"
     u"function TC.Put(k: Integer): Integer; begin Acc := k; Result := Acc + N; end;\r\n"
     u"var a, b: TC; i, r: Integer;\r\n"
     u"begin a := TC.Create; b := TC.Create;\r\n"
     u"  for i := 1 to 4 do r := a.Step(i) + b.Step(10); print a.N; print b.N; print r;\r\n"
     u"  a.Acc := 'x'; print a.Put(3); print a.Acc;\r\n"
     u"  a.Free; a := TC.Create; print a.Step(2); print b.Step(0); end.",
     u"10\n40\n50\n13\n3\n2\n40\n"},
    // Loops of the main code that call routines run in registers too.
    {"main_code_loops_calling_routines_and_methods",
     u"program P; type TC = class N: Integer; function Step(k: Integer): Integer; end;\r\n"
     u"  TD = class(TC) end;\r\n"
     u"function TC.Step(k: Integer): Integer; begin N := N + k; Result := N; end;\r\n"
     u"function Sq(n: Integer): Integer; begin Result := n * n; end;\r\n"
     u"var o, p: TC; i, j, r, s: Integer;\r\n"
     u"begin o := TC.Create; p := TD.Create; s := 0;\r\n"
     u"  for i := 1 to 10 do begin r := o.Step(i); s := s + Sq(i); end; print r; print s;\r\n"
     u"  for i := 1 to 6 do if i mod 2 = 0 then r := o.Step(1) else r := p.Step(2); print o.N; print p.N;\r\n"
     u"  s := 0; for i := 1 to 4 do for j := 1 to 3 do s := s + Sq(i) - j; print s;\r\n"
     u"  i := 0; while true do begin i := i + 1; if Sq(i) > 50 then break; if i mod 2 = 0 then continue; s := s + 1; end;\r\n"
     u"  print i; print s; end.",
     u"55\n385\n58\n6\n66\n8\n70\n"},
    {"a_main_code_loop_meets_a_string_and_an_error",
     u"program P; function D(n: Integer): Integer; begin Result := 100 div n; end;\r\n"
     u"var i: Integer; s: Variant;\r\n"
     u"begin s := 0; try for i := 1 to 6 do begin s := s + D(i); if i = 3 then s := 'x'; end;\r\n"
     u"  except print 'no number'; end; print s; print i;\r\n"
     u"  s := 0; try for i := 3 downto -3 do s := s + D(i); except print 'caught at'; end; print i; print s; end.",
     u"no number\nx\n4\ncaught at\n0\n183\n"},
};

class Registers : public TSameBothWaysTest {};

TEST_P(Registers, SameBothWays) { RunBothWays(); }

INSTANTIATE_TEST_SUITE_P(Registers, Registers, ::testing::ValuesIn(Cases), ScriptProgramName);

// An error that nothing handles is reported at the line it happened on, with
// optimisation on and off alike, and the scripter runs the next script.
TEST(Registers, AnUnhandledErrorDeepInARecursionNamesItsLine) {
  const char16_t* program =
      u"program P; function D(n: Integer): Integer;\r\n"
      u"begin if n = 0 then Result := 7 mod n\r\n"
      u"  else Result := D(n - 1) + 1; end;\r\n"
      u"begin print D(40); end.";
  const String on = RunOptimized(true, program);
  EXPECT_EQ(StringToUtf8(on), StringToUtf8(RunOptimized(false, program)));
  EXPECT_NE(on.find(u"@2"), String::npos) << StringToUtf8(on);
}

// Past the depth limit the run ends in the stack overflow failure at the call
// that went too deep, as on the general path; a rerun of the same scripter
// starts from a clean state.
TEST(Registers, TheDepthLimitEndsTheRunAtTheSameCall) {
  const char16_t* program =
      u"program P; function D(k: Integer): Integer;\r\n"
      u"begin if k = 0 then Result := 0 else Result := 1 + D(k - 1); end;\r\n"
      u"begin print D(100); print D(1000); end.";
  for (const bool optimize : {true, false}) {
    TScripterFixture f;
    f.S.SetOptimization(optimize);
    f.S.Code()->MaxCallDepth = 500;
    EXPECT_EQ(f.Run(program), u"error: Stack overflow: script calls nested too deeply @2") << optimize;
    EXPECT_EQ(f.Out, u"100\n");
    f.S.ClearScript();
    EXPECT_EQ(f.S.Code()->Symbols()->Frames().Used(), 0);
    EXPECT_EQ(f.S.Code()->RoutineStack.Count(), 1);
  }
}

// The calls made in registers leave the routine's own instructions as the
// compiler wrote them: only the call site in the main program is rewritten.
// With the registers switched off the recursive sites are rewritten too.
TEST(Registers, RecursiveCallsRunInRegistersWhileOptimisationIsOn) {
  auto fastCalls = [](bool Registers) {
    TScripterFixture f;
    f.S.SetOptimization(true);
    f.S.Code()->RegistersOn = Registers;
    EXPECT_EQ(f.Run(u"program P; function Fib(n: Integer): Integer;\r\n"
                    u"begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
                    u"begin print Fib(15); end."),
              u"610\n");
    Integer k = 0;
    for (Integer i = 1; i <= f.S.Code()->Card; ++i) k += f.S.Code()->Item(i).Op == OP_CALL_FOP;
    return k;
  };
  EXPECT_EQ(fastCalls(true), 1);
  EXPECT_EQ(fastCalls(false), 3);
}

// A chain of a hundred routines, each calling the next: translating follows
// the chain only so deep, the rest is translated when calls reach it, and
// every call gives what the general path gives.
TEST(Registers, ALongChainOfRoutinesCallingEachOther) {
  String program = u"program P;\r\n";
  for (int k = 100; k >= 1; --k) {
    const String name = u"R" + IntToStr(k);
    const String body = k == 100 ? String(u"n + 1") : u"R" + IntToStr(k + 1) + u"(n) + 1";
    program += u"function " + name + u"(n: Integer): Integer; begin Result := " + body + u"; end;\r\n";
  }
  program += u"begin print R1(0); print R1(5); print R50(1); print R1(7); end.";
  EXPECT_EQ(StringToUtf8(RunOptimized(true, program.c_str())), "100\n105\n52\n107\n");
  EXPECT_EQ(StringToUtf8(RunOptimized(false, program.c_str())), "100\n105\n52\n107\n");
}

// A stop asked for from another thread ends work that runs in registers: a
// loop (at its jump back) and a recursion that would run for ages (at its
// calls). Nothing after it runs; the call state is left clean for the next
// script.
TEST(Registers, AStopFromAnotherThreadEndsWorkInRegisters) {
  const char16_t* programs[] = {
      u"program P; function Spin(n: Integer): Integer;\r\n"
      u"begin Result := 0; while n > 0 do Result := Result + 1 - 1 + n mod 2; end;\r\n"
      u"begin print 'start'; SignalStop(0); print Spin(3); print 'after'; end.",
      u"program P; function Spin(n: Integer): Integer;\r\n"
      u"begin if n = 0 then Result := 1 else Result := Spin(n - 1) + Spin(n - 1); end;\r\n"
      u"begin print 'start'; SignalStop(0); print Spin(60); print 'after'; end.",
      u"program P; function Next(n: Integer): Integer; begin Result := n mod 7 + 1; end;\r\n"
      u"var s: Integer; begin print 'start'; s := 1; SignalStop(0); while s > 0 do s := Next(s); print 'after'; end.",
  };
  for (const char16_t* program : programs) {
    TScripterFixture f;
    f.S.SetOptimization(true);
    EXPECT_EQ(StringToUtf8(RunStoppedFromAnotherThread(f, program)), "start\n");
    EXPECT_EQ(f.S.State, ssTerminated);
    f.S.ClearScript();
    EXPECT_EQ(f.S.Code()->Symbols()->Frames().Used(), 0);
    f.Out.clear();
    EXPECT_EQ(StringToUtf8(f.Run(u"program Q; function F(n: Integer): Integer;\r\n"
                                 u"begin if n < 2 then Result := n else Result := F(n - 1) + F(n - 2); end;\r\n"
                                 u"begin print F(15); end.")),
              "610\n");
  }
}

}  // namespace
