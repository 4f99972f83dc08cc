// Variant add and compare of integers, doubles and strings, each beside the plain
// C++ operation. The "allocs/op" counter comes from a counting global operator new:
// numeric variant operations must show 0.
#include <benchmark/benchmark.h>

#include "platform/rtl/Units.h"
#include "platform/rtl/Variants.h"
#include "support/CountingNew.h"

namespace {

void CountAllocs(benchmark::State& State, long Before) {
  State.counters["allocs/op"] = benchmark::Counter(double(gAllocationCount.load() - Before) / double(State.iterations()));
}

// Both sides publish the operands' and result's addresses each round (the same
// barrier), so neither folds constants or keeps values in registers across rounds.
template <class T>
void BM_PlainAdd(benchmark::State& State, T A, T B) {
  T r{};
  for (auto _ : State) {
    benchmark::DoNotOptimize(&A);
    benchmark::DoNotOptimize(&B);
    r = A + B;
    benchmark::DoNotOptimize(&r);
  }
}
template <class T>
void BM_PlainLess(benchmark::State& State, T A, T B) {
  for (auto _ : State) {
    benchmark::DoNotOptimize(&A);
    benchmark::DoNotOptimize(&B);
    bool r = A < B;
    benchmark::DoNotOptimize(r);
  }
}
void BM_VariantAdd(benchmark::State& State, Variant A, Variant B) {
  Variant r;
  long before = gAllocationCount.load();
  for (auto _ : State) {
    benchmark::DoNotOptimize(&A);
    benchmark::DoNotOptimize(&B);
    VarAdd(r, A, B);
    benchmark::DoNotOptimize(&r);
  }
  CountAllocs(State, before);
}
void BM_VariantLess(benchmark::State& State, Variant A, Variant B) {
  long before = gAllocationCount.load();
  for (auto _ : State) {
    benchmark::DoNotOptimize(&A);
    benchmark::DoNotOptimize(&B);
    bool r = A < B;
    benchmark::DoNotOptimize(r);
  }
  CountAllocs(State, before);
}

// s := s + 'x' over and over: the variant appends in place like the plain string.
void BM_PlainStringGrow(benchmark::State& State) {
  String s, x = u"x";
  for (auto _ : State) {
    if (s.size() > 4096) s.clear();
    s += x;
    benchmark::DoNotOptimize(s);
  }
}
void BM_VariantStringGrow(benchmark::State& State) {
  Variant s = String(), x = String(u"x");
  for (auto _ : State) {
    if (s.VString && s.VString->Value.size() > 4096) s = String();
    VarAdd(s, s, x);
    benchmark::DoNotOptimize(&s);
  }
}

// Copying a string variant shares the text: a count up and down.
void BM_VariantStringCopy(benchmark::State& State) {
  Variant a = String(u"a string longer than the short-string buffer");
  long before = gAllocationCount.load();
  for (auto _ : State) {
    Variant c = a;
    benchmark::DoNotOptimize(&c);
  }
  CountAllocs(State, before);
}

}  // namespace

BENCHMARK_CAPTURE(BM_PlainAdd, Integer, Integer(7), Integer(3));
BENCHMARK_CAPTURE(BM_VariantAdd, Integer, Variant(7), Variant(3));
BENCHMARK_CAPTURE(BM_PlainAdd, Double, 7.5, 3.25);
BENCHMARK_CAPTURE(BM_VariantAdd, Double, Variant(7.5), Variant(3.25));
// Integer + Double takes the general path (type promotion); so does Integer
// overflow (widening to Int64).
BENCHMARK_CAPTURE(BM_VariantAdd, IntegerDouble, Variant(7), Variant(3.25));
BENCHMARK_CAPTURE(BM_VariantAdd, IntegerOverflow, Variant(INT32_MAX), Variant(1));
BENCHMARK_CAPTURE(BM_PlainAdd, String, String(u"hello "), String(u"world"));
BENCHMARK_CAPTURE(BM_VariantAdd, String, Variant(u"hello "), Variant(u"world"));
BENCHMARK_CAPTURE(BM_PlainLess, Integer, Integer(7), Integer(3));
BENCHMARK_CAPTURE(BM_VariantLess, Integer, Variant(7), Variant(3));
BENCHMARK_CAPTURE(BM_PlainLess, Double, 7.5, 3.25);
BENCHMARK_CAPTURE(BM_VariantLess, Double, Variant(7.5), Variant(3.25));
BENCHMARK_CAPTURE(BM_VariantLess, IntegerDouble, Variant(7), Variant(3.25));
BENCHMARK_CAPTURE(BM_PlainLess, String, String(u"hello world"), String(u"hello there"));
BENCHMARK_CAPTURE(BM_VariantLess, String, Variant(u"hello world"), Variant(u"hello there"));
BENCHMARK(BM_VariantStringCopy);
BENCHMARK(BM_PlainStringGrow);
BENCHMARK(BM_VariantStringGrow);

int main(int argc, char** argv) {
  InitPlatformUnits();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
