// The object inspector over a real form designer: the time to fill it for a
// selection of 1 and of 200 buttons (the designer's selection changes, the
// inspector rebuilds its rows and rebinds its editor), and the time per key press
// of its incremental search among a button's properties. The reference beside the
// fill is the bare property enumeration for the same selection, which every fill
// has to make.
#include <benchmark/benchmark.h>

#include "bench/designed_form.h"
#include "designer/objinsp/vfcPropCtrl.h"
#include "platform/backend/headless/Headless.h"
#include "platform/designtime/DesignEditors.h"

namespace {

// Runs the messages the freed windows left, after everything else is gone.
struct TPendingFlush {
  ~TPendingFlush() { ProcessPendingMessages(); }
};

// A designed form of 200 buttons and an inspector beside it, as the application shows them.
struct TSetup : TPendingFlush, TDesignedForm {
  TCustomForm* Host;
  TInspectorList* Insp;
  TSetup() : TDesignedForm(200, 20, 36, 900, 700) {
    Host = TCustomForm::CreateNew(nullptr);
    Host->SetBounds(920, 0, 280, 600);
    Insp = new TInspectorList(Host);
    Insp->SetBounds(0, 0, 270, 560);
    Insp->SetParent(Host);
    Host->Show();
    ProcessPendingMessages();
  }
  ~TSetup() { delete Host; }
  void Selection(int Count, TDesignerSelections& S) {
    S.Clear();
    for (int I = 0; I < Count; ++I) S.Add(Form->Components(I));
  }
};

void BM_InspectorFill(benchmark::State& State) {
  TSetup D;
  const int Count = static_cast<int>(State.range(0));
  TDesignerSelections S;
  D.Selection(Count, S);
  Integer Rows = 0;
  for (auto _ : State) {
    D.Insp->SetSelection(&S);
    Rows = D.Insp->GetItemCount();
  }
  if (Rows == 0) State.SkipWithError("the inspector shows no rows");
  State.counters["components"] = Count;
  State.counters["rows"] = Rows;
}
BENCHMARK(BM_InspectorFill)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ReferencePropertyEnumeration(benchmark::State& State) {
  TSetup D;
  const int Count = static_cast<int>(State.range(0));
  TDesignerSelections S;
  D.Selection(Count, S);
  TTypeKinds Kinds = tkAny;
  Kinds.Exclude(tkUnknown);
  Kinds.Exclude(tkMethod);
  Integer Props = 0;
  for (auto _ : State) {
    Props = 0;
    GetComponentProperties(&S, Kinds, static_cast<IDesigner*>(D.Designer),
                           [&](const IPropertyPtr& P) { Props += P != nullptr; });
  }
  State.counters["components"] = Count;
  State.counters["properties"] = Props;
}
BENCHMARK(BM_ReferencePropertyEnumeration)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

// Type "parentsh" and take it back letter by letter: 16 presses a round, each
// scanning the button's rows.
void BM_InspectorIncrementalSearch(benchmark::State& State) {
  TSetup D;
  TDesignerSelections S;
  D.Selection(1, S);
  D.Insp->SetSelection(&S);
  D.Insp->SetItemIndex(0);
  D.Insp->SetFocus();
  D.Insp->SetSearchMode(true);
  ProcessPendingMessages();
  const std::u16string Typed = u"parentsh";
  int Presses = 0;
  for (auto _ : State) {
    for (char16_t C : Typed) {
      InjectText(std::u16string(1, C));
      ProcessPendingMessages();
      ++Presses;
    }
    for (std::size_t I = 0; I < Typed.size(); ++I) {
      InjectText(u"\b");
      ProcessPendingMessages();
      ++Presses;
    }
  }
  if (!D.Insp->GetSearchMode()) State.SkipWithError("the search ended while typing");
  State.SetItemsProcessed(Presses);
  State.counters["rows"] = D.Insp->GetItemCount();
  State.counters["us_per_key"] =
      benchmark::Counter(Presses, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InspectorIncrementalSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
