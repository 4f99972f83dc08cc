// The platform's Math unit and the numeric routines of its System unit.
//
// Floating-point faults raise exceptions as the platform's floating-point unit
// does with its exceptions unmasked: an invalid operation (the logarithm or root
// of a negative number, NaN into an integer) raises EInvalidOp "Invalid floating
// point operation", a pole (Ln(0), x / 0) EZeroDivide "Floating point division by
// zero", a result beyond Extended EOverflow "Floating point overflow". NaN and
// infinities given as arguments pass through where the result is defined.
#pragma once

#include <cmath>

#include "platform/rtl/System.h"

constexpr Extended Pi = 3.141592653589793238462643383279502884L;
constexpr Extended MinExtended = 3.64519953188247460253e-4951L;
constexpr Extended MaxExtended = 1.18973149535723176502e+4932L;
constexpr Double MinDouble = 4.9406564584124654e-324;
constexpr Double MaxDouble = 1.7976931348623157e+308;

// Rounds half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). EInvalidOp outside Int64.
Int64 Round(Extended X);
// Toward zero. EInvalidOp outside Int64.
Int64 Trunc(Extended X);
Extended Frac(Extended X);
Extended Int(Extended X);  // the whole part, toward zero
// Toward +inf / -inf; EInvalidOp outside Integer.
Integer Ceil(Extended X);
Integer Floor(Extended X);

Extended Power(Extended Base, Extended Exponent);
Extended IntPower(Extended Base, Integer Exponent);
Extended Ln(Extended X);
Extended Log10(Extended X);
Extended Log2(Extended X);
Extended LogN(Extended Base, Extended X);
Extended Exp(Extended X);
Extended Sqrt(Extended X);
// Each of these has an Integer, Int64, Double and Extended form, so a call with
// any of those types is not ambiguous.
inline Extended Sqr(Extended X) { return X * X; }
inline Double Sqr(Double X) { return X * X; }
inline Int64 Sqr(Int64 X) { return X * X; }
inline Integer Sqr(Integer X) { return X * X; }
inline Extended Abs(Extended X) { return std::fabs(X); }
inline Double Abs(Double X) { return std::fabs(X); }
inline Int64 Abs(Int64 X) { return X < 0 ? -X : X; }
inline Integer Abs(Integer X) { return X < 0 ? -X : X; }

inline Integer Min(Integer A, Integer B) { return A < B ? A : B; }
inline Int64 Min(Int64 A, Int64 B) { return A < B ? A : B; }
inline Extended Min(Extended A, Extended B) { return A < B ? A : B; }
inline Double Min(Double A, Double B) { return A < B ? A : B; }
inline Integer Max(Integer A, Integer B) { return A > B ? A : B; }
inline Int64 Max(Int64 A, Int64 B) { return A > B ? A : B; }
inline Extended Max(Extended A, Extended B) { return A > B ? A : B; }
inline Double Max(Double A, Double B) { return A > B ? A : B; }

using TValueSign = Integer;  // -1, 0, 1
TValueSign Sign(Extended X);
TValueSign Sign(Int64 X);
inline TValueSign Sign(Integer X) { return Sign(Int64(X)); }
inline TValueSign Sign(Double X) { return Sign(Extended(X)); }
inline bool InRange(Integer V, Integer Min, Integer Max) { return V >= Min && V <= Max; }
inline bool InRange(Int64 V, Int64 Min, Int64 Max) { return V >= Min && V <= Max; }
inline bool InRange(Extended V, Extended Min, Extended Max) { return V >= Min && V <= Max; }
inline bool InRange(Double V, Double Min, Double Max) { return V >= Min && V <= Max; }
inline Integer EnsureRange(Integer V, Integer Min, Integer Max) { return V < Min ? Min : V > Max ? Max : V; }
inline Int64 EnsureRange(Int64 V, Int64 Min, Int64 Max) { return V < Min ? Min : V > Max ? Max : V; }
inline Extended EnsureRange(Extended V, Extended Min, Extended Max) { return V < Min ? Min : V > Max ? Max : V; }
inline Double EnsureRange(Double V, Double Min, Double Max) { return V < Min ? Min : V > Max ? Max : V; }

// To a multiple of 10^Digit (Digit -37..37; -2 is hundredths), halves away from
// zero.
Extended SimpleRoundTo(Extended Value, Integer Digit = -2);
// The same with halves to even.
Extended RoundTo(Extended Value, Integer Digit);

Extended Sin(Extended X);
Extended Cos(Extended X);
Extended Tan(Extended X);
Extended ArcSin(Extended X);
Extended ArcCos(Extended X);
Extended ArcTan(Extended X);
// The angle of the point (X, Y), in -Pi..Pi.
Extended ArcTan2(Extended Y, Extended X);
Extended Sinh(Extended X);
Extended Cosh(Extended X);
Extended Tanh(Extended X);
inline Extended DegToRad(Extended Degrees) { return Degrees * (Pi / 180); }
inline Extended RadToDeg(Extended Radians) { return Radians * (180 / Pi); }

bool IsNan(Extended X);
bool IsInfinite(Extended X);
bool IsZero(Extended X, Extended Epsilon = 0);

// The platform's generator: RandSeed := RandSeed * $08088405 + 1, the result
// taken from the new seed's 32 bits.
extern Integer RandSeed;
// Seeds from the clock.
void Randomize();
// 0 <= R < Range; 0 when Range <= 0.
Integer Random(Integer Range);
// 0 <= R < 1.
Extended Random();
Extended RandG(Extended Mean, Extended StdDev);

// Dividend div / mod Divisor; EDivByZero "Division by zero" for Divisor 0 and
// EIntOverflow "Integer overflow" when the quotient does not fit a Word.
void DivMod(Integer Dividend, Word Divisor, Word& Result, Word& Remainder);
