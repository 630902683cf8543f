// The real6 and integer token readers on arbitrary bytes. A token that reads
// must read the same again, and a plain integer token must read exactly.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/real6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string token(reinterpret_cast<const char*>(data), size);
  kit::real6 x, y;
  if (kit::real6_from_text(token, x)) {
    if (!kit::real6_from_text(token, y) || x.b != y.b) std::abort();
    if (x.b[0] == 0 && (x.b[1] | x.b[2] | x.b[3] | x.b[4] | (x.b[5] & 0x7F))) std::abort();
  }
  int32_t v;
  if (kit::int32_from_text(token, v) && token.find('$') == std::string::npos) {
    kit::real6 r;
    // A decimal integer token is also a real token with the same value.
    if (!kit::real6_from_text(token, r) || !kit::real6_equal(r, kit::real6_from_int(v))) std::abort();
  }
  return 0;
}
