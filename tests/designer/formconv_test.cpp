// A real form file of an application whose form class is not registered reads into
// a TForm root, as the designer reads into an existing root; its handlers become
// association lines and come back out under the same names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "designer/vfIOUtils.h"
#include "platform/classes/FormText.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Opens in binary mode so the bytes arrive exactly as stored, line ends included. A file that
// cannot be opened gives an empty string rather than an error, so the caller has to check for
// that.
std::string Fixture(const char* Name) {
  std::ifstream F(std::string(ZEL_TEST_DATA) + "/forms/" + Name, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

TEST(FormConv, UnregisteredRootClassReadsIntoATFormInEveryStreamForm) {
  const std::string Text = Fixture("app_form1.txt");
  ASSERT_FALSE(Text.empty());
  TMemoryStream Src;
  Src.WriteBuffer(Text.data(), static_cast<Integer>(Text.size()));
  TMemoryStream Bin, Res;
  Src.SetPosition(0);
  ObjectTextToBinary(&Src, &Bin);
  Src.SetPosition(0);
  ObjectTextToResource(&Src, &Res);
  // The same form as text, binary and resource goes through one call. No format is passed along,
  // so the reader has to recognise it from the data.
  for (TMemoryStream* S : {&Src, &Bin, &Res}) {
    S->SetPosition(0);
    TStringList Events;
    TComponent* Root = ReadDesignRoot(S, &Events);
    ASSERT_NE(Root, nullptr);
    EXPECT_TRUE(Is<TForm>(Root));
    EXPECT_EQ(Root->Name(), u"Form1");
    auto* Check = dynamic_cast<TCheckBox*>(Root->FindComponent(u"CheckBox1"));
    ASSERT_NE(Check, nullptr);
    EXPECT_EQ(Check->Parent(), Root->FindComponent(u"Panel1"));
    EXPECT_EQ(dynamic_cast<TEdit*>(Root->FindComponent(u"Edit1"))->Text(), u"Smith");
    // The root's events are keyed by the bare event name, those of its children by component and
    // event, as in CheckBox1.OnClick.
    EXPECT_EQ(Events.Values(u"OnCreate"), u"FormCreate");
    EXPECT_EQ(Events.Values(u"CheckBox1.OnClick"), u"ExpressClick");
    EXPECT_EQ(Events.Values(u"Button1.OnClick"), u"Button1Click");

    TMemoryStream Out;
    WriteComponentStream(&Out, Root, true, &Events);
    // The length is passed because the stream's memory is plain bytes with no promised terminating
    // zero.
    const std::string T(static_cast<const char*>(Out.Memory()), static_cast<std::size_t>(Out.GetSize()));
    EXPECT_NE(T.find("OnCreate = FormCreate"), std::string::npos);
    EXPECT_NE(T.find("OnClick = Button1Click"), std::string::npos);
    EXPECT_NE(T.find("Caption = 'Orders'"), std::string::npos);
    delete Root;
  }
}

TEST(FormConv, UnknownDataIsRefused) {
  TMemoryStream S;
  S.WriteBuffer("not a form", 10);
  S.SetPosition(0);
  // The delete only runs if the reader wrongly returns a root, so a failing test does not leak it.
  EXPECT_THROW(delete ReadDesignRoot(&S, nullptr), Exception);
}

}  // namespace
