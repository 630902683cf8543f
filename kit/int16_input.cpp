#include "kit/int16_input.h"

#include <cctype>
#include <cerrno>

#include "kit/exits.h"

namespace kit {

int16_input::int16_input(const char* name) : name_(name), file_(open_for_reading(name)) {
  if (!file_) fail_file(name, "cannot read", errno);
}

int16_input::~int16_input() { std::fclose(file_); }

int16_t int16_input::next(const std::string& what) {
  int c;
  do c = std::getc(file_);
  while (c != EOF && std::isspace(c));
  // No valid number is longer than this; reading stops there, however long the token.
  const size_t longest = 16;
  std::string token;
  while (c != EOF && !std::isspace(c) && token.size() <= longest) {
    token += static_cast<char>(c);
    c = std::getc(file_);
  }
  if (std::ferror(file_)) fail_file(name_, "cannot read", errno);
  if (token.empty()) fail(std::string(name_) + ": " + what + " is missing");

  size_t digits_from = token[0] == '-' || token[0] == '+';
  bool is_number = token.size() > digits_from && token.size() <= longest;
  long value = 0;
  for (size_t i = digits_from; is_number && i < token.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(token[i]))) is_number = false;
    else if (value <= 100000) value = value * 10 + (token[i] - '0');
  }
  if (!is_number) {
    if (token.size() > longest) token.replace(longest - 3, std::string::npos, "...");
    fail(std::string(name_) + ": " + what + " is not a number: \"" + token + "\"");
  }
  if (token[0] == '-') value = -value;
  if (value < INT16_MIN || value > INT16_MAX)
    fail(std::string(name_) + ": " + what + " is " + token + ", outside -32768..32767");
  return static_cast<int16_t>(value);
}

}  // namespace kit
