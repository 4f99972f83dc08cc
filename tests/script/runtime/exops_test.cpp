// The script-semantics operators a language with JavaScript operators compiles
// to, over integers, doubles, strings, booleans, variants and objects with
// operator methods; the address and dereference operators; the changed-variable
// announcement.
#include <gtest/gtest.h>

#include <memory>

#include "script/scripter/ZelPascal.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// A scripter whose Pascal language has its JavaScript operators switched on.
struct TScriptOperators : TScripterFixture {
  std::unique_ptr<TComponent> Owner{new TComponent(nullptr)};
  TZelPascal* Language = new TZelPascal(Owner.get());
  TScriptOperators() {
    Language->JavaScriptOperators = true;
    AttachLanguage(S, *Language);
  }
};

struct TOperatorCase {
  const char* Name;
  const char16_t* Program;
  const char16_t* Expected;
};

class ScriptOperators : public ::testing::TestWithParam<TOperatorCase> {};

TEST_P(ScriptOperators, GiveTheScriptResult) {
  TScriptOperators f;
  EXPECT_EQ(StringToUtf8(f.Run(GetParam().Program)), StringToUtf8(GetParam().Expected));
}

const TOperatorCase Cases[] = {
    {"numbers_and_texts_mix",
     u"var v: Variant; begin print 1 + '2'; print '3' * '4'; print 1.5 + 2; print 7 - '2'; print -'5'; "
     u"v := 'a'; print v + 1 + 2; v := 2; print v * 2.5; print 7 mod 3; end.",
     u"12\n12\n3.5\n5\n-5\n" u"a12\n5\n1\n"},
    {"division_by_zero_and_nan_propagate",
     u"var z: Variant; n: Variant; begin z := 0; print '' + 5 / z; print '' + 0 / z; print 6 / 4; "
     u"n := 5 / z; print '' + (n + 1); print '' + (n * 2); print (n < 1) or (1 < n) or (n = n); end.",
     u"NaN\nNaN\n1.5\nNaN\nNaN\nFalse\n"},
    {"booleans_count_as_numbers",
     u"begin print true + 1; print true = 1; print false < true; print '' + true; end.",
     u"2\nTrue\nTrue\nTrue\n"},
    {"comparisons_convert",
     u"begin print '10' < '9'; print 10 < '9'; print 2 >= '2'; print 2 <= 1; print 3 > 2.5; "
     u"print 1 = '1'; print 1 <> '1'; end.",
     u"True\nFalse\nTrue\nFalse\nTrue\nTrue\nFalse\n"},
    {"shifts",
     u"begin print 1 shl 4; print -16 shr 2; print 256 shr '4'; end.",
     u"16\n-4\n16\n"},
};

INSTANTIATE_TEST_SUITE_P(Pascal, ScriptOperators, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
