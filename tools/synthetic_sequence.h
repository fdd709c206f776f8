// The default sequence: a textured square target moving along a smooth, known
// path over a textured background, in Y16 with sensor-like noise, as an
// infrared camera delivers it. Generated in memory, the same on every run.
#ifndef CORVINA_TOOLS_SYNTHETIC_SEQUENCE_H
#define CORVINA_TOOLS_SYNTHETIC_SEQUENCE_H

#include <opencv2/core.hpp>

#include "frame_source.h"

// kPlain moves the target without turning it; kRotate also turns it about
// its centre, back and forth by up to kRotateAmplitude degrees.
enum class Scene { kPlain, kRotate };

class SyntheticSequence : public FrameSource {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kDefaultFrames = 120;
  static constexpr int kTargetSize = 32;
  static constexpr double kRotateAmplitude = 25.0;

  explicit SyntheticSequence(int frameCount = kDefaultFrames, Scene scene = Scene::kPlain);

  bool Next(CameraFrame& frame) override;
  long FrameCount() const override { return frameCount_; }

  // Top-left corner of the unturned target in frame `index`, in fractional
  // pixels; a turned target turns about the centre of that square.
  static cv::Point2d TargetCorner(int index);
  // The target's turn in frame `index` as the matcher reports it: degrees,
  // positive counter-clockwise on screen.
  static double TargetAngle(int index, Scene scene);
  // Where the matcher should report the centre of a template cut from
  // `templateRect` of the first frame (by default the target itself): the
  // template's corner placed and turned with the target, plus half the
  // template's size turned alike. For the whole unturned target, its corner
  // plus half its size.
  static cv::Point2d TargetCentre(int index, Scene scene = Scene::kPlain, tagRect32S templateRect = TemplateRect());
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
  Scene scene_;
  int next_ = 0;
};

#endif  // CORVINA_TOOLS_SYNTHETIC_SEQUENCE_H
