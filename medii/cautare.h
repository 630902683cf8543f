#pragma once
// The grade-sequence search of the averages solvers. The search state is
// process-wide; each front end supplies afiseaza, which writes one solution line
// to its output and sets GASIT.
#include <cstdint>

extern float media;  // the target final average
extern float nt;     // the separate grade, worth a quarter of the final average
extern int16_t n[12];  // n[1..k]: the sequence under construction; n[0]: lower bound of n[1]
extern int16_t GASIT;  // 1 once a solution line has been written

void calculeaza(int k);
float media_calculata(int k);
void afiseaza(int k);  // front end

// GASIT = 0, then the whole search from the first grade on.
void cauta();
