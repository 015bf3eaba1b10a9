// Sets of small numbers as the bits of an integer, as recurrence works with
// them: bit d for day d of a month, bit m for month m, bit w for weekday w,
// bit n for the n-th weekday of a month.
#pragma once

#include <bit>
#include <cstdint>

namespace doket {

inline bool has(std::uint32_t bits, unsigned n) { return (bits >> n & 1U) != 0; }

constexpr std::uint32_t bit(unsigned n) { return std::uint32_t{1} << n; }

// The number of bits set. Where the target has an instruction for it
// (__POPCNT__), std::popcount is that instruction; without one it is a call
// into the compiler's library that costs more than the rest of a month's
// matching, and these shifts and adds, a few bits at a time, are cheaper.
inline unsigned count_bits(std::uint32_t bits) {
#ifdef __POPCNT__
  return static_cast<unsigned>(std::popcount(bits));
#else
  bits -= bits >> 1 & 0x55555555U;                          // pairs
  bits = (bits & 0x33333333U) + (bits >> 2 & 0x33333333U);  // fours
  bits = (bits + (bits >> 4)) & 0x0F0F0F0FU;                // bytes
  return (bits * 0x01010101U) >> 24;                        // their sum, in the top byte
#endif
}

// The same for 64 bits, which costs no more.
inline unsigned count_bits(std::uint64_t bits) {
#ifdef __POPCNT__
  return static_cast<unsigned>(std::popcount(bits));
#else
  bits -= bits >> 1 & 0x5555555555555555U;
  bits = (bits & 0x3333333333333333U) + (bits >> 2 & 0x3333333333333333U);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FU;
  return static_cast<unsigned>((bits * 0x0101010101010101U) >> 56);
#endif
}

// Calls visit(n) for each bit n set, lowest first; bits holds at most 32.
template <class Bits, class Visit>
void for_each_bit(Bits bits, Visit visit) {
  auto rest = static_cast<std::uint32_t>(bits);
  while (rest != 0) {
    visit(static_cast<unsigned>(std::countr_zero(rest)));
    rest &= rest - 1;
  }
}

}  // namespace doket
