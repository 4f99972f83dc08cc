// Replaces the global operator new with one that counts, so a test or benchmark
// can show that an operation allocates nothing. Include it in exactly one file of
// a program (replacement allocation functions cannot be inline).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Allocations through operator new since the program started.
inline std::atomic<long> gAllocationCount{0};

// Out of line, so the compiler never pairs an inlined free with a new-expression.
[[gnu::noinline]] void* operator new(std::size_t n) {
  gAllocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
