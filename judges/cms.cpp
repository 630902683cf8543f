// The kit's checker as a CMS checker (the manager "checker" of a Batch task):
//
//   checker input correct_output user_output
//
// prints the outcome, the points divided by 5, on standard output and the
// checker's verdict on standard error, and exits 0 for every verdict. CMS
// creates the answer file before the contestant's program runs, so an empty
// one means the program wrote nothing: it gets the verdict for no answer.
// CMS gives no test number; where the verdict depends on it, the correct
// output starts with a line "#test <d>" that is not part of the reference.
// Exit status 1, with the reason on standard error: a broken input or
// reference, which CMS reports as a failure of the checker.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "judges/adapter.h"

namespace {

// Reads "#test <d>\n" from the start of the correct output, a byte at a time,
// so that the reference starts right after it.
int read_test_header(int fd) {
  std::string line;
  for (char c; line.size() < 16 && read(fd, &c, 1) == 1 && c != '\n';) line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  int test = line.rfind("#test ", 0) == 0 ? test_digit(line.c_str() + 6) : -1;
  if (test < 0) throw adapter_error{"the correct output does not start with the line \"#test <d>\""};
  return test;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s input correct_output user_output\n", argv[0]);
    return 2;
  }
  try {
    int input = open_judges_file(argv[1]), correct = open_judges_file(argv[2]);
    int test = checker.needs_test ? read_test_header(correct) : 0;
    int user = ::open(argv[3], O_RDONLY | O_CLOEXEC);
    if (user < 0) user = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // no answer at all
    graded g = grade(test, ".", input, correct, user);
    std::printf("%.1f\n", g.points / 5.0);
    std::fprintf(stderr, "%s\n", g.verdict.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const adapter_error& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  }
}
