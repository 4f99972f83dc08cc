// Calls of a registered host method with two integer arguments through the
// bridge's entry (arguments converted to the declared types, the typed C++
// invoker, the result converted back), reported as calls per second; and a C
// routine of a shared library (libc's labs) through libffi for comparison.
#include <benchmark/benchmark.h>

#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"

void InitScriptUnits();

namespace {

void Start() {
  static bool started = [] {
    InitScriptUnits();
    return true;
  }();
  (void)started;
}

class TAdder : public TObject {
  ZEL_DECLARE_CLASS(TAdder, TObject)

 public:
  Integer Base = 1;
  Integer Add(Integer A, Integer B) { return Base + A + B; }
};

}  // namespace

ZEL_IMPLEMENT_CLASS(TAdder, u"host_call_bench")

namespace {

void BM_HostMethodTwoIntegers(benchmark::State& State) {
  Start();
  RegisterClassType(TAdder::StaticClass(), -1);
  static TZELMethodDefinition* add = RegisterMethod(
      TAdder::StaticClass(), u"function Add(A, B: Integer): Integer", HostMethod(&TAdder::Add));
  TAdder adder;
  Variant a(1), b(2), r;
  Variant* args[] = {&a, &b};
  for (auto _ : State) {
    InvokeHostDefinition(nullptr, *add, &adder, args, 2, r);
    benchmark::DoNotOptimize(r);
  }
  State.counters["calls/s"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostMethodTwoIntegers);

void BM_LibraryRoutineThroughFfi(benchmark::State& State) {
  Start();
  TZELDefinitionList list;
  TZELMethodDefinition* labs = list.AddMethodFromHeader(u"function labs(v: Int64): Int64; cdecl;",
                                                        FindDllRoutine(u"libc.so.6", u"labs"), true, nullptr);
  Variant v(-5), r;
  Variant* args[] = {&v};
  for (auto _ : State) {
    InvokeHostDefinition(nullptr, *labs, nullptr, args, 1, r);
    benchmark::DoNotOptimize(r);
  }
  State.counters["calls/s"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibraryRoutineThroughFfi);

}  // namespace

BENCHMARK_MAIN();
