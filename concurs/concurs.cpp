// concurs: splits N students into P teams as evenly as possible.
//
// Reads N, P and the N scores from concurs.in; writes to concurs.out the
// smallest unevenness (the sum over all pairs of teams of the difference of
// their totals) and, one line per team, its students' numbers. Every team must
// have a member, at most 9. Scores, totals and sums are 16-bit signed, the
// problem's stated integer width, and wrap as such: the answer is defined in
// that arithmetic, and the checker computes it alike (inegalitate.h).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "concurs/inegalitate.h"
#include "kit/exits.h"
#include "kit/int16_input.h"
#include "kit/text_mode.h"

struct echipa {
  int16_t nr;        // number of students, 0 to 9
  int16_t elev[9];   // their indices, in the order they were added
  int16_t G;         // their total score
};

int16_t best_suma = 32767;
int16_t P, N;
echipa best_E[6], E[6];
int16_t elev[10];
int16_t folosite;  // teams used so far: teams 0..folosite-1, see calcul
bool sume_exacte;  // scores 0 or more, so small that no 16-bit sum can wrap
int ramas[11];     // ramas[k]: the total score of students k..N-1

void citire() {
  kit::int16_input f("concurs.in");
  N = f.next("the number of students");
  P = f.next("the number of teams");
  if (N < 0 || N > 10) kit::fail("concurs.in: " + std::to_string(N) + " students, 0 to 10");
  if (P < 0 || P > 6) kit::fail("concurs.in: " + std::to_string(P) + " teams, 0 to 6");
  for (auto& e : E) e = echipa{};
  for (int i = 0; i < N; ++i) elev[i] = f.next("score " + std::to_string(i + 1));
  for (int k = N - 1; k >= 0; --k) ramas[k] = ramas[k + 1] + elev[k];
  // A team total is at most the sum, and the unevenness at most 5 times it.
  sume_exacte = std::all_of(elev, elev + N, [](int16_t x) { return x >= 0; }) && 5 * ramas[0] <= 32767;
}

[[noreturn]] void afisare() {
  FILE* g = kit::fopen_text("concurs.out", "w");
  if (!g) kit::fail_file("concurs.out", "cannot create", errno);
  std::fprintf(g, "%d\n", best_suma);
  for (int i = 0; i < P; ++i) {
    for (int m = 0; m < best_E[i].nr; ++m) std::fprintf(g, "%d ", best_E[i].elev[m] + 1);
    std::fprintf(g, "\n");
  }
  kit::close_written(g, "concurs.out");
  kit::termina(0);
}

int16_t calc_suma() {
  int16_t G[6];
  for (int i = 0; i < P; ++i) G[i] = E[i].G;
  return inegalitate(G, P);
}

int Echipa_goala() {
  for (int i = 0; i < P; ++i)
    if (E[i].nr == 0) return 1;
  return 0;
}

// A lower bound on the unevenness of every completion of the current teams,
// valid when scores are 0 or more and no sum wraps: totals only grow, and the
// sum over pairs of differences, being convex and symmetric, is smallest when
// the rest of the scores could be poured into the lowest teams up to one level.
double cel_putin(int k) {
  double g[6];
  for (int i = 0; i < P; ++i) {  // insertion sort: at most six totals
    int j = i;
    for (; j > 0 && g[j - 1] > E[i].G; --j) g[j] = g[j - 1];
    g[j] = E[i].G;
  }
  double level = 0, low_sum = 0;
  int low = 0;
  while (low < P) {
    low_sum += g[low++];
    level = (low_sum + ramas[k]) / low;
    if (low == P || level <= g[low]) break;
  }
  double bound = 0;  // sorted totals x: the sum over pairs is the sum of (2m - P + 1) x[m]
  for (int m = 0; m < P; ++m) bound += (2 * m - P + 1) * (m < low ? level : g[m]);
  return bound;
}

// Places student k and the ones after it, teams tried in order, keeping the
// first assignment in that order whose unevenness is the smallest.
//
// Two cuts, neither of which changes which assignment that is:
// - Teams are numbered in order of first use: student k tries the teams in use
//   and one new team. Renumbering any assignment's teams in order of first use
//   gives one that is no later in search order, is as valid (team sizes are
//   kept) and has the same unevenness (the sum over pairs is symmetric, in
//   16-bit arithmetic too), so the first smallest one is numbered that way.
// - When the teams still empty outnumber the students left, no completion
//   gives every team a member.
// - When no completion can be below best_suma (cel_putin), none can replace it:
//   only a smaller unevenness does.
void calcul(int k) {
  if (k == N) {
    if (Echipa_goala() == 1) return;
    int16_t suma = calc_suma();
    if (suma < best_suma) {
      best_suma = suma;
      for (int i = 0; i < 6; ++i) best_E[i] = E[i];
      if (best_suma == 0) afisare();
    }
    return;
  }
  if (P - folosite > N - k) return;
  // Unevenness is whole: a bound above best_suma - 1 means nothing better.
  if (sume_exacte && cel_putin(k) > best_suma - 1 + 1e-6) return;
  int ultima = folosite < P ? folosite : P - 1;
  for (int j = 0; j <= ultima; ++j) {
    if (E[j].nr >= 9) continue;
    bool noua = E[j].nr == 0;
    E[j].elev[E[j].nr] = static_cast<int16_t>(k);
    E[j].nr++;
    E[j].G = static_cast<int16_t>(E[j].G + elev[k]);
    folosite += noua;
    calcul(k + 1);
    folosite -= noua;
    E[j].nr--;
    E[j].elev[E[j].nr] = 0;
    E[j].G = static_cast<int16_t>(E[j].G - elev[k]);
  }
}

int main() {
  citire();
  calcul(0);
  afisare();
}
