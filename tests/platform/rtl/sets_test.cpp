/*
 * Exercises TSet, first its operators and then its iteration, masks and limits. Three kinds of
 * element are used: a small byte enumeration, one with values at, past and below the default
 * limit, and UTF-16 characters. The Members helper walks a set into a vector, so a comparison
 * covers the order of the elements as well as their presence. The tests share no state.
 */
#include "platform/rtl/Sets.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
enum TFontStyle : Byte { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
// 63 is the last value a default set holds here and 64 the first outside; with a capacity of 128,
// 64 becomes a member.
enum class TWide : int { w0 = 0, w40 = 40, w63 = 63, w64 = 64, wNeg = -1 };
using TCharSet = TSet<char16_t>;

// Iteration follows the element values, not the order in which they were added.
template <class S>
std::vector<typename S::element_type> Members(const S& Set) {
  return std::vector<typename S::element_type>(Set.begin(), Set.end());
}
}  // namespace

TEST(Sets, Operations) {
  constexpr TFontStyles bi{fsBold, fsItalic};
  static_assert(bi.Contains(fsItalic) && !bi.Contains(fsUnderline));
  TFontStyles s;
  EXPECT_TRUE(s.Empty());
  // Include and Exclude return the set, so calls chain. Adding a member twice counts once, and
  // removing an absent one changes nothing.
  s.Include(fsUnderline).Include(fsBold).Include(fsBold);
  EXPECT_EQ(s.Count(), 2u);
  EXPECT_EQ(s + bi, (TFontStyles{fsBold, fsItalic, fsUnderline}));
  EXPECT_EQ(s - bi, TFontStyles{fsUnderline});
  EXPECT_EQ(s * bi, TFontStyles{fsBold});
  EXPECT_TRUE(TFontStyles{fsBold} <= bi);
  EXPECT_FALSE(s <= bi);
  EXPECT_TRUE(bi >= TFontStyles{});
  EXPECT_TRUE(TFontStyles{} <= TFontStyles{});
  s.Exclude(fsUnderline).Exclude(fsStrikeOut);
  EXPECT_EQ(s, TFontStyles{fsBold});
  s += bi;
  s -= TFontStyles{fsBold};
  EXPECT_EQ(s, TFontStyles{fsItalic});
  s *= TFontStyles{};
  EXPECT_TRUE(s.Empty());
}

TEST(Sets, IterationMaskAndBounds) {
  EXPECT_EQ(Members(TFontStyles{fsStrikeOut, fsBold, fsUnderline}),
            (std::vector<TFontStyle>{fsBold, fsUnderline, fsStrikeOut}));
  EXPECT_TRUE(Members(TFontStyles{}).empty());
  // An element's value is its bit number: 1 and 3 give 1010.
  EXPECT_EQ((TFontStyles{fsItalic, fsStrikeOut}).ToMask(), 0b1010u);
  EXPECT_EQ(TFontStyles::FromMask(0b0101), (TFontStyles{fsBold, fsUnderline}));

  // Members across a word boundary; values outside the capacity are never members.
  TSet<TWide> w{TWide::w0, TWide::w63};
  // Values out of range are dropped without an error.
  w.Include(TWide::w64).Include(TWide::wNeg);
  EXPECT_FALSE(w.Contains(TWide::w64));
  EXPECT_FALSE(w.Contains(TWide::wNeg));
  EXPECT_EQ(Members(w), (std::vector<TWide>{TWide::w0, TWide::w63}));
  EXPECT_EQ(w.ToMask(), 1u);  // only the low 32 elements travel as a mask
  TSet<TWide, 128> wide{TWide::w64, TWide::w40};
  EXPECT_EQ(Members(wide), (std::vector<TWide>{TWide::w40, TWide::w64}));

  TCharSet letters = TCharSet::Range(u'a', u'z') + TCharSet{u'_'};
  EXPECT_TRUE(letters.Contains(u'q'));
  EXPECT_TRUE(letters.Contains(u'_'));
  EXPECT_FALSE(letters.Contains(u'A'));
  EXPECT_FALSE(letters.Contains(u'\u0101'));  // beyond a set of 256 characters
  EXPECT_EQ(letters.Count(), 27u);
  EXPECT_EQ(TCharSet::Range(u'\u00F0', u'\u0120').Count(), 16u);  // cut at 255
  EXPECT_TRUE(TCharSet::Range(u'z', u'a').Empty());
  EXPECT_EQ(Members(TSet<int, 8>::Range(-5, 2)), (std::vector<int>{0, 1, 2}));
  // The range -1 to 64 is cut to 0 to 63 at both ends.
  EXPECT_EQ(TSet<TWide>::Range(TWide::wNeg, TWide::w64).Count(), 64u);
  EXPECT_EQ(Members(TCharSet{u'\u00FF', u'\0'}), (std::vector<char16_t>{u'\0', u'\u00FF'}));
}
