/* First fit: into the first open bin that takes the object, else a new bin
   in place of the first. Not always the fewest. */
#include <stdio.h>

int main(void) {
  int n, cap, w, a = 0, b = 0, bins = 2;
  FILE *in = fopen("banda.in", "r"), *out = fopen("banda.out", "w");
  if (fscanf(in, "%d %d", &n, &cap) != 2) return 1;
  for (int i = 0; i < n; ++i) {
    fscanf(in, "%d", &w);
    if (a + w <= cap) a += w;
    else if (b + w <= cap) b += w;
    else a = w, ++bins;
  }
  fprintf(out, "%d\n", bins);
  return 0;
}
