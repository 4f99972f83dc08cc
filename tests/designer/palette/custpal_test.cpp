// The palette's dialogs as a user works them: the modal host around any control,
// "Palette properties" (pages added, renamed, moved and deleted; components
// hidden, shown, moved; default pages) written back in one update on OK and not
// at all on Cancel, the page-name dialog and the frame selection dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "designer/palette/vfsPaletteDlg.h"
#include "designer/palette/vqDlgUtils.h"
#include "designer/vfManager.h"
#include "platform/backend/headless/Headless.h"
#include "platform/win/WinUser.h"

namespace {
// Searches depth first and returns the first match. A control is tested before its own children,
// so an outer match wins over a nested one. The container passed in is never tested itself, and
// the result is null when nothing below it fits.
template <class T>
T* FindChild(TWinControl* In) {
  for (Integer i = 0; i < In->ControlCount(); ++i) {
    TControl* C = In->Controls(i);
    if (auto* X = dynamic_cast<T*>(C)) return X;
    if (auto* W = dynamic_cast<TWinControl*>(C))
      if (T* X = FindChild<T>(W)) return X;
  }
  return nullptr;
}

// The request names its window by an id, which is turned back into a handle and then into the
// control that owns it. The result is null when that control is not a form.
TCustomForm* FormOf(const TModalRequest& R) {
  return dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
}

// X and Y are client coordinates of the control. The clock is moved on after the release so that
// the next click, even on the same spot, counts as a new single click and not as half of a double
// click.
void ClickAt(TControl* C, Integer X, Integer Y) {
  TPoint P = C->ClientToScreen({X, Y});
  InjectMouseMove(P.X, P.Y);
  InjectMouseDown(P.X, P.Y);
  InjectMouseUp(P.X, P.Y);
  AdvanceClock(600);
}
void ClickControl(TControl* C) { ClickAt(C, C->Width() / 2, C->Height() / 2); }
// The index must be that of an existing line. The -1 that a failed lookup gives is not caught
// here.
void ClickLine(TListBox* L, Integer Index) {
  TRect R = L->ItemRect(Index);
  ClickAt(L, R.Left + 10, (R.Top + R.Bottom) / 2);
}

// Counts the palette notices.
struct TNotices : IPaletteNotify {
  // Only PaletteChanged counts. Choosing a class leaves the number alone, so a test can demand
  // exactly one notice for a whole batch of edits.
  Integer Count = 0;
  void ClassChanged() override {}
  void PaletteChanged() override { ++Count; }
};

// The palette as it is: pages and, per entry in order, its page and hidden flag.
struct TSnapshot {
  std::vector<String> Pages;
  // The position in this vector is the position in the package manager, so comparing two snapshots
  // also compares the order of the classes. The entry pointers are borrowed and must still be
  // valid when Restore runs.
  std::vector<std::tuple<TComponentClassInfo*, String, bool>> Entries;
  static TSnapshot Take() {
    TSnapshot S;
    for (Integer i = 0; i < PackageManager->GetPages()->Count(); ++i)
      S.Pages.push_back(PackageManager->GetPages()->Strings(i));
    for (Integer i = 0; i < PackageManager->ClassCount(); ++i) {
      TComponentClassInfo* E = PackageManager->GetClassInfo(i);
      S.Entries.emplace_back(E, E->Page(), E->Hidden());
    }
    return S;
  }
  bool operator==(const TSnapshot&) const = default;
  // Works from the front, so the places before i are already right when entry i is moved. With A,
  // B, C saved and C, A, B found, moving A to 0 gives A, C, B, and moving B to 1 gives A, B, C.
  // The page list is written last, and the update bracket holds all steps together.
  void Restore() const {
    PackageManager->BeginUpdate();
    for (size_t i = 0; i < Entries.size(); ++i) {
      auto& [E, Page, Hidden] = Entries[i];
      E->SetPage(Page);
      E->SetHidden(Hidden);
      PackageManager->MoveClass(E, static_cast<Integer>(i));
    }
    TStringList L;
    for (const String& P : Pages) L.Add(P);
    PackageManager->SetPages(&L);
    PackageManager->EndUpdate();
  }
};

class CustomizePaletteTest : public ::testing::Test {
 protected:
  // The package manager is shared by all tests, so its state is recorded before a test can touch
  // it.
  void SetUp() override {
    Before = TSnapshot::Take();
    DesignerManager->AddListener(&Notices);
  }
  // The listener goes before the state is restored, so the notices of the restoring are not
  // counted and the manager keeps no pointer to a member of a finished fixture. Without the
  // restore, later tests would start with changed pages.
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    DesignerManager->RemoveListener(&Notices);
    Before.Restore();
    ProcessPendingMessages();
  }
  // Opens the dialog through the palette manager; Script works it, then the host
  // ends with Result. Page names asked for are answered from Names in turn.
  Boolean Run(std::function<void(TCustomizePaletteDlg*)> Script, TModalResult Result) {
    // Answers left from an earlier run are dropped, so Script has to fill Names itself before it
    // clicks a button that asks for a page name.
    Names.clear();
    // One hook serves both dialogs. When Script clicks add or rename, the page-name dialog opens
    // while the outer call is still inside Script, and the hook is entered a second time. The cast
    // decides which of the two dialogs is being answered.
    SetModalAnswerHook([this, Script, Result](const TModalRequest& R) {
      TCustomForm* F = FormOf(R);
      if (auto* P = dynamic_cast<TPageNameDlg*>(F)) {
        PageNameCaptions.push_back(P->Caption());
        // With no answer left the text is empty, and the page-name dialog refuses to close on OK
        // with an empty name. Script must therefore supply one name per question.
        P->Edit1->SetText(Names.empty() ? String() : Names.front());
        if (!Names.empty()) Names.erase(Names.begin());
        ClickControl(P->Button1);
        return 0;
      }
      // The dialog is a control docked in the host form, not the form itself, so it has to be
      // searched for among the children.
      auto* D = F ? FindChild<TCustomizePaletteDlg>(F) : nullptr;
      EXPECT_NE(D, nullptr);
      if (!D) return 0;
      Host = F;
      Script(D);
      // Only direct children of the host are looked at, which finds the host's own OK and Cancel.
      // They are told apart by modal result, not by caption.
      for (Integer i = 0; i < F->ControlCount(); ++i)
        if (auto* B = dynamic_cast<TButton*>(F->Controls(i)))
          if (B->GetModalResult() == Result) ClickControl(B);
      return 0;
    });
    return PackageManager->CustomizePalette();
  }
  static Integer PageLine(TCustomizePaletteDlg* D, const String& Page) { return D->LB->GetItems()->IndexOf(Page); }
  static Integer ComponentLine(TCustomizePaletteDlg* D, const String& Class) {
    return D->LV->GetItems()->IndexOf(Class);
  }
  static std::vector<String> Lines(TListBox* L) {
    std::vector<String> R;
    for (Integer i = 0; i < L->GetItems()->Count(); ++i) R.push_back(L->GetItems()->Strings(i));
    return R;
  }
  static TComponentClassInfo* Entry(const char16_t* Class) { return PackageManager->FindClassInfo(GetClass(Class)); }
  static Integer IndexOfEntry(const char16_t* Class) {
    for (Integer i = 0; i < PackageManager->ClassCount(); ++i)
      if (PackageManager->GetClassInfo(i)->Caption() == Class) return i;
    return -1;
  }
  TSnapshot Before;
  TNotices Notices;
  // Names is a queue used up from the front. PageNameCaptions keeps the title of each question in
  // the order asked.
  std::vector<String> Names, PageNameCaptions;
  // Set just before Script runs, so that a script can check or picture the form around the dialog.
  TCustomForm* Host = nullptr;
};
}  // namespace

TEST(ModalHost, SizesPlacesTheButtonsAndGivesTheControlBack) {
  TCustomForm* Owner = TCustomForm::CreateNew(nullptr);
  auto* P = new TPanel(Owner);
  P->SetBounds(0, 0, 100, 60);
  P->SetCaption(u"Settings");
  P->SetParent(Owner);
  std::map<String, TRect> Buttons;
  Integer ClientW = 0, ClientH = 0;
  String Caption;
  TWinControl* DockedIn = nullptr;
  // The sizes and the parent are copied out while the dialog is open, because the panel is back
  // with its old parent once the call returns.
  SetModalAnswerHook([&](const TModalRequest& R) {
    TCustomForm* F = FormOf(R);
    ClientW = F->ClientWidth();
    ClientH = F->ClientHeight();
    Caption = F->Caption();
    DockedIn = P->Parent();
    TButton* Ok = nullptr;
    for (Integer i = 0; i < F->ControlCount(); ++i)
      if (auto* B = dynamic_cast<TButton*>(F->Controls(i))) {
        Buttons[B->Caption()] = B->BoundsRect();
        if (B->GetModalResult() == mrOk) Ok = B;
      }
    ClickControl(Ok);
    return 0;
  });
  EXPECT_TRUE(ShowAsModalDialog(P, 0, 0, false));
  // The panel is only 100 wide, so the buttons set the width: 8 + 75 + 8 + 75 + 8 = 174. The
  // height is the panel's 60 plus 40 for the button row, whose buttons start 8 below the panel.
  EXPECT_EQ(ClientW, 174);
  EXPECT_EQ(ClientH, 100);
  EXPECT_EQ(Caption, u"Settings");
  EXPECT_NE(DockedIn, Owner);
  EXPECT_EQ(Buttons[u"OK"], TRect(8, 68, 83, 93));
  EXPECT_EQ(Buttons[u"Cancel"], TRect(91, 68, 166, 93));
  EXPECT_EQ(P->Parent(), Owner);  // given back

  // Escape is Cancel; a wider size is taken as given.
  SetModalAnswerHook([&](const TModalRequest& R) {
    ClientW = FormOf(R)->ClientWidth();
    InjectKey(VK_ESCAPE);
    return 0;
  });
  EXPECT_FALSE(ShowAsModalDialog(P, 300, 50, false));
  EXPECT_EQ(ClientW, 300);
  EXPECT_EQ(P->Parent(), Owner);
  // The hook refers to local variables of this test and must be gone before they are. Deleting the
  // owner then also deletes the panel.
  SetModalAnswerHook(nullptr);
  delete Owner;
}

TEST_F(CustomizePaletteTest, OpensOnTheFirstPageWithTheAllPagesLineLast) {
  std::vector<String> PagesShown, Shown;
  Run(
      [&](TCustomizePaletteDlg* D) {
        PagesShown = Lines(D->LB);
        Shown = Lines(D->LV);
        EXPECT_EQ(D->LB->GetItemIndex(), 0);
        EXPECT_EQ(D->CurrentPage(), u"Standard");
        EXPECT_EQ(D->HC->GetSections()->Count(), 2);
        EXPECT_EQ(Host->Caption(), u"Palette properties");
        EXPECT_EQ(D->WorkingEntries().size(), static_cast<size_t>(PackageManager->ClassCount()));
      },
      mrCancel);
  std::vector<String> Expected = Before.Pages;
  // This line exists only in the dialog's list; the package manager has no such page.
  Expected.push_back(u"[All]");
  EXPECT_EQ(PagesShown, Expected);
  ASSERT_EQ(Shown.size(), 16u);
  EXPECT_EQ(Shown[0], u"Frames");
  EXPECT_EQ(Shown[1], u"TMainMenu");
}

TEST_F(CustomizePaletteTest, CancelChangesNothing) {
  const Boolean Confirmed = Run(
      [&](TCustomizePaletteDlg* D) {
        ClickLine(D->LB, 1);  // Additional
        // Adding takes the first name, renaming the second.
        Names = {u"Fresh", u"Renamed"};
        ClickControl(D->Button1);  // add
        ClickLine(D->LB, 0);
        ClickControl(D->Button3);  // rename Standard
        ClickLine(D->LV, 3);
        ClickControl(D->Button2);  // hide
        ClickControl(D->Button5);  // move down
        // A new page goes in just before the all-pages line. With ten pages at the start the list
        // now has 12 lines, and the new one is at index 10.
        EXPECT_EQ(PageLine(D, u"Fresh"), D->LB->GetItems()->Count() - 2);
        EXPECT_GE(PageLine(D, u"Renamed"), 0);
      },
      mrCancel);
  EXPECT_FALSE(Confirmed);
  EXPECT_EQ(Notices.Count, 0);
  EXPECT_TRUE(TSnapshot::Take() == Before);
}

TEST_F(CustomizePaletteTest, OkWritesEveryChangeBackInOneUpdate) {
  // Positions among all classes, taken before the dialog opens, to show later that hiding and
  // moving neighbours did not shift these two.
  const Integer LabelAt = IndexOfEntry(u"TLabel"), EditAt = IndexOfEntry(u"TEdit");
  const Boolean Confirmed = Run(
      [&](TCustomizePaletteDlg* D) {
        // Components of Standard: hide TLabel, move TButton above TMemo.
        ClickLine(D->LV, ComponentLine(D, u"TLabel"));
        // The list clicked last decides what the shared buttons do: Button2 hides a component here
        // but deletes a page when the page list has the focus, and Button3 renames pages only.
        EXPECT_FALSE(D->PagesFocused());
        EXPECT_EQ(D->Button2->Caption(), u"&Hide");
        EXPECT_FALSE(D->Button3->GetEnabled());
        ClickControl(D->Button2);
        EXPECT_EQ(ComponentLine(D, u"TLabel"), -1);  // gone from the page view at once
        ClickLine(D->LV, ComponentLine(D, u"TButton"));
        ClickControl(D->Button4);
        EXPECT_EQ(ComponentLine(D, u"TButton"), ComponentLine(D, u"TMemo") - 1);
        // Pages: rename Win31, move ADO up, add an empty page.
        ClickLine(D->LB, PageLine(D, u"Win31"));
        EXPECT_TRUE(D->PagesFocused());
        EXPECT_EQ(D->Button2->Caption(), u"&Delete");
        // The rename takes "Old", the first add "Empty" and the second add "ADO". Moving a page up
        // asks for no name.
        Names = {u"Old", u"Empty", u"ADO"};
        ClickControl(D->Button3);
        ClickLine(D->LB, PageLine(D, u"ADO"));
        ClickControl(D->Button4);
        ClickControl(D->Button1);
        // A name already there is left alone: no second page.
        ClickControl(D->Button1);
        const auto Now = Lines(D->LB);
        EXPECT_EQ(std::count(Now.begin(), Now.end(), u"ADO"), 1);
        EXPECT_EQ(Notices.Count, 0);  // nothing reached the palette yet
      },
      mrOk);
  EXPECT_TRUE(Confirmed);
  // The second "Add page" shows that the question is still asked when its answer turns out to be a
  // name already in use.
  EXPECT_EQ(PageNameCaptions, (std::vector<String>{u"Rename page", u"Add page", u"Add page"}));
  EXPECT_EQ(Notices.Count, 1);
  EXPECT_TRUE(Entry(u"TLabel")->Hidden());
  EXPECT_EQ(IndexOfEntry(u"TLabel"), LabelAt);
  EXPECT_EQ(IndexOfEntry(u"TEdit"), EditAt);
  EXPECT_EQ(IndexOfEntry(u"TButton"), IndexOfEntry(u"TMemo") - 1);
  EXPECT_EQ(Entry(u"TDBLookupList")->Page(), u"Old");
  // Renaming a page carries its components along but leaves their default page, which is what the
  // default-pages button goes back to.
  EXPECT_EQ(Entry(u"TDBLookupList")->DefaultPage(), u"Win31");
  std::vector<String> Pages;
  for (Integer i = 0; i < PackageManager->GetPages()->Count(); ++i) Pages.push_back(PackageManager->GetPages()->Strings(i));
  // ADO stood right after Win31, so one step up puts it before the renamed page. The empty page
  // follows at the end.
  EXPECT_EQ(Pages, (std::vector<String>{u"Standard", u"Additional", u"Win32", u"System", u"Dialogs", u"Data Controls",
                                        u"Data Access", u"BDE", u"ADO", u"Old", u"Empty"}));
}

TEST_F(CustomizePaletteTest, AllPagesViewShowsHiddenComponentsAndDefaultPagesRestores) {
  Run(
      [&](TCustomizePaletteDlg* D) {
        ClickLine(D->LB, PageLine(D, u"Dialogs"));
        Names = {u"Boxes"};
        ClickControl(D->Button3);  // rename Dialogs to Boxes
        const Integer All = D->LB->GetItems()->Count() - 1;
        ClickLine(D->LB, All);
        EXPECT_FALSE(D->Button4->GetVisible());
        EXPECT_TRUE(D->Button6->GetVisible());
        EXPECT_FALSE(D->Button2->GetEnabled());  // the all-pages line cannot go
        // A failed ASSERT leaves only this lambda; Run still clicks the closing button, so the
        // modal host does not stay open.
        ASSERT_EQ(D->HC->GetSections()->Count(), 3);
        EXPECT_EQ(D->HC->GetSections()->Items(2)->GetText(), u"Page");
        EXPECT_EQ(D->LV->GetItems()->Count(), static_cast<Integer>(D->WorkingEntries().size()));
        // Hiding here keeps the line; showing again keeps it too.
        const Integer Timer = ComponentLine(D, u"TPopupMenu");
        ClickLine(D->LV, Timer);
        ClickControl(D->Button2);
        // In a single page's view the hidden line would have vanished. Here it stays, so that the
        // component can be shown again.
        EXPECT_EQ(ComponentLine(D, u"TPopupMenu"), Timer);
        EXPECT_EQ(D->Button2->Caption(), u"&Show");
        D->LV->Repaint();
        ProcessPendingMessages();
        EXPECT_TRUE(SaveWindowToPng(Host->Handle(), u"palette_properties.png"));
        ClickControl(D->Button2);
        EXPECT_EQ(D->Button2->Caption(), u"&Hide");
        ClickControl(D->Button6);  // default pages
        EXPECT_EQ(Lines(D->LB).front(), u"Standard");
        EXPECT_EQ(PageLine(D, u"Boxes"), -1);
        EXPECT_GE(PageLine(D, u"Dialogs"), 0);
        EXPECT_EQ(D->LB->GetItemIndex(), 0);
        EXPECT_EQ(D->HC->GetSections()->Count(), 2);
      },
      mrOk);
  // OK sends its one notice even though the edits cancel each other out and the palette ends as it
  // began.
  EXPECT_EQ(Notices.Count, 1);
  EXPECT_TRUE(TSnapshot::Take() == Before);
  std::error_code E;
  EXPECT_GT(std::filesystem::file_size("palette_properties.png", E), 1000u);
}

TEST_F(CustomizePaletteTest, OnlyAnEmptyPageCanBeDeletedAndAnEmptyNameIsRefused) {
  Run(
      [&](TCustomizePaletteDlg* D) {
        ClickLine(D->LB, PageLine(D, u"Win31"));
        const auto PagesBefore = Lines(D->LB);
        try {
          // The handler is called directly, not through a mouse click, so that its exception
          // arrives in this try block.
          D->Button2->Click();
          ADD_FAILURE() << "a page with components was deleted";
        } catch (const Exception& E) {
          EXPECT_EQ(E.Message, u"A page must be empty before it can be deleted");
        }
        EXPECT_EQ(Lines(D->LB), PagesBefore);
        // Move both components away by dragging them onto another page, then delete.
        for (int i = 0; i < 2; ++i) {
          TRect From = D->LV->ItemRect(0);
          TRect To = D->LB->ItemRect(PageLine(D, u"BDE"));
          TPoint A = D->LV->ClientToScreen({From.Left + 40, (From.Top + From.Bottom) / 2});
          TPoint B = D->LB->ClientToScreen({To.Left + 10, (To.Top + To.Bottom) / 2});
          InjectMouseMove(A.X, A.Y);
          InjectMouseDown(A.X, A.Y);
          // A short move inside the source list gets the drag under way before the pointer goes
          // over to the page list.
          InjectMouseMove(A.X + 10, A.Y);
          InjectMouseMove(B.X, B.Y);
          InjectMouseUp(B.X, B.Y);
          AdvanceClock(600);
        }
        EXPECT_EQ(D->LV->GetItems()->Count(), 0);
        // Clicking the page again returns the focus to the page list; after the drags Button2
        // would otherwise act on components.
        ClickLine(D->LB, PageLine(D, u"Win31"));
        D->Button2->Click();
        EXPECT_EQ(PageLine(D, u"Win31"), -1);
      },
      mrOk);
  EXPECT_EQ(Entry(u"TDBLookupList")->Page(), u"BDE");
  EXPECT_EQ(Entry(u"TDBLookupCombo")->Page(), u"BDE");
  EXPECT_EQ(PackageManager->GetPages()->IndexOf(u"Win31"), -1);

  // The page-name dialog keeps the user there while the name is empty; Cancel
  // always closes.
  TPageNameDlg Dlg(nullptr);
  // The modal result stands for the button pressed, so CloseQuery can be asked without showing the
  // dialog.
  Dlg.SetModalResult(mrOk);
  EXPECT_FALSE(Dlg.CloseQuery());
  Dlg.SetModalResult(mrCancel);
  EXPECT_TRUE(Dlg.CloseQuery());
  Dlg.Edit1->SetText(u"Named");
  Dlg.SetModalResult(mrOk);
  EXPECT_TRUE(Dlg.CloseQuery());
}

TEST(FrameDialog, ListsOtherFramesAndMakesTheChosenOne) {
  TPackageMng Mng;
  TPanel Template(nullptr);
  Template.SetColor(clRed);
  // The second value is a template whose properties the new frame takes over, here the red colour.
  // The other two entries have none.
  Mng.FrameInfos().push_back({TPanel::StaticClass(), &Template});
  Mng.FrameInfos().push_back({TGroupBox::StaticClass(), nullptr});
  Mng.FrameInfos().push_back({TCustomForm::StaticClass(), nullptr});
  TCustomForm* Owner = TCustomForm::CreateNew(nullptr);
  std::vector<String> Listed;
  String Caption;
  // The hook reads this by reference, so changing it between calls steers the same hook: 0 and 1
  // pick that line, a negative value presses Cancel.
  Integer Pick = 0;
  SetModalAnswerHook([&](const TModalRequest& R) {
    auto* D = dynamic_cast<TSelFrameDlg*>(FormOf(R));
    EXPECT_NE(D, nullptr);
    if (!D) return 0;
    Caption = D->Caption();
    Listed.clear();
    for (Integer i = 0; i < D->LB->GetItems()->Count(); ++i) Listed.push_back(D->LB->GetItems()->Strings(i));
    if (Pick < 0) {
      ClickControl(D->Button2);
    } else {
      TRect L = D->LB->ItemRect(Pick);
      TPoint P = D->LB->ClientToScreen({L.Left + 5, (L.Top + L.Bottom) / 2});
      InjectDoubleClick(P.X, P.Y);  // a double click is OK
    }
    return 0;
  });
  TComponent* F = Mng.InsertFrame(Owner);
  EXPECT_EQ(Caption, u"Select frame to insert");
  // Three classes are registered, but the owner is itself a TCustomForm, so that entry is left out
  // and two lines remain.
  EXPECT_EQ(Listed, (std::vector<String>{u"TPanel", u"TGroupBox"}));  // not the owner's own class
  auto* Panel = dynamic_cast<TPanel*>(F);
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Panel->Owner(), Owner);
  EXPECT_EQ(Panel->GetColor(), clRed);
  Pick = 1;
  EXPECT_NE(dynamic_cast<TGroupBox*>(Mng.InsertFrame(Owner)), nullptr);
  Pick = -1;
  // Cancel gives null, and the caller has to expect that.
  EXPECT_EQ(Mng.InsertFrame(Owner), nullptr);
  SetModalAnswerHook(nullptr);
  delete Owner;
}
