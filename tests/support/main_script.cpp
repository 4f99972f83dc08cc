// Test program entry: starts the units in their order, then runs the tests.
#include <gtest/gtest.h>

#include "platform/rtl/Units.h"
#include "tests/support/ComponentUnits.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitScriptUnits();
  int rc = RUN_ALL_TESTS();
  FinalizeUnits();
  return rc;
}
