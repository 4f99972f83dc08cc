// With statements over variables and member expressions: writes inside reach
// the object the statement names, while plain assignments of records still copy.
#include <gtest/gtest.h>

#include "tests/script/scripter/ScripterFixture.h"

namespace {

struct TScopeCase {
  const char* Name;
  const char16_t* Body;
  const char16_t* Expected;
};

class Scopes : public ::testing::TestWithParam<TScopeCase> {};

TEST_P(Scopes, WritesReachTheNamedObject) {
  TScripterFixture f;
  // The prelude leaves a begin open and the closing end. follows the body, so a case supplies
  // statements only. O is created here because it is a class instance, while R and R2 are used
  // without creation.
  const String text = String(u"program P;\r\n"
                             u"type TIn = record X: Integer; end;\r\n"
                             u"  TOut = record Inner: TIn; Y: Integer; end;\r\n"
                             u"  TObj = class Z: Integer; Part: TIn; end;\r\n"
                             u"var R, R2: TOut; O: TObj;\r\n"
                             u"begin O := TObj.Create;\r\n") +
                      GetParam().Body + u"\r\nend.";
  EXPECT_EQ(StringToUtf8(f.Run(text)), StringToUtf8(GetParam().Expected));
}

// In the copying case R2 := R takes over X = 1, then the with writes 9 into R2 alone, giving 1 and
// 9. If the two records shared storage, both prints would give 9.
const TScopeCase Cases[] = {
    {"member_expression", u"with R.Inner do X := 5; print R.Inner.X;", u"5\n"},
    {"record_variable", u"with R do begin Y := 2; Inner.X := 3; end; print R.Y; print R.Inner.X;", u"2\n3\n"},
    {"nested_with", u"with R do with Inner do X := 7; print R.Inner.X;", u"7\n"},
    {"object_and_its_record_field", u"with O do Z := 4; with O.Part do X := 8; print O.Z; print O.Part.X;",
     u"4\n8\n"},
    {"assignment_still_copies", u"R.Inner.X := 1; R2 := R; with R2.Inner do X := 9; print R.Inner.X; print R2.Inner.X;",
     u"1\n9\n"},
};

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// limits what Name may hold.
INSTANTIATE_TEST_SUITE_P(Scripter, Scopes, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
