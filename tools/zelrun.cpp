// zelrun FILE.pas [args]: compiles and runs one Pascal script with the scripter.
// What the script prints goes to standard output, one line per PRINT; write and
// writeln reach standard output through the scripter's OnPrint (the line break
// writeln sends as its own text becomes a line feed); read and readln read
// standard input. A compile
// or run error goes to standard error as "FILE(line,col): message" and the exit
// code is 1. The arguments after the file name are the scripter's host parameters
// "ParamCount" and "ParamStr1".."ParamStrN".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "script/scripter/ZEL_SCRIPTER.h"

void InitScriptUnits();

namespace {
std::string ToUtf8(const String& S) {
  AnsiString a = StringToUtf8(S);
  return std::string(a.begin(), a.end());
}

// PRINT gives whole lines; OnPrint carries the library's console text as it is.
class TRunScripter : public TZelScripter {
 public:
  void DoPrint(const String& Text) override {
    std::string t = ToUtf8(Text);
    std::fwrite(t.data(), 1, t.size(), stdout);
    std::fputc('\n', stdout);
  }
};
}  // namespace

int main(int argc, char** argv) {
  // Started with standard input closed, descriptor 0 is held by a descriptor
  // that cannot be read: a file opened later must not stand in for the input
  // the script reads.
  if (fcntl(0, F_GETFD) == -1) open("/dev/null", O_WRONLY);
  if (argc < 2) {
    std::fprintf(stderr, "usage: zelrun FILE.pas [args]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zelrun: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  InitScriptUnits();
  int rc = 0;
  {
    TRunScripter scripter;
    const std::string file = argv[1];
    scripter.OnPrint = [](TZelScripter&, const String& S) {
      std::string t = S == u"\r\n" ? std::string("\n") : ToUtf8(S);
      std::fwrite(t.data(), 1, t.size(), stdout);
    };
    scripter.OnShowError = [&](TZelScripter& S) {
      const TZELError& e = S.Error();
      std::fprintf(stderr, "%s(%d,%d): %s\n", file.c_str(), int(e.LineNumber), int(e.Position + 1),
                   ToUtf8(e.Description).c_str());
    };
    for (int i = 2; i < argc; ++i)
      scripter.Params()->Put(u"ParamStr" + IntToStr(i - 1), Variant(Utf8ToString(argv[i])));
    scripter.Params()->Put(u"ParamCount", Variant(Integer(argc - 2)));
    try {
      String dir = ExtractFilePath(Utf8ToString(file));
      if (!dir.empty()) scripter.SearchPathes.push_back(dir);
      scripter.CreateModule(u"1");
      scripter.AppendSource(u"1", Utf8ToString(buf.str()));
      scripter.Error().FileName = Utf8ToString(file);
      scripter.RunScript();
      if (scripter.IsError()) rc = 1;
    } catch (const Exception& E) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), ToUtf8(E.Message).c_str());
      rc = 1;
    }
  }
  std::fflush(stdout);
  FinalizeUnits();
  return rc;
}
