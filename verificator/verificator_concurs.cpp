// verificator_concurs: grades one contestant's concurs.out for one test.
//
//   verificator_concurs <test> <name>
//
// The answer is right (5 points) when its first number is the reference's
// smallest unevenness and the split that follows proves it: exactly P team
// lines, each with 1 to 9 students numbered 1 to N, every student in exactly
// one team, whose unevenness in the problem's 16-bit arithmetic is that number.
// When no split fills every team (32767), only blank lines may follow. Any
// other answer gets 0 points and a verdict that names the rule it breaks.
#include <cerrno>
#include <cstdint>
#include <string>

#include "concurs/inegalitate.h"
#include "verificator/raport.h"
#include "verificator/raspuns.h"
#include "verificator/text_file.h"

constexpr int16_t fara_impartire = 32767;  // no split fills every team

int16_t N, P;
int16_t elev[10];        // the scores, by input order
int16_t cea_mai_mica;    // the reference's smallest unevenness
raspuns fisier;          // concurs.out

const std::string mesaj_ok = "*** OK ***";
const std::string mesaj_format = "Format gresit";
const std::string mesaj_valoare = "Valoare gresita";
const std::string mesaj_suma = "Echipele nu dau valoarea scrisa";
const std::string mesaj_lipsa = "Elev lipsa";
const std::string mesaj_dublu = "Elev in doua echipe";
const std::string mesaj_inexistent = "Elev inexistent";
const std::string mesaj_goala = "Echipa goala";
const std::string mesaj_mare = "Echipa cu peste 9 elevi";
const std::string mesaj_putine = "Echipe mai putine";
const std::string mesaj_multe = "Echipe in plus";

// concurs.in as concurs reads it, and the reference's first number.
void citire() {
  text_file in;
  if (!in.open("concurs.in")) throw io_fault{errno};
  N = static_cast<int16_t>(citeste_numar(in, 0, 10));
  P = static_cast<int16_t>(citeste_numar(in, 0, 6));
  for (int i = 0; i < N; ++i) elev[i] = static_cast<int16_t>(citeste_numar(in, INT16_MIN, INT16_MAX));
  text_file ref;
  deschide_referinta(ref);
  cea_mai_mica = static_cast<int16_t>(citeste_numar(ref, INT16_MIN, INT16_MAX));
}

[[noreturn]] void verifica() {
  citire();
  if (!fisier.open("concurs.out")) raport(0, mesaj_absent("concurs.out"));
  if (!fisier.un_numar()) raport(0, mesaj_format);
  if (fisier.numar[0] != cea_mai_mica) raport(0, mesaj_valoare);
  if (cea_mai_mica == fara_impartire) {
    if (!fisier.restul_gol()) raport(0, mesaj_multe);
    raport(5, mesaj_ok);
  }

  int16_t G[6] = {};
  bool pus[10] = {};
  for (int e = 0; e < P; ++e) {
    if (!fisier.linie()) raport(0, mesaj_putine);
    if (!fisier.curata) raport(0, mesaj_format);
    if (fisier.cate == 0) raport(0, mesaj_goala);
    if (fisier.cate > 9 || fisier.prea_multe) raport(0, mesaj_mare);
    for (int i = 0; i < fisier.cate; ++i) {
      int64_t x = fisier.numar[i];
      if (x < 1 || x > N) raport(0, mesaj_inexistent);
      if (pus[x - 1]) raport(0, mesaj_dublu);
      pus[x - 1] = true;
      G[e] = static_cast<int16_t>(G[e] + elev[x - 1]);
    }
  }
  if (!fisier.restul_gol()) raport(0, mesaj_multe);
  for (int i = 0; i < N; ++i)
    if (!pus[i]) raport(0, mesaj_lipsa);
  if (inegalitate(G, P) != cea_mai_mica) raport(0, mesaj_suma);
  raport(5, mesaj_ok);
}

int main(int argc, char** argv) {
  inchide_raspunsul = [] { fisier.close(); };
  return ruleaza(argc, argv, verifica);
}
