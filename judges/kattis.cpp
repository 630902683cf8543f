// The kit's checker as an output validator of the Kattis problem format
// (Kattis, DOMjudge, problemtools):
//
//   validator input answer feedback_dir [test <d>] < contestant_output
//
// 1 to 5 points: score.txt holds them, exit status 42 (accepted). 0 points:
// exit status 43 (rejected). The verdict goes to judgemessage.txt. Everything
// is written inside feedback_dir, the private folder of the check included.
// Any other exit status is a judge error, kept for a broken input, answer
// file or flags, never for what a contestant sends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "judges/adapter.h"
#include "kit/text_mode.h"

namespace {

constexpr int accepted = 42, rejected = 43;

void write_feedback(const std::string& folder, const char* name, const std::string& text) {
  std::string path = folder + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || !kit::write_all(fd, text) || ::close(fd) != 0)
    throw adapter_error{path + ": " + std::strerror(errno)};
}

// The test's digit from the flags "test <d>"; 0 when there is none and the
// verdict does not depend on it.
int test_from_flags(int argc, char** argv) {
  for (int i = 4; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "test") {
      int test = test_digit(argv[i + 1]);
      if (test < 0) throw adapter_error{std::string("the flag test needs a digit, not ") + argv[i + 1]};
      return test;
    }
  if (checker.needs_test) throw adapter_error{"give the test's digit in the flags: test <d>"};
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s input answer feedback_dir [test <d>] < contestant_output\n", argv[0]);
    return 2;
  }
  try {
    int test = test_from_flags(argc, argv);
    int input = open_judges_file(argv[1]), answer = open_judges_file(argv[2]);
    std::string feedback = argv[3];
    graded g = grade(test, feedback, input, answer, STDIN_FILENO);
    write_feedback(feedback, "judgemessage.txt", g.verdict + "\n");
    if (g.points == 0) return rejected;
    write_feedback(feedback, "score.txt", std::to_string(g.points) + "\n");
    return accepted;
  } catch (const adapter_error& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  }
}
