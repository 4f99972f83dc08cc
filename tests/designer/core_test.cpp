// What the form designer designs: targets, roots, host forms, permissions, the
// design-state routing and the texts of its failures.
#include "tests/designer/DesignerFixture.h"

namespace {

// Drives one form designer through its public calls and checks what it answers: target and root,
// host windows, permissions, undo, script lines, painting, icons and menus. The tests share the
// fixture's Designer and Form and expect the designer to be active on the form. A test that
// designs something else must deactivate first, set the target, then activate, because an active
// designer refuses a new target. Refusals arrive as an Exception whose message is compared, and
// the remaining results are read from getters, the selection or window pixels.
TEST_F(DesignerTest, TargetAnswersByWhatIsDesigned) {
  Designer->SetActive(false);
  Designer->SetTarget(Form);
  EXPECT_EQ(Designer->GetTarget(), nullptr);  // until activation sets the window
  Designer->SetActive(true);
  EXPECT_EQ(Designer->GetTarget(), Form);
  try {
    Designer->SetTarget(nullptr);
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, u"Can not change property on an active designer");
  }
  Designer->SetActive(false);
  EXPECT_EQ(Designer->GetRoot(), nullptr);
  try {
    Designer->SetActive(true);
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, u"Designer have not any Root Component");
  }

  auto* P = Add<TPanel>(u"Panel1", 10, 10, 200, 100);
  // A control inside the form is answered as the target at once, without activation, while the
  // root is the form around it.
  Designer->SetTarget(P);
  EXPECT_EQ(Designer->GetRoot(), Form);
  EXPECT_EQ(Designer->GetTarget(), P);

  // SetTarget accepts this ownerless plain component; the type is checked only by SetActive, which
  // throws and leaves the designer inactive.
  TComponent Plain(nullptr);
  Designer->SetTarget(&Plain);
  try {
    Designer->SetActive(true);
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, u"Not allowed type of Root Component");
  }
  EXPECT_FALSE(Designer->GetActive());
  // Plain is a local, so the target is cleared while it still exists.
  Designer->SetTarget(nullptr);
}

TEST_F(DesignerTest, RootsThatAreNoFormsGetAHostForm) {
  Designer->SetActive(false);
  // HostW and HostH are the client size for the frame but the outer size for the panel, which is
  // why the loop compares them differently.
  struct Case {
    const char* Name;
    TWinControl* Root;
    Integer HostW, HostH;
  };
  auto* Frame = new TFrame(nullptr);
  Frame->SetName(u"Frame1");
  Frame->SetBounds(5, 5, 320, 240);
  auto* Panel = new TPanel(nullptr);
  Panel->SetName(u"Panel9");
  Panel->SetBounds(5, 5, 100, 80);
  // The frame's own 320 by 240 becomes the host's client area. The 100 by 80 panel does not size
  // its host, which measures 400 by 300.
  for (const Case& C : {Case{"frame", Frame, 320, 240}, Case{"panel", Panel, 400, 300}}) {
    SCOPED_TRACE(C.Name);
    Designer->SetTarget(C.Root);
    Designer->SetActive(true);
    TCustomForm* Host = Designer->HostForm();
    ASSERT_NE(Host, nullptr);
    EXPECT_EQ(C.Root->Parent(), Host);
    EXPECT_EQ(C.Root->Left(), 0);
    if (C.Root == Frame) {
      EXPECT_EQ(Host->ClientWidth(), C.HostW);
      EXPECT_EQ(Host->ClientHeight(), C.HostH);
      // Host and frame stay tied after activation: widening the client area from 320 to 350 widens
      // the frame as well.
      Host->SetClientWidth(350);
      EXPECT_EQ(Frame->Width(), 350);
    } else {
      EXPECT_EQ(Host->Width(), C.HostW);
      EXPECT_EQ(Host->Height(), C.HostH);
    }
    // Nothing selected: the root is what the inspector shows.
    EXPECT_EQ(Selected(), std::vector<std::string>{C.Root == Frame ? "Frame1" : "Panel9"});
    // Deactivation takes the root out of the host, so it has no parent again and the test can
    // delete it itself.
    Designer->SetActive(false);
    EXPECT_EQ(C.Root->Parent(), nullptr);
    ProcessPendingMessages();
  }
  delete Frame;
  delete Panel;
  Designer->SetTarget(Form);
  Designer->SetActive(true);
}

TEST_F(DesignerTest, FreeingTheRootDeactivates) {
  Designer->SetActive(false);
  auto* Other = TCustomForm::CreateNew(nullptr);
  Other->SetName(u"Other");
  Designer->SetTarget(Other);
  Designer->SetActive(true);
  // Deleted while still being designed: the designer has to drop the target and turn inactive by
  // itself.
  delete Other;
  EXPECT_FALSE(Designer->GetActive());
  EXPECT_EQ(Designer->GetTarget(), nullptr);
}

TEST_F(DesignerTest, ControlsOutsideTheDesignWindowKeepWorking) {
  auto* Main = TCustomForm::CreateNew(nullptr);
  Main->SetBounds(600, 40, 200, 120);
  auto* Own = new TButton(Main);
  Own->SetBounds(10, 10, 80, 25);
  Own->SetParent(Main);
  Main->SetDesigner(Designer);  // the application's window shares the designer as its hook
  Main->Show();
  int Clicks = 0;
  struct TSink : TObject {
    int* N;
    void Clicked(TObject*) { ++*N; }
  } Sink;
  Sink.N = &Clicks;
  Own->OnClick = Bind(&Sink, &TSink::Clicked);
  // Injected input takes screen coordinates, so the point inside the button is converted first.
  TPoint P = Own->ClientToScreen({20, 10});
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y);
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(Own->ComponentState().Contains(csDesigning));
  // Unhooked before the window goes, since the designer outlives it.
  Main->SetDesigner(nullptr);
  delete Main;
}

TEST_F(DesignerTest, LockPublishedAndPermissionEvents) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  EXPECT_TRUE(Designer->CanMove(B));
  // The handler vetoes through Accept; a refused rename throws and the old name stays.
  Designer->OnCanRename = [](TObject*, TComponent*, const String& NewName, Boolean& Accept) {
    Accept = NewName != u"Forbidden";
  };
  EXPECT_THROW(B->SetName(u"Forbidden"), Exception);
  EXPECT_EQ(B->Name(), u"Button1");
  Designer->SetReadOnly(true);
  EXPECT_FALSE(Designer->CanMove(B));
  EXPECT_FALSE(Designer->CanInsert(B));
  Designer->SetReadOnly(false);
  // The leading T is dropped and a free number added: Button1 is taken, so Button2. For "T" alone
  // nothing would be left, so the letter stays and gives T1.
  EXPECT_EQ(Designer->UniqueName(u"TButton"), u"Button2");
  EXPECT_EQ(Designer->UniqueName(u"T"), u"T1");
}

TEST_F(DesignerTest, UndoKeepsAtMostTheLimit) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  for (int i = 0; i < 20; ++i) {
    B->SetLeft(B->Left() + 1);
    Designer->Modified();
  }
  int Steps = 0;
  // Twenty changes were recorded but only 16 can be undone.
  while (Designer->CanUndo()) {
    Designer->Undo();
    ++Steps;
  }
  EXPECT_EQ(Steps, 16);
  Designer->SetUndoLimit(0);
  EXPECT_FALSE(Designer->CanUndo());
}

TEST_F(DesignerTest, ScriptProcLinesKeepOneLinePerEvent) {
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  PPropInfo P = GetPropInfo(B, u"OnClick");
  int Told = 0;
  Designer->OnSetScriptProc = [&](TObject*, TObject*, PPropInfo, const String&) { ++Told; };
  Designer->SetScriptProc(B, P, u"DoClick");
  // An event of the root is stored without a component name, "OnShow=", while the button's line
  // starts with "Button1.".
  Designer->SetScriptProc(Form, GetPropInfo(Form, u"OnShow"), u"FormShow");
  // Setting the same event again replaces its line, which now stands behind the form's although
  // the button was set first.
  Designer->SetScriptProc(B, P, u"Other");
  EXPECT_EQ(Designer->ScriptEvents()->Count(), 2);
  EXPECT_EQ(Designer->ScriptEvents()->Strings(1), u"Button1.OnClick=Other");
  EXPECT_EQ(Designer->ScriptEvents()->Strings(0), u"OnShow=FormShow");
  Designer->SetScriptProc(B, P, u"");
  EXPECT_EQ(Designer->ScriptEvents()->Count(), 1);
  Designer->SetStoreEvents(false);
  Designer->SetScriptProc(B, P, u"Ignored");
  EXPECT_EQ(Designer->ScriptEvents()->Count(), 1);
  // The handler hears every call: three settings, one removal by empty text and one made while
  // storing was off.
  EXPECT_EQ(Told, 5);
}

}  // namespace

namespace {

// Counts modifications and selection changes and ignores the other notices.
struct TWindowListener : IDesignNotification {
  int Modified = 0, Selections = 0;
  void ItemDeleted(IDesigner*, TPersistent*) override {}
  void ItemInserted(IDesigner*, TPersistent*) override {}
  void ItemsModified(IDesigner*) override { ++Modified; }
  void SelectionChanged(IDesigner*, IDesignerSelections*) override { ++Selections; }
  void DesignerOpened(IDesigner*, Boolean) override {}
  void DesignerClosed(IDesigner*, Boolean) override {}
};

TEST_F(DesignerTest, ThePlatformsDesignWindowsHearTheDesigner) {
  TWindowListener L;
  RegisterDesignNotification(&L);
  auto* B = Add<TButton>(u"Button1", 10, 20, 75, 25);
  Designer->SelectComponent(B);
  Designer->Modified();
  // The listener lives on the stack, so it must be unregistered before the test returns.
  UnregisterDesignNotification(&L);
  EXPECT_EQ(L.Modified, 1);
  EXPECT_GE(L.Selections, 1);
}

}  // namespace

namespace {

// Repaints and empties the message queue before reading, so the pixel shows the current state. X
// and Y are client coordinates and must lie inside the window, as GetPixel gives CLR_INVALID
// elsewhere.
COLORREF PixelOf(TWinControl* W, Integer X, Integer Y) {
  W->Repaint();
  ProcessPendingMessages();
  HDC DC = GetDC(W->Handle());
  COLORREF C = GetPixel(DC, X, Y);
  ReleaseDC(W->Handle(), DC);
  return C;
}

TEST_F(DesignerTest, TheFormShowsGridDotsAndSelectedControlsCornerMarks) {
  EXPECT_EQ(PixelOf(Form, 8, 8), 0x808080u);
  EXPECT_NE(PixelOf(Form, 9, 9), 0x808080u);
  auto* A = Add<TPanel>(u"Panel1", 20, 20, 60, 40);
  auto* B = Add<TPanel>(u"Panel2", 120, 20, 60, 40);
  auto* C = Add<TPanel>(u"Panel3", 220, 20, 60, 40);
  TDesignerSelections L;
  L.Add(A);
  L.Add(B);
  Designer->SetSelections(&L);
  EXPECT_EQ(PixelOf(A, 1, 1), 0x808080u);
  // Marks sit one pixel in from the corner: (1, 1) at the top left, client size minus 2 at the
  // bottom right.
  EXPECT_EQ(PixelOf(B, B->ClientWidth() - 2, B->ClientHeight() - 2), 0x808080u);
  EXPECT_NE(PixelOf(C, 1, 1), 0x808080u);
  // Only the horizontal step changes, so the dot is looked for at x 10 in the same row 8.
  Designer->SetGridStepX(10);
  EXPECT_EQ(PixelOf(Form, 10, 8), 0x808080u);
}

}  // namespace

namespace {

TEST_F(DesignerTest, NonVisualComponentsGetIconsThatCarryTheirPosition) {
  Designer->SetShowCaptions(true);
  auto* T = new TTimer(Form);
  T->SetName(u"Timer1");
  // The high word holds the top and the low word the left, so this is left 30, top 40.
  T->SetDesignInfo((40 << 16) | 30);
  Designer->Modified();
  TComponentIcon* I = Designer->IconOf(T);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(Bounds(I), "30,40,28,28");
  ASSERT_NE(I->Caption(), nullptr);
  // Centred under the icon, 5 pixels below it.
  EXPECT_EQ(I->Caption()->Top(), 40 + 33);
  EXPECT_EQ(I->Caption()->Left() + I->Caption()->Width() / 2, 30 + 14);
  Designer->SelectComponent(T);
  EXPECT_EQ(Selected(), std::vector<std::string>{"Timer1"});
  // The timer is what is selected, but the marker surrounds its icon, the only thing visible on
  // the form.
  EXPECT_EQ(Designer->GetSelMarker()->Target(), I);
  // Dragging the icon moves the component's stored position; negative stays 0.
  I->SetBounds(-5, 60, 28, 28);
  // Left -5 is stored as 0. Combined unclamped, its sign bits would overwrite the top of 60.
  EXPECT_EQ(T->DesignInfo(), (60 << 16) | 0);
  // The icon goes with its component, and the selection falls back to the form.
  delete T;
  EXPECT_EQ(Designer->IconOf(T), nullptr);
  EXPECT_EQ(Selected(), std::vector<std::string>{"Form1"});
}

}  // namespace

namespace {

// Gives "caption:tag" for one menu level; a sub-menu needs its own call. Characters are narrowed
// to char, which suits ASCII captions only.
std::vector<std::string> Captions(TMenuItem* Items) {
  std::vector<std::string> R;
  for (Integer i = 0; i < Items->Count(); ++i) {
    String C = Items->Items(i)->GetCaption();
    R.emplace_back(C.begin(), C.end());
    R.back() += ":" + std::to_string(Items->Items(i)->Tag());
  }
  return R;
}

TEST_F(DesignerTest, LocalMenuItemsFollowTheFilter) {
  TPopupMenu M(nullptr);
  Designer->BuildDesignerItems(&M, {lmComponent, lmDesigner});
  EXPECT_EQ(Captions(M.Items()),
            (std::vector<std::string>{"Align to Grid:1", "Bring to Front:2", "Send to Back:3", "-:0", "Align...:4",
                                      "Size...:5", "Scale...:6", "Tab Order...:7", "Creation Order...:8",
                                      "Flip Children:0"}));
  // Item 9 is "Flip Children", which has tag 0 itself; its two sub-items carry the tags.
  EXPECT_EQ(Captions(M.Items()->Items(9)), (std::vector<std::string>{"All:9", "Selected:10"}));
  M.Items()->Clear();
  Designer->BuildDesignerItems(&M, {lmComponent});
  EXPECT_EQ(Captions(M.Items()),
            (std::vector<std::string>{"Align to Grid:1", "Align...:4", "Creation Order...:8"}));
  M.Items()->Clear();
  Designer->BuildDesignerItems(&M, {lmModule});
  EXPECT_EQ(M.Items()->Count(), 0);
}

TEST_F(DesignerTest, EditStatesAndActions) {
  auto* B = Add<TButton>(u"Button1", 13, 22, 75, 25);
  Designer->Modified();
  EXPECT_FALSE(Designer->IsEditEnabled(3));  // nothing copyable: the form is no copy
  Designer->SelectComponent(B);
  EXPECT_TRUE(Designer->IsEditEnabled(3));
  EXPECT_TRUE(Designer->IsEditEnabled(5));
  EXPECT_TRUE(Designer->IsEditEnabled(12));
  EXPECT_TRUE(Designer->IsEditEnabled(0));
  EXPECT_FALSE(Designer->IsEditEnabled(8));
  EXPECT_TRUE(Designer->EditAction(10));  // align to grid
  // The result fits a 4-pixel grid: 13 goes to the nearer 12, and 22, midway between 20 and 24,
  // goes up. The size is kept.
  EXPECT_EQ(Bounds(B), "12,24,75,25");
  EXPECT_FALSE(Designer->EditAction(7));
  // 30 and 500 lie outside the 40 to 400 that the scale dialog accepts, and neither moves or
  // resizes the button.
  Designer->ScaleDesign(30);
  Designer->ScaleDesign(500);
  EXPECT_EQ(Bounds(B), "12,24,75,25");
  // The states come packed as bits of one integer: 1 << 9, or 512, is set here and 1 << 13, or
  // 8192, is clear.
  const Integer State = Designer->GetEditState();
  EXPECT_TRUE(State & (1 << 9));
  EXPECT_FALSE(State & (1 << 13));
}

}  // namespace
