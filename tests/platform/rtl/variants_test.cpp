// Variants: the rules table (conversion, comparison, arithmetic and their errors),
// shared strings, interfaces, variant arrays, by-reference values, the engine's raw
// codes, and that numbers never allocate. Currency at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "support/CountingNew.h"

namespace {

// Strings here are UTF-16 while gtest streams narrow text, so messages go through this conversion
// first.
std::string Utf8(const String& S) { return StringToUtf8(S); }

// An interface that counts its references.
class TCounted : public IInterface {
 public:
  // Starts at zero, so the number read is exactly the count of references the variants hold.
  Integer Refs = 0;
  Integer _AddRef() override { return ++Refs; }
  // Counts down without deleting: the instances are locals of the tests, and their count is still
  // read after the last reference is gone.
  Integer _Release() override { return --Refs; }
};

// Goes through FromDouble because a double does not convert to Currency implicitly; the
// static_asserts near the end hold that rule.
Variant Cur(double D) { return Variant(Currency::FromDouble(D)); }
// Stores any type code with a bare pointer. The variant does not own the target, so whatever P
// points to must outlive every use of the value, copies included.
Variant Raw(TVarType Code, Pointer P) {
  Variant v;
  v.SetRawPointer(Code, P);
  return v;
}
// NaN differs from itself, so it serves only as an operand in the rules table; those rows expect a
// Boolean, a relation or an error.
Variant Nan() { return Variant(std::numeric_limits<double>::quiet_NaN()); }

// The values index the name table in OpName, so the order here and there must match. A new
// operator needs an enumerator, a name at the same position and a case in Apply.
enum TOp {
  kAdd, kSub, kMul, kDiv, kIntDiv, kMod, kAnd, kOr, kXor, kShl, kShr, kNot, kNeg,
  kEq, kNe, kLt, kLe, kGt, kGe,
  kRel,   // VarCompareValue, as an Integer
  kCast,  // VarAsType(L, R as a type code)
  kStr,   // VarToStr
};
const char* OpName(TOp Op) {
  static const char* names[] = {"+",  "-",  "*",  "/", "div", "mod", "and", "or",  "xor", "shl", "shr",
                                "not", "neg", "=", "<>", "<",   "<=",  ">",   ">=", "rel", "cast", "str"};
  // The index is not checked; it holds because the table has one name for each enumerator.
  return names[Op];
}

// Runs one table row and lets exceptions through to the caller, which judges them. Unary operators
// ignore R. Comparisons assign a bool, so their result carries varBoolean.
Variant Apply(const Variant& L, TOp Op, const Variant& R) {
  Variant d;
  switch (Op) {
    case kAdd: VarAdd(d, L, R); break;
    case kSub: VarSub(d, L, R); break;
    case kMul: VarMul(d, L, R); break;
    case kDiv: VarDiv(d, L, R); break;
    case kIntDiv: VarIntDiv(d, L, R); break;
    case kMod: VarMod(d, L, R); break;
    case kAnd: VarAnd(d, L, R); break;
    case kOr: VarOr(d, L, R); break;
    case kXor: VarXor(d, L, R); break;
    case kShl: VarShl(d, L, R); break;
    case kShr: VarShr(d, L, R); break;
    case kNot: VarNot(d, L); break;
    case kNeg: VarNeg(d, L); break;
    case kEq: d = L == R; break;
    case kNe: d = L != R; break;
    case kLt: d = L < R; break;
    case kLe: d = L <= R; break;
    case kGt: d = L > R; break;
    case kGe: d = L >= R; break;
    // The cast makes the stored result a varInteger, which is the type the rel rows expect.
    case kRel: d = Integer(VarCompareValue(L, R)); break;
    // R carries the target type code as a number, so a row such as 300, kCast, varByte asks for
    // 300 converted to varByte.
    case kCast: d = VarAsType(L, TVarType(VarToInt(R))); break;
    case kStr: d = VarToStr(L); break;
  }
  return d;
}

// Gives the type name, then the text when there is one. VarToStr may raise for values such as
// interfaces; catching it here matters because the table loop calls this outside its own try
// block.
std::string Describe(const Variant& V) {
  std::string s = Utf8(VarTypeAsText(V.VType));
  try {
    s.append(" ").append(Utf8(VarToStr(V)));
  } catch (const Exception&) {
  }
  return s;
}

// One row of the rules table, read as L Op R. A row expects either a value, through Expected and
// ExpectedType, or an exception, through Error and optionally Message. In an error row the
// expected value is only filler and is not compared.
struct TCase {
  Variant L;
  TOp Op;
  Variant R;
  Variant Expected;  // its value; compared by type code and by VarSameValue
  // Checked apart from the value because VarSameValue can match across types: the row casting
  // False to varOleStr compares its result with a varString literal.
  TVarType ExpectedType;
  TClass Error = nullptr;  // exact exception class expected instead
  // Null leaves the exception text unchecked. It is read only in rows that set Error.
  const char16_t* Message = nullptr;
};

// Runs all rows in one loop and reports mismatches without stopping, so a single run shows every
// row that a rule change affects. The rows assume the default Null rules and a point as decimal
// separator.
TEST(Variants, RulesTable) {
  // Declared before the rows so that it is destroyed after them: the variants in the table release
  // their references to it when the array goes away.
  TCounted intf;
  // Only its address matters, as an opaque pointer for the raw type codes.
  int object = 0;
  // E also fills the places a row does not use: the right operand of unary operators and the
  // expected value of error rows.
  const Variant E{}, N = Null(), T = true, F = false;
  const Variant maxInt = INT32_MAX, maxInt64 = INT64_MAX;
  const TClass castErr = EVariantTypeCastError::StaticClass();
  const TClass opErr = EVariantInvalidOpError::StaticClass();
  const TClass overErr = EVariantOverflowError::StaticClass();
  // Some results need working out. True + 1 is -1 + 1 = 0. 7.5 div 2 rounds first, so 8 div 2 = 4.
  // 1 shl 32 gives 1 because the count wraps at 32 bits. -1 shr 28 shifts in zeros and leaves the
  // top four bits, 15. INT32_MIN div -1 is 2147483648, one more than an Integer holds, so it
  // widens to Int64. Adding 1 to "abc" names Double in its message, since text that is not a
  // number fails as a float, while an explicit cast names the requested type.
  const TCase cases[] = {
      // Integer arithmetic and widening.
      {1, kAdd, 2, 3, varInteger},
      {maxInt, kAdd, 1, Int64(2147483648LL), varInt64},
      {INT32_MIN, kSub, 1, Int64(-2147483649LL), varInt64},
      {65536, kMul, 65536, Int64(1) << 32, varInt64},
      {maxInt64, kAdd, 1, 9223372036854775808.0, varDouble},
      {Int64(5), kAdd, 1, Int64(6), varInt64},
      {Byte(200), kAdd, Byte(100), 300, varInteger},
      {SmallInt(-3), kMul, Word(7), -21, varInteger},
      {LongWord(4000000000u), kAdd, 1, Int64(4000000001LL), varInt64},
      {T, kAdd, 1, 0, varInteger},  // True is -1 as a number
      {7, kDiv, 2, 3.5, varDouble},
      {6, kDiv, 3, 2.0, varDouble},
      {7, kIntDiv, 2, 3, varInteger},
      {-7, kIntDiv, 2, -3, varInteger},
      {-7, kMod, 2, -1, varInteger},
      {7.5, kIntDiv, 2, 4, varInteger},  // 7.5 rounds half to even: 8
      {INT32_MIN, kIntDiv, -1, Int64(2147483648LL), varInt64},
      {7, kIntDiv, 0, E, varEmpty, EDivByZero::StaticClass(), u"Division by zero"},
      {7, kMod, 0, E, varEmpty, EDivByZero::StaticClass()},
      {1.0, kDiv, 0, E, varEmpty, EZeroDivide::StaticClass(), u"Floating point division by zero"},
      {0, kDiv, 0, E, varEmpty, EInvalidOp::StaticClass()},
      // Floats, Single, Currency, dates.
      {1.5, kAdd, 2, 3.5, varDouble},
      {1.5f, kAdd, 2.25f, 3.75f, varSingle},
      {1.5f, kAdd, 1.0, 2.5, varDouble},
      {Cur(1.5), kAdd, 1, Cur(2.5), varCurrency},
      {Cur(1.5), kMul, Cur(1.5), Cur(2.25), varCurrency},
      {Cur(10), kDiv, 4, Cur(2.5), varCurrency},
      {Cur(1.5), kMul, 2.0, 3.0, varDouble},
      {Cur(900000000000000.0), kMul, 100, E, varEmpty, overErr, u"Variant overflow"},
      {VarFromDateTime(45000.5), kAdd, 1, VarFromDateTime(45001.5), varDate},
      {VarFromDateTime(45000.5), kSub, VarFromDateTime(44999.0), 1.5, varDouble},
      {VarFromDateTime(2), kMul, 2, 4.0, varDouble},
      // Strings.
      {u"ab", kAdd, u"cd", u"abcd", varString},
      {u"ab", kAdd, E, u"ab", varString},
      {E, kAdd, u"x", u"x", varString},
      {u"3", kAdd, 4, 7, varInteger},
      {u"1.5", kAdd, 1, 2.5, varDouble},
      {u"3", kMul, u"4", 12, varInteger},
      {u"10", kDiv, u"4", 2.5, varDouble},
      {u"$1F", kAdd, 1, 32, varInteger},
      {u"abc", kAdd, 1, E, varEmpty, castErr, u"Could not convert variant of type (String) into type (Double)"},
      // Null and Empty.
      {N, kAdd, 1, N, varNull},
      {1, kMul, N, N, varNull},
      {N, kAnd, T, N, varNull},
      {E, kAdd, 1, 1, varInteger},
      {E, kAdd, E, E, varEmpty},
      {E, kSub, 2.5, -2.5, varDouble},
      {E, kIntDiv, E, E, varEmpty, EDivByZero::StaticClass()},
      // Logic and shifts.
      {T, kAnd, F, false, varBoolean},
      {T, kOr, F, true, varBoolean},
      {T, kXor, T, false, varBoolean},
      {T, kAnd, u"true", true, varBoolean},
      {12, kAnd, 10, 8, varInteger},
      {12, kOr, 3, 15, varInteger},
      {12, kXor, 10, 6, varInteger},
      {T, kAnd, 6, 6, varInteger},
      {Int64(1) << 40, kOr, 1, (Int64(1) << 40) | 1, varInt64},
      {1, kShl, 31, INT32_MIN, varInteger},
      {1, kShl, 32, 1, varInteger},
      {-1, kShr, 28, 15, varInteger},
      {Int64(-1), kShr, 60, Int64(15), varInt64},
      {T, kNot, E, false, varBoolean},
      {0, kNot, E, -1, varInteger},
      {u"False", kNot, E, true, varBoolean},
      {INT32_MIN, kNeg, E, Int64(2147483648LL), varInt64},
      {2.5f, kNeg, E, -2.5f, varSingle},
      {Cur(1.25), kNeg, E, Cur(-1.25), varCurrency},
      {u"5", kNeg, E, -5, varInteger},
      {N, kNeg, E, N, varNull},
      // Operations on values that are not numbers.
      {Variant(&intf), kAdd, 1, E, varEmpty, opErr, u"Invalid variant operation"},
      {Raw(varScriptObject, &object), kAdd, 1, E, varEmpty, opErr},
      {VarArrayOf({1}), kAdd, 1, E, varEmpty, opErr},
      // Comparison.
      {1, kEq, 1.0, true, varBoolean},
      {2, kLt, 2.5, true, varBoolean},
      {u"1", kEq, 1, true, varBoolean},
      {u"10", kGt, 9, true, varBoolean},  // as numbers, not as text
      {u"10", kGt, u"9", false, varBoolean},
      {u"abc", kLt, u"abd", true, varBoolean},
      {u"abc", kEq, u"ABC", false, varBoolean},
      {u"a", kLt, u"B", false, varBoolean},  // case-sensitive: 'B' sorts before 'a'
      {T, kGt, F, true, varBoolean},
      {F, kEq, 0, true, varBoolean},  // the engine's truth test compares with 0
      {T, kNe, 0, true, varBoolean},
      {T, kEq, -1, true, varBoolean},
      {u"true", kEq, T, true, varBoolean},
      {Cur(1.5), kEq, 1.5, true, varBoolean},
      {Cur(2), kEq, 2, true, varBoolean},
      {Int64(INT64_MAX), kGt, INT64_MAX - 1, true, varBoolean},
      {VarFromDateTime(3), kGe, 3, true, varBoolean},
      {E, kEq, 0, true, varBoolean},
      {E, kEq, u"", true, varBoolean},
      {E, kLt, u"a", true, varBoolean},
      {N, kEq, N, true, varBoolean},
      {N, kEq, 1, false, varBoolean},
      {N, kNe, 1, true, varBoolean},
      {N, kLt, 1, true, varBoolean},
      {N, kGt, E, false, varBoolean},
      {Nan(), kEq, Nan(), false, varBoolean},
      {Nan(), kNe, 1.0, true, varBoolean},
      {Nan(), kLt, 1.0, false, varBoolean},
      {Variant(&intf), kEq, Variant(&intf), true, varBoolean},
      {Raw(varScriptObject, &object), kEq, Raw(varScriptObject, &object), true, varBoolean},
      {Raw(varReference, &object), kEq, Raw(varScriptObject, &object), false, varBoolean},
      {u"abc", kEq, 1, E, varEmpty, castErr},
      {Variant(&intf), kLt, 1, E, varEmpty, opErr},
      {2, kRel, 1, Integer(vrGreaterThan), varInteger},
      {u"a", kRel, u"b", Integer(vrLessThan), varInteger},
      {1, kRel, N, Integer(vrNotEqual), varInteger},
      {N, kRel, N, Integer(vrEqual), varInteger},
      {Nan(), kRel, 1.0, Integer(vrNotEqual), varInteger},
      // Conversions.
      {u"42", kCast, varInteger, 42, varInteger},
      {u" 42", kCast, varInteger, 42, varInteger},
      {u"4.5", kCast, varInteger, 4, varInteger},
      {u"5.5", kCast, varInteger, 6, varInteger},
      {-2.5, kCast, varInteger, -2, varInteger},
      {u"abc", kCast, varInteger, E, varEmpty, castErr, u"Could not convert variant of type (String) into type (Integer)"},
      {N, kCast, varInteger, E, varEmpty, castErr, u"Could not convert variant of type (Null) into type (Integer)"},
      {E, kCast, varInteger, 0, varInteger},
      {E, kCast, varString, u"", varString},
      {E, kCast, varBoolean, false, varBoolean},
      {3e9, kCast, varInteger, E, varEmpty, overErr, u"Overflow while converting variant of type (Double) into type (Integer)"},
      {300, kCast, varByte, E, varEmpty, overErr},
      {-1, kCast, varLongWord, E, varEmpty, overErr},
      {70000, kCast, varSmallint, E, varEmpty, overErr},
      {255, kCast, varByte, Byte(255), varByte},
      {1e39, kCast, varSingle, E, varEmpty, overErr},
      {Nan(), kCast, varInteger, E, varEmpty, overErr},
      {u"9223372036854775807", kCast, varInt64, maxInt64, varInt64},
      {u"true", kCast, varBoolean, true, varBoolean},
      {u"FALSE", kCast, varBoolean, false, varBoolean},
      {u"0", kCast, varBoolean, false, varBoolean},
      {u"yes", kCast, varBoolean, E, varEmpty, castErr, u"Could not convert variant of type (String) into type (Boolean)"},
      {2.5, kCast, varBoolean, true, varBoolean},
      {T, kCast, varInteger, -1, varInteger},
      {T, kCast, varString, u"True", varString},
      {F, kCast, varOleStr, u"False", varOleStr},
      {u"2.25", kCast, varCurrency, Cur(2.25), varCurrency},
      {u"1.23456", kCast, varCurrency, Cur(1.2346), varCurrency},
      {1e300, kCast, varCurrency, E, varEmpty, overErr},
      {Cur(2.5), kCast, varInteger, 2, varInteger},
      {u"45000.25", kCast, varDate, VarFromDateTime(45000.25), varDate},
      {u"1/2/2024 1:05 PM", kCast, varDate, VarFromDateTime(EncodeDate(2024, 1, 2) + EncodeTime(13, 5, 0, 0)), varDate},
      {u"1/2/x", kCast, varDate, E, varEmpty, castErr, u"Could not convert variant of type (String) into type (Date)"},
      {VarFromDateTime(EncodeDate(2024, 1, 2) + EncodeTime(13, 5, 0, 0)), kStr, E, u"1/2/2024 1:05:00 PM", varString},
      {VarFromDateTime(EncodeDate(2024, 1, 2)), kCast, varString, u"1/2/2024", varString},
      {Variant(&intf), kCast, varInteger, E, varEmpty, castErr, u"Could not convert variant of type (Unknown) into type (Integer)"},
      {Raw(varReference, &object), kCast, varString, E, varEmpty, castErr, u"Could not convert variant of type ($0015) into type (String)"},
      {VarArrayOf({1}), kCast, varInteger, E, varEmpty, castErr, u"Could not convert variant of type (Array Variant) into type (Integer)"},
      {1, kCast, 0x7F, E, varEmpty, EVariantBadVarTypeError::StaticClass()},
      {Int64(1) << 40, kCast, varInteger, E, varEmpty, overErr},
      {1, kCast, varUnknown, E, varEmpty, castErr},
      {E, kCast, varUnknown, Variant(static_cast<IInterface*>(nullptr)), varUnknown},
      {Variant(&intf), kCast, varDispatch, Variant(&intf), varDispatch},
      {1.5, kStr, E, u"1.5", varString},
      {1.0, kStr, E, u"1", varString},
      {0.1f, kStr, E, u"0.1", varString},
      {Cur(-0.5), kStr, E, u"-0.5", varString},
      {Int64(-9000000000LL), kStr, E, u"-9000000000", varString},
      {LongWord(4000000000u), kStr, E, u"4000000000", varString},
      {N, kStr, E, u"", varString},
  };
  for (const TCase& c : cases) {
    // Built before the operation runs so that both the value path and the exception path can name
    // the row.
    std::string what = Describe(c.L);
    what.append(" ").append(OpName(c.Op)).append(" ").append(Describe(c.R));
    try {
      Variant r = Apply(c.L, c.Op, c.R);
      // Getting here means nothing was raised, which fails a row that expects an error. The checks
      // below are skipped because its Expected is filler.
      if (c.Error) {
        ADD_FAILURE() << what << ": expected " << Utf8(c.Error->Name) << ", got " << Utf8(VarTypeAsText(r.VType));
        continue;
      }
      // Type and value are separate checks, so a result with the right number but the wrong width
      // still fails.
      EXPECT_EQ(r.VType, c.ExpectedType) << what << " gave " << Utf8(VarTypeAsText(r.VType));
      EXPECT_TRUE(VarSameValue(r, c.Expected)) << what << " gave " << Utf8(VarToStr(r));
    } catch (const Exception& e) {
      // An exception in a value row is recorded as a failure and the loop goes on, instead of
      // ending the test at this row.
      if (!c.Error) {
        ADD_FAILURE() << what << ": raised " << Utf8(e.ClassName()) << " " << Utf8(e.Message);
        continue;
      }
      // Compares the class itself, so a derived class fails too. EXPECT_THROW, used in the other
      // tests, would accept one.
      EXPECT_EQ(e.ClassType(), c.Error) << what << ": raised " << Utf8(e.ClassName()) << " " << Utf8(e.Message);
      if (c.Message) {
        EXPECT_EQ(e.Message, c.Message) << what;
      }
    }
  }
}

// The switches are globals that the other tests also depend on, so each block puts its switch back
// before the next one starts. Under the strict rule a comparison with Null answers False, under
// the error rule it raises, and under the loose rule Null is treated as an ordinary value.
TEST(Variants, NullRulesAndConversionSwitches) {
  Variant n = Null(), one = 1;
  NullEqualityRule = ncrStrict;
  EXPECT_FALSE(n == n);
  // Strict answers False for both operators, so != is not the negation of == here.
  EXPECT_FALSE(n != one);
  NullEqualityRule = ncrError;
  EXPECT_THROW((void)(n == one), EVariantInvalidNullOpError);
  // Back to the loose rule, which the table relies on for Null = Null being True.
  NullEqualityRule = ncrLoose;
  // Magnitude has a switch of its own: it governs the ordering operators, while equality follows
  // NullEqualityRule.
  NullMagnitudeRule = ncrStrict;
  EXPECT_FALSE(n < one);
  EXPECT_FALSE(one > n);
  NullMagnitudeRule = ncrLoose;

  // With strict conversion off Null converts to 0; with it on, the same call raises.
  NullStrictConvert = false;
  EXPECT_EQ(VarToInt(n), 0);
  NullStrictConvert = true;
  EXPECT_THROW(VarToInt(n), EVariantTypeCastError);
  NullAsStringValue = u"<null>";
  EXPECT_EQ(VarToStr(n), u"<null>");
  // VarToStrDef returns the caller's default for Null and does not use NullAsStringValue.
  EXPECT_EQ(VarToStrDef(n, u"d"), u"d");
  // Empty text is what the table expects for VarToStr of Null.
  NullAsStringValue.clear();

  // Numeric strings follow the decimal separator.
  Char saved = DecimalSeparator;
  // The separator is global and works in both directions. With a comma, "1,5" parses and 2.5
  // prints as "2,5", while "1.5" is no longer a number.
  DecimalSeparator = u',';
  EXPECT_EQ(VarToDouble(Variant(u"1,5")), 1.5);
  EXPECT_EQ(VarToStr(Variant(2.5)), u"2,5");
  EXPECT_EQ(VarToStr(Cur(2.5)), u"2,5");
  EXPECT_THROW(VarToDouble(Variant(u"1.5")), EVariantTypeCastError);
  // Restored because the table parses and prints numbers with a point.
  DecimalSeparator = saved;
}

// The arithmetic routines take the destination and the operands as separate references that may
// name the same variant. The operands must therefore be read in full before the destination is
// overwritten or its string released.
TEST(Variants, OperandsMayAliasTheResult) {
  Variant a = u"ab", b = 2.5, i = INT32_MAX;
  // Destination and both operands are one variant: clearing the destination first would lose the
  // text still to be appended.
  VarAdd(a, a, a);
  EXPECT_EQ(VarToStr(a), u"abab");
  VarMul(b, b, b);
  EXPECT_EQ(VarToDouble(b), 6.25);
  i += 1;  // widens in place
  EXPECT_EQ(i.VType, varInt64);
  EXPECT_EQ(VarToInt64(i), 2147483648LL);
  // Growing a string it owns alone appends in place; a shared one is copied.
  Variant grow = String(u"x");
  // Keeps the address of the string block, which tells an append in place from a copy.
  TVarString* own = grow.VString;
  VarAdd(grow, grow, Variant(u"y"));
  EXPECT_EQ(grow.VString, own);
  // Takes a second reference, so the next append must copy. It also keeps the old block alive, so
  // the new block cannot land on the same address and upset the comparison below.
  Variant other = grow;
  VarAdd(grow, grow, Variant(u"z"));
  EXPECT_NE(grow.VString, own);
  EXPECT_EQ(VarToStr(other), u"xy");
  EXPECT_EQ(VarToStr(grow), u"xyz");
  // The appended text is the very string being grown, so a reallocation in the middle must not
  // leave the source dangling.
  VarAdd(grow, grow, grow);
  EXPECT_EQ(VarToStr(grow), u"xyzxyz");
  // A result slot that owns its string reuses it; one that shares it does not.
  Variant slot = String(u"old"), left = u"ab", right = u"cd";
  TVarString* slotString = slot.VString;
  VarAdd(slot, left, right);
  EXPECT_EQ(slot.VString, slotString);
  EXPECT_EQ(VarToStr(slot), u"abcd");
  // Shares the slot's string. Writing into the slot now has to use a new block, or keep would
  // change as well.
  Variant keep = slot;
  VarAdd(slot, right, left);
  EXPECT_NE(slot.VString, slotString);
  EXPECT_EQ(VarToStr(keep), u"abcd");
  EXPECT_EQ(VarToStr(slot), u"cdab");
  VarAdd(slot, right, slot);  // the slot is an operand: not overwritten early
  EXPECT_EQ(VarToStr(slot), u"cdcdab");
  Variant s = u"7";
  // The text "7" is converted to the number 7, and the result 5 replaces the string with an
  // Integer.
  VarSub(s, s, 2);  // the string operand is released after the result is computed
  EXPECT_EQ(s.VType, varInteger);
  EXPECT_EQ(VarToInt(s), 5);
}

// Copying a string variant only adds a reference; the text is copied when a holder writes while
// others share it. The tests compare VString addresses and RefCount to see which of the two
// happened.
TEST(Variants, StringsAreSharedUntilWritten) {
  Variant a = String(u"shared text");
  Variant b = a;
  // Fatal when it fails, because the counts checked below mean nothing unless both variants share
  // one block.
  ASSERT_EQ(a.VString, b.VString);
  EXPECT_EQ(a.VString->RefCount.load(), 2);
  VarStrAppend(b, u"!");
  EXPECT_NE(a.VString, b.VString);
  EXPECT_EQ(VarToStr(a), u"shared text");
  EXPECT_EQ(VarToStr(b), u"shared text!");
  // The append gave b a block of its own and dropped its reference to the old one, so a is the
  // sole holder again.
  EXPECT_EQ(a.VString->RefCount.load(), 1);
  // A unique string is appended to in place.
  TVarString* before = b.VString;
  // Returns the string itself for writing. With a single holder there is nothing to detach from,
  // so the address stays the same.
  VarStrMutable(b) += u"?";
  EXPECT_EQ(b.VString, before);
  EXPECT_EQ(VarToStr(b), u"shared text!?");
  // A non-string becomes a string first; the tag of an OleStr is kept.
  Variant n = 12;
  VarStrAppend(n, u"3");
  EXPECT_EQ(n.VType, varString);
  EXPECT_EQ(VarToStr(n), u"123");
  Variant o = VarAsType(Variant(u"x"), varOleStr);
  // Shares the OleStr, so the append to o has to detach and this copy still reads "x".
  Variant o2 = o;
  VarStrAppend(o, u"y");
  EXPECT_EQ(o.VType, varOleStr);
  EXPECT_EQ(VarToStr(o2), u"x");
  // Moves transfer without touching the count.
  Variant m = std::move(a);
  // The source is left Empty, so its destructor has no reference to release and the count stays at
  // 1.
  EXPECT_EQ(a.VType, varEmpty);
  EXPECT_EQ(m.VString->RefCount.load(), 1);
}

// Two threads copy and drop references to one string at the same time. Each pass adds two
// references and removes two, so any final count other than 1 means an update was lost.
TEST(Variants, SharedStringCountIsAtomic) {
  Variant shared = String(u"a text shared between threads");
  // Captures the variant by reference, but the threads only read it. The string's reference count
  // is the only data both of them change.
  auto churn = [&shared] {
    for (int i = 0; i < 20000; ++i) {
      Variant c = shared;
      Variant d = c;
      // Drops one reference explicitly; the other goes when d leaves scope, so both ways of
      // releasing are exercised.
      c.Clear();
    }
  };
  std::thread t1(churn), t2(churn);
  // Both threads must be finished before the count is read, since a copy still alive would add to
  // it.
  t1.join();
  t2.join();
  EXPECT_EQ(shared.VString->RefCount.load(), 1);
}

TEST(Variants, InterfacesAreCounted) {
  // Lives outside the inner block, so the count can be read after every variant in it is gone.
  TCounted obj;
  {
    Variant v(&obj);
    EXPECT_EQ(obj.Refs, 1);
    Variant w = v;
    EXPECT_EQ(obj.Refs, 2);
    Variant arr = VarArrayCreate({0, 1}, varUnknown);
    // The array element holds a reference of its own, besides those of v and w, which makes three.
    VarArrayPut(arr, v, {1});
    EXPECT_EQ(obj.Refs, 3);
    Variant arr2 = arr;  // deep copy counts again
    EXPECT_EQ(obj.Refs, 4);
    w.Clear();
    EXPECT_EQ(obj.Refs, 3);
    EXPECT_FALSE(VarIsClear(v));
    // An interface variant holding a null pointer counts as clear, although its type code is not
    // varEmpty.
    EXPECT_TRUE(VarIsClear(Variant(static_cast<IInterface*>(nullptr))));
  }
  // Leaving the block destroyed v and both arrays, and each released its reference.
  EXPECT_EQ(obj.Refs, 0);
}

TEST(Variants, MultiDimensionalArrays) {
  // Bounds come in pairs of low and high, one pair per dimension: 1..3 by -2..2 gives 3 * 5 = 15
  // elements.
  Variant a = VarArrayCreate({1, 3, -2, 2}, varInteger);
  EXPECT_EQ(a.VType, varArray | varInteger);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 2);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarArrayLowBound(a, 2), -2);
  EXPECT_EQ(VarArrayHighBound(a, 2), 2);
  // Dimensions are numbered from 1, so for this array both 3 and 0 are out of range.
  EXPECT_THROW(VarArrayLowBound(a, 3), EVariantBadIndexError);
  EXPECT_THROW(VarArrayHighBound(a, 0), EVariantBadIndexError);
  EXPECT_EQ(VarToInt(VarArrayGet(a, {3, 2})), 0);  // starts zeroed
  // Stores a value that encodes its own indices, all of them different, so a wrong offset shows up
  // as a wrong number. Element (2,-1) holds 2 * 10 - 1 = 19.
  for (Integer i = 1; i <= 3; ++i)
    for (Integer j = -2; j <= 2; ++j) VarArrayPut(a, i * 10 + j, {i, j});
  Variant e = VarArrayGet(a, {2, -1});
  EXPECT_EQ(e.VType, varInteger);
  EXPECT_EQ(VarToInt(e), 19);
  // The first index varies fastest in the data block.
  auto* data = static_cast<Integer*>(VarArrayLock(a));
  // The offset is (i - 1) + 3 * (j + 2). Element (1,-1) is therefore at 3 and (3,2) at 2 + 12 =
  // 14, the last of the fifteen.
  EXPECT_EQ(data[0], 8);       // (1,-2)
  EXPECT_EQ(data[1], 18);      // (2,-2)
  EXPECT_EQ(data[3], 9);       // (1,-1)
  EXPECT_EQ(data[14], 32);     // (3,2)
  VarArrayUnlock(a);
  // Index errors.
  EXPECT_THROW(VarArrayGet(a, {0, 0}), EVariantBadIndexError);
  EXPECT_THROW(VarArrayGet(a, {1, 3}), EVariantBadIndexError);
  // The number of indices must equal the number of dimensions; too few and too many are both
  // refused.
  EXPECT_THROW(VarArrayGet(a, {1}), EVariantBadIndexError);
  EXPECT_THROW(VarArrayPut(a, 1, {1, 2, 3}), EVariantBadIndexError);
  // Typed elements convert on the way in.
  VarArrayPut(a, u"77", {1, 0});
  EXPECT_EQ(VarToInt(VarArrayGet(a, {1, 0})), 77);
  // The conversion fails before the element is touched: the check after the copy below still finds
  // 77 there.
  EXPECT_THROW(VarArrayPut(a, u"x", {1, 0}), EVariantTypeCastError);
  // Copies are deep.
  Variant b = a;
  VarArrayPut(b, -1, {1, 0});
  EXPECT_EQ(VarToInt(VarArrayGet(a, {1, 0})), 77);
  // Bad creation and non-arrays.
  EXPECT_THROW(VarArrayCreate({0}, varInteger), EVariantArrayCreateError);
  // A high bound may be at most one below the low bound, which means an empty dimension. 5..3 goes
  // past that, while 0..-1 further down is accepted.
  EXPECT_THROW(VarArrayCreate({5, 3}, varInteger), EVariantArrayCreateError);
  EXPECT_THROW(VarArrayCreate({0, 1}, varEmpty), EVariantArrayCreateError);
  // Each dimension has 2^31 elements, so the total would be 2^62 bytes; the size must be refused
  // and not wrap around.
  EXPECT_THROW(VarArrayCreate({0, INT32_MAX, 0, INT32_MAX}, varByte), EVariantArrayCreateError);
  EXPECT_EQ(VarArrayDimCount(VarArrayCreate({0, -1}, varDouble)), 1);  // empty is allowed
  // Asking a plain value for its dimension count gives 0, but asking it for a bound raises.
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
  EXPECT_THROW(VarArrayHighBound(Variant(1), 1), EVariantNotAnArrayError);
}

// Locks are counted, and while any is held the array may be neither resized nor cleared, because a
// caller may hold the data pointer. Redim changes only the high bound of the last dimension. That
// dimension varies slowest in memory, so the elements that remain keep their offsets.
TEST(Variants, LockAndRedim) {
  Variant a = VarArrayCreate({0, 1, 0, 2}, varString);
  VarArrayPut(a, u"x", {1, 1});
  VarArrayPut(a, 5, {0, 2});
  VarArrayLock(a);
  // The second lock nests inside the first, so one unlock is not enough to allow the Redim.
  VarArrayLock(a);
  EXPECT_THROW(VarArrayRedim(a, 5), EVariantArrayLockedError);
  VarArrayUnlock(a);
  EXPECT_THROW(VarArrayRedim(a, 5), EVariantArrayLockedError);
  VarArrayUnlock(a);
  // The count is already zero, so an unlock without a matching lock raises.
  EXPECT_THROW(VarArrayUnlock(a), EVariantInvalidOpError);
  // Growing the last dimension keeps every element; shrinking drops (and
  // releases) the last rows.
  VarArrayRedim(a, 4);
  EXPECT_EQ(VarArrayHighBound(a, 2), 4);
  EXPECT_EQ(VarToStr(VarArrayGet(a, {1, 1})), u"x");
  EXPECT_EQ(VarToStr(VarArrayGet(a, {0, 2})), u"5");
  // An element added by growing starts as an empty string.
  EXPECT_EQ(VarToStr(VarArrayGet(a, {1, 4})), u"");
  // Leaves 2 * 2 = 4 elements. Element (1,1) is at offset 3 and survives; (0,2) was at offset 4
  // and is dropped.
  VarArrayRedim(a, 1);
  EXPECT_EQ(VarToStr(VarArrayGet(a, {1, 1})), u"x");
  EXPECT_THROW(VarArrayGet(a, {0, 2}), EVariantBadIndexError);
  // One below the low bound leaves the array empty but still an array, and the next Redim can grow
  // it again.
  VarArrayRedim(a, -1);
  EXPECT_THROW(VarArrayGet(a, {0, 0}), EVariantBadIndexError);
  VarArrayRedim(a, 0);
  EXPECT_EQ(VarToStr(VarArrayGet(a, {1, 0})), u"");
  // -3 is more than one below the low bound 0, so it does not describe an empty dimension.
  EXPECT_THROW(VarArrayRedim(a, -3), EVariantInvalidArgError);
  // A locked array cannot be cleared; the lock holder's data stays valid.
  Pointer data = VarArrayLock(a);
  EXPECT_THROW(VarClear(a), EVariantArrayLockedError);
  EXPECT_NE(data, nullptr);
  VarArrayUnlock(a);
  // Succeeds only because the last lock was just released.
  VarClear(a);
  EXPECT_TRUE(VarIsEmpty(a));
}

TEST(Variants, VariantElementsAndReferences) {
  Variant a = VarArrayOf({1, u"two", 3.5});
  EXPECT_EQ(a.VType, varArray | varVariant);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_EQ(VarArrayGet(a, {1}).VType, varString);
  // Elements of a Variant array are reached in place.
  Variant* slot = VarArrayVariantRef(a, {1});
  // The slot points into the array itself, so the append shows through the array without putting
  // the element back.
  VarStrAppend(*slot, u"!");
  EXPECT_EQ(VarToStr(VarArrayGet(a, {1})), u"two!");
  EXPECT_THROW(VarArrayVariantRef(a, {3}), EVariantBadIndexError);
  Variant typed = VarArrayCreate({0, 1}, varDouble);
  // A typed array stores bare doubles, so there is no Variant inside it to point to.
  EXPECT_THROW(VarArrayVariantRef(typed, {0}), EVariantInvalidArgError);
  // A nested array is a value of its own.
  VarArrayPut(a, VarArrayOf({7}), {2});
  EXPECT_EQ(VarToInt(VarArrayGet(VarArrayGet(a, {2}), {0})), 7);
  // A reference to an array sees and makes changes, and copying it copies the
  // reference, not the array.
  Variant ref = VarArrayRef(a);
  EXPECT_EQ(ref.VType, varByRef | varArray | varVariant);
  EXPECT_TRUE(VarIsArray(ref));
  // Writes through the reference into a itself, as the next line reads back from a.
  VarArrayPut(ref, 42, {0});
  EXPECT_EQ(VarToInt(VarArrayGet(a, {0})), 42);
  Variant ref2 = ref;
  EXPECT_EQ(ref2.VPointer, ref.VPointer);
  // Dereferencing gives an array of its own without varByRef, so the later write to copy leaves a
  // alone.
  Variant copy = VarDeref(ref);
  EXPECT_EQ(copy.VType, varArray | varVariant);
  VarArrayPut(copy, 0, {0});
  EXPECT_EQ(VarToInt(VarArrayGet(a, {0})), 42);
}

// By-reference variants hold the address of a host variable. Reading follows the pointer at the
// time of use, string appends write through it, and VarDeref takes a snapshot. The host variables
// must outlive the variants.
TEST(Variants, ByReferenceValues) {
  Integer x = 5;
  Variant r = Raw(varByRef | varInteger, &x);
  EXPECT_TRUE(VarIsByRef(r));
  // The type tests look through the reference: varByRef or varInteger still counts as varInteger
  // and as ordinal.
  EXPECT_TRUE(VarIsType(r, varInteger));
  EXPECT_TRUE(VarIsOrdinal(r));
  EXPECT_EQ(VarToInt(r + 1), 6);
  x = 10;
  EXPECT_EQ(VarToInt(r), 10);
  EXPECT_TRUE(r == 10);
  // Copies the value now, so setting x to 0 afterwards leaves d at 10.
  Variant d = VarDeref(r);
  EXPECT_EQ(d.VType, varInteger);
  x = 0;
  EXPECT_EQ(VarToInt(d), 10);
  // A referenced host string is written in place.
  String host = u"ab";
  Variant s = Raw(varByRef | varString, &host);
  // The addition builds a new string and leaves host as it was; only the append on the next line
  // changes it.
  EXPECT_EQ(VarToStr(s + Variant(u"c")), u"abc");
  VarStrAppend(s, u"!");
  EXPECT_EQ(host, u"ab!");
  // A reference to a variant, through two levels.
  Variant target = 2.5;
  Variant inner = Raw(varByRef | varVariant, &target);
  // Reading has to follow two pointers, from outer to inner to target, before it finds the double.
  Variant outer = Raw(varByRef | varVariant, &inner);
  EXPECT_EQ(VarTypeDeref(outer), varDouble);
  EXPECT_EQ(VarToDouble(outer * 2), 5.0);
  WordBool wb = -1;
  EXPECT_TRUE(VarToBool(Raw(varByRef | varBoolean, &wb)));
  // Copy and clear never touch the referenced data.
  {
    Variant c = s;
    c.Clear();
  }
  EXPECT_EQ(host, u"ab!");
  // A null address must raise a variant error before anything reads through it.
  EXPECT_THROW(VarToInt(Raw(varByRef | varInteger, nullptr)), EVariantInvalidOpError);
}

// Type codes the library does not manage are copied, moved and overwritten as plain bytes. Nothing
// is counted or freed, so ownership of the target stays with whoever made the value.
TEST(Variants, EngineCodesAreCarriedRaw) {
  int object = 0, other = 0;
  for (TVarType code : {varScriptObject, varReference, TVarType(0x0F), TVarType(0x77)}) {
    Variant v = Raw(code, &object);
    // A nonzero reserved field lets the byte comparison below show that a copy carries the whole
    // structure and not just the code and pointer.
    v.Reserved1 = 0x1234;
    Variant c = v;
    EXPECT_EQ(std::memcmp(&c, &v, sizeof(Variant)), 0) << code;
    Variant m = std::move(c);
    EXPECT_EQ(m.VType, code);
    EXPECT_EQ(m.VPointer, &object);
    m = Raw(code, &other);  // overwriting frees nothing (a stack address here)
    EXPECT_EQ(m.VPointer, &other);
    Variant arr = VarArrayOf({v});
    EXPECT_EQ(VarArrayGet(arr, {0}).VPointer, &object);
    EXPECT_EQ(VarType(v), code);
    EXPECT_FALSE(VarIsNumeric(v));
  }
}

TEST(Variants, TypeTests) {
  EXPECT_TRUE(VarIsEmpty(Unassigned()));
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_TRUE(VarIsClear(Variant()));
  EXPECT_TRUE(VarIsNumeric(Cur(1)));
  EXPECT_TRUE(VarIsFloat(Variant(1.0f)));
  // A date is a type of its own here and does not count as a float.
  EXPECT_FALSE(VarIsFloat(VarFromDateTime(1)));
  EXPECT_TRUE(VarIsOrdinal(Variant(true)));
  EXPECT_FALSE(VarIsOrdinal(Variant(1.0)));
  EXPECT_TRUE(VarIsStr(VarAsType(Variant(1), varOleStr)));
  EXPECT_TRUE(VarIsType(Variant(Int64(1)), {varInteger, varInt64}));
  EXPECT_EQ(Variant(u'x').VType, varString);
  // 2^63 is one more than INT64_MAX, so an unsigned value this large is stored as a Double.
  EXPECT_EQ(Variant(UInt64(1) << 63).VType, varDouble);
  // True is stored as -1, which is why True + 1 gives 0 in the rules table.
  EXPECT_EQ(Variant(true).VBoolean, -1);
  EXPECT_EQ(VarTypeAsText(varArray | varByRef | varDouble), u"ByRef Array Double");
  EXPECT_FALSE(VarSameValue(Variant(), Null()));
  EXPECT_TRUE(VarSameValue(Null(), Null()));
  // VarSameValue keeps Empty apart from 0, although the = operator finds them equal in the rules
  // table.
  EXPECT_FALSE(VarSameValue(Variant(0), Variant()));
}

TEST(Variants, NumbersNeverAllocate) {
  // Every binary operation and comparison over every pair of these (none is zero,
  // so nothing raises), plus the unary ones, copies and numeric conversions.
  const Variant values[] = {7, 3, 1.5, 2.25f, Cur(1.5), INT32_MAX, Int64(5), Byte(9), SmallInt(-4),
                            LongWord(70000u), VarFromDateTime(40000), true, Null()};
  Variant dst;
  // Read after the operands are built, so that only the operations themselves are counted.
  long before = gAllocationCount.load();
  // Gathers the results so that they are used; its final value has no meaning.
  bool sink = false;
  for (const Variant& a : values) {
    for (const Variant& b : values) {
      // Walks the operator enumerators as numbers, so it relies on opAdd to opXor being
      // consecutive. The comparison loop below relies on the same for vcoEq to vcoGe.
      for (Byte op = opAdd; op <= opXor; ++op) VarOp(dst, a, b, TVarOp(op));
      for (Byte op = vcoEq; op <= vcoGe; ++op) sink ^= VarCompare(a, b, TVarCompareOp(op));
      sink ^= VarCompareValue(a, b) == vrEqual;
    }
    VarNeg(dst, a);
    VarNot(dst, a);
    Variant copy = a;
    dst = copy;
    // Null is left out because converting it to a number raises while NullStrictConvert is on.
    if (!VarIsNull(a)) {
      sink ^= VarToInt(a) == 2;
      sink ^= VarToDouble(a) == 7;
      dst = VarAsType(a, varCurrency);
    }
  }
  EXPECT_EQ(gAllocationCount.load() - before, 0);
  (void)sink;
}

// ---------------------------------------------------------------------------
// Currency

TEST(CurrencyValue, TextRoundTrip) {
  // Raw is the value times 10000, so "12" gives 120000. "1.23456" is 12345.6 and rounds to 12346;
  // "0.00005" is 0.5 and goes to the even 0, while "0.00015" is 1.5 and goes to 2. Raw is compared
  // only in rows where Ok is true.
  struct Case {
    const char16_t* Text;
    bool Ok;
    Int64 Raw;
  } cases[] = {
      {u"0", true, 0},
      {u"12", true, 120000},
      {u"-0.5", true, -5000},
      {u" +3.25 ", true, 32500},
      {u"1.23456", true, 12346},
      {u"0.00005", true, 0},  // half to even
      {u"0.00015", true, 2},
      {u"0.000151", true, 2},
      {u"-2.5e2", true, -2500000},
      {u"1e-5", true, 0},
      {u".5", true, 5000},
      {u"5.", true, 50000},
      {u"922337203685477.5807", true, INT64_MAX},
      {u"-922337203685477.5808", true, INT64_MIN},
      {u"922337203685477.5808", false, 0},
      {u"1e20", false, 0},
      {u"", false, 0},
      {u"-", false, 0},
      {u"1.2.3", false, 0},
      {u"1e", false, 0},
      {u"abc", false, 0},
      {u"1,5", false, 0},
  };
  for (const Case& c : cases) {
    Currency v{};
    EXPECT_EQ(Currency::TryParse(c.Text, v), c.Ok) << StringToUtf8(c.Text);
    if (c.Ok) {
      EXPECT_EQ(v.Raw(), c.Raw) << StringToUtf8(c.Text);
    }
  }
  EXPECT_EQ(Currency::FromRaw(-5000).ToString(), u"-0.5");
  EXPECT_EQ(Currency::FromRaw(31416).ToString(), u"3.1416");
  EXPECT_EQ(Currency::FromRaw(1).ToString(), u"0.0001");
  EXPECT_EQ(Currency(12).ToString(), u"12");
  // The smallest raw value has no positive counterpart in Int64, so formatting cannot simply
  // negate it and print the digits.
  EXPECT_EQ(Currency::FromRaw(INT64_MIN).ToString(), u"-922337203685477.5808");
  EXPECT_EQ(Currency::FromRaw(15000).ToString(u','), u"1,5");
  EXPECT_EQ(Currency::Parse(u"1,5", u',').Raw(), 15000);
  EXPECT_THROW(Currency::Parse(u"x"), EConvertError);
}

// A double must not reach Currency through Currency(Integer), dropping its fraction.
static_assert(!std::is_convertible_v<double, Currency>);
// Scaling by 10000 can overflow an Int64, so it has to go through FromInt64, which raises in that
// case.
static_assert(!std::is_convertible_v<Int64, Currency>);
// Every 32-bit Integer still fits after scaling by 10000, so this conversion may stay implicit.
static_assert(std::is_convertible_v<Integer, Currency>);

// A product of raw values carries the scale twice and is divided by 10000 once; a quotient is
// scaled up before dividing. Both round to the nearest raw unit, with exact halves going to the
// even one.
TEST(CurrencyValue, ArithmeticRoundsHalfToEven) {
  auto C = [](Int64 raw) { return Currency::FromRaw(raw); };
  // 10001 * 10001 = 100020001, and divided by 10000 that is 10002.0001, which rounds to 10002.
  EXPECT_EQ((C(10001) * C(10001)).Raw(), 10002);  // 1.00020001
  EXPECT_EQ((C(1) * C(5000)).Raw(), 0);           // 0.00005
  // 3 * 5000 / 10000 = 1.5, a tie that goes to the even 2; the line above has 0.5, which goes to
  // 0.
  EXPECT_EQ((C(3) * C(5000)).Raw(), 2);           // 0.00015
  EXPECT_EQ((C(-3) * C(5000)).Raw(), -2);
  EXPECT_EQ((Currency(1) / Currency(3)).Raw(), 3333);
  // 20000 * 10000 / 30000 = 6666.67, which rounds to 6667.
  EXPECT_EQ((Currency(2) / Currency(3)).Raw(), 6667);
  EXPECT_EQ((Currency(-2) / Currency(3)).Raw(), -6667);
  EXPECT_EQ((Currency(7) + 1).Raw(), 80000);
  EXPECT_EQ(C(25000).Round(), 2);
  EXPECT_EQ(C(35000).Round(), 4);
  // -2.5001 lies just past the tie, so it rounds to the nearer -3 and not to the even -2.
  EXPECT_EQ(C(-25001).Round(), -3);
  EXPECT_EQ(Currency::FromDouble(0.00005).Raw(), 0);
  EXPECT_EQ(Currency::FromDouble(-1.5).Raw(), -15000);
  EXPECT_DOUBLE_EQ(C(12345).ToDouble(), 1.2345);
  EXPECT_THROW(Currency(1) / Currency(0), EZeroDivide);
  // Overflow raises different classes by operation: EIntOverflow for addition, EOverflow for
  // multiplication.
  EXPECT_THROW(C(INT64_MAX) + C(1), EIntOverflow);
  EXPECT_THROW(C(INT64_MAX) * Currency(2), EOverflow);
  EXPECT_THROW(Currency::FromDouble(std::nan("")), EInvalidOp);
  EXPECT_THROW(Currency::FromDouble(1e300), EInvalidOp);
  EXPECT_THROW(Currency::FromInt64(INT64_MAX), EOverflow);
  EXPECT_LT(C(-1), C(0));
}

}  // namespace
