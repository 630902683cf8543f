// Speed of every program. The team and band solvers are timed as whole
// processes beside the plain searches (plain_concurs, plain_banda) on the same
// worst inputs, in the same run; the averages solver and the checker run
// in-process, on their largest real cases.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/in_process.h"
#include "tests/scratch.h"

namespace {

// Worst inputs: the team split with no even assignment, and band inputs that
// make the plain search call pune billions of times (the last three found by
// bench/banda_climb).
const std::string concurs_worst = "10 6\n1 2 3 4 5 6 7 8 9 11\n";
const std::vector<std::string> banda_worst = {
    "25 60\n23 26 65 10 5 18 30 55 50 3 55 5 50 2 3 5 2 5 5 50 3 53 50 52 59\n",
    "25 23876\n3113 20544 15787 13940 11950 7022 2067 20096 10840 9928 8699 16282 2349 17074 16092 "
    "6219 6088 258 14315 752 6009 11815 23594 13982 15379\n",
    "25 27013\n13318 24418 16599 2450 2214 20182 1736 2904 18197 963 375 1016 2009 4679 2195 24683 "
    "17473 19126 25399 7098 12203 25203 19731 11834 15233\n",
    // The slowest found for the kit's banda when it searched depth first with a memo.
    "25 29697\n6114 3358 24192 2147 1973 626 1721 1493 709 70 4243 918 3239 143 697 526 199 442 6 "
    "9525 6216 6462 14073 40 27128\n",
    // The slowest for the forward passes before their loads were raised: the last found by
    // banda_climb fast, and the slowest of all the climbs' finds.
    "25 8118\n5595 1049 2512 483 139 1203 935 419 505 886 2638 567 662 20 478 105 8 872 104 241 135 "
    "2531 2224 4039 4100\n",
    "25 20939\n144 2233 9819 8887 271 154 224 160 4049 20 2306 5408 1100 184 1566 748 3393 320 3833 "
    "8646 3613 5796 5758 173 14547\n",
    // The slowest for the present passes, with loads raised by what is still to come.
    "25 21235\n873 4314 2167 40 4717 239 483 690 1742 132 8491 261 569 455 190 6350 2252 1332 314 1892 "
    "1931 1100 1083 9776 12127\n",
};

// Each run starts, as in a contest, without its output file: rewriting one
// that is there costs a file system more than creating it (ext4 flushes a
// file truncated and rewritten when it is closed).
void whole_process(benchmark::State& state, const std::string& program, const std::string& input_name,
                   const std::string& input, const std::string& output_name) {
  test::scratch_dir dir;
  dir.write(input_name, input);
  for (auto _ : state) {
    state.PauseTiming();
    unlink(dir.file(output_name).c_str());
    state.ResumeTiming();
    auto r = dir.run(program);
    if (r.status != 0) state.SkipWithError(("exit status " + std::to_string(r.status)).c_str());
  }
}

void BM_bare_start(benchmark::State& s) { whole_process(s, "bare_start", "nothing.in", "", "nothing.out"); }
BENCHMARK(BM_bare_start)->Unit(benchmark::kMillisecond);

void BM_concurs(benchmark::State& s) { whole_process(s, "concurs", "concurs.in", concurs_worst, "concurs.out"); }
void BM_plain_concurs(benchmark::State& s) {
  whole_process(s, "plain_concurs", "concurs.in", concurs_worst, "concurs.out");
}
void BM_banda(benchmark::State& s) { whole_process(s, "banda", "banda.in", banda_worst[s.range(0)], "banda.out"); }
void BM_plain_banda(benchmark::State& s) {
  whole_process(s, "plain_banda", "banda.in", banda_worst[s.range(0)], "banda.out");
}

BENCHMARK(BM_concurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_concurs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_banda)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_banda)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole averages search with its output: 9.5 and 10 gives 18 lines, 6.25
// and 10 the largest answer, 5,942 lines.
void BM_medii_search(benchmark::State& state) {
  enter_scratch_dir();
  write_file("medii.in", state.range(0) ? "6.25 10\r\n" : "9.5 10\r\n");
  for (auto _ : state) run_medii();
}
BENCHMARK(BM_medii_search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_verificator_5942_lines(benchmark::State& state) {
  enter_scratch_dir();
  write_file("medii.in", "6.25 10\r\n");
  run_medii();
  write_file("3.OK", read_file("medii.out"));
  char prog[] = "verificator", test[] = "3", name[] = "ana";
  char* argv[] = {prog, test, name, nullptr};
  // The checker's console report goes to /dev/null while it is timed.
  std::fflush(stdout);
  int console = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  for (auto _ : state) run_verificator(3, argv);
  std::fflush(stdout);
  dup2(console, 1);
  close(null);
  close(console);
}
BENCHMARK(BM_verificator_5942_lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
