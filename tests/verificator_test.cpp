// The checker end to end: console text, PUNCTAJ.TXT bytes and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace {

// The averages solver's own answer for 9.5 and 10: 18 lines.
const std::vector<std::string>& answer_lines() {
  // The static makes the solver run once per process, at the first call; later calls reuse its
  // lines.
  static const std::vector<std::string> lines = [] {
    test::scratch_dir dir;
    dir.write("medii.in", "9.5 10\r\n");
    dir.run("medii");
    std::string all = dir.read("medii.out");
    std::vector<std::string> out;
    // Steps past both characters of each CR LF: in "a\r\nb\r\n" the ends are at 1 and 4, the
    // starts at 0 and 3. Text after the last CR LF is dropped.
    for (size_t at = 0, end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
      out.push_back(all.substr(at, end - at));
    return out;
  }();
  return lines;
}

std::string lines(size_t from, size_t to) {  // lines [from, to) of the answer, CR LF ended
  std::string out;
  for (size_t i = from; i < to; ++i) out += answer_lines()[i] + "\r\n";
  return out;
}

const std::string full = lines(0, 18);

// A test directory for test 3: medii.in 9.5 10, 3.OK the real answer.
struct graded {
  std::string out;
  std::string score;
  int status;
};

// Runs the checker once in a fresh directory, so PUNCTAJ.TXT holds this run's line alone. The
// reference is stored under three names because the checker picks it by the first character of its
// arguments: "37" reads 3.OK. An empty answer is written as an empty file, which is not the absent
// one of AbsentAnswer.
graded grade(const std::string& answer, std::vector<std::string> args = {"3", "ana"},
             const std::string& medii_in = "9.5 10\r\n", const std::string& reference = full) {
  test::scratch_dir dir;
  dir.write("medii.in", medii_in);
  dir.write("3.OK", reference);
  dir.write("6.OK", reference);
  dir.write("0.OK", reference);
  dir.write("medii.out", answer);
  auto r = dir.run("verificator", args);
  return {r.out, dir.read("PUNCTAJ.TXT"), r.status};
}

struct verdict_case {
  const char* name;
  std::string answer;
  std::string verdict;  // the console text after "TESTUL 3 --> "
  std::vector<std::string> args = {"3", "ana"};
};

class Verdicts : public ::testing::TestWithParam<verdict_case> {};

// The console's first line and the start of the second, for these arguments.
std::string header(const std::vector<std::string>& args) {
  // A first character that is no digit shows as test 0, as for "abc" or "/3". The name is fixed,
  // so arguments passed here must name ana.
  char c = args[0][0];
  return "CONCURENT: ana\nTESTUL " + std::string(1, c >= '0' && c <= '9' ? c : '0') + " --> ";
}

TEST_P(Verdicts, ConsoleAndScoreFile) {
  const auto& c = GetParam();
  auto g = grade(c.answer, c.args);
  EXPECT_EQ(g.out, header(c.args) + c.verdict + "\n");
  EXPECT_EQ(g.score, c.verdict.substr(0, 1) + "\r\n");
  EXPECT_EQ(g.status, 0);
}

// The answer keeps its 18 lines, so a bad verdict comes from the replaced line and not from the
// count. Index 17 works too: lines(18, 18) is empty.
std::string with_line(size_t index, const std::string& replacement) {
  return lines(0, index) + replacement + "\r\n" + lines(index + 1, 18);
}

// 30 x "9 9 10 " and 5 x "$09 9 10 " make exactly 255 characters.
std::string long_line() {
  std::string line;
  for (int i = 0; i < 30; ++i) line += "9 9 10 ";
  for (int i = 0; i < 5; ++i) line += "$09 9 10 ";
  return line;
}

// A short answer scores the whole part of 5 * lines / 18: 9 lines give 2.5, so 2; 17 give 4.7, so
// 4; 1 gives 0.3, so 0. WrongAverageStopsAtItsLine has 19 lines and still gets the verdict on the
// average, not the one for too many lines, so its third line decides before the count does. A line
// of exactly NU passes in tests 6 and 0, even after good lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, Verdicts,
    ::testing::Values(
        verdict_case{"AllLines", full, "5 *** OK ***"},
        verdict_case{"NineOfEighteen", lines(0, 9), "2 Solutii mai putine"},
        verdict_case{"SeventeenOfEighteen", lines(0, 17), "4 Solutii mai putine"},
        verdict_case{"OneOfEighteen", lines(0, 1), "0 Solutii mai putine"},
        verdict_case{"Empty", "", "0 Solutii mai putine"},
        verdict_case{"ARepeatedLine", full + lines(4, 5), "0 Solutii duble"},
        verdict_case{"WrongAverageStopsAtItsLine", with_line(2, "9 9 9 ") + "junk\r\n",
                     "0 Medie gresita"},
        verdict_case{"HexAndSignedGrades", with_line(17, "$9 +9 $a"), "5 *** OK ***"},
        verdict_case{"NoFinalLineEnd", full.substr(0, full.size() - 2), "5 *** OK ***"},
        verdict_case{"TwoBlanksAddAZero", with_line(17, "9  9 10 "), "0 Medie gresita"},
        verdict_case{"EmptyLine", with_line(5, ""), "0 Medie gresita"},
        verdict_case{"LoneLineFeedIsNoLineEnd", "9 9 10 \n" + full, "0 Medie gresita"},
        verdict_case{"CtrlZEndsTheFile", lines(0, 9) + "\x1a" + lines(9, 18), "2 Solutii mai putine"},
        verdict_case{"LongLineKeepsItsFirst255", long_line() + "garbage garbage\r\n" + lines(1, 18),
                     "5 *** OK ***"},
        verdict_case{"NuInTestSix", "NU\r\n", "5 *** OK ***", {"6", "ana"}},
        verdict_case{"NuInTestZeroAfterGoodLines", lines(0, 3) + "NU\r\n", "5 *** OK ***", {"0", "ana"}},
        verdict_case{"NuWithABlankIsGrades", "NU \r\n", "0 Medie gresita", {"6", "ana"}},
        verdict_case{"LowerCaseNuIsGrades", "nu\r\n", "0 Medie gresita", {"6", "ana"}},
        verdict_case{"NuInTestTwo", "NU\r\n", "0 Medie gresita", {"3", "ana"}},
        verdict_case{"ThirtySevenIsTestThree", full, "5 *** OK ***", {"37", "ana"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer has 18 + 65536 lines, which a 16-bit count would hold as 18 and take for complete.
// The added lines repeat right ones, so only their number can fail it.
TEST(Checker, AnAnswer65536LinesTooLongDoesNotPass) {
  std::string answer = full;
  for (int i = 0; i < 65536; ++i) answer += answer_lines()[i % 18] + "\r\n";
  EXPECT_EQ(grade(answer).out, "CONCURENT: ana\nTESTUL 3 --> 0 Solutii duble\n");
}

// There is no medii.in and no reference either, yet the status is 0: the absent answer is settled
// before they are needed. It is a score of 0, appended at each run, and not a run-time error.
TEST(Checker, AbsentAnswer) {
  test::scratch_dir dir;
  auto r = dir.run("verificator", {"3", "ana"});
  EXPECT_EQ(r.out, "CONCURENT: ana\nTESTUL 3 --> 0 Fisierul de iesire medii.out  ABSENT! - 0 puncte\n");
  EXPECT_EQ(dir.read("PUNCTAJ.TXT"), "0\r\n");
  EXPECT_EQ(r.status, 0);
  std::filesystem::create_directory(dir.file("medii.out"));  // a directory is no answer file
  r = dir.run("verificator", {"3", "ana"});
  EXPECT_EQ(r.out, "CONCURENT: ana\nTESTUL 3 --> 0 Fisierul de iesire medii.out  ABSENT! - 0 puncte\n");
  EXPECT_EQ(dir.read("PUNCTAJ.TXT"), "0\r\n0\r\n");
}

TEST(Checker, Arguments) {
  // A name in quotes is still two words: only the first is kept.
  EXPECT_EQ(grade(full, {"3", "ana maria"}).out, "CONCURENT: ana\nTESTUL 3 --> 5 *** OK ***\n");
  // A tab parts words as a blank does. Number and name both come from the first argument here, and
  // "x" is left over.
  EXPECT_EQ(grade(full, {"3\tana", "x"}).out, "CONCURENT: ana\nTESTUL 3 --> 5 *** OK ***\n");
  // A first word starting with a letter is test 0, its reference named by the letter.
  test::scratch_dir dir;
  dir.write("medii.in", "9.5 10\r\n");
  dir.write("medii.out", full);
  dir.write("a.OK", full);
  auto r = dir.run("verificator", {"abc", "ana"});
  EXPECT_EQ(r.out, "CONCURENT: ana\nTESTUL 0 --> 5 *** OK ***\n");
  // Without arguments the reference comes from standard input.
  r = dir.run("verificator", {}, lines(0, 9));
  EXPECT_EQ(r.out, "CONCURENT: \nTESTUL 0 --> 0 Solutii duble\n");
  r = dir.run("verificator", {}, full + full);
  // The answer has 18 of the 36 lines expected: 5 * 18 / 36 is 2.5, cut to 2.
  EXPECT_EQ(r.out, "CONCURENT: \nTESTUL 0 --> 2 Solutii mai putine\n");
  EXPECT_EQ(dir.read("PUNCTAJ.TXT"), "5\r\n0\r\n2\r\n");
}

// No lines where none are expected is a full score. In the last case answer and reference have one
// line each, so the counts agree and only the average can fail.
TEST(Checker, EmptyAnswerAndEmptyReference) {
  EXPECT_EQ(grade("", {"3", "ana"}, "9.5 10\r\n", "").out,
            "CONCURENT: ana\nTESTUL 3 --> 5 *** OK ***\n");
  // An empty medii.in is 0 and 0, without an error.
  EXPECT_EQ(grade("NU\r\n", {"6", "ana"}, "").out, "CONCURENT: ana\nTESTUL 6 --> 5 *** OK ***\n");
  EXPECT_EQ(grade("5 5 5 \r\n", {"3", "ana"}, "", "x\r\n").out,
            "CONCURENT: ana\nTESTUL 3 --> 0 Medie gresita\n");
}

struct error_case {
  const char* name;
  // Empty means that the file is not written at all, while grade() would write an empty one.
  std::string medii_in;
  bool with_reference;
  std::vector<std::string> args;
  int code;
};

class RunErrors : public ::testing::TestWithParam<error_case> {};

TEST_P(RunErrors, ReportTheCodeAndRecordNothing) {
  const auto& c = GetParam();
  test::scratch_dir dir;
  if (!c.medii_in.empty()) dir.write("medii.in", c.medii_in);
  if (c.with_reference) dir.write("3.OK", full);
  dir.write("medii.out", full);
  // An earlier score, so that a failed run that appended to the file or truncated it would be
  // noticed.
  dir.write("PUNCTAJ.TXT", "4\r\n");
  auto r = dir.run("verificator", c.args);
  char report[64];
  // The header stops after the arrow without a line end, so the report continues that line. %03d
  // makes 2 into 002 and leaves 106 as it is.
  std::snprintf(report, sizeof report, "Runtime error %03d at 0000:0000.\n", c.code);
  EXPECT_EQ(r.out, header(c.args) + report);
  EXPECT_EQ(r.status, c.code);
  EXPECT_EQ(dir.read("PUNCTAJ.TXT"), "4\r\n");
}

// Code 2 stands for a file that is not there and 106 for a malformed number. The second value must
// be whole, so "10.0" fails where "9.5" passes as the first. "/3" names its reference by the
// slash, giving "/.OK", outside the test's directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunErrors,
    ::testing::Values(error_case{"NoMediiIn", "", true, {"3", "ana"}, 2},
                      error_case{"NoReference", "9.5 10\r\n", false, {"3", "ana"}, 2},
                      error_case{"NtWithAPoint", "9.5 10.0\r\n", true, {"3", "ana"}, 106},
                      error_case{"TargetNotANumber", "9,5 10\r\n", true, {"3", "ana"}, 106},
                      error_case{"ReferenceAtTheRoot", "9.5 10\r\n", true, {"/3", "ana"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScoreFile, RunsAppendAndACtrlZMarkIsReplaced) {
  test::scratch_dir dir;
  dir.write("medii.in", "9.5 10\r\n");
  dir.write("3.OK", full);
  dir.write("medii.out", full);
  // The first run writes its 5 over the mark; the second finds no mark and appends its 2 for nine
  // lines of eighteen.
  dir.write("PUNCTAJ.TXT", "1\r\n\x1a");
  dir.run("verificator", {"3", "ana"});
  dir.write("medii.out", lines(0, 9));
  dir.run("verificator", {"3", "ana"});
  EXPECT_EQ(dir.read("PUNCTAJ.TXT"), "1\r\n5\r\n2\r\n");
  // Only the last 128 bytes are searched for the mark.
  std::string old = "\x1a" + std::string(200, '7') + "\r\n";
  dir.write("PUNCTAJ.TXT", old);
  dir.run("verificator", {"3", "ana"});
  EXPECT_EQ(dir.read("PUNCTAJ.TXT"), old + "2\r\n");
}

// The two failures show at different moments. A directory cannot be opened for writing, which ends
// the run before the verdict is printed; /dev/full opens and refuses the bytes only after the
// verdict is on the console. The codes equal Linux's EISDIR (21) and ENOSPC (28), and are the exit
// status too.
TEST(ScoreFile, AScoreFileThatCannotBeWrittenIsARunTimeError) {
  test::scratch_dir dir;
  dir.write("medii.in", "9.5 10\r\n");
  dir.write("3.OK", full);
  dir.write("medii.out", full);
  std::filesystem::create_directory(dir.file("PUNCTAJ.TXT"));
  auto r = dir.run("verificator", {"3", "ana"});
  EXPECT_EQ(r.out, "CONCURENT: ana\nTESTUL 3 --> Runtime error 021 at 0000:0000.\n");
  EXPECT_EQ(r.status, 21);

  test::scratch_dir full_device;
  full_device.write("medii.in", "9.5 10\r\n");
  full_device.write("3.OK", full);
  full_device.write("medii.out", full);
  std::filesystem::create_symlink("/dev/full", full_device.file("PUNCTAJ.TXT"));
  r = full_device.run("verificator", {"3", "ana"});
  EXPECT_EQ(r.out, "CONCURENT: ana\nTESTUL 3 --> 5 *** OK ***\nRuntime error 028 at 0000:0000.\n");
  EXPECT_EQ(r.status, 28);
}

}  // namespace
