// The designer defaults: selections and what listeners learn, unique names,
// components by name, creating, copying, pasting and deleting components, and
// method services over the root's published methods.
#include "platform/backend/headless/Headless.h"
#include "platform/designtime/ControlEditors.h"
#include "platform/designtime/DesignFixtures.h"
#include "platform/designtime/DesignWindows.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/GuiTestControls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Clipboard.h"
#include "platform/win/WinUser.h"

namespace {

// Records the notifications it gets, one line each.
class TRecorder : public IDesignNotification {
 public:
  // Lines are kept in the order of the calls, so tests can compare the whole sequence.
  std::vector<String> Log;
  // When set, Add throws after writing its line, so the log still proves that the listener was
  // reached.
  Boolean Throw = false;
  void ItemDeleted(IDesigner*, TPersistent* Item) override { Add(u"deleted " + NameOf(Item)); }
  void ItemInserted(IDesigner*, TPersistent* Item) override { Add(u"inserted " + NameOf(Item)); }
  void ItemsModified(IDesigner*) override { Add(u"modified"); }
  void SelectionChanged(IDesigner*, IDesignerSelections* S) override {
    String Names;
    for (Integer I = 0; I < S->Count(); ++I) Names += (I ? u"," : u"") + NameOf(S->Get(I));
    Add(u"selected " + Names);
  }
  void DesignerOpened(IDesigner*, Boolean) override { Add(u"opened"); }
  void DesignerClosed(IDesigner*, Boolean) override { Add(u"closed"); }

 private:
  // Gives "?" for anything that is not a component, null included.
  static String NameOf(TPersistent* P) {
    auto* C = dynamic_cast<TComponent*>(P);
    return C ? C->Name() : String(u"?");
  }
  void Add(const String& S) {
    Log.push_back(S);
    if (Throw) throw Exception(u"listener failed");
  }
};

// Gives each test an empty form named Form1 as the designer's root and a recorder that is already
// listening. The form is not given the designer as its hook here, so a test has to pass on
// removals itself.
class Designer : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareDtTypes();
    Form = TCustomForm::CreateNew(nullptr);
    Form->SetName(u"Form1");
    Form->SetBounds(0, 0, 400, 300);
    D.SetRoot(Form);
    RegisterDesignNotification(&Rec);
  }
  void TearDown() override {
    // The recorder is taken off the listener list before the form is freed, so freeing the form
    // adds nothing to its log, and the list keeps no pointer to a member that is about to go.
    UnregisterDesignNotification(&Rec);
    delete Form;
  }
  TCustomForm* Form;
  TFakeDesigner D;
  TRecorder Rec;
};

TEST_F(Designer, SelectionsAreToldToEveryListenerEvenWhenOneFails) {
  TRecorder Failing;
  Failing.Throw = true;
  RegisterDesignNotification(&Failing);
  RegisterDesignNotification(&Failing);  // once only
  auto* A = new TDtAlpha(Form);
  A->SetName(u"Alpha1");
  auto* B = new TDtBeta(Form);
  B->SetName(u"Beta1");
  D.SelectComponent(A);
  TDesignerSelections Two;
  Two.Add(A);
  Two.Add(B);
  // Adding A a second time is ignored, so the count stays at 2.
  Two.Add(A);
  EXPECT_EQ(Two.Count(), 2);
  D.SetSelections(&Two);
  UnregisterDesignNotification(&Failing);
  // One line per selection, although the listener was registered twice. The equal log of the other
  // recorder shows that the exceptions kept nothing from it.
  EXPECT_EQ(Failing.Log, (std::vector<String>{u"selected Alpha1", u"selected Alpha1,Beta1"}));
  EXPECT_EQ(Rec.Log, Failing.Log);
  TDesignerSelections Got;
  D.GetSelections(&Got);
  EXPECT_TRUE(Got.Equals(&Two));
  // Two items are held, so index 2 is the first one out of range.
  EXPECT_THROW(Got.Get(2), EListError);
  // A freed component leaves the selection.
  D.Notification(B, opRemove);
  delete B;
  // Got still holds the pointer to the freed B, so it is emptied before being filled again.
  Got.Clear();
  D.GetSelections(&Got);
  EXPECT_EQ(Got.Count(), 1);
  EXPECT_EQ(Rec.Log.back(), u"deleted Beta1");
}

TEST_F(Designer, NamesComponentsAndFindsThemByName) {
  // The leading T is dropped and the first free number added. Once Button1 is taken the answer is
  // Button2; the bare name "T" keeps its letter and gives T1.
  EXPECT_EQ(D.UniqueName(u"TButton"), u"Button1");
  auto* B1 = new TButton(Form);
  B1->SetName(u"Button1");
  EXPECT_EQ(D.UniqueName(u"TButton"), u"Button2");
  EXPECT_EQ(D.UniqueName(u"T"), u"T1");
  EXPECT_EQ(D.GetComponent(u"button1"), B1);
  EXPECT_EQ(D.GetComponent(u"Form1.Button1"), B1) << "the root's own name leads a dotted name";
  EXPECT_EQ(D.GetComponent(u"Other.Button1"), nullptr);
  EXPECT_EQ(D.GetComponent(u""), nullptr);
  EXPECT_EQ(D.GetObjectName(B1), u"Button1");
  EXPECT_EQ(D.GetObjectName(Form), u"Form1");
  EXPECT_EQ(D.GetRootClassName(), u"TCustomForm");
  auto* A = new TDtAlpha(Form);
  A->SetName(u"Alpha1");
  D.SelectComponent(A);
  // The inner object has no component name of its own, so the designer builds one from the
  // selected component and the property that holds it. That is why Alpha1 is selected first.
  EXPECT_EQ(D.GetObjectName(A->FInner), u"Alpha1.Inner") << "an object held by a selected item";
  String Buttons;
  TTypeData T;
  // The class in the type data is the filter: Alpha1 is on the form too, but only the button is
  // listed.
  T.ClassType = TButton::StaticClass();
  D.GetComponentNames(&T, [&](const String& S) { Buttons += S + u";"; });
  EXPECT_EQ(Buttons, u"Button1;");
}

TEST_F(Designer, CreatesControlsCentredOrWhereAsked) {
  // With no parent given the control goes on the root form, and with zeros for its place it is
  // centred. On this form, 400 wide, a control 80 wide would start at (400 - 80) / 2 = 160.
  auto* C = dynamic_cast<TButton*>(D.CreateComponent(TButton::StaticClass(), nullptr, 0, 0, 0, 0));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Name(), u"Button1");
  EXPECT_EQ(C->Parent(), Form);
  EXPECT_EQ(C->Left(), (Form->Width() - C->Width()) / 2);
  auto* P = dynamic_cast<TPanel*>(D.CreateComponent(TPanel::StaticClass(), Form, 10, 20, 100, 80));
  auto* E = dynamic_cast<TEdit*>(D.CreateComponent(TEdit::StaticClass(), P, 5, 6, 0, 0));
  EXPECT_EQ(E->Parent(), P);
  EXPECT_EQ(E->Left(), 5);
  EXPECT_EQ(P->Width(), 100);
  // A component without a parent keeps its place in DesignInfo.
  TComponent* N = D.CreateComponent(TDtAlpha::StaticClass(), nullptr, 30, 40, 0, 0);
  // The left position fills the low 16 bits and the top position the bits above: 30 + 40 * 65536 =
  // 2621470.
  EXPECT_EQ(N->DesignInfo(), 30 | (40 << 16));
  // One for each creation so far: button, panel, edit and the component without a parent.
  EXPECT_EQ(D.ModifiedCount, 4);
  EXPECT_EQ(Rec.Log[0], u"inserted Button1");
  // A string list is not a component, so the answer is null and not an exception.
  EXPECT_EQ(D.CreateComponent(TStringList::StaticClass(), nullptr, 0, 0, 0, 0), nullptr);
}

TEST_F(Designer, CopiesPastesAndDeletesTheSelection) {
  auto* B = new TButton(Form);
  B->SetName(u"Button1");
  B->SetParent(Form);
  B->SetCaption(u"Go");
  B->SetBounds(8, 8, 80, 24);
  D.SelectComponent(B);
  D.CopySelection();
  ASSERT_TRUE(D.CanPaste());
  D.PasteSelection();
  auto* Copy = dynamic_cast<TButton*>(Form->FindComponent(u"Button2"));
  ASSERT_NE(Copy, nullptr) << "the taken name is replaced";
  EXPECT_EQ(Copy->Caption(), u"Go");
  EXPECT_EQ(Copy->Parent(), Form);
  TDesignerSelections Sel;
  D.GetSelections(&Sel);
  ASSERT_EQ(Sel.Count(), 1);
  // Pasting moves the selection to the new component, and the cut below relies on that: it removes
  // Button2 and leaves Button1.
  EXPECT_EQ(Sel.Get(0), Copy);
  // Cut removes it and selects the root.
  D.CutSelection();
  EXPECT_EQ(Form->FindComponent(u"Button2"), nullptr);
  Sel.Clear();
  D.GetSelections(&Sel);
  EXPECT_EQ(Sel.Get(0), Form);
  D.PasteSelection();
  EXPECT_NE(Form->FindComponent(u"Button2"), nullptr) << "the cut component comes back under its name";
  // The root itself is never deleted.
  D.SelectComponent(Form);
  D.DeleteSelection();
  // Button1 and the Button2 that was pasted again are both still there.
  EXPECT_EQ(Form->ComponentCount(), 2);
}

TEST_F(Designer, PastingAMalformedStreamRaisesAndAddsNothing) {
  auto* B = new TButton(Form);
  B->SetName(u"Button1");
  B->SetParent(Form);
  D.SelectComponent(B);
  D.CopySelection();
  // The stream cut short after its first component's properties begin.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL H = static_cast<HGLOBAL>(GetClipboardData(ComponentClipboardFormat()));
  ASSERT_NE(H, nullptr);
  const SIZE_T Size = GlobalSize(H);
  // The handle belongs to the clipboard, and emptying the clipboard below frees it, so the bytes
  // are copied out while it is open and locked.
  std::string Bytes(static_cast<const char*>(GlobalLock(H)), Size);
  GlobalUnlock(H);
  CloseClipboard();
  // The cuts fall near the start, in the middle and just short of the end, so reading stops at
  // different depths.
  for (std::size_t Keep : {std::size_t(3), Size / 2, Size - 2}) {
    SCOPED_TRACE(Keep);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL Cut = GlobalAlloc(GMEM_MOVEABLE, Keep);
    std::memcpy(GlobalLock(Cut), Bytes.data(), Keep);
    GlobalUnlock(Cut);
    // After this call the system owns the memory, so the test does not free it.
    SetClipboardData(ComponentClipboardFormat(), Cut);
    CloseClipboard();
    const Integer Before = Form->ComponentCount();
    EXPECT_THROW(D.PasteSelection(), Exception);
    // The form must end with the components it had before, even if some were already created when
    // reading failed.
    EXPECT_EQ(Form->ComponentCount(), Before);
  }
}

class TDtHandlers : public TComponent {
  ZEL_DECLARE_CLASS(TDtHandlers, TComponent)
  using TComponent::TComponent;
  // The two handlers differ in signature: KeyTyped takes an extra Char&, so it does not fit a
  // notify event.
  static void RegisterMembers() {
    Published<TDtHandlers>()
        .Method(u"ButtonClick", &TDtHandlers::ButtonClick)
        .Method(u"KeyTyped", &TDtHandlers::KeyTyped);
  }
  void ButtonClick(TObject*) {}
  void KeyTyped(TObject*, Char&) {}
};
ZEL_IMPLEMENT_CLASS(TDtHandlers, u"designer_test")

TEST(DesignerMethods, ComeFromTheRootsPublishedMethodsOfTheEventsType) {
  TDtHandlers Root(nullptr);
  Root.SetName(u"Handlers");
  auto* A = new TDtAlpha(&Root);
  A->SetName(u"Alpha1");
  TDesignerDefaults D;
  D.SetRoot(&Root);
  PTypeData Notify = GetTypeData(TypeInfoOf<TNotifyEvent>());
  String Names;
  D.GetMethods(Notify, [&](const String& S) { Names += S + u";"; });
  EXPECT_EQ(Names, u"ButtonClick;") << "KeyTyped has another type";
  EXPECT_TRUE(D.MethodExists(u"ButtonClick"));
  EXPECT_FALSE(D.MethodExists(u"Missing"));
  // The plain designer makes no new handler; it finds the published method of that name. If the
  // method's type does not fit the event, the Code that comes back is null, as checked for
  // KeyTyped below.
  TMethod M = D.CreateMethod(u"ButtonClick", Notify);
  ASSERT_TRUE(M.Code);
  EXPECT_EQ(D.GetMethodName(M), u"ButtonClick");
  EXPECT_FALSE(D.CreateMethod(u"KeyTyped", Notify).Code);
  // Through the event editor: a name that exists binds, one that does not is refused.
  auto OnClick = PropNamed(PropsOf({A}, &D, tkMethods), u"OnClick");
  OnClick->SetValue(u"ButtonClick");
  EXPECT_EQ(A->FOnClick.Method(), M);
  EXPECT_THROW(OnClick->SetValue(u"Nope"), EPropertyError);
  // The refused name leaves the earlier binding in place.
  EXPECT_EQ(A->FOnClick.Method(), M);
}

TEST(DesignWindow, FollowsItsDesigner) {
  TDtRoot Root(nullptr);
  TFakeDesigner D;
  D.SetRoot(&Root);
  // Held by a plain pointer and not deleted by the test, since the window frees itself once its
  // designer closes.
  auto* W = new TDesignWindow(nullptr);
  W->SetDesigner(&D);
  EXPECT_EQ(W->Left(), 200);
  auto* A = new TDtAlpha(&Root);
  // The name comes from the class, TDtAlpha without its T, and the first free number.
  EXPECT_EQ(W->UniqueName(A), u"DtAlpha1");
  TDesignerSelections S;
  S.Add(A);
  W->SetSelection(&S);
  TDesignerSelections Got;
  D.GetSelections(&Got);
  EXPECT_EQ(Got.Get(0), A);
  EXPECT_TRUE(W->GetEditState().Empty());
  EXPECT_FALSE(W->EditAction(eaCopy));
  // Its designer closing closes and frees it; it stops listening then.
  W->Show();
  NotifyDesignerClosed(&D, false);
  EXPECT_EQ(W->Designer(), nullptr);
  // The designer is dropped at once, but the window is only gone after the pending messages have
  // run.
  ProcessPendingMessages();
  EXPECT_FALSE(IsLiveObject(W));
  // Sent after the window is gone: had it stayed on the listener list, this would call into a
  // freed object.
  NotifyItemsModified(&D);
}

// A designer as a designer class is built: a component that takes the
// framework's defaults and overrides the message hook alone.
class TPluggedDesigner : public TComponent, public TDesignerDefaults {
  ZEL_DECLARE_CLASS(TPluggedDesigner, TComponent)
  using TComponent::TComponent;
  std::vector<UINT> Taken;
  // Returning true keeps the message from the control. Only left button presses and releases are
  // taken; mouse moves and the rest go through.
  Boolean IsDesignMsg(TControl*, TMessage& M) override {
    if (M.Msg != WM_LBUTTONDOWN && M.Msg != WM_LBUTTONUP) return false;
    Taken.push_back(M.Msg);
    return true;
  }
};
ZEL_IMPLEMENT_CLASS(TPluggedDesigner, u"designer_test")

TEST(PluggedDesigner, IsTheFormsHookAndTheEditorsDesigner) {
  std::unique_ptr<TCustomForm> Form(TCustomForm::CreateNew(nullptr));
  Form->SetName(u"Form1");
  Form->SetBounds(10, 10, 300, 200);
  auto* B = new TButton(Form.get());
  B->SetName(u"Button1");
  B->SetParent(Form.get());
  B->SetBounds(20, 20, 90, 30);
  Integer Clicks = 0;
  // Counts the clicks that reach the button, which should be none while the designer takes them.
  B->OnClick = OnNotify([&](TObject*) { ++Clicks; });
  TPluggedDesigner D(nullptr);
  D.SetRoot(Form.get());
  Form->SetDesigner(&D);
  Form->SetDesigning(true);
  Form->Show();
  ProcessPendingMessages();
  // The centre is worked out after the form is shown and its messages have run, because it is a
  // screen position.
  TPoint P = CenterOnScreen(B);
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y);
  ProcessPendingMessages();
  EXPECT_EQ(D.Taken, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(Clicks, 0) << "the designer took the click";
  // The same object serves the editors.
  auto Caption = PropNamed(PropsOf({B}, &D), u"Caption");
  Caption->SetValue(u"Designed");
  EXPECT_EQ(B->Caption(), u"Designed");
  // Setting a value through the editor also marks the designer as modified.
  EXPECT_TRUE(D.IsModified());
  // The editor is reached through its interface, so it is cast to TObject to ask for its class.
  EXPECT_EQ(dynamic_cast<TObject*>(PropNamed(PropsOf({B}, &D), u"TabOrder").get())->ClassType(),
            TTabOrderProperty::StaticClass());
  // The form reports what comes and goes; listeners hear of each once.
  TRecorder Rec;
  RegisterDesignNotification(&Rec);
  TComponent* C = D.CreateComponent(TEdit::StaticClass(), Form.get(), 5, 5, 0, 0);
  D.SelectComponent(C);
  D.DeleteSelection();
  UnregisterDesignNotification(&Rec);
  // Creating the component does not select it; that line comes from the explicit call. Deleting it
  // reports the removal, then the change, and then falls back to selecting the form.
  EXPECT_EQ(Rec.Log, (std::vector<String>{u"inserted Edit1", u"modified", u"selected Edit1", u"deleted Edit1",
                                          u"modified", u"selected Form1"}));
  // D was declared after the form and is destroyed first, so the form has to forget it before the
  // test ends.
  Form->SetDesigner(nullptr);
}

TEST(PropertyDrawing, ColourEntriesShowASwatchBesideTheName) {
  TDtRoot Root(nullptr);
  auto* A = new TDtAlpha(&Root);
  // Reading and drawing the colour needs no designer, so none is given.
  auto Color = PropNamed(PropsOf({A}, nullptr), u"Color");
  auto* List = dynamic_cast<ICustomPropertyListDrawing*>(Color.get());
  ASSERT_NE(List, nullptr);
  TBitmap Cell;
  Cell.SetSize(120, 16);
  TCanvas* C = Cell.Canvas();
  C->Brush()->SetColor(clWhite);
  // The cell starts all white, so any pixel of another colour was put there by the drawing.
  C->FillRect(Rect(0, 0, 120, 16));
  List->ListDrawValue(u"clRed", C, Rect(0, 0, 120, 16), false);
  EXPECT_EQ(C->Pixels(8, 8), clRed) << "inside the swatch";
  Integer Text = 0;
  // Starts at column 20, to the right of the swatch, so that only pixels of the name are counted.
  for (Integer X = 20; X < 120; ++X)
    for (Integer Y = 0; Y < 16; ++Y) Text += C->Pixels(X, Y) != clWhite;
  EXPECT_GT(Text, 20) << "the name beside it";
  EXPECT_EQ(C->Brush()->GetColor(), clWhite) << "the canvas's brush is put back";
  // The width goes in as 50 and is changed in place; the editor adds the room its swatch needs.
  Integer W = 50;
  List->ListMeasureWidth(u"clRed", C, W);
  EXPECT_GT(W, 50);
}

}  // namespace
