// The text buffer under edits: 100,000 random inserts and deletes in a 10 MB
// text, and the same number of edits typed at one place (the common case).
// Each run checks the line starts against a full recount at the end. Then a
// reader after every keystroke: a token rule matched at the caret through the
// buffer's blocks (TextSource), beside the same through the joined text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/analysis/vqZRegExpr.h"

namespace {

const String& TenMegabytes() {
  static const String text = [] {
    const String line = u"  Total := Total + FEntries[I].Amount * 3; // running sum of the ledger\r\n";
    String s;
    s.reserve(10u * 1024 * 1024 + line.size());
    while (s.size() < 10u * 1024 * 1024) s += line;
    return s;
  }();
  return text;
}

void CheckLines(benchmark::State& State, TSyntMemoStrings& B) {
  std::vector<Integer> starts;
  CountLines(B.Text(), &starts);
  if (Integer(starts.size()) != B.Count()) State.SkipWithError("line starts out of step with the text");
}

void Edits(benchmark::State& State, bool Random) {
  const String pieces[] = {u"x", u"Sum", u"\r\n", u"begin\r\nend;", u"'str'"};
  for (auto _ : State) {
    State.PauseTiming();
    TSyntMemoStrings B;
    B.SetTextStr(TenMegabytes());
    std::mt19937 rng(42);
    Integer caret = B.TextLength() / 2;
    State.ResumeTiming();
    for (int i = 0; i < 100000; ++i) {
      const Integer len = B.TextLength();
      if (Random) caret = Integer(rng() % Integer(len + 1));
      if (rng() % 2) {
        const String& s = pieces[rng() % 5];
        B.InsertAt(s, caret);
        if (!Random) caret += Integer(s.size());
      } else {
        const Integer n = 1 + Integer(rng() % 8);
        if (!Random) caret = std::max(0, caret - n);
        B.DeleteAt(caret, n);
      }
    }
    State.PauseTiming();
    CheckLines(State, B);
    State.ResumeTiming();
  }
  State.counters["edits"] = 100000;
}

void BM_RandomEdits(benchmark::State& State) { Edits(State, true); }
void BM_TypingEdits(benchmark::State& State) { Edits(State, false); }

BENCHMARK(BM_RandomEdits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TypingEdits)->Unit(benchmark::kMillisecond)->Iterations(1);

// One keystroke in the middle of 10 MB, then the identifier rule at the line's
// start: the time per keystroke.
void KeystrokeThenMatch(benchmark::State& State, bool Joined) {
  TSyntMemoStrings B;
  B.SetTextStr(TenMegabytes());
  TvqRegExpr re;
  re.SetModifierStr(u"(?igmx-sr)");
  re.SetExpression(u"[a-z_][a-z0-9_]*");
  Integer caret = B.TextLength() / 2;
  const Integer line = B.LineStart(B.StrPosToCaretPos(caret).Y) + 2;
  Int64 total = 0;
  for (auto _ : State) {
    B.InsertAt(u"x", caret++);
    total += Joined ? re.MatchLength(B.Text(), line) : re.MatchLength(B.TextSource(), line);
  }
  benchmark::DoNotOptimize(total);
}

void BM_KeystrokeThenMatchBlocks(benchmark::State& State) { KeystrokeThenMatch(State, false); }
void BM_KeystrokeThenMatchJoined(benchmark::State& State) { KeystrokeThenMatch(State, true); }

BENCHMARK(BM_KeystrokeThenMatchBlocks)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_KeystrokeThenMatchJoined)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
