// Runs a fixed number of calls of one case on one window, for instruction
// counts: two runs that differ only in their number of calls give the work
// of a call (bench/count_instructions.sh runs every case that way, under
// qemu-aarch64 with the insncount plugin and under callgrind).
//
//   process_profile SIDE CASE CALLS
//
// CASE is a pixel format, y8, y16, yuv420sp or rgb24 (Matcher_Process on a
// frame of that format, angle 0), or rot30 / rot180 (the class API's search
// with a rotation tolerance of that many degrees, on the 8-bit window). Exits
// with 1 when the last call found no target, 2 for an unknown case.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>

#include "matcher/frame_region.h"
#include "support/test_scenes.h"

using namespace templateMatching;

namespace {

constexpr int kSceneSide = 1024;

struct FormatCase {
  const char* name;
  int32_t pixelFormat;
};
constexpr FormatCase kFormats[] = {
    {"y8", PIXEL_FMT_Y8}, {"y16", PIXEL_FMT_Y16}, {"yuv420sp", PIXEL_FMT_YUV420SP}, {"rgb24", PIXEL_FMT_RGB24}};

struct RotationCase {
  const char* name;
  double tolerance;
};
constexpr RotationCase kRotations[] = {{"rot30", 30.0}, {"rot180", 180.0}};

// The object at the scene's centre, which has moved by (3, -2) since the
// template was learned, as the status tells the matcher.
tagRect32S ObjectRect(int side) { return tagRect32S{kSceneSide / 2 - side / 2, kSceneSide / 2 - side / 2, side, side}; }

tagObjectStatus StatusFor(int side) {
  const tagRect32S rect = ObjectRect(side);
  tagObjectStatus status{};
  status.centerX = rect.x + side / 2.f - 3;
  status.centerY = rect.y + side / 2.f + 2;
  status.width = status.height = static_cast<float>(side);
  return status;
}

// Each returns whether the last call found a target.
bool ProcessCalls(const cv::Mat& scene, int side, int32_t pixelFormat, int calls) {
  corvina_test::FrameBuffer frame(scene, pixelFormat);
  Tamsel_Matcher* handle = nullptr;
  Matcher_Create(&handle);
  Matcher_SetTemplate(handle, frame.frame(), ObjectRect(side));
  tagObjectStatus status = StatusFor(side);
  tagMatcherTarget targets[6];
  tagOrva_Output output{};
  output.targets = targets;
  for (int i = 0; i < calls; ++i) Matcher_Process(handle, frame.frame(), &status, &output);
  std::printf("%d calls, %d targets, best %.3f at (%.2f, %.2f)\n", calls, output.targetCount, targets[0].score,
              targets[0].centerX, targets[0].centerY);
  Matcher_Destory(handle);
  return output.targetCount > 0;
}

bool RotatedCalls(const cv::Mat& scene, int side, double tolerance, int calls) {
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.toleranceAngle = tolerance;
  PatternMatcher matcher(param);
  const tagRect32S object = ObjectRect(side);
  matcher.setTemplate(scene(cv::Rect(object.x, object.y, object.width, object.height)).clone());
  tagRect32S window{};
  SearchWindowFromStatus(StatusFor(side), &window);
  const cv::Mat pixels = scene(cv::Rect(window.x, window.y, window.width, window.height)).clone();
  std::vector<tagMatcherTarget> targets;
  for (int i = 0; i < calls; ++i) matcher.match(pixels, window, targets);
  if (targets.empty()) {
    std::printf("%d calls, no target\n", calls);
    return false;
  }
  std::printf("%d calls, %zu targets, best %.3f at (%.2f, %.2f), angle %.2f\n", calls, targets.size(), targets[0].score,
              targets[0].centerX, targets[0].centerY, targets[0].angle);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int side = argc > 1 ? std::atoi(argv[1]) : 32;
  const char* name = argc > 2 ? argv[2] : "y8";
  const int calls = argc > 3 ? std::atoi(argv[3]) : 100;
  cv::setNumThreads(1);

  const cv::Mat scene = corvina_test::TexturedScene(kSceneSide, kSceneSide, 2024);
  for (const FormatCase& format : kFormats) {
    if (std::strcmp(name, format.name) == 0) {
      return ProcessCalls(scene, side, format.pixelFormat, calls) ? 0 : 1;
    }
  }
  for (const RotationCase& rotation : kRotations) {
    if (std::strcmp(name, rotation.name) == 0) {
      return RotatedCalls(scene, side, rotation.tolerance, calls) ? 0 : 1;
    }
  }
  std::fprintf(stderr, "unknown case %s\n", name);
  return 2;
}
