// The editor's regular expressions beside PCRE2 (interpreted, no JIT) on the
// lexer's patterns over a generated 10 MB Pascal text, in one run.
//
// Two ways of use, each timed for both engines on the same loop:
//   Anchored  a match tried at each position, as the tokenizer does: behind a
//             match the next try starts at its end, otherwise one further
//             (PCRE2 with PCRE2_ANCHORED at each position);
//   Search    the next match searched from a position, as the finder and the
//             hyperlink highlighter do (the editor's Search; PCRE2's own search).
// The reported time is the editor's; "pcre2_ms" is PCRE2's on the same loop and
// "speedup" PCRE2's time divided by the editor's (above 1: the editor is
// faster). Both engines must find the same matches ("matches"); a difference
// ends the case with an error. PCRE2 (libpcre2-16) is opened at run time; the
// cases are skipped when it is missing.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pcre2.h>

#include <chrono>
#include <random>
#include <string>

#include "syntax/analysis/vqZRegExpr.h"

namespace {

// Pascal units of generated procedures to 10 MB: identifiers of varied length,
// keywords, numbers (decimal, real, hexadecimal), strings and both comment kinds.
const String& PascalText() {
  static const String text = [] {
    std::mt19937 rng(2024);
    const char* const syllables[] = {"Ac", "count", "Le", "dger", "Tot", "al", "Fi", "eld", "x", "Sum", "Item", "s"};
    auto ident = [&] {
      std::string s = rng() % 4 ? "" : "F";
      for (unsigned n = 1 + rng() % 3; n > 0; --n) s += syllables[rng() % 12];
      if (rng() % 3 == 0) s += std::to_string(rng() % 100);
      return s;
    };
    auto number = [&]() -> std::string {
      switch (rng() % 4) {
        case 0: return std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100);
        case 1: return "$" + std::string(1, "0123456789ABCDEF"[rng() % 16]) + "F";
        case 2: return std::to_string(rng() % 10) + ".5e" + std::to_string(rng() % 10);
        default: return std::to_string(rng() % 100000);
      }
    };
    std::string s;
    s.reserve(10u * 1024 * 1024 + 4096);
    s += "unit Ledger;\r\n\r\ninterface\r\n\r\nuses SysUtils, Classes;\r\n\r\nimplementation\r\n\r\n";
    while (s.size() < 10u * 1024 * 1024) {
      const std::string name = ident(), a = ident(), b = ident();
      s += "{ " + name + " walks the " + a + " entries; see " + b + " below. }\r\n";
      s += "procedure T" + name + "." + a + "(const " + b + ": Integer; var " + a + "2: Double);\r\n";
      s += "var\r\n  I, " + ident() + ": Integer;\r\n  " + ident() + ": string;\r\nbegin\r\n";
      for (unsigned k = 2 + rng() % 6; k > 0; --k) {
        switch (rng() % 5) {
          case 0:
            s += "  " + a + " := " + b + " + " + number() + " * " + ident() + "[I];\r\n";
            break;
          case 1:
            s += "  if " + ident() + " = '" + ident() + " " + b + "' then Inc(" + a + ", " + number() + ");\r\n";
            break;
          case 2:
            s += "  // " + ident() + " stays below " + number() + "\r\n";
            break;
          case 3:
            s += "  for I := 0 to " + ident() + ".Count - 1 do\r\n    " + ident() + "(I, '" + b + "');\r\n";
            break;
          default:
            s += "  while " + a + " < " + number() + " do begin " + b + " := " + b + " + 1; end;\r\n";
            break;
        }
      }
      s += "  Caption := 'Total: ' + FloatToStr(" + a + ") + ' (' + IntToStr(" + b + ") + ')';\r\nend;\r\n\r\n";
    }
    s += "end.\r\n";
    return Utf8ToString(s);
  }();
  return text;
}

struct TPattern {
  const char* Name;
  const char* Expr;  // the same text for both engines; the editor runs it under (?igmx-sr)
};

const TPattern kPatterns[] = {
    {"identifier", "[a-z_][a-z0-9_]*"},
    {"number", "\\d+(\\.\\d+)?(e[+\\-]?\\d+)?|\\$[0-9a-f]+"},
    {"string", "'[^']*'"},
    {"comment", "\\{[^}]*\\}|//[^\\r\\n]*"},
    {"keywords", "\\b(begin|end|procedure|function|var|const|if|then|else|for|to|do|while|repeat|until|case|of)\\b"},
};

// The few PCRE2 entry points, from the shared library.
struct TPcre2 {
  decltype(&pcre2_compile_16) Compile = nullptr;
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
    l.CreateData = reinterpret_cast<decltype(l.CreateData)>(dlsym(h, "pcre2_match_data_create_from_pattern_16"));
    l.Match = reinterpret_cast<decltype(l.Match)>(dlsym(h, "pcre2_match_16"));
    l.Ovector = reinterpret_cast<decltype(l.Ovector)>(dlsym(h, "pcre2_get_ovector_pointer_16"));
    l.FreeData = reinterpret_cast<decltype(l.FreeData)>(dlsym(h, "pcre2_match_data_free_16"));
    l.FreeCode = reinterpret_cast<decltype(l.FreeCode)>(dlsym(h, "pcre2_code_free_16"));
    l.Ok = l.Compile && l.CreateData && l.Match && l.Ovector && l.FreeData && l.FreeCode;
    return l;
  }();
  return lib;
}

// Matches found and the time taken by one pass over the text.
struct TRun {
  Int64 Matches = 0;
  double Seconds = 0;
};

template <class F>
TRun Timed(F&& Pass) {
  const auto t0 = std::chrono::steady_clock::now();
  TRun r;
  r.Matches = Pass();
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

Int64 EditorPass(TvqRegExpr& Re, const String& Text, bool Search) {
  const Integer len = static_cast<Integer>(Text.size());
  Int64 matches = 0;
  if (Search) {
    Integer start = 1, end = 0;
    while (start <= len && Re.Search(Text, start, end)) {
      if (end > start) ++matches;
      start = end > start ? end : start + 1;
    }
    return matches;
  }
  for (Integer pos = 1; pos <= len;) {
    const Integer n = Re.MatchLength(Text, pos);
    if (n > 0) {
      ++matches;
      pos += n;
    } else {
      ++pos;
    }
  }
  return matches;
}

Int64 Pcre2Pass(const TPcre2& Lib, pcre2_code_16* Code, pcre2_match_data_16* Data, const String& Text, bool Search) {
  const auto* subject = reinterpret_cast<PCRE2_SPTR16>(Text.data());
  const PCRE2_SIZE len = Text.size();
  Int64 matches = 0;
  PCRE2_SIZE at = 0;
  if (Search) {
    while (at <= len && Lib.Match(Code, subject, len, at, 0, Data, nullptr) >= 0) {
      const PCRE2_SIZE* ov = Lib.Ovector(Data);
      if (ov[1] > ov[0]) ++matches;
      at = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
    return matches;
  }
  while (at < len) {
    if (Lib.Match(Code, subject, len, at, PCRE2_ANCHORED, Data, nullptr) >= 0) {
      const PCRE2_SIZE* ov = Lib.Ovector(Data);
      if (ov[1] > ov[0]) {
        ++matches;
        at = ov[1];
        continue;
      }
    }
    ++at;
  }
  return matches;
}

void BM_Compare(benchmark::State& State, const TPattern& P, bool Search) {
  const TPcre2& lib = Pcre2();
  if (!lib.Ok) {
    State.SkipWithError("libpcre2-16 is not installed");
    return;
  }
  const String& text = PascalText();
  const String pat = S(P.Expr);
  int err = 0;
  PCRE2_SIZE errOffset = 0;
  pcre2_code_16* code =
      lib.Compile(reinterpret_cast<PCRE2_SPTR16>(pat.data()), pat.size(), PCRE2_CASELESS, &err, &errOffset, nullptr);
  if (!code) {
    State.SkipWithError("pattern does not compile");
    return;
  }
  pcre2_match_data_16* data = lib.CreateData(code, nullptr);
  TvqRegExpr re;
  re.SetModifierStr(u"(?igmx-sr)");
  re.SetExpression(pat);
  TRun editor, pcre2;
  double editorTotal = 0, pcre2Total = 0;
  for (auto _ : State) {
    editor = Timed([&] { return EditorPass(re, text, Search); });
    pcre2 = Timed([&] { return Pcre2Pass(lib, code, data, text, Search); });
    editorTotal += editor.Seconds;
    pcre2Total += pcre2.Seconds;
    State.SetIterationTime(editor.Seconds);
  }
  lib.FreeData(data);
  lib.FreeCode(code);
  if (editor.Matches != pcre2.Matches) {
    State.SkipWithError(("the engines disagree: " + std::to_string(editor.Matches) + " against " +
                         std::to_string(pcre2.Matches) + " matches").c_str());
    return;
  }
  const double iters = static_cast<double>(State.iterations());
  State.counters["matches"] = static_cast<double>(editor.Matches);
  State.counters["pcre2_ms"] = pcre2Total / iters * 1000;
  State.counters["speedup"] = pcre2Total / editorTotal;
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(text.size()) * 2);
}

const bool kRegistered = [] {
  for (const bool search : {false, true})
    for (const TPattern& p : kPatterns) {
      const std::string name = std::string(search ? "Search/" : "Anchored/") + p.Name;
      benchmark::RegisterBenchmark(name.c_str(), [&p, search](benchmark::State& s) { BM_Compare(s, p, search); })
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(3);
    }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
