// The editors' windows driven as a user drives them: the collection editor (a
// design window beside the inspector: add, move, delete, selecting items), and,
// through the headless modal hook, the string list editor (typing lines, OK and
// Cancel), the picture editor (loading a PNG through the open dialog, clearing)
// and the font and colour dialogs.
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "platform/backend/headless/Headless.h"
#include "platform/designtime/ColnEdit.h"
#include "platform/designtime/ControlEditors.h"
#include "platform/designtime/DesignFixtures.h"
#include "platform/designtime/PicEdit.h"
#include "platform/designtime/StrEdit.h"
#include "platform/gui/GuiTestControls.h"
#include "platform/gui/PngImage.h"
#include "platform/win/WinUser.h"

namespace {

// Each test builds a small design root, opens an editor and drives it with injected mouse and key
// input. Injected input waits in the queue, so the helpers pump messages before a result is read.
// Modal dialogs are answered from inside the modal hook: it looks up a handler by the form's name
// and runs it while the opening Edit call is still on the stack, and a dialog opened by a handler
// enters the same hook again. The collection editor is not modal, so its tests hold the form and
// work on it between calls. Results are read back from the edited component and from the fake
// designer's ModifiedCount.
TCustomForm* FormOf(const TModalRequest& R) {
  return dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
}
template <class T>
T* Child(TComponent* Form, const char16_t* Name) {
  // The cast makes a child of another class count as missing. EXPECT_NE records the failure with
  // the name but does not return, so the caller still receives the null pointer.
  auto* C = dynamic_cast<T*>(Form->FindComponent(Name));
  EXPECT_NE(C, nullptr) << StringToUtf8(Name);
  return C;
}
// The pointer is moved to the spot before the click, both in screen coordinates. Pumping
// afterwards means the button's handler has run on return, including a modal dialog which that
// handler opens and the hook answers.
void ClickCentre(TControl* C) {
  TPoint P = CenterOnScreen(C);
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y);
  ProcessPendingMessages();
}
void ClickButton(TCustomForm* F, const char16_t* Name) { ClickCentre(Child<TButton>(F, Name)); }
// ItemRect is in the list's client coordinates, so the point is converted before it is injected.
// It lies 20 pixels in from the left and halfway down the row: a row from 16 to 32 is clicked at
// height 24.
void ClickListItem(TListBox* L, Integer Index) {
  TRect R = L->ItemRect(Index);
  TPoint P = L->ClientToScreen(Point(R.Left + 20, (R.Top + R.Bottom) / 2));
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y);
  ProcessPendingMessages();
}
// Joins the items with a bar between them, so one comparison checks texts, order and count
// together. An empty list gives an empty string.
String ListText(TListBox* L) {
  String S;
  for (Integer I = 0; I < L->GetItems()->Count(); ++I) S += (I ? u"|" : u"") + L->GetItems()->Strings(I);
  return S;
}

// Root owns the components the tests create, so deleting Root frees those that are left. A test
// that deletes A itself must not use Prop or Item afterwards, as both go through A.
class Editors : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareDtTypes();
    Root = new TDtRoot(nullptr);
    Root->SetName(u"Root1");
    A = new TDtAlpha(Root);
    A->SetName(u"Alpha1");
    D.SetRoot(Root);
  }
  void TearDown() override {
    // The hook captures this fixture, so it is taken out before anything is destroyed. The queue
    // is pumped last, which lets windows whose closing is still pending go away within this test.
    SetModalAnswerHook(nullptr);
    delete Root;
    ProcessPendingMessages();
  }
  // Answers each modal form with the handler for its name; any other fails.
  void Answer(std::map<String, std::function<void(TCustomForm*)>> Handlers) {
    // The map is captured by value because the caller's temporary is gone when a dialog opens
    // later. The handlers themselves may refer to locals of the test, so they are valid just while
    // the test body runs. The hook returns 0 on each path; a dialog is ended by what its handler
    // clicks, types or sets.
    SetModalAnswerHook([this, Handlers](const TModalRequest& R) {
      TCustomForm* F = FormOf(R);
      if (!F) return 0;
      // The name is stored before the handler runs, so nested dialogs are listed in opening order,
      // the outer one first.
      Opened.push_back(F->Name());
      auto It = Handlers.find(F->Name());
      if (It == Handlers.end()) {
        ADD_FAILURE() << "unexpected dialog " << StringToUtf8(F->Name());
        // Without a modal result nothing here would end the unexpected dialog, and the test would
        // hang instead of failing.
        F->SetModalResult(mrCancel);
      } else {
        It->second(F);
      }
      return 0;
    });
  }
  // The property list is built anew on each call with A as the whole selection, so the result does
  // not depend on editors fetched earlier.
  IPropertyPtr Prop(const String& Name) { return PropNamed(PropsOf({A}, &D), Name); }
  // The cast is unchecked: the collection must hold TDtItem objects, and the index must be below
  // its count.
  TDtItem* Item(Integer I) { return static_cast<TDtItem*>(A->FItems->Items(I)); }

  TDtRoot* Root;
  TDtAlpha* A;
  TFakeDesigner D;
  std::vector<String> Opened;
};

TEST_F(Editors, CollectionEditorAddsMovesDeletesAndSelectsItems) {
  // Not modal: the inspector must stay usable for the items it selects.
  Answer({});
  // The final check is on the difference from this count, so changes reported earlier do not
  // disturb it.
  const Integer Before = D.ModifiedCount;
  Prop(u"Items")->Edit();
  TCollectionEditor* F = FindCollectionEditor(A->FItems);
  ASSERT_NE(F, nullptr);
  ProcessPendingMessages();
  EXPECT_TRUE(F->Visible());
  EXPECT_EQ(F->Caption(), u"Editing Alpha1.Items");
  EXPECT_EQ(F->Left(), 200);
  auto* List = Child<TListBox>(F, u"ItemList");
  // The clicks add the items with indexes 0, 1 and 2, so the newest one, expected in the selection
  // below, is Item(2).
  for (int I = 0; I < 3; ++I) ClickButton(F, u"AddBtn");
  ASSERT_EQ(A->FItems->Count(), 3);
  // The new item is what the inspector shows.
  TDesignerSelections Sel;
  D.GetSelections(&Sel);
  ASSERT_EQ(Sel.Count(), 1);
  EXPECT_EQ(Sel.Get(0), Item(2));
  // Names typed in the inspector show in the list.
  auto Text = PropNamed(PropsOf({Item(0)}, &D), u"Text");
  // Setting the text through the property editor reports the change to the designer. The next two
  // texts are set directly on the items, so D.Modified() has to be called by hand before the list
  // is read.
  Text->SetValue(u"First");
  Item(1)->SetText(u"Second");
  Item(2)->SetText(u"Third");
  D.Modified();
  EXPECT_EQ(ListText(List), u"0 - First|1 - Second|2 - Third");
  ClickListItem(List, 0);
  // Item 0 has nothing above it, so it cannot move up.
  EXPECT_FALSE(Child<TButton>(F, u"MoveUpBtn")->Enabled());
  // The item First goes from index 0 to 1 and Second takes its place. The number in front belongs
  // to the position and not to the item, so both texts are rewritten.
  ClickButton(F, u"MoveDownBtn");
  EXPECT_EQ(ListText(List), u"0 - Second|1 - First|2 - Third");
  EXPECT_TRUE(List->GetSelected(1)) << "the moved item stays selected";
  ClickButton(F, u"MoveDownBtn");
  EXPECT_EQ(Item(2)->GetText(), u"First");
  EXPECT_FALSE(Child<TButton>(F, u"MoveDownBtn")->Enabled());
  // After the second move First is at index 2, the last one. Deleting it leaves Second and Third,
  // and the selection falls back to index 1.
  ClickButton(F, u"DeleteBtn");
  EXPECT_EQ(ListText(List), u"0 - Second|1 - Third");
  // Sel still holds the answer of the earlier query.
  Sel.Clear();
  D.GetSelections(&Sel);
  EXPECT_EQ(Sel.Get(0), Item(1)) << "the item before the deleted one";
  // Asked again, the open editor comes to the front.
  Prop(u"Items")->Edit();
  EXPECT_EQ(FindCollectionEditor(A->FItems), F);
  // The form is freed while messages are processed, so the lookup for null comes after the pump. F
  // must not be used from there on.
  F->Close();
  ProcessPendingMessages();
  EXPECT_EQ(FindCollectionEditor(A->FItems), nullptr) << "closing frees it";
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(A->FItems->Count(), 2);
  EXPECT_EQ(Item(0)->GetText(), u"Second");
  // The names account for two of the eight: one for SetValue on the first item and one for the
  // explicit D.Modified().
  EXPECT_EQ(D.ModifiedCount - Before, 8) << "3 adds, the typed names, 2 moves, 1 delete";
}

TEST_F(Editors, CollectionEditorClosesWhenItsComponentOrDesignerGoes) {
  TCollectionEditor* F = ShowCollectionEditor(&D, A, A->FItems, u"Items");
  ClickButton(F, u"AddBtn");
  // The pointer is kept as a key for the later lookup. Its collection dies with A, so the test
  // does not dereference it.
  TCollection* Items = A->FItems;
  delete A;
  A = nullptr;
  // The form lets go of the collection at once but is itself freed later. Between the delete and
  // the pump F can still be asked, and it must already show an empty list.
  EXPECT_EQ(F->Collection(), nullptr);
  EXPECT_EQ(Child<TListBox>(F, u"ItemList")->GetItems()->Count(), 0);
  ProcessPendingMessages();
  EXPECT_EQ(FindCollectionEditor(Items), nullptr);
  auto* Other = new TDtAlpha(Root);
  Other->SetName(u"Alpha2");
  F = ShowCollectionEditor(&D, Other, Other->FItems, u"Items");
  // The second way to lose the editor: the component lives on, but its designer goes. Again the
  // reference is dropped at once and the form is freed by the pump.
  NotifyDesignerClosed(&D, false);
  EXPECT_EQ(F->Designer(), nullptr);
  ProcessPendingMessages();
  EXPECT_EQ(FindCollectionEditor(Other->FItems), nullptr);
}

TEST_F(Editors, StringListEditorTakesTypedLinesOnOkOnly) {
  A->FLines->Add(u"old");
  String Status;
  // Shared by both runs. Its first check also shows, in the second run, that Cancel left the old
  // line alone.
  auto Type = [&](TCustomForm* F) {
    auto* Memo = Child<TMemo>(F, u"Memo");
    EXPECT_EQ(Memo->GetLines()->Text(), u"old\r\n");
    Memo->SetFocus();
    ProcessPendingMessages();
    // With the old text selected the typing replaces it. Return goes into the memo as a line
    // break, so the result is the two lines one and two.
    Memo->SelectAll();
    InjectText(u"one");
    InjectKey(VK_RETURN);
    InjectText(u"two");
    ProcessPendingMessages();
    // The caption is copied while the dialog is open, as the check on it comes after Edit has
    // returned.
    Status = Child<TLabel>(F, u"LineCount")->Caption();
  };
  Answer({{u"StrEditDlg", [&](TCustomForm* F) {
             Type(F);
             ClickButton(F, u"CancelButton");
           }}});
  Prop(u"Lines")->Edit();
  EXPECT_EQ(A->FLines->Text(), u"old\r\n");
  EXPECT_EQ(D.ModifiedCount, 0);
  Answer({{u"StrEditDlg", [&](TCustomForm* F) {
             Type(F);
             ClickButton(F, u"OKButton");
           }}});
  Prop(u"Lines")->Edit();
  EXPECT_EQ(Status, u"2 lines");
  ASSERT_EQ(A->FLines->Count(), 2);
  EXPECT_EQ(A->FLines->Strings(1), u"two");
  EXPECT_EQ(D.ModifiedCount, 1);
}

TEST_F(Editors, FontAndColourEditorsOpenTheirDialogsForEveryItem) {
  auto* Other = new TDtAlpha(Root);
  Other->SetName(u"Alpha2");
  // Just the first item gets size 9, so the text in the dialog tells whose font it started from.
  A->FFont->SetSize(9);
  Answer({{u"FontDialog", [&](TCustomForm* F) {
             auto* Size = Child<TEdit>(F, u"FontSizeEdit");
             EXPECT_EQ(Size->Text(), u"9") << "the dialog starts from the first item's font";
             Size->SetFocus();
             ProcessPendingMessages();
             Size->SelectAll();
             InjectText(u"14");
             // Return accepts the dialog, so the handler clicks no OK button.
             InjectKey(VK_RETURN);
             ProcessPendingMessages();
           }},
          {u"ColorDialog", [&](TCustomForm* F) {
             ClickCentre(Child<TButton>(F, u"DefineButton"));
             auto* Grid = Child<TControl>(F, u"BasicColors");
             TPoint P = Grid->ClientToScreen(Point(12, 30));  // row 2, column 1: pure red
             InjectMouseMove(P.X, P.Y);
             InjectClick(P.X, P.Y);
             InjectKey(VK_RETURN);
             ProcessPendingMessages();
           }}});
  auto Props = PropsOf({A, Other}, &D);
  PropNamed(Props, u"Font")->Edit();
  EXPECT_EQ(A->FFont->GetSize(), 14);
  EXPECT_EQ(Other->FFont->GetSize(), 14);
  PropNamed(Props, u"Color")->Edit();
  EXPECT_EQ(ColorToRGB(A->FColor), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(Other->FColor), ColorToRGB(clRed));
  EXPECT_EQ(Opened, (std::vector<String>{u"FontDialog", u"ColorDialog"}));
  // One change for each dialog, although each of them wrote to two components.
  EXPECT_EQ(D.ModifiedCount, 2);
}

class PictureEditor : public Editors {
 protected:
  void SetUp() override {
    Editors::SetUp();
    // mkdtemp writes the unique name over the X characters, so it needs a writable array and not a
    // literal.
    char Tmpl[] = "/tmp/zel_picedit_XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
    Png = Utf8ToString(Dir) + u"/dot.png";
    TBitmap B;
    B.SetSize(6, 4);
    B.Canvas()->Brush()->SetColor(clRed);
    // This size is where the expected caption 6 x 4 and the width 6 come from.
    B.Canvas()->FillRect(Rect(0, 0, 6, 4));
    TPngImage P;
    P.Assign(&B);
    P.SaveToFile(Png);
    std::filesystem::path Bad = std::filesystem::path(Dir) / "bad.png";
    FILE* Fp = fopen(Bad.c_str(), "wb");
    // The name ends in .png like the good file's, so the refusal has to come from the content.
    fputs("not a picture", Fp);
    fclose(Fp);
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    Editors::TearDown();
  }
  // The open dialog answered by typing a file name and Enter.
  std::function<void(TCustomForm*)> Choose(const String& File) {
    // The name is captured by value, so the returned handler does not depend on the caller's
    // string.
    return [File](TCustomForm* F) {
      auto* E = Child<TEdit>(F, u"FileNameEdit");
      E->SetFocus();
      ProcessPendingMessages();
      E->SelectAll();
      InjectText(File);
      InjectKey(VK_RETURN);
      ProcessPendingMessages();
    };
  }
  std::string Dir;
  String Png;
};

TEST_F(PictureEditor, LoadsAPngKeepsItOnOkAndRefusesABadFile) {
  String Size;
  Answer({{u"PictureEditorDlg", [&](TCustomForm* F) {
             EXPECT_FALSE(Child<TButton>(F, u"SaveBtn")->Enabled());
             ClickButton(F, u"LoadBtn");
             Size = Child<TLabel>(F, u"SizeLabel")->Caption();
             EXPECT_TRUE(Child<TButton>(F, u"ClearBtn")->Enabled());
             // A file that is no picture leaves the loaded one.
             ClickButton(F, u"LoadBtn");
             // The second load went through the open dialog with the bad file and then a message
             // box. The label still shows the first picture's size.
             EXPECT_EQ(Child<TLabel>(F, u"SizeLabel")->Caption(), u"6 x 4");
             ClickButton(F, u"OKBtn");
           }},
          {u"OpenDialog", [&](TCustomForm* F) {
             // The handler is the same for both open dialogs, so a count tells them apart: the
             // first gets dot.png, the second bad.png.
             static int Calls = 0;
             Choose(++Calls == 1 ? Png : Utf8ToString(Dir) + u"/bad.png")(F);
           }},
          {u"MessageDialog", [&](TCustomForm* F) { F->SetModalResult(mrOk); }}});
  Prop(u"Picture")->Edit();
  EXPECT_EQ(Size, u"6 x 4");
  EXPECT_EQ(Opened, (std::vector<String>{u"PictureEditorDlg", u"OpenDialog", u"OpenDialog", u"MessageDialog"}));
  ASSERT_NE(A->FPicture->GetGraphic(), nullptr);
  EXPECT_EQ(A->FPicture->Width(), 6);
  EXPECT_EQ(Prop(u"Picture")->GetValue(), u"(TPngImage)");
  EXPECT_EQ(D.ModifiedCount, 1);
  // Clear, then Cancel: the picture stays.
  Opened.clear();
  // This replaces the earlier handlers. An open dialog or message box would now be reported as
  // unexpected.
  Answer({{u"PictureEditorDlg", [&](TCustomForm* F) {
             ClickButton(F, u"ClearBtn");
             EXPECT_EQ(Child<TLabel>(F, u"SizeLabel")->Caption(), u"(None)");
             ClickButton(F, u"CancelBtn");
           }}});
  Prop(u"Picture")->Edit();
  EXPECT_EQ(A->FPicture->Width(), 6);
  // Clear and OK empties it.
  Answer({{u"PictureEditorDlg", [&](TCustomForm* F) {
             ClickButton(F, u"ClearBtn");
             ClickButton(F, u"OKBtn");
           }}});
  Prop(u"Picture")->Edit();
  EXPECT_EQ(Prop(u"Picture")->GetValue(), u"(None)");
}

}  // namespace
