// The rich edit and the format actions: typing with formats toggled by the
// actions, paragraph formats, RTF written and read back, malformed RTF, search,
// the mouse, and the form stream.
#include "platform/gui/RichEdit.h"

#include "platform/gui/ActnList.h"
#include "platform/gui/ControlGallery.h"
#include "platform/gui/ExtActns.h"
#include "platform/gui/StdCtrlsInternal.h"
#include "platform/win/Clipboard.h"
#include "platform/rtl/SysUtils.h"

namespace {

class TRichLog : public TComponent {
  ZEL_DECLARE_CLASS(TRichLog, TComponent)
  using TComponent::TComponent;
  void SelChanged(TObject*) { ++Selections; }
  void Changed(TObject*) { ++Changes; }
  Integer Selections = 0, Changes = 0;
};
ZEL_IMPLEMENT_CLASS(TRichLog, u"richedit_test")

struct Rich : GalleryTest {
  TRichEdit* Edit = nullptr;
  TActionList* List = nullptr;
  void SetUp() override {
    GalleryTest::SetUp();
    Edit = Place<TRichEdit>(u"Rich", 10, 10, 300, 200);
    List = new TActionList(Form);
    ProcessPendingMessages();
    Edit->SetFocus();
    ProcessPendingMessages();
  }
  template <class A>
  A* NewAction() {
    auto* Act = new A(Form);
    Act->SetActionList(List);
    return Act;
  }
  // "n" for a plain character, else the letters of its styles (b, i, u, s).
  std::string Styles(Integer From, Integer To) {
    std::string R;
    for (Integer I = From; I < To; ++I) {
      TFontStyles S = Edit->CharFormat(I).Style;
      std::string C;
      if (S.Contains(fsBold)) C += 'b';
      if (S.Contains(fsItalic)) C += 'i';
      if (S.Contains(fsUnderline)) C += 'u';
      if (S.Contains(fsStrikeOut)) C += 's';
      R += C.empty() ? std::string("n") : C;
      R += ' ';
    }
    return R;
  }
  void Select(Integer Start, Integer Length) {
    Edit->SetSelStart(Start);
    Edit->SetSelLength(Length);
  }
};

}  // namespace

TEST_F(Rich, TypingWithTheStyleActionsGivesFormattedRuns) {
  auto* Bold = NewAction<TRichEditBold>();
  auto* Italic = NewAction<TRichEditItalic>();
  auto* Under = NewAction<TRichEditUnderline>();
  TRichLog Log(nullptr);
  Edit->OnSelectionChange = Bind(&Log, &TRichLog::SelChanged);
  InjectText(u"ab");
  EXPECT_GT(Log.Selections, 0) << "the caret moved with the typing";
  EXPECT_TRUE(Bold->Execute());
  List->UpdateActions();
  EXPECT_TRUE(Bold->Checked()) << "the insertion format is bold now";
  InjectText(u"cd");
  EXPECT_TRUE(Italic->Execute());
  InjectText(u"e");
  EXPECT_TRUE(Bold->Execute());
  EXPECT_TRUE(Italic->Execute());
  InjectText(u"f");
  EXPECT_EQ(Edit->Text(), u"abcdef");
  EXPECT_EQ(Styles(0, 6), "n n b b bi n ");

  // Checked follows the selection: on only when every selected character has it.
  Select(2, 2);
  List->UpdateActions();
  EXPECT_TRUE(Bold->Checked());
  EXPECT_FALSE(Italic->Checked());
  Select(1, 3);
  List->UpdateActions();
  EXPECT_FALSE(Bold->Checked()) << "a mixed selection";
  // Toggling a mixed selection makes all of it bold and keeps other styles.
  Select(1, 4);
  EXPECT_TRUE(Bold->Execute());
  EXPECT_EQ(Styles(0, 6), "n b b b bi n ");
  EXPECT_TRUE(Under->Execute());
  EXPECT_EQ(Styles(0, 6), "n bu bu bu biu n ");
  // Typing over a selection takes the format of its first character.
  InjectText(u"X");
  EXPECT_EQ(Edit->Text(), u"aXf");
  EXPECT_EQ(Styles(0, 3), "n bu n ");
  // Backspace and undo keep the formats of what remains in step.
  InjectKey(VK_BACK);
  EXPECT_EQ(Styles(0, 2), "n n ");

  // Without a focused rich edit the actions are disabled.
  Edit->Perform(WM_KILLFOCUS, 0, 0);
  auto* Other = Place<TEdit>(u"Other", 10, 230, 100, 21);
  Other->SetFocus();
  ProcessPendingMessages();
  List->UpdateActions();
  EXPECT_FALSE(Bold->Enabled());
  EXPECT_FALSE(Bold->Execute());
}

TEST_F(Rich, ParagraphActionsAlignAndBulletTheSelectedParagraphs) {
  auto* Bullets = NewAction<TRichEditBullets>();
  auto* Center = NewAction<TRichEditAlignCenter>();
  auto* Right = NewAction<TRichEditAlignRight>();
  auto* Left = NewAction<TRichEditAlignLeft>();
  InjectText(u"One");
  InjectKey(VK_RETURN);
  InjectText(u"Two");
  ASSERT_EQ(Edit->ParagraphCount(), 2);
  const Integer LeftX = LOWORD(Edit->Perform(EM_POSFROMCHAR, 5, 0));
  EXPECT_TRUE(Center->Execute());
  List->UpdateActions();
  EXPECT_TRUE(Center->Checked());
  EXPECT_FALSE(Left->Checked());
  EXPECT_EQ(Edit->ParaFormat(0).Alignment, taLeftJustify);
  EXPECT_EQ(Edit->ParaFormat(1).Alignment, taCenter);
  const Integer CenterX = LOWORD(Edit->Perform(EM_POSFROMCHAR, 5, 0));
  EXPECT_GT(CenterX, LeftX + 100) << "the centred line starts near the middle";
  EXPECT_TRUE(Right->Execute());
  EXPECT_GT(LOWORD(Edit->Perform(EM_POSFROMCHAR, 5, 0)), CenterX);

  // Bullets on both paragraphs; Enter at the end of a bulleted one continues it.
  Select(0, 6);
  EXPECT_TRUE(Bullets->Execute());
  List->UpdateActions();
  EXPECT_TRUE(Bullets->Checked());
  EXPECT_EQ(Edit->ParaFormat(0).Numbering, nsBullet);
  EXPECT_EQ(Edit->ParaFormat(1).Numbering, nsBullet);
  EXPECT_GT(LOWORD(Edit->Perform(EM_POSFROMCHAR, 0, 0)), LeftX) << "text moves right of the bullet";
  Edit->SetSelStart(3);
  InjectKey(VK_RETURN);
  InjectText(u"Half");
  ASSERT_EQ(Edit->ParagraphCount(), 3);
  EXPECT_EQ(Edit->ParaFormat(1).Numbering, nsBullet);
  EXPECT_EQ(Edit->ParaFormat(2).Alignment, taRightJustify);
  // Joining paragraphs with Delete leaves one paragraph's format for the joined text.
  Edit->SetSelStart(3);
  InjectKey(VK_DELETE);
  EXPECT_EQ(Edit->ParagraphCount(), 2);
  EXPECT_EQ(Edit->GetLines()->Strings(0), u"OneHalf");
  EXPECT_TRUE(Bullets->Execute());
  EXPECT_EQ(Edit->ParaFormat(0).Numbering, nsNone);
}

TEST_F(Rich, RtfRoundTripKeepsTextAndFormats) {
  Edit->SetText(u"Plain bold red\r\nCentred {braces} \\ caf\u00e9 \u20ac \u03a9\tend\r\n\r\nBullet");
  Select(6, 4);
  Edit->GetSelAttributes()->SetStyle({fsBold});
  Select(11, 3);
  Edit->GetSelAttributes()->SetColor(clRed);
  Edit->GetSelAttributes()->SetSize(14);
  Edit->GetSelAttributes()->SetName(u"Courier New");
  Select(16, 7);
  Edit->GetSelAttributes()->SetStyle({fsItalic, fsUnderline, fsStrikeOut});
  Edit->Paragraph()->SetAlignment(taCenter);
  Edit->Paragraph()->SetFirstIndent(20);
  Edit->Paragraph()->SetLeftIndent(10);
  Edit->Paragraph()->SetRightIndent(5);
  Edit->SetSelStart(static_cast<Integer>(Edit->Text().size()));
  Edit->Paragraph()->SetNumbering(nsBullet);

  TMemoryStream S;
  Edit->GetLines()->SaveToStream(&S);
  const std::string Rtf(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.GetSize()));
  EXPECT_EQ(Rtf.rfind("{\\rtf1", 0), 0u) << Rtf;
  auto* Copy = Place<TRichEdit>(u"Copy", 320, 10, 150, 200);
  S.SetPosition(0);
  Copy->GetLines()->LoadFromStream(&S);
  ASSERT_EQ(Copy->Text(), Edit->Text());
  for (Integer I = 0; I < static_cast<Integer>(Edit->Text().size()); ++I)
    ASSERT_TRUE(Copy->CharFormat(I) == Edit->CharFormat(I)) << "character " << I;
  ASSERT_EQ(Copy->ParagraphCount(), 4);
  for (Integer P = 0; P < 4; ++P) EXPECT_TRUE(Copy->ParaFormat(P) == Edit->ParaFormat(P)) << "paragraph " << P;
  EXPECT_EQ(Copy->ParaFormat(3).Numbering, nsBullet);
  EXPECT_EQ(Copy->CharFormat(12).Color, clRed);
  EXPECT_EQ(Copy->GetRTF(), Rtf) << "a second trip writes the same";

  // PlainText streams the text as it is, both ways.
  Copy->SetPlainText(true);
  TMemoryStream P;
  Copy->GetLines()->SaveToStream(&P);
  const std::string Plain(static_cast<const char*>(P.Memory()), static_cast<std::size_t>(P.GetSize()));
  EXPECT_EQ(Plain.find("\\rtf"), std::string::npos);
  EXPECT_NE(Plain.find("Plain bold red"), std::string::npos);
  TStringStream Literal("{\\rtf1 not parsed}");
  Copy->GetLines()->LoadFromStream(&Literal);
  EXPECT_EQ(Copy->GetLines()->Strings(0), u"{\\rtf1 not parsed}");
  // Without PlainText, data that is not RTF loads as text.
  TStringStream Text("just text\r\nline two");
  Edit->GetLines()->LoadFromStream(&Text);
  EXPECT_EQ(Edit->GetLines()->Count(), 2);
  EXPECT_EQ(Edit->CharFormat(0).Style, TFontStyles());
}

TEST_F(Rich, RtfReaderTakesCommonControlWords) {
  Edit->SetRTF(
      "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Arial;\\f1 Times New Roman;}{\\colortbl;\\red0\\green0\\blue255;}"
      "{\\*\\generator ignored}{\\info{\\title skipped}}"
      "\\pard\\qr\\f1\\fs30 Big\\b  bold\\b0\\par\\pard\\cf1\\i blue\\i0\\ul under\\ulnone\\'e9\\u937?\\~x\\line"
      "\\plain after}");
  EXPECT_EQ(Edit->Text(), u"Big bold\r\nblueunder\u00e9\u03a9\u00a0x\r\nafter");
  EXPECT_EQ(Edit->CharFormat(0).Name, u"Times New Roman");
  EXPECT_EQ(Edit->CharFormat(0).Size, 15);
  EXPECT_EQ(Styles(3, 8), "b b b b b ");
  EXPECT_EQ(Edit->ParaFormat(0).Alignment, taRightJustify);
  EXPECT_EQ(Edit->ParaFormat(1).Alignment, taLeftJustify);
  EXPECT_EQ(Edit->CharFormat(10).Color, static_cast<TColor>(RGB(0, 0, 255)));
  EXPECT_EQ(Styles(10, 15), "i i i i u ");
  EXPECT_EQ(Edit->CharFormat(25).Name, u"Arial") << "\\plain goes back to the default font";
  // A break just before the end closes the last paragraph; one written before
  // an empty last paragraph stays. Binary data is skipped whatever it holds.
  Edit->SetRTF("{\\rtf1 text\\par\r\n}");
  EXPECT_EQ(Edit->Text(), u"text");
  Edit->SetText(u"a\r\n");
  Edit->SetRTF(Edit->GetRTF());
  EXPECT_EQ(Edit->Text(), u"a\r\n");
  Edit->SetRTF("{\\rtf1 a\\bin3 {}}b}");
  EXPECT_EQ(Edit->Text(), u"ab");
  EXPECT_EQ(Edit->CharFormat(25).Size, Edit->DefaultFormat().Size);
  EXPECT_EQ(Edit->CharFormat(25).Style, TFontStyles());
}

TEST_F(Rich, MalformedRtfRaisesAndKeepsTheText) {
  const std::string Deep = "{\\rtf1 " + std::string(300, '{') + std::string(300, '}') + "}";
  const char* Cases[] = {
      "{\\rtf1 no end",              // missing '}'
      "{\\rtf1 {\\b open group}",    // inner group not closed
      "{\\rtf1 bad \\'zz hex}",      // bad hex digits
      "{\\rtf1 cut \\'4",            // hex cut short
      "{\\rtf1 \\fs123456789012 x}", // number too long
      "{\\rtf1 \\b- x}",             // sign without number
      "{\\rtf1 \\",                  // ends after the backslash
      "{\\rtf1 \\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa x}",  // control word too long
  };
  Edit->SetText(u"keep me");
  for (const char* C : Cases) {
    SCOPED_TRACE(C);
    TStringStream S(C);
    EXPECT_THROW(Edit->GetLines()->LoadFromStream(&S), ERichEditError);
    EXPECT_EQ(Edit->Text(), u"keep me");
  }
  EXPECT_THROW(Edit->SetRTF(Deep), ERichEditError);
  try {
    Edit->SetRTF("{\\rtf1 x");
  } catch (ERichEditError& E) {
    EXPECT_NE(E.Message.find(u"missing"), String::npos) << "the message says what is wrong";
  }
  // Every cut of a valid document either loads or raises, never worse.
  Edit->SetText(u"A b\r\nc");
  Select(0, 3);
  Edit->GetSelAttributes()->SetStyle({fsBold});
  const std::string Good = Edit->GetRTF();
  for (std::size_t N = 0; N < Good.size(); ++N) {
    try {
      Edit->SetRTF(Good.substr(0, N));
    } catch (ERichEditError&) {
    }
  }
}

TEST_F(Rich, UndoAndTheClipboardKeepFormats) {
  Edit->SetText(u"one two\r\nthree");
  Select(4, 3);
  Edit->GetSelAttributes()->SetStyle({fsBold, fsItalic});
  Edit->SetSelStart(9);
  Edit->Paragraph()->SetAlignment(taCenter);
  ASSERT_EQ(Edit->ParaFormat(1).Alignment, taCenter);
  // Typing over the bold word and undoing brings the word back bold.
  Select(4, 3);
  InjectText(u"X");
  EXPECT_EQ(Edit->Text(), u"one X\r\nthree");
  InjectKeyDown(VK_CONTROL);
  InjectKey('Z');
  InjectKeyUp(VK_CONTROL);
  ASSERT_EQ(Edit->Text(), u"one two\r\nthree");
  EXPECT_EQ(Styles(3, 8), "n bi bi bi n ");

  // Copy "two" and the break, paste at the end: the formats come along, and the
  // paragraph the pasted break ends takes the copied paragraph's format.
  Select(4, 5);
  InjectKeyDown(VK_CONTROL);
  InjectKey('C');
  InjectKeyUp(VK_CONTROL);
  Edit->SetSelStart(static_cast<Integer>(Edit->Text().size()));
  InjectKeyDown(VK_CONTROL);
  InjectKey('V');
  InjectKeyUp(VK_CONTROL);
  EXPECT_EQ(Edit->Text(), u"one two\r\nthreetwo\r\n");
  EXPECT_EQ(Styles(14, 17), "bi bi bi ");
  EXPECT_EQ(Edit->ParaFormat(1).Alignment, taLeftJustify) << "the copied break ended a left paragraph";
  EXPECT_EQ(Edit->ParaFormat(2).Alignment, taCenter) << "the rest keeps the format of the paragraph it came from";
  // Cut takes the text out and keeps its formats on the clipboard.
  Select(0, 3);
  Edit->GetSelAttributes()->SetColor(clBlue);
  Edit->Perform(WM_CUT, 0, 0);
  EXPECT_EQ(Edit->Text().substr(0, 4), u" two");
  Edit->SetSelStart(1);
  Edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Edit->Text().substr(0, 7), u" onetwo");
  EXPECT_EQ(Edit->CharFormat(2).Color, clBlue);
  // Plain text from elsewhere pastes in the insertion format.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  stdctrls_detail::SetClipboardText(u"plain");
  Edit->SetSelStart(0);
  Edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Edit->Text().substr(0, 5), u"plain");
}

TEST_F(Rich, FindTextSearchesARange) {
  Edit->SetText(u"The cat, the Cathedral and THE end");
  struct Case {
    const char16_t* What;
    Integer Start, Length;
    TSearchTypes Options;
    Integer Expected;
  } Cases[] = {
      {u"the", 0, -1, {}, 0},
      {u"the", 1, -1, {}, 9},
      {u"the", 1, -1, {stMatchCase}, 9},
      {u"THE", 1, -1, {stMatchCase}, 27},
      {u"cat", 0, -1, {stWholeWord}, 4},
      {u"cat", 5, -1, {stWholeWord}, -1},
      {u"cat", 5, -1, {}, 13},
      {u"end", 0, 20, {}, -1},
      {u"", 0, -1, {}, -1},
      {u"x", 99, -1, {}, -1},
  };
  for (const Case& C : Cases) EXPECT_EQ(Edit->FindText(C.What, C.Start, C.Length, C.Options), C.Expected) << StringToUtf8(C.What);
}

TEST_F(Rich, MouseAndKeysMoveThroughFormattedLines) {
  Edit->SetText(u"small\r\nBIG");
  Select(7, 3);
  Edit->GetSelAttributes()->SetSize(28);
  TRichLog Log(nullptr);
  Edit->OnSelectionChange = Bind(&Log, &TRichLog::SelChanged);
  // The second line is as tall as its large text.
  const Integer Y1 = HIWORD(Edit->Perform(EM_POSFROMCHAR, 7, 0));
  Click(Edit, 5, 5);
  EXPECT_EQ(Edit->GetSelStart(), 0);
  EXPECT_GE(Log.Selections, 1);
  Click(Edit, 200, Y1 + 20);
  EXPECT_EQ(Edit->GetSelStart(), 10) << "right of the big line's end";
  // Dragging selects across the lines; a double click takes the word under the mouse.
  Drag(Edit, Point(5, 5), Point(200, Y1 + 20));
  EXPECT_EQ(Edit->GetSelStart(), 0);
  EXPECT_EQ(Edit->GetSelLength(), 10);
  const TPoint Word = At(Edit, 10, Y1 + 20);
  InjectDoubleClick(Word.X, Word.Y);
  EXPECT_EQ(Edit->GetSelText(), u"BIG");
  InjectKey(VK_UP);
  EXPECT_EQ(Edit->GetSelStart(), 5);
  InjectKey(VK_HOME);
  EXPECT_EQ(Edit->GetSelStart(), 0);
  InjectKeyDown(VK_SHIFT);
  InjectKey(VK_DOWN);
  InjectKeyUp(VK_SHIFT);
  EXPECT_EQ(Edit->GetSelLength(), 7);
  // Painted: the big glyphs cover more pixels than the small ones.
  Edit->SetSelLength(0);
  const Integer Small = 58 * (Y1 - 2) - CountPixels(Edit, Rect(2, 2, 60, Y1), RGB(255, 255, 255));
  const Integer Big = 78 * 40 - CountPixels(Edit, Rect(2, Y1, 80, Y1 + 40), RGB(255, 255, 255));
  EXPECT_GT(Small, 0);
  EXPECT_GT(Big, Small);
}

TEST_F(Rich, WithoutWordWrapTheViewFollowsTheCaretSideways) {
  Edit->SetWordWrap(false);
  Edit->SetText(u"short");
  Edit->SetSelStart(5);
  for (int I = 0; I < 12; ++I) InjectText(u"long words ");
  EXPECT_EQ(Edit->Perform(EM_GETLINECOUNT, 0, 0), 1) << "no wrapping";
  const Integer End = static_cast<Integer>(Edit->Text().size());
  const Integer X = static_cast<SmallInt>(LOWORD(Edit->Perform(EM_POSFROMCHAR, End, 0)));
  EXPECT_GT(X, 0);
  EXPECT_LT(X, Edit->ClientWidth()) << "the caret is in sight";
  EXPECT_LT(static_cast<SmallInt>(LOWORD(Edit->Perform(EM_POSFROMCHAR, 0, 0))), 0) << "the start scrolled out";
  // A click lands on the character under the mouse in the scrolled view.
  Click(Edit, X - 1, 5);
  EXPECT_EQ(Edit->GetSelStart(), End);
  InjectKey(VK_HOME);
  EXPECT_EQ(static_cast<SmallInt>(LOWORD(Edit->Perform(EM_POSFROMCHAR, 0, 0))), 2);
}

TEST_F(Rich, RoundTripsThroughTheFormStream) {
  Edit->SetPlainText(true);
  Edit->SetHideScrollBars(false);
  Edit->SetWordWrap(false);
  Edit->SetScrollBars(ssVertical);
  Edit->GetLines()->Add(u"first line");
  Edit->GetLines()->Add(u"second");
  ExpectRoundTrip(Form, {"object Rich: TRichEdit", "PlainText = True", "HideScrollBars = False", "WordWrap = False",
                         "ScrollBars = ssVertical", "'first line'", "'second'"});
}
