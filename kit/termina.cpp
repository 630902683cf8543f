#include <cstdio>
#include <cstdlib>

#include "kit/exits.h"

namespace kit {

void termina(int status) {
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace kit
