// A small program for the desktop tests: a sizeable main window with constraints
// and an icon, which opens a modal dialog once shown. It writes what happens to
// standard output, one line each, for the test script to wait for:
//   main L T W H S      the main window's bounds and WindowState when they change
//   dialog shown        the modal dialog is up
//   dialog query N      the dialog's OnCloseQuery, the Nth time (the first refuses)
//   dialog closed       ShowModal returned
//   main query          the main window's OnCloseQuery (accepts)
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/backend/Desktop.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Units.h"

namespace {

void Say(const char* Format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* Format, ...) {
  va_list A;
  va_start(A, Format);
  std::vprintf(Format, A);
  va_end(A);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

class TProbeDialog : public TForm {
  ZEL_DECLARE_CLASS(TProbeDialog, TForm)
 public:
  explicit TProbeDialog(TComponent* AOwner) : TForm(AOwner, 0) {
    SetCaption(u"Probe Dialog");
    SetBorderStyle(bsDialog);
    SetBounds(300, 250, 320, 180);
    OnCloseQuery = Bind(this, &TProbeDialog::Query);
  }
  void Query(TObject*, Boolean& CanClose) {
    Say("dialog query %d", ++FQueries);
    CanClose = FQueries > 1;
  }

 private:
  int FQueries = 0;
};
ZEL_IMPLEMENT_CLASS(TProbeDialog, u"desktop_probe")

class TProbeMain : public TForm {
  ZEL_DECLARE_CLASS(TProbeMain, TForm)
 public:
  explicit TProbeMain(TComponent* AOwner) : TForm(AOwner, 0) {
    SetCaption(u"Probe Main \u00E9\u2713");
    SetBounds(100, 80, 480, 360);
    Constraints()->SetMinWidth(200);
    Constraints()->SetMinHeight(150);
    OnCloseQuery = Bind(this, &TProbeMain::Query);
    FTimer = new TTimer(this);
    FTimer->SetInterval(50);
    FTimer->SetOnTimer(Bind(this, &TProbeMain::Tick));
  }
  void Query(TObject*, Boolean& CanClose) {
    Say("main query");
    CanClose = true;
  }
  void Tick(TObject*) {
    Report();
    if (!FDialogDone && Showing() && ++FTicks == 6) {
      FDialogDone = true;
      TProbeDialog* D = new TProbeDialog(this);
      Say("dialog shown");
      D->ShowModal();
      Say("dialog closed");
      delete D;
    }
  }
  void Report() {
    int State = static_cast<int>(WindowState());
    std::vector<int> Now = {Left(), Top(), Width(), Height(), State};
    if (Now == FLast) return;
    FLast = Now;
    Say("main %d %d %d %d %d", Now[0], Now[1], Now[2], Now[3], Now[4]);
  }

 private:
  TTimer* FTimer;
  std::vector<int> FLast;
  int FTicks = 0;
  bool FDialogDone = false;
};
ZEL_IMPLEMENT_CLASS(TProbeMain, u"desktop_probe")

int main() {
  if (!InstallDesktopBackend()) {
    std::fputs("desktop_probe: no display\n", stderr);
    return 2;
  }
  InitPlatformUnits();
  Application->Initialize();
  // A 16 x 16 icon: a blue square with a white centre, for the window manager.
  std::vector<std::uint32_t> Px(16 * 16, 0xFF2050C0u);
  for (int Y = 5; Y < 11; ++Y)
    for (int X = 5; X < 11; ++X) Px[static_cast<std::size_t>(Y) * 16 + X] = 0xFFFFFFFFu;
  HBITMAP Bmp = CreateBitmap(16, 16, 1, 32, Px.data());
  Application->Icon()->SetHandle(CreateIconFromBitmaps(Bmp, nullptr));
  DeleteObject(Bmp);
  TProbeMain* Main = nullptr;
  Application->CreateForm(Main);
  Application->Run();
  FinalizeUnits();
  return 0;
}
