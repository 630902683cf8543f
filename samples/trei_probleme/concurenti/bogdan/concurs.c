/* Deals the students out in turn: even only by luck. */
#include <stdio.h>

int main(void) {
  int n, p, score[10], total[6] = {0};
  FILE *in = fopen("concurs.in", "r"), *out = fopen("concurs.out", "w");
  if (fscanf(in, "%d %d", &n, &p) != 2) return 1;
  for (int i = 0; i < n; ++i) fscanf(in, "%d", &score[i]), total[i % p] += score[i];
  int sum = 0;
  for (int i = 0; i < p; ++i)
    for (int j = i + 1; j < p; ++j) sum += total[i] > total[j] ? total[i] - total[j] : total[j] - total[i];
  fprintf(out, "%d\n", sum);
  for (int t = 0; t < p; ++t) {
    for (int i = t; i < n; i += p) fprintf(out, "%d ", i + 1);
    fprintf(out, "\n");
  }
  return 0;
}
