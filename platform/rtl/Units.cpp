/*
 * Keeps one ordered list of started units, matched by name, that InitializeUnits appends to and
 * FinalizeUnits empties from the back.
 */
#include "platform/rtl/Units.h"

#include <cstring>
#include <vector>

namespace {
std::vector<TUnitInfo>& Started() {
  static std::vector<TUnitInfo> s;
  return s;
}
}  // namespace

void InitializeUnits(std::initializer_list<TUnitInfo> Units) {
  for (const TUnitInfo& u : Units) {
    bool done = false;
    for (const TUnitInfo& s : Started())
      if (std::strcmp(s.Name, u.Name) == 0) done = true;
    if (done) continue;
    Started().push_back(u);  // before running: a unit's start-up never re-enters itself
    if (u.Initialization) u.Initialization();
  }
}

void FinalizeUnits() {
  auto& s = Started();
  while (!s.empty()) {
    // Copied and popped before the call, so a Finalization that re-enters FinalizeUnits does not
    // run this unit twice.
    TUnitInfo u = s.back();
    s.pop_back();
    if (u.Finalization) u.Finalization();
  }
}
