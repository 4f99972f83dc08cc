// A run-time error inside a static array's element access is reported at the
// statement that reached the array, not in the accessor code the compiler made.
#include <gtest/gtest.h>

#include "tests/script/scripter/ScripterFixture.h"

namespace {

TEST(StaticArrayErrors, AreReportedAtTheStatementWithItsText) {
  struct TCase {
    const char16_t* Statement;
    const char16_t* Line;
  } cases[] = {
      {u"a[i] := 7;", u"  a[i] := 7;"},
      {u"print a[0];", u"  print a[0];"},
      {u"m[2, 0] := 'x';", u"  m[2, 0] := 'x';"},
  };
  for (const TCase& c : cases) {
    TScripterFixture f;
    const String program = String(u"program P;\r\nvar a: array[1..3] of Integer;\r\n    m: array[0..1, 0..1] of String;\r\n"
                                  u"    i: Integer;\r\nbegin\r\n  i := 2; a[i] := 5; m[1, 1] := 'y';\r\n  i := 10;\r\n  ") +
                           c.Statement + u"\r\nend.";
    EXPECT_EQ(StringToUtf8(f.Run(program)), "error: Range check error @8") << StringToUtf8(c.Statement);
    EXPECT_EQ(f.S.Error().Line, c.Line);
    // The character position lies on that line of the module's text.
    const Integer lineStart = Integer(program.find(c.Line));
    EXPECT_GE(f.S.Error().TextPosition, lineStart);
    EXPECT_LE(f.S.Error().TextPosition, lineStart + Integer(String(c.Line).size()));
  }
}

TEST(StaticArrayErrors, ACaughtErrorLeavesTheRunGoingAndAnErrorInARoutineNamesItsLine) {
  TScripterFixture f;
  EXPECT_EQ(StringToUtf8(f.Run(u"program P;\r\nvar a: array[1..3] of Integer;\r\n"
                               u"procedure Put(I: Integer);\r\nbegin\r\n  a[I] := I;\r\nend;\r\n"
                               u"begin\r\n  try Put(4); except print 'caught'; end;\r\n  Put(3); print a[3];\r\n"
                               u"  Put(0);\r\nend.")),
            "error: Range check error @5");
  EXPECT_EQ(StringToUtf8(f.Out), "caught\n3\n");
}

}  // namespace
