// Runs a fixed number of process calls on one window, for instruction counts
// under callgrind: valgrind --tool=callgrind bench/process_profile 32 y8 100
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <opencv2/core.hpp>

#include <corvina/matcher_api.h>

#include "support/test_scenes.h"

using namespace templateMatching;

namespace {

constexpr int kSceneSide = 1024;

// A whole number from lo to hi, or nothing.
bool ParseCount(const char* text, long lo, long hi, int& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || parsed < lo || parsed > hi) return false;
  value = static_cast<int>(parsed);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: process_profile SIDE y8|y16 CALLS\n"
               "  SIDE   template side in pixels, 1 to %d\n"
               "  CALLS  process calls on the window, at least 1\n",
               kSceneSide);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int side = 0, calls = 0;
  if (argc != 4 || !ParseCount(argv[1], 1, kSceneSide, side) || !ParseCount(argv[3], 1, INT32_MAX, calls) ||
      (std::strcmp(argv[2], "y8") != 0 && std::strcmp(argv[2], "y16") != 0)) {
    return Usage();
  }
  const bool sixteenBit = std::strcmp(argv[2], "y16") == 0;
  cv::setNumThreads(1);

  const cv::Mat scene = corvina_test::TexturedScene(kSceneSide, kSceneSide, 2024);
  corvina_test::FrameBuffer frame(scene, sixteenBit ? PIXEL_FMT_Y16 : PIXEL_FMT_Y8);
  const tagRect32S rect{512 - side / 2, 512 - side / 2, side, side};
  Tamsel_Matcher* handle = nullptr;
  Matcher_Create(&handle);
  Matcher_SetTemplate(handle, frame.frame(), rect);
  tagObjectStatus status{};
  status.centerX = rect.x + side / 2.f - 3;
  status.centerY = rect.y + side / 2.f + 2;
  status.width = status.height = static_cast<float>(side);
  tagMatcherTarget targets[6];
  tagOrva_Output output{};
  output.targets = targets;
  for (int i = 0; i < calls; ++i) Matcher_Process(handle, frame.frame(), &status, &output);
  std::printf("%d calls, %d targets, best %.3f at (%.2f, %.2f)\n", calls, output.targetCount, targets[0].score,
              targets[0].centerX, targets[0].centerY);
  Matcher_Destory(handle);
  return 0;
}
