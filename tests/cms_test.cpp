// tools/evalueaza on CMS tasks as CMS's own loader reads them (italy_yaml):
// subtasks from gen/GEN, total_value, the score type's override, group score
// types, graders, output-only tasks and checkers shipped as 32-bit programs;
// tasks written here for the tests, each with contestants whose points are
// known by construction.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Tests of a task that doubles: input<i>.txt holds i + 1, output<i>.txt twice that.
std::map<std::string, std::string> doubling(int tests, const std::string& task_yaml) {
  // Input and output stay in step by construction: doubling(2, ...) gives input0 "1" with output0
  // "2" and input1 "2" with output1 "4". The map is returned by value, so a test can add gen/GEN
  // or a checker, or replace task.yaml, before it hands the files to the contest.
  std::map<std::string, std::string> files = {{"task.yaml", task_yaml}};
  for (int i = 0; i < tests; ++i) {
    files["input/input" + std::to_string(i) + ".txt"] = std::to_string(i + 1) + "\n";
    files["output/output" + std::to_string(i) + ".txt"] = std::to_string(2 * (i + 1)) + "\n";
  }
  return files;
}

// A contestant on CMS's default files that doubles, but answers 0 where n is one of `wrong`.
std::string doubles_but(const std::string& wrong = "none") {
  // `wrong` is pasted in as a shell case pattern, so "2|3" spoils two values of n, and the default
  // "none" matches no number. Since n starts at 1, the right answers start at 2 and a 0 is wrong
  // on every test.
  return "read n < input.txt; case $n in " + wrong + ") echo 0;; *) echo $((2 * n));; esac > output.txt";
}

// The groups hold n = 1, then 2 and 3, then 4, 5 and 6. One wrong answer costs its whole group:
// al_treilea fails n = 3 and loses 30, keeping 70, while ultimul fails n = 6 and loses 50.
TEST(CmsLoader, SubtasksFromGenWithCopiedTestsOnTheDefaultFiles) {
  judged_contest c;
  auto files = doubling(6, "name: dublu\ntime_limit: 1\n");
  // A #COPY line is a test just as a generator line is, and without the two of them the six inputs
  // would have only four tests. The heading comment, the blank line and the trailing comment after
  // "gen 5" must add neither a test nor a group.
  files["gen/GEN"] =
      "# made by the generator below\n"
      "# ST: 20\n"
      "gen 1\n"
      "# ST: 30\n"
      "#COPY: manual/2.txt\n"
      "gen 3\n"
      "\n"
      "# ST: 50\n"
      "gen 4\n"
      "gen 5 # a comment that opens nothing\n"
      "#COPY: manual/6.txt\n";
  c.files("dublu", files);
  c.program("onest", "dublu", doubles_but());
  c.program("primul", "dublu", doubles_but("1"));
  c.program("al_treilea", "dublu", doubles_but("3"));
  c.program("ultimul", "dublu", doubles_but("6"));
  c.program("ecran", "dublu", "read n < input.txt; echo $((2 * n))");  // on standard output: no output.txt
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // GroupMin over the groups of 1, 2 and 3 tests.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "100"}, {"primul", "80"}, {"al_treilea", "70"},
                                            {"ultimul", "50"}, {"ecran", "0"}}))
      << r.out;
  EXPECT_NE(r.out.find("dublu test 0: Evaluation didn't produce file output.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dublu test 1: Output is correct"), std::string::npos) << r.out;
}

// Each task's points are rounded at its own precision before they are added. unul is right on n =
// 1 alone: egal gives 67, precis 66.67, together 133.67. Adding first and rounding afterwards
// would give 133.33.
TEST(CmsLoader, TotalValueSharedOverTheTestsAndShownAtTheTasksPrecision) {
  judged_contest c;
  auto files = doubling(3, "name: egal\ntotal_value: 200\n");
  files["gen/GEN"] = "gen 1\ngen 2\ngen 3\n";
  c.files("egal", files);
  // Only task.yaml is replaced, so precis has the same tests and the same GEN as egal and differs
  // from it in score_precision alone.
  files["task.yaml"] = "name: precis\ntotal_value: 200\nscore_precision: 2\n";
  c.files("precis", files);
  for (std::string task : {"egal", "precis"}) {
    c.program("toate", task, doubles_but());
    c.program("unul", task, doubles_but("2|3"));
    c.program("doua", task, doubles_but("3"));
  }
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // 66.667 a test: CMS shows 67 and 133 by default, 66.67 and 133.33 at two decimals.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"toate", "400"}, {"unul", "133.67"}, {"doua", "266.33"}})) << r.out;
}

// All three tasks keep the same GEN, so the sum tells which scoring was used. Should fara take its
// Sum, it would give 75 instead of 50 and the total would be 210. Should cu fall back on the
// groups, the total would be 160.
TEST(CmsLoader, TheScoreTypeIsTakenOnlyWithNInput) {
  judged_contest c;
  const std::string gen = "# ST: 50\ngen 1\ngen 2\n# ST: 50\ngen 3\ngen 4\n";
  // A block list, as task.yaml files often hold.
  const std::string sum = "score_type: Sum\nscore_type_parameters: 25\n";
  auto files = doubling(4, "name: fara\n" + sum);
  files["gen/GEN"] = gen;
  c.files("fara", files);
  files["task.yaml"] = "name: cu\nn_input: 4\n" + sum;
  c.files("cu", files);
  // The groups here are one test and then three, unlike GEN's two and two, so failing the first
  // test costs 40 and leaves 60. The doubled quote in the title is YAML's way to write one
  // apostrophe inside single quotes, and the keys after it must still be read.
  files["task.yaml"] = "name: lista\ntitle: 'l''alta'\nn_input: 4\nscore_type: GroupMin\nscore_type_parameters:\n"
                       "- [40, 1]\n- [60, 3]\n";
  c.files("lista", files);
  for (std::string task : {"fara", "cu", "lista"}) c.program("primul", task, doubles_but("1"));
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // fara: GEN's groups, 50 of 100; cu: Sum, 75; lista: the second group alone, 60.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"primul", "185"}})) << r.out;
  EXPECT_NE(r.err.find("fara/task.yaml: score_type and score_type_parameters are ignored without n_input"),
            std::string::npos)
      << r.err;
  // cu has n_input, so its score type counts and the warning given for fara must not appear for
  // it.
  EXPECT_EQ(r.err.find("cu/task.yaml: score_type"), std::string::npos) << r.err;
}

// A checker whose outcome is the contestant's own number, called as CMS calls it.
const std::string echoing_checker =
    "#include <stdio.h>\n"
    "#include <string.h>\n"
    "int main(int argc, char** argv) {\n"
    "  double x; FILE* u;\n"
    "  if (argc != 4 || strcmp(argv[1], \"input.txt\") || strcmp(argv[2], \"correct_output.txt\") ||\n"
    "      strcmp(argv[3], \"user_output.txt\") || !(u = fopen(argv[3], \"r\"))) return 1;\n"
    "  if (fscanf(u, \"%lf\", &x) != 1) { puts(\"0\"); fputs(\"translate:wrong\\n\", stderr); return 0; }\n"
    "  printf(\"%g\\n\", x);\n"
    "  fputs(x == 1 ? \"translate:success\\n\" : \"translate:partial\\n\", stderr);\n"
    "  return 0; }\n";

// Four tests (input<i>.txt holds i) on standard streams, scored as `score`.
std::map<std::string, std::string> four_tests(const std::string& name, const std::string& score) {
  // The empty infile and outfile select the standard streams, and n_input is there because without
  // it the score type in `score` would be ignored. The expected outputs are all "1" and have no
  // bearing on the points: echoing_checker checks that file's name but never opens it.
  std::map<std::string, std::string> files = {
      {"task.yaml", "name: " + name + "\ninfile: ''\noutfile: ''\nn_input: 4\n" + score}};
  for (int i = 0; i < 4; ++i) {
    files["input/input" + std::to_string(i) + ".txt"] = std::to_string(i) + "\n";
    files["output/output" + std::to_string(i) + ".txt"] = "1\n";
  }
  return files;
}

// A contestant whose outcome on test i is the i-th of `outcomes`.
std::string answers(const std::string& outcomes) {
  // The outcomes become the shell's positional parameters and `shift $i` drops the first i of
  // them. With "0.5 0.2 0.7 0.1" and i = 2, what is left starts at 0.7. The list needs an entry
  // for each test, here four.
  return "read i; set -- " + outcomes + "; shift $i; echo $1";
}

// The three tasks share tests, checker and contestants, so only the score type makes their points
// differ. The threshold itself still counts as reached: b's first group in prag has the outcomes
// 0.5 and 0.2 against 0.5 and earns its 60, while 0.7 in the second group loses the 40. The
// regular expressions match three-digit test names, so "00[01]" takes tests 0 and 1.
TEST(CmsScoreTypes, GroupMulGroupThresholdAndGroupsByRegularExpression) {
  judged_contest c;
  c.files("mul", four_tests("mul", "score_type: GroupMul\nscore_type_parameters: [[60, 2], [40, 2]]\n"));
  c.files("prag", four_tests("prag", "score_type: GroupThreshold\n"
                                     "score_type_parameters: [[60, 2, 0.5], [40, 2, 0.5]]\n"));
  c.files("regex", four_tests("regex", "score_type: GroupMin\n"
                                       "score_type_parameters: [[30, \"00[01]\"], [70, \"00[23]\"]]\n"));
  for (std::string task : {"mul", "prag", "regex"}) {
    c.built(task, "check/checker", echoing_checker);
    c.program("a", task, answers("0.5 1 1 1"));
    c.program("b", task, answers("0.5 0.2 0.7 0.1"));
  }
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // a: mul 60 x 0.5 + 40 = 70, prag 0 + 0 (1 is past 0.5) = 0, regex 30 x 0.5 + 70 = 85;
  // b: mul 60 x 0.1 + 40 x 0.07 = 8.8, shown as 9 (the score's precision is 0),
  //    prag 60 + 0 = 60, regex 30 x 0.2 + 70 x 0.1 = 13.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"a", "155"}, {"b", "82"}})) << r.out;
  // The checker writes only the keywords translate:partial and translate:success on standard
  // error, and the grader must turn them into CMS's sentences. Test 0 has the outcome 0.5 from
  // both contestants, and test 1 has 1 from a.
  EXPECT_NE(r.out.find("mul test 0: Output is partially correct"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("mul test 1: Output is correct"), std::string::npos) << r.out;
}

// The contestants write suma and the grader supplies main, so the two are built together, in C or
// in C++. The header declares suma extern "C" when compiled as C++, and both sides include it, so
// they agree on the linkage. The source plus hands in also has other capitals in its name and must
// still be found.
TEST(CmsTask, AGraderWithAHeaderHoldsMain) {
  judged_contest c;
  const std::string grader = "#include <stdio.h>\n#include \"suma.h\"\n"
                             "int main(void) { long a, b; if (scanf(\"%ld %ld\", &a, &b) != 2) return 1;\n"
                             "  printf(\"%ld\\n\", suma(a, b)); return 0; }\n";
  c.files("suma", {{"task.yaml", "name: suma\ninfile: ''\noutfile: ''\nn_input: 2\nscore_type: Sum\n"
                                 "score_type_parameters: 50\n"},
                   {"input/input0.txt", "2 2\n"},
                   {"output/output0.txt", "4\n"},
                   {"input/input1.txt", "3 4\n"},
                   {"output/output1.txt", "7\n"},
                   {"sol/suma.h", "#ifdef __cplusplus\nextern \"C\"\n#endif\nlong suma(long a, long b);\n"},
                   {"sol/grader.c", grader},
                   {"sol/grader.cpp", grader}});
  c.handed("onest", "suma.c", "#include \"suma.h\"\nlong suma(long a, long b) { return a + b; }\n");
  c.handed("plus", "Suma.CPP", "#include \"suma.h\"\nlong suma(long a, long b) { return b + a; }\n");
  // A product instead of a sum passes the first test, as 2 * 2 = 2 + 2, and fails the second with
  // 12 instead of 7, hence 50.
  c.handed("ori", "suma.c", "#include \"suma.h\"\nlong suma(long a, long b) { return a * b; }\n");
  // This source defines main a second time beside the grader's, so the program cannot be linked.
  // The contestant gets 0, and the compiler's message naming main is kept among the results.
  c.handed("main", "suma.c", "#include \"suma.h\"\nlong suma(long a, long b) { return a + b; }\n"
                             "int main(void) { return 0; }\n");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "100"}, {"plus", "100"}, {"ori", "50"}, {"main", "0"}}))
      << r.out;
  EXPECT_NE(c.dir.read("rezultate/main/suma.compilator.txt").find("main"), std::string::npos);
}

// Each test is worth 10. partial is right on test 0, wrong on test 1 with 5 for 4, and hands in
// nothing for test 2, so it gets 10.
TEST(CmsTask, OutputOnlyTakesTheFilesHandedIn) {
  judged_contest c;
  auto files = doubling(3, "name: raspuns\noutput_only: true\nn_input: 3\nscore_type: Sum\n"
                           "score_type_parameters: 10\n");
  c.files("raspuns", files);
  c.handed("partial", "raspuns/output_000.txt", "2\n");
  c.handed("partial", "raspuns/output_001.txt", "5\n");
  // The folder's name in capitals and the differences in white space (no final newline, a leading
  // space, blank lines, a CR before the newline) must cost nothing: toate gets all 30.
  c.handed("toate", "RASPUNS/output_000.txt", "2");
  c.handed("toate", "RASPUNS/output_001.txt", " 4 \n\n");
  c.handed("toate", "RASPUNS/output_002.txt", "6\r\n");
  c.handed("legatura", "raspuns/output_001.txt", "4\n");
  // The link leads to the task's own expected output, so following it would give full points for
  // test 0. legatura must end with 10, from test 1 alone. The handed-in file comes first because
  // the link needs its folder to exist.
  fs::create_symlink(c.dir.file("probleme/raspuns/output/output0.txt"),
                     c.dir.file("concurenti/legatura/raspuns/output_000.txt"));
  c.program("program", "raspuns", "echo 2");
  // In place of answers: a folder, a FIFO, a file past the output limit: none is an answer.
  fs::create_directories(c.dir.file("concurenti/ciudat/raspuns/output_000.txt"));
  // Opening a FIFO for reading blocks while nobody writes to it, so the grader has to look at the
  // kind of file before it opens one. The folder made just before also provides the parent that
  // mkfifo needs.
  ASSERT_EQ(mkfifo(c.dir.file("concurenti/ciudat/raspuns/output_001.txt").c_str(), 0644), 0);
  c.handed("ciudat", "raspuns/output_002.txt", "6\n");
  // The file begins with the right answer, 6, and is then stretched with zero bytes to 65 MiB, so
  // it is the size that must cost the points.
  fs::resize_file(c.dir.file("concurenti/ciudat/raspuns/output_002.txt"), 65 << 20);
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"partial", "10"}, {"toate", "30"}, {"legatura", "10"}, {"program", "0"},
                                            {"ciudat", "0"}}))
      << r.out;
  EXPECT_NE(r.out.find("raspuns test 2: File not submitted"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("raspuns takes answers, not a program"), std::string::npos) << r.err;
}

// A checker of equal numbers that says how the answer came: its fourth argument.
const std::string how_checker =
    "#include <stdio.h>\n"
    "int main(int argc, char** argv) {\n"
    "  long a, b; FILE* r = fopen(argv[2], \"r\"); FILE* u = fopen(argv[3], \"r\");\n"
    "  if (argc != 5 || !r || !u || fscanf(r, \"%ld\", &a) != 1) return 1;\n"
    "  puts(fscanf(u, \"%ld\", &b) == 1 && a == b ? \"1\" : \"0\"); fprintf(stderr, \"%s\\n\", argv[4]);\n"
    "  return 0; }\n";

// Test 0 takes only the program, test 1 either of the two, test 2 only a file. ambele's program
// always writes 0, so its 67 comes from the two files, which shows that on test 1 the file handed
// in is preferred to the program. fisiere has no program and its file for test 0 is ignored, which
// leaves test 2 alone, 33.
TEST(CmsTask, TestsThatTakeAnswersHandedInBesideAProgram) {
  judged_contest c;
  c.files("mixt", doubling(3, "name: mixt\nn_input: 3\noutput_only_testcases: '2'\n"
                              "output_optional_testcases: '1'\n"));
  // This checker insists on a fourth argument and repeats it as its message, which is how the
  // words batch and outputonly reach the verdicts checked at the end.
  c.built("mixt", "check/checker", how_checker);
  c.program("program", "mixt", doubles_but());
  // Beside its folder of answers, a program can only be a source: mixt is the folder.
  c.handed("ambele", "mixt.c", "#include <stdio.h>\nint main(void) { FILE* f = fopen(\"output.txt\", \"w\");\n"
                               "  return !f || fputs(\"0\\n\", f) < 0; }\n");
  c.handed("ambele", "mixt/output_001.txt", "4\n");
  c.handed("ambele", "mixt/output_002.txt", "6\n");
  c.handed("fisiere", "mixt/output_000.txt", "2\n");  // test 0 takes no answer handed in
  c.handed("fisiere", "mixt/output_002.txt", "6\n");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // 33.33 a test, shown at the precision 0.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"program", "67"}, {"ambele", "67"}, {"fisiere", "33"}})) << r.out;
  EXPECT_NE(r.out.find("mixt test 2: File not submitted"), std::string::npos) << r.out;
  for (auto said : {"mixt test 0: batch", "mixt test 1: batch", "mixt test 2: outputonly"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
}

TEST(CmsTask, AStatic32BitCheckerIsRunAsShipped) {
  judged_contest c;
  c.files("mul", four_tests("mul", "score_type: GroupMul\nscore_type_parameters: [[60, 2], [40, 2]]\n"));
  c.built("mul", "check/checker", echoing_checker, "-m32 -static");
  // The fifth byte of an ELF file is its class, and 2 means 64-bit. Without this check the test
  // could pass with a 64-bit checker and prove nothing about 32-bit ones. Static linking spares
  // the checker the need for 32-bit shared libraries when it runs.
  ASSERT_NE(c.dir.read("probleme/mul/check/checker").substr(4, 1), "\x02");  // ELFCLASS32
  c.program("a", "mul", answers("0.5 1 1 1"));
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"a", "70"}})) << r.out;
}

// The script says translate:success on standard error whatever it finds, so the points can come
// only from the 1 or 0 it prints on standard output. primul fails one test of two and must get 50.
TEST(CmsTask, ACheckerShippedAsAScriptRunsTheSystemsCommands) {
  judged_contest c;
  auto files = doubling(2, "name: awk\nn_input: 2\n");
  // awk is one of Debian's alternatives: /usr/bin/awk leads through /etc/alternatives.
  files["check/checker"] = "#!/bin/sh\nexec awk -v want=\"$2\" 'BEGIN { getline a < want; getline b < \"user_output.txt\";"
                           " print (a == b) ? 1 : 0; print \"translate:success\" > \"/dev/stderr\" }'\n";
  c.files("awk", files);
  // The kernel starts a script through its #! line only if the file may be executed.
  fs::permissions(c.dir.file("probleme/awk/check/checker"), fs::perms::owner_all);
  c.program("onest", "awk", doubles_but());
  c.program("primul", "awk", doubles_but("1"));
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "100"}, {"primul", "50"}})) << r.out;
}

// A 64-bit program can enter the kernel through int 0x80, where calls are numbered by the i386
// table: unshare is 310 there but 272 for 64-bit calls, so a filter must look at the table as well
// as the number. The raw result is the negated errno, and -1 is EPERM. Any other result, even
// another error, prints "made" and loses the only test.
TEST(CmsTask, AContestantsI386CallsMeetTheSameRules) {
  judged_contest c;
  c.files("ns", {{"task.yaml", "name: ns\ninfile: ''\noutfile: ''\nn_input: 1\n"},
                 {"input/input0.txt", "\n"},
                 {"output/output0.txt", "refused\n"}});
  // unshare(CLONE_NEWUSER) through int 0x80, i386's number 310: it must be refused as
  // the 64-bit call is, not make a user namespace.
  c.handed("i386", "ns.c",
           "#include <stdio.h>\n"
           "int main(void) { long r; __asm__ volatile(\"int $0x80\" : \"=a\"(r) : \"a\"(310L), \"b\"(0x10000000L)"
           " : \"memory\");\n"
           "  puts(r == -1 ? \"refused\" : \"made\"); return 0; }\n");
  auto r = c.grade({"--processes", "4"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"i386", "100"}})) << r.out;
}

// One task is sound and six are each broken in their own way. The run must still grade bun, give a
// reason for each of the others, and end with status 4 to tell this from a complete grading.
TEST(CmsTask, ATaskThatCannotBeGradedIsLeftOutAndTheOthersAreGraded) {
  judged_contest c;
  c.files("bun", doubling(2, "name: bun\nn_input: 2\n"));
  c.files("stricat", doubling(2, "name: [stricat\nn_input: 2\n"));
  auto files = doubling(2, "name: puncte\n");
  files["gen/GEN"] = "# ST: 40\ngen 1\n# ST: 50\ngen 2\n";
  c.files("puncte", files);
  // Assigning a new map also drops the GEN of the task before, so a fault does not carry over from
  // one task to the next.
  files = doubling(2, "name: nepotrivit\nn_input: 3\n");
  files["gen/GEN"] = "gen 1\ngen 2\n";
  c.files("nepotrivit", files);
  files = doubling(2, "name: comunica\nn_input: 2\nnum_processes: 9\n");
  files["check/manager"] = "#!/bin/sh\n";
  c.files("comunica", files);
  c.files("lipsa", doubling(2, "name: lipsa\nn_input: 3\n"));
  files = doubling(2, "name: sursa\nn_input: 2\n");
  files["check/checker.c"] = "int main( {\n";  // found only as the grading begins: left out all the same
  c.files("sursa", files);
  for (std::string task : {"bun", "stricat", "puncte", "nepotrivit", "comunica", "lipsa", "sursa"})
    c.program("onest", task, doubles_but());
  auto r = c.grade();
  EXPECT_EQ(r.status, 4) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "100"}})) << r.out;
  // sursa is listed twice because its message must contain both pieces, the checker and the place
  // of the compile error.
  for (auto [task, why] : {std::pair{"stricat", "not YAML that can be read"},
                           std::pair{"puncte", "the subtasks' points add up to 90, not 100"},
                           std::pair{"nepotrivit", "n_input is 3, but"},
                           std::pair{"comunica", "num_processes 9: from 1 to 7 are graded"},
                           std::pair{"lipsa", "the task has 3 tests, but no input/input2.txt"},
                           std::pair{"sursa", "its checker"}, std::pair{"sursa", "does not compile: checker.c:1:"}}) {
    auto at = r.err.find(std::string("evalueaza: problem ") + task + " is left out, not graded: ");
    // This has to stop the test: with `at` equal to npos, the substr below would throw.
    ASSERT_NE(at, std::string::npos) << task << "\n" << r.err;
    // Only the rest of that one line is searched, so a reason given for another task cannot
    // satisfy the check.
    EXPECT_NE(r.err.substr(at, r.err.find('\n', at) - at).find(why), std::string::npos) << task << "\n" << r.err;
  }
  EXPECT_NE(r.err.find("the contest is incomplete"), std::string::npos) << r.err;
  // A broken task must end in a message of the grader's own, not in an uncaught Python exception.
  EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
}

}  // namespace
