#include "loss_rule.h"

#include <algorithm>
#include <cmath>

const char* StateName(FrameState state) {
  switch (state) {
    case FrameState::kTracked: return "tracked";
    case FrameState::kNoTarget: return "no-target";
    case FrameState::kLowScore: return "low-score";
    case FrameState::kJump: return "jump";
    case FrameState::kAmbiguous: return "ambiguous";
  }
  return "unknown";
}

LossRule::LossRule(const LossSettings& settings, tagRect32S templateRect)
    : settings_(settings),
      objectSize_(std::max(templateRect.width, templateRect.height)),
      lastX_(templateRect.x + templateRect.width * 0.5),
      lastY_(templateRect.y + templateRect.height * 0.5) {}

FrameState LossRule::Judge(const std::vector<tagMatcherTarget>& targets) {
  const FrameState state = Classify(targets);
  if (state == FrameState::kTracked) {
    lastX_ = targets.front().centerX;
    lastY_ = targets.front().centerY;
  }
  return state;
}

FrameState LossRule::Classify(const std::vector<tagMatcherTarget>& targets) const {
  if (targets.empty()) return FrameState::kNoTarget;
  const tagMatcherTarget& best = targets.front();
  // A NaN score or centre fails its test too.
  if (!(best.score >= settings_.minScore)) return FrameState::kLowScore;
  const double jump = std::hypot(best.centerX - lastX_, best.centerY - lastY_);
  if (!(jump <= settings_.maxJump * objectSize_)) return FrameState::kJump;
  if (targets.size() > 1 && targets[1].score > best.score - settings_.ambiguityMargin) return FrameState::kAmbiguous;
  return FrameState::kTracked;
}
