// Angular ordering of points around their centroid.
#include <algorithm>
#include <cmath>

#include "matching/pattern_matching.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

using corvina_internal::kDegreesPerRadian;

bool comparePtWithAngle(std::pair<cv::Point2f, double> a, std::pair<cv::Point2f, double> b) {
  return a.second < b.second;
}

// Rewrites points in place, by rising angle from the centroid's rightward axis, counter-clockwise
// as displayed. Corners (0,0), (2,0), (2,2), (0,2) get 135, 45, 315 and 225 degrees, so (2,0)
// comes first and (2,2) last.
void SortPtWithCenter(std::vector<cv::Point2f>& points) {
  const size_t n = points.size();
  if (n == 0) return;
  float sumX = 0.f, sumY = 0.f;
  for (const cv::Point2f& p : points) {
    sumX += p.x;
    sumY += p.y;
  }
  const float cx = sumX / static_cast<float>(n);
  const float cy = sumY / static_cast<float>(n);

  std::vector<std::pair<cv::Point2f, double>> withAngle;
  withAngle.reserve(n);
  for (const cv::Point2f& p : points) {
    const float dx = p.x - cx;
    const float dy = p.y - cy;
    const float r = std::sqrt(dx * dx + dy * dy);
    double angle;
    if (dy < 0) {
      angle = std::acos(dx / r) * kDegreesPerRadian;  // above the centre as displayed
    } else if (dy > 0) {
      // acos only spans 0 to 180, so the lower half is mirrored into 180 to 360.
      angle = 360 - std::acos(dx / r) * kDegreesPerRadian;
    } else {
      // Also takes a point on the centroid, where r is 0 and dx / r would be NaN, which the sort
      // cannot order.
      angle = dx > 0 ? 0.0 : 180.0;
    }
    withAngle.emplace_back(p, angle);
  }
  std::sort(withAngle.begin(), withAngle.end(), comparePtWithAngle);
  for (size_t i = 0; i < n; ++i) points[i] = withAngle[i].first;
}

}  // namespace templateMatching
