// Captions typed on the design surface: the in-place editor registry and the
// places of the standard editors, and the designer's text edit mode as a user
// drives it (click or Enter opens, typing, Enter stores, Escape restores, a click
// elsewhere stores), with control groups that extend a selection.
#include "tests/designer/DesignerFixture.h"

#include "designer/vf_TextEdit.h"
#include "designer/vf_TextEditStd.h"
#include "designer/objinsp/vqExtEdit.h"
#include "platform/gui/ComCtrls.h"

// A class of its own below TButton, so that a test can register a null editor for it and leave the
// plain button's editor in place.
class TTestNoEditButton : public TButton {
  ZEL_DECLARE_CLASS(TTestNoEditButton, TButton)
  using TCtorArg = TComponent*;
  using TButton::TButton;
};
ZEL_IMPLEMENT_CLASS(TTestNoEditButton, u"textedit_test")

namespace {

// Works with one label, one button and one group box on the designed form, with text edit mode
// switched on. The label and the group box follow the typing live, while the button takes its
// caption at the end, so the tests can compare both ways of editing. Tests note the undo count
// first and check the difference, since storing an edit is one undo step and cancelling it is
// none.
class TextEditTest : public DesignerTest {
 protected:
  // The base SetUp has to run first, as it provides the form and designer used here. The
  // properties are set directly, so Modified tells the designer of the changes before a test takes
  // its undo count.
  void SetUp() override {
    DesignerTest::SetUp();
    Designer->SetTextEditMode(true);
    Label = Add<TLabel>(u"Label1", 16, 20, 80, 16);
    Label->SetCaption(u"Name:");
    Button = Add<TButton>(u"Button1", 16, 60, 100, 25);
    Button->SetCaption(u"OK");
    Group = Add<TGroupBox>(u"GroupBox1", 16, 110, 200, 100);
    Group->SetCaption(u"Options");
    Designer->Modified();
    ProcessPendingMessages();
  }
  TDsnInplaceEditor* Edit() { return Designer->InplaceEditor(); }
  // The order of the conditions matters: the handle is asked for after HandleAllocated has
  // confirmed that there is a window.
  Boolean EditOpen() { return Designer->TextEditing() && Edit()->HandleAllocated() && IsWindowVisible(Edit()->Handle()); }
  // A press on the control's client point, in form coordinates.
  void ClickOn(TControl* C, Integer X, Integer Y) {
    // Goes through screen coordinates because the control and the form have different client
    // origins, while Click expects a point on the form.
    TPoint P = Form->ScreenToClient(C->ClientToScreen({X, Y}));
    Click(P.X, P.Y);
  }
  static void Type(const std::u16string& S) {
    // The messages are processed at once, so a caller can check captions straight after typing.
    InjectText(S);
    ProcessPendingMessages();
  }
  TLabel* Label = nullptr;
  TButton* Button = nullptr;
  TGroupBox* Group = nullptr;
};

TEST_F(TextEditTest, RegistryPicksTheNewestMatchingEditor) {
  struct Case {
    const char* Name;
    TControl* Control;
    TClass Editor;
  };
  auto* Memo = Add<TMemo>(u"Memo1", 250, 10, 100, 60);
  auto* Ed = Add<TEdit>(u"Edit1", 250, 80, 100, 22);
  auto* Ex = Add<TEditEx>(u"EditEx1", 250, 110, 100, 22);
  auto* Check = Add<TCheckBox>(u"Check1", 250, 140, 100, 20);
  auto* Combo = Add<TComboBox>(u"Combo1", 250, 170, 100, 22);
  auto* Radio = Add<TRadioGroup>(u"Radio1", 250, 200, 120, 80);
  auto* Panel = Add<TPanel>(u"Panel1", 380, 10, 100, 40);
  auto* Shape = Add<TShape>(u"Shape1", 380, 60, 40, 40);
  auto* NoEdit = Add<TTestNoEditButton>(u"NoEdit1", 380, 110, 60, 25);
  // Without this line the class would match the editor of its ancestor TButton. A null entry,
  // being newer and more specific, switches editing off.
  RegisterInplaceEditor(TTestNoEditButton::StaticClass(), nullptr);
  for (const Case& C : {Case{"label", Label, TLabelInplaceEditor::StaticClass()},
                        Case{"button", Button, TButtonInplaceEditor::StaticClass()},
                        Case{"group box", Group, TGroupBoxInplaceEditor::StaticClass()},
                        Case{"memo", Memo, TEditInplaceEditor::StaticClass()},
                        Case{"edit", Ed, TEditInplaceEditor::StaticClass()},
                        Case{"extended edit", Ex, TEditExInplaceEditor::StaticClass()},
                        Case{"check box", Check, TExButtonInplaceEditor::StaticClass()},
                        Case{"combo box", Combo, TComboBoxInplaceEditor::StaticClass()},
                        Case{"radio group", Radio, TRadioGroupInplaceEditor::StaticClass()},
                        Case{"panel", Panel, TPanelInplaceEditor::StaticClass()},
                        Case{"shape", Shape, nullptr}, Case{"switched off", NoEdit, nullptr}}) {
    SCOPED_TRACE(C.Name);
    // The caller owns the new editor, so each round frees its own. Null is a valid result here.
    std::unique_ptr<TInplaceComponentEditor> E(CreateInplaceEditor(C.Control));
    // Compares the exact class, so an editor meant for an ancestor would fail. A shape without an
    // editor and a class registered with null give the same null.
    EXPECT_EQ(E ? E->ClassType() : nullptr, C.Editor);
  }
  EXPECT_EQ(FindControlDesigner(Button), Designer);
  EXPECT_EQ(FindControlDesigner(nullptr), nullptr);
}

TEST_F(TextEditTest, EditorsPlaceTheEditOverTheText) {
  auto* Check = Add<TCheckBox>(u"Check1", 250, 140, 120, 20);
  auto* Combo = Add<TComboBox>(u"Combo1", 250, 170, 120, 22);
  auto* Memo = Add<TMemo>(u"Memo1", 250, 10, 100, 60);
  auto* Ed = Add<TEdit>(u"Edit1", 250, 80, 100, 22);
  TRect R;
  std::unique_ptr<TInplaceComponentEditor> E(CreateInplaceEditor(Check));
  E->GetEditRect(R);
  // The rectangle is in the check box's own coordinates: 16 for the box plus a margin of 2 gives
  // 18, and 120 - 2 gives 118.
  EXPECT_EQ(R.Left, 18);  // the box stands left of the caption
  EXPECT_EQ(R.Right, 118);
  Check->SetAlignment(taLeftJustify);
  // The same editor object sees the new alignment, as the rectangle is worked out at each call.
  // The box moves to the right, so the text runs from 2 to 102 and keeps its width of 100.
  E->GetEditRect(R);
  EXPECT_EQ(R.Left, 2);
  EXPECT_EQ(R.Right, 120 - 2 - 16);

  E.reset(CreateInplaceEditor(Combo));
  auto* CE = static_cast<TComboBoxInplaceEditor*>(E.get());
  CE->SelectAt({5, 5});
  EXPECT_FALSE(CE->ItemsMode());
  CE->SelectAt({115, 10});  // on the drop-down arrow
  ASSERT_TRUE(CE->ItemsMode());
  CE->GetEditRect(R);
  // Starts at 22, the combo box's height, and is 120 - 2 * 2 = 116 wide. The leading :: picks the
  // global rectangle function over the fixture's Bounds.
  EXPECT_EQ(R, ::Bounds(2, 22, 116, 100));  // a box below the control
  Combo->GetItems()->Add(u"one");
  Combo->GetItems()->Add(u"two");
  // One line per item, with a line break after the last one too.
  EXPECT_EQ(CE->GetText(), u"one" + String(sLineBreak) + u"two" + String(sLineBreak));

  std::unique_ptr<TInplaceComponentEditor> M(CreateInplaceEditor(Memo)), S(CreateInplaceEditor(Ed));
  // Both editors set up the same edit control. The memo goes first, so the second check shows that
  // a single-line editor turns multiline off again.
  M->SetupEditor(Edit());
  EXPECT_TRUE(Edit()->GetMultiline());
  S->SetupEditor(Edit());
  EXPECT_FALSE(Edit()->GetMultiline());

  std::unique_ptr<TInplaceComponentEditor> B(CreateInplaceEditor(Button));
  B->GetEditRect(R);
  EXPECT_EQ(R.Left, 2);
  EXPECT_EQ(R.Right, 98);
  // The point -1,-1 stands for no mouse position, as when editing is started from the keyboard.
  EXPECT_TRUE(B->CanEditAt({-1, -1}));
  EXPECT_FALSE(B->CanEditAt({1, 1}));  // the button's edge, off the caption band
}

TEST_F(TextEditTest, ItemEditorsEditOnlyWhatIsPointedAt) {
  auto* LV = Add<TListView>(u"List1", 250, 10, 220, 120);
  LV->SetViewStyle(vsReport);
  for (const char16_t* C : {u"Name", u"Size", u"Kind", u"Date"}) {
    TListColumn* Col = LV->GetColumns()->Add();
    Col->SetCaption(C);
    Col->SetWidth(50);
  }
  TListItem* Item = LV->GetItems()->Add();
  Item->SetCaption(u"a.txt");
  Item->SubItems()->Add(u"12");
  std::unique_ptr<TInplaceComponentEditor> E(CreateInplaceEditor(LV));
  auto* LE = static_cast<TListViewInplaceEditor*>(E.get());
  EXPECT_FALSE(LE->CanEditAt({-1, -1}));  // a list view is never edited from the keyboard
  // Row 0 is the header and row 1 the first item. Column 0 is the item's caption, so column 3 maps
  // to subitem 2, which does not exist yet and reads as empty text.
  LE->SetCell(1, 3);
  EXPECT_EQ(LE->GetText(), u"");
  LE->SetText(u"today");
  // Storing into subitem 2 grows the list from one entry to three and leaves the skipped subitem 1
  // blank.
  ASSERT_EQ(Item->SubItems()->Count(), 3);
  EXPECT_EQ(Item->SubItems()->Strings(1), u"");
  EXPECT_EQ(Item->SubItems()->Strings(2), u"today");
  LE->SetCell(0, 1);
  EXPECT_EQ(LE->GetText(), u"Size");
  // A point on the header of the second column picks that cell.
  TRect H = LV->ColumnHeaderRect(1);
  // CanEditAt also remembers the cell it hit, so it must run before Row and Column are read.
  ASSERT_TRUE(LE->CanEditAt({(H.Left + H.Right) / 2, (H.Top + H.Bottom) / 2}));
  EXPECT_EQ(LE->Row(), 0);
  EXPECT_EQ(LE->Column(), 1);

  auto* Bar = Add<TStatusBar>(u"Status1", 0, 370, 500, 22);
  Bar->GetPanels()->Add()->SetText(u"Ready");
  Bar->GetPanels()->Items(0)->SetWidth(120);
  std::unique_ptr<TInplaceComponentEditor> SB(CreateInplaceEditor(Bar));
  auto* SE = static_cast<TMultiItemsInplaceEditor*>(SB.get());
  EXPECT_FALSE(SE->CanEditAt({-1, -1}));
  EXPECT_FALSE(SE->CanEditAt({60, 0}));  // above the text band of the panel
  TRect P = Bar->PanelRect(0);
  // As with the list view, the successful hit test picks the panel whose text GetText then
  // returns.
  ASSERT_TRUE(SE->CanEditAt({(P.Left + P.Right) / 2, (P.Top + P.Bottom) / 2}));
  EXPECT_EQ(SE->GetText(), u"Ready");
}

TEST_F(TextEditTest, ClickingALabelEditsItLiveAndEnterStores) {
  const Integer Steps = Designer->UndoCount();
  // A press 1 pixel from the left edge puts the caret before the text, so the typed "My " lands in
  // front of "Name:".
  ClickOn(Label, 1, 8);
  ASSERT_TRUE(EditOpen());
  EXPECT_EQ(Edit()->Text(), u"Name:");
  EXPECT_EQ(GetAncestor(Edit()->Handle(), GA_PARENT), Form->Handle());
  const TPoint EditAt = Form->ScreenToClient(Edit()->ClientToScreen({0, 0}));
  EXPECT_EQ(EditAt, (TPoint{16, 20}));  // exactly over the label
  EXPECT_EQ(Selected(), std::vector<std::string>{"Label1"});
  Type(u"My ");
  EXPECT_EQ(Label->Caption(), u"My Name:");  // the label follows the typing
  EXPECT_EQ(Designer->UndoCount(), Steps);   // ... without an undo step per key
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  EXPECT_FALSE(Designer->TextEditing());
  EXPECT_EQ(Label->Caption(), u"My Name:");
  EXPECT_EQ(Designer->UndoCount(), Steps + 1);
}

TEST_F(TextEditTest, EscapeRestoresWhatLiveEditingChanged) {
  const Integer Steps = Designer->UndoCount();
  // These two controls show the typing at once, so Escape has something to put back; a button
  // would pass without any restore.
  for (TControl* C : {static_cast<TControl*>(Label), static_cast<TControl*>(Group)}) {
    SCOPED_TRACE(StringToUtf8(C->Name()));
    const String Before = C->Text();
    ClickOn(C, 10, 4);
    ASSERT_TRUE(EditOpen());
    Type(u"xyz");
    EXPECT_NE(C->Text(), Before);
    InjectKey(VK_ESCAPE);
    ProcessPendingMessages();
    EXPECT_FALSE(Designer->TextEditing());
    EXPECT_EQ(C->Text(), Before);
  }
  EXPECT_EQ(Designer->UndoCount(), Steps);
  EXPECT_FALSE(Designer->CanUndo() && Designer->UndoCount() > Steps);
}

TEST_F(TextEditTest, AButtonCaptionIsStoredOnlyAtTheEnd) {
  const Integer Steps = Designer->UndoCount();
  // The middle of the 100 by 25 button, turned into screen coordinates for the injected mouse.
  InjectDoubleClick(Screen(16 + 50, 60 + 12).X, Screen(16 + 50, 60 + 12).Y);
  ProcessPendingMessages();
  ASSERT_TRUE(EditOpen());
  EXPECT_EQ(Edit()->GetAlignment(), taCenter);
  Type(u"!");
  EXPECT_EQ(Button->Caption(), u"OK");  // no live update for a button
  InjectKey(VK_ESCAPE);
  ProcessPendingMessages();
  EXPECT_EQ(Button->Caption(), u"OK");
  EXPECT_EQ(Designer->UndoCount(), Steps);
  // Moves the test clock on, so that the double click is over before the next input.
  AdvanceClock(600);

  // Enter on the selected button: all its text is selected, typing replaces it.
  Designer->SelectItem(Button, false);
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  ASSERT_TRUE(EditOpen());
  EXPECT_EQ(Edit()->GetSelStart(), 0);
  // Two characters, the whole of "OK".
  EXPECT_EQ(Edit()->GetSelLength(), 2);
  Type(u"Cancel");
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  EXPECT_EQ(Button->Caption(), u"Cancel");
  // One step for the stored edit; the one cancelled above added none.
  EXPECT_EQ(Designer->UndoCount(), Steps + 1);
  Designer->Undo();
  // Looked up by name again, because undo may rebuild the components and leave the Button pointer
  // stale.
  EXPECT_EQ(dynamic_cast<TButton*>(Form->FindComponent(u"Button1"))->Caption(), u"OK");
}

TEST_F(TextEditTest, AClickElsewhereStoresTheEdit) {
  Designer->SelectItem(Group, false);
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  ASSERT_TRUE(EditOpen());
  Type(u"Choices");
  EXPECT_EQ(Group->Caption(), u"Choices");
  // Taken after typing: the caption already reads Choices through live editing, so the extra undo
  // step is what shows that the click stored it.
  const Integer Steps = Designer->UndoCount();
  Click(400, 350);  // the empty form
  EXPECT_FALSE(Designer->TextEditing());
  EXPECT_EQ(Group->Caption(), u"Choices");
  EXPECT_EQ(Designer->UndoCount(), Steps + 1);
}

TEST_F(TextEditTest, WithTheModeOffNothingOpensAndNoBeamShows) {
  MoveTo(16 + 5, 20 + 8);
  EXPECT_EQ(GetCursor(), CursorHandle(crIBeam));
  Designer->SetTextEditMode(false);
  // One pixel further on, so that a real mouse move arrives and the cursor is chosen anew.
  MoveTo(16 + 6, 20 + 8);
  EXPECT_NE(GetCursor(), CursorHandle(crIBeam));
  ClickOn(Label, 1, 8);
  EXPECT_FALSE(Designer->TextEditing());
  EXPECT_EQ(Selected(), std::vector<std::string>{"Label1"});
  // Enter on a selection opens nothing either.
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  EXPECT_FALSE(Designer->TextEditing());
  // Switching the mode off while editing stores the edit.
  Designer->SetTextEditMode(true);
  // The label is still selected from the click above, so Enter opens its editor without another
  // click.
  InjectKey(VK_RETURN);
  ProcessPendingMessages();
  ASSERT_TRUE(EditOpen());
  Type(u"Title");
  Designer->SetTextEditMode(false);
  EXPECT_FALSE(Designer->TextEditing());
  EXPECT_EQ(Label->Caption(), u"Title");
}

TEST_F(TextEditTest, FreeingTheEditedControlClosesTheEdit) {
  ClickOn(Label, 1, 8);
  ASSERT_TRUE(EditOpen());
  delete Label;
  Label = nullptr;
  // Checked before pending messages run: the edit has to close during the delete itself, as it
  // would otherwise refer to a freed label.
  EXPECT_FALSE(Designer->TextEditing());
  // Freed with delete, the label still leaves the selection and the handles.
  EXPECT_TRUE(Designer->SelectionEmpty());
  EXPECT_EQ(Designer->GetSelMarker()->Target(), nullptr);
  // Lets messages still queued for the closed edit arrive while the form and designer exist.
  ProcessPendingMessages();
}

TEST_F(TextEditTest, ControlGroupsExtendASelection) {
  TControlGroups* G = Designer->ControlGroups();
  G->AddGroup({Label, Button});
  ASSERT_EQ(G->Count(), 1);
  // With the mode off, a click just selects and opens no edit that could get in the way.
  Designer->SetTextEditMode(false);
  Click(16 + 110, 110 + 50);  // the group box: not grouped
  EXPECT_EQ(Selected(), std::vector<std::string>{"GroupBox1"});
  Designer->SelectItem(Label, false);
  // Selecting one member brings in the rest of its group, with the chosen control first.
  EXPECT_EQ(Selected(), (std::vector<std::string>{"Label1", "Button1"}));
  std::vector<TControl*> L{Button};
  // Extends the caller's list in place: Button alone becomes Button and Label. The true also
  // removes the group that was used.
  G->ExtendSelection(L, true);
  EXPECT_EQ(L.size(), 2u);
  EXPECT_EQ(G->Count(), 0);  // dissolved when asked
  G->AddGroup({Label, Button, Group});
  // A freed control leaves its group by itself, so three members become two and the group stays.
  delete Button;
  Button = nullptr;
  ASSERT_EQ(G->Count(), 1);
  EXPECT_EQ(G->Group(0).size(), 2u);
  delete Label;
  Label = nullptr;
  EXPECT_EQ(G->Count(), 0);  // one member left: no group
}

}  // namespace
