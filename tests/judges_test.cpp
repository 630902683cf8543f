// The kit's problems on other judges, end to end: each checker behind CMS's
// and the Kattis format's calling conventions gives exactly the points the
// kit's own checker gives the same answer in CR LF form, and writes nothing
// outside its place; the input validator; the solvers on standard streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace fs = std::filesystem;

namespace {

std::string lf(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// A lone LF becomes CR LF: what the kit's checker sees of an answer on a judge.
std::string crlf_form(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::set<std::string> files_under(const std::string& folder) {
  std::set<std::string> found;
  for (auto& entry : fs::recursive_directory_iterator(folder))
    found.insert(fs::relative(entry.path(), folder).string());
  return found;
}

struct verdict {
  int points;
  std::string message;
};

struct scenario {
  const char* label;
  std::string problem;
  std::string input;  // LF line ends, as the judges get it
  int test;
};
void PrintTo(const scenario& s, std::ostream* os) { *os << s.label; }

// One test of one problem: the kit's reference, and the three ways to grade.
class OnJudges : public ::testing::TestWithParam<scenario> {
 protected:
  void SetUp() override {
    const scenario& s = GetParam();
    kit.write(s.problem + ".in", crlf_form(s.input));
    ASSERT_EQ(kit.run(s.problem).status, 0);
    reference = kit.read(s.problem + ".out");
    kit.write(std::to_string(s.test) + ".OK", reference);
  }

  // The kit's own checker on `answer` (nullptr: no answer file).
  verdict by_kit(const std::string* answer) {
    const scenario& s = GetParam();
    std::remove(kit.file("PUNCTAJ.TXT").c_str());
    std::remove(kit.file(s.problem + ".out").c_str());
    if (answer) kit.write(s.problem + ".out", *answer);
    std::string checker = s.problem == "medii" ? "verificator" : "verificator_" + s.problem;
    auto r = kit.run(checker, {std::to_string(s.test), "judge"});
    EXPECT_EQ(r.status, 0) << r.out;
    size_t arrow = r.out.find(" --> ");
    EXPECT_NE(arrow, std::string::npos) << r.out;
    std::string line = r.out.substr(arrow + 5, r.out.size() - arrow - 6);
    EXPECT_EQ(kit.read("PUNCTAJ.TXT"), line.substr(0, 1) + "\r\n");
    return {line[0] - '0', line.substr(2)};
  }

  verdict by_cms(const std::string& answer) {
    const scenario& s = GetParam();
    test::scratch_dir box;
    std::string header = s.problem == "medii" ? "#test " + std::to_string(s.test) + "\n" : "";
    box.write("input.txt", s.input);
    box.write("correct_output.txt", header + lf(reference));
    box.write("user_output.txt", answer);
    auto before = files_under(box.path());
    auto r = box.run("cms_checker_" + s.problem, {"input.txt", "correct_output.txt", "user_output.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_under(box.path()), before);
    int points = static_cast<int>(std::stod(r.out) * 5 + 0.5);
    char outcome[16];
    std::snprintf(outcome, sizeof outcome, "%.1f\n", points / 5.0);
    EXPECT_EQ(r.out, outcome);
    EXPECT_EQ(r.err.back(), '\n');
    return {points, r.err.substr(0, r.err.size() - 1)};
  }

  verdict by_kattis(const std::string& answer, const std::string& slash) {
    const scenario& s = GetParam();
    test::scratch_dir judge;
    judge.write("t.in", s.input);
    judge.write("t.ans", lf(reference));
    fs::create_directory(judge.file("feedback"));
    auto before = files_under(judge.path());
    auto r = judge.run("kattis_checker_" + s.problem,
                       {"t.in", "t.ans", judge.file("feedback") + slash, "test", std::to_string(s.test)}, answer);
    auto after = files_under(judge.path());
    for (auto& name : before) after.erase(name);
    std::string message = judge.read("feedback/judgemessage.txt");
    EXPECT_EQ(message.back(), '\n');
    if (r.status == 42) {
      EXPECT_EQ(after, (std::set<std::string>{"feedback/judgemessage.txt", "feedback/score.txt"}));
      std::string score = judge.read("feedback/score.txt");
      EXPECT_TRUE(score.size() == 2 && score[0] >= '1' && score[0] <= '5' && score[1] == '\n') << score;
      return {score[0] - '0', message.substr(0, message.size() - 1)};
    }
    EXPECT_EQ(r.status, 43) << r.err;
    EXPECT_EQ(after, std::set<std::string>{"feedback/judgemessage.txt"});
    return {0, message.substr(0, message.size() - 1)};
  }

  test::scratch_dir kit;
  std::string reference;  // the kit's, CR LF
};

struct answer {
  std::string label, bytes;
};

// The answers every scenario is graded on, made from its reference.
std::vector<answer> answers_for(const scenario& s, const std::string& reference) {
  std::string ref = lf(reference);
  std::vector<std::string> lines;
  for (size_t from = 0, to; (to = ref.find('\n', from)) != std::string::npos; from = to + 1)
    lines.push_back(ref.substr(from, to - from + 1));
  std::string half;
  for (size_t i = 0; i < (lines.size() + 1) / 2; ++i) half += lines[i];
  std::mt19937 random(7);
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>(random() % 256);
  std::vector<answer> all = {
      {"the reference, LF", ref},
      {"the reference, CR LF", reference},
      {"the reference, no final line end", ref.substr(0, ref.size() - 1)},
      {"cut to half its lines", half},
      {"a wrong line first", "1 2 3 \n" + ref.substr(lines[0].size())},
      {"an extra line", ref + lines[0]},
      {"NU", "NU\n"},
      {"nothing", ""},
      {"random bytes", noise},
      {"blanks and CRs only", " \r \n\r\n"},
  };
  if (s.problem == "concurs") {
    all.push_back({"another best split", "16\n1 \n2 4 \n3 5 \n"});
    all.push_back({"a wrong claim", "15\n1 \n2 3 \n4 5 \n"});
  }
  return all;
}

TEST_P(OnJudges, EveryAnswerGetsTheKitsPoints) {
  for (auto& a : answers_for(GetParam(), reference)) {
    SCOPED_TRACE(a.label);
    std::string answer = crlf_form(a.bytes);
    verdict kit_says = by_kit(a.bytes.empty() ? nullptr : &answer);
    if (a.bytes.empty()) {
      EXPECT_EQ(by_kit(&answer).points, kit_says.points);  // an empty file, too
    }
    verdict cms = by_cms(a.bytes);
    EXPECT_EQ(cms.points, kit_says.points);
    EXPECT_EQ(cms.message, kit_says.message);
    for (std::string slash : {"", "/"}) {
      verdict kattis = by_kattis(a.bytes, slash);
      EXPECT_EQ(kattis.points, kit_says.points);
      EXPECT_EQ(kattis.message, kit_says.message);
    }
  }
}

// A broken reference is a failure of the judge's own files, not a verdict.
TEST_P(OnJudges, ABrokenReferenceIsNoVerdict) {
  const scenario& s = GetParam();
  test::scratch_dir box;
  box.write("input.txt", s.input);
  box.write("correct_output.txt", s.problem == "medii" ? "no header\n" : "not a number\n");
  box.write("user_output.txt", lf(reference));
  auto r = box.run("cms_checker_" + s.problem, {"input.txt", "correct_output.txt", "user_output.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files_under(box.path()).size(), 3u);
  fs::create_directory(box.file("feedback"));
  r = box.run("kattis_checker_" + s.problem, {"input.txt", "missing.ans", "feedback", "test", "1"}, "1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::is_empty(box.file("feedback")));
}

const scenario scenarios[] = {
    {"AveragesTest1", "medii", "9.5 10\n", 1},
    {"AveragesTest0WhereNuIsRight", "medii", "10 9\n", 0},
    {"AveragesTest6WhereNuIsRight", "medii", "10 9\n", 6},
    {"AveragesTest2WhereNuIsWrong", "medii", "10 9\n", 2},
    {"Teams", "concurs", "5 3\n10 1 1 1 1\n", 1},
    {"Band", "banda", "6 10\n9 2 9 2 9 2\n", 3},
};
INSTANTIATE_TEST_SUITE_P(Problems, OnJudges, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(KattisChecker, TheAveragesTestDigitMustBeGiven) {
  test::scratch_dir judge;
  judge.write("t.in", "9.5 10\n");
  judge.write("t.ans", "NU\n");
  fs::create_directory(judge.file("feedback"));
  for (auto flags : {std::vector<std::string>{}, {"test"}, {"test", "x"}}) {
    std::vector<std::string> args = {"t.in", "t.ans", "feedback"};
    args.insert(args.end(), flags.begin(), flags.end());
    auto r = judge.run("kattis_checker_medii", args, "NU\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(fs::is_empty(judge.file("feedback")));
  }
}

struct input_case {
  const char* problem;
  std::string input;
  int status;
};

TEST(InputValidator, TakesThePlainFormWithinTheLimitsOnly) {
  const input_case cases[] = {
      {"medii", "9.5 10\n", 42},
      {"medii", "10\n9\n", 42},
      {"medii", "0.25 1\n", 42},
      {"medii", "1234.567 -3\n", 42},
      {"medii", "9.5 10", 43},           // no final line end
      {"medii", "9.5 10\r\n", 43},
      {"medii", "9.5  10\n", 43},
      {"medii", " 9.5 10\n", 43},
      {"medii", "9.5 10\n\n", 43},
      {"medii", "09.5 10\n", 43},
      {"medii", "9.50000000000 10\n", 43},
      {"medii", "9. 10\n", 43},
      {"medii", "-9.5 10\n", 43},
      {"medii", "9.5 10.0\n", 43},
      {"medii", "9.5 32768\n", 43},
      {"medii", "9.5 -0\n", 43},
      {"medii", "9.5\n", 43},
      {"medii", "9.5 10 1\n", 43},
      {"medii", "", 43},
      {"concurs", "5 3\n10 1 1 1 1\n", 42},
      {"concurs", "0 0\n", 42},
      {"concurs", "10 6\n-32768 32767 0 0 0 0 0 0 0 0\n", 42},
      {"concurs", "11 3\n1 1 1 1 1 1 1 1 1 1 1\n", 43},
      {"concurs", "5 7\n1 1 1 1 1\n", 43},
      {"concurs", "5 3\n10 1 1 1\n", 43},
      {"concurs", "5 3\n10 1 1 1 1 1\n", 43},
      {"concurs", "5 3\n10 1 01 1 1\n", 43},
      {"concurs", "2 1\n40000 1\n", 43},
      {"banda", "6 10\n9 2 9 2 9 2\n", 42},
      {"banda", "0 5\n", 42},
      {"banda", "26 10\n1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", 43},
      {"banda", "2 10\n-1 5\n", 43},
      {"banda", "2 10\n1 x\n", 43},
  };
  test::scratch_dir dir;
  for (auto& c : cases) {
    auto r = dir.run("input_validator", {c.problem}, c.input);
    EXPECT_EQ(r.status, c.status) << c.problem << " [" << c.input << "] " << r.out;
  }
  EXPECT_EQ(dir.run("input_validator", {}, "9.5 10\n").status, 2);
}

// The standard-stream front ends write what the file programs write, with LF.
TEST(StandardStreams, EachSolverAnswersAsItsFileForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"medii", "9.5 10\n"}, {"medii", "10 9\n"}, {"medii", "6.25 10\n"}, {"medii", ""},
      {"concurs", "5 3\n10 1 1 1 1\n"}, {"concurs", "4 2 5 3 4 2\n"}, {"concurs", "3 4\n1 2 3\n"},
      {"banda", "6 10\n9 2 9 2 9 2\n"}, {"banda", "0 10\n"},
  };
  for (auto& [problem, input] : cases) {
    test::scratch_dir files, streams;
    files.write(problem + ".in", input);
    ASSERT_EQ(files.run(problem).status, 0);
    auto r = streams.run(problem + "_stdio", {}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lf(files.read(problem + ".out"))) << problem << " " << input;
    EXPECT_TRUE(fs::is_empty(streams.path()));
  }
  // Input the solver refuses is refused the same way.
  test::scratch_dir streams;
  auto r = streams.run("concurs_stdio", {}, "11 3\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("11 students, 0 to 10"), std::string::npos) << r.err;
}

}  // namespace
