// peak_rss PROGRAM ARGS...: runs PROGRAM and writes its peak resident memory
// to the file named by $PEAK_RSS_FILE. A small process of its own forks the
// program, so the figure is the program's alone, not that of whoever started it.
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (const char* name = std::getenv("PEAK_RSS_FILE")) {
    if (FILE* f = std::fopen(name, "w")) {
      std::fprintf(f, "%ld\n", usage.ru_maxrss);
      std::fclose(f);
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
