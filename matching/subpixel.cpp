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
  const double x0 = best.position.x;
  const double y0 = best.position.y;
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
        const double x = x0 + dx;
        const double y = y0 + dy;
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

  const cv::Mat z = (design.t() * design).inv(cv::DECOMP_LU) * design.t() * scores;
  const double* c = z.ptr<double>();
  const cv::Mat k = (cv::Mat_<double>(3, 3) << 2 * c[0], c[3], c[4], c[3], 2 * c[1], c[5], c[4], c[5], 2 * c[2]);
  const cv::Mat t = (cv::Mat_<double>(3, 1) << -c[6], -c[7], -c[8]);
  const cv::Mat stationary = k.inv(cv::DECOMP_LU) * t;

  *outX = stationary.at<double>(0);
  *outY = stationary.at<double>(1);
  *outAngle = stationary.at<double>(2) * kDegreesPerRadian;
  return true;
}

}  // namespace templateMatching
