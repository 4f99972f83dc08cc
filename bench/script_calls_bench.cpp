// Script-to-script calls: fib(27) run by the scripter, reported in script calls
// per second, beside the same recursion in C++ as the reference.
#include <benchmark/benchmark.h>

#include "script/scripter/ZEL_SCRIPTER.h"

void InitScriptUnits();

namespace {

// fib(27) makes 2 * fib(28) - 1 calls.
constexpr double Fib27Calls = 2.0 * 317811.0 - 1.0;

void BM_ScriptFib27(benchmark::State& State) {
  static bool started = [] {
    InitScriptUnits();
    return true;
  }();
  (void)started;
  String printed;
  for (auto _ : State) {
    TZelScripter s;
    s.OnPrint = [&](TZelScripter&, const String& T) { printed = T; };
    s.CreateModule(u"1");
    s.AppendSource(u"1",
                   u"program P; function Fib(n: Integer): Integer;\r\n"
                   u"begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
                   u"begin print Fib(27); end.");
    s.RunScript();
    if (s.IsError() || printed != u"196418") State.SkipWithError("fib(27) failed");
  }
  State.counters["calls_per_second"] =
      benchmark::Counter(Fib27Calls * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptFib27)->Unit(benchmark::kMillisecond);

[[gnu::noinline]] int NativeFib(int N) { return N < 2 ? N : NativeFib(N - 1) + NativeFib(N - 2); }

void BM_NativeFib27Reference(benchmark::State& State) {
  int n = 27;
  for (auto _ : State) {
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(NativeFib(n));
  }
  State.counters["calls_per_second"] =
      benchmark::Counter(Fib27Calls * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeFib27Reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
