// Short deterministic tracking runs through the exported operations: a
// camera pans over a textured scene while one handle follows an object.
#ifndef CORVINA_RELIABILITY_TRACKING_SEQUENCE_H
#define CORVINA_RELIABILITY_TRACKING_SEQUENCE_H

#include <cstdint>
#include <vector>

#include "support/test_scenes.h"

namespace corvina_test {

struct SequenceSetup {
  uint32_t seed;        // scene
  int32_t pixelFormat;  // of every frame
  int frames;
  int width, height;  // of each frame
  int objectSize;     // square template, cut from the first frame's centre
};

// The frames of a pan two columns right and one row down per frame.
std::vector<corvina_test::FrameBuffer> PanFrames(const SequenceSetup& setup);

struct TrackTrace {
  std::vector<unsigned char> bytes;  // every frame's target count and reported records, in order
  int framesWithTargets = 0;
};

// Learns the template from the first frame, then processes every frame with
// the status moved to the best match of the previous one.
TrackTrace TrackThrough(const SequenceSetup& setup, const std::vector<corvina_test::FrameBuffer>& frames);

}  // namespace corvina_test

#endif  // CORVINA_RELIABILITY_TRACKING_SEQUENCE_H
