// The script-semantics conversions and comparisons, over the cases where their
// answers differ from the plain Variant operations.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "script/objects/ZEL_CONVERT.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

// Pins what the script conversions and comparisons answer, each test using its own scripter; this
// helper wraps a literal as a text Variant for them. The first test goes from numbers to Booleans,
// display text and typed text, and the second covers ordering and both equalities. Some checks
// read the type tag rather than the value.
Variant Text(const char16_t* S) { return Variant(String(S)); }

TEST(ScriptConversions, ToNumberAndFriends) {
  TScripterFixture f;
  TZELBaseScripter& S = f.S;
  // EXPECT_EQ uses ==, which an IEEE NaN fails even against itself, so this relies on NaNValue
  // comparing equal to itself.
  EXPECT_EQ(ToNumber(S, Variant()).VDouble, NaNValue);
  EXPECT_EQ(ToNumber(S, Null()).VType, varByte);
  EXPECT_EQ(ToNumber(S, Text(u"abc")).VDouble, NaNValue);
  EXPECT_EQ(ToNumber(S, Variant(true)).VType, varByte);
  // "1.5" is 1.5 also where the locale's decimal separator is a comma.
  const Char saved = DecimalSeparator;
  // The separator is global, so it is put back below before other checks run.
  DecimalSeparator = u',';
  EXPECT_DOUBLE_EQ(ToNumber(S, Text(u"1.5")).VDouble, 1.5);
  EXPECT_EQ(f.S.ToStringValue(Variant(2.5)), u"2.5");
  DecimalSeparator = saved;
  // Unlike "abc", which gives NaN, this text raises.
  EXPECT_THROW(ToNumber(S, Text(u"1-2")), EConvertError);
  // Half to even; NaN and the infinities give 0.
  EXPECT_EQ(VarToInt64(ToInteger(S, Variant(2.5))), 2);
  // With 2.5 giving 2, this rules out truncation and rounding half up.
  EXPECT_EQ(VarToInt64(ToInteger(S, Variant(3.5))), 4);
  EXPECT_EQ(VarToInt64(ToInteger(S, Variant(InfinityValue))), 0);
  EXPECT_EQ(ToInt64Value(S, Variant(true)), 1);
  EXPECT_EQ(ToInt64Value(S, Null()), 0);
  EXPECT_TRUE(ToBoolean(S, Variant(NaNValue)));
  EXPECT_FALSE(ToBoolean(S, Text(u"")));
  EXPECT_FALSE(ToBoolean(S, Variant()));
  // Text is not read as a number here: "0" is true, and the empty text is false.
  EXPECT_TRUE(ToBoolean(S, Text(u"0")));
  EXPECT_EQ(f.S.ToStringValue(Variant(NaNValue)), u"NaN");
  EXPECT_EQ(f.S.ToStringValue(Variant(InfinityValue)), u"infinity");
  EXPECT_EQ(PlainValueText(S, Variant()), u"null");
  EXPECT_EQ(PlainValueText(S, Variant(true)), u"true");
  // The last argument's type picks the result's type; its value 7 plays no part.
  EXPECT_EQ(VarToInt(TextToTypedValue(S, u"42", Variant(Integer(7)))), 42);
  EXPECT_EQ(TextToTypedValue(S, u"42", Text(u"x")).VType, varString);
  EXPECT_THROW(TextToTypedValue(S, u"42", Variant(true)), TZELScriptFailure);
}

TEST(ScriptConversions, RelationsAndEquality) {
  TScripterFixture f;
  TZELBaseScripter& S = f.S;
  const auto less = [&](const Variant& A, const Variant& B) {
    Variant r;
    LessThan(S, A, B, r);
    // Undefined is tested first, because r then holds no Boolean to read.
    return IsUndefined(r) ? String(u"undefined") : String(r.VBoolean ? u"true" : u"false");
  };
  EXPECT_EQ(less(Text(u"abc"), Text(u"abd")), u"true");
  EXPECT_EQ(less(Text(u"abc"), Text(u"abc")), u"false");
  EXPECT_EQ(less(Text(u"b"), Text(u"abc")), u"false");
  EXPECT_EQ(less(Text(u"ab"), Text(u"abc")), u"true");
  EXPECT_EQ(less(Variant(NaNValue), Variant(1)), u"undefined");
  EXPECT_EQ(less(Variant(1), Text(u"2")), u"true");
  EXPECT_TRUE(LooseEquals(S, Variant(1), Text(u"1")));
  EXPECT_TRUE(LooseEquals(S, Variant(), Null()));
  EXPECT_FALSE(LooseEquals(S, Variant(NaNValue), Variant(NaNValue)));
  EXPECT_TRUE(LooseEquals(S, Variant(1), Variant(true)));
  EXPECT_TRUE(LooseEquals(S, Variant(0), Variant(false)));
  // True counts as 1 here, so 2 differs from it.
  EXPECT_FALSE(LooseEquals(S, Variant(2), Variant(true)));
  EXPECT_TRUE(LooseEquals(S, Variant(1), Variant(1.0)));
  EXPECT_FALSE(StrictEquals(S, Variant(1), Variant(1.0)));
  // Two objects of one class are loosely equal.
  TZELScriptObject* a = f.S.ScriptObjects().NewObject(nullptr, 1);
  TZELScriptObject* b = f.S.ScriptObjects().NewObject(nullptr, 1);
  // Objects compare by identity: a equals itself but not b, though both were made alike.
  EXPECT_TRUE(LooseEquals(S, a->ToValue(), a->ToValue()));
  EXPECT_FALSE(LooseEquals(S, a->ToValue(), b->ToValue()));
}

}  // namespace
