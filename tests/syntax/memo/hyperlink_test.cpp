// The hyperlink highlighter on a shown memo: links found by its rules after
// the rescan delay, painted in its style, the hand cursor and Ctrl+click that
// hands the link to the desktop's opener (a recording script here), the
// application's handler that takes the click over, targets a link may not open,
// and links that follow edits, also edits made while a scan is running.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/win/ShellAPI.h"
#include "syntax/memo/vqExtHighlight.h"
#include "tests/syntax/memo/MemoFixture.h"

namespace {

class THandler : public TObject {
 public:
  std::function<void(THyperlinkRange*, Boolean&)> Body;
  void DoExecute(TObject*, THyperlinkRange* R, Boolean& Handled) { Body(R, Handled); }
};

// Posts a key press to the memo once its first chunk is scanned: the press
// arrives through the message pump in the middle of the scan, as a user's does.
class TInterruptedHighlighter : public THyperlinkHighlighter {
 public:
  using THyperlinkHighlighter::THyperlinkHighlighter;
  HWND Target = nullptr;
  WPARAM KeyCode = 0;

 protected:
  Integer ScanSpan(const String& Text, Integer FromPos, Integer ToPos) override {
    const Integer r = THyperlinkHighlighter::ScanSpan(Text, FromPos, ToPos);
    if (Target) PostMessage(Target, WM_KEYDOWN, KeyCode, 0);
    Target = nullptr;
    return r;
  }
};

class HyperlinkTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    Focus(Memo);
    // The opener records its arguments as "count|arg|..." in Out.
    // Named by the process: the test cases run in parallel as programs of their own.
    const std::string dir = ::testing::TempDir() + "/hyperlink-opener-" + std::to_string(getpid());
    Script = dir + ".sh";
    Out = dir + ".out";
    std::ofstream(Script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << Out << "'\n";
    ASSERT_EQ(std::system(("chmod +x '" + Script + "'").c_str()), 0);
    std::remove(Out.c_str());
    SetShellOpener(Utf8ToString(Script));
    H = new THyperlinkHighlighter(Form);
    H->AddDefaultRules();
  }
  void TearDown() override {
    SetShellOpener(u"");
    std::remove(Out.c_str());
    std::remove(Script.c_str());
    MemoTest::TearDown();
  }
  // What the opener was given; "" when it did not run.
  std::string Opened() {
    std::ifstream f(Out);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void Rescan() {
    AdvanceClock(250);
    ProcessPendingMessages();
  }
  // The links found, as "start-end command".
  std::vector<std::string> Links() {
    std::vector<std::string> r;
    for (Integer i = 0; i < H->Ranges()->Count(); ++i) {
      auto* l = static_cast<THyperlinkRange*>(H->Ranges()->Items(i));
      r.push_back(std::to_string(l->StartPos) + "-" + std::to_string(l->EndPos) + " " + StringToUtf8(l->Command));
    }
    return r;
  }
  // The client point in the middle of the character at offset Pos.
  TPoint CellOf(Integer Pos) {
    const TPoint p = Memo->StrPosToCaretPos(Pos);
    const TPoint c = Memo->CaretToClient(p);
    return {c.X + 3, c.Y + Memo->RowHeightAt(p) / 2};
  }
  void ClickAt(Integer Pos, bool Ctrl) {
    const TPoint c = CellOf(Pos);
    const TPoint s = At(Memo, c.X, c.Y);
    if (Ctrl) InjectKeyDown(VK_CONTROL);
    InjectMouseMove(s.X, s.Y);
    InjectClick(s.X, s.Y);
    if (Ctrl) InjectKeyUp(VK_CONTROL);
    ProcessPendingMessages();
    AdvanceClock(GetDoubleClickTime() + 10);
  }
  // The blue pixels over the characters [From, To) of one line.
  Integer BluePixels(Integer From, Integer To) {
    const TPoint a = Memo->CaretToClient(Memo->StrPosToCaretPos(From));
    const TPoint b = Memo->CaretToClient(Memo->StrPosToCaretPos(To));
    const Integer h = Memo->RowHeightAt(Memo->StrPosToCaretPos(From));
    return CountPixels(Memo, TRect{a.X, a.Y, b.X, a.Y + h}, RGB(0, 0, 255));
  }
  Integer Offset(const String& S) { return static_cast<Integer>(Memo->GetText().find(S)); }

  std::string Script, Out;
  THyperlinkHighlighter* H = nullptr;
  THandler Handler;
};

const char16_t* const kLinks =
    u"See http://example.org/a?x=1 or www.example.com/docs now.\r\n"
    u"Mail mailto:someone@example.org or me@example.net today.\r\n"
    u"plain words only here";

TEST_F(HyperlinkTest, LinksAreFoundByTheRulesAndPaintedInTheStyle) {
  Memo->SetText(kLinks);
  H->SetEditor(Memo);
  EXPECT_TRUE(Links().empty()) << "nothing before the rescan delay";
  Rescan();
  EXPECT_EQ(Links(), (std::vector<std::string>{"4-28 http://example.org/a?x=1", "32-52 http://www.example.com/docs",
                                               "64-90 mailto:someone@example.org",
                                               "94-108 mailto:me@example.net"}));
  EXPECT_GT(BluePixels(Offset(u"www."), Offset(u" now.")), 20) << "blue, underlined";
  EXPECT_EQ(BluePixels(Offset(u"plain"), Offset(u" here")), 0);
  EXPECT_EQ(BluePixels(0, 3), 0);
  SaveWindowToPng(Memo->Handle(), u"memo_hyperlinks.png");

  // A style of the Styles component chosen by index; an index outside it falls back.
  auto* styles = new TSyntStyles(Form);
  TSyntaxFormat* red = styles->GetStyles()->Add();
  red->GetFont()->SetColor(clRed);
  H->SetStyles(styles);
  H->GetRules()->Items(1)->SetStyleIndex(0);
  H->GetRules()->Items(3)->SetStyleIndex(5);
  EXPECT_TRUE(Links().empty()) << "a rule change clears the links";
  H->Restart();
  Rescan();
  EXPECT_EQ(BluePixels(Offset(u"www."), Offset(u" now.")), 0);
  EXPECT_GT(CountPixels(Memo, TRect{0, 0, Memo->ClientWidth(), Memo->ClientHeight()}, RGB(255, 0, 0)), 5);
  EXPECT_GT(BluePixels(Offset(u"me@"), Offset(u" today")), 20);

  // Without Highlighting the links are kept but not painted.
  H->SetHighlighting(false);
  EXPECT_EQ(BluePixels(Offset(u"me@"), Offset(u" today")), 0);
  EXPECT_EQ(Links().size(), 4u);
  H->SetStyles(nullptr);
  H->SetHighlighting(true);

  // The earlier rule wins where two match at one place.
  THyperlinkRule* first = H->GetRules()->Add();
  first->SetIndex(0);
  first->SetExpression(u"www\\.example\\.com");
  first->SetShellCommand(u"https://\\0");
  H->Restart();
  Rescan();
  EXPECT_EQ(Links()[1], "32-47 https://www.example.com");
  // Inactive: nothing is found.
  H->SetActive(false);
  Rescan();
  EXPECT_TRUE(Links().empty());
}

TEST_F(HyperlinkTest, CtrlClickHandsTheLinkToTheOpenerAsOneArgument) {
  Memo->SetText(kLinks);
  H->SetEditor(Memo);
  Rescan();
  const Integer www = Offset(u"www.") + 5;
  // A plain click opens nothing and places the caret.
  ClickAt(www, false);
  EXPECT_EQ(Opened(), "");
  EXPECT_EQ(Memo->CaretStrPos(), www);
  ClickAt(www, true);
  EXPECT_EQ(Opened(), "1|http://www.example.com/docs|");
  ClickAt(Offset(u"me@") + 1, true);
  EXPECT_EQ(Opened(), "1|mailto:me@example.net|");
  // Ctrl+click on plain text opens nothing.
  std::remove(Out.c_str());
  ClickAt(Offset(u"words"), true);
  EXPECT_EQ(Opened(), "");
  // The hand cursor over a link while Ctrl is held.
  const TPoint c = CellOf(www);
  EXPECT_EQ(Memo->GetCursorAt(c.X, c.Y, TShiftState{ssCtrl}), crHandPoint);
  EXPECT_NE(Memo->GetCursorAt(c.X, c.Y, TShiftState{}), crHandPoint);
  const TPoint p = CellOf(Offset(u"plain"));
  EXPECT_NE(Memo->GetCursorAt(p.X, p.Y, TShiftState{ssCtrl}), crHandPoint);
}

TEST_F(HyperlinkTest, AHandlerSettingHandledStopsTheOpener) {
  Memo->SetText(kLinks);
  H->SetEditor(Memo);
  Rescan();
  std::vector<std::string> seen;
  Boolean stop = true;
  Handler.Body = [&](THyperlinkRange* R, Boolean& Handled) {
    seen.push_back(StringToUtf8(R->Command));
    Handled = stop;
  };
  H->OnExecute = Bind(&Handler, &THandler::DoExecute);
  ClickAt(Offset(u"http://") + 2, true);
  EXPECT_EQ(seen, (std::vector<std::string>{"http://example.org/a?x=1"}));
  EXPECT_EQ(Opened(), "") << "the application took the link";
  stop = false;
  ClickAt(Offset(u"http://") + 2, true);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(Opened(), "1|http://example.org/a?x=1|");
  // Also through the published event, as a script or a form stream binds it.
  PPropInfo info = GetPropInfo(H, u"OnExecute");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->PropType->Kind, tkMethod);
}

// A rule may turn text into any target; only what a link may open reaches the opener.
TEST_F(HyperlinkTest, TargetsOutsideTheExpectedSchemesAreNotOpened) {
  struct TCase {
    const char16_t* Command;
    const char16_t* Target;  // "" = refused
  } cases[] = {
      {u"http://example.org/x", u"http://example.org/x"},
      {u"HTTPS://Example.org", u"HTTPS://Example.org"},
      {u"ftp://files.example.org/a.zip", u"ftp://files.example.org/a.zip"},
      {u"mailto: me@example.net", u"mailto:me@example.net"},
      {u"file:///home/user/notes.txt", u"file:///home/user/notes.txt"},
      {u"/home/user/notes.txt", u"/home/user/notes.txt"},
      {u"  http://example.org  ", u"http://example.org"},
      {u"javascript:alert(1)", u""},
      {u"xterm -e rm -rf ~", u""},
      {u"-rf", u""},
      {u"notes.txt", u""},
      {u"http://", u""},
      {u"http:///etc/passwd", u""},
      {u"http://a.org/x y", u""},
      {u"http://a.org/\nx", u""},
      {u"mailto:nobody", u""},
      {u"", u""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(StringToUtf8(OpenableLinkTarget(c.Command)), StringToUtf8(c.Target)) << StringToUtf8(c.Command);

  // A Ctrl+click on a link of such a rule opens nothing and is a plain click.
  Memo->SetText(u"run:calc here");
  THyperlinkRule* r = H->GetRules()->Add();
  r->SetExpression(u"run:\\w+");
  r->SetShellCommand(u"\\0");
  H->SetEditor(Memo);
  Rescan();
  ASSERT_EQ(Links(), (std::vector<std::string>{"0-8 run:calc"}));
  ClickAt(5, true);
  EXPECT_EQ(Opened(), "");
  EXPECT_EQ(Memo->CaretStrPos(), 5);
  // A rule without a shell command finds links that open nothing.
  r->SetShellCommand(u"");
  H->Restart();
  Rescan();
  ClickAt(5, true);
  EXPECT_EQ(Opened(), "");
}

TEST_F(HyperlinkTest, LinksFollowEditsAndAreFoundAgainAtTheirNewPlaces) {
  Memo->SetText(kLinks);
  H->SetEditor(Memo);
  Rescan();
  // A blank inserted before a link moves it at once, without a rescan.
  Memo->SetCaretStrPos(3);
  Type(u" ");
  EXPECT_EQ(Links()[0], "5-29 http://example.org/a?x=1");
  // Typing inside a link removes it at once; it is found again after the delay.
  Memo->SetCaretStrPos(Offset(u"/docs") + 1);
  Type(u"x");
  EXPECT_EQ(Links().size(), 3u);
  EXPECT_EQ(BluePixels(Offset(u"www."), Offset(u" now.")), 0);
  // A second edit before the first is rescanned: the pending word moves with it.
  Memo->SetCaretStrPos(0);
  Type(u"inserted-before-all-the-links ");
  Rescan();
  EXPECT_EQ(Links(), (std::vector<std::string>{"35-59 http://example.org/a?x=1",
                                               "63-84 http://www.example.com/xdocs",
                                               "96-122 mailto:someone@example.org",
                                               "126-140 mailto:me@example.net"}));
  // Deleting a link's text drops it.
  Memo->SetSelection(Offset(u"me@"), 14);
  Key(VK_DELETE);
  Rescan();
  EXPECT_EQ(Links().size(), 3u);
  // Replacing the text starts afresh.
  Memo->SetText(u"www.a.org");
  Rescan();
  EXPECT_EQ(Links(), (std::vector<std::string>{"0-9 http://www.a.org"}));
}

// A long text is scanned in chunks with the message pump between them; an edit
// that arrives through the pump moves the scanned limit, so the scan goes on
// at the right character.
TEST_F(HyperlinkTest, AnEditDuringTheScanMovesTheScannedLimit) {
  String text;
  while (text.size() < 200) text += u"word ";
  text.resize(205);  // the link starts 5 characters behind the first chunk
  text += u"http://example.org/page and a@b.org at the end";
  delete H;
  auto* h = new TInterruptedHighlighter(Form);
  H = h;
  H->AddDefaultRules();
  Memo->SetText(text);
  H->SetEditor(Memo);
  // The first ten characters are deleted once the first chunk is done.
  Memo->SetSelection(0, 10);
  h->Target = Memo->Handle();
  h->KeyCode = VK_DELETE;
  Rescan();
  EXPECT_EQ(Memo->GetText().size(), text.size() - 10) << "the edit ran inside the scan";
  EXPECT_EQ(Links(), (std::vector<std::string>{"195-218 http://example.org/page", "223-230 mailto:a@b.org"}));
  EXPECT_EQ(H->ScannedTo(), static_cast<Integer>(Memo->GetText().size()));
  EXPECT_EQ(H->Pending()->Count(), 0);

  // A link across a chunk boundary is found whole.
  String across(190, u'x');
  across += u" www.example.com/a/long/path/beyond/the/chunk end";
  Memo->SetText(across);
  Rescan();
  EXPECT_EQ(Links(), (std::vector<std::string>{"191-235 http://www.example.com/a/long/path/beyond/the/chunk"}));
}

TEST_F(HyperlinkTest, EditorAndStylesAreForgottenWhenFreedAndTheRulesStream) {
  Memo->SetText(kLinks);
  H->SetEditor(Memo);
  Rescan();
  ASSERT_EQ(Links().size(), 4u);
  auto* other = Place<TSyntaxMemo>(u"Other", 10, 320, 200, 50);
  other->SetText(u"www.b.org");
  H->SetEditor(other);
  Rescan();
  EXPECT_EQ(Links(), (std::vector<std::string>{"0-9 http://www.b.org"}));
  EXPECT_EQ(BluePixels(Offset(u"www."), Offset(u" now.")), 0) << "the old memo no longer shows links";
  delete other;
  EXPECT_EQ(H->GetEditor(), nullptr);
  Rescan();

  // Dropped on a designed form it starts with the four rules; made at run time, with none.
  {
    TComponent designed(nullptr);
    designed.SetDesigning(true);
    auto* dropped = new THyperlinkHighlighter(&designed);
    EXPECT_EQ(dropped->GetRules()->Count(), 4);
    EXPECT_EQ(dropped->GetRules()->Items(0)->GetName(), u"http & ftp");
  }
  // The rules go through a form stream and come back as they were.
  THyperlinkHighlighter* copy = new THyperlinkHighlighter(nullptr);
  EXPECT_EQ(copy->GetRules()->Count(), 0);
  TMemoryStream s;
  s.WriteComponent(H);
  s.SetPosition(0);
  s.ReadComponent(copy);
  ASSERT_EQ(copy->GetRules()->Count(), 4);
  EXPECT_EQ(copy->GetRules()->Items(1)->GetName(), u"http (www)");
  EXPECT_EQ(copy->GetRules()->Items(1)->GetShellCommand(), u"http://\\0");
  EXPECT_EQ(copy->GetRules()->Items(3)->GetExpression(), H->GetRules()->Items(3)->GetExpression());
  delete copy;

  // A rule that does not compile reports the error once and never matches.
  THyperlinkRule* bad = H->GetRules()->Add();
  bad->SetExpression(u"(unclosed");
  H->SetEditor(Memo);
  Rescan();
  EXPECT_EQ(Links().size(), 4u);
}

}  // namespace
