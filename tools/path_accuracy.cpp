#include "path_accuracy.h"

#include <cmath>
#include <cstdio>

#include "synthetic_sequence.h"

PathAccuracy MeasurePathAccuracy(const std::vector<FrameRecord>& records) {
  PathAccuracy accuracy;
  double sum = 0.0;
  int measured = 0;
  for (const FrameRecord& r : records) {
    if (!SyntheticSequence::TargetInside(r.frame)) continue;
    ++accuracy.framesCompared;
    if (r.targets.empty()) {
      ++accuracy.framesMissed;
      continue;
    }
    const cv::Point2d truth = SyntheticSequence::TargetCentre(r.frame);
    const double error = std::hypot(r.targets.front().centerX - truth.x, r.targets.front().centerY - truth.y);
    sum += error;
    ++measured;
    if (error > accuracy.maxError || accuracy.worstFrame < 0) {
      accuracy.maxError = error;
      accuracy.worstFrame = r.frame;
    }
  }
  if (measured > 0) accuracy.meanError = sum / measured;
  return accuracy;
}

bool WithinLimit(const PathAccuracy& accuracy, double limit) {
  return accuracy.framesMissed == 0 && accuracy.maxError <= limit;
}

std::string FormatPathAccuracy(const PathAccuracy& accuracy) {
  char text[256];
  std::snprintf(text, sizeof text,
                "centre error against the known path: mean %.3f px, max %.3f px (frame %d), "
                "%d frames compared, %d missed",
                accuracy.meanError, accuracy.maxError, accuracy.worstFrame, accuracy.framesCompared,
                accuracy.framesMissed);
  return text;
}
