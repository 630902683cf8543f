// The averages solvers medii, noteflux and notesuma, end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace {

const std::vector<std::string> solvers = {"medii", "noteflux", "notesuma"};

// An independent reference: every non-decreasing sequence of 3 to 10 grades,
// each followed by its own extensions, with its final average evaluated with
// the x87's 64-bit significand and rounded to single at the two points the
// problem names.
struct scored_line {
  float average;
  std::string line;
};

void enumerate(std::vector<int>& seq, float nt, std::vector<scored_line>& out) {
  if (seq.size() == 10) return;
  for (int i = seq.empty() ? 1 : seq.back(); i <= 10; ++i) {
    seq.push_back(i);
    if (seq.size() >= 3) {
      long double sum = 0;
      for (int g : seq) sum += g;
      float mn = static_cast<float>(sum / seq.size());
      float mc = static_cast<float>((static_cast<long double>(nt) + mn * 3.0L) / 4.0L);
      std::string line;
      for (int g : seq) line += std::to_string(g) + " ";
      out.push_back({mc, line + "\r\n"});
    }
    enumerate(seq, nt, out);
    seq.pop_back();
  }
}

std::vector<scored_line> all_lines(float nt) {
  std::vector<int> seq;
  std::vector<scored_line> out;
  enumerate(seq, nt, out);
  return out;
}

std::string expected_from(const std::vector<scored_line>& lines, float media) {
  std::string out;
  for (const auto& l : lines)
    if (l.average == media) out += l.line;
  return out.empty() ? "NU\r\n" : out;
}

std::string expected_for(float media, float nt) { return expected_from(all_lines(nt), media); }

// Lines of 3 to 10 copies of one grade: "10 10 10 \r\n" ... shortest first.
std::string repeated(int grade) {
  std::string out;
  for (int k = 3; k <= 10; ++k) {
    for (int i = 0; i < k; ++i) out += std::to_string(grade) + " ";
    out += "\r\n";
  }
  return out;
}

struct io_case {
  const char* name;
  std::string in;
  std::string out;
};

class Averages : public ::testing::TestWithParam<io_case> {};

TEST_P(Averages, AllThreeWriteTheExpectedBytes) {
  for (const auto& solver : solvers) {
    test::scratch_dir dir;
    dir.write("medii.in", GetParam().in);
    dir.write("medii.out", std::string(300000, 'x'));  // an old, longer answer
    auto r = dir.run(solver);
    EXPECT_EQ(r.status, 0) << solver;
    EXPECT_EQ(r.err, "") << solver;
    EXPECT_EQ(dir.read("medii.out"), GetParam().out) << solver;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Averages,
    ::testing::Values(io_case{"TenTen", "10 10\r\n", repeated(10)},
                      io_case{"TenNine", "10 9\r\n", "NU\r\n"},
                      io_case{"OneOne", "1 1", repeated(1)},
                      io_case{"ZeroTarget", "0 0\r\n", "NU\r\n"},
                      io_case{"ZeroTargetPositiveNt", "0 7\r\n", "NU\r\n"},
                      io_case{"Unreachable", "9.99 10\r\n", "NU\r\n"},
                      io_case{"NumbersOnTwoLines", "9.5\r\n10\r\n", expected_for(9.5f, 10)},
                      io_case{"TrailingTextIgnored", "9.5 10 and more words\r\n", expected_for(9.5f, 10)},
                      io_case{"SecondNotANumber", "7.5 ten\r\n", repeated(10)},
                      io_case{"SecondMissing", "7.5", repeated(10)},
                      io_case{"FirstNotANumber", "nine 10\r\n", "NU\r\n"},
                      io_case{"Empty", "", "NU\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Averages, NineAndAHalfWithTenGivesEighteenLinesInSearchOrder) {
  std::string out = expected_for(9.5f, 10);
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "4 10 10 10 10 10 10 10 10 \r\n");
  int lines = 0;
  for (size_t at = 0; (at = out.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 18);
  EXPECT_NE(out.find("9 9 10 \r\n"), std::string::npos);
}

// nt 3 and seven grades summing to 12: rounding mn * 3 to single before adding
// nt gives another final average, so a solver that does is caught here.
TEST(Averages, ProductIsNotRoundedToSingleBeforeTheSum) {
  float mn = static_cast<float>(12.0 / 7.0);
  float right = static_cast<float>((3.0 + static_cast<double>(mn) * 3.0) / 4.0);
  volatile float product = mn * 3.0f;
  float wrong = static_cast<float>((3.0 + static_cast<double>(product)) / 4.0);
  ASSERT_NE(right, wrong);
  char text[64];
  std::snprintf(text, sizeof text, "%.9g 3\r\n", right);
  std::string expected = expected_for(right, 3);
  ASSERT_NE(expected.find("1 1 1 1 1 1 6 \r\n"), std::string::npos);
  for (const auto& solver : solvers) {
    test::scratch_dir dir;
    dir.write("medii.in", text);
    dir.run(solver);
    EXPECT_EQ(dir.read("medii.out"), expected) << solver;
  }
}

// Every target from 0 to 10 in steps of 0.01 against each nt: the three
// solvers and the reference agree byte for byte.
class DenseGrid : public ::testing::TestWithParam<int> {};

TEST_P(DenseGrid, ThreeSolversAgreeWithTheReference) {
  int nt = GetParam();
#ifdef KIT_SANITIZED
  const int step = 7;  // the sanitized programs are slower; a thinner grid
#else
  const int step = 1;
#endif
  auto lines = all_lines(static_cast<float>(nt));
  test::scratch_dir dir;
  for (int hundredths = 0; hundredths <= 1000; hundredths += step) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d %d\r\n", hundredths / 100, hundredths % 100, nt);
    std::string expected = expected_from(lines, std::strtof(text, nullptr));
    dir.write("medii.in", text);
    for (const auto& solver : solvers) {
      dir.run(solver);
      ASSERT_EQ(dir.read("medii.out"), expected) << solver << " on " << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Nt, DenseGrid, ::testing::Range(0, 11));

TEST(AveragesInput, MissingOrUnreadableInputIsAnsweredNu) {
  for (const auto& solver : solvers) {
    test::scratch_dir dir;
    auto r = dir.run(solver);
    EXPECT_EQ(r.status, 0) << solver;
    EXPECT_EQ(r.err, "") << solver;
    EXPECT_EQ(dir.read("medii.out"), "NU\r\n") << solver;

    test::scratch_dir with_dir;
    std::filesystem::create_directory(with_dir.file("medii.in"));
    r = with_dir.run(solver);
    EXPECT_EQ(r.status, 0) << solver;
    EXPECT_NE(r.err.find("medii.in"), std::string::npos) << solver;
    EXPECT_EQ(with_dir.read("medii.out"), "NU\r\n") << solver;
  }
}

TEST(AveragesOutput, AnOutputThatCannotBeWrittenIsAnError) {
  for (const auto& solver : solvers) {
    test::scratch_dir dir;
    dir.write("medii.in", "10 10\r\n");
    std::filesystem::create_directory(dir.file("medii.out"));
    auto r = dir.run(solver);
    EXPECT_EQ(r.status, 1) << solver;
    EXPECT_NE(r.err.find("medii.out"), std::string::npos) << solver;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << solver;

    test::scratch_dir full;
    full.write("medii.in", "10 10\r\n");
    std::filesystem::create_symlink("/dev/full", full.file("medii.out"));
    r = full.run(solver);
    EXPECT_EQ(r.status, 1) << solver;
    EXPECT_NE(r.err.find("medii.out: cannot write"), std::string::npos) << solver << r.err;
  }
}

}  // namespace
