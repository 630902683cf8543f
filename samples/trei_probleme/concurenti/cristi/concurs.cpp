// Does not compile: a declaration is missing its type.
#include <cstdio>

int main() {
  n = 3;
  std::printf("%d\n", n);
}
