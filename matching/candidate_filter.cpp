// Thinning and ordering of candidate matches.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "matching/pattern_matching.h"

namespace templateMatching {

bool compareScoreBig2Small(const s_MatchParameter& a, const s_MatchParameter& b) { return a.score > b.score; }

void FilterWithScore(std::vector<s_MatchParameter>* candidates, double minScore) {
  if (candidates->empty()) return;
  std::sort(candidates->begin(), candidates->end(), compareScoreBig2Small);
  const auto firstWeak = std::find_if(candidates->begin(), candidates->end(),
                                      [minScore](const s_MatchParameter& c) { return c.score < minScore; });
  candidates->erase(firstWeak, candidates->end());
}

namespace {

// Half the diagonal of a rectangle: the radius of the circle through its
// corners.
double CornerRadius(const cv::RotatedRect& r) {
  return 0.5 * std::sqrt(static_cast<double>(r.size.width) * r.size.width +
                         static_cast<double>(r.size.height) * r.size.height);
}

// Whether the circles through the corners of i and j, of radii ri and rj, lie
// apart by more than a pixel: then the rectangles cannot touch. Not a number
// never proves it.
bool FarApart(const cv::RotatedRect& i, double ri, const cv::RotatedRect& j, double rj) {
  const double dx = static_cast<double>(i.center.x) - j.center.x;
  const double dy = static_cast<double>(i.center.y) - j.center.y;
  const double reach = (ri + rj) * 1.001 + 1.0;
  return dx * dx + dy * dy > reach * reach;
}

// Whether j overlaps i by more than maxOverlap of i's area; containment
// always counts. The scratch's points and hull are reused across pairs.
bool OverlapsTooMuch(const cv::RotatedRect& i, const cv::RotatedRect& j, double maxOverlap, OverlapScratch& scratch) {
  switch (cv::rotatedRectangleIntersection(i, j, scratch.points)) {
    case cv::INTERSECT_FULL: return true;
    case cv::INTERSECT_PARTIAL: {
      if (scratch.points.size() < 3) return false;
      cv::convexHull(scratch.points, scratch.hull, true, true);
      const double overlap = cv::contourArea(scratch.hull) / (i.size.width * i.size.height);
      return overlap > maxOverlap;
    }
    default: return false;
  }
}

}  // namespace

void FilterWithRotatedRect(std::vector<s_MatchParameter>* candidates, int method, double maxOverlap) {
  OverlapScratch scratch;
  FilterWithRotatedRect(candidates, method, maxOverlap, scratch);
}

void FilterWithRotatedRect(std::vector<s_MatchParameter>* candidates, int method, double maxOverlap,
                           OverlapScratch& scratch) {
  std::vector<s_MatchParameter>& list = *candidates;
  const size_t n = list.size();
  // Pairs whose corner circles lie apart cannot touch, which is what the
  // intersection would report: most pairs are settled by their radii alone.
  std::vector<double>& radii = scratch.radii;
  radii.resize(n);
  for (size_t i = 0; i < n; ++i) radii[i] = CornerRadius(list[i].rotatedRect);
  for (size_t i = 0; n >= 2 && i + 1 < n; ++i) {
    if (list[i].isDeleted) continue;
    for (size_t j = i + 1; j < n; ++j) {
      if (list[j].isDeleted || FarApart(list[i].rotatedRect, radii[i], list[j].rotatedRect, radii[j])) continue;
      if (!OverlapsTooMuch(list[i].rotatedRect, list[j].rotatedRect, maxOverlap, scratch)) continue;
      const bool jLoses = method != 0 ? list[i].score >= list[j].score : list[i].score <= list[j].score;
      (jLoses ? list[j] : list[i]).isDeleted = true;
    }
  }
  list.erase(std::remove_if(list.begin(), list.end(), [](const s_MatchParameter& c) { return c.isDeleted; }),
             list.end());
}

}  // namespace templateMatching
