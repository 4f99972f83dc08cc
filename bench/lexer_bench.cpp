// The lexers at work: a full analysis of a 10 MB Pascal text with the script
// editor's "Pascal Script" lexer (MB/s; the goal is 20 MB/s or more), and the
// re-analysis after a one-character edit near the end of texts of 10,000,
// 100,000 and 1,000,000 lines (the goal: a time independent of the text's size).
//
// The re-analysis is timed to the finished analysis on the editor thread (tokens
// and ranges complete, the finishing thread started); the finishing thread's
// building of the range collections runs beside it and is timed separately
// (handover_ms, until its hand-over ran), "total_ms" is both together, and
// "join_ms" what reading the whole text after the edit costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/classes/Threads.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"

void InitSyntaxUnits();

namespace {

const String kBlock =
    u"{ Totals of the ledger, kept per account }\r\n"
    u"procedure TLedger.AddEntry(const Name: String; Amount: Integer);\r\n"
    u"var\r\n"
    u"  I: Integer;\r\n"
    u"begin\r\n"
    u"  for I := 0 to FCount - 1 do\r\n"
    u"    if FEntries[I].Name = Name then begin\r\n"
    u"      FEntries[I].Amount := FEntries[I].Amount + Amount * 3; // running sum\r\n"
    u"      Exit;\r\n"
    u"    end;\r\n"
    u"  try\r\n"
    u"    Grow($1F, 2.5);\r\n"
    u"  except\r\n"
    u"    ShowMessage('Cannot add ' + Name + #13#10);\r\n"
    u"  end;\r\n"
    u"end;\r\n";
constexpr Integer kBlockLines = 16;

String PascalText(size_t MinChars) {
  String s;
  s.reserve(MinChars + kBlock.size());
  while (s.size() < MinChars) s += kBlock;
  return s;
}

String PascalLines(Integer Lines) {
  String s;
  for (Integer i = 0; i < Lines; i += kBlockLines) s += kBlock;
  return s;
}

TSyntAnalyzer* PascalLexer() {
  static TSyntAnalyzer* lexer = [] {
    auto* l = new TSyntAnalyzer(nullptr);
    l->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
    return l;
  }();
  return lexer;
}

void BM_TokenizePascal10MB(benchmark::State& State) {
  const String text = PascalText(10u * 1000 * 1000);
  TSyntMemoStrings buffer;
  buffer.SetTextStr(text);
  (void)buffer.Text();
  Integer tokens = 0;
  for (auto _ : State) {
    std::unique_ptr<TClientSyntAnalyzer> client(PascalLexer()->CreateClient(nullptr, [&buffer] { return &buffer; }));
    client->CompleteAnalysis();
    tokens = client->TokenCount();
    State.PauseTiming();
    client.reset();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(Int64(State.iterations()) * Int64(text.size()));
  // Characters of the text (one byte each in a file) per second, in millions:
  // the figure the goal names (bytes_per_second counts in units of 2^20).
  State.counters["MB_per_s"] =
      benchmark::Counter(double(State.iterations()) * double(text.size()) / 1e6, benchmark::Counter::kIsRate);
  State.counters["tokens"] = double(tokens);
}
BENCHMARK(BM_TokenizePascal10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// One character typed near the end, then the analysis completed again.
void BM_ReanalyseAfterEditNearEnd(benchmark::State& State) {
  const Integer lines = Integer(State.range(0));
  TSyntMemoStrings buffer;
  buffer.SetTextStr(PascalLines(lines));
  std::unique_ptr<TClientSyntAnalyzer> client(PascalLexer()->CreateClient(nullptr, [&buffer] { return &buffer; }));
  client->CompleteAnalysis();
  double handOver = 0, join = 0, total = 0;
  Integer n = 0;
  for (auto _ : State) {
    State.PauseTiming();
    const Integer at = buffer.LineStart(buffer.Count() - 8) + 5;  // inside "FEntries" of a late line
    buffer.InsertAt(u"x", at - 1);
    const auto j0 = std::chrono::steady_clock::now();
    (void)buffer.Text();
    join += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - j0).count();
    State.ResumeTiming();
    const auto e0 = std::chrono::steady_clock::now();
    client->TextChanged(at - 1, 1);
    client->CompleteAnalysis();
    State.PauseTiming();
    const double editorPart = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - e0).count();
    // The finishing thread's part: until it handed its collections over.
    const auto t0 = std::chrono::steady_clock::now();
    while (client->ThreadRunning()) CheckSynchronize(1);
    const double threadPart = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    handOver += threadPart;
    total += editorPart + threadPart;
    ++n;
    buffer.DeleteAt(at - 1, 1);
    client->TextChanged(at - 1, -1);
    client->CompleteAnalysis();
    while (client->ThreadRunning()) CheckSynchronize(1);
    State.ResumeTiming();
  }
  State.counters["lines"] = double(lines);
  State.counters["ranges"] = double(client->RangeCount());
  State.counters["handover_ms"] = n ? handOver / n : 0;
  State.counters["total_ms"] = n ? total / n : 0;
  State.counters["join_ms"] = n ? join / n : 0;
}
BENCHMARK(BM_ReanalyseAfterEditNearEnd)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("ZEL_BACKEND", "headless", 0);
  InitSyntaxUnits();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
