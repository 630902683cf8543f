#pragma once
// The unevenness of a split in the problem's 16-bit arithmetic, shared by
// concurs and its checker so that both compute it alike.
#include <cstdint>

inline int16_t Abs(int16_t x) { return x < 0 ? static_cast<int16_t>(-x) : x; }

// The sum over every pair of the P team totals G of their difference, each step
// in 16 bits (so Abs(-32768) stays -32768).
inline int16_t inegalitate(const int16_t* G, int P) {
  int16_t suma = 0;
  for (int i = 0; i < P; ++i)
    for (int j = i + 1; j < P; ++j) suma = static_cast<int16_t>(suma + Abs(static_cast<int16_t>(G[i] - G[j])));
  return suma;
}
