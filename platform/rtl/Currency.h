// The platform's Currency: a 64-bit integer holding the value times 10,000 (four
// fixed decimals, range about +/-922,337,203,685,477.5807). Arithmetic is exact in
// the integer; multiplication and division round the last digit half to even, as
// the platform's floating-point unit does with its default rounding mode.
#pragma once

#include <cmath>
#include <compare>
#include <string_view>
#include <type_traits>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

struct Currency {
  static constexpr Int64 Scale = 10000;

  // Raw value: the amount times Scale. Public so streams can read and write the
  // 8 bytes the platform stores. Trivial (so it can sit in the variant's union):
  // `Currency c{}` is zero, `Currency c;` is uninitialised like any local number.
  Int64 FValue;

  Currency() = default;
  constexpr Currency(Integer V) : FValue(Int64(V) * Scale) {}
  // Whole amounts beyond the range raise EOverflow.
  static Currency FromInt64(Int64 V) {
    Currency c{};
    if (__builtin_mul_overflow(V, Scale, &c.FValue)) throw EOverflow(u"Floating point overflow");
    return c;
  }
  static constexpr Currency FromRaw(Int64 Raw) {
    Currency c{};
    c.FValue = Raw;
    return c;
  }
  // Rounds to the nearest 1/10000, half to even; NaN, infinities and values out of
  // range raise EInvalidOp as the platform's conversion does.
  static Currency FromDouble(double D) {
    double scaled = std::nearbyint(D * double(Scale));
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
      throw EInvalidOp(u"Invalid floating point operation");
    return FromRaw(Int64(scaled));
  }
  explicit Currency(double D) : FValue(FromDouble(D).FValue) {}
  // Only Integer converts implicitly: a double (or an Int64) would otherwise go
  // through Currency(Integer) and lose its fraction (or high bits) silently. Use
  // Currency(double), FromDouble or FromInt64.
  template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, Integer>)
  Currency(T) = delete;

  constexpr Int64 Raw() const { return FValue; }
  double ToDouble() const { return double(FValue) / double(Scale); }
  // Whole part, truncated toward zero / rounded half to even.
  constexpr Int64 Trunc() const { return FValue / Scale; }
  Int64 Round() const {
    Int64 q = FValue / Scale, r = FValue % Scale;
    Int64 twice = 2 * (r < 0 ? -r : r);
    if (twice > Scale || (twice == Scale && (q & 1))) q += (FValue < 0 ? -1 : 1);
    return q;
  }

  constexpr auto operator<=>(const Currency&) const = default;
  constexpr bool operator==(const Currency&) const = default;

  Currency operator-() const {
    if (FValue == INT64_MIN) throw EIntOverflow(u"Integer overflow");
    return FromRaw(-FValue);
  }
  friend Currency operator+(Currency A, Currency B) {
    Currency c{};
    if (__builtin_add_overflow(A.FValue, B.FValue, &c.FValue)) throw EIntOverflow(u"Integer overflow");
    return c;
  }
  friend Currency operator-(Currency A, Currency B) {
    Currency c{};
    if (__builtin_sub_overflow(A.FValue, B.FValue, &c.FValue)) throw EIntOverflow(u"Integer overflow");
    return c;
  }
  friend Currency operator*(Currency A, Currency B) {
    return FromScaled(static_cast<__int128>(A.FValue) * B.FValue, Scale);
  }
  friend Currency operator/(Currency A, Currency B) {
    if (B.FValue == 0) throw EZeroDivide(u"Floating point division by zero");
    return FromScaled(static_cast<__int128>(A.FValue) * Scale, B.FValue);
  }
  Currency& operator+=(Currency B) { return *this = *this + B; }
  Currency& operator-=(Currency B) { return *this = *this - B; }
  Currency& operator*=(Currency B) { return *this = *this * B; }
  Currency& operator/=(Currency B) { return *this = *this / B; }

  // Shortest text with up to four decimals ("12", "-0.5", "3.1416"); DecimalSep is
  // the separator to write.
  String ToString(Char DecimalSep = u'.') const {
    unsigned __int128 mag = FValue < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(FValue))
                                       : static_cast<unsigned __int128>(FValue);
    auto whole = static_cast<UInt64>(mag / Scale);
    auto frac = static_cast<unsigned>(mag % Scale);
    String s;
    do {
      s.insert(s.begin(), Char(u'0' + whole % 10));
      whole /= 10;
    } while (whole);
    if (FValue < 0) s.insert(s.begin(), u'-');
    if (frac) {
      s += DecimalSep;
      for (unsigned div = 1000; div && frac; div /= 10) {
        s += Char(u'0' + frac / div);
        frac %= div;
      }
    }
    return s;
  }
  // Parses [spaces][sign]digits[sep digits][(e|E)[sign]digits][spaces]. Digits past
  // the fourth decimal round half to even. False on any other text or when the value
  // is out of range.
  static bool TryParse(std::u16string_view S, Currency& Out, Char DecimalSep = u'.') {
    size_t i = 0, n = S.size();
    while (i < n && S[i] == u' ') ++i;
    while (n > i && S[n - 1] == u' ') --n;
    bool neg = false;
    if (i < n && (S[i] == u'+' || S[i] == u'-')) neg = S[i++] == u'-';
    // Mantissa digits as an exact decimal: value = digits * 10^exp10.
    unsigned __int128 digits = 0;
    int exp10 = 0, count = 0;
    bool any = false, dropped_nonzero = false;
    int dropped_first = -1;  // first digit dropped beyond precision, for rounding
    auto take = [&](Char c, bool after_sep) {
      any = true;
      if (count < 30) {
        digits = digits * 10 + unsigned(c - u'0');
        if (digits) ++count;
        if (after_sep) --exp10;
      } else {
        if (dropped_first < 0) dropped_first = c - u'0';
        else if (c != u'0') dropped_nonzero = true;
        if (!after_sep) ++exp10;
      }
    };
    while (i < n && S[i] >= u'0' && S[i] <= u'9') take(S[i++], false);
    if (i < n && S[i] == DecimalSep) {
      ++i;
      while (i < n && S[i] >= u'0' && S[i] <= u'9') take(S[i++], true);
    }
    if (!any) return false;
    if (i < n && (S[i] == u'e' || S[i] == u'E')) {
      ++i;
      bool eneg = false;
      if (i < n && (S[i] == u'+' || S[i] == u'-')) eneg = S[i++] == u'-';
      if (i >= n || S[i] < u'0' || S[i] > u'9') return false;
      int e = 0;
      while (i < n && S[i] >= u'0' && S[i] <= u'9') {
        if (e < 10000) e = e * 10 + (S[i] - u'0');
        ++i;
      }
      exp10 += eneg ? -e : e;
    }
    if (i != n) return false;
    // Bring to four decimals: raw = digits * 10^(exp10 + 4).
    int shift = exp10 + 4;
    unsigned __int128 raw = digits;
    if (shift > 0) {
      for (; shift > 0 && raw; --shift) {
        if (raw > static_cast<unsigned __int128>(UINT64_MAX)) return false;
        raw *= 10;
      }
      if (dropped_first > 0 || dropped_nonzero) {
        // digits were dropped only in the whole part: the value is too large anyway
        return false;
      }
    } else if (shift < 0) {
      int rest_first = dropped_first;
      bool rest_nonzero = dropped_nonzero;
      for (; shift < 0; ++shift) {
        int d = int(raw % 10);
        if (rest_first >= 0 && rest_first != 0) rest_nonzero = true;
        rest_first = d;
        raw /= 10;
        if (raw == 0 && shift < -40) {  // tiny: everything rounds to zero
          rest_first = 0;
          rest_nonzero = rest_nonzero || digits != 0;
          break;
        }
      }
      bool up = rest_first > 5 || (rest_first == 5 && (rest_nonzero || (raw & 1)));
      if (up) ++raw;
    } else if (dropped_first >= 0) {
      bool up = dropped_first > 5 || (dropped_first == 5 && (dropped_nonzero || (raw & 1)));
      if (up) ++raw;
    }
    unsigned __int128 limit = neg ? (static_cast<unsigned __int128>(INT64_MAX) + 1) : INT64_MAX;
    if (raw > limit) return false;
    Out.FValue = neg ? static_cast<Int64>(-static_cast<__int128>(raw)) : static_cast<Int64>(raw);
    return true;
  }
  // As TryParse; bad text raises EConvertError "'%s' is not a valid floating point value".
  static Currency Parse(std::u16string_view S, Char DecimalSep = u'.') {
    Currency c{};
    if (!TryParse(S, c, DecimalSep))
      throw EConvertError(u"'" + String(S) + u"' is not a valid floating point value");
    return c;
  }

 private:
  // Num / Den rounded half to even, range-checked.
  static Currency FromScaled(__int128 Num, __int128 Den) {
    __int128 q = Num / Den, r = Num % Den;
    __int128 ar = r < 0 ? -r : r, ad = Den < 0 ? -Den : Den;
    if (2 * ar > ad || (2 * ar == ad && (q & 1))) q += ((Num < 0) != (Den < 0)) ? -1 : 1;
    if (q > INT64_MAX || q < INT64_MIN) throw EOverflow(u"Floating point overflow");
    return FromRaw(static_cast<Int64>(q));
  }
};
static_assert(sizeof(Currency) == 8);
static_assert(std::is_trivial_v<Currency>);
