// Looks for slow banda inputs by hill climbing: mutates one weight (or the
// capacity) at a time and keeps the change when the search gets no faster.
//
//   banda_climb plain SECONDS SEED   maximise the plain search's calls of pune
//   banda_climb fast SECONDS SEED    maximise the states banda keeps, summed over the objects
//
// Prints the best input found, in banda.in form.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fuzz/in_process.h"
#include "tests/plain_searches.h"

namespace {

struct input {
  int16_t Gmax;
  std::vector<int16_t> w;
  std::string text() const {
    std::string t = std::to_string(w.size()) + " " + std::to_string(Gmax) + "\n";
    for (auto x : w) t += std::to_string(x) + " ";
    return t + "\n";
  }
};

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double cost(const input& in, bool plain) {
  if (plain) return static_cast<double>(plain::banda_calls(in.w, in.Gmax, 4'000'000'000LL));
  write_file("banda.in", in.text());
  run_banda();
  return static_cast<double>(banda_states_kept());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: banda_climb plain|fast SECONDS SEED\n");
    return 2;
  }
  bool plain = std::string(argv[1]) == "plain";
  double limit = std::atof(argv[2]);
  std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[3])));
  enter_scratch_dir();

  input best{static_cast<int16_t>(20 + rng() % 32000), {}};
  for (int i = 0; i < 25; ++i) best.w.push_back(static_cast<int16_t>(rng() % (best.Gmax + 1)));
  double best_cost = cost(best, plain);
  auto start = std::chrono::steady_clock::now();
  while (seconds_since(start) < limit) {
    input next = best;
    int i = static_cast<int>(rng() % 26);
    if (i == 25) {
      next.Gmax = static_cast<int16_t>(std::max(1, std::min(32767, next.Gmax + int(rng() % 21) - 10)));
    } else if (rng() % 2) {
      next.w[i] = static_cast<int16_t>(rng() % (next.Gmax + next.Gmax / 2 + 1) % 32768);
    } else {
      next.w[i] = static_cast<int16_t>(std::max(0, std::min(32767, next.w[i] + int(rng() % 7) - 3)));
    }
    double c = cost(next, plain);
    if (c >= best_cost) {
      if (c > best_cost * 1.2) std::fprintf(stderr, "%.4g\n", c);
      best = next;
      best_cost = c;
    }
  }
  std::printf("%.6g\n%s", best_cost, best.text().c_str());
}
