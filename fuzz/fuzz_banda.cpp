// Whole banda runs on arbitrary banda.in: bad input ends with status 1 and no
// output; good input gives the plain search's answer wherever that is quick.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/in_process.h"
#include "tests/plain_searches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size), out;
  if (!run_solver(run_banda, "banda.in", "banda.out", in, out)) return 0;
  std::istringstream words(in);
  int N = 0, Gmax = 0;
  words >> N >> Gmax;
  std::vector<int16_t> weights(static_cast<size_t>(N));
  for (auto& w : weights) words >> w;
  int expected = plain::banda(weights, static_cast<int16_t>(Gmax), 200000);
  if (expected >= 0 && out != std::to_string(expected) + "\r\n") std::abort();
  return 0;
}
