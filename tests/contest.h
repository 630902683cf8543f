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

// The honest contestants, once the references are made: one right on both
// tests, one that always answers "NU" (right only on test 6).
void enter_honest(const contest& c);

std::vector<std::string> split(const std::string& text, char at);

}  // namespace test
