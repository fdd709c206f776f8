// Construction parameters of a matcher.
//
// Every value is accepted when the matcher is built; a NaN in any of the four
// floating-point settings makes setTemplate refuse with -3 and match with -6.
// Any other value, however large, gives a defined search whose cost is bounded
// by the image and the template:
//   maxTargets      any int32. The top level takes maxTargets + 4 further
//                   peaks per angle (none from -4 down), at most one per
//                   score-map cell, and stops at a peak that repeats the
//                   last one.
//   minScore        used as it is: above 1 (or +inf) nothing is found, -1 or
//                   less (or -inf) accepts every placement.
//   maxOverlap      1 or more suppresses nothing around a peak and keeps every
//                   target that is not wholly covered; a negative value widens
//                   the suppression, at most to the whole score map, and any
//                   overlap removes the weaker target.
//   toleranceAngle  below 1e-7 (-inf included) only angle 0; from 180 on (inf
//                   included) the whole circle once.
//   minReducedArea  below 1 (-inf included) quarters the template's area
//                   until nothing is left of it (about log4(area) + 1
//                   layers); from the template's area on (inf included)
//                   there is no pyramid.
#ifndef CORVINA_MATCHER_PARAM_H
#define CORVINA_MATCHER_PARAM_H

#include <cstdint>

namespace templateMatching {

struct MatcherParam {
  int32_t matcherType = 0;        // 0: PatternMatcher, the only kind
  int32_t maxTargets = 200;       // most targets one search reports; <= 0 for no limit
  double minScore = 0.5;          // layer k accepts minScore * 0.9^k
  double maxOverlap = 0.0;        // overlap two targets may keep, as a fraction
  double toleranceAngle = 0.0;    // degrees either way; below 1e-7 only angle 0
  double minReducedArea = 256.0;  // template area bound at the top pyramid layer
};

}  // namespace templateMatching

#endif  // CORVINA_MATCHER_PARAM_H
