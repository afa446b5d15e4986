#include <cstdio>

int main(int argc, char **) {
  if (argc < 2) {
    std::fputs("Not enough args supplied", stdout);
    return 99;
  }
  return 0;
}
