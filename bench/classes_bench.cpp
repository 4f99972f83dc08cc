// String lists, memory streams and the engine's reader-writer lock on the paths
// the rest of the system leans on: sorted identifier tables (Add/Find), loading a
// large text, writing a stream in small pieces, and the uncontended read lock the
// script linker takes for every member it resolves.
#include <benchmark/benchmark.h>

#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/classes/SyncObjs.h"
#include "platform/rtl/Units.h"

namespace {
String Ident(int I) { return u"Ident" + IntToStr(Integer((I * 7919) % 1000003)); }

void BM_SortedAdd(benchmark::State& State) {
  int N = int(State.range(0));
  for (auto _ : State) {
    TStringList L;
    L.SetSorted(true);
    L.SetDuplicates(dupAccept);
    for (int I = 0; I < N; ++I) L.Add(Ident(I));
    benchmark::DoNotOptimize(L.Count());
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_SortedAdd)->Arg(1000)->Arg(20000);

void BM_SortedFind(benchmark::State& State) {
  TStringList L;
  L.SetSorted(true);
  for (int I = 0; I < 100000; ++I) L.Add(Ident(I));
  int I = 0;
  for (auto _ : State) {
    Integer Index;
    benchmark::DoNotOptimize(L.Find(Ident(I++ % 100000), Index));
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_SortedFind);

void BM_SetTextStr(benchmark::State& State) {
  String Text;
  for (int I = 0; I < 50000; ++I) Text += u"    Result := Result + Items[" + IntToStr(I) + u"];\r\n";
  for (auto _ : State) {
    TStringList L;
    L.SetTextStr(Text);
    benchmark::DoNotOptimize(L.Count());
  }
  State.SetBytesProcessed(State.iterations() * Int64(Text.size() * sizeof(Char)));
}
BENCHMARK(BM_SetTextStr);

void BM_MemoryStreamSmallWrites(benchmark::State& State) {
  const char Piece[4] = {'a', 'b', 'c', 'd'};
  for (auto _ : State) {
    TMemoryStream M;
    for (int I = 0; I < 1 << 20; ++I) M.WriteBuffer(Piece, 4);
    benchmark::DoNotOptimize(M.Memory());
  }
  State.SetBytesProcessed(State.iterations() * (Int64(4) << 20));
}
BENCHMARK(BM_MemoryStreamSmallWrites);

void BM_ReadLockUncontended(benchmark::State& State) {
  TMREWSync Lock;
  for (auto _ : State) {
    Lock.BeginRead();
    Lock.EndRead();
  }
}
BENCHMARK(BM_ReadLockUncontended);
}  // namespace

int main(int argc, char** argv) {
  InitPlatformUnits();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
