// Unit start-up and finalisation. Each unit that has start-up code (registering
// classes, creating globals) exposes it as a TUnitInfo; each component lists its
// units in dependency order in one table (platform/PlatformUnits.cpp and the like),
// so the order is explicit and never C++ static-initialisation order across files.
// Start-up runs once per unit; finalisation runs in reverse order of start-up.
#pragma once

#include <initializer_list>

struct TUnitInfo {
  const char* Name;
  void (*Initialization)();  // may be nullptr
  void (*Finalization)();    // may be nullptr
};

// Runs the start-up of each unit not yet started, in the order given.
void InitializeUnits(std::initializer_list<TUnitInfo> Units);
// Runs the finalisation of every started unit, newest first. Called at program end.
void FinalizeUnits();

// The component tables. Each starts the units it depends on first.
void InitPlatformUnits();
