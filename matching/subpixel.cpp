// Sub-pixel estimation of position and angle from the 3 x 3 x 3 score
// neighbourhood of the best refinement record.
#include <opencv2/core.hpp>

#include "matching/pattern_matching.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

using corvina_internal::kDegreesPerRadian;
using corvina_internal::kRadiansPerDegree;

bool SubPixEsimation(std::vector<s_MatchParameter>* records, double* outX, double* outY, double* outAngle,
                     double angleStep, int index) {
  const s_MatchParameter& best = (*records)[index];
  const double a0 = best.angle;

  // f = z0 X^2 + z1 Y^2 + z2 t^2 + z3 XY + z4 Xt + z5 Yt + z6 X + z7 Y + z8 t + z9, t in radians.
  cv::Mat design(27, 10, CV_64F);
  cv::Mat scores(27, 1, CV_64F);
  for (int k = -1; k <= 1; ++k) {
    const s_MatchParameter& slice = (*records)[index + k];
    const double theta = (a0 + k * angleStep) * kRadiansPerDegree;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int r = 9 * (k + 1) + 3 * (dy + 1) + (dx + 1);
        // Each slice's scores surround that slice's own peak.
        const double x = slice.position.x + dx;
        const double y = slice.position.y + dy;
        double* row = design.ptr<double>(r);
        row[0] = x * x;
        row[1] = y * y;
        row[2] = theta * theta;
        row[3] = x * y;
        row[4] = x * theta;
        row[5] = y * theta;
        row[6] = x;
        row[7] = y;
        row[8] = theta;
        row[9] = 1;
        scores.at<double>(r) = slice.neighbourScores[dx + 1][dy + 1];
      }
    }
  }

  // A singular system has no stationary point: the estimate is 0, 0, 0. The
  // inverse is tested through cv::invert, whose failure is reported, rather
  // than Mat::inv, which can leave a failed inverse unwritten.
  *outX = *outY = *outAngle = 0;
  cv::Mat inverse;
  if (cv::invert(design.t() * design, inverse, cv::DECOMP_LU) == 0) return true;
  const cv::Mat z = inverse * design.t() * scores;
  const double* c = z.ptr<double>();
  const cv::Mat k = (cv::Mat_<double>(3, 3) << 2 * c[0], c[3], c[4], c[3], 2 * c[1], c[5], c[4], c[5], 2 * c[2]);
  const cv::Mat t = (cv::Mat_<double>(3, 1) << -c[6], -c[7], -c[8]);
  if (cv::invert(k, inverse, cv::DECOMP_LU) == 0) return true;
  const cv::Mat stationary = inverse * t;

  *outX = stationary.at<double>(0);
  *outY = stationary.at<double>(1);
  *outAngle = stationary.at<double>(2) * kDegreesPerRadian;
  return true;
}

}  // namespace templateMatching
