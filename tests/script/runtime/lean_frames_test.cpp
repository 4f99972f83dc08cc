// Lean frames: a compiler temporary written by one instruction and read by the
// next ones, with nothing between that can run script code, keeps one static
// slot for every activation of its routine; every other local gets a slot per
// activation. Programs whose temporaries would be clobbered if they were
// shared wrongly give the same results with optimisation on and off, and the
// analysis marks exactly the temporaries it may.
#include <gtest/gtest.h>

#include <set>

#include "script/core/BASE_SYMBOL.h"
#include "script/runtime/CODE_FRAMES.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

class LeanFramesSameBothWays : public TSameBothWaysTest {};

TEST_P(LeanFramesSameBothWays, WithOptimizationOnAndOff) { RunBothWays(); }

const TScriptProgram Cases[] = {
    // n - 1 is pushed before the recursive call that computes the second
    // argument: it must survive that call.
    {"argument_list_with_a_recursive_call_in_the_middle",
     u"function G(a, b: Integer): Integer; begin Result := a * 1000 + b; end;\r\n"
     u"function F(n: Integer): Integer; begin if n < 2 then Result := n else Result := G(n - 1, F(n - 2)); end;\r\n"
     u"begin print F(2); print F(5); print F(8); end.",
     u"1000\n6001\n16000\n"},
    // Values computed before a call and read after it, numbers and strings.
    {"temporaries_used_after_a_call",
     u"function F(n: Integer): Integer; begin if n < 1 then Result := 0 else Result := (n * 3) + F(n - 1); end;\r\n"
     u"function S(n: Integer): String; begin if n = 0 then Result := '' else Result := 'a' + S(n - 1) + 'b'; end;\r\n"
     u"function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\r\n"
     u"begin print F(4); print S(3); print Fib(15); end.",
     u"30\naaabbb\n610\n"},
    // An operator method that calls the routine again: once as the consumer
    // of a call's result, once between a temporary's definition and its use.
    {"operator_methods_that_call_the_routine_again",
     u"type TV = class X: Integer; function op_Division(A, B: TV): TV; end;\r\n"
     u"var v: TV; calls: Integer;\r\n"
     u"function Mk(n: Integer): TV; begin if n < 1 then begin Result := TV.Create; Result.X := 1; end\r\n"
     u"  else Result := Mk(n - 1) / v; end;\r\n"
     u"function H(n: Integer): Integer; begin if n < 1 then Result := 5 else Result := (n * 10) + (v / v).X + H(n - 1); end;\r\n"
     u"function TV.op_Division(A, B: TV): TV; var k: Integer; begin k := A.X * 10 + B.X;\r\n"
     u"  if calls < 2 then begin calls := calls + 1; k := k + Mk(1).X * 1000; end; Result := TV.Create; Result.X := k; end;\r\n"
     u"begin v := TV.Create; v.X := 3; calls := 0; print Mk(2).X; calls := 1; print H(2); end.",
     u"130130133\n13101\n"},
    // A property whose getter calls the routine again between a temporary's
    // definition and its use.
    {"property_accessor_that_calls_the_routine_again",
     u"type TC = class function GetP: Integer; property P: Integer read GetP; end;\r\n"
     u"var o: TC; depth: Integer;\r\n"
     u"function F(n: Integer): Integer; begin if n < 1 then Result := 0 else Result := (n * 100) - o.P + F(n - 1); end;\r\n"
     u"function TC.GetP: Integer; begin if depth > 0 then Result := 1 else begin depth := 1; Result := F(2); depth := 0; end; end;\r\n"
     u"begin o := TC.Create; print F(2); end.",
     u"-296\n"},
    // An exception leaves recursive calls whose temporaries are in flight; the
    // routine is called again afterwards.
    {"an_exception_leaving_a_recursive_call",
     u"function F(n: Integer): Integer; begin if n = 0 then raise 'bottom'; Result := (n * 2) + F(n - 1); end;\r\n"
     u"function G(n: Integer): Integer; begin if n < 1 then Result := 0 else Result := n + G(n - 1); end;\r\n"
     u"var r: Integer;\r\n"
     u"begin r := 7; try r := F(3); except print 'caught'; end; print r; print G(4) + G(3); "
     u"try print G(2) + F(2); except print 'again'; end; print G(5); end.",
     u"caught\n7\n16\nagain\n15\n"},
};

INSTANTIATE_TEST_SUITE_P(LeanFrames, LeanFramesSameBothWays, ::testing::ValuesIn(Cases), ScriptProgramName);

// The names of routine R's temporaries the analysis lets share a slot.
std::set<std::string> SharedOf(TZelScripter& S, const String& R) {
  const TZELSymbolTable& T = *S.SymbolTable();
  std::vector<Byte> shared;
  FindSharedTemporaries(*S.Code(), shared);
  std::set<std::string> out;
  for (Integer id = 1; id < Integer(shared.size()); ++id)
    if (shared[size_t(id)] && T.Kind(T.Level(id)) == KindSUB && T.NameText(T.Level(id)) == R)
      out.insert(StringToUtf8(T.NameText(id)));
  return out;
}

// The operands of routine R's instructions that name temporaries, as "op:$$k".
std::set<std::string> TemporariesOf(TZelScripter& S, const String& R) {
  const TZELSymbolTable& T = *S.SymbolTable();
  std::set<std::string> out;
  for (Integer id = 1; id <= T.Count(); ++id)
    if (T.Level(id) > 0 && T.Kind(T.Level(id)) == KindSUB && T.NameText(T.Level(id)) == R &&
        T.NameText(id).rfind(u"$$", 0) == 0)
      out.insert(StringToUtf8(T.NameText(id)));
  return out;
}

// Which temporary an instruction of opcode Op writes first in routine R.
std::string ResultOf(TZelScripter& S, TZelOpcode Op, Integer Nth) {
  const TZELCode& c = *S.Code();
  for (Integer i = 1; i <= c.Card; ++i)
    if (c.Item(i).Op == Op && --Nth == 0) return StringToUtf8(S.SymbolTable()->NameText(c.Item(i).Res));
  return "";
}

TEST(LeanFrames, FibKeepsOnlyTheResultReadAfterTheSecondCall) {
  TScripterFixture f;
  f.Add(u"1", u"function fib(n: Integer): Integer; begin if n < 2 then Result := n else "
              u"Result := fib(n - 1) + fib(n - 2); end;\r\nbegin print fib(10); end.");
  ASSERT_TRUE(f.S.CompileScript());
  const std::string first = ResultOf(f.S, OP_CALL, 1), second = ResultOf(f.S, OP_CALL, 2);
  const std::set<std::string> shared = SharedOf(f.S, u"fib");
  EXPECT_FALSE(shared.count(first)) << "the first call's result is read after the second call";
  EXPECT_TRUE(shared.count(second));
  EXPECT_TRUE(shared.count(ResultOf(f.S, OP_LT, 1)));     // read by the jump right after
  EXPECT_TRUE(shared.count(ResultOf(f.S, OP_MINUS, 1)));  // pushed and read by the call
  EXPECT_TRUE(shared.count(ResultOf(f.S, OP_MINUS, 2)));
  EXPECT_EQ(shared.size() + 1, TemporariesOf(f.S, u"fib").size());
}

TEST(LeanFrames, TemporariesThatMustLiveInTheFrameStayThere) {
  struct TCase {
    const char16_t* Program;
    TZelOpcode Op;  // the instruction that defines the temporary (first of its kind in F)
  } cases[] = {
      // Pushed, then an operation (which may call an operator method) before the call.
      {u"function G(a, b: Integer): Integer; begin Result := a + b; end;\r\n"
       u"function F(n: Integer): Integer; begin Result := G(n - 1, n * 2); end; begin end.",
       OP_MINUS},
      // Passed to a var parameter: the callee would alias the shared slot.
      {u"procedure G(var a: Integer); begin a := a + 1; end;\r\n"
       u"function F(n: Integer): Integer; begin G(n * 2); Result := n; end; begin end.",
       OP_MULT},
      // Read after a property read (an accessor may run).
      {u"type TC = class function GetP: Integer; property P: Integer read GetP; end;\r\n"
       u"function TC.GetP: Integer; begin Result := 1; end; var o: TC;\r\n"
       u"function F(n: Integer): Integer; begin Result := (n * 3) - o.P; end; begin end.",
       OP_MULT},
  };
  for (const TCase& c : cases) {
    TScripterFixture f;
    f.Add(u"1", c.Program);
    ASSERT_TRUE(f.S.CompileScript()) << StringToUtf8(c.Program);
    const TZELCode& code = *f.S.Code();
    std::string temp;
    const Integer fId = [&] {
      for (Integer id = 1; id <= f.S.SymbolTable()->Count(); ++id)
        if (f.S.SymbolTable()->Kind(id) == KindSUB && f.S.SymbolTable()->NameText(id) == u"F") return id;
      return 0;
    }();
    for (Integer i = 1; i <= code.Card && temp.empty(); ++i)
      if (code.Item(i).Op == c.Op && f.S.SymbolTable()->Level(code.Item(i).Res) == fId)
        temp = StringToUtf8(f.S.SymbolTable()->NameText(code.Item(i).Res));
    ASSERT_FALSE(temp.empty()) << StringToUtf8(c.Program);
    EXPECT_FALSE(SharedOf(f.S, u"F").count(temp)) << StringToUtf8(c.Program);
  }
}

// A lean frame leaves the shared temporaries at their static slots; a change
// of the code or of the table puts everything back in the frame until the
// analysis is redone.
TEST(LeanFrames, FramesFollowTheAnalysisAndAChangeUndoesIt) {
  TScripterFixture f;
  f.Add(u"1", u"function fib(n: Integer): Integer; begin if n < 2 then Result := n else "
              u"Result := fib(n - 1) + fib(n - 2); end;\r\nbegin print fib(10); end.");
  ASSERT_TRUE(f.S.CompileScript());
  TZELCode& C = *f.S.Code();
  TZELSymbolTable& T = *f.S.SymbolTable();
  Integer fib = 0, temp = 0;
  for (Integer id = 1; id <= T.Count() && !fib; ++id)
    if (T.Kind(id) == KindSUB && T.NameText(id) == u"fib") fib = id;
  for (Integer i = 1; i <= C.Card && !temp; ++i)
    if (C.Item(i).Op == OP_LT) temp = C.Item(i).Res;
  ASSERT_TRUE(fib && temp);
  T.AllocateInitialFrames();
  const Variant* staticSlot = T.Rec(temp).Addr;
  const Variant* paramSlot = T.Rec(TZELSymbolTable::ParamId(fib, 1)).Addr;

  C.Optimization = true;  // as the run would have it (the suite also runs with the default off)
  ASSERT_TRUE(LeanFrames(C));
  EXPECT_TRUE(T.IsSharedTemporary(temp));
  T.AllocateFrame(fib, true);
  EXPECT_EQ(T.Rec(temp).Addr, staticSlot);
  EXPECT_NE(T.Rec(TZELSymbolTable::ParamId(fib, 1)).Addr, paramSlot);
  T.ReleaseFrame(fib);
  EXPECT_EQ(T.Rec(TZELSymbolTable::ParamId(fib, 1)).Addr, paramSlot);

  // A full frame, as with optimisation off.
  T.AllocateFrame(fib, false);
  EXPECT_NE(T.Rec(temp).Addr, staticSlot);
  T.ReleaseFrame(fib);
  EXPECT_EQ(T.Rec(temp).Addr, staticSlot);

  // The table grows: the marks no longer hold until the analysis is redone.
  T.AddValue(Variant(1), true);
  T.AllocateFrame(fib, true);
  EXPECT_NE(T.Rec(temp).Addr, staticSlot);
  T.ReleaseFrame(fib);
  ASSERT_TRUE(LeanFrames(C));
  T.AllocateFrame(fib, true);
  EXPECT_EQ(T.Rec(temp).Addr, staticSlot);
  T.ReleaseFrame(fib);

  // Code appended: the analysis is redone for it.
  EXPECT_TRUE(T.SharedTemporariesFor(&C, C.Card));
  C.Emit(OP_NOP, 0, 0, 0);
  EXPECT_FALSE(T.SharedTemporariesFor(&C, C.Card));
  // Optimisation off: no lean frame at all.
  C.Optimization = false;
  EXPECT_FALSE(LeanFrames(C));
}

}  // namespace
