// The form designer at scale: a drag of 1,000 selected controls (time per mouse
// move) and undo/redo of a form of 1,000 components (time per step).
#include <benchmark/benchmark.h>

#include "designer/vf_Designer.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Units.h"
#include "support/ComponentUnits.h"

namespace {

void Start() {
  static bool Started = false;
  if (!Started) {
    InitDesignerUnits();
    Started = true;
  }
}

struct TDesign {
  TCustomForm* Form;
  TqFormDesigner* Designer;
  explicit TDesign(int Count) {
    Form = TCustomForm::CreateNew(nullptr);
    Form->SetName(u"Form1");
    Form->SetBounds(0, 0, 1200, 900);
    for (int I = 0; I < Count; ++I) {
      auto* B = new TButton(Form);
      B->SetName(u"Button" + IntToStr(I + 1));
      B->SetBounds((I % 40) * 28 + 4, (I / 40) * 32 + 4, 24, 24);
      B->SetParent(Form);
    }
    Designer = new TqFormDesigner(nullptr);
    Designer->SetShowHints(false);
    Designer->SetTarget(Form);
    Designer->SetActive(true);
  }
  ~TDesign() {
    delete Designer;
    delete Form;
  }
};

void BM_DragSelectAll(benchmark::State& State) {
  Start();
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
  Start();
  TDesign D(1000);
  for (auto _ : State) {
    D.Designer->SelectAll();
    D.Designer->ClearSelection();
  }
  State.counters["controls"] = 1000;
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

void BM_UndoRedo(benchmark::State& State) {
  Start();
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
