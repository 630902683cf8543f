#pragma once
// A small averages contest for tools/evalueaza: tests 1 (9.5 10) and 6 (10 9,
// answered "NU"), a contestants folder, and the grader run on it.
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace test {

struct contest {
  scratch_dir dir;
  contest();
  // A contestant that is a shell script.
  void solver(const std::string& name, const std::string& script) const;
  // A contestant written in C, compiled here.
  void compiled(const std::string& name, const std::string& source) const;
  // tools/evalueaza with these arguments, in the contest's folder; `env` adds
  // variables (NAME=value) to its environment.
  run_result evalueaza(std::vector<std::string> args, const std::vector<std::string>& env = {}) const;
};

// tools/evalueaza with these arguments, run in dir; `env` adds variables
// (NAME=value). python3 is found on PATH, which `env` may set.
run_result run_evalueaza(const scratch_dir& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});
// The same as the start of a shell command line, for tests that need a shell.
std::string evalueaza_command();

// The honest contestants, once the references are made: one right on both
// tests, one that always answers "NU" (right only on test 6).
void enter_honest(const contest& c);

std::vector<std::string> split(const std::string& text, char at);

// The total on a contestant's line of the grader's table, or -1.
int total_of(const std::string& table, const std::string& name);

}  // namespace test
