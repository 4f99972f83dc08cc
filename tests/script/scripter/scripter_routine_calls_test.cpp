// Script routines that compute with plain numbers (Integer, Int64, Double,
// Boolean), called and recursing: what a user sees of them (their output, the
// errors they end in, and the engine's events while they run: breakpoints,
// stepping, the call stack, the per-instruction hook, changed variables and a
// stop asked for from another thread), the same with optimisation on and off.
#include <algorithm>
#include <atomic>
#include <thread>

#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/HostSignals.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

class RoutineCalls : public TSameBothWaysTest {};

TEST_P(RoutineCalls, SameWithOptimizationOnAndOff) { RunBothWays(); }

const TScriptProgram Programs[] = {
    {"fib_and_ackermann",
     u"function Fib(n: Integer): Integer;\r\n"
     u"begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
     u"function Ack(m, n: Integer): Integer;\r\n"
     u"begin\r\n"
     u"  if m = 0 then Result := n + 1\r\n"
     u"  else if n = 0 then Result := Ack(m - 1, 1)\r\n"
     u"  else Result := Ack(m - 1, Ack(m, n - 1));\r\n"
     u"end;\r\n"
     u"begin print Fib(20); print Fib(0); print Fib(1); print Ack(2, 3); print Ack(3, 3); end.",
     u"6765\n0\n1\n9\n61\n"},
    {"mutual_recursion_through_a_forward_declaration_with_boolean_results",
     u"function IsOdd(n: Integer): Boolean; forward;\r\n"
     u"function IsEven(n: Integer): Boolean;\r\n"
     u"begin if n = 0 then Result := True else Result := IsOdd(n - 1); end;\r\n"
     u"function IsOdd(n: Integer): Boolean;\r\n"
     u"begin if n = 0 then Result := False else Result := IsEven(n - 1); end;\r\n"
     u"function Both(n: Integer): Boolean;\r\n"
     u"begin\r\n"
     u"  if n = 0 then Result := True\r\n"
     u"  else Result := (IsEven(n) or IsOdd(n)) and not (IsEven(n) and IsOdd(n)) and Both(n - 1);\r\n"
     u"end;\r\n"
     u"begin print IsEven(10); print IsOdd(7); print IsEven(7) or IsOdd(4);\r\n"
     u"print not IsOdd(3) and IsEven(2);\r\n"
     u"print Both(6); if IsOdd(9) then print 'odd' else print 'even'; end.",
     u"True\nTrue\nFalse\nFalse\nTrue\nodd\n"},
    // A function's value dropped where it is called as a procedure; a function
    // whose Result is never assigned gives the empty value.
    {"results_dropped_and_results_never_assigned",
     u"var calls: Integer;\r\n"
     u"function Count(n: Integer): Integer;\r\n"
     u"begin calls := calls + 1; if n > 0 then Count(n - 1); Result := n; end;\r\n"
     u"function Never(n: Integer): Integer;\r\n"
     u"begin if n > 0 then Never(n - 1); end;\r\n"
     u"begin calls := 0; Count(5); print calls; print Count(2); print calls;\r\n"
     u"print Never(3); print Never(0) + 1; end.",
     u"6\n2\n9\n\n1\n"},
    // Integer arithmetic past 32 bits goes on in 64 bits, and past 64 bits in
    // doubles, also where the routines declare Integer.
    {"integer_sums_past_32_bits_inside_recursion",
     u"function Sum(n: Integer): Integer;\r\n"
     u"begin if n = 0 then Result := 0 else Result := 1000000000 + Sum(n - 1); end;\r\n"
     u"function Pow2(n: Integer): Integer;\r\n"
     u"begin if n = 0 then Result := 1 else Result := 2 * Pow2(n - 1); end;\r\n"
     u"var x: Integer; y: Int64;\r\n"
     u"begin print Sum(2); print Sum(3); print Sum(5); x := Sum(3); print x;\r\n"
     u"print Pow2(31); print Pow2(32);\r\n"
     u"print Pow2(40); y := Pow2(33); print y; print Pow2(62) + Pow2(62); print -Sum(3); end.",
     u"2000000000\n3000000000\n5000000000\n3000000000\n2147483648\n4294967296\n1099511627776\n8589934592\n"
     u"9.22337203685478E18\n-3000000000\n"},
    {"double_parameters_given_integers_and_integers_in_double_results",
     u"function Half(x: Double): Double;\r\n"
     u"begin if x < 1 then Result := x else Result := Half(x / 2); end;\r\n"
     u"function Third(n: Integer): Integer;\r\n"
     u"begin if n < 10 then Result := n else Result := Third(n div 3); end;\r\n"
     u"function Mix(a: Integer; b: Double): Double;\r\n"
     u"begin if a = 0 then Result := b else Result := Mix(a - 1, b + a); end;\r\n"
     u"function Avg(n: Integer): Double;\r\n"
     u"begin if n = 0 then Result := 0 else Result := (Avg(n - 1) * (n - 1) + n) / n; end;\r\n"
     u"var d: Double;\r\n"
     u"begin print Half(10); print Half(7.5); print Third(100);\r\n"
     u"print Mix(3, 0.5); print Mix(2, 1); print Avg(4);\r\n"
     u"d := Third(50); print d; print Half(3) * 4; end.",
     u"0.625\n0.9375\n3\n6.5\n4\n2.5\n5\n3\n"},
    {"double_argument_for_an_integer_parameter_is_refused",
     u"function Third(n: Integer): Integer;\r\n"
     u"begin if n < 10 then Result := n else Result := Third(n div 3); end;\r\n"
     u"begin\r\n"
     u"  print Third(7.9);\r\n"
     u"end.",
     u"error: Incompatible types @4"},
    {"nested_calls_in_argument_lists",
     u"function F(n: Integer): Integer;\r\n"
     u"begin if n <= 0 then Result := 1 else Result := n + F(n - 1); end;\r\n"
     u"function G(n: Integer): Integer;\r\n"
     u"begin Result := n * 2; end;\r\n"
     u"function H(a, b: Integer): Integer;\r\n"
     u"begin if a <= 0 then Result := b else Result := H(a - 1, b + 1); end;\r\n"
     u"function K(n: Integer): Integer;\r\n"
     u"begin if n <= 0 then Result := 0 else Result := H(K(n - 1), G(n)) + F(F(n - 1) - n); end;\r\n"
     u"begin print F(F(3) - 5); print H(F(2), G(G(3))); print F(G(F(1))); print K(4); end.",
     u"4\n16\n11\n31\n"},
    {"many_parameters_and_locals",
     u"function M(a, b, c, d, e, f, g, h: Integer): Integer;\r\n"
     u"var i, j, k, l, s: Integer; x, y: Double; ok: Boolean;\r\n"
     u"begin\r\n"
     u"  i := a + b; j := c * d; k := e - f; l := g div (h + 1);\r\n"
     u"  x := i / 2; y := x * j; ok := (i > j) or (k < l);\r\n"
     u"  s := i + j + k + l;\r\n"
     u"  if ok then s := s + 1;\r\n"
     u"  if a > 0 then Result := s + M(a - 1, b, c, d, e, f, g, h) else Result := s + Round(y);\r\n"
     u"  print i;\r\n"
     u"end;\r\n"
     u"begin print M(3, 1, 2, 3, 4, 5, 6, 7); end.",
     u"1\n2\n3\n4\n37\n"},
    // Each activation's locals and the global depth counter, read and written
    // around both recursive calls.
    {"a_global_read_and_written_between_recursive_calls",
     u"var depth, maxDepth, total: Integer;\r\n"
     u"function Walk(n: Integer): Integer;\r\n"
     u"begin\r\n"
     u"  depth := depth + 1; if depth > maxDepth then maxDepth := depth;\r\n"
     u"  if n <= 0 then Result := depth\r\n"
     u"  else begin Result := Walk(n - 1); total := total + Result; Result := Result + Walk(n - 2); end;\r\n"
     u"  depth := depth - 1;\r\n"
     u"end;\r\n"
     u"begin depth := 0; maxDepth := 0; total := 0;\r\n"
     u"print Walk(6); print maxDepth; print total; print depth; end.",
     u"117\n7\n344\n0\n"},
    {"var_and_default_parameters",
     u"procedure Count(n: Integer; var c: Integer);\r\n"
     u"begin c := c + 1; if n > 0 then begin Count(n - 1, c); Count(n - 2, c); end; end;\r\n"
     u"function Pow(b: Integer; e: Integer = 2): Integer;\r\n"
     u"begin if e = 0 then Result := 1 else Result := b * Pow(b, e - 1); end;\r\n"
     u"procedure Split(n: Integer; var lo, hi: Integer);\r\n"
     u"begin\r\n"
     u"  if n < 10 then lo := lo + n\r\n"
     u"  else begin hi := hi + 1; Split(n div 10, lo, hi); lo := lo + n mod 10; end;\r\n"
     u"end;\r\n"
     u"procedure Scale(var x: Double; k: Integer = 3);\r\n"
     u"begin if k > 0 then begin x := x * 2; Scale(x, k - 1); end; end;\r\n"
     u"var c, lo, hi: Integer; x: Double;\r\n"
     u"begin c := 0; Count(5, c); print c; print Pow(3); print Pow(2, 10);\r\n"
     u"lo := 0; hi := 0; Split(4711, lo, hi);\r\n"
     u"print lo; print hi; x := 1.5; Scale(x); print x; Scale(x, 1); print x; end.",
     u"25\n9\n1024\n13\n3\n12\n24\n"},
    // Exit leaves the activation it runs in only; the language's Exit takes
    // no value. (The routines end on a line of their own.)
    {"exit_inside_recursion",
     u"var seen: Integer;\r\n"
     u"function Find(n, target: Integer): Integer;\r\n"
     u"begin\r\n"
     u"  seen := seen + 1; Result := n * 10;\r\n"
     u"  if n = target then Exit;\r\n"
     u"  Result := -1;\r\n"
     u"  if n > 100 then Exit;\r\n"
     u"  Result := Find(n + 3, target);\r\n"
     u"end;\r\n"
     u"procedure Down(n: Integer);\r\n"
     u"begin\r\n"
     u"  if n = 0 then Exit; print n; Down(n - 1); print -n;\r\n"
     u"end;\r\n"
     u"function Early(n: Integer): Integer;\r\n"
     u"begin\r\n"
     u"  Result := n; if n > 2 then Exit; Result := Early(n + 1) + 100;\r\n"
     u"end;\r\n"
     u"begin seen := 0; print Find(1, 13); print seen; print Find(1, 14); Down(2); print Early(0); end.",
     u"130\n5\n-1\n2\n1\n-1\n-2\n303\n"},
    // The nested routine reads the local of the activation that called it,
    // before and after the deeper activations ran.
    {"a_nested_routine_reads_its_outer_routines_locals_while_it_recurses",
     u"function Outer(n: Integer): Integer;\r\n"
     u"var base: Integer;\r\n"
     u"  function Inner(k: Integer): Integer;\r\n"
     u"  begin Result := base * 10 + k; end;\r\n"
     u"begin\r\n"
     u"  base := n;\r\n"
     u"  if n > 0 then Result := Inner(n) * 1000 + Outer(n - 1) + Inner(n) else Result := Inner(0);\r\n"
     u"end;\r\n"
     u"begin print Outer(3); end.",
     u"66066\n"},
    // A Variant holding a string of digits reaches an Integer parameter and
    // counts as its number in the comparison and the sum; one holding a word
    // fails as the routine takes it.
    {"a_variant_holding_digits_for_an_integer_parameter",
     u"function Sq(n: Integer): Integer;\r\n"
     u"begin if n <= 0 then Result := 0 else Result := n + Sq(n - 1); end;\r\n"
     u"var v: Variant;\r\n"
     u"begin v := '4'; print Sq(v); v := True; print Sq(v); end.",
     u"10\n0\n"},
    {"a_variant_holding_a_word_for_an_integer_parameter",
     u"function Sq(n: Integer): Integer;\r\n"
     u"begin\r\n"
     u"  if n <= 0 then Result := 0 else Result := n + Sq(n - 1);\r\n"
     u"end;\r\n"
     u"var v: Variant;\r\n"
     u"begin v := 'x'; print Sq(v); end.",
     u"error: Could not convert variant of type (String) into type (Double) @2"},
    {"a_string_argument_for_an_integer_parameter_is_refused",
     u"function Sq(n: Integer): Integer;\r\n"
     u"begin if n <= 0 then Result := 0 else Result := n + Sq(n - 1); end;\r\n"
     u"begin\r\n"
     u"  print Sq('3');\r\n"
     u"end.",
     u"error: Incompatible types @4"},
    {"div_and_mod_by_zero_deep_in_recursion_caught_by_the_caller",
     u"function D(n, z: Integer): Integer;\r\n"
     u"begin if n = 0 then Result := 10 div z else Result := D(n - 1, z) + 1; end;\r\n"
     u"function M(n, z: Integer): Integer;\r\n"
     u"begin if n = 0 then Result := 10 mod z else Result := M(n - 1, z) + 1; end;\r\n"
     u"function R(n: Integer; z: Double): Double;\r\n"
     u"begin if n = 0 then Result := 1 / z else Result := R(n - 1, z); end;\r\n"
     u"function Safe(n: Integer): Integer;\r\n"
     u"begin try Result := D(n, 0); except Result := -n; end; end;\r\n"
     u"begin\r\n"
     u"  try print D(50, 0); except on E do print E.Message; end;\r\n"
     u"  try print M(50, 0); except on E do print E.Message; end;\r\n"
     u"  print D(3, 2);\r\n"
     u"  try print R(30, 0); except on E do print E.Message; end;\r\n"
     u"  print Safe(20) + D(20, 5);\r\n"
     u"end.",
     u"Division by zero\nDivision by zero\n8\nFloating point division by zero\n2\n"},
    // Each activation's finally part runs as the error passes it, innermost
    // first, and the caller's except part sees the error.
    {"try_finally_around_a_recursive_call_that_raises",
     u"var depth: Integer;\r\n"
     u"function Deep(n: Integer): Integer;\r\n"
     u"begin\r\n"
     u"  depth := depth + 1;\r\n"
     u"  try\r\n"
     u"    if n = 0 then raise 'bottom' else Result := Deep(n - 1);\r\n"
     u"  finally\r\n"
     u"    depth := depth - 1; print n;\r\n"
     u"  end;\r\n"
     u"end;\r\n"
     u"begin depth := 0; try print Deep(3); except on E do print E.Message; end; print depth;\r\n"
     u"try print Deep(1) + 1; except on E do print E.Message; end; print depth; end.",
     u"0\n1\n2\n3\nbottom\n0\n0\n1\nbottom\n0\n"},
};

INSTANTIATE_TEST_SUITE_P(Scripter, RoutineCalls, ::testing::ValuesIn(Programs), ScriptProgramName);

// An Exit in a routine whose last statement and "end" share a line leaves
// that routine only: the walk to its end closes the with scopes on the way and
// stops at the RET (it once ran the RET with the END WITH and went on through
// the caller's code to the end of the run).
TEST(RoutineCallsFaults, ExitInARoutineWrittenOnOneLine) {
  for (bool optimize : {true, false})
    EXPECT_EQ(StringToUtf8(RunOptimized(optimize,
                                        u"function A(n: Integer): Integer;\r\n"
                                        u"begin Result := 1; if n = 0 then Exit; Result := 2; end;\r\n"
                                        u"procedure Down(n: Integer);\r\n"
                                        u"begin if n = 0 then Exit; Down(n - 1); print n; end;\r\n"
                                        u"begin print A(0); print A(1); Down(2); end.")),
              "1\n2\n1\n2\n")
        << optimize;
}

}  // namespace

namespace {

// The calls a run stopped in, innermost first: "Name(arguments)@line ".
std::string CallsOf(TZelScripter& S) {
  std::string calls;
  for (Integer i = 0; i < S.CallStack().Count(); ++i) {
    const TCallStackRecord& r = S.CallStack().Records(i);
    calls += StringToUtf8(r.ProcName) + "(";
    for (size_t k = 0; k < r.Parameters.size(); ++k) calls += (k ? "," : "") + StringToUtf8(r.Parameters[k]);
    calls += ")@" + std::to_string(r.LineNumber) + " ";
  }
  return calls;
}

// After a run that ended early: once the script is cleared no frame is in
// use, and a fresh script compiles and runs in the same scripter.
void ExpectAFreshScriptRuns(TScripterFixture& F) {
  F.S.ClearScript();
  EXPECT_EQ(F.S.Code()->Symbols()->Frames().Used(), 0);
  F.Out.clear();
  EXPECT_EQ(StringToUtf8(F.Run(u"program Q;\r\n"
                               u"function Fib(n: Integer): Integer;\r\n"
                               u"begin if n < 2 then Result := n\r\n"
                               u"else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
                               u"begin print Fib(15); end.")),
            "610\n");
  EXPECT_EQ(F.S.CallStack().Count(), 0);
}

// An error raised deep in a recursion and caught nowhere ends the run with its
// message and line, shown once. A failure of the script (a member no value
// has) leaves the snapshot of the calls it was in: every activation, with the
// argument it was called with and the line of its call.
TEST(RoutineCallErrors, AnErrorDeepInARecursionEndsTheRunWithItsPlace) {
  for (bool optimize : {true, false}) {
    const char16_t* routine =
        u"program P;\r\n"
        u"function D(n, z: Integer): Integer; var v: Variant;\r\n"
        u"begin\r\n"
        u"  if n = 0 then begin v := z; Result := 10 div z; with v do print Missing; end\r\n"
        u"  else Result := D(n - 1, z) + 1;\r\n"
        u"end;\r\n"
        u"begin\r\n";
    TScripterFixture f;
    f.S.SetOptimization(optimize);
    EXPECT_EQ(StringToUtf8(f.Run(String(routine) +
                                 u"  print 'start';\r\n  print D(2, 0);\r\n  print 'after';\r\nend.")),
              "error: Division by zero @4")
        << optimize;
    EXPECT_EQ(StringToUtf8(f.Out), "start\n") << optimize;
    EXPECT_EQ(f.Shown, 1);
    EXPECT_EQ(f.S.State, ssTerminated);
    TScripterFixture g;
    g.S.SetOptimization(optimize);
    EXPECT_EQ(StringToUtf8(g.Run(String(routine) + u"  print D(3, 5);\r\nend.")),
              "error: Undeclared identifier Missing @4")
        << optimize;
    EXPECT_EQ(CallsOf(g.S), "D(0,5)@4 D(1,5)@4 D(2,5)@4 D(3,5)@7 ") << optimize;
  }
}

// A runaway recursion ends in the stack overflow failure; the scripter then
// compiles and runs a fresh script as if nothing had happened.
TEST(RoutineCallErrors, ARunawayRecursionEndsInStackOverflowAndTheScripterRunsTheNextScript) {
  for (bool optimize : {true, false}) {
    TScripterFixture f;
    f.S.SetOptimization(optimize);
    EXPECT_EQ(StringToUtf8(f.Run(u"program P;\r\n"
                                 u"function R(n: Integer): Integer;\r\n"
                                 u"begin Result := R(n + 1) + 1; end;\r\n"
                                 u"begin print 'start'; print R(0); end.")),
              "error: Stack overflow: script calls nested too deeply @3")
        << optimize;
    EXPECT_EQ(StringToUtf8(f.Out), "start\n");
    ExpectAFreshScriptRuns(f);
  }
}

}  // namespace

namespace {

// A recursive routine and its caller; the comments give the lines, from 0, as
// the engine's places count them.
const char16_t* SumProgram =
    u"program P;\r\n"                          // 0
    u"function Sum(n: Integer): Integer;\r\n"  // 1
    u"var t: Integer;\r\n"                     // 2
    u"begin\r\n"                               // 3
    u"  t := n * 2;\r\n"                       // 4
    u"  if n = 0 then\r\n"                     // 5
    u"    Result := 0\r\n"                     // 6
    u"  else\r\n"                              // 7
    u"    Result := n + Sum(n - 1);\r\n"       // 8
    u"  print t;\r\n"                          // 9
    u"end;\r\n"                                // 10
    u"begin\r\n"                               // 11
    u"  print Sum(3);\r\n"                     // 12
    u"  print 'done';\r\n"                     // 13
    u"end.";

// A compiled program run under the debugger's controls.
struct TDebugRun : TScripterFixture {
  explicit TDebugRun(bool Optimize, const char16_t* Program = SumProgram) {
    S.SetOptimization(Optimize);
    Add(u"1", Program);
    EXPECT_TRUE(S.CompileScript());
  }
  void Break(Integer Line) {
    const Integer sep = S.FindSeparator(u"1", Line);
    ASSERT_GT(sep, 0) << Line;
    S.Code()->Breakpoints.Add(sep);
  }
  // Runs on in Mode; true while the run stands paused.
  bool Go(Integer Mode = rmRun) {
    S.RunScript(Mode);
    return S.State == ssPaused;
  }
  // A local of the running activation of routine P.Routine, as the host
  // watches it.
  std::string Watch(const String& Name, const String& Routine = u"Sum") {
    Variant v;
    const Integer sub = S.GetMemberId(u"P." + Routine);
    const Integer id = S.SymbolTable()->LookupByName(Name, sub, true);
    if (id <= 0) return "?";
    S.GetValueById(id, v);
    return StringToUtf8(VarToStr(v));
  }
};

// Breakpoints before and after the recursive call stop every activation on
// its way down and back up; the host reads the parameter, the local and the
// Result of the activation that stopped.
TEST(RoutineCallEvents, BreakpointsInARecursiveRoutineStopEachActivation) {
  for (bool optimize : {true, false}) {
    TDebugRun r(optimize);
    r.Break(5);
    r.Break(9);
    std::string seen;
    while (r.Go())
      seen += std::to_string(r.S.CurrentLineNumber()) + ":" + r.Watch(u"n") + "," + r.Watch(u"t") + "," +
              r.Watch(u"Result") + " ";
    EXPECT_EQ(seen, "5:3,6, 5:2,4, 5:1,2, 5:0,0, 9:0,0,0 9:1,2,1 9:2,4,3 9:3,6,6 ") << optimize;
    EXPECT_EQ(StringToUtf8(r.Out), "0\n2\n4\n6\n6\ndone\n") << optimize;
    EXPECT_EQ(r.S.State, ssTerminated);
  }
}

// A breakpoint set while the run goes on (here from the host's print), after
// the routine has run free thousands of times, stops its next calls.
TEST(RoutineCallEvents, ABreakpointSetDuringTheRunStopsTheRoutinesNextCalls) {
  for (bool optimize : {true, false}) {
    TDebugRun r(optimize, u"program P;\r\n"
                          u"function Fib(n: Integer): Integer;\r\n"
                          u"begin\r\n"
                          u"  if n < 2 then\r\n"
                          u"    Result := n\r\n"
                          u"  else\r\n"
                          u"    Result := Fib(n - 1) + Fib(n - 2);\r\n"
                          u"end;\r\n"
                          u"begin\r\n"
                          u"  print Fib(15);\r\n"
                          u"  print Fib(3);\r\n"
                          u"end.");
    r.S.OnPrint = [&](TZelScripter&, const String& T) {
      r.Out += T + u"\n";
      if (T == u"610") r.Break(4);
    };
    std::string seen;
    while (r.Go()) seen += std::to_string(r.S.CurrentLineNumber()) + ":" + r.Watch(u"n", u"Fib") + " ";
    EXPECT_EQ(seen, "4:1 4:0 4:1 ") << optimize;
    EXPECT_EQ(StringToUtf8(r.Out), "610\n2\n") << optimize;
  }
}

// The lines a run in Mode stops at, each with the n of Sum's running
// activation ("-" outside it), after a first stop at StartLine.
std::string StopsOf(TDebugRun& R, Integer Mode, Integer StartLine) {
  std::string stops;
  R.Break(StartLine);
  bool paused = R.Go();
  R.S.Code()->Breakpoints.Clear();
  for (; paused; paused = R.Go(Mode)) {
    const std::string n = R.S.Code()->RoutineStack.Top() == 0 ? "-" : R.Watch(u"n");
    stops += std::to_string(R.S.CurrentLineNumber()) + ":" + n + " ";
  }
  return stops;
}

// Tracing goes into every activation; stepping over a line that recurses
// stops next on the following line of the same activation, the deeper ones
// run through.
TEST(RoutineCallEvents, SteppingIntoAndOverRecursiveCalls) {
  for (bool optimize : {true, false}) {
    {
      TDebugRun r(optimize);
      EXPECT_EQ(StopsOf(r, rmTraceInto, 12),
                "12:- 4:3 5:3 8:3 4:2 5:2 8:2 4:1 5:1 8:1 4:0 5:0 6:0 "
                "9:0 10:0 9:1 10:1 9:2 10:2 9:3 10:3 13:- ")
          << optimize;
      EXPECT_EQ(StringToUtf8(r.Out), "0\n2\n4\n6\n6\ndone\n");
    }
    {
      TDebugRun r(optimize);
      EXPECT_EQ(StopsOf(r, rmStepOver, 8), "8:3 9:3 10:3 13:- ") << optimize;
      EXPECT_EQ(StringToUtf8(r.Out), "0\n2\n4\n6\n6\ndone\n");
    }
    {
      TDebugRun r(optimize);
      EXPECT_EQ(StopsOf(r, rmStepOver, 12), "12:- 13:- ") << optimize;
    }
  }
}

// Stopped in the third activation, the host's snapshot of the calls names
// each activation with its argument and the line it was called from; the
// run then goes on to its end.
TEST(RoutineCallEvents, TheCallStackInsideTheThirdLevelOfARecursion) {
  for (bool optimize : {true, false}) {
    TDebugRun r(optimize, u"program P;\r\n"
                          u"function Sum(n: Integer): Integer;\r\n"
                          u"begin\r\n"
                          u"  if n = 1 then\r\n"
                          u"    Result := 1\r\n"
                          u"  else\r\n"
                          u"    Result := n + Sum(n - 1);\r\n"
                          u"end;\r\n"
                          u"begin\r\n"
                          u"  print Sum(3);\r\n"
                          u"end.");
    r.Break(4);
    ASSERT_TRUE(r.Go());
    r.S.BuildCallStack();
    EXPECT_EQ(CallsOf(r.S), "Sum(1)@6 Sum(2)@6 Sum(3)@9 ") << optimize;
    EXPECT_EQ(r.Watch(u"n"), "1");
    EXPECT_FALSE(r.Go());
    EXPECT_EQ(StringToUtf8(r.Out), "6\n");
    EXPECT_EQ(r.S.CallStack().Count(), 0);
  }
}

// A listener of the host's synchronisation point: while one is assigned, the
// run loop takes every instruction itself.
class TRoutineSyncListener : public TObject {
  ZEL_DECLARE_CLASS(TRoutineSyncListener, TObject)

 public:
  void Sync(TObject*) {}
};

// The hook switched on from the bottom of one recursion in the middle of the
// run sees that call and every instruction after it, as many with
// optimisation on as off, synchronised or not; switched on from the start it
// sees every return.
TEST(RoutineCallEvents, TheInstructionHookSwitchedOnInsideARecursionSeesTheRestOfTheRun) {
  RegisterSwitchHookOn();
  const char16_t* program =
      u"var i, s: Integer;\r\n"
      u"function F(n: Integer): Integer;\r\n"
      u"begin\r\n"
      u"  if n = 0 then begin Result := 1; if i = 7 then Result := SwitchHookOn(2); end\r\n"
      u"  else Result := F(n - 1) + n mod 3;\r\n"
      u"end;\r\n"
      u"begin s := 0; for i := 1 to 12 do s := s + F(i); print s; end.";
  std::vector<Integer> counts;
  TRoutineSyncListener listener;
  for (bool optimize : {false, true})
    for (bool synced : {false, true}) {
      TScripterFixture f;
      f.S.SetOptimization(optimize);
      if (synced) f.S.FOnRunningSync = Bind(&listener, &TRoutineSyncListener::Sync);
      HookedScripter = &f.S;
      Integer count = 0;
      f.S.Code()->OnRunningUpdate = [&] { ++count; };
      EXPECT_EQ(StringToUtf8(f.Run(program)), "95\n") << optimize << synced;
      HookedScripter = nullptr;
      counts.push_back(count);
    }
  EXPECT_GT(counts[0], 200);
  for (Integer c : counts) EXPECT_EQ(c, counts[0]);
  std::vector<size_t> seen;
  for (bool optimize : {false, true}) {
    TScripterFixture f;
    f.S.SetOptimization(optimize);
    f.Add(u"1", u"function Fib(n: Integer): Integer;\r\n"
                u"begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
                u"begin print Fib(10); end.");
    const std::vector<TZelOpcode> next = f.RunSeeingEachInstruction();
    EXPECT_EQ(StringToUtf8(f.Out), "55\n");
    EXPECT_EQ(std::count(next.begin(), next.end(), OP_RET), 177) << optimize;
    seen.push_back(next.size());
  }
  EXPECT_EQ(seen[0], seen[1]);
}

// Records the names of the variables the scripter announces as changed.
class TRoutineChangeLog : public TObject {
  ZEL_DECLARE_CLASS(TRoutineChangeLog, TObject)

 public:
  TZelScripter* Scripter = nullptr;
  std::string Names;
  void Changed(TObject*, Integer Id) { Names += StringToUtf8(Scripter->SymbolTable()->NameText(Id)) + " "; }
};

// Every write of a recursive routine's locals and Result is announced, in
// the order the activations make them; the compiler's temporaries are not.
TEST(RoutineCallEvents, ChangedVariablesOfARecursiveRoutine) {
  for (bool optimize : {true, false}) {
    TScripterFixture f;
    f.S.SetOptimization(optimize);
    TRoutineChangeLog log;
    log.Scripter = &f.S;
    f.S.FOnChangedVariable = Bind(&log, &TRoutineChangeLog::Changed);
    EXPECT_EQ(StringToUtf8(f.Run(u"function F(n: Integer): Integer; var t: Integer;\r\n"
                                 u"begin t := n * 2;\r\n"
                                 u"if n = 0 then Result := t else Result := F(n - 1) + t; t := -1; end;\r\n"
                                 u"var x: Integer;\r\n"
                                 u"begin x := F(2); print x; end.")),
              "6\n");
    // Per activation: its local's start value, then its statements' writes.
    EXPECT_EQ(log.Names, "x t t t t t t result t result t result t x ") << optimize;
  }
}

// A stop asked for from another thread while a recursion that would run for
// ages (no loop in it, calls only) is under way ends the run: nothing after
// the call runs, and the scripter runs the next script.
TEST(RoutineCallEvents, AStopFromAnotherThreadEndsALongRecursion) {
  for (bool optimize : {true, false}) {
    TScripterFixture f;
    f.S.SetOptimization(optimize);
    EXPECT_EQ(StringToUtf8(RunStoppedFromAnotherThread(f, u"function Spin(n: Integer): Integer;\r\n"
                                                         u"begin if n = 0 then Result := SignalStop(1)\r\n"
                                                         u"else Result := Spin(n - 1) + Spin(n - 1); end;\r\n"
                                                         u"begin print 'start'; print Spin(60); print 'after'; end.")),
              "start\n")
        << optimize;
    EXPECT_EQ(f.S.State, ssTerminated);
    ExpectAFreshScriptRuns(f);
  }
}

}  // namespace

ZEL_IMPLEMENT_CLASS(TRoutineSyncListener, u"scripter_routine_calls_test")
ZEL_IMPLEMENT_CLASS(TRoutineChangeLog, u"scripter_routine_calls_test")
