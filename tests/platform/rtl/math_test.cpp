// Rounding, powers, logarithms and their faults; the platform's generator.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

// Round takes halves to the even neighbour, 2.5 to 2 but 3.5 to 4. Trunc cuts toward zero, while
// Ceil and Floor go up and down, which shows on negatives: -2.5 gives -2 for Trunc and Ceil but -3
// for Floor.
TEST(Math, Rounding) {
  struct Case {
    Extended X;
    Int64 Round, Trunc;
    Integer Ceil, Floor;
  } cases[] = {{2.5, 2, 2, 3, 2},   {3.5, 4, 3, 4, 3},   {-2.5, -2, -2, -2, -3}, {-2.7, -3, -2, -2, -3},
               {0.5, 0, 0, 1, 0},   {1.5, 2, 1, 2, 1},   {-0.5, 0, 0, 0, -1},    {7, 7, 7, 7, 7},
               {2.4999, 2, 2, 3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.X), c.Round) << double(c.X);
    EXPECT_EQ(Trunc(c.X), c.Trunc) << double(c.X);
    EXPECT_EQ(Ceil(c.X), c.Ceil) << double(c.X);
    EXPECT_EQ(Floor(c.X), c.Floor) << double(c.X);
  }
  // This is 2^53 + 1, the first whole number a double cannot hold, so the L suffix matters:
  // without it the literal itself would already be rounded.
  EXPECT_EQ(Round(9007199254740993.0L), 9007199254740993LL);  // Extended keeps it
  EXPECT_EQ(Int(-2.7L), -2.0L);
  // The fraction keeps the sign of the number, so Int and Frac add up to it again.
  EXPECT_NEAR(double(Frac(-2.75L)), -0.75, 1e-15);
  EXPECT_THROW(Round(1e30), EInvalidOp);
  EXPECT_THROW(Round(NAN), EInvalidOp);
  EXPECT_THROW(Trunc(INFINITY), EInvalidOp);
  // 3e9 would fit an Int64, but the result is a 32-bit Integer, so Ceil faults much earlier than
  // Round does.
  EXPECT_THROW(Ceil(3e9), EInvalidOp);
  // The second argument is a power of ten: -2 rounds to hundredths, 1 to tens. Halves go away from
  // zero here.
  EXPECT_EQ(SimpleRoundTo(1.235, -2), 1.24L);
  EXPECT_NEAR(double(SimpleRoundTo(-1.235, -2)), -1.24, 1e-12);
  EXPECT_EQ(SimpleRoundTo(1234.5, 1), 1230);
  EXPECT_EQ(SimpleRoundTo(1235, 1), 1240);
  // Scaled by 1000 this is 1234.567, which rounds to 1235; 2500 below scales to 2.5 and ends at 2.
  EXPECT_EQ(RoundTo(1234567, 3), 1235000);
  EXPECT_EQ(RoundTo(2500, 3), 2000);  // halves to even
  EXPECT_NEAR(double(RoundTo(1.2345, -2)), 1.23, 1e-12);
}

TEST(Math, PowersAndLogs) {
  EXPECT_EQ(Power(2, 10), 1024);
  // A negative base works with a whole exponent only; the fault table below has -8 to the power
  // 1/3 as an invalid operation.
  EXPECT_EQ(Power(-2, 3), -8);
  EXPECT_EQ(Power(0, 0), 1);
  EXPECT_EQ(Power(0, 2), 0);
  EXPECT_NEAR(double(Power(2, 0.5)), std::sqrt(2.0), 1e-15);
  EXPECT_EQ(IntPower(2, -2), 0.25);
  EXPECT_EQ(IntPower(10, 0), 1);
  EXPECT_NEAR(double(Ln(std::exp(1.0))), 1.0, 1e-15);
  EXPECT_NEAR(double(Log10(1000)), 3.0, 1e-15);
  EXPECT_EQ(Log2(8), 3);
  EXPECT_NEAR(double(LogN(3, 81)), 4.0, 1e-15);
  EXPECT_EQ(Sqrt(9), 3);
  EXPECT_EQ(Sqr(3.0L), 9);
  EXPECT_EQ(Abs(-3), 3);
  struct Fault {
    const char* Name;
    // A lambda without captures, so the faulting call is put off until the loop makes it inside
    // the try block.
    Extended (*Fn)();
    // Zero divide stands for a pole, as in Ln(0) or 0 to the power -1, and invalid for an argument
    // outside the domain, as in Ln(-1). The overflow arguments are this large because Extended
    // reaches far beyond a double: e to the 20000 is near 1E8686.
    int Kind;  // 0 invalid op, 1 zero divide, 2 overflow
  } faults[] = {
      {"Power(-8, 1/3)", [] { return Power(-8, 1.0L / 3); }, 0},
      {"Power(0, -1)", [] { return Power(0, -1); }, 1},
      {"IntPower(0, -1)", [] { return IntPower(0, -1); }, 1},
      {"Ln(0)", [] { return Ln(0); }, 1},
      {"Ln(-1)", [] { return Ln(-1); }, 0},
      {"Log10(-1)", [] { return Log10(-1); }, 0},
      {"Log2(0)", [] { return Log2(0); }, 1},
      {"Sqrt(-1)", [] { return Sqrt(-1); }, 0},
      {"ArcSin(2)", [] { return ArcSin(2); }, 0},
      {"ArcCos(-1.5)", [] { return ArcCos(-1.5); }, 0},
      {"Exp(20000)", [] { return Exp(20000); }, 2},
      {"Power(10, 5000)", [] { return Power(10, 5000); }, 2},
      {"Sinh(20000)", [] { return Sinh(20000); }, 2},
  };
  for (const Fault& f : faults) {
    // The clause that catches the fault checks Kind, so a fault of the wrong class is reported
    // with the name of its row.
    try {
      f.Fn();
      ADD_FAILURE() << f.Name;
    } catch (const EInvalidOp& e) {
      EXPECT_EQ(f.Kind, 0) << f.Name;
      EXPECT_EQ(e.Message, u"Invalid floating point operation");
    } catch (const EZeroDivide& e) {
      EXPECT_EQ(f.Kind, 1) << f.Name;
      EXPECT_EQ(e.Message, u"Floating point division by zero");
    } catch (const EOverflow& e) {
      EXPECT_EQ(f.Kind, 2) << f.Name;
      EXPECT_EQ(e.Message, u"Floating point overflow");
    }
  }
  // A NaN argument is not a fault here, whereas Round above raises for it.
  EXPECT_TRUE(IsNan(Sqrt(NAN)));  // NaN passes through
}

TEST(Math, TrigAndHelpers) {
  // The first argument is y and the second x; both signs count, so the result lands in the right
  // quadrant.
  EXPECT_NEAR(double(ArcTan2(1, -1)), 3 * M_PI / 4, 1e-15);
  EXPECT_NEAR(double(ArcTan2(-1, -1)), -3 * M_PI / 4, 1e-15);
  EXPECT_NEAR(double(Sin(Pi / 6)), 0.5, 1e-15);
  EXPECT_NEAR(double(Cos(Pi)), -1.0, 1e-15);
  EXPECT_NEAR(double(Cosh(0)), 1.0, 1e-15);
  EXPECT_EQ(Sign(-2.5L), -1);
  EXPECT_EQ(Sign(Int64(0)), 0);
  EXPECT_EQ(Sign(7), 1);
  // Both ends belong to the range.
  EXPECT_TRUE(InRange(5, 1, 5));
  EXPECT_FALSE(InRange(6, 1, 5));
  EXPECT_EQ(EnsureRange(9, 1, 5), 5);
  EXPECT_EQ(EnsureRange(-9, 1, 5), 1);
  EXPECT_EQ(Min(2, 3), 2);
  EXPECT_EQ(Max(2.5L, 3.5L), 3.5L);
  double d = -2.5;  // plain doubles pick the Double forms
  EXPECT_EQ(Abs(d), 2.5);
  EXPECT_EQ(Sqr(d), 6.25);
  EXPECT_EQ(Min(d, 1.0), d);
  EXPECT_EQ(Sign(d), -1);
  EXPECT_EQ(EnsureRange(d, 0.0, 1.0), 0.0);
  EXPECT_TRUE(IsInfinite(-INFINITY));
  EXPECT_FALSE(IsInfinite(1e308));
  Word q, r;
  DivMod(100, 7, q, r);
  EXPECT_EQ(q, 14);
  EXPECT_EQ(r, 2);
  EXPECT_THROW(DivMod(1, 0, q, r), EDivByZero);
  // Quotient and remainder are 16-bit Words. 10000000 / 2 is 5000000, far above 65535, so it
  // raises instead of wrapping.
  EXPECT_THROW(DivMod(10000000, 2, q, r), EIntOverflow);
}

TEST(Math, PlatformGenerator) {
  RandSeed = 0;
  // RandSeed := RandSeed * $08088405 + 1
  EXPECT_EQ(Random(100), 0);  // seed 1: (1 * 100) shr 32
  EXPECT_EQ(RandSeed, 1);
  // The product's upper 32 bits are the result, which keeps it below the range: 134775814 * 100 /
  // 2^32 is 3.14, cut to 3.
  EXPECT_EQ(Random(100), 3);  // seed $08088406: ($08088406 * 100) shr 32
  EXPECT_EQ(RandSeed, 0x08088406);
  // The next seed is computed in unsigned arithmetic, so it wraps at 32 bits as the generator's
  // does.
  EXPECT_EQ(Random(100), Integer((UInt64(0x08088406u * 0x08088405u + 1u) * 100) >> 32));
  RandSeed = 12345;
  Integer seq[5];
  for (Integer& v : seq) v = Random(1000);
  RandSeed = 12345;
  for (Integer v : seq) EXPECT_EQ(Random(1000), v);  // repeatable from a seed
  RandSeed = 42;
  for (int i = 0; i < 1000; ++i) {
    Integer v = Random(10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    Extended f = Random();
    ASSERT_GE(f, 0);
    ASSERT_LT(f, 1);
  }
  // A range of zero or less yields 0 and is not an error.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
}
