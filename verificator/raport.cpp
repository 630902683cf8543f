#include "verificator/raport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "kit/exits.h"
#include "kit/real6.h"
#include "kit/text_mode.h"

std::string nume;
std::string prim_arg;
int16_t test;
int punctaj = -1;
void (*inchide_raspunsul)() = nullptr;

namespace {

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

}  // namespace

void inceput(int argc, char** argv) {
  prim_arg = cuvant(argc, argv, 0).substr(0, 255);
  nume = cuvant(argc, argv, 1).substr(0, 255);
  char c = prim_arg.empty() ? 0 : prim_arg[0];
  test = c >= '0' && c <= '9' ? c - '0' : 0;
  scrie_consola("CONCURENT: " + nume + "\n");
  scrie_consola("TESTUL " + std::to_string(test) + " --> ");
  deschide_punctaj();
}

[[noreturn]] void raport(int16_t puncte, const std::string& mesaj) {
  scrie_consola(std::to_string(puncte) + " " + mesaj + "\n");
  if (inchide_raspunsul) inchide_raspunsul();
  adauga_punctaj(puncte);
  kit::termina(0);
}

std::string mesaj_absent(const std::string& fisier) {
  return "Fisierul de iesire " + fisier + "  ABSENT! - 0 puncte";
}

void deschide_referinta(text_file& ref) {
  if (prim_arg.empty()) {
    ref.open_stdin();
    return;
  }
  // The reference is a file of this directory, never "/.OK" at the root.
  if (prim_arg[0] == '/') throw io_fault{file_not_found};
  std::string name = prim_arg.substr(0, 1) + ".OK";
  if (!ref.open(name.c_str())) throw io_fault{errno};
}

int32_t citeste_numar(text_file& in, int32_t least, int32_t most) {
  int32_t value = 0;
  if (!kit::int32_from_text(in.read_token(32), value) || value < least || value > most)
    throw io_fault{invalid_number};
  return value;
}

int ruleaza(int argc, char** argv, void (*verifica)()) {
  try {
    inceput(argc, argv);
    verifica();
  } catch (const io_fault& fault) {
    eroare_executie(fault.code);
  } catch (const kit::real6_fault& fault) {
    eroare_executie(fault.code);
  }
  return 0;
}
