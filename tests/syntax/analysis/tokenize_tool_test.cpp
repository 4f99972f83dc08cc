// The tokenize driver: tokens and ranges of a file, the statistics line and the
// report of a lexer that cannot be read.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/ToolRun.h"

namespace {

std::string RunTool(const std::string& Args, int& Code) { return toolrun::RunTool("tokenize", Args, Code); }

const std::string kFile = std::string(ZEL_TEST_DATA) + "/syntax/demo.pas";

class TokenizeTool : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so a build without the tool shows skipped
  // tests instead of failed ones.
  void SetUp() override {
    if (!toolrun::ToolBuilt("tokenize")) GTEST_SKIP() << "tokenize is not built";
  }
};

TEST_F(TokenizeTool, PrintsTokensWithTypeNamesAndRanges) {
  int code;
  const std::string out = RunTool("res:PASCALSCRIPT '" + kFile + "'", code);
  EXPECT_EQ(code, 0);
  // Each token line holds start, end and type name, with the end exclusive: 5 9 is followed
  // directly by 9 10. The comparison stops before the first "35 ".
  EXPECT_EQ(out.substr(0, out.find("35 ")),
            "0 4 Identifier\n5 9 Identifier\n9 10 Symbol\n12 22 Comment\n24 27 Identifier\n28 33 Identifier\n"
            "33 34 Symbol\n");
  EXPECT_NE(out.find("\n68 71 Hex const\n71 72 Symbol\n73 82 Comment\n"), std::string::npos);
  EXPECT_NE(out.find("\nrange begin 45 87\n"), std::string::npos);
  const std::string stats = RunTool("--stats res:PASCALSCRIPT '" + kFile + "'", code);
  // The speed differs from run to run, so the text is compared up to its label.
  EXPECT_EQ(stats.substr(0, stats.find("MB/s")), "tokens 19\nranges 1\nbytes 90\n");
}

TEST_F(TokenizeTool, ALexerFileThatCannotBeReadIsAnError) {
  const std::string bad = ::testing::TempDir() + "/bad_lexer.txt";
  // The temporary stream closes the file at the end of this statement, before the tool opens it.
  // The text breaks off inside the Formats list.
  std::ofstream(bad) << "object X: TSyntAnalyzer\n  Formats = <\n";
  int code;
  EXPECT_EQ(RunTool("'" + bad + "' '" + kFile + "'", code).substr(0, 7), "error: ");
  EXPECT_EQ(code, 2);
  RunTool("res:NOSUCHLEXER '" + kFile + "'", code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(RunTool("only-one-argument", code).substr(0, 6), "usage:");
}

}  // namespace
