// Editing the syntax memo: typing 10 000 characters at the end of a 100 000-line
// Pascal file (each keystroke with the analysis cut back and the line
// repainted), pasting 1 MB of text, and undoing 10 000 one-character groups.
#include <benchmark/benchmark.h>

#include "memo_bench_support.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/memo/vqSyntMemo.h"

namespace {

using namespace memo_bench;

// 10 000 keystrokes at the end of the file, in lines of 50: the time of one is
// the figure.
void BM_TypeAtEndOf100kLines(benchmark::State& State) {
  Start();
  TMemoForm f(100000, 800, 600, false);
  TSyntaxMemo* m = f.Memo;
  // Lines of Pascal as a user types them: 49 characters and a line break.
  const String word = u"ShowMessage('typed at the end of the file');    \r";
  for (auto _ : State) {
    State.PauseTiming();
    m->SetCaretStrPos(m->GetLines()->TextLength());
    ProcessPendingMessages();
    State.ResumeTiming();
    for (int i = 0; i < 10000; ++i) {
      Char c = word[static_cast<size_t>(i) % word.size()];
      if (c == u'\r') {
        m->ExecCommand(339);
        // The idle analysis runs between the lines, as it does while a user types.
        AdvanceClock(250);
      } else {
        m->ExecCommand(341, &c);
      }
      ProcessPendingMessages();
    }
    State.PauseTiming();
    while (m->CanUndo()) m->Undo();
    ProcessPendingMessages();
    State.ResumeTiming();
  }
  // Seconds per character.
  State.counters["per_char"] = benchmark::Counter(
      10000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeAtEndOf100kLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1 MB of Pascal from the clipboard into the middle of a 1 000-line file.
void BM_Paste1MB(benchmark::State& State) {
  Start();
  TMemoForm f(1000, 800, 600, false);
  TSyntaxMemo* m = f.Memo;
  String big;
  while (big.size() < 1024 * 1024) big += PascalText(8);
  big.resize(1024 * 1024);
  SetClipboardText(big, 1);
  for (auto _ : State) {
    m->SetCaretPos(0, 500);
    m->PasteFromClipboard();
    ProcessPendingMessages();
    State.PauseTiming();
    m->Undo();
    ProcessPendingMessages();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_Paste1MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10 000 single-character groups (no run grouping), undone one by one, the
// messages handled and the idle analysis run after every 50.
void BM_Undo10000Groups(benchmark::State& State) {
  Start();
  TMemoForm f(1000, 800, 600, false);
  TSyntaxMemo* m = f.Memo;
  m->SetOptions(m->GetOptions() - TSyntaxMemoOptions{soGroupUndo, soGroupRedo});
  m->SetUndoLimit(20000);
  for (auto _ : State) {
    State.PauseTiming();
    m->ClearUndo();
    m->SetCaretPos(0, 500);
    // Lines of 50 characters, the analysis and the painting keeping up as they would.
    for (int i = 0; i < 10000; ++i) {
      if (i % 50 == 49) {
        m->ExecCommand(339);
        AdvanceClock(250);
        ProcessPendingMessages();
        continue;
      }
      Char c = u'a' + static_cast<Char>(i % 26);
      m->ExecCommand(341, &c);
    }
    ProcessPendingMessages();
    State.ResumeTiming();
    for (int i = 0; i < 10000; ++i) {
      m->Undo();
      if (i % 50 == 0) {
        AdvanceClock(250);
        ProcessPendingMessages();
      }
    }
    ProcessPendingMessages();
  }
}
BENCHMARK(BM_Undo10000Groups)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
