#include "kit/text_mode.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kit {

bool on_standard_streams = false;

void append_crlf(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t done = ::write(fd, data.data(), data.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(done));
  }
  return true;
}

namespace {

int open_for_writing(const char* name, const char* mode) {
  if (on_standard_streams) return dup(STDOUT_FILENO);
  int flags = O_CREAT | (std::strchr(mode, '+') ? O_RDWR : O_WRONLY);
  flags |= mode[0] == 'a' ? O_APPEND : O_TRUNC;
  return ::open(name, flags | O_CLOEXEC, 0666);
}

// The file descriptor travels in the cookie pointer itself.
int cookie_fd(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

// A file's lines end in CR LF; on standard streams they stay LF.
void append_line_ends(std::string& out, std::string_view text) {
  if (on_standard_streams) out += text;
  else append_crlf(out, text);
}

ssize_t cookie_write(void* cookie, const char* buf, size_t size) {
  std::string out;
  append_line_ends(out, std::string_view(buf, size));
  return write_all(cookie_fd(cookie), out) ? static_cast<ssize_t>(size) : -1;
}

int cookie_close(void* cookie) { return ::close(cookie_fd(cookie)); }

}  // namespace

FILE* fopen_text(const char* name, const char* mode) {
  int fd = open_for_writing(name, mode);
  if (fd < 0) return nullptr;
  cookie_io_functions_t io = {nullptr, cookie_write, nullptr, cookie_close};
  FILE* file = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode, io);
  if (!file) {
    int err = errno;
    ::close(fd);
    errno = err;
  }
  return file;
}

crlf_filebuf::crlf_filebuf() { setp(area_, area_ + sizeof area_); }

crlf_filebuf::~crlf_filebuf() { close(); }

bool crlf_filebuf::open(const char* name) {
  fd_ = open_for_writing(name, "w");
  failed_ = fd_ < 0;
  error_ = failed_ ? errno : 0;
  return !failed_;
}

bool crlf_filebuf::flush_area() {
  std::string out;
  append_line_ends(out, std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())));
  setp(area_, area_ + sizeof area_);
  if (!failed_ && (fd_ < 0 || !write_all(fd_, out))) {
    failed_ = true;
    error_ = fd_ < 0 ? EBADF : errno;
  }
  return !failed_;
}

crlf_filebuf::int_type crlf_filebuf::overflow(int_type c) {
  if (!flush_area()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

int crlf_filebuf::sync() { return flush_area() ? 0 : -1; }

bool crlf_filebuf::close() {
  if (fd_ < 0) return false;
  bool ok = flush_area();
  if (::close(fd_) != 0 && ok) {
    ok = false;
    error_ = errno;
  }
  fd_ = -1;
  return ok;
}

text_ofstream::text_ofstream(const char* name) : std::ostream(&buf_) {
  if (!buf_.open(name)) setstate(failbit);
}

void text_ofstream::close() {
  if (!buf_.close()) setstate(failbit);
}

}  // namespace kit
