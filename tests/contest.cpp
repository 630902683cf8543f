/*
 * Lays out the averages contest in a scratch folder, fills it with contestants written as shell
 * scripts or C sources, and runs tools/evalueaza there through python3. The grader is started from
 * run_evalueaza, which tells it through KIT_BIN where the kit's programs are. enter_honest reads
 * teste/1/1.OK, so the references must be made before it is called. The last two functions take
 * the printed tables apart.
 */
#include "tests/contest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace test {

namespace fs = std::filesystem;

contest::contest() {
  fs::create_directories(dir.file("teste/1"));
  fs::create_directories(dir.file("teste/6"));
  fs::create_directories(dir.file("concurenti"));
  dir.write("teste/1/medii.in", "9.5 10\r\n");
  dir.write("teste/6/medii.in", "10 9\r\n");
}

void contest::solver(const std::string& name, const std::string& script) const {
  dir.write("concurenti/" + name, "#!/bin/sh\n" + script + "\n");
  fs::permissions(dir.file("concurenti/" + name), fs::perms::owner_all);
}

void contest::compiled(const std::string& name, const std::string& source) const {
  fs::create_directories(dir.file("src"));
  dir.write("src/" + name + ".c", source);
  std::string command = "cc -O1 -w -o '" + dir.file("concurenti/" + name) + "' '" + dir.file("src/" + name + ".c") + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot compile " + name);
}

run_result contest::evalueaza(std::vector<std::string> args, const std::vector<std::string>& env) const {
#ifdef KIT_SANITIZED
  // Sanitized programs reserve terabytes of address space: no memory limit for them.
  if (args[0] == "grade" && std::find(args.begin(), args.end(), "--memory") == args.end())
    args.insert(args.end(), {"--memory", "0"});
#endif
  return run_evalueaza(dir, args, env);
}

run_result run_evalueaza(const scratch_dir& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
  // env reads NAME=value words up to the command, and a later one wins, so the caller's `env` can
  // override KIT_BIN or PATH.
  std::vector<std::string> all = {"KIT_BIN=" + std::string(KIT_BIN_DIR)};
  all.insert(all.end(), env.begin(), env.end());
  all.insert(all.end(), {"python3", std::string(KIT_SOURCE_DIR) + "/tools/evalueaza"});
  all.insert(all.end(), args.begin(), args.end());
  return dir.run("/usr/bin/env", all);
}

std::string evalueaza_command() {
  return "KIT_BIN=" + std::string(KIT_BIN_DIR) + " " + PYTHON3 + " " + KIT_SOURCE_DIR + "/tools/evalueaza";
}

// The quoted 'END' keeps the shell from expanding the reference, which must end in a newline for
// END to stand on a line of its own.
void enter_honest(const contest& c) {
  // The references' own bytes (any build of the kit's solver would do, but a
  // sanitized one cannot start under a memory limit).
  c.solver("bun", "read t n < medii.in; [ \"$t\" = 9.5 ] || exec printf 'NU\\r\\n' > medii.out\n"
                  "exec cat > medii.out <<'END'\n" + c.dir.read("teste/1/1.OK") + "END");
  c.solver("nu", "printf 'NU\\r\\n' > medii.out");
}

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  // A separator at the very end adds no empty part: "a\nb\n" gives two.
  for (std::string part; std::getline(in, part, at);) parts.push_back(part);
  return parts;
}

int total_of(const std::string& table, const std::string& name) {
  // The space after the name keeps "nu" from matching a longer name that begins with it.
  for (auto& line : split(table, '\n'))
    if (line.rfind(name + " ", 0) == 0) return std::stoi(line.substr(line.rfind(' ')));
  return -1;
}

}  // namespace test
