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
