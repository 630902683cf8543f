// The input validator of the Kattis problem format for the kit's problems:
//
//   input_validator medii|concurs|banda < test_input
//
// Exit status 42 when the input is within the problem's limits and written in
// the one plain form, 43 otherwise, with the reason on standard output. The
// plain form: numbers separated by single blanks or single line ends, no
// blank at the start, exactly one LF after the last number, nothing else;
// integers without a sign other than "-" and without leading zeros.
//   medii    the target average, a decimal number of at most 7 digits without
//            sign or exponent, and nt, an integer of 16 bits
//   concurs  N 0..10, P 0..6, then N scores, integers of 16 bits
//   banda    N 0..25, the capacity, an integer of 16 bits, then N weights 0..32767
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int valid = 42, invalid = 43;
constexpr size_t longest_input = 1 << 16;  // far above the longest valid input

[[noreturn]] void refuse(const std::string& why) {
  std::printf("%s\n", why.c_str());
  std::fflush(stdout);
  _exit(invalid);
}

// The numbers of the input, refusing any layout but the plain one.
std::vector<std::string> numbers(const std::string& text) {
  if (text.empty() || text.back() != '\n') refuse("the input must end with one line end");
  std::vector<std::string> found;
  std::string token;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\n') {
      if (token.empty()) refuse("a blank or a line end where a number must be");
      found.push_back(token);
      token.clear();
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      token += c;
    } else {
      refuse("a character that is no part of a number: code " + std::to_string(static_cast<unsigned char>(c)));
    }
  }
  return found;
}

long integer(const std::string& token, long least, long most, const std::string& what) {
  std::string_view digits = token;
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  bool plain = !digits.empty() && digits.size() <= 6 && digits.find_first_not_of("0123456789") == std::string_view::npos &&
               (digits[0] != '0' || digits.size() == 1) && !(negative && digits == "0");
  if (!plain) refuse(what + " is not a plain integer: " + token);
  long value = std::stol(token);
  if (value < least || value > most)
    refuse(what + " is " + token + ", outside " + std::to_string(least) + ".." + std::to_string(most));
  return value;
}

void decimal(const std::string& token, const std::string& what) {
  size_t point = token.find('.');
  std::string whole = token.substr(0, point), fraction = point == std::string::npos ? "" : token.substr(point + 1);
  bool plain = !whole.empty() && whole.find_first_not_of("0123456789") == std::string::npos &&
               (whole[0] != '0' || whole.size() == 1) && fraction.find_first_not_of("0123456789") == std::string::npos &&
               (point == std::string::npos || !fraction.empty()) && whole.size() + fraction.size() <= 7;
  if (!plain) refuse(what + " is not a plain decimal number of at most 7 digits: " + token);
}

void count(const std::vector<std::string>& found, size_t expected) {
  if (found.size() != expected)
    refuse(std::to_string(found.size()) + " numbers where there must be " + std::to_string(expected));
}

void medii(const std::vector<std::string>& found) {
  count(found, 2);
  decimal(found[0], "the average");
  integer(found[1], -32768, 32767, "nt");
}

void concurs(const std::vector<std::string>& found) {
  if (found.size() < 2) count(found, 2);
  long n = integer(found[0], 0, 10, "N");
  integer(found[1], 0, 6, "P");
  count(found, 2 + static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) integer(found[2 + i], -32768, 32767, "score " + std::to_string(i + 1));
}

void banda(const std::vector<std::string>& found) {
  if (found.size() < 2) count(found, 2);
  long n = integer(found[0], 0, 25, "N");
  integer(found[1], -32768, 32767, "the capacity");
  count(found, 2 + static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) integer(found[2 + i], 0, 32767, "weight " + std::to_string(i + 1));
}

}  // namespace

int main(int argc, char** argv) {
  std::string problem = argc > 1 ? argv[1] : "";
  void (*rules)(const std::vector<std::string>&) =
      problem == "medii" ? medii : problem == "concurs" ? concurs : problem == "banda" ? banda : nullptr;
  if (!rules) {
    std::fprintf(stderr, "usage: %s medii|concurs|banda < test_input\n", argv[0]);
    return 2;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > longest_input) refuse("the input is far too long");
  }
  rules(numbers(text));
  return valid;
}
