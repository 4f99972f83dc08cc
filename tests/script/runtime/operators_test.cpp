// Operators of the plain family over integers, 64-bit integers, doubles,
// strings, booleans, sets and objects, IS on a small class tree, and the
// unsigned shift, through the scripter the way a program uses them.
#include <gtest/gtest.h>

#include "tests/script/ScriptMachine.h"
#include "tests/script/scripter/ScripterFixture.h"

namespace {

using TOperatorCase = TScriptProgram;

class Operators : public TScriptProgramTest<> {};

// Each entry of Cases runs as a test of its own, so one failing program does not hide the results
// of the others.
TEST_P(Operators, GiveThePascalResult) {
  RunProgram();
}

// Integer division cuts toward zero and the remainder takes the sign of the dividend: -7 div 2 is
// -3 and -7 mod 3 is -1. In the 64-bit case a becomes 12000000000, far past 32 bits, so a div 3
// gives 4000000000 only if no step narrows it. The setter case expects a single "set" and then 10,
// because SetX doubles the 5.
const TOperatorCase Cases[] = {
    {"integer_division_and_modulus",
     u"begin print 7 div 2; print -7 div 2; print 7 mod 3; print -7 mod 3; print 7 / 2; end.",
     u"3\n-3\n1\n-1\n3.5\n"},
    {"int64_operands_stay_64_bit",
     u"var a, b: Int64; begin a := 3000000000; a := a * 4; b := 7; print a div 3; print a mod b; print a div b; end.",
     u"4000000000\n2\n1714285714\n"},
    {"division_by_zero_is_catchable",
     u"var z: Integer; begin z := 0; try print 1 div z; except print 'caught'; end; "
     u"try print 5 mod z; except print 'caught again'; end; end.",
     u"caught\ncaught again\n"},
    {"shifts_and_logic",
     u"begin print 1 shl 4; print 256 shr 4; print 6 and 3; print 6 or 3; print 6 xor 3; print not true; "
     u"print true and false; print true or false; end.",
     u"16\n16\n2\n7\n5\nFalse\nFalse\nTrue\n"},
    {"strings_and_comparisons",
     u"var s: String; begin s := 'ab'; print s + 'cd'; print s < 'b'; print s = 'ab'; print s <> 'ab'; "
     u"print 2 >= 2; print 1.5 < 2; print 1 = 1.0; end.",
     u"abcd\nTrue\nTrue\nFalse\nTrue\nTrue\nTrue\n"},
    {"doubles_and_variants",
     u"var v: Variant; begin v := 2.5; print v * 2; v := 'x'; print v + 'y'; v := 3; print v - 1.5; print -v; end.",
     u"5\nxy\n1.5\n-3\n"},
    {"is_holds_for_the_class_and_its_descendants",
     u"type TBase = class end; TDerived = class(TBase) end; TOther = class end;\r\n"
     u"var b, d: TBase; begin b := TBase.Create; d := TDerived.Create;\r\n"
     u"print d is TBase; print d is TDerived; print b is TDerived; print b is TBase; print d is TOther; end.",
     u"True\nTrue\nFalse\nTrue\nFalse\n"},
    {"assignment_to_a_property_runs_its_setter_only",
     u"type TA = class FX: Integer; procedure SetX(V: Integer); property X: Integer read FX write SetX; end;\r\n"
     u"procedure TA.SetX(V: Integer); begin print 'set'; FX := V * 2; end;\r\n"
     u"var o: TA; begin o := TA.Create; o.X := 5; print o.X; end.",
     u"set\n10\n"},
    {"operator_routine_for_objects_only",
     u"type TV = class X: Integer;\r\n"
     u"  operator +(a, b: TV): TV; begin Result := TV.Create; Result.X := a.X + b.X; end; end;\r\n"
     u"var a, b, c: TV; i: Integer;\r\n"
     u"begin a := TV.Create; a.X := 1; b := TV.Create; b.X := 2;\r\n"
     u"  for i := 1 to 2 do begin c := a + b; print c.X; end; print 2 + 3; end.",
     u"3\n3\n5\n"},
};

// GoogleTest needs the generated names to be unique within the suite and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Scripter, Operators, ::testing::ValuesIn(Cases),
                         ScriptProgramName);

TEST(OperatorHandlers, UnsignedRightShiftBringsInZeros) {
  // The value is shifted as an unsigned 32-bit number: -8 counts as 4294967288, and one place
  // right gives 2147483644. A count of 33 gives the same result, since only its low five bits
  // matter (33 mod 32 is 1).
  struct {
    Integer Value, Count;
    // Wider than the operands because -1 shifted by 0 gives 4294967295, which a signed 32-bit
    // integer cannot hold.
    Int64 Expected;
  } cases[] = {{-8, 1, 2147483644}, {-1, 0, 4294967295LL}, {16, 2, 4}, {-8, 33, 2147483644}};
  for (const auto& c : cases) {
    // A new machine for each case keeps earlier instructions and output out of the comparison.
    TScriptMachine m;
    Integer r = m.Var(u"r");
    m.E(OP_UNSIGNED_RIGHT_SHIFT, m.Const(Variant(c.Value)), m.Const(Variant(c.Count)), r);
    m.E(OP_PRINT, r);
    m.E(OP_HALT);
    // Instructions are numbered from 1, so 0 stands before the first one.
    m.Code.N = 0;
    m.Code.Run(rmRun);
    EXPECT_EQ(m.Scripter.Output(), IntToStr(c.Expected)) << c.Value << " >>> " << c.Count;
  }
}

}  // namespace
