// Search throughput of the editor's regular expressions on lexer-style patterns
// over a 10 MB Pascal text, beside std::regex and PCRE2 on the same patterns.
//
// The editor's engine matches at one position (the tokenizer and the text finder
// move the start themselves), so its search tries each position in turn and skips
// behind a match; std::regex and PCRE2 search. Every engine reports all
// non-overlapping matches, counted in "matches" so the runs can be compared.
// PCRE2 (libpcre2-16) is opened at run time; its benchmarks are skipped when the
// library is missing.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pcre2.h>

#include <regex>
#include <string>

#include "syntax/analysis/vqZRegExpr.h"

namespace {

// A Pascal unit repeated to 10 MB: identifiers, numbers, strings and comments.
const String& PascalText() {
  static const String text = [] {
    const std::string block =
        "{ Computes the running totals of the ledger; see the notes below. }\r\n"
        "procedure TLedger.UpdateTotals(const AFrom, ATo: Integer);\r\n"
        "var\r\n"
        "  I, Count: Integer;\r\n"
        "  Sum: Double;\r\n"
        "begin\r\n"
        "  // walk the entries once\r\n"
        "  Sum := 0.0;\r\n"
        "  for I := AFrom to ATo do\r\n"
        "  begin\r\n"
        "    Sum := Sum + FEntries[I].Amount * 1.25e3 - 42;\r\n"
        "    if FEntries[I].Kind = 'refund' then Inc(Count, $1F);\r\n"
        "  end;\r\n"
        "  Caption := 'Total: ' + FloatToStr(Sum) + ' (' + IntToStr(Count) + ')';\r\n"
        "end;\r\n\r\n";
    std::string s;
    while (s.size() < 10u * 1024 * 1024) s += block;
    return Utf8ToString(s);
  }();
  return text;
}

struct TPattern {
  const char* Name;
  const char* Editor;  // under the lexer's modifiers: i, g, m, x on; s, r off
  const char* Common;  // the same for std::regex and PCRE2 (case-insensitive)
};

const TPattern kPatterns[] = {
    {"identifier", "[a-z_][a-z0-9_]*", "[a-z_][a-z0-9_]*"},
    {"number", "\\d+(\\.\\d+)?(e[+\\-]?\\d+)?|\\$[0-9a-f]+", "\\d+(\\.\\d+)?(e[+\\-]?\\d+)?|\\$[0-9a-f]+"},
    {"string", "'[^']*'", "'[^']*'"},
    {"comment", "\\{[^}]*\\}|//[^\\r\\n]*", "\\{[^}]*\\}|//[^\\r\\n]*"},
};

void BM_Editor(benchmark::State& State, const TPattern& P) {
  const String& text = PascalText();
  TvqRegExpr re;
  re.SetModifierStr(u"(?igmx-sr)");
  re.SetExpression(S(P.Editor));
  const Integer len = static_cast<Integer>(text.size());
  Int64 matches = 0;
  for (auto _ : State) {
    matches = 0;
    for (Integer pos = 1; pos <= len;) {
      const Integer n = re.MatchLength(text, pos);
      if (n > 0) {
        ++matches;
        pos += n;
      } else {
        ++pos;
      }
    }
  }
  State.counters["matches"] = static_cast<double>(matches);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * len * 2);
}

void BM_StdRegex(benchmark::State& State, const TPattern& P) {
  const String& text = PascalText();
  const std::wstring wtext(text.begin(), text.end());
  const std::string pat = P.Common;
  const std::wregex re(std::wstring(pat.begin(), pat.end()), std::regex::ECMAScript | std::regex::icase);
  Int64 matches = 0;
  for (auto _ : State) {
    matches = std::distance(std::wsregex_iterator(wtext.begin(), wtext.end(), re), std::wsregex_iterator());
  }
  State.counters["matches"] = static_cast<double>(matches);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * int64_t(text.size()) * 2);
}

// The few PCRE2 entry points, from the shared library.
struct TPcre2 {
  decltype(&pcre2_compile_16) Compile = nullptr;
  decltype(&pcre2_jit_compile_16) Jit = nullptr;
  decltype(&pcre2_match_data_create_from_pattern_16) CreateData = nullptr;
  decltype(&pcre2_match_16) Match = nullptr;
  decltype(&pcre2_get_ovector_pointer_16) Ovector = nullptr;
  decltype(&pcre2_match_data_free_16) FreeData = nullptr;
  decltype(&pcre2_code_free_16) FreeCode = nullptr;
  bool Ok = false;
};

const TPcre2& Pcre2() {
  static const TPcre2 lib = [] {
    TPcre2 l;
    void* h = dlopen("libpcre2-16.so.0", RTLD_NOW);
    if (!h) return l;
    l.Compile = reinterpret_cast<decltype(l.Compile)>(dlsym(h, "pcre2_compile_16"));
    l.Jit = reinterpret_cast<decltype(l.Jit)>(dlsym(h, "pcre2_jit_compile_16"));
    l.CreateData = reinterpret_cast<decltype(l.CreateData)>(dlsym(h, "pcre2_match_data_create_from_pattern_16"));
    l.Match = reinterpret_cast<decltype(l.Match)>(dlsym(h, "pcre2_match_16"));
    l.Ovector = reinterpret_cast<decltype(l.Ovector)>(dlsym(h, "pcre2_get_ovector_pointer_16"));
    l.FreeData = reinterpret_cast<decltype(l.FreeData)>(dlsym(h, "pcre2_match_data_free_16"));
    l.FreeCode = reinterpret_cast<decltype(l.FreeCode)>(dlsym(h, "pcre2_code_free_16"));
    l.Ok = l.Compile && l.Jit && l.CreateData && l.Match && l.Ovector && l.FreeData && l.FreeCode;
    return l;
  }();
  return lib;
}

void BM_Pcre2(benchmark::State& State, const TPattern& P, bool UseJit) {
  const TPcre2& lib = Pcre2();
  if (!lib.Ok) {
    State.SkipWithError("libpcre2-16 is not installed");
    return;
  }
  const String& text = PascalText();
  const String pat = S(P.Common);
  int err = 0;
  PCRE2_SIZE errOffset = 0;
  pcre2_code_16* code = lib.Compile(reinterpret_cast<PCRE2_SPTR16>(pat.data()), pat.size(), PCRE2_CASELESS,
                                    &err, &errOffset, nullptr);
  if (!code) {
    State.SkipWithError("pattern does not compile");
    return;
  }
  if (UseJit && lib.Jit(code, PCRE2_JIT_COMPLETE) != 0) {
    lib.FreeCode(code);
    State.SkipWithError("no JIT");
    return;
  }
  pcre2_match_data_16* data = lib.CreateData(code, nullptr);
  const auto* subject = reinterpret_cast<PCRE2_SPTR16>(text.data());
  Int64 matches = 0;
  for (auto _ : State) {
    matches = 0;
    PCRE2_SIZE at = 0;
    while (at <= text.size() && lib.Match(code, subject, text.size(), at, 0, data, nullptr) >= 0) {
      const PCRE2_SIZE* ov = lib.Ovector(data);
      ++matches;
      at = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
  }
  lib.FreeData(data);
  lib.FreeCode(code);
  State.counters["matches"] = static_cast<double>(matches);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * int64_t(text.size()) * 2);
}

const bool kRegistered = [] {
  for (const TPattern& p : kPatterns) {
    const std::string n = p.Name;
    benchmark::RegisterBenchmark(("Editor/" + n).c_str(), [&p](benchmark::State& s) { BM_Editor(s, p); })
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("StdRegex/" + n).c_str(), [&p](benchmark::State& s) { BM_StdRegex(s, p); })
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("Pcre2/" + n).c_str(), [&p](benchmark::State& s) { BM_Pcre2(s, p, false); })
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark(("Pcre2Jit/" + n).c_str(), [&p](benchmark::State& s) { BM_Pcre2(s, p, true); })
        ->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
