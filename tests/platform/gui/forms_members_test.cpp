// The form's, application's and screen's members scripts reach: hooks, action and
// help steps, stay-on-top windows, shortcuts, docking, MDI arrangement, screen
// alignment and monitors, and the unit's routines.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/gui/FormStreamText.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// The form has no owner, so the test that makes it must delete it. It stays hidden until the test
// calls Show, which lets styles, alignment and bounds be set first.
TForm* MakeForm(const String& Caption, Integer X = 20, Integer Y = 20, Integer W = 300, Integer H = 200) {
  auto* F = new TForm(nullptr, 0);
  F->SetCaption(Caption);
  F->SetBounds(X, Y, W, H);
  return F;
}

// A control owned by Owner, placed on Parent.
template <class T>
T* Put(TComponent* Owner, TWinControl* Parent, Integer L, Integer Top, Integer W, Integer H) {
  // Owner and Parent play different parts: the owner frees the control with itself, the parent
  // gives it a place. Setting the parent before the bounds means the rectangle is applied in
  // Parent's client coordinates.
  auto* C = new T(Owner);
  C->SetParent(Parent);
  C->SetBounds(L, Top, W, H);
  return C;
}

// Handlers of the event types without a lambda sink of their own.
struct TRecorder : TObject {
  // Filled by Hook and by Message, so a test that uses both, or that created windows in between,
  // clears it before checking its contents.
  std::vector<UINT> Seen;
  // The one message number Hook reports as taken. Hook lets other numbers pass.
  UINT Swallow = 0;
  // The value Action hands back in Handled: true stops the action before its own handler, false
  // lets it go on.
  Boolean Handle = false;
  std::vector<String> Log;
  Word LastCommand = 0;
  Integer LastData = 0;
  // Answer is what Help returns, TakeHelp decides whether it clears CallHelp. They are separate so
  // that a test can claim the request and still ask for the viewer.
  Boolean Answer = true, TakeHelp = true;
  WPARAM ShortCutKey = 0;

  // Records before it decides, so a swallowed message is in Seen too.
  Boolean Hook(TMessage& M) {
    Seen.push_back(M.Msg);
    return M.Msg == Swallow;
  }
  Boolean OtherHook(TMessage& M) {
    Log.push_back(u"other " + IntToStr(static_cast<Integer>(M.Msg)));
    return false;
  }
  // Bound to both OnActionExecute and OnActionUpdate, so the "app" entry in the log looks the same
  // for the two; tests clear the log to tell them apart.
  void Action(TBasicAction* A, Boolean& Handled) {
    Log.push_back(u"app " + A->Name());
    Handled = Handle;
  }
  // The cast is unchecked: the sender has to be a component, as the actions and menu items bound
  // here are.
  void Execute(TObject* S) { Log.push_back(u"own " + static_cast<TComponent*>(S)->Name()); }
  void Click(TObject* S) { Log.push_back(u"click " + static_cast<TComponent*>(S)->Name()); }
  // Leaves CallHelp as the caller set it when TakeHelp is false, which makes the request depend on
  // a help viewer whatever Answer says.
  Boolean Help(Word Command, Integer Data, Boolean& CallHelp) {
    LastCommand = Command;
    LastData = Data;
    if (TakeHelp) CallHelp = false;
    return Answer;
  }
  Boolean FormHelp(Word Command, Integer, Boolean& CallHelp) {
    Log.push_back(u"form help " + IntToStr(Command));
    CallHelp = false;
    return true;
  }
  // Logs the key before judging it, so refused keys appear as well and the log shows the order in
  // which handler and menu were asked.
  void ShortCut(TMessage& M, Boolean& Handled) {
    Log.push_back(u"shortcut " + IntToStr(static_cast<Integer>(M.WParam)));
    Handled = M.WParam == ShortCutKey;
  }
  // Doubles WParam into the result, a value default handling would not give, so a caller can tell
  // that this method answered: 21 gives 42.
  void Message(TMessage& M) {
    Seen.push_back(M.Msg);
    M.Result = static_cast<LRESULT>(M.WParam) * 2;
  }
};

struct FormsMembers : ::testing::Test {
  TRecorder R;
  // The answer hook goes before the queue is run. A test's hook may capture its locals by
  // reference, and a queued message that opened a dialog would otherwise call into a finished
  // test.
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    ProcessPendingMessages();
  }
};

TEST_F(FormsMembers, MainWindowHooksSeeMessagesFirstAndMaySwallowThem) {
  TForm* F = MakeForm(u"Main");
  // The application object outlives the test, so its main form is kept here and put back before
  // the test's own form is deleted.
  TCustomForm* SavedMain = Application->MainForm();
  Application->SetMainForm(F);
  F->Show();
  // The bound methods are kept in variables because unhooking passes the same method again to find
  // the entry.
  TWindowHook H = Bind(&R, &TRecorder::Hook), Other = Bind(&R, &TRecorder::OtherHook);
  Application->HookMainWindow(H);
  Application->HookMainWindow(H);  // once only
  Application->HookMainWindow(Other);
  R.Swallow = WM_CLOSE;
  // SendMessage returns only after the hooks and the form have dealt with the message, so the
  // results can be checked at once without running the queue.
  SendMessageW(F->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(F->Visible()) << "the hook took the close";
  EXPECT_EQ(std::count(R.Seen.begin(), R.Seen.end(), WM_CLOSE), 1);
  EXPECT_TRUE(R.Log.empty()) << "a hook that takes a message ends the chain";
  // This number is not the swallowed one, so Hook returns false and the chain goes on to
  // OtherHook, which logs 1024 + 7 as "other 1031".
  SendMessageW(F->Handle(), WM_USER + 7, 0, 0);
  EXPECT_EQ(R.Log, std::vector<String>{u"other " + IntToStr(WM_USER + 7)});

  // The application's own window goes through the same hooks.
  Application->CreateHandle();
  ASSERT_NE(Application->Handle(), nullptr);
  R.Seen.clear();
  SendMessageW(Application->Handle(), WM_USER + 9, 0, 0);
  EXPECT_EQ(R.Seen, std::vector<UINT>{WM_USER + 9});

  Application->UnhookMainWindow(H);
  Application->UnhookMainWindow(H);  // not hooked any more: nothing happens
  Application->UnhookMainWindow(Other);
  R.Seen.clear();
  SendMessageW(F->Handle(), WM_USER + 7, 0, 0);
  EXPECT_TRUE(R.Seen.empty());
  Application->SetHandle(nullptr);
  EXPECT_EQ(Application->Handle(), nullptr);

  // A destroyed main form is forgotten.
  Application->ControlDestroyed(F);
  // The notice was sent by hand while the form is still alive, so it is the application's
  // reference that is checked here; the form itself is deleted below.
  EXPECT_EQ(Application->MainForm(), nullptr);
  Application->SetMainForm(SavedMain);
  delete F;
}

TEST_F(FormsMembers, ActionsAskTheApplicationBeforeTheirOwnHandler) {
  TForm* F = MakeForm(u"Actions");
  // The list and the action are owned by the form and go with it.
  auto* List = new TActionList(F);
  auto* A = new TAction(F);
  A->SetName(u"Save");
  A->SetActionList(List);
  A->OnExecute = Bind(&R, &TRecorder::Execute);
  Application->OnActionExecute = Bind(&R, &TRecorder::Action);
  R.Handle = true;
  // Handled comes back true from the application's handler, so Execute reports success and the
  // action's own OnExecute is not run: the log has one entry.
  EXPECT_TRUE(A->Execute());
  EXPECT_EQ(R.Log, std::vector<String>{u"app Save"});
  R.Handle = false;
  R.Log.clear();
  // With Handled false the same call reaches both handlers, the application's first.
  A->Execute();
  EXPECT_EQ(R.Log, (std::vector<String>{u"app Save", u"own Save"}));
  R.Log.clear();
  R.Handle = true;
  Application->OnActionUpdate = Bind(&R, &TRecorder::Action);
  EXPECT_TRUE(A->Update());
  EXPECT_EQ(R.Log, std::vector<String>{u"app Save"});
  // Through the application's window too.
  Application->CreateHandle();
  R.Log.clear();
  // The action travels as a pointer in LParam, and the result 1 says it was handled. R.Handle is
  // still true from the update step, so the action's own handler stays out of the log.
  EXPECT_EQ(SendMessageW(Application->Handle(), CM_ACTIONEXECUTE, 0, reinterpret_cast<LPARAM>(A)), 1);
  EXPECT_EQ(R.Log, std::vector<String>{u"app Save"});
  Application->SetHandle(nullptr);
  // The handlers are bound to R, which dies with the fixture, while the application lives on; left
  // in place they would point at a destroyed recorder.
  Application->OnActionExecute = {};
  Application->OnActionUpdate = {};
  delete F;
}

TEST_F(FormsMembers, HelpRequestsGoToTheActiveFormThenTheApplication) {
  // Nobody answers: there is no help viewer to fall back on.
  EXPECT_FALSE(Application->HelpContext(12));
  Application->OnHelp = Bind(&R, &TRecorder::Help);
  EXPECT_TRUE(Application->HelpContext(12));
  EXPECT_EQ(R.LastCommand, HELP_CONTEXT);
  EXPECT_EQ(R.LastData, 12);
  // A handler that leaves CallHelp set asks for the viewer, which is not there.
  R.TakeHelp = false;
  // The handler still returns true here, yet the request fails: the answer counts only once
  // CallHelp has been cleared.
  EXPECT_FALSE(Application->HelpCommand(HELP_CONTENTS, 0));
  R.TakeHelp = true;
  Application->SetHelpFile(u"app.hlp");
  String Seen;
  // The event passes an Integer only, so the text of a jump has to be fetched from the application
  // while the handler runs. Out must be set before the handler is bound and used.
  struct TJump : TObject {
    String* Out;
    Boolean Help(Word, Integer, Boolean& CallHelp) {
      *Out = Application->HelpCommandText();
      CallHelp = false;
      return true;
    }
  } J;
  J.Out = &Seen;
  Application->OnHelp = Bind(&J, &TJump::Help);
  EXPECT_TRUE(Application->HelpJump(u"topic_1"));
  // The text joins the application's help file and the topic, so SetHelpFile has to come before
  // the jump.
  EXPECT_EQ(Seen, u"JI(`app.hlp',`topic_1')");
  Application->OnHelp = Bind(&R, &TRecorder::Help);

  TForm* F = MakeForm(u"Help");
  F->OnHelp = Bind(&R, &TRecorder::FormHelp);
  F->Show();
  ProcessPendingMessages();
  // The rest depends on this: only as the active form does F get the request ahead of the
  // application.
  ASSERT_EQ(Screen->ActiveCustomForm(), F);
  R.LastCommand = 0;
  EXPECT_TRUE(Application->HelpContext(5));
  // The 1 is HELP_CONTEXT, the command HelpContext sends. LastCommand was zeroed above so that a
  // call to the application's handler would show.
  EXPECT_EQ(R.Log, std::vector<String>{u"form help 1"});
  EXPECT_EQ(R.LastCommand, 0) << "the active form's handler answered";
  Application->OnHelp = {};
  Application->SetHelpFile(u"");
  delete F;
}

TEST_F(FormsMembers, StayOnTopWindowsGoBehindAndComeBack) {
  TForm* Main = MakeForm(u"Main");
  TForm* Tool = MakeForm(u"Tool", 40, 40);
  TForm* Plain = MakeForm(u"Plain", 60, 60);
  TCustomForm* SavedMain = Application->MainForm();
  // Being the main form matters here: NormalizeTopMosts spares it, NormalizeAllTopMosts does not.
  Application->SetMainForm(Main);
  Main->SetFormStyle(fsStayOnTop);
  Tool->SetFormStyle(fsStayOnTop);
  Main->Show();
  Tool->Show();
  Plain->Show();
  // Reads the style from the window itself, not from the form's FormStyle property, which stays
  // fsStayOnTop while the window is lowered.
  auto TopMost = [](TForm* F) { return (GetWindowLongPtrW(F->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  Application->NormalizeTopMosts();
  EXPECT_TRUE(TopMost(Main)) << "the main form stays on top";
  EXPECT_FALSE(TopMost(Tool));
  // Two normalizes are now open. The first restore only takes the count from 2 to 1, and Tool
  // comes back when the second takes it to 0.
  Application->NormalizeAllTopMosts();  // nested: the first call's list stands
  Application->RestoreTopMosts();
  EXPECT_FALSE(TopMost(Tool)) << "one restore per normalize";
  Application->RestoreTopMosts();
  EXPECT_TRUE(TopMost(Tool));
  Application->RestoreTopMosts();  // unbalanced: nothing to do
  EXPECT_TRUE(TopMost(Tool));
  // A message box shows over them all while it is open.
  Boolean ToolOnTopDuringBox = true;
  // The hook runs while the box is open, which is the one moment the lowered state can be seen;
  // its return value is the button the box reports. The flag starts true, so a hook that is not
  // called fails the check below.
  SetModalAnswerHook([&](const TModalRequest&) {
    ToolOnTopDuringBox = TopMost(Tool);
    return IDOK;
  });
  EXPECT_EQ(Application->MessageBox(u"Over", u"Box"), IDOK);
  SetModalAnswerHook(nullptr);
  EXPECT_FALSE(ToolOnTopDuringBox);
  EXPECT_TRUE(TopMost(Tool));
  Application->NormalizeAllTopMosts();
  EXPECT_FALSE(TopMost(Main));
  EXPECT_FALSE(TopMost(Tool));
  EXPECT_FALSE(TopMost(Plain));
  delete Tool;  // gone before the restore
  Application->RestoreTopMosts();
  EXPECT_TRUE(TopMost(Main));
  // Plain was not topmost before the normalize, so the restore must leave it as it was rather than
  // raise all the windows it finds.
  EXPECT_FALSE(TopMost(Plain));
  Application->SetMainForm(SavedMain);
  delete Plain;
  delete Main;
}

// A form that takes F2 before its controls see it.
class TChildKeyForm : public TForm {
 public:
  using TForm::TForm;
  // Looks at the key only and not at the message number, so key down and key up of F2 are both
  // kept from the control.
  Boolean WantChildKey(TControl*, TMessage& Message) override { return Message.WParam == VK_F2; }
};

TEST_F(FormsMembers, FormShortCutsAskOnShortCutFirstAndChildKeysCanBeTheForms) {
  auto* F = new TChildKeyForm(nullptr, 0);
  F->SetBounds(20, 20, 300, 200);
  auto* Edit = new TTestEdit(F);
  Edit->SetParent(F);
  // The form's menu belongs to a data module, so only the Menu property ties it to the form.
  auto* Module = new TDataModule(nullptr, 0);
  auto* Menu = new TMainMenu(Module);
  auto* Item = new TMenuItem(Module);
  Item->SetName(u"Quit");
  Item->SetShortCut(TextToShortCut(u"Ctrl+Q"));
  Item->OnClick = Bind(&R, &TRecorder::Click);
  Menu->Items()->Add(Item);
  F->SetMenu(Menu);
  EXPECT_EQ(F->Menu(), Menu);
  F->OnShortCut = Bind(&R, &TRecorder::ShortCut);
  R.ShortCutKey = 'W';
  F->Show();
  Edit->SetFocus();
  ProcessPendingMessages();

  // A key message carries only the main key; Ctrl is taken from the keyboard state. It is
  // therefore held down for real while the three keys are offered below.
  InjectKeyDown(VK_CONTROL);
  ProcessPendingMessages();
  auto Offer = [&](WPARAM Key) {
    // The message is built by hand and given straight to IsShortCut, so its return value can be
    // checked without the queue in between.
    TMessage M{WM_KEYDOWN, Key, 0, 0};
    return F->IsShortCut(M);
  };
  // Q is refused by the handler, which wants W, and then found in the menu. W ends at the handler,
  // and E is wanted by neither.
  EXPECT_TRUE(Offer('Q'));
  EXPECT_TRUE(Offer('W'));
  EXPECT_FALSE(Offer('E'));
  InjectKeyUp(VK_CONTROL);
  // OnShortCut first: it saw the pressed Ctrl key itself (17) on its way to the edit;
  // then the menu's item ran for Ctrl+Q and the handler took Ctrl+W.
  EXPECT_EQ(R.Log, (std::vector<String>{u"shortcut 17", u"shortcut 81", u"click Quit", u"shortcut 87",
                                        u"shortcut 69"}));

  // F2 is the form's (WantChildKey): the edit never sees it, but does see A.
  InjectKey(VK_F2);
  // No Shift is held, so the A key types a small "a", while KeysDown records the key code, which
  // is the capital letter's.
  InjectKey('A');
  ProcessPendingMessages();
  EXPECT_EQ(Edit->Typed, u"a");
  EXPECT_EQ(std::count(Edit->KeysDown.begin(), Edit->KeysDown.end(), VK_F2), 0);
  EXPECT_EQ(std::count(Edit->KeysDown.begin(), Edit->KeysDown.end(), Word('A')), 1);
  // Freeing the menu clears the property.
  delete Module;
  EXPECT_EQ(F->Menu(), nullptr);
  delete F;
}

TEST_F(FormsMembers, FormDataNamesTheMenuAndTheModuleKeepsItsDesignPlace) {
  TForm* F = MakeForm(u"Menu");
  // The menu property is written as a name, so both the form's menu and the form need theirs set
  // before streaming.
  F->SetName(u"MenuForm");
  auto* M = new TMainMenu(F);
  M->SetName(u"MainMenu1");
  F->SetMenu(M);
  std::string Text = StreamText(F);
  EXPECT_NE(Text.find("Menu = MainMenu1"), std::string::npos) << Text;
  TForm* G = MakeForm(u"Copy");
  StreamInto(F, G);
  ASSERT_NE(G->Menu(), nullptr);
  // The copy's menu belongs to the copy. A reference left pointing at F's menu would dangle once F
  // is deleted.
  EXPECT_EQ(G->Menu()->Owner(), G);
  EXPECT_EQ(G->Menu()->Name(), u"MainMenu1");
  delete G;
  delete F;

  auto* D = new TDataModule(nullptr, 0);
  D->SetName(u"Data");
  D->SetDesignOffset({120, 80});
  D->SetDesignSize({300, 200});
  // Two 16 bit halves in one number: the high one is the top, the low one the left. Top 40 and
  // left 30 give 40 * 65536 + 30 = 2621470.
  D->SetDesignInfo((40 << 16) | 30);
  auto* E = new TDataModule(nullptr, 0);
  StreamInto(D, E);
  // Place and scroll offset are stored apart: neither overwrites the other.
  EXPECT_EQ(E->DesignInfo(), (40 << 16) | 30);
  EXPECT_EQ(E->GetDesignOffset(), (TPoint{120, 80}));
  EXPECT_EQ(E->GetDesignSize(), (TPoint{300, 200}));
  // Modules are listed in the order they were made, so the newest one, E, is the last.
  EXPECT_EQ(Screen->DataModules(Screen->DataModuleCount() - 1), E);
  delete E;
  delete D;
}

TEST_F(FormsMembers, DockPrintMonitorAndOleMembers) {
  TForm* Host = MakeForm(u"Host", 10, 10, 400, 300);
  auto* Site = Put<TTestPanel>(Host, Host, 0, 0, 200, 200);
  Site->SetDockSite(true);
  TForm* F = MakeForm(u"Docked", 100, 100, 150, 120);
  Host->Show();
  F->Show();
  // The rectangle is left, top, right, bottom in the site's client coordinates: 100 wide and 80
  // high.
  F->Dock(Site, Rect(5, 6, 105, 86));
  EXPECT_EQ(F->Parent(), Site);
  EXPECT_EQ(F->HostDockSite(), Site);
  EXPECT_EQ(F->BoundsRect(), Rect(5, 6, 105, 86));
  EXPECT_EQ(F->Monitor(), Screen->Monitors(0));
  // Without a site the form floats again as a window of its own, and the rectangle, 200 by 150,
  // becomes its bounds.
  F->Dock(nullptr, Rect(50, 60, 250, 210));
  EXPECT_EQ(F->Parent(), nullptr);
  EXPECT_EQ(F->BoundsRect(), Rect(50, 60, 250, 210));

  try {
    F->Print();
    ADD_FAILURE() << "printed";
  } catch (EInvalidOperation& E) {
    EXPECT_NE(E.Message.find(u"no printer"), String::npos);
  }

  auto* Ole = new TTestPanel(Host);
  Ole->SetParent(Host);
  Host->SetActiveOleControl(Ole);
  EXPECT_EQ(Host->ActiveOleControl(), Ole);
  // Deleting the control has to clear the form's reference to it; otherwise ActiveOleControl would
  // return a dangling pointer.
  delete Ole;
  EXPECT_EQ(Host->ActiveOleControl(), nullptr);
  EXPECT_EQ(Host->OleFormObject(), nullptr);

  // One monitor, the screen's size; anything off it maps to the nearest.
  ASSERT_EQ(Screen->MonitorCount(), 1);
  TMonitor* M = Screen->Monitors(0);
  EXPECT_TRUE(M->Primary());
  EXPECT_EQ(M->Width(), Screen->Width());
  EXPECT_EQ(M->Height(), Screen->Height());
  EXPECT_NE(M->Handle(), nullptr);
  EXPECT_EQ(Screen->MonitorFromPoint({-5000, -5000}), M);
  EXPECT_THROW(Screen->Monitors(1), EListError);
  EXPECT_THROW(Screen->Forms(Screen->FormCount()), EListError);
  EXPECT_THROW(Screen->DataModules(-1), EListError);
  EXPECT_EQ(Screen->Imes()->Count(), 0);
  EXPECT_EQ(Screen->DefaultIme(), u"");
  delete F;
  delete Host;
}

TEST_F(FormsMembers, DockFormFollowsItsClientAndActiveFormHasNoFrame) {
  auto* Dock = new TCustomDockForm(nullptr);
  Dock->SetBounds(50, 50, 200, 150);
  Dock->Show();
  EXPECT_TRUE(Dock->DockSite());
  EXPECT_EQ(Dock->BorderStyle(), bsSizeToolWin);
  TForm* Home = MakeForm(u"Home");
  auto* Tool = Put<TTestPanel>(Home, Home, 0, 0, 60, 40);
  Tool->SetCaption(u"Tools");
  // Docking makes the floating form take over its client's caption and stretches the client over
  // the whole client area.
  Tool->ManualDock(Dock);
  EXPECT_EQ(Dock->Caption(), u"Tools");
  EXPECT_EQ(Tool->Align(), alClient);
  EXPECT_EQ(Tool->Width(), Dock->ClientWidth());
  Tool->ManualDock(Home);
  EXPECT_FALSE(Dock->Visible()) << "empty: the floating window goes";

  auto* Active = new TCustomActiveForm(nullptr);
  EXPECT_EQ(Active->BorderStyle(), bsNone);
  delete Active;
  delete Home;
  delete Dock;
}

TEST_F(FormsMembers, MdiChildrenCascadeTileCycleAndArrangeIcons) {
  TForm* Parent = MakeForm(u"MDI", 0, 0, 600, 400);
  Parent->SetFormStyle(fsMDIForm);
  Parent->Show();
  std::vector<TForm*> Kids;
  for (int I = 0; I < 3; ++I) {
    TForm* K = MakeForm(u"Child " + IntToStr(I), 300 + I, 300, 120, 90);
    K->SetFormStyle(fsMDIChild);
    K->Show();
    Kids.push_back(K);
  }
  ProcessPendingMessages();
  EXPECT_EQ(Parent->MDIChildCount(), 3);
  EXPECT_THROW(Parent->MDIChildren(3), EListError);
  EXPECT_EQ(Parent->ActiveMDIChild(), Kids[2]);
  // The children's Left and Top are compared in screen coordinates, so the parent's client origin
  // is converted first and added to each expected place.
  TPoint O = Parent->ClientToScreen({0, 0});
  // One cascade step is a caption plus a sizing frame, so each caption stays visible above the
  // next window. The three children stand at 0, 1 and 2 steps.
  const Integer Step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);

  Parent->Cascade();
  // The active child lies furthest in and in front.
  EXPECT_EQ(Kids[0]->Left(), O.X);
  EXPECT_EQ(Kids[1]->Top(), O.Y + Step);
  EXPECT_EQ(Kids[2]->Left(), O.X + 2 * Step);
  EXPECT_EQ(Parent->ActiveMDIChild(), Kids[2]);

  Parent->TileMode = tbVertical;
  Parent->Tile();
  const Integer CW = Parent->ClientWidth(), CH = Parent->ClientHeight();
  for (TForm* K : Kids) {
    EXPECT_EQ(K->Top(), O.Y);
    EXPECT_EQ(K->Height(), CH);
  }
  std::vector<Integer> Lefts;
  for (TForm* K : Kids) Lefts.push_back(K->Left() - O.X);
  // Which child gets which column is left open, so the places are sorted first. They are rounded
  // down: a client width of 590 gives 0, 196 and 393.
  std::sort(Lefts.begin(), Lefts.end());
  EXPECT_EQ(Lefts, (std::vector<Integer>{0, CW / 3, 2 * CW / 3}));
  Parent->TileMode = tbHorizontal;
  Parent->Tile();
  for (TForm* K : Kids) EXPECT_EQ(K->Width(), CW);

  // Next sends the active one back; Previous brings the back one forward.
  Parent->Next();
  TForm* AfterNext = Parent->ActiveMDIChild();
  EXPECT_NE(AfterNext, Kids[2]);
  Parent->Previous();
  EXPECT_EQ(Parent->ActiveMDIChild(), Kids[2]);

  Kids[0]->SetWindowState(wsMinimized);
  Kids[1]->SetWindowState(wsMinimized);
  Parent->ArrangeIcons();
  TRect R0, R1;
  GetWindowRect(Kids[0]->Handle(), &R0);
  GetWindowRect(Kids[1]->Handle(), &R1);
  EXPECT_EQ(R0.Bottom, O.Y + CH);
  EXPECT_EQ(R1.Bottom, O.Y + CH);
  // Side by side from the left edge.
  EXPECT_EQ(std::min(R0.Left, R1.Left), O.X);
  // The second icon starts where the first one ends. Taking the lower and higher of the two left
  // edges keeps the check independent of their order.
  EXPECT_EQ(std::max(R0.Left, R1.Left), O.X + R0.Width());

  // An ordinary form has no MDI children to arrange.
  TForm* Plain = MakeForm(u"Plain");
  EXPECT_EQ(Plain->MDIChildCount(), 0);
  Plain->Cascade();
  // The last tiling left this child at the parent's left edge. Cascading the unrelated form must
  // not move it.
  EXPECT_EQ(Kids[2]->Left(), O.X);
  delete Plain;
  for (TForm* K : Kids) delete K;
  delete Parent;
}

TEST_F(FormsMembers, AlignedFormsShareTheWorkArea) {
  TRect Area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0);
  TForm* Top = MakeForm(u"Top", 100, 100, 200, 50);
  TForm* Left = MakeForm(u"Left", 100, 100, 80, 100);
  Top->SetAlign(alTop);
  Left->SetAlign(alLeft);
  // While aligning is off the forms can be shown without moving. EnableAlign then lays out both in
  // one go.
  Screen->DisableAlign();
  Top->Show();
  Left->Show();
  EXPECT_EQ(Top->Left(), 100) << "aligning is off";
  Screen->EnableAlign();
  EXPECT_EQ(Top->BoundsRect(), Rect(Area.Left, Area.Top, Area.Right, Area.Top + 50));
  // The top form is served first over the full width; the left one gets what remains below it,
  // from 50 pixels down to the bottom edge, 80 wide.
  EXPECT_EQ(Left->BoundsRect(), Rect(Area.Left, Area.Top + 50, Area.Left + 80, Area.Bottom));
  Screen->EnableAlign();  // unbalanced: nothing happens
  // Only the height counts for the check: the top form now takes 70 pixels, so the left one has to
  // start 70 below the work area's top.
  Top->SetBounds(0, 0, 10, 70);
  Screen->Realign();
  EXPECT_EQ(Left->Top(), Area.Top + 70);
  delete Left;
  delete Top;
}

TEST_F(FormsMembers, SettingChangeRereadsFormatsAndFonts) {
  TForm* F = MakeForm(u"Main");
  TCustomForm* SavedMain = Application->MainForm();
  Application->SetMainForm(F);
  F->Show();
  TFont* Hint = Screen->HintFont();
  // A size the system settings would not give, used as a marker: if it is still there after the
  // message, the font was not read again.
  Hint->SetSize(30);
  DecimalSeparator = u',';
  // With this off the message leaves the separators alone, so the comma set above survives the
  // first send and is replaced at the second.
  Application->UpdateFormatSettings = false;
  SendMessageW(F->Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(DecimalSeparator, u',');
  Application->UpdateFormatSettings = true;
  SendMessageW(F->Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(DecimalSeparator, u'.');
  EXPECT_EQ(Screen->HintFont(), Hint) << "the same font object, read again";
  EXPECT_NE(Hint->GetSize(), 30);
  Application->SetMainForm(SavedMain);
  delete F;
}

TEST_F(FormsMembers, ApplicationIconShowsOnFormsWithoutTheirOwn) {
  TForm* F = MakeForm(u"No icon");
  F->Show();
  std::vector<std::uint32_t> Red(16 * 16, 0xFFFF0000u);
  HBITMAP Color = BitmapFromPixels(Red.data(), 16, 16);
  HICON H = CreateIconFromBitmaps(Color, nullptr);
  // CreateIconFromBitmaps keeps its own copy of the pixels, so the bitmap can go at once.
  DeleteObject(Color);
  Application->Icon()->SetHandle(H);
  // The window was already showing when the icon was set, so it has to pick up the change; G below
  // covers a form made afterwards.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(F->Handle(), WM_GETICON, ICON_BIG, 0)), Application->Icon()->GetHandle());
  TForm* G = MakeForm(u"Later");
  G->Show();
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(G->Handle(), WM_GETICON, ICON_SMALL, 0)), Application->Icon()->GetHandle());
  Application->Icon()->SetHandle(nullptr);
  EXPECT_EQ(SendMessageW(F->Handle(), WM_GETICON, ICON_BIG, 0), 0);
  delete G;
  delete F;
}

TEST_F(FormsMembers, TheLoopRunsTheKeyboardOfTheDialogWindow) {
  // A dialog of plain windows, not controls: only IsDialogMessage moves its focus.
  WNDCLASSW WC{};
  // All three windows use the default procedure, which does nothing with Tab. A change of focus
  // can therefore come only from the message loop.
  WC.lpfnWndProc = &DefWindowProcW;
  WC.lpszClassName = u"FormsMembersDialog";
  RegisterClassW(&WC);
  HWND Dlg = CreateWindowExW(0, u"FormsMembersDialog", u"", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
  HWND A = CreateWindowExW(0, u"FormsMembersDialog", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 20, Dlg,
                           nullptr, nullptr, nullptr);
  HWND B = CreateWindowExW(0, u"FormsMembersDialog", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 50, 20, Dlg,
                           nullptr, nullptr, nullptr);
  SetActiveWindow(Dlg);
  SetFocus(A);
  // Without a dialog handle the loop passes Tab on as an ordinary key and the focus stays on A.
  // The second Tab, sent with the handle set, moves it to the next tab stop, B.
  InjectKey(VK_TAB);
  ProcessPendingMessages();
  EXPECT_EQ(GetFocus(), A);
  Application->SetDialogHandle(Dlg);
  InjectKey(VK_TAB);
  ProcessPendingMessages();
  EXPECT_EQ(GetFocus(), B);
  // Taken back before the window is destroyed, so the application does not keep the handle of a
  // dead window.
  Application->SetDialogHandle(nullptr);
  DestroyWindow(Dlg);
}

TEST_F(FormsMembers, ObjectInstancesAreWindowProcedures) {
  // The returned pointer can be called as a window procedure; each call is turned into a TMessage
  // for the method, and its Result becomes the return value.
  void* P = MakeObjectInstance([this](TMessage& M) { R.Message(M); });
  auto Proc = reinterpret_cast<WNDPROC>(P);
  EXPECT_EQ(Proc(nullptr, WM_USER, 21, 0), 42);
  // As the procedure of a window.
  HWND W = AllocateHWnd(TWndMethod());
  SetWindowLongPtrW(W, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(P));
  EXPECT_EQ(SendMessageW(W, WM_USER + 1, 5, 0), 10);
  EXPECT_EQ(R.Seen.back(), WM_USER + 1);
  // The window goes first: destroying it still sends messages through its procedure, which must
  // exist until then.
  DeallocateHWnd(W);
  FreeObjectInstance(P);
  EXPECT_THROW(FreeObjectInstance(P), EInvalidOperation);
  FreeObjectInstance(nullptr);
  // The pool is finite: running out is an error, not a crash; giving back makes room.
  std::vector<void*> All;
  try {
    // Runs until the pool is empty and the call throws; the exception is the loop's only way out.
    for (;;) All.push_back(MakeObjectInstance(TWndMethod()));
  } catch (EOSError&) {
  }
  EXPECT_GE(All.size(), 64u);
  for (void* I : All) FreeObjectInstance(I);
  FreeObjectInstance(MakeObjectInstance(TWndMethod()));
}

TEST_F(FormsMembers, KeyStatesAccelsAndThreeDRoutines) {
  TKeyboardState K{};
  EXPECT_TRUE(KeyboardStateToShiftState(K).Empty());
  // The high bit of a key's byte means held down, the low bit toggled. So 0x80 counts, 0x01 does
  // not, and 0x81 counts because its high bit is set.
  K[VK_SHIFT] = 0x80;
  K[VK_CONTROL] = 0x01;  // toggled, not down
  K[VK_LBUTTON] = 0x81;
  TShiftState S = KeyboardStateToShiftState(K);
  EXPECT_TRUE(S.Contains(ssShift));
  EXPECT_FALSE(S.Contains(ssCtrl));
  EXPECT_TRUE(S.Contains(ssLeft));
  EXPECT_TRUE(KeysToShiftState(MK_CONTROL | MK_RBUTTON).Contains(ssCtrl));
  // Bit 29 of the key data is set while Alt is down.
  EXPECT_TRUE(KeyDataToShiftState(0x20000000).Contains(ssAlt));
  // Only the letter after the ampersand counts, so F matches "&File" and I, the next letter, does
  // not.
  EXPECT_TRUE(IsAccel(Word('F'), u"&File"));
  EXPECT_FALSE(IsAccel(Word('I'), u"&File"));

  TForm* F = MakeForm(u"3D");
  auto* P = new TTestPanel(F);
  P->SetParent(F);
  P->SetCtl3D(false);
  F->Show();
  Subclass3DDlg(F->Handle(), 0);
  EXPECT_TRUE(P->Ctl3D());
  EXPECT_TRUE(Subclass3DWnd(F->Handle()));
  EXPECT_FALSE(Subclass3DWnd(nullptr));
  delete F;
}

TEST_F(FormsMembers, ScrollBarsCopyMirrorAndPauseTheirAutomaticRange) {
  TForm* F = MakeForm(u"Scroll", 20, 20, 300, 200);
  auto* Box = Put<TScrollBox>(F, F, 0, 0, 100, 80);
  auto* C = Put<TTestPanel>(F, Box, 0, 0, 300, 40);
  F->Show();
  TControlScrollBar* H = Box->HorzScrollBar();
  EXPECT_EQ(H->Kind(), sbHorizontal);
  EXPECT_EQ(Box->VertScrollBar()->Kind(), sbVertical);
  ASSERT_EQ(H->Range(), 300);
  H->SetPosition(40);
  EXPECT_EQ(H->ScrollPos(), 40);
  EXPECT_EQ(Box->VertScrollBar()->ScrollPos(), 0) << "hidden";
  // Mirrors the position within the scrollable distance: range less client width less the old
  // position. With a client width of 100, 40 would become 300 - 100 - 40 = 160.
  H->ChangeBiDiPosition();
  EXPECT_EQ(H->Position(), 300 - Box->ClientWidth() - 40);
  EXPECT_EQ(C->Left(), -H->Position());

  // The calls are counted. After two disables the first enable leaves the range at 300 although
  // the panel is already 500 wide; the second one measures it again.
  Box->DisableAutoRange();
  Box->DisableAutoRange();
  C->SetBounds(C->Left(), 0, 500, 40);
  Box->EnableAutoRange();
  EXPECT_EQ(H->Range(), 300) << "still disabled";
  Box->EnableAutoRange();
  EXPECT_EQ(H->Range(), 500);

  auto* Other = new TScrollBox(F);
  Other->SetParent(F);
  // With automatic scrolling off, the copied range is not worked out afresh from a box that has no
  // controls in it.
  Other->SetAutoScroll(false);
  Other->SetBounds(150, 0, 100, 80);
  Other->HorzScrollBar()->Assign(H);
  EXPECT_EQ(Other->HorzScrollBar()->Range(), 500);
  EXPECT_EQ(Other->HorzScrollBar()->Position(), H->Position());
  EXPECT_EQ(Other->HorzScrollBar()->Kind(), sbHorizontal);
  EXPECT_THROW(H->Assign(F->Font()), EConvertError);
  delete F;
}

TEST_F(FormsMembers, HintsNameTheShortCutOfTheControlsAction) {
  TForm* F = MakeForm(u"Hints");
  auto* B = Put<TButton>(F, F, 10, 10, 80, 25);
  auto* A = new TAction(F);
  A->SetHint(u"Save");
  A->SetShortCut(TextToShortCut(u"Ctrl+S"));
  B->SetAction(A);
  B->SetShowHint(true);
  F->Show();
  ProcessPendingMessages();
  for (Boolean With : {true, false}) {
    Application->HintShortCuts = With;
    TPoint P = CenterOnScreen(B);
    // The clock is virtual, so the hint's pause passes by advancing it 50 ms beyond HintPause
    // after the pointer has come to rest on the button.
    InjectMouseMove(P.X, P.Y);
    InjectMouseMove(P.X + 1, P.Y);
    AdvanceClock(Application->HintPause + 50);
    ProcessPendingMessages();
    ASSERT_NE(Application->HintWindow(), nullptr);
    EXPECT_EQ(Application->HintWindow()->Caption(), With ? u"Save (Ctrl+S)" : u"Save");
    Application->CancelHint();
    // Moves the pointer off the button but not off the form, so the second pass enters the button
    // anew and starts a new hint.
    InjectMouseMove(P.X + 200, P.Y + 150);
    ProcessPendingMessages();
  }
  Application->HintShortCuts = true;
  delete F;
}

}  // namespace
