// The rule and style model: default names, renaming, tag conditions, the
// backward test of a block rule's conditions, styles on a canvas.
#include <gtest/gtest.h>

#include "platform/gui/Graphics.h"
#include "tests/syntax/analysis/LexerFixtures.h"

using namespace lexfix;

namespace {

struct Lexer : ::testing::Test {
  TSyntAnalyzer* L = new TSyntAnalyzer(nullptr);
  // Holds conditions tested against L's analysis: a change of L's own rules
  // would discard that analysis.
  TSyntAnalyzer* Other = new TSyntAnalyzer(nullptr);
  ~Lexer() override {
    Free(Other);
    Free(L);
  }
};

TEST_F(Lexer, ItemsGetFreeDefaultNamesAndRefuseTakenOnes) {
  TTokenRule* a = L->TokenRules()->Add();
  TTokenRule* b = L->TokenRules()->Add();
  EXPECT_EQ(a->GetName(), u"Token rule 1");
  EXPECT_EQ(b->GetName(), u"Token rule 2");
  L->TokenRules()->Delete(0);
  EXPECT_EQ(L->TokenRules()->Add()->GetName(), u"Token rule 1");
  EXPECT_EQ(L->BlockRules()->Add()->GetName(), u"Tag block rule 1");
  EXPECT_EQ(L->SubAnalyzers()->Add()->GetName(), u"Sub lexer rule 1");
  EXPECT_EQ(L->Formats()->Add()->GetName(), u"Style 1") << "the lexer's own Marked block style is there already";

  TSyntaxFormat* s = L->Formats()->ItemByName(u"Style 1");
  s->SetDisplayName(u"Marked block");
  EXPECT_EQ(s->GetName(), u"Style 1") << "a taken name is refused silently";
  EXPECT_EQ(L->Formats()->ItemByName(u"style 1"), nullptr) << "names compare with case";
  EXPECT_THROW(TSyntCollection(TCollectionItem::StaticClass(), nullptr), EComponentError);
}

TEST_F(Lexer, RuleNamesResolveToItemsAndFollowDeletion) {
  TSyntaxFormat* kw = L->Formats()->Add();
  kw->SetDisplayName(u"Keyword");
  TTokenRule* r = L->TokenRules()->Add();
  r->SetStyleName(u"Keyword");
  EXPECT_EQ(r->Style(), kw);
  r->SetStyleName(u"Nope");
  EXPECT_EQ(r->Style(), nullptr);
  r->SetStyleName(u"Keyword");
  L->SetMarkedBlockStyle(u"Keyword");
  L->Formats()->Delete(kw->Index());
  EXPECT_EQ(r->Style(), nullptr);
  EXPECT_EQ(r->GetStyleName(), u"");
  EXPECT_EQ(L->GetMarkedBlockStyle(), u"");

  TTokenRule outside(nullptr);
  outside.SetStyleName(u"Marked block");
  EXPECT_EQ(outside.GetStyleName(), u"") << "an item of no lexer answers nothing";
}

TEST_F(Lexer, TagConditionsTestTypeAndText) {
  TAnalysis an(L, u"Foo foo 12 (x");
  TTokenRule* word = AddRule(L, u"word", u"", 2, u"[a-z]+");
  AddRule(L, u"num", u"", 3, u"\\d+");
  AddRule(L, u"sym", u"", 4, u"\\(");
  (void)word;
  an.Full();
  ASSERT_EQ(an.Client->TokenCount(), 5);
  const String& text = an.Buffer->Text();
  auto* blocks = Other->BlockRules()->Add();
  struct Case {
    Cardinal Types;
    const char16_t* Tags;
    TTagConditionType Kind;
    bool IgnoreCase;
    Integer Token;
    bool Want;
  } cases[] = {
      {8, u"", tcNotEqual, false, 2, false},    // type 3 is wanted: 12 is of type 3 and no tags: not equal fails
      {8, u"", tcNotEqual, false, 0, true},     // Foo is of type 2: not of the wanted type, so not equal
      {8, u"", tcEqual, false, 0, false},
      {4, u"Foo", tcEqual, false, 0, true},
      {4, u"Foo", tcEqual, false, 1, false},    // case-sensitive list
      {4, u"Foo", tcEqual, true, 1, true},
      {0, u"Foo", tcNotEqual, false, 1, true},
      {0, u"", tcSkip, false, 3, true},         // no tags, no types: any token
      {4, u"", tcSkip, false, 3, false},
      {0, u"f[a-z]", tcMask, false, 1, true},
      {0, u"f[a-z]", tcStrictMask, false, 1, false},
      {0, u"f[a-z]+", tcStrictMask, false, 1, true},
      {0, u"([", tcMask, false, 1, false},       // a bad tag expression fails the condition quietly
  };
  for (const auto& c : cases) {
    TSingleTagCondition* cond = AddCond(blocks, c.Types, c.Tags, c.Kind);
    cond->SetIgnoreCase(c.IgnoreCase);
    EXPECT_EQ(cond->CheckToken(text, an.Client->GetToken(c.Token)), c.Want)
        << StringToUtf8(c.Tags) << " kind " << int(c.Kind) << " token " << c.Token;
  }
}

// The tag tests answer most tokens from their length and first character
// alone; these are the cases where that shortcut could answer differently.
TEST_F(Lexer, TagShortcutsAnswerAsTheFullTest) {
  AddRule(L, u"word", u"", 2, u"\\S+");
  TAnalysis an(L, u"\u0131f \u00E4pfel x ifs");
  an.Full();
  ASSERT_EQ(an.Client->TokenCount(), 4);
  const String& text = an.Buffer->Text();
  auto* blocks = Other->BlockRules()->Add();
  struct Case {
    const char16_t* Tags;
    TTagConditionType Kind;
    bool IgnoreCase;
    Integer Token;
    bool Want;
  } cases[] = {
      // A dotless i folds onto an ASCII I where the case table says so.
      {u"IF", tcEqual, true, 0, UpCaseChar(0x0131) == u'I'},
      {u"IF", tcEqual, false, 0, false},
      {u"\u00C4PFEL", tcEqual, true, 1, true},  // a tag starting beyond ASCII
      {u"apfel", tcEqual, true, 1, false},
      {u"if", tcNotEqual, true, 2, true},        // shorter than every tag: not equal holds
      {u"if", tcNotEqual, true, 3, true},        // longer than every tag
      {u"ifs", tcNotEqual, true, 3, false},
  };
  for (const auto& c : cases) {
    TSingleTagCondition* cond = AddCond(blocks, 0, c.Tags, c.Kind);
    cond->SetIgnoreCase(c.IgnoreCase);
    EXPECT_EQ(cond->CheckToken(text, an.Client->GetToken(c.Token)), c.Want)
        << StringToUtf8(c.Tags) << " token " << c.Token;
  }
  TSingleTagCondition* flip = AddCond(blocks, 0, u"IFS");
  EXPECT_FALSE(flip->CheckToken(text, an.Client->GetToken(3)));
  flip->SetIgnoreCase(true);
  EXPECT_TRUE(flip->CheckToken(text, an.Client->GetToken(3))) << "a changed case rule is seen at once";
  // A token remembers the answer of the first list looked up for its text;
  // other lists, and the same list after a change, are asked afresh.
  TSyntToken* ifs = an.Client->GetToken(3);
  ifs->TagMemo = 0;
  TSingleTagCondition* first = AddCond(blocks, 0, u"ifs\ngamma");
  TSingleTagCondition* second = AddCond(blocks, 0, u"delta\nifsx");
  for (int round = 0; round < 2; ++round) {  // the second round answers from the memo
    EXPECT_TRUE(first->CheckToken(text, ifs));
    EXPECT_FALSE(second->CheckToken(text, ifs));
  }
  TStringList tags;
  tags.SetTextStr(u"gamma\nifsy");
  first->SetTagList(&tags);
  EXPECT_FALSE(first->CheckToken(text, ifs)) << "a changed list is asked again";
}

// A tag rule that retypes a token is seen by the rules after it in the same pass.
TEST_F(Lexer, LaterRulesOfAPassSeeATokenRetypedByAnEarlierOne) {
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  TTagBlockCondition* retype = L->BlockRules()->Add();
  retype->SetBlockType(btTagDetect);
  retype->SetTokenType(5);
  AddCond(retype, 0, u"x");
  TTagBlockCondition* ofType5 = L->BlockRules()->Add();
  ofType5->SetBlockType(btTagDetect);
  AddCond(ofType5, 1u << 5);
  TAnalysis an(L, u"a x b");
  an.Full();
  ASSERT_EQ(an.Client->TokenCount(), 3);
  EXPECT_EQ(an.Client->GetToken(1)->TokenType, 5);
  EXPECT_EQ(an.Client->GetToken(1)->Rule, ofType5);
  EXPECT_EQ(an.Client->GetToken(0)->Rule, L->TokenRules()->Items(0));
}

TEST_F(Lexer, BlockConditionsMatchBackwardFromTheLatestToken) {
  AddRule(L, u"word", u"", 2, u"[a-z]+");
  AddRule(L, u"sym", u"", 3, u"[;(]");
  TAnalysis an(L, u"x function Foo ; (");
  an.Full();
  const String& text = an.Buffer->Text();
  TTagBlockCondition* b = Other->BlockRules()->Add();
  AddCond(b, 0, u";");
  AddCond(b, 4);
  AddCond(b, 0, u"function");
  Integer ref = -1;
  EXPECT_TRUE(b->Check(text, an.Client.get(), ref, 4));
  EXPECT_EQ(ref, 1) << "the earliest token of the match";
  EXPECT_FALSE(b->Check(text, an.Client.get(), ref, 5)) << "the latest token is ( now";
  b->SetIdentIndex(-1);
  EXPECT_EQ(b->TrailingCount(), 1);
  EXPECT_TRUE(b->Check(text, an.Client.get(), ref, 5)) << "one token further back";

  TTagBlockCondition* skip = Other->BlockRules()->Add();
  AddCond(skip, 0, u"", tcSkip);
  AddCond(skip, 0, u"(");
  EXPECT_FALSE(skip->Check(text, an.Client.get(), ref, 4)) << "no ( before: the skip runs off the start";
  TTagBlockCondition* back = Other->BlockRules()->Add();
  AddCond(back, 0, u"(");
  AddCond(back, 0, u"", tcSkip);
  AddCond(back, 0, u"x");
  EXPECT_TRUE(back->Check(text, an.Client.get(), ref, 5));
  EXPECT_EQ(ref, 0) << "the skip ate function, Foo and ;";

  TTagBlockCondition* notBefore = Other->BlockRules()->Add();
  AddCond(notBefore, 0, u"x");
  AddCond(notBefore, 0, u"y", tcNotEqual);
  EXPECT_TRUE(notBefore->Check(text, an.Client.get(), ref, 1)) << "before the first token a not-equal holds";
  EXPECT_FALSE(Other->BlockRules()->Add()->Check(text, an.Client.get(), ref, 5)) << "no conditions, no match";
}

TEST(Styles, ApplyToCanvasTakesWhatTheFormatTypeAndFlagsAllow) {
  TBitmap bmp;
  bmp.SetWidth(4);
  bmp.SetHeight(4);
  TCanvas* c = bmp.Canvas();
  TSyntaxFormat f(nullptr);
  f.GetFont()->SetColor(clRed);
  f.GetFont()->SetStyle({fsBold});
  f.GetFont()->SetName(u"DejaVu Sans");
  f.SetBgColor(clYellow);
  auto reset = [&] {
    c->Font()->SetColor(clBlack);
    c->Font()->SetStyle({});
    c->Font()->SetName(u"Courier New");
    c->Brush()->SetColor(clWhite);
  };
  reset();
  f.SetEnabled(false);
  f.ApplyToCanvas(c);
  EXPECT_EQ(c->Brush()->GetColor(), clWhite) << "a disabled style changes nothing";
  f.SetEnabled(true);
  f.SetFormatType(ftColor);
  f.ApplyToCanvas(c);
  EXPECT_EQ(c->Brush()->GetColor(), clYellow);
  EXPECT_EQ(c->Font()->GetColor(), clRed);
  EXPECT_FALSE(c->Font()->GetStyle().Contains(fsBold));
  reset();
  f.SetFormatType(ftBackGround);
  f.ApplyToCanvas(c);
  EXPECT_EQ(c->Font()->GetColor(), clBlack);
  reset();
  f.SetFormatType(ftFontAttr);
  f.SetFormatFlags({ffItalic});
  f.ApplyToCanvas(c);
  EXPECT_FALSE(c->Font()->GetStyle().Contains(fsBold)) << "without ffBold the style's bold does not pass";
  f.SetFormatFlags({ffBold, ffFontName});
  f.ApplyToCanvas(c);
  EXPECT_TRUE(c->Font()->GetStyle().Contains(fsBold));
  EXPECT_EQ(c->Font()->GetName(), u"Courier New") << "only a custom font changes the name";
  f.SetFormatType(ftCustomFont);
  f.ApplyToCanvas(c, false);
  EXPECT_EQ(c->Font()->GetName(), u"Courier New");
  f.ApplyToCanvas(c, true);
  EXPECT_EQ(c->Font()->GetName(), u"DejaVu Sans");
}

TEST(Styles, BordersByIndexAndLineWidths) {
  TSyntaxFormat f(nullptr);
  EXPECT_FALSE(f.HasBorders());
  f.SetBorderTypes(2, blWavyLine);
  f.SetBorderColors(-1, clRed);
  f.SetBorderTypes(4, blSolid);
  EXPECT_TRUE(f.HasBorders());
  EXPECT_EQ(f.GetBorderTypes(4), blNone);
  EXPECT_EQ(f.GetBorderColors(-1), 0);
  EXPECT_EQ(f.GetBorderTypes(2), blWavyLine);
  const std::pair<TBorderLineType, Integer> widths[] = {{blNone, 0}, {blSolid, 1},    {blDot, 1},
                                                        {blSolid2, 2}, {blWavyLine, 2}, {blSolid3, 3},
                                                        {blDouble, 3}, {TBorderLineType(128 + blSolid2), 2}};
  for (auto [t, w] : widths) EXPECT_EQ(BorderLineWidth(t), w) << int(t);

  TBitmap bmp;
  bmp.SetWidth(20);
  bmp.SetHeight(10);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect{0, 0, 20, 10});
  bmp.Canvas()->Pen()->SetColor(clBlack);
  DrawBorderLine(bmp.Canvas(), blDouble, TPoint{2, 5}, TPoint{15, 5});
  EXPECT_EQ(bmp.Canvas()->GetPixel(8, 4), clBlack);
  EXPECT_EQ(bmp.Canvas()->GetPixel(8, 6), clBlack);
  EXPECT_EQ(bmp.Canvas()->GetPixel(8, 5), clWhite) << "a double line leaves the middle";
}

TEST_F(Lexer, BlockRuleSettersKeepTheirRules) {
  TTagBlockCondition* b = L->BlockRules()->Add();
  b->SetBlockOffset(3);
  b->SetBlockType(btLineBreak);
  EXPECT_EQ(b->GetBlockOffset(), 0);
  b->SetAutoCloseText(u"\r\n");
  EXPECT_EQ(b->GetAutoCloseText(), u"");
  b->SetAutoCloseText(u"end;");
  EXPECT_EQ(b->GetAutoCloseText(), u"end;");
}

}  // namespace

namespace {
// Accepts whatever the conditions said: a rule with it is always tested in full.
struct TPassThrough : TObject {
  void Check(TObject*, TClientSyntAnalyzer*, const String&, Integer&, Boolean&) {}
};
}  // namespace

// The passes skip the rules that fail on the last token's type, length and
// first character without testing them; the same rules, each with an event
// (which turns the skipping off), must give the same tags and ranges.
TEST_F(Lexer, SkippedRulesAreThoseTheFullTestFails) {
  const String text =
      u"begin ab ABC \u0131f if IFS end x 12 begin long_identifier_of_40_characters_here_xx "
      u"\u00E4pfel ; end begin if ; end end";
  TPassThrough pass;
  auto build = [](TSyntAnalyzer* A, TPassThrough* Events) {
    AddRule(A, u"word", u"", 2, u"[a-z_0-9\u00E4\u0131]+");
    AddRule(A, u"sym", u"", 3, u";");
    struct Rule {
      TTagBlockType Type;
      const char16_t* Tags;
      TTagConditionType Kind;
      Cardinal Types;
      bool IgnoreCase;
    } rules[] = {
        {btTagDetect, u"ab\nabc", tcEqual, 0, true},
        {btTagDetect, u"IF", tcEqual, 1u << 2, false},
        {btTagDetect, u"if\nifs", tcNotEqual, 0, true},  // a miss passes
        {btTagDetect, u"\u00C4PFEL", tcEqual, 0, true},  // a tag starting beyond ASCII
        {btTagDetect, u"long_identifier_of_40_characters_here_xx", tcEqual, 0, true},  // beyond 32
        {btTagDetect, u"", tcEqual, 1u << 3, false},  // no tags: the type decides
        {btTagDetect, u"x", tcEqual, 1u << 5, false},  // a type no token has
        {btRangeStart, u"begin", tcEqual, 0, true},
        {btRangeEnd, u"end", tcEqual, 0, true},
    };
    TTagBlockCondition* open = nullptr;
    for (const Rule& r : rules) {
      TTagBlockCondition* b = A->BlockRules()->Add();
      b->SetBlockType(r.Type);
      b->SetTokenType(7);
      AddCond(b, r.Types, r.Tags, r.Kind)->SetIgnoreCase(r.IgnoreCase);
      if (r.Type == btRangeStart) open = b;
      if (r.Type == btRangeEnd) open->SetBlockEnd(b->GetName());
      if (Events) b->OnBlockCheck = Bind(Events, &TPassThrough::Check);
    }
    // A rule with two conditions: its first one tests the token before the last.
    TTagBlockCondition* pair = A->BlockRules()->Add();
    pair->SetBlockType(btTagDetect);
    pair->SetIdentIndex(-1);
    AddCond(pair, 0, u";");
    AddCond(pair, 0, u"if");
    if (Events) pair->OnBlockCheck = Bind(Events, &TPassThrough::Check);
  };
  auto* full = new TSyntAnalyzer(nullptr);
  build(L, nullptr);
  build(full, &pass);
  TAnalysis skipped(L, text), tested(full, text);
  skipped.Full();
  tested.Full();
  auto tags = [](TAnalysis& A) {
    std::vector<std::string> r = A.Tokens();
    for (Integer i = 0; i < A.Client->TokenCount(); ++i) {
      TRuleCollectionItem* rule = A.Client->GetToken(i)->Rule;
      r.push_back(rule ? std::to_string(rule->Index()) : "-");
    }
    return r;
  };
  EXPECT_EQ(tags(skipped), tags(tested));
  EXPECT_EQ(skipped.Ranges(), tested.Ranges());
  EXPECT_FALSE(skipped.Ranges().empty());
  Free(full);
}
