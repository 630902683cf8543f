// verificator: grades one contestant's medii.out for one test.
//
//   verificator <test> <name>
//
// Prints the contestant and the verdict on the console and appends the points
// (0 to 5) to PUNCTAJ.TXT. An I/O failure or an arithmetic error ends the run
// with "Runtime error NNN at 0000:0000." and exit status NNN; nothing is recorded then.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "kit/exits.h"
#include "kit/real6.h"
#include "kit/text_mode.h"
#include "verificator/text_file.h"

using kit::real6;

constexpr int write_cut_short = 101, invalid_number = 106, file_not_found = 2;

std::string nume;       // the contestant: the second word of the command line
std::string prim_arg;   // the first word; its first character names the test
int16_t test;
int punctaj = -1;       // PUNCTAJ.TXT, opened for appending
text_file fisier;       // medii.out, then medii.in, then medii.out again

real6 media;
int16_t nt;
// Line counts never wrap: an answer 65,536 lines too long must not pass.
uint64_t asteptate, gasite;
std::string linie;
int16_t total, numar;
real6 media_verificata;

const std::string mesaj_absent = "Fisierul de iesire medii.out  ABSENT! - 0 puncte";
const std::string mesaj_ok = "*** OK ***";
const std::string mesaj_gresit = "Medie gresita";
const std::string mesaj_duble = "Solutii duble";
const std::string mesaj_putine = "Solutii mai putine";

[[noreturn]] void eroare_executie(int code) {
  std::fflush(stdout);
  std::printf("Runtime error %03d at 0000:0000.\n", code);
  kit::termina(code);
}

void scrie_consola(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);  // an error report that follows must come after this text
}

// Opens PUNCTAJ.TXT at its end, creating it if absent. A Ctrl-Z among the last
// 128 bytes is an end-of-file mark: the file is cut at the first one, so the
// new line replaces it.
void deschide_punctaj() {
  punctaj = ::open("PUNCTAJ.TXT", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (punctaj < 0) throw io_fault{errno};
  off_t size = lseek(punctaj, 0, SEEK_END);
  if (size < 0) throw io_fault{errno};
  off_t from = std::max<off_t>(0, size - 128);
  char tail[128];
  ssize_t got = pread(punctaj, tail, static_cast<size_t>(size - from), from);
  if (got < 0) throw io_fault{errno};
  const char* z = std::find(tail, tail + got, 26);
  if (z != tail + got && ftruncate(punctaj, from + (z - tail)) != 0) throw io_fault{errno};
  if (lseek(punctaj, 0, SEEK_END) < 0) throw io_fault{errno};
}

// Appends one line in a single write; a write cut short is taken back, so the
// file never holds half a line.
void adauga_punctaj(int16_t puncte) {
  std::string line;
  kit::append_crlf(line, std::to_string(puncte) + "\n");
  off_t before = lseek(punctaj, 0, SEEK_END);
  ssize_t put = ::write(punctaj, line.data(), line.size());
  if (put < 0) throw io_fault{errno};
  if (static_cast<size_t>(put) < line.size()) {
    if (before >= 0) (void)ftruncate(punctaj, before);
    throw io_fault{write_cut_short};
  }
  if (::close(punctaj) != 0) throw io_fault{errno};
  punctaj = -1;
}

[[noreturn]] void raport(int16_t puncte, const std::string& mesaj) {
  scrie_consola(std::to_string(puncte) + " " + mesaj + "\n");
  fisier.close();
  adauga_punctaj(puncte);
  kit::termina(0);
}

// The words of the command line: joined with blanks and split again at every
// character of code 32 or less, as the command line itself was; no quoting.
std::string cuvant(int argc, char** argv, int which) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
  std::string word;
  int index = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && static_cast<unsigned char>(line[i]) > ' ') {
      word += line[i];
    } else if (!word.empty()) {
      if (index++ == which) return word;
      word.clear();
    }
  }
  return "";
}

void inceput(int argc, char** argv) {
  prim_arg = cuvant(argc, argv, 0).substr(0, 255);
  nume = cuvant(argc, argv, 1).substr(0, 255);
  char c = prim_arg.empty() ? 0 : prim_arg[0];
  test = c >= '0' && c <= '9' ? c - '0' : 0;
  scrie_consola("CONCURENT: " + nume + "\n");
  scrie_consola("TESTUL " + std::to_string(test) + " --> ");
  deschide_punctaj();
}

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

// Counts the lines of the test's reference answer, named by the first
// character of the first word and ".OK"; standard input without a first word.
uint64_t linii_referinta() {
  text_file ref;
  if (prim_arg.empty()) {
    ref.open_stdin();
  } else {
    // The reference is a file of this directory, never "/.OK" at the root.
    if (prim_arg[0] == '/') throw io_fault{file_not_found};
    std::string name = prim_arg.substr(0, 1) + ".OK";
    if (!ref.open(name.c_str())) throw io_fault{errno};
  }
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
  if (!fisier.open("medii.out")) raport(0, mesaj_absent);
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
  try {
    inceput(argc, argv);
    verifica();
  } catch (const io_fault& fault) {
    eroare_executie(fault.code);
  } catch (const kit::real6_fault& fault) {
    eroare_executie(fault.code);
  }
}
