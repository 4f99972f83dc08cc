// Lexers as form text: saving and loading byte-exact, bad lexer files, the
// atomic save, names while loading, the library and its menu, Assign.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/backend/headless/Headless.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "tests/syntax/analysis/LexerFixtures.h"

using namespace lexfix;

namespace {

// Changes only the first occurrence of From. If From is missing, the test is marked failed and S
// comes back unchanged, so a reworded data file shows up here instead of quietly feeding good text
// to a test that wants bad text.
std::string Replace(std::string S, const std::string& From, const std::string& To) {
  const size_t at = S.find(From);
  EXPECT_NE(at, std::string::npos) << From;
  if (at != std::string::npos) S.replace(at, From.size(), To);
  return S;
}

// The recorded message boxes and the answer hook outlive a single test. The boxes are emptied
// before each test so that counts start at zero, and the hook is removed afterwards so that one
// test's answers do not reach the next.
struct Forms : ::testing::Test {
  void SetUp() override { ClearHeadlessMessageBoxes(); }
  void TearDown() override { SetModalAnswerHook(nullptr); }
};

TEST_F(Forms, DescribedLexersSaveAsTheirFilesAndLoadBackByteExact) {
  // Build makes in code the same lexer that File describes, so one file can check the writer alone
  // and then reader and writer together.
  struct Case {
    const char* File;
    const char16_t* Name;
    void (*Build)(TSyntAnalyzer*);
  } cases[] = {{"Lex_RegExpressions.txt", u"Lex_RegExpressions", &BuildRegExpressions},
               {"Lex_SubstituteTempl.txt", u"Lex_SubstituteTempl", &BuildSubstituteTempl}};
  for (const auto& c : cases) {
    const std::string file = ReadFileBytes(DataPath(c.File));
    auto* built = new TSyntAnalyzer(nullptr);
    // The component's name is part of the saved text, so it has to be set before the byte
    // comparison.
    built->SetName(c.Name);
    c.Build(built);
    EXPECT_EQ(SavedText(built), file) << c.File;
    auto* loaded = new TSyntAnalyzer(nullptr);
    loaded->SetName(c.Name);  // a lexer file never names the component
    LoadText(loaded, file);
    // Anything the reader drops or alters would show up as a difference in this second save.
    EXPECT_EQ(SavedText(loaded), file) << c.File;
    EXPECT_EQ(loaded->Formats()->Count(), built->Formats()->Count());
    EXPECT_EQ(loaded->GetMarkedBlockStyle(), u"Marked block");
    Free(built);
    Free(loaded);
  }
  auto* pascal = new TSyntAnalyzer(nullptr);
  pascal->SetName(u"SyntAnalyzer1");
  pascal->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
  const ZelEmbeddedResource* res = FindResourceData(u"PASCALSCRIPT", u"LEXER");
  // Stops the test here, because the next check reads through the pointer.
  ASSERT_NE(res, nullptr);
  // The resource is raw data with its own size, so the string is built from pointer and length
  // rather than up to a zero byte.
  EXPECT_EQ(SavedText(pascal), std::string(reinterpret_cast<const char*>(res->Data), res->Size));
  Free(pascal);
}

// A lexer file refers to styles and rules by name. These checks compare pointers, so they pass
// only if each name was turned into the very item held by this lexer's own collections.
TEST_F(Forms, LoadedReferencesAreResolvedItems) {
  auto* l = new TSyntAnalyzer(nullptr);
  l->LoadFromFile(Utf8ToString(DataPath("Lex_RegExpressions.txt")));
  TTagBlockCondition* open = l->BlockRules()->ItemByName(u"Bracket open");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->BlockEndCond(), l->BlockRules()->ItemByName(u"Bracket close"));
  EXPECT_EQ(open->Style(), l->Formats()->ItemByName(u"Brackets highlight"));
  EXPECT_EQ(l->TokenRules()->Items(0)->Style(), l->Formats()->ItemByName(u"Comment"));
  EXPECT_EQ(l->DefaultStyle(), l->Formats()->ItemByName(u"Default"));
  // Index 3 is also the type number that the closing brackets get in the tokenising test that
  // follows.
  EXPECT_EQ(l->TokenTypeNames()->Strings(3), u"Sub End");
  EXPECT_EQ(l->GetFullRefreshSize(), 1000);
  Free(l);
}

TEST_F(Forms, TokenisesFixturesIntoTokensAndRanges) {
  auto* re = new TSyntAnalyzer(nullptr);
  re->LoadFromFile(Utf8ToString(DataPath("Lex_RegExpressions.txt")));
  auto* sub = new TSyntAnalyzer(nullptr);
  sub->LoadFromFile(Utf8ToString(DataPath("Lex_SubstituteTempl.txt")));
  struct Case {
    TSyntAnalyzer* Lexer;
    const char16_t* Text;
    std::vector<std::string> Tokens;  // text and type
    // Each string is the rule's name, then the first token, the last token and one more number. In
    // the first row "(" is token 2 and ")" is token 6, hence "2 6". In "((a)" the single ")"
    // closes the inner bracket, giving "1 3", and the outer one stays open with -1 as its end.
    std::vector<std::string> Ranges;
  } cases[] = {
      {re, u"(?i)a(b|c)*", {"(?i) 0", "a 0", "( 2", "b 0", "| 0", "c 0", ") 3", "* 0"}, {"Bracket open 2 6 2"}},
      {re, u"(?=x)[^a-z]{2}\\d", {"(?= 2", "x 0", ") 3", "[ 2", "^ 0", "a-z 0", "] 3", "{2} 0", "\\d 0"},
       {"Bracket open 0 2 0", "Bracket open 3 6 3"}},
      {re, u"a(?#note)b # rest", {"a 0", "(?#note) 1", "b 0", "# rest 0"}, {}},
      {re, u"((a)", {"( 2", "( 2", "a 0", ") 3"}, {"Bracket open 0 -1 0", "Bracket open 1 3 1"}},
      {sub, u"x\\1y\\nz", {"x 0", "\\1 0", "y 0", "\\n 2", "z 0"}, {}},
  };
  for (auto& c : cases) {
    // The analysis lives for one row, so it is gone before the lexers it uses are freed after the
    // loop.
    TAnalysis an(c.Lexer, c.Text);
    an.Full();
    std::vector<std::string> got;
    const auto texts = an.Texts();
    // Joins text and type into one string per token, so that a failure prints both side by side.
    for (Integer i = 0; i < an.Client->TokenCount(); ++i)
      got.push_back(texts[static_cast<size_t>(i)] + " " + std::to_string(an.Client->GetToken(i)->TokenType));
    EXPECT_EQ(got, c.Tokens) << StringToUtf8(c.Text);
    EXPECT_EQ(an.Ranges(), c.Ranges) << StringToUtf8(c.Text);
  }
  Free(re);
  Free(sub);
}

TEST_F(Forms, BadLexerFilesRaiseReadErrorsAndNeverCrash) {
  const std::string good = ReadFileBytes(DataPath("Lex_SubstituteTempl.txt"));
  // Four rows damage the good text in one place each, so the error can be put down to that change;
  // the other two are not lexer text at all.
  struct Case {
    const char* What;
    std::string Text;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"not form text", "hello world"},
      {"unknown property", Replace(good, "  Charset = DEFAULT_CHARSET", "  Colour = 3\n  Charset = DEFAULT_CHARSET")},
      {"bad value", Replace(good, "Charset = DEFAULT_CHARSET", "Charset = 'x'")},
      {"unknown item property", Replace(good, "      DisplayName = 'Any Text'", "      Flavour = 1")},
  };
  // With No as the answer a read error is not ignored, so the load has to end in an exception.
  AnswerQuestions(mrNo);
  for (const auto& c : cases) {
    auto* l = new TSyntAnalyzer(nullptr);
    // A plain try block is used because the message is checked too, not just the throw.
    try {
      LoadText(l, c.Text);
      ADD_FAILURE() << c.What << ": no error";
    } catch (const Exception& E) {
      EXPECT_FALSE(E.Message.empty()) << c.What;
    }
    // The loading state has to end even when the load is left by an exception.
    EXPECT_FALSE(l->Loading()) << c.What;
    Free(l);
  }
  // A bad expression loads; it is reported and the rule matches nothing.
  auto* l = new TSyntAnalyzer(nullptr);
  // Drops the boxes left by the loop above, so that the count of one belongs to the bad expression
  // alone.
  ClearHeadlessMessageBoxes();
  // The added "(" opens a group that is not closed, so the expression cannot be compiled although
  // the form text around it is well formed.
  LoadText(l, Replace(good, "Expression = '[^\\\\]+'", "Expression = '[^\\\\]+('"));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_TRUE(l->TokenRules()->Items(2)->IsInvalid());
  TAnalysis an(l, u"abc\\1");
  an.Full();
  // With its rule dead, "abc" gets no token at all, while the rule for "\1" still works.
  EXPECT_EQ(an.Texts(), std::vector<std::string>({"\\1"}));
  Free(l);
}

TEST_F(Forms, ReadErrorsAreOfferedWithYesNoAndAllForThisLoadOnly) {
  const std::string good = ReadFileBytes(DataPath("Lex_SubstituteTempl.txt"));
  // The inner call adds Colour and the outer one Flavour, which gives two unknown properties and
  // so two separate errors in one load.
  const std::string twoBad =
      Replace(Replace(good, "  Charset = DEFAULT_CHARSET", "  Colour = 3\n  Charset = DEFAULT_CHARSET"),
              "  MarkedBlockStyle", "  Flavour = 2\n  MarkedBlockStyle");
  int asked = 0;
  AnswerQuestions(mrYes, &asked);
  auto* l = new TSyntAnalyzer(nullptr);
  LoadText(l, twoBad);
  EXPECT_EQ(asked, 2) << "Yes ignores one error";
  asked = 0;
  AnswerQuestions(mrAll, &asked);
  LoadText(l, twoBad);
  EXPECT_EQ(asked, 1) << "All ignores the rest of this load";
  // The counter is not reset before this load. It goes from 1 to 2, so the earlier All no longer
  // counts and the question is asked once more.
  LoadText(l, twoBad);
  EXPECT_EQ(asked, 2) << "and only of that load";
  // Three loads into the same lexer still leave three rules: loading replaces the old content, and
  // ignoring an error does not lose the items around it.
  EXPECT_EQ(l->TokenRules()->Count(), 3);
  Free(l);
}

TEST_F(Forms, SaveToFileReplacesTheFileOnlyWhenTheWholeTextIsWritten) {
  const String dir = Utf8ToString(::testing::TempDir());
  const String file = dir + u"/lexer_save_test.lex";
  auto* l = new TSyntAnalyzer(nullptr);
  BuildSubstituteTempl(l);
  l->SaveToFile(file);
  EXPECT_EQ(l->FileName(), file);
  const std::string first = ReadFileBytes(StringToUtf8(file));
  EXPECT_EQ(first, SavedText(l));
  // A save that fails half-way (a name the stream cannot hold) leaves the old file.
  l->TokenRules()->Items(0)->OnMatchToken.FMethod.Code = nullptr;
  l->SetLexerName(u"changed");
  auto* owner = new TComponent(nullptr);
  // The owner frees this lexer, so only the owner is freed at the end.
  auto* broken = new TSyntAnalyzer(owner);
  broken->SetName(String(300, u'N'));
  EXPECT_ANY_THROW(broken->SaveToFile(file));
  EXPECT_EQ(ReadFileBytes(StringToUtf8(file)), first) << "the old lexer file stays";
  // The text goes first to a file named like the target plus ".tmp~"; a failed save has to remove
  // that one as well.
  EXPECT_FALSE(FileExists(file + u".tmp~"));
  Free(owner);
  Free(l);
  DeleteFile(file);
}

TEST_F(Forms, LoadingKeepsTheComponentsNameAndGivesLibraryLexersFreeNames) {
  auto* form = new TComponent(nullptr);
  auto* l = new TSyntAnalyzer(form);
  l->SetName(u"MyLexer");
  LoadText(l, ReadFileBytes(DataPath("Lex_RegExpressions.txt")));
  EXPECT_EQ(l->Name(), u"MyLexer");
  EXPECT_EQ(l->GetLexerName(), u"Regular expressions");

  auto* mgr = new TSyntaxManager(form);
  mgr->SetName(u"Manager");
  auto* a = new TLibSyntAnalyzer(mgr);
  a->SetParentComponent(mgr);
  a->SetName(u"Lex1");
  a->SetLexerName(u"First");
  auto* b = new TLibSyntAnalyzer(mgr);
  b->SetParentComponent(mgr);
  b->SetName(u"Lex2");
  b->SetLexerName(u"Second");
  // The lexer was created with the manager as its owner; giving it the manager as parent moves
  // ownership to the form.
  EXPECT_EQ(a->Owner(), form) << "a library lexer belongs to the manager's owner";
  const std::string lib = SavedText(mgr);
  // The old lexers must go before the load, so that the two found afterwards can only come from
  // the text.
  mgr->Clear();
  EXPECT_EQ(mgr->LexerCount(), 0);
  // The names in the file are taken on the form now.
  (new TComponent(form))->SetName(u"Lex1");
  (new TComponent(form))->SetName(u"Lex2");
  LoadText(mgr, lib);
  ASSERT_EQ(mgr->LexerCount(), 2);
  // Lex1 and Lex2 are taken, so each lexer gets its class name without the T and the first free
  // number.
  EXPECT_EQ(mgr->Lexers(0)->Name(), u"LibSyntAnalyzer1");
  EXPECT_EQ(mgr->Lexers(1)->Name(), u"LibSyntAnalyzer2");
  EXPECT_EQ(mgr->Lexers(1)->GetLexerName(), u"Second");
  // The form owns the manager, the library lexers and the components that hold the names, so this
  // one call frees them all.
  Free(form);
}

TEST_F(Forms, ALibraryLexerThatFailsToLoadTellsTheCaller) {
  auto* lib = new TLibSyntAnalyzer(nullptr);
  lib->SetLexerName(u"Broken");
  AnswerQuestions(mrNo);
  // The Formats collection is opened with "<" and the text ends before it is closed.
  EXPECT_THROW(LoadText(lib, "object X: TLibSyntAnalyzer\n  Formats = <\n"), ELexerLoadError);
  bool shown = false;
  // Looks through all recorded boxes, so the check does not depend on how many were shown or in
  // what order. The quoted name is the one set before the load.
  for (const auto& box : HeadlessMessageBoxes())
    if (box.Caption == u"Lexer loading error" && box.Text.find(u"\"Broken\"") != String::npos) shown = true;
  EXPECT_TRUE(shown);
  Free(lib);
}

struct TLexerEvents : TObject {
  int Changes = 0;
  void LexerChanged(TObject*) { ++Changes; }
};

TEST_F(Forms, TheManagersMenuListsPlainTextAndThePublicLexers) {
  auto* form = new TComponent(nullptr);
  auto* menu = new TMenuItem(form);
  // An item put there by someone else, to show that the manager adds behind it and leaves it in
  // place.
  auto* foreign = new TMenuItem(form);
  foreign->SetCaption(u"Foreign");
  menu->Add(foreign);
  auto* mgr = new TSyntaxManager(form);
  auto* a = new TLibSyntAnalyzer(mgr);
  a->SetParentComponent(mgr);
  a->SetLexerName(u"Pascal");
  auto* b = new TLibSyntAnalyzer(mgr);
  b->SetParentComponent(mgr);
  b->SetLexerName(u"Hidden");
  b->SetInternal(true);
  // Declared outside the form's ownership and still alive when the form is freed, so the bound
  // handler has a valid target throughout.
  TLexerEvents log;
  mgr->OnLexerChanged = Bind(&log, &TLexerEvents::LexerChanged);
  mgr->SetLexersMenu(menu);
  std::vector<String> captions;
  for (Integer i = 0; i < menu->Count(); ++i) captions.push_back(menu->Items(i)->GetCaption());
  // The clicks below use these positions: 1 is a separator, 2 is Plain Text and 4 is Pascal. The
  // internal lexer has no entry.
  EXPECT_EQ(captions, (std::vector<String>{u"Foreign", u"-", u"Plain Text", u"-", u"Pascal"}));
  menu->Items(4)->Click();
  EXPECT_EQ(mgr->CurrentLexer(), a);
  EXPECT_TRUE(menu->Items(4)->Checked());
  menu->Items(2)->Click();
  // Plain Text stands for having no lexer, so the current one becomes null and that counts as a
  // change.
  EXPECT_EQ(mgr->CurrentLexer(), nullptr);
  EXPECT_EQ(log.Changes, 2);
  menu->Items(1)->Click();
  EXPECT_EQ(log.Changes, 2) << "a separator does nothing";
  Free(form);
}

TEST_F(Forms, AssignCopiesRulesWithTheirCrossReferencesResolved) {
  auto* src = new TSyntAnalyzer(nullptr);
  BuildRegExpressions(src);
  // The first rule names the second as its end before the second exists in a copy.
  TTagBlockCondition* close = src->BlockRules()->Items(1);
  // Now the two rules name each other, so in whichever order they are copied, one name points to
  // an item that is not there yet. Names can only be resolved once all rules are copied.
  close->SetBlockEnd(u"Bracket open");
  auto* dst = new TSyntAnalyzer(nullptr);
  dst->Assign(src);
  // Compared with the copy's own items: a pointer into the source would dangle once the source is
  // freed.
  EXPECT_EQ(dst->BlockRules()->Items(0)->BlockEndCond(), dst->BlockRules()->Items(1));
  EXPECT_EQ(dst->BlockRules()->Items(1)->BlockEndCond(), dst->BlockRules()->Items(0));
  EXPECT_EQ(dst->BlockRules()->Items(0)->Style(), dst->Formats()->ItemByName(u"Brackets highlight"));
  EXPECT_EQ(dst->TokenRules()->Items(10)->GetExpression(), src->TokenRules()->Items(10)->GetExpression());
  Free(src);
  Free(dst);
}

TEST_F(Forms, SettingAValueAgainDiscardsNoAnalysis) {
  auto* l = new TSyntAnalyzer(nullptr);
  // The rule matches no spaces, so "a b c" gives three tokens.
  AddRule(l, u"w", u"", 0, u"\\w+");
  TAnalysis an(l, u"a b c");
  an.Full();
  // Sets the value the property already has, so the tokens must survive. The opposite value
  // further down is a real change and drops them at once.
  l->SetSkipSpaces(true);
  EXPECT_EQ(an.Client->TokenCount(), 3);
  l->SetSkipSpaces(false);
  EXPECT_EQ(an.Client->TokenCount(), 0);
  Free(l);
}

}  // namespace
