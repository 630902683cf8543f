#pragma once
// How the solvers end when something outside them goes wrong: one clear line on
// standard error, then exit status 1.
#include <cstdio>
#include <string>

namespace kit {

// Ends the process with the given status, after flushing standard output.
// Everything in the kit ends through here, so a fuzz target can catch it.
[[noreturn]] void termina(int status);

// Writes "<program>: <message>" and a line break on standard error; status 1.
[[noreturn]] void fail(const std::string& message);

// fail() with "<file>: <what>: <reason from errno>".
[[noreturn]] void fail_file(const char* file, const char* what, int err);

// Opens an existing file for reading as a descriptor; -1 with errno set when it
// cannot be opened or is a directory (which open alone accepts on this platform).
int open_readable(const char* name);

// open_readable as a FILE*; nullptr with errno set.
FILE* open_for_reading(const char* name);

// Closes a file the program wrote; a write or close that failed ends the run
// through fail_file, since a result that did not reach the file is no result.
void close_written(FILE* file, const char* name);

// For the averages solvers, which treat a medii.in they cannot open as empty:
// says on standard error why an existing input file cannot be read.
void warn_if_unreadable(const char* name);

}  // namespace kit
