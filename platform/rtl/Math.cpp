/*
 * Rounding, powers, logarithms, trigonometry and pseudo-random numbers over Extended, with checks
 * that turn bad arguments, poles and overflow into exceptions. Functions with a limited domain
 * test the argument before calling the C library; others hand argument and result to CheckResult
 * afterwards. Power passes whole exponents to IntPower, which also supplies the scale for the two
 * decimal rounding routines. The random routines share RandSeed, which NextSeed advances once per
 * number drawn, so the same seed repeats the same sequence.
 */
#include "platform/rtl/Math.h"

#include <time.h>

#include "platform/rtl/SysUtils.h"

namespace {

[[noreturn]] void InvalidOp() { throw EInvalidOp(u"Invalid floating point operation"); }
[[noreturn]] void ZeroDivide() { throw EZeroDivide(u"Floating point division by zero"); }
[[noreturn]] void Overflow() { throw EOverflow(u"Floating point overflow"); }

// A finite argument giving an infinite result overflowed.
Extended CheckResult(Extended Arg, Extended R) {
  if (std::isnan(R) && !std::isnan(Arg)) InvalidOp();
  if (std::isinf(R) && std::isfinite(Arg)) Overflow();
  return R;
}

// The range test is negated so that NaN, for which both comparisons are false, raises as well. The
// upper bound is exclusive because 2^63 is one more than Int64 can hold.
Int64 ToInt64(Extended V) {
  // -2^63 <= V < 2^63
  if (!(V >= -9223372036854775808.0L && V < 9223372036854775808.0L)) InvalidOp();
  return Int64(V);
}

}  // namespace

Int64 Round(Extended X) {
  if (!std::isfinite(X)) InvalidOp();
  // nearbyint under the default rounding mode is round-half-even.
  return ToInt64(std::nearbyint(X));
}

Int64 Trunc(Extended X) {
  if (!std::isfinite(X)) InvalidOp();
  return ToInt64(std::trunc(X));
}

Extended Frac(Extended X) { return X - std::trunc(X); }
Extended Int(Extended X) { return std::trunc(X); }

Integer Ceil(Extended X) {
  Extended c = std::ceil(X);
  if (!(c >= -2147483648.0L && c <= 2147483647.0L)) InvalidOp();
  return Integer(c);
}

Integer Floor(Extended X) {
  Extended f = std::floor(X);
  if (!(f >= -2147483648.0L && f <= 2147483647.0L)) InvalidOp();
  return Integer(f);
}

Extended IntPower(Extended Base, Integer Exponent) {
  if (Exponent == 0) return 1;
  if (Base == 0 && Exponent < 0) ZeroDivide();
  // Square and multiply on the magnitude of the exponent, inverted at the end.
  UInt64 e = Exponent < 0 ? UInt64(-Int64(Exponent)) : UInt64(Exponent);
  // b runs through Base, Base^2, Base^4 and so on, and r gathers those whose bit is set in e. For
  // 3^5, e is 101 in binary: r becomes 3, b goes to 9 and 81, and r ends as 3 * 81 = 243.
  Extended r = 1, b = Base;
  while (e) {
    if (e & 1) r *= b;
    b *= b;
    e >>= 1;
  }
  if (Exponent < 0) r = 1 / r;
  if (std::isinf(r) && std::isfinite(Base)) Overflow();
  return r;
}

Extended Power(Extended Base, Extended Exponent) {
  // Tested before the zero base, so Power(0, 0) is 1.
  if (Exponent == 0) return 1;
  if (Base == 0) {
    if (Exponent > 0) return 0;
    ZeroDivide();
  }
  // Repeated multiplication also accepts a negative base: Power(-2, 3) is -8, while Power(-2, 0.5)
  // falls through to the check below and raises.
  if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= 2147483647.0L)
    return IntPower(Base, Integer(Exponent));
  if (Base < 0) InvalidOp();  // a real power of a negative number
  Extended r = std::pow(Base, Exponent);
  if (std::isinf(r) && std::isfinite(Base) && std::isfinite(Exponent)) Overflow();
  return r;
}

Extended Ln(Extended X) {
  if (X == 0) ZeroDivide();
  if (X < 0) InvalidOp();
  return std::log(X);
}

Extended Log10(Extended X) {
  if (X == 0) ZeroDivide();
  if (X < 0) InvalidOp();
  return std::log10(X);
}
Extended Log2(Extended X) {
  if (X == 0) ZeroDivide();
  if (X < 0) InvalidOp();
  return std::log2(X);
}
Extended LogN(Extended Base, Extended X) {
  Extended d = Ln(Base);
  if (d == 0) ZeroDivide();
  return Ln(X) / d;
}

Extended Exp(Extended X) { return CheckResult(X, std::exp(X)); }

Extended Sqrt(Extended X) {
  if (X < 0) InvalidOp();
  return std::sqrt(X);
}

TValueSign Sign(Extended X) { return X > 0 ? 1 : X < 0 ? -1 : 0; }
TValueSign Sign(Int64 X) { return X > 0 ? 1 : X < 0 ? -1 : 0; }

// Moves half a unit away from zero and then cuts off the fraction. With Digit -1, 0.25 is scaled
// to 2.5, moved to 3 and divided back to 0.3; RoundTo takes the same 2.5 to the even 2 and gives
// 0.2.
Extended SimpleRoundTo(Extended Value, Integer Digit) {
  if (Digit < -37 || Digit > 37) InvalidOp();
  // Scale by multiplying where possible: 10^-2 has no exact binary form.
  if (Digit < 0) {
    Extended f = IntPower(10, -Digit);
    Extended v = Value * f;
    return (Value < 0 ? std::trunc(v - 0.5L) : std::trunc(v + 0.5L)) / f;
  }
  Extended f = IntPower(10, Digit);
  Extended v = Value / f;
  return (Value < 0 ? std::trunc(v - 0.5L) : std::trunc(v + 0.5L)) * f;
}

Extended RoundTo(Extended Value, Integer Digit) {
  if (Digit < -37 || Digit > 37) InvalidOp();
  if (Digit < 0) {
    Extended f = IntPower(10, -Digit);
    return std::nearbyint(Value * f) / f;
  }
  Extended f = IntPower(10, Digit);
  return std::nearbyint(Value / f) * f;
}

Extended Sin(Extended X) { return CheckResult(X, std::sin(X)); }
Extended Cos(Extended X) { return CheckResult(X, std::cos(X)); }
Extended Tan(Extended X) { return CheckResult(X, std::tan(X)); }
Extended ArcSin(Extended X) {
  if (X < -1 || X > 1) InvalidOp();
  return std::asin(X);
}
Extended ArcCos(Extended X) {
  if (X < -1 || X > 1) InvalidOp();
  return std::acos(X);
}
Extended ArcTan(Extended X) { return std::atan(X); }
Extended ArcTan2(Extended Y, Extended X) { return std::atan2(Y, X); }
Extended Sinh(Extended X) { return CheckResult(X, std::sinh(X)); }
Extended Cosh(Extended X) { return CheckResult(X, std::cosh(X)); }
Extended Tanh(Extended X) { return std::tanh(X); }

bool IsNan(Extended X) { return std::isnan(X); }
bool IsInfinite(Extended X) { return std::isinf(X); }
bool IsZero(Extended X, Extended Epsilon) {
  if (Epsilon == 0) Epsilon = 1e-16L;  // about the resolution of Extended near 1
  return std::fabs(X) <= Epsilon;
}

Integer RandSeed = 0;

namespace {
Cardinal NextSeed() {
  RandSeed = Integer(Cardinal(RandSeed) * 0x08088405u + 1u);
  return Cardinal(RandSeed);
}
}  // namespace

void Randomize() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  RandSeed = Integer(Cardinal(UInt64(ts.tv_sec) * 1000u + UInt64(ts.tv_nsec) / 1000000u));
}

Integer Random(Integer Range) {
  // The seed advances even when Range is not positive. Otherwise its 32 bits are scaled as a
  // fraction of 2^32 in a 64-bit product: a new seed of $80000000 with Range 10 gives 5.
  Cardinal s = NextSeed();
  if (Range <= 0) return 0;
  return Integer((UInt64(s) * UInt64(Range)) >> 32);
}

Extended Random() { return Extended(NextSeed()) / 4294967296.0L; }

Extended RandG(Extended Mean, Extended StdDev) {
  // Box-Muller; u1 is kept away from 0 so the logarithm is finite.
  Extended u1;
  do {
    u1 = Random();
  } while (u1 == 0);
  Extended u2 = Random();
  return Mean + StdDev * std::sqrt(-2 * std::log(u1)) * std::cos(2 * Pi * u2);
}

void DivMod(Integer Dividend, Word Divisor, Word& Result, Word& Remainder) {
  if (Divisor == 0) throw EDivByZero(u"Division by zero");
  // The platform divides the 32-bit dividend as unsigned.
  Cardinal d = Cardinal(Dividend);
  // A negative dividend counts by its 32 bits: -1 by 65535 gives 65537, too large for a Word, and
  // raises. Result and Remainder are written after both checks have passed.
  Cardinal q = d / Divisor;
  if (q > 0xFFFF) throw EIntOverflow(u"Integer overflow");
  Result = Word(q);
  Remainder = Word(d % Divisor);
}
