// The exported operations on a fuzzed frame, template rectangle and object
// status: set a template, then search twice.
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

void Search(templateMatching::Tamsel_Matcher* handle, const _qv_video_frame_s& frame, tagObjectStatus status) {
  tagMatcherTarget targets[6];
  tagOrva_Output output;
  std::memset(&output, 0, sizeof output);
  output.targets = targets;
  try {
    templateMatching::Matcher_Process(handle, frame, &status, &output);
  } catch (const cv::Exception&) {
    if (status.width >= 0 && status.height >= 0) throw;  // only negative sizes may raise
    return;
  }
  if (output.targetCount < 0 || output.targetCount > 6) __builtin_trap();
  // The fixed settings: minimum score 0.5, the unrotated template only; every
  // target lies on the frame's pixels that the extractors read (all but the
  // last column and row).
  for (int i = 0; i < std::min(output.targetCount, 6); ++i) {
    const tagMatcherTarget& t = targets[i];
    if (t.valid != 1 || !(t.score >= 0.5f) || t.angle != 0.0f) __builtin_trap();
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
  fuzzFrame.FillSamples(in);

  templateMatching::Tamsel_Matcher* raw = nullptr;
  templateMatching::Matcher_Create(&raw);
  std::unique_ptr<templateMatching::Tamsel_Matcher, HandleDeleter> handle(raw);
  try {
    templateMatching::Matcher_SetTemplate(handle.get(), fuzzFrame.frame, rect);
  } catch (const cv::Exception&) {
    if (rect.width >= 0 && rect.height >= 0) throw;  // only negative sizes may raise
  }
  Search(handle.get(), fuzzFrame.frame, first);
  Search(handle.get(), fuzzFrame.frame, second);
  return 0;
}
