// The front end of noteflux and notesuma: the averages solver on file streams.
// Linked with the plain search it is noteflux, with the running sum notesuma.
#include <fstream>

#include "kit/exits.h"
#include "kit/text_mode.h"
#include "medii/cautare.h"

using std::endl;

// Opened before main starts, medii.in first, then medii.out created or emptied.
std::ifstream f("medii.in");
kit::text_ofstream g("medii.out");

void afiseaza(int k) {
  if (k < 3) return;
  for (int j = 1; j <= k; ++j) g << n[j] << ' ';
  g << endl;
  GASIT = 1;
}

int main() {
  if (!g.is_open()) kit::fail_file("medii.out", "cannot create", g.error());
  kit::warn_if_unreadable("medii.in");
  // A failed extraction stores nothing and fails the stream, so the values not
  // read stay 0, as for a missing medii.in.
  f >> media >> nt;
  cauta();
  if (!GASIT) g << "NU" << endl;
  g.close();
  if (!g) kit::fail_file("medii.out", "cannot write", g.error());
  return 0;
}
