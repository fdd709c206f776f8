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

// Whether the circles through the corners of i and j lie apart by more than
// a pixel: then the rectangles cannot touch. Not a number never proves it.
bool FarApart(const cv::RotatedRect& i, const cv::RotatedRect& j) {
  const auto radius = [](const cv::RotatedRect& r) {
    return 0.5 * std::sqrt(static_cast<double>(r.size.width) * r.size.width +
                           static_cast<double>(r.size.height) * r.size.height);
  };
  const double dx = static_cast<double>(i.center.x) - j.center.x;
  const double dy = static_cast<double>(i.center.y) - j.center.y;
  const double reach = (radius(i) + radius(j)) * 1.001 + 1.0;
  return dx * dx + dy * dy > reach * reach;
}

// Whether j overlaps i by more than maxOverlap of i's area; containment
// always counts.
bool OverlapsTooMuch(const cv::RotatedRect& i, const cv::RotatedRect& j, double maxOverlap) {
  if (FarApart(i, j)) return false;                    // what the intersection would report
  thread_local std::vector<cv::Point2f> points, hull;  // reused across pairs
  switch (cv::rotatedRectangleIntersection(i, j, points)) {
    case cv::INTERSECT_FULL: return true;
    case cv::INTERSECT_PARTIAL: {
      if (points.size() < 3) return false;
      cv::convexHull(points, hull, true, true);
      const double overlap = cv::contourArea(hull) / (i.size.width * i.size.height);
      return overlap > maxOverlap;
    }
    default: return false;
  }
}

}  // namespace

void FilterWithRotatedRect(std::vector<s_MatchParameter>* candidates, int method, double maxOverlap) {
  std::vector<s_MatchParameter>& list = *candidates;
  const size_t n = list.size();
  for (size_t i = 0; n >= 2 && i + 1 < n; ++i) {
    if (list[i].isDeleted) continue;
    for (size_t j = i + 1; j < n; ++j) {
      if (list[j].isDeleted) continue;
      if (!OverlapsTooMuch(list[i].rotatedRect, list[j].rotatedRect, maxOverlap)) continue;
      const bool jLoses = method != 0 ? list[i].score >= list[j].score : list[i].score <= list[j].score;
      (jLoses ? list[j] : list[i]).isDeleted = true;
    }
  }
  list.erase(std::remove_if(list.begin(), list.end(), [](const s_MatchParameter& c) { return c.isDeleted; }),
             list.end());
}

}  // namespace templateMatching
