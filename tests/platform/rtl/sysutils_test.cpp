// Integer and string helpers of SysUtils; the rectangle helpers of Types.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Types.h"

TEST(SysUtilsInt, StrToIntAcceptsThePlatformSyntax) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    Integer Value;
  } cases[] = {
      {u"0", true, 0},           {u"  42", true, 42},         {u"-17", true, -17},
      {u"+5", true, 5},          {u"$1F", true, 31},          {u"0x10", true, 16},
      {u"$FFFFFFFF", true, -1},  {u"2147483647", true, 2147483647},
      {u"-2147483648", true, INT32_MIN},
      {u"2147483648", false, 0}, {u"12 ", false, 0},          {u"", false, 0},
      {u"-", false, 0},          {u"$", false, 0},            {u"1.5", false, 0},
      {u"$100000000", false, 0}, {u"abc", false, 0},
  };
  for (const Case& c : cases) {
    Integer v = 999;
    EXPECT_EQ(TryStrToInt(c.Text, v), c.Ok) << StringToUtf8(c.Text);
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << StringToUtf8(c.Text);
    }
  }
  EXPECT_EQ(StrToIntDef(u"y1", 7), 7);
  EXPECT_EQ(StrToIntDef(u"x1F", 7), 31);
  try {
    StrToInt(u"12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"'12a' is not a valid integer value");
  }
}

TEST(SysUtilsInt, Int64Range) {
  Int64 v = 0;
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", v));
  EXPECT_TRUE(TryStrToInt64(u"$FFFFFFFFFFFFFFFF", v));
  EXPECT_EQ(v, -1);
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(Integer(-5)), u"-5");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFFFFFFFFFF");
}

TEST(SysUtilsStr, CaseAndTrim) {
  EXPECT_EQ(UpperCase(u"abc\u00e9"), u"ABC\u00e9");  // ASCII only
  EXPECT_EQ(LowerCase(u"ABC\u00c9"), u"abc\u00c9");
  EXPECT_EQ(CompareText(u"abc", u"ABD") < 0, true);
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_GT(CompareText(u"abcd", u"ABC"), 0);
  EXPECT_TRUE(SameText(u"Hello", u"hELLO"));
  EXPECT_FALSE(SameText(u"Hello", u"Hell"));
  EXPECT_LT(CompareStr(u"a", u"b"), 0);
  EXPECT_EQ(Trim(u"\t a b \r\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x "), u"  x");
  EXPECT_EQ(Trim(u"   "), u"");
}

TEST(Types, RectHelpers) {
  TRect r = Rect(10, 20, 30, 40);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 20);
  EXPECT_TRUE(PtInRect(r, Point(10, 20)));
  EXPECT_FALSE(PtInRect(r, Point(30, 25)));  // right edge is outside
  EXPECT_FALSE(PtInRect(r, Point(15, 40)));  // bottom edge is outside
  EXPECT_EQ(Bounds(5, 6, 7, 8), Rect(5, 6, 12, 14));
  TRect d;
  EXPECT_TRUE(IntersectRect(d, r, Rect(25, 35, 50, 50)));
  EXPECT_EQ(d, Rect(25, 35, 30, 40));
  EXPECT_FALSE(IntersectRect(d, r, Rect(30, 20, 40, 40)));  // touching only
  EXPECT_EQ(d, TRect{});
  EXPECT_TRUE(UnionRect(d, r, Rect(0, 0, 0, 0)));
  EXPECT_EQ(d, r);
  EXPECT_TRUE(UnionRect(d, r, Rect(0, 50, 5, 60)));
  EXPECT_EQ(d, Rect(0, 20, 30, 60));
  // Dest aliasing a source
  d = r;
  IntersectRect(d, d, Rect(0, 0, 15, 25));
  EXPECT_EQ(d, Rect(10, 20, 15, 25));
  OffsetRect(d, -10, 5);
  EXPECT_EQ(d, Rect(0, 25, 5, 30));
  InflateRect(d, 2, -1);
  EXPECT_EQ(d, Rect(-2, 26, 7, 29));
  EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 5, 10)));
  EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 2, 10)));
  EXPECT_EQ(CenterPoint(Rect(0, 0, 11, -5)), Point(5, -2));
  EXPECT_EQ(CenterPoint(Rect(INT32_MAX - 2, 0, INT32_MAX, 0)), Point(INT32_MAX - 1, 0));
  EXPECT_EQ(PointToSmallPoint(Point(70000, -1)), SmallPoint(4464, -1));
  EXPECT_EQ(SmallPointToPoint(SmallPoint(-3, 4)), Point(-3, 4));
}
