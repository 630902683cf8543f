// concurs' own code, run in-process from a fresh state.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "fuzz/in_process.h"

// Every header it includes is already in, so only its own code lands in the
// namespace, which keeps its names apart from the other programs'.
#include "concurs/inegalitate.h"
#include "kit/exits.h"
#include "kit/int16_input.h"
#include "kit/real6.h"
#include "kit/text_mode.h"
#include "verificator/text_file.h"

namespace concurs_program {
#define main concurs_main
#include "concurs/concurs.cpp"
#undef main
}  // namespace concurs_program

using namespace concurs_program;

int run_concurs() {
  best_suma = 32767;
  P = N = folosite = 0;
  for (auto& e : best_E) e = echipa{};
  for (auto& e : E) e = echipa{};
  for (auto& s : elev) s = 0;
  for (auto& r : ramas) r = 0;
  sume_exacte = false;
  try {
    concurs_main();
  } catch (const program_exit& e) {
    return e.status;
  }
  return 0;
}
