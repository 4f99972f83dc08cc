// A folder of this test process's own under the test temporary folder, ending
// in '/'. The suite runs a test binary more than once at the same time (the
// script tests with optimisation on and off), and files written by one run
// must not be read half-written by the other.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

inline std::string ScratchDir() {
  const std::string dir = ::testing::TempDir() + "zeltest-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(dir);
  return dir;
}
