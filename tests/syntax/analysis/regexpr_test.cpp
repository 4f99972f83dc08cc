// The editor's regular expressions: one table of constructs (forward, backward,
// lookaround, modifiers), the compile errors, substitution, modifiers and the
// match budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/rtl/TypInfo.h"
#include "syntax/analysis/vqZRegExpr.h"

namespace {

// Drives TvqRegExpr through its public calls, mainly with tables of patterns and expected results.
// Positions are 1-based and count UTF-16 units, and a successful match moves the position to just
// past what it consumed, or to its left end when run backward. The object keeps the group spans of
// its last match, so they have to be read before the next Match or Search replaces them. The later
// tests compare two routes to the same answer instead of fixed values: Search against Match tried
// position by position, and a flat text against the same text served in pieces by TPieces.
struct TCase {
  const char* Pattern;
  const char* Text;
  // 1-based. For a backward row this is the position behind the first character to be read: "ab"
  // on "ba" starts at 3, reads "a" at 2, then "b" at 1, and ends at 1.
  Integer Start;
  bool Backward;
  const char* Modifiers;  // applied with ModifierStr; nullptr keeps the defaults
  Integer End;            // Pos after the match; 0 means no match
  // Compared with the string that Groups builds, so a row in which no group took part expects an
  // empty string; nullptr skips the comparison altogether.
  const char* Groups;     // "1:s-e 2:s-e" of the groups that took part; nullptr: not checked
};

// Defaults are (?irgmx-s): case-insensitive, Unicode classes, greedy, multi-line, blanks ignored.
const TCase kCases[] = {
    // literals and repeaters
    {"a{1,2}a", "aa", 1, false, nullptr, 3, ""},
    {"a{1,2}a", "aaa", 1, false, nullptr, 4, ""},
    {"a{2}", "aaa", 1, false, nullptr, 3, ""},
    {"a{2,}", "aaaa", 1, false, nullptr, 5, ""},
    {"a{0}b", "b", 1, false, nullptr, 2, ""},
    {"a+?", "aaa", 1, false, nullptr, 2, ""},
    {"a+", "aaa", 1, false, nullptr, 4, ""},
    {"a*?b", "aaab", 1, false, nullptr, 5, ""},
    {"a?b", "b", 1, false, nullptr, 2, ""},
    {"a+", "aaa", 1, false, "(?-g)", 2, ""},
    {"\\w+", "xx abc d", 4, false, nullptr, 7, ""},  // repeats that start further in
    {"[a-c]*d", "zzabcd", 3, false, nullptr, 7, ""},
    {"[a-c]{2,3}", "zzabcabc", 3, false, nullptr, 6, ""},
    {"*a", "*a", 1, false, nullptr, 3, ""},
    {"(?=\\*)*", "*", 1, false, nullptr, 2, ""},
    {"ab)cd", "abx", 1, false, nullptr, 3, ""},
    {"a", "", 1, false, nullptr, 0, nullptr},
    // alternatives and groups
    {"(a|ab)c", "abc", 1, false, nullptr, 4, "1:1-3"},
    {"(ab|a)c", "ac", 1, false, nullptr, 3, "1:1-2"},
    {"x(a|b)*y", "xabay", 1, false, nullptr, 6, "1:4-5"},
    {"a(b|)c", "ac", 1, false, nullptr, 0, nullptr},
    // every alternative starts where its group starts
    {"(fo|f|or)\\b", "for", 1, false, nullptr, 0, nullptr},
    {"(fo|f|oo)d", "food", 1, false, nullptr, 0, nullptr},
    {"(ab|b)c", "abc", 1, false, nullptr, 4, "1:1-3"},
    // a count at which the whole rest matched wins over a longer group
    {"(a*a?)a", "aa", 1, false, nullptr, 3, "1:1-2"},
    {"((b?)b*)*b", "bb", 1, false, nullptr, 3, "1:2-2 2:2-2"},
    {"(a|ab)(c|bcd)", "abcd", 1, false, nullptr, 5, "1:1-2 2:2-5"},
    {"(a)|b", "b", 1, false, nullptr, 2, ""},
    {"a|b", "b", 1, false, nullptr, 2, ""},
    {"((a)(b))", "ab", 1, false, nullptr, 3, "1:1-3 2:1-2 3:2-3"},
    {"(?#note)a", "a", 1, false, nullptr, 2, ""},
    // back references
    {"(a)\\1", "aa", 1, false, nullptr, 3, "1:1-2"},
    {"(a)\\1", "aA", 1, false, nullptr, 3, nullptr},
    {"(a)\\1", "aA", 1, false, "(?-i)", 0, nullptr},
    {"(a*)b\\1", "b", 1, false, nullptr, 0, nullptr},
    // modifiers
    {"a", "A", 1, false, nullptr, 2, ""},
    {"(?-i)a", "A", 1, false, nullptr, 0, nullptr},
    {"a(?-i)b|ab", "aB", 1, false, nullptr, 3, ""},  // the inline change ends with its alternative
    {"a b", "ab", 1, false, nullptr, 3, ""},
    {"a\\ b", "a b", 1, false, nullptr, 4, ""},
    {"a b", "a b", 1, false, "(?-x)", 4, ""},
    {"a # comment\n b", "ab", 1, false, nullptr, 3, ""},
    {".", "\n", 1, false, nullptr, 0, nullptr},
    {"(?s).", "\n", 1, false, nullptr, 2, ""},
    // anchors and line breaks
    {"^", "a\r\nb", 3, false, nullptr, 0, nullptr},
    {"^", "a\r\nb", 4, false, nullptr, 4, ""},
    {"^b", "a\nb", 3, false, "(?-m)", 0, nullptr},
    {"$", "a\r\nb", 2, false, nullptr, 2, ""},
    {"$", "a\r\nb", 3, false, nullptr, 0, nullptr},
    {"$", "\nb", 1, false, nullptr, 1, ""},
    {"a$", "a\nb", 1, false, "(?-m)", 0, nullptr},
    {"\\Aa", "a", 1, false, nullptr, 2, ""},
    {"a\\Z", "ab", 1, false, nullptr, 0, nullptr},
    {"a\\zb", "a\r\nb", 1, false, nullptr, 5, ""},
    {"a\\zb", "a\nb", 1, false, nullptr, 4, ""},
    {"\\bword", "word", 1, false, nullptr, 5, ""},
    {"\\bword", "aword", 2, false, nullptr, 0, nullptr},
    {"\\Bb", "ab", 2, false, nullptr, 3, ""},
    {"\\b*", "ab", 2, false, nullptr, 2, ""},  // an anchor repeated no times holds anywhere
    {"\\b?x", "ax", 2, false, nullptr, 3, ""},
    // classes and escapes
    {"\\d+", "12a", 1, false, nullptr, 3, ""},
    {"\\d", "\xd9\xa3", 1, false, nullptr, 2, ""},          // ARABIC-INDIC DIGIT THREE
    {"\\d", "\xd9\xa3", 1, false, "(?-r)", 0, nullptr},     // without r: ASCII digits only
    {"\\l\\l", "\xc3\xa9x", 1, false, nullptr, 3, ""},
    {"\\w+", "ab_1 ", 1, false, nullptr, 5, ""},
    {"\\W", "a", 1, false, nullptr, 0, nullptr},
    {"\\s\\S", " x", 1, false, nullptr, 3, ""},
    {"\\h+", "fF9g", 1, false, nullptr, 4, ""},
    {"\\c+", "a_1-", 1, false, nullptr, 4, ""},
    {"\\g+", "a_1", 1, false, nullptr, 3, ""},
    {"\\k\\K", "5x", 1, false, nullptr, 3, ""},
    {"\\x41\\x{263A}\\x{10042}", "A\xe2\x98\xba" "B", 1, false, nullptr, 4, ""},
    {"\\t\\n\\r\\e\\a\\f", "\t\n\r\x1b\x07\x0c", 1, false, nullptr, 7, ""},
    {"\\$\\.", "$.", 1, false, nullptr, 3, ""},
    // sets
    {"[a-c]+", "abcd", 1, false, nullptr, 4, ""},
    {"[^a-c]", "d", 1, false, nullptr, 2, ""},
    {"[^a]", "x", 2, false, nullptr, 0, nullptr},
    {"[\\d_]+", "1_2x", 1, false, nullptr, 4, ""},
    {"[a-]", "-", 1, false, nullptr, 2, ""},
    {"[a-\\d]+", "-5a", 1, false, nullptr, 4, ""},
    {"[A-Z]", "q", 1, false, nullptr, 2, ""},
    {"[A-Z]", "q", 1, false, "(?-i)", 0, nullptr},
    {"x+i", "x\xc4\xb1", 1, false, nullptr, 3, ""},  // dotless i upper-cases to I
    {"[\\x41\\n]+", "Aa\n", 1, false, nullptr, 4, ""},
    // a character beyond the basic plane is one character (two units)
    {"^.$", "\xf0\x9f\x98\x80", 1, false, nullptr, 3, ""},
    {"^..$", "\xf0\x9f\x98\x80", 1, false, nullptr, 0, nullptr},
    {"[^a]", "\xf0\x9f\x98\x80", 1, false, nullptr, 3, ""},
    {"\\W+", "\xf0\x9f\x98\x80\xf0\x9f\x98\x81" "a", 1, false, nullptr, 5, ""},
    {"\\w", "\xf0\x9f\x98\x80", 1, false, nullptr, 0, nullptr},
    {"\xf0\x9f\x98\x80+", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 1, false, nullptr, 5, ""},
    {"[\xf0\x9f\x98\x80-\xf0\x9f\x98\x8f]x", "\xf0\x9f\x98\x85x", 1, false, nullptr, 4, ""},
    {"a.*?b", "a\xf0\x9f\x98\x80" "b", 1, false, nullptr, 5, ""},
    {".", "\xf0\x9f\x98\x80", 3, true, nullptr, 1, ""},
    {"x\\x{D83D}", "x\xf0\x9f\x98\x80", 1, false, nullptr, 0, nullptr},  // never half a pair
    {"(?<=\xf0\x9f\x98\x80" "b)c", "\xf0\x9f\x98\x80" "bc", 4, false, nullptr, 5, ""},
    {"b\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80" "b", 4, true, nullptr, 1, ""},
    // lookaround
    {"a(?=b)", "ab", 1, false, nullptr, 2, ""},
    {"a(?!b)", "ab", 1, false, nullptr, 0, nullptr},
    {"a(?!b)", "ac", 1, false, nullptr, 2, ""},
    {"(?<=ab)c", "abc", 3, false, nullptr, 4, ""},
    {"(?<!ab)c", "abc", 3, false, nullptr, 0, nullptr},
    {"(?<=a|xy)c", "xyc", 3, false, nullptr, 4, ""},
    {"(?<=(xy))c", "xyc", 3, false, nullptr, 4, "1:1-3"},
    // backward
    {"ab", "ba", 3, true, nullptr, 1, ""},
    {"ab", "ab", 3, true, nullptr, 0, nullptr},
    {"(b+)a", "abb", 4, true, nullptr, 1, "1:2-4"},
    {"\\w+", "ab cd", 3, true, nullptr, 1, ""},
    {"^a", "x\na", 4, true, nullptr, 0, nullptr},  // "^" backward tests the left end first
    {"a^", "x\na", 4, true, nullptr, 3, ""},
    {"\\zx", "x\r\n", 4, true, nullptr, 1, ""},
    {"b(?<=b)", "ab", 3, true, nullptr, 2, ""},  // in a backward match a lookbehind looks right
};

// Walks the groups from 1 and leaves out those for which SubExprSpan answers false, so a group
// that took no part is missing from the string rather than shown with a made-up span. "((a)(b))"
// on "ab" gives "1:1-3 2:1-2 3:2-3". Group 0 is left to the caller.
std::string Groups(TvqRegExpr& Re) {
  std::string r;
  for (Integer g = 1; g < Re.SubExprCount(); ++g) {
    Integer s, e;
    if (!Re.SubExprSpan(g, s, e)) continue;
    if (!r.empty()) r += ' ';
    r += std::to_string(g) + ":" + std::to_string(s) + "-" + std::to_string(e);
  }
  return r;
}

// Runs each row on an object of its own, so neither modifiers nor groups carry over from one row
// to the next.
TEST(RegExpr, ConstructTable) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string("pattern ") + c.Pattern + " on \"" + c.Text + "\"");
    TvqRegExpr re;
    // The modifiers go in before the pattern, so an inline change such as (?-i) in the pattern is
    // applied on top of them.
    if (c.Modifiers) re.SetModifierStr(S(c.Modifiers));
    re.SetExpression(S(c.Pattern));
    // SetExpression keeps a compile error instead of raising it, so it has to be asked for here.
    // ASSERT leaves the whole test: the rows after a pattern that does not compile are not run.
    ASSERT_FALSE(re.IsInvalid()) << StringToUtf8(re.ErrorText());
    const String text = S(c.Text);
    // Match moves the position it is given, so it works on a copy and the row's Start stays
    // available for the check after a failure.
    Integer pos = c.Start;
    const bool ok = re.Match(text, pos, c.Backward);
    // 0 can stand for "no match" because positions begin at 1; a backward match that reaches the
    // left end of the text gives 1.
    EXPECT_EQ(ok, c.End != 0);
    EXPECT_EQ(re.MatchOk(), ok);
    if (!ok) {
      EXPECT_EQ(pos, c.Start) << "a failed match leaves Pos";
      continue;
    }
    EXPECT_EQ(pos, c.End);
    if (c.Groups) {
      EXPECT_EQ(Groups(re), c.Groups);
    }
    Integer s, e;
    ASSERT_TRUE(re.SubExprSpan(0, s, e));
    // Spans are stored left to right in both directions, so the moved position is the end of group
    // 0 forward and its start backward. "(b+)a" on "abb", backward from 4, has End 1, which must
    // equal the start s.
    EXPECT_EQ(c.Backward ? s : e, c.End) << "group 0 spans the whole match";
  }
}

// Compiles each pattern twice on one object, by CompileAnsi, which raises, and by SetExpression,
// which stores the error. Both ways must give the same message.
TEST(RegExpr, CompileErrors) {
  const struct {
    const char* Pattern;
    const char16_t* Message;
  } errors[] = {
      {"a{2,1}", u"Loop minimum must be less then loop maximum"},
      {"a{,2}", u"Number is expected"},
      {"a{", u"Number is expected"},
      {"a{2,x}", u"Number is expected"},
      {"a{2", u"Invalid loop specifier"},
      {"a{2x}", u"Invalid loop specifier"},
      {"a{99999999999}", u"Invalid loop specifier"},
      {"a{2,3", u"There is no closing \"}\""},
      {"[b-a]", u"Invalid set range"},
      {"[ab", u"Unexpected end of expression"},
      {"[a-", u"Unexpected end of expression"},
      {"(?", u"Unexpected end of expression"},
      {"(?<", u"Unexpected end of expression"},
      {"(?<x)", u"Invalid zero-width expression"},
      {"\\1(a)", u"Invalid reference"},
      {"(a)\\2", u"Invalid reference"},
      {"(a", u"Do not closed sub expression"},
      {"(?=a", u"Do not closed sub expression"},
      {"\\x", u"Invalid escape char"},
      {"\\x00", u"Invalid HEX char"},
      {"\\x{10000}", u"Invalid HEX char"},
      {"(?q)", u"Unexpected modifier"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.Pattern);
    TvqRegExpr re;
    try {
      re.CompileAnsi(S(e.Pattern));
      // Reached only when CompileAnsi returns normally. It records the failure and lets the checks
      // of the stored error below still run.
      ADD_FAILURE() << "compiled";
    } catch (const ERegExprError& E) {
      EXPECT_EQ(E.Message, e.Message);
    }
    // Through the expression property the error is kept, not raised.
    re.SetExpression(S(e.Pattern));
    EXPECT_TRUE(re.IsInvalid());
    EXPECT_EQ(re.ErrorText(), e.Message);
    Integer pos = 1;
    // Matching with a stored compile error answers false and does not raise, so a caller that
    // wants the reason has to ask IsInvalid or ErrorText.
    EXPECT_FALSE(re.Match(u"aaaa", pos));
  }
  TvqRegExpr re;
  // Bad hex digits surface as EConvertError, which is why this pattern is checked apart from the
  // rows above, whose handler catches ERegExprError.
  EXPECT_THROW(re.CompileAnsi(u"\\xzz"), EConvertError);
  // The brackets are balanced, so what is refused here is the nesting: 300 groups inside one
  // another raise an error instead of being compiled.
  EXPECT_THROW(re.CompileAnsi(String(300, u'(') + u"a" + String(300, u')')), ERegExprError);
  // An empty expression compiles and never matches.
  re.SetExpression(u"");
  EXPECT_TRUE(re.IsInvalid());
  // IsInvalid is true although the error text is empty, so an empty ErrorText alone does not prove
  // that an expression can match.
  EXPECT_EQ(re.ErrorText(), u"");
  EXPECT_EQ(re.MatchLength(u"abc", 1), 0);
}

// A stored error lasts until the expression changes: repeated matches fail in the same way, and a
// valid expression clears both the failure and its text.
TEST(RegExpr, InvalidExpressionRecoversWhenChanged) {
  TvqRegExpr re;
  re.SetExpression(u"(a");
  Integer pos = 1;
  EXPECT_FALSE(re.Match(u"a", pos));
  EXPECT_FALSE(re.Match(u"a", pos));
  EXPECT_EQ(re.ErrorText(), u"Do not closed sub expression");
  re.SetExpression(u"(a)");
  // Relies on pos still being 1, since the two failed matches above did not move it.
  EXPECT_TRUE(re.Match(u"a", pos));
  EXPECT_EQ(re.ErrorText(), u"");
}

// Substitute and SubExprText cut their pieces out of the text passed to them, using the spans of
// the last match, so the text that was matched has to be passed again.
TEST(RegExpr, Substitute) {
  TvqRegExpr re;
  re.SetExpression(u"(b+)");
  const String text = u"abbbc";
  Integer pos = 2;
  // From position 2 of "abbbc" the match runs to 5, so group 0 and group 1 both hold "bbb".
  ASSERT_TRUE(re.Match(text, pos));
  EXPECT_EQ(re.Substitute(text, u"<\\1>"), u"<bbb>");
  EXPECT_EQ(re.Substitute(text, u"\\0\\2|"), u"bbb|");  // an unset group is empty
  EXPECT_EQ(re.Substitute(text, u"\\\\"), u"\\");
  // \n and \t become a line feed and a tab, while a backslash before a letter without a meaning of
  // its own is dropped, so \q gives q.
  EXPECT_EQ(re.Substitute(text, u"\\n\\t\\q"), u"\n\tq");
  // A lone backslash at the end has nothing to escape and stays in the result.
  EXPECT_EQ(re.Substitute(text, u"x\\"), u"x\\");
  EXPECT_EQ(re.SubExprText(text, 1), u"bbb");
  // A group number beyond those in the expression gives an empty string, not an error.
  EXPECT_EQ(re.SubExprText(text, 7), u"");
  pos = 1;
  // Match tries only the given position and does not move on: there is an "a" at 1, so it fails
  // although "bbb" begins at 2.
  EXPECT_FALSE(re.Match(text, pos));
  EXPECT_EQ(re.Substitute(text, u"<\\1>"), u"<>") << "no groups after a failed match";
}

// The string and the number are two views of the same flags. Taking away i lowers 59 to 58, so i
// is worth 1; adding s to the defaults raises 59 to 63, so s is worth 4.
TEST(RegExpr, Modifiers) {
  TvqRegExpr re;
  EXPECT_EQ(re.ModifierStr(), u"(?irgmx-s)");
  EXPECT_EQ(re.ModifierFlags(), 59);
  re.SetModifierStr(u"(?-i)");
  EXPECT_EQ(re.ModifierFlags(), 58);
  // Letters that are not named keep their state, and capitals are accepted: i comes back and s
  // joins it, which turns on all six.
  re.SetModifierStr(u"(?iS)");
  EXPECT_EQ(re.ModifierStr(), u"(?irsgmx)");
  // Text that is not of the (?...) form changes nothing, so the flags are still the 63 left by the
  // previous call.
  re.SetModifierStr(u"ignored");
  EXPECT_EQ(re.ModifierFlags(), 63);
  // An unknown letter raises from this setter at once, unlike SetExpression, which stores its
  // errors.
  EXPECT_THROW(re.SetModifierStr(u"(?y)"), ERegExprError);

  // A static bit survives an inline change.
  TvqRegExpr st;
  st.SetModifiersStatic(MaskModI);
  st.SetExpression(u"(?-i)a");
  // The static i outweighs the (?-i) in the pattern, so "a" still matches "A" with length 1.
  EXPECT_EQ(st.MatchLength(u"A", 1), 1);

  TvqRegExpr copy;
  // The copy receives the expression but not the static bit, so its (?-i) takes effect and the
  // same text no longer matches.
  copy.Assign(&st);
  EXPECT_EQ(copy.Expression(), u"(?-i)a");
  EXPECT_EQ(copy.MatchLength(u"A", 1), 0) << "ModifiersStatic is not copied";
}

// Reaches the properties by name through run-time type information, so renaming a published
// property breaks this test even where the compiler accepts the change.
TEST(RegExpr, PublishedProperties) {
  TvqRegExpr re;
  SetStrProp(&re, u"Expression", u"a+");
  EXPECT_EQ(re.MatchLength(u"aa", 1), 2);
  // 58 is the default 59 without i. The expression set earlier has to follow the new flags
  // although it is not assigned again.
  SetOrdProp(&re, u"ModifierFlags", 58);
  EXPECT_EQ(re.MatchLength(u"AA", 1), 0) << "the setter recompiles";
  SetStrProp(&re, u"ModifierStr", u"(?i)");
  // ModifierStr and ModifierFlags share one value: adding i through the string turns 58 back into
  // 59.
  EXPECT_EQ(GetOrdProp(&re, u"ModifierFlags"), 59);
  EXPECT_FALSE(IsStoredProp(&re, u"ModifierStr"));
  EXPECT_TRUE(IsStoredProp(&re, u"Expression"));
}

TEST(RegExpr, MatchLengthAndClamping) {
  TvqRegExpr re;
  re.SetExpression(u"a*");
  // "a*" does match here, with no characters. MatchLength answers 0 for that as well as for no
  // match, so use Match where the difference matters.
  EXPECT_EQ(re.MatchLength(u"b", 1), 0);
  EXPECT_EQ(re.MatchLength(u"aab", 0), 2) << "a position below 1 counts as 1";
  re.SetExpression(u"b\\w");
  // Backward from behind the last character, "b" takes the b at 3 and \w the a at 2, which makes a
  // length of 2.
  EXPECT_EQ(re.MatchLength(u"xab", 4, true), 2);
  EXPECT_EQ(re.MatchLength(u"xab", 99, true), 2) << "a position behind the end counts as the end";
}

// Eight greedy repeats can share out 40 characters in about 377 million ways, and none of them
// leads to a "b". The step limit has to end the attempt with an exception, which keeps it distinct
// from an ordinary "no match".
TEST(RegExpr, PathologicalPatternEndsWithAnError) {
  TvqRegExpr re;
  re.SetExpression(u"a*a*a*a*a*a*a*a*b");
  const String text(40, u'a');
  re.SetStepLimit(200000);
  EXPECT_THROW(re.MatchLength(text, 1), ERegExprError);
  // The exception must not leave the object claiming a successful match.
  EXPECT_FALSE(re.MatchOk());
  // The default budget scales with the text and still ends.
  re.SetStepLimit(0);
  EXPECT_THROW(re.MatchLength(String(60, u'a'), 1), ERegExprError);
  // A huge expression of other nodes is refused rather than running the stack out.
  String sets;
  // Sets are used because plain characters would merge into one node. The text has an "a" for each
  // of the 20000 sets, so the exception comes from the size of the expression and not from a
  // mismatch.
  for (int k = 0; k < 20000; ++k) sets += u"[a]";
  re.SetExpression(sets);
  EXPECT_THROW(re.MatchLength(String(20000, u'a'), 1), ERegExprError);
}

// Counterpart to the refused row of sets above: length alone must not make an expression fail when
// it is plain text.
TEST(RegExpr, LongLiteralsMatch) {
  // Literal characters are one node, however many: no recursion limit applies.
  for (const size_t n : {4001u, 50000u}) {
    TvqRegExpr re;
    re.SetExpression(String(n, u'a') + u"b");
    EXPECT_EQ(re.MatchLength(String(n, u'a') + u"b", 1), Integer(n + 1));
    // Differs from the pattern only in the last character, so the whole run of a's has to be
    // compared before the answer is known.
    EXPECT_EQ(re.MatchLength(String(n, u'a') + u"c", 1), 0);
    // The text below has n + 1 characters, so n + 2 is the position behind its end; for n = 4001
    // that is 4003.
    Integer pos = Integer(n + 2);  // backward, the expression reads the text from the right
    EXPECT_TRUE(re.Match(u"b" + String(n, u'a'), pos, true));
    EXPECT_EQ(pos, 1);
  }
}

TEST(RegExpr, BudgetDoesNotFailSearchesThatEndQuickly) {
  TvqRegExpr re;
  // Two greedy repeats before a literal: found at once from the top counts.
  re.SetExpression(u".*.*=");
  EXPECT_EQ(re.MatchLength(String(1500, u'x') + u"=", 1), 1501);
  // The greedy repeats first run to the end of the line, then both have to give back everything
  // before "=" is found at position 1.
  EXPECT_EQ(re.MatchLength(u"=" + String(1500, u'x'), 1), 1);
  // Two repeats can divide 1500 characters in 1,127,251 ways, yet the answer has to be a plain "no
  // match" and not an exhausted budget.
  EXPECT_EQ(re.MatchLength(String(1500, u'x'), 1), 0);
  // A long line without the final character answers no match.
  String line;
  // Puts an "=" at index 50 of each hundred, 80 in all, so the first repeat has 80 places to stop
  // and the second would scan the rest of the line from each of them.
  for (int k = 0; k < 8000; ++k) line += (k % 100 == 50) ? u'=' : u'x';
  re.SetExpression(u".*=.*;");
  EXPECT_EQ(re.MatchLength(line, 1), 0);
  EXPECT_EQ(re.MatchLength(line + u";", 1), 8001);
  // The budget is the same however long the text: a bad pattern fails as soon
  // on a long text as on a short one, and then at once everywhere.
  re.SetExpression(u"a*a*a*a*a*a*a*a*b");
  // The million blanks cannot be matched by the pattern; they only make the text long, so that a
  // budget growing with the length would show up as a very slow test.
  EXPECT_THROW(re.MatchLength(String(60, u'a') + String(1000000, u' '), 1), ERegExprError);
  EXPECT_TRUE(re.TooComplex());
  // "ab" on its own would match easily. It raises because the object remembers the earlier
  // overrun, which spares a caller the full budget at each further position.
  EXPECT_THROW(re.MatchLength(u"ab", 1), ERegExprError) << "raised without trying again";
  // Assigning another expression clears the remembered overrun, so the object can be used again.
  re.SetExpression(u"a*b");
  EXPECT_FALSE(re.TooComplex());
  EXPECT_EQ(re.MatchLength(u"aab", 1), 3);
}

}  // namespace

namespace {

// A text handed out in pieces of a few units, as a block store does.
class TPieces : public TReTextSource {
 public:
  // Keeps a copy of the text, so the pointers handed out by TextPiece stay good for as long as
  // this object lives, whatever happens to the caller's string.
  TPieces(const String& AText, Integer APiece) : FText(AText), FPiece(APiece) {}
  Integer TextLength() const override { return static_cast<Integer>(FText.size()); }
  const Char* TextPiece(Integer Index, Integer& Start, Integer& Count) const override {
    // Index counts from 0, unlike match positions, and is rounded down to the start of its piece.
    // With pieces of 3 and a text of 8 units, Index 7 gives Start 6 and Count 2, since the last
    // piece is cut at the end.
    Start = Index - Index % FPiece;
    Count = std::min<Integer>(FPiece, TextLength() - Start);
    // Points at the start of the piece and not at Index, so the reader finds its unit at offset
    // Index - Start.
    return FText.data() + Start;
  }

 private:
  String FText;
  // Must be above zero, because TextPiece divides by it.
  Integer FPiece;
};

// Holds line breaks of two units and, once converted to UTF-16, a character of two units, so that
// short pieces cut through the middle of both.
const char* const kSearchText =
    "{ note } procedure TA.Run(const X: Integer);\r\n"
    "begin\r\n  S := 'it''s' + IntToStr($1F) + 'x'; // done \xf0\x9f\x98\x80\r\n"
    "  if X = 12.5e3 then Exit;\r\nend;\r\n";

// Mixes patterns with a fixed first character, patterns that can match nothing, such as "x*" and
// "$", and a lookbehind that reads to the left of the start.
const char* const kSearchPatterns[] = {
    "[a-z_][a-z0-9_]*", "\\d+(\\.\\d+)?(e[+\\-]?\\d+)?|\\$[0-9a-f]+", "'[^']*'", "\\{[^}]*\\}|//[^\\r\\n]*",
    "\\b(begin|end|procedure|if|then|const)\\b", ".*:=", "x*", "(?<=\\.)\\w+", "^\\s*\\w", ":=\\s*(\\S+)",
    "\\W\\W", "e\\b", "$",
};

}  // namespace

// Builds the expected answer by trying Match at each position from the start onward; Search has to
// report the same first hit, end and group. This guards whatever shortcuts Search takes to skip
// positions.
TEST(RegExpr, SearchFindsWhatMatchAtEachPositionFinds) {
  const String text = Utf8ToString(kSearchText);
  const Integer len = static_cast<Integer>(text.size());
  for (const char* pat : kSearchPatterns) {
    SCOPED_TRACE(pat);
    TvqRegExpr re;
    re.SetModifierStr(u"(?igmx-sr)");
    re.SetExpression(S(pat));
    for (Integer from = 1; from <= len + 1; ++from) {
      Integer want = 0, wantEnd = 0;
      // Runs to len + 1 because an empty match may lie behind the last character. The loop stops
      // at the first hit, which leaves the groups of that match in the object.
      for (Integer p = from; p <= len + 1 && !want; ++p) {
        Integer q = p;
        if (re.Match(text, q)) {
          want = p;
          wantEnd = q;
        }
      }
      // Has to be read before Search below, which replaces the groups with its own.
      const String wantGroup = want ? re.SubExprText(text, 1) : String();
      Integer start = from, end = 0;
      ASSERT_EQ(re.Search(text, start, end), want != 0) << "from " << from;
      if (!want) continue;
      ASSERT_EQ(start, want) << "from " << from;
      ASSERT_EQ(end, wantEnd) << "from " << from;
      EXPECT_EQ(re.SubExprText(text, 1), wantGroup);
    }
  }
}

// Checks that positions passed over by Search could not have matched, and which start positions it
// accepts.
TEST(RegExpr, SearchSkipsOnlyWhatCannotMatch) {
  TvqRegExpr re;
  re.SetExpression(u"=\\s*i");
  Integer start = 1, end = 0;
  ASSERT_TRUE(re.Search(u"a = b; c = \u0131", start, end)) << "dotless i upper-cases to I";
  // The "=" at 3 is followed by "b" and has to be given up; the one at 10 is followed by a blank
  // and the dotless i at 12, so the match ends at 13.
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 13);
  start = 1;
  EXPECT_FALSE(re.Search(u"a = b; c = d", start, end));
  re.SetExpression(u"x*");
  start = 3;
  ASSERT_TRUE(re.Search(u"abc", start, end)) << "an empty match counts";
  EXPECT_EQ(end, 3);
  start = 4;
  EXPECT_TRUE(re.Search(u"abc", start, end)) << "also behind the last character";
  // For three characters, 4 is the last valid start. Search answers false beyond it and does not
  // pull the start back as MatchLength does.
  start = 5;
  EXPECT_FALSE(re.Search(u"abc", start, end));
}

// Reads one text flat and in pieces of four sizes, both directions, and expects equal results,
// groups included. A piece size of 1 puts a boundary between any two units.
TEST(RegExpr, TextInPiecesMatchesAsTheFlatText) {
  const String text = Utf8ToString(kSearchText);
  const Integer len = static_cast<Integer>(text.size());
  for (const Integer piece : {1, 3, 7, 64}) {
    const TPieces pieces(text, piece);
    for (const char* pat : kSearchPatterns) {
      SCOPED_TRACE(std::string(pat) + " in pieces of " + std::to_string(piece));
      TvqRegExpr re;
      re.SetExpression(S(pat));
      for (Integer p = 1; p <= len + 1; ++p)
        for (const bool back : {false, true}) {
          Integer a = p, b = p;
          const bool flat = re.Match(text, a, back);
          // Taken before the second Match on the same object, which overwrites the spans.
          const String g0 = re.SubExprText(text, 0), g1 = re.SubExprText(text, 1);
          ASSERT_EQ(re.Match(pieces, b, back), flat) << "at " << p;
          EXPECT_EQ(a, b);
          EXPECT_EQ(re.SubExprText(pieces, 0), g0);
          EXPECT_EQ(re.SubExprText(pieces, 1), g1);
        }
      Integer s1 = 1, e1 = 0, s2 = 1, e2 = 0;
      Integer n1 = 0, n2 = 0;
      while (re.Search(text, s1, e1) && s1 <= len) {
        ++n1;
        // Continues behind the match, or one unit further when the match was empty; without that
        // step "x*" would find the same empty match for ever.
        s1 = e1 > s1 ? e1 : s1 + 1;
      }
      while (re.Search(pieces, s2, e2) && s2 <= len) {
        ++n2;
        s2 = e2 > s2 ? e2 : s2 + 1;
      }
      // Only the number of hits is compared here; ends and groups were already compared position
      // by position above.
      EXPECT_EQ(n1, n2);
    }
  }
}

TEST(RegExpr, SequencesOfCharacterTestsMatchAsTheMatcherDoes) {
  // A flat text is matched in one pass where the expression allows it; the same
  // text read in pieces goes through the backtracking matcher. Both must agree
  // on every position, beyond ASCII and under case folding included.
  const char* const patterns[] = {
      "[a-z_][a-z0-9_]*", "\\d+", "//.*", "\\$[0-9a-f]+", "'[^'\\r\\n]*'?", "\\{[^\\}]*\\}?", "ab?c*",
      "x{2,3}y*", "(?-i)[A-Z]+q?", "a+b", "k+", "\\w*", ".",
  };
  // Includes the Kelvin sign, which folds to k, and a character of two units, whose second half is
  // also tried as a start position.
  const String texts[] = {u"Foo_1 bar", u"123abc", u"// hi\r\nx", u"$1Fg", u"'abc", u"'a'b", u"{x}",
                          u"{x", u"abbcc", u"xxxyy", u"xxxxy", u"ABqab", u"aab", u"\u212Akk\u212A",
                          u"\u00e9t\u00e9", u"a\U0001F600b", u""};
  for (const char* pat : patterns)
    for (const String& text : texts) {
      SCOPED_TRACE(std::string(pat) + " on " + StringToUtf8(text));
      // Two objects with the same expression, one for each way of reading, so their group spans
      // can be compared side by side.
      TvqRegExpr flat, pieces;
      flat.SetExpression(S(pat));
      pieces.SetExpression(S(pat));
      const TPieces view(text, 3);
      for (Integer p = 1; p <= static_cast<Integer>(text.size()) + 1; ++p) {
        EXPECT_EQ(flat.MatchLength(text, p), pieces.MatchLength(view, p)) << "at " << p;
        // MatchLength gives 0 both for an empty match and for none, so Match is needed to tell
        // whether the two ways really agree.
        Integer a = p, b = p;
        const bool ok = flat.Match(text, a);
        ASSERT_EQ(ok, pieces.Match(view, b)) << "at " << p;
        if (!ok) continue;
        EXPECT_EQ(a, b) << "at " << p;
        Integer s1 = 0, e1 = 0, s2 = 0, e2 = 0;
        ASSERT_EQ(flat.SubExprSpan(0, s1, e1), pieces.SubExprSpan(0, s2, e2));
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(e1, e2);
      }
    }
}
