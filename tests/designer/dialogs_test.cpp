// The designer's layout dialogs as a user meets them: a right click on the
// design surface opens the local menu, a menu item opens the dialog, and the
// dialog is answered by clicks and typing through the modal hook. Each dialog
// is kept as a PNG artefact while it is open.
#include <functional>

#include "designer/vfUtils.h"
#include "designer/vfdAlignDlg.h"
#include "designer/vfdCrOrdDl.h"
#include "designer/vfdScaleDl.h"
#include "designer/vfdSizeDlg.h"
#include "designer/vfdTabOrdDl.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Menus.h"
#include "tests/designer/DesignerFixture.h"

namespace {

struct TModifiedCount : IDesignNotification {
  int Modified = 0;
  void ItemDeleted(IDesigner*, TPersistent*) override {}
  void ItemInserted(IDesigner*, TPersistent*) override {}
  void ItemsModified(IDesigner*) override { ++Modified; }
  void SelectionChanged(IDesigner*, IDesignerSelections*) override {}
  void DesignerOpened(IDesigner*, Boolean) override {}
  void DesignerClosed(IDesigner*, Boolean) override {}
};

// A step run from the message loop once the current modal window has settled
// (after a message box has closed over a dialog, the user acts again).
std::function<void()> GLater;
void LaterProc(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  auto F = std::move(GLater);
  GLater = nullptr;
  if (F) F();
}
void Later(std::function<void()> F) {
  GLater = std::move(F);
  SetTimer(nullptr, 0, 1, &LaterProc);
}

std::string Utf8(const String& S) { return std::string(S.begin(), S.end()); }

class DesignDialogs : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    Form->Show();
    ProcessPendingMessages();
    SetModalAnswerHook([this](const TModalRequest& R) { return OnModal(R); });
  }
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    ClearHeadlessMessageBoxes();
    GLater = nullptr;
    DesignerTest::TearDown();
  }

  int OnModal(const TModalRequest& R) {
    if (R.Kind == 0) {
      Boxes.push_back({R.Text, R.Caption, R.Type});
      if (AfterBox) Later(std::exchange(AfterBox, nullptr));
      return IDOK;
    }
    if (R.Kind != 1) return 0;
    HWND W = HandleFromId<HWND>(R.Window);
    if (W == ActiveMenuWindow()) {
      ChooseMenuItem(W);
      return 0;
    }
    if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(W)))
      if (OnDialog) {
        ++Dialogs;
        OnDialog(F);
      }
    return 0;
  }

  // Answers the next dialog of class TDlg with Act, saved first as Png.
  template <class TDlg>
  void Answer(const char16_t* Png, std::function<void(TDlg*)> Act) {
    Dialogs = 0;
    Boxes.clear();
    OnDialog = [Png, Act](TCustomForm* F) {
      auto* D = dynamic_cast<TDlg*>(F);
      ASSERT_NE(D, nullptr) << Utf8(F->ClassName());
      if (Png) {
        EXPECT_TRUE(SaveWindowToPng(D->Handle(), Png));
      }
      Act(D);
    };
  }

  // Right-clicks the design surface at (X, Y) of the form and clicks the local
  // menu item Caption (Sub: the item of its sub-menu).
  void Menu(Integer X, Integer Y, const String& Caption, const String& Sub = u"") {
    MenuCaption = Caption;
    MenuSub = Sub;
    MenuChosen = false;
    MenuPoint = Screen(X, Y);
    InjectMouseMove(MenuPoint.X, MenuPoint.Y);
    InjectMouseDown(MenuPoint.X, MenuPoint.Y, 2);
    AdvanceClock(600);
    EXPECT_TRUE(MenuChosen) << Utf8(Caption);
  }
  void ChooseMenuItem(HWND W) {
    // The menu opens as the right button goes down; it is let go first.
    InjectMouseUp(MenuPoint.X, MenuPoint.Y, 2);
    ASSERT_EQ(ActiveMenuWindow(), W);
    TMenuItem* Items = Designer->LocalMenu()->Items();
    TRect R{};
    GetWindowRect(W, &R);
    // Items are 20 pixels high and separators 8, inside a 2-pixel border.
    auto Offset = [](TMenuItem* Parent, const String& Caption, TMenuItem*& Found) {
      Integer Y = 2;
      for (Integer i = 0; i < Parent->Count(); ++i) {
        TMenuItem* It = Parent->Items(i);
        if (It->Caption() == Caption) {
          Found = It;
          return Y + 10;
        }
        Y += It->Caption() == u"-" ? 8 : 20;
      }
      return -1;
    };
    TMenuItem* It = nullptr;
    const Integer Y = Offset(Items, MenuCaption, It);
    ASSERT_GE(Y, 0) << Utf8(MenuCaption);
    MenuChosen = true;
    if (MenuSub.empty()) {
      InjectMouseMove(R.Left + 30, R.Top + Y);
      InjectClick(R.Left + 30, R.Top + Y);
      return;
    }
    InjectMouseMove(R.Left + 30, R.Top + Y);
    HWND SubWnd = ActiveMenuWindow();
    ASSERT_NE(SubWnd, W);
    TRect SR{};
    GetWindowRect(SubWnd, &SR);
    TMenuItem* SubIt = nullptr;
    const Integer SY = Offset(It, MenuSub, SubIt);
    ASSERT_GE(SY, 0);
    InjectMouseMove(SR.Left + 30, SR.Top + SY);
    InjectClick(SR.Left + 30, SR.Top + SY);
  }

  // The user's hand inside a dialog.
  static void ClickOn(TControl* C, Integer X = -1, Integer Y = -1) {
    TPoint P = C->ClientToScreen({X < 0 ? C->Width() / 2 : X, Y < 0 ? C->Height() / 2 : Y});
    InjectMouseMove(P.X, P.Y);
    InjectClick(P.X, P.Y);
    AdvanceClock(600);
  }
  // Replaces the text of E as typed: the whole text selected, then the keys.
  static void TypeInto(TEdit* E, const std::u16string& Text) {
    ClickOn(E);
    InjectKey(VK_HOME);
    InjectKeyDown(VK_SHIFT);
    InjectKey(VK_END);
    InjectKeyUp(VK_SHIFT);
    if (Text.empty())
      InjectKey(VK_DELETE);
    else
      InjectText(Text);
  }
  static void Ok(TCustomForm* D) { ClickOn(dynamic_cast<TControl*>(D->FindComponent(u"OkButton"))); }
  static void Cancel(TCustomForm* D) { ClickOn(dynamic_cast<TControl*>(D->FindComponent(u"CancelButton"))); }

  void SelectAll(std::initializer_list<TPersistent*> Items) {
    TDesignerSelections L;
    for (TPersistent* P : Items) L.Add(P);
    Designer->SetSelections(&L);
  }
  static std::vector<std::string> Lines(TOrderListDlg* D) {
    std::vector<std::string> R;
    TStrings* S = D->LB->GetItems();
    for (Integer i = 0; i < S->Count(); ++i) R.push_back(Utf8(S->Strings(i)));
    return R;
  }

  struct TBox {
    String Text, Caption;
    unsigned Type;
  };
  std::function<void(TCustomForm*)> OnDialog;
  std::function<void()> AfterBox;
  int Dialogs = 0;
  std::vector<TBox> Boxes;
  String MenuCaption, MenuSub;
  TPoint MenuPoint{};
  Boolean MenuChosen = false;
};

TEST_F(DesignDialogs, AlignmentDialogAlignsTheSelectionByTheCheckedButtons) {
  auto* A = Add<TButton>(u"A", 10, 10, 80, 20);
  auto* B = Add<TButton>(u"B", 50, 60, 40, 30);
  SelectAll({A, B});
  Answer<TAlignmentDlg>(u"dialog_alignment.png", [](TAlignmentDlg* D) {
    EXPECT_EQ(D->Caption(), u"Alignment");
    EXPECT_EQ(D->ClientWidth(), 312);
    EXPECT_EQ(D->ClientHeight(), 184);
    EXPECT_EQ(D->BorderStyle(), bsDialog);
    EXPECT_EQ(D->GroupBox1->Caption(), u"Horizontal");
    EXPECT_EQ(D->GroupBox2->Caption(), u"Vertical");
    const char16_t* H[6] = {u"&No change",   u"&Left sides",    u"&Centers",
                            u"&Right sides", u"&Space equally", u"Center in &window"};
    const char16_t* V[6] = {u"No chan&ge", u"&Top sides", u"C&enters", u"&Bottoms", u"Space e&qually", u"Center &in window"};
    for (Integer i = 0; i < 6; ++i) {
      EXPECT_EQ(D->rbHorz[i]->Caption(), H[i]);
      EXPECT_EQ(D->rbVert[i]->Caption(), V[i]);
      EXPECT_EQ(D->rbHorz[i]->Tag(), i);
    }
    EXPECT_TRUE(D->rbHorzNo->GetChecked());
    EXPECT_TRUE(D->rbVertNo->GetChecked());
    ClickOn(D->rbHorz[1]);  // "&Left sides"
    ClickOn(D->rbVert[3]);  // "&Bottoms"
    EXPECT_EQ(D->HorzChoice, 1);
    EXPECT_EQ(D->VertChoice, 3);
    D->rbHorzNoClick(D);  // a sender that is no radio button changes nothing
    EXPECT_EQ(D->HorzChoice, 1);
    Ok(D);
  });
  Menu(20, 15, u"Align...");
  EXPECT_EQ(Dialogs, 1);
  // Both to A's left side; B's bottom to A's (the lowest is the first's bottom).
  EXPECT_EQ(Bounds(A), "10,10,80,20");
  EXPECT_EQ(Bounds(B), "10,0,40,30");

  // Cancel leaves the design alone whatever was checked; the accelerator of a
  // radio button checks it as a click would.
  Answer<TAlignmentDlg>(nullptr, [](TAlignmentDlg* D) {
    InjectKeyDown(VK_MENU);
    InjectKey('R');  // "&Right sides"
    InjectKeyUp(VK_MENU);
    EXPECT_TRUE(D->rbHorz[3]->GetChecked());
    EXPECT_EQ(D->HorzChoice, 3);
    Cancel(D);
  });
  Menu(20, 15, u"Align...");
  EXPECT_EQ(Dialogs, 1);
  EXPECT_EQ(Bounds(B), "10,0,40,30");
}

TEST_F(DesignDialogs, SizeDialogEnablesItsEditsAndSetsSizes) {
  auto* A = Add<TButton>(u"A", 10, 10, 80, 20);
  auto* B = Add<TButton>(u"B", 10, 60, 40, 30);
  SelectAll({A, B});
  Answer<TSizeAdjDlg>(u"dialog_size.png", [](TSizeAdjDlg* D) {
    EXPECT_EQ(D->Caption(), u"Size");
    EXPECT_EQ(D->ClientWidth(), 312);
    EXPECT_EQ(D->ClientHeight(), 160);
    const char16_t* W[4] = {u"&No change", u"&Shrink to smallest", u"&Grow to largest", u"&Width"};
    const char16_t* H[4] = {u"No &change", u"Shrin&k to smallest", u"Grow to &largest", u"Heigh&t"};
    for (Integer i = 0; i < 4; ++i) {
      EXPECT_EQ(D->rbW[i]->Caption(), W[i]);
      EXPECT_EQ(D->rbH[i]->Caption(), H[i]);
    }
    EXPECT_TRUE(D->rbWNoChange->GetChecked());
    EXPECT_FALSE(D->Edit1->Enabled());
    EXPECT_FALSE(D->Edit2->Enabled());
    EXPECT_EQ(D->Edit1->Text(), u"");
    ClickOn(D->rbW[3]);
    EXPECT_TRUE(D->Edit1->Enabled());
    EXPECT_TRUE(D->Edit1->Focused());
    ClickOn(D->rbW[0]);
    EXPECT_FALSE(D->Edit1->Enabled());
    ClickOn(D->rbW[3]);
    // Only digits reach the edit; Backspace still corrects.
    InjectText(u"3a-x3");
    EXPECT_EQ(D->Edit1->Text(), u"33");
    InjectText(u"7");
    InjectKey(VK_BACK);
    EXPECT_EQ(D->Edit1->Text(), u"33");
    ClickOn(D->rbH[2]);  // "Grow to &largest"
    EXPECT_FALSE(D->Edit2->Enabled());
    Ok(D);
  });
  Menu(20, 15, u"Size...");
  EXPECT_EQ(Dialogs, 1);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Bounds(A), "10,10,33,30");
  EXPECT_EQ(Bounds(B), "10,60,33,30");

  // A height typed in Edit2 (Alt+T chooses it).
  Answer<TSizeAdjDlg>(nullptr, [](TSizeAdjDlg* D) {
    InjectKeyDown(VK_MENU);
    InjectKey('T');
    InjectKeyUp(VK_MENU);
    EXPECT_EQ(D->HeightMode, 3);
    EXPECT_TRUE(D->Edit2->Focused());
    InjectText(u"+12");
    EXPECT_EQ(D->Edit2->Text(), u"12");
    Ok(D);
  });
  Menu(20, 15, u"Size...");
  EXPECT_EQ(Bounds(A), "10,10,33,12");
  EXPECT_EQ(Bounds(B), "10,60,33,12");
}

TEST_F(DesignDialogs, SizeDialogRefusesWhatIsNoSizeOfAtLeastOne) {
  auto* A = Add<TButton>(u"A", 10, 10, 80, 20);
  Designer->SelectComponent(A);
  struct Case {
    Integer Edit;  // 1 width, 2 height
    const char16_t* Text;
    const char16_t* Message;
  };
  const Case Cases[] = {
      {1, u"", u"Incorect value"},
      {1, u"0", SSizeAtLeastOne},
      {2, u"0", SSizeAtLeastOne},
      {2, u"00", SSizeAtLeastOne},
      {1, u"99999999999", u"Incorect value"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf8(C.Text));
    TSizeAdjDlg* Seen = nullptr;
    Answer<TSizeAdjDlg>(nullptr, [&](TSizeAdjDlg* D) {
      Seen = D;
      ClickOn(C.Edit == 1 ? D->rbW[3] : D->rbH[3]);
      if (*C.Text) InjectText(C.Text);
      // After the box the dialog is still open; the user gives up.
      AfterBox = [D] {
        EXPECT_TRUE(D->Visible());
        Cancel(D);
      };
      Ok(D);
    });
    Menu(20, 15, u"Size...");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, C.Message);
    EXPECT_EQ(Boxes[0].Caption, u"Input error");
    EXPECT_TRUE(Boxes[0].Type & MB_ICONERROR);
    EXPECT_EQ(Bounds(A), "10,10,80,20");
  }

  // Text that no key could type (pasted, say) is refused the same way.
  for (const char16_t* Text : {u"-5", u"x1", u"$10", u"abc"}) {
    SCOPED_TRACE(Utf8(Text));
    Answer<TSizeAdjDlg>(nullptr, [&](TSizeAdjDlg* D) {
      ClickOn(D->rbH[3]);
      D->Edit2->SetText(Text);
      AfterBox = [D] { Cancel(D); };
      Ok(D);
    });
    Menu(20, 15, u"Size...");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Bounds(A), "10,10,80,20");
  }

  // Corrected after the box, the dialog closes and sizes.
  Answer<TSizeAdjDlg>(nullptr, [&](TSizeAdjDlg* D) {
    ClickOn(D->rbW[3]);
    InjectText(u"0");
    AfterBox = [D] {
      EXPECT_TRUE(D->Edit1->Focused());
      TypeInto(D->Edit1, u"7");
      Ok(D);
    };
    Ok(D);
  });
  Menu(20, 15, u"Size...");
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Bounds(A), "10,10,7,20");

  // "No change" never looks at an edit; Cancel never checks anything.
  Answer<TSizeAdjDlg>(nullptr, [](TSizeAdjDlg* D) {
    ClickOn(D->rbW[3]);
    ClickOn(D->rbW[0]);
    Ok(D);
  });
  Menu(20, 15, u"Size...");
  Answer<TSizeAdjDlg>(nullptr, [](TSizeAdjDlg* D) {
    ClickOn(D->rbW[3]);
    Cancel(D);
  });
  Menu(20, 15, u"Size...");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Bounds(A), "10,10,7,20");
}

TEST_F(DesignDialogs, ScaleDialogTakesFactorsFrom40To400) {
  auto* A = Add<TButton>(u"A", 10, 10, 80, 20);
  struct Case {
    const char16_t* Text;
    Boolean Taken;
  };
  const Case Cases[] = {{u"40", true},  {u"400", true}, {u"39", false},
                        {u"401", false}, {u"", false},   {u"abc", false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf8(C.Text));
    Answer<TScaleDlg>(C.Taken ? nullptr : u"dialog_scale.png", [&](TScaleDlg* D) {
      EXPECT_EQ(D->Caption(), u"Scale");
      EXPECT_EQ(D->ClientWidth(), 201);
      EXPECT_EQ(D->ClientHeight(), 94);
      EXPECT_EQ(D->Edit1->Text(), u"100");
      EXPECT_EQ(D->Label1->Caption(), u"Scaling factor");
      TypeInto(D->Edit1, C.Text);
      AfterBox = [D] { Cancel(D); };
      Ok(D);
    });
    const Integer V = ShowScaleDialog();
    EXPECT_EQ(Boxes.size(), C.Taken ? 0u : 1u);
    EXPECT_EQ(V, C.Taken ? StrToInt(C.Text) : 0);
    if (!C.Taken) {
      EXPECT_EQ(Boxes[0].Text, u"Incorect value");
      EXPECT_EQ(Boxes[0].Caption, u"Input error");
    }
  }

  // Through the menu the design is scaled; Cancel scales nothing.
  Answer<TScaleDlg>(nullptr, [](TScaleDlg* D) {
    TypeInto(D->Edit1, u"200");
    Ok(D);
  });
  Menu(200, 200, u"Scale...");
  EXPECT_EQ(Bounds(A), "20,20,160,40");
  Answer<TScaleDlg>(nullptr, [](TScaleDlg* D) {
    TypeInto(D->Edit1, u"50");
    Cancel(D);
  });
  Menu(200, 200, u"Scale...");
  EXPECT_EQ(Bounds(A), "20,20,160,40");
}

TEST_F(DesignDialogs, TabOrderListsOneLevelOfWindowedControlsByTabOrder) {
  auto* P = Add<TPanel>(u"Panel1", 10, 10, 200, 150);
  auto* E1 = Add<TEdit>(u"Edit1", 5, 5, 50, 20, P);
  auto* E2 = Add<TEdit>(u"Edit2", 5, 30, 50, 20, P);
  auto* E3 = Add<TEdit>(u"Edit3", 5, 55, 50, 20, P);
  Add<TLabel>(u"Label1", 5, 80, 50, 20, P);
  auto* B = Add<TButton>(u"Button1", 250, 10, 75, 25);
  auto* M = new TPopupMenu(Form);  // shown by its component icon and caption
  M->SetName(u"PopupMenu1");
  ProcessPendingMessages();
  E3->SetTabOrder(0);  // Edit3, Edit1, Edit2
  std::vector<std::string> Seen;
  auto Look = [&](TTabOrderDlg* D) {
    Seen = Lines(D);
    Cancel(D);
  };
  // The right click selects the panel; its three edits are listed.
  Answer<TTabOrderDlg>(u"dialog_taborder.png", [&](TTabOrderDlg* D) {
    EXPECT_EQ(D->Caption(), u"Edit Tab Order");
    EXPECT_EQ(D->Label1->Caption(), u"&Controls listed in tab order:");
    EXPECT_EQ(D->ClientWidth(), 272);
    EXPECT_EQ(D->ClientHeight(), 250);
    Look(D);
  });
  Menu(150, 140, u"Tab Order...");
  EXPECT_EQ(Selected(), std::vector<std::string>{"Panel1"});
  EXPECT_EQ(Seen, (std::vector<std::string>{"Edit3: TEdit", "Edit1: TEdit", "Edit2: TEdit"}));
  // An edit has no children: its parent's are listed. The grab handles
  // around the selection and the label never appear.
  Answer<TTabOrderDlg>(nullptr, Look);
  Menu(60, 32, u"Tab Order...");
  EXPECT_EQ(Selected(), std::vector<std::string>{"Edit1"});
  EXPECT_EQ(Seen, (std::vector<std::string>{"Edit3: TEdit", "Edit1: TEdit", "Edit2: TEdit"}));
  // Two selected: the design window's own children, but neither the grab
  // handles around them nor the menu's icon.
  SelectAll({P, B});
  Answer<TTabOrderDlg>(nullptr, Look);
  Menu(150, 140, u"Tab Order...");
  EXPECT_EQ(Seen, (std::vector<std::string>{"Panel1: TPanel", "Button1: TButton"}));

  // Moving lines with the two buttons and OK: the list order becomes the tab
  // order and the design is modified.
  Designer->SelectComponent(P);
  TModifiedCount L;
  RegisterDesignNotification(&L);
  Answer<TTabOrderDlg>(nullptr, [](TTabOrderDlg* D) {
    ClickOn(D->LB, 20, D->LB->ItemRect(0).Top + 3);
    EXPECT_EQ(D->LB->GetItemIndex(), 0);
    ClickOn(D->BitBtn1);  // the first line up: nothing
    EXPECT_EQ(D->LB->GetItemIndex(), 0);
    ClickOn(D->BitBtn2);  // Edit1, Edit3, Edit2
    EXPECT_EQ(D->LB->GetItemIndex(), 1);
    ClickOn(D->LB, 20, D->LB->ItemRect(2).Top + 3);
    ClickOn(D->BitBtn2);  // the last line down: nothing
    EXPECT_EQ(D->LB->GetItemIndex(), 2);
    ClickOn(D->BitBtn1);  // Edit1, Edit2, Edit3
    EXPECT_EQ(D->LB->GetItemIndex(), 1);
    Ok(D);
  });
  Menu(150, 140, u"Tab Order...");
  EXPECT_EQ(L.Modified, 1);
  EXPECT_EQ(E1->TabOrder(), 0);
  EXPECT_EQ(E2->TabOrder(), 1);
  EXPECT_EQ(E3->TabOrder(), 2);
  // Cancel changes no order and modifies nothing.
  Answer<TTabOrderDlg>(nullptr, [](TTabOrderDlg* D) {
    ClickOn(D->LB, 20, D->LB->ItemRect(0).Top + 3);
    ClickOn(D->BitBtn2);
    Cancel(D);
  });
  Menu(150, 140, u"Tab Order...");
  UnregisterDesignNotification(&L);
  EXPECT_EQ(L.Modified, 1);
  EXPECT_EQ(E1->TabOrder(), 0);
}

TEST_F(DesignDialogs, OrderListsMoveDraggedLines) {
  auto* P = Add<TPanel>(u"Panel1", 10, 10, 200, 150);
  for (const char16_t* N : {u"Edit1", u"Edit2", u"Edit3"}) Add<TEdit>(N, 5, 5, 50, 20, P);
  std::vector<std::string> Seen;
  auto Drag = [](TListBox* LB, Integer FromY, Integer ToY) {
    TPoint A = LB->ClientToScreen({20, FromY}), B = LB->ClientToScreen({20, ToY});
    InjectMouseMove(A.X, A.Y);
    InjectMouseDown(A.X, A.Y);
    InjectMouseMove(A.X, (A.Y + B.Y) / 2);
    InjectMouseMove(B.X, B.Y);
    InjectMouseUp(B.X, B.Y);
    AdvanceClock(600);
  };
  Answer<TTabOrderDlg>(nullptr, [&](TTabOrderDlg* D) {
    TListBox* LB = D->LB;
    // Dropped below the last line: to the end, and selected there.
    Drag(LB, LB->ItemRect(0).Top + 3, LB->ClientHeight() - 4);
    EXPECT_EQ(Lines(D), (std::vector<std::string>{"Edit2: TEdit", "Edit3: TEdit", "Edit1: TEdit"}));
    EXPECT_EQ(LB->GetItemIndex(), 2);
    // Dropped on the first line: there.
    Drag(LB, LB->ItemRect(1).Top + 3, LB->ItemRect(0).Top + 3);
    EXPECT_EQ(Lines(D), (std::vector<std::string>{"Edit3: TEdit", "Edit2: TEdit", "Edit1: TEdit"}));
    EXPECT_EQ(LB->GetItemIndex(), 0);
    // Only a drag from the list itself with a line selected is accepted.
    Boolean Accept = true;
    LB->SetItemIndex(-1);
    D->LBDragOver(LB, LB, 5, 5, dsDragMove, Accept);
    EXPECT_FALSE(Accept);
    LB->SetItemIndex(0);
    D->LBDragOver(LB, D, 5, 5, dsDragMove, Accept);
    EXPECT_FALSE(Accept);
    D->LBDragOver(LB, LB, 5, 5, dsDragMove, Accept);
    EXPECT_TRUE(Accept);
    Seen = Lines(D);
    Ok(D);
  });
  Menu(150, 140, u"Tab Order...");
  EXPECT_EQ(Seen, (std::vector<std::string>{"Edit3: TEdit", "Edit2: TEdit", "Edit1: TEdit"}));
  EXPECT_EQ(dynamic_cast<TWinControl*>(Form->FindComponent(u"Edit3"))->TabOrder(), 0);
  EXPECT_EQ(dynamic_cast<TWinControl*>(Form->FindComponent(u"Edit1"))->TabOrder(), 2);
}

TEST_F(DesignDialogs, CreationOrderListsOnlyNonVisualComponents) {
  Add<TButton>(u"Button1", 10, 10, 75, 25);
  auto* M1 = new TPopupMenu(Form);
  M1->SetName(u"PopupMenu1");
  auto* M2 = new TMainMenu(Form);
  M2->SetName(u"MainMenu1");
  auto* Own = new TqFormDesigner(Form);  // a designer component is no part of the design
  Own->SetName(u"Designer2");
  ProcessPendingMessages();
  std::vector<std::string> Seen;
  TModifiedCount L;
  RegisterDesignNotification(&L);
  Answer<TCreateOrderDlg>(u"dialog_creationorder.png", [&](TCreateOrderDlg* D) {
    EXPECT_EQ(D->Caption(), u"Creation Order");
    EXPECT_EQ(D->Label1->Caption(), u"&Creation order of non-visual components:");
    Seen = Lines(D);
    ClickOn(D->LB, 20, D->LB->ItemRect(1).Top + 3);
    ClickOn(D->BitBtn1);
    Ok(D);
  });
  Menu(300, 300, u"Creation Order...");
  UnregisterDesignNotification(&L);
  EXPECT_EQ(Seen, (std::vector<std::string>{"PopupMenu1: TPopupMenu", "MainMenu1: TMainMenu"}));
  EXPECT_LT(M2->ComponentIndex(), M1->ComponentIndex());
  EXPECT_EQ(M2->ComponentIndex(), 0);
  EXPECT_EQ(L.Modified, 1);
  delete Own;
}

TEST_F(DesignDialogs, MenuCommandsThatAskNothing) {
  auto* A = Add<TShape>(u"A", 13, 22, 75, 25);
  auto* B = Add<TShape>(u"B", 40, 30, 75, 25);
  auto* P = Add<TPanel>(u"P", 200, 100, 100, 100);
  auto* E = Add<TEdit>(u"E", 10, 10, 40, 20, P);
  auto Index = [&](TControl* C) {
    for (Integer i = 0; i < Form->ControlCount(); ++i)
      if (Form->Controls(i) == C) return i;
    return -1;
  };
  Designer->SelectComponent(A);
  Menu(20, 30, u"Align to Grid");
  EXPECT_EQ(Bounds(A), "12,24,75,25");
  Menu(20, 30, u"Bring to Front");
  EXPECT_GT(Index(A), Index(B));
  Menu(20, 30, u"Send to Back");
  EXPECT_LT(Index(A), Index(B));
  // The selected panel's children flip inside it; "All" flips the form's.
  Designer->SelectComponent(P);
  Menu(290, 190, u"Flip Children", u"Selected");
  EXPECT_EQ(E->Left(), 50);
  EXPECT_EQ(P->Left(), 200);
  Menu(290, 190, u"Flip Children", u"All");
  EXPECT_EQ(P->Left(), Form->ClientWidth() - 300);
  EXPECT_EQ(Dialogs, 0);

  // A read-only designer shows no local menu: a right click only selects.
  Designer->SetReadOnly(true);
  MenuChosen = false;
  MenuCaption = u"Align to Grid";
  const std::string Was = Bounds(A);
  TPoint At = Screen(A->Left() + 70, A->Top() + 3);  // clear of B
  InjectMouseMove(At.X, At.Y);
  InjectClick(At.X, At.Y, 2);
  EXPECT_FALSE(MenuChosen);
  EXPECT_EQ(Selected(), std::vector<std::string>{"A"});
  EXPECT_EQ(Bounds(A), Was);
}

TEST_F(DesignDialogs, DispatcherFindsItsDesignerOrDoesNothing) {
  EXPECT_EQ(FormDesignerOf(Designer), Designer);
  EXPECT_EQ(FormDesignerOf(nullptr), DesignerManager->ActiveDesigner() ? Designer : nullptr);
  IDesigner* Was = DesignerManager->ActiveDesigner();
  DesignerManager->SetActiveDesigner(nullptr);
  EXPECT_EQ(FormDesignerOf(nullptr), nullptr);
  Answer<TScaleDlg>(nullptr, [](TScaleDlg* D) { Ok(D); });
  for (Integer Code : {0, 3, 4, 5, 6, 7, 8}) ExecuteDesignerCommand(Code, nullptr);
  ExecuteDesignerCommand(42, Designer);
  ExecuteDesignerCommand(-1, Designer);
  EXPECT_EQ(Dialogs, 0);
  DesignerManager->SetActiveDesigner(Was);

  // A designer that answers an instance of another class is a bad cast.
  TqCustomFormDesigner Other(nullptr);
  EXPECT_THROW(FormDesignerOf(&Other), EInvalidCast);
}

}  // namespace
