#include "verificator/raspuns.h"

#include "kit/exits.h"

#include <unistd.h>

raspuns::~raspuns() { close(); }

bool raspuns::open(const char* name) {
  close();
  fd_ = kit::open_readable(name);
  pos_ = len_ = 0;
  return fd_ >= 0;
}

void raspuns::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int raspuns::next() {
  if (pos_ == len_) {
    ssize_t got = fd_ < 0 ? 0 : ::read(fd_, buf_, sizeof buf_);
    if (got <= 0) return -1;  // an answer that cannot be read further ends there
    pos_ = 0;
    len_ = static_cast<size_t>(got);
  }
  return buf_[pos_++];
}

bool raspuns::restul_gol() {
  while (linie())
    if (!goala()) return false;
  return true;
}

bool raspuns::linie() {
  cate = 0;
  curata = true;
  prea_multe = false;
  int c = next();
  if (c < 0) return false;
  constexpr int64_t cap = 1'000'000'000'000;
  int64_t value = 0;
  int sign = 0;      // 0: not inside a number; else its sign
  bool digits = false;
  auto end_number = [&] {
    if (sign == 0) return;
    if (!digits) curata = false;  // a sign alone
    else if (cate < max_numere) numar[cate++] = sign * value;
    else prea_multe = true;
    sign = 0;
    digits = false;
    value = 0;
  };
  for (; c >= 0 && c != '\n'; c = next()) {
    if (c == ' ' || c == '\t' || c == '\r') {
      end_number();
    } else if (c >= '0' && c <= '9') {
      if (sign == 0) sign = 1;
      digits = true;
      value = value >= cap ? cap : value * 10 + (c - '0');
    } else if ((c == '-' || c == '+') && sign == 0) {
      sign = c == '-' ? -1 : 1;
    } else {
      end_number();
      curata = false;
    }
  }
  end_number();
  return true;
}
