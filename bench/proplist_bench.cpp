// Time per key press of the property list's incremental search over 3000 sibling
// rows: the search text grows to pick the last row and shrinks again, so every
// press scans the siblings. The reference beside it is the same typing in a pick
// list of the same 3000 items (the list box's own type-ahead).
#include <benchmark/benchmark.h>

#include "designer/objinsp/vqDlList.h"
#include "platform/backend/headless/Headless.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "support/ComponentUnits.h"

namespace {

constexpr int kRows = 3000;

class TBenchItem : public TPropertyItem {
 public:
  explicit TBenchItem(const String& Name) { Caption = Name; }
  String GetName() override { return Caption; }
};

void Start() {
  static bool Started = false;
  if (!Started) {
    InitDesignerUnits();
    Started = true;
  }
}

String RowName(int I) {
  String S = IntToStr(I);
  while (S.size() < 4) S = u"0" + S;
  return u"Prop" + S;
}

// Type "prop2999" and take it back letter by letter: 16 presses a round.
const std::u16string kTyped = u"prop2999";

void TypeRound(benchmark::State& State, int& Presses) {
  for (char16_t C : kTyped) {
    InjectText(std::u16string(1, C));
    ProcessPendingMessages();
    ++Presses;
  }
  for (std::size_t I = 0; I < kTyped.size(); ++I) {
    InjectText(u"\b");
    ProcessPendingMessages();
    ++Presses;
  }
  (void)State;
}

void BM_PropListIncrementalSearch(benchmark::State& State) {
  Start();
  auto* Form = TCustomForm::CreateNew(nullptr);
  Form->SetBounds(0, 0, 400, 600);
  auto* List = new TCustomPropList(Form);
  List->SetBounds(0, 0, 300, 560);
  List->SetParent(Form);
  Form->Show();
  ProcessPendingMessages();
  TPropListRoot* Root = List->Root();
  Root->BeginUpdate();
  for (int I = 0; I < kRows; ++I) Root->Add(new TBenchItem(RowName(I)));
  Root->EndUpdate();
  List->SetFocus();
  List->SetSearchMode(true);
  ProcessPendingMessages();
  int Presses = 0;
  for (auto _ : State) TypeRound(State, Presses);
  if (!List->GetSearchMode()) State.SkipWithError("the search ended while typing");
  State.SetItemsProcessed(Presses);
  State.counters["rows"] = kRows;
  State.counters["us_per_key"] =
      benchmark::Counter(Presses, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  delete Form;
  ProcessPendingMessages();
}
BENCHMARK(BM_PropListIncrementalSearch)->Unit(benchmark::kMicrosecond);

void BM_ReferencePickListTypeAhead(benchmark::State& State) {
  Start();
  auto* Form = TCustomForm::CreateNew(nullptr);
  Form->SetBounds(0, 0, 400, 600);
  auto* Edit = new TEditEx(Form);
  Edit->SetBounds(0, 0, 300, 21);
  Edit->SetParent(Form);
  Edit->SetEditStyle(iePickList);
  for (int I = 0; I < kRows; ++I) Edit->PickList()->GetItems()->Add(RowName(I));
  Form->Show();
  Edit->SetFocus();
  ProcessPendingMessages();
  Edit->DropDown();
  ProcessPendingMessages();
  int Presses = 0;
  for (auto _ : State) TypeRound(State, Presses);
  State.SetItemsProcessed(Presses);
  State.counters["rows"] = kRows;
  State.counters["us_per_key"] =
      benchmark::Counter(Presses, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Edit->CloseUp(false);
  delete Form;
  ProcessPendingMessages();
}
BENCHMARK(BM_ReferencePickListTypeAhead)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
