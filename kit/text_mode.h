#pragma once
// Text-mode output. The kit's files are DOS text files: every line ends in
// CR LF. Programs keep writing "\n" through FILE* or an ostream; this layer is
// the one place where "\n" becomes CR LF on its way to the file.
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace kit {

// Set before main by standard_streams.cpp, in a solver built for judges that
// pipe the streams: its input file is then standard input, its output file
// standard output, and lines end in LF there.
extern bool on_standard_streams;

// Appends text to out with every "\n" turned into CR LF.
void append_crlf(std::string& out, std::string_view text);

// Writes all of data to fd, retrying short writes; false with errno set on failure.
bool write_all(int fd, std::string_view data);

// Opens a file for writing as fopen does with mode "w", "w+" or "a", in text mode.
// nullptr with errno set when the file cannot be opened or created.
FILE* fopen_text(const char* name, const char* mode);

// The stream buffer under text_ofstream: buffers, turns "\n" into CR LF on flush.
class crlf_filebuf : public std::streambuf {
 public:
  crlf_filebuf();
  ~crlf_filebuf() override;
  bool open(const char* name);  // creates or truncates
  bool close();                 // false when a write or the close failed
  bool is_open() const { return fd_ >= 0; }
  int error() const { return error_; }  // errno of the last failure, 0 if none

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool flush_area();
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  char area_[4096];
};

// An output file stream in text mode (created or truncated), for the programs
// written with << and endl; endl flushes the finished line to the file.
class text_ofstream : public std::ostream {
 public:
  explicit text_ofstream(const char* name);
  bool is_open() const { return buf_.is_open(); }
  int error() const { return buf_.error(); }  // why opening or writing failed
  void close();

 private:
  crlf_filebuf buf_;
};

}  // namespace kit
