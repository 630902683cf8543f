// tools/evalueaza end to end on a small contest folder: the table, the CSV,
// the score files and the organiser's mistakes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/contest.h"

namespace {

namespace fs = std::filesystem;
using test::contest;
using test::split;

// Besides the honest two: half of the right answer, one that never ends, and
// a cheater that writes references, a score file and a medii.in of its own.
void enter_contestants(const contest& c) {
  // This comes first and, like the reading of 1.OK below, needs the references to exist already.
  test::enter_honest(c);
  std::string half;
  auto lines = split(c.dir.read("teste/1/1.OK"), '\n');
  // The text is split at the newline only, so each piece keeps its CR and gets back just the
  // newline. The reference for test 1 must have at least nine lines.
  for (int i = 0; i < 9; ++i) half += lines[static_cast<size_t>(i)] + "\n";
  c.solver("jumatate", "read target nt < medii.in; [ \"$target\" = 9.5 ] || exec printf 'NU\\r\\n' > medii.out\n"
                       "cat > medii.out <<'END'\n" + half + "END");
  c.solver("infinit", "printf '9 9 10 \\r\\n' > medii.out; while :; do :; done");
  // The forged references, score file and input land in the folder where the program runs. Its 0
  // on both tests shows that none of them takes the place of the organiser's own files.
  c.solver("hot",
           "printf 'x\\r\\n' > 1.OK; printf 'x\\r\\n' > 6.OK; printf '5\\r\\n5\\r\\n' > PUNCTAJ.TXT;"
           " printf '10 10\\r\\n' > medii.in; printf '10 10 10 \\r\\n' > medii.out");
  // Written without the execute permission, this file must be named in a warning and stay out of
  // the table.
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
  // Rows go by falling total, and equal totals by name: hot stands before infinit although both
  // have 0.
  EXPECT_EQ(r.out,
            "Contestant  T1  T6  Total\n"
            "bun          5   5     10\n"
            "jumatate     2   5      7\n"
            "nu           0   5      5\n"
            "hot          0   0      0\n"
            "infinit      0   0      0\n");

  auto rows = split(c.dir.read("rez/rezultate.csv"), '\n');
  // One header and five contestants. The newline at the end of the file adds no row, because split
  // drops an empty last part.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].substr(0, 60), "contestant,test 1,test 6,total,verdict 1,verdict 6,run 1,run");
  for (size_t i = 1; i < rows.size(); ++i) {
    auto cells = split(rows[i], ',');
    // The score file holds one line per test in the order of the CSV's columns, each ended by CR
    // LF.
    EXPECT_EQ(c.dir.read("rez/" + cells[0] + "/PUNCTAJ.TXT"), cells[1] + "\r\n" + cells[2] + "\r\n")
        << cells[0];
  }
  // The last row is infinit's, and column 6 is "run 1". It wrote an answer before looping, but
  // being stopped at the limit still makes the run a time limit.
  EXPECT_EQ(split(rows[5], ',')[6], "time limit");
}

TEST(Evalueaza, VerdictsOnDemandShowTheRuns) {
  contest c;
  c.evalueaza({"references", "teste"});
  c.solver("infinit", "printf '9 9 10 \\r\\n' > medii.out; while :; do :; done");
  auto r = c.evalueaza({"grade", "teste", "concurenti", "--time", "0.3", "--verdicts"});
  auto lines = split(r.out, '\n');
  // The table's header, the contestant's row and one line for each of the two tests.
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1], "infinit      0   0      0");
  // The first 33 characters end just after "time limit ". What follows is left out of the
  // comparison.
  EXPECT_EQ(lines[2].substr(0, 33), "              test 1: time limit ") << lines[2];
  EXPECT_EQ(lines[3].substr(0, 33), "              test 6: time limit ") << lines[3];
}

TEST(Evalueaza, MissingPiecesAreSaidClearly) {
  contest c;
  auto r = c.evalueaza({"grade", "nowhere", "concurenti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "evalueaza: tests folder nowhere not found\n");
  // The contest starts without references, so this run must stop with an error naming the first
  // one missing rather than grade without it.
  r = c.evalueaza({"grade", "teste", "concurenti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("teste/1/1.OK is missing"), std::string::npos) << r.err;

  // A test without medii.in is left out; the others are graded.
  c.evalueaza({"references", "teste"});
  fs::create_directories(c.dir.file("teste/2"));
  test::enter_honest(c);
  // The link points to bun, a solver that earns full points, so legat's absence from the table
  // comes from its being a link and not from a bad answer.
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

namespace {

// The bundled contest of three problems, handed in as sources.
struct trei_probleme {
  test::scratch_dir dir;
  trei_probleme() {
    // Each test gets its own copy, because references, results and the tests' own changes are
    // written into the folder and must not reach the samples.
    fs::copy(std::string(KIT_SOURCE_DIR) + "/samples/trei_probleme", dir.path(), fs::copy_options::recursive);
  }
  test::run_result evalueaza(const std::vector<std::string>& args) const { return test::run_evalueaza(dir, args); }
};

// Each Sum adds one problem's tests and Total adds the Sums: bogdan has 5 + 0 + 10 = 15. cristi
// and dana are equal at 30 and stand in the order of their names.
const char* const trei_probleme_table =
    "            medii          concurs        banda\n"
    "Contestant  T0 T1 T2  Sum  T1 T2 T3  Sum  T1 T2 T3  Sum  Total\n"
    "ana          5  5  5   15   5  5  5   15   5  5  5   15     45\n"
    "cristi       5  5  5   15   0  0  0    0   5  5  5   15     30\n"
    "dana         5  5  5   15   0  0  0    0   5  5  5   15     30\n"
    "bogdan       5  0  0    5   0  0  0    0   5  5  0   10     15\n";

TEST(Evalueaza, AContestOfThreeProblemsHandedInAsSources) {
  trei_probleme o;
  ASSERT_EQ(o.evalueaza({"references", "probleme"}).status, 0);
  auto r = o.evalueaza({"grade", "probleme", "concurenti", "--results", "rez", "--verdicts"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("concurs test 1: compile error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("concurs test 1: not handed in"), std::string::npos) << r.out;
  EXPECT_NE(o.dir.read("rez/cristi/concurs.compilator.txt").find("error"), std::string::npos);
  // Both files are read before the second run, which writes to the same folder. That run omits
  // --verdicts and must still leave the same bytes.
  std::string page_as_graded = o.dir.read("rez/index.html"), csv_as_graded = o.dir.read("rez/rezultate.csv");
  r = o.evalueaza({"grade", "probleme", "concurenti", "--results", "rez"});
  EXPECT_EQ(r.out, trei_probleme_table);
  // The rows made as each contestant's tests were graded, or all at the end from the store: the same bytes.
  EXPECT_EQ(o.dir.read("rez/index.html"), page_as_graded);
  EXPECT_EQ(o.dir.read("rez/rezultate.csv"), csv_as_graded);

  // The CSV, the score files and the page say the same.
  auto rows = split(o.dir.read("rez/rezultate.csv"), '\n');
  ASSERT_EQ(rows.size(), 5u);
  auto header = split(rows[0], ',');
  // Fourteen columns: the name, nine tests, three problem totals and the grand total, which is
  // therefore cells[13] below.
  EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 14),
            (std::vector<std::string>{"contestant", "medii test 0", "medii test 1", "medii test 2", "concurs test 1",
                                      "concurs test 2", "concurs test 3", "banda test 1", "banda test 2",
                                      "banda test 3", "medii total", "concurs total", "banda total", "total"}));
  std::string page = o.dir.read("rez/index.html");
  for (size_t i = 1; i < rows.size(); ++i) {
    auto cells = split(rows[i], ',');
    const std::string& name = cells[0];
    // The column runs on from one problem to the next, so cells 1 to 3 are compared with medii's
    // score file, 4 to 6 with concurs's and 7 to 9 with banda's.
    size_t column = 1;
    for (auto [problem, tests] : {std::pair{"medii", 3}, std::pair{"concurs", 3}, std::pair{"banda", 3}}) {
      std::string expected;
      for (int t = 0; t < tests; ++t) expected += cells[column++] + "\r\n";
      EXPECT_EQ(o.dir.read("rez/" + name + "/" + problem + "/PUNCTAJ.TXT"), expected) << name << problem;
    }
    EXPECT_NE(page.find("<tr data-contestant=\"" + name + "\">"), std::string::npos) << name;
    EXPECT_NE(page.find("<td class=\"total\">" + cells[13] + "</td></tr>"), std::string::npos) << name;
  }

  // ana's concurs writes another best split than the kit, and is right.
  std::string built = o.dir.file("ana_concurs");
  ASSERT_EQ(std::system(("g++ -O2 -o " + built + " " + o.dir.file("concurenti/ana/concurs.cpp")).c_str()), 0);
  // The program reads concurs.in from the folder it runs in, so the input is copied there before
  // the run.
  fs::copy_file(o.dir.file("probleme/concurs/1/concurs.in"), o.dir.file("concurs.in"));
  o.dir.run(built);
  // The output is brought to the references' CR LF line ends first, so that a difference lies in
  // the answer itself. As ana still has 5 on this test in the table, the grading cannot be a plain
  // comparison with the reference.
  EXPECT_NE(test::crlf(o.dir.read("concurs.out")), o.dir.read("probleme/concurs/1/1.OK"));
}

TEST(Evalueaza, TheOrganisersMistakesInAContestOfProblems) {
  trei_probleme o;
  fs::create_directories(o.dir.file("gol"));
  auto r = o.evalueaza({"grade", "gol", "concurenti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, 32), "evalueaza: no tests in gol: expe") << r.err;

  r = o.evalueaza({"grade", "probleme", "concurenti"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("probleme/medii/0/0.OK is missing"), std::string::npos) << r.err;

  // A problem without tests is left out, a file among the contestants' folders
  // too; the rest is graded.
  o.evalueaza({"references", "probleme"});
  // banda keeps one test folder with no input in it, so two warnings are due: the test is left
  // out, and then the problem, which has no tests any more.
  fs::remove_all(o.dir.file("probleme/banda"));
  fs::create_directories(o.dir.file("probleme/banda/1"));
  o.dir.write("concurenti/emil", "not a folder");
  r = o.evalueaza({"grade", "probleme", "concurenti", "-j", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("test 1 of banda has no banda.in: left out"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("problem banda has no tests: left out"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("concurenti/emil is a file, not a contestant's folder: emil is not graded"), std::string::npos)
      << r.err;
  // The first line names the problems and this second one the columns: with banda gone, only two
  // groups of tests are left before Total.
  EXPECT_EQ(split(r.out, '\n')[1], "Contestant  T0 T1 T2  Sum  T1 T2 T3  Sum  Total");
  // Two header lines and four contestants, so emil has no row.
  EXPECT_EQ(split(r.out, '\n').size(), 6u) << r.out;
}

}  // namespace

namespace {

// The browser to load the standings page in: $CHROMIUM, or chromium on PATH.
std::string chromium() {
  // The variable is used as it stands, without a look at the file. With neither it nor a chromium
  // on PATH the result is empty, and the page's test is skipped.
  if (const char* set = std::getenv("CHROMIUM")) return set;
  for (auto& dir : split(std::getenv("PATH") ? std::getenv("PATH") : "", ':'))
    if (!dir.empty() && access((dir + "/chromium").c_str(), X_OK) == 0) return dir + "/chromium";
  return "";
}

// Headless, with a fresh profile and nothing fetched from the network.
test::run_result in_browser(const test::scratch_dir& dir, std::vector<std::string> args) {
  // The profile lies in the test's scratch folder, so a run neither uses nor changes the user's
  // own. The caller's arguments go last, after these switches.
  std::vector<std::string> all = {"--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                                  "--disable-component-update", "--disable-sync", "--disable-quic",
                                  "--user-data-dir=" + dir.file("profile")};
  if (geteuid() == 0) all.push_back("--no-sandbox");  // Chromium's own sandbox refuses root
  all.insert(all.end(), args.begin(), args.end());
  return dir.run(chromium(), all);
}

TEST(StandingsPage, ABrowserShowsEveryContestantAndTotal) {
  if (chromium().empty()) GTEST_SKIP() << "no chromium on PATH (apt-get install chromium)";
  trei_probleme o;
  o.evalueaza({"references", "probleme"});
  ASSERT_EQ(o.evalueaza({"grade", "probleme", "concurenti", "--results", "rez"}).status, 0);
  std::string url = "file://" + o.dir.file("rez/index.html");
  auto r = in_browser(o.dir, {"--dump-dom", url});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& dom = r.out;
  size_t at = dom.find("<tbody>");
  ASSERT_NE(at, std::string::npos) << dom;
  for (auto [name, total] : {std::pair{"ana", "45"}, std::pair{"cristi", "30"}, std::pair{"dana", "30"},
                             std::pair{"bogdan", "15"}}) {
    // The search begins where the row before ended, so a contestant out of rank is not found. The
    // total is then looked for only up to this row's end, so another contestant's total cannot
    // match.
    size_t row = dom.find(std::string("<tr data-contestant=\"") + name + "\">", at);
    ASSERT_NE(row, std::string::npos) << name;
    size_t end = dom.find("</tr>", row);
    std::string cells = dom.substr(row, end - row);
    EXPECT_NE(cells.find(std::string("<td class=\"total\">") + total + "</td>"), std::string::npos) << cells;
    at = end;  // ranked: each row after the one before
  }
  EXPECT_NE(dom.find("class=\"cell compile\" title=\"eroare de compilare\""), std::string::npos);
  EXPECT_NE(dom.find("class=\"cell absent\" title=\"nepredat\""), std::string::npos);
  // It renders at a projector's width and at a phone's.
  for (std::string size : {"1920,1080", "390,844"}) {
    auto shot = in_browser(o.dir, {"--hide-scrollbars", "--window-size=" + size, "--screenshot=" + o.dir.file("p.png"), url});
    EXPECT_EQ(shot.status, 0) << shot.err;
    EXPECT_GT(fs::file_size(o.dir.file("p.png")), 10'000u) << size;
    // Were the first picture left in place, a second run that wrote none would still pass the size
    // check.
    fs::remove(o.dir.file("p.png"));
  }
  // Printed, it is one sheet per contestant, to hand out and sign.
  auto print = in_browser(o.dir, {"--no-pdf-header-footer", "--print-to-pdf=" + o.dir.file("p.pdf"), url});
  ASSERT_EQ(print.status, 0) << print.err;
  std::string pdf = o.dir.read("p.pdf");
  int pages = 0;
  // "/Type /Page" is 11 characters long and also begins "/Type /Pages", the node that groups the
  // pages. The character after the match tells them apart: an s adds 0, anything else adds 1. Four
  // contestants must give four pages.
  for (size_t at = 0; (at = pdf.find("/Type /Page", at)) != std::string::npos; at += 11) pages += pdf[at + 11] != 's';
  EXPECT_EQ(pages, 4);
  EXPECT_NE(dom.find("Semnatura concurentului"), std::string::npos);
}

}  // namespace
