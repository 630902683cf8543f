// medii's own code (its front end and the shared search), run in-process.
#include <cerrno>
#include <cstdio>

#include "fuzz/in_process.h"

#define main medii_main
#include "medii/medii.cpp"
#undef main

int run_medii() {
  media = nt = 0;
  for (auto& g : n) g = 0;
  GASIT = 0;
  f = g = nullptr;
  try {
    return medii_main();
  } catch (const program_exit& e) {
    if (f) std::fclose(f);
    return e.status;
  }
}
