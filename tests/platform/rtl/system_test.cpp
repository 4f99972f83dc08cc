/*
 * Checks UTF-8 conversion, run-time class queries and the registry that tells live objects from
 * freed ones. Objects are made with new or CreateInstance and released through Free, after which
 * IsLiveObject must deny their address.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/rtl/SysUtils.h"

TEST(System, Utf8RoundTrip) {
  const char* cases[] = {"", "abc", "\xC3\xA4\xE2\x82\xAC", "\xF0\x9F\x98\x80 x"};
  for (const char* c : cases) EXPECT_EQ(StringToUtf8(Utf8ToString(c)), c);
  EXPECT_EQ(Utf8ToString("\xF0\x9F\x98\x80").size(), 2u);  // one surrogate pair
  // A stray byte becomes one U+FFFD and its neighbours survive; the cut-off sequence below also
  // yields just one.
  EXPECT_EQ(Utf8ToString("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToString("\xE2\x82"), u"\uFFFD");
}

TEST(System, ClassesAndLiveObjects) {
  Exception* e = new EDivByZero(u"x");
  EXPECT_EQ(e->ClassName(), u"EDivByZero");
  EXPECT_TRUE(e->InheritsFrom(EIntError::StaticClass()));
  EXPECT_FALSE(e->InheritsFrom(EMathError::StaticClass()));
  EXPECT_TRUE(IsLiveObject(static_cast<TObject*>(e)));
  EXPECT_TRUE(IsClassRec(e->ClassType()));
  EXPECT_THROW(As<EMathError>(e), EInvalidCast);
  TObject* o = static_cast<TObject*>(e);
  Free(o);
  // The pointer dangles here: it may be asked about but not used as an object.
  EXPECT_FALSE(IsLiveObject(o));
  TObject* made = CreateInstance(EConvertError::StaticClass());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(Is<EConvertError>(made));
  Free(made);
}

// The registry keeps track through growth and through frees in any order (its
// table closes each gap behind a freed object).
TEST(System, LiveObjectsThroughManyMakesAndFrees) {
  std::vector<TObject*> objects;
  for (int i = 0; i < 20000; ++i) objects.push_back(i % 3 ? new TObject() : new EConvertError(u"x"));
  std::vector<std::size_t> order(objects.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The fixed seed repeats the same order of frees on each run.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<bool> freed(objects.size());
  for (std::size_t n = 0; n < order.size() / 2; ++n) {
    Free(objects[order[n]]);
    freed[order[n]] = true;
  }
  // No object may be made between the frees and this count, since a new one could take over a
  // freed address and appear live.
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (IsLiveObject(objects[i]) == freed[i]) ++wrong;
  EXPECT_EQ(wrong, 0u);
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (!freed[i]) Free(objects[i]);
}
