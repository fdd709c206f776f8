// A tracking application in miniature, through the exported operations
// only: it learns a patch of a generated frame and finds it again in the
// next one. It includes nothing but <corvina/matcher_api.h>, which needs
// no OpenCV header.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <corvina/matcher_api.h>

// Built for the shared library, OpenCV's headers must not even be reachable.
#if defined(CONSUMER_WITHOUT_OPENCV) && __has_include(<opencv2/core.hpp>)
#error "the shared library's package passes OpenCV's headers on"
#endif

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A smooth, non-repeating grey pattern shifted right by `dx` pixels.
std::vector<uint8_t> Scene(int dx) {
  std::vector<uint8_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double u = x - dx;
      const double v = 128 + 60 * std::sin(u / 6.0 + y / 13.0) + 50 * std::cos(u * y / 400.0);
      pixels[y * kWidth + x] = static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
    }
  }
  return pixels;
}

_qv_video_frame_s Frame(const std::vector<uint8_t>& pixels) {
  _qv_video_frame_s frame{};
  frame.width = kWidth;
  frame.height = kHeight;
  frame.pixelFormat = PIXEL_FMT_Y8;
  frame.stride0 = kWidth;
  frame.data0 = pixels.data();
  return frame;
}

}  // namespace

int main() {
  templateMatching::Tamsel_Matcher* handle = nullptr;
  templateMatching::Matcher_Create(&handle);
  if (handle == nullptr) {
    std::fprintf(stderr, "Matcher_Create stored no handle\n");
    return 1;
  }
  tagMatcherSettings settings{};
  settings.size = sizeof settings;
  settings.maxTargets = 3;
  settings.minScore = 0.5f;
  settings.maxOverlap = 0.1f;
  settings.minReducedArea = 256;
  settings.searchThreads = 1;
  tagMatcherSettings held{};
  held.size = sizeof held;
  if (templateMatching::Matcher_Configure(handle, &settings) != MATCHER_OK ||
      templateMatching::Matcher_GetSettings(handle, &held) != MATCHER_OK || held.maxTargets != 3) {
    std::fprintf(stderr, "the settings record was not taken\n");
    return 1;
  }
  const std::vector<uint8_t> first = Scene(0);
  const std::vector<uint8_t> next = Scene(3);
  templateMatching::Matcher_SetTemplate(handle, Frame(first), tagRect32S{64, 44, 32, 32});

  tagObjectStatus status{};
  status.centerX = 79.5f;
  status.centerY = 59.5f;
  status.width = 32;
  status.height = 32;
  tagMatcherTarget targets[3] = {};
  tagOrva_Output output{};
  output.targets = targets;
  templateMatching::Matcher_Process(handle, Frame(next), &status, &output);
  if (output.targetCount < 1 || std::fabs(targets[0].centerX - 82.5f) > 1.0f ||
      std::fabs(targets[0].centerY - 59.5f) > 1.0f) {
    std::fprintf(stderr, "the moved patch was not found: %d targets\n", output.targetCount);
    templateMatching::Matcher_Destory(handle);
    return 1;
  }
  std::printf("found the patch at (%.1f, %.1f), score %.3f\n", targets[0].centerX, targets[0].centerY,
              targets[0].score);
  templateMatching::Matcher_Destory(handle);
  return 0;
}
