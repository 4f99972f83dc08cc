// Reading and writing a form stream of 10,000 components (binary), and the text
// conversion of the same stream.
#include <benchmark/benchmark.h>

#include "platform/classes/FormTestClasses.h"
#include "platform/rtl/Units.h"

namespace {
constexpr int ComponentCount = 10000;

TTestForm* BuildForm() {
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
  Setup() {
    InitPlatformUnits();
    RegisterFormTestClasses();
    Form = BuildForm();
    Stream.WriteComponent(Form);
  }
  TTestForm* Form;
  TMemoryStream Stream;
};
Setup& Shared() {
  static Setup* s = new Setup();
  return *s;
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
  Setup& s = Shared();
  for (auto _ : State) {
    s.Stream.SetPosition(0);
    TComponent* root = s.Stream.ReadComponent(nullptr);
    State.PauseTiming();
    Free(root);
    State.ResumeTiming();
  }
  State.counters["components"] = ComponentCount;
}
BENCHMARK(BM_ReadForm)->Unit(benchmark::kMillisecond);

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
