// Menu items and menus: the item tree and its errors, captions with hotkeys,
// radio groups, shortcuts and their texts, shortcut dispatch, and the form stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/backend/headless/Headless.h"
#include "platform/classes/Classes.h"
#include "platform/classes/FormText.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "tests/platform/gui/FormStreamText.h"

namespace {

// A root with published handlers, as a designed form has.
class TMenuTestRoot : public TComponent {
  ZEL_DECLARE_CLASS(TMenuTestRoot, TComponent)
  using TComponent::TComponent;
  static void RegisterMembers() {
    // Publishing the method under its name lets the form stream store a handler as text and find
    // it again. The round trip test relies on this, since its stream holds "OnClick = ItemClick"
    // and the copy must resolve that name against its own root.
    Published<TMenuTestRoot>().Method(u"ItemClick", &TMenuTestRoot::ItemClick);
  }
  void ItemClick(TObject* Sender) { Clicked.push_back(Sender); }
  // Senders are kept in click order, one entry per click. The pointers are not owned, so compare
  // them only while the items are alive.
  std::vector<TObject*> Clicked;
};
ZEL_IMPLEMENT_CLASS(TMenuTestRoot, u"menus_test")

TMenuItem* Item(TComponent* Owner, const char16_t* Name, const char16_t* Caption) {
  // Owner frees the item, not the caller. Ownership and place in the menu tree are separate: the
  // new item has an owner at once but sits in no menu until some parent's Add or Insert takes it.
  auto* I = new TMenuItem(Owner);
  I->SetName(Name);
  I->SetCaption(Caption);
  return I;
}

}  // namespace

TEST(Menus, ItemTreeOperationsAndErrors) {
  TMenuTestRoot Root(nullptr);
  auto* M = new TPopupMenu(&Root);
  TMenuItem* A = Item(&Root, u"A", u"&Alpha");
  TMenuItem* B = Item(&Root, u"B", u"&Beta");
  TMenuItem* C = Item(&Root, u"C", u"Ga&mma");
  M->Items()->Add(A);
  M->Items()->Add(C);
  // The list is A, C at this point. Inserting at 1 pushes C to index 2 and gives A, B, C.
  M->Items()->Insert(1, B);
  EXPECT_EQ(M->Items()->Count(), 3);
  EXPECT_EQ(B->MenuIndex(), 1);
  EXPECT_EQ(B->Parent(), M->Items());
  EXPECT_EQ(B->GetParentComponent(), M) << "a top item's stream parent is the menu";
  EXPECT_EQ(A->GetParentMenu(), M);

  // A second Add must throw instead of moving A, because an item can have only one parent. The
  // list keeps its three entries for the checks that follow.
  EXPECT_THROW(M->Items()->Add(A), EMenuError) << "already in a menu";
  TMenuItem* Sub = Item(&Root, u"Sub", u"Sub");
  A->Add(Sub);
  EXPECT_THROW(Sub->Add(A), EMenuError) << "an ancestor may not become a child";
  // Valid indexes are 0 to 2 here, so 3 and -1 are the nearest values outside the range on either
  // side.
  EXPECT_THROW(M->Items()->Items(3), EMenuError);
  EXPECT_THROW(M->Items()->Delete(-1), EMenuError);

  // The caption is "Ga&mma", so this match has to drop the hotkey mark in the middle of the word
  // and also ignore the capital letter.
  EXPECT_EQ(M->Items()->Find(u"gamma"), C) << "Find ignores '&' and case";
  EXPECT_EQ(M->Items()->Find(u"Delta"), nullptr);

  // Moving C to the front turns A, B, C into C, A, B. The separator checks below count from this
  // order.
  C->SetMenuIndex(0);
  EXPECT_EQ(M->Items()->IndexOf(C), 0);
  // The line lands right after C, giving C, line, A, B. Root owns it like the other items, so it
  // takes part in the component counts further down.
  TMenuItem* Line = M->Items()->InsertNewLineAfter(C);
  ASSERT_NE(Line, nullptr);
  EXPECT_TRUE(Line->IsLine());
  EXPECT_EQ(Line->MenuIndex(), 1);
  EXPECT_EQ(Line->Owner(), &Root);
  // The second separator goes in front of C, which moves to index 1: line, C, line, A, B.
  TMenuItem* Before = M->Items()->InsertNewLineBefore(C);
  EXPECT_EQ(Before->MenuIndex(), 0);

  // Remove only unlinks. B stays alive and still belongs to Root, so the test frees it by hand
  // once the second Remove has been refused.
  M->Items()->Remove(B);
  EXPECT_EQ(B->Parent(), nullptr);
  EXPECT_THROW(M->Items()->Remove(B), EMenuError);
  Free(B);

  // Freeing an item frees its children and unlinks it; Clear frees the rest.
  Integer Owned = Root.ComponentCount();
  // With B gone Root owns six components: the menu, A, Sub, C and the two lines. Freeing A takes
  // Sub with it and leaves four, and Clear then frees C and both lines, which leaves the menu
  // alone.
  Free(A);
  EXPECT_EQ(Root.ComponentCount(), Owned - 2) << "A and its child Sub are gone";
  M->Items()->Clear();
  EXPECT_EQ(M->Items()->Count(), 0);
  EXPECT_EQ(Root.ComponentCount(), 1) << "only the menu is left";
}

TEST(Menus, FreeingTheMenuFirstOrTheRootFirstIsSafe) {
  {
    TMenuTestRoot Root(nullptr);
    auto* M = new TMainMenu(&Root);
    TMenuItem* F = Item(&Root, u"F", u"&File");
    M->Items()->Add(F);
    F->Add(Item(&Root, u"O", u"&Open"));
    // Root owns the menu and both items, three components in all. Freeing the menu has to take the
    // whole tree with it and sign each item off from Root, or Root's destructor would meet dead
    // pointers at the end of this block.
    Free(M);
    EXPECT_EQ(Root.ComponentCount(), 0);
  }
  // This root lives on the heap so that the test can free it while the menu tree is still
  // complete. Root owns the menu, F and O directly, while F also holds O as a child, so an item
  // can be reached for freeing by two paths.
  auto* Root = new TMenuTestRoot(nullptr);
  auto* M = new TMainMenu(Root);
  TMenuItem* F = Item(Root, u"F", u"&File");
  M->Items()->Add(F);
  F->Add(Item(Root, u"O", u"&Open"));
  Free(Root);  // whatever the order, nothing is freed twice (ASan watches)
}

TEST(Menus, HotkeysAndCaptions) {
  struct Case {
    const char16_t* Caption;
    const char16_t* Stripped;
    // Zero means that the caption has no hotkey. A doubled ampersand stands for one literal
    // character and marks nothing, so "Fish && Chips" gives 0, while "&&Not &This" skips the pair
    // and gives T. A single ampersand at the end has no letter to mark and is dropped.
    Char Hotkey;
  } Cases[] = {
      {u"&File", u"File", u'F'},     {u"Save &As...", u"Save As...", u'A'}, {u"Fish && Chips", u"Fish & Chips", 0},
      {u"&&Not &This", u"&Not This", u'T'}, {u"Trailing&", u"Trailing", 0}, {u"", u"", 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(StripHotkey(C.Caption), C.Stripped) << StringToUtf8(C.Caption);
    EXPECT_EQ(GetHotkey(C.Caption), C.Hotkey) << StringToUtf8(C.Caption);
  }
  // Only the marked letter counts, in either case: 'a' matches the A after the mark, while S is
  // merely the first letter of the caption.
  EXPECT_TRUE(IsAccel(u'a', u"Save &As"));
  EXPECT_FALSE(IsAccel(u'S', u"Save &As"));
}

TEST(Menus, ShortCutTextBothWays) {
  struct Case {
    // A shortcut is a key code with the modifier flags or-ed in. 'S' with scCtrl is one value, and
    // a bare key such as VK_F1 is a shortcut by itself.
    TShortCut SC;
    const char16_t* Text;
  } Cases[] = {
      {scCtrl | 'S', u"Ctrl+S"},
      {scShift | scCtrl | 'Z', u"Shift+Ctrl+Z"},
      {scAlt | VK_BACK, u"Alt+BkSp"},
      {VK_F1, u"F1"},
      {VK_F12 | scShift, u"Shift+F12"},
      {scCtrl | VK_INSERT, u"Ctrl+Ins"},
      {VK_DELETE, u"Del"},
      {VK_RETURN, u"Enter"},
      {VK_ESCAPE, u"Esc"},
      {VK_TAB, u"Tab"},
      {VK_SPACE, u"Space"},
      {VK_PRIOR, u"PgUp"},
      {VK_NEXT, u"PgDn"},
      {VK_END, u"End"},
      {VK_HOME, u"Home"},
      {VK_LEFT, u"Left"},
      {VK_UP, u"Up"},
      {VK_RIGHT, u"Right"},
      {scCtrl | VK_DOWN, u"Ctrl+Down"},
      {'7', u"7"},
  };
  for (const Case& C : Cases) {
    // Each row is checked in both directions, so Text must be the exact spelling that the writer
    // produces, for example Shift before Ctrl. Looser spellings that can only be read belong in
    // the checks after the loop.
    EXPECT_EQ(ShortCutToText(C.SC), C.Text);
    EXPECT_EQ(TextToShortCut(C.Text), C.SC) << StringToUtf8(C.Text);
  }
  // Reading is lenient about case, order of modifiers and spaces.
  EXPECT_EQ(TextToShortCut(u"ctrl + shift + z"), scShift | scCtrl | 'Z');
  EXPECT_EQ(TextToShortCut(u"Alt+Ctrl+f5"), scAlt | scCtrl | VK_F5);
  // Nonsense reads as no shortcut, and keys without names write as "".
  for (const char16_t* Bad : {u"", u"Ctrl+", u"Hyper+A", u"Ctrl+Nope", u"+", u"Ctrl+AB"})
    EXPECT_EQ(TextToShortCut(Bad), 0) << StringToUtf8(Bad);
  EXPECT_EQ(ShortCutToText(0), u"");
  // A key without a name empties the whole text. A lone "Ctrl+" would not read back as a shortcut,
  // as the list of bad texts above shows.
  EXPECT_EQ(ShortCutToText(scCtrl | 0xE5), u"");

  EXPECT_EQ(ShortCut('S', TShiftState{ssCtrl}), scCtrl | 'S');
  // 0x100 is the first value that does not fit into a byte.
  EXPECT_EQ(ShortCut(0x100, TShiftState{}), 0) << "keys above a byte have no shortcut";
  Word Key = 0;
  TShiftState Shift;
  // This is the reverse of ShortCut. Key and Shift start out empty, so the values checked below
  // can only come from this call.
  ShortCutToKey(scAlt | scShift | VK_F3, Key, Shift);
  EXPECT_EQ(Key, VK_F3);
  EXPECT_EQ(Shift, (TShiftState{ssAlt, ssShift}));
}

TEST(Menus, RadioItemsCheckOnePerGroupAndAutoCheckToggles) {
  TMenuTestRoot Root(nullptr);
  auto* M = new TPopupMenu(&Root);
  TMenuItem* R[3];
  for (int I = 0; I < 3; ++I) {
    // The names become R0, R1 and R2. The temporary string lives until the end of this whole
    // statement, so the pointer from c_str is still valid while Item sets the name.
    R[I] = Item(&Root, (u"R" + String(1, Char(u'0' + I))).c_str(), u"Radio");
    R[I]->SetRadioItem(true);
    // R0 and R1 share group 1, and R2 is alone in group 2.
    R[I]->SetGroupIndex(I < 2 ? 1 : 2);
    M->Items()->Add(R[I]);
  }
  // The order matters: R0 and R2 are checked first, so that checking R1 afterwards has one mark to
  // clear in its own group and one in another group that it must leave alone.
  R[0]->SetChecked(true);
  R[2]->SetChecked(true);
  R[1]->SetChecked(true);
  EXPECT_FALSE(R[0]->Checked()) << "same group";
  EXPECT_TRUE(R[1]->Checked());
  EXPECT_TRUE(R[2]->Checked()) << "another group";

  TMenuItem* T = Item(&Root, u"T", u"Toggle");
  // The item has no OnClick, so the change of Checked comes from the click itself: off to on, then
  // on to off.
  T->SetAutoCheck(true);
  M->Items()->Add(T);
  T->Click();
  EXPECT_TRUE(T->Checked());
  T->Click();
  EXPECT_FALSE(T->Checked());
  // The item is unchecked at this point, so a click that got through would show up as a check
  // mark.
  T->SetEnabled(false);
  T->Click();
  EXPECT_FALSE(T->Checked()) << "a disabled item does nothing";
}

TEST(Menus, ShortCutFiresTheItemWithoutOpeningAndSkipsDisabledPaths) {
  TMenuTestRoot Root(nullptr);
  auto* M = new TMainMenu(&Root);
  TMenuItem* File = Item(&Root, u"File", u"&File");
  TMenuItem* Save = Item(&Root, u"Save", u"&Save");
  TMenuItem* Hidden = Item(&Root, u"Hidden", u"&Hidden");
  M->Items()->Add(File);
  File->Add(Save);
  File->Add(Hidden);
  Save->SetShortCut(TextToShortCut(u"Ctrl+S"));
  Hidden->SetShortCut(TextToShortCut(u"Ctrl+H"));
  // Hidden has both a shortcut and a handler, so its visibility is the one thing that can stop it.
  Hidden->SetVisible(false);
  Save->OnClick = Bind(&Root, &TMenuTestRoot::ItemClick);
  Hidden->OnClick = Bind(&Root, &TMenuTestRoot::ItemClick);

  // IsShortCut does more than answer a question: it clicks the item it finds and returns true.
  // That is why the checks also look at Root.Clicked, and why asking twice would click twice.
  EXPECT_TRUE(M->IsShortCut(scCtrl | 'S'));
  EXPECT_EQ(Root.Clicked, std::vector<TObject*>{Save});
  EXPECT_FALSE(M->IsShortCut(scCtrl | 'H')) << "invisible items have no shortcut";
  EXPECT_FALSE(M->IsShortCut(scCtrl | 'Q'));
  // Save itself stays enabled. The search has to stop at its disabled parent, and the unchanged
  // count of one below shows that no click slipped through.
  File->SetEnabled(false);
  EXPECT_FALSE(M->IsShortCut(scCtrl | 'S')) << "a disabled sub-menu hides its shortcuts";
  EXPECT_EQ(Root.Clicked.size(), 1u);
  // The checks below reach Save through File again, so File has to be enabled first.
  File->SetEnabled(true);

  // A plain key message (no modifier held) maps to the bare-key shortcut.
  Save->SetShortCut(VK_F2);
  TMessage Msg{WM_KEYDOWN, VK_F2, 0, 0};
  TWMKey Key(Msg);
  EXPECT_TRUE(M->IsShortCut(Key));
  EXPECT_EQ(Root.Clicked.size(), 2u);

  // Finding an item does not click it. The count is 2 before the two FindItem calls and becomes 3
  // only with DispatchCommand.
  EXPECT_EQ(M->FindItem(Save->Command(), fkCommand), Save);
  EXPECT_EQ(M->FindItem(VK_F2, fkShortCut), Save);
  EXPECT_TRUE(M->DispatchCommand(Save->Command()));
  EXPECT_EQ(Root.Clicked.size(), 3u);
  // A command number that no item here carries returns false, which tells the caller that the menu
  // did not handle it.
  EXPECT_FALSE(M->DispatchCommand(0xFFFF));
}

TEST(Menus, ChangesReachTheMenu) {
  TMenuTestRoot Root(nullptr);
  auto* M = new TPopupMenu(&Root);
  struct Log : TObject {
    // Each notification is kept as a pair of the changed item and the rebuild flag, in order of
    // arrival.
    std::vector<std::pair<TMenuItem*, bool>> Seen;
    void Changed(TObject*, TMenuItem* Source, Boolean Rebuild) { Seen.push_back({Source, Rebuild}); }
  } L;
  // The handler is bound before the item is added, so Add may leave entries of its own in the log.
  // The checks below therefore count from the end and ask for at least two entries.
  M->OnChange = Bind(&L, &Log::Changed);
  TMenuItem* A = Item(&Root, u"A", u"A");
  M->Items()->Add(A);
  A->SetCaption(u"B");
  A->SetChecked(true);
  ASSERT_GE(L.Seen.size(), 2u);
  // The last entry belongs to SetChecked and the one before it to SetCaption. Swapping those two
  // calls above would swap the expected flags.
  EXPECT_EQ(L.Seen.back(), std::make_pair(A, false)) << "checking needs no rebuild";
  EXPECT_EQ(L.Seen[L.Seen.size() - 2], std::make_pair(A, true)) << "a new caption does";
}

TEST(Menus, ItemsUnderAnythingButAMenuAreAReadError) {
  // A menu item may only sit in a menu or under another item.
  for (const char* Text : {"object Root: TMenuTestRoot\n  object A: TAction\n    object I: TMenuItem\n    end\n  end\nend\n",
                           "object Root: TMenuTestRoot\n  object L: TActionList\n    object I: TMenuItem\n    end\n  end\nend\n"}) {
    SCOPED_TRACE(Text);
    TMemoryStream In, Bin;
    In.Write(Text, static_cast<Integer>(std::strlen(Text)));
    // Writing leaves the position at the end of the stream. Both streams are rewound before they
    // are read, or the converter and the reader would start where no data is left.
    In.SetPosition(0);
    ObjectTextToBinary(&In, &Bin);
    Bin.SetPosition(0);
    // Each text gets a fresh root, so an item left by the first text could not disturb the second.
    TMenuTestRoot Root(nullptr);
    TReader R(&Bin);
    try {
      R.ReadRootComponent(&Root);
      // ADD_FAILURE records the failure without throwing, so the handler below sees only what the
      // reader threw.
      ADD_FAILURE() << "read without an error";
    } catch (const Exception& E) {
      EXPECT_NE(std::string(E.what()).find("menu item's parent"), std::string::npos) << E.what();
    }
    // Looking the item up by name shows whether Root still owns it after the failed read.
    // FindComponent must give null although the reader had already met the item's name in the
    // text.
    EXPECT_EQ(Root.FindComponent(u"I"), nullptr) << "the item did not stay behind";
  }
}

TEST(Menus, RoundTripThroughTheFormStream) {
  TMenuTestRoot Root(nullptr);
  Root.SetName(u"Root");
  auto* Main = new TMainMenu(&Root);
  Main->SetName(u"MainMenu1");
  auto* Pop = new TPopupMenu(&Root);
  Pop->SetName(u"PopupMenu1");
  Pop->SetAutoPopup(false);
  Pop->SetAlignment(paRight);
  TMenuItem* File = Item(&Root, u"File1", u"&File");
  TMenuItem* Open = Item(&Root, u"Open1", u"&Open...");
  // With 'O' as 0x4F and scCtrl as 0x4000 this is 0x404F, the 16463 expected in the stream text
  // below.
  Open->SetShortCut(scCtrl | 'O');
  Open->SetHint(u"Open a file");
  Open->SetImageIndex(3);
  // The stream holds only the method's name. After reading, the copied item must call ItemClick on
  // the copy and not on this Root.
  Open->OnClick = Bind(&Root, &TMenuTestRoot::ItemClick);
  TMenuItem* Radio = Item(&Root, u"Radio1", u"Radio");
  Radio->SetRadioItem(true);
  Radio->SetGroupIndex(4);
  Radio->SetChecked(true);
  Radio->SetDefault(true);
  Main->Items()->Add(File);
  File->Add(Open);
  // A caption of "-" makes the item a line, which the copy is asked about through IsLine.
  File->Add(Item(&Root, u"N1", u"-"));
  File->Add(Radio);
  Pop->Items()->Add(Item(&Root, u"Copy1", u"&Copy"));

  std::string Text = StreamText(&Root);
  // The indentation carries the nesting: File1 stands directly inside the menu and Open1 inside
  // File1. The text also fixes the order of the properties, so a change in the order they are
  // registered would show up here.
  EXPECT_NE(Text.find("object MainMenu1: TMainMenu\n    object File1: TMenuItem\n      Caption = '&File'\n"
                      "      object Open1: TMenuItem\n        Caption = '&Open...'\n        Hint = 'Open a file'\n"
                      "        ImageIndex = 3\n        ShortCut = 16463\n        OnClick = ItemClick\n"),
            std::string::npos)
      << Text;
  // The search covers the whole stream, so no name, caption or hint in this test may contain the
  // word "Items".
  EXPECT_EQ(Text.find("Items"), std::string::npos) << "the root item is not stored\n" << Text;

  TMenuTestRoot Copy(nullptr);
  StreamInto(&Root, &Copy);
  auto* Main2 = dynamic_cast<TMainMenu*>(Copy.FindComponent(u"MainMenu1"));
  auto* Pop2 = dynamic_cast<TPopupMenu*>(Copy.FindComponent(u"PopupMenu1"));
  // FindComponent and dynamic_cast can both give null. The assertion ends the test before either
  // pointer is used.
  ASSERT_TRUE(Main2 && Pop2);
  EXPECT_FALSE(Pop2->GetAutoPopup());
  EXPECT_EQ(Pop2->GetAlignment(), paRight);
  // The counts are asserted, not just expected, because the lines after them index into the lists.
  ASSERT_EQ(Main2->Items()->Count(), 1);
  TMenuItem* File2 = Main2->Items()->Items(0);
  ASSERT_EQ(File2->Count(), 3);
  TMenuItem* Open2 = File2->Items(0);
  EXPECT_EQ(Open2->Name(), u"Open1");
  EXPECT_EQ(Open2->ShortCut(), scCtrl | 'O');
  EXPECT_EQ(Open2->GetHint(), u"Open a file");
  EXPECT_EQ(Open2->ImageIndex(), 3);
  EXPECT_TRUE(File2->Items(1)->IsLine());
  TMenuItem* Radio2 = File2->Items(2);
  EXPECT_TRUE(Radio2->GetRadioItem() && Radio2->Checked() && Radio2->GetDefault());
  EXPECT_EQ(Radio2->GetGroupIndex(), 4);
  ASSERT_EQ(Pop2->Items()->Count(), 1);
  EXPECT_EQ(Pop2->Items()->Items(0)->Caption(), u"&Copy");
  Open2->Click();
  // The click must arrive in Copy.Clicked with the copied item as its sender, so a handler still
  // bound to the first root would fail here.
  EXPECT_EQ(Copy.Clicked, std::vector<TObject*>{Open2}) << "the handler is bound by name";
  // Comparing the whole text also catches a property that was lost on reading and that none of the
  // checks above looks at.
  EXPECT_EQ(StreamText(&Copy), Text) << "writing the copy gives the same stream";
}

namespace {

// A plain windowed control to right-click on.
class TMenuTestBox : public TCustomControl {
 public:
  explicit TMenuTestBox(TComponent* AOwner) : TCustomControl(AOwner) {}
};

// A form whose menu items log their clicks (and menus their popups) by name; no
// modal answer and no menu is left behind when a test ends.
struct MenuForm : ::testing::Test {
  // The form owns the menus and items that the fixtures make, so freeing it in TearDown releases
  // them too.
  TForm* Form = nullptr;
  std::vector<String> Clicks;
  std::vector<String> Popups;

  struct Log : TObject {
    MenuForm* T;
    // The sender has to be a component, because its name is what gets logged. Menu items and popup
    // menus both are.
    void Click(TObject* S) { T->Clicks.push_back(static_cast<TComponent*>(S)->Name()); }
    void Popup(TObject* S) { T->Popups.push_back(static_cast<TComponent*>(S)->Name()); }
  } L;

  void NewForm() {
    // The log writes through this pointer, so it must be set before any event can fire.
    L.T = this;
    Form = new TForm(nullptr, 0);
    Form->SetBounds(100, 100, 400, 300);
  }
  // Makes an item owned by the form, hooks its click to the log and appends it to Parent. It
  // returns the item so that calls can be nested, as Edit and Undo are in the main menu fixture.
  TMenuItem* Add(TMenuItem* Parent, const char16_t* Name, const char16_t* Caption) {
    TMenuItem* I = Item(Form, Name, Caption);
    I->OnClick = Bind(&L, &Log::Click);
    Parent->Add(I);
    return I;
  }
  void TearDown() override {
    // WhileOpen leaves its hook installed, and the answers capture locals of the test by
    // reference. The hook has to go before the messages below run, since those locals no longer
    // exist by now.
    SetModalAnswerHook(nullptr);
    // The mouse position outlives a test. Parking it at the screen corner, outside the form's
    // place at 100, 100, keeps the next test from starting with the mouse over something.
    InjectMouseMove(0, 0);
    Free(Form);
    ProcessPendingMessages();
  }
};

// A shown form with a box whose popup menu is Cut, -, Copy, Paste > (Plain, Rich),
// Disabled; every click is logged by name.
struct PopupMenus : MenuForm {
  TMenuTestBox* Box = nullptr;
  TPopupMenu* Pop = nullptr;
  TMenuTestRoot* Sink = nullptr;

  void SetUp() override {
    NewForm();
    Box = new TMenuTestBox(Form);
    Box->SetParent(Form);
    Box->SetBounds(20, 20, 200, 150);
    Pop = new TPopupMenu(Form);
    Pop->SetName(u"Pop");
    // Popups are logged in a list of their own, so a test can tell the opening of the menu from
    // the click on an item.
    Pop->OnPopup = Bind(&L, &Log::Popup);
    Add(Pop->Items(), u"Cut", u"Cu&t");
    Add(Pop->Items(), u"Line", u"-");
    Add(Pop->Items(), u"Copy", u"&Copy");
    TMenuItem* Paste = Add(Pop->Items(), u"Paste", u"&Paste");
    Add(Paste, u"Plain", u"P&lain");
    Add(Paste, u"Rich", u"&Rich");
    // The name is Off while the caption is "Disabled". Tests look it up and compare the log by the
    // name.
    Add(Pop->Items(), u"Off", u"&Disabled")->SetEnabled(false);
    Box->SetPopupMenu(Pop);
    Form->Show();
    ProcessPendingMessages();
  }
  // Right-clicks the box at P with Answer run while the menu is open.
  void RightClick(TPoint P, std::function<void(HWND)> Answer) {
    // The hook runs inside InjectClick, while the menu is open, so the keys and clicks that Answer
    // injects go to the menu. Answer is copied into the hook, and it receives the menu's window so
    // that it can measure it.
    SetModalAnswerHook([Answer](const TModalRequest&) {
      Answer(ActiveMenuWindow());
      return 0;
    });
    InjectClick(P.X, P.Y, 2);
    // The hook is taken out at once, so a modal window opened later in the test is not answered by
    // this one.
    SetModalAnswerHook(nullptr);
  }
};

TEST_F(PopupMenus, RightClickOpensAtTheMouseAndKeysChooseAnItem) {
  // The menu opens at a screen position, and the window rectangle is in screen coordinates too, so
  // the point is converted once and used for both.
  TPoint P = Box->ClientToScreen({30, 40});
  // The rectangle is declared outside the answer because the menu window is gone by the time it is
  // compared.
  TRect R{};
  RightClick(P, [&](HWND W) {
    // An ASSERT inside the answer leaves only the lambda; the test body goes on after RightClick.
    ASSERT_NE(W, nullptr);
    GetWindowRect(W, &R);
    EXPECT_TRUE(Clicks.empty()) << "nothing runs while the menu is open";
    // Nothing is selected when a popup menu opens, so the first Down reaches the first item. A
    // drop-down of the main menu differs: it opens with its first item selected.
    InjectKey(VK_DOWN);  // Cut
    InjectKey(VK_DOWN);  // the line is skipped: Copy
    InjectKey(VK_RETURN);
  });
  EXPECT_EQ(R.Left, P.X);
  EXPECT_EQ(R.Top, P.Y);
  EXPECT_EQ(Clicks, std::vector<String>{u"Copy"});
  EXPECT_EQ(Popups, std::vector<String>{u"Pop"}) << "OnPopup before the menu shows";
  EXPECT_EQ(Pop->PopupComponent(), Box);
  EXPECT_EQ(Pop->PopupPoint(), P);
  EXPECT_FALSE(Pop->IsOpen());
  EXPECT_EQ(ActiveMenuWindow(), nullptr);
}

TEST_F(PopupMenus, EscapeClosesSubMenuThenMenuWithoutClicking) {
  // The answer sets this to 2 once it sees a visible sub-menu. Leaving it at 0 also shows that the
  // answer never ran.
  Integer Levels = 0;
  RightClick(Box->ClientToScreen({10, 10}), [&](HWND) {
    InjectKey(VK_UP);  // wraps to the last item, the disabled one
    InjectKey(VK_RETURN);
    EXPECT_TRUE(Pop->IsOpen()) << "a disabled item does not close the menu";
    InjectKey(VK_UP);  // Paste
    InjectKey(VK_RIGHT);
    // The handle is kept so that the window can be asked for after Escape: the sub-menu must be
    // gone while the menu below it stays open.
    HWND Sub = ActiveMenuWindow();
    Levels = IsWindowVisible(Sub) ? 2 : 0;
    InjectKey(VK_ESCAPE);  // closes the sub-menu only
    EXPECT_TRUE(Pop->IsOpen());
    EXPECT_FALSE(IsWindow(Sub));
    InjectKey(VK_ESCAPE);
  });
  EXPECT_EQ(Levels, 2);
  EXPECT_TRUE(Clicks.empty());
  EXPECT_FALSE(Pop->IsOpen());
}

TEST_F(PopupMenus, AcceleratorsAndTheMouseReachSubMenus) {
  RightClick(Box->ClientToScreen({10, 10}), [&](HWND) {
    InjectText(u"p");  // opens Paste
    // The hotkey of "P&lain" is its second letter, and the first is not marked.
    InjectText(u"L");  // Plain, case ignored
  });
  EXPECT_EQ(Clicks, std::vector<String>{u"Plain"});

  Clicks.clear();
  TPoint P = Box->ClientToScreen({10, 10});
  RightClick(P, [&](HWND W) {
    TRect R{};
    GetWindowRect(W, &R);
    // Items are 20 pixels high, separators 8, inside a 2-pixel border: Paste is
    // the third item (2 + 20 + 8 + 20 = 50 from the top).
    InjectMouseMove(R.Left + 30, R.Top + 60);
    HWND Sub = ActiveMenuWindow();
    ASSERT_NE(Sub, W) << "hovering Paste opens its sub-menu";
    TRect SR{};
    GetWindowRect(Sub, &SR);
    // The sub-menu starts at the right edge of its parent and may overlap it by up to 4 pixels,
    // the width of the two borders.
    EXPECT_GE(SR.Left, R.Right - 4);
    // Inside the sub-menu the first item's middle is at 2 + 10 = 12, and one item height further
    // down, at 32, is the middle of Rich.
    InjectClick(SR.Left + 30, SR.Top + 12 + 20);  // Rich
  });
  EXPECT_EQ(Clicks, std::vector<String>{u"Rich"});

  Clicks.clear();
  RightClick(P, [&](HWND W) {
    TRect R{};
    GetWindowRect(W, &R);
    InjectClick(R.Right + 50, R.Bottom + 50);  // outside: dismissed, nothing chosen
  });
  EXPECT_TRUE(Clicks.empty());
  EXPECT_FALSE(Pop->IsOpen());
}

TEST_F(PopupMenus, ShortcutOfTheFocusedControlsPopupMenuFiresWithoutOpeningIt) {
  // Plain sits inside the Paste sub-menu, so the shortcut search must go below the top level. The
  // cast has no null check and relies on the name given in SetUp.
  static_cast<TMenuItem*>(Form->FindComponent(u"Plain"))->SetShortCut(TextToShortCut(u"Ctrl+L"));
  Box->SetFocus();
  ProcessPendingMessages();
  // The shortcut is looked up through the focused control, so without the focus on Box the rest
  // would prove nothing.
  ASSERT_EQ(Form->ActiveControl(), Box);
  Boolean Opened = false;
  // This hook answers nothing and only notes that a modal window appeared, which must not happen
  // for a shortcut.
  SetModalAnswerHook([&](const TModalRequest&) {
    Opened = true;
    return 0;
  });
  InjectKeyDown(VK_CONTROL);
  InjectKey('L');
  // Control is released each time, so that it does not stay held for the next key.
  InjectKeyUp(VK_CONTROL);
  SetModalAnswerHook(nullptr);
  EXPECT_EQ(Clicks, std::vector<String>{u"Plain"});
  EXPECT_FALSE(Opened);
  // The menu is only detached and still belongs to the form, so Plain and its shortcut continue to
  // exist. The count staying at 1 shows that the form does not search menus that no focused
  // control uses.
  Box->SetPopupMenu(nullptr);
  InjectKeyDown(VK_CONTROL);
  InjectKey('L');
  InjectKeyUp(VK_CONTROL);
  EXPECT_EQ(Clicks.size(), 1u) << "only the focused control's menu is asked";
}

TEST_F(PopupMenus, CheckedRadioAndImageItemsPaintTheirMarksInTheGutter) {
  auto* Images = new TImageList(Form);
  Images->SetWidth(16);
  Images->SetHeight(16);
  std::unique_ptr<TBitmap> Red(new TBitmap());
  Red->SetWidth(16);
  Red->SetHeight(16);
  Red->Canvas()->Brush()->SetColor(clRed);
  Red->Canvas()->FillRect(Rect(0, 0, 16, 16));
  // The list gets a plain pointer while Red keeps the ownership and lives until the end of the
  // test.
  Images->Add(Red.get(), nullptr);
  Pop->SetImages(Images);
  auto* Cut = static_cast<TMenuItem*>(Form->FindComponent(u"Cut"));
  auto* Copy = static_cast<TMenuItem*>(Form->FindComponent(u"Copy"));
  auto* Paste = static_cast<TMenuItem*>(Form->FindComponent(u"Paste"));
  Cut->SetChecked(true);
  Copy->SetRadioItem(true);
  Copy->SetChecked(true);
  Paste->SetImageIndex(0);
  // Item tops: Cut 2, the line 22, Copy 30, Paste 50; the gutter is 24 wide.
  auto Count = [](HWND W, Integer Top, COLORREF Colour) {
    HDC DC = GetDC(W);
    Integer N = 0;
    // Counts one item's 20 rows over columns 2 to 25, the gutter inside the border. The caption
    // must stay out of this range, because it is drawn in the same text colour as the marks.
    for (Integer Y = Top; Y < Top + 20; ++Y)
      for (Integer X = 2; X < 26; ++X) N += GetPixel(DC, X, Y) == Colour;
    ReleaseDC(W, DC);
    return N;
  };
  Integer CutMark = 0, CopyMark = 0, PasteRed = 0, OffMark = 0;
  RightClick(Box->ClientToScreen({10, 10}), [&](HWND W) {
    // Painting comes by message, so pending messages are run before any pixel is read.
    ProcessPendingMessages();
    const COLORREF Text = ColorToRGB(clMenuText);
    CutMark = Count(W, 2, Text);
    CopyMark = Count(W, 30, Text);
    PasteRed = Count(W, 50, ColorToRGB(clRed));
    // Off starts at 50 + 20 = 70. It has neither a check nor an image, so its gutter must hold no
    // pixel in the text colour.
    OffMark = Count(W, 70, Text);
    InjectKey(VK_ESCAPE);
  });
  EXPECT_GT(CutMark, 8) << "a check mark";
  EXPECT_GT(CopyMark, 8) << "a radio dot";
  EXPECT_NE(CutMark, CopyMark) << "the two marks differ";
  // The image is solid red, so all 16 by 16 = 256 of its pixels have to arrive.
  EXPECT_GE(PasteRed, 16 * 16);
  EXPECT_EQ(OffMark, 0);
  EXPECT_TRUE(Clicks.empty());
}

TEST_F(PopupMenus, BreakStartsAColumnAndOwnerDrawnItemsMeasureAndPaint) {
  struct Draw : TObject {
    std::vector<TOwnerDrawState> States;
    // Only the height is changed. Cut then takes 40 pixels instead of 20 and covers 2 to 42 in its
    // column.
    void Measure(TObject*, TCanvas*, Integer&, Integer& H) { H = 40; }
    void Paint(TObject*, TCanvas* C, TRect R, TOwnerDrawState S) {
      States.push_back(S);
      // The fill colour makes the selected state visible in a single pixel: red when selected,
      // lime otherwise.
      C->Brush()->SetColor(S.Contains(odSelected) ? clRed : clLime);
      C->FillRect(R);
    }
  } D;
  auto* Cut = static_cast<TMenuItem*>(Form->FindComponent(u"Cut"));
  auto* Copy = static_cast<TMenuItem*>(Form->FindComponent(u"Copy"));
  Cut->OnMeasureItem = Bind(&D, &Draw::Measure);
  Cut->OnAdvancedDrawItem = Bind(&D, &Draw::Paint);
  Copy->SetBreak(mbBarBreak);
  auto PixelAt = [](HWND W, Integer X, Integer Y) {
    ProcessPendingMessages();
    HDC DC = GetDC(W);
    COLORREF C = GetPixel(DC, X, Y);
    ReleaseDC(W, DC);
    return C;
  };
  TRect R{};
  COLORREF Plain = 0, Hot = 0;
  RightClick(Box->ClientToScreen({10, 10}), [&](HWND W) {
    GetWindowRect(W, &R);
    // The point 10, 20 lies inside Cut. It has to be read before the mouse moves there, as
    // hovering selects the item.
    Plain = PixelAt(W, 10, 20);
    InjectMouseMove(R.Left + 10, R.Top + 20);  // over Cut
    Hot = PixelAt(W, 10, 20);
    // Copy heads the second column, at the top.
    InjectClick(R.Right - 20, R.Top + 2 + 10);
  });
  // Column one: Cut (measured 40 high) and the line; column two: Copy, Paste, Disabled.
  EXPECT_EQ(R.Bottom - R.Top, 2 + 3 * 20 + 2);
  // The taller column sets the height: column one needs 40 + 8 = 48 and column two 3 * 20 = 60, so
  // the window is 64 high with its borders. The width allows for two columns of at least 80 each.
  EXPECT_GE(R.Right - R.Left, 2 * 80 + 4);
  EXPECT_EQ(Clicks, std::vector<String>{u"Copy"});
  EXPECT_EQ(Plain, ColorToRGB(clLime));
  EXPECT_EQ(Hot, ColorToRGB(clRed)) << "the hovered item is drawn selected";
  EXPECT_FALSE(D.States.front().Contains(odSelected));

  // Right and Left move between the columns; Home and End to the ends.
  Clicks.clear();
  // Clearing the handlers gives Cut back its standard height and look for the key checks. It also
  // keeps the menu from calling D, a local that is gone before the form is freed.
  Cut->OnAdvancedDrawItem = nullptr;
  Cut->OnMeasureItem = nullptr;
  RightClick(Box->ClientToScreen({10, 10}), [&](HWND) {
    InjectKey(VK_DOWN);   // Cut
    InjectKey(VK_RIGHT);  // Copy, beside it
    InjectKey(VK_LEFT);   // Cut again
    InjectKey(VK_RIGHT);
    InjectKey(VK_RETURN);
  });
  EXPECT_EQ(Clicks, std::vector<String>{u"Copy"});
  Clicks.clear();
  // Off has to be enabled here, because Return on a disabled item leaves the menu open and logs
  // nothing.
  static_cast<TMenuItem*>(Form->FindComponent(u"Off"))->SetEnabled(true);
  RightClick(Box->ClientToScreen({10, 10}), [&](HWND) {
    InjectKey(VK_END);  // Disabled, now enabled
    InjectKey(VK_RETURN);
  });
  EXPECT_EQ(Clicks, std::vector<String>{u"Off"});
  EXPECT_TRUE(std::any_of(D.States.begin(), D.States.end(), [](TOwnerDrawState S) { return S.Contains(odSelected); }));
}

}  // namespace

namespace {

// A shown form with a main menu: File (Open, Save), Edit (Undo), Help (no items).
struct MainMenuBar : MenuForm {
  TMainMenu* Menu = nullptr;
  void SetUp() override {
    NewForm();
    auto* Box = new TMenuTestBox(Form);
    Box->SetParent(Form);
    Box->SetBounds(10, 40, 100, 30);
    // Box takes the focus in this fixture, so the menu keys arrive at an ordinary control and have
    // to find their way to the bar.
    Box->SetTabStop(true);
    Menu = new TMainMenu(Form);
    TMenuItem* File = Add(Menu->Items(), u"File", u"&File");
    Add(File, u"Open", u"&Open");
    Add(File, u"Save", u"&Save");
    Add(Add(Menu->Items(), u"Edit", u"&Edit"), u"Undo", u"&Undo");
    Add(Menu->Items(), u"Help", u"&Help");
    Form->Show();
    Box->SetFocus();
    ProcessPendingMessages();
  }
  void WhileOpen(std::function<void()> Answer) {
    // Unlike RightClick, this leaves the hook in place until another call replaces it or TearDown
    // clears it. It must be called before the input that opens the menu, and it runs once for each
    // drop-down.
    SetModalAnswerHook([Answer](const TModalRequest&) {
      Answer();
      return 0;
    });
  }
};

TEST_F(MainMenuBar, BarSitsOnTopOfItsFormAndIsNotPartOfIt) {
  ASSERT_NE(Menu->Bar(), nullptr);
  EXPECT_EQ(Menu->Bar()->Parent(), Form);
  EXPECT_EQ(Menu->Bar()->Owner(), Menu) << "owned by the menu, so never streamed with the form";
  EXPECT_EQ(Menu->Bar()->Top(), 0);
  EXPECT_EQ(Menu->Bar()->Width(), Form->ClientWidth());
}

TEST_F(MainMenuBar, AltWithAHotkeyOpensTheDropDownAndArrowsMoveAlongTheBar) {
  WhileOpen([] {
    InjectKey(VK_DOWN);  // Open is selected on opening: Save
    InjectKey(VK_RETURN);
  });
  // Alt is held while F arrives. The drop-down opens, is answered and closes inside these injected
  // keys, so the log can be read straight afterwards.
  InjectKeyDown(VK_MENU);
  InjectKey('F');
  InjectKeyUp(VK_MENU);
  EXPECT_EQ(Clicks, std::vector<String>{u"Save"});

  Clicks.clear();
  // Counts the drop-downs. The first call is for File and moves right, which opens Edit and calls
  // the hook a second time, so 2 is expected.
  int Opening = 0;
  WhileOpen([&] {
    // Each drop-down is a modal window of its own: File's goes on to Edit's.
    if (++Opening == 1)
      InjectKey(VK_RIGHT);
    else
      InjectKey(VK_RETURN);  // Undo, selected on opening
  });
  InjectKeyDown(VK_MENU);
  InjectKey('F');
  InjectKeyUp(VK_MENU);
  EXPECT_EQ(Clicks, std::vector<String>{u"Undo"});
  EXPECT_EQ(Opening, 2);

  // F10 opens the first menu; Escape leaves it without a click.
  Clicks.clear();
  int Opened = 0;
  WhileOpen([&] {
    ++Opened;
    InjectKey(VK_ESCAPE);
  });
  InjectKey(VK_F10);
  EXPECT_EQ(Opened, 1);
  EXPECT_TRUE(Clicks.empty());

  // A top item without children is a command of its own.
  InjectKeyDown(VK_MENU);
  InjectKey('H');
  InjectKeyUp(VK_MENU);
  EXPECT_EQ(Clicks, std::vector<String>{u"Help"});
}

TEST_F(MainMenuBar, ClickingTheBarOpensTheDropDownUnderTheItem) {
  TCustomControl* Bar = Menu->Bar();
  TPoint BarOrigin = Bar->ClientToScreen({0, 0});
  TRect Drop{};
  WhileOpen([&] {
    // The rectangle must be read while the drop-down is open, since the click below closes it.
    GetWindowRect(ActiveMenuWindow(), &Drop);
    InjectClick(Drop.Left + 20, Drop.Top + 2 + 10);  // the first item: Open
  });
  TPoint P = Bar->ClientToScreen({10, 8});  // on "File"
  InjectClick(P.X, P.Y);
  EXPECT_EQ(Clicks, std::vector<String>{u"Open"});
  EXPECT_EQ(Drop.Left, BarOrigin.X + 2);
  // The drop-down overlaps the last pixel row of the bar, hence the minus one.
  EXPECT_EQ(Drop.Top, BarOrigin.Y + Bar->Height() - 1);
}

}  // namespace
