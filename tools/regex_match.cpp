// regex_match: matches an editor regular expression against a file.
//
//   regex_match [-b] [-m "(?i-x)"] [-p POS] [-a] PATTERN FILE
//
//   -b   match backward (POS is then the right end; default the end of the text)
//   -m   modifier text applied to the defaults, as ModifierStr takes it
//   -p   1-based start position (default 1)
//   -a   scan: try every position from POS on (backward: down to 1) and print
//        every match, continuing behind (before) each non-empty one
//
// The file is read as UTF-8. Each match prints one line
//   match START END
// with 1-based START and exclusive END, followed by one line per group that
// took part:  group N START END TEXT. Exit code: 0 a match, 1 none, 2 error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "syntax/analysis/vqZRegExpr.h"

namespace {

void PrintMatch(TvqRegExpr& Re, const String& Text) {
  for (Integer g = 0; g < Re.SubExprCount(); ++g) {
    Integer s, e;
    if (!Re.SubExprSpan(g, s, e)) continue;
    if (g == 0)
      std::printf("match %d %d\n", s, e);
    else
      std::printf("group %d %d %d %s\n", g, s, e, StringToUtf8(Re.SubExprText(Text, g)).c_str());
  }
}

int Usage() {
  std::fprintf(stderr, "usage: regex_match [-b] [-m MODIFIERS] [-p POS] [-a] PATTERN FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool backward = false, scan = false;
  std::string mods;
  long pos = -1;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    if (!std::strcmp(argv[i], "-b")) {
      backward = true;
    } else if (!std::strcmp(argv[i], "-a")) {
      scan = true;
    } else if (!std::strcmp(argv[i], "-m") && i + 1 < argc) {
      mods = argv[++i];
    } else if (!std::strcmp(argv[i], "-p") && i + 1 < argc) {
      pos = std::strtol(argv[++i], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (argc - i != 2) return Usage();
  std::ifstream in(argv[i + 1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[i + 1]);
    return 2;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  const String text = Utf8ToString(buf.str());

  TvqRegExpr re;
  try {
    if (!mods.empty()) re.SetModifierStr(Utf8ToString(mods));
    re.SetExpression(Utf8ToString(argv[i]));
    re.CompileAnsi(re.Expression());
  } catch (const Exception& E) {
    std::fprintf(stderr, "error: %s\n", StringToUtf8(E.Message).c_str());
    return 2;
  }
  const Integer len = static_cast<Integer>(text.size());
  Integer p = pos >= 0 ? static_cast<Integer>(pos) : (backward ? len + 1 : 1);
  bool any = false;
  try {
    for (;;) {
      Integer q = p;
      if (re.Match(text, q, backward)) {
        any = true;
        PrintMatch(re, text);
        if (!scan) break;
        p = (q != p) ? q : p + (backward ? -1 : 1);
      } else {
        if (!scan) break;
        p += backward ? -1 : 1;
      }
      if (p < 1 || p > len + 1) break;
    }
  } catch (const Exception& E) {
    std::fprintf(stderr, "error: %s\n", StringToUtf8(E.Message).c_str());
    return 2;
  }
  return any ? 0 : 1;
}
