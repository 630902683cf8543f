// banda's own code, run in-process from a fresh state.
#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <map>
#include <vector>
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

int run_banda() {
  nr_best = 999;
  nr = G1 = G2 = Gmax = N = 0;
  for (auto& w : obiect) w = 0;
  for (auto& level : explorate)
    for (auto& staircase : level) staircase.clear();
  for (auto& bits : nr_explorate) bits = 0;
  for (auto& rest : rest_usoare) rest = 0;
  for (auto& rest : rest_grele) rest = 0;
  try {
    return banda_main();
  } catch (const program_exit& e) {
    return e.status;
  }
}

long banda_states_kept() {
  long kept = 0;
  for (auto& level : explorate)
    for (auto& staircase : level) kept += static_cast<long>(staircase.size());
  return kept;
}
