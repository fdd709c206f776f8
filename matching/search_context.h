// What the steps of one search share, and the refinement of its top-level
// candidates (matching/refinement.cpp).
#ifndef CORVINA_SEARCH_CONTEXT_H
#define CORVINA_SEARCH_CONTEXT_H

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>

#include <corvina/pattern_matcher.h>

#include "matching/pattern_matching.h"
#include "matching/search_workspace.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

// Angle step that moves the far corner of a template of this size by about
// two pixels.
inline double AngleStep(const cv::Mat& templ) {
  return std::atan(2.0 / std::max(templ.rows, templ.cols)) * corvina_internal::kDegreesPerRadian;
}

inline cv::Point2f LevelCenter(const cv::Mat& level) {
  return cv::Point2f((level.cols - 1) * 0.5f, (level.rows - 1) * 0.5f);
}

inline cv::Point2f TurnDegrees(cv::Point2f point, cv::Point2f center, double degrees) {
  return ptRotatePt2f(point, center, degrees * corvina_internal::kPi / 180);
}

// Angles a turned search's refinement measures at each layer: the
// candidate's and two steps either side of it.
constexpr int kRefinedAngles = 5;

// What one search shares between its steps; the buffers are the matcher's.
struct SearchContext {
  SearchWorkspace& ws;
  int topLayer = 0;
  cv::Point2f topCenter;  // rotation centre of the top level
};

// Follows one top-level candidate down to layer 0. Returns false when a layer
// rejects it; otherwise `result` holds its layer-0 record. Every placement
// taken lies on the pixels of its level, so no target reaches past the
// searched image.
bool RefineCandidate(const PatternMatcher& matcher, s_TemplData& templData, const SearchContext& ctx,
                     SearchScratch& scratch, const s_MatchParameter& candidate, s_MatchParameter& result);

}  // namespace templateMatching

#endif  // CORVINA_SEARCH_CONTEXT_H
