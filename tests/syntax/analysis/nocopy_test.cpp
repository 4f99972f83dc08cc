// The analysis reads its buffer in place: neither a full analysis nor the idle
// loop copies the text per token or per step. Measured as the bytes allocated
// while a 20,000-character text is analysed (a copy per token would be hundreds
// of megabytes).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/backend/headless/Headless.h"
#include "tests/syntax/analysis/LexerFixtures.h"

namespace {
std::atomic<long long> gBytes{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t n) {
  gBytes.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace lexfix;

namespace {

TEST(NoCopy, AnalysisAllocatesPerTokenNotPerTextLength) {
  auto* lexer = new TSyntAnalyzer(nullptr);
  lexer->LoadFromResourceName(0, u"PASCALSCRIPT", u"LEXER");
  String text;
  while (text.size() < 20000) text += u"procedure P(a: Integer); begin a := a + 1; { note } end;\r\n";
  const long long bound = 400LL * static_cast<long long>(text.size());
  {
    TAnalysis an(lexer, text);
    const long long before = gBytes;
    an.Client->CompleteAnalysis();
    EXPECT_LT(gBytes - before, bound) << "a full analysis";
    EXPECT_GT(an.Client->TokenCount(), 3000);
  }
  {
    TAnalysis an(lexer, text);
    (void)an.Buffer->Text();
    const long long before = gBytes;
    AdvanceClock(50);  // the idle loop: one token per step with the pump between
    EXPECT_TRUE(an.Client->IsFinished());
    EXPECT_LT(gBytes - before, bound) << "the idle loop";
  }
  Free(lexer);
}

}  // namespace
