// Program of the memo's editing desktop test: a window holding an empty syntax
// memo with the "Pascal Script" lexer. When the window closes, the memo's text
// and whether it counts as modified are written to the file named by the first
// argument ("modified" or "unmodified" on the first line, the text after it).
#include <cstdio>
#include <string>

#include "platform/backend/Desktop.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "syntax/memo/vqSyntMemo.h"

void InitSyntaxUnits();

namespace {

class TReport : public TObject {
 public:
  TReport(TSyntaxMemo* M, std::string F) : Memo(M), File(std::move(F)) {}
  void Closed(TObject*, TCloseAction&) {
    if (FILE* f = std::fopen(File.c_str(), "wb")) {
      std::fprintf(f, "%s\n%s", Memo->GetModified() ? "modified" : "unmodified", StringToUtf8(Memo->GetText()).c_str());
      std::fclose(f);
    }
  }
  TSyntaxMemo* Memo;
  std::string File;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: memo_edit_window REPORT_FILE\n", stderr);
    return 2;
  }
  if (!InstallDesktopBackend()) {
    std::fputs("No display: set DISPLAY to run the memo window\n", stderr);
    return 1;
  }
  InitSyntaxUnits();
  auto* lexer = new TSyntAnalyzer(nullptr);
  lexer->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
  auto* form = new TForm(Application, 0);
  form->SetCaption(u"Syntax Memo Editing Test");
  form->SetBounds(40, 40, 640, 420);
  auto* memo = new TSyntaxMemo(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  memo->SetSyntaxAnalyzer(lexer);
  TReport report(memo, argv[1]);
  form->OnClose = Bind(&report, &TReport::Closed);
  Application->SetMainForm(form);
  form->Show();
  memo->SetFocus();
  Application->Run();
  delete lexer;
  FinalizeUnits();
  return 0;
}
