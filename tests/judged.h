#pragma once
// Problems prepared for other judges (Kattis packages, CMS tasks), written in
// a test's own folder, and contestants to grade on them.
#include <map>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace test {

// A contest folder "probleme" of packages and tasks and a contestants folder
// "concurenti": each problem's files, each contestant's programs and sources.
struct judged_contest {
  scratch_dir dir;
  judged_contest();
  // Files of a problem, by their paths in its folder.
  void files(const std::string& problem, const std::map<std::string, std::string>& contents) const;
  // A program in C built here into the problem's folder (a checker, as CMS tasks
  // ship them); `flags` go to the compiler (-m32 -static).
  void built(const std::string& problem, const std::string& path, const std::string& source,
             const std::string& flags = "") const;
  // A contestant's shell script handed in for the problem.
  void program(const std::string& name, const std::string& problem, const std::string& script) const;
  // A file a contestant hands in, at this path in its folder (a source, an answer).
  void handed(const std::string& name, const std::string& path, const std::string& bytes) const;
  // evalueaza grade probleme concurenti --csv r.csv --verdicts, and more.
  run_result grade(std::vector<std::string> more = {}) const;
};

// The total of each contestant, from a CSV the grader wrote: {name: total}.
std::map<std::string, std::string> totals(const scratch_dir& dir, const std::string& csv);

}  // namespace test
