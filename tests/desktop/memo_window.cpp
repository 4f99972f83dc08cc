// Program of the memo's desktop test: a window holding a syntax memo with the
// "Pascal Script" lexer, focused and empty, until the window is closed. With
// "count SHOT.png RRGGBB MIN" it instead counts the pixels of one colour in a
// screenshot and succeeds when there are at least MIN of them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/Desktop.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "syntax/memo/vqSyntMemo.h"

void InitSyntaxUnits();

namespace {

int Count(const char* File, const char* Hex, const char* Min) {
  InitSyntaxUnits();
  TPngImage png;
  try {
    png.LoadFromFile(Utf8ToString(File));
  } catch (const Exception& e) {
    std::fprintf(stderr, "memo_window: %s\n", StringToUtf8(e.Message).c_str());
    return 2;
  }
  const unsigned long rgb = std::strtoul(Hex, nullptr, 16);
  const COLORREF want = RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
  TBitmap bmp;
  bmp.Assign(&png);
  long n = 0;
  for (Integer y = 0; y < bmp.Height(); ++y)
    for (Integer x = 0; x < bmp.Width(); ++x) n += static_cast<COLORREF>(bmp.Canvas()->GetPixel(x, y)) == want;
  std::printf("%ld pixels of %s\n", n, Hex);
  return n >= std::atol(Min) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "count") return Count(argv[2], argv[3], argv[4]);
  if (!InstallDesktopBackend()) {
    std::fputs("No display: set DISPLAY to run the memo window\n", stderr);
    return 1;
  }
  InitSyntaxUnits();
  auto* lexer = new TSyntAnalyzer(nullptr);
  lexer->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
  auto* form = new TForm(Application, 0);
  form->SetCaption(u"Syntax Memo Desktop Test");
  form->SetBounds(40, 40, 640, 420);
  auto* memo = new TSyntaxMemo(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  memo->SetSyntaxAnalyzer(lexer);
  Application->SetMainForm(form);
  form->Show();
  memo->SetFocus();
  Application->Run();
  delete lexer;
  FinalizeUnits();
  return 0;
}
