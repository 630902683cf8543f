// banda: packs objects arriving on a band into bins, two bins open at a time.
//
// Reads N, the capacity Gmax and the N weights from banda.in; writes to
// banda.out the smallest number of bins, both bins open at the end included.
// Each object either fits into an open bin (a load equal to Gmax fits) or
// closes one of the two for good and starts a new bin in its place.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/exits.h"
#include "kit/int16_input.h"
#include "kit/text_mode.h"

int16_t nr_best = 999;  // the smallest bin count found
int16_t nr;             // bins closed on the current path
int16_t G1, G2;         // loads of the two open bins
int16_t Gmax;
int16_t N;
int16_t obiect[25];

// For the bound in pune: of the objects k..N-1, the total weight of those that
// fit an empty bin, and the number of those that do not.
int32_t rest_usoare[26];
int16_t rest_grele[26];

// Weights are 0 or more, so every load lies in 0..32767: a fitting load is at
// most Gmax, a new bin holds one weight, and G + w is compared in int.
void citire() {
  kit::int16_input f("banda.in");
  N = f.next("the number of objects");
  if (N < 0 || N > 25) kit::fail("banda.in: " + std::to_string(N) + " objects, 0 to 25");
  Gmax = f.next("the capacity");
  for (int i = 0; i < N; ++i) {
    obiect[i] = f.next("weight " + std::to_string(i + 1));
    if (obiect[i] < 0)
      kit::fail("banda.in: weight " + std::to_string(i + 1) + " is " + std::to_string(obiect[i]) +
                ", weights cannot be negative");
  }
  for (int k = N - 1; k >= 0; --k) {
    bool fits = obiect[k] <= Gmax;
    rest_usoare[k] = rest_usoare[k + 1] + (fits ? obiect[k] : 0);
    rest_grele[k] = static_cast<int16_t>(rest_grele[k + 1] + !fits);
  }
}

// The fewest bins still to be closed on any continuation from object k. An
// object heavier than Gmax goes alone into a new bin, which then takes nothing
// more; the others need room: what the open bins have left, plus Gmax for each
// new bin. A closed bin's room is lost, so this never overestimates.
int inchideri_minime(int k) {
  int room = (G1 <= Gmax ? Gmax - G1 : 0) + (G2 <= Gmax ? Gmax - G2 : 0);
  int missing = rest_usoare[k] - room;
  return rest_grele[k] + (missing > 0 ? (missing + Gmax - 1) / Gmax : 0);
}

void afisare() {
  FILE* g = kit::fopen_text("banda.out", "w");
  if (!g) kit::fail_file("banda.out", "cannot create", errno);
  std::fprintf(g, "%d\n", nr_best);
  kit::close_written(g, "banda.out");
}

// The states (nr, loads) whose continuations have been searched, by object:
// for each nr a staircase of (lower load, higher load), lower loads ascending and
// higher ones descending, none covering another. A sorted vector: its steps are
// looked up far more often than changed, and it halves the time a tree takes.
struct treapta {
  int16_t mic, mare;
};
std::vector<treapta> explorate[25][26];
uint32_t nr_explorate[25];  // bit c: some state with nr c explored at that object

// Whether the continuations of the current state cannot beat those of a state
// already explored at object k; nr_best is then already as good as they could be.
// A state S explored with loads (a, b) and s closures covers the current one,
// loads (x, y), nr c, when (in the order lower, higher):
// - s <= c, a <= x and b <= y: whatever fits the heavier bins fits the lighter
//   ones, leaving them lighter, and a new bin ignores the load it replaces;
// - s + 1 <= c and a <= y: S follows the current path with its lighter bin in
//   place of the current higher one, and spends one closure to start its other
//   bin anew the first time the path touches that bin (a new bin holding w is no
//   heavier than a load of x + w, loads being 0 or more), lighter from then on;
// - s + 2 <= c: the same with both bins.
bool acoperita(int k, int16_t mic, int16_t mare) {
  if (nr >= 2 && (nr_explorate[k] & ((uint32_t(1) << (nr - 1)) - 1))) return true;
  if (nr >= 1 && !explorate[k][nr - 1].empty() && explorate[k][nr - 1].front().mic <= mare)
    return true;
  const auto& same = explorate[k][nr];
  auto after = std::upper_bound(same.begin(), same.end(), mic,
                                [](int16_t x, const treapta& t) { return x < t.mic; });
  return after != same.begin() && std::prev(after)->mare <= mare;
}

void exploreaza(int k, int16_t mic, int16_t mare) {
  auto& same = explorate[k][nr];
  auto from = std::lower_bound(same.begin(), same.end(), mic,
                               [](const treapta& t, int16_t x) { return t.mic < x; });
  auto to = from;
  while (to != same.end() && to->mare >= mare) ++to;  // the steps the new one covers
  if (from == to) {
    same.insert(from, {mic, mare});
  } else {
    *from = {mic, mare};
    same.erase(from + 1, to);
  }
  nr_explorate[k] |= uint32_t(1) << nr;
}

void pune(int k);

// Object k into the open bin of load G, if it fits.
void in_cutie(int16_t& G, int16_t w, int k) {
  if (G + w <= Gmax) {
    G = static_cast<int16_t>(G + w);
    pune(k + 1);
    G = static_cast<int16_t>(G - w);
  }
}

// The open bin of load G closed for good, and a new one started with object k
// in its place, whether or not the object would have fitted.
void cutie_noua(int16_t& G, int16_t w, int k) {
  nr++;
  int16_t Gaux = G;
  G = w;
  pune(k + 1);
  G = Gaux;
  nr--;
}

// Places object k and the ones after it; the choices in order: into bin 1, into
// bin 2, a new bin in place of bin 1, a new bin in place of bin 2.
//
// Two cuts come after the bound, neither of which changes nr_best at the end,
// the least count over all choice sequences:
// - inchideri_minime: a path that must close so many more bins cannot end
//   below nr_best;
// - the memo (acoperita): a state no better than one already searched at this
//   object has no continuation better than that one's, which nr_best already
//   reflects.
// Cost: every state searched at object k differs from, and is not covered by,
// those searched there before it, and its nr is at most one above the least one
// searched there. So at most 2 x 25 x (distinct pairs of loads) states are
// searched, loads being 0..max(Gmax, heaviest weight); each costs a binary
// search. The slowest inputs a hill climb on 25 objects has found (bench/
// banda_climb fast) keep some 7 x 10^4 states and take about 30 ms.
void pune(int k) {
  if (nr + 2 >= nr_best) return;
  if (k == N) {
    nr_best = static_cast<int16_t>(nr + 2);
    return;
  }
  if (nr + 2 + inchideri_minime(k) >= nr_best) return;
  int16_t mic = G1 < G2 ? G1 : G2, mare = G1 < G2 ? G2 : G1;
  if (acoperita(k, mic, mare)) return;
  exploreaza(k, mic, mare);

  int16_t w = obiect[k];
  in_cutie(G1, w, k);
  in_cutie(G2, w, k);
  cutie_noua(G1, w, k);
  cutie_noua(G2, w, k);
}

int main() {
  citire();
  pune(0);
  afisare();
  return 0;
}
