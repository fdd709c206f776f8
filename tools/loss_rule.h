// When the tracker has lost its object: the rule that judges each frame's
// targets, with its settings.
#ifndef CORVINA_TOOLS_LOSS_RULE_H
#define CORVINA_TOOLS_LOSS_RULE_H

#include <vector>

#include <corvina/interface_records.h>

// A frame is lost when any of these holds; the defaults are calibrated on
// real footage (docs/corvina-track.md).
struct LossSettings {
  double minScore = 0.6;          // the best target scores below this
  double maxJump = 0.5;           // the best target lies further than this many object sizes
                                  // (the template's larger side) from the last tracked position
  double ambiguityMargin = 0.01;  // the second target scores within this of the best
};

// What a frame's targets say about the object. Checked in this order: a
// frame that fails several tests is reported by the first.
enum class FrameState { kTracked, kNoTarget, kLowScore, kJump, kAmbiguous };

// "tracked", "no-target", "low-score", "jump", "ambiguous": the CSV's state column.
const char* StateName(FrameState state);

class LossRule {
 public:
  // The object starts as tracked at the centre of `templateRect`, whose
  // larger side is the object's size.
  LossRule(const LossSettings& settings, tagRect32S templateRect);

  // Judges the next frame's targets, best first; a tracked frame's best
  // target becomes the last tracked position. A track comes back only where
  // it was lost: a rule that let the allowed jump grow while the object is
  // missing takes up whatever else the matcher finds (other walkers, in
  // real footage).
  FrameState Judge(const std::vector<tagMatcherTarget>& targets);

 private:
  FrameState Classify(const std::vector<tagMatcherTarget>& targets) const;

  LossSettings settings_;
  double objectSize_;
  double lastX_;
  double lastY_;
};

#endif  // CORVINA_TOOLS_LOSS_RULE_H
