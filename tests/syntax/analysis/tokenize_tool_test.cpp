// The tokenize driver: tokens and ranges of a file, the statistics line and the
// report of a lexer that cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string ToolPath() {
  std::array<char, 4096> buf{};
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string exe(buf.data(), n > 0 ? size_t(n) : 0);
  return exe.substr(0, exe.rfind('/')) + "/../tools/tokenize";
}

std::string RunTool(const std::string& Args, int& Code) {
  const std::string cmd = "'" + ToolPath() + "' " + Args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 512> buf;
  while (p && fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int status = p ? pclose(p) : -1;
  Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

const std::string kFile = std::string(ZEL_TEST_DATA) + "/syntax/demo.pas";

class TokenizeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(ToolPath().c_str(), X_OK) != 0) GTEST_SKIP() << "tokenize is not built";
  }
};

TEST_F(TokenizeTool, PrintsTokensWithTypeNamesAndRanges) {
  int code;
  const std::string out = RunTool("res:PASCALSCRIPT '" + kFile + "'", code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.substr(0, out.find("35 ")),
            "0 4 Identifier\n5 9 Identifier\n9 10 Symbol\n12 22 Comment\n24 27 Identifier\n28 33 Identifier\n"
            "33 34 Symbol\n");
  EXPECT_NE(out.find("\n68 71 Hex const\n71 72 Symbol\n73 82 Comment\n"), std::string::npos);
  EXPECT_NE(out.find("\nrange begin 45 87\n"), std::string::npos);
  const std::string stats = RunTool("--stats res:PASCALSCRIPT '" + kFile + "'", code);
  EXPECT_EQ(stats.substr(0, stats.find("MB/s")), "tokens 19\nranges 1\nbytes 90\n");
}

TEST_F(TokenizeTool, ALexerFileThatCannotBeReadIsAnError) {
  const std::string bad = ::testing::TempDir() + "/bad_lexer.txt";
  std::ofstream(bad) << "object X: TSyntAnalyzer\n  Formats = <\n";
  int code;
  EXPECT_EQ(RunTool("'" + bad + "' '" + kFile + "'", code).substr(0, 7), "error: ");
  EXPECT_EQ(code, 2);
  RunTool("res:NOSUCHLEXER '" + kFile + "'", code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(RunTool("only-one-argument", code).substr(0, 6), "usage:");
}

}  // namespace
