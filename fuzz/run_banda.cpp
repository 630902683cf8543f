// banda's own code, run in-process from a fresh state.
#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <string>

#include "fuzz/in_process.h"

// Every header it includes is already in, so only its own code lands in the
// namespace, which keeps its names apart from the other programs'.
#include "kit/exits.h"
#include "kit/int16_input.h"
#include "kit/real6.h"
#include "kit/text_mode.h"
#include "verificator/text_file.h"

namespace banda_program {
#define main banda_main
#include "banda/banda.cpp"
#undef main
}  // namespace banda_program

using namespace banda_program;

void reset_banda() {
  nr_best = 999;
  nr = Gmax = N = 0;
  for (auto& w : obiect) w = 0;
  lung[0] = lung[1] = 0;
  for (auto& rest : rest_usoare) rest = 0;
  for (auto& rest : rest_grele) rest = 0;
  for (auto& rest : rest_mari) rest = 0;
  for (auto& least : cel_mai_mic_mare) least = 0;
}

int run_banda() {
  reset_banda();
  try {
    return banda_main();
  } catch (const program_exit& e) {
    return e.status;
  }
}

long banda_states_kept() {
  reset_banda();
  try {
    citire();
  } catch (const program_exit&) {
    return 0;
  }
  // pune_toate's passes, counting the states each keeps after each object.
  long kept = 0;
  for (int cate : latimi) {
    incepe(cate);
    for (int k = 0; k < N && lung[0] > 0; ++k) {
      pune(k);
      kept += lung[0] + lung[1];
    }
    if (lung[0] > 0) nr_best = std::min(nr_best, static_cast<int16_t>(nr + 2));
  }
  return kept;
}
