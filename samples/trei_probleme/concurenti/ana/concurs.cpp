// Tries every split, the teams in reverse order: of several best splits it
// writes another than the kit does, which is just as right.
#include <cstdio>
#include <cstdlib>

int n, p, score[10], team[10], best = 32767, best_team[10];

short unevenness() {
  short total[6] = {0};
  int size[6] = {0};
  for (int i = 0; i < n; ++i) total[team[i]] += score[i], ++size[team[i]];
  short sum = 0;
  for (int i = 0; i < p; ++i) {
    if (size[i] == 0 || size[i] > 9) return 32767;
    for (int j = i + 1; j < p; ++j) {
      short d = (short)(total[i] - total[j]);
      sum = (short)(sum + (d < 0 ? (short)-d : d));
    }
  }
  return sum;
}

void place(int k) {
  if (k == n) {
    short u = unevenness();
    if (u < best) {
      best = u;
      for (int i = 0; i < n; ++i) best_team[i] = team[i];
    }
    return;
  }
  for (int t = p - 1; t >= 0; --t) team[k] = t, place(k + 1);
}

int main() {
  FILE* in = std::fopen("concurs.in", "r");
  if (std::fscanf(in, "%d %d", &n, &p) != 2) return 1;
  for (int i = 0; i < n; ++i) std::fscanf(in, "%d", &score[i]);
  place(0);
  FILE* out = std::fopen("concurs.out", "w");
  std::fprintf(out, "%d\n", best);
  for (int t = 0; t < p; ++t) {
    for (int i = 0; best < 32767 && i < n; ++i)
      if (best_team[i] == t) std::fprintf(out, "%d ", i + 1);
    std::fprintf(out, "\n");
  }
  return 0;
}
