// The script engine against the Lua 5.4 interpreter on five programs written in
// both languages: fib(30) recursive, a 50,000,000-pass loop `s := s + i mod 7`,
// 1,000,000 string pieces appended to one string, 10,000,000 method calls on a
// script object and 1,000,000 reads of a real TButton's Width.
//
// Each program is compiled once outside the timed loop and run by the engine
// with optimisation off and on; the same program in Lua runs in a child process
// (`lua5.4 FILE`) whose CPU time (user + system, from wait4) is reported as
// manual time. Without lua5.4 on the path the Lua runs are skipped with a message.
// Every run checks the program's printed result, so a faster wrong answer fails.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/gui/Forms.h"
#include "script/scripter/ZEL_SCRIPTER.h"

void InitScriptUnits();

namespace {

struct TProgram {
  const char* Name;
  const char16_t* Pascal;
  const char* Lua;
  const char* Expected;  // what both print
};

const TProgram Programs[] = {
    {"fib30",
     u"program P; function Fib(n: Integer): Integer;\r\n"
     u"begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
     u"begin print Fib(30); end.",
     "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end\n"
     "print(fib(30))\n",
     "832040"},
    {"loop_mod",
     u"program P; var i, s: Integer;\r\n"
     u"begin s := 0; for i := 1 to 50000000 do s := s + i mod 7; print s; end.",
     "local s = 0\nfor i = 1, 50000000 do s = s + i % 7 end\nprint(s)\n",
     "149999998"},
    {"concat",
     u"program P; var i: Integer; s: String;\r\n"
     u"begin s := ''; for i := 1 to 1000000 do s := s + 'ab'; print Length(s); end.",
     // Lua's idiom for building a long string: a table of pieces joined once.
     "local t = {}\nfor i = 1, 1000000 do t[#t + 1] = 'ab' end\nlocal s = table.concat(t)\nprint(#s)\n",
     "2000000"},
    {"method_calls",
     u"program P;\r\n"
     u"type TCounter = class N: Integer; function Step(k: Integer): Integer; end;\r\n"
     u"function TCounter.Step(k: Integer): Integer; begin N := N + k; Result := N; end;\r\n"
     u"var o: TCounter; i, r: Integer;\r\n"
     u"begin o := TCounter.Create; for i := 1 to 10000000 do r := o.Step(1); print r; end.",
     "local C = {}\nC.__index = C\nfunction C:step(k) self.n = self.n + k return self.n end\n"
     "local o = setmetatable({n = 0}, C)\nlocal r\nfor i = 1, 10000000 do r = o:step(1) end\nprint(r)\n",
     "10000000"},
    {"host_property",
     u"program P; var i, s: Integer; b: Variant;\r\n"
     u"begin b := Form1.Button1; s := 0; for i := 1 to 1000000 do s := s + b.Width; print s; end.",
     // A host property stands in as a metatable __index function.
     "local b = setmetatable({}, {__index = function(t, k) if k == 'Width' then return 75 end end})\n"
     "local s = 0\nfor i = 1, 1000000 do s = s + b.Width end\nprint(s)\n",
     "75000000"},
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string Narrow(const String& S) {
  std::string r;
  for (Char c : S) r += char(c);
  return r;
}

void BM_Engine(benchmark::State& State, const TProgram* P, bool Optimize) {
  static bool started = [] {
    InitScriptUnits();
    return true;
  }();
  (void)started;
  auto* form = new TForm(nullptr);
  form->SetName(u"Form1");
  auto* button = static_cast<TControl*>(CreateInstance(FindClass(u"TButton"), static_cast<TComponent*>(form)));
  button->SetName(u"Button1");
  button->SetParent(form);
  button->SetWidth(75);
  {
    String printed;
    TZelScripter S;
    S.SetOptimization(Optimize);
    S.OnPrint = [&](TZelScripter&, const String& T) { printed = T; };
    S.Definitions().AddObject(u"Form1", form, nullptr, &S);
    S.CreateModule(u"1");
    S.AppendSource(u"1", String(P->Pascal));
    if (!S.CompileScript()) {
      State.SkipWithError(("compile failed: " + Narrow(S.LastErrorText())).c_str());
    } else {
      double cpu = 0;
      for (auto _ : State) {
        printed.clear();
        const double start = ProcessCpuSeconds();
        S.RunScript();
        cpu += ProcessCpuSeconds() - start;
        if (S.IsError()) {
          State.SkipWithError(Narrow(S.LastErrorText()).c_str());
          break;
        }
        if (Narrow(printed) != P->Expected) {
          State.SkipWithError(("wrong result " + Narrow(printed)).c_str());
          break;
        }
      }
      State.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    }
  }
  delete form;
}

bool HaveLua() {
  static const bool found = std::system("command -v lua5.4 >/dev/null 2>&1") == 0;
  return found;
}

// Runs lua5.4 on File with its output in Out; the child's CPU seconds, or < 0.
double RunLua(const std::string& File, const std::string& Out) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::FILE* f = std::freopen(Out.c_str(), "w", stdout);
    if (!f) _exit(127);
    execlp("lua5.4", "lua5.4", File.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

void BM_Lua(benchmark::State& State, const TProgram* P) {
  if (!HaveLua()) {
    State.SkipWithError("lua5.4 is not installed (apt-get install lua5.4): no Lua reference");
    return;
  }
  char dir[] = "/tmp/zel_lua_bench_XXXXXX";
  if (!mkdtemp(dir)) {
    State.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = std::string(dir) + "/p.lua", out = std::string(dir) + "/out.txt";
  std::ofstream(file) << P->Lua;
  double total = 0;
  for (auto _ : State) {
    double cpu = RunLua(file, out);
    std::string line;
    std::getline(std::ifstream(out) >> std::ws, line);
    if (cpu < 0 || line != P->Expected) {
      State.SkipWithError(("lua5.4 failed or printed " + line).c_str());
      break;
    }
    State.SetIterationTime(cpu);
    total += cpu;
  }
  State.counters["cpu_s"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  std::remove(file.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

const bool Registered = [] {
  for (const TProgram& p : Programs) {
    const std::string name = p.Name;
    benchmark::RegisterBenchmark(("BM_" + name + "/engine_opt_off").c_str(), BM_Engine, &p, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("BM_" + name + "/engine_opt_on").c_str(), BM_Engine, &p, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("BM_" + name + "/lua5.4").c_str(), BM_Lua, &p)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
