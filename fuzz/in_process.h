#pragma once
// Running a program's own code inside another process (a fuzz target, the
// hill climber): kit::termina throws instead of ending the process, and the
// program's files live in a private scratch directory.
#include <string>

struct program_exit {
  int status;
};

// Creates a scratch directory once and makes it the working directory.
void enter_scratch_dir();

// Sends a file descriptor (1 or 2) to /dev/null while it lives: the programs'
// messages, not the fuzzer's own reports.
class quiet_fd {
 public:
  explicit quiet_fd(int fd);
  ~quiet_fd();

 private:
  int fd_, saved_;
};

void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);  // "" when absent

// Runs a checked solver (run_concurs, run_banda) on `input` as its input file,
// quietly. Refused input must end with status 1 and leave no output: then
// false. Otherwise the output file's bytes go to `output`, and true.
bool run_solver(int (*program)(), const std::string& in_name, const std::string& out_name,
                const std::string& input, std::string& output);

// Each runs one whole program on the files of the working directory, from a
// fresh process-wide state, and returns its exit status.
int run_medii();
int run_verificator(int argc, char** argv);
int run_concurs();
int run_banda();
long banda_states_kept();  // banda.in run afresh: the states kept, summed over the objects
