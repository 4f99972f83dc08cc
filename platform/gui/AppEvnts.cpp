/*
 * Hands the events of one application to a list of component instances. The first instance built
 * while Application exists creates a relay, which saves the application's current handlers and
 * puts its own in their place; the last instance to go deletes the relay, whose destructor puts
 * the saved ones back. An event enters through a relay method, passes the saved handler and then
 * runs through Each, which walks the list and calls the matching handler of each instance.
 * Exceptions take the reverse path: instances first, the saved handler as the fallback. GRelay,
 * its List and its Cancelled flag are the state the instances share.
 */
#include "platform/gui/AppEvnts.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/TypInfo.h"

ZEL_IMPLEMENT_CLASS(TCustomApplicationEvents, u"AppEvnts")
ZEL_IMPLEMENT_CLASS(TApplicationEvents, u"AppEvnts")

namespace {

// Runs from both AppEvnts_Initialize and RegisterMembers, so each record is declared only while
// its name is still unknown.
void DeclareTypes() {
  if (!TypeInfoOf(u"TMsg")) DeclareRecordType(u"TMsg", sizeof(MSG));
  if (!TypeInfoOf(u"TWMKey")) DeclareRecordType(u"TWMKey", sizeof(TMessage));
  if (!TypeInfoOf(u"THintInfo")) DeclareRecordType(u"THintInfo", sizeof(THintInfo));
}

// The one relay between the application and the instances.
class TAppEventsRelay : public TObject, public IApplicationHook {
 public:
  // The old handlers must be read before the slots are overwritten; otherwise the relay would save
  // itself and call itself without end.
  explicit TAppEventsRelay(TApplication* App) : FApp(App) {
    FOldIdle = App->OnIdle;
    FOldException = App->OnException;
    FOldHint = App->OnHint;
    FOldHook = App->Hook;
    App->OnIdle = Bind(this, &TAppEventsRelay::DoIdle);
    App->OnException = Bind(this, &TAppEventsRelay::DoException);
    App->OnHint = Bind(this, &TAppEventsRelay::DoHint);
    App->Hook = this;
  }
  ~TAppEventsRelay() override {
    if (Application != FApp) return;  // the application is going: nothing to give back
    // Gives back only what is still ours.
    if (FApp->Hook == this) FApp->Hook = FOldHook;
    // Compares the slot with a fresh binding of the same object and method; a handler that someone
    // else installed later stays in place.
    if (FApp->OnIdle == TIdleEvent(Bind(this, &TAppEventsRelay::DoIdle))) FApp->OnIdle = FOldIdle;
    if (FApp->OnException == TExceptionEvent(Bind(this, &TAppEventsRelay::DoException)))
      FApp->OnException = FOldException;
    if (FApp->OnHint == TNotifyEvent(Bind(this, &TAppEventsRelay::DoHint))) FApp->OnHint = FOldHint;
  }
  TApplication* App() const { return FApp; }

  std::vector<TCustomApplicationEvents*> List;  // the first gets events first
  Boolean Cancelled = false;

  // Calls Fn for each live instance not being designed, in order, until one
  // cancels; a snapshot, so handlers may create or free instances.
  template <class F>
  void Each(F Fn) {
    // A handler can set off another event, which enters Each again. Each round starts with a clear
    // flag and restores the outer one, so a cancel in the inner round does not end the outer
    // round.
    const Boolean Outer = Cancelled;
    Cancelled = false;
    std::vector<TCustomApplicationEvents*> Now = List;
    for (TCustomApplicationEvents* E : Now) {
      // The pointer is looked up before it is used, since an earlier handler may have freed the
      // instance. One created during the round waits for the next event.
      if (std::find(List.begin(), List.end(), E) == List.end()) continue;
      if (E->ComponentState().Contains(csDesigning)) continue;
      Fn(E);
      if (Cancelled) break;
    }
    Cancelled = Outer;
  }

  // Done is passed by reference through the whole chain, so the last handler to write it decides.
  void DoIdle(TObject* Sender, Boolean& Done) {
    if (FOldIdle) FOldIdle(Sender, Done);
    Each([&](TCustomApplicationEvents* E) {
      if (E->OnIdle) E->OnIdle(Sender, Done);
    });
  }
  // An assigned OnException counts as handling the exception, whatever it does; the saved handler
  // or ShowException runs only when no instance reached has one.
  void DoException(TObject* Sender, Exception* Ex) {
    Boolean Handled = false;
    Each([&](TCustomApplicationEvents* E) {
      if (E->OnException) {
        E->OnException(Sender, Ex);
        Handled = true;
      }
    });
    if (Handled) return;
    if (FOldException)
      FOldException(Sender, Ex);
    else
      FApp->ShowException(Ex);
  }
  void DoHint(TObject* Sender) {
    if (FOldHint) FOldHint(Sender);
    Each([&](TCustomApplicationEvents* E) {
      if (E->OnHint) E->OnHint(Sender);
    });
  }

  Boolean HookMessage(MSG& Msg) override {
    if (FOldHook && FOldHook->HookMessage(Msg)) return true;
    Boolean Handled = false;
    // The round goes on after a handler sets Handled, but the test skips the remaining OnMessage
    // calls.
    Each([&](TCustomApplicationEvents* E) {
      if (E->OnMessage && !Handled) E->OnMessage(Msg, Handled);
    });
    if (Handled || (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN)) return Handled;
    // M is a local copy, so changes made to it do not reach Msg. The second round clears the
    // cancel flag: CancelDispatch in OnMessage does not keep a key from OnShortCut.
    TMessage M{Msg.message, Msg.wParam, Msg.lParam, 0};
    Each([&](TCustomApplicationEvents* E) {
      if (E->OnShortCut && !Handled) E->OnShortCut(M, Handled);
    });
    return Handled;
  }
  void HookActivation(Boolean Active) override {
    if (FOldHook) FOldHook->HookActivation(Active);
    Each([&](TCustomApplicationEvents* E) {
      const TNotifyEvent& Ev = Active ? E->OnActivate : E->OnDeactivate;
      if (Ev) Ev(FApp);
    });
  }
  void HookWindowState(Boolean Minimized) override {
    if (FOldHook) FOldHook->HookWindowState(Minimized);
    Each([&](TCustomApplicationEvents* E) {
      const TNotifyEvent& Ev = Minimized ? E->OnMinimize : E->OnRestore;
      if (Ev) Ev(FApp);
    });
  }
  // All three arguments are references, so each handler sees what the earlier ones changed and can
  // overrule it.
  void HookShowHint(String& HintStr, Boolean& CanShow, THintInfo& HintInfo) override {
    if (FOldHook) FOldHook->HookShowHint(HintStr, CanShow, HintInfo);
    Each([&](TCustomApplicationEvents* E) {
      if (E->OnShowHint) E->OnShowHint(HintStr, CanShow, HintInfo);
    });
  }

 private:
  TApplication* FApp;
  TIdleEvent FOldIdle;
  TExceptionEvent FOldException;
  TNotifyEvent FOldHint;
  IApplicationHook* FOldHook = nullptr;
};

TAppEventsRelay* GRelay = nullptr;

}  // namespace

TCustomApplicationEvents::TCustomApplicationEvents(TComponent* AOwner) : TComponent(AOwner) {
  // Without an application the instance joins no list and gets no events, even if an application
  // is created later.
  if (!Application) return;
  if (!GRelay || GRelay->App() != Application) GRelay = new TAppEventsRelay(Application);
  GRelay->List.push_back(this);
}

TCustomApplicationEvents::~TCustomApplicationEvents() {
  if (!GRelay) return;
  auto& L = GRelay->List;
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
  if (L.empty()) {
    delete GRelay;
    GRelay = nullptr;
  }
}

void TCustomApplicationEvents::Activate() {
  if (!GRelay) return;
  auto& L = GRelay->List;
  auto It = std::find(L.begin(), L.end(), this);
  // Moves this instance to the front and keeps the order of the others: with A, B, C, activating C
  // gives C, A, B.
  if (It != L.end()) std::rotate(L.begin(), It, It + 1);
}

void TCustomApplicationEvents::CancelDispatch() {
  // Each reads the flag after the current handler returns, so the rest of that handler still runs.
  // Outside a dispatch the call has no effect, because Each clears the flag first.
  if (GRelay) GRelay->Cancelled = true;
}

void TCustomApplicationEvents::RegisterMembers() {}

void TApplicationEvents::RegisterMembers() {
  DeclareTypes();
  Published<TApplicationEvents>()
      .Event(u"OnActivate", &TCustomApplicationEvents::OnActivate)
      .Event(u"OnDeactivate", &TCustomApplicationEvents::OnDeactivate)
      .Event(u"OnException", &TCustomApplicationEvents::OnException)
      .Event(u"OnIdle", &TCustomApplicationEvents::OnIdle)
      .Event(u"OnHint", &TCustomApplicationEvents::OnHint)
      .Event(u"OnMessage", &TCustomApplicationEvents::OnMessage)
      .Event(u"OnMinimize", &TCustomApplicationEvents::OnMinimize)
      .Event(u"OnRestore", &TCustomApplicationEvents::OnRestore)
      .Event(u"OnShortCut", &TCustomApplicationEvents::OnShortCut)
      .Event(u"OnShowHint", &TCustomApplicationEvents::OnShowHint);
}

void AppEvnts_Initialize() {
  DeclareTypes();
  RegisterClasses({TApplicationEvents::StaticClass()});
}
