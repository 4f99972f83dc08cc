/*
 * Checks the StrUtils helpers by single examples that share no state, so their order is free.
 */
#include <gtest/gtest.h>

#include "platform/rtl/StrUtils.h"

TEST(StrUtils, TestsAndPieces) {
  EXPECT_TRUE(AnsiStartsStr(u"ab", u"abc"));
  EXPECT_FALSE(AnsiStartsStr(u"AB", u"abc"));
  EXPECT_TRUE(AnsiStartsText(u"AB", u"abc"));
  EXPECT_TRUE(AnsiStartsStr(u"", u"abc"));
  EXPECT_FALSE(AnsiStartsStr(u"abcd", u"abc"));
  EXPECT_TRUE(AnsiEndsStr(u"bc", u"abc"));
  EXPECT_TRUE(AnsiEndsText(u"BC", u"abc"));
  EXPECT_FALSE(AnsiEndsStr(u"abcd", u"abc"));
  EXPECT_TRUE(AnsiContainsText(u"Hello World", u"o w"));
  EXPECT_FALSE(AnsiContainsStr(u"Hello World", u"o w"));
  EXPECT_EQ(DupeString(u"ab", 3), u"ababab");
  EXPECT_EQ(DupeString(u"ab", 0), u"");
  EXPECT_EQ(ReverseString(u"abc"), u"cba");
  // The emoji is a surrogate pair; reversing single code units would swap its halves and break it.
  EXPECT_EQ(ReverseString(u"a\U0001F600b"), u"b\U0001F600a");
  EXPECT_EQ(LeftStr(u"abc", 2), u"ab");
  EXPECT_EQ(LeftStr(u"abc", 9), u"abc");
  // Counts below zero or past the end are clamped.
  EXPECT_EQ(LeftStr(u"abc", -1), u"");
  EXPECT_EQ(RightStr(u"abc", 2), u"bc");
  EXPECT_EQ(RightStr(u"abc", 9), u"abc");
  EXPECT_EQ(RightStr(u"abc", 0), u"");
  EXPECT_EQ(MidStr(u"abcde", 2, 3), u"bcd");
  // Positions start at 1, and 0 is taken as 1.
  EXPECT_EQ(MidStr(u"abcde", 0, 2), u"ab");
  EXPECT_EQ(AnsiReplaceStr(u"a-b-c", u"-", u"+"), u"a+b+c");
  EXPECT_EQ(AnsiReplaceText(u"aXbxc", u"x", u"."), u"a.b.c");
  // The search starts at position 3, but the result counts from the start of the string.
  EXPECT_EQ(PosEx(u"b", u"abab", 3), 4);
}
