#include "tests/plain_searches.h"

#include <cstdio>

namespace plain {

namespace {

struct echipa {
  int16_t nr;
  int16_t elev[9];
  int16_t G;
};

struct team_search {
  int16_t best_suma = 32767;
  int P = 0, N = 0;
  echipa best_E[6] = {}, E[6] = {};
  int16_t elev[10] = {};
  bool done = false;

  static int16_t Abs(int16_t x) { return x < 0 ? static_cast<int16_t>(-x) : x; }

  int16_t calc_suma() {
    int16_t suma = 0;
    for (int i = 0; i < P; ++i)
      for (int j = i + 1; j < P; ++j)
        suma = static_cast<int16_t>(suma + Abs(static_cast<int16_t>(E[i].G - E[j].G)));
    return suma;
  }

  bool Echipa_goala() {
    for (int i = 0; i < P; ++i)
      if (E[i].nr == 0) return true;
    return false;
  }

  void calcul(int k) {
    if (done) return;
    if (k == N) {
      if (Echipa_goala()) return;
      int16_t suma = calc_suma();
      if (suma < best_suma) {
        best_suma = suma;
        for (int i = 0; i < 6; ++i) best_E[i] = E[i];
        if (best_suma == 0) done = true;
      }
      return;
    }
    for (int j = 0; j < P; ++j) {
      if (E[j].nr >= 9) continue;
      E[j].elev[E[j].nr] = static_cast<int16_t>(k);
      E[j].nr++;
      E[j].G = static_cast<int16_t>(E[j].G + elev[k]);
      calcul(k + 1);
      if (done) return;
      E[j].nr--;
      E[j].elev[E[j].nr] = 0;
      E[j].G = static_cast<int16_t>(E[j].G - elev[k]);
    }
  }
};

struct band_search {
  int16_t nr_best = 999, nr = 0, G1 = 0, G2 = 0, Gmax = 0;
  int N = 0;
  int16_t obiect[25] = {};
  long long calls = 0, budget = -1;

  void pune(int k) {
    if (budget >= 0 && ++calls > budget) return;
    if (nr + 2 >= nr_best) return;
    if (k == N) {
      nr_best = static_cast<int16_t>(nr + 2);
      return;
    }
    int16_t w = obiect[k];
    if (G1 + w <= Gmax) {
      G1 = static_cast<int16_t>(G1 + w);
      pune(k + 1);
      G1 = static_cast<int16_t>(G1 - w);
    }
    if (G2 + w <= Gmax) {
      G2 = static_cast<int16_t>(G2 + w);
      pune(k + 1);
      G2 = static_cast<int16_t>(G2 - w);
    }
    int16_t Gaux;
    nr++;
    Gaux = G1;
    G1 = w;
    pune(k + 1);
    G1 = Gaux;
    nr--;
    nr++;
    Gaux = G2;
    G2 = w;
    pune(k + 1);
    G2 = Gaux;
    nr--;
  }
};

}  // namespace

std::string concurs(const std::vector<int16_t>& scores, int P) {
  team_search s;
  s.N = static_cast<int>(scores.size());
  s.P = P;
  for (int i = 0; i < s.N; ++i) s.elev[i] = scores[i];
  s.calcul(0);
  std::string out = std::to_string(s.best_suma) + "\r\n";
  for (int i = 0; i < P; ++i) {
    for (int m = 0; m < s.best_E[i].nr; ++m) out += std::to_string(s.best_E[i].elev[m] + 1) + " ";
    out += "\r\n";
  }
  return out;
}

namespace {
band_search searched(const std::vector<int16_t>& weights, int16_t Gmax, long long budget,
                     int16_t nr_best = 999) {
  band_search s;
  s.nr_best = nr_best;
  s.N = static_cast<int>(weights.size());
  s.Gmax = Gmax;
  s.budget = budget;
  for (int i = 0; i < s.N; ++i) s.obiect[i] = weights[i];
  s.pune(0);
  return s;
}
}  // namespace

int banda(const std::vector<int16_t>& weights, int16_t Gmax, long long budget, int16_t nr_best) {
  band_search s = searched(weights, Gmax, budget, nr_best);
  return budget >= 0 && s.calls > budget ? -1 : s.nr_best;
}

long long banda_calls(const std::vector<int16_t>& weights, int16_t Gmax, long long budget) {
  return searched(weights, Gmax, budget).calls;
}

}  // namespace plain
