#include "reliability/tracking_sequence.h"

#include <cstring>

#include "reliability/handle_helpers.h"

namespace corvina_reliability {

std::vector<corvina_test::FrameBuffer> PanFrames(const SequenceSpec& spec) {
  const cv::Mat scene =
      corvina_test::TexturedScene(spec.width + 2 * spec.frames, spec.height + spec.frames, spec.seed);
  std::vector<corvina_test::FrameBuffer> frames;
  frames.reserve(spec.frames);
  for (int i = 0; i < spec.frames; ++i) {
    frames.emplace_back(scene(cv::Rect(2 * i, i, spec.width, spec.height)).clone(), spec.pixelFormat);
  }
  return frames;
}

TrackTrace TrackThrough(const SequenceSpec& spec, const std::vector<corvina_test::FrameBuffer>& frames) {
  Handle h = CreateHandle();
  const int x = (spec.width - spec.objectSize) / 2, y = (spec.height - spec.objectSize) / 2;
  templateMatching::Matcher_SetTemplate(h.get(), frames[0].frame(), tagRect32S{x, y, spec.objectSize, spec.objectSize});
  float cx = x + spec.objectSize * 0.5f, cy = y + spec.objectSize * 0.5f;
  TrackTrace trace;
  for (const corvina_test::FrameBuffer& frame : frames) {
    tagObjectStatus status = StatusAt(cx, cy, spec.objectSize, spec.objectSize);
    Output out;
    templateMatching::Matcher_Process(h.get(), frame.frame(), &status, &out.record);
    const auto* count = reinterpret_cast<const unsigned char*>(&out.record.targetCount);
    trace.bytes.insert(trace.bytes.end(), count, count + sizeof out.record.targetCount);
    const std::vector<unsigned char> records = out.Reported();
    trace.bytes.insert(trace.bytes.end(), records.begin(), records.end());
    if (out.record.targetCount > 0) {
      ++trace.framesWithTargets;
      cx = out.targets[0].centerX;
      cy = out.targets[0].centerY;
    }
  }
  return trace;
}

}  // namespace corvina_reliability
