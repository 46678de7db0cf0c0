#include <cstdio>

int main() {
  std::printf("rivano %s\n", RV_VERSION);
  return 0;
}
