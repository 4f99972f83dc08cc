// The costs that streaming, the inspector and the script engine pay per property
// and per event: typed property access by info and by name, and an event call into
// a C++ handler and into a generic invoker, each beside the direct C++ call.
#include <benchmark/benchmark.h>

#include "platform/rtl/Events.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Units.h"

namespace {

ZEL_EVENT_TYPE(TBenchKeyEvent, u"procedure(Sender: TObject; var Key: Char) of object",
               void(TObject* Sender, Char& Key))

class TBenchObject : public TObject {
  ZEL_DECLARE_CLASS(TBenchObject, TObject)
  Integer FA = 0, FB = 0, FC = 0, FWidth = 0;
  String FCaption = u"caption";
  TBenchKeyEvent FOnKey;
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer V) { FWidth = V; }
  // Kept out of line so that the direct-call benchmark pays for a real call instead of an inlined
  // increment.
  [[gnu::noinline]] void Key(TObject*, Char& K) { ++K; }
  // Ties each published name to its access path. A, B, C and Caption read and write the field
  // itself, while Width goes through its getter and setter, so the Width benchmarks include those
  // method calls.
  static void RegisterMembers() {
    using T = TBenchObject;
    Published<T>()
        .Property(u"A", &T::FA, &T::FA)
        .Property(u"B", &T::FB, &T::FB)
        .Property(u"C", &T::FC, &T::FC)
        .Property(u"Width", &T::GetWidth, &T::SetWidth)
        .Property(u"Caption", &T::FCaption, &T::FCaption)
        .Event(u"OnKey", &T::FOnKey);
  }
};
ZEL_IMPLEMENT_CLASS(TBenchObject, u"Bench")

void BM_DirectSetter(benchmark::State& State) {
  TBenchObject o;
  Integer i = 0;
  for (auto _ : State) {
    o.SetWidth(++i);
    benchmark::DoNotOptimize(o.GetWidth());
  }
}
BENCHMARK(BM_DirectSetter);

void BM_OrdPropByInfo(benchmark::State& State) {
  TBenchObject o;
  // Looked up once before the loop, so the rounds time only the access through the info.
  PPropInfo p = GetPropInfo(&o, u"Width");
  Integer i = 0;
  for (auto _ : State) {
    SetOrdProp(&o, p, ++i);
    benchmark::DoNotOptimize(GetOrdProp(&o, p));
  }
}
BENCHMARK(BM_OrdPropByInfo);

void BM_OrdPropByName(benchmark::State& State) {
  TBenchObject o;
  Integer i = 0;
  for (auto _ : State) {
    // Set and get each pass the name, so a round pays for two lookups. The spelling differs in
    // case from the registered Width, so the lookup has to ignore case.
    SetOrdProp(&o, u"width", ++i);
    benchmark::DoNotOptimize(GetOrdProp(&o, u"width"));
  }
}
BENCHMARK(BM_OrdPropByName);

void BM_StrPropByInfo(benchmark::State& State) {
  TBenchObject o;
  PPropInfo p = GetPropInfo(&o, u"Caption");
  for (auto _ : State) benchmark::DoNotOptimize(GetStrProp(&o, p));
}
BENCHMARK(BM_StrPropByInfo);

void BM_DirectHandlerCall(benchmark::State& State) {
  TBenchObject o;
  Char k = 0;
  for (auto _ : State) o.Key(&o, k);
  benchmark::DoNotOptimize(k);
}
BENCHMARK(BM_DirectHandlerCall);

void BM_EventCallCppHandler(benchmark::State& State) {
  TBenchObject o;
  o.FOnKey = Bind(&o, &TBenchObject::Key);
  Char k = 0;
  for (auto _ : State) o.FOnKey(&o, k);
  benchmark::DoNotOptimize(k);
}
BENCHMARK(BM_EventCallCppHandler);

// Does the same work as TBenchObject::Key, but on the packed arguments: Args[0] is Sender and
// Args[1] is Key, whose new value is written back through the var parameter.
void GenericInvoke(const TMethodCode*, void*, TEventArg* Args, int, TEventArg*) {
  SetOrdArg(Args[1], GetOrdArg(Args[1]) + 1);
}

void BM_EventCallGenericInvoker(benchmark::State& State) {
  TBenchObject o;
  TMethodCode code;
  code.Invoke = &GenericInvoke;
  code.MethodType = TBenchKeyEvent::TypeInfo();
  // The event keeps the address of code, not a copy, so code must stay alive for as long as the
  // event may be called.
  o.FOnKey = TMethod{&code, &o};
  Char k = 0;
  for (auto _ : State) o.FOnKey(&o, k);
  benchmark::DoNotOptimize(k);
}
BENCHMARK(BM_EventCallGenericInvoker);

void BM_LiveObjectCreateFree(benchmark::State& State) {
  for (auto _ : State) {
    TObject* o = new TObject();
    benchmark::DoNotOptimize(IsLiveObject(o));
    delete o;
  }
}
// Runs with 1, 2 and 4 threads, each making its own objects, to show what the live-object check
// costs when threads compete.
BENCHMARK(BM_LiveObjectCreateFree)->ThreadRange(1, 4);

}  // namespace

int main(int argc, char** argv) {
  // Written out in place of BENCHMARK_MAIN because the platform units must be set up before the
  // first benchmark touches a class or property.
  InitPlatformUnits();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
