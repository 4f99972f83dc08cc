// String, coding and character-class utilities of the editor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/classes/Streams.h"
#include "syntax/analysis/vqStrUtils.h"

namespace {

// Checks the editor's text helpers: codings and their signatures, byte types, character classes,
// case, plain search, line counting and the clipboard. StreamOf supplies a memory stream set back
// to its start, which the caller has to free, and PutRaw places chosen ANSI and Unicode forms on
// the clipboard. Text positions are 1-based, but the line starts from CountLines count from 0. The
// clipboard steps build on one another, since each finds what the previous one left there.
TMemoryStream* StreamOf(const AnsiString& Bytes) {
  auto* m = new TMemoryStream;
  if (!Bytes.empty()) m->Write(Bytes.data(), Integer(Bytes.size()));
  m->SetPosition(0);
  return m;
}

TEST(StrUtils, DetectCodingConsumesOnlyASignature) {
  const struct {
    AnsiString Bytes;
    Byte Coding;
    Int64 PosAfter;
  } rows[] = {
      {"\xFF\xFE" "a", tcUnicodeLE, 2}, {"\xFE\xFF", tcUnicodeBE, 2}, {"\xEF\xBB\xBF" "x", tcUTF8, 3},
      {"\xEF\xBB\x41", tcAnsi, 0},       {"\xEF", tcAnsi, 0},            {"ab", tcAnsi, 0},
  };
  for (const auto& r : rows) {
    std::unique_ptr<TMemoryStream> m(StreamOf(r.Bytes));
    EXPECT_EQ(DetectCoding(m.get()), r.Coding);
    // The position shows whether the signature was consumed: 2 or 3 bytes for a complete one, and
    // back to 0 for EF BB 41, which only begins like that of UTF-8.
    EXPECT_EQ(m->GetPosition(), r.PosAfter);
  }
}

TEST(StrUtils, WriteAndReadText) {
  // Chosen for their widths: 1, 2, 3 and 3 bytes in UTF-8. In the ANSI row the first three take
  // one byte each and the last has no code there, so it becomes "?".
  const String text = u"A\u00e9\u20ac\u4e2d";
  const struct {
    Byte Coding;
    AnsiString Bytes;
  } rows[] = {
      {tcAnsi, "A\xE9\x80?"},
      {tcUnicodeLE, AnsiString("A\0\xE9\0\xAC\x20\x2D\x4E", 8)},
      {tcUnicodeBE, AnsiString("\0A\0\xE9\x20\xAC\x4E\x2D", 8)},
      {tcUTF8, "A\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.Coding));
    TMemoryStream m;
    WriteText(text, &m, r.Coding, 1, 0);
    EXPECT_EQ(AnsiString(static_cast<const char*>(m.Memory()), size_t(m.GetSize())), r.Bytes);
    // Writing left the position at the end, so without this step there would be nothing to read.
    m.SetPosition(0);
    String back;
    ASSERT_TRUE(ReadText(back, &m, r.Coding, 1, 0));
    EXPECT_EQ(back, r.Coding == tcAnsi ? String(u"A\u00e9\u20ac?") : text);
  }
  // UTF-16 of a 5-byte remainder reads two characters.
  std::unique_ptr<TMemoryStream> odd(StreamOf(AnsiString("a\0b\0c", 5)));
  String s;
  ASSERT_TRUE(ReadText(s, odd.get(), tcUnicodeLE, 1, 0));
  EXPECT_EQ(s, u"ab");
  // A code page of its own for coding 0; the Greek character set.
  TMemoryStream g;
  WriteText(u"\u03a9", &g, tcAnsi, 161, 0);
  EXPECT_EQ(AnsiString(static_cast<const char*>(g.Memory()), 1), "\xD9");
  String w = u"\x0102";
  SwapByteOrder(w);
  EXPECT_EQ(w, u"\x0201");
}

TEST(StrUtils, ByteTypesOfADoubleByteCodePage) {
  // Shift-JIS: 0x82 leads a two-byte character.
  const AnsiString s = "a\x82\xA0\x82\x82";
  // Positions are 1-based; 0 is a single byte, 1 a lead byte and 2 a trail byte. The value 0x82
  // occurs in both roles, so a byte can be judged only from those before it.
  EXPECT_EQ(ByteTypeCP(s, 1, 932), 0);
  EXPECT_EQ(ByteTypeCP(s, 2, 932), 1);
  EXPECT_EQ(ByteTypeCP(s, 3, 932), 2);
  EXPECT_EQ(ByteTypeCP(s, 4, 932), 1);
  EXPECT_EQ(ByteTypeCP(s, 5, 932), 2) << "a lead-byte value in trail position";
  EXPECT_EQ(ByteTypeCP("", 1, 932), 0);
  EXPECT_EQ(ByteTypeCharset(s, 2, 128), 1);
  // Code page 1252 has no lead bytes, so the same 0x82 is a single byte there.
  EXPECT_EQ(ByteTypeCP(s, 2, 1252), 0);
  EXPECT_TRUE(IsMultiByteCodePage(932));
  EXPECT_TRUE(IsMultiByteCodePage(65001));
  EXPECT_FALSE(IsMultiByteCodePage(0));
}

TEST(StrUtils, CharacterClasses) {
  EXPECT_TRUE(IsSpaceChar(u'\t'));
  EXPECT_TRUE(IsSpaceChar(0x3000));
  EXPECT_FALSE(IsSpaceChar(u'x'));
  EXPECT_TRUE(IsDigitChar(0x0663));
  EXPECT_FALSE(IsIdentChar(0x0663));
  EXPECT_TRUE(IsAlphaChar(0x00E9));
  EXPECT_FALSE(IsAlphaChar(0x0663));
  EXPECT_TRUE(IsHexDigitChar(u'F'));
  EXPECT_FALSE(IsHexDigitChar(u'g'));
  EXPECT_TRUE(IsWordChar(u'_'));
  EXPECT_TRUE(IsLineBreakChar(8233));
  EXPECT_FALSE(IsLineBreakChar(9));
  // The position names the gap before that character. Both ends of the text count as breaks;
  // inside, a break needs a change of kind, as between "a" and the blank.
  EXPECT_TRUE(IsWordBreak(1, u"ab"));
  EXPECT_TRUE(IsWordBreak(3, u"ab"));
  EXPECT_FALSE(IsWordBreak(2, u"ab"));
  EXPECT_TRUE(IsWordBreak(2, u"a "));
}

TEST(StrUtils, ChangeCase) {
  const struct {
    const char16_t* In;
    TChangeCase Mode;
    const char16_t* Out;
  } rows[] = {{u"aB1", ccToggle, u"Ab1"}, {u"abc def", ccTitle, u"Abc def"}, {u"a\u00e9B", ccUpper, u"A\u00c9B"},
              {u"A\u00c9b", ccLower, u"a\u00e9b"}, {u"aB", ccNone, u"aB"}, {u"", ccTitle, u""}};
  for (const auto& r : rows) {
    String s = r.In;
    ChangeCase(s, r.Mode);
    EXPECT_EQ(s, r.Out);
  }
  // The sharp s stays as it is and is not widened to "SS", so the length does not change.
  EXPECT_EQ(UpperCaseCopy(u"q\u00df"), u"Q\u00df");
}

TEST(StrUtils, PlainTextSearch) {
  EXPECT_EQ(SearchText(u"abc", u"c", 1, false, false), 3);
  EXPECT_EQ(SearchText(u"abc", u"a", 3, true, false), 1);
  // With the start 5 moved to 2, the "a" at 1 lies before it and is missed, while "bc" in the next
  // check begins exactly there.
  EXPECT_EQ(SearchText(u"abc", u"a", 5, false, false), 0) << "a start behind the end becomes length - 1";
  EXPECT_EQ(SearchText(u"abc", u"bc", 5, false, false), 2);
  EXPECT_EQ(SearchText(u"abC", u"c", 1, false, true), 3);
  EXPECT_EQ(SearchText(u"abC", u"c", 1, false, false), 0);
  EXPECT_EQ(SearchText(u"", u"a", 1, false, false), 0);
  EXPECT_EQ(SearchText(u"abc", u"", 2, false, false), 2);
  EXPECT_EQ(PosFrom(u"b", u"abab", 3), 4);
  // An empty search string is never found here, whereas SearchText above reports the start
  // position for it.
  EXPECT_EQ(PosFrom(u"", u"abab", 1), 0);
  EXPECT_EQ(PosFrom(u"b", u"abab", 9), 0);
  // Compares two characters from position 2, "AB" with "ab"; the "z" lies beyond the count and
  // plays no part.
  EXPECT_TRUE(CompareAt(u"xABc", u"abz", true, 2, 2));
  EXPECT_FALSE(CompareAt(u"xABc", u"abz", false, 2, 2));
  EXPECT_FALSE(CompareAt(u"xA", u"ab", true, 2, 2)) << "the text runs out";

  Integer pos = 1;
  EXPECT_FALSE(SkipSpaces(u"  \r\nx", pos));
  EXPECT_EQ(pos, 3);
  // Goes on from 3, where SkipSpaces stopped at the line break. The pair \r\n counts once and the
  // single \n once more, which gives 2, and "x" is at 7.
  EXPECT_EQ(SkipSpacesAndBreaks(u"  \r\n\n x", pos), 2);
  EXPECT_EQ(pos, 7);
  pos = 1;
  // -1 tells that the text ended before a character other than a blank or break was found.
  EXPECT_EQ(SkipSpacesAndBreaks(u" \n", pos), -1);
  EXPECT_TRUE(IsBlank(u""));
  EXPECT_TRUE(IsBlank(u" \t"));
  EXPECT_FALSE(IsBlank(u" x"));
}

TEST(StrUtils, CountLines) {
  std::vector<Integer> starts;
  EXPECT_EQ(CountLines(u"a\rb\nc\r\n", &starts), 4);
  // The break at the end opens an empty fourth line, whose start 7 equals the length of the text.
  EXPECT_EQ(starts, (std::vector<Integer>{0, 2, 4, 7}));
  EXPECT_EQ(CountLines(u"", &starts), 0);
  EXPECT_TRUE(starts.empty());
  // Read as \r, \r\n and \n: three breaks, hence four lines.
  EXPECT_EQ(CountLines(u"\r\r\n\n"), 4);
}

// Puts raw forms on the clipboard, as another program would.
void PutRaw(const AnsiString& Ansi, const String& Wide) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  auto put = [](UINT Format, const void* Data, size_t Size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Size);
    std::memcpy(GlobalLock(h), Data, Size);
    GlobalUnlock(h);
    // From here on the clipboard owns the block, so it must not be freed.
    SetClipboardData(Format, h);
  };
  if (!Ansi.empty()) put(CF_TEXT, Ansi.c_str(), Ansi.size() + 1);
  // The size is in bytes, two for each character, with the closing zero character included.
  if (!Wide.empty()) put(CF_UNICODETEXT, Wide.c_str(), (Wide.size() + 1) * 2);
  CloseClipboard();
}

TEST(Clipboard, TextAndBlockType) {
  EXPECT_NE(BlockTypeFormat, 0u);
  EXPECT_EQ(GetClipboardFormatName(BlockTypeFormat), u"Borland IDE Block Type");
  EXPECT_EQ(GetClipboardFormatName(RTFClipboardFormat), u"Rich Text Format");

  // Joins the calls up to EndClipboardUpdate in one opening. Without it the second call would
  // clear the text set by the first.
  BeginClipboardUpdate();
  SetClipboardText(u"col\u00e9 \u4e2d", 1);
  SetClipboardBlockType(2);
  EndClipboardUpdate();
  String s;
  GetClipboardText(1, s);
  EXPECT_EQ(s, u"col\u00e9 \u4e2d") << "the block type joined the text in one opening";
  EXPECT_EQ(GetClipboardBlockType(), 2);
  GetClipboardTextBest(1, s);
  EXPECT_EQ(s, u"col\u00e9 \u4e2d") << "the ANSI form lost a character";
  Byte buf[4] = {9, 9, 9, 9};
  EXPECT_EQ(ReadClipboardData(CF_TEXT, buf, 3), 3);
  EXPECT_EQ(buf[0], 'c');
  EXPECT_EQ(buf[3], 9);

  SetClipboardText(u"plain", 1);  // an opening of its own: the block type goes
  EXPECT_EQ(GetClipboardBlockType(), 0);
  EXPECT_EQ(ReadClipboardData(RTFClipboardFormat, buf, 4), 0);

  // The form with fewer question marks wins: one in the ANSI form against two in the Unicode form.
  PutRaw("a?b", u"a??");
  GetClipboardTextBest(1, s);
  EXPECT_EQ(s, u"a?b");
  PutRaw("a?", u"\u00e9?");
  GetClipboardTextBest(1, s);
  EXPECT_EQ(s, u"\u00e9?") << "equal counts: the Unicode form";
  // Leaves out the Unicode form, so the text has to be converted from the ANSI bytes.
  PutRaw("\xe9t\xe9", u"");
  GetClipboardText(1, s);
  EXPECT_EQ(s, u"\u00e9t\u00e9");
  EmptyClipboard();
}

TEST(Clipboard, HandleText) {
  String s = u"old";
  ClipboardHandleText(nullptr, CF_TEXT, 1, s);
  EXPECT_EQ(s, u"");
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
  // The bytes are C4 78 00 00 79 7A. Read as ANSI they end at the first zero after two characters;
  // read as UTF-16 the first pair is 78C4 and the next pair is the end.
  std::memcpy(GlobalLock(h), "\xc4x\0\0yz", 6);
  GlobalUnlock(h);
  ClipboardHandleText(h, CF_TEXT, 1, s);
  EXPECT_EQ(s, u"\u00c4x") << "up to the zero";
  ClipboardHandleText(h, CF_UNICODETEXT, 1, s);
  EXPECT_EQ(s, u"\u78c4") << "the same bytes as UTF-16, up to the zero character";
  ClipboardHandleText(h, CF_BITMAP, 1, s);
  EXPECT_EQ(s, u"");
  EXPECT_EQ(FirstByteOf(h), 0xC4);
  EXPECT_EQ(FirstByteOf(nullptr), 0);
  GlobalFree(h);
  EXPECT_EQ(FirstByteOf(h), 0) << "a freed block cannot be locked";
}

}  // namespace
