// The scripter's compile and link of a generated program of about 20,000 lines
// with 500 classes (fields with initial values, virtual methods and their
// overrides, properties with accessors), reported in source lines per second;
// and making and freeing script objects on the heap, 1,000,000 per iteration.
#include <benchmark/benchmark.h>

#include "script/scripter/ZEL_SCRIPTER.h"

void InitScriptUnits();

namespace {

// Sets up the script units once: the static's initialiser runs on the first call only, so both
// benchmarks can call this whichever of them runs first.
void Start() {
  static bool started = [] {
    InitScriptUnits();
    return true;
  }();
  (void)started;
}

// Program text with Classes classes and about Lines lines.
String GeneratedProgram(Integer Lines, Integer Classes) {
  String s = u"program Generated;\r\ntype\r\n";
  // n counts the lines written, starting with the two above, so that the last loop knows when to
  // stop.
  Integer n = 2;
  for (Integer c = 0; c < Classes; ++c) {
    const String i = IntToStr(c);
    // Families of ten: each class descends from the one before it in its family.
    const String base = c % 10 == 0 ? String(u"") : u"(TC" + IntToStr(c - 1) + u")";
    s += u"  TC" + i + u" = class" + base + u"\r\n";
    s += u"    F" + i + u": Integer = " + i + u";\r\n";
    s += u"    function Get" + i + u": Integer;\r\n";
    s += u"    procedure Put" + i + u"(V: Integer);\r\n";
    // Only the root of a family introduces Work: TC20 declares it virtual and TC21 to TC29
    // override it, a chain ten classes deep.
    s += u"    function Work(K: Integer): Integer; " + String(c % 10 == 0 ? u"virtual" : u"override") + u";\r\n";
    s += u"    property P" + i + u": Integer read Get" + i + u" write Put" + i + u";\r\n";
    s += u"  end;\r\n";
    n += 7;
  }
  // The method bodies need a second pass, because the type section must be finished before the
  // first of them.
  for (Integer c = 0; c < Classes; ++c) {
    const String i = IntToStr(c);
    s += u"function TC" + i + u".Get" + i + u": Integer; begin Result := F" + i + u"; end;\r\n";
    s += u"procedure TC" + i + u".Put" + i + u"(V: Integer); begin F" + i + u" := V; end;\r\n";
    s += u"function TC" + i + u".Work(K: Integer): Integer;\r\n";
    s += u"var j, t: Integer;\r\nbegin\r\n  t := 0;\r\n";
    // An odd j takes one off and an even j adds itself: K = 4 takes t through -1, 1, 0 and 4.
    s += u"  for j := 1 to K do\r\n    if j mod 2 = 0 then t := t + j else t := t - 1;\r\n";
    s += u"  Result := t + F" + i + u";\r\nend;\r\n";
    n += 11;
  }
  s += u"var o: TC0; total: Integer;\r\nbegin\r\n  total := 0;\r\n";
  n += 3;
  // Adds one statement per pass until n reaches Lines - 1, which leaves room for the closing end.
  // The class number wraps at Classes; if n is already that high, nothing is added.
  for (Integer j = 0; n < Lines - 1; ++j, ++n) {
    const String i = IntToStr(j % Classes);
    s += u"  o := TC" + i + u".Create; total := total + o.Work(" + IntToStr(j % 7) + u");\r\n";
  }
  s += u"end.";
  return s;
}

void BM_CompileAndLink(benchmark::State& State) {
  Start();
  const Integer lines = Integer(State.range(0));
  const String text = GeneratedProgram(lines, 500);
  for (auto _ : State) {
    // A new scripter each round keeps compiled state from carrying over; making and destroying it
    // is part of the measured time.
    TZelScripter s;
    s.OnShowError = [](TZelScripter& S) { std::fprintf(stderr, "%s\n", StringToUtf8(S.LastErrorText()).c_str()); };
    s.CreateModule(u"1");
    s.AppendSource(u"1", text);
    if (!s.CompileScript()) State.SkipWithError("compile failed");
    benchmark::DoNotOptimize(s.Code()->Card);
  }
  State.counters["lines_per_second"] =
      benchmark::Counter(double(lines) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileAndLink)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CreateAndFreeObjects(benchmark::State& State) {
  Start();
  const Integer count = Integer(State.range(0));
  TZelScripter s;
  s.CreateModule(u"1");
  s.AppendSource(u"1", u"program P; type TPoint = class X: Integer; Y: Integer; end; begin end.");
  if (!s.CompileScript()) State.SkipWithError("compile failed");
  TZELClassRec* rec = s.ClassList().FindByName(u"TPoint");
  std::vector<TZELScriptObject*> made(static_cast<size_t>(count));
  for (auto _ : State) {
    for (Integer i = 0; i < count; ++i) made[size_t(i)] = s.NewInstance(rec);
    // The objects are all alive together before the first is freed, and they go in the order they
    // were made, not in reverse.
    for (Integer i = 0; i < count; ++i) s.ScriptObjects().FreeObject(made[size_t(i)]);
  }
  // Making and freeing one object counts as one, not two.
  State.counters["objects_per_second"] =
      benchmark::Counter(double(count) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateAndFreeObjects)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
