// Script-semantics conversions and comparisons of values: what the script
// forms of the operators, the handlers and the run-time library use where a
// value of one kind meets another (a text compared with a number, an empty
// value read as a number).
//
// NaN and the infinities are plain Doubles (NaNValue, InfinityValue and its
// negation) so that they pass through the platform's Variant arithmetic; a value
// is NaN or infinite exactly when it is a Double equal to one of them (or a real
// IEEE NaN or infinity, which arithmetic can still produce).
//
// Reference Variants are not followed: callers pass values already read.
#pragma once

#include "script/core/BASE_SCRIPTER.h"

inline constexpr Double NaNValue = 1.71e308;
inline constexpr Double InfinityValue = 1.7e308;

bool IsNaNOrInfinite(const Variant& V);
// A script object's primitive value (its display text); anything else itself.
Variant ToPrimitive(TZELBaseScripter& S, const Variant& V);
// Empty: NaN. Null: the Byte 0. Numbers and dates: unchanged. A numeric text
// (a "." is the decimal point whatever the locale): that Double; any other text:
// NaN. Boolean: the Byte 1 or 0. An object: its primitive value as a number.
// A text that looks numeric but is not a number raises EConvertError.
Variant ToNumber(TZELBaseScripter& S, const Variant& V);
// The number rounded half to even: NaN and the infinities give the Byte 0; an
// Int64 keeps its low 32 bits.
Variant ToInteger(TZELBaseScripter& S, const Variant& V);
Int64 ToInt64Value(TZELBaseScripter& S, const Variant& V);
// Empty, Null, 0, "" and False are false; NaN is true.
bool ToBoolean(TZELBaseScripter& S, const Variant& V);
// The display text: Empty and Null read "null", Booleans "true" and "false".
String PlainValueText(TZELBaseScripter& S, const Variant& V);
// A text read for a variable that now holds Template: converted to its kind.
Variant TextToTypedValue(TZELBaseScripter& S, const String& Text, const Variant& Template);

// The relational comparison of the script operators: texts compare by their
// characters (a prefix is less), other values as numbers. Undefined (Empty in R)
// when either number is NaN; a < b, a > b, a <= b and a >= b are all false then.
void LessThan(TZELBaseScripter& S, const Variant& A, const Variant& B, Variant& R);
bool LooseEquals(TZELBaseScripter& S, const Variant& A, const Variant& B);
// False when the Variant types differ, else LooseEquals.
bool StrictEquals(TZELBaseScripter& S, const Variant& A, const Variant& B);
