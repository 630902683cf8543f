// verificator: grades one contestant's medii.out for one test.
//
//   verificator <test> <name>
//
// Prints the contestant and the verdict on the console and appends the points
// (0 to 5) to PUNCTAJ.TXT. An I/O failure or an arithmetic error ends the run
// with "Runtime error NNN at 0000:0000." and exit status NNN; nothing is recorded then.
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/exits.h"
#include "kit/real6.h"
#include "kit/text_mode.h"
#include "verificator/raport.h"
#include "verificator/text_file.h"

using kit::real6;

text_file fisier;       // medii.out, then medii.in, then medii.out again

real6 media;
int16_t nt;
// Line counts never wrap: an answer 65,536 lines too long must not pass.
uint64_t asteptate, gasite;
std::string linie;
int16_t total, numar;
real6 media_verificata;

const std::string mesaj_ok = "*** OK ***";
const std::string mesaj_gresit = "Medie gresita";
const std::string mesaj_duble = "Solutii duble";
const std::string mesaj_putine = "Solutii mai putine";

real6 citeste_real(text_file& in) {
  real6 value{};
  std::string token = in.read_token(64);
  if (!token.empty() && !kit::real6_from_text(token, value)) throw io_fault{invalid_number};
  return value;
}

int16_t citeste_intreg(text_file& in) {
  int32_t value = 0;
  std::string token = in.read_token(32);
  if (!token.empty() && !kit::int32_from_text(token, value)) throw io_fault{invalid_number};
  return static_cast<int16_t>(value);  // the low 16 bits
}

// The value of one grade token: 0 for anything that is not an integer in full.
int16_t valoare(std::string_view token) {
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  int32_t value;
  return kit::int32_from_text(token, value) ? static_cast<int16_t>(value) : 0;
}

void adauga_nota(std::string_view token) {
  total = static_cast<int16_t>(total + valoare(token));
  ++numar;
}

// Counts the lines of the test's reference answer.
uint64_t linii_referinta() {
  text_file ref;
  deschide_referinta(ref);
  uint64_t lines = 0;
  while (!ref.eof()) {
    ref.read_line();
    ++lines;
  }
  return lines;
}

// trunc(5 * gasite / asteptate) in real6; counts beyond 32 bits, out of reach
// of real answers, divide as integers, which gives the same whole part.
int16_t puncte_partiale() {
  if (5 * gasite > INT32_MAX || asteptate > INT32_MAX)
    return static_cast<int16_t>(5 * gasite / asteptate);
  real6 q = kit::real6_div(kit::real6_from_int(static_cast<int32_t>(5 * gasite)),
                           kit::real6_from_int(static_cast<int32_t>(asteptate)));
  return static_cast<int16_t>(kit::real6_trunc(q));
}

[[noreturn]] void verifica() {
  if (!fisier.open("medii.out")) raport(0, mesaj_absent("medii.out"));
  fisier.close();

  if (!fisier.open("medii.in")) throw io_fault{errno};
  media = citeste_real(fisier);
  nt = citeste_intreg(fisier);
  fisier.read_line();
  fisier.close();

  asteptate = linii_referinta();

  if (!fisier.open("medii.out")) throw io_fault{errno};
  gasite = 0;
  while (!fisier.eof()) {
    ++gasite;
    total = 0;
    numar = 0;
    linie = fisier.read_line();
    if (linie == "NU" && (test == 0 || test == 6)) raport(5, mesaj_ok);
    std::string_view rest = linie;
    for (size_t blank; (blank = rest.find(' ')) != std::string_view::npos;
         rest.remove_prefix(blank + 1))
      adauga_nota(rest.substr(0, blank));
    if (!rest.empty()) adauga_nota(rest);
    // A line without a single grade has no average: it is a wrong one.
    if (numar == 0) raport(0, mesaj_gresit);
    media_verificata = kit::real6_div(
        kit::real6_add(kit::real6_div(kit::real6_from_int(static_cast<int16_t>(3 * total)),
                                      kit::real6_from_int(numar)),
                       kit::real6_from_int(nt)),
        kit::real6_from_int(4));
    if (!kit::real6_equal(media_verificata, media)) raport(0, mesaj_gresit);
  }
  if (gasite > asteptate) raport(0, mesaj_duble);
  if (gasite < asteptate) raport(puncte_partiale(), mesaj_putine);
  raport(5, mesaj_ok);
}

int main(int argc, char** argv) {
  inchide_raspunsul = [] { fisier.close(); };
  return ruleaza(argc, argv, verifica);
}
