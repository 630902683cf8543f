// tools/evalueaza on Kattis packages in the format's version 2025-09, written
// here for the tests: a pass-fail package with its output_validator/ in C++
// and a header, the default validator with arguments from test_group.yaml and
// a test's .yaml, a scoring package of sum, min and pass-fail groups with
// score_multiplier.txt and require_pass, an interactive one with a Python
// validator, a test's .files/ and args, and malformed packages.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/contest.h"
#include "tests/judged.h"

namespace {

using test::judged_contest;
using test::totals;
using Totals = std::map<std::string, std::string>;

const std::string version = "problem_format_version: 2025-09\nuuid: 0d8b6a20-0000-4000-8000-000000000000\n";
const std::string echoes = "read n; echo $n";

TEST(Kattis2025, PassFailWithItsValidatorAndTheDefaultOneWithArguments) {
  judged_contest c;
  c.files("egal", {{"problem.yaml", version + "name: Egal\nlimits:\n  time_limit: 1\n"},
                   {"output_validator/same.h", "static int same(long a, long b) { return a == b; }\n"},
                   {"output_validator/validate.cpp",
                    "#include <cstdio>\n#include \"same.h\"\n"
                    "int main(int argc, char** argv) { long want, got; FILE* a = std::fopen(argv[2], \"r\");\n"
                    "  if (argc < 4 || !a || std::fscanf(a, \"%ld\", &want) != 1) return 1;\n"
                    "  return std::scanf(\"%ld\", &got) == 1 && same(want, got) ? 42 : 43; }\n"},
                   {"data/sample/1.in", "1\n"},
                   {"data/sample/1.ans", "1\n"},
                   {"data/secret/1.in", "2\n"},
                   {"data/secret/1.ans", "2\n"},
                   {"data/secret/2.in", "3\n"},
                   {"data/secret/2.ans", "3\n"}});
  c.program("onest", "egal", echoes);
  c.program("doi", "egal", "read n; [ $n = 3 ] && echo 0 || echo $n");
  c.handed("stricat", "egal.c", "int main( {\n");  // and nothing for medie
  // Float tolerance for the group; test b's own .yaml asks for case instead.
  c.files("medie", {{"problem.yaml", version + "name: Medie\n"},
                    {"data/secret/test_group.yaml", "output_validator_args: [float_tolerance, '0.01']\n"},
                    {"data/secret/a.in", "a\n"},
                    {"data/secret/a.ans", "1.5\n"},
                    {"data/secret/b.in", "b\n"},
                    {"data/secret/b.ans", "Da\n"},
                    {"data/secret/b.yaml", "output_validator_args: [case_sensitive]\ndescription: case\n"}});
  c.program("onest", "medie", "read t; [ $t = a ] && echo 1.505 || echo Da");
  c.program("doi", "medie", "read t; [ $t = a ] && echo 1.6 || echo Da");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "200"}, {"doi", "100"}, {"stricat", "0"}})) << r.out;
  // The judge's verdict: the first test not accepted, or what befell the whole entry.
  for (auto said : {"egal: the judge's verdict: wrong answer on test secret/2",
                    "egal: the judge's verdict: compile error", "medie: the judge's verdict: not handed in"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
  EXPECT_EQ(r.err.find("egal/problem.yaml: no time_limit"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("medie/problem.yaml: no time_limit: the grader's --time"), std::string::npos) << r.err;
  // Ranked by the judge's verdict: 100 for an entry every test of which is accepted, else 0.
  r = c.grade({"--pass-fail", "verdict", "--csv", "v.csv"});
  EXPECT_EQ(totals(c.dir, "v.csv"), (Totals{{"onest", "200"}, {"doi", "0"}, {"stricat", "0"}})) << r.out;
}

// A validator whose answers are "expected [multiplier]": an equal output is accepted, with that
// score multiplier where the answer gives one.
const std::string multiplier_validator =
    "#include <stdio.h>\n"
    "int main(int argc, char** argv) { long want, got; double m; char path[4096];\n"
    "  FILE* a = fopen(argv[2], \"r\"); if (argc < 4 || !a || fscanf(a, \"%ld\", &want) != 1) return 1;\n"
    "  if (scanf(\"%ld\", &got) != 1 || got != want) return 43;\n"
    "  if (fscanf(a, \"%lf\", &m) == 1) { snprintf(path, sizeof path, \"%sscore_multiplier.txt\", argv[3]);\n"
    "    FILE* s = fopen(path, \"w\"); if (!s) return 1; fprintf(s, \"%g\\n\", m); fclose(s); }\n"
    "  return 42; }\n";

TEST(Kattis2025, ScoringBySumMinAndPassFailGroupsWithTheirDependencies) {
  judged_contest c;
  c.files("grupe", {{"problem.yaml", version + "name: Grupe\ntype: scoring\n"},
                    {"output_validator/v.c", multiplier_validator},
                    {"data/secret/g1/test_group.yaml", "max_score: 30\nscore_aggregation: sum\n"},
                    {"data/secret/g1/1.in", "1\n"},
                    {"data/secret/g1/1.ans", "1\n"},
                    {"data/secret/g1/2.in", "2\n"},
                    {"data/secret/g1/2.ans", "2 0.5\n"},
                    {"data/secret/g2/test_group.yaml", "max_score: 30\nscore_aggregation: min\n"},
                    {"data/secret/g2/1.in", "3\n"},
                    {"data/secret/g2/1.ans", "3\n"},
                    {"data/secret/g2/2.in", "4\n"},
                    {"data/secret/g2/2.ans", "4\n"},
                    {"data/secret/g3/test_group.yaml", "max_score: 40\nrequire_pass: secret/g1\n"},
                    {"data/secret/g3/1.in", "5\n"},
                    {"data/secret/g3/1.ans", "5\n"}});
  c.program("toate", "grupe", echoes);
  c.program("g1_gresit", "grupe", "read n; [ $n = 1 ] && echo 0 || echo $n");
  c.program("g2_gresit", "grupe", "read n; [ $n = 4 ] && echo 0 || echo $n");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // toate: g1 15 + 7.5, g2 min(30, 30), g3 40; g1_gresit: g1 7.5, g2 30, g3 0 (g1 did not pass);
  // g2_gresit: g1 22.5, g2 0, g3 40.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"toate", "92.5"}, {"g1_gresit", "37.5"}, {"g2_gresit", "62.5"}}))
      << r.out;
  EXPECT_EQ(c.dir.read("r.csv").find("judge's verdict"), std::string::npos);  // its points are its verdict
}

TEST(Kattis2025, InteractiveWithAPythonValidatorAndATestsFilesAndArguments) {
  judged_contest c;
  c.files("aduna", {{"problem.yaml", version + "name: Aduna\ntype: interactive\n"},
                    {"output_validator/validate.py",
                     "import sys\n"
                     "a, b = map(int, open(sys.argv[1]).read().split())\n"
                     "print(a, b, flush=True)\n"
                     "ok = sys.stdin.readline().strip() == str(a + b)\n"
                     "open(sys.argv[3] + 'judgemessage.txt', 'w').write('right' if ok else 'wrong')\n"
                     "sys.exit(42 if ok else 43)\n"},
                    {"data/secret/1.in", "2 3\n"},
                    {"data/secret/1.ans", ""}});
  c.program("onest", "aduna", "read a b; echo $((a + b))");
  c.program("gresit", "aduna", "read a b; echo $((a * b))");
  // The test's files are in the run's folder and its args on the program's command line.
  c.files("fisiere", {{"problem.yaml", version + "name: Fisiere\n"},
                      {"data/secret/a.in", ""},
                      {"data/secret/a.ans", "10\n"},
                      {"data/secret/a.files/date.txt", "4\n"},
                      {"data/secret/a.files/mai/multe/date.txt", "3\n"},  // in folders of its own
                      {"data/secret/a.yaml", "args: ['3']\n"}});
  c.program("onest", "fisiere", "read x < date.txt; read y < mai/multe/date.txt; echo $((x + y + $1))");
  c.program("gresit", "fisiere", "echo 7");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "200"}, {"gresit", "0"}})) << r.out;
  EXPECT_NE(r.out.find("aduna test 1: right"), std::string::npos) << r.out;
}

TEST(Kattis2025, SubmitAnswerIncludedFilesAndTheLanguagesAccepted) {
  judged_contest c;
  // The answers themselves, handed in as <problem>/<test's name>.out.
  c.files("raspuns", {{"problem.yaml", version + "name: Raspuns\ntype: submit-answer\n"},
                      {"data/sample/1.in", "1\n"},
                      {"data/sample/1.ans", "2\n"},
                      {"data/secret/1.in", "2\n"},
                      {"data/secret/1.ans", "4\n"},
                      {"data/secret/2.in", "3\n"},
                      {"data/secret/2.ans", "6\n"}});
  c.handed("a", "raspuns/sample/1.out", "2\n");
  c.handed("a", "raspuns/secret/1.out", "4\n");
  c.handed("a", "raspuns/secret/2.out", "7\n");
  c.handed("b", "raspuns/secret/1.out", "4\n");
  c.handed("b", "raspuns/secret/2.out", "6\n");
  // A driver in include/cpp/ compiled with every C++ entry, which writes only the function;
  // C alone and C++ are accepted, Python is not.
  c.files("functie", {{"problem.yaml", version + "name: Functie\nlanguages: [c, cpp]\n"},
                      {"include/cpp/driver.cpp", "#include <cstdio>\n#include \"dublu.h\"\n"
                                                 "int main() { long x; if (std::scanf(\"%ld\", &x) != 1) return 1;"
                                                 " std::printf(\"%ld\\n\", dublu(x)); }\n"},
                      {"include/cpp/dublu.h", "long dublu(long x);\n"},
                      {"data/secret/1.in", "21\n"},
                      {"data/secret/1.ans", "42\n"}});
  c.handed("a", "functie.cpp", "#include \"dublu.h\"\nlong dublu(long x) { return 2 * x; }\n");
  c.handed("b", "functie.py", "print(42)\n");
  c.handed("c", "functie.c", "#include <stdio.h>\nint main(void) { puts(\"42\"); return 0; }\n");  // C: alone
  // A module for Python entries and a class for Java ones, each in its language's folder; a data
  // file in include/default/ for the others, which finds it in its run's folder.
  c.files("ajutor", {{"problem.yaml", version + "name: Ajutor\n"},
                     {"include/python3/dublare.py", "def dublu(x):\n    return 2 * x\n"},
                     {"include/java/Ajutor.java", "public class Ajutor { static long dublu(long x) { return 2 * x; } }\n"},
                     {"include/default/factor.txt", "2\n"},
                     {"data/secret/1.in", "21\n"},
                     {"data/secret/1.ans", "42\n"}});
  c.handed("a", "ajutor.py", "from dublare import dublu\nprint(dublu(int(input())))\n");
  c.handed("b", "ajutor.java", "import java.util.Scanner;\npublic class Main { public static void main(String[] a) {"
                               " System.out.println(Ajutor.dublu(new Scanner(System.in).nextLong())); } }\n");
  c.handed("c", "ajutor.c", "#include <stdio.h>\nint main(void) { long x, f; FILE* in = fopen(\"factor.txt\", \"r\");"
                            " if (!in || fscanf(in, \"%ld\", &f) != 1 || scanf(\"%ld\", &x) != 1) return 1;"
                            " printf(\"%ld\\n\", f * x); return 0; }\n");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // raspuns: a right on the sample and secret/1 (50), b on both secret tests (100); the sample is
  // worth nothing; functie: a 100, b's Python left out; ajutor: 100 each.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"a", "250"}, {"b", "200"}, {"c", "200"}})) << r.out;
  EXPECT_NE(r.err.find("functie.py: functie takes entries in c, c++ only"), std::string::npos) << r.err;
}

// A multi-pass validator: each pass's input is a number the program must double; the value is
// kept from pass to pass on the last line of judgemessage.txt, which persists between them.
const std::string passes_validator =
    "#include <stdio.h>\n"
    "int main(int argc, char** argv) { long x = 0, got, pass = 0, v; char path[4096], line[256];\n"
    "  FILE* in = fopen(argv[1], \"r\"); if (argc < 4 || !in || fscanf(in, \"%ld\", &x) != 1) return 1;\n"
    "  snprintf(path, sizeof path, \"%sjudgemessage.txt\", argv[3]);\n"
    "  FILE* m = fopen(path, \"r\");\n"
    "  if (m) { while (fgets(line, sizeof line, m)) if (sscanf(line, \"pass %ld value %ld\", &pass, &v) == 2) x = v;"
    " fclose(m); }\n"
    "  m = fopen(path, \"a\"); if (!m) return 1;\n"
    "  if (scanf(\"%ld\", &got) != 1 || got != 2 * x) { fprintf(m, \"pass %ld wrong\\n\", pass + 1); return 43; }\n"
    "  fprintf(m, \"pass %ld value %ld\\n\", pass + 1, got); fclose(m);\n"
    "  if (pass + 1 < PASSES) { snprintf(path, sizeof path, \"%snextpass.in\", argv[3]);\n"
    "    FILE* n = fopen(path, \"w\"); if (!n) return 1; fprintf(n, \"%ld\\n\", got); fclose(n); }\n"
    "  return 42; }\n";

// Validators that are folders: a Python package with a module of its own, and one that builds
// itself from a C source in a subfolder and runs through a script that starts it as a child.
TEST(Kattis2025, ValidatorsThatArePackagesOrBuildAndRunThemselves) {
  judged_contest c;
  std::map<std::string, std::string> tests = {{"data/secret/1.in", "1\n"}, {"data/secret/1.ans", "1\n"},
                                              {"data/secret/2.in", "2\n"}, {"data/secret/2.ans", "2\n"}};
  auto with = [&](std::map<std::string, std::string> files) {
    files.insert(tests.begin(), tests.end());
    return files;
  };
  c.files("pachet", with({{"problem.yaml", version + "name: Pachet\n"},
                          {"output_validator/__init__.py", ""},
                          {"output_validator/compara.py", "def same(a, b):\n    return a.split() == b.split()\n"},
                          {"output_validator/__main__.py",
                           "import sys\nfrom . import compara\nimport compara as again\n"
                           "answer = open(sys.argv[2]).read()\n"
                           "ok = compara.same(sys.stdin.read(), answer) and again is not None\n"
                           "open(sys.argv[3] + 'judgemessage.txt', 'w').write('package ' + str(ok))\n"
                           "sys.exit(42 if ok else 43)\n"}}));
  c.files("construit", with({{"problem.yaml", version + "name: Construit\n"},
                             {"output_validator/build", "#!/bin/sh\ncc -O2 -o validator src/v.c\n"},
                             {"output_validator/run", "#!/bin/sh\n./validator \"$@\"\nexit $?\n"},
                             {"output_validator/src/v.c",
                              "#include <stdio.h>\n"
                              "int main(int argc, char** argv) { long want, got; char path[4096];\n"
                              "  FILE* a = fopen(argv[2], \"r\"); if (argc < 4 || !a || fscanf(a, \"%ld\", &want) != 1)"
                              " return 1;\n"
                              "  snprintf(path, sizeof path, \"%sjudgemessage.txt\", argv[3]);\n"
                              "  FILE* m = fopen(path, \"w\"); if (!m) return 1; fputs(\"built\\n\", m); fclose(m);\n"
                              "  return scanf(\"%ld\", &got) == 1 && got == want ? 42 : 43; }\n"}}));
  for (std::string p : {"pachet", "construit"}) {
    c.program("onest", p, echoes);
    c.program("doi", p, "read n; [ $n = 2 ] && echo 0 || echo $n");
  }
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "200"}, {"doi", "100"}})) << r.out;
  EXPECT_NE(r.out.find("pachet test 1: package True"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("construit test 1: built"), std::string::npos) << r.out;

  // A build that fails: said with the build's own last line, and that problem alone left out.
  c.files("construit", {{"output_validator/src/v.c", "int main(void) { return nedeclarat; }\n"}});
  r = c.grade();
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("problem construit is left out, not graded: its validator"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("does not compile: the build script failed"), std::string::npos) << r.err;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "100"}, {"doi", "50"}})) << r.out;
  EXPECT_EQ(c.dir.read("r.csv").find("construit"), std::string::npos);

  // Mended, it is graded again with the rest kept.
  c.files("construit", {{"output_validator/src/v.c", "int main(void) { return 42; }\n"}});
  r = c.grade();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "200"}, {"doi", "150"}})) << r.out;
}

// A run only reads files unless the package allows writing them; a package's own output and
// code limits hold over the grader's.
TEST(Kattis2025, FileWritingOutputAndCodeLimitsAreThePackages) {
  judged_contest c;
  const std::string tests = "data/secret/1.in";
  auto package = [&](const std::string& name, const std::string& yaml) {
    c.files(name, {{"problem.yaml", version + "name: P\n" + yaml}, {tests, "5\n"}, {"data/secret/1.ans", "5\n"}});
  };
  package("citeste", "");
  package("scrie", "allow_file_writing: true\n");
  // A copy through a file of its own, or 0 where it cannot make one (the shell's builtins alone:
  // a run here is one process).
  const std::string through_a_file = "read n; if { echo $n > copie; } 2>&-; then read m < copie; echo $m; else echo 0; fi";
  const std::string c_through_a_file =
      "#include <stdio.h>\nint main(void) { long n; if (scanf(\"%ld\", &n) != 1) return 1;\n"
      "  FILE* f = fopen(\"copie\", \"w\"); if (!f) { puts(\"0\"); return 0; }\n"
      "  fprintf(f, \"%ld\\n\", n); fclose(f); f = fopen(\"copie\", \"r\"); fscanf(f, \"%ld\", &n);"
      " printf(\"%ld\\n\", n); return 0; }\n";
  for (std::string p : {"citeste", "scrie"}) {
    c.program("sh", p, through_a_file);
    c.handed("c", p + ".c", c_through_a_file);
    // Reading alone: Python and a JVM start and run where nothing may be written.
    c.handed("python", p + ".py", "print(input())\n");
    c.handed("java", p + ".java", "public class Main { public static void main(String[] a) {"
                                  " System.out.println(new java.util.Scanner(System.in).nextLine()); } }\n");
  }
  // open("copie", O_WRONLY | O_CREAT) through int 0x80, i386's number 5: refused as the 64-bit call is.
  c.handed("i386", "citeste.c",
           "#include <stdio.h>\n"
           "int main(void) { long r; __asm__ volatile(\"int $0x80\" : \"=a\"(r) : \"a\"(5L), \"b\"(\"copie\"),"
           " \"c\"(0101L), \"d\"(0644L) : \"memory\");\n"
           "  puts(r == -30 ? \"5\" : \"0\"); return 0; }\n");
  // 1 MiB of output allowed, where the grader's own limit is far larger; a source of at most 1 KiB.
  package("iesire", "limits:\n  output: 1\n  code: 1\n");
  c.program("sh", "iesire", "i=0; while [ $i -lt 40000 ]; do echo 0123456789012345678901234567890123456789; "
                            "i=$((i + 1)); done");  // 1.6 MB
  c.handed("c", "iesire.c", "#include <stdio.h>\nint main(void) { puts(\"5\"); return 0; }\n");
  c.handed("python", "iesire.py", "print(5)\n" + std::string(1100, '#') + "\n");
  c.handed("java", "iesire.java", "public class Main { public static void main(String[] a) {"
                                  " System.out.println(5); } }\n");
  auto r = c.grade({"--verdicts"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // sh and c: 0 + 100, and iesire 0 for sh, 100 for c; python: 100 + 100 + left out; java: 300.
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"sh", "100"}, {"c", "200"}, {"python", "200"}, {"java", "300"}, {"i386", "100"}}))
      << r.out << r.err;
  EXPECT_NE(r.err.find("iesire.py: iesire takes sources of at most 1 KiB: this one is 1110 bytes"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("output limit"), std::string::npos) << r.out;
}

TEST(Kattis2025, MultiPassRunsTheProgramAgainOnWhatTheValidatorGives) {
  judged_contest c;
  c.files("treceri", {{"problem.yaml", version + "name: Treceri\ntype: multi-pass\nlimits:\n  validation_passes: 3\n"},
                      {"output_validator/v.c", "#define PASSES 3\n" + passes_validator},
                      {"data/secret/1.in", "3\n"},
                      {"data/secret/1.ans", ""}});
  // Asks for a fourth pass where the package allows three: the judge's fault.
  c.files("prea_multe", {{"problem.yaml", version + "name: P\ntype: multi-pass\nlimits:\n  validation_passes: 3\n"},
                         {"output_validator/v.c", "#define PASSES 4\n" + passes_validator},
                         {"data/secret/1.in", "3\n"},
                         {"data/secret/1.ans", ""}});
  for (std::string p : {"treceri", "prea_multe"}) {
    c.program("onest", p, "read x; echo $((2 * x))");
    c.program("o_data", p, "read x; if [ $x -lt 10 ]; then echo $((2 * x)); else echo 0; fi");  // wrong on pass 3
  }
  auto r = c.grade();
  EXPECT_EQ(r.status, 3) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"onest", "100"}, {"o_data", "0"}})) << r.out;
  EXPECT_NE(r.out.find("treceri test 1: pass 1 value 6"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("prea_multe test 1: not graded: pass 3: the validator asked for a pass past the package's 3"),
            std::string::npos)
      << r.out;
}

TEST(Kattis2025, VerifyReadsSubmissionsYamlAndTheNewDefaultFolders) {
  judged_contest c;
  const std::string right = "a, b = map(int, input().split())\nprint(a + b)\n";
  std::map<std::string, std::string> files = {
      {"problem.yaml", version + "name: Suma\nlimits:\n  time_limit: 1\n"},
      {"data/sample/1.in", "1 1\n"}, {"data/sample/1.ans", "2\n"},
      {"data/secret/1.in", "2 3\n"}, {"data/secret/1.ans", "5\n"},
      {"data/secret/2.in", "4 4\n"}, {"data/secret/2.ans", "8\n"},
      {"submissions/accepted/a.py", right},
      {"submissions/rejected/zero.py", "print(0)\n"},
      {"submissions/brute_force/slow.py", "while True:\n    pass\n"},
      {"submissions/wrong_answer/half.py", "a, b = map(int, input().split())\nprint(a + b if a < 4 else 0)\n"},
      // The tests' own requirements: secret/1 solved, secret/2 not, and the validator's words.
      {"submissions/submissions.yaml", "wrong_answer/half.py:\n  secret/1:\n    permitted: [AC]\n"
                                       "  secret/2:\n    required: [WA]\naccepted:\n  message: Accepted\n"}};
  c.files("suma", files);
  auto r = test::run_evalueaza(c.dir, {"verify", "probleme/suma"});
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("4 of 4 submissions met their requirements"), std::string::npos) << r.out;
  // One that does not: named with the test that breaks its requirement.
  c.files("suma", {{"submissions/accepted/b.py", "print(5)\n"}});
  r = test::run_evalueaza(c.dir, {"verify", "probleme/suma"});
  EXPECT_EQ(r.status, 1) << r.err << r.out;
  EXPECT_NE(r.out.find("accepted/b.py: test sample/1 is WA, where only AC is permitted"), std::string::npos)
      << r.out;
}

TEST(Kattis2025, MalformedPackagesAreLeftOutAndAScoreOnARejectionIsTheJudgesFault) {
  judged_contest c;
  std::map<std::string, std::string> good = {{"data/secret/1.in", "1\n"}, {"data/secret/1.ans", "1\n"}};
  auto with = [&](std::map<std::string, std::string> files) {
    files.insert(good.begin(), good.end());
    return files;
  };
  c.files("bun", with({{"problem.yaml", version + "name: Bun\n"}}));
  c.files("cheie", with({{"problem.yaml", version + "name: Cheie\nvalidation: custom\n"}}));
  c.files("fara_ans", {{"problem.yaml", version + "name: Fara\n"}, {"data/secret/1.in", "1\n"}});
  c.files("versiune", with({{"problem.yaml", "problem_format_version: 2099-01\nname: V\n"}}));
  c.files("tipuri", with({{"problem.yaml", version + "name: T\ntype: [pass-fail, scoring]\n"}}));
  // Rejects, and gives a score all the same: a judge error, not points.
  c.files("scor", with({{"problem.yaml", version + "name: Scor\ntype: scoring\n"},
                        {"output_validator/v.c", "#include <stdio.h>\nint main(int argc, char** argv) {"
                                                 " char p[4096]; snprintf(p, sizeof p, \"%sscore.txt\", argv[3]);"
                                                 " FILE* f = fopen(p, \"w\"); fputs(\"5\\n\", f); fclose(f);"
                                                 " return 43; }\n"}}));
  for (std::string p : {"bun", "cheie", "fara_ans", "versiune", "tipuri", "scor"}) c.program("a", p, echoes);
  auto r = c.grade();
  EXPECT_EQ(r.status, 3) << r.err << r.out;  // not graded (the scoring validator), then left out ones
  for (auto [problem, why] : {std::pair{"cheie", "unknown key validation"}, std::pair{"fara_ans", "has no 1.ans"},
                              std::pair{"versiune", "problem_format_version 2099-01 is none that is graded"},
                              std::pair{"tipuri", "types pass-fail and scoring cannot go together"}}) {
    auto at = r.err.find(std::string("evalueaza: problem ") + problem + " is left out, not graded: ");
    ASSERT_NE(at, std::string::npos) << problem << "\n" << r.err;
    EXPECT_NE(r.err.substr(at, r.err.find('\n', at) - at).find(why), std::string::npos) << problem << "\n" << r.err;
  }
  EXPECT_NE(r.out.find("scor test 1: not graded: the validator rejected the answer and wrote score.txt"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("bun test 1: Accepted"), std::string::npos) << r.out;
}

}  // namespace
