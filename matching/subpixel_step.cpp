// The sub-pixel step of the finest refinement layer: which fit runs, and
// when its estimate is taken.
#include <algorithm>
#include <cmath>

#include "matching/pattern_matching.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

bool SubPixPositionFit(const double scores[3][3], double* dx, double* dy) {
  *dx = *dy = 0;
  // Least squares of f = a X^2 + b Y^2 + c XY + d X + e Y + g over the nine
  // cells X, Y in {-1, 0, 1}; on this grid the normal equations separate
  // into sums over columns and rows.
  double column[3] = {}, row[3] = {};
  for (int i = 0; i < 3; ++i) {
    for (int l = 0; l < 3; ++l) {
      column[i] += scores[i][l];
      row[l] += scores[i][l];
    }
  }
  const double a = (column[2] + column[0] - 2 * column[1]) / 6;
  const double b = (row[2] + row[0] - 2 * row[1]) / 6;
  const double c = (scores[2][2] - scores[2][0] - scores[0][2] + scores[0][0]) / 4;
  const double d = (column[2] - column[0]) / 6;
  const double e = (row[2] - row[0]) / 6;
  // The stationary point solves (2a c; c 2b)(X Y) = -(d e); it is a maximum
  // only when that matrix is negative definite.
  const double det = 4 * a * b - c * c;
  if (!(a < 0 && det > 0)) return false;
  const double x = (-2 * b * d + c * e) / det;
  const double y = (-2 * a * e + c * d) / det;
  if (!(std::fabs(x) <= 1 && std::fabs(y) <= 1)) return false;
  *dx = x;
  *dy = y;
  return true;
}

void SubPixelStep(std::vector<s_MatchParameter>& records, int best, double angleStep, cv::Size templSize) {
  s_MatchParameter& b = records[best];
  double dx = 0, dy = 0;
  // Without a peak in position there is nothing to interpolate.
  if (b.isOnBorder || !SubPixPositionFit(b.neighbourScores, &dx, &dy)) return;

  const bool hasSides = best > 0 && best + 1 < static_cast<int>(records.size());
  // The angle fit needs the scores around each neighbouring angle's peak; a
  // peak on its map's border has none.
  if (hasSides && !records[best - 1].isOnBorder && !records[best + 1].isOnBorder) {
    double x = 0, y = 0, angle = 0;
    SubPixEsimation(&records, &x, &y, &angle, angleStep, best);
    // Taken within the sampled cells and one angle step either way; the
    // corner moves with the angle, so the cells span all three peaks.
    double lowX = b.position.x, highX = lowX, lowY = b.position.y, highY = lowY;
    for (int k = -1; k <= 1; k += 2) {
      const cv::Point2d& p = records[best + k].position;
      lowX = std::min(lowX, p.x);
      highX = std::max(highX, p.x);
      lowY = std::min(lowY, p.y);
      highY = std::max(highY, p.y);
    }
    if (x >= lowX - 1 && x <= highX + 1 && y >= lowY - 1 && y <= highY + 1 && std::fabs(angle - b.angle) <= angleStep) {
      b.position = cv::Point2d(x, y);
      b.angle = angle;
      return;
    }
  }

  b.position += cv::Point2d(dx, dy);
  if (!hasSides) return;
  // The angle from a parabola through the three angles' best scores (within
  // half a step, as the middle one is the largest), with the template's
  // centre kept where the position fit put it: its corner in the window
  // turned by the new angle is the old one turned about the window's origin,
  // the turned search point, which lies kWindowMargin cells in.
  const double left = records[best - 1].score, right = records[best + 1].score;
  const double curvature = left - 2 * b.score + right;
  if (!(curvature < 0)) return;
  const double turn = 0.5 * (left - right) / curvature * angleStep;
  constexpr float kWindowMargin = 3;
  const cv::Point2f half(templSize.width * 0.5f, templSize.height * 0.5f);
  const cv::Point2f centre = cv::Point2f(b.position) + half;
  b.position = cv::Point2d(
      ptRotatePt2f(centre, cv::Point2f(kWindowMargin, kWindowMargin), turn * corvina_internal::kPi / 180) - half);
  b.angle += turn;
}

}  // namespace templateMatching
