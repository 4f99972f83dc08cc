// The range collections a finished analysis builds, the painter's queries on
// them, the caret-driven highlight and the range text formats.
#include <gtest/gtest.h>

#include "tests/syntax/analysis/LexerFixtures.h"

using namespace lexfix;

namespace {

// Builds a tiny lexer by hand and checks what a finished analysis offers the painter: styles,
// staples, folds, line separators and formatted range text. Its main rule opens a range at
// "function name (" and closes it at "end". A test first sets the options it needs on the rules,
// then calls Finished(), which runs the analysis and waits for the hand over, and then queries the
// client. The lexer is made anew for each test, so changed options do not leak into the next one.
struct Ranges : ::testing::Test {
  TSyntAnalyzer* L = new TSyntAnalyzer(nullptr);
  TTagBlockCondition* Fn = nullptr;
  TTagBlockCondition* End = nullptr;
  TSyntaxFormat* Hl = nullptr;
  void SetUp() override {
    Hl = L->Formats()->Add();
    Hl->SetDisplayName(u"hl");
    // Words are lower-case letters and get type 2; the four symbols get type 3. Spaces match
    // neither rule and take no token index, so indexes in the tests count words and symbols.
    AddRule(L, u"word", u"", 2, u"[a-z]+");
    AddRule(L, u"sym", u"", 3, u"[;()]");
    Fn = L->BlockRules()->Add();
    Fn->SetDisplayName(u"fn");
    // The conditions run backwards from the token at which the rule is met: "(" first, then the
    // name, then "function". In "function foo (" that token has index 2. The block offset of 2
    // puts the start of the range at index 0, and the ident index of 1 puts the name at index 1.
    AddCond(Fn, 0, u"(");
    AddCond(Fn, 4);
    AddCond(Fn, 0, u"function");
    Fn->SetBlockOffset(2);
    Fn->SetIdentIndex(1);
    End = L->BlockRules()->Add();
    End->SetDisplayName(u"end");
    End->SetBlockType(btRangeEnd);
    AddCond(End, 0, u"end");
    // The end rule and the style are referred to by name, so these strings must match the display
    // names given above.
    Fn->SetBlockEnd(u"end");
    Fn->SetStyleName(u"hl");
  }
  // The analyses use L, but they are locals of the test body and are gone by the time the fixture
  // is destroyed.
  ~Ranges() override { Free(L); }
  // Analyses Text completely and waits for the collections.
  std::unique_ptr<TAnalysis> Finished(const String& Text) {
    auto an = std::make_unique<TAnalysis>(L, Text, &Log);
    // Log is shared by the analyses of a test and its count keeps growing. Taking the count before
    // the run makes the wait look for this analysis and not be satisfied by an earlier one.
    const int before = Log.FinishedCalls;
    an->Client->CompleteAnalysis();
    EXPECT_TRUE(WaitHandOver(Log, before + 1));
    return an;
  }
  // Whether a range style shows at Pos with the caret at Caret.
  static bool Styled(TClientSyntAnalyzer* C, Integer Pos, Integer Caret) {
    // The caret has to be passed on first, because it decides which ranges are active and so what
    // the style query finds.
    C->UpdateDynamicHighlight(Caret, false);
    TStyleEntries list;
    C->RangeStylesAt(Pos, &list, true);
    return list.Count() > 0;
  }
  TClientLog Log;
};

TEST_F(Ranges, CaretZonesDecideWhereARangeIsPainted) {
  const String text = u"function foo ( a ) b end x";  // function 0..8, end 21..24
  // Position 15 is the "a" inside the range, 3 lies in "function" and 10 in "foo"; caret 25 is at
  // the "x" behind the range. The last row shows that the opening bound is the token "function"
  // alone: "foo" already counts as inside.
  struct Case {
    TDynamicHighlight Dyn;
    THighlightPos Where;
    Integer Pos, Caret;
    bool Shown;
  } cases[] = {
      {dhRange, cpAny, 15, 25, true},          // always
      {dhRange, cpBoundTag, 15, 3, true},      // caret in the opening token
      {dhRange, cpBoundTag, 15, 22, true},     // ... or the closing one
      {dhRange, cpBoundTag, 15, 15, false},    // not inside the range
      {dhRange, cpOutOfRange, 15, 25, true},   // only outside
      {dhRange, cpOutOfRange, 15, 15, false},
      {dhBound, cpAny, 3, 0, true},            // over the bounds only
      {dhBound, cpAny, 15, 0, false},
      {dhRangeNoBound, cpAny, 3, 0, false},
      {dhRangeNoBound, cpAny, 10, 0, true},
  };
  for (const auto& c : cases) {
    // Each row sets both options before its analysis, so nothing carries over from the row before.
    Fn->SetDynHighlight(c.Dyn);
    Fn->SetHighlightPos(c.Where);
    auto an = Finished(text);
    EXPECT_EQ(Styled(an->Client.get(), c.Pos, c.Caret), c.Shown)
        << int(c.Dyn) << " " << int(c.Where) << " at " << c.Pos << " caret " << c.Caret;
  }
}

TEST_F(Ranges, OfNestedRangesOfAMinimalRuleOnlyOneIsActive) {
  Fn->SetDynHighlight(dhRange);
  Fn->SetHighlightPos(cpRange);
  Fn->SetDynSelectMin(true);
  auto an = Finished(u"function a ( function b ( x end end");
  TClientSyntAnalyzer* c = an->Client.get();
  // Position 27 is just behind the "x", inside both ranges. The outer name has token index 1 and
  // the inner one 4, which tells them apart below.
  EXPECT_TRUE(c->UpdateDynamicHighlight(27, false));
  ASSERT_EQ(c->ActiveRangeCount(), 1);
  EXPECT_EQ(c->ActiveRanges(0)->IdentIdx, 4) << "the inner range, the last collected";
  EXPECT_FALSE(c->UpdateDynamicHighlight(27, false)) << "no change, no repaint";
  Fn->SetDynSelectMin(false);
  auto b = Finished(u"function a ( function b ( x end end");
  b->Client->UpdateDynamicHighlight(27, false);
  EXPECT_EQ(b->Client->ActiveRangeCount(), 2);
}

TEST_F(Ranges, OpenRangesGetNoStapleNoFoldAndOnlyTheirFirstBound) {
  Fn->SetDrawStaple(true);
  Fn->SetDynHighlight(dhBound);
  auto an = Finished(u"function a ( x");
  const TRangeCollections& rc = an->Client->Collections();
  EXPECT_EQ(rc.Staples.LayerCount(), 0);
  EXPECT_EQ(rc.Collapsible.LayerCount(), 0);
  // A closed range has two bounds to paint; here "end" never comes, so one entry remains, for
  // "function" at position 0.
  ASSERT_EQ(rc.Styles.LayerCount(), 1);
  ASSERT_EQ(rc.Styles.Layers(0)->Count(), 1);
  EXPECT_EQ(rc.Styles.Layers(0)->Items(0)->StartPos, 0);
  auto closed = Finished(u"function a ( x end");
  EXPECT_EQ(closed->Client->Collections().Staples.LayerCount(), 1);
  EXPECT_EQ(closed->Client->Collections().Collapsible.LayerCount(), 1);
}

TEST_F(Ranges, FoldStateFollowsTheTextUntilTheNextHandOver) {
  auto an = Finished(u"x\r\nfunction a (\r\n y\r\nend\r\nz");
  TClientSyntAnalyzer* c = an->Client.get();
  // The states per line: -3 outside a range, 0 where a range starts, -2 within it and -1 on its
  // last line.
  const Integer expected[] = {-3, 0, -2, -1, -3};
  for (Integer line = 0; line < 5; ++line) EXPECT_EQ(c->CollapseLineState(line), expected[line]) << line;
  TTextRange* r = c->CollapsibleRangeAtLine(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Rule, Fn);
  // Position 18 is the "y" on the line after the header, so a place inside the range finds the
  // same object as its first line.
  EXPECT_EQ(c->CollapsibleRangeAt(18), r);
  an->Buffer->InsertAt(u"q\r\n", 0);  // every line moves down by one
  const Integer shifted[] = {-3, -3, 0, -2, -1, -3};
  for (Integer line = 0; line < 6; ++line) EXPECT_EQ(c->CollapseLineState(line), shifted[line]) << line;
}

TEST_F(Ranges, LineSeparatorsAboveOrBelowTheirToken) {
  TTagBlockCondition* sep = L->BlockRules()->Add();
  sep->SetBlockType(btLineBreak);
  AddCond(sep, 0, u"function");
  TTagBlockCondition* below = L->BlockRules()->Add();
  below->SetBlockType(btLineBreak);
  below->SetLinePos(lbBottom);
  AddCond(below, 0, u"end");
  auto an = Finished(u"a\r\nfunction b (\r\nend\r\nc");
  TClientSyntAnalyzer* c = an->Client.get();
  ASSERT_EQ(c->LineBreakCount(), 2);
  EXPECT_EQ(c->LineBreaks(0)->Line, 1);
  EXPECT_EQ(c->LineBreaks(1)->Line, 3);
  EXPECT_EQ(c->LineSeparatorAbove(0), nullptr);
  ASSERT_NE(c->LineSeparatorAbove(1), nullptr);
  EXPECT_EQ(c->LineSeparatorAbove(1)->Rule, sep);
  ASSERT_NE(c->LineSeparatorAbove(3), nullptr);
  EXPECT_EQ(c->LineSeparatorAbove(3)->Rule, below);
  // A line number past the end of the text gives null.
  EXPECT_EQ(c->LineSeparatorAbove(9), nullptr);
}

TEST_F(Ranges, AnOpenSubLexerStretchGivesNoStyledRange) {
  auto* inner = new TSyntAnalyzer(nullptr);
  // The inner lexer makes each character a token of its own.
  AddRule(inner, u"any", u"", 1, u".");
  TSubAnalyzerRule* sub = L->SubAnalyzers()->Add();
  sub->SetStartExpression(u"<<");
  sub->SetEndExpression(u">>");
  sub->SetSyntAnalyzer(inner);
  sub->SetStyleName(u"hl");
  {
    auto open = Finished(u"a << b c");
    ASSERT_EQ(open->Client->SubLexerRangeCount(), 1);
    EXPECT_EQ(open->Client->SubLexerRanges(0)->EndPos, -1);
    EXPECT_EQ(open->Client->Collections().Styles.LayerCount(), 0);
    TStyleEntries list;
    // Without a styled range the query returns -1, although position 6 lies in the open stretch.
    EXPECT_EQ(open->Client->RangeStylesAt(6, &list, true), -1);
  }
  {
    auto closed = Finished(u"a << b >> c");
    TStyleEntries list;
    closed->Client->RangeStylesAt(5, &list, true);
    ASSERT_EQ(list.Count(), 1);
    // The entry ends at 7, where ">>" starts, so the end mark is not part of it.
    EXPECT_EQ(static_cast<TStyleEntry*>(list.Items(0))->EndPos, 7);
  }
  // The same text as in the open case now counts as closed: its length is 8, which becomes the end
  // position, and the stretch gets its style.
  sub->SetToTextEnd(true);
  auto toEnd = Finished(u"a << b c");
  EXPECT_EQ(toEnd->Client->SubLexerRanges(0)->EndPos, 8) << "the stretch ends with the text";
  EXPECT_EQ(toEnd->Client->Collections().Styles.LayerCount(), 1);
  Free(inner);
}

TEST_F(Ranges, FormatRangeTextTakesTokensOfTheRange) {
  Fn->SetAutoCloseText(u"end;\r\nfoo");
  auto an = Finished(u"function foo ( a b c d ) end");
  TClientSyntAnalyzer* c = an->Client.get();
  ASSERT_EQ(c->RangeCount(), 1);
  TTextRange* r = c->GetRange(0);
  // Lower-case s gives the text from a token onwards and upper-case S the single token, with
  // numbers counting back from "(": 1 is "foo", 2 is "function". A third part limits the tokens
  // and adds dots, and brackets search for a token by its text. An index out of reach gives empty
  // text, while an unknown code or a missing number leaves the format as it is.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"%s2 %s1", u"function foo"},
      {u"[%S0]", u"[(]"},
      {u"%E0", u"end"},
      {u"%S0~E0~3", u"( a b ..."},
      {u"%S0~E0", u"( a b c d ) end"},
      {u"%S[c]0", u"c"},
      {u"%E[a]0", u"a"},
      {u"%:name:s1", u"foo"},
      {u"%X1", u"%X1"},
      {u"%S99 x", u" x"},
      {u"%PS0", u""},
      {u"%s", u"%s"},
      {u"%sl0", u"function foo ("},
      {u"%sz2", u"function foo ( a b c d ) end"},
  };
  for (auto [fmt, want] : cases) EXPECT_EQ(c->FormatRangeText(fmt, r), want) << StringToUtf8(fmt);
  // The indent goes in front of each line of the text, the first one included.
  EXPECT_EQ(c->GetAutoCloseText(r, u"  "), u"  end;\r\n  foo");
}

}  // namespace
