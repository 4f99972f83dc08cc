// Editing the memo's text: sessions of injected keys and text with undo and
// redo back to where they started, read-only text that every deleting and
// replacing operation leaves alone, the events that refuse or move an edit,
// the clipboard in plain text, RTF and column blocks, and the line tools.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/StdActns.h"
#include "syntax/analysis/vqStrUtils.h"
#include "syntax/memo/vqExports.h"
#include "tests/syntax/memo/MemoFixture.h"

namespace {

// Event handlers as lambdas: each event forwards to its function.
class THooks : public TObject {
 public:
  // The references carry each answer back to the memo: a handler may change the position, text,
  // count or flag it is given. Calling an empty std::function throws, so a field has to be filled
  // before its forwarder is bound to an event.
  std::function<void(Integer, TStyleEntries*, Integer&)> StyleEntry;
  std::function<void(Integer&, String&, Boolean&)> BeforeInsert;
  std::function<void(Integer&, Integer&, Boolean&)> BeforeDelete;
  std::function<void(Integer, Boolean&)> CanInsert;
  std::function<void(Integer, Pointer, Boolean&)> Execute;
  void DoStyleEntry(TObject*, Integer Pos, TStyleEntries* L, Integer& Next) { StyleEntry(Pos, L, Next); }
  void DoBeforeInsert(TObject*, Integer& Pos, String& S, Boolean& A) { BeforeInsert(Pos, S, A); }
  void DoBeforeDelete(TObject*, Integer& Pos, Integer& C, Boolean& A) { BeforeDelete(Pos, C, A); }
  void DoCanInsert(TObject*, Integer Pos, Boolean& A) { CanInsert(Pos, A); }
  void DoExecute(TObject*, Integer Cmd, Pointer Data, Boolean& H) { Execute(Cmd, Data, H); }
};

// Fixture for the tests below. The using declarations make the inherited helpers public, because
// the lambdas of the session table reach them through a plain EditingTest pointer, where protected
// members would not be accessible.
class EditingTest : public MemoTest {
 public:
  using GalleryTest::Key;
  using GalleryTest::Type;
  using MemoTest::KeyWith;
  using MemoTest::Memo;

 protected:
  // The memo gets the focus here so that the injected keys and typed text go to it.
  void SetUp() override {
    MemoTest::SetUp();
    Focus(Memo);
  }
  // Stores the function before binding the event, and unbinds when given nullptr, so the memo
  // never calls an empty function through this helper. The two helpers below follow the same
  // pattern.
  void OnStyleEntry(std::function<void(Integer, TStyleEntries*, Integer&)> F) {
    Hooks.StyleEntry = std::move(F);
    if (Hooks.StyleEntry)
      Memo->OnGetStyleEntry = Bind(&Hooks, &THooks::DoStyleEntry);
    else
      Memo->OnGetStyleEntry = nullptr;
  }
  void OnBeforeInsert(std::function<void(Integer&, String&, Boolean&)> F) {
    Hooks.BeforeInsert = std::move(F);
    if (Hooks.BeforeInsert)
      Memo->OnBeforeInsert = Bind(&Hooks, &THooks::DoBeforeInsert);
    else
      Memo->OnBeforeInsert = nullptr;
  }
  void OnBeforeDelete(std::function<void(Integer&, Integer&, Boolean&)> F) {
    Hooks.BeforeDelete = std::move(F);
    if (Hooks.BeforeDelete)
      Memo->OnBeforeDelete = Bind(&Hooks, &THooks::DoBeforeDelete);
    else
      Memo->OnBeforeDelete = nullptr;
  }
  // A member rather than a local, since the memo's events stay bound to this object between calls.
  // Replacing a function in it changes the behaviour without a new object.
  THooks Hooks;
  void TearDown() override {
    delete ReadOnlyStyle;
    ReadOnlyStyle = nullptr;
    MemoTest::TearDown();
  }
  // Starts a case from a known state. The undo list and the modified flag are reset after the text
  // is set, so that later undo steps and the flag belong to the tested edit alone. Caret.X is the
  // column and Caret.Y the line, both from zero.
  void Load(const String& S, TPoint Caret) {
    Memo->SetText(S);
    Memo->ClearUndo();
    Memo->SetModified(false);
    Memo->SetCaretPos(Caret);
  }
  // Text [From, To) becomes read-only through the style-entry event.
  void MakeReadOnly(Integer From, Integer To) {
    // The style is made once and shared by later calls, which only move the range; TearDown
    // deletes it.
    if (!ReadOnlyStyle) {
      ReadOnlyStyle = new TMemoStyle;
      ReadOnlyStyle->SetFormatFlags(TFormatFlags{ffReadOnly});
      ReadOnlyStyle->SetReadOnly(true);
    }
    RoFrom = From;
    RoTo = To;
    // The lambda reads the range from the fixture each time it is called. With the range 11 to 13,
    // a query at 5 adds nothing and sends the memo on to 11, a query at 12 adds the entry for the
    // whole range and goes on to 13, and from 13 on nothing is changed.
    OnStyleEntry([this](Integer Pos, TStyleEntries* List, Integer& Next) {
      if (Pos >= RoFrom && Pos < RoTo) {
        AddStyleEntry(List, ReadOnlyStyle, RoFrom, 0, RoTo);
        Next = RoTo;
      } else if (Pos < RoFrom) {
        Next = RoFrom;
      }
    });
  }
  String Text() { return Memo->GetText(); }
  TMemoStyle* ReadOnlyStyle = nullptr;
  Integer RoFrom = 0, RoTo = 0;
};

// ---- Sessions of keys and typing, undone and redone ---------------------------------

struct Session {
  // Start and Caret are the state before Act runs; Want and WantCaret are the state after it. Undo
  // must lead back to Start and redo to Want.
  const char* Name;
  const char16_t* Start;
  TPoint Caret;
  std::function<void(EditingTest*)> Act;
  const char16_t* Want;
  TPoint WantCaret;
};

// Runs each session on the same memo. Beyond the resulting text, it checks that undo restores both
// the starting text and the unmodified state, and that redo sets the modified state again.
TEST_F(EditingTest, SessionsUndoToTheStartAndRedoToTheEnd) {
  const Session sessions[] = {
      {"typing after an indented line keeps the indentation", u"  begin", {7, 0},
       [](EditingTest* t) {
         t->Key(VK_RETURN);
         t->Type(u"x;");
       },
       u"  begin\r\n  x;", {4, 1}},
      {"typing behind the end of a line pads it", u"ab", {5, 0}, [](EditingTest* t) { t->Type(u"z"); }, u"ab   z",
       {6, 0}},
      {"overwrite mode replaces, at the end it appends", u"abc", {1, 0},
       [](EditingTest* t) {
         // Insert switches to overwriting: X and Y replace b and c, then Z and W are appended at
         // the line end. The session does not switch the mode back, so one that needs insert mode
         // belongs before it.
         t->Key(VK_INSERT);
         t->Type(u"XYZW");
       },
       u"aXYZW", {5, 0}},
      {"Backspace at a line start joins the lines", u"ab\r\ncd", {0, 1}, [](EditingTest* t) { t->Key(VK_BACK); },
       u"abcd", {2, 0}},
      {"Delete at a line end joins the next line", u"ab\r\ncd", {2, 0}, [](EditingTest* t) { t->Key(VK_DELETE); },
       u"abcd", {2, 0}},
      {"Delete behind a line end pads, then joins", u"ab\r\ncd", {4, 0}, [](EditingTest* t) { t->Key(VK_DELETE); },
       u"ab  cd", {4, 0}},
      {"Backspace unindents to the line above", u"    a\r\n        b", {8, 1},
       [](EditingTest* t) { t->Key(VK_BACK); }, u"    a\r\n    b", {4, 1}},
      {"Ctrl+T deletes the word and its blanks", u"one two three", {4, 0},
       [](EditingTest* t) { t->KeyWith({VK_CONTROL}, 'T'); }, u"one three", {4, 0}},
      {"Ctrl+Backspace deletes the word before", u"one two", {7, 0},
       [](EditingTest* t) { t->KeyWith({VK_CONTROL}, VK_BACK); }, u"one ", {4, 0}},
      {"Ctrl+Y deletes the line", u"a\r\nb\r\nc", {0, 1}, [](EditingTest* t) { t->KeyWith({VK_CONTROL}, 'Y'); },
       u"a\r\nc", {0, 1}},
      {"Ctrl+B deletes to the line start", u"abcd", {3, 0}, [](EditingTest* t) { t->KeyWith({VK_CONTROL}, 'B'); },
       u"d", {0, 0}},
      {"block indent and unindent of the selected lines", u"a\r\nb\r\nc", {0, 0},
       [](EditingTest* t) {
         t->KeyWith({VK_SHIFT}, VK_DOWN);
         t->KeyWith({VK_SHIFT}, VK_DOWN);
         t->KeyWith({VK_CONTROL}, VK_TAB);
         t->KeyWith({VK_CONTROL}, VK_TAB);
         t->KeyWith({VK_SHIFT}, VK_TAB);
       },
       u"  a\r\n  b\r\nc", {0, 2}},
      {"upper case of the selection by Ctrl+K N", u"abc def", {0, 0},
       [](EditingTest* t) {
         // Selects "abc" one character at a time. The command is a chord of two strokes: Ctrl is
         // released again after K, and N is pressed alone.
         for (int i = 0; i < 3; ++i) t->KeyWith({VK_SHIFT}, VK_RIGHT);
         t->KeyWith({VK_CONTROL}, 'K');
         t->Key('N');
       },
       u"ABC def", {3, 0}},
      {"word case commands", u"hello world", {2, 0},
       [](EditingTest* t) {
         // Command 363 capitalises the word at the caret and 360 puts its word in upper case.
         // Neither needs a selection, and the caret stays at column 8 inside the second word.
         t->Memo->ExecCommand(363);
         t->Memo->SetCaretPos(8, 0);
         t->Memo->ExecCommand(360);
       },
       u"Hello WORLD", {8, 0}},
      {"comment and uncomment", u"a := 1;\r\n  b := 'x // y'; // z", {0, 0},
       [](EditingTest* t) {
         t->Memo->SelectAll();
         t->Memo->ExecCommand(560);
         t->Memo->SelectAll();
         t->Memo->ExecCommand(561);
         t->Memo->SetCaretPos(0, 1);
         t->Memo->ExecCommand(561);
       },
       u"a := 1;\r\n  b := 'x // y'; // z", {0, 1}},
  };
  Memo->SetSyntaxAnalyzer(PascalLexer());
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.Name);
    Load(s.Start, s.Caret);
    // The analysis is finished before the keys are sent, so the result does not depend on how far
    // the lexer has come.
    Settle();
    s.Act(this);
    EXPECT_EQ(Text(), String(s.Want));
    EXPECT_EQ(Memo->CaretPos(), s.WantCaret);
    EXPECT_TRUE(Memo->GetModified());
    // The limit of 40 ends the loop even if CanUndo stays true, so such an error shows as a failed
    // comparison and not as a hanging test.
    for (int i = 0; i < 40 && Memo->CanUndo(); ++i) KeyWith({VK_CONTROL}, 'Z');
    EXPECT_EQ(Text(), String(s.Start));
    EXPECT_FALSE(Memo->GetModified());
    for (int i = 0; i < 40 && Memo->CanRedo(); ++i) KeyWith({VK_CONTROL, VK_SHIFT}, 'Z');
    EXPECT_EQ(Text(), String(s.Want));
    EXPECT_TRUE(Memo->GetModified());
  }
}

TEST_F(EditingTest, EachTypingGroupIsUndoneAloneWithoutGroupUndo) {
  Load(u"", {0, 0});
  Type(u"abc");
  Memo->Undo();
  EXPECT_EQ(Text(), u"") << "with soGroupUndo the run of typed text is one step";
  // The text is loaded again after the option is removed, which also empties the undo list. Each
  // typed character is then a step of its own: "abc" goes back to "ab" and "a", and one redo
  // returns to "ab".
  Memo->SetOptions(Memo->GetOptions() - TSyntaxMemoOptions{soGroupUndo});
  Load(u"", {0, 0});
  Type(u"abc");
  Memo->Undo();
  EXPECT_EQ(Text(), u"ab");
  Memo->Undo();
  EXPECT_EQ(Text(), u"a");
  Memo->Redo();
  EXPECT_EQ(Text(), u"ab");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 0}));
}

TEST_F(EditingTest, InsertTextPadsVirtualPositionsAndFlattensSingleLine) {
  Memo->SetOptionsEx(Memo->GetOptionsEx() + TSyntaxMemoOptionsEx{soVirtualCaretPos});
  Load(u"ab\r\ncd", {3, 5});
  Memo->InsertText(u"x");
  EXPECT_EQ(Text(), u"ab\r\ncd\r\n\r\n\r\n\r\n   x");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{4, 5}));
  Load(u"ab", {0, 3});
  Memo->InsertText(u"\r\n");
  EXPECT_EQ(Text(), u"ab") << "a line break below the text only moves the caret";
  EXPECT_EQ(Memo->CaretPos(), (TPoint{0, 4}));
  // In a single-line memo every CR and every LF becomes a blank of its own, so "\r\n" gives two
  // blanks between a and b, and the lone "\n" gives one between b and c.
  Memo->SetMultiLine(false);
  Load(u"", {0, 0});
  Memo->InsertText(u"a\r\nb\nc");
  EXPECT_EQ(Text(), u"a  b c");
}

TEST_F(EditingTest, AutoCloseAddsTheBlockEndOnItsOwnLine) {
  TSyntAnalyzer* lx = PascalLexer();
  TTagBlockCondition* block = nullptr;
  // Finds the rule by name. The cast gives null for a rule of another class, and the assertion
  // then stops the test before the pointer is used. The fixture deletes its lexer in TearDown, so
  // the changed rule does not reach other tests.
  for (Integer i = 0; i < lx->GetBlockRules()->Count(); ++i)
    if (lx->GetBlockRules()->Items(i)->GetName() == u"block")
      block = dynamic_cast<TTagBlockCondition*>(lx->GetBlockRules()->Items(i));
  ASSERT_NE(block, nullptr);
  block->SetAutoCloseMode(acmCloseOpened);
  block->SetAutoCloseText(u"end;");
  Memo->SetSyntaxAnalyzer(lx);
  Load(u"  try", {5, 0});
  // The closing text depends on the block opened by "try", so the analysis has to be complete
  // before Enter is pressed.
  Settle();
  Key(VK_RETURN);
  // The new line is indented to 4, the closing text takes the 2 blanks of the line with "try", and
  // the caret waits on the line between them.
  EXPECT_EQ(Text(), u"  try\r\n    \r\n  end;");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{4, 1}));
  KeyWith({VK_CONTROL}, 'Z');
  EXPECT_EQ(Text(), u"  try") << "the break and the closing text are one step";
  // With auto-closing disabled, Enter only repeats the indentation of 2; the deeper indentation is
  // gone together with the closing text.
  Memo->SetOptionsEx(Memo->GetOptionsEx() + TSyntaxMemoOptionsEx{soDisableAutoClose});
  Load(u"  try", {5, 0});
  Settle();
  Key(VK_RETURN);
  EXPECT_EQ(Text(), u"  try\r\n  ");
}

// ---- Read-only text --------------------------------------------------------------------

TEST_F(EditingTest, DeletingCommandsLeaveReadOnlyTextAlone) {
  // "abc [RO] def" on line 1 of three lines; the read-only part is "RO".
  const String start = u"first\r\nabc RO def\r\nlast";
  // "first" and its line break take 7 characters and "abc " takes 4, so "RO" lies at offsets 11
  // and 12; the end, 13, is exclusive.
  const Integer roFrom = 11, roTo = 13;
  // Each action covers or touches "RO" in another way. The replaced span, 9 characters from offset
  // 8, runs from "b" to the end of "def" with the read-only part in its middle.
  struct Case {
    const char* Name;
    TPoint Caret;
    std::function<void(TCustomSyntaxMemo*)> Act;
  } cases[] = {
      {"Delete line", {0, 1}, [](TCustomSyntaxMemo* m) { m->ExecCommand(337); }},
      {"Delete to line end", {2, 1}, [](TCustomSyntaxMemo* m) { m->ExecCommand(336); }},
      {"Delete to line start", {9, 1}, [](TCustomSyntaxMemo* m) { m->ExecCommand(335); }},
      {"Delete word", {4, 1}, [](TCustomSyntaxMemo* m) { m->ExecCommand(333); }},
      {"Back delete word", {6, 1}, [](TCustomSyntaxMemo* m) { m->ExecCommand(334); }},
      {"Clear all", {0, 0}, [](TCustomSyntaxMemo* m) { m->ExecCommand(338); }},
      {"Delete selection", {0, 0},
       [](TCustomSyntaxMemo* m) {
         m->SelectAll();
         m->ExecCommand(307);
       }},
      {"Cut", {0, 0},
       [](TCustomSyntaxMemo* m) {
         m->SelectAll();
         m->ExecCommand(302);
       }},
      {"Replace a span", {0, 0}, [](TCustomSyntaxMemo* m) { m->ReplaceText(8, 9, u"zz"); }},
      {"Sort", {0, 0},
       [](TCustomSyntaxMemo* m) {
         m->SelectAll();
         m->ExecCommand(563);
       }},
      {"Upper case", {0, 0},
       [](TCustomSyntaxMemo* m) {
         m->SelectAll();
         m->ExecCommand(365);
       }},
      {"Typing over a selection", {0, 0},
       [](TCustomSyntaxMemo* m) {
         m->SelectAll();
         m->InsertText(u"q");
       }},
      {"Backspace in front", {4, 1},
       [](TCustomSyntaxMemo* m) {
         // Column 6 is right behind "RO", so a Backspace there would take the read-only "O". This
         // position replaces the one from the table.
         m->SetCaretPos(6, 1);
         m->ExecCommand(331);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(start, c.Caret);
    MakeReadOnly(roFrom, roTo);
    c.Act(Memo);
    const String t = Text();
    // Only the survival of "RO" is checked, because the commands differ in how much writable text
    // around it they remove.
    EXPECT_NE(t.find(u"RO"), String::npos) << StringToUtf8(t);
    // Undo gives the text back as it was.
    while (Memo->CanUndo()) Memo->Undo();
    EXPECT_EQ(Text(), start);
  }
}

TEST_F(EditingTest, ReadOnlyChecksAndTheirEvents) {
  Load(u"abcRRdef", {0, 0});
  MakeReadOnly(3, 5);
  // Insertion is refused only inside the read-only part. Both of its borders, 3 and 5, accept
  // text; position 4, between the two R characters, does not.
  EXPECT_TRUE(Memo->CanInsertAt(3)) << "right behind writable text";
  EXPECT_FALSE(Memo->CanInsertAt(4));
  EXPECT_TRUE(Memo->CanInsertAt(5));
  // The span 3 to 5 is read-only throughout and is refused. The span 2 to 4 also holds the
  // writable "c", so the check passes and the deletion itself has to spare the rest.
  EXPECT_FALSE(Memo->CanDeleteAt(3, 2));
  EXPECT_TRUE(Memo->CanDeleteAt(2, 2)) << "a span with a writable part may be deleted";
  Memo->SetCaretPos(2, 0);
  Memo->DeleteChars(3);
  EXPECT_EQ(Text(), u"abRRdef") << "only the writable part went";
  // A read-only memo refuses everything, even a deletion of no characters.
  Memo->SetReadOnly(true);
  EXPECT_FALSE(Memo->CanInsertAt(0));
  EXPECT_FALSE(Memo->CanDeleteAt(0, 0));
  Memo->SetReadOnly(false);
  // The flag comes in with the memo's own decision. Combining with it lets the handler refuse more
  // places without allowing one that was already refused.
  Hooks.CanInsert = [](Integer Pos, Boolean& Allow) { Allow = Allow && Pos != 0; };
  Memo->OnCanInsert = Bind(&Hooks, &THooks::DoCanInsert);
  EXPECT_FALSE(Memo->CanInsertAt(0));
}

TEST_F(EditingTest, RefusedInsertionLeavesTheCaret) {
  Load(u"abc", {1, 0});
  OnBeforeInsert([](Integer&, String&, Boolean& Accept) { Accept = false; });
  Memo->InsertText(u"xyz");
  EXPECT_EQ(Text(), u"abc");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{1, 0}));
  // An event that changes the text and the place is followed, the caret goes behind it.
  OnBeforeInsert([](Integer& Pos, String& S, Boolean&) {
    // The caret stood at column 1, but it must follow the event's answer: the three characters of
    // "<q>" inserted at 0 put it at column 3.
    Pos = 0;
    S = u"<" + S + u">";
  });
  Memo->InsertText(u"q");
  EXPECT_EQ(Text(), u"<q>abc");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 0}));
}

TEST_F(EditingTest, ReplaceRecordsWhatReallyWentWhenTheDeletionMoves) {
  Load(u"0123456789", {0, 0});
  // The handler moves every deletion two characters on.
  OnBeforeDelete([](Integer& Pos, Integer&, Boolean&) { Pos += 2; });
  // The call asks for "123" at offset 1, but the handler moves the deletion to offset 3, so "345"
  // goes and "ab" is put in its place. Undo therefore has to record the moved position and the
  // characters really removed, not the requested ones.
  EXPECT_TRUE(Memo->ReplaceText(1, 3, u"ab"));
  EXPECT_EQ(Text(), u"012ab6789");
  // The handler is removed first, so that it cannot shift a deletion made by undo or redo.
  OnBeforeDelete(nullptr);
  Memo->Undo();
  EXPECT_EQ(Text(), u"0123456789") << "undo puts back the characters that were removed";
  Memo->Redo();
  EXPECT_EQ(Text(), u"012ab6789");
}

TEST_F(EditingTest, SortPutsNothingAwayWhenTheInsertionIsRefused) {
  // Sorting replaces the selected lines with their sorted text. When the insertion is refused, the
  // old lines must still be there.
  Load(u"c\r\nb\r\na", {0, 0});
  Memo->SelectAll();
  OnBeforeInsert([](Integer&, String&, Boolean& Accept) { Accept = false; });
  Memo->ExecCommand(562);
  EXPECT_EQ(Text(), u"c\r\nb\r\na");
  OnBeforeInsert(nullptr);
  Memo->SelectAll();
  Memo->ExecCommand(562);
  EXPECT_EQ(Text(), u"a\r\nb\r\nc\r\n") << "a sorted last line gets its line break";
  Load(u"c\r\nb", {0, 0});
  Memo->SelectAll();
  EXPECT_FALSE(Memo->IsCommandEnabled(562)) << "two lines are not sorted";
}

TEST_F(EditingTest, MovingASelectionThatCannotLandKeepsIt) {
  Load(u"hello world", {0, 0});
  Memo->SetSelection(0, 5);
  OnBeforeInsert([](Integer&, String&, Boolean& Accept) { Accept = false; });
  Memo->MoveSelectionTo(TPoint{11, 0}, false);
  EXPECT_EQ(Text(), u"hello world");
  OnBeforeInsert(nullptr);
  Memo->SetSelection(0, 5);
  // The target, column 11, is counted before the move. Taking the 5 characters of "hello" away
  // from in front of it makes the text land at 6, where it stays selected.
  Memo->MoveSelectionTo(TPoint{11, 0}, false);
  EXPECT_EQ(Text(), u" worldhello");
  EXPECT_EQ(Memo->SelStart(), 6);
  EXPECT_EQ(Memo->SelLength(), 5);
  Memo->MoveSelectionTo(TPoint{0, 0}, true);
  EXPECT_EQ(Text(), u"hello worldhello") << "a copy leaves the source";
  Memo->SetSelection(0, 5);
  // Offset 2 lies inside the selection from 0 to 5, so there is no place outside the moved text to
  // put it.
  Memo->MoveSelectionTo(TPoint{2, 0}, false);
  EXPECT_EQ(Text(), u"hello worldhello") << "a drop into the selection does nothing";
}

TEST_F(EditingTest, UncommentTakesOnlyALeadingComment) {
  Memo->SetSyntaxAnalyzer(PascalLexer());
  Load(u"x := 1; // one\r\n  // two\r\ns := '//';", {0, 0});
  Memo->SelectAll();
  Memo->ExecCommand(561);
  EXPECT_EQ(Text(), u"x := 1; // one\r\n   two\r\ns := '//';");
}

TEST_F(EditingTest, AlignTokensKeepsEveryCharacter) {
  Memo->SetSyntaxAnalyzer(PascalLexer());
  Load(u"a := 1; // c\r\nlonger := 22;\r\nz", {0, 0});
  Memo->SelectAll();
  Memo->ExecCommand(565);
  const String t = Text();
  // Aligning may change blanks only. Dropping blanks and control characters from the result leaves
  // the characters that must all still be there, in their order.
  String letters, want = u"a:=1;//clonger:=22;z";
  for (Char c : t)
    if (c > u' ') letters += c;
  EXPECT_EQ(letters, want) << StringToUtf8(t);
  // The search is limited to the first line. Its ":=" must have moved to column 7, where "longer "
  // puts the one on the second line.
  EXPECT_EQ(t.substr(0, t.find(u"\r\n")).find(u":="), String(u"longer ").size()) << StringToUtf8(t);
}

TEST_F(EditingTest, BlockMarkFollowsTheText) {
  Load(u"abc def", {4, 0});
  // The block start is marked at offset 4. Inserting "XX" in front moves it to 6, so ending the
  // block at column 9 selects "def".
  Memo->ExecCommand(377);
  Memo->SetCaretPos(0, 0);
  Memo->InsertText(u"XX");
  Memo->SetCaretPos(9, 0);
  Memo->ExecCommand(378);
  EXPECT_EQ(Memo->SelText(), u"def") << "the mark moved with the text in front of it";
}

TEST_F(EditingTest, DeleteAtTheEndOfTheLastLineDoesNothing) {
  // The caret stands four columns behind the end of the last line. With no next line to join,
  // Delete must not even add padding, which the unchanged modified flag confirms.
  Load(u"ab\r\ncd", {6, 1});
  Key(VK_DELETE);
  EXPECT_EQ(Text(), u"ab\r\ncd");
  EXPECT_FALSE(Memo->GetModified());
}

TEST_F(EditingTest, LineToolsMoveAndDuplicate) {
  Load(u"a\r\nb\r\nc", {0, 0});
  EXPECT_FALSE(Memo->CanMoveLines(true));
  Memo->MoveLines(false);
  EXPECT_EQ(Text(), u"b\r\na\r\nc");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{0, 1}));
  Memo->MoveLines(false);
  EXPECT_EQ(Text(), u"b\r\nc\r\na");
  Memo->MoveLines(true);
  EXPECT_EQ(Text(), u"b\r\na\r\nc");
  Memo->DuplicateLine(2);
  EXPECT_EQ(Text(), u"b\r\na\r\nc\r\nc");
}

// ---- Clipboard --------------------------------------------------------------------

TEST_F(EditingTest, CopyCutAndPasteAsPlainTextAndRtf) {
  Load(u"one\ttwo {x}", {0, 0});
  Memo->SetSelection(0, 11);
  Memo->ExecCommand(301);
  String s;
  GetClipboardText(1, s);
  EXPECT_EQ(s, u"one\ttwo {x}");
  // An ordinary selection is marked as block type 3 on the clipboard; the column block in the next
  // test gives 2.
  EXPECT_EQ(GetClipboardBlockType(), 3);
  // This command puts RTF on the clipboard although the option to copy as RTF is off.
  Memo->ExecCommand(308);
  EXPECT_FALSE(Memo->GetOptions().Contains(soCopyAsRTF));
  char buf[2048] = {};
  const Integer n = ReadClipboardData(RTFClipboardFormat, buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  const std::string rtf(buf, static_cast<size_t>(n));
  // The whole document: header, the memo font's format, the escaped text, footer.
  const std::string font = StringToUtf8(Memo->GetFont()->GetName());
  // RTF counts font sizes in half points, hence the doubled size. The tab becomes a control word,
  // and the braces of the text are escaped because plain ones would open and close a group.
  const std::string want = "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fmodern " + font +
                           ";}}\r\n{\\colortbl}\r\n\\deflang1033\\pard\\plain\\f0\\fs" +
                           std::to_string(Memo->GetFont()->GetSize() * 2) + " one\\tab two \\{x\\}\r\n}";
  EXPECT_EQ(rtf, want);
  Memo->SetSelection(4, 3);
  Memo->ExecCommand(302);
  EXPECT_EQ(Text(), u"one\t {x}");
  Memo->SetCaretPos(0, 0);
  Memo->ExecCommand(303);
  EXPECT_EQ(Text(), u"twoone\t {x}");
  EXPECT_EQ(Memo->CaretPos(), (TPoint{3, 0}));
}

TEST_F(EditingTest, ColumnBlockCopyAndPaste) {
  Load(u"abcd\r\nef\r\nghij", {1, 0});
  Memo->SetBlockRect(TRect{1, 0, 3, 2});
  Memo->ExecCommand(301);
  EXPECT_EQ(GetClipboardBlockType(), 2);
  String s;
  GetClipboardText(1, s);
  EXPECT_EQ(s, u"bc\r\nf\r\nhi");
  Memo->SetSelectionMode(msNone);
  Memo->ResetSelection();
  Load(u"x", {1, 0});
  Memo->ExecCommand(303);
  // The block keeps its left edge at column 1, so the two added lines are each padded with one
  // blank.
  EXPECT_EQ(Text(), u"xbc\r\n f\r\n hi") << "lines below the text are added";
}

TEST_F(EditingTest, ExportsPlainBlocksAndRtfFormats) {
  Load(u"a\r\nbc", {0, 0});
  TPlainTextSyntExport plain(nullptr);
  plain.SetSyntMemo(Memo);
  plain.ExportAll();
  EXPECT_EQ(plain.GetExportData(), u"a\r\nbc");
  Load(u"abcd\r\na\r\nabcd", {0, 0});
  // Columns 2 and 3 of three lines. The middle line is too short to reach them but still gives an
  // empty row, which keeps the rows of the block in step.
  plain.ExportBlock(TRect{2, 0, 4, 2});
  EXPECT_EQ(plain.GetExportData(), u"cd\r\n\r\ncd");
  EXPECT_EQ(plain.BlockType(), 2);
  // A bold chunk then a plain one: "\b" and "\b0".
  TMemoStyle bold;
  bold.SetFormatType(ftFontAttr);
  bold.GetFont()->SetStyle(TFontStyles{fsBold});
  Load(u"xy z", {0, 0});
  // The handler refers to the local style, so it has to be removed before this test ends.
  OnStyleEntry([&](Integer Pos, TStyleEntries* List, Integer& Next) {
    if (Pos < 2) {
      AddStyleEntry(List, &bold, 0, 0, 2);
      Next = 2;
    }
  });
  TRTFSyntExport rtf(nullptr);
  rtf.SetSyntMemo(Memo);
  rtf.ExportAll();
  const String d = rtf.GetExportData();
  // The first blank after "\b0" only ends the control word; the second is the blank of the text.
  EXPECT_NE(d.find(u"\\b xy\\b0  z"), String::npos) << StringToUtf8(d);
  // To a stream: the RTF document as bytes, the plain text in the buffer's coding.
  TMemoryStream rs;
  rtf.SetExportType(etAllText);
  rtf.SaveToStream(&rs);
  // The stream holds bytes without a terminating zero, so the string is built with an explicit
  // length.
  const std::string rb(static_cast<const char*>(rs.Memory()), static_cast<size_t>(rs.GetSize()));
  EXPECT_EQ(rb.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_EQ(rb.back(), '}');
  TMemoryStream ps;
  plain.SetExportType(etAllText);
  plain.SaveToStream(&ps);
  EXPECT_EQ(std::string(static_cast<const char*>(ps.Memory()), static_cast<size_t>(ps.GetSize())), "xy z");
  OnStyleEntry(nullptr);
}

// ---- Enabled state of every command ---------------------------------------------------

TEST_F(EditingTest, EveryDefaultCommandAnswersAndRunsWhereEnabled) {
  // Runs every command of the default key mapping, apart from those skipped below, from three
  // carets. A command that reports itself enabled for its data must run without throwing.
  TSyntKeyMapping* map = DefaultKeyMapping();
  const TPoint carets[] = {{0, 0}, {1, 1}, {3, 2}};
  Memo->SetSyntaxAnalyzer(PascalLexer());
  for (Integer i = 0; i < map->GetItems()->Count(); ++i) {
    const Integer code = map->GetItems()->Items(i)->GetCommand();
    // Dialogs and printing need clients that are not here.
    if (code == 564 || (code >= 600 && code < 700)) continue;
    for (const TPoint& c : carets) {
      Load(u"begin\r\n  x := 1;\r\nend", c);
      const TPoint p = Memo->CaretPos();
      Char ch = u'q';
      // Some commands read their data: 17 takes a point, 341 a single character and 342 a
      // zero-terminated string, which the next line supplies. The others get null.
      Pointer data = code == 17 ? static_cast<Pointer>(const_cast<TPoint*>(&p))
                     : (code == 341 || code == 342) ? static_cast<Pointer>(&ch)
                                                    : nullptr;
      if (code == 342) data = const_cast<char16_t*>(u"qq");
      if (Memo->IsCommandEnabled(code, data)) {
        EXPECT_NO_THROW(Memo->ExecCommand(code, data)) << code;
      }
    }
  }
  struct Want {
    Integer Code;
    TPoint Caret;
    bool Enabled;
  } wants[] = {
      {1, {0, 1}, true},   {1, {0, 0}, false},  {101, {0, 1}, true}, {8, {8, 1}, true},  {8, {9, 1}, false},
      {331, {0, 1}, true}, {331, {1, 0}, true}, {331, {0, 0}, false}, {12, {0, 0}, false}, {11, {0, 0}, true},
      {16, {1, 2}, true},  {15, {0, 1}, true},  {304, {0, 0}, false}, {570, {0, 0}, false}, {117, {0, 0}, false},
  };
  for (const Want& w : wants) {
    Load(u"begin\r\n  x := 1;\r\nend", w.Caret);
    EXPECT_EQ(Memo->IsCommandEnabled(w.Code), w.Enabled) << w.Code << " at " << w.Caret.X << "," << w.Caret.Y;
  }
}

TEST_F(EditingTest, DispatchOrderEventKeyMappingAndClients) {
  Load(u"abc", {0, 0});
  std::vector<Integer> seen;
  // The handler sees each command before it runs. It claims only 2, which is recorded but has no
  // effect, while 102 goes on to the memo and selects one character.
  Hooks.Execute = [&](Integer Cmd, Pointer, Boolean& Handled) {
    seen.push_back(Cmd);
    Handled = Cmd == 2;
  };
  Memo->OnExecuteCommand = Bind(&Hooks, &THooks::DoExecute);
  Memo->ExecCommand(2);
  EXPECT_EQ(Memo->CaretPos(), (TPoint{0, 0})) << "a handled command does not run";
  Memo->ExecCommand(102);
  EXPECT_EQ(Memo->SelLength(), 1);
  EXPECT_EQ(seen, (std::vector<Integer>{2, 102}));
  Memo->OnExecuteCommand = nullptr;
  // 101 in column mode switches to the normal mode first.
  Memo->SetOptions(Memo->GetOptions() + TSyntaxMemoOptions{soEnableBlockSel});
  Memo->SetSelectionMode(msColumn);
  Memo->SetCaretPos(2, 0);
  Memo->ExecCommand(101);
  EXPECT_EQ(Memo->SelectionMode(), msNormal);
}

TEST_F(EditingTest, HomeAndEndStopAtTheTextFirst) {
  Load(u"    abc   ", {6, 0});
  Key(VK_HOME);
  EXPECT_EQ(Memo->CaretPos().X, 4);
  Key(VK_HOME);
  EXPECT_EQ(Memo->CaretPos().X, 0);
  Key(VK_END);
  EXPECT_EQ(Memo->CaretPos().X, 7);
  Key(VK_END);
  EXPECT_EQ(Memo->CaretPos().X, 10);
}

}  // namespace

namespace {

TEST_F(EditingTest, StandardEditActionsRunOnTheFocusedMemo) {
  Load(u"abc def", {0, 0});
  TEditCopy copy(nullptr);
  TEditCut cut(nullptr);
  // The result says that the memo has dealt with the action, not that the action is enabled; that
  // is read from the action afterwards.
  EXPECT_TRUE(Memo->UpdateAction(&copy));
  EXPECT_FALSE(copy.GetEnabled()) << "nothing selected";
  Memo->SetSelection(4, 3);
  Memo->UpdateAction(&copy);
  EXPECT_TRUE(copy.GetEnabled());
  copy.Execute();
  String s;
  GetClipboardText(1, s);
  EXPECT_EQ(s, u"def");
  Memo->SetReadOnly(true);
  Memo->UpdateAction(&cut);
  EXPECT_FALSE(cut.GetEnabled());
  Memo->SetReadOnly(false);
  // The action goes straight to the memo, which cuts the selection "def" that is still set from
  // before.
  EXPECT_TRUE(Memo->ExecuteAction(&cut));
  EXPECT_EQ(Text(), u"abc ");
}

}  // namespace
