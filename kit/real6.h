#pragma once
// real6: the checker's six-byte binary reals, bit for bit.
//
//   byte 0     exponent, bias 129; 0 means zero whatever the other bytes hold
//   bytes 1-4  the low 32 bits of the 39-bit fraction, least significant first
//   byte 5     bit 7 the sign, bits 6-0 the top 7 fraction bits
//
// value = (-1)^sign * 2^(e-129) * (1 + f/2^39). No infinities, NaNs or
// denormals. Every result is rounded the same way: the 40-bit significand gets
// a guard byte, 128 is added to it, and it is dropped (halfway away from zero).
#include <array>
#include <cstdint>
#include <string_view>

namespace kit {

struct real6 {
  std::array<uint8_t, 6> b{};
};

// The run-time error codes of the arithmetic.
enum : int { division_by_zero = 200, real6_overflow = 205, truncate_range = 207 };

// Thrown by the arithmetic with one of the codes above.
struct real6_fault {
  int code;
};

real6 real6_from_int(int32_t value);  // exact
real6 real6_add(real6 a, real6 b);    // throws real6_fault on overflow
real6 real6_div(real6 a, real6 b);    // throws on division by zero and overflow
bool real6_equal(real6 a, real6 b);
int32_t real6_trunc(real6 a);         // toward zero; throws when outside 32 bits
// The product, used by the text reader; false on overflow.
bool real6_mul(real6 a, real6 b, real6& product);

// A whole token in the real syntax ([sign] digits [. digits] [E exponent]);
// false when it is not valid in full or overflows.
bool real6_from_text(std::string_view token, real6& value);
// A whole token in the integer syntax ([sign] digits, or [sign] $ hex digits),
// within 32 bits; false otherwise.
bool int32_from_text(std::string_view token, int32_t& value);

}  // namespace kit
