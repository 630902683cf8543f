// Whole medii runs on arbitrary medii.in: the answer is "NU" or solution lines,
// each a run of grades with one blank after each, ended by CR LF.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/in_process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_dir();
  write_file("medii.in", std::string(reinterpret_cast<const char*>(data), size));
  if (run_medii() != 0) std::abort();
  std::string out = read_file("medii.out");
  if (out == "NU\r\n") return 0;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find("\r\n", at);
    if (end == std::string::npos || end == at || out[end - 1] != ' ') std::abort();
    for (size_t i = at; i < end; ++i)
      if (out[i] != ' ' && (out[i] < '0' || out[i] > '9')) std::abort();
    at = end + 2;
  }
  return 0;
}
