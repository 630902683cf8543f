#include "judges/adapter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kit/exits.h"
#include "kit/text_mode.h"

// The checker ends through here; in an adapter the end of its run is the
// start of the verdict, not the end of the process.
struct checker_ended {
  int status;
};

namespace kit {
void termina(int status) {
  std::fflush(stdout);
  throw checker_ended{status};
}
}  // namespace kit

namespace {

[[noreturn]] void fault(const std::string& what, int err) {
  throw adapter_error{what + ": " + std::strerror(err)};
}

// Copies from -> to in CR LF form; the bytes read.
long long copy_crlf(int from, int to) {
  char in[65536];
  std::string out;
  long long total = 0;
  char previous = 0;
  for (;;) {
    ssize_t n = read(from, in, sizeof in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fault("reading", errno);
    if (n == 0) break;
    out.clear();
    for (ssize_t i = 0; i < n; ++i) {
      if (in[i] == '\n' && previous != '\r') out += '\r';
      out += in[i];
      previous = in[i];
    }
    if (!kit::write_all(to, out)) fault("writing", errno);
    total += n;
  }
  return total;
}

// Creates `name` in the working folder from `from`, in CR LF form; the bytes copied.
long long place(const char* name, int from) {
  int to = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (to < 0) fault(name, errno);
  long long copied = copy_crlf(from, to);
  if (::close(to) != 0) fault(name, errno);
  return copied;
}

std::string read_whole(const char* name) {
  std::string text;
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// The private folder: made on entry, the working folder while it lives, and
// removed with every file named in it when it ends.
class private_folder {
 public:
  explicit private_folder(const std::string& parent) {
    path_ = (parent.empty() ? std::string(".") : parent) + "/kit-check-XXXXXX";
    if (!mkdtemp(path_.data())) fault("making a folder in " + parent, errno);
    back_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back_ < 0 || chdir(path_.c_str()) != 0) fault(path_, errno);
  }
  ~private_folder() {
    for (auto& name : names) ::unlink(name.c_str());
    if (fchdir(back_) == 0) ::rmdir(path_.c_str());
    ::close(back_);
  }
  std::vector<std::string> names = {"consola.txt", "PUNCTAJ.TXT"};

 private:
  std::string path_;
  int back_ = -1;
};

// Runs the checker as "<checker> <test> judge" with its console going to
// consola.txt; its exit status.
int run_checker(int test) {
  int console = ::open("consola.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (console < 0) fault("consola.txt", errno);
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  dup2(console, STDOUT_FILENO);
  ::close(console);
  std::string digit = std::to_string(test);
  char name[] = "verificator", judge[] = "judge";
  char* argv[] = {name, digit.data(), judge, nullptr};
  int status;
  try {
    status = checker.main(3, argv);
  } catch (const checker_ended& end) {
    status = end.status;
  }
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  ::close(saved);
  return status;
}

}  // namespace

int open_judges_file(const char* name) {
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fault(name, errno);
  return fd;
}

int test_digit(const char* text) {
  return text && text[0] >= '0' && text[0] <= '9' && text[1] == 0 ? text[0] - '0' : -1;
}

graded grade(int test, const std::string& parent, int input, int reference, int answer) {
  private_folder folder(parent);
  std::string reference_name = std::to_string(test) + ".OK";
  folder.names.insert(folder.names.end(), {checker.input, reference_name, checker.answer});
  place(checker.input, input);
  place(reference_name.c_str(), reference);
  if (place(checker.answer, answer) == 0) ::unlink(checker.answer);

  int status = run_checker(test);
  std::string console = read_whole("consola.txt"), score = read_whole("PUNCTAJ.TXT");
  size_t arrow = console.find(" --> ");
  std::string line = arrow == std::string::npos ? console : console.substr(arrow + 5);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (status != 0 || arrow == std::string::npos)
    throw adapter_error{"the kit's checker stopped: " + line + " (exit status " + std::to_string(status) + ")"};
  // The console line and the one score line must agree, as they do for the kit.
  if (line.size() < 2 || line[0] < '0' || line[0] > '5' || line[1] != ' ' ||
      score != line.substr(0, 1) + "\r\n")
    throw adapter_error{"the kit's checker gave no clear points: " + line};
  return graded{line[0] - '0', line.substr(2)};
}
