// The default sequence: a textured square target moving along a smooth, known
// path over a textured background, in Y16 with sensor-like noise, as an
// infrared camera delivers it. Generated in memory, the same on every run.
#ifndef CORVINA_TOOLS_SYNTHETIC_SEQUENCE_H
#define CORVINA_TOOLS_SYNTHETIC_SEQUENCE_H

#include <opencv2/core.hpp>

#include "frame_source.h"

class SyntheticSequence : public FrameSource {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kDefaultFrames = 120;
  static constexpr int kTargetSize = 32;

  explicit SyntheticSequence(int frameCount = kDefaultFrames);

  bool Next(CameraFrame& frame) override;
  long FrameCount() const override { return frameCount_; }

  // Top-left corner of the target in frame `index`, in fractional pixels.
  static cv::Point2d TargetCorner(int index);
  // The target's centre as the matcher reports one: corner plus half the size.
  static cv::Point2d TargetCentre(int index);
  // Whether the whole target lies inside the frame.
  static bool TargetInside(int index);
  // The target in the first frame, where its corner sits on whole pixels.
  static tagRect32S TemplateRect();

 private:
  cv::Mat background_;    // CV_32F, sensor units
  cv::Mat target_;        // CV_32F, kTargetSize square, sensor units
  cv::Mat columnOffset_;  // CV_32F, one row: the fixed column pattern of the sensor
  cv::RNG noise_;
  int frameCount_;
  int next_ = 0;
};

#endif  // CORVINA_TOOLS_SYNTHETIC_SEQUENCE_H
