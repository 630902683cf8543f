// Whole checker runs. The input holds medii.in, medii.out and 3.OK, split at
// the first two bytes 0xFF; a run either records exactly one line of points
// and ends with status 0, or reports a run-time error and records nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/in_process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_dir();
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t a = all.find('\xff'), b = a == std::string::npos ? a : all.find('\xff', a + 1);
  write_file("medii.in", all.substr(0, a));
  if (a != std::string::npos) write_file("medii.out", all.substr(a + 1, b == std::string::npos ? b : b - a - 1));
  if (b != std::string::npos) write_file("3.OK", all.substr(b + 1));
  write_file("PUNCTAJ.TXT", "");
  char prog[] = "verificator", test[] = "3", name[] = "ana";
  char* argv[] = {prog, test, name, nullptr};
  int status;
  {
    quiet_fd console(1);
    status = run_verificator(3, argv);
  }
  std::string score = read_file("PUNCTAJ.TXT");
  bool recorded = score.size() == 3 && score[0] >= '0' && score[0] <= '5' && score.substr(1) == "\r\n";
  if (status == 0 ? !recorded : !score.empty()) std::abort();
  std::remove("medii.out");
  std::remove("3.OK");
  return 0;
}
