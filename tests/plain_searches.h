#pragma once
// The team and band searches exactly as first written, without any cut: the
// references that the fast programs must match byte for byte.
#include <cstdint>
#include <string>
#include <vector>

namespace plain {

// concurs.out for these scores and P teams.
std::string concurs(const std::vector<int16_t>& scores, int P);

// banda.out's number, or -1 when the search needs more than `budget` calls.
int banda(const std::vector<int16_t>& weights, int16_t Gmax, long long budget = -1);

// How many calls of pune the search makes, stopping at `budget`.
long long banda_calls(const std::vector<int16_t>& weights, int16_t Gmax, long long budget);

}  // namespace plain
