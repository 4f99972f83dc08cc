// The platform's sets: `set of E` as TSet<E>, a bit set over an enumeration or a
// small integral range (element values 0 .. Bits-1, at most 256 elements).
//
// Layout: bit i of the set is bit (i mod 8) of byte (i div 8), as the platform lays
// out a set in memory, so the first bytes of a TSet are the set's ordinal value that
// RTTI reads (sets of up to 32 elements travel as 32-bit masks, see ToMask/FromMask).
// Values outside 0 .. Bits-1 are never members: Include ignores them and Contains
// answers false (a WideChar above 255 is not in a set of characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>

#include "platform/rtl/System.h"

namespace zel_detail {
// Default capacity of a set over T: 256 for one-byte element types and characters
// (sets of characters), 64 for enumerations and other integral types. A set over a
// larger enumeration names its capacity: TSet<TBig, 128>.
template <class T>
constexpr std::size_t DefaultSetBits() {
  if constexpr (sizeof(T) == 1 || std::is_same_v<T, char16_t>)
    return 256;
  else
    return 64;
}
}  // namespace zel_detail

template <class E, std::size_t Bits = zel_detail::DefaultSetBits<E>()>
class TSet {
  static_assert(std::is_enum_v<E> || std::is_integral_v<E>, "TSet needs an enumeration or an integral type");
  static_assert(Bits > 0 && Bits <= 256, "a set has at most 256 elements");
  static constexpr std::size_t Words = (Bits + 63) / 64;

  static constexpr bool InRange(E V) {
    if constexpr (std::is_enum_v<E>) {
      using U = std::underlying_type_t<E>;
      if constexpr (std::is_signed_v<U>)
        if (static_cast<U>(V) < 0) return false;
      return static_cast<std::uint64_t>(static_cast<U>(V)) < Bits;
    } else {
      if constexpr (std::is_signed_v<E>)
        if (V < 0) return false;
      return static_cast<std::uint64_t>(V) < Bits;
    }
  }
  // The element's value, widened; values beyond long long (only possible for
  // 64-bit unsigned elements) count as above the capacity.
  static constexpr long long Wide(E V) {
    if constexpr (std::is_enum_v<E>) {
      using U = std::underlying_type_t<E>;
      if constexpr (std::is_unsigned_v<U> && sizeof(U) == 8)
        return static_cast<U>(V) > static_cast<U>(Bits) ? static_cast<long long>(Bits)
                                                        : static_cast<long long>(V);
      else
        return static_cast<long long>(static_cast<U>(V));
    } else if constexpr (std::is_unsigned_v<E> && sizeof(E) == 8) {
      return V > Bits ? static_cast<long long>(Bits) : static_cast<long long>(V);
    } else {
      return static_cast<long long>(V);
    }
  }
  static constexpr std::size_t Ord(E V) {
    if constexpr (std::is_enum_v<E>)
      return static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(V));
    else
      return static_cast<std::size_t>(V);
  }

 public:
  using element_type = E;
  static constexpr std::size_t Capacity = Bits;

  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E e : Items) Include(e);
  }
  // [Lo..Hi], cut to the set's capacity.
  static constexpr TSet Range(E Lo, E Hi) {
    TSet s;
    long long lo = Wide(Lo), hi = Wide(Hi);
    if (lo < 0) lo = 0;
    if (hi >= static_cast<long long>(Bits)) hi = static_cast<long long>(Bits) - 1;
    for (long long i = lo; i <= hi; ++i) s.FBits[i / 64] |= std::uint64_t(1) << (i % 64);
    return s;
  }

  constexpr TSet& Include(E V) {
    if (InRange(V)) FBits[Ord(V) / 64] |= std::uint64_t(1) << (Ord(V) % 64);
    return *this;
  }
  constexpr TSet& Exclude(E V) {
    if (InRange(V)) FBits[Ord(V) / 64] &= ~(std::uint64_t(1) << (Ord(V) % 64));
    return *this;
  }
  constexpr bool Contains(E V) const {
    return InRange(V) && ((FBits[Ord(V) / 64] >> (Ord(V) % 64)) & 1) != 0;
  }
  constexpr bool Empty() const {
    for (auto w : FBits)
      if (w) return false;
    return true;
  }
  constexpr std::size_t Count() const {
    std::size_t n = 0;
    for (auto w : FBits) n += static_cast<std::size_t>(__builtin_popcountll(w));
    return n;
  }
  constexpr void Clear() {
    for (auto& w : FBits) w = 0;
  }

  // The low 32 elements as the platform's 32-bit set value (RTTI, streams).
  constexpr Cardinal ToMask() const { return static_cast<Cardinal>(FBits[0] & 0xFFFFFFFFu); }
  static constexpr TSet FromMask(Cardinal Mask) {
    TSet s;
    s.FBits[0] = Mask;
    if constexpr (Bits < 32) s.FBits[0] &= (std::uint64_t(1) << Bits) - 1;
    return s;
  }

  constexpr TSet operator+(const TSet& O) const {
    TSet r;
    for (std::size_t i = 0; i < Words; ++i) r.FBits[i] = FBits[i] | O.FBits[i];
    return r;
  }
  constexpr TSet operator-(const TSet& O) const {
    TSet r;
    for (std::size_t i = 0; i < Words; ++i) r.FBits[i] = FBits[i] & ~O.FBits[i];
    return r;
  }
  constexpr TSet operator*(const TSet& O) const {
    TSet r;
    for (std::size_t i = 0; i < Words; ++i) r.FBits[i] = FBits[i] & O.FBits[i];
    return r;
  }
  constexpr TSet& operator+=(const TSet& O) { return *this = *this + O; }
  constexpr TSet& operator-=(const TSet& O) { return *this = *this - O; }
  constexpr TSet& operator*=(const TSet& O) { return *this = *this * O; }
  constexpr bool operator==(const TSet&) const = default;
  // Subset and superset, as the platform's <= and >= on sets.
  constexpr bool operator<=(const TSet& O) const { return (*this - O).Empty(); }
  constexpr bool operator>=(const TSet& O) const { return O <= *this; }

  // Ascending iteration over the members.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = E;
    using difference_type = std::ptrdiff_t;
    using pointer = const E*;
    using reference = E;
    constexpr iterator() = default;
    constexpr E operator*() const { return static_cast<E>(FPos); }
    constexpr iterator& operator++() {
      FPos = FSet->NextFrom(FPos + 1);
      return *this;
    }
    constexpr iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    constexpr bool operator==(const iterator& O) const { return FPos == O.FPos; }

   private:
    friend class TSet;
    constexpr iterator(const TSet* S, std::size_t P) : FSet(S), FPos(P) {}
    const TSet* FSet = nullptr;
    std::size_t FPos = Bits;
  };
  constexpr iterator begin() const { return iterator(this, NextFrom(0)); }
  constexpr iterator end() const { return iterator(this, Bits); }

  // Raw storage, Words 64-bit words; byte order as the platform's set layout.
  constexpr const std::uint64_t* Data() const { return FBits; }
  constexpr std::uint64_t* Data() { return FBits; }

 private:
  constexpr std::size_t NextFrom(std::size_t P) const {
    while (P < Bits) {
      std::uint64_t w = FBits[P / 64] >> (P % 64);
      if (w) return P + static_cast<std::size_t>(__builtin_ctzll(w));
      P = (P / 64 + 1) * 64;
    }
    return Bits;
  }
  std::uint64_t FBits[Words] = {};
};

template <class T>
struct IsTSet : std::false_type {};
template <class E, std::size_t Bits>
struct IsTSet<TSet<E, Bits>> : std::true_type {};
