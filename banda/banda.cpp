// banda: packs objects arriving on a band into bins, two bins open at a time.
//
// Reads N, the capacity Gmax and the N weights from banda.in; writes to
// banda.out the smallest number of bins, both bins open at the end included.
// Each object either fits into an open bin (a load equal to Gmax fits) or
// closes one of the two for good and starts a new bin in its place.
//
// The answer is the least count over all sequences of choices, so instead of
// searching the sequences depth first the program carries, object by object,
// every state (nr, G1, G2) that a sequence can reach and that neither another
// reached state nor a packing already known makes pointless, its loads raised
// to what the objects still to come can fill: first keeping a few, for a good
// packing, then all. The proof and the cost bound are beside pune.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "kit/exits.h"
#include "kit/int16_input.h"
#include "kit/text_mode.h"

int16_t nr_best = 999;  // the smallest bin count found
int16_t nr;             // the fewest bins closed by any state kept
int16_t Gmax;
int16_t N;
int16_t obiect[25];

// Weights are 0 or more, so every load lies in 0..32767: a fitting load is at
// most Gmax, a new bin holds one weight, and G + w is compared in int. A state's
// two loads are packed into one word, the lower one high, so that states sort
// by lower load, then higher load, as plain numbers.
uint32_t pereche(int Ga, int Gb) {
  return static_cast<uint32_t>(std::min(Ga, Gb)) << 16 | static_cast<uint32_t>(std::max(Ga, Gb));
}
int mic(uint32_t s) { return static_cast<int>(s >> 16); }
int mare(uint32_t s) { return static_cast<int>(s & 0xFFFF); }
constexpr uint32_t capat = UINT32_MAX;  // the end of a run, after every state

// The states kept: [0] those with nr closures, [1] those with nr + 1, each
// with the lower loads rising and the higher ones falling. The sizes are
// proved beside pune; one more place holds a run's end.
constexpr int max_nivel = 16385;
uint32_t nivel[2][max_nivel + 1];
int lung[2];
int latime;  // how many states of each closure count a pass keeps at most

// For the cut by nr_best (see prag): of the objects k..N-1, the total weight
// of those that fit an empty bin, the number of those that do not, and the
// number and least weight of the big ones, that fit a bin but no two together.
int32_t rest_usoare[26];
int16_t rest_grele[26];
int16_t rest_mari[26];
int32_t cel_mai_mic_mare[26];

// The sums of the subsets of the objects k..N-1 that fit an empty bin, up to
// Gmax (no bin takes more), one bit each, in `cuvinte` words from sume_de(k),
// and a bit for each of these words that holds any: what a bin can really take
// of the objects still to come (see echivalent). The rows lie back to back, so
// that a small capacity touches a page or two of memory, not 26.
constexpr int max_cuvinte = 32768 / 64;
uint64_t sume[26 * max_cuvinte];
uint64_t cuvinte_pline[26][max_cuvinte / 64];
int cuvinte;
uint64_t* sume_de(int k) { return sume + k * cuvinte; }

void aduna_sume() {
  cuvinte = std::max<int>(Gmax, 0) / 64 + 1;
  int n = cuvinte;
  for (int i = 0; i < n; ++i) sume_de(N)[i] = i == 0;  // the empty subset alone
  for (int k = N - 1; k >= 0; --k) {
    int w = obiect[k];
    const uint64_t* dupa = sume_de(k + 1);
    uint64_t* aici = sume_de(k);
    std::copy(dupa, dupa + n, aici);
    if (w > Gmax) continue;
    int salt = w / 64, bit = w % 64;  // each sum s gives s + w
    for (int i = n - 1; i >= salt; --i) {
      uint64_t mutat = dupa[i - salt] << bit;
      if (bit && i > salt) mutat |= dupa[i - salt - 1] >> (64 - bit);
      aici[i] |= mutat;
    }
  }
  for (int k = 0; k <= N; ++k)
    for (int j = 0; j * 64 < n; ++j) {
      uint64_t pline = 0;
      for (int i = j * 64; i < std::min(n, j * 64 + 64); ++i)
        pline |= static_cast<uint64_t>(sume_de(k)[i] != 0) << i % 64;
      cuvinte_pline[k][j] = pline;
    }
}

// The largest sum at most r (0..Gmax) of the fitting objects k..N-1.
int cel_mult(int k, int r) {
  const uint64_t* biti = sume_de(k);
  int i = r / 64;
  uint64_t jos = biti[i] & (~0ULL >> (63 - r % 64));
  if (jos == 0) {  // the nearest word below that holds a sum, found by the words' bits
    int j = i / 64;
    uint64_t pline = cuvinte_pline[k][j] & ((1ULL << (i % 64)) - 1);
    while (pline == 0) pline = cuvinte_pline[k][--j];  // word 0 holds the empty sum
    i = j * 64 + 63 - __builtin_clzll(pline);
    jos = biti[i];
  }
  return i * 64 + 63 - __builtin_clzll(jos);
}

// What a bin with load G is worth before object k: the objects it can still
// take are the subsets of k..N-1 whose sum is at most Gmax - G, and those are
// exactly the subsets whose sum is at most cel_mult(k, Gmax - G), so the load
// Gmax - cel_mult(k, Gmax - G) takes the same objects at every later step. The
// states are kept with their loads raised to these: packings that differ only
// in room no later object can use become one state, and the rules beside pune
// hold as for the loads themselves (the raise keeps their order). A load above
// Gmax (a heavy object alone) takes nothing, not even a weight of 0, and stays.
int echivalent(int G, int k) { return G > Gmax ? G : Gmax - cel_mult(k, Gmax - G); }
uint32_t pereche_la(int Ga, int Gb, int k) { return pereche(echivalent(Ga, k), echivalent(Gb, k)); }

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
  cel_mai_mic_mare[N] = 1 << 20;  // none: heavier than any bin takes
  for (int k = N - 1; k >= 0; --k) {
    bool fits = obiect[k] <= Gmax, big = fits && 2 * obiect[k] > Gmax;
    rest_usoare[k] = rest_usoare[k + 1] + (fits ? obiect[k] : 0);
    rest_grele[k] = static_cast<int16_t>(rest_grele[k + 1] + !fits);
    rest_mari[k] = static_cast<int16_t>(rest_mari[k + 1] + big);
    cel_mai_mic_mare[k] = big ? std::min<int32_t>(obiect[k], cel_mai_mic_mare[k + 1]) : cel_mai_mic_mare[k + 1];
  }
  aduna_sume();
}

void afisare() {
  FILE* g = kit::fopen_text("banda.out", "w");
  if (!g) kit::fail_file("banda.out", "cannot create", errno);
  std::fprintf(g, "%d\n", nr_best);
  kit::close_written(g, "banda.out");
}

// The successors of one object, from the states kept with nr + c closures: the
// moves into an open bin, as three sorted runs (closures unchanged), and the
// one new-bin state worth passing up to nr + c + 1 (see pune), if it is kept.
uint32_t in_cutie[2][3][max_nivel + 1];
int lung_in_cutie[2][3];
uint32_t cutie_noua[2][2];
int lung_cutie_noua[2];

// What the open bins of state s can still take of objects k..N-1 (its loads
// being raised for k, their room is all usable), and how many of them could
// take the smallest big object still to come.
int camera(uint32_t s) { return std::max(0, Gmax - mic(s)) + std::max(0, Gmax - mare(s)); }
int loc_mare(uint32_t s, int k) {
  return (mic(s) + cel_mai_mic_mare[k] <= Gmax) + (mare(s) + cel_mai_mic_mare[k] <= Gmax);
}

// What a state with `inchise` closures, objects k..N-1 still to place, must
// have to end below nr_best. An object heavier than Gmax goes alone into a new
// bin, which then takes nothing more. The others need room, and a bin takes a
// subset of them that fits its room: an open bin what its raised load leaves,
// a new bin at most the largest sum up to Gmax (a closed bin's room is lost).
// So with noi new bins for them, the fitting objects' total weight rest_usoare
// is at most the open bins' room (camera) plus noi times that. And no two big
// objects share a bin: those the open bins cannot take each need a new one, so
// a state closes at least rest_grele + rest_mari - loc_mare more.
struct prag {
  int camera, loc_mare;
};
prag prag_pentru(int inchise, int k) {
  int noi = nr_best - 3 - inchise - rest_grele[k];  // new bins it may still start for the fitting objects
  if (noi < 0) return {INT32_MAX, 3};
  return {rest_usoare[k] - noi * cel_mult(k, std::max<int>(Gmax, 0)), rest_mari[k] - noi};
}
bool trece_pragul(uint32_t s, prag p, int k) { return camera(s) >= p.camera && loc_mare(s, k) >= p.loc_mare; }

// Object w into an open bin where it fits, from each of the n states S. Along S
// the lower loads rise and the higher ones fall, so each kind of move gives a
// run sorted by lower load: into the lower bin while it stays the lower one,
// then (read backwards) into the lower bin that becomes the higher one, and
// into the higher bin, where it fits from some state on. The successors' loads
// are raised for k, the object after w (which keeps the runs' order, though
// lower loads may now tie), and only those past the threshold p are kept.
void in_cutii(const uint32_t* S, int n, int w, prag p, int k, uint32_t (*run)[max_nivel + 1], int* m) {
  m[0] = m[1] = m[2] = 0;
  auto adauga = [&](int r, uint32_t s) {
    run[r][m[r]] = s;
    m[r] += trece_pragul(s, p, k);
  };
  int i = 0;
  for (; i < n && mic(S[i]) + w <= Gmax && mic(S[i]) + w <= mare(S[i]); ++i)
    adauga(0, pereche_la(mic(S[i]) + w, mare(S[i]), k));
  int j = i;
  while (j < n && mic(S[j]) + w <= Gmax) ++j;
  for (int t = j - 1; t >= i; --t) adauga(1, pereche_la(mare(S[t]), mic(S[t]) + w, k));
  int t = 0;
  while (t < n && mare(S[t]) + w > Gmax) ++t;
  for (; t < n; ++t) adauga(2, pereche_la(mic(S[t]), mare(S[t]) + w, k));
}

// Merges the runs a and b, each sorted by lower load, into out, keeping the
// states no other covers: a state stays when its higher load is below every
// higher load kept before it, and below `sub` (the least lower load one closure
// down, for rule 2 below); it takes the place of the last one kept when their
// lower loads tie. So the lower loads kept rise and the higher ones fall, both
// strictly. Free of branches on the data, since the two runs interleave
// unpredictably; each run needs one free place after it for its end.
int imbina(uint32_t* a, int na, uint32_t* b, int nb, int sub, uint32_t* out) {
  a[na] = b[nb] = capat;
  int i = 0, j = 0, m = 0;
  for (int t = 0; t < na + nb; ++t) {
    uint32_t x = a[i], y = b[j];
    bool din_a = x <= y;
    uint32_t s = din_a ? x : y;
    i += din_a;
    j += !din_a;
    bool pastrata = mare(s) < sub;
    uint32_t ultima = m > 0 ? out[m - 1] : capat;
    m -= pastrata && mic(ultima) == mic(s);
    out[m] = s;
    m += pastrata;
    sub = pastrata ? mare(s) : sub;
  }
  return m;
}

// Into kept, the successors with nr + c closures that no other covers: the
// new-bin state from those with nr + c - 1 and the runs of those with nr + c,
// merged one run at a time, the shorter ones first, the last pass into kept.
uint32_t front[2][max_nivel + 1];
int pastreaza(int c, int sub, uint32_t* kept) {
  uint32_t* runs[4];
  int lungimi[4], k = 0;
  if (c >= 1) runs[k] = cutie_noua[c - 1], lungimi[k++] = lung_cutie_noua[c - 1];
  if (c <= 1)
    for (int r : {1, 0, 2}) runs[k] = in_cutie[c][r], lungimi[k++] = lung_in_cutie[c][r];
  int n = 0;
  uint32_t* acum = front[0];
  for (int r = 0; r < k; ++r) {
    uint32_t* out = r + 1 == k ? kept : acum == front[0] ? front[1] : front[0];
    n = imbina(acum, n, runs[r], lungimi[r], sub, out);
    acum = out;
  }
  return n;
}

// Keeps at most `latime` of the n states S, spread along them: a narrow pass
// keeps loads of every kind, for a good packing.
int rareste(uint32_t* S, int n) {
  if (n <= latime) return n;
  for (int i = 0; i < latime; ++i) S[i] = S[static_cast<long>(i) * n / latime];
  return latime;
}

// Places object k in every state kept, in all four ways (into bin 1, into bin
// 2, a new bin in place of bin 1, in place of bin 2), then keeps of the
// successors only those that no other successor covers.
//
// A state S (s closures, loads a <= b) covers a state T (c closures, loads
// x <= y) when every continuation of T can be followed from S, choice for
// choice, ending with no more closures; then the least count reachable from S
// is no more than from T, and T can go. That holds when:
// 1. s <= c, a <= x and b <= y: whatever fits the heavier bins fits the lighter
//    ones, leaving them lighter, and a new bin ignores the load it replaces;
// 2. s + 1 <= c and a <= y: S follows T with its bin a in place of T's y, and
//    spends one closure to start its bin b anew the first time T touches bin x
//    (a new bin holding w is no heavier than x + w, loads being 0 or more),
//    lighter from then on;
// 3. s + 2 <= c: the same with both bins.
// A state is also dropped when the bins it must still close take it to nr_best
// or more, the count of a packing already known (prag_pentru). Every state
// dropped is covered by one kept or by one that cannot end below nr_best, so
// the least count over the kept states after the last object, or nr_best when
// none is left, is the least over all choice sequences: what the depth-first
// search with its bound finds.
//
// What is kept, with nr the fewest closures and A the least lower load among
// the states with nr: within each closure count, the pairs no other pair
// covers (rule 1), so with the lower loads rising the higher ones strictly
// fall; of those with nr + 1, only the ones with a higher load below A (rule
// 2); none with nr + 2 (rule 3). A new bin holding w beside a load z is covered
// by the one beside the least z (rule 1), so each closure count passes one
// new-bin state up: {w, its least lower load}.
//
// Cost: the m states kept with nr + 1 have y1 > ... > ym >= xm > ... > x1 >= 0
// and y1 < A, so 2(m - 1) < A; the m' kept with nr start at x = A with y below
// 32768, so 2(m' - 1) <= 32767 - A. Together at most 16,385 states; and, the
// loads after k objects being sums of some of them (raised or not), at most
// 2^(k+1). Over 25 objects that is at most 213,002 states in all, each read a
// few times by passes of linear cost; pune_toate's narrow pass adds at most
// 2 x 8 an object. A few milliseconds in the very worst case, where the
// depth-first search can take hours; the cuts by nr_best, with the loads
// raised, keep far fewer: the slowest inputs known (from hill climbs of the
// states kept, bench/banda_climb fast) keep about 3,500 states in all and take
// about 0.2 ms.
void pune(int k) {
  int w = obiect[k];
  for (int c = 0; c < 2; ++c) {
    in_cutii(nivel[c], lung[c], w, prag_pentru(nr + c, k + 1), k + 1, in_cutie[c], lung_in_cutie[c]);
    cutie_noua[c][0] = lung[c] > 0 ? pereche_la(w, mic(nivel[c][0]), k + 1) : 0;
    lung_cutie_noua[c] = lung[c] > 0 && trece_pragul(cutie_noua[c][0], prag_pentru(nr + c + 1, k + 1), k + 1);
  }
  int d = lung_in_cutie[0][0] + lung_in_cutie[0][1] + lung_in_cutie[0][2] > 0 ? 0 : 1;
  nr = static_cast<int16_t>(nr + d);  // d = 1: every state kept had to close a bin
  if (k + 1 == N) return;             // the count is known, the states are not needed
  lung[0] = rareste(nivel[0], pastreaza(d, 32768, nivel[0]));
  lung[1] = rareste(nivel[1], pastreaza(d + 1, lung[0] > 0 ? mic(nivel[0][0]) : 32768, nivel[1]));
  if (lung[0] == 0) {  // the fewest closures left are one more
    std::copy(nivel[1], nivel[1] + lung[1], nivel[0]);
    lung[0] = lung[1];
    lung[1] = 0;
    nr++;
  }
}

// One pass over the objects from both bins open and empty, keeping at most
// `cate` states of each closure count: the least count it reaches, or nr_best
// when every state it kept was cut. Keeping them all (no more than 16,385 can
// be, see pune), it is exact; keeping a few, it is the count of a real packing,
// which the exact pass then has to beat.
void incepe(int cate) {
  nr = 0;
  nivel[0][0] = pereche(0, 0);
  lung[0] = 1;
  lung[1] = 0;
  latime = cate;
}
int16_t trece(int cate) {
  incepe(cate);
  for (int k = 0; k < N; ++k) {
    pune(k);
    if (lung[0] == 0) return nr_best;
  }
  return std::min(nr_best, static_cast<int16_t>(nr + 2));
}

// A narrow pass for a good packing, whose count cuts the exact pass that keeps
// every state. (More or wider narrow passes cost more on the slowest inputs
// known than the packings they find save.)
const int latimi[] = {8, max_nivel};
void pune_toate() {
  for (int cate : latimi) nr_best = trece(cate);
}

int main() {
  citire();
  pune_toate();
  afisare();
  return 0;
}
