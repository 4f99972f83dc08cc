// The regex_match driver over a small Pascal file: scanning, groups,
// backward matching, modifiers and the error report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

std::string ToolPath() {
  std::array<char, 4096> buf{};
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string exe(buf.data(), n > 0 ? size_t(n) : 0);
  return exe.substr(0, exe.rfind('/')) + "/../tools/regex_match";
}

// Runs the tool; answers its output and sets Code to its exit code.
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

class RegexTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(ToolPath().c_str(), X_OK) != 0) GTEST_SKIP() << "regex_match is not built";
  }
};

TEST_F(RegexTool, ScansAndPrintsGroups) {
  int code;
  EXPECT_EQ(RunTool("-a '(\\d+)|\\$([0-9a-f]+)' '" + kFile + "'", code),
            "match 64 66\ngroup 1 64 66 42\nmatch 69 72\ngroup 2 70 72 1F\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RunTool("-p 13 '\\{[^}]*\\}' '" + kFile + "'", code), "match 13 23\n");
  EXPECT_EQ(RunTool("-p 14 '\\{' '" + kFile + "'", code), "");
  EXPECT_EQ(code, 1);
}

TEST_F(RegexTool, BackwardAndModifiers) {
  int code;
  // Backward from behind "Demo": the expression reads the text right to left.
  EXPECT_EQ(RunTool("-b -p 10 'omed' '" + kFile + "'", code), "match 6 10\n");
  EXPECT_EQ(RunTool("-m '(?-i)' -p 6 'demo' '" + kFile + "'", code), "");
  EXPECT_EQ(RunTool("-p 6 'demo' '" + kFile + "'", code), "match 6 10\n");
}

TEST_F(RegexTool, ReportsBadPatterns) {
  int code;
  EXPECT_EQ(RunTool("'a{2,1}' '" + kFile + "'", code), "error: Loop minimum must be less then loop maximum\n");
  EXPECT_EQ(code, 2);
  RunTool("'a' /nonexistent/file", code);
  EXPECT_EQ(code, 2);
}

}  // namespace
