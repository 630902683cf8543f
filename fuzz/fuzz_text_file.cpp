// The checker's line and token reader on arbitrary files: lines never hold a
// CR or a Ctrl-Z nor more than 255 characters, tokens never a character of
// code 32 or less, and reading always reaches the end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/in_process.h"
#include "verificator/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_dir();
  write_file("lines", std::string(reinterpret_cast<const char*>(data), size));
  text_file in;
  if (!in.open("lines")) std::abort();
  size_t lines = 0;
  while (!in.eof()) {
    std::string line = in.read_line();
    if (line.size() > 255 || line.find('\r') != std::string::npos ||
        line.find('\x1a') != std::string::npos || ++lines > size + 1)
      std::abort();
  }
  if (!in.open("lines")) std::abort();
  for (size_t tokens = 0; !in.eof(); ++tokens) {
    std::string token = in.read_token(size % 2 ? 32 : 64);
    for (unsigned char c : token)
      if (c <= ' ') std::abort();
    if (token.empty() && !in.eof()) std::abort();
    if (tokens > size + 1) std::abort();
  }
  return 0;
}
