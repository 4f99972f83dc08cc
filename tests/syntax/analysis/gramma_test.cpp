// The grammar analyser: compiling the grammar text and matching it backward.
#include <gtest/gtest.h>

#include "platform/backend/headless/Headless.h"
#include "tests/syntax/analysis/LexerFixtures.h"

using namespace lexfix;

namespace {

// A token list written by hand, text first and type second. Indexes are not checked, so the
// analyser must stay between 0 and the count less one.
struct TTokens : TTokenHolder {
  std::vector<std::pair<String, Integer>> T;
  Integer GetTokenCount() override { return static_cast<Integer>(T.size()); }
  Integer GetTokenType(Integer I) override { return T[static_cast<size_t>(I)].second; }
  String GetTokenText(Integer I) override { return T[static_cast<size_t>(I)].first; }
};

struct Gramma : ::testing::Test {
  TStringList Names;
  TGrammaAnalyzer G;
  TTokens Tokens;
  // The place in the list gives the type number used in the token lists: Comment 1, Identifier 2,
  // Symbol 3.
  void SetUp() override { Names.SetTextStr(u"Unknown\r\nComment\r\nIdentifier\r\nSymbol"); }
  void Compile(const String& Text) {
    // The text alone is not enough: the compile step takes the type names, against which words
    // such as <Identifier> are resolved.
    G.SetGramma(Text);
    G.CompileGramma(&Names);
  }
  // Starts at the last token and answers the index of the earliest token the rule covers, or -1
  // when it does not match or covers none.
  Integer Match(const String& Rule) { return G.MatchBackward(Tokens.GetTokenCount() - 1, G.FindRule(Rule), &Tokens); }
};

TEST_F(Gramma, MatchesBackwardFromTheLatestToken) {
  Compile(u"Decl = 'class' <Identifier> ;");
  ASSERT_EQ(G.RuleCount(), 1);
  // Read from the end, Bar at index 4 is an identifier and CLASS at index 3 fits 'class', so the
  // answer is 3 and the tokens before it play no part.
  Tokens.T = {{u"type", 2}, {u"Foo", 2}, {u"=", 3}, {u"CLASS", 2}, {u"Bar", 2}};
  EXPECT_EQ(Match(u"decl"), 3) << "names ignore case, single quotes too";
  Compile(u"Decl = \"class\" <Identifier> ;");
  EXPECT_EQ(Match(u"Decl"), -1) << "double quotes compare exactly";
  Tokens.T.back().second = 3;
  Compile(u"Decl = 'class' <Identifier> ;");
  EXPECT_EQ(Match(u"Decl"), -1) << "Bar is no identifier now";
  Compile(u"Any = 'class' <Unknown> ;");
  EXPECT_EQ(Match(u"Any"), 3) << "<Unknown> is any token";
  Compile(u"Bad = 'class' <NoSuchType> ;");
  EXPECT_EQ(Match(u"Bad"), -1);
}

TEST_F(Gramma, RepeatersGroupsAndBranches) {
  // The indexes are x 0, a 1 to 3 and ; 4. So 'a'* ';' takes 4, 3, 2 and 1 and answers 1, while
  // 'x' 'a'+ ';' reaches back to 0.
  Tokens.T = {{u"x", 2}, {u"a", 2}, {u"a", 2}, {u"a", 2}, {u";", 3}};
  struct Case {
    const char16_t* Text;
    Integer Want;
  } cases[] = {
      {u"R = 'x' 'a'+ ';' ;", 0},
      {u"R = 'a'* ';' ;", 1},
      {u"R = 'x' 'a'? ';' ;", -1},       // one a at most, then x must follow: no backtracking
      {u"R = ('a' | 'x')+ ';' ;", 0},
      {u"R = 'q'* ;", -1},               // matches, but covers no token
      {u"R = 'y' ; | ';' ;", -1},        // the second rule has no name: R is only 'y'
      {u"R = 'a' ';' | 'x' ;", 3},       // branches from the last: 'x' fails at ;, 'a' ';' matches
      {u"R = 'a' ';' S = 'x' ;", 3},     // a word with = starts the next rule
      {u"R = /* c */ 'a' // line\r\n ';' ;", 3},
      {u"R = 'a' ';'", -1},              // no end of rule: the rule is dropped
  };
  for (const auto& c : cases) {
    Compile(c.Text);
    EXPECT_EQ(Match(u"R"), c.Want) << StringToUtf8(c.Text);
  }
  Compile(u"R = 'a' ';' S = 'x' ;");
  ASSERT_NE(G.FindRule(u"S"), nullptr);
  EXPECT_EQ(G.FindRule(u"S")->Index, 1);
  Compile(u"");
  EXPECT_EQ(G.RuleCount(), 0);
  EXPECT_EQ(G.FindRule(u""), nullptr);
}

TEST_F(Gramma, SkipPassesOverCommentsAndLeftRecursionIsRefused) {
  Tokens.T = {{u"begin", 2}, {u"{c}", 1}, {u"end", 2}};
  Compile(u"R = 'begin' 'end' ; Skip = <Comment>* ;");
  // Between end at 2 and begin at 0 lies a comment of type 1. The rule named Skip lets the match
  // step over it; without that rule, the compile below answers -1.
  EXPECT_EQ(Match(u"R"), 0);
  Compile(u"R = 'begin' 'end' ;");
  EXPECT_EQ(Match(u"R"), -1);
  Compile(u"A = \"x\" A ;");
  // Matching runs backward, so the last element A is tried first, at the same token and before "x"
  // has used one up. That would never end, hence the exception.
  EXPECT_THROW(Match(u"A"), EGrammaError);
  try {
    Match(u"A");
  } catch (const EGrammaError& E) {
    EXPECT_EQ(E.Message, u"Circular stack");
  }
  Compile(u"A = B ; B = 'end' | A 'x' ;");
  EXPECT_EQ(Match(u"A"), 2) << "a rule entered again at another token is fine";
}

TEST_F(Gramma, ALexerBlockRuleMatchesByItsGrammarRule) {
  auto* l = new TSyntAnalyzer(nullptr);
  AddRule(l, u"word", u"", 2, u"[a-z]+");
  AddRule(l, u"sym", u"", 3, u"[=;]");
  TTagBlockCondition* b = l->BlockRules()->Add();
  b->SetGrammaRuleName(u"Decl");
  EXPECT_EQ(b->GrammaRule(), nullptr) << "an empty grammar has no rules";
  TGrammaAnalyzer g;
  g.SetGramma(u"Decl = <Identifier> '=' 'class' ;");
  l->SetGramma(&g);
  ASSERT_NE(b->GrammaRule(), nullptr);
  // The grammar covers foo = class, tokens 1 to 3. With this setting the range below starts at
  // token 1, the far end of the backward match, and not at class where the match began.
  b->SetRefToCondEnd(true);
  {
    TAnalysis an(l, u"type foo = class bar end");
    an.Full();
    // The rule has no display name and reports itself as "Tag block rule 1"; the numbers after
    // that are start 1, end -1 for a range left open, and ident 1.
    EXPECT_EQ(an.Ranges(), std::vector<std::string>({"Tag block rule 1 1 -1 1"}));
  }
  // Left recursion in the block pass ends the pass through the application's handler.
  g.SetGramma(u"Decl = 'x' Decl ;");
  l->SetGramma(&g);
  // Empties the list, so the box counted below comes from this analysis.
  ClearHeadlessMessageBoxes();
  TAnalysis an(l, u"a b");
  an.Full();
  EXPECT_EQ(an.Client->TokenCount(), 2);
  EXPECT_GE(HeadlessMessageBoxes().size(), 1u);
  Free(l);
}

}  // namespace
