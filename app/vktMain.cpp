// The program block: starts the desktop backend and the units, creates the main
// window and runs the application until the main window is closed.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/vkt_mainForm.h"
#include "platform/backend/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Units.h"

void InitSyntaxUnits();
void InitScriptUnits();
void InitDesignerUnits();

int main() {
  // The backend comes first: the units' start-up may already ask for the screen.
  if (!InstallDesktopBackend()) {
    const char* Choice = std::getenv("ZEL_BACKEND");
    if (Choice && std::string_view(Choice) == "headless")
      std::fputs("The program needs a display: unset ZEL_BACKEND=headless and set DISPLAY\n", stderr);
    else
      std::fputs("No display: set DISPLAY to run the program on the desktop\n", stderr);
    return 1;
  }
  InitPlatformUnits();
  InitSyntaxUnits();
  InitScriptUnits();
  InitDesignerUnits();
  // On the desktop, message boxes are the platform's message dialogs.
  UseMessageDialogsForMessageBoxes(true);
  Application->Initialize();
  Application->CreateForm(Velloran_MainForm);
  Application->Run();
  FinalizeUnits();
  return 0;
}
