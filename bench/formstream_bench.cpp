// Reading and writing a form stream of 10,000 components (binary), and the text
// conversion of the same stream. Counters give properties per second; the
// components' insertion news go only to those that hear them, so reading grows
// linearly with the number of components: BM_ReadScaling reads 1,000 and 10,000
// in one run and reports the ratio of the two times (10 is linear), and
// BM_ReadRealControlsScaling does the same for a form of the platform's controls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/classes/FormTestClasses.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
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

// The properties a binary form stream holds, over all its components.
int CountProperties(TReader& R) {
  TFilerFlags flags;
  Integer pos = 0;
  R.ReadPrefix(flags, pos);
  R.ReadStr();
  R.ReadStr();
  int n = 0;
  for (; !R.EndOfList(); ++n) {
    R.ReadStr();
    R.SkipValue();
  }
  R.ReadListEnd();
  while (!R.EndOfList()) n += CountProperties(R);
  R.ReadListEnd();
  return n;
}

struct Setup {
  explicit Setup(int Count) {
    InitPlatformUnits();
    RegisterFormTestClasses();
    Form = BuildForm(Count);
    Stream.WriteComponent(Form);
    Stream.SetPosition(0);
    TReader r(&Stream);
    r.ReadSignature();
    Properties = CountProperties(r);
  }
  TTestForm* Form;
  TMemoryStream Stream;
  int Properties = 0;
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
  State.counters["props_per_s"] =
      benchmark::Counter(static_cast<double>(s.Properties), benchmark::Counter::kIsIterationInvariantRate);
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
  State.counters["props_per_s"] =
      benchmark::Counter(static_cast<double>(s.Properties), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadForm)->Arg(ComponentCount)->Arg(1000)->Unit(benchmark::kMillisecond);

// Both sizes in one run: the time of 10,000 over the time of 1,000 components.
void BM_ReadScaling(benchmark::State& State) {
  Setup& big = Shared(ComponentCount);
  Setup& small = Shared(1000);
  auto timeRead = [](Setup& S) {
    S.Stream.SetPosition(0);
    auto start = std::chrono::steady_clock::now();
    TComponent* root = S.Stream.ReadComponent(nullptr);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Free(root);
    return t;
  };
  double tBig = 0, tSmall = 0;
  for (auto _ : State) {
    tSmall += timeRead(small);
    tBig += timeRead(big);
  }
  State.counters["ratio_10000_to_1000"] = tBig / tSmall;
  State.counters["props_per_s_10000"] = big.Properties * static_cast<double>(State.iterations()) / tBig;
  State.counters["props_per_s_1000"] = small.Properties * static_cast<double>(State.iterations()) / tSmall;
}
BENCHMARK(BM_ReadScaling)->Unit(benchmark::kMillisecond);

// The platform's real controls: a form of labels, every hundredth an aligned
// panel instead, all straight on the form, written and read back into a new form.
// Reading defers alignment and the scroll range until the form has loaded, so the
// time grows linearly here too.
struct RealSetup {
  explicit RealSetup(int Count) : Count(Count) {
    InitPlatformUnits();
    std::unique_ptr<TForm, void (*)(TForm*)> form(new TForm(nullptr, 0), [](TForm* F) { Free(F); });
    form->SetName(u"Form1");
    form->SetBounds(0, 0, 800, 600);
    for (int i = 0; i < Count; ++i) {
      TControl* c;
      if (i % 100 == 0) {
        auto* p = new TPanel(form.get());
        p->SetHeight(20);
        p->SetAlign(alTop);
        c = p;
      } else {
        auto* l = new TLabel(form.get());
        l->SetBounds(4 + (i % 100) * 6, 4 + (i / 100) * 16, 40, 13);
        l->SetCaption(u"Label " + IntToStr(i));
        c = l;
      }
      c->SetName(u"C" + IntToStr(i));
      c->SetParent(form.get());
    }
    Stream.WriteComponent(form.get());
    Stream.SetPosition(0);
    TReader r(&Stream);
    r.ReadSignature();
    Properties = CountProperties(r);
  }
  double TimeRead() {
    Stream.SetPosition(0);
    auto start = std::chrono::steady_clock::now();
    TComponent* root = Stream.ReadComponent(nullptr);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Free(root);
    return t;
  }
  int Count;
  TMemoryStream Stream;
  int Properties = 0;
};

// Both sizes in one run, as BM_ReadScaling, for a form of real controls.
void BM_ReadRealControlsScaling(benchmark::State& State) {
  static RealSetup* big = new RealSetup(ComponentCount);
  static RealSetup* small = new RealSetup(1000);
  double tBig = 0, tSmall = 0;
  for (auto _ : State) {
    tSmall += small->TimeRead();
    tBig += big->TimeRead();
  }
  State.counters["ratio_10000_to_1000"] = tBig / tSmall;
  State.counters["props_per_s_10000"] = big->Properties * static_cast<double>(State.iterations()) / tBig;
  State.counters["props_per_s_1000"] = small->Properties * static_cast<double>(State.iterations()) / tSmall;
}
BENCHMARK(BM_ReadRealControlsScaling)->Unit(benchmark::kMillisecond);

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
