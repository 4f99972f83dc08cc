// tools/zelrun driven on small programs the way a user runs it: its standard
// output, standard error and exit code.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/ToolRun.h"
#include "support/ScratchDir.h"

namespace {

using toolrun::TRunResult;

// Writes Source to a script in the scratch folder and runs zelrun on it; the captured output goes
// to the same path with .out and .err added. Name must hold no single quote, since the path is put
// between single quotes for the shell.
TRunResult RunTool(const std::string& Name, const std::string& Source) {
  const std::string file = ScratchDir() + Name;
  // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
  // closed before the tool opens it.
  std::ofstream(file) << Source;
  return toolrun::RunToolApart("zelrun", "'" + file + "'", file);
}

TEST(Zelrun, PrintsWhatTheProgramPrints) {
  TRunResult r = RunTool("hello.pas",
                         "program Hello;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do print i * 10;\n  print 'done';\nend.\n");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "10\n20\n30\ndone\n");
  EXPECT_EQ(r.Err, "");
}

TEST(Zelrun, CompileErrorWithItsPosition) {
  TRunResult r = RunTool("bad.pas", "program Bad;\nbegin\n  print 1;\n  x := ;\nend.\n");
  EXPECT_EQ(r.Code, 1);
  // The valid print 1 stands before the error, so empty output shows that nothing runs unless the
  // whole program compiles.
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("bad.pas(4,"), std::string::npos) << r.Err;
}

TEST(Zelrun, RunErrorAfterTheOutputBeforeIt) {
  TRunResult r = RunTool("div.pas", "program D;\nvar a: Integer;\nbegin\n  print 'before';\n  a := 1 div 0;\nend.\n");
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, "before\n");
  EXPECT_NE(r.Err.find("div.pas(5,"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Division by zero"), std::string::npos) << r.Err;
}

TEST(Zelrun, DeepRecursionEndsInTheScriptFailure) {
  TRunResult r = RunTool("deep.pas",
                         "program Deep;\nfunction D(k: Integer): Integer;\nbegin\n"
                         "  if k = 0 then Result := 0 else Result := 1 + D(k - 1);\nend;\n"
                         "begin\n  print D(10000);\n  print D(1000000);\nend.\n");
  EXPECT_EQ(r.Code, 1);
  // Each level adds 1, so D(10000) returns 10000 and is printed before the deeper call fails.
  EXPECT_EQ(r.Out, "10000\n");
  EXPECT_NE(r.Err.find("Stack overflow: script calls nested too deeply"), std::string::npos) << r.Err;
}

}  // namespace
