// The form designer at scale: a drag of 1,000 selected controls (time per mouse
// move) and undo/redo of a form of 1,000 components (time per step).
#include <benchmark/benchmark.h>

#include "bench/designed_form.h"

namespace {

// A form of 1,000 buttons, 40 to a row.
struct TDesign : TDesignedForm {
  explicit TDesign(int Count) : TDesignedForm(Count, 40, 24, 1200, 900) {}
};

void BM_DragSelectAll(benchmark::State& State) {
  TDesign D(1000);
  D.Designer->SelectAll();
  D.Designer->MouseDown(mbLeft, {}, 10, 10);  // on the first button, part of the selection
  Integer Step = 0;
  for (auto _ : State) {
    ++Step;
    D.Designer->MouseMove({ssLeft}, 10 + (Step % 50) * 4, 10 + (Step % 30) * 4);
  }
  D.Designer->MouseUp(mbLeft, {}, 10, 10);
  State.counters["controls"] = 1000;
}
BENCHMARK(BM_DragSelectAll)->Unit(benchmark::kMicrosecond);

void BM_SelectAll(benchmark::State& State) {
  TDesign D(1000);
  for (auto _ : State) {
    D.Designer->SelectAll();
    D.Designer->ClearSelection();
  }
  State.counters["controls"] = 1000;
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

void BM_UndoRedo(benchmark::State& State) {
  TDesign D(1000);
  D.Designer->Modified();
  bool Back = true;
  for (auto _ : State) {
    if (Back)
      D.Designer->Undo();
    else
      D.Designer->Redo();
    Back = !Back;
  }
  State.counters["components"] = 1000;
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
