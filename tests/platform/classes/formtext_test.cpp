// Form text: the tokenizer, text <-> binary conversion, the resource form and the
// format test.
#include <gtest/gtest.h>


#include "platform/classes/FormTestClasses.h"

namespace {

// Puts a CR before each LF without looking for one already there, so the input must use bare LF:
// "a\n" becomes "a\r\n", but "a\r\n" would become "a\r\r\n".
std::string ToCRLF(const std::string& S) {
  std::string r;
  for (char c : S) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

// The canonical text of one property value, as text -> binary -> text gives it.
std::string Canonical(const std::string& Value) {
  // The value is put into the smallest complete object, because the converters take whole objects,
  // not single values. Both directions run, so the result shows the writer's spelling rather than
  // the input's.
  std::string text = BinaryToText(TextToBinaryBytes("object X: T\n  P = " + Value + "\nend\n"));
  std::string head = "object X: T\n  P = ";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The fixed start and end are cut off by length. For "255" the text has 26 characters, the head
  // 18 and the closing "\nend\n" 5, which leaves 3. Only the head is compared above; the tail is
  // assumed.
  return text.substr(head.size(), text.size() - head.size() - std::string("\nend\n").size());
}
}  // namespace

TEST(FormText, FixturesRoundTripUnchanged) {
  for (const char* name : {"live.txt", "values.txt"}) {
    SCOPED_TRACE(name);
    std::string text = Fixture(name);
    // An empty fixture would give the comparisons below nothing to check. ASSERT leaves the whole
    // test, so a fixture later in the list is then not tried either.
    ASSERT_FALSE(text.empty());
    std::string bin = TextToBinaryBytes(text);
    EXPECT_EQ(BinaryToText(bin), text);
    // CR LF text gives the same binary, and CR LF output is asked for explicitly.
    EXPECT_EQ(TextToBinaryBytes(ToCRLF(text)), bin);
    TStringStream in(bin), out;
    ObjectBinaryToText(&in, &out, true);
    EXPECT_EQ(out.DataString(), ToCRLF(text));
  }
}

// Several expected values follow from number sizes. Sixteen F digits set all 64 bits, which is -1
// when signed. Floats keep 16 significant digits, so 1234567890123456.75 rounds to
// 1234567890123457 before the zeros are added; with 17 digits before the point the exponent form
// is used, while the same digits without a point stay an integer. For #$1F600, subtracting $10000
// leaves $F600, whose upper and lower ten bits give $D83D (55357) and $DE00 (56832).
TEST(FormText, ParserAcceptsThePlatformsSpellings) {
  struct Case {
    const char* Input;
    const char* Canonical;
  } cases[] = {
      {"$FF", "255"},
      {"$7FFFFFFFFFFFFFFF", "9223372036854775807"},
      {"$FFFFFFFFFFFFFFFF", "-1"},
      {"-42", "-42"},
      {"1E3", "1000.000000000000000000"},
      {"2.5e-2", "0.025000000000000000"},
      {"-7.5E+20", "-7.5E20"},
      {"0.5", "0.500000000000000000"},  // the oldest files' short form
      {"0.1234567890123456789", "0.123456789012345700"},
      {"1234567890123456.75", "1234567890123457.000000000000000000"},
      {"12345678901234567", "12345678901234567"},
      {"12345678901234567.0", "1.234567890123457E16"},
      {"0.0001", "0.000100000000000000"},
      {"0.00012345678901234567", "1.234567890123457E-4"},
      {"1.5S", "1.500000000000000000s"},
      {"3c", "3c"},
      {"0.00015c", "0.0001c"},  // currency keeps four decimals
      {"-922337203685477.5808c", "-922337203685477.5808c"},
      {"'a' + 'b'\n   +\n 'c'", "'abc'"},
      {"#65#66'C'#$44", "'ABCD'"},
      {"'it''s'", "'it'#39's'"},  // read doubled, written as the platform writes it
      {"#$1F600", "#55357#56832"},  // beyond the BMP: a surrogate pair
      {"[ toBold ,toItalic ]", "[toBold, toItalic]"},
      {"(\n\n 1 2 )", "(\n    1\n    2)"},
      {"{ 0a 0B\n 0c }", "{0A0B0C}"},
      {"true", "True"},
      {"NIL", "nil"},
      {"Form1.Button1", "Form1.Button1"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Input);
    // Only text is compared here. The bytes in between are pinned by TextAndBinaryAgreeRuleByRule.
    EXPECT_EQ(Canonical(c.Input), c.Canonical);
  }
}

TEST(FormText, StringsBreakAfterSixtyFourCharacters) {
  // Exactly 64 characters still fit on the property's own line. One more moves even the first
  // piece to a new line, so the boundary is tested from both sides.
  std::string s64(64, 'x');
  EXPECT_EQ(Canonical("'" + s64 + "'"), "'" + s64 + "'");
  // 65 characters: the first piece goes on its own line after "P = ".
  EXPECT_EQ(Canonical("'" + s64 + "y'"), "\n    '" + s64 + "' +\n    'y'");
  // A long list item: a line holding only the item's indentation, then its pieces
  // one level deeper than the items.
  EXPECT_EQ(Canonical("('a' '" + s64 + "y')"), "(\n    'a'\n    \n      '" + s64 + "' +\n      'y')");
}

namespace {
// The binary stream of "object X: T" holding one property P with the value Value
// (its tag and payload).
std::string OneProperty(const std::string& Value) { return std::string("TPF0\x01T\x01X\x01P", 10) + Value + std::string(2, '\0'); }
// Copies the integer as it lies in memory, so the bytes are little-endian only on a little-endian
// machine: 9 gives 09 00 00 00.
std::string Le32(Integer V) { return std::string(reinterpret_cast<const char*>(&V), 4); }
// Tag 5 is followed by the ten value bytes of an 80-bit long double. This needs a compiler that
// uses that type; the padding that sizeof adds after the tenth byte is left out.
std::string ExtendedBytes(long double V) { return "\x05" + std::string(reinterpret_cast<const char*>(&V), 10); }
}  // namespace

// Each rule of the text form, as a property value and the binary value it stands for,
// checked both ways: text -> binary -> text and binary -> text -> binary.
TEST(FormText, TextAndBinaryAgreeRuleByRule) {
  std::string s64(64, 'x');
  // Tag 6 has a one-byte length, tags $14 (UTF-8) and $12 (UTF-16) a four-byte one. The shorter
  // encoding wins and a tie goes to UTF-16: 'Caf'#233' '#8364 takes 9 bytes against 12, so UTF-8,
  // while #233 takes 2 either way, so UTF-16. The UTF-16 length counts code units, 3 for the six
  // Cyrillic bytes. Binaries that contain zero bytes need an explicit length, since a plain
  // literal would end at the first one. Some literals are split after an escape because a
  // following letter such as "a" would be read as another hex digit.
  struct Case {
    const char* Rule;
    std::string Text;
    std::string Binary;
  } cases[] = {
      {"apostrophe as #39", "#39'quoted'#39", std::string("\x06\x08'quoted'", 10)},
      {"only apostrophes", "#39#39", std::string("\x06\x02''", 4)},
      {"control characters", "'a'#13#10'b'#0", std::string("\x06\x05" "a\r\nb\0", 7)},
      {"float, 16 digits padded to 18", "40281.999988425920000000", ExtendedBytes(40281.99998842592L)},
      {"float, short value", "1.500000000000000000", ExtendedBytes(1.5L)},
      {"older era: raw ANSI bytes", "'Caf\xE9 \x80 \x7F'", std::string("\x06\x08" "Caf\xE9 \x80 \x7F", 10)},
      {"newer era: UTF-8 when shorter", "'Caf'#233' '#8364", "\x14" + Le32(9) + "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"newer era: UTF-16 when not", "#1055#1088#1080", "\x12" + Le32(3) + std::string("\x1F\x04\x40\x04\x38\x04", 6)},
      {"newer era: a Latin-1 letter alone", "#233", "\x12" + Le32(1) + std::string("\xE9\x00", 2)},
      {"newer era: CJK", "#19990#30028", "\x12" + Le32(2) + std::string("\x16\x4E\x4C\x75", 4)},
      {"long string", "\n    '" + s64 + "' +\n    'y'", "\x06\x41" + s64 + "y"},
      {"long list item", "(\n    \n      '" + s64 + "' +\n      'y')",
       "\x01\x06\x41" + s64 + "y" + std::string(1, '\0')},
      {"short binary on its line", "{050000000000000000}", "\x0A" + Le32(9) + std::string("\x05" "\0\0\0\0\0\0\0\0", 9)},
      {"binary of 32 bytes", "{\n    " + std::string(64, 'A') + "}", "\x0A" + Le32(32) + std::string(32, '\xAA')},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Rule);
    std::string text = "object X: T\n  P = " + c.Text + "\nend\n";
    // The envelope starts with ten bytes: TPF0, then T, X and P, each behind a length byte of 1.
    // The two zeros at the end close the property list and the list of child objects.
    std::string binary = OneProperty(c.Binary);
    // Each direction is first checked against fixed data, so two matching mistakes in reader and
    // writer cannot hide each other. The chained checks after that show whether the converters at
    // least agree among themselves.
    EXPECT_EQ(TextToBinaryBytes(text), binary);
    EXPECT_EQ(BinaryToText(binary), text);
    EXPECT_EQ(TextToBinaryBytes(BinaryToText(binary)), binary);
    EXPECT_EQ(BinaryToText(TextToBinaryBytes(text)), text);
  }
  // A UTF-8 text (with its byte-order mark) holds Unicode characters: they count
  // as the newer era's codes.
  EXPECT_EQ(TextToBinaryBytes("\xEF\xBB\xBFobject X: T\n  P = '\xD0\x9F'\nend\n"),
            OneProperty("\x12" + Le32(1) + std::string("\x1F\x04", 2)));
}

TEST(FormText, ParserErrorsNameTheLine) {
  struct Case {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"object X: T\n  P = 'open\nend\n", "Unterminated string on line 2"},
      {"object X: T\n  P 1\nend\n", "'=' expected on line 2"},
      {"object X: T\n\n  P = {0A0}\nend\n", "Invalid binary value on line 3"},
      {"object X: T\n  P = {0AZZ}\nend\n", "Invalid binary value on line 2"},
      {"object X: T\n  P = 1\n", "Identifier expected on line 3"},
      {"object X: T\n  P = #\nend\n", "Invalid character code on line 2"},
      {"object X: T\n  P = 99999999999999999999\nend\n", "Invalid integer on line 2"},
      {"object X: T\n  P = $10000000000000000\nend\n", "Invalid integer on line 2"},
      {"object X: T\n  P = [a b]\nend\n", "',' expected on line 2"},
      {"object X: T\n  P = <\n item\n Q = 1\n>\nend\n", "Identifier expected on line 5"},
      {"object X: T\n  P = (1\n", "')' expected on line 3"},
      {"thing X: T\nend\n", "'object' expected on line 1"},
      {"object X: T\n  P = = \nend\n", "Invalid property value on line 2"},
      {"object X: T\n  P = 'a' + 1\nend\n", "String expected on line 2"},
      {"object X: T\n  P = 922337203685477.5808c\nend\n", "Invalid currency value on line 2"},
      {"object X: T\n  P = 1e30c\nend\n", "Invalid currency value on line 2"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      TextToBinaryBytes(c.Text);
      ADD_FAILURE() << "no error";
    } catch (const EParserError& E) {
      EXPECT_EQ(StringToUtf8(E.Message), c.Message);
    }
  }
}

TEST(FormText, DeepNestingIsAnErrorNotACrash) {
  // A parser that recurses for each bracket could exhaust the stack, which no catch block can
  // handle. Nesting therefore has to end in EParserError before that point.
  std::string deep = "object X: T\n  P = " + std::string(100000, '(') + "\nend\n";
  EXPECT_THROW(TextToBinaryBytes(deep), EParserError);
  std::string objects;
  // No "end" is written, so each object becomes a child of the one before it and the nesting is
  // 5000 deep.
  for (int i = 0; i < 5000; ++i) objects += "object A: T\n";
  EXPECT_THROW(TextToBinaryBytes(objects), EParserError);
}

TEST(FormText, ResourceFormAndFormatTest) {
  std::string text = "object Form1: TTestForm\n  Int = 1\nend\n";
  TStringStream in(text);
  TMemoryStream res;
  ObjectTextToResource(&in, &res);
  std::string bytes = StreamBytes(res);
  // The header carries the class name in upper case with a closing zero. Its length of 15 is given
  // explicitly because of the zero bytes inside: 3 before the name, 10 for the name and its zero,
  // 2 after.
  std::string header = std::string("\xFF\x0A\x00TTESTFORM\x00\x30\x10", 15);
  // Has to stop the test on failure, as the memcpy below reads four bytes right after the header.
  ASSERT_GE(bytes.size(), header.size() + 4);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  Integer size = 0;
  std::memcpy(&size, bytes.data() + header.size(), 4);
  // The stored size counts only the object data, without the header or the size field itself.
  EXPECT_EQ(size_t(size), bytes.size() - header.size() - 4);
  EXPECT_EQ(bytes.substr(header.size() + 4), TextToBinaryBytes(text));

  res.SetPosition(0);
  TStringStream back;
  ObjectResourceToText(&res, &back);
  EXPECT_EQ(back.DataString(), text);

  // A keyword must be a whole word, so "objective" is unknown although it starts with "object".
  // Blanks or a byte-order mark may come before it. The last case differs from a resource header
  // in its second byte.
  struct Case {
    std::string Data;
    TStreamOriginalFormat Format;
  } cases[] = {
      {bytes, sofBinary},
      {TextToBinaryBytes(text), sofBinary},
      {text, sofText},
      {"  \r\n\tinherited F: T\nend", sofText},
      {"\xEF\xBB\xBFinline F: T\nend", sofText},
      {"objective", sofUnknown},
      {"", sofUnknown},
      {std::string("\xFF\x0B\x00", 3), sofUnknown},
  };
  for (auto& c : cases) {
    TStringStream s(c.Data);
    s.SetPosition(0);
    EXPECT_EQ(TestStreamFormat(&s), c.Format) << c.Data;
    // The test of the format must put the position back, so that the same stream can then be
    // handed to a converter.
    EXPECT_EQ(s.GetPosition(), 0);
  }
}
