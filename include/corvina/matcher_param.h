// Construction parameters of a matcher.
#ifndef CORVINA_MATCHER_PARAM_H
#define CORVINA_MATCHER_PARAM_H

#include <cstdint>

namespace templateMatching {

struct MatcherParam {
  int32_t matcherType = 0;       // 0: PatternMatcher, the only kind
  int32_t maxTargets = 200;      // most targets one search reports; <= 0 for no limit
  double minScore = 0.5;         // layer k accepts minScore * 0.9^k
  double maxOverlap = 0.0;       // overlap two targets may keep, as a fraction
  double toleranceAngle = 0.0;   // degrees either way; below 1e-7 only angle 0
  double minReducedArea = 256.0; // template area bound at the top pyramid layer
};

}  // namespace templateMatching

#endif  // CORVINA_MATCHER_PARAM_H
