// A tracking application in miniature: it loads the installed library, asks
// for a matcher handle, fails when it gets none, and releases it.
#include <cstdio>

#include "matcher_api.h"
// Declares OpenCV types: compiles only when the package passes OpenCV's
// headers on to its users.
#include "tamsel_matcher.h"

int main() {
  templateMatching::Tamsel_Matcher* handle = nullptr;
  templateMatching::Matcher_Create(&handle);
  if (handle == nullptr) {
    std::fprintf(stderr, "Matcher_Create stored no handle\n");
    return 1;
  }
  std::printf("Matcher_Create stored a handle\n");
  templateMatching::Matcher_Destory(handle);
  return 0;
}
