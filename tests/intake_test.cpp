// tools/evalueaza on what organisers hand it: answers as programs on this
// platform write them, contestants' folders as they come from school
// machines, the organiser's own mistakes, and a kit kept in a private folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "tests/contest.h"

namespace {

namespace fs = std::filesystem;
using test::split;
using test::total_of;

// Turns a CR LF text into its LF form by dropping each CR.
std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A folder holding the three-problem sample contest's tests, with their references.
struct three_problems {
  test::scratch_dir dir;
  three_problems() {
    fs::copy(std::string(KIT_SOURCE_DIR) + "/samples/trei_probleme/probleme", dir.file("probleme"),
             fs::copy_options::recursive);
    fs::create_directories(dir.file("concurenti"));
    // Writes the d.OK files that reference() reads, so it has to run before any test asks for one.
    evalueaza({"references", "probleme"});
  }
  test::run_result evalueaza(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const {
    return test::run_evalueaza(dir, args, env);
  }
  // The names of a problem's test folders, sorted because a directory is listed in no fixed order.
  std::vector<std::string> tests(const std::string& problem) const {
    std::vector<std::string> found;
    for (auto& entry : fs::directory_iterator(dir.file("probleme/" + problem))) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  // A contestant whose program for `problem` writes answer(d) on test d, found by its input
  // (a script that starts processes of its own: --processes 4).
  template <typename Answer>
  void answers(const std::string& name, const std::string& problem, Answer answer) const {
    // The script reads its input without CR, LF and blanks and looks for the same text among the
    // case patterns: "9.5 10\r\n" becomes 9.510. An input that matches none writes no output file.
    std::string script = "#!/bin/sh\nin=$(tr -d '\\r\\n ' < " + problem + ".in)\ncase \"$in\" in\n";
    for (auto& d : tests(problem)) {
      std::string input = dir.read("probleme/" + problem + "/" + d + "/" + problem + ".in");
      // Must drop the same characters as the tr command above, or no pattern would match.
      std::erase_if(input, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
      // The quoted 'END' keeps the shell from expanding anything in the answer. Each answer must
      // end in a line feed, so that END stands on a line of its own.
      script += "'" + input + "') cat > " + problem + ".out <<'END'\n" + answer(d) + "END\n;;\n";
    }
    script += "esac\n";
    fs::create_directories(dir.file("concurenti/" + name));
    dir.write("concurenti/" + name + "/" + problem, script);
    // Without its execute bit a program is left out of the grading, as the NoExecuteBit case
    // shows.
    fs::permissions(dir.file("concurenti/" + name + "/" + problem), fs::perms::owner_all);
  }
  std::string reference(const std::string& problem, const std::string& d) const {
    return dir.read("probleme/" + problem + "/" + d + "/" + d + ".OK");
  }
};

TEST(Answers, WithLfLineEndsTheyGetThePointsOfTheirCrLfForm) {
  three_problems c;
  for (std::string form : {"crlf", "lf"}) {
    // Turns an answer into the form of the current round. Both forms are made from the same text,
    // so line ends are the one difference between the two contestants of a kind.
    auto as = [&](std::string text) { return form == "lf" ? without_cr(text) : text; };
    for (std::string problem : {"medii", "concurs", "banda"}) {
      c.answers("right_" + form, problem, [&](const std::string& d) { return as(c.reference(problem, d)); });
      // Half of each reference: fewer averages (points in proportion), a team split or count cut short.
      c.answers("half_" + form, problem, [&](const std::string& d) {
        std::string r = c.reference(problem, d);
        auto lines = split(r, '\n');
        std::string half;
        // Rounds up, so 5 pieces keep 3 and a single one stays whole. split() took the line feed
        // away and it is put back; a CR is still part of the piece.
        for (size_t i = 0; i < (lines.size() + 1) / 2; ++i) half += lines[i] + "\n";
        // Test 1 stays complete, which gives the half contestants points that the wrong ones lack,
        // while the cut answers keep them below the full score.
        return as(d == "1" ? r : half);
      });
      c.answers("wrong_" + form, problem, [&](const std::string&) { return as("9 9 9 \r\n"); });
    }
  }
  // Four processes, because the shell script starts tr and cat beside itself.
  auto r = c.evalueaza({"grade", "probleme", "concurenti", "--verdicts", "--processes", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::string kind : {"right", "half", "wrong"})
    EXPECT_EQ(total_of(r.out, kind + "_lf"), total_of(r.out, kind + "_crlf")) << kind << "\n" << r.out;
  // Full marks: 3 problems with 3 tests of 5 points each.
  EXPECT_EQ(total_of(r.out, "right_lf"), 45) << r.out;
  EXPECT_GT(total_of(r.out, "half_lf"), total_of(r.out, "wrong_lf")) << r.out;
  EXPECT_LT(total_of(r.out, "half_lf"), 45) << r.out;
}

// One contestant's folder and what the grading must make of it. The first characters of the bytes
// select how a file is made: "@right" copies the sample source, "->" makes a link, "#" a script
// with its execute bit, and "!" is dropped and leaves the file without that bit.
struct folder_case {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // name in the contestant's folder, bytes ("" for a
                                                           // folder, "->x" for a link to x)
  std::string said;    // a line of the summary, or "" for none about it
  int points;          // on the averages problem
  std::string verdict;  // how its first test's verdict starts, after "medii test 0: "
};
// GoogleTest finds this by argument type and names the case by its label instead of dumping its
// bytes.
void PrintTo(const folder_case& f, std::ostream* os) { *os << f.label; }

const std::string right_c = "@right";  // the sample contestant's right averages source
// x is not declared, so this never compiles.
const std::string wrong_c = "int main(void) { return x; }\n";
// Answers NU whatever the input is. That is right on the first of the three averages tests, which
// makes 5 points of 15.
const std::string script = "#!/bin/sh\nprintf 'NU\\r\\n' > medii.out\n";

// Copies the three strings above, and objects in one source file are initialised from top to
// bottom, so the table has to stay below them.
const folder_case folders[] = {
    {"UpperCaseCpp", {{"MEDII.CPP", right_c}}, "", 15, "*** OK ***"},
    {"MixedCaseC", {{"Medii.c", right_c}}, "", 15, "*** OK ***"},
    {"CcSuffix", {{"medii.cc", right_c}}, "", 15, "*** OK ***"},
    {"CxxSuffix", {{"medii.CXX", right_c}}, "", 15, "*** OK ***"},
    {"UpperCaseProgram", {{"MEDII", script}}, "", 5, "*** OK ***"},
    {"ASymbolicLink", {{"medii.c", "->../../elsewhere.c"}},
     "left out: concurenti/x/medii.c: a symbolic link (never followed)", 0, "not handed in"},
    {"TwoCandidates", {{"medii.c", right_c}, {"medii.cpp", right_c}},
     "left out: concurenti/x/medii.c and concurenti/x/medii.cpp: two files for medii: neither is graded", 0,
     "two files handed in (medii.c, medii.cpp)"},
    {"AnUnknownFile", {{"medii.rb", "puts 'NU'\n"}}, "left out: concurenti/x/medii.rb: a file of no known kind", 0,
     "not handed in"},
    {"APythonSource", {{"Medii.py", "open('medii.out', 'w').write('NU\\r\\n')\n"}}, "", 5, "*** OK ***"},
    // Its public class, not its file's name, names a Java program.
    {"AJavaSource", {{"medii.java", "public class Solutie { public static void main(String[] a) throws Exception {\n"
                                    "  java.nio.file.Files.writeString(java.nio.file.Path.of(\"medii.out\"), \"NU\\r\\n\"); } }\n"}},
     "", 5, "*** OK ***"},
    {"NoExecuteBit", {{"medii", "!" + script}},
     "left out: concurenti/x/medii: a program without its execute bit (chmod +x)", 0, "not handed in"},
    {"AnEmptyFolder", {}, "left out: concurenti/x: an empty folder", 0, "not handed in"},
    {"ACompileErrorNamesTheFile", {{"Medii.c", wrong_c}}, "", 0, "compile error"},
};

class ContestantFolder : public ::testing::TestWithParam<folder_case> {};

TEST_P(ContestantFolder, IsTakenAsItComesOrLeftOutWithTheReason) {
  const folder_case& f = GetParam();
  three_problems c;
  // With the averages problem alone the full score is 15, and the summary has just medii to name.
  fs::remove_all(c.dir.file("probleme/concurs"));
  fs::remove_all(c.dir.file("probleme/banda"));
  fs::create_directories(c.dir.file("concurenti/x"));
  fs::create_directories(c.dir.file("concurenti/.git/objects"));  // hidden: no contestant
  // The target of the symbolic link does not compile. Were the link followed, the verdict would be
  // a compile error and not "not handed in".
  c.dir.write("elsewhere.c", wrong_c);
  for (auto& [name, bytes] : f.files) {
    std::string path = c.dir.file("concurenti/x/" + name);
    // The mark is cut off and the rest becomes a link relative to its own folder:
    // ../../elsewhere.c leads from concurenti/x back to the scratch folder.
    if (bytes.rfind("->", 0) == 0) {
      fs::create_symlink(bytes.substr(2), path);
    } else if (bytes == right_c) {
      fs::copy_file(std::string(KIT_SOURCE_DIR) + "/samples/trei_probleme/concurenti/ana/medii.c", path);
    } else {
      c.dir.write("concurenti/x/" + name, bytes[0] == '!' ? bytes.substr(1) : bytes);
      // Looks at the bytes as the table has them, so the script marked "!" begins with another
      // character and gets no execute bit.
      if (bytes[0] == '#') fs::permissions(path, fs::perms::owner_all);
    }
  }
  auto r = c.evalueaza({"grade", "probleme", "concurenti", "--verdicts"});
  // A file that cannot be graded costs its contestant points but must not make the whole grading
  // fail.
  ASSERT_EQ(r.status, 0) << r.err;
  // "Traceback" is how Python reports an exception that nothing caught; the organiser should see a
  // plain message.
  EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
  if (!f.said.empty()) {
    EXPECT_NE(r.err.find("evalueaza: " + f.said), std::string::npos) << r.err;
  }
  // The hidden .git folder must be neither counted as a contestant nor mentioned.
  EXPECT_NE(r.err.find("evalueaza: 1 contestant in concurenti; handed in: medii "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".git"), std::string::npos) << r.err;
  EXPECT_EQ(total_of(r.out, "x"), f.points) << r.out;
  EXPECT_NE(r.out.find("medii test 0: " + f.verdict), std::string::npos) << r.out;
  if (std::string(f.label) == "ACompileErrorNamesTheFile") {
    std::string messages = c.dir.read("rezultate/x/medii.compilator.txt");
    // The compiler's messages must name the file as the contestant handed it in, capital letter
    // included. They are read from rezultate, where results go when no --results is given.
    EXPECT_NE(messages.find("Medii.c:1:"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("sursa"), std::string::npos) << messages;
  }
}

// The labels become test names, so they may hold only letters and digits, and each must be
// different.
INSTANTIATE_TEST_SUITE_P(AsTheyCome, ContestantFolder, ::testing::ValuesIn(folders),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ContestFolder, AFolderThatIsNoProblemIsSaid) {
  three_problems c;
  // Problem folders are matched with their case, unlike contestants' files, where MEDII.CPP is
  // accepted. The remaining problems are still graded, hence status 0.
  fs::rename(c.dir.file("probleme/concurs"), c.dir.file("probleme/Concurs"));
  fs::create_directories(c.dir.file("probleme/.svn"));
  auto r = c.evalueaza({"grade", "probleme", "concurenti"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("evalueaza: left out: probleme/Concurs: not a problem of the kit"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find(".svn"), std::string::npos) << r.err;
}

// A wrong call of grade and the words its message must contain. The names fisier, fara_ok, gresit
// and plin are made by the test body; nicaieri and nimeni are not made, which is their point.
struct mistake {
  const char* label;
  std::vector<std::string> args;  // after "grade"
  std::string said;               // in the last line
  bool needs_root = false;        // to make a full disk
};
void PrintTo(const mistake& m, std::ostream* os) { *os << m.label; }

// /proc/version is a plain file, so nothing can be created beneath it, not even by root.
const mistake mistakes[] = {
    {"NoContestFolder", {"nicaieri", "concurenti"}, "tests folder nicaieri not found"},
    {"NoContestantsFolder", {"probleme", "nimeni"}, "contestants folder nimeni not found"},
    {"ResultsAreAFile", {"probleme", "concurenti", "--results", "fisier"}, "fisier"},
    {"ResultsCannotBeMade", {"probleme", "concurenti", "--results", "/proc/version/rez"}, "/proc/version"},
    {"CsvCannotBeWritten", {"probleme", "concurenti", "--csv", "/proc/version/r.csv"}, "/proc/version"},
    {"NoReference", {"fara_ok", "concurenti"}, "is missing: run 'evalueaza references fara_ok' first"},
    {"NegativeMemory", {"probleme", "concurenti", "--memory", "-5"}, "--memory: -5: it must be a number from 0"},
    {"AbsurdTime", {"probleme", "concurenti", "--time", "1e9"}, "--time: 1e9: it must be a number above 0"},
    {"NoJobs", {"probleme", "concurenti", "-j", "0"}, "-j/--jobs: 0: it must be a number above 0"},
    {"AnUnknownOption", {"probleme", "concurenti", "--timp", "2"}, "unrecognized arguments: --timp 2"},
    {"OnlyAMistypedProblem", {"gresit", "concurenti"}, "no tests in gresit"},
    {"AgainForNobody", {"probleme", "concurenti", "--again", "nimeni"}, "--again: no contestant nimeni"},
    {"TheDiskFills", {"probleme", "concurenti", "--results", "plin"}, "full", true},
};

class Organiser : public ::testing::TestWithParam<mistake> {};

TEST_P(Organiser, AMistakeIsOneLineAndAFailure) {
  const mistake& m = GetParam();
  // Skips before anything is made or mounted.
  if (m.needs_root && geteuid() != 0) GTEST_SKIP() << "a small file system to fill needs root";
  three_problems c;
  // One contestant with right answers, so that the grading has somebody to work on when it gets
  // that far.
  c.answers("a", "medii", [&](const std::string& d) { return c.reference("medii", d); });
  c.dir.write("fisier", "");
  fs::copy(c.dir.file("probleme"), c.dir.file("fara_ok"), fs::copy_options::recursive);
  // One missing reference out of nine must be enough to stop the grading.
  fs::remove(c.dir.file("fara_ok/banda/2/2.OK"));
  // Only a miswritten problem name inside, so this contest folder holds no tests to grade.
  fs::create_directories(c.dir.file("gresit/Medii/1"));
  bool mounted = false;
  if (m.needs_root) {
    // Room for the store, not for the answers: 2 MB of them a test.
    fs::create_directories(c.dir.file("plin"));
    mounted = mount("tmpfs", c.dir.file("plin").c_str(), "tmpfs", 0, "size=1m") == 0;
    ASSERT_TRUE(mounted);
    c.answers("b", "banda", [](const std::string& d) {  // digits no compression shrinks much
      std::string noise;
      // The seed is the test's digit, so each test gets other noise. The digit is taken from bit
      // 16 upwards, as the low bits of such a generator repeat after a few steps. A random digit
      // carries about 3.3 bits, so 2 MB shrink to some 0.8 MB at best, and three tests overfill
      // the 1 MB disk.
      for (unsigned x = static_cast<unsigned>(d[0]); noise.size() < (2u << 20);) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>('0' + (x >> 16) % 10);
        // A break after 99 digits makes lines of 100 bytes.
        if (noise.size() % 100 == 99) noise += '\n';
      }
      // The loop stops in the middle of a line; the line feed closes it, as the script's END
      // needs.
      return noise + "\n";
    });
  }
  std::vector<std::string> args = {"grade"};
  args.insert(args.end(), m.args.begin(), m.args.end());
  args.insert(args.end(), {"--output", "4", "--processes", "4"});
  auto r = c.evalueaza(args, {"TMPDIR=" + c.dir.file("tmp")});
  // Detached before the checks: an ASSERT that failed earlier would leave the file system mounted
  // inside the scratch folder. MNT_DETACH works even while something still uses it.
  if (mounted) umount2(c.dir.file("plin").c_str(), MNT_DETACH);
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
  auto lines = split(r.err, '\n');
  ASSERT_FALSE(lines.empty());
  // Only the last line has to be the message, since usage text may come before it when an option
  // is wrong.
  EXPECT_EQ(lines.back().rfind("evalueaza", 0), 0u) << r.err;
  EXPECT_NE(lines.back().find(m.said), std::string::npos) << r.err;
  // The temporary folder may never have been made, if the mistake was found early; if it exists,
  // it must be empty.
  EXPECT_TRUE(!fs::exists(c.dir.file("tmp")) || fs::is_empty(c.dir.file("tmp")));
}

INSTANTIATE_TEST_SUITE_P(Mistakes, Organiser, ::testing::ValuesIn(mistakes),
                         [](const auto& info) { return std::string(info.param.label); });

// The kit, the contest, the results and the temporary folder all under a
// folder of mode 0700, as in a clone under /root: as root, the slots' users
// reach nothing of it by path, and grade all the same, in a sandbox or not.
TEST(PrivateFolders, AGradingWorksFromThemAndLeavesNothingBehind) {
  three_problems c;
  // The condition the whole test rests on: if others could enter the scratch folder, a passing
  // grading would prove nothing.
  ASSERT_EQ(fs::status(c.dir.path()).permissions() & fs::perms::all, fs::perms::owner_all);
  std::string kit = c.dir.file("kit");
  fs::create_directories(kit);
  for (auto& entry : fs::directory_iterator(KIT_BIN_DIR))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), kit + "/" + entry.path().filename().string());
  fs::create_directories(c.dir.file("tmp"));
  // concurenti exists already, made by the fixture, so the sample contestants are copied into it.
  fs::copy(std::string(KIT_SOURCE_DIR) + "/samples/trei_probleme/concurenti", c.dir.file("concurenti"),
           fs::copy_options::recursive);
  // KIT_BIN points the grading at the copied programs, and TMPDIR puts its temporary files where
  // leftovers can be seen.
  std::vector<std::string> env = {"KIT_BIN=" + kit, "TMPDIR=" + c.dir.file("tmp")};
  auto confined = c.evalueaza({"grade", "probleme", "concurenti", "--results", "r1"}, env);
  ASSERT_EQ(confined.status, 0) << confined.err;
  EXPECT_EQ(total_of(confined.out, "ana"), 45) << confined.out;
  EXPECT_TRUE(fs::is_empty(c.dir.file("tmp")));
  // A results folder of its own keeps the second grading apart from the first.
  auto unconfined = c.evalueaza({"grade", "probleme", "concurenti", "--results", "r2", "--no-sandbox"}, env);
  ASSERT_EQ(unconfined.status, 0) << unconfined.err;
  // The sandbox may not change a single character of the results.
  EXPECT_EQ(unconfined.out, confined.out);
  EXPECT_TRUE(fs::is_empty(c.dir.file("tmp")));
}

}  // namespace
