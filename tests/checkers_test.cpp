// The team and band problems' checkers end to end: each rule as a table of
// answers, hostile answers, the checker's own broken files, and a property
// test of the team checker against every split the plain search could give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/plain_searches.h"
#include "tests/scratch.h"

namespace {

struct answer_case {
  const char* label;
  std::string answer;   // "<absent>" for no answer file
  std::string verdict;  // the console's second line, after "TESTUL 1 --> "
};
void PrintTo(const answer_case& c, std::ostream* os) { *os << c.label; }

// A test folder for `checker`: its input, the kit's own answer as 1.OK.
struct checker_test {
  test::scratch_dir dir;
  std::string checker, answer_name;
  checker_test(const std::string& problem, const std::string& input)
      : checker("verificator_" + problem), answer_name(problem + ".out") {
    dir.write(problem + ".in", input);
    dir.run(problem);
    dir.write("1.OK", dir.read(answer_name));
  }
  // The checker on `answer`: its second console line; the score file must
  // have gained exactly the points that line gives.
  std::string grade(const std::string& answer) {
    std::string before = dir.read("PUNCTAJ.TXT");
    if (before == "<absent>") before.clear();
    if (answer == "<absent>") std::remove(dir.file(answer_name).c_str());
    else dir.write(answer_name, answer);
    auto r = dir.run(checker, {"1", "ana"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string prefix = "CONCURENT: ana\nTESTUL 1 --> ";
    EXPECT_EQ(r.out.substr(0, prefix.size()), prefix);
    std::string verdict = r.out.substr(std::min(prefix.size(), r.out.size()));
    if (!verdict.empty()) verdict.pop_back();
    EXPECT_EQ(dir.read("PUNCTAJ.TXT"), before + verdict.substr(0, 1) + "\r\n") << verdict;
    return verdict;
  }
};

class ConcursChecker : public ::testing::TestWithParam<answer_case> {};

// 5 students 10 1 1 1 1 in 3 teams: the smallest unevenness is 16, for {1}
// against two pairs of the others.
TEST_P(ConcursChecker, GradesEachRule) {
  checker_test t("concurs", "5 3\r\n10 1 1 1 1\r\n");
  ASSERT_EQ(t.dir.read("1.OK"), "16\r\n1 \r\n2 3 \r\n4 5 \r\n");
  std::string answer = GetParam().answer == "<kit>" ? t.dir.read("1.OK") : GetParam().answer;
  EXPECT_EQ(t.grade(answer), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConcursChecker,
    ::testing::Values(
        answer_case{"TheKitsOwn", "<kit>", "5 *** OK ***"},
        answer_case{"AnotherBestSplit", "16\n2 4\n1\n5 3\n", "5 *** OK ***"},
        answer_case{"LfTabsTrailingBlanksAndBlankLines", "16\t \n 1\t\n3\t2   \n4 5\r\n\n\r\n  \n", "5 *** OK ***"},
        answer_case{"NotTheSmallest", "18\n1 2\n3\n4 5\n", "0 Valoare gresita"},
        answer_case{"ClaimsLessThanPossible", "15\n1\n2 3\n4 5\n", "0 Valoare gresita"},
        answer_case{"SplitGivesAnotherValue", "16\n1 2\n3\n4 5\n", "0 Echipele nu dau valoarea scrisa"},
        answer_case{"StudentMissing", "16\n1\n2 3\n4\n", "0 Elev lipsa"},
        answer_case{"StudentTwice", "16\n1\n2 3\n3 4 5\n", "0 Elev in doua echipe"},
        answer_case{"StudentOutOfRange", "16\n1\n2 3\n4 6\n", "0 Elev inexistent"},
        answer_case{"StudentZero", "16\n0 1\n2 3\n4 5\n", "0 Elev inexistent"},
        answer_case{"EmptyTeam", "16\n1 2 3 4 5\n\n\n", "0 Echipa goala"},
        answer_case{"TeamLineMissing", "16\n1\n2 3 4 5\n", "0 Echipe mai putine"},
        answer_case{"ExtraTeamLine", "16\n1\n2 3\n4\n5\n", "0 Echipe in plus"},
        answer_case{"Garbage", "16\n1\n2 x3\n4 5\n", "0 Format gresit"},
        answer_case{"FirstLineNotANumber", "saisprezece\n1\n2 3\n4 5\n", "0 Format gresit"},
        answer_case{"TwoNumbersFirst", "16 1\n2 3\n4 5\n", "0 Format gresit"},
        answer_case{"BinaryBytes", std::string("16\n1\n2 3\n4 5\0\x01\xff", 15), "0 Format gresit"},
        answer_case{"Empty", "", "0 Format gresit"},
        answer_case{"Absent", "<absent>", "0 Fisierul de iesire concurs.out  ABSENT! - 0 puncte"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ConcursChecker, WhenNoSplitFillsEveryTeamOnlyBlankLinesMayFollow) {
  checker_test t("concurs", "2 3\n1 2\n");
  ASSERT_EQ(t.dir.read("1.OK"), "32767\r\n\r\n\r\n\r\n");
  EXPECT_EQ(t.grade(t.dir.read("1.OK")), "5 *** OK ***");
  EXPECT_EQ(t.grade("32767\n"), "5 *** OK ***");
  EXPECT_EQ(t.grade("32767\n1\n2\n\n"), "0 Echipe in plus");
  EXPECT_EQ(t.grade("0\n1\n2\n\n"), "0 Valoare gresita");
}

TEST(ConcursChecker, AWrappingSplitIsJudgedInSixteenBits) {
  // Totals 30000 and -30000 differ by 60000, which is -5536 in 16 bits, so
  // the unevenness is 5536: the kit's answer says so, and so must the checker.
  checker_test t("concurs", "2 2 30000 -30000");
  ASSERT_EQ(t.dir.read("1.OK"), "5536\r\n1 \r\n2 \r\n");
  EXPECT_EQ(t.grade("5536\n2\n1\n"), "5 *** OK ***");
  EXPECT_EQ(t.grade("60000\n2\n1\n"), "0 Valoare gresita");
}

// One endless line, 100 MB of numbers, and a huge number: a verdict, quickly
// and in little memory (the reader keeps a few numbers of a line).
TEST(ConcursChecker, HostileAnswersGetAVerdict) {
  checker_test t("concurs", "5 3 10 1 1 1 1");
  EXPECT_EQ(t.grade("16\n1 " + std::string(50'000'000, '2') + "\n"), "0 Elev inexistent");
  std::string many = "16\n1\n";
  for (int i = 0; i < 25'000'000; ++i) many += "2 ";
  EXPECT_EQ(t.grade(many), "0 Echipa cu peste 9 elevi");
  EXPECT_EQ(t.grade("16\n1\n2 3\n4 5\n" + std::string(100'000'000, '\n')), "5 *** OK ***");
  EXPECT_EQ(t.grade("99999999999999999999999\n"), "0 Valoare gresita");
}

TEST(Checkers, TheirOwnMissingFilesAreRunTimeErrorsAndRecordNothing) {
  for (std::string problem : {"concurs", "banda"}) {
    checker_test t(problem, problem == "concurs" ? "3 2 1 2 4" : "2 10 3 4");
    t.dir.write(problem + ".out", t.dir.read("1.OK"));
    auto r = t.dir.run("verificator_" + problem, {"2", "ana"});  // no 2.OK
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "CONCURENT: ana\nTESTUL 2 --> Runtime error 002 at 0000:0000.\n");
    std::remove(t.dir.file(problem + ".in").c_str());
    r = t.dir.run("verificator_" + problem, {"1", "ana"});
    EXPECT_EQ(r.status, 2);
    t.dir.write(problem + ".in", "3 x");
    r = t.dir.run("verificator_" + problem, {"1", "ana"});
    EXPECT_EQ(r.status, problem == "concurs" ? 106 : 0);
    EXPECT_EQ(t.dir.read("PUNCTAJ.TXT"), problem == "concurs" ? "" : "5\r\n") << problem;
  }
}

class BandaChecker : public ::testing::TestWithParam<answer_case> {};

TEST_P(BandaChecker, GradesTheCount) {
  checker_test t("banda", "6 10\n9 2 9 2 9 2\n");
  ASSERT_EQ(t.dir.read("1.OK"), "4\r\n");
  EXPECT_EQ(t.grade(GetParam().answer), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BandaChecker,
    ::testing::Values(answer_case{"TheKitsOwn", "4\r\n", "5 *** OK ***"},
                      answer_case{"LfBlanksAndBlankLines", "  4 \t\n\n \n", "5 *** OK ***"},
                      answer_case{"Wrong", "3\n", "0 Numar de cutii gresit"},
                      answer_case{"TwoNumbers", "4 4\n", "0 Format gresit"},
                      answer_case{"TextAfter", "4\nfour\n", "0 Format gresit"},
                      answer_case{"Garbage", "\x01\x02", "0 Format gresit"},
                      answer_case{"Empty", "", "0 Format gresit"},
                      answer_case{"Absent", "<absent>", "0 Fisierul de iesire banda.out  ABSENT! - 0 puncte"}),
    [](const auto& info) { return std::string(info.param.label); });

// Every assignment of n students to p teams, as team numbers, in turn.
template <typename F>
void every_assignment(int n, int p, F visit) {
  std::vector<int> team(static_cast<size_t>(n), 0);
  for (;;) {
    visit(team);
    int i = 0;
    while (i < n && ++team[static_cast<size_t>(i)] == p) team[static_cast<size_t>(i++)] = 0;
    if (i == n) return;
  }
}

// The answer a contestant would write for an assignment, teams in the given order.
std::string answer_for(int value, const std::vector<int>& team, int p, std::mt19937& rng) {
  std::vector<std::string> lines(static_cast<size_t>(p));
  std::vector<int> order(team.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), rng);  // students in any order within a team
  for (int s : order) lines[static_cast<size_t>(team[static_cast<size_t>(s)])] += std::to_string(s + 1) + " ";
  std::shuffle(lines.begin(), lines.end(), rng);  // teams in any order
  std::string text = std::to_string(value) + "\n";
  for (auto& line : lines) text += line + "\n";
  return text;
}

TEST(ConcursChecker, EverySmallestSplitPassesAndOthersFail) {
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    int n = 1 + static_cast<int>(rng() % 7), p = 1 + static_cast<int>(rng() % 4);
    std::vector<int16_t> scores;
    std::string input = std::to_string(n) + " " + std::to_string(p) + "\n";
    for (int i = 0; i < n; ++i) {
      scores.push_back(static_cast<int16_t>(rng() % 2 ? rng() % 20 : rng() % 65536 - 32768));
      input += std::to_string(scores.back()) + " ";
    }
    checker_test t("concurs", input);
    std::string plain = plain::concurs(scores, p);
    ASSERT_EQ(t.dir.read("1.OK"), plain);
    int best = std::stoi(plain);
    if (best == 32767) continue;
    std::vector<std::vector<int>> smallest;
    std::vector<std::pair<int, std::vector<int>>> larger;
    every_assignment(n, p, [&](const std::vector<int>& team) {
      std::vector<int16_t> G(static_cast<size_t>(p), 0);
      std::vector<int> size(static_cast<size_t>(p), 0);
      for (int s = 0; s < n; ++s) {
        G[static_cast<size_t>(team[static_cast<size_t>(s)])] += scores[static_cast<size_t>(s)];
        ++size[static_cast<size_t>(team[static_cast<size_t>(s)])];
      }
      if (std::count(size.begin(), size.end(), 0) > 0) return;
      int16_t value = 0;  // 16-bit, as the problem states
      for (int i = 0; i < p; ++i)
        for (int j = i + 1; j < p; ++j) {
          int16_t d = static_cast<int16_t>(G[static_cast<size_t>(i)] - G[static_cast<size_t>(j)]);
          value = static_cast<int16_t>(value + (d < 0 ? static_cast<int16_t>(-d) : d));
        }
      if (value == best) smallest.push_back(team);
      else larger.emplace_back(value, team);
    });
    ASSERT_FALSE(smallest.empty()) << input;
    for (size_t i = 0; i < smallest.size() && i < 6; ++i)
      EXPECT_EQ(t.grade(answer_for(best, smallest[rng() % smallest.size()], p, rng)), "5 *** OK ***") << input;
    if (!larger.empty()) {  // a more uneven split, claiming its own value, then the smallest
      auto& [value, other] = larger[rng() % larger.size()];
      EXPECT_EQ(t.grade(answer_for(value, other, p, rng)), "0 Valoare gresita") << input;
      EXPECT_EQ(t.grade(answer_for(best, other, p, rng)), "0 Echipele nu dau valoarea scrisa") << input;
    }
    std::string wrong_claim = answer_for(best + 1, smallest[0], p, rng);
    EXPECT_EQ(t.grade(wrong_claim), "0 Valoare gresita") << input;
  }
}

}  // namespace
