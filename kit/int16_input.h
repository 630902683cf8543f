#pragma once
// Checked reading of the whitespace-separated 16-bit integers of an input
// file, for the solvers that refuse bad input instead of reading past arrays.
// Every failure ends the run through kit::fail with a line that names the file.
#include <cstdint>
#include <cstdio>
#include <string>

namespace kit {

class int16_input {
 public:
  explicit int16_input(const char* name);  // fails when the file cannot be read
  ~int16_input();
  // The next number; `what` names it in the message ("the number of teams").
  int16_t next(const std::string& what);
  const char* name() const { return name_; }

 private:
  const char* name_;
  FILE* file_;
};

}  // namespace kit
