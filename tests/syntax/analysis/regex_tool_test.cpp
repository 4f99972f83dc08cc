// The regex_match driver over a small Pascal file: scanning, groups,
// backward matching, modifiers and the error report.
#include <gtest/gtest.h>

#include <string>

#include "support/ToolRun.h"

namespace {

// Runs the built regex_match program on a sample file and compares its printed output and its exit
// code, which comes back through Code. The tests pin three codes: 0 for a match or for help, 1 for
// no match and 2 for a bad call, pattern or file.
std::string RunTool(const std::string& Args, int& Code) { return toolrun::RunTool("regex_match", Args, Code); }

// The positions expected below belong to this file's exact contents; an edit near its top shifts
// them.
const std::string kFile = std::string(ZEL_TEST_DATA) + "/syntax/demo.pas";

class RegexTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // A build without the tool skips these tests instead of failing them.
    if (!toolrun::ToolBuilt("regex_match")) GTEST_SKIP() << "regex_match is not built";
  }
};

TEST_F(RegexTool, ScansAndPrintsGroups) {
  int code;
  // The end is the position behind the match, so "42" is 64 to 66. Only the group that took part
  // is printed: the second match lists group 2 alone, starting at 70 because the "$" at 69 is
  // outside it. "1F" fits [0-9a-f] because case is ignored by default.
  EXPECT_EQ(RunTool("-a '(\\d+)|\\$([0-9a-f]+)' '" + kFile + "'", code),
            "match 64 66\ngroup 1 64 66 42\nmatch 69 72\ngroup 2 70 72 1F\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RunTool("--at 13 '\\{[^}]*\\}' '" + kFile + "'", code), "match 13 23\n");
  // --at demands a match starting exactly there, so one position past the brace finds nothing.
  EXPECT_EQ(RunTool("--at 14 '\\{' '" + kFile + "'", code), "");
  EXPECT_EQ(code, 1);
  // Without a position it searches the file for the first match, as grep does;
  // -p only says where the search starts.
  EXPECT_EQ(RunTool("'\\{[^}]*\\}' '" + kFile + "'", code), "match 13 23\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RunTool("-p 2 '\\{[^}]*\\}' '" + kFile + "'", code), "match 13 23\n");
}

TEST_F(RegexTool, BackwardAndModifiers) {
  int code;
  // Backward from behind "Demo": the expression reads the text right to left.
  EXPECT_EQ(RunTool("-b --at 10 'omed' '" + kFile + "'", code), "match 6 10\n");
  // The file has "Demo" at 6. Both spellings of the modifier switch off the default of ignoring
  // case, so "demo" fails here and matches in the last call.
  EXPECT_EQ(RunTool("-m '(?-i)' --at 6 'demo' '" + kFile + "'", code), "");
  EXPECT_EQ(RunTool("-m -i --at 6 'demo' '" + kFile + "'", code), "");
  EXPECT_EQ(RunTool("--at 6 'demo' '" + kFile + "'", code), "match 6 10\n");
}

TEST_F(RegexTool, ReportsBadPatterns) {
  int code;
  // The minimum of 2 is above the maximum of 1. The message is compared to the letter, so
  // rewording it in the tool breaks this test.
  EXPECT_EQ(RunTool("'a{2,1}' '" + kFile + "'", code), "error: Loop minimum must be less then loop maximum\n");
  EXPECT_EQ(code, 2);
  RunTool("'a' /nonexistent/file", code);
  EXPECT_EQ(code, 2);
}

TEST_F(RegexTool, RefusesBadOptionValuesAndFilesThatAreNot) {
  // Says need only occur somewhere in the output, because the usage text is printed along with it.
  // "3x" must be refused whole and not read as 3, and 0 is refused because positions start at 1.
  struct TCase {
    std::string Args, Says;
  };
  const TCase Cases[] = {
      {"-p abc a '" + kFile + "'", "-p takes a position (a whole number from 1), not 'abc'"},
      {"--at 0 a '" + kFile + "'", "--at takes a position (a whole number from 1), not '0'"},
      {"-p 3x a '" + kFile + "'", "not '3x'"},
      {"-m zzz a '" + kFile + "'", "-m takes modifier letters such as (?i-x) (i r s g m x), not 'zzz'"},
      {"-p 100000 a '" + kFile + "'", "past the end of the text"},
      {"-p 2 --at 3 a '" + kFile + "'", "give one start"},
      {"-q a '" + kFile + "'", "unknown option '-q'"},
      {"-p", "-p needs a value"},
      {"a '" + std::string(ZEL_TEST_DATA) + "'", "is a directory, not a file"},
      {"a /nonexistent/file", "cannot read /nonexistent/file: No such file or directory"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args);
    int code;
    std::string Out = RunTool(C.Args, code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(Out.find(C.Says), std::string::npos) << Out;
    EXPECT_NE(Out.find("usage: regex_match"), std::string::npos);
  }
  int code;
  // Asking for help prints the options too, but counts as success.
  EXPECT_NE(RunTool("--help", code).find("--at POS"), std::string::npos);
  EXPECT_EQ(code, 0);
}

}  // namespace
