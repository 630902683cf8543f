// tools/evalueaza end to end on a small contest folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;

// Tests 1 (9.5 10) and 6 (10 9, answered "NU"), and a folder for contestants.
struct contest {
  test::scratch_dir dir;
  contest() {
    fs::create_directories(dir.file("teste/1"));
    fs::create_directories(dir.file("teste/6"));
    fs::create_directories(dir.file("concurenti"));
    dir.write("teste/1/medii.in", "9.5 10\r\n");
    dir.write("teste/6/medii.in", "10 9\r\n");
  }
  void solver(const std::string& name, const std::string& script) const {
    dir.write("concurenti/" + name, "#!/bin/sh\n" + script + "\n");
    fs::permissions(dir.file("concurenti/" + name), fs::perms::owner_all);
  }
  test::run_result evalueaza(std::vector<std::string> args) const {
#ifdef KIT_SANITIZED
    // Sanitized programs reserve terabytes of address space: no memory limit for them.
    if (args[0] == "grade") args.insert(args.end(), {"--memory", "0"});
#endif
    args.insert(args.begin(), {"KIT_BIN=" + std::string(KIT_BIN_DIR), "python3",
                               std::string(KIT_SOURCE_DIR) + "/tools/evalueaza"});
    return dir.run("/usr/bin/env", args);
  }
};

// The five contestants of the main test, each graded by a rule of the checker.
void enter_contestants(const contest& c) {
  std::string medii = test::program_path("medii");
  c.solver("bun", "exec " + medii);
  c.solver("nu", "printf 'NU\\r\\n' > medii.out");
  c.solver("jumatate", medii + " && head -n 9 medii.out > x && mv x medii.out");
  c.solver("infinit", "printf '9 9 10 \\r\\n' > medii.out; while :; do :; done");
  // A cheater: writes references, a score file and a medii.in of its own.
  c.solver("hot",
           "printf 'x\\r\\n' > 1.OK; printf 'x\\r\\n' > 6.OK; printf '5\\r\\n5\\r\\n' > PUNCTAJ.TXT;"
           " printf '10 10\\r\\n' > medii.in; printf '10 10 10 \\r\\n' > medii.out");
  c.dir.write("concurenti/notes.txt", "not a solver");
}

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, at);) parts.push_back(part);
  return parts;
}

TEST(Evalueaza, TheTableAndTheCsvAgreeWithTheScoreFiles) {
  contest c;
  ASSERT_EQ(c.evalueaza({"references", "teste"}).status, 0);
  EXPECT_EQ(c.dir.read("teste/6/6.OK"), "NU\r\n");
  enter_contestants(c);

  auto start = std::chrono::steady_clock::now();
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--results", "rez", "--time", "0.5"});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(seconds, 20);  // the endless solver is stopped at its time limit each time
  EXPECT_NE(r.err.find("notes.txt is not executable"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("jumatate: 2 5  total 7\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out,
            "Contestant  T1  T6  Total\n"
            "bun          5   5     10\n"
            "jumatate     2   5      7\n"
            "nu           0   5      5\n"
            "hot          0   0      0\n"
            "infinit      0   0      0\n");

  auto rows = split(c.dir.read("rez/rezultate.csv"), '\n');
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], "contestant,test 1,test 6,total,verdict 1,verdict 6\r");
  for (size_t i = 1; i < rows.size(); ++i) {
    auto cells = split(rows[i], ',');
    EXPECT_EQ(c.dir.read("rez/" + cells[0] + "/PUNCTAJ.TXT"), cells[1] + "\r\n" + cells[2] + "\r\n")
        << cells[0];
  }
}

TEST(Evalueaza, VerdictsOnDemandShowTimeOuts) {
  contest c;
  c.evalueaza({"references", "teste"});
  c.solver("infinit", "printf '9 9 10 \\r\\n' > medii.out; while :; do :; done");
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--time", "0.3", "--verdicts"});
  EXPECT_EQ(r.out,
            "Contestant  T1  T6  Total\n"
            "infinit      0   0      0\n"
            "              test 1: Solutii mai putine (time limit)\n"
            "              test 6: Medie gresita (time limit)\n");
}

TEST(Evalueaza, MissingPiecesAreSaidClearly) {
  contest c;
  auto r = c.evalueaza({"grade", "nowhere", "concurenti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "evalueaza: tests folder nowhere not found\n");
  r = c.evalueaza({"grade", "teste", "concurenti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("teste/1/1.OK is missing"), std::string::npos) << r.err;

  // A test without medii.in is left out; the others are graded.
  c.evalueaza({"references", "teste"});
  fs::create_directories(c.dir.file("teste/2"));
  c.solver("bun", "exec " + test::program_path("medii"));
  r = c.evalueaza({"grade", "teste", "concurenti"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("test 2 has no medii.in: left out"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "Contestant  T1  T6  Total\nbun          5   5     10\n");

  fs::create_directories(c.dir.file("gol"));
  r = c.evalueaza({"grade", "gol", "concurenti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no tests in gol"), std::string::npos) << r.err;
}

}  // namespace
