// Deterministic textured scenes and frame buffers in every pixel format, for
// the tests and the benchmarks.
#ifndef CORVINA_TEST_SCENES_H
#define CORVINA_TEST_SCENES_H

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include <corvina/interface_records.h>

namespace corvina_test {

// An 8-bit grey scene with structure at several scales, like a photograph of
// ground seen from above: the same seed gives the same scene.
cv::Mat TexturedScene(int width, int height, uint32_t seed);

// Uniformly random 8-bit pixels in [lo, hi).
cv::Mat RandomImage(int rows, int cols, cv::RNG& rng, int lo = 0, int hi = 256);

// Copies `patch` into `scene` with its top-left corner at (x, y).
void Paste(cv::Mat& scene, const cv::Mat& patch, int x, int y);

// A frame in one of the four pixel formats, owning its planes. Grey becomes
// Y8 and NV12 luma as is, RGB24 as three equal bytes (colour input keeps its
// bytes), and Y16 as grey * 64 + 1000: a sensor-like 16-bit range.
class FrameBuffer {
 public:
  FrameBuffer(const cv::Mat& image, int32_t pixelFormat);
  const _qv_video_frame_s& frame() const { return frame_; }
  _qv_video_frame_s& frame() { return frame_; }

 private:
  std::vector<uint8_t> plane0_;
  std::vector<uint8_t> plane1_;
  _qv_video_frame_s frame_{};
};

// The grey value the library takes from a colour pixel: the rounded-down
// mean of its three bytes.
cv::Mat GreyOf(const cv::Mat& image);

}  // namespace corvina_test

#endif  // CORVINA_TEST_SCENES_H
