/*
 * Gives each test a temporary directory that lives as long as its scratch_dir object and runs
 * programs inside it. A run connects three pipes to a spawned child, exchanges data until both
 * output pipes close, and only then collects the exit status. The measured variant wraps the same
 * run in a helper program that leaves its figure in a file in the directory.
 */
#include "tests/scratch.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

namespace fs = std::filesystem;

std::string program_path(const std::string& program) {
  return std::string(KIT_BIN_DIR) + "/" + program;
}

// Expects bare "\n" line ends: text already holding "\r\n" would come out as "\r\r\n".
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

scratch_dir::scratch_dir() {
  // mkdtemp replaces the X's in place, so the template must be a writable string, and afterwards
  // it holds the real path.
  std::string tmpl = (fs::temp_directory_path() / "kit-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  // Removing entries needs write and search permission on the directory, which a test may have
  // taken away. The error_code overloads keep the destructor from throwing on filesystem errors.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void scratch_dir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string scratch_dir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) return "<absent>";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool scratch_dir::exists(const std::string& name) const {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return fs::exists(fs::symlink_status(file(name), ignored));
}

namespace {

// Feeds input to fd `to` while draining `from_out` and `from_err`, so that a
// child writing a lot never blocks on a full pipe.
void exchange(int to, const std::string& input, int from_out, int from_err, run_result& r) {
  size_t sent = 0;
  // Closing the pipe is what gives the child end of file. The -1 ends this part of the loop and
  // makes poll skip the entry.
  if (input.empty()) close(to), to = -1;
  while (from_out >= 0 || from_err >= 0 || to >= 0) {
    pollfd fds[3] = {{from_out, POLLIN, 0}, {from_err, POLLIN, 0}, {to, POLLOUT, 0}};
    poll(fds, 3, -1);
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      // POLLHUP can arrive with data still buffered, so reading goes on until read returns 0.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        (i == 0 ? from_out : from_err) = -1;
      }
    }
    if (to >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = ::write(to, input.data() + sent, input.size() - sent);
      if (put > 0) sent += static_cast<size_t>(put);
      if (put <= 0 || sent == input.size()) close(to), to = -1;
    }
  }
}

}  // namespace

run_result scratch_dir::run(const std::string& program, const std::vector<std::string>& args,
                            const std::string& input) const {
  int in[2], out[2], err[2];
  // Without O_CLOEXEC the child would inherit the write end of its own input and never see end of
  // file; dup2 clears the flag on descriptors 0 to 2.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  std::string exe = program.find('/') == std::string::npos ? program_path(program) : program;
  std::vector<char*> argv{exe.data()};
  // argv needs writable strings, and these copies must outlive the spawn call.
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  // posix_spawn, not fork: the tests start tens of thousands of processes.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, path_.c_str());
  pid_t pid;
  int failed = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start " + exe);
  // While the parent held out[1] or err[1] open, exchange would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child may exit without reading its input; write then fails and exchange closes the pipe,
  // instead of the signal killing the tests.
  signal(SIGPIPE, SIG_IGN);
  run_result r;
  exchange(in[1], input, out[0], err[0], r);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 9 gives 128 + 9 = 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

run_result scratch_dir::run_measured(const std::string& program, const std::vector<std::string>& args,
                                     long& peak_kb) const {
  std::string report = file(".peak_rss");
  // run passes environ to the child, so the variable must be set before it.
  setenv("PEAK_RSS_FILE", report.c_str(), 1);
  std::vector<std::string> all{program_path(program)};
  all.insert(all.end(), args.begin(), args.end());
  run_result r = run(std::string(KIT_TEST_DIR) + "/peak_rss", all);
  unsetenv("PEAK_RSS_FILE");
  peak_kb = std::stol(read(".peak_rss"));
  std::filesystem::remove(report);
  return r;
}

}  // namespace test
