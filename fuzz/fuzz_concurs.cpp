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
  enter_scratch_dir();
  std::string in(reinterpret_cast<const char*>(data), size);
  write_file("concurs.in", in);
  std::remove("concurs.out");
  int status;
  {
    quiet_fd messages(2);
    status = run_concurs();
  }
  std::string out = read_file("concurs.out");
  if (status != 0) {
    if (status != 1 || !out.empty()) std::abort();
    return 0;
  }
  std::istringstream words(in);
  int N = 0, P = 0;
  words >> N >> P;
  std::vector<int16_t> scores(static_cast<size_t>(N));
  for (auto& s : scores) words >> s;
  if (std::pow(P, N) <= 1e5 && out != plain::concurs(scores, P)) std::abort();
  return 0;
}
