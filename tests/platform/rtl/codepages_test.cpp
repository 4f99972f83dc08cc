// Code-page conversions, lead bytes, character sets, byte-order marks, classes.
#include <gtest/gtest.h>

#include "platform/rtl/CodePages.h"

namespace {
// Takes ints so that values above 0x7F fit in a braced list without a narrowing error. Each one is
// appended as a single char, so a zero in {0x61, 0x00} stays in the string instead of ending it.
AnsiString Bytes(std::initializer_list<int> B) {
  AnsiString s;
  for (int b : B) s += char(b);
  return s;
}
}  // namespace

TEST(CodePages, Windows1252) {
  // Every byte value in order, so byte b lands at index b and u[0x80] below is what byte 0x80
  // became.
  AnsiString all;
  for (int b = 0; b < 256; ++b) all += char(b);
  String u = AnsiToString(all);
  // An ASSERT, because the indexing below would run past the end of a shorter string.
  ASSERT_EQ(u.size(), 256u);
  EXPECT_EQ(u[0x80], u'\u20AC');
  EXPECT_EQ(u[0x81], u'\u0081');  // unassigned bytes keep their number
  EXPECT_EQ(u[0x9F], u'\u0178');
  EXPECT_EQ(u[0xE9], u'\u00E9');
  // Starts true, so the EXPECT_FALSE below also proves that a clean conversion writes the flag.
  bool lossy = true;
  EXPECT_EQ(StringToAnsi(u, CP_ACP, &lossy), all);  // every byte round-trips
  EXPECT_FALSE(lossy);
  // U+1F600 is two UTF-16 units but gives one '?', so five units come out as four bytes.
  EXPECT_EQ(StringToAnsi(u"a\u0416\U0001F600b", 1252, &lossy), "a??b");
  EXPECT_TRUE(lossy);
}

TEST(CodePages, IconvPages) {
  // Cyrillic in 1251
  String ru = u"\u041F\u0440\u0438\u0432\u0435\u0442";
  AnsiString b1251 = StringToAnsi(ru, 1251);
  // Comparing the bytes as well as the round trip catches a table that is wrong in the same way in
  // both directions.
  EXPECT_EQ(b1251, Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}));
  EXPECT_EQ(AnsiToString(b1251, 1251), ru);
  // Japanese in 932 with lead bytes
  String jp = u"\u65E5\u672C a";
  AnsiString b932 = StringToAnsi(jp, 932);
  // The two kanji take two bytes each, the space and the a one. The trail byte 0x7B is '{' in
  // ASCII, so decoding has to consume pairs and cannot judge each byte by itself.
  EXPECT_EQ(b932, Bytes({0x93, 0xFA, 0x96, 0x7B, 0x20, 0x61}));
  EXPECT_EQ(AnsiToString(b932, 932), jp);
  EXPECT_EQ(AnsiToString(b932, CharsetToCodePage(SHIFTJIS_CHARSET)), jp);
  bool lossy = false;
  EXPECT_EQ(StringToAnsi(u"\u0416x", 932, &lossy), StringToAnsi(u"\u0416", 932) + "x");
  // A letter missing from the page becomes '?', not a lookalike such as plain e.
  EXPECT_EQ(StringToAnsi(u"\u00E9", 1251, &lossy), "?");
  EXPECT_TRUE(lossy);
  // A lone lead byte at the end is not a character.
  EXPECT_EQ(AnsiToString(Bytes({0x61, 0x93}), 932), u"a?");
  for (Cardinal cp : {936u, 949u, 950u, 1250u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 874u, 437u, 1361u})
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
  EXPECT_EQ(AnsiToString(StringToAnsi(u"\u4E2D\u6587", 936), 936), u"\u4E2D\u6587");
  EXPECT_EQ(AnsiToString(StringToAnsi(u"\uD55C\uAE00", 949), 949), u"\uD55C\uAE00");
  // 1252 has U+201A at 0x82, so a silent fallback to the default page would show here.
  EXPECT_EQ(AnsiToString(Bytes({0x82}), 437), u"\u00E9");
  // An unknown code page keeps ASCII only.
  EXPECT_FALSE(IsValidCodePage(4));
  // Conversion with an unknown page does not fail: 0x61 passes and everything above ASCII turns
  // into '?', in both directions.
  EXPECT_EQ(StringToAnsi(u"a\u00E9", 4, &lossy), "a?");
  EXPECT_EQ(AnsiToString(Bytes({0x61, 0xE9}), 4), u"a?");
  // UTF-8 and the symbol page
  EXPECT_EQ(StringToAnsi(u"\u00E9", CP_UTF8), "\xC3\xA9");
  EXPECT_EQ(AnsiToString("\xC3\xA9", CP_UTF8), u"\u00E9");
  // The symbol page adds 0xF000 to the byte: 0x41 becomes U+F041, and the way back takes it off
  // again.
  EXPECT_EQ(AnsiToString(Bytes({0x41}), CP_SYMBOL), u"\uF041");
  EXPECT_EQ(StringToAnsi(u"\uF041", CP_SYMBOL), "A");
}

TEST(CodePages, LeadBytes) {
  // Many rows sit on the edge of a range. In 932 lead bytes run from 0x81 to 0x9F and from 0xE0 to
  // 0xFC, so 0xA0 and 0xFD are refused; 1361 has a gap at 0xD4. The single-byte pages have none,
  // even for values that lead in 932.
  struct Case {
    Cardinal CP;
    int Byte;
    bool Lead;
  } cases[] = {{932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false}, {932, 0xE0, true},  {932, 0xFC, true},
               {932, 0xFD, false}, {932, 0x41, false}, {936, 0x81, true},  {936, 0xFE, true},  {936, 0xFF, false},
               {949, 0x80, false}, {950, 0xA4, true},  {1361, 0x84, true}, {1361, 0xD4, false}, {1361, 0xD8, true},
               {1361, 0xF9, true}, {1361, 0xFA, false}, {1252, 0x81, false}, {1251, 0xE0, false}};
  for (const Case& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(c.CP, Byte(c.Byte)), c.Lead) << c.CP << " " << c.Byte;
  EXPECT_FALSE(IsDBCSLeadByte(0x81));  // the default page is 1252
  // A global that the calls without an explicit page read each time. It must go back to 1252
  // before the test ends, since Windows1252 above relies on that default; the checks in between
  // are EXPECTs, so a failure does not skip the reset.
  DefaultAnsiCodePage = 932;
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  EXPECT_EQ(CodePageMaxCharSize(CP_ACP), 2);
  DefaultAnsiCodePage = 1252;
  EXPECT_EQ(CodePageMaxCharSize(CP_ACP), 1);
  EXPECT_EQ(CodePageMaxCharSize(CP_UTF8), 4);
}

TEST(CodePages, Charsets) {
  struct Case {
    Byte Charset;
    Cardinal CP;
  } cases[] = {{ANSI_CHARSET, 1252},     {DEFAULT_CHARSET, 1252},  {SYMBOL_CHARSET, 42},   {MAC_CHARSET, 10000},
               {SHIFTJIS_CHARSET, 932},  {HANGEUL_CHARSET, 949},   {JOHAB_CHARSET, 1361},  {GB2312_CHARSET, 936},
               {CHINESEBIG5_CHARSET, 950}, {GREEK_CHARSET, 1253},  {TURKISH_CHARSET, 1254}, {VIETNAMESE_CHARSET, 1258},
               {HEBREW_CHARSET, 1255},   {ARABIC_CHARSET, 1256},   {BALTIC_CHARSET, 1257}, {RUSSIAN_CHARSET, 1251},
               {THAI_CHARSET, 874},      {EASTEUROPE_CHARSET, 1250}, {OEM_CHARSET, 437}};
  for (const Case& c : cases) EXPECT_EQ(CharsetToCodePage(c.Charset), c.CP) << int(c.Charset);
  // With the default at 1252 the table cannot tell these two charsets apart. Moving it shows that
  // DEFAULT_CHARSET follows the setting while ANSI_CHARSET stays at 1252.
  DefaultAnsiCodePage = 1251;
  EXPECT_EQ(CharsetToCodePage(DEFAULT_CHARSET), 1251u);
  EXPECT_EQ(CharsetToCodePage(ANSI_CHARSET), 1252u);
  DefaultAnsiCodePage = 1252;
}

TEST(CodePages, Utf16AndBOM) {
  String s = u"a\u00E9\U0001F600";
  AnsiString le = StringToUtf16LEBytes(s), be = StringToUtf16BEBytes(s);
  // The text starts at byte 0, so neither form writes a byte-order mark.
  EXPECT_EQ(le.substr(0, 4), Bytes({0x61, 0x00, 0xE9, 0x00}));
  EXPECT_EQ(be.substr(0, 4), Bytes({0x00, 0x61, 0x00, 0xE9}));
  EXPECT_EQ(Utf16LEBytesToString(le), s);
  EXPECT_EQ(Utf16BEBytesToString(be), s);
  EXPECT_EQ(Utf16LEBytesToString(le + "x"), s);  // odd last byte ignored
  struct Case {
    AnsiString Data;
    TBOMKind Kind;
    size_t Len;
  } cases[] = {{Bytes({0xFF, 0xFE, 0x61, 0}), bomUTF16LE, 2}, {Bytes({0xFE, 0xFF}), bomUTF16BE, 2},
               {Bytes({0xEF, 0xBB, 0xBF, 0x61}), bomUTF8, 3},  {Bytes({0xEF, 0xBB, 0x41}), bomNone, 0},
               {Bytes({0xFF}), bomNone, 0},                    {AnsiString(), bomNone, 0}};
  for (const Case& c : cases) {
    // Starts at 99 so that the bomNone rows prove the length is set to 0 when no mark is found.
    size_t len = 99;
    EXPECT_EQ(DetectBOM(c.Data.data(), c.Data.size(), &len), c.Kind);
    EXPECT_EQ(len, c.Len);
  }
  EXPECT_EQ(BOMBytes(bomUTF8), Bytes({0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(BOMBytes(bomNone), "");
}

TEST(CodePages, CharacterClasses) {
  EXPECT_TRUE(IsCharAlpha(u'a'));
  EXPECT_TRUE(IsCharAlpha(u'\u00E9'));
  EXPECT_TRUE(IsCharAlpha(u'\u0416'));
  EXPECT_TRUE(IsCharAlpha(u'\u4E2D'));
  EXPECT_FALSE(IsCharAlpha(u'1'));
  EXPECT_FALSE(IsCharAlpha(u'_'));
  EXPECT_TRUE(IsCharAlphaNumeric(u'1'));
  EXPECT_FALSE(IsCharAlphaNumeric(u' '));
  EXPECT_TRUE(IsCharUpper(u'\u00C9'));
  EXPECT_FALSE(IsCharUpper(u'\u00E9'));
  EXPECT_TRUE(IsCharLower(u'\u00E9'));
  EXPECT_FALSE(IsCharLower(u'1'));
  EXPECT_EQ(CharUpper(u'\u00E9'), u'\u00C9');
  EXPECT_EQ(CharLower(u'\u0416'), u'\u0436');
  EXPECT_EQ(CharUpper(u'1'), u'1');
  EXPECT_EQ(CharUpper(Char(0xD801)), Char(0xD801));  // half a pair stays
  // The string form works on whole code points: the pair for U+10428 becomes the pair for U+10400,
  // which the single Char form cannot do with one half.
  EXPECT_EQ(CharUpper(String(u"abc\u00E9\U00010428")), u"ABC\u00C9\U00010400");
  EXPECT_EQ(CharLower(String(u"ABC\u00C9")), u"abc\u00E9");
}
