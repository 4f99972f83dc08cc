// The property edit control bound to property editors and driven as a user
// drives it: typing and Enter, Esc, leaving the control, wide text, value lists
// by keyboard and mouse, the dialog button (answered through the modal hook),
// the value image and its clicks, the read-only mode, and the name binding.
#include <gtest/gtest.h>

#include "designer/DesignTestParts.h"
#include "designer/editors/vf_StdEditors.h"
#include "designer/editors/vfsUnicode.h"
#include "designer/objinsp/vfcPropEdit.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Windows.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// A designer that is a component, as the form designer is.
class TDesignerComponent : public TComponent, public TFakeDesigner {
 public:
  using TComponent::TComponent;
};

// Handlers bound to a control or the application by the tests. Upper changes its argument in
// place, and Caught keeps each message in order so that a test can compare the whole list.
class THookSink : public TObject {
 public:
  void Upper(TObject*, String& V) { V = UpperCase(V); }
  void Caught(TObject*, Exception* E) { Errors.push_back(E->Message); }
  std::vector<String> Errors;
};

// A click at a client point of C with a mouse button (1 left, 2 right).
void ClickWith(TControl* C, Integer X, Integer Y, int Button) {
  // Moving the clock on a second keeps two clicks in a row at one point from being joined into a
  // double click.
  AdvanceClock(1000);
  TPoint P = C->ClientToScreen(Point(X, Y));
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y, Button);
  ProcessPendingMessages();
}

// The modifier goes down before K and up after it, so K arrives as a chord such as Alt+Down.
void KeyWith(UINT Modifier, UINT K) {
  InjectKeyDown(Modifier);
  InjectKey(K);
  InjectKeyUp(Modifier);
  ProcessPendingMessages();
}

// Gives null both when the window belongs to no control and when the control is not a form, since
// dynamic_cast passes null through.
TCustomForm* FormOf(const TModalRequest& R) {
  return dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
}

class PropEdit : public GalleryTest {
 protected:
  // Runs once, before the first test of the suite, so that the editors are registered before
  // BindTo first asks for properties.
  static void SetUpTestSuite() {
    RegisterExtPropertyEditors();
    RegisterUnicodePropertyEditors();
  }
  void SetUp() override {
    GalleryTest::SetUp();
    DeclareDtTypes();
    // Root owns A and G, so TearDown deletes Root alone. D gets its root before a property list is
    // built through it.
    Root = new TDtRoot(nullptr);
    Root->SetName(u"Root1");
    A = new TDtAlpha(Root);
    A->SetName(u"Alpha1");
    G = new TDtGamma(Root);
    G->SetName(u"Gamma1");
    D.SetRoot(Root);
    Other = Place<TEdit>(u"Other", 20, 80, 100, 21);
    Edit = Place<TCustomPropertyEdit>(u"Edit", 20, 20, 180, 21);
    // Counted for the main control only. Each test starts from zero because the test framework
    // builds a new fixture object for it.
    Edit->OnChange = OnNotify([this](TObject*) { ++Changes; });
    ProcessPendingMessages();
  }
  // The order matters: the hook captures this fixture and is removed first, then the control lets
  // go of its property while the edited component still exists, and only then is Root deleted.
  void TearDown() override {
    SetModalAnswerHook(nullptr);
    GShowReadOnlyProps = false;
    Edit->SetProperty(nullptr);
    delete Root;
    GalleryTest::TearDown();
  }
  // Returns the same editor that the control now holds, so a test can compare its GetValue with
  // the shown text. An unknown name records a failure but does not stop the test, and the control
  // is then bound to null.
  IPropertyPtr BindTo(TPersistent* Item, const String& Name) {
    IPropertyPtr P = PropNamed(PropsOf({Item}, &D), Name);
    EXPECT_NE(P, nullptr) << StringToUtf8(Name);
    Edit->SetProperty(P);
    ProcessPendingMessages();
    return P;
  }
  // Selecting everything first makes the typed text replace the old value instead of being
  // inserted into it. The text stays pending until the test presses Enter or Esc or moves the
  // focus.
  void TypeOver(const String& S) {
    Focus(Edit);
    Edit->SelectAll();
    Type(S);
  }
  // Answers each modal form with the handler for its name; any other fails.
  void Answer(std::map<String, std::function<void(TCustomForm*)>> Handlers) {
    // The map is captured by value because the hook outlives this call. The hook returns 0 on each
    // path; the real answer is what the handler does to the form.
    SetModalAnswerHook([this, Handlers](const TModalRequest& R) {
      TCustomForm* F = FormOf(R);
      if (!F) return 0;
      // Recorded before the lookup, so an unexpected dialog shows up in Opened as well.
      Opened.push_back(F->Name());
      auto It = Handlers.find(F->Name());
      if (It == Handlers.end()) {
        ADD_FAILURE() << "unexpected dialog " << StringToUtf8(F->Name());
        // Cancelling lets the modal loop end, so the test fails instead of hanging in an open
        // dialog.
        F->SetModalResult(mrCancel);
      } else {
        It->second(F);
      }
      return 0;
    });
  }
  TPopupListbox* List() { return Edit->PickList(); }
  // HandleAllocated is asked first because reading Handle would create the window of a list that
  // has none yet.
  Boolean ListShown() { return List() && List()->HandleAllocated() && IsWindowVisible(List()->Handle()); }
  // A screen point 5 pixels in from the left and halfway down the item: one from 26 to 39 gives
  // 32. The item must be scrolled into view first.
  TPoint ItemPoint(Integer I) {
    TRect R = List()->ItemRect(I);
    return List()->ClientToScreen({R.Left + 5, (R.Top + R.Bottom) / 2});
  }
  String ListItems() {
    String S;
    for (Integer I = 0; I < List()->GetItems()->Count(); ++I) S += (I ? u"," : u"") + List()->GetItems()->Strings(I);
    return S;
  }

  TDtRoot* Root;
  TDtAlpha* A;
  TDtGamma* G;
  TFakeDesigner D;
  TEdit* Other;
  TCustomPropertyEdit* Edit;
  Integer Changes = 0;
  std::vector<String> Opened;
};

}  // namespace

TEST_F(PropEdit, ShowsTheValueWritesItBackOnEnterOrLeavingAndRevertsOnEsc) {
  EXPECT_FALSE(Edit->Enabled()) << "unbound";
  A->FTitle = u"old";
  BindTo(A, u"Title");
  EXPECT_TRUE(Edit->Enabled());
  EXPECT_EQ(Edit->Text(), u"old");
  EXPECT_FALSE(Edit->GetModified());
  EXPECT_EQ(Edit->GetEditStyle(), ieSimple);
  EXPECT_EQ(Changes, 0) << "binding is quiet";

  TypeOver(u"new");
  EXPECT_EQ(A->FTitle, u"old") << "typing alone writes nothing";
  Key(VK_RETURN);
  EXPECT_EQ(A->FTitle, u"new");
  EXPECT_EQ(D.ModifiedCount, 1);
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(Edit->GetModified());

  TypeOver(u"dropped");
  Key(VK_ESCAPE);
  EXPECT_EQ(Edit->Text(), u"new");
  EXPECT_EQ(A->FTitle, u"new");
  EXPECT_EQ(Changes, 2) << "Esc restored another text";
  Key(VK_ESCAPE);
  EXPECT_EQ(Changes, 2) << "nothing to restore";
  Key(VK_RETURN);
  EXPECT_EQ(D.ModifiedCount, 1) << "Enter on an unchanged text writes nothing";

  TypeOver(u"left");
  Focus(Other);
  EXPECT_EQ(A->FTitle, u"left") << "leaving the control commits the text";

  // Set behind the editor's back, so the control keeps showing "left" until RefreshValue reads the
  // property again.
  A->FTitle = u"elsewhere";
  Edit->RefreshValue(false);
  EXPECT_EQ(Edit->Text(), u"elsewhere");
  // One each for Enter, the first Esc, leaving the control and the refresh. The typing itself
  // added none.
  EXPECT_EQ(Changes, 4);

  Edit->SetProperty(nullptr);
  EXPECT_FALSE(Edit->Enabled());
  EXPECT_EQ(Edit->Text(), u"");
}

TEST_F(PropEdit, ReadOnlyPropertiesAndRefusedTextsShowWhatThePropertyHolds) {
  // Switched on before the binding, because the property list is built inside BindTo. It is a
  // global, so TearDown switches it off again.
  GShowReadOnlyProps = true;
  IPropertyPtr Fixed = BindTo(A, u"Fixed");
  EXPECT_TRUE(IsReadOnlyProp(Fixed));
  EXPECT_FALSE(IsReadOnlyProp(PropNamed(PropsOf({A}, &D), u"Count")));
  EXPECT_TRUE(IsReadOnlyProp(nullptr));
  TypeOver(u"99");
  Key(VK_RETURN);
  EXPECT_EQ(A->FFixed, 7);
  EXPECT_EQ(Edit->Text(), u"7");
  EXPECT_EQ(D.ModifiedCount, 0);

  A->FCount = 3;
  BindTo(A, u"Count");
  Edit->SetText(u"abc");
  // Called directly, the refusal reaches the caller as an exception, and the text is already back
  // at "3" by then.
  EXPECT_THROW(Edit->WriteValue(u"abc"), EPropertyError);
  EXPECT_EQ(Edit->Text(), u"3") << "the text returns to the value";
  EXPECT_EQ(A->FCount, 3);

  // Typed: the refusal reaches the application's exception handling.
  THookSink Sink;
  Application->OnException = ::Bind(&Sink, &THookSink::Caught);
  // The leading digits are not taken as 12: the whole text is refused and the count stays 3.
  TypeOver(u"12x");
  Key(VK_RETURN);
  // Unhooked before Sink goes out of scope, as the handler is bound to that local object.
  Application->OnException = nullptr;
  EXPECT_EQ(Sink.Errors, (std::vector<String>{u"Invalid property value"}));
  EXPECT_EQ(Edit->Text(), u"3");
  EXPECT_EQ(A->FCount, 3);
}

TEST_F(PropEdit, WidePropertiesAreEditedInUnicodeMode) {
  BindTo(G, u"Note");
  EXPECT_TRUE(Edit->GetIsUnicode());
  // The window class differs between the two modes, so the handle is asked for anew at each check
  // and not kept across a binding.
  EXPECT_EQ(GetClassName(Edit->Handle()), u"TCustomPropertyEdit_Unicode");
  EXPECT_EQ(Changes, 1) << "the switch to wide mode is a change even with the same text";
  TypeOver(u"\u0416\u0443\u043A");
  Key(VK_RETURN);
  EXPECT_EQ(G->FNote, u"\u0416\u0443\u043A");
  EXPECT_EQ(Edit->GetTextW(), u"\u0416\u0443\u043A");

  G->FMark = 9;
  BindTo(G, u"Mark");
  // Code 9 is the tab, which has no visible form, so the character is shown as # and its number.
  EXPECT_EQ(Edit->GetTextW(), u"#9");
  TypeOver(u"\u03A9");
  Key(VK_RETURN);
  EXPECT_EQ(G->FMark, 0x3A9);

  const Integer Before = Changes;
  // The text goes from the typed letter to empty and the mode from wide to narrow in one binding,
  // which must still count as a single change.
  A->FTitle = u"";
  BindTo(A, u"Title");
  EXPECT_FALSE(Edit->GetIsUnicode());
  EXPECT_EQ(GetClassName(Edit->Handle()), u"TCustomPropertyEdit");
  EXPECT_EQ(Changes, Before + 1) << "and back, once";
}

TEST_F(PropEdit, ValueListsDropDownAndAreChosenByKeyboardAndMouse) {
  // Typed holds just enough letters to pick an item: "shDe" already differs from "shDark". Clicked
  // names another value than the typed one, so the click really has something to write.
  const struct {
    const char16_t* Name;
    const char16_t* Typed;  // type-ahead in the open list
    const char16_t* Clicked;
  } Cases[] = {{u"Shade", u"shDe", u"shDark"},
               {u"Flag", u"T", u"False"},
               {u"Color", u"clRed", u"clBlue"},
               {u"Cursor", u"crHandP", u"crCross"},
               {u"Buddy", u"Ga", u"Alpha1"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(StringToUtf8(C.Name));
    IPropertyPtr P = BindTo(A, C.Name);
    EXPECT_EQ(Edit->GetEditStyle(), iePickList);
    Focus(Edit);
    KeyWith(VK_MENU, VK_DOWN);
    ASSERT_TRUE(ListShown());
    // A pause: the list's type-ahead starts afresh.
    AdvanceClock(5000);
    std::vector<String> Values;
    P->GetValues([&](const String& V) { Values.push_back(V); });
    EXPECT_EQ(List()->GetItems()->Count(), Integer(Values.size()));
    EXPECT_EQ(List()->GetSorted(), P->GetAttributes().Contains(paSortList));
    Type(C.Typed);
    Key(VK_RETURN);
    EXPECT_FALSE(ListShown());
    // Only as many characters as were typed are compared, so "Ga" matches a value such as
    // "Gamma1".
    EXPECT_EQ(P->GetValue().substr(0, std::char_traits<char16_t>::length(C.Typed)), C.Typed);
    EXPECT_EQ(Edit->Text(), P->GetValue());

    // Taken after the keyboard choice, so the check at the end of the round sees the writes of the
    // mouse choice alone.
    const Integer Writes = D.ModifiedCount;
    AdvanceClock(1000);
    Click(Edit, Edit->ButtonRect().Left + 4, Edit->ClientHeight() / 2);
    ProcessPendingMessages();
    ASSERT_TRUE(ListShown());
    const Integer I = List()->GetItems()->IndexOf(C.Clicked);
    ASSERT_GE(I, 0);
    // Long lists do not show every item at once. Scrolling the wanted one to the top gives
    // ItemPoint a place that can be clicked.
    List()->SetTopIndex(I);
    const TPoint Pt = ItemPoint(I);
    InjectMouseMove(Pt.X, Pt.Y);
    InjectClick(Pt.X, Pt.Y);
    ProcessPendingMessages();
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(P->GetValue(), C.Clicked);
    EXPECT_EQ(Edit->Text(), C.Clicked);
    EXPECT_EQ(D.ModifiedCount, Writes + 1);
  }
  EXPECT_EQ(A->FShade, shDark);
  EXPECT_FALSE(A->FFlag);
  EXPECT_EQ(A->FColor, clBlue);
  // The last case chose "Alpha1", which is A itself: a component may refer to itself here.
  EXPECT_EQ(A->FBuddy, A);
}

// The style is set by the binding, without the list being opened, and binding a plain list
// afterwards has to undo it.
TEST_F(PropEdit, ListsOfImageEditorsAreOwnerDrawn) {
  BindTo(A, u"Flag");
  EXPECT_EQ(List()->GetStyle(), lbOwnerDrawVariable);
  EXPECT_GE(List()->GetItemHeight(), 15);
  BindTo(A, u"Shade");
  EXPECT_EQ(List()->GetStyle(), lbStandard) << "a list without drawing of its own";
}

TEST_F(PropEdit, TheDialogButtonOfAStringListOpensItsEditor) {
  A->FLines->SetText(u"old");
  BindTo(A, u"Lines");
  EXPECT_EQ(Edit->GetEditStyle(), ieEllipsis);
  EXPECT_TRUE(Edit->GetReadOnly());
  // Runs while the dialog is open inside the click below, so the locals captured by reference are
  // still alive.
  Answer({{u"StrEditDlg", [&](TCustomForm* F) {
             auto* Memo = dynamic_cast<TCustomEdit*>(F->FindComponent(u"Memo"));
             ASSERT_NE(Memo, nullptr);
             Memo->SetFocus();
             ProcessPendingMessages();
             Memo->SelectAll();
             InjectText(u"one");
             // Enter goes to the focused memo as a line break and not to the OK button, which is
             // how two lines arise.
             InjectKey(VK_RETURN);
             InjectText(u"two");
             ProcessPendingMessages();
             auto* Ok = dynamic_cast<TButton*>(F->FindComponent(u"OKButton"));
             ASSERT_NE(Ok, nullptr);
             Ok->Click();
           }}});
  AdvanceClock(1000);
  Click(Edit, Edit->ButtonRect().Left + 4, Edit->ClientHeight() / 2);
  ProcessPendingMessages();
  EXPECT_EQ(Opened, (std::vector<String>{u"StrEditDlg"}));
  ASSERT_EQ(A->FLines->Count(), 2);
  EXPECT_EQ(A->FLines->Strings(1), u"two");
  EXPECT_EQ(Changes, 1);

  // Replaces the earlier hook, but Opened keeps growing, so the second dialog makes its size 2.
  Answer({{u"StrEditDlg", [&](TCustomForm* F) { F->SetModalResult(mrCancel); }}});
  Focus(Edit);
  KeyWith(VK_CONTROL, VK_RETURN);
  EXPECT_EQ(Opened.size(), 2u) << "Ctrl+Enter opens it too";
  EXPECT_EQ(A->FLines->Count(), 2);
}

TEST_F(PropEdit, AReadOnlyEditorRefusesEveryChangingPath) {
  Answer({});  // any dialog fails the test
  Edit->SetReadOnlyMode(true);
  BindTo(A, u"Shade");
  EXPECT_EQ(Edit->GetEditStyle(), ieSimple) << "no list button";
  EXPECT_TRUE(Edit->GetReadOnly());
  AdvanceClock(1000);
  // A point in the text, well to the right of where a value image would be. It is used again at
  // the end for the double click that does work.
  TPoint P = At(Edit, 40, 10);
  InjectMouseMove(P.X, P.Y);
  InjectDoubleClick(P.X, P.Y);
  ProcessPendingMessages();
  EXPECT_EQ(A->FShade, shLight) << "a double click cycles nothing";
  // In this mode the write is dropped silently, unlike a refused text, which throws.
  Edit->WriteValue(u"shDark");
  EXPECT_EQ(A->FShade, shLight);

  BindTo(A, u"Lines");
  Focus(Edit);
  KeyWith(VK_CONTROL, VK_RETURN);
  Edit->EditProperty();
  EXPECT_TRUE(Opened.empty()) << "no dialog opens";

  BindTo(A, u"Flag");
  AdvanceClock(1000);
  Click(Edit, 5, Edit->ClientHeight() / 2);
  ProcessPendingMessages();
  EXPECT_FALSE(A->FFlag) << "the check image does not toggle";
  EXPECT_EQ(D.ModifiedCount, 0);

  // Without the mode the same paths change the value.
  Edit->SetReadOnlyMode(false);
  EXPECT_EQ(Edit->GetEditStyle(), iePickList);
  EXPECT_FALSE(Edit->GetReadOnly());
  AdvanceClock(1000);
  Click(Edit, 5, Edit->ClientHeight() / 2);
  ProcessPendingMessages();
  EXPECT_TRUE(A->FFlag);
  BindTo(A, u"Shade");
  AdvanceClock(1000);
  InjectDoubleClick(P.X, P.Y);
  ProcessPendingMessages();
  EXPECT_EQ(A->FShade, shDark) << "a double click takes the next value";
}

TEST_F(PropEdit, ValueImageIsDrawnAndItsClickAnswered) {
  A->FColor = clRed;
  BindTo(A, u"Color");
  EXPECT_EQ(Edit->GetStatusWidth(), 16);
  // Position 7 lies inside the 16 pixel image. Both sides go through ColorToRGB so that they are
  // compared in the same form.
  EXPECT_EQ(ColorToRGB(Pixel(Edit, 7, Edit->ClientHeight() / 2)), ColorToRGB(clRed));
  Answer({{u"ColorDialog", [&](TCustomForm* F) { F->SetModalResult(mrCancel); }}});
  // The right button comes first, while Opened is still empty, so a dialog opened by it could not
  // be mistaken for that of the left click.
  ClickWith(Edit, 7, Edit->ClientHeight() / 2, 2);
  EXPECT_TRUE(Opened.empty()) << "the right button opens no dialog";
  ClickWith(Edit, 7, Edit->ClientHeight() / 2, 1);
  EXPECT_EQ(Opened, (std::vector<String>{u"ColorDialog"}));

  BindTo(A, u"Flag");
  EXPECT_EQ(Edit->GetStatusWidth(), 20);
  const Integer Before = Changes;
  // Position 5 lies in the 20 pixel check image. The right click takes the flag from False to True
  // and the left click below takes it back.
  ClickWith(Edit, 5, Edit->ClientHeight() / 2, 2);
  EXPECT_TRUE(A->FFlag) << "any button toggles";
  EXPECT_EQ(Edit->Text(), u"True");
  EXPECT_EQ(Changes, Before + 1);
  AdvanceClock(1000);
  Click(Edit, 5, Edit->ClientHeight() / 2);
  ProcessPendingMessages();
  EXPECT_FALSE(A->FFlag);

  BindTo(A, u"Title");
  EXPECT_EQ(Edit->GetStatusWidth(), 0);
}

TEST_F(PropEdit, AutoUpdatePropertiesFollowEveryKeystroke) {
  BindTo(A, u"Caption");
  Focus(Edit);
  Type(u"ab");
  EXPECT_EQ(A->FCaption, u"ab");
  // Typed in a second step: had the write of "ab" moved the caret to the start, the text would now
  // be "cab".
  Type(u"c");
  EXPECT_EQ(A->FCaption, u"abc") << "the caret stays where the typing is";
  EXPECT_EQ(Edit->Text(), u"abc");
  // One write for each of the three characters, with no Enter pressed.
  EXPECT_EQ(D.ModifiedCount, 3);
}

TEST_F(PropEdit, CharactersSentToTheControl) {
  A->FTitle = u"value";
  BindTo(A, u"Title");
  Focus(Edit);
  Edit->SelectAll();
  // Sent straight to the window, so no key press comes before it and only the control's handling
  // of the character is tested.
  SendMessageW(Edit->Handle(), WM_CHAR, u'x', 0);
  EXPECT_EQ(Edit->Text(), u"x") << "a character replaces the selected value";
  SendMessageW(Edit->Handle(), WM_CHAR, 10, 0);
  EXPECT_EQ(Edit->Text(), u"x") << "the line feed of Ctrl+Enter is dropped";

  // DLGC_WANTTAB is how a control tells dialog navigation that it wants the Tab key for itself.
  EXPECT_EQ(SendMessageW(Edit->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
  Edit->SetWantTab(true);
  EXPECT_NE(SendMessageW(Edit->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
  SendMessageW(Edit->Handle(), WM_CHAR, VK_TAB, 0);
  EXPECT_EQ(Edit->Text(), u"x") << "a tab goes to the parent, not into the text";

  THookSink Hook;
  // The hook runs on Enter, between the text and the property: "x" is typed, "X" is written, and
  // the control then shows what was written.
  Edit->SetValueHookA = ::Bind(&Hook, &THookSink::Upper);
  Key(VK_RETURN);
  EXPECT_EQ(A->FTitle, u"X") << "the hook changes what is written";
  EXPECT_EQ(Edit->Text(), u"X");
}

TEST_F(PropEdit, NameBindingFollowsTheDesignerAndTheComponent) {
  // Created before the edit control, which looks for a designer at its owner. Both belong to Form.
  auto* Dsn = new TDesignerComponent(Form);
  Dsn->SetRoot(Root);
  auto* E = new TCustomPropertyEdit(Form);
  E->SetParent(Form);
  EXPECT_EQ(E->GetBindDesigner(), Dsn) << "the owner's designer is taken";
  A->FTitle = u"bound";
  // A component alone binds nothing; the property is found only once the name is set too.
  E->SetBindComponent(A);
  EXPECT_FALSE(E->Enabled());
  E->SetBindPropName(u"Title");
  ASSERT_NE(E->GetProperty(), nullptr);
  EXPECT_EQ(E->Text(), u"bound");
  E->WriteValue(u"written");
  EXPECT_EQ(A->FTitle, u"written");
  EXPECT_EQ(Dsn->ModifiedCount, 1);

  // An unknown name gives no property and no error. The component stays bound, so setting a known
  // name again is enough.
  E->SetBindPropName(u"Missing");
  EXPECT_EQ(E->GetProperty(), nullptr);
  E->SetBindPropName(u"Title");
  // A deleted component leaves its owner, so deleting Root in TearDown does not reach it again.
  // The control has to drop both the component and its property.
  delete A;
  A = nullptr;
  EXPECT_EQ(E->GetBindComponent(), nullptr);
  EXPECT_EQ(E->GetProperty(), nullptr);
  EXPECT_FALSE(E->Enabled());
  delete Dsn;
  EXPECT_EQ(E->GetBindDesigner(), nullptr);
}
