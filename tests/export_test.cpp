// evalueaza export end to end: the trees it writes for CMS and for the Kattis
// format, and the exported one-source programs built as a judge builds them
// and run as a judge runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/contest.h"

namespace {

namespace fs = std::filesystem;
using test::split;

// Binary mode hands the bytes over untouched, so a comparison also sees line ends. A file that
// cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Paths come back relative to the folder and in a set, so the order in which the disk lists them
// does not matter. Folders themselves are not listed: an empty one would go unnoticed, while an
// extra file breaks an equality check.
std::set<std::string> files_under(const std::string& folder) {
  std::set<std::string> found;
  for (auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) found.insert(fs::relative(entry.path(), folder).string());
  return found;
}

// The bundled three-problem contest, with a statement for concurs and banda.
struct trei_probleme {
  test::scratch_dir dir;
  trei_probleme() {
    fs::copy(std::string(KIT_SOURCE_DIR) + "/samples/trei_probleme/probleme", dir.file("probleme"),
             fs::copy_options::recursive);
    // medii is left without a statement, and the CMS test relies on that: it expects the "no
    // statement" message for medii and none for concurs.
    dir.write("probleme/concurs/statement.pdf", "%PDF-1.4 concurs\n");
    fs::create_directories(dir.file("probleme/banda/problem_statement"));
    dir.write("probleme/banda/problem_statement/problem.en.tex", "\\problemname{Banda}\nThe band.\n");
  }
  // The limits given here come back in the expected texts below: 2 as time_limit 2.0 and as the
  // .timelimit line, 128 as the memory of both formats. Change them together. Each problem's tree
  // lands in out/<problem>.
  test::run_result exported(const std::string& format) const {
    return test::run_evalueaza(dir, {"export", "--format", format, "probleme", "out", "--time", "2",
                                     "--memory", "128"});
  }
};

TEST(Export, CmsTasksHoldTheTestsTheReferencesAndTheStaticChecker) {
  trei_probleme o;
  auto r = o.exported("cms");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("medii: no statement"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("concurs: no statement"), std::string::npos) << r.err;
  for (std::string p : {"medii", "concurs", "banda"}) {
    std::set<std::string> expected = {"task.yaml", "check/checker"};
    // CMS numbers run from 0 for each problem, also for concurs and banda, whose Kattis folders
    // are t1 to t3. With i = 1 this adds input/input1.txt and output/output1.txt.
    for (int i = 0; i < 3; ++i) expected.insert({"input/input" + std::to_string(i) + ".txt",
                                                 "output/output" + std::to_string(i) + ".txt"});
    // banda's statement is TeX and not PDF, so its CMS folder is expected to hold no statement at
    // all.
    if (p == "concurs") expected.insert("statement/statement.pdf");
    EXPECT_EQ(files_under(o.dir.file("out/" + p)), expected) << p;
    // The checker must be the kit's own binary for that problem, byte for byte.
    EXPECT_EQ(o.dir.read("out/" + p + "/check/checker"), read_file(KIT_BIN_DIR "/cms_checker_" + p));
    EXPECT_TRUE(fs::status(o.dir.file("out/" + p + "/check/checker")).permissions() >= fs::perms::owner_exec);
  }
  // Compared as a whole, so a key that is added, dropped or moved fails as well.
  EXPECT_EQ(o.dir.read("out/medii/task.yaml"),
            "name: medii\ntitle: Medii\ninfile: medii.in\noutfile: medii.out\nprimary_language: ro\ntime_limit: 2.0\n"
            "memory_limit: 128\nn_input: 3\nscore_type: Sum\nscore_type_parameters: 5\ntoken_mode: disabled\n");
  EXPECT_EQ(o.dir.read("out/concurs/statement/statement.pdf"), "%PDF-1.4 concurs\n");
  // Tests in order, LF line ends; the averages references say their test first.
  EXPECT_EQ(o.dir.read("out/medii/input/input1.txt"), "9.5 10\n");
  EXPECT_EQ(o.dir.read("out/medii/output/output0.txt"), "#test 0\nNU\n");
  std::string output1 = o.dir.read("out/medii/output/output1.txt");
  // "#test 1\n" is 8 characters long, which is why the header is cut off with substr(8) further
  // down. A two-digit test number would need 9.
  EXPECT_EQ(output1.substr(0, 8), "#test 1\n");
  EXPECT_EQ(output1.find('\r'), std::string::npos);
  // The concurs reference has no header line, and the blanks before its line ends survive the
  // change from CR LF to LF.
  EXPECT_EQ(o.dir.read("out/concurs/output/output0.txt"), "16\n1 \n2 3 \n4 5 \n");
  // The header is not part of what a contestant must write.
  test::scratch_dir box;
  // The checker runs in a folder of its own and gets input, reference and contestant's output as
  // arguments, in that order.
  box.write("user_output.txt", output1.substr(8));
  r = box.run(o.dir.file("out/medii/check/checker"),
              {o.dir.file("out/medii/input/input1.txt"), o.dir.file("out/medii/output/output1.txt"), "user_output.txt"});
  // CMS reads the score as a fraction from standard output and the message from standard error, so
  // 1.0 stands for all of the test's 5 points.
  EXPECT_EQ(r.out, "1.0\n");
  EXPECT_EQ(r.err, "*** OK ***\n");
}

std::string flag_line(const std::string& testdata, const std::string& key) {
  for (auto& line : split(testdata, '\n'))
    if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
  return "<none>";
}

// Empty pieces are dropped, so repeated blanks never become empty arguments: "test 6" gives two
// words, an empty text none.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> all;
  for (auto& w : split(text, ' '))
    if (!w.empty()) all.push_back(w);
  return all;
}

class KattisPackage : public ::testing::TestWithParam<std::string> {};

// Built with problemtools' own C++ command line and run test by test as
// verifyproblem runs a package: the solver gets full points through the
// exported validator, every input passes the input validator.
TEST_P(KattisPackage, PassesAJudgesBuildAndRun) {
  const std::string p = GetParam();
  trei_probleme o;
  auto r = o.exported("kattis");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string pkg = o.dir.file("out/" + p);
  // The TeX statement is expected for all three problems, although the fixture supplies one for
  // banda only: the export has to write the others itself.
  std::set<std::string> expected = {"problem.yaml", ".timelimit", "problem_statement/problem.en.tex",
                                    "data/testdata.yaml", "data/secret/testdata.yaml",
                                    "input_validators/kit/input_validator.cpp",
                                    "output_validators/kit/kattis_checker_" + p + ".cpp",
                                    "submissions/accepted/" + p + ".cpp"};
  // Unlike the CMS tree, the package keeps the contest's own test numbers, and medii starts at 0.
  std::vector<std::string> digits = p == "medii" ? std::vector<std::string>{"0", "1", "2"}
                                                 : std::vector<std::string>{"1", "2", "3"};
  for (auto& d : digits)
    expected.insert({"data/secret/t" + d + "/t" + d + ".in", "data/secret/t" + d + "/t" + d + ".ans",
                     "data/secret/t" + d + "/testdata.yaml"});
  EXPECT_EQ(files_under(pkg), expected);
  EXPECT_EQ(o.dir.read("out/" + p + "/.timelimit"), "2\n");
  EXPECT_EQ(o.dir.read("out/" + p + "/problem.yaml"),
            "source: evalueaza export\nlicense: permission\nrights_owner: the contest's organisers\n"
            "type: scoring\nvalidation: custom score\ngrading:\n  show_test_data_groups: false\n"
            "limits:\n  memory: 128\n  output: 64\n");
  if (p == "banda") {
    EXPECT_EQ(o.dir.read("out/banda/problem_statement/problem.en.tex"), "\\problemname{Banda}\nThe band.\n");
  }

  // As a judge that compiles with an older standard than the kit's builds them (the kit's own build
  // compiles the same sources as C++20).
  auto build = [&](const std::string& source, const std::string& binary) {
    // The quotes keep paths with blanks whole in the shell. In a static link, parts of libpthread
    // reached only through weak symbols would be left out, hence --whole-archive.
    std::string command = "/usr/bin/g++ -g -O2 -std=gnu++17 -static -o '" + o.dir.file(binary) + "' '" + pkg + "/" +
                          source + "' -lrt -Wl,--whole-archive -lpthread -Wl,--no-whole-archive";
    // A failed ASSERT returns from the lambda alone: the failure is recorded and the test goes on.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  build("output_validators/kit/kattis_checker_" + p + ".cpp", "validator");
  build("input_validators/kit/input_validator.cpp", "input_validator");
  build("submissions/accepted/" + p + ".cpp", "solution");
  for (auto& d : digits) {
    SCOPED_TRACE("test " + d);
    std::string group = pkg + "/data/secret/t" + d, testdata = o.dir.read("out/" + p + "/data/secret/t" + d + "/testdata.yaml");
    // Each test is a group of its own worth 0 to 5. The grader sums the scores, and "continue"
    // lets the judge go on after a rejected test, so one wrong answer does not cost the later
    // points.
    EXPECT_EQ(flag_line(testdata, "grader_flags"), "always_accept sum");
    EXPECT_EQ(flag_line(testdata, "on_reject"), "continue");
    EXPECT_EQ(flag_line(testdata, "range"), "0 5");
    std::string input = o.dir.read("out/" + p + "/data/secret/t" + d + "/t" + d + ".in");
    EXPECT_EQ(input.find('\r'), std::string::npos);
    // A validator in this package format answers by exit status: 42 accepts, 43 rejects. The input
    // validator reads the test from standard input.
    EXPECT_EQ(o.dir.run(o.dir.file("input_validator"), words(flag_line(testdata, "input_validator_flags")), input).status, 42);

    auto output = o.dir.run(o.dir.file("solution"), {}, input);
    ASSERT_EQ(output.status, 0);
    // The exported solver must reproduce the stored answer exactly, reading standard input and
    // writing standard output.
    EXPECT_EQ(output.out, o.dir.read("out/" + p + "/data/secret/t" + d + "/t" + d + ".ans"));
    // Two runs per test: the solver's own output must be accepted and an empty one rejected.
    for (auto [sent, status] : {std::pair{output.out, 42}, std::pair{std::string(), 43}}) {
      // A fresh folder for each run, so that a score.txt from the accepted run cannot be taken for
      // the next one's.
      test::scratch_dir feedback;
      std::vector<std::string> args = {group + "/t" + d + ".in", group + "/t" + d + ".ans", feedback.path()};
      for (auto& flag : words(flag_line(testdata, "output_validator_flags"))) args.push_back(flag);
      auto v = o.dir.run(o.dir.file("validator"), args, sent);
      EXPECT_EQ(v.status, status) << v.err;
      if (status == 42) {
        EXPECT_EQ(feedback.read("score.txt"), "5\n");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Problems, KattisPackage, ::testing::Values("medii", "concurs", "banda"),
                         [](const auto& info) { return info.param; });

TEST(Export, TheAveragesContestAloneAndAFolderInUse) {
  test::contest c;
  auto r = c.evalueaza({"export", "--format", "kattis", "teste", "pachete"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(c.dir.file("pachete/medii/data/secret/t6/t6.ans")));
  // The answer has no "#test 6" line here; the number reaches the validator through its flags
  // instead, as the next check shows.
  EXPECT_EQ(c.dir.read("pachete/medii/data/secret/t6/t6.ans"), "NU\n");
  EXPECT_NE(c.dir.read("pachete/medii/data/secret/t6/testdata.yaml").find("output_validator_flags: test 6\n"),
            std::string::npos);

  // The first export has filled pachete, so this one must refuse it with status 1. An unknown
  // format is a usage error, status 2, and must not even create the folder.
  r = c.evalueaza({"export", "--format", "cms", "teste", "pachete"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pachete exists and is not an empty folder"), std::string::npos) << r.err;
  r = c.evalueaza({"export", "--format", "moodle", "teste", "alt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(c.dir.file("alt")));
}

}  // namespace
