#include "tests/script/compiler/CompilerFixture.h"

TEST(PascalParser, Smoke) {
  TCompilerFixture f;
  f.AddNamespace(u"StdCtrls");
  f.AddNamespace(u"Dialogs");
  f.AddHostObject(u"Self");
  bool ok = f.Compile(u"unit _form; // demo\r\nuses StdCtrls, Dialogs;\r\n// Button1.OnClick\r\nprocedure Button1Click(Sender: TButton);\r\nbegin\r\n  Sender.Caption := 'Clicked';\r\nend;\r\nbegin\r\n  ShowMessage('Start script execution');\r\nend.", 1);
  std::cout << StringToUtf8(f.Parser.LastErrorMessage) << " line " << f.Parser.LastErrorLine << "\n" << StringToUtf8(f.Listing());
  Integer from = f.Code.Card + 1;
  ok = f.Compile(u"unit _events; uses _form; begin \r\nSelf.Button1.OnClick := @Button1Click; end.", 2);
  std::cout << StringToUtf8(f.Parser.LastErrorMessage) << "\n" << StringToUtf8(f.Listing(from));
  EXPECT_TRUE(ok);
}
