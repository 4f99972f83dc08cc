// The "Pascal Script" lexer of the main window: its settings, the tokens of the
// script language, the ranges that fold, and the procedures of the default script.
#include <gtest/gtest.h>

#include "tests/syntax/analysis/LexerFixtures.h"

using namespace lexfix;

namespace {

// Checks one shared lexer, loaded from the PASCALSCRIPT resource, by running it over short texts
// and comparing what comes out. A test wraps its text in a TAnalysis, calls Full(), and then reads
// tokens and ranges through the client. Routines and Blocks turn the ranges into short strings,
// split by whether the rule is "function", so that expected results can be written as plain lists.
// The script below stands for a typical document: a leading comment, one procedure and a main
// block.
const char16_t* const kDefaultScript =
    u"// This demo designs a form, binds its events to script procedures and runs it.\r\n"
    u"uses StdCtrls, Dialogs;\r\n"
    u"// Button1.OnClick\r\n"
    u"procedure Button1Click(Sender: TButton);\r\n"
    u"begin\r\n"
    u"  Sender.Caption := 'Clicked';\r\n"
    u"end;\r\n"
    u"begin\r\n"
    u"  ShowMessage('Start script execution');\r\n"
    u"end.";

// The lexer is static, so the resource is loaded once for the suite and not once per test. The
// tests read its settings and set none, which keeps them independent of their order; a test that
// changes a rule should build its own lexer.
struct Pascal : ::testing::Test {
  static void SetUpTestSuite() {
    Lexer = new TSyntAnalyzer(nullptr);
    Lexer->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
  }
  static void TearDownTestSuite() { FreeAndNil(Lexer); }
  static TSyntAnalyzer* Lexer;
  // The routines the shell lists: ranges of the rule named "function".
  static std::vector<std::string> Routines(TAnalysis& A) {
    std::vector<std::string> r;
    TTagBlockCondition* fn = Lexer->BlockRules()->ItemByName(u"function");
    for (Integer i = 0; i < A.Client->RangeCount(); ++i) {
      TTextRange* g = A.Client->GetRange(i);
      // Rules are compared by pointer, which works because the ranges point at the rule objects of
      // this same lexer.
      if (g->Rule != fn) continue;
      // The name is taken as the token right after the opening one, so a qualified name yields its
      // first part: "procedure TForm1.Click" is listed as "TForm1". An EndIdx of -1 marks a range
      // whose end was not found, shown as "open".
      r.push_back(StringToUtf8(A.Client->GetTokenText(g->StartIdx + 1)) +
                  (g->EndIdx == -1 ? std::string(" open") : " to " + StringToUtf8(A.Client->GetTokenText(g->EndIdx))));
    }
    return r;
  }
  // The folding ranges other than routines: "rule first-token-text last-token-text".
  static std::vector<std::string> Blocks(TAnalysis& A) {
    std::vector<std::string> r;
    for (Integer i = 0; i < A.Client->RangeCount(); ++i) {
      TTextRange* g = A.Client->GetRange(i);
      if (g->Rule->GetName() == u"function") continue;
      // The entries keep the order of the client's range list. The expected lists rely on it: an
      // enclosing block comes before the blocks inside it, as "body begin end" before "block try
      // end".
      r.push_back(StringToUtf8(g->Rule->GetName() + u" " + A.Client->GetTokenText(g->StartIdx) + u" " +
                               (g->EndIdx == -1 ? String(u"open") : A.Client->GetTokenText(g->EndIdx))));
    }
    return r;
  }
};
TSyntAnalyzer* Pascal::Lexer = nullptr;

TEST_F(Pascal, CarriesTheNamesTheApplicationReliesOn) {
  EXPECT_EQ(Lexer->GetLexerName(), u"Pascal Script");
  EXPECT_EQ(Lexer->GetExtentions(), u"pas");
  EXPECT_EQ(Lexer->GetDefaultStyleName(), u"Default");
  EXPECT_EQ(Lexer->GetMarkedBlockStyle(), u"Marked block");
  EXPECT_EQ(Lexer->GetSearchMatchStyle(), u"Search Match");
  EXPECT_EQ(Lexer->GetCurrentLineStyle(), u"Current Line");
  // The place of a name in this list is the TokenType number the other tests compare with, counted
  // from 0: Comment is 1, Identifier 2, Symbol 3, Forward 10. Inserting or moving a name shifts
  // these numbers.
  EXPECT_EQ(Lexer->TokenTypeNames()->GetTextStr(),
            u"Unknown\r\nComment\r\nIdentifier\r\nSymbol\r\nString\r\nInteger const\r\nFloat const\r\nHex "
            u"const\r\nChar const\r\nPreprocessor\r\nForward\r\n");
  // Routines finds its rule by this name. With the rule renamed, the lookup would give null and
  // the routine list would come out empty.
  ASSERT_NE(Lexer->BlockRules()->ItemByName(u"function"), nullptr);
  TTagBlockCondition* kw = Lexer->BlockRules()->ItemByName(u"Keywords");
  ASSERT_NE(kw, nullptr);
  // The number of words in the first condition of the rule; adding or removing a keyword in the
  // resource means changing it here.
  EXPECT_EQ(kw->GetConditionList()->Items(0)->GetTagList()->Count(), 70);
}

TEST_F(Pascal, TheDefaultScriptGivesItsProcedureAndATopComment) {
  TAnalysis an(Lexer, kDefaultScript);
  an.Full();
  TSyntToken* first = an.Client->GetToken(0);
  EXPECT_EQ(first->TokenType, 1);
  EXPECT_EQ(first->StartPos, 0);
  EXPECT_EQ(Routines(an), std::vector<std::string>({"Button1Click to end"}));
  TTextRange* fn = nullptr;
  // The loop keeps the last match, which is the sole one here because the routine list above has
  // exactly one entry.
  for (Integer i = 0; i < an.Client->RangeCount(); ++i)
    if (an.Client->GetRange(i)->Rule->GetName() == u"function") fn = an.Client->GetRange(i);
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(an.Client->GetTokenText(fn->StartIdx), u"procedure");
  EXPECT_EQ(an.Client->GetTokenText(fn->IdentIdx), u"Button1Click");
  // A begin that belongs to a routine falls under the rule "body", the main block under "begin".
  // The main block closes at "end", so the final dot is outside the range.
  EXPECT_EQ(Blocks(an), (std::vector<std::string>{"body begin end", "begin begin end"}));
  // The folded line shows the whole header up to its semicolon, not just the first token.
  EXPECT_EQ(an.Client->GetCollapsedText(fn), u"procedure Button1Click(Sender: TButton);");
}

TEST_F(Pascal, TokenTypesOfTheScriptLanguage) {
  // Each expected token is its text, a space and its type number. The rows cover the close calls:
  // "{$" gives a directive (9) where "{" gives a comment (1), an unclosed comment runs over line
  // ends to the end of the text, and "1..2" splits into 1, ".." and 2 instead of reading "1." as a
  // float.
  struct Case {
    const char16_t* Text;
    std::vector<std::string> Tokens;  // text type
  } cases[] = {
      {u"{ note } {$IFDEF WIN32} // end", {"{ note } 1", "{$IFDEF WIN32} 9", "// end 1"}},
      {u"{ open comment\r\n to the end", {"{ open comment\r\n to the end 1"}},
      {u"'it' #13#10 #$0A \"dq\"", {"'it' 4", "#13 8", "#10 8", "#$0A 8", "\"dq\" 4"}},
      {u"12 3.5 1e3 $FF 1..2", {"12 5", "3.5 6", "1e3 6", "$FF 7", "1 5", ".. 3", "2 5"}},
      {u"x := a <> b; y >= 0", {"x 2", ":= 3", "a 2", "<> 3", "b 2", "; 3", "y 2", ">= 3", "0 5"}},
      {u"procedure Foo; forward;", {"procedure 2", "Foo 2", "; 3", "forward 10", "; 3"}},
  };
  for (const auto& c : cases) {
    TAnalysis an(Lexer, c.Text);
    an.Full();
    std::vector<std::string> got;
    // Fetched once and indexed in step with the tokens, so entry i is the text of token i.
    const auto texts = an.Texts();
    for (Integer i = 0; i < an.Client->TokenCount(); ++i)
      got.push_back(texts[static_cast<size_t>(i)] + " " + std::to_string(an.Client->GetToken(i)->TokenType));
    EXPECT_EQ(got, c.Tokens) << StringToUtf8(c.Text);
  }
}

TEST_F(Pascal, KeywordsTakeTheKeywordStyleWhateverTheirCase) {
  TAnalysis an(Lexer, u"BEGIN Begin begins forward Inherited myvar");
  an.Full();
  TSyntaxFormat* kw = Lexer->Formats()->ItemByName(u"Keyword");
  std::vector<bool> styled;
  // The style has to be checked because the type does not tell: "procedure" has type 2 like any
  // identifier, and "forward" has type 10 yet takes the keyword style. "begins" stays plain, since
  // the whole token must be a keyword and not just its start.
  for (Integer i = 0; i < an.Client->TokenCount(); ++i) styled.push_back(an.Client->GetToken(i)->Style() == kw);
  EXPECT_EQ(styled, (std::vector<bool>{true, true, false, true, true, false}));
}

TEST_F(Pascal, BlocksAUserExpectsToFold) {
  // Some rows pin what must not appear. "except" opens no block of its own, "forward" ends a
  // routine without a body, and a method declared inside a class is not listed as a routine.
  // "class;" closes at its semicolon, and text that stops early leaves its ranges open.
  struct Case {
    const char16_t* Text;
    std::vector<std::string> Routines;
    std::vector<std::string> Blocks;
  } cases[] = {
      {u"procedure A; begin try x; except y; end; case k of 1: ; end; end;",
       {"A to end"},
       {"body begin end", "block try end", "block case end"}},
      {u"procedure Outer; procedure Inner; begin end; begin end;",
       {"Outer to end", "Inner to end"},
       {"body begin end", "body begin end"}},
      {u"procedure Later; forward; procedure Now; begin end; begin end.",
       {"Later to forward", "Now to end"},
       {"body begin end", "begin begin end"}},
      {u"type R = record a: Integer; end; TFoo = class procedure M; end; TBar = class;",
       {},
       {"block record end", "class class end", "class class ;"}},
      {u"function F(x: Integer): Integer; var r: record a: Integer; end; begin repeat x := x - 1; until x = 0; "
       u"Result := x; end;",
       {"F to end"},
       {"block record end", "body begin end", "repeat repeat until"}},
      {u"procedure Open; begin if x then begin", {"Open open"}, {"body begin open", "begin begin open"}},
      {u"procedure TForm1.Click(Sender: TObject); begin end;", {"TForm1 to end"}, {"body begin end"}},
  };
  for (const auto& c : cases) {
    TAnalysis an(Lexer, c.Text);
    an.Full();
    EXPECT_EQ(Routines(an), c.Routines) << StringToUtf8(c.Text);
    EXPECT_EQ(Blocks(an), c.Blocks) << StringToUtf8(c.Text);
  }
}

}  // namespace
