/*
 * Cuts the frames of a pan out of one larger textured scene, then follows the object through them
 * with a fresh handle, each match giving the centre of the next search.
 */
#include "reliability/tracking_sequence.h"

#include <cstring>

#include "support/handle_helpers.h"

namespace corvina_test {

using corvina_test::CreateHandle;
using corvina_test::Handle;
using corvina_test::Output;
using corvina_test::StatusAt;

std::vector<corvina_test::FrameBuffer> PanFrames(const SequenceSetup& setup) {
  // The margin keeps the last crop inside the scene: 40 frames of 160 x 140 need 238 x 179 of its
  // 240 x 180 pixels.
  const cv::Mat scene =
      corvina_test::TexturedScene(setup.width + 2 * setup.frames, setup.height + setup.frames, setup.seed);
  std::vector<corvina_test::FrameBuffer> frames;
  frames.reserve(setup.frames);
  for (int i = 0; i < setup.frames; ++i) {
    // A bare crop would keep the scene's row stride; the clone has contiguous rows.
    frames.emplace_back(scene(cv::Rect(2 * i, i, setup.width, setup.height)).clone(), setup.pixelFormat);
  }
  return frames;
}

TrackTrace TrackThrough(const SequenceSetup& setup, const std::vector<corvina_test::FrameBuffer>& frames) {
  Handle h = CreateHandle();
  const int x = (setup.width - setup.objectSize) / 2, y = (setup.height - setup.objectSize) / 2;
  // Reads the first frame unconditionally, so frames must not be empty.
  templateMatching::Matcher_SetTemplate(h.get(), frames[0].frame(),
                                        tagRect32S{x, y, setup.objectSize, setup.objectSize});
  float cx = x + setup.objectSize * 0.5f, cy = y + setup.objectSize * 0.5f;
  TrackTrace trace;
  for (const corvina_test::FrameBuffer& frame : frames) {
    tagObjectStatus status = StatusAt(cx, cy, setup.objectSize, setup.objectSize);
    Output out;
    templateMatching::Matcher_Process(h.get(), frame.frame(), &status, &out.record);
    // The count goes in even when it is 0, so a frame without targets still shows in the trace.
    const auto* count = reinterpret_cast<const unsigned char*>(&out.record.targetCount);
    trace.bytes.insert(trace.bytes.end(), count, count + sizeof out.record.targetCount);
    const std::vector<unsigned char> records = out.Reported();
    trace.bytes.insert(trace.bytes.end(), records.begin(), records.end());
    // After a miss the centre stays at the last match.
    if (out.record.targetCount > 0) {
      ++trace.framesWithTargets;
      cx = out.targets[0].centerX;
      cy = out.targets[0].centerY;
    }
  }
  return trace;
}

}  // namespace corvina_test
