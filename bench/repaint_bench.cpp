// Full repaint of a 1000 x 800 form holding 200 child controls: half windowed
// (a painted panel each), half graphic (painted inside the form's WM_PAINT).
#include <benchmark/benchmark.h>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Units.h"

namespace {

// Builds a form whose even-numbered children are windowed panels and odd-numbered ones graphic
// shapes, then times the form's Repaint. Both kinds fill their client area and draw a short text,
// the panel adding a border, so painting stays simple.
class TBenchPanel : public TCustomControl {
 public:
  explicit TBenchPanel(TComponent* AOwner) : TCustomControl(AOwner) {}

 protected:
  void Paint() override {
    TRect R = ClientRect();
    Canvas()->Brush()->SetColor(clBtnFace);
    Canvas()->FillRect(R);
    Canvas()->Pen()->SetColor(clBtnShadow);
    Canvas()->Rectangle(0, 0, R.Right, R.Bottom);
    Canvas()->TextOut(4, 4, u"Panel");
  }
};

class TBenchShape : public TGraphicControl {
 public:
  explicit TBenchShape(TComponent* AOwner) : TGraphicControl(AOwner) {}

 protected:
  void Paint() override {
    TRect R = ClientRect();
    Canvas()->Brush()->SetColor(clWindow);
    Canvas()->FillRect(R);
    Canvas()->TextOut(2, 2, u"Label");
  }
};

void BM_FullRepaint(benchmark::State& State) {
  // The library may call this function several times while it settles the iteration count, but the
  // units are initialised once.
  static bool Started = false;
  if (!Started) {
    InitPlatformUnits();
    Started = true;
  }
  auto* Form = new TForm(nullptr, 0);
  Form->SetBounds(0, 0, 1000, 800);
  for (int I = 0; I < 200; ++I) {
    // I = 199 gives X = 935 and Y = 706, so the last control ends at 980, 776, inside the form.
    int X = (I % 20) * 49 + 4, Y = (I / 20) * 78 + 4;
    TControl* C = I % 2 ? static_cast<TControl*>(new TBenchShape(Form)) : new TBenchPanel(Form);
    C->SetBounds(X, Y, 45, 70);
    C->SetParent(Form);
  }
  Form->Show();
  // One untimed repaint keeps first-use costs out of the loop.
  Form->Repaint();
  for (auto _ : State) Form->Repaint();
  State.counters["controls"] = 200;
  delete Form;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
