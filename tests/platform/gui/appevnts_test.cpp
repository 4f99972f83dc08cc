// Application events: every instance gets the application's events in order,
// Activate and CancelDispatch change who gets them, exceptions without a handler
// still reach the user, and the component streams.
#include "platform/gui/AppEvnts.h"

#include "platform/backend/headless/Headless.h"
#include "platform/gui/ControlGallery.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"

namespace {

class TAppLog : public TComponent {
  ZEL_DECLARE_CLASS(TAppLog, TComponent)
  using TComponent::TComponent;
  String Name_;
  std::vector<String>* Seen = nullptr;
  Boolean Cancel = false, Handle = false;
  TCustomApplicationEvents* Owner_ = nullptr;
  void Note(const String& What) {
    Seen->push_back(Name_ + u":" + What);
    if (Cancel) Owner_->CancelDispatch();
  }
  void Idle(TObject*, Boolean& Done) {
    Note(u"idle");
    Done = true;
  }
  void Exception_(TObject*, Exception* E) { Note(u"exception " + E->Message); }
  void Hint(TObject*) { Note(u"hint " + Application->Hint()); }
  void Activated(TObject*) { Note(u"activate"); }
  void Deactivated(TObject*) { Note(u"deactivate"); }
  void Minimized(TObject*) { Note(u"minimize"); }
  void Restored(TObject*) { Note(u"restore"); }
  void Message(MSG& Msg, Boolean& Handled) {
    if (Msg.message == WM_CHAR) {
      Note(u"char " + String(1, static_cast<Char>(Msg.wParam)));
      Handled = Handle && Msg.wParam == u'x';
    }
  }
  void ShortCut(TMessage& Msg, Boolean& Handled) {
    Note(u"shortcut " + IntToStr(Integer(Msg.WParam)));
    Handled = Handle && Msg.WParam == VK_F2;
  }
  void ShowHint(String& HintStr, Boolean& CanShow, THintInfo& Info) {
    Note(u"showhint " + HintStr);
    HintStr = u"changed";
    CanShow = !Handle;
    (void)Info;
  }
};
ZEL_IMPLEMENT_CLASS(TAppLog, u"appevnts_test")

struct AppEvents : GalleryTest {
  std::vector<String> Seen;
  std::vector<std::unique_ptr<TAppLog>> Logs;
  TApplicationEvents* A = nullptr;
  TApplicationEvents* B = nullptr;
  TAppLog* LA = nullptr;
  TAppLog* LB = nullptr;
  void SetUp() override {
    GalleryTest::SetUp();
    A = new TApplicationEvents(Form);
    B = new TApplicationEvents(Form);
    LA = Wire(A, u"A");
    LB = Wire(B, u"B");
  }
  TAppLog* Wire(TApplicationEvents* E, const String& Name) {
    Logs.push_back(std::make_unique<TAppLog>(nullptr));
    TAppLog* L = Logs.back().get();
    L->Name_ = Name;
    L->Seen = &Seen;
    L->Owner_ = E;
    E->OnIdle = Bind(L, &TAppLog::Idle);
    E->OnException = Bind(L, &TAppLog::Exception_);
    E->OnHint = Bind(L, &TAppLog::Hint);
    E->OnActivate = Bind(L, &TAppLog::Activated);
    E->OnDeactivate = Bind(L, &TAppLog::Deactivated);
    E->OnMinimize = Bind(L, &TAppLog::Minimized);
    E->OnRestore = Bind(L, &TAppLog::Restored);
    E->OnMessage = Bind(L, &TAppLog::Message);
    E->OnShortCut = Bind(L, &TAppLog::ShortCut);
    E->OnShowHint = Bind(L, &TAppLog::ShowHint);
    return L;
  }
  void RunIdle() {
    ProcessPendingMessages();
    UINT_PTR T = SetTimer(Form->Handle(), 77, 10, nullptr);
    Application->HandleMessage();
    KillTimer(Form->Handle(), T);
  }
  void Raise(const String& Text) {
    try {
      throw EConvertError(Text);
    } catch (...) {
      Application->HandleException(Form);
    }
  }
  // Drops what was seen apart from the entries whose text contains Word.
  std::vector<String> Only(const String& Word) {
    std::vector<String> R;
    for (const String& S : Seen)
      if (S.find(Word) != String::npos) R.push_back(S);
    return R;
  }
  using V = std::vector<String>;
};

}  // namespace

TEST_F(AppEvents, EveryInstanceGetsIdleAndExceptionsInOrder) {
  RunIdle();
  EXPECT_EQ(Only(u"idle"), (V{u"A:idle", u"B:idle"}));
  Seen.clear();
  Raise(u"Bad number");
  EXPECT_EQ(Seen, (V{u"A:exception Bad number", u"B:exception Bad number"}));

  // Activate puts B first; a cancelling handler keeps the event from the rest.
  Seen.clear();
  B->Activate();
  RunIdle();
  EXPECT_EQ(Only(u"idle"), (V{u"B:idle", u"A:idle"}));
  Seen.clear();
  LB->Cancel = true;
  Raise(u"once");
  EXPECT_EQ(Seen, (V{u"B:exception once"}));
  LB->Cancel = false;

  // Without an OnException handler the application reports the exception itself.
  Seen.clear();
  ClearHeadlessMessageBoxes();
  A->OnException = {};
  B->OnException = {};
  Raise(u"Shown");
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Text, u"Shown.");
  // With the last instance gone the application's slots are its own again.
  delete A;
  delete B;
  EXPECT_FALSE(static_cast<bool>(Application->OnIdle));
  EXPECT_FALSE(static_cast<bool>(Application->OnException));
  EXPECT_EQ(Application->Hook, nullptr);
}

TEST_F(AppEvents, MessagesAndShortCutsComeBeforeTheControl) {
  auto* Edit = Place<TEdit>(u"Edit", 10, 10, 100, 21);
  Edit->SetFocus();
  ProcessPendingMessages();
  Seen.clear();
  InjectText(u"ab");
  EXPECT_EQ(Only(u"char"), (V{u"A:char a", u"B:char a", u"A:char b", u"B:char b"}));
  EXPECT_EQ(Edit->Text(), u"ab");
  // A handled message stops there: neither the other instance nor the edit sees it.
  LA->Handle = true;
  Seen.clear();
  InjectText(u"x");
  EXPECT_EQ(Only(u"char"), (V{u"A:char x"}));
  EXPECT_EQ(Edit->Text(), u"ab");
  // Key-down messages go to OnShortCut; a handled one never reaches the edit.
  Seen.clear();
  InjectKey(VK_F2);
  InjectKey(VK_HOME);
  EXPECT_EQ(Only(u"shortcut"), (V{u"A:shortcut 113", u"A:shortcut 36", u"B:shortcut 36"}));
}

TEST_F(AppEvents, ActivationMinimiseAndHints) {
  Application->SetMainForm(Form);
  Seen.clear();
  Application->Minimize();
  Application->Restore();
  EXPECT_EQ(Seen, (V{u"A:minimize", u"B:minimize", u"A:restore", u"B:restore"}));
  Application->SetMainForm(nullptr);

  // The application loses activation when no window of it is active (another
  // program's is) and regains it with a window of its own.
  Seen.clear();
  SetActiveWindow(nullptr);
  SetActiveWindow(Form->Handle());
  ProcessPendingMessages();
  EXPECT_EQ(Only(u"activate"), (V{u"A:deactivate", u"B:deactivate", u"A:activate", u"B:activate"}));

  // Hints: OnHint with the long hint, OnShowHint may change or stop the hint.
  auto* Button = Place<TButton>(u"Btn", 10, 40, 80, 25);
  Button->SetHint(u"Short|Long text");
  Button->SetShowHint(true);
  Seen.clear();
  InjectMouseMove(At(Button, 5, 5).X, At(Button, 5, 5).Y);
  InjectMouseMove(At(Button, 6, 6).X, At(Button, 6, 6).Y);
  AdvanceClock(Application->HintPause + 50);
  ProcessPendingMessages();
  EXPECT_EQ(Only(u"hint"), (V{u"A:hint Long text", u"B:hint Long text", u"A:showhint Short", u"B:showhint changed"}));
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->HintWindow()->Caption(), u"changed");
  Application->CancelHint();
  ProcessPendingMessages();
}

TEST_F(AppEvents, RoundTripsThroughTheFormStream) {
  delete A;
  delete B;
  // Forms do not stream their non-visual components yet; a data module does.
  TDataModule Module(nullptr, 0);
  Module.SetName(u"Module");
  auto* E = new TApplicationEvents(&Module);
  E->SetName(u"Events");
  ExpectRoundTrip(&Module, {"object Events: TApplicationEvents"});
}
