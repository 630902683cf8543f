// Whole concurs runs on arbitrary concurs.in: bad input ends with status 1
// and no output; good input, where the plain search is quick, gives its bytes.
#include <cmath>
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
  if (!run_solver(run_concurs, "concurs.in", "concurs.out", in, out)) return 0;
  std::istringstream words(in);
  int N = 0, P = 0;
  words >> N >> P;
  std::vector<int16_t> scores(static_cast<size_t>(N));
  for (auto& s : scores) words >> s;
  if (std::pow(P, N) <= 1e5 && out != plain::concurs(scores, P)) std::abort();
  return 0;
}
