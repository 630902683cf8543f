// medii: the averages solver on printf/scanf-style file I/O.
// Reads the target average and nt from medii.in, writes every matching grade
// sequence to medii.out, or "NU" when there is none.
#include <cerrno>
#include <cstdio>

#include "kit/exits.h"
#include "kit/text_mode.h"
#include "medii/cautare.h"

FILE* f;  // medii.in
FILE* g;  // medii.out, text mode

void afiseaza(int k) {
  if (k < 3) return;
  for (int j = 1; j <= k; ++j) std::fprintf(g, "%d ", n[j]);
  std::fprintf(g, "\n");
  GASIT = 1;
}

int main() {
  f = kit::open_for_reading("medii.in");
  if (!f) kit::warn_if_unreadable("medii.in");
  g = kit::fopen_text("medii.out", "w+");
  if (!g) kit::fail_file("medii.out", "cannot create", errno);
  // A medii.in that cannot be opened reads like an empty one: media = nt = 0.
  if (f) std::fscanf(f, "%f %f", &media, &nt);
  cauta();
  if (!GASIT) std::fprintf(g, "NU\n");
  if (f) std::fclose(f);
  kit::close_written(g, "medii.out");
  return 0;
}
