// Float to text and back: FloatToStr, FloatToStrF, StrToFloat.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

// The value is rounded to 15 significant digits first and the notation is chosen afterwards:
// 999999999999999.9 has 15 digits before the point but rounds up to a 16th and so prints as 1E15.
// Small values stay plain down to 0.0001, and 0.00001 turns into 1E-5. Trailing zeros and the sign
// of a negative zero are dropped.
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

// Writing and parsing read the same global separator, and parsing has no fallback: with a comma
// set, "2.5" is refused.
TEST(FloatToStr, HonoursDecimalSeparator) {
  DecimalSeparator = u',';
  EXPECT_EQ(FloatToStr(1.25), u"1,25");
  Extended v = 0;
  EXPECT_TRUE(TryStrToFloat(u"2,5", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_FALSE(TryStrToFloat(u"2.5", v));
  // The separator is a global, so it must go back to the point before other tests in this process
  // format or parse numbers.
  DecimalSeparator = u'.';
}

// Halves go away from zero here, 2.5 to 3 and -2.5 to -3, unlike Round in Math, which goes to
// even. A result that rounds to zero loses its minus, so -0.001 prints as 0.00. A fixed number
// with more integer digits than Precision falls back to the general form, as 1e20 does.
TEST(FloatToStrF, Formats) {
  struct Case {
    Extended Value;
    TFloatFormat Format;
    // Precision counts significant digits. Digits means decimals for fixed, number and currency,
    // but the least number of exponent digits for exponent and general: 123456 with precision 3
    // gives 1.23E5 with Digits 0 and 1.23E05 with Digits 2.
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
  // The index is the value of NegCurrFormat, so the order of the entries must not change.
  const char16_t* expected[16] = {u"($1.00)", u"-$1.00", u"$-1.00", u"$1.00-", u"(1.00$)", u"-1.00$",
                                  u"1.00-$",  u"1.00$-", u"-1.00 $", u"-$ 1.00", u"1.00 $-", u"$ 1.00-",
                                  u"$ -1.00", u"1.00- $", u"($ 1.00)", u"(1.00 $)"};
  for (int i = 0; i < 16; ++i) {
    NegCurrFormat = Byte(i);
    EXPECT_EQ(FloatToStrF(-1, ffCurrency, 15, 2), expected[i]) << i;
  }
  // Indexed by CurrencyFormat in the same way.
  const char16_t* pos[4] = {u"$1.00", u"1.00$", u"$ 1.00", u"1.00 $"};
  for (int i = 0; i < 4; ++i) {
    CurrencyFormat = Byte(i);
    EXPECT_EQ(FloatToStrF(1, ffCurrency, 15, 2), pos[i]) << i;
  }
  // Sets the format globals anew; otherwise later currency checks, which expect "($1,234.50)",
  // would run with the last layout of the loop.
  GetFormatSettings();
}

// Blanks may surround the number but not split it, one side of the point may lack digits but not
// both, and an exponent needs a digit. Too small a number becomes 0, while too large a one is
// refused. "NAN" is refused as well, so not every text from FloatToStr can be read back.
TEST(StrToFloat, Syntax) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    // Compared exactly: "1E-2" has to give the Extended nearest to 0.01, hence the L on that row,
    // since the double 0.01 differs from it.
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
    // The value is compared for accepted texts only; what v holds after a refusal is left open.
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << StringToUtf8(c.Text);
    }
  }
  try {
    StrToFloat(u"abc");
    // Reached only when the call above returns without raising.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"'abc' is not a valid floating point value");
  }
  EXPECT_EQ(StrToFloatDef(u"?", 2.5), 2.5);
}

// A 0 forces a digit and a # shows one only if needed. Integer digits beyond the placeholders are
// still printed, at the first placeholder, so 123 in "0-0" gives 12-3. In "00.00E+00" the two
// leading zeros ask for two integer digits: 12345 becomes 12.345 with exponent 3 and rounds to
// 12.35E+03. The percent sign is plain text and does not multiply.
TEST(FormatFloat, Pictures) {
  struct Case {
    // Semicolons part the sections for positive, negative and zero. The negative section gets the
    // number without its minus, so -5 gives (5.00); if that section is empty, the first one serves
    // and the minus returns. Zero is judged after rounding: 0.001 has nothing left at two decimals
    // and takes the zero section.
    const char16_t* Format;
    Extended Value;
    const char16_t* Text;
  } cases[] = {
      {u"0.00", 1234.567, u"1234.57"},
      {u"#,##0.00", 1234567.891, u"1,234,567.89"},
      {u"#,##0", -1234.5, u"-1,235"},
      {u"0", 2.5, u"3"},
      {u"0", -2.5, u"-3"},
      {u"0.##", 1, u"1"},
      {u"0.##", 1.5, u"1.5"},
      {u"0.0#", 1.5, u"1.5"},
      {u"0.00#", 1.5, u"1.50"},
      {u"0.00#", 1.23456, u"1.235"},
      {u"#.##", 0.5, u".5"},
      {u"#", 0, u""},
      {u"000", 7, u"007"},
      {u"#00", 7, u"07"},
      {u"0-0", 123, u"12-3"},
      {u"'$'#,##0.00", 5.5, u"$5.50"},
      {u"\"x=\"0", 5, u"x=5"},
      {u"0.00E+00", 12345, u"1.23E+04"},
      {u"0.00E-00", 12345, u"1.23E04"},
      {u"0.00e-0", 0.00012345, u"1.23e-4"},
      {u"00.00E+00", 12345, u"12.35E+03"},
      {u"0.0E+0", 0, u"0.0E+0"},
      {u"0.00;(0.00)", -5, u"(5.00)"},
      {u"0.00;(0.00)", 5, u"5.00"},
      {u"0.00;(0.00);'zero'", 0, u"zero"},
      {u"0.00;(0.00);'zero'", 0.001, u"zero"},
      {u"0.00;;'zero'", -1, u"-1.00"},
      {u"0.0", -0.01, u"0.0"},  // no "-0.0"
      {u"", 1.5, u"1.5"},
      {u"0%", 50, u"50%"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Text) << StringToUtf8(c.Format) << " " << double(c.Value);
  EXPECT_EQ(FormatFloat(u"0.00", NAN), u"NAN");
  // The picture keeps ',' and '.' as its own signs whatever the globals say; only the output
  // changes, to 1.234,50.
  ThousandSeparator = u'.';
  DecimalSeparator = u',';
  EXPECT_EQ(FormatFloat(u"#,##0.00", 1234.5), u"1.234,50");
  GetFormatSettings();
}

// Precision depends on the specifier: least digits for integers, with the sign outside the count
// (-42 in "%.4d" gives -0042), a cut for strings, decimals for "%f". "%u" and "%x" read a negative
// Integer as its 32-bit pattern.
TEST(Format, Specifiers) {
  Variant vi(Integer(42)), vd(2.5), vs(String(u"var"));
  struct Case {
    const char16_t* Fmt;
    // Each star takes one argument ahead of the value, width before precision, so {8, 2, 3.14159}
    // prints 3.14 in 8 columns; a negative width aligns left. An explicit index also moves the
    // counter: in "%1:s %0:s %s" the last specifier follows index 0 and takes argument 1 again,
    // giving "b a b".
    std::vector<TVarRec> Args;
    const char16_t* Text;
  } cases[] = {
      {u"%d", {42}, u"42"},
      {u"%5d|%-5d|", {42, 42}, u"   42|42   |"},
      {u"%.4d", {-42}, u"-0042"},
      {u"%d", {Int64(-9000000000)}, u"-9000000000"},
      {u"%u", {-1}, u"4294967295"},
      {u"%x %X %.4x", {255, 255, 10}, u"FF FF 000A"},
      {u"%x", {-1}, u"FFFFFFFF"},
      {u"%s and %s", {u"a", String(u"b")}, u"a and b"},
      {u"%.2s", {u"abcdef"}, u"ab"},
      {u"[%6s][%-6s]", {u"ab", u"ab"}, u"[    ab][ab    ]"},
      {u"%s%s", {u'x', 'y'}, u"xy"},
      {u"%f", {1234.5}, u"1234.50"},
      {u"%.1f", {0.25L}, u"0.3"},
      {u"%.0f", {2.5}, u"3"},
      {u"%e", {1234.5}, u"1.23450000000000E+003"},
      {u"%.3e", {-0.00012345}, u"-1.23E-004"},
      {u"%g", {0.5}, u"0.5"},
      {u"%g", {1e20}, u"1E020"},
      {u"%n", {1234567.891}, u"1,234,567.89"},
      {u"%m", {-1234.5}, u"($1,234.50)"},
      {u"%.0m", {3.0}, u"$3"},
      {u"%1:s %0:s %s", {u"a", u"b"}, u"b a b"},
      {u"%*d", {4, 7}, u"   7"},
      {u"%-*d|", {4, 7}, u"7   |"},
      {u"%*d|", {-4, 7}, u"7   |"},
      {u"%.*f", {3, 1.0}, u"1.000"},
      {u"%*.*f", {8, 2, 3.14159}, u"    3.14"},
      {u"100%%", {}, u"100%"},
      {u"%d %s %f", {vi, vs, vd}, u"42 var 2.50"},
      {u"%s %s %.1f", {vi, vd, vi}, u"42 2.5 42.0"},  // variants serve what their value can
      {u"%s", {true}, u""},  // placeholder: replaced below
  };
  for (size_t k = 0; k + 1 < std::size(cases); ++k)
    EXPECT_EQ(Format(cases[k].Fmt, cases[k].Args), cases[k].Text) << StringToUtf8(cases[k].Fmt);
  // A pointer prints as 16 hex digits, padded with zeros.
  EXPECT_EQ(Format(u"%p", {reinterpret_cast<void*>(0x1234)}), u"0000000000001234");
  // The arguments may also be gathered at run time instead of in a braced list.
  std::vector<TVarRec> built;
  built.emplace_back(Integer(1));
  built.emplace_back(String(u"two"));
  EXPECT_EQ(Format(u"%d-%s", built), u"1-two");
}

TEST(Format, Errors) {
  // TVarRec keeps a pointer to a variant: the variants outlive the table.
  Variant vd(2.5), vx(String(u"x"));
  // Plain arguments are not converted: "%d" refuses 1.5, and "%f" and "%s" refuse 1. A variant is
  // judged by its value, so 2.5 fails for "%d" and "x" for "%f". Huge widths are refused whether
  // written out or passed through a star.
  struct Case {
    const char16_t* Fmt;
    std::vector<TVarRec> Args;
    // The missing-argument message quotes at most the first 31 characters of the format, as the
    // last row shows with its 40 digits cut short.
    const char16_t* Message;
  } cases[] = {
      {u"%d", {u"x"}, u"Format '%d' invalid or incompatible with argument"},
      {u"%d", {1.5}, u"Format '%d' invalid or incompatible with argument"},
      {u"%f", {1}, u"Format '%f' invalid or incompatible with argument"},
      {u"%s", {1}, u"Format '%s' invalid or incompatible with argument"},
      {u"%s", {true}, u"Format '%s' invalid or incompatible with argument"},
      {u"%d", {vd}, u"Format '%d' invalid or incompatible with argument"},
      {u"%f", {vx}, u"Format '%f' invalid or incompatible with argument"},
      {u"%k", {1}, u"Format '%k' invalid or incompatible with argument"},
      {u"abc%", {}, u"Format 'abc%' invalid or incompatible with argument"},
      {u"%*d", {u"x", 1}, u"Format '%*d' invalid or incompatible with argument"},
      {u"%99999999d", {1}, u"Format '%99999999d' invalid or incompatible with argument"},
      {u"%*d", {2000000, 1}, u"Format '%*d' invalid or incompatible with argument"},
      {u"%d %d", {1}, u"No argument for format '%d %d'"},
      {u"%5:d", {1}, u"No argument for format '%5:d'"},
      {u"%s", {}, u"No argument for format '%s'"},
      {u"0123456789012345678901234567890123456789 %d", {},
       u"No argument for format '0123456789012345678901234567890'"},
  };
  for (const Case& c : cases) {
    try {
      Format(c.Fmt, c.Args);
      // Not fatal, so the remaining rows still run after one format was wrongly accepted.
      ADD_FAILURE() << StringToUtf8(c.Fmt);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, c.Message);
    }
  }
}

TEST(Conversions, BoolAndCurrency) {
  // Without the second argument the result is a number, -1 or 0; with it the words are used.
  // StrToBool reads both kinds and ignores case.
  EXPECT_EQ(BoolToStr(true), u"-1");
  EXPECT_EQ(BoolToStr(false, true), u"False");
  EXPECT_TRUE(StrToBool(u"true"));
  EXPECT_FALSE(StrToBool(u"FALSE"));
  EXPECT_TRUE(StrToBool(u"-1"));
  EXPECT_FALSE(StrToBool(u"0"));
  try {
    StrToBool(u"yes");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"'yes' is not a valid boolean value");
  }
  // The raw value counts ten-thousandths, so -12345 is -1.2345.
  EXPECT_EQ(CurrToStr(Currency::FromRaw(-12345)), u"-1.2345");
  EXPECT_EQ(CurrToStr(Currency(12)), u"12");
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(12345678), ffCurrency, 2), u"$1,234.57");
  // A fifth decimal does not fit and is rounded: 1.23456 becomes 1.2346, raw 12346.
  EXPECT_EQ(StrToCurr(u"1.23456"), Currency::FromRaw(12346));
}
