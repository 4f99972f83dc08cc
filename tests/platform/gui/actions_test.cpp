// Actions: clients kept in step through their links, the update at idle, shortcuts
// through the form's key path, the edit actions on the focused edit-like control,
// registration, and the form stream.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdActns.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Clipboard.h"
#include "tests/platform/gui/FormStreamText.h"

namespace {

// Checks that actions drive the controls and menu items linked to them, and are run in turn by
// clicks, shortcuts and direct calls. Most tests share a fixture: a shown form whose Bold action
// reports to a Log, and whose OnUpdate copies Log::EnableBold into the action, so a test sets that
// flag and lets an update apply it. Focus changes and injected clicks are followed by a run of the
// pending messages where later checks depend on them. The clipboard outlives a test, so tests that
// read it empty it first and TearDown empties it again. The last test needs no form: it streams a
// component tree into a second root.
String ClipText() {
  String R;
  if (!OpenClipboard(nullptr)) return R;
  // The handle stays the clipboard's property, so it is locked and read here but not freed. The
  // text has to be copied before the unlock and the close.
  if (HANDLE H = GetClipboardData(CF_UNICODETEXT)) {
    const Char* P = static_cast<const Char*>(GlobalLock(H));
    if (P) R = P;
    GlobalUnlock(H);
  }
  CloseClipboard();
  return R;
}
// An empty S leaves the clipboard with no text format at all, not with an empty string, which is
// the state the tests use for nothing to paste.
void SetClipText(const String& S) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  if (!S.empty()) {
    // The size counts the terminating null, so "hello" takes six characters. SetClipboardData
    // needs movable memory and then owns it, which is why it is not freed here.
    HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, (S.size() + 1) * sizeof(Char));
    std::memcpy(GlobalLock(H), S.c_str(), (S.size() + 1) * sizeof(Char));
    GlobalUnlock(H);
    SetClipboardData(CF_UNICODETEXT, H);
  }
  CloseClipboard();
}

// A button-like control with its own action link, as controls have.
class TActTestButton;
// Carries changes of the action's caption, enabled and checked state into the plain fields of its
// button. The button owns the link and deletes it, so Client stays valid for the link's whole
// life.
class TActTestLink : public TActionLink {
 public:
  explicit TActTestLink(TActTestButton* C) : TActionLink(nullptr), Client(C) {}
  TActTestButton* Client;

 protected:
  void SetCaption(const String& V) override;
  void SetEnabled(Boolean V) override;
  void SetChecked(Boolean V) override;
};
class TActTestButton : public TCustomControl {
 public:
  explicit TActTestButton(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 80, 24); }
  ~TActTestButton() override { delete Link; }
  void SetAction(TBasicAction* A) {
    // The link is made on first use, so Link is null until an action has been set. Refresh then
    // brings over the action's present values; the tests expect them right after linking, not only
    // at the next change.
    if (!Link) Link = new TActTestLink(this);
    Link->SetAction(A);
    Link->Refresh();
  }
  TActTestLink* Link = nullptr;
  String Text;
  Boolean On = true, Down = false;
};
void TActTestLink::SetCaption(const String& V) { Client->Text = V; }
void TActTestLink::SetEnabled(Boolean V) { Client->On = V; }
void TActTestLink::SetChecked(Boolean V) { Client->Down = V; }

// An edit-like control: answers the edit messages over a plain text and selection.
class TActTestEdit : public TCustomControl {
 public:
  explicit TActTestEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 120, 21);
    SetTabStop(true);
  }
  String Text, Undo;
  // The selection runs from SelStart up to, not including, SelEnd; equal values mean a caret. Code
  // that writes these fields directly must keep SelStart <= SelEnd <= Text.size(), since Replace
  // and the copy cut the text by them.
  DWORD SelStart = 0, SelEnd = 0;
  Boolean CanUndo = false;

 protected:
  // Swaps the selection for S and leaves the caret after it. With "hello" and the caret at 5,
  // inserting "hello" gives "hellohello" and caret 10. The old text is saved before the change,
  // giving one level of undo.
  void Replace(const String& S) {
    Undo = Text;
    CanUndo = true;
    Text = Text.substr(0, SelStart) + S + Text.substr(SelEnd);
    SelStart = SelEnd = static_cast<DWORD>(SelStart + S.size());
    // Keeps the window's own text equal to Text, for code that asks the window and not this
    // object.
    SetWindowTextW(Handle(), Text);
  }
  void WndProc(TMessage& M) override {
    switch (M.Msg) {
      case WM_GETDLGCODE:
        // DLGC_HASSETSEL is the Windows way to say that a control understands EM_SETSEL, which
        // marks this one as edit-like although it is no real edit.
        M.Result = DLGC_HASSETSEL | DLGC_WANTCHARS;
        return;
      case EM_GETSEL:
        // Both pointers are optional. The packed result has only 16 bits for each end, so larger
        // positions are exact only through the pointers.
        if (M.WParam) *reinterpret_cast<DWORD*>(M.WParam) = SelStart;
        if (M.LParam) *reinterpret_cast<DWORD*>(M.LParam) = SelEnd;
        M.Result = MAKELONG(SelStart, SelEnd);
        return;
      case EM_SETSEL: {
        DWORD N = static_cast<DWORD>(Text.size());
        // Positions past the end are cut back to the text's length, and a negative end means the
        // end of the text: 0 and -1 on "hello" select 0 to 5.
        SelStart = std::min<DWORD>(static_cast<DWORD>(M.WParam), N);
        SelEnd = M.LParam < 0 ? N : std::min<DWORD>(static_cast<DWORD>(M.LParam), N);
        return;
      }
      case WM_COPY:
        SetClipText(Text.substr(SelStart, SelEnd - SelStart));
        return;
      case WM_CUT:
        // The copy comes first because Replace removes the selected text and collapses the
        // selection.
        SetClipText(Text.substr(SelStart, SelEnd - SelStart));
        Replace(u"");
        return;
      case WM_CLEAR:
        Replace(u"");
        return;
      case WM_PASTE:
        Replace(ClipText());
        return;
      case EM_CANUNDO:
        M.Result = CanUndo;
        return;
      case EM_UNDO:
        // Swapping, not copying, makes a second undo bring the change back. The selection goes to
        // 0 because the old positions may lie beyond the end of the restored text.
        std::swap(Text, Undo);
        SetWindowTextW(Handle(), Text);
        SelStart = SelEnd = 0;
        return;
    }
    TCustomControl::WndProc(M);
  }
};

// Collects what the handlers saw. Each handler casts its sender without a check, so Execute and
// Update may be bound only to actions, and Click only to components.
struct Log : TObject {
  std::vector<String> Seen;
  Boolean EnableBold = true;
  TComponent* LastComponent = nullptr;
  void Execute(TObject* S) {
    Seen.push_back(u"execute " + static_cast<TComponent*>(S)->Name());
    // Read during the run, because the action clears its component once the run is over.
    LastComponent = static_cast<TBasicAction*>(S)->ActionComponent();
  }
  void Update(TObject* S) { static_cast<TCustomAction*>(S)->SetEnabled(EnableBold); }
  void Click(TObject* S) { Seen.push_back(u"click " + static_cast<TComponent*>(S)->Name()); }
};

// A shown form with an action list, a button-like control, two edit-like controls
// and a main menu.
struct Actions : ::testing::Test {
  // Form owns the components made in SetUp, so freeing it frees them too and these pointers are
  // dead after TearDown.
  TForm* Form = nullptr;
  TActionList* List = nullptr;
  TAction* Bold = nullptr;
  TActTestButton* Button = nullptr;
  TActTestEdit* Edit = nullptr;
  TActTestEdit* Other = nullptr;
  TMainMenu* Menu = nullptr;
  TMenuItem* BoldItem = nullptr;
  // A member of the fixture, so it outlives the form freed in TearDown and the handlers bound to
  // it always have their target.
  Log L;

  void SetUp() override {
    Form = new TForm(nullptr, 0);
    Form->SetBounds(100, 100, 400, 300);
    List = new TActionList(Form);
    Bold = new TAction(Form);
    Bold->SetName(u"Bold");
    Bold->SetActionList(List);
    Bold->SetCaption(u"&Bold");
    Bold->OnExecute = Bind(&L, &Log::Execute);
    Bold->OnUpdate = Bind(&L, &Log::Update);
    Button = new TActTestButton(Form);
    Button->SetParent(Form);
    Edit = new TActTestEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 40, 120, 21);
    Other = new TActTestEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 70, 120, 21);
    Menu = new TMainMenu(Form);
    BoldItem = new TMenuItem(Form);
    BoldItem->SetName(u"BoldItem");
    Menu->Items()->Add(BoldItem);
    // The window is shown and its messages are run here, so a test starts with a visible form and
    // a drained queue.
    Form->Show();
    ProcessPendingMessages();
  }
  void TearDown() override {
    Free(Form);
    ProcessPendingMessages();
    SetClipText(u"");
  }
  // A real edit beside the test controls.
  TEdit* PlaceEdit(const String& Text) {
    auto* Ed = new TEdit(Form);
    Ed->SetParent(Form);
    // Lies to the right of Other, which spans 10 to 130 on the same row, so a click on one cannot
    // land on the other.
    Ed->SetBounds(200, 70, 150, 21);
    Ed->SetText(Text);
    return Ed;
  }
  // One turn of the application's loop with an empty queue: the idle step runs,
  // then the wait ends at a timer.
  // A user's click at (X, Y) of C.
  static void Click(TControl* C, Integer X, Integer Y) {
    TPoint P = C->ClientToScreen(Point(X, Y));
    InjectMouseMove(P.X, P.Y);
    InjectClick(P.X, P.Y);
    ProcessPendingMessages();
  }
  // Empties the queue so that HandleMessage finds nothing and takes its idle step. The 10 ms timer
  // then supplies the message that ends the wait; without it the call could block. It is removed
  // afterwards so it does not wake later runs.
  void RunIdle() {
    ProcessPendingMessages();
    UINT_PTR T = SetTimer(Form->Handle(), 77, 10, nullptr);
    Application->HandleMessage();
    KillTimer(Form->Handle(), T);
  }
};

TEST_F(Actions, ClientsFollowTheActionAndUpdateAtIdle) {
  Button->SetAction(Bold);
  BoldItem->SetAction(Bold);
  EXPECT_EQ(Button->Text, u"&Bold");
  EXPECT_EQ(BoldItem->Caption(), u"&Bold");

  Bold->SetCaption(u"&Heavy");
  Bold->SetChecked(true);
  // Disabled by hand while L.EnableBold is still true, so the next idle update has something to
  // put right.
  Bold->SetEnabled(false);
  EXPECT_EQ(Button->Text, u"&Heavy");
  EXPECT_EQ(BoldItem->Caption(), u"&Heavy");
  EXPECT_TRUE(Button->Down && BoldItem->Checked());
  EXPECT_FALSE(Button->On || BoldItem->Enabled());

  // The idle step runs OnUpdate, which enables the action and so its clients.
  RunIdle();
  EXPECT_TRUE(Bold->Enabled());
  EXPECT_TRUE(Button->On && BoldItem->Enabled());
  L.EnableBold = false;
  RunIdle();
  EXPECT_FALSE(Button->On || BoldItem->Enabled());
  L.EnableBold = true;
  // Enables the action again, because the click that follows has to run it.
  RunIdle();

  // Clicking the item runs the action with the item as ActionComponent.
  BoldItem->Click();
  EXPECT_EQ(L.Seen, std::vector<String>{u"execute Bold"});
  EXPECT_EQ(L.LastComponent, BoldItem);
  EXPECT_EQ(Bold->ActionComponent(), nullptr) << "cleared after the run";

  // A value the item sets itself unlinks that property only.
  BoldItem->SetCaption(u"Mine");
  // Only the caption link is broken: the item keeps "Mine" while the button follows to "Theirs",
  // and the item still follows the checked state below.
  Bold->SetCaption(u"Theirs");
  EXPECT_EQ(BoldItem->Caption(), u"Mine");
  EXPECT_EQ(Button->Text, u"Theirs");
  Bold->SetChecked(false);
  EXPECT_FALSE(BoldItem->Checked());

  // Freeing the action leaves the clients with their state and no action.
  Free(Bold);
  EXPECT_EQ(BoldItem->GetAction(), nullptr);
  EXPECT_EQ(Button->Link->Action(), nullptr);
  EXPECT_EQ(List->ActionCount(), 0);
}

TEST_F(Actions, ListHandlersSuspensionAndGroups) {
  struct ListLog : TObject {
    Integer Executes = 0;
    Boolean Handle = true;
    void Exec(TBasicAction*, Boolean& Handled) {
      // The list sees the action before the action's own handler does. True ends the run there;
      // false lets it go on to Log::Execute.
      ++Executes;
      Handled = Handle;
    }
  } LL;
  List->OnExecute = Bind(&LL, &ListLog::Exec);
  EXPECT_TRUE(Bold->Execute());
  EXPECT_EQ(LL.Executes, 1);
  EXPECT_TRUE(L.Seen.empty()) << "handled by the list";
  LL.Handle = false;
  Bold->Execute();
  EXPECT_EQ(L.Seen, std::vector<String>{u"execute Bold"});

  // The two runs so far brought LL.Executes to 2; this third one must leave it there.
  List->SetState(asSuspended);
  Bold->Execute();
  EXPECT_EQ(LL.Executes, 2) << "a suspended list does not see the action";

  List->SetState(asNormal);
  auto* A = new TAction(Form);
  auto* B = new TAction(Form);
  A->SetActionList(List);
  B->SetActionList(List);
  A->SetGroupIndex(3);
  B->SetGroupIndex(3);
  A->SetChecked(true);
  // Both are in group 3, so checking B has to uncheck A.
  B->SetChecked(true);
  EXPECT_FALSE(A->Checked()) << "one checked action per group";
  B->SetAutoCheck(true);
  // The list's handler is bound again in effect but LL.Handle is false, so the run reaches
  // AutoCheck, and B goes from checked to unchecked.
  B->Execute();
  EXPECT_FALSE(B->Checked()) << "AutoCheck toggles";

  A->SetCategory(u"Format");
  B->SetCategory(u"Edit");
  Bold->SetCategory(u"Format");
  // Each category appears once, in the order first met in the list: Bold and A give Format, then B
  // gives Edit.
  EXPECT_EQ(List->Categories(), (std::vector<String>{u"Format", u"Edit"}));
  A->SetIndex(0);
  EXPECT_EQ(List->Actions(0), A);
  EXPECT_THROW(List->Actions(9), EListError);
}

TEST_F(Actions, ShortcutsRunThroughTheFormsKeyPathWithoutOpeningTheMenu) {
  TMenuItem* Save = new TMenuItem(Form);
  Save->SetName(u"Save");
  Save->SetShortCut(TextToShortCut(u"Ctrl+S"));
  Save->OnClick = Bind(&L, &Log::Click);
  // Save sits below BoldItem and not at the top level, so the shortcut search has to go down into
  // submenus.
  BoldItem->Add(Save);
  Bold->SetShortCut(TextToShortCut(u"Ctrl+B"));
  Edit->SetFocus();
  ProcessPendingMessages();

  Boolean MenuOpened = false;
  // If a menu did open, it would wait for input. The hook notes this and sends Escape, so the test
  // fails on the check below and does not hang.
  SetModalAnswerHook([&](const TModalRequest&) {
    MenuOpened = true;
    InjectKey(VK_ESCAPE);
    return 0;
  });
  // Ctrl stays down over both letters, so S and B each arrive as a shortcut.
  InjectKeyDown(VK_CONTROL);
  InjectKey('S');
  InjectKey('B');
  InjectKeyUp(VK_CONTROL);
  // The hook captures MenuOpened by reference, so it is taken out before that variable goes away.
  SetModalAnswerHook(nullptr);
  EXPECT_EQ(L.Seen, (std::vector<String>{u"click Save", u"execute Bold"}));
  EXPECT_FALSE(MenuOpened);
  EXPECT_EQ(ActiveMenuWindow(), nullptr);
}

TEST_F(Actions, EditActionsWorkOnTheFocusedEditLikeControl) {
  auto* Cut = new TEditCut(Form);
  auto* Copy = new TEditCopy(Form);
  auto* Paste = new TEditPaste(Form);
  auto* Del = new TEditDelete(Form);
  auto* Undo = new TEditUndo(Form);
  auto* All = new TEditSelectAll(Form);
  for (TAction* A : std::vector<TAction*>{Cut, Copy, Paste, Del, Undo, All}) A->SetActionList(List);
  // Updates the list directly, without waiting for idle, and joins the names of the enabled
  // actions in a fixed order, so one string comparison checks all six.
  auto EnabledSet = [&] {
    List->UpdateActions();
    std::string R;
    for (auto [A, Name] : std::vector<std::pair<TAction*, const char*>>{
             {Cut, "cut"}, {Copy, "copy"}, {Paste, "paste"}, {Del, "delete"}, {Undo, "undo"}, {All, "all"}})
      if (A->Enabled()) R += std::string(R.empty() ? "" : " ") + Name;
    return R;
  };
  SetClipText(u"");
  Edit->Text = u"hello";
  // Text was assigned directly, past Replace, so the window's text has to be set by hand to match.
  SetWindowTextW(Edit->Handle(), Edit->Text);

  Button->SetFocus();
  ProcessPendingMessages();
  EXPECT_EQ(EnabledSet(), "") << "no edit has the focus";

  Edit->SetFocus();
  ProcessPendingMessages();
  // With a caret only, an empty clipboard and nothing to undo, selecting all is the one thing left
  // to do.
  EXPECT_EQ(EnabledSet(), "all");
  EXPECT_TRUE(All->Execute());
  EXPECT_EQ(Edit->SelEnd, 5u);
  EXPECT_EQ(EnabledSet(), "cut copy delete all");
  EXPECT_TRUE(Cut->Execute());
  EXPECT_EQ(Edit->Text, u"");
  EXPECT_EQ(ClipText(), u"hello");
  // The cut left no text to select, but it filled the clipboard and stored an undo step.
  EXPECT_EQ(EnabledSet(), "paste undo");
  Paste->Execute();
  // The first paste leaves the caret at 5, so the second one appends and does not replace.
  Paste->Execute();
  EXPECT_EQ(Edit->Text, u"hellohello");
  Edit->Perform(EM_SETSEL, 0, 5);
  Del->Execute();
  EXPECT_EQ(Edit->Text, u"hello");
  Undo->Execute();
  EXPECT_EQ(Edit->Text, u"hellohello");
  EXPECT_TRUE(Other->Text.empty()) << "only the focused control was touched";

  // A read-only edit only copies; an action with a fixed Control works on that
  // control alone, and only while it has the focus.
  SetWindowLongPtrW(Edit->Handle(), GWL_STYLE, GetWindowLongPtrW(Edit->Handle(), GWL_STYLE) | ES_READONLY);
  Edit->Perform(EM_SETSEL, 0, 2);
  // The clipboard holds text and an undo step exists, so it is the read-only style alone that
  // turns paste and undo off.
  EXPECT_EQ(EnabledSet(), "copy all");
  Copy->SetControl(Other);
  Other->Text = u"xyz";
  Other->SelStart = 0;
  Other->SelEnd = 3;
  // Copy is now tied to Other while Edit has the focus, so nothing runs and the clipboard keeps
  // its old text.
  EXPECT_FALSE(Copy->Execute());
  EXPECT_EQ(ClipText(), u"hello");
  Other->SetFocus();
  ProcessPendingMessages();
  EXPECT_TRUE(Copy->Execute());
  EXPECT_EQ(ClipText(), u"xyz");
  Edit->SetFocus();
  ProcessPendingMessages();
  // Copy still refers to Other at this point; freeing the control has to clear that reference.
  Free(Other);
  EXPECT_EQ(Copy->GetControl(), nullptr);
}

TEST_F(Actions, AButtonACheckBoxAndAMenuItemFollowOneActionAndEditActionsWorkOnAnEdit) {
  auto* Btn = new TButton(Form);
  Btn->SetParent(Form);
  Btn->SetBounds(200, 10, 80, 25);
  auto* Check = new TCheckBox(Form);
  Check->SetParent(Form);
  Check->SetBounds(200, 40, 120, 20);
  Bold->SetHint(u"Bold text");
  Btn->SetAction(Bold);
  Check->SetAction(Bold);
  BoldItem->SetAction(Bold);
  EXPECT_EQ(Btn->GetAction(), Bold);
  EXPECT_EQ(Btn->Caption(), u"&Bold");
  EXPECT_EQ(Btn->Hint(), u"Bold text");
  EXPECT_EQ(Check->Caption(), u"&Bold");
  Bold->SetCaption(u"&Heavy");
  Bold->SetChecked(true);
  EXPECT_EQ(Btn->Caption(), u"&Heavy");
  EXPECT_EQ(BoldItem->Caption(), u"&Heavy");
  EXPECT_TRUE(Check->GetChecked() && BoldItem->Checked());
  L.EnableBold = false;
  RunIdle();
  EXPECT_FALSE(Btn->Enabled() || Check->Enabled() || BoldItem->Enabled()) << "updated at idle";
  L.EnableBold = true;
  RunIdle();
  EXPECT_TRUE(Btn->Enabled() && Check->Enabled() && BoldItem->Enabled());
  Form->Hide();
  L.EnableBold = false;
  // EnableBold is false, so an update would have disabled Bold. That it stays enabled shows the
  // handler did not run.
  UpdateActionsAtIdle();
  EXPECT_TRUE(Bold->Enabled()) << "the actions of a hidden form are not updated";
  Form->Show();
  L.EnableBold = true;
  // The flag is true again before this point, so a later update cannot disable the button about to
  // be clicked.
  Check->SetCaption(u"Mine");
  Bold->SetCaption(u"&Bold");
  EXPECT_EQ(Check->Caption(), u"Mine") << "a control given its own caption keeps it";
  EXPECT_EQ(Btn->Caption(), u"&Bold");
  // A click on the button runs the action, with the button as the component.
  L.LastComponent = nullptr;
  Click(Btn, 10, 10);
  EXPECT_EQ(L.LastComponent, Btn);
  // A handler of the button's own wins over the action.
  Integer Own = 0;
  struct TOwn : TObject {
    Integer* N;
    void Handle(TObject*) { ++*N; }
  } OwnSink;
  OwnSink.N = &Own;
  Btn->OnClick = Bind(&OwnSink, &TOwn::Handle);
  L.LastComponent = nullptr;
  Click(Btn, 10, 10);
  EXPECT_EQ(Own, 1);
  EXPECT_EQ(L.LastComponent, nullptr);
  // OwnSink is local to this test while the button lives until TearDown, so the handler is removed
  // first.
  Btn->OnClick = TNotifyEvent();
  // A freed action leaves the controls unlinked.
  auto* Temp = new TAction(Form);
  Temp->SetCaption(u"Temp");
  Check->SetAction(Temp);
  EXPECT_EQ(Check->Caption(), u"Temp");
  delete Temp;
  EXPECT_EQ(Check->GetAction(), nullptr);

  // The edit actions on a real edit with the focus.
  TEdit* Ed = PlaceEdit(u"hello");
  auto* Cut = new TEditCut(Form);
  auto* Paste = new TEditPaste(Form);
  auto* Undo = new TEditUndo(Form);
  auto* All = new TEditSelectAll(Form);
  for (TCustomAction* A : std::initializer_list<TCustomAction*>{Cut, Paste, Undo, All}) A->SetActionList(List);
  SetClipText(u"");
  Ed->SetFocus();
  // The caret is at the end of "hello" with nothing selected, so cut has nothing to work on until
  // All has run.
  Ed->Perform(EM_SETSEL, 5, 5);
  RunIdle();
  EXPECT_FALSE(Cut->Enabled() || Paste->Enabled() || Undo->Enabled());
  EXPECT_TRUE(All->Execute());
  RunIdle();
  EXPECT_TRUE(Cut->Enabled());
  EXPECT_TRUE(Cut->Execute());
  EXPECT_EQ(Ed->Text(), u"");
  EXPECT_EQ(ClipText(), u"hello");
  RunIdle();
  EXPECT_TRUE(Paste->Enabled() && Undo->Enabled());
  EXPECT_TRUE(Paste->Execute());
  EXPECT_TRUE(Paste->Execute());
  EXPECT_EQ(Ed->Text(), u"hellohello");
  // Takes back the second paste only: "hellohello" returns to "hello", not to the empty text
  // before the first paste.
  EXPECT_TRUE(Undo->Execute());
  EXPECT_EQ(Ed->Text(), u"hello");
  EXPECT_TRUE(Other->Text.empty()) << "only the focused control was touched";
  Ed->SetReadOnly(true);
  RunIdle();
  EXPECT_FALSE(Paste->Enabled() || Cut->Enabled()) << "nothing changes a read-only edit";
}

TEST_F(Actions, DialogActionsRunTheirDialogAndSearchActionsWorkOnTheFocusedEdit) {
  struct Events : TObject {
    std::vector<String> Seen;
    void Before(TObject*) { Seen.push_back(u"before"); }
    void Accept(TObject*) { Seen.push_back(u"accept"); }
    void Cancel(TObject*) { Seen.push_back(u"cancel"); }
  } E;
  auto* Colour = new TColorSelect(Form);
  Colour->SetActionList(List);
  Colour->BeforeExecute = Bind(&E, &Events::Before);
  Colour->OnAccept = Bind(&E, &Events::Accept);
  Colour->OnCancel = Bind(&E, &Events::Cancel);
  ASSERT_NE(Colour->GetDialog(), nullptr);
  EXPECT_EQ(Colour->GetDialog()->Owner(), Colour);
  EXPECT_TRUE(Colour->GetDialog()->ComponentStyle().Contains(csSubComponent));
  TModalResult Answer = mrOk;
  std::vector<String> Shown;
  // Answers each modal form by setting its result to Answer, which the test changes between the
  // two runs to take first the accept path and then the cancel path.
  SetModalAnswerHook([&](const TModalRequest& R) {
    if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)))) {
      Shown.push_back(F->ClassName());
      F->SetModalResult(Answer);
    }
    return 0;
  });
  EXPECT_TRUE(Colour->Execute());
  Answer = mrCancel;
  // Execute still returns true when the dialog is cancelled: the result says that the action ran,
  // and the events tell how the dialog ended.
  EXPECT_TRUE(Colour->Execute());
  SetModalAnswerHook(nullptr);
  EXPECT_EQ(Shown.size(), 2u) << "the dialog's form opened each time";
  EXPECT_EQ(E.Seen, (std::vector<String>{u"before", u"accept", u"before", u"cancel"}));

  // Find, find next and replace on a real edit with the focus.
  TEdit* Ed = PlaceEdit(u"one two One two");
  auto* Find = new TSearchFind(Form);
  auto* Next = new TSearchFindNext(Form);
  auto* Repl = new TSearchReplace(Form);
  for (TCustomAction* A : std::initializer_list<TCustomAction*>{Find, Next, Repl}) A->SetActionList(List);
  Next->SetSearchFind(Find);
  Ed->SetFocus();
  // The search starts from the caret. In this text "two" stands at 4 to 7 and again at 12 to 15,
  // the two ranges expected below.
  Ed->Perform(EM_SETSEL, 0, 0);
  RunIdle();
  EXPECT_TRUE(Find->Enabled());
  EXPECT_FALSE(Next->Enabled()) << "nothing to find yet";
  auto Sel = [&] {
    DWORD S = 0, End = 0;
    Ed->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&End));
    return std::pair<DWORD, DWORD>(S, End);
  };
  Find->GetDialog()->SetFindText(u"two");
  EXPECT_TRUE(Find->Execute());
  TForm* Box = Find->GetDialog()->DialogForm();
  ASSERT_NE(Box, nullptr) << "the find dialog stays open";
  // ASSERT_NE returns from the enclosing function, so this lambda must return void, and a missing
  // button ends only the lambda and not the test.
  auto PressButton = [](TForm* F, const char16_t* Name) {
    auto* B = dynamic_cast<TControl*>(F->FindComponent(Name));
    ASSERT_NE(B, nullptr);
    TPoint P = B->ClientToScreen(Point(B->Width() / 2, B->Height() / 2));
    InjectMouseMove(P.X, P.Y);
    InjectClick(P.X, P.Y);
  };
  PressButton(Box, u"FindButton");
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>(4, 7)));
  // The first match is still selected, so the search goes on behind it and reaches 12.
  PressButton(Box, u"FindButton");
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>(12, 15)));
  Find->GetDialog()->CloseDialog();
  ProcessPendingMessages();
  Ed->SetFocus();
  // Back to the start, so that finding 4 to 7 again proves a new search and not a leftover
  // selection.
  Ed->Perform(EM_SETSEL, 0, 0);
  RunIdle();
  EXPECT_TRUE(Next->Enabled());
  EXPECT_TRUE(Next->Execute());
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>(4, 7))) << "find next repeats the search without a dialog";

  Repl->GetDialog()->SetFindText(u"one");
  Repl->GetDialog()->SetReplaceText(u"1");
  Ed->Perform(EM_SETSEL, 0, 0);
  EXPECT_TRUE(Repl->Execute());
  PressButton(Repl->GetDialog()->DialogForm(), u"ReplaceAllButton");
  EXPECT_EQ(Ed->Text(), u"1 two 1 two") << "Replace All ignores case unless asked";
  Repl->GetDialog()->CloseDialog();
  ProcessPendingMessages();
}

TEST_F(Actions, WindowActionsArrangeTheVisibleForms) {
  // Index 0 is the fixture's form. The two added below have no owner, so the test frees them
  // itself from index 1 on.
  std::vector<TForm*> Forms{Form};
  for (Integer I = 0; I < 2; ++I) {
    auto* F = new TForm(nullptr, 0);
    F->SetBounds(300 + 10 * I, 200, 200, 150);
    F->Show();
    Forms.push_back(F);
  }
  ProcessPendingMessages();
  // Adds the action to the list and gives Form the focus before each run, so all the arrangements
  // start from the same active form.
  auto Run = [&](TCustomAction* A) {
    A->SetActionList(List);
    Form->SetFocus();
    EXPECT_TRUE(A->Execute()) << StringToUtf8(A->ClassName());
    ProcessPendingMessages();
  };
  Run(new TWindowCascade(Form));
  std::set<std::pair<Integer, Integer>> Corners;
  for (TForm* F : Forms) Corners.insert({F->Left(), F->Top()});
  // A set compares the corners without fixing which form gets which place; three forms step by 24
  // in both directions.
  EXPECT_EQ(Corners, (std::set<std::pair<Integer, Integer>>{{0, 0}, {24, 24}, {48, 48}})) << "stepped";
  Run(new TWindowTileVertical(Form));
  const Integer SW = Screen->Width();
  std::set<Integer> Lefts;
  for (TForm* F : Forms) {
    Lefts.insert(F->Left());
    EXPECT_EQ(F->Width(), SW / 3);
    EXPECT_EQ(F->Top(), 0);
  }
  // Division drops the remainder: for a screen 800 wide each form is 266 wide and the left edges
  // are 0, 266 and 533.
  EXPECT_EQ(Lefts, (std::set<Integer>{0, SW / 3, 2 * SW / 3})) << "side by side";
  Run(new TWindowTileHorizontal(Form));
  std::set<Integer> Tops;
  for (TForm* F : Forms) {
    Tops.insert(F->Top());
    EXPECT_EQ(F->Width(), Screen->Width());
  }
  EXPECT_EQ(Tops.size(), 3u) << "one above the other";
  Run(new TWindowMinimizeAll(Form));
  for (TForm* F : Forms) EXPECT_EQ(F->WindowState(), wsMinimized);
  auto* Arrange = new TWindowArrange(Form);
  Arrange->SetActionList(List);
  Arrange->SetForm(Form);
  EXPECT_TRUE(Arrange->Execute());
  std::set<Integer> Row;
  for (TForm* F : Forms) Row.insert(F->Left());
  // Compares only how many different left edges there are, so minimised forms lying on top of each
  // other would fail.
  EXPECT_EQ(Row.size(), 3u) << "minimised forms in a row";
  for (std::size_t I = 1; I < Forms.size(); ++I) Free(Forms[I]);
}

TEST_F(Actions, StandardActionsAreRegisteredByCategory) {
  struct Found {
    std::vector<std::pair<String, String>> All;
  } F;
  // The callback captures nothing, so its results travel through the Info pointer, which is cast
  // back to Found.
  EnumRegisteredActions(
      [](const String& Category, TClass Cls, void* Info) {
        static_cast<Found*>(Info)->All.push_back({Category, Cls->Name});
      },
      &F);
  auto Has = [&](const char16_t* Cat, const char16_t* Cls) {
    // Both names are turned into String first, so the search compares text and not the addresses
    // of literals.
    return std::find(F.All.begin(), F.All.end(), std::make_pair(String(Cat), String(Cls))) != F.All.end();
  };
  EXPECT_TRUE(Has(u"Edit", u"TEditCut"));
  EXPECT_TRUE(Has(u"Edit", u"TEditSelectAll"));
  EXPECT_TRUE(Has(u"Window", u"TWindowClose"));
  EXPECT_TRUE(Has(u"Help", u"THelpContents"));
  EXPECT_TRUE(Has(u"Dialog", u"TFileExit"));
  EXPECT_TRUE(Has(u"Search", u"TSearchFind"));
  EXPECT_EQ(GetClass(u"TEditPaste"), TEditPaste::StaticClass()) << "registered for streams too";

  TBasicAction* A = CreateAction(Form, TEditCopy::StaticClass());
  EXPECT_TRUE(Is<TEditCopy>(A));
  EXPECT_EQ(A->Owner(), Form);
  // Made for the designer, a standard action comes with its default settings.
  auto* Made = static_cast<TCustomAction*>(A);
  EXPECT_EQ(Made->Caption(), u"&Copy");
  EXPECT_EQ(Made->ShortCut(), scCtrl | 'C');
  EXPECT_EQ(Made->Category(), u"Edit");
  EXPECT_FALSE(Made->Hint().empty());
  auto* Find = static_cast<TCustomAction*>(CreateAction(Form, TSearchFindNext::StaticClass()));
  EXPECT_EQ(Find->ShortCut(), VK_F3);
  EXPECT_EQ(Find->Category(), u"Search");
  // Created with plain new and not with CreateAction, so it shows that the defaults come from
  // CreateAction and not from the constructor.
  auto* Bare = new TEditCopy(Form);
  EXPECT_EQ(Bare->Caption(), u"") << "made in code it has none, so streams read back as written";
  EXPECT_EQ(Bare->ShortCut(), 0);
  EXPECT_THROW(CreateAction(Form, TEditAction::StaticClass()), EInvalidOperation) << "abstract";
  // A menu item is a registered-looking component class but no action, so both creating it as one
  // and registering it as one must throw.
  EXPECT_THROW(CreateAction(Form, TMenuItem::StaticClass()), EInvalidOperation);
  EXPECT_THROW(RegisterActions(u"X", {TMenuItem::StaticClass()}, nullptr), EInvalidOperation);

  // Help has nothing to show here; window actions close the form they work on.
  auto* Help = new THelpContents(Form);
  Help->SetActionList(List);
  Edit->SetFocus();
  List->UpdateActions();
  EXPECT_FALSE(Help->Enabled());
  auto* Close = new TWindowClose(Form);
  Close->SetActionList(List);
  List->UpdateActions();
  EXPECT_TRUE(Close->Enabled());
  Close->Execute();
  ProcessPendingMessages();
  // Closing only hides the form here; it still exists, and TearDown frees it.
  EXPECT_FALSE(Form->Visible());
}

// A root with a published handler, for the stream test.
class TActTestRoot : public TComponent {
  ZEL_DECLARE_CLASS(TActTestRoot, TComponent)
  using TComponent::TComponent;
  // Publishing the method under a name lets the stream store the handler as text and lets the
  // reader find it again on the new root.
  static void RegisterMembers() { Published<TActTestRoot>().Method(u"BoldExecute", &TActTestRoot::BoldExecute); }
  void BoldExecute(TObject*) { ++Runs; }
  // Counted per root, so a test can tell whether the copy's handler or the original's was run.
  Integer Runs = 0;
};
ZEL_IMPLEMENT_CLASS(TActTestRoot, u"actions_test")

TEST(ActionStream, ActionListsAndLinkedItemsRoundTrip) {
  TActTestRoot Root(nullptr);
  Root.SetName(u"Root");
  auto* List = new TActionList(&Root);
  List->SetName(u"ActionList1");
  auto* Bold = new TAction(&Root);
  Bold->SetName(u"Bold");
  Bold->SetActionList(List);
  Bold->SetCaption(u"&Bold");
  Bold->SetCategory(u"Format");
  // Stored as one number: scCtrl is 16384 and 'B' is 66, which gives the 16450 expected in the
  // text.
  Bold->SetShortCut(scCtrl | 'B');
  Bold->SetImageIndex(2);
  Bold->SetChecked(true);
  Bold->OnExecute = Bind(&Root, &TActTestRoot::BoldExecute);
  auto* Cut = new TEditCut(&Root);
  Cut->SetName(u"Cut1");
  Cut->SetActionList(List);
  Cut->SetCategory(u"Edit");
  auto* Menu = new TPopupMenu(&Root);
  Menu->SetName(u"Pop");
  auto* Item = new TMenuItem(&Root);
  Item->SetName(u"BoldItem");
  Menu->Items()->Add(Item);
  Item->SetAction(Bold);
  auto* Own = new TMenuItem(&Root);
  Own->SetName(u"OwnItem");
  Menu->Items()->Add(Own);
  Own->SetAction(Bold);
  // Set after SetAction, because linking fills in the action's caption. This unlinks the caption
  // only, so it is the value that must be stored for this item.
  Own->SetCaption(u"Own &caption");

  std::string T = StreamText(&Root);
  EXPECT_NE(T.find("object ActionList1: TActionList\n    object Bold: TAction\n      Category = 'Format'\n"
                   "      Caption = '&Bold'\n      Checked = True\n      ImageIndex = 2\n      ShortCut = 16450\n"
                   "      OnExecute = BoldExecute\n    end\n    object Cut1: TEditCut\n      Category = 'Edit'\n"),
            std::string::npos)
      << T;
  EXPECT_NE(T.find("object BoldItem: TMenuItem\n      Action = Bold\n    end"), std::string::npos)
      << "the item stores only its action\n"
      << T;

  TActTestRoot Copy(nullptr);
  // Copy starts empty, so every component found in it below was created by the reader.
  StreamInto(&Root, &Copy);
  auto* List2 = dynamic_cast<TActionList*>(Copy.FindComponent(u"ActionList1"));
  ASSERT_NE(List2, nullptr);
  ASSERT_EQ(List2->ActionCount(), 2);
  auto* Bold2 = dynamic_cast<TAction*>(List2->Actions(0));
  ASSERT_NE(Bold2, nullptr);
  EXPECT_EQ(Bold2->Caption(), u"&Bold");
  EXPECT_EQ(Bold2->Category(), u"Format");
  EXPECT_EQ(Bold2->ShortCut(), scCtrl | 'B');
  EXPECT_TRUE(Bold2->Checked());
  EXPECT_TRUE(Is<TEditCut>(List2->Actions(1)));
  auto* Item2 = dynamic_cast<TMenuItem*>(Copy.FindComponent(u"BoldItem"));
  ASSERT_NE(Item2, nullptr);
  // The reference has to lead to the action inside Copy, not to the one in Root.
  EXPECT_EQ(Item2->GetAction(), Bold2);
  EXPECT_EQ(Item2->Caption(), u"&Bold") << "the item shows its action's state after loading";
  EXPECT_TRUE(Item2->Checked());
  EXPECT_EQ(Item2->ShortCut(), scCtrl | 'B');
  auto* Own2 = dynamic_cast<TMenuItem*>(Copy.FindComponent(u"OwnItem"));
  ASSERT_NE(Own2, nullptr);
  EXPECT_EQ(Own2->Caption(), u"Own &caption") << "a caption of its own survives the load";
  EXPECT_EQ(Own2->ShortCut(), scCtrl | 'B');
  Item2->Click();
  // The click goes from the item through its action to the handler on Copy, which proves that the
  // stored method name was bound to the new root.
  EXPECT_EQ(Copy.Runs, 1);
}

}  // namespace
