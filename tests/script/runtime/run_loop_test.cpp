// Hand-emitted programs through the run loop and the control-flow handlers.
#include <gtest/gtest.h>

#include "platform/backend/headless/Headless.h"
#include "platform/win/Windows.h"
#include "script/ScriptMachine.h"

namespace {

// One row of the table. Build emits the program into a fresh machine, then RunsToExpectedOutput
// finishes and starts it and compares what it printed, the pending error and one variable with the
// fields below.
struct TProgram {
  const char* Name;
  // Emits the program; answers the id whose final value is checked (0: none).
  std::function<Integer(TScriptMachine&)> Build;
  // The printed texts joined with commas in the order they were printed, so three prints give
  // "21,abcd,3.5".
  const char16_t* Output;
  // Compared by type as well as by value, so Variant(4) does not accept a Double 4. Ignored when
  // Build answers 0.
  Variant Final;
  const char16_t* Error = u"";  // pending error text after the run
};

// fact(n): if n <= 1 then result := 1 else result := n * fact(n - 1)
Integer EmitFact(TScriptMachine& M) {
  // An instruction is emitted as opcode, two operands and the id that takes the result. OP_ASSIGN
  // names its target twice, as first operand and as result. For fact(3) the else branch puts 2 in
  // dec, the call puts fact(2) = 2 in sub, and the product 3 * 2 = 6 becomes the result.
  return M.Define(u"fact", 1, [&](Integer f) {
    Integer n = M.Param(f, 1);
    // These must be locals of the routine. The multiplication reads n after the recursive call has
    // returned, so an activation that shared its slots with the inner one would multiply by the
    // wrong number.
    Integer cond = M.Local(f), dec = M.Local(f), sub = M.Local(f);
    Integer elseL = M.Label(), done = M.Label();
    M.E(OP_LE, n, M.Const(1), cond);
    M.E(OP_GO_FALSE, elseL, cond);
    M.E(OP_ASSIGN, M.Result(f), M.Const(1), M.Result(f));
    M.E(OP_GO, done);
    M.Place(elseL);
    M.E(OP_MINUS, n, M.Const(1), dec);
    M.Call(f, {dec}, sub);
    M.E(OP_MULT, n, sub, M.Result(f));
    M.Place(done);
  });
}

const TProgram Programs[] = {
    {"arithmetic through variants",
     [](TScriptMachine& M) {
       // x becomes 2, t 20 and y 21. Later t is reused, first for the Double 3.5 and then for the
       // Integer 3 of 7 div 2. x takes the remainder 1, and 1 + 3 gives the final 4.
       Integer x = M.Var(u"x"), y = M.Var(u"y"), t = M.Temp(), s = M.Var(u"s");
       M.E(OP_ASSIGN, x, M.Const(2), x);
       M.E(OP_MULT, x, M.Const(10), t);
       M.E(OP_PLUS, t, M.Const(1), y);
       M.E(OP_PRINT, y);
       M.E(OP_PLUS, M.Const(u"ab"), M.Const(u"cd"), s);
       M.E(OP_PRINT, s);
       M.E(OP_DIVIDE, M.Const(7), M.Const(2), t);
       M.E(OP_PRINT, t);
       M.E(OP_DIV, M.Const(7), M.Const(2), t);
       M.E(OP_MOD, M.Const(7), M.Const(2), x);
       M.E(OP_PLUS, x, t, x);
       return x;
     },
     u"21,abcd,3.5", Variant(4)},
    {"branch on a comparison",
     [](TScriptMachine& M) {
       // With x = 7 the first comparison is true, so OP_GO_FALSE falls through and OP_GO jumps
       // over the other print. The second comparison leaves False in c. If OP_GO_TRUE jumped on
       // it, the backward jump would print "small" as well.
       Integer x = M.Var(u"x", Variant(7)), c = M.Temp(), elseL = M.Label(), end = M.Label();
       M.E(OP_GT, x, M.Const(5), c);
       M.E(OP_GO_FALSE, elseL, c);
       M.Print(u"big");
       M.E(OP_GO, end);
       M.Place(elseL);
       M.Print(u"small");
       M.Place(end);
       M.E(OP_LT, x, M.Const(5), c);
       M.E(OP_GO_TRUE, elseL, c);  // not taken
       return c;
     },
     u"big", Variant(false)},
    {"counting loop",
     [](TScriptMachine& M) {
       // The test stands at the top, so the body runs for i = 1 to 10 and the sum is 55. The run
       // leaves the loop when i is 11, which is the final value checked.
       Integer i = M.Var(u"i", Variant(1)), sum = M.Var(u"sum", Variant(0)), c = M.Temp();
       Integer top = M.Label(), out = M.Label();
       M.Place(top);
       M.E(OP_LE, i, M.Const(10), c);
       M.E(OP_GO_FALSE, out, c);
       M.E(OP_PLUS, sum, i, sum);
       M.E(OP_PLUS, i, M.Const(1), i);
       M.E(OP_GO, top);
       M.Place(out);
       M.E(OP_PRINT, sum);
       return i;
     },
     u"55", Variant(11)},
    {"truth: '' and 0 are false to the script, '0' is true; False and 0 to Pascal",
     [](TScriptMachine& M) {
       // In each row a taken jump skips the print, so a text in the output means the jump was not
       // taken. The string "0" is the one condition that does not trigger its jump; a wrong rule
       // for another row would show up as its "no" text.
       struct {
         TZelOpcode Op;
         Integer Cond;
         const char16_t* Text;
       } tests[] = {{OP_GO_FALSE_EX, M.Const(u""), u"no1"},      {OP_GO_FALSE_EX, M.Const(0), u"no2"},
                    {OP_GO_FALSE_EX, M.Const(u"0"), u"yes"},     {OP_GO_FALSE, M.Symbols.FalseId, u"no3"},
                    {OP_GO_FALSE, M.Const(0), u"no4"},           {OP_GO_TRUE_EX, M.Const(2.5), u"no5"}};
       for (auto& t : tests) {
         Integer over = M.Label();
         M.E(t.Op, over, t.Cond);
         M.Print(t.Text);
         M.Place(over);
       }
       return 0;
     },
     u"yes", Variant()},
    {"recursive routine keeps each activation apart",
     [](TScriptMachine& M) {
       Integer f = EmitFact(M);
       Integer r = M.Var(u"r");
       M.Call(f, {M.Const(6)}, r);
       M.E(OP_PRINT, r);
       return r;
     },
     u"720", Variant(720)},
    {"by-reference parameter writes the caller's variable and is restored",
     [](TScriptMachine& M) {
       // The list {true} declares the first parameter as by reference.
       Integer p = M.Define(
           u"bump", 1, [&](Integer S) { M.E(OP_PLUS, M.Param(S, 1), M.Const(1), M.Param(S, 1)); }, {true}, false);
       Integer x = M.Var(u"x", Variant(41));
       // Bit i of the mask marks argument i as passed by reference, counting from 1, so 0b10
       // stands for the first argument. The routine then adds 1 to the caller's own variable: 41
       // becomes 42.
       M.Call(p, {x}, 0, 0b10);
       M.E(OP_PRINT, x);
       return x;
     },
     u"42", Variant(42)},
    {"try-except catches a raise with its value",
     [](TScriptMachine& M) {
       // The raised value itself is bound to E, so E still holds "boom" after the handler has
       // ended and can be checked as the final value.
       Integer e = M.Var(u"E");
       M.TryExcept(
           [&] {
             M.E(OP_THROW, M.Const(u"boom"));
             M.Print(u"not here");
           },
           e, [&] { M.E(OP_PRINT, e); });
       M.Print(u"after");
       return e;
     },
     u"boom,after", Variant(u"boom")},
    {"try-finally inside try-except runs the finally part, then the handler",
     [](TScriptMachine& M) {
       // The 0 in place of an error variable means that the handler binds no value. The finally
       // part does not consume the error: it goes on to the enclosing except part.
       M.TryExcept([&] { M.TryFinally([&] { M.E(OP_THROW, M.Const(u"x")); }, [&] { M.Print(u"fin"); }); }, 0,
                   [&] { M.Print(u"caught"); });
       return 0;
     },
     u"fin,caught", Variant()},
    {"a try-finally without a handler runs its finally part and ends the run",
     [](TScriptMachine& M) {
       // After the finally part the error is still pending, so the print that follows must not run
       // and the raised text becomes the error message of the run.
       M.TryFinally([&] { M.E(OP_THROW, M.Const(u"x")); }, [&] { M.Print(u"fin"); });
       M.Print(u"after");
       return 0;
     },
     u"fin", Variant(), u"x"},
    {"re-raise in an except part raises the handled error again",
     [](TScriptMachine& M) {
       Integer e = M.Var(u"E");
       M.TryExcept(
           [&] {
             M.TryExcept([&] { M.E(OP_THROW, M.Const(u"inner")); }, 0,
                         [&] {
                           M.Print(u"h1");
                           // OP_THROW with operand 0 raises the error being handled again. The
                           // outer handler must therefore receive "inner", the value of the first
                           // raise.
                           M.E(OP_THROW, 0);
                         });
           },
           e, [&] { M.E(OP_PRINT, e); });
       return 0;
     },
     u"h1,inner", Variant()},
    {"a raise in a called routine unwinds its frame to the caller's handler",
     [](TScriptMachine& M) {
       Integer p = M.Define(
           u"fail", 1,
           [&](Integer S) {
             // The write through the reference happens before the raise and is not undone by the
             // unwinding, so the caller's x prints as 99.
             M.E(OP_ASSIGN, M.Param(S, 1), M.Const(99), M.Param(S, 1));
             M.E(OP_THROW, M.Const(u"deep"));
           },
           {true}, false);
       Integer x = M.Var(u"x", Variant(1)), e = M.Var(u"E");
       M.TryExcept([&] { M.Call(p, {x}, 0, 0b10); }, e, [&] { M.E(OP_PRINT, e); });
       // Once the frame is unwound, the parameter's id must name its own slot again. If the
       // reference to x were still in place, this assignment would reach x and the next line would
       // print 5 instead of 99.
       M.E(OP_ASSIGN, M.Param(p, 1), M.Const(5), M.Param(p, 1));  // its own slot again
       M.E(OP_PRINT, x);
       return M.Param(p, 1);
     },
     u"deep,99", Variant(5)},
    {"exit inside try-finally runs the finally part and leaves the routine",
     [](TScriptMachine& M) {
       // The exit has to run the finally part on its way out, but neither the rest of the try body
       // nor the code after the statement. The caller then goes on with "back".
       Integer p = M.Define(
           u"p", 0,
           [&](Integer) {
             M.TryFinally(
                 [&] {
                   M.Print(u"a");
                   M.E(OP_EXIT);
                   M.Print(u"no");
                 },
                 [&] { M.Print(u"f"); });
             M.Print(u"after-try");
           },
           {}, false);
       M.Call(p, {});
       M.Print(u"back");
       return 0;
     },
     u"a,f,back", Variant()},
    {"exit through two finally parts runs both, innermost first",
     [](TScriptMachine& M) {
       Integer p = M.Define(
           u"p", 0,
           [&](Integer) {
             M.TryFinally([&] { M.TryFinally([&] { M.E(OP_EXIT); }, [&] { M.Print(u"f1"); }); },
                          [&] { M.Print(u"f2"); });
             M.Print(u"no");
           },
           {}, false);
       M.Call(p, {});
       M.Print(u"back");
       return 0;
     },
     u"f1,f2,back", Variant()},
    {"a raise in a finally part entered by an exit cancels the exit",
     [](TScriptMachine& M) {
       Integer p = M.Define(
           u"p", 0,
           [&](Integer) {
             // The exit is still pending while its finally part runs, and the raise there has to
             // drop it. The handler is in the same routine, so execution continues after this
             // statement.
             M.TryExcept(
                 [&] { M.TryFinally([&] { M.E(OP_EXIT); }, [&] { M.E(OP_THROW, M.Const(u"in finally")); }); }, 0,
                 [&] { M.Print(u"handled"); });
             // This finally part is reached in the ordinary way, with an empty body before it. An
             // exit left pending by the first statement would be resumed at its end, and "rest of
             // p" would not be printed.
             M.TryFinally([] {}, [&] { M.Print(u"second finally"); });
             M.Print(u"rest of p");
           },
           {}, false);
       M.Call(p, {});
       return 0;
     },
     u"handled,second finally,rest of p", Variant()},
    {"exits out of try-except pop the try stack (200 calls)",
     [](TScriptMachine& M) {
       // The exit leaves the try body without reaching the end of the statement, so the exit
       // itself has to remove the try entry.
       Integer p = M.Define(
           u"p", 0, [&](Integer) { M.TryExcept([&] { M.E(OP_EXIT); }, 0, [] {}); }, {}, false);
       Integer i = M.Var(u"i", Variant(0)), c = M.Temp(), top = M.Label(), out = M.Label();
       M.Place(top);
       M.E(OP_LT, i, M.Const(200), c);
       M.E(OP_GO_FALSE, out, c);
       M.Call(p, {});
       M.E(OP_PLUS, i, M.Const(1), i);
       M.E(OP_GO, top);
       M.Place(out);
       // A try entry left behind by one of the calls would catch this raise and send the run back
       // into a routine that has already ended. The error must stay unhandled instead.
       M.E(OP_THROW, M.Const(u"unhandled"));  // the try stack is empty again
       return i;
     },
     u"", Variant(200), u"unhandled"},
    {"a platform exception goes to the script's handler",
     [](TScriptMachine& M) {
       Integer t = M.Temp();
       M.TryExcept([&] { M.E(OP_DIV, M.Const(1), M.Const(0), t); }, 0, [&] { M.Print(u"caught"); });
       return 0;
     },
     u"caught", Variant()},
    {"an unhandled raise ends the run with the error pending",
     [](TScriptMachine& M) {
       M.Print(u"one");
       M.E(OP_THROW, M.Const(u"oops"));
       M.Print(u"two");
       return 0;
     },
     u"one", Variant(), u"oops"},
    {"an engine failure is not offered to the script's try",
     [](TScriptMachine& M) {
       // The symbol is marked as a routine but has no body, so calling it fails in the engine.
       // That kind of failure passes over the except part and also ends the run before "after".
       Integer ghost = M.Var(u"ghost");
       M.Symbols.SetKind(ghost, KindSUB);
       M.TryExcept([&] { M.E(OP_CALL, ghost, 0, 0); }, 0, [&] { M.Print(u"caught"); });
       M.Print(u"after");
       return 0;
     },
     u"", Variant(), u"Function \"ghost\" not found"},
    {"assigning to a member of an empty object reference is an engine failure",
     [](TScriptMachine& M) {
       Integer member = M.Symbols.AddRef(Variant(), M.Symbols.Names()->Add(u"Caption"), 0);
       M.TryExcept([&] { M.E(OP_ASSIGN, member, M.Const(1), member); }, 0, [&] { M.Print(u"caught"); });
       return 0;
     },
     u"", Variant(), errIncompatibleTypes},
    {"deep recursion ends in a script failure",
     [](TScriptMachine& M) {
       // The routine has no end condition, so the depth limit is what stops it. The empty expected
       // output shows that the surrounding except part is not run for this failure.
       Integer p = M.Define(
           u"down", 1,
           [&](Integer S) {
             Integer t = M.Local(S);
             M.E(OP_PLUS, M.Param(S, 1), M.Const(1), t);
             M.Call(S, {t});
           },
           {}, false);
       M.TryExcept([&] { M.Call(p, {M.Const(0)}); }, 0, [&] { M.Print(u"caught"); });
       return 0;
     },
     u"", Variant(), errStackOverflow},
    {"too many nested try statements end in a script failure",
     [](TScriptMachine& M) {
       // Recursing inside a try body leaves one entry per level.
       Integer p = M.Define(
           u"nest", 0, [&](Integer S) { M.TryFinally([&] { M.Call(S, {}); }, [] {}); }, {}, false);
       // The recursive call stands inside the try body, so no level reaches the end of its
       // statement. The limit on try entries has to be hit before the limit on call depth, or the
       // error text would be that of the stack overflow.
       M.Call(p, {});
       return 0;
     },
     u"", Variant(), errTooManyTryStatements},
};

// The parameter is an index into Programs. The range below is taken from the size of the table, so
// a new row is run without further changes.
class ProgramTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ProgramTest, RunsToExpectedOutput) {
  const TProgram& P = Programs[GetParam()];
  SCOPED_TRACE(P.Name);
  TScriptMachine M;
  // The order is fixed: Build emits, Finish completes the code after the last instruction, and
  // then Start runs it. The answer is a symbol id, where 0 means that there is no value to check.
  Integer check = P.Build(M);
  M.Finish();
  M.Start();
  EXPECT_TRUE(M.Code.Terminated);
  EXPECT_EQ(M.Scripter.Output(), String(P.Output)) << M.Code.Disassemble().size();
  EXPECT_EQ(M.Scripter.LastErrorMessage, String(P.Error));
  // An empty expected text means that no error may be pending, so the flag and the message are
  // checked against each other.
  EXPECT_EQ(M.Scripter.IsError(), *P.Error != 0);
  if (check) {
    Variant v = M.Value(check);
    EXPECT_EQ(v.VType, P.Final.VType);
    EXPECT_TRUE(VarSameValue(v, P.Final)) << StringToUtf8(VarToStr(v));
  }
  // Every frame is gone or was abandoned cleanly by the reset.
  M.Code.ResetForRerun();
  EXPECT_EQ(M.Code.Stack.Count(), 0);
  // One entry stays on the routine stack even with no call in progress, so 1 is the clean state
  // here, while the value stack and the frames go back to 0.
  EXPECT_EQ(M.Code.RoutineStack.Count(), 1);
  EXPECT_EQ(M.Symbols.Frames().Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest, ::testing::Range(size_t(0), std::size(Programs)));

TEST(RunLoop, DivisionByZeroBindsTheErrorToTheOnVariable) {
  TScriptMachine M;
  Integer e = M.Var(u"E"), t = M.Temp(), end = M.Label(), off = M.Label();
  // The try statement is laid out by hand. OP_TRY_ON names the label at the end of the statement.
  // OP_GO would take a body that succeeds past OP_CATCH. Here the division raises, so control goes
  // to OP_CATCH, which binds the error to e. Both labels fall on OP_TRY_OFF.
  M.E(OP_TRY_ON, off);
  Integer div = M.E(OP_DIV, M.Const(1), M.Const(0), t);
  M.E(OP_GO, end);
  M.E(OP_CATCH, e);
  M.Place(end);
  M.Place(off);
  M.E(OP_TRY_OFF);
  M.Finish();
  M.Start();
  EXPECT_FALSE(M.Scripter.IsError());
  // E answers the index of the instruction it emitted, so the error position is expected to be the
  // division itself and not the handler, although the error has been handled by then.
  EXPECT_EQ(M.Code.ErrorPos, div);
  String expected;
  // The expected text comes from the same division made directly, so the test does not depend on
  // its wording. The check for an empty text below catches the case where nothing was thrown.
  try {
    Variant r;
    VarIntDiv(r, Variant(1), Variant(0));
  } catch (const Exception& E) {
    expected = E.Message;
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(VarToStr(M.Value(e)), expected);
}

// Three lines in the main code, the middle one calling a routine of two lines.
struct TSteppingProgram : TScriptMachine {
  // Sub is the routine's id. The others are the indices of the SEPARATOR instructions that Line
  // emits, which the tests compare with Code.N after a stop.
  Integer Sub, Line1, Line2, Line3, SubLine1, SubLine2;
  TSteppingProgram() {
    Sub = Routine(u"sub", 0);
    Integer skip = Label();
    Line(0, false);
    // The routine's body lies in the middle of the main code, so the main code has to jump over
    // it. As a result SubLine1 and SubLine2 have lower indices than Line1, though they run after
    // Line2.
    E(OP_GO, skip);
    BeginBody(Sub);
    SubLine1 = Line(10);
    Print(u"s1");
    SubLine2 = Line(11);
    Print(u"s2");
    EndBody(Sub, false);
    Place(skip);
    Line1 = Line(1);
    Print(u"m1");
    Line2 = Line(2);
    Call(Sub, {});
    Line3 = Line(3);
    Print(u"m3");
    Finish();
  }
};

TEST(RunModes, EachModeStopsWhereItShould) {
  {
    TSteppingProgram P;  // mode 0 runs through every line
    P.Start(rmRun);
    EXPECT_TRUE(P.Code.Terminated);
    EXPECT_EQ(P.Scripter.Output(), u"m1,s1,s2,m3");
  }
  {
    TSteppingProgram P;  // trace into: every line, also inside the routine
    std::vector<Integer> stops;
    P.Start(rmTraceInto);
    // Start and Resume return at a stop or at the end of the run, so Terminated tells the two
    // apart. While the program is stopped, N is the index of the SEPARATOR it stopped at.
    while (!P.Code.Terminated) {
      stops.push_back(P.Code.N);
      P.Resume(rmTraceInto);
    }
    EXPECT_EQ(stops, (std::vector<Integer>{P.Line1, P.Line2, P.SubLine1, P.SubLine2, P.Line3}));
    EXPECT_EQ(P.Scripter.Output(), u"m1,s1,s2,m3");
  }
  {
    TSteppingProgram P;  // step over: not inside the routine called from line 2
    std::vector<Integer> stops;
    P.Start(rmStepOver);
    while (!P.Code.Terminated) {
      stops.push_back(P.Code.N);
      P.Resume(rmStepOver);
    }
    EXPECT_EQ(stops, (std::vector<Integer>{P.Line1, P.Line2, P.Line3}));
  }
  {
    TSteppingProgram P;  // run to a line; a stop resumes with that line's code
    // The stop comes before the code of the target line, so s1 has been printed and s2 has not.
    P.Start(rmRunToLine, P.SubLine2);
    EXPECT_FALSE(P.Code.Terminated);
    EXPECT_EQ(P.Code.N, P.SubLine2);
    EXPECT_EQ(P.Scripter.Output(), u"m1,s1");
    P.Resume(rmRun);
    EXPECT_EQ(P.Scripter.Output(), u"m1,s1,s2,m3");
    EXPECT_EQ(P.Code.RunMode, rmRun);
  }
  {
    TSteppingProgram P;  // run to a line never reached runs to the end
    P.Start(rmRunToLine, P.Code.Card + 50);
    EXPECT_TRUE(P.Code.Terminated);
  }
  {
    // To the SEPARATOR that follows the start in code order: the routine's
    // lines lie before line 2, so the call runs through them.
    TSteppingProgram P;
    // From Line2 the next SEPARATOR by index is Line3. The call in between prints s1 and s2
    // without stopping, although it passes two SEPARATORs of its own.
    P.Start(rmRunToLine, P.Line2);
    P.Resume(rmRunToNextSeparator);
    EXPECT_EQ(P.Code.N, P.Line3);
    EXPECT_EQ(P.Scripter.Output(), u"m1,s1,s2");
  }
  {
    TSteppingProgram P;
    EXPECT_THROW(P.Code.Run(7), Exception);
  }
}

TEST(RunModes, PauseFromOutsideTakesEffectAtTheNextLine) {
  TSteppingProgram P;
  P.Scripter.OnPrint = [&](const String& S) {
    // The mode changes while the print is being executed. The loop must notice this at the next
    // SEPARATOR, so the run stops at Line2 before the routine is called.
    if (S == u"m1") P.Code.RunMode = rmTraceInto;
  };
  P.Start(rmRun);
  EXPECT_FALSE(P.Code.Terminated);
  EXPECT_EQ(P.Code.N, P.Line2);
  EXPECT_EQ(P.Code.RunMode, rmRun);  // restored when the loop returns
}

TEST(Breakpoints, StopAndResume) {
  TSteppingProgram P;
  P.Code.Breakpoints.Add(P.SubLine2);
  P.Start(rmRun);
  EXPECT_FALSE(P.Code.Terminated);
  EXPECT_EQ(P.Code.N, P.SubLine2);
  EXPECT_EQ(P.Scripter.Output(), u"m1,s1");
  // Resuming runs the breakpoint's line: the loop starts after its SEPARATOR.
  P.Resume(rmRun);
  EXPECT_TRUE(P.Code.Terminated);
  EXPECT_EQ(P.Scripter.Output(), u"m1,s1,s2,m3");
}

TEST(Breakpoints, PassCountFiresOnItsHitOnly) {
  TScriptMachine M;
  Integer i = M.Var(u"i", Variant(0)), c = M.Temp(), top = M.Label();
  M.Place(top);
  Integer line = M.Line(1);
  M.E(OP_PLUS, i, M.Const(1), i);
  M.E(OP_LT, i, M.Const(5), c);
  M.E(OP_GO_TRUE, top, c);
  M.Finish();
  // The last argument is the pass count. The line is reached with i = 0, 1 and 2, and the third
  // hit stops the run, so i is 2. After resuming, the line is reached again with i = 3 and 4 and
  // must not stop there.
  M.Code.Breakpoints.Add(line, String(), 3);
  M.Start();
  EXPECT_FALSE(M.Code.Terminated);
  EXPECT_EQ(M.Value(i).AsInteger(), 2);  // stopped before the third pass runs
  M.Resume();
  EXPECT_TRUE(M.Code.Terminated);
  EXPECT_EQ(M.Value(i).AsInteger(), 5);
}

TEST(Breakpoints, ConditionWithoutParserStops) {
  TSteppingProgram P;
  // The program has no x and the test attaches no parser for the condition. The breakpoint then
  // stops the run as if it had no condition, instead of being passed over.
  P.Code.Breakpoints.Add(P.Line3, u"x > 1");
  P.Start(rmRun);
  EXPECT_EQ(P.Code.N, P.Line3);
}

TEST(NestedRuns, RunRoutineFromOutsideAndFromInsideARun) {
  TScriptMachine M;
  Integer f = EmitFact(M);
  Integer r = M.Var(u"r");
  M.Print(u"start");
  M.Call(f, {M.Const(3)}, r);
  M.E(OP_PRINT, r);
  M.Finish();
  Integer card = M.Code.Card;
  Variant nested;
  // The nested run starts inside the print handler, while the outer run is in the middle of an
  // instruction. The outer run then calls the same routine, and must still get 6 for fact(3) after
  // the nested fact(5) gave 120.
  M.Scripter.OnPrint = [&](const String& S) {
    if (S != u"start") return;
    Variant arg(5);
    // The stack takes the address of the argument, not its value, so arg has to stay alive until
    // RunRoutine has returned.
    M.Code.Stack.Push(TZELPointerInt(&arg));
    Integer res = M.Code.RunRoutine(f, 1);
    nested = M.Value(res);
  };
  M.Start();
  EXPECT_TRUE(M.Code.Terminated);
  EXPECT_EQ(nested.AsInteger(), 120);
  EXPECT_EQ(M.Scripter.Output(), u"start,6");
  // The nested run must leave the code at its former length, without any instructions added for
  // it.
  EXPECT_EQ(M.Code.Card, card);

  // From outside a run, with an argument held in a new symbol.
  M.Scripter.OnPrint = nullptr;
  // This code is added after Finish has run, so the test supplies the closing HALT itself and
  // resolves the labels of the new range alone, from this index to the end.
  Integer from = M.Code.Card + 1;
  Integer p = M.Define(u"show", 1, [&](Integer S) { M.E(OP_PRINT, M.Param(S, 1)); }, {}, false);
  M.E(OP_HALT);
  M.Code.ResolveLabels(from, M.Code.Card);
  M.Code.RunRoutineWithArgument(p, 1, Variant(u"hello"));
  EXPECT_EQ(M.Scripter.Printed.back(), u"hello");
  EXPECT_EQ(M.Code.Stack.Count(), 0);
}

TEST(NestedRuns, FailureInsideANestedRunLeavesTheOuterFramesIntact) {
  TScriptMachine M;
  Integer ghost = M.Var(u"ghost");
  M.Symbols.SetKind(ghost, KindSUB);
  Integer bad = M.Define(u"bad", 0, [&](Integer) { M.E(OP_CALL, ghost, 0, 0); }, {}, false);
  M.Finish();
  Integer before = M.Code.Stack.Count();
  M.Code.RunRoutine(bad, 0);
  EXPECT_EQ(M.Scripter.LastErrorMessage, u"Function \"ghost\" not found");
  EXPECT_EQ(M.Code.Stack.Count(), before);
  EXPECT_EQ(M.Code.RoutineStack.Count(), 1);
  // The failure ends the nested run. The flag of the surrounding state must not be left set by it.
  EXPECT_FALSE(M.Code.Terminated);  // the outer state is restored
}

TEST(OperatorRoutines, AnOverloadedOperatorOnObjectsCallsItsRoutine) {
  TScriptMachine M;
  Integer op = M.Define(u"op_Addition", 2, [&](Integer S) { M.E(OP_ASSIGN, M.Result(S), M.Const(42), M.Result(S)); });
  int dummyA = 0, dummyB = 0;
  Integer a = M.Var(u"a"), b = M.Var(u"b"), r = M.Var(u"r");
  // The addresses of two local integers serve as object pointers. The operator routines here do
  // not read their operands, so the type tag is what matters.
  M.Symbols.OwnSlot(a)->SetRawPointer(varScriptObject, &dummyA);
  M.Symbols.OwnSlot(b)->SetRawPointer(varScriptObject, &dummyB);
  Integer plus = M.E(OP_PLUS, a, b, r);
  // Alt holds the id of the routine that carries out the operator for these operands. The sum is
  // then the routine's result, 42, and the unary minus below gives 7 in the same way.
  M.Code.Item(plus).Alt = op;
  M.E(OP_PRINT, r);
  Integer neg = M.Define(u"op_UnaryNegation", 1, [&](Integer S) { M.E(OP_ASSIGN, M.Result(S), M.Const(7), M.Result(S)); });
  Integer minus = M.E(OP_MINUS_UNARY, a, 0, r);
  M.Code.Item(minus).Alt = neg;
  M.E(OP_PRINT, r);
  M.Finish();
  Integer card = M.Code.Card;
  M.Code.Optimization = true;
  M.Start();
  EXPECT_EQ(M.Scripter.Output(), u"42,7");
  // Running an operator's routine must leave both the code length and the optimisation switch as
  // they were before the run.
  EXPECT_EQ(M.Code.Card, card);
  EXPECT_TRUE(M.Code.Optimization);
  EXPECT_EQ(M.Code.Stack.Count(), 0);
}

TEST(Storage, ValuesKeepTheirAddressesWhenTheBlockGrowsDuringARun) {
  TScriptMachine M;
  // The reference to x is bound at the call, and the print comes before the assignment through it.
  // The handler below makes the symbol table grow just between the two. If the value had moved,
  // the 5 would miss x.
  Integer p = M.Define(
      u"set", 1,
      [&](Integer S) {
        M.Print(u"grow");
        M.E(OP_ASSIGN, M.Param(S, 1), M.Const(5), M.Param(S, 1));
      },
      {true}, false);
  Integer x = M.Var(u"x", Variant(0));
  M.Call(p, {x}, 0, 0b10);
  M.E(OP_PRINT, x);
  M.Finish();
  Integer capacity = M.Symbols.Capacity();
  M.Scripter.OnPrint = [&](const String& S) {
    if (S == u"grow")
      for (Integer i = 0; i < 10000; ++i) M.Symbols.AddValue(Variant(i), true);
  };
  M.Start();
  // Without real growth during the run the test would prove nothing about addresses, so the larger
  // capacity is checked too.
  EXPECT_GT(M.Symbols.Capacity(), capacity);
  EXPECT_EQ(M.Scripter.Output(), u"grow,5");
}

TEST(Handlers, HaltVariantsSwitchesDefineAndParams) {
  TScriptMachine M;
  M.E(OP_HALT_OR_NOP);  // passed over in a normal run
  M.E(OP_OPTIM_OFF);
  M.E(OP_DECLARE_OFF);
  M.E(OP_UPCASE_ON);
  M.E(OP_ZERO_ON);
  M.E(OP_VBARRAYS_ON);
  M.E(OP_NOP);
  M.E(OP_NOP);
  M.E(OP_SKIP);
  M.E(OP_HALT_GLOBAL);
  M.Print(u"never");
  M.Finish();
  M.Start();
  EXPECT_TRUE(M.Code.HaltGlobal);
  EXPECT_FALSE(M.Code.Optimization);
  EXPECT_FALSE(M.Code.DeclareOn);
  EXPECT_TRUE(M.Code.UpcaseOn && M.Code.ZeroBasedOn && M.Code.VBArraysOn);
  EXPECT_TRUE(M.Scripter.Printed.empty());
  // Instructions are numbered from 1, and OP_HALT_GLOBAL is the tenth one emitted. The run must
  // stop on it and not move past it.
  EXPECT_EQ(M.Code.N, 10);

  TScriptMachine N;  // HALT OR NOP ends a nested (class initialisation) run
  N.E(OP_HALT_OR_NOP);
  N.Print(u"no");
  N.Finish();
  N.Code.NestedRun = true;
  N.Start();
  EXPECT_TRUE(N.Scripter.Printed.empty());
}

TEST(Handlers, ParamCountAndParamOfTheCurrentCall) {
  TScriptMachine M;
  Integer count = M.Var(u"count"), second = M.Var(u"second");
  Integer p = M.Define(
      u"p", 2,
      [&](Integer S) {
        M.E(OP_GET_PARAM_COUNT, count);
        // OP_GET_PARAM counts parameters from 0, so the constant 1 fetches the second argument,
        // "b". M.Param, by contrast, counts from 1.
        M.E(OP_GET_PARAM, S, M.Const(1), second);
      },
      {}, false);
  M.Call(p, {M.Const(u"a"), M.Const(u"b")});
  M.Finish();
  M.Start();
  EXPECT_EQ(M.Value(count).AsInteger(), 2);
  EXPECT_EQ(VarToStr(M.Value(second)), u"b");
}

TEST(Handlers, CallArgumentChecks) {
  struct TCase {
    bool DeclareOn;
    Integer Args;
    bool ByRefOk;
    const char16_t* Error;
  };
  const TCase cases[] = {
      {true, 1, true, errNotEnoughParameters},
      {true, 3, true, errTooManyParameters},
      {false, 1, true, u""},  // the second parameter stays empty
      {true, 2, false, u"Incorrect usage of reference parameter p2 of method p"},
  };
  for (const TCase& c : cases) {
    TScriptMachine M;
    Integer p = M.Define(u"p", 2, [&](Integer S) { M.E(OP_PRINT, M.Param(S, 2)); }, {false, true}, false);
    Integer x = M.Var(u"x", Variant(u"v"));
    std::vector<Integer> args;
    for (Integer i = 0; i < c.Args; ++i) args.push_back(x);
    // The mask 0b110 marks both arguments as by reference. That is accepted for the first
    // parameter too, although it is declared by value. With mask 0 the second parameter, declared
    // by reference, is refused.
    M.Call(p, args, 0, c.ByRefOk ? 0b110 : 0);
    M.Finish();
    M.Code.DeclareOn = c.DeclareOn;
    M.Start();
    EXPECT_EQ(M.Scripter.LastErrorMessage, String(c.Error)) << c.Args;
  }
}

TEST(Handlers, PrintWithoutHandlerShowsTheEngineBox) {
  TZELBaseScripter sc;
  TZELSymbolTable sym(&sc);
  TZELCode code(&sc, &sym);
  // The recorded message boxes are shared by the whole process, so those of earlier tests have to
  // be cleared before counting.
  ClearHeadlessMessageBoxes();
  code.Emit(OP_PRINT, sym.AddStringConstant(u"hi"), 0, 0);
  code.Emit(OP_HALT, 0, 0, 0);
  code.Run(rmRun);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Caption, u"ZELScript");
  EXPECT_EQ(HeadlessMessageBoxes()[0].Text, u"hi");
  // The mask keeps the icon bits of the message box type, so the buttons do not matter to this
  // check.
  EXPECT_EQ(HeadlessMessageBoxes()[0].Type & 0xF0u, unsigned(MB_ICONWARNING));
}

TEST(Handlers, ExitAndLabelsFollowTheWithStack) {
  TScriptMachine M;
  Integer fwd = M.Label();
  // With a label as operand OP_EXIT jumps there. Without one, as in the programs above, it leaves
  // the routine.
  M.E(OP_EXIT, fwd);  // forward jump over a print
  M.Print(u"skipped");
  M.Place(fwd);
  M.Print(u"landed");
  M.E(OP_EXIT0);  // in the main code: ends the run at the next HALT
  M.Print(u"never");
  M.Finish();
  M.Start();
  EXPECT_EQ(M.Scripter.Output(), u"landed");
  EXPECT_TRUE(M.Code.Terminated);
  // The run ends by moving to the HALT at the end of the code, past the last print, so N points at
  // that instruction.
  EXPECT_EQ(M.Code.Item(M.Code.N).Op, OP_HALT);
}

TEST(Handlers, AJumpOutsideTheCodeEndsTheRunWithAFailure) {
  TScriptMachine M;
  // Finish is not called, so 500 stays as it is and lies far beyond the two instructions emitted.
  // The HALT is not reached.
  M.E(OP_GO, 500);  // never resolved: a label id taken for an index
  M.E(OP_HALT);
  M.Start();
  EXPECT_TRUE(M.Code.Terminated);
  EXPECT_EQ(M.Scripter.LastErrorMessage, errJumpOutOfCode);
}

TEST(Handlers, UnknownOpcodeEndsTheRunWithAFailure) {
  // An opcode whose handler nobody registered (one is taken away for the test).
  const TZelOpcodeHandler saved = DefaultOpcodeHandler(OP_GET_NEXT_PROP);
  // The machine takes over the default handlers when it is constructed, so the handler is absent
  // just for that moment. It is put back at once, before the run, because the default table is
  // shared with machines made later.
  RegisterOpcodeHandler(OP_GET_NEXT_PROP, nullptr);
  TScriptMachine M;
  RegisterOpcodeHandler(OP_GET_NEXT_PROP, saved);
  M.E(OP_GET_NEXT_PROP);
  M.Finish();
  M.Start();
  EXPECT_TRUE(M.Code.Terminated);
  EXPECT_NE(M.Scripter.LastErrorMessage.find(u"GET NEXT PROP"), String::npos);
}

}  // namespace
