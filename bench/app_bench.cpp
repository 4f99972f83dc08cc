// The program's main window: start-up to the main window shown (headless), and
// "Run Form" of the default form from the click to the copy shown: once with a
// scripter that accepts the two modules without compiling them (the shell's own
// share: form copy through the stream, module texts, show), once on the window's
// own scripter, which compiles and runs the default script (its start message
// answered at once through the modal hook).
#include <benchmark/benchmark.h>

#include "app/vkt_dsnForm.h"
#include "app/vkt_mainForm.h"
#include "platform/backend/headless/Headless.h"
#include "platform/rtl/Units.h"

void InitAppUnits();

namespace {

void Start() {
  static bool Started = false;
  if (!Started) {
    InitAppUnits();
    Started = true;
  }
}

struct TAcceptingScripter : IRunFormScripter {
  TObject* Self = nullptr;
  void ClearScript() override {}
  void BindHostObject(const String&, TObject* Instance, Integer) override { Self = Instance; }
  void CreateModule(const String&, const String&) override {}
  void AppendSource(const String&, const String&) override {}
  bool CompileScript(bool) override { return true; }
  void RunScript(Integer, const String&, Integer) override {}
  String LastErrorText() override { return String(); }
  Integer LastErrorLine() override { return 0; }
};

void CloseMain() {
  delete Velloran_MainForm;
  delete DesignForm;
  DesignForm = nullptr;
  ProcessPendingMessages();
}

void BM_StartUpToMainWindowShown(benchmark::State& State) {
  Start();
  for (auto _ : State) {
    Application->CreateForm(Velloran_MainForm);
    Velloran_MainForm->Show();
    ProcessPendingMessages();
    State.PauseTiming();
    CloseMain();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToMainWindowShown)->Unit(benchmark::kMillisecond);

void BM_RunFormToCopyShown(benchmark::State& State) {
  Start();
  Application->CreateForm(Velloran_MainForm);
  Velloran_MainForm->Show();
  ProcessPendingMessages();
  auto* S = new TAcceptingScripter;
  Velloran_MainForm->SetScripter(std::unique_ptr<IRunFormScripter>(S));
  for (auto _ : State) {
    Velloran_MainForm->SpeedButton1->Click();
    ProcessPendingMessages();
    State.PauseTiming();
    delete S->Self;
    ProcessPendingMessages();
    State.ResumeTiming();
  }
  CloseMain();
}
BENCHMARK(BM_RunFormToCopyShown)->Unit(benchmark::kMillisecond);

void BM_RunFormOnTheEngine(benchmark::State& State) {
  Start();
  Application->CreateForm(Velloran_MainForm);
  Velloran_MainForm->Show();
  ProcessPendingMessages();
  SetModalAnswerHook([](const TModalRequest& R) {
    auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
    if (F && F != Velloran_MainForm) F->SetModalResult(mrOk);
    return 0;
  });
  auto Copy = [] {
    for (Integer I = 0; I < Velloran_MainForm->ComponentCount(); ++I)
      if (auto* F = dynamic_cast<TDesignForm*>(Velloran_MainForm->Components(I)); F && F != DesignForm) return F;
    return static_cast<TDesignForm*>(nullptr);
  };
  for (auto _ : State) {
    Velloran_MainForm->SpeedButton1->Click();
    ProcessPendingMessages();
    State.PauseTiming();
    TDesignForm* F = Copy();
    if (!F || !F->Visible()) State.SkipWithError("no copy shown");
    delete F;
    ProcessPendingMessages();
    State.ResumeTiming();
  }
  SetModalAnswerHook(nullptr);
  CloseMain();
}
BENCHMARK(BM_RunFormOnTheEngine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
