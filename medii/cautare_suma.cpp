// The search as notesuma runs it: the same sequences in the same order, with
// the sum of the grades kept up to date on the way down instead of recomputed.
#include "medii/cautare.h"

float media, nt;
int16_t n[12];
int16_t GASIT;
float s;  // the sum of n[1..k]; exact, so always equal to the recomputed sum

float media_calculata(int k) {
  if (k <= 2) return 0;
  float mn = static_cast<float>(static_cast<double>(s) / k);
  double mc = (static_cast<double>(nt) + static_cast<double>(mn) * 3.0) / 4.0;
  return static_cast<float>(mc);
}

void calculeaza(int k) {
  if (k >= 11) return;
  for (int16_t i = n[k - 1]; i <= 10; ++i) {
    n[k] = i;
    s = s + i;
    if (media_calculata(k) == media) afiseaza(k);
    calculeaza(k + 1);
    n[k] = 0;
    s = s - i;
  }
}

void cauta() {
  GASIT = 0;
  n[0] = 1;  // the lowest grade the first position may take
  calculeaza(1);
}
