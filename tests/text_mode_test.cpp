// The text-mode output layer: "\n" reaches the file as CR LF, nothing else
// changes, each endl puts its line in the file, and failed writes are seen.
#include <gtest/gtest.h>

#include <cerrno>

#include "kit/text_mode.h"
#include "tests/scratch.h"

namespace {

// Exercises both text outputs, the FILE* of kit::fopen_text and kit::text_ofstream, by writing
// through them and comparing the raw bytes of the file. Each test has a scratch directory of its
// own, so no result depends on another test. Output may wait in a buffer, so a file is read back
// only after fclose, close or endl.
TEST(TextMode, FileHandleTurnsEveryLineFeedIntoCrLf) {
  test::scratch_dir dir;
  FILE* f = kit::fopen_text(dir.file("a.txt").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%d \n\nNU\n", 9);
  std::fputs("tail without line end", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(dir.read("a.txt"), "9 \r\n\r\nNU\r\ntail without line end");
}

TEST(TextMode, LongOutputCrossesBufferBoundaries) {
  test::scratch_dir dir;
  std::string text;
  // The digits take 18890 bytes and each number adds a blank and a line feed: 28890 in all, 33890
  // once every line feed has its carriage return.
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + " \n";
  FILE* f = kit::fopen_text(dir.file("big").c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  kit::text_ofstream g(dir.file("big2").c_str());
  g << text;
  g.close();
  EXPECT_EQ(dir.read("big"), test::crlf(text));
  EXPECT_EQ(dir.read("big2"), test::crlf(text));
}

TEST(TextMode, TruncatesAnExistingFileAndAppendsWithA) {
  test::scratch_dir dir;
  dir.write("x", "old contents, longer than the new\r\n");
  // The new line is 5 bytes, shorter than the old text, so without truncation the rest of the old
  // text would show.
  FILE* f = kit::fopen_text(dir.file("x").c_str(), "w");
  std::fputs("new\n", f);
  std::fclose(f);
  f = kit::fopen_text(dir.file("x").c_str(), "a");
  std::fputs("more\n", f);
  std::fclose(f);
  EXPECT_EQ(dir.read("x"), "new\r\nmore\r\n");
}

TEST(TextMode, EndlPutsTheFinishedLineInTheFile) {
  test::scratch_dir dir;
  kit::text_ofstream g(dir.file("s.txt").c_str());
  ASSERT_TRUE(g.is_open());
  g << 10 << ' ' << std::endl;
  EXPECT_EQ(dir.read("s.txt"), "10 \r\n");  // before any close
  g << "NU" << std::endl;
  g.close();
  EXPECT_TRUE(g.good());
  EXPECT_EQ(dir.read("s.txt"), "10 \r\nNU\r\n");
}

TEST(TextMode, OpenFailuresAndWriteFailuresAreReported) {
  test::scratch_dir dir;
  errno = 0;
  EXPECT_EQ(kit::fopen_text(dir.path().c_str(), "w"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  kit::text_ofstream bad(dir.path().c_str());
  EXPECT_FALSE(bad.is_open());
  EXPECT_TRUE(bad.fail());
  EXPECT_EQ(bad.error(), EISDIR);

  // /dev/full opens normally and refuses writes with ENOSPC. The short text waits in the buffer,
  // so fclose is where the failure shows.
  FILE* full = kit::fopen_text("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::fputs("x\n", full);
  EXPECT_NE(std::fclose(full), 0);
  kit::text_ofstream full_stream("/dev/full");
  full_stream << "x" << std::endl;
  EXPECT_TRUE(full_stream.bad());
  EXPECT_EQ(full_stream.error(), ENOSPC);
}

}  // namespace
