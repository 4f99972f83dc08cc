// The scripter's states, the order in which a run enters the modules' sections,
// and the errors of compiling, linking and running with their places.
#include <fstream>

#include "tests/script/scripter/ScripterFixture.h"
#include "support/ScratchDir.h"

namespace {

// Uses U, which is not added as a module, so compiling has to ask OnUsedModule for its source.
const char16_t* MainProgram = u"program P;\r\nuses U;\r\nbegin\r\n  print 'main';\r\nend.";
const char16_t* EvtUnit =
    u"unit E;\r\ninterface\r\nimplementation\r\ninitialization\r\n  print 'evt init';\r\n"
    u"finalization\r\n  print 'evt fin';\r\nend.";
// The printed texts name the unit and the section, so the output alone shows the order in which
// sections ran.
const char16_t* UsedUnit =
    u"unit U;\r\ninterface\r\nimplementation\r\ninitialization\r\n  print 'U init';\r\n"
    u"finalization\r\n  print 'U fin';\r\nend.";

// A fixture with the modules "1" and "evt" loaded and unit U supplied on request. The handler
// captures this, so an object of this type must not be copied or moved.
struct TTwoModules : TScripterFixture {
  Integer UsedAsked = 0;
  TTwoModules() {
    S.OnUsedModule = [this](TZelScripter&, const String& Name, const String&, String& Source) {
      // Counts every request, including those for names it does not know; for these Source stays
      // as it was.
      ++UsedAsked;
      if (SameText(Name, u"U")) Source = UsedUnit;
    };
    // Module "1" is added before "evt", yet the "evt" initialization is expected to run first, so
    // the order of adding does not decide it.
    Add(u"1", MainProgram);
    Add(u"evt", EvtUnit);
    // Drops the state changes reported during setup, so that a test sees its own alone.
    States.clear();
  }
};

TEST(ScripterStates, CompileRunClearWithTwoModulesAndAUsedUnit) {
  TTwoModules f;
  ASSERT_TRUE(f.S.CompileScript());
  // Each pair is the old and the new state: 0 is ssNone, 1 ssReadyToCompile, 3 ssCompiled, 4
  // ssLinking, 5 ssReadyToRun, 6 ssRunning and 8 ssTerminated.
  EXPECT_EQ(f.States, u"1>2 2>3 3>5 ");
  EXPECT_EQ(f.UsedAsked, 1);
  f.States.clear();
  f.S.RunScript();
  // The run starts from 5 and does not compile again.
  EXPECT_EQ(f.States, u"5>6 6>8 ");
  // Used units initialise first; the "evt" module's initialization runs before
  // module "1"; finalization sections run last compiled first.
  EXPECT_EQ(f.Out, u"U init\nevt init\nmain\nU fin\nevt fin\n");
  // Running again from state 8 resets the run and starts over.
  f.Out.clear();
  f.States.clear();
  f.S.RunScript();
  EXPECT_EQ(f.States, u"8>6 6>8 ");
  EXPECT_EQ(f.Out, u"U init\nevt init\nmain\nU fin\nevt fin\n");
  f.States.clear();
  f.S.ClearScript();
  // Clearing passes through 1 on the way to 0 instead of jumping there.
  EXPECT_EQ(f.States, u"8>1 1>0 ");
  EXPECT_EQ(f.S.Modules().Count(), 0);
  EXPECT_EQ(f.S.State, ssNone);
}

TEST(ScripterStates, SwitchStateTable) {
  TTwoModules f;
  // 5 from 1 compiles (without linking) and prepares the run.
  f.S.SetState(ssReadyToCompile);
  f.States.clear();
  f.S.SwitchState(ssReadyToRun);
  EXPECT_EQ(f.States, u"1>2 2>3 3>5 ");
  // Reset from a prepared script goes back to 1; 6 clears the terminated flag.
  f.States.clear();
  f.S.SwitchState(ssReadyToCompile);
  EXPECT_EQ(f.States, u"5>1 ");
  f.S.SwitchState(ssRunning);
  EXPECT_FALSE(f.S.Code()->Terminated);
  f.S.SwitchState(ssTerminated);
  EXPECT_TRUE(f.S.Code()->Terminated);
  EXPECT_EQ(f.S.Code()->N, f.S.Code()->Card);
  f.States.clear();
  f.S.SwitchState(ssCompiled);
  f.S.SwitchState(ssLinking);
  f.S.SwitchState(ssLinking);  // repeating a state reports nothing
  // SwitchState can go straight from 8 back to 3. Of the two calls for ssLinking only the first is
  // reported.
  EXPECT_EQ(f.States, u"8>3 3>4 ");
  f.States.clear();
  f.S.SwitchState(ssNone);
  EXPECT_EQ(f.States, u"4>1 1>0 ");
}

TEST(ScripterStates, CheckOnlyCompilesWithoutLinkingAndLeavesNoCode) {
  TScripterFixture f;
  f.Add(u"1", u"program P;\r\nbegin\r\n  print Missing;\r\nend.");
  EXPECT_TRUE(f.S.CompileScript(true));  // the unknown name is a link error
  // A check ends in 1 and not in 5, so the next CompileScript call compiles the module afresh.
  EXPECT_EQ(f.S.State, ssReadyToCompile);
  // The same source now goes through linking, where the unknown name is found.
  EXPECT_FALSE(f.S.CompileScript(false));
  EXPECT_EQ(f.S.LastErrorText(), u"Property \"Missing\" not found");
}

TEST(ScripterStates, NoModulesRaises) {
  TScripterFixture f;
  try {
    f.S.CompileScript();
    // Reached only if CompileScript returns; having no modules is raised as an exception, not
    // recorded as a script error.
    FAIL() << "compiled nothing";
  } catch (const TZELScriptFailure& E) {
    EXPECT_EQ(E.Message, u"Scripter have not modules to compile");
  }
}

struct TErrorCase {
  const char* Name;
  const char16_t* Source;
  // Null where the wording is not checked, as in the syntax row.
  const char16_t* Message;
  Integer Line;  // 1-based
};

const TErrorCase Errors[] = {
    {"syntax", u"program P;\r\nbegin\r\n  x := ;\r\nend.", nullptr, 3},
    {"undeclared_type", u"program P;\r\nvar a: TMissing;\r\nbegin\r\nend.", u"Undeclared identifier TMissing", 2},
    {"not_enough_parameters",
     u"program P;\r\nprocedure Q(a, b: Integer); begin end;\r\nbegin\r\n  Q(1);\r\nend.",
     u"Not enough parameters", 4},
    {"too_many_parameters", u"program P;\r\nprocedure Q(a: Integer); begin end;\r\nbegin\r\n  Q(1, 2);\r\nend.",
     u"Too many parameters", 4},
    {"overload_not_found",
     u"program P;\r\nprocedure Q(a: Integer); overload; begin print 1; end;\r\n"
     u"procedure Q(a, b: Integer); overload; begin print 2; end;\r\nbegin\r\n  Q(1, 2, 3);\r\nend.",
     u"Overloaded method not found", 5},
    {"incompatible_operands", u"program P;\r\nvar s: String;\r\nbegin\r\n  s := 'a' + 1;\r\nend.",
     u"Incompatible types STRING and INTEGER", 4},
    {"label_never_placed", u"program P;\r\nlabel L;\r\nbegin\r\n  print 1;\r\n  goto L;\r\nend.",
     u"Label not found", 5},
    {"unknown_member",
     u"program P;\r\ntype TBag = class Size: Integer; end;\r\nvar b: TBag;\r\nbegin\r\n  b.Extra := 1;\r\nend.",
     u"Property \"Extra\" not found", 5},
    {"unknown_name", u"program P;\r\nbegin\r\n  print 1;\r\n  print Nowhere;\r\nend.",
     u"Property \"Nowhere\" not found", 4},
};

class CompileErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(CompileErrors, RecordedWithModuleAndLineAndShownOnce) {
  TScripterFixture f;
  const TErrorCase& c = GetParam();
  f.Add(u"1", c.Source);
  EXPECT_FALSE(f.S.CompileScript());
  EXPECT_EQ(f.S.State, ssReadyToCompile);
  if (c.Message) {
    EXPECT_EQ(f.S.LastErrorText(), String(c.Message));
  }
  EXPECT_EQ(f.S.LastErrorLine(), c.Line);
  EXPECT_EQ(f.S.Error().ModuleName, u"1");
  EXPECT_EQ(f.Shown, 1);
  // The character position maps back into the module text, inside the line.
  TZELModule* m = f.S.Modules().Find(u"1");
  // TextPositionOf counts lines from 1 but LineText counts from 0, hence the c.Line - 1 below.
  const Integer lineStart = m->TextPositionOf(c.Line, 0);
  EXPECT_GE(f.S.Error().TextPosition, lineStart);
  // The upper bound takes in the position just after the line's last character.
  EXPECT_LE(f.S.Error().TextPosition, lineStart + Integer(m->LineText(c.Line - 1).size()));
  // A pending error blocks the run.
  f.S.RunScript();
  EXPECT_EQ(f.Out, u"");
}

INSTANTIATE_TEST_SUITE_P(Scripter, CompileErrors, ::testing::ValuesIn(Errors),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(ScripterErrors, RunTimeErrorIsRecordedOnceAndEndsTheRun) {
  TScripterFixture f;
  EXPECT_EQ(f.Run(u"program P;\r\nvar a: Integer;\r\nbegin\r\n  print 1;\r\n  a := 1 div 0;\r\n  print 2;\r\nend."),
            u"error: Division by zero @5");
  EXPECT_EQ(f.Out, u"1\n");
  EXPECT_EQ(f.Shown, 1);
  EXPECT_EQ(f.S.State, ssTerminated);
  EXPECT_EQ(f.S.Error().ScriptTime, u"Run-time");
  // Error().Line is the text of the source line with its indentation; the number comes from
  // LastErrorLine.
  EXPECT_EQ(f.S.Error().Line, u"  a := 1 div 0;");
  // Still pending: running again shows nothing new.
  f.S.RunScript();
  EXPECT_EQ(f.Shown, 1);
}

TEST(ScriptModules, NamesLinesAndPositions) {
  TZELModules ms;
  EXPECT_EQ(ms.AddModule(u"Unit1", u"zelPascal"), 0);
  // Names are compared without regard to case, so this returns the index of the existing module
  // and adds none.
  EXPECT_EQ(ms.AddModule(u"UNIT1", u"other"), 0);
  EXPECT_EQ(ms.Count(), 1);
  EXPECT_EQ(ms.Items(5), nullptr);
  TZELModule* m = ms.Items(0);
  // Mixes \r\n with a bare \n. Counting from 1, a is at 1, c at 7 and e at 10.
  m->Text = u"ab\r\n\r\ncd\nef";
  EXPECT_EQ(m->TextPositionOf(1, 3), 4);
  EXPECT_EQ(m->TextPositionOf(2, 0), 7);  // the empty line resolves to "cd"
  EXPECT_EQ(m->TextPositionOf(4, 0), 10);
  // The text has four lines; asking for a fifth gives 0, which is no valid position.
  EXPECT_EQ(m->TextPositionOf(5, 0), 0);
  EXPECT_EQ(m->LineText(2), u"cd");
}

}  // namespace

namespace {

TEST(ScripterStates, RunScriptWithAModuleNameRunsThatModulesCode) {
  TScripterFixture f;
  f.Add(u"1", u"program One;\r\nbegin\r\n  print 'one';\r\nend.");
  f.Add(u"2", u"program Two;\r\nbegin\r\n  print 'two';\r\nend.");
  f.Add(u"3", u"unit Three;\r\ninterface\r\nimplementation\r\ninitialization\r\n  print 'three';\r\nend.");
  // The named module's code takes the main code's place; the initialization
  // sections keep theirs.
  f.S.RunScript(rmRun, u"2", 0);
  EXPECT_FALSE(f.S.IsError()) << StringToUtf8(f.S.LastErrorText());
  EXPECT_EQ(f.Out, u"three\ntwo\n");
  f.Out.clear();
  // The module name counted for that one call: without it the main code is again that of module
  // "1", and module "2" does not run.
  f.S.RunScript();
  EXPECT_EQ(f.Out, u"three\none\n");
}

}  // namespace

namespace {

TEST(ScripterUsedUnits, FoundAsFilesWithTheirLanguage) {
  // File names are appended directly, so the directory must end in a separator.
  const std::string dir = ScratchDir();
  {
    // The unnamed streams are destroyed at the end of their statements, which writes and closes
    // the files before the scripter reads them.
    std::ofstream(dir + "mathx.pas") << "unit MathX;\ninterface\nimplementation\ninitialization\n  print 'mathx';\nend.\n";
    std::ofstream(dir + "notes.txt") << "just some words\n";
  }
  TScripterFixture f;
  f.S.SearchPathes.push_back(Utf8ToString(dir));
  f.Add(u"1", u"program P;\r\nuses MathX in 'mathx.pas';\r\nbegin\r\n  print 'main';\r\nend.");
  f.S.RunScript();
  EXPECT_FALSE(f.S.IsError()) << StringToUtf8(f.S.LastErrorText());
  EXPECT_EQ(f.Out, u"mathx\nmain\n");

  TScripterFixture g;
  g.S.SearchPathes.push_back(Utf8ToString(dir));
  g.Add(u"1", u"program P;\r\nuses Notes in 'notes.txt';\r\nbegin\r\nend.");
  try {
    // A file that is found but has no known language raises an exception, whereas the missing file
    // below makes CompileScript return false.
    g.S.CompileScript();
    FAIL() << "compiled a text of no language";
  } catch (const TZELScriptFailure& E) {
    EXPECT_EQ(E.Message, u"Unknown language");
  }
  // A unit that is neither given nor found is a compile error of its user.
  TScripterFixture h;
  h.Add(u"1", u"program P;\r\nuses Missing;\r\nbegin\r\nend.");
  EXPECT_FALSE(h.S.CompileScript());
  // With no "in" clause the file name is made from the unit name and the ending .pp.
  EXPECT_EQ(h.S.LastErrorText(), u"File Missing.pp not found");
}

}  // namespace
