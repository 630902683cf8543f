#include "kit/real6.h"

namespace kit {

namespace {

// A real6 taken apart. sig is the 40-bit significand with its implicit 1 in bit 39.
struct parts {
  bool neg;
  int e;
  uint64_t sig;
};

constexpr uint64_t top48 = uint64_t(1) << 47;

parts unpack(real6 x) {
  uint64_t f = uint64_t(x.b[5] & 0x7F) << 32 | uint64_t(x.b[4]) << 24 | uint64_t(x.b[3]) << 16 |
               uint64_t(x.b[2]) << 8 | x.b[1];
  return {(x.b[5] & 0x80) != 0, x.b[0], uint64_t(1) << 39 | f};
}

real6 pack(bool neg, int e, uint64_t sig) {
  real6 x;
  x.b[0] = static_cast<uint8_t>(e);
  for (int i = 1; i <= 4; ++i) x.b[i] = static_cast<uint8_t>(sig >> (8 * (i - 1)));
  x.b[5] = static_cast<uint8_t>(((sig >> 32) & 0x7F) | (neg ? 0x80 : 0));
  return x;
}

bool is_zero(real6 x) { return x.b[0] == 0; }

// The shared rounding. m48 is the magnitude as 40 significand bits over a guard
// byte, leading 1 in bit 47. False on overflow; an exponent below 1 gives zero.
bool round_into(bool neg, int e, uint64_t m48, real6& out) {
  m48 += 128;
  if (m48 >> 48) {
    m48 >>= 1;
    ++e;
  }
  if (e > 255) return false;
  out = e < 1 ? real6{} : pack(neg, e, m48 >> 8);
  return true;
}

bool add(real6 a, real6 b, real6& out) {
  if (is_zero(b)) return out = a, true;
  if (is_zero(a)) return out = b, true;
  // The operand with the smaller exponent is aligned (the first one on a tie).
  bool align_a = a.b[0] <= b.b[0];
  real6 other = align_a ? b : a;
  parts big = unpack(other), small = unpack(align_a ? a : b);
  int d = big.e - small.e;
  if (d >= 41) return out = other, true;
  uint64_t mb = big.sig << 8;
  uint64_t ms = (small.sig << 8) >> d;  // bits past the guard byte are dropped
  int e = big.e;
  if (big.neg == small.neg) {
    uint64_t sum = mb + ms;
    if (sum >> 48) {
      sum >>= 1;
      ++e;
    }
    return round_into(big.neg, e, sum, out);
  }
  bool neg = mb >= ms ? big.neg : small.neg;
  uint64_t diff = mb >= ms ? mb - ms : ms - mb;
  if (diff == 0) return out = real6{}, true;
  while (!(diff & top48)) {
    diff <<= 1;
    if (--e == 0) return out = real6{}, true;
  }
  return round_into(neg, e, diff, out);
}

enum class outcome { ok, by_zero, overflow };

outcome divide(real6 a, real6 b, real6& out) {
  if (is_zero(b)) return outcome::by_zero;
  if (is_zero(a)) return out = real6{}, outcome::ok;
  parts x = unpack(a), y = unpack(b);
  // Restoring long division: 42 exact quotient bits, the first worth 2^0.
  uint64_t rest = x.sig, q = 0;
  for (int i = 0; i < 42; ++i) {
    q <<= 1;
    if (rest >= y.sig) {
      rest -= y.sig;
      q |= 1;
    }
    rest <<= 1;
  }
  int e = x.e - y.e + 129;
  if (!(q >> 41)) {
    q <<= 1;
    --e;
  }
  // The bit after the 40-bit significand decides the rounding: it becomes the
  // top of the guard byte.
  uint64_t m48 = (q >> 2) << 8 | ((q >> 1) & 1) << 7;
  return round_into(x.neg != y.neg, e, m48, out) ? outcome::ok : outcome::overflow;
}

// Ten times x, formed as m + m/4 with the two bits shifted out of m/4 in the
// guard byte, exponent raised by 3; the sum is exact before the rounding.
bool times_ten(real6 x, real6& out) {
  if (is_zero(x)) return out = real6{}, true;
  parts p = unpack(x);
  uint64_t m48 = p.sig << 8;
  uint64_t sum = m48 + (m48 >> 2);
  int e = p.e + 3;
  if (sum >> 48) {
    sum >>= 1;
    ++e;
  }
  return round_into(p.neg, e, sum, out);
}

// The real6 nearest to 10^(4j), for j = 0..9 (10^36 < 2^120 fits in 128 bits).
real6 ten_to_four_times(int j) {
  unsigned __int128 v = 1;
  for (int i = 0; i < 4 * j; ++i) v *= 10;
  int pos = 127;
  while (!((v >> pos) & 1)) --pos;
  uint64_t sig;
  if (pos <= 39) {
    sig = static_cast<uint64_t>(v) << (39 - pos);
  } else {
    sig = static_cast<uint64_t>(v >> (pos - 39));
    if ((v >> (pos - 40)) & 1) ++sig;  // nearest; halfway away from zero
    if (sig >> 40) {
      sig >>= 1;
      ++pos;
    }
  }
  return pack(false, 129 + pos, sig);
}

// 10^n for 0 <= n <= 38: a power 10^(4j) from the table, then times ten n mod 4 times.
real6 power_of_ten(int n) {
  real6 p = ten_to_four_times(n / 4);
  for (int i = 0; i < n % 4; ++i) times_ten(p, p);  // stays below 10^39: no overflow
  return p;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace {

// The place of a nonzero value's highest bit. Not std::countl_zero: judges
// build the checker's single source with their own flags, C++17 among them.
int highest_bit(uint32_t value) {
  int pos = 0;
  while (value >>= 1) ++pos;
  return pos;
}

}  // namespace

real6 real6_from_int(int32_t value) {
  if (value == 0) return real6{};
  uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  int pos = highest_bit(mag);
  mag <<= 31 - pos;
  return pack(value < 0, 129 + pos, uint64_t(mag) << 8);
}

real6 real6_add(real6 a, real6 b) {
  real6 sum;
  if (!add(a, b, sum)) throw real6_fault{real6_overflow};
  return sum;
}

real6 real6_div(real6 a, real6 b) {
  real6 q;
  switch (divide(a, b, q)) {
    case outcome::by_zero: throw real6_fault{division_by_zero};
    case outcome::overflow: throw real6_fault{real6_overflow};
    case outcome::ok: break;
  }
  return q;
}

bool real6_mul(real6 a, real6 b, real6& product) {
  if (is_zero(a) || is_zero(b)) return product = real6{}, true;
  parts x = unpack(a), y = unpack(b);
  unsigned __int128 p = static_cast<unsigned __int128>(x.sig) * y.sig;  // 79 or 80 bits
  int e = x.e + y.e - 129;
  uint64_t m48;
  if (p >> 79) {  // the significands' product is 2 or more
    m48 = static_cast<uint64_t>(p >> 32);
    ++e;
  } else {
    m48 = static_cast<uint64_t>(p >> 31);
  }
  return round_into(x.neg != y.neg, e, m48, product);
}

bool real6_equal(real6 a, real6 b) {
  if ((a.b[5] ^ b.b[5]) & 0x80) return false;
  if (is_zero(a) && is_zero(b)) return true;
  return a.b == b.b;
}

int32_t real6_trunc(real6 a) {
  if (a.b[0] < 129) return 0;  // magnitude below 1, zero included
  parts p = unpack(a);
  int whole_bits = p.e - 128;
  if (whole_bits > 32) throw real6_fault{truncate_range};
  int64_t mag = static_cast<int64_t>(p.sig >> (40 - whole_bits));
  int64_t value = p.neg ? -mag : mag;
  if (value < INT32_MIN || value > INT32_MAX) throw real6_fault{truncate_range};
  return static_cast<int32_t>(value);
}

bool int32_from_text(std::string_view t, int32_t& value) {
  size_t i = 0;
  bool minus = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';
  bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  if (i == t.size()) return false;
  uint64_t mag = 0;
  for (; i < t.size(); ++i) {
    int d = hex ? hex_value(t[i]) : is_digit(t[i]) ? t[i] - '0' : -1;
    if (d < 0) return false;
    mag = mag * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (mag > 0xFFFFFFFFu) return false;
  }
  if (hex) {
    uint32_t bits = static_cast<uint32_t>(mag);
    value = static_cast<int32_t>(minus ? 0u - bits : bits);
    return true;
  }
  if (mag > (minus ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1)) return false;
  value = static_cast<int32_t>(minus ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag));
  return true;
}

bool real6_from_text(std::string_view t, real6& value) {
  size_t i = 0;
  bool minus = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';

  real6 acc{};
  auto take_digits = [&](int& count) {
    for (; i < t.size() && is_digit(t[i]); ++i, ++count)
      if (!times_ten(acc, acc) || !add(acc, real6_from_int(t[i] - '0'), acc)) return false;
    return true;
  };
  int whole_digits = 0, fraction_digits = 0;
  if (!take_digits(whole_digits)) return false;
  bool point = i < t.size() && t[i] == '.';
  if (point) {
    ++i;
    if (!take_digits(fraction_digits)) return false;
  }
  if (whole_digits == 0 && !point) return false;

  int32_t exponent = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    if (!int32_from_text(t.substr(i + 1), exponent) || exponent < -63 || exponent > 63)
      return false;
    i = t.size();
  }
  if (i != t.size()) return false;

  int n = exponent - fraction_digits;
  if (n < -36) {
    divide(acc, power_of_ten(36), acc);  // cannot overflow: the divisor is above 1
    n += 36;
  }
  if (n < -38 || n > 38) return false;
  if (n < 0)
    divide(acc, power_of_ten(-n), acc);
  else if (!real6_mul(acc, power_of_ten(n), acc))
    return false;
  if (minus && !is_zero(acc)) acc.b[5] |= 0x80;
  value = acc;
  return true;
}

}  // namespace kit
