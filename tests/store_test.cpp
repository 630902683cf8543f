// tools/evalueaza's results store: a grading stopped part-way leaves the last
// complete one's files and goes on from where it stopped; a grading again does
// only what changed; answers are kept; runs near the limit are repeated; and
// the grader's own faults leave tests not graded, never points.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/contest.h"

namespace {

namespace fs = std::filesystem;
using test::contest;
using test::split;

// Every file under the results folder with its bytes, the store's own aside.
std::map<std::string, std::string> results_files(const test::scratch_dir& dir, const std::string& results) {
  std::map<std::string, std::string> files;
  for (auto& entry : fs::recursive_directory_iterator(dir.file(results))) {
    std::string path = fs::relative(entry.path(), dir.file(results)).string();
    if (path.rfind(".evalueaza", 0) == 0 || !entry.is_regular_file()) continue;
    files[path] = dir.read(results + "/" + path);
  }
  return files;
}

// What the results store's folder holds besides the store itself: the files a
// grading writes ahead and did not rename into place, if any were left.
std::vector<std::string> left_in_store(const test::scratch_dir& dir, const std::string& results) {
  std::vector<std::string> left;
  for (auto& entry : fs::directory_iterator(dir.file(results + "/.evalueaza"))) {
    std::string name = entry.path().filename().string();
    if (name != "lock" && name != "programe" && name.rfind("rezultate.db", 0) != 0) left.push_back(name);
  }
  return left;
}

// Only the score files: what must equal a fresh grading's (the page and the
// CSV also hold the measurements).
std::map<std::string, std::string> score_files(const test::scratch_dir& dir, const std::string& results) {
  std::map<std::string, std::string> files;
  for (auto& [path, bytes] : results_files(dir, results))
    if (path.find("PUNCTAJ.TXT") != std::string::npos) files[path] = bytes;
  return files;
}

// The processes whose environment or command line holds `marker`.
int processes_with(const std::string& marker) {
  int found = 0;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    if (std::atoi(e->d_name) <= 0 || std::atoi(e->d_name) == getpid()) continue;
    for (const char* what : {"/cmdline", "/environ"}) {
      int fd = open((std::string("/proc/") + e->d_name + what).c_str(), O_RDONLY);
      if (fd < 0) continue;
      std::string text;
      char buffer[4096];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
      close(fd);
      if (text.find(marker) != std::string::npos) {
        ++found;
        break;
      }
    }
  }
  closedir(proc);
  return found;
}

// Waits up to `seconds` for no process to hold marker.
bool none_left(const std::string& marker, double seconds = 5) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (processes_with(marker) > 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The grader in the background, in a process group of its own as a terminal
// would start it, its standard error in a file.
struct background {
  pid_t pid = -1;
  std::string err_path;

  background(const contest& c, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    err_path = c.dir.file("grader.err");
    std::vector<std::string> all = {"/usr/bin/env", "KIT_BIN=" + std::string(KIT_BIN_DIR)};
    all.insert(all.end(), env.begin(), env.end());
    all.insert(all.end(), {PYTHON3, std::string(KIT_SOURCE_DIR) + "/tools/evalueaza"});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, c.dir.file("grader.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, c.dir.path().c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }

  std::string err() const {
    std::ifstream in(err_path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Waits until standard error holds `text`; false after `seconds`.
  bool wait_for(const std::string& text, double seconds = 60) const {
    auto start = std::chrono::steady_clock::now();
    while (err().find(text) == std::string::npos) {
      if (seconds_since(start) > seconds) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  int wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// A contest whose re-grading takes a few seconds: spinners that each reach
// the time limit on both tests, beside the honest ones. Its grader's
// temporary files go into a folder of the test's own, TMPDIR, whose path
// also marks every process it starts.
struct slow_contest : contest {
  std::string tmp = dir.file("tmp");
  // The memory limit set, as the sanitized build's tests would add it otherwise.
  std::vector<std::string> args = {"grade", "teste", "concurenti", "--results", "rez", "--time", "0.2", "-j", "2",
                                   "--memory", "0"};
  slow_contest() {
    fs::create_directories(tmp);
    evalueaza({"references", "teste"});
    test::enter_honest(*this);
    for (int i = 0; i < 4; ++i) spinner(i);
  }
  // spin<i>, reaching the time limit on both tests: each a program of its own, not one
  // the store would run once for all.
  void spinner(int i) const {
    solver("spin" + std::to_string(i), "exec /bin/sh -c 'while :; do :; done' " + tmp + " " + std::to_string(i));
  }
  test::run_result grade(std::vector<std::string> more = {}) const {
    std::vector<std::string> all = args;
    all.insert(all.end(), more.begin(), more.end());
    return evalueaza(all, {"TMPDIR=" + tmp});
  }
  bool tmp_is_empty() const { return fs::is_empty(tmp); }
};

// Waits until spin2 runs, and a tenth of a second more: by then the runs of
// bun, nu, spin0 and spin1 have begun, whatever the order, and some are kept.
bool some_are_graded(const slow_contest& c) {
  std::string spin2 = c.tmp + std::string(1, '\0') + "2";
  auto started = std::chrono::steady_clock::now();
  bool seen = false;  // once: it may have ended by a second look, on a loaded machine
  while (!(seen = processes_with(spin2) > 0) && seconds_since(started) < 60)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!seen) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return true;
}

struct stop_case {
  const char* label;
  int signal;
  bool whole_group;  // as Ctrl-C and a closed terminal do, or to the grader alone
  int status;        // the grader's exit status
};
void PrintTo(const stop_case& s, std::ostream* os) { *os << s.label; }

// The "N of M tests found in the results store, K to grade" line: K.
int to_grade(const std::string& err) {
  size_t at = err.find(" tests found in the results store, ");
  if (at == std::string::npos) return -1;
  return std::stoi(err.substr(at + 35));
}

class Stopped : public ::testing::TestWithParam<stop_case> {};

TEST_P(Stopped, KeepsTheLastGradingsFilesAndGoesOnFromThere) {
  const stop_case& s = GetParam();
  slow_contest c;
  auto first = c.grade();
  ASSERT_EQ(first.status, 0) << first.err;
  auto before = results_files(c.dir, "rez");

  // Again, stopped once some contestants are graded.
  std::vector<std::string> again = c.args;
  again.push_back("--again");
  background grader(c, again, {"TMPDIR=" + c.tmp});
  ASSERT_GT(grader.pid, 0);
  ASSERT_TRUE(some_are_graded(c)) << grader.err();
  kill(s.whole_group ? -grader.pid : grader.pid, s.signal);
  int status = grader.wait();
  if (s.signal == SIGKILL) kill(-grader.pid, SIGKILL);  // nothing of its group is left to take it
  EXPECT_EQ(status, s.status) << grader.err();
  std::string err = grader.err();
  EXPECT_EQ(err.find("Traceback"), std::string::npos) << err;
  if (s.signal != SIGKILL) {
    auto lines = split(err, '\n');
    EXPECT_NE(lines.back().find("evalueaza: stopped: "), std::string::npos) << err;
    EXPECT_NE(lines.back().find("the same command goes on from there"), std::string::npos) << err;
  }
  EXPECT_TRUE(none_left(c.tmp)) << processes_with(c.tmp) << " processes left";
  if (s.signal != SIGKILL) {
    EXPECT_TRUE(c.tmp_is_empty());
    EXPECT_EQ(left_in_store(c.dir, "rez"), std::vector<std::string>{});
  }
  EXPECT_EQ(results_files(c.dir, "rez"), before);

  // The same command completes what is left, and gives a fresh grading's points.
  auto resumed = c.evalueaza(again, {"TMPDIR=" + c.tmp});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(resumed.err.find(" 0 of 12 tests found"), std::string::npos) << resumed.err;
  EXPECT_TRUE(c.tmp_is_empty());
  EXPECT_EQ(left_in_store(c.dir, "rez"), std::vector<std::string>{});  // what a killed one left too
  std::vector<std::string> fresh = c.args;
  fresh[4] = "fresh";
  auto new_grading = c.evalueaza(fresh, {"TMPDIR=" + c.tmp});
  EXPECT_EQ(resumed.out, new_grading.out);
  EXPECT_EQ(resumed.out, first.out);
  EXPECT_EQ(score_files(c.dir, "rez"), score_files(c.dir, "fresh"));
  // Counted, not timed: on a loaded machine the spinners' limits decide both wall times.
  EXPECT_LT(to_grade(resumed.err), to_grade(new_grading.err)) << resumed.err;
}

INSTANTIATE_TEST_SUITE_P(Gradings, Stopped,
                         ::testing::Values(stop_case{"CtrlC", SIGINT, true, 130},
                                           stop_case{"Terminated", SIGTERM, false, 143},
                                           stop_case{"Killed", SIGKILL, true, 137}),
                         [](const auto& info) { return std::string(info.param.label); });

// The pids of pid's children whose command line holds `marker`.
std::vector<pid_t> children_with(pid_t pid, const std::string& marker) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    pid_t child = std::atoi(e->d_name);
    if (child <= 0) continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    pid_t parent = -1;
    if (line.rfind(')') == std::string::npos ||
        std::sscanf(line.c_str() + line.rfind(')') + 1, " %*c %d", &parent) != 1 || parent != pid)
      continue;
    std::ifstream cmdline(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
    std::ostringstream text;
    text << cmdline.rdbuf();
    if (text.str().find(marker) != std::string::npos) found.push_back(child);
  }
  closedir(proc);
  return found;
}

// A worker ended from outside, as the kernel's OOM killer would end one: the
// grading stops with one line and a non-zero status, leaves nothing running
// and nothing in the temporary folder, and the same command goes on from what
// was stored.
TEST(Workers, OneEndedFromOutsideStopsTheGradingWithOneLine) {
  slow_contest c;
  background grader(c, c.args, {"TMPDIR=" + c.tmp});
  ASSERT_GT(grader.pid, 0);
  ASSERT_TRUE(some_are_graded(c)) << grader.err();
  auto workers = children_with(grader.pid, "--multiprocessing-fork");
  ASSERT_EQ(workers.size(), 2u) << grader.err();
  kill(workers.back(), SIGKILL);
  EXPECT_EQ(grader.wait(), 1) << grader.err();
  std::string err = grader.err();
  EXPECT_EQ(err.find("Traceback"), std::string::npos) << err;
  auto lines = split(err, '\n');
  EXPECT_EQ(lines.back().rfind("evalueaza: the grader's worker for slot ", 0), 0u) << err;
  EXPECT_NE(lines.back().find(" ended: what was finished is kept; give the same command again"), std::string::npos)
      << err;
  EXPECT_TRUE(none_left(c.tmp)) << processes_with(c.tmp) << " processes left";
  EXPECT_TRUE(c.tmp_is_empty());

  auto resumed = c.grade();
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(resumed.err.find(" 0 of 12 tests found"), std::string::npos) << resumed.err;
  std::vector<std::string> fresh = c.args;
  fresh[4] = "fresh";
  auto new_grading = c.evalueaza(fresh, {"TMPDIR=" + c.tmp});
  EXPECT_EQ(resumed.out, new_grading.out);
  EXPECT_EQ(score_files(c.dir, "rez"), score_files(c.dir, "fresh"));
}

// Ctrl-C at the terminal while the workers are still starting (each one's
// Python slowed here by half a second as it starts): the grading stops as at
// any other moment, with its one line, and no worker says anything of its own.
TEST(Workers, CtrlCAsTheyStartStopsTheGradingWithOneLine) {
  slow_contest c;
  fs::create_directories(c.dir.file("site"));
  c.dir.write("site/sitecustomize.py",
              "import sys, time\nif '--multiprocessing-fork' in sys.orig_argv:\n    time.sleep(0.5)\n");
  background grader(c, c.args, {"TMPDIR=" + c.tmp, "PYTHONPATH=" + c.dir.file("site")});
  ASSERT_GT(grader.pid, 0);
  auto started = std::chrono::steady_clock::now();
  while (children_with(grader.pid, "--multiprocessing-fork").size() < 2 && seconds_since(started) < 60)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into their Python's start
  kill(-grader.pid, SIGINT);
  EXPECT_EQ(grader.wait(), 130) << grader.err();
  std::string err = grader.err();
  for (const char* noise : {"Traceback", "KeyboardInterrupt", "Fatal Python error"})
    EXPECT_EQ(err.find(noise), std::string::npos) << err;
  EXPECT_NE(err.find("\nevalueaza: stopped: "), std::string::npos) << err;
  EXPECT_TRUE(none_left(c.tmp)) << processes_with(c.tmp) << " processes left";
  EXPECT_TRUE(c.tmp_is_empty());
}

// The "N of M tests <words>" figures of the line of err that says them.
std::pair<int, int> counted(const std::string& err, const std::string& words) {
  size_t at = err.find(" tests " + words);
  if (at == std::string::npos) return {-1, -1};
  int n = -1, m = -1;
  std::sscanf(err.c_str() + err.rfind(": ", at) + 2, "%d of %d", &n, &m);
  return {n, m};
}

// Stopped in a contest where some contestants did not hand in every problem:
// the tests it says it kept, of those it had to grade, are what the same
// command then says it found.
TEST(Store, AStoppedGradingCountsWhatItKeptAsTheNextFindsIt) {
  contest c;
  fs::copy(std::string(KIT_SOURCE_DIR) + "/samples/trei_probleme", c.dir.path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_EQ(c.evalueaza({"references", "probleme"}).status, 0);
  std::string tmp = c.dir.file("tmp"), marker = tmp + "/spin";
  fs::create_directories(tmp);
  for (std::string i : {"0", "1", "2"}) {
    fs::create_directories(c.dir.file("concurenti/spin" + i));
    c.dir.write("concurenti/spin" + i + "/medii.c",
                "#include <unistd.h>\nint main(void) { execl(\"/bin/sh\", \"sh\", \"-c\", \"while :; do :; done\", \"" +
                    marker + i + "\", (char*)0); return 1; }\n");
  }
  std::vector<std::string> args = {"grade", "probleme", "concurenti", "--results", "rez", "-j", "2"};
  background grader(c, args, {"TMPDIR=" + tmp});
  ASSERT_GT(grader.pid, 0);
  auto started = std::chrono::steady_clock::now();
  while (processes_with(marker) == 0 && seconds_since(started) < 60)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(processes_with(marker), 0) << grader.err();
  kill(-grader.pid, SIGINT);
  ASSERT_EQ(grader.wait(), 130) << grader.err();
  auto [found, gradable] = counted(grader.err(), "found");
  EXPECT_EQ(found, 0) << grader.err();
  auto [kept, of] = counted(grader.err(), "graded");
  EXPECT_EQ(of, gradable) << grader.err();

  auto resumed = c.evalueaza(args, {"TMPDIR=" + tmp});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(counted(resumed.err, "found"), std::make_pair(kept, gradable)) << grader.err() << resumed.err;
}

// Stopped while the store's commits wait (another process holds its write lock,
// as a slow disk would hold them): the results finished by then are still
// committed before the grader ends, so that the next grading finds all it said
// it kept.
TEST(Store, AStopWaitsForTheResultsStillBeingCommitted) {
  slow_contest c;
  // Four spinners more: a contestant is still said well after the store is locked, with
  // spinners still to run, however late the locker takes the lock on a loaded machine.
  for (int i = 4; i < 8; ++i) c.spinner(i);
  // Takes the lock once told to ("go"), and lets it go once told to ("release").
  std::string hold = std::string(PYTHON3) +
                     " -c \"import os, sqlite3, sys, time\n"
                     "def told(name):\n"
                     "    while not os.path.exists(name): time.sleep(0.01)\n"
                     "told(sys.argv[2]); db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=60)\n"
                     "db.execute('BEGIN IMMEDIATE'); print('locked', flush=True)\n"
                     "told(sys.argv[3]); db.execute('COMMIT')\" " +
                     c.dir.file("rez/.evalueaza/rezultate.db") + " " + c.dir.file("go") + " " + c.dir.file("release");
  FILE* locker = popen(hold.c_str(), "r");
  ASSERT_NE(locker, nullptr);
  background grader(c, c.args, {"TMPDIR=" + c.tmp});
  ASSERT_GT(grader.pid, 0);
  // Locked once planned: the spinners' runs (0.2 s each, sixteen on two slots) go on.
  ASSERT_TRUE(grader.wait_for(" to grade")) << grader.err();
  c.dir.write("go", "");
  char said[16] = {};
  ASSERT_NE(fgets(said, sizeof said, locker), nullptr);
  ASSERT_EQ(std::string(said), "locked\n");
  // A contestant graded from here on was said once its last result waited for the lock.
  auto graded = [&] { return split(grader.err(), '\n').size(); };
  size_t before = graded();
  auto started = std::chrono::steady_clock::now();
  while (graded() == before && seconds_since(started) < 60)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(graded(), before) << grader.err();
  kill(-grader.pid, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a grader that does not wait has ended
  c.dir.write("release", "");
  EXPECT_EQ(grader.wait(), 130) << grader.err();
  EXPECT_EQ(pclose(locker), 0);
  auto [kept, gradable] = counted(grader.err(), "graded");
  EXPECT_GT(kept, 0) << grader.err();

  auto resumed = c.grade();
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(counted(resumed.err, "found"), std::make_pair(kept, gradable)) << grader.err() << resumed.err;
}

// A source changed where its program does not (a comment): it is compiled again and
// its runs are all found, so its compile is the grading's last task, stored only once
// its program is on disk. It is stored all the same: the next grading does nothing.
TEST(Store, ACompileWhoseRunsAreAllFoundIsKeptToo) {
  contest c;
  c.evalueaza({"references", "teste"});
  fs::create_directories(c.dir.file("concurenti/ana"));
  std::string source =
      "#include <stdio.h>\n"
      "int main(void) { FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); return fclose(f); }\n";
  c.dir.write("concurenti/ana/medii.c", source);
  std::vector<std::string> args = {"grade", "teste", "concurenti", "--results", "rez", "--profile"};
  auto first = c.evalueaza(args);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_GT(to_grade(first.err), 0) << first.err;

  c.dir.write("concurenti/ana/medii.c", source + "/* the same program */\n");
  auto again = c.evalueaza(args);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find(" s compiling, 0.00 s running"), std::string::npos) << again.err;
  EXPECT_EQ(again.out, first.out);

  auto next = c.evalueaza(args);
  EXPECT_EQ(to_grade(next.err), 0) << next.err;
}

TEST(Store, AGradingAgainDoesOnlyWhatChanged) {
  contest c;
  c.evalueaza({"references", "teste"});
  test::enter_honest(c);
  c.solver("gresit", "printf '9 9 9 \\r\\n' > medii.out");
  std::vector<std::string> args = {"grade", "teste", "concurenti", "--results", "rez"};
  auto fresh_table = [&](const std::string& folder, const std::vector<std::string>& more = {}) {
    std::vector<std::string> fresh = {"grade", "teste", "concurenti", "--results", folder};
    fresh.insert(fresh.end(), more.begin(), more.end());
    auto r = c.evalueaza(fresh);
    EXPECT_EQ(score_files(c.dir, "rez"), score_files(c.dir, folder));
    return r.out;
  };
  auto r = c.evalueaza(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(to_grade(r.err), 6) << r.err;

  // Nothing changed: nothing to grade, and no slot started to compile anything either.
  auto with_profile = args;
  with_profile.push_back("--profile");
  r = c.evalueaza(with_profile);
  EXPECT_EQ(to_grade(r.err), 0) << r.err;
  EXPECT_NE(r.err.find(" s of work on 0 slots"), std::string::npos) << r.err;

  // One more contestant: its own two tests.
  c.solver("tarziu", "printf 'NU\\r\\n' > medii.out  # late");
  r = c.evalueaza(args);
  EXPECT_EQ(to_grade(r.err), 2) << r.err;
  EXPECT_EQ(r.out, fresh_table("f1"));

  // One contestant's program changed: its tests.
  c.solver("gresit", "read t n < medii.in; [ \"$t\" = 9.5 ] || printf 'NU\\r\\n' > medii.out");
  r = c.evalueaza(args);
  EXPECT_EQ(to_grade(r.err), 2) << r.err;
  EXPECT_NE(r.out.find("gresit       0   5      5"), std::string::npos) << r.out;
  EXPECT_EQ(r.out, fresh_table("f2"));

  // One test changed, input and reference: that test, for everyone.
  c.dir.write("teste/6/medii.in", "9.5 10\r\n");
  c.dir.write("teste/6/6.OK", c.dir.read("teste/1/1.OK"));
  r = c.evalueaza(args);
  EXPECT_EQ(to_grade(r.err), 4) << r.err;
  EXPECT_NE(r.out.find("bun          5   5     10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("nu           0   5      5"), std::string::npos) << r.out;  // "NU" is right in test 6
  EXPECT_EQ(r.out, fresh_table("f3"));

  // Other limits: only the runs they could change, none here (every run is far from both limits).
  auto raised = args;
  raised.insert(raised.end(), {"--time", "2", "--memory", "512"});
  r = c.evalueaza(raised);
  EXPECT_EQ(to_grade(r.err), 0) << r.err;
  EXPECT_EQ(r.out, fresh_table("f4", {"--time", "2", "--memory", "512"}));

  // --again: every contestant's, or only those named.
  auto again = raised;
  again.push_back("--again");
  EXPECT_EQ(to_grade(c.evalueaza(again).err), 8);
  again.push_back("nu");
  EXPECT_EQ(to_grade(c.evalueaza(again).err), 2);
  again.push_back("nimeni");
  r = c.evalueaza(again);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "evalueaza: --again: no contestant nimeni in concurenti\n");

  // A contestant gone: out of the reports, its folder too.
  fs::remove(c.dir.file("concurenti/tarziu"));
  r = c.evalueaza(raised);
  EXPECT_EQ(to_grade(r.err), 0) << r.err;
  EXPECT_EQ(r.out.find("tarziu"), std::string::npos) << r.out;
  EXPECT_FALSE(c.dir.exists("rez/tarziu"));
  EXPECT_EQ(c.dir.read("rez/rezultate.csv").find("tarziu"), std::string::npos);
}

TEST(Store, AnAnswerIsKeptByteForByteAndShown) {
  contest c;
  c.evalueaza({"references", "teste"});
  const std::string odd = std::string("9 9 9 \r\n\x01\xff no line end", 22);
  c.solver("ciudat", "printf '9 9 9 \\r\\n\\001\\377 no line end' > medii.out");
  ASSERT_EQ(c.evalueaza({"grade", "teste", "concurenti", "--results", "rez"}).status, 0);
  auto r = c.evalueaza({"show", "--results", "rez", "ciudat", "medii", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("ciudat, medii, test 1 (ciudat)\nverdict: Medie gresita, 0 points\nrun: ok, ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("== the input (medii.in)\n9.5 10\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("== the answer (medii.out, present, 22 bytes)\n" + odd + "\n== the reference (1.OK)\n" +
                       c.dir.read("teste/1/1.OK")),
            std::string::npos)
      << r.out;
  // On a terminal its control bytes are shown, not obeyed.
  auto seen = c.dir.run("/usr/bin/script", {"-qec", test::evalueaza_command() + " show --results rez ciudat 1",
                                            c.dir.file("terminal")});
  EXPECT_EQ(seen.status, 0) << seen.err;
  std::string terminal = c.dir.read("terminal");
  EXPECT_NE(terminal.find("^A\xff no line end"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find('\x01'), std::string::npos);
  // With one problem it need not be named; a test or contestant unknown is one line.
  EXPECT_EQ(c.evalueaza({"show", "--results", "rez", "ciudat", "1"}).out, r.out);
  for (auto args : {std::vector<std::string>{"show", "--results", "rez", "cineva", "1"},
                    std::vector<std::string>{"show", "--results", "rez", "ciudat", "7"},
                    std::vector<std::string>{"show", "--results", "nicaieri", "ciudat", "1"}}) {
    auto wrong = c.evalueaza(args);
    EXPECT_EQ(wrong.status, 1) << args[4];
    EXPECT_EQ(split(wrong.err, '\n').size(), 1u) << wrong.err;
  }
}

// The CSV's "runs" column of a contestant's first test.
std::string runs_of(const test::scratch_dir& dir, const std::string& csv, const std::string& name) {
  std::string text = dir.read(csv);
  std::erase(text, '\r');
  auto rows = split(text, '\n');
  auto header = split(rows[0], ',');
  for (auto& row : rows) {
    auto cells = split(row, ',');
    if (cells[0] != name) continue;
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == "runs 1") return cells[i];
  }
  return "?";
}

TEST(Store, ARunNearTheTimeLimitIsRepeatedAndOneFarFromItIsNot) {
  contest c;
  c.evalueaza({"references", "teste"});
  fs::remove_all(c.dir.file("teste/6"));
  test::enter_honest(c);
  // 0.47 s of CPU under a limit of 0.5: near it, and still within it.
  c.compiled("aproape", "#include <stdio.h>\n#include <time.h>\n"
                        "int main(void) { while (clock() < CLOCKS_PER_SEC * 47 / 100) {}\n"
                        "  FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); return 0; }\n");
  // 0.525 s: past the limit but inside its margin (0.05 s), where noise could decide.
  c.compiled("in_margine", "#include <time.h>\n"
                           "int main(void) { while (clock() < CLOCKS_PER_SEC * 525 / 1000) {} return 0; }\n");
  c.solver("peste", "while :; do :; done");  // far past it: stopped at the margin's end, a clear time limit
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--time", "0.5", "-j", "2", "--verdicts"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(runs_of(c.dir, "rezultate/rezultate.csv", "aproape"), "2");
  EXPECT_EQ(runs_of(c.dir, "rezultate/rezultate.csv", "in_margine"), "2");
  EXPECT_EQ(runs_of(c.dir, "rezultate/rezultate.csv", "peste"), "1");
  EXPECT_NE(r.out.find("in_margine   0      0\n              test 1: time limit (0.5"), std::string::npos) << r.out;
  EXPECT_EQ(runs_of(c.dir, "rezultate/rezultate.csv", "bun"), "1");
  EXPECT_EQ(runs_of(c.dir, "rezultate/rezultate.csv", "nu"), "1");
  EXPECT_NE(r.out.find("run twice near the time limit, the faster counted"), std::string::npos) << r.out;
  EXPECT_NE(c.dir.read("rezultate/index.html").find("rulat de doua ori"), std::string::npos);
}

// A program that spends this many thousandths of a second of CPU, then answers "NU".
std::string spends(int thousandths) {
  return "#include <stdio.h>\n#include <time.h>\nint main(void) {\n"
         "  while (clock() < (clock_t)CLOCKS_PER_SEC * " + std::to_string(thousandths) + " / 1000) {}\n"
         "  FILE* f = fopen(\"medii.out\", \"w\"); fputs(\"NU\\r\\n\", f); return 0; }\n";
}

// Graded again into rez with a limit (--time, --memory) changed to value: it graded that many
// tests, the rest kept from the store, and its table and score files are a fresh grading's under
// that limit, into a folder of its own. The run, for what else a test looks at.
test::run_result regraded(const contest& c, const std::string& limit, const std::string& value, int graded) {
  auto grade = [&](const std::string& results) {
    return c.evalueaza({"grade", "teste", "concurenti", limit, value, "--results", results});
  };
  auto r = grade("rez");
  EXPECT_EQ(to_grade(r.err), graded) << limit << " " << value << "\n" << r.err;
  std::string fresh = "proaspat" + value;
  EXPECT_EQ(r.out, grade(fresh).out) << limit << " " << value;
  EXPECT_EQ(score_files(c.dir, "rez"), score_files(c.dir, fresh)) << limit << " " << value;
  return r;
}

TEST(Store, AChangedTimeLimitRerunsOnlyTheRunsItCouldChange) {
  contest c;
  c.evalueaza({"references", "teste"});
  c.compiled("a_repede", spends(100));
  c.compiled("b_mijloc", spends(250));
  c.compiled("c_peste", spends(525));  // past 0.5 s, inside its margin
  c.solver("d_fara_sfarsit", "while :; do :; done");
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--time", "0.5", "--results", "rez"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(to_grade(r.err), 8) << r.err;
  // Raised to 1 s: the two whose time limit it could undo, on their 2 tests each.
  r = regraded(c, "--time", "1", 4);
  EXPECT_EQ(test::total_of(r.out, "c_peste"), 5) << r.out;  // "NU", right on test 6
  // Lowered to 0.2 s: the two whose time is near it or past it (0.25 s, 0.525 s); the one stopped
  // at 1.1 s stays a time limit, the fast one stays within it.
  r = regraded(c, "--time", "0.2", 4);
  EXPECT_EQ(test::total_of(r.out, "a_repede"), 5) << r.out;

  // Where the time went: its parts add up to the wall time.
  r = c.evalueaza({"grade", "teste", "concurenti", "--time", "0.2", "--results", "rez", "--again", "--profile"});
  auto at = r.err.find("evalueaza: profile: ");
  ASSERT_NE(at, std::string::npos) << r.err;
  double wall, planning, work, rest;
  int slots;
  ASSERT_EQ(std::sscanf(r.err.c_str() + at, "evalueaza: profile: %lf s in all: planning %lf s", &wall, &planning), 2)
      << r.err;
  ASSERT_EQ(std::sscanf(r.err.c_str() + r.err.find("built); ", at), "built); %lf s of work on %d", &work, &slots), 2)
      << r.err;
  ASSERT_EQ(std::sscanf(r.err.c_str() + r.err.find("then ", at), "then %lf s", &rest), 1) << r.err;
  EXPECT_NEAR(planning + work + rest, wall, 0.02) << r.err;
  EXPECT_GT(slots, 0);
}

// A program that touches this many MB of memory, then answers "NU"; refused it, it answers nothing.
std::string touches(int megabytes) {
  std::string size = std::to_string(megabytes) + "ul << 20";
  return "#include <stdio.h>\n#include <stdlib.h>\nint main(void) {\n"
         "  volatile char* p = malloc(" + size + ");\n"
         "  for (unsigned long i = 0; p && i < " + size + "; i += 4096) p[i] = 1;\n"
         "  FILE* f = fopen(\"medii.out\", \"w\"); fputs(p ? \"NU\\r\\n\" : \"\", f); return 0; }\n";
}

TEST(Store, AChangedMemoryLimitRerunsOnlyTheRunsItCouldChange) {
  contest c;
  c.evalueaza({"references", "teste"});
  c.compiled("a_putin", touches(1));
  c.compiled("b_20", touches(20));
  c.compiled("c_100", touches(100));
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--memory", "64", "--results", "rez"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(to_grade(r.err), 6) << r.err;
  EXPECT_EQ(test::total_of(r.out, "c_100"), 0) << r.out;  // refused its memory, it answers nothing
  // Raised to 256 MB: only the runs that were refused memory under the old limit.
  r = regraded(c, "--memory", "256", 2);
  EXPECT_EQ(test::total_of(r.out, "c_100"), 5) << r.out;
  // Lowered to 16 MB: the two that used near it or past it; the small one stays within it.
  r = regraded(c, "--memory", "16", 4);
  EXPECT_EQ(test::total_of(r.out, "b_20"), 0) << r.out;

  // A store of the version before refusals were kept: read on, and its runs kept only under the
  // memory limit they ran under, since any of them may have been refused.
  std::string older = "python3 -c \"import sqlite3; db = sqlite3.connect('" + c.dir.file("rez/.evalueaza/rezultate.db") +
                      "'); db.execute('ALTER TABLE runs DROP COLUMN refused'); db.execute('PRAGMA user_version=2')"
                      "; db.commit()\"";
  ASSERT_EQ(std::system(older.c_str()), 0);
  regraded(c, "--memory", "16", 2);  // a_putin's, kept from 64 MB
  regraded(c, "--memory", "64", 4);  // not a_putin's, run again at 16 MB and not refused
}

// A kit folder like the build's, with one of its programs replaced by a script.
std::string kit_with(const test::scratch_dir& dir, const std::string& program, const std::string& script) {
  std::string kit = dir.file("kit");
  fs::create_directories(kit);
  for (auto& entry : fs::directory_iterator(KIT_BIN_DIR))
    if (entry.is_regular_file() && entry.path().filename() != program)
      fs::copy_file(entry.path(), kit + "/" + entry.path().filename().string());
  dir.write("kit/" + program, "#!/bin/sh\n" + script + "\n");
  fs::permissions(kit + "/" + program, fs::perms::owner_all);
  return kit;
}

struct fault_case {
  const char* label;
  std::string checker;  // the checker in place of the kit's, as a script (another checker: every
                        // answer is checked again); or
  std::string bwrap;    // bubblewrap in place of the system's (bun's stored runs are still good)
  std::string reason;   // what nu's test 6 says
  std::string bun, nu;  // their rows in the table
};
void PrintTo(const fault_case& f, std::ostream* os) { *os << f.label; }

const std::string real_checker = std::string(KIT_BIN_DIR) + "/verificator";
const fault_case faults[] = {
    {"CheckerHangs", "[ \"$1\" = 6 ] && sleep 100; exec " + real_checker + " \"$@\"", "",
     "not graded: the checker ran past 1 s", "bun          5  --      5", "nu           0  --      0"},
    {"CheckerCrashes", "[ \"$1\" = 6 ] && kill -SEGV $$; exec " + real_checker + " \"$@\"", "",
     "not graded: the checker failed: signal 11", "bun          5  --      5", "nu           0  --      0"},
    {"CheckerWritesNonsense",
     "[ \"$1\" = 6 ] && { echo 'TESTUL 6 --> 9 Super'; exit 0; }; exec " + real_checker + " \"$@\"", "",
     "not graded: the checker failed: TESTUL 6 --> 9 Super", "bun          5  --      5",
     "nu           0  --      0"},
    // Through the probe, and never after.
    {"SandboxCannotStart", "",
     "case \" $* \" in *' --serve '*) echo 'bwrap: no room' >&2; exit 1;; esac; exec /usr/bin/bwrap \"$@\"",
     "not graded: the sandbox did not start (bwrap: no room)", "bun          5   5     10",
     "nu          --  --      0"},
};

class JudgeFault : public ::testing::TestWithParam<fault_case> {};

TEST_P(JudgeFault, LeavesItsTestsNotGradedAndIsRetriedOnceGone) {
  const fault_case& f = GetParam();
  contest c;
  c.evalueaza({"references", "teste"});
  test::enter_honest(c);
  std::vector<std::string> args = {"grade", "teste", "concurenti", "--results", "rez", "--checker-time", "1",
                                   "--verdicts"};
  // bun is graded before the fault, nu with it.
  fs::rename(c.dir.file("concurenti/nu"), c.dir.file("nu"));
  ASSERT_EQ(c.evalueaza(args).status, 0);
  fs::rename(c.dir.file("nu"), c.dir.file("concurenti/nu"));

  std::vector<std::string> env;
  if (!f.checker.empty()) env.push_back("KIT_BIN=" + kit_with(c.dir, "verificator", f.checker));
  if (!f.bwrap.empty()) {
    // Where a slot's own user, which starts the sandboxes as root, finds it too.
    fs::permissions(c.dir.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::create_directories(c.dir.file("path"));
    c.dir.write("path/bwrap", "#!/bin/sh\n" + f.bwrap + "\n");
    fs::permissions(c.dir.file("path/bwrap"), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    env.push_back("PATH=" + c.dir.file("path") + ":" + std::getenv("PATH"));
  }
  auto r = c.evalueaza(args, env);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("evalueaza: 2 tests not graded, by a fault of the grader's own"), std::string::npos)
      << r.err;
  auto lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[1], f.bun);
  EXPECT_EQ(lines[4], f.nu) << r.out;
  EXPECT_EQ(lines[6].substr(0, 22 + f.reason.size()), "              test 6: " + f.reason) << r.out;
  EXPECT_EQ(c.dir.read("rez/nu/PUNCTAJ.TXT"), f.nu.substr(12, 2) == "--" ? "--\r\n--\r\n" : "0\r\n--\r\n");
  EXPECT_NE(c.dir.read("rez/rezultate.csv").find("not graded: "), std::string::npos);
  EXPECT_NE(c.dir.read("rez/index.html").find("class=\"cell judge\""), std::string::npos);

  // The fault gone, the same command grades what it left.
  r = c.evalueaza(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(to_grade(r.err), 0) << r.err;
  EXPECT_EQ(c.dir.read("rez/bun/PUNCTAJ.TXT"), "5\r\n5\r\n");
  EXPECT_EQ(c.dir.read("rez/nu/PUNCTAJ.TXT"), "0\r\n5\r\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, JudgeFault, ::testing::ValuesIn(faults),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
