#include "kit/exits.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/text_mode.h"

namespace kit {

void fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  termina(1);
}

void fail_file(const char* file, const char* what, int err) {
  fail(std::string(file) + ": " + what + ": " + std::strerror(err));
}

int open_readable(const char* name) {
  if (on_standard_streams) return dup(STDIN_FILENO);
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

FILE* open_for_reading(const char* name) {
  int fd = open_readable(name);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "r");
  if (!file) {
    int err = errno;
    ::close(fd);
    errno = err;
  }
  return file;
}

void close_written(FILE* file, const char* name) {
  bool failed = std::ferror(file);
  int err = errno;
  if (std::fclose(file) != 0) {
    failed = true;
    err = errno;
  }
  if (failed) fail_file(name, "cannot write", err ? err : EIO);
}

void warn_if_unreadable(const char* name) {
  if (on_standard_streams) return;
  struct stat info;
  if (stat(name, &info) != 0) return;  // absent: read as empty, silently
  FILE* file = open_for_reading(name);
  if (file) {
    std::fclose(file);
    return;
  }
  std::fprintf(stderr, "%s: %s: cannot read (%s), answering as for an empty input\n",
               program_invocation_short_name, name, std::strerror(errno));
}

}  // namespace kit
