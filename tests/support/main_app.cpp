// Test program entry: starts the units in their order, then runs the tests.
#include <gtest/gtest.h>

#include "platform/rtl/Units.h"

void InitAppUnits();

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitAppUnits();
  int rc = RUN_ALL_TESTS();
  FinalizeUnits();
  return rc;
}
