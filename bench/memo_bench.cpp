// The syntax memo: a keystroke until its line is repainted in files of 1 000 and
// 100 000 lines (with and without word wrap), a full repaint of 60 lines by 120
// columns of highlighted Pascal beside the same text drawn with plain TextOut
// (the reference: what drawing the characters costs at all), and scrolling by
// one page in a 100 000-line file.
#include <benchmark/benchmark.h>

#include "memo_bench_support.h"
#include "syntax/memo/vqSyntMemo.h"

namespace {

using namespace memo_bench;

void BM_KeystrokeToRepaintedLine(benchmark::State& State) {
  Start();
  TMemoForm f(static_cast<int>(State.range(0)), 800, 600, State.range(1) != 0);
  TSyntaxMemo* m = f.Memo;
  m->SetCaretPos(20, static_cast<Integer>(State.range(0) / 2));
  ProcessPendingMessages();
  const Char x = u'x';
  bool insert = true;
  for (auto _ : State) {
    // Typing and taking the character back keeps the file as it was.
    m->ExecCommand(insert ? 341 : 331, insert ? const_cast<Char*>(&x) : nullptr);
    ProcessPendingMessages();
    insert = !insert;
  }
  State.counters["lines"] = static_cast<double>(State.range(0));
}
BENCHMARK(BM_KeystrokeToRepaintedLine)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->ArgNames({"lines", "wrap"})
    ->Unit(benchmark::kMillisecond);

// 60 lines by 120 columns of the default monospaced font.
TSize ScreenOfText() {
  TBitmap b;
  b.Canvas()->Font()->SetName(u"Courier New");
  b.Canvas()->Font()->SetSize(10);
  const TSize s = b.Canvas()->TextExtent(u"W");
  return {s.cx * 120 + 8, (s.cy + 1) * 60 + 8};
}

void BM_FullRepaint60x120(benchmark::State& State) {
  Start();
  const TSize s = ScreenOfText();
  TMemoForm f(60, s.cx, s.cy, false);
  f.Memo->Repaint();
  for (auto _ : State) f.Memo->Repaint();
}
BENCHMARK(BM_FullRepaint60x120)->Unit(benchmark::kMillisecond);

class TPlainText : public TCustomControl {
 public:
  explicit TPlainText(TComponent* AOwner) : TCustomControl(AOwner) {}

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Font()->SetName(u"Courier New");
    c->Font()->SetSize(10);
    c->Brush()->SetColor(clWindow);
    c->FillRect(ClientRect());
    const Integer h = c->TextHeight(u"W") + 1;
    for (int i = 0; i < 60; ++i) c->TextOut(2, i * h, kBlock[i % 8]);
  }
};

void BM_FullRepaint60x120Reference(benchmark::State& State) {
  Start();
  const TSize s = ScreenOfText();
  auto* form = new TForm(nullptr, 0);
  form->SetBounds(0, 0, s.cx + 40, s.cy + 60);
  auto* p = new TPlainText(form);
  p->SetBounds(0, 0, s.cx, s.cy);
  p->SetParent(form);
  form->Show();
  p->Repaint();
  for (auto _ : State) p->Repaint();
  delete form;
}
BENCHMARK(BM_FullRepaint60x120Reference)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State& State) {
  Start();
  TMemoForm f(100000, 800, 600, false);
  TSyntaxMemo* m = f.Memo;
  for (auto _ : State) {
    if (m->TopTextLine() > 99000) {
      State.PauseTiming();
      m->SetTopLine(0);
      ProcessPendingMessages();
      State.ResumeTiming();
    }
    m->ExecCommand(316);
    ProcessPendingMessages();
  }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
