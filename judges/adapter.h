#pragma once
// The kit's checkers on other judges. An adapter runs the kit's own checker,
// unchanged, in a private folder holding the test's input, its reference and
// the contestant's answer under the names the checker knows, each in its
// CR LF form: a lone LF becomes CR LF, so an answer ending its lines in LF
// gets exactly the points its CR LF form gets from the kit. The judge's calling
// convention (cms.cpp, kattis.cpp) is the only thing an adapter adds.
#include <string>

// One problem's checker, bound in checker_<problem>.cpp.
struct kit_checker {
  const char* input;   // the problem's input file, "medii.in"
  const char* answer;  // the file the checker grades, "medii.out"
  int (*main)(int argc, char** argv);  // the checker's own main
  bool needs_test;     // the averages checker: the test's digit changes the verdict
};
extern const kit_checker checker;

struct graded {
  int points;           // 0 to 5
  std::string verdict;  // the checker's own message
};

// A failure that is no verdict: a broken input or reference (the checker
// stopped with a run-time error) or a fault of the adapter's own.
struct adapter_error {
  std::string message;
};

// Grades one answer for test `test` (0 to 9) in a fresh folder made inside
// `parent` and removed afterwards. input, reference and answer are open
// descriptors, read to their end; an answer with no bytes is no answer, as
// when the contestant's program wrote nothing.
graded grade(int test, const std::string& parent, int input, int reference, int answer);

// One of the judge's own files, opened for reading; adapter_error if it cannot be.
int open_judges_file(const char* name);

// The digit of a test written as one character, or -1.
int test_digit(const char* text);
