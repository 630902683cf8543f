// The search as medii and noteflux run it: every non-decreasing sequence of 1 to
// 10 grades in lexicographic order, its mean recomputed at every node.
#include "medii/cautare.h"

float media, nt;
int16_t n[12];
int16_t GASIT;

float media_calculata(int k) {
  if (k <= 2) return 0;
  float suma = 0;  // at most ten grades of at most 10: exact
  for (int j = 1; j <= k; ++j) suma += n[j];
  // The mean is rounded to single before it is used: a double quotient rounded
  // to float is the correctly rounded float quotient for these small integers.
  float mn = static_cast<float>(static_cast<double>(suma) / k);
  // (nt + mn * 3) / 4 is exact in double for every grade nt; it is rounded to
  // single once, here. Rounding mn * 3 to float first would change some results.
  double mc = (static_cast<double>(nt) + static_cast<double>(mn) * 3.0) / 4.0;
  return static_cast<float>(mc);
}

void calculeaza(int k) {
  if (k >= 11) return;
  for (int16_t i = 1; i <= 10; ++i) {
    if (n[k - 1] > i) continue;
    n[k] = i;
    if (media_calculata(k) == media) afiseaza(k);
    calculeaza(k + 1);
    n[k] = 0;
  }
}

void cauta() {
  GASIT = 0;
  calculeaza(1);
}
