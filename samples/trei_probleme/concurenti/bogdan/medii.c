/* Stops at the first sequence it finds: fewer solutions than there are. */
#include <stdio.h>

int main(void) {
  float target, nt;
  FILE *in = fopen("medii.in", "r"), *out = fopen("medii.out", "w");
  if (fscanf(in, "%f %f", &target, &nt) != 2) return 1;
  for (int k = 3; k <= 10; ++k)
    for (int s = k; s <= 10 * k; ++s) {
      float mean = (float)((double)s / k);
      if ((float)(((double)nt + (double)mean * 3.0) / 4.0) != target) continue;
      /* one sequence of k grades summing to s: as many 10s at the end as fit */
      int g[10], left = s;
      for (int j = k - 1; j >= 0; --j) {
        g[j] = left - j >= 10 ? 10 : left - j;
        left -= g[j];
      }
      for (int j = 0; j < k; ++j) fprintf(out, "%d ", g[j]);
      fprintf(out, "\r\n");
      return 0;
    }
  fprintf(out, "NU\r\n");
  return 0;
}
