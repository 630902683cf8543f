// tools/evalueaza on problems prepared for other judges: Kattis problem
// packages and CMS tasks in the contest folder, written here for the tests,
// graded with honest, partly wrong and wrong contestants whose points are
// known by construction; and the kit's own contest exported and graded back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/contest.h"
#include "tests/judged.h"

namespace {

namespace fs = std::filesystem;
using test::split;

using test::judged_contest;
using test::totals;

// A sum: "a b" in, a + b out, with its tests under data/.
std::map<std::string, std::string> sum_tests() {
  // The reports asserted below count the sample as test 1, so secret/1, secret/2 and secret/3 are
  // tests 2, 3 and 4. Only secret/3 starts with 5, and no answer is 0; the contestants below rely
  // on both.
  return {{"data/sample/1.in", "1 2\n"},     {"data/sample/1.ans", "3\n"},     {"data/secret/1.in", "2 2\n"},
          {"data/secret/1.ans", "4\n"},      {"data/secret/2.in", "10 -3\n"},  {"data/secret/2.ans", "7\n"},
          {"data/secret/3.in", "5 5\n"},     {"data/secret/3.ans", "10\n"}};
}
const std::string adds = "read a b; echo $((a + b))";
// Wrong on secret/3 alone, where it says 11 for 5 + 5. Two of three secret tests are right: 100 *
// 2 / 3, shown as 66.67.
const std::string adds_but_fives = "read a b; if [ $a = 5 ]; then echo 11; else echo $((a + b)); fi";
const std::string says_zero = "echo 0";

// A custom validator: the answer's one number against the judges'.
const std::string sum_validator =
    "#include <stdio.h>\n"
    "int main(int argc, char** argv) {\n"
    "  long want, got; FILE* a = fopen(argv[2], \"r\"); char path[4096];\n"
    "  snprintf(path, sizeof path, \"%sjudgemessage.txt\", argv[3]);\n"
    "  FILE* m = fopen(path, \"w\"); if (!a || !m || fscanf(a, \"%ld\", &want) != 1) return 1;\n"
    "  if (scanf(\"%ld\", &got) != 1 || got != want) { fprintf(m, \"expected %ld\\n\", want); return 43; }\n"
    "  fprintf(m, \"right\\n\"); return 42; }\n";

TEST(KattisPackage, PassFailWithACustomValidator) {
  judged_contest c;
  auto files = sum_tests();
  files["problem.yaml"] = "name: suma\ntype: pass-fail\nvalidation: custom\nlimits:\n  memory: 64\n";
  files["output_validators/sum/validate.c"] = sum_validator;
  c.files("suma", files);
  c.program("onest", "suma", adds);
  c.program("partial", "suma", adds_but_fives);
  c.program("gresit", "suma", says_zero);
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // 100 points over the 3 secret tests; the sample is worth nothing.
  EXPECT_EQ(totals(c.dir, "r.csv"), (std::map<std::string, std::string>{
                                        {"onest", "100"}, {"partial", "66.67"}, {"gresit", "0"}}))
      << r.out;
  // The text after the colon is what sum_validator wrote to judgemessage.txt before returning 43,
  // so this also proves the judge's message reaches the report.
  EXPECT_NE(r.out.find("suma test 4: expected 10"), std::string::npos) << r.out;

  // Beside one of the kit's problems, in one contest: both graded, one total.
  fs::copy(std::string(KIT_SOURCE_DIR) + "/samples/trei_probleme/probleme/medii", c.dir.file("probleme/medii"),
           fs::copy_options::recursive);
  // The copied kit problem goes through the references command before it is graded, as round_trip
  // does for the whole sample contest.
  ASSERT_EQ(test::run_evalueaza(c.dir, {"references", "probleme"}).status, 0);
  // A second program for a contestant already there. Test 0 of medii adds 5 to the 100 from suma,
  // hence 105; the other two have no program for medii and keep their totals.
  c.program("onest", "medii", "printf 'NU\\r\\n' > medii.out");  // right on test 0 alone
  r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (std::map<std::string, std::string>{
                                        {"onest", "105"}, {"partial", "66.67"}, {"gresit", "0"}}))
      << r.out;
  // rfind with position 0 can match only at the very start, so this is a "starts with" check on
  // the header line.
  EXPECT_EQ(split(r.out, '\n')[0].rfind("            medii", 0), 0u) << r.out;  // the kit's first
}

TEST(KattisPackage, TheDefaultComparisonAndItsFlags) {
  judged_contest c;
  // No validation key here, so the grader's own comparison judges the answers, with the flags
  // given in validator_flags.
  c.files("medie", {{"problem.yaml", "type: pass-fail\nvalidator_flags: float_tolerance 0.001\n"},
                    {"data/secret/1.in", "1 2\n"},
                    {"data/secret/1.ans", "1.5 Da\n"},
                    {"data/secret/2.in", "1 4\n"},
                    {"data/secret/2.ans", "2.5   da\n"}});
  c.program("exact", "medie", "read a b; case $b in 2) echo '1.5 Da';; *) echo '2.5 da';; esac");
  // Each difference here must be forgiven: 1.5004 is 0.0004 off and 2.49990 is 0.0001 off, both
  // within 0.001; DA differs from Da in case only; and the line breaks before "da" count as plain
  // white space.
  c.program("close", "medie", "read a b; case $b in 2) echo '1.5004 DA';; *) printf '2.49990\\n\\n da';; esac");
  // Fails once for each kind of word: 1.51 is 0.01 away, beyond the tolerance, and in the second
  // test the number is right but "nu" is not "da".
  c.program("far", "medie", "read a b; case $b in 2) echo '1.51 da';; *) echo '2.5 nu';; esac");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"),
            (std::map<std::string, std::string>{{"exact", "100"}, {"close", "100"}, {"far", "0"}}))
      << r.out;

  // Sensitive to case and to the spaces between words, as flags ask.
  c.files("medie", {{"problem.yaml", "type: pass-fail\nvalidator_flags: float_tolerance 0.001 case_sensitive "
                                     "space_change_sensitive\n"}});
  // Only problem.yaml was written again. The tests and the three programs stay from the first
  // grading, so any change in points comes from the flags alone.
  r = c.grade();
  // exact: "2.5   da" has other spaces than "2.5 da"; close: "DA" and the blank lines too.
  EXPECT_EQ(totals(c.dir, "r.csv"),
            (std::map<std::string, std::string>{{"exact", "50"}, {"close", "0"}, {"far", "0"}}))
      << r.out;
}

TEST(KattisPackage, AScoringPackageGradedByItsGroups) {
  judged_contest c;
  std::map<std::string, std::string> files = {
      {"problem.yaml", "type: scoring\n"},
      {"data/secret/testdata.yaml", "on_reject: continue\ngrader_flags: always_accept sum\naccept_score: 10\n"},
      {"data/secret/g1/testdata.yaml", "on_reject: continue\ngrader_flags: always_accept min\naccept_score: 10\n"},
      {"data/secret/g2/testdata.yaml", "on_reject: continue\ngrader_flags: always_accept avg\naccept_score: 10\n"},
      {"data/secret/g3/testdata.yaml", "on_reject: continue\ngrader_flags: always_accept max\naccept_score: 10\n"},
      {"data/secret/g4/testdata.yaml",
       "on_reject: continue\ngrader_flags: accept_if_any_accepted sum\naccept_score: 10\n"},
      {"data/secret/g5/testdata.yaml", "on_reject: break\ngrader_flags: sum\naccept_score: 10\n"},
      {"data/secret/g6/testdata.yaml", "on_reject: continue\ngrader_flags: always_accept sum\naccept_score: 10\n"},
  };
  // Each group's tests a and b (g5 also c): "n x" in, "x" out; the half-right
  // contestant is wrong where n is odd: b everywhere, a in g5.
  int n = 0;
  // The loop variables are std::string on purpose: with auto they would be const char*, the
  // comparison with "g5" would compare pointers, and joining the path pieces with + would not
  // compile.
  for (std::string g : {"g1", "g2", "g3", "g4", "g5", "g6"})
    for (std::string t : g == "g5" ? std::vector<std::string>{"a", "b", "c"} : std::vector<std::string>{"a", "b"}) {
      // In g5 the wrong test is the first one, so on_reject: break stops the group before anything
      // is accepted and it yields 0. In g4 a is right and b wrong, which is what
      // accept_if_any_accepted needs to show its effect.
      bool wrong = g == "g5" ? t == "a" : t == "b";
      std::string x = std::to_string(n);
      // The leading 1 or 0 tells the half-right contestant whether to fail this test. The number
      // after it is the expected answer, and since n runs on across the groups, from 0 to 12, no
      // two tests share an answer.
      files["data/secret/" + g + "/" + t + ".in"] = std::string(wrong ? "1 " : "0 ") + x + "\n";
      files["data/secret/" + g + "/" + t + ".ans"] = x + "\n";
      ++n;
    }
  c.files("grupe", files);
  c.program("onest", "grupe", "read n x; echo $x");
  c.program("jumatate", "grupe", "read n x; if [ $n = 1 ]; then echo -1; else echo $x; fi");
  // The answers run from 0 to 12, so -1 is wrong in every test, and even the groups marked
  // always_accept must come out at 0.
  c.program("nimic", "grupe", "echo -1");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // onest: min 10, avg 10, max 10, sum 20, sum 30, sum 20; jumatate: min 0,
  // avg 5, max 10, any accepted 10, break at the first reject 0, sum 10.
  EXPECT_EQ(totals(c.dir, "r.csv"),
            (std::map<std::string, std::string>{{"onest", "100"}, {"jumatate", "35"}, {"nimic", "0"}}))
      << r.out;
  // A scoring package's verdict is its points, as problemtools gives it ("AC" with its score).
  EXPECT_EQ(c.dir.read("r.csv").find("judge's verdict"), std::string::npos);
}

// A checker in the form CMS runs: input correct_output user_output, the
// outcome on standard output: here the share of the reference's lines that
// the answer repeats.
const std::string lines_checker =
    "#include <stdio.h>\n#include <string.h>\n"
    "int main(int argc, char** argv) {\n"
    "  FILE* r = fopen(argv[2], \"r\"); FILE* u = fopen(argv[3], \"r\"); char a[256], b[256]; int n = 0, ok = 0;\n"
    "  if (!r || !u) return 1;\n"
    "  while (fgets(a, sizeof a, r)) { ++n; if (fgets(b, sizeof b, u) && !strcmp(a, b)) ++ok; }\n"
    "  printf(\"%f\\n\", n ? (double)ok / n : 1.0); fprintf(stderr, \"%d of %d lines\\n\", ok, n); return 0; }\n";

TEST(CmsTask, ACheckerWithPartialOutcomes) {
  judged_contest c;
  // With score_type Sum the parameter is the worth of one test: 10 points times 2 tests gives the
  // 20 of a full solution. The checker's outcome, a share from 0 to 1, scales each test's 10.
  c.files("linii", {{"task.yaml", "name: linii\ninfile: linii.in\noutfile: linii.out\ntime_limit: 1.0\n"
                                  "memory_limit: 64\nn_input: 2\nscore_type: Sum\nscore_type_parameters: 10\n"},
                    {"input/input0.txt", "1\n"},
                    {"output/output0.txt", "1\n2\n"},
                    {"input/input1.txt", "2\n"},
                    {"output/output1.txt", "2\n4\n"}});
  c.built("linii", "check/checker", lines_checker);
  c.program("onest", "linii", "read n < linii.in; printf '%s\\n%s\\n' $n $((2 * n)) > linii.out");
  // Writes the first of the two expected lines, so the checker prints 0.5 for both tests: 0.5 * 10
  // + 0.5 * 10 = 10 points.
  c.program("jumatate", "linii", "read n < linii.in; printf '%s\\n' $n > linii.out");
  c.program("gresit", "linii", "printf 'x\\n' > linii.out");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"),
            (std::map<std::string, std::string>{{"onest", "20"}, {"jumatate", "10"}, {"gresit", "0"}}))
      << r.out;
  // The checker's standard error becomes the test's message in the report, while its standard
  // output carries only the outcome.
  EXPECT_NE(r.out.find("linii test 0: 1 of 2 lines"), std::string::npos) << r.out;
}

TEST(CmsTask, TheWhiteDiffWithFiles) {
  judged_contest c;
  // No checker is supplied, so the outputs are compared by words and lines: the amount of blank
  // space does not matter, line breaks inside the text do.
  c.files("alb", {{"task.yaml", "name: alb\ninfile: alb.in\noutfile: alb.out\nn_input: 2\nscore_type: Sum\n"
                                "score_type_parameters: 50\n"},
                  {"input/input0.txt", "3\n"},
                  {"output/output0.txt", "1 2 3\n"},
                  {"input/input1.txt", "2\n"},
                  {"output/output1.txt", "1 2\n"}});
  // For n = 3 this adds leading, doubled and trailing blanks, a tab and empty lines at the end,
  // all of which must still count as "1 2 3".
  c.program("onest", "alb", "read n < alb.in; if [ $n = 3 ]; then printf '  1  2\\t3 \\n\\n\\n'; else echo 1 2; fi"
                            " > alb.out");
  // The same words as the reference, but with 3 on a line of its own: test 0 is lost and test 1
  // keeps its 50.
  c.program("linii", "alb", "read n < alb.in; if [ $n = 3 ]; then printf '1 2\\n3\\n'; else echo 1 2; fi > alb.out");
  // The text would be right for test 0, so its 0 points show that standard output is not taken in
  // place of alb.out.
  c.program("ecran", "alb", "echo 1 2 3");  // on standard output, where the task wants its file
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"),
            (std::map<std::string, std::string>{{"onest", "100"}, {"linii", "50"}, {"ecran", "0"}}))
      << r.out;
}

TEST(CmsTask, StandardStreamsAndGroupMin) {
  judged_contest c;
  // Each pair is a group's points and its number of tests: tests 0 and 1 share 40 points, tests 2
  // and 3 share 60. Under GroupMin one failed test costs its whole group.
  std::map<std::string, std::string> files = {
      {"task.yaml", "name: grupe\ninfile: \"\"\noutfile: \"\"\ntime_limit: 0.5\nn_input: 4\nscore_type: GroupMin\n"
                    "score_type_parameters: [[40, 2], [60, 2]]\n"}};
  for (int i = 0; i < 4; ++i) {
    files["input/input" + std::to_string(i) + ".txt"] = std::to_string(i) + "\n";
    files["output/output" + std::to_string(i) + ".txt"] = std::to_string(i * i) + "\n";
  }
  c.files("grupe", files);
  c.program("onest", "grupe", "read n; echo $((n * n))");
  // Wrong only for 3, where it says 0 instead of 9: the second group falls to 0 and the first
  // keeps its 40.
  c.program("trei", "grupe", "read n; if [ $n = 3 ]; then echo 0; else echo $((n * n)); fi");
  // Loops forever only when n is 0. For other values the test before && fails, the loop is skipped
  // and the square is printed, so just the first group's 40 points are lost.
  c.program("lent", "grupe", "read n; [ $n = 0 ] && while :; do :; done; echo $((n * n))");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"),
            (std::map<std::string, std::string>{{"onest", "100"}, {"trei", "40"}, {"lent", "60"}}))
      << r.out;
  EXPECT_NE(r.out.find("grupe test 0: time limit"), std::string::npos) << r.out;  // the task's own 0.5 s
}

// The problem's own checker is the organiser's code: whatever it does wrong is
// the grader's fault to report, never points.
struct bad_checker {
  // Becomes part of the test's name through INSTANTIATE_TEST_SUITE_P, so it must be unique and
  // hold only letters, digits and underscores, as GoogleTest asks.
  const char* label;
  std::string source;
  // What the report must say right after "not graded: " for this checker.
  std::string said;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failure would print the struct's raw bytes.
void PrintTo(const bad_checker& b, std::ostream* os) { *os << b.label; }

const bad_checker bad_checkers[] = {
    {"Crashes", "#include <signal.h>\nint main(void) { raise(SIGSEGV); return 0; }\n", "the checker ended: crashed"},
    {"Hangs", "int main(void) { for (;;) {} }\n", "the checker ended: time limit"},
    {"WritesNonsense", "#include <stdio.h>\nint main(void) { puts(\"multe puncte\"); return 0; }\n",
     "the checker wrote no outcome"},
    {"GivesTooMuch", "#include <stdio.h>\nint main(void) { puts(\"7\"); return 0; }\n",
     "the checker gave outcome 7"},
};

class CmsChecker : public ::testing::TestWithParam<bad_checker> {};

// The contestant's answer equals the reference, so the missing points can come only from the
// checker.
TEST_P(CmsChecker, ThatFailsLeavesItsTestsNotGraded) {
  const bad_checker& b = GetParam();
  judged_contest c;
  c.files("p", {{"task.yaml", "name: p\ninfile: \"\"\noutfile: \"\"\nn_input: 1\nscore_type: Sum\nscore_type_parameters: 10\n"},
                {"input/input0.txt", "1\n"},
                {"output/output0.txt", "1\n"}});
  c.built("p", "check/checker", b.source);
  c.program("a", "p", "echo 1");
  // Caps the checker's time, so the Hangs case ends quickly with the time limit message.
  auto r = c.grade({"--checker-time", "1"});
  // Status 3 marks a grading that finished with tests left ungraded, apart from 0 for a full one
  // and 1 when no problem can be graded.
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.out.find("p test 0: not graded: " + b.said), std::string::npos) << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (std::map<std::string, std::string>{{"a", "0"}}));
  // The first row after the header: the problem's cell is empty rather than 0, so an ungraded
  // problem can be told from a wrong answer, though the total still reads 0.
  EXPECT_EQ(split(c.dir.read("r.csv"), '\n')[1].substr(0, 4), "a,,0");
}

INSTANTIATE_TEST_SUITE_P(Checkers, CmsChecker, ::testing::ValuesIn(bad_checkers),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(KattisPackage, AValidatorThatDoesNotCompileIsSaidBeforeAnyRun) {
  judged_contest c;
  auto files = sum_tests();
  files["problem.yaml"] = "type: pass-fail\nvalidation: custom\n";
  files["output_validators/v/v.cpp"] = "int main() { return undeclared; }\n";
  c.files("suma", files);
  c.program("a", "suma", adds);
  auto r = c.grade();
  EXPECT_EQ(r.status, 1) << r.err;
  auto lines = split(r.err, '\n');
  // An ASSERT, because the index lines.size() - 2 below would wrap around if there were fewer than
  // two lines.
  ASSERT_GE(lines.size(), 2u) << r.err;
  EXPECT_NE(lines[lines.size() - 2].find("evalueaza: problem suma is left out, not graded: its validator ("),
            std::string::npos) << r.err;
  EXPECT_NE(lines[lines.size() - 2].find("does not compile: v.cpp:1:"), std::string::npos) << r.err;
  EXPECT_EQ(lines.back(), "evalueaza: no problem of the contest can be graded (said above)") << r.err;
  // Grading stops before any results are written, so there is no table that could be mistaken for
  // a contest where everyone got 0.
  EXPECT_FALSE(c.dir.exists("r.csv"));
}

TEST(KattisPackage, HostileAnswersGetNothingAndTouchNothing) {
  judged_contest c;
  auto files = sum_tests();
  files["problem.yaml"] = "type: pass-fail\nvalidation: custom\n";
  files["output_validators/sum/validate.c"] = sum_validator;
  c.files("suma", files);
  c.program("cai", "suma", "echo ../../../../etc/passwd; echo /tmp/judgemessage.txt");
  // Prints 4 without end. sum_validator reads just the first number, so it would accept this for
  // secret/1, whose answer is 4; the output limit is what denies the points.
  c.program("mult", "suma", "exec yes 4");
  c.program("onest", "suma", adds);
  auto before = c.dir.read("probleme/suma/output_validators/sum/validate.c");
  auto r = c.grade({"--output", "1"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"),
            (std::map<std::string, std::string>{{"cai", "0"}, {"mult", "0"}, {"onest", "100"}}))
      << r.out;
  EXPECT_NE(r.out.find("suma test 2: output limit"), std::string::npos) << r.out;
  EXPECT_EQ(c.dir.read("probleme/suma/output_validators/sum/validate.c"), before);
  EXPECT_FALSE(fs::exists("/tmp/judgemessage.txt"));
  std::vector<std::string> left;
  // The validator writes judgemessage.txt in the folder it gets as its third argument; this walk
  // checks that the folder lies outside the problems' own tree.
  for (auto& entry : fs::recursive_directory_iterator(c.dir.file("probleme")))
    if (entry.path().filename() == "judgemessage.txt" || entry.path().filename() == "score.txt")
      left.push_back(entry.path());
  EXPECT_TRUE(left.empty());
}

// The kit's sample contest, exported for CMS and the Kattis format, and each
// export graded where it stands: every contestant gets the kit's points.
struct round_trip : ::testing::Test {
  test::scratch_dir dir;
  // Works on a copy, so references, exports and results never land in the source tree. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    fs::copy(std::string(KIT_SOURCE_DIR) + "/samples/trei_probleme", dir.path(), fs::copy_options::recursive);
    ASSERT_EQ(test::run_evalueaza(dir, {"references", "probleme"}).status, 0);
  }
  // Grades one contest folder and returns its totals by contestant. Results go to a folder named
  // after the csv, so the two gradings of a test do not mix. The status check is an EXPECT because
  // ASSERT macros work only in functions returning void.
  std::map<std::string, std::string> graded(const std::string& contest, const std::string& contestants,
                                            const std::string& csv) {
    auto r = test::run_evalueaza(dir, {"grade", contest, contestants, "--results", "rez-" + csv, "--csv", csv,
                                       "--memory", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    return totals(dir, csv);
  }
};

TEST_F(round_trip, CmsTasksGiveTheKitsPoints) {
  ASSERT_EQ(test::run_evalueaza(dir, {"export", "--format", "cms", "probleme", "cms"}).status, 0);
  auto kit = graded("probleme", "concurenti", "kit.csv");
  // Pins a known value before the two maps are compared; otherwise two gradings that were both
  // empty or equally wrong would pass as equal.
  EXPECT_EQ(kit["ana"], "45");
  EXPECT_EQ(graded("cms", "concurenti", "cms.csv"), kit);
}

TEST_F(round_trip, KattisPackagesGiveTheKitsPointsToProgramsOnStandardStreams) {
  ASSERT_EQ(test::run_evalueaza(dir, {"export", "--format", "kattis", "probleme", "kattis"}).status, 0);
  // The kit's own solvers, and one that answers "NU" and 0 everywhere: on files for the kit, on
  // the standard streams for the packages.
  for (auto [folder, suffix] : {std::pair{"pe_fisiere", ""}, std::pair{"pe_fluxuri", "_stdio"}}) {
    fs::create_directories(dir.file(std::string(folder) + "/kit"));
    fs::create_directories(dir.file(std::string(folder) + "/nu"));
    for (std::string p : {"medii", "concurs", "banda"}) {
      // Both variants are stored under the plain problem name: medii goes to pe_fisiere/kit/medii,
      // medii_stdio to pe_fluxuri/kit/medii. Contestant names are the same in both folders too,
      // which lets the totals be compared directly.
      fs::copy_file(test::program_path(p + suffix), dir.file(std::string(folder) + "/kit/" + p));
      std::string out = std::string(suffix).empty() ? " > " + p + ".out" : "";
      // In pe_fisiere the script for medii ends up as printf 'NU\r\n' > medii.out; in pe_fluxuri
      // it is the same without the redirection. The other two problems get 0 in place of NU.
      dir.write(std::string(folder) + "/nu/" + p,
                std::string("#!/bin/sh\nprintf '") + (p == "medii" ? "NU" : "0") + "\\r\\n'" + out + "\n");
      // The script was written as an ordinary file and needs the execute bit before it can be run
      // as a program.
      fs::permissions(dir.file(std::string(folder) + "/nu/" + p), fs::perms::owner_all);
    }
  }
  auto kit = graded("probleme", "pe_fisiere", "kit.csv");
  EXPECT_EQ(kit["kit"], "45");
  // Compares whole maps, so nu, right only on some tests, must match as well as kit.
  EXPECT_EQ(graded("kattis", "pe_fluxuri", "kattis.csv"), kit);
}

}  // namespace
