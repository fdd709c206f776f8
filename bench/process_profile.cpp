// Runs a fixed number of process calls on one window, for instruction counts
// under callgrind: valgrind --tool=callgrind bench/process_profile 32 y8 100
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <opencv2/core.hpp>

#include <corvina/matcher_api.h>

#include "support/test_scenes.h"

using namespace templateMatching;

// Learns one template from a synthetic scene, then repeats the same search on the same frame, so
// the instruction count grows with the call count on top of a fixed setup cost. Missing arguments
// fall back to 32, Y8 and 100, and any format other than "y16" means Y8.
int main(int argc, char** argv) {
  const int side = argc > 1 ? std::atoi(argv[1]) : 32;
  const bool sixteenBit = argc > 2 && std::strcmp(argv[2], "y16") == 0;
  const int calls = argc > 3 ? std::atoi(argv[3]) : 100;
  cv::setNumThreads(1);

  const cv::Mat scene = corvina_test::TexturedScene(1024, 1024, 2024);
  corvina_test::FrameBuffer frame(scene, sixteenBit ? PIXEL_FMT_Y16 : PIXEL_FMT_Y8);
  const tagRect32S rect{512 - side / 2, 512 - side / 2, side, side};
  Tamsel_Matcher* handle = nullptr;
  Matcher_Create(&handle);
  Matcher_SetTemplate(handle, frame.frame(), rect);
  tagObjectStatus status{};
  // The status is off the true centre by (-3, +2): for side 32 the rectangle starts at 496, its
  // centre is 512, and the status says (509, 514).
  status.centerX = rect.x + side / 2.f - 3;
  status.centerY = rect.y + side / 2.f + 2;
  status.width = status.height = static_cast<float>(side);
  tagMatcherTarget targets[6];
  tagOrva_Output output{};
  // The records stay owned by this function, so the array must outlive every call that writes
  // through the pointer.
  output.targets = targets;
  for (int i = 0; i < calls; ++i) Matcher_Process(handle, frame.frame(), &status, &output);
  std::printf("%d calls, %d targets, best %.3f at (%.2f, %.2f)\n", calls, output.targetCount, targets[0].score,
              targets[0].centerX, targets[0].centerY);
  Matcher_Destory(handle);
  return 0;
}
