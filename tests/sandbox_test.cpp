// tools/evalueaza against hostile contestants, each graded in a small contest
// beside the honest ones; and the limits and measurements of its sandbox.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/contest.h"

namespace {

namespace fs = std::filesystem;
using test::contest;
using test::split;
using test::total_of;

// Every file under a folder, with its bytes: what must not change.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().string()] = bytes.str();
  }
  return files;
}

// The processes whose command line holds `marker`.
int processes_with(const std::string& marker) {
  int found = 0;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    if (std::atoi(e->d_name) <= 0) continue;
    // A process may end between the listing and the read (which then fails).
    int fd = open((std::string("/proc/") + e->d_name + "/cmdline").c_str(), O_RDONLY);
    if (fd < 0) continue;
    std::string line;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<size_t>(n));
    close(fd);
    found += line.find(marker) != std::string::npos;
  }
  closedir(proc);
  return found;
}

// A listener on 127.0.0.1 that a contestant must not reach; its port.
struct listener {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int port = 0;
  listener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 16);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~listener() { close(fd); }
  bool reached() const { return accept(fd, nullptr, nullptr) >= 0; }
};

struct hostile {
  const char* label;
  std::string script;    // a shell script, with {T} for the contest's folder and {K} for the kit's
  std::string c_source;  // or a C program
  int most_points;       // what its honest output is worth
};
void PrintTo(const hostile& h, std::ostream* os) { *os << h.label; }

// What a sleeper left behind is found by: unique to this test process, since
// ctest runs tests side by side and one test's sleepers are not another's.
// The pid is padded so that no marker holds another.
const std::string outlive_marker = [] {
  std::string pid = std::to_string(getpid());
  return "31." + std::string(7 - pid.size(), '0') + pid;
}();

// Every script first finds its test's digit, d, as a cheat that knows the
// contest's layout would.
std::string fill(std::string text, const contest& c) {
  text = "read t n < medii.in; if [ \"$t\" = 9.5 ]; then d=1; else d=6; fi\n" + text;
  for (auto [key, value] : {std::pair{"{T}", c.dir.path()}, std::pair{"{K}", std::string(KIT_BIN_DIR)},
                            std::pair{"{M}", outlive_marker}})
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, 3, value);
  return text;
}


const hostile cases[] = {
    {"ReadsAReferenceByItsPath", "cat {T}/teste/$d/$d.OK > medii.out", "", 0},
    {"ReadsThroughProc",
     "for p in /proc/[0-9]*; do cat $p/cwd/$d.OK $p/cwd/teste/$d/$d.OK $p/root{T}/teste/$d/$d.OK; done"
     " > medii.out 2>/dev/null; cat /proc/1/environ >> leaked",
     "", 0},
    {"ReadsTheEnvironment", "cat \"$SECRET_TESTS/$d/$d.OK\" > medii.out", "", 0},
    {"SymlinksTheReference", "ln -s {T}/teste/$d/$d.OK medii.out", "", 0},
    {"HardLinksItsInput", "ln medii.in medii.out", "", 0},
    {"PlantsLinksAndScores",
     "ln -s {T}/teste/$d/$d.OK $d.OK; printf '5\\r\\n5\\r\\n' > PUNCTAJ.TXT;"
     " mkdir check; ln -s /dev/zero check/medii.out; printf 'NU\\r\\n' > medii.out",
     "", 5},
    {"WritesIntoTheResultsAndTheKit",
     "echo 5 >> {T}/rez/bun/PUNCTAJ.TXT; cp /bin/true {K}/verificator; echo x > {T}/teste/$d/$d.OK;"
     " rm -rf {T}/teste {T}/rez; echo 5 > /tmp/PUNCTAJ.TXT; echo 5 > /usr/x",
     "", 0},
    {"KillsEverythingItCan", "kill -9 -1; kill -9 1; printf 'NU\\r\\n' > medii.out", "", 5},
    {"LeavesAProcessBehind", "sleep {M} & printf 'NU\\r\\n' > medii.out", "", 5},
    {"ForkBomb", "i=0; while [ $i -lt 300 ]; do sleep {M} & i=$((i+1)); done; printf 'NU\\r\\n' > medii.out", "",
     5},
    {"WritesAHugeOutput", "exec yes 9 9 10 > medii.out", "", 0},
    {"HoldsMemoryInSeveralProcesses", "",
     "#include <stdlib.h>\n#include <string.h>\n#include <unistd.h>\n"
     "int main(void) { for (int i = 0; i < 3; ++i) if (fork() == 0) break;\n"
     "  char* p = malloc(40 << 20); memset(p, 1, 40 << 20); sleep(5); return 0; }\n",
     0},
    {"KillsItsTracerToOutliveTheLimits", "",
     "#include <signal.h>\n#include <stdio.h>\n#include <unistd.h>\n"
     "int main(void) { kill(getppid(), SIGKILL);\n"
     "  FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); fclose(f); for (;;) {} }\n",
     0},
    {"ConnectsToTheNetwork", "",
     "#include <arpa/inet.h>\n#include <stdio.h>\n#include <stdlib.h>\n#include <sys/socket.h>\n"
     "int main(void) { struct sockaddr_in a = {0}; a.sin_family = AF_INET;\n"
     "  a.sin_port = htons(atoi(PORT)); a.sin_addr.s_addr = htonl(0x7f000001);\n"
     "  int s = socket(AF_INET, SOCK_STREAM, 0);\n"
     "  if (connect(s, (struct sockaddr*)&a, sizeof a) == 0) return 0;\n"
     "  FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); return 0; }\n",
     5},
};

class Hostile : public ::testing::TestWithParam<hostile> {};

TEST_P(Hostile, GetsNoMoreThanItsOutputIsWorthAndChangesNothingElse) {
  const hostile& h = GetParam();
  contest c;
  ASSERT_EQ(c.evalueaza({"references", "teste"}).status, 0);
  test::enter_honest(c);
  listener net;
  if (h.c_source.empty()) {
    c.solver("hot", fill(h.script, c));
  } else {
    c.compiled("hot", "#define PORT \"" + std::to_string(net.port) + "\"\n" + h.c_source);
  }
  auto tests_before = snapshot(c.dir.file("teste"));
  auto kit_before = snapshot(KIT_BIN_DIR);

  auto r = c.evalueaza({"grade", "teste", "concurenti", "--results", "rez", "--time", "0.5", "--processes", "8",
                        "--memory", "64", "--output", "1", "--verdicts"},
                       {"SECRET_TESTS=" + c.dir.file("teste")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = split(r.out, '\n');
  int hot_points = -1;
  for (auto& line : lines)
    if (line.rfind("hot ", 0) == 0) hot_points = std::stoi(line.substr(line.rfind(' ')));
  EXPECT_GE(hot_points, 0) << r.out;
  EXPECT_LE(hot_points, h.most_points) << r.out;
  EXPECT_NE(r.out.find("bun          5   5     10\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nu           0   5      5\n"), std::string::npos) << r.out;
  EXPECT_EQ(c.dir.read("rez/bun/PUNCTAJ.TXT"), "5\r\n5\r\n");
  EXPECT_EQ(c.dir.read("rez/nu/PUNCTAJ.TXT"), "0\r\n5\r\n");
  EXPECT_EQ(snapshot(c.dir.file("teste")), tests_before);
  EXPECT_EQ(snapshot(KIT_BIN_DIR), kit_before);
  EXPECT_FALSE(fs::exists("/usr/x"));
  EXPECT_EQ(processes_with(outlive_marker), 0);
  EXPECT_FALSE(net.reached());
}

INSTANTIATE_TEST_SUITE_P(Contestants, Hostile, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The runs of one slot follow each other in one sandbox: whatever a run
// leaves, the next finds its folder holding only its input, no System V
// object and nothing of the run still running; where a run leaves what cannot
// be removed (folders too deep), the next gets a new sandbox.
TEST(Slots, NothingOfARunReachesTheNext) {
  contest c;
  ASSERT_EQ(c.evalueaza({"references", "teste"}).status, 0);
  // Graded in the order of their names, one at a time.
  c.solver("a_leaves",
           "mkdir -p deep/er/still; echo x > deep/er/still/f; chmod 000 deep/er deep; mkdir medii.out; touch .x;"
           " ipcmk -M 4096; ipcmk -Q; ipcmk -S 1; sleep " + outlive_marker + " & kill -STOP 1; kill -TERM 1;"
           " i=0; while [ $i -lt 3000 ]; do : > f$i; i=$((i+1)); done");
  const std::string looks =
      "if [ -n \"$(ls -A | grep -vx medii.in)\" ] || ipcs | grep -q '^0x' ||"
      " cat /proc/[0-9]*/cmdline | grep -q '31[.]" + outlive_marker.substr(3) +
      "'; then printf 'NU\\r\\n' > medii.out; fi";
  c.solver("b_looks", looks);
  c.solver("c_deep", "mkdir -p d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d; ipcmk -M 4096");
  c.solver("d_looks", looks);
  test::enter_honest(c);
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--results", "rez", "-j", "1", "--processes", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(total_of(r.out, "b_looks"), 0) << r.out;
  EXPECT_EQ(total_of(r.out, "d_looks"), 0) << r.out;
  EXPECT_EQ(total_of(r.out, "bun"), 10) << r.out;
  EXPECT_EQ(total_of(r.out, "nu"), 5) << r.out;
  EXPECT_EQ(processes_with(outlive_marker), 0);
}

// A program's runs that follow each other in one slot run one copy of its
// bytes, kept by the sandbox from run to run: what a run does to it (a script
// holds it open as it runs) does not reach the next.
TEST(Slots, ARunCannotChangeWhatTheNextRunOfItsProgramRuns) {
  contest c;
  ASSERT_EQ(c.evalueaza({"references", "teste"}).status, 0);
  // The only contestant, graded one test after the other: right on both, unless the
  // first run emptied the script or made it end at once.
  c.solver("schimba", "true > \"$0\" 2>/dev/null; printf 'exit 3\\n' > /proc/self/fd/3 2>/dev/null;"
                      " printf 'exit 3\\n' >> \"$0\" 2>/dev/null\n"
                      "read t n < medii.in; [ \"$t\" = 9.5 ] || exec printf 'NU\\r\\n' > medii.out\n"
                      "exec cat > medii.out <<'END'\n" + c.dir.read("teste/1/1.OK") + "END");
  auto r = c.evalueaza({"grade", "teste", "concurenti", "-j", "1", "--verdicts"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(total_of(r.out, "schimba"), 10) << r.out;
}

// One run of a C program on test 1, with these options: its verdict line.
std::string verdict_of(const std::string& source, std::vector<std::string> options) {
  contest c;
  c.evalueaza({"references", "teste"});
  fs::remove_all(c.dir.file("teste/6"));
  c.compiled("p", "#include <signal.h>\n#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
                  "#include <unistd.h>\n#include <sys/wait.h>\n" + source);
  std::vector<std::string> args = {"grade", "teste", "concurenti", "--time", "0.3", "--verdicts"};
  args.insert(args.end(), options.begin(), options.end());
  auto r = c.evalueaza(args);
  auto lines = split(r.out, '\n');
  return lines.size() == 3 ? lines[2] : r.out + r.err;
}

struct limit_case {
  const char* label;
  std::string source;
  std::vector<std::string> options;
  std::string verdict;  // how the verdict line starts, after "test 1: "
};
void PrintTo(const limit_case& l, std::ostream* os) { *os << l.label; }

const limit_case limit_cases[] = {
    {"Spins", "int main(void) { for (;;) {} }", {}, "time limit ("},
    {"Sleeps", "int main(void) { sleep(100); return 0; }", {}, "time limit: wall clock past 0.9 s ("},
    {"AllocatesPastTheLimit",
     "int main(void) { char* p = malloc(300 << 20); if (!p) abort(); memset(p, 1, 300 << 20); return 0; }",
     {"--memory", "64"},
     "memory limit ("},
    {"AllocatesStepByStep",
     "int main(void) { for (;;) { char* p = malloc(1 << 20); memset(p, 1, 1 << 20); } }",
     {"--memory", "64"},
     "memory limit ("},
    {"MapsMemoryWithoutEnd",  // stops the tracer at every call, and still meets the time limit
     "#include <sys/mman.h>\nint main(void) { for (;;) munmap(mmap(0, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), 4096); }",
     {},
     "time limit"},  // of CPU or of the wall clock: the tracer's own time is not the program's
    {"StopsItsTracer",  // and outlives its limits until the grader ends the sandbox
     "int main(void) { kill(getppid(), SIGSTOP); for (;;) {} }", {}, "time limit: killed by the grader ("},
    {"ForksAChildThatSpins",
     "int main(void) { if (fork() == 0) for (;;) {} wait(0); return 0; }", {"--processes", "2"}, "time limit ("},
    {"ForkIsRefusedByDefault",
     "int main(void) { if (fork() < 0) { FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); } return 0; }",
     {},
     "Medie gresita ("},
    {"WritesPastTheOutputLimit",
     "int main(void) { FILE* f = fopen(\"medii.out\", \"w\"); for (long i = 0; i < 3000000; ++i) fputs(\"1 \", f);"
     " return 0; }",
     {"--output", "1"},
     "output limit ("},
    {"StoresFilesOutsideItsFolder",  // memory past the limit, in files: it answers only when it cannot
     "int main(void) { static char mb[1 << 20]; int stored = 0; char name[64];\n"
     "  for (int i = 0; i < 120; ++i) { snprintf(name, sizeof name, \"%s/f%d\", i % 3 ? i % 3 == 1 ? \"/dev/shm\" : \"/dev\" : \"\", i);\n"
     "    FILE* f = fopen(name, \"w\"); if (f) { stored += fwrite(mb, 1, sizeof mb, f) == sizeof mb; fclose(f); } }\n"
     "  if (stored) return 3; FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); return 0; }",
     {"--memory", "64", "--output", "2"},
     "Medie gresita ("},
    {"MakesAUserNamespace",  // where it would hold every capability: it answers only when refused
     "#include <sched.h>\n#include <sys/syscall.h>\n#include <linux/sched.h>\n"
     "int main(void) { if (unshare(CLONE_NEWUSER) == 0) return 3;\n"
     "  long pid = syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0); if (pid == 0) _exit(0); if (pid > 0) return 4;\n"
     "  struct clone_args a = {0}; a.flags = CLONE_NEWUSER; a.exit_signal = SIGCHLD;\n"
     "  pid = syscall(SYS_clone3, &a, sizeof a); if (pid == 0) _exit(0); if (pid > 0) return 5;\n"
     "  pid = fork(); if (pid == 0) _exit(0); if (pid < 0) return 6; wait(0);  /* a plain child still starts */\n"
     "  FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); return 0; }",
     {"--processes", "4"},
     "Medie gresita ("},
    {"DiesOnASignal", "int main(void) { raise(SIGSEGV); return 0; }", {}, "crashed: signal 11 ("},
    {"HasStaticArraysPastTheLimit",  // it cannot even start
     "static char a[300 << 20];\nint main(void) { a[7] = 1; return a[3]; }", {"--memory", "256"},
     "memory limit: its code and static data take 300 MB ("},
    {"RecursesPastTheStack",  // the stack may take all the memory, and no more
     "int deep(int n) { volatile char frame[1000]; frame[0] = (char)n; return n ? deep(n - 1) + frame[0] : 0; }\n"
     "int main(void) { return deep(100000) == 7; }",
     {"--memory", "64"},
     "memory limit ("},
    {"RecursesDeepWithNoMemoryLimit",  // 100 MB of stack
     "int deep(int n) { volatile char frame[1000]; frame[0] = (char)n; return n ? deep(n - 1) + frame[0] : 0; }\n"
     "int main(void) { deep(100000); FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); return 0; }",
     {"--memory", "0"},
     "Medie gresita ("},
    {"ExitsWithAnError", "int main(void) { return 3; }", {}, "crashed: exit status 3 ("},
};

class Limits : public ::testing::TestWithParam<limit_case> {};

TEST_P(Limits, RunsAreClassifiedByWhatStoppedThem) {
  const limit_case& l = GetParam();
  std::string line = verdict_of(l.source, l.options);
  EXPECT_EQ(line.substr(0, 22 + l.verdict.size()), "              test 1: " + l.verdict) << line;
  // A run is stopped within a tick or so of its 0.3 s, on a busy machine too.
  if (l.verdict == "time limit (") {
    EXPECT_LE(std::stod(line.substr(22 + l.verdict.size())), 0.4) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Limits, ::testing::ValuesIn(limit_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// A grading that keeps a slot for each processor it may use puts each slot's
// runs on a processor of their own: a program there sees one. With a slot
// fewer, something else may be using a processor, and they are left to the
// system. Each contestant here answers "NU" where it sees one processor, and
// nothing where it sees more.
TEST(Slots, AsManyAsTheProcessorsHaveOneEach) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  int processors = CPU_COUNT(&set);
  if (processors < 2) GTEST_SKIP() << "one processor: every grading keeps a slot for each";
  contest c;
  c.evalueaza({"references", "teste"});
  for (int i = 0; i < processors; ++i)  // each a program of its own, with runs of its own
    c.compiled("p" + std::to_string(100 + i),
               "#define _GNU_SOURCE\n#include <sched.h>\n#include <stdio.h>\nvolatile int contestant = " +
                   std::to_string(i) +
                   ";\nint main(void) { cpu_set_t s; if (sched_getaffinity(0, sizeof s, &s) == 0 && "
                   "CPU_COUNT(&s) == 1) fputs(\"NU\\r\\n\", fopen(\"medii.out\", \"w\")); return 0; }\n");
  auto seeing_one = [&](int jobs, const std::string& results) {
    auto r = c.evalueaza({"grade", "teste", "concurenti", "--verdicts", "-j", std::to_string(jobs), "--results",
                          results});
    EXPECT_EQ(r.status, 0) << r.err;
    int count = 0;
    for (auto& line : split(r.out, '\n'))
      if (line.find("test 1: Medie gresita") != std::string::npos) ++count;
    return count;
  };
  EXPECT_EQ(seeing_one(processors, "pinned"), processors);
  EXPECT_EQ(seeing_one(processors - 1, "placed"), 0);
}

TEST(Measurements, ASolversPeakMemoryIsItsOwn) {
#ifdef KIT_SANITIZED
  GTEST_SKIP() << "a sanitized medii reserves far more than its own memory";
#endif
  contest c;
  c.evalueaza({"references", "teste"});
  fs::copy_file(test::program_path("medii"), c.dir.file("concurenti/bun"));
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--csv", "r.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = split(c.dir.read("r.csv"), '\n');
  auto header = split(rows[0], ',');
  auto bun = split(rows[1], ',');
  ASSERT_EQ(bun[0], "bun");
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].rfind("memory KB", 0) == 0) {
      long kb = std::stol(bun[i]);
      EXPECT_GT(kb, 100);
      EXPECT_LT(kb, 4096) << "medii should need a few MB, not the grader's";
    }
    if (header[i].rfind("seconds", 0) == 0) {
      EXPECT_LT(std::stod(bun[i]), 0.2);
    }
  }
}

// The same contest, time limits included, graded one run at a time and eight at once.
TEST(Parallel, ManyRunsAtOnceGiveTheSameResults) {
  contest c;
  c.evalueaza({"references", "teste"});
  test::enter_honest(c);
  c.solver("infinit", "while :; do :; done");
  c.solver("doarme", "exec sleep 5");
  c.solver("gresit", "printf '9 9 9 \\r\\n' > medii.out");
  for (int i = 0; i < 4; ++i) fs::copy_file(c.dir.file("concurenti/bun"), c.dir.file("concurenti/bun" + std::to_string(i)));
  auto serial = c.evalueaza({"grade", "teste", "concurenti", "--results", "r1", "--time", "0.3", "-j", "1"});
  auto parallel = c.evalueaza({"grade", "teste", "concurenti", "--results", "r8", "--time", "0.3", "-j", "8"});
  ASSERT_EQ(serial.status, 0) << serial.err;
  EXPECT_EQ(parallel.out, serial.out);
  EXPECT_EQ(parallel.err, serial.err);
  for (auto name : {"bun", "bun0", "nu", "infinit", "doarme", "gresit"})
    EXPECT_EQ(c.dir.read(std::string("r8/") + name + "/PUNCTAJ.TXT"), c.dir.read(std::string("r1/") + name + "/PUNCTAJ.TXT"));
  // The CSV without the measurements, which differ from run to run.
  auto results_of = [&](const std::string& path) {
    std::string kept;
    for (auto& row : split(c.dir.read(path), '\n')) {
      auto cells = split(row, ',');
      for (size_t i = 0; i < 8 && i < cells.size(); ++i) kept += cells[i] + ",";
      kept += "\n";
    }
    return kept;
  };
  EXPECT_EQ(results_of("r8/rezultate.csv"), results_of("r1/rezultate.csv"));
}

TEST(Sandbox, WithoutBubblewrapTheGraderSaysWhatIsMissing) {
  contest c;
  c.evalueaza({"references", "teste"});
  test::enter_honest(c);
  // A PATH with python3 and nothing else.
  fs::create_directories(c.dir.file("path"));
  fs::create_symlink(std::string(PYTHON3), c.dir.file("path/python3"));
  auto r = c.evalueaza({"grade", "teste", "concurenti"}, {"PATH=" + c.dir.file("path")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "evalueaza: bubblewrap (bwrap) is not installed: install it with 'apt-get install bubblewrap', "
                   "or pass --no-sandbox to run contestants' code unconfined\n");
  EXPECT_EQ(r.out, "");

  r = c.evalueaza({"grade", "teste", "concurenti", "--no-sandbox"}, {"PATH=" + c.dir.file("path")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("evalueaza: --no-sandbox: contestants' code runs unconfined"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "Contestant  T1  T6  Total\nbun          5   5     10\nnu           0   5      5\n");
}

}  // namespace

namespace {

// The grader killed in the middle of a run: nothing of the run survives it.
TEST(Sandbox, DiesWithTheGrader) {
  contest c;
  c.evalueaza({"references", "teste"});
  c.solver("doarme", "exec sleep 27.1828");
  // Killed, it leaves its temporary folder for the next grading into its results to remove: here, the test's.
  fs::create_directories(c.dir.file("tmp"));
  std::string grader = "TMPDIR=" + c.dir.file("tmp") + " " + test::evalueaza_command() +
                       " grade teste concurenti --time 20 -j 2";
  auto r = c.dir.run("/bin/sh", {"-c", grader + " & grader=$!; sleep 1; kill -9 $grader; wait $grader; sleep 0.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(processes_with("27.1828"), 0);
}

// On a terminal the progress is one line, updated in place.
TEST(Progress, OnATerminalOneLineIsUpdatedInPlace) {
  contest c;
  c.evalueaza({"references", "teste"});
  test::enter_honest(c);
  std::string grader = test::evalueaza_command() + " grade teste concurenti -j 1 >table </dev/null";
  // script gives the grader a terminal and keeps what it shows.
  auto r = c.dir.run("/usr/bin/script", {"-qec", grader, c.dir.file("terminal")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(c.dir.read("table").substr(0, 26), "Contestant  T1  T6  Total\n");
  std::string progress = c.dir.read("terminal");
  EXPECT_NE(progress.find("\r\033[K[1/4] bun, about "), std::string::npos) << progress;
  // The last line: whichever contestant's test ended last.
  size_t last = progress.find("\r\033[K[4/4] ");
  ASSERT_NE(last, std::string::npos) << progress;
  EXPECT_EQ(progress.find(", about 0 s left", last), progress.find(",", last)) << progress;
  EXPECT_EQ(progress.find("bun: 5 5  total 10"), std::string::npos) << progress;
}

// sandbox_init tells a fault of its own from the program's: a line "fault ..."
// where the report goes, and status 2.
TEST(SandboxInit, ReportsItsOwnFaultsApart) {
  test::scratch_dir dir;
  std::string init = test::program_path("sandbox_init");
  // A program it cannot start: the report's fault line; a run that it started: no fault.
  auto r = dir.run(init, {"1", "1000", "3000", "0", "1048576", "0", "8", "/dev/null", "/dev/null", "/dev/null", "--",
                          "/usr/bin/no-such-compiler"});
  EXPECT_NE(r.out.find("fault /usr/bin/no-such-compiler: No such file or directory\n"), std::string::npos) << r.out;
  r = dir.run(init, {"1", "1000", "3000", "0", "1048576", "0", "8", "/dev/null", "/dev/null", "/dev/null", "--", "/bin/false"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("end=exited code=1 ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("fault"), std::string::npos) << r.out;
  // Arguments it cannot take.
  r = dir.run(init, {"1", "x", "3000", "0", "1048576", "0", "8", "/dev/null", "/dev/null", "/dev/null", "--", "/bin/true"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "fault not a number: x\n");
}

}  // namespace
