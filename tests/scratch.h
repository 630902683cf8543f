#pragma once
// End-to-end test support: a fresh temporary directory per test, files written
// and read as raw bytes, and the built programs run inside it.
#include <string>
#include <vector>

namespace test {

struct run_result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;  // whole file; "<absent>" if missing
  bool exists(const std::string& name) const;

  // Runs one of the built programs (by name, from the build's bin directory) in
  // this directory, feeding `input` on standard input.
  run_result run(const std::string& program, const std::vector<std::string>& args = {},
                 const std::string& input = "") const;

  // run(), also giving the program's peak resident memory in kilobytes.
  run_result run_measured(const std::string& program, const std::vector<std::string>& args,
                          long& peak_kb) const;

 private:
  std::string path_;
};

// Where the built programs are.
std::string program_path(const std::string& program);

// "a\nb\n" -> "a\r\nb\r\n": expected file contents written the readable way.
std::string crlf(const std::string& text);

}  // namespace test
