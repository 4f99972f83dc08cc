// A script that uses a unit given only as a unit file and its form file.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/rtl/SysUtils.h"
#include "script/core/BASE_SYNC.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "tests/script/scripter/ScripterFixture.h"
#include "support/ScratchDir.h"

namespace {

// Scratch folder where a test writes a unit source and its form file before a script program names
// the unit in its uses clause. Both files share a base name, and the folder then goes into the
// scripter's search path. Nothing here deletes the files, so the tests keep apart by using
// different unit names.
struct TFormUnitDir {
  std::string Dir = ScratchDir() + "formunit/";
  TFormUnitDir() { ForceDirectories(Utf8ToString(Dir)); }
  // Binary mode writes line ends and raw bytes unchanged. The stream is a temporary, so it is
  // closed when the statement ends and the file is complete before a compile reads it.
  void Write(const std::string& Name, const std::string& Text) const { std::ofstream(Dir + Name, std::ios::binary) << Text; }
};

// The form's host classes, as the import units register them.
void RegisterFormClasses() {
  TEngineWriteLock lock;
  // The FindClass test lets several tests in one process call this without adding a class twice.
  for (TClass c : {GetClass(u"TForm"), GetClass(u"TButton")})
    if (!GlobalDefinitions->FindClass(c->Name)) GlobalDefinitions->AddClass(c);
}

const char* Unit7Pas =
    "unit Unit7;\ninterface\nuses Classes;\ntype\n  TForm7 = class(TForm)\n"
    "    Button1: TButton;\n"
    "    procedure Button1Click(Sender: TObject);\n  end;\nimplementation\n"
    "procedure TForm7.Button1Click(Sender: TObject);\nbegin\n  print 'clicked';\nend;\nend.\n";

TEST(FormUnit, TheConvertedUnitOfAFormWithAButtonCompiles) {
  TFormUnitDir d;
  d.Write("Unit7.pas", Unit7Pas);
  d.Write("Unit7.dfm",
          "object Form7: TForm7\n  Tag = 3\n  object Button1: TButton\n    Caption = 'Go'\n"
          "    OnClick = Button1Click\n  end\nend\n");
  // Has to come before the compile, because the converted text refers to TForm and TButton by
  // name.
  RegisterFormClasses();
  TScripterFixture f;
  f.S.SearchPathes.push_back(Utf8ToString(d.Dir));
  f.Add(u"1", u"program P;\r\nuses Unit7;\r\nbegin\r\n  print 'main';\r\nend.");
  EXPECT_TRUE(f.S.CompileScript(true)) << StringToUtf8(f.S.LastErrorText()) << " @" << f.S.LastErrorLine();
  // The unit's text is the converted form; its uses clause named no host unit.
  const String text = f.S.Modules().Find(u"Unit7")->Text;
  // The searched strings include their leading spaces, so a change in the converter's indentation
  // fails here as well.
  EXPECT_NE(text.find(u"  Button1 := TButton.Create(Self);"), String::npos) << StringToUtf8(text);
  EXPECT_NE(text.find(u"    OnClick := Button1Click;"), String::npos);
  EXPECT_EQ(text.find(u"uses"), String::npos);
}

TEST(FormUnit, AUsedUnitGivenAsUnitAndFormFileIsConvertedLinkedAndRun) {
  // The converted unit (its class, variable and constructor) is compiled, linked
  // and run with its user.
  TFormUnitDir d;
  d.Write("Unit8.pas", "unit Unit8;\ninterface\ntype\n  TForm8 = class(TForm)\n  end;\nimplementation\nend.\n");
  d.Write("Unit8.dfm", "object Form8: TForm8\nend\n");
  RegisterFormClasses();
  TScripterFixture f;
  f.S.SearchPathes.push_back(Utf8ToString(d.Dir));
  f.Add(u"1", u"program P;\r\nuses Unit8;\r\nbegin\r\n  print 'main';\r\nend.");
  f.S.RunScript();
  EXPECT_FALSE(f.S.IsError()) << StringToUtf8(f.S.LastErrorText()) << " @" << f.S.LastErrorLine();
  EXPECT_EQ(f.Out, u"main\n");
  // ASSERT stops the test on a null module, which the next line would dereference.
  ASSERT_NE(f.S.Modules().Find(u"Unit8"), nullptr);
  // Unit8.pas declares no constructor, so finding one shows that the module holds generated text.
  EXPECT_NE(f.S.Modules().Find(u"Unit8")->Text.find(u"constructor TForm8.Create(AOwner: TComponent);"), String::npos);
}

TEST(FormUnit, ACorruptFormFileIsACompileErrorOfItsUser) {
  TFormUnitDir d;
  // The unit source is plain and valid by itself, which leaves the form file beside it as the
  // cause of the failure.
  d.Write("Unit9.pas", "unit Unit9;\ninterface\nimplementation\nend.\n");
  d.Write("Unit9.dfm", std::string("TPF0\x06TForm9\x05Form9\x02", 18));
  TScripterFixture f;
  f.S.SearchPathes.push_back(Utf8ToString(d.Dir));
  f.Add(u"1", u"program P;\r\nuses Unit9;\r\nbegin\r\nend.");
  EXPECT_FALSE(f.S.CompileScript());
  EXPECT_FALSE(f.S.LastErrorText().empty());
  // A single report is expected, even though both a unit and its user are involved.
  EXPECT_EQ(f.Shown, 1);
}

}  // namespace
