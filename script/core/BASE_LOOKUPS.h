// The generation of everything a remembered name lookup rests on.
#pragma once

#include <atomic>

#include "platform/rtl/System.h"

// Moves on whenever a member is added to a class record, a class record is
// added or the class table emptied, a host definition is added or the
// definition list emptied, or a name is added to a name list or the list
// emptied. What a member site, a with site or a member lookup found is good
// while it stays; it never comes back once it moved, and it is never 0, so an
// empty slot never matches. Scripts compile and run in several threads, so
// the number is atomic (a read is a plain load; only additions pay).
inline std::atomic<Integer> LookupGeneration{1};
inline void LookupsChanged() { LookupGeneration.fetch_add(1, std::memory_order_relaxed); }
