// The masked edit: masks laid out as edit text and value, typing that fills
// positions and steps over literals, Backspace and Delete that keep the mask,
// Escape, validation when the focus leaves, a picture and a form stream round trip.
#include <gtest/gtest.h>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/Mask.h"
#include "tests/platform/gui/ControlGallery.h"
#include "tests/platform/gui/GuiTestControls.h"

namespace {

// One row of the table: a mask, the value put into it, and the two texts that come out. The mask
// has three parts split by semicolons: the pattern, 1 or 0 for literals kept in Text or not, and
// the character shown at empty positions.
struct TMaskCase {
  const char16_t* Mask;
  const char16_t* Value;
  // What the user sees, with the blank character at empty positions.
  const char16_t* EditText;
  // What the program gets, with a space at each empty position, and without the literals when the
  // second part is 0.
  const char16_t* Text;
};

TEST(EditMask, ValuesLaidOutInMasks) {
  // A literal in the value ends its group early: "1/2" in 99/99 gives "1_/2_". With a leading !
  // the gaps go to the left, so "1/2/2003" gives "_1/_2/2003". A refused character leaves its
  // position empty, as "1a2" in 000 gives "1_2". The mask "aaa" has no further parts and shows the
  // defaults: literals kept and an underscore as the blank.
  const TMaskCase Cases[] = {
      {u"(000)000-0000;1;_", u"5551234567", u"(555)123-4567", u"(555)123-4567"},
      {u"(000)000-0000;1;_", u"(555)123-4567", u"(555)123-4567", u"(555)123-4567"},
      {u"(000)000-0000;0;_", u"5551234567", u"(555)123-4567", u"5551234567"},
      {u">LL<ll;1;*", u"abCD", u"ABcd", u"ABcd"},
      {u">L<>l;1;_", u"ab", u"Ab", u"Ab"},
      {u"00:00;1;_", u"1230", u"12:30", u"12:30"},
      {u"99/99;1;_", u"1/2", u"1_/2_", u"1 /2 "},
      {u"999;0;_", u"7", u"7__", u"7  "},
      {u"!99/99/0000;1;_", u"1/2/2003", u"_1/_2/2003", u" 1/ 2/2003"},
      {u"99/99/0000;1;_", u"1/2/2003", u"1_/2_/2003", u"1 /2 /2003"},
      {u"!999;0;_", u"7", u"__7", u"  7"},
      {u"\\A00;1;_", u"A12", u"A12", u"A12"},
      {u"0\\;0;1;_", u"1;2", u"1;2", u"1;2"},
      {u"0_0;1;_", u"1 2", u"1 2", u"1 2"},
      {u"#00;1;_", u"-42", u"-42", u"-42"},
      {u"000;1;_", u"1a2", u"1_2", u"1 2"},
      {u"LL;1; ", u"x", u"x ", u"x "},
      {u"aaa", u"a1", u"a1_", u"a1 "},
      {u"cc;0;_", u"+*", u"+*", u"+*"},
      {u"", u"free text", u"free text", u"free text"},
      {u";1;_", u"no mask", u"no mask", u"no mask"},
  };
  for (const TMaskCase& C : Cases) {
    SCOPED_TRACE(StringToUtf8(C.Mask) + " <- " + StringToUtf8(C.Value));
    TEditMaskInfo M(C.Mask);
    // An empty pattern makes the mask inactive, even when the other parts are present, and the
    // value passes through unchanged.
    String E = M.Masked() ? M.EditTextOf(C.Value) : String(C.Value);
    EXPECT_EQ(E, String(C.EditText));
    EXPECT_EQ(M.Masked() ? M.TextOf(E) : E, String(C.Text));
    // Formatting gives the program's text and not the edit text, so blanks are spaces here.
    EXPECT_EQ(FormatMaskText(C.Mask, C.Value), String(C.Text));
  }
  TEditMaskInfo Phone(u"(000)000-0000;1;_");
  // The result is an index from 0 with the literals counted, so the gap in the phone number is at
  // 11; -1 means that no required position is empty.
  EXPECT_EQ(Phone.FirstMissing(u"(555)123-45_7"), 11);
  EXPECT_EQ(Phone.FirstMissing(u"(555)123-4567"), -1);
  // The x is refused and leaves a gap, the second 5 still lands at its own place, and the rest of
  // the mask is filled with blanks.
  EXPECT_EQ(Phone.Conform(u"(5x5)"), u"(5_5)___-____");
  EXPECT_EQ(TEditMaskInfo(u"990;1;_").FirstMissing(u"__1"), -1) << "optional positions may stay empty";
}

// A form with the masked edit, a plain edit to move the focus to, and a cancel button that counts
// the Escape presses which get past the edit.
class MaskEditTest : public GalleryTest {
 protected:
  void SetUp() override {
    GalleryTest::SetUp();
    Phone = Place<TMaskEdit>(u"Phone", 10, 10, 160, 21);
    Phone->SetEditMask(u"(000)000-0000;1;_");
    Other = Place<TEdit>(u"Other", 10, 40, 160, 21);
    Cancel = Place<TButton>(u"CancelButton", 200, 10, 75, 25);
    Cancel->SetCancel(true);
    Cancel->OnClick = OnNotify([this](TObject*) { ++Cancelled; });
    // Connected after the mask is set, so the change of text that the mask brings is not part of
    // Changes.
    Phone->OnChange = OnNotify([this](TObject*) { ++Changes; });
    ProcessPendingMessages();
  }
  void TearDown() override {
    // The escape test installs a handler that writes to a vector local to that test. The
    // application object outlives the test, so the handler must be removed here.
    Application->OnException = TExceptionEvent();
    GalleryTest::TearDown();
  }
  TMaskEdit* Phone = nullptr;
  TEdit* Other = nullptr;
  TButton* Cancel = nullptr;
  int Changes = 0, Cancelled = 0;
};

TEST_F(MaskEditTest, TypingFillsPositionsAndSkipsLiterals) {
  EXPECT_TRUE(Phone->IsMasked());
  EXPECT_EQ(Phone->GetEditText(), u"(___)___-____");
  EXPECT_EQ(Phone->Text(), u"(   )   -    ");
  Focus(Phone);
  // Index 0 is the opening parenthesis, so the first digit has to find its way to index 1 by
  // itself.
  Phone->SetSelStart(0);
  Type(u"555");
  EXPECT_EQ(Phone->GetEditText(), u"(555)___-____");
  EXPECT_EQ(Phone->GetSelStart(), 5) << "the caret waits past the literal";
  Type(u"x");
  EXPECT_EQ(Phone->GetEditText(), u"(555)___-____") << "a letter does not go into a digit";
  Type(u"123-4567");
  EXPECT_EQ(Phone->Text(), u"(555)123-4567") << "a typed literal steps over its place";
  // Ten digits were accepted, 3 and then 7. The refused letter and the typed hyphen raise no
  // change.
  EXPECT_EQ(Changes, 10);
  EXPECT_TRUE(Phone->GetModified());
  Type(u"9");
  EXPECT_EQ(Phone->Text(), u"(555)123-4567") << "no room after the last position";
  // The arrows step over the literals.
  Phone->SetSelStart(3);
  Key(VK_RIGHT);
  EXPECT_EQ(Phone->GetSelStart(), 5);
  Key(VK_LEFT);
  EXPECT_EQ(Phone->GetSelStart(), 3);
  Phone->SetSelStart(1);
  Key(VK_LEFT);
  EXPECT_EQ(Phone->GetSelStart(), 1) << "nothing to type before the first place";
  // From the last position the caret can still go behind it, to 13; the second press has nowhere
  // to go.
  Phone->SetSelStart(12);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(Phone->GetSelStart(), 13);
  // Typing over a selection empties it (literals stay) and fills from its start.
  Phone->SetSelStart(1);
  // The range covers indexes 1 to 7, six digits and the parenthesis between them. All six are
  // emptied before the 8 goes to index 1.
  Phone->SetSelLength(7);
  Type(u"8");
  EXPECT_EQ(Phone->GetEditText(), u"(8__)___-4567");
  EXPECT_EQ(Phone->GetSelStart(), 2);
  // Undo gives back the text before the last edit.
  Phone->Undo();
  EXPECT_EQ(Phone->GetEditText(), u"(555)123-4567");
  Phone->SetReadOnly(true);
  Phone->SetSelStart(1);
  Type(u"1");
  EXPECT_EQ(Phone->GetEditText(), u"(555)123-4567");
}

TEST_F(MaskEditTest, BackspaceAndDeleteKeepTheMask) {
  Phone->SetText(u"5551234567");
  Focus(Phone);
  Phone->SetSelStart(13);
  Type(u"\b");
  EXPECT_EQ(Phone->GetEditText(), u"(555)123-456_");
  EXPECT_EQ(Phone->GetSelStart(), 12);
  // Backspace right after a literal empties the position before it.
  Phone->SetSelStart(9);
  Type(u"\b");
  EXPECT_EQ(Phone->GetEditText(), u"(555)12_-456_");
  EXPECT_EQ(Phone->GetSelStart(), 7);
  // Delete on a literal works on the next position and closes up its group.
  Phone->SetSelStart(0);
  Key(VK_DELETE);
  EXPECT_EQ(Phone->GetEditText(), u"(55_)12_-456_");
  EXPECT_EQ(Phone->GetSelStart(), 1);
  Type(u"9");
  EXPECT_EQ(Phone->GetEditText(), u"(95_)12_-456_") << "typing writes over the position";
  // A selection across literals is emptied by Delete, the literals stay.
  Phone->SetSelStart(3);
  Phone->SetSelLength(7);
  Key(VK_DELETE);
  EXPECT_EQ(Phone->GetEditText(), u"(95_)___-_56_");
  // Backspace at the first position does nothing.
  Phone->SetSelStart(1);
  Phone->SetSelLength(0);
  Type(u"\b\b");
  EXPECT_EQ(Phone->GetEditText(), u"(95_)___-_56_");
  // A replacement through the edit messages fills positions as typing does.
  Phone->Perform(EM_SETSEL, 0, -1);
  Phone->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"(111) 222-3333"));
  EXPECT_EQ(Phone->Text(), u"(111)222-3333") << "the blank in the value is refused, the rest fills";
  Phone->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"(12a)"));
  EXPECT_EQ(Phone->GetEditText(), u"(12_)___-____") << "the window's text is fitted to the mask";
}

TEST_F(MaskEditTest, EscapeRevertsAndValidationKeepsTheFocus) {
  Phone->SetText(u"5551234567");
  // The focus comes after the text is set, so the phone number is the state that Escape goes back
  // to.
  Focus(Phone);
  Phone->SetSelStart(0);
  Type(u"99");
  EXPECT_EQ(Phone->Text(), u"(995)123-4567");
  Key(VK_ESCAPE);
  EXPECT_EQ(Phone->Text(), u"(555)123-4567");
  EXPECT_EQ(Cancelled, 0) << "Escape that undoes changes is the edit's";
  Key(VK_ESCAPE);
  EXPECT_EQ(Cancelled, 1) << "without changes Escape is the form's";
  // A required position left empty: leaving is refused with the error shown.
  std::vector<String> Shown;
  // Collects the messages of exceptions that reach the application, so the test can read what a
  // user would have been shown.
  struct TErrSink : TObject {
    std::vector<String>* Out;
    void Handle(TObject*, Exception* E) { Out->push_back(E->Message); }
  };
  static TErrSink ErrSink;
  ErrSink.Out = &Shown;
  Application->OnException = Bind(&ErrSink, &TErrSink::Handle);
  // The caret is behind index 5, so the 1 is removed and 23 moves left, which leaves index 7
  // empty.
  Phone->SetSelStart(6);
  Type(u"\b");
  EXPECT_EQ(Phone->GetEditText(), u"(555)23_-4567") << "the group closes up";
  Key(VK_TAB);
  EXPECT_TRUE(Phone->Focused());
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(u"position 8 needs a digit"), String::npos) << StringToUtf8(Shown[0]);
  // The message counts positions from 1 and the caret from 0, so position 8 and index 7 are the
  // same place.
  EXPECT_EQ(Phone->GetSelStart(), 7) << "the caret waits at the empty position";
  EXPECT_EQ(Phone->GetSelLength(), 0);
  EXPECT_THROW(Phone->ValidateEdit(), EDBEditError);
  // The group is now 231, which is why the later checks expect 231 and not 123.
  Type(u"1");
  EXPECT_NO_THROW(Phone->ValidateEdit());
  Key(VK_TAB);
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(Shown.size(), 1u);
  // A form that goes away with a half-typed edit asks nothing.
  {
    TCustomForm* F = TCustomForm::CreateNew(nullptr);
    F->SetBounds(40, 40, 200, 100);
    auto* M = new TMaskEdit(F);
    M->SetParent(F);
    M->SetEditMask(u"000;1;_");
    F->Show();
    Focus(M);
    Type(u"1");
    // The edit has the focus and two required positions are empty, so a normal exit would be
    // refused. Destroying the form must not add an entry to Shown.
    delete F;
    ProcessPendingMessages();
  }
  EXPECT_EQ(Shown.size(), 1u);
  Focus(Phone);
  // A new mask keeps the value.
  Phone->SetEditMask(u"000-000-0000;0;_");
  EXPECT_EQ(Phone->GetEditText(), u"555-231-4567");
  EXPECT_EQ(Phone->Text(), u"5552314567");
  Phone->SetEditMask(String());
  EXPECT_FALSE(Phone->IsMasked());
  EXPECT_EQ(Phone->Text(), u"5552314567");
  // Escape after a refused exit still goes back to the text the edit was entered with.
  Focus(Phone);
  Phone->SetEditMask(u"000;1;_");
  Phone->SetText(u"123");
  Phone->SetModified(false);
  // Leaving and coming back makes "123" the text the edit was entered with. It fills the mask, so
  // this exit is allowed.
  Focus(Other);
  Focus(Phone);
  Phone->SetSelStart(3);
  Type(u"\b");
  Key(VK_TAB);
  EXPECT_TRUE(Phone->Focused());
  // The refused Tab must not have recorded the half-empty "12_" as a new starting point, or Escape
  // would return to that.
  Key(VK_ESCAPE);
  EXPECT_EQ(Phone->Text(), u"123");
}

TEST_F(MaskEditTest, RendersAndRoundTrips) {
  Phone->SetText(u"5551234567");
  auto* Date = Place<TMaskEdit>(u"Date", 10, 70, 160, 21);
  Date->SetEditMask(u"!99/99/0000;1;_");
  Date->SetText(u"12/31/1999");
  auto* Code = Place<TMaskEdit>(u"Code", 10, 100, 160, 21);
  // Upper case, no literals in Text, and an asterisk as the blank. Two letters leave four of the
  // six positions empty, so the saved text is AB and four spaces.
  Code->SetEditMask(u">LLL-000;0;*");
  Code->SetText(u"ab");
  Form->Repaint();
  ProcessPendingMessages();
  ASSERT_TRUE(SaveWindowToPng(Form->Handle(), u"mask_gallery.png"));
  EXPECT_EQ(Code->GetEditText(), u"AB*-***");
  // Text pixels in the filled edit, none past its last character.
  auto Inked = [&](TRect R) { return R.Width() * R.Height() - CountPixels(Phone, R, ColorToRGB(clWindow)); };
  // The text has 13 characters, so the position of index 13 is where it ends. The next check
  // starts 2 pixels further on.
  EXPECT_GT(Inked(Rect(2, 2, Phone->PosFromChar(13).X, Phone->ClientHeight() - 2)), 40);
  EXPECT_EQ(Inked(Rect(Phone->PosFromChar(13).X + 2, 2, Phone->ClientWidth() - 2, Phone->ClientHeight() - 2)), 0);
  ExpectRoundTrip(Form, {"object Phone: TMaskEdit", "EditMask = '(000)000-0000;1;_'", "Text = '(555)123-4567'",
                         "EditMask = '>LLL-000;0;*'", "Text = 'AB    '"});
  // Copy owns the form that was read back, and the pointers found in it are good only while Copy
  // lives.
  auto Copy = ReadBackForm(Form);
  auto* C = FoundAs<TMaskEdit>(Copy.get(), u"Code");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetEditText(), u"AB*-***");
  auto* D = FoundAs<TMaskEdit>(Copy.get(), u"Date");
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Text(), u"12/31/1999");
}

}  // namespace
