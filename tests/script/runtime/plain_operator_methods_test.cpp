// The plain "/" and "shr" call the left object's op_Division and op_RightShift
// when both operands are script objects, and keep their numeric meaning for
// numbers met later at the same place.
#include <gtest/gtest.h>

#include "tests/script/scripter/ScripterFixture.h"

namespace {

const char16_t* const Classes =
    u"program P;\r\ntype TV = class X: Integer;\r\n"
    u"  function op_Division(A, B: TV): Integer; begin result := A.X * 100 + B.X; end;\r\n"
    u"  function op_RightShift(A, B: TV): Integer; begin result := A.X - B.X; end;\r\n"
    u"end;\r\n"
    u"var a, b: TV; x, y, r: Variant; i: Integer;\r\n"
    u"begin a := TV.Create; b := TV.Create; a.X := 7; b.X := 3;\r\n";

TEST(PlainOperatorMethods, DivisionAndRightShiftOnObjectsCallTheLeftObjectsMethod) {
  struct TCase {
    const char16_t* Body;
    const char16_t* Output;
  } cases[] = {
      {u"print a / b; print b / a; print a shr b; print b shr a;", u"703\n307\n4\n-4\n"},
      // Through Variants, where only the run knows the operands.
      {u"x := a; y := b; print x / y; print x shr y;", u"703\n4\n"},
      // One instruction meets objects and numbers in turn.
      {u"for i := 1 to 4 do begin if i mod 2 = 1 then begin x := a; y := b; end else begin x := 10; y := 4; end;\r\n"
       u"r := x / y; print r; r := x shr y; print r; end;",
       u"703\n4\n2.5\n0\n703\n4\n2.5\n0\n"},
      // Numbers alone: no method is asked.
      {u"x := 8; y := 2; print x / y; print x shr y;", u"4\n2\n"},
  };
  for (const TCase& c : cases) {
    TScripterFixture f;
    EXPECT_EQ(StringToUtf8(f.Run(String(Classes) + c.Body + u"\r\nend.")), StringToUtf8(c.Output))
        << StringToUtf8(c.Body);
  }
}

}  // namespace
