// Bad form streams: every failure is a clear exception of the platform's kind,
// OnError can skip what fails, and nothing crashes or hangs.
#include <gtest/gtest.h>

#include <random>

#include "platform/classes/FormTestClasses.h"

namespace {

// Reads Bytes as a root stream; answers the exception's class and message, or ""
// when the read succeeded.
std::string ReadFailure(const std::string& Bytes, TReaderError OnError = nullptr) {
  // The reader works straight on the raw bytes, so a caller can pass truncated or patched data.
  // Only the platform's Exception is turned into text; another exception type leaves this function
  // and fails the test that called it.
  TStringStream s(Bytes);
  TReader r(&s);
  // A null OnError leaves the reader without a handler, so the first failure ends the read as an
  // exception.
  r.OnError = OnError;
  try {
    TComponent* root = r.ReadRootComponent(nullptr);
    // The root is read with no owner, so a successful read hands it to this function to free.
    Free(root);
    return "";
  } catch (const Exception& E) {
    return StringToUtf8(E.ClassName() + u": " + E.Message);
  }
}

// Each line of Body must bring its own newline, otherwise the closing "end" would join the last
// property line.
std::string Form(const std::string& Body) { return "object Form1: TTestForm\n" + Body + "end\n"; }

class ReaderErrors : public ::testing::Test {
 protected:
  // Class names in a stream are looked up among registered classes. TNoSuch and TNoSuchForm must
  // stay unregistered, because the unknown class cases depend on that.
  void SetUp() override { RegisterFormTestClasses(); }
};
}  // namespace

TEST_F(ReaderErrors, BadInputRaisesClearErrors) {
  std::string good = TextToBinaryBytes(Form("  Int = 1\n"));
  std::string hugeBinary = TextToBinaryBytes(Form("  Data = {00}\n"));
  // The binary's length field follows "Data" and its tag: make it claim 2 GB.
  std::size_t at = hugeBinary.find("Data") + 5;
  // Data and its tag take 4 + 1 bytes, so the length starts at offset 5. FF FF FF 7F read low byte
  // first is 0x7FFFFFFF. Four bytes replace four, so the rest of the stream keeps its place.
  hugeBinary.replace(at, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  std::string badTag = good;
  // The byte right after the three letters of Int is the value's tag; overwriting it leaves name
  // and value intact, so the failure can only come from the tag.
  badTag[badTag.find("Int") + 3] = '\x63';

  struct Case {
    const char* Name;
    // Cut points follow the layout. good.substr(0, 9) keeps the 4 signature bytes, the length byte
    // and 4 of the 9 letters of TTestForm. Cutting at Int + 4 keeps name and tag but no value.
    // Handmade streams give their size (4 + 15 + 1 + 2 + 2 = 24) because they hold zero bytes, and
    // split literals such as "\x02" "1x" so the hex escape doesn't swallow the next character.
    std::string Bytes;
    // A failure inside a property carries the prefix "Error reading" with component and property
    // path, while class lookup and component naming errors keep their own class and text. The
    // duplicate case also shows that A and a count as the same name, and that the later spelling
    // is reported.
    const char* Expected;
  } cases[] = {
      {"empty", "", "EReadError: Invalid stream format"},
      {"wrong signature", "TPF1" + good.substr(4), "EReadError: Invalid stream format"},
      {"signature only", "TPF0", "EReadError: Stream read error"},
      {"truncated name", good.substr(0, 9), "EReadError: Stream read error"},
      {"truncated value", good.substr(0, good.find("Int") + 4), "EReadError: Error reading Form1.Int: Stream read error"},
      {"unknown root class", TextToBinaryBytes("object X: TNoSuchForm\nend\n"), "EClassNotFound: Class TNoSuchForm not found"},
      {"unknown child class", TextToBinaryBytes(Form("  object A: TNoSuch\n  end\n")),
       "EClassNotFound: Class TNoSuch not found"},
      {"unknown property", TextToBinaryBytes(Form("  Nope = 1\n")),
       "EReadError: Error reading Form1.Nope: Property Nope does not exist"},
      {"string for an integer", TextToBinaryBytes(Form("  Int = 'x'\n")),
       "EReadError: Error reading Form1.Int: Invalid property value"},
      {"integer for a string", TextToBinaryBytes(Form("  Caption = 5\n")),
       "EReadError: Error reading Form1.Caption: Invalid property value"},
      {"unknown enumeration value", TextToBinaryBytes(Form("  Align = alMiddle\n")),
       "EReadError: Error reading Form1.Align: Invalid property value"},
      {"unknown set element", TextToBinaryBytes(Form("  Options = [toBold, toBlink]\n")),
       "EReadError: Error reading Form1.Options: Invalid property value"},
      {"unknown integer constant", TextToBinaryBytes(Form("  Color = clNoSuch\n")),
       "EReadError: Error reading Form1.Color: Invalid property value"},
      {"list for a sub-object", TextToBinaryBytes(Form("  Font = (1)\n")),
       "EReadError: Error reading Form1.Font: Invalid property value"},
      {"path through a number", TextToBinaryBytes(Form("  Int.X = 1\n")),
       "EReadError: Error reading Form1.Int.X: Invalid property value"},
      {"path through a reference", TextToBinaryBytes(Form("  object A: TTestComponent\n    Buddy.Int = 1\n  end\n")),
       "EReadError: Error reading A.Buddy.Int: Invalid property value"},
      {"missing method", TextToBinaryBytes(Form("  OnClick = Missing\n")),
       "EReadError: Error reading Form1.OnClick: Method 'Missing' not found"},
      {"unknown value tag", badTag, "EReadError: Error reading Form1.Int: Invalid property value"},
      {"length beyond the stream", hugeBinary, "EReadError: Error reading Form1.Data: Stream read error"},
      {"duplicate name", TextToBinaryBytes(Form("  object A: TTestComponent\n  end\n  object a: TTestComponent\n  end\n")),
       "EComponentError: A component named a already exists"},
      {"invalid name", std::string("TPF0\x0ETTestComponent\x02" "1x\x00\x00", 24),
       "EComponentError: Component name \"1x\" is not a valid identifier"},
      {"collection of a non-collection", TextToBinaryBytes(Form("  Caption = <>\n")),
       "EReadError: Error reading Form1.Caption: Invalid property value"},
      {"nesting too deep", "TPF0" + std::string("\x0ETTestComponent\x01" "A\x04List", 22) + std::string(5000, '\x01'),
       "EReadError: Error reading A.List: Invalid stream format: nesting too deep"},
  };
  // The comparison covers class and message together, so a right text under a wrong exception
  // class fails too.
  for (auto& c : cases) EXPECT_EQ(ReadFailure(c.Bytes), c.Expected) << c.Name;
}

TEST_F(ReaderErrors, OnErrorSkipsWhatFailsAndGoesOn) {
  // The failures are placed in front of good data on purpose: a skip that consumes too little or
  // too much would garble the Caption, Align or Good that follows. Nope holds a nested list, and
  // Bad holds a child of a known class, so both need a skip that follows nesting.
  std::string bytes = TextToBinaryBytes(Form(
      "  Nope = (1 2 (3))\n"
      "  Int = 'x'\n"
      "  Caption = 'kept'\n"
      "  OnClick = Missing\n"
      "  Align = taRight\n"
      "  object Bad: TNoSuch\n"
      "    Int = 1\n"
      "    object Inner: TTestComponent\n"
      "    end\n"
      "  end\n"
      "  object Good: TTestComponent\n"
      "    Options = [toBold, toBlink]\n"
      "    Int = 42\n"
      "    Items = <\n"
      "      item\n"
      "        Width = 'wide'\n"
      "        Caption = 'in item'\n"
      "      end>\n"
      "  end\n"));
  std::vector<std::string> messages;
  TStringStream s(bytes);
  TReader r(&s);
  r.OnError = [&](TReader*, const String& Message, bool& Handled) {
    messages.push_back(StringToUtf8(Message));
    // Handled = true tells the reader to drop the failing property or component and carry on with
    // the next one.
    Handled = true;
  };
  TComponent* root = r.ReadRootComponent(nullptr);
  ASSERT_NE(root, nullptr);
  auto* f = static_cast<TTestForm*>(root);
  EXPECT_EQ(f->FCaption, u"kept");
  EXPECT_EQ(f->FAlign, taRight);
  // A method that can't be found leaves the event unassigned.
  EXPECT_EQ(f->FOnClick.Method().Code, nullptr);
  // Only Good remains: Inner has a registered class, but it goes with its skipped parent Bad.
  ASSERT_EQ(f->ComponentCount(), 1);
  auto* good = static_cast<TTestComponent*>(f->Components(0));
  EXPECT_EQ(good->Name(), u"Good");
  EXPECT_EQ(good->FInt, 42);
  // The item survives its bad Width, since only that property is skipped, and the Caption after it
  // is still read.
  ASSERT_EQ(good->FItems->Count(), 1);
  EXPECT_EQ(static_cast<TTestItem*>(good->FItems->Items(0))->FCaption, u"in item");
  // Messages come in stream order, one for each failure. Nothing inside Bad is reported, and a
  // failure within the collection item is named after the component, as Good.Width.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Error reading Form1.Nope: Property Nope does not exist",
                          "Error reading Form1.Int: Invalid property value",
                          "Error reading Form1.OnClick: Method 'Missing' not found",
                          "Class TNoSuch not found",
                          "Error reading Good.Options: Invalid property value",
                          "Error reading Good.Width: Invalid property value",
                      }));
  Free(root);
}

TEST_F(ReaderErrors, AnUnhandledErrorIsOfferedOnce) {
  std::string bytes = TextToBinaryBytes(Form("  object A: TTestComponent\n    object B: TTestComponent\n      Int = 'x'\n    end\n  end\n"));
  int calls = 0;
  // The failing property sits two levels below the root. After the handler declines, the exception
  // travels out through B, A and Form1, and none of these levels may offer it again.
  std::string failure = ReadFailure(bytes, [&](TReader*, const String&, bool& Handled) {
    ++calls;
    Handled = false;
  });
  EXPECT_EQ(failure, "EReadError: Error reading B.Int: Invalid property value");
  EXPECT_EQ(calls, 1);
}

TEST_F(ReaderErrors, TruncatedAndCorruptedStreamsNeverCrash) {
  std::string bytes = TextToBinaryBytes(Fixture("live.txt"));
  // The intact form has to read cleanly first; otherwise the failures of its prefixes would prove
  // nothing.
  ASSERT_EQ(ReadFailure(bytes), "");
  // The loop runs from the empty prefix to the one that lacks just the last byte, so even a lost
  // final end mark must be noticed.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::string f = ReadFailure(bytes.substr(0, n));
    EXPECT_FALSE(f.empty()) << "prefix of " << n << " bytes read as a whole form";
  }
  // The fixed seed repeats the same random sequence on each run, which makes a failing round
  // reproducible.
  std::mt19937 rng(12345);
  for (int i = 0; i < 3000; ++i) {
    std::string b = bytes;
    // One to four bytes are overwritten. A draw may hit the same place twice or write the value
    // already there, so a copy can still be valid, and no result is asserted.
    int flips = 1 + int(rng() % 4);
    for (int k = 0; k < flips; ++k) b[rng() % b.size()] = static_cast<char>(rng() & 0xFF);
    ReadFailure(b);  // any outcome but a crash, a hang or a leak
    std::string text;
    try {
      // The text converter parses the same damaged bytes on its own path. A platform Exception is
      // an accepted outcome here; another type would escape and fail the test.
      text = BinaryToText(b);
    } catch (const Exception&) {
    }
  }
}
