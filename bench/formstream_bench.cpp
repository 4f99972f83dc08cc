// Reading and writing a form stream of 10,000 components (binary), and the text
// conversion of the same stream. Reading is dominated by the owner's insert
// notification, which every owned component receives (quadratic in the number of
// components of one owner, as the platform's contract has it); BM_ReadForm1000
// shows the scale.
#include <benchmark/benchmark.h>

#include "platform/classes/FormTestClasses.h"
#include "platform/rtl/Units.h"

namespace {
constexpr int ComponentCount = 10000;

TTestForm* BuildForm(int ComponentCount) {
  auto* form = new TTestForm(nullptr);
  form->SetName(u"Form1");
  TTestComponent* panel = nullptr;
  for (int i = 0; i < ComponentCount; ++i) {
    auto* c = new TTestComponent(form);
    c->SetName(u"Comp" + IntToStr(i));
    c->FInt = i;
    c->FCaption = u"Caption of component " + IntToStr(i);
    c->FOptions = {toBold};
    c->FAlign = (i % 2) ? taLeft : taNone;
    if (i % 100 == 0) {
      panel = c;
      c->SetParentComponent(form);
    } else {
      c->SetParentComponent(panel);
    }
    if (i % 10 == 1) c->SetBuddy(panel);
    if (i % 7 == 0) c->FOnClick = Bind(form, &TTestForm::DoClick);
  }
  return form;
}

struct Setup {
  explicit Setup(int Count) {
    InitPlatformUnits();
    RegisterFormTestClasses();
    Form = BuildForm(Count);
    Stream.WriteComponent(Form);
  }
  TTestForm* Form;
  TMemoryStream Stream;
};
Setup& Shared(int Count = ComponentCount) {
  static Setup* big = new Setup(ComponentCount);
  static Setup* small = new Setup(1000);
  return Count == ComponentCount ? *big : *small;
}

void BM_WriteForm(benchmark::State& State) {
  Setup& s = Shared();
  for (auto _ : State) {
    TMemoryStream out;
    out.WriteComponent(s.Form);
    benchmark::DoNotOptimize(out.GetSize());
  }
  State.counters["components"] = ComponentCount;
  State.counters["bytes"] = static_cast<double>(s.Stream.GetSize());
}
BENCHMARK(BM_WriteForm)->Unit(benchmark::kMillisecond);

void BM_ReadForm(benchmark::State& State) {
  Setup& s = Shared(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    s.Stream.SetPosition(0);
    TComponent* root = s.Stream.ReadComponent(nullptr);
    State.PauseTiming();
    Free(root);
    State.ResumeTiming();
  }
  State.counters["components"] = static_cast<double>(State.range(0));
}
BENCHMARK(BM_ReadForm)->Arg(ComponentCount)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BinaryToText(benchmark::State& State) {
  Setup& s = Shared();
  for (auto _ : State) {
    s.Stream.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(&s.Stream, &text);
    benchmark::DoNotOptimize(text.GetSize());
  }
}
BENCHMARK(BM_BinaryToText)->Unit(benchmark::kMillisecond);

void BM_TextToBinary(benchmark::State& State) {
  Setup& s = Shared();
  s.Stream.SetPosition(0);
  TMemoryStream text;
  ObjectBinaryToText(&s.Stream, &text);
  for (auto _ : State) {
    text.SetPosition(0);
    TMemoryStream bin;
    ObjectTextToBinary(&text, &bin);
    benchmark::DoNotOptimize(bin.GetSize());
  }
}
BENCHMARK(BM_TextToBinary)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
