/* Every non-decreasing sequence of 3 to 10 grades whose final average,
   (nt + 3 * mean) / 4 in single precision, is the target. */
#include <stdio.h>

float target, nt;
int grade[11];
int found;
FILE *out;

void search(int k) {
  if (k > 10) return;
  for (int g = k == 1 ? 1 : grade[k - 1]; g <= 10; ++g) {
    grade[k] = g;
    if (k >= 3) {
      float sum = 0;
      for (int j = 1; j <= k; ++j) sum += grade[j];
      float mean = (float)((double)sum / k);
      if ((float)(((double)nt + (double)mean * 3.0) / 4.0) == target) {
        for (int j = 1; j <= k; ++j) fprintf(out, "%d ", grade[j]);
        fprintf(out, "\r\n");
        found = 1;
      }
    }
    search(k + 1);
  }
}

int main(void) {
  FILE *in = fopen("medii.in", "r");
  out = fopen("medii.out", "w");
  if (in && fscanf(in, "%f %f", &target, &nt) != 2) target = nt = 0;
  search(1);
  if (!found) fprintf(out, "NU\r\n");
  fclose(out);
  return 0;
}
