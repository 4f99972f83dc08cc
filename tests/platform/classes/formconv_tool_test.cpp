// The formconv driver as a user meets it: its help, a conversion there and back,
// and errors that name the problem in words (never an exception class's name).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/ToolRun.h"

namespace {

std::string RunTool(const std::string& Args, int& Code) { return toolrun::RunTool("formconv", Args, Code); }

// Binary mode keeps "\n" as one byte on each platform. The unnamed stream closes at the end of its
// statement, so the file is complete before its path is handed to the tool.
std::string Write(const std::string& Name, const std::string& Text) {
  std::string Path = ::testing::TempDir() + Name;
  std::ofstream(Path, std::ios::binary) << Text;
  return Path;
}

class FormconvTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a build without the tool reports a skip
    // and not a failure.
    if (!toolrun::ToolBuilt("formconv")) GTEST_SKIP() << "formconv is not built";
  }
};

TEST_F(FormconvTool, HelpExplainsEachModeAndAFormGoesThereAndBack) {
  int code;
  std::string Help = RunTool("--help", code);
  EXPECT_EQ(code, 0);
  for (const char* Mode : {"text2bin", "text2res", "bin2text", "roundtrip"}) EXPECT_NE(Help.find(Mode), std::string::npos);
  const std::string Text = Write("fc_form.txt", "object Form1: TForm\n  Left = 10\n  Caption = 'Hi'\nend\n");
  const std::string Bin = ::testing::TempDir() + "fc_form.bin";
  // The single quotes keep a path with spaces as one argument. In the call back to text, "-" as
  // the output sends the result to the text RunTool returns.
  RunTool("text2bin '" + Text + "' '" + Bin + "'", code);
  EXPECT_EQ(code, 0);
  std::string Back = RunTool("bin2text '" + Bin + "' -", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(Back.find("Caption = 'Hi'"), std::string::npos) << Back;
}

TEST_F(FormconvTool, ErrorsSayWhatIsWrong) {
  struct TCase {
    std::string Args, Says;
    int Code;
  };
  const std::string NotForm = Write("fc_bogus.txt", "bogus\n");
  // The expected exit codes tell two kinds of failure apart: 1 when the input cannot be read or
  // converted, 2 when the command line itself is wrong. Says is matched as a part of the output,
  // so text around it may differ.
  const TCase Cases[] = {
      {"text2bin '" + NotForm + "' -", "formconv: not a form file: expected 'object' on line 1", 1},
      {"bin2text '" + NotForm + "' -", "formconv: not a binary form stream:", 1},
      {"text2bin /nonexistent/form -", "Cannot open file \"/nonexistent/form\"", 1},
      {"frobnicate a b", "formconv: unknown mode 'frobnicate'", 2},
      {"text2bin", "a mode, an input and an output are needed", 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args);
    int code;
    std::string Out = RunTool(C.Args, code);
    EXPECT_EQ(code, C.Code);
    EXPECT_NE(Out.find(C.Says), std::string::npos) << Out;
    EXPECT_EQ(Out.find("Error:"), std::string::npos) << Out;  // EParserError: and the like
  }
}

}  // namespace
