// Compile speed of the zelPascal front end on a generated unit of about 20,000
// lines (routines with locals, loops, conditions, calls and member access),
// compiled as the compile driver does. Reports source lines per second.
#include <benchmark/benchmark.h>

#include "script/compiler/ZEL_PASCAL.h"

// Generates Pascal source of a chosen line count and times how long it takes to compile. The text
// is built before the timed loop. Scripter, symbol table, code, context and parser are created
// anew in each iteration, so no symbols carry over and their setup is part of the measured time.
void InitScriptUnits();

namespace {

String GeneratedUnit(Integer Lines) {
  String s = u"unit Generated;\r\nuses StdCtrls;\r\nvar Total: Integer;\r\n";
  Integer n = 3, k = 0;
  while (n < Lines - 12) {
    const String i = IntToStr(k++);
    s += u"function F" + i + u"(a, b: Integer; var c: Integer): Integer;\r\n";
    s += u"var x, y: Integer; t: String;\r\n";
    s += u"begin\r\n";
    s += u"  x := a + b * " + i + u";\r\n";
    s += u"  for y := 1 to b do\r\n";
    s += u"    if (x > y) and (y <> 3) then x := x - y else c := c + 1;\r\n";
    s += u"  t := 'item ' + IntToStr(x);\r\n";
    s += u"  Button.Caption := t;\r\n";
    s += u"  result := x;\r\n";
    s += u"end;\r\n";
    n += 10;
  }
  s += u"begin\r\n";
  n += 1;
  for (Integer j = 0; n < Lines - 1; ++j, ++n)
    s += u"  Total := Total + F" + IntToStr(j % k) + u"(1, 2, Total);\r\n";
  s += u"end.";
  return s;
}

void BM_CompileUnit(benchmark::State& State) {
  static bool started = [] {
    InitScriptUnits();
    return true;
  }();
  (void)started;
  const Integer lines = Integer(State.range(0));
  const String text = GeneratedUnit(lines);
  for (auto _ : State) {
    TZELBaseScripter scripter;
    TZELSymbolTable symbols(&scripter);
    TZELCode code(&scripter, &symbols);
    TZELCompileContext context;
    context.Bind(&scripter, &symbols, &code);
    // The generated uses clause names StdCtrls, so that name is entered in the symbol table and,
    // under the same id, in the class list before parsing.
    Integer ns = symbols.AddValue(Variant(), true);
    symbols.SetName(ns, u"StdCtrls");
    symbols.SetKind(ns, KindTYPE);
    context.ClassList.Add(ns)->Name = u"StdCtrls";
    TZELPascalParser parser;
    parser.BindScripter(&context);
    if (!parser.CompileModuleText(text, 1)) {
      State.SkipWithError(StringToUtf8(parser.LastErrorMessage).c_str());
      break;
    }
    benchmark::DoNotOptimize(code.Card);
  }
  State.counters["lines/s"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileUnit)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
