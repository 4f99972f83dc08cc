// Component streams of a designed form with script event names: text and binary
// with the resource header, the association lines, and bad data.
#include <gtest/gtest.h>

#include <string>

#include "designer/vfIOUtils.h"
#include "platform/classes/FormText.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Each test starts from a form that owns one button at 10,20 and sends the pair through a memory
// stream. Writing takes lines such as Button1.OnClick=DoClick and puts the procedure names into
// the stream; reading hands them back as lines and leaves the events themselves unset. Writing and
// reading share the stream's position, so a test sets it to 0 before it reads. Deleting the form
// in TearDown frees the button too.
class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = TCustomForm::CreateNew(nullptr);
    Form->SetName(u"Form1");
    Button = new TButton(Form);
    Button->SetName(u"Button1");
    Button->SetParent(Form);
    Button->SetBounds(10, 20, 75, 25);
  }
  void TearDown() override { delete Form; }
  static std::string Text(TMemoryStream& S) {
    return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.GetSize()));
  }
  // Narrows each UTF-16 unit to one char, which keeps the text intact as long as the lines are
  // plain ASCII.
  static std::vector<std::string> Lines(TStrings* L) {
    std::vector<std::string> R;
    for (Integer i = 0; i < L->Count(); ++i) {
      String S = L->Strings(i);
      R.emplace_back(S.begin(), S.end());
    }
    return R;
  }
  TCustomForm* Form = nullptr;
  TButton* Button = nullptr;
};

TEST_F(Streams, TextCarriesEventNamesAndReadsThemBackAsLines) {
  TStringList Events;
  Events.Add(u"Button1.OnClick=DoClick");
  Events.Add(u"OnShow=FormShow");
  Events.Add(u"Ghost.OnClick=Nobody");   // names no component: skipped
  Events.Add(u"Button1.OnEnter=DoClick");  // the same procedure twice
  TMemoryStream S;
  WriteComponentStream(&S, Form, true, &Events);
  const std::string T = Text(S);
  const auto InButton = T.find("object Button1: TButton");
  ASSERT_NE(InButton, std::string::npos);
  // Searching from InButton shows that the name stands inside the button's block, while the form's
  // own OnShow must come before it.
  EXPECT_NE(T.find("OnClick = DoClick", InButton), std::string::npos);
  EXPECT_NE(T.find("OnEnter = DoClick", InButton), std::string::npos);
  EXPECT_LT(T.find("OnShow = FormShow"), InButton);
  EXPECT_EQ(T.find("Nobody"), std::string::npos);
  // The events hold nothing afterwards.
  EXPECT_FALSE(static_cast<TMethod>(Button->OnClick).Code);

  // The copy starts without children, so the reader has to create Button1 itself.
  auto* Copy = TCustomForm::CreateNew(nullptr);
  TStringList Read;
  S.SetPosition(0);
  ReadComponentStream(&S, Copy, &Read);
  // The lines come back in stream order, the form's own first and without a prefix, although
  // OnShow was added second.
  EXPECT_EQ(Lines(&Read),
            (std::vector<std::string>{"OnShow=FormShow", "Button1.OnClick=DoClick", "Button1.OnEnter=DoClick"}));
  auto* B = dynamic_cast<TButton*>(Copy->FindComponent(u"Button1"));
  ASSERT_NE(B, nullptr);
  EXPECT_FALSE(static_cast<TMethod>(B->OnClick).Code);
  EXPECT_EQ(B->Left(), 10);
  delete Copy;
}

TEST_F(Streams, BinaryNeedsTheResourceHeaderAndUpdatesExistingChildren) {
  TMemoryStream S;
  WriteComponentStream(&S, Form, false, nullptr);
  // Read as unsigned, because 0xFF in a signed char would compare as -1.
  EXPECT_EQ(static_cast<const unsigned char*>(S.Memory())[0], 0xFF);
  // Reading into the same root updates Button1 in place: no duplicate name.
  Button->SetLeft(99);
  S.SetPosition(0);
  ReadComponentStream(&S, Form, nullptr);
  EXPECT_EQ(Form->ComponentCount(), 1);
  EXPECT_EQ(Button->Left(), 10);

  // The same content without the header is rejected.
  TMemoryStream Bare;
  // WriteComponent puts out the bare component data, without the resource header in front.
  Bare.WriteComponent(Form);
  Bare.SetPosition(0);
  EXPECT_THROW(ReadComponentStream(&Bare, Form, nullptr), Exception);
}

TEST_F(Streams, BadDataRaisesAndLeavesTheDesignUnchanged) {
  TMemoryStream Good;
  WriteComponentStream(&Good, Form, false, nullptr);
  // Changed after the good bytes were taken: a read that got halfway and was not undone would show
  // as Left 10 instead of 33.
  Button->SetCaption(u"Kept");
  Button->SetLeft(33);
  struct Case {
    const char* Name;
    std::string Bytes;
    // Null means that the wording is not checked, just that an Exception is raised.
    const char16_t* Message;
  };
  const std::string G(static_cast<const char*>(Good.Memory()), static_cast<std::size_t>(Good.GetSize()));
  const std::vector<Case> Cases = {
      {"unknown format", "hello world, no form here", u"Unsupported resource format"},
      {"truncated binary", G.substr(0, G.size() - 20), nullptr},
      {"truncated text", "object Form1: TCustomForm\n  object Button1: TButton\n    Left = ", nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMemoryStream S;
    S.WriteBuffer(C.Bytes.data(), static_cast<Integer>(C.Bytes.size()));
    S.SetPosition(0);
    TStringList Events;
    Events.Add(u"Stale=Line");
    try {
      ReadComponentStream(&S, Form, &Events);
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      if (C.Message) {
        EXPECT_EQ(E.Message, C.Message);
      }
    }
    ASSERT_EQ(Form->ComponentCount(), 1);
    // Looked up again rather than through Button, so the check also holds if a restore recreated
    // the object.
    auto* B = dynamic_cast<TButton*>(Form->Components(0));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Caption(), u"Kept");
    EXPECT_EQ(B->Left(), 33);
  }
}

TEST_F(Streams, ProcedureNamesOfMoreThan255CharactersAreRefused) {
  TStringList Events;
  Events.Add(u"Button1.OnClick=" + String(256, u'p'));
  TMemoryStream S;
  EXPECT_THROW(WriteComponentStream(&S, Form, true, &Events), EWriteError);
  // The refusal comes before the first byte is written, so the stream stays empty.
  EXPECT_EQ(S.GetSize(), 0);
  EXPECT_FALSE(static_cast<TMethod>(Button->OnClick).Code);
  Events.Clear();
  Events.Add(u"Button1.OnClick=" + String(255, u'p'));
  EXPECT_NO_THROW(WriteComponentStream(&S, Form, true, &Events));
}

TEST_F(Streams, EventMethodTableLayout) {
  TStringList Events;
  Events.Add(u"OnShow=Ab");
  Events.Add(u"Button1.OnClick=C");
  const std::string T = BuildEventMethodTable(&Events);
  // The table starts with a two-byte count, low byte first. An entry is its own size in two bytes,
  // a four-byte number, a length byte and the name: 2 + 4 + 1 + 2 = 9 for Ab and 8 for C. The
  // literals are split because "\x02Ab" would be read as one long hex escape, and the explicit
  // length keeps the zero bytes from ending the string.
  const std::string Expected("\x02\x00" "\x09\x00" "\x01\x00\x00\x00" "\x02" "Ab"
                             "\x08\x00" "\x02\x00\x00\x00" "\x01" "C",
                             2 + 9 + 8);
  EXPECT_EQ(T, Expected);
}

}  // namespace
