#include "verificator/text_file.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "kit/exits.h"

namespace {
constexpr int ctrl_z = 26, cr = 13, lf = 10;
}

bool text_file::open(const char* name) {
  close();
  fd_ = kit::open_readable(name);
  owns_ = true;
  return fd_ >= 0;
}

void text_file::open_stdin() {
  close();
  fd_ = 0;
  owns_ = false;
}

void text_file::close() {
  if (fd_ >= 0 && owns_) ::close(fd_);
  fd_ = -1;
  pos_ = len_ = 0;
}

int text_file::peek() {
  if (pos_ == len_) {
    ssize_t got;
    do got = ::read(fd_, buf_, sizeof buf_);
    while (got < 0 && errno == EINTR);
    if (got < 0) throw io_fault{errno};
    pos_ = 0;
    len_ = static_cast<size_t>(got);
    if (len_ == 0) return -1;
  }
  return buf_[pos_];
}

bool text_file::eof() {
  int c = peek();
  return c < 0 || c == ctrl_z;
}

std::string text_file::read_line(size_t longest) {
  std::string line;
  while (peek() >= 0) {  // a buffer-full at a time, up to the line end
    const unsigned char* from = buf_ + pos_;
    const unsigned char* end = buf_ + len_;
    const unsigned char* stop = from;
    while (stop != end && *stop != cr && *stop != ctrl_z) ++stop;
    size_t kept = std::min(longest - line.size(), static_cast<size_t>(stop - from));
    line.append(reinterpret_cast<const char*>(from), kept);
    pos_ += static_cast<size_t>(stop - from);
    if (stop != end) break;
  }
  if (peek() == cr) {
    ++pos_;
    if (peek() == lf) ++pos_;
  }
  return line;
}

std::string text_file::read_token(size_t longest) {
  int c;
  while ((c = peek()) >= 0 && c <= ' ' && c != ctrl_z) ++pos_;
  std::string token;
  while (token.size() < longest && (c = peek()) > ' ') {
    token += static_cast<char>(c);
    ++pos_;
  }
  return token;
}
