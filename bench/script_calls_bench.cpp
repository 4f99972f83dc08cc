// Scripts running against the host and against themselves: a registered host
// method with two integer arguments called from a script loop (calls per
// second), published properties of a real control read and written from a
// script loop (accesses per second), and fib(27) as script-to-script calls
// (calls per second) beside the same recursion in C++ as the reference.
#include <benchmark/benchmark.h>

#include "platform/gui/Forms.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "script/scripter/ZEL_SCRIPTER.h"

void InitScriptUnits();

namespace {

class TBenchAdder : public TObject {
  ZEL_DECLARE_CLASS(TBenchAdder, TObject)

 public:
  Integer Add(Integer A, Integer B) { return A + B; }
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TBenchAdder, u"script_calls_bench")

namespace {

void Start() {
  static bool started = [] {
    InitScriptUnits();
    RegisterClassType(TBenchAdder::StaticClass(), -1);
    RegisterMethod(TBenchAdder::StaticClass(), u"function Add(A, B: Integer): Integer",
                   HostMethod(&TBenchAdder::Add));
    return true;
  }();
  (void)started;
}

// Compiles Text once and runs it once per iteration; Count calls per run.
void RunProgram(benchmark::State& State, TZelScripter& S, const String& Text, double Count) {
  S.CreateModule(u"1");
  S.AppendSource(u"1", Text);
  if (!S.CompileScript()) {
    State.SkipWithError("compile failed");
    return;
  }
  for (auto _ : State) {
    S.RunScript();
    if (S.IsError()) {
      std::string text;
      for (Char c : S.LastErrorText()) text += char(c);
      State.SkipWithError(text.c_str());
      return;
    }
  }
  State.counters["calls/s"] = benchmark::Counter(Count * double(State.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScriptCallsHostMethod(benchmark::State& State) {
  Start();
  TBenchAdder adder;
  TZelScripter S;
  S.Definitions().AddObject(u"Adder", &adder, nullptr, &S);
  RunProgram(State, S,
             u"program P; var i, s: Integer;\r\nbegin s := 0;\r\n"
             u"for i := 1 to 100000 do s := Adder.Add(i, 2);\r\nend.",
             100000);
}
BENCHMARK(BM_ScriptCallsHostMethod)->Unit(benchmark::kMillisecond);

void BM_ScriptPublishedProperties(benchmark::State& State) {
  Start();
  auto* form = new TForm(nullptr);
  form->SetName(u"Form1");
  auto* button = static_cast<TControl*>(CreateInstance(FindClass(u"TButton"), static_cast<TComponent*>(form)));
  button->SetName(u"Button1");
  button->SetParent(form);
  {
    TZelScripter S;
    S.Definitions().AddObject(u"Form1", form, nullptr, &S);
    // One read and one write per turn.
    RunProgram(State, S,
               u"program P; var i: Integer; b: Variant;\r\nbegin b := Form1.Button1;\r\n"
               u"for i := 1 to 50000 do b.Width := b.Width + 1;\r\nend.",
               100000);
  }
  delete form;
}
BENCHMARK(BM_ScriptPublishedProperties)->Unit(benchmark::kMillisecond);

// fib(27) makes 2 * fib(28) - 1 calls.
constexpr double Fib27Calls = 2.0 * 317811.0 - 1.0;

void BM_ScriptFib27(benchmark::State& State) {
  Start();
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
