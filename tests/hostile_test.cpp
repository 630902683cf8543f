// Input no contestant or organiser should send, and files that cannot be
// written: a verdict by the rules or a clear error, never a crash, never lost
// data, and the checker's memory independent of the answer's size.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/scratch.h"

namespace {

// What the checker prints first for contestant ana on test 3. The expected outputs below are this
// text followed by the points and the verdict, or by a runtime error.
const std::string header = "CONCURENT: ana\nTESTUL 3 --> ";

// A checker directory for test 3 with medii.in 9.5 10 and its real 18-line answer as 3.OK.
void prepare(const test::scratch_dir& dir) {
  dir.write("medii.in", "9.5 10\r\n");
  // The solver reads medii.in and writes medii.out, which the next step renames to the reference.
  // No medii.out is left, so each test must write its own answer before it starts the checker.
  dir.run("medii");
  std::filesystem::rename(dir.file("medii.out"), dir.file("3.OK"));
}

#ifdef KIT_SANITIZED
const bool sanitized = true;
#else
const bool sanitized = false;
#endif

TEST(HostileAnswer, HundredMegabytesInTenMillionLinesStreamInLittleMemory) {
  test::scratch_dir dir;
  prepare(dir);
  {
    // The inner block matters: at its end the stream is flushed and closed, so the checker finds
    // the whole answer on disk.
    std::string block;
    for (int i = 0; i < 100000; ++i) block += "9 9 10 \r\n";
    std::ofstream out(dir.file("medii.out"), std::ios::binary);
    for (int i = 0; i < 100; ++i) out << block;  // 10,000,000 lines, 90 MB
    out << std::string(10'000'000, '9');  // and 10 MB more, unfinished
  }
  long peak_kb;
  auto start = std::chrono::steady_clock::now();
  // The clock starts after the file is written, so the time is that of the checker's run.
  auto r = dir.run_measured("verificator", {"3", "ana"}, peak_kb);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Repeated good lines alone are judged as duplicates, as the next test shows. Here a wrong line
  // at the very end still decides, so the checker has to read everything.
  EXPECT_EQ(r.out, header + "0 Medie gresita\n");  // the last, 10-MB line is wrong
  std::printf("100 MB answer: %.2f s, peak memory %ld kB\n", seconds, peak_kb);
  if (!sanitized) {  // the sanitizers' own shadow memory is not the checker's
    // 16 MB against an answer of 100 MB: a checker that loaded the file whole could not pass.
    EXPECT_LT(peak_kb, 16 * 1024);
    EXPECT_LT(seconds, 10.0);
  }
}

TEST(HostileAnswer, TooManyGoodLinesAreDuplicates) {
  test::scratch_dir dir;
  prepare(dir);
  std::string block;
  // The same correct line a million times, where the reference has 18 lines. Each average is
  // right, so the verdict must name the duplicates.
  for (int i = 0; i < 1'000'000; ++i) block += "9 9 10 \r\n";
  dir.write("medii.out", block);
  EXPECT_EQ(dir.run("verificator", {"3", "ana"}).out, header + "0 Solutii duble\n");
}

TEST(HostileAnswer, OneLineOfTenMillionCharactersKeepsItsFirst255) {
  test::scratch_dir dir;
  prepare(dir);
  std::string line;
  // 30 times 7 characters are 210, and 5 times 9 are 45, together 255: the x's begin right after
  // the part that is kept. What is left is one good line, fewer than the reference has.
  for (int i = 0; i < 30; ++i) line += "9 9 10 ";
  for (int i = 0; i < 5; ++i) line += "$09 9 10 ";  // 255 characters
  dir.write("medii.out", line + std::string(10'000'000, 'x'));
  long peak_kb;
  auto r = dir.run_measured("verificator", {"3", "ana"}, peak_kb);
  EXPECT_EQ(r.out, header + "0 Solutii mai putine\n");
  if (!sanitized) {
    EXPECT_LT(peak_kb, 16 * 1024);
  }
}

TEST(HostileAnswer, BinaryBytesAreNoGrades) {
  test::scratch_dir dir;
  prepare(dir);
  std::string answer = dir.read("3.OK");
  std::string with_nul = "9 9 10 \r\n";
  // The length is given because the text holds a NUL byte: built from the literal alone, the
  // string would end after "9".
  with_nul += std::string("9\0 9 10 \r\n", 10);
  // The lines around the NUL line are good ones, so it alone makes the answer wrong.
  dir.write("medii.out", with_nul + answer);
  EXPECT_EQ(dir.run("verificator", {"3", "ana"}).out, header + "0 Medie gresita\n");
  std::string noise;
  // 7919 is odd, so each run of 256 steps yields all 256 byte values, NUL, CR and LF among them.
  // The noise is the same on each run, and unsigned wrap-around does no harm, as 256 divides the
  // range.
  for (unsigned i = 0; i < 1u << 20; ++i) noise += static_cast<char>(i * 7919u % 256);
  dir.write("medii.out", noise);
  auto r = dir.run("verificator", {"3", "ana"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, header + "0 Medie gresita\n");
}

TEST(HostileInput, HugeInputFilesForEverySolver) {
  test::scratch_dir dir;
  std::string blanks(50'000'000, ' ');
  // 50 MB of blanks on either side of the numbers must change neither the answer nor the status.
  dir.write("concurs.in", blanks + "4 2\r\n5 3 4 2" + blanks);
  EXPECT_EQ(dir.run("concurs").status, 0);
  EXPECT_EQ(dir.read("concurs.out"), "0\r\n1 4 \r\n2 3 \r\n");
  // One word of 50 million digits follows the numbers and must not disturb the answer.
  dir.write("banda.in", "4 10 7 7 3 3 " + std::string(50'000'000, '7'));
  EXPECT_EQ(dir.run("banda").status, 0);
  EXPECT_EQ(dir.read("banda.out"), "2\r\n");
  dir.write("medii.in", blanks + "10 10 " + blanks);
  for (const char* solver : {"medii", "noteflux", "notesuma"}) {
    EXPECT_EQ(dir.run(solver).status, 0) << solver;
    // Ten characters are compared: the first line up to and including its CR.
    EXPECT_EQ(dir.read("medii.out").substr(0, 10), "10 10 10 \r") << solver;
  }
  // Here the checker itself meets the 50 MB of blanks, as it reads medii.in too. The solver's
  // output serves both as reference and as answer, hence full points.
  dir.write("medii.in", "9.5 10" + blanks);
  dir.run("medii");
  dir.write("3.OK", dir.read("medii.out"));
  EXPECT_EQ(dir.run("verificator", {"3", "ana"}).out, header + "5 *** OK ***\n");
}

// Permissions do not hold root back: as root the programs run as nobody.
test::run_result run_unprivileged(const test::scratch_dir& dir, const std::string& program) {
  if (geteuid() != 0) return dir.run(program);
  // The program then counts as "others" for files that root made, so the tests below set the bits
  // for others beside those of the owner.
  return dir.run("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                      test::program_path(program)});
}

TEST(HostileInput, UnreadableInputAndUnwritableOutput) {
  namespace fs = std::filesystem;
  test::scratch_dir dir;
  // The scratch folder is opened to everyone first, or the unprivileged program could not work in
  // it at all.
  fs::permissions(dir.path(), fs::perms::all);
  dir.write("concurs.in", "3 2 1 2 3");
  fs::permissions(dir.file("concurs.in"), fs::perms::none);
  auto r = run_unprivileged(dir, "concurs");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "concurs: concurs.in: cannot read: Permission denied\n");
  fs::permissions(dir.file("concurs.in"), fs::perms::owner_read | fs::perms::others_read);
  dir.write("concurs.out", "old\r\n");
  fs::permissions(dir.file("concurs.out"), fs::perms::owner_read | fs::perms::others_read);
  r = run_unprivileged(dir, "concurs");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "concurs: concurs.out: cannot create: Permission denied\n");
  // The old output must survive: a failed create may not empty the file first.
  EXPECT_EQ(dir.read("concurs.out"), "old\r\n");

  dir.write("medii.in", "10 10");
  fs::permissions(dir.file("medii.in"), fs::perms::all);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (const char* solver : {"medii", "noteflux", "notesuma"}) {
    r = run_unprivileged(dir, solver);
    EXPECT_EQ(r.status, 1) << solver;
    EXPECT_EQ(r.err, std::string(solver) + ": medii.out: cannot create: Permission denied\n");
  }
  fs::permissions(dir.file("medii.in"), fs::perms::none);  // unreadable: answered as empty
  // With the folder writable again only the input is at fault. medii reports it and still ends
  // with status 0, where concurs stops with 1.
  fs::permissions(dir.path(), fs::perms::all);
  r = run_unprivileged(dir, "medii");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("medii.in: cannot read (Permission denied)"), std::string::npos) << r.err;
}

TEST(HostileInput, DirectoriesInPlaceOfInputFiles) {
  test::scratch_dir dir;
  // Linux opens a directory for reading without complaint and fails at the first read, so the
  // error has to be caught there. No output file may be left behind.
  std::filesystem::create_directory(dir.file("banda.in"));
  auto r = dir.run("banda");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "banda: banda.in: cannot read: Is a directory\n");
  EXPECT_FALSE(dir.exists("banda.out"));
  // For the checker a directory is no file: runtime error 21 (EISDIR).
  dir.write("medii.out", "9 9 10 \r\n");
  std::filesystem::create_directory(dir.file("medii.in"));
  r = dir.run("verificator", {"3", "ana"});
  EXPECT_EQ(r.out, header + "Runtime error 021 at 0000:0000.\n");
  EXPECT_EQ(r.status, 21);
}

// A write cut short by the file-size limit is taken back: the score file never
// holds half a line.
TEST(HostileScoreFile, AWriteCutShortIsTakenBack) {
  test::scratch_dir dir;
  prepare(dir);
  dir.write("medii.out", dir.read("3.OK"));
  // bash counts ulimit -f in blocks of 1024 bytes, so after these 1023 just one more byte fits and
  // the appended line is cut short.
  std::string old(1023, '7');
  dir.write("PUNCTAJ.TXT", old);
  // A signal ignored by the shell stays ignored across exec: the write then fails with an error,
  // where SIGXFSZ would have killed the checker. exec also makes the exit status the checker's
  // own.
  auto r = dir.run("/bin/bash", {"-c", "ulimit -f 1; trap '' XFSZ; exec " +
                                           test::program_path("verificator") + " 3 ana"});
  // The verdict is printed before the score is stored, so the contestant's result is still seen
  // when the write fails.
  EXPECT_EQ(r.out, header + "5 *** OK ***\nRuntime error 101 at 0000:0000.\n");
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(dir.read("PUNCTAJ.TXT"), old);
}

}  // namespace
