#include "fuzz/in_process.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kit/exits.h"

namespace kit {
void termina(int status) {
  std::fflush(stdout);
  throw program_exit{status};
}
}  // namespace kit

namespace {
std::string scratch_dir;
// Gone with the process, so that runs of the fuzzers leave nothing behind.
void remove_scratch_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir, ignored);
}
}  // namespace

void enter_scratch_dir() {
  if (!scratch_dir.empty()) return;
  std::string tmpl = (std::filesystem::temp_directory_path() / "kit-inproc-XXXXXX").string();
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) std::abort();
  scratch_dir = tmpl;
  std::atexit(remove_scratch_dir);
}

quiet_fd::quiet_fd(int fd) : fd_(fd), saved_(dup(fd)) {
  std::fflush(nullptr);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, fd);
  close(null);
}

quiet_fd::~quiet_fd() {
  std::fflush(nullptr);
  dup2(saved_, fd_);
  close(saved_);
}

void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream all;
  if (in) all << in.rdbuf();
  return all.str();
}

bool run_solver(int (*program)(), const std::string& in_name, const std::string& out_name,
                const std::string& input, std::string& output) {
  enter_scratch_dir();
  write_file(in_name, input);
  std::remove(out_name.c_str());
  int status;
  {
    quiet_fd messages(2);
    status = program();
  }
  output = read_file(out_name);
  if (status != 0 && (status != 1 || !output.empty())) std::abort();
  return status == 0;
}
