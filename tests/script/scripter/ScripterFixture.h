// A scripter whose output, shown errors and state changes are recorded.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "script/scripter/ZEL_SCRIPTER.h"

// A program of a table of cases: its name, its text and what it prints.
struct TScriptProgram {
  const char* Name;
  const char16_t* Source;
  const char16_t* Output;
};

struct TScripterFixture {
  TZelScripter S;
  String Out;  // every PRINT, one per line
  Integer Shown = 0;
  String States;  // "old>new " per change

  TScripterFixture() {
    S.OnPrint = [this](TZelScripter&, const String& T) { Out += T + u"\n"; };
    S.OnShowError = [this](TZelScripter&) { ++Shown; };
    S.OnChangeState = [this](TZelScripter&, Integer A, Integer B) {
      States += IntToStr(A) + u">" + IntToStr(B) + u" ";
    };
  }
  void Add(const String& Module, const String& Text) {
    S.CreateModule(Module);
    S.AppendSource(Module, Text);
  }
  // Compiles and runs module "1"; the output, or "error: <message> @<line>".
  String Run(const String& Text) {
    Add(u"1", Text);
    S.RunScript();
    if (S.IsError()) return u"error: " + S.LastErrorText() + u" @" + IntToStr(S.LastErrorLine());
    return Out;
  }
  // Runs the script with the per-instruction hook on; the opcode of the
  // instruction about to run at each call of the hook (0 past the code).
  std::vector<TZelOpcode> RunSeeingEachInstruction() {
    std::vector<TZelOpcode> next;
    TZELCode& c = *S.Code();
    c.OnRunningUpdate = [&] { next.push_back(c.N <= c.Card ? c.Item(c.N).Op : 0); };
    S.SetOnRunningUpdateActive(true);
    S.RunScript();
    return next;
  }
};

// A table of programs: each runs in a fresh Fixture and prints what it says.
template <class Fixture = TScripterFixture>
class TScriptProgramTest : public ::testing::TestWithParam<TScriptProgram> {
 protected:
  void RunProgram() {
    Fixture f;
    EXPECT_EQ(StringToUtf8(f.Run(GetParam().Source)), StringToUtf8(GetParam().Output));
  }
};

// Compiles and runs Program in a fresh scripter with optimisation on or off.
inline String RunOptimized(bool Optimize, const char16_t* Program) {
  TScripterFixture f;
  f.S.SetOptimization(Optimize);
  return f.Run(Program);
}

// A table of programs, each giving its output with optimisation on and off.
class TSameBothWaysTest : public ::testing::TestWithParam<TScriptProgram> {
 protected:
  void RunBothWays() {
    const TScriptProgram& c = GetParam();
    EXPECT_EQ(StringToUtf8(RunOptimized(true, c.Source)), StringToUtf8(c.Output)) << "optimisation on";
    EXPECT_EQ(StringToUtf8(RunOptimized(false, c.Source)), StringToUtf8(c.Output)) << "optimisation off";
  }
};

// The test name of a program of such a table.
inline std::string ScriptProgramName(const ::testing::TestParamInfo<TScriptProgram>& Info) { return Info.param.Name; }
