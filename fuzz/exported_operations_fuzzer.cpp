// The exported operations on a fuzzed frame, template rectangle, settings
// record and object status: configure, set a template, then search twice.
//
// Settings records hold mostly valid values, now and then any size, a
// reserved byte set, or any value of a field's type (NaN, infinities,
// negative, huge); a refused record must leave the fixed settings in force.
//
// Frames are at most 512 x 512, or strips wider or taller than int16 holds
// (up to 70,000 by 4). Object centres and sizes lie mostly near the frame,
// now and then anywhere up to +-1e9 or non-finite: the window such a status
// asks for may be far larger than the frame. Negative sizes raise
// cv::Exception by design and are caught; anything else that escapes is a
// fault.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <opencv2/core.hpp>

#include <corvina/matcher_api.h>

#include "fuzz/fuzz_frame.h"

namespace {

struct HandleDeleter {
  void operator()(templateMatching::Tamsel_Matcher* h) const { templateMatching::Matcher_Destory(h); }
};

// Mostly in-range values near the frame, now and then one up to +-1e9 (what
// a diverged filter sends) or a non-finite one.
float StatusValue(FuzzInput& in, float lo, float hi) {
  switch (in.Take<uint8_t>()) {
    case 255: return std::numeric_limits<float>::quiet_NaN();
    case 254: return std::numeric_limits<float>::infinity();
    case 253: return -std::numeric_limits<float>::infinity();
    case 252: return static_cast<float>(in.Fraction(-1e9, 1e9));
    default: return static_cast<float>(in.Fraction(lo, hi));
  }
}

// Centres within the frame and as far again beyond each edge.
tagObjectStatus Status(FuzzInput& in, const _qv_video_frame_s& frame) {
  tagObjectStatus status;
  std::memset(&status, 0, sizeof status);
  status.centerX = StatusValue(in, -frame.width - 88.0f, 2.0f * frame.width + 88.0f);
  status.centerY = StatusValue(in, -frame.height - 88.0f, 2.0f * frame.height + 88.0f);
  status.width = StatusValue(in, -8.0f, 256.0f);
  status.height = StatusValue(in, -8.0f, 256.0f);
  return status;
}

// Rectangles around the frame mostly, any 32-bit value now and then.
int32_t RectValue(FuzzInput& in, int lo, int hi) {
  return in.Take<uint8_t>() == 255 ? in.Take<int32_t>() : in.Range(lo, hi);
}

constexpr int kMostTargets = 256;  // the record's bound on maxTargets

tagMatcherSettings Settings(FuzzInput& in) {
  tagMatcherSettings s;
  std::memset(&s, 0, sizeof s);
  s.size = in.Take<uint8_t>() == 255 ? in.Take<uint32_t>() : sizeof s;
  s.toleranceAngle = static_cast<float>(in.Setting(-1, 12));
  s.maxTargets = in.SettingInt(-1, kMostTargets + 1);
  s.minScore = static_cast<float>(in.Setting(-1.1, 1.1));
  s.maxOverlap = static_cast<float>(in.Setting(-0.1, 1.1));
  s.minReducedArea = static_cast<float>(in.Setting(0, 2048));
  s.subPixel = in.SettingInt(-1, 2);
  s.searchThreads = in.SettingInt(0, 4);
  s.pruneCandidates = in.SettingInt(-1, 2);
  if (in.Take<uint8_t>() == 255) s.reserved[in.Range(0, 3)] = in.Take<uint8_t>();
  return s;
}

// What the handle searches with after the record was offered.
struct InForce {
  int maxTargets = 6;
  float minScore = 0.5f;
  bool turned = false;
};

InForce Configure(templateMatching::Tamsel_Matcher* handle, const tagMatcherSettings& settings) {
  const int code = templateMatching::Matcher_Configure(handle, &settings);
  if (code != MATCHER_OK && code != MATCHER_ERR_RECORD_SIZE && code != MATCHER_ERR_RESERVED &&
      code != MATCHER_ERR_SETTING) {
    __builtin_trap();
  }
  tagMatcherSettings held;
  held.size = sizeof held;
  if (templateMatching::Matcher_GetSettings(handle, &held) != MATCHER_OK) __builtin_trap();
  if (code == MATCHER_OK) {
    if (std::memcmp(&held, &settings, sizeof held) != 0) __builtin_trap();
    return InForce{settings.maxTargets, settings.minScore, settings.toleranceAngle != 0};
  }
  // Refused: the exported defaults stay.
  if (held.maxTargets != 6 || held.toleranceAngle != 0 || held.minScore != 0.5f) __builtin_trap();
  return InForce{};
}

void Search(templateMatching::Tamsel_Matcher* handle, const _qv_video_frame_s& frame, tagObjectStatus status,
            const InForce& inForce) {
  tagMatcherTarget targets[kMostTargets];
  tagOrva_Output output;
  std::memset(&output, 0, sizeof output);
  output.targets = targets;
  try {
    templateMatching::Matcher_Process(handle, frame, &status, &output);
  } catch (const cv::Exception&) {
    if (status.width >= 0 && status.height >= 0) throw;  // only negative sizes may raise
    return;
  }
  if (output.targetCount < 0 || output.targetCount > inForce.maxTargets) __builtin_trap();
  // Every target lies on the frame's pixels that the extractors read (all
  // but the last column and row); the box of a turned one is its width and
  // height, which its turn shortens.
  for (int i = 0; i < output.targetCount; ++i) {
    const tagMatcherTarget& t = targets[i];
    if (t.valid != 1 || !(t.score >= inForce.minScore) || !(std::fabs(t.angle) <= 180.0f)) __builtin_trap();
    if (!inForce.turned && t.angle != 0.0f) __builtin_trap();
    if (t.centerX - t.width / 2.0f < 0 || t.centerY - t.height / 2.0f < 0 ||
        t.centerX + t.width / 2.0f > frame.width - 1 || t.centerY + t.height / 2.0f > frame.height - 1) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzFrame fuzzFrame(in, 512);
  const int w = fuzzFrame.frame.width, h = fuzzFrame.frame.height;
  const tagRect32S rect{RectValue(in, -64, w + 64), RectValue(in, -64, h + 64), RectValue(in, -4, 600),
                        RectValue(in, -4, 600)};
  const tagObjectStatus first = Status(in, fuzzFrame.frame);
  const tagObjectStatus second = Status(in, fuzzFrame.frame);
  const tagMatcherSettings settings = Settings(in);
  fuzzFrame.FillSamples(in);

  templateMatching::Tamsel_Matcher* raw = nullptr;
  templateMatching::Matcher_Create(&raw);
  std::unique_ptr<templateMatching::Tamsel_Matcher, HandleDeleter> handle(raw);
  const InForce inForce = Configure(handle.get(), settings);
  try {
    templateMatching::Matcher_SetTemplate(handle.get(), fuzzFrame.frame, rect);
  } catch (const cv::Exception&) {
    if (rect.width >= 0 && rect.height >= 0) throw;  // only negative sizes may raise
  }
  Search(handle.get(), fuzzFrame.frame, first, inForce);
  Search(handle.get(), fuzzFrame.frame, second, inForce);
  return 0;
}
