// The standard controls on one gallery form: injected user actions with the state
// change and event each must give, the edit engine's messages and limits, memo
// lines, list box selection models and owner drawing, combo box drop-down and auto
// complete, a rendered picture of the gallery, and form stream round trips.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/TypInfo.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// Handlers of this unit's own event types.
class TStdSink : public TObject {
 public:
  // Each of these must be set before the method that calls it is bound to a control: calling an
  // empty std::function throws std::bad_function_call, and that would come out of a paint or
  // measure call instead of failing a plain check.
  std::function<void(TWinControl*, Integer, TRect, TOwnerDrawState)> Draw;
  std::function<void(TWinControl*, Integer, Integer&)> Measure;
  std::function<void(TWinControl*, Integer, String&)> Data;
  void DoDraw(TWinControl* C, Integer I, TRect R, TOwnerDrawState S) { Draw(C, I, R, S); }
  void DoMeasure(TWinControl* C, Integer I, Integer& H) { Measure(C, I, H); }
  void DoData(TWinControl* C, Integer I, String& D) { Data(C, I, D); }
};
// Makes a new sink on every call. The static vector owns the sinks until the program ends, so a
// control that still holds a bound method never points at a freed sink. The vector stores
// pointers, so its growth does not move the sinks handed out earlier. What a test's lambda
// captures by reference still lives only as long as that test.
TStdSink* StdSink() {
  static std::vector<std::unique_ptr<TStdSink>> Sinks;
  Sinks.push_back(std::make_unique<TStdSink>());
  return Sinks.back().get();
}

// The modifier is released before the messages are pumped and the call returns, so it does not
// carry over into the keys a test injects next, and a caller can check the result on the following
// line.
void KeyWith(UINT Modifier, UINT Key) {
  InjectKeyDown(Modifier);
  InjectKey(Key);
  InjectKeyUp(Modifier);
  ProcessPendingMessages();
}

// The gallery that the TEST_F cases below share. GoogleTest builds a new fixture for each of them,
// so controls, texts and counters start afresh there; only the rows within one test see what the
// rows before them left behind.
class StdGallery : public GalleryTest {
 public:
  TLabel* Label = nullptr;
  TEdit* Edit = nullptr;
  TButton* Ok = nullptr;
  TButton* Cancel = nullptr;
  TCheckBox* Check = nullptr;
  TRadioButton* Radio1 = nullptr;
  TRadioButton* Radio2 = nullptr;
  TGroupBox* Group = nullptr;
  TRadioButton* GroupRadio = nullptr;
  TListBox* List = nullptr;
  TMemo* Memo = nullptr;
  TComboBox* Combo = nullptr;
  TScrollBar* Bar = nullptr;
  TStaticText* Static = nullptr;
  // Counts by "control name.event name". Reading a name that never fired through operator[] adds
  // it with 0, so a check against 0 works without looking the name up first.
  std::map<std::string, int> Events;

  // The handler keeps its own copy of the name but a bare pointer to the fixture, so it may only
  // be called while the fixture is alive. Tests use it too, to count events that SetUp leaves
  // unassigned, such as the combo box's OnSelect.
  TMethod Count(const std::string& Name) {
    return OnNotify([this, Name](TObject*) { ++Events[Name]; });
  }

  // The base class goes first because the form used on the next line comes from it. The event
  // handlers are assigned after the captions, items and states, so filling the controls counts no
  // events.
  void SetUp() override {
    GalleryTest::SetUp();
    Form->SetBounds(20, 20, 520, 400);
    Label = Place<TLabel>(u"Label1", 8, 8, 60, 17);
    Label->SetCaption(u"&Name:");
    Edit = Place<TEdit>(u"Edit1", 70, 6, 150, 21);
    // Ties the "N" of "&Name:" to the edit; the accelerator row of the action test sends 'n' to
    // the form and expects the focus here. The static text does the same with "M" for the memo.
    Label->SetFocusControl(Edit);
    Ok = Place<TButton>(u"OkButton", 230, 6, 75, 25);
    Ok->SetCaption(u"OK");
    Ok->SetDefault(true);
    // A click on this button, or an Enter that reaches it as the default button, leaves mrOk in
    // the form. Tests that cause this set the form back to mrNone, or a later check of the modal
    // result would see the old value.
    Ok->SetModalResult(mrOk);
    Cancel = Place<TButton>(u"CancelButton", 310, 6, 75, 25);
    Cancel->SetCaption(u"Cancel");
    Cancel->SetCancel(true);
    Check = Place<TCheckBox>(u"Check1", 8, 40, 120, 17);
    Check->SetCaption(u"Check me");
    // Gives the box its third state. Three rows of the action test walk the cycle in order:
    // unchecked to checked, to grayed, and back to unchecked.
    Check->SetAllowGrayed(true);
    Radio1 = Place<TRadioButton>(u"Radio1", 8, 62, 100, 17);
    Radio1->SetCaption(u"First");
    Radio2 = Place<TRadioButton>(u"Radio2", 8, 82, 100, 17);
    Radio2->SetCaption(u"Second");
    Group = Place<TGroupBox>(u"Group1", 140, 40, 150, 60);
    Group->SetCaption(u"Group");
    // The last argument makes the group box the parent, so 10, 20 are coordinates inside the
    // group, and this button does not share its check with Radio1 and Radio2, whose parent is the
    // form.
    GroupRadio = Place<TRadioButton>(u"GroupRadio", 10, 20, 100, 17, Group);
    GroupRadio->SetCaption(u"Inside");
    List = Place<TListBox>(u"List1", 8, 110, 120, 100);
    // Twelve items, indexes 0 to 11, more than the 100 pixels of the list can show. Scrolling
    // tests need that overflow, and many checks below rely on the exact positions: Gamma is 2,
    // Epsilon 4, Eta 6 and Mu 11.
    for (const char16_t* S : {u"Alpha", u"Beta", u"Gamma", u"Delta", u"Epsilon", u"Zeta", u"Eta", u"Theta", u"Iota",
                              u"Kappa", u"Lambda", u"Mu"})
      List->GetItems()->Add(S);
    Memo = Place<TMemo>(u"Memo1", 140, 110, 150, 100);
    Memo->SetScrollBars(ssVertical);
    Combo = Place<TComboBox>(u"Combo1", 300, 40, 150, 21);
    // Apple is 0, Banana 1, Cherry 2 and Damson 3. "Cherry" is the only one of them that starts
    // with "c", which the tests of typing and searching count on.
    for (const char16_t* S : {u"Apple", u"Banana", u"Cherry", u"Damson"}) Combo->GetItems()->Add(S);
    Bar = Place<TScrollBar>(u"Bar1", 300, 80, 150, 17);
    // The page step that the Page Down row expects: from position 1 to 11.
    Bar->SetLargeChange(10);
    Static = Place<TStaticText>(u"Static1", 300, 110, 80, 17);
    Static->SetCaption(u"&Memo");
    Static->SetFocusControl(Memo);
    Static->SetBorderStyle(sbsSunken);
    // The list type is spelled out because the pointers have different classes, and a bare braced
    // list of them would have no common type to deduce. Every control here reports under its own
    // Name, so renaming one in SetUp also renames its key in Events.
    for (TControl* C : std::initializer_list<TControl*>{Ok, Cancel, Check, Radio1, Radio2, GroupRadio, List})
      C->OnClick = Count(AnsiString(StringToUtf8(C->Name())) + ".OnClick");
    Edit->OnChange = Count("Edit1.OnChange");
    Memo->OnChange = Count("Memo1.OnChange");
    Combo->OnChange = Count("Combo1.OnChange");
    Combo->OnDropDown = Count("Combo1.OnDropDown");
    Combo->OnCloseUp = Count("Combo1.OnCloseUp");
    Bar->OnChange = Count("Bar1.OnChange");
    List->OnDblClick = Count("List1.OnDblClick");
    ProcessPendingMessages();
  }
  // The pointer is moved while the form still exists. The form starts at 20, 20, so 0, 0 lies
  // outside it, and the next test does not begin with the pointer wherever this one left it.
  void TearDown() override {
    InjectMouseMove(0, 0);
    GalleryTest::TearDown();
  }
  using GalleryTest::Click;
  using GalleryTest::Drag;
  using GalleryTest::Form;
};

// One row: an injected user action, then the state it must leave and the events
// it must have fired (name and count, counted from the start of the row).
struct TActionCase {
  const char* Name;
  // May hold checks of its own for states in between. A failed ASSERT in it returns from this
  // function only; Check and the event counts of the row still run.
  std::function<void(StdGallery&)> Act;
  std::function<void(StdGallery&)> Check;
  // Counts must match exactly, and an event missing from the map must not fire at all, so an empty
  // map means that the action is silent. A count of 0 states the same for one event by name, as
  // the memo row does for the default button.
  std::map<std::string, int> Fired;
};

// The rows run in order on one form and build on each other, so moving or removing one can break
// those after it. The check box goes through its three states over three rows, the arrow key row
// needs Radio2 checked by the row before, the double click row needs the edit to hold "hello
// world" already, and the scroll bar goes from 0 to 1 and then to 11.
TEST_F(StdGallery, UserActionsChangeStateAndFireEvents) {
  std::vector<TActionCase> Cases = {
      {"click on a button",
       [](StdGallery& G) { Click(G.Cancel, 10, 10); },
       [](StdGallery& G) { EXPECT_TRUE(G.Cancel->Focused()); },
       {{"CancelButton.OnClick", 1}}},
      {"button with a modal result sets the form's result",
       [](StdGallery& G) { Click(G.Ok, 10, 10); },
       [](StdGallery& G) { EXPECT_EQ(G.Form->ModalResult(), mrOk); G.Form->SetModalResult(mrNone); },
       {{"OkButton.OnClick", 1}}},
      {"space on a focused button",
       [](StdGallery& G) { G.Cancel->SetFocus(); ProcessPendingMessages(); InjectKey(VK_SPACE); ProcessPendingMessages(); },
       [](StdGallery&) {},
       {{"CancelButton.OnClick", 1}}},
      {"Enter in an edit clicks the default button",
       [](StdGallery& G) { G.Edit->SetFocus(); ProcessPendingMessages(); InjectKey(VK_RETURN); ProcessPendingMessages(); },
       [](StdGallery& G) { G.Form->SetModalResult(mrNone); },
       {{"OkButton.OnClick", 1}}},
      {"Escape clicks the cancel button",
       [](StdGallery& G) { G.Edit->SetFocus(); ProcessPendingMessages(); InjectKey(VK_ESCAPE); ProcessPendingMessages(); },
       [](StdGallery&) {},
       {{"CancelButton.OnClick", 1}}},
      {"click on a check box checks it",
       [](StdGallery& G) { Click(G.Check, 5, 8); },
       [](StdGallery& G) { EXPECT_EQ(G.Check->GetState(), cbChecked); },
       {{"Check1.OnClick", 1}}},
      {"the next click greys an AllowGrayed box",
       [](StdGallery& G) { Click(G.Check, 5, 8); },
       [](StdGallery& G) { EXPECT_EQ(G.Check->GetState(), cbGrayed); },
       {{"Check1.OnClick", 1}}},
      {"space toggles the focused check box",
       [](StdGallery& G) { G.Check->SetFocus(); ProcessPendingMessages(); InjectKey(VK_SPACE); ProcessPendingMessages(); },
       [](StdGallery& G) { EXPECT_EQ(G.Check->GetState(), cbUnchecked); },
       {{"Check1.OnClick", 1}}},
      {"click on a radio button checks it alone in its parent",
       [](StdGallery& G) { G.GroupRadio->SetChecked(true); Click(G.Radio1, 5, 8); Click(G.Radio2, 5, 8); },
       [](StdGallery& G) {
         // Radio1 loses its check when Radio2 is clicked, and that fires nothing: its count stays
         // at the one from its own click. GroupRadio's count of 1 comes from SetChecked, so
         // checking a radio button from code fires OnClick as well.
         EXPECT_FALSE(G.Radio1->GetChecked());
         EXPECT_TRUE(G.Radio2->GetChecked());
         EXPECT_TRUE(G.GroupRadio->GetChecked()) << "another parent is another group";
       },
       {{"Radio1.OnClick", 1}, {"Radio2.OnClick", 1}, {"GroupRadio.OnClick", 1}}},
      {"arrow key moves the check to the next radio button",
       [](StdGallery& G) { G.Radio2->SetFocus(); ProcessPendingMessages(); InjectKey(VK_UP); ProcessPendingMessages(); },
       [](StdGallery& G) {
         // One key press moves both the focus and the check. Only the button that gains the check
         // fires OnClick; Radio2 loses it silently.
         EXPECT_TRUE(G.Radio1->GetChecked());
         EXPECT_FALSE(G.Radio2->GetChecked());
         EXPECT_TRUE(G.Radio1->Focused());
       },
       {{"Radio1.OnClick", 1}}},
      {"typing into an edit",
       [](StdGallery& G) { G.Edit->SetFocus(); ProcessPendingMessages(); InjectText(u"abc"); ProcessPendingMessages(); },
       [](StdGallery& G) { EXPECT_EQ(G.Edit->Text(), u"abc"); EXPECT_EQ(G.Edit->GetSelStart(), 3); EXPECT_TRUE(G.Edit->GetModified()); },
       {{"Edit1.OnChange", 3}}},
      {"drag across an edit selects",
       [](StdGallery& G) { G.Edit->SetText(u"hello world"); Drag(G.Edit, {2, 8}, {140, 8}); },
       [](StdGallery& G) { EXPECT_EQ(G.Edit->GetSelStart(), 0); EXPECT_EQ(G.Edit->GetSelText(), u"hello world"); },
       {{"Edit1.OnChange", 1}}},
      {"double click selects a word",
       [](StdGallery& G) {
         // The row before left this same text, and setting an equal text fires no OnChange, which
         // is why the row lists no events.
         G.Edit->SetText(u"hello world");
         // Character 8 is the "r" of "world", which starts at 6, so the double click lands inside
         // the second word. The injected mouse functions take screen coordinates, hence the
         // conversion.
         TPoint P = G.Edit->ClientToScreen(G.Edit->PosFromChar(8));
         InjectDoubleClick(P.X, P.Y);
         ProcessPendingMessages();
       },
       [](StdGallery& G) { EXPECT_EQ(G.Edit->GetSelText(), u"world"); },
       {}},
      {"shift+arrows select and backspace deletes the selection",
       [](StdGallery& G) {
         // Gives the first of the two expected OnChange events; the backspace gives the second.
         // The caret starts at 6, two Shift+Left select "ef", and the backspace deletes both
         // letters in one change, leaving "abcd".
         G.Edit->SetText(u"abcdef");
         G.Edit->SetFocus();
         G.Edit->SetSelStart(6);
         ProcessPendingMessages();
         KeyWith(VK_SHIFT, VK_LEFT);
         KeyWith(VK_SHIFT, VK_LEFT);
         InjectText(u"\b");
         ProcessPendingMessages();
       },
       [](StdGallery& G) { EXPECT_EQ(G.Edit->Text(), u"abcd"); },
       {{"Edit1.OnChange", 2}}},
      {"click on a list item selects it",
       [](StdGallery& G) { Click(G.List, 10, G.List->ItemRect(2).Top + 3); },
       [](StdGallery& G) { EXPECT_EQ(G.List->GetItemIndex(), 2); EXPECT_TRUE(G.List->GetSelected(2)); },
       {{"List1.OnClick", 1}}},
      {"down arrow moves the list selection, end goes to the last item",
       [](StdGallery& G) {
         // Selecting from code fires no OnClick. The two that the row expects come from the Down
         // and End keys.
         G.List->SetItemIndex(0);
         G.List->SetFocus();
         ProcessPendingMessages();
         InjectKey(VK_DOWN);
         ProcessPendingMessages();
         EXPECT_EQ(G.List->GetItemIndex(), 1);
         InjectKey(VK_END);
         ProcessPendingMessages();
       },
       [](StdGallery& G) {
         EXPECT_EQ(G.List->GetItemIndex(), 11);
         EXPECT_GT(G.List->GetTopIndex(), 0) << "the last item is scrolled into view";
       },
       {{"List1.OnClick", 2}}},
      {"wheel scrolls the list",
       [](StdGallery& G) {
         // The list is put back to a known state first, since the row before left it scrolled down
         // to its last item. One notch toward the user then moves the top index by three, from 0
         // to 3, and the selection stays empty.
         G.List->SetTopIndex(0);
         G.List->SetItemIndex(-1);
         TPoint P = CenterOnScreen(G.List);
         InjectMouseMove(P.X, P.Y);
         InjectWheel(P.X, P.Y, -WHEEL_DELTA);
         ProcessPendingMessages();
       },
       [](StdGallery& G) { EXPECT_EQ(G.List->GetTopIndex(), 3); EXPECT_EQ(G.List->GetItemIndex(), -1); },
       {}},
      {"double click on a list item",
       [](StdGallery& G) {
         // With the first item at the top, the point 10, 3 falls in item 0. The pair of presses
         // gives one OnClick and one OnDblClick: the second press does not count as another click.
         G.List->SetTopIndex(0);
         TPoint P = G.List->ClientToScreen({10, 3});
         InjectDoubleClick(P.X, P.Y);
         ProcessPendingMessages();
       },
       [](StdGallery& G) { EXPECT_EQ(G.List->GetItemIndex(), 0); },
       {{"List1.OnDblClick", 1}, {"List1.OnClick", 1}}},
      {"typing Enter in a memo makes lines",
       [](StdGallery& G) {
         G.Memo->SetFocus();
         ProcessPendingMessages();
         // Each typed character is a change of its own: three for "one", one for the Enter and
         // three for "two" make the seven expected. The Enter stays in the memo and does not reach
         // the default button.
         InjectText(u"one");
         InjectKey(VK_RETURN);
         InjectText(u"two");
         ProcessPendingMessages();
       },
       [](StdGallery& G) {
         ASSERT_EQ(G.Memo->GetLines()->Count(), 2);
         EXPECT_EQ(G.Memo->GetLines()->Strings(1), u"two");
         EXPECT_EQ(G.Memo->GetCaretPos().Y, 1);
       },
       {{"Memo1.OnChange", 7}, {"OkButton.OnClick", 0}}},
      {"up arrow moves the memo caret by a line",
       [](StdGallery& G) {
         G.Memo->SetText(u"first\r\nsecond");
         G.Memo->SetFocus();
         G.Memo->SetSelStart(10);
         ProcessPendingMessages();
         InjectKey(VK_UP);
         ProcessPendingMessages();
       },
       [](StdGallery& G) {
         EXPECT_EQ(G.Memo->GetCaretPos().Y, 0);
         EXPECT_NEAR(G.Memo->GetCaretPos().X, 3, 1) << "about the same x on the line above";
       },
       {{"Memo1.OnChange", 1}}},
      {"click on the combo button drops the list, a click on an item picks it",
       [](StdGallery& G) {
         // The button's place is asked from the control, so the click does not depend on its
         // width. The first click must open the list before the second can pick from it, since the
         // list is only fetched once it is dropped.
         TRect B = G.Combo->ButtonRect();
         Click(G.Combo, B.Left + 3, B.Top + 3);
         ASSERT_TRUE(G.Combo->GetDroppedDown());
         TCustomListBox* L = G.Combo->DropDownList();
         ASSERT_NE(L, nullptr);
         Click(L, 5, L->ItemRect(2).Top + 2);
       },
       [](StdGallery& G) {
         EXPECT_FALSE(G.Combo->GetDroppedDown());
         EXPECT_EQ(G.Combo->GetItemIndex(), 2);
         EXPECT_EQ(G.Combo->Text(), u"Cherry");
       },
       {{"Combo1.OnDropDown", 1}, {"Combo1.OnCloseUp", 1}, {"Combo1.OnChange", 1}}},
      {"typing in a combo completes from its items",
       [](StdGallery& G) {
         // The "Cherry" left by the row before has to be replaced by the first letter. "b"
         // completes to "Banana" with the added letters selected; "a" types over that selection
         // and completes again, which leaves "nana" selected. The text takes the item's capital
         // letter, and each typed letter gives one OnChange.
         G.Combo->SetFocus();
         ProcessPendingMessages();
         InjectText(u"ba");
         ProcessPendingMessages();
       },
       [](StdGallery& G) {
         EXPECT_EQ(G.Combo->Text(), u"Banana");
         EXPECT_EQ(G.Combo->GetSelText(), u"nana");
         EXPECT_EQ(G.Combo->GetItemIndex(), 1);
       },
       {{"Combo1.OnChange", 2}}},
      {"down arrow in a closed combo picks the next item",
       [](StdGallery& G) {
         // Choosing the item from code fires no OnChange, so the one expected comes from the Down
         // key, which moves from Apple to Banana without opening the list.
         G.Combo->SetItemIndex(0);
         G.Combo->SetFocus();
         ProcessPendingMessages();
         InjectKey(VK_DOWN);
         ProcessPendingMessages();
       },
       [](StdGallery& G) { EXPECT_EQ(G.Combo->Text(), u"Banana"); },
       {{"Combo1.OnChange", 1}}},
      {"click on a scroll bar arrow",
       [](StdGallery& G) { Click(G.Bar, G.Bar->Width() - 4, 8); },
       [](StdGallery& G) { EXPECT_EQ(G.Bar->GetPosition(), 1); },
       {{"Bar1.OnChange", 1}}},
      {"page down key on a focused scroll bar",
       [](StdGallery& G) { G.Bar->SetFocus(); ProcessPendingMessages(); InjectKey(VK_NEXT); ProcessPendingMessages(); },
       [](StdGallery& G) { EXPECT_EQ(G.Bar->GetPosition(), 11); },
       {{"Bar1.OnChange", 1}}},
      {"a label's accelerator focuses its control",
       [](StdGallery& G) { G.List->SetFocus(); G.Form->Perform(CM_DIALOGCHAR, u'n', 0); ProcessPendingMessages(); },
       [](StdGallery& G) { EXPECT_TRUE(G.Edit->Focused()); },
       {}},
      {"a static text's accelerator focuses its control",
       [](StdGallery& G) { G.Form->Perform(CM_DIALOGCHAR, u'M', 0); ProcessPendingMessages(); },
       [](StdGallery& G) { EXPECT_TRUE(G.Memo->Focused()); },
       {}},
  };
  for (const TActionCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Cleared before each row, so the counts cover that row alone, whatever the set-up or earlier
    // rows fired.
    Events.clear();
    C.Act(*this);
    C.Check(*this);
    for (const auto& [Name, N] : C.Fired) EXPECT_EQ(Events[Name], N) << Name;
    // No event beyond those listed.
    for (const auto& [Name, N] : Events)
      if (!C.Fired.count(Name)) {
        // Catches side effects the row did not name, for example a click that also fires another
        // control's event. Such an event has to be added to the row's Fired map if it is meant.
        EXPECT_EQ(N, 0) << "unexpected " << Name;
      }
  }
}

// Puts each kind of control in a state that shows in the picture, saves it, and then checks a few
// pixels, so a control that paints nothing or the wrong colour fails without anyone looking at the
// file.
TEST_F(StdGallery, RendersToPng) {
  Edit->SetText(u"Text in an edit");
  Memo->GetLines()->SetText(u"Line one\r\nLine two is longer than the memo is wide, so it wraps\r\n");
  List->SetItemIndex(1);
  Check->SetChecked(true);
  Radio2->SetChecked(true);
  Combo->SetItemIndex(2);
  Bar->SetPosition(40);
  auto* Disabled = Place<TButton>(u"Disabled", 390, 6, 75, 25);
  Disabled->SetCaption(u"Off");
  Disabled->SetEnabled(false);
  auto* Simple = Place<TComboBox>(u"Simple", 300, 230, 150, 110);
  // The simple style needs the 110 pixels of height given above, since its list stands open under
  // the edit within the control's own bounds.
  Simple->SetStyle(csSimple);
  for (const char16_t* S : {u"North", u"East", u"South", u"West"}) Simple->GetItems()->Add(S);
  Simple->SetItemIndex(2);
  Ok->SetFocus();
  // The repaint and the pump must come before the picture is saved and the pixels are read, or
  // both could show the controls as they were before the last changes.
  Form->Repaint();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"stdctrls_gallery.png"));
  // The edit's sunken frame: shadow at its top-left edge, white inside.
  EXPECT_EQ(Pixel(Edit, Edit->ClientWidth() - 2, 10), static_cast<COLORREF>(ColorToRGB(clWindow)));
  // The point may fall on a letter or on the highlight behind it, so the check only asks that it
  // is not the plain background.
  EXPECT_NE(Pixel(List, 5, List->ItemRect(1).Top + 2), static_cast<COLORREF>(ColorToRGB(clWindow)))
      << "the selected item is highlighted";
  // The simple combo box shows its list under the edit, its item highlighted.
  TCustomListBox* SL = Simple->SimpleList();
  ASSERT_NE(SL, nullptr);
  // Three pixels in from the right edge lies beyond these short texts, so the colour there is the
  // pure row background and can be compared exactly. Row 2 is the selected one, and row 1 below
  // serves as the contrast.
  EXPECT_EQ(Pixel(SL, SL->ClientWidth() - 3, SL->ItemRect(2).Top + 1), static_cast<COLORREF>(ColorToRGB(clHighlight)));
  EXPECT_EQ(Pixel(SL, SL->ClientWidth() - 3, SL->ItemRect(1).Top + 1), static_cast<COLORREF>(ColorToRGB(clWindow)));
}

// ---- the edit engine ----------------------------------------------------------------
TEST_F(StdGallery, EditMessagesMatchTheirProperties) {
  Edit->SetText(u"0123456789");
  // The end of the range is exclusive: 2 to 5 covers characters 2, 3 and 4, the text "234".
  // EM_GETSEL gives back the same pair.
  Edit->Perform(EM_SETSEL, 2, 5);
  DWORD S = 0, E = 0;
  Edit->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
  EXPECT_EQ(S, 2u);
  EXPECT_EQ(E, 5u);
  EXPECT_EQ(Edit->GetSelText(), u"234");
  // The 1 asks for a replacement that can be undone. It swaps "234" for "ab", so ten characters
  // become nine, which is the length that selecting everything gives further down.
  Edit->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"ab"));
  EXPECT_EQ(Edit->Text(), u"01ab56789");
  EXPECT_EQ(Edit->Perform(EM_CANUNDO, 0, 0), 1);
  Edit->Perform(EM_UNDO, 0, 0);
  EXPECT_EQ(Edit->Text(), u"0123456789");
  Edit->Perform(EM_UNDO, 0, 0);  // undoing the undo redoes
  EXPECT_EQ(Edit->Text(), u"01ab56789");
  Edit->Perform(EM_SETSEL, 0, -1);
  EXPECT_EQ(Edit->GetSelLength(), 9);
  // A start of -1 drops the selection, whereas an end of -1, as just above, extends it to the end
  // of the text.
  Edit->Perform(EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Edit->GetSelLength(), 0);
  Char Buf[5];
  // The size counts the terminating zero, so a buffer of 5 receives four characters, and the
  // answer is the number copied without the zero.
  EXPECT_EQ(Edit->Perform(WM_GETTEXT, 5, reinterpret_cast<LPARAM>(Buf)), 4);
  EXPECT_EQ(String(Buf), u"01ab");
  Edit->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"new"));
  EXPECT_EQ(Edit->Text(), u"new");
  EXPECT_EQ(Edit->Perform(EM_CANUNDO, 0, 0), 0) << "setting the text empties the undo";
}

// An edit whose window asks for right-aligned text, as edits with a button inside do.
class TRightEdit : public TEdit {
 public:
  using TEdit::TEdit;

 protected:
  // The base class fills in the parameters first, so the two bits are added to its style; the
  // other way round it could overwrite them.
  void CreateParams(TCreateParams& Params) override {
    TEdit::CreateParams(Params);
    Params.Style |= ES_RIGHT | ES_MULTILINE;
  }
};

TEST_F(StdGallery, EditFormattingRectMarginsAndAlignmentStyle) {
  Edit->SetText(u"abc");
  TRect R{};
  // The rectangle before any margin is set. The checks below measure against it instead of fixed
  // numbers, so they do not depend on the border's width.
  Edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
  EXPECT_EQ(Edit->PosFromChar(0).X, R.Left);
  // The low word is the left margin and the high word the right one: the text area then starts 30
  // pixels further right and ends 40 pixels further left.
  Edit->Perform(EM_SETMARGINS, 0x3, MAKELONG(30, 40));
  EXPECT_EQ(Edit->Perform(EM_GETMARGINS, 0, 0), MAKELONG(30, 40));
  TRect M{};
  Edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&M));
  EXPECT_EQ(M.Left, R.Left + 30);
  EXPECT_EQ(M.Right, R.Right - 40);
  EXPECT_EQ(Edit->PosFromChar(0).X, M.Left);
  // A formatting rectangle wins over the margins; clicks map into it.
  TRect F = Rect(50, 2, 100, Edit->ClientHeight() - 2);
  Edit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&F));
  EXPECT_EQ(Edit->PosFromChar(0).X, 50);
  Focus(Edit);
  Click(Edit, 10, 8);
  EXPECT_EQ(Edit->GetSelStart(), 0) << "a press left of the rectangle is at the text's start";
  Type(u"long text that does not fit in fifty pixels");
  // Counts whatever is not background: the area in pixels minus those in the window colour. The
  // areas checked outside the rectangle stay two pixels clear of its edges at 50 and 100.
  auto Inked = [&](TRect Area) { return Area.Width() * Area.Height() - CountPixels(Edit, Area, ColorToRGB(clWindow)); };
  EXPECT_GT(Inked(F), 20);
  EXPECT_EQ(Inked(Rect(102, 0, Edit->ClientWidth(), Edit->ClientHeight())), 0) << "nothing drawn right of the rectangle";
  EXPECT_EQ(Inked(Rect(0, 0, 48, Edit->ClientHeight())), 0) << "nor left of it";
  // A null rectangle goes back to the margins.
  Edit->Perform(EM_SETRECT, 0, 0);
  // The long text has scrolled sideways to keep the caret in view. Moving the caret to the start
  // scrolls it back, so that character 0 stands at the left margin again.
  Edit->SetSelStart(0);
  EXPECT_EQ(Edit->PosFromChar(0).X, M.Left);
  // Rectangles and margins larger than the edit leave an empty text area, not a fault.
  TRect Inverted = Rect(100, 20, 10, 2);
  // The left edge is right of the right edge and the top is below the bottom. Nothing is compared
  // here: typing, painting and clicking just have to get through a text area without any width.
  Edit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Inverted));
  Type(u"x");
  Edit->Repaint();
  ProcessPendingMessages();
  Edit->Perform(EM_SETRECT, 0, 0);
  // 0xFFFE is taken as a real width, 65534 pixels on each side, far more than the edit has.
  // 0xFFFF, used a little further down, is not a width but asks for the margins that the font
  // suggests.
  Edit->Perform(EM_SETMARGINS, 0x3, MAKELONG(0xFFFE, 0xFFFE));
  Type(u"y");
  Click(Edit, 20, 8);
  Edit->Perform(EM_SETMARGINS, 0x3, MAKELONG(0xFFFF, 0xFFFF));
  EXPECT_EQ(Edit->Perform(EM_GETMARGINS, 0, 0), 0) << "the font's margins are none here";
  // ES_RIGHT in the window's style aligns a single line to the right.
  auto* Right = Place<TRightEdit>(u"RightEdit", 300, 230, 150, 21);
  Right->SetText(u"42");
  TRect A{};
  Right->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&A));
  // Position 2 is the end of the two-character text, so it has to touch the right edge. The next
  // check wants the start more than 100 pixels from the left, which centred text in an edit 150
  // pixels wide would not reach.
  EXPECT_NEAR(Right->PosFromChar(2).X, A.Right, 1);
  EXPECT_GT(Right->PosFromChar(0).X, A.Left + 100);
}

TEST_F(StdGallery, ClipboardCutCopyPasteAndPasswordEdits) {
  Edit->SetText(u"cut me");
  // Cuts the first three characters, "cut", and leaves " me", which is again three long, so a
  // caret at 3 pastes at the end.
  Edit->Perform(EM_SETSEL, 0, 3);
  Edit->Perform(WM_CUT, 0, 0);
  EXPECT_EQ(Edit->Text(), u" me");
  Edit->Perform(EM_SETSEL, 3, 3);
  Edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Edit->Text(), u" mecut");
  // Keys: Ctrl+A then Ctrl+C copies everything; Shift+Insert pastes.
  Focus(Edit);
  KeyWith(VK_CONTROL, 'A');
  KeyWith(VK_CONTROL, 'C');
  // Drops the selection that Ctrl+A made. With everything still selected, the paste would replace
  // the text with an equal one, and the result would look as if nothing had happened.
  Edit->SetSelStart(0);
  KeyWith(VK_SHIFT, VK_INSERT);
  EXPECT_EQ(Edit->Text(), u" mecut mecut");
  // A password edit never gives its text away.
  Edit->SetPasswordChar(u'*');
  Edit->SetText(u"secret");
  // Without a selection, copy and cut would have nothing to take in any edit, and the check would
  // say nothing about passwords.
  Edit->SelectAll();
  Edit->Perform(WM_COPY, 0, 0);
  Edit->Perform(WM_CUT, 0, 0);
  EXPECT_EQ(Edit->Text(), u"secret");
  // The edit has to be an ordinary one again before the paste, so that the text read back shows
  // what the clipboard really holds: the " mecut" from Ctrl+C, not "secret".
  Edit->SetPasswordChar(0);
  Edit->SetText(String());
  Edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Edit->Text(), u" mecut") << "the clipboard kept the last copy";
}

TEST_F(StdGallery, EditLimitsReadOnlyAndCharCase) {
  Focus(Edit);
  Edit->SetMaxLength(4);
  Type(u"abcdef");
  EXPECT_EQ(Edit->Text(), u"abcd");
  // Selects "bc". Taking it out leaves two of the four characters allowed, so only "XY" of the
  // three new ones fits, and the result is "aXYd".
  Edit->Perform(EM_SETSEL, 1, 3);
  Edit->Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"XYZ"));
  EXPECT_EQ(Edit->Text(), u"aXYd") << "a replacement is cut to the room left";
  // A limit of 0 means no limit; further down the text grows to six characters.
  Edit->SetMaxLength(0);
  Edit->SetReadOnly(true);
  Type(u"q");
  // Gives WM_CLEAR and the Delete key something to remove, so an edit that ignored ReadOnly would
  // show it.
  Edit->SelectAll();
  Edit->Perform(WM_CLEAR, 0, 0);
  Key(VK_DELETE);
  EXPECT_EQ(Edit->Text(), u"aXYd");
  Edit->SetReadOnly(false);
  // Converts the text already there, "aXYd" to "axyd", and from then on each typed letter too, so
  // "QQ" arrives as "qq".
  Edit->SetCharCase(ecLowerCase);
  EXPECT_EQ(Edit->Text(), u"axyd");
  Edit->SetSelStart(4);
  Type(u"QQ");
  EXPECT_EQ(Edit->Text(), u"axydqq");
  // OEMConvert: typed text keeps what the OEM code page holds.
  Edit->SetCharCase(ecNormal);
  Edit->SetText(String());
  Edit->SetOEMConvert(true);
  // The first character exists in the OEM code page and comes through unchanged; the euro sign
  // does not and becomes a question mark.
  Type(u"\u00e9\u20ac");
  EXPECT_EQ(Edit->Text(), u"\u00e9?");
  Edit->SetOEMConvert(false);
  // A single-line edit takes pasted text up to the first line break.
  Edit->SetCharCase(ecNormal);
  Edit->SetText(String());
  Edit->SetSelText(u"one\r\ntwo");
  EXPECT_EQ(Edit->Text(), u"one");
}

TEST_F(StdGallery, AutoSelectOnTabButNotOnClick) {
  Edit->SetText(u"select me");
  // The focus has to be elsewhere first, because the automatic selection happens when the edit
  // gains it. All nine characters are selected when it arrives from code, but a click only puts
  // the caret at the character hit.
  List->SetFocus();
  ProcessPendingMessages();
  Edit->SetFocus();
  ProcessPendingMessages();
  EXPECT_EQ(Edit->GetSelLength(), 9);
  List->SetFocus();
  ProcessPendingMessages();
  Click(Edit, Edit->PosFromChar(3).X, 8);
  EXPECT_EQ(Edit->GetSelLength(), 0);
  EXPECT_EQ(Edit->GetSelStart(), 3);
}

// ---- memo lines ----------------------------------------------------------------------
TEST_F(StdGallery, MemoLinesStayInStepWithText) {
  // This one object stays valid for the whole test and follows the text both ways: changes through
  // it show in Text, and a new Text shows in its count and strings.
  TStrings* L = Memo->GetLines();
  EXPECT_EQ(L->Count(), 0);
  // A line added to a text that is empty or ends in a line break gets a break after it, so two
  // lines give two breaks and still count as two.
  L->Add(u"a");
  L->Add(u"b");
  EXPECT_EQ(Memo->Text(), u"a\r\nb\r\n");
  L->Insert(1, u"mid");
  EXPECT_EQ(Memo->Text(), u"a\r\nmid\r\nb\r\n");
  L->SetStrings(2, u"B");
  L->Delete(0);
  EXPECT_EQ(Memo->Text(), u"mid\r\nB\r\n");
  // A lone line feed ends a line just as a return and line feed do, and the text keeps each break
  // as it was given. The last line has no break here, so adding "w" puts one in front of it and
  // none behind.
  Memo->SetText(u"x\ny\r\nz");
  ASSERT_EQ(L->Count(), 3);
  EXPECT_EQ(L->Strings(1), u"y");
  L->Add(u"w");
  EXPECT_EQ(Memo->Text(), u"x\ny\r\nz\r\nw");
  EXPECT_THROW(L->Strings(9), EStringListError);
  // There are four lines, with indexes 0 to 3, so 4 is the first one out of range. Neither of the
  // two failing calls may change the text.
  EXPECT_THROW(L->Delete(4), EStringListError);
  L->Clear();
  EXPECT_EQ(Memo->Text(), u"");
}

TEST_F(StdGallery, MemoTabsReturnsWrapAndScroll) {
  Focus(Memo);
  // With WantReturns off the Enter key passes through the memo to the default button, which shows
  // in the form's modal result; the text keeps its single line.
  Memo->SetWantReturns(false);
  Type(u"x");
  Key(VK_RETURN);
  EXPECT_EQ(Memo->Text(), u"x") << "Enter goes to the default button";
  EXPECT_EQ(Form->ModalResult(), mrOk);
  Form->SetModalResult(mrNone);
  Key(VK_TAB);
  EXPECT_EQ(Memo->Text(), u"x");
  EXPECT_FALSE(Memo->Focused()) << "Tab moves on";
  Focus(Memo);
  Memo->SetWantTabs(true);
  // Puts the caret behind the "x", so the tab lands after it whatever the return of the focus did
  // to the selection.
  Memo->SetSelStart(1);
  Key(VK_TAB);
  EXPECT_EQ(Memo->Text(), u"x\t");
  // Word wrap breaks long lines into more visual lines; the Lines stay logical.
  Memo->SetText(u"word word word word word word word word word word word word");
  // EM_GETLINECOUNT counts the lines as displayed, wrapped ones included, while Lines counts those
  // separated by real breaks. A single long line is therefore several for the first and one for
  // the second.
  EXPECT_GT(Memo->Perform(EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(Memo->GetLines()->Count(), 1);
  Memo->SetWordWrap(false);
  EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT, 0, 0), 1);
  // Many lines: the wheel and the scroll bar move the top line.
  String Many;
  // Forty breaks make 41 lines for EM_GETLINECOUNT, because the empty line after the last break
  // counts as well.
  for (int I = 0; I < 40; ++I) Many += u"line\r\n";
  Memo->SetText(Many);
  ASSERT_TRUE(Memo->Focused());
  EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT, 0, 0), 41);
  TPoint P = CenterOnScreen(Memo);
  InjectMouseMove(P.X, P.Y);
  InjectWheel(P.X, P.Y, -WHEEL_DELTA);
  ProcessPendingMessages();
  EXPECT_EQ(Memo->TopLine(), 3);
  Memo->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(Memo->TopLine(), 3);
}

// ---- list boxes ------------------------------------------------------------------------
TEST_F(StdGallery, ListBoxSelectionModels) {
  // Extended selection needs both properties. A plain click then selects one item and sets the
  // anchor, Shift extends from that anchor, and Ctrl toggles one item.
  List->SetMultiSelect(true);
  List->SetExtendedSelect(true);
  Click(List, 10, List->ItemRect(1).Top + 2);
  TPoint P = List->ClientToScreen({10, List->ItemRect(3).Top + 2});
  InjectKeyDown(VK_SHIFT);
  // The anchor is item 1 from the plain click, so Shift on item 3 selects 1, 2 and 3. Ctrl on item
  // 2 then takes that one out and leaves two. The click is injected by hand because the modifier
  // must be down around it.
  InjectClick(P.X, P.Y);
  InjectKeyUp(VK_SHIFT);
  ProcessPendingMessages();
  EXPECT_EQ(List->GetSelCount(), 3);
  P = List->ClientToScreen({10, List->ItemRect(2).Top + 2});
  InjectKeyDown(VK_CONTROL);
  InjectClick(P.X, P.Y);
  InjectKeyUp(VK_CONTROL);
  ProcessPendingMessages();
  EXPECT_EQ(List->GetSelCount(), 2);
  EXPECT_FALSE(List->GetSelected(2));
  // A drag extends from the press.
  Drag(List, {10, List->ItemRect(0).Top + 2}, {10, List->ItemRect(4).Top + 2});
  EXPECT_EQ(List->GetSelCount(), 5);
  // Plain multiple selection: clicks toggle.
  List->SetExtendedSelect(false);
  List->ClearSelection();
  // Items 0, 2 and 0 again: the third click takes back the first, so only item 2 stays selected.
  Click(List, 10, List->ItemRect(0).Top + 2);
  Click(List, 10, List->ItemRect(2).Top + 2);
  Click(List, 10, List->ItemRect(0).Top + 2);
  EXPECT_EQ(List->GetSelCount(), 1);
  EXPECT_TRUE(List->GetSelected(2));
  // Single selection: no selection count, one selected item.
  List->SetMultiSelect(false);
  EXPECT_EQ(List->GetSelCount(), -1);
  EXPECT_THROW(List->GetSelected(99), EListError);
}

TEST_F(StdGallery, ListBoxSortedColumnsAndItemAtPos) {
  List->SetSorted(true);
  EXPECT_EQ(List->GetItems()->Strings(0), u"Alpha");
  EXPECT_EQ(List->GetItems()->Strings(1), u"Beta");
  // The lower-case word lands right after "Beta" and before "Delta", so the order ignores case; by
  // character code it would come after every capitalised item.
  List->GetItems()->Add(u"beta2");
  EXPECT_EQ(List->GetItems()->IndexOf(u"beta2"), 2);
  Integer H = List->GetItemHeight();
  // One pixel below the first row is already item 1. Below the last item the second argument
  // decides: true asks for an existing item and gives -1, false gives the count, the place where a
  // new item would go.
  EXPECT_EQ(List->ItemAtPos({5, H + 1}, true), 1);
  EXPECT_EQ(List->ItemAtPos({5, 1000}, true), -1);
  EXPECT_EQ(List->ItemAtPos({5, 1000}, false), List->GetItems()->Count());
  List->SetColumns(2);
  // Items fill a column from top to bottom before the next one starts, so the first item of the
  // second column has the number of whole rows in one column as its index.
  Integer Per = List->ClientHeight() / H;
  EXPECT_EQ(List->ItemAtPos({List->ClientWidth() / 2 + 5, 1}, true), Per);
  EXPECT_EQ(List->ItemRect(Per).Left, List->ClientWidth() / 2);
}

TEST_F(StdGallery, ListBoxOwnerDrawVariableAndVirtual) {
  List->SetStyle(lbOwnerDrawVariable);
  std::vector<Integer> Drawn;
  auto* S = StdSink();
  // Heights of 10, 12, 14 and 16. Item 2 therefore starts at 10 + 12 = 22, and all four take 52
  // pixels, which fits in the list, so a single repaint draws each of them once.
  S->Measure = [](TWinControl*, Integer I, Integer& Height) { Height = 10 + I * 2; };
  S->Draw = [&](TWinControl*, Integer I, TRect R, TOwnerDrawState St) {
    Drawn.push_back(I);
    if (I == 1) {
      EXPECT_TRUE(St.Contains(odSelected));
      EXPECT_EQ(R.Height(), 12);
    }
  };
  List->OnMeasureItem = Bind(S, &TStdSink::DoMeasure);
  List->OnDrawItem = Bind(S, &TStdSink::DoDraw);
  // The items are added only after the handlers are in place, so they are measured with the
  // heights above.
  List->GetItems()->Clear();
  for (const char16_t* T : {u"a", u"b", u"c", u"d"}) List->GetItems()->Add(T);
  List->SetItemIndex(1);
  EXPECT_EQ(List->ItemRect(2).Top, 22);
  EXPECT_EQ(List->ItemAtPos({3, 23}, true), 2);
  List->Repaint();
  ProcessPendingMessages();
  EXPECT_EQ(Drawn, (std::vector<Integer>{0, 1, 2, 3}));
  // Virtual: the texts come from OnData, Items cannot grow.
  List->SetStyle(lbVirtual);
  // In a virtual list the strings are asked for when they are needed: reading item 999 calls this
  // and gets "Row 999". SetCount only says how many there are, and adding a string raises
  // EListError.
  S->Data = [](TWinControl*, Integer I, String& D) { D = u"Row " + IntToStr(I); };
  List->OnData = Bind(S, &TStdSink::DoData);
  List->SetCount(1000);
  EXPECT_EQ(List->GetItems()->Count(), 1000);
  EXPECT_EQ(List->GetItems()->Strings(999), u"Row 999");
  EXPECT_THROW(List->GetItems()->Add(u"x"), EListError);
  List->SetItemIndex(500);
  EXPECT_GT(List->GetTopIndex(), 400);
}

// ---- combo styles -----------------------------------------------------------------------
TEST_F(StdGallery, ComboStylesKeysAndEscape) {
  // In this style the text can only be one of the items, so a letter selects and a text that
  // matches nothing leaves the choice alone.
  Combo->SetStyle(csDropDownList);
  Focus(Combo);
  Type(u"c");
  EXPECT_EQ(Combo->Text(), u"Cherry") << "a drop-down list selects by first letter";
  Combo->SetText(u"no such item");
  EXPECT_EQ(Combo->Text(), u"Cherry");
  KeyWith(VK_MENU, VK_DOWN);
  ASSERT_TRUE(Combo->GetDroppedDown());
  // Moves the highlight in the open list from Cherry to Damson. Escape closes the list and keeps
  // Cherry; the same keys ending in Enter, further down, take Damson over.
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Combo->Text(), u"Cherry") << "Escape drops the highlighted choice";
  EXPECT_EQ(Form->ModalResult(), mrNone) << "Escape in an open list is not the cancel button's";
  Key(VK_F4);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Combo->Text(), u"Damson");
  // A press outside the open list closes it.
  Key(VK_F4);
  ASSERT_TRUE(Combo->GetDroppedDown());
  Click(List, 5, 5);
  EXPECT_FALSE(Combo->GetDroppedDown());
  // Letters typed in quick succession search for their prefix; after a pause, or
  // with the same letter again, a letter steps to the next item it starts.
  Combo->GetItems()->Add(u"Chive");
  Combo->SetItemIndex(0);
  // Ends any prefix left from the keys typed earlier, so the next letter starts a new search.
  AdvanceClock(1000);
  Type(u"c");
  EXPECT_EQ(Combo->Text(), u"Cherry");
  // The letters join the "c" before them: "ch" still fits Cherry, and "chi" moves on to Chive at
  // index 4. After the pause below, "c" steps on from Chive, wraps round to Cherry, and a second
  // "c" goes to Chive again.
  Type(u"hi");
  EXPECT_EQ(Combo->Text(), u"Chive");
  AdvanceClock(600);
  Type(u"c");
  EXPECT_EQ(Combo->Text(), u"Cherry");
  Type(u"c");
  EXPECT_EQ(Combo->Text(), u"Chive");
  Combo->SetAutoComplete(false);
  Combo->SetItemIndex(0);
  // From Apple, "c" goes to Cherry; "h" then searches on its own, finds no item and leaves the
  // choice alone. With completion on, the two letters would have formed one prefix.
  Type(u"ch");
  EXPECT_EQ(Combo->Text(), u"Cherry") << "without AutoComplete each letter stands alone";
  // Index 4 is Chive, added earlier in this test. Without it the list is the original four, and
  // one wheel step up from Damson at 3 reaches Cherry at 2.
  Combo->GetItems()->Delete(4);
  Combo->SetItemIndex(3);
  // The wheel steps through the items of a closed combo box.
  TPoint P = CenterOnScreen(Combo);
  InjectMouseMove(P.X, P.Y);
  InjectWheel(P.X, P.Y, WHEEL_DELTA);
  ProcessPendingMessages();
  EXPECT_EQ(Combo->Text(), u"Cherry");
}

TEST_F(StdGallery, ComboOwnerDrawSimpleStyleAndSelectEvent) {
  // With OnSelect assigned, a pick fires OnClick and OnSelect (OnChange only without it).
  Combo->OnSelect = Count("Combo1.OnSelect");
  Combo->OnClick = Count("Combo1.OnClick");
  Focus(Combo);
  Key(VK_DOWN);
  EXPECT_EQ(Events["Combo1.OnSelect"], 1);
  EXPECT_EQ(Events["Combo1.OnClick"], 1);
  EXPECT_EQ(Events["Combo1.OnChange"], 0);
  // Owner-drawn items: the edit part and the open list draw through OnDrawItem.
  Combo->SetStyle(csOwnerDrawFixed);
  Combo->SetItemHeight(20);
  // One entry per drawing call: the item's index, and whether the call was for the edit part of
  // the combo box or for a row of its list.
  std::vector<std::pair<Integer, bool>> Drawn;
  auto* S = StdSink();
  S->Draw = [&](TWinControl* C, Integer I, TRect, TOwnerDrawState St) {
    // The combo box is the sender in both cases; the handler never sees the inner list as the
    // control.
    EXPECT_EQ(C, Combo);
    Drawn.push_back({I, St.Contains(odComboBoxEdit)});
  };
  Combo->OnDrawItem = Bind(S, &TStdSink::DoDraw);
  Combo->SetItemIndex(0);
  Combo->Repaint();
  ProcessPendingMessages();
  EXPECT_NE(std::find(Drawn.begin(), Drawn.end(), std::make_pair(Integer(0), true)), Drawn.end());
  // Drops the entries made by the closed combo box, so the pair looked for next can only come from
  // the list being opened.
  Drawn.clear();
  Combo->SetDroppedDown(true);
  ProcessPendingMessages();
  ASSERT_NE(Combo->DropDownList(), nullptr);
  EXPECT_EQ(Combo->DropDownList()->ItemRect(1).Height(), 20);
  EXPECT_NE(std::find(Drawn.begin(), Drawn.end(), std::make_pair(Integer(3), false)), Drawn.end());
  Combo->SetDroppedDown(false);
  // The simple style keeps its list open under the edit; a click there picks.
  Combo->SetStyle(csSimple);
  Combo->SetBounds(300, 220, 150, 120);  // clear of the scroll bar and static text below it
  Combo->SetDroppedDown(true);
  EXPECT_FALSE(Combo->GetDroppedDown()) << "a simple combo box has no drop-down";
  ASSERT_EQ(Combo->Height(), 120);
  // A point in the third row of the list: below the edit and a gap of 2 pixels, past two whole
  // rows, and 3 pixels into the next. It picks item 2.
  Integer LY = Combo->EditRect().Bottom + 2 + Combo->GetItemHeight() * 2 + 3;
  Combo->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(10, LY));
  Combo->Perform(WM_LBUTTONUP, 0, PointToLParam(10, LY));
  EXPECT_EQ(Combo->GetItemIndex(), 2) << LY << " " << Combo->EditRect().Bottom;
  // Goes back to item 0 so that the second route shows a change of its own. The first sent the
  // messages straight to the combo box; this one goes through an injected click at the same place.
  Combo->SetItemIndex(0);
  Click(Combo, 10, LY);
  EXPECT_EQ(Combo->GetItemIndex(), 2);
  EXPECT_EQ(Combo->Text(), u"Cherry");
  EXPECT_TRUE(Combo->Focused()) << "the list leaves the focus with the combo box";
  // More items than the list shows: the arrows keep the picked one in view, and
  // typing that completes an item highlights it in the list.
  for (int I = 0; I < 12; ++I) Combo->GetItems()->Add(u"More " + IntToStr(I));
  TCustomListBox* L = Combo->SimpleList();
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetItems()->Count(), 16);
  // Twelve steps down from item 2 end at 14 of the 16 items, 0 to 15. The list must have scrolled
  // to get there, and the row must be fully visible, not just touched by the lower edge.
  for (int I = 0; I < 12; ++I) Key(VK_DOWN);
  EXPECT_EQ(Combo->GetItemIndex(), 14);
  EXPECT_EQ(L->GetItemIndex(), 14);
  EXPECT_GT(L->GetTopIndex(), 0);
  EXPECT_LE(L->ItemRect(14).Bottom, L->ClientHeight());
  Combo->SetText(String());
  // The list is still scrolled down to item 14. Completing to Damson at 3 has to scroll it up,
  // just far enough to make that item the top one.
  Type(u"da");
  EXPECT_EQ(Combo->Text(), u"Damson");
  EXPECT_EQ(L->GetItemIndex(), 3);
  EXPECT_EQ(L->GetTopIndex(), 3);
  // On a designed form the list's mouse is the combo box's (and its designer's):
  // a press there reaches the combo box in its own coordinates and picks nothing.
  Integer PressY = -1;
  // Starts from -1, so a press that never reaches the combo box cannot pass for a coordinate. The
  // value compared below is in the combo box's own coordinates, although the click falls on its
  // list.
  Combo->OnMouseDown = OnMouse([&](TObject*, TMouseButton, TShiftState, Integer, Integer Y) { PressY = Y; });
  Form->SetDesigning(true);
  Click(Combo, 10, LY);
  Form->SetDesigning(false);
  EXPECT_EQ(PressY, LY);
  EXPECT_EQ(Combo->GetItemIndex(), 3);
  Combo->SetStyle(csDropDown);
  EXPECT_EQ(Combo->SimpleList(), nullptr);
}

// ---- scroll bar and label sizing --------------------------------------------------------
TEST_F(StdGallery, ScrollBarParamsAndLabelAutoSize) {
  Bar->SetParams(150, 0, 200);
  EXPECT_EQ(Bar->GetPosition(), 150);
  // The last position that still shows a full page is 200 - 100 + 1 = 101, so the position of 150
  // is pulled back to it.
  Bar->SetPageSize(100);
  EXPECT_EQ(Bar->GetPosition(), 101) << "the position stays within a page of the end";
  EXPECT_THROW(Bar->SetParams(0, 10, 5), EInvalidOperation);
  Integer W = Label->Width();
  Label->SetCaption(u"&Name with a much longer caption:");
  EXPECT_GT(Label->Width(), W);
  Label->SetWordWrap(true);
  // AutoSize has to be off while the width is set, or the label would go on sizing itself. Turned
  // on again together with WordWrap, it keeps the 60 pixels and only changes the height.
  Label->SetAutoSize(false);
  Label->SetWidth(60);
  Label->SetAutoSize(true);
  EXPECT_EQ(Label->Width(), 60);
  EXPECT_GT(Label->Height(), 20) << "a wrapped label grows in height";
  // The doubled ampersand stands for a literal one and is skipped, so the accelerator is the
  // letter after the single one. A caption without an accelerator gives 0.
  EXPECT_EQ(GetAccelChar(u"Save && &Quit"), u'Q');
  EXPECT_EQ(GetAccelChar(u"A && B"), 0);
}

// Where a label draws its text: inked pixels in each third of its box, across and down.
TEST_F(StdGallery, LabelAlignmentLayoutAndWrapPlaceTheText) {
  auto* L = Place<TLabel>(u"Placed", 300, 230, 150, 60);
  // The box must stay larger than the text, or there would be no room in which alignment and
  // layout could move it.
  L->SetAutoSize(false);
  L->SetBounds(300, 230, 150, 60);
  L->SetCaption(u"Hi");
  L->SetColor(clWhite);
  auto Inked = [&](TRect R) { return R.Width() * R.Height() - CountPixels(L, R, ColorToRGB(clWhite)); };
  // Cuts the box into three columns of 50 pixels, or three rows of 20, and tells for each whether
  // anything is drawn in it. Centred text, for example, gives false, true, false both ways.
  auto Thirds = [&](bool Across) {
    std::vector<bool> Ink;
    for (int K = 0; K < 3; ++K)
      Ink.push_back(Across ? Inked(Rect(K * 50, 0, K * 50 + 50, 60)) > 0 : Inked(Rect(0, K * 20, 150, K * 20 + 20)) > 0);
    return Ink;
  };
  struct TPlace {
    TAlignment A;
    TTextLayout Lay;
    std::vector<bool> Across, Down;
  };
  const TPlace Cases[] = {
      {taLeftJustify, tlTop, {true, false, false}, {true, false, false}},
      {taCenter, tlCenter, {false, true, false}, {false, true, false}},
      {taRightJustify, tlBottom, {false, false, true}, {false, false, true}},
  };
  for (const TPlace& C : Cases) {
    // Labels a failure with one number made of both settings: the alignment's ordinal in the tens
    // and the layout's in the units.
    SCOPED_TRACE(int(C.A) * 10 + int(C.Lay));
    L->SetAlignment(C.A);
    L->SetLayout(C.Lay);
    EXPECT_EQ(Thirds(true), C.Across);
    EXPECT_EQ(Thirds(false), C.Down);
  }
  // A long caption wraps into lines under one another; without wrap it stays on one.
  L->SetAlignment(taLeftJustify);
  L->SetLayout(tlTop);
  L->SetCaption(u"one two three four five six seven");
  EXPECT_EQ(Thirds(false), (std::vector<bool>{true, false, false}));
  L->SetWordWrap(true);
  // The wrapped caption reaches into the second band of 20 pixels but not into the third, so the
  // lines really do stand one under another.
  EXPECT_EQ(Thirds(false), (std::vector<bool>{true, true, false}));
  // "&&" shows one ampersand; without ShowAccelChar "&" is shown as it is.
  L->SetWordWrap(false);
  L->SetCaption(u"&&");
  Integer One = Inked(Rect(0, 0, 150, 60));
  L->SetShowAccelChar(false);
  EXPECT_GT(Inked(Rect(0, 0, 150, 60)), One * 3 / 2) << "two ampersands drawn";
}

// The list and combo boxes answer the window messages of the platform's list and
// combo box windows, the way code that talks to their windows uses them.
TEST_F(StdGallery, ListAndComboWindowMessages) {
  // LB_GETTEXT and CB_GETLBTEXT are not told how large the buffer is, so it must be longer than
  // any item read through here. A negative answer, the error value, becomes a text that no item
  // has.
  auto Text = [](TWinControl* C, UINT Msg, Integer I) {
    Char Buf[64] = {};
    LRESULT N = C->Perform(Msg, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(Buf));
    return N < 0 ? String(u"<err>") : String(Buf);
  };
  auto Str = [](const char16_t* S) { return reinterpret_cast<LPARAM>(S); };
  EXPECT_EQ(List->Perform(LB_GETCOUNT, 0, 0), 12);
  EXPECT_EQ(List->Perform(LB_GETCURSEL, 0, 0), LB_ERR);
  // A start of -1 searches from the first item. The match is on the beginning of the text and
  // ignores case, so "ga" finds Gamma at 2.
  EXPECT_EQ(List->Perform(LB_SELECTSTRING, static_cast<WPARAM>(-1), Str(u"ga")), 2);
  EXPECT_EQ(List->GetItemIndex(), 2);
  EXPECT_EQ(List->Perform(LB_SELECTSTRING, 2, Str(u"e")), 4) << "the search starts after the given item";
  EXPECT_EQ(List->Perform(LB_FINDSTRING, 10, Str(u"al")), 0) << "and wraps";
  // The exact search needs the whole text but still ignores case: "ETA" finds Eta at 6 and passes
  // over Beta, Zeta and Theta, which only end in it.
  EXPECT_EQ(List->Perform(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Str(u"ETA")), 6);
  EXPECT_EQ(List->Perform(LB_FINDSTRING, static_cast<WPARAM>(-1), Str(u"xyz")), LB_ERR);
  EXPECT_EQ(List->GetItemIndex(), 4) << "finding does not select";
  EXPECT_EQ(Text(List, LB_GETTEXT, 1), u"Beta");
  EXPECT_EQ(List->Perform(LB_GETTEXTLEN, 1, 0), 4);
  EXPECT_EQ(Text(List, LB_GETTEXT, 99), u"<err>");
  EXPECT_EQ(List->Perform(LB_SETCURSEL, 7, 0), 7);
  EXPECT_EQ(List->Perform(LB_GETCURSEL, 0, 0), 7);
  // Clearing the selection succeeds although the message answers LB_ERR, so the check that follows
  // looks at the item index instead.
  EXPECT_EQ(List->Perform(LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(List->GetItemIndex(), -1);
  EXPECT_EQ(List->Perform(LB_ADDSTRING, 0, Str(u"Nu")), 12);
  EXPECT_EQ(List->Perform(LB_INSERTSTRING, 0, Str(u"Omega")), 0);
  EXPECT_EQ(List->Perform(LB_INSERTSTRING, 99, Str(u"x")), LB_ERR);
  // The answer is the number of items left. "Nu" and "Omega" made it 14, so deleting one leaves 13
  // with indexes 0 to 12, and the next call, with 13, is just out of range.
  EXPECT_EQ(List->Perform(LB_DELETESTRING, 0, 0), 13);
  EXPECT_EQ(List->Perform(LB_DELETESTRING, 13, 0), LB_ERR);
  List->SetTopIndex(0);
  TRect R{};
  EXPECT_EQ(List->Perform(LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&R)), LB_OKAY);
  EXPECT_EQ(R, List->ItemRect(1));
  EXPECT_EQ(List->Perform(LB_ITEMFROMPOINT, 0, PointToLParam(5, R.Top + 2)), 1);
  EXPECT_EQ(List->Perform(LB_ITEMFROMPOINT, 0, PointToLParam(5, 5000)), MAKELONG(12, 1)) << "below: the last, outside";
  EXPECT_EQ(List->Perform(LB_SETTOPINDEX, 3, 0), LB_OKAY);
  EXPECT_EQ(List->Perform(LB_GETTOPINDEX, 0, 0), 3);
  // The item's data and its entry in Objects are the same storage, so what one sets the other
  // reads.
  List->Perform(LB_SETITEMDATA, 2, reinterpret_cast<LPARAM>(Form));
  EXPECT_EQ(List->GetItems()->Objects(2), Form);
  EXPECT_EQ(List->Perform(LB_GETITEMDATA, 2, 0), reinterpret_cast<LRESULT>(Form));
  EXPECT_EQ(List->Perform(LB_GETSELCOUNT, 0, 0), LB_ERR) << "a single-select list counts no selection";
  List->SetMultiSelect(true);
  EXPECT_EQ(List->Perform(LB_SETSEL, 1, 3), LB_OKAY);
  EXPECT_EQ(List->Perform(LB_SETSEL, 1, 5), LB_OKAY);
  EXPECT_EQ(List->Perform(LB_GETSEL, 3, 0), 1);
  int Sel[4] = {};
  // Fills in the selected indexes in ascending order and answers how many there were, at most the
  // number of places given.
  EXPECT_EQ(List->Perform(LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(Sel)), 2);
  EXPECT_EQ(Sel[0], 3);
  EXPECT_EQ(Sel[1], 5);
  // An index of -1 applies the change to every item, so this clears the whole selection at once.
  EXPECT_EQ(List->Perform(LB_SETSEL, 0, -1), LB_OKAY);
  EXPECT_EQ(List->Perform(LB_GETSELCOUNT, 0, 0), 0);
  List->Perform(LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(List->GetItems()->Count(), 0);
  // The combo box.
  EXPECT_EQ(Combo->Perform(CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(Combo->Perform(CB_SELECTSTRING, static_cast<WPARAM>(-1), Str(u"ch")), 2);
  EXPECT_EQ(Combo->Text(), u"Cherry");
  EXPECT_EQ(Combo->Perform(CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(Combo, CB_GETLBTEXT, 3), u"Damson");
  EXPECT_EQ(Text(Combo, CB_GETLBTEXT, 4), u"<err>");
  EXPECT_EQ(Combo->Perform(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Str(u"banana")), 1);
  EXPECT_EQ(Combo->Perform(CB_ADDSTRING, 0, Str(u"Elder")), 4);
  // Removes Apple, and four items are left. Cherry was selected at 2 and is now at 1, so the
  // selection follows the item and not the number.
  EXPECT_EQ(Combo->Perform(CB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(Combo->Perform(CB_GETCURSEL, 0, 0), 1) << "the selection moved with its item";
  Combo->Perform(CB_SHOWDROPDOWN, 1, 0);
  EXPECT_EQ(Combo->Perform(CB_GETDROPPEDSTATE, 0, 0), 1);
  Combo->Perform(CB_SHOWDROPDOWN, 0, 0);
  EXPECT_FALSE(Combo->GetDroppedDown());
  Combo->Perform(CB_SETEDITSEL, 0, MAKELONG(1, 3));
  DWORD S = 0, E = 0;
  Combo->Perform(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
  EXPECT_EQ(S, 1u);
  EXPECT_EQ(E, 3u);
  // An index out of range is an error and also clears the selection that was there.
  EXPECT_EQ(Combo->Perform(CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(Combo->GetItemIndex(), -1);
  Combo->Perform(CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(Combo->GetItems()->Count(), 0);
}

TEST_F(StdGallery, ListBoxIntegralHeightAndTabStops) {
  List->SetHeight(103);
  EXPECT_EQ(List->Height(), 103) << "heights are free until IntegralHeight";
  List->SetIntegralHeight(true);
  Integer H = List->GetItemHeight();
  // The height is rounded down to whole rows: no part of a row is left over, and less than one row
  // is lost from the 103 pixels asked for.
  EXPECT_EQ(List->ClientHeight() % H, 0);
  EXPECT_LE(List->Height(), 103);
  EXPECT_GT(List->Height(), 103 - H);
  List->SetStyle(lbOwnerDrawFixed);
  List->SetItemHeight(30);
  List->SetHeight(100);
  // With rows of 30 pixels only three fit into a height of 100, so the inside is 90.
  EXPECT_EQ(List->ClientHeight(), 90);
  List->SetStyle(lbOwnerDrawVariable);
  List->SetHeight(100);
  EXPECT_EQ(List->Height(), 100) << "variable heights leave the height alone";
  // Tabs: the default stops every eight characters; TabWidth sets them in quarters
  // of a character.
  List->SetStyle(lbStandard);
  List->GetItems()->Clear();
  List->GetItems()->Add(u"a\tb");
  List->SetWidth(300);
  // Where the "b" starts: the first inked column after the "a".
  auto TabbedX = [&] {
    // Paints the form anew and scans column by column from 12, past the "a", until a column has a
    // pixel that is not background. The outer loop ends once a column is found; -1 means that
    // there was none. The device context must be released before returning.
    TRect R = List->ItemRect(0);
    Form->Repaint();
    ProcessPendingMessages();
    HDC DC = GetDC(List->Handle());
    Integer X = -1;
    for (Integer Col = 12; Col < R.Right - 20 && X < 0; ++Col)
      for (Integer Y = R.Top; Y < R.Bottom; ++Y)
        if (GetPixel(DC, Col, Y) != static_cast<COLORREF>(ColorToRGB(clWindow))) X = Col;
    ReleaseDC(List->Handle(), DC);
    return X;
  };
  Integer Default = TabbedX();
  ASSERT_GT(Default, 12);
  // Thirty characters against the default of eight puts the "b" well to the right; the 8 used
  // below is two characters and brings it closer than the default. The list was widened to 300
  // pixels so that the far stop is still visible.
  List->SetTabWidth(120);  // thirty characters
  EXPECT_GT(TabbedX(), Default + 60);
  List->SetTabWidth(8);  // two characters
  EXPECT_LT(TabbedX(), Default);
  EXPECT_GT(TabbedX(), 12);
}

// A list box in automatic drag mode: the press selects the item, the drag carries
// the list to its target, and the selection does not follow the mouse.
TEST_F(StdGallery, ListBoxAutomaticDragCarriesTheList) {
  List->SetDragMode(dmAutomatic);
  TObject* DroppedFrom = nullptr;
  struct TDropSink : TObject {
    TObject** Out = nullptr;
    // Accepting is what makes the memo a valid target; without it the drop would not be delivered
    // and the source would stay null.
    void Over(TObject*, TObject*, Integer, Integer, TDragState, Boolean& Accept) { Accept = true; }
    void Drop(TObject*, TObject* Source, Integer, Integer) {
      // The source is the drag's object (freed when the drag ends) or the control.
      auto* D = dynamic_cast<TBaseDragControlObject*>(Source);
      *Out = D ? D->Control : Source;
    }
  };
  // Static, because the memo keeps the sink's address in its handlers until the form is taken
  // down, after this function has returned.
  static TDropSink Sink;
  Sink.Out = &DroppedFrom;
  Memo->OnDragOver = Bind(&Sink, &TDropSink::Over);
  Memo->OnDragDrop = Bind(&Sink, &TDropSink::Drop);
  // Both points are in the list's own coordinates, so the middle of the memo is converted from the
  // screen back into them. The drag passes over other rows on its way, yet item 2 stays selected
  // and only one OnClick is counted.
  Drag(List, {10, List->ItemRect(2).Top + 3}, List->ScreenToClient(CenterOnScreen(Memo)));
  EXPECT_EQ(DroppedFrom, List);
  EXPECT_EQ(List->GetItemIndex(), 2);
  EXPECT_EQ(Events["List1.OnClick"], 1);
  // A press without a drag is an ordinary click.
  Click(List, 10, List->ItemRect(4).Top + 3);
  EXPECT_EQ(List->GetItemIndex(), 4);
}

// The registered classes and their ancestors by name, the way a form reader and a
// script's class table find them.
TEST(StdClassTree, RegisteredClassesAndTheirAncestors) {
  // Each row starts with the registered class and goes on to its direct ancestors. The loop below
  // climbs one parent at a time, so a class put in between breaks the row; a row need not reach
  // the root.
  const std::vector<std::vector<const char16_t*>> Chains = {
      {u"TButton", u"TButtonControl", u"TWinControl"},
      {u"TCheckBox", u"TCustomCheckBox", u"TButtonControl"},
      {u"TRadioButton", u"TButtonControl"},
      {u"TEdit", u"TCustomEdit", u"TWinControl"},
      {u"TMemo", u"TCustomMemo", u"TCustomEdit"},
      {u"TComboBox", u"TCustomComboBox", u"TCustomEdit"},
      {u"TListBox", u"TCustomListBox", u"TWinControl"},
      {u"TGroupBox", u"TCustomGroupBox", u"TCustomControl"},
      {u"TLabel", u"TCustomLabel", u"TGraphicControl"},
      {u"TStaticText", u"TCustomStaticText", u"TWinControl"},
      {u"TScrollBar", u"TWinControl"},
  };
  for (const auto& Chain : Chains) {
    SCOPED_TRACE(StringToUtf8(Chain[0]));
    TClass C = GetClass(Chain[0]);
    ASSERT_NE(C, nullptr) << "registered for form reading";
    for (std::size_t I = 1; I < Chain.size(); ++I) {
      C = C->Parent;
      ASSERT_NE(C, nullptr);
      EXPECT_EQ(String(C->Name), String(Chain[I]));
    }
  }
  // The item lists behind Lines and Items are string lists of their own classes.
  TMemo M(nullptr);
  // Like the memo and the combo box beside it, this has no owner and is put on no form, so the
  // item lists have to exist without one.
  TListBox L(nullptr);
  TComboBox B(nullptr);
  EXPECT_EQ(M.GetLines()->ClassName(), u"TMemoStrings");
  EXPECT_EQ(L.GetItems()->ClassName(), u"TListBoxStrings");
  EXPECT_EQ(B.GetItems()->ClassName(), u"TComboBoxStrings");
  EXPECT_EQ(String(B.GetItems()->ClassParent()->Name), u"TCustomComboBoxStrings");
  EXPECT_TRUE(B.GetItems()->InheritsFrom(TStrings::StaticClass()));
}

// ---- streaming -------------------------------------------------------------------------
TEST_F(StdGallery, EveryClassRoundTripsThroughAFormStream) {
  // The values set from here on differ from the defaults, because a property at its default is
  // normally left out of the form text and could not be looked for there.
  Label->SetAlignment(taCenter);
  Label->SetLayout(tlBottom);
  // The upper-case setting a few lines down converts this text, so the stream is expected to hold
  // 'TYPED'.
  Edit->SetText(u"typed");
  Edit->SetMaxLength(20);
  Edit->SetPasswordChar(u'#');
  Edit->SetCharCase(ecUpperCase);
  Edit->SetTabStop(false);
  Cancel->SetModalResult(mrCancel);
  Check->SetState(cbGrayed);
  Radio2->SetChecked(true);
  List->SetMultiSelect(true);
  List->SetColumns(2);
  List->SetStyle(lbOwnerDrawFixed);
  List->SetItemHeight(20);
  Memo->GetLines()->SetText(u"first\r\nsecond\r\n");
  Memo->SetWordWrap(false);
  Memo->SetWantTabs(true);
  Combo->SetStyle(csDropDownList);
  Combo->SetItemIndex(1);
  Combo->SetDropDownCount(12);
  Bar->SetKind(sbVertical);
  Bar->SetParams(30, 0, 200);
  Static->SetAlignment(taRightJustify);
  ExpectRoundTrip(Form, {"object Label1: TLabel", "Alignment = taCenter", "Layout = tlBottom", "FocusControl = Edit1",
                         "object Edit1: TEdit", "Text = 'TYPED'", "MaxLength = 20", "PasswordChar = '#'",
                         "CharCase = ecUpperCase", "TabStop = False", "object OkButton: TButton", "Default = True",
                         "ModalResult = 1", "Cancel = True", "State = cbGrayed", "object Radio2: TRadioButton",
                         "Checked = True", "object Group1: TGroupBox", "object GroupRadio: TRadioButton",
                         "MultiSelect = True", "Columns = 2", "Style = lbOwnerDrawFixed", "ItemHeight = 20",
                         "'Alpha'", "object Memo1: TMemo", "'second'", "WordWrap = False", "WantTabs = True",
                         "ScrollBars = ssVertical", "Style = csDropDownList", "ItemIndex = 1", "DropDownCount = 12",
                         "'Damson'", "Kind = sbVertical", "Position = 30", "Max = 200",
                         "object Static1: TStaticText", "BorderStyle = sbsSunken", "Alignment = taRightJustify"});
  // Reading back gives the same state.
  auto Copy = ReadBackForm(Form);
  auto* C = FoundAs<TComboBox>(Copy.get(), u"Combo1");
  ASSERT_NE(C, nullptr);
  // The text follows from the items and the stored index 1, so both must have been read for it to
  // be right.
  EXPECT_EQ(C->Text(), u"Banana");
  auto* M = FoundAs<TMemo>(Copy.get(), u"Memo1");
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->GetLines()->Count(), 2);
  auto* L = FoundAs<TLabel>(Copy.get(), u"Label1");
  ASSERT_NE(L, nullptr);
  // The reference is stored as a name and resolved while reading, so it has to point at the copy's
  // own edit, not at the one on the original form.
  EXPECT_EQ(L->GetFocusControl(), Copy->FindComponent(u"Edit1"));
  auto* E = FoundAs<TEdit>(Copy.get(), u"Edit1");
  ASSERT_NE(E, nullptr);
  EXPECT_FALSE(E->GetTabStop());
  auto* B = FoundAs<TScrollBar>(Copy.get(), u"Bar1");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetPosition(), 30);
}

// A bordered one-line edit is as high as a line of its font, now and after a font
// change or a load; one without AutoSize, or without a border, keeps its height.
TEST_F(StdGallery, EditHeightFollowsItsFont) {
  auto* Fresh = new TEdit(nullptr);
  EXPECT_TRUE(Fresh->AutoSize()) << "a new edit sizes itself";
  EXPECT_EQ(Fresh->Height(), 21) << "the default font's height";
  // Created without an owner, so nothing else would free it.
  delete Fresh;
  const Integer Small = 21;
  auto* Auto = Place<TEdit>(u"Auto", 10, 300, 100, 30);
  auto* Fixed = Place<TEdit>(u"Fixed", 120, 300, 100, 40);
  // AutoSize goes off before the height is set; otherwise the edit would go back to its font's
  // height at once.
  Fixed->SetAutoSize(false);
  Fixed->SetHeight(40);
  auto* Bare = Place<TEdit>(u"Bare", 230, 300, 100, 30);
  Bare->SetBorderStyle(bsNone);
  Bare->SetHeight(30);
  EXPECT_EQ(Auto->Height(), Small) << "placed on the form, it takes the form's font's height";
  // Auto has no font of its own and takes the form's, so it grows. Fixed has AutoSize off and Bare
  // has no border, and each of these alone is enough to keep the height.
  Form->Font()->SetSize(Form->Font()->GetSize() * 2);
  EXPECT_GT(Auto->Height(), Small) << "a bigger parent font makes a taller edit";
  const Integer Big = Auto->Height();
  EXPECT_EQ(Fixed->Height(), 40);
  EXPECT_EQ(Bare->Height(), 30);
  Auto->SetAutoSize(false);
  Auto->SetHeight(60);
  EXPECT_EQ(Auto->Height(), 60);
  Auto->SetAutoSize(true);
  EXPECT_EQ(Auto->Height(), Big) << "AutoSize turned on sizes it again";
  // Height is stored, but a loaded AutoSize edit takes its font's again.
  Auto->SetAutoSize(false);
  Auto->SetHeight(60);
  std::string Text = FormStreamText(Form);
  const std::string Off = "AutoSize = False";
  // Removes the line from Auto's part of the text only: the search starts at that object, because
  // Fixed has the same line. The loaded edit then has AutoSize on by default together with a
  // stored height of 60, and must come out at the height of its font.
  Text.erase(Text.find(Off, Text.find("object Auto: TEdit")), Off.size());
  std::unique_ptr<TCustomForm> Copy(TCustomForm::CreateNew(nullptr));
  ReadFormStreamText(Text, Copy.get());
  EXPECT_EQ(FoundAs<TEdit>(Copy.get(), u"Auto")->Height(), Big);
  EXPECT_EQ(FoundAs<TEdit>(Copy.get(), u"Fixed")->Height(), 40);
  EXPECT_FALSE(FoundAs<TEdit>(Copy.get(), u"Fixed")->AutoSize());
  EXPECT_EQ(FoundAs<TEdit>(Copy.get(), u"Bare")->Height(), 30);
}

// A memo's text goes into the stream once, as its Lines.
TEST_F(StdGallery, MemoStreamsItsTextAsLinesOnly) {
  Memo->SetText(u"one\r\ntwo");
  const std::string Text = FormStreamText(Form);
  const auto MPos = Text.find("object Memo1: TMemo");
  // Only the memo's own part is searched, up to its closing line, since other controls on the form
  // write a Caption or Text of their own.
  const std::string M = Text.substr(MPos, Text.find("  end", MPos) - MPos);
  EXPECT_EQ(M.find("Caption ="), std::string::npos) << M;
  EXPECT_EQ(M.find("Text ="), std::string::npos) << M;
  EXPECT_NE(M.find("'two'"), std::string::npos) << M;
  auto Copy = ReadBackForm(Form);
  auto* M2 = FoundAs<TMemo>(Copy.get(), u"Memo1");
  ASSERT_NE(M2, nullptr);
  ASSERT_EQ(M2->GetLines()->Count(), 2);
  EXPECT_EQ(M2->GetLines()->Strings(1), u"two");
}

}  // namespace
