#include "kit/exits.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kit {

void fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  termina(1);
}

void fail_file(const char* file, const char* what, int err) {
  fail(std::string(file) + ": " + what + ": " + std::strerror(err));
}

FILE* open_for_reading(const char* name) {
  FILE* file = std::fopen(name, "r");
  if (!file) return nullptr;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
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
