// How far the tracked centres lie from the known path of the default sequence.
#ifndef CORVINA_TOOLS_PATH_ACCURACY_H
#define CORVINA_TOOLS_PATH_ACCURACY_H

#include <string>
#include <vector>

#include "track_report.h"

struct PathAccuracy {
  int framesCompared = 0;  // frames whose target lies wholly inside the frame
  int framesMissed = 0;    // of those, frames without any match
  double meanError = 0.0;  // pixels, over the compared frames that have a match
  double maxError = 0.0;
  int worstFrame = -1;
};

// Compares the best match of every frame with SyntheticSequence::TargetCentre.
PathAccuracy MeasurePathAccuracy(const std::vector<FrameRecord>& records);

// True when no compared frame was missed or lies farther than `limit` pixels.
bool WithinLimit(const PathAccuracy& accuracy, double limit);

std::string FormatPathAccuracy(const PathAccuracy& accuracy);

#endif  // CORVINA_TOOLS_PATH_ACCURACY_H
