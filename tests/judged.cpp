#include "tests/judged.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/contest.h"

namespace test {

namespace fs = std::filesystem;

judged_contest::judged_contest() {
  fs::create_directories(dir.file("probleme"));
  fs::create_directories(dir.file("concurenti"));
}

void judged_contest::files(const std::string& problem, const std::map<std::string, std::string>& contents) const {
  for (auto& [name, bytes] : contents) {
    fs::create_directories(fs::path(dir.file("probleme/" + problem + "/" + name)).parent_path());
    dir.write("probleme/" + problem + "/" + name, bytes);
  }
}

void judged_contest::built(const std::string& problem, const std::string& path, const std::string& source,
                           const std::string& flags) const {
  dir.write("checker.c", source);
  fs::create_directories(fs::path(dir.file("probleme/" + problem + "/" + path)).parent_path());
  std::string command = "cc -O1 -w " + flags + " -o '" + dir.file("probleme/" + problem + "/" + path) + "' '" +
                        dir.file("checker.c") + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot build " + path);
}

void judged_contest::program(const std::string& name, const std::string& problem, const std::string& script) const {
  handed(name, problem, "#!/bin/sh\n" + script + "\n");
  fs::permissions(dir.file("concurenti/" + name + "/" + problem), fs::perms::owner_all);
}

void judged_contest::handed(const std::string& name, const std::string& path, const std::string& bytes) const {
  fs::create_directories(fs::path(dir.file("concurenti/" + name + "/" + path)).parent_path());
  dir.write("concurenti/" + name + "/" + path, bytes);
}

run_result judged_contest::grade(std::vector<std::string> more) const {
  std::vector<std::string> args = {"grade", "probleme", "concurenti", "--csv", "r.csv", "--verdicts"};
  args.insert(args.end(), more.begin(), more.end());
  return run_evalueaza(dir, args);
}

std::map<std::string, std::string> totals(const scratch_dir& dir, const std::string& csv) {
  std::string text = dir.read(csv);
  std::erase(text, '\r');
  auto rows = split(text, '\n');
  auto header = split(rows[0], ',');
  size_t column = std::find(header.begin(), header.end(), "total") - header.begin();
  std::map<std::string, std::string> found;
  for (size_t i = 1; i < rows.size(); ++i) {
    auto cells = split(rows[i], ',');
    if (cells.size() > column) found[cells[0]] = cells[column];
  }
  return found;
}

}  // namespace test
