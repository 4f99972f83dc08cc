// Float to text and back: FloatToStr, FloatToStrF, StrToFloat.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/SysUtils.h"

TEST(FloatToStr, GeneralFormWith15Digits) {
  struct Case {
    Extended Value;
    const char16_t* Text;
  } cases[] = {
      {0, u"0"},
      {-0.0, u"0"},
      {1, u"1"},
      {-1.5, u"-1.5"},
      {0.1, u"0.1"},
      {1.0 / 3, u"0.333333333333333"},
      {2.0 / 3, u"0.666666666666667"},
      {1e20, u"1E20"},
      {1.5e-5, u"1.5E-5"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {123456789012345.0, u"123456789012345"},
      {1234567890123456.0, u"1.23456789012346E15"},
      {999999999999999.9, u"1E15"},
      {3.14159265358979, u"3.14159265358979"},
      {100, u"100"},
      {-1e-300, u"-1E-300"},
      {NAN, u"NAN"},
      {INFINITY, u"INF"},
      {-INFINITY, u"-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.Value), c.Text) << double(c.Value);
}

TEST(FloatToStr, HonoursDecimalSeparator) {
  DecimalSeparator = u',';
  EXPECT_EQ(FloatToStr(1.25), u"1,25");
  Extended v = 0;
  EXPECT_TRUE(TryStrToFloat(u"2,5", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_FALSE(TryStrToFloat(u"2.5", v));
  DecimalSeparator = u'.';
}

TEST(FloatToStrF, Formats) {
  struct Case {
    Extended Value;
    TFloatFormat Format;
    int Precision, Digits;
    const char16_t* Text;
  } cases[] = {
      {1234.5, ffExponent, 4, 2, u"1.235E+03"},
      {1234.5, ffExponent, 15, 3, u"1.23450000000000E+003"},
      {-0.00012, ffExponent, 3, 0, u"-1.20E-4"},
      {0, ffExponent, 3, 2, u"0.00E+00"},
      {1234.5678, ffFixed, 15, 2, u"1234.57"},
      {2.5, ffFixed, 15, 0, u"3"},
      {-2.5, ffFixed, 15, 0, u"-3"},
      {0.15, ffFixed, 15, 1, u"0.1"},   // the double 0.15 is 0.1499..94
      {0.15L, ffFixed, 15, 1, u"0.2"},  // the Extended 0.15 is 0.1500..01
      {0.15, ffFixed, 15, 2, u"0.15"},
      {-0.001, ffFixed, 15, 2, u"0.00"},
      {1e20, ffFixed, 15, 2, u"1E20"},
      {1234567.891, ffNumber, 15, 2, u"1,234,567.89"},
      {-999.999, ffNumber, 15, 2, u"-1,000.00"},
      {12.5, ffNumber, 15, 0, u"13"},
      {1234.5, ffCurrency, 15, 2, u"$1,234.50"},
      {-1234.5, ffCurrency, 15, 2, u"($1,234.50)"},
      {0.125, ffGeneral, 2, 0, u"0.13"},
      {123456, ffGeneral, 3, 0, u"1.23E5"},
      {123456, ffGeneral, 3, 2, u"1.23E05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), c.Text) << double(c.Value);
}

TEST(FloatToStrF, CurrencyLayouts) {
  const char16_t* expected[16] = {u"($1.00)", u"-$1.00", u"$-1.00", u"$1.00-", u"(1.00$)", u"-1.00$",
                                  u"1.00-$",  u"1.00$-", u"-1.00 $", u"-$ 1.00", u"1.00 $-", u"$ 1.00-",
                                  u"$ -1.00", u"1.00- $", u"($ 1.00)", u"(1.00 $)"};
  for (int i = 0; i < 16; ++i) {
    NegCurrFormat = Byte(i);
    EXPECT_EQ(FloatToStrF(-1, ffCurrency, 15, 2), expected[i]) << i;
  }
  const char16_t* pos[4] = {u"$1.00", u"1.00$", u"$ 1.00", u"1.00 $"};
  for (int i = 0; i < 4; ++i) {
    CurrencyFormat = Byte(i);
    EXPECT_EQ(FloatToStrF(1, ffCurrency, 15, 2), pos[i]) << i;
  }
  GetFormatSettings();
}

TEST(StrToFloat, Syntax) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    Extended Value;
  } cases[] = {
      {u"1.5", true, 1.5},       {u"  -2.25  ", true, -2.25}, {u".5", true, 0.5},
      {u"5.", true, 5},          {u"1e3", true, 1000},        {u"1E-2", true, 0.01L},
      {u"+7", true, 7},          {u"1e-99999", true, 0},      {u"", false, 0},
      {u".", false, 0},          {u"1e", false, 0},           {u"1e+", false, 0},
      {u"1,5", false, 0},        {u"1.5x", false, 0},         {u"1 000", false, 0},
      {u"1e99999", false, 0},    {u"--1", false, 0},          {u"NAN", false, 0},
  };
  for (const Case& c : cases) {
    Extended v = -1;
    EXPECT_EQ(TryStrToFloat(c.Text, v), c.Ok) << StringToUtf8(c.Text);
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << StringToUtf8(c.Text);
    }
  }
  try {
    StrToFloat(u"abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"'abc' is not a valid floating point value");
  }
  EXPECT_EQ(StrToFloatDef(u"?", 2.5), 2.5);
}
