#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

TEST(System, Utf8RoundTrip) {
  const char* cases[] = {"", "abc", "\xC3\xA4\xE2\x82\xAC", "\xF0\x9F\x98\x80 x"};
  for (const char* c : cases) EXPECT_EQ(StringToUtf8(Utf8ToString(c)), c);
  EXPECT_EQ(Utf8ToString("\xF0\x9F\x98\x80").size(), 2u);  // one surrogate pair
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
  EXPECT_FALSE(IsLiveObject(o));
  TObject* made = CreateInstance(EConvertError::StaticClass());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(Is<EConvertError>(made));
  Free(made);
}
