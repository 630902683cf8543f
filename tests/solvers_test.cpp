// concurs and banda end to end: the listed cases, bad input, and agreement with
// the plain searches on random inputs across the whole range of the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plain_searches.h"
#include "tests/scratch.h"

namespace {

struct io_case {
  const char* name;
  std::string in;
  std::string out;  // written with "\n"; the file has CR LF
};

std::string run_in_fresh_dir(const std::string& program, const std::string& input_name,
                             const std::string& input, const std::string& output_name) {
  test::scratch_dir dir;
  dir.write(input_name, input);
  auto r = dir.run(program);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  return dir.read(output_name);
}

class Concurs : public ::testing::TestWithParam<io_case> {};

TEST_P(Concurs, WritesTheExpectedBytes) {
  EXPECT_EQ(run_in_fresh_dir("concurs", "concurs.in", GetParam().in, "concurs.out"),
            test::crlf(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Concurs,
    ::testing::Values(io_case{"EvenSplit", "4 2\n5 3 4 2\n", "0\n1 4 \n2 3 \n"},
                      io_case{"OneHeavyStudent", "5 3 10 1 1 1 1", "16\n1 \n2 3 \n4 5 \n"},
                      io_case{"TieKeepsTheFirst", "3 2 1 2 4", "1\n1 2 \n3 \n"},
                      io_case{"MoreTeamsThanStudents", "2 3 1 1", "32767\n\n\n\n"},
                      io_case{"OneTeamThreeStudents", "3 1 1 2 3", "0\n1 2 3 \n"},
                      io_case{"OneTeamTenStudents", "10 1 1 1 1 1 1 1 1 1 1 1", "32767\n\n"},
                      io_case{"NoStudents", "0 2", "32767\n\n\n"},
                      io_case{"NoTeams", "3 0 1 2 3", "32767\n"},
                      io_case{"NoStudentsNoTeams", "0 0", "0\n"},
                      io_case{"NoEvenSplit", "10 6 1 2 3 4 5 6 7 8 9 11",
                              "10\n1 8 \n2 7 \n3 6 \n4 5 \n9 \n10 \n"},
                      io_case{"ExtraTextIgnored", "3 1 1 2 3 and then some", "0\n1 2 3 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

class Banda : public ::testing::TestWithParam<io_case> {};

TEST_P(Banda, WritesTheExpectedBytes) {
  EXPECT_EQ(run_in_fresh_dir("banda", "banda.in", GetParam().in, "banda.out"),
            test::crlf(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Banda,
    ::testing::Values(io_case{"NoObjects", "0 10", "2\n"}, io_case{"OneFits", "1 10 5", "2\n"},
                      io_case{"OneFillsABin", "1 10 10", "2\n"},
                      io_case{"OneTooHeavy", "1 10 15", "3\n"},
                      io_case{"TwoTooHeavy", "2 10 15 15", "4\n"},
                      io_case{"ThreeSixes", "3 10 6 6 6", "3\n"},
                      io_case{"PairsOfTen", "4 10\n7 7 3 3\n", "2\n"},
                      io_case{"SixFiveFourFiveSix", "5 10 6 5 4 5 6", "3\n"},
                      io_case{"NineTwo", "6 10 9 2 9 2 9 2", "4\n"},
                      io_case{"NegativeCapacity", "3 -1 0 0 0", "5\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct bad_case {
  const char* name;
  const char* program;
  std::string in;        // "<absent>": no input file; "<dir>": a directory
  std::string message;   // expected on standard error, after "<program>: "
};

class BadInput : public ::testing::TestWithParam<bad_case> {};

TEST_P(BadInput, SaysWhatIsWrongAndKeepsTheOldOutput) {
  const auto& c = GetParam();
  std::string in = std::string(c.program) + ".in", out = std::string(c.program) + ".out";
  test::scratch_dir dir;
  if (c.in == "<dir>")
    std::filesystem::create_directory(dir.file(in));
  else if (c.in != "<absent>")
    dir.write(in, c.in);
  dir.write(out, "an earlier result\r\n");
  auto r = dir.run(c.program);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(c.program) + ": " + c.message + "\n");
  EXPECT_EQ(dir.read(out), "an earlier result\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        bad_case{"TooManyStudents", "concurs", "12 2 1 1 1 1 1 1 1 1 1 1 1 1",
                 "concurs.in: 12 students, 0 to 10"},
        bad_case{"TooManyTeams", "concurs", "3 7 1 2 3", "concurs.in: 7 teams, 0 to 6"},
        bad_case{"NegativeCount", "concurs", "-1 2", "concurs.in: -1 students, 0 to 10"},
        bad_case{"ScoreMissing", "concurs", "3 2 1 2", "concurs.in: score 3 is missing"},
        bad_case{"ScoreNotANumber", "concurs", "3 2 1 x 2",
                 "concurs.in: score 2 is not a number: \"x\""},
        bad_case{"ScoreTooBig", "concurs", "3 2 1 40000 2",
                 "concurs.in: score 2 is 40000, outside -32768..32767"},
        bad_case{"TeamsMissing", "concurs", "3", "concurs.in: the number of teams is missing"},
        bad_case{"EmptyFile", "concurs", "", "concurs.in: the number of students is missing"},
        bad_case{"NoInput", "concurs", "<absent>",
                 "concurs.in: cannot read: No such file or directory"},
        bad_case{"InputIsADirectory", "concurs", "<dir>", "concurs.in: cannot read: Is a directory"},
        bad_case{"TooManyObjects", "banda", "26 10", "banda.in: 26 objects, 0 to 25"},
        bad_case{"NegativeObjects", "banda", "-2 10", "banda.in: -2 objects, 0 to 25"},
        bad_case{"NegativeWeight", "banda", "2 10 3 -4",
                 "banda.in: weight 2 is -4, weights cannot be negative"},
        bad_case{"CapacityNotANumber", "banda", "2 1.5 3 4",
                 "banda.in: the capacity is not a number: \"1.5\""},
        bad_case{"WeightMissing", "banda", "2 10 3", "banda.in: weight 2 is missing"},
        bad_case{"HugeToken", "banda", "2 10 3 " + std::string(1000000, '7'),
                 "banda.in: weight 2 is not a number: \"7777777777777...\""},
        bad_case{"NoBandaIn", "banda", "<absent>", "banda.in: cannot read: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Solvers, AnOutputThatCannotBeWrittenIsAnError) {
  for (auto [program, input] : {std::pair{"concurs", "3 2 1 2 3"}, std::pair{"banda", "2 10 3 4"}}) {
    std::string out = std::string(program) + ".out";
    test::scratch_dir dir;
    dir.write(std::string(program) + ".in", input);
    std::filesystem::create_directory(dir.file(out));
    auto r = dir.run(program);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(program) + ": " + out + ": cannot create: Is a directory\n");
    std::filesystem::remove(dir.file(out));
    std::filesystem::create_symlink("/dev/full", dir.file(out));
    r = dir.run(program);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(program) + ": " + out + ": cannot write: No space left on device\n");
  }
}

// Scores or weights drawn from one of several ranges, so that ties, even
// splits, 16-bit wrapping and objects heavier than a bin all come up.
int16_t draw(std::mt19937& rng, int kind, bool non_negative) {
  switch (kind) {
    case 0: return static_cast<int16_t>(rng() % 6);
    case 1: return static_cast<int16_t>(rng() % 100);
    case 2: return static_cast<int16_t>(non_negative ? rng() % 32768 : int(rng() % 65536) - 32768);
    default: return static_cast<int16_t>(non_negative ? 20000 + rng() % 12768 : int(rng() % 2001) - 1000);
  }
}

#ifdef KIT_SANITIZED
const int rounds = 600;
#else
const int rounds = 3000;
#endif

TEST(Concurs, AgreesWithThePlainSearchOnRandomInputs) {
  std::mt19937 rng(7);
  test::scratch_dir dir;
  for (int round = 0; round < rounds; ++round) {
    int N = static_cast<int>(rng() % 11), P = static_cast<int>(rng() % 7);
    // The plain search visits up to P^N leaves: full-size inputs are fewer.
    if (std::pow(P, N) > 2e6 && round % 50 != 0) N = static_cast<int>(rng() % 8);
    int kind = static_cast<int>(rng() % 4);
    std::vector<int16_t> scores;
    std::string in = std::to_string(N) + " " + std::to_string(P) + "\r\n";
    for (int i = 0; i < N; ++i) {
      scores.push_back(draw(rng, kind, false));
      in += std::to_string(scores.back()) + " ";
    }
    dir.write("concurs.in", in);
    dir.run("concurs");
    ASSERT_EQ(dir.read("concurs.out"), plain::concurs(scores, P)) << in;
  }
}

TEST(Banda, AgreesWithThePlainSearchOnRandomInputs) {
  std::mt19937 rng(11);
  test::scratch_dir dir;
  int compared = 0;
  while (compared < rounds) {
    int N = static_cast<int>(rng() % 26);
    int kind = static_cast<int>(rng() % 4);
    int16_t Gmax = rng() % 10 == 0 ? draw(rng, 2, false) : static_cast<int16_t>(draw(rng, kind, true) * 2);
    std::vector<int16_t> weights;
    std::string in = std::to_string(N) + " " + std::to_string(Gmax) + "\r\n";
    for (int i = 0; i < N; ++i) {
      weights.push_back(draw(rng, kind, true));
      in += std::to_string(weights.back()) + " ";
    }
    int expected = plain::banda(weights, Gmax, 3'000'000);
    if (expected < 0) continue;  // too slow for the plain search: drawn again
    dir.write("banda.in", in);
    dir.run("banda");
    ASSERT_EQ(dir.read("banda.out"), std::to_string(expected) + "\r\n") << in;
    ++compared;
  }
}

// The smallest bin count by brute force over states: for every object, each distinct pair
// of loads reached, with the fewest closed bins that reach it. A level's states are kept
// as one sorted vector of (load pair, closed bins), the first of each pair the fewest:
// millions of them on the last worst case, six times as fast as a hash map. (Unused in
// the sanitized build, where it is slow and checking the reference once is enough.)
[[maybe_unused]] int fewest_bins(const std::vector<int16_t>& weights, int Gmax) {
  std::vector<uint64_t> level{0}, next;  // (min load << 16 | max load) << 8 | closed
  for (int w : weights) {
    next.clear();
    auto reach = [&](int a, int b, int closed) {
      uint64_t pair = static_cast<uint64_t>(std::min(a, b)) << 16 | static_cast<uint64_t>(std::max(a, b));
      next.push_back(pair << 8 | static_cast<uint64_t>(closed));
    };
    for (uint64_t state : level) {
      int a = static_cast<int>(state >> 24), b = static_cast<int>((state >> 8) & 0xFFFF);
      int closed = static_cast<int>(state & 0xFF);
      if (a + w <= Gmax) reach(a + w, b, closed);
      if (b + w <= Gmax) reach(a, b + w, closed);
      reach(w, b, closed + 1);
      reach(a, w, closed + 1);
    }
    std::sort(next.begin(), next.end());
    level.clear();
    for (uint64_t state : next)
      if (level.empty() || level.back() >> 8 != state >> 8) level.push_back(state);
  }
  int best = 999;
  for (uint64_t state : level) best = std::min(best, static_cast<int>(state & 0xFF) + 2);
  return best;
}

// Inputs on which the plain search calls pune billions of times (3 s to 37 s).
TEST(Banda, WorstCasesAgreeWithABruteForceOverStates) {
  struct worst_case {
    const char* in;
    int count;  // what the brute force gives
  };
  const worst_case worst[] = {
      {"25 60 23 26 65 10 5 18 30 55 50 3 55 5 50 2 3 5 2 5 5 50 3 53 50 52 59", 12},
      {"25 23876 3113 20544 15787 13940 11950 7022 2067 20096 10840 9928 8699 16282 2349 17074 16092 "
       "6219 6088 258 14315 752 6009 11815 23594 13982 15379",
       14},
      {"25 27013 13318 24418 16599 2450 2214 20182 1736 2904 18197 963 375 1016 2009 4679 2195 24683 "
       "17473 19126 25399 7098 12203 25203 19731 11834 15233",
       13},
      // and the slowest found for the kit's own banda when it searched depth first with a memo
      {"25 29697 6114 3358 24192 2147 1973 626 1721 1493 709 70 4243 918 3239 143 697 526 199 442 6 "
       "9525 6216 6462 14073 40 27128",
       5}};
  for (const worst_case& c : worst) {
    EXPECT_EQ(run_in_fresh_dir("banda", "banda.in", c.in, "banda.out"), std::to_string(c.count) + "\r\n") << c.in;
#ifndef KIT_SANITIZED  // the brute force is test code: checking it once is enough
    std::istringstream words(c.in);
    int N, Gmax;
    words >> N >> Gmax;
    std::vector<int16_t> weights(static_cast<size_t>(N));
    for (auto& w : weights) words >> w;
    EXPECT_EQ(fewest_bins(weights, Gmax), c.count) << c.in;
#endif
  }
}

// The slowest found for banda's forward passes as they were grown (bench/banda_climb fast):
// a single narrow pass, passes up to all states, four passes (the last found, and the
// slowest for them of all found), the cut by what the bins can take of the objects to come,
// then the present passes, with the loads raised. Their load pairs are too many for the
// brute force; the plain search started just above banda's count finds that count if it is
// the least, and a smaller one if there is one, in 0.01 s to 15 s.
struct slow_band {
  const char* in;
  int count;  // what the plain search gives
};
void PrintTo(const slow_band& b, std::ostream* os) { *os << b.in; }

class BandaSlowest : public ::testing::TestWithParam<slow_band> {};

TEST_P(BandaSlowest, AgreesWithThePlainSearchStartedAboveItsCount) {
  std::string out = run_in_fresh_dir("banda", "banda.in", GetParam().in, "banda.out");
  ASSERT_EQ(out, std::to_string(GetParam().count) + "\r\n");
#ifndef KIT_SANITIZED  // the reference itself is test code: checking it once is enough
  std::istringstream words(GetParam().in);
  int N, Gmax;
  words >> N >> Gmax;
  std::vector<int16_t> weights(static_cast<size_t>(N));
  for (auto& w : weights) words >> w;
  int16_t above = static_cast<int16_t>(GetParam().count + 1);
  EXPECT_EQ(plain::banda(weights, static_cast<int16_t>(Gmax), -1, above), GetParam().count);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Found, BandaSlowest,
    ::testing::Values(slow_band{"25 22872 3621 478 196 13026 369 9846 30 546 101 356 466 870 277 2470 619 431 134 92 "
                                "1 40 128 6187 50 5602 20267",
                                3},
                      slow_band{"25 27023 230 13953 660 12410 1539 4470 71 892 30 335 602 940 3675 173 22 122 112 "
                                "84 400 172 4 4521 3 16439 19116",
                                3},
                      slow_band{"25 27840 1034 20 223 13141 14699 645 773 3238 1764 92 603 5 4358 39 978 248 21 "
                                "2049 12473 25 22 33 2 27250 27320",
                                5},
                      slow_band{"25 8118 5595 1049 2512 483 139 1203 935 419 505 886 2638 567 662 20 478 105 8 872 "
                                "104 241 135 2531 2224 4039 4100",
                                4},
                      slow_band{"25 20939 144 2233 9819 8887 271 154 224 160 4049 20 2306 5408 1100 184 1566 748 "
                                "3393 320 3833 8646 3613 5796 5758 173 14547",
                                5},
                      slow_band{"25 26920 1428 8626 347 4238 12628 771 1349 459 160 2608 4261 3502 980 2252 1499 "
                                "856 7509 5252 168 1894 4 7582 26835 18630 12385",
                                5},
                      slow_band{"25 21235 873 4314 2167 40 4717 239 483 690 1742 132 8491 261 569 455 190 6350 "
                                "2252 1332 314 1892 1931 1100 1083 9776 12127",
                                3}));

TEST(Concurs, WorstCaseAgreesWithThePlainSearch) {
  std::vector<int16_t> scores = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
  EXPECT_EQ(run_in_fresh_dir("concurs", "concurs.in", "10 6 1 2 3 4 5 6 7 8 9 11", "concurs.out"),
            plain::concurs(scores, 6));
}

}  // namespace
