// plain_concurs and plain_banda: the searches without any cut, as whole
// programs on the same files, for measuring the kit's programs against.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/plain_searches.h"

int main(int, char** argv) {
  bool concurs = std::string(argv[0]).find("concurs") != std::string::npos;
  FILE* in = std::fopen(concurs ? "concurs.in" : "banda.in", "r");
  if (!in) return 1;
  int n = 0, second = 0;
  if (std::fscanf(in, "%d %d", &n, &second) != 2) return 1;
  std::vector<int16_t> values(static_cast<size_t>(n));
  for (auto& v : values) {
    int x = 0;
    if (std::fscanf(in, "%d", &x) != 1) return 1;
    v = static_cast<int16_t>(x);
  }
  std::fclose(in);
  std::string out = concurs ? plain::concurs(values, second)
                            : std::to_string(plain::banda(values, static_cast<int16_t>(second))) + "\r\n";
  FILE* o = std::fopen(concurs ? "concurs.out" : "banda.out", "wb");
  std::fwrite(out.data(), 1, out.size(), o);
  return std::fclose(o) == 0 ? 0 : 1;
}
