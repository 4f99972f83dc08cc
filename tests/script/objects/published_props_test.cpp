// Scripts reading and writing the published properties of real platform
// controls, host methods called from scripts, and the conversions and errors of
// both.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

struct TControlsFixture : TScripterFixture {
  TForm* Form = nullptr;
  TControl* Button = nullptr;
  TControl* List = nullptr;
  TControlsFixture() {
    Form = new TForm(nullptr);
    Form->SetName(u"Form1");
    Button = Make(u"TButton");
    Button->SetName(u"Button1");
    Button->SetParent(Form);
    List = Make(u"TListBox");
    List->SetName(u"ListBox1");
    List->SetParent(Form);
    S.Definitions().AddObject(u"Form1", Form, nullptr, &S);
  }
  ~TControlsFixture() { delete Form; }
  // The scripter's header and the standard controls' header share a name, so
  // the controls are made by class name.
  TControl* Make(const String& ClassName) {
    return static_cast<TControl*>(CreateInstance(FindClass(ClassName), static_cast<TComponent*>(Form)));
  }
  String Body(const String& Statements) {
    return Run(u"program P;\r\nbegin\r\n" + Statements + u"\r\nend.");
  }
};

TEST(PublishedProperties, ReadAndWriteOnControls) {
  TControlsFixture f;
  EXPECT_EQ(f.Body(u"Form1.Button1.Caption := 'Go';\r\n"
                   u"Form1.Button1.Width := 120;\r\n"
                   u"print Form1.Button1.Caption;\r\n"
                   u"print Form1.Button1.Width + 1;"),
            u"Go\n121\n");
  EXPECT_EQ(f.Button->Caption(), u"Go");
  EXPECT_EQ(f.Button->Width(), 120);
}

}  // namespace

namespace {

struct TPropCase {
  const char16_t* Statements;
  const char16_t* Output;
};

class PublishedPropertyTable : public ::testing::TestWithParam<TPropCase> {};

TEST_P(PublishedPropertyTable, ScriptSeesTheControls) {
  TControlsFixture f;
  EXPECT_EQ(f.Body(GetParam().Statements), String(GetParam().Output));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublishedPropertyTable,
    ::testing::Values(
        // Integers from Doubles round half to even; texts must spell a number.
        TPropCase{u"Form1.Button1.Width := 12.6; print Form1.Button1.Width;", u"13\n"},
        TPropCase{u"Form1.Button1.Width := 12.5; print Form1.Button1.Width;", u"12\n"},
        TPropCase{u"Form1.Button1.Width := '40'; print Form1.Button1.Width;", u"40\n"},
        TPropCase{u"Form1.Button1.Width := 'wide';", u"error: 'wide' is not a valid integer value @3"},
        // A number written to a text property is a character code; other values
        // give their display text.
        TPropCase{u"Form1.Button1.Caption := 65; print Form1.Button1.Caption;", u"A\n"},
        TPropCase{u"Form1.Button1.Caption := 2.5; print Form1.Button1.Caption;", u"2.5\n"},
        // Enumerations by name or ordinal; Booleans read as Booleans.
        TPropCase{u"Form1.Button1.Align := 'alClient'; print Form1.Button1.Align;", u"5\n"},
        TPropCase{u"Form1.Button1.Align := 'alNowhere';",
                  u"error: 'alNowhere' is not a value of the type of property Align @3"},
        TPropCase{u"Form1.Button1.Align := 99;", u"error: 99 is not a value of the type of property Align @3"},
        TPropCase{u"Form1.Button1.Enabled := false; print Form1.Button1.Enabled;", u"False\n"},
        // A set text must name members of the set's type.
        TPropCase{u"Form1.Button1.Font.Style := 'fsHeavy';", u"error: Invalid property element: fsHeavy @3"},
        // Owned components are reached by name; a missing member is an error.
        TPropCase{u"print Form1.ListBox1.Name;", u"ListBox1\n"},
        TPropCase{u"print Form1.Button1.Colour;", u"error: Property \"Colour\" not found in class TButton @3"},
        TPropCase{u"Form1.Button1.Colour := 1;", u"error: Property \"Colour\" not found in class TButton @3"}));

}  // namespace

namespace {

TEST(PublishedProperties, SetsTravelAsTextsMasksAndMemberLists) {
  TControlsFixture f;
  // Written as a text, read as the member list that another set property takes.
  ASSERT_EQ(f.Body(u"Form1.Button1.Font.Style := '[fsBold,fsUnderline]';\r\n"
                   u"Form1.ListBox1.Font.Style := Form1.Button1.Font.Style;"),
            u"");
  EXPECT_EQ(f.List->Font()->GetStyle(), (TFontStyles{fsBold, fsUnderline}));
  TControlsFixture g;
  ASSERT_EQ(g.Body(u"Form1.Button1.Font.Style := 2;"), u"");
  EXPECT_EQ(g.Button->Font()->GetStyle(), (TFontStyles{fsItalic}));
}

}  // namespace
