// verificator_banda: grades one contestant's banda.out for one test.
//
//   verificator_banda <test> <name>
//
// 5 points when the answer's one number is the reference's count of bins, 0
// otherwise; blank lines may follow it.
#include <cerrno>
#include <cstdint>
#include <string>

#include "verificator/raport.h"
#include "verificator/raspuns.h"
#include "verificator/text_file.h"

raspuns fisier;  // banda.out

const std::string mesaj_ok = "*** OK ***";
const std::string mesaj_format = "Format gresit";
const std::string mesaj_gresit = "Numar de cutii gresit";

// The reference's number; banda.in must be there, as for the other checkers,
// though the count alone decides.
int32_t numar_corect() {
  text_file in;
  if (!in.open("banda.in")) throw io_fault{errno};
  text_file ref;
  deschide_referinta(ref);
  return citeste_numar(ref, INT32_MIN, INT32_MAX);
}

[[noreturn]] void verifica() {
  int32_t corect = numar_corect();
  if (!fisier.open("banda.out")) raport(0, mesaj_absent("banda.out"));
  if (!fisier.un_numar()) raport(0, mesaj_format);
  int64_t scris = fisier.numar[0];
  if (!fisier.restul_gol()) raport(0, mesaj_format);
  raport(scris == corect ? 5 : 0, scris == corect ? mesaj_ok : mesaj_gresit);
}

int main(int argc, char** argv) {
  inchide_raspunsul = [] { fisier.close(); };
  return ruleaza(argc, argv, verifica);
}
