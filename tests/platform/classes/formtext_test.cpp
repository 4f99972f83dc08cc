// Form text: the tokenizer, text <-> binary conversion, the resource form and the
// format test.
#include <gtest/gtest.h>


#include "platform/classes/FormTestClasses.h"

namespace {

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
  std::string text = BinaryToText(TextToBinaryBytes("object X: T\n  P = " + Value + "\nend\n"));
  std::string head = "object X: T\n  P = ";
  EXPECT_EQ(text.substr(0, head.size()), head);
  return text.substr(head.size(), text.size() - head.size() - std::string("\nend\n").size());
}
}  // namespace

TEST(FormText, FixturesRoundTripUnchanged) {
  for (const char* name : {"live.txt", "values.txt"}) {
    SCOPED_TRACE(name);
    std::string text = Fixture(name);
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
      {"-7.5E+20", "-7.500000000000000000E+20"},
      {"1.5S", "1.500000000000000000s"},
      {"3c", "3c"},
      {"0.00015c", "0.0001c"},  // currency keeps four decimals
      {"-922337203685477.5808c", "-922337203685477.5808c"},
      {"'a' + 'b'\n   +\n 'c'", "'abc'"},
      {"#65#66'C'#$44", "'ABCD'"},
      {"'it''s'", "'it''s'"},
      {"#$1F600", "#55357#56832"},  // beyond the BMP: a surrogate pair
      {"[ toBold ,toItalic ]", "[toBold, toItalic]"},
      {"(\n\n 1 2 )", "(\n    1\n    2)"},
      {"{ 0a 0B\n 0c }", "{\n    0A0B0C}"},
      {"true", "True"},
      {"NIL", "nil"},
      {"Form1.Button1", "Form1.Button1"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(Canonical(c.Input), c.Canonical);
  }
}

TEST(FormText, StringsBreakAfterSixtyFourCharacters) {
  std::string s64(64, 'x');
  EXPECT_EQ(Canonical("'" + s64 + "'"), "'" + s64 + "'");
  // 65 characters: the first piece goes on its own line after "P = ".
  EXPECT_EQ(Canonical("'" + s64 + "y'"), "\n    '" + s64 + "' +\n    'y'");
  // A list item keeps its first piece on its own line.
  EXPECT_EQ(Canonical("('" + s64 + "y')"), "(\n    '" + s64 + "' +\n    'y')");
}

TEST(FormText, StringTagFollowsTheCodePage) {
  // Characters of Windows-1252 stay single-byte; others make a wide string.
  std::string ansi = TextToBinaryBytes("object X: T\n  P = #8364#233\nend\n");
  std::string wide = TextToBinaryBytes("object X: T\n  P = #1055\nend\n");
  std::string prefix = std::string("TPF0\x01T\x01X\x01P", 10);
  EXPECT_EQ(ansi.substr(0, prefix.size() + 4), prefix + std::string("\x06\x02\x80\xE9", 4));
  EXPECT_EQ(wide.substr(0, prefix.size() + 7), prefix + std::string("\x12\x01\x00\x00\x00\x1F\x04", 7));
  // A UTF-8 text with its byte-order mark reads as UTF-8.
  std::string utf8 = TextToBinaryBytes("\xEF\xBB\xBFobject X: T\n  P = '\xD0\x9F'\nend\n");
  EXPECT_EQ(utf8, wide);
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
  std::string deep = "object X: T\n  P = " + std::string(100000, '(') + "\nend\n";
  EXPECT_THROW(TextToBinaryBytes(deep), EParserError);
  std::string objects;
  for (int i = 0; i < 5000; ++i) objects += "object A: T\n";
  EXPECT_THROW(TextToBinaryBytes(objects), EParserError);
}

TEST(FormText, ResourceFormAndFormatTest) {
  std::string text = "object Form1: TTestForm\n  Int = 1\nend\n";
  TStringStream in(text);
  TMemoryStream res;
  ObjectTextToResource(&in, &res);
  std::string bytes = StreamBytes(res);
  std::string header = std::string("\xFF\x0A\x00TTESTFORM\x00\x30\x10", 15);
  ASSERT_GE(bytes.size(), header.size() + 4);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  Integer size = 0;
  std::memcpy(&size, bytes.data() + header.size(), 4);
  EXPECT_EQ(size_t(size), bytes.size() - header.size() - 4);
  EXPECT_EQ(bytes.substr(header.size() + 4), TextToBinaryBytes(text));

  res.SetPosition(0);
  TStringStream back;
  ObjectResourceToText(&res, &back);
  EXPECT_EQ(back.DataString(), text);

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
    EXPECT_EQ(s.GetPosition(), 0);
  }
}
