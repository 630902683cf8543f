// real6: the listed cases bit for bit, and random same-sign sums, quotients and
// integers checked against exact arithmetic (nearest, halfway away from zero).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "kit/real6.h"

namespace {

using kit::real6;
using u128 = unsigned __int128;

real6 make(bool neg, int e, uint64_t sig) {  // sig: 40 bits with the leading 1
  real6 x;
  x.b[0] = static_cast<uint8_t>(e);
  for (int i = 1; i <= 4; ++i) x.b[i] = static_cast<uint8_t>(sig >> (8 * (i - 1)));
  x.b[5] = static_cast<uint8_t>(((sig >> 32) & 0x7F) | (neg ? 0x80 : 0));
  return x;
}

std::string hex(real6 x) {
  std::string s;
  char byte[4];
  for (uint8_t b : x.b) std::snprintf(byte, sizeof byte, "%02X ", b), s += byte;
  return s;
}

real6 text(const char* t) {
  real6 x;
  EXPECT_TRUE(kit::real6_from_text(t, x)) << t;
  return x;
}

real6 from(int32_t v) { return kit::real6_from_int(v); }
real6 pow2(int p) { return make(false, 129 + p, uint64_t(1) << 39); }

int fault_of(auto operation) {
  try {
    operation();
  } catch (const kit::real6_fault& f) {
    return f.code;
  }
  return 0;
}

TEST(Real6, LayoutOfSmallIntegers) {
  EXPECT_EQ(hex(from(1)), "81 00 00 00 00 00 ");
  EXPECT_EQ(hex(from(4)), "83 00 00 00 00 00 ");
  EXPECT_EQ(hex(from(-3)), "82 00 00 00 00 C0 ");
  EXPECT_EQ(hex(from(0)), "00 00 00 00 00 00 ");
  EXPECT_EQ(hex(from(INT32_MIN)), "A0 00 00 00 00 80 ");
}

TEST(Real6, OneThirdRoundsItsLastByteUp) {
  EXPECT_EQ(hex(kit::real6_div(from(1), from(3))), "7F AB AA AA AA 2A ");
}

TEST(Real6, AveragesOfTheChecker) {
  EXPECT_TRUE(kit::real6_equal(kit::real6_div(from(252), from(9)), from(28)));
  real6 average = kit::real6_div(kit::real6_add(from(28), from(10)), from(4));
  EXPECT_EQ(hex(average), hex(text("9.5")));
  EXPECT_TRUE(kit::real6_equal(average, text("9.5")));
}

TEST(Real6, AdditionAtTheEdgeOfTheSignificand) {
  real6 one = from(1);
  // 2^-40 is exactly half a unit: away from zero. 2^-41 is too far to count.
  EXPECT_EQ(hex(kit::real6_add(one, pow2(-40))), hex(make(false, 129, (uint64_t(1) << 39) | 1)));
  EXPECT_EQ(hex(kit::real6_add(one, pow2(-41))), hex(one));
  EXPECT_EQ(hex(kit::real6_add(pow2(-41), one)), hex(one));
  EXPECT_EQ(hex(kit::real6_add(from(5), from(-5))), hex(from(0)));
  EXPECT_EQ(hex(kit::real6_add(from(5), from(-7))), hex(from(-2)));
  EXPECT_EQ(hex(kit::real6_add(from(-7), from(5))), hex(from(-2)));
}

TEST(Real6, EqualityLooksAtSignAndExponentFirst) {
  real6 junk_zero;
  junk_zero.b = {0, 1, 2, 3, 4, 5};
  real6 negative_zero;
  negative_zero.b = {0, 0, 0, 0, 0, 0x80};
  EXPECT_TRUE(kit::real6_equal(text("0"), from(0)));
  EXPECT_TRUE(kit::real6_equal(junk_zero, from(0)));
  EXPECT_FALSE(kit::real6_equal(negative_zero, from(0)));
  EXPECT_FALSE(kit::real6_equal(from(1), from(-1)));
  EXPECT_FALSE(kit::real6_equal(from(3), from(5)));
}

TEST(Real6, Truncation) {
  struct {
    real6 value;
    int32_t whole;
  } cases[] = {{text("2.5"), 2},      {text("4.999"), 4},
               {text("-2.5"), -2},    {kit::real6_div(from(45), from(18)), 2},
               {text("0.75"), 0},     {from(0), 0},
               {from(INT32_MAX), INT32_MAX}, {from(INT32_MIN), INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(kit::real6_trunc(c.value), c.whole) << hex(c.value);
  EXPECT_EQ(fault_of([] { kit::real6_trunc(pow2(31)); }), 207);
  EXPECT_EQ(fault_of([] { kit::real6_trunc(pow2(40)); }), 207);
}

TEST(Real6, ArithmeticErrors) {
  real6 largest = make(false, 255, (uint64_t(1) << 40) - 1);
  EXPECT_EQ(fault_of([] { kit::real6_div(from(1), from(0)); }), 200);
  EXPECT_EQ(fault_of([] { kit::real6_div(from(0), from(0)); }), 200);
  EXPECT_EQ(fault_of([&] { kit::real6_add(largest, largest); }), 205);
  EXPECT_EQ(fault_of([&] { kit::real6_div(largest, text("0.5")); }), 205);
  EXPECT_EQ(hex(kit::real6_div(pow2(-128), from(4))), hex(from(0)));  // underflow: zero
}

TEST(Real6, TextThatReads) {
  struct {
    const char* token;
    real6 value;
  } cases[] = {
      {"5.", from(5)},        {".5", pow2(-1)},      {"+9.5", kit::real6_div(from(19), from(2))},
      {"2.5e-1", pow2(-2)},   {"1e-39", from(0)},    {".", from(0)},
      {"-.", from(0)},        {"-0", from(0)},       {"-12", from(-12)},
      {"1E$A", make(false, 129 + 33, 0x9502F90000ull)},  // 10^10 = 0x2540BE400
      {"0.1", make(false, 125, 0xCCCCCCCCCDull)},  // nearest to 1/10
      {"7.75", kit::real6_div(from(31), from(4))},
      {"1e10", make(false, 129 + 33, 0x9502F90000ull)},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(text(c.token)), hex(c.value)) << c.token;
  EXPECT_EQ(hex(text("0.1e-38")), hex(from(0)));  // far below the smallest real: zero, no error
}

TEST(Real6, TextThatDoesNot) {
  for (const char* token : {"1e39", "1e64", "-", "+", "9.5x", "", "e5", "1e", "1e+", "--1", "1.2.3",
                            "$10", "1e99", "1e38x", "0.00000000000000000000001e-63"}) {
    real6 x;
    EXPECT_FALSE(kit::real6_from_text(token, x)) << token;
  }
  real6 x;
  EXPECT_FALSE(kit::real6_from_text(std::string(40, '9'), x));  // 10^40: overflow
  EXPECT_TRUE(kit::real6_from_text("1e38", x));
}

TEST(Real6, IntegerTokens) {
  struct {
    const char* token;
    bool valid;
    int32_t value;
  } cases[] = {{"10", true, 10},          {"-7", true, -7},
               {"+7", true, 7},           {"$1F", true, 31},
               {"$ff", true, 255},        {"-$10", true, -16},
               {"$FFFFFFFF", true, -1},   {"2147483647", true, INT32_MAX},
               {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
               {"$100000000", false, 0},  {"", false, 0},
               {"-", false, 0},           {"$", false, 0},
               {"9.5", false, 0},         {"1x", false, 0},
               {" 1", false, 0},          {"0x10", false, 0}};
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(kit::int32_from_text(c.token, v), c.valid) << c.token;
    if (c.valid) {
      EXPECT_EQ(v, c.value) << c.token;
    }
  }
}

// The real6 nearest to num / den * 2^p (num, den > 0), halfway away from zero,
// computed with plain integer division.
real6 nearest(u128 num, u128 den, int p, bool neg) {
  auto at = [&](int s) {  // floor(num * 2^s / den) and whether a remainder is left
    u128 n = s >= 0 ? num << s : num, d = s >= 0 ? den : den << -s;
    return std::pair<u128, u128>{n / d, n % d};
  };
  int s = 0;
  while (at(s).first >= (u128(1) << 40)) --s;
  while (at(s).first < (u128(1) << 39)) ++s;
  auto [q, r] = at(s);
  u128 d = s >= 0 ? den : den << -s;
  if (2 * r >= d) ++q;
  int e = 129 + 39 + p - s;
  if (q >> 40) q >>= 1, ++e;
  return make(neg, e, static_cast<uint64_t>(q));
}

struct parts {
  int e;
  uint64_t sig;
};
parts split(real6 x) {
  uint64_t f = 0;
  for (int i = 4; i >= 1; --i) f = f << 8 | x.b[i];
  return {x.b[0], uint64_t(1) << 39 | uint64_t(x.b[5] & 0x7F) << 32 | f};
}

TEST(Real6, RandomSameSignSumsQuotientsAndIntegersAreNearest) {
  std::mt19937_64 rng(20261222);
  auto random_real = [&](int e_low, int e_high, bool neg) {
    uint64_t sig = (rng() & ((uint64_t(1) << 39) - 1)) | uint64_t(1) << 39;
    if (rng() % 4 == 0) sig |= 0xFF;  // near-halfway bit patterns
    if (rng() % 4 == 0) sig &= ~uint64_t(0xFFFF);
    return make(neg, e_low + static_cast<int>(rng() % (e_high - e_low + 1)), sig);
  };
  for (int i = 0; i < 200000; ++i) {
    bool neg = rng() % 2;
    real6 a = random_real(80, 180, neg);
    int d = static_cast<int>(rng() % 46);
    real6 b = make(neg, std::max(1, a.b[0] - d), split(random_real(1, 1, neg)).sig);
    if (rng() % 2) std::swap(a, b);
    parts x = split(a), y = split(b);
    int low = std::min(x.e, y.e);
    u128 sum = (u128(x.sig) << (x.e - low)) + (u128(y.sig) << (y.e - low));
    ASSERT_EQ(hex(kit::real6_add(a, b)), hex(nearest(sum, 1, low - 129 - 39, neg)))
        << hex(a) << "+ " << hex(b);

    real6 c = random_real(1, 255, rng() % 2), e = random_real(100, 160, rng() % 2);
    parts p = split(c), q = split(e);
    bool qneg = (c.b[5] ^ e.b[5]) & 0x80;
    real6 expected = nearest(p.sig, q.sig, p.e - q.e, qneg);
    if (p.e - q.e + 129 >= 2 && p.e - q.e + 129 <= 254) {  // no overflow, no underflow
      ASSERT_EQ(hex(kit::real6_div(c, e)), hex(expected)) << hex(c) << "/ " << hex(e);
    }

    int32_t v = static_cast<int32_t>(rng() >> (rng() % 33));
    if (v != 0) {
      ASSERT_EQ(hex(from(v)), hex(nearest(v < 0 ? 0u - uint32_t(v) : uint32_t(v), 1, 0, v < 0)));
    }
  }
}

}  // namespace
