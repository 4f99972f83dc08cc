// Interpreter baseline: hand-emitted programs on the bare engine (generic
// handlers, no quickening). Reports executed instructions per second.
#include <benchmark/benchmark.h>

#include "script/ScriptMachine.h"
#include "tests/support/ComponentUnits.h"

namespace {

void EnsureEngine() {
  static bool started = [] {
    InitScriptUnits();
    return true;
  }();
  (void)started;
}

// Counts the instructions one run executes (through the per-instruction hook,
// which the timed runs leave off).
Int64 CountInstructions(TScriptMachine& M) {
  Int64 n = 0;
  M.Code.CallInfoOn = false;  // a plain run without breakpoints, as the run driver makes it
  M.Code.OnRunningUpdate = [&n] { ++n; };
  M.Code.OnRunningUpdateActive = true;
  M.Start();
  M.Code.OnRunningUpdateActive = false;
  M.Code.OnRunningUpdate = nullptr;
  M.Code.ResetForRerun();
  return n;
}

// i := 0; repeat i := i + 1 until not (i < Count)
void BuildCountingLoop(TScriptMachine& M, Integer Count, Integer& I) {
  I = M.Var(u"i", Variant(0));
  Integer c = M.Temp(), n = M.Const(Count), one = M.Const(1), top = M.Label();
  M.E(OP_ASSIGN, I, M.Const(0), I);
  M.Place(top);
  M.E(OP_PLUS, I, one, I);
  M.E(OP_LT, I, n, c);
  M.E(OP_GO_TRUE, top, c);
  M.Finish();
}

void BM_CountingLoop(benchmark::State& State) {
  EnsureEngine();
  TScriptMachine M;
  Integer i;
  BuildCountingLoop(M, 10000000, i);
  Int64 perRun = CountInstructions(M);
  for (auto _ : State) {
    M.Start();
    M.Code.ResetForRerun();
  }
  if (M.Value(i).AsInteger() != 10000000) State.SkipWithError("wrong loop result");
  State.counters["instructions/s"] =
      benchmark::Counter(double(perRun) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);

// fib(n): if n < 2 then result := n else result := fib(n - 1) + fib(n - 2)
void BM_RecursiveFib(benchmark::State& State) {
  EnsureEngine();
  TScriptMachine M;
  Integer f = M.Routine(u"fib", 1);
  Integer n = M.Param(f, 1);
  Integer c = M.Local(f), a = M.Local(f), b = M.Local(f), ra = M.Local(f), rb = M.Local(f);
  Integer skip = M.Label(), rec = M.Label(), done = M.Label();
  Integer one = M.Const(1), two = M.Const(2);
  M.E(OP_GO, skip);
  M.BeginBody(f);
  M.E(OP_LT, n, two, c);
  M.E(OP_GO_FALSE, rec, c);
  M.E(OP_ASSIGN, M.Result(f), n, M.Result(f));
  M.E(OP_GO, done);
  M.Place(rec);
  M.E(OP_MINUS, n, one, a);
  M.Call(f, {a}, ra);
  M.E(OP_MINUS, n, two, b);
  M.Call(f, {b}, rb);
  M.E(OP_PLUS, ra, rb, M.Result(f));
  M.Place(done);
  M.EndBody(f);
  M.Place(skip);
  Integer r = M.Var(u"r");
  M.Call(f, {M.Const(Integer(State.range(0)))}, r);
  M.Finish();
  Int64 perRun = CountInstructions(M);
  for (auto _ : State) {
    M.Start();
    M.Code.ResetForRerun();
  }
  if (State.range(0) == 20 && M.Value(r).AsInteger() != 6765) State.SkipWithError("wrong fib result");
  State.counters["instructions/s"] =
      benchmark::Counter(double(perRun) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecursiveFib)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
