// Integer and string helpers of SysUtils; the rectangle helpers of Types.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Types.h"

// Blanks may lead but not trail. Hex takes "$", "0x" or a bare "x" and may fill all 32 bits, so
// $FFFFFFFF is -1, while a decimal must fit the signed range and 2147483648 is refused.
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

// The same rules at 64 bits: the full hex pattern is -1, and one past the largest decimal is
// refused.
TEST(SysUtilsInt, Int64Range) {
  Int64 v = 0;
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", v));
  EXPECT_TRUE(TryStrToInt64(u"$FFFFFFFFFFFFFFFF", v));
  EXPECT_EQ(v, -1);
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(Integer(-5)), u"-5");
  // The argument's type picks the form; read as signed, this value would print as -1.
  EXPECT_EQ(IntToStr(size_t(18446744073709551615u)), u"18446744073709551615");
  EXPECT_EQ(IntToStr(Cardinal(4294967295u)), u"4294967295");
  // The second argument is a least number of digits and does not cut: -1 shows all 8 digits as an
  // Integer and 16 as an Int64.
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(-1), 2), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(0x123456789), 1), u"123456789");
}

TEST(SysUtilsStr, CaseAndTrim) {
  EXPECT_EQ(UpperCase(u"abc\u00e9"), u"ABC\u00e9");  // ASCII only
  EXPECT_EQ(LowerCase(u"ABC\u00c9"), u"abc\u00c9");
  EXPECT_EQ(CompareText(u"abc", u"ABD") < 0, true);
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  // When one text is the start of the other, the longer one is greater.
  EXPECT_GT(CompareText(u"abcd", u"ABC"), 0);
  EXPECT_TRUE(SameText(u"Hello", u"hELLO"));
  EXPECT_FALSE(SameText(u"Hello", u"Hell"));
  EXPECT_LT(CompareStr(u"a", u"b"), 0);
  // Tabs and line ends are trimmed like blanks; those inside stay.
  EXPECT_EQ(Trim(u"\t a b \r\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x "), u"  x");
  EXPECT_EQ(Trim(u"   "), u"");
}

TEST(Types, RectHelpers) {
  TRect r = Rect(10, 20, 30, 40);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 20);
  // The left and top edges belong to the rectangle.
  EXPECT_TRUE(PtInRect(r, Point(10, 20)));
  EXPECT_FALSE(PtInRect(r, Point(30, 25)));  // right edge is outside
  EXPECT_FALSE(PtInRect(r, Point(15, 40)));  // bottom edge is outside
  // Bounds takes a width and a height: 5 + 7 = 12 and 6 + 8 = 14.
  EXPECT_EQ(Bounds(5, 6, 7, 8), Rect(5, 6, 12, 14));
  TRect d;
  EXPECT_TRUE(IntersectRect(d, r, Rect(25, 35, 50, 50)));
  EXPECT_EQ(d, Rect(25, 35, 30, 40));
  EXPECT_FALSE(IntersectRect(d, r, Rect(30, 20, 40, 40)));  // touching only
  // Without an overlap the destination is cleared and does not keep its last value.
  EXPECT_EQ(d, TRect{});
  // An empty rectangle is left out of the union; otherwise the result would stretch to the origin.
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
  // Each side moves by the amount, so the width grows by 4, while -1 shrinks the height by 2.
  InflateRect(d, 2, -1);
  EXPECT_EQ(d, Rect(-2, 26, 7, 29));
  EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 5, 10)));
  EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 2, 10)));
  // Halves are cut toward zero: -5 / 2 gives -2.
  EXPECT_EQ(CenterPoint(Rect(0, 0, 11, -5)), Point(5, -2));
  // Adding the two edges as 32-bit integers would overflow, so the centre has to be found another
  // way.
  EXPECT_EQ(CenterPoint(Rect(INT32_MAX - 2, 0, INT32_MAX, 0)), Point(INT32_MAX - 1, 0));
  // Coordinates keep their low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(PointToSmallPoint(Point(70000, -1)), SmallPoint(4464, -1));
  EXPECT_EQ(SmallPointToPoint(SmallPoint(-3, 4)), Point(-3, 4));
}

TEST(SysUtilsStr, OneBasedRoutinesClamp) {
  EXPECT_EQ(Pos(u"x", u"abc"), 0);
  EXPECT_EQ(Pos(u"c", u"abcabc"), 3);
  // An empty text is found nowhere, and 0 is the answer for no match.
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  EXPECT_EQ(PosEx(u"c", u"abcabc", 4), 6);
  EXPECT_EQ(PosEx(u"c", u"abc", 0), 0);
  EXPECT_EQ(PosEx(u"c", u"abc", 4), 0);
  // An index below 1 counts as 1 without shortening Count, so {0, 2} still gives "ab". The largest
  // Count guards the end: index plus count would overflow 32 bits.
  struct CopyCase {
    Integer Index, Count;
    const char16_t* Result;
  } copies[] = {{1, 2, u"ab"}, {0, 2, u"ab"}, {-5, 1, u"a"}, {4, 1, u""}, {3, 10, u"c"},
                {2, -1, u""},  {2, 0, u""},  {3, 0x7FFFFFFF, u"c"}};
  for (const CopyCase& c : copies) EXPECT_EQ(Copy(u"abc", c.Index, c.Count), c.Result) << c.Index << "," << c.Count;
  EXPECT_EQ(Copy(u"", 1, 1), u"");
  // Unlike Copy, Delete does nothing for an index of 0; a Count past the end removes the rest.
  struct DeleteCase {
    Integer Index, Count;
    const char16_t* Result;
  } deletes[] = {{2, 1, u"acd"}, {0, 1, u"abcd"}, {5, 1, u"abcd"}, {3, 0, u"abcd"},
                 {3, -2, u"abcd"}, {3, 99, u"ab"}, {1, 4, u""}};
  for (const DeleteCase& c : deletes) {
    String s = u"abcd";
    Delete(s, c.Index, c.Count);
    EXPECT_EQ(s, c.Result) << c.Index << "," << c.Count;
  }
  // Insert clamps at both ends: below 1 it puts the text in front, past the end it appends.
  struct InsertCase {
    Integer Index;
    const char16_t* Result;
  } inserts[] = {{1, u"XYabc"}, {0, u"XYabc"}, {-3, u"XYabc"}, {2, u"aXYbc"}, {4, u"abcXY"}, {99, u"abcXY"}};
  for (const InsertCase& c : inserts) {
    String s = u"abc";
    Insert(u"XY", s, c.Index);
    EXPECT_EQ(s, c.Result) << c.Index;
  }
  String s = u"abc";
  Insert(u"", s, 2);
  EXPECT_EQ(s, u"abc");
  SetLength(s, 5);
  // The length is given because the added characters are zeros, at which a plain literal would
  // stop.
  EXPECT_EQ(s, String(u"abc\0\0", 5));
  SetLength(s, -1);
  EXPECT_EQ(Length(s), 0);
  EXPECT_EQ(StringOfChar(u'-', 3), u"---");
  EXPECT_EQ(StringOfChar(u'-', -3), u"");
}

TEST(SysUtilsStr, UnicodeCaseAndComparison) {
  // The sharp s has no single capital and stays, so the length does not change.
  EXPECT_EQ(AnsiUpperCase(u"stra\u00dfe \u00e9t\u00e9 \u0436"), u"STRA\u00dfE \u00c9T\u00c9 \u0416");
  EXPECT_EQ(AnsiLowerCase(u"\u00c9COLE"), u"\u00e9cole");
  EXPECT_EQ(AnsiUpperCase(u"\U00010428"), u"\U00010400");  // outside the basic plane
  EXPECT_TRUE(AnsiSameText(u"\u00c9t\u00e9", u"\u00e9T\u00c9"));
  EXPECT_EQ(AnsiCompareText(u"\u00e9a", u"\u00c9A"), 0);
  EXPECT_LT(AnsiCompareStr(u"a", u"A"), 0);  // lower case first
  EXPECT_LT(AnsiCompareStr(u"A", u"b"), 0);  // but letters before case
  EXPECT_GT(AnsiCompareStr(u"b", u"A"), 0);
  // Code values decide: 'B' is 66 and 'a' is 97.
  EXPECT_LT(CompareStr(u"B", u"a"), 0);      // ordinal
  EXPECT_LT(AnsiCompareText(u"abc", u"ABCD"), 0);
}

TEST(SysUtilsStr, ReplaceAndQuotes) {
  // Without flags only the first match is replaced, and case counts.
  EXPECT_EQ(StringReplace(u"aXbXc", u"X", u"--"), u"a--bXc");
  EXPECT_EQ(StringReplace(u"aXbXc", u"X", u"", {rfReplaceAll}), u"abc");
  EXPECT_EQ(StringReplace(u"Abc abc ABC", u"abc", u"x", {rfReplaceAll, rfIgnoreCase}), u"x x x");
  EXPECT_EQ(StringReplace(u"\u00c9t\u00e9", u"\u00e9", u"e", {rfReplaceAll, rfIgnoreCase}), u"ete");
  EXPECT_EQ(StringReplace(u"aaa", u"a", u"aa", {rfReplaceAll}), u"aaaaaa");  // no rescanning
  // An empty pattern matches nowhere, so the text comes back unchanged.
  EXPECT_EQ(StringReplace(u"abc", u"", u"x", {rfReplaceAll}), u"abc");

  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  EXPECT_EQ(AnsiQuotedStr(u"a\"b", u'"'), u"\"a\"\"b\"");
  // Without a closing quote the text is returned as it stands; anything after the closing quote is
  // dropped, so 'ab'cd gives ab.
  struct Deq {
    const char16_t* In;
    const char16_t* Out;
  } deq[] = {{u"'abc'", u"abc"}, {u"abc", u"abc"},     {u"'it''s'", u"it's"}, {u"'abc", u"'abc"},
             {u"''", u""},       {u"'ab'cd", u"ab"},   {u"", u""}};
  for (const Deq& d : deq) EXPECT_EQ(AnsiDequotedStr(d.In, u'\''), d.Out) << StringToUtf8(d.In);
  // The quoted part is taken off the front of src, which keeps the rest. Text that does not start
  // with the quote yields an empty result and stays untouched.
  String src = u"'a''b' rest";
  EXPECT_EQ(AnsiExtractQuotedStr(src, u'\''), u"a'b");
  EXPECT_EQ(src, u" rest");
  src = u"plain";
  EXPECT_EQ(AnsiExtractQuotedStr(src, u'\''), u"");
  EXPECT_EQ(src, u"plain");
}

TEST(SysUtilsStr, IdentsBreaksAndDelimiters) {
  EXPECT_TRUE(IsValidIdent(u"_a1"));
  EXPECT_FALSE(IsValidIdent(u"1a"));
  EXPECT_FALSE(IsValidIdent(u""));
  EXPECT_FALSE(IsValidIdent(u"a.b"));
  // With dots allowed, each part between them must still be an identifier, so doubled and trailing
  // dots fail below.
  EXPECT_TRUE(IsValidIdent(u"a.b", true));
  EXPECT_FALSE(IsValidIdent(u"a..b", true));
  EXPECT_FALSE(IsValidIdent(u"a.", true));
  EXPECT_FALSE(IsValidIdent(u"\u00e9"));

  // A line feed followed by a carriage return counts as one break, just as the usual pair does, so
  // d and e end up one line apart.
  EXPECT_EQ(AdjustLineBreaks(u"a\rb\nc\r\nd\n\re"), u"a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(AdjustLineBreaks(u"a\r\n\r\nb"), u"a\r\n\r\nb");
  EXPECT_EQ(AdjustLineBreaks(u"a\r\nb\rc", tlbsLF), u"a\nb\nc");

  // The break comes after the blank, which stays on the old line: "The quick " is exactly 10
  // characters.
  EXPECT_EQ(WrapText(u"The quick brown fox jumps", 10), u"The quick \r\nbrown fox \r\njumps");
  EXPECT_EQ(WrapText(u"abcdefghijkl mn", 5), u"abcdefghijkl \r\nmn");  // no break point: left long
  // Quoted text is kept whole even when it is longer than the limit.
  EXPECT_EQ(WrapText(u"say 'a b c d' now", u"\n", TSet<Char>{u' '}, 6), u"say \n'a b c d' \nnow");
  // An existing break starts the column count again.
  EXPECT_EQ(WrapText(u"ab\r\ncd ef gh", 5), u"ab\r\ncd ef \r\ngh");
  EXPECT_EQ(WrapText(u"short", 45), u"short");

  // The result is a one-based position, here that of the backslash, with 0 for none.
  EXPECT_EQ(LastDelimiter(u"/\\", u"a/b\\c"), 4);
  EXPECT_EQ(LastDelimiter(u".", u"abc"), 0);
  EXPECT_TRUE(IsDelimiter(u",;", u"a;b", 2));
  // A position past the end is false, not an error.
  EXPECT_FALSE(IsDelimiter(u",;", u"a;b", 4));
}
