// tools/evalueaza on problems where the contestant's program talks to the
// judge's: a Kattis interactive package (a guessing game) and CMS
// Communication tasks (std_io, fifo_io with two processes, a stub), written
// here for the tests, with contestants whose verdicts and points are known by
// construction, hostile ones among them, and judges' programs that fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/contest.h"
#include "tests/judged.h"

namespace {

namespace fs = std::filesystem;
using test::judged_contest;
using test::totals;
using Totals = std::map<std::string, std::string>;

// The validator of a guessing game: the secret (1 to 1000) is the test's input; each guess
// gets "lower", "higher" or "correct"; at most 10 guesses.
const std::string guess_validator =
    "#include <stdio.h>\n"
    "#include <string.h>\n"
    "int main(int argc, char** argv) {\n"
    "  long secret, guess; char path[4096]; FILE* in = fopen(argv[1], \"r\");\n"
    "  if (argc < 4 || !in || fscanf(in, \"%ld\", &secret) != 1) return 1;\n"
    "  snprintf(path, sizeof path, \"%sjudgemessage.txt\", argv[3]);\n"
    "  FILE* m = fopen(path, \"w\"); if (!m) return 1;\n"
    "  for (int n = 1; n <= 10; ++n) {\n"
    "    if (scanf(\"%ld\", &guess) != 1) { fprintf(m, \"not a number\\n\"); return 43; }\n"
    "    if (guess == secret) { puts(\"correct\"); fflush(stdout); fprintf(m, \"%d guesses\\n\", n); return 42; }\n"
    "    puts(guess > secret ? \"lower\" : \"higher\"); fflush(stdout);\n"
    "  }\n"
    "  fprintf(m, \"more than 10 guesses\\n\"); return 43; }\n";

// The game's package, its validator written by `validator`: secrets 5, 11 and 900, and a sample.
void guessing_game(const judged_contest& c, const std::string& validator = guess_validator) {
  c.files("ghici", {{"problem.yaml", "name: Ghici\nvalidation: custom interactive\nlimits:\n  memory: 64\n"},
                    {"output_validators/ghici/ghici.c", validator},
                    {"data/sample/1.in", "500\n"},
                    {"data/sample/1.ans", ""},
                    {"data/secret/1.in", "5\n"},
                    {"data/secret/1.ans", ""},
                    {"data/secret/2.in", "11\n"},
                    {"data/secret/2.ans", ""},
                    {"data/secret/3.in", "900\n"},
                    {"data/secret/3.ans", ""}});
}

const std::string binary_search =
    "lo=1; hi=1000; while :; do g=$(( (lo + hi) / 2 )); echo $g; read r;"
    " case $r in lower) hi=$((g - 1));; higher) lo=$((g + 1));; *) exit 0;; esac; done";

TEST(KattisInteractive, VerdictsAsTheJudgeGivesThem) {
  judged_contest c;
  guessing_game(c);
  c.program("onest", "ghici", binary_search);
  c.program("liniar", "ghici", "g=1; while :; do echo $g; read r || exit 0; [ \"$r\" = correct ] && exit 0;"
                               " g=$((g + 1)); done");  // 11 guesses where the secret is 11: one too many
  c.program("gunoi", "ghici", "echo banana; read r");
  c.program("nu_citeste", "ghici", "echo 500; while :; do :; done");
  c.program("cade_dupa", "ghici", "echo banana; while :; do echo 1; done 2>/dev/null; kill -SEGV $$");
  c.program("iese_1", "ghici", binary_search.substr(0, binary_search.find("exit 0")) + "exit 1;; esac; done");
  auto r = c.grade({"--time", "0.5"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // Pass-fail: a third of 100 for each secret test accepted; the sample is worth nothing.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "100"}, {"liniar", "33.33"}, {"gunoi", "0"},
                                            {"nu_citeste", "0"}, {"cade_dupa", "0"}, {"iese_1", "0"}}))
      << r.out;
  for (auto said : {"ghici test 2: 9 guesses", "ghici test 3: more than 10 guesses", "ghici test 2: not a number",
                    "ghici test 2: time limit", "ghici test 4: not a number", "ghici test 4: crashed: exit status 1"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
  // The crash after the rejection is not the verdict: the validator ended first.
  EXPECT_EQ(r.out.find("ghici test 2: crashed: signal"), std::string::npos) << r.out;
  // Nor is gunoi's exit status 1 when its read meets the end of the rejecting validator's pipe:
  // on every test, however close together the two end.
  std::string csv = c.dir.read("r.csv");
  std::string gunoi = csv.substr(csv.find("\ngunoi,") + 1, csv.find('\n', csv.find("\ngunoi,") + 1) - csv.find("\ngunoi,"));
  EXPECT_EQ(gunoi.find("crashed"), std::string::npos) << gunoi;
  EXPECT_NE(gunoi.find("not a number,not a number,not a number,not a number"), std::string::npos) << gunoi;
  // The judge's own verdict on each entry: the first test not accepted, the sample included.
  for (auto said : {"ghici: the judge's verdict: accepted", "ghici: the judge's verdict: wrong answer on test sample/1",
                    "ghici: the judge's verdict: time limit exceeded on test sample/1",
                    "ghici: the judge's verdict: run-time error on test sample/1"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
  r = c.grade({"--time", "0.5", "--pass-fail", "verdict", "--csv", "v.csv"});
  EXPECT_EQ(totals(c.dir, "v.csv"), (Totals{{"onest", "100"}, {"liniar", "0"}, {"gunoi", "0"}, {"nu_citeste", "0"},
                                            {"cade_dupa", "0"}, {"iese_1", "0"}}))
      << r.out;

  // Graded again, nothing runs: the pairs are in the store, keyed by both programs.
  r = c.grade({"--time", "0.5", "--pass-fail", "shares"});
  EXPECT_NE(r.err.find("24 of 24 tests found in the results store, 0 to grade"), std::string::npos) << r.err;
  auto shown = test::run_evalueaza(c.dir, {"show", "liniar", "ghici", "3"});
  EXPECT_NE(shown.out.find("\"exit\": 43"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("more than 10 guesses"), std::string::npos) << shown.out;
}

TEST(KattisInteractive, HostileProgramsGetTheirVerdictAndLeaveNothing) {
  judged_contest c;
  guessing_game(c);
  c.program("potop", "ghici", "while :; do echo 1; done");  // floods the pipe
  // Writes a verdict where a validator would, in its own folder and every other it can reach.
  c.program("mesaj", "ghici", "for d in . .. /work /tmp /; do echo Accepted > $d/judgemessage.txt;"
                              " echo 100 > $d/score.txt; done 2>/dev/null; echo 1");
  c.program("fiu", "ghici", "(exec sleep 77) & echo 1; read r; exit 0");  // a child to outlive the pair
  auto r = c.grade({"--time", "0.5", "--processes", "4"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"potop", "0"}, {"mesaj", "0"}, {"fiu", "0"}})) << r.out;
  EXPECT_NE(r.out.find("ghici test 2: more than 10 guesses"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ghici test 3: not a number"), std::string::npos) << r.out;  // the guess of 1, then EOF
  EXPECT_NE(std::system("pgrep -f 'slee[p] 77' > /dev/null"), 0) << "a run's child outlived it";
  for (auto& entry : fs::recursive_directory_iterator(c.dir.file("probleme")))
    EXPECT_NE(entry.path().filename(), "judgemessage.txt") << entry.path();
}

// A validator that fails is the judge's fault: its tests are not graded, and the rest of the contest is.
struct bad_validator {
  const char* label;
  std::string main_body;
  std::string said;
};
void PrintTo(const bad_validator& b, std::ostream* os) { *os << b.label; }

const bad_validator bad_validators[] = {
    {"Crashes", "raise(SIGSEGV); return 0;", "the validator ended with crashed: signal 11"},
    {"Hangs", "for (;;) {}", "the validator ended with time limit"},
    {"ExitsWithoutAVerdict", "return 0;", "the validator ended with status 0, not 42 or 43"},
};

class Validator : public ::testing::TestWithParam<bad_validator> {};

TEST_P(Validator, ThatFailsLeavesItsTestsNotGraded) {
  judged_contest c;
  guessing_game(c, "#include <signal.h>\nint main(void) { " + GetParam().main_body + " }\n");
  c.program("onest", "ghici", binary_search);
  c.files("suma", {{"task.yaml", "name: suma\ninfile: ''\noutfile: ''\nn_input: 1\n"},
                   {"input/input0.txt", "2 3\n"},
                   {"output/output0.txt", "5\n"}});
  c.program("onest", "suma", "read a b; echo $((a + b))");
  auto r = c.grade({"--time", "0.5", "--checker-time", "1"});
  EXPECT_EQ(r.status, 3) << r.err << r.out;
  EXPECT_NE(r.out.find("ghici test 2: not graded: " + GetParam().said), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("suma test 0: Output is correct"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Validators, Validator, ::testing::ValuesIn(bad_validators),
                         [](const auto& info) { return std::string(info.param.label); });

// A CMS manager for a doubling protocol: to each process it sends one number of the test's
// input and expects twice it back; the outcome is the share of right answers. It is called as
// CMS calls it: manager to_manager_0 from_manager_0 [to_manager_1 from_manager_1 ...].
const std::string doubling_manager =
    "#include <signal.h>\n"
    "#include <stdio.h>\n"
    "int main(int argc, char** argv) {\n"
    "  signal(SIGPIPE, SIG_IGN); int n = (argc - 1) / 2, right = 0;\n"
    "  for (int i = 0; i < n; ++i) {\n"
    "    long x, y; FILE* to = fopen(argv[2 + 2 * i], \"w\"); FILE* from = fopen(argv[1 + 2 * i], \"r\");\n"
    "    if (!to || !from || scanf(\"%ld\", &x) != 1) return 1;\n"
    "    fprintf(to, \"%ld\\n\", x); fflush(to);\n"
    "    if (fscanf(from, \"%ld\", &y) == 1 && y == 2 * x) ++right;\n"
    "  }\n"
    "  printf(\"%g\\n\", (double)right / n);\n"
    "  fputs(right == n ? \"translate:success\\n\" : right ? \"translate:partial\\n\" : \"translate:wrong\\n\", stderr);\n"
    "  return 0; }\n";

// A Communication task of doubling: n_input tests, each holding `processes` numbers.
void doubling_task(const judged_contest& c, const std::string& name, const std::string& more, int processes) {
  std::map<std::string, std::string> files = {
      {"task.yaml", "name: " + name + "\ntime_limit: 0.5\nn_input: 2\nscore_type: Sum\nscore_type_parameters: 50\n"
                    "num_processes: " + std::to_string(processes) + "\n" + more}};
  files["input/input0.txt"] = processes == 1 ? "3\n" : "3 4\n";
  files["input/input1.txt"] = processes == 1 ? "5\n" : "5 6\n";
  files["output/output0.txt"] = files["output/output1.txt"] = "\n";
  c.files(name, files);
  c.built(name, "check/manager", doubling_manager);
}

TEST(CmsCommunication, StandardStreamsFifosWithTwoProcessesAndAStub) {
  judged_contest c;
  doubling_task(c, "unu", "", 1);  // std_io by default
  c.program("onest", "unu", "read x; echo $((2 * x))");
  c.program("gresit", "unu", "read x; echo $((3 * x))");
  c.program("mut", "unu", "read x; exit 3");

  doubling_task(c, "doi", "user_io: fifo_io\n", 2);
  // Each process: its pipes' paths (from the manager first), then its index.
  c.program("onest", "doi", "read x < $1; echo $((2 * x)) > $2");
  c.program("gresit", "doi", "read x < $1; if [ $3 = 1 ]; then echo 0; else echo $((2 * x)); fi > $2");
  // The manager's other pipe is not there to write to: the process has its own two alone.
  c.program("mut", "doi", "{ echo 9 > /dev/fd/7; } 2>/dev/null; read x < $1; echo $((2 * x)) > $2");

  // A stub holds main: the contestant writes the function; the stub makes fifo_io the default.
  doubling_task(c, "ciot", "", 1);
  c.files("ciot", {{"sol/dublu.h", "long dublu(long x);\n"},
                   {"sol/stub.c", "#include <stdio.h>\n#include \"dublu.h\"\n"
                                  "int main(int argc, char** argv) { long x; FILE* in = fopen(argv[1], \"r\");"
                                  " FILE* out = fopen(argv[2], \"w\");\n"
                                  "  if (argc != 3 || !in || !out || fscanf(in, \"%ld\", &x) != 1) return 1;\n"
                                  "  fprintf(out, \"%ld\\n\", dublu(x)); return 0; }\n"}});
  c.handed("onest", "ciot.c", "#include \"dublu.h\"\nlong dublu(long x) { return 2 * x; }\n");
  c.handed("gresit", "ciot.c", "#include \"dublu.h\"\nlong dublu(long x) { return x; }\n");
  c.handed("mut", "ciot.c", "#include \"dublu.h\"\nlong dublu(long x) { for (;;) {} return x; }\n");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // unu: 100, 0, 0 (exit status 3); doi: 100, 50 (half of each test), 100 (its extra path
  // opens nothing); ciot: 100, 0, 0 (a time limit).
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "300"}, {"gresit", "50"}, {"mut", "100"}})) << r.out;
  for (auto said : {"unu test 0: crashed: exit status 3", "doi test 0: Output is partially correct",
                    "ciot test 0: time limit"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
}

TEST(CmsCommunication, AManagerThatFailsIsTheJudgesFault) {
  judged_contest c;
  doubling_task(c, "unu", "", 1);
  c.built("unu", "check/manager", "#include <stdio.h>\nint main(void) { puts(\"1\"); return 2; }\n");
  c.program("onest", "unu", "read x; echo $((2 * x))");
  auto r = c.grade();
  EXPECT_EQ(r.status, 3) << r.err << r.out;
  EXPECT_NE(r.out.find("unu test 0: not graded: the manager ended: crashed: exit status 2"), std::string::npos)
      << r.out;
}

}  // namespace
