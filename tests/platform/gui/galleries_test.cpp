// Pictures for people to look at, written next to the other galleries: a main menu
// with a sub-menu dropped, a hint over a control, and the common dialogs (open,
// font, colour, find). Each also checks that the picture shows what it should.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gui/ControlGallery.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/GuiTestControls.h"

namespace {

// The hook is cleared before the base class tears down because hooks set by the tests hold
// references to locals of the test body, which are gone by then. A window shown during teardown
// must not call into them.
class Galleries : public GalleryTest {
 protected:
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    GalleryTest::TearDown();
  }
  // The window's whole area on the screen, with everything over it.
  static bool SaveScreenOf(TControl* C, Integer ExtraRight, Integer ExtraBottom, const char16_t* File) {
    // The cast is unchecked, so C has to be a TWinControl. The rectangle is in screen coordinates,
    // and the extra right and bottom margins take in pop-ups that reach past the window's edge.
    TRect R = GetWindowRect(static_cast<TWinControl*>(C)->Handle());
    R.Right += ExtraRight;
    R.Bottom += ExtraBottom;
    return SaveScreenToPng(R, File) != FALSE;
  }
  static std::uintmax_t SizeOf(const char16_t* File) {
    std::error_code E;
    return std::filesystem::file_size(StringToUtf8(File), E);
  }
};

// The new item takes its parent item's owner, so a whole menu tree shares one owner however deep
// it is nested. A Key of 0 leaves the item without a shortcut.
TMenuItem* AddItem(TMenuItem* To, const char16_t* Caption, TShortCut Key = 0) {
  auto* I = new TMenuItem(To->Owner());
  I->SetCaption(Caption);
  if (Key) I->SetShortCut(Key);
  To->Add(I);
  return I;
}

TEST_F(Galleries, MainMenuWithADroppedSubMenu) {
  auto* Menu = new TMainMenu(Form);
  TMenuItem* File = AddItem(Menu->Items(), u"&File");
  AddItem(File, u"&New", ShortCut('N', {ssCtrl}));
  AddItem(File, u"&Open...", ShortCut('O', {ssCtrl}));
  TMenuItem* Recent = AddItem(File, u"&Recent");
  AddItem(Recent, u"one.dfm");
  AddItem(Recent, u"two.dfm")->SetChecked(true);
  AddItem(File, u"-");
  AddItem(File, u"&Disabled")->SetEnabled(false);
  AddItem(File, u"E&xit");
  AddItem(Menu->Items(), u"&Edit");
  AddItem(Menu->Items(), u"&Help");
  ProcessPendingMessages();
  bool Saved = false;
  HWND SubMenu = nullptr;
  // The hook runs while the menu is open, so it has to be in place before the keys below open it.
  // If it never runs, Saved stays false and the test fails.
  SetModalAnswerHook([&](const TModalRequest&) {
    // The walk starts at New, so two downs reach Recent, the third item, and Right opens its
    // sub-menu.
    InjectKey(VK_DOWN);  // Open
    InjectKey(VK_DOWN);  // Recent
    InjectKey(VK_RIGHT);
    SubMenu = ActiveMenuWindow();
    Saved = SaveScreenOf(Form, 120, 40, u"menus_gallery.png");
    // One Escape for each open level: the sub-menu, the File menu and the menu bar.
    for (int I = 0; I < 3; ++I) InjectKey(VK_ESCAPE);
    return 0;
  });
  // Alt is held down around F so that F acts as the access key of the File caption.
  InjectKeyDown(VK_MENU);
  InjectKey('F');
  InjectKeyUp(VK_MENU);
  EXPECT_TRUE(Saved);
  EXPECT_NE(SubMenu, nullptr);
  EXPECT_GT(SizeOf(u"menus_gallery.png"), 1000u);
}

TEST_F(Galleries, HintOverAControl) {
  auto* B = Place<TButton>(u"B", 40, 40, 90, 25);
  B->SetCaption(u"Hover me");
  auto* H = new THintWindow(nullptr);
  TRect R = H->CalcHintRect(300, u"A hint: what the button does");
  // The hint is placed in screen coordinates, so the point is converted first: 10 pixels in from
  // the button's left and 4 below its bottom edge, which is client Y 25 + 4 = 29.
  TPoint At = B->ClientToScreen({10, B->Height() + 4});
  OffsetRect(R, At.X, At.Y);
  H->ActivateHint(R, u"A hint: what the button does");
  ProcessPendingMessages();
  EXPECT_TRUE(SaveScreenOf(Form, 0, 0, u"hints_gallery.png"));
  // The hint's own colour shows on the screen picture under the button.
  HDC Screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(Screen, R.Right - 3, R.Bottom - 3), static_cast<COLORREF>(ColorToRGB(clInfoBk)));
  ReleaseDC(nullptr, Screen);
  // The hint window was created without an owner, so the test has to delete it.
  delete H;
}

TEST_F(Galleries, CommonDialogs) {
  struct TCase {
    const char16_t* Form;
    const char16_t* File;
  };
  auto Shoot = [&](const TCase& C) {
    // C is captured by value because the case passed to Shoot is a temporary that is gone before
    // Execute triggers the hook.
    SetModalAnswerHook([C](const TModalRequest& R) {
      auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
      if (!F) return 0;
      EXPECT_EQ(F->Name(), String(C.Form));
      F->Repaint();
      ProcessPendingMessages();
      EXPECT_TRUE(SaveWindowToPng(F->Handle(), C.File));
      // Cancelling ends the modal loop, which is why each Execute below is expected to return
      // false.
      F->SetModalResult(mrCancel);
      return 0;
    });
  };
  const std::string Dir = ::testing::TempDir() + "gallery_dir";
  std::filesystem::create_directories(Dir + "/sub");
  // The folder gets one sub-folder and one file that matches the filter, so the open dialog has
  // something to list.
  std::ofstream(Dir + "/form.dfm") << "object F: TForm\nend\n";
  TOpenDialog Open(nullptr);
  Open.SetInitialDir(Utf8ToString(Dir));
  Open.SetFilter(u"Form files (*.dfm)|*.dfm|All files (*.*)|*.*");
  Shoot({u"OpenDialog", u"dialogs_open.png"});
  EXPECT_FALSE(Open.Execute());
  TFontDialog Font(nullptr);
  Shoot({u"FontDialog", u"dialogs_font.png"});
  EXPECT_FALSE(Font.Execute());
  TColorDialog Colour(nullptr);
  Shoot({u"ColorDialog", u"dialogs_colour.png"});
  EXPECT_FALSE(Colour.Execute());
  SetModalAnswerHook(nullptr);
  // The find dialog is not modal: Execute returns true with the form still open, so the picture is
  // taken here directly and CloseDialog ends it.
  TFindDialog Find(nullptr);
  Find.SetFindText(u"needle");
  EXPECT_TRUE(Find.Execute());
  ASSERT_NE(Find.DialogForm(), nullptr);
  EXPECT_TRUE(SaveWindowToPng(Find.DialogForm()->Handle(), u"dialogs_find.png"));
  Find.CloseDialog();
  for (const char16_t* F : {u"dialogs_open.png", u"dialogs_font.png", u"dialogs_colour.png", u"dialogs_find.png"})
    EXPECT_GT(SizeOf(F), 1000u) << StringToUtf8(F);
}

}  // namespace
