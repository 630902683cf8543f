/* Every way to place the objects, two bins open: the fewest bins. */
#include <stdio.h>

int n, cap, w[25], best = 999;

void place(int k, int a, int b, int closed) {
  if (closed + 2 >= best) return;
  if (k == n) { best = closed + 2; return; }
  if (a + w[k] <= cap) place(k + 1, a + w[k], b, closed);
  if (b + w[k] <= cap) place(k + 1, a, b + w[k], closed);
  place(k + 1, w[k], b, closed + 1);
  place(k + 1, a, w[k], closed + 1);
}

int main(void) {
  FILE *in = fopen("banda.in", "r");
  if (fscanf(in, "%d %d", &n, &cap) != 2) return 1;
  for (int i = 0; i < n; ++i) fscanf(in, "%d", &w[i]);
  place(0, 0, 0, 0);
  FILE *out = fopen("banda.out", "w");
  fprintf(out, "%d\n", best);
  return 0;
}
