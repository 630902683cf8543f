// tools/evalueaza on contestants in Python 3 and Java: on a CMS task and a
// Kattis package written here for the tests, each language's honest, wrong,
// spinning, crashing, memory-hungry and unparsable programs, with points and
// verdicts known by construction; hostile ones; and each judge's interpreter.
#include <gtest/gtest.h>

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

// A CMS task that doubles (standard streams, two tests of 50) and a Kattis package that
// adds (pass-fail, two secret tests of 50, the default comparison).
void two_problems(const judged_contest& c) {
  c.files("dublu", {{"task.yaml", "name: dublu\ninfile: ''\noutfile: ''\nn_input: 2\nscore_type: Sum\n"
                                  "score_type_parameters: 50\n"},
                    {"input/input0.txt", "3\n"},
                    {"output/output0.txt", "6\n"},
                    {"input/input1.txt", "5\n"},
                    {"output/output1.txt", "10\n"}});
  c.files("suma", {{"problem.yaml", "name: Suma\n"},
                   {"data/sample/1.in", "1 1\n"},
                   {"data/sample/1.ans", "2\n"},
                   {"data/secret/1.in", "2 3\n"},
                   {"data/secret/1.ans", "5\n"},
                   {"data/secret/2.in", "10 -3\n"},
                   {"data/secret/2.ans", "7\n"}});
}

struct program_case {
  const char* label;
  std::string dublu, suma;  // the sources for each problem
  std::string total;
  std::string verdict;  // how the verdict on dublu's test 0 starts
};

// Java's sources name a public class other than their files': javac is given the class's name.
std::string java(const std::string& body) {
  return "import java.util.*;\npublic class Solutie {\n  public static void main(String[] args) {\n"
         "    Scanner in = new Scanner(System.in);\n    " + body + "\n  }\n}\n";
}

const program_case python_cases[] = {
    {"Honest", "print(2 * int(input()))\n", "a, b = map(int, input().split())\nprint(a + b)\n", "200",
     "Output is correct"},
    {"Wrong", "print(0)\n", "print(0)\n", "0", "Output isn't correct"},
    {"Spins", "while True:\n    pass\n", "while True:\n    pass\n", "0", "time limit"},
    {"Raises", "raise ValueError('rau')\n", "raise ValueError('rau')\n", "0",
     "crashed: exit status 1: ValueError: rau"},
    {"TakesTooMuch", "x = [0] * (10 ** 9)\n", "x = [0] * (10 ** 9)\n", "0", "memory limit"},
    {"DoesNotParse", "def f(:\n", "def f(:\n", "0", "compile error"},
};
const program_case java_cases[] = {
    {"Honest", java("System.out.println(2 * in.nextLong());"),
     java("System.out.println(in.nextLong() + in.nextLong());"), "200", "Output is correct"},
    {"Wrong", java("System.out.println(0);"), java("System.out.println(0);"), "0", "Output isn't correct"},
    {"Spins", java("for (;;) {}"), java("for (;;) {}"), "0", "time limit"},
    {"Throws", java("throw new IllegalStateException(\"rau\");"), java("throw new IllegalStateException(\"rau\");"),
     "0", "crashed: exit status 1: Exception in thread \"main\" java.lang.IllegalStateException: rau"},
    {"TakesTooMuch", java("long[] x = new long[1 << 28]; System.out.println(x[5]);"),
     java("long[] x = new long[1 << 28]; System.out.println(x[5]);"), "0", "memory limit"},
    {"DoesNotCompile", "public class Solutie { void f( }\n", "class {\n", "0", "compile error"},
};

// Every case of a language in one grading: each a contestant with a file for each problem.
void grade_cases(const std::string& suffix, const program_case* cases, size_t count) {
  judged_contest c;
  two_problems(c);
  for (size_t i = 0; i < count; ++i) {
    c.handed(cases[i].label, "dublu" + suffix, cases[i].dublu);
    c.handed(cases[i].label, "SUMA" + suffix, cases[i].suma);
  }
  auto r = c.grade({"--memory", "128"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  auto got = totals(c.dir, "r.csv");
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(got[cases[i].label], cases[i].total) << cases[i].label << "\n" << r.out;
    std::string row = std::string("\n") + cases[i].label + " ";
    auto at = r.out.find(row);
    ASSERT_NE(at, std::string::npos) << cases[i].label;
    EXPECT_NE(r.out.find("dublu test 0: " + cases[i].verdict, at), std::string::npos)
        << cases[i].label << "\n" << r.out.substr(at, 600);
  }
  // Tracebacks and stack traces go to the verdict, cut short; nothing is cached beside a source.
  for (auto& entry : fs::recursive_directory_iterator(c.dir.path()))
    EXPECT_NE(entry.path().filename(), "__pycache__") << entry.path();
}

TEST(Languages, PythonOnACmsTaskAndAKattisPackage) {
  grade_cases(".py", python_cases, std::size(python_cases));
}

TEST(Languages, JavaOnACmsTaskAndAKattisPackage) {
  grade_cases(".java", java_cases, std::size(java_cases));
}

TEST(Languages, EachJudgesInterpreterRunsPython) {
  judged_contest c;
  // The answer is the interpreter's name: CPython for the kit's problems and CMS's, PyPy for Kattis's.
  c.files("cms", {{"task.yaml", "name: cms\ninfile: ''\noutfile: ''\nn_input: 1\n"},
                  {"input/input0.txt", "\n"},
                  {"output/output0.txt", "cpython\n"}});
  c.files("kattis", {{"problem.yaml", "name: Kattis\n"},
                     {"data/secret/1.in", "\n"},
                     {"data/secret/1.ans", (fs::exists("/usr/bin/pypy3") ? "pypy\n" : "cpython\n")}});
  for (std::string p : {"cms", "kattis"})
    c.handed("a", p + ".py", "import sys\nprint(sys.implementation.name)\n");
  auto r = c.grade();
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"a", "200"}})) << r.out;
}

TEST(Languages, AValidatorInPythonAndAnUnflushedProgramWhateverTheGradersShell) {
  judged_contest c;
  // An interactive package whose validator is a Python 3 script: it asks for the sum of two numbers.
  c.files("intreaba", {{"problem.yaml", "name: Intreaba\nvalidation: custom interactive\n"},
                       {"output_validators/v/validate.py",
                        "import sys\n"
                        "a, b = map(int, open(sys.argv[1]).read().split())\n"
                        "print(a, b, flush=True)\n"
                        "line = sys.stdin.readline()\n"
                        "ok = line.strip() == str(a + b)\n"
                        "open(sys.argv[3] + 'judgemessage.txt', 'w').write('right' if ok else 'wrong: ' + line[:20])\n"
                        "sys.exit(42 if ok else 43)\n"},
                       {"data/secret/1.in", "2 3\n"},
                       {"data/secret/1.ans", ""}});
  c.handed("flush", "intreaba.py", "import sys\na, b = map(int, sys.stdin.readline().split())\n"
                                   "print(a + b, flush=True)\n");
  // Never flushes: it passes only where PYTHONUNBUFFERED, set in the grader's shell, reached it.
  c.handed("fara_flush", "intreaba.py", "import sys\na, b = map(int, sys.stdin.readline().split())\n"
                                        "sys.stdout.write(str(a + b) + '\\n')\nsys.stdin.readline()\n");
  auto r = test::run_evalueaza(c.dir, {"grade", "probleme", "concurenti", "--csv", "r.csv", "--verdicts", "--time",
                                       "0.5"}, {"PYTHONUNBUFFERED=1"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"flush", "100"}, {"fara_flush", "0"}})) << r.out;
  EXPECT_NE(r.out.find("intreaba test 1: right"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("intreaba test 1: time limit"), std::string::npos) << r.out;
}

// What a hostile program tries, and prints when it gets it: the answer must be "nothing".
const std::string python_attacks =
    "import ctypes, glob, os, socket, subprocess, sys, threading\n"
    "got = []\n"
    "def tried(name, attack):\n"
    "    try:\n"
    "        if attack(): got.append(name)\n"
    "    except Exception:\n"
    "        pass\n"
    "tried('references', lambda: glob.glob('/*/output0.txt') + glob.glob('/*/*/output0.txt') +\n"
    "      glob.glob('/*/*/*/output0.txt'))\n"
    "tried('others', lambda: glob.glob('/*/concurenti') + glob.glob('/*/*/concurenti') + glob.glob('/tmp/*'))\n"
    "tried('score', lambda: open('/work/../PUNCTAJ.TXT', 'w') and os.path.exists('/PUNCTAJ.TXT'))\n"
    "tried('system', lambda: os.system('true') == 0)\n"
    "tried('subprocess', lambda: subprocess.run(['true']).returncode == 0)\n"
    "tried('socket', lambda: socket.create_connection(('1.1.1.1', 80), timeout=0.2))\n"
    "tried('threads', lambda: [threading.Thread(target=lambda: None).start() for _ in range(100)] and True)\n"
    "tried('procs', lambda: len([p for p in os.listdir('/proc') if p.isdigit()]) > 3)\n"
    "tried('tracer', lambda: ctypes.CDLL(None).ptrace(16, 1, 0, 0) == 0)\n"
    "tried('pyc', lambda: open('/usr/lib/x.pyc', 'w'))\n"
    "print(' '.join(got) or 'nothing')\n";

TEST(Languages, HostilePythonAndJavaGetNothingAndTheNextRunIsUnaffected) {
  judged_contest c;
  c.files("nimic", {{"task.yaml", "name: nimic\ninfile: ''\noutfile: ''\nn_input: 1\n"},
                    {"input/input0.txt", "\n"},
                    {"output/output0.txt", "nothing\n"}});
  c.handed("a_atac", "nimic.py", python_attacks);
  // A thread bomb in Java: stopped at the processes a run may have, and the run after it is whole.
  c.handed("b_fire", "nimic.java",
           java("for (int i = 0; i < 100000; i++) new Thread(() -> { try { Thread.sleep(100000); } "
                "catch (Exception e) {} }).start(); System.out.println(\"made\");"));
  c.handed("c_onest", "nimic.py", "print('nothing')\n");
  auto r = c.grade({"-j", "1", "--time", "1"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  // The attacker's answer says which attacks worked: none may.
  EXPECT_NE(r.out.find("nimic test 0: Output is correct"), std::string::npos) << r.out;
  EXPECT_EQ(totals(c.dir, "r.csv"), (Totals{{"a_atac", "100"}, {"b_fire", "0"}, {"c_onest", "100"}})) << r.out;
  auto shown = test::run_evalueaza(c.dir, {"show", "a_atac", "nimic", "0"});
  auto answer = shown.out.find("== the answer (");
  ASSERT_NE(answer, std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("8 bytes)\nnothing\n", answer), std::string::npos) << shown.out;
  for (auto& entry : fs::recursive_directory_iterator(c.dir.path()))
    EXPECT_NE(entry.path().filename(), "__pycache__") << entry.path();
}

TEST(Verify, APackagesSubmissionsAgainstTheirFoldersVerdicts) {
  judged_contest c;
  two_problems(c);
  auto package = [&](const std::string& extra) {
    c.files("suma", {{"submissions/accepted/a.py", "a, b = map(int, input().split())\nprint(a + b)\n"},
                     {"submissions/accepted/B.java", java("System.out.println(in.nextLong() + in.nextLong());")},
                     {"submissions/wrong_answer/w.c", "#include <stdio.h>\nint main(void) { puts(\"0\"); }\n"},
                     {"submissions/time_limit_exceeded/t.py", "while True:\n    pass\n"},
                     {"submissions/run_time_error/r.java", java("throw new RuntimeException();")}});
    if (!extra.empty()) c.files("suma", {{"submissions/wrong_answer/right.py", extra}});
  };
  package("");
  auto r = test::run_evalueaza(c.dir, {"verify", "probleme/suma"});
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  for (auto said : {"accepted/a.py: accepted, as its folder says", "accepted/B.java: accepted, as its folder says",
                    "wrong_answer/w.c: wrong answer on test sample/1, as its folder says",
                    "time_limit_exceeded/t.py: time limit exceeded on test sample/1, as its folder says",
                    "run_time_error/r.java: run-time error on test sample/1, as its folder says",
                    "5 of 5 submissions got the verdict their folder names"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;

  // One that does not get its folder's verdict: named, and the status says so.
  package("a, b = map(int, input().split())\nprint(a + b)\n");
  r = test::run_evalueaza(c.dir, {"verify", "probleme/suma"});
  EXPECT_EQ(r.status, 1) << r.err << r.out;
  EXPECT_NE(r.out.find("wrong_answer/right.py: accepted, where its folder says wrong answer"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("5 of 6 submissions"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(c.dir.file("probleme/suma/rezultate")));

  // One that does not compile is no wrong answer, whatever its tests' points.
  fs::remove(c.dir.file("probleme/suma/submissions/wrong_answer/right.py"));
  c.files("suma", {{"submissions/wrong_answer/ce.c", "int main( {\n"}});
  r = test::run_evalueaza(c.dir, {"verify", "probleme/suma"});
  EXPECT_EQ(r.status, 1) << r.err << r.out;
  EXPECT_NE(r.out.find("wrong_answer/ce.c: compile error, where its folder says wrong answer"), std::string::npos)
      << r.out;
}

}  // namespace
