// verificator's own code, run in-process from a fresh state.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "fuzz/in_process.h"

// Every header it includes is already in, so only its own code lands in the
// namespace, which keeps its names apart from the other programs'.
#include "kit/exits.h"
#include "kit/int16_input.h"
#include "kit/real6.h"
#include "kit/text_mode.h"
#include "verificator/raport.h"
#include "verificator/text_file.h"

namespace verificator_program {
#define main verificator_main
#include "verificator/verificator.cpp"
#undef main
}  // namespace verificator_program

using namespace verificator_program;

int run_verificator(int argc, char** argv) {
  nume.clear();
  prim_arg.clear();
  linie.clear();
  test = nt = total = numar = 0;
  media = media_verificata = real6{};
  asteptate = gasite = 0;
  try {
    verificator_main(argc, argv);
  } catch (const program_exit& e) {
    // A run ended by an error leaves its files to the process end; here they
    // must be closed by hand.
    if (punctaj >= 0) ::close(punctaj);
    punctaj = -1;
    fisier.close();
    inchide_raspunsul = nullptr;
    return e.status;
  }
  return 0;
}
