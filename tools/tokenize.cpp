// tokenize: analyses a text file with a lexer and prints what the analysis found.
//
//   tokenize [--stats] LEXER FILE
//
// LEXER is a lexer file (form text), or res:NAME for a lexer among the program's
// resources of type LEXER (res:PASCALSCRIPT is the script editor's lexer). The
// text file is read as UTF-8. Output, one line each:
//   START END TYPE          a token: offsets from 0, END exclusive, the type's name
//   range RULE START END    a block range: the offsets of its first and last token
//                           (END "open" while the range has no end)
// With --stats only the token count, the range count, the text's size in bytes
// and the analysis speed in MB/s are printed. Exit code: 0 done, 2 error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "syntax/analysis/vqMemoStrings.h"
#include "syntax/analysis/vqSyntAnal.h"

void InitSyntaxUnits();

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tokenize [--stats] LEXER FILE\n");
  return 2;
}

String TypeName(TSyntAnalyzer* L, Integer Type) {
  TStrings* names = L->TokenTypeNames();
  return (Type >= 0 && Type < names->Count()) ? names->Strings(Type) : IntToStr(Type);
}

}  // namespace

int main(int argc, char** argv) {
  bool stats = false;
  int i = 1;
  if (i < argc && !std::strcmp(argv[i], "--stats")) {
    stats = true;
    ++i;
  }
  if (argc - i != 2) return Usage();
  // A command-line tool never opens windows.
  setenv("ZEL_BACKEND", "headless", 0);
  InitSyntaxUnits();
  const std::string lexerArg = argv[i];
  std::ifstream in(argv[i + 1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[i + 1]);
    return 2;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string bytes = buf.str();

  auto* lexer = new TSyntAnalyzer(nullptr);
  TSyntMemoStrings text;
  int rc = 0;
  try {
    if (lexerArg.rfind("res:", 0) == 0)
      lexer->LoadFromResourceName(0, Utf8ToString(lexerArg.substr(4)), u"LEXER");
    else
      lexer->LoadFromFile(Utf8ToString(lexerArg));
    text.SetTextStr(Utf8ToString(bytes));
    TClientSyntAnalyzer* client = lexer->CreateClient(nullptr, [&text] { return &text; });
    const auto t0 = std::chrono::steady_clock::now();
    client->CompleteAnalysis();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (stats) {
      std::printf("tokens %d\nranges %d\nbytes %zu\nMB/s %.1f\n", client->TokenCount(), client->RangeCount(),
                  bytes.size(), secs > 0 ? bytes.size() / 1e6 / secs : 0.0);
    } else {
      for (Integer k = 0; k < client->TokenCount(); ++k) {
        TSyntToken* t = client->GetToken(k);
        std::printf("%d %d %s\n", t->StartPos, t->EndPos, StringToUtf8(TypeName(lexer, t->TokenType)).c_str());
      }
      for (Integer k = 0; k < client->RangeCount(); ++k) {
        TTextRange* r = client->GetRange(k);
        Integer s, e;
        client->RangeBounds(r, s, e);
        const std::string end = r->IsClosed() ? std::to_string(e) : std::string("open");
        std::printf("range %s %d %s\n", StringToUtf8(r->Rule ? r->Rule->GetName() : String()).c_str(), s,
                    end.c_str());
      }
    }
    delete client;
  } catch (const Exception& E) {
    std::fprintf(stderr, "error: %s\n", StringToUtf8(E.Message).c_str());
    rc = 2;
  }
  Free(lexer);
  return rc;
}
