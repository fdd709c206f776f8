/*
 * Scores a finished track against the generated path. MeasurePathAccuracy takes one pass over the
 * records, gets the distance and turn of a frame from CentreError and AngleError, and gathers
 * means, maxima and misses; the limit checks and the formatters work from that result alone. The
 * first target of a record counts as its best match.
 */
#include "path_accuracy.h"

#include <cmath>
#include <cstdio>

std::optional<double> CentreError(const FrameRecord& record, const KnownPath& path) {
  if (record.targets.empty()) return std::nullopt;
  const cv::Point2d truth = SyntheticSequence::TargetCentre(record.frame, path.scene, path.templateRect);
  return std::hypot(record.targets.front().centerX - truth.x, record.targets.front().centerY - truth.y);
}

std::optional<double> AngleError(const FrameRecord& record, const KnownPath& path) {
  if (record.targets.empty()) return std::nullopt;
  // Both within -180 .. 180; the difference is taken the short way round.
  double error = std::fabs(record.targets.front().angle - SyntheticSequence::TargetAngle(record.frame, path.scene));
  // Angles of 170 and -170 differ by 340, which becomes 20.
  if (error > 180) error = 360 - error;
  return error;
}

PathAccuracy MeasurePathAccuracy(const std::vector<FrameRecord>& records, const KnownPath& path) {
  PathAccuracy accuracy;
  double sum = 0.0, angleSum = 0.0;
  int measured = 0;
  for (const FrameRecord& r : records) {
    // A frame that fails this test counts neither as compared nor as missed.
    if (!SyntheticSequence::TargetInside(r.frame)) continue;
    ++accuracy.framesCompared;
    const std::optional<double> error = CentreError(r, path);
    const std::optional<double> angleError = AngleError(r, path);
    // Both errors are empty in the same case, a record without targets, so testing one covers the
    // other.
    if (!error) {
      ++accuracy.framesMissed;
      continue;
    }
    sum += *error;
    angleSum += *angleError;
    ++measured;
    // The negative start value makes the first measured frame the worst so far even when its error
    // is 0.
    if (*error > accuracy.maxError || accuracy.worstFrame < 0) {
      accuracy.maxError = *error;
      accuracy.worstFrame = r.frame;
    }
    if (*angleError > accuracy.maxAngleError || accuracy.worstAngleFrame < 0) {
      accuracy.maxAngleError = *angleError;
      accuracy.worstAngleFrame = r.frame;
    }
  }
  // With nothing measured the means stay 0 and a division by zero is avoided.
  if (measured > 0) {
    accuracy.meanError = sum / measured;
    accuracy.meanAngleError = angleSum / measured;
  }
  return accuracy;
}

// One missed frame fails the check however small the other errors are; an error equal to the limit
// passes.
bool WithinLimit(const PathAccuracy& accuracy, double limit) {
  return accuracy.framesMissed == 0 && accuracy.maxError <= limit;
}

bool WithinAngleLimit(const PathAccuracy& accuracy, double limit) {
  return accuracy.framesMissed == 0 && accuracy.maxAngleError <= limit;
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

std::string FormatAngleAccuracy(const PathAccuracy& accuracy) {
  char text[256];
  std::snprintf(text, sizeof text, "angle error against the known turn: mean %.3f deg, max %.3f deg (frame %d)",
                accuracy.meanAngleError, accuracy.maxAngleError, accuracy.worstAngleFrame);
  return text;
}
