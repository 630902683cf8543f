// tools/evalueaza end to end on a small contest folder: the table, the CSV,
// the score files and the organiser's mistakes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/contest.h"

namespace {

namespace fs = std::filesystem;
using test::contest;
using test::split;

// Besides the honest two: half of the right answer, one that never ends, and
// a cheater that writes references, a score file and a medii.in of its own.
void enter_contestants(const contest& c) {
  test::enter_honest(c);
  std::string half;
  auto lines = split(c.dir.read("teste/1/1.OK"), '\n');
  for (int i = 0; i < 9; ++i) half += lines[static_cast<size_t>(i)] + "\n";
  c.solver("jumatate", "read target nt < medii.in; [ \"$target\" = 9.5 ] || exec printf 'NU\\r\\n' > medii.out\n"
                       "cat > medii.out <<'END'\n" + half + "END");
  c.solver("infinit", "printf '9 9 10 \\r\\n' > medii.out; while :; do :; done");
  c.solver("hot",
           "printf 'x\\r\\n' > 1.OK; printf 'x\\r\\n' > 6.OK; printf '5\\r\\n5\\r\\n' > PUNCTAJ.TXT;"
           " printf '10 10\\r\\n' > medii.in; printf '10 10 10 \\r\\n' > medii.out");
  c.dir.write("concurenti/notes.txt", "not a solver");
}

TEST(Evalueaza, TheTableAndTheCsvAgreeWithTheScoreFiles) {
  contest c;
  ASSERT_EQ(c.evalueaza({"references", "teste"}).status, 0);
  EXPECT_EQ(c.dir.read("teste/6/6.OK"), "NU\r\n");
  enter_contestants(c);

  auto start = std::chrono::steady_clock::now();
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--results", "rez", "--time", "0.5", "--processes", "4"});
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
  EXPECT_EQ(rows[0].substr(0, 60), "contestant,test 1,test 6,total,verdict 1,verdict 6,run 1,run");
  for (size_t i = 1; i < rows.size(); ++i) {
    auto cells = split(rows[i], ',');
    EXPECT_EQ(c.dir.read("rez/" + cells[0] + "/PUNCTAJ.TXT"), cells[1] + "\r\n" + cells[2] + "\r\n")
        << cells[0];
  }
  EXPECT_EQ(split(rows[5], ',')[6], "time limit");
}

TEST(Evalueaza, VerdictsOnDemandShowTheRuns) {
  contest c;
  c.evalueaza({"references", "teste"});
  c.solver("infinit", "printf '9 9 10 \\r\\n' > medii.out; while :; do :; done");
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--time", "0.3", "--verdicts"});
  auto lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1], "infinit      0   0      0");
  EXPECT_EQ(lines[2].substr(0, 33), "              test 1: time limit ") << lines[2];
  EXPECT_EQ(lines[3].substr(0, 33), "              test 6: time limit ") << lines[3];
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
  test::enter_honest(c);
  fs::create_symlink(c.dir.file("concurenti/bun"), c.dir.file("concurenti/legat"));
  r = c.evalueaza({"grade", "teste", "concurenti"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("test 2 has no medii.in: left out"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("legat is not a regular file: legat is not graded"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "Contestant  T1  T6  Total\nbun          5   5     10\nnu           0   5      5\n");

  fs::create_directories(c.dir.file("gol"));
  r = c.evalueaza({"grade", "gol", "concurenti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no tests in gol"), std::string::npos) << r.err;
}

}  // namespace
