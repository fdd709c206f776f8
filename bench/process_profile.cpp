// Runs a fixed number of calls of one case on one window, for instruction
// counts: two runs that differ only in their number of calls give the work
// of a call (bench/count_instructions.sh runs every case that way, under
// qemu-aarch64 with the insncount plugin and under callgrind).
//
//   process_profile SIDE CASE CALLS
//
// CASE is a pixel format, y8, y16, yuv420sp or rgb24 (Matcher_Process on a
// frame of that format, angle 0), or rot30 / rot180 (the class API's search
// around the status in the 8-bit frame with a rotation tolerance of that many
// degrees), or prune30 / prune180 (the same, pruned). Exits with 1 when the
// last call found no target, 2 with its usage for bad arguments.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include <corvina/frame_search.h>
#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>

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
  bool pruned;
};
constexpr RotationCase kRotations[] = {
    {"rot30", 30.0, false}, {"rot180", 180.0, false}, {"prune30", 30.0, true}, {"prune180", 180.0, true}};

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

bool RotatedCalls(const cv::Mat& scene, int side, const RotationCase& rotation, int calls) {
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.toleranceAngle = rotation.tolerance;
  PatternMatcher matcher(param);
  matcher.pruneCandidates = rotation.pruned;
  const corvina_test::FrameBuffer frame(scene, PIXEL_FMT_Y8);
  LearnTemplateFromFrame(matcher, frame.frame(), ObjectRect(side));
  const tagObjectStatus status = StatusFor(side);
  std::vector<tagMatcherTarget> targets;
  for (int i = 0; i < calls; ++i) SearchAroundStatus(matcher, frame.frame(), status, targets);
  if (targets.empty()) {
    std::printf("%d calls, no target\n", calls);
    return false;
  }
  std::printf("%d calls, %zu targets, best %.3f at (%.2f, %.2f), angle %.2f\n", calls, targets.size(), targets[0].score,
              targets[0].centerX, targets[0].centerY, targets[0].angle);
  return true;
}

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
               "usage: process_profile SIDE CASE CALLS\n"
               "  SIDE   template side in pixels, 1 to %d\n"
               "  CASE   y8, y16, yuv420sp, rgb24, rot30, rot180, prune30 or prune180\n"
               "  CALLS  calls on the window, at least 1\n",
               kSceneSide);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int side = 0, calls = 0;
  if (argc != 4 || !ParseCount(argv[1], 1, kSceneSide, side) || !ParseCount(argv[3], 1, INT32_MAX, calls)) {
    return Usage();
  }
  const char* name = argv[2];
  cv::setNumThreads(1);

  const cv::Mat scene = corvina_test::TexturedScene(kSceneSide, kSceneSide, 2024);
  for (const FormatCase& format : kFormats) {
    if (std::strcmp(name, format.name) == 0) {
      return ProcessCalls(scene, side, format.pixelFormat, calls) ? 0 : 1;
    }
  }
  for (const RotationCase& rotation : kRotations) {
    if (std::strcmp(name, rotation.name) == 0) return RotatedCalls(scene, side, rotation, calls) ? 0 : 1;
  }
  return Usage();
}
