// The Dialogs unit: message dialogs answered through the modal hook (buttons,
// Enter and Escape), input queries, the open and save dialogs over a temporary
// folder, the find and replace dialogs, the font, colour and print dialogs, the
// picture dialog's preview, the painted message dialog, and every dialog class
// through the form stream.
#include "platform/gui/Dialogs.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <unistd.h>

#include "platform/gui/ControlGallery.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ExtDlgs.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/gui/GuiTestControls.h"
#include "platform/win/Clipboard.h"

namespace {

// Maps the window id carried by a modal request back to the form behind it. The result is null
// when the handle belongs to no control or to one that is not a form, and Answer tests for that.
TCustomForm* FormOf(const TModalRequest& R) {
  return dynamic_cast<TCustomForm*>(TWinControl::FromHandle(HandleFromId<HWND>(R.Window)));
}
// Looks a component up by name and checks its class in one step. A miss is recorded with the name
// and does not stop the test, and the callers use the pointer unchecked, so the names here must
// match those the dialogs give their components. T may be a base such as TControl when only common
// members are needed.
template <class T>
T* Child(TComponent* Form, const char16_t* Name) {
  auto* C = dynamic_cast<T*>(Form->FindComponent(Name));
  EXPECT_NE(C, nullptr) << StringToUtf8(Name);
  return C;
}
// Tests read the outcome directly after this call without pumping messages, for example the
// current folder after the Up button.
void ClickCentre(TControl* C) {
  TPoint P = CenterOnScreen(C);
  InjectMouseMove(P.X, P.Y);
  InjectClick(P.X, P.Y);
}
// Replaces an edit's text as a user would: focus, select all, type.
void TypeInto(TCustomEdit* E, const String& Text) {
  // Injected text names no target and goes to whatever has the focus, so the edit is focused first
  // and the messages are processed before the selection is made. An empty Text types nothing and
  // leaves the old text selected.
  E->SetFocus();
  ProcessPendingMessages();
  E->SelectAll();
  InjectText(Text);
}
// Pumping after the key means its effects are visible on return. When the key opens a second
// dialog, that one is answered through the hook inside this call, so a test can look at the
// recorded warning on the very next line.
void Press(unsigned Key) {
  InjectKey(Key);
  ProcessPendingMessages();
}

// Fixture for tests that run modal dialogs with nobody at the screen. A test calls Answer first
// and then the function that shows the dialog; the handler plays the user while that function is
// still running.
class Dialogs : public GalleryTest {
 protected:
  void TearDown() override {
    // The hook holds this fixture and, through the handlers, references to locals of the finished
    // test, so it is removed before the base class tears down.
    SetModalAnswerHook(nullptr);
    GalleryTest::TearDown();
  }
  // Answers each modal form with the handler registered for its name; a form
  // without one fails the test and is cancelled.
  void Answer(std::map<String, std::function<void(TCustomForm*)>> Handlers) {
    // The map is copied into the hook because it must outlive this call. What the handlers
    // themselves captured by reference is not copied, so those locals have to live until the last
    // dialog of the test has closed. Calling Answer again replaces the whole set of handlers.
    SetModalAnswerHook([this, Handlers](const TModalRequest& R) {
      TCustomForm* F = FormOf(R);
      // Every path returns 0: the answer reaches the dialog through injected input or the form's
      // modal result, not through the hook's return value.
      if (!F) return 0;
      Opened.push_back(F->Name());
      auto It = Handlers.find(F->Name());
      if (It == Handlers.end()) {
        ADD_FAILURE() << "unexpected dialog " << StringToUtf8(F->Name());
        // Ends the unexpected dialog, so the call that opened it returns and the test fails
        // without waiting for input.
        F->SetModalResult(mrCancel);
      } else {
        // The handler may cause another dialog, such as a warning over the open dialog. The hook
        // is then entered again while this call is still on the stack.
        It->second(F);
      }
      return 0;
    });
  }
  std::vector<String> Opened;
};

// Describes the buttons in one string for comparison: captions in control order, joined by commas,
// with * after the default one and ^ after the cancel one. Yes, No and Cancel give
// "&Yes*,&No,Cancel^", and a lone OK is both, "OK*^". Only direct children of the form are seen.
String ButtonsOf(TCustomForm* F) {
  String S;
  for (Integer I = 0; I < F->ControlCount(); ++I)
    if (auto* B = dynamic_cast<TButton*>(F->Controls(I))) {
      if (!S.empty()) S += u",";
      S += B->Caption();
      if (B->GetDefault()) S += u"*";
      if (B->GetCancel()) S += u"^";
    }
  return S;
}

// ---- Message dialogs -------------------------------------------------------------------------

TEST_F(Dialogs, MessageDlgReturnsWhatTheHookClicksAndShowsCaptionTextButtons) {
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    const char16_t* Caption;
    const char16_t* Shown;  // captions in order; * default, ^ cancel
    // The button's component name, not its caption: "YesToAll" finds the button that reads "Yes to
    // &All".
    const char16_t* Click;
    TModalResult Expected;
  } Cases[] = {
      {mtConfirmation, mbYesNoCancel, u"Confirm", u"&Yes*,&No,Cancel^", u"No", mrNo},
      {mtWarning, {mbOK}, u"Warning", u"OK*^", u"OK", mrOk},
      {mtError, mbAbortRetryIgnore, u"Error", u"&Abort,&Retry*,&Ignore", u"Ignore", mrIgnore},
      {mtInformation, {mbYes, mbNo, mbYesToAll, mbNoToAll}, u"Information", u"&Yes*,&No^,N&o to All,Yes to &All",
       u"YesToAll", mrYesToAll},
      // No buttons at all would leave a dialog nothing closes: it gets OK.
      {mtWarning, {}, u"Warning", u"OK*^", u"OK", mrOk},
  };
  for (const Case& C : Cases) {
    // Declared inside the loop so that each case starts empty; a dialog that never appeared cannot
    // pass on the strings of the case before.
    String SeenCaption, SeenText, SeenButtons;
    Answer({{u"MessageDialog", [&](TCustomForm* F) {
               SeenCaption = F->Caption();
               SeenText = Child<TLabel>(F, u"Message")->Caption();
               SeenButtons = ButtonsOf(F);
               // One width for all, wide enough for the longest caption, none outside the form.
               std::set<Integer> Widths;
               // The set keeps one entry per distinct width, so a size of 1 proves that all
               // buttons are equally wide and that there is at least one.
               for (Integer I = 0; I < F->ControlCount(); ++I)
                 if (auto* B = dynamic_cast<TButton*>(F->Controls(I))) {
                   Widths.insert(B->Width());
                   EXPECT_GE(B->Left(), 0);
                   EXPECT_LE(B->Left() + B->Width(), F->ClientWidth());
                 }
               EXPECT_EQ(Widths.size(), 1u);
               EXPECT_GE(*Widths.begin(), 75);
               ClickCentre(Child<TButton>(F, C.Click));
             }}});
    // The text holds a line break, quotes and a lone ampersand, and the label's caption must give
    // all of them back unchanged.
    EXPECT_EQ(MessageDlg(u"Save the changes to\n\"a & b\"?", C.Type, C.Buttons, 0), C.Expected)
        << StringToUtf8(C.Caption);
    EXPECT_EQ(SeenCaption, C.Caption);
    EXPECT_EQ(SeenText, u"Save the changes to\n\"a & b\"?");
    EXPECT_EQ(SeenButtons, C.Shown);
  }
}

// Nothing is clicked here, so the results depend only on which buttons carry the default and
// cancel roles. With Yes and No alone Escape means No, and with OK alone Escape means OK.
TEST_F(Dialogs, EnterGivesTheDefaultButtonAndEscapeTheCancelOne) {
  struct Case {
    TMsgDlgButtons Buttons;
    unsigned Key;
    TModalResult Expected;
  } Cases[] = {
      {mbYesNoCancel, VK_RETURN, mrYes},   {mbYesNoCancel, VK_ESCAPE, mrCancel},
      {{mbYes, mbNo}, VK_ESCAPE, mrNo},    {{mbOK}, VK_ESCAPE, mrOk},
      {mbOKCancel, VK_RETURN, mrOk},       {mbAbortRetryIgnore, VK_RETURN, mrRetry},
  };
  for (const Case& C : Cases) {
    Answer({{u"MessageDialog", [&](TCustomForm*) { Press(C.Key); }}});
    EXPECT_EQ(MessageDlg(u"Proceed?", mtConfirmation, C.Buttons, 0), C.Expected) << C.Key;
  }
}

TEST_F(Dialogs, LongTextWrapsWithinHalfTheScreenAndCtrlCCopiesTheDialog) {
  String Words;
  // Builds one line of sixty words without a break, so any second line in the label comes from the
  // dialog's own wrapping.
  for (Integer I = 0; I < 60; ++I) Words += u"word" + IntToStr(I) + u" ";
  struct Case {
    String Text;
    // The fewest text lines the label must have room for. The break in the first text demands two,
    // the long run of words at least three, and an empty text still takes one line.
    Integer MinLines;
  } Cases[] = {{u"Error in line 3\r\nPosition: 3", 2}, {Words, 3}, {u"", 1}};
  for (const Case& C : Cases) {
    TRect Label;
    Integer LineH = 0;
    Answer({{u"MessageDialog", [&](TCustomForm* F) {
               auto* L = Child<TLabel>(F, u"Message");
               Label = L->BoundsRect();
               // A one-pixel bitmap is enough to obtain a canvas for measuring. Using the label's
               // own font keeps the expected line height right whichever font is installed, and
               // "Wg" has both a tall letter and a descender.
               TBitmap Measure;
               Measure.SetSize(1, 1);
               Measure.Canvas()->SetFont(L->Font());
               LineH = Measure.Canvas()->TextHeight(u"Wg");
               EXPECT_LE(F->Width(), Screen->Width());
               Press(VK_RETURN);
             }}});
    MessageDlg(C.Text, mtError, {mbOK}, 0);
    // Allows four pixels beyond half the screen width.
    EXPECT_LE(Label.Width(), Screen->Width() / 2 + 4);
    EXPECT_GE(Label.Height(), C.MinLines * LineH) << StringToUtf8(C.Text);
  }
  Answer({{u"MessageDialog", [&](TCustomForm*) {
             // Control stays down while Press sends C and pumps, so the dialog sees the two
             // together. It is released before Escape, which must arrive as a plain key.
             InjectKeyDown(VK_CONTROL);
             Press('C');
             InjectKeyUp(VK_CONTROL);
             Press(VK_ESCAPE);
           }}});
  EXPECT_EQ(MessageDlg(u"Copy me", mtInformation, mbOKCancel, 0), mrCancel);
  OpenClipboard(nullptr);
  // The memory belongs to the clipboard: it is copied into a string before CloseClipboard,
  // unlocked and not freed. If no Unicode text is there, the handle is null and the empty string
  // fails the comparison below.
  auto G = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT));
  String Copied = G ? String(static_cast<const Char*>(GlobalLock(G))) : String();
  if (G) GlobalUnlock(G);
  CloseClipboard();
  const String Line = u"---------------------------\r\n";
  // The expected copy is caption, text and buttons between dashed rules. Three spaces follow each
  // button caption, the last one too.
  EXPECT_EQ(Copied, Line + u"Information\r\n" + Line + u"Copy me\r\n" + Line + u"OK   Cancel   \r\n" + Line);
}

TEST_F(Dialogs, MessageBoxesCanShowAsMessageDialogs) {
  // While this switch is on, both Application->MessageBox and plain MessageBoxW arrive at the hook
  // as a MessageDialog form. It is turned off again further down, where the test checks the other
  // route.
  UseMessageDialogsForMessageBoxes(true);
  String Seen;
  Answer({{u"MessageDialog", [&](TCustomForm* F) {
             Seen = F->Caption() + u"|" + ButtonsOf(F) + u"|" + (F->FindComponent(u"Image") ? u"icon" : u"none");
             Press(VK_RETURN);
           }}});
  // MB_DEFBUTTON2 moves the default from Yes to the second button, so Enter answers No. The
  // asterisk in the string below shows the same move.
  EXPECT_EQ(Application->MessageBox(u"Overwrite?", u"Saving", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(Seen, u"Saving|&Yes,&No*,Cancel^|icon");
  EXPECT_EQ(MessageBoxW(nullptr, u"Plain", u"Note", MB_OK), IDOK);
  EXPECT_EQ(Seen, u"Note|OK*^|none");
  UseMessageDialogsForMessageBoxes(false);
  // Emptied first so that the count of one below stands for this box alone. With the switch off
  // the box is recorded and returns IDOK without opening a form.
  ClearHeadlessMessageBoxes();
  EXPECT_EQ(MessageBoxW(nullptr, u"Recorded", u"Note", MB_OK), IDOK);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

TEST_F(Dialogs, ShowMessageIsCustomWithTheTitleAndPosIsKept) {
  Application->SetTitle(u"Dialog Test");
  TRect Bounds;
  // Starts as true, so the check for a missing icon fails if the handler never ran.
  Boolean HasIcon = true;
  String Text, Caption;
  Answer({{u"MessageDialog", [&](TCustomForm* F) {
             Bounds = F->BoundsRect();
             Text = Child<TLabel>(F, u"Message")->Caption();
             Caption = F->Caption();
             HasIcon = F->FindComponent(u"Image") != nullptr;
             Press(VK_RETURN);
           }}});
  // The same handler serves all three messages in this test and overwrites the captured values
  // each time, so the checks must follow their own call.
  ShowMessageFmt(u"%d files in %s", {TVarRec(3), TVarRec(String(u"temp"))});
  EXPECT_EQ(Text, u"3 files in temp");
  EXPECT_EQ(Caption, u"Dialog Test");
  EXPECT_FALSE(HasIcon);
  ShowMessagePos(u"There", 30, 40);
  EXPECT_EQ(Bounds.Left, 30);
  EXPECT_EQ(Bounds.Top, 40);
  // Only X given: Y stays centred.
  MessageDlgPos(u"Half", mtInformation, {mbOK}, 0, 50, -1);
  EXPECT_EQ(Bounds.Left, 50);
  // Centring puts half of the height left over on the screen above the form. The handler took the
  // bounds while the dialog was open, because the form is out of reach after the call.
  EXPECT_EQ(Bounds.Top, (Screen->Height() - Bounds.Height()) / 2);
  // The title belongs to the application and not to this test, so it is emptied again.
  Application->SetTitle(String());
}

TEST_F(Dialogs, InputQueryReturnsTheTypedTextAndCancelKeepsTheValue) {
  String Prompt;
  Answer({{u"InputQueryDialog", [&](TCustomForm* F) {
             EXPECT_EQ(F->Caption(), u"Rename");
             Prompt = Child<TLabel>(F, u"Prompt")->Caption();
             auto* E = Child<TEdit>(F, u"Edit");
             EXPECT_EQ(E->Text(), u"Old");
             // InjectText below relies on this: the dialog must open with the focus in its edit
             // for the typed characters to arrive there.
             EXPECT_TRUE(E->Focused());
             EXPECT_EQ(E->GetSelText(), u"Old");  // typing replaces the preset text
             InjectText(u"New name");
             Press(VK_RETURN);
           }}});
  String Value = u"Old";
  EXPECT_TRUE(InputQuery(u"Rename", u"&New name:", Value));
  EXPECT_EQ(Value, u"New name");
  // The prompt's caption keeps its ampersand.
  EXPECT_EQ(Prompt, u"&New name:");

  Answer({{u"InputQueryDialog", [&](TCustomForm*) {
             InjectText(u"discarded");
             Press(VK_ESCAPE);
           }}});
  Value = u"Kept";
  // One unbroken run of 120 letters offers no space to wrap at, so the dialog has to grow to show
  // it.
  const String LongPrompt(120, u'x');
  Integer EditW = 0;
  Answer({{u"InputQueryDialog", [&](TCustomForm* F) {
             EditW = Child<TEdit>(F, u"Edit")->Width();
             InjectText(u"discarded");
             Press(VK_ESCAPE);
           }}});
  // Value is passed by reference and written only when the query is accepted. The handler types
  // something else and then cancels, and the old value must survive.
  EXPECT_FALSE(InputQuery(u"Rename", LongPrompt, Value));
  EXPECT_GT(EditW, 500) << "the dialog widens for a long prompt";
  EXPECT_EQ(Value, u"Kept");
  // InputBox has no way to report a cancel, so it hands back the default it was given. The handler
  // set above answers this dialog as well.
  EXPECT_EQ(InputBox(u"Rename", u"Name:", u"Default"), u"Default");
}

TEST_F(Dialogs, MessageDialogPaintsToAPng) {
  Answer({{u"MessageDialog", [&](TCustomForm* F) {
             // Forces the painting to finish first, because the picture and the pixel checks below
             // read what is on the window now.
             F->Repaint();
             ProcessPendingMessages();
             ASSERT_TRUE(SaveWindowToPng(F->Handle(), u"dialogs_message.png"));
             auto* Img = Child<TImage>(F, u"Image");
             // This context starts at the top left of the client area, so the Left and Top of the
             // form's children can be used directly as pixel positions.
             HDC DC = GetDC(F->Handle());
             // The warning triangle's yellow inside the icon, the face colour beside it,
             // and the text's dark pixels in the label.
             EXPECT_EQ(GetPixel(DC, Img->Left() + 8, Img->Top() + 25), static_cast<COLORREF>(ColorToRGB(clYellow)));
             EXPECT_EQ(GetPixel(DC, Img->Left() + 2, Img->Top() + 2), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
             TControl* L = Child<TLabel>(F, u"Message");
             // Counts dark pixels. The mask keeps the top two bits of each colour channel, so a
             // pixel counts only when every channel is below 64: 0x3F3F3F does, 0x404040 does not.
             // A pixel that cannot be read comes back as all ones and is not counted.
             Integer Dark = 0;
             for (Integer Y = L->Top(); Y < L->Top() + L->Height(); ++Y)
               for (Integer X = L->Left(); X < L->Left() + L->Width(); ++X)
                 Dark += (GetPixel(DC, X, Y) & 0xC0C0C0) == 0;
             ReleaseDC(F->Handle(), DC);
             EXPECT_GT(Dark, 100);
             // Both lines are shown whole: the label is as wide as the longer one.
             TBitmap Measure;
             Measure.SetSize(1, 1);
             Measure.Canvas()->SetFont(L->Font());
             // Measured with the label's own font, so the check holds for any font size.
             EXPECT_GE(L->Width(), Measure.Canvas()->TextWidth(u"Delete some files first."));
             Press(VK_RETURN);
           }}});
  EXPECT_EQ(MessageDlg(u"The disk is almost full.\nDelete some files first.", mtWarning, mbOKCancel, 0), mrOk);
}

// ---- Open and save ------------------------------------------------------------------------------

class FileDialogs : public Dialogs {
 protected:
  // Builds a fresh folder for each test: two subfolders and five one-letter files. The upper-case
  // extension shows that masks ignore case, the leading dot marks a hidden file, and inner.txt is
  // seen only after entering Alpha.
  void SetUp() override {
    Dialogs::SetUp();
    // The process id keeps test programs that run at the same time out of each other's folders.
    Dir = ::testing::TempDir() + "dialogs_test_" + std::to_string(::getpid());
    // Clears what an earlier run with the same process id may have left, since the tests compare
    // complete listings.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir + "/Alpha");
    std::filesystem::create_directories(Dir + "/beta");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before a dialog lists them.
    for (const char* F : {"b.txt", "a.TXT", "c.pas", ".hidden.txt", "Alpha/inner.txt"}) std::ofstream(Dir + "/" + F) << "x";
    Root = Utf8ToString(Dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    Dialogs::TearDown();
  }
  // Returns the list as one comma-separated string, so order and content are compared together.
  // Folders and files are not told apart, and an empty list gives an empty string.
  static String Items(TCustomForm* F) {
    String S;
    TStrings* L = Child<TListBox>(F, u"FileList")->GetItems();
    for (Integer I = 0; I < L->Count(); ++I) S += (I ? u"," : u"") + L->Strings(I);
    return S;
  }
  // Clicks (or double-clicks) the file list's item at Index.
  static void ClickItem(TCustomForm* F, Integer Index, Boolean Double = false) {
    // Index counts the folders as well: in the test folder 0 is Alpha, 1 is beta and 2 is the
    // first file. The item's rectangle is relative to the list, while injected mouse input takes
    // screen positions, hence the conversion.
    auto* L = Child<TListBox>(F, u"FileList");
    TRect R = L->ItemRect(Index);
    TPoint P = L->ClientToScreen(Point(R.Left + 30, (R.Top + R.Bottom) / 2));
    InjectMouseMove(P.X, P.Y);
    if (Double)
      InjectDoubleClick(P.X, P.Y);
    else
      InjectClick(P.X, P.Y);
    ProcessPendingMessages();
  }
  // The same path twice: Dir in UTF-8 for the standard library's file calls, Root as a String for
  // the dialogs and the expected results.
  std::string Dir;
  String Root;
};

TEST_F(FileDialogs, OpenListsFiltersNavigatesAndReturnsTheTypedFile) {
  TOpenDialog D(nullptr);
  D.SetInitialDir(Root);
  D.SetFilter(u"Text files (*.txt)|*.txt|Pascal (*.pas)|*.pas|All files|*.*");
  D.SetFilterIndex(0);  // out of range: the first filter
  // Adds to the default options instead of replacing them, because the sizing checks further down
  // need the default ofEnableSizing. ofNoChangeDir keeps the process in its own current folder.
  D.SetOptions(D.GetOptions() + TOpenOptions{ofNoChangeDir, ofFileMustExist});
  std::vector<String> Folders;
  // Records the folder at the moment of each event. The full sequence is compared after the dialog
  // has closed.
  D.OnFolderChange = OnNotify([&](TObject*) { Folders.push_back(D.CurrentFolder()); });
  Answer({{u"OpenDialog", [&](TCustomForm* F) {
             EXPECT_EQ(F->Caption(), u"Open");
             // Folders first, then the files of the first filter; hidden files left out.
             EXPECT_EQ(Items(F), u"Alpha,beta,a.TXT,b.txt");
             // The next file type, chosen with the keyboard in its combo box.
             auto* Type = Child<TComboBox>(F, u"FileTypeCombo");
             Type->SetFocus();
             // Moves from the first filter to the second, and the list is refilled without the
             // dialog being accepted. The folders stay, since a filter applies to files only.
             Press(VK_DOWN);
             EXPECT_EQ(D.GetFilterIndex(), 2);
             EXPECT_EQ(Items(F), u"Alpha,beta,c.pas");
             Press(VK_DOWN);
             // The third filter, *.*, adds the Pascal file but still not the hidden one.
             EXPECT_EQ(Items(F), u"Alpha,beta,a.TXT,b.txt,c.pas");
             // Into a folder by double click, a mask typed as the name, then up again.
             ClickItem(F, 0, true);
             EXPECT_EQ(D.CurrentFolder(), Root + u"/Alpha");
             EXPECT_EQ(Items(F), u"inner.txt");
             EXPECT_EQ(Child<TComboBox>(F, u"FolderCombo")->Text(), Root + u"/Alpha");
             // A name with a wildcard is taken as a filter for the list, not as a file to open.
             // Alpha holds only inner.txt, so nothing is left to show.
             TypeInto(Child<TEdit>(F, u"FileNameEdit"), u"*.pas");
             Press(VK_RETURN);
             EXPECT_EQ(Items(F), u"");
             ClickCentre(Child<TButton>(F, u"UpButton"));
             EXPECT_EQ(D.CurrentFolder(), Root);
             // A typed folder name opens it; Backspace in the list goes up.
             TypeInto(Child<TEdit>(F, u"FileNameEdit"), u"beta");
             Press(VK_RETURN);
             EXPECT_EQ(D.CurrentFolder(), Root + u"/beta");
             Child<TListBox>(F, u"FileList")->SetFocus();
             Press(VK_BACK);
             EXPECT_EQ(D.CurrentFolder(), Root);
             // Tab from the name goes to the file type.
             Child<TEdit>(F, u"FileNameEdit")->SetFocus();
             Press(VK_TAB);
             EXPECT_TRUE(Child<TComboBox>(F, u"FileTypeCombo")->Focused());
             // The dialog sizes (ofEnableSizing by default): the list takes the growth,
             // the buttons keep to the right and bottom; it never shrinks below its size.
             auto* List = Child<TListBox>(F, u"FileList");
             auto* Ok = Child<TButton>(F, u"OKButton");
             // Copies of the opening positions, against which both the growth and the later return
             // to the smallest size are measured.
             const TRect L0 = List->BoundsRect(), O0 = Ok->BoundsRect();
             F->SetBounds(F->Left(), F->Top(), F->Width() + 100, F->Height() + 60);
             EXPECT_EQ(List->Width(), L0.Width() + 100);
             EXPECT_EQ(List->Height(), L0.Height() + 60);
             EXPECT_EQ(Ok->Left(), O0.Left + 100);
             EXPECT_EQ(Ok->Top(), O0.Top + 60);
             F->SetBounds(F->Left(), F->Top(), 100, 100);
             EXPECT_EQ(List->BoundsRect(), L0);
             // A name typed into the edit, accepted with Enter.
             TypeInto(Child<TEdit>(F, u"FileNameEdit"), u"b.txt");
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(D.GetFileName(), Root + u"/b.txt");
  ASSERT_EQ(D.GetFiles()->Count(), 1);
  EXPECT_EQ(D.GetFiles()->Strings(0), Root + u"/b.txt");
  // One entry for opening in the root, then one for each move: into Alpha, up, into beta, up.
  // Changing the file type and typing a mask add none.
  EXPECT_EQ(Folders, (std::vector<String>{Root, Root + u"/Alpha", Root, Root + u"/beta", Root}));
  EXPECT_EQ(D.DialogForm(), nullptr);
}

TEST_F(FileDialogs, OpenRefusesAMissingFileOrFolderAndCancelLeavesTheName) {
  TOpenDialog D(nullptr);
  D.SetInitialDir(Root);
  D.SetFileName(u"previous.txt");
  // This replaces the default options completely, unlike the test before.
  D.SetOptions({ofNoChangeDir, ofFileMustExist});
  // With this style the name field is a combo box, though its component name is still
  // FileNameEdit, and the history list supplies its items.
  D.SetFileEditStyle(fsComboBox);
  D.GetHistoryList()->Add(Root + u"/b.txt");
  std::vector<String> Warnings;
  Answer({{u"OpenDialog", [&](TCustomForm* F) {
             auto* Name = Child<TComboBox>(F, u"FileNameEdit");
             EXPECT_EQ(Name->Text(), u"previous.txt");
             EXPECT_EQ(Name->GetItems()->Count(), 1);
             TypeInto(Name, u"missing.txt");
             // The warning opens and is answered by the MessageDialog handler within this call, so
             // Warnings already holds its text below.
             Press(VK_RETURN);
             EXPECT_TRUE(F->Visible()) << "the dialog stays open after the warning";
             EXPECT_EQ(Warnings.back(), Root + u"/missing.txt\nFile not found.\nCheck the file name and try again.");
             // A listed folder removed meanwhile: a warning, and the dialog stays where it is.
             std::filesystem::remove_all(Dir + "/beta");
             // The list still shows beta at index 1, because it was filled before the folder was
             // deleted. The missing folder is noticed only on entering it.
             ClickItem(F, 1, true);
             EXPECT_EQ(Warnings.back(), Root + u"/beta\nThe folder does not exist.");
             EXPECT_EQ(D.CurrentFolder(), Root);
             Press(VK_ESCAPE);
           }},
          {u"MessageDialog", [&](TCustomForm* F) {
             Warnings.push_back(Child<TLabel>(F, u"Message")->Caption());
             Press(VK_RETURN);
           }}});
  EXPECT_FALSE(D.Execute());
  EXPECT_EQ(Warnings.size(), 2u);
  // The name set before Execute is still there, not the "missing.txt" typed in between.
  EXPECT_EQ(D.GetFileName(), u"previous.txt");
}

TEST_F(FileDialogs, SaveAsksBeforeReplacingAnExistingFile) {
  TSaveDialog D(nullptr);
  D.SetInitialDir(Root);
  // Turns the typed "b" into "b.txt", which exists, so the question has to be asked about the
  // completed name.
  D.SetDefaultExt(u"txt");
  D.SetOptions({ofNoChangeDir, ofOverwritePrompt});
  std::vector<String> Prompts;
  Integer Tries = 0;
  Answer({{u"SaveDialog", [&](TCustomForm* F) {
             EXPECT_EQ(F->Caption(), u"Save As");
             TypeInto(Child<TEdit>(F, u"FileNameEdit"), u"b");
             Press(VK_RETURN);  // answered No: still open
             // No modal result yet means that No only returned to the dialog, with the typed name
             // still in place for the next Enter.
             EXPECT_EQ(F->ModalResult(), mrNone);
             Press(VK_RETURN);  // answered Yes
           }},
          {u"MessageDialog", [&](TCustomForm* F) {
             Prompts.push_back(Child<TLabel>(F, u"Message")->Caption());
             EXPECT_EQ(ButtonsOf(F), u"&Yes*,&No^");
             // The first question is answered with Escape, which is No here, and the second with
             // Enter, which is Yes.
             Press(++Tries == 1 ? VK_ESCAPE : VK_RETURN);
           }}});
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(D.GetFileName(), Root + u"/b.txt");
  ASSERT_EQ(Prompts.size(), 2u);
  EXPECT_EQ(Prompts[0], Root + u"/b.txt already exists.\nDo you want to replace it?");

  // A new name is taken without a question.
  Prompts.clear();
  // This set has no handler for MessageDialog, so a question would also fail as an unexpected
  // dialog.
  Answer({{u"SaveDialog", [&](TCustomForm* F) {
             TypeInto(Child<TEdit>(F, u"FileNameEdit"), u"new");
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(D.GetFileName(), Root + u"/new.txt");
  EXPECT_TRUE(Prompts.empty());
}

TEST_F(FileDialogs, OptionsDecideWhatANameNeeds) {
  // Each row turns on at most one option. Saving into a missing folder is refused even with none
  // set, while opening a missing file is accepted unless an option objects.
  struct Case {
    const char* What;
    Boolean Save;
    TOpenOptions Options;
    const char16_t* Typed;
    const char16_t* Asked;  // the message shown, after the full path ("" for none)
    Boolean Accepted;       // the message is answered with Enter, then Escape ends a dialog still open
  } Cases[] = {
      {"missing folder", false, {ofPathMustExist}, u"nodir/x.txt", u"\nPath does not exist.\nCheck the path and try again.",
       false},
      {"save into a missing folder", true, {}, u"nodir/x.txt", u"\nPath does not exist.\nCheck the path and try again.",
       false},
      {"create prompt", false, {ofCreatePrompt}, u"fresh.txt", u" does not exist.\nDo you want to create it?", true},
      {"no prompt", false, {}, u"fresh.txt", u"", true},
      {"hidden files listed", false, {ofForceShowHidden}, u".hidden.txt", u"", true},
  };
  for (const Case& C : Cases) {
    // Both kinds are run through the open dialog's interface, and the form's name in the handler
    // map follows the kind.
    std::unique_ptr<TOpenDialog> D(C.Save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
    D->SetInitialDir(Root);
    D->SetOptions(C.Options + TOpenOptions{ofNoChangeDir, ofHideReadOnly});
    String Asked, Listed;
    Answer({{C.Save ? u"SaveDialog" : u"OpenDialog", [&](TCustomForm* F) {
               Listed = Items(F);
               TypeInto(Child<TEdit>(F, u"FileNameEdit"), C.Typed);
               Press(VK_RETURN);
               // A refused name leaves the dialog open without a result, so Escape is needed to
               // let Execute return false. An accepted one is already closing and gets no further
               // key.
               if (F->ModalResult() == mrNone) Press(VK_ESCAPE);
             }},
            {u"MessageDialog", [&](TCustomForm* F) {
               Asked = Child<TLabel>(F, u"Message")->Caption();
               Press(VK_RETURN);
             }}});
    EXPECT_EQ(D->Execute(), C.Accepted) << C.What;
    // An empty Asked means that no message may appear. Otherwise the text starts with the full
    // path, as in Root + "/fresh.txt does not exist." and the question on the next line.
    EXPECT_EQ(Asked, *C.Asked ? Root + u"/" + C.Typed + C.Asked : String()) << C.What;
    if (C.Accepted) {
      EXPECT_EQ(D->GetFileName(), Root + u"/" + C.Typed) << C.What;
    }
    // The hidden file must be listed exactly when the option is set, so the other rows check that
    // it stays out.
    EXPECT_EQ(Listed.find(u".hidden") != String::npos, C.Options.Contains(ofForceShowHidden)) << C.What;
  }
  // The extension differs from the default one: the option says so afterwards.
  TSaveDialog S(nullptr);
  S.SetInitialDir(Root);
  S.SetDefaultExt(u"txt");
  S.SetOptions({ofNoChangeDir});
  Answer({{u"SaveDialog", [&](TCustomForm* F) {
             TypeInto(Child<TEdit>(F, u"FileNameEdit"), u"unit.pas");
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(S.Execute());
  // An extension typed by the user is kept: the result is unit.pas, without the default one
  // appended.
  EXPECT_EQ(S.GetFileName(), Root + u"/unit.pas");
  EXPECT_TRUE(S.GetOptions().Contains(ofExtensionDifferent));
  // Without ofNoChangeDir the current folder becomes the dialog's.
  const String Cwd = GetCurrentDir();
  TOpenDialog O(nullptr);
  O.SetInitialDir(Root + u"/Alpha");
  Answer({{u"OpenDialog", [&](TCustomForm* F) {
             TypeInto(Child<TEdit>(F, u"FileNameEdit"), u"inner.txt");
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(O.Execute());
  EXPECT_EQ(GetCurrentDir(), Root + u"/Alpha");
  SetCurrentDir(Cwd);
}

TEST_F(FileDialogs, MultiSelectFillsFiles) {
  TOpenDialog D(nullptr);
  D.SetInitialDir(Root);
  D.SetOptions({ofNoChangeDir, ofAllowMultiSelect, ofFileMustExist, ofHideReadOnly});
  D.SetFilterIndex(9);  // no filter at all: every file, whatever the index says
  String Typed;
  Answer({{u"OpenDialog", [&](TCustomForm* F) {
             EXPECT_EQ(Items(F), u"Alpha,beta,a.TXT,b.txt,c.pas");
             EXPECT_FALSE(Child<TComboBox>(F, u"FileTypeCombo")->Enabled());
             ClickItem(F, 2);  // a.TXT
             // With Shift held, the second click extends the selection from a.TXT to b.txt.
             // ClickItem pumps the messages itself, so the click is handled while the key is still
             // down.
             InjectKeyDown(VK_SHIFT);
             ClickItem(F, 3);  // b.txt
             InjectKeyUp(VK_SHIFT);
             // Read before OK is clicked, since the form and its edit are only within reach while
             // the dialog runs.
             Typed = Child<TEdit>(F, u"FileNameEdit")->Text();
             ClickCentre(Child<TButton>(F, u"OKButton"));
           }}});
  ASSERT_TRUE(D.Execute());
  // Several names share one edit, each in quotes with a space between. On OK they come back as
  // separate full paths, and GetFileName gives the first.
  EXPECT_EQ(Typed, u"\"a.TXT\" \"b.txt\"");
  ASSERT_EQ(D.GetFiles()->Count(), 2);
  EXPECT_EQ(D.GetFiles()->Strings(0), Root + u"/a.TXT");
  EXPECT_EQ(D.GetFiles()->Strings(1), Root + u"/b.txt");
  EXPECT_EQ(D.GetFileName(), Root + u"/a.TXT");
}

TEST_F(FileDialogs, PictureDialogPreviewsTheChosenPicture) {
  TBitmap B;
  // The odd size makes the preview's caption recognisable: 4 wide and 3 high must read "4 x 3".
  B.SetSize(4, 3);
  B.SaveToFile(Root + u"/dot.bmp");
  TOpenPictureDialog D(nullptr);
  D.SetInitialDir(Root);
  D.SetOptions(D.GetOptions() + TOpenOptions{ofNoChangeDir});
  EXPECT_NE(D.GetFilter().find(u"*.bmp"), String::npos);
  String Before, After;
  Answer({{u"OpenDialog", [&](TCustomForm* F) {
             // The default picture filter hides the text and Pascal files, which puts the bitmap
             // at index 2, after the two folders.
             EXPECT_EQ(Items(F), u"Alpha,beta,dot.bmp");
             Before = D.PreviewLabel()->Caption();
             ClickItem(F, 2);
             After = D.PreviewLabel()->Caption();
             EXPECT_GT(D.PreviewLabel()->Width(), 100) << "the caption's label keeps its width";
             EXPECT_EQ(D.PreviewImage()->Picture()->Width(), 4);
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(Before, u"(None)");
  EXPECT_EQ(After, u"4 x 3");
  EXPECT_EQ(D.GetFiles()->Count(), 1);
  EXPECT_EQ(D.GetFileName(), Root + u"/dot.bmp");
  // The preview controls exist only while the dialog is open, which is why the captions were
  // copied in the handler.
  EXPECT_EQ(D.PreviewImage(), nullptr);
}

TEST(DialogFilters, ParseAndMatch) {
  // Parts alternate between description and masks, and masks are split at semicolons with the
  // blanks removed. A last description without masks gets "*", which matches everything.
  auto F = ParseFileFilter(u"Text (*.txt)|*.txt; *.text|Odd");
  ASSERT_EQ(F.size(), 2u);
  EXPECT_EQ(F[0].Masks, (std::vector<String>{u"*.txt", u"*.text"}));
  EXPECT_EQ(F[1].Description, u"Odd");
  EXPECT_EQ(F[1].Masks, (std::vector<String>{u"*"}));
  EXPECT_TRUE(ParseFileFilter(u"").empty());
  // A mask must cover the whole name, so "a.txt.bak" fails "*.txt", and a question mark needs
  // exactly one character. "*.*" is special in that it also takes a name without a dot. The rows
  // of a's make the stars give characters back: four a's fit "*a*a*a*a", three do not.
  struct Case {
    const char16_t* Name;
    const char16_t* Mask;
    bool Match;
  } Cases[] = {{u"A.TXT", u"*.txt", true},   {u"a.txt.bak", u"*.txt", false}, {u"abc", u"a?c", true},
               {u"ac", u"a?c", false},       {u"noext", u"*.*", true},        {u"x.tar.gz", u"*.*z", true},
               {u"aaaa", u"*a*a*a*a", true}, {u"aaa", u"*a*a*a*a", false}};
  for (const Case& C : Cases) EXPECT_EQ(MatchesFileMask(C.Name, C.Mask), C.Match) << StringToUtf8(C.Name);
}

// ---- Find and replace ------------------------------------------------------------------------------

TEST_F(Dialogs, FindDialogFiresOnFindWithTheOptionsSet) {
  TFindDialog D(nullptr);
  D.SetFindText(u"old");
  std::vector<String> Found;
  TFindOptions Last;
  // Text and options are read inside the event, which shows that the dialog has updated them
  // before calling the handler.
  D.OnFind = OnNotify([&](TObject*) {
    Found.push_back(D.GetFindText());
    Last = D.GetOptions();
  });
  Integer Closed = 0;
  D.OnClose = OnNotify([&](TObject*) { ++Closed; });
  EXPECT_TRUE(D.Execute());
  TForm* F = D.DialogForm();
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->Visible());
  auto* Edit = Child<TEdit>(F, u"FindEdit");
  EXPECT_EQ(Edit->Text(), u"old");
  TypeInto(Edit, u"needle");
  ClickCentre(Child<TCheckBox>(F, u"MatchCaseCheck"));
  ClickCentre(Child<TRadioButton>(F, u"UpRadio"));
  ClickCentre(Child<TButton>(F, u"FindButton"));
  ASSERT_EQ(Found, std::vector<String>{u"needle"});
  EXPECT_TRUE(Last.Contains(frFindNext));
  EXPECT_TRUE(Last.Contains(frMatchCase));
  EXPECT_FALSE(Last.Contains(frDown));
  EXPECT_FALSE(Last.Contains(frWholeWord));
  // Enter in the edit is Find Next again; an empty text disables it.
  Edit->SetFocus();
  Press(VK_RETURN);
  EXPECT_EQ(Found.size(), 2u);
  // Typing an empty text only selects what is there; the Backspace that follows deletes it.
  TypeInto(Edit, String());
  Press(VK_BACK);
  EXPECT_FALSE(Child<TButton>(F, u"FindButton")->Enabled());
  // Escape closes the modeless dialog; it opens again where it was left.
  F->SetBounds(70, 80, F->Width(), F->Height());
  Press(VK_ESCAPE);
  EXPECT_EQ(D.DialogForm(), nullptr);
  EXPECT_EQ(Closed, 1);
  // Closing may already have freed the form, so its visibility is read only if the object is still
  // alive.
  EXPECT_FALSE(IsLiveObject(F) && F->Visible());
  // The second Execute must bring back the position and the search text although the first form is
  // closed. Both therefore have to be kept by the dialog component.
  D.Execute();
  EXPECT_EQ(D.DialogForm()->Left(), 70);
  EXPECT_EQ(D.GetTop(), 80);
  EXPECT_EQ(Child<TEdit>(D.DialogForm(), u"FindEdit")->Text(), u"needle");
}

// Hiding leaves a control enabled but invisible, and disabling leaves it visible. The direction
// group differs: with frHideUpDown it is not on the form at all.
TEST_F(Dialogs, FindOptionsHideAndDisableTheirControls) {
  struct Case {
    TFindOption Option;
    const char16_t* Control;
    Boolean Visible, Enabled;
  } Cases[] = {{frHideMatchCase, u"MatchCaseCheck", false, true}, {frDisableMatchCase, u"MatchCaseCheck", true, false},
               {frHideWholeWord, u"WholeWordCheck", false, true}, {frDisableWholeWord, u"WholeWordCheck", true, false},
               {frDisableUpDown, u"DirectionGroup", true, false}, {frWholeWord, u"WholeWordCheck", true, true}};
  for (const Case& C : Cases) {
    // A new dialog for each case, so that no option or open form carries over to the next.
    TFindDialog D(nullptr);
    D.SetOptions({frDown, C.Option});
    D.Execute();
    auto* Ctl = Child<TControl>(D.DialogForm(), C.Control);
    EXPECT_EQ(Ctl->Visible(), C.Visible) << StringToUtf8(C.Control);
    EXPECT_EQ(Ctl->Enabled(), C.Enabled) << StringToUtf8(C.Control);
    if (C.Option == frWholeWord) {
      EXPECT_TRUE(static_cast<TCheckBox*>(Ctl)->GetChecked());
    }
  }
  TFindDialog D(nullptr);
  D.SetOptions({frHideUpDown});
  D.Execute();
  EXPECT_EQ(D.DialogForm()->FindComponent(u"DirectionGroup"), nullptr);
}

TEST_F(Dialogs, ReplaceDialogFiresOnReplaceForOneAndForAll) {
  TReplaceDialog D(nullptr);
  std::vector<std::pair<String, TFindOptions>> Log;
  // Each entry copies the options at the time of the event, because the next button press changes
  // them.
  D.OnReplace = OnNotify([&](TObject*) { Log.push_back({D.GetFindText() + u"->" + D.GetReplaceText(), D.GetOptions()}); });
  D.OnFind = OnNotify([&](TObject*) { Log.push_back({u"find", D.GetOptions()}); });
  D.SetPosition(Point(40, 50));
  D.Execute();
  TForm* F = D.DialogForm();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Left(), 40);
  EXPECT_EQ(F->FindComponent(u"DirectionGroup"), nullptr);
  TypeInto(Child<TEdit>(F, u"FindEdit"), u"a");
  TypeInto(Child<TEdit>(F, u"ReplaceEdit"), u"b");
  ClickCentre(Child<TCheckBox>(F, u"WholeWordCheck"));
  ClickCentre(Child<TButton>(F, u"ReplaceButton"));
  ClickCentre(Child<TButton>(F, u"ReplaceAllButton"));
  ClickCentre(Child<TButton>(F, u"FindButton"));
  // One entry for each of the three clicks. The checks below see that the flag of the pressed
  // button replaces the one before it, while the whole-word choice stays set.
  ASSERT_EQ(Log.size(), 3u);
  EXPECT_EQ(Log[0].first, u"a->b");
  EXPECT_TRUE(Log[0].second.Contains(frReplace) && !Log[0].second.Contains(frReplaceAll));
  EXPECT_TRUE(Log[0].second.Contains(frWholeWord));
  EXPECT_TRUE(Log[1].second.Contains(frReplaceAll) && !Log[1].second.Contains(frReplace));
  EXPECT_TRUE(Log[2].second.Contains(frFindNext) && !Log[2].second.Contains(frReplaceAll));
  D.CloseDialog();
  ProcessPendingMessages();
  EXPECT_EQ(D.DialogForm(), nullptr);
  // The position outlives the form and is still readable from the component.
  EXPECT_EQ(D.GetLeft(), 40);
}

// ---- Font, colour, print ---------------------------------------------------------------------------

TEST_F(Dialogs, FontDialogTakesStyleSizeAndEffectsAndRefusesABadSize) {
  TFontDialog D(nullptr);
  D.GetFont()->SetName(u"DejaVu Sans");
  D.GetFont()->SetSize(10);
  Integer Warnings = 0;
  Answer({{u"FontDialog", [&](TCustomForm* F) {
             auto* Styles = Child<TListBox>(F, u"FontStyleList");
             // The first style is selected for a plain font. The fourth, index 3, is bold italic,
             // as the style set at the end shows.
             EXPECT_EQ(Styles->GetItemIndex(), 0);
             TRect R = Styles->ItemRect(3);
             Click(Styles, R.Left + 10, (R.Top + R.Bottom) / 2);
             ClickCentre(Child<TCheckBox>(F, u"UnderlineCheck"));
             TypeInto(Child<TEdit>(F, u"FontSizeEdit"), u"abc");
             Press(VK_RETURN);
             // Text that is not a number costs one warning and leaves the dialog open. The sample
             // then follows a valid size as it is typed, before Enter accepts it.
             EXPECT_EQ(F->ModalResult(), mrNone);
             TypeInto(Child<TEdit>(F, u"FontSizeEdit"), u"14");
             EXPECT_EQ(Child<TLabel>(F, u"SampleLabel")->Font()->GetSize(), 14) << "the sample follows";
             Press(VK_RETURN);
           }},
          {u"MessageDialog", [&](TCustomForm*) {
             ++Warnings;
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(Warnings, 1);
  EXPECT_EQ(D.GetFont()->GetSize(), 14);
  EXPECT_EQ(D.GetFont()->GetStyle(), (TFontStyles{fsBold, fsItalic, fsUnderline}));
  EXPECT_EQ(D.GetFont()->GetName(), u"DejaVu Sans");
}

TEST_F(Dialogs, FontDialogListsOnlyFixedPitchFamiliesWhenAsked) {
  TFontDialog D(nullptr);
  D.SetOptions({fdFixedPitchOnly});
  std::vector<String> Listed;
  Answer({{u"FontDialog", [&](TCustomForm* F) {
             TStrings* Names = Child<TListBox>(F, u"FontNameList")->GetItems();
             for (Integer I = 0; I < Names->Count(); ++I) Listed.push_back(Names->Strings(I));
             // The options contain no fdEffects, so the group with the effects is not created.
             EXPECT_EQ(F->FindComponent(u"EffectsGroup"), nullptr);
             Press(VK_ESCAPE);
           }}});
  EXPECT_FALSE(D.Execute());
  // Stops here on an empty list, as the loop below would otherwise pass without checking a single
  // family.
  ASSERT_FALSE(Listed.empty());
  TBitmap B;
  B.SetSize(1, 1);
  for (const String& Family : Listed) {
    B.Canvas()->Font()->SetName(Family);
    // In a fixed-pitch font the narrowest and the widest letters take the same room, so four of
    // each must measure the same.
    EXPECT_EQ(B.Canvas()->TextWidth(u"iiii"), B.Canvas()->TextWidth(u"WWWW")) << StringToUtf8(Family);
  }
  // The dialog runs once at a time: Execute while it is open is refused.
  TColorDialog C(nullptr);
  Boolean Refused = false;
  // OnShow runs inside the outer Execute, which makes this a nested call on the same dialog. The
  // exception is caught here so that the outer dialog carries on and can be cancelled.
  C.OnShow = OnNotify([&](TObject*) {
    try {
      C.Execute();
    } catch (const EInvalidOperation&) {
      Refused = true;
    }
  });
  Answer({{u"ColorDialog", [&](TCustomForm*) { Press(VK_ESCAPE); }}});
  EXPECT_FALSE(C.Execute());
  EXPECT_TRUE(Refused);
}

TEST_F(Dialogs, ColorDialogPicksABasicCellAndKeepsCustomColours) {
  TColorDialog D(nullptr);
  D.GetCustomColors()->Add(u"ColorB=00FF00");
  Answer({{u"ColorDialog", [&](TCustomForm* F) {
             auto* Red = Child<TEdit>(F, u"RedEdit");
             EXPECT_FALSE(Red->Visible());
             // The width before the custom part is unfolded; the form must be wider afterwards,
             // with the number edits now visible.
             const Integer Narrow = F->ClientWidth();
             ClickCentre(Child<TButton>(F, u"DefineButton"));
             EXPECT_TRUE(Red->Visible());
             EXPECT_GT(F->ClientWidth(), Narrow);
             EXPECT_FALSE(Child<TButton>(F, u"DefineButton")->Enabled());
             auto* Grid = Child<TControl>(F, u"BasicColors");
             // Cells are 24 by 20 pixels, so the point (12, 30) is the middle of the first cell in
             // the second row.
             Click(Grid, 24 * 0 + 12, 20 * 1 + 10);  // row 2, column 1: pure red
             EXPECT_EQ(Red->Text(), u"255");
             // The arrow keys move the choice to the neighbouring cell and the number edits follow
             // at once. Going back left makes red the final colour again.
             Press(VK_RIGHT);  // yellow
             EXPECT_EQ(Child<TEdit>(F, u"GreenEdit")->Text(), u"255");
             Press(VK_LEFT);
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(ColorToRGB(D.GetColor()), ColorToRGB(clRed));
  EXPECT_EQ(D.GetCustomColors()->Values(u"ColorB"), u"00FF00");
  // The dialog fills the list up to ColorP with white for the slots nobody set, and the entry
  // supplied beforehand keeps its value.
  EXPECT_EQ(D.GetCustomColors()->Values(u"ColorP"), u"FFFFFF");
}

TEST_F(Dialogs, PrintDialogChecksThePageRange) {
  TPrintDialog D(nullptr);
  // Without poSelection the Selection choice is disabled, while page numbers can be chosen.
  D.SetOptions({poPageNums});
  D.SetMinPage(1);
  D.SetMaxPage(10);
  String Warning;
  Answer({{u"PrintDialog", [&](TCustomForm* F) {
             EXPECT_EQ(Child<TComboBox>(F, u"PrinterCombo")->Text(), u"Default printer");
             EXPECT_FALSE(Child<TRadioButton>(F, u"SelectionRadio")->Enabled());
             ClickCentre(Child<TRadioButton>(F, u"PagesRadio"));
             TypeInto(Child<TEdit>(F, u"FromEdit"), u"2");
             TypeInto(Child<TEdit>(F, u"ToEdit"), u"20");
             // Page 20 lies above the maximum of 10, so the dialog warns and stays open. The lower
             // limit in the message is the 2 entered as first page, not the minimum page 1.
             Press(VK_RETURN);
             TypeInto(Child<TEdit>(F, u"ToEdit"), u"5");
             // Copies by the up-down's arrow, then typed.
             auto* Spin = Child<TControl>(F, u"CopiesUpDown");
             // Three pixels from the top lies on the upper arrow, which raises the copies from 1
             // to 2. The number typed afterwards wins.
             Click(Spin, Spin->Width() / 2, 3);
             EXPECT_EQ(Child<TEdit>(F, u"CopiesEdit")->Text(), u"2");
             TypeInto(Child<TEdit>(F, u"CopiesEdit"), u"3");
             Press(VK_RETURN);
           }},
          {u"MessageDialog", [&](TCustomForm* F) {
             Warning = Child<TLabel>(F, u"Message")->Caption();
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(Warning, u"Enter a number from 2 to 10.");
  EXPECT_EQ(D.GetPrintRange(), prPageNums);
  EXPECT_EQ(D.GetFromPage(), 2);
  EXPECT_EQ(D.GetToPage(), 5);
  EXPECT_EQ(D.GetCopies(), 3);

  TPrinterSetupDialog S(nullptr);
  Answer({{u"PrinterSetupDialog", [&](TCustomForm* F) {
             auto* Orientation = Child<TRadioGroup>(F, u"OrientationGroup");
             // Picks the second choice of the group; the result is its index, 1.
             ClickCentre(Orientation->Buttons(1));
             Press(VK_RETURN);
           }}});
  ASSERT_TRUE(S.Execute());
  EXPECT_EQ(S.Orientation, 1);
}

// ---- Streaming --------------------------------------------------------------------------------------

TEST_F(Dialogs, EveryDialogClassRoundTripsThroughTheFormStream) {
  // A form does not stream its non-visual components yet; a data module does.
  auto* Root = new TDataModule(nullptr, 0);
  Root->SetName(u"DialogHost");
  // Names the dialog, since the stream writes each one as "object Name: Class". It returns the
  // base type, and the callers cast back to the class they have just created.
  auto Make = [&](TCommonDialog* D, const char16_t* Name) {
    D->SetName(Name);
    return D;
  };
  auto* Open = static_cast<TOpenDialog*>(Make(new TOpenDialog(Root), u"OpenDialog1"));
  Open->SetFilter(u"Text|*.txt");
  Open->SetFilterIndex(2);
  Open->SetTitle(u"Pick one");
  Open->SetDefaultExt(u"txt");
  Open->SetInitialDir(u"/tmp");
  Open->SetFileName(u"a.txt");
  // The set is given in the other order here than in the expected text: the stream writes the
  // members in a fixed order, not in the order they were listed.
  Open->SetOptions({ofFileMustExist, ofAllowMultiSelect});
  Open->SetHelpContext(7);
  auto* Save = static_cast<TSaveDialog*>(Make(new TSaveDialog(Root), u"SaveDialog1"));
  Save->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
  auto* Pic = static_cast<TOpenPictureDialog*>(Make(new TOpenPictureDialog(Root), u"OpenPictureDialog1"));
  Pic->SetFilter(u"Bitmaps|*.bmp");
  Make(new TSavePictureDialog(Root), u"SavePictureDialog1");
  auto* Font = static_cast<TFontDialog*>(Make(new TFontDialog(Root), u"FontDialog1"));
  Font->GetFont()->SetName(u"Courier New");
  Font->SetMaxFontSize(20);
  Font->SetOptions({fdEffects, fdLimitSize});
  auto* Colour = static_cast<TColorDialog*>(Make(new TColorDialog(Root), u"ColorDialog1"));
  Colour->SetColor(clRed);
  Colour->GetCustomColors()->Add(u"ColorA=0000FF");
  Colour->SetOptions({cdFullOpen});
  auto* Find = static_cast<TFindDialog*>(Make(new TFindDialog(Root), u"FindDialog1"));
  Find->SetFindText(u"needle");
  Find->SetOptions({frDown, frMatchCase});
  auto* Replace = static_cast<TReplaceDialog*>(Make(new TReplaceDialog(Root), u"ReplaceDialog1"));
  Replace->SetReplaceText(u"thread");
  auto* Print = static_cast<TPrintDialog*>(Make(new TPrintDialog(Root), u"PrintDialog1"));
  Print->SetCopies(2);
  Print->SetMaxPage(9);
  Print->SetPrintRange(prPageNums);
  Print->SetOptions({poPageNums, poSelection});
  Print->SetCollate(true);
  Make(new TPrinterSetupDialog(Root), u"PrinterSetupDialog1");
  // Each string is a piece of the stream's text that has to appear, covering the properties
  // changed above.
  ExpectRoundTrip(Root, {"object OpenDialog1: TOpenDialog",
                         "DefaultExt = 'txt'",
                         "FileName = 'a.txt'",
                         "Filter = 'Text|*.txt'",
                         "FilterIndex = 2",
                         "InitialDir = '/tmp'",
                         "Options = [ofAllowMultiSelect, ofFileMustExist]",
                         "Title = 'Pick one'",
                         "HelpContext = 7",
                         "object SaveDialog1: TSaveDialog",
                         "Options = [ofOverwritePrompt, ofHideReadOnly, ofEnableSizing]",
                         "object OpenPictureDialog1: TOpenPictureDialog",
                         "Filter = 'Bitmaps|*.bmp'",
                         "object SavePictureDialog1: TSavePictureDialog",
                         "Font.Name = 'Courier New'",
                         "MaxFontSize = 20",
                         "Options = [fdEffects, fdLimitSize]",
                         "Color = clRed",
                         "'ColorA=0000FF')",
                         "Options = [cdFullOpen]",
                         "FindText = 'needle'",
                         "Options = [frDown, frMatchCase]",
                         "object ReplaceDialog1: TReplaceDialog",
                         "ReplaceText = 'thread'",
                         "Collate = True",
                         "Copies = 2",
                         "MaxPage = 9",
                         "Options = [poPageNums, poSelection]",
                         "PrintRange = prPageNums",
                         "object PrinterSetupDialog1: TPrinterSetupDialog"});
  // Defaults are not written.
  const std::string Text = FormStreamText(Root);
  const auto SaveAt = Text.find("object SavePictureDialog1");
  // SavePictureDialog1 was left at its defaults. If the first "Options" after it is also the first
  // one after FontDialog1, which comes later, then the picture dialog wrote none of its own.
  EXPECT_EQ(Text.find("Options", SaveAt), Text.find("Options", Text.find("object FontDialog1")));
  // The data module owns all the dialogs created above, so this frees them too.
  delete Root;
}

}  // namespace
