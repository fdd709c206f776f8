// How far the tracked centres lie from the known path of the default sequence.
#ifndef CORVINA_TOOLS_PATH_ACCURACY_H
#define CORVINA_TOOLS_PATH_ACCURACY_H

#include <optional>
#include <string>
#include <vector>

#include "synthetic_sequence.h"
#include "track_report.h"

struct PathAccuracy {
  int framesCompared = 0;  // frames whose target lies wholly inside the frame
  int framesMissed = 0;    // of those, frames without any match
  double meanError = 0.0;  // pixels, over the compared frames that have a match
  double maxError = 0.0;
  int worstFrame = -1;
  double meanAngleError = 0.0;  // degrees, over the same frames
  double maxAngleError = 0.0;
  int worstAngleFrame = -1;
};

// What a run on the generated sequence is compared with: its scene and the
// template's rectangle in the first frame, which moves and turns with the
// target.
struct KnownPath {
  Scene scene = Scene::kPlain;
  tagRect32S templateRect = SyntheticSequence::TemplateRect();
};

// The best match's distance from SyntheticSequence::TargetCentre, and its
// angle's from TargetAngle; nothing for a frame without matches.
std::optional<double> CentreError(const FrameRecord& record, const KnownPath& path);
std::optional<double> AngleError(const FrameRecord& record, const KnownPath& path);

// Compares the best match of every frame with the known path.
PathAccuracy MeasurePathAccuracy(const std::vector<FrameRecord>& records, const KnownPath& path = KnownPath());

// True when no compared frame was missed or lies farther than `limit` pixels.
bool WithinLimit(const PathAccuracy& accuracy, double limit);
// True when no compared frame was missed or turned farther than `limit` degrees.
bool WithinAngleLimit(const PathAccuracy& accuracy, double limit);

std::string FormatPathAccuracy(const PathAccuracy& accuracy);
std::string FormatAngleAccuracy(const PathAccuracy& accuracy);

#endif  // CORVINA_TOOLS_PATH_ACCURACY_H
