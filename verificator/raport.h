#pragma once
// What every checker of the kit shares: the command line, the console report
// and the score file.
//
//   <checker> <test> <name>
//
// prints "CONCURENT: " and the name, then "TESTUL ", the test and " --> ";
// raport completes that line with the points and the verdict, appends the
// points to PUNCTAJ.TXT and ends the run with status 0. An I/O failure of the
// checker's own files, or an arithmetic error, ends it with "Runtime error NNN
// at 0000:0000." and status NNN instead, and nothing is recorded.
#include <cstdint>
#include <string>

#include "verificator/text_file.h"

extern std::string nume;      // the contestant: the second word of the command line
extern std::string prim_arg;  // the first word; its first character names the test
extern int16_t test;
extern int punctaj;           // PUNCTAJ.TXT, opened for appending
// Called by raport before it records the points: closes the answer file.
extern void (*inchide_raspunsul)();

constexpr int write_cut_short = 101, invalid_number = 106, file_not_found = 2;

// The header lines, and PUNCTAJ.TXT opened at its end (created if absent).
void inceput(int argc, char** argv);

[[noreturn]] void raport(int16_t puncte, const std::string& mesaj);

// The verdict for an answer file that is not there.
std::string mesaj_absent(const std::string& fisier);

// The test's reference file, named by the first character of the first word
// and ".OK", opened on `ref`; standard input when there is no first word.
void deschide_referinta(text_file& ref);

// The next number of one of the checker's own files (an input or the
// reference), within least..most; anything else is an invalid number.
int32_t citeste_numar(text_file& in, int32_t least, int32_t most);

// Runs the whole check: inceput, then `verifica`, which ends through raport;
// the checker's own I/O faults and real6 faults become run-time errors.
int ruleaza(int argc, char** argv, void (*verifica)());
