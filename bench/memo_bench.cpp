// The syntax memo: a keystroke until its line is repainted in files of 1 000 and
// 100 000 lines (with and without word wrap), a full repaint of 60 lines by 120
// columns of highlighted Pascal beside the same text drawn with plain TextOut
// (the reference: what drawing the characters costs at all), and scrolling by
// one page in a 100 000-line file.
#include <benchmark/benchmark.h>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/Forms.h"
#include "support/ComponentUnits.h"
#include "syntax/memo/vqSyntMemo.h"

namespace {

// Times the memo on a shown form against a plain control that draws the same lines. The keystroke
// and scrolling benchmarks send a command and then handle the pending messages, so the painting it
// causes falls inside the timed step; the two repaint benchmarks call Repaint directly. These
// eight lines feed both the memo's text and the reference drawing, and both index them with i % 8,
// so a change in their number must be made there too.
const char16_t* const kBlock[] = {
    u"procedure Button1Click(Sender: TButton); // a handler of the designed form",
    u"var I, Count: Integer; S: String;",
    u"begin",
    u"  for I := 0 to Count - 1 do { the loop over the items }",
    u"    S := S + IntToStr(I) + ', ' + 'item text of a reasonable length';",
    u"  ShowMessage('Start script execution: ' + S);",
    u"end;",
    u"",
};

String PascalText(int Lines) {
  String s;
  for (int i = 0; i < Lines; ++i) {
    s += kBlock[i % 8];
    s += u"\r\n";
  }
  return s;
}

void Start() {
  static bool started = false;
  if (started) return;
  InitSyntaxUnits();
  started = true;
}

// One analyzer is loaded on first use and shared by the memos of all runs, which keeps its loading
// out of later setups. Each benchmark calls Start before it gets here.
TSyntAnalyzer* Lexer() {
  static TSyntAnalyzer* lexer = [] {
    auto* l = new TSyntAnalyzer(nullptr);
    l->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
    return l;
  }();
  return lexer;
}

struct TMemoForm {
  TForm* Form;
  TSyntaxMemo* Memo;
  // Brings the memo to rest before timing begins: the analysis is completed, the clock is moved on
  // by 10 times 100 ms, and the messages left over are handled. Otherwise that work could fall
  // into the first timed iterations.
  TMemoForm(int Lines, int Width, int Height, bool Wrap) {
    Form = new TForm(nullptr, 0);
    Form->SetBounds(0, 0, Width + 40, Height + 60);
    Memo = new TSyntaxMemo(Form);
    Memo->SetBounds(0, 0, Width, Height);
    Memo->SetParent(Form);
    Memo->SetSyntaxAnalyzer(Lexer());
    Memo->SetWordWrap(Wrap);
    Memo->SetText(PascalText(Lines));
    Form->Show();
    Memo->SetFocus();
    Memo->ClientAnalyzer()->CompleteAnalysis();
    for (int i = 0; i < 10; ++i) AdvanceClock(100);
    ProcessPendingMessages();
  }
  // The memo was created with Form as its owner, so deleting the form frees it as well.
  ~TMemoForm() { delete Form; }
};

void BM_KeystrokeToRepaintedLine(benchmark::State& State) {
  Start();
  TMemoForm f(static_cast<int>(State.range(0)), 800, 600, State.range(1) != 0);
  TSyntaxMemo* m = f.Memo;
  m->SetCaretPos(20, static_cast<Integer>(State.range(0) / 2));
  ProcessPendingMessages();
  const Char x = u'x';
  // Alternates between the two commands, so the line never grows by more than one character
  // however many iterations run.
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
  // A bitmap's canvas gives the font's measures without a window. With a W of 8 by 16 pixels the
  // result is 968 by 1028: 120 columns plus 8, and 60 rows of 17 plus 8.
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
  // One repaint ahead of the loop keeps the cost of a first painting out of the figure.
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
    // The extra pixel per row matches the row height that ScreenOfText reckons with, so all 60
    // rows fit the control.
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
    // Going back to the top before the text runs out, with the timer paused, keeps each timed
    // command a real scroll.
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
