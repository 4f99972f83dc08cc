// The tokenizer and the block pass: blanks, unmatched characters, sub-lexer
// stretches, states, the range rules and their order.
#include <gtest/gtest.h>

#include "tests/syntax/analysis/LexerFixtures.h"

using namespace lexfix;

namespace {

struct Tokenizer : ::testing::Test {
  TSyntAnalyzer* L = new TSyntAnalyzer(nullptr);
  TSyntAnalyzer* Inner = new TSyntAnalyzer(nullptr);
  ~Tokenizer() override {
    // L is freed first because a sub-lexer rule of it may still refer to Inner. An analysis is a
    // local of the test body, so it is gone before either lexer.
    Free(L);
    Free(Inner);
  }
  // "text type" per token.
  static std::vector<std::string> Typed(TAnalysis& A) {
    std::vector<std::string> r;
    const auto texts = A.Texts();
    for (Integer i = 0; i < A.Client->TokenCount(); ++i)
      r.push_back(texts[static_cast<size_t>(i)] + " " + std::to_string(A.Client->GetToken(i)->TokenType));
    return r;
  }
};

// Tokens are written as start, end and type, with the end exclusive. In the first case ab is 0 2,
// c is 4 5 and d is 7 8; the line break at 5 to 7 gives no token although a rule matches it,
// because ParseEndOfLine is off. With it on, the fourth case gets the break as 1 3 of type 2. In
// the last case blanks are not skipped, but no rule matches the blank, so it is passed over like
// the # before.
TEST_F(Tokenizer, BlanksAndUnmatchedCharactersBelongToNoToken) {
  AddRule(L, u"word", u"", 1, u"[a-z]+");
  AddRule(L, u"eol", u"", 2, u"\\r\\n");
  struct Case {
    bool Skip, Eol;
    const char16_t* Text;
    std::vector<std::string> Tokens;
  } cases[] = {
      {true, false, u"ab  c\r\nd", {"0 2 1", "4 5 1", "7 8 1"}},
      {true, false, u"   \r\n ", {}},
      {true, false, u"a#b", {"0 1 1", "2 3 1"}},
      {true, true, u"a\r\n b", {"0 1 1", "1 3 2", "4 5 1"}},
      {false, false, u"a b", {"0 1 1", "2 3 1"}},
  };
  for (const auto& c : cases) {
    L->SetSkipSpaces(c.Skip);
    L->SetParseEndOfLine(c.Eol);
    TAnalysis an(L, c.Text);
    an.Full();
    EXPECT_EQ(an.Tokens(), c.Tokens) << StringToUtf8(c.Text);
    EXPECT_TRUE(an.Client->IsFinished());
  }
}

TEST_F(Tokenizer, RangeStartsAtItsOffsetTokenAndNamesItsIdentifier) {
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  AddRule(L, u"sym", u"", 3, u"[();]");
  // Conditions are listed from the latest token backward: the bracket, then a token of type 2 (4
  // is 1 shifted left by 2), then procedure. IdentIndex and BlockOffset count back from the
  // bracket too. It is token 3, so the identifier is 3 - 1 = 2, foo, and the range starts at 3 - 2
  // = 1, procedure.
  TTagBlockCondition* start = L->BlockRules()->Add();
  AddCond(start, 0, u"(");
  AddCond(start, 4);
  AddCond(start, 0, u"procedure");
  start->SetIdentIndex(1);
  start->SetBlockOffset(2);
  TTagBlockCondition* stop = L->BlockRules()->Add();
  stop->SetBlockType(btRangeEnd);
  AddCond(stop, 0, u")");
  start->SetBlockEnd(stop->GetName());
  TAnalysis an(L, u"x procedure foo ( a ) b");
  an.Full();
  ASSERT_EQ(an.Client->RangeCount(), 1);
  TTextRange* r = an.Client->GetRange(0);
  EXPECT_EQ(r->StartIdx, 1);
  EXPECT_EQ(r->IdentIdx, 2);
  EXPECT_EQ(r->StartCondIdx, 3);
  EXPECT_EQ(r->EndIdx, 5);
  // StartPos is a character offset, not a token index: procedure begins at offset 2, after x and a
  // blank.
  EXPECT_EQ(r->StartPos, 2);
}

TEST_F(Tokenizer, SelfClosingAndSameIdentRanges) {
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  TTagBlockCondition* sec = L->BlockRules()->Add();
  sec->SetDisplayName(u"section");
  AddCond(sec, 0, u"section");
  sec->SetSelfClose(true);
  TAnalysis an(L, u"section a b section c");
  an.Full();
  // A range is written as rule name, start token, end token and the token that met the start
  // conditions. An end of -1 means the range is still open.
  EXPECT_EQ(an.Ranges(), (std::vector<std::string>{"section 0 2 0", "section 3 -1 3"}))
      << "the second start ends the first just before itself";

  L->BlockRules()->Clear();
  TTagBlockCondition* open = L->BlockRules()->Add();
  open->SetDisplayName(u"open");
  // The start conditions are met at the word after begin, and the offset of 1 moves the start back
  // to begin itself. The two ranges thus start at 0 and 2, with their conditions met at 1 and 3.
  AddCond(open, 4);
  AddCond(open, 0, u"begin");
  open->SetBlockOffset(1);
  TTagBlockCondition* close = L->BlockRules()->Add();
  close->SetDisplayName(u"close");
  close->SetBlockType(btRangeEnd);
  AddCond(close, 4);
  AddCond(close, 0, u"end");
  // At token 5 the end rule compares its word with that of each open range: inner differs, so the
  // range from 2 stays open, and outer matches, so the range from 0 ends at 5.
  close->SetSameIdent(true);
  open->SetBlockEnd(u"close");
  TAnalysis b(L, u"begin outer begin inner end OUTER");
  b.Full();
  EXPECT_EQ(b.Ranges(), (std::vector<std::string>{"open 0 5 1", "open 2 -1 3"}))
      << "end OUTER passes over inner and closes outer, ignoring case";
}

// The finishing thread reads the rules of the ranges it walks; a rule freed
// while it runs (the rules changed with the analysis shown) stops it first.
TEST_F(Tokenizer, FreeingRulesWhileTheFinishingThreadRunsStopsItFirst) {
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  String text;
  // A long text gives the finishing thread many ranges to walk, and the rounds repeat the race,
  // since its timing is not fixed.
  for (int i = 0; i < 3000; ++i) text += u"section a b ";
  for (int round = 0; round < 8; ++round) {
    TTagBlockCondition* sec = L->BlockRules()->Add();
    sec->SetDisplayName(u"section");
    AddCond(sec, 0, u"section");
    sec->SetSelfClose(true);
    sec->SetDrawStaple(true);
    sec->SetDynHighlight(dhRange);
    TAnalysis an(L, text);
    an.Full();
    ASSERT_EQ(an.Client->RangeCount(), 3000);
    // The analysis is still alive here, so the rules go away while its ranges refer to them.
    // Clearing after the analysis had gone out of scope would not test this.
    L->BlockRules()->Clear();
    EXPECT_EQ(an.Client->RangeCount(), 0) << "the ranges of the rules gone go with them";
  }
}

TEST_F(Tokenizer, RangesOpenAtTheEndCloseThereWhenTheirRuleSaysSo) {
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  TTagBlockCondition* a = L->BlockRules()->Add();
  AddCond(a, 0, u"keep");
  TTagBlockCondition* b = L->BlockRules()->Add();
  AddCond(b, 0, u"close");
  b->SetEndOfTextClose(true);
  TAnalysis an(L, u"keep close x y");
  an.Full();
  // The text has tokens 0 to 3. The first rule leaves its range open at -1, while the second
  // closes its range at the last token, 3.
  EXPECT_EQ(an.Ranges(), (std::vector<std::string>{"Tag block rule 1 0 -1 0", "Tag block rule 2 1 3 1"}));
}

TEST_F(Tokenizer, ARangeStartingBeforeAnEarlierRangeTakesItsPlaceByOffset) {
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  TTagBlockCondition* late = L->BlockRules()->Add();
  late->SetDisplayName(u"late");
  AddCond(late, 0, u"mark");
  late->SetBlockOffset(2);  // starts two tokens before the tag
  TTagBlockCondition* now = L->BlockRules()->Add();
  now->SetDisplayName(u"now");
  AddCond(now, 0, u"b");
  TAnalysis an(L, u"a b mark");
  an.Full();
  // The range of now is created at token 1. Token 2 then creates late with its start at 2 - 2 = 0,
  // so it is placed in front.
  EXPECT_EQ(an.Ranges(), (std::vector<std::string>{"late 0 -1 2", "now 1 -1 1"}));
  EXPECT_EQ(an.Client->GetRange(0)->Index, 1) << "Index keeps the order of creation";
}

TEST_F(Tokenizer, StatesGateRulesAndRollBackWithTheTokens) {
  AddRule(L, u"a", u"", 1, u"a")->SetStatesAdd(2);
  // The rule that needs the state stands before the plain one for the same character. The first b
  // finds the state unset and falls through to type 6; after a has added it, the next b gets type
  // 5.
  AddRule(L, u"b in state", u"", 5, u"b")->SetStatesPresent(2);
  AddRule(L, u"b", u"", 6, u"b");
  TAnalysis an(L, u"b a b");
  an.Full();
  EXPECT_EQ(Typed(an), (std::vector<std::string>{"b 6", "a 1", "b 5"}));
  // The position counts from 1, so this removes the a and the blank after it. The second b must be
  // read again without the state that a had added.
  an.Buffer->DeleteAt(2, 2);  // "b b"
  an.Full();
  EXPECT_EQ(Typed(an), (std::vector<std::string>{"b 6", "b 6"})) << "the state is rolled back with the tokens";
}

TEST_F(Tokenizer, SubLexerStretchesAreAnalysedByTheirLexerToTheirLastCharacter) {
  // This expression takes < as well, so without the sub-lexer the outer rule would read <<xy as
  // one token.
  AddRule(L, u"word", u"", 1, u"[<a-z]+");
  AddRule(L, u"any", u"", 2, u".");
  AddRule(Inner, u"char", u"", 7, u".");
  TSubAnalyzerRule* sub = L->SubAnalyzers()->Add();
  sub->SetStartExpression(u"<<");
  sub->SetEndExpression(u">>");
  sub->SetSyntAnalyzer(Inner);
  // Assigning the lexer to the rule also registers L as a master of Inner.
  EXPECT_EQ(Inner->MasterCount(), 1);
  {
    TAnalysis an(L, u"ab <<xy>> c");
    an.Full();
    EXPECT_EQ(Typed(an), (std::vector<std::string>{"ab 1", "<< 1", "x 7", "y 7", "> 2", "> 2", "c 1"}))
        << "the outer token running into the stretch is cut at its start";
    ASSERT_EQ(an.Client->SubLexerRangeCount(), 1);
    TSubLexerRange* s = an.Client->SubLexerRanges(0);
    // The start match covers offsets 3 to 5, the inner text 5 to 7 and the end match 7 to 9. Ends
    // are exclusive, so offset 7 already belongs to L again.
    EXPECT_EQ(s->CondStartPos, 3);
    EXPECT_EQ(s->StartPos, 5);
    EXPECT_EQ(s->EndPos, 7);
    EXPECT_EQ(s->CondEndPos, 9);
    EXPECT_EQ(an.Client->LexerAtPos(5), Inner);
    EXPECT_EQ(an.Client->LexerAtPos(7), L);
  }
  // Now the stretch given to Inner runs from 3 to 9, so the four bound characters become tokens of
  // type 7 as well.
  sub->SetIncludeBounds(true);
  TAnalysis an(L, u"ab <<xy>> c");
  an.Full();
  EXPECT_EQ(Typed(an), (std::vector<std::string>{"ab 1", "< 7", "< 7", "x 7", "y 7", "> 7", "> 7", "c 1"}))
      << "with its bounds the stretch's lexer reads the end match to its last character";
  EXPECT_EQ(an.Client->LexerAtPos(8), Inner);
}

// Moves the end of every range it is told of one token further on.
struct TCloseLog : TObject {
  int Calls = 0;
  void Close(TClientSyntAnalyzer*, TTextRange*, Integer&, Integer& E) {
    ++Calls;
    // E is a reference to the end token, so raising it here changes the range that is being
    // closed.
    ++E;
  }
};

TEST_F(Tokenizer, TagsNoEndRangesCancellingAndClosingInnerRanges) {
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  TTagBlockCondition* tag = L->BlockRules()->Add();
  tag->SetDisplayName(u"tag");
  tag->SetBlockType(btTagDetect);
  AddCond(tag, 0, u"kw");
  tag->SetTokenType(9);
  // Both this rule and the next match kw. Cancelling stops the later one from opening a range at
  // that token.
  tag->SetCancelNextRules(true);
  TTagBlockCondition* any = L->BlockRules()->Add();
  any->SetDisplayName(u"any");
  AddCond(any, 0, u"kw");
  any->SetNoEndRule(true);
  TTagBlockCondition* outer = L->BlockRules()->Add();
  outer->SetDisplayName(u"outer");
  AddCond(outer, 0, u"open");
  TTagBlockCondition* inner = L->BlockRules()->Add();
  inner->SetDisplayName(u"inner");
  AddCond(inner, 0, u"in");
  TTagBlockCondition* stop = L->BlockRules()->Add();
  stop->SetDisplayName(u"stop");
  stop->SetBlockType(btRangeEnd);
  AddCond(stop, 0, u"close");
  // Here the end rule names the start rule it closes; in other tests the start rule names its end.
  stop->SetBlockEnd(u"outer");
  stop->SetAutoCloseInternal(true);
  TCloseLog log;
  L->OnCloseTextRange = Bind(&log, &TCloseLog::Close);
  TAnalysis an(L, u"kw open in x close y");
  an.Full();
  EXPECT_EQ(an.Client->GetToken(0)->TokenType, 9);
  EXPECT_EQ(an.Client->GetToken(0)->Rule, tag);
  // The closing tag is token 4, and the handler moves the end of each of the two ranges to 5.
  EXPECT_EQ(an.Ranges(), (std::vector<std::string>{"outer 1 5 1", "inner 2 5 2"}))
      << "the tag cancelled the no-end rule; closing outer closed inner too, each end moved by the event";
  EXPECT_EQ(log.Calls, 2);
  EXPECT_EQ(an.Client->GetRange(1)->Parent, an.Client->GetRange(0));
  tag->SetCancelNextRules(false);
  TAnalysis b(L, u"kw a");
  b.Full();
  // The range ends at its own start token. The end stays 0 although the handler that moves ends on
  // is still bound.
  EXPECT_EQ(b.Ranges(), std::vector<std::string>({"any 0 0 0"})) << "a rule without end closes at once";
}

// Answers every position with a rule and a fixed length.
struct TParseEverything : TObject {
  TTokenRule* Rule = nullptr;
  Integer Length = 0;
  Integer Calls = 0;
  void Parse(TParserResults*, const String&, Integer, Integer& TokenLength, TTokenRule*& R) {
    ++Calls;
    TokenLength = Length;
    R = Rule;
  }
};

TEST_F(Tokenizer, AParseHandlerAnsweringNoLengthMakesNoTokenAndAnalysisEnds) {
  TParseEverything h;
  h.Rule = AddRule(L, u"r", u"", 4, u"x");
  L->OnParseToken = Bind(&h, &TParseEverything::Parse);
  TAnalysis an(L, u"abcdef");
  an.Full();
  EXPECT_EQ(an.Client->TokenCount(), 0);
  // An answer of length 0 still moves the scan on by one character. Without that step the same
  // position would be asked about forever.
  EXPECT_EQ(h.Calls, 6) << "one call per character, then the end";
  h.Length = 2;
  // Setting the text again, though it is the same, makes the analysis start over with the new
  // length. The tokens take type 4 from the handler's rule, whose own expression matches none of
  // this text.
  an.Buffer->SetTextStr(u"abcdef");
  an.Full();
  EXPECT_EQ(an.Tokens(), (std::vector<std::string>{"0 2 4", "2 4 4", "4 6 4"}));
}

TEST_F(Tokenizer, TokenTextsAndBadIndices) {
  AddRule(L, u"word", u"", 1, u"[a-z]+");
  TAnalysis an(L, u"one two");
  an.Full();
  EXPECT_EQ(an.Client->GetTokenText(1), u"two");
  EXPECT_THROW(an.Client->GetToken(2), EListError);
  EXPECT_THROW(an.Client->GetTokenText(-1), EListError);
  // The word two covers offsets 4 to 7, so 5 lies inside token 1. Offset 3 is the blank: no token
  // holds it, and the next one from there is token 1.
  EXPECT_EQ(an.Client->TokenAtPos(5), 1);
  EXPECT_EQ(an.Client->TokenAtPos(3), -1);
  EXPECT_EQ(an.Client->NextTokenAt(3), 1);
  EXPECT_THROW(TClientSyntAnalyzer(L, nullptr, nullptr), EComponentError);
}

}  // namespace

namespace {
// Makes a one-character token of every "#", where the rule's expression could not start.
struct THashTokens : TObject {
  void Match(TObject*, TParserResults*, const String& Text, Integer Pos, Integer& Len) {
    // Pos counts from 1, hence the - 1. Elsewhere Len is left as it came in, so the expression's
    // own match stands and ab is still read.
    if (Text[static_cast<size_t>(Pos - 1)] == u'#') Len = 1;
  }
};
}  // namespace

// The token pass passes over the rules whose expression cannot start at the
// character, but a rule with a match event is always asked, and an event set
// between two analyses is seen by the second.
TEST_F(Tokenizer, AMatchEventIsAskedWhereItsExpressionCannotStart) {
  AddRule(L, u"digits", u"", 5, u"\\d+");
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  THashTokens hashes;
  {
    TAnalysis an(L, u"12#ab#3");
    an.Full();
    EXPECT_EQ(an.Texts(), (std::vector<std::string>{"12", "ab", "3"}));
  }
  // Item 1 is the word rule, so each # becomes a token of its type, 2, although [a-z]+ cannot
  // match it.
  L->TokenRules()->Items(1)->OnMatchToken = Bind(&hashes, &THashTokens::Match);
  TAnalysis an(L, u"12#ab#3");
  an.Full();
  EXPECT_EQ(an.Texts(), (std::vector<std::string>{"12", "#", "ab", "#", "3"}));
  EXPECT_EQ(an.Client->GetToken(1)->TokenType, 2);
}

// The passes keep quick tables for the first 64 rules of each kind; the rules
// behind them are walked and tested in full.
TEST_F(Tokenizer, RulesBeyondTheFirst64AreWalkedToo) {
  // These rules fill indices 0 to 65, which puts the word rule at 66, past the tables. They come
  // before it, so q3z is taken whole by its own rule as type 3.
  for (int k = 0; k < 66; ++k) AddRule(L, u"never" + IntToStr(k), u"", 3, u"q" + IntToStr(k) + u"z");
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  // None of these tags occurs in the text. They push the rules for begin and end past the first
  // 64, and the range from 0 to 3 shows that both are still tested.
  for (int k = 0; k < 66; ++k) AddCond(L->BlockRules()->Add(), 0, u"never" + IntToStr(k));
  AddOpenClose(L, u"begin", u"end");
  TAnalysis an(L, u"begin abc q3z end");
  an.Full();
  EXPECT_EQ(an.Texts(), (std::vector<std::string>{"begin", "abc", "q3z", "end"}));
  EXPECT_EQ(an.Client->GetToken(2)->TokenType, 3);
  EXPECT_EQ(an.Ranges(), (std::vector<std::string>{"open 0 3 0"}));
}
