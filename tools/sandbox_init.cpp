// sandbox_init: the grader's trusted process inside each sandbox.
//
//   sandbox_init REPORT_FD CPU_MS WALL_MS [r]MEMORY [R]OUTPUT PROCESSES FILES STDIN STDOUT STDERR
//                [COLLECT_NAME COLLECT_FD | <INPUT_NAME INPUT_FD | &N FD]...
//                (-- PROGRAM | --exec-fd PROGRAM_FD ARGV0) [ARG]...
//   sandbox_init --serve SOCKET_FD
//   sandbox_init --in FOLDER_FD REPORT_FD ...   (the run's working folder as a descriptor)
//
// bubblewrap has already put it in its own namespaces and file system. It
// copies each INPUT_NAME's bytes into the working folder, starts PROGRAM (or
// the program whose bytes PROGRAM_FD holds) under the limits, watches it and
// everything it starts, and when the program has ended, or a limit has been
// reached, kills whatever is left of the run. Then it copies each COLLECT_NAME
// of the working folder to its descriptor, if it is a regular file with no
// other link and at most OUTPUT bytes, and writes one report line to REPORT_FD:
//
//   end=exited|signaled code=N cpu_ms=N wall_ms=N memory_kb=N refused=0|1
//   killed=none|cpu|wall|memory ended_us=N collect=NAME:present|absent|link|special|large...
//
// &N FD gives the program FD as its descriptor N (0 to 19): a pipe to another
// program run beside it, in place of a file of STDIN or STDOUT, or kept open
// as N past the start (the program reaches it as /dev/fd/N). ended_us is the
// system's monotonic clock, in microseconds, when the program began to exit,
// to tell which of two programs run together ended first: it is read while the
// program is stopped at its exit, before its descriptors close, so that a
// program that ends because the other closed their pipe is always the later.
//
// "R" before OUTPUT: the run only reads files. Every call that would create,
// change or remove a file (an open for writing, a new name, a removal) fails
// with EROFS, as on a read-only file system; the streams it was given stay
// writable.
//
// A fault of sandbox_init itself (a call that should not fail, a broken
// message) is not the program's: it writes one line "fault WHAT: WHY" to
// REPORT_FD, where it can, and exits with status 2, as isolate does, so that
// the grader retries the run instead of blaming the program for it.
//
// With --serve it is pid 1 of a sandbox that serves one grader's slot for
// many runs: each message on SOCKET_FD holds the arguments above, NUL apart,
// with "@k" for the k-th descriptor the message carries; each run is a child
// of this process, and after it nothing of the run is left (processes, System
// V objects, files). As pid 1 it receives no signal from the runs. It keeps
// the sealed copy of the last program it ran, which no run can change, for the
// runs of the same file that follow.
//
// refused=1: the run asked for memory past its limit and was refused (or its
// stack could not grow: a fault just below it); a run that then dies has died
// for want of memory. The program runs under ptrace
// with a seccomp filter that stops it only at brk, mmap and mremap, to see
// their results (a few microseconds per allocation call), and that refuses it
// new user namespaces.
#include <array>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <map>
#include <sched.h>
#include <set>
#include <string>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tools/run_filter.h"

namespace {

struct limits {
  int report_fd;
  long cpu_ms, wall_ms;
  long long memory, output;
  bool resident_only = false;
  bool read_only = false;  // no file created, changed or removed
  long processes, files;
  const char* stdin_path;
  const char* stdout_path;
  const char* stderr_path;
  std::vector<std::pair<std::string, int>> collect;
  std::vector<std::pair<std::string, int>> inputs;  // copied into the working folder first
  std::vector<std::pair<int, int>> streams;          // (N, FD): FD becomes the program's descriptor N
  int program_fd = -1;                               // the program's bytes, when not a path (sealed for run())
  char** program;
};

constexpr int own_fault_status = 2;
// The run's report descriptor, once known: where a fault of this program goes.
int fault_fd = -1;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "sandbox_init: %s\n", why.c_str());
  if (fault_fd >= 0) {
    std::string line = "fault " + why + "\n";
    if (write(fault_fd, line.data(), line.size()) < 0) {
    }
  }
  std::_Exit(own_fault_status);
}

[[noreturn]] void die(const char* what) { fail(std::string(what) + ": " + std::strerror(errno)); }

long long number(const char* text) {
  char* end;
  long long n = std::strtoll(text, &end, 10);
  if (*text == '\0' || *end != '\0' || n < 0) fail(std::string("not a number: ") + text);
  return n;
}

// The descriptors a run may be given, below those this process keeps for itself.
constexpr int given_streams = 20;

int stream_number(const char* text) {
  long long n = number(text);
  if (n >= given_streams) fail(std::string("not a descriptor a run is given: ") + text);
  return static_cast<int>(n);
}

limits parse(int argc, char** argv) {
  if (argc < 13) fail("too few arguments");
  limits l;
  l.report_fd = fault_fd = static_cast<int>(number(argv[1]));
  l.cpu_ms = static_cast<long>(number(argv[2]));
  l.wall_ms = static_cast<long>(number(argv[3]));
  // "r" before the bytes: memory counted as resident alone, without a limit on the
  // address space, for a run time that reserves far more than it uses (a JVM).
  l.resident_only = argv[4][0] == 'r';
  l.memory = number(argv[4] + (l.resident_only ? 1 : 0));
  l.read_only = argv[5][0] == 'R';
  l.output = number(argv[5] + (l.read_only ? 1 : 0));
  l.processes = static_cast<long>(number(argv[6]));
  l.files = static_cast<long>(number(argv[7]));
  l.stdin_path = argv[8];
  l.stdout_path = argv[9];
  l.stderr_path = argv[10];
  int i = 11;
  auto is_end = [&](int at) { return !std::strcmp(argv[at], "--") || !std::strcmp(argv[at], "--exec-fd"); };
  for (; i + 1 < argc && !is_end(i); i += 2) {
    int fd = static_cast<int>(number(argv[i + 1]));
    if (argv[i][0] == '<') l.inputs.emplace_back(argv[i] + 1, fd);
    else if (argv[i][0] == '&' && argv[i][1])
      l.streams.emplace_back(stream_number(argv[i] + 1), fd);
    else l.collect.emplace_back(argv[i], fd);
  }
  if (i < argc && !std::strcmp(argv[i], "--exec-fd") && i + 2 < argc) {
    l.program_fd = static_cast<int>(number(argv[i + 1]));
    l.program = argv + i + 2;
  } else if (i < argc && !std::strcmp(argv[i], "--") && i + 1 < argc) {
    l.program = argv + i + 1;
  } else {
    fail("no program after -- or --exec-fd FD");
  }
  return l;
}

long long now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

long now_ms() { return static_cast<long>(now_us() / 1000); }

// How many processes this process's user has in its user namespace: in a
// sandbox, pid 1 and this one.
long processes_of_user() {
  long n = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* e = readdir(proc)) n += std::atoi(e->d_name) > 0;
  closedir(proc);
  return n;
}

// CPU milliseconds of a live process, with those of the children it has
// reaped, and its resident kilobytes. Its own time is read from its CPU clock,
// to the nanosecond: /proc counts in ticks of 10 ms, and a run stopped at its
// limit would go on for up to a tick past it.
void usage_of(pid_t pid, long& cpu_ms, long& rss_kb) {
  cpu_ms = rss_kb = 0;
  char path[64], text[1024];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return;
  text[n] = '\0';
  const char* after_name = std::strrchr(text, ')');  // the name may hold blanks
  if (!after_name) return;
  unsigned long utime = 0, stime = 0;
  long cutime = 0, cstime = 0, rss_pages = 0;
  // Fields 3.. after the name: state ppid pgrp session tty tpgid flags minflt
  // cminflt majflt cmajflt utime stime cutime cstime priority nice threads
  // itrealvalue starttime vsize rss.
  if (std::sscanf(after_name + 2,
                  "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu %ld %ld %*d %*d %*d %*d %*u %*u %ld",
                  &utime, &stime, &cutime, &cstime, &rss_pages) != 5)
    return;
  long tick = sysconf(_SC_CLK_TCK);
  unsigned long own_ms = (utime + stime) * 1000 / static_cast<unsigned long>(tick);
  clockid_t clock;
  timespec t;
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &t) == 0)
    own_ms = static_cast<unsigned long>(t.tv_sec) * 1000 + static_cast<unsigned long>(t.tv_nsec) / 1000000;
  cpu_ms = static_cast<long>(own_ms + static_cast<unsigned long>(cutime + cstime) * 1000 /
                                          static_cast<unsigned long>(tick));
  rss_kb = rss_pages * (sysconf(_SC_PAGESIZE) / 1024);
}

void set_limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit r{soft, hard};
  if (setrlimit(resource, &r) != 0) die("setrlimit");
}

// Stops the program at brk, mmap and mremap and refuses it what outlasts a
// run (run_filter.h says which calls and why).
void install_filter(std::vector<sock_filter>& code) {
  if (code.empty()) die("filter");
  sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) die("no_new_privs");
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) die("seccomp");
}

void redirect(int fd, const char* path, int flags) {
  int f = open(path, flags, 0644);
  if (f < 0) die(path);
  if (dup2(f, fd) < 0) die("dup2");
  if (f != fd) close(f);
}

// In the child: the limits, the standard streams, nothing else open, then the
// program, under the tracer.
[[noreturn]] void start_program(const limits& l, long processes_before) {
  // Made before the limits: past them, even this much memory may be refused.
  std::vector<sock_filter> filter = run_filter(!l.resident_only, l.read_only);
  // The report stays open for a fault until the program starts, and closes then:
  // away from the descriptors about to be set, before the limit on their number.
  fault_fd = fcntl(l.report_fd, F_DUPFD_CLOEXEC, given_streams);
  if (fault_fd < 0) die("report");
  rlim_t memory = static_cast<rlim_t>(l.memory), cpu_s = static_cast<rlim_t>((l.cpu_ms + 999) / 1000);
  if (l.memory > 0) {
    if (!l.resident_only) set_limit(RLIMIT_AS, memory, memory);
    set_limit(RLIMIT_STACK, memory, memory);  // as large as the memory, as contest judges do
  } else {
    rlimit stack;  // no limit on memory: none on the stack either, as far as this process may go
    if (getrlimit(RLIMIT_STACK, &stack) != 0) die("getrlimit");
    set_limit(RLIMIT_STACK, stack.rlim_max, stack.rlim_max);
  }
  set_limit(RLIMIT_CPU, cpu_s + 1, cpu_s + 2);  // a backstop: the tracer counts the milliseconds
  set_limit(RLIMIT_FSIZE, static_cast<rlim_t>(l.output), static_cast<rlim_t>(l.output));
  set_limit(RLIMIT_CORE, 0, 0);
  set_limit(RLIMIT_NOFILE, static_cast<rlim_t>(l.files), static_cast<rlim_t>(l.files));
  // Counted per user in the sandbox's user namespace, this process's parent
  // among them; 0 is no limit, for a run outside a sandbox, where the count is
  // the user's whole system's.
  if (l.processes > 0) {
    rlim_t nproc = static_cast<rlim_t>(processes_before + l.processes);
    set_limit(RLIMIT_NPROC, nproc, nproc);
  }
  // The program's descriptor out of the way of the given ones before they take their numbers.
  int program_fd = l.program_fd >= 0 ? fcntl(l.program_fd, F_DUPFD_CLOEXEC, 2 * given_streams) : -1;
  if (l.program_fd >= 0 && program_fd < 0) die("program");
  bool given[given_streams] = {};
  for (auto& [n, fd] : l.streams) given[n] = true;
  if (!given[0]) redirect(0, l.stdin_path, O_RDONLY | O_NOFOLLOW);
  if (!given[1]) redirect(1, l.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!given[2]) redirect(2, l.stderr_path, O_WRONLY | O_CREAT | O_TRUNC);
  // Each given descriptor first out of the way of the numbers it goes to, then to its number.
  std::vector<std::pair<int, int>> moved;
  for (auto& [n, fd] : l.streams) {
    int away = fcntl(fd, F_DUPFD_CLOEXEC, 2 * given_streams);
    if (away < 0) die("stream");
    moved.emplace_back(n, away);
  }
  for (auto& [n, away] : moved)
    if (dup2(away, n) < 0) die("dup2");
  // A script read from a descriptor is read by its interpreter as /dev/fd/3:
  // the one descriptor that stays open past the start.
  if (program_fd >= 0) {
    if (dup2(program_fd, 3) < 0) die("dup2");
    char start[2] = {};
    bool script = pread(3, start, 2, 0) == 2 && start[0] == '#' && start[1] == '!';
    // dup2 onto itself keeps the flag the descriptor had: set it either way.
    fcntl(3, F_SETFD, script ? 0 : FD_CLOEXEC);
  }
  // Everything else closes: from 3 (or 4 past a script) the descriptors not
  // given, then all past them but the fault's.
  for (int fd = l.program_fd >= 0 ? 4 : 3; fd < given_streams; ++fd)
    if (!given[fd]) close(fd);
  unsigned fault = static_cast<unsigned>(fault_fd);
  syscall(SYS_close_range, static_cast<unsigned>(given_streams), fault - 1, 0U);
  syscall(SYS_close_range, fault + 1, ~0U, 0U);
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) die("ptrace");
  raise(SIGSTOP);  // the tracer sets its options here
  install_filter(filter);
  if (l.program_fd >= 0) {
    syscall(SYS_execveat, 3, "", l.program, environ, AT_EMPTY_PATH);
    _exit(127);  // the bytes handed in are no program: the program's own fault
  }
  execv(l.program[0], l.program);
  die(l.program[0]);  // a system program (a compiler) that cannot be started
}

volatile sig_atomic_t tick_due = 0;

struct run_state {
  pid_t main_pid = 0;
  int main_status = 0;
  bool main_done = false;
  long peak_kb = 0;         // the largest resident set of one process, or of all at once
  bool refused = false;
  const char* killed = "none";
  long long exit_us = 0;    // when the main process stopped at its exit, or 0
  std::map<pid_t, unsigned long> brk_asked;  // by process: the break it asked for
  std::set<pid_t> seen;                       // the processes already stopped once
  std::set<pid_t> threads;                    // those of them that are threads of another: counted in it
  bool trace_memory = true;                   // whether a refusal of memory is looked for
};

// Whether pid is a thread of another process (its thread group's leader is another).
bool is_thread(pid_t pid) {
  char path[64], line[256];
  std::snprintf(path, sizeof path, "/proc/%d/status", pid);
  std::FILE* status = std::fopen(path, "r");
  if (!status) return false;
  long tgid = pid;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "Tgid: %ld", &tgid) == 1) break;
  std::fclose(status);
  return tgid != pid;
}

// The CPU milliseconds of the processes ended and reaped by this one, which is
// their parent or, as the subreaper, the parent of every orphan of the run. A
// process reaped by a parent inside the run counts in that parent's own
// figure; the tracer's reaping counts for nothing, so nothing counts twice.
long reaped_cpu_ms() {
  rusage ru;
  getrusage(RUSAGE_CHILDREN, &ru);
  return ru.ru_utime.tv_sec * 1000 + ru.ru_utime.tv_usec / 1000 + ru.ru_stime.tv_sec * 1000 +
         ru.ru_stime.tv_usec / 1000;
}

void reaped(run_state& s, pid_t pid, int status, const rusage& ru) {
  if (ru.ru_maxrss > s.peak_kb) s.peak_kb = ru.ru_maxrss;
  if (pid == s.main_pid) {
    s.main_done = true;
    s.main_status = status;
  }
  s.brk_asked.erase(pid);
  s.seen.erase(pid);
  s.threads.erase(pid);
}

// At a seccomp stop the call has not run yet: note what it asks for and stop
// again when it returns.
void at_memory_call(run_state& s, pid_t pid) {
  __ptrace_syscall_info info{};
  if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
      info.op == PTRACE_SYSCALL_INFO_SECCOMP &&
      info.seccomp.nr == (info.arch == AUDIT_ARCH_I386 ? i386_calls.brk : x86_64_calls.brk))
    s.brk_asked[pid] = info.seccomp.args[0];
  ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
}

void at_memory_return(run_state& s, pid_t pid) {
  __ptrace_syscall_info info{};
  if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 && info.op == PTRACE_SYSCALL_INFO_EXIT) {
    auto asked = s.brk_asked.find(pid);
    if (asked != s.brk_asked.end()) {
      // brk answers a refusal with the old break, below the one asked for.
      if (asked->second != 0 && static_cast<unsigned long>(info.exit.rval) < asked->second) s.refused = true;
      s.brk_asked.erase(asked);
    } else if (info.exit.is_error && info.exit.rval == -ENOMEM) {
      s.refused = true;
    }
  }
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
}

// Whether a fault at addr lies just below the process's stack, where the stack
// could not grow: its limit, which is the memory's, was reached.
bool below_the_stack(pid_t pid, uintptr_t addr) {
  char path[64], line[512];
  std::snprintf(path, sizeof path, "/proc/%d/maps", pid);
  std::FILE* maps = std::fopen(path, "r");
  if (!maps) return false;
  bool below = false;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long low, high;
    if (std::strstr(line, "[stack]") && std::sscanf(line, "%lx-%lx", &low, &high) == 2) {
      constexpr uintptr_t guard = 2UL << 20;  // the kernel's guard gap, and a frame's reach beyond it
      below = addr < low && low - addr <= guard;
      break;
    }
  }
  std::fclose(maps);
  return below;
}

// One stop of a traced process: memory calls, the events of new processes and
// exec, and signals, which are passed on.
void stopped(run_state& s, pid_t pid, int status) {
  int sig = WSTOPSIG(status), event = status >> 16;
  if (sig == SIGTRAP && event == PTRACE_EVENT_SECCOMP) return at_memory_call(s, pid);
  if (sig == (SIGTRAP | 0x80)) return at_memory_return(s, pid);
  if (sig == SIGTRAP && event == PTRACE_EVENT_EXIT && pid == s.main_pid && s.exit_us == 0) s.exit_us = now_us();
  if (sig == SIGTRAP && event != 0) {  // fork, clone, exec, exit: let it go on
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    return;
  }
  siginfo_t info;
  if (ptrace(PTRACE_GETSIGINFO, pid, nullptr, &info) != 0) {
    // A group stop (the program stopped itself): it stays stopped, and the wall
    // clock ends the run.
    return;
  }
  if (s.seen.insert(pid).second && sig == SIGSTOP) {  // a new process's first stop
    sig = 0;
    if (is_thread(pid)) s.threads.insert(pid);
  }
  if (sig == SIGSEGV && s.trace_memory && below_the_stack(pid, reinterpret_cast<uintptr_t>(info.si_addr)))
    s.refused = true;
  ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
}

// Every process of the run is traced from its start, so `seen` holds them all.
void kill_the_run(const run_state& s) {
  for (pid_t pid : s.seen) kill(pid, SIGKILL);
}

// Writes all n bytes, however many calls it takes.
bool write_all(int fd, const char* data, size_t n) {
  for (size_t done = 0; done < n;) {
    ssize_t w = write(fd, data + done, n - done);
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Copies a file the run left to fd when it is a regular file of the run, with
// no other link, and no larger than the limit. The answer is what the report
// says of it.
const char* collect(const std::string& name, int fd, long long limit) {
  int f = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (f < 0) return errno == ELOOP ? "link" : "absent";
  struct stat st;
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(f);
    return "special";
  }
  if (st.st_nlink != 1) {
    close(f);
    return "link";
  }
  if (st.st_size > limit) {
    close(f);
    return "large";
  }
  char buffer[65536];
  long long copied = 0;
  for (ssize_t n; (n = read(f, buffer, sizeof buffer)) > 0;) {
    copied += n;
    if (copied > limit) break;
    if (!write_all(fd, buffer, static_cast<size_t>(n))) die("collect");
  }
  close(f);
  return copied > limit ? "large" : "present";
}

// Copies all of one descriptor to another.
bool copy_all(int from, int to) {
  char buffer[65536];
  for (ssize_t n; (n = read(from, buffer, sizeof buffer)) != 0;)
    if (n < 0 || !write_all(to, buffer, static_cast<size_t>(n))) return false;
  return true;
}

// The folders above an input named with its folder ("data/a.txt"), made in
// the working folder; a name that would reach out of it is a broken message.
void make_folders_for(const std::string& name) {
  size_t from = 0;
  for (;;) {
    size_t slash = name.find('/', from);
    std::string part = name.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (part.empty() || part == "." || part == "..") fail("not a name inside the working folder: " + name);
    if (slash == std::string::npos) return;
    if (mkdir(name.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) die(name.c_str());
    from = slash + 1;
  }
}

// A program's bytes in memory, sealed: nothing of the grader's files stays
// open in the run, and nothing the run does changes what the next run of the
// same program runs.
int sealed_copy(int program_fd) {
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif
  int m = memfd_create("program", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
  if (m < 0 && errno == EINVAL) m = memfd_create("program", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (m < 0 || !copy_all(program_fd, m)) die("program");
  if (fcntl(m, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) die("seal");
  return m;
}

// The inputs into the working folder.
void place_inputs(const limits& l) {
  for (auto& [name, fd] : l.inputs) {
    make_folders_for(name);
    int f = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (f < 0 || !copy_all(fd, f) || close(f) != 0) die(name.c_str());
    close(fd);
  }
}

// One run, start to report.
int run(limits l) {
  // Nothing of the run may attach to this process or read its descriptors.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  place_inputs(l);
  long processes_before = processes_of_user();

  run_state s;
  s.trace_memory = !l.resident_only;
  long start = now_ms();
  s.main_pid = fork();
  if (s.main_pid < 0) die("fork");
  if (s.main_pid == 0) start_program(l, processes_before);

  int status;
  if (waitpid(s.main_pid, &status, __WALL) != s.main_pid || !WIFSTOPPED(status)) die("first stop");
  ptrace(PTRACE_SETOPTIONS, s.main_pid, nullptr,
         PTRACE_O_TRACESECCOMP | PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_TRACEFORK |
             PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, s.main_pid, nullptr, nullptr);
  s.seen.insert(s.main_pid);

  // A tick every 10 ms interrupts the wait to look at the clocks and memory.
  // It is also noted in `tick_due`: a run that stops the tracer at every call
  // keeps the wait from ever being interrupted, and must still be looked at.
  struct sigaction tick {};
  tick.sa_handler = [](int) { tick_due = 1; };
  sigaction(SIGALRM, &tick, nullptr);
  itimerval every{{0, 10000}, {0, 10000}};
  setitimer(ITIMER_REAL, &every, nullptr);

  while (!s.main_done) {
    rusage ru;
    pid_t pid = wait4(-1, &status, __WALL, &ru);
    if (pid > 0) {
      if (WIFSTOPPED(status)) stopped(s, pid, status);
      else reaped(s, pid, status, ru);
      if (!tick_due) continue;
    } else if (errno == ECHILD) {
      break;
    }
    tick_due = 0;
    long cpu = reaped_cpu_ms(), rss = 0;
    for (pid_t p : s.seen) {
      if (s.threads.count(p)) continue;  // a thread's figures are its process's, counted once
      long c, r;
      usage_of(p, c, r);
      cpu += c;
      rss += r;
    }
    if (rss > s.peak_kb) s.peak_kb = rss;
    if (cpu > l.cpu_ms) s.killed = "cpu";
    else if (now_ms() - start > l.wall_ms) s.killed = "wall";
    else if (l.memory > 0 && rss * 1024 > l.memory) s.killed = "memory";
    else {
      // Less than a tick of CPU left: the next look when it runs out, not a tick later.
      long left_ms = l.cpu_ms - cpu + 1;
      if (left_ms < 10) {
        itimerval soon{{0, 10000}, {0, static_cast<suseconds_t>(left_ms * 1000)}};
        setitimer(ITIMER_REAL, &soon, nullptr);
      }
      continue;
    }
    kill_the_run(s);
  }
  long long ended_us = s.exit_us ? s.exit_us : now_us();  // killed, it may never stop at its exit
  long ended = now_ms(), wall = ended - start;
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  // Nothing of the run outlives it (and in a sandbox the PID namespace ends
  // with its pid 1).
  kill_the_run(s);
  for (rusage ru;;) {
    pid_t pid = wait4(-1, &status, __WALL, &ru);
    if (pid <= 0) break;
    if (WIFSTOPPED(status)) {
      // Killed, a process still stops at its exit, its descriptors open, until it is let go on.
      kill(pid, SIGKILL);
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    } else {
      reaped(s, pid, status, ru);
    }
  }

  std::string report;
  char line[256];
  bool signaled = WIFSIGNALED(s.main_status);
  std::snprintf(line, sizeof line,
                "end=%s code=%d cpu_ms=%ld wall_ms=%ld memory_kb=%ld refused=%d killed=%s ended_us=%lld",
                signaled ? "signaled" : "exited", signaled ? WTERMSIG(s.main_status) : WEXITSTATUS(s.main_status),
                reaped_cpu_ms(), wall, s.peak_kb, s.refused ? 1 : 0, s.killed, ended_us);
  report = line;
  for (auto& [name, fd] : l.collect) report += " collect=" + name + ":" + collect(name, fd, l.output);
  report += "\n";
  if (!write_all(l.report_fd, report.data(), report.size())) die("report");
  return 0;
}

// Removes what a run left in the working folder, to `depth` folders deep;
// false where it cannot, and the sandbox is then to be made anew.
bool empty_folder(int folder, int depth) {
  for (bool removed = true; removed;) {
    removed = false;
    DIR* d = fdopendir(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d) return false;
    while (dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      if (unlinkat(folder, e->d_name, 0) != 0) {
        fchmodat(folder, e->d_name, 0700, 0);  // the run owns it, and may have closed it
        int sub = depth > 0 ? openat(folder, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        bool emptied = sub >= 0 && empty_folder(sub, depth - 1);
        if (sub >= 0) close(sub);
        if (!emptied || unlinkat(folder, e->d_name, AT_REMOVEDIR) != 0) {
          closedir(d);
          return false;
        }
      }
      removed = true;
    }
    closedir(d);
  }
  return true;
}

// Removes the System V objects a run left: in each list, every line after the
// header starts with the object's key and id.
void remove_ipc_objects() {
  struct kind {
    const char* list;
    int (*remove)(int id);
  };
  const kind kinds[] = {
      {"/proc/sysvipc/shm", [](int id) { return shmctl(id, IPC_RMID, nullptr); }},
      {"/proc/sysvipc/msg", [](int id) { return msgctl(id, IPC_RMID, nullptr); }},
      {"/proc/sysvipc/sem", [](int id) { return semctl(id, 0, IPC_RMID); }},
  };
  for (const kind& k : kinds) {
    std::FILE* f = std::fopen(k.list, "r");
    if (!f) continue;
    char line[512];
    std::vector<int> ids;
    for (bool header = true; std::fgets(line, sizeof line, f); header = false) {
      long long key, id;
      if (!header && std::sscanf(line, "%lld %lld", &key, &id) == 2) ids.push_back(static_cast<int>(id));
    }
    std::fclose(f);
    for (int id : ids) k.remove(id);
  }
}

// One message: its arguments, "@k" replaced by the k-th descriptor it carries.
bool receive(int socket, std::vector<std::string>& args, std::vector<int>& fds) {
  static char buffer[1 << 16];
  alignas(cmsghdr) char control[CMSG_SPACE(64 * sizeof(int))];
  iovec io{buffer, sizeof buffer};
  msghdr m{};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  ssize_t n = recvmsg(socket, &m, MSG_CMSG_CLOEXEC);
  if (n <= 0) return false;
  fds.clear();
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
      for (size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i)
        fds.push_back(reinterpret_cast<int*>(CMSG_DATA(c))[i]);
  if (m.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) return false;  // and the descriptors close with the sandbox
  std::string text(buffer, static_cast<size_t>(n));
  args.clear();
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\0', at);
    if (end == std::string::npos) end = text.size();
    std::string arg = text.substr(at, end - at);
    if (arg.size() > 1 && arg[0] == '@') {
      size_t k = std::strtoul(arg.c_str() + 1, nullptr, 10);
      if (k >= fds.size()) return false;
      arg = std::to_string(fds[k]);
    }
    args.push_back(arg);
    at = end + 1;
  }
  return true;
}

// The sealed copy of the last program a sandbox ran, for the runs of the same
// file that follow it (the grader gives a slot a program's tests one after
// another): the copy took a third of a short run's cost. The same file is the
// same device, inode, size and change times; a file changed in place has
// another change time.
struct kept_program {
  struct stat of {};
  int fd = -1;
};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

int sealed_copy_of(kept_program& kept, int program_fd) {
  struct stat of;
  if (fstat(program_fd, &of) != 0) die("program");
  if (kept.fd < 0 || !same_file(kept.of, of)) {
    if (kept.fd >= 0) close(kept.fd);
    kept.fd = sealed_copy(program_fd);
    kept.of = of;
  }
  return kept.fd;
}

// pid 1 of a slot's sandbox: runs one message after another until the grader
// closes the socket. Each run's descriptors close here once the run has them,
// so that the grader sees its report's end when the run ends. One byte on the
// socket says that the sandbox is clean and ready for the next message; where
// it cannot be made clean, this process ends instead, and the grader makes
// the slot a new sandbox.
int serve(int socket) {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  int work = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (work < 0) die("working folder");
  std::vector<std::string> args;
  std::vector<int> fds;
  kept_program kept;
  while (send(socket, "r", 1, MSG_NOSIGNAL) == 1 && receive(socket, args, fds)) {
    std::vector<char*> argv = {const_cast<char*>("sandbox_init")};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    limits l = parse(static_cast<int>(argv.size()) - 1, argv.data());
    // The message's own descriptor closes below with the others.
    if (l.program_fd >= 0) l.program_fd = sealed_copy_of(kept, l.program_fd);
    pid_t one = fork();
    if (one < 0) die("fork");
    if (one == 0) {
      close(socket);
      _exit(run(l));
    }
    for (int fd : fds) close(fd);
    fault_fd = -1;
    while (waitpid(one, nullptr, 0) < 0 && errno == EINTR) {
    }
    kill(-1, SIGKILL);  // everything but this process, which nothing of a run survives
    while (waitpid(-1, nullptr, __WALL) > 0 || errno == EINTR) {
    }
    remove_ipc_objects();
    fchmod(work, 0755);  // the run owns its folder, and may have closed it
    if (!empty_folder(work, 16)) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--serve")) return serve(static_cast<int>(number(argv[2])));
  // Started by the grader itself, outside a sandbox: the run ends with it. Its
  // working folder comes as a descriptor (--in FD), which the run's user can
  // enter where it could not reach its path.
  if (argc > 2 && !std::strcmp(argv[1], "--in")) {
    int folder = static_cast<int>(number(argv[2]));
    if (fchdir(folder) != 0) die("working folder");
    close(folder);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  pid_t grader = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  if (getppid() != grader) return own_fault_status;
  limits l = parse(argc, argv);
  if (l.program_fd >= 0) {
    int m = sealed_copy(l.program_fd);
    close(l.program_fd);
    l.program_fd = m;
  }
  return run(l);
}
