#pragma once
// A contestant's answer to the team or band problem, line by line, as numbers.
// Lines end at LF, or at the end of the file; a CR before the LF, blanks and
// tabs separate numbers like blanks. The file is streamed and a line keeps at
// most a few numbers, so memory stays small whatever the answer holds.
#include <cstddef>
#include <cstdint>

class raspuns {
 public:
  static constexpr int max_numere = 16;  // more on one line: prea_multe

  raspuns() = default;
  ~raspuns();
  raspuns(const raspuns&) = delete;
  raspuns& operator=(const raspuns&) = delete;

  bool open(const char* name);  // false when it cannot be opened, or is a directory
  void close();

  // Reads the next line; false at the end of the file.
  bool linie();
  // Reads the next line: true when it holds one number and nothing else.
  bool un_numar() { return linie() && curata && cate == 1 && !prea_multe; }
  // Reads to the end: true when every line left is blank.
  bool restul_gol();
  bool goala() const { return cate == 0 && curata; }  // nothing but blanks
  bool curata = true;       // only numbers and blanks
  bool prea_multe = false;  // more than max_numere numbers
  int cate = 0;             // numbers kept
  int64_t numar[max_numere];  // each capped at +-10^12, far outside any limit

 private:
  int next();  // the next byte, or -1 at the end; a read error ends the answer
  int fd_ = -1;
  size_t pos_ = 0, len_ = 0;
  unsigned char buf_[1 << 16];
};
