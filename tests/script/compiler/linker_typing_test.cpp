// The types the link gives results: operators over engine types combine by the
// type tables (comparisons give Boolean), a sign keeps its operand's type, an
// undeclared variable takes the type of the first value assigned to it, and
// operands that do not combine are a link error.
#include <gtest/gtest.h>

#include "tests/script/scripter/ScripterFixture.h"

namespace {

struct TTypingCase {
  const char* Name;
  const char16_t* Program;
  TZelOpcode Op;          // the first instruction of this opcode...
  Integer ExpectedType;   // ...has a result of this type
};

class LinkTyping : public ::testing::TestWithParam<TTypingCase> {};

TEST_P(LinkTyping, ResultTypes) {
  TScripterFixture f;
  f.Add(u"1", GetParam().Program);
  ASSERT_TRUE(f.S.CompileScript()) << StringToUtf8(f.S.LastErrorText());
  TZELCode& C = *f.S.Code();
  Integer res = 0;
  for (Integer i = 1; i <= C.Card && !res; ++i)
    if (C.Item(i).Op == GetParam().Op) res = C.Item(i).Res;
  ASSERT_GT(res, 0);
  EXPECT_EQ(f.S.SymbolTable()->TypeOf(res), GetParam().ExpectedType) << StringToUtf8(C.Disassemble());
}

#define VARS u"program P; var i, j, k: Integer; d, e: Double; s, t: String; b: Boolean;\r\n"

const TTypingCase TypingCases[] = {
    {"integer_sum", VARS u"begin k := 1; i := 2; print i + k * 2; end.", OP_PLUS, typeINTEGER},
    {"integer_and_double", VARS u"begin i := 1; d := 2; print i + d; end.", OP_PLUS, typeDOUBLE},
    {"comparison_is_boolean", VARS u"begin i := 1; d := 2; print i < d; end.", OP_LT, typeBOOLEAN},
    {"strings_concatenate", VARS u"begin s := 'a'; t := 'b'; print s + t; end.", OP_PLUS, typeSTRING},
    {"sign_keeps_type", VARS u"begin d := 2; print -d; end.", OP_MINUS_UNARY, typeDOUBLE},
};

INSTANTIATE_TEST_SUITE_P(Linker, LinkTyping, ::testing::ValuesIn(TypingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A declared variable keeps its type whatever is assigned; an undeclared one
// takes the type of its first value, and a later value must be compatible.
TEST(LinkTyping, VariablesAndTheirFirstValue) {
  auto typeOf = [](TScripterFixture& F, const String& Name) {
    TZELSymbolTable& T = *F.S.SymbolTable();
    for (Integer id = 1; id <= T.Count(); ++id)
      if (T.Kind(id) == KindVAR && T.NameText(id) == Name) return T.TypeOf(id);
    return Integer(-1);
  };
  TScripterFixture declared;
  EXPECT_EQ(StringToUtf8(declared.Run(u"program P; var v: Variant; begin v := 'a'; v := 1; print v; end.")), "1\n");
  EXPECT_EQ(typeOf(declared, u"v"), typeVARIANT);

  TScripterFixture undeclared;
  EXPECT_EQ(StringToUtf8(undeclared.Run(u"program P;\r\n{$DEFINE DECLARE_OFF}\r\nbegin x := 'a'; x := x + 'b'; print x; end.")),
            "ab\n");
  EXPECT_EQ(typeOf(undeclared, u"x"), typeSTRING);

  // Made by a constructor: the class.
  TScripterFixture made;
  EXPECT_EQ(StringToUtf8(made.Run(u"program P;\r\n{$DEFINE DECLARE_OFF}\r\ntype TA = class X: Integer; end;\r\n"
                                  u"begin o := TA.Create; o.X := 3; print o.X; end.")),
            "3\n");
  ASSERT_GT(made.S.GetMemberId(u"P.TA"), 0);
  EXPECT_EQ(typeOf(made, u"o"), made.S.GetMemberId(u"P.TA"));

  TScripterFixture mixed;
  EXPECT_EQ(StringToUtf8(mixed.Run(u"program P;\r\n{$DEFINE DECLARE_OFF}\r\nbegin x := True; x := 'text'; end.")),
            "error: Incompatible types @3");
}

TEST(LinkTyping, OperandsThatDoNotCombine) {
  TScripterFixture f;
  EXPECT_EQ(StringToUtf8(f.Run(u"program P; var b: Boolean; d: Double;\r\nbegin b := True; d := 1; print b * d; end.")),
            "error: Incompatible types BOOLEAN and DOUBLE @2");
}

}  // namespace
