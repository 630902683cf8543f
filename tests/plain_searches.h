#pragma once
// The team and band searches exactly as first written, without any cut: the
// references that the fast programs must match byte for byte.
#include <cstdint>
#include <string>
#include <vector>

namespace plain {

// concurs.out for these scores and P teams.
std::string concurs(const std::vector<int16_t>& scores, int P);

// banda.out's number, or -1 when the search needs more than `budget` calls;
// nr_best is where the search's best count starts (999 as written). Started
// just above a count, it finds that count if it is the least, and a smaller
// one if there is one.
int banda(const std::vector<int16_t>& weights, int16_t Gmax, long long budget = -1, int16_t nr_best = 999);

// How many calls of pune the search makes, stopping at `budget`.
long long banda_calls(const std::vector<int16_t>& weights, int16_t Gmax, long long budget);

}  // namespace plain
