// The extended edits driven as a user drives them: ANSI and Unicode text, the
// embedded button and status strip, the drop-down pick list by keyboard and mouse,
// the embedded mode inside a list control, rendering and streaming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/objinsp/vqExtEdit.h"
#include "platform/gui/StdCtrls.h"
#include "platform/win/Windows.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// Keeps the list events as text in arrival order, so a test can compare the whole sequence and
// also see that an event did not come.
class TEditSink : public TObject {
 public:
  std::vector<std::string> Log;
  Boolean AcceptAnswer = true;
  // The log takes Accept as it arrived, before AcceptAnswer is applied, so a close that the sink
  // refuses still reads "closeup accept". The AND can turn an accept into a cancel but never a
  // cancel into an accept.
  void CloseUp(TObject*, Boolean& Accept) {
    Log.push_back(Accept ? "closeup accept" : "closeup cancel");
    Accept = Accept && AcceptAnswer;
  }
  // Value is a reference: what is left in it is what the edit stores. The log is written first and
  // so keeps the item's own text, "accept Upper" for a text that ends as "UPPER". The narrowing to
  // char suits only ASCII items.
  void AcceptValue(TObject*, String& Value) {
    Log.push_back("accept " + std::string(Value.begin(), Value.end()));
    if (Value == u"Upper") Value = u"UPPER";
  }
  // Width is left alone for other items, so a list is stretched only when it holds "Wide".
  void Measure(TObject*, String Value, TCanvas*, Integer& Width) {
    if (Value == u"Wide") Width = 300;
  }
};

// The modifier is held around the whole key press and released again before the function returns,
// so that it does not change the meaning of the keys a test sends next.
void KeyWith(UINT Modifier, UINT K) {
  InjectKeyDown(Modifier);
  InjectKey(K);
  InjectKeyUp(Modifier);
  ProcessPendingMessages();
}


// Puts one extended edit on the gallery form with its handlers already connected. Tests reach the
// list through List(), which asks the edit each time, because the list comes and goes with the
// edit style.
class ExtEdit : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    Edit = Place<TEditEx>(u"Edit", 20, 20, 160, 21);
    Edit->OnButtonClick = OnNotify([this](TObject*) { ++ButtonClicks; });
    Edit->OnCloseUp = Bind(&Sink, &TEditSink::CloseUp);
    Edit->OnAcceptListValue = Bind(&Sink, &TEditSink::AcceptValue);
    ProcessPendingMessages();
  }
  // The style has to be set before the items are added: PickList() answers null in a style without
  // a list, as LeavingTheEditClosesTheList checks for ieEllipsis.
  TEditEx* PickEdit(std::initializer_list<const char16_t*> Items) {
    Edit->SetEditStyle(iePickList);
    for (const char16_t* S : Items) Edit->PickList()->GetItems()->Add(S);
    return Edit;
  }
  // Clicks apart in time: a second press at once would be a double click, which
  // the button ignores.
  void ClickButton() {
    AdvanceClock(1000);
    Click(Edit, Edit->ButtonRect().Left + 4, Edit->ClientHeight() / 2);
  }
  TPopupListbox* List() { return Edit->PickList(); }
  // The order of the tests matters: the list may be null, and a list that exists may not have a
  // window yet.
  Boolean ListShown() { return List() && List()->HandleAllocated() && IsWindowVisible(List()->Handle()); }
  // A point of the list's item I, on the screen.
  TPoint ItemPoint(Integer I) {
    // ItemRect is in the list's client coordinates while injected mouse input takes screen points.
    // The result holds only for the place the list has now, so ask for it after the list has
    // dropped.
    TRect R = List()->ItemRect(I);
    return List()->ClientToScreen({R.Left + 5, (R.Top + R.Bottom) / 2});
  }

  TEditEx* Edit = nullptr;
  Integer ButtonClicks = 0;
  TEditSink Sink;
};

}  // namespace

TEST_F(ExtEdit, AnsiModeLosesWhatTheCodePageLacksAndUnicodeKeepsIt) {
  Focus(Edit);
  EXPECT_FALSE(Edit->GetIsUnicode());
  // The first accented letter exists in Windows-1252 and the Cyrillic one does not, so one string
  // shows both outcomes.
  Edit->SetText(u"caf\u00E9 \u0416");
  EXPECT_EQ(Edit->GetText(), u"caf\u00E9 ?") << "an ANSI edit keeps Windows-1252 text only";
  Edit->SelectAll();
  Type(u"\u0416\u00FC");
  EXPECT_EQ(Edit->GetText(), u"?\u00FC") << "typing goes through the code page too";

  // The mode is part of the window class, so switching it replaces the window. Handle() is
  // therefore read afresh in each check and must not be kept across the switch.
  Edit->SetIsUnicode(true);
  EXPECT_TRUE(Edit->GetIsUnicode());
  EXPECT_EQ(GetClassName(Edit->Handle()), u"TEditEx_Unicode");
  EXPECT_EQ(GetFocus(), Edit->Handle()) << "the new window keeps the focus";
  EXPECT_EQ(Edit->GetTextW(), u"?\u00FC");
  Edit->SetTextW(u"\u0416\u0443\u043A");
  EXPECT_EQ(Edit->GetTextW(), u"\u0416\u0443\u043A");
  Edit->SelectAll();
  Type(u"\u03A9");
  EXPECT_EQ(Edit->GetTextW(), u"\u03A9");

  // One letter the code page has and one it lacks: going back to ANSI keeps the first and turns
  // the second into a question mark.
  Edit->SetTextW(u"\u00E9\u0416");
  Edit->SetIsUnicode(false);
  EXPECT_FALSE(Edit->GetIsUnicode());
  EXPECT_EQ(GetClassName(Edit->Handle()), u"TEditEx");
  EXPECT_EQ(Edit->GetText(), u"\u00E9?");
  EXPECT_EQ(GetFocus(), Edit->Handle());
}

TEST_F(ExtEdit, ButtonAndStatusNarrowTheText) {
  Edit->SetStatusWidth(16);
  Edit->SetEditStyle(ieEllipsis);
  TRect R{};
  // EM_GETRECT gives the rectangle the edit control lays its text out in. R is a snapshot, so it
  // is read again after each change of style or width.
  SendMessageW(Edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
  EXPECT_EQ(R.Left, 16);
  EXPECT_EQ(R.Right, Edit->ClientWidth() - Edit->GetButtonWidth());
  EXPECT_EQ(Edit->GetButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
  // A new button width must move the text's right edge at once; no messages are pumped between the
  // change and the reading.
  Edit->SetButtonWidth(30);
  SendMessageW(Edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
  EXPECT_EQ(R.Right, Edit->ClientWidth() - 30);
  Edit->SetEditStyle(ieSimple);
  SendMessageW(Edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
  EXPECT_EQ(R.Right, Edit->ClientWidth()) << "a plain edit has no button";

  // Typing fills the narrowed rectangle: the first character sits right of the status strip.
  Focus(Edit);
  Type(u"abc");
  EXPECT_GE(Edit->PosFromChar(0).X, 16);
  // So does text being composed with an input method.
  HIMC Imc = ImmGetContext(Edit->Handle());
  ASSERT_NE(Imc, nullptr);
  // The composition window is placed for an input method that is open, so it is opened before the
  // status width changes. The context is handed back first, as each ImmGetContext needs its
  // ImmReleaseContext.
  ImmSetOpenStatus(Imc, TRUE);
  ImmReleaseContext(Edit->Handle(), Imc);
  // Going from 16 to 20 must move the composition point along with the text, hence the expected X
  // of 20.
  Edit->SetStatusWidth(20);
  EXPECT_EQ(ImmLastCompositionWindow().ptCurrentPos.X, 20);
  EXPECT_EQ(ImmLastCompositionWindow().dwStyle, CFS_POINT);
}

TEST_F(ExtEdit, EllipsisButtonClicksOnlyWhenReleasedOnIt) {
  Edit->SetEditStyle(ieEllipsis);
  ClickButton();
  EXPECT_EQ(ButtonClicks, 1);
  // Pressed, dragged off and released: no click; the button pops up again.
  TPoint B = At(Edit, Edit->ButtonRect().Left + 4, 5);
  InjectMouseMove(B.X, B.Y);
  InjectMouseDown(B.X, B.Y);
  EXPECT_TRUE(Edit->ButtonDown());
  // Sixty pixels to the left is off the button but still within the 160 pixel wide edit, so only
  // leaving the button can cancel the click.
  InjectMouseMove(B.X - 60, B.Y);
  EXPECT_FALSE(Edit->ButtonDown());
  InjectMouseUp(B.X - 60, B.Y);
  EXPECT_EQ(ButtonClicks, 1);
  EXPECT_FALSE(Edit->Tracking());
  // A double click on the button is one click, not two.
  InjectMouseMove(B.X, B.Y);
  // The first press and release of the pair count as the click and the second press is ignored,
  // which takes the count from 1 to 2.
  InjectDoubleClick(B.X, B.Y);
  EXPECT_EQ(ButtonClicks, 2);
  // Ctrl+Enter is the keyboard's click; its character does not reach the text.
  Focus(Edit);
  Edit->SetText(u"x");
  KeyWith(VK_CONTROL, VK_RETURN);
  EXPECT_EQ(ButtonClicks, 3);
  EXPECT_EQ(Edit->GetText(), u"x");
}

// One Enter has two effects: the form's default button is clicked, and the edit selects its text
// without changing it. The selection length of 5 is the whole of "value".
TEST_F(ExtEdit, EnterReachesTheDefaultButtonAndSelectsTheText) {
  auto* Ok = Place<TButton>(u"Ok", 300, 20, 75, 25);
  Ok->SetDefault(true);
  Integer Clicks = 0;
  Ok->OnClick = OnNotify([&](TObject*) { ++Clicks; });
  Focus(Edit);
  Type(u"value");
  Key(VK_RETURN);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Edit->GetText(), u"value");
  EXPECT_EQ(Edit->GetSelLength(), 5);
}

TEST_F(ExtEdit, PickListHeightPlaceAndWidth) {
  PickEdit({u"One", u"Two", u"Three"});
  Focus(Edit);
  ClickButton();
  ASSERT_TRUE(Edit->DroppedDown());
  ASSERT_TRUE(ListShown());
  EXPECT_EQ(ButtonClicks, 0) << "a pick list button only opens the list";
  TRect W{};
  GetWindowRect(List()->Handle(), &W);
  // The row height is measured once and used for both height checks: three rows give 3 * ItemH and
  // the border adds 2 pixels.
  const Integer ItemH = List()->GetItemHeight();
  EXPECT_EQ(W.Height(), 3 * ItemH + 2);
  EXPECT_EQ(W.Width(), Edit->Width());
  // Left and Top of the edit are relative to the form, so the form does the conversion to the
  // screen.
  TPoint EditTopLeft = Form->ClientToScreen({Edit->Left(), Edit->Top()});
  EXPECT_EQ(W.Left, EditTopLeft.X);
  EXPECT_EQ(W.Top, EditTopLeft.Y + Edit->Height()) << "below the edit";
  EXPECT_EQ(GetFocus(), Edit->Handle()) << "the edit keeps the focus";
  ClickButton();
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_FALSE(ListShown());

  // Twenty items: eight rows and room for the scroll bar; a wide item widens the list.
  for (int I = 0; I < 17; ++I) List()->GetItems()->Add(u"Item " + S(std::to_string(I)));
  List()->GetItems()->Add(u"Wide");
  // The handler is connected after the items are in, which is enough because the width is worked
  // out when the list drops.
  Edit->OnMeasureWidth = Bind(&Sink, &TEditSink::Measure);
  ClickButton();
  GetWindowRect(List()->Handle(), &W);
  // The height stops at eight rows. The width is the 300 from the handler, plus the scroll bar the
  // hidden rows call for, plus 2 for the border.
  EXPECT_EQ(W.Height(), 8 * ItemH + 2);
  EXPECT_EQ(W.Width(), 300 + GetSystemMetrics(SM_CXVSCROLL) + 2);
  // The button toggles the list, so it has to be closed here for the next ClickButton to open it.
  Key(VK_ESCAPE);

  // Right-aligned lists end where the edit ends; near the screen's bottom they open upward.
  Edit->SetListAlign(taRightJustify);
  // Puts the form's lower edge 10 pixels past the screen's bottom and the edit 4 pixels above the
  // end of the client area, which leaves no room for eight rows below the edit.
  Form->SetTop(GetSystemMetrics(SM_CYSCREEN) - Form->Height() + 10);
  Edit->SetTop(Form->ClientHeight() - Edit->Height() - 4);
  ProcessPendingMessages();
  ClickButton();
  GetWindowRect(List()->Handle(), &W);
  // Both the form and the edit have moved, so the earlier corner no longer holds. The list is
  // wider than the edit and, with the right edges together, sticks out to the left.
  EditTopLeft = Form->ClientToScreen({Edit->Left(), Edit->Top()});
  EXPECT_EQ(W.Bottom, EditTopLeft.Y);
  EXPECT_EQ(W.Right, EditTopLeft.X + Edit->Width());
}

TEST_F(ExtEdit, KeyboardChoosesFromTheList) {
  PickEdit({u"Red", u"Green", u"Blue", u"Upper"});
  Focus(Edit);
  Edit->SetText(u"Green");
  KeyWith(VK_MENU, VK_DOWN);
  ASSERT_TRUE(Edit->DroppedDown());
  EXPECT_EQ(List()->GetItemIndex(), 1) << "the item equal to the text is selected";
  Key(VK_DOWN);
  EXPECT_EQ(List()->GetItemIndex(), 2);
  EXPECT_EQ(Edit->GetText(), u"Green") << "moving in the list does not change the text";
  Key(VK_ESCAPE);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), u"Green");

  // Escape left the text at "Green", so the list opens on item 1 again and two presses of Down
  // reach item 3, "Upper".
  KeyWith(VK_MENU, VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), u"UPPER") << "the accepted value passes through OnAcceptListValue";
  EXPECT_EQ(Edit->GetSelLength(), 5);
  // The order is fixed: OnCloseUp decides first, and OnAcceptListValue is asked only after an
  // accepted close. The cancelled first round therefore leaves a single entry.
  EXPECT_EQ(Sink.Log, (std::vector<std::string>{"closeup cancel", "closeup accept", "accept Upper"}));

  // Alt+Up closes and accepts; OnCloseUp may refuse.
  Sink.Log.clear();
  Sink.AcceptAnswer = false;
  KeyWith(VK_MENU, VK_DOWN);
  Key(VK_UP);
  KeyWith(VK_MENU, VK_UP);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), u"UPPER");
  // The sink refused after logging, so the close is recorded as an accept, but no "accept" entry
  // follows and the text stays.
  EXPECT_EQ(Sink.Log, (std::vector<std::string>{"closeup accept"}));
}

TEST_F(ExtEdit, TypedTextStaysWhenTheListHoldsNoSuchItem) {
  PickEdit({u"Red", u"Green"});
  Focus(Edit);
  Type(u"Violet");
  KeyWith(VK_MENU, VK_DOWN);
  ASSERT_TRUE(Edit->DroppedDown());
  // With no item equal to the text nothing is selected, and Enter then closes the list without
  // touching what was typed.
  EXPECT_EQ(List()->GetItemIndex(), -1);
  Key(VK_RETURN);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), u"Violet");
}

TEST_F(ExtEdit, TypeAheadInTheOpenList) {
  PickEdit({u"April", u"January", u"June", u"July"});
  Focus(Edit);
  KeyWith(VK_MENU, VK_DOWN);
  Type(u"J");
  // "J" alone stops at the first match, January. Three seconds later "ul" extends it to "Jul",
  // which only item 3 begins with; the five second pause further down is past the limit, so "A"
  // stands alone.
  EXPECT_EQ(List()->GetItemIndex(), 1);
  AdvanceClock(3000);
  Type(u"ul");
  EXPECT_EQ(List()->GetItemIndex(), 3) << "within four seconds the letters add up";
  EXPECT_EQ(List()->SearchText(), u"Jul");
  AdvanceClock(5000);
  Type(u"A");
  EXPECT_EQ(List()->GetItemIndex(), 0) << "after a pause a new search starts";
  Key(VK_BACK);
  EXPECT_EQ(List()->SearchText(), u"");
  EXPECT_EQ(Edit->GetText(), u"") << "the letters went to the list, not the text";
}

TEST_F(ExtEdit, MouseChoosesFromTheList) {
  PickEdit({u"Red", u"Green", u"Blue"});
  Focus(Edit);
  ClickButton();
  // The point is taken only now because the list must be open to have its place on the screen.
  TPoint P = ItemPoint(2);
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), u"Blue");

  // Press on the arrow, drag into the list, release on an item.
  TPoint B = At(Edit, Edit->ButtonRect().Left + 4, 5);
  InjectMouseMove(B.X, B.Y);
  InjectMouseDown(B.X, B.Y);
  ASSERT_TRUE(Edit->DroppedDown());
  P = ItemPoint(0);
  // The edit took the press and tracks the mouse until it enters the list, which then takes over.
  // Two different positions make both of these real moves, and Tracking() turning false shows the
  // handover.
  InjectMouseMove(P.X, P.Y - 3);
  InjectMouseMove(P.X, P.Y);
  EXPECT_FALSE(Edit->Tracking());
  EXPECT_EQ(List()->GetItemIndex(), 0);
  InjectMouseUp(P.X, P.Y);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), u"Red");

  // Released outside the list: nothing is taken; a click on the text closes an open list.
  InjectMouseMove(B.X, B.Y);
  InjectMouseDown(B.X, B.Y);
  InjectMouseMove(P.X, P.Y);
  // The list is as wide as the 160 pixel edit, so 400 pixels to the right is well outside it. B
  // and P from the steps above still fit, as neither window has moved.
  InjectMouseUp(P.X + 400, P.Y);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), u"Red");
  ClickButton();
  ASSERT_TRUE(Edit->DroppedDown());
  Click(Edit, 10, 5);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), u"Red");
}

TEST_F(ExtEdit, LeavingTheEditClosesTheList) {
  PickEdit({u"Red", u"Green"});
  auto* Other = Place<TEdit>(u"Other", 20, 80, 100, 21);
  Focus(Edit);
  ClickButton();
  ASSERT_TRUE(Edit->DroppedDown());
  Focus(Other);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_FALSE(ListShown());
  // A style without a list gives up the list, so code must ask PickList() again after a style
  // change and be ready for null.
  Edit->SetEditStyle(ieEllipsis);
  EXPECT_EQ(Edit->PickList(), nullptr);
}

namespace {

// A list control that keeps what its embedded editor hands it.
class TKeyParent : public TCustomControl {
 public:
  explicit TKeyParent(TComponent* AOwner) : TCustomControl(AOwner) { ControlStyle().Include(csAcceptsControls); }
  std::vector<std::string> Log;
  TControl* EndOnF2 = nullptr;  // the editor a list frees when F2 ends the editing

 protected:
  // The key is logged before the editor is freed. FreeAndNil also clears the pointer, so a later
  // F2 finds nothing to free and the test can see that the editor went.
  void KeyDown(Word& Key, TShiftState) override {
    Log.push_back("down " + std::to_string(Key));
    if (Key == VK_F2 && EndOnF2) FreeAndNil(EndOnF2);
  }
  void KeyPress(Char& Key) override { Log.push_back("char " + std::string(1, static_cast<char>(Key))); }
  // Only right presses are recorded, which keeps left clicks out of the sequences the test
  // compares.
  void MouseDown(TMouseButton B, TShiftState, Integer X, Integer Y) override {
    if (B == mbRight) Log.push_back("right " + std::to_string(X) + "," + std::to_string(Y));
  }
};

}  // namespace

TEST_F(ExtEdit, EmbeddedEditorHandsKeysToItsList) {
  auto* Parent = Place<TKeyParent>(u"Rows", 20, 100, 200, 100);
  auto* Inner = new TEditEx(nullptr);  // no owner: the list's own editor
  Inner->SetParent(Parent);
  Inner->SetBounds(10, 20, 120, 21);
  Integer Exits = 0;
  Inner->OnExit = OnNotify([&](TObject*) { ++Exits; });
  ProcessPendingMessages();
  Focus(Inner);
  Type(u"ab");
  Key(VK_DOWN);
  Key(VK_LEFT);
  EXPECT_EQ(Inner->GetText(), u"ab") << "characters are the editor's too";
  // 40 and 37 are the codes of Down and Left. The list hears of both, though only Left also acts
  // in the editor: the caret goes from 2, behind "ab", to 1.
  EXPECT_EQ(Parent->Log,
            (std::vector<std::string>{"char a", "char b", "down 40", "down 37"}));
  EXPECT_EQ(Inner->CaretPos(), 1) << "Left moved the caret; Down was left to the list";
  TPoint R = At(Inner, 7, 3);
  InjectMouseMove(R.X, R.Y);
  InjectClick(R.X, R.Y, 2);
  // The click was given in screen coordinates, so converting the same point for the parent gives
  // what the list should have received.
  const TPoint InParent = Parent->ScreenToClient(R);
  EXPECT_EQ(Parent->Log.back(), "right " + std::to_string(InParent.X) + "," + std::to_string(InParent.Y))
      << "right clicks go to the list in its coordinates";
  Focus(Edit);
  EXPECT_EQ(Exits, 1);

  // A key that ends the editing: the list frees its editor while the key is handled.
  Focus(Inner);
  // Armed only for this last step. After the key, Inner points to a freed object, so the checks
  // look at the parent alone.
  Parent->EndOnF2 = Inner;
  Key(VK_F2);
  EXPECT_EQ(Parent->EndOnF2, nullptr);
  EXPECT_EQ(Parent->ControlCount(), 0);
}

TEST_F(ExtEdit, RendersButtonsStatusAndAnOpenList) {
  Edit->SetEditStyle(ieEllipsis);
  Edit->SetText(u"Ellipsis");
  auto* Pick = Place<TEditEx>(u"Pick", 20, 60, 160, 21);
  Pick->SetEditStyle(iePickList);
  for (const char16_t* S : {u"clRed", u"clGreen", u"clBlue"}) Pick->PickList()->GetItems()->Add(S);
  Pick->SetText(u"clGreen");
  Pick->SetStatusWidth(14);
  ProcessPendingMessages();
  Focus(Pick);
  KeyWith(VK_MENU, VK_DOWN);
  ASSERT_TRUE(Pick->DroppedDown());
  Form->Repaint();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"extedit_form.png"));
  ASSERT_TRUE(SaveWindowToPng(Pick->PickList()->Handle(), u"extedit_picklist.png"));

  // Three black dots across the middle of the ellipsis button.
  const TRect B = Edit->ButtonRect();
  // Repeats the painting arithmetic: three dots of 2 pixels with two gaps, centred. For a button
  // 17 wide, Gap is (17 - 12) / 2 = 2 and the first dot starts at (17 - 6 - 4) / 2 = 3, so the
  // dots stand at 3, 7 and 11.
  const Integer Gap = std::clamp<Integer>((Edit->GetButtonWidth() - 12) / 2, 1, 3);
  const Integer X0 = B.Left + (Edit->GetButtonWidth() - 6 - 2 * Gap) / 2;
  const Integer Y0 = (Edit->ClientHeight() - 2) / 2;
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(Pixel(Edit, X0 + I * (Gap + 2), Y0), RGB(0, 0, 0)) << "dot " << I;
  EXPECT_NE(Pixel(Edit, X0 + 2, Y0), RGB(0, 0, 0)) << "a gap between the dots";
  EXPECT_EQ(Pixel(Edit, B.Left + 1, 1), static_cast<COLORREF>(ColorToRGB(clBtnHighlight)))
      << "the raised button edge";
  // The open list: the selected item highlighted, the others on the window colour.
  TPopupListbox* L = Pick->PickList();
  HDC DC = GetDC(L->Handle());
  // The samples lie near the right end of the rows, away from the short names, so they hit
  // background. Row 1 is highlighted because it equals the text "clGreen".
  EXPECT_EQ(GetPixel(DC, L->ClientWidth() - 3, L->ItemRect(1).Top + 2), static_cast<COLORREF>(ColorToRGB(clHighlight)));
  EXPECT_EQ(GetPixel(DC, L->ClientWidth() - 3, L->ItemRect(0).Top + 2), static_cast<COLORREF>(ColorToRGB(clWindow)));
  ReleaseDC(L->Handle(), DC);
}

TEST_F(ExtEdit, StoresTextOrWideTextByMode) {
  Edit->SetEditStyle(iePickList);
  Edit->SetStatusWidth(12);
  Edit->SetText(u"plain");
  std::string Text = FormStreamText(Form);
  EXPECT_NE(Text.find("Text = 'plain'"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("TextW"), std::string::npos);
  EXPECT_NE(Text.find("EditStyle = iePickList"), std::string::npos);

  Edit->SetIsUnicode(true);
  Edit->SetTextW(u"\u0416uk");
  Text = FormStreamText(Form);
  EXPECT_NE(Text.find("IsUnicode = True"), std::string::npos) << Text;
  EXPECT_NE(Text.find("TextW = "), std::string::npos);
  // "Text = " does not occur inside "TextW = ", so this proves that the narrow property is left
  // out and not just that the wide one is there.
  EXPECT_EQ(Text.find("Text = "), std::string::npos);

  auto Copy = ReadBackForm(Form);
  // The found edit belongs to the form read back, so it may be used only while Copy lives.
  auto* E = dynamic_cast<TEditEx*>(Copy->FindComponent(u"Edit"));
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(E->GetIsUnicode());
  EXPECT_EQ(E->GetTextW(), u"\u0416uk");
  EXPECT_EQ(E->GetStatusWidth(), 12);
  EXPECT_EQ(E->GetEditStyle(), iePickList);
  EXPECT_NE(E->PickList(), nullptr);
}

TEST_F(ExtEdit, TheListDropsBelowTheEditWhateverMadeItsWindow) {
  PickEdit({u"Red", u"Green"});
  // Setting up the items may make the list's window before the first drop-down.
  List()->HandleNeeded();
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    Focus(Edit);
    KeyWith(VK_MENU, VK_DOWN);
    ASSERT_TRUE(ListShown());
    const TRect LR = GetWindowRect(List()->Handle());
    const TRect ER = GetWindowRect(Edit->Handle());
    EXPECT_EQ(LR.Left, ER.Left);
    EXPECT_EQ(LR.Top, ER.Bottom);
    Key(VK_ESCAPE);
    ASSERT_FALSE(ListShown());
    // Gives the edit a new window, so round 1 checks that the list still finds its place below the
    // edit. The list was closed first, so the next Alt+Down opens it.
    Edit->RecreateWnd();
    ProcessPendingMessages();
  }
}
