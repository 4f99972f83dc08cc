// regex_match: matches an editor regular expression against a file.
//
//   regex_match [-b] [-m MODIFIERS] [-p POS | --at POS] [-a] PATTERN FILE
//
// By default it searches the text for the first match, as grep does: it tries each
// position from the start (backward: from the end) until one matches.
//   -b        match backward (positions are then right ends)
//   -m        modifiers applied to the defaults, such as "(?i-x)" or "i-x"
//   -p POS    1-based position the search starts from
//   --at POS  try that one position only
//   -a        print every match from the start position on, continuing behind
//             (before) each non-empty one
//
// The file is read as UTF-8. Each match prints one line
//   match START END
// with 1-based START and exclusive END, followed by one line per group that
// took part:  group N START END TEXT. Exit code: 0 a match, 1 none, 2 error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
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

constexpr const char* kUsage = "usage: regex_match [-b] [-m MODIFIERS] [-p POS | --at POS] [-a] PATTERN FILE\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Refuse(const std::string& Why) {
  std::fprintf(stderr, "regex_match: %s\n%s", Why.c_str(), kUsage);
  return 2;
}

// A whole number from 1; false for anything else ("abc", "3x", "0", "-2").
bool ParsePosition(const char* S, long& Out) {
  if (!*S) return false;
  char* End = nullptr;
  errno = 0;
  long V = std::strtol(S, &End, 10);
  if (*End || errno == ERANGE || V < 1 || V > 0x7FFFFFFF) return false;
  Out = V;
  return true;
}

// Modifier text as the expression's ModifierStr takes it: "(?i-x)", or the bare
// letters "i-x". Empty when the text is not made of modifier letters.
std::string ModifierText(std::string M) {
  if (M.size() >= 3 && M.compare(0, 2, "(?") == 0 && M.back() == ')') M = M.substr(2, M.size() - 3);
  if (M.empty() || std::count(M.begin(), M.end(), '-') > 1 || M == "-") return {};
  for (char C : M)
    if (!std::strchr("irsgmxIRSGMX-", C)) return {};
  return "(?" + M + ")";
}

void Help() {
  std::fputs(kUsage, stdout);
  std::fputs("Searches FILE (UTF-8) for the first match of the editor regular expression PATTERN.\n"
             "  -b        match backward (positions are right ends; the search starts at the end)\n"
             "  -m MODS   modifiers such as (?i-x) or i-x (letters i r s g m x)\n"
             "  -p POS    start the search at 1-based position POS\n"
             "  --at POS  try position POS only\n"
             "  -a        print every match, not only the first\n"
             "Prints \"match START END\" (END exclusive) and \"group N START END TEXT\" lines.\n"
             "Exit code: 0 a match, 1 none, 2 error.\n",
             stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool backward = false, scan = false, at = false;
  std::string mods;
  long pos = -1;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    const std::string opt = argv[i];
    if (opt == "-h" || opt == "--help") {
      Help();
      return 0;
    } else if (opt == "-b") {
      backward = true;
    } else if (opt == "-a") {
      scan = true;
    } else if (opt == "-m" || opt == "-p" || opt == "--at") {
      if (i + 1 >= argc) return Refuse(opt + " needs a value");
      const char* v = argv[++i];
      if (opt == "-m") {
        mods = ModifierText(v);
        if (mods.empty())
          return Refuse("-m takes modifier letters such as (?i-x) (i r s g m x), not '" + std::string(v) + "'");
      } else {
        if (pos >= 0) return Refuse("give one start: -p or --at");
        if (!ParsePosition(v, pos))
          return Refuse(opt + " takes a position (a whole number from 1), not '" + std::string(v) + "'");
        at = opt == "--at";
      }
    } else {
      return Refuse("unknown option '" + opt + "'");
    }
  }
  if (argc - i != 2) return Usage();
  if (at && scan) return Refuse("-a scans from a position: give it with -p, not --at");
  const char* file = argv[i + 1];
  struct stat st {};
  if (stat(file, &st) != 0) return Refuse(std::string("cannot read ") + file + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Refuse(std::string(file) + " is a directory, not a file");
  std::ifstream in(file, std::ios::binary);
  std::stringstream buf;
  if (!in || !(buf << in.rdbuf()) || in.bad()) {
    // An empty file reads as nothing, which is not an error.
    if (st.st_size != 0 || !in) return Refuse(std::string("cannot read ") + file + ": " + std::strerror(errno));
  }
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
  if (pos > len + 1)
    return Refuse("position " + std::to_string(pos) + " is past the end of the text (1.." + std::to_string(len + 1) + ")");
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
        if (at) break;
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
