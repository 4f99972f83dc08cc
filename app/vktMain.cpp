// The program block: starts the desktop backend and the units, creates the main
// window and runs the application until the main window is closed.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/vkt_mainForm.h"
#include "platform/backend/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Units.h"

void InitAppUnits();

namespace {

constexpr const char* kUsage = "Usage: zeldesigner [--help | --version]\n";

// Answers --help and --version; anything else is refused. Returns -1 to go on.
int Arguments(int argc, char** argv) {
  for (int I = 1; I < argc; ++I) {
    std::string_view A = argv[I];
    if (A == "--help" || A == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs("\nZEL Designer: design a window while the program runs, write its event handlers\n"
                 "as Pascal script and run the window with its script.\n\n"
                 "  --help      show this help and exit\n"
                 "  --version   show the version and exit\n\n"
                 "The program needs an X display (DISPLAY); without one, run it under Xvfb.\n",
                 stdout);
      return 0;
    }
    if (A == "--version") {
      std::printf("zeldesigner (ZEL Designer) %s\n", ZEL_VERSION);
      return 0;
    }
    std::fprintf(stderr, "zeldesigner: unknown argument '%s'\n%s", argv[I], kUsage);
    return 2;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int Rc = Arguments(argc, argv); Rc >= 0) return Rc;
  // The backend comes first: the units' start-up may already ask for the screen.
  if (!InstallDesktopBackend()) {
    const char* Choice = std::getenv("ZEL_BACKEND");
    if (Choice && std::string_view(Choice) == "headless")
      std::fputs("The program needs a display: unset ZEL_BACKEND=headless and set DISPLAY\n", stderr);
    else
      std::fputs("No display: set DISPLAY to run the program on the desktop\n", stderr);
    return 1;
  }
  InitAppUnits();
  // On the desktop, message boxes are the platform's message dialogs.
  UseMessageDialogsForMessageBoxes(true);
  Application->Initialize();
  Application->CreateForm(Velloran_MainForm);
  Application->Run();
  FinalizeUnits();
  return 0;
}
