#pragma once
// Reading a DOS text file the way the checker must: the file ends at its
// physical end or at a Ctrl-Z; a line ends at CR (one LF after it is part of
// the line end) and a lone LF is an ordinary character. Streams the file, so
// memory stays the same whatever its size.
#include <cstddef>
#include <string>

// An I/O failure that ends the checker's run; code is the error number.
struct io_fault {
  int code;
};

class text_file {
 public:
  text_file() = default;
  ~text_file() { close(); }
  text_file(const text_file&) = delete;
  text_file& operator=(const text_file&) = delete;

  bool open(const char* name);  // false with errno set; a directory fails (EISDIR)
  void open_stdin();
  void close();
  bool is_open() const { return fd_ >= 0; }

  bool eof();  // at the end, or before a Ctrl-Z
  // The next line, its first `longest` characters kept and the rest skipped.
  std::string read_line(size_t longest = 255);
  // Skips blanks and control characters (not a Ctrl-Z), then takes up to
  // `longest` characters above code 32; the rest of a longer token stays unread.
  std::string read_token(size_t longest);

 private:
  int peek();  // -1 at the physical end; a read error throws io_fault
  int fd_ = -1;
  bool owns_ = false;
  size_t pos_ = 0, len_ = 0;
  unsigned char buf_[1 << 16];
};
