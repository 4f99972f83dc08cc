// Test program entry: starts the units in their order, then runs the tests.
// "--optimization=off" (or ZEL_OPTIMIZATION=off in the environment) makes every
// scripter start with quickening switched off, so that the suite shows the
// same results both ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/rtl/Units.h"
#include "script/core/BASE_CODE.h"
#include "tests/support/ComponentUnits.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* env = std::getenv("ZEL_OPTIMIZATION");
  bool off = env && std::strcmp(env, "off") == 0;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--optimization=off") == 0) off = true;
  TZELCode::DefaultOptimization = !off;
  InitScriptUnits();
  int rc = RUN_ALL_TESTS();
  FinalizeUnits();
  return rc;
}
